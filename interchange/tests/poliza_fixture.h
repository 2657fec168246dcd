/*
 * Prepares a main database where policies can be generated for the days up to 31 March 2024, and
 * lets tests add operations and read back what was stored. SetUp runs the base fixture first and
 * then works through the data module it leaves open. Tests call opera to add the day's movements,
 * run the code under test, and compare lineasGuardadas and lee with the expected lines and the
 * golden file.
 */
#pragma once
// The journal policy's tests: the till's fixture (company 1, the scripted dialogs) with every
// weekday worked, the accounts of cash ("1101-001") and of the foreign-currency group's concept
// ("1102.001"), a peso expense concept "30010", and builders for the day's operations.

#include "till/tests/caja_fixture.h"

#include "core/db/fieldtype.h"

#include <QDate>
#include <QFile>
#include <QSqlQuery>

namespace polizatest {

class PolizaTest : public cajatest::CajaTest
{
protected:
    void SetUp() override
    {
        CajaTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so it has to be
        // checked here before dm is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->NombreEmpresaActiva = QStringLiteral("CAMBIOS DEL CENTRO");
        dm->NombreComputadora = QStringLiteral("CAJA1");
        dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET DiasSemNo = '0000000' WHERE NumEmp = 1"));
        ponCuenta(QStringLiteral("10000"), QStringLiteral("1101-001"));
        ponCuenta(QStringLiteral("10001"), QStringLiteral("1102.001"));
        inserta(QStringLiteral("tConcep"), {{"ClaveConcepto", "30010"},
                                            {"Concepto", QStringLiteral("Gastos de Oficina")},
                                            {"CuentaContable", "5101-010"}});
        // 5 March, the day most tests use, falls before this closing date; a test that needs an
        // open day moves the date back.
        cerradoHasta(QDate(2024, 3, 31));
        copiaFormato(QStringLiteral("PolDia.Rpt"));
        carpetaSalida = carpeta.archivo(QStringLiteral("Polizas"));
        QDir().mkpath(carpetaSalida);
    }

    void ponCuenta(const QString &concepto, const QString &cuenta)
    {
        dm->dbMain().exec(QStringLiteral("UPDATE tConcep SET CuentaContable = ? WHERE ClaveConcepto = ?"),
                          {cuenta, concepto});
    }
    // Writes the dates to the table and also to the data module's own fields, which the UPDATE
    // alone would leave at their old values.
    void cerradoHasta(const QDate &dia)
    {
        dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET FecIniOps = ?, UltCierre = ? WHERE NumEmp = 1"),
                          {db::toStorageUntyped(QDate(2020, 1, 1)), db::toStorageUntyped(dia)});
        dm->FechaIniOps = QDate(2020, 1, 1);
        dm->FechaUltCierre = dia;
    }
    void feriado(const QDate &dia)
    {
        inserta(QStringLiteral("tDiasNo"), {{"Fecha", dia}, {"Descrpcion", QStringLiteral("Día Festivo")}});
    }
    // An operation of `dia` that moved cash; a dollar purchase unless told otherwise.
    void opera(const QDate &dia, double cantidad, double cotizacion, const QVariantMap &otros = {})
    {
        QVariantMap campos{{"Folio", ++folio},
                           {"Fecha", dia},
                           {"Cantidad", cantidad},
                           {"Cotizacion", cotizacion},
                           {"ImporteCaptura", cantidad * cotizacion},
                           {"AfectaCaja", true}};
        // Inserting an existing key replaces its value, so `otros` wins over every default.
        // ImporteCaptura was already worked out from the arguments, so a Cantidad given in `otros`
        // does not change it.
        for (auto i = otros.begin(); i != otros.end(); ++i)
            campos.insert(i.key(), i.value());
        registra(campos);
    }
    // Returns one string per stored line, its eight columns joined by bars, such as
    // "7|2024-03-05|1|10001|0|1|1234.5|Movimientos del Dia". The ORDER BY keeps the comparison
    // independent of storage order.
    QStringList lineasGuardadas()
    {
        QStringList r;
        dm->dbMain().forEach(
            QStringLiteral("SELECT NumPoliza, Fecha, NumeroMovto, ClaveConcepto, TipoMovto, NumeroDivisa, Cantidad, "
                           "ConceptoPoliza FROM tPolizas ORDER BY NumEmp, NumPoliza, Fecha, NumeroMovto"),
            {}, [&](const QSqlQuery &q) {
                QStringList c;
                for (int i = 0; i < 8; ++i)
                    c << q.value(i).toString();
                r << c.join(u'|');
            });
        return r;
    }
    // A file that cannot be opened reads as empty, just like a file with no bytes.
    static QByteArray lee(const QString &ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString golden(const char *nombre)
    {
        return QStringLiteral(TAVRIN_SOURCE_DIR "/interchange/tests/polizas/") + QLatin1String(nombre);
    }

    // Raised before each use, so a test's first operation gets folio 1.
    int folio = 0;
    QString carpetaSalida;
};

} // namespace polizatest
