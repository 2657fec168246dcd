// Worrying operations: the employee's data checked in its order with the staff window opened,
// the row numbered and journaled, the delete journaled, and the month's file stamped only
// when every employee still passes.
#include "common/testing/scripteddialogs.h"
#include "compliance/reports/opspreoc.h"
#include "compliance/reports/preocupantes.h"
#include "cumplimiento_fixture.h"
#include "shell/personal.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

namespace P = Preocupantes;

// Adds two employees to the compliance data, one complete and one without a second surname, and
// puts a recorder in place of the staff window.
class PreocupantesTest : public cumtest::CumplimientoTest
{
protected:
    void SetUp() override
    {
        CumplimientoTest::SetUp();
        // A skip or fatal failure in the base ends that function but not this one; without the
        // return, the statements below would run on a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // This registration becomes part of the name of the month's file, which a test below
        // builds by hand.
        ejecuta("UPDATE tEmpresa SET RegistroCC = 'ABC12' WHERE NumEmp = 1");
        // Clears both keys first so that the inserts do not clash with rows already there.
        ejecuta("DELETE FROM tEmps WHERE ClaveEmp IN ('LGOMEZ', 'SINMAT')");
        ejecuta("INSERT INTO tEmps (ClaveEmp, Nombre, ApellidoPaterno, ApellidoMaterno, Domicilio, Colonia, CP, Tel, "
                "FecNac) VALUES ('LGOMEZ', 'Luis', 'Gómez', 'Ruiz', 'Reforma 45', 'Juárez', '06600', '5512345678', "
                "'1985-07-04')");
        ejecuta("INSERT INTO tEmps (ClaveEmp, Nombre, ApellidoPaterno, Domicilio, Colonia, CP, Tel, FecNac) VALUES "
                "('SINMAT', 'Rosa', 'Díaz', 'Reforma 45', 'Juárez', '06600', '5512345678', '1985-07-04')");
        // The hook captures this fixture, so it must not outlive it; TearDown takes it out before
        // the base is torn down.
        P::PonAbrePersonal([this](const QString &clave) { abiertos << clave; });
    }
    void TearDown() override
    {
        P::PonAbrePersonal({});
        CumplimientoTest::TearDown();
    }
    // Keeps the keys in the order the window was asked for, repeats included, so one comparison
    // covers both which employee and how many times.
    QStringList abiertos;
};

TEST_F(PreocupantesTest, ElEmpleadoIncompletoSeRechazaYSeAbreElPersonal)
{
    ScriptedDialogs d;
    ScopedDialogService s(d);
    EXPECT_FALSE(P::Registra(*dm, QStringLiteral("SINMAT"), QStringLiteral("motivo"), QDate(2024, 3, 20)));
    EXPECT_EQ(d.mensajes().value(0),
              QStringLiteral("La Persona Seleccionada no tiene registrado el Apellido Materno\rsi esta dado de alta "
                             "con el Nombre Completo,\rpor favor cambié la información y separe el Nombre\ry los "
                             "Apellidos para poder agregar la Operación."));
    EXPECT_EQ(abiertos, QStringList{QStringLiteral("SINMAT")});
    // No employee chosen: every value is empty, the first surname is the first missing.
    EXPECT_FALSE(P::Registra(*dm, QString(), QString(), QDate(2024, 3, 20)));
    EXPECT_TRUE(d.mensajes().value(1).contains(QStringLiteral("Apellido Paterno")));
    // The real staff window opens on the employee.
    P::PonAbrePersonal({});
    EXPECT_FALSE(P::ValidaPersona(*dm, QStringLiteral("SINMAT")));
    TfrmPersonal *personal = nullptr;
    // The call hands back no pointer to the window, so it is looked for among the visible
    // top-level ones.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrmPersonal *>(w); p && p->isVisible())
            personal = p;
    ASSERT_TRUE(personal);
    EXPECT_EQ(personal->edClaveEmp->text(), u"SINMAT");
    personal->close();
    // Covers the refusals above at once: none of them left a row behind.
    EXPECT_EQ(filas("SELECT COUNT(*) FROM tRelevan"), QStringList{QStringLiteral("0")});
}

