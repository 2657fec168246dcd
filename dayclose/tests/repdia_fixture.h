#pragma once
// The day's reports tests: the till's fixture (company 1, the scripted dialogs) with the
// company's dates (operations from Friday 1 March 2024, Saturdays and Sundays not worked),
// a customer whose name has an "Ñ" and an apostrophe, and a day closed by the close engine:
// Tuesday 5 March 2024, the close engine's first case (a profit of 56.00 on the dollar) with
// a purchase of the day before, a later purchase of the day left open and a pound bought on
// the day.

#include "till/tests/caja_fixture.h"

#include <QDate>

namespace repdiatest {

inline const QDate kInicio{2024, 3, 1};
inline const QDate kLunes{2024, 3, 4};
inline const QDate kDia{2024, 3, 5};

class RepDiaTest : public cajatest::CajaTest
{
protected:
    void SetUp() override;

    // The company's dates; an invalid `ultCierre` leaves it never closed.
    void fechas(const QDate &inicio, const QDate &ultCierre);
    void persona(const QString &clave, const QString &nombre, int nivel);
    // The close of `dia` as the close window runs it, in one transaction, and its date set.
    void cierra(const QDate &dia);
    // The operations of the fixture day, and its close.
    void diaCerrado();
    QString texto(const QString &pdf) { return textoPdf(pdf).simplified(); }
    void contiene(const QString &texto, const QStringList &partes);

    QString pdf;
};

} // namespace repdiatest
