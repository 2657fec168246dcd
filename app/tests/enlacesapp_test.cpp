// The program's wiring: the windows that exist are behind their commands, owned and shown as
// the command table says.

#include "app/enlacesapp.h"
#include "cash/cyactas.h"
#include "compliance/lists/cliente.h"
#include "compliance/reports/selarchsuc.h"
#include "compliance/screening/cribado.h"
#include "compliance/servicioscumplimiento.h"
#include "customers/buscclte.h"
#include "customers/clientes.h"
#include "customers/cribadonombres.h"
#include "customers/geografia.h"
#include "customers/sectores.h"
#include "customers/selectorescatalogo.h"
#include "customers/tiposid.h"
#include "interchange/correodatamain.h"
#include "interchange/exportarcontpaq.h"
#include "interchange/exportcltes.h"
#include "interchange/exportgen.h"
#include "interchange/exportops.h"
#include "interchange/importcltes.h"
#include "interchange/imppolizas.h"
#include "interchange/polizadia.h"
#include "interchange/selarchsuc.h"
#include "pawn/chqcamb.h"
#include "pawn/cobrocheq.h"
#include "pawn/grpprods.h"
#include "pawn/paramempe.h"
#include "pawn/prods.h"
#include "pawn/selcltar.h"
#include "pawn/unidades.h"
#include "platform/rutas.h"
#include "shell/divisas.h"
#include "shell/empresa.h"
#include "shell/grupos.h"
#include "shell/prefer.h"
#include "shell_fixture.h"
#include "till/cribadodocumento.h"
#include "till/recibos.h"
#include "till/seleccionops.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

using namespace shelltest;

// Runs the main window's commands and the hooks between modules, and checks that the right window
// or service answers. SetUp builds a company and a main window, registers the openers and signs in
// an administrator without the login window. Many of these windows are modal and hold the calling
// line until they close, so a test starts a short timer first; it fires inside the window's own
// event loop, notes what it sees and closes the window. Tests that call EnlazaPresentacion install
// services shared by the whole process, and reset them before they end.
class EnlacesAppTest : public VentanaMainTest
{
protected:
    // The command's window is seen on screen.
    template <class Ventana> void abrePorComando(const char *comando)
    {
        // Adds the command's name to any failure below, as several commands share this helper.
        SCOPED_TRACE(comando);
        EXPECT_TRUE(ventana->ComandoDisponible(QString::fromLatin1(comando)));
        // Closed once seen, whether the command waits for it or not.
        bool vista = false;
        // Has to be running before the command: a modal window keeps EjecutaComando from returning
        // until this timer closes it.
        QTimer vigia;
        vigia.setInterval(5);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            // Goes through all widgets and not just the top-level ones, so a window shown inside
            // another is found too.
            for (QWidget *w : QApplication::allWidgets())
                if (auto *v = qobject_cast<Ventana *>(w); v && v->isVisible()) {
                    vista = true;
                    v->close();
                }
        });
        vigia.start();
        ventana->EjecutaComando(QString::fromLatin1(comando));
        // A command that does not wait returns before its window was noticed, so events keep
        // running here for up to five seconds. After a modal one vista is already true.
        QTRY_VERIFY_WITH_TIMEOUT(vista, 5000);
        vigia.stop();
        EXPECT_TRUE(vista);
        // Qt holds back deleteLater until control is back in the event loop. Delivering it here
        // frees a window that goes that way before the next command runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void SetUp() override
    {
        VentanaMainTest::SetUp();
        // A skip inside the base SetUp only leaves that function, so it has to be checked again
        // before the data module is used.
        if (IsSkipped())
            return;
        creaEmpresa();
        creaVentana();
        enlacesapp::RegistraVentanas(*ventana, *dm);
        // Level 0 gives full access, so commands are not refused for the employee's level; a test
        // about refusals lowers it itself.
        dm->ClaveEmpActual = QStringLiteral("ADMIN");
        dm->NivelEmpActual = 0;
    }
};

