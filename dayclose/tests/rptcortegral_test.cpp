// The general detail and concentrate of a day: the previous working day's close required,
// and the three layouts rendered from a day the close engine closed.

#include "repdia_fixture.h"

#include "dayclose/rptcortegral.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>

namespace {

using namespace repdiatest;

class CorteGralTest : public RepDiaTest
{
protected:
    void SetUp() override
    {
        RepDiaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *f : {"DetGral.Rpt", "DetGralDiv.Rpt", "DetGralMN.Rpt"})
            copiaFormato(QString::fromLatin1(f));
    }

    // The window of `clase` shown on `fecha`, the report asked for; its text.
    QString imprime(int clase, const QDate &fecha, int divisa = 1)
    {
        w = std::make_unique<TfrmRptCorteGral>();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->archivoPdf = pdf;
        w->PonClase(clase);
        w->show();
        w->cbDivisas->setCurrentIndex(w->cbDivisas->findData(divisa));
        VentanaDia::Pon(w->edFecha, fecha);
        QFile::remove(pdf);
        w->btImprimirClick();
        return texto(pdf);
    }

    std::unique_ptr<TfrmRptCorteGral> w;
};

TEST_F(CorteGralTest, PideElCierreDelDiaLaborableAnterior)
{
    fechas(kInicio, QDate(2024, 3, 8));
    EXPECT_FALSE(imprime(0, QDate(2024, 3, 12)).contains("DETALLE"));
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible mostrar la información porque\rno ha "
                                                         "efectuado el cierre del día anterior (11/03/2024)."));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Detalle General de Operaciones"));
    // Monday after the Friday close is accepted; here it has nothing to show.
    imprime(0, QDate(2024, 3, 11));
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No existen operaciones para imprimir."));

    // Never closed: up to the start of operations.
    fechas(kInicio, QDate());
    imprime(1, kInicio);
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No existen operaciones para imprimir."));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Concentrado de Operaciones"));
    imprime(1, kLunes);
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible mostrar la información porque\rno ha "
                                                         "efectuado el cierre del día anterior (01/03/2024)."));
}

TEST_F(CorteGralTest, DetalleYConcentrados)
{
    diaCerrado();
    const QString general = imprime(0, kDia);
    contiene(general, {"CAMBIOS D'LEÓN", "DETALLE GENERAL DEL DIA 05/03/2024", "Divisa: (1) Dólar Americano",
                       "Saldos del cierre anterior", "Movimientos del día", "Divisa: (2) LIBRA ESTERLINA",
                       // bought the day before 100, on the day 80, sold 120
                       "Saldo de la divisa: 180.00 120.00 60.00", "Saldo de la divisa: 10.00 0.00 10.00"});
    EXPECT_EQ(w->UltimoReporte.archivo, QStringLiteral("DetGral.Rpt"));
    EXPECT_EQ(w->UltimoReporte.titulo, QStringLiteral("Detalle General"));

    const QString dolar = imprime(1, kDia, 1);
    contiene(dolar, {"CONCENTRADO DE OPERACIONES DE Dólar Americano DEL DIA 05/03/2024",
                     "Saldo de la divisa: 180.00 120.00 60.00"});
    EXPECT_FALSE(dolar.contains("LIBRA"));
    EXPECT_EQ(w->UltimoReporte.archivo, QStringLiteral("DetGralDiv.Rpt"));

    const QString pesos = imprime(1, kDia, 0);
    contiene(pesos, {"CONCENTRADO DE OPERACIONES DE Moneda Nacional DEL DIA 05/03/2024", "LIBRA ESTERLINA",
                     "Total general: 3,282.00 2,100.00"});
    EXPECT_EQ(w->UltimoReporte.archivo, QStringLiteral("DetGralMN.Rpt"));
    EXPECT_EQ(w->UltimoReporte.parametros.size(), 2);
    w->grab().save(carpeta.archivo(QStringLiteral("cortegral.png")));
}

} // namespace
