// The pawn shop's catalogues of units, article groups and generic articles: keys drawn as the
// last one plus one, the deletes refused while a group, an article or a ticket uses the row,
// the type of a new article, the order and search by key or name, and what a supervisor may do.

#include "pawn/grpprods.h"
#include "pawn/prods.h"
#include "pawn/unidades.h"
#include "shell/tests/catalogo_fixture.h"

#include "core/db/transaction.h"
#include "core/tests/lecturas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Each test drives the real catalogue windows and reads the outcome back from the database with
// valor and cuenta, so a window showing the right thing without storing it still fails. The
// helpers unidad, grupo, articulo and partida insert rows directly, past the windows, and so leave
// no journal line. That lets the tests count journal lines exactly. Questions are answered in
// advance through dialogos.
class CatalogosEmpenosTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        // A skip or fatal failure inside the base SetUp returns only from that function, so it has
        // to be tested here before dm is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The active company decides which tickets hold an article: those with NumEmp 1 do, those
        // of company 2 do not.
        dm->EmpresaActiva = 1;
    }
    // Reads one field of the row with the given key. Table and column names cannot be bound as SQL
    // parameters, so they are pasted into the text and must be literals from the tests; only the
    // key is bound.
    QVariant valor(const QString &tabla, const QString &campo, const QString &claveCampo, const QString &clave)
    {
        return dm->dbMain().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(campo, tabla, claveCampo),
                                   {clave});
    }
    void unidad(const QString &clave, const QString &nombre)
    {
        inserta(QStringLiteral("tUnidades"), {{"ClaveUni", clave}, {"Unidad", nombre}});
    }
    // The default unit is 100, so the tests store that unit first. The limits test relies on the
    // 0.5 and the 30 to show that nothing was overwritten.
    void grupo(const QString &clave, const QString &nombre, const QString &unidad = QStringLiteral("100"))
    {
        inserta(QStringLiteral("tGrpProd"), {{"ClaveGrupo", clave},
                                             {"Grupo", nombre},
                                             {"PorcComisDiaria", 0.5},
                                             {"PorcComisMens", 10.0},
                                             {"DiasPlazo", 30},
                                             {"ClaveUni", unidad}});
    }
    // TipoProd follows from the purity, as the window itself stores it: 14 gives "Kilates", 0
    // gives "Otro".
    void articulo(const QString &clave, const QString &nombre, int kilataje = 0,
                  const QString &grupo = QStringLiteral("100"))
    {
        inserta(QStringLiteral("tProds"), {{"ClaveProd", clave},
                                           {"Producto", nombre},
                                           {"ClaveGrupo", grupo},
                                           {"Kilataje", kilataje},
                                           {"TipoProd", kilataje ? "Kilates" : "Otro"}});
    }
    // Posicion is fixed at 1, so each call writes a ticket of a single line.
    void partida(int numEmp, int numero, const QString &clave)
    {
        inserta(QStringLiteral("tPartidasEmpeno"), {{"NumEmp", numEmp},
                                                    {"Numero", numero},
                                                    {"Posicion", 1},
                                                    {"ClaveProd", clave},
                                                    {"PrecioBase", QVariant::fromValue(db::Money::fromUnits(100))},
                                                    {"Importe", QVariant::fromValue(db::Money::fromUnits(1000))}});
    }
    // A new article typed and posted; true when the window stored or dropped it.
    bool agregaArticulo(TfrmProds &w, const QString &nombre, QCheckBox *tipo, const QString &otro = {})
    {
        // Nuevo comes first because it clears the type boxes, which are disabled on a stored
        // article; a click on a disabled box does nothing.
        w.Nuevo();
        QTest::keyClicks(w.edProducto, nombre);
        w.cbClaveGrupo->setCurrentIndex(0);
        // Choosing the group from code is not a user's action and may not even alter the index, so
        // the row is marked as changed by hand.
        w.marcaCambio();
        if (tipo)
            tipo->click();
        // The free text is typed after the type box is clicked, since clicking chOtro leaves
        // edTipoProd writable and keys sent to a read-only editor are lost.
        if (!otro.isEmpty())
            QTest::keyClicks(w.edTipoProd, otro);
        return w.Graba(false);
    }
};

