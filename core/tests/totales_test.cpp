// The per-currency totals of a date, rebuilt from the open rows and the processed parts.

#include "cierrefixture.h"
#include "core/cierre.h"
#include "core/db/lease.h"
#include "core/operacionesperiodo.h"

#include <QFile>

using namespace dmtest;

namespace {

Op mov(const QString &tipo, int folio, int divisa, double cantidad, double cot, QTime hora = QTime(10, 0))
{
    Op o;
    o.tipo = tipo, o.folio = folio, o.divisa = divisa, o.cantidad = cantidad, o.cotizacion = cot, o.hora = hora;
    return o;
}

} // namespace

class Totales : public CierreTest
{
protected:
    // The thirteen values of a currency's row in tTempPosicion to 2 decimals, "|"-joined.
    std::string posicion(int divisa)
    {
        const QStringList r = lineas("tTempPosicion",
                                     {"Inicial", "EqInicial", "Entradas", "EqEnts", "Salidas", "EqSals", "Existencia",
                                      "EqExist", "Promedio", "Utilidad", "UtilInicial", "Ingresos", "Egresos"},
                                     "WHERE " + q("NumeroDivisa") + " = " + QString::number(divisa));
        if (r.isEmpty())
            return {};
        QStringList v;
        for (const QString &x : r.first().split(u'|'))
            v << QString::number(x.toDouble(), 'f', 2);
        return v.join(u'|').toStdString();
    }
    double utilidad(int divisa)
    {
        return suma("SELECT " + q("Utilidad") + " FROM " + q("tTempPosicion") + " WHERE " + q("NumeroDivisa") + " = ?",
                    {divisa});
    }
};

// Before the close and after it the date's position is the same, and its profit is the
// matching's before rounding.
TEST_F(Totales, AntesYDespuesDelCierre)
{
    op(mov("C", 1, kDolar, 100, 17.00, QTime(9, 0)));
    op(mov("C", 2, kDolar, 50, 17.20, QTime(9, 30)));
    op(mov("V", 3, kDolar, 120, 17.50));
    op(mov("C", 4, kInactiva, 10, 20.00));
    op(mov("V", 5, kInactiva, 15, 21.00, QTime(11, 0)));
    op(mov("C", 6, kLibra, 10.01, 23.337));
    op(mov("V", 7, kLibra, 3.33, 24.449, QTime(11, 0)));
    // Operations of the next day are not open at the close of the date; its sale consumes
    // the rest of the date's purchase when the next day closes.
    Op despues = mov("C", 8, kDolar, 1000, 1);
    despues.dia = 1;
    op(despues);
    Op ventaDespues = mov("V", 9, kDolar, 40, 18);
    ventaDespues.dia = 1;
    op(ventaDespues);
    const std::string dolar = "0.00|0.00|150.00|2560.00|120.00|2100.00|30.00|516.00|17.20|56.00|0.00|56.00|0.00";
    const std::string inactiva = "0.00|0.00|10.00|200.00|15.00|315.00|-5.00|0.00|0.00|10.00|0.00|10.00|0.00";
    // Open; the date closed; the next day closed too.
    for (int cierres = 0; cierres <= 2; ++cierres) {
        SCOPED_TRACE(cierres);
        if (cierres > 0) {
            CierreDia c(*m_dm);
            for (int d : {kDolar, kInactiva, kLibra})
                c.ProcesaDivisa(d, dia().addDays(cierres - 1));
        }
        ASSERT_EQ(m_dm->GeneraTotalesDivisas(false, {}, dia(), false), 1);
        EXPECT_EQ(posicion(kDolar), dolar);
        EXPECT_EQ(posicion(kInactiva), inactiva);
        EXPECT_EQ(utilidad(kDolar), 100.0 * (17.50 - 17.00) + 20.0 * (17.50 - 17.20));
        EXPECT_EQ(utilidad(kLibra), 3.33 * (24.449 - 23.337));
        EXPECT_EQ(filas("tTempPosicion", q("Fecha") + " = '2024-03-05' AND " + q("NumEmp") + " = 1"), 4);
    }
    // The date's second purchase was processed in two closes, and is whole again at the date.
    EXPECT_EQ(filas("tProces", q("Tipo") + " = 'C' AND " + q("Folio") + " = 2"), 2);
    EXPECT_EQ(filas("tMovtos", q("Tipo") + " = 'C' AND " + q("Folio") + " = 2"), 0);
    // The pesos of the purchases and sales that moved cash.
    EXPECT_EQ(posicion(kPesos), "0.00|0.00|2496.42|0.00|2993.60|0.00|-497.18|0.00|0.00|0.00|0.00|0.00|0.00");
    EXPECT_TRUE(m_dialogos.mensajes().isEmpty());
}

