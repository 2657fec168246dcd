/*
 * Seeds the catalogue rows that stock tests share and offers two builders on top of them. SetUp
 * must run first, since both builders rely on its company, group and article. One builder writes a
 * stock row directly with values the test can replace; the other takes a ticket through creation,
 * items and issue, then forces its balances and dates by SQL. Dates hang from one fixed day, so
 * results do not depend on the clock.
 */
#pragma once
// The sale stock's tests: a started data module of company 1 with a gold group "100", its
// generic article "1000" and a consignor "00000007" of accounts group 3.

#include "pawn/boletaempeno.h"
#include "shell/tests/catalogo_fixture.h"

#include "core/db/money.h"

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
        // The last close is 30 days before kHoy, which leaves kHoy itself an open day.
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
    // A stock row of company 1 for the consignor, in stock, with the values given over these.
    void articulo(const QString &codigo, double costo, const QVariantMap &valores = {})
    {
        QVariantMap fila = {
            {"NumEmp", 1},        {"Codigo", codigo},    {"NEmpOrig", 2},       {"NumeroEmpeno", 1},
            {"NumeroPartida", 1}, {"ClaveProd", "1000"}, {"ClaveGrupo", "100"}, {"FechaReg", kHoy},
            {"Costo", costo},     {"Precio", costo},     {"IntNoCob", 0.0},     {"PendVta", false},
            {"Vendido", false},   {"Enviado", false},    {"Pagado", false},     {"ClaveCliente", kConsignatario}};
        // Inserting a map over another replaces the values of equal keys, so the caller's values
        // win over the defaults. Without them the price equals the cost.
        fila.insert(valores);
        inserta(QStringLiteral("tRemates"), fila);
    }
    // A forfeited ticket of 1,000.00 with items of 600.00 and 400.00 that owes 150.00 of
    // interest and whose period starts today.
    int boletaParaRemate(double saldoCapital = 1000)
    {
        const int n = BoletaEmpeno::Nueva(
            *dm, {0, kHoy.addDays(-60), QStringLiteral("00000001"), QStringLiteral("100"), 20, 0.5, false});
        // The items add up to the loan, 600.00 + 400.00 = 1,000.00. They keep those amounts when
        // saldoCapital is lower, as on a ticket partly paid.
        BoletaEmpeno::AgregaPartida(*dm, n, {QStringLiteral("1000"), QStringLiteral("ORO 14K"), 600, 1, 600, 1});
        BoletaEmpeno::AgregaPartida(*dm, n, {QStringLiteral("1000"), {}, 400, 1, 400, 1});
        BoletaEmpeno::Emision e;
        EXPECT_EQ(BoletaEmpeno::Emite(*dm, n, QTime(9, 0), e), BoletaEmpeno::Resultado::Hecho);
        // The balances are written after the issue, which needs a ticket still pending. Money
        // takes ten-thousandths: 1500000 is 150.00, and a saldoCapital of 1000 becomes 10000000.
        dm->dbMain().exec(QStringLiteral("UPDATE tEmpenos SET Status = 5, SaldoInteres = ?, SaldoCapital = ?, "
                                         "FecIniPlazo = ?, FecVenc = ? WHERE Numero = ?"),
                          {QVariant::fromValue(db::Money::fromRaw(1500000)),
                           QVariant::fromValue(db::Money::fromRaw(qint64(saldoCapital * 10000))), kHoy,
                           kHoy.addDays(-30), n});
        return n;
    }
};

} // namespace existenciatest
