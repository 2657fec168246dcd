// The hand-over tables from the generator's side: reading the header and the lines, and
// writing the outcome back on the main database.

#include "cfdigen/grabacfdi.h"
#include "common/testing/scripteddialogs.h"
#include "common/testing/testsupport.h"
#include "core/tests/dbtest.h"
#include "einvoice/tests/imprimeqt.h"
#include "tablascfdi.h"

#include <gtest/gtest.h>

using namespace TablasCFDI;

namespace {

// Each test starts from its own SQLite file in a temporary folder, with the tables made but no
// rows, and with scripted dialogs in place of real message boxes, so the tests can read what was
// shown. Keep the order of the members: servicio is built over dialogos and has to go before it.
class HandOver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(carpeta.valido());
        // TearDown closes the connection by this same name, so the two must change together.
        bd = db::Database::open(QStringLiteral("cfdigen_prueba"),
                                db::ConnectionSpec::sqlite(carpeta.archivo(QStringLiteral("Tavrin.db")), true));
        CreaTablas(bd);
    }
    // Runs before the members are destroyed, so the connection is closed while carpeta still holds
    // the file.
    void TearDown() override { db::Database::close(QStringLiteral("cfdigen_prueba")); }

    TempDataFolder carpeta;
    db::Database bd;
    ScriptedDialogs dialogos;
    ScopedDialogService servicio{dialogos};
};

TEST_F(HandOver, LeeLaCabeceraYLosConceptos)
{
    // The values given here override Cabecera's own. The series is 30 characters long to reach the
    // cut, both passwords are filled in to show that they are ignored, and the operations' date is
    // one day before the voucher's, so a mix-up of the two dates shows.
    Inserta(bd, "tStrucFact",
            Cabecera(1, "C", 7001,
                     {{"sSerie", QString(30, u'S')},
                      {"sReNombre", QStringLiteral("Cliente Ñandú")},
                      {"bMuestraDom", true},
                      {"sClavePriv", QStringLiteral("no-se-lee")},
                      {"sClave", QStringLiteral("no-se-lee")},
                      {"dtTavrin_Fecha", QDate(2024, 3, 4)}}));
    // The lines go in as 103, 101, 102 and are expected in ascending order: c[0] has the unit
    // given to 101, c[1] the quantity 102 and c[2] the description given to 103.
    Inserta(bd, "tConFact", Concepto(103, {{"sDescripcion", QStringLiteral("tercero")}}));
    Inserta(bd, "tConFact", Concepto(101, {{"sUnidad", QString(30, u'U')}}));
    Inserta(bd, "tConFact", Concepto(102));

    TGrabaCFDI graba(bd.qt());
    RCR_DatosCFDI d;
    ASSERT_TRUE(graba.ObtenDatos(d));
    EXPECT_EQ(d.lFolio, 7001);
    // The 30 characters stored come back as 25: a series that is too long is cut and does not make
    // the read fail.
    EXPECT_EQ(d.sSerie, QString(25, u'S'));
    EXPECT_EQ(d.dtFecha, QDateTime(QDate(2024, 3, 5), QTime(18, 3, 22)));
    EXPECT_EQ(d.dtFechaOps, QDate(2024, 3, 4));
    EXPECT_EQ(d.dtFechaRegCC, QDate(2010, 1, 2));
    EXPECT_EQ(d.sReNombre, "Cliente Ñandú");
    EXPECT_EQ(d.usUsoCFDI, 21);
    EXPECT_TRUE(d.bMuestraDomRec);
    EXPECT_TRUE(d.bExpEnDomEm);
    EXPECT_TRUE(d.bTimbrar);
    // The passwords never come from the table.
    EXPECT_TRUE(d.sClavePriv.isEmpty());
    EXPECT_TRUE(d.sClave.isEmpty());

    ARRY_Conceptos c;
    ASSERT_TRUE(graba.ObtenConceptos(c));
    ASSERT_EQ(c.size(), 3);
    // The unit is cut in the same way, from 30 characters to 20.
    EXPECT_EQ(c[0].sUnidad, QString(20, u'U'));
    EXPECT_EQ(c[2].sDescripcion, "tercero");
    EXPECT_EQ(c[1].dCantidad, 102.0);
    EXPECT_EQ(c[0].nTipoImpuesto, 1);
    EXPECT_EQ(c[0].tfTipoFactor, 2);
    EXPECT_TRUE(dialogos.mensajes().isEmpty());
}

TEST_F(HandOver, SinFilasAvisaYNoLee)
{
    // The tables exist but are empty. Each read answers false and shows its own message, so the
    // list checked below follows the order of the two calls.
    TGrabaCFDI graba(bd.qt());
    RCR_DatosCFDI d;
    ARRY_Conceptos c;
    EXPECT_FALSE(graba.ObtenDatos(d));
    EXPECT_FALSE(graba.ObtenConceptos(c));
    EXPECT_EQ(dialogos.mensajes(),
              QStringList({"No se encontro la cabecera a facturar intente de nuevo, si el problema persiste contacte "
                           "a soporte tecnico. ",
                           "No se encontraron conceptos a facturar intente de nuevo, si el problema persiste contacte "
                           "a soporte tecnico. "}));
}

