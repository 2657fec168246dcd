// The program's start on a fresh data folder and on one in use: the first administrator
// password, the login and its refusals, the company, the menus, the messages the start-up
// posts, the change of person, and what the window looks like afterwards.

#include "shell_fixture.h"

#include "common/inifile.h"
#include "core/db/fieldtype.h"
#include "shell/contrasenas.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QSqlQuery>
#include <QTimer>

using namespace shelltest;

namespace {

bool contiene(const QStringList &textos, const QString &parte)
{
    for (const QString &t : textos)
        if (t.contains(parte))
            return true;
    return false;
}

} // namespace

class InicioTfrmMainTest : public VentanaMainTest
{
protected:
    QString passwordAdmin() const
    {
        return dm->dbMain().scalar(QStringLiteral("SELECT Password FROM tEmps WHERE ClaveEmp = 'ADMIN'")).toString();
    }
    // A data folder in use: a company, ADMIN and a cashier with passwords, another person
    // working on another computer; the data module started again on it.
    void carpetaEnUso()
    {
        creaEmpresa();
        ponEmpleado(QStringLiteral("ADMIN"), QStringLiteral("CLAVE"), 0, QStringLiteral("ADMINISTRADOR"));
        ponEmpleado(QStringLiteral("CAJERO1"), QStringLiteral("UNO"), 2, QStringLiteral("JUAN PEREZ"));
        ponEmpleado(QStringLiteral("OTRA"), QStringLiteral("DOS"), 2, QStringLiteral("ANA LOPEZ"));
        otraComputadora(QStringLiteral("CAJA2"), QStringLiteral("OTRA"));
        arranca();
        ASSERT_FALSE(dm->InicioFallido);
    }
};

