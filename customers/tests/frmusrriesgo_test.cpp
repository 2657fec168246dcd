// The export window of the risky and politically exposed customers on a main database of the
// real structure, on SQLite and on PostgreSQL: who is written and how, the blank file, the scope
// field, the target folder's default and refusals.

#include "core/serviciospld.h"
#include "customers/frmusrriesgo.h"
#include "customers/tests/clientesfixture.h"
#include "customers/usrriesgo.h"
#include "platform/rutas.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The screening marks one name as a PEP; the matrix is high for one key.
class Cribado : public clientestest::CribadoFalso
{
public:
    // Only nombre decides, and it comes without surnames: customer 10000002 is POLITICO RUIZ and
    // still equals POLITICO. motivo is emptied for everybody else.
    bool EvaluaRiesgoCliente(TdmMain &, const QString &nombre, const QString &, const QString &, const QString &,
                             const QString &, bool, const QString &, bool, bool, bool, QString &motivo,
                             bool &esPEP) override
    {
        esPEP = nombre == u"POLITICO";
        motivo = esPEP ? QStringLiteral("Coincidencia en la lista de PEPs") : QString();
        return esPEP;
    }
};
class Matriz : public ServiciosPLD
{
public:
    // The score and the type of operation are filled in whatever the result, so a customer whose
    // matrix is not high can still show "Compra y Venta" in the file, as the company does below.
    bool EvaluaMatrizRiesgo(TdmMain &, const QString &clave, const QString &, const QString &, const QDate &,
                            double &puntaje, QString &tipo) override
    {
        evaluados << clave;
        puntaje = 85.5;
        tipo = QStringLiteral("Compra y Venta");
        // 10000004 is high as well, but belongs to a supplier: if the export asked about it, the
        // file would gain a fourth user.
        return clave == u"10000003" || clave == u"10000004";
    }
    QStringList evaluados;
};

// Runs the export window on six customers, each with a different reason to be in the file or to
// stay out, while the two classes above answer for the screening and the matrix.
class UsrRiesgoVentana : public subregtest::Subregistros
{
protected:
    QStringList tablasExtra() const override { return {"tNivRiesgo", "tMovtos", "tProces"}; }
    // Returned by reference so that the base can set the flag as well as read it. It is static
    // because a new fixture object is made for each test and a plain member would be lost.
    bool &creadas() override { return s_propias; }
    static inline bool s_propias = false;

    void SetUp() override
    {
        Subregistros::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Starts from empty tables, whatever the base fixture or an earlier test left in them,
        // since the counts below are exact.
        for (const char *t : {"tCliente", "tSector", "tNivRiesgo", "tMovtos", "tProces", "tCiudad", "tTiposId"})
            m_db.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        m_db.exec("INSERT INTO tSector (ClaveSector, Sector, PermiteVtasGde) VALUES ('2001', 'COMERCIO', ?), "
                  "('2002', 'PROVEEDOR', ?)",
                  {false, true});
        m_db.exec("INSERT INTO tNivRiesgo (ClaveNivel, NivelRiesgo) VALUES ('100', 'Bajo'), ('200', 'Alto')");
        m_db.exec("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado) VALUES ('0001', 'GUADALAJARA', '114')");
        // The general public has the high risk key 200 and yet is not among the three users
        // expected, so that key alone does not bring it into the file.
        alta("10000000", "PUBLICO EN GENERAL", "", false, "200", "2001");
        alta("10000001", "COMERCIAL \"EL SOL\" S.A.", "", true, "200", "2001"); // by its risk key only
        alta("10000002", "POLITICO", "RUIZ", false, "100", "2001");             // the screening
        alta("10000003", "MATRIZ", "ALTA", false, "100", "2001");               // the matrix only
        alta("10000004", "PROVEEDOR", "GRANDE", false, "100", "2002");          // matrix high, never asked
        alta("10000005", "SIN", "NADA", false, "100", "2001");
        // The one operation, on 10 February 2024, puts 10000001 inside the period that opens by
        // default and outside one that starts on 1 March.
        m_db.exec("INSERT INTO tMovtos (NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, Cotizacion, "
                  "ClaveCliente, Cancelado) VALUES (1, 'C', 1, 1, '2024-02-10', '10:00:00', 1, 17, '10000001', ?)",
                  {false});
        m_dm.RutaAplicacion = m_carpeta.filePath("programa") + "/";
        m_dm.RutaBaseDatos = m_carpeta.filePath("datos");
        m_dm.RutaIni = m_carpeta.filePath("Tavrin.INI");
        // The folder must exist on disk for a path with ".." in it to be resolved to its canonical
        // form.
        QDir().mkpath(m_dm.RutaAplicacion);
        m_dm.PonServicioListas(&m_cribado);
        ServiciosPLD::instala(&m_matriz);
    }
    void TearDown() override
    {
        // instala is static, so what it holds outlives the fixture, while both services are
        // members of it: the pointers are taken out before they dangle.
        ServiciosPLD::instala(nullptr);
        m_dm.PonServicioListas(nullptr);
        Subregistros::TearDown();
    }
    // The risk key comes before the sector here but after it in the column list, so the bound
    // values swap the two; a slip would put 2001 in ClaveRiesgo.
    void alta(const QString &clave, const QString &nombre, const QString &paterno, bool moral, const QString &riesgo,
              const QString &sector)
    {
        m_db.exec(
            "INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, PersonaMoral, "
            "ClaveNacion, ClavePais, ClaveSector, ClaveRiesgo, ClaveCiudad, FechaAlta) VALUES (1, ?, ?, ?, '', ?, "
            "'100', '100', ?, ?, '0001', '2020-05-04')",
            {clave, nombre, paterno, moral, sector, riesgo});
    }
    // Answers the question, exports and reads the file back from where the window says it was
    // written. Splitting at \n leaves a \r on each line, and the empty last piece proves that the
    // file ends with a line break.
    QList<QByteArray> exporta(TfrmUsrRiesgo &v, bool todos)
    {
        (todos ? v.rbTodos : v.rbPeriodo)->setChecked(true);
        m_dialogos.esperaConfirma(true, "Se exportará la información de Usuarios al archivo: \r");
        v.btExportarClick();
        QFile f(v.carpeta() + "/" + v.nombre());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QList<QByteArray> lineas = f.readAll().split('\n');
        EXPECT_TRUE(lineas.takeLast().isEmpty());
        return lineas;
    }

