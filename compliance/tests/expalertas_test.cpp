// The alerts export: the byte-exact file of a range, the customer's key or central number in
// field 7, the blank export, the target folder and the folders refused.
#include "compliance/reports/expalertas.h"
#include "compliance/reports/exportaalertas.h"
#include "core/centralsql.h"
#include "core/tests/basecentral.h"
#include "cumplimiento_fixture.h"
#include "shell/carpetaexportacion.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

using ExportaAlertas::Resultado;

// One object for the whole run; the central tests below reach their database through it and
// rebuild its table before each case.
pruebacentral::BaseCentral g_central(QStringLiteral("tv_alertas"), QStringLiteral("alertas.admin"),
                                     QStringLiteral("alertas.central"));

// Prepares three customers that differ in what field 7 can hold: one with a central number, a
// company without one and a person without one. The alerts are added by each test.
class ExpAlertasTest : public cumtest::CumplimientoTest
{
protected:
    void SetUp() override
    {
        CumplimientoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The currency's name and its group's InstMonet are pinned to known values, because the
        // export is later compared byte for byte with a stored file.
        ejecuta("UPDATE tDivisas SET Divisa = 'DOLARES' WHERE NumeroDivisa = 1");
        ejecuta("UPDATE tGrupos SET InstMonet = '01' WHERE ClaveGrupo = (SELECT ClaveGrupo FROM tDivisas WHERE "
                "NumeroDivisa = 1)");
        ejecuta("INSERT INTO tSector (ClaveSector, Sector, PermiteVtasGde, AltoRiesgo) VALUES ('2000', 'CASA DE "
                "CAMBIO', ?, ?)",
                {db::toStorageUntyped(true), db::toStorageUntyped(false)});
        cliente("10000001", "ROSA MARIA", "LUNA", "PEÑA", false, "1000", 77);
        cliente("10000002", "CAMBIOS DEL NORTE SA DE CV", "", "", true, "1000", 0);
        cliente("10000003", "JUAN", "PEREZ", "", false, "2000", 0);
        // The target folder is set inside the test's own directory, so the window does not have to
        // choose one. The folder test clears this value to exercise that choice.
        dm->Pref.CopyTarget = QDir::cleanPath(carpeta.archivo(QStringLiteral("Exportaciones")));
    }
    // A global of 0 is stored as NULL, meaning no central number. Names are read as UTF-8 because
    // of letters such as the Ñ of PEÑA; keys are plain digits.
    void cliente(const char *clave, const char *nombre, const char *paterno, const char *materno, bool moral,
                 const char *sector, int global)
    {
        ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, PersonaMoral, "
                "ClaveNacion, ClaveSector, ClaveRiesgo, Ident, ClaveId, GblPersonId) VALUES (1, ?, ?, ?, ?, ?, "
                "'MEX', ?, '100', ?, '1', ?)",
                {QString::fromLatin1(clave), QString::fromUtf8(nombre), QString::fromUtf8(paterno),
                 QString::fromUtf8(materno), db::toStorageUntyped(moral), QString::fromLatin1(sector),
                 QStringLiteral("ID") + QString::fromLatin1(clave), global > 0 ? QVariant(global) : QVariant()});
    }
    // The folio is derived as 100 + no, so alert 4 points to folio 104. An empty QVariant in detec
    // or motivo stores NULL. The defaults describe an ordinary alert: type "I" and not eliminated.
    void alerta(int no, const char *fecha, const QVariant &detec, double cantidad, const char *clienteClave,
                const char *observaciones, const QVariant &motivo, bool sistema, const char *tipoRelev = "I",
                bool eliminada = false)
    {
        ejecuta("INSERT INTO tRelevan (NoRelevan, NumEmp, Tipo, Folio, Fecha, FechaDetec, NumeroDivisa, Cantidad, "
                "ClaveEmp, ClaveCliente, Observaciones, Motivo, TipoRelev, Sistema, EliminXAnt) VALUES (?, 1, 'C', "
                "?, ?, ?, 1, ?, 'ANA', ?, ?, ?, ?, ?, ?)",
                {no, 100 + no, QString::fromLatin1(fecha), detec, cantidad, QString::fromLatin1(clienteClave),
                 QString::fromUtf8(observaciones), motivo, QString::fromLatin1(tipoRelev),
                 db::toStorageUntyped(sistema), db::toStorageUntyped(eliminada)});
    }
    // Of the six, a March export keeps 1, 2 and 4. Alert 3 is marked as eliminated, 5 is of type
    // "R" and 6 falls on 1 April.
    void alertasDeMarzo()
    {
        alerta(1, "2024-03-05", "2024-03-05", 1500.5, "10000001", "ACUMULACION DE OPERACIONES EN EL MES",
               "COMPRAS FRACCIONADAS", true);
        // Covers three awkward cases in one row: no detection date, no reason, and quotes inside
        // the remarks.
        alerta(2, "2024-03-12", QVariant(), 20000, "10000002", "MONTO SUPERIOR AL PERFIL \"MAXIMO\"", QVariant(),
               false);
        alerta(3, "2024-03-13", "2024-03-13", 10, "10000001", "SUPERADA", QVariant(), true, "I", true);
        // Three decimals in the amount, and a detection date one day after the operation, so that
        // the two dates cannot be swapped unnoticed.
        alerta(4, "2024-03-20", "2024-03-21", 999.999, "10000003", "CLIENTE DE ACTIVIDAD DE RIESGO", QVariant(), true);
        alerta(5, "2024-03-22", "2024-03-22", 9000, "10000001", "RELEVANTE", QVariant(), true, "R");
        alerta(6, "2024-04-01", "2024-04-01", 10, "10000001", "DE ABRIL", QVariant(), true);
    }
    std::unique_ptr<TfrmExpAlertas> ventana(const QDate &hoy, const QString &inicial, const QString &final)
    {
        auto v = std::make_unique<TfrmExpAlertas>();
        v->PonHoy(hoy);
        // Records the folder instead of opening it on the desktop, so tests can check whether and
        // where it would open.
        v->abreCarpeta = [this](const QString &c) { abiertas << c; };
        v->show();
        v->edFecIni->setText(inicial);
        v->edFecFin->setText(final);
        // QLineEdit::setText does not emit editingFinished as typing does, so the dates are
        // applied explicitly.
        v->AplicaFechas();
        return v;
    }
    // An unreadable file yields a marker text instead of empty bytes, so a missing file cannot
    // pass for an empty one in a comparison.
    static QByteArray lee(const QString &ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sin archivo>");
    }
    static QByteArray fixture(const char *nombre)
    {
        return lee(QStringLiteral(TAVRIN_SOURCE_DIR "/compliance/tests/exportaciones/") + QLatin1String(nombre));
    }
    QStringList abiertas;
};

