// The payment of an order, its cancellation and its receipt, through the order window's
// buttons: the exit at the stock's cost with its entry, ledger row and alert in one
// transaction, the checks and notices before it, two tills paying one order, a cancellation
// that keeps cash, ledger and order in agreement, and the receipt read back from its PDF.

#include "ordenes_fixture.h"

#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/tests/dbtest.h"
#include "core/tests/listassincoincidencias.h"
#include "orders/accionespago.h"
#include "orders/edocompany.h"
#include "orders/ordenes.h"
#include "orders/pagoorden.h"
#include "till/recibos.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QThread>

namespace {

using namespace ordenestest;
using efectivotest::kCierre;
using efectivotest::kOperacion;

// The dollar stock of the till: 600 bought at 17.00, then 600 at 18.00; dollars are worth 17
// at the official rate, an order of 1,000 dollars is relevant and one of 500 asks for the copy
// of the identification.
class PagoOrdenTest : public OrdenesTest
{
protected:
    // Every test starts from 1,200 dollars in two lots of different cost, so the price an exit
    // takes shows how the stock was consumed. The actions, the list service and the clock
    // installed here are shared state that TearDown has to undo.
    void SetUp() override
    {
        OrdenesTest::SetUp();
        // A skip or a failed ASSERT in the base SetUp ends just that function, so the state has to
        // be asked here. Without this check the lines below would go on with a fixture that is not
        // ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The purchase rate of 17.5 differs from both the official rate and the 17.40 the tests
        // expect, so a payment valued at the wrong rate shows up.
        dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET TipCambOfic = 17, CotizCompra = 17.5, LimRelevant = "
                                         "1000, LimAleCpyIdent = 500 WHERE NumeroDivisa = 1"));
        compra(1, 1, 600, 17.00, kOperacion, QTime(9, 0));
        compra(2, 1, 600, 18.00, kOperacion, QTime(9, 30));
        dm->PonServicioListas(&listas);
        // The clock is a lambda that reads `ahora` at each call, so a test can move the day after
        // the actions are installed. It holds a pointer to this fixture, and the actions must
        // therefore be removed before the fixture goes away.
        PagoOrdenes::instaladas() = AccionesPago::Crea([this] { return ahora; });
    }
    // The actions, the hook and the receipt printer live in static state that outlasts a test.
    // They are cleared before the base TearDown, while the objects they refer to can still be
    // reached through `dm`.
    void TearDown() override
    {
        PagoOrdenes::instaladas() = {};
        PagoOrden::antesDeAlerta = nullptr;
        DataMain::instalaImpresionRecibos(nullptr);
        // `dm` may be null here, because TearDown runs even when SetUp was skipped or failed
        // early.
        if (dm)
            dm->PonServicioListas(nullptr);
        OrdenesTest::TearDown();
    }

    // Runs `accion` on the order `codigo` of company 5 in the window.
    void enVentana(const QString &codigo, const std::function<void(TfrmOrdenes &)> &accion)
    {
        conVentana([&](TfrmOrdenes &w) {
            // The row is looked up by the whole key: house company 1, company 5 and the code. The
            // cast holds as long as the grid shows a DatasetModel directly, with no proxy model in
            // between.
            const int fila = static_cast<db::DatasetModel *>(w.grid->model())->rowForKey({1, 5, codigo});
            // An ASSERT inside this lambda leaves just the lambda. If the order is not in the
            // grid, `accion` does not run, the failure is recorded and the calling test carries
            // on.
            ASSERT_GE(fila, 0) << codigo.toStdString();
            w.grid->selectRow(fila);
            accion(w);
        });
    }
    // Pays through the window's button, so the checks, notices and questions take part. Compare
    // `pagaDirecto`, which goes past them.
    void paga(const QString &codigo)
    {
        enVentana(codigo, [](TfrmOrdenes &w) {
            w.btPagarClick();
            EXPECT_TRUE(w.btPagar->isEnabled()) << "the button comes back at every stop";
        });
    }
    // The payment the window would make, straight through the unit.
    PagoOrden::Hecho pagaDirecto(const QString &codigo, const QString &alerta = {})
    {
        // The caller decides the alert text, since the window's computation of it is not involved.
        // The order must exist, because the result of `Lee` is dereferenced without asking.
        PagoOrden::Pago p;
        p.fecha = kOperacion;
        p.hora = QTime(11, 0);
        p.concepto = QStringLiteral("Envíos de Dinero");
        p.nombreCompania = QStringLiteral("ENVIOS RAPIDOS");
        p.alerta = alerta;
        return PagoOrden::Paga(*dm, *RegistroOrdenes::Lee(*dm, {1, 5, codigo}), p);
    }
    // Reads one column of the row that has this type and folio in house company 1. Column and
    // table names cannot be bound as SQL parameters, so they go into the text with `arg`, while
    // type and folio are bound. It serves any table with NumEmp, Tipo and Folio, and the tests use
    // it for tMovtos and tInEgCompany.
    QVariant movto(const QString &tipo, int folio, const QString &columna, const QString &tabla = "tMovtos")
    {
        return dm->dbMain().scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE NumEmp = 1 AND Tipo = ? AND Folio = ?").arg(columna, tabla),
            {tipo, folio});
    }
    // Counts cancelled exits too, because the condition looks at the type alone.
    qint64 salidas() { return cuenta(QStringLiteral("tMovtos"), QStringLiteral("Tipo = 'E'")); }
    // The currency's name comes from the database, so the expected messages follow whatever name
    // the fixture loaded.
    QString dolares()
    {
        return dm->dbMain().scalar(QStringLiteral("SELECT Divisa FROM tDivisas WHERE NumeroDivisa = 1")).toString();
    }
    // Searches the texts of all dialogs recorded so far, not just the last one. It suits notices
    // that are followed by another message.
    bool huboTexto(const QString &parte) const
    {
        for (const QString &t : dialogos.textos())
            if (t.contains(parte))
                return true;
        return false;
    }

    // Stands in for the screening service: `codigo` and `motivo` set its answer, and `consultas`
    // keeps what it was asked.
    ListasConRespuesta listas;
    QDateTime ahora{kOperacion, QTime(11, 0)};
};

