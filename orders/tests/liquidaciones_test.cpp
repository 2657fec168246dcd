// The settlement of received services with their company: the selection kept apart from the
// offline receipts, the rows one settlement writes, a selected service that was cancelled or
// settled elsewhere meanwhile, two tills settling the same service, and the cancellation.

#include "servicios_fixture.h"

#include "core/tests/dbtest.h"
#include "orders/cancliq.h"
#include "orders/edocompany.h"
#include "orders/liquidaciones.h"
#include "orders/pagocomps.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QTableView>

namespace {

using namespace serviciostest;

// Adds to the services fixture two direct readings of the main database, so the tests check the
// stored rows as well as what the settlement functions report.
class LiquidacionesTest : public ServiciosTest
{
protected:
    // Counts the exits in currency 0 only. The counterpart a settlement writes is an entry in
    // currency 4, so one settlement raises this count by one, not two. Cancelado is not looked at,
    // so cancelled exits count too.
    int salidas() { return int(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Tipo = 'E' AND NumeroDivisa = 0"))); }
    // Reads one column of a service of house company 1. The column name is put into the SQL text
    // because a placeholder can only stand for a value, so pass nothing but a literal column name;
    // the number is bound.
    QVariant campo(int numero, const char *columna)
    {
        return dm->dbMain().scalar(
            QStringLiteral("SELECT %1 FROM tServicios WHERE NumEmp = 1 AND Numero = ?").arg(QLatin1String(columna)),
            {numero});
    }
};

// Follows one settlement from selection to payment, cancellation and selection again. The steps
// build on each other: the cancellation uses the ledger row found after the payment.
TEST_F(LiquidacionesTest, ASettlementPaysTheSelectedServicesWithOneExitCounterpartAndLedgerRow)
{
    // Company 8 gets 100 and 250 and company 7 gets 40, so the right selection totals 350 and one
    // that mixes the companies would give 390.
    const Servicio cien = recibido(8, 100);
    const Servicio otra = recibido(7, 40);
    const Servicio doscientos = recibido(8, 250);
    // A service of another house company and an offline receipt of the same company never
    // enter the selection.
    inserta(QStringLiteral("tServicios"), {{"NumEmp", 2},
                                           {"Numero", 90},
                                           {"NumeroCompany", 8},
                                           {"Fecha", efectivotest::kOperacion},
                                           {"Cantidad", 5.0},
                                           {"Tipo", "I"},
                                           {"Folio", 1},
                                           {"Cancelado", false},
                                           {"Pagado", false},
                                           {"Procesado", false}});
    // Uso 1 marks the offline receipt, while the selection lives in the same local table under Uso
    // 2. If the two were mixed, the total below would be 427 instead of 350.
    dm->dbLocal().exec(QStringLiteral("INSERT INTO tTempServs (Uso, NumEmp, Numero, NumeroCompany, Cantidad) VALUES "
                                      "(1, 1, ?, 8, 77)"),
                       {cien.numero + 10});
    EXPECT_TRUE(Liquidaciones::Agrega(*dm, 8, cien.numero));
    EXPECT_FALSE(Liquidaciones::Agrega(*dm, 8, cien.numero)) << "selected once";
    EXPECT_FALSE(Liquidaciones::Agrega(*dm, 8, otra.numero)) << "another company's";
    // The result is how many services were added, not how many are selected: the first one is
    // already in, so only the service of 250 is new.
    EXPECT_EQ(Liquidaciones::AgregaTodos(*dm, 8), 1);
    EXPECT_EQ(Liquidaciones::Seleccion(*dm, 8), (QList<int>{cien.numero, doscientos.numero}));
    EXPECT_DOUBLE_EQ(Liquidaciones::Total(*dm, 8), 350);

    // Counted just before paying, so the difference of two belongs to the settlement alone.
    const int antes = int(cuenta(QStringLiteral("tMovtos")));
    // The result converts to true when the settlement was made and then carries its folio and
    // total; otherwise rechazo holds the reason, which the assertion prints.
    const auto pago =
        Liquidaciones::Paga(*dm, 8, Liquidaciones::Seleccion(*dm, 8), efectivotest::kOperacion, QTime(16, 0));
    ASSERT_TRUE(pago) << pago.rechazo.toStdString();
    EXPECT_DOUBLE_EQ(pago.total, 350);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), antes + 2);
    QStringList filas;
    // Both movements carry the same remark, which is how they are found together. Ordering by Tipo
    // puts the exit (E) before its counterpart (I).
    dm->dbMain().forEach(QStringLiteral("SELECT Tipo, NumeroDivisa, ClaveConcepto, Cantidad, AfectaCaja, Sistema, "
                                        "TipoCompl, EsCompl, Fecha, Observaciones FROM tMovtos WHERE Observaciones = "
                                        "? ORDER BY Tipo"),
                         {QStringLiteral("Liq. Pago de Servicios, AGUA POTABLE")}, [&](const QSqlQuery &q) {
                             QStringList f;
                             // The limit must match the ten columns of the SELECT, and their order
                             // is the order of the fields in the expected text.
                             for (int i = 0; i < 10; ++i)
                                 f << q.value(i).toString();
                             filas << f.join(u'|');
                         });
    // Both rows hold 350, but AfectaCaja is 1 only on the exit, so the amount counts against the
    // cash once. TipoCompl of each row names the Tipo of the other.
    EXPECT_EQ(filas,
              (QStringList{QStringLiteral("E|0|10006|350|1|1|I|1|2024-03-05|Liq. Pago de Servicios, AGUA POTABLE"),
                           QStringLiteral("I|4|10006|350|0|0|E|0|2024-03-05|Liq. Pago de Servicios, AGUA POTABLE")}));
    // The ledger row is found by the type and folio of the cash exit, so the two must share them.
    // Its own number is what the cancellation takes further down.
    const auto m = EdoCompany::LeePorFolio(*dm, QStringLiteral("E"), pago.folio);
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(m->cantidad, 350);
    EXPECT_EQ(m->fecha, efectivotest::kOperacion);
    EXPECT_FALSE(m->sistema);
    EXPECT_EQ(m->observaciones, QStringLiteral("Liq. Pago de Servicios, AGUA POTABLE"));
    // One payment covers both services, so they share a folio. FecPago takes the calendar day,
    // while the movements and the ledger carry the business date given to the call.
    for (const int n : {cien.numero, doscientos.numero}) {
        EXPECT_EQ(campo(n, "FolioPago").toInt(), pago.folio);
        EXPECT_EQ(campo(n, "FecPago").toDate(), QDate::currentDate()) << "the day it was recorded";
        EXPECT_EQ(Servicios::Estado(false, *Servicios::Lee(*dm, n)), QStringLiteral("PAGADO"));
    }
    EXPECT_FALSE(Servicios::Lee(*dm, otra.numero)->pagado);
    // Paying empties the selection but must leave the offline receipt: the one row still under Uso
    // 1 is the 77 inserted above.
    EXPECT_TRUE(Liquidaciones::Seleccion(*dm, 8).isEmpty());
    EXPECT_EQ(dm->dbLocal().scalar(QStringLiteral("SELECT COUNT(*) FROM tTempServs WHERE Uso = 1")).toInt(), 1);
    // A paid service cannot be cancelled by itself; its settlement has to be cancelled first, as
    // the next step does.
    EXPECT_EQ(Servicios::RechazoCancelar(*dm, *Servicios::Lee(*dm, cien.numero)),
              QStringLiteral("No es posible Cancelar un Servicio\rque ya esta Pagado."));

