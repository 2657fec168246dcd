// The quarterly report of cash purchases of US dollars: the customer-data rules, the gathering of
// a quarter, the branch pass file and its merge, the calls that write the XML file and the file
// our writer makes. Files are compared byte for byte with compliance/tests/compquin/.

#include "common/csv.h"
#include "compliance/reports/compquin.h"
#include "compliance/reports/compsquin.h"
#include "compliance/reports/errcompquin.h"
#include "compliance/reports/reglascompquin.h"
#include "compliance/reports/selarchsuc.h"
#include "compliance/reports/trevasso.h"
#include "compliance/tests/cumplimiento_fixture.h"
#include "core/tests/catalogocp.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>

using namespace CompsQuin;
using ReglasCompQuin::DatosCliente;

namespace {

// A sample that can't be read gives a marker text instead of empty bytes. The marker differs from
// the one of leeArchivo(), so a comparison where both files are absent fails instead of passing as
// two equal empty arrays.
QByteArray leeFixture(const QString &nombre)
{
    QFile f(QStringLiteral(TAVRIN_SOURCE_DIR "/compliance/tests/compquin/") + nombre);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<falta la muestra>");
}

// Reads a file the program has just written; the marker shows up in the failure message when
// nothing was written.
QByteArray leeArchivo(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no se escribió>");
}

// A natural person with a national address that passes every rule.
DatosCliente personaValida()
{
    // The fields depend on each other, so a change to one usually needs another. The 800101 in
    // CURP and RFC is the birth date, kept both as text and as QDate; the 11th character of the
    // CURP is the gender, M; and postal code 06700 belongs to state 09 in catalogosFalsos(). The
    // rule cases start from this customer and break one thing at a time.
    DatosCliente c;
    c.ClaveCliente = QStringLiteral("00000001");
    c.Nombre = QStringLiteral("Ana María");
    c.ApPaterno = QStringLiteral("Peña");
    c.ApMaterno = QStringLiteral("López");
    c.FecNacTexto = QStringLiteral("1980-01-01");
    c.FecNac = QDate(1980, 1, 1);
    c.CURP = QStringLiteral("PELA800101MDFPXN01");
    c.RFC = QStringLiteral("PELA800101AB1");
    c.EMail = QStringLiteral("ana@correo.mx");
    c.PaisNacimUIF = c.PaisNacionUIF = QStringLiteral("MX");
    c.ClaveActividad = QStringLiteral("8944098");
    c.ClavePais = QStringLiteral("100");
    c.ClaveEntFed = QStringLiteral("09");
    c.Estado = c.Ciudad = QStringLiteral("CIUDAD DE MEXICO");
    c.Lada = QStringLiteral("55");
    c.CP = QStringLiteral("06700");
    c.Colonia = QStringLiteral("Roma Norte");
    c.Domicilio = QStringLiteral("AVENIDA JUAREZ");
    c.NumExt = QStringLiteral("12");
    c.Tel = QStringLiteral("5512345678");
    return c;
}

// Changes the address only: Extranjero stays as it was, because a Mexican customer may live abroad
// and the two are judged apart. The state key and area code are emptied, while the ten-digit
// telephone is kept and needs no area code.
void domicilioExtranjero(DatosCliente &c)
{
    c.ClavePais = QStringLiteral("200");
    c.ClaveEntFed.clear();
    c.Estado = QStringLiteral("TEXAS");
    c.Ciudad = QStringLiteral("HOUSTON");
    c.Lada.clear();
    c.CP = QStringLiteral("77002");
    c.Colonia = QStringLiteral("DOWNTOWN");
    c.Domicilio = QStringLiteral("MAIN ST");
}

// Catalogues in memory with one activity and two postal codes. 06700 is in the valid customer's
// state, 09, and 45010 is in 14, so that putting 45010 in the customer gives a mismatch. Any other
// code returns false and leaves estado untouched.
ReglasCompQuin::Catalogos catalogosFalsos()
{
    ReglasCompQuin::Catalogos cat;
    cat.actividadExiste = [](const QString &clave) { return clave == u"8944098"; };
    cat.codigoPostal = [](const QString &cp, QString &estado) {
        if (cp == u"06700")
            estado = QStringLiteral("09");
        else if (cp == u"45010")
            estado = QStringLiteral("14");
        else
            return false;
        return true;
    };
    return cat;
}

// The two rows of the fourth quarter of 2015: a natural person with a national address and a
// foreign legal entity with a foreign address (its representative's names are kept in the row
// to show that the XML leaves them out).
QList<Fila> dosFilas()
{
    // Numero is not set here. Once the rows go through InsertaFilas in an empty table they are 1
    // and 2, which is where the 2015-1 and 2015-2 of the XML tests come from.
    Fila a;
    a.Year = 2015;
    a.Trimestre = 4;
    a.NumEmp = 1;
    a.Folio = 7;
    a.Tipo = QStringLiteral("13");
    a.Fecha = QDate(2015, 12, 29);
    a.Hora = QTime(10, 15, 30);
    a.Monto = 600;
    a.Importe = 10200.5;
    a.Divisa = QStringLiteral("USD");
    a.InstMonet = a.InstMonLiq = 1;
    a.CodPosSuc = QStringLiteral("06700");
    a.Nombre = QStringLiteral("ANA MARIA");
    a.ApPaterno = QStringLiteral("PEÑA");
    a.ApMaterno = QStringLiteral("LOPEZ");
    a.FecNacCons = QDate(1980, 1, 1);
    a.Curp = QStringLiteral("PELA800101MDFPXN01");
    a.Rfc = QStringLiteral("PELA800101AB1");
    a.PaisNacim = a.PaisNacion = QStringLiteral("MX");
    a.CveActiv = QStringLiteral("8944098");
    a.eMail = QStringLiteral("ana@correo.mx");
    a.CveEntFed = QStringLiteral("09");
    a.CodPosUsr = QStringLiteral("06700");
    a.Ciudad = a.Estado = QStringLiteral("CIUDAD DE MEXICO");
    a.CveMunic = QStringLiteral("09015");
    a.CvePais = a.CvePaisTel = QStringLiteral("MX");
    a.Colonia = QStringLiteral("ROMA NORTE");
    a.Calle = QStringLiteral("AVENIDA JUAREZ");
    a.NumExt = QStringLiteral("12");
    a.Telefono = QStringLiteral("5512345678");
    a.VerifOk = true;

    // Row b starts as a copy of a, so whatever a foreign legal entity must not have is emptied by
    // hand below. A field added to a also reaches b unless it is cleared here. Tipo, NumEmp,
    // Divisa, CveActiv, CodPosSuc and VerifOk are shared on purpose of this copy.
    Fila b = a;
    b.Folio = 9;
    b.Fecha = QDate(2015, 12, 31);
    b.Hora = QTime(16, 5, 0);
    b.Monto = 1500.25;
    b.Importe = 25504.25;
    b.InstMonLiq = 2;
    b.PersonaMoral = true;
    b.Nombre = b.ApPaterno = b.ApMaterno = b.Curp = b.Rfc = b.PaisNacim = QString();
    b.RazonSoc = QStringLiteral("ACME TRADING, INC.");
    b.FecNacCons = QDate(2001, 5, 20);
    b.PaisNacion = QStringLiteral("US");
    b.eMail.clear();
    b.NombAdmon = QStringLiteral("JOHN");
    b.ApPatAdmon = QStringLiteral("SMITH");
    b.ApMatAdmon = QStringLiteral("XXXX");
    b.Extranjero = b.DomicExtran = true;
    b.CveEntFed = b.CveMunic = QString();
    b.CodPosUsr = QStringLiteral("77002");
    b.Ciudad = QStringLiteral("HOUSTON");
    b.Estado = QStringLiteral("TEXAS");
    b.CvePais = b.CvePaisTel = QStringLiteral("US");
    b.Colonia = QStringLiteral("DOWNTOWN, NORTH");
    b.Calle = QStringLiteral("MAIN ST.");
    b.NumExt = QStringLiteral("100");
    b.NumInt = QStringLiteral("B");
    b.Telefono = QStringLiteral("7135550100");
    return {a, b};
}

// Records every call of the window, each its name and arguments joined by "|".
class TrevassoGrabado : public Trevasso
{
public:
    // Only a reference to the list is kept: the list must outlive this object, and the calls can
    // still be read after the window code has destroyed its writer.
    explicit TrevassoGrabado(QStringList &llamadas) : m(llamadas) {}
    // The second argument is left out of the record, so a test can check the file name but not
    // what came with it.
    void F01FijaRutaNomArch(const QString &n, const QString &) override { m << "F01|" + n; }
    void F02FijaDatosRep(const QString &p, const QString &s, const QString &e) override
    {
        m << QStringList{"F02", p, s, e}.join(u'|');
    }
    void F03AgregaOpDatosIni(const QString &c, const QDateTime &f, int t, const QString &fo, double mo,
                             const QString &d, int i, const QString &cp, const QString &x) override
    {
        // QString::number without a format keeps six significant digits. That is enough for the
        // amounts used here, 600 and 1500.25, but a longer one would be recorded rounded.
        m << QStringList{"F03",
                         c,
                         f.toString(Qt::ISODate),
                         QString::number(t),
                         fo,
                         QString::number(mo),
                         d,
                         QString::number(i),
                         cp,
                         x}
                 .join(u'|');
    }
    void F04FijaEnOpLiquidacion(const QString &f, double i, const QString &d, int in) override
    {
        // Fifteen digits are asked for because the amounts in pesos are longer: 25504.25 has seven
        // digits and would lose its last one with the default six.
        m << QStringList{"F04", f, QString::number(i, 'g', 15), d, QString::number(in)}.join(u'|');
    }
    void F05FijaEnOpPersRepFisica(const QString &n, const QString &, const QString &, const QDate &, const QString &,
                                  const QString &, const QString &, const QString &, const QString &, const QString &,
                                  const QString &) override
    {
        // Only the first argument is recorded; a change in the surnames, dates or keys passed to
        // F05 would not be noticed by the tests that read this list.
        m << "F05|" + n;
    }
    void F06FijaEnOpPersRepMoral(const QString &r, const QDate &, const QString &, const QString &, const QString &,
                                 const QString &, const QString &, const QString &n, const QString &p,
                                 const QString &a) override
    {
        // The last three arguments are the representative's names. They are recorded even when
        // empty, so a row without a representative ends in three bare bars, as in "F06|ACME
        // TRADING, INC.|||".
        m << QStringList{"F06", r, n, p, a}.join(u'|');
    }
    void F07FijaEnPersDomicilioNac(const QString &e, const QString &, const QString &, const QString &, const QString &,
                                   const QString &, const QString &, const QString &) override
    {
        m << "F07|" + e;
    }
    void F08FijaEnPersDomicilioExt(const QString &p, const QString &, const QString &, const QString &, const QString &,
                                   const QString &, const QString &, const QString &) override
    {
        m << "F08|" + p;
    }
    void F09FijaEnPersTel(const QString &p, const QString &t, const QString &) override { m << "F09|" + p + "|" + t; }
    bool F10GeneraXML(int &, QString &) override
    {
        // Reports success without writing a file or touching the code and text, so the caller goes
        // on to its closing question as after a real write.
        m << QStringLiteral("F10");
        return true;
    }

private:
    QStringList &m;
};

// Keeps what stands before the first bar: "F03|2015-1|..." gives "F03", and "F10", which has no
// bar, gives itself. Order and repetitions are kept, so the result shows the sequence of calls.
QStringList nombresLlamadas(const QStringList &llamadas)
{
    QStringList n;
    for (const QString &l : llamadas)
        n << l.section(u'|', 0, 0);
    return n;
}

} // namespace

