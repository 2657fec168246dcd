// The operations of a period byte for byte in the ten layouts from one fixture, the Order Express
// counter over tied purchases, what stops a writer (a character Windows-1252 cannot hold, the
// shared work table held by another computer), the remembered layout, and both windows through
// the dialog service.

#include "clientes_fixture.h"
#include "common/codec1252.h"
#include "common/csv.h"
#include "common/inifile.h"
#include "core/db/lease.h"
#include "core/operacionesperiodo.h"
#include "core/tests/dbtest.h"
#include "interchange/archivocsv.h"
#include "interchange/exportaoperaciones.h"
#include "interchange/exportgen.h"
#include "interchange/exportops.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

using namespace intertest;
namespace E = ExportaOperaciones;

// The golden file names carry these dates, as in Ops_1_20240301_20240331.csv, so changing them
// means renaming the golden files too.
const E::Periodo kMarzo{QDate(2024, 3, 1), QDate(2024, 3, 31)};
const QDate kHoy(2024, 3, 31);

// The fixture fixes the company, the catalogues, five customers and seven operations that between
// them cover notes, cheques, a cancelled sale, a provider, the general public and a purchase tied
// to a sale. The golden files of the ten layouts and the row count of 9 further down rest on
// exactly these rows.
class ExportaOperacionesTest : public ClientesTest
{
protected:
    void SetUp() override
    {
        ClientesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The lease test plays the second computer under another name, CAJA2.
        dm->NombreComputadora = QStringLiteral("CAJA1");
        // ClaveCiudad leads to the row of tCiudad updated next, which is where LeeEmpresa is
        // expected to find the locality 14039001. ClaveSucursal ends up in the Orvex file name.
        ejecuta("UPDATE tEmpresa SET NomComercial = 'CASA CENTRO GUADALAJARA', RegistroCC = '12345', ClaveSucursal = "
                "'SUC01', ClaveCiudad = '0001', Direccion1 = 'AV. VALLARTA 100', CodigoPostal = '44100' WHERE NumEmp "
                "= 1");
        ejecuta("UPDATE tCiudad SET ClaveLocalidad = '14039001' WHERE ClaveCiudad = '0001'");
        // Catalogue rows already there are removed first, so the fixed keys inserted below cannot
        // collide and the golden files depend only on these values.
        ejecuta("DELETE FROM tDivisas");
        ejecuta("DELETE FROM tGrupos WHERE ClaveGrupo IN ('1000', '1001', '1003')");
        ejecuta("INSERT INTO tGrupos (ClaveGrupo, Grupo, InstMonet) VALUES ('1000', 'DIVISAS', NULL), ('1001', "
                "'DOCUMENTOS', NULL), ('1003', 'MONEDA NACIONAL', NULL)");
        const QVariant no = false, si = true;
        // The bound values go three to a currency: Pagare, Directo, Modulo. Only two are true,
        // Pagare of currency 5, the dollar cheques tied to currency 1 through DivisaRel, and
        // Modulo of currency 6. The dollar's LimMinimo of 150 is the limit LeeEmpresa is expected
        // to return.
        ejecuta("INSERT INTO tDivisas (NumeroDivisa, Divisa, Simbolo, ClaveGrupo, Pagare, DivisaRel, LimMinimo, "
                "Directo, Modulo) VALUES (0, 'Pesos', 'M.N.', '1003', ?, 0, 0, ?, ?), (1, 'Dólar Americano', 'USD', "
                "'1000', ?, 0, 150, ?, ?), (2, 'Euro', 'EUR', '1000', ?, 0, 0, ?, ?), (5, 'Cheques en Dólares', "
                "'CHQ', '1001', ?, 1, 0, ?, ?), (6, 'Ficha', 'FIC', '1000', ?, 0, 0, ?, ?)",
                {no, no, no, no, no, no, no, no, no, si, no, no, no, no, si});
        ejecuta("DELETE FROM tBancos");
        ejecuta("INSERT INTO tBancos (NumeroBanco, Banco) VALUES (1, 'BANCO DEL BAJIO')");
        ejecuta("DELETE FROM tTiposDocto");
        ejecuta("INSERT INTO tTiposDocto (NumTipo, Descripcion) VALUES (1, 'CHEQUE DE VIAJERO'), (2, 'CHEQUE')");
        ejecuta("DELETE FROM tSector WHERE ClaveSector IN ('2001', '2002')");
        ejecuta("INSERT INTO tSector (ClaveSector, Sector, ClaveActividad, PermiteVtasGde, AltoRiesgo) VALUES "
                "('2001', 'COMERCIO', '4610000', ?, ?), ('2002', 'CASA DE BOLSA', '8219025', ?, ?)",
                {0, 0, 1, 0});
        ejecuta("DELETE FROM tPaises WHERE ClavePais IN ('901')");
        ejecuta("INSERT INTO tPaises (ClavePais, Pais) VALUES ('901', 'ESTADOS UNIDOS')");

        cliente("10000000", "PUBLICO EN GENERAL", "", "", false, "1000");
        // The tax numbers of the customers are written with a hyphen, in lower case with hyphens,
        // and plain, so the golden files also fix what each layout makes of these forms.
        cliente("10000001", "JUAN", "PÉREZ", "", false, "2001", "1980-05-01", "PELJ-800501");
        cliente("10000002", "COMERCIAL DEL NORTE S.A. DE C.V.", "", "", true, "2001", "", "cno-010101-aa1", "CENTRO",
                "44100");
        // Sector 2002 makes this customer a provider, whose purchase the CNBV layout must leave
        // out.
        cliente("10000003", "CAMBIOS DEL CENTRO", "", "", true, "2002");
        cliente("10000004", "MARY", "SMITH", "JONES", false, "2001", "1975-01-20", "SMJM750120", "DOWNTOWN", "", true);

        // The breakdown is a list of pairs, a denomination after the letter D and the number of
        // pieces: D100,1 is one note of 100.
        Op c1{"C", 1, 1, 100, 17.50, "2024-03-04", "10000001"};
        c1.desglose = "D100,1";
        opera(c1);
        // The breakdown adds up to the quantity: two of 100 and four of 0.5 make 202. Orvex is
        // expected to show it as 200 in notes of 100 and 2 in small change.
        Op c2{"C", 2, 1, 202, 17.40, "2024-03-05", "10000001"};
        c2.desglose = "D100,2,D0.5,4";
        opera(c2);
        // A cancelled operation still belongs in the own layout, marked TRUE. Its rate of 18.125
        // is there for the rounding check.
        Op v1{"V", 1, 1, 50, 18.125, "2024-03-05", "10000002"};
        v1.cancelado = true;
        opera(v1);
        Op v2{"V", 2, 2, 30, 19.3333, "2024-03-06", "10000000"};
        v2.desglose = "D20,1,D10,1";
        opera(v2);
        opera({"C", 3, 1, 75, 17.45, "2024-03-06", "10000003"});
        // A cheque bought on the 5th and tied to sale 3 below. The process date sends it to
        // tProces, so the export has to join both tables to see all seven operations.
        Op c4{"C", 4, 5, 300, 17.20, "2024-03-05", "10000004"};
        c4.cheque = {"0001234", "BANK OF TEXAS", "99887766", 1, 1};
        c4.venta = 3;
        c4.proceso = "2024-03-06";
        opera(c4);
        // The sale that purchase 4 is tied to, with the same currency and amount. It stays in
        // tMovtos because it has no process date.
        Op v3{"V", 3, 5, 300, 17.60, "2024-03-06", "10000002"};
        v3.cheque = {"555", "BANK OF TEXAS", "11223344", 1, 2};
        v3.clteRel = "10000004";
        v3.formaCompl = "B";
        opera(v3);

        destino = QDir::cleanPath(carpeta.archivo("Exportaciones"));
        QDir().mkpath(destino);
    }

