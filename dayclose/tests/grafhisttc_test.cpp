// The buy-rate history chart through its window: the distinct purchase rates of the range as
// points in date order (cancelled ones and sales left out), the empty range, the transfer
// table left as it was, the chart drawn, and the printed layout with its one picture.

#include "repdia_fixture.h"

#include "core/db/fieldtype.h"
#include "core/db/lease.h"
#include "core/operacionesperiodo.h"
#include "dayclose/graficatc.h"
#include "dayclose/grafhisttc.h"

#include <QAbstractItemModel>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QProcess>
#include <QTableView>

namespace {

using namespace repdiatest;
using TiposCompra::Punto;

class GrafHistTCTest : public RepDiaTest
{
protected:
    void SetUp() override
    {
        RepDiaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString destino = dm->RutaAplicacion + QStringLiteral("GrafTiposComp.Rpt");
        QFile::remove(destino);
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/GrafTiposComp.Rpt"), destino));
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.archivoPdf = pdf;
        w.resize(1000, 560);
        w.show();
    }

    void compra(int folio, const QDate &fecha, double cotizacion, bool cancelada = false, const char *tipo = "C")
    {
        registra({{"Folio", folio},
                  {"Tipo", tipo},
                  {"Fecha", fecha},
                  {"Cotizacion", cotizacion},
                  {"Cancelado", cancelada}});
    }

    void muestra(const QString &inicio, const QString &fin)
    {
        w.edFecIni->setText(inicio);
        w.edFecFin->setText(fin);
        w.cbDivisa->setCurrentIndex(w.cbDivisa->findData(1));
        w.btMostrarClick();
        // The chart lays itself out on the next turn of the event loop.
        QCoreApplication::processEvents();
    }

    // Pixels of the line's colour (the theme's blue): the grid, labels and frame are grey.
    static int deLinea(const QImage &imagen)
    {
        int n = 0;
        for (int y = 0; y < imagen.height(); ++y)
            for (int x = 0; x < imagen.width(); ++x) {
                const QColor c = imagen.pixelColor(x, y);
                n += c.blue() - c.red() > 80;
            }
        return n;
    }

    TfrmGrafHistTC w;
};

TEST_F(GrafHistTCTest, LosPuntosSonLasCotizacionesDistintasDeCompra)
{
    compra(1, kLunes, 17.10);
    compra(2, kLunes, 17.25);
    compra(3, kLunes, 17.10); // the same rate again: one point
    compra(4, kDia, 17.30);
    compra(5, kDia, 19.00, true);
    compra(6, kDia, 18.00, false, "V");
    // Before the first "&Mostrar Gráfica" chart and grid are empty.
    EXPECT_EQ(w.grid->model()->rowCount(), 0);
    EXPECT_EQ(deLinea(w.vista->grab().toImage()), 0);
    // The day's sends of the transfer database are not the chart's to touch.
    const db::Database trans = dm->dbTrans();
    trans.exec(QStringLiteral("INSERT INTO tEnvioInfo (NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, "
                              "Cotizacion) VALUES (1, 'C', 900, 1, ?, '10:00:00', 10, 16.5), (1, 'V', 901, 1, ?, "
                              "'11:00:00', 20, 18.5)"),
               {db::toStorageUntyped(kDia), db::toStorageUntyped(kDia)});

    muestra("01/03/2024", "31/03/2024");
    EXPECT_EQ(w.Puntos(), (QList<Punto>{{kLunes, 17.10}, {kLunes, 17.25}, {kDia, 17.30}}));
    ASSERT_EQ(w.grid->model()->rowCount(), 3);
    EXPECT_EQ(w.grid->model()->index(2, 0).data().toString(), QStringLiteral("05/03/2024"));
    EXPECT_EQ(w.grid->model()->index(1, 1).data().toString(), QStringLiteral("17.25"));
    EXPECT_EQ(trans.scalar(QStringLiteral("SELECT COUNT(*) FROM tEnvioInfo")).toInt(), 2);
    EXPECT_TRUE(dialogos.mensajes().isEmpty());
    const QImage grafica = w.vista->grab().toImage();
    EXPECT_GT(deLinea(grafica), 300);
    grafica.save(carpeta.archivo(QStringLiteral("grafica.png")));
    w.grab().save(carpeta.archivo(QStringLiteral("grafhisttc.png")));

    // The print: the title with the currency in capitals, the points' table and the chart as
    // the document's one picture.
    w.btImprGraficaClick();
    const QString texto = this->texto(pdf);
    contiene(texto, {"CAMBIOS D'LEÓN",
                     "HISTORIAL DE TIPOS DE CAMBIO DE COMPRA DE DÓLAR AMERICANO, DEL 01/03/2024 AL 31/03/2024",
                     "04/03/2024 17.1", "04/03/2024 17.25", "05/03/2024 17.3"});
    EXPECT_FALSE(texto.contains(QStringLiteral("05/03/2024 19")));
    EXPECT_EQ(w.UltimoReporte.valores.value(1).second.toString(),
              QStringLiteral("HISTORIAL DE TIPOS DE CAMBIO DE COMPRA DE DÓLAR AMERICANO,  DEL 01/03/2024 AL "
                             "31/03/2024"));
    QProcess imagenes;
    imagenes.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_TRUE(imagenes.waitForFinished(20000));
    const QStringList lineas = QString::fromUtf8(imagenes.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Two heading lines, then one per picture.
    EXPECT_EQ(lineas.size(), 3) << lineas.join(u'\n').toStdString();
}

TEST_F(GrafHistTCTest, UnRangoSinComprasDaUnaGraficaVacia)
{
    compra(1, kLunes, 17.10);
    muestra("01/04/2024", "30/04/2024");
    EXPECT_TRUE(w.Puntos().isEmpty());
    EXPECT_EQ(w.grid->model()->rowCount(), 0);
    EXPECT_TRUE(dialogos.mensajes().isEmpty());
    const auto series = w.vista->chart()->series();
    ASSERT_EQ(series.size(), 1);
    EXPECT_EQ(static_cast<QLineSeries *>(series[0])->count(), 0);
    EXPECT_EQ(series[0]->name(), QStringLiteral("Tipos de Cambio Compra"));
    EXPECT_FALSE(w.vista->chart()->legend()->isVisible());

    // Another computer holds the work table: the busy message, the chart as it was.
    db::ExclusiveLease otra(dm->dbMain(), QStringLiteral("tTempMovtos"), QStringLiteral("CAJA2"));
    ASSERT_TRUE(otra.acquire());
    muestra("01/03/2024", "31/03/2024");
    EXPECT_EQ(dialogos.mensajes(), QStringList{DataMain::MensajeTablaOcupada});
    EXPECT_TRUE(w.Puntos().isEmpty());
}

// The rate axis in the house's format: round steps, up to four decimals without trailing
// zeros, thousands separated.
TEST(MarcasGraficaTC, EnElFormatoDeLaCasa)
{
    QStringList textos;
    for (const auto &m : GraficaTC::Marcas(17.10, 17.30))
        textos << m.second;
    EXPECT_EQ(textos, (QStringList{"17.1", "17.15", "17.2", "17.25", "17.3"}));
    textos.clear();
    for (const auto &m : GraficaTC::Marcas(1200, 2100))
        textos << m.second;
    EXPECT_EQ(textos.first(), QStringLiteral("1,200"));
    EXPECT_EQ(textos.last(), QStringLiteral("2,200"));
    EXPECT_GE(GraficaTC::Marcas(0.05, 0.05).size(), 2);
}

} // namespace