// ---- the rules, on the customer as they read it ----

class ReglasCompQuinTest : public cumtest::CumplimientoTest
{
protected:
    // Runs the rules with the catalogues in memory; the data module is still passed, since Valida
    // takes it too.
    QList<ReglasCompQuin::Falla> valida(const DatosCliente &c, int anio = 2015)
    {
        return ReglasCompQuin::Valida(*dm, c, anio, catalogosFalsos());
    }
    // Takes the texts in the order the rules produced them. The cases compare whole lists, so an
    // extra, absent or reordered row fails.
    static QStringList observaciones(const QList<ReglasCompQuin::Falla> &f)
    {
        QStringList o;
        for (const ReglasCompQuin::Falla &x : f)
            o << x.Observaciones;
        return o;
    }
};

TEST_F(ReglasCompQuinTest, EachCaseGivesExactlyItsRows)
{
    // The starting customer must give no row at all. If it did, that row would appear in every
    // case below, so the test stops here and prints it.
    ASSERT_TRUE(valida(personaValida()).isEmpty()) << observaciones(valida(personaValida())).join(u'\n').toStdString();

    struct Caso
    {
        const char *nombre;
        std::function<void(DatosCliente &)> cambia;
        QStringList filas;
        QString comentario; // of the last row, when given
    };
    const QList<Caso> casos = {
        {"ambos apellidos XXXX",
         [](DatosCliente &c) { c.ApPaterno = c.ApMaterno = QStringLiteral("XXXX"); },
         {QStringLiteral("El Usuario tiene registrados ambos Apellidos con \"XXXX\".")},
         {}},
        {"un apellido XXXX y el otro vacío",
         [](DatosCliente &c) {
             // The XXXX is in lower case and the other surname is empty: the row is about the
             // absent surname, not the one for both surnames with XXXX.
             c.ApPaterno = QStringLiteral("xxxx");
             c.ApMaterno.clear();
         },
         {QStringLiteral("El Usuario no tiene registrado el Apellido Materno.")},
         {}},
        {"teléfono con guiones",
         [](DatosCliente &c) { c.Tel = QStringLiteral("33-1234-5678"); },
         {QStringLiteral("El Teléfono no es válido.")},
         QStringLiteral("Únicamente acepta los dígitos del 0-9, no se aceptan guiones (-) o espacios. Recuerde que el "
                        "sistema va agregar la Clave Lada de la Ciudad: CIUDAD DE MEXICO.")},
        {"teléfono corto sin lada en la ciudad",
         [](DatosCliente &c) {
             // Without an area code the eight digits can't be completed to ten. With the city's 55
             // the same number would become 5512345678 and pass.
             c.Lada.clear();
             c.Tel = QStringLiteral("12345678");
         },
         {QStringLiteral("El Teléfono no es válido.")},
         QStringLiteral("Tamaño mínimo debe ser de 10 dígitos. Probablemente basta con agregar la Clave Lada de la "
                        "Ciudad: CIUDAD DE MEXICO.")},
        {"CURP de 17 caracteres",
         [](DatosCliente &c) { c.CURP = QStringLiteral("PELA800101XDFPXN0"); },
         {QStringLiteral("El CURP no es válido.")},
         QStringLiteral("Tamaño debe ser de 18 caractéres")},
        {"CURP con otra fecha",
         [](DatosCliente &c) { c.CURP = QStringLiteral("PELA800102MDFPXN01"); },
         {QStringLiteral("El CURP no es válido.")},
         QStringLiteral("La Fecha de Nacimiento debe ser igual a la del CURP")},
        {"CURP con género inválido",
         [](DatosCliente &c) { c.CURP = QStringLiteral("PELA800101XDFPXN01"); },
         {QStringLiteral("El CURP no es válido.")},
         QStringLiteral("El onceavo caracter es el Género, solo puede ser H o M.")},
        {"CURP de quien nació en 2003, con letra en el carácter 17",
         [](DatosCliente &c) {
             // Both date fields, the CURP and the RFC move together to 2003-04-05, so the only
             // unusual thing left is the letter A in the 17th place of the CURP. It must be
             // accepted for someone born in 2003, where the valid customer of 1980 has a digit.
             c.FecNacTexto = QStringLiteral("2003-04-05");
             c.FecNac = QDate(2003, 4, 5);
             c.CURP = QStringLiteral("PELA030405MDFPXNA1");
             c.RFC = QStringLiteral("PELA030405AB1");
         },
         {},
         {}},
        {"RFC de un extranjero",
         [](DatosCliente &c) {
             // For a foreigner a three-letter RFC gives no row.
             c.Extranjero = true;
             c.RFC = QStringLiteral("XYZ");
         },
         {},
         {}},
        {"código postal de otro estado",
         [](DatosCliente &c) { c.CP = QStringLiteral("45010"); },
         {QStringLiteral("El Código Postal no corresponde a la Clave de la Entidad Federativa (Estado).")},
         QStringLiteral("Verifique que el Código Postal pertenezca al Estado: CIUDAD DE MEXICO.")},
        {"código postal de otro estado con clave de estado inválida",
         [](DatosCliente &c) {
             // Key 40 is outside 1 to 32, and 45010 belongs to state 14, so two things are wrong.
             // Only the row about the key is expected: the postal code is not also reported
             // against a key that is itself invalid.
             c.CP = QStringLiteral("45010");
             c.ClaveEntFed = QStringLiteral("40");
         },
         {QStringLiteral("La Clave de la Entidad Federativa del Domicilio no es válida.")},
         QStringLiteral("Aplica para Usuarios con Domicilio en México, la Clave del Estado: CIUDAD DE MEXICO, debe ser "
                        "entre 1 y 32.")},
        {"coma en la colonia de un domicilio extranjero",
         [](DatosCliente &c) {
             // Together with the next case, shows that a comma passes in a foreign address; the
             // national street further down is refused for the same comma.
             domicilioExtranjero(c);
             c.Colonia = QStringLiteral("Downtown, North");
         },
         {},
         {}},
        {"coma en la calle de un domicilio extranjero",
         [](DatosCliente &c) {
             domicilioExtranjero(c);
             c.Domicilio = QStringLiteral("Main St., 100");
         },
         {},
         {}},
        {"coma en la calle de un domicilio nacional",
         [](DatosCliente &c) { c.Domicilio = QStringLiteral("Juárez, 12"); },
         {QStringLiteral("La Calle tiene caracteres no válidos.")},
         {}},
        {"XXXX en la colonia de un domicilio nacional",
         [](DatosCliente &c) { c.Colonia = QStringLiteral("XXXX"); },
         {QStringLiteral("En Domicilio Nacional no se permite registrar XXXX en Colonia.")},
         {}},
        {"persona moral nacional sin apoderado",
         [](DatosCliente &c) {
             // The surnames, CURP and country of birth of the natural person are emptied, and the
             // RFC takes the twelve characters of a company, with the 800101 of the unchanged
             // date. What remains to be reported is the representative, in three rows: name, first
             // surname, second surname.
             c.PersonaMoral = true;
             c.Nombre = QStringLiteral("Comercial del Norte, S.A. de C.V.");
             c.ApPaterno = c.ApMaterno = c.CURP = c.PaisNacimUIF = QString();
             c.RFC = QStringLiteral("CNO800101AB1");
         },
         {QStringLiteral("El Nombre del Apoderado Legal es obligatorio."),
          QStringLiteral("El Apoderado Legal no tiene registrado el Apellido Paterno."),
          QStringLiteral("El Apoderado Legal no tiene registrado el Apellido Materno.")},
         {}},
        {"persona moral extranjera sin apoderado ni RFC",
         [](DatosCliente &c) {
             // The same absent representative, and no RFC either, give no row once the entity is
             // foreign. Together with the case above this fixes that the three representative rows
             // are for national entities.
             c.PersonaMoral = c.Extranjero = true;
             c.Nombre = QStringLiteral("Acme Trading, Inc.");
             c.ApPaterno = c.ApMaterno = c.CURP = c.RFC = QString();
             domicilioExtranjero(c);
         },
         {},
         {}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each case gets its own fresh customer; reusing one would pile up the faults of the cases
        // before it.
        DatosCliente c = personaValida();
        caso.cambia(c);
        const QList<ReglasCompQuin::Falla> f = valida(c);
        EXPECT_EQ(observaciones(f), caso.filas) << observaciones(f).join(u'\n').toStdString();
        // The EXPECT above doesn't stop the test when the list is wrong, so the list must be
        // checked for rows before last(), which is not allowed on an empty one. An empty
        // comentario means the case doesn't check that text.
        if (!caso.comentario.isEmpty() && !f.isEmpty()) {
            EXPECT_EQ(f.last().Comentarios, caso.comentario);
        }
    }
}

TEST_F(ReglasCompQuinTest, CompleteTelephoneAddsTheAreaCodeToShortNumbersOnly)
{
    DatosCliente c = personaValida();
    // Eight digits get the 55 of the city in front and become ten. The next number already has ten
    // and stays as it is, although its 33 is not the city's code.
    c.Tel = QStringLiteral("12345678");
    EXPECT_EQ(ReglasCompQuin::TelefonoCompleto(c), u"5512345678");
    c.Tel = QStringLiteral("3312345678");
    EXPECT_EQ(ReglasCompQuin::TelefonoCompleto(c), u"3312345678");
    // The result is cut to twelve characters, and the plus sign and spaces count: "+1 713 555 0"
    // is exactly twelve.
    c.Tel = QStringLiteral("+1 713 555 0100 99");
    EXPECT_EQ(ReglasCompQuin::TelefonoCompleto(c), u"+1 713 555 0");
    // With no number, the area code alone is not returned as a telephone.
    c.Tel.clear();
    EXPECT_TRUE(ReglasCompQuin::TelefonoCompleto(c).isEmpty());
}

// ---- the report on a data folder ----

class CompQuinTest : public cumtest::CumplimientoTest
{
protected:
    void SetUp() override
    {
        CumplimientoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->Pref.ClaveSector.clear();
        dm->NombreComputadora = QStringLiteral("MATRIZ1");
        // RegistroCC and CodPostSuc are both needed to open the report. The 1234 also ends up in
        // the file names and in the 89-1234 of the XML calls, and 06700 must be in the postal
        // catalogue filled below, or the opening is refused.
        ejecuta("UPDATE tEmpresa SET RegistroCC = '1234', CodPostSuc = '06700' WHERE NumEmp = 1");
        ejecuta("UPDATE tDivisas SET LimConsInu = 1000 WHERE NumeroDivisa = 1");
        dmtest::creaCatalogoCP(datos(), QStringLiteral("06700"), QStringLiteral("09"),
                               QStringLiteral("CIUDAD DE MEXICO"), QStringLiteral("015"), QStringLiteral("CUAUHTEMOC"));
        dm->dbLocal().exec(QStringLiteral("INSERT INTO tActividades (Clave, Descripcion) VALUES ('8944098', "
                                          "'COMERCIO')"));
        // The customers and the states use the key 200, but the report writes the other code, US.
        // Houston reaches this country through its state, 201.
        ejecuta("INSERT INTO tPaises (ClavePais, Pais, ClavePaisUIF) VALUES ('200', 'ESTADOS UNIDOS', 'US')");
        ejecuta("INSERT INTO tEstados (ClaveEstado, Estado, ClavePais) VALUES ('201', 'TEXAS', '200')");
        // Houston has no area code, so its customers need a complete telephone.
        ejecuta("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado, Lada) VALUES ('9101', 'Ciudad de México', "
                "'109', '55'), ('9102', 'Houston', '201', NULL)");
        sectorComercio();
        ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, PersonaMoral, "
                "Extranjero, ClavePais, ClaveNacion, FecNac, RFC, CURP, EMail, Domicilio, NumExt, CP, Colonia, "
                "ClaveCiudad, Tel, ClaveSector, ClaveRiesgo) VALUES (1, '00000001', 'Ana María', 'Peña', 'López', 0, "
                "0, '100', '100', '1980-01-01', 'PELA800101AB1', 'PELA800101MDFPXN01', 'ana@correo.mx', 'Avenida "
                "Juárez', '12', '06700', 'Roma Norte', '9101', '5512345678', '2001', '100')");
        // The foreign legal entity has a representative stored, John Smith. That makes the empty
        // NombAdmon in the gathered row a result of the gathering and not of a lack of data.
        ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, PersonaMoral, Extranjero, ClavePais, "
                "ClaveNacion, FecNac, NombAdmon, ApPatAdmon, ApMatAdmon, Domicilio, NumExt, NumInt, CP, Colonia, "
                "ClaveCiudad, Tel, ClaveSector, ClaveRiesgo) VALUES (1, '00000002', 'Acme Trading, Inc.', 1, 1, "
                "'200', '200', '2001-05-20', 'John', 'Smith', 'XXXX', 'Main St.', '100', 'B', '77002', 'Downtown, "
                "North', '9102', '7135550100', '2001', '100')");
        // Both surnames "XXXX" and a telephone with dashes.
        ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, PersonaMoral, "
                "Extranjero, ClavePais, ClaveNacion, FecNac, Domicilio, NumExt, CP, Colonia, ClaveCiudad, Tel, "
                "ClaveSector, ClaveRiesgo) VALUES (1, '00000003', 'Luis', 'XXXX', 'XXXX', 0, 0, '100', '100', "
                "'1975-03-02', 'Calle 5', '8', '06700', 'Roma Norte', '9101', '33-1234-5678', '2001', '100')");
    }

    // Gathers with the answers given; the red or plain notices are in the dialog record.
    Obtencion obtiene(int trimestre, int anio, const QDate &hoy = QDate(2016, 1, 20))
    {
        // EXPECT is used and not ASSERT, because a fatal assertion can only return from a void
        // function. The default hoy, 20 January 2016, is in the first quarter of 2016, so the
        // fourth of 2015 is already closed.
        DatosEmpresa e;
        const std::optional<QString> falla = RevisaApertura(*dm, e);
        EXPECT_FALSE(falla.has_value()) << falla.value_or(QString()).toStdString();
        return Obtiene(*dm, e, trimestre, anio, hoy);
    }
    // Drops the refusal, if there is one; tests that care about it call RevisaApertura themselves.
    DatosEmpresa empresa()
    {
        DatosEmpresa e;
        RevisaApertura(*dm, e);
        return e;
    }
    // Each row reads Year|Numero|Trimestre|Folio|Monto|Importe|VerifOk, in order of number.
    // "2015|2|4|4|1500.25|25504.25|1" is row 2 of the year, fourth quarter, folio 4, verified.
    QStringList filasQuin()
    {
        return filas("SELECT Year, Numero, Trimestre, Folio, Monto, Importe, VerifOk FROM tCompsQuin ORDER BY Year, "
                     "Numero");
    }
};