    // Several columns are derived: the gender is 0 for a company, 2 for a foreigner and 1
    // otherwise; the identification is ID plus the last two digits of the key, so 10000001 gets
    // ID01, and is empty for a company; a foreigner gets country 901. An empty birth date is
    // stored as NULL.
    void cliente(const char *clave, const char *nombre, const char *paterno, const char *materno, bool moral,
                 const char *sector, const char *fecNac = "", const char *rfc = "", const char *colonia = "",
                 const char *cp = "", bool extranjero = false)
    {
        ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, Genero, "
                "ClaveSector, PersonaMoral, Extranjero, FecNac, RFC, Ident, ClaveId, ClaveNacion, ClavePais, "
                "CveEdoNac, ClaveCiudad, Domicilio, Colonia, CP, ClaveRiesgo, FechaAlta) VALUES (1, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, '100', ?, ?, '114', '0001', 'AV. JUAREZ 10', ?, ?, '100', '2020-01-15')",
                {QString::fromUtf8(clave), QString::fromUtf8(nombre), QString::fromUtf8(paterno),
                 QString::fromUtf8(materno), moral ? 0 : (extranjero ? 2 : 1), QString::fromUtf8(sector), int(moral),
                 int(extranjero), *fecNac ? QVariant(QString::fromUtf8(fecNac)) : QVariant(), QString::fromUtf8(rfc),
                 moral ? QString() : QStringLiteral("ID") + QString::fromUtf8(clave).right(2),
                 extranjero ? QStringLiteral("901") : QStringLiteral("100"),
                 extranjero ? QStringLiteral("901") : QStringLiteral("100"), QString::fromUtf8(colonia),
                 QString::fromUtf8(cp)});
    }

    // A banco or tipo of 0 means none and is stored as NULL, so an operation without a cheque
    // refers to no bank or document type.
    struct Cheque
    {
        QString numero, remite, cuenta;
        int banco = 0, tipo = 0;
    };
    // The tests fill the first seven fields by position: type, folio, currency, quantity, rate,
    // date, customer. The rest have defaults and are set by name.
    struct Op
    {
        QString tipo;
        int folio, divisa;
        double cantidad, cotizacion;
        QString fecha, cliente;
        bool cancelado = false;
        QString desglose = {};
        Cheque cheque = {};
        int venta = 0; // a purchase tied to this sale
        // A filled proceso decides the table: the operation then goes to tProces with that process
        // date, otherwise to tMovtos.
        QString clteRel = {}, formaCompl = {}, proceso = {};
        QString hora = QStringLiteral("10:15:00");
    };
    // Stores one operation. The same Op can be stored again after a change, which is how the tests
    // build an operation processed in several parts.
    void opera(const Op &o)
    {
        const bool procesada = !o.proceso.isEmpty();
        const QString sql =
            QStringLiteral("INSERT INTO %1 (NumEmp, Tipo, Folio, NumeroDivisa, Cantidad, Cotizacion, Fecha, Hora, "
                           "Cancelado, AfectaCaja, Sistema, ClaveEmp, ClaveCliente, DesgloseRecibe, "
                           "DesgloseEntrega, NumeroCheque, RemiteCheque, NumCuenta, NumeroBanco, TipoDocto, "
                           "TipoVtaEgr, FolioVtaEgr, ClteRel, FormaCompl%2) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, 'CAJ1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?%3)")
                .arg(procesada ? "tProces" : "tMovtos", procesada ? ", FechaProceso" : "", procesada ? ", ?" : "");
        // The order is that of the columns. The bare 1 and 0 after the cancelled mark are
        // AfectaCaja and Sistema. The breakdown goes to DesgloseRecibe for a purchase and to
        // DesgloseEntrega for a sale, with the other left empty.
        QVariantList v{o.tipo,
                       o.folio,
                       o.divisa,
                       o.cantidad,
                       o.cotizacion,
                       o.fecha,
                       o.hora,
                       int(o.cancelado),
                       1,
                       0,
                       o.cliente,
                       o.tipo == u"C" ? o.desglose : QString(),
                       o.tipo == u"V" ? o.desglose : QString(),
                       o.cheque.numero,
                       o.cheque.remite,
                       o.cheque.cuenta,
                       o.cheque.banco ? QVariant(o.cheque.banco) : QVariant(),
                       o.cheque.tipo ? QVariant(o.cheque.tipo) : QVariant(),
                       o.venta ? QVariant(QStringLiteral("V")) : QVariant(),
                       o.venta ? QVariant(o.venta) : QVariant(),
                       o.clteRel,
                       o.formaCompl};
        // The extra question mark stands at the end of the statement, so its value must be added
        // last.
        if (procesada)
            v << o.proceso;
        dm->dbMain().exec(sql, v);
    }

    // Runs the two steps in the order they need: Reune gathers the operations into the transfer
    // database, then Escribe writes the layout from them. EBR goes without the first step. A
    // refused gathering comes back as "reunion N", so a test can tell it from an error of the
    // writer.
    E::Resultado exporta(int formato, const QString &ruta, const E::Periodo &p = kMarzo)
    {
        if (formato != E::EBR) {
            const E::Reunion r = E::Reune(*dm, formato, p);
            if (r != E::Reunion::Hecha) {
                E::Resultado sin;
                sin.error = QStringLiteral("reunion %1").arg(int(r));
                return sin;
            }
        }
        return E::Escribe(*dm, formato, ruta, p, E::LeeEmpresa(*dm), kHoy);
    }

    // The golden files are read from the source tree, and regenerating them writes to that same
    // place.
    static QString goldenOps(const QString &nombre)
    {
        return QStringLiteral(TAVRIN_SOURCE_DIR "/interchange/tests/operaciones/") + nombre;
    }

    QString destino;
};

