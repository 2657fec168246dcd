// The CFDI of a day's purchases and sales: the rows the hand-over writes for the generator, and
// the window running the real generator against the stamping provider's stand-in, with the
// mail to a local SMTP peer and a second computer kept out of the hand-over tables.

#include "caja_fixture.h"
#include "common/inifile.h"
#include "core/db/dberror.h"
#include "core/db/lease.h"
#include "einvoice/tests/pacprueba.h"
#include "interchange/envmail.h"
#include "platform/procesos.h"
#include "platform/tests/smtpprueba.h"
#include "till/selopcomprob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>

// The e-invoicing tests' certificate of the tax authority's test issuer (their header also
// prints texts for the failures, as the till's fixture does).
namespace PruebasCFDI {
// These are bare declarations; the definitions are linked in from the e-invoicing tests. A
// function renamed there, or given other parameters, shows up here as a link error and not as a
// compile error.
QString RutaCer();
QString RutaKey();
QString ClaveKey();
} // namespace PruebasCFDI

using namespace cajatest;
using EntregaFactura::ConceptoCFDI;
using EntregaFactura::DatosComprobante;

namespace {

// The operations, the window's date and the expected file names share this day. The texts
// "2024-03-05" and "05/03/2024" in the expectations repeat it by hand, so they must change with
// it.
const QDate kDia(2024, 3, 5); // a Tuesday

// Fixture for the rows alone: it prepares the issuer, the provider's account and two customers,
// writes one voucher to the hand-over tables and reads it back as text. SelOpComprobTest builds on
// it to run the window.
class EntregaFacturaTest : public CajaTest
{
protected:
    void SetUp() override
    {
        CajaTest::SetUp();
        // A skip or a fatal failure in the base set-up ends only that function, so it has to be
        // tested again here; otherwise the lines below would use a data module that may not be
        // ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Must differ from CAJA2, the name under which the last test takes the hand-over tables.
        dm->NombreComputadora = QStringLiteral("CAJA1");
        dm->Pref.ArchivoCertifDig = PruebasCFDI::RutaCer();
        dm->Pref.KeyCertifDig = PruebasCFDI::RutaKey();
        dm->Pref.PassCert = PruebasCFDI::ClaveKey();
        dm->Pref.UsrPAC = QStringLiteral("usuario.demo");
        dm->Pref.CvePAC = QStringLiteral("clave.demo");
        // With 0 the rows carry the test issuer's RFC, EKU9003173C9, whatever tEmpresa holds;
        // ServidorRealYSucursal sets 1 and expects the company's own.
        dm->Pref.CFDIServerRoP = 0;
        // Comes out as bTimbrar = 1. SinTimbrarYReceptorIncompleto sets it to 0 and expects no
        // request to the provider.
        dm->Pref.CFDIUsarPAC = 1;
        // The general public has no RFC in its row, yet the voucher must carry XAXX010101000, so
        // that value has to come from the code under test.
        inserta(QStringLiteral("tCliente"), {{"NumEmp", 1},
                                             {"ClaveCliente", "10000000"},
                                             {"Nombre", "PUBLICO EN GENERAL"},
                                             {"ClaveNacion", "100"},
                                             {"ClaveSector", "1"},
                                             {"ClaveRiesgo", "100"}});
        // The apostrophe must survive both the SQL and the XML. The address is complete because a
        // customer lacking part of it is refused, as a later test shows by emptying NumExt. City
        // 0002 reads back as ZAPOPAN.
        inserta(QStringLiteral("tCliente"), {{"NumEmp", 1},
                                             {"ClaveCliente", "00000123"},
                                             {"Nombre", "JUAN"},
                                             {"ApellidoPaterno", "O'BRIEN"},
                                             {"RFC", "OIBJ800101AB1"},
                                             {"Domicilio", "AV. VALLARTA"},
                                             {"NumExt", "10"},
                                             {"Colonia", "CENTRO"},
                                             {"ClaveCiudad", "0002"},
                                             {"CP", "45000"},
                                             {"EMail", "juan@example.com"},
                                             {"ClaveNacion", "100"},
                                             {"ClaveSector", "1"},
                                             {"ClaveRiesgo", "100"}});
    }

    // Builds one operation whose amount is quantity times rate: by default 100 x 17.5 = 1750. The
    // description is that of a purchase even in the sales cases, where the global voucher is
    // expected to say "Venta" instead.
    static ConceptoCFDI concepto(int folio, double cantidad = 100, double cotizacion = 17.5)
    {
        return {folio, cantidad, QStringLiteral("Compra Dólar Americano"), cotizacion, cantidad * cotizacion};
    }

