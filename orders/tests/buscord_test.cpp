// The order search: the first field that holds the text decides, an order is listed once, the
// order window's filter chooses the orders searched, and the window hands back the order chosen
// or says that none was.

#include "ordenes_fixture.h"

#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "orders/buscord.h"
#include "orders/busquedaordenes.h"
#include "orders/ordenes.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

namespace {

using namespace ordenestest;
using BusquedaOrdenes::Campo;

// The seven orders are built so that a wrong filter or a repeated listing shows up as an extra
// code in tOrdFound, which encontradas() reads after a search.
class BuscOrdTest : public OrdenesTest
{
protected:
    void SetUp() override
    {
        OrdenesTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so without this
        // check the inserts below would run on a fixture that was never completed.
        if (IsSkipped() || HasFatalFailure())
            return;
        orden("A-1"); // Juan, sent by PEDRO SOLIS from ZAPOPAN
        orden("A-2", {{"ClaveCliente", kAna}, {"Remitente", "LUIS MORA"}, {"CdOrigen", "0001"}});
        // The text solis is in both the sender and the code of this order, yet it must appear
        // once, under Remitente.
        orden("SOLIS-9", {{"ClaveCliente", kAna}, {"Remitente", "MARTA SOLIS"}}); // sender and code
        // PAG-1, CAN-1 and PRO-1 share the sender JUANITA, which also contains juan, so a plain
        // search for juan proves that their states keep them out.
        orden("PAG-1", {{"ClaveCliente", kAna}, {"Remitente", "JUANITA"}, {"Pagado", true}});
        orden("CAN-1", {{"ClaveCliente", kAna}, {"Remitente", "JUANITA"}, {"Cancelado", true}});
        orden("PRO-1", {{"Remitente", "JUANITA"}, {"Procesado", true}});
        orden("OTRA-1", {{"NumEmp", 2}});
    }
    BusquedaOrdenes::Filtro filtro(bool pagadas = false, bool canceladas = false) { return {1, pagadas, canceladas}; }
    // Sorting by code makes the comparison independent of the order in which the search stored its
    // hits. The rows must be those of the latest search alone, since the tests do not clear the
    // table between cases.
    QStringList encontradas()
    {
        QStringList codigos;
        dm->dbLocal().forEach(QStringLiteral("SELECT Codigo FROM tOrdFound ORDER BY Codigo"), {},
                              [&](const QSqlQuery &q) { codigos << q.value(0).toString(); });
        return codigos;
    }
};

TEST_F(BuscOrdTest, TheFirstFieldThatHoldsTheTextDecidesAndEachOrderIsListedOnce)
{
    // campos has one entry per order found, so solis gives Remitente twice, for A-1 and SOLIS-9.
    // The texts are lower case although the data is upper case. The last case expects an empty
    // list, which is still a successful search.
    const struct
    {
        const char *texto;
        QStringList codigos;
        QList<Campo> campos;
    } casos[] = {
        {"juan", {"A-1"}, {Campo::Beneficiario}},
        {"ife-44", {"A-1"}, {Campo::Ident}},
        {"solis", {"A-1", "SOLIS-9"}, {Campo::Remitente, Campo::Remitente}},
        {"guadalajara", {"A-2"}, {Campo::CiudadOrigen}},
        {"a-2", {"A-2"}, {Campo::Codigo}},
        {"100%", {}, {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        const auto campos = BusquedaOrdenes::Busca(*dm, QString::fromLatin1(c.texto), filtro());
        // A null result would mean the search itself failed; it has to be ruled out before campos
        // is dereferenced.
        ASSERT_TRUE(campos);
        EXPECT_EQ(*campos, c.campos);
        EXPECT_EQ(encontradas(), c.codigos);
    }
    EXPECT_EQ(BusquedaOrdenes::Aviso(Campo::Remitente), QStringLiteral("Se encontró Remitente..."));
}

TEST_F(BuscOrdTest, PaidAndCancelledOrdersAreSearchedOnlyWhenTicked)
{
    // PRO-1 has the same sender but is in none of the expected lists, so ticking both boxes still
    // does not bring in a processed order.
    const struct
    {
        bool pagadas, canceladas;
        QStringList codigos;
    } casos[] = {
        {false, false, {}}, {true, false, {"PAG-1"}}, {false, true, {"CAN-1"}}, {true, true, {"CAN-1", "PAG-1"}}};
    for (const auto &c : casos) {
        ASSERT_TRUE(BusquedaOrdenes::Busca(*dm, QStringLiteral("JUANITA"), filtro(c.pagadas, c.canceladas)));
        EXPECT_EQ(encontradas(), c.codigos) << c.pagadas << c.canceladas;
    }
}

TEST_F(BuscOrdTest, TheOrderWindowGoesToTheOrderChosenAndAnEmptyResultSelectsNothing)
{
    bool vista = false;
    QTimer vigia;
    vigia.setInterval(5);
    // The timer is needed because the search window is operated while btBuscarClick is still
    // running. A tick acts only once a visible search window has rows, so earlier ticks do
    // nothing.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<TfrmBuscOrd *>(w); b && b->isVisible() && b->modelo->rowCount() > 0) {
                vista = true;
                EXPECT_EQ(b->encontradas(), QList<Campo>{Campo::Codigo});
                b->btSeleccionarClick();
            }
    });
    conVentana([&](TfrmOrdenes &w) {
        vigia.start();
        w.edBusca->setText(QStringLiteral("a-2"));
        w.btBuscarClick();
        vigia.stop();
        // Without this check the test could not tell a choice made in the search window from an
        // order that was current for some other reason.
        EXPECT_TRUE(vista);
        const auto o = w.actual();
        ASSERT_TRUE(o);
        EXPECT_EQ(o->codigo, QStringLiteral("A-2"));
    });

    // This window is driven directly, without being shown. With no row found, selecting must give
    // the message and must not close the dialog as accepted.
    TfrmBuscOrd b(filtro());
    b.edBusca->setText(QStringLiteral("NADIE"));
    b.EjecutaBusqueda();
    b.btSeleccionarClick();
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("No ha seleccionado ninguna Orden\rdeberá realizar otra búsqueda con otro criterio."));
    EXPECT_FALSE(b.result() == QDialog::Accepted);
}

} // namespace