TEST_F(ExportaOperacionesTest, TheTenLayoutsAreByteExact)
{
    const E::Empresa empresa = E::LeeEmpresa(*dm);
    EXPECT_EQ(empresa.claveLocalidad, "14039001");
    EXPECT_EQ(empresa.limMinimo, 150);
    // The contents are kept in memory by layout, because the own and Talcen files have the same
    // name and the later one replaces the earlier on disk.
    QHash<int, QByteArray> hechos;
    // The loop needs the layout constants to be consecutive, from 1 for the own layout to 10 for
    // EBR.
    for (int f = E::Propio; f <= E::EBR; ++f) {
        // The own and Talcen layouts share their default name; the golden copies carry the layout.
        const QString nombre = E::NombreArchivo(f, empresa, kMarzo, kHoy);
        // The layout number is padded to two digits, so the own layout is compared with
        // 01_Ops_1_20240301_20240331.csv and Talcen with the same name after 09_.
        const QString golden = goldenOps(QStringLiteral("%1_").arg(f, 2, 10, QLatin1Char('0')) + nombre);
        const E::Resultado r = exporta(f, destino + "/" + nombre);
        ASSERT_TRUE(r.escrito) << f << " " << r.error.toStdString();
        EXPECT_EQ(r.sinProveedores, f == E::CNBV) << f;
        const QByteArray hecho = lee(destino + "/" + nombre);
        hechos.insert(f, hecho);
        // With this variable set the golden file is replaced by the output just made, so the
        // comparison below passes whatever was written. The differences in the golden files then
        // have to be read by a person before they are kept.
        if (qEnvironmentVariableIsSet("TAVRIN_REGENERA_GOLDEN")) {
            QFile g(golden);
            ASSERT_TRUE(g.open(QIODevice::WriteOnly));
            g.write(hecho);
        }
        EXPECT_EQ(hecho, lee(golden)) << golden.toStdString();
        EXPECT_TRUE(hecho.endsWith("\r\n")) << f;
        // Equal counts mean that no line feed stands without its carriage return.
        EXPECT_EQ(hecho.count('\n'), hecho.count("\r\n")) << f;
    }
    // Values the readers of the files check.
    EXPECT_TRUE(hechos[E::Propio].contains("\"03\",\"1\",\"04/03/2024\",\"10:15:00\",\"01\",\"USD\",\"100.00\","
                                           "\"17.50\",\"1750.00\",\"FALSE\""));
    // 18.125 has an exact binary form, so this is a true half: rounding to even would give 18.12.
    // The amount comes from the unrounded rate, 50 x 18.125 = 906.25, where 50 x 18.13 would give
    // 906.50.
    EXPECT_TRUE(hechos[E::Propio].contains("\"18.13\",\"906.25\",\"TRUE\"")) << "half away from zero";
    EXPECT_TRUE(hechos[E::Orvex].contains("\"0\",\"0\",\"200\",\"0\",\"0\",\"0\",\"0\",\"2\"\r\n"))
        << "BILLETE 100 and MORRALLA";
    EXPECT_TRUE(hechos[E::IRS].contains("\"100.00\",\"USD\",\"1750.00\",\"MXP\""));
    EXPECT_FALSE(hechos[E::CNBV].contains("CAMBIOS DEL CENTRO")) << "the provider's purchase is left out";
    // Only the purchase of 4 March can give this line: 100 dollars in one operation at 17.50, with
    // zeros where there is no sale.
    EXPECT_TRUE(hechos[E::BoliviaMensual].contains(
        "\"USD\",\"100.00\",\"1\",\"0.00\",\"0\",\"0.0000\",\"0.0000\",\"0.0000\",\"17.5000\",\"17.5000\","
        "\"17.5000\"\r\n"));
    EXPECT_FALSE(hechos[E::BoliviaDiario].contains('"'));
}

