/*
 * Runs a real TfrmMain with a scripted operator at the login dialog and a clock moved by hand.
 * Tests queue login steps with functions such as tecleaAcceso, and a timer started in SetUp plays
 * them one per tick on the visible TfrmAcceso, even while that dialog runs its own event loop.
 * creaVentana replaces the window's links with recorders, and muestraVentana shows it and waits
 * for the start to finish. Steps must be queued before the call that opens the login, because that
 * call may not return until they are played.
 */
#include "shell_fixture.h"

#include "common/inifile.h"
#include "shell/acceso.h"
#include "shell/comandos.h"
#include "shell/contrasenas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

namespace shelltest {

void VentanaMainTest::SetUp()
{
    DataMainTest::SetUp();
    if (IsSkipped())
        return;
    // The company activation writes this computer's row as the program does.
    dm->EnlazaComputadorasYAvisos();
    arranca();
    ASSERT_FALSE(dm->InicioFallido) << dialogos.textos().join(u'|').toStdString();

    operador = new QTimer;
    operador->setInterval(5);
    QObject::connect(operador, &QTimer::timeout, [this] {
        // With nothing queued the dialog is left as it is, waiting.
        if (acciones.isEmpty())
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *acceso = qobject_cast<TfrmAcceso *>(w);
            if (acceso && acceso->isVisible()) {
                // Taken off the queue before it runs: typing can process events and let the timer
                // in again, which would otherwise play the same step twice. Only one step runs per
                // tick, since it may close the dialog and make the widget list stale.
                const auto accion = acciones.takeFirst();
                accion(*acceso);
                return;
            }
        }
    });
    operador->start();
}

void VentanaMainTest::TearDown()
{
    // The timer goes first because its callback uses this fixture. The window goes before the base
    // TearDown, while the data it works with is still there.
    delete operador;
    operador = nullptr;
    ventana.reset();
    DataMainTest::TearDown();
}

// The step runs later, so the texts are captured by copy. Both fields are emptied first, so text
// already in them does not mix with what is typed.
void VentanaMainTest::tecleaAcceso(const QString &clave, const QString &password)
{
    acciones << [clave, password](TfrmAcceso &d) {
        d.edUsuario->clear();
        d.edPass->clear();
        QTest::keyClicks(d.edUsuario, clave);
        QTest::keyClick(d.edUsuario, Qt::Key_Return);
        QTest::keyClicks(d.edPass, password);
        QTest::keyClick(d.edPass, Qt::Key_Return);
    };
}

// Does not clear the field, so it counts on the dialog having left it empty or selected after
// refusing the key; otherwise the new text would be added to the old.
void VentanaMainTest::reescribeClave(const QString &clave)
{
    acciones << [clave](TfrmAcceso &d) {
        QTest::keyClicks(d.edUsuario, clave);
        QTest::keyClick(d.edUsuario, Qt::Key_Return);
    };
}

void VentanaMainTest::reescribePassword(const QString &password)
{
    acciones << [password](TfrmAcceso &d) {
        QTest::keyClicks(d.edPass, password);
        QTest::keyClick(d.edPass, Qt::Key_Return);
    };
}

void VentanaMainTest::cancelaAcceso()
{
    acciones << [](TfrmAcceso &d) { d.btCerrar->click(); };
}

void VentanaMainTest::creaEmpresa()
{
    dm->dbMain().exec(
        QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa, NomComercial, FecIniOps) VALUES (1, ?, ?, ?)"),
        {QStringLiteral("CASA DE CAMBIO DEMO SA DE CV"), QStringLiteral("Casa de Cambio Demo"),
         QStringLiteral("2026-01-02")});
    // The row, the setting and dm must agree on company 1.
    TIniFile(ini()).WriteInteger(QStringLiteral("Control"), QStringLiteral("EmpresaActiva"), 1);
    dm->EmpresaActiva = 1;
}

// Adds the employee or, if the key exists, changes only password and level; nombre is then
// ignored. The table receives the hash, not the typed password.
void VentanaMainTest::ponEmpleado(const QString &clave, const QString &password, int nivel, const QString &nombre)
{
    const QString hash = hashContrasena(password);
    const db::Database base = dm->dbMain();
    if (base.scalar(QStringLiteral("SELECT COUNT(*) FROM tEmps WHERE ClaveEmp = ?"), {clave}).toInt() == 0)
        base.exec(QStringLiteral("INSERT INTO tEmps (ClaveEmp, Nombre, Nivel, Password) VALUES (?, ?, ?, ?)"),
                  {clave, nombre, nivel, hash});
    else
        base.exec(QStringLiteral("UPDATE tEmps SET Password = ?, Nivel = ? WHERE ClaveEmp = ?"), {hash, nivel, clave});
}

