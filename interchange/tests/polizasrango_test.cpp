// The journal policies of a range of days: the ContPaq export of every working day in one file,
// numbered within each month, and the printing of one policy per closed working day.
#include "interchange/exportarcontpaq.h"
#include "interchange/imppolizas.h"
#include "poliza_fixture.h"

#include "common/inifile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace polizatest;

// Zero-padded, day first, so 1 March 2024 is typed as 01/03/2024.
const QString kF = QStringLiteral("dd/MM/yyyy");

// Runs the export window with its output confined to carpetaSalida, which is given both as the
// CopyTarget setting and as the window's documentos folder. The tests type a range through exporta
// and read the resulting file back through encabezados.
class ExportarContPaqTest : public PolizaTest
{
protected:
    void SetUp() override
    {
        PolizaTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends only that function, so it has to be
        // asked for here before dm is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Written before the window is built, so the setting is in place whenever the window reads
        // it.
        TIniFile(dm->RutaIni).WriteString(QStringLiteral("Control"), QStringLiteral("CopyTarget"), carpetaSalida);
        ventana = std::make_unique<TfrmExportarContPaq>();
        ventana->documentos = carpetaSalida;
    }
    void TearDown() override
    {
        // The window goes first, so that it never outlives what the base fixture provides.
        ventana.reset();
        PolizaTest::TearDown();
    }
    // The range typed and exported to `nombre` in the output folder.
    bool exporta(const QDate &inicial, const QDate &final, const QString &nombre)
    {
        ventana->edFecIni->setText(inicial.toString(kF));
        ventana->edFecFin->setText(final.toString(kF));
        // Three cases hide in `nombre`. Null queues no file dialog, so the export must stop before
        // asking for one; empty answers the dialog with a cancel; a name with a slash is taken as
        // a full path, and a plain one is put in carpetaSalida.
        if (!nombre.isNull())
            dialogos.esperaArchivo(nombre.isEmpty() || nombre.contains(u'/') ? nombre : carpetaSalida + u'/' + nombre);
        return ventana->btExportarClick();
    }
    // "day|number|concept" of each header of the file.
    QStringList encabezados(const QString &nombre)
    {
        QStringList r;
        // The header is read by fixed columns: the date in 8 bytes from 3, the number in 9 from 17
        // and the concept in 100 from 40. Latin-1 keeps one byte per character, so these positions
        // hold with accented text too. A result looks like "20240301|1|Movimientos del Dia".
        for (const QByteArray &l : lee(carpetaSalida + u'/' + nombre).split('\n'))
            if (l.startsWith('P'))
                r << QStringLiteral("%1|%2|%3")
                         .arg(QString::fromLatin1(l.mid(3, 8)), QString::fromLatin1(l.mid(17, 9)).trimmed(),
                              QString::fromLatin1(l.mid(40, 100)).trimmed());
        return r;
    }

    std::unique_ptr<TfrmExportarContPaq> ventana;
};

TEST_F(ExportarContPaqTest, ARangeBecomesTheGoldenFileNumberedWithinEachMonth)
{
    for (const QDate &d : {QDate(2024, 2, 28), QDate(2024, 3, 1), QDate(2024, 3, 2), QDate(2024, 3, 3)})
        opera(d, 100, 17.5);
    // The leap day is the last one of February and has its own figures: 70001 × 0.25 = 17500.25,
    // the one amount of the range with cents.
    opera(QDate(2024, 2, 29), 70001, 0.25);
    ASSERT_TRUE(exporta(QDate(2024, 2, 28), QDate(2024, 3, 3), "PolDia_28-02-2024_03-03-2024.txt"))
        << dialogos.textos().join(u'\n').toStdString();
    EXPECT_EQ(dialogos.mensajes().last(), "El archivo de Pólizas se generó correctamente");
    EXPECT_EQ(lee(carpetaSalida + "/PolDia_28-02-2024_03-03-2024.txt"),
              lee(golden("PolDia_28-02-2024_03-03-2024.txt")));
    // Five days were exported, but only 3 March is left in the stored lines, one on each side with
    // 100 × 17.5 = 1750.
    EXPECT_EQ(lineasGuardadas(), (QStringList{"3|2024-03-03|1|10001|0|1|1750|Movimientos del Dia",
                                              "3|2024-03-03|2|10000|1|0|1750|Movimientos del Dia"}))
        << "the last day's lines stay";
    EXPECT_TRUE(ventana->isEnabled());
}

