// A pawn ticket from capture to issue and cancellation: the item's loan and code, the rate of
// a term, the appraisal from the lower base price, the two linked cash rows with the
// interest at maturity and the minimum rate, a failed write that leaves nothing, and the
// cancellation's refusals.

#include "pawn/artxempe.h"
#include "pawn/boletaempeno.h"
#include "shell/tests/catalogo_fixture.h"

#include "core/db/datasetmodel.h"
#include "core/db/money.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

namespace {

using namespace BoletaEmpeno;

TEST(BoletaEmpenoCalculo, ImporteDeUnaPartidaRedondeaLaMitadAlPar)
{
    // Exact halves go to the even neighbour: 2.5 x 125 = 312.5 gives 312, 3.5 gives 4 and 4.5 also
    // gives 4. Anything past the half goes up, as 4.51 to 5, and 0.3 falls to 0.
    const struct
    {
        double peso, precio, importe;
    } casos[] = {{10.5, 100, 1050}, {2.5, 125, 312}, {3.5, 1, 4}, {4.5, 1, 4}, {4.51, 1, 5}, {0.1, 3, 0}};
    for (const auto &c : casos)
        EXPECT_EQ(ImportePartida(c.peso, c.precio), c.importe) << c.peso << " x " << c.precio;
}

TEST(BoletaEmpenoCalculo, CodigoDeLaPartidaVacioCuandoUnaParteNoCabe)
{
    // The code is three zero-padded fields of 3, 7 and 2 digits: 001, 0000025 and 03. The second
    // line fills each field to its limit, and the next three exceed one field at a time, since a
    // longer code would no longer split at fixed places.
    EXPECT_EQ(CodigoPartida(1, 25, 3), QStringLiteral("001000002503"));
    EXPECT_EQ(CodigoPartida(999, 9999999, 99), QStringLiteral("999999999999"));
    EXPECT_TRUE(CodigoPartida(1000, 1, 1).isEmpty());
    EXPECT_TRUE(CodigoPartida(1, 10000000, 1).isEmpty());
    EXPECT_TRUE(CodigoPartida(1, 1, 100).isEmpty());
}

TEST(BoletaEmpenoCalculo, ElPlazoEligeLaTasa)
{
    // The last argument of the call, 24, is the first term in days that takes the monthly rate: 23
    // days still gives the daily 0.5 and 24 gives 10. A term of zero days has no rate at all.
    const struct
    {
        int dias;
        double porc;
        bool mensual;
    } casos[] = {{0, 0, false}, {23, 0.5, false}, {24, 10, true}, {30, 10, true}};
    for (const auto &c : casos) {
        const Tasa t = TasaDelPlazo(c.dias, 0.5, 10, 24);
        EXPECT_EQ(t.porcComis, c.porc) << c.dias;
        EXPECT_EQ(t.esMensual, c.mensual) << c.dias;
    }
}

TEST(BoletaEmpenoCalculo, ImporteFueraDelTopeONegativoSeRechaza)
{
    // The limit is 10 x 150 = 1500 and is itself allowed; one cent more is refused. A third
    // argument of 0 means no limit, so 99999 passes, yet a negative amount is still refused.
    EXPECT_FALSE(RevisaImporte(10, 1500, 150).has_value());
    EXPECT_TRUE(
        RevisaImporte(10, 1500.01, 150)->startsWith(u"El Importe a prestar por el Artículo\rno puede ser mayor a "));
    EXPECT_FALSE(RevisaImporte(10, 99999, 0).has_value());
    EXPECT_EQ(*RevisaImporte(10, -1, 0),
              QStringLiteral("El Importe a prestar por el Artículo\rno puede ser negativo."));
}

// Prepares a company with one product group and one product, and an open working date, so that
// each test needs only a call to boleta to have a ticket it can issue.
class BoletaEmpenoTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before dm is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->EmpresaActiva = 1;
        // Today must lie after the last close, or cancelling a ticket of today would be refused.
        dm->FechaUltCierre = hoy.addDays(-1);
        // The appraisal adds this percentage: a value of 100 is appraised at 150.
        dm->Pref.PorcAvaluo = 50;
        grupo(0);
        inserta(QStringLiteral("tProds"), {{"ClaveProd", "1000"},
                                           {"Producto", "ANILLO"},
                                           {"ClaveGrupo", "100"},
                                           {"PrecioBase", QVariant::fromValue(db::Money::fromUnits(100))}});
    }
    // Replaces the only group, so a test may call it again to change the base loan without a
    // duplicate key. The amount is given in units and stored as ten-thousandths, rounded because a
    // double such as 1000.01 has no exact binary form.
    void grupo(double prestamoBase)
    {
        dm->dbMain().exec(QStringLiteral("DELETE FROM tGrpProd"));
        inserta(QStringLiteral("tGrpProd"),
                {{"ClaveGrupo", "100"},
                 {"Grupo", "ORO"},
                 {"PorcComisDiaria", 0.25},
                 {"PorcComisMens", 10.0},
                 {"PorcComisMin", 0.1},
                 {"PrestamoBase", QVariant::fromValue(db::Money::fromRaw(std::llround(prestamoBase * 10000)))},
                 {"DiasPlazo", 7},
                 {"ClaveUni", "100"}});
    }
    // A pending ticket of 7 days at 0.25 % a day with one item lending `importe`.
    int boleta(double importe, int numero = 0)
    {
        // Number 0 lets Nueva assign the next free one; any other number is taken as given.
        const int n = Nueva(*dm, {numero, hoy, QStringLiteral("00000001"), QStringLiteral("100"), 7, 0.25, false});
        EXPECT_GT(AgregaPartida(*dm, n, {QStringLiteral("1000"), QStringLiteral("ANILLO"), importe, 1, importe, 1}), 0);
        return n;
    }
    QVariant campo(const QString &sql, const QVariantList &params) { return dm->dbMain().scalar(sql, params); }
    // Money columns come back as ten-thousandths, hence the division. The column name is placed in
    // the text because SQL cannot bind identifiers, so pass only literals here.
    double pesos(const QString &columna, int numero)
    {
        return campo(QStringLiteral("SELECT %1 FROM tEmpenos WHERE NumEmp = 1 AND Numero = ?").arg(columna), {numero})
                   .toLongLong() /
               10000.0;
    }
    int status(int numero)
    {
        return campo(QStringLiteral("SELECT Status FROM tEmpenos WHERE NumEmp = 1 AND Numero = ?"), {numero}).toInt();
    }
    const QDate hoy = QDate::currentDate();
};