TEST_F(InicioTfrmMainTest, FreshInstallAsksTheAdministratorsPasswordTwiceThenLogsInWithoutCompany)
{
    dialogos.esperaTexto(QStringLiteral("uno"), QStringLiteral("Password de ADMIN"))
        .esperaTexto(QStringLiteral("otro"), QStringLiteral("Confirme"))
        .esperaTexto(QStringLiteral("secreto"), QStringLiteral("Password de ADMIN"))
        .esperaTexto(QStringLiteral("SECRETO"), QStringLiteral("Confirme"));
    tecleaAcceso(QStringLiteral("admin"), QStringLiteral("secreto"));
    muestraVentana();
    ASSERT_TRUE(ventana->TeclasInstaladas()) << dialogos.textos().join(u'|').toStdString();
    dialogos.verifica();
    EXPECT_EQ(accionesPendientes(), 0);

    // The stored password is a hash of the upper-case text, never the text.
    EXPECT_TRUE(passwordAdmin().startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_TRUE(verificaContrasena(passwordAdmin(), QStringLiteral("SECRETO")));
    EXPECT_TRUE(contiene(dialogos.mensajes(), QStringLiteral("no coinciden")));

    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("ADMIN"));
    EXPECT_EQ(dm->NivelEmpActual, 0);
    EXPECT_EQ(dm->NombreEmpActual, QStringLiteral("ADMINISTRADOR DEL SISTEMA"));
    EXPECT_EQ(dm->NombreComputadora, QStringLiteral("CAJA1"));
    EXPECT_EQ(ventana->stbPanel[0]->text(), QStringLiteral("ADMIN"));
    EXPECT_EQ(ventana->windowTitle(), QStringLiteral("Tavrin"));
    EXPECT_EQ(ventana->TextoBarra(), QStringLiteral("USD: Compra 17.5000 Venta 18.2000"));

    // No company yet: the warning, the menus off but the about menu, the house's name, and
    // the company window for an administrator instead of the rates and the notices.
    EXPECT_FALSE(ventana->EmpresaActivaAlIniciar());
    EXPECT_TRUE(contiene(dialogos.mensajes(), QStringLiteral("Debe registrar la información de la Empresa")));
    EXPECT_TRUE(ventana->isEnabled());
    EXPECT_FALSE(ventana->menu(QStringLiteral("mnuArchivo"))->menuAction()->isEnabled());
    EXPECT_FALSE(ventana->menu(QStringLiteral("mnuListas"))->menuAction()->isEnabled());
    EXPECT_TRUE(ventana->menu(QStringLiteral("mnuAbout"))->menuAction()->isEnabled());
    EXPECT_FALSE(ventana->accion(QStringLiteral("btCompVent"))->isEnabled());
    EXPECT_TRUE(ventana->accion(QStringLiteral("btEmpresa"))->isEnabled());
    EXPECT_TRUE(ventana->accion(QStringLiteral("btSalir"))->isEnabled());
    EXPECT_EQ(ventana->TextoEmpresa(), QStringLiteral("Belmora, Inc."));
    EXPECT_EQ(llamadas, QStringList{QStringLiteral("muestraEmpresa")});
    EXPECT_TRUE(filasCompUsr().isEmpty());

    // Hidden at every start, and the process menu renumbered.
    EXPECT_FALSE(ventana->accion(QStringLiteral("mnuSelOpsFactura"))->isVisible());
    EXPECT_FALSE(ventana->menu(QStringLiteral("mnuPrestamos"))->menuAction()->isVisible());
    EXPECT_FALSE(ventana->accion(QStringLiteral("mnuRptOpsDesg"))->isVisible());
    EXPECT_EQ(ventana->accion(QStringLiteral("mnuCalculo"))->text(), QStringLiteral("&9. Cierre del Día..."));
    EXPECT_FALSE(ventana->accion(QStringLiteral("mnuReenvASQL"))->isEnabled());
    EXPECT_FALSE(ventana->tmReenvio->isActive());

    // What the person sees is drawn: the screenshot holds more than one colour.
    const QImage foto = ventana->grab().toImage();
    ASSERT_FALSE(foto.isNull());
    QSet<QRgb> colores;
    for (int y = 0; y < foto.height(); y += 7)
        for (int x = 0; x < foto.width(); x += 7)
            colores.insert(foto.pixel(x, y));
    EXPECT_GT(colores.size(), 3);
    if (const QString destino = qEnvironmentVariable("TAVRIN_TEST_CAPTURAS"); !destino.isEmpty())
        foto.save(destino + QStringLiteral("/frmMain.png"));
}

TEST_F(InicioTfrmMainTest, CancellingTheFirstPasswordEndsTheProgram)
{
    dialogos.esperaTexto(std::nullopt, QStringLiteral("Password de ADMIN"));
    muestraVentana();
    EXPECT_FALSE(ventana->isVisible());
    EXPECT_TRUE(passwordAdmin().isEmpty());
    EXPECT_TRUE(dm->ClaveEmpActual.isEmpty());
}

