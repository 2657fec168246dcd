/*
 * Works the group window and the holiday window through Nuevo, typed fields, Graba and Borra, and
 * checks the rows, messages and log lines they leave. A group and its concept in tConcep are
 * created, renamed and deleted together, so the group tests follow both tables. The holiday tests
 * look at how operations on or after a date block it, and at how a date is changed or picked. Rows
 * are looked up by key rather than by position. The holiday tests build their dates in the current
 * year, so weekday expectations have to be computed.
 */
#include "catalogo_fixture.h"

#include "shell/calendar.h"
#include "shell/diasno.h"
#include "shell/grupos.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ventanasprueba.h"

namespace {

// The helpers read the two linked tables directly, so the checks do not depend on what the window
// displays.
class GruposTest : public cattest::CatalogoTest
{
protected:
    QVariant grupo(const QString &clave, const QString &campo)
    {
        // A column name cannot be bound as a parameter, so campo is pasted into the statement and
        // must be a literal column name. The key is bound. The result is invalid when no such
        // group exists, which the deletion test relies on.
        return dm->dbMain().scalar(QStringLiteral("SELECT %1 FROM tGrupos WHERE ClaveGrupo = ?").arg(campo), {clave});
    }
    // Takes the key as a QVariant so that the value read by grupo() can be passed on without
    // conversion.
    QVariant concepto(const QVariant &clave)
    {
        return dm->dbMain().scalar(QStringLiteral("SELECT Concepto FROM tConcep WHERE ClaveConcepto = ?"), {clave});
    }
    bool agrega(TfrmGrupos &w, const QString &nombre)
    {
        // Only the name is typed; the group key and the concept are supplied along the way.
        w.Nuevo();
        QTest::keyClicks(w.edGrupo, nombre);
        return w.Graba(false);
    }
};

// Three groups in a row get the keys 2000, 2001 and 2002, and the first one's concept gets 10063.
// The last part makes the group insert fail, to show that the concept goes with it.
TEST_F(GruposTest, ElPrimerGrupoDeLaCasaEs2000YTraeSuConceptoEnLaMismaTransaccion)
{
    TfrmGrupos w;
    w.show();
    ASSERT_TRUE(agrega(w, QStringLiteral("Monedas de Plata")));
    ASSERT_TRUE(agrega(w, QStringLiteral("Onzas")));
    ASSERT_TRUE(agrega(w, QStringLiteral("Lingotes")));
    EXPECT_EQ(grupo(QStringLiteral("2002"), QStringLiteral("Grupo")).toString(), QStringLiteral("Lingotes"));
    EXPECT_EQ(grupo(QStringLiteral("2000"), QStringLiteral("InstMonet")).toString(), QStringLiteral("01"));
    const QVariant clave = grupo(QStringLiteral("2000"), QStringLiteral("ClaveConcepto"));
    EXPECT_EQ(clave.toString(), QStringLiteral("10063"));
    EXPECT_EQ(concepto(clave).toString(), QStringLiteral("Monedas de Plata"));
    // Folds two flags into one number: 1 means Directo is set and Resultados is not. Resultados
    // alone would give 2, and both would give 3.
    EXPECT_EQ(
        dm->dbMain()
            .scalar(QStringLiteral("SELECT Directo + 2 * Resultados FROM tConcep WHERE ClaveConcepto = ?"), {clave})
            .toInt(),
        1);
    const QStringList lineas = bitacora();
    // Each new group logs two lines, its concept first and then itself, so three groups give six.
    ASSERT_EQ(lineas.size(), 6);
    EXPECT_TRUE(
        lineas[0].contains(QStringLiteral("\"0\",\"tConcep\",\"PrimaryKey\",\"1\",\"ClaveConcepto\",\"10063\"")));
    EXPECT_TRUE(lineas[1].contains(QStringLiteral("\"0\",\"tGrupos\",\"PrimaryKey\",\"1\",\"ClaveGrupo\",\"2000\"")));

    // A group the database refuses leaves no concept behind.
    if (esPostgres())
        return;
    // RAISE(ABORT) is SQLite trigger syntax, hence the early return for PostgreSQL. The trigger
    // refuses the group, not the concept, so finding no concept afterwards shows that both are
    // undone together.
    dm->dbMain().exec(QStringLiteral("CREATE TRIGGER rehusa BEFORE INSERT ON tGrupos WHEN NEW.Grupo = 'Sin clave' "
                                     "BEGIN SELECT RAISE(ABORT, 'rehusado'); END"));
    w.Nuevo();
    QTest::keyClicks(w.edGrupo, QStringLiteral("Sin clave"));
    EXPECT_FALSE(w.Graba(false));
    // The refused entry stays open, so the typed name is not lost.
    EXPECT_TRUE(w.editando());
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT COUNT(*) FROM tConcep WHERE Concepto = 'Sin clave'")).toInt(),
              0);
}

