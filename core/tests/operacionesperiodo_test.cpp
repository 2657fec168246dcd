#include "core/db/dataset.h"
#include "core/db/lease.h"
#include "core/operacionesperiodo.h"
#include "core/schema/esquema.h"
#include "datamaintest.h"

using namespace dmtest;

namespace {

struct Fila
{
    int numEmp;
    QString tipo;
    int folio;
    int divisa;
    double cantidad;
    bool operator==(const Fila &o) const = default;
};

std::ostream &operator<<(std::ostream &os, const Fila &f)
{
    return os << f.numEmp << f.tipo.toStdString() << f.folio << "/" << f.divisa << ":" << f.cantidad;
}

} // namespace

class Constructores : public DatosMain
{
protected:
    void SetUp() override
    {
        DatosMain::SetUp();
        if (IsSkipped())
            return;
        m_trans = db::Database::open(db::names::Trans,
                                     db::ConnectionSpec::sqlite(m_carpeta.filePath(QStringLiteral("Trans.db")), true));
        esquema::creaTablas(m_trans, db::names::Trans);
    }

    std::vector<Fila> filasDe(const db::Database &db, const QString &tabla)
    {
        std::vector<Fila> r;
        const auto &d = db.dialect();
        db.forEach(QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6 ORDER BY %2, %3, %4")
                       .arg(d.quote("NumEmp"), d.quote("Tipo"), d.quote("Folio"), d.quote("NumeroDivisa"),
                            d.quote("Cantidad"), d.quote(tabla)),
                   {}, [&](const QSqlQuery &q) {
                       r.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(),
                                    q.value(4).toDouble()});
                   });
        return r;
    }

    // A purchase whose remainder is open and two parts of which later closes processed; a
    // purchase processed whole in two closes; a sale of another company, of the general
    // public without a key, in euros; a cancelled sale.
    void operaciones()
    {
        Mov m;
        m.folio = 10, m.cantidad = 30.004, m.claveCliente = "10000001";
        inserta(m);
        m.cantidad = 50.006;
        inserta(m, "tProces", QDate(2024, 3, 5));
        m.cantidad = 20.001;
        inserta(m, "tProces", QDate(2024, 3, 6));
        m.folio = 11, m.cantidad = 70;
        inserta(m, "tProces", QDate(2024, 3, 5));
        m.cantidad = 5;
        inserta(m, "tProces", QDate(2024, 3, 7));
        Mov v;
        v.tipo = "V", v.folio = 3, v.numEmp = 2, v.divisa = 2, v.cantidad = 40, v.claveCliente = "";
        inserta(v);
        v.folio = 4, v.numEmp = 1, v.divisa = 1, v.cantidad = 15, v.cancelado = true, v.claveCliente = "10000001";
        inserta(v);
        v.folio = 5, v.cancelado = false, v.fecha = QDate(2024, 3, 6), v.claveCliente = "10000000";
        inserta(v);
    }

    db::Database m_trans;
};

TEST_F(Constructores, OperacionesDelDia)
{
    operaciones();
    EXPECT_EQ(m_dm->CargaOperacionesDia(-5, "X", QDate(2024, 3, 5), {}, "*.*", false, true), 1);
    EXPECT_EQ(filasDe(m_db, "tTempMovtos"),
              (std::vector<Fila>{{1, "C", 10, 1, 100.01}, {1, "C", 11, 1, 75}, {1, "V", 3, 2, 40}}));
    // Every row is written under the active company, with its place 0.
    EXPECT_EQ(filas("tTempMovtos", m_db.dialect().quote("LugarEnRpt") + " = 0"), 3);

    // Without emptying the rows accumulate; the general public also takes rows without key.
    EXPECT_EQ(m_dm->CargaOperacionesDia(2, "V", QDate(2024, 3, 5), {}, "10000000", true, false), 1);
    EXPECT_EQ(filas("tTempMovtos"), 4);
    EXPECT_EQ(m_dm->CargaOperacionesDia(1, "V", QDate(2024, 3, 5), {}, "*.*", true, true), 1);
    EXPECT_EQ(filasDe(m_db, "tTempMovtos"), (std::vector<Fila>{{1, "V", 4, 1, 15}}));
    EXPECT_EQ(m_dm->CargaOperacionesDia(1, "V", QDate(2024, 3, 5), "OTRO", "*.*", true, true), 0);
    EXPECT_EQ(m_dm->CargaOperacionesDia(-1, "C", QDate(2024, 3, 5), {}, "10000002", false, true), 0);
    EXPECT_TRUE(m_dialogos.mensajes().isEmpty());
}

