#pragma once
// The dialog service of the tests: answers the questions in the order they were scripted,
// records every text shown, and fails the running test on a question nobody expected or
// when scripted answers are left over.

#include "common/dialogservice.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ScriptedDialogs : public DialogService
{
public:
    enum class Tipo { Mensaje, Confirma, Pregunta, PideTexto, Archivo };

    struct Registro
    {
        Tipo tipo;
        QString texto;             // the message or question; for a text entry its label, for a file its filter
        QString titulo;            // the text entry's or file dialog's title, empty otherwise
        TipoMensaje tipoMensaje{}; // for messages only
    };

    ScriptedDialogs() = default;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;
    // Reports answers left unused.
    ~ScriptedDialogs() override;

    // Queue the next expected question and its answer. When `contiene` is given the question's
    // text (for a text entry: its label) must contain it.
    ScriptedDialogs &esperaConfirma(bool respuesta, const QString &contiene = {});
    ScriptedDialogs &esperaPregunta(int boton, const QString &contiene = {});
    ScriptedDialogs &esperaTexto(std::optional<QString> respuesta, const QString &contiene = {});
    // A file dialog whose title contains `contiene`; an empty path cancels it.
    ScriptedDialogs &esperaArchivo(const QString &ruta, const QString &contiene = {});

    // Fails the running test if answers remain, then forgets them (so the destructor does not
    // report them twice).
    void verifica();

    const QList<Registro> &registros() const { return registros_; }
    // Every text shown, messages and questions alike, in order.
    QStringList textos() const;
    // The texts of the messages (not the questions) only.
    QStringList mensajes() const;
    int pendientes() const { return static_cast<int>(guion_.size()); }

    void mensaje(const QString &texto, TipoMensaje tipo = TipoMensaje::Informacion) override;
    bool confirma(const QString &texto) override;
    int pregunta(const QString &texto, const QStringList &botones) override;
    std::optional<QString> pideTexto(const QString &titulo, const QString &etiqueta, const QString &inicial = {},
                                     bool oculto = false) override;
    QString eligeArchivo(const QString &titulo, const QString &filtro, const QString &inicial = {}) override;

    static QString nombre(Tipo tipo);

private:
    struct Respuesta
    {
        Tipo tipo = Tipo::Confirma;
        QString contiene;
        bool si = false;
        int boton = -1;
        std::optional<QString> texto;
    };

    // The scripted answer for a question of `tipo`, or nothing (after a test failure).
    std::optional<Respuesta> siguiente(Tipo tipo, const QString &texto);

    QList<Respuesta> guion_;
    QList<Registro> registros_;
};

// Installs a dialog service for the lifetime of the object and puts the previous one back.
class ScopedDialogService
{
public:
    explicit ScopedDialogService(DialogService &servicio);
    ~ScopedDialogService();
    ScopedDialogService(const ScopedDialogService &) = delete;
    ScopedDialogService &operator=(const ScopedDialogService &) = delete;

private:
    DialogService *anterior_;
};
