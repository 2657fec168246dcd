#include "app/enlacesapp.h"

#include "compliance/lists/boletin.h"
#include "compliance/screening/buscqeq.h"
#include "compliance/screening/cribado.h"
#include "core/datamain.h"
#include "interchange/confmail.h"
#include "interchange/correodatamain.h"
#include "shell/buscacts.h"
#include "shell/cambpass.h"
#include "shell/cfgrecibos.h"
#include "shell/company.h"
#include "shell/conceptos.h"
#include "shell/confirma.h"
#include "shell/diasno.h"
#include "shell/divisas.h"
#include "shell/empresa.h"
#include "shell/grupos.h"
#include "shell/main.h"
#include "shell/mensaje.h"
#include "shell/personal.h"
#include "shell/prefer.h"
#include "shell/seldb.h"

#include <QMetaObject>

namespace enlacesapp {

namespace {

template <class Ventana> void registra(TfrmMain &ventana, const char *comando)
{
    ventana.RegistraVentana(QString::fromLatin1(comando),
                            [](QWidget *duenio) -> QWidget * { return new Ventana(duenio); });
}

void registraAdministracion(TfrmMain &ventana, TdmMain &)
{
    registra<TfrmEmpresa>(ventana, "mnuEmpresas");
    registra<TfrmPersonal>(ventana, "mnuUsuarios");
    registra<TfrmCambPass>(ventana, "mnuCambPass");
    TfrmMain::Apertura preferencias;
    preferencias.crea = [](QWidget *duenio) -> QWidget * { return new TfrmPrefer(duenio); };
    preferencias.muestra = [](QWidget *w) { static_cast<TfrmPrefer *>(w)->MuestraPreferencias(0); };
    ventana.RegistraVentana(QStringLiteral("mnuPrefer"), std::move(preferencias));
}

void registraCatalogos(TfrmMain &ventana, TdmMain &)
{
    registra<TfrmGrupos>(ventana, "mnuGrupos");
    registra<TfrmDivisas>(ventana, "mnuDivisas");
    registra<TfrmConceptos>(ventana, "mnuConceptos");
    registra<TfrmCompany>(ventana, "mnuBancos");
    registra<TfrmDiasNo>(ventana, "mnuDiasNo");
}

void registraUtilerias(TfrmMain &ventana, TdmMain &)
{
    registra<TfrmConfEMail>(ventana, "mnuConfEmail");
    registra<TfrmCfgRecibos>(ventana, "mnuCfgRecibos");
    // After a switch of books the status bar shows the person who logged in again.
    ventana.RegistraVentana(QStringLiteral("mnuSelDB"), [&ventana](QWidget *duenio) -> QWidget * {
        auto *seleccion = new TfrmSelDB(duenio);
        seleccion->enlaces.muestraUsuario = [&ventana] { ventana.MuestraUsuario(); };
        return seleccion;
    });
}

// The money-laundering prevention's list windows.
void registraCumplimiento(TfrmMain &ventana, TdmMain &)
{
    registra<TfrmBoletin>(ventana, "mnuBoletin");
    TfrmMain::Apertura qeq;
    qeq.crea = [](QWidget *duenio) -> QWidget * { return new TfrmBuscQeQ(duenio); };
    qeq.muestra = [](QWidget *w) {
        static_cast<TfrmBuscQeQ *>(w)->MuestraBusqueda();
        w->deleteLater();
    };
    ventana.RegistraVentana(QStringLiteral("mnuBuscQeQ"), std::move(qeq));
}

// An accepted new version ends the program, which starts the updater on its way out.
void registraVersiones(TfrmMain &ventana, TdmMain &dm)
{
    TfrmBuscActs::PonFuenteVersion([] {
        QString version;
        TfrmMain::DameVersion(version);
        return version;
    });
    TfrmMain::Apertura busca;
    busca.crea = [](QWidget *duenio) -> QWidget * { return new TfrmBuscActs(duenio); };
    busca.muestra = [&ventana, &dm](QWidget *w) {
        const auto respuesta = static_cast<TfrmBuscActs *>(w)->BuscaActualizacion(true);
        // A new window each time, so this routine frees it once it answered.
        w->deleteLater();
        if (respuesta == TfrmBuscActs::Aceptada) {
            dm.ActualizarAlSalir = true;
            QMetaObject::invokeMethod(&ventana, &QWidget::close, Qt::QueuedConnection);
        }
    };
    ventana.RegistraVentana(QStringLiteral("mnuBuscActs"), std::move(busca));
}

} // namespace

void EnlazaPresentacion(TfrmMain &ventana, TdmMain &dm)
{
    // The data module's mails (the authorization code, the notices) leave through the mail window.
    static EnvioCorreoVentana envioCorreo;
    DataMain::instalaEnvioCorreo(&envioCorreo);
    dm.Presentacion.estado = [&ventana](const QString &texto) { ventana.MuestraEstadoBDCentral(texto); };
    dm.Presentacion.progreso = [](const QString &texto) { frmMensaje()->MuestraMensaje(texto); };
    dm.Presentacion.cierraProgreso = [] { frmMensaje()->close(); };
    // Every screening of a person against the lists, for the data module's routines.
    static CribadoListas cribado;
    dm.PonServicioListas(&cribado);
    dm.Presentacion.aviso = [](const QString &texto) {
        frmConfirma()->MuestraAviso(QStringLiteral("Aviso de Control Interno"), texto, QString(), true, false, 255,
                                    16777215, 255);
    };
}

void RegistraVentanas(TfrmMain &ventana, TdmMain &dm)
{
    registraAdministracion(ventana, dm);
    registraCatalogos(ventana, dm);
    registraUtilerias(ventana, dm);
    registraCumplimiento(ventana, dm);
    registraVersiones(ventana, dm);
}

void EnlazaVentana(TfrmMain &ventana, TdmMain &dm)
{
    EnlazaPresentacion(ventana, dm);
    RegistraVentanas(ventana, dm);
}

} // namespace enlacesapp
