// The activities window and its save from the customer window: the occupation "1000" that
// stands in when the customer has no other activity.

#include "customers/actividades.h"
#include "customers/selectorescatalogo.h"
#include "subregistrosfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace subregtest;

namespace {

class Actividades : public Subregistros
{
protected:
    void SetUp() override
    {
        Subregistros::SetUp();
        cliente("10000001", "JUAN");
        m_db.exec("INSERT INTO tSector (ClaveSector, Sector, ClaveActividad) VALUES ('1000', 'NO APLICA', ''), "
                  "('2001', 'COMERCIO', '4611011'), ('3001', 'EMPLEADO', '8944098')");
    }

    void abre()
    {
        // Built after SetUp has filled tSector, and prepared without a modal loop, so the test can
        // go on to press the buttons.
        m_ventana = std::make_unique<TfrmActividades>();
        m_ventana->Prepara("10000001", 1, "JUAN PEREZ LOPEZ");
    }
    void nueva(const QString &clave, bool principal = false)
    {
        m_ventana->btNueva->click();
        // A failed ASSERT inside a helper leaves only the helper; the calling test carries on.
        ASSERT_TRUE(m_ventana->EligeSector(clave));
        m_ventana->chkPrincipal->setChecked(principal);
        m_ventana->btActualiza->click();
    }
    QList<QVariantList> actividades()
    {
        QList<QVariantList> out;
        // Ordered by id so that rows compare in a fixed order, and converted to string and bool so
        // that the column types of the driver do not matter.
        for (const QVariantList &f : filas("SELECT ClaveSector, Principal FROM tActividades ORDER BY IdActividad"))
            out << QVariantList{f[0].toString(), f[1].toBool()};
        return out;
    }
    QString sectorCliente()
    {
        return valor("SELECT ClaveSector FROM tCliente WHERE ClaveCliente = '10000001'").toString();
    }

    std::unique_ptr<TfrmActividades> m_ventana;
};

} // namespace

TEST_F(Actividades, LaUltimaActividadDejaSuLugarANoAplica)
{
    abre();
    // Entered without the principal mark, yet expected as principal: the only activity of a
    // customer takes the mark by itself.
    nueva("2001");
    EXPECT_EQ(actividades(), (QList<QVariantList>{{"2001", true}}));
    EXPECT_EQ(sectorCliente(), "2001");
    // Not typed anywhere: the key comes from the occupation's row in tSector.
    EXPECT_EQ(m_ventana->Registro().ClaveActividad.str(), "4611011");

    // The same occupation twice is refused.
    nueva("2001");
    EXPECT_EQ(m_dialogos.mensajes().last(), "La ACTIVIDAD: COMERCIO\rya se encuentra registrada");
    EXPECT_EQ(actividades().size(), 1);

    // Drops the mails of the earlier steps, so the count of 1 below belongs to the deletion alone.
    m_correo.enviados.clear();
    // The answer must be queued before the click, because the question is asked during it.
    m_dialogos.esperaConfirma(true, "Esta apunto de borrar una Actividad");
    m_ventana->btBorrar->click();
    EXPECT_EQ(actividades(), (QList<QVariantList>{{"1000", true}}));
    EXPECT_EQ(sectorCliente(), "1000");
    ASSERT_EQ(m_correo.enviados.size(), 1);
    EXPECT_EQ(m_correo.enviados[0].cuerpo[4], "Actividad Eliminada: (2001) COMERCIO, Actividad Pricipal: Si.");
    EXPECT_TRUE(m_ventana->Cambio());

    // A lone "1000" cannot go.
    ASSERT_EQ(m_ventana->Registro().ClaveSector.str(), "1000");
    // No confirmation is queued this time: the refusal has to come before the question.
    m_ventana->btBorrar->click();
    EXPECT_TRUE(m_dialogos.mensajes().last().startsWith("El registro: NO APLICA\rNo puede ser borrado"));
    EXPECT_EQ(actividades().size(), 1);
    m_dialogos.verifica();
}

TEST_F(Actividades, LaRevisionFallidaNoEscribeYEnfocaLaLista)
{
    abre();
    m_ventana->show();
    m_ventana->btNueva->click();
    // Index -1 is how QComboBox expresses no selection.
    m_ventana->cbActividad->setCurrentIndex(-1);
    m_ventana->btActualiza->click();
    EXPECT_EQ(m_dialogos.mensajes(), QStringList{"Debe indicar la Actividad Económica."});
    EXPECT_TRUE(actividades().isEmpty());
    EXPECT_EQ(m_ventana->focusWidget(), m_ventana->cbActividad);
    // A failed check here clears the unsaved-input mark, whereas the relation windows keep it.
    EXPECT_FALSE(m_ventana->HayCambiosSinGrabar());
}

