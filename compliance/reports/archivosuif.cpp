/*
 * Produces the text files of relevant, unusual and internal worrying operations that are filed
 * with the regulator. LeeFila loads one alert with its person, and Registros turns it into lines
 * of 41 fields, using the company data from LeeDatosEmpresa. Genera takes the finished rows, asks
 * for confirmation, writes all lines to a temporary file, stamps the rows in one transaction and
 * only then puts the file in place. Stored texts pass through the same cleaning helpers on their
 * way to a field, because the fields are separated by ";" without quotes. The period functions
 * turn an index within a year into dates.
 */
#include "compliance/reports/archivosuif.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "common/dialogservice.h"
#include "compliance/reports/apoyoexportacion.h"
#include "compliance/screening/instrumentos.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/transaction.h"
#include "shell/confirma.h"
#include "shell/mensaje.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ArchivosUIF {

namespace {

constexpr int kBlanco = 16777215;
constexpr int kMarino = 8388608;
constexpr int kGuinda = 128;
constexpr int kRojo = 255;
constexpr int kAmarillo = 65535;
// Registros numbers the related records with two digits, and 99 is the last number that fits.
constexpr int kMaxRelacionados = 99;

QString texto(const QSqlQuery &q, int i)
{
    return q.value(i).isNull() ? QString() : q.value(i).toString();
}

// A null gives an invalid date, which dia later writes as an empty field. Any time after the ten
// characters of the day is ignored.
QDate fecha(const QSqlQuery &q, int i)
{
    return q.value(i).isNull() ? QDate() : QDate::fromString(q.value(i).toString().left(10), Qt::ISODate);
}

// Only a to z change; an accented letter or "ñ" stays as it is, unlike with toUpper.
QString mayusAscii(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return r;
}

// A control character typed or pasted into a field (a tab, any other) is a blank in the file,
// so it neither moves the regulator's fields nor shows as a strange sign; line breaks are
// left to the cleaning, which removes them.
QString sinControles(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c.category() == QChar::Other_Control && c != u'\r' && c != u'\n')
            c = u' ';
    return r;
}

QString limpio(const TdmMain &dm, const QString &s, bool conEspacio)
{
    QString r;
    dm.QuitaCaracteresEspeciales(sinControles(s), conEspacio, true, true, r);
    return r;
}

// A key of the record (RFC, CURP, locality, activity, country): cleaned tight as the names
// are, so a ";" stored in it cannot add a field.
QString clave(const TdmMain &dm, const QString &s)
{
    // The control characters have already become blanks, so a tab inside a key disappears here
    // too.
    return limpio(dm, s, false).remove(u' ');
}

// "cleaned with blanks" then cut, then upper: the order of the names and the neighbourhood.
QString limpioCortado(const TdmMain &dm, const QString &s, int largo)
{
    // The cut comes after the cleaning, so characters that were removed do not use up the field's
    // width. A largo of 0 means no cut.
    const QString c = limpio(dm, s, true);
    return (largo > 0 ? c.left(largo) : c).toUpper();
}

// The test is made on the cleaned text, so a surname consisting only of characters that the
// cleaning removes also gets the filler.
QString apellidoMaterno(const TdmMain &dm, const QString &s)
{
    const QString r = limpioCortado(dm, s, 0);
    return r.trimmed().isEmpty() ? QStringLiteral("XXXX") : r;
}

QString dia(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString();
}

// The related numbers of an unusual row: each one followed by "."; what follows the last point
// was never closed and is not written.
QStringList relacionados(const QString &opsRelInu)
{
    // "12.15." splits into "12", "15" and an empty last piece, so both numbers stay; "12.15" keeps
    // only "12". Splitting an empty text still gives one piece, so removeLast has something to
    // remove.
    QStringList r = opsRelInu.split(u'.');
    r.removeLast();
    r.removeIf([](const QString &s) { return s.trimmed().isEmpty(); });
    if (r.size() > kMaxRelacionados)
        r.resize(kMaxRelacionados);
    return r;
}