    // The header and concept rows written for the voucher, read back as "column=value" texts.
    QMap<QString, QString> escribe(const DatosComprobante &d, int folio = 1)
    {
        const db::Database bd = dm->dbMain();
        // Joins the voucher's data with the issuer's from the data module, so settings and
        // tEmpresa must be in place before this call.
        const EntregaFactura::RCR_DatosCFDI r = EntregaFactura::PonDatosEmisor(*dm, d, folio);
        // One test calls this helper several times on the same database. Without emptying both
        // tables, the rows of an earlier case would be read back into the map of the next one.
        EXPECT_TRUE(EntregaFactura::BorraTabla(bd, QStringLiteral("tStrucFact")));
        EXPECT_TRUE(EntregaFactura::BorraTabla(bd, QStringLiteral("tConFact")));
        for (const ConceptoCFDI &c : r.conceptos)
            EntregaFactura::InsertaFila(bd, QStringLiteral("tConFact"), EntregaFactura::FilaConcepto(c, r.global()));
        EntregaFactura::InsertaFila(bd, QStringLiteral("tStrucFact"), EntregaFactura::FilaEstructura(1, r));
        QMap<QString, QString> m;
        // Reads each row into the map under lower-case column names, so the lookup does not depend
        // on the case the driver reports. NULL becomes "(nulo)", which keeps it apart from an
        // empty text.
        const auto lee = [&](const QString &sql, const QString &prefijo) {
            bd.forEach(sql, {}, [&](const QSqlQuery &q) {
                const QSqlRecord rec = q.record();
                // With a prefix, the key starts with the prefix and the row's first column: the
                // concept of receipt 7 gives keys such as "c7.dcantidad". This relies on the
                // receipt number being the first column of tConFact.
                const QString clave = prefijo.isEmpty() ? QString() : prefijo + q.value(0).toString() + u'.';
                for (int i = 0; i < rec.count(); ++i)
                    m.insert(clave + rec.fieldName(i).toLower(),
                             q.value(i).isNull() ? QStringLiteral("(nulo)") : q.value(i).toString());
            });
        };
        lee(QStringLiteral("SELECT * FROM tStrucFact"), {});
        lee(QStringLiteral("SELECT * FROM tConFact ORDER BY sTicket"), QStringLiteral("c"));
        return m;
    }
    // Compares just the columns listed in the case, so a case states only what matters to it. A
    // column missing from the rows shows as "(falta)", distinct from NULL and from an empty text.
    static void revisa(const QMap<QString, QString> &filas, const QMap<QString, QString> &esperado)
    {
        for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
            EXPECT_EQ(filas.value(it.key().toLower(), QStringLiteral("(falta)")), it.value()) << it.key().toStdString();
    }
};

// What reaches the generator, column by column: the general public's single operation is a
// normal voucher; three of a closed day make a global one; the zero date is never NULL; both
// password columns stay empty; a name with an apostrophe is stored unchanged.
TEST_F(EntregaFacturaTest, FilasDeLaEntrega)
{
    // One voucher with the last closed day it is written under. An empty closing date means that
    // no day has been closed.
    struct Caso
    {
        const char *nombre;
        DatosComprobante datos;
        QDate cierre;
        QMap<QString, QString> esperado;
    };
    DatosComprobante uno{"C", kDia, "10000000", true, {}, {concepto(7)}};
    // The subtotal adds the three amounts: 100 x 17.5 + 10 x 18 + 1 x 20.5 = 1750 + 180 + 20.5 =
    // 1950.5.
    DatosComprobante tres{"V",
                          kDia,
                          "10000000",
                          true,
                          "Operaciones registradas dentro de los Recibos del 7 al 9",
                          {concepto(7), concepto(8, 10, 18), concepto(9, 1, 20.5)}};
    // The false is the cash flag: this single operation expects fpFormaPago 1, where the two cases
    // with true in that place do not get it.
    DatosComprobante cliente{"C", kDia, "00000123", false, "Operación registrada en el Recibo 7", {concepto(7)}};
    // Expected values are the texts QVariant gives: 17.5 without trailing zeros, dates in ISO
    // form. A single operation keeps its quantity and rate (100 and 17.5). In the global voucher
    // each operation becomes one unit worth its whole amount, so receipt 8, 10 at 18, is expected
    // as quantity 1 and unit value 180, identified by its receipt number.
    const QList<Caso> casos = {
        {"una del público en general",
         uno,
         {},
         {{"bFactGlobal", "0"},
          {"sReNombre", "PUBLICO EN GENERAL"},
          {"sReRFC", "XAXX010101000"},
          {"c7.cveClaveProdServ", "20"},
          {"c7.cuClaveUnidad", "3"},
          {"c7.dCantidad", "100"},
          {"c7.dValorUnitario", "17.5"},
          {"c7.sNoIdentificacion", ""},
          {"c7.sDescripcion", "Compra Dólar Americano"},
          {"c7.dTasaOCuota", "0"},
          {"c7.tfTipoFactor", "2"},
          {"fpFormaPago", "0"},
          {"sSerie", "S1-C"},
          {"lFolio", "1"},
          {"sNombreArchXLM", "CFDI_S1-C_1_Ops_2024-03-05"},
          {"bTavrin_Procesado", "0"},
          {"dtTavrin_FechaProceso", "1899-12-30"},
          {"sClavePriv", ""},
          {"sClave", ""},
          {"sUsuario", "usuario.demo"},
          {"sRFC", "EKU9003173C9"},
          {"sEmRFC", "EKU9003173C9"},
          {"dtoTipoOperacion", "0"},
          {"sTavrin_CveClte", "10000000"},
          {"dTavrin_Subtotal", "1750"},
          {"bTimbrar", "1"},
          {"sObservaciones", "Operaciones del día: 05/03/2024, "},
          {"bEsSucursal", "0"},
          {"bExpEnDomEm", "1"},
          {"sExpDirCalle", ""},
          {"sExpDirNoExt", ""},
          {"sExpDirColonia", ""},
          {"sExpDirLocalidad", ""},
          {"sExpDirMunicipio", ""},
          {"sExpDirCP", ""},
          {"leLugarExpedicion", "44100"},
          {"sEmDirLocalidad", "GUADALAJARA"},
          {"sRegimen", "601"},
          {"usUsoCFDI", "21"},
          {"sCFDI_UUID", ""},
          {"bCFDI_Exito", "0"},
          {"sCFDI_Error", ""},
          {"sCFDI_Msj", ""},
          {"sTavrin_UserName", "CAJ1"}}},
        {"tres de un día cerrado",
         tres,
         kDia,
         {{"bFactGlobal", "1"},
          {"sReNombre", ""},
          {"sReRFC", "XAXX010101000"},
          {"c8.cveClaveProdServ", "0"},
          {"c8.cuClaveUnidad", "2"},
          {"c8.dCantidad", "1"},
          {"c8.dValorUnitario", "180"},
          {"c8.sNoIdentificacion", "8"},
          {"c8.sDescripcion", "Venta"},
          {"c9.dValorUnitario", "20.5"},
          {"sSerie", "S1-V"},
          {"dtoTipoOperacion", "1"},
          {"bTavrin_Procesado", "1"},
          {"dtTavrin_FechaProceso", "2024-03-05"},
          {"dTavrin_Subtotal", "1950.5"},
          {"sObservaciones",
           "Operaciones del día: 05/03/2024, Operaciones registradas dentro de los Recibos del 7 al 9"}}},
        {"un cliente con apóstrofo y sin efectivo",
         cliente,
         {},
         {{"bFactGlobal", "0"},
          {"sReNombre", "JUAN O'BRIEN"},
          {"sReRFC", "OIBJ800101AB1"},
          {"sReDirCalle", "AV. VALLARTA"},
          {"sReDirLocalidad", "ZAPOPAN"},
          {"sReDirMunicipio", "ZAPOPAN"},
          {"sReDirCP", "45000"},
          {"fpFormaPago", "1"},
          {"sTavrin_CveClte", "00000123"}}},
    };
    for (const Caso &c : casos) {
        // Adds the case's name to a failure, since the same checks run for each row of the table.
        SCOPED_TRACE(c.nombre);
        // Set before the rows are built, because it decides the processed columns: with kDia
        // closed they read 1 and 2024-03-05, and with no closing date 0 and 1899-12-30.
        dm->FechaUltCierre = c.cierre;
        revisa(escribe(c.datos), c.esperado);
    }
}

// With the production server the company's RFC goes (cut to 13); a branch address is where the
// voucher is issued; two operations without cash still pay in cash.
TEST_F(EntregaFacturaTest, ServidorRealYSucursal)
{
    dm->Pref.CFDIServerRoP = 1;
    // The RFC given has 15 characters, so the cut to 13 is visible: CCD010101AB1XYZ must come out
    // as CCD010101AB1X. The branch's postal code, 45010, differs from the 44100 that the first
    // test expects for the company, which shows whose address was taken.
    dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET RFC = ?, DomSuc1 = ?, NExtSuc = ?, DomSuc2 = ?, "
                                     "CveCiudSuc = ?, CodPostSuc = ? WHERE NumEmp = 1"),
                      {"CCD010101AB1XYZ", "AV. PATRIA", "77", "JARDINES", "0002", "45010"});
    // The cash flag is false here, as for the customer in the previous test, but with two
    // operations fpFormaPago must still be 0.
    revisa(escribe({"C", kDia, "10000000", false, {}, {concepto(1), concepto(2)}}), {{"sRFC", "CCD010101AB1X"},
                                                                                     {"sEmRFC", "CCD010101AB1X"},
                                                                                     {"bSvrReal", "1"},
                                                                                     {"bEsSucursal", "1"},
                                                                                     {"bExpEnDomEm", "0"},
                                                                                     {"sExpDirCalle", "AV. PATRIA"},
                                                                                     {"sExpDirLocalidad", "ZAPOPAN"},
                                                                                     {"sExpDirMunicipio", "ZAPOPAN"},
                                                                                     {"leLugarExpedicion", "45010"},
                                                                                     {"fpFormaPago", "0"}});
}

