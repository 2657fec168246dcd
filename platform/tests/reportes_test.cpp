/*
 * Checks the report chain from end to end: a layout in XML becomes a ReportLayout, a row source
 * and named values fill it, ReportDocument lays out the pages, and ReportEngine sends them to PDF,
 * preview or printer. Results are read back either as the drawing items of a page or from the
 * finished file with pdftotext and zbarimg, which must be installed. The ReportesTest fixture
 * collects message boxes, so failures are checked by their text. Other tests cover raw printer
 * ports and ComponenteReporte, which picks the template folder and shows a waiting notice.
 * Settings shared by the whole process are put back by scope guards.
 */
#include "common/codec1252.h"
#include "common/testing/scripteddialogs.h"
#include "common/testing/testsupport.h"
#include "platform/impresoras.h"
#include "platform/procesos.h"
#include "platform/reportes/codigos.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/formatos.h"
#include "platform/reportes/portwriter.h"
#include "platform/reportes/reportengine.h"
#include "platform/reportes/reportpreview.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

using namespace reportes;

namespace {

// TAVRIN_SOURCE_DIR has to expand to a string literal, because it is joined to the next literal at
// compile time.
QString rutaFormato(const QString &nombre)
{
    return QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/") + nombre;
}

// The text of a PDF, one page (from 1) or all, every line's blanks collapsed so that a row of
// columns reads as one line of words.
QString textoPdf(const QString &pdf, int pagina = 0)
{
    // With -layout the columns of a row stay on one output line; without it they may come out as
    // separate blocks, and the checks for a whole row would fail.
    QStringList argumentos{QStringLiteral("-layout")};
    // Giving the same number as first and last page limits the output to that page; 0 leaves the
    // range open.
    if (pagina > 0)
        argumentos << QStringLiteral("-f") << QString::number(pagina) << QStringLiteral("-l")
                   << QString::number(pagina);
    argumentos << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), argumentos);
    // A failed run returns an empty text, in which a check that something is absent would pass, so
    // the failure is recorded here as well.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext falló con " << pdf.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    QStringList lineas;
    for (const QString &linea : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        lineas << linea.simplified();
    return lineas.join(u'\n');
}

// pdftotext ends each page with a form feed, so their number is the number of pages. A run without
// output counts as 0.
int paginasPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return static_cast<int>(p.readAllStandardOutput().count('\f'));
}

// The texts of a laid-out page in drawing order, page numbers filled in.
QStringList textos(const ReportDocument &doc, int pagina)
{
    QStringList r;
    // Pages count from 0 here, while textoPdf counts from 1. Items that are neither text nor page
    // number, such as images, are skipped. A page number item "{pagina}/{paginas}" on page 0 of a
    // two-page document gives "1/2".
    for (const Trazo &t : doc.trazos(pagina)) {
        if (t.tipo == Trazo::Tipo::Texto)
            r << t.texto;
        else if (t.tipo == Trazo::Tipo::NumeroPagina)
            r << QString(t.texto)
                     .replace(QStringLiteral("{paginas}"), QString::number(doc.paginas()))
                     .replace(QStringLiteral("{pagina}"), QString::number(pagina + 1));
    }
    return r;
}

// Parses a layout held in memory; the path merely accompanies it and no file is written there. The
// caller may leave error null, which is why the message is first taken into a local.
std::optional<ReportLayout> formatoDe(const QByteArray &xml, QString *error = nullptr)
{
    QString e;
    std::optional<ReportLayout> f = ReportLayout::analiza(xml, QStringLiteral("/tmp/Prueba.rpt"), &e);
    if (error)
        *error = e;
    return f;
}

// The currency catalogue and its groups in an in-memory SQLite database.
class BaseDivisas
{
public:
    BaseDivisas()
    {
        // Qt keeps connections in a global table by name, and adding a name again replaces the
        // earlier connection. The counter gives each object its own name, and each ":memory:"
        // connection is a separate, empty database.
        static int n = 0;
        F_Nombre = QStringLiteral("reportes_test_%1").arg(++n);
        F_Db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), F_Nombre);
        F_Db.setDatabaseName(QStringLiteral(":memory:"));
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(F_Db.open());
        ejecuta("CREATE TABLE tGrupos (ClaveGrupo TEXT PRIMARY KEY, Grupo TEXT NOT NULL)");
        ejecuta("CREATE TABLE tDivisas (NumeroDivisa INTEGER PRIMARY KEY, Divisa TEXT NOT NULL, Simbolo TEXT, "
                "DescCorta TEXT, ClaveGrupo TEXT NOT NULL, CotizCompra REAL, CotizVenta REAL, Pagare INTEGER, "
                "LimMinimo REAL, Modulo INTEGER)");
    }
    ~BaseDivisas()
    {
        F_Db.close();
        // The member handle has to be released before removeDatabase, or Qt warns that the
        // connection is still in use. The tests declare their row sources after this object, so
        // those are already gone by now.
        F_Db = QSqlDatabase();
        QSqlDatabase::removeDatabase(F_Nombre);
    }

    // Values are bound by position, one for each "?". The method returns void so that ASSERT can
    // be used; a failure leaves this method alone, and the calling test goes on with the failure
    // recorded.
    void ejecuta(const char *sql, const QVariantList &valores = {})
    {
        QSqlQuery q(F_Db);
        ASSERT_TRUE(q.prepare(QString::fromUtf8(sql)));
        for (const QVariant &v : valores)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastQuery().toStdString();
    }
    void grupo(const QString &clave, const QString &nombre)
    {
        ejecuta("INSERT INTO tGrupos VALUES (?, ?)", {clave, nombre});
    }
    void divisa(int numero, const QString &nombre, const QString &simbolo, const QString &grupo, double compra,
                double venta, bool pagare = false, bool modulo = false)
    {
        // The short description is the first eight characters of the name, so "Dólar Canadiense"
        // is stored as "Dólar Ca". The minimum is 3000 for every currency, and the flags are
        // stored as 0 or 1.
        ejecuta("INSERT INTO tDivisas VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {numero, nombre, simbolo, nombre.left(8), grupo, compra, venta, int(pagare), 3000.0, int(modulo)});
    }

    // The catalogue as the currencies window prints it: module rows and group 1003 left out.
    SqlRowSource catalogo() const
    {
        // The two bound values fill the "?" marks in order: Modulo = 0 and ClaveGrupo other than
        // 1003. Sorting by group first keeps the rows of a group together for the layout's group
        // bands.
        return SqlRowSource(F_Db,
                            QStringLiteral("SELECT d.NumeroDivisa, d.Divisa, d.Simbolo, d.DescCorta, d.ClaveGrupo, "
                                           "g.Grupo, d.CotizCompra, d.CotizVenta, d.Pagare, d.LimMinimo "
                                           "FROM tDivisas d JOIN tGrupos g ON g.ClaveGrupo = d.ClaveGrupo "
                                           "WHERE d.Modulo = ? AND d.ClaveGrupo <> ? "
                                           "ORDER BY d.ClaveGrupo, d.NumeroDivisa"),
                            QVariantList{0, QStringLiteral("1003")});
    }
    QSqlDatabase db() const { return F_Db; }

private:
    QString F_Nombre;
    QSqlDatabase F_Db;
};

const QString kEmpresa = QStringLiteral("Cambios O'Higgins y Peña, S.A. de C.V.");

// One operation row with the fields the receipt prints.
QVariantMap operacion()
{
    // The amounts agree with each other: 1500 at 17.25 makes 25875, the sum that valoresRecibo
    // spells out in words. Dates are ISO texts, which the layout has to turn into its own format:
    // "2010-05-03" prints as 03/05/2010.
    return {
        {"Folio", 4711},
        {"Tipo", "C"},
        {"Empresa", kEmpresa},
        {"NomComercial", "Casa de Cambio Peña"},
        {"Direccion1", "Av. Juárez"},
        {"NumExt", "120"},
        {"NumInt", "B"},
        {"Direccion2", "Col. Centro"},
        {"Ciudad", "Guadalajara"},
        {"Estado", "Jalisco"},
        {"Pais", "México"},
        {"CPEmp", "44100"},
        {"RFC", "COP010101AB1"},
        {"Tel", "33 3614 0000"},
        {"RegistroCC", "CC-123"},
        {"FecRegistro", "2010-05-03"},
        {"Fecha", "2024-03-05"},
        {"Hora", "2024-03-05T14:30:00"},
        {"ClaveCliente", "10000123"},
        {"Nombre", "José"},
        {"ApellidoPaterno", "Peña"},
        {"ApellidoMaterno", "O'Connor"},
        {"RFCClte", "PEOJ800101XX1"},
        {"DomClte", "Calle 5 de Mayo 12"},
        {"ColClte", "Centro"},
        {"CdClte", "Zapopan"},
        {"EsClte", "Jalisco"},
        {"PsClte", "México"},
        {"TipoDesc", "Compra"},
        {"NumeroDivisa", 1},
        {"Divisa", "Dólares Americanos"},
        {"DivDescCorta", "Dólar"},
        {"Simbolo", "USD"},
        {"Bancos", false},
        {"Cantidad", 1500.0},
        {"Cotizacion", 17.25},
        {"ImporteCaptura", 25875.0},
        {"Recibido", 1500.0},
        {"Observaciones", ""},
        {"ClaveEmp", "CAJ01"},
        {"Cancelado", false},
        {"NumeroCheque", ""},
        {"PersonaMoral", false},
        {"ClteRel", ""},
        {"DomSuc1", "Av. Vallarta"},
        {"DomSuc2", "Col. Americana"},
        {"CdSuc", "Guadalajara"},
        {"EsSuc", "Jalisco"},
        {"PaSuc", "México"},
        {"CodPostSuc", "44160"},
        {"NExtSuc", "3000"},
        {"NIntSuc", ""},
        {"CantComis", 0.0},
    };
}

