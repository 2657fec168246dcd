#pragma once
// The compliance rules' tests: a started data module on the backend under test, company 1
// (its city "0001", its officer's mailbox) and a signed-in employee, with helpers that write
// the operations, profile rows and customers the rules read.

#include "core/tests/datamain_fixture.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

namespace cumtest {

class CumplimientoTest : public dmtest::DataMainArrancadoTest
{
protected:
    void SetUp() override
    {
        DataMainArrancadoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->EmpresaActiva = 1;
        dm->ClaveEmpActual = QStringLiteral("ANA");
        dm->FechaIniOps = QDate(2024, 1, 1);
        ejecuta("DELETE FROM tEmpresa");
        ejecuta("INSERT INTO tEmpresa (NumEmp, Empresa, ClaveCiudad, eMailOficial) VALUES (1, 'Casa Centro', '0001', "
                "'oficial@casa.example')");
    }

    void ejecuta(const char *sql, const QVariantList &valores = {})
    {
        dm->dbMain().exec(QString::fromUtf8(sql), valores);
    }
    // The occupation 2001 "COMERCIO" with the official activity key 8944098.
    void sectorComercio()
    {
        ejecuta("DELETE FROM tSector WHERE ClaveSector = '2001'");
        ejecuta("INSERT INTO tSector (ClaveSector, Sector, ClaveActividad) VALUES ('2001', 'COMERCIO', '8944098')");
    }
    // The rows of a query, each its columns joined by "|".
    QStringList filas(const char *sql, const QVariantList &valores = {})
    {
        QStringList r;
        dm->dbMain().forEach(QString::fromUtf8(sql), valores, [&](const QSqlQuery &q) {
            QStringList c;
            for (int i = 0; i < q.record().count(); ++i)
                c << (q.value(i).isNull() ? QString() : q.value(i).toString());
            r << c.join(QLatin1Char('|'));
        });
        return r;
    }
    void operacion(const QString &cliente, const QString &tipo, int folio, const QDate &fecha, double cantidad,
                   bool cancelado = false, int divisa = 1, double cotizacion = 17)
    {
        ejecuta("INSERT INTO tMovtos (NumEmp, Folio, NumeroDivisa, Tipo, Fecha, Hora, Cantidad, Cotizacion, "
                "ClaveCliente, Cancelado) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {folio, divisa, tipo, fecha, QTime(10, 0), cantidad, cotizacion, cliente, cancelado});
    }
};

} // namespace cumtest