    // Cancelled, the settlement gives its services back as received, once.
    EXPECT_EQ(Liquidaciones::Cancela(*dm, m->numero), 2);
    // The exit and its counterpart stay in the table marked as cancelled; neither is deleted.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Cancelado = ?"), {true}), 2);
    EXPECT_TRUE(EdoCompany::Lee(*dm, m->numero)->cancelado);
    for (const int n : {cien.numero, doscientos.numero}) {
        EXPECT_TRUE(campo(n, "FolioPago").isNull());
        EXPECT_EQ(Servicios::Estado(false, *Servicios::Lee(*dm, n)), QStringLiteral("RECIBIDO"));
    }
    // A repeated cancellation gives -1, which cannot be confused with a number of services given
    // back, such as the 2 of the first call.
    EXPECT_EQ(Liquidaciones::Cancela(*dm, m->numero), -1);
    // The first flag says the operation is already cancelled, the second that the system generated
    // it.
    EXPECT_EQ(Liquidaciones::RechazoCancelar(true, false), QStringLiteral("La Operación ya esta Cancelada."));
    EXPECT_EQ(Liquidaciones::RechazoCancelar(false, true),
              QStringLiteral("No es posible Cancelar una Operación\rgenerada por el Sistema."));
    EXPECT_EQ(Liquidaciones::AgregaTodos(*dm, 8), 2) << "pending again";
}

// A settlement is all or nothing: with two services selected and one no longer pending, neither is
// paid and no row is written.
TEST_F(LiquidacionesTest, AServiceCancelledOrSettledElsewhereAfterItsSelectionStopsTheSettlement)
{
    const Servicio a = recibido(8, 100);
    Servicio b = recibido(8, 250);
    Liquidaciones::AgregaTodos(*dm, 8);
    // Another computer cancels it meanwhile.
    Servicios::Cancela(*dm, b);
    // A cancellation made on another computer would not touch this till's local table, so the row
    // of the cancelled service is written here by hand. The selection must still name it when the
    // payment starts.
    dm->dbLocal().exec(QStringLiteral("INSERT INTO tTempServs (Uso, NumEmp, Numero, NumeroCompany, Cantidad) VALUES "
                                      "(2, 1, ?, 8, 250)"),
                       {b.numero});
    const int movtos = int(cuenta(QStringLiteral("tMovtos")));
    const int ledger = int(cuenta(QStringLiteral("tInEgCompany")));
    const auto pago =
        Liquidaciones::Paga(*dm, 8, Liquidaciones::Seleccion(*dm, 8), efectivotest::kOperacion, QTime(16, 0));
    EXPECT_FALSE(pago);
    // The refusal names the service that is no longer pending, so the person knows which one to
    // take out.
    EXPECT_EQ(pago.rechazo, QStringLiteral("El Servicio No. %1 ya no se encuentra\rPendiente de Pago.\r\rEs probable "
                                           "que otra Persona lo haya\rPagado o Cancelado.")
                                .arg(b.numero));
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), movtos);
    EXPECT_EQ(cuenta(QStringLiteral("tInEgCompany")), ledger);
    // This service was still payable by itself, yet it must stay unpaid because the other one
    // stopped the whole settlement.
    EXPECT_FALSE(Servicios::Lee(*dm, a.numero)->pagado);
    EXPECT_EQ(Liquidaciones::Seleccion(*dm, 8).size(), 2) << "the selection stays for another attempt";
}

