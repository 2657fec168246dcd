// Payment to a consignor of the received articles sold: the selection kept on this computer,
// the cash exit, its counterpart and the account entry of one payment, and a selection that
// another till paid or whose sale it cancelled.

#include "pawn/pagoarticulos.h"
#include "pawn/tests/existencia_fixture.h"

#include <QSqlQuery>

namespace {

using namespace PagoArticulos;
using existenciatest::kConsignatario;
using existenciatest::kHoy;

// Checks, against a database, how a consignor is paid for sold articles through the PagoArticulos
// calls. The fixture starts with two sold articles, R1 and R2, and an unsold one, R3; the tests
// then fill the selection, pay it and read back what was written. Agrega or AgregaTodos must come
// before Paga, which works on the selection stored for the consignor and takes no list of
// articles. Both tests use escrito, which turns cash movements and account entries into lines of
// text, so that one comparison covers the amounts, the flags and the absence of extra rows.
class PagoArticulosTest : public existenciatest::ExistenciaTest
{
protected:
    void SetUp() override
    {
        ExistenciaTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that method alone, so it has to
        // be tested here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        vendido(QStringLiteral("R1"), 100, true);
        vendido(QStringLiteral("R2"), 250.50, true);
        vendido(QStringLiteral("R3"), 40, false);
    }
    void vendido(const QString &codigo, double costo, bool vendido)
    {
        // The price is twice the cost, so a payment worked out from the price would show up as a
        // doubled total.
        articulo(codigo, costo, {{"Precio", costo * 2}, {"PendVta", vendido}, {"Vendido", vendido}});
    }
    QStringList escrito()
    {
        QStringList r;
        dm->dbMain().forEach(QStringLiteral("SELECT Tipo, NumeroDivisa, Cantidad, AfectaCaja, EsCompl, Observaciones "
                                            "FROM tMovtos ORDER BY Folio, Tipo"),
                             {}, [&](const QSqlQuery &q) {
                                 r << QStringLiteral("%1 %2 %3 %4%5 %6")
                                          .arg(q.value(0).toString(), q.value(1).toString(),
                                               QString::number(q.value(2).toDouble(), 'f', 2), q.value(3).toString(),
                                               q.value(4).toString(), q.value(5).toString());
                             });
        dm->dbMain().forEach(QStringLiteral("SELECT Tipo, Cantidad, Concepto, FolMovto FROM tIngEgrCltes"), {},
                             [&](const QSqlQuery &q) {
                                 r << QStringLiteral("cuenta %1 %2 %3 %4")
                                          .arg(q.value(0).toString(), QString::number(q.value(1).toDouble(), 'f', 2),
                                               q.value(2).toString(), q.value(3).toString());
                             });
        return r;
    }
    qint64 pagados() { return cuenta(QStringLiteral("tRemates"), QStringLiteral("Pagado = 1")); }
};

TEST_F(PagoArticulosTest, UnPagoPorTodoLoSeleccionado)
{
    // R3 is refused because it is not sold. With R1 already chosen, AgregaTodos adds just R2 and
    // returns 1: the number added, not the size of the selection.
    EXPECT_FALSE(Agrega(*dm, kConsignatario, QStringLiteral("R3")));
    EXPECT_TRUE(Agrega(*dm, kConsignatario, QStringLiteral("R1")));
    EXPECT_EQ(AgregaTodos(*dm, kConsignatario), 1);
    int cuantos = 0;
    EXPECT_DOUBLE_EQ(Total(*dm, kConsignatario, &cuantos), 350.50);
    EXPECT_EQ(cuantos, 2);

    const Pago p = Paga(*dm, kConsignatario, kHoy, QTime(13, 0));
    ASSERT_TRUE(p.hecho) << p.mensaje.toStdString();
    EXPECT_DOUBLE_EQ(p.total, 350.50);
    EXPECT_EQ(escrito(), QStringList({QStringLiteral("E 0 350.50 11 Pago de Artículos vendidos, ROSA"),
                                      QStringLiteral("I 3 350.50 00 Pago de Artículos vendidos, ROSA"),
                                      QStringLiteral("cuenta E 350.50 Pago de Artículos vendidos -1")}))
        << escrito().join(u'|').toStdString();
    EXPECT_EQ(pagados(), 2);
    EXPECT_DOUBLE_EQ(Total(*dm, kConsignatario, &cuantos), 0);
    // The first payment emptied the selection, so a second one is refused and cannot pay the same
    // articles twice.
    EXPECT_EQ(Paga(*dm, kConsignatario, kHoy, QTime(13, 0)).mensaje,
              QStringLiteral("No se agregaron Artículos para pagar."));
}

TEST_F(PagoArticulosTest, UnaSeleccionQueOtraCajaCambioNoSePaga)
{
    const struct
    {
        const char *cambio;
    } casos[] = {
        {"UPDATE tRemates SET Vendido = 0, PendVta = 0 WHERE Codigo = 'R2'"}, // the sale was cancelled
        {"UPDATE tRemates SET Pagado = 1 WHERE Codigo = 'R2'"},               // paid at another till
    };
    for (const auto &c : casos) {
        // Puts the three articles back to sold and unpaid, R3 included, which undoes the change
        // made by the previous case.
        dm->dbMain().exec(QStringLiteral("UPDATE tRemates SET Vendido = 1, PendVta = 1, Pagado = 0"));
        // The refused payment of the previous case leaves its selection behind; without clearing
        // it AgregaTodos would have nothing to add and would not return 3.
        QuitaTodos(*dm, kConsignatario);
        ASSERT_EQ(AgregaTodos(*dm, kConsignatario), 3);
        dm->dbMain().exec(QString::fromLatin1(c.cambio));
        const Pago p = Paga(*dm, kConsignatario, kHoy, QTime(13, 0));
        EXPECT_FALSE(p.hecho);
        EXPECT_EQ(p.mensaje, QStringLiteral("No es posible pagar el Artículo: R2\rporque ya fué Pagado o su Venta fué "
                                            "Cancelada."))
            << c.cambio;
        EXPECT_TRUE(escrito().isEmpty()) << c.cambio;
        // The one paid article expected in the second case is R2, marked by the case's own UPDATE;
        // R1 and R3 stay unpaid although they could have been paid.
        EXPECT_EQ(pagados(), QByteArray(c.cambio).contains("Pagado") ? 1 : 0);
        EXPECT_DOUBLE_EQ(Total(*dm, kConsignatario), 390.50) << "the selection stays";
    }
}

} // namespace
