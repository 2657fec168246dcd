// The regulator's delimited files: the record builder against byte-exact files
// (compliance/tests/archivosuif/), the naming and the field rules, and the writing procedure
// that never leaves a partial file nor a stamped row without its file.
#include "common/testing/scripteddialogs.h"
#include "compliance/reports/archivosuif.h"
#include "cumplimiento_fixture.h"

#include <QDir>
#include <QFile>

namespace {

using namespace ArchivosUIF;

// Checks the delimited files at three levels: single field rules, the records built from one row,
// and the whole writing run with its dialogs and stamps. Most tests insert alerts by SQL, read
// them back with LeeFila and hand them to Genera together with a callback that stamps each row.
// Results are then compared with a stored sample, with the folder and with FecReporte in the
// database. This reader fails the test, naming the sample, when it cannot be opened. The fixture's
// SetUp must have run first, because entity key, file names and addresses come from the rows it
// inserts.
QByteArray esperado(const QString &nombre)
{
    QFile f(QStringLiteral(TAVRIN_SOURCE_DIR "/compliance/tests/archivosuif/") + nombre);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nombre.toStdString();
    return f.readAll();
}

// A file that cannot be opened reads as empty, the same as an empty one, so tests that need a file
// to be absent ask QFile::exists instead.
QByteArray contenido(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ArchivosUIFReglas, CamposDeImporteMonedaEntidadYNombre)
{
    struct Caso
    {
        double cantidad;
        const char *instrumento, *esperado;
    };
    // Fourteen digits, a point and two decimals, cut and never rounded: 15234.569 gives .56 and
    // 0.005 gives .00. Instruments 05 and 06 lose the cents altogether. 0.29 is here because 0.29
    // * 100 falls just short of 29 in binary, so plain truncation would write .28; 5000000000.01
    // is beyond a 32-bit integer.
    for (const Caso &c : {Caso{1234.5, "01", "00000000001234.50"}, Caso{1234.57, "01", "00000000001234.57"},
                          Caso{1234.57, "05", "00000000001234.00"}, Caso{1234.5, "06", "00000000001234.00"},
                          Caso{0.29, "01", "00000000000000.29"}, Caso{5000000000.01, "01", "00005000000000.01"},
                          Caso{15234.569, "01", "00000000015234.56"}, Caso{9876.999, "01", "00000000009876.99"},
                          Caso{0.005, "01", "00000000000000.00"}, Caso{9876.999, "06", "00000000009876.00"}})
        EXPECT_EQ(Monto(c.cantidad, QString::fromLatin1(c.instrumento)), QString::fromLatin1(c.esperado))
            << c.cantidad << " " << c.instrumento;

    struct Moneda
    {
        int divisa;
        const char *simbolo, *codigo;
    };
    // Numbers 0 and 1 decide alone and the symbol is ignored, as EUR with 0 gives 1. For other
    // numbers the symbol decides: empty, DLLS and DOL give 2, M.N. and MXN give 1, and the rest
    // becomes its first three letters in capitals, so libra gives LIB.
    for (const Moneda &m : {Moneda{0, "EUR", "1"}, Moneda{1, "EUR", "2"}, Moneda{5, "", "2"}, Moneda{5, "DLLS", "2"},
                            Moneda{5, "DOL", "2"}, Moneda{5, "M.N.", "1"}, Moneda{5, "MXN", "1"},
                            Moneda{5, "eur", "EUR"}, Moneda{5, "libra", "LIB"}})
        EXPECT_EQ(CodigoMoneda(m.divisa, QString::fromLatin1(m.simbolo)), QString::fromLatin1(m.codigo)) << m.simbolo;

    // The sector is padded to three digits, and an empty one counts as 089, so both calls give the
    // same key.
    EXPECT_EQ(ClaveEntidad(QString(), QStringLiteral("ABC12")), u"089ABC12");
    EXPECT_EQ(ClaveEntidad(QStringLiteral("89"), QStringLiteral("ABC12")), u"089ABC12");
    DatosEmpresa e;
    e.Registro = QStringLiteral("ABC12");
    // Report digit, registration, date and .002. Relevant reports carry year and month only: 1
    // December 2023 becomes 2312, without its day.
    EXPECT_EQ(NombreArchivo(TipoReporte::Inusuales, e, QDate(2024, 4, 15)), u"2ABC12240415.002");
    EXPECT_EQ(NombreArchivo(TipoReporte::Relevantes, e, QDate(2023, 12, 1)), u"1ABC122312.002");
    EXPECT_EQ(NombreArchivo(TipoReporte::Preocupantes, e, QDate(2024, 3, 31)), u"3ABC12240331.002");
}

// Supplies one company, a natural and a legal person, an employee and two extra currencies, with
// the helpers that turn alerts into rows and rows into files.
class ArchivosUIFTest : public cumtest::CumplimientoTest
{
protected:
    void SetUp() override
    {
        CumplimientoTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns to this point. Without the check
        // the inserts below would go on with a data module that may not have started.
        if (IsSkipped() || HasFatalFailure())
            return;
        // With no sector set the entity key falls back to 089, the value in the stored samples.
        dm->Pref.ClaveSector.clear();
        ejecuta("UPDATE tEmpresa SET RegistroCC = 'ABC12', CodigoPostal = '06000' WHERE NumEmp = 1");
        // Rows are deleted before they are inserted so that one already present under the same key
        // cannot make the insert fail.
        ejecuta("DELETE FROM tCiudad WHERE ClaveCiudad = '0001'");
        ejecuta("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado, ClaveLocalidad) "
                "VALUES ('0001', 'CIUDAD DE MEXICO', '09', '09015001')");
        sectorComercio();
        ejecuta("DELETE FROM tGrupos WHERE ClaveGrupo = '2000'");
        // Currency 10 belongs to this group, whose instrument 05 is one of those for which Monto
        // drops the cents.
        ejecuta("INSERT INTO tGrupos (ClaveGrupo, Grupo, InstMonet) VALUES ('2000', 'Monedas', '05')");
        ejecuta("DELETE FROM tDivisas WHERE NumeroDivisa IN (2, 10)");
        ejecuta("INSERT INTO tDivisas (NumeroDivisa, Divisa, Simbolo, ClaveGrupo) VALUES (2, 'Euro', 'eur', '1000')");
        ejecuta("INSERT INTO tDivisas (NumeroDivisa, Divisa, Simbolo, ClaveGrupo) "
                "VALUES (10, 'Centenario', 'cen', '2000')");
        // Accents, hyphens, parentheses and blanks are deliberate: they make the stored sample
        // sensitive to how each field is cleaned.
        ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, PersonaMoral, ClaveNacion, "
                "FecNac, RFC, CURP, Domicilio, NumExt, CP, Colonia, ClaveCiudad, Tel, ClaveSector, ClaveRiesgo) "
                "VALUES (1, '00000001', 'Ana María', 'Peña', 0, '100', '1980-01-01', 'PEAA-800101-AB1', "
                "'PEAA800101MDFXXX01', 'Av. Juárez', '12', '06000', 'Centro', '0001', '(55) 1234-5678', '1000', "
                "'100')");
        // A legal person with a trade name and an interior number but no city, telephone or birth
        // date, so its empty fields are exercised too.
        ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, NombreComer, PersonaMoral, ClaveNacion, RFC, "
                "Domicilio, NumExt, NumInt, CP, ClaveSector, ClaveRiesgo) VALUES (1, '00000002', "
                "'Comercial del Norte, S.A. de C.V.', 'Norteña', 1, '100', 'CNO010101AB1', 'Blvd. Díaz Ordaz', "
                "'300', 'B', '64000', '2001', '100')");
        ejecuta("DELETE FROM tEmps WHERE ClaveEmp = 'LGOMEZ'");
        // The address is longer than the 54 characters its field allows, which makes the cut
        // visible in the worrying report.
        ejecuta("INSERT INTO tEmps (ClaveEmp, Nombre, ApellidoPaterno, ApellidoMaterno, Domicilio, Colonia, CP, "
                "ClaveCiudad, Tel, FecNac) VALUES ('LGOMEZ', 'Luis Alberto', 'Gómez', 'Ruiz', "
                "'Avenida de los Insurgentes Sur numero 1234 interior 5 y 6 piso 3', 'Guadalupe Inn', '06600', "
                "'0001', '55-5678-1234', '1985-07-04')");
    }

    // Writes the row by plain SQL, so the caller picks the number and can leave columns NULL with
    // an empty QVariant. Reportada and Reportar are 1 in each row while FecReporte stays NULL
    // until a stamp sets it.
    void alerta(int no, const char *cliente, const char *tipo, int folio, const char *fecha, const QVariant &detec,
                int divisa, double cantidad, const QVariant &subtipo, const char *tipoOp, const QVariant &relacionadas,
                const char *observaciones, const char *motivo, const char *tipoRelev = "I")
    {
        ejecuta("INSERT INTO tRelevan (NoRelevan, NumEmp, Tipo, Folio, Fecha, FechaDetec, NumeroDivisa, Cantidad, "
                "ClaveEmp, ClaveCliente, Observaciones, Motivo, TipoRelev, SubTipoRelev, TipoOperacion, OpsRelInu, "
                "Reportada, Reportar) VALUES (?, 1, ?, ?, ?, ?, ?, ?, 'ANA', ?, ?, ?, ?, ?, ?, ?, 1, 1)",
                {no, QString::fromUtf8(tipo), folio, QString::fromUtf8(fecha), detec, divisa, cantidad,
                 QString::fromUtf8(cliente), QString::fromUtf8(observaciones), QString::fromUtf8(motivo),
                 QString::fromUtf8(tipoRelev), subtipo, QString::fromUtf8(tipoOp), relacionadas});
    }

    // Four unusual rows: two of one folio, both with related numbers; a tax-authority hit of a
    // legal person; coins counted by piece.
    void cuatroInusuales()
    {
        // Each related number ends in a dot, so 77. names one and 123.456. in the next row names
        // two.
        alerta(1, "00000001", "C", 101, "2024-04-10", QVariant(), 1, 1234.5, 2, "03", QStringLiteral("77."),
               "Monto superior al promedio: 3 veces", "Cliente sin actividad que justifique el monto, ver expediente");
        alerta(2, "00000001", "C", 101, "2024-04-11", QStringLiteral("2024-04-12"), 2, 1234.57, 1, "04",
               QStringLiteral("123.456."), "Acumulación de compras en el mes",
               "Fraccionamiento de operaciones para evitar el límite");
        alerta(3, "00000002", "N", 3, "2024-04-12", QVariant(), 0, 0, QVariant(), "", QVariant(),
               "Cliente encontrado en la lista del SAT", "Persona en la lista del SAT, revisada");
        // Repeats the 1234.57 of the second row, now in the currency whose group has instrument
        // 05, so that the two amounts can differ in their cents.
        alerta(4, "00000001", "C", 150, "2024-04-13", QVariant(), 10, 1234.57, 7, "03", QVariant(),
               "Compra de centenarios", "Compra inusual de monedas de oro por 20 piezas");
    }

    // Keeps the order of the numbers given, which is the order in which Genera receives the rows.
    QList<Fila> lee(TipoReporte tipo, std::initializer_list<int> numeros)
    {
        QList<Fila> r;
        for (int n : numeros)
            r << LeeFila(*dm, tipo, n);
        return r;
    }

    // The stamp date shapes only the file name, while the period goes along as a separate text;
    // the worrying report uses 31 March for one and 5 April for the other. The company is read on
    // each call, so changes to it must be made before, and it has to be filled in before the name
    // that uses it.
    Generacion generacion(TipoReporte tipo, const QDate &sello, const QString &periodo)
    {
        Generacion g;
        g.tipo = tipo;
        g.carpeta = dm->RutaArchTexto;
        g.empresa = LeeDatosEmpresa(*dm);
        g.nombre = NombreArchivo(tipo, g.empresa, sello);
        g.periodo = periodo;
        return g;
    }

    // Generates with the officer accepting and declining to open the folder.
    Resultado genera(const Generacion &g, const QList<Fila> &filas, const Sello &sello = {})
    {
        // Declared before the installer so that it is destroyed after it; the installed service
        // never outlives the dialogs it refers to.
        ScriptedDialogs dialogos;
        ScopedDialogService instalado(dialogos);
        // This is the question for a file that does not exist yet. Replacing one brings a
        // different text, so tests with an earlier file call Genera directly.
        dialogos.esperaConfirma(true, QStringLiteral("Se va a generar"));
        dialogos.esperaConfirma(false, QStringLiteral("¿ Abrir carpeta ?"));
        return Genera(*dm, g, filas, sello, nullptr, [](const QString &) {});
    }

    // The date is fixed and not the current day. The update goes through the database handed in by
    // Genera, which lets a failed run undo it.
    static void sellaHoy(const db::Database &bd, const Fila &f)
    {
        bd.exec(QStringLiteral("UPDATE tRelevan SET FecReporte = ? WHERE NoRelevan = ?"),
                {QDate(2024, 4, 15), f.NoRelevan});
    }
};

