// The addresses window with the official postal-code catalogue and the per-computer
// localities, and the postal-code search window.

#include "customers/buscacodpos.h"
#include "customers/domicilios.h"
#include "subregistrosfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace subregtest;

namespace {

// For each test there is one customer and, beside the main database, two small ones with the
// postal catalogue and the localities. A test calls abre, works the window's widgets and reads the
// tables back.
class Domicilios : public Subregistros
{
protected:
    void SetUp() override
    {
        Subregistros::SetUp();
        // A skip raised in the base SetUp returns from that function alone; without this check the
        // lines below would still run.
        if (IsSkipped())
            return;
        m_cps = abreAparte(db::names::ListaCPs, "cps", {"tEstados", "tMunicipios", "tCodigosPostales"});
        m_local = abreAparte(db::names::Local, "local", {"tLocalidades"});
        // The catalogue keys the states as 09 and 14, while tCiudad below keys the same states as
        // 109 and 114; the window has to match the two.
        m_cps.exec("INSERT INTO tEstados (ClaveEstado, Estado) VALUES ('09', 'Ciudad de México'), ('14', 'Jalisco')");
        // ZAPOPAN has an empty ClaveUIF and CUAUHTEMOC has 09015, so both ways of giving a city
        // its ClaveLocalidad are covered: by the list of localities and by the municipality.
        m_cps.exec("INSERT INTO tMunicipios (ClaveEstado, ClaveMunicipio, Municipio, ClaveUIF) VALUES "
                   "('09', '015', 'CUAUHTEMOC', '09015'), ('14', '120', 'ZAPOPAN', ''), ('14', '039', 'GUADALAJARA', "
                   "'14039')");
        // 06700 has two settlements, so that there is something to choose, and 45010 has no
        // Ciudad, which makes the window fall back on the municipality's name.
        m_cps.exec("INSERT INTO tCodigosPostales (CodigoPostal, Asentamiento, Ciudad, ClaveEstado, ClaveMunicipio) "
                   "VALUES ('06700', 'ROMA NORTE', 'CIUDAD DE MEXICO', '09', '015'), ('06700', 'ROMA SUR', 'CIUDAD DE "
                   "MEXICO', '09', '015'), ('45010', 'CIUDAD GRANJA', '', '14', '120'), ('44100', 'CENTRO', "
                   "'GUADALAJARA', '14', '039')");
        m_local.exec("INSERT INTO tLocalidades (Clave, Localidad, Estado) VALUES ('14120001', 'ZAPOPAN', 'Jalisco'), "
                     "('15120001', 'ZAPOPAN', 'México')");
        // A city name in two states: the one of the postal code's state is meant.
        m_db.exec("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado) VALUES ('0001', 'ZAPOPAN', '109'), "
                  "('0002', 'ZAPOPAN', '114'), ('0003', 'HOUSTON', '201'), ('0004', 'CIUDAD DE MEXICO', '109')");
        cliente("10000001", "JUAN");
    }

    // nombre serves twice, as the database to open and as the schema from which the table
    // definitions are taken. The tables are dropped and created again, so rows left by an earlier
    // test cannot change the counts.
    db::Database abreAparte(const QString &nombre, const QString &archivo, const QStringList &tablas)
    {
        db::Database base = db::Database::open(nombre, dbtest::separateSpec(archivo));
        for (const QString &t : tablas) {
            base.exec("DROP TABLE IF EXISTS " + t);
            base.createTable(esquema::tabla(nombre, t));
        }
        return base;
    }

    void abre()
    {
        m_ventana = std::make_unique<TfrmDomicilios>();
        m_ventana->Prepara("", "10000001", 0, "JUAN PEREZ LOPEZ");
        m_ventana->show();
    }
    // The ASSERT returns from this helper alone: if the city is not found, the calling test goes
    // on. The number is 10 for every address, which the expected texts rely on.
    void escribe(const QString &calle, const QString &cp, const QString &colonia, const QString &ciudad)
    {
        m_ventana->edDomicilio->setText(calle);
        m_ventana->edNumExt->setText("10");
        m_ventana->edCP->setText(cp);
        m_ventana->edColonia->setText(colonia);
        ASSERT_TRUE(m_ventana->EligeCiudad(ciudad));
        m_ventana->edMunicipio->setText("MUNICIPIO");
    }
    qint64 domicilios() { return valor("SELECT COUNT(*) FROM tDomicilios").toLongLong(); }
    QString localidad(const QString &ciudad)
    {
        return valor("SELECT ClaveLocalidad FROM tCiudad WHERE ClaveCiudad = ?", {ciudad}).toString();
    }

