// The customer file window offscreen: its modes, the layout by person type and its marks, the
// Enter table, the guards of the general public, the sizing rule, a save through "Grabar" and
// the postal-code help.

#include "clientesfixture.h"
#include "customers/clientes.h"
#include "customers/selectorescatalogo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace clientestest;

namespace {

// Adds what the window needs beyond a save: the postal-code database, cities that share a name and
// the tDivisas row. Tests open the real window through abre(), drive it with clicks and keys, then
// check its widgets, the dialogs recorded in m_dialogos and the rows in m_db.
class ClientesVentana : public GrabaClienteTest
{
protected:
    void SetUp() override
    {
        GrabaClienteTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked again here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The postal catalogue is a database of its own, apart from m_db, so its tables are
        // created here and not listed in tablasExtra().
        const db::Database cps = db::Database::open(
            db::names::ListaCPs, db::ConnectionSpec::sqlite(m_carpeta.filePath(QStringLiteral("ListaCPs.db")), true));
        esquema::creaTablas(cps, db::names::ListaCPs);
        cps.exec("INSERT INTO tEstados (ClaveEstado, Estado) VALUES ('09', 'Ciudad de México')");
        cps.exec("INSERT INTO tMunicipios (ClaveEstado, ClaveMunicipio, Municipio, ClaveUIF) VALUES ('09', '015', "
                 "'Cuauhtémoc', '09015')");
        // Two colonies under one code give the postal-code help a real choice to offer.
        cps.exec("INSERT INTO tCodigosPostales (CodigoPostal, Asentamiento, Ciudad, ClaveEstado, ClaveMunicipio) "
                 "VALUES ('06700', 'Roma Norte', 'Ciudad de México', '09', '015'), ('06700', 'Roma Sur', 'Ciudad de "
                 "México', '09', '015')");
        // The same city name in two states: the code's own state decides.
        m_db.exec("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado) VALUES ('0010', 'Ciudad de México', '114'), "
                  "('0011', 'Ciudad de México', '109')");
        // Number 7 and group 1009 are the values nuevo() also puts in a record;
        // LosModosYElTipoDePersona expects that group in a record just opened.
        m_db.exec(
            "INSERT INTO tDivisas (NumeroDivisa, Divisa, ClaveGrupo, Clientes) VALUES (7, 'CLIENTES', '1009', 1)");
    }
    // Extends the base list instead of replacing it, since the save tests' tables are needed here
    // too.
    QStringList tablasExtra() const override { return GrabaClienteTest::tablasExtra() << "tDivisas"; }
    // A flag separate from GrabaClienteTest's, because the two fixtures ask for different sets of
    // tables.
    bool &creadas() override { return s_creadasVentana; }
    static inline bool s_creadasVentana = false;

    // The window opened as AbreUsuario opens it, shown without waiting on it.
    std::unique_ptr<TfrmClientes> abre(const QString &clave, bool nuevo, bool editar, int nivel)
    {
        auto v = std::make_unique<TfrmClientes>();
        // An empty clave goes with nuevo; an existing customer is opened by its key, with editar
        // false for view mode.
        v->Prepara(clave, nuevo, editar, nivel);
        v->show();
        QCoreApplication::processEvents(); // the queued positioning (message 1033)
        return v;
    }
    // Reads the mark from the palette: WindowText is the role a QLabel paints its text with.
    static QColor color(const QLabel *l) { return l->palette().color(QPalette::WindowText); }
};

} // namespace

