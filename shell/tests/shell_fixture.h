#pragma once
// The main window over a started data module on a fresh data folder, with a person at the
// keyboard who answers the login dialog in the order the test scripted, and a clock the
// test moves by hand.

#include "core/tests/datamain_fixture.h"
#include "shell/main.h"

#include <QList>
#include <functional>
#include <memory>

class TfrmAcceso;

namespace shelltest {

class VentanaMainTest : public dmtest::DataMainTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // What the person does the next time the login dialog is on screen.
    void tecleaAcceso(const QString &clave, const QString &password);
    void cancelaAcceso();
    // Types into one edit of the dialog as it stands after a refusal (nothing cleared first), then Enter.
    void reescribeClave(const QString &clave);
    void reescribePassword(const QString &password);
    int accionesPendientes() const { return static_cast<int>(acciones.size()); }

    // A company the start can activate (number 1, "Casa de Cambio Demo").
    void creaEmpresa();
    // Gives a person of tEmps a password (a new row unless the key exists).
    void ponEmpleado(const QString &clave, const QString &password, int nivel, const QString &nombre);
    // A row of tCompUsr of another computer.
    void otraComputadora(const QString &computadora, const QString &clave);
    QStringList filasCompUsr() const; // "computer/key/company" each

    // Creates the window with the test's clock and recording commands, not shown.
    void creaVentana();
    // Creates the window and shows it; the start-up runs until the key hook is installed
    // or the window closed.
    void muestraVentana();
    // Processes events until `hecho` or about ten seconds passed.
    static bool esperaHasta(const std::function<bool()> &hecho);
    // Advances the clock and runs the status timer once per second.
    void pasanSegundos(int n);

    std::unique_ptr<TfrmMain> ventana;
    qint64 relojMs = 0;
    QDateTime hoy = QDateTime(QDate(2026, 11, 16), QTime(10, 0));
    // What the window asked of the commands and routines it does not own.
    QStringList llamadas;
    QList<int> ventanasAbiertas;

private:
    QList<std::function<void(TfrmAcceso &)>> acciones;
    QTimer *operador = nullptr;
};

} // namespace shelltest