TEST_F(ExpAlertasTest, LasAlertasDelRangoSeExportanExactasConLaClaveDelCliente)
{
    alertasDeMarzo();
    auto v = ventana(QDate(2024, 4, 2), QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
    ASSERT_TRUE(v->modelo());
    // Alerts 1, 2 and 4 of the set.
    EXPECT_EQ(v->modelo()->rowCount(), 3);
    // The name carries the company number and both ends of the range as yyyymmdd, so repeating a
    // range proposes the same file.
    EXPECT_EQ(v->nombre(), u"BD_Alertas_1_20240301_20240331.csv");
    // The label shows the path with backslashes, while the preference keeps forward slashes.
    EXPECT_EQ(v->lbDestino->text(), QString(dm->Pref.CopyTarget).replace(u'/', u'\\') +
                                        QStringLiteral("\\BD_Alertas_1_20240301_20240331.csv"));
    // Answers are queued before the click because the dialogs appear while it runs: first the
    // permission to write, then the success question, whose Yes opens the folder.
    dialogos.esperaConfirma(true, QStringLiteral("Se exportará las Alertas al archivo: \r"));
    dialogos.esperaConfirma(true, QStringLiteral("El Archivo se generó correctamente."));
    EXPECT_EQ(v->btExportClick(), int(Resultado::Exportado));
    dialogos.verifica();
    // With UseSQL 0 the customer's own key, even when a central number is stored.
    const QString ruta = QDir(v->carpeta()).filePath(v->nombre());
    EXPECT_EQ(lee(ruta), fixture("BD_Alertas_1_20240301_20240331.csv"));
    EXPECT_EQ(abiertas, QStringList{v->carpeta()});

    // The same range again: the same name; answering No leaves the file as it was.
    QFile::resize(ruta, 10);
    // The file was cut to 10 bytes beforehand; any rewrite would change that size, so finding 10
    // again proves that No left it alone.
    dialogos.esperaConfirma(false, QStringLiteral("¿Desea realizar el Proceso?"));
    EXPECT_EQ(v->btExportClick(), int(Resultado::NoExportado));
    EXPECT_EQ(lee(ruta).size(), 10);
}

// The range starts on 2 April, one day after the only April alert. Declining the blank file
// returns SinAlertas and writes nothing; accepting it returns EnBlanco.
TEST_F(ExpAlertasTest, UnRangoSinAlertasDejaElArchivoDeUnaLinea)
{
    alertasDeMarzo();
    auto v = ventana(QDate(2024, 5, 2), QStringLiteral("02/04/2024"), QStringLiteral("30/04/2024"));
    dialogos.esperaConfirma(false, QStringLiteral("¿Desea presentarla en blanco?"));
    EXPECT_EQ(v->btExportClick(), int(Resultado::SinAlertas));
    const QString ruta = QDir(v->carpeta()).filePath(v->nombre());
    EXPECT_FALSE(QFile::exists(ruta));
    dialogos.esperaConfirma(true, QStringLiteral("¿Desea presentarla en blanco?"));
    EXPECT_EQ(v->btExportClick(), int(Resultado::EnBlanco));
    dialogos.verifica();
    const QByteArray lineas = lee(ruta);
    // The header is taken from the stored March file, whose first line is put back together with
    // the '\n' that split removed. The accented letter is the single byte ED, not UTF-8; the
    // escape ends there because the next letter, o, is not a hex digit.
    EXPECT_EQ(lineas, fixture("BD_Alertas_1_20240301_20240331.csv").split('\n').value(0) + '\n' +
                          "\"No se presentaron Alertas en el per\xEDodo del 02/04/2024 al 30/04/2024\"\r\n");
    EXPECT_EQ(dialogos.mensajes().last(),
              u"El archivo se generó indicando que\rno se presentaron Alertas en el período.");
}

TEST_F(ExpAlertasTest, LaCarpetaDestinoYLasCarpetasRechazadas)
{
    QTemporaryDir documentos;
    // With no stored target the window has to pick one when shown, so the documents folder is
    // replaced before show().
    dm->Pref.CopyTarget.clear();
    auto v = std::make_unique<TfrmExpAlertas>();
    v->documentos = documentos.path();
    v->PonHoy(QDate(2024, 3, 15));
    v->show();
    EXPECT_EQ(v->carpeta(), QDir::cleanPath(documentos.path()));
    EXPECT_FALSE(dm->Pref.CopyTarget.isEmpty());
    // Reads the settings file itself, since the value in memory alone would not survive a restart.
    QFile ini(dm->RutaIni);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("CopyTarget=")) << "the choice is kept in the computer's settings";
    // Without the documents folder: ArchTexto.
    dm->Pref.CopyTarget.clear();
    // A documents folder that does not exist is passed over for RutaArchTexto.
    EXPECT_EQ(CarpetaExportacion::Actual(*dm, carpeta.archivo(QStringLiteral("no-existe"))),
              QDir::cleanPath(dm->RutaArchTexto));

    // The program's folder, however it is written, and the journal folder are refused.
    const QString antes = v->carpeta();
    // Goes down into DataBase and back up, so it names the program's folder in other words. A
    // plain comparison of the two texts would let it through.
    const QString rodeo = dm->RutaAplicacion + QStringLiteral("/DataBase/../x.csv");
    const QString tavrin =
        QStringLiteral("No es posible utilizar la carpeta del Tavrin,\rIntentelo en otro directorio.");
    for (const QString &ruta : {dm->RutaAplicacion + QStringLiteral("/x.csv"), rodeo}) {
        // Sets the path that the file dialog will return, so it must come before the click that
        // opens the dialog.
        dialogos.esperaArchivo(ruta);
        v->btSelecClick();
        EXPECT_EQ(dialogos.mensajes().last(), tavrin) << ruta.toStdString();
        // A refused choice leaves the previous folder in force.
        EXPECT_EQ(v->carpeta(), antes);
    }
    QDir().mkpath(dm->RutaBitacora);
    dialogos.esperaArchivo(dm->RutaBitacora + QStringLiteral("/y.csv"));
    v->btSelecClick();
    EXPECT_EQ(dialogos.mensajes().last(),
              u"No es posible utilizar la carpeta Bitacora,\rIntentelo en otro directorio.");
    EXPECT_EQ(v->carpeta(), antes);

    // Another folder is taken, and the success question opens it.
    const QString otra = QDir::cleanPath(carpeta.archivo(QStringLiteral("Oficial")));
    QDir().mkpath(otra);
    dialogos.esperaArchivo(otra + QStringLiteral("/mis_alertas"));
    v->btSelecClick();
    EXPECT_EQ(v->carpeta(), otra);
    // The name was typed without an extension, and .csv is added to it.
    EXPECT_EQ(v->nombre(), u"mis_alertas.csv");
    // No dates are typed in this test, so the default range for 15 March 2024 must reach back to
    // the 5th. The alert is also inserted after the window was shown, and the export still has to
    // find it.
    alerta(1, "2024-03-05", "2024-03-05", 10, "10000001", "X", QVariant(), true);
    v->abreCarpeta = [this](const QString &c) { abiertas << c; };
    // The first Yes allows the writing and the second opens the folder, which the hook above
    // records.
    dialogos.esperaConfirma(true).esperaConfirma(true);
    EXPECT_EQ(v->btExportClick(), int(Resultado::Exportado));
    dialogos.verifica();
    EXPECT_EQ(abiertas, QStringList{otra});
    EXPECT_TRUE(QFile::exists(otra + QStringLiteral("/mis_alertas.csv")));
}