// Follows one concept key through a rename and a deletion: the rename must change the text under
// the same key, and the deletion must remove both rows.
TEST_F(GruposTest, RenombrarRenombraSuConceptoYBorrarLoBorra)
{
    TfrmGrupos w;
    w.show();
    ASSERT_TRUE(agrega(w, QStringLiteral("Monedas")));
    const QVariant clave = grupo(QStringLiteral("2000"), QStringLiteral("ClaveConcepto"));
    ASSERT_TRUE(w.IrAFila(w.modelo().rowForKey({QStringLiteral("2000")})));
    // Selecting the old name makes the typed one replace it instead of being added to it.
    w.edGrupo->selectAll();
    QTest::keyClicks(w.edGrupo, QStringLiteral("Monedas de Oro"));
    // The box starts unmarked for this new group, so one click stores 1 in EsProducto.
    w.chEsProducto->click();
    ASSERT_TRUE(w.Graba(false));
    EXPECT_EQ(concepto(clave).toString(), QStringLiteral("Monedas de Oro"));
    EXPECT_EQ(grupo(QStringLiteral("2000"), QStringLiteral("EsProducto")).toInt(), 1);

    dialogos.esperaConfirma(true, QStringLiteral("¿ Esta seguro de querer borrar el Grupo: \rMonedas de Oro ?"));
    w.Borra();
    dialogos.verifica();
    EXPECT_FALSE(grupo(QStringLiteral("2000"), QStringLiteral("Grupo")).isValid());
    EXPECT_FALSE(concepto(clave).isValid());
    const QStringList lineas = bitacora();
    ASSERT_EQ(lineas.size(), 6);
    EXPECT_TRUE(lineas[4].contains(QStringLiteral("\"1\",\"tConcep\",\"PrimaryKey\"")));
    EXPECT_TRUE(lineas[5].contains(QStringLiteral("\"1\",\"tGrupos\",\"PrimaryKey\"")));
}

// Two separate links block a deletion: group 2000 is used directly by a currency, while group 2001
// is free but its concept appears in an operation.
TEST_F(GruposTest, BorradoRehusadoPorUnaDivisaOPorOperacionesDeSuConcepto)
{
    // Inserted by SQL rather than through the window, so that the group and concept keys are known
    // in advance.
    dm->dbMain().exec(QStringLiteral("INSERT INTO tGrupos (ClaveGrupo, Grupo, ClaveConcepto) VALUES "
                                     "('2000', 'Oro', '10070'), ('2001', 'Plata', '10071')"));
    dm->dbMain().exec(QStringLiteral("INSERT INTO tConcep (ClaveConcepto, Concepto, Directo, Resultados) VALUES "
                                     "('10070', 'Oro', 1, 0), ('10071', 'Plata', 1, 0)"));
    inserta(QStringLiteral("tDivisas"), {{"NumeroDivisa", 300}, {"Divisa", "Centenario"}, {"ClaveGrupo", "2000"}});
    inserta(QStringLiteral("tProces"), {{"NumEmp", 1}, {"Folio", 4}, {"Tipo", "C"}, {"ClaveConcepto", "10071"}});
    TfrmGrupos w;
    w.show();
    ASSERT_TRUE(w.IrAFila(w.modelo().rowForKey({QStringLiteral("2000")})));
    w.Borra();
    ASSERT_TRUE(w.IrAFila(w.modelo().rowForKey({QStringLiteral("2001")})));
    w.Borra();
    // The whole list is compared, so the order matters and any extra message fails the test. The
    // operation's type "C" is shown to the user as Compra.
    EXPECT_EQ(
        dialogos.mensajes(),
        (QStringList{QStringLiteral("No es posible borrar el Grupo\rOro\rporque se utiliza en la Divisa\rCentenario"),
                     QStringLiteral("No es posible borrar el Grupo\rPlata\rporque su Concepto se utilizó en la "
                                    "operación No. 4 de Compra")}));
    // Both seeded concepts must remain; a deletion that removed the concept before checking the
    // group would show up here.
    EXPECT_EQ(
        dm->dbMain().scalar(QStringLiteral("SELECT COUNT(*) FROM tConcep WHERE ClaveConcepto >= '10070'")).toInt(), 2);
    EXPECT_EQ(w.modelo().rowForKey({QStringLiteral("1003")}), -1); // bank groups are not listed
}

