// The purge of customers without operations on a main database of the real structure with two
// companies, on SQLite and on PostgreSQL: who stays, what goes with a purged customer, the
// journal lines and the counts.

#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "core/sombrascliente.h"
#include "customers/depuracltes.h"
#include "customers/frmdepuracltes.h"
#include "customers/tests/subregistrosfixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

// Drives the purge through its public entry points and through its window, then checks the
// customer table, the tables hanging from it and the day's journal file. Before each test the
// fixture empties the tables and seeds nine customers in two companies, six of which must survive
// because of an operation, a relation, an alert or a shared key, plus the general public. The
// purge runs against that seed and its effects are read back with plain SQL and by parsing journal
// lines. The creation flag is static, so it outlives a test and must be lowered by a test that
// drops a table.
class Depura : public subregtest::Subregistros
{
protected:
    QStringList tablasExtra() const override
    {
        return {"tImagenes", "tRelCltes",     "tMovtos", "tProces",     "tRelevan",     "tUsrDetecBloq",
                "tPersonas", "tRelCltesPers", "tSocios", "tEstrucCorp", "tPerfilCltes", "tDetenCont"};
    }
    bool &creadas() override { return s_propias; }
    static inline bool s_propias = false;

    void SetUp() override
    {
        Subregistros::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be tested here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tables are kept from one test to the next, so rows left by an earlier test would
        // distort the counts. The company, country and state tables are spared.
        for (const QString &t : subregtest::TablasMain + tablasExtra())
            if (t != u"tEmpresa" && t != u"tPaises" && t != u"tEstados")
                m_db.exec(QStringLiteral("DELETE FROM ") + t);
        m_db.exec("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (2, 'OTRA CASA')");
        m_dm.ClaveEmpActual = "ADMIN";
        alta(1, "10000000", "PUBLICO EN GENERAL", "", "");
        alta(1, "10000101", "CON", "OPERACION", "PROPIA");
        alta(1, "10000102", "CON", "OPERACION", "CANCELADA");
        alta(1, "10000103", "ES", "CLTE", "REL");
        alta(1, "10000104", "EN", "RELACION", "");
        alta(1, "10000105", "CON", "ALERTA", "");
        alta(1, "10000106", "SIN", "NADA", "");
        alta(2, "10000107", "OTRA", "EMPRESA", "");
        // The same key as a customer of company 1, in a company with no operation of its own: it
        // shows whether evidence is matched by key alone.
        alta(2, "10000101", "MISMA", "CLAVE", "");
        operacion("tMovtos", "10000101", "", false);
        operacion("tProces", "10000102", "", true);
        // One operation gives evidence for two customers: 10000101 through ClaveCliente and
        // 10000103 through ClteRel.
        operacion("tProces", "10000101", "10000103", false);
        m_db.exec("INSERT INTO tRelCltes (NumEmp, ClaveCliente, NumEmpRel, ClaveClienteRel, Eliminado) VALUES "
                  "(1, '10000101', 1, '10000104', ?)",
                  {false});
        m_db.exec("INSERT INTO tRelevan (NumEmp, ClaveCliente) VALUES (1, '10000105')");
    }