// The columns come from the keys of operacion(), so they are declared even when there are no rows.
// A row changed by a test should therefore keep to those keys.
MemoryRowSource recibos(const QList<QVariantMap> &filas)
{
    MemoryRowSource r(operacion().keys());
    for (const QVariantMap &f : filas)
        r.agregaFila(f);
    return r;
}

// Sets the values on an engine whose layout is loaded, before it exports. An empty hora leaves the
// time out of the receipt and incluirCajero = false leaves out the cashier. The layout also prints
// with none of these set, as the rptForm run in ComponentesDelModuloDeDatos expects.
void valoresRecibo(ReportEngine &motor, bool incluirCajero, const QString &hora)
{
    motor.ponValor(QStringLiteral("CantLetra"),
                   QStringLiteral("VEINTICINCO MIL OCHOCIENTOS SETENTA Y CINCO PESOS 00/100 M.N."));
    motor.ponValor(QStringLiteral("Leyenda"), QStringLiteral("Gracias por su preferencia"));
    motor.ponValor(QStringLiteral("txtRFC"), QStringLiteral("R.F.C."));
    motor.ponValor(QStringLiteral("IncCajero"), incluirCajero);
    motor.ponValor(QStringLiteral("ShowDesglose"), false);
    motor.ponValor(QStringLiteral("HoraImp"), hora);
}

class ReportesTest : public testing::Test
{
protected:
    // instalado_ is built from this member and has to be declared after it: members are created in
    // order and destroyed in reverse, so the dialogs outlive the object that refers to them.
    ScriptedDialogs dialogos_;
    ScopedDialogService instalado_{dialogos_};
    TempDataFolder carpeta_;
};

} // namespace

TEST(FormatosReporte, NumerosFechasYBooleanos)
{
    struct Caso
    {
        QVariant valor;
        const char *formato;
        const char *esperado;
    };
    // A picture may have sections for positive, negative and zero, split by ";": -5 takes the
    // second and prints "($5.00)", 0.0 takes the third and prints "Cero". A "#" drops a leading
    // zero (0.5 gives ".5") while a "0" pads (12 with "000" gives "012"). A negative that rounds
    // to zero loses its sign. Text that is neither number nor date passes through unchanged, and a
    // null gives an empty text.
    const Caso casos[] = {
        {1234567.891, "#,###,##0.00", "1,234,567.89"},
        {2.675, "#,##0.00", "2.68"}, // half away from zero on the decimal value, not on the binary one
        {999.995, "#,##0.00", "1,000.00"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {-5, "$#,##0.00;($#,##0.00)", "($5.00)"},
        {0.0, "#,##0.00;-#,##0.00;Cero", "Cero"},
        {-0.001, "0.00", "0.00"},
        {17.5, "###,##0.0000", "17.5000"},
        {3000.0, "#,###,###,##0.00", "3,000.00"},
        {0.5, "#.##", ".5"},
        {12, "000", "012"},
        {25875.0, "$#,###,##0.00", "$25,875.00"},
        {QStringLiteral("12345678901234.56785"), "#,##0.0000", "12,345,678,901,234.5679"}, // exact decimal text
        {QStringLiteral("Peña"), "#,##0.00", "Peña"},
        {QDate(2024, 3, 5), "dd/MM/yyyy", "05/03/2024"},
        {QStringLiteral("2024-03-05"), "dd/MM/yyyy", "05/03/2024"},
        {QStringLiteral("2024-03-05T14:30:00"), "HH:mm", "14:30"},
        {QStringLiteral("2024-03-05"), "d 'de' MMMM 'de' yyyy", "5 de marzo de 2024"},
        {QDate(2024, 3, 5), "", "05/03/2024"},
        {true, "Sí;No", "Sí"},
        {0, "Sí;", ""},
        {1, "Sí;", "Sí"},
        {false, "", "No"},
        {17.25, "", "17.25"},
        {QVariant(), "#,##0.00", ""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(formatos::texto(c.valor, QString::fromUtf8(c.formato)), QString::fromUtf8(c.esperado))
            << c.valor.toString().toStdString() << " con " << c.formato;

    // A text counts as true even if it is no number; the empty text, "0", zero and null count as
    // false.
    EXPECT_TRUE(formatos::verdadero(QStringLiteral("14:30")));
    EXPECT_FALSE(formatos::verdadero(QStringLiteral("")));
    EXPECT_FALSE(formatos::verdadero(QStringLiteral("0")));
    EXPECT_FALSE(formatos::verdadero(0.0));
    EXPECT_FALSE(formatos::verdadero(QVariant()));
}

// The export files write their amounts without a picture: the same text as the picture's, for
// values that round at the 15th digit, carry over every digit, are tiny, huge or not numbers.
TEST(FormatosReporte, ElNumeroSinPictureEsElDeLaPicture)
{
    std::vector<double> valores{0.125,
                                2.675,
                                1.005,
                                999.995,
                                -0.001,
                                -0.005,
                                0.0,
                                -0.0,
                                0.5,
                                1.5,
                                9.995,
                                1750,
                                17.5,
                                -1234.5,
                                1e-7,
                                1e15,
                                1e15 + 5,
                                1e20,
                                -1e300,
                                1e-300,
                                123456789.0078125,
                                12345678901234.25,
                                0.045,
                                199.9999995,
                                4503599627370497.0,
                                std::nan(""),
                                HUGE_VAL,
                                -HUGE_VAL};
    // A fixed seed with a generator whose sequence the standard defines: each run tries the same
    // values, so a failure can be repeated.
    std::mt19937_64 azar(77);
    for (int i = 0; i < 20000; ++i) {
        // The remainder 0 to 15 less 6 gives scales from 10^-6 to 10^9.
        const double escala = std::pow(10.0, int(azar() % 16) - 6);
        // Dropping 11 of the 64 bits leaves 53, the precision of a double; scaling by 2^-53 brings
        // the number into the range from 0 up to but not including 1. One in three is made
        // negative.
        valores.push_back(std::ldexp(double(azar() >> 11), -53) * escala * (i % 3 == 0 ? -1 : 1));
        // For example 1000 / 8 = 125 gives 0.125, exactly half way between 0.12 and 0.13 when two
        // decimals are asked for.
        valores.push_back(std::round(double(azar() % 100000000) / 8) / 1000); // thousandths and their halves
    }
    for (int decimales : {0, 2, 4, 6}) {
        // Two decimals give the picture "0.00"; none gives "0", without a point, which "0." would
        // leave behind.
        const QString picture = decimales ? QStringLiteral("0.") + QString(decimales, u'0') : QStringLiteral("0");
        for (double v : valores) {
            // The "x" already in the buffer shows that agregaNumero appends and does not
            // overwrite; it is cut off again before comparing.
            QByteArray fijo = "x";
            formatos::agregaNumero(fijo, v, decimales);
            // ASSERT stops at the first difference, as one fault could otherwise fill the log with
            // thousands of lines. Seventeen significant digits identify a double exactly, so the
            // printed value can be tried again.
            ASSERT_EQ(QString::fromLatin1(fijo.mid(1)), formatos::numero(v, picture))
                << QByteArray::number(v, 'g', 17).toStdString() << " a " << decimales;
        }
    }
}

TEST(FormatoReporte, ErroresDelArchivoConSuLinea)
{
    struct Caso
    {
        const char *xml;
        const char *mensaje;
    };
    const Caso casos[] = {
        {"<reporte><detalle alto='5'>\n<texto x='0'>sin ancho</texto></detalle></reporte>",
         "línea 2: falta el atributo \"ancho\" en <texto>"},
        {"<reporte><detalle alto='5'><etiqueta/></detalle></reporte>", "el elemento <etiqueta> no se conoce"},
        {"<reporte><detalle alto='5'><campo nombre='A' x='0' y='0' ancho='1' alto='1' formto='0'/></detalle>"
         "</reporte>",
         "el atributo \"formto\" no se conoce en <campo>"},
        {"<reporte><detalle alto='5'><valor nombre='CantLetra' ancho='1' alto='1'/></detalle></reporte>",
         "el valor \"CantLetra\" no está declarado con <parametro>"},
        {"<reporte><detalle/></reporte>", "falta el atributo \"alto\" en <detalle>"},
        {"<reporte><detalle alto='cinco'/></reporte>", "\"alto\" debe ser un número de milímetros"},
        {"<reporte><resumen alto='5'><total funcion='suma' campo='A' grupo='B' ancho='1' alto='1'/></resumen>"
         "</reporte>",
         "no hay un <grupo> por el campo \"B\""},
        {"<reporte><detalle alto='5'/><detalle alto='5'/></reporte>", "la banda <detalle> aparece dos veces"},
        {"<reporte><pagina tamano='tabloide'/></reporte>", "el tamaño de página \"tabloide\" no se conoce"},
        {"<reporte><parametro nombre='X' tipo='fecha' omision='mañana'/></reporte>", "no es de tipo fecha"},
        {"<reporte><detalle alto='5'>", "el XML no es válido"},
        {"<listado/>", "el elemento principal debe ser <reporte>"},
    };
    for (const Caso &c : casos) {
        QString error;
        // A refused layout gives an empty optional together with the reason; both are checked.
        EXPECT_FALSE(formatoDe(c.xml, &error)) << c.xml;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.mensaje))) << error.toStdString();
    }
    // The two layouts of the installation are valid.
    for (const char *nombre : {"RECIB100.RPT", "Divisas.Rpt"}) {
        QString error;
        EXPECT_TRUE(ReportLayout::lee(rutaFormato(QString::fromLatin1(nombre)), &error)) << error.toStdString();
    }
}