TEST_F(CompQuinTest, OpeningRefusesAMissingRegistrationAndABadDollar)
{
    DatosEmpresa e;
    EXPECT_FALSE(RevisaApertura(*dm, e).has_value());
    EXPECT_EQ(e.ClaveSupervisor, u"01-002");
    EXPECT_EQ(e.CodPostSuc, u"06700");
    EXPECT_DOUBLE_EQ(e.Limite, 1000);
    // Six digits without a dash lose the first and get a dash after the next two: 003004 gives
    // 03-004. A key that already has its dash is returned unchanged.
    EXPECT_EQ(ClaveSupervisor(QStringLiteral("003004")), u"03-004");
    EXPECT_EQ(ClaveSupervisor(QStringLiteral("12-345")), u"12-345");

    ejecuta("UPDATE tEmpresa SET CodPostSuc = '99999' WHERE NumEmp = 1");
    EXPECT_TRUE(RevisaApertura(*dm, e).value_or(QString()).contains(u"no existe en el Catálogo de SEPOMEX"));
    // The postal code is put back first; otherwise its refusal could hide the one about the limit.
    ejecuta("UPDATE tEmpresa SET CodPostSuc = '06700' WHERE NumEmp = 1");
    ejecuta("UPDATE tDivisas SET LimConsInu = 0 WHERE NumeroDivisa = 1");
    EXPECT_TRUE(RevisaApertura(*dm, e).value_or(QString()).startsWith(u"Existe un error en la configuración"));
    // The limit is still 0 here, so getting the message about the registration shows that it is
    // checked before the limit.
    ejecuta("UPDATE tEmpresa SET RegistroCC = NULL WHERE NumEmp = 1");
    EXPECT_TRUE(RevisaApertura(*dm, e).value_or(QString()).startsWith(u"No ha capturado el Registro"));
}