// Runs a second process against the same main database while this one settles the same numbers.
// Which till wins each service is left open; only the sums are fixed.
TEST_F(LiquidacionesTest, TwoTillsSettlingTheSameServicesAtOnceSettleEachOnce)
{
    const int servicios = 12;
    // The amounts run from 10 to 21 without repeating, so an amount identifies its service in the
    // join at the end. Both tills count on the services being numbered 1 to 12.
    for (int i = 0; i < servicios; ++i)
        recibido(8, 10 + i);
    // The helper program must be built into the same directory as this test.
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/orders_liquidaciones_helper");
    QProcess otra;
    // The helper takes the first and last number and then the connection. It opens a local
    // database of its own, so the tills share only the main one.
    otra.start(helper, QStringList{QStringLiteral("1"), QString::number(servicios)} +
                           dbtest::specArguments(dm->dbMain().spec()));
    ASSERT_TRUE(otra.waitForStarted());
    int aqui = 0;
    // A refused payment is expected here, since it means the other till settled that service
    // first; it is not counted.
    for (int n = 1; n <= servicios; ++n)
        if (Liquidaciones::Paga(*dm, 8, {n}, efectivotest::kOperacion, QTime(16, 0)))
            ++aqui;
    // The helper must have ended before its count and the final rows are read. The wait is limited
    // to two minutes.
    ASSERT_TRUE(otra.waitForFinished(120000));
    ASSERT_EQ(otra.exitCode(), 0) << otra.readAllStandardError().toStdString();
    const int alla = otra.readAllStandardOutput().trimmed().toInt();
    EXPECT_EQ(aqui + alla, servicios);
    EXPECT_EQ(salidas(), servicios) << "one exit per service";
    EXPECT_EQ(cuenta(QStringLiteral("tInEgCompany"), QStringLiteral("Tipo = 'E'")), servicios);
    // Each service points at the exit of its own amount.
    EXPECT_EQ(dm->dbMain()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM tServicios s JOIN tMovtos m ON m.NumEmp = s.NumEmp AND "
                                         "m.Tipo = s.TipoPago AND m.Folio = s.FolioPago AND m.Cantidad = s.Cantidad "
                                         "WHERE s.Pagado = ?"),
                          {true})
                  .toInt(),
              servicios);
}