// Whatever a customer's stored data hold, every record keeps its 42 pieces and a character
// Windows-1252 lacks is written "?", so one row never moves or blocks a filing.
TEST_F(ArchivosUIFTest, DatosHostilesDelClienteNoMuevenNiDetienenLosCampos)
{
    // Each case spoils one field of an otherwise valid row and states what that field must hold
    // afterwards.
    struct Caso
    {
        const char *nombre;
        std::function<void(Fila &)> prepara;
        int campo; // from 1, as the regulator numbers them
        QByteArray esperado;
    };
    // The separator is not treated alike everywhere: RFC, CURP, locality, activity and country
    // drop it, while a company name gets a blank. A tab or a CR LF pair inside a name becomes one
    // blank, and an emoji, though two UTF-16 units, becomes a single question mark.
    const QList<Caso> casos{
        {"; en el RFC", [](Fila &f) { f.persona.RFC = QStringLiteral("AAA;010101"); }, 21, "AAA010101"},
        {"; en la CURP", [](Fila &f) { f.persona.CURP = QStringLiteral("PEAA800101;MDF"); }, 22, "PEAA800101MDF"},
        {"; en la localidad", [](Fila &f) { f.persona.Localidad = QStringLiteral("0901;5001"); }, 26, "09015001"},
        {"; en la actividad", [](Fila &f) { f.persona.Actividad = QStringLiteral("84;11"); }, 28, "8411"},
        {"; en el país", [](Fila &f) { f.persona.PaisUIF = QStringLiteral("M;X"); }, 15, "MX"},
        {"emoji en el nombre", [](Fila &f) { f.persona.Nombre = QStringLiteral("JOSE 😀"); }, 18, "JOSE ?"},
        {"nombre chino", [](Fila &f) { f.persona.Nombre = QStringLiteral("王伟"); }, 18, "??"},
        {"TAB en el nombre", [](Fila &f) { f.persona.Nombre = QStringLiteral("JOSE\tLUIS"); }, 18, "JOSE LUIS"},
        {"CR LF en el nombre", [](Fila &f) { f.persona.Nombre = QStringLiteral("JOSE\r\nLUIS"); }, 18, "JOSE LUIS"},
        {"0x01 en la descripción",
         [](Fila &f) {
             // The literal is split because E is a hexadecimal digit and would be taken into the
             // \x01 escape. The control character turns into a blank, while the semicolon and the
             // line end vanish.
             f.Observaciones = QStringLiteral("PAGO\x01"
                                              "EN;EFECTIVO\r\nX");
         },
         40, "PAGO ENEFECTIVOX"},
        {"razón social con TAB",
         [](Fila &f) {
             f.persona.Moral = true;
             f.persona.Nombre = QStringLiteral("ACME\tS;A");
         },
         17, "ACME S A"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Built by hand for every case, so a change made by one preparation cannot reach the next.
        Fila f;
        f.NoRelevan = 1;
        f.Folio = 7;
        f.Fecha = QDate(2024, 4, 10);
        f.NumeroDivisa = 1;
        f.Cantidad = 15234.569;
        f.Instrumento = QStringLiteral("01");
        f.SubTipoRelev = 1;
        f.persona.Nombre = QStringLiteral("ANA");
        f.persona.ApellidoPaterno = QStringLiteral("PEÑA");
        // A separator inside the related numbers as well, so the count of 42 is also put to the
        // test on the records that follow the main one.
        f.OpsRelInu = QStringLiteral("12;3.");
        c.prepara(f);
        const QList<QByteArray> lineas =
            Registros(*dm, TipoReporte::Inusuales, QStringLiteral("20240415"), 1, DatosEmpresa(), f);
        for (const QByteArray &l : lineas)
            EXPECT_EQ(l.split(';').size(), 42) << l.toStdString();
        // Fields are numbered from 1 and the list from 0, hence the subtraction. Only the main
        // record, the first line, holds the customer's data.
        EXPECT_EQ(lineas.first().split(';').at(c.campo - 1), c.esperado) << lineas.first().toStdString();
        // The amount is field 11. Finding it in place in each case shows that nothing before it
        // has shifted.
        EXPECT_EQ(lineas.first().split(';').at(10), QByteArray("00000000015234.56"));
    }
}

TEST_F(ArchivosUIFTest, ElArchivoDeInusualesEsElEsperadoByteAByte)
{
    cuatroInusuales();
    const Generacion g = generacion(TipoReporte::Inusuales, QDate(2024, 4, 15), QStringLiteral("20240415"));
    EXPECT_EQ(g.empresa.ClaveEntidad, u"089ABC12");
    EXPECT_EQ(g.nombre, u"2ABC12240415.002");
    // Fatal, since the bytes and stamps checked next mean nothing unless the file was generated.
    ASSERT_EQ(genera(g, lee(TipoReporte::Inusuales, {1, 2, 3, 4}), sellaHoy), Resultado::Generado);
    const QByteArray bytes = contenido(QDir(dm->RutaArchTexto).filePath(g.nombre));
    EXPECT_EQ(bytes, esperado(QStringLiteral("2ABC12240415.002")));
    // The Ñ must be the single byte D1 of Windows-1252, where UTF-8 would take two. The literal is
    // split so that the A after it is not read as part of the escape. The customer has no second
    // surname, which is written XXXX.
    EXPECT_TRUE(bytes.contains(QByteArray(";PE\xD1"
                                          "A;XXXX;")));
    EXPECT_EQ(filas("SELECT FecReporte FROM tRelevan ORDER BY NoRelevan").join(u'/'),
              u"2024-04-15/2024-04-15/2024-04-15/2024-04-15");
}

TEST_F(ArchivosUIFTest, RelacionadasSinPuntoFinalYEntidadConSector)
{
    // There is no dot after 456 here. Only a number closed by its dot gets a record, so the
    // outcome is two lines: the alert itself and the one for 123.
    alerta(1, "00000001", "C", 101, "2024-04-10", QVariant(), 1, 10, 1, "03", QStringLiteral("123.456"), "a", "b");
    // Set before the company is read, as the key is put together at that moment; 89 is padded to
    // 089.
    dm->Pref.ClaveSector = QStringLiteral("89");
    const DatosEmpresa e = LeeDatosEmpresa(*dm);
    EXPECT_EQ(e.ClaveEntidad, u"089ABC12");
    const QList<QByteArray> lineas = Registros(*dm, TipoReporte::Inusuales, QStringLiteral("20240415"), 7, e,
                                               LeeFila(*dm, TipoReporte::Inusuales, 1));
    ASSERT_EQ(lineas.size(), 2);
    // Fields 6 to 33 of a related record are empty.
    EXPECT_TRUE(lineas[1].startsWith(QByteArray("2;20240415;000007;001002;089ABC12;") + QByteArray(28, ';') +
                                     "01;123;089ABC12;"))
        << lineas[1].toStdString();
    // Forty-one separators make forty-two fields, in the main record and the related one alike.
    for (const QByteArray &l : lineas)
        EXPECT_EQ(l.count(';'), 41);
}

TEST_F(ArchivosUIFTest, ElArchivoDePreocupantesYElDeRelevantesVacio)
{
    alerta(1, "", "N", 1, "2024-03-20", QStringLiteral("2024-03-20"), 0, 0, 0, "03", QVariant(),
           "Acepta dinero de clientes, sin registrar; #2", "", "P");
    // The helper always writes ANA and a customer text. A worrying alert is about an employee, so
    // the row is turned over to LGOMEZ with no customer.
    ejecuta("UPDATE tRelevan SET ClaveEmp = 'LGOMEZ', ClaveCliente = NULL");
    Generacion g = generacion(TipoReporte::Preocupantes, QDate(2024, 3, 31), QStringLiteral("20240405"));
    ASSERT_EQ(genera(g, lee(TipoReporte::Preocupantes, {1}), sellaHoy), Resultado::Generado);
    const QByteArray bytes = contenido(QDir(dm->RutaArchTexto).filePath(QStringLiteral("3ABC12240331.002")));
    EXPECT_EQ(bytes, esperado(QStringLiteral("3ABC12240331.002")));
    // Field 24: 54 characters of the address, a blank and 5 of the postal code.
    EXPECT_EQ(bytes.split(';').at(23).size(), 54 + 1 + 5);

    g = generacion(TipoReporte::Relevantes, QDate(2023, 12, 1), QStringLiteral("202312"));
    // No rows is still a valid filing: the run ends as generated, the file holds a zero and a line
    // end, and no stamp is needed.
    ASSERT_EQ(genera(g, {}), Resultado::Generado);
    EXPECT_EQ(contenido(QDir(dm->RutaArchTexto).filePath(QStringLiteral("1ABC122312.002"))), QByteArray("0\r\n"));
}

TEST_F(ArchivosUIFTest, UnSelloFallidoNoDejaArchivoNuevoNiFilasSelladas)
{
    cuatroInusuales();
    const Generacion g = generacion(TipoReporte::Inusuales, QDate(2024, 4, 15), QStringLiteral("20240415"));
    const QString ruta = QDir(dm->RutaArchTexto).filePath(g.nombre);
    // The folder may not exist yet, and the earlier file has to be written before Genera runs.
    QDir().mkpath(dm->RutaArchTexto);
    {
        // The block closes the file, which flushes its text to disk before the run looks at it.
        QFile previo(ruta);
        ASSERT_TRUE(previo.open(QIODevice::WriteOnly));
        previo.write("anterior\r\n");
    }
    int sellados = 0;
    // Two rows are stamped properly before the third throws, so there is real work to undo and not
    // just an early exit.
    const Sello fallaEnLaTercera = [&](const db::Database &bd, const Fila &f) {
        if (++sellados == 3)
            throw SelloRechazado("la tercera");
        sellaHoy(bd, f);
    };
    {
        // Only the replacement is confirmed. The run fails before it could offer to open the
        // folder, so no second answer is queued.
        ScriptedDialogs dialogos;
        ScopedDialogService instalado(dialogos);
        dialogos.esperaConfirma(true, QStringLiteral("será reemplazado"));
        ASSERT_EQ(Genera(*dm, g, lee(TipoReporte::Inusuales, {1, 2, 3, 4}), fallaEnLaTercera), Resultado::FallaSello);
    }
    EXPECT_EQ(contenido(ruta), QByteArray("anterior\r\n"));
    // The earlier file must be the only one in the folder: a temporary file left by the failed run
    // would show up here.
    EXPECT_EQ(QDir(dm->RutaArchTexto).entryList(QDir::Files), QStringList{g.nombre});
    // The stamps on rows 1 and 2 had succeeded, so a zero proves that they were rolled back with
    // the third.
    EXPECT_EQ(filas("SELECT COUNT(*) FROM tRelevan WHERE FecReporte IS NOT NULL"), QStringList{QStringLiteral("0")});

    // The officer declining leaves everything as it was.
    ScriptedDialogs dialogos;
    ScopedDialogService instalado(dialogos);
    dialogos.esperaConfirma(false, QStringLiteral("¿ Esta seguro de querer sustituirlo ?"));
    EXPECT_EQ(Genera(*dm, g, lee(TipoReporte::Inusuales, {1}), sellaHoy), Resultado::Cancelado);
    EXPECT_EQ(contenido(ruta), QByteArray("anterior\r\n"));
}

// The stamps are committed before the file takes its place: a commit the database refuses
// leaves neither the file nor a stamped row.
TEST_F(ArchivosUIFTest, UnaConfirmacionRechazadaDeLosSellosNoDejaArchivo)
{
    cuatroInusuales();
    ejecuta("CREATE TABLE prueba_padre (id INTEGER PRIMARY KEY)");
    // A deferred reference is checked at commit, not at the insert. Every stamp therefore
    // succeeds, and the failure comes at the last possible moment.
    ejecuta("CREATE TABLE prueba_hija (id INTEGER REFERENCES prueba_padre (id) DEFERRABLE INITIALLY DEFERRED)");
    const Generacion g = generacion(TipoReporte::Inusuales, QDate(2024, 4, 15), QStringLiteral("20240415"));
    // Each stamp also adds a child row whose parent never exists, which is enough for the commit
    // to be refused.
    const Sello huerfano = [](const db::Database &bd, const Fila &f) {
        sellaHoy(bd, f);
        bd.exec(QStringLiteral("INSERT INTO prueba_hija (id) VALUES (?)"), {f.NoRelevan});
    };
    {
        ScriptedDialogs dialogos;
        ScopedDialogService instalado(dialogos);
        dialogos.esperaConfirma(true, QStringLiteral("Se va a generar"));
        EXPECT_EQ(Genera(*dm, g, lee(TipoReporte::Inusuales, {1, 2}), huerfano), Resultado::FallaSello);
    }
    // Had the file been put in place before the commit, it would be found here with no stamp to
    // back it.
    EXPECT_FALSE(QFile::exists(QDir(dm->RutaArchTexto).filePath(g.nombre)));
    EXPECT_EQ(filas("SELECT COUNT(*) FROM tRelevan WHERE FecReporte IS NOT NULL"), QStringList{QStringLiteral("0")});
    // The child goes first because it refers to the parent. Both are dropped so that the extra
    // tables do not stay in the database.
    ejecuta("DROP TABLE prueba_hija");
    ejecuta("DROP TABLE prueba_padre");
}

// The file's name comes from the company's registration: one that leads out of the folder is
// refused before anything is written.
TEST_F(ArchivosUIFTest, UnRegistroQueSaleDeLaCarpetaNoCreaArchivo)
{
    cuatroInusuales();
    // Must come before generacion(), which reads the registration and builds the file name from
    // it.
    ejecuta("UPDATE tEmpresa SET RegistroCC = '../x' WHERE NumEmp = 1");
    const Generacion g = generacion(TipoReporte::Inusuales, QDate(2024, 4, 15), QStringLiteral("20240415"));
    ScriptedDialogs dialogos;
    ScopedDialogService instalado(dialogos);
    // No answer is queued, because the refusal is expected as a message and not as a question.
    EXPECT_EQ(Genera(*dm, g, lee(TipoReporte::Inusuales, {1}), sellaHoy), Resultado::NoCreado);
    EXPECT_TRUE(dialogos.textos().last().startsWith(QStringLiteral("No fue posible crear el Archivo")));
    EXPECT_FALSE(QFile::exists(QDir(dm->RutaArchTexto).filePath(g.nombre)));
    EXPECT_EQ(filas("SELECT COUNT(*) FROM tRelevan WHERE FecReporte IS NOT NULL"), QStringList{QStringLiteral("0")});
}

} // namespace