QByteArray linea(const QStringList &campos)
{
    TCsv csv;
    // With no quotes around the fields, nothing but the earlier cleaning keeps a ";" in a value
    // from being read as a new field.
    csv.PonSeparadores(TCsv::SinComillas, ';');
    // One stored character Windows-1252 cannot hold must not stop a month's filing: it is
    // written "?", as the exports write it.
    for (const QString &c : campos)
        csv.AgregaCampo(apoyoexportacion::En1252(c));
    // Every field is followed by ";": the empty 42nd piece closes the line.
    csv.AgregaCampo(QByteArray());
    return csv.DameLinea();
}

} // namespace

// An empty sector counts as "89": with registration "12345" the key is "08912345". The sector must
// arrive trimmed, as LeeDatosEmpresa sends it, because blanks would count as a sector.
QString ClaveEntidad(const QString &claveSector, const QString &registro)
{
    return claveSector.isEmpty() ? QStringLiteral("089") + registro : QStringLiteral("0") + claveSector + registro;
}

// Each column replaces the default of DatosEmpresa only when it holds something, so a half-filled
// company row still gives usable data. The branch's city and postal code win over the company's
// own.
DatosEmpresa LeeDatosEmpresa(TdmMain &dm)
{
    DatosEmpresa e;
    try {
        dm.dbMain().forEach(
            QStringLiteral("SELECT e.RegistroCC, e.ClaveOrgSuperv, COALESCE(NULLIF(e.CveCiudSuc, ''), e.ClaveCiudad), "
                           "COALESCE(NULLIF(e.CodPostSuc, ''), e.CodigoPostal), ci.ClaveLocalidad FROM tEmpresa e "
                           "LEFT JOIN tCiudad ci ON ci.ClaveCiudad = COALESCE(NULLIF(e.CveCiudSuc, ''), e.ClaveCiudad) "
                           "WHERE e.NumEmp = ?"),
            {dm.EmpresaActiva},
            [&](const QSqlQuery &q) {
                if (!texto(q, 0).trimmed().isEmpty())
                    e.Registro = texto(q, 0).trimmed();
                if (!texto(q, 1).trimmed().isEmpty())
                    e.ClaveSupervisor = texto(q, 1).trimmed();
                const QString ciudad = texto(q, 2).trimmed();
                // The locality key of the catalogue is preferred; when the city has none, the
                // city's own key takes its place.
                if (!ciudad.isEmpty())
                    e.Localidad = texto(q, 4).trimmed().isEmpty() ? ciudad : texto(q, 4).trimmed();
                if (!texto(q, 3).trimmed().isEmpty())
                    e.CodigoPostal = texto(q, 3).trimmed();
            },
            QStringLiteral("tEmpresa"));
    } catch (const std::exception &) {
        // A failure part way could leave some fields read and others not, so everything returns to
        // the defaults. The error is not shown, and ClaveEntidad is still computed below from the
        // default registration.
        e = DatosEmpresa();
    }
    e.ClaveEntidad = ClaveEntidad(dm.Pref.ClaveSector.trimmed(), e.Registro);
    return e;
}

// With type number 1 (relevant), registration "12345", 31 March 2024 and supervisor key "ABCDEF",
// the name is "1123452403.DEF". The other types also carry the day, so two files of one month have
// different names. The extension is the supervisor key's fourth to sixth characters.
QString NombreArchivo(TipoReporte tipo, const DatosEmpresa &empresa, const QDate &sello)
{
    const QString estampa =
        sello.toString(tipo == TipoReporte::Relevantes ? QStringLiteral("yyMM") : QStringLiteral("yyMMdd"));
    return QString::number(static_cast<int>(tipo)) + empresa.Registro + estampa + u'.' +
           empresa.ClaveSupervisor.mid(3, 3);
}

QString Monto(double cantidad, const QString &instrumento)
{
    // The hundredths are truncated, but of the amount at the system's money precision (four
    // decimals): truncating the double itself would lose a cent of 1234.57, stored 1234.5699...
    const long long centavos = std::llround(cantidad * 10000.0) / 100;
    const long long entero = centavos / 100;
    // The absolute value keeps a negative amount from printing a second minus sign after the
    // point.
    long long fraccion = std::llabs(centavos % 100);
    // These two instruments are reported in whole units, so the cents are written as 00.
    if (instrumento == u"05" || instrumento == u"06")
        fraccion = 0;
    return QString::asprintf("%014lld.%02lld", entero, fraccion);
}

