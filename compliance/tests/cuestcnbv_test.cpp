// The supervisor's statistics: the currencies examined, the traded ones listed for their rates,
// the checks before printing, every currency's load checked, and the report's title.
#include "compliance/reports/cuestcnbv.h"
#include "core/db/lease.h"
#include "cumplimiento_fixture.h"
#include "listasdm_fixture.h"

#include <QFile>
#include <QLineEdit>
#include <QTableWidget>

namespace {

// The dialog tests compare these texts whole, so the \r breaks and the exact spelling are part of
// what is expected.
const QString kSinDivisas = QStringLiteral("No se encontraron Divisas Operadas en el Período.\r\rAsegúrese de generar "
                                           "la Información correcatemente.");
const QString kSinTipos =
    QStringLiteral("Debe registrar los Tipos de Cambio\rde todas las Divisas Operadas\ren el Período.");
const QString kOcupada = QStringLiteral("No fué posible obtener la Consulta,\res probable que la base de datos se "
                                        "encuentre ocupada.\rPor favor intentelo mas tarde.");

// Each test gets its own report copy, currencies and company names from SetUp. Operations are left
// to the test, because what falls inside May 2024 is the thing being varied.
class CuestCNBVTest : public cumtest::CumplimientoTest
{
protected:
    void SetUp() override
    {
        CumplimientoTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked again here before dm is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString destino = dm->RutaBaseDatos + QStringLiteral("/CuestCnbv.Rpt");
        // QFile::copy refuses to overwrite, so a report left in the folder would make the
        // assertion below fail.
        QFile::remove(destino);
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/CuestCnbv.Rpt"), destino));
        dm->NombreEmpresaActiva = QStringLiteral("Casa Centro");
        dm->NombreComputadora = QStringLiteral("CAJA1");
        // Besides the pesos and the dollar: a currency traded at the till, and a document, a
        // direct and a module currency that are never examined.
        divisa(2, "EURO", false, false);
        divisa(9, "CHEQUES DE VIAJERO", true, false);
        divisa(10, "DIRECTA", false, true);
    }
    // The number is stored twice, as NumeroDivisa and as the text of ClaveInterna. Every currency
    // is active, so only the pagare and directo flags can keep one out of the examination.
    void divisa(int numero, const char *nombre, bool pagare, bool directo)
    {
        ejecuta("INSERT INTO tDivisas (NumeroDivisa, Divisa, ClaveGrupo, Pagare, Directo, ClaveInterna, Activa) "
                "VALUES (?, ?, '1000', ?, ?, ?, ?)",
                {numero, QString::fromLatin1(nombre), db::toStorageUntyped(pagare), db::toStorageUntyped(directo),
                 QString::number(numero), db::toStorageUntyped(true)});
    }
    // In May the dollar adds up to 1000 + 500 = 1500 bought and 300 sold, and the euro to 200
    // sold. The operation of 31 May proves that the last day counts. Currencies 9 and 10 have live
    // operations in May, so their absence from the list comes from their flags and not from a lack
    // of movement.
    void operacionesDeMayo()
    {
        operacion("10000001", "C", 1, QDate(2024, 5, 2), 1000, false, 1);
        operacion("10000001", "C", 2, QDate(2024, 5, 31), 500, false, 1);
        operacion("10000001", "V", 3, QDate(2024, 5, 15), 300, false, 1);
        operacion("10000001", "C", 4, QDate(2024, 5, 16), 9999, true, 1); // cancelled
        operacion("10000001", "V", 5, QDate(2024, 5, 20), 200, false, 2);
        operacion("10000001", "C", 6, QDate(2024, 6, 1), 50, false, 2); // another month
        operacion("10000001", "C", 7, QDate(2024, 5, 10), 10, false, 9);
        operacion("10000001", "C", 8, QDate(2024, 5, 11), 10, false, 10);
    }
    std::unique_ptr<TfrmRepCuestCNBV> ventana()
    {
        auto v = std::make_unique<TfrmRepCuestCNBV>();
        // Today is fixed in June, after the month asked for, so the result does not depend on the
        // machine's clock.
        v->PonHoy(QDate(2024, 6, 3));
        v->archivoPdf = carpeta.archivo(QStringLiteral("estadistica.pdf"));
        v->show();
        v->edFecIni->setText(QStringLiteral("01/05/2024"));
        v->edFecFin->setText(QStringLiteral("31/05/2024"));
        return v;
    }
    static QStringList divisas(const TfrmRepCuestCNBV &v)
    {
        QStringList r;
        for (int i = 0; i < v.grdTempCotiz->rowCount(); ++i)
            r << v.grdTempCotiz->item(i, 0)->text();
        return r;
    }
    // Column 1 takes the purchase rate and column 2 the sale rate. The cells must already exist,
    // so a load has to fill the row first.
    static void tipos(TfrmRepCuestCNBV &v, int renglon, const char *compra, const char *venta)
    {
        v.grdTempCotiz->item(renglon, 1)->setText(QString::fromLatin1(compra));
        v.grdTempCotiz->item(renglon, 2)->setText(QString::fromLatin1(venta));
    }
};

TEST_F(CuestCNBVTest, UnRangoSinOperacionesPideObtenerLaInformacion)
{
    // One day before the range starts, so the load finds nothing although the table is not empty.
    operacion("10000001", "C", 1, QDate(2024, 4, 30), 1000, false, 1);
    auto v = ventana();
    // Printing before any load gives the same message as printing after a load that found nothing.
    EXPECT_FALSE(v->btImprimirClick());
    EXPECT_EQ(dialogos.mensajes(), QStringList{kSinDivisas});
    v->btGetInfoClick();
    EXPECT_EQ(v->grdTempCotiz->rowCount(), 0);
    EXPECT_FALSE(v->btImprimirClick());
    EXPECT_EQ(dialogos.mensajes(), (QStringList{kSinDivisas, kSinDivisas}));
}

TEST_F(CuestCNBVTest, LasDivisasOperadasConSusTiposImprimenLaEstadistica)
{
    operacionesDeMayo();
    auto v = ventana();
    v->btGetInfoClick();
    // The pesos are examined but not listed, and neither are currencies 9 and 10.
    EXPECT_EQ(divisas(*v), (QStringList{"Dólar Americano", "EURO"}));
    EXPECT_TRUE(dialogos.mensajes().isEmpty()) << dialogos.mensajes().join(u'|').toStdString();

    // A rate left at 0 or empty blocks the report.
    tipos(*v, 0, "17.10", "17.55");
    tipos(*v, 1, "0", "20.10");
    // The euro was only sold in May, yet its purchase rate at 0 still blocks the report: both
    // rates are required for each listed currency.
    EXPECT_FALSE(v->btImprimirClick());
    tipos(*v, 1, "19.80", "");
    EXPECT_FALSE(v->btImprimirClick());
    EXPECT_EQ(dialogos.mensajes(), (QStringList{kSinTipos, kSinTipos}));

    tipos(*v, 1, "19.80", "20.10");
    // Asserted rather than expected, since the checks that follow read the job and the PDF this
    // click produces.
    ASSERT_TRUE(v->btImprimirClick()) << dialogos.mensajes().join(u'|').toStdString();
    EXPECT_TRUE(v->ultimoTrabajo.formulas.contains(u"Titulo = 'INFORMACIÓN ESTADÍSTICA DEL 01/05/2024 AL 31/05/2024'"))
        << v->ultimoTrabajo.formulas.join(u'|').toStdString();
    EXPECT_TRUE(v->ultimoTrabajo.formulas.contains(u"Empresa = 'Casa Centro'"));
    // The amounts use the rates typed in the grid, not the 17 stored with each operation: 1,500 x
    // 17.10 = 25,650, 300 x 17.55 = 5,265 and 200 x 20.10 = 4,020.
    const QString texto = lstest::textoPdf(v->archivoPdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("INFORMACIÓN ESTADÍSTICA DEL 01/05/2024 AL 31/05/2024")))
        << texto.toStdString();
    // Dollars: two purchases of 1,500.00 at 17.10 and one sale of 300.00 at 17.55; euros: one sale.
    for (const char *cifra : {"1,500.00", "25,650.00", "300.00", "5,265.00", "200.00", "4,020.00", "17.5500"})
        EXPECT_TRUE(texto.contains(QLatin1String(cifra))) << cifra << " in " << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("CHEQUES")));

    // A second load starts a fresh list.
    v->btGetInfoClick();
    EXPECT_EQ(divisas(*v), (QStringList{"Dólar Americano", "EURO"}));
    // The 17.10 typed earlier is gone, so rates must be entered again after every load.
    EXPECT_TRUE(v->grdTempCotiz->item(0, 1)->text().isEmpty());
}

