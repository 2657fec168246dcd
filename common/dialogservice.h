#pragma once
// Every message box, confirmation and modal question of the system goes through here,
// so that windows and libraries can run headless and tests can answer them in order.

#include <QString>
#include <QStringList>
#include <optional>

enum class TipoMensaje { Informacion, Advertencia, Error, Pregunta };

class DialogService
{
public:
    virtual ~DialogService() = default;

    // A modal box with an OK button.
    virtual void mensaje(const QString &texto, TipoMensaje tipo = TipoMensaje::Informacion) = 0;
    // A Yes/No question; true for Yes.
    virtual bool confirma(const QString &texto) = 0;
    // A question with the given buttons; the index of the one chosen, or -1 when closed.
    virtual int pregunta(const QString &texto, const QStringList &botones) = 0;
    // Text entry; nothing when cancelled. `oculto` hides what is typed (passwords).
    virtual std::optional<QString> pideTexto(const QString &titulo, const QString &etiqueta,
                                             const QString &inicial = {}, bool oculto = false) = 0;
    // An open-file dialog on `inicial` (a folder, or a file proposed there). `filtro` is written
    // "Delimitado por Comas (*.csv)|*.csv|Todos (*.*)|*.*"; its masks match a name whatever its
    // letter case, so "*.csv" also lists "LISTA.CSV". The file chosen; empty when cancelled.
    virtual QString eligeArchivo(const QString &titulo, const QString &filtro, const QString &inicial = {});
    // A save-file dialog on `inicial` (a file proposed in its folder) that asks before it replaces
    // a file and adds `extension` (".txt") to a name typed without one. The file chosen; empty when
    // cancelled. Without a dialog of its own a service answers as eligeArchivo does.
    virtual QString guardaArchivo(const QString &titulo, const QString &filtro, const QString &inicial,
                                  const QString &extension);

    // The service in force. Without one installed, a headless service logs every text
    // and answers No / cancel, so a library never blocks waiting for a person.
    static DialogService &actual();
    // Installs `servicio` (not owned); nullptr goes back to the headless one.
    static void instala(DialogService *servicio);

    static QString tituloPrograma();
    static void setTituloPrograma(const QString &titulo);
};
