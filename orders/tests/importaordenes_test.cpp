// The order import without its window: the program's own file format, the staging list, the
// day the orders are registered with, and the registration with the companies, beneficiaries
// and cities it creates, the orders it leaves in the list and its register files.

#include "ordenes_fixture.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "common/inifile.h"
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/dberror.h"
#include "core/db/lease.h"
#include "core/db/transaction.h"
#include "core/sombrascliente.h"
#include "core/tests/lecturas.h"
#include "orders/impords.h"
#include "orders/importaordenes.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

namespace {

using namespace ordenestest;
using ArchivosOrdenes::Renglon;
using efectivotest::kOperacion;

// The clock given to the code under test. It appears as 20240305101112 both in the register's file
// name and in each Order Express line.
const QDateTime kAhora(kOperacion, QTime(10, 11, 12));

// Gives the bytes of a file as the reader receives them: lines ended by CR LF, the last one too,
// and accented letters as single Windows-1252 bytes.
QByteArray archivo(const QStringList &lineas)
{
    return codec1252::codifica(lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Fills a staging row with values each test can recognise afterwards. The name comes as a list of
// up to three parts, and value() gives an empty text past its end, so {"ana", "ruiz"} has no
// second surname. The payment and sequence identifiers derive from the code: R-1 gets OP-R-1 and
// S-R-1.
Renglon renglon(const QString &company, const QString &codigo, const QString &divisa, double cantidad,
                const QStringList &nombre, const QString &origen = {}, const QString &destino = {})
{
    Renglon r;
    r.company = company;
    r.codigo = codigo;
    r.fecha = kOperacion;
    r.divisa = divisa;
    r.cantidad = cantidad;
    r.nombre = nombre.value(0);
    r.apellidoPaterno = nombre.value(1);
    r.apellidoMaterno = nombre.value(2);
    // In lower case, so that the order and the register can show it was turned into capitals.
    r.remitente = QStringLiteral("maria solis");
    r.cdOrigen = origen;
    r.cdDestino = destino;
    r.observaciones = QStringLiteral("Obs");
    r.tel = QStringLiteral("555-0101");
    r.idSecuencia = QStringLiteral("S-") + codigo;
    r.idOrdenPago = QStringLiteral("OP-") + codigo;
    return r;
}

// Reads a register back as lines. A file that cannot be opened gives one marker line, while an
// empty file gives an empty list, so a check with isEmpty() also proves that the file exists.
QStringList lineas(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<sin archivo>")};
    QStringList l = codec1252::decodifica(f.readAll()).split(QStringLiteral("\r\n"));
    // The CR LF at the end of the last line leaves an empty piece after the split. Only that one
    // is dropped; an empty line before it would still be counted.
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// How many lines of today's journal name each table.
QMap<QString, int> lineasDeBitacora(TdmMain &dm)
{
    // The journal is looked up by the computer's real date and not by kAhora. If it does not exist
    // yet the map is empty, which the caller reads as zero lines for each table.
    QFile f(dm.ArchivoBitacora(QDate::currentDate()));
    QMap<QString, int> n;
    if (!f.open(QIODevice::ReadOnly))
        return n;
    for (const QByteArray &linea : f.readAll().split('\n')) {
        QByteArray tabla;
        // Lines too short to have this field are passed over and not counted under an empty name.
        if (TCsv(linea.trimmed()).DameCampo(3, tabla))
            ++n[QString::fromLatin1(tabla)];
    }
    return n;
}

using ImportaOrdenesTest = OrdenesTest;

TEST(ImportaOrdenesFormato, OwnFileNeedsAFullHeaderAndReadsQuotedFieldsLeavingRowsWithoutAmount)
{
    const QString encabezado =
        QStringLiteral("Compañía,Código,Fecha,Divisa,Cantidad,Nombre,Paterno,Materno,Remitente,Origen,Destino,Obs,Tel");
    const QDate hoy(2024, 3, 7);

    // Cutting the titles at the twelfth drops Tel, and that alone refuses the file. The data row
    // has just five fields, which is allowed, as the rows of the good file below show.
    const auto corto = ImportaOrdenes::LeeTavrin(archivo({encabezado.section(u',', 0, 11), "A,1,,USD,5"}), hoy);
    EXPECT_TRUE(corto.rechazo.startsWith(QStringLiteral("El archivo no contiene los campos necesarios:\rCompañía")));
    EXPECT_TRUE(corto.rechazo.endsWith(QStringLiteral("pero el Encabezado debe estar completo.")));
    EXPECT_TRUE(corto.renglones.isEmpty());

    const auto vacio = ImportaOrdenes::LeeTavrin(archivo({encabezado}), hoy);
    EXPECT_TRUE(vacio.rechazo.isEmpty());
    EXPECT_TRUE(vacio.renglones.isEmpty());
    EXPECT_EQ(vacio.omitidos, 0);

    // The first row tries a comma inside quotes, doubled quotes and a currency in lower case. D-2
    // stops after the amount and is still read. D-3 has a zero amount, D-4 a text and D-5 none at
    // all, which makes the three rows counted in omitidos.
    const auto l = ImportaOrdenes::LeeTavrin(
        archivo({encabezado,
                 QStringLiteral("\"Envíos, S.A.\",E-1,04/03/2024,usd,150.75,José,\"Muñoz \"\"El Güero\"\"\",Díaz,"
                                "Rosa,Tijuana,Mexicali,urgente,555"),
                 QStringLiteral("DINERO YA,D-2,,mn,20"), QStringLiteral("DINERO YA,D-3,,,0"),
                 QStringLiteral("DINERO YA,D-4,,,abc"), QStringLiteral("DINERO YA,D-5")}),
        hoy);
    EXPECT_TRUE(l.rechazo.isEmpty());
    EXPECT_EQ(l.omitidos, 3);
    ASSERT_EQ(l.renglones.size(), 2);
    const Renglon &a = l.renglones[0];
    EXPECT_EQ(a.company, QStringLiteral("Envíos, S.A."));
    EXPECT_EQ(a.codigo, QStringLiteral("E-1"));
    EXPECT_EQ(a.fecha, QDate(2024, 3, 4));
    EXPECT_EQ(a.divisa, QStringLiteral("USD"));
    EXPECT_DOUBLE_EQ(a.cantidad, 150.75);
    EXPECT_EQ(QStringList({a.nombre, a.apellidoPaterno, a.apellidoMaterno, a.remitente, a.cdOrigen, a.cdDestino,
                           a.observaciones, a.tel}),
              QStringList({"José", "Muñoz \"El Güero\"", "Díaz", "Rosa", "Tijuana", "Mexicali", "urgente", "555"}));
    // This layout has no columns for the two identifiers, so they stay empty. The Order Express
    // file read through the window further down does bring a payment identifier.
    EXPECT_TRUE(a.idSecuencia.isEmpty() && a.idOrdenPago.isEmpty());
    // A file without a date is of the day of reading; the missing fields read empty.
    const Renglon &b = l.renglones[1];
    EXPECT_EQ(b.fecha, hoy);
    EXPECT_EQ(b.divisa, QStringLiteral("MN"));
    EXPECT_TRUE(b.nombre.isEmpty() && b.tel.isEmpty());

    // A date that is not one refuses the whole file, naming its line.
    const auto fecha = ImportaOrdenes::LeeTavrin(
        archivo({encabezado, QStringLiteral("A,1,04/03/2024,USD,5"), QStringLiteral("A,2,31/02/2024,USD,5")}), hoy);
    EXPECT_EQ(fecha.rechazo,
              u"La Fecha de la línea 3 del archivo no es válida: \"31/02/2024\".\r\rNo se importó ninguna Orden.");
    EXPECT_TRUE(fecha.renglones.isEmpty());
}

TEST_F(ImportaOrdenesTest, TheDayOfRegistrationFollowsTheLastCloseAndSkipsNonWorkingDays)
{
    struct Caso
    {
        QDate hoy, cierre;
        QString diasSemNo;
        QDate esperado;
    };
    // With today on 5 March, a close on the 4th or no close at all gives today. A close on the 8th
    // gives the 9th, and a close on the 5th itself gives the 6th, because a closed day takes no
    // more orders.
    const Caso casos[] = {
        {kOperacion, QDate(2024, 3, 4), QString(), kOperacion},
        {kOperacion, QDate(), QString(), kOperacion},
        {kOperacion, QDate(2024, 3, 8), QString(), QDate(2024, 3, 9)},
        {kOperacion, kOperacion, QString(), QDate(2024, 3, 6)},
        // Saturday and Sunday off: the day after Friday's close is Monday, as is a Saturday.
        {kOperacion, QDate(2024, 3, 8), QStringLiteral("1000001"), QDate(2024, 3, 11)},
        {QDate(2024, 3, 9), QDate(2024, 3, 4), QStringLiteral("1000001"), QDate(2024, 3, 11)},
    };
    for (const Caso &c : casos) {
        // The close and the days off are stored before the call because FechaRegistro receives
        // only dm and today's date; the rest it has to read through dm.
        fechas(efectivotest::kInicio, c.cierre);
        dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET DiasSemNo = ? WHERE NumEmp = 1"), {c.diasSemNo});
        EXPECT_EQ(ImportaOrdenes::FechaRegistro(*dm, c.hoy), c.esperado)
            << c.cierre.toString().toStdString() << c.diasSemNo.toStdString();
    }
    EXPECT_EQ(ImportaOrdenes::PreguntaRegistro(QStringLiteral("CAMBIOS DEL NORTE"), QDate(2024, 3, 11)),
              QStringLiteral("Se registrarán Ordenes pendientes de pago\ren la Empresa: CAMBIOS DEL NORTE.\rcon fecha: "
                             "11/03/2024\r\r¿ Desea continuar ?"));
}

TEST_F(ImportaOrdenesTest, RegistrationCreatesWhatIsMissingAndLeavesRepeatedOrdersInTheList)
{
    // An order already registered with this code for the same company is what makes the third
    // staged row a repeated one.
    orden(QStringLiteral("X-9"));
    // Without a telephone on file, Juan can receive the one that comes with the imported row.
    dm->dbMain().exec(QStringLiteral("UPDATE tCliente SET Tel = '' WHERE ClaveCliente = ?"), {kJuan});
    // Each row brings its own cases: R-1 an existing customer in mixed case and a city not yet
    // known, N-1 an unknown company and the same city in capitals, X-9 the repeated code, and R-2
    // a new customer with neither currency nor cities.
    ASSERT_EQ(ImportaOrdenes::Agrega(
                  *dm, {renglon("ENVIOS RAPIDOS", "R-1", "DOL", 100, {"juan", "Perez", "lopez"}, "Tijuana"),
                        renglon("Nueva Cia", "N-1", "MN", 250.5, {"ana", "ruiz"}, "TIJUANA", "Mexicali"),
                        renglon("ENVIOS RAPIDOS", "X-9", "USD", 10, {"juan", "perez", "lopez"}),
                        renglon("ENVIOS RAPIDOS", "R-2", "", 7.25, {"luis", "mora"})}),
              0);
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(QStringLiteral("OrdsRegs_20240305101112.csv"));
    // Neither the day of kAhora nor the date in the rows, both 5 March. The orders and the
    // register must show 6 March, which proves that the day of registration replaces the one read
    // from the file.
    const QDate dia(2024, 3, 6);

    const auto r = ImportaOrdenes::Registra(*dm, dia, ImportaOrdenes::Registro::Csv, ruta, kAhora);
    EXPECT_EQ(ImportaOrdenes::TextoResumen(r),
              QStringLiteral("Se generaron 3 Ordenes.\rSe encontraron 1 repetidas.\r\rSe creó el archivo de "
                             "Registro:\rOrdsRegs_20240305101112.csv\r\ren la carpeta: ") +
                  QDir::toNativeSeparators(carpeta.path()));

    // The company that was missing is a new transfer company after the highest number.
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT NumeroBanco FROM tBancos WHERE Banco = 'Nueva Cia' AND "
                                                 "EsPagoEnvios = ? AND EsBanco = ? AND EsServicios = ?"),
                                  {true, false, false}),
              10);
    // Juan differs only in letter case and gets the telephone he lacked; Ana is found on her
    // first name and the one surname given; Luis is new.
    EXPECT_EQ(campoOrden("R-1", "ClaveCliente"), kJuan);
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT Tel FROM tCliente WHERE ClaveCliente = ?"), {kJuan}),
              QStringLiteral("555-0101"));
    EXPECT_EQ(campoOrden("N-1", "ClaveCliente", 10), kAna);
    const QString luis = campoOrden("R-2", "ClaveCliente").toString();
    EXPECT_EQ(luis, u"10000001");
    // A customer created by the import gets its own key as identification, which is why the key is
    // bound twice. The search columns BusNombre and BusApPaterno must be filled too, since later
    // lookups go through their indexes.
    EXPECT_EQ(
        dm->dbMain().scalar(
            QStringLiteral("SELECT COUNT(*) FROM tCliente WHERE NumEmp = 1 AND ClaveCliente = ? AND Nombre = "
                           "'LUIS' AND ApellidoPaterno = 'MORA' AND Ident = ? AND ClaveSector = '1000' AND "
                           "ClaveId = '100' AND NumeroDivisa = 7 AND ClaveGrupo = '1009' AND Tel = '555-0101' AND "
                           "BusNombre = 'LUIS' AND BusApPaterno = 'MORA'"),
            {luis, luis}),
        1);

