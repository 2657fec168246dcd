// The movements of a day for the vouchers and the profit determination of a currency, on days
// that the close itself processed: the places, concepts and pesos of each row before and after
// the close, and the groups of the determination.

#include "cierrefixture.h"
#include "core/cierre.h"
#include "core/db/lease.h"
#include "core/operacionesperiodo.h"

using namespace dmtest;

namespace {

Op fila(const QString &tipo, int folio, int divisa, double cantidad, double cot, int dia = 0, const QString &clave = {},
        bool sistema = false, const QString &concepto = {})
{
    Op o;
    o.tipo = tipo, o.folio = folio, o.divisa = divisa, o.cantidad = cantidad, o.cotizacion = cot, o.dia = dia;
    o.claveConcepto = clave, o.sistema = sistema, o.concepto = concepto;
    o.hora = QTime(9, 0).addSecs(folio * 60);
    return o;
}

} // namespace

class Poliza : public CierreTest
{
protected:
    // The close of `d` in its order, without the next day's rows.
    void cierra(const QDate &d)
    {
        CierreDia c(*m_dm);
        for (int n : {kPesos, kDolar, kDocumentos, kInactiva, kModulo, kCuenta, kLibra})
            c.ProcesaDivisa(n, d);
        c.ProcesaEntradasSalidas(d);
    }

    // The day of the close engine's first case (profit 56.00), with a purchase of the day
    // before, the previous close's next-day rows, a peso entry of the day before and a
    // pound's entries and exits of each kind the counterpart test tells apart.
    void diaCompleto()
    {
        for (const Op &o :
             {fila("C", 1, kDolar, 100, 17.00, -1), fila("C", 2, kDolar, 50, 17.20), fila("V", 3, kDolar, 120, 17.50),
              fila("I", 4, kPesos, 300, 1, -1, kConResultados, false, "Aportación"),
              fila("E", 5, kLibra, 3, 22, 0, "10005"), fila("I", 6, kLibra, 5, 22, 0, "10030", true),
              fila("I", 7, kLibra, 2, 22, 0, "10025", true), fila("I", 8, kLibra, 4, 22, 0, kSinResultados),
              fila("I", 9, kPesos, 5000, 1, 0, "10000", true, " Capital Inicial"),
              fila("I", 10, kPesos, 25, 1, 0, "10023", true, " Ganancia Neta Inicial")})
            op(o);
    }

    // Each row of the work table: type and folio / currency, place, concept, concept key,
    // system flag and quantity.
    QStringList temp()
    {
        QStringList r;
        m_db.forEach(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3, %4, %5, %6, %8, %7")
                         .arg(QStringList{q("Tipo"), q("Folio"), q("NumeroDivisa"), q("LugarEnRpt"), q("Concepto"),
                                          q("ClaveConcepto"), q("Sistema"), q("Cantidad")}
                                  .join(u','),
                              q("tTempMovtos"), q("Tipo"), q("Folio"), q("NumeroDivisa"), q("LugarEnRpt"),
                              q("IdRenglon"), q("Cantidad")),
                     {}, [&](const QSqlQuery &f) {
                         r << QStringLiteral("%1%2/%3 L%4 '%5' [%6] S%7 %8")
                                  .arg(f.value(0).toString(), f.value(1).toString(), f.value(2).toString(),
                                       f.value(3).toString(), f.value(4).toString(), f.value(5).toString(),
                                       f.value(6).toString(), QString::number(f.value(7).toDouble(), 'f', 2));
                     });
        return r;
    }
};

TEST(ConceptoComision, LasDiezClavesYNingunaOtra)
{
    for (const char *c : {"10024", "10025", "10026", "10027", "10028", "10029", "10030", "10031", "10032", "10062"})
        EXPECT_TRUE(TdmMain::EsConceptoComision(QString::fromLatin1(c))) << c;
    for (const char *c : {"10023", "1002", "10033", "10061", ""})
        EXPECT_FALSE(TdmMain::EsConceptoComision(QString::fromLatin1(c))) << c;
}

