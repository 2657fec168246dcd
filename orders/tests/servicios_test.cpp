// Service payments received at the till: the commission unrounded, the cash rows, the ledger
// row and the service written in one transaction, a failed ledger write that leaves nothing,
// and the cancellation with its refusals.

#include "servicios_fixture.h"

#include "cash/campofecha.h"
#include "core/datamain.h"
#include "orders/edocompany.h"
#include "orders/servicios.h"
#include "orders/servs.h"
#include "shell/main.h"
#include "till/recibos.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

using namespace ordenestest;
using namespace serviciostest;
using Servicios::Servicio;

// Three companies cover the three ways of charging: 7 takes a percentage, 8 a flat amount and 10
// nothing. Each pass applies one service, then checks the cash rows, the service read back and the
// ledger row against one another, so a change to any of the three writes shows up here.
TEST_F(ServiciosTest, AReceptionWritesItsCashRowsCommissionLedgerAndServiceTogether)
{
    const struct
    {
        const char *nombre;
        int compania;
        // Expected figures are kept unrounded. For company 7, 123.45 at 2.5 % gives 3.08625, and
        // the total is 123.45 + 3.08625 = 126.53625; rounding to cents inside the calculation
        // would break this case.
        double cantidad;
        double comision;
        double importe;
        QStringList filas;
        // The commission is the second income row, hence folio 2. With no commission that row is
        // not written and -1 stands for "no folio".
        int folioComis;
    } casos[] = {
        {"percentage",
         7,
         123.45,
         3.08625,
         126.53625,
         {"E 1 4 10006 123.45000 0 1 I 1 7 00000101 0", "I 1 0 10006 123.45000 1 1 E 0 7 00000101 0",
          "I 2 0 10025 3.08625 1 - - 0 7 00000101 0"},
         2},
        {"flat amount",
         8,
         100,
         5,
         105,
         {"E 1 4 10006 100.00000 0 1 I 1 8 00000101 0", "I 1 0 10006 100.00000 1 1 E 0 8 00000101 0",
          "I 2 0 10025 5.00000 1 - - 0 8 00000101 0"},
         2},
        {"no commission",
         10,
         80,
         0,
         80,
         {"E 1 4 10006 80.00000 0 1 I 1 10 00000101 0", "I 1 0 10006 80.00000 1 1 E 0 10 00000101 0"},
         -1},
    };
    int numero = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Emptying the cash rows makes their folios start again at 1, so the expected rows can be
        // literal text in all three cases. The services are not deleted, which is why their number
        // keeps growing below.
        dm->dbMain().exec(QStringLiteral("DELETE FROM tMovtos"));
        Servicio s = servicio(c.compania, c.cantidad);
        EXPECT_DOUBLE_EQ(Servicios::ComisCalc(s), c.comision);
        EXPECT_DOUBLE_EQ(Servicios::Importe(s), c.importe);
        // A refusal converts to true, so false here means that nothing stands in the way of
        // applying the service.
        EXPECT_FALSE(Servicios::RechazoAplicar(*dm, s));
        // Aplica fills in the number and folios of the service it is given, and the checks that
        // follow read them. A failure therefore stops the test instead of continuing with an
        // unnumbered service.
        ASSERT_TRUE(Servicios::Aplica(*dm, s, QTime(12, 0)));
        EXPECT_EQ(s.numero, ++numero) << "numbered over every company";
        EXPECT_EQ(operaciones(), c.filas);
        EXPECT_EQ(s.folioComis, c.folioComis);
        const auto leido = Servicios::Lee(*dm, s.numero);
        ASSERT_TRUE(leido);
        EXPECT_EQ(leido->folio, 1);
        EXPECT_EQ(leido->folioComis, c.folioComis);
        EXPECT_EQ(Servicios::Estado(false, *leido), QStringLiteral("RECIBIDO"));
        // The ledger row is found by the folio of the principal's income row, and its code holds
        // the service number as text. These two values tie the ledger, the cash rows and the
        // service together.
        const auto m = EdoCompany::LeePorFolio(*dm, QStringLiteral("I"), 1);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->codigo, QString::number(s.numero));
        EXPECT_EQ(m->claveConcepto, QStringLiteral("10006"));
        EXPECT_TRUE(m->sistema);
        EXPECT_DOUBLE_EQ(m->cantidad, c.cantidad);
        // Folio 1 is used again in the next pass. A ledger row left from this one would share that
        // folio and could be read in place of the new one.
        dm->dbMain().exec(QStringLiteral("DELETE FROM tInEgCompany"));
    }
    // The rows of the last pass, company 10, are still in the table. Its service carried no
    // remarks of its own, so the cash row shows the default text followed by the company's name.
    EXPECT_EQ(dm->dbMain()
                  .scalar(QStringLiteral("SELECT Observaciones FROM tMovtos WHERE Tipo = 'E' AND Folio = 1"))
                  .toString(),
              QStringLiteral("Recp. de Pago de Servicios, TELEFONOS"));
    // A column name cannot be bound as a parameter, so it is placed in the statement as text,
    // while the folio is bound.
    const auto texto = [&](int folio, const char *columna) {
        return dm->dbMain()
            .scalar(QStringLiteral("SELECT %1 FROM tMovtos WHERE Tipo = 'I' AND Folio = ?").arg(QLatin1String(columna)),
                    {folio})
            .toString();
    };
    // Income folio 1 is still taken by the company 10 service, so this one gets folio 2 for the
    // principal and 3 for the commission. Remarks typed by the user replace the default text on
    // the principal's row, but the commission's row keeps its own text with the company's name.
    Servicio s = servicio(7, 10);
    s.observaciones = QStringLiteral("RECIBO 44");
    ASSERT_TRUE(Servicios::Aplica(*dm, s, QTime(12, 0)));
    EXPECT_EQ(texto(2, "Observaciones"), QStringLiteral("RECIBO 44"));
    EXPECT_EQ(texto(3, "Observaciones"), QStringLiteral("Comisión Pago de Servicios, LUZ DEL NORTE"));
    EXPECT_EQ(texto(3, "Concepto"), QStringLiteral("*Comision por Recepcion de Servicio"));
}