TEST(FuenteFilas, ConsultaConValoresLigadosSobreSQLite)
{
    BaseDivisas base;
    base.grupo(QStringLiteral("2000"), QStringLiteral("Billetes"));
    base.divisa(100, QStringLiteral("Peso d'Oro"), QStringLiteral("PDO"), QStringLiteral("2000"), 1.5, 1.75);
    base.divisa(101, QStringLiteral("Peso d'Oro' OR '1'='1"), QStringLiteral("X"), QStringLiteral("2000"), 2, 3);

    // The apostrophe travels as a bound value: it neither breaks nor widens the selection.
    SqlRowSource filas(base.db(),
                       QStringLiteral("SELECT NumeroDivisa, Divisa, CotizCompra FROM tDivisas WHERE Divisa = :nombre"),
                       QVariantMap{{QStringLiteral("nombre"), QStringLiteral("Peso d'Oro")}});
    ASSERT_TRUE(filas.abre()) << filas.error().toStdString();
    EXPECT_EQ(filas.campos(), (QStringList{"NumeroDivisa", "Divisa", "CotizCompra"}));
    // Field names are found whatever their letter case, and the index is the position in the
    // SELECT list.
    EXPECT_EQ(filas.indiceDe(QStringLiteral("cotizcompra")), 2);
    // The source starts before the first row, so siguiente has to succeed before valor is read; it
    // returns false once past the last row.
    ASSERT_TRUE(filas.siguiente());
    EXPECT_EQ(filas.valor(0).toInt(), 100);
    EXPECT_EQ(filas.valor(1).toString(), QStringLiteral("Peso d'Oro"));
    EXPECT_DOUBLE_EQ(filas.valor(2).toDouble(), 1.5);
    EXPECT_FALSE(filas.siguiente());
    // Opening again runs the statement again.
    ASSERT_TRUE(filas.abre());
    EXPECT_TRUE(filas.siguiente());

    // The statement is wrong from the start, but the failure is reported by abre. The text of
    // error() names the missing table.
    SqlRowSource mala(base.db(), QStringLiteral("SELECT * FROM tNoExiste"));
    EXPECT_FALSE(mala.abre());
    EXPECT_TRUE(mala.error().contains(QStringLiteral("tNoExiste"))) << mala.error().toStdString();
}

TEST_F(ReportesTest, CatalogoDeDivisasConGruposTotalesYPaginas)
{
    BaseDivisas base;
    base.grupo(QStringLiteral("2000"), QStringLiteral("Billetes"));
    base.grupo(QStringLiteral("2001"), QStringLiteral("Documentos"));
    base.grupo(QStringLiteral("1003"), QStringLiteral("Cuentas"));
    base.divisa(100, QStringLiteral("Dólar Canadiense"), QStringLiteral("CAD"), QStringLiteral("2000"), 13.1, 13.95);
    base.divisa(101, QStringLiteral("Euro"), QStringLiteral("EUR"), QStringLiteral("2000"), 18.5, 19.25);
    base.divisa(102, QStringLiteral("Guaraní Ñandutí"), QStringLiteral("PYG"), QStringLiteral("2000"), 0.0023, 0.0029);
    base.divisa(200, QStringLiteral("Cheque en Dólares"), QStringLiteral("USD"), QStringLiteral("2001"), 16.8, 0, true);
    base.divisa(201, QStringLiteral("Giro de O'Brien"), QStringLiteral("USD"), QStringLiteral("2001"), 16.9, 0, true);
    // This row and the next must not be printed: the first is a module row, the second belongs to
    // group 1003. Both are checked as absent further down.
    base.divisa(300, QStringLiteral("Módulo Oculto"), QStringLiteral("MOD"), QStringLiteral("2000"), 1, 1, false, true);
    base.divisa(10, QStringLiteral("Cuenta de Banco"), QStringLiteral("CTA"), QStringLiteral("1003"), 1, 1);

    ReportEngine motor;
    ASSERT_TRUE(motor.cargaFormato(rutaFormato(QStringLiteral("Divisas.Rpt"))));
    // Required before exporting: the layout refuses to print without Empresa, as
    // FallasConMensajeClaro checks.
    motor.ponValor(QStringLiteral("Empresa"), kEmpresa);
    SqlRowSource filas = base.catalogo();
    const QString pdf = carpeta_.archivo(QStringLiteral("divisas.pdf"));
    ASSERT_TRUE(motor.exportaPdf(filas, pdf));

    const QString texto = textoPdf(pdf);
    // Rows appear with their blanks collapsed, so an empty column leaves no trace: number 201 has
    // pagare set and shows "Sí" before 3,000.00, while number 100 shows nothing there. The group
    // counts 3 and 2 add up to the total of 5.
    for (const char *esperado : {
             "Cambios O'Higgins y Peña, S.A. de C.V.",
             "Catálogo de Divisas",
             "Número Divisa Símbolo Desc. Corta Compra Venta Docto. Mín. Clte.",
             "Grupo: (2000) Billetes",
             "100 Dólar Canadiense CAD Dólar Ca 13.1000 13.9500 3,000.00",
             "102 Guaraní Ñandutí PYG Guaraní 0.0023 0.0029 3,000.00",
             "Divisas del grupo: 3",
             "Grupo: (2001) Documentos",
             "201 Giro de O'Brien USD Giro de 16.9000 0.0000 Sí 3,000.00",
             "Divisas del grupo: 2",
             "Total de divisas: 5",
             "Página 1 de 1",
         })
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("Módulo Oculto")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Cuenta de Banco")));
    EXPECT_TRUE(dialogos_.mensajes().isEmpty()) << dialogos_.mensajes().join(u'\n').toStdString();
}

