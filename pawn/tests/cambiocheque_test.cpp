// Cheque exchange: the commission rules, the checks before a registration with the cheque's
// screening, the registration's movements at the stock's cost in one transaction, its numbering
// per company, the cancellation, mark and undo of a collection, the batch collection, and the
// exchange window driven from the keyboard.

#include "core/db/datasetmodel.h"
#include "core/tests/listassincoincidencias.h"
#include "pawn/cambiocheque.h"
#include "pawn/chqcamb.h"
#include "pawn/cobrocheq.h"
#include "shell/capfecha.h"
#include "shell/tests/catalogo_fixture.h"
#include "shell/wait.h"
#include "till/cribadodocumento.h"
#include "till/recibos.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <QProcess>
#include <QSet>
#include <QSqlQuery>

#include <cstdio>

namespace {

using namespace CambioCheque;

// Each test drives the exchange functions, or one of the two windows, against a real database and
// then reads the stored rows back, so expected values are compared with what was written rather
// than with what a call returned alone. A Cambio is filled, passes through CambiaValor for its
// commission and amount to pay, and Registra turns it into numbered movements; later calls find it
// again by that number in the active company. The fixtures replace list screening, customer
// search, clock, printer and drawer with recorders, which must be withdrawn before the objects
// they point to go away. The last two tests are one pair: the first starts this same program as a
// second process that runs the other.
const QDate kViernes(2026, 12, 11);
// The next working day after kViernes. The fixture closes company 1 up to that Friday, so a record
// dated Friday is refused as closed while one dated Monday can still be written, cancelled or
// collected.
const QDate kLunes(2026, 12, 14);
// Kinds of cheque: in dollars (paid in dollars) and in pesos.
constexpr int kChequeDolares = 20;
// Both values are NumeroDivisa keys of the rows SetUp inserts. The expected movement strings carry
// the 20 of the dollar kind as literal text, so changing that constant means changing those
// strings too.
constexpr int kChequePesos = 21;

// The commission is the value times the percentage, rounded to cents: 333.33 at 1.5 % gives
// 4.99995, kept as 5.00, and leaves 328.33 to pay. Typing the commission works backwards, so 15 on
// 1000 turns the 2 % into 1.5 %.
TEST(CambioChequeComision, PorcentajeCantidadYAPagarACentavos)
{
    // A typed commission of 0 is a real entry that brings the percentage down to 0, as the sixth
    // case shows; that is why "not typed" has to be a negative number.
    const struct
    {
        double valor, porcentaje, comisionTecleada; // comisionTecleada < 0: the percentage is typed
        double comision, porcentajeEsperado, pagar;
    } casos[] = {
        {1000, 2, -1, 20, 2, 980},         {1000, 2, 15, 15, 1.5, 985}, {1000, 0.333, -1, 3.33, 0.333, 996.67},
        {1000, 0, -1, 0, 0, 1000},         {0, 2, -1, 0, 2, 0},         {1000, 2, 0, 0, 0, 1000},
        {333.33, 1.5, -1, 5, 1.5, 328.33},
    };
    // The calls follow the order in which a person would fill in the fields, and the last one
    // decides: a commission typed after the percentage replaces it.
    for (const auto &c : casos) {
        Cambio x;
        CambiaValor(x, c.valor);
        CambiaPorcentaje(x, c.porcentaje);
        if (c.comisionTecleada >= 0)
            CambiaComision(x, c.comisionTecleada);
        EXPECT_DOUBLE_EQ(x.cantComis, c.comision) << c.valor << " " << c.porcentaje;
        EXPECT_DOUBLE_EQ(x.porcComis, c.porcentajeEsperado) << c.valor << " " << c.porcentaje;
        // The amount to pay comes from a subtraction such as 1000 - 3.33, whose last bits may
        // differ from the literal 996.67, hence a small absolute tolerance.
        EXPECT_NEAR(x.cantidadPagar, c.pagar, 1e-9) << c.valor << " " << c.porcentaje;
    }
    // A value typed after the percentage applies it; a value of 0 pays nothing.
    Cambio x;
    // Assigning the field directly recalculates nothing; the 2 % takes effect when CambiaValor
    // runs, which gives 1000 - 20 = 980.
    x.porcComis = 2;
    CambiaValor(x, 1000);
    EXPECT_DOUBLE_EQ(x.cantidadPagar, 980);
    CambiaValor(x, 0);
    EXPECT_DOUBLE_EQ(x.cantComis + x.cantidadPagar, 0);
}

// The general public customer cannot be chosen for an exchange, and a configured default kind
// counts only if it is among the kinds on offer; otherwise the answer is 0, no kind chosen.
TEST(CambioChequeComision, ElPublicoEnGeneralYElTipoPorOmision)
{
    EXPECT_EQ(*RechazaCliente(kPublicoGeneral), QStringLiteral("No es posible seleccionar el Cliente: 10000000"));
    EXPECT_FALSE(RechazaCliente(QStringLiteral("00000001")).has_value());
    const QList<TipoDocto> tipos{{kChequeDolares, "CHDLS", "Cheques Dólares", 1}, {kChequePesos, "CHMN", "Cheques", 0}};
    Preferencias p;
    // Neither 1 nor 100 is in the list of kinds, so both fall back to 0. The dollar kind has to
    // stay as the last case, because the preference keeps that value and the new exchange built
    // after the loop expects it.
    for (const auto &[omision, esperado] :
         {std::pair{kChequePesos, kChequePesos}, {1, 0}, {100, 0}, {kChequeDolares, kChequeDolares}}) {
        p.DivisaDoctoDefault = omision;
        EXPECT_EQ(TipoPorOmision(p, tipos), esperado) << omision;
    }
    p.ComisCambCheqDefault = 2.5;
    const Cambio c = Nuevo(p, tipos, QStringLiteral("CAJ1"), kLunes);
    EXPECT_EQ(c.numeroDivisa, kChequeDolares);
    EXPECT_DOUBLE_EQ(c.porcComis, 2.5);
    // A new exchange starts at a rate of 1; the cost of the stock appears in the record once it
    // has been registered.
    EXPECT_DOUBLE_EQ(c.cotizacion, 1);
    EXPECT_EQ(tipos.first().texto(), QStringLiteral("(CHDLS) Cheques Dólares"));
    // The code given by the lists chooses the wording: 6 speaks of OFAC or high risk, while 2 with
    // a tax number speaks of the registered R.F.C.
    EXPECT_TRUE(AlertaCliente(QStringLiteral("JUAN"), 6, {}, {}).contains(u"OFAC o de Alto Riesgo."));
    EXPECT_TRUE(
        AlertaCliente(QStringLiteral("JUAN"), 2, QStringLiteral("X"), {}).contains(u"Esta registrado el R.F.C."));
}

// The other computer of the tests with two processes: the program folder it opens.
const char *const kOtraCaja = "TAVRIN_CAMBIOCHEQUE_OTRA_CAJA";

// Company 1 closed up to Friday, the exchanges dated Monday; dollars bought 300 at 17.00 then
// 300 at 18.00; the cheque's lists answer as `criba` says.
class CambioChequeTest : public cattest::CatalogoTest
{
protected:
    // The catalogue rows go in before the purchases that refer to currency 1, and the screening
    // answer is installed last, once the base fixture is known to be ready.
    void SetUp() override
    {
        CatalogoTest::SetUp();
        // A skip or a fatal failure inside the base SetUp only leaves that function, so it has to
        // be checked here before dm is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        prepara(*dm);
        // DivisaRel is the currency handed over for the cheque: 1, the dollars bought below, or 0,
        // the national currency. It becomes the currency of the exit movement when an exchange of
        // that kind is registered.
        for (const int d : {kChequeDolares, kChequePesos})
            inserta(QStringLiteral("tDivisas"), {{"NumeroDivisa", d},
                                                 {"Divisa", d == kChequePesos ? "Cheques M.N." : "Cheques Dólares"},
                                                 {"ClaveGrupo", "1002"},
                                                 {"ClaveInterna", d == kChequePesos ? "CHMN" : "CHDLS"},
                                                 {"Pagare", true},
                                                 {"DivisaRel", d == kChequePesos ? 0 : 1}});
        // Bank 3 is the one cambioDe and captura put on a cheque; its name is later looked for on
        // the receipt and in the collection grids.
        inserta(QStringLiteral("tBancos"), {{"NumeroBanco", 3}, {"Banco", "BANCO TRES"}, {"EsBanco", true}});
        // Two purchases at different rates make the cost visible: paying out more than 300 dollars
        // has to mix 17 with 18, and 600 is the most that can be paid out.
        compra(1, 300, 17);
        compra(2, 300, 18);
        // A number that is not in the table answers 0 and passes, so a test lists only the cheques
        // it wants refused. The function holds a pointer to this fixture, which is why TearDown
        // has to withdraw it.
        CribadoDocumento::PonBuscaEnListas(
            [this](int, const QString &noDocto, QString &) { return criba.value(noDocto, 0); });
    }
    // The screening function is withdrawn first; left in place, the next check of a document would
    // read the table of a fixture that no longer exists.
    void TearDown() override
    {
        CribadoDocumento::PonBuscaEnListas({});
        CatalogoTest::TearDown();
    }
    // The two dates bound what can be registered: nothing before January 2, 2026, the start of
    // operations, and nothing up to and including the closed Friday.
    static void prepara(TdmMain &dm)
    {
        dm.EmpresaActiva = 1;
        dm.ClaveEmpActual = QStringLiteral("CAJ1");
        dm.NombreComputadora = QStringLiteral("CAJA1");
        dm.FechaUltCierre = kViernes;
        dm.FechaIniOps = QDate(2026, 1, 2);
    }
    // Writes a finished purchase straight into the table, without going through a writer. The
    // folio also serves as the minute of its time, so purchases keep their order and the folio has
    // to stay below 60.
    void compra(int folio, double cantidad, double cotizacion)
    {
        inserta(QStringLiteral("tMovtos"), {{"NumEmp", 1},
                                            {"Tipo", "C"},
                                            {"Folio", folio},
                                            {"NumeroDivisa", 1},
                                            {"Fecha", kLunes},
                                            {"Hora", QTime(9, folio)},
                                            {"Cantidad", cantidad},
                                            {"Cotizacion", cotizacion},
                                            {"ImporteCaptura", cantidad * cotizacion},
                                            {"Recibido", 0.0},
                                            {"ClaveEmp", "CAJ1"},
                                            {"ClaveCliente", "10000000"},
                                            {"AfectaCaja", true},
                                            {"Impreso", true},
                                            {"Cancelado", false}});
    }
    // Builds an exchange that passes the checks, for a test to spoil one field at a time.
    // CambiaValor comes last because it works out commission and payment from the percentage
    // already set: 500 at 20 % gives 100 and 400.
    static Cambio cambioDe(int tipo, double valor, double porcentaje)
    {
        Cambio c;
        c.numeroDivisa = tipo;
        c.fecha = kLunes;
        c.claveCliente = QStringLiteral("00000001");
        c.noDocto = QStringLiteral("CH-77");
        c.numeroBanco = 3;
        c.claveEmpCapt = QStringLiteral("CAJ1");
        c.porcComis = porcentaje;
        CambiaValor(c, valor);
        return c;
    }
    // Returns the number the exchange received, or 0 after noting a failure that does not stop the
    // test; callers that go on to read the record should therefore assert on it. The default
    // arguments are the ones behind the expected 400.00 and 100.00 rows.
    int registra(int tipo = kChequeDolares, double valor = 500, double porcentaje = 20)
    {
        Cambio c = cambioDe(tipo, valor, porcentaje);
        const Resultado r = Registra(*dm, c, QTime(10, 30));
        EXPECT_EQ(r, Resultado::Hecho);
        return r == Resultado::Hecho ? c.numero : 0;
    }
    // "Tipo|Folio|Divisa|Concepto|Cantidad|Cotización|AfectaCaja|TipoCompl|FolioCompl|EsCompl|Forma|Obs."
    // of the movements other than the purchases.
    QStringList movimientos()
    {
        // The rows come sorted by type and folio, so exits (E) stand before entries (I) and a test
        // may pick one by position. There is no filter by company: the movements of every company
        // are listed.
        QStringList m;
        dm->dbMain().forEach(
            QStringLiteral("SELECT Tipo, Folio, NumeroDivisa, ClaveConcepto, Cantidad, Cotizacion, AfectaCaja, "
                           "TipoCompl, FolioCompl, EsCompl, FormaCompl, Observaciones, NumeroCheque FROM tMovtos "
                           "WHERE Tipo <> 'C' ORDER BY Tipo, Folio"),
            {}, [&](const QSqlQuery &q) {
                // The 13 follows the SELECT, whose last column is the cheque number; where it is
                // empty the row ends in a bare bar. Amounts are written with two decimals and
                // flags as 0 or 1, so the same text is expected from both databases.
                QStringList c;
                for (int i = 0; i < 13; ++i)
                    c << (i == 4 || i == 5   ? QString::number(q.value(i).toDouble(), 'f', 2)
                          : i == 6 || i == 9 ? QString::number(q.value(i).toBool())
                          // an unlinked row's folio reads empty or 0 depending on the database
                          : i == 8 ? (q.value(i).toInt() > 0 ? q.value(i).toString() : QString())
                                   : q.value(i).toString());
                m << c.join(u'|');
            });
        return m;
    }
    // What the open movements of company 1 hold of `divisa`.
    double existencia(int divisa)
    {
        // Purchases and entries add, any other type subtracts, and cancelled rows do not count.
        // After an exchange of 500 at 20 % the dollars read 600 - 400 = 200 and the dollar cheques
        // 400 + 100 = 500.
        return dm->dbMain()
            .scalar(
                QStringLiteral("SELECT COALESCE(SUM(CASE WHEN Tipo IN ('C', 'I') THEN Cantidad ELSE -Cantidad END), "
                               "0) FROM tMovtos WHERE NumEmp = 1 AND NumeroDivisa = ? AND Cancelado = ?"),
                {divisa, false})
            .toDouble();
    }
    // Makes the database reject the commission row, concept 10030, and no other movement, so that
    // a registration breaks partway. Call it with false before registering anything else that
    // carries a commission.
    void fallaComision(bool pon)
    {
        // The two databases need different statements: PostgreSQL names the table when dropping a
        // trigger and keeps its body in a separate function.
        const bool pg = esPostgres();
        if (!pon) {
            dm->dbMain().exec(pg ? QStringLiteral("DROP TRIGGER falla_comision ON tMovtos")
                                 : QStringLiteral("DROP TRIGGER falla_comision"));
            // The trigger depends on the function, so the function can only be dropped after it.
            if (pg)
                dm->dbMain().exec(QStringLiteral("DROP FUNCTION falla_comision()"));
        } else if (pg) {
            dm->dbMain().exec(QStringLiteral("CREATE OR REPLACE FUNCTION falla_comision() RETURNS trigger AS $$ BEGIN "
                                             "RAISE EXCEPTION 'falla'; END $$ LANGUAGE plpgsql"));
            dm->dbMain().exec(QStringLiteral("CREATE TRIGGER falla_comision BEFORE INSERT ON tMovtos FOR EACH ROW "
                                             "WHEN (NEW.ClaveConcepto = '10030') EXECUTE FUNCTION falla_comision()"));
        } else {
            // In SQLite, ABORT undoes just the failing statement and leaves the transaction open,
            // so whatever was written earlier disappears only if the registration itself rolls
            // back.
            dm->dbMain().exec(QStringLiteral("CREATE TRIGGER falla_comision BEFORE INSERT ON tMovtos WHEN "
                                             "NEW.ClaveConcepto = '10030' BEGIN SELECT RAISE(ABORT, 'falla'); END"));
        }
    }

