/*
 * Drives the preferences window TfrmPrefer by filling its fields and saving, then compares the
 * bytes and keys of the settings file, the copy held in dm->Pref and the notices gathered in
 * avisos. A refused save must leave all three as they were, while an accepted one must change them
 * together. Values usually travel from ponClave to the file, through LeePreferencias into
 * dm->Pref, and then into the fields when PreparaVentana runs, so the tests keep that order. The
 * dialogs answered so far pile up in dialogos, and a test that looks at one step counts from where
 * the list stood before it.
 */
#include "catalogo_fixture.h"

#include "common/inifile.h"
#include "core/db/fieldtype.h"
#include "shell/prefer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

// The helpers open the settings file anew on each call, so they show what is on disk and not what
// dm->Pref holds in memory.
class PreferTest : public cattest::CatalogoTest
{
protected:
    // Gives the raw bytes, so a rewritten, added or reordered key shows up even where no test asks
    // for it by name. A file that cannot be opened gives an empty array, the same as an empty
    // file.
    QByteArray archivo() const
    {
        QFile f(pravedb());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The default "<falta>" tells a key that is absent from one that is present but blank: after a
    // save UsrPAC reads as "" while an untouched ImgFondo reads as "<falta>".
    QString clave(const QString &nombre) const
    {
        return TIniFile(pravedb()).ReadString(QStringLiteral("Control"), nombre, QStringLiteral("<falta>"));
    }
    // Changes the file alone. dm->Pref keeps its old values until LeePreferencias is called.
    void ponClave(const QString &nombre, const QString &valor)
    {
        TIniFile(pravedb()).WriteString(QStringLiteral("Control"), nombre, valor);
    }
};

// Each bad input, with every other field good, gives its own warning first, on its page, and
// nothing reaches the settings file, not even the integrity-check box.
TEST_F(PreferTest, UnaGrabacionRehusadaDejaElArchivoComoEstaba)
{
    // One way to spoil a window that is otherwise good, with the exact warning and the page that
    // must come to the front.
    struct Caso
    {
        const char *nombre;
        // A std::function and not a plain pointer, because the cases for the central database
        // capture the helper below by reference.
        std::function<void(TfrmPrefer &)> teclea;
        QString mensaje;
        const char *pagina;
    };
    const QString pac = QStringLiteral("Ha seleccionado \"Timbrar los CFDI\rcon el PAC Digital Factura ®\".");
    // Turns the link on with a good server and database, so that a case which then spoils one
    // field has only that error. With the link off these fields are not checked at all.
    const auto central = [](TfrmPrefer &w) {
        w.chUseSQL->setChecked(true);
        w.edSQLServerName->setText(QStringLiteral("central.casa.mx"));
        w.edSQLDBName->setText(QStringLiteral("dbci0CC123"));
    };
    const QList<Caso> casos = {
        {"pausa de recibos no numérica", [](TfrmPrefer &w) { w.edPausaPrn->setText(QStringLiteral("diez")); },
         QStringLiteral("Los segundos de pausa para impresión de recibos debe ser numérico."), "tsGeneral"},
        {"pausa de recibos 0, y otros errores después",
         [](TfrmPrefer &w) {
             // Three errors at once, and a single message is expected: checking stops at the first
             // one, so neither the term of 0 days nor the empty purchases field, which is on
             // another page, is reported.
             w.edPausaPrn->setText(QStringLiteral("0"));
             w.edDiasPlazo->setText(QStringLiteral("0"));
             w.edTimeRetCompra->clear();
         },
         QStringLiteral("Los segundos de pausa para impresión de recibos debe ser mayor que 0."), "tsGeneral"},
        {"pausa de reportes no numérica", [](TfrmPrefer &w) { w.edPausaShowRpt->setText(QStringLiteral("5s")); },
         QStringLiteral("Los segundos de pausa para impresión de reportes debe ser numérico."), "tsGeneral"},
        {"pausa de reportes negativa", [](TfrmPrefer &w) { w.edPausaShowRpt->setText(QStringLiteral("-1")); },
         QStringLiteral("Los segundos de pausa para impresión de reportes debe ser mayor o igual a 0."), "tsGeneral"},
        {"días de plazo vacíos", [](TfrmPrefer &w) { w.edDiasPlazo->clear(); },
         QStringLiteral("Los días de plazo debe ser numérico."), "tsGeneral"},
        {"días de plazo 0", [](TfrmPrefer &w) { w.edDiasPlazo->setText(QStringLiteral("0")); },
         QStringLiteral("Los días de plazo debe ser mayor que 0."), "tsGeneral"},
        {"registro vacío", [](TfrmPrefer &w) { w.edNombRFC->setText(QStringLiteral("  ")); },
         QStringLiteral("Debe escribir las siglas o nombre del registro ante autoridades."), "tsGeneral"},
        {"impuesto sin nombre", [](TfrmPrefer &w) { w.edNombIVA->clear(); },
         QStringLiteral("Debe escribir las siglas o nombre del Impuesto en Comprobantes."), "tsGeneral"},
        {"porcentaje no numérico", [](TfrmPrefer &w) { w.edIVA->setText(QStringLiteral("IVA")); },
         QStringLiteral("Debe escribir el porcentaje de Impuesto en Comprobantes."), "tsGeneral"},
        {"porcentaje 0", [](TfrmPrefer &w) { w.edIVA->setText(QStringLiteral("0")); },
         QStringLiteral("El porcentaje de Impuesto debe ser mayor que 0."), "tsGeneral"},
        {"servidor vacío",
         [&](TfrmPrefer &w) {
             central(w);
             w.edSQLServerName->clear();
         },
         QStringLiteral("Debe escribir el Nombre o Dirección IP del Servidor"), "tsBaseCentral"},
        {"base vacía",
         [&](TfrmPrefer &w) {
             central(w);
             w.edSQLDBName->clear();
         },
         QStringLiteral("Debe escribir el Nombre de la Base de Datos"), "tsBaseCentral"},
        {"minutos no numéricos",
         [&](TfrmPrefer &w) {
             central(w);
             // The minutes are checked only with this box ticked and the link on; a later test
             // saves the text "no" here with the link off.
             w.chSQLReen->setChecked(true);
             w.edSQLReenTim->setText(QStringLiteral("diez"));
         },
         QStringLiteral("El Tiempo de Renvio debe ser numérico."), "tsBaseCentral"},
        {"minutos 9",
         [&](TfrmPrefer &w) {
             central(w);
             w.chSQLReen->setChecked(true);
             // Just under the limit of 10. The limit itself is accepted, as the second save of
             // GrabaCadaClaveYAvisaATodas shows.
             w.edSQLReenTim->setText(QStringLiteral("9"));
         },
         QStringLiteral("El Tiempo de Renvio debe ser mayor o igual que 10."), "tsBaseCentral"},
        {"regreso a compras no numérico", [](TfrmPrefer &w) { w.edTimeRetCompra->setText(QStringLiteral("x")); },
         QStringLiteral("Los segundos para regresar a la ventana de Compras\rdebe ser numérico."), "tsCajeros"},
        {"PAC sin usuario",
         [](TfrmPrefer &w) {
             w.chCFDIUsarPAC->setChecked(true);
             w.edUsrPAC->clear();
             // The key is filled so that the missing user is the only error; the next case turns
             // this round.
             w.edCvePAC->setText(QStringLiteral("clave"));
         },
         pac + QStringLiteral("\r\rDeberá registrar el Usuario asignado por PAC."), "tsFactElect"},
        {"PAC sin clave",
         [](TfrmPrefer &w) {
             w.chCFDIUsarPAC->setChecked(true);
             w.edUsrPAC->setText(QStringLiteral("CASA01"));
             w.edCvePAC->clear();
         },
         pac + QStringLiteral("\r\rDeberá registrar la Clave asignada por PAC."), "tsFactElect"},
    };
    // Starts the key at 1 so that unticking the box below is a real change: were it written ahead
    // of the checks, the bytes would differ.
    ponClave(QStringLiteral("CkSeFeRev"), QStringLiteral("1"));
    const Preferencias antes = dm->Pref;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new window for each case, so the bad text of one does not reach the next.
        TfrmPrefer w;
        w.PreparaVentana(0);
        // Taken after PreparaVentana, because preparing the window can itself write the file: a
        // missing CkSeFeRev is added there.
        const QByteArray bytes = archivo();
        // This and the next line are valid changes. They give the save something to write, so an
        // unchanged file proves that it was refused as a whole.
        w.chCkSeFeRev->setChecked(false);
        w.edLeyenda->setText(QStringLiteral("Gracias por su preferencia"));
        c.teclea(w);
        // The list of messages grows through the whole loop, so the case looks only at those added
        // after this point.
        const qsizetype vistos = dialogos.mensajes().size();
        w.show();
        w.btAceptar->click();
        const QStringList mensajes = dialogos.mensajes().mid(vistos);
        // Must stop the test when it fails, since the next line reads the first element and an
        // empty list has none.
        ASSERT_EQ(mensajes.size(), 1) << mensajes.join(u'|').toStdString();
        EXPECT_EQ(mensajes[0], c.mensaje);
        EXPECT_EQ(dialogos.registros().last().tipoMensaje, TipoMensaje::Advertencia);
        EXPECT_EQ(w.pcPrefer->currentWidget()->objectName(), QLatin1String(c.pagina));
        // The window was shown before the click, so being visible here means that the refusal kept
        // it open for the user to correct the field.
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(archivo(), bytes);
        EXPECT_TRUE(dm->Pref == antes);
        EXPECT_TRUE(avisos.isEmpty());
    }
}

