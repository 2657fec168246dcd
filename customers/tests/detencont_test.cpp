// The beneficial-owners window over a company customer's owners: the forms of control edited
// and counted, the list sorted on them, the remarks stored in capitals, nothing added or removed.

#include "customers/consultaclte.h"
#include "customers/detencont.h"
#include "relacionesfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

using namespace reltest;

namespace {

// Builds a company customer with three owners, opens the window on it and works its buttons and
// boxes as a user would, comparing the grid with the stored rows. Each owner is a customer, a
// control row and a relation that ties both to the company, and all of them must exist before the
// window opens. The tests cover a save that reorders the list, then a rejected save, leaving
// without saving and opening on a given owner. A map from customer key to control row id links
// what is seen on screen to what is in the database.
class DetenCont : public Relaciones
{
protected:
    void SetUp() override
    {
        Relaciones::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        cliente("10000004", "ACME S.A. DE C.V.", "", "", true);
        duenio("10000001", "JUAN", "PEREZ", "LOPEZ");
        duenio("10000002", "ANA", "ALBA", "BRAVO");
        duenio("10000003", "CARLOS", "CRUZ", "DIAZ");
        m_ventana = std::make_unique<TfrmDetenCont>();
        m_ventana->Abre("", "10000004", 0, "ACME S.A. DE C.V.");
    }

    // A customer related to the company as a beneficial owner with one form of control.
    void duenio(const QString &clave, const QString &nombre, const QString &paterno, const QString &materno)
    {
        cliente(clave, nombre, paterno, materno);
        const int id = ConsultaClte::AgregaDetenContVacio(clave);
        ASSERT_GT(id, 0);
        m_db.exec("UPDATE tDetenCont SET Control1 = 1, Control = 1 WHERE IdDetenCont = ?", {id});
        m_db.exec("INSERT INTO tRelCltes (NumEmp, ClaveCliente, NumEmpRel, ClaveClienteRel, IdRelTipo, Predeterminado, "
                  "PR, IdRelacionado, Eliminado) VALUES (1, '10000004', 1, ?, 3, 0, 1, ?, 0)",
                  {clave, id});
        m_ids[clave] = id;
    }

    // Gives each row as the name and five Si/No cells, one per form of control, for example "ALBA
    // BRAVO ANA|Si|No|No|No|No".
    QStringList lista()
    {
        QStringList out;
        QAbstractItemModel *m = m_ventana->grid->model();
        for (int f = 0; f < m->rowCount(); ++f) {
            QStringList celdas;
            for (int c = 0; c < 6; ++c)
                celdas << m->index(f, c).data().toString();
            out << celdas.join(u'|');
        }
        return out;
    }
    // Finds the row by its displayed name, because positions change when the list is sorted again.
    // The check on the edit box fails if no row matched.
    void selecciona(const QString &nombComp)
    {
        for (int f = 0; f < m_ventana->grid->model()->rowCount(); ++f)
            if (m_ventana->grid->model()->index(f, 0).data().toString() == nombComp)
                m_ventana->SeleccionaFila(f);
        ASSERT_EQ(m_ventana->edNombre->text(), nombComp);
    }

    std::map<QString, int> m_ids;
    std::unique_ptr<TfrmDetenCont> m_ventana;
};

} // namespace