TEST_F(ExportaOperacionesTest, EveryTalcenLineHasThirtyFourFieldsAndOrderExpressEndsInABar)
{
    ASSERT_TRUE(exporta(E::Talcen, destino + "/t.csv").escrito);
    ASSERT_TRUE(exporta(E::OrderExpress, destino + "/o.csv").escrito);
    for (const QByteArray &linea : lee(destino + "/t.csv").split('\n')) {
        if (linea.isEmpty())
            continue;
        // The split on line feeds leaves the carriage return at the end, and chopped(1) takes it
        // off so it does not become part of the last field.
        EXPECT_EQ(TCsv(linea.chopped(1)).DameNumCampos(), 34) << linea.toStdString();
    }
    TCsv barras;
    barras.PonSeparadores(TCsv::SinComillas, '|');
    for (const QByteArray &linea : lee(destino + "/o.csv").split('\n')) {
        if (linea.isEmpty())
            continue;
        EXPECT_TRUE(linea.endsWith("|\r")) << linea.toStdString();
        // Only the carriage return is removed; the closing bar stays in the line that is counted.
        barras.PonLinea(linea.chopped(1));
        EXPECT_EQ(barras.DameNumCampos(), 45) << linea.toStdString();
    }
}

// A period holding only a cheque sale tied to three earlier purchases, and a cancelled sale.
TEST_F(ExportaOperacionesTest, OrderExpressCountsEveryTiedPurchaseLine)
{
    // These purchases are from March, outside the April period exported below, so they can only
    // reach the file through the sale they are tied to. Their amounts, 100, 101 and 102, tell the
    // lines apart and add up to the 303 of the sale.
    for (int i = 0; i < 3; ++i) {
        Op c{"C", 20 + i, 5, 100.0 + i, 17.0, "2024-03-20", "10000004"};
        c.cheque = {QStringLiteral("CH%1").arg(i), "REMITENTE", "CTA", 1, 1};
        c.venta = 30;
        opera(c);
    }
    Op v{"V", 30, 5, 303, 17.5, "2024-04-02", "10000001"};
    v.cheque = {"VENTA", "", "", 1, 2};
    opera(v);
    Op cancelada{"V", 31, 1, 10, 18, "2024-04-03", "10000001"};
    cancelada.cancelado = true;
    opera(cancelada);
    const E::Periodo abril{QDate(2024, 4, 1), QDate(2024, 4, 30)};
    ASSERT_TRUE(exporta(E::OrderExpress, destino + "/o.csv", abril).escrito);
    const QList<QByteArray> lineas = lee(destino + "/o.csv").split('\n');
    ASSERT_EQ(lineas.size(), 6); // header, four lines, the empty rest
    // The number counts lines and not sales: sale 30 takes 1 to 3, one for each tied purchase, and
    // the cancelled sale 31 takes the fourth, with C in place of L.
    const char *esperadas[] = {"L00001|", "L00002|", "L00003|", "C00004|"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(lineas[i + 1].startsWith(esperadas[i])) << lineas[i + 1].toStdString();
        EXPECT_TRUE(lineas[i + 1].endsWith("|\r"));
    }
    // The expected text is encoded first because the file is in Windows-1252, where the É of PÉREZ
    // is a single byte.
    EXPECT_TRUE(lineas[1].endsWith(codec1252::codifica("|1|100.00|CH0|REMITENTE|JUAN PÉREZ|BANCO DEL BAJIO|CTA|\r")))
        << "each line holds its own purchase's document: " << lineas[1].toStdString();
    EXPECT_TRUE(lineas[3].contains("|1|102.00|CH2|"));

    // Another computer holding the work table: the busy text and no file.
    QFile::remove(destino + "/o.csv");
    // The earlier file was removed just before, so the last check shows that this attempt wrote
    // nothing.
    db::ExclusiveLease otra(dm->dbMain(), "tTempMovtos", "CAJA2");
    ASSERT_TRUE(otra.acquire());
    const E::Resultado r = exporta(E::OrderExpress, destino + "/o.csv", abril);
    EXPECT_FALSE(r.escrito);
    // exporta would have answered "reunion N" had the gathering been refused, so this text comes
    // from Escribe, the step that needs the work table.
    EXPECT_EQ(r.error, DataMain::MensajeTablaOcupada);
    EXPECT_FALSE(QFile::exists(destino + "/o.csv"));
}