// The fields are good and the write itself fails. Memory and notices must stay untouched, so
// neither may take the new values unless the file has them.
TEST_F(PreferTest, UnArchivoQueNoSePuedeEscribirNoCambiaNadaNiAvisa)
{
    TfrmPrefer w;
    w.PreparaVentana(0);
    w.edLeyenda->setText(QStringLiteral("Nueva leyenda"));
    w.edCvePAC->setText(QStringLiteral("Pac$Secreta9"));
    const QByteArray bytes = archivo();
    // Done after the window is prepared, which may need to write. Read permission stays, so
    // archivo() can still compare the contents.
    ASSERT_TRUE(QFile::setPermissions(pravedb(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const Preferencias antes = dm->Pref;
    w.show();
    w.btAceptar->click();
    const QStringList mensajes = dialogos.mensajes();
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes[0].contains(QStringLiteral("solo lectura"))) << mensajes[0].toStdString();
    // The error text may tell why the write failed but must not repeat the password that was
    // typed.
    EXPECT_FALSE(mensajes[0].contains(QStringLiteral("Pac$Secreta9")));
    EXPECT_EQ(archivo(), bytes);
    EXPECT_TRUE(dm->Pref == antes);
    EXPECT_TRUE(avisos.isEmpty());
    EXPECT_TRUE(w.isVisible());
}

// Two saves in a row, the first with the link to the central database off and the second with it
// on, since the link decides which fields are checked and written.
TEST_F(PreferTest, GrabaCadaClaveYAvisaATodas)
{
    ponClave(QStringLiteral("SQLServerName"), QStringLiteral("central.casa.mx"));
    ponClave(QStringLiteral("SQLDBName"), QStringLiteral("dbci0CC123"));
    ponClave(QStringLiteral("SQLReenTim"), QStringLiteral("30"));
    ponClave(QStringLiteral("UsrPAC"), QStringLiteral("CASA01"));
    ponClave(QStringLiteral("LogoCFDI"), QStringLiteral("\\logo.bmp"));
    ponClave(QStringLiteral("CFDIUsarPAC"), QStringLiteral("1"));
    dm->LeePreferencias();
    ASSERT_EQ(dm->Pref.CvePAC, QString());
    // A running count of refreshes of the data source. Only the difference matters: 0 after the
    // first save, 1 after the second.
    const int alias = aliasSQL;

    TfrmPrefer w;
    // Answers in place of the file chooser. The certificate mask gets a path, and another mask
    // gets an empty string, which is how a chooser closed without a choice looks to the window.
    w.pideArchivo = [](const QString &inicio, int modo, const QString &mascara) {
        EXPECT_EQ(modo, 1);
        EXPECT_TRUE(inicio.isEmpty());
        return mascara == QLatin1String("*.cer") ? QStringLiteral("C:\\Sellos\\casa.cer") : QString();
    };
    w.PreparaVentana(0);
    EXPECT_EQ(w.edSQLServerName->text(), QStringLiteral("central.casa.mx"));
    w.edPausaShowRpt->setText(QStringLiteral("0")); // no wait before a report
    w.edPausaPrn->setText(QStringLiteral("86400")); // a long wait is still a wait
    w.chUseSQL->setChecked(false);                  // keeps the stored server and database
    w.edSQLServerName->setText(QStringLiteral("otro"));
    w.chSQLReen->setChecked(true); // minutes not checked, not written
    w.edSQLReenTim->setText(QStringLiteral("no"));
    w.chCFDIUsarPAC->setChecked(false); // the provider's user, key and logo go
    w.btArchivoCertifDig->click();
    w.btKeyCertifDig->click(); // closed without a choice
    // The position in the array is the value stored: button 2 is written as "2".
    w.rbPermCambCj[2]->setChecked(true);
    w.edIVA->setText(QStringLiteral("16.5"));
    w.show();
    w.btAceptar->click();

    EXPECT_TRUE(dialogos.mensajes().isEmpty()) << dialogos.mensajes().join(u'|').toStdString();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Cambio en Prefer")});
    EXPECT_EQ(clave(QStringLiteral("PausaShowRpt")), QStringLiteral("0"));
    EXPECT_EQ(clave(QStringLiteral("PausaPrn")), QStringLiteral("86400"));
    EXPECT_EQ(clave(QStringLiteral("UseSQL")), QStringLiteral("0"));
    EXPECT_EQ(clave(QStringLiteral("SQLServerName")), QStringLiteral("central.casa.mx"));
    EXPECT_EQ(clave(QStringLiteral("SQLDBName")), QStringLiteral("dbci0CC123"));
    EXPECT_EQ(clave(QStringLiteral("SQLReen")), QStringLiteral("1"));
    // The planted 30 survives although the field says "no", because with the link off the field is
    // neither checked nor written.
    EXPECT_EQ(clave(QStringLiteral("SQLReenTim")), QStringLiteral("30"));
    EXPECT_EQ(clave(QStringLiteral("CFDIUsarPAC")), QStringLiteral("0"));
    // Blank and not "<falta>": unticking the provider empties the key but leaves it in the file.
    EXPECT_EQ(clave(QStringLiteral("UsrPAC")), QString());
    EXPECT_EQ(clave(QStringLiteral("LogoCFDI")), QString());
    EXPECT_EQ(clave(QStringLiteral("ArchivoCertifDig")), QStringLiteral("C:\\Sellos\\casa.cer"));
    EXPECT_EQ(clave(QStringLiteral("KeyCertifDig")), QString());
    EXPECT_EQ(clave(QStringLiteral("PermCambCj")), QStringLiteral("2"));
    EXPECT_EQ(clave(QStringLiteral("IVA")), QStringLiteral("16.5"));
    EXPECT_EQ(clave(QStringLiteral("CkSeFeRev")), QStringLiteral("1"));
    // The picture was not changed.
    EXPECT_EQ(clave(QStringLiteral("ImgFondo")), QStringLiteral("<falta>"));
    // What the program holds is what the file now says.
    const Preferencias enMemoria = dm->Pref;
    dm->LeePreferencias();
    EXPECT_TRUE(dm->Pref == enMemoria);
    EXPECT_EQ(dm->Pref.SQLServerName, QStringLiteral("central.casa.mx"));
    EXPECT_EQ(aliasSQL, alias); // the link is not in use

    // With the link in use: the server and the minutes are written, the data source refreshed.
    TfrmPrefer otra;
    otra.seleccionaImagen = [](const QString &filtro) {
        EXPECT_EQ(filtro, QStringLiteral("Mapas de bits de Windows (*.bmp)|*.bmp|Formato GIF (*.gif)|*.gif"));
        return QStringLiteral("\\sucursal.bmp");
    };
    otra.PreparaVentana(0);
    otra.chUseSQL->setChecked(true);
    otra.edSQLServerName->setText(QStringLiteral("10.0.0.5,1433"));
    otra.edSQLReenTim->setText(QStringLiteral("10"));
    otra.btFondo->click();
    // Calls the save directly, without the button. It returns true and still sends its notice,
    // which makes two with that of the first save.
    ASSERT_TRUE(otra.GrabaPreferencias()) << dialogos.mensajes().join(u'|').toStdString();
    EXPECT_EQ(clave(QStringLiteral("SQLServerName")), QStringLiteral("10.0.0.5,1433"));
    EXPECT_EQ(clave(QStringLiteral("SQLReenTim")), QStringLiteral("10"));
    EXPECT_EQ(clave(QStringLiteral("ImgFondo")), QStringLiteral("\\sucursal.bmp"));
    EXPECT_EQ(dm->Pref.SQLServerName, QStringLiteral("10.0.0.5,1433"));
    EXPECT_EQ(aliasSQL, alias + 1);
    EXPECT_EQ(avisos.size(), 2);
}

TEST_F(PreferTest, LasContrasenasNoQuedanEnClaroYSeLeenDeVuelta)
{
    // A password an older installation left in clear is read, and protected at the next save.
    ponClave(QStringLiteral("PassCert"), QStringLiteral("CertViejo#1"));
    dm->LeePreferencias();
    TfrmPrefer w;
    w.PreparaVentana(1);
    EXPECT_EQ(w.edPassCert->text(), QStringLiteral("CertViejo#1"));
    for (QLineEdit *e : {w.edPassCert, w.edCvePAC})
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    // Needed for the user and key to be kept, since a save with this box unticked clears them.
    w.chCFDIUsarPAC->setChecked(true);
    w.edUsrPAC->setText(QStringLiteral("CASA01"));
    w.edCvePAC->setText(QStringLiteral("Pac$Secreta9"));
    ASSERT_TRUE(w.GrabaPreferencias()) << dialogos.mensajes().join(u'|').toStdString();

    const QByteArray bytes = archivo();
    // Searches the whole file and not just the key, so a clear copy left under another name would
    // be found too.
    EXPECT_FALSE(bytes.contains("CertViejo#1"));
    EXPECT_FALSE(bytes.contains("Pac$Secreta9"));
    // The prefix marks a value as protected, which is how it differs from an old one in clear.
    EXPECT_TRUE(clave(QStringLiteral("PassCert")).startsWith(QLatin1String(ClaveInstalacion::Prefijo)));
    EXPECT_TRUE(clave(QStringLiteral("CvePAC")).startsWith(QLatin1String(ClaveInstalacion::Prefijo)));
    // Empties memory first, so the passwords compared below can only come from the file.
    dm->Pref = Preferencias();
    dm->LeePreferencias();
    EXPECT_EQ(dm->Pref.PassCert, QStringLiteral("CertViejo#1"));
    EXPECT_EQ(dm->Pref.CvePAC, QStringLiteral("Pac$Secreta9"));
    EXPECT_EQ(dm->Pref.UsrPAC, QStringLiteral("CASA01"));
}

// The cases follow the order in which the button gives up: no server, a database name without its
// register, a server that differs from the saved one, and last a real attempt to connect.
TEST_F(PreferTest, ProbarConexionConLaBaseCentral)
{
    dm->Pref.SQLServerName = QStringLiteral("127.0.0.1,1"); // nothing listens there
    dm->Pref.SQLDBName = QStringLiteral("dbci0CC123");
    dm->Pref.SQLUID = QStringLiteral("tavrin");
    dm->Pref.SQLServerName = dm->Pref.SQLServerName;
    dm->Pref.UseSQL = 1;
    TfrmPrefer w;
    w.PreparaVentana(0);
    w.show();
    struct Caso
    {
        // The database name goes into dm->Pref and not into the field of the window.
        QString servidor, baseEnMemoria, mensaje;
    };
    const Caso casos[] = {
        {QString(), QStringLiteral("dbci0CC123"),
         QStringLiteral("Debe escribir el Nombre o Dirección IP del Servidor")},
        {QStringLiteral("127.0.0.1,1"), QStringLiteral("dbci0CCXXX"),
         QStringLiteral("No ha establecido el Registro del Centro Cambiario\ren la ventana de la Empresa\r\rEl Nombre "
                        "de la Base de Datos incluye dicho Registro.\r\rNo es posible probar la Conexión.")},
        {QStringLiteral("otro.servidor"), QStringLiteral("dbci0CC123"),
         QStringLiteral("Cambió el Nombre o Dirección del Servidor.\r\rPara poder Probar la conexión debe grabar la "
                        "información\ry volver a entrar a esta ventana.")},
        {QStringLiteral("127.0.0.1,1"), QStringLiteral("dbci0CC123"),
         QStringLiteral("No fué posible conectarse a la Base de Datos Central.")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensaje.toStdString());
        // The window is not prepared again, so the second case gets its message only if the button
        // reads this name from memory at the moment of the click.
        dm->Pref.SQLDBName = c.baseEnMemoria;
        w.edSQLServerName->setText(c.servidor);
        const qsizetype vistos = dialogos.mensajes().size();
        w.btProbar->click();
        EXPECT_EQ(dialogos.mensajes().mid(vistos), QStringList{c.mensaje});
    }
    EXPECT_FALSE(dm->BaseCentralDisponible);
}

TEST_F(PreferTest, PaginaNivelesYEstadosDependientes)
{
    // Without the key, the window has to supply the value by itself.
    TIniFile(pravedb()).DeleteKey(QStringLiteral("Control"), QStringLiteral("CkSeFeRev"));
    {
        // Invoicing mode on its page; the integrity check missing is written as 1 and shown ticked.
        TfrmPrefer w;
        w.PreparaVentana(1);
        EXPECT_EQ(w.pcPrefer->currentWidget(), w.tsFactElect);
        EXPECT_TRUE(w.chCkSeFeRev->isChecked());
        EXPECT_EQ(clave(QStringLiteral("CkSeFeRev")), QStringLiteral("1"));
        // "&Cerrar" writes nothing, the changed box included.
        w.chCkSeFeRev->setChecked(false);
        // Taken after the missing key was added, so the comparison covers just what closing does.
        const QByteArray bytes = archivo();
        w.show();
        w.btCerrar->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(archivo(), bytes);
    }

    TfrmPrefer w;
    w.PreparaVentana(0);
    w.show();
    EXPECT_EQ(w.pcPrefer->currentWidget(), w.tsGeneral);
    // focusWidget() asks the window which of its children holds the focus, so it works even if the
    // window is not the active one on the desktop.
    EXPECT_EQ(w.focusWidget(), w.edLeyenda);
    // Enter moves on, Shift+Enter back.
    QTest::keyClick(w.edLeyenda, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.edDiasPlazo);
    QTest::keyClick(w.edDiasPlazo, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(w.focusWidget(), w.edLeyenda);

    EXPECT_FALSE(w.chUseSQL->isChecked());
    for (QWidget *c : std::initializer_list<QWidget *>{w.edSQLServerName, w.edSQLDBName, w.btProbar, w.chSQLReen,
                                                       w.edSQLReenTim, w.edUsrPAC, w.edCvePAC, w.btLogoCFDI})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(w.lbNotaPAC->isHidden());
    w.chUseSQL->setChecked(true);
    EXPECT_TRUE(w.edSQLServerName->isEnabled());
    // The minutes hang on two boxes: the link alone does not enable them, and the resend box must
    // be ticked as well.
    EXPECT_FALSE(w.edSQLReenTim->isEnabled());
    w.chSQLReen->setChecked(true);
    EXPECT_TRUE(w.edSQLReenTim->isEnabled());
    w.pcPrefer->setCurrentWidget(w.tsFactElect);
    // click() emits clicked() as a user's click does, whereas setChecked() emits only toggled().
    // The focus has to move to the user field as part of this.
    w.chCFDIUsarPAC->click();
    EXPECT_TRUE(w.edUsrPAC->isEnabled());
    EXPECT_TRUE(w.lbNotaPAC->isHidden());
    EXPECT_EQ(w.focusWidget(), w.edUsrPAC);
    // Ticking the cashiers' reports switches the two boxes that hang on it.
    w.pcPrefer->setCurrentWidget(w.tsCajeros);
    // The click below flips the box, so the test holds only if it starts unticked.
    ASSERT_FALSE(w.chRepsVerCajero->isChecked());
    w.chRepsVerCajero->click();
    // The two boxes go opposite ways: one is ticked and enabled, the other unticked and disabled.
    EXPECT_TRUE(w.chRepsVerCajUts->isChecked() && w.chRepsVerCajUts->isEnabled());
    EXPECT_TRUE(!w.chExisVerCajero->isChecked() && !w.chExisVerCajero->isEnabled());

    // A supervisor sees the values and may change only the wallpaper.
    dm->NivelEmpActual = 1;
    TfrmPrefer supervisor;
    supervisor.PreparaVentana(0);
    for (QWidget *c : std::initializer_list<QWidget *>{supervisor.edLeyenda, supervisor.chUseSQL,
                                                       supervisor.btArchivoCertifDig, supervisor.rbPermCambCj[0]})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    // The save button stays enabled, as the wallpaper could not be stored without it.
    for (QWidget *c : std::initializer_list<QWidget *>{supervisor.btFondo, supervisor.btAceptar, supervisor.btCerrar})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
}

} // namespace

// The cheque group is filled and written only where the house exchanges cheques; elsewhere
// its keys stay as the file had them.
TEST_F(PreferTest, ElGrupoDeChequesSoloDondeSeCambianCheques)
{
    const QVariant si = db::toStorageUntyped(true);
    // Adds 17 and 18 to tDivisas. The list in the window must later hold these two rows and no
    // other currency.
    for (const auto &[numero, nombre] : {std::pair{17, "CHEQUES EN DOLARES"}, std::pair{18, "CHEQUES EN EUROS"}})
        dm->dbMain().exec(QStringLiteral("INSERT INTO tDivisas (NumeroDivisa, Divisa, ClaveGrupo, ClaveInterna, "
                                         "Pagare) VALUES (?, ?, '1000', ?, ?)"),
                          {numero, QString::fromLatin1(nombre), QString::number(numero), si});
    ponClave(QStringLiteral("DivisaDoctoDefault"), QStringLiteral("17"));
    ponClave(QStringLiteral("ComisCambCheqDefault"), QStringLiteral("2.5"));
    dm->LeePreferencias();

    // Off: hidden, and the save leaves both keys alone.
    {
        TfrmPrefer w;
        w.PreparaVentana(0);
        // The window is never shown, so isVisible() would be false in any case. isVisibleTo()
        // tells whether the group would appear once the window did.
        EXPECT_FALSE(w.gbCambioCheques->isVisibleTo(&w));
        // Not a percentage, yet the save below succeeds: while the group is hidden its field is
        // not checked, and the 2.5 in the file stays.
        w.edComisCambCheqDefault->setText(QStringLiteral("no"));
        ASSERT_TRUE(w.GrabaPreferencias()) << dialogos.mensajes().join(u'|').toStdString();
        EXPECT_EQ(clave(QStringLiteral("ComisCambCheqDefault")), QStringLiteral("2.5"));
    }

    // Set before the window is prepared, as that is when the group is shown and its list filled.
    dm->ModulosActivos.Cheques = true;
    TfrmPrefer w;
    w.PreparaVentana(0);
    EXPECT_TRUE(w.gbCambioCheques->isVisibleTo(&w));
    EXPECT_TRUE(w.cbDivisaDoctoDefault->isEnabled()) << "an administrator edits it";
    ASSERT_EQ(w.cbDivisaDoctoDefault->count(), 2) << "only the kinds of cheque";
    EXPECT_EQ(w.cbDivisaDoctoDefault->currentText(), QStringLiteral("CHEQUES EN DOLARES"));
    EXPECT_EQ(w.edComisCambCheqDefault->text(), QStringLiteral("2.5"));

    // A commission that is no percentage is refused on its page, and nothing is written.
    const QByteArray antes = archivo();
    // Text, a value below 0 and one above 100, so each side of the range is tried.
    for (const char *malo : {"dos", "-1", "101"}) {
        w.edComisCambCheqDefault->setText(QLatin1String(malo));
        EXPECT_FALSE(w.GrabaPreferencias()) << malo;
        EXPECT_EQ(w.pcPrefer->currentWidget(), w.tsGeneral);
    }
    // One message for each refusal, and none from the earlier save with the group hidden.
    EXPECT_EQ(dialogos.mensajes().size(), 3);
    EXPECT_EQ(archivo(), antes);

    // Each entry carries its currency number as data, so 18 is looked up by number and not by its
    // place in the list. That number is what the save writes.
    w.cbDivisaDoctoDefault->setCurrentIndex(w.cbDivisaDoctoDefault->findData(18));
    w.edComisCambCheqDefault->setText(QStringLiteral("3.75"));
    ASSERT_TRUE(w.GrabaPreferencias()) << dialogos.mensajes().join(u'|').toStdString();
    EXPECT_EQ(clave(QStringLiteral("DivisaDoctoDefault")), QStringLiteral("18"));
    EXPECT_EQ(clave(QStringLiteral("ComisCambCheqDefault")), QStringLiteral("3.75"));
    EXPECT_EQ(dm->Pref.DivisaDoctoDefault, 18);
    EXPECT_DOUBLE_EQ(dm->Pref.ComisCambCheqDefault, 3.75);

    // The default number of a fresh file names no kind: none is shown and it stays.
    ponClave(QStringLiteral("DivisaDoctoDefault"), QStringLiteral("100"));
    dm->LeePreferencias();
    TfrmPrefer otra;
    otra.PreparaVentana(0);
    // With -1 nothing is selected. The save must then leave the 100 alone and not replace it with
    // an empty choice.
    EXPECT_EQ(otra.cbDivisaDoctoDefault->currentIndex(), -1);
    ASSERT_TRUE(otra.GrabaPreferencias());
    EXPECT_EQ(clave(QStringLiteral("DivisaDoctoDefault")), QStringLiteral("100"));
}
