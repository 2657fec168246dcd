// Service receipts typed offline and registered as one reception: the batch's totals and
// commission rate, the rows it writes, the days it refuses, and that each company's receipts
// and a settlement selection of the same computer stay apart.

#include "servicios_fixture.h"

#include "cash/campofecha.h"
#include "orders/edocompany.h"
#include "orders/servicioslinea.h"
#include "orders/servlin.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace serviciostest;
using ServiciosLinea::Recibo;

// Adds the typing of offline receipts to the services fixture. Receipts live in the local table
// tTempServs until they are registered, next to the settlement selections, and Uso separates them.
class ServiciosLineaTest : public ServiciosTest
{
protected:
    // Types one receipt as the window would: Nuevo numbers it and proposes the company's
    // commission, which stays unless another is given, and Graba stores it.
    void captura(int compania, double cantidad, std::optional<double> comision = {})
    {
        Recibo r = ServiciosLinea::Nuevo(*dm, compania, efectivotest::kOperacion);
        r.cantidad = cantidad;
        if (comision)
            r.comision = *comision;
        ServiciosLinea::Graba(*dm, r);
    }
    int locales(int uso)
    {
        return dm->dbLocal().scalar(QStringLiteral("SELECT COUNT(*) FROM tTempServs WHERE Uso = ?"), {uso}).toInt();
    }
};

// A batch becomes one service that carries the total amount and a single rate. Each case types its
// receipts, checks the totals before registering, and then checks that the stored service, the
// cash rows and the ledger agree with them.
TEST_F(ServiciosLineaTest, ABatchRegistersOneServiceOfItsTotalsWithItsCashRowsCommissionAndLedger)
{
    const struct
    {
        const char *nombre;
        int compania;
        QList<QPair<double, double>> recibos; // amount and commission; a negative commission keeps the company's
        // For a flat company the rate is the whole commission, 3 x 5 = 15. For a percentage it is
        // the average weighted by amount: 3.5 x 100 / 150 = 2.333..., not the mean of the typed
        // rates.
        double cantidad, comision, tasa;
        QStringList filas;
        bool conComision;
    } casos[] = {
        {"flat",
         8,
         {{100, -1}, {200, -1}, {300, -1}},
         600,
         15,
         15,
         {"E 1 4 10006 600.00000 0 1 I 1 8 10000000 0", "I 1 0 10006 600.00000 1 1 E 0 8 10000000 0",
          "I 2 0 10025 15.00000 1 - - 0 8 10000000 0"},
         true},
        {"percentage",
         7,
         {{100, 2}, {50, 3}, {0, 9}},
         150,
         3.5,
         3.5 * 100 / 150,
         {"E 1 4 10006 150.00000 0 1 I 1 7 10000000 0", "I 1 0 10006 150.00000 1 1 E 0 7 10000000 0",
          "I 2 0 10025 3.50000 1 - - 0 7 10000000 0"},
         true},
        {"no commission",
         10,
         {{80, -1}, {20, -1}},
         100,
         0,
         0,
         {"E 1 4 10006 100.00000 0 1 I 1 10 10000000 0", "I 1 0 10006 100.00000 1 1 E 0 10 10000000 0"},
         false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Cash and ledger rows are cleared so that folios restart at 1 for every case, as the
        // expected rows assume.
        dm->dbMain().exec(QStringLiteral("DELETE FROM tMovtos"));
        dm->dbMain().exec(QStringLiteral("DELETE FROM tInEgCompany"));
        // A negative commission in the table becomes "not given", so captura leaves the company's
        // own in place.
        for (const auto &[cantidad, comision] : c.recibos)
            captura(c.compania, cantidad, comision < 0 ? std::nullopt : std::optional<double>(comision));
        const bool porcentaje = c.compania == 7;
        // In the percentage case the commission is added up receipt by receipt: 2 % of 100 is 2, 3
        // % of 50 is 1.5, and 9 % of 0 is nothing, 3.5 in all.
        const auto t = ServiciosLinea::CalculaTotales(*dm, c.compania, porcentaje);
        EXPECT_EQ(t.recibos, c.recibos.size()) << "a receipt of nothing counts";
        EXPECT_DOUBLE_EQ(t.cantidad, c.cantidad);
        EXPECT_DOUBLE_EQ(t.comision, c.comision);
        EXPECT_DOUBLE_EQ(t.importe, c.cantidad + c.comision);
        EXPECT_DOUBLE_EQ(ServiciosLinea::Tasa(t, porcentaje), c.tasa);

        const auto r = ServiciosLinea::Registra(*dm, c.compania, efectivotest::kOperacion, QTime(9, 30));
        ASSERT_TRUE(r) << r.rechazo.toStdString();
        EXPECT_EQ(operaciones(), c.filas);
        const auto s = Servicios::Lee(*dm, r.servicio.numero);
        ASSERT_TRUE(s);
        EXPECT_DOUBLE_EQ(s->cantidad, c.cantidad);
        EXPECT_DOUBLE_EQ(s->comision, c.tasa);
        EXPECT_EQ(s->esPorcentaje, porcentaje);
        // The reception's own formula on the batch's rate gives the batch's commission back.
        EXPECT_DOUBLE_EQ(Servicios::ComisCalc(*s), c.comision);
        // The remarks record how many receipts were merged, the only trace of them on the service
        // once they are deleted. The receipt of amount 0 is counted too.
        EXPECT_EQ(s->observaciones, QStringLiteral("%1 Recibo(s).").arg(c.recibos.size()));
        EXPECT_EQ(s->claveCliente, QStringLiteral("10000000"));
        EXPECT_EQ(s->folioComis, c.conComision ? 2 : -1);
        EXPECT_EQ(s->fecha, efectivotest::kOperacion);
        const auto m = EdoCompany::LeePorFolio(*dm, QStringLiteral("I"), 1);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->codigo, QString::number(s->numero));
        EXPECT_EQ(m->observaciones, s->observaciones);
        EXPECT_DOUBLE_EQ(m->cantidad, c.cantidad);
        EXPECT_EQ(ServiciosLinea::Recibos(*dm, c.compania).size(), 0) << "registered receipts go";
    }
    // Reads the rows of the last case, company 10. The receipt count goes to the service and the
    // ledger, while the cash row keeps the default text.
    EXPECT_EQ(dm->dbMain()
                  .scalar(QStringLiteral("SELECT Observaciones FROM tMovtos WHERE Tipo = 'E' AND Folio = 1"))
                  .toString(),
              QStringLiteral("Recp. de Pago de Servicios, TELEFONOS"));
}