    // What the lists answer for each cheque number: the tests use 4 for a listed cheque and -1 for
    // one that could not be screened. A missing number means 0.
    QHash<QString, int> criba;
};

// Each case spoils a single field of a valid exchange and expects the matching message, together
// with the name of the control where the person must go.
TEST_F(CambioChequeTest, LosRechazosAntesDeRegistrarEnSuOrden)
{
    criba.insert(QStringLiteral("BOLETINADO"), 4);
    criba.insert(QStringLiteral("SIN-LISTAS"), -1);
    // The kind has two refusals: 0 means none was chosen and asks for the kind of document, while
    // -1 asks for the currency; both send the focus to the same box.
    const struct
    {
        std::function<void(Cambio &)> cambia;
        const char *inicio, *control;
    } casos[] = {
        {[](Cambio &c) { c.numeroDivisa = 0; }, "Debe indicar el Tipo de Documento.", "cbTipoDocto"},
        {[](Cambio &c) { c.claveCliente.clear(); }, "Debe dar el Usuario.", "edBuscaUsr"},
        {[](Cambio &c) { CambiaValor(c, 0); }, "Debe indicar el Valor del Documento.", "edValorDocto"},
        {[](Cambio &c) { c.numeroDivisa = -1; }, "Debe indicar la Moneda.", "cbTipoDocto"},
        {[](Cambio &c) { c.porcComis = -1; }, "El Porcentaje de Comisión no puede ser negativo.", "edPorcComis"},
        {[](Cambio &c) { c.fecha = QDate(2026, 1, 1); }, "No es posible registrar información con Fecha\ranterior",
         "edFecha"},
        {[](Cambio &c) { c.fecha = kViernes; }, "No es posible registrar Información en un día ya cerrado.", "edFecha"},
        {[](Cambio &c) { c.noDocto = QStringLiteral("BOLETINADO"); }, "El Documento: BOLETINADO\rse encuentra en la",
         "btCerrar"},
        // A cheque the lists could not screen is not bought either.
        {[](Cambio &c) { c.noDocto = QStringLiteral("SIN-LISTAS"); }, "El Documento: SIN-LISTAS", "btCerrar"},
    };
    for (const auto &c : casos) {
        Cambio x = cambioDe(kChequeDolares, 500, 20);
        c.cambia(x);
        const auto r = ValidaDatos(*dm, x);
        // Fatal on purpose, since the lines below dereference the rejection.
        ASSERT_TRUE(r.has_value()) << c.inicio;
        EXPECT_TRUE(r->texto.startsWith(QString::fromUtf8(c.inicio))) << r->texto.toStdString();
        EXPECT_EQ(r->control, QLatin1String(c.control));
        // Only the two screening refusals are alerts, and they are the ones that point to the
        // close button: no field can be corrected to make them go away.
        EXPECT_EQ(r->alerta, QByteArray(c.control) == "btCerrar");
    }
    EXPECT_TRUE(AlertaDocumento(QStringLiteral("X")).endsWith(u"\r\rNo es posible realizar el Cambio de Cheque."));
    // Without a bank the number is not screened; a clean answer passes.
    Cambio sinBanco = cambioDe(kChequeDolares, 500, 20);
    // The same number that is refused above now passes, which shows that the missing bank, and not
    // the number, decides whether the lists are asked.
    sinBanco.noDocto = QStringLiteral("BOLETINADO");
    sinBanco.numeroBanco = 0;
    EXPECT_FALSE(ValidaDatos(*dm, sinBanco).has_value());
    EXPECT_FALSE(ValidaDatos(*dm, cambioDe(kChequeDolares, 500, 20)).has_value());
}

// Checks the stored record, the three movements and their links for a dollar cheque, then the
// shorter set of movements for a peso cheque with no commission.
TEST_F(CambioChequeTest, RegistrarPagaAlCostoDeLaExistenciaYEscribeTodoJunto)
{
    // 500 at 20 %: 100 of commission and 400 dollars paid, 300 at 17 and 100 at 18.
    const int n = registra();
    ASSERT_EQ(n, 1);
    const auto c = Lee(*dm, n);
    ASSERT_TRUE(c.has_value());
    // The average cost of what was paid out: (300 x 17 + 100 x 18) / 400 = 6900 / 400 = 17.25. The
    // same rate goes on the exit and on both entries.
    EXPECT_DOUBLE_EQ(c->cotizacion, 17.25);
    // Registering already leaves the exchange as printed, although no receipt has been run here.
    EXPECT_TRUE(c->impreso);
    EXPECT_EQ(c->folioIng, 1);
    EXPECT_EQ(c->folioComis, 2);
    // The exit takes 400 dollars out of currency 1; the first entry brings 400 into the cheque
    // currency and is linked to that exit; the commission adds the other 100 with no link.
    // Together the two entries make up the cheque's 500. Exits and entries are numbered
    // separately, so both start at folio 1.
    EXPECT_EQ(movimientos(), QStringList({
                                 "E|1|1|10060|400.00|17.25|0|||0|D|Cambio de Cheque con Comisión.|",
                                 "I|1|20|10060|400.00|17.25|0|E|1|1|D|Cambio de Cheque con Comisión.|",
                                 "I|2|20|10030|100.00|17.25|0|||0|D|*Comisión por Cambio de Cheques.|",
                             }));
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT Concepto FROM tMovtos WHERE Tipo = 'I' AND Folio = 2")),
              QStringLiteral("*Comisión por Cambio de Cheques"));