using DiasNoTest = GruposTest;

// DiasNoTest is an alias of GruposTest, so these tests share its fixture but are reported under
// their own suite name. This one checks that operations block both adding and removing a holiday,
// whichever company they belong to.
TEST_F(DiasNoTest, UnFeriadoNoPuedeCaerEnOAntesDeUnaOperacion)
{
    const int anio = QDate::currentDate().year();
    // A default QDate is invalid, so dm holds no working date during the test.
    dm->FechaTrabajo = QDate();
    inserta(QStringLiteral("tMovtos"), {{"NumEmp", 4}, {"Folio", 1}, {"Fecha", QDate(anio, 3, 5)}});
    TfrmDiasNo w;
    w.show();
    const auto agrega = [&](const QDate &fecha, const QString &descripcion) {
        w.Nuevo();
        QTest::keyClicks(w.edFecha, fecha.toString(QStringLiteral("dd/MM/yyyy")));
        QTest::keyClicks(w.edDescrpcion, descripcion);
        return w.Graba(false);
    };
    // Graba returns true although the holiday is refused. The refusal shows in the message and in
    // the closed entry, and the single log line expected later belongs to the second holiday.
    EXPECT_TRUE(agrega(QDate(anio, 3, 5), QStringLiteral("Mismo dia")));
    EXPECT_FALSE(w.editando());
    EXPECT_EQ(dialogos.mensajes(),
              QStringList{QStringLiteral("No es posible agregar o modificar el Día No Laboral\rporque existen "
                                         "Operaciones en la Empresa No. 4\rposteriores a la Fecha: %1")
                              .arg(QDate(anio, 3, 5).toString(QStringLiteral("dd/MM/yyyy")))});
    const QDate miercoles(anio, 3, 6);
    // Sunday is 7 in Qt and Wednesday 3. In 2024 the 6th is a Wednesday, so (3 - 3 + 7) % 7 adds 0
    // days. In 2025 it is a Thursday, so (3 - 4 + 7) % 7 adds 6 and gives the 12th. The result
    // always falls after the operation of the 5th.
    const QDate dia = miercoles.addDays((3 - miercoles.dayOfWeek() + 7) % 7); // the first Wednesday from the 6th
    ASSERT_TRUE(agrega(dia, QStringLiteral("Feriado")));
    const int fila = w.modelo().rowForKey({dia});
    ASSERT_GE(fila, 0);
    // Choosing a Wednesday above keeps this weekday name the same whatever year the test runs in.
    EXPECT_EQ(w.modelo().index(fila, 3).data().toString(), QStringLiteral("Miércoles"));
    EXPECT_EQ(w.modelo().index(fila, 2).data().toString(), QStringLiteral("Sí"));
    const QStringList lineas = bitacora();
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_TRUE(lineas[0].contains(QStringLiteral("\"0\",\"tDiasNo\",\"PrimaryKey\",\"1\",\"Fecha\"")));

    // Once an operation falls after it, the holiday stays.
    inserta(QStringLiteral("tProces"), {{"NumEmp", 2}, {"Folio", 9}, {"Fecha", dia.addDays(1)}});
    ASSERT_TRUE(w.IrAFila(fila));
    // This time the blocking row is in tProces and belongs to company 2, so both operation tables
    // are consulted, not just tMovtos.
    w.Borra();
    EXPECT_EQ(dialogos.mensajes().constLast(),
              QStringLiteral("No es posible borrar el Día No Laboral\rporque existen Operaciones en la Empresa No. "
                             "2\rposteriores a la Fecha: %1")
                  .arg(dia.toString(QStringLiteral("dd/MM/yyyy"))));
    // The tMovtos row of the 5th stays, but it is earlier than the holiday and so does not block
    // the deletion.
    dm->dbMain().exec(QStringLiteral("DELETE FROM tProces"));
    dialogos.esperaConfirma(true, QStringLiteral("¿ Esta seguro de querer borrar el Día no Laboral: \r%1 Feriado ?")
                                      .arg(dia.toString(QStringLiteral("dd/MM/yyyy"))));
    w.Borra();
    dialogos.verifica();
    EXPECT_EQ(cuenta(QStringLiteral("tDiasNo")), 0);
    // One line for the accepted insert and one for the deletion; the refused attempts logged
    // nothing.
    EXPECT_EQ(bitacora().size(), 2);
}

} // namespace