// The first four cases break two rules at once, and the expected text belongs to the rule that
// must be checked first. Swapping two checks would still refuse the service but give the other
// message, and the test would fail.
TEST_F(ServiciosTest, TheChecksComeInOrderAndAClosedDayIsRefused)
{
    using C = Servicios::Rechazo::Campo;
    const struct
    {
        const char *nombre;
        std::function<void(Servicio &)> cambia;
        QString texto;
        // The field the refusal points at; Ninguno when the fault lies in the operation itself and
        // not in one field.
        C campo;
    } casos[] = {
        {"cancelled",
         [](Servicio &s) {
             s.cancelado = true;
             // The missing company would also be refused, so getting the cancelled text proves
             // that the cancelled check runs before it.
             s.numeroCompany = -1;
         },
         QStringLiteral("No es posible Aplicar una Operación Cancelada."), C::Ninguno},
        {"no company",
         [](Servicio &s) {
             s.numeroCompany = -1;
             s.cantidad = 0;
         },
         QStringLiteral("Debe indicar la Compañía."), C::Compania},
        {"no customer",
         [](Servicio &s) {
             s.claveCliente.clear();
             s.cantidad = 0;
         },
         QStringLiteral("Debe indicar el Usuario."), C::Usuario},
        {"no amount",
         [](Servicio &s) {
             s.cantidad = -1;
             // The closed day is a second fault, showing that the amount is checked before the
             // date. The value -1 also covers amounts below zero, where the cases above used zero.
             s.fecha = efectivotest::kCierre;
         },
         QStringLiteral("La Cantidad debe ser Mayor que Cero."), C::Cantidad},
        {"before the start", [](Servicio &s) { s.fecha = QDate(2024, 2, 28); },
         QStringLiteral("No es posible registrar información con Fecha\ranterior al Día de Inicio de Operaciones "
                        "(01/03/2024)."),
         C::Fecha},
        {"closed day", [](Servicio &s) { s.fecha = efectivotest::kCierre; },
         QStringLiteral("No es posible registrar Información en un día ya cerrado."), C::Fecha},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh valid service for each case, so that the faults set by one do not reach the
        // next.
        Servicio s = servicio(7, 50);
        c.cambia(s);
        const auto r = Servicios::RechazoAplicar(*dm, s);
        EXPECT_EQ(r.texto, c.texto);
        EXPECT_EQ(r.campo, c.campo);
    }
    // 10 March 2024 is a Sunday. Only the start of the text is compared, since what follows the
    // last line break describes the particular day.
    Servicio domingo = servicio(7, 50);
    domingo.fecha = QDate(2024, 3, 10);
    EXPECT_TRUE(
        Servicios::RechazoAplicar(*dm, domingo)
            .texto.startsWith(QStringLiteral("No es posible registrar información\ren un día no laborable,\r")));
}

