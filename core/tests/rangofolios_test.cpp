// The operations of a folio range for the reprint of receipts: whole operations of any date and
// state, each under its own company, the empty range and the work table held elsewhere.

#include "core/db/lease.h"
#include "core/operacionesperiodo.h"
#include "datamaintest.h"

using namespace dmtest;

namespace {

struct Renglon
{
    int numEmp;
    int folio;
    double cantidad;
    bool cancelado;
    bool operator==(const Renglon &o) const = default;
};

std::ostream &operator<<(std::ostream &os, const Renglon &r)
{
    return os << r.numEmp << "/" << r.folio << ":" << r.cantidad << (r.cancelado ? " cancelado" : "");
}

class RangoFolios : public DatosMain
{
protected:
    void SetUp() override
    {
        DatosMain::SetUp();
        if (IsSkipped())
            return;
        m_dm->Presentacion.progreso = [this](const QString &l) { m_progreso << l; };
        m_dm->Presentacion.cierraProgreso = [this] { m_progreso << QStringLiteral("<cerrada>"); };
    }

    std::vector<Renglon> renglones()
    {
        std::vector<Renglon> r;
        const auto &d = m_db.dialect();
        m_db.forEach(
            QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 ORDER BY %2, %1")
                .arg(d.quote("NumEmp"), d.quote("Folio"), d.quote("Cantidad"), d.quote("Cancelado"),
                     d.quote("tTempMovtos")),
            {}, [&](const QSqlQuery &q) {
                r.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(), q.value(3).toInt() != 0});
            });
        return r;
    }

    QStringList m_progreso;
};

TEST_F(RangoFolios, OperacionesEnterasDeCualquierFechaYEmpresa)
{
    // Folio 3: an open remainder of 30 (an old date) and two parts processed by later closes.
    Mov m;
    m.folio = 3, m.cantidad = 30, m.fecha = QDate(2023, 11, 2);
    inserta(m);
    m.cantidad = 100.004;
    inserta(m, "tProces", QDate(2023, 11, 3));
    m.cantidad = 19.996;
    inserta(m, "tProces", QDate(2023, 11, 6));
    // Folio 4: wholly processed, of company 2; folio 5: of company 1, cancelled.
    m.folio = 4, m.numEmp = 2, m.cantidad = 50;
    inserta(m, "tProces", QDate(2024, 3, 5));
    m.folio = 5, m.numEmp = 1, m.cantidad = 12, m.cancelado = true;
    inserta(m);
    // Out of the range or of another type.
    m.folio = 9, m.cancelado = false;
    inserta(m);
    Mov v;
    v.tipo = "V", v.folio = 4;
    inserta(v);

    EXPECT_EQ(m_dm->CargaRangoFolios(8, 3, "C"), 1);
    EXPECT_EQ(renglones(), (std::vector<Renglon>{{1, 3, 150.00, false}, {2, 4, 50, false}, {1, 5, 12, true}}));
    EXPECT_EQ(m_progreso.first(), QStringLiteral("Preparando Información..."));
    EXPECT_TRUE(m_progreso.contains(QStringLiteral("Verificando el Folio: 4...")));
    EXPECT_EQ(m_progreso.last(), QStringLiteral("<cerrada>"));
    EXPECT_TRUE(m_dialogos.mensajes().isEmpty());
    // The open remainder's columns are those of the row, the place in the report stays empty.
    EXPECT_EQ(filas("tTempMovtos", m_db.dialect().quote("LugarEnRpt") + " IS NULL"), 3);
    EXPECT_EQ(m_db.scalar("SELECT Fecha FROM tTempMovtos WHERE Folio = 3").toString(), QStringLiteral("2023-11-02"));

    // Always emptied first: a range of one sale.
    EXPECT_EQ(m_dm->CargaRangoFolios(4, 4, "V"), 1);
    EXPECT_EQ(renglones(), (std::vector<Renglon>{{1, 4, 100, false}}));
}

TEST_F(RangoFolios, RangoVacioYTablaOcupada)
{
    Mov m;
    m.folio = 7;
    inserta(m);
    // The first folio above the last selects nothing.
    EXPECT_EQ(m_dm->CargaRangoFolios(5, 9, "C"), 0);
    EXPECT_EQ(m_dialogos.mensajes(), QStringList{"No existen operaciones en el rango de Folios"});
    EXPECT_EQ(m_progreso.last(), QStringLiteral("<cerrada>"));
    EXPECT_EQ(filas("tTempMovtos"), 0);

    ASSERT_EQ(m_dm->CargaRangoFolios(7, 7, "C"), 1);
    m_progreso.clear();
    db::ExclusiveLease otra(m_db, "tTempMovtos", "CAJA2");
    ASSERT_TRUE(otra.acquire());
    EXPECT_EQ(m_dm->CargaRangoFolios(10, 1, "C"), 2);
    EXPECT_EQ(m_dialogos.mensajes().last(), DataMain::MensajeTablaOcupada);
    EXPECT_TRUE(m_progreso.isEmpty());
    EXPECT_EQ(filas("tTempMovtos"), 1);
}

} // namespace
