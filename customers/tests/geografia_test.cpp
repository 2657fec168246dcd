/*
 * Works the windows that maintain countries, states and cities, and the picker of official
 * localities, on the database, dialogues and journal that the base fixture provides. A test puts
 * rows straight into the tables, moves a window to one of them or starts a new one, edits, saves
 * or deletes, and then compares the tables, the messages and the journal lines with what is
 * expected. Answers to questions are registered before the action that asks them. For the refusals
 * the tables matter as much as the message, since the row has to be there still.
 */
#include "shell/tests/catalogo_fixture.h"

#include "core/schema/esquema.h"
#include "customers/catalogooficial.h"
#include "customers/geografia.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Country 100 and the states are there before a test begins, which is why the first country added
// by a test gets 101 and ciudad can use state 114.
class GeografiaTest : public cattest::CatalogoTest
{
protected:
    // Table and column names cannot be bound as parameters, so they are put into the text of the
    // statement; the key is bound.
    QVariant valor(const QString &tabla, const QString &campo, const QString &donde, const QVariant &clave)
    {
        return dm->dbMain().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(campo, tabla, donde), {clave});
    }
    // Goes into the local database, not the main one that valor reads. The state is JALISCO for
    // each row, also for keys that begin with 09.
    void localidad(const QString &clave, const QString &nombre)
    {
        dm->dbLocal().exec(QStringLiteral("INSERT INTO tLocalidades (Clave, Localidad, Estado) VALUES (?, ?, ?)"),
                           {clave, nombre, QStringLiteral("JALISCO")});
    }
    // Typed as a person would, letters outside ASCII too.
    static void escribe(QLineEdit *edit, const QString &texto)
    {
        // setText emits textChanged but not textEdited, so the signal for typing is emitted by
        // hand. The text is added to what the field holds, not put in its place.
        edit->setText(edit->text() + texto);
        emit edit->textEdited(edit->text());
    }
    // Returns the key found under the name exactly as passed. If the window stored another
    // spelling, or refused, the result is empty; one test below relies on that.
    QString agregaPais(TfrmPaises &w, const QString &nombre)
    {
        w.Nuevo();
        escribe(w.edPais, nombre);
        w.Graba(false);
        return valor(QStringLiteral("tPaises"), QStringLiteral("ClavePais"), QStringLiteral("Pais"), nombre).toString();
    }
    void ciudad(const QString &clave, const QString &nombre)
    {
        inserta(QStringLiteral("tCiudad"), {{"ClaveCiudad", clave}, {"Ciudad", nombre}, {"ClaveEstado", "114"}});
    }
    QString fecha() const { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }
};

TEST_F(GeografiaTest, LasClavesNuevasSeTomanComoNumeros)
{
    struct Caso
    {
        QStringList existentes;
        QString esperada;
    };
    // As numbers, the highest of 57 and 150 is 150 and the next key is 151; as text, "57" would
    // come last and give 58. With 57 alone, or no row, the numbering starts at 100.
    for (const Caso &c : {Caso{{}, "100"}, Caso{{"57"}, "100"}, Caso{{"57", "150"}, "151"}}) {
        dm->dbMain().exec(QStringLiteral("DELETE FROM tPaises"));
        for (const QString &k : c.existentes)
            inserta(QStringLiteral("tPaises"), {{"ClavePais", k}, {"Pais", QStringLiteral("P") + k}});
        TfrmPaises w;
        w.show();
        EXPECT_EQ(agregaPais(w, QStringLiteral("NUEVO")), c.esperada) << c.existentes.join(u',').toStdString();
    }

    dm->dbMain().exec(QStringLiteral("DELETE FROM tEstados"));
    {
        // The block closes this window before the one for cities opens, and leaves TEXAS as the
        // single state, which index 0 of cbEstado picks below.
        TfrmEstados w;
        w.show();
        w.Nuevo();
        QTest::keyClicks(w.edEstado, QStringLiteral("TEXAS"));
        w.cbPais->setCurrentIndex(0);
        ASSERT_TRUE(w.Graba(false)) << dialogos.textos().join(u'|').toStdString();
        EXPECT_EQ(valor(QStringLiteral("tEstados"), QStringLiteral("ClaveEstado"), QStringLiteral("Estado"),
                        QStringLiteral("TEXAS")),
                  QStringLiteral("100"));
        // Journalled by the data module's rules of the table, without the fields shown beside it.
        const QString linea = bitacora().value(bitacora().size() - 1);
        EXPECT_TRUE(linea.contains(QStringLiteral("\"tEstados\",\"PrimaryKey\",\"1\",\"ClaveEstado\",\"100\"")))
            << linea.toStdString();
        EXPECT_FALSE(linea.contains(QStringLiteral("NombrePais")));
        EXPECT_FALSE(linea.contains(QStringLiteral("ClaveYDesc")));
    }
    TfrmCiudades w;
    w.show();
    w.Nuevo();
    QTest::keyClicks(w.edCiudad, QStringLiteral("AUSTIN"));
    w.cbEstado->setCurrentIndex(0);
    ASSERT_TRUE(w.Graba(false)) << dialogos.textos().join(u'|').toStdString();
    // Cities count from 1000, not from 100, when the table is empty.
    EXPECT_EQ(valor(QStringLiteral("tCiudad"), QStringLiteral("ClaveCiudad"), QStringLiteral("Ciudad"),
                    QStringLiteral("AUSTIN")),
              QStringLiteral("1000"));
}