// With the central database in use: a customer without a central number is registered there
// and the number is kept and written; a stored number is written as it is.
class ExpAlertasCentralTest : public ExpAlertasTest
{
protected:
    void SetUp() override
    {
        ExpAlertasTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TAVRIN_PG_TEST_CONNECTION(pg);
        // unixODBC reads its data sources from the file named in this variable, so it has to be
        // set before a central connection is opened.
        qputenv("ODBCINI", carpeta.archivo("odbc.ini").toUtf8());
        g_central.asegura(pg);
        {
            QSqlQuery q(g_central.abre());
            // Creating the table again restarts its identity. The two rows inserted below take 1
            // and 2, so the first customer registered by a test must receive 3.
            ASSERT_TRUE(q.exec("DROP TABLE IF EXISTS tClientes"));
            ASSERT_TRUE(
                q.exec("CREATE TABLE tClientes (ClaveUnica INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY "
                       "KEY, Nombre VARCHAR(100), ApPaterno VARCHAR(60), ApMaterno VARCHAR(60), "
                       "Identificacion VARCHAR(40), RFC VARCHAR(15), ClaveId VARCHAR(3), PersonaMoral INTEGER)"))
                << q.lastError().text().toStdString();
            ASSERT_TRUE(q.exec("INSERT INTO tClientes (Nombre) VALUES ('OTRO'), ('OTRO MAS')"));
        }
        // A fatal assertion inside a helper only leaves that helper; this wrapper stops SetUp as
        // well.
        ASSERT_NO_FATAL_FAILURE(g_central.apunta(*dm));
        ASSERT_NO_FATAL_FAILURE(g_central.registraFuente(*dm));
        // Notices are kept so that a failed registration can print them; status and progress are
        // discarded.
        dm->Presentacion.aviso = [this](const QString &t) { avisosCentral << t; };
        dm->Presentacion.estado = [](const QString &) {};
        dm->Presentacion.progreso = [](const QString &) {};
    }
    void TearDown() override
    {
        // The central connection is closed while dm still exists, and the variable is removed last
        // so that later tests do not inherit it.
        dm->CierraBDCentral();
        ExpAlertasTest::TearDown();
        qunsetenv("ODBCINI");
    }
    QStringList avisosCentral;
};