TEST_F(PreocupantesTest, RegistraBorraYGeneraElMesDosVeces)
{
    ScriptedDialogs d;
    ScopedDialogService s(d);
    // The rows, the log and the month's file are worked out from this one date, so the test does
    // not depend on the day it runs.
    const QDate hoy = QDate::currentDate();
    // An empty reason is accepted; on success the result holds the number of the new row.
    const auto n = P::Registra(*dm, QStringLiteral("LGOMEZ"), QString(), hoy);
    ASSERT_TRUE(n);
    const auto borrar = P::Registra(*dm, QStringLiteral("LGOMEZ"), QStringLiteral("otra"), hoy);
    ASSERT_TRUE(borrar);
    // The number appears twice because NoRelevan and Folio take the same value.
    EXPECT_EQ(filas("SELECT NoRelevan, Folio, Tipo, TipoRelev, SubTipoRelev, Sistema, Reportada, TipoOperacion, "
                    "ClaveEmp, Es24Horas FROM tRelevan WHERE NoRelevan = ?",
                    {*n}),
              QStringList{QStringLiteral("%1|%1|N|P|0|0|0|03|LGOMEZ|0").arg(*n)});
    P::Borra(*dm, *borrar);
    EXPECT_EQ(filas("SELECT COUNT(*) FROM tRelevan"), QStringList{QStringLiteral("1")});
    QFile bitacora(dm->ArchivoBitacora(hoy));
    ASSERT_TRUE(bitacora.open(QIODevice::ReadOnly));
    // Two additions and one deletion make three entries at least; the check leaves room for more.
    EXPECT_GE(bitacora.readAll().count("tRelevan"), 3);

    // The month's file, twice: the same row, its report date moved to the second day.
    const QDate despues = hoy.addMonths(1);
    // Queues the answers in the order the questions come up: first creating or replacing the file,
    // then opening the folder, which is declined.
    const auto genera = [&](const QDate &dia, bool reemplaza) {
        d.esperaConfirma(true, reemplaza ? QStringLiteral("será reemplazado") : QStringLiteral("Se va a generar"));
        d.esperaConfirma(false, QStringLiteral("¿ Abrir carpeta ?"));
        // The month is passed counting from 0, so March goes in as 2, while the year goes as it
        // is.
        return P::Genera(*dm, hoy.month() - 1, hoy.year(), dia, [](const QString &) {});
    };
    ASSERT_TRUE(genera(despues, false));
    // The name joins a 3, the registration, the last day of the month and the extension: for March
    // 2024 it would be 3ABC12240331.002.
    const QString ruta =
        QDir(dm->RutaArchTexto)
            .filePath(QStringLiteral("3ABC12") + QDate(hoy.year(), hoy.month(), hoy.daysInMonth()).toString(u"yyMMdd") +
                      QStringLiteral(".002"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> campos = f.readAll().split(';');
    // Closed before the second run, which replaces this same file; some platforms refuse to
    // replace one that is open.
    f.close();
    EXPECT_EQ(campos.at(1), despues.toString(u"yyyyMMdd").toLatin1());
    EXPECT_EQ(campos.at(40), QByteArray());
    ASSERT_TRUE(genera(despues.addDays(1), true));
    EXPECT_EQ(filas("SELECT FecReporte FROM tRelevan"), QStringList{despues.addDays(1).toString(Qt::ISODate)});

    // The employee's data changed since: no new file, the date stays.
    ejecuta("UPDATE tEmps SET Tel = NULL WHERE ClaveEmp = 'LGOMEZ'");
    // One answer is enough here: the replacement is confirmed first, then the employee's data
    // fails and the question about the folder is not reached.
    d.esperaConfirma(true, QStringLiteral("será reemplazado"));
    EXPECT_FALSE(P::Genera(*dm, hoy.month() - 1, hoy.year(), despues.addDays(2), [](const QString &) {}));
    EXPECT_TRUE(d.mensajes().last().contains(QStringLiteral("el Teléfono")));
    EXPECT_EQ(filas("SELECT FecReporte FROM tRelevan"), QStringList{despues.addDays(1).toString(Qt::ISODate)});
    // These match what the window shows in the last test: AGREGADA for a saved row, NUEVA while
    // adding one, and nothing when the list is empty.
    EXPECT_EQ(P::Status(false, false, false), u"AGREGADA");
    EXPECT_EQ(P::Status(true, true, false), u"NUEVA");
    EXPECT_EQ(P::Status(true, false, false), u"");
}

} // namespace

namespace {

TEST_F(PreocupantesTest, LaVentanaRegistraConLosDatosDelEmpleadoYMuestraElStatus)
{
    ScriptedDialogs d;
    ScopedDialogService s(d);
    // Set before the window is built, so that it opens with full access.
    dm->NivelEmpActual = 0;
    TfrmOpsPreoc ventana;
    ventana.show();
    ventana.activateWindow();
    // The focus checks below need an active window, since focusWidget() is null while the
    // application has no focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    EXPECT_EQ(ventana.pnStatus->text(), u"");
    EXPECT_EQ(ventana.cbEmpleados->findData(QStringLiteral("ADMIN")), -1) << "no administrator is offered";
    QTest::mouseClick(ventana.btNuevo, Qt::LeftButton);
    EXPECT_EQ(ventana.pnStatus->text(), u"NUEVA");
    // The new row starts on the employee; Enter there goes on to the reason.
    EXPECT_EQ(QApplication::focusWidget(), ventana.cbEmpleados);
    QTest::keyClick(ventana.cbEmpleados, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), ventana.mmObservaciones);
    EXPECT_EQ(ventana.pnStatus->text(), u"NUEVA") << "Enter saves nothing";
    EXPECT_FALSE(ventana.btBorrar->isEnabled());
    // The refused save leaves the new row open, so the next attempt just picks another employee
    // without pressing the new button again.
    ventana.cbEmpleados->setCurrentIndex(ventana.cbEmpleados->findData(QStringLiteral("SINMAT")));
    QTest::mouseClick(ventana.btActualiza, Qt::LeftButton);
    EXPECT_TRUE(d.mensajes().value(0).contains(QStringLiteral("Apellido Materno")));
    EXPECT_EQ(abiertos, QStringList{QStringLiteral("SINMAT")});
    ventana.cbEmpleados->setCurrentIndex(ventana.cbEmpleados->findData(QStringLiteral("LGOMEZ")));
    ventana.mmObservaciones->setPlainText(QStringLiteral("Recibe regalos de clientes"));
    QTest::mouseClick(ventana.btActualiza, Qt::LeftButton);
    // One row after two attempts: the refused one added nothing.
    EXPECT_EQ(ventana.modelo()->rowCount(), 1);
    EXPECT_EQ(ventana.pnStatus->text(), u"AGREGADA");
    EXPECT_TRUE(ventana.btNuevo->isEnabled());
    // Leaves a picture of the window in the build folder for a person to look at; nothing is
    // compared with it.
    ventana.grab().save(QStringLiteral(TAVRIN_BINARY_DIR "/opspreoc.png"));
    QTest::mouseClick(ventana.btBorrar, Qt::LeftButton);
    EXPECT_EQ(ventana.modelo()->rowCount(), 0);
}

} // namespace