TEST_F(ReportesTest, ListadoLargoCortaLasPaginasDondeDiceElFormato)
{
    // Letter paper, 10 mm margins, 8 mm page footer: the rows end at 261.4 mm. Page 1 carries the
    // title (22) and the column heads (8) from 10 mm, then the group heading (7): 42 rows of 5 mm.
    // The next pages repeat heads and group heading: 47 rows. 100 rows: 42 + 47 + 11.
    BaseDivisas base;
    base.grupo(QStringLiteral("2000"), QStringLiteral("Billetes"));
    // The names are padded to three digits so that none is contained in another: without it, a
    // search for "Divisa 4" would also find "Divisa 42".
    for (int i = 1; i <= 100; ++i)
        base.divisa(100 + i, QStringLiteral("Divisa %1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("X"),
                    QStringLiteral("2000"), i, i);
    ReportEngine motor;
    ASSERT_TRUE(motor.cargaFormato(rutaFormato(QStringLiteral("Divisas.Rpt"))));
    motor.ponValor(QStringLiteral("Empresa"), kEmpresa);
    SqlRowSource filas = base.catalogo();
    const QString pdf = carpeta_.archivo(QStringLiteral("largo.pdf"));
    ASSERT_TRUE(motor.exportaPdf(filas, pdf));
    // The loop below relies on exactly three pages, so a different count ends the test here.
    ASSERT_EQ(paginasPdf(pdf), 3);

    struct Pagina
    {
        int numero;
        int primera;
        int ultima;
    };
    // On page 1 the rows begin at 10 + 22 + 8 + 7 = 47 mm, which leaves 214.4 mm or 42 whole rows
    // of 5. Later pages begin at 25 mm and have 236.4 mm, or 47 rows: 43 to 89. The last 11 rows
    // go on page 3.
    for (const Pagina &p : {Pagina{1, 1, 42}, Pagina{2, 43, 89}, Pagina{3, 90, 100}}) {
        const QString t = textoPdf(pdf, p.numero);
        auto fila = [](int i) { return QStringLiteral("Divisa %1").arg(i, 3, 10, QChar(u'0')); };
        EXPECT_TRUE(t.contains(fila(p.primera))) << p.numero;
        EXPECT_TRUE(t.contains(fila(p.ultima))) << p.numero;
        if (p.primera > 1) {
            EXPECT_FALSE(t.contains(fila(p.primera - 1))) << p.numero;
        }
        // Checks that the break comes neither early nor late. For page 3 it asks for row 101,
        // which does not exist and so cannot appear.
        EXPECT_FALSE(t.contains(fila(p.ultima + 1))) << p.numero;
        EXPECT_TRUE(t.contains(QStringLiteral("Página %1 de 3").arg(p.numero))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("Número Divisa Símbolo"))) << p.numero;
        EXPECT_TRUE(t.contains(QStringLiteral("Grupo: (2000) Billetes"))) << p.numero;
        // The company name belongs to the title band, which is printed once, unlike the column
        // heads and the group heading.
        EXPECT_EQ(t.contains(QStringLiteral("Cambios O'Higgins")), p.numero == 1);
    }
    const QString ultima = textoPdf(pdf, 3);
    // The group footer and the summary follow the last row, and they count the rows of all pages
    // rather than those of the last one.
    EXPECT_TRUE(ultima.contains(QStringLiteral("Divisas del grupo: 100")));
    EXPECT_TRUE(ultima.contains(QStringLiteral("Total de divisas: 100")));
}

TEST_F(ReportesTest, ReciboDeUnaOperacion)
{
    // A copy of the same operation with the fields changed that alter the printout. Its page is
    // expected to show the CANCELADO mark, the short currency name and the remarks, and to leave
    // out the "Reg.:" line because RegistroCC is empty.
    QVariantMap cancelada = operacion();
    cancelada[QStringLiteral("Folio")] = 4712;
    cancelada[QStringLiteral("Cancelado")] = true;
    cancelada[QStringLiteral("Bancos")] = true;
    cancelada[QStringLiteral("RegistroCC")] = QString();
    cancelada[QStringLiteral("Observaciones")] = QStringLiteral("Cancelada a petición del cliente");
    MemoryRowSource filas = recibos({operacion(), cancelada});

    ReportEngine motor;
    ASSERT_TRUE(motor.cargaFormato(rutaFormato(QStringLiteral("RECIB100.RPT"))));
    valoresRecibo(motor, true, QStringLiteral("14:30"));
    const QString pdf = carpeta_.archivo(QStringLiteral("recibo.pdf"));
    ASSERT_TRUE(motor.exportaPdf(filas, pdf));
    ASSERT_EQ(paginasPdf(pdf), 2); // one sheet per operation

    const QString primera = textoPdf(pdf, 1);
    // Addresses are joined from several fields, and an empty one leaves neither a gap nor a stray
    // comma: NumInt "B" follows the 120, while the empty NIntSuc adds nothing after the 3000.
    for (const char *esperado : {
             "Cambios O'Higgins y Peña, S.A. de C.V.",
             "Av. Juárez 120 B, Col. Centro",
             "Guadalajara, Jalisco, México. C.P. 44100",
             "R.F.C.: COP010101AB1. Tel.: 33 3614 0000",
             "Reg.: CC-123, 03/05/2010",
             "Folio: 4711",
             "Gracias por su preferencia",
             "Fecha: 05/03/2024 Hora: 14:30",
             "Compra Dólares Americanos",
             "José Peña O'Connor",
             "Calle 5 de Mayo 12, Centro, Zapopan, Jalisco, México",
             "Cantidad: 1,500.00",
             "Tipo de Cambio: 17.2500",
             "Total: $25,875.00",
             "Recibido: 1,500.00",
             "VEINTICINCO MIL OCHOCIENTOS",
             "Cajero: CAJ01",
             "Lugar de Expedición: Av. Vallarta 3000, Col. Americana, Guadalajara, Jalisco, México. C.P. 44160",
         })
        EXPECT_TRUE(primera.contains(QString::fromUtf8(esperado))) << esperado << "\n" << primera.toStdString();
    EXPECT_FALSE(primera.contains(QStringLiteral("CANCELADO")));
    // CantComis is 0 in operacion(), and the receipt then has no commission line.
    EXPECT_FALSE(primera.contains(QStringLiteral("Comisión")));

    const QString segunda = textoPdf(pdf, 2);
    EXPECT_TRUE(segunda.contains(QStringLiteral("CANCELADO")));
    EXPECT_TRUE(segunda.contains(QStringLiteral("Folio: 4712")));
    EXPECT_TRUE(segunda.contains(QStringLiteral("Compra Dólar")));
    // Needed beside the check before it, because "Compra Dólar" is also the beginning of "Compra
    // Dólares Americanos".
    EXPECT_FALSE(segunda.contains(QStringLiteral("Dólares Americanos")));
    EXPECT_FALSE(segunda.contains(QStringLiteral("Reg.:")));
    EXPECT_TRUE(segunda.contains(QStringLiteral("Cancelada a petición del cliente")));

    // Without the cashier and the time the receipt leaves both out.
    ReportEngine otro;
    ASSERT_TRUE(otro.cargaFormato(rutaFormato(QStringLiteral("RECIB100.RPT"))));
    valoresRecibo(otro, false, QString());
    MemoryRowSource una = recibos({operacion()});
    // Writes over the earlier PDF. The texts of its two pages were already read into primera and
    // segunda.
    ASSERT_TRUE(otro.exportaPdf(una, pdf));
    const QString sin = textoPdf(pdf);
    EXPECT_FALSE(sin.contains(QStringLiteral("Cajero:")));
    EXPECT_FALSE(sin.contains(QStringLiteral("Hora:")));
    EXPECT_TRUE(sin.contains(QStringLiteral("Fecha: 05/03/2024")));
}

