// Sale (remate) and remission documents of stock articles: the price rule, the lines, what an
// apply writes for each kind, the cancellation that puts the articles back at their price, and
// the refusals of both.

#include "pawn/tests/existencia_fixture.h"
#include "pawn/ventaarts.h"

#include <QSqlQuery>

namespace {

using namespace VentaArts;
using existenciatest::kConsignatario;
using existenciatest::kHoy;

// Runs the price rule over a table of cases, each giving a cost, a price, the uncollected interest
// and whether that interest is enforced, with the verdict and the exact text expected. The rule
// reads no database, so this is a plain test without the fixture.
TEST(VentaArtsRegla, PrecioContraCostoEIntereses)
{
    const struct
    {
        // With 500, 525 and 100 the price leaves 25 over the cost, a quarter of the interest,
        // hence the 25% in the text. With 500, 500 and 100 nothing is left over, so the text says
        // the interest is not covered at all.
        double costo, precio, intereses;
        // Acceptance and text are independent: the 525 row is accepted and still carries a
        // warning, while the 500 row with the interest enforced gets its text as a refusal.
        bool forza, acepta;
        // An empty text means the rule has nothing to say, as when 600 covers 500 plus 50.
        QString texto;
    } casos[] = {
        {500, 600, 50, false, true, {}},
        {500, 499.99, 0, false, false, QStringLiteral("El Precio debe ser mayor o igual al Costo")},
        {500, 400, 0, true, false,
         QStringLiteral("El Precio debe ser mayor o igual al Costo\rmas los Intereses No Cobrados.")},
        {500, 525, 100, false, true,
         QStringLiteral("El Precio del Artículo solo le permite\rrecuperar el 25%\rde los Intereses No Cobrados.\r\rSi "
                        "desea recuperar todos los Intereses\raumente el Precio a: $600.00")},
        {500, 500, 100, true, false,
         QStringLiteral("El Precio del Artículo no alcanza a cubrir\rlos Intereses No Cobrados.\r\rPor lo menos deberá "
                        "aumentar el Precio a:\r$600.00 para recuperar todos los Intereses")},
    };
    for (const auto &c : casos) {
        const Regla r = ReglaPrecio(c.costo, c.precio, c.intereses, c.forza);
        // The price is printed on failure because it tells the rows of the table apart.
        EXPECT_EQ(r.acepta, c.acepta) << c.precio;
        EXPECT_EQ(r.texto, c.texto) << r.texto.toStdString();
    }
}

// Adds to the shared fixture a ready two-line document and two readers that turn rows of tMovtos
// and tRemates into short strings, so that a test can compare a whole state in one expectation.
class VentaArtsTest : public existenciatest::ExistenciaTest
{
protected:
    // Puts an article in stock. The company goes into both NumEmp and NEmpOrig, so the article
    // counts as that company's own; passing 2 gives one that the active company must not see.
    void articulo(const QString &codigo, double costo, double precio, const QString &grupo = QStringLiteral("100"),
                  int empresa = 1)
    {
        ExistenciaTest::articulo(
            codigo, costo, {{"Precio", precio}, {"ClaveGrupo", grupo}, {"NumEmp", empresa}, {"NEmpOrig", empresa}});
    }
    // A pending document holding the articles A (500, at 700) and B (300, at 300).
    int documento(const QString &tipo = QStringLiteral("R"))
    {
        // The stock price 650 differs on purpose from the 700 set on the line: after an apply the
        // stock shows 700, and after a cancellation 650 again.
        articulo(QStringLiteral("A"), 500, 650);
        articulo(QStringLiteral("B"), 300, 300);
        // std::get throws if Nuevo answers with a refusal text, so a document that cannot be
        // opened stops the test here.
        const int folio = std::get<int>(Nuevo(*dm, kHoy));
        // The type is set before the lines are added because Agrega runs the price rule for a
        // remate only.
        EXPECT_TRUE(PonTipo(*dm, folio, tipo));
        EXPECT_EQ(Agrega(*dm, folio, QStringLiteral("A")).lineas, 1);
        EXPECT_EQ(Agrega(*dm, folio, QStringLiteral("B")).lineas, 1);
        // CambiaPrecio refuses a remission, so there the line of A keeps 650.
        if (tipo == u"R") {
            EXPECT_TRUE(CambiaPrecio(*dm, folio, 1, 700).acepta);
        }
        return folio;
    }
    // Gives one string for each movement: type, currency number, concept and amount, followed by a
    // word for each flag that is set. An income and an exit with the same folio come out income
    // first, because Tipo is sorted downwards.
    QStringList movimientos()
    {
        QStringList m;
        dm->dbMain().forEach(
            QStringLiteral("SELECT Tipo, NumeroDivisa, ClaveConcepto, Cantidad, AfectaCaja, Sistema, EsCompl, "
                           "Cancelado FROM tMovtos ORDER BY Folio, Tipo DESC"),
            {}, [&](const QSqlQuery &q) {
                m << QStringLiteral("%1 %2 %3 %4%5%6%7%8")
                         .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              QString::number(q.value(3).toDouble(), 'f', 2),
                              q.value(4).toLongLong() ? QStringLiteral(" caja") : QString(),
                              q.value(5).toLongLong() ? QStringLiteral(" sistema") : QString(),
                              q.value(6).toLongLong() ? QStringLiteral(" compl") : QString(),
                              q.value(7).toLongLong() ? QStringLiteral(" cancelado") : QString());
            });
        return m;
    }
    // Gives the two flags and the price of an article, so "11 700.00" is held and sold at 700, "10
    // 20.00" is only held by a document and "00 650.00" is free. An unknown code gives an empty
    // string.
    QString stock(const QString &codigo)
    {
        QString r;
        dm->dbMain().forEach(QStringLiteral("SELECT PendVta, Vendido, Precio FROM tRemates WHERE Codigo = ?"), {codigo},
                             [&](const QSqlQuery &q) {
                                 r = QStringLiteral("%1%2 %3")
                                         .arg(q.value(0).toString(), q.value(1).toString())
                                         .arg(q.value(2).toDouble(), 0, 'f', 2);
                             });
        return r;
    }
};