// The complete effect of one payment, read table by table. The amount is exactly the relevant
// limit, so the same order also has to raise the notice and the alert row.
TEST_F(PagoOrdenTest, ADollarOrderLeavesAtTheStocksCostWithItsEntryLedgerRowOrderAndAlert)
{
    orden(QStringLiteral("MT-1"), {{"NumeroDivisa", 1}, {"Cantidad", 1000.0}});
    paga(QStringLiteral("MT-1"));
    EXPECT_TRUE(huboTexto(QStringLiteral("Se va a generar una Operación Relevante\rdel Usuario: JUAN PEREZ LOPEZ")));
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Se generó correctamente la Salida de Caja en ") + dolares());
    // Comparing with a list of one element also proves that the client was screened once and not
    // again at a later step.
    EXPECT_EQ(listas.consultas, QStringList{QStringLiteral("JUAN|PEREZ|LOPEZ||IFE-4455")});

    ASSERT_EQ(salidas(), 1);
    const int folio = dm->dbMain().scalar(QStringLiteral("SELECT Folio FROM tMovtos WHERE Tipo = 'E'")).toInt();
    EXPECT_EQ(movto("E", folio, "NumeroDivisa").toInt(), 1);
    EXPECT_DOUBLE_EQ(movto("E", folio, "Cantidad").toDouble(), 1000.0);
    // The oldest lot leaves first: 600 x 17.00 + 400 x 18.00 = 17,400, and 17,400 / 1,000 = 17.40.
    // An average over the whole stock would give 17.50 instead.
    EXPECT_NEAR(movto("E", folio, "Cotizacion").toDouble(), 17.40, 1e-9);
    // A dollar exit does not touch the cash and carries form "D". The pesos case in the next test
    // expects the opposite, 1 and "F".
    EXPECT_EQ(movto("E", folio, "AfectaCaja").toInt(), 0);
    EXPECT_EQ(movto("E", folio, "Sistema").toInt(), 1);
    EXPECT_EQ(movto("E", folio, "FormaCompl").toString(), u"D");
    EXPECT_EQ(movto("E", folio, "ClaveConcepto").toString(), u"10005");
    EXPECT_EQ(movto("E", folio, "NumeroBanco").toInt(), 5);
    EXPECT_EQ(movto("E", folio, "ClaveCliente").toString(), kJuan);
    EXPECT_EQ(movto("E", folio, "Observaciones").toString(), u"Código o No.: MT-1, Comp.: ENVIOS RAPIDOS");
    EXPECT_EQ(movto("E", folio, "Fecha").toDate(), kOperacion);

    // Exit and entry point at each other through FolioCompl and TipoCompl, and EsCompl is 1 on the
    // exit and 0 on the entry. A cancellation has to find both halves, so the links are checked in
    // both directions.
    const int entrada = movto("E", folio, "FolioCompl").toInt();
    EXPECT_EQ(movto("E", folio, "TipoCompl").toString(), u"I");
    EXPECT_EQ(movto("E", folio, "EsCompl").toInt(), 1);
    EXPECT_EQ(movto("I", entrada, "NumeroDivisa").toInt(), 3);
    // The entry carries the cost of the dollars in currency 3 at a rate of 1: 1,000 x 17.40 =
    // 17,400. The order's Importe must show the same figure.
    EXPECT_DOUBLE_EQ(movto("I", entrada, "Cantidad").toDouble(), 17400.0);
    EXPECT_DOUBLE_EQ(movto("I", entrada, "Cotizacion").toDouble(), 1.0);
    EXPECT_EQ(movto("I", entrada, "AfectaCaja").toInt(), 0);
    EXPECT_EQ(movto("I", entrada, "Sistema").toInt(), 0);
    EXPECT_EQ(movto("I", entrada, "FolioCompl").toInt(), folio);
    EXPECT_EQ(movto("I", entrada, "TipoCompl").toString(), u"E");
    EXPECT_EQ(movto("I", entrada, "EsCompl").toInt(), 0);

    // The ledger row is found by the type and folio of the exit, which is the link that keeps cash
    // and ledger in step.
    const auto ledger = EdoCompany::LeePorFolio(*dm, QStringLiteral("E"), folio);
    ASSERT_TRUE(ledger);
    EXPECT_EQ(ledger->numeroCompany, 5);
    EXPECT_EQ(ledger->numeroDivisa, 1);
    EXPECT_DOUBLE_EQ(ledger->cantidad, 1000.0);
    EXPECT_NEAR(ledger->cotizacion, 17.40, 1e-9);
    EXPECT_EQ(ledger->codigo, u"MT-1");
    EXPECT_EQ(ledger->observaciones, u"Orden No. o Código: MT-1");
    EXPECT_EQ(ledger->claveCliente, kJuan);
    EXPECT_TRUE(ledger->sistema);

    EXPECT_EQ(campoOrden("MT-1", "Pagado").toInt(), 1);
    EXPECT_DOUBLE_EQ(campoOrden("MT-1", "Importe").toDouble(), 17400.0);
    EXPECT_EQ(campoOrden("MT-1", "FolioEgr").toInt(), folio);
    EXPECT_EQ(campoOrden("MT-1", "TipoEgr").toString(), u"E");
    EXPECT_EQ(campoOrden("MT-1", "FecPago").toDate(), kOperacion);
    EXPECT_EQ(campoOrden("MT-1", "HoraPago").toString(), u"11:00:00");
    EXPECT_EQ(campoOrden("MT-1", "ClaveEmpPag").toString(), u"ADMIN");

    // The helper below reads tRelevan without a WHERE clause, so it depends on there being exactly
    // one row.
    ASSERT_EQ(cuenta(QStringLiteral("tRelevan")), 1);
    const auto alerta = [&](const char *columna) {
        return dm->dbMain().scalar(QStringLiteral("SELECT %1 FROM tRelevan").arg(QLatin1String(columna)));
    };
    EXPECT_EQ(alerta("Observaciones").toString(),
              u"LA ORDEN IGUALA EL LIMITE DE 1000 DOLARES PARA REPORTAR OPERACIONES RELEVANTES");
    EXPECT_EQ(alerta("Tipo").toString(), u"O");
    // The alert does not carry the exit's folio. It is tied to the order by NumeroBanco and
    // Codigo, which are checked below.
    EXPECT_EQ(alerta("Folio").toInt(), -1);
    EXPECT_EQ(alerta("TipoOperacion").toString(), u"07");
    EXPECT_EQ(alerta("TipoRelev").toString(), u"O");
    EXPECT_EQ(alerta("SubTipoRelev").toInt(), 1);
    EXPECT_EQ(alerta("NumeroBanco").toInt(), 5);
    EXPECT_EQ(alerta("Codigo").toString(), u"MT-1");
    EXPECT_EQ(alerta("Reportada").toInt(), 0);
    EXPECT_EQ(alerta("FechaDetec").toDate(), kOperacion);

    // One log line per table written by the payment. A second line would mean that a write was
    // repeated or logged twice.
    for (const char *tabla : {"tOrdenes", "tInEgCompany", "tRelevan"})
        EXPECT_EQ(bitacora().filter(QLatin1String(tabla)).size(), 1) << tabla;
    // The stock work table must be gone after the payment, because while it exists another till is
    // told that the stock is busy.
    EXPECT_FALSE(dm->TieneTablaTrabajo(QStringLiteral("tTempExist")));
}