TEST_F(GeografiaTest, UnPaisRepetidoSinAcentosSeRehusaYQuedaEnElExistente)
{
    inserta(QStringLiteral("tPaises"), {{"ClavePais", "101"}, {"Pais", "PERU"}});
    inserta(QStringLiteral("tPaises"), {{"ClavePais", "102"}, {"Pais", "ESPAÑA"}});
    TfrmPaises w;
    w.show();
    w.Nuevo();
    // "perú" is turned into capitals and loses its accent, so it equals PERU. The window drops the
    // new row and settles on the one already there, 101.
    escribe(w.edPais, QStringLiteral("perú"));
    w.Graba(false);
    EXPECT_EQ(dialogos.mensajes(),
              QStringList{QStringLiteral("El País: \rPERU\rya se encuentra en la lista\rcon el Número: 101")});
    EXPECT_FALSE(w.editando());
    EXPECT_EQ(w.tabla().text(QStringLiteral("ClavePais")), QStringLiteral("101"));
    EXPECT_EQ(w.lbClave->text(), QStringLiteral("101"));
    // The fixture's own 100 and the two inserted above: nothing was added.
    EXPECT_EQ(cuenta(QStringLiteral("tPaises")), 3);

    // The accents go, "Ñ" stays.
    EXPECT_EQ(agregaPais(w, QStringLiteral("ÁÑÉ")), QString());
    // agregaPais searched for the name as typed and found nothing; the row is stored as AÑE, with
    // 103, the key after 102.
    EXPECT_EQ(
        valor(QStringLiteral("tPaises"), QStringLiteral("ClavePais"), QStringLiteral("Pais"), QStringLiteral("AÑE"))
            .toString(),
        QStringLiteral("103"));
}