TEST_F(Totales, PesosConCapitalInicial)
{
    Op capital = mov("I", 1, kPesos, 10000.00, 1);
    capital.concepto = " Capital Inicial", capital.claveConcepto = "10000", capital.sistema = true;
    op(capital, "tProces", dia());
    Op ganancia = mov("I", 2, kPesos, 730.5, 1);
    ganancia.concepto = " Ganancia Neta Inicial", ganancia.claveConcepto = "10023", ganancia.caja = false;
    op(ganancia);
    Op gasto = mov("E", 3, kPesos, 120.00, 1);
    gasto.claveConcepto = kConResultados;
    op(gasto);
    // Peso rows of earlier days are already in the capital.
    Op anterior = mov("E", 4, kPesos, 55, 1);
    anterior.dia = -1;
    op(anterior, "tProces", dia().addDays(-1));
    op(mov("C", 5, kDolar, 100, 17.00));
    ASSERT_EQ(m_dm->GeneraTotalesDivisas(false, {}, dia(), false), 1);
    EXPECT_EQ(posicion(kPesos), "10000.00|0.00|0.00|0.00|1820.00|0.00|8180.00|0.00|0.00|0.00|730.50|0.00|120.00");
}

// No operation up to the date; another computer holding a work table; an export without a
// file name. Nothing is written in any of them.
TEST_F(Totales, SinOperacionesYTablasOcupadas)
{
    Op despues = mov("C", 1, kDolar, 10, 17);
    despues.dia = 1;
    op(despues);
    EXPECT_EQ(m_dm->GeneraTotalesDivisas(false, {}, dia(), false), 0);
    EXPECT_EQ(m_dialogos.mensajes(), QStringList{"No existen operaciones en el día."});
    EXPECT_EQ(filas("tTempPosicion") + filas("tTempMovtos"), 0);

    EXPECT_EQ(m_dm->GeneraTotalesDivisas(true, {}, dia().addDays(1), false), -1);
    db::ExclusiveLease otra(m_db, "tTempPosicion", "CAJA2");
    ASSERT_TRUE(otra.acquire());
    EXPECT_EQ(m_dm->GeneraTotalesDivisas(false, {}, dia().addDays(1), false), 2);
    EXPECT_EQ(m_dialogos.mensajes().last(), DataMain::MensajeTablaOcupada);
    EXPECT_EQ(filas("tTempPosicion") + filas("tTempMovtos"), 0);
}

TEST_F(Totales, ArchivoTotales)
{
    op(mov("C", 1, kDolar, 100, 17.00, QTime(9, 0)));
    op(mov("C", 2, kDolar, 50, 17.20, QTime(9, 30)));
    op(mov("V", 3, kDolar, 120, 17.50));
    op(mov("C", 4, kLibra, 1000, 23.1234567, QTime(9, 0)));
    op(mov("V", 5, kLibra, 1020, 24.00));
    const QString archivo = m_carpeta.filePath("Totales.csv");
    ASSERT_EQ(m_dm->GeneraTotalesDivisas(true, archivo, dia(), true), 1);
    QFile hecho(archivo), esperado(QStringLiteral(TAVRIN_SOURCE_DIR "/core/tests/datos/Totales.csv"));
    ASSERT_TRUE(hecho.open(QIODevice::ReadOnly));
    ASSERT_TRUE(esperado.open(QIODevice::ReadOnly));
    EXPECT_EQ(hecho.readAll().toStdString(), esperado.readAll().toStdString());
    EXPECT_EQ(filas("tTempPosicion"), 0);
    EXPECT_TRUE(m_dialogos.mensajes().isEmpty());

    // A file that cannot be created.
    EXPECT_EQ(m_dm->GeneraTotalesDivisas(true, m_carpeta.filePath("no/existe/Totales.csv"), dia(), false), -1);
    EXPECT_EQ(m_dialogos.mensajes(), QStringList{"No es posible crear el Archivo\rpara exportar la información."});
}