TEST_F(CatalogosEmpenosTest, LasClavesSonLaUltimaMasUnoDesdeCienYMil)
{
    // From an empty table the first unit takes 100 and the next 101. The windows for groups and
    // articles are opened only after the rows they refer to have been stored.
    TfrmUnidades unidades;
    unidades.show();
    for (const char *nombre : {"GRAMOS", "PIEZAS"}) {
        unidades.Nuevo();
        QTest::keyClicks(unidades.edUnidad, QString::fromLatin1(nombre));
        ASSERT_TRUE(unidades.Graba(false));
    }
    EXPECT_EQ(valor("tUnidades", "Unidad", "ClaveUni", "100").toString(), QStringLiteral("GRAMOS"));
    EXPECT_EQ(valor("tUnidades", "Unidad", "ClaveUni", "101").toString(), QStringLiteral("PIEZAS"));

    TfrmGrpProds grupos;
    grupos.show();
    grupos.Nuevo();
    QTest::keyClicks(grupos.edGrupo, QStringLiteral("ORO"));
    QTest::keyClicks(grupos.edPorcComisDiaria, QStringLiteral("0.5"));
    QTest::keyClicks(grupos.edPorcComisMens, QStringLiteral("10"));
    QTest::keyClicks(grupos.edDiasPlazo, QStringLiteral("30"));
    QTest::keyClicks(grupos.edPrestamoBase, QStringLiteral("1,500.50"));
    QTest::keyClicks(grupos.edImpIntMin, QStringLiteral("30"));
    // The unit is picked by its key and not by its position in the list, so the check on ClaveUni
    // below does not depend on the order of the combo.
    grupos.cbClaveUni->setCurrentIndex(grupos.cbClaveUni->findData(QStringLiteral("101")));
    ASSERT_TRUE(grupos.Graba(false));
    EXPECT_EQ(valor("tGrpProd", "Grupo", "ClaveGrupo", "100").toString(), QStringLiteral("ORO"));
    EXPECT_EQ(valor("tGrpProd", "ClaveUni", "ClaveGrupo", "100").toString(), QStringLiteral("101"));
    // The row keeps the key 101, but the grid's column 5 shows the name of the unit.
    EXPECT_EQ(grupos.modelo().data(grupos.modelo().index(0, 5)).toString(), QStringLiteral("PIEZAS"));
    // Amounts go in as typed, to the ten-thousandth.
    EXPECT_EQ(valor("tGrpProd", "PrestamoBase", "ClaveGrupo", "100").toLongLong(), 15005000);
    // 30 is stored as 30 x 10000 = 300000.
    EXPECT_EQ(valor("tGrpProd", "ImpIntMin", "ClaveGrupo", "100").toLongLong(), 300000);
    // Going back to the row reloads the editors from it: the amount typed as "1,500.50" returns
    // without the thousands comma.
    ASSERT_TRUE(grupos.IrAFila(0));
    EXPECT_EQ(grupos.edPrestamoBase->text(), QStringLiteral("1500.50"));

    TfrmProds articulos;
    articulos.show();
    ASSERT_TRUE(agregaArticulo(articulos, QStringLiteral("ANILLO"), articulos.chTipos[3]));
    ASSERT_TRUE(agregaArticulo(articulos, QStringLiteral("RELOJ"), articulos.chOtro));
    EXPECT_EQ(valor("tProds", "Producto", "ClaveProd", "1000").toString(), QStringLiteral("ANILLO"));
    EXPECT_EQ(valor("tProds", "Producto", "ClaveProd", "1001").toString(), QStringLiteral("RELOJ"));

    // Every store leaves its row in the journal, by the primary key.
    const QStringList lineas = bitacora();
    // Two units, one group and two articles make five lines in the order stored, so index 2 is the
    // group and index 4 the second article. The size is asserted first because the indexing below
    // needs it. The leading "0" marks a stored row; a delete writes "1".
    ASSERT_EQ(lineas.size(), 5);
    EXPECT_TRUE(lineas[2].contains(QStringLiteral("\"0\",\"tGrpProd\",\"PrimaryKey\",\"1\",\"ClaveGrupo\",\"100\"")))
        << lineas[2].toStdString();
    EXPECT_TRUE(lineas[4].contains(QStringLiteral("\"0\",\"tProds\",\"PrimaryKey\",\"1\",\"ClaveProd\",\"1001\"")));
}