// Goes through both windows, so it covers the questions, messages and grids that the tests of the
// functions do not reach.
TEST_F(LiquidacionesTest, TheWindowsPayTheSelectionAndCancelTheSettlement)
{
    recibido(8, 100);
    recibido(8, 250);
    // Answers the date question in place of its dialog; true means the date was accepted.
    TfrmPagoComps::pideFecha() = [](QWidget *, QDate &fecha) {
        fecha = efectivotest::kOperacion;
        return true;
    };
    conVentana<TfrmPagoComps>(QStringLiteral("mnuSelServs"), [&](TfrmPagoComps &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Selección de Servicios para Liquidación"));
        ASSERT_TRUE(efectivotest::EfectivoTest::elige(w.cbCompany, 8));
        w.FiltraServicios();
        // With nothing selected the payment stops at a message and asks for no confirmation.
        EXPECT_FALSE(w.btPagarClick());
        EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No se agregaron Servicios para liquidar."));
        w.btAddClick();
        w.btAddClick();
        EXPECT_EQ(w.gridSeleccion->model()->rowCount(), 1) << "the same service once";
        w.btAllClick();
        EXPECT_EQ(w.lbTotal->text(), QStringLiteral("$350.00"));
        // The answer has to be prepared before the click, because the question comes up while the
        // click is being handled.
        dialogos.esperaConfirma(true, QStringLiteral("Se generará el Pago por: $350.00\ra la Compañía: AGUA POTABLE"));
        EXPECT_TRUE(w.btPagarClick());
        EXPECT_TRUE(
            dialogos.mensajes().last().startsWith(QStringLiteral("Se generó correctamente la Salida de Caja en ")));
        EXPECT_TRUE(dialogos.mensajes().last().endsWith(QStringLiteral("como pago a la Compañía: AGUA POTABLE")));
        EXPECT_EQ(w.gridPendientes->model()->rowCount(), 0);
        EXPECT_EQ(w.gridSeleccion->model()->rowCount(), 0);
    });
    // The hook is static and would otherwise stay in place for later tests. A failed assertion
    // inside the window's function leaves only that function, so this line is still reached.
    TfrmPagoComps::pideFecha() = nullptr;
    EXPECT_EQ(cuenta(QStringLiteral("tServicios"), QStringLiteral("Pagado = ?"), {true}), 2);

    // A cashier needs a supervisor; a settlement a day close took cannot be cancelled.
    comoCajero(2, 0);
    conVentana<TfrmCancLiq>(QStringLiteral("mnuCancLiqs"), [&](TfrmCancLiq &w) {
        w.preguntas = preguntas();
        ASSERT_EQ(w.grid->model()->rowCount(), 1);
        // Sets the answer the supervisor question will get, before the click that asks it.
        autorizacion = Autorizacion{true, 1, {}};
        dialogos.esperaConfirma(true, QStringLiteral("de la Compañía: AGUA POTABLE"));
        EXPECT_TRUE(w.btCancelarClick());
        EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("La Operación ha sido Cancelada.\r\rLos Servicios "
                                                             "liquidados quedaron\rcomo solo Recibidos."));
        EXPECT_FALSE(w.btCancelarClick());
        EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("La Operación ya esta Cancelada."));
    });
    // Cancelling was clicked twice but authorization was asked once, so an operation already
    // cancelled is refused before a supervisor is called.
    EXPECT_EQ(preguntado, QStringList{QStringLiteral("autoriza:Cancelar una Operación.")});
    EXPECT_EQ(cuenta(QStringLiteral("tServicios"), QStringLiteral("Pagado = ?"), {true}), 0);

    Liquidaciones::AgregaTodos(*dm, 8);
    const auto pago =
        Liquidaciones::Paga(*dm, 8, Liquidaciones::Seleccion(*dm, 8), efectivotest::kOperacion, QTime(17, 0));
    ASSERT_TRUE(pago);
    // This row marks the exit as taken by a day close; it must carry the folio of the new
    // settlement.
    inserta(QStringLiteral("tProces"), {{"NumEmp", 1}, {"Tipo", "E"}, {"Folio", pago.folio}});
    conVentana<TfrmCancLiq>(QStringLiteral("mnuCancLiqs"), [&](TfrmCancLiq &w) {
        w.preguntas = preguntas();
        // Row 0 is the settlement cancelled before, which stays listed; row 1 is the new one.
        w.grid->selectRow(1);
        EXPECT_FALSE(w.btCancelarClick());
        EXPECT_TRUE(dialogos.textos().last().contains(QStringLiteral("No es posible Cancelar la Operación")));
    });
    EXPECT_EQ(cuenta(QStringLiteral("tServicios"), QStringLiteral("Pagado = ?"), {true}), 2);
}

} // namespace