// Two computers writing the Order Express file at once from one main database: each file holds
// only its own sales' tied purchases, or the second one is told the work table is busy.
TEST_F(ExportaOperacionesTest, TwoComputersWritingOrderExpressAtOnceNeverMixTheirTiedPurchases)
{
    if (dm->dbMain().backend() != db::Backend::PostgreSQL)
        GTEST_SKIP() << "two computers share a main database on PostgreSQL only";
    // Forty sales with three purchases each give 120 lines, enough work for the two writers to
    // overlap. Purchases use folios 100 to 219 and sales 200 to 239; the ranges overlap, but the
    // type differs.
    for (int venta = 0; venta < 40; ++venta) {
        for (int i = 0; i < 3; ++i) {
            Op c{"C", 100 + venta * 3 + i, 5, 10.0 + venta, 17.0, "2024-03-20", "10000004"};
            c.cheque = {QStringLiteral("CH%1-%2").arg(venta).arg(i), "REMITENTE", "CTA", 1, 1};
            c.venta = 200 + venta;
            opera(c);
        }
        Op v{"V", 200 + venta, 5, 30.0 + venta, 17.5, "2024-04-02", "10000001"};
        v.cheque = {"VENTA", "", "", 1, 2};
        opera(v);
    }
    const E::Periodo abril{QDate(2024, 4, 1), QDate(2024, 4, 30)};
    // Gathers and writes, and returns the outcome as one text, so that it can be compared with
    // what the other process prints.
    const auto escribe = [&](const QString &ruta) {
        if (E::Reune(*dm, E::OrderExpress, abril) != E::Reunion::Hecha)
            return QStringLiteral("sin reunir");
        const E::Resultado r = E::Escribe(*dm, E::OrderExpress, ruta, abril, E::LeeEmpresa(*dm), abril.final);
        return r.escrito ? QStringLiteral("escrito") : r.error;
    };
    // Written before the second process starts, so this copy is free of interference and serves as
    // the reference for both.
    ASSERT_EQ(escribe(destino + "/solo.csv"), "escrito");
    const QByteArray solo = lee(destino + "/solo.csv");
    // The header and 40 x 3 lines.
    ASSERT_EQ(solo.count('\n'), 121);

    // A real second process with its own transfer database file, its own target and the same main
    // database, given through the specification arguments.
    QProcess otra;
    otra.setProgram(QStringLiteral(TAVRIN_BINARY_DIR "/interchange/tests/interchange_otra_caja_ops"));
    otra.setArguments(QStringList{carpeta.archivo("otratrans.db"), destino + "/otra.csv", "2024-04-01", "2024-04-30"} +
                      dbtest::specArguments(dbtest::spec()));
    otra.start();
    // The other program prints "listo" once it is ready and then waits for a line. Sending "ya"
    // just before writing here makes both writers start at nearly the same time; without this
    // exchange the start-up time of the process could keep them apart.
    ASSERT_TRUE(otra.waitForReadyRead(30000)) << otra.readAllStandardError().toStdString();
    ASSERT_EQ(otra.readLine().trimmed(), "listo");
    otra.write("ya\n");
    const QString mio = escribe(destino + "/mia.csv");
    ASSERT_TRUE(otra.waitForFinished(120000));
    ASSERT_EQ(otra.exitCode(), 0) << otra.readAllStandardError().toStdString();
    const QString suyo = QString::fromUtf8(otra.readAllStandardOutput().trimmed());
    int escritos = 0;
    // Either computer may win. A written file must equal the reference byte for byte, so one
    // foreign purchase line is enough to fail; a refused writer must give the busy text and leave
    // no file.
    for (const auto &[resultado, archivo] : {std::pair{mio, QStringLiteral("mia.csv")}, {suyo, "otra.csv"}}) {
        if (resultado == u"escrito") {
            ++escritos;
            EXPECT_EQ(lee(destino + "/" + archivo), solo) << archivo.toStdString();
        } else {
            EXPECT_EQ(resultado, DataMain::MensajeTablaOcupada);
            EXPECT_FALSE(QFile::exists(destino + "/" + archivo));
        }
    }
    // Without this the test would also pass if both computers were turned away.
    EXPECT_GE(escritos, 1);
}

// A character Windows-1252 cannot hold in the tenth row stops every writer that writes names; no file is left.
TEST_F(ExportaOperacionesTest, ACharacterWithoutAByteLeavesNoFile)
{
    cliente("10000009", "ŁUKASZ", "NOWAK", "", false, "2001");
    // The third sale has the unusual name. It follows the seven operations of the fixture and two
    // ordinary sales, so the failure comes after rows that could be encoded.
    for (int i = 0; i < 4; ++i)
        opera({"V", 10 + i, 1, 10, 18, "2024-03-07", i == 2 ? "10000009" : "10000001"});
    for (int f : {E::Propio, E::CNBV, E::Orvex, E::OrderExpress, E::GrantThornton, E::IRS, E::Talcen}) {
        const QString ruta = destino + QStringLiteral("/f%1.csv").arg(f);
        const E::Resultado r = exporta(f, ruta);
        EXPECT_FALSE(r.escrito) << f;
        // The kind of failure matters as well as the text: it tells a character that cannot be
        // encoded from a file that cannot be made.
        EXPECT_EQ(r.falla, E::Resultado::Falla::Texto) << f;
        EXPECT_TRUE(r.error.contains(u"Ł")) << f << r.error.toStdString();
        EXPECT_FALSE(QFile::exists(ruta)) << f;
    }
}

// An operation closed on two days and one partly still open: each is one row of tEnvioInfo, its
// processed parts summed onto it in cents.
TEST_F(ExportaOperacionesTest, TheProcessedPartsOfAnOperationAreOneRow)
{
    // The same operation is stored twice in tProces with different process dates; 120.50 and 79.50
    // must come out as one row of 200.
    Op dosDias{"C", 20, 1, 120.50, 17.10, "2024-03-08", "10000001"};
    dosDias.proceso = "2024-03-08";
    opera(dosDias);
    dosDias.cantidad = 79.50;
    dosDias.proceso = "2024-03-09";
    opera(dosDias);
    // The first part has no process date and goes to tMovtos, the second goes to tProces: 10.004
    // and 0.006 must give one row of 10.01.
    Op abierta{"V", 21, 2, 10.004, 19.00, "2024-03-08", "10000002"};
    opera(abierta);
    abierta.cantidad = 0.006;
    abierta.proceso = "2024-03-08";
    opera(abierta);
    ASSERT_EQ(E::Reune(*dm, E::Propio, kMarzo), E::Reunion::Hecha);
    QStringList filas;
    dm->dbTrans().forEach("SELECT Tipo, Folio, NumeroDivisa, Cantidad, ClaveCliente FROM tEnvioInfo WHERE Folio >= 20 "
                          "ORDER BY Tipo, Folio",
                          {}, [&](const QSqlQuery &q) {
                              // Six decimals are printed so that a leftover fraction of a cent
                              // would show.
                              filas << QStringLiteral("%1 %2 %3 %4 %5")
                                           .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                QString::number(q.value(3).toDouble(), 'f', 6), q.value(4).toString());
                          });
    EXPECT_EQ(filas, QStringList({"C 20 1 200.000000 10000001", "V 21 2 10.010000 10000002"}));
    // The seven operations of the fixture and the two added here, each counted once although four
    // rows were stored for the last two.
    EXPECT_EQ(dm->dbTrans().scalar("SELECT COUNT(*) FROM tEnvioInfo").toInt(), 9);
}

