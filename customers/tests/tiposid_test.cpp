/*
 * Drives the identification types window over the tTiposId table and checks the grid, the table
 * and the dialog messages after each action. The tests call the button handlers directly, on a row
 * found by its key, once Carga() has filled the grid. They cover how a new key is chosen, how the
 * selection follows scrolling, and when a deletion is refused. The base fixture supplies the
 * database, the dialogs and some starting rows: 100 and 104 are used below without being inserted.
 */
#include "shell/tests/catalogo_fixture.h"

#include "customers/tiposid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

namespace {

// Adds to the catalogue fixture the two steps these tests repeat: adding a type and finding its
// row.
class TiposIdTest : public cattest::CatalogoTest
{
protected:
    // Saves a new type and returns the key the window gave it, read from the table by description.
    // The description must therefore be unique, or the key of another row could come back.
    QString agrega(TfrmTiposId &w, const QString &descripcion)
    {
        w.btNuevoClick();
        w.edDescripcion->setText(descripcion);
        w.btGrabarClick();
        return dm->dbMain()
            .scalar(QStringLiteral("SELECT ClaveId FROM tTiposId WHERE TipoId = ?"), {descripcion})
            .toString();
    }
    // Returns the grid row holding the key, or -1. The search starts at 1 because row 0 is not a
    // data row; column 1 holds the key. item() is null for a cell that was never filled, hence the
    // check before reading its text.
    int fila(TfrmTiposId &w, const QString &clave)
    {
        for (int i = 1; i < w.grid->rowCount(); ++i)
            if (w.grid->item(i, 1) && w.grid->item(i, 1)->text() == clave)
                return i;
        return -1;
    }
};

// An empty table gives the first type the company's own key, 100, which then cannot be edited.
// After that the highest key decides.
TEST_F(TiposIdTest, LaClaveNuevaEsLaMayorMasUno)
{
    dm->dbMain().exec(QStringLiteral("DELETE FROM tTiposId"));
    {
        TfrmTiposId w;
        w.Carga();
        EXPECT_EQ(agrega(w, QStringLiteral("Asignada por la Empresa")), TiposId::ClaveEmpresa);
        w.SeleccionaFila(fila(w, QStringLiteral("100")));
        w.btEditarClick();
        EXPECT_EQ(dialogos.mensajes(),
                  QStringList{QStringLiteral("No es posible modificar el Tipo de Identificación \"Asignada por la "
                                             "Empresa\"\rporque es básico para el Sistema.")});
    }
    // With 100 these make four rows, and the highest key, 117, gives 118. The gaps at 58 and 101
    // are not filled. 57 shows that keys must compare as numbers: as text "57" sorts after "117"
    // and would give 58.
    for (const char *k : {"57", "102", "117"})
        inserta(QStringLiteral("tTiposId"), {{"ClaveId", QString::fromLatin1(k)}, {"TipoId", "T"}});
    TfrmTiposId w;
    w.Carga();
    EXPECT_EQ(agrega(w, QStringLiteral("Pasaporte")), QStringLiteral("118"));
    EXPECT_EQ(w.grid->item(w.grid->currentRow(), 1)->text(), QStringLiteral("118"));

    // Editing and clicking another row writes nothing.
    w.SeleccionaFila(fila(w, QStringLiteral("118")));
    w.btEditarClick();
    w.edDescripcion->setText(QStringLiteral("Otro"));
    // Moving to another row abandons the edit, so the save that follows has nothing pending and
    // "Otro" reaches neither row 118 nor row 102.
    w.SeleccionaFila(fila(w, QStringLiteral("102")));
    w.btGrabarClick();
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT TipoId FROM tTiposId WHERE ClaveId = '118'")),
              QStringLiteral("Pasaporte"));
}

TEST_F(TiposIdTest, LaSeleccionSigueALasFilasVisiblesAlDesplazar)
{
    // Forty rows, 120 to 159, to make the grid taller than its viewport; without a scroll range
    // the test would prove nothing.
    for (int k = 120; k < 160; ++k)
        inserta(QStringLiteral("tTiposId"),
                {{"ClaveId", QString::number(k)}, {"TipoId", QStringLiteral("T%1").arg(k)}});
    TfrmTiposId w;
    w.show();
    w.Carga();
    ASSERT_EQ(w.grid->currentRow(), 1);
    w.grid->verticalScrollBar()->setValue(w.grid->verticalScrollBar()->maximum());
    const int fila = w.grid->currentRow();
    // Scrolling down pushes the selected row out of view, and the selection moves to the row at
    // the top edge of the viewport.
    EXPECT_EQ(fila, w.grid->rowAt(0));
    EXPECT_EQ(w.edDescripcion->text(), w.grid->item(fila, 2)->text());
    // Back up: the last row wholly shown.
    w.grid->verticalScrollBar()->setValue(0);
    // Bottom edge of a row in viewport coordinates. In a viewport 300 high, a row starting at 270
    // and 30 high ends at 300 and is wholly shown; the next ends at 330 and is not. The two checks
    // below pin the selected row to that limit.
    const auto abajo = [&](int f) { return w.grid->rowViewportPosition(f) + w.grid->rowHeight(f); };
    const int ultima = w.grid->currentRow();
    EXPECT_LE(abajo(ultima), w.grid->viewport()->height());
    EXPECT_GT(abajo(ultima + 1), w.grid->viewport()->height());
}

