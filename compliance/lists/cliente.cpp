/*
 * Rewrites the customer key and the reason of a list hit on a related person, using the relation
 * supplied by the installed source. That source is a single pointer which is not owned, so it must
 * stay alive until it is replaced.
 */
#include "compliance/lists/cliente.h"

namespace Cliente {

namespace {
FuenteRelaciones *g_fuente = nullptr;

QString prefijo(int tipo)
{
    switch (tipo) {
    case 2:
        return QStringLiteral("SOCIO: ");
    case 4:
        return QStringLiteral("EMPLEADO: ");
    case 5:
        return QStringLiteral("REP. LEGAL O ADMINISTRADOR UNICO: ");
    default:
        return {};
    }
}
} // namespace

void FuenteRelaciones::instala(FuenteRelaciones *fuente)
{
    g_fuente = fuente;
}

FuenteRelaciones *FuenteRelaciones::actual()
{
    return g_fuente;
}

bool DameTextoRelacionado(int idPersona, QString &claveCliente, QString &motivo)
{
    RelacionPersona r;
    if (!g_fuente || !g_fuente->DameRelacionPersona(idPersona, r))
        return false;
    QString texto = prefijo(r.IdRelTipo) + r.Nombre + u' ';
    // A PersonaMoral gets no surnames. Type 2 with Nombre A, first surname B and reason X gives
    // "SOCIO: A B ENCONTRADO EN LISTAS POR EL MOTIVO: X".
    if (!r.PersonaMoral) {
        for (const QString &apellido : {r.ApellidoPaterno, r.ApellidoMaterno})
            if (!apellido.isEmpty())
                texto += apellido + u' ';
    }
    motivo = texto + QStringLiteral("ENCONTRADO EN LISTAS POR EL MOTIVO: ") + motivo;
    claveCliente = r.ClaveCliente;
    return true;
}

} // namespace Cliente