TEST_F(EnlacesAppTest, EveryWindowThatExistsIsBehindItsCommand)
{
    // Only asks whether the command is available and opens nothing, which keeps such a long list
    // quick. The name after each check tells which one is missing.
    for (const char *comando :
         {"mnuEmpresas",  "mnuGrupos",   "mnuDivisas",     "mnuConceptos",   "mnuBancos",   "mnuDiasNo",
          "mnuConfEmail", "mnuBuscActs", "mnuCambUs",      "mnuReenvASQL",   "mnuAcercaDe", "mnuZutEnLinea",
          "btFont",       "mnuUsuarios", "mnuCambPass",    "mnuPrefer",      "mnuSelDB",    "mnuCfgRecibos",
          "mnuBoletin",   "mnuBuscQeQ",  "mnuPaises",      "mnuEstados",     "mnuCiudades", "mnuSector",
          "mnuGpoCltes",  "mnuTiposId",  "mnuEntSal",      "mnuGastos",      "mnuDotsRets", "mnuRetiroGral",
          "mnuDenomin",   "mnuBuscCPs",  "mnuActPersBloq", "mnuActListaSDN", "mnuUsrBloqs", "mnuClientes"})
        EXPECT_TRUE(ventana->ComandoDisponible(QString::fromLatin1(comando))) << comando;
    // The hand-kept lists.
    for (const char *comando : {"mnuListaPSR", "mnuListaOFAC", "mnuPEPsZut", "mnuSAT"})
        EXPECT_TRUE(ventana->ComandoDisponible(QString::fromLatin1(comando))) << comando;
    // The cashier reports, the physical count and the position.
    for (const char *comando :
         {"mnuAuxCaja", "mnuRepCajero", "mnuRepCajas", "mnuRptResumen", "btPosicion", "mnuRptExistAll"})
        EXPECT_TRUE(ventana->ComandoDisponible(QString::fromLatin1(comando))) << comando;
    // The day's reports.
    for (const char *comando : {"mnuRepOpsDia", "mnuRepOpsEmp", "mnuRptExisten", "mnuRepBalance", "mnuRepRelCont",
                                "mnuRepGenCont", "mnuRptPolGen", "mnuRptCorteGral", "mnuRptConcentrado"})
        EXPECT_TRUE(ventana->ComandoDisponible(QString::fromLatin1(comando))) << comando;
    // The day close and its reversal.
    for (const char *comando : {"mnuCalculo", "mnuRevertir"})
        EXPECT_TRUE(ventana->ComandoDisponible(QString::fromLatin1(comando))) << comando;
    // The period reports and the reports of a closed day.
    for (const char *comando : {"mnuImpRelUti", "mnuRepOpsClte", "mnuRptOpsPeriodo", "mnuRepEntSal", "mnuRepIngrEgr",
                                "mnuRepCxV", "mnuRptOpsDocto", "mnuRptCheqCamb"})
        EXPECT_TRUE(ventana->ComandoDisponible(QString::fromLatin1(comando))) << comando;
    // The customers' batch work and their reports.
    for (const char *comando :
         {"mnuActPerfiles", "mnuUsuariosRiesgo", "mnuRptOpsCltesGdes", "mnuVencId", "mnuReportedeUsuariosRelacionados",
          "mnuRptPersonasRelacionadas", "IReportedeExpedientes1"})
        EXPECT_TRUE(ventana->ComandoDisponible(QString::fromLatin1(comando))) << comando;
    // The journal policies.
    for (const char *comando : {"mnuRepGenUtil", "mnuRptPolizas", "mnuExpPolizas"})
        EXPECT_TRUE(ventana->ComandoDisponible(QString::fromLatin1(comando))) << comando;
}