TEST_F(InicioTfrmMainTest, LoginRefusesUnknownKeysWrongPasswordsAndPeopleWorkingElsewhere)
{
    carpetaEnUso();
    TIniFile(pravedb()).WriteInteger(QStringLiteral("Control"), QStringLiteral("UseSQL"), 1);
    // A row left without a level (an old one) would read as full access.
    ponEmpleado(QStringLiteral("SINNIVEL"), QStringLiteral("TRES"), 2, QStringLiteral("LUIS RUIZ"));
    dm->dbMain().exec(QStringLiteral("UPDATE tEmps SET Nivel = NULL WHERE ClaveEmp = 'SINNIVEL'"));
    arranca();
    tecleaAcceso(QString(), QStringLiteral("x"));
    tecleaAcceso(QStringLiteral("NADIE"), QStringLiteral("x"));
    tecleaAcceso(QStringLiteral("SINNIVEL"), QStringLiteral("tres"));
    tecleaAcceso(QStringLiteral("CAJERO1"), QStringLiteral("mal"));
    tecleaAcceso(QStringLiteral("OTRA"), QStringLiteral("dos"));
    tecleaAcceso(QStringLiteral("cajero1"), QStringLiteral("uno"));
    muestraVentana();
    ASSERT_TRUE(ventana->TeclasInstaladas()) << dialogos.textos().join(u'|').toStdString();

    EXPECT_EQ(dialogos.mensajes(),
              (QStringList{QStringLiteral("Debe escribir la Clave de Entrada."),
                           QStringLiteral("La Clave de Entrada: NADIE\rno está registrada."),
                           QStringLiteral("La Persona con Clave de Entrada: SINNIVEL\rno tiene asignado un Nivel de "
                                          "Acceso."),
                           QStringLiteral("El Password de la Clave de Entrada: CAJERO1\res incorrecto."),
                           QStringLiteral("La Persona con Clave de Entrada: OTRA\rIngresó en la computadora: CAJA2\r\r"
                                          "El Sistema no permite el Acceso a la misma Persona\ren dos estaciones "
                                          "diferentes.")}));
    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("CAJERO1"));
    EXPECT_EQ(dm->NivelEmpActual, 2);
    EXPECT_EQ(dm->NombreEmpActual, QStringLiteral("JUAN PEREZ"));

    // With a company: its name, the menus, this computer's row; a cashier is not asked for
    // the day's rates, but the notices of the start run.
    EXPECT_TRUE(ventana->EmpresaActivaAlIniciar());
    EXPECT_EQ(ventana->TextoEmpresa(), QStringLiteral("Casa de Cambio Demo"));
    EXPECT_TRUE(ventana->menu(QStringLiteral("mnuArchivo"))->menuAction()->isEnabled());
    EXPECT_TRUE(ventana->accion(QStringLiteral("btCompVent"))->isEnabled());
    EXPECT_EQ(filasCompUsr(), (QStringList{QStringLiteral("CAJA1/CAJERO1/1"), QStringLiteral("CAJA2/OTRA/1")}));
    EXPECT_EQ(llamadas, (QStringList{QStringLiteral("actualizaDatosSistema"), QStringLiteral("avisaAlertasPendientes"),
                                     QStringLiteral("avisaVencimientos")}));
    // UseSQL on and SQLReen off: the menu item works, the timer does not.
    EXPECT_TRUE(ventana->accion(QStringLiteral("mnuReenvASQL"))->isEnabled());
    EXPECT_FALSE(ventana->tmReenvio->isActive());
    // No password was asked for: the folder has its staff.
    for (const auto &r : dialogos.registros())
        EXPECT_NE(r.tipo, ScriptedDialogs::Tipo::PideTexto) << r.texto.toStdString();
}

TEST_F(InicioTfrmMainTest, WhatIsTypedAfterARefusalReplacesTheRefusedText)
{
    carpetaEnUso();
    // A wrong key, then the right one; Enter takes the person to the password typed before,
    // and a wrong one typed over it is refused, then the right one.
    tecleaAcceso(QStringLiteral("NADIE"), QStringLiteral("uno"));
    reescribeClave(QStringLiteral("CAJERO1"));
    reescribePassword(QStringLiteral("mal"));
    reescribePassword(QStringLiteral("uno"));
    muestraVentana();
    ASSERT_TRUE(ventana->TeclasInstaladas()) << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(dialogos.mensajes(),
              (QStringList{QStringLiteral("La Clave de Entrada: NADIE\rno está registrada."),
                           QStringLiteral("El Password de la Clave de Entrada: CAJERO1\res incorrecto.")}));
    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("CAJERO1"));
}