TEST_F(TiposIdTest, UnTipoEnUsoNoSeBorra)
{
    inserta(QStringLiteral("tTiposId"), {{"ClaveId", "110"}, {"TipoId", "Cartilla"}});
    inserta(QStringLiteral("tTiposId"), {{"ClaveId", "111"}, {"TipoId", "Cedula"}});
    inserta(QStringLiteral("tTiposId"), {{"ClaveId", "112"}, {"TipoId", "Visa"}});
    const int empresa = dm->EmpresaActiva;
    inserta(QStringLiteral("tCliente"), {{"NumEmp", empresa},
                                         {"ClaveCliente", "10000001"},
                                         {"Nombre", "ANA"},
                                         {"ApellidoPaterno", "RUIZ"},
                                         {"ClaveId", "110"}});
    // This customer has no ClaveId of its own and holds type 111 only through tIdentificaciones,
    // so the search has to look in both tables.
    inserta(QStringLiteral("tCliente"),
            {{"NumEmp", empresa}, {"ClaveCliente", "10000002"}, {"Nombre", "LUIS"}, {"ApellidoMaterno", "MORA"}});
    inserta(QStringLiteral("tIdentificaciones"),
            {{"NumEmp", empresa}, {"ClaveCliente", "10000002"}, {"ClaveId", "111"}});
    // A customer of another company does not hold it here.
    inserta(QStringLiteral("tCliente"),
            {{"NumEmp", empresa + 1}, {"ClaveCliente", "10000001"}, {"Nombre", "EVA"}, {"ClaveId", "112"}});
    const QString enUso = QStringLiteral("No es posible borrar el Tipo de Identificación\r%1\rporque se utiliza en el "
                                         "Usuario\r%2");
    struct Caso
    {
        QString clave, mensaje;
    };
    TfrmTiposId w;
    w.Carga();
    // The expected names show how the user is written: ANA RUIZ from Nombre and ApellidoPaterno,
    // and plain LUIS, whose ApellidoMaterno is left out and leaves no trailing space.
    for (const Caso &c : {Caso{"100", "No es posible borrar el Tipo de Identificación \"Asignada por la "
                                      "Empresa\"\rporque es básico para el Sistema."},
                          Caso{"110", enUso.arg("Cartilla", "ANA RUIZ")}, Caso{"111", enUso.arg("Cedula", "LUIS")}}) {
        // Messages pile up over the passes, so only those added by this click are compared;
        // exactly one is allowed.
        const qsizetype desde = dialogos.mensajes().size();
        w.SeleccionaFila(fila(w, c.clave));
        w.btBorrarClick();
        EXPECT_EQ(dialogos.mensajes().mid(desde), QStringList{c.mensaje});
        EXPECT_TRUE(w.btBorrar->isEnabled());
    }
    EXPECT_EQ(cuenta(QStringLiteral("tTiposId"), QStringLiteral("ClaveId IN ('100', '110', '111')")), 3);

    w.SeleccionaFila(fila(w, QStringLiteral("112")));
    dialogos.esperaConfirma(true, QStringLiteral("¿ Esta seguro de querer borrar el Tipo de Identificación: \rVisa ?"));
    w.btBorrarClick();
    EXPECT_EQ(cuenta(QStringLiteral("tTiposId"), QStringLiteral("ClaveId = '112'")), 0);
    // The row must leave the grid as well as the table.
    EXPECT_EQ(fila(w, QStringLiteral("112")), -1);
}

TEST_F(TiposIdTest, SinServidorCentralNoSeBorraNada)
{
    // With UseSQL on, the search for users goes to the central server, while the grid is still
    // filled and row 104 can be selected.
    dm->Pref.UseSQL = 1;
    dm->Pref.SQLServerName = QStringLiteral("127.0.0.1,1"); // nothing listens there
    TfrmTiposId w;
    w.Carga();
    w.SeleccionaFila(fila(w, QStringLiteral("104")));
    w.btBorrarClick();
    // A search that fails does not count as "not in use": the error is the only dialog, no
    // confirmation is asked, and the row stays.
    EXPECT_EQ(dialogos.mensajes(),
              QStringList{QStringLiteral("Se presentó un error al buscar Usuarios\rcon el Tipo de Identificación.\r\r"
                                         "Verifique que la conexión a la Base de Datos esté correcta\ry vuelva a "
                                         "intentarlo.")});
    EXPECT_EQ(cuenta(QStringLiteral("tTiposId"), QStringLiteral("ClaveId = '104'")), 1);
}

} // namespace
