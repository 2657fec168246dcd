// The monthly close of the companies' ledgers: the month each close covers, the balances it
// carries for every house company at once (the close date is one for the whole database), the
// reversal month by month, and the close that fails without leaving anything closed.

#include "companias_fixture.h"

#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "orders/cierrecomp.h"
#include "orders/cierrecompanias.h"

#include <QLabel>
#include <QSqlQuery>
#include <QTableView>

namespace {

using namespace ordenestest;

using CierreCompaniasTest = companiastest::CompaniasTest;

// The month to close is worked out from the last close and today's date, and an empty text from
// RechazoMes means that the close may go ahead.
TEST_F(CierreCompaniasTest, EachCloseCoversTheMonthAfterTheLastAndWaitsForItsEnd)
{
    // The first and last rows are refused because the month has not ended: on 31 March the month
    // of March is still running. The third row crosses the year and, although today is in
    // February, closes January alone, so an overdue month is never skipped. February 2024 ends on
    // the 29th.
    const struct
    {
        QDate ultimo, hoy, primero, fin;
        bool rechazado;
    } casos[] = {
        {QDate(2024, 1, 31), QDate(2024, 2, 28), QDate(2024, 2, 1), QDate(2024, 2, 29), true},
        {QDate(2024, 1, 31), QDate(2024, 3, 1), QDate(2024, 2, 1), QDate(2024, 2, 29), false},
        {QDate(2024, 12, 31), QDate(2025, 2, 3), QDate(2025, 1, 1), QDate(2025, 1, 31), false},
        // The first close runs from the start of operations (1 March in the fixture).
        {QDate(), QDate(2024, 3, 31), QDate(2024, 3, 1), QDate(2024, 3, 31), true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.primero.toString(Qt::ISODate).toStdString());
        // Only the preference in memory is set here; MesACerrar works from it, so nothing has to
        // be stored for these cases.
        dm->Pref.FecUltCierreCompany = c.ultimo;
        const auto mes = CierreCompanias::MesACerrar(*dm, c.hoy);
        EXPECT_EQ(mes.primero, c.primero);
        EXPECT_EQ(mes.ultimo, c.fin);
        EXPECT_EQ(CierreCompanias::RechazoMes(mes, c.hoy).isEmpty(), !c.rechazado);
    }
    dm->Pref.FecUltCierreCompany = QDate(2024, 1, 31);
    EXPECT_EQ(CierreCompanias::RechazoMes(CierreCompanias::MesACerrar(*dm, QDate(2024, 2, 28)), QDate(2024, 2, 28)),
              u"El siguiente Cierre Mensual de Compañías es del\r01/02/2024 al 29/02/2024.\r\rDeberá esperar a que "
              u"termine el mes\rpara realizar el proceso.");
}

// March is closed on top of February's balances for two house companies, compared row by row, and
// then reversed. The ledger rows are chosen so that each one left out or counted wrongly changes a
// figure.
TEST_F(CierreCompaniasTest, TheCloseCarriesEveryHouseCompanysBalancesAndTheReversalTakesThemBack)
{
    const QDate febrero(2024, 2, 29), marzo(2024, 3, 31);
    fechas(QDate(2024, 1, 2), efectivotest::kCierre);
    dm->Pref.FecUltCierreCompany = febrero;
    // Company 5 opens March with 1000 pesos. Company 6 opens with 10 units of currency 1 at 17 and
    // has no movement in that currency, so this balance must be carried unchanged.
    saldo(1, 5, 0, febrero, 1000, 1);
    saldo(1, 6, 1, febrero, 10, 17);
    // Pesos of company 5: 1000 + 200 - 50 = 1150. The three rows of 999 that follow must not
    // count.
    mov(1, 5, 0, "I", 200, 1, QDate(2024, 3, 4));
    mov(1, 5, 0, "E", 50, 1, QDate(2024, 3, 20));
    mov(1, 5, 0, "E", 999, 1, QDate(2024, 3, 21), true);         // cancelled
    mov(1, 5, 0, "E", 999, 1, QDate(2024, 3, 22), false, false); // not in the statement
    mov(1, 5, 0, "E", 999, 1, QDate(2024, 4, 1));                // the next month
    // The rate carried is the weighted average: 100 at 17 plus 50 at 18 is 2600 pesos, and 2600 /
    // 150 units gives 17.3333.
    mov(1, 5, 1, "I", 100, 17, QDate(2024, 3, 5));
    mov(1, 5, 1, "I", 50, 18, QDate(2024, 3, 6));
    mov(1, 6, 0, "I", 300, 1, QDate(2024, 3, 5));
    mov(1, 6, 0, "E", 300, 1, QDate(2024, 3, 7)); // nets to nothing: no row
    // The units cancel out but the values do not: 1700 - 1750 = -50. A rate cannot be derived from
    // zero units, so the difference is kept as -50.00 at rate 1 under the same currency.
    mov(1, 7, 1, "I", 100, 17, QDate(2024, 3, 5));
    mov(1, 7, 1, "E", 100, 17.5, QDate(2024, 3, 8)); // no units left, 50 pesos owed
    mov(1, 9, 0, "I", 500, 1, QDate(2024, 3, 5));    // a bank keeps no company ledger
    mov(2, 5, 0, "I", 70, 1, QDate(2024, 3, 9));     // the other house company
    // One call closes both house companies, which is why the expected list also has a row starting
    // with 2.
    CierreCompanias::Cierra(*dm, CierreCompanias::MesACerrar(*dm, QDate(2024, 4, 2)));
    EXPECT_EQ(saldos(marzo),
              (QStringList{QStringLiteral("1 5 0 1150.00 1.0000"), QStringLiteral("1 5 1 150.00 17.3333"),
                           QStringLiteral("1 6 1 10.00 17.0000"), QStringLiteral("1 7 1 -50.00 1.0000"),
                           QStringLiteral("2 5 0 70.00 1.0000")}));
    // saldos() rounds to four decimals, so the stored rate is read directly to check that it keeps
    // its full precision. The query needs no date because February has no row for company 5 in
    // currency 1.
    EXPECT_DOUBLE_EQ(dm->dbMain()
                         .scalar(QStringLiteral("SELECT Cotizacion FROM tSalCompay WHERE NumeroCompany = 5 AND "
                                                "NumeroDivisa = 1"))
                         .toDouble(),
                     2600.0 / 150);
    // Cierra must update the preference in memory as well as the stored one; rereading with
    // LeePreferencias below tells the two apart.
    EXPECT_EQ(dm->Pref.FecUltCierreCompany, marzo);
    // Two house companies were closed, yet the change of preferences is announced once.
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Cambio en Prefer")});
    dm->LeePreferencias();
    EXPECT_EQ(dm->Pref.FecUltCierreCompany, marzo);

    // The reversal removes March for both house companies and moves the close date back to the end
    // of February, whose two balances stay as they were.
    CierreCompanias::Revierte(*dm);
    EXPECT_TRUE(saldos(marzo).isEmpty()) << "both house companies";
    EXPECT_EQ(saldos(febrero).size(), 2);
    dm->LeePreferencias();
    EXPECT_EQ(dm->Pref.FecUltCierreCompany, febrero);
}

TEST_F(CierreCompaniasTest, TheFirstCloseStartsWithTheOperationsAndItsReversalLeavesNone)
{
    // Operations start in mid-month, so the first close covers 15 to 31 March and the 40 pesos of
    // the 14th stay out: the balance is 60, not 100.
    fechas(QDate(2024, 3, 15), {});
    dm->Pref.FecUltCierreCompany = {};
    mov(1, 5, 0, "I", 40, 1, QDate(2024, 3, 14)); // before the start
    mov(1, 5, 0, "I", 60, 1, QDate(2024, 3, 15));
    const auto mes = CierreCompanias::MesACerrar(*dm, QDate(2024, 4, 1));
    EXPECT_EQ(mes.primero, QDate(2024, 3, 15));
    CierreCompanias::Cierra(*dm, mes);
    EXPECT_EQ(saldos(QDate(2024, 3, 31)), QStringList{QStringLiteral("1 5 0 60.00 1.0000")});
    // Reversing the first close must leave the date empty rather than at the end of February, and
    // a further reversal is then refused.
    CierreCompanias::Revierte(*dm);
    dm->LeePreferencias();
    EXPECT_FALSE(dm->Pref.FecUltCierreCompany.isValid());
    EXPECT_EQ(cuenta(QStringLiteral("tSalCompay")), 0);
    EXPECT_EQ(CierreCompanias::RechazoReversion(*dm), u"No se ha realizado ningún Cierre.");
}

TEST_F(CierreCompaniasTest, AFailureOnTheSecondHouseCompanyLeavesNothingClosed)
{
    dm->Pref.FecUltCierreCompany = QDate(2024, 2, 29);
    // The date is stored as well as set in memory, so that the reread after the failure has a real
    // earlier value to return to.
    dm->GrabaClavesControl({{QStringLiteral("FecUltCierreCompany"), QStringLiteral("29/02/2024")}});
    // Both house companies need a movement: the first gives a balance that could be written, the
    // second the balance that the trigger refuses.
    mov(1, 5, 0, "I", 10, 1, QDate(2024, 3, 4));
    mov(2, 5, 0, "I", 20, 1, QDate(2024, 3, 4));
    // PostgreSQL needs a separate function for the trigger, while the other branch raises the
    // error in the trigger body. Both refuse only balances of house company 2, so whatever was
    // written for company 1 has to be rolled back.
    if (esPostgres()) {
        dm->dbMain().exec(QStringLiteral("CREATE OR REPLACE FUNCTION rehusa_saldo() RETURNS trigger AS $$ BEGIN IF "
                                         "NEW.NumEmp = 2 THEN RAISE EXCEPTION 'rehusado'; END IF; RETURN NEW; END $$ "
                                         "LANGUAGE plpgsql"));
        dm->dbMain().exec(QStringLiteral("CREATE TRIGGER rehusa BEFORE INSERT ON tSalCompay FOR EACH ROW EXECUTE "
                                         "FUNCTION rehusa_saldo()"));
    } else {
        dm->dbMain().exec(QStringLiteral("CREATE TRIGGER rehusa BEFORE INSERT ON tSalCompay WHEN NEW.NumEmp = 2 BEGIN "
                                         "SELECT RAISE(ABORT, 'rehusado'); END"));
    }
    TfrmCierreComp w;
    // The window lives on the stack, so Qt must not delete it when it closes.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.hoy = QDate(2024, 4, 2);
    w.show();
    w.btCalculoClick();
    // The failed close must leave no trace: no balance of either company, the same date in memory
    // and in the database, no announcement, and the label still on February.
    EXPECT_EQ(cuenta(QStringLiteral("tSalCompay")), 0);
    EXPECT_EQ(dm->Pref.FecUltCierreCompany, QDate(2024, 2, 29));
    dm->LeePreferencias();
    EXPECT_EQ(dm->Pref.FecUltCierreCompany, QDate(2024, 2, 29));
    EXPECT_TRUE(avisos.isEmpty());
    EXPECT_EQ(w.lbMesUltCierre->text(), u"FEBRERO de 2024");
}

TEST_F(CierreCompaniasTest, TheWindowsListTheCompaniesCloseAndReverse)
{
    mov(1, 6, 0, "I", 10, 1, QDate(2024, 3, 4));
    TfrmCierreComp cierra;
    cierra.setAttribute(Qt::WA_DeleteOnClose, false);
    cierra.show();
    EXPECT_EQ(cierra.windowTitle(), u"Cierre Mensual de Compañías");
    // The rows are companies 5, 6 and 7; the row at index 2 is the service company added by the
    // fixture.
    ASSERT_EQ(cierra.grid->model()->rowCount(), 3) << "the transfer and service companies, no bank";
    EXPECT_EQ(cierra.grid->model()->index(2, 1).data().toString(), u"LUZ DEL NORTE");
    EXPECT_EQ(cierra.lbMesUltCierre->text(), u"...");
    // The same window is tried twice: on the last day of March the close is refused, and on 2
    // April it goes through. Setting hoy makes the result independent of the real date.
    cierra.hoy = QDate(2024, 3, 31);
    cierra.btCalculoClick();
    EXPECT_TRUE(dialogos.mensajes().last().startsWith(u"El siguiente Cierre Mensual de Compañías es del\r01/03/2024"));
    cierra.hoy = QDate(2024, 4, 2);
    cierra.btCalculoClick();
    EXPECT_EQ(dialogos.mensajes().last(), u"El Proceso terminó correctamente.");
    EXPECT_EQ(saldos(QDate(2024, 3, 31)), QStringList{QStringLiteral("1 6 0 10.00 1.0000")});

    // A window opened after the close must show March both in the label and in the company list.
    TfrmRevCrComp revierte;
    revierte.setAttribute(Qt::WA_DeleteOnClose, false);
    revierte.show();
    EXPECT_EQ(revierte.lbMesUltCierre->text(), u"MARZO de 2024");
    EXPECT_EQ(revierte.grid->model()->index(0, 2).data().toString(), u"MARZO de 2024");
    // The first click undoes the only close and empties the balances; the second finds nothing
    // left to reverse and says so.
    revierte.btReverClick();
    EXPECT_EQ(cuenta(QStringLiteral("tSalCompay")), 0);
    revierte.btReverClick();
    EXPECT_EQ(dialogos.mensajes().last(), u"No se ha realizado ningún Cierre.");
}

} // namespace
