// A new installation as its first person meets it: the program on an empty folder, the
// administrator's password, the company, a cashier with his password, and the cashier's login.

#include "app/enlacesapp.h"
#include "shell/contrasenas.h"
#include "shell/empresa.h"
#include "shell/personal.h"
#include "shell_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace shelltest;

namespace {

class InstalacionNuevaTest : public VentanaMainTest
{
protected:
    // Runs `accion` once on the first visible window of type T, while a modal command waits.
    template <class T> void atiende(std::function<void(T &)> accion)
    {
        auto *vigia = new QTimer;
        vigia->setInterval(10);
        QObject::connect(vigia, &QTimer::timeout, vigia, [vigia, accion] {
            for (QWidget *w : QApplication::allWidgets())
                if (auto *v = qobject_cast<T *>(w); v && v->isVisible()) {
                    vigia->stop();
                    accion(*v);
                    vigia->deleteLater();
                    return;
                }
        });
        vigia->start();
        vigias << vigia;
    }
    void TearDown() override
    {
        for (QTimer *t : vigias)
            if (t)
                t->stop();
        VentanaMainTest::TearDown();
    }
    QList<QPointer<QTimer>> vigias;
};

TEST_F(InstalacionNuevaTest, AdministradorEmpresaYCajeroHastaQueElCajeroEntra)
{
    // The first start asks for the administrator's password twice.
    dialogos.esperaTexto(QStringLiteral("raiz2026"), QStringLiteral("Password de ADMIN"))
        .esperaTexto(QStringLiteral("raiz2026"), QStringLiteral("Confirme"));
    tecleaAcceso(QStringLiteral("ADMIN"), QStringLiteral("raiz2026"));

    // Without a company the administrator is given the company window at once.
    bool empresaGrabada = false;
    atiende<TfrmEmpresa>([&](TfrmEmpresa &w) {
        w.btNuevaClick();
        w.edNumEmp->setText(QStringLiteral("1"));
        QTest::keyClicks(w.edEmpresa, QStringLiteral("Cambios del Puerto SA de CV"));
        QTest::keyClicks(w.edRFC, QStringLiteral("cpu010101abc"));
        w.edFecIniOps->setText(QStringLiteral("16/11/2026"));
        for (int i = 0; i < 7; ++i)
            w.chDia[i]->setChecked(i == 0); // Sundays off
        empresaGrabada = w.Graba(false);
        w.close();
    });

    creaVentana();
    enlacesapp::RegistraVentanas(*ventana, *dm);
    ventana->resize(1024, 700);
    ventana->show();
    ASSERT_TRUE(esperaHasta([this] { return ventana->TeclasInstaladas() || !ventana->isVisible(); }));
    ASSERT_TRUE(esperaHasta([&] { return empresaGrabada; })) << dialogos.textos().join(u'|').toStdString();
    ASSERT_TRUE(esperaHasta([this] { return ventana->accion(QStringLiteral("mnuUsuarios"))->isEnabled(); }));
    EXPECT_EQ(dm->EmpresaActiva, 1);
    EXPECT_EQ(ventana->TextoEmpresa(), QStringLiteral("Cambios del Puerto SA de CV"));
    EXPECT_TRUE(verificaContrasena(
        dm->dbMain().scalar(QStringLiteral("SELECT Password FROM tEmps WHERE ClaveEmp = 'ADMIN'")).toString(),
        QStringLiteral("RAIZ2026")));

    // The administrator adds a cashier with his first password.
    atiende<TfrmPersonal>([&](TfrmPersonal &w) {
        w.Nuevo();
        w.edClaveEmp->setText(QStringLiteral("lucia"));
        w.edNombre->setText(QStringLiteral("LUCIA"));
        w.edApellidoPaterno->setText(QStringLiteral("MORA"));
        w.edApellidoMaterno->setText(QStringLiteral("SOLIS"));
        w.edPuesto->setText(QStringLiteral("CAJERA"));
        w.cbNivel->setCurrentIndex(w.cbNivel->findText(QStringLiteral("(2)"), Qt::MatchStartsWith));
        w.edDomicilio->setText(QStringLiteral("MADERO 5"));
        w.edColonia->setText(QStringLiteral("CENTRO"));
        w.edCP->setText(QStringLiteral("22000"));
        w.cbCiudad->setCurrentIndex(0);
        w.edTel->setText(QStringLiteral("6641234567"));
        w.edFecNac->setText(QStringLiteral("01/02/1995"));
        w.edPassword->setText(QStringLiteral("caja77"));
        w.edConfirmacion->setText(QStringLiteral("caja77"));
        w.btGrabarClick();
        w.close();
    });
    ventana->EjecutaComando(QStringLiteral("mnuUsuarios"));
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT Nivel FROM tEmps WHERE ClaveEmp = 'LUCIA'")).toInt(), 2)
        << dialogos.textos().join(u'|').toStdString();

    // Change of person: the cashier logs in with the password the administrator gave her.
    tecleaAcceso(QStringLiteral("lucia"), QStringLiteral("caja77"));
    ventana->EjecutaComando(QStringLiteral("mnuCambUs"));
    ASSERT_TRUE(esperaHasta([this] { return dm->ClaveEmpActual == QStringLiteral("LUCIA"); }))
        << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(dm->NivelEmpActual, 2);
    EXPECT_EQ(ventana->stbPanel[0]->text(), QStringLiteral("LUCIA"));
    EXPECT_EQ(filasCompUsr(), QStringList{QStringLiteral("CAJA1/LUCIA/1")});
    // Nothing on the way failed quietly into a box.
    for (const QString &m : dialogos.mensajes())
        EXPECT_FALSE(m.contains(QStringLiteral("error"), Qt::CaseInsensitive)) << m.toStdString();
    // A cashier is refused the company window.
    ventana->EjecutaComando(QStringLiteral("mnuEmpresas"));
    EXPECT_EQ(dialogos.mensajes().constLast(),
              QStringLiteral("Esta opción solo está disponible\rpara Personas con Nivel Acceso Total."));
}

} // namespace