TEST_F(Constructores, OperacionesDelDiaPorCotizacion)
{
    operaciones();
    EXPECT_EQ(m_dm->CargaOperacionesCotizacion(1, {}, QDate(2024, 3, 5), "*.*", true), 1);
    EXPECT_EQ(filasDe(m_db, "tTempExist"), (std::vector<Fila>{{1, "C", 10, 1, 100.01}, {1, "C", 11, 1, 75}}));
}

// While another computer holds the work table: the message, result 2, its rows untouched.
TEST_F(Constructores, TablaDeTrabajoDeOtraComputadora)
{
    operaciones();
    ASSERT_EQ(m_dm->CargaOperacionesDia(-1, "", QDate(2024, 3, 5), {}, "*.*", false, true), 1);
    db::ExclusiveLease otra(m_db, "tTempMovtos", "CAJA2");
    ASSERT_TRUE(otra.acquire());
    EXPECT_EQ(m_dm->CargaOperacionesDia(-1, "", QDate(2024, 3, 6), {}, "*.*", false, true), 2);
    EXPECT_EQ(m_dialogos.mensajes(), QStringList{DataMain::MensajeTablaOcupada});
    EXPECT_EQ(filas("tTempMovtos"), 3);
    // The period builder says nothing and the next one into the transfer table still works.
    EXPECT_EQ(m_dm->CargaOperacionesPeriodo(-1, {}, QDate(2024, 3, 1), QDate(2024, 3, 31), {}, false, true, false), 2);
    EXPECT_EQ(m_dialogos.mensajes().size(), 1);
    EXPECT_EQ(m_dm->CargaOperacionesPeriodo(-1, {}, QDate(2024, 3, 1), QDate(2024, 3, 31), {}, false, false, false), 1);
    otra.release();

    // A report that holds the table across its builders keeps the others out meanwhile.
    ASSERT_TRUE(m_dm->TomaTablaTrabajo("tTempMovtos"));
    EXPECT_EQ(m_dm->CargaOperacionesDia(-1, "", QDate(2024, 3, 5), {}, "*.*", false, true), 1);
    db::ExclusiveLease tercera(m_db, "tTempMovtos", "CAJA3");
    EXPECT_FALSE(tercera.acquire());
    m_dm->LiberaTablaTrabajo("tTempMovtos");
    EXPECT_TRUE(tercera.acquire());
}

TEST_F(Constructores, OperacionesDelPeriodo)
{
    operaciones();
    // Another company's customer with the same key, open and processed.
    Mov otra;
    otra.numEmp = 2, otra.folio = 12, otra.cantidad = 500;
    inserta(otra);
    inserta(otra, "tProces", QDate(2024, 3, 6));
    QStringList lineas;
    DataMain::instalaProgreso([&](const QString &l) { lineas << l; });
    EXPECT_EQ(m_dm->CargaOperacionesPeriodo(-1, {}, QDate(2024, 3, 1), QDate(2024, 3, 31), {}, false, false, true), 1);
    DataMain::instalaProgreso({});
    // Only the active company's operations: the other company's sale and purchase stay out.
    EXPECT_EQ(filasDe(m_trans, "tEnvioInfo"),
              (std::vector<Fila>{{1, "C", 10, 1, 100.01}, {1, "C", 11, 1, 75}, {1, "V", 5, 1, 15}}));
    ASSERT_EQ(lineas.size(), 6); // two open rows, four processed parts
    EXPECT_EQ(lineas.at(0), QStringLiteral("Divisa: Dólar Americano Fecha: 05/03/2024, Folio: 10, Tipo: C"));

    m_trans.exec("DELETE FROM " + m_trans.dialect().quote("tEnvioInfo"));
    // The general public's key selects only itself here; -5 is a currency number like any other.
    EXPECT_EQ(
        m_dm->CargaOperacionesPeriodo(-1, "V", QDate(2024, 3, 1), QDate(2024, 3, 31), "10000000", true, false, false),
        1);
    EXPECT_EQ(filasDe(m_trans, "tEnvioInfo"), (std::vector<Fila>{{1, "V", 5, 1, 15}}));
    EXPECT_EQ(m_dm->CargaOperacionesPeriodo(-5, {}, QDate(2024, 3, 1), QDate(2024, 3, 31), {}, true, false, false), 0);
    EXPECT_EQ(m_dm->CargaOperacionesPeriodo(-1, {}, QDate(2024, 3, 31), QDate(2024, 3, 1), {}, true, false, false), 0);

    // Into the report work table, commissions and all.
    m_db.exec(
        QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?")
            .arg(m_db.dialect().quote("tMovtos"), m_db.dialect().quote("TipoComis"), m_db.dialect().quote("CantComis")),
        {QStringLiteral("V"), 12.5});
    EXPECT_EQ(
        m_dm->CargaOperacionesPeriodo(1, "C", QDate(2024, 3, 5), QDate(2024, 3, 5), "10000001", false, true, false), 1);
    EXPECT_EQ(filasDe(m_db, "tTempMovtos"), (std::vector<Fila>{{1, "C", 10, 1, 100.01}, {1, "C", 11, 1, 75}}));
    EXPECT_EQ(filas("tTempMovtos", m_db.dialect().quote("CantComis") + " = 12.5"), 1);
}

