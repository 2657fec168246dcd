#pragma once
// The list windows' tests: a started data module (main database of the backend under test)
// with the active company 1, a level-0 user, the screening installed and the blocked-persons
// list database on a store of its own, every table made anew.

#include "compliance/screening/cribado.h"
#include "core/schema/esquema.h"
#include "core/tests/datamain_fixture.h"
#include "core/tests/dbtest.h"

namespace lstest {

class ListasDataMainTest : public dmtest::DataMainArrancadoTest
{
protected:
    void SetUp() override
    {
        DataMainArrancadoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->EmpresaActiva = 1;
        dm->NivelEmpActual = 0;
        dm->PonServicioListas(&cribado);
        db::Database psr = db::Database::open(db::names::ListaPSR, dbtest::separateSpec(QStringLiteral("listapsr")));
        for (const db::TableDef &t : esquema::tablas(db::names::ListaPSR)) {
            psr.dropTable(t.name);
            psr.createTable(t);
        }
        dm->ListaPSRDisponible = true;
    }

    CribadoListas cribado;
};

} // namespace lstest
