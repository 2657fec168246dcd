#pragma once
// The compliance routines with the customer-file checks passing and the officer's mails unsent: what
// a till test or benchmark needs when it looks at the save, not at the file checks or the mail.
// Override what a case cares about.

#include "compliance/servicioscumplimiento.h"

#include <QString>

class CumplimientoSinAvisos : public ServiciosCumplimiento
{
public:
    bool ExigePerfilInicial(TdmMain &, const QString &, const QString &, int, bool, double, double, int) override
    {
        return true;
    }
    bool ValidaExpedienteParaAlerta(TdmMain &, const QString &, const QString &, int, int, int, int, bool, int, double,
                                    double, double, int) override
    {
        return true;
    }
    void EnviaAvisoAlerta(TdmMain &, const QString &, int, const QString &, const QString &) override {}
    void EnviaAvisoAutorizacion(TdmMain &, const QString &, double, const QString &, const QString &, const QString &,
                                const QString &) override
    {
    }
};