namespace {

// The panel of rest days is shown only when there is an active company. The first window, with
// none, is closed off in its own scope before the company is added.
TEST_F(DiasNoTest, ElPanelMuestraLosDiasDeDescansoDeLaEmpresaActiva)
{
    {
        TfrmDiasNo w;
        // A child widget reports itself invisible until its window is shown, so without this call
        // the check below would pass for the wrong reason.
        w.show();
        EXPECT_FALSE(w.gbDiasSem->isVisible());
    }
    // The first and last positions of the mask are marked, which are Sunday and Saturday.
    inserta(QStringLiteral("tEmpresa"),
            {{"NumEmp", 1}, {"Empresa", "Casa de Cambio del Norte"}, {"DiasSemNo", "1000001"}});
    dm->EmpresaActiva = 1;
    TfrmDiasNo w;
    w.show();
    EXPECT_TRUE(w.gbDiasSem->isVisible());
    EXPECT_EQ(w.gbDiasSem->title(), QStringLiteral("Días de la Semana No Laborables de Casa de Cambio del Norte"));
    QStringList marcados;
    // The boxes are read in week order starting on Sunday, which fixes the order of the expected
    // list.
    for (QCheckBox *c : w.chDias) {
        if (c->isChecked())
            marcados << c->text();
    }
    EXPECT_EQ(marcados, (QStringList{QStringLiteral("Domingo"), QStringLiteral("Sábado")}));
}

} // namespace

namespace {

// The date is the key of a holiday, so editing it must move the existing row from the 16th to the
// 15th. Storing it as a new row would leave two.
TEST_F(DiasNoTest, CambiarLaFechaMueveElFeriado)
{
    const int anio = QDate::currentDate().year();
    dm->FechaTrabajo = QDate();
    inserta(QStringLiteral("tDiasNo"), {{"Fecha", QDate(anio, 9, 16)}, {"Descrpcion", "Independencia"}});
    TfrmDiasNo w;
    w.show();
    ASSERT_TRUE(w.IrAFila(w.modelo().rowForKey({QDate(anio, 9, 16)})));
    w.edFecha->selectAll();
    QTest::keyClicks(w.edFecha, QDate(anio, 9, 15).toString(QStringLiteral("dd/MM/yyyy")));
    ASSERT_TRUE(w.Graba(false)) << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(cuenta(QStringLiteral("tDiasNo")), 1);
    // The date is bound as ISO text, year first, unlike the day-first text typed in the window.
    EXPECT_EQ(
        cuenta(QStringLiteral("tDiasNo"), QStringLiteral("Fecha = ?"), {QDate(anio, 9, 15).toString(Qt::ISODate)}), 1);
}

} // namespace

namespace {

TEST_F(DiasNoTest, ElBotonDeLaFechaAbreElCalendario)
{
    const int anio = QDate::currentDate().year();
    dm->FechaTrabajo = QDate();
    TfrmDiasNo w;
    w.show();
    // Has to exist before the click: the lambda works the calendar while click() is still running,
    // and the checks right after it expect the date to be chosen already.
    shelltest::AlMostrarse<TfrmCalendar> calendario([&](TfrmCalendar &c) {
        EXPECT_EQ(c.DameFecha(), QDate::currentDate()); // an empty field: today
        c.PonFecha(QDate(anio, 5, 1));
        // Accepting is what carries the chosen 1 May back into the date field.
        c.btAceptar->click();
    });
    w.btFecha->click();
    EXPECT_EQ(calendario.veces(), 1);
    EXPECT_EQ(w.edFecha->text(), QDate(anio, 5, 1).toString(QStringLiteral("dd/MM/yyyy")));
    QTest::keyClicks(w.edDescrpcion, QStringLiteral("Dia del Trabajo"));
    // No operations were added in this test, so nothing stands in the way of the date and the save
    // must succeed.
    ASSERT_TRUE(w.Graba(false)) << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(cuenta(QStringLiteral("tDiasNo"), QStringLiteral("Fecha = ?"), {QDate(anio, 5, 1).toString(Qt::ISODate)}),
              1);
}

} // namespace