TEST_F(Poliza, MovimientosAntesYDespuesDelCierre)
{
    diaCompleto();
    ASSERT_EQ(m_dm->CargaMovimientosPoliza(true, true, dia(), true, false), 1);
    EXPECT_EQ(temp(), (QStringList{
                          "C1/1 L0 '  Inicial' [10001] S0 100.00",
                          "C2/1 L1 ' Compra de Divisa' [10001] S0 50.00",
                          "E5/12 L1 '' [10005] S0 3.00",
                          "I4/0 L0 'Aportación' [90002] S0 300.00",
                          "I6/0 L1 '' [10030] S0 5.00",
                          "I6/12 L1 '' [10030] S0 5.00",
                          "I7/12 L1 '' [10025] S0 2.00",
                          "I8/0 L1 '' [90001] S0 4.00",
                          "I8/12 L1 '' [90001] S0 4.00",
                          "I9/0 L1 ' Capital Inicial' [10000] S1 5000.00",
                          "V3/1 L1 '' [] S0 120.00",
                      }));
    // Placed apart, the open initial capital goes with what the day began with.
    ASSERT_EQ(m_dm->CargaMovimientosPoliza(false, false, dia(), true, true), 1);
    EXPECT_EQ(temp().filter("I9/"), QStringList{"I9/0 L0 ' Capital Inicial' [10000] S1 5000.00"});
    EXPECT_EQ(temp().filter("/0 L1").size(), 0);

    cierra(dia());
    ASSERT_EQ(m_dm->CargaMovimientosPoliza(true, true, dia(), true, false), 1);
    EXPECT_EQ(temp(), (QStringList{
                          // the processed part of the day before, its remainder bought on the day
                          "C1/1 L0 '  Inicial' [] S0 100.00",
                          "C2/1 L1 '' [] S0 20.00",
                          "C2/1 L1 ' Compra de Divisa' [10001] S0 30.00",
                          "E5/12 L1 '' [10005] S0 3.00",
                          "I-1/0 L1 '*Utilidad Divisa o Ingresos Producto' [10023] S0 0.00",
                          "I-1/0 L1 '*Utilidad Divisa o Ingresos Producto' [10023] S0 56.00",
                          "I-1/1 L1 '*Utilidad o Ingreso' [10023] S0 56.00",
                          "I-1/12 L1 '*Utilidad o Ingreso' [10023] S0 0.00",
                          "I6/0 L1 '' [10030] S0 2.00",
                          "I6/0 L1 '' [10030] S0 3.00",
                          "I6/12 L1 '' [10030] S0 2.00",
                          "I6/12 L1 '' [10030] S0 3.00",
                          "I7/12 L1 '' [10025] S0 2.00",
                          "I8/0 L1 '' [90001] S0 4.00",
                          "I8/12 L1 '' [90001] S0 4.00",
                          // processed, the initial capital is carried over whatever the flag
                          "I9/0 L0 ' Capital Inicial' [10000] S1 5000.00",
                          "V3/1 L1 '' [] S0 120.00",
                      }));
}

// The pesos of the day's purchases and sales are in the voucher by the profit; the profit
// line of the dollar is the close's, to the cent.
TEST_F(Poliza, LaUtilidadEsLaDelCierre)
{
    diaCompleto();
    cierra(dia());
    ASSERT_EQ(m_dm->CargaMovimientosPoliza(true, false, dia(), true, false), 1);
    EXPECT_EQ(suma("SELECT " + q("Cantidad") + " FROM " + q("tTempMovtos") + " WHERE " + q("Folio") + " = -1 AND " +
                   q("NumeroDivisa") + " = 1"),
              suma("SELECT " + q("Utilidad") + " FROM " + q("tUtils") + " WHERE " + q("NumeroDivisa") + " = 1"));
    EXPECT_EQ(suma("SELECT " + q("Utilidad") + " FROM " + q("tUtils") + " WHERE " + q("NumeroDivisa") + " = 1"), 56.00);
    // A day with nothing at all; a work table another computer holds.
    EXPECT_EQ(m_dm->CargaMovimientosPoliza(true, true, dia().addDays(-10), true, false), 0);
    EXPECT_EQ(filas("tTempMovtos"), 0);
    db::ExclusiveLease otra(m_db, QStringLiteral("tTempMovtos"), QStringLiteral("CAJA2"));
    ASSERT_TRUE(otra.acquire());
    EXPECT_EQ(m_dm->CargaMovimientosPoliza(true, true, dia(), true, false), 2);
    EXPECT_EQ(m_dialogos.mensajes().last(), DataMain::MensajeTablaOcupada);
}