// A header that does not convert whole is no header: the read answers false and the
// record stays as it was.
TEST_F(HandOver, CabeceraQueNoSeConvierteNoSeEntrega)
{
    // Each case spoils one column of a header that is otherwise good: a missing date, a number too
    // large for its field and a negative one.
    const struct
    {
        const char *columna;
        QVariant valor;
    } casos[] = {
        {"dtTavrin_Fecha", QVariant()},
        {"fpFormaPago", 300},
        {"tpTipoPac", -1},
    };
    // The scripted dialogs pile up over the loop, so this counts the messages expected so far: 1,
    // 2 and then 3, exactly one for each case.
    qsizetype vistos = 0;
    for (const auto &caso : casos) {
        // Takes away the header of the case before, so that the spoiled one is the only row to
        // read.
        bd.exec("DELETE FROM tStrucFact");
        Inserta(bd, "tStrucFact", Cabecera(1, "C", 7001, {{caso.columna, caso.valor}}));
        TGrabaCFDI graba(bd.qt());
        RCR_DatosCFDI d;
        // A marker that a read stopped halfway would have replaced, had it already assigned the
        // series.
        d.sSerie = "intacta";
        EXPECT_FALSE(graba.ObtenDatos(d)) << caso.columna;
        EXPECT_EQ(d.sSerie, "intacta");
        // Has to be an ASSERT, since last() below needs a list that is not empty.
        ASSERT_EQ(dialogos.mensajes().size(), ++vistos);
        const QString m = dialogos.mensajes().last();
        // The message must name the column at fault, so that support can find the bad value.
        EXPECT_TRUE(m.contains("\rSe presentó el siguiente error: ") && m.contains(caso.columna) &&
                    m.endsWith("y vuelva a intentarlo. Si el problema persiste contacte con Soporte Técnico."))
            << m.toStdString();
    }
}

TEST_F(HandOver, TimbradoMarcaSoloLasOperacionesDeLaEmpresaYTipo)
{
    SiembraDosEmpresas(bd);
    // The outcome is given as error code, error text, success and folio fiscal, while Resultado
    // lists folio fiscal, success, code and text.
    TGrabaCFDI(bd.qt()).GrabaComprobante({QString(), QString(), true, "6F1A2B3C-0000-4000-8000-000000000001"});

    EXPECT_EQ(Resultado(bd, 1), QStringList({"6F1A2B3C-0000-4000-8000-000000000001", "1", "", ""}));
    // Resultado shows a NULL as "(nulo)" and a written empty text as "", which is how an untouched
    // header is told from one written with no error.
    EXPECT_EQ(Resultado(bd, 2), QStringList({"(nulo)", "0", "(nulo)", "(nulo)"})); // the other company's header

    // The values of every row go into one list, so a second invoice row would make it 32 values
    // long and fail the comparison too.
    QVariantList factura;
    bd.forEach("SELECT NumEmp, Tipo, Folio, Fecha, Hora, ClaveCliente, SubTotal, Impreso, Cancelado, Observaciones, "
               "TipoMovto, FolioMovto, ClaveEmp, CFDI_UUID, Procesado, FechaProceso FROM tFacturas",
               {}, [&](const QSqlQuery &q) {
                   for (int i = 0; i < 16; ++i)
                       factura << q.value(i);
               });
    EXPECT_EQ(factura,
              QVariantList({1, "C", 7001, "2024-03-05", "18:03:22", "10000000", 1742.25, 1, 0, "Compra de dólares", "",
                            0, "CAJERO1", "6F1A2B3C-0000-4000-8000-000000000001", 0, "1899-12-30"}));

    EXPECT_EQ(Marcas(bd), MarcasDeLaFactura());
    EXPECT_TRUE(dialogos.mensajes().isEmpty());
}

// A failure writes the result columns and nothing else.
TEST_F(HandOver, UnaFallaSoloGrabaElResultado)
{
    SiembraDosEmpresas(bd);
    // The quotes inside the text check that it reaches the table unchanged and does not break the
    // SQL statement.
    TGrabaCFDI(bd.qt()).GrabaComprobante({"PACDF-301", "El PAC rechazó el 'sello'", false, QString()});
    EXPECT_EQ(Resultado(bd, 1), QStringList({"", "0", "PACDF-301", "El PAC rechazó el 'sello'"}));
    EXPECT_EQ(bd.scalar("SELECT count(*) FROM tFacturas").toInt(), 0);
    // "/" is how an operation reads when no mark was written on it.
    for (const QString &m : Marcas(bd))
        EXPECT_EQ(m, "/");
    EXPECT_TRUE(dialogos.mensajes().isEmpty());
}

