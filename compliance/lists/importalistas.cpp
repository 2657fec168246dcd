#include "compliance/lists/importalistas.h"

#include "compliance/lists/lectoreslistas.h"
#include "core/datamain.h"
#include "core/db/transaction.h"

#include <QDebug>

namespace ImportaListas {

namespace {

const QString kLimpiaOFAC = QStringLiteral("LimpiaListaOFAC");
const QString kLimpiaONU = QStringLiteral("LimpiaListaONU");

// Emptying as the setting says, then the merge; the staged rows are already in place.
void fusiona(const db::Database &psr, bool vacia, bool listaBlq, bool actualizaProgramas, Resultado &r,
             const Listas::Avance &avance)
{
    if (vacia)
        Listas::VaciaDescargados(psr, listaBlq);
    Listas::MarcaExistentes(psr);
    if (actualizaProgramas) {
        avance.ponEstado(QStringLiteral("Actualizando registros existentes ..."));
        r.actualizados = Listas::ActualizaPrgSancionado(psr);
    }
    avance.ponEstado(QStringLiteral("Insertando nuevos registros..."));
    r.agregados = Listas::InsertaNuevos(psr, avance);
}

// Runs `trabajo` in one transaction on the list database; a database error rolls it back,
// shows its box and logs it.
template <class Trabajo> bool enTransaccion(TdmMain &dm, Trabajo &&trabajo)
{
    try {
        const db::Database psr = dm.dbListaPSR();
        db::Transaction t(psr);
        if (!trabajo(psr))
            return false; // refused: the guard rolls back
        t.commit();
        return true;
    } catch (const db::DbError &e) {
        const QString tabla = e.table().isEmpty() ? QStringLiteral("tPersonasRiesgo") : e.table();
        dm.GrabaError(e.message(), tabla);
        dm.MuestraErrorBD(e, tabla);
        return false;
    }
}

// A missing emptying key is written "0" once an update that read rows committed, so the first
// update starts from an empty list even when an earlier attempt failed.
Resultado termina(TdmMain &dm, Resultado r, bool faltaba, const QString &clave, const Listas::Avance &avance)
{
    if (!r.correcto)
        r = Resultado{};
    else if (faltaba && r.leidos > 0)
        Listas::MarcaLimpiezaHecha(dm, clave);
    avance.ponEstado({});
    return r;
}

} // namespace

Resultado ActualizaOFAC(TdmMain &dm, const ArchivosOFAC &archivos, const Listas::Avance &avance)
{
    Resultado r;
    bool faltaba = false;
    const bool vacia = Listas::DebeLimpiar(dm, kLimpiaOFAC, faltaba);
    r.correcto = enTransaccion(dm, [&](const db::Database &psr) {
        Listas::VaciaTempPersonas(psr);
        const int leidos = LectoresListas::LeeSDN(psr, archivos.sdn, avance);
        if (leidos < 0)
            return false;
        r.leidos = leidos;
        if (leidos > 0) {
            LectoresListas::LeeDomicilios(psr, archivos.domicilios, avance);
            r.leidos += LectoresListas::LeeAlias(psr, archivos.alias, avance);
            fusiona(psr, vacia, false, true, r, avance);
        }
        return true;
    });
    return termina(dm, r, faltaba, kLimpiaOFAC, avance);
}

Resultado ActualizaONU(TdmMain &dm, const QString &archivo, bool limpia, const Listas::Avance &avance)
{
    Resultado r;
    bool faltaba = false;
    const bool vacia = limpia && Listas::DebeLimpiar(dm, kLimpiaONU, faltaba);
    // A file that is not the whole list (a cut download, another document) fails the update,
    // as a failed download does.
    if (!FormatoXML_ONU::FormateaXMLONU(archivo, avance, &dm))
        return r;
    r.correcto = enTransaccion(dm, [&](const db::Database &psr) {
        Listas::VaciaTempPersonas(psr);
        const int leidos = LectoresListas::LeeXMLONU(dm, psr, archivo, avance);
        if (leidos < 0)
            return false;
        r.leidos = leidos;
        if (leidos > 0)
            fusiona(psr, vacia, true, false, r, avance);
        return true;
    });
    return termina(dm, r, faltaba, kLimpiaONU, avance);
}

ResultadoPropia ActualizaListaPropia(TdmMain &dm, const QString &archivo, bool listaBlq, const Listas::Avance &avance)
{
    ResultadoPropia r;
    int agregados = -1, borrados = 0;
    r.correcto = enTransaccion(dm, [&](const db::Database &psr) {
        agregados = LectoresListas::LeeListaPropia(dm, psr, archivo, listaBlq, borrados, avance);
        return agregados >= 0;
    });
    if (r.correcto) {
        r.agregados = agregados;
        r.borrados = borrados;
    }
    return r;
}

} // namespace ImportaListas
