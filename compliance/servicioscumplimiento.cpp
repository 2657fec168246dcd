#include "compliance/servicioscumplimiento.h"

#include "compliance/screening/matrizriesgo.h"
#include "compliance/screening/perfiltransaccional.h"

bool ServiciosCumplimiento::EvaluaMatrizRiesgo(TdmMain &dm, const QString &claveCliente, const QString &claveCiudad,
                                               const QString &claveEstado, const QDate &fecha, double &puntaje,
                                               QString &tipoOperaciones)
{
    return MatrizRiesgo::EvaluaMatrizRiesgo(dm, claveCliente, claveCiudad, claveEstado, fecha, puntaje,
                                            tipoOperaciones);
}

short ServiciosCumplimiento::DameNivelTransaccional(TdmMain &dm, bool casaOTransmisor, double importeUSD)
{
    return PerfilTransaccional::DameNivelTransaccional(dm, casaOTransmisor, importeUSD);
}