TEST_F(CompQuinTest, GatheringCountsWhatIsAboveTheLimitOfItsDay)
{
    // The fourth quarter of 2015 has 500 up to 29 December, then the limit of 1000.
    operacion("00000001", "C", 1, QDate(2015, 12, 29), 600);
    // Of the operations from here on only folio 4 counts. Folio 2 is 600 under a limit of 1000,
    // folios 3 and 5 are exactly at the limit of their day, 1000 and 500, and must be above it,
    // folio 6 carries the final true, and folio 7 is of type V.
    operacion("00000001", "C", 2, QDate(2015, 12, 30), 600);
    operacion("00000001", "C", 3, QDate(2015, 12, 31), 1000);
    operacion("00000002", "C", 4, QDate(2015, 12, 31), 1500.25);
    operacion("00000001", "C", 5, QDate(2015, 10, 5), 500);
    operacion("00000001", "C", 6, QDate(2015, 12, 31), 2000, true);
    operacion("00000001", "V", 7, QDate(2015, 12, 31), 2000);
    // The third quarter has not been gathered, so the program asks before going on; a no would end
    // the gathering. The answer has to be scripted before the call that asks.
    dialogos.esperaConfirma(true, QStringLiteral("TRIMESTRE INMEDIATO ANTERIOR (JULIO-SEPTIEMBRE de 2015)"));
    const Obtencion o = obtiene(4, 2015);
    dialogos.verifica();
    EXPECT_TRUE(o.hecha);
    EXPECT_EQ(o.errores, 0) << dm->dbLocal().scalar("SELECT Observaciones FROM tTempErrCQuin").toString().toStdString();
    // Folios 1 and 4 get the consecutive numbers 1 and 2, without gaps for what was left out. The
    // amounts in pesos are at 17 per dollar: 600 gives 10200 and 1500.25 gives 25504.25.
    EXPECT_EQ(filasQuin(), QStringList({"2015|1|4|1|600|10200|1", "2015|2|4|4|1500.25|25504.25|1"}));

    // The rows keep the customers' data folded as the report wants them.
    const QList<Fila> f = FilasTrimestre(*dm, 4, 2015);
    ASSERT_EQ(f.size(), 2);
    // Capitals without accents but with the Ñ kept: "Avenida Juárez" becomes "AVENIDA JUAREZ" and
    // "Peña" becomes "PEÑA". The municipality key joins state 09 and municipality 015 into 09015.
    EXPECT_EQ(QStringList({f[0].Nombre, f[0].ApPaterno, f[0].Calle, f[0].Ciudad, f[0].CveEntFed, f[0].CveMunic,
                           f[0].CvePais, f[0].Telefono, f[0].PaisNacim}),
              QStringList({"ANA MARIA", "PEÑA", "AVENIDA JUAREZ", "CIUDAD DE MEXICO", "09", "09015", "MX", "5512345678",
                           "MX"}));
    // The stored representative is not carried into the row of a foreign legal entity, and a
    // foreign address has no state key. The comma in the colonia survives, as the rules allow
    // abroad.
    EXPECT_EQ(QStringList({f[1].RazonSoc, f[1].NombAdmon, f[1].Rfc, f[1].CvePais, f[1].CveEntFed, f[1].Colonia}),
              QStringList({"ACME TRADING, INC.", "", "", "US", "", "DOWNTOWN, NORTH"}));
    EXPECT_TRUE(f[1].PersonaMoral && f[1].Extranjero && f[1].DomicExtran);
    EXPECT_EQ(f[1].Tipo, u"13");
    EXPECT_EQ(f[1].Hora, QTime(10, 0));
}

