#pragma once
// The order windows' tests: the cash fixture with two money-transfer companies (5 with an
// agency identifier, 6 without), the beneficiaries JUAN PEREZ LOPEZ and ANA RUIZ, builders of
// orders, and the order window opened through its command of the main window.

#include "cash/tests/efectivo_fixture.h"

#include <QVariantMap>
#include <functional>

class TfrmOrdenes;

namespace ordenestest {

inline const QString kJuan = QStringLiteral("00000101");
inline const QString kAna = QStringLiteral("00000102");

class OrdenesTest : public efectivotest::EfectivoTest
{
protected:
    void SetUp() override;

    // An order of company 1: the values given over a pending peso order of company 5 for Juan,
    // dated on the business date.
    void orden(const QString &codigo, const QVariantMap &campos = {});
    QVariant campoOrden(const QString &codigo, const QString &columna, int banco = 5);
    // Runs `prueba` on the order window opened by "mnuOrdenes", then closes it.
    void conVentana(const std::function<void(TfrmOrdenes &)> &prueba);
    // The same for the window `crea` makes for the main window's command `comando`: `prueba`
    // gets each visible window and tells whether it was the one.
    void conComando(const QString &comando, const std::function<QWidget *(QWidget *)> &crea,
                    const std::function<bool(QWidget *)> &prueba);
    // The person at the till.
    void comoCajero(int nivel, int capOrdCajero);
};

} // namespace ordenestest
