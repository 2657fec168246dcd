/*
 * Drives the occupation window and the customer-group window through typing, saving and deleting,
 * and checks the rows, messages and log entries they leave. A test inserts its rows before it
 * builds the window, so the list already holds them, and moves to a row by its key before acting
 * on it. Customer groups are rows of tDivisas under ClaveGrupo 1009. Messages pile up during a
 * test, so the loops compare just the part added since a mark.
 */
#include "shell/tests/catalogo_fixture.h"

#include "customers/sectores.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

class SectoresTest : public cattest::CatalogoTest
{
protected:
    static QString kClaveActividad() { return QStringLiteral("ClaveActividad"); }
    QVariant valor(const QString &tabla, const QString &campo, const QString &donde, const QVariant &clave)
    {
        // Table and column names cannot be bound, so they are put into the text and the key alone
        // is a parameter. The column in donde has to single out one row, as one value comes back.
        return dm->dbMain().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(campo, tabla, donde), {clave});
    }
    void grupo(qint64 numero, const QString &nombre)
    {
        // Writes the row directly, past the window's numbering, so a test can place a group at a
        // number it chooses.
        inserta(QStringLiteral("tDivisas"), {{"NumeroDivisa", numero},
                                             {"Divisa", nombre},
                                             {"ClaveGrupo", "1009"},
                                             {"ClaveInterna", QString::number(numero)},
                                             {"Clientes", true}});
    }
    QString agregaGrupo(const QString &nombre)
    {
        TfrmGpoCltes w;
        w.show();
        w.Nuevo();
        QTest::keyClicks(w.edDivisa, nombre);
        // The new number is looked up by name afterwards, so the name must not be in use already.
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(w.Graba(false)) << dialogos.textos().join(u'|').toStdString();
        return valor(QStringLiteral("tDivisas"), QStringLiteral("ClaveInterna"), QStringLiteral("Divisa"), nombre)
            .toString();
    }
};

TEST_F(SectoresTest, LaPrimeraOcupacionEsNoAplicaYNoCambia)
{
    dm->dbMain().exec(QStringLiteral("DELETE FROM tSector"));
    TfrmSector w;
    bool pedida = false;
    // Assigns and returns true in one step; pedida still being false later proves that the
    // catalogue search was refused before it opened.
    w.obtenActividad = [&](const QString &, QString &, QString &) { return pedida = true; };
    w.show();
    w.Nuevo();
    QTest::keyClicks(w.edSector, QStringLiteral("No Aplica"));
    ASSERT_TRUE(w.Graba(false));
    EXPECT_EQ(valor(QStringLiteral("tSector"), QStringLiteral("ClaveSector"), QStringLiteral("Sector"),
                    QStringLiteral("No Aplica")),
              QStringLiteral("1000"));

    // The window is still on the saved row, so typing here is an attempt to rename it. The save's
    // result is not looked at; the stored name and the first message show the refusal.
    QTest::keyClicks(w.edSector, QStringLiteral(" X"));
    w.Graba(false);
    w.BuscaActividad();
    EXPECT_FALSE(pedida);
    w.Borra();
    EXPECT_EQ(valor(QStringLiteral("tSector"), QStringLiteral("Sector"), QStringLiteral("ClaveSector"),
                    QStringLiteral("1000")),
              QStringLiteral("No Aplica"));
    EXPECT_EQ(dialogos.mensajes(),
              (QStringList{QStringLiteral("No es posible modificar la Descripción \"No Aplica\"\rporque es básico "
                                          "para el Sistema."),
                           QStringLiteral("No es posible buscar la Clave Oficial de la Descripción \"No Aplica\"."),
                           QStringLiteral("No es posible borrar la Descripción \"No Aplica\"\rporque es básico para "
                                          "el Sistema.")}));
}

TEST_F(SectoresTest, ElRiesgoSoloSeGrabaConElBoton)
{
    inserta(QStringLiteral("tSector"), {{"ClaveSector", "1500"}, {"Sector", "JOYERO"}});
    TfrmSector w;
    w.show();
    ASSERT_TRUE(w.IrAFila(w.modelo().rowForKey({QStringLiteral("1500")})));
    w.AlternaRiesgo();
    // Leaving the row without Graba() drops the mark. A column left NULL would also read as 0
    // through toInt().
    w.IrAFila(0);
    EXPECT_EQ(valor(QStringLiteral("tSector"), QStringLiteral("AltoRiesgo"), QStringLiteral("ClaveSector"),
                    QStringLiteral("1500"))
                  .toInt(),
              0);
    ASSERT_TRUE(w.IrAFila(w.modelo().rowForKey({QStringLiteral("1500")})));
    // The toggle must start from the stored value: if the dropped mark had stayed in the window,
    // this second call would turn it off and 0 would be saved.
    w.AlternaRiesgo();
    ASSERT_TRUE(w.Graba(false));
    EXPECT_EQ(valor(QStringLiteral("tSector"), QStringLiteral("AltoRiesgo"), QStringLiteral("ClaveSector"),
                    QStringLiteral("1500"))
                  .toInt(),
              1);
    EXPECT_TRUE(dialogos.textos().isEmpty());
    EXPECT_EQ(bitacora().size(), 1);
}