    // A peso kind without commission: the exit moves the cash, and there is no commission entry.
    const int m = registra(kChequePesos, 1000, 0);
    // The number follows on from the dollar cheque: both kinds share one sequence within the
    // company.
    EXPECT_EQ(m, 2);
    // With no commission row there is no folio to keep, and -1 says so.
    EXPECT_EQ(Lee(*dm, m)->folioComis, -1);
    // Position 1 is the second exit, because exits sort before entries. It is in currency 0 at a
    // rate of 1.00, and its cash flag is 1, where the dollar exit had 0.
    EXPECT_EQ(movimientos().at(1), QStringLiteral("E|2|0|10060|1000.00|1.00|1|||0|F|Cambio de Cheque con Comisión.|"));
    EXPECT_EQ(NombreDivisaRel(*dm, kChequePesos), QStringLiteral("Moneda Nacional"));
}

// Two ways to fail, before and during the writing, and both must leave the tables as they were.
TEST_F(CambioChequeTest, SinExistenciaOUnaComisionQueFallaNoDejanNada)
{
    // 700 dollars at no commission would have to be paid from a stock of 600.
    Cambio c = cambioDe(kChequeDolares, 700, 0);
    EXPECT_EQ(Registra(*dm, c, QTime(10, 30)), Resultado::SinExistencias);
    EXPECT_TRUE(TextoResultado(Resultado::SinExistencias, 1, QStringLiteral("Dólar Americano"))
                    .contains(u"Existencias\ren Dólar Americano."));
    fallaComision(true);
    Cambio d = cambioDe(kChequeDolares, 500, 20);
    // The error raised by the trigger reaches the caller as a busy database, not as a lack of
    // stock: 400 dollars were available.
    EXPECT_EQ(Registra(*dm, d, QTime(10, 30)), Resultado::BaseOcupada);
    // The trigger has to go before the closing registration, which writes a commission of its own.
    fallaComision(false);
    EXPECT_TRUE(movimientos().isEmpty());
    EXPECT_EQ(cuenta(QStringLiteral("tCheqCambio")), 0);
    // The next good exchange still receives number 1, so the failed attempts used up none.
    EXPECT_EQ(registra(), 1);
}

// Peso cheques are used because the dollar purchases belong to company 1 and company 2 has no
// stock to pay from. Going back and forth gives 1, then 1 and 2, then 2 and 3; a shared counter
// would have given 2 to the second cheque.
TEST_F(CambioChequeTest, CadaEmpresaNumeraSusCambios)
{
    EXPECT_EQ(registra(kChequePesos, 100, 0), 1);
    dm->EmpresaActiva = 2;
    EXPECT_EQ(registra(kChequePesos, 100, 0), 1);
    EXPECT_EQ(registra(kChequePesos, 100, 0), 2);
    dm->EmpresaActiva = 1;
    EXPECT_EQ(registra(kChequePesos, 100, 0), 2);
    EXPECT_EQ(registra(kChequePesos, 100, 0), 3);
}