// The currency number decides first, and the symbol is read only for numbers other than 0 and 1. A
// blank symbol is coded like the dollar ones. An unlisted symbol is cut to three letters: "Euro"
// becomes "EUR".
QString CodigoMoneda(int numeroDivisa, const QString &simbolo)
{
    if (numeroDivisa == 0)
        return QStringLiteral("1");
    if (numeroDivisa == 1)
        return QStringLiteral("2");
    const QString s = simbolo.trimmed();
    if (s.isEmpty() || s == u"USD" || s == u"DLL" || s == u"DLLS" || s == u"DOL")
        return QStringLiteral("2");
    if (s == u"M.N." || s == u"MXN")
        return QStringLiteral("1");
    return mayusAscii(s.left(3));
}

// Blank parts are skipped: "Juárez", "12", no inner number and "06000" join as "Juárez 12 06000".
// The cut to 60 comes before the cleaning, the reverse of limpioCortado, so a long address can
// lose its postal code.
QString DomicilioCliente(const TdmMain &dm, const Persona &p)
{
    QStringList partes;
    for (const QString &s : {p.Domicilio, p.NumExt, p.NumInt, p.CP.toString()})
        if (!s.trimmed().isEmpty())
            partes << s.trimmed();
    return limpio(dm, partes.join(u' ').left(60), true).toUpper();
}

QString DomicilioEmpleado(const TdmMain &dm, const Persona &p)
{
    const QString cp = p.CP.isNull() ? QString() : p.CP.toString();
    // The street is cut to 54 so that the blank and a five-character postal code still fit in 60,
    // and the code is never the part that is lost.
    const QString domicilio = cp.isEmpty() ? p.Domicilio.left(60) : p.Domicilio.left(54) + u' ' + cp.left(5);
    return limpio(dm, domicilio, true).toUpper();
}

// The handler keeps a reference to dm, so dm must outlive the dataset. Both values come from the
// functions that Registros uses for the customer files, so the dataset and the file agree. The
// dataset must supply the currency and address columns read below.
void AgregaCamposArchivo(const TdmMain &dm, db::Dataset &ds)
{
    ds.addCalcField(db::ColumnDef::text(QStringLiteral("MonTxt"), 3));
    ds.addCalcField(db::ColumnDef::text(QStringLiteral("CalleNumYCP"), 60));
    ds.events.calcFields = [&dm](db::Dataset &d) {
        d.setValue(QStringLiteral("MonTxt"),
                   CodigoMoneda(int(d.integer(QStringLiteral("NumeroDivisa"))), d.text(QStringLiteral("Simbolo"))));
        Persona p;
        p.Domicilio = d.text(QStringLiteral("Domicilio"));
        p.NumExt = d.text(QStringLiteral("NumExt"));
        p.NumInt = d.text(QStringLiteral("NumInt"));
        p.CP = d.text(QStringLiteral("CP"));
        d.setValue(QStringLiteral("CalleNumYCP"), DomicilioCliente(dm, p));
    };
}