// Follows one ticket through adding, changing and deleting items, checking after each step that
// the loan and the appraisal on the ticket match its items.
TEST_F(BoletaEmpenoTest, ElAvaluoTomaElMenorPrecioBaseYSeRecalculaAlBorrar)
{
    const int n = Nueva(*dm, {0, hoy, QStringLiteral("00000001"), QStringLiteral("100"), 7, 0.25, false});
    EXPECT_EQ(n, 1);
    const int p1 = AgregaPartida(*dm, n, {QStringLiteral("1000"), {}, 120, 10, 1200, 10});
    const int p2 = AgregaPartida(*dm, n, {QStringLiteral("1000"), {}, 80, 2, 160, 2});
    EXPECT_EQ(p1, 1);
    EXPECT_EQ(p2, 2);
    EXPECT_DOUBLE_EQ(pesos(QStringLiteral("Importe"), n), 1360);
    // The lower of the item's price and the product's base price of 100 counts. The first item,
    // priced 120, gives 100 x 10 x 1.5 = 1500; the second, priced 80, gives 80 x 2 x 1.5 = 240.
    EXPECT_DOUBLE_EQ(pesos(QStringLiteral("Avaluo"), n), 1500 + 240);
    // Company 1, ticket 1 and item 2 give 001, 0000001 and 02.
    EXPECT_EQ(campo(QStringLiteral("SELECT Codigo FROM tPartidasEmpeno WHERE Posicion = 2"), {}).toString(),
              QStringLiteral("001000000102"));
    // A change keeps the item's place and code and recomputes the ticket.
    ASSERT_TRUE(CambiaPartida(*dm, n, p2, {QStringLiteral("1000"), {}, 80, 3, 240, 3}));
    EXPECT_DOUBLE_EQ(pesos(QStringLiteral("Importe"), n), 1440);
    EXPECT_DOUBLE_EQ(pesos(QStringLiteral("Avaluo"), n), 1500 + 360);
    EXPECT_EQ(campo(QStringLiteral("SELECT Codigo FROM tPartidasEmpeno WHERE Posicion = 2"), {}).toString(),
              QStringLiteral("001000000102"));
    // The ticket has no item 3, so the change reports false instead of adding one.
    EXPECT_FALSE(CambiaPartida(*dm, n, 3, {QStringLiteral("1000"), {}, 80, 3, 240, 3}));
    ASSERT_TRUE(BorraPartida(*dm, n, p2));
    EXPECT_DOUBLE_EQ(pesos(QStringLiteral("Importe"), n), 1200);
    EXPECT_DOUBLE_EQ(pesos(QStringLiteral("Avaluo"), n), 1500);
    EXPECT_EQ(boleta(10), 2);
    EXPECT_EQ(boleta(10, 500), 500);
}