TEST_F(DetenCont, TresFormasVanPrimeroYLasObservacionesEnMayusculas)
{
    // isHidden tells whether the button itself was hidden, and so works while the window has not
    // been shown yet. isVisible would be false for every button here.
    EXPECT_TRUE(m_ventana->btNueva->isHidden());
    EXPECT_TRUE(m_ventana->btBorrar->isHidden());
    EXPECT_EQ(m_ventana->lbCliente->text(), "Persona");
    // The three owners have one form each, so the name decides the order, not the order in which
    // they were created.
    EXPECT_EQ(lista(), (QStringList{"ALBA BRAVO ANA|Si|No|No|No|No", "CRUZ DIAZ CARLOS|Si|No|No|No|No",
                                    "PEREZ LOPEZ JUAN|Si|No|No|No|No"}));
    EXPECT_FALSE(m_ventana->chkControl1->isEnabled());
    EXPECT_TRUE(m_ventana->btEditar->isEnabled());

    selecciona("PEREZ LOPEZ JUAN");
    // click() does nothing on a disabled box, so editing has to be turned on before the forms are
    // changed.
    m_ventana->btEditar->click();
    EXPECT_TRUE(m_ventana->chkControl1->isEnabled());
    EXPECT_FALSE(m_ventana->edNombre->isEnabled());
    EXPECT_FALSE(m_ventana->btActualiza->isHidden());
    m_ventana->chkControl3->click();
    m_ventana->chkControl5->click();
    // The blanks around the text check the trimming, and the ñ checks that capitals work beyond
    // ASCII.
    m_ventana->txObs->setPlainText("  dueño del 30% ");
    m_ventana->btActualiza->click();
    EXPECT_TRUE(m_dialogos.mensajes().isEmpty()) << m_dialogos.mensajes().join('\n').toStdString();
    EXPECT_TRUE(m_ventana->Cambio());
    // Form 1 was already set and 3 and 5 were added, so the stored count goes from 1 to 3.
    EXPECT_EQ(valor("SELECT Control FROM tDetenCont WHERE IdDetenCont = ?", {m_ids["10000001"]}).toInt(), 3);
    EXPECT_EQ(valor("SELECT Observaciones FROM tDetenCont WHERE IdDetenCont = ?", {m_ids["10000001"]}).toString(),
              "DUEÑO DEL 30%");
    // With three forms against one, this owner moves from last to first in spite of the name.
    EXPECT_EQ(lista().first(), "PEREZ LOPEZ JUAN|Si|No|Si|No|Si");
    EXPECT_EQ(m_ventana->Registro().Relacion.IdIdRelacion, m_ids["10000001"]) << "the saved owner stays shown";
    EXPECT_FALSE(m_ventana->btActualiza->isEnabled());
    // The explanation of a form turns bold while its box has the focus.
    m_ventana->show();
    // Saving ended the edit, and a disabled box cannot take the focus, so editing is turned on
    // again.
    m_ventana->btEditar->click();
    m_ventana->activateWindow();
    m_ventana->chkControl2->setFocus();
    // Focus changes need the window to be active, and the pending events must be processed before
    // the font can be checked.
    QApplication::processEvents();
    // The labels are counted from zero, so lbControl[1] goes with chkControl2.
    EXPECT_TRUE(m_ventana->lbControl[1]->font().bold());
    m_ventana->grab().save(QDir::temp().filePath("detencont.png"));
    m_ventana->chkControl4->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(m_ventana->lbControl[1]->font().bold());
}

TEST_F(DetenCont, SinNingunaFormaSeRechazaYLaFilaConservaLasSuyas)
{
    selecciona("CRUZ DIAZ CARLOS");
    m_ventana->btEditar->click();
    // Clears the only form this owner had, which leaves nothing to save.
    m_ventana->chkControl1->click();
    m_ventana->btActualiza->click();
    EXPECT_EQ(m_dialogos.mensajes(),
              QStringList{"Debe seleccionar por lo menos una forma de detentar el \rcontrol al Popietario Real "
                          "seleccionado"});
    // The rejection keeps the window in edit mode with the input pending, while the stored row
    // still has its form.
    EXPECT_TRUE(m_ventana->HayCambiosSinGrabar());
    EXPECT_TRUE(m_ventana->EnEdicion());
    EXPECT_EQ(valor("SELECT Control1 FROM tDetenCont WHERE IdDetenCont = ?", {m_ids["10000003"]}).toInt(), 1);
    // Leaving with the input unsaved asks; No drops it.
    m_dialogos.esperaConfirma(false, "Hizo cambios, ¿desea actualizarlos?");
    m_ventana->close();
    m_dialogos.verifica();
    EXPECT_EQ(valor("SELECT Control FROM tDetenCont WHERE IdDetenCont = ?", {m_ids["10000003"]}).toInt(), 1);

    // Opened on an owner's control row, the window hands back the row last shown.
    int id = m_ids["10000002"];
    // The new window is built before the assignment destroys the old one, so both exist for a
    // moment.
    m_ventana = std::make_unique<TfrmDetenCont>();
    m_ventana->Abre(QString::number(id), "10000004", 0, "ACME S.A. DE C.V.");
    EXPECT_EQ(m_ventana->edNombre->text(), "ALBA BRAVO ANA");
    // A company without owners: nothing to edit.
    m_ventana = std::make_unique<TfrmDetenCont>();
    // This customer is an owner of the company but has no owners in turn, since the relations run
    // from the company to the owner.
    m_ventana->Abre("", "10000001", 0, "JUAN PEREZ LOPEZ");
    EXPECT_FALSE(m_ventana->btEditar->isEnabled());
}