// Returns a default Fila when the number does not exist; a caller can tell by its NoRelevan.
Fila LeeFila(TdmMain &dm, TipoReporte tipo, int noRelevan)
{
    Fila f;
    const bool empleado = tipo == TipoReporte::Preocupantes;
    // Both texts must yield the same 18 columns in the same order, because the reader below takes
    // them by position from 16 to 33. What an employee does not have is filled with 0 or ''. The
    // customer key '10000000' is kept out of the join, so its person fields come back empty.
    const QString persona =
        empleado ? QStringLiteral("0, e.Nombre, '', e.ApellidoPaterno, e.ApellidoMaterno, '', '', e.FecNac, "
                                  "e.Domicilio, '', '', e.CP, e.Colonia, ci.ClaveLocalidad, e.Tel, e.ClaveActiv, '', "
                                  "'' FROM tRelevan r LEFT JOIN tEmps e ON e.ClaveEmp = r.ClaveEmp "
                                  "LEFT JOIN tCiudad ci ON ci.ClaveCiudad = e.ClaveCiudad ")
                 : QStringLiteral("c.PersonaMoral, c.Nombre, c.NombreComer, c.ApellidoPaterno, c.ApellidoMaterno, "
                                  "c.RFC, c.CURP, c.FecNac, c.Domicilio, c.NumExt, c.NumInt, c.CP, c.Colonia, "
                                  "ci.ClaveLocalidad, c.Tel, s.ClaveActividad, c.ClaveSector, p.ClavePaisUIF "
                                  "FROM tRelevan r LEFT JOIN tCliente c ON c.NumEmp = r.NumEmp AND "
                                  "c.ClaveCliente = r.ClaveCliente AND c.ClaveCliente <> '10000000' "
                                  "LEFT JOIN tCiudad ci ON ci.ClaveCiudad = c.ClaveCiudad "
                                  "LEFT JOIN tSector s ON s.ClaveSector = c.ClaveSector "
                                  "LEFT JOIN tPaises p ON p.ClavePais = c.ClaveNacion ");
    // Held outside the row because the instrument is worked out with them after the query has
    // ended.
    QString instMonet, grupo;
    dm.dbMain().forEach(
        QStringLiteral("SELECT r.NoRelevan, r.Folio, r.Fecha, r.FechaDetec, r.NumeroDivisa, r.Cantidad, r.ClaveEmp, "
                       "r.ClaveCliente, r.Observaciones, r.Motivo, r.TipoOperacion, r.OpsRelInu, r.SubTipoRelev, "
                       "d.Simbolo, g.InstMonet, g.Grupo, ") +
            persona +
            QStringLiteral("LEFT JOIN tDivisas d ON d.NumeroDivisa = r.NumeroDivisa "
                           "LEFT JOIN tGrupos g ON g.ClaveGrupo = d.ClaveGrupo WHERE r.NoRelevan = ?"),
        {noRelevan},
        [&](const QSqlQuery &q) {
            f.NoRelevan = q.value(0).toInt();
            f.Folio = q.value(1).toInt();
            f.Fecha = fecha(q, 2);
            f.FechaDetec = fecha(q, 3);
            f.NumeroDivisa = q.value(4).toInt();
            f.Cantidad = q.value(5).toDouble();
            f.ClaveEmp = texto(q, 6);
            f.ClaveCliente = texto(q, 7);
            f.Observaciones = texto(q, 8);
            f.Motivo = texto(q, 9);
            f.TipoOperacion = texto(q, 10);
            f.OpsRelInu = texto(q, 11);
            // A null is stored as 0, which Registros reports as an operation registered by hand.
            f.SubTipoRelev = q.value(12).isNull() ? 0 : q.value(12).toInt();
            f.Simbolo = texto(q, 13);
            instMonet = texto(q, 14);
            grupo = texto(q, 15);
            Persona &p = f.persona;
            p.Moral = q.value(16).toInt() != 0;
            p.Nombre = texto(q, 17);
            p.NombreComer = texto(q, 18);
            p.ApellidoPaterno = texto(q, 19);
            p.ApellidoMaterno = texto(q, 20);
            p.RFC = texto(q, 21);
            p.CURP = texto(q, 22);
            p.FecNac = fecha(q, 23);
            p.Domicilio = texto(q, 24);
            p.NumExt = texto(q, 25);
            p.NumInt = texto(q, 26);
            // A blank postal code becomes a null value, which is what DomicilioEmpleado tests
            // before deciding how much of the street to keep.
            p.CP = texto(q, 27).trimmed().isEmpty() ? QVariant() : QVariant(texto(q, 27));
            p.Colonia = texto(q, 28);
            p.Localidad = texto(q, 29);
            p.Tel = texto(q, 30);
            // The sector "1000" stands for no activity.
            p.Actividad = texto(q, 32) == u"1000" ? QString() : texto(q, 31);
            p.PaisUIF = texto(q, 33);
        },
        QStringLiteral("tRelevan"));
    // Worrying operations need no lookup, since Registros gives them a fixed instrument.
    if (f.NoRelevan != 0 && !empleado) {
        QString nombre;
        Instrumentos::DameInstrumentoMonetario(dm, instMonet, f.NumeroDivisa, grupo, nombre, f.Instrumento);
    }
    return f;
}