// Each case registers its own order, presses the pay button and compares the dialogs, the number
// of new exits and the order's Pagado. The cases share one database, so what an earlier one pays
// stays paid for the later ones.
TEST_F(PagoOrdenTest, TheChecksAndNoticesBeforeAPayment)
{
    cliente(QStringLiteral("10000000"), QStringLiteral("PUBLICO EN GENERAL"));
    // `orden` overrides fields of the fixture's default order, and `prepara` runs after the common
    // reset, so it can change the clock, the user or the list's answer. `salidas` is 0 or 1 and
    // doubles as the expected value of Pagado.
    struct Caso
    {
        const char *nombre;
        QVariantMap orden;
        std::function<void()> prepara;
        QStringList textos; // each appears in a dialog
        int salidas;        // exits written
        std::function<void(const QString &codigo)> verifica = {};
    };
    const QString sinExistencias = QStringLiteral("Es probable que no cuente con Existencias\ren ") + dolares();
    // The first amount, 1,300, exceeds the 1,200 in stock. The second, 999.99, stays under the
    // limit of 1,000, so it gets the reminder about the identification and no alert; the text
    // gives the top of the range as the limit less one, 999.00. The day checks look at the day of
    // payment: an order dated on a closed day is paid normally on an open one.
    const Caso casos[] = {
        {"more dollars than the stock", {{"NumeroDivisa", 1}, {"Cantidad", 1300.0}}, {}, {sinExistencias}, 0},
        {"just below the relevant limit",
         {{"NumeroDivisa", 1}, {"Cantidad", 999.99}},
         {},
         {QStringLiteral("Recuerde que debe  asegurarse de tener\runa copia de la Identificación de:\r\rJUAN PEREZ "
                         "LOPEZ"),
          QStringLiteral("se encuentra en el rango de\r\r500.00 a 999.00 Dólares")},
         1,
         [&](const QString &) { EXPECT_EQ(cuenta(QStringLiteral("tRelevan")), 0); }},
        {"pesos need no stock",
         {{"NumeroDivisa", 0}, {"Cantidad", 5000.0}},
         {},
         {},
         1,
         [&](const QString &codigo) {
             // Pesos leave at a rate of 1 and do affect the cash, and the entry repeats the
             // amount. At 17 per dollar, 5,000 pesos are about 294 dollars, below both limits, so
             // no notice is expected.
             const int folio = campoOrden(codigo, "FolioEgr").toInt();
             EXPECT_DOUBLE_EQ(movto("E", folio, "Cotizacion").toDouble(), 1.0);
             EXPECT_EQ(movto("E", folio, "AfectaCaja").toInt(), 1);
             EXPECT_EQ(movto("E", folio, "FormaCompl").toString(), u"F");
             EXPECT_DOUBLE_EQ(movto("I", movto("E", folio, "FolioCompl").toInt(), "Cantidad").toDouble(), 5000.0);
             EXPECT_DOUBLE_EQ(campoOrden(codigo, "Importe").toDouble(), 5000.0);
         }},
        {"dated after today",
         {{"Fecha", kOperacion.addDays(1)}},
         {},
         {QStringLiteral("No es posible Pagar una Orden que fué registrada\rcon fecha posterior al día actual.")},
         0},
        {"paid on a Sunday",
         {},
         [&] { ahora = QDateTime(QDate(2024, 3, 10), QTime(11, 0)); },
         {QStringLiteral("Se intentó Pagar la Orden el día de hoy (10/03/2024).\rPero no es posible porque es un día "
                         "no laborable.")},
         0},
        {"paid on a closed day",
         {{"Fecha", kCierre}},
         [&] { ahora = QDateTime(kCierre, QTime(11, 0)); },
         {QStringLiteral("Se intentó Pagar la Orden el día de hoy (04/03/2024).\rPero no es posible porque es un día "
                         "ya cerrado.")},
         0},
        {"an older order is paid today",
         {{"Fecha", kCierre}},
         {},
         {},
         1,
         [&](const QString &codigo) { EXPECT_EQ(campoOrden(codigo, "FecPago").toDate(), kOperacion); }},
        {"on the OFAC list, not paid",
         {},
         [&] {
             // Code 6 brings the question with the reason from the list. It is answered no, so no
             // exit may be written.
             listas.codigo = 6;
             listas.motivo = QStringLiteral("SDN 123");
             dialogos.esperaConfirma(false, QStringLiteral("se encuentra en la lista\rOFAC o de Alto Riesgo.\rPor el "
                                                           "Motivo: SDN 123\r"));
         },
         {QStringLiteral("¿ Desea aplicar el Pago ?")},
         0},
        {"a list that could not be read asks too",
         {},
         [&] {
             // A negative code, an unreadable list, is not taken as "not found": the cashier is
             // still asked, and the yes given here lets the payment go on.
             listas.codigo = -3;
             dialogos.esperaConfirma(true, QStringLiteral("se encuentra en la Base de Datos\rde Personas de Riesgo."));
         },
         {},
         1},
        {"a tax id on the list names the label",
         {},
         [&] {
             listas.codigo = 2;
             // With the label preference empty, the question must still say "R.F.C.", so the text
             // has a default.
             dm->Pref.NombRFC = QString();
             dialogos.esperaConfirma(true, QStringLiteral("Esta registrado el R.F.C.\rDeberá seguir los "
                                                          "procedimientos establecidos\ren su Empresa para estos "
                                                          "casos."));
         },
         {},
         1},
        {"the general public is never screened",
         {{"ClaveCliente", "10000000"}},
         [&] { listas.codigo = 6; },
         {},
         1,
         [&](const QString &) { EXPECT_TRUE(listas.consultas.isEmpty()); }},
        {"a blocked order and an authorizer of level 2",
         {{"Bloqueada", true}},
         [&] {
             // Two separate barriers are passed in order: the question about the blocked order is
             // answered yes, and then the authorizer is judged by level. Level 2 is not enough, so
             // the order stays unpaid.
             comoCajero(2, 0);
             dialogos.esperaConfirma(true, QStringLiteral("esta bloqueada.\r\rSe le pedirá autorización.\r\r¿ Desea "
                                                          "aplicar el Pago ?"));
             autorizacion = Autorizacion{true, 2, {}};
         },
         {QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán autorizadas a Pagar Ordenes "
                         "Bloqueadas.")},
         0},
        {"a blocked order and an authorizer of level 1",
         {{"Bloqueada", true}},
         [&] {
             // The same path with level 1 succeeds, and the payment also clears the block on the
             // order.
             comoCajero(2, 0);
             dialogos.esperaConfirma(true, QStringLiteral("esta bloqueada."));
             autorizacion = Autorizacion{true, 1, {}};
         },
         {},
         1,
         [&](const QString &codigo) { EXPECT_EQ(campoOrden(codigo, "Bloqueada").toInt(), 0); }},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh code for each case, C-1, C-2 and so on, keeps the orders apart in the shared
        // database.
        const QString codigo = QStringLiteral("C-%1").arg(++n);
        // Everything a `prepara` may have changed goes back to its starting value, otherwise a
        // cashier, a Sunday or a list hit would leak into the next case.
        ahora = QDateTime(kOperacion, QTime(11, 0));
        // The object is assigned in place, so the pointer given to `dm` in SetUp stays good. It
        // also empties `consultas`, which the general public case needs in order to prove that
        // nobody was asked.
        listas = {};
        autorizacion.reset();
        dm->ClaveEmpActual = QStringLiteral("ADMIN");
        dm->NivelEmpActual = 0;
        dm->Pref.NombRFC = QStringLiteral("R.F.C.");
        orden(codigo, c.orden);
        if (c.prepara)
            c.prepara();
        // Dialog texts pile up over the cases. The count taken before paying lets `mid` keep just
        // the ones this case produced.
        const qsizetype vistos = dialogos.textos().size();
        // Exits pile up too, so the difference is compared. The stock shrinks as well: the 999.99
        // case leaves 200.01 of the 1,200 dollars, which a new dollar case placed after it must
        // take into account.
        const qint64 antes = salidas();
        paga(codigo);
        dialogos.verifica();
        const QStringList textos = dialogos.textos().mid(vistos);
        // The dialogs are joined, so an expected text may be a fragment and may appear in any of
        // them, in any order.
        for (const QString &t : c.textos)
            EXPECT_TRUE(textos.join(u'|').contains(t)) << t.toStdString() << "\n" << textos.join(u'|').toStdString();
        EXPECT_EQ(salidas() - antes, c.salidas);
        EXPECT_EQ(campoOrden(codigo, "Pagado").toInt(), c.salidas);
        if (c.verifica)
            c.verifica(codigo);
    }
}

