#include "compliance/lists/importalistas.h"

#include "compliance/lists/lectoreslistas.h"
#include "core/datamain.h"
#include "core/db/transaction.h"

#include <QDebug>

namespace ImportaListas {

namespace {

const QString kLimpiaOFAC = QStringLiteral("LimpiaListaOFAC");
const QString kLimpiaONU = QStringLiteral("LimpiaListaONU");

Resultado fallida(Falla falla)
{
    Resultado r;
    r.falla = falla;
    return r;
}

int filasDescargadas(const db::Database &psr, bool listaBlq)
{
    return psr
        .scalar(QStringLiteral("SELECT COUNT(*) FROM tPersonasRiesgo WHERE Sistema = 1 AND ListaBlq = ?"), {listaBlq},
                QStringLiteral("tPersonasRiesgo"))
        .toInt();
}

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
// shows its box and logs it. `trabajo` answers the failure that refuses it, or Ninguna.
template <class Trabajo> Falla enTransaccion(TdmMain &dm, Trabajo &&trabajo)
{
    try {
        const db::Database psr = dm.dbListaPSR();
        db::Transaction t(psr);
        const Falla falla = trabajo(psr);
        if (falla != Falla::Ninguna)
            return falla; // refused: the guard rolls back
        t.commit();
        return Falla::Ninguna;
    } catch (const db::DbError &e) {
        const QString tabla = e.table().isEmpty() ? QStringLiteral("tPersonasRiesgo") : e.table();
        dm.GrabaError(e.message(), tabla);
        dm.MuestraErrorBD(e, tabla);
        return Falla::BaseDatos;
    }
}

// One update of a downloaded list: `lee` stages the files and answers the rows staged (-1 for
// a refused file); the merge follows. An update that would shrink the list past a fifth is
// undone and, once confirmed, made again as a whole.
template <class Lee>
Resultado actualiza(TdmMain &dm, bool vacia, bool listaBlq, bool actualizaProgramas, const ConfirmaReduccion &confirma,
                    const Listas::Avance &avance, Lee &&lee)
{
    Resultado r;
    int antes = 0, despues = 0;
    bool aceptada = false;
    for (;;) {
        r = Resultado{};
        r.falla = enTransaccion(dm, [&](const db::Database &psr) {
            antes = filasDescargadas(psr, listaBlq);
            Listas::VaciaTempPersonas(psr);
            const int leidos = lee(psr, r.recortes);
            if (leidos < 0)
                return Falla::Archivo;
            r.leidos = leidos;
            if (leidos > 0)
                fusiona(psr, vacia, listaBlq, actualizaProgramas, r, avance);
            despues = filasDescargadas(psr, listaBlq);
            return !aceptada && ReduceDemasiado(antes, despues) ? Falla::Reduccion : Falla::Ninguna;
        });
        if (r.falla != Falla::Reduccion || aceptada || !confirma || !confirma(antes, despues))
            break;
        aceptada = true;
    }
    r.correcto = r.falla == Falla::Ninguna;
    if (r.correcto && (r.recortes.cortados > 0 || r.recortes.omitidos > 0))
        qInfo().noquote() << QStringLiteral("Lista actualizada: %1 registros cortados al ancho de sus columnas, %2 "
                                            "omitidos.")
                                 .arg(r.recortes.cortados)
                                 .arg(r.recortes.omitidos);
    return r;
}

// A missing emptying key is written "0" once an update that read rows committed, so the first
// update starts from an empty list even when an earlier attempt failed.
Resultado termina(TdmMain &dm, Resultado r, bool faltaba, const QString &clave, const Listas::Avance &avance)
{
    if (!r.correcto)
        r = fallida(r.falla);
    else if (faltaba && r.leidos > 0)
        Listas::MarcaLimpiezaHecha(dm, clave);
    avance.ponEstado({});
    return r;
}

} // namespace

bool ReduceDemasiado(int antes, int despues)
{
    return despues < antes && qint64(antes - despues) * 5 > qint64(antes);
}

Resultado ActualizaOFAC(TdmMain &dm, const ArchivosOFAC &archivos, const Listas::Avance &avance,
                        const ConfirmaReduccion &confirma)
{
    bool faltaba = false;
    const bool vacia = Listas::DebeLimpiar(dm, kLimpiaOFAC, faltaba);
    const Resultado r =
        actualiza(dm, vacia, false, true, confirma, avance, [&](const db::Database &psr, Listas::Recortes &recortes) {
            const int leidos = LectoresListas::LeeSDN(psr, archivos.sdn, avance, &recortes);
            if (leidos <= 0)
                return leidos;
            if (!LectoresListas::LeeDomicilios(psr, archivos.domicilios, avance))
                return -1;
            const int alias = LectoresListas::LeeAlias(psr, archivos.alias, avance, &recortes);
            return alias < 0 ? -1 : leidos + alias;
        });
    return termina(dm, r, faltaba, kLimpiaOFAC, avance);
}

Resultado ActualizaONU(TdmMain &dm, const QString &archivo, bool limpia, const Listas::Avance &avance,
                       const ConfirmaReduccion &confirma)
{
    bool faltaba = false;
    const bool vacia = limpia && Listas::DebeLimpiar(dm, kLimpiaONU, faltaba);
    // A file that is not the whole list (a cut download, another document) fails the update,
    // as a failed download does.
    if (!FormatoXML_ONU::FormateaXMLONU(archivo, avance, &dm))
        return fallida(Falla::Archivo);
    const Resultado r =
        actualiza(dm, vacia, true, false, confirma, avance, [&](const db::Database &psr, Listas::Recortes &recortes) {
            return LectoresListas::LeeXMLONU(dm, psr, archivo, avance, &recortes);
        });
    return termina(dm, r, faltaba, kLimpiaONU, avance);
}

ResultadoPropia ActualizaListaPropia(TdmMain &dm, const QString &archivo, bool listaBlq, const Listas::Avance &avance)
{
    ResultadoPropia r;
    int agregados = -1, borrados = 0;
    r.correcto = enTransaccion(dm, [&](const db::Database &psr) {
                     agregados = LectoresListas::LeeListaPropia(dm, psr, archivo, listaBlq, borrados, avance);
                     return agregados >= 0 ? Falla::Ninguna : Falla::Archivo;
                 }) == Falla::Ninguna;
    if (r.correcto) {
        r.agregados = agregados;
        r.borrados = borrados;
    }
    return r;
}

} // namespace ImportaListas