TEST_F(CatalogosEmpenosTest, LimitesDeTasasYPlazoDeUnGrupo)
{
    unidad(QStringLiteral("100"), QStringLiteral("GRAMOS"));
    grupo(QStringLiteral("100"), QStringLiteral("ORO"));
    TfrmGrpProds w;
    w.show();
    ASSERT_TRUE(w.IrAFila(0));
    // Each case goes just past one limit while the other fields keep valid values, so the message
    // can only come from the field under test.
    const struct
    {
        QLineEdit *editor;
        const char *valor;
        const char *texto;
    } casos[] = {{w.edPorcComisDiaria, "100.5", "La Comisión Diaria no puede ser mayor a 100."},
                 {w.edPorcComisMens, "101", "La Comisión Mensual no puede ser mayor a 100."},
                 {w.edDiasPlazo, "366", "Los Días de Plazo no pueden ser mayores a 365."}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        const QString antes = c.editor->text();
        // Selecting everything makes the typed text replace the old value; otherwise 366 typed
        // after 30 would read 30366.
        c.editor->selectAll();
        QTest::keyClicks(c.editor, QString::fromLatin1(c.valor));
        EXPECT_FALSE(w.Graba(false));
        // Only the latest message counts, as earlier cases have left theirs. With no message at
        // all, value() gives an empty string and the check fails without reading out of range.
        EXPECT_EQ(dialogos.mensajes().value(dialogos.mensajes().size() - 1), QString::fromUtf8(c.texto));
        // The old value goes back so that the next case is refused for its own field and not for
        // this one.
        c.editor->setText(antes);
    }
    EXPECT_DOUBLE_EQ(valor("tGrpProd", "PorcComisDiaria", "ClaveGrupo", "100").toDouble(), 0.5);
    EXPECT_EQ(valor("tGrpProd", "DiasPlazo", "ClaveGrupo", "100").toInt(), 30);
}

TEST_F(CatalogosEmpenosTest, BorradosRehusadosPorQuienUsaLaFila)
{
    // Unit 100, group 100, article 1000 and ticket 37 form a chain in which each row is held by
    // the next. Article 1001 is also in group 100, so group 101 has no articles and is itself the
    // only user of unit 101.
    unidad(QStringLiteral("100"), QStringLiteral("GRAMOS"));
    unidad(QStringLiteral("101"), QStringLiteral("PIEZAS"));
    grupo(QStringLiteral("100"), QStringLiteral("ORO"));
    grupo(QStringLiteral("101"), QStringLiteral("RELOJES"), QStringLiteral("101"));
    articulo(QStringLiteral("1000"), QStringLiteral("ANILLO"), 14);
    articulo(QStringLiteral("1001"), QStringLiteral("CADENA"), 10);
    partida(1, 37, QStringLiteral("1000"));
    partida(2, 5, QStringLiteral("1001")); // another company's ticket

    TfrmUnidades unidades;
    unidades.show();
    ASSERT_TRUE(unidades.IrAFila(0));
    unidades.Borra();
    TfrmGrpProds grupos;
    grupos.show();
    ASSERT_TRUE(grupos.IrAFila(0));
    grupos.Borra();
    TfrmProds articulos;
    articulos.show();
    ASSERT_TRUE(articulos.IrAFila(0));
    articulos.Borra();
    // The three refusals come in the order of the calls, and each names the row that stands in the
    // way. No question is prepared for them, because a row in use is refused without asking.
    EXPECT_EQ(dialogos.mensajes(),
              (QStringList{QStringLiteral("No es posible borrar la Unidad de Medida\rGRAMOS\rporque se utiliza en el "
                                          "Tipo\rORO"),
                           QStringLiteral("No es posible borrar el Grupo\rORO\rporque se utiliza en el Artículo "
                                          "Genérico\rANILLO"),
                           QStringLiteral("No es posible borrar el Artículo Genérico\rANILLO\rporque se utiliza en el "
                                          "Empeño No. 37")}));
    EXPECT_EQ(cuenta(QStringLiteral("tProds")), 2);

    // Another company's ticket does not keep the article; a No keeps it too.
    ASSERT_TRUE(articulos.IrAFila(1));
    dialogos.esperaConfirma(false, QStringLiteral("¿ Esta seguro de querer borrar el Producto o Artículo: \rCADENA ?"));
    articulos.Borra();
    // After the No the window is still on CADENA, so the second Borra asks about the same row
    // without moving to it again.
    dialogos.esperaConfirma(true, QStringLiteral("¿ Esta seguro de querer borrar el Producto o Artículo: \rCADENA ?"));
    articulos.Borra();
    dialogos.verifica();
    EXPECT_EQ(cuenta(QStringLiteral("tProds")), 1);

    ASSERT_TRUE(grupos.IrAFila(1));
    dialogos.esperaConfirma(true, QStringLiteral("¿ Esta seguro de querer borrar el Grupo de Artículos: \rRELOJES ?"));
    grupos.Borra();
    // The units window was opened before group 101 was deleted, so its model is read again before
    // the row is chosen. PIEZAS can go now that RELOJES, its only user, is gone.
    unidades.modelo().reload();
    ASSERT_TRUE(unidades.IrAFila(1));
    dialogos.esperaConfirma(true, QStringLiteral("¿ Esta seguro de querer borrar la Unidad de Medida: \rPIEZAS ?"));
    unidades.Borra();
    dialogos.verifica();
    EXPECT_EQ(cuenta(QStringLiteral("tGrpProd")), 1);
    EXPECT_EQ(cuenta(QStringLiteral("tUnidades")), 1);
    // The journal has each row before it went.
    const QStringList lineas = bitacora();
    // Only the three completed deletes are in the journal, as article, group and unit; the refused
    // ones and the one answered No leave nothing.
    ASSERT_EQ(lineas.size(), 3);
    EXPECT_TRUE(lineas[0].contains(QStringLiteral("\"1\",\"tProds\",\"PrimaryKey\",\"1\",\"ClaveProd\",\"1001\"")));
    EXPECT_TRUE(lineas[2].contains(QStringLiteral("\"1\",\"tUnidades\",\"PrimaryKey\",\"1\",\"ClaveUni\",\"101\"")));
}

