/*
 * Collects the data of a CFDI voucher, writes them as table rows for an external generator, runs
 * it and reads its answer. FaltaDatoEmisor and FaltaDatoReceptor report what is missing
 * beforehand; PonDatosEmisor then fills the record with a folio from DameSigFolio, FilaConcepto
 * and FilaEstructura turn it into column maps, and InsertaFila stores them. EjecutaGenerador waits
 * for the program and LeeResultadoCFDI fetches the outcome. The lease of UsoEntrega has to be held
 * from the emptying of the tables until that answer is read.
 */
#include "till/entregafactura.h"

#include "core/datamain.h"
#include "core/db/database.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"
#include "platform/procesos.h"
#include "platform/rutas.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

namespace EntregaFactura {

namespace {

const QString kEmpresa = QStringLiteral("tEmpresa");
const QString kCliente = QStringLiteral("tCliente");

// The row of a table as column -> value; empty when there is none.
QVariantMap fila(const db::Database &bd, const QString &tabla, const QStringList &claves, const QVariantList &valores)
{
    // Table and column names cannot be bound as parameters, so they are quoted by the dialect
    // while the values are bound. `claves` and `valores` must have the same length and order.
    const db::Dialect &d = bd.dialect();
    QStringList cond;
    for (const QString &c : claves)
        cond << d.quote(c) + QStringLiteral(" = ?");
    QVariantMap r;
    // If several rows matched, each would overwrite the one before and the last would remain, so
    // callers pass columns that identify a single row.
    bd.forEach(
        QStringLiteral("SELECT * FROM %1 WHERE %2").arg(d.quote(tabla), cond.join(QStringLiteral(" AND "))), valores,
        [&](const QSqlQuery &q) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                r.insert(rec.fieldName(i).toLower(), q.value(i));
        },
        tabla);
    return r;
}

// A column of such a row: the drivers give names in lower case.
QString texto(const QVariantMap &f, const char *columna)
{
    // A column that is not in the map gives an invalid value, which also counts as null. A
    // misspelled column name therefore reads as an empty text, with no error. Trimming makes a
    // text of blanks count as missing in the checks below.
    const QVariant v = f.value(QString::fromLatin1(columna).toLower());
    return v.isNull() ? QString() : v.toString().trimmed();
}

QDate fecha(const QVariantMap &f, const char *columna)
{
    // Only the date part is parsed: "2020-02-01T10:30:00" is cut to "2020-02-01". NULL or
    // unreadable text gives an invalid date, so callers test isValid().
    const QVariant v = f.value(QString::fromLatin1(columna).toLower());
    if (v.isNull())
        return {};
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

struct Lugar
{
    QString ciudad, estado, pais;
};

// The outer joins keep the city when its state or country is missing; those names are then empty.
// An empty or unknown key leaves all three empty, and the checks take an empty `ciudad` as an
// unregistered city.
Lugar lugarDe(const db::Database &bd, const QString &claveCiudad)
{
    Lugar l;
    if (claveCiudad.isEmpty())
        return l;
    bd.forEach(
        QStringLiteral("SELECT c.Ciudad, e.Estado, p.Pais FROM tCiudad c LEFT JOIN tEstados e ON "
                       "e.ClaveEstado = c.ClaveEstado LEFT JOIN tPaises p ON p.ClavePais = e.ClavePais "
                       "WHERE c.ClaveCiudad = ?"),
        {claveCiudad},
        [&](const QSqlQuery &q) {
            l = {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()};
        },
        QStringLiteral("tCiudad"));
    return l;
}

QVariantMap empresa(TdmMain &dm)
{
    return fila(dm.dbMain(), kEmpresa, {QStringLiteral("NumEmp")}, {dm.EmpresaActiva});
}

// Customer keys are looked up within the active company. An empty map means there is no such
// customer, which is how FaltaDatoReceptor sets `existe`.
QVariantMap cliente(TdmMain &dm, const QString &clave)
{
    return fila(dm.dbMain(), kCliente, {QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente")},
                {dm.EmpresaActiva, clave});
}

// Blank parts are left out before joining, so "A", "" and "B" give "A B" with a single blank.
QString nombreCompleto(const QVariantMap &c)
{
    QStringList partes;
    for (const char *col : {"Nombre", "ApellidoPaterno", "ApellidoMaterno"})
        if (!texto(c, col).isEmpty())
            partes << texto(c, col);
    return partes.join(u' ');
}

QString ventanaEmpresa(const QString &texto)
{
    return texto + QStringLiteral("\r\r(Ventana \"Empresa\" del Menú \"Archivo\").");
}

} // namespace

// Takes the company as an argument, so it can also name a customer of a company other than the
// active one.
QString NombreCliente(const db::Database &bd, int numEmp, const QString &claveCliente)
{
    return nombreCompleto(
        fila(bd, kCliente, {QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente")}, {numEmp, claveCliente}));
}

QString Serie(int empresa, const QString &tipo)
{
    return (QStringLiteral("S%1-").arg(empresa) + tipo).left(25);
}

// `fecha` is the operations' day when PonDatosEmisor calls this, so a voucher issued later still
// carries the day of its operations in the file name.
QString NombreArchivo(int empresa, const QString &tipo, int folio, const QDate &fecha)
{
    return QStringLiteral("CFDI_%1_%2_Ops_%3").arg(Serie(empresa, tipo)).arg(folio).arg(fecha.toString(Qt::ISODate));
}

// Folios 1, 2 and 5 give 6: gaps are not filled. Nothing is reserved, so the number stays the same
// until a row with it is stored in tFacturas.
int DameSigFolio(const db::Database &bd, int empresa, const QString &tipo)
{
    return bd.scalar(QStringLiteral("SELECT COALESCE(MAX(Folio), 0) FROM tFacturas WHERE NumEmp = ? AND Tipo = ?"),
                     {empresa, tipo}, QStringLiteral("tFacturas"))
               .toInt() +
           1;
}

// Zero stands for "no amount captured": 0 with 100 units at 18.5 gives 1850, while a captured
// 1849.90 is returned as it is. The result is not rounded here.
double Importe(double importeCaptura, double cantidad, double cotizacion)
{
    return importeCaptura != 0 ? importeCaptura : cantidad * cotizacion;
}

// Stops at the first gap, in the order settings, company, branch, so the user is told of one datum
// at a time and a new call finds the next.
QString FaltaDatoEmisor(TdmMain &dm)
{
    const Preferencias &p = dm.Pref;
    const QString preferencias = QStringLiteral("\r\r(Ventana \"Fijar Preferencias\" del Menú \"Utilerías\"");
    if (p.ArchivoCertifDig.trimmed().isEmpty())
        return QStringLiteral("Debe registrar la Carpeta y el Nombre del Archivo del Certificado Digital.") +
               preferencias + QStringLiteral(").");
    if (p.KeyCertifDig.trimmed().isEmpty())
        return QStringLiteral("Debe registrar la Carpeta y el Nombre del Archivo de la Llave del Certificado.") +
               preferencias + QStringLiteral(".)");
    // Not trimmed, unlike the two paths above: blanks count as part of the password.
    if (p.PassCert.isEmpty())
        return QStringLiteral("Debe registrar la Contraseña del Certificado Digital.") + preferencias +
               QStringLiteral(").");
    const QVariantMap e = empresa(dm);
    // The city is judged by the name found and not by its key, so a key without a row in tCiudad
    // is reported as missing too.
    const Lugar ciudad = lugarDe(dm.dbMain(), texto(e, "ClaveCiudad"));
    if (texto(e, "RFC").isEmpty())
        return ventanaEmpresa(QStringLiteral("Debe registrar el R.F.C. de la Empresa."));
    if (texto(e, "Direccion1").isEmpty())
        return ventanaEmpresa(QStringLiteral("Debe registrar la Calle o Avenida de la Empresa."));
    if (texto(e, "NumExt").isEmpty())
        return ventanaEmpresa(QStringLiteral(
            "Debe registrar el Número Exterior de la Empresa.\rSi no cuenta con el, escriba \"SN\".\rY solo en el "
            "caso de que tenga Número Interior también deberá escribirlo."));
    if (texto(e, "Direccion2").isEmpty())
        return ventanaEmpresa(
            QStringLiteral("Debe registrar la Colonia de la Empresa.\rSi no cuenta con ella, escriba \"xxxx\" (4 x)."));
    if (ciudad.ciudad.isEmpty())
        return ventanaEmpresa(QStringLiteral("Debe registrar la Ciudad de la Empresa."));
    if (texto(e, "CodigoPostal").isEmpty())
        return ventanaEmpresa(QStringLiteral(
            "Debe registrar el Código Postal de la Empresa.\rSi no cuenta con el, escriba \"00000\" (5 ceros)."));
    if (texto(e, "RegistroCC").isEmpty())
        return ventanaEmpresa(QStringLiteral("Debe registrar el Número de Registro del C.C."));
    if (!fecha(e, "FechaRegistro").isValid())
        return ventanaEmpresa(QStringLiteral("Debe registrar la Fecha del Número de Registro del C.C."));
    // The branch's street doubles as the sign that there is a branch. PonDatosEmisor uses the same
    // test, so both must change together; without a street the other branch columns are not asked
    // for.
    if (texto(e, "DomSuc1").isEmpty())
        return {};
    if (texto(e, "NExtSuc").isEmpty())
        return ventanaEmpresa(QStringLiteral(
            "Debe registrar el Número Exterior de la Sucursal.\rSi no cuenta con el escriba \"SN\".\rY solo en el "
            "caso de que tenga Número Interior también deberá escribirlo."));
    if (texto(e, "DomSuc2").isEmpty())
        return ventanaEmpresa(
            QStringLiteral("Debe registrar la Colonia de la Sucursal.\rSi no cuenta con ella escriba \"xxxx\" (4 x)."));
    if (lugarDe(dm.dbMain(), texto(e, "CveCiudSuc")).ciudad.isEmpty())
        return ventanaEmpresa(QStringLiteral("Debe registrar la Ciudad de la Sucursal."));
    if (texto(e, "CodPostSuc").isEmpty())
        return ventanaEmpresa(QStringLiteral(
            "Debe registrar el Código Postal de la Sucursal.\rSi no cuenta con el, escriba \"00000\" (5 ceros)."));
    return {};
}

QString FaltaDatoReceptor(TdmMain &dm, const QString &claveCliente, bool &existe, QString &nombre)
{
    const QVariantMap c = cliente(dm, claveCliente);
    // Both output arguments are set before the first return, so the caller may read them whatever
    // the answer is.
    existe = !c.isEmpty();
    nombre = nombreCompleto(c);
    // An unknown customer also returns an empty text, so `existe` must be checked before taking an
    // empty answer as complete. The general public needs no address because PonDatosEmisor writes
    // fixed values for it.
    if (!existe || claveCliente == kPublicoGeneral)
        return {};
    if (texto(c, "RFC").isEmpty())
        return QStringLiteral("no tiene registrado el ") +
               (dm.Pref.NombRFC.isEmpty() ? QStringLiteral("R.F.C.") : dm.Pref.NombRFC);
    if (texto(c, "Domicilio").isEmpty())
        return QStringLiteral("no tiene registrada la Calle o Avenida.");
    if (texto(c, "NumExt").isEmpty())
        return QStringLiteral("no tiene registrado el Número Exterior.\rSi no cuenta con el, escriba \"SN\".\rY "
                              "solo en el caso de que tenga Número Interior también deberá escribirlo.");
    if (texto(c, "Colonia").isEmpty())
        return QStringLiteral("no tiene registrada la Colonia.\rSi no cuenta con ella, escriba \"xxxx\" (4 x).");
    if (lugarDe(dm.dbMain(), texto(c, "ClaveCiudad")).ciudad.isEmpty())
        return QStringLiteral("no tiene registrada la Ciudad.");
    if (texto(c, "CP").isEmpty())
        return QStringLiteral(
            "no tiene registrado el Código Postal.\rSi no cuenta con el, escriba \"00000\" (5 ceros).");
    return {};
}

// The general public has no address of its own here and gets just the one from the settings.
QString CorreosReceptor(TdmMain &dm, const QString &claveCliente)
{
    QString lista;
    if (claveCliente != kPublicoGeneral)
        lista = texto(cliente(dm, claveCliente), "EMail");
    if (!dm.Pref.eMailCFDI.trimmed().isEmpty()) {
        // The separator goes in only between two addresses, so a single one comes out without a
        // stray ";".
        if (!lista.isEmpty())
            lista += u';';
        lista += dm.Pref.eMailCFDI.trimmed();
    }
    return lista;
}

// Works out a few flags first, then fills `campos` column by column. The names given to `pon` must
// be columns of tStrucFact, since InsertaFila looks each one up in the schema. It repeats none of
// the completeness checks: data absent from the company or the customer end up as empty texts.
RCR_DatosCFDI PonDatosEmisor(TdmMain &dm, const DatosComprobante &c, int folio)
{
    const Preferencias &p = dm.Pref;
    const db::Database bd = dm.dbMain();
    const QVariantMap e = empresa(dm);
    const int numEmp = dm.EmpresaActiva;
    // Only the value 1 selects the real server, and with it the company's own RFC. With any other
    // value both RFC columns take the test ones from the settings.
    const bool real = p.CFDIServerRoP == 1;
    const bool sucursal = !texto(e, "DomSuc1").isEmpty();
    const bool publico = c.claveReceptor == kPublicoGeneral;
    // Takes both conditions: the general public with a single operation gets a normal voucher, and
    // so does a named customer with several. FilaConcepto must be given this same flag, or lines
    // and header would not agree.
    const bool global = publico && c.conceptos.size() >= 2;
    // The closing day itself counts as processed: with the last close on the 15th, operations of
    // the 14th and 15th are processed and those of the 16th are not. Before a first valid close
    // nothing is.
    const bool procesado = dm.FechaUltCierre.isValid() && c.fecha <= dm.FechaUltCierre;
    const Lugar lugarEmp = lugarDe(bd, texto(e, "ClaveCiudad"));
    const Lugar lugarSuc = sucursal ? lugarDe(bd, texto(e, "CveCiudSuc")) : Lugar{};
    // Read once so that the issue date and the separate time column come from the same instant.
    const QDateTime ahora = QDateTime::currentDateTime();

    // Summed unrounded; the rounding to 2 decimals happens once, when the subtotal is written.
    double total = 0;
    for (const ConceptoCFDI &k : c.conceptos)
        total += k.importe;

    RCR_DatosCFDI d;
    d.conceptos = c.conceptos;
    QVariantMap &m = d.campos;
    // Texts are written empty, never NULL: the generator reads them as they are.
    const auto pon = [&m](const char *columna, const QVariant &valor) {
        // `texto` returns a null QString for a NULL column, and binding it would store NULL again.
        // Only texts are converted, so dates need their own substitute, kFechaCero.
        const bool textoNulo = valor.typeId() == QMetaType::QString && valor.toString().isNull();
        m.insert(QString::fromLatin1(columna), textoNulo ? QVariant(QStringLiteral("")) : valor);
    };
    // An empty setting stays empty and is not passed to the path conversion.
    const auto ruta = [](const QString &guardada) { return guardada.isEmpty() ? QString() : rutas::aLocal(guardada); };

    pon("bShwProc", p.CFDIShowProces == 1);
    pon("bSvrReal", real);
    pon("bFactGlobal", global);
    pon("sRutaCer", ruta(p.ArchivoCertifDig));
    pon("sRutaKey", ruta(p.KeyCertifDig));
    pon("sClavePriv", QStringLiteral(""));
    pon("sRutaXMLDestino", dm.RutaArchivosCFDI);
    pon("sNombreArchXLM", NombreArchivo(numEmp, c.tipo, folio, c.fecha));
    pon("sRutaLogo", p.LogoCFDI.isEmpty() ? QStringLiteral("") : dm.RutaImagenes + u'/' + p.LogoCFDI);
    pon("sRFC", (real ? texto(e, "RFC") : p.RFCPruebaPAC).left(13));
    pon("sUsuario", p.UsrPAC);
    pon("sClave", QStringLiteral(""));
    pon("tpTipoPac", 0);
    pon("sSerie", Serie(numEmp, c.tipo));
    pon("lFolio", folio);
    pon("dtFecha", ahora);
    // The condition covers the whole &&: one operation that leaves the cash untouched gives 1.
    // Several operations give 0 whatever `afectaCaja` says.
    pon("fpFormaPago", c.conceptos.size() == 1 && !c.afectaCaja ? 1 : 0);
    pon("sMoneda", QStringLiteral("MXN"));
    pon("dTipoCambio", 1.0);
    pon("tcTipoComprobante", 0);
    pon("mpMetodoPago", 0);
    // With a branch, the voucher is issued from the branch's postal code. The cut keeps the text
    // within 5 characters, as InsertaFila fails on one longer than its column.
    pon("leLugarExpedicion", (sucursal ? texto(e, "CodPostSuc") : texto(e, "CodigoPostal")).left(5));
    pon("sEmRFC", (real ? texto(e, "RFC") : p.RFCPruebaEmisor).left(13));
    pon("sEmNombre", texto(e, "Empresa"));
    pon("sEmDirCalle", texto(e, "Direccion1"));
    pon("sEmDirNoExt", texto(e, "NumExt"));
    pon("sEmDirNoInt", texto(e, "NumInt"));
    pon("sEmDirColonia", texto(e, "Direccion2"));
    pon("sEmDirLocalidad", lugarEmp.ciudad);
    pon("sEmDirReferencia", QStringLiteral(""));
    // The municipality is optional in the checks, so the city's name takes its place when it is
    // blank.
    pon("sEmDirMunicipio", texto(e, "Municipio").isEmpty() ? lugarEmp.ciudad : texto(e, "Municipio"));
    pon("sEmDirEstado", lugarEmp.estado);
    pon("sEmDirPais", lugarEmp.pais);
    pon("sEmDirCP", texto(e, "CodigoPostal"));
    pon("sRegistroCC", texto(e, "RegistroCC"));
    // An invalid date would reach the column as no value, so the agreed zero date is written.
    pon("dtFechaRegCC", fecha(e, "FechaRegistro").isValid() ? fecha(e, "FechaRegistro") : kFechaCero);
    pon("bMuestraDomFiscal", true);
    pon("bEsSucursal", sucursal);
    pon("sExpDirCalle", sucursal ? texto(e, "DomSuc1") : QStringLiteral(""));
    pon("sExpDirNoExt", sucursal ? texto(e, "NExtSuc") : QStringLiteral(""));
    pon("sExpDirNoInt", sucursal ? texto(e, "NIntSuc") : QStringLiteral(""));
    pon("sExpDirColonia", sucursal ? texto(e, "DomSuc2") : QStringLiteral(""));
    pon("sExpDirLocalidad", lugarSuc.ciudad);
    pon("sExpDirReferencia", QStringLiteral(""));
    // Three cases: no branch gives an empty text, a branch without a municipality gives its city,
    // and otherwise the stored municipality is used.
    pon("sExpDirMunicipio", !sucursal                        ? QStringLiteral("")
                            : texto(e, "MunicSuc").isEmpty() ? lugarSuc.ciudad
                                                             : texto(e, "MunicSuc"));
    pon("sExpDirEstado", lugarSuc.estado);
    pon("sExpDirPais", lugarSuc.pais);
    pon("sExpDirCP", sucursal ? texto(e, "CodPostSuc") : QStringLiteral(""));
    pon("bMuestraLugarExp", true);
    pon("bExpEnDomEm", !sucursal);
    pon("sRegimen", QStringLiteral("601"));

    // Both arms fill the same receiver columns, so the row has the same shape for every voucher. A
    // column added to one arm belongs in the other too.
    if (publico) {
        pon("sReRFC", kRFCPublico);
        // A global voucher leaves the receiver's name empty; a single operation of the general
        // public carries the fixed name.
        pon("sReNombre", global ? QStringLiteral("") : kNombrePublico);
        for (const char *col : {"sReDirCalle", "sReDirNoExt", "sReDirNoInt", "sReDirColonia", "sReDirLocalidad",
                                "sReDirReferencia", "sReDirMunicipio", "sReDirEstado", "sReDirPais", "sReDirCP"})
            pon(col, QStringLiteral(""));
    } else {
        const QVariantMap r = cliente(dm, c.claveReceptor);
        const Lugar lugar = lugarDe(bd, texto(r, "ClaveCiudad"));
        pon("sReRFC", texto(r, "RFC").left(13));
        pon("sReNombre", nombreCompleto(r));
        pon("sReDirCalle", texto(r, "Domicilio"));
        pon("sReDirNoExt", texto(r, "NumExt"));
        pon("sReDirNoInt", texto(r, "NumInt"));
        pon("sReDirColonia", texto(r, "Colonia"));
        pon("sReDirLocalidad", lugar.ciudad);
        pon("sReDirReferencia", QStringLiteral(""));
        pon("sReDirMunicipio", texto(r, "Municipio").isEmpty() ? lugar.ciudad : texto(r, "Municipio"));
        pon("sReDirEstado", lugar.estado);
        pon("sReDirPais", lugar.pais);
        pon("sReDirCP", texto(r, "CP"));
    }
    pon("usUsoCFDI", 21);
    pon("bMuestraDom", true);
    // Anything other than "C" counts as the second kind, so a new voucher type would fall there
    // unnoticed.
    pon("dtoTipoOperacion", c.tipo == u"C" ? 0 : 1);
    pon("bTimbrar", p.CFDIUsarPAC == 1);
    pon("sObservaciones", QStringLiteral("Operaciones del día: ") + c.fecha.toString(QStringLiteral("dd/MM/yyyy")) +
                              QStringLiteral(", ") + c.textoRecibos);
    pon("sTavrin_Tipo", c.tipo);
    pon("dtTavrin_Fecha", c.fecha);
    pon("dtTavrin_Time", ahora.time());
    pon("sTavrin_CveClte", c.claveReceptor);
    pon("dTavrin_Subtotal", DataMain::Redondea(2, total));
    pon("sTavrin_UserName", dm.ClaveEmpActual);
    pon("bTavrin_Procesado", procesado);
    // The process date is the operations' day, not the day of the close; an unprocessed voucher
    // gets the zero date.
    pon("dtTavrin_FechaProceso", procesado ? c.fecha : kFechaCero);
    return d;
}

// A global line stands for a whole operation, so its quantity is 1 and its unit price the full
// amount, and the folio identifies it. Folio 12 with 100 units at 18.5 and an amount of 1850
// becomes 1 x 1850 in the global form and 100 x 18.5 in the normal one.
QVariantMap FilaConcepto(const ConceptoCFDI &c, bool global)
{
    const QString folio = QString::number(c.folio);
    return {
        {QStringLiteral("sTicket"), folio},
        {QStringLiteral("cveClaveProdServ"), global ? 0 : 20},
        {QStringLiteral("sNoIdentificacion"), global ? folio : QStringLiteral("")},
        {QStringLiteral("dCantidad"), global ? 1.0 : c.cantidad},
        {QStringLiteral("cuClaveUnidad"), global ? 2 : 3},
        {QStringLiteral("sUnidad"), QStringLiteral("")},
        {QStringLiteral("sDescripcion"), global ? QStringLiteral("Venta") : c.descripcion},
        {QStringLiteral("dValorUnitario"), global ? c.importe : c.cotizacion},
        {QStringLiteral("nTipoImpuesto"), 1},
        {QStringLiteral("impImpuesto"), 1},
        {QStringLiteral("tfTipoFactor"), 2},
        {QStringLiteral("dTasaOCuota"), 0.0},
    };
}

// Works on a copy of the record's columns, and the inserts below replace a value of the same name,
// so the passwords end up empty whatever the record held.
QVariantMap FilaEstructura(int empresa, const RCR_DatosCFDI &d)
{
    QVariantMap f = d.campos;
    f.insert(QStringLiteral("NumEmp"), empresa);
    // The generator reads both passwords from the protected settings; they never reach a table.
    f.insert(QStringLiteral("sClavePriv"), QStringLiteral(""));
    f.insert(QStringLiteral("sClave"), QStringLiteral(""));
    // The answer starts out as a failure. If the generator ends without writing one,
    // LeeResultadoCFDI finds the row with `exito` false and not a success left by default.
    f.insert(QStringLiteral("sCFDI_UUID"), QStringLiteral(""));
    f.insert(QStringLiteral("bCFDI_Exito"), false);
    f.insert(QStringLiteral("sCFDI_Error"), QStringLiteral(""));
    f.insert(QStringLiteral("sCFDI_Msj"), QStringLiteral(""));
    return f;
}

// A database error is logged and turned into false, so the caller must look at the result: going
// on after false could mix old rows with the new voucher. InsertaFila, in contrast, lets the error
// through.
bool BorraTabla(const db::Database &bd, const QString &tabla)
{
    try {
        bd.exec(QStringLiteral("DELETE FROM %1").arg(bd.dialect().quote(tabla)), {}, tabla);
        return true;
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se pudo vaciar" << tabla << e.what();
        return false;
    }
}

void InsertaFila(const db::Database &bd, const QString &tabla, const QVariantMap &valores)
{
    // The column definitions come from the main schema, so the table and each key of `valores`
    // have to be described there.
    const db::TableDef &def = esquema::tabla(db::names::Main, tabla);
    QStringList columnas, marcas;
    QVariantList params;
    // Names, marks and values grow in the same loop, which keeps them aligned. The map is sorted
    // by key, so the columns follow that order and not the table's; naming them in the INSERT
    // makes this harmless. A column not in the map is left to the database's default.
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        columnas << bd.dialect().quote(it.key());
        marcas << QStringLiteral("?");
        params << db::toStorage(def.column(it.key()), it.value(), tabla);
    }
    bd.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(bd.dialect().quote(tabla), columnas.join(u','), marcas.join(u',')),
            params, tabla);
}

// Empty both for a success and for a missing row, so an empty text alone does not prove that the
// voucher was made; `hayFila` and `exito` tell the two apart.
QString ResultadoCFDI::textoError() const
{
    if (!hayFila || exito)
        return {};
    return QStringLiteral("Error ") + error + QStringLiteral(" | ") + mensaje;
}

ResultadoCFDI LeeResultadoCFDI(const db::Database &bd)
{
    ResultadoCFDI r;
    bool leida = false;
    bd.forEach(
        QStringLiteral("SELECT sCFDI_UUID, bCFDI_Exito, sCFDI_Error, sCFDI_Msj FROM tStrucFact ORDER BY NumEmp"), {},
        [&](const QSqlQuery &q) {
            // The query has no row limit, so this flag skips the rows after the first and keeps
            // them from overwriting the answer.
            if (leida)
                return;
            leida = true;
            r.hayFila = true;
            r.uuid = q.value(0).toString();
            // A NULL converts to 0 and so counts as a failure.
            r.exito = q.value(1).toInt() != 0;
            r.error = q.value(2).toString();
            r.mensaje = q.value(3).toString();
        },
        QStringLiteral("tStrucFact"));
    return r;
}

// An empty computer name is replaced so that the lease gets a readable text. Constructing the
// object is not enough: `toma` makes the claim, and its result must be checked before the tables
// are touched.
UsoEntrega::UsoEntrega(const db::Database &bd, const QString &computadora)
    : m_lease(bd, kRecursoEntrega, computadora.isEmpty() ? QStringLiteral("(sin nombre)") : computadora)
{
}

// True says only that the program started, not that the voucher was made; that comes from
// LeeResultadoCFDI. No arguments are passed, so the rows must already be committed, since another
// process cannot see those of an open transaction.
bool EjecutaGenerador(const std::function<bool()> &alEsperar)
{
    const Procesos::Resultado r = Procesos::iniciaYEspera(kGenerador, {}, Procesos::Origen::CarpetaPrograma, alEsperar);
    if (!r.iniciado)
        qWarning().noquote() << "No se inició el generador de CFDI:" << r.mensaje;
    return r.iniciado;
}

// isFile() also turns down a folder of the same name. Both the library and the generator have to
// be there; one alone gives false.
bool ExistenProgramas()
{
    const QString carpeta = Procesos::carpetaPrograma();
    return QFileInfo(carpeta + u'/' + kLibreria).isFile() && QFileInfo(carpeta + u'/' + kGenerador).isFile();
}

} // namespace EntregaFactura