TEST_F(ClientesVentana, LosModosYElTipoDePersona)
{
    cliente("10000002", "ANA", "SOL", "LUNA");
    auto ver = abre("10000002", false, false, 0);
    EXPECT_FALSE(ver->btActualiza->isVisible()) << "view mode has no \"Grabar\"";
    EXPECT_FALSE(ver->chkEmpresa->isEnabled());
    EXPECT_EQ(ver->edNombre->text(), "ANA");
    EXPECT_EQ(ver->edApMaterno->text(), "LUNA");
    // The first window is destroyed before the next opens, so only one is alive at a time.
    ver.reset();

    auto v = abre("", true, false, 0);
    EXPECT_TRUE(v->btActualiza->isVisible());
    EXPECT_TRUE(v->chkEmpresa->isEnabled());
    // Read before anything is typed, so these are the defaults the window itself puts in a new
    // record.
    EXPECT_EQ(v->Registro().value("ClaveGrupo").toString(), "1009");
    EXPECT_EQ(v->Registro().value("ClaveRiesgo").toString(), "100");
    EXPECT_TRUE(v->edApPaterno->isVisible());
    // isHidden() reports only a widget hidden on its own account; isVisible() would also be false
    // for one on a tab that is not selected, and would prove nothing here.
    EXPECT_TRUE(v->gbAdmon->isHidden());
    EXPECT_FALSE(v->pgDatos->isTabVisible(v->pgDatos->indexOf(v->tsSocios)));
    // The picture is left in the temporary folder to be looked at; the result of save() is not
    // checked, so it cannot fail the test.
    v->grab().save(QDir::temp().filePath("tavrin_clientes_persona.png"));
    v->chkEmpresa->click();
    v->grab().save(QDir::temp().filePath("tavrin_clientes_empresa.png"));
    EXPECT_FALSE(v->edApPaterno->isVisible());
    EXPECT_FALSE(v->cbGenero->isVisible());
    EXPECT_TRUE(v->edCURP->isHidden());
    EXPECT_FALSE(v->gbAdmon->isHidden());
    EXPECT_TRUE(v->pgDatos->isTabVisible(v->pgDatos->indexOf(v->tsSocios)));
    EXPECT_TRUE(v->chkFideicomiso->isVisible());
    EXPECT_FALSE(v->chkFideicomiso->isChecked());
    EXPECT_EQ(v->lbNombre->text(), "Razón Social:");
    EXPECT_EQ(v->lbFecNac->text(), "Fecha Const.:");
    // Unticking has to undo the company layout completely, captions included, not just show the
    // hidden fields again.
    v->chkEmpresa->click();
    EXPECT_TRUE(v->edApPaterno->isVisible());
    EXPECT_EQ(v->lbNombre->text(), "Nombre:");
}

// The last argument of abre() is the strictness: at -1 required fields are marked in bold red, at
// 0 the same labels stay plain navy.
TEST_F(ClientesVentana, LasMarcasDeDatosRequeridosSiguenLaExigencia)
{
    const QColor rojo(255, 0, 0), marino(0, 0, 128);
    auto estricta = abre("", true, false, -1);
    for (QLabel *l : {estricta->lbDomicilio, estricta->lbNumExt, estricta->lbColonia, estricta->lbCP,
                      estricta->lbFecNac, estricta->lbIdent}) {
        SCOPED_TRACE(l->objectName().toStdString());
        EXPECT_EQ(color(l), rojo);
        EXPECT_TRUE(l->font().bold());
    }
    EXPECT_EQ(color(estricta->lbRFC), marino) << "a person's RFC is not required";
    // Changing the person type swaps two requirements: the RFC becomes required for a company and
    // the identification stops being so.
    estricta->chkEmpresa->click();
    EXPECT_EQ(color(estricta->lbRFC), rojo);
    EXPECT_EQ(color(estricta->lbIdent), marino);

    auto basica = abre("", true, false, 0);
    for (QLabel *l : {basica->lbDomicilio, basica->lbColonia, basica->lbFecNac, basica->lbIdent, basica->lbRFC}) {
        SCOPED_TRACE(l->objectName().toStdString());
        EXPECT_EQ(color(l), marino);
        EXPECT_FALSE(l->font().bold());
    }
}