TEST_F(GeografiaTest, LaLineaDeBitacoraDeUnPaisYDeUnaCiudadBorrada)
{
    {
        TfrmPaises w;
        w.show();
        w.Nuevo();
        // The comma and the quotes try the journal's quoting: the comma stays inside the quoted
        // value and each quote is doubled.
        QTest::keyClicks(w.edPais, QStringLiteral("CHILE, \"REP\""));
        QTest::keyClicks(w.edCodigoTelInt, QStringLiteral("56"));
        ASSERT_TRUE(w.Graba(false));
    }
    // Inserted without a window, the city leaves no journal line of its own, so the list below has
    // two lines and not three.
    ciudad(QStringLiteral("1000"), QStringLiteral("GUADALAJARA"));
    {
        TfrmCiudades w;
        w.show();
        dialogos.esperaConfirma(true, QStringLiteral("borrar la Ciudad"));
        w.Borra();
    }
    EXPECT_EQ(cuenta(QStringLiteral("tCiudad")), 0);
    const QString f = fecha();
    // After the user comes "0" in the line of the added country and "1" in that of the deleted
    // city. Fields that nobody filled in are written too, as "False" or as empty text.
    EXPECT_EQ(bitacora(),
              (QStringList{QStringLiteral("\"%1\",\"ADMIN\",\"0\",\"tPaises\",\"PrimaryKey\",\"1\",\"ClavePais\","
                                          "\"101\",\"Index End\",\"ClavePais\",\"101\",\"Pais\",\"CHILE, "
                                          "\"\"REP\"\"\",\"CodigoTelInt\",\"56\",\"Sistema\",\"False\",\"AltoRiesgo\","
                                          "\"False\",\"ClaveISO\",\"\",\"ClavePaisUIF\",\"\"")
                               .arg(f),
                           QStringLiteral("\"%1\",\"ADMIN\",\"1\",\"tCiudad\",\"PrimaryKey\",\"1\",\"ClaveCiudad\","
                                          "\"1000\",\"Index End\",\"ClaveCiudad\",\"1000\",\"Ciudad\",\"GUADALAJARA\","
                                          "\"ClaveEstado\",\"114\",\"Lada\",\"\",\"ClaveLocalidad\",\"\","
                                          "\"AltoRiesgo\",\"False\"")
                               .arg(f)}));
}

TEST_F(GeografiaTest, LosBorradosRehusadosDejanLaFilaYNoEscribenBitacora)
{
    inserta(QStringLiteral("tPaises"), {{"ClavePais", "101"}, {"Pais", "PERU"}});
    inserta(QStringLiteral("tPaises"), {{"ClavePais", "102"}, {"Pais", "CHILE"}});
    inserta(QStringLiteral("tPaises"), {{"ClavePais", "103"}, {"Pais", "CUBA"}});
    // Each of the three countries is in use in a different way: 101 by this state, 102 as
    // ClavePais of the first customer and 103 as ClaveNacion of the second.
    inserta(QStringLiteral("tEstados"), {{"ClaveEstado", "200"}, {"Estado", "LIMA"}, {"ClavePais", "101"}});
    inserta(QStringLiteral("tCliente"), {{"NumEmp", 1},
                                         {"ClaveCliente", "10000001"},
                                         {"Nombre", "ANA"},
                                         {"ApellidoPaterno", "RUIZ"},
                                         {"ClaveNacion", "100"},
                                         {"ClavePais", "102"},
                                         {"ClaveCiudad", "1001"}});
    // This customer's row names no city; 1002 is tied to him through tDomicilios alone.
    inserta(QStringLiteral("tCliente"),
            {{"NumEmp", 1}, {"ClaveCliente", "10000002"}, {"Nombre", "LUIS"}, {"ClaveNacion", "103"}});
    inserta(QStringLiteral("tDomicilios"),
            {{"NumEmp", 1}, {"ClaveCliente", "10000002"}, {"Domicilio", "JUAREZ 1"}, {"ClaveCiudad", "1002"}});
    for (const char *k : {"1001", "1002", "1003"})
        ciudad(QString::fromLatin1(k), QStringLiteral("C") + QString::fromLatin1(k));
    inserta(QStringLiteral("tEmpresa"), {{"NumEmp", 9}, {"Empresa", "CAMBIOS DEL NORTE"}, {"ClaveCiudad", "1003"}});
    const QString empresa = QStringLiteral("CAMBIOS DEL NORTE");

    // The messages pile up over the whole test, so each step notes how many there are and looks at
    // those that come after.
    qsizetype desde = 0;
    const QString paisEnUso = QStringLiteral("No es posible borrar el País porque está en uso.");
    struct Caso
    {
        QString clave, mensaje;
    };
    // Country 100 is also the first customer's ClaveNacion, yet its message speaks of a basic
    // country: that check comes before the one for use.
    for (const Caso &c : {Caso{"100", "No es posible borrar un País básico para el Sistema."}, Caso{"101", paisEnUso},
                          Caso{"102", paisEnUso}, Caso{"103", paisEnUso}}) {
        desde = dialogos.mensajes().size();
        TfrmPaises w;
        w.show();
        ASSERT_TRUE(w.PosicionaEn(c.clave));
        w.Borra();
        EXPECT_EQ(dialogos.mensajes().mid(desde), QStringList{c.mensaje}) << c.clave.toStdString();
    }
    EXPECT_EQ(cuenta(QStringLiteral("tPaises")), 4);

    // The message ends with the holder's name: first name and surname joined by a space, and no
    // space left over for LUIS, who has no surname.
    const QString ciudadEnUso = QStringLiteral("No es posible borrar la Ciudad porque está en uso\ren el Usuario: ");
    for (const Caso &c :
         {Caso{"1001", ciudadEnUso + QStringLiteral("ANA RUIZ")}, Caso{"1002", ciudadEnUso + QStringLiteral("LUIS")},
          Caso{"1003",
               QStringLiteral("No es posible borrar la Ciudad porque está en uso\ren la Empresa: ") + empresa}}) {
        desde = dialogos.mensajes().size();
        TfrmCiudades w;
        w.show();
        ASSERT_TRUE(w.IrAFila(w.modelo().rowForKey({c.clave})));
        w.Borra();
        EXPECT_EQ(dialogos.mensajes().mid(desde), QStringList{c.mensaje}) << c.clave.toStdString();

        // The data module's own city table refuses the same.
        desde = dialogos.mensajes().size();
        db::Dataset compartida(dm->dbMain(), esquema::tabla(db::names::Main, QStringLiteral("tCiudad")));
        // PonEventos ties the module's rules to a dataset that no window owns. With them, remove
        // gives the message and throws Abortado, and the row stays.
        dm->PonEventos(QStringLiteral("tCiudad"), compartida);
        compartida.open();
        ASSERT_TRUE(compartida.locate(QStringLiteral("ClaveCiudad"), c.clave));
        EXPECT_THROW(compartida.remove(), TdmMain::Abortado);
        EXPECT_EQ(dialogos.mensajes().mid(desde), QStringList{c.mensaje});
    }
    EXPECT_EQ(cuenta(QStringLiteral("tCiudad")), 3);

    // A state that a city names, through the data module's rules of the table.
    desde = dialogos.mensajes().size();
    TfrmEstados estados;
    estados.show();
    ASSERT_TRUE(estados.IrAFila(estados.modelo().rowForKey({QStringLiteral("114")})));
    estados.Borra();
    EXPECT_EQ(dialogos.mensajes().mid(desde),
              QStringList{QStringLiteral("No es posible borrar el Estado o Provincia porque está en uso.")});
    EXPECT_EQ(cuenta(QStringLiteral("tEstados"), QStringLiteral("ClaveEstado = '114'")), 1);
    EXPECT_TRUE(bitacora().isEmpty());
}