TEST_F(CatalogosEmpenosTest, ElTipoDeUnArticuloNuevo)
{
    unidad(QStringLiteral("100"), QStringLiteral("GRAMOS"));
    grupo(QStringLiteral("100"), QStringLiteral("ORO"));
    TfrmProds w;
    w.show();

    // No type: the row goes with the warning.
    EXPECT_TRUE(agregaArticulo(w, QStringLiteral("SIN TIPO"), nullptr));
    // Graba returned true here although nothing was stored, so its result alone does not prove a
    // save; the message, the editing state and the row count settle it.
    EXPECT_EQ(dialogos.mensajes(), QStringList{QStringLiteral("Debe seleccionar un Tipo de Artículo.")});
    EXPECT_FALSE(w.editando());
    EXPECT_EQ(cuenta(QStringLiteral("tProds")), 0);

    const struct
    {
        const char *nombre;
        QCheckBox *tipo;
        const char *otro;
        int kilataje;
        const char *tipoProd;
    } casos[] = {{"ANILLO", w.chTipos[2], "", 14, "Kilates"},
                 {"RELOJ", w.chOtro, "", 0, "Otro"},
                 {"MONEDA", w.chOtro, "Plata", 0, "Plata"},
                 {"LINGOTE", w.chTipos[5], "", 24, "Kilates"}};
    // Counting starts at 1000 because the article dropped above used up no key; the four cases
    // take 1000 to 1003.
    int clave = 1000;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(agregaArticulo(w, QString::fromLatin1(c.nombre), c.tipo, QString::fromLatin1(c.otro)));
        const QString k = QString::number(clave++);
        EXPECT_EQ(valor("tProds", "Kilataje", "ClaveProd", k).toInt(), c.kilataje);
        EXPECT_EQ(valor("tProds", "TipoProd", "ClaveProd", k).toString(), QString::fromLatin1(c.tipoProd));
    }

    // A stored row shows its purity and its type cannot change.
    ASSERT_TRUE(w.IrAFila(w.modelo().rowForKey({QStringLiteral("1003")})));
    EXPECT_TRUE(w.chTipos[5]->isChecked());
    EXPECT_EQ(w.chTipos[5]->text(), QStringLiteral("24 Ki&lates"));
    EXPECT_FALSE(w.chTipos[5]->isEnabled());
    ASSERT_TRUE(w.IrAFila(w.modelo().rowForKey({QStringLiteral("1001")})));
    EXPECT_TRUE(w.chOtro->isChecked());
    EXPECT_FALSE(w.chTipos[5]->isChecked());
    // Checking one box clears the others, while a new article is written.
    w.Nuevo();
    // The window was just showing RELOJ with chOtro checked, so this proves that Nuevo does not
    // carry over the type of the previous article.
    for (QCheckBox *c : w.chTipos)
        EXPECT_FALSE(c->isChecked());
    w.chTipos[0]->click();
    w.chOtro->click();
    EXPECT_FALSE(w.chTipos[0]->isChecked());
    EXPECT_FALSE(w.edTipoProd->isReadOnly());
}