// The export files' writer gives the bytes TCsv builds from each field in Windows-1252, quoted
// or not, a zero ending a field, across the blocks it writes; a character without a byte stops
// it with the encoder's message.
TEST(ArchivoCsvTest, WritesWhatTCsvBuildsFromTheEncodedFields)
{
    QTemporaryDir carpeta;
    const QString largo(700, u'ñ');
    // The lines mix what a CSV writer can get wrong: empty fields at the start and the end,
    // quotes, either delimiter inside a field, a euro sign, a zero character, a control character
    // and a long field.
    const QList<QStringList> lineas{{"", "a", "con \"comillas\"", "Peña €", QString("ce") + QChar(0) + "ro", "\x01"},
                                    {"|barra|", "coma,", "", ""},
                                    {largo, "fin"}};
    for (const auto &[comilla, delimitador] : {std::pair{'"', ','}, std::pair{TCsv::SinComillas, '|'}}) {
        const QString ruta = carpeta.filePath("a.csv");
        ArchivoCsv a(ruta, comilla, delimitador);
        ASSERT_TRUE(a.abre());
        QByteArray esperado;
        TCsv csv;
        csv.PonSeparadores(comilla, delimitador);
        // A thousand rounds of three lines make the output long enough to cross the boundaries of
        // the blocks the writer uses.
        for (int vuelta = 0; vuelta < 1000; ++vuelta)
            for (const QStringList &l : lineas) {
                a.linea(l);
                // Without clearing it first, the fields of the previous line would be carried into
                // this one.
                csv.Limpia();
                for (const QString &c : l)
                    csv.AgregaCampo(codec1252::codifica(c));
                esperado += csv.DameLinea() + "\r\n";
            }
        // The calls for single fields must give the same bytes as linea(). 0.125 is an exact half
        // in binary and has to become 0.13.
        a.campo(QLatin1StringView("17.50"));
        a.numero(0.125, 2);
        a.entero(-42);
        a.campo("x\"y");
        a.finLinea();
        csv.Limpia();
        for (const char *c : {"17.50", "0.13", "-42", "x\"y"})
            csv.AgregaCampo(c);
        esperado += csv.DameLinea() + "\r\n";
        // The file must be closed before it is read back, so that what is still in the writer's
        // buffer is on disk.
        ASSERT_TRUE(a.cierra());
        // 1000 rounds of 3 lines and the one made field by field.
        EXPECT_EQ(a.lineas(), 3001);
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Comparing inside EXPECT_TRUE keeps a failure message to the name of the case instead of
        // the whole contents.
        EXPECT_TRUE(f.readAll() == esperado) << (comilla == '"' ? "con comillas" : "sin comillas");
    }
    ArchivoCsv a(carpeta.filePath("b.csv"));
    ASSERT_TRUE(a.abre());
    const QString malo = QStringLiteral("ok ") + QChar(0x0141) + QStringLiteral("UKASZ");
    try {
        a.campo(malo);
        FAIL() << "sin error";
    } catch (const Codec1252Error &e) {
        // The encoder is made to fail on the same text, so the writer's error is compared with the
        // original message and position and no wording is repeated here.
        try {
            codec1252::codifica(malo);
        } catch (const Codec1252Error &o) {
            EXPECT_EQ(e.mensaje(), o.mensaje());
            EXPECT_EQ(e.posicion(), o.posicion());
        }
    }
}

TEST_F(ExportaOperacionesTest, NamesRememberedCodesAndTheOrderExpressKey)
{
    E::Empresa e = E::LeeEmpresa(*dm);
    // With no key stored the company gets XXXX, which the name then carries and FaltaClaveOrder
    // recognises as not filled in.
    EXPECT_EQ(e.claveOrder, "XXXX");
    const struct
    {
        int formato;
        const char *nombre;
    } nombres[] = {{E::Propio, "Ops_1_20240301_20240331.csv"},
                   {E::Talcen, "Ops_1_20240301_20240331.csv"},
                   {E::CNBV, "BD_Ops_1_20240301_20240331.csv"},
                   {E::Orvex, "Ops_SUC01_20240301_20240331.csv"},
                   {E::OrderExpress, "XXXX_20240331_1.csv"},
                   {E::BoliviaDiario, "CV20240331A.txt"},
                   {E::BoliviaMensual, "Ops_Mensual_1_20240301_20240331.csv"},
                   {E::EBR, "Ops_EBR_1_20240301_20240331.csv"},
                   {E::IRS, "OpsTemp_1_20240301_20240331.csv"}};
    for (const auto &n : nombres)
        EXPECT_EQ(E::NombreArchivo(n.formato, e, kMarzo, kHoy), n.nombre) << n.formato;
    // Refused are the placeholder itself, a key with a space, and a key that still holds a capital
    // X; the lower-case x in ab1x is accepted.
    for (const char *falta : {"XXXX_20240331_1.csv", "AB C_20240331_1.csv", "ABX1_20240331_1.csv"})
        EXPECT_TRUE(E::FaltaClaveOrder(falta)) << falta;
    EXPECT_FALSE(E::FaltaClaveOrder("ab1x_20240331_1.csv"));
    // The stored codes swap Order Express and Orvex both ways; the risk-based layout has none.
    for (int f = E::Propio; f <= E::Talcen; ++f)
        EXPECT_EQ(E::FormatoRecordado(E::CodigoRecordado(f)), f);
    // Order Express is layout 4 but is stored as 3, and Orvex is layout 3 but is stored as 4. Both
    // directions must swap, or a remembered choice would open the other layout.
    EXPECT_EQ(E::CodigoRecordado(E::OrderExpress), 3);
    EXPECT_EQ(E::FormatoRecordado(3), E::OrderExpress);
    EXPECT_EQ(E::CodigoRecordado(E::EBR), 0);
    // A stored number that stands for no layout falls back to the own one.
    EXPECT_EQ(E::FormatoRecordado(17), E::Propio);
}

