#pragma once
// The postal-code catalogue, which a fresh install brings empty, holding one postal code with
// its state and municipality: for the windows and rules that check a code against it.

#include "core/db/database.h"
#include "core/schema/esquema.h"
#include "core/schema/instalacion.h"

#include <QDir>

namespace dmtest {

inline db::Database creaCatalogoCP(const QString &carpetaDatos, const QString &codigo, const QString &claveEstado,
                                   const QString &estado, const QString &claveMunicipio, const QString &municipio)
{
    QDir().mkpath(carpetaDatos + QStringLiteral("/ListaCPsDb"));
    const db::Database cps =
        db::Database::open(db::names::ListaCPs,
                           db::ConnectionSpec::sqlite(carpetaDatos + QStringLiteral("/ListaCPsDb/ListaCPs.db"), true));
    // The start makes the catalogue's tables; a test that opens it before the start makes them.
    if (esquema::sinTablas(cps, db::names::ListaCPs))
        esquema::creaTablas(cps, db::names::ListaCPs);
    cps.exec(QStringLiteral("INSERT INTO tEstados (ClaveEstado, Estado) VALUES (?, ?)"), {claveEstado, estado});
    cps.exec(QStringLiteral("INSERT INTO tMunicipios (ClaveEstado, ClaveMunicipio, Municipio, ClaveUIF) VALUES (?, ?, "
                            "?, ?)"),
             {claveEstado, claveMunicipio, municipio, claveEstado + claveMunicipio});
    cps.exec(QStringLiteral("INSERT INTO tCodigosPostales (CodigoPostal, Asentamiento, Ciudad, ClaveEstado, "
                            "ClaveMunicipio) VALUES (?, ?, ?, ?, ?)"),
             {codigo, municipio, estado, claveEstado, claveMunicipio});
    return cps;
}

} // namespace dmtest