TEST_F(InicioTfrmMainTest, CancelledLoginEndsTheProgramWithoutAComputerRow)
{
    carpetaEnUso();
    dm->dbMain().exec(QStringLiteral("DELETE FROM tCompUsr"));
    cancelaAcceso();
    muestraVentana();
    EXPECT_FALSE(ventana->isVisible());
    EXPECT_FALSE(ventana->TeclasInstaladas());
    EXPECT_TRUE(dm->ClaveEmpActual.isEmpty());
    EXPECT_EQ(dm->NivelEmpActual, -1);
    ventana.reset();
    EXPECT_TRUE(filasCompUsr().isEmpty());
}

TEST_F(InicioTfrmMainTest, AdministratorIsAskedForTheDaysRatesAndChangesPerson)
{
    carpetaEnUso();
    TIniFile(pravedb()).WriteInteger(QStringLiteral("Control"), QStringLiteral("UpdateCvePaisesUIF"), 1);
    tecleaAcceso(QStringLiteral("ADMIN"), QStringLiteral("clave"));
    muestraVentana();
    ASSERT_TRUE(ventana->TeclasInstaladas()) << dialogos.textos().join(u'|').toStdString();
    EXPECT_TRUE(llamadas.contains(QStringLiteral("setCotizaciones")));
    // The country keys' update runs once: its mark already reads 0 when the window opens.
    EXPECT_EQ(llamadas.count(QStringLiteral("actualizaPaises:0")), 1);
    EXPECT_EQ(dm->Pref.FecUltCotiza, hoy.date());
    EXPECT_EQ(TIniFile(pravedb()).ReadString(QStringLiteral("Control"), QStringLiteral("FecUltCotiza"), {}),
              QStringLiteral("16/11/2026"));
    EXPECT_TRUE(filasCompUsr().contains(QStringLiteral("CAJA1/ADMIN/1")));

    // Another person: the row follows the new key.
    tecleaAcceso(QStringLiteral("CAJERO1"), QStringLiteral("UNO"));
    ventana->mnuCambUsClick();
    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("CAJERO1"));
    EXPECT_EQ(dm->NivelEmpActual, 2);
    EXPECT_EQ(ventana->stbPanel[0]->text(), QStringLiteral("CAJERO1"));
    EXPECT_EQ(filasCompUsr(), (QStringList{QStringLiteral("CAJA1/CAJERO1/1"), QStringLiteral("CAJA2/OTRA/1")}));

    // Cancelled: the person stays, and so does the row.
    cancelaAcceso();
    ventana->mnuCambUsClick();
    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("CAJERO1"));
    EXPECT_EQ(dm->NombreEmpActual, QStringLiteral("JUAN PEREZ"));
    EXPECT_EQ(filasCompUsr(), (QStringList{QStringLiteral("CAJA1/CAJERO1/1"), QStringLiteral("CAJA2/OTRA/1")}));

    // The same person again on the same computer is not "working elsewhere".
    tecleaAcceso(QStringLiteral("CAJERO1"), QStringLiteral("UNO"));
    ventana->mnuCambUsClick();
    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("CAJERO1"));
    EXPECT_FALSE(contiene(dialogos.mensajes(), QStringLiteral("Ingresó en la computadora")));

    // Leaving removes this computer's row.
    ventana->close();
    ventana.reset();
    EXPECT_EQ(filasCompUsr(), QStringList{QStringLiteral("CAJA2/OTRA/1")});
}

