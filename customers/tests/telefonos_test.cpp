// The telephones window over a customer's rows, driven as an operator would, with the scripted
// dialog service and the recording mail sender; and the notice's body line by line.

#include "customers/principales.h"
#include "customers/telefonos.h"
#include "subregistrosfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace subregtest;

namespace {

// Expected when the first telephone is saved unmarked. The tests compare it whole, so its spelling
// and \r breaks must match the window's text to the letter.
const QString Marca =
    "Debe existir al menos una TELEFONO\rmarcada como principal se\rmarcará este valor como principal";
// Expected when the mark is taken off the only principal telephone; compared whole as well.
const QString Rechazo = "Debe existir al menos una TELEFONO\rmarcada como principal.\r\rNo podra modificar el valor "
                        "pricipal\rhasta que selecione otra TELEFONO\rcomo principal ";

// Each test starts with customer 10000001 and no telephones, and calls abre() when it wants the
// window.
class Telefonos : public Subregistros
{
protected:
    void SetUp() override
    {
        Subregistros::SetUp();
        cliente("10000001", "JUAN");
    }

    void abre()
    {
        // Replaces any earlier window, so one test can call this repeatedly and get fresh window
        // state each time, while the database rows stay as they were.
        m_ventana = std::make_unique<TfrmTelefonos>();
        m_ventana->Abre("", "10000001", 0, "JUAN PEREZ LOPEZ");
    }

    // Enters a telephone through the buttons and fields alone. It returns nothing because the save
    // may be refused: the caller learns the outcome from the dialogs, the rows or EnNuevo(). A
    // click() on a disabled button does nothing, so the button states are exercised too.
    void nuevo(const QString &tel, bool principal = false, const QString &descripcion = {})
    {
        m_ventana->btNueva->click();
        m_ventana->edTel->setText(tel);
        m_ventana->edDescripcion->setText(descripcion);
        m_ventana->chkPrincipal->setChecked(principal);
        m_ventana->btActualiza->click();
    }

    // The rows as (Tel, Principal), in id order.
    QList<QVariantList> telefonos()
    {
        QList<QVariantList> out;
        // Both columns are converted because the backends may hand back different types for the
        // mark, an integer or a boolean, and the comparison needs one form.
        for (const QVariantList &f : filas("SELECT Tel, Principal FROM tTelefonos ORDER BY IdTelefono"))
            out << QVariantList{f[0].toString(), f[1].toBool()};
        return out;
    }
    QString telCliente() { return valor("SELECT Tel FROM tCliente WHERE ClaveCliente = '10000001'").toString(); }
    // Selects the row through the window's own path, so unsaved input brings up its question;
    // queue the answer with esperaConfirma() beforehand. The assertion proves that the record was
    // loaded as well as the row found. A failed ASSERT leaves only this helper, and needs it to
    // return void.
    void seleccionaTel(const QString &tel)
    {
        for (int f = 0; f < m_ventana->grid->model()->rowCount(); ++f)
            if (m_ventana->grid->model()->index(f, 0).data().toString() == tel)
                m_ventana->SeleccionaFila(f);
        ASSERT_EQ(m_ventana->Registro().Tel.str(), tel);
    }

    std::unique_ptr<TfrmTelefonos> m_ventana;
};

} // namespace