// The first half checks the refusals on altered copies; the second half runs the real operations
// and counts the rows they touched.
TEST_F(CambioChequeTest, CancelarMarcarYDeshacerElCobroRehusanEnSuOrden)
{
    const int n = registra();
    // The cases change copies of this record in memory and nothing is saved, so the stored
    // exchange is still open when the real operations start.
    const Cambio c = *Lee(*dm, n);
    // The second case is both cancelled and collected, and it is the cancelled message that must
    // come out of all three checks: that condition is looked at first.
    const struct
    {
        std::function<void(Cambio &)> cambia;
        const char *cancela, *marca, *deshace; // empty: admitted
    } casos[] = {
        {[](Cambio &) {}, "", "", "No es posible Cancelar el Cobro de \run Docto. que no ha sido Cobrado."},
        {[](Cambio &x) { x.cancelado = x.cobrado = true; }, "La operación ya esta Cancelada.",
         "No es posible modificar una Operación cancelada.",
         "No es posible Cancelar el Cobro de \run Docto. que ya está Cancelado."},
        {[](Cambio &x) { x.cobrado = true; },
         "No es posible Cancelar una Operación\rde un Documento que ya fué cobrado o depositado.",
         "El Docto. ya está Marcado como Cobrado.", ""},
        {[](Cambio &x) { x.fecha = kViernes; },
         "No es posible Cancelar Operaciones que\rpertenecen a un día ya cerrado.",
         "No es posible Modificar Operaciones que\rpertenecen a un día ya cerrado.",
         "No es posible Modificar Operaciones que\rpertenecen a un día ya cerrado."},
    };
    for (const auto &k : casos) {
        Cambio x = c;
        k.cambia(x);
        // An admitted operation returns no text, which value_or turns into an empty string to
        // compare with the empty literals of the table.
        EXPECT_EQ(RevisaCancelacion(*dm, x).value_or(QString()), QString::fromUtf8(k.cancela));
        EXPECT_EQ(RevisaMarca(*dm, x).value_or(QString()), QString::fromUtf8(k.marca));
        EXPECT_EQ(RevisaCancelaCobro(*dm, x).value_or(QString()), QString::fromUtf8(k.deshace));
    }

    // A mark has no movements: only the flag comes and goes, and a marked cheque is not cancelled.
    ASSERT_TRUE(MarcaCobrado(*dm, n));
    // The operations answer by the state stored in the database: a second mark returns false, and
    // so does cancelling while the mark is on.
    EXPECT_FALSE(MarcaCobrado(*dm, n));
    EXPECT_FALSE(Cancela(*dm, n));
    ASSERT_TRUE(CancelaCobro(*dm, n));
    EXPECT_FALSE(Lee(*dm, n)->cobrado);
    // Undoing a mark must not cancel the movements of the exchange itself, which were written at
    // registration.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Cancelado = ?"), {true}), 0);

    // The cancellation marks the exit, the entry and the commission, and a linked exit (its link
    // goes); a link whose exit is not there stays.
    inserta(QStringLiteral("tMovtos"), {{"NumEmp", 1},
                                        {"Tipo", "E"},
                                        {"Folio", 9},
                                        {"NumeroDivisa", 1},
                                        {"Cantidad", 5.0},
                                        {"Cancelado", false},
                                        {"Fecha", kLunes}});
    // Folio 9 is the exit just inserted; folio 99 has no movement behind it, to see that such a
    // link neither stops the cancellation nor disappears.
    inserta(QStringLiteral("tChqCamMovs"), {{"NumEmp", 1}, {"Numero", n}, {"Folio", 9}});
    inserta(QStringLiteral("tChqCamMovs"), {{"NumEmp", 1}, {"Numero", n}, {"Folio", 99}});
    ASSERT_TRUE(Cancela(*dm, n));
    EXPECT_TRUE(Lee(*dm, n)->cancelado);
    // Four rows: the exit, the entry and the commission of the exchange, plus the linked exit with
    // folio 9.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Cancelado = ?"), {true}), 4);
    EXPECT_EQ(cuenta(QStringLiteral("tChqCamMovs")), 1);
    EXPECT_FALSE(Cancela(*dm, n));
    EXPECT_DOUBLE_EQ(existencia(kChequeDolares), 0);
    // All of the 600 bought is back: the 400 paid out and also the 5 of the linked exit, which
    // would otherwise leave 595.
    EXPECT_DOUBLE_EQ(existencia(1), 600);
}

// Follows the stock through exchange, collection and undo. The dollars go from 600 to 200 and then
// to 700, because the cheque is collected for its full 500 and the 100 of commission remains as
// gain.
TEST_F(CambioChequeTest, ElCobroDevuelveLaExistenciaYDejaLaComisionEnLaDivisa)
{
    const int n = registra();
    const int p = registra(kChequePesos, 1000, 2);
    // The selection keeps each cheque once, and keeps the other kind's while hidden.
    Agrega(*dm, kChequeDolares, n);
    // Without a number every pending cheque of the kind is added; the one already chosen is not
    // repeated, so the table ends with two rows, one of each kind.
    Agrega(*dm, kChequeDolares);
    Agrega(*dm, kChequePesos);
    // The selection lives in the computer's own database.
    EXPECT_EQ(dm->dbLocal().scalar(QStringLiteral("SELECT COUNT(*) FROM tTempCheqCamb")).toInt(), 2);
    EXPECT_DOUBLE_EQ(TotalSeleccion(*dm, kChequeDolares), 500);
    EXPECT_DOUBLE_EQ(TotalSeleccion(*dm, kChequePesos), 1000);

    // Collecting empties the selection of this kind and leaves the 1000 of the peso cheque
    // waiting.
    const Lote l = CobraSeleccion(*dm, kChequeDolares, kLunes, QTime(12, 0));
    EXPECT_EQ(l.aviso, QStringLiteral("Se Cobraron correctamente 1 Cheques."));
    EXPECT_DOUBLE_EQ(TotalSeleccion(*dm, kChequeDolares), 0);
    EXPECT_DOUBLE_EQ(TotalSeleccion(*dm, kChequePesos), 1000);
    const Cambio c = *Lee(*dm, n);
    EXPECT_TRUE(c.cobrado);
    // The record keeps the type and folio of the exit written by the collection, which is what the
    // expected row below is built from.
    EXPECT_EQ(c.tipoCobro, QStringLiteral("E"));
    EXPECT_DOUBLE_EQ(existencia(kChequeDolares), 0);
    EXPECT_DOUBLE_EQ(existencia(1), 600 + 100);
    const QStringList m = movimientos();
    // The cheque leaves its currency at the 17.25 of its registration, linked to entry 5. Entries
    // 1 to 4 were taken by the two exchanges, each with a commission.
    EXPECT_TRUE(
        m.contains(QStringLiteral("E|%1|20|10060|500.00|17.25|0|I|5|1|D|Cobro de Cheque|CH-77").arg(c.folioCobro)))
        << m.join(u'\n').toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("I|5|1|10060|500.00|17.25|0|||0|D|Cobro de Cheque|CH-77")));

    // A peso cheque's collection moves the cash.
    EXPECT_EQ(CobraSeleccion(*dm, kChequePesos, kLunes, QTime(12, 0)).cobrados, 1);
    EXPECT_TRUE(movimientos().contains(QStringLiteral("I|6|0|10060|1000.00|1.00|1|||0|F|Cobro de Cheque|CH-77")));
    // The peso cheque entered as 980 plus 20 of commission, and its collection takes out the whole
    // 1000.
    EXPECT_DOUBLE_EQ(existencia(kChequePesos), 0);

    // Undoing the collection cancels its exit and entry; a second undo changes nothing.
    ASSERT_TRUE(CancelaCobro(*dm, n));
    const Cambio d = *Lee(*dm, n);
    EXPECT_FALSE(d.cobrado);
    EXPECT_EQ(d.folioCobro, -1);
    EXPECT_TRUE(d.tipoCobro.isEmpty());
    EXPECT_DOUBLE_EQ(existencia(kChequeDolares), 500);
    EXPECT_DOUBLE_EQ(existencia(1), 200);
    EXPECT_FALSE(CancelaCobro(*dm, n));
    // The peso cheque collected in between keeps its own collection.
    EXPECT_TRUE(Lee(*dm, p)->cobrado);
}

// The batch goes cheque by cheque, so those collected before a failure stay collected and those
// after it are not attempted.
TEST_F(CambioChequeTest, UnCambioCanceladoEnOtraCajaDetieneElLote)
{
    const int a = registra(kChequePesos, 100, 0);
    const int b = registra(kChequePesos, 200, 0);
    const int c = registra(kChequePesos, 300, 0);
    Agrega(*dm, kChequePesos);
    // Cancelled after being selected, as another till could do: the selection still holds the
    // cheque when the batch reaches it.
    ASSERT_TRUE(Cancela(*dm, b));
    const Lote l = CobraSeleccion(*dm, kChequePesos, kLunes, QTime(12, 0));
    EXPECT_EQ(l.cobrados, 1);
    EXPECT_FALSE(l.completo);
    EXPECT_EQ(l.aviso, QStringLiteral("Solo pudieron cobrarse 1 Cheques."));
    EXPECT_TRUE(l.falla.startsWith(u"No fué posible marcar como Cobrado el Cheque."));
    EXPECT_TRUE(Lee(*dm, a)->cobrado);
    EXPECT_FALSE(Lee(*dm, b)->cobrado);
    EXPECT_FALSE(Lee(*dm, c)->cobrado);
    // Two rows are the exit and the entry of the first cheque; the cancelled one left no
    // half-written collection.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Observaciones = 'Cobro de Cheque'")), 2);
    // The failed cheque left the selection; the one after it waits for the next batch.
    EXPECT_DOUBLE_EQ(TotalSeleccion(*dm, kChequePesos), 300);
    EXPECT_EQ(CobraSeleccion(*dm, kChequePesos, kLunes, QTime(12, 5)).aviso,
              QStringLiteral("Se Cobraron correctamente 1 Cheques."));
    // A batch with nothing selected is not a failure: it reports 0 collected.
    EXPECT_EQ(CobraSeleccion(*dm, kChequePesos, kLunes, QTime(12, 5)).aviso,
              QStringLiteral("Se Cobraron correctamente 0 Cheques."));
}