TEST_F(ClientesVentana, EnterLlevaAlSiguienteVisibleYHabilitado)
{
    struct Caso
    {
        const char *campo;
        bool empresa;
        const char *destino;
        const char *pestana; // the tab selected after, when it changes
    };
    // Each row is one key press. From edFecVencId, for example, a person goes straight to
    // "Grabar", while a company first goes to edNombAdmon, which also brings the tsAdicionales tab
    // forward.
    const Caso casos[] = {
        {"edNombre", false, "edApPaterno", nullptr},     {"edNombre", true, "edDomicilio", nullptr},
        {"edApMaterno", false, "cbGenero", nullptr},     {"edApMaterno", true, "edDomicilio", nullptr},
        {"edCP", false, "edColonia", nullptr},           {"edMunicipio", false, "edFecNac", nullptr},
        {"edFecNac", false, "edRFC", nullptr},           {"cbNacion", false, "cbPaisNac", nullptr},
        {"cbNacion", true, "edClaveORegistro", nullptr}, {"edClaveORegistro", true, "cbTipoId", nullptr},
        {"edFecVencId", false, "btActualiza", nullptr},  {"edFecVencId", true, "edNombAdmon", "tsAdicionales"},
        {"edApMatAdmon", true, "btActualiza", nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.campo) + (c.empresa ? " empresa" : " persona"));
        // A fresh window for each row keeps the focus, the tab and the person type of one case
        // from leaking into the next.
        auto v = abre("", true, false, 0);
        if (c.empresa)
            v->chkEmpresa->click();
        // QApplication::focusWidget() reports a widget only in the active window, so without this
        // the checks below would find no focus.
        v->activateWindow();
        QWidget *campo = v->findChild<QWidget *>(c.campo);
        ASSERT_TRUE(campo);
        // In an editable combo the key goes to its inner line edit. A combo that is not editable
        // has none, and the null pointer would be used just below.
        if (auto *combo = qobject_cast<QComboBox *>(campo))
            campo = combo->lineEdit();
        campo->setFocus();
        QTest::keyClick(campo, Qt::Key_Return);
        ASSERT_TRUE(QApplication::focusWidget());
        QWidget *foco = QApplication::focusWidget();
        // The reverse step: focus on a combo's inner line edit counts as focus on the combo, which
        // is the name the table holds.
        if (qobject_cast<QComboBox *>(foco->parentWidget()))
            foco = foco->parentWidget();
        EXPECT_EQ(foco->objectName().toStdString(), c.destino);
        // Rows with a null pestana leave the current tab unchecked.
        if (c.pestana) {
            EXPECT_EQ(v->pgDatos->currentWidget()->objectName().toStdString(), c.pestana);
        }
    }
    // View mode: past the last field is "Cerrar".
    cliente("10000002", "ANA", "SOL", "LUNA");
    auto ver = abre("10000002", false, false, 0);
    ver->activateWindow();
    ver->edFecVencId->setFocus();
    QTest::keyClick(ver->edFecVencId, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), ver->btCerrar);
}

TEST_F(ClientesVentana, ElPublicoGeneralNoSeCambiaNiSeRelaciona)
{
    cliente("10000000", "PUBLICO", "EN", "GENERAL");
    auto v = abre("10000000", false, true, 0);
    // The four "more" buttons share one refusal. m_dialogos records the messages, so the last one
    // belongs to the button just clicked.
    for (QPushButton *b : {v->btMasTel, v->btMasDom, v->btMasAct, v->btMasIdent}) {
        SCOPED_TRACE(b->objectName().toStdString());
        b->click();
        EXPECT_EQ(m_dialogos.mensajes().last(), "No es posible cambiar la informacion\ral Usuario: PUBLICO EN GENERAL");
    }
    v->btRelacionar->click();
    EXPECT_EQ(m_dialogos.mensajes().last(), "No es posible Relacionar Usuarios\ral PUBLICO EN GENERAL");
    // Unsaved changes come first.
    v->edTel->setFocus();
    // One typed digit is enough to leave the record changed, and the same button then answers with
    // a different message.
    QTest::keyClicks(v->edTel, "1");
    v->btMasTel->click();
    EXPECT_EQ(m_dialogos.mensajes().last(), "Debe grabar los cambios realizados antes de \ragregar mas Telefono");
}

TEST_F(ClientesVentana, ElTamanoSigueElAreaDeTrabajo)
{
    // The cases sit on the limits: a width of 1280 is enough even with 1024 of height, and a
    // height of 768 even with 1920 of width, but 1281 by 769 passes both limits and is not
    // maximized.
    EXPECT_TRUE(TfrmClientes::Maximiza({1280, 1024}));
    EXPECT_FALSE(TfrmClientes::Maximiza({1281, 769}));
    EXPECT_TRUE(TfrmClientes::Maximiza({1920, 768}));
}

