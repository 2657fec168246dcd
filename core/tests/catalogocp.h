#pragma once
// The postal-code catalogue, which a fresh install does not bring, holding one postal code with
// its state and municipality: for the windows and rules that check a code against it.

#include "core/db/database.h"
#include "core/schema/esquema.h"

#include <QDir>

namespace dmtest {

inline db::Database creaCatalogoCP(const QString &carpetaDatos, const QString &codigo, const QString &claveEstado,
                                   const QString &estado, const QString &claveMunicipio, const QString &municipio)
{
    QDir().mkpath(carpetaDatos + QStringLiteral("/ListaCPsDb"));
    const db::Database cps =
        db::Database::open(db::names::ListaCPs,
                           db::ConnectionSpec::sqlite(carpetaDatos + QStringLiteral("/ListaCPsDb/ListaCPs.db"), true));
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
