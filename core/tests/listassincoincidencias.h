#pragma once
// A screening that finds nobody on any list, at once: what a test or a benchmark needs when the
// lists are not what it looks at. Override the searches a case cares about.

#include "core/listas.h"

#include <QString>

class ListasSinCoincidencias : public ServicioListas
{
public:
    int BuscaEnListas(TdmMain &, const QString &, const QString &, const QString &, const QString &, bool,
                      const QString &, int, const QString &, bool, QString &) override
    {
        return 0;
    }
    int BuscaNombreEnListas(TdmMain &, const QString &, const QString &, const QString &, const QString &,
                            QString &) override
    {
        return 0;
    }
    int BuscaEnListaPSR(TdmMain &, const QString &, QString &) override { return 0; }
    int BuscaEnListaBloqueados(TdmMain &, const QString &, bool, int) override { return 0; }
    int ValidaUsuarioEnListas(TdmMain &, const QString &, const QString &, const QString &, const QString &,
                              const QString &, const QString &, bool, int, bool &) override
    {
        return 0;
    }
    bool EvaluaRiesgoCliente(TdmMain &, const QString &, const QString &, const QString &, const QString &,
                             const QString &, bool, const QString &, bool, bool, bool, QString &, bool &) override
    {
        return false;
    }
    int BuscaAlertasPrevias(TdmMain &, const QString &, QString &) override { return 0; }
};