TEST_F(CompQuinTest, RefusedQuartersAndNumbersOfARegatheredOne)
{
    operacion("00000001", "C", 1, QDate(2015, 12, 29), 1500);
    operacion("00000001", "C", 2, QDate(2015, 8, 10), 1500);
    // A purchase in the running quarter, so that the refusal of the first quarter of 2016 can't be
    // due to having nothing to report.
    operacion("00000001", "C", 3, QDate(2016, 1, 10), 1500);

    // The running quarter and the one before the first reportable are refused.
    EXPECT_FALSE(obtiene(1, 2016).hecha);
    EXPECT_TRUE(dialogos.mensajes().last().contains(u"El Período seleccionado aun está Activo"));
    // The first quarter of 2015 is over, but it comes before April-June 2015, the first one that
    // is reported.
    EXPECT_FALSE(obtiene(1, 2015).hecha);
    EXPECT_TRUE(dialogos.mensajes().last().contains(u"el primer Trimestre que se debe reportar es el de \"ABRIL-JUNIO "
                                                    u"de 2015\"."));

    dialogos.esperaConfirma(true, QStringLiteral("TRIMESTRE INMEDIATO ANTERIOR"));
    EXPECT_TRUE(obtiene(4, 2015).hecha);
    // The third quarter's previous one is the first reportable: nothing is asked.
    EXPECT_TRUE(obtiene(3, 2015).hecha);
    // The fourth quarter already has its row, so gathering it again asks first. Saying yes
    // replaces the row instead of adding another.
    dialogos.esperaConfirma(true, QStringLiteral("Ya existe Información Generada previamente."));
    EXPECT_TRUE(obtiene(4, 2015).hecha);
    dialogos.verifica();
    // Numbers run through the year in the order of gathering. The fourth quarter first took 1 and
    // the third took 2; gathering the fourth again removed 1 and took 3. A freed number below the
    // highest is not used again.
    EXPECT_EQ(filasQuin(), QStringList({"2015|2|3|2|1500|25500|1", "2015|3|4|1|1500|25500|1"}));

    // A quarter without purchases above the limit leaves no row and says so in red.
    EXPECT_TRUE(obtiene(2, 2015).hecha);
    EXPECT_TRUE(dialogos.mensajes().last().contains(u"Si genera el Archivo XML, se llenará con ceros."));
    // The quarter counts as gathered, yet it has no rows; that is the state from which the XML
    // file in zeros is offered.
    EXPECT_FALSE(HayFilas(*dm, 2, 2015));
}

TEST_F(CompQuinTest, FailedChecksMarkTheRowAndExportTheErrors)
{
    // Customer 3 breaks two rules, the surnames and the telephone, and customer 1 none.
    operacion("00000003", "C", 11, QDate(2015, 11, 3), 1200);
    operacion("00000001", "C", 12, QDate(2015, 11, 4), 1200);
    dialogos.esperaConfirma(true, QStringLiteral("TRIMESTRE INMEDIATO ANTERIOR"));
    const Obtencion o = obtiene(4, 2015);
    // One, although two rules fail for that customer: the count is not one per broken rule.
    EXPECT_EQ(o.errores, 1);
    EXPECT_TRUE(o.resumen.startsWith(u"Se presentó el siguiente error\ral Generar la Información"));
    // A purchase that fails its checks is still stored and numbered, with a 0 in VerifOk; that 0
    // is what blocks the files below.
    EXPECT_EQ(filasQuin(), QStringList({"2015|1|4|11|1200|20400|0", "2015|2|4|12|1200|20400|1"}));
    EXPECT_TRUE(HayErrores(*dm, 4, 2015));

    // The year goes before the quarter here, the reverse of Obtiene, GeneraXml and the others.
    // With 2, 2016, 3 the name ends in Suc_2_Trim_2016_3.
    EXPECT_EQ(NombreErrores(2, 2016, 3), u"Errs_CompsMayores_Suc_2_Trim_2016_3.csv");
    const QString ruta = QDir(dm->RutaArchTexto).filePath(NombreErrores(1, 2015, 4));
    ASSERT_TRUE(ErrCompQuin::Exporta(*dm, ruta));
    EXPECT_EQ(leeArchivo(ruta), leeFixture(QStringLiteral("Errs_CompsMayores_Suc_1_Trim_2015_4.csv")));

    // Nothing leaves the program while a row is not verified.
    FocoXml foco{};
    EXPECT_FALSE(GeneraXml(*dm, empresa(), 4, 2015, QDate(2016, 1, 20), dm->RutaArchTexto, foco));
    EXPECT_EQ(foco, FocoXml::Genera);
    EXPECT_FALSE(GeneraPaso(*dm, empresa(), 4, 2015, QDate(2016, 1, 20), dm->RutaArchTexto));
    EXPECT_TRUE(dialogos.mensajes().last().contains(u"No podrá generar el archivo Temporal"));
}

// ---- the pass file and its merge ----

class PasoCompQuinTest : public CompQuinTest
{
protected:
    void SetUp() override
    {
        CompQuinTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The rows go straight into the table, without gathering, so these tests depend neither on
        // operations nor on the rules. The rows already carry VerifOk, without which no file would
        // be made.
        QList<Fila> f = dosFilas();
        InsertaFilas(*dm, f);
        // The picker is shared by the whole program and installed as a bare pointer to a member of
        // this fixture.
        SelArchSuc::instala(&selector);
    }
    void TearDown() override
    {
        // Must come off before the fixture is destroyed, or the program would keep a pointer to a
        // dead object for the tests that follow.
        SelArchSuc::instala(nullptr);
        CompQuinTest::TearDown();
    }
    // A branch's file: the lines given under the header.
    QString archivoSucursal(const QString &nombre, const QByteArray &encabezado, const QList<QByteArray> &lineas)
    {
        // The local QFile closes when the function returns, so the lines are on disk by the time
        // the caller uses the path. Header and lines end in CR LF, as in the pass file itself.
        const QString ruta = carpeta.archivo(nombre);
        QFile f(ruta);
        f.open(QIODevice::WriteOnly);
        f.write(encabezado + "\r\n");
        for (const QByteArray &l : lineas)
            f.write(l + "\r\n");
        return ruta;
    }
    int integra(const QString &ruta)
    {
        // The answer of the picker has to be queued before the merge asks for it; an empty path
        // stands for choosing nothing.
        dialogos.esperaArchivo(ruta);
        return IntegraSucursal(*dm, empresa(), 4, 2015, QDate(2016, 1, 20), dm->RutaArchTexto);
    }
    SelArchSuc::PorDialogo selector;
};

