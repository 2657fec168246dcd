#pragma once
// The compliance services the customer windows ask through ServiciosPLD, answered by the
// risk matrix, the transactional levels and the unusual-operation capture of this subsystem.
// The earlier alerts keep the interface's own answer.

#include "core/serviciospld.h"

class ServiciosCumplimiento : public ServiciosPLD
{
public:
    bool EvaluaMatrizRiesgo(TdmMain &dm, const QString &claveCliente, const QString &claveCiudad,
                            const QString &claveEstado, const QDate &fecha, double &puntaje,
                            QString &tipoOperaciones) override;
    short DameNivelTransaccional(TdmMain &dm, bool casaOTransmisor, double importeUSD) override;
    bool AgregaUsuario(TdmMain &dm, const QString &claveCliente, bool automatico, const QString &observaciones,
                       const QString &motivo, int clase, bool relacionado) override;
};