TEST_F(ServiciosTest, ALedgerRowThatCannotBeWrittenLeavesNothing)
{
    // With the ledger table renamed, writing its row fails inside Aplica. Nothing is mocked, so
    // the rollback exercised is the one of the real transaction.
    dm->dbMain().exec(QStringLiteral("ALTER TABLE tInEgCompany RENAME TO tInEgCompanyFuera"));
    Servicio s = servicio(7, 123.45);
    EXPECT_FALSE(Servicios::Aplica(*dm, s, QTime(12, 0)));
    dm->dbMain().exec(QStringLiteral("ALTER TABLE tInEgCompanyFuera RENAME TO tInEgCompany"));
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tServicios")), 0);
    // The number goes back to the caller only with a service that was really written. After the
    // failure it is still 0, so the caller cannot take the service for a stored one.
    EXPECT_EQ(s.numero, 0);
}

TEST_F(ServiciosTest, CancellingMarksTheFourRowsAndTheServiceAndLeavesTheSelection)
{
    Servicio s = servicio(7, 123.45);
    ASSERT_TRUE(Servicios::Aplica(*dm, s, QTime(12, 0)));
    // A second service with its own commission and ledger rows. It is there to show that
    // cancelling the first one touches no rows but its own.
    Servicio otro = servicio(8, 20);
    ASSERT_TRUE(Servicios::Aplica(*dm, otro, QTime(12, 5)));
    // Both selected for a settlement, and an offline receipt that happens to carry the same
    // number as the one cancelled.
    for (const int numero : {s.numero, otro.numero})
        dm->dbLocal().exec(QStringLiteral("INSERT INTO tTempServs (Uso, NumEmp, Numero, NumeroCompany, Cantidad) "
                                          "VALUES (2, 1, ?, 7, 1)"),
                           {numero});
    // Uso tells apart the two kinds of row sharing this table: 2 is a settlement selection, 1 an
    // offline receipt. Cancelling has to filter by it, because the numbers of the two kinds can
    // coincide.
    dm->dbLocal().exec(QStringLiteral("INSERT INTO tTempServs (Uso, NumEmp, Numero, NumeroCompany, Cantidad) VALUES "
                                      "(1, 1, ?, 7, 1)"),
                       {s.numero});
    // Here a refusal is plain text, and an empty string means the service can be cancelled.
    EXPECT_EQ(Servicios::RechazoCancelar(*dm, s), QString());
    Servicios::Cancela(*dm, s);
    // Two services were applied, so six cash rows and two ledger rows exist. Exactly 3 and 1 must
    // be marked: expense, income and commission of the first service, and its ledger row.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Cancelado = ?"), {true}), 3);
    EXPECT_EQ(cuenta(QStringLiteral("tInEgCompany"), QStringLiteral("Cancelado = ?"), {true}), 1);
    const auto leido = Servicios::Lee(*dm, s.numero);
    EXPECT_TRUE(leido->cancelado);
    EXPECT_FALSE(Servicios::Lee(*dm, otro.numero)->cancelado);
    EXPECT_EQ(Servicios::Estado(false, *leido), QStringLiteral("CANCELADO"));
    EXPECT_EQ(dm->dbLocal().scalar(QStringLiteral("SELECT Numero FROM tTempServs WHERE Uso = 2")).toInt(), otro.numero);
    EXPECT_EQ(dm->dbLocal().scalar(QStringLiteral("SELECT COUNT(*) FROM tTempServs WHERE Uso = 1")).toInt(), 1);
    EXPECT_EQ(Servicios::RechazoCancelar(*dm, *leido), QStringLiteral("La operación ya esta Cancelada."));

    // Set only in memory, not in the table: the refusal is decided from the service passed in.
    otro.pagado = true;
    EXPECT_EQ(Servicios::RechazoCancelar(*dm, otro),
              QStringLiteral("No es posible Cancelar un Servicio\rque ya esta Pagado."));
    // The paid mark must go first, or its refusal would hide the one for the closed day.
    otro.pagado = false;
    // Moves the last close onto the operating day, so the day of the service now counts as closed.
    fechas(efectivotest::kInicio, efectivotest::kOperacion);
    EXPECT_EQ(Servicios::RechazoCancelar(*dm, otro),
              QStringLiteral("No es posible Cancelar una Operación\rde un día Cerrado."));
}