// One alert for each source of field 7: the stored number 77, a number obtained by registering the
// customer, and a customer with no row in tCliente.
TEST_F(ExpAlertasCentralTest, ElClienteSinNumeroCentralSeRegistraYSeGuarda)
{
    alerta(1, "2024-03-05", "2024-03-05", 100, "10000001", "CON NUMERO", QVariant(), true);
    alerta(2, "2024-03-06", "2024-03-06", 200, "10000003", "SIN NUMERO", QVariant(), true);
    alerta(3, "2024-03-07", "2024-03-07", 300, "10000009", "CLIENTE QUE NO EXISTE", QVariant(), true);
    auto v = ventana(QDate(2024, 4, 2), QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
    // Yes to the export and No to opening the folder.
    dialogos.esperaConfirma(true).esperaConfirma(false);
    EXPECT_EQ(v->btExportClick(), int(Resultado::Exportado));
    dialogos.verifica();
    QSqlQuery q(g_central.abre());
    ASSERT_TRUE(q.exec("SELECT ClaveUnica, Nombre, ApPaterno, Identificacion FROM tClientes WHERE Nombre = 'JUAN'"));
    ASSERT_TRUE(q.next()) << avisosCentral.join(u'|').toStdString();
    const int nuevo = q.value(0).toInt();
    EXPECT_EQ(nuevo, 3);
    EXPECT_EQ(q.value(2).toString(), u"PEREZ");
    // Only 10000003 changes. The 77 is kept, and 10000002 stays without a number because none of
    // its alerts is in this export.
    EXPECT_EQ(filas("SELECT ClaveCliente, GblPersonId FROM tCliente ORDER BY ClaveCliente"),
              (QStringList{"10000001|77", "10000002|", "10000003|3"}));
    const QList<QByteArray> lineas = lee(QDir(v->carpeta()).filePath(v->nombre())).split('\n');
    // The header, three alerts and the empty piece that split leaves after the last line break
    // make five.
    ASSERT_EQ(lineas.size(), 5);
    // Splitting at commas is enough only while the first seven fields contain none; index 6 is
    // field 7, with its quotes.
    const auto campo7 = [&](int i) { return lineas[i].split(',').value(6); };
    EXPECT_EQ(campo7(1), "\"77\"");
    EXPECT_EQ(campo7(2), "\"3\"");
    // With no customer row there is nothing to register, so the alert's own key is written.
    EXPECT_EQ(campo7(3), "\"10000009\"");
}

} // namespace