TEST_F(ReportesTest, GruposAnidadosTotalesYSaltosDePagina)
{
    // The groups nest in the order written, Divisa inside Tipo. A total in a group footer covers
    // that group unless "grupo" names another: the average under each Divisa is taken over its
    // whole Tipo. "cuenta" without a field counts rows; with a field it leaves out the nulls.
    const QByteArray xml = R"(<reporte>
      <pagina ancho="100" alto="120" margenes="5"/>
      <parametro nombre="Titulo" tipo="texto"/>
      <titulo alto="10"><valor nombre="Titulo" ancho="90" alto="10"/></titulo>
      <grupo campo="Tipo" nuevaPagina="si">
        <encabezado alto="5"><campo nombre="Tipo" ancho="20" alto="5"/></encabezado>
        <pie alto="5">
          <campo nombre="Tipo" ancho="20" alto="5"/>
          <total funcion="suma" campo="Importe" formato="#,##0.00" x="20" ancho="20" alto="5"/>
          <total funcion="cuenta" x="40" ancho="20" alto="5"/>
        </pie>
      </grupo>
      <grupo campo="Divisa">
        <pie alto="5">
          <campo nombre="Divisa" ancho="20" alto="5"/>
          <total funcion="suma" campo="Importe" formato="#,##0.00" x="20" ancho="20" alto="5"/>
          <total funcion="cuenta" campo="Importe" x="40" ancho="10" alto="5"/>
          <total funcion="promedio" campo="Importe" grupo="Tipo" formato="0.00" x="50" ancho="20" alto="5"/>
        </pie>
      </grupo>
      <detalle alto="5">
        <campo nombre="Importe" formato="0.00" ancho="20" alto="5"/>
        <imagen campo="Foto" x="20" ancho="10" alto="5"/>
      </detalle>
      <piePagina alto="5"><numeroPagina formato="{pagina}/{paginas}" ancho="20" alto="5"/></piePagina>
      <resumen alto="5">
        <total funcion="suma" campo="Importe" formato="#,##0.00" ancho="20" alto="5"/>
        <total funcion="maximo" campo="Importe" formato="0.00" x="20" ancho="20" alto="5"/>
      </resumen>
    </reporte>)";
    std::optional<ReportLayout> f = formatoDe(xml);
    ASSERT_TRUE(f);

    QImage foto(8, 4, QImage::Format_RGB32);
    foto.fill(Qt::red);
    QByteArray png;
    // The buffer writes straight into png, so the image has to be saved before the rows below take
    // their copy of the bytes.
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    foto.save(&b, "PNG");

    DatosReporte datos;
    // The order of the names fixes the position of each value in the rows.
    datos.campos = {"Tipo", "Divisa", "Importe", "Foto"};
    datos.filas = {
        {"C", "USD", 10.0, png},       {"C", "USD", 20.0, QVariant()},       {"C", "EUR", 5.0, QVariant()},
        {"V", "USD", 7.5, QVariant()}, {"V", "USD", QVariant(), QVariant()},
    };
    // The key is in lower case although the layout declares "Titulo"; the value is expected to be
    // found all the same.
    datos.valores.insert(QStringLiteral("titulo"), QStringLiteral("Prueba"));
    // Built straight from layout and data, with no engine or PDF in between, so the drawing items
    // can be compared one by one.
    const ReportDocument doc(*f, datos);
    ASSERT_EQ(doc.paginas(), 2); // a new page for each type
    // The average 35 / 3 = 11.67 is already printed under USD, before the EUR row has been drawn,
    // so it has to cover rows that come later. The title appears on this page alone.
    EXPECT_EQ(textos(doc, 0), (QStringList{"Prueba", "C", "10.00", "20.00", "USD", "30.00", "2", "11.67", "5.00", "EUR",
                                           "5.00", "1", "11.67", "C", "35.00", "3", "1/2"}));
    // The second V row has no amount: it prints no text of its own and counts in the 2 rows of the
    // type, but not in the 1 amount of the currency. The average is therefore 7.50 / 1. The
    // summary covers both pages: 35.00 + 7.50 = 42.50, with 20.00 as the maximum.
    EXPECT_EQ(textos(doc, 1),
              (QStringList{"V", "7.50", "USD", "7.50", "1", "7.50", "V", "7.50", "2", "42.50", "20.00", "2/2"}));
    // Two of the three rows on this page have a null picture, which must draw nothing. The image
    // item keeps its 8 x 4 pixels and is not resampled to the size of its cell.
    int imagenes = 0;
    for (const Trazo &t : doc.trazos(0))
        if (t.tipo == Trazo::Tipo::Imagen) {
            ++imagenes;
            EXPECT_EQ(t.imagen.size(), foto.size());
        }
    EXPECT_EQ(imagenes, 1);

    // A band taller than the page goes on a page of its own rather than looping.
    std::optional<ReportLayout> alto =
        formatoDe("<reporte><pagina ancho='50' alto='50' margenes='5'/><detalle alto='80'>"
                  "<campo nombre='Tipo' ancho='10' alto='5'/></detalle></reporte>");
    ASSERT_TRUE(alto);
    // The page has 40 mm between its margins and the band needs 80, so each of the five rows takes
    // a page.
    EXPECT_EQ(ReportDocument(*alto, datos).paginas(), 5);
}

TEST_F(ReportesTest, ElAcumuladoCorreHastaLaFilaYVuelveACeroEnCadaGrupo)
{
    // In the detail band a running total starts again with each Cuenta by default;
    // ambito="reporte" makes it run through the whole report.
    std::optional<ReportLayout> f = formatoDe(R"(<reporte>
      <pagina ancho="100" alto="200" margenes="5"/>
      <grupo campo="Cuenta">
        <pie alto="5"><total funcion="acumulado" campo="Importe" formato="0.00" ancho="20" alto="5"/></pie>
      </grupo>
      <detalle alto="5">
        <campo nombre="Importe" formato="0.00" ancho="20" alto="5"/>
        <total funcion="acumulado" campo="Importe" formato="0.00" x="20" ancho="20" alto="5"/>
        <total funcion="acumulado" campo="Importe" ambito="reporte" formato="0.00" x="40" ancho="20" alto="5"/>
      </detalle>
    </reporte>)");
    ASSERT_TRUE(f);
    DatosReporte datos;
    datos.campos = {"Cuenta", "Importe"};
    datos.filas = {{"A", 100.0}, {"A", -30.0}, {"A", QVariant()}, {"B", 5.0}, {"B", 2.5}};
    const ReportDocument doc(*f, datos);
    // Each row gives its amount, the running total of the group and that of the report. The null
    // row prints no amount and repeats 70.00 twice, and the footer of A adds one more 70.00. With
    // B the group starts again at 5.00 while the report goes on to 75.00, then 7.50 and 77.50.
    EXPECT_EQ(textos(doc, 0), (QStringList{"100.00", "100.00", "100.00", "-30.00", "70.00", "70.00", "70.00", "70.00",
                                           "70.00", "5.00", "5.00", "75.00", "2.50", "7.50", "77.50", "7.50"}));
}

TEST_F(ReportesTest, CodigoDeBarrasYQRSeLeen)
{
    std::optional<ReportLayout> f = formatoDe(R"(<reporte>
      <pagina ancho="120" alto="60" margenes="5"/>
      <detalle alto="50">
        <codigo tipo="qr" campo="Liga" x="0" y="0" ancho="40" alto="40"/>
        <codigo tipo="code39" campo="Folio" x="45" y="5" ancho="60" alto="15" conTexto="si"/>
      </detalle>
    </reporte>)");
    ASSERT_TRUE(f);
    DatosReporte datos;
    datos.campos = {"Liga", "Folio"};
    const QString liga = QStringLiteral("https://verificacfdi.example/?id=ABC&re=COP010101AB1&tt=25875.000000");
    datos.filas = {{liga, "FOLIO-4711"}};
    const ReportDocument doc(*f, datos);
    ASSERT_EQ(doc.paginas(), 1);

    // Dots per millimetre at 300 dots per inch: 300 / 25.4 is about 11.81, so the page of 120 x 60
    // mm becomes 1417 x 709 pixels.
    const double puntosPorMm = 300 / 25.4;
    QImage img(qRound(120 * puntosPorMm), qRound(60 * puntosPorMm), QImage::Format_RGB32);
    // A new QImage holds arbitrary pixels, and the reader needs a light background around the dark
    // bars.
    img.fill(Qt::white);
    // The same 300 dpi expressed per metre, so that text sized in points is painted at its proper
    // size.
    img.setDotsPerMeterX(qRound(300 / 0.0254));
    img.setDotsPerMeterY(qRound(300 / 0.0254));
    {
        // The block ends the painter before the image is saved, so that the painting is complete
        // by then.
        QPainter p(&img);
        doc.pintaPagina(p, 0, puntosPorMm);
    }
    const QString png = carpeta_.archivo(QStringLiteral("codigos.png"));
    ASSERT_TRUE(img.save(png));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
    ASSERT_TRUE(zbar.waitForFinished(30000));
    const QString leido = QString::fromUtf8(zbar.readAllStandardOutput());
    EXPECT_TRUE(leido.contains(QStringLiteral("QR-Code:") + liga)) << leido.toStdString();
    EXPECT_TRUE(leido.contains(QStringLiteral("CODE-39:FOLIO-4711"))) << leido.toStdString();
    // conTexto="si" also puts the encoded value on the page as a text item.
    EXPECT_TRUE(textos(doc, 0).contains(QStringLiteral("FOLIO-4711")));
    // A character Code 39 does not have draws nothing rather than a wrong symbol.
    EXPECT_FALSE(codigos::code39(QStringLiteral("Peña"), QRectF(0, 0, 10, 10)));
}