TEST_F(SectoresTest, LaClaveOficialDesconocidaSeVaciaYLuegoSeBuscaEnElCatalogo)
{
    // The official keys are in the local database, while the occupations are in the main one. The
    // key typed below, 1234567, is not the one added.
    dm->dbLocal().exec(QStringLiteral("INSERT INTO tActividades (Clave, Descripcion) VALUES (?, ?)"),
                       {QStringLiteral("8911014"), QStringLiteral("COMPRAVENTA DE JOYAS")});
    inserta(QStringLiteral("tSector"), {{"ClaveSector", "1500"}, {"Sector", "JOYERO"}});
    TfrmSector w;
    QStringList pedidas;
    w.obtenActividad = [&](const QString &texto, QString &clave, QString &descripcion) {
        pedidas << texto;
        clave = QStringLiteral("8911014");
        descripcion = QStringLiteral("COMPRAVENTA DE JOYAS");
        return true;
    };
    w.show();
    ASSERT_TRUE(w.IrAFila(w.modelo().rowForKey({QStringLiteral("1500")})));
    QTest::keyClicks(w.edClaveActividad, QStringLiteral("1234567"));
    // The unknown key does not stop the save: the occupation is stored, its key becomes NULL and a
    // message advises a search.
    ASSERT_TRUE(w.Graba(false));
    EXPECT_TRUE(
        valor(QStringLiteral("tSector"), kClaveActividad(), QStringLiteral("ClaveSector"), QStringLiteral("1500"))
            .isNull());
    EXPECT_EQ(dialogos.mensajes(), QStringList{QStringLiteral("La Clave Oficial de la Actividad\rno se encuentra en el "
                                                              "Catálogo de Claves.\r\rSe recomienda buscar la Clave "
                                                              "apropiada.")});
    // The answer has to be ready before events are processed, because the search and its question
    // run from the event loop, after Graba() has returned.
    dialogos.esperaConfirma(true, QStringLiteral("¿Desea re-emplazar la Descripción como esta escrita "
                                                 "actualmente:\rJOYERO\rcon la Actividad:\rCOMPRAVENTA DE JOYAS"));
    QCoreApplication::processEvents();
    // The search starts from the occupation's name, not from the rejected key. Accepting the
    // question stores both the catalogue's description and its key, with no further Graba() in the
    // test.
    EXPECT_EQ(pedidas, QStringList{QStringLiteral("JOYERO")});
    EXPECT_EQ(valor(QStringLiteral("tSector"), QStringLiteral("Sector"), QStringLiteral("ClaveSector"),
                    QStringLiteral("1500")),
              QStringLiteral("COMPRAVENTA DE JOYAS"));
    EXPECT_EQ(
        valor(QStringLiteral("tSector"), kClaveActividad(), QStringLiteral("ClaveSector"), QStringLiteral("1500")),
        QStringLiteral("8911014"));
}

TEST_F(SectoresTest, UnaOcupacionEnUsoNoSeBorra)
{
    inserta(QStringLiteral("tSector"), {{"ClaveSector", "1500"}, {"Sector", "JOYERO"}});
    inserta(QStringLiteral("tSector"), {{"ClaveSector", "1501"}, {"Sector", "PINTOR"}});
    // This customer of company 2 is enough to hold occupation 1500, and the next case is held from
    // company 1, so the check spans companies. Having no ApellidoPaterno, she appears in the
    // expected message as ANA alone.
    inserta(QStringLiteral("tCliente"), {{"NumEmp", 2},
                                         {"ClaveCliente", "10000001"},
                                         {"Nombre", "ANA"},
                                         {"ApellidoMaterno", "SOLIS"},
                                         {"ClaveSector", "1500"}});
    // Shares key 10000001 with ANA in the other company, and his own sector is 1000. Occupation
    // 1501 is therefore held by the tActividades row, and naming LUIS needs NumEmp matched along
    // with ClaveCliente.
    inserta(QStringLiteral("tCliente"), {{"NumEmp", 1},
                                         {"ClaveCliente", "10000001"},
                                         {"Nombre", "LUIS"},
                                         {"ApellidoPaterno", "PAZ"},
                                         {"ApellidoMaterno", "MORA"},
                                         {"ClaveSector", "1000"}});
    inserta(QStringLiteral("tActividades"), {{"NumEmp", 1}, {"ClaveCliente", "10000001"}, {"ClaveSector", "1501"}});
    const QString inicio =
        QStringLiteral("No es posible borrar la Ocupación, Profesión, Actividad o Giro del Negocio:\r");
    struct Caso
    {
        QString clave, mensaje;
    };
    for (const Caso &c : {Caso{"1500", inicio + "JOYERO\rporque se utiliza en el Usuario\rANA\ren la Empresa: 2"},
                          Caso{"1501", inicio + "PINTOR\rporque se utiliza en el Usuario\rLUIS PAZ MORA\ren la "
                                                "Empresa: 1"}}) {
        const qsizetype desde = dialogos.mensajes().size();
        TfrmSector w;
        w.show();
        ASSERT_TRUE(w.IrAFila(w.modelo().rowForKey({c.clave})));
        w.Borra();
        EXPECT_EQ(dialogos.mensajes().mid(desde), QStringList{c.mensaje});
    }
    EXPECT_EQ(cuenta(QStringLiteral("tSector"), QStringLiteral("ClaveSector IN ('1500', '1501')")), 2);
    EXPECT_TRUE(bitacora().isEmpty());
}