TEST_F(Constructores, LeeDesgloseCuentaBilletesYSumaLasDemasDenominaciones)
{
    struct Caso
    {
        const char *texto;
        bool leido;
        TdmMain::Desglose esperado;
    };
    const Caso casos[] = {
        {"", false, {}},
        {"D100", false, {}},
        {"100,2", false, {}},
        {"D100,2,D0.5,4", true, {2, 0, 0, 0, 0, 0, 0, 2.0}},
        {"D100,2,D50,,D20,1", true, {2, 0, 0, 0, 0, 0, 0, 0}},
        {"D50,1,D20,3,D10,4,D5,5,D2,6,D1,7", true, {0, 1, 3, 4, 5, 6, 7, 0}},
        // A denomination that is not a number starts the sum over; what follows still counts.
        {"D0.25,4,DX,2,D0.1,5,D100,1", true, {1, 0, 0, 0, 0, 0, 0, 0.5}},
    };
    for (const Caso &c : casos) {
        TdmMain::Desglose d;
        d.b100 = 9;
        EXPECT_EQ(TdmMain::LeeDesglose(QString::fromLatin1(c.texto), d), c.leido) << c.texto;
        const auto &e = c.esperado;
        EXPECT_EQ((std::vector<int>{d.b100, d.b50, d.b20, d.b10, d.b5, d.b2, d.b1}),
                  (std::vector<int>{e.b100, e.b50, e.b20, e.b10, e.b5, e.b2, e.b1}))
            << c.texto;
        EXPECT_DOUBLE_EQ(d.otras, e.otras) << c.texto;
    }
}

// The purchases a cheque sale took: the open one and the one two closes processed in parts, each
// one row; a purchase tied to another sale, another currency or company stays out.
TEST_F(Constructores, ComprasDeUnaVentaUnaFilaPorCompraConSusPartesSumadas)
{
    int cierre = 0;
    const auto ligada = [&](int folio, double cantidad, int venta, const QString &tabla, int divisa = 1,
                            int numEmp = 1) {
        Mov m;
        m.folio = folio, m.cantidad = cantidad, m.divisa = divisa, m.numEmp = numEmp;
        inserta(m, tabla, tabla == u"tProces" ? QDate(2024, 3, 6).addDays(cierre++) : QDate());
        m_db.exec(QStringLiteral("UPDATE %1 SET %2 = 'V', %3 = ? WHERE %4 = ? AND %5 = ? AND %6 = ?")
                      .arg(m_db.dialect().quote(tabla), m_db.dialect().quote("TipoVtaEgr"),
                           m_db.dialect().quote("FolioVtaEgr"), m_db.dialect().quote("Folio"),
                           m_db.dialect().quote("NumeroDivisa"), m_db.dialect().quote("NumEmp")),
                  {venta, folio, divisa, numEmp});
    };
    ligada(20, 80.004, 7, "tMovtos");
    ligada(21, 120.50, 7, "tProces");
    ligada(21, 79.50, 7, "tProces");
    ligada(22, 10, 8, "tMovtos");
    ligada(23, 10, 7, "tMovtos", 2);
    ligada(24, 10, 7, "tProces", 1, 2);
    EXPECT_TRUE(m_dm->CargaComprasDeVenta(1, 7));
    EXPECT_EQ(filasDe(m_db, "tTempMovtos"), (std::vector<Fila>{{1, "C", 20, 1, 80.0}, {1, "C", 21, 1, 200.0}}));
    EXPECT_FALSE(m_dm->CargaComprasDeVenta(1, 9));
    EXPECT_EQ(filas("tTempMovtos"), 0) << "emptied first";

    db::ExclusiveLease otra(m_db, "tTempMovtos", "CAJA2");
    ASSERT_TRUE(otra.acquire());
    EXPECT_FALSE(m_dm->CargaComprasDeVenta(1, 7));
    EXPECT_EQ(filas("tTempMovtos"), 0) << "another computer's table is left alone";
}