// The receipt is really produced as a PDF, while the waits and the drawer are replaced, so the
// test can tell what happened before and after the file appeared.
TEST_F(CambioChequeTest, ElReciboLlevaElPagoConLetraYElCajonSeAbreTrasLaPrimeraImpresion)
{
    copiaFormato(QStringLiteral("RCHCA102.RPT"));
    // The amount in words takes the currency's name and symbol from these two columns.
    dm->dbMain().exec(
        QStringLiteral("UPDATE tDivisas SET DescCorta = 'Dólares', Simbolo = 'USD' WHERE NumeroDivisa = 1"));
    dm->Pref.PausaShowRpt = 1;
    dm->Pref.NombRFC = QStringLiteral("R.F.C.");
    dm->Pref.PausaPrn = 2;
    ImpresoraRecibos impresora;
    impresora.archivoPdf = carpeta.archivo(QStringLiteral("cambio.pdf"));
    // The pauses and the program started, each before or after the receipt was printed.
    QStringList pasos;
    // The PDF on disk is the sign that printing has happened: a step is noted as "antes" while the
    // file is missing and as "tras" once it exists. Repeats in a row count once, since a wait may
    // ask several times.
    const auto paso = [&](const QString &que) {
        const QString p =
            que + (QFile::exists(impresora.archivoPdf) ? QStringLiteral(" tras") : QStringLiteral(" antes"));
        if (pasos.isEmpty() || pasos.last() != p)
            pasos << p;
    };
    // A clock that moves one second each time the printer waits, so the pauses run out without the
    // test really sleeping.
    qint64 relojMs = 0;
    impresora.reloj = [&] { return relojMs; };
    impresora.alEsperar = [&] {
        relojMs += 1000;
        paso(QStringLiteral("espera"));
    };
    impresora.iniciaCajon = paso;
    // The address of a local object is handed over, so it has to be withdrawn below before the
    // function ends.
    DataMain::instalaImpresionRecibos(&impresora);
    const int n = registra();
    EXPECT_EQ(CantLetra(*dm, kChequeDolares, 400), QStringLiteral("CUATROCIENTOS DÓLARES 00/100 USD"));
    // The one copy is followed by the PausaPrn wait; the drawer runs after a first print only.
    for (const auto &[programa, primera, esperado] :
         {std::tuple{"Dravemo.exe", true, "espera antes,Dravemo tras,espera tras"},
          {"Dravemo", false, "espera tras"},
          {"calc.exe", true, "espera antes,espera tras"}}) {
        pasos.clear();
        // Without removing the last PDF, the opening wait of the next case would be noted as
        // "tras".
        QFile::remove(impresora.archivoPdf);
        dm->Pref.OpenBoxPrg = QString::fromLatin1(programa);
        EXPECT_TRUE(ImprimeRecibo(*dm, n, primera));
        EXPECT_EQ(pasos.join(u','), QString::fromUtf8(esperado)) << programa << primera;
    }
    // Two first prints wait one second before printing and three prints wait two seconds after it:
    // 2000 + 6000 = 8000 milliseconds at least.
    EXPECT_GT(relojMs, 2 * 1000 + 3 * 2000);
    DataMain::instalaImpresionRecibos(nullptr);
    // Text taken from a PDF is broken up by its layout; joining the blanks lets phrases of several
    // words be found.
    const QString texto = textoPdf(impresora.archivoPdf).simplified();
    for (const char *parte :
         {"CH-77", "BANCO TRES", "$500.00", "400.00", "CUATROCIENTOS DÓLARES 00/100 USD", "Cheques Dólares"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(parte))) << parte << "\n" << texto.toStdString();
}

// Company 1 ends up with peso cheques 1 and 2 and dollar cheque 3, and company 2 with its own
// cheque 1, so a mix-up of kind or company would show in the counts.
TEST_F(CambioChequeTest, LaVentanaDeCobroMuestraElTipoElegidoYCobraLaSeleccion)
{
    registra(kChequePesos, 100, 0);
    registra(kChequePesos, 1200.5, 0);
    registra(kChequeDolares, 100, 0);
    dm->EmpresaActiva = 2; // another company's cheque is neither shown nor collected
    registra(kChequePesos, 50, 0);
    dm->EmpresaActiva = 1;
    inserta(QStringLiteral("tCliente"),
            {{"NumEmp", 1}, {"ClaveCliente", "00000001"}, {"Nombre", "ANA"}, {"ApellidoPaterno", "RUIZ"}});
    TfrmCobroCheq w;
    EXPECT_EQ(w.modeloPendientes()->rowCount(), 0) << "nothing shows until a kind is chosen";
    w.btCobrar->click();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No se agregaron Cheques para Cobrar."));
    w.cbTipos->setCurrentIndex(w.cbTipos->findData(kChequePesos));
    w.CargaCheques();
    EXPECT_EQ(w.modeloPendientes()->rowCount(), 2);
    // Adding all and then one again must still leave two rows and a total of 100 + 1200.50 =
    // 1,300.50.
    w.btAgregarTodos->click();
    w.btAgregar->click();
    EXPECT_EQ(w.modeloSeleccion()->rowCount(), 2);
    EXPECT_EQ(w.lbTotal->text(), QStringLiteral("1,300.50"));
    // Both grids name the cheque's bank and its owner.
    for (db::DatasetModel *m : {w.modeloPendientes(), w.modeloSeleccion()}) {
        QStringList fila;
        for (int i = 0; i < m->columnCount(); ++i)
            fila << m->headerData(i, Qt::Horizontal).toString() + u'=' + m->data(m->index(0, i)).toString();
        EXPECT_TRUE(fila.contains(QStringLiteral("Banco=BANCO TRES"))) << fila.join(u'|').toStdString();
        EXPECT_TRUE(fila.contains(QStringLiteral("Usuario=ANA RUIZ"))) << fila.join(u'|').toStdString();
    }
    // The collect button opens a modal date window and does not return until it closes, so the
    // answer is queued beforehand and runs inside that window's own event loop.
    QTimer::singleShot(0, [] {
        if (auto *fecha = qobject_cast<TfrmCapFecha *>(QApplication::activeModalWidget())) {
            EXPECT_EQ(fecha->windowTitle(), QStringLiteral("Fecha de Cobro de Cheques."));
            fecha->PonFechaEscrita(kLunes);
            fecha->btAceptar->click();
        }
    });
    dialogos.esperaConfirma(true, QStringLiteral("Se generará el Cobro por: 1,300.50\rde los Documentos del Tipo: "
                                                 "Cheques M.N.\r\r¿Es correcto?"));
    w.btCobrar->click();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Se Cobraron correctamente 2 Cheques."))
        << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(w.modeloPendientes()->rowCount(), 0);
    EXPECT_EQ(w.lbTotal->text(), QStringLiteral("0.00"));
    EXPECT_TRUE(w.btCobrar->isEnabled());
    // Cheque 3 is the dollar one, which was not on display; the number 1 read next is that of
    // company 2, the same number as a cheque just collected in company 1.
    EXPECT_FALSE(Lee(*dm, 3)->cobrado);
    dm->EmpresaActiva = 2;
    EXPECT_FALSE(Lee(*dm, 1)->cobrado);

    // A cashier collects; a person who only looks chooses a kind, looks and closes.
    dm->EmpresaActiva = 1;
    // Level 2 is a cashier and level 3 a person who only looks. The level is set before each
    // window is built.
    for (const auto &[nivel, cobra] : {std::pair{2, true}, {3, false}}) {
        dm->NivelEmpActual = nivel;
        TfrmCobroCheq v;
        for (QPushButton *b : {v.btAgregar, v.btAgregarTodos, v.btQuitar, v.btQuitarTodos, v.btCobrar})
            EXPECT_EQ(b->isEnabled(), cobra) << nivel << " " << b->objectName().toStdString();
        EXPECT_TRUE(v.cbTipos->isEnabled()) << nivel;
        EXPECT_TRUE(v.btCerrar->isEnabled()) << nivel;
    }
}