void VentanaMainTest::otraComputadora(const QString &computadora, const QString &clave)
{
    dm->dbMain().exec(
        QStringLiteral("INSERT INTO tCompUsr (CompName, ClaveEmp, NumEmp, OcupadoCR) VALUES (?, ?, 1, 0)"),
        {computadora, clave});
}

// Gives rows such as "CAJA1/ADMIN/1", sorted so that whole lists can be compared.
QStringList VentanaMainTest::filasCompUsr() const
{
    QStringList filas;
    dm->dbMain().forEach(QStringLiteral("SELECT CompName, ClaveEmp, NumEmp FROM tCompUsr ORDER BY CompName, ClaveEmp"),
                         {}, [&](const QSqlQuery &q) {
                             filas << QStringLiteral("%1/%2/%3")
                                          .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
                         });
    return filas;
}

void VentanaMainTest::muestraVentana()
{
    creaVentana();
    TfrmMain &w = *ventana;
    w.resize(1024, 700);
    w.show();
    // A window that closes during the start, as after a cancelled login, also ends the wait
    // instead of using up the time limit. The result is not passed on, so tests check the window
    // themselves.
    esperaHasta([&w] { return w.TeclasInstaladas() || !w.isVisible(); });
}

void VentanaMainTest::creaVentana()
{
    ventana = std::make_unique<TfrmMain>();
    TfrmMain &w = *ventana;
    w.SegundosSplash = 0;
    w.enlaces.reloj = [this] { return relojMs; };
    w.enlaces.ahora = [this] { return hoy; };
    w.enlaces.nombreComputadora = [] { return QStringLiteral("CAJA1"); };
    w.enlaces.textoCotizaciones = [](bool, QString &texto) {
        texto = QStringLiteral("USD: Compra 17.5000 Venta 18.2000");
    };
    // The working windows of message 0x406 and the company window stand in as recording commands.
    for (int codigo = 1; codigo <= 13; ++codigo)
        if (const QString comando = comandos::comandoDeCodigo(codigo); !comando.isEmpty())
            w.RegistraAccion(comando, [this, codigo] { ventanasAbiertas << codigo; });
    // Only the pointer is captured, which is enough because the names passed are literals that
    // last as long as the program.
    const auto registra = [this](const char *que) { return [this, que] { llamadas << QString::fromLatin1(que); }; };
    w.RegistraAccion(QStringLiteral("mnuEmpresas"), registra("muestraEmpresa"));
    w.enlaces.setCotizaciones = registra("setCotizaciones");
    w.enlaces.posicion = registra("posicion");
    w.enlaces.existenciasGenerales = registra("existenciasGenerales");
    w.enlaces.avisaAlertasPendientes = registra("avisaAlertasPendientes");
    w.enlaces.avisaVencimientos = registra("avisaVencimientos");
    w.enlaces.muestraCreditos = registra("muestraCreditos");
    w.enlaces.revisaAvisos = registra("revisaAvisos");
    w.enlaces.actualizaDatosSistema = registra("actualizaDatosSistema");
    w.enlaces.actualizaListasCierre = registra("actualizaListasCierre");
    // Also records the setting's value at the time of the call, so a test can see whether it was
    // written before or after.
    w.enlaces.actualizaPaises = [this] {
        llamadas << QStringLiteral("actualizaPaises:") +
                        TIniFile(pravedb()).ReadString(QStringLiteral("Control"), QStringLiteral("UpdateCvePaisesUIF"),
                                                       {});
    };
}

// Runs events until the condition holds, or gives up with false after 10 seconds. The condition is
// checked first, so one that already holds gets only the final round of events.
bool VentanaMainTest::esperaHasta(const std::function<bool()> &hecho)
{
    QElapsedTimer t;
    t.start();
    while (!hecho()) {
        if (t.elapsed() > 10000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // What the last step posted runs too.
    QApplication::processEvents();
    return true;
}

// Needs a window already made. The clock moves before each tick, so pasanSegundos(3) gives three
// ticks, at 1000, 2000 and 3000 ms past the start, without any real waiting.
void VentanaMainTest::pasanSegundos(int n)
{
    for (int i = 0; i < n; ++i) {
        relojMs += 1000;
        ventana->tmEstadoTimer();
    }
}

} // namespace shelltest