TEST_F(GeografiaTest, ConElEnlaceCentralUnPaisGrabadoVaAlServidorYUnoBorradoNo)
{
    dm->Pref.UseSQL = 1;
    dm->Pref.SQLServerName = QStringLiteral("127.0.0.1,1"); // down: the statement waits in the queue
    TfrmPaises w;
    w.show();
    // The window stays on the row just saved, so Borra below acts on BELICE.
    ASSERT_EQ(agregaPais(w, QStringLiteral("BELICE")), QStringLiteral("101"));
    const QString enCola = QStringLiteral("InfoUpdate LIKE ?");
    const qint64 enviadas = cuenta(QStringLiteral("tNoEnvSQL"), enCola, {QStringLiteral("%tPaises%")});
    EXPECT_GT(enviadas, 0);
    dialogos.esperaConfirma(true, QStringLiteral("borrar el País: \rBELICE"));
    w.Borra();
    EXPECT_EQ(cuenta(QStringLiteral("tPaises"), QStringLiteral("ClavePais = '101'")), 0);
    // The filter is gone here: the whole queue must equal the earlier count for tPaises, so the
    // deletion queued nothing, under that table or another.
    EXPECT_EQ(cuenta(QStringLiteral("tNoEnvSQL")), enviadas);
}

TEST_F(GeografiaTest, UnaCiudadSoloSeGrabaConElBoton)
{
    ciudad(QStringLiteral("1000"), QStringLiteral("GUADALAJARA"));
    ciudad(QStringLiteral("1001"), QStringLiteral("ZAPOPAN"));
    TfrmCiudades w;
    w.show();
    ASSERT_TRUE(w.IrAFila(0));
    QTest::keyClicks(w.edCiudad, QStringLiteral(" CENTRO"));
    EXPECT_TRUE(w.editando());
    // Moving to another row throws the pending name away without a question, and city 1000 keeps
    // the name it had.
    ASSERT_TRUE(w.IrAFila(1));
    EXPECT_EQ(valor(QStringLiteral("tCiudad"), QStringLiteral("Ciudad"), QStringLiteral("ClaveCiudad"),
                    QStringLiteral("1000")),
              QStringLiteral("GUADALAJARA"));
    EXPECT_TRUE(dialogos.textos().isEmpty());

    ASSERT_TRUE(w.IrAFila(0));
    QTest::keyClicks(w.edCiudad, QStringLiteral(" CENTRO"));
    ASSERT_TRUE(w.Graba(false));
    EXPECT_EQ(valor(QStringLiteral("tCiudad"), QStringLiteral("Ciudad"), QStringLiteral("ClaveCiudad"),
                    QStringLiteral("1000")),
              QStringLiteral("GUADALAJARA CENTRO"));

    // The risk action stores at once.
    w.AlternaRiesgo();
    EXPECT_EQ(valor(QStringLiteral("tCiudad"), QStringLiteral("AltoRiesgo"), QStringLiteral("ClaveCiudad"),
                    QStringLiteral("1000"))
                  .toInt(),
              1);
}