// Each company and type has its own series of folios; a value longer than its column fails the
// insert instead of being cut.
TEST_F(EntregaFacturaTest, FoliosPorEmpresaYTipoYValoresLargos)
{
    // Each row shares only one part of the key with company 3, type V. A search by company alone
    // would answer 18 and one by type alone 41; the right answer is 1, the first folio of a series
    // with no vouchers yet.
    inserta(QStringLiteral("tFacturas"), {{"NumEmp", 3}, {"Tipo", "C"}, {"Folio", 17}});
    inserta(QStringLiteral("tFacturas"), {{"NumEmp", 1}, {"Tipo", "V"}, {"Folio", 40}});
    EXPECT_EQ(EntregaFactura::DameSigFolio(dm->dbMain(), 3, "V"), 1);
    // The last folio registered for this company and type is 17, and the next one is 17 + 1.
    EXPECT_EQ(EntregaFactura::DameSigFolio(dm->dbMain(), 3, "C"), 18);
    EXPECT_EQ(EntregaFactura::Serie(3, "V"), "S3-V");
    EXPECT_EQ(EntregaFactura::NombreArchivo(3, "C", 17, QDate(2020, 2, 1)), "CFDI_S3-C_17_Ops_2020-02-01");

    // The files' folder is among the header's values, and 260 characters do not fit its column.
    // The error is therefore expected from tStrucFact, after the concept row has gone in.
    dm->RutaArchivosCFDI = QString(260, u'a');
    // Caught by hand so that the kind and the table of the error can be checked as well as its
    // type.
    try {
        escribe({"C", kDia, "10000000", true, {}, {concepto(1)}});
        // Reached only if the insert accepted the long value.
        ADD_FAILURE() << "un valor largo debe fallar";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.kind(), db::DbErrorKind::InvalidValue);
        EXPECT_EQ(e.table(), "tStrucFact");
    }
}