TEST_F(EnlacesAppTest, CatalogueOpensModallyAndGoesWhenClosedGroupsStayOpen)
{
    // A QPointer turns null when its window is destroyed, which is how the test sees that the
    // catalogue was freed and not merely hidden.
    QPointer<TfrmDivisas> divisas;
    bool modal = false;
    QTimer vigia;
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfrmDivisas *>(w); d && d->isVisible()) {
                divisas = d;
                // Read while the window is open, since after the command returns there may be no
                // window left to ask.
                modal = d->isModal() && d->parentWidget() == ventana.get();
                d->close();
            }
    });
    vigia.start();
    ventana->EjecutaComando(QStringLiteral("mnuDivisas"));
    // The command has returned, so for a modal window the timer's work is done.
    vigia.stop();
    EXPECT_TRUE(modal);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(divisas.isNull()) << "freed once closed";

    ventana->EjecutaComando(QStringLiteral("mnuGrupos"));
    // Finding it as a child proves that the main window owns it. No timer is needed, because this
    // command returns with the window still open.
    TfrmGrupos *grupos = ventana->findChild<TfrmGrupos *>();
    ASSERT_NE(grupos, nullptr);
    EXPECT_TRUE(grupos->isVisible()) << "non-modal: still open after the command returned";
    EXPECT_FALSE(grupos->isModal());
    grupos->close();
}

TEST_F(EnlacesAppTest, ThePawnSettingsAndCataloguesOpenByTheirCommands)
{
    // Each call opens, sees and closes one window before the next begins, and the type in brackets
    // is the window the command must bring up.
    abrePorComando<TfrmParamEmpe>("mnuParamEmpe");
    abrePorComando<TfrmUnidades>("mnuUnidades");
    abrePorComando<TfrmGrpProds>("mnuGrpProd");
    abrePorComando<TfrmProds>("mnuProds");
}

// Their items are hidden at start unless the house has the cheque module; the commands work.
TEST_F(EnlacesAppTest, TheChequeExchangeAndCollectionWindowsOpenByTheirCommands)
{
    abrePorComando<TfrmChqCamb>("mnuCheqCamb");
    abrePorComando<TfrmCobroCheq>("mnuCobroCheq");
}

TEST_F(EnlacesAppTest, TheJournalPolicyWindowsOpenByTheirCommands)
{
    abrePorComando<TfrmPolizaDia>("mnuRepGenUtil");
    abrePorComando<TfrmImpPolizas>("mnuRptPolizas");
    abrePorComando<TfrmExportarContPaq>("mnuExpPolizas");
}

TEST_F(EnlacesAppTest, TheCompanysCitiesButtonOpensTheCitiesCatalogue)
{
    bool conCiudades = false;
    QTimer vigia;
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<TfrmEmpresa *>(w); e && e->isVisible()) {
                // Checks only that the button's hook is set. The catalogue itself is not opened
                // here, so nothing else has to be closed.
                conCiudades = bool(e->abreCiudades);
                e->close();
            }
    });
    vigia.start();
    ventana->EjecutaComando(QStringLiteral("mnuEmpresas"));
    vigia.stop();
    EXPECT_TRUE(conCiudades);
}

