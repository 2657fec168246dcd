#pragma once
// The dialog service of the running program: Qt message boxes and input dialogs, captioned
// with the program title, Spanish buttons.

#include "common/dialogservice.h"

class QtDialogs final : public DialogService
{
public:
    void mensaje(const QString &texto, TipoMensaje tipo = TipoMensaje::Informacion) override;
    bool confirma(const QString &texto) override;
    int pregunta(const QString &texto, const QStringList &botones) override;
    std::optional<QString> pideTexto(const QString &titulo, const QString &etiqueta, const QString &inicial = {},
                                     bool oculto = false) override;
    QString eligeArchivo(const QString &titulo, const QString &filtro, const QString &inicial = {}) override;
    QString guardaArchivo(const QString &titulo, const QString &filtro, const QString &inicial,
                          const QString &extension) override;

    // "Texto (*.csv)|*.csv|..." as the file dialog's filters, each mask's letters in both cases:
    // "Texto (*.[cC][sS][vV])".
    static QStringList filtrosSinMayusculas(const QString &filtro);

    // Messages write "\r" (or "\r\n") for a line break, as the system always has; Qt wants "\n".
    static QString conSaltos(const QString &texto);
};
