/*
 * Prepares a database with transfer, service and bank companies and two house companies, and
 * writes ledger rows and monthly balances straight into their tables. Tests first place rows with
 * mov() and saldo(), then run the code under test, and read the resulting balances back as text
 * with saldos(). Because the rows bypass the ledger's own append, a test can place cancelled rows,
 * rows outside the statement and rows of another house company in one step.
 */
#pragma once
// The companies' ledgers in tests: the orders' fixture (transfer companies 5 and 6, bank 9) with
// service company 7 and a second house company 2, and builders of ledger rows and of monthly
// balances.

#include "ordenes_fixture.h"

#include "core/datamain.h"
#include "core/db/fieldtype.h"

#include <QSqlQuery>
#include <QStringList>

namespace companiastest {

// The builders do not touch the date of the last close; a test that needs one sets it in the
// preferences itself.
class CompaniasTest : public ordenestest::OrdenesTest
{
protected:
    void SetUp() override
    {
        ordenestest::OrdenesTest::SetUp();
        // Returning from a skipped or failed base SetUp does not end this one, so the inserts must
        // be held back here.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Transfer companies 5 and 6 come with the fixture, beside bank 9; 7 receives services.
        inserta(QStringLiteral("tBancos"), {{"NumeroBanco", 7}, {"Banco", "LUZ DEL NORTE"}, {"EsServicios", true}});
        inserta(QStringLiteral("tEmpresa"), {{"NumEmp", 2}, {"Empresa", "SUCURSAL NORTE"}});
    }
    // A ledger row of house company `empresa`.
    void mov(int empresa, int compania, int divisa, const char *tipo, double cantidad, double cotizacion,
             const QDate &fecha, bool cancelado = false, bool afecta = true)
    {
        // The number is increased before use, so the first row is 1. One counter serves both house
        // companies, so numbers here do not restart for company 2 as they do in the real ledger.
        inserta(QStringLiteral("tInEgCompany"), {{"NumEmp", empresa},
                                                 {"Numero", ++m_numero},
                                                 {"NumeroCompany", compania},
                                                 {"NumeroDivisa", divisa},
                                                 {"Tipo", tipo},
                                                 {"Cantidad", cantidad},
                                                 {"Cotizacion", cotizacion},
                                                 {"Fecha", fecha},
                                                 {"Cancelado", cancelado},
                                                 {"AfectaEdoCta", afecta}});
    }
    // fecha is the day the balance belongs to, the last day of the closed month; cantidad is in
    // units of the currency and may differ from its value in pesos.
    void saldo(int empresa, int compania, int divisa, const QDate &fecha, double cantidad, double cotizacion)
    {
        inserta(QStringLiteral("tSalCompay"), {{"NumEmp", empresa},
                                               {"NumeroCompany", compania},
                                               {"NumeroDivisa", divisa},
                                               {"FecUltDiaMesCierre", fecha},
                                               {"Saldo", cantidad},
                                               {"Cotizacion", cotizacion}});
    }
    // "empresa compania divisa saldo cotizacion" of the balances of that day.
    QStringList saldos(const QDate &fecha)
    {
        QStringList r;
        // The order by house company, company and currency is part of the result, as tests compare
        // whole lists. Amounts have two decimals and rates four, so 2600 / 150 reads 17.3333.
        dm->dbMain().forEach(QStringLiteral("SELECT NumEmp, NumeroCompany, NumeroDivisa, Saldo, Cotizacion FROM "
                                            "tSalCompay WHERE FecUltDiaMesCierre = ? ORDER BY NumEmp, NumeroCompany, "
                                            "NumeroDivisa"),
                             {db::toStorageUntyped(fecha)}, [&](const QSqlQuery &q) {
                                 r << QStringLiteral("%1 %2 %3 %4 %5")
                                          .arg(q.value(0).toInt())
                                          .arg(q.value(1).toInt())
                                          .arg(q.value(2).toInt())
                                          .arg(q.value(3).toDouble(), 0, 'f', 2)
                                          .arg(q.value(4).toDouble(), 0, 'f', 4);
                             });
        return r;
    }
    int m_numero = 0;
};

} // namespace companiastest
