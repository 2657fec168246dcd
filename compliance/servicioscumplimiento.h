#pragma once
// The compliance services the customer windows ask through ServiciosPLD, answered by the
// risk matrix and the transactional levels of this subsystem. The capture of an unusual
// operation and the earlier alerts keep the interface's own answers until their windows
// take them over.

#include "core/serviciospld.h"

class ServiciosCumplimiento : public ServiciosPLD
{
public:
    bool EvaluaMatrizRiesgo(TdmMain &dm, const QString &claveCliente, const QString &claveCiudad,
                            const QString &claveEstado, const QDate &fecha, double &puntaje,
                            QString &tipoOperaciones) override;
    short DameNivelTransaccional(TdmMain &dm, bool casaOTransmisor, double importeUSD) override;
};