    // Both spellings of the new city are one city.
    const QVariant tijuana = campoOrden("R-1", "CdOrigen");
    EXPECT_EQ(campoOrden("N-1", "CdOrigen", 10), tijuana);
    // A new city's state code tells how it was first seen: 099 for an origin, as here, and 098 for
    // a destination, as Mexicali below. Tijuana was created by R-1, and N-1 only reuses it.
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT ClaveEstado FROM tCiudad WHERE ClaveCiudad = ?"), {tijuana}),
              QStringLiteral("099"));
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT ClaveEstado FROM tCiudad WHERE ClaveCiudad = ?"),
                                  {campoOrden("N-1", "CdDestino", 10)}),
              QStringLiteral("098"));
    EXPECT_EQ(campoOrden("R-2", "CdOrigen"), QString());

    // DOL is stored as currency 1 and MN as 0. A row that names no currency is still registered,
    // with -1, and is not taken for either of them.
    EXPECT_EQ(campoOrden("R-1", "NumeroDivisa"), 1);
    EXPECT_EQ(campoOrden("N-1", "NumeroDivisa", 10), 0);
    EXPECT_EQ(campoOrden("R-2", "NumeroDivisa"), -1);
    EXPECT_EQ(campoOrden("R-1", "Remitente"), QStringLiteral("MARIA SOLIS"));
    EXPECT_EQ(campoOrden("R-1", "IdOrdenPago"), QStringLiteral("OP-R-1"));
    EXPECT_EQ(QDate::fromString(campoOrden("R-2", "Fecha").toString().left(10), Qt::ISODate), dia);
    // One count over the whole table shows that no order came out paid, blocked or captured under
    // another employee than the current one.
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT COUNT(*) FROM tOrdenes WHERE Pagado = ? OR Bloqueada = ? OR "
                                                 "ClaveEmpCapt <> ?"),
                                  {true, true, dm->ClaveEmpActual}),
              0);

    const QStringList registro = lineas(ruta);
    // The header and the three generated orders; the repeated one gets no line. The size is
    // asserted because the lines below are read by index.
    ASSERT_EQ(registro.size(), 4);
    EXPECT_EQ(registro[0], QStringLiteral("\"Compañía\",\"Código o No.\",\"Fecha\",\"Divisa\",\"Cantidad\",\"Nombre\","
                                          "\"Ap. Pater.\",\"Ap. Mater.\",\"Remitente\",\"Id. Secuencia\",\"Id. Orden "
                                          "Pago\""));
    EXPECT_EQ(registro[2].toStdString(),
              QStringLiteral("\"Nueva Cia\",\"N-1\",\"06/03/2024\",\"MN\",\"250.5\",\"ANA\",\"RUIZ\",\"\","
                             "\"MARIA SOLIS\",\"S-N-1\",\"OP-N-1\"")
                  .toStdString());

    // The repeated order stays for another attempt, and is repeated again.
    const auto quedan = ImportaOrdenes::Pendientes(*dm);
    ASSERT_EQ(quedan.size(), 1);
    EXPECT_EQ(quedan[0].codigo, QStringLiteral("X-9"));
    // The second attempt uses the same path although it generates nothing. The file of the first
    // is replaced by an empty one, and the summary begins with the repeated orders because the
    // generated line is left out at zero.
    const auto otra = ImportaOrdenes::Registra(*dm, dia, ImportaOrdenes::Registro::Csv, ruta, kAhora);
    EXPECT_EQ(ImportaOrdenes::TextoResumen(otra).section(u'\r', 0, 0), QStringLiteral("Se encontraron 1 repetidas."));
    EXPECT_TRUE(lineas(ruta).isEmpty());
    EXPECT_EQ(ImportaOrdenes::Pendientes(*dm).size(), 1);
}