TEST_F(InicioTfrmMainTest, PrivateMessagesRunTheirHandlersInTurn)
{
    carpetaEnUso();
    tecleaAcceso(QStringLiteral("ADMIN"), QStringLiteral("CLAVE"));
    muestraVentana();
    ASSERT_TRUE(ventana->TeclasInstaladas());
    llamadas.clear();

    // 0x406 opens the working window of its code; codes outside the table do nothing.
    for (int codigo : {6, 5, 13, 99, 1})
        ventana->PostMensaje(TfrmMain::WM_AbreVentanaTrabajo, codigo);
    EXPECT_TRUE(ventanasAbiertas.isEmpty()) << "a posted message waits for the event loop";
    esperaHasta([this] { return ventanasAbiertas.size() == 3; });
    EXPECT_EQ(ventanasAbiertas, (QList<int>{6, 13, 1}));

    ventana->PostMensaje(TfrmMain::WM_PideEmpresa);
    ventana->PostMensaje(TfrmMain::WM_ActualizaListasCierre);
    ventana->PostMensaje(0x4FF);
    esperaHasta([this] { return llamadas.size() == 2; });
    EXPECT_EQ(llamadas, (QStringList{QStringLiteral("muestraEmpresa"), QStringLiteral("actualizaListasCierre")}));

    // A cashier is neither shown the company window nor asked for rates.
    llamadas.clear();
    dm->NivelEmpActual = 2;
    ventana->PostMensaje(TfrmMain::WM_PideEmpresa);
    ventana->PostMensaje(TfrmMain::WM_PideCotizaciones);
    ventana->PostMensaje(TfrmMain::WM_AvisosInicio);
    esperaHasta([this] { return llamadas.size() == 2; });
    EXPECT_EQ(llamadas, (QStringList{QStringLiteral("avisaAlertasPendientes"), QStringLiteral("avisaVencimientos")}));
}

TEST_F(InicioTfrmMainTest, DecemberCopiesTheKeptHolidaysToNextYear)
{
    const db::Database base = dm->dbMain();
    const auto dia = [&](const QString &fecha, const QString &texto, bool conservar) {
        base.exec(QStringLiteral("INSERT INTO tDiasNo (Fecha, Descrpcion, Conservar) VALUES (?, ?, ?)"),
                  {fecha, texto, conservar ? 1 : 0});
    };
    dia(QStringLiteral("2028-02-29"), QStringLiteral("Bisiesto"), true);
    dia(QStringLiteral("2028-12-25"), QStringLiteral("Navidad"), true);
    dia(QStringLiteral("2028-11-20"), QStringLiteral("Revolución"), false);
    dia(QStringLiteral("2027-12-25"), QStringLiteral("Año pasado"), true);
    creaVentana();
    ventana->GeneraDiasNoSigAnio(QDate(2028, 12, 3));

    QStringList siguientes;
    base.forEach(
        QStringLiteral("SELECT Fecha, Descrpcion, Conservar FROM tDiasNo WHERE Fecha >= '2029-01-01' ORDER BY Fecha"),
        {}, [&](const QSqlQuery &q) {
            siguientes << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
        });
    EXPECT_EQ(siguientes, QStringList{QStringLiteral("2029-12-25|Navidad|1")});
    EXPECT_EQ(dialogos.mensajes(),
              QStringList{QStringLiteral("Recuerde capturar en Enero\rlos Días Festivos que cambian cada Año.")});
}

TEST_F(InicioTfrmMainTest, TheDaysRatesAreNotAskedForWhenTodaysOfficialRateIsThere)
{
    carpetaEnUso();
    TIniFile(pravedb()).WriteString(QStringLiteral("Control"), QStringLiteral("FecUltCotiza"),
                                    hoy.date().toString(QStringLiteral("dd/MM/yyyy")));
    dm->LeePreferencias();
    // The rate published on any of the days before: the one today's rate is read from is there.
    for (int dias = 1; dias <= 7; ++dias)
        dm->dbMain().exec(
            QStringLiteral("INSERT INTO tCotizOficial (NumeroDivisa, Fecha, CotizOfic) VALUES (1, ?, 17.2)"),
            {db::toStorageUntyped(hoy.date().addDays(-dias))});
    tecleaAcceso(QStringLiteral("ADMIN"), QStringLiteral("clave"));
    muestraVentana();
    ASSERT_TRUE(ventana->TeclasInstaladas()) << dialogos.textos().join(u'|').toStdString();
    EXPECT_FALSE(llamadas.contains(QStringLiteral("setCotizaciones"))) << llamadas.join(u',').toStdString();
}