    Cribado m_cribado;
    Matriz m_matriz;
};

TEST_F(UsrRiesgoVentana, EscribeALosDeRiesgoConSusCamposYElAlcance)
{
    TfrmUsrRiesgo v;
    v.documentos = m_carpeta.filePath("MisDocumentos");
    ASSERT_TRUE(QDir().mkpath(v.documentos));
    ASSERT_TRUE(v.Prepara(QDate(2024, 3, 15)));
    EXPECT_EQ(v.edFechaIni->text(), "01/01/2024");
    EXPECT_EQ(v.edFechaFin->text(), "15/03/2024");
    EXPECT_EQ(v.carpeta(), QDir::cleanPath(v.documentos)) << "the documents folder stands for the old default";
    EXPECT_EQ(v.nombre(), "Usrs_Riesgo_al_15032024.csv");
    EXPECT_EQ(m_dm.Pref.CopyTarget, rutas::aGuardada(QDir::cleanPath(v.documentos)));

    const QList<QByteArray> todos = exporta(v, true);
    EXPECT_EQ(
        m_dialogos.mensajes().last(),
        "El archivo se generó correctamente.\rSe encontraron 3 Usuarios\rque pudieran representar Riesgo o PEPS.");
    // Title, scope and heading, then 10000001, 10000002 and 10000003: the general public, the
    // supplier and the customer with no risk are missing.
    ASSERT_EQ(todos.size(), 6);
    EXPECT_EQ(todos[0] + '\n', UsrRiesgo::LineaTitulo());
    EXPECT_EQ(todos[1] + '\n', UsrRiesgo::LineaAlcance(false));
    EXPECT_EQ(todos[2] + '\n', UsrRiesgo::LineaEncabezado());
    // The company, byte for byte: empty names and birth country, "P.M.", the quote doubled, risk key
    // 200 alone.
    EXPECT_EQ(
        todos[3] + '\n',
        QByteArray("\"\",\"\",\"\",\"COMERCIAL \"\"EL SOL\"\" S.A.\",\"P.M.\",\"No\",\"10000001\",\"MEXICO\",\"\",\"\","
                   "\"Alto\",\"\",\"\",\"\",\"COMERCIO\",\"Compra y Venta\",\"\",\"\",\"\",\"GUADALAJARA\",\"JALISCO\","
                   "\"MEXICO\",\"\",\"\",\"\",\"\",\"\",\"\",\"04/05/2020\",\"MATRIZ\",\"N\",\"\",\"\",\"\"\r\n"));
    EXPECT_TRUE(todos[4].startsWith("\"RUIZ\",\"\",\"POLITICO\",\"\",\"P.F.\",\"No\",\"10000002\",\"MEXICO\","
                                    "\"MEXICO\",\"\",\"Bajo\",\"Coincidencia en la lista de PEPs\",\"\",\"\","))
        << todos[4].toStdString();
    // \xf3 is "ó" as the single byte of Latin-1, so the file is not UTF-8; the escape ends there
    // because "n" is no hexadecimal digit.
    EXPECT_TRUE(todos[5].contains(",\"Tiene una Puntuaci\xf3n de 85.5 de acuerdo a Matriz de Riesgo\",\"COMERCIO\","
                                  "\"Compra y Venta\","))
        << todos[5].toStdString();
    EXPECT_FALSE(m_matriz.evaluados.contains("10000004")) << "a supplier's matrix is never asked";

    // In period mode only the customer with operations is examined, and it carries "A".
    const QList<QByteArray> periodo = exporta(v, false);
    ASSERT_EQ(periodo.size(), 4);
    EXPECT_EQ(periodo[1] + '\n', UsrRiesgo::LineaAlcance(true));
    EXPECT_TRUE(periodo[3].endsWith(",\"MATRIZ\",\"A\",\"\",\"\",\"\"\r"));

    // Nobody in the period: the blank file.
    v.edFechaIni->setText("01/03/2024");
    // Starting on 1 March leaves out the operation of 10 February; the three heading lines are
    // followed by one that says nobody was found.
    const QList<QByteArray> blanco = exporta(v, false);
    ASSERT_EQ(blanco.size(), 4);
    EXPECT_EQ(blanco[3] + '\n', UsrRiesgo::LineaSinHallazgos());
    EXPECT_TRUE(m_dialogos.mensajes().last().endsWith("El Archivo se creó en blanco."));

    // A wrong date stops before the question.
    v.edFechaFin->setText("31/02/2024");
    v.btExportarClick();
    EXPECT_EQ(m_dialogos.mensajes().last(), "Debe escribir una Fecha Final correcta.");
    m_dialogos.verifica();
}