// The cases run on one database, where holidays and movements pile up from one to the next. They
// stay independent because their date ranges do not overlap.
TEST_F(ExportarContPaqTest, EachWorkingDayGetsOnePolicyAndTheMonthRestartsTheCount)
{
    struct Caso
    {
        const char *nombre;
        // Seven flags, Sunday first and Saturday last, where 1 is a day off: "1000001" frees the
        // weekend of 2 and 3 March 2024.
        QString diasSemNo;
        // `dias` are the days given movements, and its first and last entries are also the range
        // exported, so they must be in order.
        QList<QDate> feriados, dias;
        // With 0 the concept stays bare; with 1 it is expected to begin with "Suc: 1 ".
        int sucursal;
        QStringList esperados;
    };
    // Days off must be passed over without using up a number: Friday 1 March is 1 and Monday 4
    // March is 2. In the second case 30 and 31 December take 1 and 2, the holiday takes none, and
    // 2 January starts at 1 again.
    const QList<Caso> casos{
        {"a weekend off",
         "1000001",
         {},
         {QDate(2024, 3, 1), QDate(2024, 3, 4)},
         0,
         {"20240301|1|Movimientos del Dia", "20240304|2|Movimientos del Dia"}},
        {"across the year end with a holiday, with the branch",
         "0000000",
         {QDate(2025, 1, 1)},
         {QDate(2024, 12, 30), QDate(2024, 12, 31), QDate(2025, 1, 2), QDate(2025, 1, 3)},
         1,
         {"20241230|1|Suc: 1 Movimientos del Dia", "20241231|2|Suc: 1 Movimientos del Dia",
          "20250102|1|Suc: 1 Movimientos del Dia", "20250103|2|Suc: 1 Movimientos del Dia"}},
    };
    // Covers the days of both cases, because a range with a day not yet closed is refused.
    cerradoHasta(QDate(2025, 1, 31));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET DiasSemNo = ? WHERE NumEmp = 1"), {c.diasSemNo});
        for (const QDate &d : c.feriados)
            feriado(d);
        for (const QDate &d : c.dias)
            opera(d, 10, 17.5);
        dm->Pref.SucPoliz = c.sucursal;
        const QString nombre = Polizas::NombreArchivoRango(c.dias.first(), c.dias.last());
        ASSERT_TRUE(exporta(c.dias.first(), c.dias.last(), nombre)) << dialogos.textos().join(u'\n').toStdString();
        EXPECT_EQ(encabezados(nombre), c.esperados);
    }
}

// Only 5 March has movements, and each case must end with the folder still empty, whether the
// export stops before the file dialog, at it or after it.
TEST_F(ExportarContPaqTest, RefusalsAndEarlyEndsLeaveNoFile)
{
    opera(QDate(2024, 3, 5), 100, 17.5);
    struct Caso
    {
        const char *nombre;
        QDate inicial, final;
        QString archivo; // null: no dialog expected; empty: the dialog cancelled
        QString mensaje;
    };
    // The case of 4 to 5 March matters most for leftovers: the file name has already been given
    // when the day without movements is found. The program's folder is passed as a full path,
    // which exporta leaves as it is.
    const QList<Caso> casos{
        {"the start after the end", QDate(2024, 3, 6), QDate(2024, 3, 5), QString(),
         "Debe ecribir una Fecha Inicial anterior o igual a la Fecha Final."},
        {"a day not closed", QDate(2024, 3, 5), QDate(2024, 4, 2), QString(),
         "El rango de las fechas seleccionadas contiene día(s) que no ha(n) sido cerrado(s)"},
        {"only holidays", QDate(2024, 3, 16), QDate(2024, 3, 16), QString(),
         "El rango de las fechas seleccionadas no genera ninguna Póliza"},
        {"a day without movements", QDate(2024, 3, 4), QDate(2024, 3, 5), "PolDia.txt",
         "No existen operaciones el día 04/03/2024\rNo es posible generar la información."},
        {"the dialog cancelled", QDate(2024, 3, 5), QDate(2024, 3, 5), "", ""},
        {"the program's folder", QDate(2024, 3, 5), QDate(2024, 3, 5), programa() + "PolDia.txt",
         "No es posible utilizar la carpeta del Tavrin,\rIntentelo en otro directorio."},
    };
    feriado(QDate(2024, 3, 16));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Taken before the export, so that index `antes` is the first message this case adds.
        // value() gives an empty text if there was none, which fails the comparison instead of
        // reading past the end.
        const qsizetype antes = dialogos.mensajes().size();
        EXPECT_FALSE(exporta(c.inicial, c.final, c.archivo));
        if (c.mensaje.isEmpty())
            EXPECT_EQ(dialogos.mensajes().size(), antes);
        else
            EXPECT_EQ(dialogos.mensajes().value(antes), c.mensaje);
        EXPECT_TRUE(QDir(carpetaSalida).isEmpty());
        // Looked at separately, as this path lies outside carpetaSalida.
        EXPECT_FALSE(QFile::exists(programa() + "PolDia.txt"));
        EXPECT_TRUE(ventana->isEnabled());
        dialogos.verifica();
    }
}