// Follows a remate of 1000 over a cost of 800 through its apply and its cancellation, comparing
// movements, links and stock after each.
TEST_F(VentaArtsTest, UnRemateConMargenYSuCancelacion)
{
    const int folio = documento();
    auto d = Lee(*dm, folio);
    EXPECT_DOUBLE_EQ(d->importe, 1000);
    EXPECT_DOUBLE_EQ(d->totCosto, 800);
    EXPECT_EQ(TextoEstado(*d), QStringLiteral("PENDIENTE"));
    // No value means no objection, which is why the test checks has_value for the good case and
    // dereferences the text for a refusal.
    ASSERT_FALSE(RevisaAplicacion(*dm, folio).has_value());
    const Aplicacion a = Aplica(*dm, folio, QTime(12, 0));
    ASSERT_TRUE(a.hecho);
    // The cost of 800 comes in through the cash and leaves the stock; the 200 over the cost is a
    // separate income under its own concept.
    EXPECT_EQ(movimientos(),
              QStringList({QStringLiteral("I 0 10010 800.00 caja sistema compl"), QStringLiteral("E 8 10010 800.00"),
                           QStringLiteral("I 0 10028 200.00 caja sistema")}));
    d = Lee(*dm, folio);
    EXPECT_TRUE(d->aplicado);
    EXPECT_EQ(d->folIngr, a.folIngr);
    // The exit written between the two incomes does not use up an income folio, so the commission
    // takes the number right after the first income.
    EXPECT_EQ(d->folComis, a.folIngr + 1);
    EXPECT_EQ(d->tipoComis, QStringLiteral("I"));
    EXPECT_EQ(stock(QStringLiteral("A")), QStringLiteral("11 700.00"));
    EXPECT_EQ(*RevisaAplicacion(*dm, folio),
              QStringLiteral("No es posible Aplicar un Remate o Remisión que ya fué aplicado."));

    ASSERT_FALSE(RevisaCancelacion(*dm, folio).has_value());
    ASSERT_TRUE(Cancela(*dm, folio));
    // The price returns to 650 from the line's PrecioAnt, not from the 700 the remate was made at.
    EXPECT_EQ(stock(QStringLiteral("A")), QStringLiteral("00 650.00"));
    EXPECT_EQ(stock(QStringLiteral("B")), QStringLiteral("00 300.00"));
    // A cancellation deletes no movement: the same three rows stay, each with the flag set.
    EXPECT_EQ(movimientos(), QStringList({QStringLiteral("I 0 10010 800.00 caja sistema compl cancelado"),
                                          QStringLiteral("E 8 10010 800.00 cancelado"),
                                          QStringLiteral("I 0 10028 200.00 caja sistema cancelado")}));
    EXPECT_EQ(*RevisaCancelacion(*dm, folio), QStringLiteral("El Remate No. %1\rya esta Cancelado.").arg(folio));
}