TEST_F(Telefonos, ElPrincipalSeMarcaSeCopiaYSeDefiende)
{
    abre();
    // With no rows there is nothing to edit, and the field stays locked until a new row or an edit
    // is begun.
    EXPECT_FALSE(m_ventana->btEditar->isEnabled());
    EXPECT_FALSE(m_ventana->edTel->isEnabled());

    // The first one, saved without the mark, is marked with the marking message.
    nuevo("3312345678");
    // The whole list is compared, so this also proves that no other dialog came up.
    EXPECT_EQ(m_dialogos.mensajes(), QStringList{Marca});
    EXPECT_EQ(telefonos(), (QList<QVariantList>{{"3312345678", true}}));
    EXPECT_EQ(telCliente(), "3312345678");
    EXPECT_TRUE(m_ventana->Cambio());
    EXPECT_FALSE(m_ventana->EnNuevo());
    EXPECT_EQ(m_ventana->grid->model()->index(0, 1).data().toString(), "Si");

    // Taking the mark off the only principal one is refused.
    m_ventana->btEditar->click();
    // click() toggles the box: this one takes the mark off, and the one after the refusal puts it
    // back, so that the still open edit can be saved.
    m_ventana->chkPrincipal->click();
    m_ventana->btActualiza->click();
    EXPECT_EQ(m_dialogos.mensajes().last(), Rechazo);
    EXPECT_EQ(telefonos(), (QList<QVariantList>{{"3312345678", true}}));
    EXPECT_TRUE(m_ventana->EnEdicion());
    m_ventana->chkPrincipal->click();
    m_ventana->btActualiza->click();

    // A second one marked principal takes the mark and the copy.
    nuevo("5550001111", true);
    // Rows come in id order, so the first telephone keeps its place and only the marks change
    // hands. Exactly one row is principal after the save.
    EXPECT_EQ(telefonos(), (QList<QVariantList>{{"3312345678", false}, {"5550001111", true}}));
    EXPECT_EQ(telCliente(), "5550001111");

    // The same number again is a duplicate; the same row saved unchanged is not.
    nuevo("3312345678");
    EXPECT_EQ(m_dialogos.mensajes().last(), "El TELEFONO: 3312345678\rya se encuentra registrado");
    // A duplicate ends the new row, unlike the empty telephone further down, which leaves it open
    // for correction.
    EXPECT_FALSE(m_ventana->EnNuevo());
    EXPECT_EQ(telefonos().size(), 2);
    // Taken before the unchanged save, so that the checks below see only what that save adds,
    // which must be no dialog and no mail.
    const int avisos = int(m_correo.enviados.size());
    const int mensajes = int(m_dialogos.mensajes().size());
    seleccionaTel("3312345678");
    m_ventana->btEditar->click();
    m_ventana->btActualiza->click();
    EXPECT_EQ(m_dialogos.mensajes().size(), mensajes);
    EXPECT_EQ(m_correo.enviados.size(), avisos) << "nothing changed, nothing mailed";

    // An empty telephone is refused by the check and nothing is written.
    nuevo("");
    EXPECT_EQ(m_dialogos.mensajes().last(), "El Telefono no puede ser guardado en\rblanco. ");
    EXPECT_EQ(telefonos().size(), 2);
    // The refused row is still open, so typing into it leaves input pending. Selecting another row
    // then asks, and the answer No drops the "x": the later row checks never find it.
    m_ventana->edTel->setText("x");
    m_dialogos.esperaConfirma(false, "Hizo cambios");
    seleccionaTel("5550001111");

    // The principal one cannot go while another exists; the other can, and then the last one.
    m_ventana->btBorrar->click();
    // Refused outright: no confirmation is queued for this click, because the question comes only
    // for a row that may go.
    EXPECT_TRUE(m_dialogos.mensajes().last().startsWith("El TELEFONO: 5550001111\resta marcacado como Principal"));
    seleccionaTel("3312345678");
    m_dialogos.esperaConfirma(true, "Esta apunto de borrar un Telefono");
    m_ventana->btBorrar->click();
    EXPECT_EQ(telefonos(), (QList<QVariantList>{{"5550001111", true}}));
    m_dialogos.esperaConfirma(true, "Esta apunto de borrar un Telefono");
    // No row is selected by hand here: after the previous deletion the window already stands on
    // the remaining one.
    m_ventana->btBorrar->click();
    EXPECT_TRUE(telefonos().isEmpty());
    // Deleting the last telephone must clear the customer's copy too, or tCliente would keep a
    // number that no row holds.
    EXPECT_EQ(telCliente(), "");
    // The row was saved without a description, so the number follows the label directly; with one,
    // the text reads "CASA: 3312345678", as the edit notice shows.
    EXPECT_EQ(m_correo.enviados.last().cuerpo[4], "Telefono Eliminado: 5550001111, Telefono Pricipal: Si.");
    m_dialogos.verifica();
}

