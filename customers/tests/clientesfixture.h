#pragma once
// What the customer-file tests share: the sub-record fixture's main database with the catalogues
// a customer's save reads, a fake of the compliance screening, and small record builders.

#include "core/listas.h"
#include "core/schema/esquema.h"
#include "core/sombrascliente.h"
#include "customers/grabacliente.h"
#include "subregistrosfixture.h"

namespace clientestest {

using namespace subregtest;
namespace G = GrabaCliente;

// The screening as the compliance folder gives it, for the names the tests put in its lists: a
// blocked person passes with the report flag when PermBloqs allows it, and is refused otherwise.
class CribadoFalso : public ServicioListas
{
public:
    QStringList bloqueados;
    std::function<void()> alCribar; // runs at each screening: another till's work meanwhile
    QStringList cribados;

    int BuscaEnListas(TdmMain &, const QString &, const QString &, const QString &, const QString &, bool,
                      const QString &, int, const QString &, bool, QString &) override
    {
        return 0;
    }
    int BuscaNombreEnListas(TdmMain &, const QString &, const QString &, const QString &, const QString &,
                            QString &) override
    {
        return 0;
    }
    int BuscaEnListaPSR(TdmMain &, const QString &nombre, QString &motivo) override
    {
        motivo = QStringLiteral("SANCION");
        return bloqueados.contains(nombre) ? 10 : 0;
    }
    int BuscaEnListaBloqueados(TdmMain &, const QString &, bool, int) override { return 0; }
    int ValidaUsuarioEnListas(TdmMain &dm, const QString &, const QString &, const QString &,
                              const QString &nombreAviso, const QString &, const QString &, bool, int rol,
                              bool &agregaInusual24) override
    {
        cribados << QStringLiteral("%1:%2").arg(rol).arg(nombreAviso);
        if (alCribar)
            alCribar();
        if (!bloqueados.contains(nombreAviso))
            return 0;
        if (dm.Pref.PermBloqs == 0)
            return 1;
        agregaInusual24 = true;
        return 0;
    }
    bool EvaluaRiesgoCliente(TdmMain &, const QString &, const QString &, const QString &, const QString &,
                             const QString &, bool, const QString &, bool, bool, bool, QString &, bool &) override
    {
        return false;
    }
    int BuscaAlertasPrevias(TdmMain &, const QString &, QString &) override { return 0; }
};

class GrabaClienteTest : public Subregistros
{
protected:
    void SetUp() override
    {
        Subregistros::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db.exec("UPDATE tPaises SET ClavePaisUIF = 'MX' WHERE ClavePais = '100'");
        m_db.exec("UPDATE tPaises SET ClavePaisUIF = 'US' WHERE ClavePais = '200'");
        m_db.exec("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado) VALUES ('0001', 'CIUDAD DE MEXICO', '109'), "
                  "('0002', 'HOUSTON', '201')");
        m_db.exec("INSERT INTO tSector (ClaveSector, Sector, ClaveActividad, PermiteVtasGde) VALUES ('1000', 'NO "
                  "APLICA', NULL, 0), ('1001', 'CASA DE CAMBIO', '8219025', 1), ('2001', 'COMERCIO', NULL, 1)");
        m_db.exec("INSERT INTO tTiposId (ClaveId, TipoId) VALUES ('100', 'Asignada por la Empresa'), ('101', "
                  "'Credencial para Votar')");
        m_db.exec("INSERT INTO tNivRiesgo (ClaveNivel, NivelRiesgo) VALUES ('100', 'Riesgo Bajo'), ('101', 'Riesgo "
                  "Medio'), ('102', 'Riesgo Alto')");
        m_dm.Pref.UseSQL = 0;
        m_dm.PonServicioListas(&m_cribado);
    }
    void TearDown() override
    {
        m_dm.PonServicioListas(nullptr);
        Subregistros::TearDown();
    }
    QStringList tablasExtra() const override
    {
        return {"tNivRiesgo", "tPersonas", "tRelTipos", "tRelCltesPers", "tRelCltes"};
    }
    bool &creadas() override { return s_creadasGraba; }
    static inline bool s_creadasGraba = false;

    // A new record with the window's defaults.
    static G::Registro nuevo(const QString &nombre, const QString &paterno = "PEREZ", const QString &materno = "LOPEZ")
    {
        return {{"Nombre", nombre},
                {"ApellidoPaterno", paterno},
                {"ApellidoMaterno", materno},
                {"PersonaMoral", false},
                {"Fideicomiso", false},
                {"NumeroDivisa", 7},
                {"ClaveGrupo", "1009"},
                {"ClaveSector", "1000"},
                {"TipoCliente", 0},
                {"ClaveRiesgo", "100"},
                {"FechaAlta", QDate::currentDate()},
                {"ClavePais", "100"},
                {"ClaveNacion", "100"},
                {"Extranjero", false},
                {"MesUltCierre", 0},
                {"YearUltCierre", 0},
                {"IncEnEdoCta", false}};
    }
    // A record that passes every check of strictness -1, with a foreign address (no postal catalogue).
    static G::Registro completo()
    {
        G::Registro r = nuevo("JUAN");
        r["Genero"] = 1;
        r["Domicilio"] = "MAIN ST";
        r["NumExt"] = "10";
        r["Colonia"] = "DOWNTOWN";
        r["CP"] = "77001";
        r["ClaveCiudad"] = "0002";
        r["FecNac"] = QDate(1980, 5, 1);
        r["Ident"] = "ID123";
        r["ClaveId"] = "101";
        r["Tel"] = "5555";
        return r;
    }
    G::EstadoFicha estadoNuevo(int nivel = 0)
    {
        G::EstadoFicha e;
        e.modoNuevo = true;
        e.altaPendiente = true;
        e.nivelExigencia = nivel;
        return e;
    }
    G::Resultado graba(G::Registro &r, G::EstadoFicha &e) { return m_grabacion.Graba(r, e); }
    // The row of a customer as the window reads it back.
    G::Registro lee(const QString &clave)
    {
        G::Registro r;
        db::Dataset ds(m_db, esquema::tabla(db::names::Main, "tCliente"));
        ds.setFilter(db::Field("ClaveCliente") == clave);
        ds.open();
        if (ds.isEmpty())
            return r;
        for (const QString &f : ds.fieldNames())
            r[f] = ds.value(f);
        return r;
    }
    // The search forms of the rows the tests inserted by hand, as every write of the program leaves them.
    void escribeSombras() { SombrasCliente::EscribeTodas(m_db); }
    qint64 cuenta(const QString &sql, const QVariantList &p = {}) { return valor(sql, p).toLongLong(); }

    CribadoFalso m_cribado;
    G::Grabacion m_grabacion;
};

} // namespace clientestest