TEST_F(CuestCNBVTest, UnaTablaOcupadaEnCualquierDivisaSeAvisa)
{
    operacionesDeMayo();
    auto v = ventana();
    // The pesos, examined first of the three, find the work table busy.
    QList<int> cargadas;
    // Replaces the loader: currency 0 reports code 2, the busy result, and the others go through
    // the real load so that their rows are genuine.
    v->carga = [&](int divisa, const QDate &p, const QDate &u) {
        cargadas << divisa;
        return divisa == 0 ? 2 : dm->CargaOperacionesPeriodo(divisa, QString(), p, u, QString(), false, true, true);
    };
    v->btGetInfoClick();
    // The failure on currency 0 does not end the loop; 1 and 2 are still loaded and listed, with a
    // single warning.
    EXPECT_EQ(cargadas, (QList<int>{0, 1, 2}));
    EXPECT_EQ(dialogos.mensajes(), QStringList{kOcupada});
    EXPECT_EQ(divisas(*v), (QStringList{"Dólar Americano", "EURO"}));

    // Another computer holding the work table stops the load before it starts.
    v.reset();
    // The lease is held in the name of CAJA2 while the window works as CAJA1. It lives until the
    // end of the test, so the load below meets it.
    db::ExclusiveLease otra(dm->dbMain(), QStringLiteral("tTempMovtos"), QStringLiteral("CAJA2"));
    ASSERT_TRUE(otra.acquire());
    v = ventana();
    cargadas.clear();
    v->btGetInfoClick();
    EXPECT_EQ(dialogos.mensajes().last(), u"Otra Persona no permite utilizar\resta opción por el momento.\r\rDeberá "
                                          u"intentarlo mas tarde.");
    EXPECT_EQ(v->grdTempCotiz->rowCount(), 0);
}

} // namespace