TEST_F(ImportaOrdenesTest, OrderExpressRegisterHasOneFixedLinePerOrderAndTheirTotal)
{
    ImportaOrdenes::Agrega(*dm, {renglon("ENVIOS RAPIDOS", "OE-1", "USD", 100, {"juan", "perez", "lopez"}),
                                 renglon("ENVIOS RAPIDOS", "OE-2", "USD", 250.5, {"ana", "ruiz"})});
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(QStringLiteral("ORDENES.SAL"));
    ImportaOrdenes::Registra(*dm, kOperacion, ImportaOrdenes::Registro::OrderExpress, ruta, kAhora);
    // Each line has D60, the order's number in five digits, 03, the cents in fifteen digits, the
    // payment identifier and the code padded to fifteen each, and the time of registration. The
    // trailer repeats the pattern with the number of orders and the sum: 10000 + 25050 = 35050.
    EXPECT_EQ(lineas(ruta), QStringList({"D600000103000000000010000OP-OE-1        OE-1           20240305101112",
                                         "D600000203000000000025050OP-OE-2        OE-2           20240305101112",
                                         "T0000200000000003505020240305"}));
    // To the cent, and nothing cut.
    EXPECT_EQ(ImportaOrdenes::LineaOrderExpress(1, 19.99, {}, {}, kAhora).mid(10, 15), u"000000000001999");
    // The number has six digits where five are padded and the identifier sixteen characters where
    // fifteen are. Both are written whole and push the rest of the line to the right.
    EXPECT_EQ(ImportaOrdenes::LineaOrderExpress(123456, 0.29, QStringLiteral("1234567890123456"), QStringLiteral("C"),
                                                kAhora),
              QStringLiteral("D60123456030000000000000291234567890123456C              20240305101112"));
}