// The customer's sub-record windows open the catalogues of their buttons as windows of their own
// over the caller, and the caller goes on once the catalogue is closed.
TEST_F(EnlacesAppTest, TheSubRecordsCatalogueButtonsOpenTheirCatalogues)
{
    // One row per catalogue: a name for the failure trace, the shared selector to call, and a test
    // for the window it should open, needed because each case has its own window class.
    struct Caso
    {
        const char *nombre;
        // Points to the shared selector itself, so the call uses whatever RegistraVentanas put
        // there.
        SelectoresCatalogo::Selector *selector;
        std::function<bool(QWidget *)> esSuVentana;
    };
    const Caso casos[] = {
        {"ciudades", &SelectoresCatalogo::Ciudades,
         [](QWidget *w) { return qobject_cast<TfrmCiudades *>(w) != nullptr; }},
        {"tipos", &SelectoresCatalogo::TiposId, [](QWidget *w) { return qobject_cast<TfrmTiposId *>(w) != nullptr; }},
        {"sectores", &SelectoresCatalogo::Sectores,
         [](QWidget *w) { return qobject_cast<TfrmSector *>(w) != nullptr; }},
    };
    // Plays the part of the sub-record window that asks for the catalogue.
    QWidget duenio;
    duenio.show();
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Stops at a selector nobody set, before the call below would use it.
        ASSERT_TRUE(bool(*caso.selector));
        bool abierta = false;
        QTimer vigia;
        vigia.setInterval(5);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            // isWindow tells a window of its own from a widget embedded in the caller.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (caso.esSuVentana(w) && w->isVisible() && w->isWindow()) {
                    abierta = true;
                    w->close();
                }
        });
        vigia.start();
        (*caso.selector)(&duenio);
        // The selector returns only when its window has closed, so a catalogue not seen by now
        // never showed during the call.
        vigia.stop();
        EXPECT_TRUE(abierta);
    }
}

TEST_F(EnlacesAppTest, TheCustomerSearchAddsACustomerInTheCustomerFile)
{
    TfrmBuscClte busqueda;
    bool abierta = false;
    QTimer vigia;
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        // The customer file is looked for as the active modal widget, so one opened without
        // modality would not count.
        if (auto *ficha = qobject_cast<TfrmClientes *>(QApplication::activeModalWidget())) {
            // Both must hold: the file starts on a new customer, and it belongs to the search that
            // asked for it, not to the main window.
            abierta = ficha->Estado().modoNuevo && ficha->parentWidget() == &busqueda;
            ficha->close();
        }
    });
    vigia.start();
    busqueda.btNuevoClick();
    vigia.stop();
    EXPECT_TRUE(abierta);
}

TEST_F(EnlacesAppTest, ADepositsCustomerIsPickedInTheCustomerSearch)
{
    // The hook is called directly further down, so an unset one has to end the test here.
    ASSERT_TRUE(TfrmCyACtas::buscaUsuario());
    bool picker = false;
    QTimer vigia;
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (auto *busca = qobject_cast<TfrmBuscClte *>(QApplication::activeModalWidget())) {
            picker = true;
            // Leaves the search without a choice, the case in which the caller must get an empty
            // key.
            busca->reject();
        }
    });
    vigia.start();
    // Nothing chosen in the search: no key for the operation.
    EXPECT_EQ(TfrmCyACtas::buscaUsuario()(ventana.get(), QStringLiteral("NADIE")), QString());
    vigia.stop();
    EXPECT_TRUE(picker);
}

// The receiver of a till's voucher is chosen in the customer-only selection over the main
// window, starting on the proposed customer; accepted it is that key, cancelled none.
TEST_F(EnlacesAppTest, TheVouchersReceiverIsChosenInTheCustomerSelection)
{
    // The selection shows the proposed customer's identification and name, so that customer has to
    // exist first.
    dm->dbMain().exec(QStringLiteral("INSERT INTO tCliente (NumEmp, ClaveCliente, Ident, Nombre, ClaveNacion, "
                                     "ClaveSector, ClaveRiesgo) VALUES (1, '10000000', 'PG', 'PUBLICO', '100', '1', "
                                     "'100')"));
    const auto &elige = EnlacesFacturacion::actuales().eligeReceptor;
    ASSERT_TRUE(elige);
    // The first pass accepts the proposed customer and must return its key; the second cancels and
    // must return no value at all, which is not the same as an empty key.
    for (const bool acepta : {true, false}) {
        QStringList vistos;
        QTimer vigia;
        vigia.setInterval(5);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (auto *w = qobject_cast<TfrmSelCltAr *>(QApplication::activeModalWidget())) {
                vistos << w->windowTitle() + u'|' + w->lbUsuario->text();
                // The caller passes no parent below, so the main window must have come from the
                // wiring.
                EXPECT_EQ(w->parentWidget(), ventana.get());
                if (acepta)
                    w->btAceptarClick();
                else
                    w->reject();
            }
        });
        vigia.start();
        const std::optional<QString> clave = elige(nullptr, QStringLiteral("10000000"), QDate(2026, 3, 2));
        vigia.stop();
        // One entry means the window was seen once, already on the proposed customer. The two
        // spaces after the name belong to the label's text.
        EXPECT_EQ(vistos, QStringList{"Selección de Usuario para Comprobante|(PG) PUBLICO  "});
        EXPECT_EQ(clave, acepta ? std::optional<QString>(QStringLiteral("10000000")) : std::nullopt);
    }
}