TEST_F(ReportesTest, FallasConMensajeClaro)
{
    BaseDivisas base;
    base.grupo(QStringLiteral("2000"), QStringLiteral("Billetes"));
    base.divisa(100, QStringLiteral("Euro"), QStringLiteral("EUR"), QStringLiteral("2000"), 18.5, 19.25);
    // Reads the newest message at the moment of the call. With none recorded it gives an empty
    // text, so a check fails instead of reading from an empty list.
    auto ultimo = [&] {
        return dialogos_.mensajes().isEmpty() ? std::string() : dialogos_.mensajes().last().toStdString();
    };

    ReportEngine motor;
    EXPECT_FALSE(motor.cargaFormato(carpeta_.archivo(QStringLiteral("NOEXISTE.RPT"))));
    // Messages break their lines with \r; MensajeConTituloDelProgramaYSaltosDeLinea checks that
    // the dialog shows it as a new line.
    EXPECT_NE(ultimo().find("No se encontró el formato del reporte:\r"), std::string::npos) << ultimo();
    EXPECT_NE(ultimo().find("NOEXISTE.RPT"), std::string::npos);

    QFile malo(carpeta_.archivo(QStringLiteral("MALO.RPT")));
    ASSERT_TRUE(malo.open(QIODevice::WriteOnly));
    malo.write("<reporte>\n<detalle alto='5'><caja/></detalle></reporte>");
    malo.close();
    EXPECT_FALSE(motor.cargaFormato(malo.fileName()));
    // The message gives the bare file name without its folder, and the line where the bad element
    // stands.
    EXPECT_EQ(ultimo(),
              "El formato del reporte MALO.RPT no es válido:\rlínea 2: falta el atributo \"ancho\" en <caja>");

    // The name as the windows spell it finds the file whatever its letter case on disk.
    ASSERT_TRUE(motor.cargaFormato(rutaFormato(QStringLiteral("DIVISAS.RPT"))));
    {
        SqlRowSource filas = base.catalogo();
        // Empresa has not been set yet. The message spells the file as it is on disk, Divisas.Rpt,
        // not as it was asked for.
        EXPECT_FALSE(motor.exportaPdf(filas, carpeta_.archivo(QStringLiteral("x.pdf"))));
        EXPECT_EQ(ultimo(), "Falta el valor Empresa del reporte Divisas.Rpt.");
    }
    // The engine keeps this value and finds it in any letter case, so the failures that follow are
    // no longer about Empresa.
    motor.ponValor(QStringLiteral("empresa"), 7); // a number is a fine text
    {
        SqlRowSource filas = base.catalogo();
        // An unknown printer is an error here because no PDF folder is set; with one set the same
        // name is accepted, as SinImpresorasCadaTrabajoEsUnPdfDeLaCarpeta shows.
        EXPECT_FALSE(motor.imprime(filas, QStringLiteral("Impresora Que No Existe")));
        EXPECT_EQ(ultimo(), "No se encontró la impresora: Impresora Que No Existe\rVerifique el nombre de la impresora "
                            "en la configuración.");
    }
    {
        // An ordinary file where the first path needs a folder, so nothing can be created below
        // it. The second path simply has no folder.
        QFile estorbo(carpeta_.archivo(QStringLiteral("archivo.txt")));
        ASSERT_TRUE(estorbo.open(QIODevice::WriteOnly));
        estorbo.close();
        for (const QString &ruta : {carpeta_.archivo(QStringLiteral("archivo.txt/salida.pdf")),
                                    carpeta_.archivo(QStringLiteral("no/existe/salida.pdf"))}) {
            SqlRowSource filas = base.catalogo();
            EXPECT_FALSE(motor.exportaPdf(filas, ruta));
            EXPECT_NE(ultimo().find("No es posible escribir el archivo:\r"), std::string::npos) << ultimo();
            EXPECT_NE(ultimo().find("Verifique que la carpeta exista"), std::string::npos);
            EXPECT_FALSE(QFile::exists(ruta));
        }
    }
    {
        // Every column except LimMinimo, and no rows: the layout's fields are checked against the
        // column names, so the mistake is reported even when there is nothing to print.
        MemoryRowSource incompleta({"NumeroDivisa", "Divisa", "Simbolo", "DescCorta", "ClaveGrupo", "Grupo",
                                    "CotizCompra", "CotizVenta", "Pagare"});
        EXPECT_FALSE(motor.exportaPdf(incompleta, carpeta_.archivo(QStringLiteral("x.pdf"))));
        EXPECT_EQ(ultimo(), "El formato del reporte Divisas.Rpt usa el campo LimMinimo,\rque no está en los datos del "
                            "reporte.");
    }
    {
        SqlRowSource mala(base.db(), QStringLiteral("SELECT * FROM tNoExiste"));
        EXPECT_FALSE(motor.exportaPdf(mala, carpeta_.archivo(QStringLiteral("x.pdf"))));
        EXPECT_NE(ultimo().find("No fue posible leer los datos del reporte Divisas.Rpt:\r"), std::string::npos);
    }

    ReportEngine recibo;
    ASSERT_TRUE(recibo.cargaFormato(rutaFormato(QStringLiteral("RECIB100.RPT"))));
    // IncCajero is declared as a yes/no value and is checked as one. That is stricter than
    // formatos::verdadero, which accepts a text such as "14:30" as true.
    recibo.ponValor(QStringLiteral("IncCajero"), QStringLiteral("1 OR 1=1"));
    MemoryRowSource una = recibos({operacion()});
    EXPECT_FALSE(recibo.exportaPdf(una, carpeta_.archivo(QStringLiteral("x.pdf"))));
    EXPECT_EQ(ultimo(), "El valor IncCajero del reporte RECIB100.RPT debe ser sí o no.");

    // A caller with a message of its own gets the reason without a box.
    const qsizetype antes = dialogos_.mensajes().size();
    recibo.setMuestraMensajes(false);
    // The same failure as before, so the only difference is the missing message box; the text is
    // still available from ultimoError.
    EXPECT_FALSE(recibo.exportaPdf(una, carpeta_.archivo(QStringLiteral("x.pdf"))));
    EXPECT_EQ(dialogos_.mensajes().size(), antes);
    EXPECT_EQ(recibo.ultimoError(), QStringLiteral("El valor IncCajero del reporte RECIB100.RPT debe ser sí o no."));
    // The failed exports above that named x.pdf all used this same path, so this one check covers
    // them together: a failed report leaves no file.
    EXPECT_FALSE(QFile::exists(carpeta_.archivo(QStringLiteral("x.pdf"))));
}