TEST_F(ImportaOrdenesTest, ABeneficiaryThatCannotBeSavedStaysInTheListAndAMissingRegisterIsSkipped)
{
    // With an empty list the summary has a sentence of its own, and an empty path means that no
    // register is asked for.
    EXPECT_EQ(ImportaOrdenes::TextoResumen(
                  ImportaOrdenes::Registra(*dm, kOperacion, ImportaOrdenes::Registro::Csv, {}, kAhora)),
              QStringLiteral("No se registró ninguna Orden."));

    // The next customer key no longer fits in eight characters.
    cliente(QStringLiteral("99999999"), QStringLiteral("ZOE"));
    ImportaOrdenes::Agrega(*dm, {renglon("ENVIOS RAPIDOS", "F-1", "USD", 5, {"luis", "mora"})});
    // The folder does not exist, yet the call neither throws nor mentions a register. The summary
    // counts only the beneficiary, and the order is neither generated nor repeated.
    const auto r = ImportaOrdenes::Registra(*dm, kOperacion, ImportaOrdenes::Registro::Csv,
                                            QStringLiteral("/sin/carpeta/OrdsRegs.csv"), kAhora);
    EXPECT_EQ(ImportaOrdenes::TextoResumen(r), QStringLiteral("No se pudieron dar de alta 1 Usuarios."));
    EXPECT_EQ(ImportaOrdenes::Pendientes(*dm).size(), 1);
    // An invalid value means that no row was found at all, unlike an order with an empty code.
    EXPECT_FALSE(campoOrden("F-1", "Codigo").isValid());
}