TEST_F(BoletaEmpenoTest, LaEmisionEscribeLaSalidaYSuEntradaEnlazadasConLosInteresesAlVencimiento)
{
    // The loan of 1234 lies above this base loan, so the ticket keeps its own daily rate.
    grupo(100);
    const int n = boleta(1234);
    Emision e;
    ASSERT_EQ(Emite(*dm, n, QTime(10, 30), e), Resultado::Hecho);
    EXPECT_FALSE(e.comisionMinima);
    // 1234 x 0.25 % x 7 days = 21.595, rounded to 21.60. The interest is stored apart: the capital
    // balance starts at the bare 1234.
    EXPECT_DOUBLE_EQ(e.intereses, 21.6);
    EXPECT_DOUBLE_EQ(pesos(QStringLiteral("Intereses"), n), 21.6);
    EXPECT_DOUBLE_EQ(pesos(QStringLiteral("SaldoCapital"), n), 1234);
    EXPECT_EQ(status(n), Impreso);

    QStringList filas;
    dm->dbMain().forEach(QStringLiteral("SELECT Tipo, Folio, NumeroDivisa, Cantidad, AfectaCaja, Sistema, FolioCompl, "
                                        "TipoCompl, EsCompl, FormaCompl, ClaveConcepto, Observaciones FROM tMovtos "
                                        "ORDER BY Tipo"),
                         {}, [&](const QSqlQuery &q) {
                             QStringList f;
                             for (int i = 0; i < 12; ++i)
                                 f << q.value(i).toString();
                             filas << f.join(u'|');
                         });
    const QString e1 = QString::number(e.folioE), i1 = QString::number(e.folioI);
    EXPECT_EQ(filas,
              QStringList({QStringLiteral("E|%1|0|1234|1|1|%2|I|1|F|10007|Préstamo por el Empeño No. 1").arg(e1, i1),
                           QStringLiteral("I|%1|5|1234|0|0|%2|E|0|F|10007|Préstamo por el Empeño No. 1").arg(i1, e1)}));
    // The log takes one line for the ticket and one for its single item, in that order.
    Bitacora(*dm, n, true);
    const QStringList lineas = bitacora();
    ASSERT_EQ(lineas.size(), 2);
    EXPECT_TRUE(lineas.at(0).contains(u"tEmpenos", Qt::CaseInsensitive)) << lineas.at(0).toStdString();
    EXPECT_TRUE(lineas.at(1).contains(u"tPartidasEmpeno", Qt::CaseInsensitive)) << lineas.at(1).toStdString();
    // A second issue must be refused, or the loan would leave the till twice.
    EXPECT_EQ(Emite(*dm, n, QTime(10, 31), e), Resultado::NoPendiente);
    const int vacia = Nueva(*dm, {0, hoy, QStringLiteral("00000001"), QStringLiteral("100"), 7, 0.25, false});
    EXPECT_EQ(Emite(*dm, vacia, QTime(10, 31), e), Resultado::SinPartidas);
}

