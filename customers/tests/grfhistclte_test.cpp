// The customer history chart offscreen: which currencies are gathered, the empty period, the
// average and the printed chart with its title.

#include "customers/grfhistclte.h"
#include "subregistrosfixture.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QTableView>

namespace {

// Each test starts from the same data: a customer with operations in five currencies, only one of
// which the chart should count, and a separate Trans.db holding an empty tEnvioInfo.
// TfrmGrfHistClte is driven through its date edits and click methods, after Prepara has set the
// customer. What it gathers is then read back from tEnvioInfo through m_trans, from the grid and
// chart, from the captured dialogs and from the printed PDF.
class GrfHistClte : public subregtest::Subregistros
{
protected:
    QStringList tablasExtra() const override { return {"tDivisas", "tMovtos", "tProces"}; }
    bool &creadas() override { return s_creadas; }
    // Static because googletest builds a new fixture object for each test, while this flag has to
    // last across them.
    static inline bool s_creadas = false;

    void SetUp() override
    {
        Subregistros::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The rows below have fixed keys and folios, so rows left by an earlier test would clash
        // or be counted twice.
        for (const char *t : {"tDivisas", "tMovtos", "tProces", "tCliente"})
            m_db.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        // The file lies in the same folder that RutaBaseDatos names below, so the test and the
        // window look at one Trans.db.
        m_trans = db::Database::open(db::names::Trans,
                                     db::ConnectionSpec::sqlite(m_carpeta.filePath(QStringLiteral("Trans.db")), true));
        m_trans.createTable(esquema::tabla(db::names::Trans, "tEnvioInfo"));
        // The doubled quote is SQL escaping for D'ANGELO, a name that also tries the apostrophe in
        // label, message and title. The second row is the general public, which the window must
        // not accept as a customer.
        m_db.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Ident, Nombre, ApellidoPaterno, ApellidoMaterno, "
                  "PersonaMoral, ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (1, '10000001', 'ID9', 'JUAN', "
                  "'D''ANGELO', '', ?, '100', '2001', '1'), (1, '10000000', '', 'PUBLICO', '', '', ?, '100', "
                  "'2001', '1')",
                  {false, false});
        // One currency per exclusion, and the dollar that counts.
        const auto divisa = [&](int n, const char *nombre, const char *grupo, bool directo, bool modulo,
                                bool producto) {
            m_db.exec("INSERT INTO tDivisas (NumeroDivisa, Divisa, ClaveGrupo, DivisaRel, Directo, Modulo, "
                      "EsProducto) VALUES (?, ?, ?, -1, ?, ?, ?)",
                      {n, nombre, grupo, directo, modulo, producto});
            // The currency number doubles as the folio and scales the amount, so currency 3 gets
            // folio 3 for 3000 and a row gathered by mistake can be told by its folio.
            m_db.exec("INSERT INTO tMovtos (NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, Cotizacion, "
                      "ImporteCaptura, ClaveCliente, Cancelado) VALUES (1, 'C', ?, ?, ?, '10:00:00', 100, 17, ?, "
                      "'10000001', ?)",
                      {n, n, QDate(2024, 3, 5), 1000.0 * n, false});
        };
        // Group 1000 with the three flags off is the case that counts. Each of the next four
        // differs from it in a single trait, so a lost filter shows up as one extra row.
        divisa(1, "DOLAR", "1000", false, false, false);
        divisa(2, "CHEQUE", "1003", false, false, false);
        divisa(3, "DIRECTO", "1000", true, false, false);
        divisa(4, "MODULO", "1000", false, true, false);
        divisa(5, "PRODUCTO", "1000", false, false, true);
        // Folio 20 joins folio 1 in the average. Folio 21 is cancelled, and its 99999 would raise
        // the average from 2300 to about 34866 if it were counted.
        m_db.exec("INSERT INTO tMovtos (NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, Cotizacion, "
                  "ImporteCaptura, ClaveCliente, Cancelado) VALUES (1, 'V', 20, 1, ?, '12:00:00', 200, 18, 3600, "
                  "'10000001', ?), (1, 'V', 21, 1, ?, '13:00:00', 900, 18, 99999, '10000001', ?)",
                  {QDate(2024, 3, 9), false, QDate(2024, 3, 9), true});
        m_dm.NombreEmpresaActiva = "CAMBIOS DEL NORTE";
        m_dm.RutaBaseDatos = m_carpeta.path();
    }

    db::Database m_trans;
};

} // namespace

