// The daily position at the central server: PostgreSQL through its ODBC driver stands in for the
// central SQL Server, with its tPosicion made here; the main database is the backend under test.
#include "cierredia_fixture.h"

#include "core/centralsql.h"
#include "core/db/fieldtype.h"
#include "core/tests/basecentral.h"
#include "dayclose/cierredia.h"
#include "dayclose/posicionsql.h"
#include "dayclose/reversion.h"

#include <QSqlError>
#include <QSqlQuery>

namespace cierretest {
namespace {

pruebacentral::BaseCentral g_central(QStringLiteral("tv_posicion"), QStringLiteral("posicion.admin"),
                                     QStringLiteral("posicion.central"));

using pruebacentral::puertoCerrado;

class PosicionCentral : public CierreDiaTest
{
protected:
    void SetUp() override
    {
        CierreDiaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TAVRIN_PG_TEST_CONNECTION(pg);
        qputenv("ODBCINI", carpeta.archivo("odbc.ini").toUtf8());
        g_central.asegura(pg);
        {
            QSqlQuery q(central());
            ASSERT_TRUE(q.exec("DROP TABLE IF EXISTS tPosicion"));
            ASSERT_TRUE(q.exec("CREATE TABLE tPosicion (Fecha INTEGER, NumSucursal INTEGER, NumeroDivisa INTEGER, "
                               "Inicial FLOAT, EqInicial FLOAT, Entradas FLOAT, EqEnts FLOAT, Salidas FLOAT, EqSals "
                               "FLOAT, Existencia FLOAT, EqExist FLOAT, Promedio FLOAT, Utilidad FLOAT, UtilInicial "
                               "FLOAT, Ingresos FLOAT, Egresos FLOAT)"))
                << q.lastError().text().toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(g_central.apunta(*dm));
        puertoPg = pg.port;
        ASSERT_NO_FATAL_FAILURE(g_central.registraFuente(*dm));
        dm->Presentacion.aviso = [this](const QString &t) { avisosCentral << t; };
        dm->Presentacion.estado = [](const QString &) {};
        dm->Presentacion.progreso = [](const QString &) {};
    }
    void TearDown() override
    {
        dm->CierraBDCentral();
        CierreDiaTest::TearDown();
        qunsetenv("ODBCINI");
    }

    void enLinea() { dm->Pref.SQLServerName = QStringLiteral("127.0.0.1,%1").arg(puertoPg); }
    void caido() { dm->Pref.SQLServerName = QStringLiteral("127.0.0.1,%1").arg(puertoCerrado()); }
    static QSqlDatabase central() { return g_central.abre(); }
    // The central rows, "branch date currency existence", in order.
    static QStringList filasCentrales()
    {
        QSqlQuery q(central());
        EXPECT_TRUE(q.exec("SELECT NumSucursal, Fecha, NumeroDivisa, Existencia FROM tPosicion ORDER BY "
                           "NumSucursal, Fecha, NumeroDivisa"));
        QStringList r;
        while (q.next())
            r << QStringLiteral("%1 %2 %3 %4")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toInt())
                     .arg(q.value(2).toInt())
                     .arg(q.value(3).toDouble(), 0, 'f', 2);
        return r;
    }
    // The same from the local table, as the central server should hold them.
    QStringList filasLocales(const QDate &dia) const
    {
        QStringList r;
        dm->dbMain().forEach("SELECT NumEmp, NumeroDivisa, Existencia FROM tPosicion WHERE Fecha = ? ORDER BY "
                             "NumEmp, NumeroDivisa",
                             {db::toStorageUntyped(dia)}, [&](const QSqlQuery &q) {
                                 r << QStringLiteral("%1 %2 %3 %4")
                                          .arg(q.value(0).toInt())
                                          .arg(PosicionSQL::FechaCentral(dia))
                                          .arg(q.value(1).toInt())
                                          .arg(q.value(2).toDouble(), 0, 'f', 2);
                             });
        return r;
    }
    QStringList cola() const
    {
        QStringList r;
        dm->dbMain().forEach("SELECT InfoUpdate FROM tNoEnvSQL ORDER BY Id", {},
                             [&](const QSqlQuery &q) { r << q.value(0).toString().section(' ', 0, 0); });
        return r;
    }
    static void enCentral(const QString &sql)
    {
        QSqlQuery q(central());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }

    int puertoPg = 0;
    QStringList avisosCentral;
};

TEST_F(PosicionCentral, LasFilasDeLaSucursalYElDiaSeReemplazan)
{
    diaCompleto(kMartes);
    // A stale row of this branch and day, another branch's row of the day, this branch's row of another day.
    enCentral("INSERT INTO tPosicion (Fecha, NumSucursal, NumeroDivisa, Existencia) VALUES (20240305, 1, 1, 999), "
              "(20240305, 2, 1, 5), (20240304, 1, 1, 7)");
    cierra(kMartes);
    const QStringList locales = filasLocales(kMartes);
    ASSERT_EQ(locales.size(), 5);
    EXPECT_EQ(filasCentrales(), QStringList{"1 20240304 1 7.00"} + locales + QStringList{"2 20240305 1 5.00"});
    EXPECT_TRUE(avisosCentral.isEmpty());
    EXPECT_TRUE(cola().isEmpty());

    // UseSQL 0 writes only the local table.
    revierte(kMartes);
    EXPECT_EQ(filasCentrales(), (QStringList{"1 20240304 1 7.00", "2 20240305 1 5.00"}));
    dm->Pref.UseSQL = 0;
    cierra(kMartes);
    EXPECT_EQ(filasLocales(kMartes).size(), 5);
    EXPECT_EQ(filasCentrales(), (QStringList{"1 20240304 1 7.00", "2 20240305 1 5.00"}));
    EXPECT_TRUE(avisosCentral.isEmpty());
}

TEST_F(PosicionCentral, ConElServidorCaidoTodoEsperaEnOrdenConUnSoloAviso)
{
    diaCompleto(kMartes);
    enCentral("INSERT INTO tPosicion (Fecha, NumSucursal, NumeroDivisa, Existencia) VALUES (20240305, 1, 1, 999)");
    caido();
    cierra(kMartes);
    // One delete, one insert per currency, one notice; the close is done all the same.
    EXPECT_EQ(cola(), (QStringList{"DELETE", "INSERT", "INSERT", "INSERT", "INSERT", "INSERT"}));
    EXPECT_EQ(avisosCentral.size(), 1);
    EXPECT_EQ(dm->FechaUltCierre, kMartes);
    EXPECT_EQ(filasCentrales(), QStringList{"1 20240305 1 999.00"});

    enLinea();
    ASSERT_TRUE(dm->ReenviaPendientes());
    EXPECT_EQ(filasCentrales(), filasLocales(kMartes));
    EXPECT_TRUE(cola().isEmpty());
}

TEST_F(PosicionCentral, UnaReversionSinServidorYLuegoUnCierreEnLineaDejanLasFilasDelNuevoCierre)
{
    diaCompleto(kMartes);
    cierra(kMartes);
    ASSERT_EQ(filasCentrales().size(), 5);
    caido();
    revierte(kMartes);
    EXPECT_EQ(cola(), QStringList{"DELETE"});
    EXPECT_EQ(avisosCentral.size(), 1);
    // The day changes and is closed again with the server back: the queued delete goes first,
    // so it cannot erase the new rows afterwards.
    op("C", 500, kDolar, 40.00, 17.10, kMartes);
    enLinea();
    cierra(kMartes);
    EXPECT_TRUE(cola().isEmpty());
    EXPECT_EQ(filasCentrales(), filasLocales(kMartes));
    ASSERT_TRUE(dm->ReenviaPendientes());
    EXPECT_EQ(filasCentrales(), filasLocales(kMartes));
    EXPECT_EQ(avisosCentral.size(), 1);
}

TEST_F(PosicionCentral, MientrasLaColaTieneFilasLoNuevoVaDetras)
{
    diaCompleto(kMartes);
    cierra(kMartes);
    caido();
    revierte(kMartes);
    // Still down for the new close: everything waits behind the delete, and the replay in
    // order leaves the new close's rows.
    cierra(kMartes);
    EXPECT_EQ(cola(), (QStringList{"DELETE", "DELETE", "INSERT", "INSERT", "INSERT", "INSERT", "INSERT"}));
    enLinea();
    ASSERT_TRUE(dm->ReenviaPendientes());
    EXPECT_EQ(filasCentrales(), filasLocales(kMartes));
}

} // namespace
} // namespace cierretest