// The first line describes the operation and its person; each related number of an unusual row
// adds another line after it. The positions of c are the regulator's fields counted from 0, and
// those left unset are still written, empty, to keep the later ones in place.
QList<QByteArray> Registros(const TdmMain &dm, TipoReporte tipo, const QString &periodo, int numero,
                            const DatosEmpresa &empresa, const Fila &fila)
{
    const bool preocupante = tipo == TipoReporte::Preocupantes;
    const bool inusual = tipo == TipoReporte::Inusuales;
    const Persona &p = fila.persona;
    // An employee is always reported as a natural person, whatever the row holds.
    const bool moral = !preocupante && p.Moral;
    QStringList c(41);
    c[0] = QString::number(static_cast<int>(tipo));
    c[1] = periodo;
    c[2] = QString::asprintf("%06d", numero);
    c[3] = empresa.ClaveSupervisor;
    c[4] = empresa.ClaveEntidad;
    c[5] = empresa.Localidad;
    c[6] = empresa.CodigoPostal;
    if (preocupante) {
        c[7] = QStringLiteral("03");
        c[8] = QStringLiteral("01");
        c[9] = fila.ClaveEmp;
        c[10] = QStringLiteral("0.00");
        c[11] = QStringLiteral("1");
        c[13] = dia(fila.FechaDetec);
        c[14] = QStringLiteral("MX");
    } else {
        // An operation stored without a type is reported as "03", the code that worrying
        // operations carry above.
        c[7] = fila.TipoOperacion.isEmpty() ? QStringLiteral("03") : fila.TipoOperacion;
        c[8] = fila.Instrumento;
        c[9] = QString::asprintf("%016d", fila.Folio);
        c[10] = Monto(fila.Cantidad, fila.Instrumento);
        c[11] = CodigoMoneda(fila.NumeroDivisa, fila.Simbolo);
        // Field 13 stays empty for relevant operations. An unusual one with no detection date uses
        // the date of the operation.
        if (inusual)
            c[13] = dia(fila.FechaDetec.isValid() ? fila.FechaDetec : fila.Fecha);
        c[14] = clave(dm, p.PaisUIF);
    }
    c[12] = dia(fila.Fecha);
    c[15] = moral ? QStringLiteral("2") : QStringLiteral("1");
    // A company's name goes in field 16 and its commercial name in 17. A natural person leaves 16
    // empty and uses 17 for the given name, followed by both surnames.
    if (moral) {
        c[16] = limpioCortado(dm, p.Nombre, 60);
        c[17] = limpioCortado(dm, p.NombreComer, 0);
    } else {
        c[17] = limpioCortado(dm, p.Nombre, 60);
        c[18] = limpioCortado(dm, p.ApellidoPaterno, 0);
        c[19] = apellidoMaterno(dm, p.ApellidoMaterno);
    }
    if (preocupante) {
        c[22] = dia(p.FecNac);
        c[23] = DomicilioEmpleado(dm, p);
    } else {
        const QString rfc = mayusAscii(clave(dm, p.RFC));
        const QString curp = clave(dm, p.CURP);
        c[20] = rfc;
        // Only the strongest identification is sent: the CURP when there is no RFC, and the birth
        // date when both are missing. The tests use the cleaned keys, so an RFC made only of
        // blanks counts as missing.
        if (rfc.isEmpty())
            c[21] = curp;
        if (rfc.isEmpty() && curp.isEmpty())
            c[22] = dia(p.FecNac);
        c[23] = DomicilioCliente(dm, p);
    }
    const QString colonia = limpioCortado(dm, p.Colonia, 30);
    // This field is never left blank: a neighbourhood with nothing in it is written "0".
    c[24] = colonia.trimmed().isEmpty() ? QStringLiteral("0") : colonia;
    c[25] = mayusAscii(clave(dm, p.Localidad));
    c[26] = limpio(dm, p.Tel, false);
    c[27] = mayusAscii(clave(dm, p.Actividad));
    if (preocupante) {
        c[39] = QStringLiteral("SE REPORTA OPERACION INTERNA PREOCUPANTE");
        c[40] = limpio(dm, fila.Observaciones, false).toUpper();
    } else if (inusual) {
        c[39] = limpio(dm, fila.Observaciones, false).toUpper();
        c[40] = fila.SubTipoRelev == 0 ? QStringLiteral("OPERACION REGISTRADA DIRECTAMENTE EN FORMA MANUAL")
                                       : limpio(dm, fila.Motivo, false).toUpper();
    }
    const QStringList numeros = inusual ? relacionados(fila.OpsRelInu) : QStringList();
    // "00" marks the main line when related lines follow it; without any, the field stays empty.
    if (!numeros.isEmpty())
        c[33] = QStringLiteral("00");
    QList<QByteArray> lineas{linea(c)};
    // Each row numbers its related records from "01", whatever folio the row before it had.
    for (qsizetype i = 0; i < numeros.size(); ++i) {
        QStringList r(41);
        // The first five fields tie the related line to its operation, including the record
        // number, so an operation with three related numbers gives four lines with the same
        // number.
        for (int k = 0; k < 5; ++k)
            r[k] = c[k];
        r[33] = QString::asprintf("%02d", static_cast<int>(i + 1));
        r[34] = clave(dm, numeros.at(i));
        r[35] = empresa.ClaveEntidad;
        r[36] = limpioCortado(dm, p.Nombre, 60);
        r[37] = p.Moral ? QStringLiteral("XXXX") : limpioCortado(dm, p.ApellidoPaterno, 0);
        r[38] = p.Moral ? QStringLiteral("XXXX") : apellidoMaterno(dm, p.ApellidoMaterno);
        lineas << linea(r);
    }
    return lineas;
}