TEST_F(GrfHistClte, SoloSeReunenLasDivisasQueCuentanYElPromedioLasSigue)
{
    TfrmGrfHistClte v;
    v.Prepara("10000001");
    const QDate hoy = QDate::currentDate();
    // Prepara proposes the current month up to today, so the 2024 rows need the dates typed below.
    EXPECT_EQ(v.edFecIni->text(), QDate(hoy.year(), hoy.month(), 1).toString("dd/MM/yyyy"));
    EXPECT_EQ(v.edFecFin->text(), hoy.toString("dd/MM/yyyy"));
    EXPECT_EQ(v.lbUsuario->text(), "(ID9) JUAN D'ANGELO ");
    EXPECT_EQ(m_trans.scalar("SELECT COUNT(*) FROM tEnvioInfo").toInt(), 0) << "nothing before the button";
    // The range takes in both 5 and 9 March, the days of the test operations.
    v.edFecIni->setText("01/03/2024");
    v.edFecFin->setText("31/03/2024");
    v.btMostrarClick();
    EXPECT_TRUE(m_dialogos.mensajes().isEmpty()) << m_dialogos.mensajes().join("\n").toStdString();
    QList<QVariantList> filas;
    m_trans.forEach("SELECT NumeroDivisa, Folio FROM tEnvioInfo ORDER BY Folio", {},
                    [&](const QSqlQuery &q) { filas.append({q.value(0).toInt(), q.value(1).toInt()}); });
    EXPECT_EQ(filas, (QList<QVariantList>{{1, 1}, {1, 20}})) << "group 1003, direct, module, product and the "
                                                                 "cancelled sale are left out";
    EXPECT_EQ(v.grid->model()->rowCount(), 2);
    const auto series = v.grafica->chart()->series();
    // Must be fatal, since the next line reads the second series by index and casts it without a
    // check.
    ASSERT_EQ(series.size(), 2);
    auto *promedio = static_cast<QLineSeries *>(series.at(1));
    EXPECT_EQ(promedio->name(), "Promedio");
    // The line's height is the mean of folios 1 and 20, 2300.
    EXPECT_DOUBLE_EQ(promedio->at(0).y(), (1000.0 + 3600.0) / 2);
    // This text drops the trailing zero, unlike the printed amounts, which carry two decimals.
    EXPECT_EQ(GrafHistClte::TextoImporte(1234.5), "$1,234.5");

    // The print carries the title and the chart.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/GrafOpsClte.Rpt"),
                            m_carpeta.filePath("GrafOpsClte.Rpt")));
    v.resize(800, 600);
    v.show();
    QCoreApplication::processEvents();
    v.grab().save(QDir::temp().filePath("grfhistclte.png"));
    // With a file name set here, the print ends up in a PDF that the tools below can read.
    v.FArchivoPdf = m_carpeta.filePath("grafica.pdf");
    v.btImprimeClick();
    QProcess p;
    // The final dash sends the text to standard output. Without pdftotext installed the output is
    // empty and the text checks fail.
    p.start("pdftotext", {"-layout", v.FArchivoPdf, "-"});
    p.waitForFinished();
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(GrafHistClte::Titulo("JUAN D'ANGELO", QDate(2024, 3, 1), QDate(2024, 3, 31)),
              "OPERACIONES DEL USUARIO: JUAN D'ANGELO  DEL 01/03/2024 AL 31/03/2024");
    EXPECT_TRUE(texto.contains("OPERACIONES DEL USUARIO: JUAN D'ANGELO")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("01/03/2024 AL 31/03/2024"));
    EXPECT_TRUE(texto.contains("CAMBIOS DEL NORTE"));
    EXPECT_TRUE(texto.contains("$3,600.00"));
    QProcess imagenes;
    imagenes.start("pdfimages", {"-list", v.FArchivoPdf});
    imagenes.waitForFinished();
    // The listing opens with two heading lines, so a third line break means at least one image.
    EXPECT_GE(QString::fromUtf8(imagenes.readAllStandardOutput()).count(u'\n'), 3) << "the chart is in the page";
}

// An empty period and an impossible date both end in a message, and the public's key leaves the
// window without a customer.
TEST_F(GrfHistClte, UnPeriodoSinOperacionesLoDiceYElPublicoNoSeElige)
{
    TfrmGrfHistClte v;
    v.Prepara("10000001");
    v.edFecIni->setText("01/01/2023");
    v.edFecFin->setText("31/01/2023");
    v.btMostrarClick();
    // value() gives an empty string when no message came, so a silent window fails the comparison
    // instead of stopping the run.
    EXPECT_EQ(m_dialogos.mensajes().value(0), "No se encontraron Operaciones del Usuario:\r\rJUAN D'ANGELO\r\ren el "
                                              "período seleccionado.");
    EXPECT_TRUE(v.grafica->chart()->series().isEmpty());
    // February has no day 31, so the text is refused as a date before any search, and index 1
    // below shows that it added the second message.
    v.edFecFin->setText("31/02/2023");
    v.btMostrarClick();
    EXPECT_EQ(m_dialogos.mensajes().value(1), "Debe escribir una Fecha Final correcta.");
    TfrmGrfHistClte publico;
    publico.Prepara("10000000");
    EXPECT_EQ(publico.Clave(), "");
}