// The exchange window over the fixture's data: ANA RUIZ as the customer the search finds, the
// lists answering as `listas` says, the receipt's runs, pauses and drawer recorded in order.
class VentanaCambioTest : public CambioChequeTest
{
protected:
    // Adds to the base fixture whatever a window would otherwise ask of a person or a device.
    // These replacements point to members of this object, and TearDown takes them away.
    void SetUp() override
    {
        CambioChequeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        inserta(QStringLiteral("tCliente"), {{"NumEmp", 1},
                                             {"ClaveCliente", "00000001"},
                                             {"Nombre", "ANA"},
                                             {"ApellidoPaterno", "RUIZ"},
                                             {"Ident", "INE-77"}});
        dm->Pref.DivisaDoctoDefault = kChequeDolares;
        dm->Pref.ComisCambCheqDefault = 2;
        dm->Pref.OpenBoxPrg = QStringLiteral("Dravemo");
        dm->Pref.PausaShowRpt = 1;
        dm->Pref.PausaPrn = 1;
        dm->PonServicioListas(&listas);
        TfrmChqCamb::buscaUsuario() = [this](QWidget *, const QString &texto) {
            buscados << texto;
            return elegido;
        };
        // The waits advance a clock of the test, and a run of them is noted once, so the expected
        // steps do not depend on how often the printer checks the time.
        impresora.reloj = [this] { return relojMs; };
        impresora.alEsperar = [this] {
            relojMs += 1000;
            if (pasos.isEmpty() || pasos.last() != u"espera")
                pasos << QStringLiteral("espera");
        };
        // No report is rendered: the run is kept with its data and reported as printed, which lets
        // a test look at the template and the row it was given.
        impresora.ejecutaPlantilla = [this](const ImpresoraRecibos::Corrida &c, QString &) {
            corridas << c;
            pasos << QStringLiteral("imprime");
            return true;
        };
        impresora.iniciaCajon = [this](const QString &programa) { pasos << programa; };
        DataMain::instalaImpresionRecibos(&impresora);
    }
    void TearDown() override
    {
        // The window goes first, while the printer, the search and the data module it uses are
        // still in place. If a test has already deleted it, the pointer is null and this does
        // nothing.
        delete ventana.data();
        DataMain::instalaImpresionRecibos(nullptr);
        TfrmChqCamb::buscaUsuario() = {};
        // When the base SetUp was skipped or failed there may be no data module to clear.
        if (dm)
            dm->PonServicioListas(nullptr);
        CambioChequeTest::TearDown();
    }
    // Opens a window and keeps it in ventana, which holds just one: a test that wants another
    // deletes the current one first. Waiting for it to be active matters because the keyboard
    // tests rely on real focus.
    TfrmChqCamb &abre()
    {
        ventana = new TfrmChqCamb;
        ventana->show();
        QApplication::setActiveWindow(ventana);
        EXPECT_TRUE(QTest::qWaitForWindowActive(ventana));
        return *ventana;
    }
    // A new exchange typed into the panel, dated Monday, for the customer the search finds.
    void captura(TfrmChqCamb &w, const char *valor, const char *noDocto)
    {
        // The date field is emptied before its digits are typed, so they do not mix with what it
        // held. The customer search comes last, and its answer is whatever elegido says, not the
        // text that was typed.
        w.btNuevo->click();
        QTest::keyClicks(w.edValorDocto, QString::fromLatin1(valor));
        QTest::keyClicks(w.edNoDocto, QString::fromLatin1(noDocto));
        w.cbBancos->setCurrentIndex(w.cbBancos->findData(3));
        w.edFecha->clear();
        QTest::keyClicks(w.edFecha, kLunes.toString(QStringLiteral("ddMMyyyy")));
        w.edBuscaUsr->setText(QStringLiteral("ANA"));
        w.btBuscaUsr->click();
    }

    // Answers for the customer's screening; the cheque's own screening still goes through criba,
    // so each can be made to hit separately.
    ListasConRespuesta listas;
    // What the customer search returns. A test changes it before calling captura to have a
    // different customer chosen.
    QString elegido = QStringLiteral("00000001");
    QStringList buscados;
    ImpresoraRecibos impresora;
    qint64 relojMs = 0;
    QList<ImpresoraRecibos::Corrida> corridas;
    QStringList pasos;
    // Becomes null by itself when the window is deleted, so deleting it again in TearDown is
    // harmless.
    QPointer<TfrmChqCamb> ventana;
};

// The whole path of one exchange by keyboard: focus from field to field, the amounts, the
// customer's alert, the registration, the receipt and the state in which the window is left.
TEST_F(VentanaCambioTest, UnCambioCapturadoConElTecladoEscribeSusMovimientosYSuRecibo)
{
    // The customer is on a list: the alert is shown and the exchange goes on.
    listas.codigo = 6;
    listas.motivo = QStringLiteral("SDN");
    ASSERT_TRUE(QDir().mkpath(dm->RutaImagenes));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(dm->RutaImagenes + QStringLiteral("/Foto_Cred.bmp"), "BMP"));
    // The main window's wait goes once the window is up.
    (new TfrmWait)->MuestraEspera(QStringLiteral("Cambios de Cheques..."));
    TfrmChqCamb &w = abre();
    EXPECT_TRUE(!frmWait() || !frmWait()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w.btNuevo);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Cambio de Cheques con Comisión"));
    QTest::keyClick(w.btNuevo, Qt::Key_Space);
    EXPECT_EQ(w.txStatus->text(), QStringLiteral("NUEVO"));
    EXPECT_EQ(w.cbTipoDocto->currentText(), QStringLiteral("(CHDLS) Cheques Dólares"));
    // Enter walks the panel; what is typed at each step, and the caption lit while there.
    const struct
    {
        const char *control, *tecleado;
    } pasosCaptura[] = {{"edValorDocto", "300"},
                        {"cbTipoDocto", ""},
                        {"edPorcComis", ""},
                        {"edCantComis", ""},
                        {"edNoDocto", "CH-1"},
                        {"cbBancos", ""},
                        {"edBeneficiario", "JUAN PAGADO"},
                        {"edBuscaUsr", "ANA"}};
    // The focused widget is asked for anew at each step, so the keys go where the window really
    // put the focus and a wrong jump stops the test at once.
    for (const auto &p : pasosCaptura) {
        QWidget *foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        ASSERT_EQ(foco->objectName(), QLatin1String(p.control));
        // A field and its caption share a name after the two-letter prefix, as edValorDocto and
        // lbValorDocto do; a control without such a label is passed over.
        if (auto *l = w.findChild<QLabel *>(QStringLiteral("lb") + foco->objectName().mid(2))) {
            EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(255, 255, 0)) << p.control;
        }
        if (foco == w.cbBancos)
            w.cbBancos->setCurrentIndex(w.cbBancos->findData(3));
        QTest::keyClicks(foco, QString::fromLatin1(p.tecleado));
        QTest::keyClick(foco, Qt::Key_Return);
    }
    EXPECT_EQ(w.edCantComis->text(), QStringLiteral("6.00"));
    EXPECT_EQ(w.txCantidadPagar->text(), QStringLiteral("294.00"));
    EXPECT_EQ(buscados, QStringList{QStringLiteral("ANA")});
    EXPECT_EQ(w.txNombre->text(), QStringLiteral("ANA RUIZ"));
    // Without pictures of her own she shows the default photo.
    EXPECT_FALSE(w.imgFoto->pixmap().isNull());
    ASSERT_FALSE(dialogos.mensajes().isEmpty());
    EXPECT_TRUE(dialogos.mensajes().last().startsWith(u"Alerta Crítica\r\r\rEl Usuario: ANA\rse encuentra en la "
                                                      u"lista\rOFAC o de Alto Riesgo.\rPor el Motivo: SDN"))
        << dialogos.mensajes().last().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), w.btImprimir);
    // The date last, and from it straight to "&Imprimir".
    w.edFecha->setFocus();
    w.edFecha->clear();
    QTest::keyClicks(w.edFecha, kLunes.toString(QStringLiteral("ddMMyyyy")));
    QTest::keyClick(w.edFecha, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), w.btImprimir);
    QTest::keyClick(w.btImprimir, Qt::Key_Space);

    // The 294 dollars fit in the first purchase of 300, so the cost is a plain 17.00 with nothing
    // taken from the purchase at 18.
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("Se generó correctamente la Salida de Caja en ") + NombreDivisaRel(*dm, kChequeDolares));
    // 300 at 2 %: 6.00 of commission and 294.00 dollars paid at the first purchase's 17.00.
    EXPECT_EQ(movimientos(), QStringList({
                                 "E|1|1|10060|294.00|17.00|0|||0|D|Cambio de Cheque con Comisión.|",
                                 "I|1|20|10060|294.00|17.00|0|E|1|1|D|Cambio de Cheque con Comisión.|",
                                 "I|2|20|10030|6.00|17.00|0|||0|D|*Comisión por Cambio de Cheques.|",
                             }));
    const auto c = Lee(*dm, 1);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->fecha, kLunes);
    EXPECT_EQ(c->claveCliente, QStringLiteral("00000001"));
    EXPECT_EQ(c->noDocto, QStringLiteral("CH-1"));
    EXPECT_EQ(c->numeroBanco, 3);
    EXPECT_EQ(c->beneficiario, QStringLiteral("JUAN PAGADO"));
    EXPECT_DOUBLE_EQ(c->porcComis, 2);
    // The list's hit wrote no alert.
    EXPECT_EQ(cuenta(QStringLiteral("tRelevan")), 0);
    // One copy of the receipt, the drawer after it, then the wait after the copy.
    ASSERT_EQ(corridas.size(), 1);
    EXPECT_EQ(corridas[0].plantilla, QStringLiteral("RCHCA102.RPT"));
    EXPECT_EQ(corridas[0].fila.value(QStringLiteral("Numero")).toInt(), 1);
    // The wait for PausaShowRpt comes before the copy, the drawer right after it and the wait for
    // PausaPrn at the end.
    EXPECT_EQ(pasos, QStringList({"espera", "imprime", "Dravemo", "espera"}));
    EXPECT_EQ(w.txStatus->text(), QStringLiteral("IMPRESO"));
    EXPECT_EQ(w.modelo()->rowCount(), 1);
    EXPECT_EQ(w.modelo()->data(w.modelo()->index(0, 6)).toString(), QStringLiteral("ANA RUIZ"));
    // The wait window took the activation meanwhile; the window's own focus is on "Nue&vo".
    EXPECT_EQ(w.focusWidget(), w.btNuevo);
    EXPECT_FALSE(w.pnDatos->isEnabled());
}