// With price and cost both at 500 the margin is zero, so just the income and the exit are written
// and the commission folio keeps the -1 of a document without one.
TEST_F(VentaArtsTest, UnRemateAlCostoNoLlevaComision)
{
    articulo(QStringLiteral("A"), 500, 500);
    // A new document starts as a remate, so no type has to be set here.
    const int folio = std::get<int>(Nuevo(*dm, kHoy));
    ASSERT_EQ(Agrega(*dm, folio, QStringLiteral("A")).lineas, 1);
    ASSERT_TRUE(Aplica(*dm, folio, QTime(12, 0)).hecho);
    EXPECT_EQ(movimientos().size(), 2);
    EXPECT_EQ(Lee(*dm, folio)->folComis, -1);
}

// A remission moves its articles at cost and charges them to the customer's account, so its
// movements lack the cash flag and its amounts ignore the line prices 650 and 300.
TEST_F(VentaArtsTest, UnaRemisionCargaElCostoALaCuentaDelUsuario)
{
    const int folio = documento(QStringLiteral("E"));
    // The document still has the general public as its customer, the value Nuevo gives it, and a
    // remission needs somebody to charge.
    EXPECT_EQ(*RevisaAplicacion(*dm, folio),
              QStringLiteral("Una Remisión no puede realizarse\rcon el \"Público en General\".\r\rDeberá seleccionar "
                             "otro Usuario."));
    ASSERT_TRUE(PonCliente(*dm, folio, kConsignatario));
    const Aplicacion a = Aplica(*dm, folio, QTime(12, 0));
    ASSERT_TRUE(a.hecho);
    // The 800 are the costs 500 and 300. The 3 of the income is the customer's group, which a
    // remission uses as the currency number.
    EXPECT_EQ(movimientos(),
              QStringList({QStringLiteral("I 3 10009 800.00 sistema compl"), QStringLiteral("E 8 10010 800.00")}));
    // The stock keeps its price: a remission is charged at cost.
    EXPECT_EQ(stock(QStringLiteral("A")), QStringLiteral("11 650.00"));
    // Reads the customer's account entry back as one string. It keeps the last row read, which is
    // enough while the test leaves a single entry for this customer.
    const auto entrada = [&] {
        QString e;
        dm->dbMain().forEach(QStringLiteral("SELECT Folio, Tipo, Cantidad, Concepto, FolMovto, Cancelado FROM "
                                            "tIngEgrCltes WHERE ClaveCliente = ?"),
                             {kConsignatario}, [&](const QSqlQuery &q) {
                                 e = QStringLiteral("%1 %2 %3 %4 %5 %6")
                                         .arg(q.value(0).toString(), q.value(1).toString(),
                                              QString::number(q.value(2).toDouble(), 'f', 2), q.value(3).toString(),
                                              q.value(4).toString(), q.value(5).toString());
                             });
        return e;
    };
    // For a remission folComis holds the folio of the account entry and not that of a movement.
    EXPECT_EQ(entrada(), QStringLiteral("%1 E 800.00 Remisión de Artículos por Cobrar. -1 0").arg(a.folComis));
    EXPECT_EQ(Lee(*dm, folio)->tipoComis, QStringLiteral("E"));
    EXPECT_EQ(dm->dbMain()
                  .scalar(QStringLiteral("SELECT IncEnEdoCta FROM tCliente WHERE ClaveCliente = ?"), {kConsignatario})
                  .toInt(),
              1);
    ASSERT_TRUE(Cancela(*dm, folio));
    // The account entry stays with its folio and amount; its last figure alone turns from 0 to 1.
    EXPECT_EQ(entrada(), QStringLiteral("%1 E 800.00 Remisión de Artículos por Cobrar. -1 1").arg(a.folComis));
    EXPECT_EQ(*RevisaCancelacion(*dm, folio), QStringLiteral("La Remisión No. %1\rya esta Cancelada.").arg(folio));
}