// The opening checks, in their order: each missing datum names itself, the branch's only when
// the company has a branch address.
TEST_F(EntregaFacturaTest, DatosDelEmisorEnSuOrden)
{
    // One datum to empty and the message that must then come first.
    struct Paso
    {
        const char *columna; // emptied in tEmpresa, or a setting
        QString mensaje;     // how the message begins
    };
    // The branch data are checked only when DomSuc1 is filled, so the branch needs a full address
    // before its steps can run.
    dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET DomSuc1 = 'AV. PATRIA', NExtSuc = '7', DomSuc2 = 'CENTRO', "
                                     "CveCiudSuc = '0002', CodPostSuc = '45010' WHERE NumEmp = 1"));
    // The steps run from the last check to the first, and nothing emptied is filled in again. Each
    // new gap must therefore be reported ahead of those already there: at the third step
    // CodPostSuc, CveCiudSuc and DomSuc2 are all missing and the message must be about DomSuc2. A
    // check moved out of its place breaks a step.
    const QList<Paso> pasos = {
        {"CodPostSuc", "Debe registrar el Código Postal de la Sucursal."},
        {"CveCiudSuc", "Debe registrar la Ciudad de la Sucursal."},
        {"DomSuc2", "Debe registrar la Colonia de la Sucursal."},
        {"NExtSuc", "Debe registrar el Número Exterior de la Sucursal."},
        {"FechaRegistro", "Debe registrar la Fecha del Número de Registro del C.C."},
        {"RegistroCC", "Debe registrar el Número de Registro del C.C."},
        {"CodigoPostal", "Debe registrar el Código Postal de la Empresa."},
        {"ClaveCiudad", "Debe registrar la Ciudad de la Empresa."},
        {"Direccion2", "Debe registrar la Colonia de la Empresa."},
        {"NumExt", "Debe registrar el Número Exterior de la Empresa."},
        {"Direccion1", "Debe registrar la Calle o Avenida de la Empresa."},
        {"RFC", "Debe registrar el R.F.C. de la Empresa."},
        {"PassCert", "Debe registrar la Contraseña del Certificado Digital."},
        {"KeyCertifDig", "Debe registrar la Carpeta y el Nombre del Archivo de la Llave del Certificado."},
        {"ArchivoCertifDig", "Debe registrar la Carpeta y el Nombre del Archivo del Certificado Digital."},
    };
    // Starting point: with everything filled there is no message, so each later message is due to
    // the steps.
    EXPECT_EQ(EntregaFactura::FaltaDatoEmisor(*dm), "");
    for (const Paso &p : pasos) {
        SCOPED_TRACE(p.columna);
        const QString columna = QString::fromLatin1(p.columna);
        // Three of the data are settings held in memory and the rest are columns of tEmpresa. A
        // column name cannot be a bound parameter, so it is put into the SQL text; the names come
        // from the table above.
        if (columna == u"PassCert")
            dm->Pref.PassCert.clear();
        else if (columna == u"KeyCertifDig")
            dm->Pref.KeyCertifDig.clear();
        else if (columna == u"ArchivoCertifDig")
            dm->Pref.ArchivoCertifDig.clear();
        else
            dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET %1 = NULL WHERE NumEmp = 1").arg(columna));
        EXPECT_TRUE(EntregaFactura::FaltaDatoEmisor(*dm).startsWith(p.mensaje))
            << EntregaFactura::FaltaDatoEmisor(*dm).toStdString();
    }
    // Without a branch address its data are not asked.
    dm->Pref.ArchivoCertifDig = dm->Pref.KeyCertifDig = dm->Pref.PassCert = QStringLiteral("x");
    // The company's data are filled again but the other branch columns stay NULL from the loop. An
    // empty answer thus shows that DomSuc1 alone decides whether the branch is checked.
    dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET RFC = 'A', Direccion1 = 'B', NumExt = '1', Direccion2 = 'C', "
                                     "ClaveCiudad = '0001', CodigoPostal = '44100', RegistroCC = '1', FechaRegistro = "
                                     "'2020-01-01', DomSuc1 = NULL WHERE NumEmp = 1"));
    EXPECT_EQ(EntregaFactura::FaltaDatoEmisor(*dm), "");
}