// Calls the two computations directly with limits set by hand, with no order and no window, so the
// borders can be checked exactly.
TEST_F(PagoOrdenTest, TheAlertsTextFollowsTheDollarEquivalent)
{
    PagoOrdenes::Apertura a;
    a.cotizDolar = 17;
    a.limRelevant = 1000;
    a.limAleCpyIdent = 500;
    // Amounts around the border: 1,000 equals the limit and 2,500.4 exceeds it. For pesos, 20,000
    // / 17 = 1,176.47, told as 1176, while 16,983 / 17 = 999 stays below.
    const struct
    {
        int divisa;
        double cantidad;
        const char *alerta;
    } casos[] = {
        {1, 1000, "LA ORDEN IGUALA EL LIMITE DE 1000 DOLARES PARA REPORTAR OPERACIONES RELEVANTES"},
        {1, 2500.4, "LA ORDEN EXCEDE EL LIMITE DE 1000 DOLARES PARA REPORTAR OPERACIONES RELEVANTES"},
        {0, 20000,
         "LA ORDEN EXCEDE EL LIMITE DE 1000 DOLARES PARA REPORTAR OPERACIONES RELEVANTES (Equivalente: "
         "1176)"},
        {0, 16983, ""}, // 999 dollars
        {1, 400, ""},
    };
    for (const auto &c : casos) {
        const double e = PagoOrden::Equivalente(a, c.divisa, c.cantidad);
        const PagoOrden::Avisos v = PagoOrden::AvisosDe(a, c.divisa, e, QStringLiteral("ANA RUIZ"));
        // A null QString equals an empty one, so "" in the table also matches an alert that was
        // not set.
        EXPECT_EQ(v.alerta, QString::fromUtf8(c.alerta)) << c.cantidad;
        // The notice on screen and the stored alert go together: both or neither.
        EXPECT_EQ(v.relevante.isEmpty(), v.alerta.isEmpty()) << c.cantidad;
        // The reminder covers 500 up to but not including 1,000. From 1,000 on the relevant notice
        // takes its place, so the two do not appear together.
        EXPECT_EQ(!v.recordatorio.isEmpty(), e >= 500 && e < 1000) << c.cantidad;
    }
    // Without a rate nothing is worth dollars; without limits nothing is told.
    a.cotizDolar = 0;
    // A rate of zero must give zero, not a division by it.
    EXPECT_EQ(PagoOrden::Equivalente(a, 0, 50000), 0.0);
    // A limit of zero means switched off. Taken as a number, the 5,000 dollars below would exceed
    // it and raise an alert.
    a.limRelevant = a.limAleCpyIdent = 0;
    const PagoOrden::Avisos nada = PagoOrden::AvisosDe(a, 1, 5000, QStringLiteral("ANA RUIZ"));
    EXPECT_TRUE(nada.recordatorio.isEmpty() && nada.relevante.isEmpty() && nada.alerta.isEmpty());
}