TEST_F(Telefonos, LaEdicionSeAvisaConAnteriorYActual)
{
    // Runs the same edit with UseSQL off and on; the expected notice differs only in its closing
    // line.
    for (const int useSQL : {0, 1}) {
        SCOPED_TRACE(useSQL);
        m_db.exec("DELETE FROM tTelefonos");
        m_dm.Pref.UseSQL = useSQL;
        m_correo.enviados.clear();
        abre();
        nuevo("3312345678", true, "CASA");
        m_ventana->btEditar->click();
        m_ventana->edTel->setText("3312345679");
        m_ventana->btActualiza->click();
        // Two mails are due, one for the new row and one for the edit, and the second is examined.
        // ASSERT stops the test here because the index below would otherwise run past the list.
        ASSERT_EQ(m_correo.enviados.size(), 2);
        const DataMain::Correo &c = m_correo.enviados[1];
        EXPECT_EQ(c.destinatario, "oficial@casa.mx");
        EXPECT_EQ(c.asunto, "Tavrin - Modificacion de Telefono de Usuario.");
        QStringList cuerpo = c.cuerpo;
        ASSERT_GE(cuerpo.size(), 14);
        EXPECT_TRUE(cuerpo[12].startsWith("Fecha: "));
        // The date changes from run to run, so only its label is checked; fixed text then takes
        // its place and the body can be compared whole.
        cuerpo[12] = "Fecha: -";
        QStringList esperado{"Modificacion de Telefono de Usuario.",
                             "",
                             "Nombre o Razon: JUAN PEREZ LOPEZ",
                             "",
                             "Telefono Anterior: CASA: 3312345678, Telefono Pricipal: Si.",
                             "",
                             "Telefono Actual:   CASA: 3312345679, Telefono Pricipal: Si.",
                             "",
                             "Clave Interna en Suc: 10000001",
                             "",
                             "Sucursal: 1",
                             "",
                             "Fecha: -",
                             ""};
        // The common body has 14 lines, indexes 0 to 13; with UseSQL at 1 this becomes the
        // fifteenth.
        if (useSQL)
            esperado << "Debera actualizarlo en las otras Sucursales.";
        EXPECT_EQ(cuerpo, esperado);
    }

    // Without the officer's address, or with the sender not configured, nothing goes.
    for (const bool sinOficial : {true, false}) {
        // Each pass has a single reason for silence: first an empty address with the sender ready,
        // then a good address with the sender not ready.
        m_db.exec("UPDATE tEmpresa SET eMailOficial = ?", {sinOficial ? "" : "oficial@casa.mx"});
        m_correo.listo = sinOficial;
        m_correo.enviados.clear();
        m_ventana->btEditar->click();
        // The number has to differ in each pass. Saving an unchanged row mails nothing anyway, and
        // the check would then pass for the wrong reason.
        m_ventana->edTel->setText(sinOficial ? "1" : "2");
        m_ventana->btActualiza->click();
        EXPECT_TRUE(m_correo.enviados.isEmpty());
    }
}

TEST_F(Telefonos, UnaEscrituraFallidaNoDejaNadaAMedias)
{
    // The row itself, or its copy into tCliente after the row and the marks were written.
    for (const QString tabla : {"tTelefonos", "tCliente"}) {
        SCOPED_TRACE(tabla.toStdString());
        m_db.exec("DELETE FROM tTelefonos");
        m_db.exec("UPDATE tCliente SET Tel = NULL");
        abre();
        nuevo("3312345678", true);
        m_correo.enviados.clear();
        // The first save set Cambio() to true. A fresh window starts it at false, so the check
        // below speaks only for the failed save.
        m_ventana.reset();
        abre();
        // Locked only now, because the good row and its copy in tCliente had to be written first.
        bloqueaEscritura(tabla);
        nuevo("5550001111", true);
        // Unlocked before the next pass, whose reset updates tCliente and whose first save inserts
        // into tTelefonos.
        desbloquea(tabla);
        EXPECT_FALSE(m_dialogos.mensajes().isEmpty());
        EXPECT_EQ(telefonos(), (QList<QVariantList>{{"3312345678", true}}));
        // The copy must still agree with the principal row, whichever of the two writes failed.
        EXPECT_EQ(telCliente(), "3312345678");
        EXPECT_TRUE(m_correo.enviados.isEmpty());
        EXPECT_FALSE(m_ventana->Cambio());
        EXPECT_TRUE(m_ventana->EnNuevo()) << "the typed row stays for another try";
    }
}