TEST_F(CatalogosEmpenosTest, OrdenYBusquedaPorClaveOPorNombre)
{
    unidad(QStringLiteral("100"), QStringLiteral("GRAMOS"));
    grupo(QStringLiteral("100"), QStringLiteral("ORO"));
    articulo(QStringLiteral("1000"), QStringLiteral("Reloj"));
    articulo(QStringLiteral("1001"), QStringLiteral("anillo"));
    articulo(QStringLiteral("1002"), QStringLiteral("Collar"));
    TfrmProds w;
    w.show();
    // The "^ " before a title marks the column that orders the grid, and the search label follows
    // that same column.
    const auto titulo = [&w](int columna) { return w.modelo().headerData(columna, Qt::Horizontal).toString(); };
    EXPECT_EQ(titulo(0), QStringLiteral("^ Clave"));
    EXPECT_EQ(w.lbBuscar->text(), QStringLiteral("Buscar por Clave:"));
    w.edBuscar->setText(QStringLiteral("1002"));
    w.Busca();
    EXPECT_EQ(w.tabla().text(QStringLiteral("Producto")), QStringLiteral("Collar"));

    w.OrdenaPorColumna(1);
    EXPECT_EQ(titulo(0), QStringLiteral("Clave"));
    EXPECT_EQ(titulo(1), QStringLiteral("^ Artículo"));
    EXPECT_EQ(w.lbBuscar->text(), QStringLiteral("Buscar por Artículo:"));
    // "ANI" finds "anillo": the search by name takes the beginning of the name and ignores case.
    w.edBuscar->setText(QStringLiteral("ANI"));
    w.Busca();
    EXPECT_EQ(w.tabla().text(QStringLiteral("ClaveProd")), QStringLiteral("1001"));
    // A column other than the key and the name leaves the order.
    w.OrdenaPorColumna(2);
    EXPECT_EQ(titulo(1), QStringLiteral("^ Artículo"));

    // The name is searched through its index, not by reading the catalogue.
    {
        // One transaction around the 2000 inserts avoids a commit for each row. Keys and names
        // share their number, from 2000 to 3999, so "relleno 3500" must land on key 3500.
        db::Transaction tx(dm->dbMain());
        for (int i = 0; i < 2000; ++i)
            dm->dbMain().exec(QStringLiteral("INSERT INTO tProds (ClaveProd, Producto, ClaveGrupo) VALUES (?, ?, "
                                             "'100')"),
                              {QString::number(2000 + i), QStringLiteral("Relleno %1").arg(2000 + i)});
        tx.commit();
        // The statistics are refreshed after the commit so that the planner sees the full table;
        // with three rows, reading it whole would cost no more than using the index.
        dm->dbMain().exec(QStringLiteral("ANALYZE"));
    }
    w.modelo().reload();
    // Created after the reload, just before the search, so that the check is about the search and
    // not about the filling of the grid.
    dbtest::Lecturas lecturas(dm->dbMain());
    w.edBuscar->setText(QStringLiteral("relleno 3500"));
    w.Busca();
    EXPECT_EQ(w.tabla().text(QStringLiteral("ClaveProd")), QStringLiteral("3500"));
    EXPECT_TRUE(lecturas.leyoIndice(QStringLiteral("tProds"), QStringLiteral("ProductoMinKey")))
        << lecturas.detalle().toStdString();
}