TEST_F(SectoresTest, ElNumeroDeUnGrupoNuevo)
{
    // Fills 10 to 42, so the next number is 43, one above the highest.
    for (qint64 n = 10; n <= 42; ++n)
        grupo(n, QStringLiteral("G%1").arg(n));
    EXPECT_EQ(agregaGrupo(QStringLiteral("MAYORISTAS")), QStringLiteral("43"));
    EXPECT_EQ(
        valor(QStringLiteral("tDivisas"), QStringLiteral("DivisaRel"), QStringLiteral("NumeroDivisa"), 43).toInt(), -1);
    EXPECT_EQ(
        valor(QStringLiteral("tDivisas"), QStringLiteral("CotizVenta"), QStringLiteral("NumeroDivisa"), 43).toDouble(),
        1.0);
    EXPECT_EQ(valor(QStringLiteral("tDivisas"), QStringLiteral("ClaveGrupo"), QStringLiteral("NumeroDivisa"), 43),
              QStringLiteral("1009"));

    // Gaps such as 44 are not reused: the next number is again one above the highest. The
    // comparison has to be numeric; as text, "99" ranks above "150" and would lead to 100 instead
    // of 151.
    grupo(99, QStringLiteral("G99"));
    grupo(150, QStringLiteral("G150"));
    EXPECT_EQ(agregaGrupo(QStringLiteral("FRONTERA")), QStringLiteral("151"));
}

TEST_F(SectoresTest, UnGrupoEnUsoNoSeBorra)
{
    grupo(20, QStringLiteral("CASAS"));
    grupo(21, QStringLiteral("HOTELES"));
    grupo(22, QStringLiteral("AGENCIAS"));
    inserta(QStringLiteral("tCliente"),
            {{"NumEmp", 1}, {"ClaveCliente", "10000001"}, {"Nombre", "EVA"}, {"NumeroDivisa", 21}});
    inserta(QStringLiteral("tProces"),
            {{"NumEmp", dm->EmpresaActiva}, {"Tipo", "C"}, {"Folio", 815}, {"NumeroDivisa", 20}});
    inserta(QStringLiteral("tProces"),
            {{"NumEmp", dm->EmpresaActiva + 1}, {"Tipo", "V"}, {"Folio", 9}, {"NumeroDivisa", 22}});
    struct Caso
    {
        qint64 numero;
        QString mensaje;
    };
    // Group 7 is not inserted by this test: it is already in the catalogue and is refused as
    // basic, though no row added here uses it.
    for (const Caso &c :
         {Caso{7, "No es posible borrar el Grupo: \rUsuarios Diversos\rporque es básico para el Sistema."},
          Caso{21, "No es posible borrar el Grupo: \rHOTELES\rporque se utiliza en el Usuario\rEVA"},
          Caso{20, "No es posible borrar el Grupo: CASAS\rporque se tiene registrada la operación de Compra\rcon el "
                   "Folio : 815"}}) {
        const qsizetype desde = dialogos.mensajes().size();
        TfrmGpoCltes w;
        w.show();
        ASSERT_TRUE(w.IrAFila(w.modelo().rowForKey({c.numero})));
        w.Borra();
        EXPECT_EQ(dialogos.mensajes().mid(desde), QStringList{c.mensaje});
    }
    EXPECT_TRUE(bitacora().isEmpty());

    // Another company's operation does not hold it.
    TfrmGpoCltes w;
    w.show();
    ASSERT_TRUE(w.IrAFila(w.modelo().rowForKey({22})));
    // No question was prepared for the three refused groups; a group that is free asks before it
    // is deleted, and needs the answer ready.
    dialogos.esperaConfirma(true, QStringLiteral("¿ Esta seguro de querer borrar el Grupo: \rAGENCIAS ?"));
    w.Borra();
    EXPECT_EQ(cuenta(QStringLiteral("tDivisas"), QStringLiteral("NumeroDivisa = 22")), 0);
    EXPECT_EQ(bitacora().size(), 1);
}

} // namespace