// The hook throws in the middle of the payment, and every table the payment writes must look
// untouched afterwards.
TEST_F(PagoOrdenTest, AFailedAlertLeavesNoRowOfThePayment)
{
    orden(QStringLiteral("MT-1"), {{"NumeroDivisa", 1}, {"Cantidad", 1000.0}});
    PagoOrden::antesDeAlerta = [] {
        throw db::DbError(db::DbErrorKind::Other, QStringLiteral("forzada"), QStringLiteral("tRelevan"));
    };
    // The database error does not leave `Paga` as an exception but comes back as a result. An
    // alert text is passed so that the payment has an alert to write.
    const PagoOrden::Hecho h = pagaDirecto(QStringLiteral("MT-1"), QStringLiteral("ALERTA"));
    EXPECT_EQ(h.resultado, PagoOrden::Resultado::BaseOcupada);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Tipo IN ('E', 'I')")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tInEgCompany")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tRelevan")), 0);
    EXPECT_EQ(campoOrden("MT-1", "Pagado").toInt(), 0);
    // -1 is the value of an order without an exit, as it is again after a cancellation.
    EXPECT_EQ(campoOrden("MT-1", "FolioEgr").toInt(), -1);
    // A rollback does not reach the log, so a line for the ledger row here would tell of something
    // that did not happen.
    EXPECT_TRUE(bitacora().filter(QStringLiteral("tInEgCompany")).isEmpty());
    // The work table has to go on the failing path too, or the retry below would find the stock
    // busy.
    EXPECT_FALSE(dm->TieneTablaTrabajo(QStringLiteral("tTempExist")));

    // The same payment goes through once nothing stops it.
    PagoOrden::antesDeAlerta = nullptr;
    EXPECT_EQ(pagaDirecto(QStringLiteral("MT-1"), QStringLiteral("ALERTA")).resultado, PagoOrden::Resultado::Pagada);
    EXPECT_EQ(cuenta(QStringLiteral("tRelevan")), 1);
}