TEST_F(Actividades, ElCatalogoSinVentanaLoDice)
{
    abre();
    // The selector is a replaceable function shared by the whole program; a null one stands for no
    // catalogue window.
    SelectoresCatalogo::Sectores = nullptr;
    m_ventana->btSectores->click();
    EXPECT_EQ(m_dialogos.mensajes(), QStringList{SelectoresCatalogo::NoDisponible()});

    // With one, the list is filled again from the catalogue it changed.
    SelectoresCatalogo::Sectores = [this](QWidget *) -> std::optional<QString> {
        // The row is added while the button's handler is running, so EligeSector("4001") can only
        // succeed if the list is refilled after the selector returns.
        m_db.exec("INSERT INTO tSector (ClaveSector, Sector, ClaveActividad) VALUES ('4001', 'NUEVA', '1')");
        return QStringLiteral("4001");
    };
    m_ventana->btSectores->click();
    // The function captures this fixture, so it must not stay installed after the test.
    SelectoresCatalogo::Sectores = nullptr;
    EXPECT_TRUE(m_ventana->EligeSector("4001"));
}

TEST_F(Actividades, GrabaPrincipalConNoAplicaYVariasActividades)
{
    // Inserted directly, leaving "2001" as principal and "3001" as a second activity before the
    // save.
    m_db.exec("INSERT INTO tActividades (NumEmp, ClaveCliente, ClaveSector, Principal, Eliminado) VALUES "
              "(1, '10000001', '2001', 1, 0), (1, '10000001', '3001', 0, 0)");
    ReglasSubregistro::TRCR_ClientePrincipales c;
    c.ClaveCliente = "10000001";
    c.Actividad.ClaveSector = "1000";
    const auto r = TfrmActividades::GrabaPrincipal(c);
    EXPECT_TRUE(r.correcto);
    EXPECT_EQ(r.mensajes, QStringList{"Existen mas Actividades asociadas a este cliente\rpuede gestionarlos desde el "
                                      "boton mas Actividades "});
    // Still two rows, with "1000" in first place by id: the principal row was changed from "2001",
    // not joined by a third.
    EXPECT_EQ(actividades(), (QList<QVariantList>{{"1000", true}, {"3001", false}}));

    // The notice travels in r.mensajes for the caller to show; no dialog may open.
    EXPECT_TRUE(m_dialogos.registros().isEmpty());
}

TEST_F(Actividades, BuscarLocalizaLaOcupacionDeLaListaOLoAvisa)
{
    abre();
    nueva("2001");
    nueva("3001", true);
    ASSERT_EQ(m_ventana->Registro().ClaveSector.str(), "3001");
    // The occupation looked for is the list's; choosing another there is an unsaved input.
    struct Caso
    {
        const char *texto, *sector, *queda, *aviso;
    };
    // The cases share one window and run in order, each starting from the row the last one left.
    // The first moves from "3001" to "2001"; the second looks for "1000", which is not registered,
    // and stays; the third already has "2001" chosen and fails on its text.
    const Caso casos[] = {
        {"1", "2001", "2001", ""},
        {"9", "1000", "2001", "La Actividad no se encuentra registrada."},
        {"COMERCIO", "2001", "2001", "El ClaveSector con la descripcion: \rCOMERCIO\rno se encuentra registrado."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        // Counted beforehand so that an empty `aviso` means that no new message appeared.
        const qsizetype avisos = m_dialogos.mensajes().size();
        m_ventana->edBuscar->setText(QString::fromLatin1(c.texto));
        // Choosing an occupation other than the current row's raises the unsaved-changes question,
        // answered no here. The third case chooses the current one, so no question is expected.
        if (m_ventana->Registro().ClaveSector.str() != QLatin1String(c.sector))
            m_dialogos.esperaConfirma(false, "Hizo cambios, ¿desea actualizarlos?");
        ASSERT_TRUE(m_ventana->EligeSector(QString::fromLatin1(c.sector)));
        m_ventana->btBuscar->click();
        m_dialogos.verifica();
        EXPECT_EQ(m_ventana->Registro().ClaveSector.str(), QString::fromLatin1(c.queda));
        EXPECT_EQ(m_dialogos.mensajes().size() > avisos ? m_dialogos.mensajes().last() : QString(),
                  QString::fromUtf8(c.aviso));
    }
}