TEST_F(GeografiaTest, UnaClaveDeLocalidadDesconocidaSeVaciaYSeAbreElSelector)
{
    localidad(QStringLiteral("14039001"), QStringLiteral("Guadalajara"));
    ciudad(QStringLiteral("1000"), QStringLiteral("GUADALAJARA"));
    TfrmCiudades w;
    QStringList pedidas;
    // Replaces the picker: it notes the text it is given and hands back a key and a name as if the
    // user had chosen them.
    w.obtenLocalidad = [&](const QString &texto, QString &clave, QString &nombre) {
        pedidas << texto;
        clave = QStringLiteral("14039001");
        nombre = QStringLiteral("Guadalajara");
        return true;
    };
    w.show();
    ASSERT_TRUE(w.IrAFila(0));
    QTest::keyClicks(w.edClaveLocalidad, QStringLiteral("99999999"));
    // Saving succeeds in spite of the unknown key: the field is stored as NULL and the message
    // just advises looking for another.
    ASSERT_TRUE(w.Graba(false));
    EXPECT_TRUE(valor(QStringLiteral("tCiudad"), QStringLiteral("ClaveLocalidad"), QStringLiteral("ClaveCiudad"),
                      QStringLiteral("1000"))
                    .isNull());
    EXPECT_EQ(dialogos.mensajes(), QStringList{QStringLiteral("La Clave Oficial de la Localidad\rno se encuentra en "
                                                              "el Catálogo de Claves.\r\rSe recomienda buscar la "
                                                              "Clave apropiada.")});
    EXPECT_TRUE(pedidas.isEmpty());                                // afterwards, not inside the store
    dialogos.esperaConfirma(false, QStringLiteral("re-emplazar")); // keep the city's own name
    // The opening of the picker was left for the event loop, which runs here. It is asked for the
    // city's name, and the key it returns is stored without another Graba.
    QCoreApplication::processEvents();
    EXPECT_EQ(pedidas, QStringList{QStringLiteral("GUADALAJARA")});
    EXPECT_EQ(valor(QStringLiteral("tCiudad"), QStringLiteral("ClaveLocalidad"), QStringLiteral("ClaveCiudad"),
                    QStringLiteral("1000")),
              QStringLiteral("14039001"));
    EXPECT_EQ(valor(QStringLiteral("tCiudad"), QStringLiteral("Ciudad"), QStringLiteral("ClaveCiudad"),
                    QStringLiteral("1000")),
              QStringLiteral("GUADALAJARA"));
}