TEST_F(ServiciosTest, TheWindowOpensByItsCommandAppliesAndCancels)
{
    // Replaces the customer search with a function that answers at once, so no search dialog waits
    // for a user. It is static and outlives the window, hence the reset to nullptr at the end.
    TfrmServs::buscaUsuario() = [](QWidget *, const QString &texto) { return texto == u"JUAN" ? kJuan : QString(); };
    TfrmMain principal;
    principal.RegistraVentana(QStringLiteral("mnuRecServs"),
                              [](QWidget *duenio) -> QWidget * { return new TfrmServs(duenio); });
    bool corrida = false;
    QTimer vigia;
    vigia.setInterval(5);
    // EjecutaComando does not return while the window is open, so the test drives the window from
    // a timer that fires in the meantime. The timer looks for the visible window every 5 ms.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (QWidget *v : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<TfrmServs *>(v); w && w->isVisible() && !corrida) {
                // The flag is set and the timer stopped before any button is pressed. A dialog
                // opened by a click could run events again, and the steps must not start a second
                // time inside themselves.
                corrida = true;
                vigia.stop();
                w->preguntas = preguntas();
                EXPECT_EQ(w->windowTitle(), QStringLiteral("Recepción de Pago de Servicios"));
                w->btNuevoClick();
                EXPECT_EQ(w->lbStatus->text(), QStringLiteral("PENDIENTE"));
                EXPECT_TRUE(efectivotest::EfectivoTest::elige(w->cbBancos, 7));
                w->cbBancosClick();
                // Neither customer nor amount has been given; the message is about the customer
                // because that check comes first.
                EXPECT_FALSE(w->btActualizaClick());
                EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Debe indicar el Usuario."));
                w->edBuscaUsuario->setText(QStringLiteral("JUAN"));
                w->btClientesClick();
                EXPECT_EQ(w->lbUsuario->text(), QStringLiteral("JUAN PEREZ LOPEZ"));
                QTest::keyClicks(w->edCantidad, QStringLiteral("123.45"));
                // The total follows the typing without any button and shows all its decimals:
                // 123.45 + 3.08625.
                EXPECT_EQ(w->lbImporte->text(), QStringLiteral("126.53625"));
                CampoFecha::Pon(w->edFecha, efectivotest::kOperacion);
                EXPECT_TRUE(w->btActualizaClick());
                EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("La Operación se Aplicó correctamente."));
                EXPECT_EQ(w->lbStatus->text(), QStringLiteral("RECIBIDO"));
                EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 3);
                EXPECT_EQ(bitacora().filter(QStringLiteral("tServicios")).size(), 1);

                // The expected question and its answer are queued before the click, because
                // btCancelarClick asks for confirmation before it returns.
                dialogos.esperaConfirma(true,
                                        QStringLiteral("del Usuario: JUAN PEREZ LOPEZ\rde la Compañía: LUZ DEL NORTE"));
                w->btCancelarClick();
                EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("La Operación se Canceló correctamente."));
                EXPECT_EQ(w->lbStatus->text(), QStringLiteral("CANCELADO"));
                // Closing the window lets EjecutaComando return below.
                w->close();
            }
    });
    vigia.start();
    principal.EjecutaComando(QStringLiteral("mnuRecServs"));
    // Had the window never appeared, none of the checks inside the timer would have run and the
    // test would pass empty. This flag turns that into a failure and prints the dialogs seen.
    EXPECT_TRUE(corrida) << dialogos.textos().join(u'|').toStdString();
    TfrmServs::buscaUsuario() = nullptr;
}