// The two kinds of refusal happen at different moments: the general public is turned away at the
// search, and a listed cheque only when the person tries to print.
TEST_F(VentanaCambioTest, ElPublicoEnGeneralYUnChequeBoletinadoNoEscribenNada)
{
    criba.insert(QStringLiteral("BOLETINADO"), 4);
    criba.insert(QStringLiteral("SIN-LISTAS"), -1);
    // A null aviso means the search accepts the customer, and then the name must be on display;
    // with a notice, the name stays empty.
    const struct
    {
        const char *cliente, *noDocto, *aviso, *rechazo, *foco;
    } casos[] = {
        {"10000000", "CH-1", "No es posible seleccionar el Cliente: 10000000", "Debe dar el Usuario.", "edBuscaUsr"},
        {"00000001", "BOLETINADO", nullptr, "Alerta Crítica\r\rEl Documento: BOLETINADO\rse encuentra en la",
         "btCerrar"},
        // A cheque the lists could not screen is refused the same way.
        {"00000001", "SIN-LISTAS", nullptr, "Alerta Crítica\r\rEl Documento: SIN-LISTAS", "btCerrar"},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.noDocto);
        // Each case has a fresh window, deleted at the end of the loop, so no captured data passes
        // from one to the next.
        TfrmChqCamb &w = abre();
        elegido = QString::fromLatin1(k.cliente);
        captura(w, "400", k.noDocto);
        if (k.aviso) {
            EXPECT_EQ(dialogos.mensajes().last(), QString::fromUtf8(k.aviso));
        }
        EXPECT_TRUE(w.txNombre->text().isEmpty() == (k.aviso != nullptr));
        w.btImprimir->click();
        EXPECT_TRUE(dialogos.mensajes().last().startsWith(QString::fromUtf8(k.rechazo)))
            << dialogos.mensajes().last().toStdString();
        ASSERT_NE(w.focusWidget(), nullptr);
        EXPECT_EQ(w.focusWidget()->objectName(), QLatin1String(k.foco));
        EXPECT_TRUE(w.Insertando()) << "the capture stays for another try";
        EXPECT_TRUE(w.btImprimir->isEnabled());
        EXPECT_TRUE(movimientos().isEmpty());
        EXPECT_EQ(cuenta(QStringLiteral("tCheqCambio")), 0);
        EXPECT_TRUE(corridas.isEmpty());
        delete ventana.data();
    }
    EXPECT_TRUE(AlertaDocumento(QStringLiteral("X")).endsWith(u"No es posible realizar el Cambio de Cheque."));
}

// Reprinting depends on the level of whoever authorizes it, not merely on the authorization being
// granted.
TEST_F(VentanaCambioTest, LaReimpresionDeUnCajeroPideAutorizacionYNoAbreElCajon)
{
    // A cashier captures and registers as anybody does.
    dm->NivelEmpActual = 2;
    TfrmChqCamb &w = abre();
    captura(w, "400", "CH-1");
    w.btImprimir->click();
    ASSERT_EQ(cuenta(QStringLiteral("tCheqCambio")), 1);
    // The steps of the original print are dropped here, but its run is still counted in corridas,
    // which is why the counts below start from 1.
    pasos.clear();
    dm->Pref.AutorReImp = 1;
    QStringList pedidas;
    // The answer below reads this variable by reference, so changing it between two clicks changes
    // who authorizes.
    int nivelAutorizador = 2;
    w.preguntas.autoriza = [&](const QString &motivo, bool pideMotivo, int &nivel, QString &) {
        pedidas << motivo + (pideMotivo ? QStringLiteral(" con motivo") : QString());
        nivel = nivelAutorizador;
        return true;
    };
    const QString pregunta = QStringLiteral("El Documento de la Operación con el Folio: 1\rya fué impreso,\r\r¿desea "
                                            "volver a imprimirlo?");
    // A cashier authorized by another cashier prints nothing; by a supervisor, one copy without
    // the first print's wait and without the drawer.
    dialogos.esperaConfirma(true, pregunta);
    w.btImprimir->click();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Solo las Personas con Nivel Responsable o Acceso "
                                                         "Total\restán autorizadas a Re-Imprimir Recibos."));
    // The one run is the original receipt: authorization was granted, but by someone of level 2.
    EXPECT_EQ(corridas.size(), 1);
    nivelAutorizador = 1;
    dialogos.esperaConfirma(true, pregunta);
    w.btImprimir->click();
    EXPECT_EQ(corridas.size(), 2);
    EXPECT_EQ(pasos, QStringList({"imprime", "espera"}));
    EXPECT_EQ(pedidas, QStringList({"Re-imprimir Operación.", "Re-imprimir Operación."}));
    // Declined, or by a supervisor, nothing is asked of anybody else.
    dialogos.esperaConfirma(false, pregunta);
    w.btImprimir->click();
    dm->NivelEmpActual = 1;
    dialogos.esperaConfirma(true, pregunta);
    w.btImprimir->click();
    // Three runs: the original, the reprint authorized by a supervisor and the supervisor's own.
    // The refused and the declined attempts add none.
    EXPECT_EQ(corridas.size(), 3);
    EXPECT_EQ(pedidas.size(), 2);
    EXPECT_EQ(pasos.count(QStringLiteral("Dravemo")), 0);
}