// The window against the real generator, its provider on a local server.
class SelOpComprobTest : public EntregaFacturaTest
{
protected:
    // Lays out a program folder with the generator, its settings and its passwords, then points
    // the till's mail to the local server. The two servers are members, so they already exist when
    // this runs.
    void SetUp() override
    {
        EntregaFacturaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Without its servers no test here means anything, so a server that did not start ends the
        // set-up with its own error text.
        ASSERT_TRUE(pac.iniciado()) << pac.error().toStdString();
        ASSERT_TRUE(smtp.iniciado()) << smtp.error().toStdString();
        // Copies are used, so a test may delete the generator, as the last one does, without
        // touching the built program.
        for (const auto &[origen, nombre] :
             {std::pair{TAVRIN_CFDITAVRIN, "CFDITavrin"}, std::pair{TAVRIN_LIBQUELVAR, "libQuelvar.so"}})
            ASSERT_TRUE(QFile::copy(QString::fromUtf8(origen), programa() + QString::fromUtf8(nombre)));
        Procesos::setCarpetaPrograma(programa());
        // The generator reads this file from its own folder. The three pauses go to zero so that a
        // run does not wait on them.
        TIniFile propio(programa() + QStringLiteral("CFDITavrin.INI"));
        for (const char *pausa : {"Inicio", "Cierre", "Pasos"})
            propio.WriteInteger(QStringLiteral("Pausas"), QString::fromLatin1(pausa), 0);
        // The last argument is the provider's time-out in seconds. 20 leaves room for a normal
        // answer; the time-out test writes the file again with 1.
        pac.escribeIni(programa() + QStringLiteral("CFDITavrin.INI"), 20);
        // The password columns of the hand-over row stay empty, so both secrets have to be stored
        // this way for the generator to find them. GeneraTimbraYEnvia checks that clave.demo
        // reaches the provider.
        dm->GrabaClaveProtegida(QStringLiteral("PassCert"), PruebasCFDI::ClaveKey());
        dm->GrabaClaveProtegida(QStringLiteral("CvePAC"), QStringLiteral("clave.demo"));
        // Default behaviour for the tests: stamp with a fixed UUID, which the expected register
        // rows repeat. A test that needs another answer sets its own mode.
        pac.ponModo({{"modo", "timbra"}, {"uuid", kUUID}});

        dm->Pref.DirMail = QStringLiteral("caja@example.com");
        dm->Pref.SMTPDir = QStringLiteral("127.0.0.1");
        // Taken from the running server, so smtp must have started before this line.
        dm->Pref.PortDir = smtp.puertoTexto();
        dm->Pref.PassFrom = QStringLiteral("secreto");
        dm->Pref.eMailCFDI = QStringLiteral("facturas@example.com");
        const ConfigCorreo config{dm->Pref.DirMail, dm->Pref.SMTPDir, dm->Pref.PortDir, dm->Pref.PassFrom};
        // The lambda holds its own copy of the configuration, since it is called after this
        // function has returned.
        TfrmEnviaMail::PonFuenteConfig([config] { return config; });
        // Stands in for the application's link to the mail window, so the window under test sends
        // through the real TfrmEnviaMail to the local server.
        EnlacesFacturacion::actuales().enviaCorreo =
            [](const QString &titulo, const QString &remitente, const QString &servidor, const QString &password,
               const QString &destinatarios, const QString &asunto, const QString &adjunto1, const QString &adjunto2,
               const QStringList &cuerpo) {
                return (new TfrmEnviaMail)
                    ->EnviaCorreo(titulo, remitente, servidor, password, destinatarios, asunto, adjunto1, adjunto2,
                                  false, false, cuerpo);
            };
    }
    void TearDown() override
    {
        // The links and the mail configuration are shared by the whole process. Some tests install
        // lambdas that refer to their local variables, which would be dead by the next test if the
        // links were left in place.
        EnlacesFacturacion::actuales() = {};
        TfrmEnviaMail::PonFuenteConfig({});
        EntregaFacturaTest::TearDown();
    }

