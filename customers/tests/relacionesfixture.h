/*
 * Replaces the screening and unusual-operation services with doubles, so that a window test
 * decides the answers and can read afterwards what was asked. A test fills the lists and flags of
 * the doubles, drives the window, and then compares the recorded questions or captured operations.
 * The fixture owns the doubles and installs them by pointer once the base set-up has succeeded. It
 * withdraws them before the base tear-down, because they are destroyed with the fixture.
 */
#pragma once
// What the related-person and related-customer window tests share: the sub-record fixture with
// the relation tables, a screening that answers as the test says and keeps what it was asked,
// and a capture of unusual operations that keeps what it was given.

#include "core/listas.h"
#include "core/serviciospld.h"
#include "core/sombrascliente.h"
#include "customers/cribadonombres.h"
#include "customers/relacionespersona.h"
#include "subregistrosfixture.h"

namespace reltest {

// The data module's screening: a name is blocked when the test listed it; the save's
// screening answers `rechaza` and `reporta`.
class ListasDePrueba : public ServicioListas
{
public:
    // Matched against the whole name, case included; while it is empty nobody is blocked.
    QStringList bloqueados;
    int rechaza = 0;
    bool reporta = false;
    QStringList preguntasBloqueados, preguntasValida;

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
    int BuscaEnListaPSR(TdmMain &, const QString &, QString &) override { return 0; }
    // Each question is kept as name|0 or 1|role, so a person ANA asked with role 2 leaves
    // "ANA|0|2", whether or not she is blocked.
    int BuscaEnListaBloqueados(TdmMain &, const QString &nombre, bool esRazonSocial, int rol) override
    {
        preguntasBloqueados << QStringLiteral("%1|%2|%3").arg(nombre).arg(int(esRazonSocial)).arg(rol);
        return bloqueados.contains(nombre) ? 1 : 0;
    }
    // The eight values are joined in parameter order, and an empty one still leaves its separator.
    // agregaInusual24 is written on every call, so a true left by the caller is overwritten when
    // reporta is false.
    int ValidaUsuarioEnListas(TdmMain &, const QString &nombre, const QString &paterno, const QString &materno,
                              const QString &nombreAviso, const QString &rfc, const QString &identificacion,
                              bool personaMoral, int rol, bool &agregaInusual24) override
    {
        preguntasValida << QStringList{nombre,
                                       paterno,
                                       materno,
                                       nombreAviso,
                                       rfc,
                                       identificacion,
                                       personaMoral ? "moral" : "fisica",
                                       QString::number(rol)}
                               .join(u'|');
        agregaInusual24 = reporta;
        return rechaza;
    }
    // Answers false and leaves both output parameters as the caller had them.
    bool EvaluaRiesgoCliente(TdmMain &, const QString &, const QString &, const QString &, const QString &,
                             const QString &, bool, const QString &, bool, bool, bool, QString &, bool &) override
    {
        return false;
    }
    int BuscaAlertasPrevias(TdmMain &, const QString &, QString &) override { return 0; }
};

// The name screening of the delete check: the names listed are on the blocked-persons list.
class CribadoDePrueba : public CribadoNombres
{
public:
    QStringList listados;
    // Only nombre decides; the surnames and the rest are ignored. A listed name gives 10, any
    // other 0.
    int BuscaNombreEnListas(const QString &nombre, const QString &, const QString &, const QString &, bool,
                            QString &) override
    {
        return listados.contains(nombre) ? 10 : 0;
    }
    QString DameErrorLista(int) override { return QStringLiteral("Lista desconocida"); }
    QString DameNombreLista(int) override { return QStringLiteral("Lista de Personas Bloqueadas"); }
};

// The fields follow the order of the AgregaUsuario parameters, because the row is built by
// position; reorder both together.
struct Inusual
{
    QString clave;
    bool automatico;
    QString observaciones, motivo;
    int clase;
    bool perRel;
};

// The capture of unusual operations: keeps what it was given.
class PLDDePrueba : public ServiciosPLD
{
public:
    std::vector<Inusual> inusuales;
    bool AgregaUsuario(TdmMain &, const QString &clave, bool automatico, const QString &obs, const QString &motivo,
                       int clase, bool perRel) override
    {
        inusuales.push_back({clave, automatico, obs, motivo, clase, perRel});
        return true;
    }
};

// Adds the relation tables and the three doubles to the sub-record fixture.
class Relaciones : public subregtest::Subregistros
{
protected:
    void SetUp() override
    {
        Subregistros::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_dm.PonServicioListas(&m_listas);
        CribadoNombres::instala(&m_cribado);
        ServiciosPLD::instala(&m_pld);
    }
    void TearDown() override
    {
        ServiciosPLD::instala(nullptr);
        CribadoNombres::instala(nullptr);
        m_dm.PonServicioListas(nullptr);
        Subregistros::TearDown();
    }

    QStringList tablasExtra() const override
    {
        return {"tPersonas", "tRelTipos", "tRelCltesPers", "tSocios", "tEstrucCorp", "tDetenCont", "tRelCltes"};
    }
    // Returned by reference so that the base can set the flag as well as read it. Being static, it
    // outlives the fixture object that each test gets.
    bool &creadas() override { return s_creadasRel; }

    qint64 cuenta(const QString &sql, const QVariantList &params = {}) { return valor(sql, params).toLongLong(); }

    static inline bool s_creadasRel = false;
    ListasDePrueba m_listas;
    CribadoDePrueba m_cribado;
    PLDDePrueba m_pld;
    // A shorter name for the same vector, not a copy. Keep it declared after m_pld, since members
    // are initialised in declaration order.
    std::vector<Inusual> &m_inusuales = m_pld.inusuales;
};

} // namespace reltest
