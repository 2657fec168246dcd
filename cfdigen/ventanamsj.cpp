#include "cfdigen/ventanamsj.h"

#include "common/dialogservice.h"

#include <QStringList>

int TfrmVentanaMsj::Muestra(unsigned uTipo, const QString &sTitulo, const QString &sMensaje, const QWidget *)
{
    const bool conCancelar = uTipo == 3;
    QStringList botones{QStringLiteral("Sí"), QStringLiteral("No")};
    if (conCancelar)
        botones << QStringLiteral("Cancelar");
    // The box takes the program's title: the window's own stands in for it while it is shown.
    const QString tituloPrograma = DialogService::tituloPrograma();
    DialogService::setTituloPrograma(sTitulo);
    const int boton = DialogService::actual().pregunta(sMensaje, botones);
    DialogService::setTituloPrograma(tituloPrograma);
    switch (boton) {
    case 0:
        return kSi;
    case 1:
        return kNo;
    default:
        return conCancelar ? kCancelar : kNo;
    }
}