TEST_F(ClientesVentana, GrabarDaDeAltaYQuedaEnEdicion)
{
    // A cashier cannot touch the risk level: the new customer still gets the low one.
    m_dm.NivelEmpActual = 2;
    auto v = abre("", true, false, 0);
    // The access level is applied by hand, as abre() does not do it, and it must follow the change
    // of NivelEmpActual to disable the risk list.
    m_dm.AplicaNivelAcceso(v.get(), m_dm.NivelEmpActual);
    EXPECT_FALSE(v->cbRiesgo->isEnabled());
    QTest::keyClicks(v->edNombre, "Rosa");
    QTest::keyClicks(v->edApPaterno, "Diaz");
    QTest::keyClicks(v->edApMaterno, "Mora");
    QTest::keyClicks(v->edTel, "5512345678");
    v->btActualiza->click();
    EXPECT_EQ(filas("SELECT ClaveCliente, Nombre, Tel, ClaveRiesgo FROM tCliente"),
              (QList<QVariantList>{{"10000001", "Rosa", "5512345678", "100"}}))
        << m_dialogos.mensajes().join(u'|').toStdString();
    // Back to level 0, so the second window below is not used with the cashier's access.
    m_dm.NivelEmpActual = 0;
    // The phone typed in the main record is also stored as a row of its own in tTelefonos.
    EXPECT_EQ(filas("SELECT Tel FROM tTelefonos"), (QList<QVariantList>{{"5512345678"}}));
    // The same window passes from new to edit after the save, and the person type can no longer be
    // changed.
    EXPECT_FALSE(v->Estado().modoNuevo);
    EXPECT_TRUE(v->Estado().modoEdicion);
    EXPECT_FALSE(v->chkEmpresa->isEnabled());
    QString clave, ident;
    v->Respuesta(clave, ident);
    EXPECT_EQ(clave, "10000001");

    // A refusal leaves the record in the window with the focus on the field.
    auto otro = abre("", true, false, 0);
    otro->activateWindow();
    QTest::keyClicks(otro->edNombre, "Luis");
    otro->btActualiza->click();
    EXPECT_TRUE(m_dialogos.mensajes().last().startsWith("Debe escribir el Apellido Paterno."));
    EXPECT_EQ(QApplication::focusWidget(), otro->edApPaterno);
    EXPECT_EQ(otro->edNombre->text(), "Luis");
    // Only Rosa's row remains: the refused save wrote no customer.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente"), 1);
}

TEST_F(ClientesVentana, LaAyudaDelCodigoPostalLlenaYSelecciona)
{
    auto v = abre("", true, false, 0);
    v->activateWindow();
    // Neither a code of four digits nor a complete one missing from the catalogue finds colonies.
    EXPECT_FALSE(v->LlenaColoniasCP("0670"));
    EXPECT_FALSE(v->LlenaColoniasCP("00000"));
    v->edCP->setFocus();
    // Typing the code fills the list by itself; no button is pressed until a colony is picked.
    QTest::keyClicks(v->edCP, "06700");
    ASSERT_EQ(v->cbCPsMunics->count(), 2);
    EXPECT_EQ(v->cbCPsMunics->itemText(0), "(06700) Roma Norte");
    v->cbCPsMunics->setCurrentIndex(1);
    v->btSelectCP->click();
    EXPECT_EQ(v->edColonia->text(), "Roma Sur");
    EXPECT_EQ(v->edMunicipio->text(), "Cuauhtémoc");
    // Both 0010 and 0011 carry the city's name, but 0011 has the state key 109 and 0010 has 114,
    // so 0011 is the one taken.
    EXPECT_TRUE(v->cbCiudad->currentText().startsWith("(0011)")) << v->cbCiudad->currentText().toStdString();
    // Taking the colony also writes to the city's row: 0011 receives 09015, equal to the
    // municipality's ClaveUIF, while its namesake 0010 stays null.
    EXPECT_EQ(valor("SELECT ClaveLocalidad FROM tCiudad WHERE ClaveCiudad = '0011'").toString(), "09015");
    EXPECT_TRUE(valor("SELECT ClaveLocalidad FROM tCiudad WHERE ClaveCiudad = '0010'").isNull());
    EXPECT_TRUE(m_dialogos.registros().isEmpty()) << "a new record's colony is taken without asking";
}