// Checks that an article belongs to one open document at a time, that adding all of them skips
// what the rule refuses or another company owns, and that deleting a line or cancelling frees the
// article.
TEST_F(VentaArtsTest, LasLineasTomanCadaArticuloUnaSolaVez)
{
    articulo(QStringLiteral("A"), 500, 650);
    articulo(QStringLiteral("C"), 10, 20, QStringLiteral("200"));
    articulo(QStringLiteral("D"), 10, 5);                            // refused by the price rule
    articulo(QStringLiteral("E"), 10, 20, QStringLiteral("100"), 2); // another company's
    const int uno = std::get<int>(Nuevo(*dm, kHoy));
    EXPECT_EQ(Agrega(*dm, uno, QStringLiteral("A")).lineas, 1);
    // The first add marked A as held, so the second finds it no longer listed and adds nothing.
    EXPECT_EQ(Agrega(*dm, uno, QStringLiteral("A")).lineas, 0);
    // A second document can be opened only once the last one is printed; the flag is set directly
    // to get past that.
    dm->dbMain().exec(QStringLiteral("UPDATE tVtasArts SET Impreso = 1 WHERE Folio = ?"), {uno});
    const int dos = std::get<int>(Nuevo(*dm, kHoy));
    EXPECT_EQ(Agrega(*dm, dos, QStringLiteral("A")).lineas, 0);
    // Empty criteria ask for no group. A is held by the first document, D costs 10 against a price
    // of 5 and E is of company 2, so C is the one line added.
    const Agregado todos = AgregaTodos(*dm, dos, {});
    EXPECT_EQ(todos.lineas, 1);
    EXPECT_EQ(todos.avisos, QStringList({QStringLiteral("El Precio debe ser mayor o igual al Costo")}));
    EXPECT_EQ(stock(QStringLiteral("C")), QStringLiteral("10 20.00"));
    EXPECT_EQ(stock(QStringLiteral("D")), QStringLiteral("00 5.00"));
    EXPECT_EQ(cuenta(QStringLiteral("tPartsVtaArts"), QStringLiteral("Codigo = 'E'")), 0);

    // Printing does not close a document to changes: it is neither applied nor cancelled, so its
    // line can still go.
    ASSERT_TRUE(BorraLinea(*dm, uno, 1));
    EXPECT_EQ(stock(QStringLiteral("A")), QStringLiteral("00 650.00"));
    EXPECT_DOUBLE_EQ(Lee(*dm, uno)->importe, 0);
    EXPECT_DOUBLE_EQ(Lee(*dm, uno)->totCosto, 0);
    // A document never applied only gives its articles back.
    ASSERT_TRUE(Cancela(*dm, dos));
    EXPECT_EQ(stock(QStringLiteral("C")), QStringLiteral("00 20.00"));
    // Neither document was applied, so there was nothing to write in the movements.
    EXPECT_TRUE(movimientos().isEmpty());
}

// Walks through the refusals by changing one condition at a time: an unprinted document, a closed
// day, a paid article, a document without lines and one that does not exist.
TEST_F(VentaArtsTest, LosRechazosDeNuevoAplicarYCancelar)
{
    const int folio = documento();
    int pendiente = 0;
    EXPECT_EQ(std::get<QString>(Nuevo(*dm, kHoy, &pendiente)),
              QStringLiteral("No es posible agregar un Remate o Remisión nuevo\rmientras este Pendiente de Imprimir la "
                             "anterior\r(Remate Folio: %1).\r\rDeberá Imprimir o Cancelar dicho Remate.")
                  .arg(folio));
    // Besides the text, the caller gets the folio of the document in the way.
    EXPECT_EQ(pendiente, folio);

    // The day of the last close itself counts as closed, so a document of the same day can be
    // neither applied nor cancelled.
    dm->FechaUltCierre = kHoy;
    EXPECT_EQ(*RevisaAplicacion(*dm, folio), QStringLiteral("No es posible registrar Información en un día ya "
                                                            "cerrado.\rCambie la Fecha del Remate o Remisión."));
    EXPECT_TRUE(RevisaCancelacion(*dm, folio)->startsWith(u"No es posible Cancelar un Remate o Remisión que\r"));
    // Moving the close to the day before opens the document's day again for the steps below.
    dm->FechaUltCierre = kHoy.addDays(-1);

    ASSERT_TRUE(Aplica(*dm, folio, QTime(12, 0)).hecho);
    dm->dbMain().exec(QStringLiteral("UPDATE tRemates SET Pagado = 1 WHERE Codigo = 'B'"));
    EXPECT_EQ(*RevisaCancelacion(*dm, folio),
              QStringLiteral("No es Posible Cancelar el Remate porque\rel Artículo: B\rya fué Pagado."));
    // Cancela is called in spite of the refusal to show that it holds by itself: one of the two
    // articles can be freed, the count does not match and the change to A is undone too.
    EXPECT_FALSE(Cancela(*dm, folio));
    EXPECT_EQ(stock(QStringLiteral("A")), QStringLiteral("11 700.00"));
    EXPECT_FALSE(Lee(*dm, folio)->cancelado);

    dm->dbMain().exec(QStringLiteral("UPDATE tVtasArts SET Impreso = 1 WHERE Folio = ?"), {folio});
    const int vacio = std::get<int>(Nuevo(*dm, kHoy));
    EXPECT_EQ(*RevisaAplicacion(*dm, vacio), QStringLiteral("Debe registrar por lo menos un Artículo."));
    // The folio after the newest one belongs to no document, which gives the refusal for a missing
    // one.
    EXPECT_EQ(*RevisaAplicacion(*dm, vacio + 1),
              QStringLiteral("Debe seleccionar un Remate o Remisión para poder Aplicarlo."));
}

} // namespace