const QStringList &Meses()
{
    static const QStringList meses{QStringLiteral("ENERO"),   QStringLiteral("FEBRERO"),   QStringLiteral("MARZO"),
                                   QStringLiteral("ABRIL"),   QStringLiteral("MAYO"),      QStringLiteral("JUNIO"),
                                   QStringLiteral("JULIO"),   QStringLiteral("AGOSTO"),    QStringLiteral("SEPTIEMBRE"),
                                   QStringLiteral("OCTUBRE"), QStringLiteral("NOVIEMBRE"), QStringLiteral("DICIEMBRE")};
    return meses;
}

// Counts from 0: with quarters, August gives 7 / 3 = 2, the third one. A meses of 0 or less is
// treated as 1, which avoids a division by zero.
int DamePeriodoActual(int meses, const QDate &hoy)
{
    return (hoy.month() - 1) / std::max(meses, 1);
}

// Index 2 with quarters in 2024 starts in month 2 * 3 + 1 = 7, so it runs from 1 July to 30
// September. Going back one day from the next period's start gives the right month end, leap years
// included. The index must stay within the year, or the month is not valid.
Periodo PeriodoDe(int indice, int meses, int anio)
{
    const int p = std::max(meses, 1);
    const QDate primero(anio, indice * p + 1, 1);
    return {primero, primero.addMonths(p).addDays(-1)};
}

bool PeriodoActivo(int indice, int meses, int anio, const QDate &hoy)
{
    return indice >= DamePeriodoActual(meses, hoy) && anio >= hoy.year();
}

// Asks only when the registration is the filler; any other value is accepted without a question.
bool AceptaRegistro(const DatosEmpresa &empresa)
{
    return empresa.Registro != u"XXXXX" ||
           DialogService::actual().confirma(
               QStringLiteral("No ha capturado el Registro del Centro Cambiario\rasignado por el Organo Supervisor."
                              "\r\rDebe escribir dicho Registro en la ventana\rde los datos de la Empresa.\r\r"
                              "¿Desea generar el archivo con el registro 'XXXXX'?"));
}

QString TextoPregunta(const Generacion &g, bool existe)
{
    // Indexed by the report type less one, so the order must follow the numbers of TipoReporte.
    static const char *const clases[] = {"RELEVANTES", "INUSUALES", "INTERNAS PREOCUPANTES"};
    QString t = QStringLiteral("\rSe va a generar el Archivo de Texto: ") + g.nombre +
                QStringLiteral("\rcon las Operaciones ") + QString::fromLatin1(clases[static_cast<int>(g.tipo) - 1]);
    if (g.tipo == TipoReporte::Relevantes && g.sinComprasDolares)
        t += QStringLiteral("\r\r! No se incluiran las Compras en Efectivo con Dólares de USA ¡");
    if (existe)
        t += QStringLiteral("\r\rEl archivo ya había sido generado anteriormente\ry será reemplazado.\r\r"
                            "¿ Esta seguro de querer sustituirlo ?");
    return t;
}