TEST_F(PasoCompQuinTest, PassFileOfTwoRowsIsTheFixture)
{
    dialogos.esperaConfirma(true, QStringLiteral("Se va a generar el Archivo Temporal: Paso_CED_1234_1_4_2015.CSV"));
    // This question comes after the file is written, so the no has no effect on the result, which
    // is still true.
    dialogos.esperaConfirma(false, QStringLiteral("El Archivo Temporal se grabó correctamente."));
    ASSERT_TRUE(GeneraPaso(*dm, empresa(), 4, 2015, QDate(2016, 1, 20), dm->RutaArchTexto));
    dialogos.verifica();
    const QString ruta = QDir(dm->RutaArchTexto).filePath(QStringLiteral("Paso_CED_1234_1_4_2015.CSV"));
    EXPECT_EQ(leeArchivo(ruta), leeFixture(QStringLiteral("Paso_CED_1234_1_4_2015.CSV")));

    // Read back, a line gives the row it came from (but its number and check).
    const QList<Fila> f = dosFilas();
    const QList<QByteArray> lineas = leeArchivo(ruta).split('\n');
    const Fila leida = LeeLineaPaso(lineas.at(2).trimmed());
    // The comparison goes through LineaPaso on both sides, so it covers exactly the fields the
    // file carries.
    EXPECT_EQ(LineaPaso(leida), LineaPaso(f[1]));

    // A second time the file exists: the question says so.
    dialogos.esperaConfirma(false, QStringLiteral("El archivo ya había sido generado anteriormente"));
    // Declining to replace the existing file counts as not generated.
    EXPECT_FALSE(GeneraPaso(*dm, empresa(), 4, 2015, QDate(2016, 1, 20), dm->RutaArchTexto));
}

TEST_F(PasoCompQuinTest, MergeTakesABranchOnceAndRefusesWhatIsNotItsFile)
{
    QList<Fila> f = dosFilas();
    // The office running the merge is 1, so its branch's rows are made to belong to 2.
    for (Fila &x : f)
        x.NumEmp = 2;
    // Two lines that must be passed over without refusing the file: one of the third quarter and
    // one with no branch number. Of the four lines, two are added.
    Fila otroTrimestre = f[0];
    otroTrimestre.Trimestre = 3;
    Fila sinSucursal = f[0];
    sinSucursal.NumEmp = 0;
    const QString ruta =
        archivoSucursal(QStringLiteral("Paso_CED_1234_2_4_2015.CSV"), EncabezadoPaso(),
                        {LineaPaso(f[0]), LineaPaso(otroTrimestre), LineaPaso(sinSucursal), LineaPaso(f[1])});
    EXPECT_EQ(integra(ruta), 2);
    EXPECT_EQ(dialogos.mensajes().last(), u"Se agregaron 2 Registro(s).");
    // The numbers go on from the two rows already in the table, 1 and 2. The file carries no
    // check, so the 1 in VerifOk is set by the merge.
    EXPECT_EQ(filas("SELECT Numero, NumEmp, Folio, VerifOk FROM tCompsQuin WHERE NumEmp = 2 ORDER BY Numero"),
              QStringList({"3|2|7|1", "4|2|9|1"}));

    // The same file again: branch 2 now has rows in the quarter, so nothing is added and nothing
    // is doubled.
    EXPECT_EQ(integra(ruta), 0);
    EXPECT_TRUE(dialogos.mensajes().last().contains(u"Actualmente ya existen Registros de la Sucursal: 2."));

    // A header of 45 fields, whatever the lines below.
    QByteArray corto = EncabezadoPaso();
    // Cuts the header at its last comma, which takes away one field.
    corto.truncate(corto.lastIndexOf(','));
    // Branch 3 has no rows yet, so the refusal can only come from the short header and not from
    // rows merged before.
    f[0].NumEmp = 3;
    EXPECT_EQ(integra(archivoSucursal(QStringLiteral("Paso_CED_1234_3_4_2015.CSV"), corto, {LineaPaso(f[0])})), 0);
    EXPECT_TRUE(dialogos.mensajes().last().startsWith(u"El archivo no contiene los campos requeridos."));

    // The office's own file, in whatever case its name is written.
    const QString propia = QDir(dm->RutaArchTexto).filePath(QStringLiteral("paso_ced_1234_1_4_2015.csv"));
    QDir().mkpath(dm->RutaArchTexto);
    // Creates an empty file, closed at the end of the statement; the folder must exist first,
    // since open() doesn't create it. As it has no header either, the message shows that the
    // office's own file is recognised before the fields are looked at.
    QFile(propia).open(QIODevice::WriteOnly);
    EXPECT_EQ(integra(propia), 0);
    EXPECT_TRUE(dialogos.mensajes().last().startsWith(u"El Archivo de la Sucursal no puede ser el mismo"));
    // Neither the case nor a "./" in the path makes it another file, while a different branch
    // number in the name does.
    EXPECT_TRUE(EsArchivoPropio(QDir(dm->RutaArchTexto).filePath(QStringLiteral("./PASO_CED_1234_1_4_2015.CSV")),
                                QDir(dm->RutaArchTexto).filePath(QStringLiteral("Paso_CED_1234_1_4_2015.CSV"))));
    EXPECT_FALSE(EsArchivoPropio(ruta, QDir(dm->RutaArchTexto).filePath(QStringLiteral("Paso_CED_1234_2_4_2015.CSV"))));

    // No file chosen.
    EXPECT_EQ(integra(QString()), 0);
    EXPECT_EQ(dialogos.mensajes().last(), u"No seleccionó algún Archivo de Sucursal");
    dialogos.verifica();
}

TEST_F(PasoCompQuinTest, BooleansReadTrueOnlyAsWrittenOrInSpanishCapitals)
{
    Fila f = dosFilas()[0];
    QByteArray linea = LineaPaso(f);
    // Each call starts again from the same good line and changes only field 13, PersonaMoral, so
    // the values tried don't affect each other.
    const auto conMoral = [&](const char *valor) {
        TCsv csv(linea);
        csv.PonCampo(13, valor);
        return LeeLineaPaso(csv.DameLinea()).PersonaMoral;
    };
    // The comparison is exact in case: "True" and "VERDADERO" are true, and any other spelling
    // tried here, even "true", reads as false.
    EXPECT_TRUE(conMoral("True"));
    EXPECT_TRUE(conMoral("VERDADERO"));
    EXPECT_FALSE(conMoral("Verdadero"));
    EXPECT_FALSE(conMoral("true"));
    // Bad numbers and dates become 0 or empty, and only they.
    TCsv csv(linea);
    csv.PonCampo(3, "siete");
    // 31 February is well formed but doesn't exist, so the date is left invalid. The name further
    // along the line is still read, so one bad field doesn't spoil the others.
    csv.PonCampo(5, "31/02/2015");
    const Fila leida = LeeLineaPaso(csv.DameLinea());
    EXPECT_EQ(leida.Folio, 0);
    EXPECT_FALSE(leida.Fecha.isValid());
    EXPECT_EQ(leida.Nombre, u"ANA MARIA");
}