    // Registers one operation on kDia; by default a purchase by the general public, the case that
    // needs no customer data.
    void operacion(int folio, const QString &cliente = QStringLiteral("10000000"), const QString &tipo = "C")
    {
        registra({{"Tipo", tipo}, {"Folio", folio}, {"ClaveCliente", cliente}, {"Fecha", kDia}});
    }
    // Opens the window as an officer would have it after typing the day. ponFecha only sets the
    // date, and the tests follow it with edFechaExit, the handler for leaving the field, to have
    // the day's operations listed.
    std::unique_ptr<TfrmSelOpComprob> abre()
    {
        auto w = std::make_unique<TfrmSelOpComprob>();
        w->show();
        QCoreApplication::processEvents();
        w->ponFecha(kDia);
        w->edFechaExit();
        return w;
    }
    // Puts the whole register into one text, a "column|column;" group per row. A single comparison
    // then checks both the content and the number of rows, and an empty text means that nothing
    // was registered.
    QString factura()
    {
        QString r;
        dm->dbMain().forEach(QStringLiteral("SELECT NumEmp, Tipo, Folio, CFDI_UUID, ClaveCliente, Procesado, "
                                            "FechaProceso, SubTotal FROM tFacturas"),
                             {}, [&](const QSqlQuery &q) {
                                 QStringList c;
                                 // The 8 must match the number of columns in the SELECT above.
                                 for (int i = 0; i < 8; ++i)
                                     c << q.value(i).toString();
                                 r += c.join(u'|') + u';';
                             });
        return r;
    }
    // Counts both hand-over tables together; as neither count can be negative, 0 means both are
    // empty.
    qint64 filasEntrega() { return cuenta(QStringLiteral("tStrucFact")) + cuenta(QStringLiteral("tConFact")); }
    QString xml(const QString &nombre) const
    {
        // A file that cannot be opened gives an empty text, so a missing XML fails the caller's
        // contains() check.
        QFile f(dm->RutaArchivosCFDI + u'/' + nombre + QStringLiteral(".xml"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    const QString kUUID = QStringLiteral("5D6E7F80-1111-4222-8333-944455556666");
    ServidorPacPrueba pac;
    // The account and password the server is built with must equal DirMail and PassFrom in SetUp.
    ServidorSmtpPrueba smtp{{QStringLiteral("caja@example.com"), QStringLiteral("secreto"), {}, {}}};
};

// A customer's purchase: the generator stamps it, registers and marks it; the files lie in
// "Archivos CFDI", both go by mail to the customer and the house's address, the operation
// leaves the pending list and the hand-over tables are empty again.
TEST_F(SelOpComprobTest, GeneraTimbraYEnvia)
{
    operacion(7, QStringLiteral("00000123"));
    auto w = abre();
    // Fatal because the rest needs that one operation; the dialogs shown so far are printed, as
    // they usually tell why the list is empty.
    ASSERT_EQ(w->listas().pendientes().recordCount(), 1) << dialogos.textos().join(u'|').toStdString();
    w->btAddClick();
    // The second press finds nothing left to add: the count must stay at 1 and the total at one
    // operation's 1750.
    w->btAddClick();
    EXPECT_EQ(w->numero(), 1);
    EXPECT_EQ(w->txTotImp->text(), "$1,750.00");
    // The answer is prepared before the press, because the dialog opens and is answered inside
    // btImprimirClick.
    dialogos.esperaConfirma(true, QStringLiteral("Se va a generar el Comprobante del Folio: 7 de Compra\rdel "));
    w->btImprimirClick();

    EXPECT_EQ(dialogos.mensajes().last(),
              "Se generó correctamente el CFDI de\rCompra de Divisas\r\rSi necesita cancelarlo deberá utilizar la "
              "opción:\r\"Cancelación de CFDI\"\rdel Menú \"Procesos\".");
    // Reads as company 1, purchase, folio 1, the UUID, the customer, not processed, the zero date
    // and the subtotal. The day is not closed, hence 0 and 1899-12-30.
    EXPECT_EQ(factura(), "1|C|1|" + kUUID + "|00000123|0|1899-12-30|1750;");
    const QString nombre = QStringLiteral("CFDI_S1-C_1_Ops_2024-03-05");
    // Inside an attribute in double quotes, XML allows the apostrophe as it is or as an entity, so
    // either form is accepted.
    EXPECT_TRUE(xml(nombre).contains(QStringLiteral("O'BRIEN")) ||
                xml(nombre).contains(QStringLiteral("O&apos;BRIEN")));
    EXPECT_TRUE(QFile::exists(dm->RutaArchivosCFDI + u'/' + nombre + ".pdf"));
    // The movement is marked with the voucher's type and folio, which is what takes it off the
    // pending list.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("TipoComprob = 'C' AND FolioComprob = 1")), 1);
    EXPECT_EQ(w->listas().pendientes().recordCount(), 0);
    EXPECT_EQ(filasEntrega(), 0);
    const auto peticiones = pac.peticiones();
    // Checked as fatal so that first() is not called on an empty list.
    ASSERT_EQ(peticiones.size(), 1);
    EXPECT_EQ(peticiones.first()["campos"].toObject()["Password"].toString(), "clave.demo");

    const QList<QJsonObject> correos = smtp.mensajes();
    ASSERT_EQ(correos.size(), 1);
    // The checks read the raw message, where the recipients and the names of both attachments can
    // be looked up as plain text.
    const QString crudo = QString::fromUtf8(smtp.crudo(0));
    EXPECT_TRUE(crudo.contains("juan@example.com"));
    EXPECT_TRUE(crudo.contains("facturas@example.com"));
    EXPECT_TRUE(crudo.contains(nombre + ".xml"));
    EXPECT_TRUE(crudo.contains(nombre + ".pdf"));
}

// A provider that answers in a hostile way: another voucher than the one sent (one value
// changed, the seal and totals kept), a folio fiscal not of the authority's shape, two stamps,
// a server failure, an unreadable answer. Nothing is registered or marked, the operation stays
// pending, the hand-over tables are empty again, and the officer is told the code.
TEST_F(SelOpComprobTest, RespuestasHostilesNoRegistranNada)
{
    // Builds a mode that stamps and then replaces a pattern in the answer. \g<1> puts back the
    // captured start of the element so that only the value changes. The long form matters for the
    // quantity: \1 followed by the digit 1 would be read as group 11.
    const auto reemplaza = [](const char *patron, const char *texto) {
        return QJsonObject{{"modo", "timbra"}, {"reemplaza", QJsonArray{QJsonArray{patron, texto}}}};
    };
    struct Caso
    {
        const char *nombre;
        QJsonObject modo;
        const char *codigo;
    };
    // Code 103 is expected for a voucher that differs from the one sent, 104 for a UUID of the
    // wrong shape and 105 for a second stamp. The UUID with an apostrophe keeps the normal 36
    // characters, so a check of the length alone would let it through.
    const Caso casos[] = {
        {"folio", {{"modo", "timbra"}, {"cambia", QJsonObject{{"Folio", "999"}}}}, "FE-PAC-103"},
        {"fecha", {{"modo", "timbra"}, {"cambia", QJsonObject{{"Fecha", "2019-01-01T00:00:00"}}}}, "FE-PAC-103"},
        {"nombre del receptor", reemplaza(R"((<cfdi:Receptor\b[^>]*?\sNombre=")[^"]*")", R"(\g<1>OTRA PERSONA")"),
         "FE-PAC-103"},
        {"RFC del receptor", reemplaza(R"((<cfdi:Receptor\b[^>]*?\sRfc=")[^"]*")", R"(\g<1>XEXX010101000")"),
         "FE-PAC-103"},
        {"descripción", reemplaza(R"((<cfdi:Concepto\b[^>]*?\sDescripcion=")[^"]*")", R"(\g<1>Otro concepto")"),
         "FE-PAC-103"},
        {"cantidad", reemplaza(R"((<cfdi:Concepto\b[^>]*?\sCantidad=")[^"]*")", R"(\g<1>1")"), "FE-PAC-103"},
        {"tipo de operación", reemplaza(R"(tipoOperacion="compra")", R"(tipoOperacion="venta")"), "FE-PAC-103"},
        {"UUID de 60", {{"modo", "timbra"}, {"uuid", QString(60, u'A')}}, "FE-PAC-104"},
        {"UUID de 300", {{"modo", "timbra"}, {"uuid", QString(300, u'B')}}, "FE-PAC-104"},
        {"UUID con apóstrofo", {{"modo", "timbra"}, {"uuid", "5D6E7F80-1111-4222-8333-9444'5556666"}}, "FE-PAC-104"},
        {"dos timbres", {{"modo", "timbra"}, {"timbres", 2}}, "FE-PAC-105"},
        {"HTTP 500", {{"modo", "falla"}, {"texto", "Error interno"}}, "PACDF-(ERRD-01)"},
        {"respuesta ilegible", {{"modo", "resultado"}, {"texto", "-1|<html><body>Error</body></html>"}}, "FE-CER-107"},
    };
    // One operation serves all the cases. That works only because each case must leave it pending;
    // a case that registered it would make the following ones fail too.
    operacion(7, QStringLiteral("00000123"));
    auto w = abre();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        pac.ponModo(c.modo);
        // The day is read again in each round, so the operation starts from the pending list and
        // btAddClick has something to add.
        w->ponFecha(kDia);
        w->edFechaExit();
        w->btAddClick();
        dialogos.esperaConfirma(true, QStringLiteral("Se va a generar el Comprobante del Folio: 7 de Compra"));
        w->btImprimirClick();
        const QString mensaje = dialogos.mensajes().last();
        // The code is looked up with its surrounding text, "Error ... | ", so that it is matched
        // whole and in its place.
        EXPECT_TRUE(mensaje.contains(QStringLiteral("Error ") + QString::fromUtf8(c.codigo) + QStringLiteral(" | ")))
            << mensaje.toStdString();
        EXPECT_TRUE(mensaje.endsWith("No se generó el CFDI.")) << mensaje.toStdString();
        EXPECT_EQ(factura(), "");
        // No movement may carry a voucher's folio, whatever its type.
        EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("FolioComprob <> 0")), 0);
        EXPECT_EQ(w->listas().pendientes().recordCount(), 1);
        EXPECT_EQ(filasEntrega(), 0);
        // The name has folio 1 in every round: nothing is registered, so the next folio does not
        // advance.
        EXPECT_FALSE(QFile::exists(dm->RutaArchivosCFDI + QStringLiteral("/CFDI_S1-C_1_Ops_2024-03-05.xml")));
    }
}