TEST_F(Poliza, DeterminacionDeUtilidadPorGrupos)
{
    struct Caso
    {
        const char *nombre;
        std::vector<Op> ops;
        std::vector<QDate> cierres;
        int divisa;
        bool enDivisa;
        QStringList esperadas;
    };
    const QDate d = dia();
    const std::vector<Caso> casos{
        {"CompradaAntesSinProcesar",
         {fila("C", 1, kDolar, 100, 17, -1)},
         {d},
         kDolar,
         true,
         {"C1/1 L0 '' [] S0 100.00", "C1/1 L2 '' [] S0 100.00"}},
        {"VendidaEnElCierreDelDia",
         {fila("C", 1, kDolar, 100, 17, -1), fila("V", 2, kDolar, 100, 17.5)},
         {d},
         kDolar,
         true,
         {"C1/1 L0 '  Inicial' [] S0 100.00", "C1/1 L1 '' [] S0 100.00", "V2/1 L1 '' [] S0 100.00"}},
        {"CompradaElDiaProcesadaDespues",
         {fila("C", 1, kDolar, 100, 17), fila("V", 2, kDolar, 100, 17.5, 1)},
         {d, d.addDays(1)},
         kDolar,
         true,
         {"C1/1 L2 '' [] S0 100.00"}},
        {"PesosSinLaDivisa",
         {fila("I", 1, kPesos, 300, 1, -1, kConResultados)},
         {},
         kPesos,
         false,
         {"I1/0 L2 '' [90002] S0 300.00"}},
        {"PesosEnLaDivisa",
         {fila("I", 1, kPesos, 300, 1, -1, kConResultados)},
         {},
         kPesos,
         true,
         {"I1/0 L0 '' [90002] S0 300.00", "I1/0 L2 '' [90002] S0 300.00"}},
        {"SaldoInicialDivisa",
         {fila("C", 1, kDolar, 10.01, 17.333, -1)},
         {d},
         kDolar,
         false,
         {"C-1/0 L0 'Saldo Inicial Divisa' [10000] S0 173.50", "C1/1 L2 '' [] S0 10.01"}},
        {"SaldoInicialBancos",
         {fila("I", 1, kCuenta, 500, 1, -1)},
         {},
         kCuenta,
         false,
         {"I-1/0 L0 'Saldo Inicial Bancos' [10000] S0 500.00", "I1/11 L2 '' [] S0 500.00"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        for (const char *t : {"tMovtos", "tProces", "tBalance", "tUtils"})
            m_db.exec(QStringLiteral("DELETE FROM ") + q(t));
        for (const Op &o : c.ops)
            op(o);
        for (const QDate &cierre : c.cierres)
            cierra(cierre);
        EXPECT_EQ(m_dm->CargaDeterminacionUtilidad(c.divisa, c.enDivisa, d, false, true), 1);
        EXPECT_EQ(temp(), c.esperadas);
    }
    // The profit row alone does not make a result.
    for (const char *t : {"tMovtos", "tProces"})
        m_db.exec(QStringLiteral("DELETE FROM ") + q(t));
    EXPECT_EQ(m_dm->CargaDeterminacionUtilidad(kDolar, true, d, true, true), 0);
    EXPECT_EQ(temp(), QStringList{"I-1/0 L1 '*Utilidad o Ingreso' [10023] S0 0.00"});
}