// ---- the XML file ----

class XmlCompQuinTest : public PasoCompQuinTest
{
protected:
    void SetUp() override
    {
        PasoCompQuinTest::SetUp();
        // The factory is shared by the whole program and the function holds this fixture, so
        // TearDown must replace it before the fixture goes. Every writer made during a test
        // records into the same list.
        TrevassoFabrica::Pon([this] { return std::make_unique<TrevassoGrabado>(llamadas); });
    }
    void TearDown() override
    {
        // An empty function gives the factory back its default writer. The steps undo those of
        // SetUp in reverse order.
        TrevassoFabrica::Pon({});
        PasoCompQuinTest::TearDown();
    }
    QStringList llamadas;
};

TEST_F(XmlCompQuinTest, CallsFollowTheRowsInOrder)
{
    dialogos.esperaConfirma(true, QStringLiteral("Se va a generar el Archivo XML: CED_1234_4_2015.FD1"));
    dialogos.esperaConfirma(false, QStringLiteral("se generó correctamente."));
    FocoXml foco{};
    ASSERT_TRUE(GeneraXml(*dm, empresa(), 4, 2015, QDate(2016, 1, 20), dm->RutaArchTexto, foco));
    dialogos.verifica();
    // Each row gives F03 and F04, then the person, the address and the telephone. The natural
    // person at home uses F05 and F07, the foreign legal entity F06 and F08. F01 and F02 come once
    // before the rows and F10 once after them, so the first row is at 2 to 6 and the second at 7
    // to 11.
    EXPECT_EQ(nombresLlamadas(llamadas),
              QStringList({"F01", "F02", "F03", "F04", "F05", "F07", "F09", "F03", "F04", "F06", "F08", "F09", "F10"}));
    EXPECT_EQ(llamadas.at(1), u"F02|2015-4|01-002|89-1234");
    // The operation is named by year and row number, 2015-1, followed by date and hour, type 13,
    // folio 7, the dollars, InstMonet and the postal code of the office.
    EXPECT_EQ(llamadas.at(2), u"F03|2015-1|2015-12-29T10:15:30|13|7|600|USD|1|06700|");
    // The settlement refers to the folio, 7, not to 2015-1, and is in pesos. Its last value is
    // InstMonLiq, 1 here and 2 in the second row.
    EXPECT_EQ(llamadas.at(3), u"F04|7|10200.5|MXN|1");
    EXPECT_EQ(llamadas.at(8), u"F04|9|25504.25|MXN|2");
    // The foreign legal entity: no representative, a foreign address.
    EXPECT_EQ(llamadas.at(9), u"F06|ACME TRADING, INC.|||");
    EXPECT_EQ(llamadas.at(11), u"F09|US|7135550100");
}

TEST_F(XmlCompQuinTest, AnEmptyQuarterConfirmedCallsOnlyTheFileAndTheReport)
{
    dialogos.esperaConfirma(true, QStringLiteral("¿ Desea generar el Archivo XML en ceros ?"));
    dialogos.esperaConfirma(false, QStringLiteral("se generó correctamente."));
    FocoXml foco{};
    // SetUp stores rows only for the fourth quarter, so the third is empty; once confirmed, the
    // file is made with F01, F02 and F10 and no operation.
    ASSERT_TRUE(GeneraXml(*dm, empresa(), 3, 2015, QDate(2016, 1, 20), dm->RutaArchTexto, foco));
    dialogos.verifica();
    EXPECT_EQ(llamadas, QStringList({"F01|CED_1234_3_2015.FD1", "F02|2015-3|01-002|89-1234", "F10"}));

    // Not confirmed: no call at all.
    llamadas.clear();
    dialogos.esperaConfirma(false, QStringLiteral("en ceros"));
    EXPECT_FALSE(GeneraXml(*dm, empresa(), 3, 2015, QDate(2016, 1, 20), dm->RutaArchTexto, foco));
    EXPECT_EQ(foco, FocoXml::Exporta);
    EXPECT_TRUE(llamadas.isEmpty());
}

TEST_F(PasoCompQuinTest, OurWriterMakesTheFixturesWellFormed)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    struct Caso
    {
        const char *muestra;
        QList<Fila> filas;
    };
    for (const Caso &caso :
         {Caso{"CED_1234_4_2015_ceros.FD1", {}}, Caso{"CED_1234_4_2015.FD1", FilasTrimestre(*dm, 4, 2015)}}) {
        SCOPED_TRACE(caso.muestra);
        TrevassoXml xml;
        int codigo = -1;
        QString texto;
        ASSERT_TRUE(EscribeXml(xml, empresa(), QString(), 4, 2015, carpeta.path(), caso.filas, codigo, texto))
            << codigo << " " << texto.toStdString();
        // Both cases write the same file name in the same folder, so each is compared before the
        // next one replaces it.
        const QString ruta = carpeta.archivo(QStringLiteral("CED_1234_4_2015.FD1"));
        EXPECT_EQ(leeArchivo(ruta), leeFixture(QString::fromLatin1(caso.muestra)));
        if (!xmllint.isEmpty())
            EXPECT_EQ(QProcess::execute(xmllint, {QStringLiteral("--noout"), ruta}), 0);
        else
            ADD_FAILURE() << "xmllint is missing (scripts/setup installs libxml2-utils)";
    }

    // A required value left empty: no file, the code and the text.
    QList<Fila> f = FilasTrimestre(*dm, 4, 2015);
    f[1].Divisa.clear();
    // The loop above left a file of this name in the first folder. A new, empty one is needed for
    // the check below that a failed write leaves no file.
    const QString carpetaNueva = carpeta.archivo(QStringLiteral("nueva"));
    QDir().mkpath(carpetaNueva);
    TrevassoXml xml;
    int codigo = 0;
    QString texto;
    EXPECT_FALSE(EscribeXml(xml, empresa(), QString(), 4, 2015, carpetaNueva, f, codigo, texto));
    EXPECT_EQ(codigo, TrevassoXml::DatoFaltante);
    // The text names the field, the call and the operation, so the user can find the row: 2015-2
    // is f[1].
    EXPECT_EQ(texto, u"Falta el dato \"divisa\" en \"AgregaOpDatosIni\" de la operación 2015-2.");
    EXPECT_FALSE(QFileInfo::exists(QDir(carpetaNueva).filePath(QStringLiteral("CED_1234_4_2015.FD1"))));
    f = FilasTrimestre(*dm, 4, 2015);
    // The rows are read again to get Divisa back. The escape ends at the J, which is not a
    // hexadecimal digit, so the street holds the single character 1, which XML 1.0 does not allow.
    f[0].Calle = QStringLiteral("AVENIDA\x01JUAREZ");
    TrevassoXml conControl;
    EXPECT_FALSE(EscribeXml(conControl, empresa(), QString(), 4, 2015, carpetaNueva, f, codigo, texto));
    EXPECT_EQ(codigo, TrevassoXml::DatoInvalido);
    TrevassoXml sinArchivo;
    // F10 on a writer that never got a file name from F01 fails with its own code.
    EXPECT_FALSE(sinArchivo.F10GeneraXML(codigo, texto));
    EXPECT_EQ(codigo, TrevassoXml::SinArchivo);
}