    db::Database m_cps, m_local;
    std::unique_ptr<TfrmDomicilios> m_ventana;
};

} // namespace

TEST_F(Domicilios, SoloUnCodigoDeCincoDigitosLlenaLasColonias)
{
    abre();
    m_ventana->btNueva->click();
    // Too short, ending in a letter, and well formed but absent from the catalogue: each leaves
    // the list empty.
    for (const char *cp : {"0670", "0670A", "06701"}) {
        m_ventana->edCP->setText(QString::fromLatin1(cp));
        EXPECT_EQ(m_ventana->cbCPsMunics->count(), 0) << cp;
    }
    m_ventana->edCP->setText("06700");
    EXPECT_EQ(m_ventana->cbCPsMunics->count(), 2);
    EXPECT_EQ(m_ventana->cbCPsMunics->currentText(), "(06700) ROMA NORTE");
    EXPECT_EQ(m_ventana->focusWidget(), m_ventana->cbCPsMunics);
}

TEST_F(Domicilios, LaColoniaTomaLaCiudadDelEstadoDelCodigo)
{
    abre();
    m_ventana->btNueva->click();
    m_ventana->edCP->setText("45010");
    // No answer is prepared for this click: the colony is still empty, so it is filled without a
    // question.
    m_ventana->btSelectCPDatos->click();
    EXPECT_EQ(m_ventana->edColonia->text(), "CIUDAD GRANJA");
    // The code has no city: its municipality names it, found in Jalisco, not in the capital.
    EXPECT_EQ(m_ventana->edMunicipio->text(), "ZAPOPAN");
    EXPECT_EQ(m_ventana->cbCiudad->currentText(), "(0002) ZAPOPAN");
    // ZAPOPAN's municipality has no UIF key, so the key comes from tLocalidades, where the state
    // chooses between 14120001 for Jalisco and 15120001 for México. The namesake 0001 stays
    // without one.
    EXPECT_EQ(localidad("0002"), "14120001");
    EXPECT_EQ(localidad("0001"), "");

    // A city that has its key keeps it; a typed colony is changed only when the operator agrees.
    m_db.exec("UPDATE tCiudad SET ClaveLocalidad = 'OTRA' WHERE ClaveCiudad = '0002'");
    m_ventana->edColonia->setText("MI COLONIA");
    m_dialogos.esperaConfirma(false, "Se van a modificar la Colonia");
    m_ventana->btSelectCPDatos->click();
    EXPECT_EQ(m_ventana->edColonia->text(), "MI COLONIA");
    m_dialogos.esperaConfirma(true, "Se van a modificar la Colonia");
    m_ventana->btSelectCPDatos->click();
    EXPECT_EQ(m_ventana->edColonia->text(), "CIUDAD GRANJA");
    EXPECT_EQ(localidad("0002"), "OTRA");
    m_dialogos.verifica();
}

TEST_F(Domicilios, SinColoniaSoloEnElExtranjero)
{
    abre();
    m_ventana->btNueva->click();
    escribe("REFORMA", "06700", "XXXX", "0004");
    m_ventana->btActualiza->click();
    EXPECT_TRUE(m_dialogos.mensajes().last().startsWith("Debe escribir la Colonia o Asentamiento correcto."));
    EXPECT_EQ(domicilios(), 0);

    m_ventana->btNueva->click();
    // The colony is the same XXXX as before, but city 0003 belongs to state 201, abroad, where it
    // is accepted; 0004 above belongs to 109.
    escribe("MAIN ST", "77001", "XXXX", "0003");
    m_ventana->btActualiza->click();
    EXPECT_EQ(domicilios(), 1);
    EXPECT_EQ(valor("SELECT Colonia FROM tCliente WHERE ClaveCliente = '10000001'").toString(), "XXXX");
    EXPECT_EQ(m_ventana->grid->model()->index(0, 0).data().toString(),
              "MAIN ST No. 10, C.P. 77001, Col. XXXX, CD. HOUSTON");

    // The only address cannot go.
    m_ventana->btBorrar->click();
    EXPECT_TRUE(m_dialogos.mensajes().last().startsWith("El DOMICILIO: \rMAIN ST 10 \rno puede ser eliminado"));
    EXPECT_EQ(domicilios(), 1);
}