// The provider stamps but answers after the time-out; the retry of the same operation sends the
// very voucher sent before, so the provider has received one voucher, which is registered once.
TEST_F(SelOpComprobTest, TiempoAgotadoYReintentoDanUnSoloComprobante)
{
    // Replaces the 20 seconds of SetUp with 1, while the provider below waits 3, so the generator
    // gives up first.
    pac.escribeIni(programa() + QStringLiteral("CFDITavrin.INI"), 1);
    pac.ponModo({{"modo", "cuelga"}, {"segundos", 3}});
    operacion(7, QStringLiteral("00000123"));
    auto w = abre();
    w->btAddClick();
    dialogos.esperaConfirma(true);
    w->btImprimirClick();
    EXPECT_TRUE(dialogos.mensajes().last().contains("Error PACDF-(ERRD-01) | "))
        << dialogos.mensajes().last().toStdString();
    EXPECT_EQ(factura(), "");
    // From the till's side the operation has no voucher yet, even though the provider may have
    // stamped it, so it must be there to be tried again.
    EXPECT_EQ(w->listas().pendientes().recordCount(), 1);

    // From here the provider answers at once; the day is then read again and the same operation
    // added.
    pac.ponModo({{"modo", "timbra"}, {"uuid", kUUID}});
    w->ponFecha(kDia);
    w->edFechaExit();
    w->btAddClick();
    dialogos.esperaConfirma(true);
    w->btImprimirClick();
    EXPECT_TRUE(dialogos.mensajes().last().startsWith("Se generó correctamente el CFDI de"))
        << dialogos.mensajes().last().toStdString();
    EXPECT_EQ(factura(), "1|C|1|" + kUUID + "|00000123|0|1899-12-30|1750;");
    const auto peticiones = pac.peticiones();
    ASSERT_EQ(peticiones.size(), 2);
    // The whole XML is compared. A voucher built anew could differ, for instance in its time of
    // issue, and the provider would then hold two vouchers for one operation.
    EXPECT_EQ(peticiones[1]["campos"].toObject()["XML"], peticiones[0]["campos"].toObject()["XML"]);
}

// The customer dialog starts on the operation's customer and the voucher's day; the voucher
// goes to the customer it returns, and a cancelled dialog stops before anything is written.
TEST_F(SelOpComprobTest, ElReceptorEsElQueDevuelveElDialogo)
{
    QStringList propuestos;
    // Empty stands for a cancelled dialog. The link captures it by reference, so giving it a value
    // later changes the answer without installing the link again.
    std::optional<QString> elegido;
    EnlacesFacturacion::actuales().eligeReceptor = [&](QWidget *, const QString &clave, const QDate &fecha) {
        propuestos << clave + u'|' + fecha.toString(Qt::ISODate);
        return elegido;
    };
    operacion(7);
    auto w = abre();
    w->btAddClick();
    // No confirmation is prepared for this press: the cancelled dialog must stop the work before
    // the question is asked.
    w->btImprimirClick();
    EXPECT_EQ(propuestos, QStringList{"10000000|2024-03-05"});
    EXPECT_EQ(factura(), "");
    EXPECT_EQ(filasEntrega(), 0);
    EXPECT_TRUE(pac.peticiones().isEmpty());
    // After cancelling, the button still works and the operation is still selected, so the officer
    // can press again at once. The second half relies on this and adds nothing.
    EXPECT_TRUE(w->btImprimir->isEnabled());
    EXPECT_EQ(w->listas().seleccionadas().recordCount(), 1);

    elegido = QStringLiteral("00000123");
    dialogos.esperaConfirma(true, QStringLiteral("Se va a generar el Comprobante del Folio: 7 de Compra"));
    w->btImprimirClick();
    // The operation was registered for 10000000; the register row must hold the customer chosen in
    // the dialog.
    EXPECT_EQ(factura(), "1|C|1|" + kUUID + "|00000123|0|1899-12-30|1750;");
    EXPECT_TRUE(xml(QStringLiteral("CFDI_S1-C_1_Ops_2024-03-05")).contains(QStringLiteral("OIBJ800101AB1")));
}