TEST_F(ImportaOrdenesTest, AFailureOnAnOrderLeavesNothingRegisteredAndNoRegisterFile)
{
    ImportaOrdenes::Agrega(*dm, {renglon("Nueva Cia", "Z-1", "USD", 5, {"luis", "mora"}, "Tepic"),
                                 renglon("Nueva Cia", "Z-2", "USD", 6, {"ana", "ruiz"}),
                                 renglon("Nueva Cia", "Z-3", "USD", 7, {"eva", "paz"}, {}, "Colima")});
    const auto contar = [&](const QString &sql) { return dm->dbMain().scalar(sql).toLongLong(); };
    // Counted before the attempt because the fixture already has customers of its own. Orders and
    // the new company can be compared with zero.
    const qint64 clientes = contar(QStringLiteral("SELECT COUNT(*) FROM tCliente"));
    const qint64 ciudades = contar(QStringLiteral("SELECT COUNT(*) FROM tCiudad"));
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(QStringLiteral("OrdsRegs.csv"));
    // Called with the number of each order about to be written, so the failure comes when two
    // orders and the company they needed have already been through. That makes the checks below a
    // test of undoing and not of refusing beforehand.
    ImportaOrdenes::antesDeOrden = [](int n) {
        if (n == 3)
            throw db::DbError(db::DbErrorKind::Constraint, QStringLiteral("falla provocada"),
                              QStringLiteral("tOrdenes"));
    };
    EXPECT_THROW(ImportaOrdenes::Registra(*dm, kOperacion, ImportaOrdenes::Registro::Csv, ruta, kAhora), db::DbError);
    // The hook is shared by every test in the program. EXPECT_THROW lets the test go on whatever
    // was thrown, so this line is reached and no later registration meets the failure.
    ImportaOrdenes::antesDeOrden = nullptr;
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM tOrdenes")), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM tBancos WHERE Banco = 'Nueva Cia'")), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM tCliente")), clientes);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM tCiudad")), ciudades);
    // The staged rows are part of what is restored: all three are there for another attempt, the
    // two already handled included.
    EXPECT_EQ(ImportaOrdenes::Pendientes(*dm).size(), 3);
    EXPECT_TRUE(QDir(carpeta.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ImportaOrdenesTest, EachRowFindsWhatTheRowsBeforeItCreatedAndEveryRowWrittenIsJournaled)
{
    // Takes the row by value, so the change stays in the copy it returns.
    const auto conTel = [](Renglon r, const QString &tel) {
        r.tel = tel;
        return r;
    };
    // B-1 creates the customer and the city; the rest must find them although nothing was there
    // when the import began. The third row repeats B-1 within the list itself, and the last has
    // another second surname, so it is another person.
    ImportaOrdenes::Agrega(*dm,
                           {conTel(renglon("ENVIOS RAPIDOS", "B-1", "USD", 10, {"rosa", "vega", "diaz"}, "Tepic"), {}),
                            renglon("ENVIOS RAPIDOS", "B-2", "USD", 20, {"ROSA", "Vega", "DIAZ"}, {}, "TEPIC"),
                            renglon("ENVIOS RAPIDOS", "B-1", "USD", 30, {"otro", "nombre"}),
                            renglon("ENVIOS RAPIDOS", "B-3", "USD", 40, {"rosa"}),
                            renglon("ENVIOS RAPIDOS", "B-4", "USD", 50, {"rosa", "", "diaz"}),
                            renglon("Nueva Cia", "B-5", "USD", 60, {"rosa", "vega", "ruiz"}, "tepic")});
    // Today's journal may already hold lines from the fixture or from earlier tests, so the counts
    // are taken before and subtracted afterwards.
    const QMap<QString, int> antes = lineasDeBitacora(*dm);
    const auto r = ImportaOrdenes::Registra(*dm, kOperacion, ImportaOrdenes::Registro::Csv, {}, kAhora);
    EXPECT_EQ(ImportaOrdenes::TextoResumen(r), QStringLiteral("Se generaron 5 Ordenes.\rSe encontraron 1 repetidas."));

    // The beneficiary the first row created is the one the next rows name, with or without
    // their surnames; the telephone the first lacked comes from the second.
    for (const char *codigo : {"B-1", "B-2", "B-3", "B-4"})
        EXPECT_EQ(campoOrden(codigo, "ClaveCliente"), QStringLiteral("10000001")) << codigo;
    EXPECT_EQ(campoOrden("B-5", "ClaveCliente", 10), QStringLiteral("10000002"));
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT Tel FROM tCliente WHERE ClaveCliente = '10000001'")),
              QStringLiteral("555-0101"));
    // One city for the three spellings, created as the origin it was first.
    EXPECT_EQ(campoOrden("B-2", "CdDestino"), campoOrden("B-1", "CdOrigen"));
    EXPECT_EQ(campoOrden("B-5", "CdOrigen", 10), campoOrden("B-1", "CdOrigen"));
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT ClaveEstado FROM tCiudad WHERE ClaveCiudad = ?"),
                                  {campoOrden("B-1", "CdOrigen")}),
              QStringLiteral("099"));
    // The code the list repeats waits in it.
    const auto quedan = ImportaOrdenes::Pendientes(*dm);
    ASSERT_EQ(quedan.size(), 1);
    // Of two rows with one code the first in the list is registered and the second waits. Its
    // beneficiary is not created either, as the journal's two customers show.
    EXPECT_EQ(quedan[0].nombre, u"otro");

    QMap<QString, int> escritas = lineasDeBitacora(*dm);
    for (auto it = antes.cbegin(); it != antes.cend(); ++it)
        escritas[it.key()] -= it.value();
    EXPECT_EQ(escritas.value(QStringLiteral("tBancos")), 1);
    // One line for each of the two customers created. The telephone that the second row gave to
    // the first customer adds no third line.
    EXPECT_EQ(escritas.value(QStringLiteral("tCliente")), 2);
    EXPECT_EQ(escritas.value(QStringLiteral("tCiudad")), 1);
    EXPECT_EQ(escritas.value(QStringLiteral("tOrdenes")), 5);
}