    void alta(int empresa, const QString &clave, const QString &nombre, const QString &paterno, const QString &materno)
    {
        m_db.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, PersonaMoral, "
                  "ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (?, ?, ?, ?, ?, ?, '100', '2001', '1')",
                  {empresa, clave, nombre, paterno, materno, false});
        // An ASSERT in a void helper leaves only the helper. The test that called it runs on with
        // the failure recorded.
        ASSERT_TRUE(SombrasCliente::Escribe(m_db, empresa, clave));
    }
    // Inserts an operation of company 1 into either table. tProces takes two more columns,
    // FechaProceso and Concepto, so %2 and %3 are filled together or both left empty to keep
    // columns and values in step. An empty rel is bound as a typed null, not as an empty string.
    void operacion(const char *tabla, const QString &clave, const QString &rel, bool cancelada)
    {
        const bool proces = QByteArray(tabla) == "tProces";
        m_db.exec(
            QStringLiteral("INSERT INTO %1 (NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, "
                           "Cotizacion, ClaveCliente, ClteRel, Cancelado%2) VALUES (1, 'C', ?, 1, '2024-03-05', "
                           "'10:00:00', 1, 1, ?, ?, ?%3)")
                .arg(QString::fromLatin1(tabla), proces ? QStringLiteral(", FechaProceso, Concepto") : QString(),
                     proces ? QStringLiteral(", '2024-03-05', 'COMPRA'") : QString()),
            {++m_folio, clave, rel.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(rel), cancelada});
    }
    qint64 cuenta(const QString &sql, const QVariantList &p = {}) { return valor(sql, p).toLongLong(); }
    // Gives each customer as company/key, for example "2/10000101", sorted so that a whole list
    // can be compared at once.
    QStringList claves()
    {
        QStringList out;
        for (const QVariantList &f : filas("SELECT NumEmp, ClaveCliente FROM tCliente ORDER BY NumEmp, ClaveCliente"))
            out << f[0].toString() + u'/' + f[1].toString();
        return out;
    }
    // Returns nothing when today's file cannot be opened, so an empty result also stands for a
    // journal that was never created.
    QByteArray bitacora()
    {
        QFile f(m_dm.ArchivoBitacora(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // GoogleTest builds a new fixture object per test, so folios start again at 1 over the emptied
    // tables.
    int m_folio = 0;
};

TEST_F(Depura, ConservaALosQueTienenEvidenciaYPurgaALosDemasDeTodaEmpresa)
{
    QStringList vistos;
    // The callback collects the name of each customer as it is examined, kept or purged. The
    // result counts only the two purged, 1/10000106 and 2/10000107.
    EXPECT_EQ(DepuraClientes::Depura(m_dm, m_dm.ClaveEmpActual, [&](const QString &n) { vistos << n; }), 2);
    // 2/10000101 stays although the operations under that key belong to company 1. 1/10000102
    // stays although its only operation is cancelled.
    EXPECT_EQ(claves(), (QStringList{"1/10000000", "1/10000101", "1/10000102", "1/10000103", "1/10000104", "1/10000105",
                                     "2/10000101"}));
    EXPECT_FALSE(vistos.contains("PUBLICO EN GENERAL")) << "the general public is never examined";
    // Nine seeded customers less the general public.
    EXPECT_EQ(vistos.size(), 8);
    // Names are put together as first surname, second surname, given name. 10000101 comes first,
    // as the lowest key examined in company 1.
    EXPECT_EQ(vistos.first(), "OPERACION PROPIA CON");
    EXPECT_TRUE(vistos.contains("RELACION EN")) << "an empty surname leaves no blank";

    // One journal line per purged customer, deleted (operation 1) by the current user.
    const QByteArray bytes = bitacora();
    // Two lines that each end in a line feed split into three pieces, the last one empty.
    const QList<QByteArray> lineas = bytes.split('\n');
    ASSERT_EQ(lineas.size(), 3) << bytes.toStdString();
    EXPECT_TRUE(lineas[2].isEmpty());
    const QByteArray hoy = QDate::currentDate().toString("dd/MM/yyyy").toLatin1();
    // After the key's column names come its values in the same order: company 1, then customer
    // 10000106.
    EXPECT_TRUE(lineas[0].startsWith('"' + hoy +
                                     "\",\"ADMIN\",\"1\",\"tCliente\",\"PrimaryKey\",\"2\",\"NumEmp;ClaveCliente\","
                                     "\"1\",\"10000106\",\"Index End\""))
        << lineas[0].toStdString();
    EXPECT_TRUE(lineas[1].startsWith('"' + hoy +
                                     "\",\"ADMIN\",\"1\",\"tCliente\",\"PrimaryKey\",\"2\",\"NumEmp;ClaveCliente\","
                                     "\"2\",\"10000107\",\"Index End\""))
        << lineas[1].toStdString();
    // Lines end in carriage return plus line feed. The split took the line feed and left the other
    // character.
    EXPECT_TRUE(lineas[0].endsWith('\r') && lineas[1].endsWith('\r'));
    // The deleted row's own values travel in the line too, not just its key.
    EXPECT_TRUE(lineas[0].contains("\"ApellidoPaterno\",\"NADA\""));

    // The journal line removes the row at another site.
    m_db.exec("DELETE FROM tCliente");
    // Only the customer named in the line is put back, so a count of zero afterwards can come only
    // from applying that line.
    alta(1, "10000106", "SIN", "NADA", "");
    // chopped(1) drops the carriage return that the split left at the end.
    EXPECT_EQ(m_dm.AplicaBitacora(QString::fromLatin1(lineas[0].chopped(1)), QDate::currentDate()),
              TdmMain::ResultadoBitacora::Aplicada);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente"), 0);
}

TEST_F(Depura, UnPurgadoNoDejaFilasDeSuClaveYUnaSegundaVueltaNoBorraNada)
{
    const QString k = "10000106";
    m_db.exec("INSERT INTO tTelefonos (NumEmp, ClaveCliente, Tel) VALUES (1, ?, '5555')", {k});
    m_db.exec("INSERT INTO tDomicilios (NumEmp, ClaveCliente, Domicilio) VALUES (1, ?, 'CALLE 1')", {k});
    m_db.exec("INSERT INTO tIdentificaciones (NumEmp, ClaveCliente, Ident) VALUES (1, ?, '55512')", {k});
    m_db.exec("INSERT INTO tActividades (NumEmp, ClaveCliente, ClaveSector) VALUES (1, ?, '2001')", {k});
    m_db.exec("INSERT INTO tImagenes (NumEmp, ClaveCliente, Posicion, Imagen) VALUES (1, ?, 1, '\\a.jpg')", {k});
    m_db.exec("INSERT INTO tPerfilCltes (NumEmp, ClaveCliente, Fecha) VALUES (1, ?, '2024-03-01')", {k});
    // RETURNING hands back the generated id, needed to link the person to the customer below.
    const int socio =
        int(m_db.scalar("INSERT INTO tPersonas (NumEmp, Nombre) VALUES (1, 'SOCIO') RETURNING IdPersona").toLongLong());
    const int idSocio = int(
        m_db.scalar("INSERT INTO tSocios (NumEmp, IdPersona) VALUES (1, ?) RETURNING IdSocio", {socio}).toLongLong());
    // The customer reaches the person through IdPersonaRel and the partner row through
    // IdIdRelacion. Neither of those two rows was given the customer's key.
    m_db.exec("INSERT INTO tRelCltesPers (NumEmp, ClaveCliente, IdPersonaRel, IdIdRelacion, IdRelTipo) VALUES (1, ?, "
              "?, ?, 2)",
              {k, socio, idSocio});

    EXPECT_EQ(DepuraClientes::Depura(m_dm, m_dm.ClaveEmpActual), 2);
    for (const QString &t : subregtest::TablasMain + tablasExtra()) {
        // The table definition tells which tables have a ClaveCliente column. Those without one
        // cannot be queried by key and are skipped.
        const db::TableDef def = esquema::tabla(db::names::Main, t);
        if (!def.find("ClaveCliente"))
            continue;
        EXPECT_EQ(
            cuenta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ClaveCliente IN (?, ?)").arg(t), {k, "10000107"}), 0)
            << t.toStdString();
    }
    // These rows cannot be found by customer key, so they are checked by total: the purged
    // customer was their only user.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tPersonas"), 0);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tSocios"), 0);

    const QByteArray antes = bitacora();
    // With nobody left to purge, a second run returns zero and must leave the journal byte for
    // byte as it was.
    EXPECT_EQ(DepuraClientes::Depura(m_dm, m_dm.ClaveEmpActual), 0);
    EXPECT_EQ(bitacora(), antes);
    EXPECT_EQ(DepuraClientes::MensajeFinal(0), "No se eliminó a ningún Usuario.");
    EXPECT_EQ(DepuraClientes::MensajeFinal(1), "Solo un Usuario fué eliminado.");
    EXPECT_EQ(DepuraClientes::MensajeFinal(2), "Se eliminaron 2 Usuarios");
}

// More customers than a page and a statement's slice: a person two purged customers share in
// different slices goes with the second, one a kept customer shares stays; a journal that
// cannot be written keeps every customer of every page.
TEST_F(Depura, MuchosClientesSalenPorPaginasYUnaBitacoraQueNoSeEscribeLosConservaTodos)
{
    const int muchos = 1200;
    {
        // One transaction holds the 1200 inserts, and the block closes it before the purge starts
        // on the same connection.
        db::Transaction t(m_db);
        // Keys run from 20000000 to 20001199. No operation, relation or alert mentions them, so
        // all are due to be purged.
        for (int i = 0; i < muchos; ++i)
            m_db.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, PersonaMoral, ClaveNacion, "
                      "ClaveSector, ClaveRiesgo) VALUES (1, ?, 'CLIENTE', ?, ?, '100', '2001', '1')",
                      {QString::number(20000000 + i), QString::number(i), false});
        t.commit();
    }
    // Creates one person and relates it to each customer listed, so that several customers share
    // the same IdPersonaRel.
    const auto persona = [&](const QString &nombre, const QStringList &clientes) {
        const QVariant id =
            m_db.scalar("INSERT INTO tPersonas (NumEmp, Nombre) VALUES (1, ?) RETURNING IdPersona", {nombre});
        for (const QString &c : clientes)
            m_db.exec("INSERT INTO tRelCltesPers (NumEmp, ClaveCliente, IdPersonaRel, IdIdRelacion, IdRelTipo) "
                      "VALUES (1, ?, ?, 0, 1)",
                      {c, id});
    };
    // The second and the last of the 1200 keys, far enough apart to fall in different slices.
    persona("DE DOS PURGADOS", {"20000001", "20001199"});
    persona("DE UN CONSERVADO", {"20000002", "10000101"});
    const QString bitacoraHoy = m_dm.ArchivoBitacora(QDate::currentDate());

    // The day's journal cannot be opened: a folder stands where the file goes.
    ASSERT_TRUE(QDir().mkpath(bitacoraHoy));
    // Nothing may be deleted without its journal line, so the run reports zero and all 1209
    // customers stay, with the four relations and both persons.
    EXPECT_EQ(DepuraClientes::Depura(m_dm, m_dm.ClaveEmpActual), 0);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente"), 9 + muchos);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tRelCltesPers"), 4);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tPersonas"), 2);
    // The folder has to go before the second run, which otherwise could not open the journal
    // either.
    ASSERT_TRUE(QDir(bitacoraHoy).removeRecursively());

    // The 1200 new customers plus the two of the seed. 1209 less 1202 leaves the seven that have
    // evidence or are the general public.
    EXPECT_EQ(DepuraClientes::Depura(m_dm, m_dm.ClaveEmpActual), muchos + 2);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente"), 7);
    EXPECT_EQ(valor("SELECT Nombre FROM tPersonas").toString(), "DE UN CONSERVADO");
    // The relation left is that of 10000101. The one of 20000002 to the same person went with its
    // customer.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tRelCltesPers"), 1);
    // One line feed per purged customer, 1202 in all, so no page is journaled twice or left out.
    EXPECT_EQ(bitacora().count('\n'), muchos + 2);
}