TEST_F(CatalogosEmpenosTest, SalirDeUnGrupoCambiadoPreguntaYUnaUnidadSeGraba)
{
    unidad(QStringLiteral("100"), QStringLiteral("GRAMOS"));
    unidad(QStringLiteral("101"), QStringLiteral("PIEZAS"));
    grupo(QStringLiteral("100"), QStringLiteral("ORO"));
    grupo(QStringLiteral("101"), QStringLiteral("PLATA"));
    TfrmGrpProds grupos;
    grupos.show();
    ASSERT_TRUE(grupos.IrAFila(0));
    QTest::keyClicks(grupos.edGrupo, QStringLiteral(" FINO"));
    dialogos.esperaConfirma(false, QStringLiteral("Hizo cambios, ¿desea actualizarlos?"));
    // The move succeeds even though the answer is No: the typed "ORO FINO" is dropped and the
    // stored name stays ORO.
    ASSERT_TRUE(grupos.IrAFila(1));
    dialogos.verifica();
    EXPECT_EQ(valor("tGrpProd", "Grupo", "ClaveGrupo", "100").toString(), QStringLiteral("ORO"));

    TfrmUnidades unidades;
    unidades.show();
    ASSERT_TRUE(unidades.IrAFila(0));
    QTest::keyClicks(unidades.edUnidad, QStringLiteral(" (g)"));
    // The count of dialogs is taken before the move; finding it unchanged afterwards shows that
    // the unit was saved without any question.
    const qsizetype vistos = dialogos.textos().size();
    ASSERT_TRUE(unidades.IrAFila(1));
    EXPECT_EQ(dialogos.textos().size(), vistos);
    EXPECT_EQ(valor("tUnidades", "Unidad", "ClaveUni", "100").toString(), QStringLiteral("GRAMOS (g)"));
}

TEST_F(CatalogosEmpenosTest, UnResponsableSoloCambiaGruposYArticulosConElPermiso)
{
    unidad(QStringLiteral("100"), QStringLiteral("GRAMOS"));
    grupo(QStringLiteral("100"), QStringLiteral("ORO"));
    articulo(QStringLiteral("1000"), QStringLiteral("ANILLO"), 14);
    dm->NivelEmpActual = 1;
    // Only the lowest bit of the permissions matters: 2 (binary 10) does not allow changes, while
    // 1 and 3 (binary 01 and 11) do.
    const struct
    {
        int permisos;
        bool cambia;
    } casos[] = {{2, false}, {0, false}, {1, true}, {3, true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.permisos);
        // The permissions are set before the windows are built, and each case builds its own pair,
        // so no enabled state carries over from the case before.
        dm->Pref.PermsEmpenos = c.permisos;
        TfrmGrpProds grupos;
        grupos.show();
        TfrmProds articulos;
        articulos.show();
        ASSERT_TRUE(grupos.IrAFila(0));
        ASSERT_TRUE(articulos.IrAFila(0));
        for (QWidget *w : std::initializer_list<QWidget *>{grupos.btNuevo, grupos.btGrabar, grupos.edGrupo,
                                                           grupos.cbClaveUni, articulos.btNuevo, articulos.btGrabar,
                                                           articulos.btBorrar, articulos.edProducto})
            EXPECT_EQ(w->isEnabled(), c.cambia) << w->objectName().toStdString();
        // Deleting a group stays with "Acceso Total".
        EXPECT_FALSE(grupos.btBorrar->isEnabled());
        // Even a change made without the controls is not stored.
        grupos.edGrupo->setText(QStringLiteral("ORO FINO"));
        // setText does not count as typing in Qt, so the change is flagged by hand to make Graba
        // face a row that really is modified.
        grupos.marcaCambio();
        grupos.Graba(false);
        EXPECT_EQ(valor("tGrpProd", "Grupo", "ClaveGrupo", "100").toString(),
                  c.cambia ? QStringLiteral("ORO FINO") : QStringLiteral("ORO"));
        // Puts the name back for the next case; otherwise the case with 3 would find "ORO FINO"
        // left by the case with 1 and pass even if nothing were saved.
        dm->dbMain().exec(QStringLiteral("UPDATE tGrpProd SET Grupo = 'ORO'"));
    }
    // The refused saves are silent: across all four cases no dialog appeared.
    EXPECT_TRUE(dialogos.textos().isEmpty());

    // The units know no such right; only their delete stays with "Acceso Total".
    dm->Pref.PermsEmpenos = 0;
    TfrmUnidades unidades;
    unidades.show();
    EXPECT_TRUE(unidades.btNuevo->isEnabled());
    EXPECT_FALSE(unidades.btBorrar->isEnabled());
}

} // namespace