// With the central database in use the supervisor's files carry the central number: "0" for the
// general public, the stored number, else the own key when the central server gives none.
TEST_F(ExportaOperacionesTest, TheCentralNumberStandsForTheCustomerWithTheCentralDatabase)
{
    dm->Pref.UseSQL = 1;
    // Only this customer gets a central number, so the three checks below see the stored number,
    // the 0 of the general public, and 10000002 falling back to its own key.
    ejecuta("UPDATE tCliente SET GblPersonId = 77 WHERE ClaveCliente = '10000001'");
    ASSERT_TRUE(exporta(E::Propio, destino + "/p.csv").escrito);
    const QByteArray p = lee(destino + "/p.csv");
    EXPECT_TRUE(p.contains("\"FALSE\",\"CAJ1\",\"77\",\"1\",\"\",\"JUAN\""));
    EXPECT_TRUE(p.contains("\"FALSE\",\"CAJ1\",\"0\",\"1\",\"\",\"PUBLICO EN GENERAL\""));
    EXPECT_TRUE(p.contains("\"TRUE\",\"CAJ1\",\"10000002\",\"2\""));
    dm->Pref.UseSQL = 0;
}

// The risk-based layout stops, as the customer export does, when a customer could not be screened.
TEST_F(ExportaOperacionesTest, TheRiskBasedLayoutStopsWhenTheScreeningCouldNotCheck)
{
    cribado.codigo = -1;
    const E::Resultado r = exporta(E::EBR, destino + "/ebr.csv");
    EXPECT_FALSE(r.escrito);
    EXPECT_EQ(r.error, "No se pudo buscar en la Lista KorvelDB.");
    EXPECT_FALSE(QFile::exists(destino + "/ebr.csv"));
}

class VentanaOpsTest : public ExportaOperacionesTest
{
protected:
    // The day and the target folder are set before FormShow, so the period and the file names do
    // not depend on the machine's clock. The folder to open is recorded in abiertas instead of
    // being shown.
    std::unique_ptr<TfrmExportOps> ventana()
    {
        dm->Pref.CopyTarget = destino;
        auto v = std::make_unique<TfrmExportOps>();
        v->PonHoy(kHoy);
        v->abreCarpeta = [this](const QString &c) { abiertas << c; };
        v->FormShow();
        return v;
    }
    // The buttons stand in the order of the layout numbers, so layout f is at f - 1. The index is
    // not checked: f must lie between 1 and 10, and a new layout needs its button at the matching
    // place.
    QRadioButton *opcion(TfrmExportOps &v, int f)
    {
        QRadioButton *const o[] = {v.optPropio, v.optCNBV,       v.optForOrvex,   v.optOrder,  v.optGrantT,
                                   v.optIRSUsa, v.optBoliviaDia, v.optBoliviaMes, v.optTalcen, v.optEBR};
        return o[f - 1];
    }
    QStringList abiertas;
};

TEST_F(VentanaOpsTest, TheKeyIsAskedForAndTheLayoutIsRememberedAcrossUses)
{
    auto v = ventana();
    EXPECT_TRUE(v->optPropio->isChecked());
    EXPECT_TRUE(v->edClaveOrder->isHidden());
    v->optOrder->setChecked(true);
    EXPECT_FALSE(v->edClaveOrder->isHidden());
    EXPECT_EQ(v->nombre(), "XXXX_20240331_1.csv");
    // No question is queued here, since the placeholder key is refused before the window asks to
    // go on.
    EXPECT_FALSE(v->btExportClick());
    EXPECT_EQ(dialogos.mensajes().last(), "No ha escrito la Clave Asignada por Order Express.");
    EXPECT_FALSE(QFile::exists(destino + "/XXXX_20240331_1.csv"));

    v->edClaveOrder->setText("ab12");
    EXPECT_EQ(v->nombre(), "ab12_20240331_1.csv");
    dialogos.esperaConfirma(true, "Se exportará las Operaciones al archivo: \r");
    dialogos.esperaConfirma(false, "¿ Abrir carpeta ?");
    ASSERT_TRUE(v->btExportClick());
    EXPECT_TRUE(QFile::exists(destino + "/ab12_20240331_1.csv"));
    // Closing the window stores the choice, so the two settings are read only after this. The
    // second window then has to start from them.
    v->close();
    EXPECT_EQ(TIniFile(ini()).ReadInteger("ExpOpsFmts", "LastSel", 0), 3);
    EXPECT_EQ(TIniFile(pravedb()).ReadString("Control", "ClaveOrder", ""), "ab12");
    auto otra = ventana();
    EXPECT_TRUE(otra->optOrder->isChecked());
    EXPECT_EQ(otra->edClaveOrder->text(), "ab12");

    // An old file holding 4 opens on Orvex; the risk-based layout leaves the code alone.
    TIniFile(ini()).WriteInteger("ExpOpsFmts", "LastSel", 4);
    auto vieja = ventana();
    EXPECT_TRUE(vieja->optForOrvex->isChecked());
    vieja->optEBR->setChecked(true);
    vieja->close();
    // EBR has the code 0, which must not overwrite the remembered 4.
    EXPECT_EQ(TIniFile(ini()).ReadInteger("ExpOpsFmts", "LastSel", 0), 4);
    dialogos.verifica();
}