TEST_F(ServiciosTest, TheReceiptShowsTheCompanyTheCustomerAndTheAmountsAndMarksTheServicePrinted)
{
    // The city is stored with spaces around it on purpose; the place expected below, joined with
    // state and country, has them trimmed.
    inserta(QStringLiteral("tCiudad"), {{"ClaveCiudad", "Z901"}, {"Ciudad", " MERIDA "}, {"ClaveEstado", "131"}});
    cliente(QStringLiteral("00000103"), QStringLiteral("ÑANDU"), QStringLiteral("PEÑA"));
    dm->dbMain().exec(QStringLiteral("UPDATE tCliente SET ClaveCiudad = 'Z901', Domicilio = 'CALLE 60' WHERE "
                                     "ClaveCliente = '00000103'"));
    const Servicios::Usuario u = Servicios::DatosUsuario(*dm, QStringLiteral("00000103"));
    EXPECT_EQ(u.nombre, QStringLiteral("ÑANDU PEÑA"));
    EXPECT_EQ(u.lugar, QStringLiteral("MERIDA YUCATAN MEXICO"));

    Servicio s = servicio(7, 123.45);
    s.claveCliente = QStringLiteral("00000103");
    ASSERT_TRUE(Servicios::Aplica(*dm, s, QTime(12, 0)));
    copiaFormato(QStringLiteral("RSERV100.RPT"));
    ImpresoraRecibos impresora;
    // Sends the receipt to a PDF file, whose text can then be read back and searched.
    impresora.archivoPdf = carpeta.archivo(QStringLiteral("servicio.pdf"));
    // Only the address of a local object is installed, so it has to be removed before the test
    // ends.
    DataMain::instalaImpresionRecibos(&impresora);
    dm->Pref.PausaPrn = 0;
    EXPECT_TRUE(Servicios::ImprimeComprobante(*dm, s, QStringLiteral("CAMBIOS LA PEÑA")))
        << dialogos.textos().join(u'|').toStdString();
    // Runs of blanks and line breaks become single spaces, so that a name of several words is
    // found however the page lays it out.
    const QString texto = textoPdf(impresora.archivoPdf).simplified();
    // The receipt rounds to cents what is stored in full: 3.08625 prints as 3.09 and 126.53625 as
    // $126.54.
    for (const QString &parte :
         {QStringLiteral("CAMBIOS LA PEÑA"), QStringLiteral("LUZ DEL NORTE"), QStringLiteral("ÑANDU PEÑA"),
          QStringLiteral("CALLE 60"), QStringLiteral("MERIDA YUCATAN MEXICO"), QStringLiteral("123.45"),
          QStringLiteral("3.09"), QStringLiteral("$126.54"), Servicios::CiudadEstado(*dm)})
        EXPECT_TRUE(texto.contains(parte)) << parte.toStdString() << "\n" << texto.toStdString();
    EXPECT_TRUE(Servicios::CiudadEstado(*dm).endsWith(QStringLiteral(" a:")));
    EXPECT_TRUE(Servicios::Lee(*dm, s.numero)->impreso);

    // A copy that fails leaves the service printed all the same.
    dm->dbMain().exec(QStringLiteral("UPDATE tServicios SET Impreso = ?"), {false});
    // Stands in for the printing itself and reports a fault. The mark was cleared just before, so
    // finding it set afterwards can only come from this failed run.
    impresora.ejecutaPlantilla = [](const ImpresoraRecibos::Corrida &c, QString &error) {
        EXPECT_EQ(c.plantilla, QStringLiteral("RSERV100.RPT"));
        error = QStringLiteral("sin papel");
        return false;
    };
    EXPECT_FALSE(Servicios::ImprimeComprobante(*dm, s, QStringLiteral("CAMBIOS LA PEÑA")));
    EXPECT_EQ(dialogos.mensajes().last(), DataMain::TextoFallaImpresion(false));
    EXPECT_TRUE(Servicios::Lee(*dm, s.numero)->impreso);
    DataMain::instalaImpresionRecibos(nullptr);
}

TEST_F(ServiciosTest, TheWindowRefusesToPrintACancelledServiceOrNone)
{
    // Collects the templates that reach the printer, which proves that the refused attempts stop
    // before printing.
    QStringList corridas;
    ImpresoraRecibos impresora;
    impresora.ejecutaPlantilla = [&](const ImpresoraRecibos::Corrida &c, QString &) {
        corridas << c.plantilla;
        return true;
    };
    DataMain::instalaImpresionRecibos(&impresora);
    dm->Pref.PausaPrn = 0;
    // This first window opens with no services stored, so there is no row to select.
    conVentana<TfrmServs>(QStringLiteral("mnuRecServs"), [&](TfrmServs &w) {
        EXPECT_FALSE(w.btImprimirClick());
        EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Debe seleccionar una operación."));
    });
    Servicio s = recibido(8, 40);
    Servicio cancelado = recibido(8, 60);
    Servicios::Cancela(*dm, cancelado);
    // A second window is opened so that it loads the two services just received. Row 0 is the
    // valid one and row 1 the cancelled one.
    conVentana<TfrmServs>(QStringLiteral("mnuRecServs"), [&](TfrmServs &w) {
        w.grid->selectRow(1);
        EXPECT_FALSE(w.btImprimirClick());
        EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible imprimir una operación Cancelada."));
        w.grid->selectRow(0);
        EXPECT_TRUE(w.btImprimirClick());
    });
    // Three attempts in all, a single run: the one for the valid service.
    EXPECT_EQ(corridas, QStringList{QStringLiteral("RSERV100.RPT")});
    EXPECT_TRUE(Servicios::Lee(*dm, s.numero)->impreso);
    EXPECT_FALSE(Servicios::Lee(*dm, cancelado.numero)->impreso);
    DataMain::instalaImpresionRecibos(nullptr);
}

} // namespace