TEST_F(UsrRiesgoVentana, LaCarpetaElegidaSeRechazaPorSuRutaCanonica)
{
    TfrmUsrRiesgo v;
    // Since this folder does not exist, the default falls back to ArchTexto under the database's
    // folder.
    v.documentos = m_carpeta.filePath("no-existe");
    ASSERT_TRUE(v.Prepara(QDate(2024, 3, 15)));
    EXPECT_EQ(v.carpeta(), QDir::cleanPath(m_dm.RutaBaseDatos + "/ArchTexto"));

    // The program's folder reached through ".." and the journal folder through a link.
    const QString enlace = m_carpeta.filePath("enlace");
    ASSERT_TRUE(QFile::link(m_dm.RutaBitacora, enlace));
    for (const auto &[ruta, mensaje] :
         {std::pair{m_dm.RutaAplicacion + "../programa/x.csv", "No es posible utilizar la carpeta del Tavrin,"},
          std::pair{enlace + "/x.csv", "No es posible utilizar la carpeta Bitacora,"}}) {
        m_dialogos.esperaArchivo(ruta);
        v.btSeleccionarClick();
        EXPECT_TRUE(m_dialogos.mensajes().last().startsWith(QString::fromUtf8(mensaje))) << ruta.toStdString();
    }
    // A refusal leaves the folder chosen before.
    EXPECT_EQ(v.carpeta(), QDir::cleanPath(m_dm.RutaBaseDatos + "/ArchTexto"));

    const QString otra = m_carpeta.filePath("salida");
    QDir().mkpath(otra);
    m_dialogos.esperaArchivo(otra + "/riesgo");
    v.btSeleccionarClick();
    EXPECT_EQ(v.carpeta(), otra);
    EXPECT_EQ(v.nombre(), "riesgo.csv");
    EXPECT_TRUE(v.lbDestino->text().endsWith("\\salida\\riesgo.csv"));
    QFile ini(m_dm.RutaIni);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("CopyTarget=")) << "the choice is kept in the computer's settings";

    v.resize(760, 520);
    v.show();
    // Saves a picture of the window when the variable names a folder; the result of the save is
    // not looked at, so the test does not depend on it.
    if (const QString ruta = qEnvironmentVariable("TAVRIN_CAPTURAS"); !ruta.isEmpty())
        v.grab().save(ruta + "/usrriesgo.png");
    m_dialogos.verifica();
}

} // namespace