TEST_F(ReportesTest, VistaPreviaPaginaYExporta)
{
    BaseDivisas base;
    base.grupo(QStringLiteral("2000"), QStringLiteral("Billetes"));
    for (int i = 1; i <= 100; ++i)
        base.divisa(100 + i, QStringLiteral("Divisa %1").arg(i), QStringLiteral("X"), QStringLiteral("2000"), i, i);
    ReportEngine motor;
    ASSERT_TRUE(motor.cargaFormato(rutaFormato(QStringLiteral("Divisas.Rpt"))));
    motor.ponValor(QStringLiteral("Empresa"), kEmpresa);
    SqlRowSource filas = base.catalogo();
    // Lays out the pages without sending them anywhere; on failure there is no document.
    const std::optional<ReportDocument> doc = motor.genera(filas);
    ASSERT_TRUE(doc);

    ReportPreview vista(*doc);
    EXPECT_EQ(vista.windowTitle(), QStringLiteral("Catálogo de Divisas"));
    EXPECT_EQ(vista.paginas(), 3);
    EXPECT_EQ(vista.findChild<QLabel *>(QStringLiteral("lbPaginas"))->text(), QStringLiteral(" de 3 "));
    EXPECT_EQ(vista.paginaActual(), 1);
    // The actions are looked up by object name at run time, so renaming one in the window shows up
    // here and not when compiling.
    auto dispara = [&](const char *nombre) { vista.findChild<QAction *>(QString::fromLatin1(nombre))->trigger(); };
    dispara("acSiguiente");
    EXPECT_EQ(vista.paginaActual(), 2);
    dispara("acUltima");
    // Going forward from the last page must stay on it, and likewise going back from the first,
    // below.
    dispara("acSiguiente");
    EXPECT_EQ(vista.paginaActual(), 3);
    dispara("acPrimera");
    dispara("acAnterior");
    EXPECT_EQ(vista.paginaActual(), 1);

    const QString pdf = carpeta_.archivo(QStringLiteral("vista.pdf"));
    // Takes the place of the question for a file name, so exporting opens no dialog that would
    // block the test.
    vista.setPideArchivo([&] { return pdf; });
    dispara("acExportar");
    EXPECT_EQ(paginasPdf(pdf), 3);
    EXPECT_TRUE(textoPdf(pdf, 2).contains(QStringLiteral("Página 2 de 3")));

    // The engine shows the window over the one that asked, modal, and returns once Escape
    // closes it.
    QWidget caller;
    caller.show();
    caller.activateWindow();
    // Activation is asynchronous. The preview is expected to take the active window as its parent,
    // so it must not be opened before caller is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&caller));
    bool mostrada = false;
    QWidget *duenio = nullptr;
    // Armed before muestra, which does not return while the window is open; the timer fires inside
    // its event loop. mostrada tells a window that was really shown from a call that returned
    // without one.
    QTimer::singleShot(50, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            mostrada = true;
            duenio = w->parentWidget();
            QTest::keyClick(w, Qt::Key_Escape);
        }
    });
    SqlRowSource otra = base.catalogo();
    EXPECT_TRUE(motor.muestra(otra));
    ASSERT_TRUE(mostrada);
    EXPECT_EQ(duenio, &caller);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ReportesTest, TextoAlPuertoDeLaImpresora)
{
    const QString ini = carpeta_.archivo(QStringLiteral("Tavrin.INI"));
    const QString puerto = carpeta_.archivo(QStringLiteral("lpt2.txt"));
    // Maps LPT2 to an ordinary file, so the bytes sent to the port can be read back.
    codec1252::escribeArchivoTexto(ini, QStringLiteral("[Puertos]\r\nLPT2=%1\r\n").arg(puerto));

    // Letter case and the final colon do not matter. LPT1 has a device of its own without an entry
    // in the file; LPT3 without an entry, and a name that is no port, give an empty path.
    EXPECT_EQ(PortWriter::rutaDispositivo(QStringLiteral("lpt2:"), ini), puerto);
    EXPECT_EQ(PortWriter::rutaDispositivo(QStringLiteral("LPT1:"), ini), QStringLiteral("/dev/usb/lp0"));
    EXPECT_EQ(PortWriter::rutaDispositivo(QStringLiteral("LPT3:"), ini), QString());
    EXPECT_EQ(PortWriter::rutaDispositivo(QStringLiteral("../etc"), ini), QString());
    EXPECT_TRUE(PortWriter::esPuertoDirecto(QStringLiteral("lpt1:")));
    EXPECT_FALSE(PortWriter::esPuertoDirecto(QStringLiteral("LPT4:")));
    EXPECT_FALSE(PortWriter::esPuertoDirecto(QStringLiteral("USB001")));

    // The file has to exist beforehand, since opening a port does not create one.
    codec1252::escribeArchivoBytes(puerto, QByteArray());
    {
        PortWriter salida;
        ASSERT_TRUE(salida.abrePuerto(QStringLiteral("LPT2:"), ini)) << salida.error().toStdString();
        salida.escribeLinea(QStringLiteral("Folio: 4711"));
        salida.escribeLinea(QStringLiteral("P.R. José Peña O'Connor"));
        // A character the printer's code page lacks stops the line before any byte of it goes out.
        EXPECT_THROW(salida.escribeLinea(QStringLiteral("Ω")), PortError);
        salida.escribeLinea(QString());
        EXPECT_TRUE(salida.cierra()) << salida.error().toStdString();
    }
    // é and ñ go out as the single bytes E9 and F1 of code page 1252, and each line ends in \r\n.
    // The empty line gives a bare \r\n and the refused one leaves nothing. The literal has to be
    // split after \xf1, because the "a" that follows is a hexadecimal digit and would be read as
    // part of the escape.
    EXPECT_EQ(codec1252::leeArchivoBytes(puerto), QByteArray("Folio: 4711\r\nP.R. Jos\xe9"
                                                             " Pe\xf1"
                                                             "a O'Connor\r\n\r\n"));
    {
        PortWriter salida; // a receipt left unclosed (its printing failed half way) is not sent
        ASSERT_TRUE(salida.abrePuerto(QStringLiteral("lpt2"), ini));
        salida.escribeLinea(QStringLiteral("a medias"));
    }
    // The file still begins with the earlier receipt, so opening the port did not empty it either.
    EXPECT_EQ(codec1252::leeArchivoBytes(puerto).left(11), QByteArray("Folio: 4711"));

    PortWriter salida;
    EXPECT_FALSE(salida.abrePuerto(QStringLiteral("LPT3:"), ini));
    EXPECT_TRUE(salida.error().contains(QStringLiteral("sección Puertos"))) << salida.error().toStdString();
    // Runs only on machines without that device; where it exists, opening it would reach a real
    // printer.
    if (!QFile::exists(QStringLiteral("/dev/usb/lp0"))) {
        // A missing device is an error, never a file made in its place.
        EXPECT_FALSE(salida.abrePuerto(QStringLiteral("LPT1:"), ini));
        EXPECT_FALSE(QFile::exists(QStringLiteral("/dev/usb/lp0")));
    }
    EXPECT_FALSE(salida.abreImpresora(QStringLiteral("Impresora Que No Existe")));

    // A printer on another port gets the lines as text pages.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = carpeta_.archivo(QStringLiteral("texto.pdf"));
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(
        PortWriter::imprimeLineas(printer, {QStringLiteral("Folio: 4711"), QStringLiteral("José Peña O'Connor")}));
    const QString texto = textoPdf(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("Folio: 4711")));
    EXPECT_TRUE(texto.contains(QStringLiteral("José Peña O'Connor")));
    // PortWriter reports through its return values, error() and PortError; none of the failures
    // above may open a message box.
    EXPECT_TRUE(dialogos_.mensajes().isEmpty());
}

// A house without printers prints to PDF files of a folder: a template's job and a text receipt
// each leave their own file there, named by the job, and a printer name that the system does not
// know is no error.
TEST_F(ReportesTest, SinImpresorasCadaTrabajoEsUnPdfDeLaCarpeta)
{
    // The test does not create this folder; the code under test is expected to do it.
    const QString carpeta = carpeta_.archivo(QStringLiteral("Impresiones"));
    Impresoras::ponCarpetaPdf(carpeta);
    // The folder is a setting of the whole process. The guard clears it even when an ASSERT
    // returns early; otherwise later tests that expect an unknown printer to fail would get PDF
    // files.
    const auto restaura = qScopeGuard([] { Impresoras::ponCarpetaPdf({}); });

    ReportEngine motor;
    ASSERT_TRUE(motor.cargaFormato(rutaFormato(QStringLiteral("RECIB100.RPT"))));
    valoresRecibo(motor, true, QStringLiteral("14:30"));
    // The title becomes the beginning of the file name; the port writer's job below takes the
    // printer name for that.
    motor.setTitulo(QStringLiteral("Recibo de Compra"));
    MemoryRowSource filas = recibos({operacion()});
    ASSERT_TRUE(motor.imprime(filas, QStringLiteral("Impresora Que No Existe"), 2))
        << motor.ultimoError().toStdString();

    PortWriter salida;
    ASSERT_TRUE(salida.abreImpresora(QStringLiteral("Ticket/Caja 1"))) << salida.error().toStdString();
    salida.escribeLinea(QStringLiteral("Folio: 4711"));
    // Without closing, the lines would be dropped as an unfinished receipt.
    ASSERT_TRUE(salida.cierra()) << salida.error().toStdString();

    // Sorted by name, so the "Recibo" file comes before the "Ticket" file and the indexes below
    // are fixed.
    const QStringList archivos = QDir(carpeta).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    ASSERT_EQ(archivos.size(), 2) << archivos.join(u' ').toStdString();
    EXPECT_TRUE(archivos[0].startsWith(QStringLiteral("Recibo de Compra "))) << archivos[0].toStdString();
    // The "/" of the printer name cannot be part of a file name and becomes "_".
    EXPECT_TRUE(archivos[1].startsWith(QStringLiteral("Ticket_Caja 1 "))) << archivos[1].toStdString();
    EXPECT_TRUE(textoPdf(QDir(carpeta).filePath(archivos[0])).contains(QStringLiteral("Folio: 4711")));
    EXPECT_TRUE(textoPdf(QDir(carpeta).filePath(archivos[1])).contains(QStringLiteral("Folio: 4711")));
    EXPECT_TRUE(dialogos_.mensajes().isEmpty());
}

namespace {

// Stands in for the waiting notice and records what it is told. Counting the calls to cierra shows
// that the notice is closed once per wait, neither left open nor closed twice.
class AvisoRegistrado : public AvisoEspera
{
public:
    void muestra(const QString &texto) override { textos << texto; }
    void cierra() override { ++cerrado; }
    QStringList textos;
    int cerrado = 0;
};

} // namespace

TEST_F(ReportesTest, UnFormatoEditadoEnLaCarpetaDeDatosGanaAlDelPrograma)
{
    // A new data folder has no layouts of its own: the program's are printed.
    const QString programa = carpeta_.archivo(QStringLiteral("programa"));
    const QString datos = carpeta_.archivo(QStringLiteral("DataBase"));
    QDir().mkpath(programa + QStringLiteral("/reportes"));
    QDir().mkpath(datos);
    Procesos::setCarpetaPrograma(programa);
    // The program folder is also shared by the whole process and has to be cleared however the
    // test ends.
    const auto restaura = qScopeGuard([] { Procesos::setCarpetaPrograma({}); });
    ASSERT_TRUE(
        QFile::copy(rutaFormato(QStringLiteral("Divisas.Rpt")), programa + QStringLiteral("/reportes/Divisas.Rpt")));
    const CarpetasReporte carpetas{datos, {}, {}, {}};
    ComponenteReporte rpt(QStringLiteral("rptMain"));
    rpt.setReportName(QStringLiteral("DIVISAS.RPT"));
    // The path keeps the name as it was set, although the file on disk is Divisas.Rpt: the search
    // ignores letter case but does not rewrite the name. ReportEngine::cargaFormato copes with the
    // difference.
    EXPECT_EQ(rpt.rutaPlantilla(carpetas), programa + QStringLiteral("/reportes/DIVISAS.RPT"));

    // The installation's own copy, once there, is the one used.
    ASSERT_TRUE(QFile::copy(rutaFormato(QStringLiteral("Divisas.Rpt")), datos + QStringLiteral("/Divisas.Rpt")));
    EXPECT_EQ(rpt.rutaPlantilla(carpetas), datos + QStringLiteral("/DIVISAS.RPT"));

    // In neither folder: the message names the data folder, where an installation puts its layouts.
    rpt.setReportName(QStringLiteral("FALTA.RPT"));
    // A path is returned even when no file is found, so that the failure can say where the
    // template was expected.
    EXPECT_EQ(rpt.rutaPlantilla(carpetas), datos + QStringLiteral("/FALTA.RPT"));
}