// Nothing is written or stamped before the user confirms. The result tells apart a refusal, a file
// that could not be created and a failure while writing or stamping.
Resultado Genera(TdmMain &dm, const Generacion &g, const QList<Fila> &filas, const Sello &sello, QString *mensajeFalla,
                 const std::function<void(const QString &)> &abreCarpeta)
{
    // The name is made of the company's registration: it must name a file of the folder, never
    // lead out of it.
    if (g.nombre.contains(u'/') || g.nombre.contains(u'\\') || g.nombre.startsWith(u'.')) {
        DialogService::actual().mensaje(QStringLiteral("No fue posible crear el Archivo: \r") + g.nombre + u'.',
                                        TipoMensaje::Advertencia);
        return Resultado::NoCreado;
    }
    const QString ruta = QDir(g.carpeta).filePath(g.nombre);
    const bool existe = QFileInfo::exists(ruta);
    if (!frmConfirma()->MuestraAviso(QStringLiteral("Alerta y Confirmación"), TextoPregunta(g, existe),
                                     QStringLiteral("¿ Desea continuar ?"), !existe, true, kBlanco, kGuinda, kRojo))
        return Resultado::Cancelado;

    // The records go to a temporary file beside the target: the target is replaced only once
    // every row's report date is saved, so a failure loses neither the old file nor a row.
    QDir().mkpath(g.carpeta);
    // QSaveFile leaves the existing file alone until commit, so every earlier exit keeps the
    // previous version.
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly)) {
        DialogService::actual().mensaje(QStringLiteral("No fue posible crear el Archivo: \r") + g.nombre + u'.',
                                        TipoMensaje::Advertencia);
        return Resultado::NoCreado;
    }
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Generando el Archivo: ") + g.nombre + QStringLiteral("..."));
    // Common exit for the failures caught below: the temporary file is dropped and the progress
    // window hidden. The reason goes to mensajeFalla when the caller gave one.
    const auto falla = [&](const QString &mensaje) {
        archivo.cancelWriting();
        progreso->hide();
        if (mensajeFalla)
            *mensajeFalla = mensaje;
        return Resultado::FallaSello;
    };
    try {
        int numero = 0;
        // The range of the inner loop is evaluated once per row, so numero rises by one per
        // operation and not per line.
        for (const Fila &f : filas)
            for (const QByteArray &l : Registros(dm, g.tipo, g.periodo, ++numero, g.empresa, f)) {
                archivo.write(l + "\r\n");
                archivo.flush();
            }
        // A month with no relevant operations is still filed, with a single "0" line; the other
        // types give an empty file.
        if (numero == 0 && g.tipo == TipoReporte::Relevantes)
            archivo.write("0\r\n");

        db::Transaction t(dm.dbMain());
        // Without a sello the file is generated and no row is touched.
        if (sello)
            for (const Fila &f : filas)
                sello(dm.dbMain(), f);
        t.commit();
        if (!archivo.commit()) {
            progreso->hide();
            DialogService::actual().mensaje(QStringLiteral("No fue posible crear el Archivo: \r") + g.nombre + u'.',
                                            TipoMensaje::Advertencia);
            return Resultado::NoCreado;
        }
    } catch (const SelloRechazado &e) {
        // No dialog here: a rejected stamp reaches the user only through the caller and
        // mensajeFalla, while the two handlers below also show their error. This handler must come
        // before the general one, which would otherwise take over any type derived from
        // std::exception.
        return falla(QString::fromUtf8(e.what()));
    } catch (const Codec1252Error &e) {
        DialogService::actual().mensaje(e.mensaje(), TipoMensaje::Advertencia);
        return falla(e.mensaje());
    } catch (const std::exception &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tRelevan"));
        return falla(QString::fromUtf8(e.what()));
    }
    progreso->hide();

    if (frmConfirma()->MuestraAviso(QStringLiteral("Confirmación"),
                                    QStringLiteral("El Archivo se generó correctamente.\rUbicación: ") + g.carpeta +
                                        QStringLiteral("\r\r¿ Desea abrir la carpeta donde se grabó el Archivo ?"),
                                    QStringLiteral("¿ Abrir carpeta ?"), true, true, kBlanco, kMarino, kAmarillo)) {
        // The caller's function replaces the desktop's file manager when given. The answer to the
        // question does not change the result.
        if (abreCarpeta)
            abreCarpeta(g.carpeta);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(g.carpeta));
    }
    return Resultado::Generado;
}

} // namespace ArchivosUIF
