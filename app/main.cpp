// The program's entry: one instance per desktop, the data module, then the main window.
//
//   Tavrin [--datos <carpeta>]
//
// Without arguments the program keeps its settings (Tavrin.INI, the installation key, the
// computer's own databases) beside itself and its data in the folder "DataBase" there, as
// an installation does. --datos names another folder for all of that: a demonstration or a
// second installation on the same computer.

#include "shell/main.h"
#include "app/enlacesapp.h"
#include "core/correo.h"
#include "core/datamain.h"
#include "core/schema/actualizaesquema.h"
#include "platform/procesos.h"
#include "platform/qtdialogs.h"
#include "platform/teclado.h"
#include "shell/buscacts.h"
#include "shell/instanciaunica.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrin"));
    QApplication::setApplicationVersion(QStringLiteral(TAVRIN_VERSION));
    enlacesapp::CargaTraduccionesQt();
    teclado::instala(&app);

    QCommandLineParser opciones;
    opciones.setApplicationDescription(QStringLiteral("Tavrin: sistema para casas de cambio."));
    opciones.addHelpOption();
    const QCommandLineOption datos(QStringLiteral("datos"),
                                   QStringLiteral("Carpeta de la configuración y los datos (en lugar de la del "
                                                  "programa)."),
                                   QStringLiteral("carpeta"));
    opciones.addOption(datos);
    opciones.process(app);

    // A second start brings the first one to the front and ends.
    auto unica = std::make_unique<InstanciaUnica>();
    if (!unica->Inicia())
        return 0;

    QtDialogs dialogos;
    DialogService::instala(&dialogos);
    // Every report that pauses before it shows says so in the progress window.
    AvisoMensaje avisoReportes;
    ComponenteReporte::setAvisoPorOmision(&avisoReportes);

    TdmMain dm;
    setDmMain(&dm);
    QString programa;
    if (opciones.isSet(datos)) {
        const QString carpeta = QDir(opciones.value(datos)).absolutePath();
        QDir().mkpath(carpeta);
        programa = carpeta + QStringLiteral("/Tavrin");
    }
    // The schema upgrade, a fresh install's marks, the computers' rows and the notices are
    // the data module's own defaults; the central data source is named at activation.
    dm.EnlazaComputadorasYAvisos();
    dm.enlaces.ponAliasSQL = [&dm] { dm.PonAliasSQL(); };
    dm.dmMainCreate(programa);

    int resultado = 0;
    bool reiniciar = false;
    bool actualizar = false;
    {
        TfrmMain ventana;
        enlacesapp::EnlazaVentana(ventana, dm);
        // The restart and the updater start once this instance let go of the desktop.
        ventana.enlaces.programasAlSalir = [&] {
            reiniciar = dm.ReiniciarAlSalir;
            actualizar = dm.ActualizarAlSalir;
        };
        QObject::connect(unica.get(), &InstanciaUnica::muestraVentana, &ventana, [&ventana] {
            ventana.showMaximized();
            ventana.raise();
            ventana.activateWindow();
        });
        ventana.showMaximized();
        resultado = QApplication::exec();
    }
    dm.Presentacion = {};
    DataMain::instalaEnvioCorreo(nullptr);
    dm.dmMainDestroy();
    unica.reset();
    // The program starts itself again with the same arguments (the same data folder), then
    // the updater; neither is waited for.
    if (reiniciar) {
        const Procesos::Resultado r =
            Procesos::iniciaSinEsperar(QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                                       QCoreApplication::arguments().mid(1), Procesos::Origen::CarpetaPrograma);
        if (!r.iniciado)
            qWarning().noquote() << "No se reinició el programa:" << r.mensaje;
    }
    IniciaProgramasAlSalir(false, actualizar);
    ComponenteReporte::setAvisoPorOmision(nullptr);
    DialogService::instala(nullptr);
    setDmMain(nullptr);
    return resultado;
}