TEST_F(ReportesTest, ComponentesDelModuloDeDatos)
{
    const QStringList nombres{"rptMain",    "rptForm",     "rptRecibo",   "rptPagare",   "rptOrdEnv",   "rptIdClte",
                              "rptEmpenos", "rptFacturas", "rptListaPSR", "rptListaSat", "rptGraficas", "rptEscritos"};
    QStringList configurados;
    for (const ComponenteReporte::Configuracion &c : ComponenteReporte::configuraciones())
        configurados << c.nombre;
    // Compares the order as well as the names, so a new component has to be added here in its
    // place.
    EXPECT_EQ(configurados, nombres);
    EXPECT_THROW(ComponenteReporte(QStringLiteral("rptOtro")), std::invalid_argument);

    // Each reads its templates from its own folder: the blocked-persons list from the list's.
    CarpetasReporte carpetas{QStringLiteral("/datos/DataBase"), QStringLiteral("/datos/ListaPSR"),
                             QStringLiteral("/datos/ListaSAT"), QStringLiteral("/opt/tavrin/")};
    struct Caso
    {
        const char *componente;
        const char *ruta;
    };
    // The folders are taken in the order data, PSR list, SAT list and program. No template has to
    // exist for this, because just the composed path is compared. A folder that already ends in
    // "/" gets no second one.
    for (const Caso &c :
         {Caso{"rptMain", "/datos/DataBase/Reporte.rpt"}, Caso{"rptListaPSR", "/datos/ListaPSR/Reporte.rpt"},
          Caso{"rptListaSat", "/datos/ListaSAT/Reporte.rpt"}, Caso{"rptGraficas", "/opt/tavrin/Reporte.rpt"}}) {
        ComponenteReporte rpt(QString::fromLatin1(c.componente));
        rpt.setReportName(QStringLiteral("Reporte.rpt"));
        EXPECT_EQ(rpt.rutaPlantilla(carpetas), QString::fromLatin1(c.ruta)) << c.componente;
    }
    // Stored paths with "\" are taken too.
    ComponenteReporte main(QStringLiteral("rptMain"));
    main.setReportName(QStringLiteral("Reporte.rpt"));
    // The drive letter is dropped and each "\" becomes "/".
    EXPECT_EQ(main.rutaPlantilla({QStringLiteral("C:\\Tavrin\\DataBase"), {}, {}, {}}),
              QStringLiteral("/Tavrin/DataBase/Reporte.rpt"));

    // The receipt component, its template in the database folder, out to PDF.
    const CarpetasReporte instalacion{QStringLiteral(TAVRIN_SOURCE_DIR "/reportes"), {}, {}, {}};
    const QString pdf = carpeta_.archivo(QStringLiteral("recibo.pdf"));
    ComponenteReporte recibo(QStringLiteral("rptRecibo"));
    AvisoRegistrado aviso;
    recibo.setAvisoEspera(&aviso);
    // Sends the output to this file, so ejecuta opens no preview and needs no printer.
    recibo.setArchivoPdf(pdf);
    recibo.setReportName(QStringLiteral("RECIB100.RPT"));
    recibo.ponValor(QStringLiteral("CantLetra"), QStringLiteral("QUINCE PESOS"));
    MemoryRowSource filas = recibos({operacion()});
    QElapsedTimer reloj;
    reloj.start();
    ASSERT_TRUE(recibo.ejecuta(filas, instalacion, 0));
    EXPECT_LT(reloj.elapsed(), 1000);
    EXPECT_TRUE(aviso.textos.isEmpty()); // PausaShowRpt 0: no wait
    EXPECT_TRUE(textoPdf(pdf).contains(QStringLiteral("QUINCE PESOS")));

    // A wait of 100 seconds or more still ends: seconds are measured, not counted in a wrapping counter.
    qint64 simulado = 0;
    // Each reading of this clock advances ten seconds, so a wait of 150 seconds passes in a
    // moment.
    recibo.setReloj([&] { return simulado += 10000; });
    ASSERT_TRUE(recibo.ejecuta(filas, instalacion, 150));
    ASSERT_GE(aviso.textos.size(), 3);
    EXPECT_EQ(aviso.textos.first(), QStringLiteral("Preparando Impresión (0 segs.) ..."));
    // The number shown is the time since the wait began: in steps of ten seconds it starts at 0
    // and has to reach 140 before the wait ends at 150.
    EXPECT_TRUE(aviso.textos.contains(QStringLiteral("Preparando Impresión (140 segs.) ...")))
        << aviso.textos.join(u'|').toStdString();
    // One, although ejecuta ran twice: the run with a wait of 0 showed no notice and so closed
    // none.
    EXPECT_EQ(aviso.cerrado, 1);

    // The other waiting components show their one text for the real seconds asked.
    ComponenteReporte listado(QStringLiteral("rptMain"));
    AvisoRegistrado otroAviso;
    listado.setAvisoEspera(&otroAviso);
    listado.setArchivoPdf(pdf);
    listado.setReportName(QStringLiteral("RECIB100.RPT"));
    reloj.restart();
    ASSERT_TRUE(listado.ejecuta(filas, instalacion, 1));
    // This component uses the real clock. The upper limit is generous, so a slow machine does not
    // fail the test.
    EXPECT_GE(reloj.elapsed(), 1000);
    EXPECT_LT(reloj.elapsed(), 5000);
    EXPECT_EQ(otroAviso.textos, QStringList{QStringLiteral("Preparando Reporte...")});
    EXPECT_EQ(otroAviso.cerrado, 1);

    // A component that does not wait ignores the setting.
    ComponenteReporte forma(QStringLiteral("rptForm"));
    forma.setArchivoPdf(pdf);
    forma.setReportName(QStringLiteral("RECIB100.RPT"));
    reloj.restart();
    // Five seconds are asked for, yet the run has to finish in under one.
    ASSERT_TRUE(forma.ejecuta(filas, instalacion, 5));
    EXPECT_LT(reloj.elapsed(), 1000);

    // A component given no notice of its own shows the program's while it waits.
    AvisoRegistrado delPrograma;
    ComponenteReporte::setAvisoPorOmision(&delPrograma);
    // The shared pointer refers to a local object. The guard is declared after that object and is
    // therefore destroyed first, so the pointer is cleared while the object still exists.
    const auto sinAviso = qScopeGuard([] { ComponenteReporte::setAvisoPorOmision(nullptr); });
    ComponenteReporte preliminar(QStringLiteral("rptMain"));
    preliminar.setArchivoPdf(pdf);
    preliminar.setReportName(QStringLiteral("RECIB100.RPT"));
    // Continues the simulated time one second per reading; the wait of five seconds shows its text
    // once and does not repeat it.
    preliminar.setReloj([&] { return simulado += 1000; });
    ASSERT_TRUE(preliminar.ejecuta(filas, instalacion, 5));
    EXPECT_EQ(delPrograma.textos, QStringList{QStringLiteral("Preparando Reporte...")});
    EXPECT_EQ(delPrograma.cerrado, 1);

    // The bare name may come from a table: a name that reaches into another folder is refused.
    forma.setReportName(QStringLiteral("../secreto/RECIB100.RPT"));
    // The name is refused as it stands, with a message of its own instead of the one for a
    // template that was not found.
    EXPECT_FALSE(forma.ejecuta(filas, instalacion, 0));
    EXPECT_EQ(dialogos_.mensajes().last(),
              QStringLiteral("El nombre del reporte no es válido: ../secreto/RECIB100.RPT"));
    forma.setReportName(QStringLiteral("FALTA.RPT"));
    EXPECT_FALSE(forma.ejecuta(filas, instalacion, 0));
    // The reason found by the engine is passed on by the component, so a caller can read it
    // without looking at the message box.
    EXPECT_TRUE(forma.ultimoError().startsWith(QStringLiteral("No se encontró el formato del reporte:")));
}