TEST_F(Depura, UnaRevisionDeAlertasQueNoContestaConservaAlCliente)
{
    // With the table gone the query on it fails. A failed check must not be read as "no alerts",
    // so even the two customers without evidence stay.
    m_db.exec("DROP TABLE tUsrDetecBloq");
    s_propias = false; // the next test makes the table again
    EXPECT_EQ(DepuraClientes::Depura(m_dm, m_dm.ClaveEmpActual), 0);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente"), 9);
    EXPECT_TRUE(bitacora().isEmpty());
}

TEST_F(Depura, LaVentanaPideLaFechaDeInicioPreguntaYCuenta)
{
    {
        // No start date has been set yet, so preparing the window must fail with a message.
        TfrmDepuraCltes sinFecha;
        EXPECT_FALSE(sinFecha.Prepara());
        EXPECT_EQ(m_dialogos.mensajes().last(), "No se ha fijado la Fecha de Inicio de Operaciones,\rverifique que ya "
                                                "se haya establecido la Empresa pre-determinada.");
    }
    m_dm.FechaIniOps = QDate(2020, 1, 2);
    auto *ventana = new TfrmDepuraCltes;
    ASSERT_TRUE(ventana->Prepara());
    EXPECT_EQ(ventana->lbFecha->text(), "02/01/2020");
    EXPECT_EQ(ventana->grid->model()->rowCount(), 8) << "every company, without the general public";

    // The answer is queued before the click because the question comes up inside btDepurarClick.
    // This first round answers No and must leave all nine customers.
    m_dialogos.esperaConfirma(false, "¿Está seguro de querer realizar la Depuración?");
    ventana->btDepurarClick();
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente"), 9);
    EXPECT_TRUE(ventana->btCerrar->isEnabled());

    m_dialogos.esperaConfirma(true, "Esta función elimina de la Base de Datos a todos aquellos\rUsuarios");
    ventana->btDepurarClick();
    EXPECT_EQ(m_dialogos.mensajes().last(), "Se eliminaron 2 Usuarios");
    // The grid is refreshed after the purge: eight rows less the two purged.
    EXPECT_EQ(ventana->grid->model()->rowCount(), 6);
    ventana->resize(720, 460);
    ventana->show();
    ventana->grab().save(m_carpeta.filePath("depura.png"));
    // A second copy of the capture is written only when the environment variable names a folder.
    if (const QString ruta = qEnvironmentVariable("TAVRIN_CAPTURAS"); !ruta.isEmpty())
        ventana->grab().save(ruta + "/depuracltes.png");
    delete ventana;

    // Only the general public is left, which the window does not list, so the purge ends with a
    // notice that there are no customers.
    m_db.exec("DELETE FROM tCliente WHERE ClaveCliente <> '10000000'");
    TfrmDepuraCltes vacia;
    ASSERT_TRUE(vacia.Prepara());
    vacia.btDepurarClick();
    EXPECT_EQ(m_dialogos.mensajes().last(), "No existen Usuarios registrados.");
    m_dialogos.verifica();
}

} // namespace
