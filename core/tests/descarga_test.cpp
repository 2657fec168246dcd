// Another site's day applied here, and the official rate that applies to a business date.

#include "common/codec1252.h"
#include "core/db/dataset.h"
#include "core/schema/esquema.h"
#include "datamaintest.h"

#include <QDir>
#include <QFile>

using namespace dmtest;

namespace {

// The tests also spell this day out as "05/03/2024" in texts and 05032024 in file names, so
// changing it means changing those too.
const QDate kDia(2024, 3, 5); // a Tuesday; the company rests on Sundays

// A file that is missing or cannot be opened gives the same empty result as an empty one.
QByteArray leeArchivo(const QString &archivo)
{
    QFile f(archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the folder if needed and replaces earlier content. Without the Text flag the bytes go
// out as given, so "\r\n" stays as it is on every platform. The assertion needs a void function
// and ends only this helper, not the calling test.
void escribeArchivo(const QString &archivo, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Sets up both ways a day arrives from another site: operations as rows of tEnvioInfo in the
// transfer database m_trans, and the journal as a CSV file in the reception folder. The tests then
// call DescargaInfoDia and look at what reached this site's own tables in m_db, what is left in
// the transfer table and what the user was told.
class Descarga : public DatosMain
{
protected:
    void SetUp() override
    {
        DatosMain::SetUp();
        // A skip in the base class returns only from its own SetUp, so without this check the
        // lines below would go on to use m_db.
        if (IsSkipped())
            return;
        // The tests count customers and depend on which rates are published, so both tables must
        // start empty.
        for (const char *t : {"tCliente", "tCotizOficial"})
            m_db.exec(QStringLiteral("DELETE FROM ") + m_db.dialect().quote(QString::fromLatin1(t)));
        m_dm->RutaBitacora = m_carpeta.path() + QStringLiteral("/Bitacora");
        // The expected messages quote this company name word for word.
        m_dm->NombreEmpresaActiva = QStringLiteral("Casa de Cambio Prueba");
        // The transfer database is always a file of this computer. Its Concepto is wider than
        // the operations' one, so a test can send a row this site must refuse.
        db::TableDef envio = esquema::tabla(db::names::Trans, QStringLiteral("tEnvioInfo"));
        for (db::ColumnDef &c : envio.columns)
            if (c.name == QLatin1String("Concepto"))
                c.size = 200;
        m_trans = db::Database::open(
            db::names::Trans, db::ConnectionSpec::sqlite(m_carpeta.filePath(QStringLiteral("KeltTrans.db")), true));
        m_trans.createTable(envio);
        // Kept for the datasets opened on the transfer table, so that they work with the widened
        // Concepto as well.
        m_envio = envio;
    }

    // Leaves one operation waiting in the transfer table. The defaults describe a row this site
    // accepts: company 1, on kDia, with a comma, quotes and a non-ASCII letter in the text to show
    // that they survive the trip.
    void envia(const QString &tipo, int folio, int divisa, double cantidad, int numEmp = 1, QDate fecha = kDia,
               const QString &concepto = QStringLiteral("Compra, \"ventanilla\" Ñ"))
    {
        db::Dataset t(m_trans, m_envio);
        t.open();
        t.append();
        t.setValue("NumEmp", numEmp);
        t.setValue("Tipo", tipo);
        t.setValue("Folio", folio);
        t.setValue("NumeroDivisa", divisa);
        t.setValue("Sistema", false);
        t.setValue("Fecha", fecha);
        t.setValue("Hora", QTime(11, 30, 0));
        t.setValue("Cotizacion", 17.25);
        t.setValue("Cantidad", cantidad);
        t.setValue("Concepto", concepto);
        t.setValue("ClaveCliente", QStringLiteral("10000001"));
        t.post();
    }

    // A customer's journal line as the other site wrote it on the day, left where the
    // package reader leaves it.
    static void agregaCliente(db::Dataset &t, const QString &nombre)
    {
        // The dataset stays on the new row after post(), which is what the callers rely on when
        // they write its journal line next.
        t.append();
        t.setValue("NumEmp", 1);
        t.setValue("ClaveCliente", QStringLiteral("10000001"));
        t.setValue("Nombre", nombre);
        t.setValue("ClaveNacion", QStringLiteral("MEX"));
        t.setValue("ClaveSector", QStringLiteral("1"));
        t.setValue("ClaveRiesgo", QStringLiteral("B"));
        t.post();
    }

    // Builds a genuine line instead of a hand-written one: the row is inserted, journalled by this
    // site's own code, and the result is then turned into a file received from elsewhere.
    void bitacoraRecibida(const QString &nombre)
    {
        db::Dataset t(m_db, esquema::tabla(db::names::Main, QStringLiteral("tCliente")));
        t.open();
        agregaCliente(t, nombre);
        ASSERT_TRUE(m_dm->GrabaBitacora(t, 0, QStringLiteral("SUC2")));
        // The customer is deleted again, so finding it later proves that the journal was applied.
        t.remove();
        const QString hoy = m_dm->ArchivoBitacora(QDate::currentDate());
        QByteArray linea = leeArchivo(hoy);
        // Takes the line out of this site's journal of today, where it was only written in
        // passing.
        QFile::remove(hoy);
        // Swaps every appearance of today's date for the business day: written on 7 June 2025,
        // "07/06/2025" becomes "05/03/2024".
        linea.replace(QDate::currentDate().toString("dd/MM/yyyy").toLatin1(), kDia.toString("dd/MM/yyyy").toLatin1());
        escribeArchivo(m_dm->CarpetaRecepcion() + QStringLiteral("/Bitacora_1_05032024.CSV"), linea);
    }

    // Rows still waiting: none after a day was applied, the same number as before after a refusal.
    qint64 enviadas() const { return m_trans.scalar(QStringLiteral("SELECT COUNT(*) FROM tEnvioInfo")).toLongLong(); }

    db::Database m_trans;
    db::TableDef m_envio;
};

TEST_F(Descarga, TheDaysEntriesAndExitsGoOutWholeWithTheirProcessedPiecesSummed)
{
    Mov salida; // an exit the close split into two pieces of one folio
    salida.tipo = QStringLiteral("E");
    salida.folio = 3;
    salida.cantidad = 120.504;
    inserta(salida, QStringLiteral("tProces"), kDia);
    // The pieces add up to 120.504 + 79.496 = 200.00. Only the date handed to inserta differs
    // between them, and the second piece must count although that date is the day after.
    salida.cantidad = 79.496;
    inserta(salida, QStringLiteral("tProces"), kDia.addDays(1));
    Mov entrada; // open and cancelled
    entrada.tipo = QStringLiteral("I");
    entrada.folio = 4;
    // Expected to go out rounded to cents, as 10.01, and with its cancelled flag.
    entrada.cantidad = 10.005;
    entrada.cancelado = true;
    inserta(entrada);
    // None of these belongs to currency 1's entries and exits of the day of company 1.
    for (const auto &[tipo, folio, divisa, fecha, numEmp] :
         {std::tuple{"C", 5, 1, kDia, 1}, std::tuple{"E", 6, 2, kDia, 1}, std::tuple{"I", 7, 1, kDia.addDays(1), 1},
          std::tuple{"E", 8, 1, kDia, 2}}) {
        // Each of the four rows breaks exactly one condition: type, currency, date or company. A
        // filter that got lost would therefore show up as a third row in the transfer table.
        Mov otra;
        otra.tipo = QString::fromLatin1(tipo);
        otra.folio = folio;
        otra.divisa = divisa;
        otra.fecha = fecha;
        otra.numEmp = numEmp;
        inserta(otra);
    }

    // The result is no row count: it is 1 here while two rows are written. The second call, for a
    // currency without movements, gives 0 and leaves the rows of the first in place.
    EXPECT_EQ(m_dm->CargaEntSalParaEnvio(1, kDia), 1);
    EXPECT_EQ(m_dm->CargaEntSalParaEnvio(3, kDia), 0);
    db::Dataset t(m_trans, m_envio);
    t.open();
    ASSERT_EQ(enviadas(), 2);
    ASSERT_TRUE(t.locate({"NumEmp", "Tipo", "Folio", "NumeroDivisa"}, {1, QStringLiteral("E"), 3, 1}));
    EXPECT_DOUBLE_EQ(t.number("Cantidad"), 200.00);
    ASSERT_TRUE(t.locate({"NumEmp", "Tipo", "Folio", "NumeroDivisa"}, {1, QStringLiteral("I"), 4, 1}));
    EXPECT_DOUBLE_EQ(t.number("Cantidad"), 10.01);
    EXPECT_TRUE(t.boolean("Cancelado"));
}

TEST_F(Descarga, OperationsAndJournalOfTheDayAreAppliedOnceKeepingTheLocalJournal)
{
    QStringList avisos;
    // Collects the notices meant for the other stations, so the test can check that exactly one
    // went out.
    m_dm->enlaces.enviaAvisoATodas = [&](const QString &a) { avisos << a; };
    // This site already holds folio 1 in another currency, saved by the system.
    Mov local;
    // Shares its key with the first operation sent below, which makes that one a duplicate; folio
    // 7 is new.
    local.divisa = 2;
    local.sistema = true;
    local.cantidad = 50;
    inserta(local);
    envia(QStringLiteral("C"), 1, 1, 100);
    envia(QStringLiteral("V"), 7, 1, 250.5);
    bitacoraRecibida(QStringLiteral("Peña, José \"Pepe\""));
    // This site's own journal of the same company and day.
    const QString propia = QDir(m_dm->RutaBitacora).filePath(QStringLiteral("Bitacora_1_05032024.CSV"));
    // Has the same file name as the received journal but lies in the journal folder, so an
    // overwrite would be noticed at the end.
    escribeArchivo(propia, "\"05/03/2024\",\"CAJ1\",\"0\",\"tPaises\"\r\n");

    // The answer has to be prepared before the call that asks; verifica() afterwards checks the
    // expectation.
    m_dialogos.esperaConfirma(true, QStringLiteral("Se encontró información de la Empresa:\rCasa de Cambio Prueba\r"
                                                   "del día : 05/03/2024\r\r¿Desea realizar la descarga"));
    // The date passed in is deliberately another one: while operations are waiting, the day comes
    // from their rows, as the 05/03/2024 in the question shows.
    ASSERT_TRUE(m_dm->DescargaInfoDia(true, QStringLiteral("01/01/2000")));
    m_dialogos.verifica();
    EXPECT_EQ(m_dialogos.textos().last(), QStringLiteral("El Proceso terminó correctamente."));
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Cambio en Divisas")});

    db::Dataset m(m_db, esquema::tabla(QStringLiteral("tMovtos")));
    m.open();
    ASSERT_TRUE(m.findKey({1, QStringLiteral("C"), 1}));
    EXPECT_EQ(m.integer("NumeroDivisa"), 2); // the duplicate kept this site's currency and flag
    EXPECT_TRUE(m.boolean("Sistema"));
    EXPECT_DOUBLE_EQ(m.number("Cantidad"), 100);
    EXPECT_EQ(m.text("Concepto"), QStringLiteral("Compra, \"ventanilla\" Ñ"));
    ASSERT_TRUE(m.findKey({1, QStringLiteral("V"), 7}));
    EXPECT_EQ(m.integer("NumeroDivisa"), 1);
    EXPECT_DOUBLE_EQ(m.number("Cantidad"), 250.5);
    // One replaced and one added: the duplicate did not become a third row.
    EXPECT_EQ(filas(QStringLiteral("tMovtos")), 2);
    // The transfer table is emptied once the day has been applied.
    EXPECT_EQ(enviadas(), 0);
    EXPECT_EQ(filas(QStringLiteral("tCliente"), QStringLiteral("Nombre = ?"), {QStringLiteral("Peña, José \"Pepe\"")}),
              1);
    // The received journal sits beside this site's own, which is untouched.
    EXPECT_EQ(leeArchivo(propia), QByteArray("\"05/03/2024\",\"CAJ1\",\"0\",\"tPaises\"\r\n"));
    // The journal has left the reception folder and is now found under its name for received
    // journals.
    EXPECT_TRUE(QFile::exists(m_dm->ArchivoBitacoraRecibida(kDia)));
    EXPECT_FALSE(QFile::exists(m_dm->CarpetaRecepcion() + QStringLiteral("/Bitacora_1_05032024.CSV")));

    // Run again: nothing left to load but the journal, which changes nothing more.
    m_dialogos.esperaConfirma(true, QStringLiteral("Se encontró información.\r\r"));
    // With no operations left to tell the day, the date argument now names the journal's day.
    ASSERT_TRUE(m_dm->DescargaInfoDia(true, QStringLiteral("05/03/2024")));
    m_dialogos.verifica();
    EXPECT_TRUE(m_dialogos.textos().contains(
        QStringLiteral("El archivo de operaciones está vacio.\r\rSe continua checando si hay Bitácora.")));
    EXPECT_EQ(filas(QStringLiteral("tMovtos")), 2);
    // The same customer line was replayed and still leaves a single row.
    EXPECT_EQ(filas(QStringLiteral("tCliente")), 1);
}

TEST_F(Descarga, DaysThisSiteMayNotTakeAreRefusedWhole)
{
    // Company 2 is registered, so its case below is refused for not being the active company
    // rather than for being unknown, as company 9 is.
    m_db.exec(QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa, DiasSemNo) VALUES (2, ?, ?)"),
              {QStringLiteral("Sucursal Norte"), QStringLiteral("1000000")});
    // prepara puts the offending data in place; mensaje is a part of the last text the user must
    // see.
    struct Caso
    {
        const char *que;
        std::function<void()> prepara;
        QString mensaje;
    };
    // The order matters: the last case closes the day for company 1 and nothing reopens it. Any
    // case on kDia placed after it would meet a closed day, and the check after the loop depends
    // on that state.
    const Caso casos[] = {
        {"an unregistered company", [&] { envia("C", 1, 1, 10, 9); },
         QStringLiteral("El archivo de operaciones contiene\rinformación de una Empresa no registrada.\r\r"
                        "No es posible realizar la descarga.")},
        {"another company than the active one", [&] { envia("C", 1, 1, 10, 2); },
         QStringLiteral("El archivo de operaciones contiene\rinformación que no es del día de la Empresa activa:\r"
                        "Casa de Cambio Prueba\r\rNo es posible realizar la descarga.")},
        {"rows of two days",
         [&] {
             // Same company, two consecutive days: one foreign row is enough to refuse both.
             envia("C", 1, 1, 10);
             envia("C", 2, 1, 10, 1, kDia.addDays(1));
         },
         QStringLiteral("que no es del día de la Empresa activa")},
        {"a Sunday", [&] { envia("C", 1, 1, 10, 1, QDate(2024, 3, 3)); },
         QStringLiteral("La fecha de las operaciones es un día no laborable,\r\rDomingo\r\r"
                        "No es posible realizar la descarga.")},
        {"a day already closed",
         [&] {
             // Makes kDia itself the last closed day, so the limit is inclusive: the day of the
             // last close is already refused.
             m_db.exec(QStringLiteral("UPDATE tEmpresa SET UltCierre = ? WHERE NumEmp = 1"),
                       {db::toStorageUntyped(kDia)});
             envia("C", 1, 1, 10);
         },
         QStringLiteral("La fecha de las operaciones (05/03/2024) es un día\rque ya ha sido cerrado en la Empresa: \r"
                        "Casa de Cambio Prueba\r\rNo es posible realizar la descarga.")},
    };
    for (const Caso &c : casos) {
        // A refusal leaves its rows waiting, so they must go before the next case or they would
        // mix with its own.
        m_trans.exec(QStringLiteral("DELETE FROM tEnvioInfo"));
        c.prepara();
        const qint64 antes = enviadas();
        EXPECT_FALSE(m_dm->DescargaInfoDia(true, QString())) << c.que;
        ASSERT_FALSE(m_dialogos.textos().isEmpty()) << c.que;
        EXPECT_TRUE(m_dialogos.textos().last().contains(c.mensaje))
            << c.que << ": " << m_dialogos.textos().last().toStdString();
        EXPECT_EQ(filas(QStringLiteral("tMovtos")), 0) << c.que;
        // Refused rows stay in the transfer table, neither applied nor thrown away.
        EXPECT_EQ(enviadas(), antes) << c.que;
    }
    // The day stays closed for a journal that came alone too.
    m_trans.exec(QStringLiteral("DELETE FROM tEnvioInfo"));
    // No operations are waiting now, so the closed day has to be recognised from the date argument
    // and the journal alone.
    bitacoraRecibida(QStringLiteral("Ana"));
    EXPECT_FALSE(m_dm->DescargaInfoDia(true, QStringLiteral("05/03/2024")));
    EXPECT_TRUE(m_dialogos.textos().last().contains(QStringLiteral("que ya ha sido cerrado en la Empresa")));
    EXPECT_EQ(filas(QStringLiteral("tCliente")), 0);
}

TEST_F(Descarga, AnOperationThisSiteCannotStoreLeavesTheWholeDayUnappliedAndLogged)
{
    // The first row is valid on its own. That it is missing afterwards, together with the
    // journal's customer, shows that one bad row takes back the whole day.
    envia(QStringLiteral("C"), 1, 1, 100);
    envia(QStringLiteral("C"), 2, 1, 100, 1, kDia, QString(61, QLatin1Char('x'))); // longer than the column here
    bitacoraRecibida(QStringLiteral("Ana"));
    m_dialogos.esperaConfirma(true);
    EXPECT_FALSE(m_dm->DescargaInfoDia(true, QString()));
    m_dialogos.verifica();
    EXPECT_TRUE(m_dialogos.textos().last().contains(QStringLiteral("tMovtos")));
    EXPECT_EQ(filas(QStringLiteral("tMovtos")), 0);
    EXPECT_EQ(filas(QStringLiteral("tCliente")), 0);
    EXPECT_EQ(enviadas(), 2); // still there for a new attempt
    // One entry: the reason, then what failed; the database's password is nowhere in it.
    const QByteArray log = leeArchivo(m_dm->ArchivoErrores(QDate::currentDate()));
    // Two line ends make one entry of two lines; a second entry would raise the count.
    EXPECT_EQ(log.count("\r\n"), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("Concepto")) << log.toStdString();
}

TEST_F(Descarga, AnswerNoLeavesEverythingAsItWas)
{
    // A valid day, so the user's answer is the only reason nothing is applied; the row stays for a
    // later attempt.
    envia(QStringLiteral("C"), 1, 1, 100);
    m_dialogos.esperaConfirma(false, QStringLiteral("(Si se encuentran operaciones duplicadas, serán reemplazadas)"));
    EXPECT_FALSE(m_dm->DescargaInfoDia(true, QString()));
    EXPECT_EQ(filas(QStringLiteral("tMovtos")), 0);
    EXPECT_EQ(enviadas(), 1);
}

// The journal line a dataset's current row gets, dated kDia as the other site wrote it.
QByteArray lineaDe(TdmMain &dm, db::Dataset &t, int operacion = 0)
{
    const QString hoy = dm.ArchivoBitacora(QDate::currentDate());
    // Clearing the file before and after makes sure it holds just this one line, and that the next
    // call starts without it.
    QFile::remove(hoy);
    // A non-fatal check, because the fatal ones cannot be used in a function that returns a value.
    EXPECT_TRUE(dm.GrabaBitacora(t, operacion, QStringLiteral("SUC2")));
    QByteArray linea = leeArchivo(hoy);
    QFile::remove(hoy);
    linea.replace(QDate::currentDate().toString("dd/MM/yyyy").toLatin1(), kDia.toString("dd/MM/yyyy").toLatin1());
    return linea;
}

// A received journal mixes good lines (values with line breaks, quotes and commas; an alert,
// whose number travels with it) with hostile ones: every good line is applied, every hostile
// one is refused and logged, and nothing stops the load.
TEST_F(Descarga, EveryGoodLineOfAHostileJournalIsApplied)
{
    for (const char *t : {"tRelevan", "tPaises"})
        m_db.exec(QStringLiteral("DELETE FROM ") + m_db.dialect().quote(QString::fromLatin1(t)));
    // Mixes "\r\n", a lone "\n" and quotes inside one value; it must come back exactly so, which
    // fails if a line end within quotes ends the record.
    const QString observaciones = QStringLiteral("Primera línea\r\nsegunda, con \"comillas\"\n\r\ntercera");
    const QString nombre = QStringLiteral("Peña,\r\nJosé \"Pepe\"");

    db::Dataset relevan(m_db, esquema::tabla(QStringLiteral("tRelevan")));
    relevan.open();
    relevan.append();
    relevan.setValue("NumEmp", 1);
    relevan.setValue("Tipo", QStringLiteral("C"));
    relevan.setValue("Folio", 17);
    relevan.setValue("Observaciones", observaciones);
    relevan.setValue("Fecha", kDia);
    relevan.post();
    // Not set by the test but read back after post(); the journal line carries it, and the replay
    // must restore this same number.
    const qint64 numero = relevan.integer("NoRelevan");
    const QByteArray alerta = lineaDe(*m_dm, relevan);
    db::Dataset cliente(m_db, esquema::tabla(QStringLiteral("tCliente")));
    cliente.open();
    agregaCliente(cliente, nombre);
    const QByteArray clienteNuevo = lineaDe(*m_dm, cliente);
    db::Dataset paises(m_db, esquema::tabla(QStringLiteral("tPaises")));
    paises.open();
    paises.append();
    paises.setValue("ClavePais", QStringLiteral("ARG"));
    paises.setValue("Pais", QStringLiteral("Argentina"));
    paises.post();
    const QByteArray pais = lineaDe(*m_dm, paises);
    // All three rows go away once their lines are made, so whatever is found later came from the
    // file.
    for (const char *t : {"tRelevan", "tCliente", "tPaises"})
        m_db.exec(QStringLiteral("DELETE FROM ") + m_db.dialect().quote(QString::fromLatin1(t)));

    const QByteArray mega(1 << 20, 'x');
    // The opening fields of a journal line for tPaises. The cases go on with the number of key
    // columns, each key column and its value, "Index End", and then pairs of column and value, as
    // in "1","ClavePais","BRA","Index End","Pais","Brasil".
    const QByteArray inicio = "\"05/03/2024\",\"X\",\"0\",\"tPaises\",\"PrimaryKey\",";
    struct Caso
    {
        const char *que;
        QByteArray lineas; // as in the file, line ends included
        int rechazos;      // entries it leaves in the error log
    };
    // The order counts. The good line for ARG, after the unclosed quote, must come before the row
    // for ARX, which repeats the name Argentina and so hits the unique index. The two huge key
    // counts are the largest signed 32-bit and 64-bit numbers, far beyond the fields present. The
    // alert closes the list a second time to show that a repeated line adds no row and no log
    // entry.
    const Caso casos[] = {
        {"an alert", alerta, 0},
        {"an int-sized key count", "05/03/2024,,,,,2147483647,\r\n05/03/2024,,0,tPaises,PrimaryKey,2147483647,\r\n", 2},
        {"a customer whose name holds line breaks", clienteNuevo, 0},
        {"a 64-bit key count", inicio + "\"9223372036854775807\",\"ClavePais\",\"ARG\",\"Index End\"\r\n", 1},
        {"a quote never closed, then a good line",
         inicio + "\"1\",\"ClavePais\",\"BRA\",\"Index End\",\"Pais\",\"Bras\r\n" + pais, 1},
        {"empty fields", "\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n,,,,,,,,\r\n\r\n", 0},
        {"an unquoted date with a quote open", "05/03/2024,\"abierta\r\nsigue\r\n", 1},
        {"a 1 MB value", inicio + "\"1\",\"ClavePais\",\"CHL\",\"Index End\",\"Pais\",\"" + mega + "\"\r\n", 1},
        {"a 1 MB column name", inicio + "\"1\",\"ClavePais\",\"PER\",\"Index End\",\"" + mega + "\",\"Peru\"\r\n", 1},
        {"a 1 MB key list", inicio + "\"1\",\"" + mega + "\",\"URY\",\"Index End\"\r\n", 1},
        {"only quotes", "\"\"\"\"\"\"\"\r\n", 0},
        {"a row the database refuses, then a good one",
         inicio + "\"1\",\"ClavePais\",\"ARX\",\"Index End\",\"Pais\",\"Argentina\"\r\n" + inicio +
             "\"1\",\"ClavePais\",\"BRA\",\"Index End\",\"Pais\",\"Brasil\"\r\n",
         1},
        {"the same alert again", alerta, 0},
    };
    QByteArray archivo;
    int rechazos = 0;
    // Everything goes into a single file, so a line that is misread can damage its neighbours and
    // be noticed. The expected refusals add up to 9.
    for (const Caso &c : casos) {
        archivo += c.lineas;
        rechazos += c.rechazos;
    }
    escribeArchivo(m_dm->CarpetaRecepcion() + QStringLiteral("/Bitacora_1_05032024.CSV"), archivo);
    // A country's name made unique for this test only, so that the database itself refuses
    // a row in the middle of the load.
    const auto &d = m_db.dialect();
    m_db.exec(QStringLiteral("CREATE UNIQUE INDEX tv_prueba_pais ON %1 (%2)")
                  .arg(d.quote(QStringLiteral("tPaises")), d.quote(QStringLiteral("Pais"))));
    const bool descargada = m_dm->DescargaInfoDia(false, QStringLiteral("05/03/2024"));
    // Dropped before the result is asserted: a failed assertion leaves the test at once, and the
    // index would remain for the tests that follow.
    m_db.exec(QStringLiteral("DROP INDEX tv_prueba_pais"));
    ASSERT_TRUE(descargada);

    db::Dataset r(m_db, esquema::tabla(QStringLiteral("tRelevan")));
    r.open();
    // One row although its line is in the file twice.
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.integer("NoRelevan"), numero);
    EXPECT_EQ(r.text("Observaciones"), observaciones);
    EXPECT_EQ(r.integer("Folio"), 17);
    EXPECT_EQ(r.date("Fecha"), kDia);
    EXPECT_EQ(filas(QStringLiteral("tCliente"), QStringLiteral("Nombre = ? AND ClaveRiesgo = ?"),
                    {nombre, QStringLiteral("B")}),
              1);
    EXPECT_EQ(filas(QStringLiteral("tPaises"), QStringLiteral("ClavePais = ? AND Pais = ?"),
                    {QStringLiteral("ARG"), QStringLiteral("Argentina")}),
              1);
    EXPECT_EQ(filas(QStringLiteral("tPaises"), QStringLiteral("ClavePais = ?"), {QStringLiteral("BRA")}), 1);
    // Just ARG and BRA: the refused lines for CHL, PER, URY and ARX left nothing behind.
    EXPECT_EQ(filas(QStringLiteral("tPaises")), 2);
    // Decoded first, because the text searched for has accented letters, which are stored as
    // Windows-1252 bytes.
    const QString log = codec1252::decodifica(leeArchivo(m_dm->ArchivoErrores(QDate::currentDate())));
    EXPECT_EQ(log.count(QStringLiteral("Línea de bitácora no aplicada")), rechazos) << log.left(3000).toStdString();

    // The next alert of this site is numbered above the one that came in.
    r.append();
    // The number is left unset here, so this site has to choose it and must not reuse the one that
    // was loaded.
    r.setValue("NumEmp", 1);
    r.setValue("Tipo", QStringLiteral("V"));
    r.post();
    EXPECT_GT(r.integer("NoRelevan"), numero);
}

// Customers whose empty columns differ from one to the next each come back whole, past the
// number of row shapes the replay keeps a statement for.
TEST_F(Descarga, RowsOfManyShapesAreAllApplied)
{
    const QStringList opcionales{"ApellidoMaterno", "RFC", "CURP", "FIEL", "NombreComer", "Ident"};
    db::Dataset cliente(m_db, esquema::tabla(QStringLiteral("tCliente")));
    cliente.open();
    QByteArray archivo;
    // One customer for each combination of the six optional columns: 2^6 = 64.
    const int n = 1 << opcionales.size();
    for (int i = 0; i < n; ++i) {
        cliente.append();
        cliente.setValue("NumEmp", 1);
        cliente.setValue("ClaveCliente", QString::number(10000001 + i));
        cliente.setValue("Nombre", QStringLiteral("Cliente %1").arg(i));
        cliente.setValue("ClaveNacion", QStringLiteral("MEX"));
        cliente.setValue("ClaveSector", QStringLiteral("1"));
        cliente.setValue("ClaveRiesgo", QStringLiteral("B"));
        // Bit b of i decides whether column b is filled: i = 5 has bits 0 and 2 set, so
        // ApellidoMaterno and CURP get "V5" and the other four stay empty.
        for (int b = 0; b < opcionales.size(); ++b)
            if (i & (1 << b))
                cliente.setValue(opcionales[b], QStringLiteral("V%1").arg(i));
        cliente.post();
        // Each line is made alone and appended, giving one journal with all 64 customers.
        archivo += lineaDe(*m_dm, cliente);
    }
    m_db.exec(QStringLiteral("DELETE FROM ") + m_db.dialect().quote(QStringLiteral("tCliente")));
    escribeArchivo(m_dm->CarpetaRecepcion() + QStringLiteral("/Bitacora_1_05032024.CSV"), archivo);
    ASSERT_TRUE(m_dm->DescargaInfoDia(false, QStringLiteral("05/03/2024")));

    EXPECT_EQ(filas(QStringLiteral("tCliente")), n);
    // Each bit is clear in half of the combinations, so every column must be NULL in 32 rows. A
    // value carried over from a row of another shape, or an empty text stored in place of NULL,
    // would change that count.
    for (int b = 0; b < opcionales.size(); ++b)
        EXPECT_EQ(filas(QStringLiteral("tCliente"), m_db.dialect().quote(opcionales[b]) + QStringLiteral(" IS NULL")),
                  n / 2)
            << opcionales[b].toStdString();
    // The last customer, i = 63, has all bits set: key 10000064 with "V63" in its optional
    // columns.
    EXPECT_EQ(
        filas(QStringLiteral("tCliente"), QStringLiteral("ClaveCliente = ? AND RFC = ? AND Ident = ?"),
              {QString::number(10000001 + n - 1), QStringLiteral("V%1").arg(n - 1), QStringLiteral("V%1").arg(n - 1)}),
        1);
}

// Adds published rates for currency 1 to the download fixture, whose SetUp empties the rate table,
// so a test sees only the rates it publishes itself.
class CotizOficial : public Descarga
{
protected:
    void publica(const QDate &fecha, double cotizacion)
    {
        m_db.exec(QStringLiteral("INSERT INTO tCotizOficial (NumeroDivisa, Fecha, CotizOfic) VALUES (1, ?, ?)"),
                  {db::toStorageUntyped(fecha), cotizacion});
    }
};

TEST_F(CotizOficial, TheRateOfABusinessDateIsThatOfThePreviousOfficialWorkingDay)
{
    publica(QDate(2024, 3, 7), 16.95);  // Thursday
    publica(QDate(2024, 3, 8), 17.05);  // Friday
    publica(QDate(2024, 3, 11), 17.10); // Monday
    struct Caso
    {
        const char *que;
        QDate fecha;
        bool ok;
        double cotizacion;
    };
    // The rate of the date itself is never the answer: Monday the 11th has 17.10 published but
    // takes 17.05 from Friday. Thursday the 7th looks to Wednesday, finds nothing and fails,
    // although it has a rate of its own. These cases hold before the holiday below is added.
    const Caso antes[] = {
        {"a Tuesday takes Monday's", QDate(2024, 3, 12), true, 17.10},
        {"a Monday takes Friday's", QDate(2024, 3, 11), true, 17.05},
        {"a Sunday takes Friday's too", QDate(2024, 3, 10), true, 17.05},
        {"nothing published the day before", QDate(2024, 3, 7), false, 0},
    };
    for (const Caso &c : antes) {
        // Starts at a value no case expects, so the 0 of the failing case must have been written
        // by the call.
        double cotizacion = -1;
        EXPECT_EQ(m_dm->DameCotizOficial(cotizacion, c.fecha), c.ok) << c.que;
        EXPECT_DOUBLE_EQ(cotizacion, c.cotizacion) << c.que;
    }
    // Friday an official holiday: Monday takes Thursday's.
    m_db.exec(QStringLiteral("INSERT INTO tDiasNoCNBV (Fecha) VALUES (?)"), {db::toStorageUntyped(QDate(2024, 3, 8))});
    double cotizacion = -1;
    EXPECT_TRUE(m_dm->DameCotizOficial(cotizacion, QDate(2024, 3, 11)));
    EXPECT_DOUBLE_EQ(cotizacion, 16.95);
}

TEST_F(CotizOficial, TheDollarRowGetsTheRateOfTheBusinessDateOrZero)
{
    publica(QDate(2024, 3, 8), 17.05);
    // Queries the table anew at each call, so both checks see what was really stored.
    const auto oficialDelDolar = [&] {
        return m_db.scalar(QStringLiteral("SELECT TipCambOfic FROM tDivisas WHERE NumeroDivisa = 1")).toDouble();
    };
    m_dm->FechaTrabajo = QDate(2024, 3, 11);
    m_dm->ActualizaTipoCambioOficial(); // no feed address set: nothing is downloaded
    EXPECT_DOUBLE_EQ(oficialDelDolar(), 17.05);
    // The official day before Wednesday the 20th is Tuesday the 19th, which has no rate. The
    // stored 17.05 must then give way to 0 instead of staying as an outdated value.
    m_dm->FechaTrabajo = QDate(2024, 3, 20);
    m_dm->ActualizaTipoCambioOficial();
    EXPECT_DOUBLE_EQ(oficialDelDolar(), 0);
}

} // namespace