// Sets up a calendar in which each reason for leaving a day out occurs: Sundays 3 and 10 March,
// the holidays 4 and 9, and the days 11 and 12 after the last close. That leaves 1, 2, 5, 6, 7 and
// 8 March to print.
class ImpPolizasTest : public PolizaTest
{
protected:
    void SetUp() override
    {
        PolizaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        copiaFormato(QStringLiteral("PolCajDt.Rpt"));
        ventana = std::make_unique<TfrmImpPolizas>();
        ventana->FormShow();
        ventana->carpetaPdf = carpetaSalida;
        // 1 to 12 March 2024: Sundays off, 4 and 9 March holidays, closed up to 10 March.
        dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET DiasSemNo = '1000000' WHERE NumEmp = 1"));
        feriado(QDate(2024, 3, 4));
        feriado(QDate(2024, 3, 9));
        cerradoHasta(QDate(2024, 3, 10));
        // Days off and unclosed days get movements too, so a day left out is due to the calendar
        // or the close and not to a lack of data. The amount grows with the day, which lets a
        // printed policy be told from its neighbours.
        for (int d = 1; d <= 12; ++d)
            opera(QDate(2024, 3, d), 10 * d, 17.5);
        ventana->edFecIni->setText(QStringLiteral("01/03/2024"));
        ventana->edFecFin->setText(QStringLiteral("12/03/2024"));
    }
    void TearDown() override
    {
        ventana.reset();
        PolizaTest::TearDown();
    }
    std::unique_ptr<TfrmImpPolizas> ventana;
};

TEST_F(ImpPolizasTest, JournalPoliciesOfTheClosedWorkingDaysNumberedFromTheStart)
{
    // Deliberately different from the 5 typed below: the numbering must follow the box, and the
    // preference must still be 40 at the end.
    dm->Pref.NumPoliza = 40;
    ventana->edNumPoliza->setText(QStringLiteral("5"));
    // The question is due because the range ends on 12 March and the last close is 10 March.
    dialogos.esperaConfirma(true, "solo se imprimirá hasta el 10/03/2024");
    ASSERT_TRUE(ventana->btImprimirClick()) << dialogos.textos().join(u'\n').toStdString();
    EXPECT_EQ(dialogos.mensajes().last(), "La impresión se realizó correctamente.");
    EXPECT_EQ(ventana->impresos,
              (QStringList{"PolDia.Rpt|01/03/2024|5", "PolDia.Rpt|02/03/2024|6", "PolDia.Rpt|05/03/2024|7",
                           "PolDia.Rpt|06/03/2024|8", "PolDia.Rpt|07/03/2024|9", "PolDia.Rpt|08/03/2024|10"}));
    // simplified() turns line breaks and runs of spaces into single spaces, so the heading matches
    // however the PDF text is split. 8 March was entered as 80 × 17.5 = 1,400.00.
    const QString sexto = textoPdf(carpetaSalida + "/20240308.pdf").simplified();
    for (const char *parte : {"POLIZA DE DIARIO No. 10 DEL DIA 08/03/2024", "1,400.00", "1101-001"})
        EXPECT_TRUE(sexto.contains(QString::fromUtf8(parte))) << parte << "\n" << sexto.toStdString();
    EXPECT_EQ(dm->Pref.NumPoliza, 40);
}

TEST_F(ImpPolizasTest, CashVouchersBrokenDownUseTheirDetailLayout)
{
    ventana->optCaja->setChecked(true);
    ventana->chkDesglose->setChecked(true);
    // Ending before the last close, the range raises no question, so none is expected here.
    ventana->edFecFin->setText(QStringLiteral("02/03/2024"));
    ASSERT_TRUE(ventana->btImprimirClick()) << dialogos.textos().join(u'\n').toStdString();
    // The field after the last bar is empty: these vouchers carry no policy number, which is also
    // why the number box is disabled.
    EXPECT_EQ(ventana->impresos, (QStringList{"PolCajDt.Rpt|01/03/2024|", "PolCajDt.Rpt|02/03/2024|"}));
    EXPECT_FALSE(ventana->edNumPoliza->isEnabled());
}

TEST_F(ImpPolizasTest, ARefusedRequestPrintsNothing)
{
    struct Caso
    {
        const char *numero, *inicial;
        QString mensaje;
    };
    // The end date stays at 12 March from SetUp. A start on the 11th leaves only unclosed days,
    // and one on the 13th falls after the end.
    const QList<Caso> casos{
        {"0", "01/03/2024", "El Número de Póliza Inicial debe ser mayor que 0."},
        {"uno", "01/03/2024", "Debe escribir un Número de Póliza Inicial correcto."},
        {"1", "11/03/2024", "No hay días ya cerrados en el período seleccionado,\rno es posible Imprimir las Pólizas."},
        {"1", "13/03/2024", "La Fecha Final debe ser mayor o igual a la Inicial."},
        {"1", "", "Debe escribir una Fecha Inicial."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensaje.toStdString());
        ventana->edNumPoliza->setText(QString::fromLatin1(c.numero));
        ventana->edFecIni->setText(QString::fromLatin1(c.inicial));
        EXPECT_FALSE(ventana->btImprimirClick());
        EXPECT_EQ(dialogos.mensajes().last(), c.mensaje);
        EXPECT_TRUE(ventana->impresos.isEmpty());
        EXPECT_TRUE(ventana->btImprimir->isEnabled());
    }
}

} // namespace
