// CFDITavrin: turns the invoice the main program left in the hand-over tables into a CFDI
// and ends by itself. Started by the main program, without arguments.

#include "cfdigen/colectorcfdi.h"
#include "cfdigen/principal.h"
#include "common/dialogservice.h"
#include "platform/procesos.h"
#include "platform/qtdialogs.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    DialogService::setTituloPrograma(QStringLiteral("CFDITavrin"));
    QtDialogs dialogos;
    DialogService::instala(&dialogos);
    int resultado = 0;
    {
        TColectorCFDI colector;
        // The main program's files are beside it, and it is installed beside it: found from
        // the program's folder, whatever working folder the process was given.
        TfrmPrincipal ventana(colector, Procesos::carpetaPrograma());
        QObject::connect(&ventana, &TfrmPrincipal::Terminado, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        ventana.show();
        resultado = app.exec();
    }
    DialogService::instala(nullptr);
    return resultado;
}
