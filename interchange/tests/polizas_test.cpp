// The journal policy of a day: the line-building rule over hand-made rows, and the day's window
// printing, generating into tPolizas and writing the ContPaq text file.
#include "interchange/polizadia.h"
#include "interchange/polizas.h"
#include "poliza_fixture.h"

#include "common/inifile.h"
#include "core/operacionesperiodo.h"
#include "core/tests/dbtest.h"

#include <QLineEdit>
#include <QProcess>
#include <QTableView>

namespace {

using namespace polizatest;
using Polizas::Linea;
using Polizas::Movimiento;

// A row of the work table; `grupo` "1000" is the foreign currencies' (concept "10001"), "1001"
// the pesos'.
Movimiento fila(int divisa, const char *tipo, double cantidad, double cotizacion, const char *concepto,
                const char *clave, bool caja = true, bool sistema = false, int lugar = 1)
{
    Movimiento m;
    m.numeroDivisa = divisa;
    m.tipo = QString::fromLatin1(tipo);
    m.cantidad = cantidad;
    m.cotizacion = cotizacion;
    m.concepto = QString::fromUtf8(concepto);
    m.claveConcepto = QString::fromLatin1(clave);
    m.lugarEnRpt = lugar;
    m.sistema = sistema;
    m.afectaCaja = caja;
    // Currency number 0 alone makes a row a peso row, and the group's key and concept follow from
    // it.
    m.grupoPesos = divisa == 0;
    m.claveGrupo = m.grupoPesos ? QStringLiteral("1001") : QStringLiteral("1000");
    m.conceptoGrupo = m.grupoPesos ? QStringLiteral("10000") : QStringLiteral("10001");
    return m;
}

// Flattens lines to text with amounts at two decimals, so a failed comparison prints readable rows
// and differences beyond the cents do not count.
QStringList texto(const QList<Linea> &lineas)
{
    QStringList r;
    for (const Linea &l : lineas)
        r << QStringLiteral("%1|%2|%3|%4|%5")
                 .arg(l.numeroMovto)
                 .arg(l.claveConcepto, l.tipoMovto)
                 .arg(l.numeroDivisa)
                 .arg(l.cantidad, 0, 'f', 2);
    return r;
}

// Feeds hand-made rows to ArmaLineas without a database. Each currency or expense line comes
// first, and the cash concept 10000 then closes the policy with one credit and one charge, each
// left out when it has no amount.
TEST(ReglaPoliza, BuildsBalancedLinesRunByRun)
{
    const Movimiento compra = fila(1, "C", 1000, 17.5, " Compra de Divisa", "10001");
    const Movimiento venta = fila(1, "V", 400, 17.8, "Venta de Divisa", "10001");
    const Movimiento gasto = fila(0, "E", 200, 1, "Gastos de Oficina", "30010");
    // Place 0 marks this row as an opening balance: its 5000 x 16.0 = 80000 must appear in no
    // expected line.
    const Movimiento anterior = fila(1, "C", 5000, 16.0, "  Inicial", "10001", true, false, 0);
    struct Caso
    {
        const char *nombre;
        QList<Movimiento> filas;
        QStringList lineas;
        // False only for the case with the system entry. That entry adds 50 to the cash charge but
        // gets no line of its own, so charges are 150 + 80 + 50 = 280 against credits of 230.
        bool cuadra = true;
    };
    // In the first case the purchase is 1000 x 17.5 = 17500 and the sale 400 x 17.8 = 7120; cash
    // is credited 17500 + 200 = 17700 and charged 7120. In the rounding case three products of
    // 0.004 add up to 0.012 and give 0.01, where rounding each one first would give 0. The last
    // case moves no cash, so its two lines balance each other and no 10000 line follows.
    const QList<Caso> casos{
        {"a purchase, a sale and a peso exit",
         {anterior, compra, venta, gasto},
         {"1|10001|0|1|17500.00", "2|10001|1|1|7120.00", "3|30010|0|0|200.00", "4|10000|1|0|17700.00",
          "5|10000|0|0|7120.00"}},
        {"a day without pesos still writes its group's lines",
         {compra, venta},
         {"1|10001|0|1|17500.00", "2|10001|1|1|7120.00", "3|10000|1|0|17500.00", "4|10000|0|0|7120.00"}},
        {"peso exits of two concepts and a system entry",
         {fila(0, "E", 150, 1, "Gastos de Oficina", "30010"), fila(0, "E", 80, 1, "Papeleria", "30020"),
          fila(0, "I", 50, 1, "*Comisión", "40000", true, true)},
         {"1|30010|0|0|150.00", "2|30020|0|0|80.00", "3|10000|1|0|230.00", "4|10000|0|0|50.00"},
         false},
        {"products summed before rounding",
         {fila(1, "C", 1, 0.004, " Compra de Divisa", "10001"), fila(1, "C", 1, 0.004, " Compra de Divisa", "10001"),
          fila(1, "C", 1, 0.004, " Compra de Divisa", "10001")},
         {"1|10001|0|1|0.01", "2|10000|1|0|0.01"}},
        {"a peso entry without cash and its counterpart exit",
         {fila(0, "E", 300, 1, "Traspaso", "30040", false), fila(0, "I", 300, 1, "Traspaso", "30050", false)},
         {"1|30040|0|0|300.00", "2|30050|1|0|300.00"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QList<Linea> lineas = Polizas::ArmaLineas(c.filas);
        EXPECT_EQ(texto(lineas), c.lineas);
        double cargos = 0, abonos = 0;
        // Movement type "0" is a charge and any other value is counted as a credit.
        for (const Linea &l : lineas)
            (l.tipoMovto == u"0" ? cargos : abonos) += l.cantidad;
        if (c.cuadra) {
            EXPECT_DOUBLE_EQ(cargos, abonos);
        }
    }
}

// Checks the fixed column positions of the header line, since a shift of one character would move
// every later field.
TEST(ReglaPoliza, LinesKeepTheirColumnsAndWidenOnlyForLongValues)
{
    const QString encabezado = Polizas::LineaEncabezado(QDate(2024, 3, 5), 7, Polizas::kConceptoDia);
    ASSERT_EQ(encabezado.size(), 148);
    EXPECT_EQ(encabezado.left(11), "P  20240305");
    EXPECT_EQ(encabezado.mid(17, 9), "        7");
    EXPECT_EQ(encabezado.mid(40, 19), "Movimientos del Dia");
    // The ten-digit number overflows its nine columns and widens the line by one, from 148 to 149.
    // The 120-character concept adds nothing, so it is cut to its column.
    EXPECT_EQ(Polizas::LineaEncabezado(QDate(2024, 3, 5), 1234567890, QString(120, u'x')).size(), 149);
    EXPECT_EQ(Polizas::NombreArchivoDia(QDate(2024, 3, 5), 7), "PolDia20240305_7.txt");
    EXPECT_EQ(Polizas::NombreArchivoRango(QDate(2024, 2, 28), QDate(2024, 3, 3)), "PolDia_28-02-2024_03-03-2024.txt");
}

// Opens the policy window on 5 March 2024 with number 7, the date and number that the golden file
// and destino() carry in their names.
class PolizaDiaTest : public PolizaTest
{
protected:
    void SetUp() override
    {
        PolizaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TIniFile(dm->RutaIni).WriteString(QStringLiteral("Control"), QStringLiteral("CopyTarget"), carpetaSalida);
        dm->Pref.NumPoliza = 7;
        ventana = std::make_unique<TfrmPolizaDia>();
        ventana->documentos = carpetaSalida;
        ventana->FormShow();
        ventana->edFecha->setText(QStringLiteral("05/03/2024"));
        // QLineEdit::setText does not emit editingFinished or textEdited, so the tests call
        // LimpiaPoliza themselves after changing the date or the number.
        ventana->LimpiaPoliza();
    }
    void TearDown() override
    {
        // The window goes before the base fixture takes down what it uses; left to the member's
        // destructor, it would outlive TearDown.
        ventana.reset();
        PolizaTest::TearDown();
    }
    QString destino() const { return carpetaSalida + QStringLiteral("/PolDia20240305_7.txt"); }

    std::unique_ptr<TfrmPolizaDia> ventana;
};

TEST_F(PolizaDiaTest, ExportWritesTheGoldenFileStoresTheLinesAndAdvancesTheNumber)
{
    opera(QDate(2024, 3, 5), 100, 12.345);
    // Cancelled, so its 50 x 17.0 = 850 must be missing from the lines, which hold only 100 x
    // 12.345 = 1234.50.
    opera(QDate(2024, 3, 5), 50, 17.0, {{"Cancelado", true}});
    // The dialog's answer is scripted before the click, because the click does not return until
    // the export is over.
    dialogos.esperaArchivo(destino());
    ASSERT_TRUE(ventana->btExportarClick()) << dialogos.textos().join(u'\n').toStdString();
    EXPECT_EQ(dialogos.mensajes().last(), "La Póliza se generó correctamente.");
    EXPECT_EQ(lee(destino()), lee(golden("PolDia20240305_7.txt")));
    EXPECT_EQ(lineasGuardadas(), (QStringList{"7|2024-03-05|1|10001|0|1|1234.5|Movimientos del Dia",
                                              "7|2024-03-05|2|10000|1|0|1234.5|Movimientos del Dia"}));
    // The next number has to reach three places: the preferences in memory, the edit box and the
    // ini file.
    EXPECT_EQ(dm->Pref.NumPoliza, 8);
    EXPECT_EQ(ventana->edNumPoliza->text(), "8");
    EXPECT_EQ(TIniFile(pravedb()).ReadInteger(QStringLiteral("Control"), QStringLiteral("NumPoliza"), 0), 8);
    EXPECT_EQ(cuenta(QStringLiteral("tTempMovtos"), QStringLiteral("Cancelado = 1")), 0);
    EXPECT_EQ(Polizas::LineaMovimiento(*dm, QString(35, u'9'), "0", 1, Polizas::Estilo::Dia).size(), 221)
        << "a long account is written whole";
}

// The cases share one window and one database and run in order, each building on the state the
// previous one left. All of them must leave number 7 in place and write no file.
TEST_F(PolizaDiaTest, RefusalsLeaveTheNumberAndWriteNoFile)
{
    struct Caso
    {
        const char *nombre;
        std::function<void()> prepara;
        QString mensaje;
    };
    const QList<Caso> casos{
        {"a concept without account",
         [&] {
             // The fixture gives concept 30011 no account. The lines are still stored before the
             // refusal: the purchase, this exit and the cash credit, which are the three counted
             // at the end.
             opera(QDate(2024, 3, 5), 10, 1, {{"NumeroDivisa", 0}, {"Tipo", "E"}, {"ClaveConcepto", "30011"}});
         },
         Polizas::MensajeSinCuenta},
        {"an empty concept", [&] { ventana->edConcepto->clear(); },
         "Para poder Exportar la Póliza deberá\rcapturar un Concepto."},
        {"a day without movements",
         [&] {
             // Puts back the concept that the previous case cleared, so that the missing movements
             // are the only reason left to refuse. The lines stored for 5 March belong to another
             // key and survive this LimpiaPoliza.
             ventana->edConcepto->setText(Polizas::kConceptoDia);
             ventana->edFecha->setText("04/03/2024");
             ventana->LimpiaPoliza();
         },
         "No existen operaciones para generar."},
        {"a day not closed", [&] { cerradoHasta(QDate(2024, 3, 3)); },
         "La fecha seleccionada es un día que no ha sido cerrado,\rno es posible Generar y Exportar la Póliza."},
    };
    opera(QDate(2024, 3, 5), 100, 12.345);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        c.prepara();
        EXPECT_FALSE(ventana->btExportarClick());
        EXPECT_EQ(dialogos.mensajes().last(), c.mensaje);
        EXPECT_EQ(dm->Pref.NumPoliza, 7);
        EXPECT_FALSE(QFile::exists(destino()));
        dialogos.verifica();
    }
    EXPECT_EQ(lineasGuardadas().size(), 3) << "the lines of the day without an account stay";
}

// A stored policy belongs to its number and date. Moving to another number empties nothing of
// number 7, but coming back to 7 clears the lines stored under it.
TEST_F(PolizaDiaTest, TheGridShowsTheKeysLinesUntilTheNumberChanges)
{
    opera(QDate(2024, 3, 5), 10, 1, {{"NumeroDivisa", 0}, {"Tipo", "E"}, {"ClaveConcepto", "30011"}});
    EXPECT_FALSE(ventana->GeneraPoliza(QDate(2024, 3, 5)));
    // The peso exit of 10 gives two lines, the expense and its cash counterpart.
    EXPECT_EQ(ventana->grdPoliza->model()->rowCount(), 2) << "kept for the grid although no file is written";
    // Text that is not a whole number of at least 1 is read as 1, and the box is rewritten to
    // match. The 7 comes last so that the window leaves the stored key and then returns to it.
    for (const auto &[escrito, leido] : std::initializer_list<std::pair<const char *, int>>{
             {"abc", 1}, {"-3", 1}, {"0", 1}, {"2.5", 1}, {"12", 12}, {"7", 7}}) {
        SCOPED_TRACE(escrito);
        ventana->edNumPoliza->setText(QString::fromLatin1(escrito));
        ventana->LimpiaPoliza();
        EXPECT_EQ(dm->Pref.NumPoliza, leido);
        EXPECT_EQ(ventana->edNumPoliza->text(), QString::number(leido));
    }
    EXPECT_EQ(ventana->grdPoliza->model()->rowCount(), 0) << "back on number 7, its lines are cleared";
    EXPECT_TRUE(lineasGuardadas().isEmpty());
}

TEST_F(PolizaDiaTest, ANonWorkingDayIsReplacedOnlyWhenAccepted)
{
    feriado(QDate(2024, 3, 5));
    opera(QDate(2024, 3, 6), 100, 12.345);
    // The suggested day goes into the date box even when the user declines; only the printing is
    // called off.
    dialogos.esperaConfirma(false, "La fecha sugerida es el siguiente día disponible.");
    EXPECT_FALSE(ventana->btImprimirClick());
    EXPECT_EQ(ventana->edFecha->text(), "06/03/2024");
    ventana->archivoPdf = carpeta.archivo(QStringLiteral("poliza.pdf"));
    // Puts the holiday back so that the question is asked again, this time to be accepted.
    ventana->edFecha->setText(QStringLiteral("05/03/2024"));
    dialogos.esperaConfirma(true, "¿Desea realizar la impresión?");
    ASSERT_TRUE(ventana->btImprimirClick()) << dialogos.textos().join(u'\n').toStdString();
    const QString pdf = textoPdf(ventana->archivoPdf).simplified();
    for (const char *parte : {"CAMBIOS DEL CENTRO", "06/03/2024", "1101-001", "1,234.50", "Divisas"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(parte))) << parte << "\n" << pdf.toStdString();
    EXPECT_TRUE(lineasGuardadas().isEmpty()) << "printing stores nothing";
    // Printing uses up a number although it stores nothing. The value is 8 and not 9, so the
    // declined attempt did not use one.
    EXPECT_EQ(dm->Pref.NumPoliza, 8);
}

// The purchase and the sale give four lines, and a trigger refuses the third, when two are already
// in. The whole store must be undone, including the replacement of the line kept earlier under the
// same key.
TEST_F(PolizaDiaTest, AFailedStoreLeavesNoLineOfTheKeyAndNoFile)
{
    const bool pg = esPostgres();
    if (pg) {
        // PostgreSQL triggers can only run a function, while SQLite takes the statements inside
        // the trigger itself.
        dm->dbMain().exec(QStringLiteral("CREATE OR REPLACE FUNCTION rehusa_linea() RETURNS trigger AS $$ BEGIN RAISE "
                                         "EXCEPTION 'rehusada'; END $$ LANGUAGE plpgsql"));
        dm->dbMain().exec(QStringLiteral("CREATE TRIGGER rehusa BEFORE INSERT ON tPolizas FOR EACH ROW WHEN "
                                         "(NEW.NumeroMovto = 3) EXECUTE FUNCTION rehusa_linea()"));
    } else {
        dm->dbMain().exec(QStringLiteral("CREATE TRIGGER rehusa BEFORE INSERT ON tPolizas WHEN NEW.NumeroMovto = 3 "
                                         "BEGIN SELECT RAISE(ABORT, 'rehusada'); END"));
    }
    inserta(QStringLiteral("tPolizas"), {{"NumEmp", 1},
                                         {"NumPoliza", 7},
                                         {"Fecha", QDate(2024, 3, 5)},
                                         {"TipoPoliza", "D"},
                                         {"NumeroMovto", 1},
                                         {"NumeroDivisa", 0},
                                         {"ConceptoPoliza", "anterior"},
                                         {"ClaveConcepto", "10000"},
                                         {"TipoMovto", "0"},
                                         {"Cantidad", 1.0}});
    opera(QDate(2024, 3, 5), 100, 12.345);
    opera(QDate(2024, 3, 5), 40, 17.8, {{"Tipo", "V"}});
    EXPECT_FALSE(ventana->GeneraPoliza(QDate(2024, 3, 5)));
    EXPECT_EQ(lineasGuardadas(), QStringList{"7|2024-03-05|1|10000|0|0|1|anterior"}) << "rolled back whole";
    EXPECT_FALSE(QFile::exists(destino()));
    EXPECT_EQ(dm->Pref.NumPoliza, 7);
    // PostgreSQL needs the table's name to drop a trigger; SQLite's statement does not accept one.
    dm->dbMain().exec(pg ? QStringLiteral("DROP TRIGGER rehusa ON tPolizas") : QStringLiteral("DROP TRIGGER rehusa"));
}

// Runs a real second process that stops halfway through its generation while holding the work
// tables, so the clash does not depend on timing.
TEST_F(PolizaDiaTest, ASecondComputerGeneratingAtOnceIsToldTheTablesAreBusy)
{
    if (!esPostgres())
        GTEST_SKIP() << "two computers share a main database on PostgreSQL";
    opera(QDate(2024, 3, 5), 100, 12.345);
    const QString suyo = carpeta.archivo(QStringLiteral("otra.txt"));
    QProcess otra;
    otra.setProgram(QStringLiteral(TAVRIN_BINARY_DIR "/interchange/tests/interchange_otra_poliza"));
    // The other program takes its output file first and reads the connection arguments after it.
    otra.setArguments(QStringList{suyo} + dbtest::specArguments(dm->dbMain().spec()));
    otra.start();
    ASSERT_TRUE(otra.waitForReadyRead(30000)) << otra.readAllStandardError().toStdString();
    // "listo" is printed from the other program's progress callback, once it holds the tables.
    // Clicking before reading it could let this window get them first.
    ASSERT_EQ(otra.readLine().trimmed(), "listo");
    EXPECT_FALSE(ventana->btExportarClick());
    EXPECT_EQ(dialogos.mensajes().last(), DataMain::MensajeTablaOcupada);
    // Any line ends the other program's wait, and it goes on to store its lines, write its file
    // and exit.
    otra.write("ya\n");
    ASSERT_TRUE(otra.waitForFinished(60000));
    EXPECT_EQ(otra.exitCode(), 0) << otra.readAllStandardError().toStdString();
    // Three lines are the header and two movements; "listo" was already read, so only the count is
    // left in the output.
    EXPECT_EQ(otra.readAllStandardOutput().trimmed(), "3");
    EXPECT_EQ(lee(suyo), lee(golden("PolDia20240305_7.txt")));
    EXPECT_EQ(lineasGuardadas(), (QStringList{"7|2024-03-05|1|10001|0|1|1234.5|Movimientos del Dia",
                                              "7|2024-03-05|2|10000|1|0|1234.5|Movimientos del Dia"}));
    // The refused export uses up no number on this computer, and the stored lines above are the
    // other one's.
    EXPECT_EQ(dm->Pref.NumPoliza, 7);
}

} // namespace