TEST_F(GeografiaTest, UnEstadoDelSistemaNoCambia)
{
    dm->dbMain().exec(QStringLiteral("UPDATE tEstados SET Sistema = 1 WHERE ClaveEstado = ?"), {QStringLiteral("101")});
    TfrmEstados w;
    w.show();
    ASSERT_TRUE(w.IrAFila(w.modelo().rowForKey({QStringLiteral("101")})));
    QTest::keyClicks(w.edEstado, QStringLiteral("X"));
    // Going to another row and back gives a pending edit its chance to be stored before the table
    // is read.
    w.IrAFila(w.modelo().rowForKey({QStringLiteral("102")}));
    w.IrAFila(w.modelo().rowForKey({QStringLiteral("101")}));
    w.AlternaRiesgo();
    EXPECT_EQ(valor(QStringLiteral("tEstados"), QStringLiteral("Estado"), QStringLiteral("ClaveEstado"),
                    QStringLiteral("101")),
              QStringLiteral("AGUASCALIENTES"));
    EXPECT_EQ(valor(QStringLiteral("tEstados"), QStringLiteral("AltoRiesgo"), QStringLiteral("ClaveEstado"),
                    QStringLiteral("101"))
                  .toInt(),
              0);
    EXPECT_TRUE(dialogos.textos().isEmpty()) << dialogos.textos().join(u'|').toStdString();
    EXPECT_TRUE(bitacora().isEmpty());
}

// Adds four localities. Two of them hold "50%" and "500" in their names, so a search for "50%"
// that took the sign as a wildcard would find both instead of one.
class SelectorTest : public GeografiaTest
{
protected:
    void SetUp() override
    {
        GeografiaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        localidad(QStringLiteral("14039001"), QStringLiteral("Guadalajara"));
        localidad(QStringLiteral("14120001"), QStringLiteral("Zapopan"));
        localidad(QStringLiteral("09000050"), QStringLiteral("Colonia 50% Norte"));
        localidad(QStringLiteral("09000051"), QStringLiteral("Colonia 500 Sur"));
    }
    QStringList claves(SelectorOficial &s)
    {
        QStringList c;
        for (int i = 0; i < s.modelo().rowCount(); ++i)
            c << s.modelo().keyAt(i).value(0).toString();
        return c;
    }
};

TEST_F(SelectorTest, BuscaPorClaveYPorParteDelNombre)
{
    TfrmGetLocalidad s;
    s.show();
    s.edBuscar->setText(QStringLiteral("14120001"));
    s.Busca();
    // A full key moves to its row and leaves the four rows in place, with no message.
    EXPECT_EQ(s.lista().text(QStringLiteral("Localidad")), QStringLiteral("Zapopan"));
    EXPECT_EQ(claves(s).size(), 4);
    EXPECT_TRUE(dialogos.textos().isEmpty());

    // Contained but not at the beginning: the narrowed list, with the note; "%" is no wildcard.
    const QString nota = QStringLiteral("\r\rSe muestran las que contienen parte de la información buscada.");
    s.edBuscar->setText(QStringLiteral("50%"));
    s.Busca();
    EXPECT_EQ(claves(s), QStringList{QStringLiteral("09000050")});
    s.edBuscar->setText(QStringLiteral("norte"));
    s.Busca();
    EXPECT_EQ(claves(s), QStringList{QStringLiteral("09000050")});
    EXPECT_EQ(dialogos.mensajes(), (QStringList{QStringLiteral("No se encontró la Localidad: 50%") + nota,
                                                QStringLiteral("No se encontró la Localidad: norte") + nota}));

    const qsizetype desde = dialogos.mensajes().size();
    s.edBuscar->setText(QStringLiteral("Tijuana"));
    s.Busca();
    // Nothing contains the text: the message comes without the note and the list is full again.
    EXPECT_EQ(dialogos.mensajes().mid(desde), QStringList{QStringLiteral("No se encontró la Localidad: Tijuana")});
    EXPECT_EQ(claves(s).size(), 4);

    // Takes the key of the current row, even after a search with no result.
    s.Selecciona();
    EXPECT_FALSE(s.clave.isEmpty());
}

} // namespace