TEST_F(EnlacesAppTest, TheDataModulesMailsLeaveThroughTheMailWindow)
{
    enlacesapp::EnlazaPresentacion(*ventana, *dm);
    // The casts check which class was installed, since a pointer that is merely not null could be
    // some other implementation.
    EXPECT_NE(dynamic_cast<EnvioCorreoVentana *>(DataMain::envioCorreo()), nullptr);
    EXPECT_NE(dynamic_cast<CribadoListas *>(dm->DameServicioListas()), nullptr) << "and the screening is installed";
    // The customer windows' risk matrix and levels are the compliance subsystem's.
    EXPECT_NE(dynamic_cast<ServiciosCumplimiento *>(&ServiciosPLD::actual()), nullptr);
    // The quarterly reports pick the branch files in the data interchange's picker window.
    EXPECT_NE(dynamic_cast<TfrmSelArchSuc::Proveedor *>(SelArchSuc::actual()), nullptr);
    // These services are global or held by the data module and would outlast this test, so they
    // are taken out while the window and the data module still exist.
    SelArchSuc::instala(nullptr);
    ServiciosPLD::instala(nullptr);
    DataMain::instalaEnvioCorreo(nullptr);
    dm->PonServicioListas(nullptr);
    dm->Presentacion = {};
}

TEST_F(EnlacesAppTest, ThePreferencesPickTheirCertificatesInThePickerWindow)
{
    const QString sellos = carpeta.archivo(QStringLiteral("Sellos"));
    QDir().mkpath(sellos);
    // Two certificates whose extensions differ in case, and a key that the picker must leave out.
    for (const char *n : {"actual.cer", "NUEVO.CER", "llave.key"}) {
        QFile f(sellos + u'/' + QString::fromLatin1(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The current certificate decides where the picker starts. The path is kept in the stored form
    // that rutas::aGuardada gives, as the preference expects.
    dm->Pref.ArchivoCertifDig = rutas::aGuardada(QDir::toNativeSeparators(sellos + QStringLiteral("/actual.cer")));
    bool vista = false, picker = false;
    QString carpetaPicker, elegido;
    int listados = 0;
    // Two timers for two nested windows: vigia handles the preferences, and vigiaPicker the picker
    // that opens while vigia's handler is still waiting on the button.
    QTimer vigia, vigiaPicker;
    vigiaPicker.setInterval(5);
    QObject::connect(&vigiaPicker, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<TfrmSelArchSuc *>(w); s && s->isVisible() && !picker) {
                picker = true;
                // Stopped at first sight, because the wait below runs events and must not bring
                // this handler in again.
                vigiaPicker.stop();
                carpetaPicker = s->carpeta();
                // The list can fill after the window is shown, so rows are counted again for up to
                // three seconds until there is more than one; then the count is taken as it
                // stands.
                const auto filas = [&] { return s->lvArchivos->model()->rowCount(s->lvArchivos->rootIndex()); };
                (void)QTest::qWaitFor([&] { return filas() > 1; }, 3000);
                listados = filas();
                // Asked for in lower case while the file is NUEVO.CER, so the choice has to ignore
                // case.
                EXPECT_TRUE(s->SeleccionaArchivo(QStringLiteral("nuevo.cer")));
                s->btAceptarClick();
            }
    });
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfrmPrefer *>(w); p && p->isVisible() && !vista) {
                vista = true;
                vigia.stop();
                // Without the hook the system's file dialog would wait for a person.
                if (p->pideArchivo) {
                    // Must start before the click, which does not return while the picker is open.
                    vigiaPicker.start();
                    p->btArchivoCertifDig->click(); // returns once the picker closed
                }
                // By now the picker has closed, so this is the path that the accepted choice left
                // on the panel.
                elegido = p->pnArchivoCertifDig->text();
                p->close();
            }
    });
    vigia.start();
    ventana->EjecutaComando(QStringLiteral("mnuPrefer"));
    // Covers a command that returns before its window was noticed; for a modal one vista is
    // already true.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vista; }, 5000));
    EXPECT_TRUE(picker);
    // Mode 1: the folder of the current certificate, its ".cer" files whatever their case.
    EXPECT_EQ(carpetaPicker, sellos);
    // actual.cer and NUEVO.CER are listed and llave.key is not.
    EXPECT_EQ(listados, 2);
    // The path keeps the file's own capitals, not the lower case it was asked for with.
    EXPECT_EQ(elegido, rutas::aGuardada(QDir::toNativeSeparators(sellos + QStringLiteral("/NUEVO.CER"))));
}

