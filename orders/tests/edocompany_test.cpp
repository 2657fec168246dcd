// The companies' ledger: numbering within the house company, what counts in a balance, the
// cancellation that keeps the number, the writer's transaction it joins, and two tills
// appending at once.

#include "cash/tests/efectivo_fixture.h"

#include "core/datamain.h"
#include "core/db/transaction.h"
#include "core/tests/dbtest.h"
#include "orders/edocompany.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>

namespace {

using EdoCompany::Movimiento;

class EdoCompanyTest : public efectivotest::EfectivoTest
{
protected:
    // The defaults describe a peso movement of company 7 at rate 1. The number is not set, because
    // Agrega assigns it.
    Movimiento movimiento(const QString &tipo, double cantidad, double cotizacion = 1, int divisa = 0, int company = 7)
    {
        Movimiento m;
        m.numeroCompany = company;
        m.numeroDivisa = divisa;
        m.tipo = tipo;
        m.cantidad = cantidad;
        m.cotizacion = cotizacion;
        m.fecha = efectivotest::kOperacion;
        m.claveConcepto = EdoCompany::ConceptoEnvios;
        return m;
    }
    // The movement is taken by value, so the number Agrega writes into it is lost to the caller
    // and only the return value tells it. Tests that need the number in the movement call
    // EdoCompany::Agrega directly.
    int agrega(Movimiento m) { return EdoCompany::Agrega(*dm, m); }
    // Counts the journal lines that mention the ledger table, which is how the tests see whether
    // an append was journaled.
    int lineasBitacora() { return int(bitacora().filter(QStringLiteral("tInEgCompany")).size()); }
};

TEST_F(EdoCompanyTest, RowsAreNumberedWithinTheHouseCompany)
{
    EXPECT_EQ(agrega(movimiento("I", 10)), 1);
    EXPECT_EQ(agrega(movimiento("E", 5, 1, 0, 8)), 2) << "other outside companies share the numbering";
    // Changing the active house company starts a numbering of its own at 1; going back to company
    // 1 continues with 3.
    dm->EmpresaActiva = 2;
    EXPECT_EQ(agrega(movimiento("I", 10)), 1);
    dm->EmpresaActiva = 1;
    EXPECT_EQ(agrega(movimiento("I", 10)), 3);
    // The movement was built without a user, so this also checks that Agrega fills in the current
    // one.
    const auto fila = EdoCompany::Lee(*dm, 3);
    ASSERT_TRUE(fila);
    EXPECT_EQ(fila->claveEmp, dm->ClaveEmpActual);
    EXPECT_FALSE(fila->cancelado);
    EXPECT_EQ(lineasBitacora(), 3) << "each house company journals into its own file";
}

TEST_F(EdoCompanyTest, TheBalanceCountsAppliedRowsOfTheStatementValuedAtTheirRate)
{
    // Pesos of company 7: 100 - 30 + 50 = 120. The last 50 comes from subtracting an expense of
    // -50; the cancelled 50 and the commission of 20 do not count.
    agrega(movimiento("I", 100));
    agrega(movimiento("E", 30));
    Movimiento cancelada = movimiento("I", 50);
    EdoCompany::Agrega(*dm, cancelada);
    ASSERT_TRUE(EdoCompany::Cancela(*dm, cancelada.numero));
    Movimiento comision = movimiento("I", 20);
    comision.afectaEdoCta = false;
    comision.claveConcepto = EdoCompany::ConceptoComision;
    agrega(comision);
    agrega(movimiento("E", -50)); // an exchange loss turned gain raises the balance
    // Neither another company, another currency nor another house company counts.
    agrega(movimiento("I", 1000, 1, 0, 8));
    agrega(movimiento("I", 100, 17.25, 1));
    dm->EmpresaActiva = 2;
    agrega(movimiento("I", 1000));
    dm->EmpresaActiva = 1;

    EXPECT_DOUBLE_EQ(EdoCompany::Saldo(*dm, 7, 0), 120.0);
    // A balance in another currency is given in value, not in units: 100 at 17.25 is 1725.
    EXPECT_DOUBLE_EQ(EdoCompany::Saldo(*dm, 7, 1), 1725.0);
    EXPECT_DOUBLE_EQ(EdoCompany::Valor(movimiento("I", 100, 17.25, 1)), 1725.0);
    EXPECT_DOUBLE_EQ(EdoCompany::Saldo(*dm, 9, 0), 0.0);
    const QDate dia = efectivotest::kOperacion;
    // A start one day after the movements leaves nothing, while an end on their own day still
    // counts them, so the end date is inclusive.
    EXPECT_DOUBLE_EQ(EdoCompany::Saldo(*dm, 7, 0, dia.addDays(1)), 0.0);
    EXPECT_DOUBLE_EQ(EdoCompany::Saldo(*dm, 7, 0, {}, dia), 120.0);

    // The cancelled row keeps its number and amounts.
    const auto c = EdoCompany::Lee(*dm, cancelada.numero);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->numero, 3);
    EXPECT_TRUE(c->cancelado);
    EXPECT_DOUBLE_EQ(c->cantidad, 50.0);
    // Seven rows remain for house company 1, the cancelled one and the commission among them:
    // cancelling marks a row and does not delete it.
    EXPECT_EQ(cuenta(QStringLiteral("tInEgCompany"), QStringLiteral("NumEmp = 1")), 7);
}