TEST_F(BoletaEmpenoTest, UnPrestamoHastaElPrestamoBaseTomaLaComisionMinima)
{
    // The base loan is included in the minimum: exactly 1000 takes the group's 0.1, and 1000.01
    // keeps the 0.25 the ticket was captured with.
    const struct
    {
        double importe;
        bool minima;
        double porc;
    } casos[] = {{1000, true, 0.1}, {1000.01, false, 0.25}};
    for (const auto &c : casos) {
        grupo(1000);
        const int n = boleta(c.importe);
        EXPECT_EQ(UsaComisionMinima(*dm, n), c.minima) << c.importe;
        Emision e;
        ASSERT_EQ(Emite(*dm, n, QTime(9, 0), e), Resultado::Hecho);
        EXPECT_EQ(e.comisionMinima, c.minima) << c.importe;
        // The issue stores the rate it really applied over the captured one, and the flag beside
        // it tells why the two differ.
        EXPECT_DOUBLE_EQ(campo(QStringLiteral("SELECT PorcComis FROM tEmpenos WHERE Numero = ?"), {n}).toDouble(),
                         c.porc);
        EXPECT_EQ(campo(QStringLiteral("SELECT SeUsoComisMin FROM tEmpenos WHERE Numero = ?"), {n}).toInt(),
                  c.minima ? 1 : 0);
    }
}

TEST_F(BoletaEmpenoTest, UnaEntradaQueNoSeGrabaNoDejaNadaYLaBoletaSiguePendiente)
{
    const int n = boleta(500);
    // The two databases need different trigger definitions: PostgreSQL runs a separate function,
    // while SQLite takes the body inline.
    const bool pg = esPostgres();
    if (pg) {
        dm->dbMain().exec(QStringLiteral("CREATE OR REPLACE FUNCTION falla_entrada() RETURNS trigger AS $$ BEGIN "
                                         "RAISE EXCEPTION 'falla'; END $$ LANGUAGE plpgsql"));
        dm->dbMain().exec(QStringLiteral("CREATE TRIGGER falla_entrada BEFORE INSERT ON tMovtos FOR EACH ROW WHEN "
                                         "(NEW.Tipo = 'I') EXECUTE FUNCTION falla_entrada()"));
    } else {
        dm->dbMain().exec(QStringLiteral("CREATE TRIGGER falla_entrada BEFORE INSERT ON tMovtos WHEN NEW.Tipo = 'I' "
                                         "BEGIN SELECT RAISE(ABORT, 'falla'); END"));
    }
    Emision e;
    EXPECT_EQ(Emite(*dm, n, QTime(9, 0), e), Resultado::Falla);
    dm->dbMain().exec(pg ? QStringLiteral("DROP TRIGGER falla_entrada ON tMovtos")
                         : QStringLiteral("DROP TRIGGER falla_entrada"));
    // PostgreSQL refuses to drop a function that a trigger still uses, so the trigger goes first.
    if (pg)
        dm->dbMain().exec(QStringLiteral("DROP FUNCTION falla_entrada()"));
    EXPECT_EQ(status(n), Pendiente);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
    // The same ticket can be issued once the cause is gone, which shows that the failed attempt
    // left it usable.
    EXPECT_EQ(Emite(*dm, n, QTime(9, 1), e), Resultado::Hecho);
}