// Covers the numbering first, then the three ways a registration can end: refused for its date,
// failed while writing, and done. After the first two the typed receipts must still be there.
TEST_F(ServiciosLineaTest, ReceiptsAreNumberedPerCompanyAndComputerAndABatchOnAClosedDayIsRefused)
{
    // The companies are typed alternately so that the shared counter shows: the receipts get 1, 2
    // and 3, and company 7 is left with 1 and 3.
    captura(7, 10);
    captura(8, 20);
    captura(7, 30);
    const auto siete = ServiciosLinea::Recibos(*dm, 7);
    ASSERT_EQ(siete.size(), 2);
    EXPECT_EQ(siete.at(0).numero, 1);
    EXPECT_EQ(siete.at(1).numero, 3) << "numbered over the computer's receipts of the house company";
    EXPECT_DOUBLE_EQ(siete.at(0).comision, 2.5) << "starts with the company's commission";

    const struct
    {
        QDate fecha;
        QString texto;
    } casos[] = {
        {efectivotest::kCierre, QStringLiteral("No es posible registrar Información en un día ya cerrado.")},
        {QDate(2024, 2, 28), QStringLiteral("No es posible registrar información con Fecha\ranterior al Día de "
                                            "Inicio de Operaciones (01/03/2024).")},
    };
    for (const auto &c : casos) {
        const auto r = ServiciosLinea::Registra(*dm, 7, c.fecha, QTime(9, 0));
        EXPECT_FALSE(r);
        EXPECT_EQ(r.rechazo, c.texto);
    }
    // A Sunday, refused as a non-working day; the rest of the text depends on the day and is not
    // compared.
    EXPECT_TRUE(ServiciosLinea::Registra(*dm, 7, QDate(2024, 3, 10), QTime(9, 0))
                    .rechazo.startsWith(QStringLiteral("No es posible registrar información\ren un día no laborable")));
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tServicios")), 0);
    EXPECT_EQ(locales(Servicios::UsoCaptura), 3) << "refused receipts stay for another attempt";

    // A failed write leaves nothing either, and the receipts stay.
    dm->dbMain().exec(QStringLiteral("ALTER TABLE tInEgCompany RENAME TO tInEgCompanyFuera"));
    const auto falla = ServiciosLinea::Registra(*dm, 7, efectivotest::kOperacion, QTime(9, 0));
    dm->dbMain().exec(QStringLiteral("ALTER TABLE tInEgCompanyFuera RENAME TO tInEgCompany"));
    // A database failure is reported in its own flag, apart from the text used for a refused date.
    EXPECT_TRUE(falla.falla);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
    EXPECT_EQ(locales(Servicios::UsoCaptura), 3);

    // Registering one company's receipts leaves the other's.
    ASSERT_TRUE(ServiciosLinea::Registra(*dm, 7, efectivotest::kOperacion, QTime(9, 0)));
    EXPECT_EQ(ServiciosLinea::Recibos(*dm, 7).size(), 0);
    EXPECT_EQ(ServiciosLinea::Recibos(*dm, 8).size(), 1);
}