TEST_F(EdoCompanyTest, AppendingInsideTheWritersTransactionIsUndoneWithItAndJournaledByIt)
{
    {
        // The transaction goes out of scope without a commit, which undoes the append. Agrega must
        // therefore join the open transaction and not commit by itself.
        db::Transaction t(dm->dbMain());
        Movimiento m = movimiento("I", 10);
        EXPECT_EQ(EdoCompany::Agrega(*dm, m), 1);
        EXPECT_EQ(lineasBitacora(), 0) << "nothing is journaled before the commit";
    }
    EXPECT_EQ(cuenta(QStringLiteral("tInEgCompany")), 0);
    EXPECT_EQ(lineasBitacora(), 0);

    db::Transaction t(dm->dbMain());
    Movimiento m = movimiento("I", 10);
    EdoCompany::Agrega(*dm, m);
    t.commit();
    // Inside a writer's transaction the journal line is the writer's task: Anota comes after the
    // commit, so that a row later rolled back is never journaled.
    EdoCompany::Anota(*dm, m.numero);
    EXPECT_EQ(lineasBitacora(), 1);
    // Cancelling a number that does not exist returns false and does not throw.
    EXPECT_FALSE(EdoCompany::Cancela(*dm, 99));
}

TEST_F(EdoCompanyTest, StatusTexts)
{
    // A new movement is pending; otherwise the cancelled flag chooses the word, and a system
    // movement adds its suffix to either one.
    const struct
    {
        bool nueva, cancelado, sistema;
        const char *texto;
    } casos[] = {{true, false, false, "PENDIENTE"},
                 {false, false, false, "APLICADO"},
                 {false, true, false, "CANCELADO"},
                 {false, false, true, "APLICADO - SISTEMA"},
                 {false, true, true, "CANCELADO - SISTEMA"}};
    for (const auto &c : casos)
        EXPECT_EQ(EdoCompany::Estado(c.nueva, c.cancelado, c.sistema), QString::fromLatin1(c.texto));
}

TEST_F(EdoCompanyTest, TwoTillsAppendingForOneCompanyAtOnceBothSucceedWithDistinctNumbers)
{
    // The second till is a separate process with its own connection. Its executable has to be in
    // the same folder as this test.
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/orders_edocompany_helper");
    const QStringList conexion = dbtest::specArguments(dm->dbMain().spec());
    const int cada = 40;
    QProcess otra;
    otra.start(helper, QStringList{QString::number(cada)} + conexion);
    ASSERT_TRUE(otra.waitForStarted());
    // These appends run while the helper makes its own, so both sides compete for the next number
    // in house company 1.
    for (int i = 0; i < cada; ++i)
        agrega(movimiento("I", 1));
    ASSERT_TRUE(otra.waitForFinished(120000));
    // The helper ends with a non-zero code if one of its appends throws, so a collision there
    // fails the test with its error text.
    ASSERT_EQ(otra.exitCode(), 0) << otra.readAllStandardError().toStdString();
    EXPECT_EQ(otra.readAllStandardOutput().trimmed().toInt(), cada);
    // With 40 rows from each side, 80 rows, 80 distinct numbers and a maximum of 80 together mean
    // no duplicates and no gaps.
    EXPECT_EQ(cuenta(QStringLiteral("tInEgCompany")), 2 * cada);
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT COUNT(DISTINCT Numero) FROM tInEgCompany")).toInt(), 2 * cada);
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT MAX(Numero) FROM tInEgCompany")).toInt(), 2 * cada);
    EXPECT_EQ(cuenta(QStringLiteral("tInEgCompany"), QStringLiteral("ClaveEmp = 'CAJA2'")), cada);
}

} // namespace