TEST_F(ImportaOrdenesTest, BeneficiariesAndCitiesAreLookedUpThroughTheirIndexes)
{
    // Enough customers of two companies and cities that reading them whole would show.
    {
        db::Transaction tx(dm->dbMain());
        // Rows written in bulk need their search columns given explicitly, for the lookups under
        // test use them. They come last among the names and last among the values, and the two
        // orders must agree.
        db::BatchInsert clientes(dm->dbMain(), QStringLiteral("tCliente"),
                                 QStringList{QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente"),
                                             QStringLiteral("Nombre"), QStringLiteral("ApellidoPaterno"),
                                             QStringLiteral("ApellidoMaterno"), QStringLiteral("ClaveNacion"),
                                             QStringLiteral("ClaveSector"), QStringLiteral("ClaveRiesgo")} +
                                     SombrasCliente::Columnas());
        for (int i = 0; i < 3000; ++i) {
            const QString n = QStringLiteral("NOMBRE%1").arg(i % 300), p = QStringLiteral("PATERNO%1").arg(i % 70),
                          m = QStringLiteral("MATERNO%1").arg(i % 50);
            // An even i belongs to company 1 and an odd one to company 2. The test expects key
            // 20000007, an odd one, so a beneficiary is found even when it was captured in the
            // other company.
            clientes.add(QVariantList{1 + i % 2, QString::number(20000000 + i), n, p, m, QStringLiteral("100"),
                                      QStringLiteral("1000"), QStringLiteral("100")}
                         << SombrasCliente::Valores(n, p, m, {}, {}));
        }
        clientes.finish();
        db::BatchInsert ciudades(
            dm->dbMain(), QStringLiteral("tCiudad"),
            {QStringLiteral("ClaveCiudad"), QStringLiteral("Ciudad"), QStringLiteral("ClaveEstado")});
        for (int i = 0; i < 1000; ++i)
            ciudades.add({QString::number(5000 + i), QStringLiteral("CIUDAD %1").arg(i), QStringLiteral("014")});
        ciudades.finish();
        // The batches are finished before the commit so that rows still waiting in them are part
        // of it. ANALYZE comes afterwards, so the planner chooses its indexes knowing the full
        // size of the tables.
        tx.commit();
        dm->dbMain().exec(QStringLiteral("ANALYZE"));
    }
    // One row for each shape a name can take: both surnames, only the first, only the second, and
    // none. Each shape may lead to a different query, and none of them may read the table whole.
    ImportaOrdenes::Agrega(
        *dm, {renglon("ENVIOS RAPIDOS", "I-1", "USD", 10, {"nombre7", "paterno7", "materno7"}, "ciudad 7", "Nueva"),
              renglon("ENVIOS RAPIDOS", "I-2", "USD", 10, {"nombre8", "paterno8"}),
              renglon("ENVIOS RAPIDOS", "I-3", "USD", 10, {"nombre9", "", "materno9"}),
              renglon("ENVIOS RAPIDOS", "I-4", "USD", 10, {"nombre10"})});
    // Created after the loading and the staging, so that what it gathers belongs to the
    // registration.
    dbtest::Lecturas lecturas(dm->dbMain());
    EXPECT_EQ(ImportaOrdenes::Registra(*dm, kOperacion, ImportaOrdenes::Registro::Csv, {}, kAhora).generadas, 4);
    EXPECT_EQ(campoOrden("I-1", "ClaveCliente"), QStringLiteral("20000007"));
    EXPECT_EQ(campoOrden("I-1", "CdOrigen"), QStringLiteral("5007"));
    // NOMBRE10 alone fits ten customers, from 20000010 to 20002710 in steps of 300; the lowest key
    // is the one expected.
    EXPECT_EQ(campoOrden("I-4", "ClaveCliente"), QStringLiteral("20000010"));
    EXPECT_TRUE(lecturas.leyoIndice(QStringLiteral("tCiudad"), QStringLiteral("CiudadMinKey")))
        << lecturas.detalle().toStdString();
    // Any of the three indexes will do, since the choice among them is the planner's.
    const bool porBusqueda = lecturas.leyoIndice(QStringLiteral("tCliente"), QStringLiteral("BusNombreKey")) ||
                             lecturas.leyoIndice(QStringLiteral("tCliente"), QStringLiteral("BusNombreApsKey")) ||
                             lecturas.leyoIndice(QStringLiteral("tCliente"), QStringLiteral("BusApPaternoKey"));
    EXPECT_TRUE(porBusqueda) << lecturas.detalle().toStdString();
    // The check depends on the wording of SQLite's query plans, where SCAN reads through a table
    // and SEARCH goes to the rows it needs; other databases word theirs differently.
    if (dm->dbMain().backend() == db::Backend::SQLite) {
        lecturas.lecturasDe(QStringLiteral("tC"));
        EXPECT_FALSE(lecturas.detalle().contains(QRegularExpression(QStringLiteral(R"(SCAN (c|tCliente|tCiudad)\b)"))))
            << lecturas.detalle().toStdString();
    }
}