// Opening the window clears typed receipts but must leave the selection, which shares the table.
// One row of each kind is stored beforehand to tell the two apart.
TEST_F(ServiciosLineaTest, TheWindowKeepsASettlementSelectionAndRegistersTheShownCompany)
{
    dm->dbLocal().exec(QStringLiteral("INSERT INTO tTempServs (Uso, NumEmp, Numero, NumeroCompany, Cantidad) VALUES "
                                      "(2, 1, 5, 8, 100)"));
    // An amount of 999 that would spoil the totals checked below if it survived the opening.
    captura(8, 999);
    conVentana<TfrmServLin>(QStringLiteral("mnuServLin"), [&](TfrmServLin &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Registro de Servicios Fuera de Línea"));
        EXPECT_EQ(locales(Servicios::UsoCaptura), 0) << "opening forgets the typed receipts";
        EXPECT_EQ(locales(Servicios::UsoSeleccion), 1) << "and keeps the selection";
        EXPECT_FALSE(w.btAplicarClick());
        EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No se han capturado Servicios para Registrar."));
        ASSERT_TRUE(efectivotest::EfectivoTest::elige(w.cbBancos, 8));
        w.FiltraCompany();
        CampoFecha::Pon(w.edFecha, efectivotest::kOperacion);
        // Return in the commission field saves the receipt, so each turn types only the amount and
        // accepts the proposed flat commission of 5.
        for (const char *cantidad : {"100", "200", "300"}) {
            w.btNuevoClick();
            EXPECT_EQ(w.edComision->text(), QStringLiteral("5"));
            w.edCantidad->setText(QString::fromLatin1(cantidad));
            QTest::keyClick(w.edComision, Qt::Key_Return);
        }
        // The fourth receipt was started and never saved.
        EXPECT_EQ(w.lbTotRecibos->text(), QStringLiteral("3"));
        // The three amounts add up to 600 and the commissions to 15.
        EXPECT_EQ(w.lbTotImporte->text(), QStringLiteral("$615.00"));
        dialogos.esperaConfirma(true, QStringLiteral("Se van a registrar Servicios de la Compañía:\rAGUA POTABLE"));
        EXPECT_TRUE(w.btAplicarClick());
        EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Los Servicios se Aplicaron correctamente."));
        EXPECT_EQ(w.lbTotRecibos->text(), QStringLiteral("0"));
    });
    // One service for the three receipts; company 8 charges a flat amount, so its rate is the full
    // 15.
    EXPECT_EQ(cuenta(QStringLiteral("tServicios"), QStringLiteral("Cantidad = 600 AND Comision = 15")), 1);
    EXPECT_EQ(locales(Servicios::UsoSeleccion), 1);
    EXPECT_EQ(bitacora().filter(QStringLiteral("tServicios")).size(), 1);
}

} // namespace