// A period of cancelled operations only: layouts 6 to 8 find nothing, the others write.
TEST_F(VentanaOpsTest, OnlyCancelledOperationsAndAnEmptyPeriod)
{
    ejecuta("DELETE FROM tMovtos");
    ejecuta("DELETE FROM tProces");
    Op v1{"V", 1, 1, 50, 18.125, "2024-03-05", "10000002"};
    v1.cancelado = true;
    opera(v1);
    auto v = ventana();
    // A valid key is needed because the loop also passes through Order Express, which would refuse
    // XXXX.
    v->edClaveOrder->setText("AB12");
    for (int f = E::Propio; f <= E::Talcen; ++f) {
        opcion(*v, f)->setChecked(true);
        dialogos.esperaConfirma(true, "Se exportará las Operaciones al archivo: \r");
        // Layouts 1 to 5 and Talcen write cancelled operations too; 6 to 8 leave them out and so
        // find nothing. Only those that write get as far as the second question.
        const bool escribe = f < E::IRS || f == E::Talcen;
        if (escribe)
            dialogos.esperaConfirma(false, "¿ Abrir carpeta ?");
        EXPECT_EQ(v->btExportClick(), escribe) << f;
        EXPECT_EQ(QFile::exists(destino + "/" + v->nombre()), escribe) << f;
        if (!escribe) {
            EXPECT_EQ(dialogos.mensajes().last(), "No se encontraron Operaciones\r\ren el período seleccionado.") << f;
        }
    }
    // The risk-based layout on an empty period: its notice and an empty file.
    v->edFecIni->setText("01/01/2023");
    v->edFecFin->setText("31/01/2023");
    v->optEBR->setChecked(true);
    dialogos.esperaConfirma(true, "Se exportará las Operaciones al archivo: \r");
    // The click reports failure although an empty file is left behind, unlike layouts 6 to 8,
    // which leave none.
    EXPECT_FALSE(v->btExportClick());
    EXPECT_EQ(dialogos.mensajes().last(), "Aviso de Control Interno\r\r" + E::MensajeSinOperaciones());
    EXPECT_EQ(lee(destino + "/Ops_EBR_1_20230101_20230131.csv"), QByteArray());
    // Checked separately, since empty contents alone might not tell an empty file from one that
    // was never made.
    EXPECT_TRUE(QFile::exists(destino + "/Ops_EBR_1_20230101_20230131.csv"));
    dialogos.verifica();
}

TEST_F(VentanaOpsTest, AFileThatCannotBeMadeGivesTheInternalControlNotice)
{
    auto v = ventana();
    // A folder with content takes the name of the file, so opening it for writing fails on any
    // system.
    ASSERT_TRUE(QDir().mkpath(destino + "/Ops_1_20240301_20240331.csv/dentro"));
    dialogos.esperaConfirma(true, "Se exportará las Operaciones al archivo: \r");
    EXPECT_FALSE(v->btExportClick());
    EXPECT_EQ(dialogos.mensajes().last(), "Aviso de Control Interno\r\r" + E::MensajeErrorArchivo());
    dialogos.verifica();
}

TEST_F(VentanaOpsTest, TheSupervisorsLayoutTellsTheProvidersWereLeftOut)
{
    auto v = ventana();
    v->optCNBV->setChecked(true);
    dialogos.esperaConfirma(true, "Se exportará las Operaciones al archivo: \r");
    dialogos.esperaConfirma(true, "El Proceso terminó correctamente.\r\rNo se agregaron las Operaciones con "
                                  "Proveedores.\rUbicación: ");
    ASSERT_TRUE(v->btExportClick());
    // Answering yes to the closing question must open the target folder, once.
    EXPECT_EQ(abiertas, QStringList{destino});
    dialogos.verifica();
}

TEST_F(ExportaOperacionesTest, TheDayTotalsFileFromItsWindow)
{
    TfrmExportGen v;
    // The day is set before the window is shown, which is when its date box is filled. 4 March has
    // one operation in the fixture, the purchase of 100 dollars.
    v.PonHoy(QDate(2024, 3, 4));
    v.show();
    EXPECT_EQ(v.edFecha->text(), "04/03/2024");
    const QString ruta = dm->RutaArchTexto + "/Totales.csv";
    // The result has three cases in this test: 1 when the file was written, 0 when the day has no
    // operations, and no value when the date is wrong.
    EXPECT_EQ(v.btExportClick(), 1);
    EXPECT_EQ(dialogos.mensajes().last(), "El Archivo: " + ruta + "\rse generó correctamente.");
    const QByteArray primero = lee(ruta);
    EXPECT_TRUE(primero.contains("\r\n"));

    // A day without operations: the earlier file stays and only the routine's warning shows.
    const int antes = int(dialogos.mensajes().size());
    v.edFecha->setText("04/03/2023");
    EXPECT_EQ(v.btExportClick(), 0);
    EXPECT_EQ(dialogos.mensajes().mid(antes), QStringList{"No existen operaciones en el día."});
    // The day has to be found empty before the target is opened for writing, or the earlier totals
    // would be lost.
    EXPECT_EQ(lee(ruta), primero);

    v.edFecha->setText("31/02/2024");
    EXPECT_EQ(v.btExportClick(), std::nullopt);
    EXPECT_EQ(dialogos.mensajes().last(), "Debe escribir una Fecha correcta.");
}

} // namespace