TEST_F(EnlacesAppTest, TheTillPrintsTheDataModulesReceipts)
{
    enlacesapp::EnlazaPresentacion(*ventana, *dm);
    EXPECT_NE(dynamic_cast<ImpresoraRecibos *>(DataMain::impresionRecibos()), nullptr);
    // Only checks that the hook is set; calling it would need something to announce.
    EXPECT_TRUE(dm->Presentacion.avisoControl);
    DataMain::instalaImpresionRecibos(nullptr);
    DataMain::instalaEnvioCorreo(nullptr);
    dm->Presentacion = {};
}

TEST_F(EnlacesAppTest, TheCustomerFilesAndTheDocumentWindowScreenThroughTheDataModule)
{
    enlacesapp::EnlazaPresentacion(*ventana, *dm);
    // Wired, the document is looked up in the black list; unwired it would be "not checked".
    EXPECT_EQ(CribadoNombres::actual().DameErrorLista(-2), QStringLiteral("El archivo de la Lista PSR no existe."));
    EXPECT_EQ(CribadoNombres::actual().DameNombreLista(10), QStringLiteral("Lista de Personas Bloqueadas"));
    // Libre means that the lists were consulted and nothing was found.
    EXPECT_EQ(CribadoDocumento::CribaDocumento(3, QStringLiteral("A1")), CribadoDocumento::Resultado::Libre);
    // The detection of listed customers reads related persons from the customer files.
    EXPECT_NE(Cliente::FuenteRelaciones::actual(), nullptr);
    // Each of these is a separate global hook, so each has to be cleared by its own call.
    Cliente::FuenteRelaciones::instala(nullptr);
    CribadoNombres::instala(nullptr);
    CribadoDocumento::PonBuscaEnListas({});
    dm->PonServicioListas(nullptr);
    DataMain::instalaImpresionRecibos(nullptr);
    DataMain::instalaEnvioCorreo(nullptr);
    dm->Presentacion = {};
}

// Uses no fixture: the translations need only the application object, with no main window or
// database.
TEST(TraduccionesQt, LosDialogosDeQtHablanEspanol)
{
    QTranslator *traductor = enlacesapp::CargaTraduccionesQt();
    ASSERT_NE(traductor, nullptr) << "Falta el paquete qt6-translations-l10n (scripts/setup lo instala).";
    // Both the context and the English text must match Qt's own, as the translation is looked up
    // by the pair.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    // Only asks that the text changed, so the exact Spanish wording stays up to the installed
    // translation.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("File &name:"));
    // Taken out so the tests that follow do not run with translated texts. Deleting it by hand is
    // allowed although the application owns it, because a QObject leaves its parent when
    // destroyed.
    QCoreApplication::removeTranslator(traductor);
    delete traductor;
}

