#pragma once
// The day close's tests: company 1 on a fresh data folder with Saturdays and Sundays off, a
// catalogue of five closing currencies (pesos, dollar, euro, pound, yen) and two counterpart
// accounts the close skips, cashiers of level 2 and a consultant of level 3, builders for the
// rows a day holds, and an ordered dump of every table the close or its reversal writes.

#include "till/tests/caja_fixture.h"

#include <QMap>

namespace cierretest {

enum Divisa { kPesos = 0, kDolar = 1, kEuro = 2, kCompanias = 3, kServicios = 4, kLibra = 7, kYen = 9 };

// Friday 1 March 2024 is the start of operations; Monday 4 March is closed, Tuesday 5 March open.
inline const QDate kInicio(2024, 3, 1);
inline const QDate kLunes(2024, 3, 4);
inline const QDate kMartes(2024, 3, 5);
inline const QDate kMiercoles(2024, 3, 6);

// What every test compares: each table's rows, every column, in key order.
using Volcado = QMap<QString, QStringList>;

class CierreDiaTest : public cajatest::CajaTest
{
protected:
    void SetUp() override;

    // The company's dates in the table and in the data module's copies; the business date is the
    // first working day after the last close.
    void fechas(const QDate &iniOps, const QDate &ultCierre, const QDate &antCierre = {});
    void fechasDesdeTabla();

    // An operation of the active company: "C"/"V" of a currency, "I"/"E" of pesos.
    void op(const QString &tipo, int folio, int divisa, double cantidad, double cotizacion, const QDate &fecha,
            const QVariantMap &extra = {});
    void traspaso(const QString &tipo, int folio, int divisa, const QDate &fecha, double cantidad,
                  const QString &recibe, bool sistema = false);
    // A busy day: purchases carried over from the day before, the day's purchases and sales of
    // every currency, peso entries and exits, transfers, a cheque exchange, a denomination
    // exchange and a printed voucher.
    void diaCompleto(const QDate &dia);

    Volcado volcado() const;
    static const QStringList &Tablas();

    // Runs the close of `dia` through its unit; fails the test unless it closed.
    void cierra(const QDate &dia);
    void revierte(const QDate &dia);
};

// Readable differences between two dumps.
::testing::AssertionResult MismoVolcado(const Volcado &antes, const Volcado &despues);

} // namespace cierretest