// With stamping off a sealed voucher is a success without folio fiscal: it is registered and
// invoices its operations like a stamped one, so it exists beyond its file.
TEST_F(HandOver, SelladoSinTimbrarTambienSeRegistraYMarca)
{
    SiembraDosEmpresas(bd);
    // Success is true with no folio fiscal, so registering and marking must depend on the flag and
    // not on the folio.
    TGrabaCFDI(bd.qt()).GrabaComprobante({QString(), QString(), true, QString()});
    EXPECT_EQ(Resultado(bd, 1), QStringList({"", "1", "", ""}));
    EXPECT_EQ(bd.scalar("SELECT count(*) FROM tFacturas").toInt(), 1);
    // In SQL, joining a NULL gives NULL, so "1C7001|" also proves that CFDI_UUID holds an empty
    // text and not a NULL.
    EXPECT_EQ(bd.scalar("SELECT NumEmp || Tipo || Folio || '|' || CFDI_UUID FROM tFacturas").toString(), "1C7001|");
    EXPECT_EQ(Marcas(bd), MarcasDeLaFactura());
    EXPECT_TRUE(dialogos.mensajes().isEmpty());
}

// A database that refuses one write of a success: nothing of it stays, not the invoice row nor
// a single mark, and the answer row (when it can still be written) says why and names the
// files and the folio fiscal, on the backend under test.
TEST(EscrituraRechazada, NiRegistraNiMarca)
{
    TV_SKIP_WITHOUT_BACKEND();
    ScriptedDialogs dialogos;
    ScopedDialogService servicio{dialogos};
    const QString uuid = QStringLiteral("6F1A2B3C-0000-4000-8000-000000000001");
    // resultadoGrabado is false just for tStrucFact: the answer is itself an update of that table,
    // so the refusal also stops the failure from being written there.
    struct Caso
    {
        const char *tabla;
        const char *operacion;
        bool resultadoGrabado;
    };
    const Caso casos[] = {
        {"tStrucFact", "UPDATE", false},
        {"tFacturas", "INSERT", true},
        {"tMovtos", "UPDATE", true},
        {"tProces", "UPDATE", true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tabla);
        const QString nombre = QStringLiteral("rechazo%1").arg(QString::fromLatin1(c.tabla));
        // A database for each case, named after its table, keeps one case's trigger and rows away
        // from the next.
        const db::Database bd = db::Database::open(nombre, dbtest::separateSpec(nombre));
        CreaTablas(bd);
        SiembraDosEmpresas(bd);
        const QString tabla = QString::fromLatin1(c.tabla), operacion = QString::fromLatin1(c.operacion);
        // The trigger is added after the seed, so it meets only the writes of GrabaComprobante. In
        // both dialects it works row by row, and PostgreSQL needs its function created first.
        if (bd.backend() == db::Backend::SQLite) {
            bd.exec(QStringLiteral("CREATE TRIGGER rechaza BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'escritura "
                                   "rechazada'); END")
                        .arg(operacion, tabla));
        } else {
            bd.exec(QStringLiteral("CREATE OR REPLACE FUNCTION rechaza() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                   "RAISE EXCEPTION 'escritura rechazada'; END $$"));
            bd.exec(QStringLiteral("CREATE TRIGGER rechaza BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION rechaza()")
                        .arg(operacion, tabla));
        }
        // dialogos is shared by all the cases, so only boxes shown after this point count for this
        // one.
        const int cajas = int(dialogos.mensajes().size());
        // The path has no extension; the message expected below adds .xml and .pdf to it. The code
        // "1" given here must not survive a refused write: BD-101 takes its place.
        TGrabaCFDI(bd.qt()).GrabaComprobante({"1", QString(), true, uuid}, QStringLiteral("/xml/C_7001"));

        EXPECT_GT(dialogos.mensajes().size(), cajas);
        EXPECT_EQ(bd.scalar("SELECT count(*) FROM tFacturas").toInt(), 0);
        for (const QString &m : Marcas(bd))
            EXPECT_EQ(m, "/");
        const QStringList r = Resultado(bd, 1);
        ASSERT_EQ(r.size(), 4);
        // The row is still as seeded, so there is no text left to check and the dialog is the only
        // notice.
        if (!c.resultadoGrabado) {
            EXPECT_EQ(r, QStringList({"(nulo)", "0", "(nulo)", "(nulo)"}));
            continue;
        }
        // The folio column is empty and the flag 0 although the voucher has a folio fiscal: the
        // text in r[3] is where the row keeps it.
        EXPECT_EQ(r.mid(0, 3), QStringList({"", "0", "BD-101"}));
        EXPECT_EQ(r[3], "El CFDI se generó pero no se pudo registrar en la base de datos; no se marcó ninguna "
                        "operación. Folio fiscal: " +
                            uuid + ". Archivos: /xml/C_7001.xml, /xml/C_7001.pdf.");
    }
}

} // namespace
