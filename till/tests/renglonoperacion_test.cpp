/*
 * Pins the rounding, text and commission rules of a currency exchange line. The first two tests
 * feed fixed inputs to free functions that keep no state between calls. The last drives one
 * Comision object through successive changes, so its steps depend on order.
 */
#include "till/renglonoperacion.h"

#include <gtest/gtest.h>

namespace {

using namespace RenglonOperacion;

TEST(RenglonOperacion, ImporteYCambioAlCentavo)
{
    // 3 x 17.125 is 51.375 and 0.01 x 0.5 is 0.005, so both rows pin half a cent rounding up.
    struct Caso
    {
        double cantidad, cotizacion, importe;
    } casos[] = {{100, 17.50, 1750.00}, {3, 17.125, 51.38}, {0, 17.5, 0}, {1000, 0, 0}, {0.01, 0.5, 0.01}};
    for (const Caso &c : casos)
        EXPECT_DOUBLE_EQ(Importe(c.cantidad, c.cotizacion), c.importe) << c.cantidad << " x " << c.cotizacion;

    EXPECT_FALSE(Entregado(100, 0).has_value());
    EXPECT_FALSE(Entregado(0, 500).has_value());
    EXPECT_DOUBLE_EQ(Entregado(100, 150.5).value(), 50.5);
    // Paying less than the amount still yields a value, a negative one; just a zero on either side
    // gives none.
    EXPECT_DOUBLE_EQ(Entregado(100, 99.99).value(), -0.01);
}

TEST(RenglonOperacion, TextosCalculados)
{
    // Codes 0 and 1 ignore the currency name, while under 6 the name decides: "USD" gives "2" but
    // "mxn" is cut and uppercased to "MXN".
    struct Caso
    {
        qint64 divisa;
        QString moneda, monTxt;
    } casos[] = {
        {0, "EUR", "1"}, {1, "EUR", "2"}, {2, "EUR", "EUR"}, {3, "dlls", "DLL"}, {5, "", "2"},
        {6, "USD", "2"}, {6, "DOL", "2"}, {6, "M.N.", "1"},  {6, "mxn", "MXN"},  {7, "libras", "LIB"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(MonTxt(c.divisa, c.moneda), c.monTxt) << c.divisa << " " << c.moneda.toStdString();

    // QString equality treats null and empty alike, so either result passes.
    EXPECT_EQ(ShowCveEmp("CAJ1", 2), QString());
    EXPECT_EQ(ShowCveEmp("CAJ1", 1), QStringLiteral("CAJ1"));
    EXPECT_EQ(NomComp("ANA", "", "RUIZ"), QStringLiteral("ANA RUIZ"));
    EXPECT_EQ(NomComp("ANA", "LOPEZ", "RUIZ"), QStringLiteral("ANA LOPEZ RUIZ"));
    EXPECT_EQ(IdentYNomb("", "10000123", "ANA RUIZ"), QStringLiteral("(10000123) ANA RUIZ"));
    EXPECT_EQ(IdentYNomb("IFE123", "10000123", "ANA RUIZ"), QStringLiteral("(IFE123) ANA RUIZ"));
}

TEST(RenglonOperacion, LaComisionSigueAlPorcentajeYAlImporteSinReentrar)
{
    Comision c;
    EXPECT_TRUE(c.cambiaCantidad(50, 1000));
    EXPECT_DOUBLE_EQ(c.porcentaje(), 5);
    // 2.5% of 1234.57 is 30.86425, kept as 30.86.
    EXPECT_TRUE(c.cambiaPorcentaje(2.5, 1234.57));
    EXPECT_DOUBLE_EQ(c.cantidad(), 30.86);
    EXPECT_TRUE(c.cambiaPorcentaje(3, 0));
    EXPECT_DOUBLE_EQ(c.cantidad(), 0);
    EXPECT_TRUE(c.cambiaCantidad(10, 3));
    EXPECT_DOUBLE_EQ(c.porcentaje(), 10.0 / 3 * 100); // no cut of decimals

    // The window shows the amount inside the rule; the change that raises is ignored.
    bool reentro = true;
    EXPECT_TRUE(c.cambiaPorcentaje(1, 1000, [&] { reentro = c.cambiaCantidad(99, 1000); }));
    EXPECT_FALSE(reentro);
    // 1% of 1000; an accepted nested call would have left 99 and 9.9%.
    EXPECT_DOUBLE_EQ(c.cantidad(), 10);
    EXPECT_DOUBLE_EQ(c.porcentaje(), 1);
}

} // namespace