// Takes one ticket through the refusals in turn, each one lifted before the next is tried, until
// the cancellation goes through.
TEST_F(BoletaEmpenoTest, LaCancelacionSeNiegaConPagosYMarcaAmbasFilas)
{
    const int n = boleta(500);
    EXPECT_EQ(*RevisaCancelacion(*dm, n), QStringLiteral("No es posible cancelar un Empeño Pendiente de Impresión."));
    Emision e;
    ASSERT_EQ(Emite(*dm, n, QTime(9, 0), e), Resultado::Hecho);
    // An issued ticket's items stay as they are.
    const Partida otra{QStringLiteral("1000"), {}, 80, 3, 240, 3};
    // A refused item gives position 0, as real positions start at 1.
    EXPECT_EQ(AgregaPartida(*dm, n, otra), 0);
    EXPECT_FALSE(CambiaPartida(*dm, n, 1, otra));
    EXPECT_FALSE(BorraPartida(*dm, n, 1));
    inserta(QStringLiteral("tPagEmpe"), {{"NumEmp", 1}, {"Posicion", 1}, {"Numero", n}, {"Cancelado", false}});
    EXPECT_EQ(*RevisaCancelacion(*dm, n), QStringLiteral("No es posible Cancelar un Empeño que tiene Pagos"));
    // Cancela applies the refusals itself, so a caller that skips RevisaCancelacion still cannot
    // cancel a ticket with payments.
    EXPECT_EQ(Cancela(*dm, n), Resultado::Falla);
    // Cancelled payments no longer stand in the way; only a live one does.
    dm->dbMain().exec(QStringLiteral("UPDATE tPagEmpe SET Cancelado = 1"));
    EXPECT_FALSE(RevisaCancelacion(*dm, n).has_value());
    // The ticket is dated today, so closing today puts it in a closed day. The date is set back
    // afterwards, or the cancellation below would fail.
    dm->FechaUltCierre = hoy;
    EXPECT_TRUE(
        RevisaCancelacion(*dm, n)->startsWith(u"No es posible Cancelar Empeños que\rpertenecen a un día ya cerrado"));
    dm->FechaUltCierre = hoy.addDays(-1);
    ASSERT_EQ(Cancela(*dm, n), Resultado::Hecho);
    EXPECT_EQ(status(n), Cancelado);
    // Both linked rows are marked rather than deleted. Marking only one would leave the till and
    // the pawn account apart.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Cancelado = 1")), 2);
    EXPECT_EQ(*RevisaCancelacion(*dm, n), QStringLiteral("El Empeño ya esta Cancelado."));
}

TEST_F(BoletaEmpenoTest, LaVentanaDeArticulosMuestraLasPartidasDeLaBoleta)
{
    const int n = boleta(1050);
    AgregaPartida(*dm, n, {QStringLiteral("1000"), QStringLiteral("CADENA"), 125, 2.5, 312, 2.5});
    // Belongs to a second ticket and must not appear: the window is expected to list two rows, not
    // three.
    boleta(99);
    TfrmArtXEmpe w(n, QStringLiteral("(ABC123) PEÑA LUNA"));
    EXPECT_EQ(w.lblNumero->text(), QStringLiteral("1"));
    EXPECT_EQ(w.lblUsuario->text(), QStringLiteral("(ABC123) PEÑA LUNA"));
    ASSERT_EQ(w.modelo()->rowCount(), 2);
    // The first column joins the product's key and name, while the third shows the description
    // typed for the item, which may differ from the product's name.
    EXPECT_EQ(w.modelo()->index(0, 0).data().toString(), QStringLiteral("(1000) ANILLO"));
    EXPECT_EQ(w.modelo()->index(1, 2).data().toString(), QStringLiteral("CADENA"));
    // The buttons move the grid's current row, here to the last and back by one. The window need
    // not be shown, as click() works on a hidden button.
    w.btUltimo->click();
    EXPECT_EQ(w.grdArticulos->currentIndex().row(), 1);
    w.btAnterior->click();
    EXPECT_EQ(w.grdArticulos->currentIndex().row(), 0);
}

} // namespace