TEST(SelArchSuc, WithoutAPickerNothingIsChosenAndTheStandInAsksInTheFolder)
{
    // Starts with some text, to show that a request without a picker empties the path instead of
    // leaving the old one.
    QString ruta = QStringLiteral("x");
    EXPECT_FALSE(SelArchSuc::PideArchivo(QStringLiteral("/tmp"), SelArchSuc::ArchivoEnCarpeta,
                                         QStringLiteral("Paso_CED_*.csv"), ruta));
    EXPECT_TRUE(ruta.isEmpty());

    ScriptedDialogs dialogos;
    ScopedDialogService servicio(dialogos);
    SelArchSuc::PorDialogo selector;
    SelArchSuc::instala(&selector);
    dialogos.esperaArchivo(QStringLiteral("/datos/ArchTexto/PASO_CED_1_2_4_2015.CSV"));
    EXPECT_TRUE(SelArchSuc::PideArchivo(QStringLiteral("/datos/ArchTexto"), SelArchSuc::ArchivoEnCarpeta,
                                        QStringLiteral("Paso_CED_*.csv"), ruta));
    EXPECT_EQ(ruta, u"/datos/ArchTexto/PASO_CED_1_2_4_2015.CSV");
    // The pattern reaches the dialog as its filter, which is how the picker limits the list to
    // pass files.
    EXPECT_EQ(dialogos.registros().last().texto, u"Paso_CED_*.csv|Paso_CED_*.csv");
    // The picker is a local object here, so it has to be removed before the test ends.
    SelArchSuc::instala(nullptr);
}

// ---- the windows ----

TEST_F(CompQuinTest, WindowGathersShowsAndPrintsTheQuarter)
{
    operacion("00000001", "C", 1, QDate(2015, 12, 29), 600);
    operacion("00000002", "C", 4, QDate(2015, 12, 31), 1500.25);
    TfrmCompQuin w;
    // Must be set before FormShow, which derives the first period from it: 20 January 2016 opens
    // on January-March of 2016. Without it the result would depend on the day of the run.
    w.PonHoy(QDate(2016, 1, 20));
    // Replaces the opening of the folder with nothing, so the test starts no outside program.
    w.abreCarpeta = [](const QString &) {};
    ASSERT_TRUE(w.FormShow());
    EXPECT_EQ(w.cbPeriodo->currentText(), u"ENERO-MARZO");
    EXPECT_EQ(w.pnNomArch->text(), u"CED_1234_1_2016.FD1");
    EXPECT_EQ(w.pnNomArTemp->text(), u"Paso_CED_1234_1_1_2016.CSV");
    w.spYear->setValue(2015);
    // The list counts from 0, so index 3 is the fourth quarter. The file name is rebuilt on the
    // change, without any button.
    w.cbPeriodo->setCurrentIndex(3);
    EXPECT_EQ(w.pnNomArch->text(), u"CED_1234_4_2015.FD1");

    dialogos.esperaConfirma(true, QStringLiteral("TRIMESTRE INMEDIATO ANTERIOR"));
    w.btGeneraClick();
    dialogos.verifica();
    ASSERT_EQ(w.modelo()->rowCount(), 2);
    const auto celda = [&](int fila, int columna) { return w.modelo()->index(fila, columna).data().toString(); };
    // The name column joins the name and both surnames for a natural person; for the legal entity
    // below it shows the company name alone.
    EXPECT_EQ(QStringList({celda(0, 0), celda(0, 1), celda(0, 3), celda(0, 6), celda(0, 7)}),
              QStringList({"2015-1", "1", "1", "ANA MARIA PEÑA LOPEZ", "OK"}));
    EXPECT_EQ(celda(1, 6), u"ACME TRADING, INC.");

    // The layout is installed beside the data, as the installer puts it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/CompQuin.Rpt"),
                            dm->RutaBaseDatos + QStringLiteral("/CompQuin.Rpt")));
    dm->NombreEmpresaActiva = QStringLiteral("Casa Centro");
    // Has to be set before the click: with a path here the report goes to a PDF file that the test
    // can read.
    w.archivoPdf = carpeta.archivo(QStringLiteral("compquin.pdf"));
    w.btImprimirClick();
    ASSERT_TRUE(QFileInfo::exists(w.archivoPdf));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The text of the PDF is checked only where pdftotext is installed; elsewhere the test settles
    // for the file having been made.
    if (!pdftotext.isEmpty()) {
        QProcess p;
        p.start(pdftotext, {w.archivoPdf, QStringLiteral("-")});
        // The output is complete only once the process has ended; reading it earlier could give
        // part of the text.
        p.waitForFinished();
        const QString texto = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(texto.contains(u"Trimestre: OCTUBRE-DICIEMBRE de 2015.")) << texto.toStdString();
        EXPECT_TRUE(texto.contains(u"ACME TRADING, INC.")) << texto.toStdString();
    }
}

TEST_F(CompQuinTest, ErrorWindowShowsTheFailuresAndOnlyWarnsForTheGeneralPublic)
{
    // The failures are written straight to the table, without gathering, so the window can be
    // tried with a customer that a gathering of this data would not give, 10000000.
    ReglasCompQuin::GrabaFallas(*dm, {1, QStringLiteral("10000000"), 5, QStringLiteral("C")},
                                {{QStringLiteral("El País de Nacionalidad no es válido."), QStringLiteral("Clave")}});
    ReglasCompQuin::GrabaFallas(*dm, {1, QStringLiteral("00000003"), 6, QStringLiteral("C")},
                                {{QStringLiteral("La Calle tiene caracteres no válidos."), QStringLiteral("H6")}});
    TfrmErrCompQuin w;
    w.Prepara(4, 2015, QStringLiteral("Se presentaron los siguientes 2 errores"));
    EXPECT_EQ(w.windowTitle(), u"Errores en la Generación de la Información de Compras en Efectivo con USD");
    EXPECT_TRUE(w.Archivo().endsWith(u"/ArchTexto/Errs_CompsMayores_Suc_1_Trim_2015_4.csv"));
    ASSERT_EQ(w.modelo()->rowCount(), 2);
    EXPECT_EQ(w.modelo()->index(1, 1).data().toString(), u"Luis XXXX XXXX");
    EXPECT_EQ(w.modelo()->index(1, 3).data().toString(), u"-->");
    // Nothing has been selected by the test: Prepara leaves the window on the first failure and
    // shows its text.
    EXPECT_EQ(w.mmObservaciones->toPlainText(), u"El País de Nacionalidad no es válido.");
    // Acts on that first row, the general public, whose data can't be edited; so only a notice
    // appears.
    w.btLocalizaClick();
    EXPECT_TRUE(dialogos.mensajes().last().startsWith(u"No es posible Actualizar los datos\rde Usuario: "));
}

TEST_F(CompQuinTest, WindowWithoutItsWriterOrRegistrationClosesAtOnce)
{
    // A factory that gives no writer: FormShow must refuse before the user can gather anything.
    TrevassoFabrica::Pon([] { return std::unique_ptr<Trevasso>(); });
    {
        TfrmCompQuin w;
        EXPECT_FALSE(w.FormShow());
        EXPECT_TRUE(
            dialogos.mensajes().last().contains(u"No es posible cargar las funciones para generar los Archivos XML."));
    }
    // Puts the default writer back, both for the rest of this test and for later ones, since this
    // fixture doesn't reset the factory. The second window can then only be refused for its
    // registration.
    TrevassoFabrica::Pon({});
    // An empty text is refused just like the NULL tried in the opening test.
    ejecuta("UPDATE tEmpresa SET RegistroCC = '' WHERE NumEmp = 1");
    TfrmCompQuin w;
    EXPECT_FALSE(w.FormShow());
    EXPECT_TRUE(dialogos.mensajes().last().contains(u"No ha capturado el Registro del Centro Cambiario"));
}