TEST_F(PagoOrdenTest, TwoTillsPayingOneOrderAtOncePayItOnce)
{
    orden(QStringLiteral("MT-1"), {{"NumeroDivisa", 1}, {"Cantidad", 1000.0}});
    // The other till is a real second process with its own connection, so the two share nothing
    // but the database.
    QProcess otra;
    // The helper is expected in the same directory as this test's executable, so both have to be
    // built to the same place.
    otra.start(QCoreApplication::applicationDirPath() + QStringLiteral("/orders_pagoorden_helper"),
               QStringList{QStringLiteral("5"), QStringLiteral("MT-1")} + dbtest::specArguments(dm->dbMain().spec()));
    ASSERT_TRUE(otra.waitForStarted());
    // "listo" tells that the helper has read the order and is waiting. Without this wait it might
    // read the order after it was paid here, and the stale copy would not be tested.
    ASSERT_TRUE(otra.waitForReadyRead(60000)) << otra.readAllStandardError().toStdString();
    ASSERT_EQ(otra.readLine().trimmed(), "listo");
    // Both tills read the order as pending before either pays it.
    const auto leida = RegistroOrdenes::Lee(*dm, {1, 5, QStringLiteral("MT-1")});
    ASSERT_TRUE(leida);
    PagoOrden::Pago p;
    p.fecha = kOperacion;
    p.hora = QTime(11, 0);
    p.concepto = QStringLiteral("Envíos de Dinero");
    // The helper is blocked reading a line, and this one lets it go on to pay.
    otra.write("ya\n");
    PagoOrden::Hecho h;
    // `leida` is not read again between attempts, so `Paga` itself has to notice that the order is
    // no longer pending. Ocupada is the one result that is retried; 1,500 attempts with 20 ms
    // between them add up to about 30 seconds of waiting.
    for (int i = 0; i < 1500; ++i) {
        h = PagoOrden::Paga(*dm, *leida, p);
        if (h.resultado != PagoOrden::Resultado::Ocupada)
            break;
        QThread::msleep(20);
    }
    ASSERT_TRUE(otra.waitForFinished(120000));
    // The helper exits with 0 whenever it got a result, even a refusal. Other codes mean that it
    // could not run the payment at all.
    ASSERT_EQ(otra.exitCode(), 0) << otra.readAllStandardError().toStdString();
    // The "listo" line was already consumed, so what is left on the output is the number of the
    // result.
    const auto suya = PagoOrden::Resultado(otra.readAllStandardOutput().trimmed().toInt());

    // Either till may win, so the results are counted without asking whose they are.
    const QList<PagoOrden::Resultado> ambos{h.resultado, suya};
    EXPECT_EQ(ambos.count(PagoOrden::Resultado::Pagada), 1);
    EXPECT_EQ(ambos.count(PagoOrden::Resultado::YaNoPendiente), 1);
    EXPECT_EQ(salidas(), 1);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Tipo = 'I'")), 1);
    EXPECT_EQ(cuenta(QStringLiteral("tInEgCompany")), 1);
    const int folio = dm->dbMain().scalar(QStringLiteral("SELECT Folio FROM tMovtos WHERE Tipo = 'E'")).toInt();
    // Whichever till won, the order must point to the one exit that exists.
    EXPECT_EQ(campoOrden("MT-1", "FolioEgr").toInt(), folio);
    EXPECT_EQ(PagoOrden::TextoResultado(PagoOrden::Resultado::YaNoPendiente, {}),
              u"La Orden seleccionada ya no se encuentra\rPendiente de Pago.\r\rEs probable que otra Persona la "
              u"haya.\rPagado o Cancelado.");
}

