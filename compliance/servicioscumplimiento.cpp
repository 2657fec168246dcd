#include "compliance/servicioscumplimiento.h"

#include "compliance/screening/matrizriesgo.h"
#include "compliance/screening/perfiltransaccional.h"
#include "compliance/usrinusual.h"

#include <QApplication>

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

bool ServiciosCumplimiento::AgregaUsuario(TdmMain &, const QString &claveCliente, bool automatico,
                                          const QString &observaciones, const QString &motivo, int clase,
                                          bool relacionado)
{
    return TfrmUsrInusual::AgregaUsuario(claveCliente, automatico, observaciones, motivo, clase, relacionado,
                                         QApplication::activeWindow());
}
