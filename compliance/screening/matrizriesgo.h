#pragma once
// The customer's score in the risk matrix (tMatrizRiesgo): operations a month, location,
// usual monetary instrument and transactional level, each scored by the matrix's rows.
// Throws db::DbError when the profile or the matrix cannot be read.

#include <QDate>
#include <QString>

class TdmMain;

namespace MatrizRiesgo {

// True when the score is above PuntRsRef (PuntRsRef 0: the matrix is off); `puntaje` the
// score (O + location + I + P) / 4 to 2 decimals, `tipoOperaciones` the usual kind.
bool EvaluaMatrizRiesgo(TdmMain &dm, const QString &claveCliente, const QString &claveCiudad,
                        const QString &claveEstado, const QDate &fecha, double &puntaje, QString &tipoOperaciones);

} // namespace MatrizRiesgo