// One order with two exits goes through a refusal by level, a refusal because part was processed,
// and a cancellation that succeeds. The refusals must leave everything as it was.
TEST_F(PagoOrdenTest, ACancellationUndoesEveryExitOfThePaymentAndKeepsTheReportedAlert)
{
    orden(QStringLiteral("MT-1"), {{"NumeroDivisa", 1}, {"Cantidad", 1000.0}});
    const PagoOrden::Hecho h = pagaDirecto(QStringLiteral("MT-1"), QStringLiteral("ALERTA"));
    ASSERT_EQ(h.resultado, PagoOrden::Resultado::Pagada);
    // A second exit of the order, tied to it by a link row, with its entry and ledger row.
    registra({{"Tipo", "E"},
              {"Folio", 50},
              {"NumeroDivisa", 1},
              {"Cantidad", 100.0},
              {"Cotizacion", 17.0},
              {"FolioCompl", 60},
              {"TipoCompl", "I"}});
    // The entry matches the second exit: 100 dollars x 17 = 1,700.
    registra({{"Tipo", "I"}, {"Folio", 60}, {"NumeroDivisa", 3}, {"Cantidad", 1700.0}, {"Cotizacion", 1.0}});
    EdoCompany::Movimiento m;
    m.numeroCompany = 5;
    m.numeroDivisa = 1;
    m.tipo = QStringLiteral("E");
    m.cantidad = 100;
    m.cotizacion = 17;
    m.fecha = kOperacion;
    m.folio = 50;
    EdoCompany::Agrega(*dm, m);
    // The order's own FolioEgr has room for one folio, so this link row is how the cancellation
    // learns of exit 50.
    inserta(QStringLiteral("tOrdMovs"), {{"NumEmp", 1}, {"NumeroBanco", 5}, {"Codigo", "MT-1"}, {"Folio", 50}});
    // A second alert of the same order, already reported. The one the payment wrote is not, and
    // the cancellation must tell them apart.
    inserta(QStringLiteral("tRelevan"), {{"NoRelevan", 90},
                                         {"NumEmp", 1},
                                         {"Tipo", "O"},
                                         {"Folio", -1},
                                         {"NumeroBanco", 5},
                                         {"Codigo", "MT-1"},
                                         {"Reportada", true}});

    // A cashier needs an authorizer of level 0 or 1, and an exit a day close took stops it.
    comoCajero(2, 0);
    // Level 2 is turned away before the confirmation, which is why no question is expected for
    // this first attempt.
    autorizacion = Autorizacion{true, 2, QStringLiteral("ERROR")};
    enVentana(QStringLiteral("MT-1"), [](TfrmOrdenes &w) { w.btCancelarPagoClick(); });
    EXPECT_EQ(dialogos.mensajes().last(), u"Solo las Personas con Nivel Responsable o Acceso Total\restán autorizadas "
                                          u"a Cancelar Operaciones.");
    EXPECT_EQ(preguntado.last(), u"autoriza:Cancelar una Operación.");
    autorizacion = Autorizacion{true, 1, QStringLiteral("ERROR")};
    // Marks 40 of the 100 dollars of exit 50 as processed. The payment's own exit is free of this,
    // yet the cancellation has to stop as a whole.
    registra({{"Tipo", "E"}, {"Folio", 50}, {"NumeroDivisa", 1}, {"Cantidad", 40.0}}, QStringLiteral("tProces"));
    dialogos.esperaConfirma(true, QStringLiteral("¿Está seguro de querer CANCELAR el Pago de la Orden: MT-1\ra nombre "
                                                 "de JUAN PEREZ LOPEZ"));
    enVentana(QStringLiteral("MT-1"), [](TfrmOrdenes &w) { w.btCancelarPagoClick(); });
    EXPECT_TRUE(
        dialogos.mensajes().last().contains(u"No es posible cancelar la operación\rporque una parte ya fue procesada."))
        << dialogos.mensajes().last().toStdString();
    // Nothing may be half done: the order is still paid, no movement is cancelled and the link row
    // remains.
    EXPECT_EQ(campoOrden("MT-1", "Pagado").toInt(), 1);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Cancelado = 1")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tOrdMovs")), 1);

    // With the processed row gone the same click can succeed; the cashier and the level 1
    // authorizer are still in place.
    dm->dbMain().exec(QStringLiteral("DELETE FROM tProces"));
    dialogos.esperaConfirma(true, QStringLiteral("CANCELAR el Pago"));
    enVentana(QStringLiteral("MT-1"), [](TfrmOrdenes &w) { w.btCancelarPagoClick(); });
    dialogos.verifica();
    EXPECT_EQ(dialogos.mensajes().last(), u"Se Cancelaron correctamente las Salidas generadas.");
    // Both exits and both entries: the pair written by the payment and the pair 50 and 60 added by
    // hand.
    const std::pair<const char *, int> cancelados[] = {
        {"E", h.folioSalida}, {"I", h.folioEntrada}, {"E", 50}, {"I", 60}};
    for (const auto &[tipo, folio] : cancelados)
        EXPECT_EQ(movto(tipo, folio, "Cancelado").toInt(), 1) << tipo << folio;
    EXPECT_EQ(movto("E", h.folioSalida, "Cancelado", "tInEgCompany").toInt(), 1);
    EXPECT_EQ(movto("E", 50, "Cancelado", "tInEgCompany").toInt(), 1);
    EXPECT_EQ(cuenta(QStringLiteral("tInEgCompany")), 2) << "the ledger rows keep their numbers";
    // The order returns to the values of one that was not paid, since a leftover folio, amount or
    // date would contradict the cancelled movements.
    EXPECT_EQ(campoOrden("MT-1", "Pagado").toInt(), 0);
    EXPECT_EQ(campoOrden("MT-1", "FolioEgr").toInt(), -1);
    EXPECT_DOUBLE_EQ(campoOrden("MT-1", "Importe").toDouble(), 0.0);
    EXPECT_TRUE(campoOrden("MT-1", "FecPago").isNull());
    EXPECT_TRUE(campoOrden("MT-1", "TipoEgr").toString().isEmpty());
    EXPECT_EQ(cuenta(QStringLiteral("tOrdMovs")), 0);
    // One alert is left and it is number 90, the reported one; the payment's unreported alert was
    // deleted.
    EXPECT_EQ(cuenta(QStringLiteral("tRelevan")), 1);
    EXPECT_EQ(cuenta(QStringLiteral("tRelevan"), QStringLiteral("NoRelevan = 90")), 1);
    EXPECT_GE(bitacora().filter(QStringLiteral("tOrdenes")).size(), 2);

    // Pending again, it is paid again.
    dm->ClaveEmpActual = QStringLiteral("ADMIN");
    // `comoCajero` changed the user, so the administrator is put back before paying again.
    dm->NivelEmpActual = 0;
    // The cancelled dollars must count as stock again: if the two exits still weighed, 1,200 -
    // 1,000 - 100 would leave 100 for an order of 1,000.
    EXPECT_EQ(pagaDirecto(QStringLiteral("MT-1")).resultado, PagoOrden::Resultado::Pagada);
}

