// Transactional levels, the monthly profile, the monetary instruments and the risk matrix.
#include "compliance/screening/instrumentos.h"
#include "compliance/screening/matrizriesgo.h"
#include "compliance/screening/perfiltransaccional.h"
#include "compliance/servicioscumplimiento.h"
#include "cumplimiento_fixture.h"

namespace {

using cumtest::CumplimientoTest;
namespace P = PerfilTransaccional;

const QString kCliente = QStringLiteral("10000001");

TEST_F(CumplimientoTest, NivelesDeLaTablaSembrada)
{
    // Checks the seeded rows first, because the levels and scores expected in these tests depend
    // on them.
    EXPECT_EQ(filas("SELECT COUNT(*) FROM tNivelAlertaOps"), QStringList{"16"});
    EXPECT_EQ(filas("SELECT COUNT(*) FROM tMatrizRiesgo"), QStringList{"15"});
    // The amounts sit on the edges of the levels and show rounding to cents before the lookup:
    // 1000.004 counts as 1000.00 and stays in level 1, 1000.01 is already level 2, and 99999.995
    // becomes 100000.00 and rises from 14 to 15. Below 500 the level is 0.
    const struct
    {
        double usd;
        short nivel;
    } casos[] = {{500, 1},     {499.99, 0}, {1000, 1},      {1000.004, 1},  {1000.01, 2},
                 {150000, 15}, {0, 0},      {99999.99, 14}, {99999.995, 15}};
    for (const auto &c : casos)
        EXPECT_EQ(P::DameNivelTransaccional(*dm, false, c.usd), c.nivel) << c.usd;
    // With the flag on, the amount does not matter: 10 dollars alone would be level 0, yet the
    // answer is 16.
    EXPECT_EQ(P::DameNivelTransaccional(*dm, true, 10), 16);
    // The program's compliance services answer with the same table.
    ServiciosCumplimiento servicios;
    EXPECT_EQ(servicios.DameNivelTransaccional(*dm, false, 1000.004), 1);
}

TEST_F(CumplimientoTest, ElPerfilDelMesCuentaDesdeLimConsInuYLaCancelacionLoDeshace)
{
    // Below LimConsInu: no month row, but the system's initial profile at LimConsInu.
    P::ActualizaPerfilConOperacion(*dm, QStringLiteral("10000009"), 1, QStringLiteral("V"), QDate(2024, 3, 4), false, 0,
                                   6800, 0, 400, 0, 500, 10000);
    // The operation was for 400 but the initial profile holds 500, the limit passed in. It is
    // dated the last day of the year before the operation.
    EXPECT_EQ(filas("SELECT Fecha, EsInicial, Sistema, MontoAcEqDll, InstMon01, NumVents, TipoMComun FROM tPerfilCltes "
                    "WHERE ClaveCliente = '10000009'"),
              QStringList{"2023-12-31|1|1|500|1|1|V"});

    P::ActualizaPerfilConOperacion(*dm, kCliente, 1, QStringLiteral("C"), QDate(2024, 3, 5), false, 0, 10200, 0, 600, 0,
                                   500, 10000);
    // At 600, above the limit of 500, two rows appear: the initial profile, dated at the end of
    // the previous year, and the month's own row, dated the last day of March. Ordering by date
    // keeps the expected list stable.
    EXPECT_EQ(filas("SELECT Fecha, EsInicial, NumOps, MontoAcEqDll, NivelTrans, NumComps, TipoMComun, OrigenRecs FROM "
                    "tPerfilCltes WHERE ClaveCliente = ? ORDER BY Fecha",
                    {kCliente}),
              (QStringList{"2023-12-31|1|1|600|0|1|C|Actividad a la que se dedica", "2024-03-31|0|1|600|0|1|C|"}));
    // Start from values that differ from the expected ones, so that outputs left untouched would
    // fail.
    int tipo = -1;
    double monto = 0;
    P::DamePerfilInicial(*dm, kCliente, tipo, monto);
    EXPECT_EQ(tipo, 3);
    EXPECT_EQ(monto, 600);

    // The two 999 are decoys: the totals must come from the stored row plus this operation. That
    // is 10200 + 11900 = 22100 and 600 + 700 = 1300, with an average of 1300 / 2 = 650. A purchase
    // and a sale in one month turn the type into B.
    P::ActualizaPerfilConOperacion(*dm, kCliente, 1, QStringLiteral("V"), QDate(2024, 3, 20), false, 5, 11900, 999, 700,
                                   999, 500, 10000);
    EXPECT_EQ(filas("SELECT NumOps, MontoAcumMN, MontoAcEqDll, PromedioDlls, NivelTrans, InstMon01, TipoMComun FROM "
                    "tPerfilCltes WHERE ClaveCliente = ? AND EsInicial = ?",
                    {kCliente, false}),
              QStringList{"2|22100|1300|650|2|2|B"});

    // The month's only operation is cancelled: its row goes, and the system's initial profile with it.
    operacion(QStringLiteral("10000009"), QStringLiteral("V"), 1, QDate(2024, 4, 2), 600, true);
    P::ActualizaPerfilConOperacion(*dm, QStringLiteral("10000009"), 1, QStringLiteral("V"), QDate(2024, 4, 2), false, 0,
                                   10200, 0, 600, 0, 500, 10000);
    // The two rows are the initial profile left by the March operation and the new row for April.
    // Without this check, the zero below could also mean that nothing had been there.
    ASSERT_EQ(filas("SELECT COUNT(*) FROM tPerfilCltes WHERE ClaveCliente = '10000009'"), QStringList{"2"});
    P::RecalculaPerfilMes(*dm, QStringLiteral("10000009"), false, QDate(2024, 4, 2), 17, 500, 10000);
    EXPECT_EQ(filas("SELECT COUNT(*) FROM tPerfilCltes WHERE ClaveCliente = '10000009'"), QStringList{"0"});
}

// The month is rebuilt from its operations, not corrected from the row that was there.
TEST_F(CumplimientoTest, RecalcularElMesTomaSusOperacionesVigentes)
{
    operacion(kCliente, QStringLiteral("C"), 1, QDate(2024, 3, 5), 600);
    operacion(kCliente, QStringLiteral("C"), 2, QDate(2024, 3, 6), 700);
    // The last argument marks this sale as cancelled, so its 5000 must not show in the result.
    operacion(kCliente, QStringLiteral("V"), 3, QDate(2024, 3, 7), 5000, true);
    // Leaves a month row made from the cancelled sale, with figures the recalculation must
    // replace.
    P::ActualizaPerfilConOperacion(*dm, kCliente, 1, QStringLiteral("V"), QDate(2024, 3, 7), false, 2, 22100, 22100,
                                   5000, 1300, 500, 10000);
    P::RecalculaPerfilMes(*dm, kCliente, false, QDate(2024, 3, 7), 17, 500, 10000);
    // Two purchases remain: 600 + 700 = 1300 dollars, 1300 x 17 = 22100 and 22100 / 2 = 11050. The
    // sales count goes back to 0 and the type to C.
    EXPECT_EQ(filas("SELECT NumOps, MontoAcumMN, MontoAcEqDll, PromedioMN, NivelTrans, InstMon01, NumComps, "
                    "NumVents, TipoMComun FROM tPerfilCltes WHERE ClaveCliente = ? AND EsInicial = ?",
                    {kCliente, false}),
              QStringList{"2|22100|1300|11050|2|2|2|0|C"});
}

TEST_F(CumplimientoTest, InstrumentoMonetarioDeLaDivisaODelCodigo)
{
    // Gives one currency the Pagare mark and others a metal in their name, so that the instrument
    // can be told from the currency when no code is given.
    ejecuta("INSERT INTO tDivisas (NumeroDivisa, Divisa, ClaveGrupo, Pagare) VALUES (40, 'Cheque de caja', '1000', ?), "
            "(41, 'Centenario de Oro', '1000', ?), (42, 'Onza de Plata', '1000', ?), (43, 'Libra', '1000', ?)",
            {true, false, false, false});
    // A given code wins over the currency: "3" is padded to "03", "12" is kept without a name, and
    // "x" falls back to cash. Without a code, the marked currency gives 02 and metals are looked
    // for in the currency's name or the extra text, in either case of letters. Currency 1 with
    // "ORO" and the nonexistent 99 with "oro" still give cash.
    const struct
    {
        const char *codigo;
        int divisa;
        const char *extra, *esperado, *nombre;
    } casos[] = {{"3", 0, "", "03", "Transferencia"},
                 {"x", 0, "", "01", "Efectivo"},
                 {"12", 0, "", "12", ""},
                 {"", 1, "ORO", "01", "Efectivo"},
                 {"", 40, "", "02", "Documento"},
                 {"", 41, "", "05", "Oro o Platino Amonedado"},
                 {"", 43, "platino", "05", "Oro o Platino Amonedado"},
                 {"", 42, "", "06", "Plata Amonedado"},
                 {"", 43, "", "01", "Efectivo"},
                 {"", 99, "oro", "01", "Efectivo"}};
    for (const auto &c : casos) {
        // Declared inside the loop so that a case cannot pass on the text left by the one before.
        QString nombre, codigo;
        Instrumentos::DameInstrumentoMonetario(*dm, QString::fromLatin1(c.codigo), c.divisa,
                                               QString::fromLatin1(c.extra), nombre, codigo);
        EXPECT_EQ(codigo, QString::fromLatin1(c.esperado)) << c.codigo << c.divisa << c.extra;
        EXPECT_EQ(nombre, QString::fromLatin1(c.nombre)) << c.codigo << c.divisa << c.extra;
    }
    // The counts are by instrument, starting at 01. The second and fourth tie at 2 and the earlier
    // one wins; with no counts the answer is 00.
    EXPECT_EQ(P::InstMonCom({0, 2, 0, 2, 0, 0, 0}), u"02");
    EXPECT_EQ(P::InstMonCom({}), u"00");
}

TEST_F(CumplimientoTest, MatrizDeRiesgoPuntuaYAlertaSobrePuntRsRef)
{
    // Two equal months before the one asked about, so that their averages match the figures of
    // either month.
    for (const char *mes : {"2024-04-30", "2024-05-31"})
        ejecuta("INSERT INTO tPerfilCltes (NumEmp, ClaveCliente, Fecha, NumOps, MontoAcEqDll, PromedioDlls, "
                "NivelTrans, InstMon01, TipoMComun) VALUES (1, ?, ?, 3, 3000, 1000, 4, 3, 'C')",
                {kCliente, QString::fromLatin1(mes)});
    // A row of the month asked about does not count yet.
    ejecuta("INSERT INTO tPerfilCltes (NumEmp, ClaveCliente, Fecha, NumOps, NivelTrans) VALUES (1, ?, '2024-06-30', "
            "40, 16)",
            {kCliente});
    const QDate fecha(2024, 6, 15);
    double puntaje = 0;
    QString tipo;
    dm->Pref.PuntRsRef = 5;
    // The score of 4.25 stays under the reference of 5, so there is no alert; lowering the
    // reference to 4 below raises it with the same data. The score is returned in both cases.
    EXPECT_FALSE(MatrizRiesgo::EvaluaMatrizRiesgo(*dm, kCliente, QStringLiteral("0002"), {}, fecha, puntaje, tipo));
    EXPECT_EQ(puntaje, 4.25);
    EXPECT_EQ(tipo, u"Compra");
    dm->Pref.PuntRsRef = 4;
    ServiciosCumplimiento servicios;
    EXPECT_TRUE(servicios.EvaluaMatrizRiesgo(*dm, kCliente, QStringLiteral("0002"), {}, fecha, puntaje, tipo));
    // In the company's own city no city row applies: (2 + 0 + 10 + 2) / 4.
    EXPECT_FALSE(MatrizRiesgo::EvaluaMatrizRiesgo(*dm, kCliente, QStringLiteral("0001"), {}, fecha, puntaje, tipo));
    EXPECT_EQ(puntaje, 3.5);
    // A reference of 0 switches the evaluation off: the result is false and the score goes back to
    // 0, rather than every score passing the mark.
    dm->Pref.PuntRsRef = 0;
    EXPECT_FALSE(MatrizRiesgo::EvaluaMatrizRiesgo(*dm, kCliente, QStringLiteral("0002"), {}, fecha, puntaje, tipo));
    EXPECT_EQ(puntaje, 0);
}

TEST_F(CumplimientoTest, ResumenDelPerfilHastaElMesAnterior)
{
    P::Resumen r;
    EXPECT_EQ(P::DamePerfilTransaccional(*dm, QStringLiteral("10000000"), {}, QDate(2024, 6, 1), r), 0);
    dm->Pref.NivelUnPorc = 0;
    // With no months on record the client still gets a level, 16, with todasOps on and both types
    // of operation.
    EXPECT_EQ(P::DamePerfilTransaccional(*dm, kCliente, QStringLiteral("9503005"), QDate(2024, 6, 1), r), 16);
    EXPECT_TRUE(r.todasOps);
    EXPECT_EQ(r.tipoOperaciones, u"Compra y Venta");
    ejecuta("INSERT INTO tPerfilCltes (NumEmp, ClaveCliente, Fecha, NumOps, MontoAcEqDll, PromedioDlls, NivelTrans, "
            "InstMon02, TipoMComun) VALUES (1, ?, '2024-04-30', 2, 2000, 1000, 2, 2, 'V'), (1, ?, '2024-05-31', 3, "
            "3001, 1000.5, 3, 3, 'B')",
            {kCliente, kCliente});
    EXPECT_EQ(P::DamePerfilTransaccional(*dm, kCliente, QStringLiteral("9503005"), QDate(2024, 6, 1), r), 3);
    // Plain averages of the two months: (2000 + 3001) / 2 = 2500.5 and (1000 + 1000.5) / 2 =
    // 1000.25. The operations average (2 + 3) / 2 = 2.5 and are given as 3.
    EXPECT_EQ(r.promMontoUSD, 2500.5);
    EXPECT_EQ(r.promPromedioUSD, 1000.25);
    EXPECT_EQ(r.promOps, 3);
    EXPECT_EQ(r.instrumento, u"02");
    EXPECT_EQ(r.tipoOperaciones, u"Venta");
    EXPECT_EQ(r.porcentaje, 50);
    // The same r served the earlier call that set todasOps, so the function must clear it and not
    // merely leave it alone.
    EXPECT_FALSE(r.todasOps);
}

} // namespace