TEST_F(Domicilios, ObtenerCodigoEligeSuColonia)
{
    abre();
    // Replaces the search window; the true result says that something was chosen. ROMA SUR is the
    // second settlement of 06700, so taking the first row of the list would not pass.
    m_ventana->buscaCodigoPostal = [](QWidget *, QString &codigo, QString &asentamiento) {
        codigo = "06700";
        asentamiento = "ROMA SUR";
        return true;
    };
    m_ventana->btNueva->click();
    m_ventana->btBuscCP->click();
    EXPECT_EQ(m_ventana->edCP->text(), "06700");
    EXPECT_EQ(m_ventana->cbCPsMunics->currentText(), "(06700) ROMA SUR");
    EXPECT_EQ(m_ventana->focusWidget(), m_ventana->btSelectCPDatos);
    // The code's city, found in its state, takes the municipality's UIF key.
    m_ventana->btSelectCPDatos->click();
    EXPECT_EQ(m_ventana->edColonia->text(), "ROMA SUR");
    EXPECT_EQ(m_ventana->edMunicipio->text(), "CUAUHTEMOC");
    EXPECT_EQ(m_ventana->cbCiudad->currentText(), "(0004) CIUDAD DE MEXICO");
    EXPECT_EQ(localidad("0004"), "09015");
}

TEST_F(Domicilios, LaBusquedaDeCodigos)
{
    TfrmBuscCodPos busqueda;
    busqueda.Prepara(0);
    // The window is never shown, so isVisible would be false for every child; isVisibleTo tells
    // whether the button would appear along with its parent.
    EXPECT_FALSE(busqueda.btSeleccionar->isVisibleTo(&busqueda));
    EXPECT_EQ(busqueda.grid->model()->rowCount(), 4);

    // A state with every municipality.
    busqueda.cbEstados->setCurrentIndex(busqueda.cbEstados->findText("(14) Jalisco"));
    // setCurrentIndex does not emit activated, the signal of a choice made by the user, so the
    // handler is called by hand.
    busqueda.cbEstadosClick();
    EXPECT_EQ(busqueda.cbMunicipios->currentText(), "(*) Todos");
    busqueda.btBuscarClick();
    EXPECT_EQ(busqueda.grid->model()->rowCount(), 2);
    // A settlement that contains the text, a code that begins with it.
    busqueda.edAsentam->setText("GRAN");
    busqueda.btBuscarClick();
    ASSERT_EQ(busqueda.grid->model()->rowCount(), 1);
    QString cp, asentamiento;
    ASSERT_TRUE(busqueda.Elegido(cp, asentamiento));
    EXPECT_EQ(cp + "|" + asentamiento, "45010|CIUDAD GRANJA");
    // Quotes and wildcards typed are plain text.
    for (const char *texto : {"O'", "%", "_"}) {
        // Jalisco is still selected and has two codes. Were "%" or "_" passed on as wildcards,
        // both rows would come back instead of none; a quote pasted into the SQL text would break
        // the statement.
        busqueda.edAsentam->setText(QString::fromLatin1(texto));
        busqueda.btBuscarClick();
        EXPECT_EQ(busqueda.grid->model()->rowCount(), 0) << texto;
        EXPECT_EQ(m_dialogos.mensajes().last(), "No se encontraron Códigos Postales\rcon el criterio de búsqueda.");
    }
    // Back to no state: 067 matches the two 06700 rows of state 09, which the Jalisco filter would
    // hide.
    busqueda.cbEstados->setCurrentIndex(0);
    busqueda.cbEstadosClick();
    busqueda.edAsentam->clear();
    busqueda.edCP->setText("067");
    busqueda.btBuscarClick();
    EXPECT_EQ(busqueda.grid->model()->rowCount(), 2);

    // A state typed in part is chosen when the list is left, and its municipalities listed.
    busqueda.cbEstados->setEditText("jal");
    QFocusEvent sale(QEvent::FocusOut);
    QApplication::sendEvent(busqueda.cbEstados, &sale);
    EXPECT_EQ(busqueda.cbEstados->currentText(), "(14) Jalisco");
    EXPECT_EQ(busqueda.cbMunicipios->count(), 3);

    TfrmBuscCodPos seleccion;
    seleccion.Prepara(TfrmBuscCodPos::ModoSeleccion);
    EXPECT_TRUE(seleccion.btSeleccionar->isVisibleTo(&seleccion));
}