class ImpOrdsTest : public OrdenesTest
{
protected:
    // Runs prueba only when the widget is really this window, with the clock fixed beforehand so
    // that the register's name is known. The window is closed before returning, so what a test
    // reads afterwards is what remained without it.
    void enVentana(const std::function<void(TfrmImpOrds &)> &prueba)
    {
        conComando(
            QStringLiteral("mnuImpOrds"), [](QWidget *duenio) -> QWidget * { return new TfrmImpOrds(duenio); },
            [&](QWidget *w) {
                auto *v = qobject_cast<TfrmImpOrds *>(w);
                if (!v)
                    return false;
                v->ahora = [] { return kAhora; };
                prueba(*v);
                v->close();
                return true;
            });
    }
    // Uses EXPECT_TRUE because ASSERT_TRUE cannot stand in a function that returns a value. The
    // file is flushed and closed when f goes out of scope, before the caller uses the path.
    QString escribe(const QString &nombre, const QByteArray &contenido)
    {
        const QString ruta = carpeta.archivo(nombre);
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenido);
        return ruta;
    }
    // -1 tells a grid without a model from an empty list, which gives 0.
    int filas(TfrmImpOrds &w) { return w.grid->model() ? w.grid->model()->rowCount() : -1; }
};

TEST_F(ImpOrdsTest, TheWindowStagesAFileAsksBeforeMixingListsAndRegistersWithASummary)
{
    // The titles are single letters because only their number, thirteen, is required. T-2 has a
    // zero amount and is the one record reported as not included.
    const QString propio =
        escribe(QStringLiteral("ordenes.csv"), archivo({QStringLiteral("a,b,c,d,e,f,g,h,i,j,k,l,m"),
                                                        QStringLiteral("ENVIOS RAPIDOS,T-1,,USD,80,juan,perez"),
                                                        QStringLiteral("ENVIOS RAPIDOS,T-2,,USD,0,ana,ruiz")}));
    enVentana([&](TfrmImpOrds &w) {
        EXPECT_EQ(w.windowTitle(), u"Importación de Ordenes de Pago de Envío de Dinero");
        EXPECT_EQ(w.opcion(), 1);
        w.btRegistrarClick();
        EXPECT_EQ(dialogos.mensajes().last(), u"No existen Ordenes importadas en la lista.");

        dialogos.esperaArchivo(propio, QStringLiteral("Archivo a Importar ("));
        w.btSeleccionarClick();
        EXPECT_EQ(dialogos.mensajes().last(), u"1 registro no fué incluido.");
        EXPECT_EQ(filas(w), 1);
        // No keeps the rows there; the same file then stands twice in the list.
        dialogos.esperaConfirma(false, QStringLiteral("ya contiene registros,\r\r¿ Desea limpiarla antes de Importar"));
        w.Lee(propio);
        EXPECT_EQ(filas(w), 2);

        // Another computer using the list keeps it from being emptied.
        {
            // The lease carries the staging table's name and another computer's. It ends with this
            // block, so the deletion and the registration further on do not meet it.
            db::ExclusiveLease otra(dm->dbMain(), QStringLiteral("tTempOrd"), QStringLiteral("CAJA9"));
            ASSERT_TRUE(otra.acquire());
            dialogos.esperaConfirma(true, QStringLiteral("¿ Desea limpiarla"));
            w.Lee(propio);
            EXPECT_EQ(dialogos.mensajes().last(), u"Otra Persona no permite limpiar la\rinformación por el "
                                                  u"momento.\r\rDeberá intentarlo mas tarde.");
            EXPECT_EQ(filas(w), 2);
        }

        // Two identical rows are listed at this point; the deletion must take the selected one
        // only, and one is left to register.
        w.grid->setCurrentIndex(w.grid->model()->index(1, 0));
        dialogos.esperaConfirma(true,
                                QStringLiteral("¿ Esta seguro de querer borrar la Orden a nombre de: \rjuan perez  ?"));
        w.btBorrarClick();
        EXPECT_EQ(filas(w), 1);

        // Order Express reads only into an empty list.
        w.rbFormato[4]->setChecked(true);
        w.Lee(propio);
        EXPECT_TRUE(dialogos.mensajes().last().endsWith(u"Debe limpiarla antes de Importar nuevas Ordenes."));
        w.rbFormato[0]->setChecked(true);

        // Declining leaves the row staged, so the same click can be answered with yes right after.
        dialogos.esperaConfirma(false, QStringLiteral("con fecha: 05/03/2024"));
        w.btRegistrarClick();
        EXPECT_EQ(filas(w), 1);
        dialogos.esperaConfirma(true, QStringLiteral("en la Empresa: ") + dm->NombreEmpresaActiva + u'.');
        w.btRegistrarClick();
        EXPECT_EQ(filas(w), 0);
        EXPECT_TRUE(dialogos.textos().last().contains(u"Se generaron 1 Ordenes.\r\rSe creó el archivo de Registro:\r"
                                                      u"OrdsRegs_20240305101112.csv"));
        EXPECT_TRUE(QFile::exists(QDir(dm->RutaArchTexto).filePath(QStringLiteral("OrdsRegs_20240305101112.csv"))));
        // Chosen last so that the value read from the ini file after the window is this one, kept
        // as option 5 and not as index 4.
        w.rbFormato[4]->setChecked(true);
    });
    dialogos.verifica();
    EXPECT_EQ(campoOrden("T-1", "ClaveCliente"), kJuan);
    EXPECT_EQ(TIniFile(dm->RutaIni).ReadInteger(QStringLiteral("ImpOrdsFmts"), QStringLiteral("LastSel"), 0), 5);
}