// Without stamping only the sealed XML goes, and the mail says so; a customer without his
// address is refused and his file opened.
TEST_F(SelOpComprobTest, SinTimbrarYReceptorIncompleto)
{
    // Set before the window is opened and the voucher generated.
    dm->Pref.CFDIUsarPAC = 0;
    operacion(7, QStringLiteral("00000123"));
    auto w = abre();
    w->btAddClick();
    dialogos.esperaConfirma(true);
    w->btImprimirClick();
    EXPECT_TRUE(dialogos.mensajes().last().startsWith("Se generó correctamente el CFDI de"));
    EXPECT_TRUE(pac.peticiones().isEmpty());
    // Exactly one mail at this point: the second half of the test is refused and sends none.
    ASSERT_EQ(smtp.mensajes().size(), 1);
    const QString crudo = QString::fromUtf8(smtp.crudo(0));
    EXPECT_TRUE(crudo.contains("CFDI_S1-C_1_Ops_2024-03-05.xml"));
    EXPECT_FALSE(crudo.contains("CFDI_S1-C_1_Ops_2024-03-05.pdf"));

    QStringList abiertos;
    EnlacesFacturacion::actuales().abreCliente = [&](QWidget *, const QString &clave) { abiertos << clave; };
    // Emptied after the first voucher, so the same customer who was accepted before is now refused
    // for this datum alone.
    dm->dbMain().exec(QStringLiteral("UPDATE tCliente SET NumExt = NULL WHERE ClaveCliente = '00000123'"));
    // Receipt 7 already has its voucher and is no longer pending, so a new operation is needed to
    // have something to select.
    operacion(8, QStringLiteral("00000123"));
    w->ponFecha(kDia);
    w->edFechaExit();
    w->btAddClick();
    // Again no confirmation is prepared, as the refusal comes before the question.
    w->btImprimirClick();
    EXPECT_EQ(
        dialogos.mensajes().last(),
        "Aviso de Control Interno\r\rNo es posible registrar un Comprobante porque el Usuario: \rJUAN O'BRIEN\rno "
        "tiene registrado el Número Exterior.\rSi no cuenta con el, escriba \"SN\".\rY solo en el caso de que "
        "tenga Número Interior también deberá escribirlo.\r\rDeberá actualizar sus datos y volver a "
        "seleccionarlo.");
    EXPECT_EQ(abiertos, QStringList{"00000123"});
    EXPECT_TRUE(w->btImprimir->isEnabled());
}

// Three general-public sales of a closed day make one global voucher; the register row says the
// day was processed. Two of a day still open are refused with the global warning.
TEST_F(SelOpComprobTest, GlobalSoloDeUnDiaCerrado)
{
    for (int folio : {3, 4, 5})
        operacion(folio, QStringLiteral("10000000"), "V");
    auto w = abre();
    // The other tests work with purchases without choosing a type; sales have to be selected
    // before the list is taken.
    w->optVenta->setChecked(true);
    w->btAllClick();
    // FechaUltCierre has not been set to kDia yet, so the day counts as open and more than one
    // receipt is refused.
    w->btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), "Para poder generar un Comprobante Global (con más de un Recibo)\rLa fecha "
                                          "seleccionada debe ser de un día ya cerrado,\rno es posible Generarlo.");
    // The refusal also empties the selection, which is why the operations are added again further
    // down.
    EXPECT_EQ(w->numero(), 0);
    EXPECT_EQ(factura(), "");

    dm->FechaUltCierre = kDia;
    // The warning left the focus on the date; pressing the button takes it from there first.
    w->btAll->setFocus();
    w->btAllClick();
    ASSERT_EQ(w->numero(), 3);
    dialogos.esperaConfirma(true, QStringLiteral("Se va a generar el Comprobante de las Operaciones de Venta"));
    w->btImprimirClick();
    // The subtotal is 3 x 1750 = 5250. Unlike a single voucher of an open day, the row carries 1
    // and the closed day.
    EXPECT_EQ(factura(), "1|V|1|" + kUUID + "|10000000|1|2024-03-05|5250;");
    // One concept per sale inside the single voucher, not one concept with the sum.
    EXPECT_EQ(xml(QStringLiteral("CFDI_S1-V_1_Ops_2024-03-05")).count(QStringLiteral("Descripcion=\"Venta\"")), 3);
}

// A generator that cannot start, and a second computer in the middle of a generation: the
// failure message, or the in-use notice with nothing written.
TEST_F(SelOpComprobTest, SinGeneradorOConOtraComputadora)
{
    operacion(7);
    auto w = abre();
    w->btAddClick();

    // Takes the same resource the window needs, under another computer's name, so the window finds
    // it occupied.
    db::ExclusiveLease otra(dm->dbMain(), EntregaFactura::kRecursoEntrega, QStringLiteral("CAJA2"));
    ASSERT_TRUE(otra.acquire());
    // The question is still asked and accepted; the other computer is noticed after it, before any
    // row is written.
    dialogos.esperaConfirma(true);
    w->btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), "Aviso de Control Interno\r\rOtra Persona no permite utilizar\resta opción "
                                          "por el momento.\r\rDeberá intentarlo mas tarde.");
    EXPECT_EQ(filasEntrega(), 0);
    EXPECT_TRUE(pac.peticiones().isEmpty());
    // Released so that the second half can fail only because of the generator.
    otra.release();

    // Removes the copy made by SetUp. The operation is still selected from the first attempt, so
    // it is enough to press again.
    ASSERT_TRUE(QFile::remove(programa() + QStringLiteral("CFDITavrin")));
    dialogos.esperaConfirma(true);
    w->btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), "Asegurese de ejecutar Tavrin con permisos de administrador \r\r\rSi el "
                                          "problema persiste contacte con Soporte Técnico.\r\rNo se generó el CFDI.");
    EXPECT_EQ(factura(), "");
    // The hand-over tables must end up empty even when the generator did not start.
    EXPECT_EQ(filasEntrega(), 0);
}

} // namespace