// Takes one exchange through its states from the buttons, checking after each step the message,
// the status text and which buttons remain available.
TEST_F(VentanaCambioTest, MarcarDeshacerElCobroYCancelarDesdeLaVentana)
{
    TfrmChqCamb &w = abre();
    captura(w, "400", "CH-1");
    w.btImprimir->click();
    ASSERT_EQ(cuenta(QStringLiteral("tCheqCambio")), 1);
    EXPECT_FALSE(w.btCancCobro->isEnabled());
    w.btMarcar->click();
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("La Operación de Cambio de Cheque ha sido marcada como Cobrada."));
    EXPECT_EQ(w.txStatus->text(), QStringLiteral("Cobrado o Depositado"));
    EXPECT_FALSE(w.btMarcar->isEnabled());
    EXPECT_TRUE(w.btCancCobro->isEnabled());
    // For a collected cheque the question before reprinting has a different text; it is declined
    // here, so nothing more is printed.
    dialogos.esperaConfirma(false, QStringLiteral("Folio: 1\rya fué cobrado o depositado,"));
    w.btImprimir->click();
    w.btCancelar->click();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible Cancelar una Operación\rde un Documento que "
                                                         "ya fué cobrado o depositado."));
    w.btCancCobro->click();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("El Cobro del Docto. ha sido cancelado correctamente."));
    EXPECT_EQ(w.txStatus->text(), QStringLiteral("IMPRESO"));

    // A cashier cancels with a supervisor's authorization and its reason.
    dm->NivelEmpActual = 2;
    QStringList pedidas;
    // Unlike a reprint, a cancellation asks for a reason as well, which the recorder notes as "con
    // motivo" and fills in through the last argument.
    w.preguntas.autoriza = [&](const QString &motivo, bool pideMotivo, int &nivel, QString &razon) {
        pedidas << motivo + (pideMotivo ? QStringLiteral(" con motivo") : QString());
        nivel = 1;
        razon = QStringLiteral("error de captura");
        return true;
    };
    dialogos.esperaConfirma(true, QStringLiteral("¿Está seguro de querer CANCELAR\rla Operación de Cambio de Cheque "
                                                 "con el Folio: 1 ?\rdel Usuario: ANA RUIZ"));
    w.btCancelar->click();
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("La Operación de Cambio de Cheque ha sido cancelada correctamente."));
    EXPECT_EQ(pedidas, QStringList{QStringLiteral("Cancelar una Operación. con motivo")});
    EXPECT_EQ(w.txStatus->text(), QStringLiteral("CANCELADO"));
    // The exit, the entry and the commission: the mark put on and taken off earlier added no
    // movements.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Cancelado = ?"), {true}), 3);
    w.btImprimir->click();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible imprimir una Operación cancelada."));
    w.btMarcar->click();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible modificar una Operación cancelada."));

    // The folio search takes numbers only.
    QTest::keyClicks(w.edBuscaFolio, QStringLiteral("uno"));
    QTest::keyClick(w.edBuscaFolio, Qt::Key_Return);
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Debe escribir un Número"));
    EXPECT_TRUE(w.edBuscaFolio->text().isEmpty());

    // A person who only looks neither captures, cancels nor marks, whatever a print did meanwhile.
    delete ventana.data();
    dm->NivelEmpActual = 3;
    TfrmChqCamb &consulta = abre();
    consulta.btImprimir->click();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible imprimir una Operación cancelada."));
    for (QPushButton *b : {consulta.btNuevo, consulta.btCancelar, consulta.btMarcar, consulta.btCancCobro})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // Printing remains enabled for someone who only looks, so the cancelled exchange is refused by
    // the message and not by a disabled button.
    EXPECT_TRUE(consulta.btImprimir->isEnabled());
}

// Two computers at once: registering for one company, each gets its own number; collecting one
// cheque, only one collection stands.
TEST_F(CambioChequeTest, DosComputadorasALaVez)
{
    // This is cheque 1 of the company, the number the other process collects, and the reason why
    // the two new registrations must get 2 and 3.
    const int n = registra(kChequePesos, 100, 0);
    for (const char *caso : {"registra", "cobra"}) {
        SCOPED_TRACE(caso);
        QProcess otra;
        QByteArray salida;
        // The case travels in an environment variable, which the child inherits, so it has to be
        // set before the process starts.
        qputenv("TAVRIN_CAMBIOCHEQUE_CASO", caso);
        // Returns once the child has written "lista", meaning it has opened the database and is
        // waiting for a line; starting it is slow and must not count as part of the race.
        ASSERT_TRUE(
            dmtest::otroProceso(otra, kOtraCaja, programa(), "CambioChequeOtraCaja.ActuaAlOirSigue", "lista", salida));
        // The child is released and this process acts at once, without waiting for it, so that
        // both operations can overlap.
        otra.write("sigue\n");
        otra.closeWriteChannel();
        int mio = 0;
        if (QByteArray(caso) == "registra")
            mio = registra(kChequePesos, 100, 0);
        else
            mio = CobraCheque(*dm, n, kLunes, QTime(12, 0)) == Cobro::Cobrado ? 1 : 0;
        ASSERT_TRUE(otra.waitForFinished(120000));
        // The output read while waiting for "lista" is kept and the rest added, since the child's
        // number comes at the end.
        salida += otra.readAllStandardOutput();
        ASSERT_EQ(otra.exitCode(), 0) << salida.toStdString();
        // The 7 skips the word "numero" and its space; the number runs to the end of that line.
        const int suyo = salida.mid(salida.indexOf("numero ") + 7).split('\n').value(0).toInt();
        // Either process may win, so the pair of numbers is compared as a set; two equal numbers
        // would leave a set of one and fail.
        if (QByteArray(caso) == "registra")
            EXPECT_EQ(QSet<int>({mio, suyo}), QSet<int>({2, 3})) << salida.toStdString();
        else
            EXPECT_EQ(mio + suyo, 1) << salida.toStdString();
    }
    qunsetenv("TAVRIN_CAMBIOCHEQUE_CASO");
    // One exit and one entry: the process that lost the collection wrote no movements.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Observaciones = 'Cobro de Cheque'")), 2);
}

} // namespace

// The other computer of the test above: it opens the same program folder, says it is ready,
// and registers an exchange or collects the first one when it reads a line.
TEST(CambioChequeOtraCaja, ActuaAlOirSigue)
{
    // The variable holds the program folder and is set for the child alone. In an ordinary run of
    // all the tests it is empty and this test is skipped.
    const QString carpeta = qEnvironmentVariable(kOtraCaja);
    if (carpeta.isEmpty())
        GTEST_SKIP() << "only as the child of DosComputadorasALaVez";
    ScriptedDialogs dialogos;
    ScopedDialogService servicio(dialogos);
    TdmMain dm;
    ASSERT_TRUE(dmtest::arrancaOtraComputadora(dm, carpeta, dialogos));
    dm.EmpresaActiva = 1;
    dm.ClaveEmpActual = QStringLiteral("CAJ2");
    // The employee and the computer differ from those of the fixture, while company and dates are
    // the same, so both processes compete for the same numbers.
    dm.NombreComputadora = QStringLiteral("CAJA2");
    dm.FechaUltCierre = kViernes;
    dm.FechaIniOps = QDate(2026, 1, 2);
    const bool cobra = qEnvironmentVariable("TAVRIN_CAMBIOCHEQUE_CASO") == QLatin1String("cobra");
    std::fputs("lista\n", stdout);
    // Output to a pipe is held in a buffer; without the flush the parent would keep waiting for a
    // word that had not been sent.
    std::fflush(stdout);
    char linea[16];
    // Blocks until the parent writes its line, which holds this process right before the operation
    // under test.
    ASSERT_TRUE(std::fgets(linea, sizeof linea, stdin));
    int numero = 0;
    if (cobra) {
        // The result is printed as 1 or 0, so the parent can add it to its own and expect exactly
        // 1.
        numero = CobraCheque(dm, 1, kLunes, QTime(12, 1)) == Cobro::Cobrado ? 1 : 0;
    } else {
        Cambio c;
        c.numeroDivisa = kChequePesos;
        c.fecha = kLunes;
        c.claveCliente = QStringLiteral("00000002");
        c.claveEmpCapt = dm.ClaveEmpActual;
        CambiaValor(c, 100);
        // Fatal, so that a failed registration ends the process with an error code and the parent
        // does not read a number that was not assigned.
        ASSERT_EQ(Registra(dm, c, QTime(10, 31)), Resultado::Hecho) << dialogos.textos().join(u'|').toStdString();
        numero = c.numero;
    }
    std::printf("numero %d\n", numero);
    std::fflush(stdout);
    // The data module is a local object, so the global pointer is cleared before it is destroyed.
    setDmMain(nullptr);
}