TEST_F(ImpOrdsTest, AnOrderExpressFileReadWholeIsRegisteredAtOnceBesideItsRegister)
{
    QString linea(475, u' ');
    linea[0] = u'D';
    // Positions count from 1, as in a layout's description, hence the pos - 1. Each text replaces
    // as many blanks as it has characters, so the line keeps its 475. The amount is in cents:
    // 25050 is 250.50.
    for (const auto &[pos, texto] : {std::pair{12, QStringLiteral("1")},
                                     {13, QStringLiteral("ANA")},
                                     {33, QStringLiteral("RUIZ")},
                                     {393, QStringLiteral("000000000025050")},
                                     {446, QStringLiteral("OP-5")},
                                     {461, QStringLiteral("OE-5")}})
        linea.replace(pos - 1, texto.size(), texto);
    const QString ruta = escribe(QStringLiteral("envio.ent"), archivo({linea}));
    // Set before the window is created, since the window takes its initial format from this
    // preference.
    dm->Pref.ImpOrdsFmtsLastSel = 5;
    enVentana([&](TfrmImpOrds &w) {
        EXPECT_EQ(w.opcion(), 5);
        dialogos.esperaArchivo(ruta, QStringLiteral("Archivo a Importar (Order Express)"));
        dialogos.esperaConfirma(true, QStringLiteral("Se registrarán Ordenes pendientes de pago"));
        // A single click chooses the file, reads it and asks to register; after the yes the list
        // is empty again, without btRegistrarClick.
        w.btSeleccionarClick();
        EXPECT_EQ(filas(w), 0);
    });
    dialogos.verifica();
    EXPECT_EQ(campoOrden("OE-5", "ClaveCliente", 10), kAna) << "ORDER EXPRESS is a new company";
    // The register takes the name of the imported file with the extension SAL. After one order
    // line comes the trailer, at index 1: one order and 25050 cents. If the file were missing,
    // value(1) would be empty and the check would fail without reading past the end.
    EXPECT_EQ(lineas(QDir(dm->RutaArchTexto).filePath(QStringLiteral("envio.SAL"))).value(1),
              QStringLiteral("T0000100000000002505020240305"));
}

} // namespace
