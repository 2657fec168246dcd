#pragma once
// The sale stock's tests: a started data module of company 1 with a gold group "100", its
// generic article "1000" and a consignor "00000007" of accounts group 3.

#include "shell/tests/catalogo_fixture.h"

namespace existenciatest {

inline const QDate kHoy(2026, 12, 15);
inline const QString kConsignatario = QStringLiteral("00000007");

class ExistenciaTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->EmpresaActiva = 1;
        dm->FechaUltCierre = kHoy.addDays(-30);
        dm->Pref.IncDiaIni = 0;
        dm->Pref.ContGenInt = 1;
        dm->Pref.ForzaInteresesNoCob = 0;
        inserta(QStringLiteral("tGrpProd"), {{"ClaveGrupo", "100"},
                                             {"Grupo", "ORO"},
                                             {"PorcComisDiaria", 0.5},
                                             {"PorcComisMens", 15.0},
                                             {"DiasPlazo", 20},
                                             {"ClaveUni", "100"}});
        inserta(QStringLiteral("tProds"), {{"ClaveProd", "1000"}, {"Producto", "Anillo"}, {"ClaveGrupo", "100"}});
        inserta(QStringLiteral("tCliente"), {{"NumEmp", 1},
                                             {"ClaveCliente", kConsignatario},
                                             {"Nombre", "ROSA"},
                                             {"NumeroDivisa", 3},
                                             {"IncEnEdoCta", false}});
    }
};

} // namespace existenciatest