TEST_F(ClientesVentana, LaEmpresaNuevaPideASuRepresentanteYElLlamadorRecibeLaEmpresa)
{
    auto v = abre("", true, false, 0);
    v->chkEmpresa->click();
    QTest::keyClicks(v->edNombre, "FERRETERA DEL CENTRO");
    v->btActualiza->click();
    EXPECT_TRUE(m_dialogos.mensajes().last().contains("debe dar de alta a la Persona Física"));
    QCoreApplication::processEvents(); // the queued new record of the representative (message 1039)
    // The representative must be a person, so the window starts an empty record with the company
    // box hidden and the person's fields back.
    EXPECT_TRUE(v->chkEmpresa->isHidden());
    EXPECT_TRUE(v->edNombre->text().isEmpty());
    EXPECT_TRUE(v->edApPaterno->isVisible());
    QTest::keyClicks(v->edNombre, "Pablo");
    QTest::keyClicks(v->edApPaterno, "Rios");
    QTest::keyClicks(v->edApMaterno, "Vega");
    v->btActualiza->click();
    // The two saves together, company and representative, leave three relation rows.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tRelCltes"), 3);
    QString clave, ident;
    v->Respuesta(clave, ident);
    EXPECT_EQ(clave, "10000001") << "the company, not its representative";
    EXPECT_EQ(ident, "10000001");
}

TEST_F(ClientesVentana, UnaFechaMalEscritaNoDejaElCampo)
{
    cliente("10000002", "ANA", "SOL", "LUNA");
    auto v = abre("10000002", false, true, 0);
    v->activateWindow();
    struct Caso
    {
        QLineEdit *edit;
        const char *texto, *aviso;
    };
    // Typed as day, month and year: 31 February 2024 does not exist, while 1 January 2001 is a
    // real date but already past for an identification's expiry.
    const Caso casos[] = {{v->edFecActExp, "31022024", "Debe escribir una Fecha correcta."},
                          {v->edFecVencId, "01012001", "La Identificación se encuentra vencida."}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.aviso);
        c.edit->setFocus();
        // With the old text selected, the typed date replaces it instead of mixing with it.
        c.edit->selectAll();
        QTest::keyClicks(c.edit, c.texto);
        // Leaving the field is what sets off the check; events are then processed before looking
        // at where the focus ended.
        v->edNombre->setFocus();
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_dialogos.mensajes().last().startsWith(QString::fromUtf8(c.aviso)));
        EXPECT_EQ(QApplication::focusWidget(), c.edit) << "the focus stays";
        // Emptied so that the rejected date does not hold the focus when the next case moves to
        // another field.
        c.edit->clear();
    }
}

TEST_F(ClientesVentana, ElCampoConElFocoResaltaSuEtiqueta)
{
    const QColor rojo(255, 0, 0), marino(0, 0, 128), amarillo(255, 255, 0), verde(0, 128, 0);
    // At strictness 0 the address label turns yellow with the focus and navy without it; at -1 it
    // is required and stays red in both. The phone label goes from yellow to green at either
    // level, and lbNumInt stays navy even while its field has the focus.
    for (const int nivel : {0, -1}) {
        SCOPED_TRACE(nivel);
        auto v = abre("", true, false, nivel);
        v->activateWindow();
        v->edDomicilio->setFocus();
        EXPECT_EQ(color(v->lbDomicilio), nivel == 0 ? amarillo : rojo);
        v->edTel->setFocus();
        EXPECT_EQ(color(v->lbDomicilio), nivel == 0 ? marino : rojo);
        EXPECT_EQ(color(v->lbTel), amarillo);
        v->edNumInt->setFocus();
        EXPECT_EQ(color(v->lbTel), verde);
        EXPECT_EQ(color(v->lbNumInt), marino);
    }
}

TEST_F(ClientesVentana, UnCatalogoCerradoSinElegirConservaLaEleccion)
{
    auto v = abre("", true, false, 0);
    struct Caso
    {
        QPushButton *boton;
        QComboBox *lista;
        SelectoresCatalogo::Selector *selector;
    };
    const Caso casos[] = {{v->btCiudad, v->cbCiudad, &SelectoresCatalogo::Ciudades},
                          {v->btSector, v->cbSector, &SelectoresCatalogo::Sectores},
                          {v->btTipoId, v->cbTipoId, &SelectoresCatalogo::TiposId}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.boton->objectName().toStdString());
        ASSERT_GT(c.lista->count(), 1);
        // The last entry is chosen, and the count above 1 makes sure it is not the first, so a
        // list that fell back to its start would be noticed.
        c.lista->setCurrentIndex(c.lista->count() - 1);
        const QString elegida = c.lista->currentText();
        *c.selector = [](QWidget *) -> std::optional<QString> { return std::nullopt; };
        c.boton->click();
        *c.selector = nullptr;
        EXPECT_EQ(c.lista->currentText(), elegida);
    }
}
