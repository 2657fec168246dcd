#pragma once
// A started data module working as branch 12, "Casa Norte", whose day started on 2 January
// 2024 and was last closed on 1 March 2024; the administrator is logged in on computer CAJA1.

#include "core/db/fieldtype.h"
#include "core/tests/datamain_fixture.h"

namespace intertest {

class SucursalTest : public dmtest::DataMainArrancadoTest
{
protected:
    void SetUp() override
    {
        DataMainArrancadoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->EmpresaActiva = 12;
        dm->NombreEmpresaActiva = QStringLiteral("Casa Norte");
        dm->ClaveEmpActual = QStringLiteral("ADMIN");
        dm->NivelEmpActual = 0;
        dm->NombreComputadora = QStringLiteral("CAJA1");
        dm->FechaIniOps = QDate(2024, 1, 2);
        dm->FechaUltCierre = QDate(2024, 3, 1);
        const db::Database main = dm->dbMain();
        main.exec(QStringLiteral("DELETE FROM tEmpresa"));
        main.exec(QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa, FecIniOps, UltCierre) VALUES (12, 'Casa "
                                 "Norte', ?, ?)"),
                  {db::toStorageUntyped(dm->FechaIniOps), db::toStorageUntyped(dm->FechaUltCierre)});
        main.exec(QStringLiteral("DELETE FROM tMovtos"));
        main.exec(QStringLiteral("DELETE FROM tProces"));
        dm->RegistraComputadora(false, true);
    }
};

} // namespace intertest