// The installed actions are called directly with an order and an editing flag, which makes states
// such as "being edited" or "none selected" easy to give without working the grid.
TEST_F(PagoOrdenTest, TheRefusalsOfTheThreeButtons)
{
    orden(QStringLiteral("PEND"));
    orden(QStringLiteral("PAGADA"), {{"Pagado", true}});
    orden(QStringLiteral("CANC"), {{"Cancelado", true}});
    enum Boton { Pagar, Cancelar, Imprimir };
    const struct
    {
        Boton boton;
        const char *orden; // nullptr: none; "*": one being edited
        const char *texto;
    } casos[] = {
        {Pagar, "*", "Debe grabar la Orden para poder pagarla."},
        {Pagar, nullptr, "Debe seleccionar una Orden."},
        {Pagar, "PAGADA", "La Orden: PAGADA\ra nombre de JUAN PEREZ LOPEZ\rya se encuentra pagada."},
        {Pagar, "CANC", "La Orden: CANC\ra nombre de JUAN PEREZ LOPEZ\resta cancelada."},
        {Cancelar, "*", "Debe grabar la Orden para poder Cancelar el Pago."},
        {Cancelar, "CANC", "La Orden se encuentra Cancelada."},
        {Cancelar, "PEND", "La Orden no ha sido Pagada."},
        {Imprimir, "*", "Debe grabar la Orden para poder imprimirla."},
        {Imprimir, "CANC", "No es posible imprmir el Comprobante de una Orden\rque ya está Cancelada."},
        {Imprimir, "PEND", "No es posible imprmir el Comprobante de una Orden\rque no está Pagada."},
    };
    conVentana([&](TfrmOrdenes &w) {
        for (const auto &c : casos) {
            // The text is wrapped in a QByteArray because == between two char pointers would
            // compare addresses.
            const bool editando = c.orden && QByteArray(c.orden) == "*";
            // Stays empty both with no order and with one being edited; the flag is what separates
            // those two cases.
            std::optional<RegistroOrdenes::Orden> o;
            if (c.orden && !editando)
                o = RegistroOrdenes::Lee(*dm, {1, 5, QString::fromLatin1(c.orden)});
            const PagoOrdenes::Acciones &a = PagoOrdenes::instaladas();
            const PagoOrdenes::Accion &accion = c.boton == Pagar      ? a.paga
                                                : c.boton == Cancelar ? a.cancelaPago
                                                                      : a.imprime;
            // A refusal shows in two ways, a false return and a message, and both are checked.
            EXPECT_FALSE(accion(w, o, editando, QStringLiteral("JUAN PEREZ LOPEZ"))) << c.texto;
            EXPECT_EQ(dialogos.mensajes().last(), QString::fromUtf8(c.texto));
        }
    });
    EXPECT_EQ(salidas(), 0);
}

TEST_F(PagoOrdenTest, TheReceiptReadsBackFromItsPdfAndAReprintAsksForAnAuthorizer)
{
    // Accented letters and Ñ in the name prove that the text survives the way into the PDF and
    // back.
    cliente(QStringLiteral("00000103"), QStringLiteral("JOSÉ"), QStringLiteral("MUÑOZ"), QStringLiteral("PEÑA"));
    orden(QStringLiteral("MT-9"), {{"NumeroDivisa", 1}, {"Cantidad", 1000.0}, {"ClaveCliente", "00000103"}});
    ASSERT_EQ(pagaDirecto(QStringLiteral("MT-9")).resultado, PagoOrden::Resultado::Pagada);
    dm->NombreEmpresaActiva = QStringLiteral("CASA DE CAMBIO");
    dm->Pref.PausaPrn = 0;
    copiaFormato(QStringLiteral("RPGEN100.RPT"));
    ImpresoraRecibos impresora;
    impresora.archivoPdf = carpeta.archivo(QStringLiteral("orden.pdf"));
    // The printer is a local object handed over by pointer, so it has to outlive the clicks below.
    // TearDown takes it out again.
    DataMain::instalaImpresionRecibos(&impresora);

    enVentana(QStringLiteral("MT-9"), [](TfrmOrdenes &w) { w.btImprimirClick(); });
    // `simplified` turns line breaks and runs of spaces into single spaces, so the layout of the
    // page cannot split a name that is searched as a whole.
    const QString texto = textoPdf(impresora.archivoPdf).simplified();
    for (const QString &parte : {QStringLiteral("MT-9"), QStringLiteral("JOSÉ MUÑOZ PEÑA"), QStringLiteral("1,000.00"),
                                 QStringLiteral("$17,400.00"), QStringLiteral("(MIL 00/100)"),
                                 QStringLiteral("CASA DE CAMBIO"), QStringLiteral("ENVIOS RAPIDOS")})
        EXPECT_TRUE(texto.contains(parte)) << parte.toStdString() << "\n" << texto.toStdString();
    EXPECT_EQ(campoOrden("MT-9", "Impreso").toInt(), 1);

    // A reprint by a cashier needs an authorizer of level 0 or 1.
    comoCajero(2, 0);
    dm->Pref.AutorReImp = 1;
    autorizacion = Autorizacion{true, 2, {}};
    // The order is now marked printed, so the question comes first and the authorizer is asked
    // after the yes.
    dialogos.esperaConfirma(true, QStringLiteral("La Orden No. o Código MT-9\rya fué impresa,\r\r¿desea volver a "
                                                 "imprimirla?"));
    // The first print left this file behind. It is removed so that its absence below proves that
    // the refused reprint produced nothing.
    QFile::remove(impresora.archivoPdf);
    enVentana(QStringLiteral("MT-9"), [](TfrmOrdenes &w) { w.btImprimirClick(); });
    EXPECT_EQ(preguntado.last(), u"autoriza:Re-imprimir Orden");
    EXPECT_EQ(dialogos.mensajes().last(), u"Solo las Personas con Nivel Responsable o Acceso Total\restán autorizadas "
                                          u"a Re-Imprimir Ordenes.");
    EXPECT_FALSE(QFile::exists(impresora.archivoPdf));

    // A copy that fails still marks the order printed.
    dm->dbMain().exec(QStringLiteral("UPDATE tOrdenes SET Impreso = 0"));
    // Impreso was set back to 0, so this counts as a first print and needs neither question nor
    // authorizer. The replaced step then fails with its own error text.
    impresora.ejecutaPlantilla = [](const ImpresoraRecibos::Corrida &, QString &error) {
        error = QStringLiteral("sin papel");
        return false;
    };
    enVentana(QStringLiteral("MT-9"), [](TfrmOrdenes &w) { w.btImprimirClick(); });
    // Just the start of the message is compared, which leaves the detail of the error free.
    EXPECT_TRUE(dialogos.mensajes().last().startsWith(u"Se presentó un problema al imprimir"))
        << dialogos.mensajes().last().toStdString();
    EXPECT_EQ(campoOrden("MT-9", "Impreso").toInt(), 1);
    dialogos.verifica();
}

} // namespace
