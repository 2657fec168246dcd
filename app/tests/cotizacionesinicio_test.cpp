// The day's rates window at an administrator's login, with the program's own windows behind the
// main window: it opens on a day whose rates were not set yet, and not again once they were.

#include "app/enlacesapp.h"
#include "common/inifile.h"
#include "core/db/fieldtype.h"
#include "shell_fixture.h"
#include "till/setcotiz.h"

#include <QApplication>
#include <QTimer>

using namespace shelltest;

namespace {

class CotizacionesInicioTest : public VentanaMainTest
{
protected:
    void SetUp() override
    {
        VentanaMainTest::SetUp();
        if (IsSkipped())
            return;
        creaEmpresa();
        ponEmpleado(QStringLiteral("ADMIN"), QStringLiteral("CLAVE"), 0, QStringLiteral("ADMINISTRADOR"));
        // The official rate published on each of the days before the test's Monday, and the
        // dollar's, so the rates window may close.
        for (int dias = 1; dias <= 7; ++dias)
            dm->dbMain().exec(
                QStringLiteral("INSERT INTO tCotizOficial (NumeroDivisa, Fecha, CotizOfic) VALUES (1, ?, 17.2)"),
                {db::toStorageUntyped(hoy.date().addDays(-dias))});
        dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET TipCambOfic = 17.2 WHERE NumeroDivisa = 1"));
    }

    // The administrator logs in on the program's main window: whether the rates window opened
    // (it is closed as soon as it is seen).
    bool abreCotizaciones()
    {
        bool vista = false;
        QTimer vigia;
        vigia.setInterval(5);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *v = qobject_cast<TfrmSetCotiz *>(w); v && v->isVisible()) {
                    vista = true;
                    v->close();
                }
        });
        vigia.start();
        tecleaAcceso(QStringLiteral("ADMIN"), QStringLiteral("clave"));
        creaVentana();
        enlacesapp::RegistraVentanas(*ventana, *dm);
        // The program's own command, not the fixture's stand-in.
        ventana->enlaces.setCotizaciones = nullptr;
        ventana->resize(1024, 700);
        ventana->show();
        EXPECT_TRUE(esperaHasta([this] { return ventana->TeclasInstaladas(); }))
            << dialogos.textos().join(u'|').toStdString();
        QCoreApplication::processEvents();
        ventana->close();
        ventana.reset();
        return vista;
    }
};

TEST_F(CotizacionesInicioTest, TheRatesWindowOpensOncePerDayWhileTheOfficialRateIsThere)
{
    // The rates were never set at a login: the first one of the day asks for them.
    EXPECT_TRUE(abreCotizaciones());
    EXPECT_EQ(TIniFile(pravedb()).ReadString(QStringLiteral("Control"), QStringLiteral("FecUltCotiza"), {}),
              QStringLiteral("16/11/2026"));
    // Set today, with the official rate stored: the next login goes straight to work.
    EXPECT_FALSE(abreCotizaciones());
    // Today's official rate missing: asked again although the rates were set today.
    dm->dbMain().exec(QStringLiteral("DELETE FROM tCotizOficial"));
    EXPECT_TRUE(abreCotizaciones());
    // The next day asks again.
    hoy = hoy.addDays(1);
    dm->dbMain().exec(QStringLiteral("INSERT INTO tCotizOficial (NumeroDivisa, Fecha, CotizOfic) VALUES (1, ?, 17.3)"),
                      {db::toStorageUntyped(hoy.date().addDays(-1))});
    EXPECT_TRUE(abreCotizaciones());
    EXPECT_FALSE(abreCotizaciones());
}

} // namespace