// The customer files: refused below the supervisor's level, opened modally above it; the import
// is reachable by its command only.
TEST_F(EnlacesAppTest, TheCustomerFilesOpenForSupervisorsAndTheImportStaysOffTheMenu)
{
    // Hidden from the menu, yet the loop below still runs its command.
    EXPECT_FALSE(ventana->accion(QStringLiteral("mnuImportCltes"))->isVisible());
    for (const char *comando : {"mnuExportCltes", "mnuImportCltes"}) {
        // No timer runs for this first attempt: at level 2 the command must end in a message, with
        // no window to close.
        dm->NivelEmpActual = 2;
        ventana->EjecutaComando(QString::fromLatin1(comando));
        // Looks at the last message only. With no messages the index is -1, and value() then gives
        // an empty text, so the check fails cleanly instead of reading outside the list.
        EXPECT_EQ(dialogos.mensajes().value(dialogos.mensajes().size() - 1),
                  "Esta opción solo está disponible\rpara Personas con Nivel Responsable o Acceso Total.")
            << comando;
        // Level 1 is the highest number still admitted, so this tests the limit itself and not
        // just full access.
        dm->NivelEmpActual = 1;
        QString abierta;
        QTimer vigia;
        vigia.setInterval(5);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            // Accepts either window and keeps its title; the comparison after the command decides
            // whether it was the right one.
            for (QWidget *w : QApplication::topLevelWidgets())
                if ((qobject_cast<TfrmExportCltes *>(w) || qobject_cast<TfrmImportCltes *>(w)) && w->isVisible()) {
                    abierta = w->windowTitle();
                    w->close();
                }
        });
        vigia.start();
        ventana->EjecutaComando(QString::fromLatin1(comando));
        vigia.stop();
        EXPECT_EQ(abierta, QString::fromLatin1(comando) == u"mnuExportCltes"
                               ? "Exportación de Información de Usuarios y Proveedores"
                               : "Importación de Información de Usuarios")
            << comando;
    }
}

// The operations export and the day totals open from their commands, the totals with today's date.
TEST_F(EnlacesAppTest, TheOperationsExportAndTheDayTotalsOpenFromTheirCommands)
{
    for (const char *comando : {"mnuExpOps", "mnuExportGen"}) {
        // Declared inside the loop, so a title or date left by the first command cannot pass for
        // the second.
        QString abierta, fecha;
        QTimer vigia;
        vigia.setInterval(5);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                // Windows that exist but are hidden do not count as opened.
                if (!w->isVisible())
                    continue;
                // The date is read before the window closes, and stays empty for the operations
                // export.
                if (auto *gen = qobject_cast<TfrmExportGen *>(w))
                    fecha = gen->edFecha->text();
                if (qobject_cast<TfrmExportOps *>(w) || qobject_cast<TfrmExportGen *>(w)) {
                    abierta = w->windowTitle();
                    w->close();
                }
            }
        });
        vigia.start();
        ventana->EjecutaComando(QString::fromLatin1(comando));
        vigia.stop();
        EXPECT_EQ(abierta, QString::fromLatin1(comando) == u"mnuExpOps" ? "Exportación de Operaciones de Compra / Venta"
                                                                        : "Exportación General de la Operación del Día")
            << comando;
        // Only the day totals window fills in the date. It is compared as the text shown, so 2
        // March 2026 would read 02/03/2026.
        if (QString::fromLatin1(comando) == u"mnuExportGen") {
            EXPECT_EQ(fecha, QDate::currentDate().toString("dd/MM/yyyy"));
        }
    }
}