TEST_F(Telefonos, GrabaPrincipalSinVentana)
{
    ReglasSubregistro::TRCR_ClientePrincipales c;
    c.ClaveCliente = "10000001";
    c.Telefono.Tel = "3312345678";
    EXPECT_TRUE(TfrmTelefonos::GrabaPrincipal(c).correcto);
    c.Telefono.Tel = "5550001111";
    // With a principal row present, a new number replaces the one it holds instead of adding a
    // row, as the single row checked next shows.
    EXPECT_TRUE(TfrmTelefonos::GrabaPrincipal(c).mensajes.isEmpty());
    EXPECT_EQ(telefonos(), (QList<QVariantList>{{"5550001111", true}}));
    // Inserted directly because GrabaPrincipal handles only the principal telephone; this gives
    // the customer a second, unmarked one.
    m_db.exec("INSERT INTO tTelefonos (NumEmp, ClaveCliente, Tel, Principal, Eliminado) VALUES (1, '10000001', "
              "'999', 0, 0)");
    // Emptied with several rows: told to use the window, only the principal one goes.
    c.Telefono.Tel = "";
    const auto r = TfrmTelefonos::GrabaPrincipal(c);
    EXPECT_EQ(r.mensajes, QStringList{"Existen mas Telefonos asociados a este cliente\rpuede gestionarlos desde el "
                                      "boton mas telefonos "});
    // The mark is not passed on: 999 stays unmarked. The same call repeated then removes it all
    // the same, since it is the only row left.
    EXPECT_EQ(telefonos(), (QList<QVariantList>{{"999", false}}));
    // Emptied with one row: it goes.
    EXPECT_TRUE(TfrmTelefonos::GrabaPrincipal(c).correcto);
    EXPECT_TRUE(telefonos().isEmpty());
    // No customer key: nothing written, the message handed back.
    c.ClaveCliente.clear();
    c.Telefono.Tel = "1";
    EXPECT_EQ(TfrmTelefonos::GrabaPrincipal(c).mensajes, QStringList{ReglasSubregistro::SinClaveCliente()});
    EXPECT_TRUE(telefonos().isEmpty());
    // Messages are returned to the caller and never shown, so the dialog service must have
    // recorded nothing through all these calls.
    EXPECT_TRUE(m_dialogos.registros().isEmpty());
}

TEST_F(Telefonos, CerrarConCambiosPreguntaUnaVez)
{
    for (const bool graba : {true, false}) {
        SCOPED_TRACE(graba);
        m_db.exec("DELETE FROM tTelefonos");
        abre();
        m_ventana->btNueva->click();
        m_ventana->edTel->setText("3312345678");
        // Queued before close(), which asks its question before it returns.
        m_dialogos.esperaConfirma(graba, "Hizo cambios, ¿desea actualizarlos?");
        m_ventana->close();
        m_dialogos.verifica();
        EXPECT_EQ(telefonos().size(), graba ? 1 : 0);
        // Cambio() follows what was written and not what was typed: true after Yes, false after
        // No.
        EXPECT_EQ(m_ventana->Cambio(), graba);
    }

    // Moving to another row with unsaved input asks too; Yes saves before the move.
    abre();
    // The table is empty at this point, since the last pass answered No, so this row becomes the
    // principal one.
    nuevo("3312345678");
    nuevo("5550001111");
    seleccionaTel("3312345678");
    m_ventana->btEditar->click();
    m_ventana->edDescripcion->setText("CASA");
    m_dialogos.esperaConfirma(true, "Hizo cambios, ¿desea actualizarlos?");
    seleccionaTel("5550001111");
    m_dialogos.verifica();
    // The description must land in the row being left, not in the one being moved to.
    EXPECT_EQ(valor("SELECT Descripcion FROM tTelefonos WHERE Tel = '3312345678'").toString(), "CASA");
    EXPECT_FALSE(m_ventana->EnEdicion());
}

TEST_F(Telefonos, EnterPasaAlSiguienteYMayusculasEnterAlAnterior)
{
    abre();
    m_ventana->show();
    m_ventana->activateWindow();
    m_ventana->btNueva->click();
    // focusWidget() gives the child that holds the focus within this window, so the checks do not
    // depend on the desktop making the window active. ASSERT, because the key presses below mean
    // nothing from another starting field.
    ASSERT_EQ(m_ventana->focusWidget(), m_ventana->edTel);
    const auto pulsa = [](QWidget *w, int tecla, Qt::KeyboardModifiers mod) {
        // Carries "\r" as its text, as a real Enter does, so the later check for an empty edTel
        // also shows that the key is not typed into the field. sendEvent() returns once the event
        // is handled, so it may live on the stack.
        QKeyEvent e(QEvent::KeyPress, tecla, mod, QStringLiteral("\r"));
        QApplication::sendEvent(w, &e);
    };
    pulsa(m_ventana->edTel, Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(m_ventana->focusWidget(), m_ventana->edDescripcion);
    EXPECT_EQ(m_ventana->edTel->text(), "");
    // The two presses also cover both key codes: Key_Return from the main keyboard and, here,
    // Key_Enter from the keypad, with Shift reversing the direction.
    pulsa(m_ventana->edDescripcion, Qt::Key_Enter, Qt::ShiftModifier);
    EXPECT_EQ(m_ventana->focusWidget(), m_ventana->edTel);
}
