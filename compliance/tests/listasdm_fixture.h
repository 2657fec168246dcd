#pragma once
// The list windows' tests: a started data module (main database of the backend under test)
// with the active company 1, a level-0 user, the screening installed and the three list
// databases each on a store of its own, every table made anew.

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
        for (const auto &[conexion, nombre] :
             {std::pair{db::names::ListaPSR, "listapsr"}, std::pair{db::names::ListaPEPs, "listapeps"},
              std::pair{db::names::ListaSAT, "listasat"}}) {
            db::Database bd = db::Database::open(conexion, dbtest::separateSpec(QString::fromLatin1(nombre)));
            for (const db::TableDef &t : esquema::tablas(conexion)) {
                bd.dropTable(t.name);
                bd.createTable(t);
            }
        }
        dm->ListaPSRDisponible = true;
    }

    CribadoListas cribado;
};

} // namespace lstest
