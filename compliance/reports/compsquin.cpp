/*
 * Gathers a quarter's cash purchases of US dollars into tCompsQuin and turns the stored rows into
 * a printed list, a branch CSV file or an XML file. RevisaApertura fills the DatosEmpresa that the
 * later steps take. Obtiene copies purchases to the work table tTempMovtos, checks each customer
 * and replaces the quarter's rows, and IntegraSucursal then appends a branch's file to them.
 * GeneraPaso, GeneraXml and Imprime read only what is stored, and refuse a quarter that still has
 * rows with VerifOk false. The column order in Columnas, and the separate field order of the CSV,
 * must be kept the same wherever they are written and read.
 */
#include "compliance/reports/compsquin.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "common/dialogservice.h"
#include "compliance/reports/apoyoexportacion.h"
#include "compliance/reports/apoyotrimestral.h"
#include "compliance/reports/archivosuif.h"
#include "compliance/reports/reglascompquin.h"
#include "compliance/reports/selarchsuc.h"
#include "core/datamain.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/operacionesperiodo.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"
#include "customers/apoyolistados.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/rowsource.h"
#include "shell/carpetaexportacion.h"
#include "shell/confirma.h"
#include "shell/mensaje.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace CompsQuin {

namespace {

// Used in the generic reads and writes and in the column width lookup; several statements below
// still spell the table name out in their SQL, so a rename has to touch both.
const QString kTabla = QStringLiteral("tCompsQuin");
using namespace apoyoexportacion::colores;
// The 48 columns of the table less Numero and VerifOk, which do not travel in the branch file: 48
// - 2 = 46. It sizes the header array and is the least number of header fields IntegraSucursal
// accepts.
constexpr int kColumnasPaso = 46;

// Closes the messages of RevisaApertura about the registration and the postal code; the message
// about the currency setup ends without it.
const QString kUltimaLineaApertura =
    QStringLiteral("No podrá utilizar esta opción hasta que se haya corregido el problema.");

// Every column of tCompsQuin in the order of the statements below.
const QStringList &Columnas()
{
    // Positions count: valores binds by them and deConsulta reads by them, from 0 (Year) to 47
    // (VerifOk). A new column has to be added at the same place in all three, or values land in
    // their neighbours' columns without any error at compile time.
    static const QStringList c = {
        QStringLiteral("Year"),       QStringLiteral("Numero"),      QStringLiteral("Trimestre"),
        QStringLiteral("NumEmp"),     QStringLiteral("Folio"),       QStringLiteral("Tipo"),
        QStringLiteral("Fecha"),      QStringLiteral("Hora"),        QStringLiteral("Monto"),
        QStringLiteral("Importe"),    QStringLiteral("Divisa"),      QStringLiteral("InstMonet"),
        QStringLiteral("InstMonLiq"), QStringLiteral("CodPosSuc"),   QStringLiteral("PersonaMoral"),
        QStringLiteral("Nombre"),     QStringLiteral("ApPaterno"),   QStringLiteral("ApMaterno"),
        QStringLiteral("RazonSoc"),   QStringLiteral("FecNacCons"),  QStringLiteral("Curp"),
        QStringLiteral("Rfc"),        QStringLiteral("PaisNacim"),   QStringLiteral("PaisNacion"),
        QStringLiteral("CveActiv"),   QStringLiteral("eMail"),       QStringLiteral("Fiel"),
        QStringLiteral("NombAdmon"),  QStringLiteral("ApPatAdmon"),  QStringLiteral("ApMatAdmon"),
        QStringLiteral("Extranjero"), QStringLiteral("DomicExtran"), QStringLiteral("CveEntFed"),
        QStringLiteral("CodPosUsr"),  QStringLiteral("Ciudad"),      QStringLiteral("CveMunic"),
        QStringLiteral("Estado"),     QStringLiteral("CvePais"),     QStringLiteral("Colonia"),
        QStringLiteral("Calle"),      QStringLiteral("NumExt"),      QStringLiteral("NumInt"),
        QStringLiteral("CvePaisTel"), QStringLiteral("Telefono"),    QStringLiteral("Modifica"),
        QStringLiteral("YearModif"),  QStringLiteral("NumeroModif"), QStringLiteral("VerifOk")};
    // A function-local static is built on the first call and shared afterwards, so callers can
    // hold the reference and call this inside loops at no cost.
    return c;
}

// Gives the row's values in the order of Columnas, since the INSERT binds them by position. Dates
// and times go in as QDate and QTime, which is why valoresCortados checks the type of each value
// before cutting it.
QVariantList valores(const Fila &f)
{
    return {f.Year,         f.Numero,     f.Trimestre,  f.NumEmp,      f.Folio,       f.Tipo,       f.Fecha,
            f.Hora,         f.Monto,      f.Importe,    f.Divisa,      f.InstMonet,   f.InstMonLiq, f.CodPosSuc,
            f.PersonaMoral, f.Nombre,     f.ApPaterno,  f.ApMaterno,   f.RazonSoc,    f.FecNacCons, f.Curp,
            f.Rfc,          f.PaisNacim,  f.PaisNacion, f.CveActiv,    f.eMail,       f.Fiel,       f.NombAdmon,
            f.ApPatAdmon,   f.ApMatAdmon, f.Extranjero, f.DomicExtran, f.CveEntFed,   f.CodPosUsr,  f.Ciudad,
            f.CveMunic,     f.Estado,     f.CvePais,    f.Colonia,     f.Calle,       f.NumExt,     f.NumInt,
            f.CvePaisTel,   f.Telefono,   f.Modifica,   f.YearModif,   f.NumeroModif, f.VerifOk};
}

// The reverse of valores: reads a record selected with the list of Columnas, by index. A null text
// becomes an empty one, a null number 0 and a null flag false, so the rest of the code never has
// to ask about nulls.
Fila deConsulta(const QSqlQuery &r)
{
    auto t = [&](int i) { return r.value(i).isNull() ? QString() : r.value(i).toString(); };
    auto b = [&](int i) { return r.value(i).toInt() != 0; };
    // Keeps only the date part, so a value stored with a time still parses: "2024-05-10T00:00:00"
    // gives 2024-05-10. An empty or unreadable text gives an invalid QDate, which LineaPaso later
    // writes as an empty field.
    auto d = [&](int i) { return QDate::fromString(t(i).left(10), Qt::ISODate); };
    Fila f;
    f.Year = r.value(0).toInt();
    f.Numero = r.value(1).toInt();
    f.Trimestre = r.value(2).toInt();
    f.NumEmp = r.value(3).toInt();
    f.Folio = r.value(4).toInt();
    f.Tipo = t(5);
    f.Fecha = d(6);
    // The last eight characters hold the time whether or not a date comes before it: both
    // "10:30:00" and "2024-05-10 10:30:00" give 10:30:00.
    f.Hora = QTime::fromString(t(7).right(8), QStringLiteral("HH:mm:ss"));
    f.Monto = r.value(8).toDouble();
    f.Importe = r.value(9).toDouble();
    f.Divisa = t(10);
    f.InstMonet = r.value(11).toInt();
    f.InstMonLiq = r.value(12).toInt();
    f.CodPosSuc = t(13);
    f.PersonaMoral = b(14);
    f.Nombre = t(15);
    f.ApPaterno = t(16);
    f.ApMaterno = t(17);
    f.RazonSoc = t(18);
    f.FecNacCons = d(19);
    f.Curp = t(20);
    f.Rfc = t(21);
    f.PaisNacim = t(22);
    f.PaisNacion = t(23);
    f.CveActiv = t(24);
    f.eMail = t(25);
    f.Fiel = t(26);
    f.NombAdmon = t(27);
    f.ApPatAdmon = t(28);
    f.ApMatAdmon = t(29);
    f.Extranjero = b(30);
    f.DomicExtran = b(31);
    f.CveEntFed = t(32);
    f.CodPosUsr = t(33);
    f.Ciudad = t(34);
    f.CveMunic = t(35);
    f.Estado = t(36);
    f.CvePais = t(37);
    f.Colonia = t(38);
    f.Calle = t(39);
    f.NumExt = t(40);
    f.NumInt = t(41);
    f.CvePaisTel = t(42);
    f.Telefono = t(43);
    f.Modifica = b(44);
    f.YearModif = r.value(45).toInt();
    f.NumeroModif = r.value(46).toInt();
    f.VerifOk = b(47);
    return f;
}

// The values of a row with every text cut to its column's width: the data layer refuses a
// longer text, and the report's columns are cut by definition.
QVariantList valoresCortados(const Fila &f)
{
    // The widths come from the schema definition and not from constants here, so widening a column
    // there is enough for longer texts to be kept.
    const db::TableDef &def = esquema::tabla(db::names::Main, kTabla);
    QVariantList v = valores(f);
    for (int i = 0; i < v.size(); ++i) {
        const db::ColumnDef &c = def.column(Columnas().at(i));
        // Numbers, dates and flags pass untouched, and so does a text column with no declared
        // size. With a size of 60, a text of 75 characters keeps its first 60.
        if (c.type == db::FieldType::Text && c.size > 0 && v[i].typeId() == QMetaType::QString)
            v[i] = v[i].toString().left(c.size);
    }
    return v;
}

using apoyolistados::cierraProgreso;
using apoyolistados::progreso;

// Warnings go through the replaceable DialogService, while Aviso and Pregunta below use the
// confirmation window.
void advertencia(const QString &t)
{
    DialogService::actual().mensaje(t, TipoMensaje::Advertencia);
}

// Takes the accents off first and then puts the text in upper case: "Peña" style input goes
// through QuitaAcentos before toUpper. Only descriptive texts are folded; FilaDeCompra copies
// Curp, Rfc, e-mail and the catalogue keys as the customer record gives them.
QString fold(const TdmMain &dm, const QString &t)
{
    QString sin;
    dm.QuitaAcentos(t, sin);
    return sin.toUpper();
}

// These exact words are part of the branch file's format: LeeLineaPaso compares them without
// trimming or folding case, so any other spelling would be read back as false.
QString siNo(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// Writes the limit in the confirmation questions with the same number format that the branch file
// uses for its amounts.
QString limiteTexto(double limite)
{
    return apoyoexportacion::NumeroGeneral(limite);
}

// Shared start of the refusals in GeneraPaso, GeneraXml and Imprime; each one adds its own last
// sentence saying what cannot be done yet. The \r marks are the line breaks of the message window.
const QString kConErrores = QStringLiteral(
    "Se encontraron Registros con error y no han sido corregidos.\r\rActualice los datos correctos de los Usuarios "
    "respectivos\ry vuelva a obtener la información de las operaciones.\r\r");

} // namespace

// Names are held from index 0 while quarters are numbered from 1 elsewhere, so quarter 3 is at
// index 2.
const QStringList &Periodos()
{
    static const QStringList p = {QStringLiteral("ENERO-MARZO"), QStringLiteral("ABRIL-JUNIO"),
                                  QStringLiteral("JULIO-SEPTIEMBRE"), QStringLiteral("OCTUBRE-DICIEMBRE")};
    return p;
}

// Returns an empty text for a number outside 1 to 4 instead of indexing past the list, so a
// message built with a bad quarter only loses its name.
QString NombrePeriodo(int trimestre)
{
    return trimestre >= 1 && trimestre <= 4 ? Periodos().at(trimestre - 1) : QString();
}

// Shows a notice with no question text. Red is used here for results that need attention, such as
// an empty quarter or an XML error; the ordinary refusals keep the navy background.
void Aviso(const QString &t, bool rojo)
{
    frmConfirma()->MuestraAviso(QStringLiteral("Aviso de Control Interno"), t, QString(), true, false, kBlanco,
                                rojo ? kRojo : kMarino, kAmarillo);
}

// Returns the user's answer. siPorOmision picks the preselected one: callers pass false where
// going on would replace rows or an existing file, so that accepting by habit does not do it.
bool Pregunta(const QString &t, const QString &pregunta, bool siPorOmision, const QString &titulo)
{
    return frmConfirma()->MuestraAviso(titulo, t, pregunta, siPorOmision, true, kBlanco, kMarino, kAmarillo);
}

// ---- company values ----

QString ClaveSupervisor(const QString &stored)
{
    // A missing key falls back to a fixed one, so the XML header is never given an empty
    // supervisor.
    if (stored.isEmpty())
        return QStringLiteral("01-002");
    // A key that already has its hyphen is taken as final and is not cut again.
    if (stored.contains(u'-'))
        return stored;
    // Drops the first character and puts a hyphen after the next two: "001002" gives "01" and
    // "002", that is "01-002". It counts on six characters; a shorter text simply gives shorter
    // parts.
    return stored.mid(1, 2) + u'-' + stored.mid(3, 3);
}

// Joins the sector, as SectorDeLaCasa gives it, to the registration number with a hyphen.
// EscribeXml passes the result as the reporting entity.
QString ClaveEntidad(const QString &claveSector, const QString &registro)
{
    return apoyotrimestral::SectorDeLaCasa(claveSector) + u'-' + registro;
}

// Fills e step by step and stops at the first check that fails, returning its message; nullopt
// means that every check passed. On a failure e is only partly filled, so its values must not be
// used. The limit is read last, after the registration and the postal code.
std::optional<QString> RevisaApertura(TdmMain &dm, DatosEmpresa &e)
{
    QString clave, cpSuc, cp;
    bool hay = false;
    dm.dbMain().forEach(
        QStringLiteral("SELECT RegistroCC, ClaveOrgSuperv, CodPostSuc, CodigoPostal FROM tEmpresa WHERE NumEmp = ?"),
        {dm.EmpresaActiva},
        [&](const QSqlQuery &r) {
            hay = true;
            e.RegistroCC = r.value(0).toString().trimmed();
            clave = r.value(1).toString().trimmed();
            cpSuc = r.value(2).toString().trimmed();
            cp = r.value(3).toString().trimmed();
        },
        QStringLiteral("tEmpresa"));
    // Covers two cases with one message: there is no tEmpresa record for the active company, or
    // its registration is blank once trimmed. The registration is needed later for the names of
    // the files.
    if (!hay || e.RegistroCC.isEmpty())
        return QStringLiteral("No ha capturado el Registro del Centro Cambiario\rasignado por el Organo "
                              "Supervisor.\r\rDebe escribir dicho Registro en la ventana\rde los datos de la "
                              "Empresa.\r\r") +
               kUltimaLineaApertura;
    e.ClaveSupervisor = ClaveSupervisor(clave);
    // The branch's own postal code wins, and the general one is used only when it is blank. Every
    // gathered row carries this value as CodPosSuc.
    e.CodPostSuc = cpSuc.isEmpty() ? cp : cpSuc;
    if (e.CodPostSuc.isEmpty())
        return QStringLiteral("No ha capturado el Código Postal de la Matriz o Sucursal\r\rDebe escribirlo en la "
                              "ventana de los datos de la Empresa.\r\r") +
               kUltimaLineaApertura;
    // Caught before the catalogue search so that the user is told the code is not valid instead of
    // that it does not exist.
    if (e.CodPostSuc == u"00000")
        return QStringLiteral("El Código Postal de la Matriz o Sucursal no es válido (") + e.CodPostSuc +
               QStringLiteral(")\r\rDebe escribir el correcto en la ventana de los datos de la Empresa.\r\r") +
               kUltimaLineaApertura;
    // BuscaCodigoPostal fills all of these, but here only its result matters: whether the code is
    // in the catalogue.
    QString ciudad, estado, claveEstado, claveMun, municipio, uif;
    if (!dm.BuscaCodigoPostal(e.CodPostSuc, ciudad, claveEstado, estado, claveMun, municipio, uif))
        return QStringLiteral("El Código Postal de la Matriz o Sucursal (") + e.CodPostSuc +
               QStringLiteral(")\rno existe en el Catálogo de SEPOMEX.\r\rDebe escribir el correcto en la ventana de "
                              "los datos de la Empresa.\r\r") +
               kUltimaLineaApertura;
    // Currency number 1 must be the plain US dollar: the query repeats the filters that Obtiene
    // uses to choose its currencies and also demands the number. If no row matches, the limit is
    // not read and the opening fails.
    bool dolar = false;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Simbolo, LimConsInu FROM tDivisas WHERE NumeroDivisa = 1 AND Directo = ? AND "
                       "ClaveGrupo <> '1003' AND Pagare = ? AND Simbolo = 'USD' AND Modulo = ? AND EsProducto = ?"),
        {false, false, false, false},
        [&](const QSqlQuery &r) {
            dolar = true;
            e.Limite = r.value(1).toDouble();
        },
        QStringLiteral("tDivisas"));
    // A limit of zero is refused like a missing currency, because the gathering keeps amounts
    // greater than the limit and zero would take in nearly every purchase.
    if (!dolar || e.Limite == 0)
        return QStringLiteral("Existe un error en la configuración del sistema.\r\rPor favor verifique el Catálogo "
                              "de Divisas.\rLa Divisa \"1\" debe ser \"Dólares\" y su símbolo debe ser \"USD\".\r\r"
                              "También verifique el Parámetro para considerar Operaciones para el Reporte de Compras "
                              "en Efectivo de Dólares Americanos (mayores a)");
    return std::nullopt;
}

// ---- quarters and files ----

QString NombreXml(const QString &registro, int trimestre, int anio)
{
    // With registration 1234, quarter 2 and 2024 the name is "CED_1234_2_2024.FD1". Calling it
    // again with the same data gives the same name, which is how GeneraXml finds out that the file
    // already exists.
    return QStringLiteral("CED_%1_%2_%3.FD1").arg(registro).arg(trimestre).arg(anio);
}

QString NombrePaso(const QString &registro, int empresa, int trimestre, int anio)
{
    // With registration 1234, company 5, quarter 2 and 2024 the name is
    // "Paso_CED_1234_5_2_2024.CSV". The company number tells offices that share a registration
    // apart, and the prefix has to match the pattern IntegraSucursal gives to the file picker.
    return QStringLiteral("Paso_CED_%1_%2_%3_%4.CSV").arg(registro).arg(empresa).arg(trimestre).arg(anio);
}

// Takes the year before the quarter, unlike the two names above, and both are int, so swapped
// arguments compile. Company 5, 2024 and quarter 2 give "Errs_CompsMayores_Suc_5_Trim_2024_2.csv".
QString NombreErrores(int empresa, int anio, int trimestre)
{
    return QStringLiteral("Errs_CompsMayores_Suc_%1_Trim_%2_%3.csv").arg(empresa).arg(anio).arg(trimestre);
}

// Returns true when the quarter is refused, having already told the user; callers just leave.
// Gathering, branch file, merge and XML all start from it, so that no figures are taken from a
// quarter that can still grow.
bool RechazaActivo(TdmMain &dm, int trimestre, int anio, const QDate &hoy)
{
    // ArchivosUIF counts periods from 0 and this code counts quarters from 1, hence the
    // subtraction; the same shift is made for PeriodoDe in Obtiene.
    if (!ArchivosUIF::PeriodoActivo(trimestre - 1, dm.Pref.PeriodoReporteRelevantes, anio, hoy))
        return false;
    Aviso(QStringLiteral("El Período seleccionado aun está Activo\ry es probable que todavía se registren mas "
                         "Operaciones.\r\rSolo es posible generar Archivos de Períodos Anteriores."));
    return true;
}

// ---- rows ----

QList<Fila> FilasTrimestre(TdmMain &dm, int trimestre, int anio)
{
    // Returns the whole quarter, whatever the office of each row, ordered by Numero, so the files
    // list the rows in the order of the numbers they were given. The list is read completely
    // before it is returned, which leaves the connection free for other statements.
    QList<Fila> filas;
    dm.dbMain().forEach(
        QStringLiteral("SELECT ") + Columnas().join(QStringLiteral(", ")) +
            QStringLiteral(" FROM tCompsQuin WHERE Trimestre = ? AND Year = ? ORDER BY Year, Numero"),
        {trimestre, anio}, [&](const QSqlQuery &r) { filas.append(deConsulta(r)); }, kTabla);
    return filas;
}

// Tells whether a quarter has been gathered. A quarter gathered with no purchases looks the same
// as one never gathered, which is why the callers' messages mention both possibilities.
bool HayFilas(TdmMain &dm, int trimestre, int anio)
{
    return dm.dbMain()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM tCompsQuin WHERE Trimestre = ? AND Year = ?"),
                       {trimestre, anio}, kTabla)
               .toInt() > 0;
}

// One row with VerifOk false is enough to hold back the whole quarter. The flag is written when
// the row is inserted and nothing here updates it, so correcting a customer has no effect until
// the quarter is gathered again.
bool HayErrores(TdmMain &dm, int trimestre, int anio)
{
    return dm.dbMain()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM tCompsQuin WHERE Trimestre = ? AND Year = ? AND VerifOk "
                                      "= ?"),
                       {trimestre, anio, false}, kTabla)
               .toInt() > 0;
}

// Inserts the rows in list order, giving each its Numero, and leaves that number in the caller's
// list. Values are bound as parameters in the order of Columnas.
void InsertaFilas(TdmMain &dm, QList<Fila> &filas)
{
    const db::Database bd = dm.dbMain();
    // Join lets it work inside the transaction Obtiene already holds, so the delete and the
    // inserts stand or fall together, and also on its own from IntegraSucursal, where the branch's
    // rows go in all or none.
    db::Transaction t(bd, db::Transaction::Nesting::Join);
    QStringList marcas;
    for (int i = 0; i < Columnas().size(); ++i)
        marcas << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO tCompsQuin (") + Columnas().join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES (") + marcas.join(QStringLiteral(", ")) + u')';
    for (Fila &f : filas) {
        db::NumberDraw draw;
        // The numbering is filtered by Year alone, so Numero runs on through the four quarters and
        // through the offices merged into them. The draw is built again for each row because it
        // depends on that row's year.
        draw.sources = {{esquema::tabla(db::names::Main, kTabla), QStringLiteral("Numero"),
                         db::Field(QStringLiteral("Year")) == f.Year}};
        f.Numero = int(db::insertWithNextNumber(bd, draw, [&](qint64 n) {
            // The number has to be in the row before valoresCortados reads it, because the INSERT
            // is made inside this callback and takes Numero from f.
            f.Numero = int(n);
            bd.exec(sql, valoresCortados(f), kTabla);
        }));
    }
    t.commit();
}

// ---- the gathering ----

bool ValidaOperacion(TdmMain &dm, int numEmp, const QString &claveCliente, int folio, const QString &tipo, int anio)
{
    // Reads the customer afresh, runs the rules for the given year and records the failures under
    // the office, customer, folio and type of the operation. Returns true when no rule failed;
    // Obtiene stores that answer in VerifOk.
    const ReglasCompQuin::DatosCliente c = ReglasCompQuin::LeeCliente(dm, numEmp, claveCliente);
    const QList<ReglasCompQuin::Falla> fallas = ReglasCompQuin::Valida(dm, c, anio, ReglasCompQuin::CatalogosDe(dm));
    // Called with an empty list too. The record of failures is what lets the user see which
    // customers to correct, since the row itself keeps only a yes or no.
    ReglasCompQuin::GrabaFallas(dm, {numEmp, claveCliente, folio, tipo}, fallas);
    return fallas.isEmpty();
}

namespace {

// The report row of one purchase and its customer, texts folded where the report asks.
// `m` holds the purchase's NumEmp, Folio, NumeroDivisa, Fecha, Hora, Cantidad, Cotizacion,
// ClaveCliente, FormaCompl, the currency's symbol and its group's instrument.
Fila FilaDeCompra(TdmMain &dm, const DatosEmpresa &e, int trimestre, int anio, const QVariantList &m,
                  const ReglasCompQuin::DatosCliente &c)
{
    // Numero and VerifOk are not decided here: the first is given on insertion and the second by
    // ValidaOperacion. The modification fields keep the defaults of Fila.
    Fila f;
    f.Year = anio;
    f.Trimestre = trimestre;
    f.NumEmp = m.value(0).toInt();
    f.Folio = m.value(1).toInt();
    // The type used in the report. It is not the "C" that marks a purchase in the movements and
    // under which ValidaOperacion records the failures.
    f.Tipo = QStringLiteral("13");
    f.Fecha = QDate::fromString(m.value(3).toString().left(10), Qt::ISODate);
    f.Hora = QTime::fromString(m.value(4).toString().right(8), QStringLiteral("HH:mm:ss"));
    f.Monto = m.value(5).toDouble();
    // Amount times rate, rounded to two decimals: 1250.50 at 17.1234 is 21412.8117 and is stored
    // as 21412.81. Rounding once here makes the list, the branch file and the XML show the same
    // figure.
    f.Importe = DataMain::Redondea(2, m.value(6).toDouble() * m.value(5).toDouble());
    f.Divisa = m.value(9).toString();
    // The group's instrument is read as text and then as a number, so a missing group or a text
    // that is not a number gives 0.
    f.InstMonet = m.value(10).toString().toInt();
    // The instrument of the settlement is the same as that of the purchase except when FormaCompl
    // is "B", which is reported as 2.
    f.InstMonLiq = m.value(8).toString() == u"B" ? 2 : f.InstMonet;
    f.CodPosSuc = e.CodPostSuc;
    f.PersonaMoral = c.PersonaMoral;
    // A company fills RazonSoc and leaves the personal names, Curp and country of birth empty; a
    // person does the reverse. Imprime and EscribeXml choose the fields to read by the same
    // PersonaMoral flag, so the two halves must not be mixed.
    if (c.PersonaMoral) {
        f.RazonSoc = fold(dm, c.Nombre);
        // Administrators are kept only for companies that are not foreign; EscribeXml repeats the
        // rule, since rows read from a branch file did not pass through here.
        if (!c.Extranjero) {
            f.NombAdmon = fold(dm, c.NombAdmon);
            f.ApPatAdmon = fold(dm, c.ApPatAdmon);
            f.ApMatAdmon = fold(dm, c.ApMatAdmon);
        }
    } else {
        f.Nombre = fold(dm, c.Nombre);
        f.ApPaterno = fold(dm, c.ApPaterno);
        f.ApMaterno = fold(dm, c.ApMaterno);
        f.Curp = c.CURP;
        f.PaisNacim = c.PaisNacimUIF;
    }
    // One column serves both kinds of customer: date of birth for a person and date of
    // incorporation for a company.
    f.FecNacCons = c.FecNac;
    // A foreign customer is reported without Rfc even when the record has one.
    f.Rfc = c.Extranjero ? QString() : c.RFC;
    f.PaisNacion = c.PaisNacionUIF;
    f.CveActiv = c.ClaveActividad;
    f.eMail = c.EMail;
    f.Fiel = c.FIEL;
    f.Extranjero = c.Extranjero;
    // Follows the address and not the nationality: a foreign customer may have a domestic address.
    // This flag, and not Extranjero, decides which address block EscribeXml writes.
    f.DomicExtran = !c.Nacional();
    f.CodPosUsr = fold(dm, c.CP);
    f.Ciudad = fold(dm, c.Ciudad);
    f.Estado = fold(dm, c.Estado);
    if (c.Nacional()) {
        f.CveEntFed = c.ClaveEntFed;
        QString ciudad, claveEstado, estado, claveMun, municipio, uif;
        // CveMunic is the state key followed by the municipality padded to three digits: state
        // "09" and municipality "15" give "09015". With no postal code, or one the catalogue does
        // not have, it stays empty. The other values the search returns are not used.
        if (!c.CP.isEmpty() && dm.BuscaCodigoPostal(c.CP, ciudad, claveEstado, estado, claveMun, municipio, uif))
            f.CveMunic = c.ClaveEntFed + claveMun.rightJustified(3, u'0');
    }
    f.CvePais = c.CvePaisUIF;
    f.Colonia = fold(dm, c.Colonia);
    f.Calle = fold(dm, c.Domicilio);
    f.NumExt = fold(dm, c.NumExt);
    f.NumInt = fold(dm, c.NumInt);
    // The telephone takes the country of the address, so it must be set after CvePais.
    f.CvePaisTel = f.CvePais;
    f.Telefono = ReglasCompQuin::TelefonoCompleto(c);
    return f;
}

// Holds the shared work table for the whole gathering and lets it go at the end.
class TablaTrabajo
{
public:
    // Takes the table on construction. The owner must ask ok() before using it, since a table in
    // use elsewhere is reported there and not by an exception.
    explicit TablaTrabajo(TdmMain &dm) : m_dm(dm), m_ok(dm.TomaTablaTrabajo(QStringLiteral("tTempMovtos"))) {}
    ~TablaTrabajo()
    {
        // Released only if it was taken, so a failed attempt cannot free a table that somebody
        // else is holding.
        if (m_ok)
            m_dm.LiberaTablaTrabajo(QStringLiteral("tTempMovtos"));
    }
    // A copy would release the same table twice, the first time while the other object still
    // counted on it.
    TablaTrabajo(const TablaTrabajo &) = delete;
    TablaTrabajo &operator=(const TablaTrabajo &) = delete;
    bool ok() const { return m_ok; }

private:
    // Held by reference, so the TdmMain has to outlive this object; inside Obtiene it does.
    TdmMain &m_dm;
    bool m_ok;
};

// Text for the error window, with separate wording for one error and for several: 1 gives "el
// siguiente error" and 3 gives "los siguientes 3 errores". Obtiene calls it only when n is greater
// than zero.
QString Resumen(int n)
{
    QString r =
        n == 1 ? QStringLiteral("Se presentó el siguiente error")
               : QStringLiteral("Se presentaron los siguientes ") + QString::number(n) + QStringLiteral(" errores");
    r += QStringLiteral("\ral Generar la Información de las Compras en Efectivo\rcon Dólares de USA.\r\r");
    r += n == 1 ? QStringLiteral("No podrá generar el archivo XML hasta que lo haya corregido.\r\rDebe actualizar los "
                                 "datos del Usuario que presenta algún dato incorrecto.")
                : QStringLiteral("No podrá generar el archivo XML hasta que todos hayan sido corregidos.\r\rDebe "
                                 "actualizar los datos de los Usuarios que presentan algún dato incorrecto.");
    r += QStringLiteral("\r\rY una vez corregida la información deberá volver a generarla.");
    return r;
}

} // namespace

// Runs the checks and questions first, and only then takes the work table and loads movements, so
// a refusal leaves everything untouched. hecha is set only when the gathering reached its end,
// even with no rows; the early returns leave the default result, with foco pointing to the period
// when the quarter is still active.
Obtencion Obtiene(TdmMain &dm, const DatosEmpresa &e, int trimestre, int anio, const QDate &hoy)
{
    Obtencion o;
    if (RechazaActivo(dm, trimestre, anio, hoy)) {
        o.foco = Obtencion::Foco::Periodo;
        return o;
    }
    const Preferencias &p = dm.Pref;
    const QDate fechaEspecial = QDate::fromString(p.FechaEspecial, QStringLiteral("dd/MM/yyyy"));
    // One quarter may have two limits: one up to FechaEspecial and the usual one after it. That
    // needs a date that parses, a special value different from the limit, and the selected quarter
    // and year to be the special ones; otherwise only e.Limite applies.
    const bool dosLimites = fechaEspecial.isValid() && double(p.ValorEspecial) != e.Limite &&
                            trimestre == p.TrimEspecial && anio == p.YearEspecial;
    // Compares year first and then quarter. If the first reportable quarter is 3 of 2014, quarter
    // 2 of 2014 is refused and quarter 1 of 2015 goes through.
    if (anio < p.PrimYearCQ || (anio == p.PrimYearCQ && trimestre < p.PrimTrimCQ)) {
        Aviso(QStringLiteral("El sistema no permite generar la Información del Período seleccionado porque debe "
                             "llevar un control de Folios (Consecutivos por Año).\r\rEstá establecido en las "
                             "Disposiciones Oficiales que el primer Trimestre que se debe reportar es el de \"") +
              NombrePeriodo(p.PrimTrimCQ) + QStringLiteral(" de ") + QString::number(p.PrimYearCQ) +
              QStringLiteral("\"."));
        return o;
    }
    const QString continuar = QStringLiteral("¿ Desea continuar con el Proceso ?");
    // The quarter before the first one is the fourth of the previous year: 1 of 2024 gives 4 of
    // 2023, while 3 of 2024 gives 2 of 2024.
    const int qAnt = trimestre == 1 ? 4 : trimestre - 1;
    const int yAnt = trimestre == 1 ? anio - 1 : anio;
    const bool despuesDelPrimero = yAnt > p.PrimYearCQ || (yAnt == p.PrimYearCQ && qAnt > p.PrimTrimCQ);
    if (despuesDelPrimero && !HayFilas(dm, qAnt, yAnt) &&
        !Pregunta(QStringLiteral("No se ha generado Información del TRIMESTRE INMEDIATO ANTERIOR (") +
                      NombrePeriodo(qAnt) + QStringLiteral(" de ") + QString::number(yAnt) +
                      QStringLiteral(")\r\rRecuerde que el sistema lleva un Consecutivo de las Operaciones a "
                                     "reportar.\r¿Está seguro que desea \"brincarse\" dicho Período?\r\r(Solo deberá "
                                     "proceder si no tuvo operaciones de Compra en efectivo con Dólares de USA en tal "
                                     "Período)."),
                  continuar, false))
        return o;
    // Remembered because it is needed again after the load: if no movements are found, the old
    // rows still have to be deleted.
    const bool regenera = HayFilas(dm, trimestre, anio);
    if (regenera && !Pregunta(QStringLiteral("Ya existe Información Generada previamente.\r\rTodos los registros "
                                             "actuales serán borrados.\ry se obtendrán nuevamente las "
                                             "Operaciones\rde esta Sucursal (o Matriz)."),
                              continuar, false))
        return o;

    // Lives until the function returns, so each way out below, exceptions included, releases the
    // table. It comes after the questions so that the table is not held while the user decides.
    TablaTrabajo tabla(dm);
    // BorraTempMovtos answers true when it could not empty the table. The order matters, because
    // it may only be emptied once this process holds it.
    if (!tabla.ok() || dm.BorraTempMovtos()) {
        advertencia(DataMain::MensajeTablaOcupada);
        return o;
    }
    // Failures of an earlier gathering are removed before ValidaOperacion records new ones;
    // otherwise customers already corrected would still appear in the list of errors.
    if (!ReglasCompQuin::VaciaFallas(dm)) {
        advertencia(DataMain::MensajeTablaOcupada);
        return o;
    }
    progreso(dm, QStringLiteral("Preparando Información..."));
    // The same first and last days are used to load the movements and to filter them in the query
    // further down.
    const ArchivosUIF::Periodo periodo = ArchivosUIF::PeriodoDe(trimestre - 1, p.PeriodoReporteRelevantes, anio);
    // There may be several US dollar currencies, not just number 1, and purchases of all of them
    // are gathered. The limit, however, is always the one read from currency 1.
    QList<int> divisas;
    dm.dbMain().forEach(
        QStringLiteral("SELECT NumeroDivisa FROM tDivisas WHERE Directo = ? AND ClaveGrupo <> '1003' AND Pagare = ? "
                       "AND Simbolo = 'USD' AND Modulo = ? AND EsProducto = ? ORDER BY NumeroDivisa"),
        {false, false, false, false}, [&](const QSqlQuery &r) { divisas << r.value(0).toInt(); },
        QStringLiteral("tDivisas"));
    // Every load is checked: one busy table stops the gathering whatever the others gave.
    bool copio = false;
    for (const int divisa : divisas) {
        // Loads the purchases of one currency into tTempMovtos. A result of 2 means a busy table
        // and 1 means that something was copied; anything else adds nothing and the loop goes on.
        const int r = dm.CargaOperacionesPeriodo(divisa, QStringLiteral("C"), periodo.primero, periodo.ultimo, {},
                                                 false, true, true);
        if (r == 2) {
            cierraProgreso(dm);
            advertencia(DataMain::MensajeTablaOcupada);
            return o;
        }
        copio = copio || r == 1;
    }
    // Nothing at all was copied. That is a valid outcome, so the gathering counts as done, but the
    // quarter's earlier rows must go or the files would still show them.
    if (!copio) {
        cierraProgreso(dm);
        if (regenera) {
            db::Transaction t(dm.dbMain());
            dm.dbMain().exec(QStringLiteral("DELETE FROM tCompsQuin WHERE Trimestre = ? AND Year = ?"),
                             {trimestre, anio}, kTabla);
            t.commit();
        }
        Aviso(QStringLiteral("No se encontraron operaciones en el Período seleccionado.\r\rSi genera el Archivo XML, "
                             "se llenará con ceros."),
              true);
        o.hecha = true;
        return o;
    }

    // Strictly greater: with a limit of 1000, a purchase of exactly 1000 stays out and one of
    // 1000.01 goes in.
    QString condicion = QStringLiteral("m.Cantidad > ?");
    // The order follows the question marks of the statement below: type, cancelled, first day,
    // last day, and then whatever the chosen condition adds at the end.
    QVariantList parametros = {QStringLiteral("C"), false, periodo.primero, periodo.ultimo};
    if (dosLimites) {
        // With a special value of 500 up to 15/05 and a usual limit of 1000, a purchase of 700 on
        // 10/05 goes in and the same amount on 20/05 stays out.
        condicion = QStringLiteral("((m.Fecha <= ? AND m.Cantidad > ?) OR (m.Fecha > ? AND m.Cantidad > ?))");
        parametros << fechaEspecial << double(p.ValorEspecial) << fechaEspecial << e.Limite;
    } else {
        parametros << e.Limite;
    }
    // The purchases are read whole before their customers are looked up: one connection runs
    // one statement at a time.
    QList<QVariantList> compras;
    // The left joins keep a purchase whose currency or group record is missing; its symbol then
    // comes empty and its instrument 0. The ordering by office, date, time and folio decides the
    // Numero each row receives, because InsertaFilas numbers in list order.
    dm.dbMain().forEach(
        QStringLiteral("SELECT m.NumEmp, m.Folio, m.NumeroDivisa, m.Fecha, m.Hora, m.Cantidad, m.Cotizacion, "
                       "m.ClaveCliente, m.FormaCompl, d.Simbolo, g.InstMonet FROM tTempMovtos m LEFT JOIN tDivisas d "
                       "ON d.NumeroDivisa = m.NumeroDivisa LEFT JOIN tGrupos g ON g.ClaveGrupo = d.ClaveGrupo WHERE "
                       "m.Tipo = ? AND m.Cancelado = ? AND m.Fecha >= ? AND m.Fecha <= ? AND ") +
            condicion + QStringLiteral(" ORDER BY m.NumEmp, m.Fecha, m.Hora, m.Folio"),
        parametros,
        [&](const QSqlQuery &m) {
            QVariantList v;
            // The eleven columns are copied by position, and FilaDeCompra reads them with the same
            // indexes, so a change in the SELECT list has to be made in both places.
            for (int i = 0; i < 11; ++i)
                v << m.value(i);
            compras << v;
        },
        QStringLiteral("tTempMovtos"));
    QList<Fila> filas;
    int errores = 0;
    for (const QVariantList &m : compras) {
        const int numEmp = m.value(0).toInt();
        const QString clave = m.value(7).toString();
        Fila f = FilaDeCompra(dm, e, trimestre, anio, m, ReglasCompQuin::LeeCliente(dm, numEmp, clave));
        progreso(dm, QStringLiteral("Agregando operación: Folio: ") + QString::number(f.Folio) +
                         QStringLiteral(", Monto: ") + apoyoexportacion::NumeroGeneral(f.Monto) + QStringLiteral(" Fecha: ") +
                         f.Fecha.toString(QStringLiteral("dd/MM/yyyy")));
        // Every purchase is checked even after a failure, so that one gathering shows all the
        // customers to correct. Rows that fail are stored as well, marked so that the files and
        // the list are refused.
        f.VerifOk = ValidaOperacion(dm, numEmp, clave, f.Folio, QStringLiteral("C"), anio);
        if (!f.VerifOk)
            ++errores;
        filas.append(f);
    }

    // The quarter's old rows, merged branches included, give way to the new ones in one
    // transaction, so a failure leaves the quarter as it was.
    try {
        // Opened only after all rows are built and checked, which keeps the time the table is
        // locked short.
        db::Transaction t(dm.dbMain());
        dm.dbMain().exec(QStringLiteral("DELETE FROM tCompsQuin WHERE Trimestre = ? AND Year = ?"), {trimestre, anio},
                         kTabla);
        InsertaFilas(dm, filas);
        t.commit();
    } catch (const db::DbError &err) {
        // The progress window is closed before either way out, since the exception may leave the
        // function.
        cierraProgreso(dm);
        // Only a lock held by someone else is told to the user as something to try again later;
        // any other database error goes on to the caller.
        if (err.kind() == db::DbErrorKind::Busy) {
            advertencia(QStringLiteral("Otra Persona no permite borrar la\rinformación por el momento.\r\rDeberá "
                                       "intentarlo mas tarde."));
            return o;
        }
        throw;
    }
    cierraProgreso(dm);
    o.hecha = true;
    o.filas = int(filas.size());
    o.errores = errores;
    if (errores > 0)
        o.resumen = Resumen(errores);
    else if (filas.isEmpty())
        Aviso(QStringLiteral("No se encontraron Compras en Efectivo de USA\r en el Período seleccionado.\r\rSi genera "
                             "el Archivo XML, se llenará con ceros."),
              true);
    return o;
}

// ---- the branch pass file ----

QByteArray EncabezadoPaso()
{
    // The position of each title is the position of its value in LineaPaso and LeeLineaPaso.
    // Offices exchange this file, so moving a column makes files already written unreadable. One
    // name too many does not compile, but one too few leaves a null pointer at the end of the
    // array.
    static const char *const nombres[kColumnasPaso] = {"Num. Suc.",
                                                       "Trimestre",
                                                       "Año",
                                                       "Folio",
                                                       "Tipo",
                                                       "Fecha",
                                                       "Hora",
                                                       "Monto",
                                                       "Importe",
                                                       "Divisa",
                                                       "Inst. Monet.",
                                                       "Inst. Monet. Liquida",
                                                       "C.P. Suc.",
                                                       "Persona Moral",
                                                       "Nombre",
                                                       "Ap. Paterno",
                                                       "Ap. Materno",
                                                       "Razon Social",
                                                       "Fec. Nac. o Const.",
                                                       "Curp",
                                                       "Rfc",
                                                       "Pais Nacim.",
                                                       "Pais Nacion",
                                                       "Cve. Activ.",
                                                       "eMail",
                                                       "Fiel",
                                                       "Nombre Admon.",
                                                       "Ap. Pat. Admon.",
                                                       "Ap. Mat. Admon.",
                                                       "Extranjero",
                                                       "Domicilio Extranjero",
                                                       "Cve. Ent. Fed.",
                                                       "C.P. Usr.",
                                                       "Ciudad",
                                                       "Cve. Municipio",
                                                       "Estado",
                                                       "Cve. Pais",
                                                       "Colonia",
                                                       "Calle",
                                                       "Num. Ext.",
                                                       "Num. Int.",
                                                       "Cve. Pais Tel.",
                                                       "Telefono",
                                                       "Modifica",
                                                       "Año Modif.",
                                                       "Numero Modif."};
    TCsv csv;
    for (const char *n : nombres)
        csv.AgregaCampo(codec1252::codifica(QString::fromUtf8(n)));
    return csv.DameLinea();
}

// Writes a row in the file's own order, which starts with office, quarter and year, unlike the
// table's. Numero is left out because the office that merges the file draws its own, and VerifOk
// because a quarter with errors is not exported.
QByteArray LineaPaso(const Fila &f)
{
    // An invalid date is written as an empty field, which LeeLineaPaso turns back into an invalid
    // date.
    const auto fecha = [](const QDate &d) {
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    };
    const QStringList campos = {QString::number(f.NumEmp),
                                QString::number(f.Trimestre),
                                QString::number(f.Year),
                                QString::number(f.Folio),
                                f.Tipo,
                                fecha(f.Fecha),
                                f.Hora.isValid() ? f.Hora.toString(QStringLiteral("HH:mm:ss")) : QString(),
                                apoyoexportacion::NumeroGeneral(f.Monto),
                                apoyoexportacion::NumeroGeneral(f.Importe),
                                f.Divisa,
                                QString::number(f.InstMonet),
                                QString::number(f.InstMonLiq),
                                f.CodPosSuc,
                                siNo(f.PersonaMoral),
                                f.Nombre,
                                f.ApPaterno,
                                f.ApMaterno,
                                f.RazonSoc,
                                fecha(f.FecNacCons),
                                f.Curp,
                                f.Rfc,
                                f.PaisNacim,
                                f.PaisNacion,
                                f.CveActiv,
                                f.eMail,
                                f.Fiel,
                                f.NombAdmon,
                                f.ApPatAdmon,
                                f.ApMatAdmon,
                                siNo(f.Extranjero),
                                siNo(f.DomicExtran),
                                f.CveEntFed,
                                f.CodPosUsr,
                                f.Ciudad,
                                f.CveMunic,
                                f.Estado,
                                f.CvePais,
                                f.Colonia,
                                f.Calle,
                                f.NumExt,
                                f.NumInt,
                                f.CvePaisTel,
                                f.Telefono,
                                siNo(f.Modifica),
                                QString::number(f.YearModif),
                                QString::number(f.NumeroModif)};
    TCsv csv;
    for (const QString &c : campos)
        csv.AgregaCampo(codec1252::codifica(c));
    return csv.DameLinea();
}

// The reverse of LineaPaso, field by field from 0 to 45. Nothing is rejected here: a number that
// cannot be read becomes 0 and a bad date an invalid one, and IntegraSucursal decides which rows
// to keep. Numero and VerifOk keep their defaults until the caller sets them.
Fila LeeLineaPaso(const QByteArray &linea)
{
    const TCsv csv(linea);
    auto t = [&](int i) {
        QByteArray b;
        csv.DameCampo(i, b);
        return codec1252::decodifica(b);
    };
    // Numbers and dates are trimmed before being read, while texts are kept with their spaces.
    auto n = [&](int i) { return t(i).trimmed().toInt(); };
    auto d = [&](int i) { return QDate::fromString(t(i).trimmed(), QStringLiteral("dd/MM/yyyy")); };
    auto x = [&](int i) { return t(i).trimmed().toDouble(); };
    auto b = [&](int i) {
        const QString v = t(i);
        // Also takes the Spanish word, which a spreadsheet in that language writes when it saves
        // the file again. Anything else, an empty field included, is false.
        return v == u"True" || v == u"VERDADERO";
    };
    Fila f;
    f.NumEmp = n(0);
    f.Trimestre = n(1);
    f.Year = n(2);
    f.Folio = n(3);
    f.Tipo = t(4);
    f.Fecha = d(5);
    f.Hora = QTime::fromString(t(6).trimmed(), QStringLiteral("HH:mm:ss"));
    f.Monto = x(7);
    f.Importe = x(8);
    f.Divisa = t(9);
    f.InstMonet = n(10);
    f.InstMonLiq = n(11);
    f.CodPosSuc = t(12);
    f.PersonaMoral = b(13);
    f.Nombre = t(14);
    f.ApPaterno = t(15);
    f.ApMaterno = t(16);
    f.RazonSoc = t(17);
    f.FecNacCons = d(18);
    f.Curp = t(19);
    f.Rfc = t(20);
    f.PaisNacim = t(21);
    f.PaisNacion = t(22);
    f.CveActiv = t(23);
    f.eMail = t(24);
    f.Fiel = t(25);
    f.NombAdmon = t(26);
    f.ApPatAdmon = t(27);
    f.ApMatAdmon = t(28);
    f.Extranjero = b(29);
    f.DomicExtran = b(30);
    f.CveEntFed = t(31);
    f.CodPosUsr = t(32);
    f.Ciudad = t(33);
    f.CveMunic = t(34);
    f.Estado = t(35);
    f.CvePais = t(36);
    f.Colonia = t(37);
    f.Calle = t(38);
    f.NumExt = t(39);
    f.NumInt = t(40);
    f.CvePaisTel = t(41);
    f.Telefono = t(42);
    f.Modifica = b(43);
    f.YearModif = n(44);
    f.NumeroModif = n(45);
    return f;
}

// Returns true only when the file was written. The checks go from active quarter to quarter with
// no rows to rows with errors, and the user confirms before anything is touched on disk.
bool GeneraPaso(TdmMain &dm, const DatosEmpresa &e, int trimestre, int anio, const QDate &hoy, const QString &carpeta,
                const std::function<void(const QString &)> &abreCarpeta)
{
    if (RechazaActivo(dm, trimestre, anio, hoy))
        return false;
    const QString periodo = NombrePeriodo(trimestre) + QStringLiteral(" de ") + QString::number(anio) + u'.';
    if (!HayFilas(dm, trimestre, anio)) {
        Aviso(QStringLiteral("No se ha generado la Información del Período:\r\r") + periodo +
              QStringLiteral("\r\rNo es posible crear el Archivo.\r\r(Nota: Si no tuvo operaciones no es necesario "
                             "crear el Archivo Temporal.)"));
        return false;
    }
    if (HayErrores(dm, trimestre, anio)) {
        Aviso(kConErrores +
              QStringLiteral("No podrá generar el archivo Temporal hasta que se hayan corregido todos los errores."));
        return false;
    }
    const QString nombre = NombrePaso(e.RegistroCC, dm.EmpresaActiva, trimestre, anio);
    const QString ruta = QDir(carpeta).filePath(nombre);
    // Decides both the warning about replacing the file and the preselected answer, which is yes
    // only for a new file.
    const bool existe = QFileInfo::exists(ruta);
    QString t = QStringLiteral("\rSe va a generar el Archivo Temporal: ") + nombre +
                QStringLiteral("\rcon las Compras de Dólares en Efectivo mayores a ") + limiteTexto(e.Limite);
    if (existe)
        t += QStringLiteral("\r\rEl archivo ya había sido generado anteriormente\ry será reemplazado.\r\r¿ Esta seguro "
                            "de querer sustituirlo ?");
    if (!Pregunta(t, QStringLiteral("¿ Desea continuar ?"), !existe))
        return false;

    const QList<Fila> filas = FilasTrimestre(dm, trimestre, anio);
    // The whole content is put together in memory and written at the end, so an error while
    // building the lines leaves an earlier file as it was.
    QByteArray contenido = EncabezadoPaso() + "\r\n";
    progreso(dm, QStringLiteral("Generando el Archivo: ") + nombre + QStringLiteral("..."));
    try {
        for (const Fila &f : filas) {
            progreso(dm, QStringLiteral("Agregando el Registro: ") + QString::number(f.Year) + u'-' +
                             QString::number(f.Numero) + QStringLiteral("..."));
            contenido += LineaPaso(f) + "\r\n";
        }
        // Creates the folder with any missing parents, and does nothing if it is there. Its result
        // is not looked at: when the folder cannot be made, the write that follows is what reports
        // it.
        QDir().mkpath(carpeta);
        codec1252::escribeArchivoBytes(ruta, contenido);
    } catch (const std::exception &err) {
        cierraProgreso(dm);
        qWarning().noquote() << "pass file:" << err.what();
        advertencia(QStringLiteral("No fue posible crear el Archivo: \r") + nombre + u'.');
        return false;
    }
    cierraProgreso(dm);
    CarpetaExportacion::OfreceAbrir(QStringLiteral("El Archivo Temporal se grabó correctamente.\r\rUbicación: ") +
                                        carpeta +
                                        QStringLiteral("\r\r¿ Desea abrir la carpeta donde se grabó el Archivo ?"),
                                    carpeta, abreCarpeta);
    return true;
}

// Tells whether the chosen file is the one this office generates, so that its own purchases are
// not added twice. It compares real paths first, which sees through links and relative paths.
bool EsArchivoPropio(const QString &elegido, const QString &propio)
{
    const QFileInfo a(elegido), b(propio);
    const QString ca = a.canonicalFilePath(), cb = b.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist; without the first test, two
    // missing files would count as the same one.
    if (!ca.isEmpty() && ca == cb)
        return true;
    // The same name in the same folder whatever its case: a copy of the office's own file.
    const QString da = QFileInfo(a.absolutePath()).canonicalFilePath();
    // The underscore keeps the name apart from the db namespace used throughout the file.
    const QString db_ = QFileInfo(b.absolutePath()).canonicalFilePath();
    return !da.isEmpty() && da == db_ && a.fileName().compare(b.fileName(), Qt::CaseInsensitive) == 0;
}

// Adds a branch's rows to a quarter and returns how many went in. It returns 0 for a refusal, for
// a cancelled choice and for a file whose rows all belong elsewhere. It must follow this office's
// own gathering, because Obtiene deletes the whole quarter, branches included.
int IntegraSucursal(TdmMain &dm, const DatosEmpresa &e, int trimestre, int anio, const QDate &hoy,
                    const QString &carpeta)
{
    if (RechazaActivo(dm, trimestre, anio, hoy))
        return 0;
    const QString periodo = NombrePeriodo(trimestre) + QStringLiteral(" de ") + QString::number(anio) + u'.';
    // An empty quarter is allowed after a question, since the main office may have had no
    // purchases and still have branches to merge.
    if (!HayFilas(dm, trimestre, anio)) {
        if (!Pregunta(QStringLiteral("No se ha generado la Información del Período:\r\r") + periodo +
                          QStringLiteral("\r\rPara esta Sucursal (o Matriz).\r\rSolo utilice esta opción si está "
                                         "seguro de que no hubo\rCompras en efectivo con Dólares de USA,\ren esta "
                                         "oficina, en el período seleccionado."),
                      QStringLiteral("¿ Desea continuar con el Proceso ?"), false))
            return 0;
    } else if (HayErrores(dm, trimestre, anio)) {
        Aviso(QStringLiteral("Actualmente existen Registros con error y no han sido corregidos.\r\rActualice los "
                             "datos correctos de los Usuarios respectivos\ry vuelva a obtener la información de las "
                             "operaciones.\r\rNo podrá agregar la información de la Sucursal hasta que se hayan "
                             "corregido todos los errores."));
        return 0;
    }
    QString ruta;
    if (!SelArchSuc::PideArchivo(carpeta, SelArchSuc::ArchivoEnCarpeta, QStringLiteral("Paso_CED_*.csv"), ruta)) {
        advertencia(QStringLiteral("No seleccionó algún Archivo de Sucursal"));
        return 0;
    }
    if (EsArchivoPropio(ruta, QDir(carpeta).filePath(NombrePaso(e.RegistroCC, dm.EmpresaActiva, trimestre, anio)))) {
        advertencia(QStringLiteral("El Archivo de la Sucursal no puede ser el mismo\rque el Archivo generado "
                                   "localmente (Suc: ") +
                    QString::number(dm.EmpresaActiva) + u')');
        return 0;
    }
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) {
        advertencia(QStringLiteral("No se encontró el Archivo de la Sucursal:\r") + ruta);
        return 0;
    }
    QList<QByteArray> lineas;
    {
        // The reader is confined to this block and the lines are copied out first, so all the
        // checks below work on the complete file before a row is inserted.
        LectorLineasCsv lector(archivo);
        QByteArray l;
        while (lector.Siguiente(l))
            lineas << l;
    }
    if (lineas.isEmpty() || lineas.first().isEmpty() || lineas.first() == "0") {
        advertencia(QStringLiteral("El Archivo de la Sucursal no contiene registros."));
        return 0;
    }
    // Only the header is counted. More fields than 46 are accepted, and the extra ones are not
    // read.
    if (TCsv(lineas.first()).DameNumCampos() < kColumnasPaso) {
        advertencia(QStringLiteral("El archivo no contiene los campos requeridos.\r\rRecuerde que la información de "
                                   "algunos es opcional\rpero el Encabezado debe estar completo."));
        return 0;
    }
    // The branch is taken from the first data line, at index 1 because the header is at 0. A file
    // with only a header gives 0, skips the duplicate check and ends up adding no rows.
    const int sucursal = lineas.size() > 1 ? LeeLineaPaso(lineas.at(1)).NumEmp : 0;
    if (sucursal > 0 &&
        dm.dbMain()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM tCompsQuin WHERE Trimestre = ? AND Year = ? AND NumEmp "
                                       "= ?"),
                        {trimestre, anio, sucursal}, kTabla)
                .toInt() > 0) {
        Aviso(QStringLiteral("Actualmente ya existen Registros de la Sucursal: ") + QString::number(sucursal) +
              QStringLiteral(".\r\rNo es posible agregarlos nuevamente.\r\rSi desea hacer correcciones a la "
                             "Información, deberá volver a realizar el proceso completo, desde la generación de las "
                             "Operaciones de la Oficina Matriz."));
        return 0;
    }
    QList<Fila> filas;
    for (qsizetype i = 1; i < lineas.size(); ++i) {
        Fila f = LeeLineaPaso(lineas.at(i));
        // Leaves out lines without a usable office number, such as one whose first field is not
        // numeric and reads as 0, and lines of another quarter or year. The final message counts
        // only the rows kept.
        if (f.NumEmp <= 0 || f.Trimestre != trimestre || f.Year != anio)
            continue;
        // The file does not carry the flag, and GeneraPaso writes only quarters without errors, so
        // the rows count as verified; false would make HayErrores hold back the whole quarter.
        f.VerifOk = true;
        filas << f;
    }
    // Gives the rows the numbers that follow those already used in the year, so each one gets a
    // Numero of this office's sequence.
    InsertaFilas(dm, filas);
    DialogService::actual().mensaje(QStringLiteral("Se agregaron ") + QString::number(filas.size()) +
                                        QStringLiteral(" Registro(s)."),
                                    TipoMensaje::Informacion);
    return int(filas.size());
}

// ---- the XML file ----

bool EscribeXml(Trevasso &xml, const DatosEmpresa &e, const QString &claveSector, int trimestre, int anio,
                const QString &carpeta, const QList<Fila> &filas, int &codigo, QString &textoError)
{
    // absolutePath comes without a final slash, so one is added for the writer, which receives the
    // folder and the name separately.
    xml.F01FijaRutaNomArch(NombreXml(e.RegistroCC, trimestre, anio), QDir(carpeta).absolutePath() + u'/');
    // The period goes as year and quarter, "2024-2" for the second quarter of 2024.
    xml.F02FijaDatosRep(QString::number(anio) + u'-' + QString::number(trimestre), e.ClaveSupervisor,
                        ClaveEntidad(claveSector, e.RegistroCC));
    // The calls follow a fixed order for each row: operation, settlement, person, address and
    // telephone. The last three do not name the operation, so they depend on coming after its F03
    // call. With an empty list only the header is set, which is how the report in zeros is made.
    for (const Fila &f : filas) {
        const QString folio = QString::number(f.Folio);
        // Year and Numero together identify the operation, as in "2024-37"; the folio alone would
        // not do, since different offices may repeat it.
        xml.F03AgregaOpDatosIni(QString::number(f.Year) + u'-' + QString::number(f.Numero), QDateTime(f.Fecha, f.Hora),
                                f.Tipo.toInt(), folio, f.Monto, f.Divisa, f.InstMonet, f.CodPosSuc, QString());
        xml.F04FijaEnOpLiquidacion(folio, f.Importe, QStringLiteral("MXN"), f.InstMonLiq);
        if (f.PersonaMoral)
            xml.F06FijaEnOpPersRepMoral(f.RazonSoc, f.FecNacCons, f.Rfc, f.PaisNacion, f.CveActiv, f.eMail, f.Fiel,
                                        f.Extranjero ? QString() : f.NombAdmon, f.Extranjero ? QString() : f.ApPatAdmon,
                                        f.Extranjero ? QString() : f.ApMatAdmon);
        else
            xml.F05FijaEnOpPersRepFisica(f.Nombre, f.ApPaterno, f.ApMaterno, f.FecNacCons, f.Curp, f.Rfc, f.PaisNacim,
                                         f.PaisNacion, f.CveActiv, f.eMail, f.Fiel);
        // Each address call takes different fields: the foreign one has country and state, and the
        // domestic one has the state and municipality keys. Choosing the wrong one would leave out
        // the fields that were filled.
        if (f.DomicExtran)
            xml.F08FijaEnPersDomicilioExt(f.CvePais, f.Estado, f.CodPosUsr, f.Ciudad, f.Colonia, f.Calle, f.NumExt,
                                          f.NumInt);
        else
            xml.F07FijaEnPersDomicilioNac(f.CveEntFed, f.CodPosUsr, f.Ciudad, f.CveMunic, f.Colonia, f.Calle, f.NumExt,
                                          f.NumInt);
        xml.F09FijaEnPersTel(f.CvePaisTel, f.Telefono, QString());
    }
    // Cleared so that, after a success, the caller does not see the code or text of an earlier
    // attempt.
    codigo = 0;
    textoError.clear();
    return xml.F10GeneraXML(codigo, textoError);
}

// Checks, asks and writes the XML; true means the writer reported success. enfoca tells the window
// which control should take the focus after a refusal, and stays at Ninguno after a success or
// when the writer itself fails.
bool GeneraXml(TdmMain &dm, const DatosEmpresa &e, int trimestre, int anio, const QDate &hoy, const QString &carpeta,
               FocoXml &enfoca, const std::function<void(const QString &)> &abreCarpeta)
{
    enfoca = FocoXml::Ninguno;
    // The writer is asked for before anything else, so that the user does not answer questions for
    // a file that cannot be made.
    std::unique_ptr<Trevasso> xml = TrevassoFabrica::Crea();
    if (!xml) {
        Aviso(QStringLiteral("No es posible cargar las funciones para generar los Archivos XML.\r\rFavor de "
                             "consultar con Soporte Técnico.\r\rNo podrá utilizar esta opción hasta que se haya "
                             "corregido el problema."));
        enfoca = FocoXml::Cerrar;
        return false;
    }
    if (RechazaActivo(dm, trimestre, anio, hoy)) {
        enfoca = FocoXml::Periodo;
        return false;
    }
    const QString anioTexto = QString::number(anio);
    // A quarter with no rows can still be reported in zeros, but only after the user agrees,
    // because it may simply not have been gathered yet.
    const bool enCeros = !HayFilas(dm, trimestre, anio);
    if (enCeros) {
        if (!Pregunta(QStringLiteral("La Información del Período: ") + NombrePeriodo(trimestre) +
                          QStringLiteral(" de ") + anioTexto +
                          QStringLiteral(".\restá en blanco.\r\r¿ Desea generar el Archivo XML en ceros ?\r\r(Nota: O "
                                         "no la ha generado, o no tuvo operaciones.)"),
                      QStringLiteral("¿ Desea continuar ?"), false)) {
            enfoca = FocoXml::Exporta;
            return false;
        }
    } else if (HayErrores(dm, trimestre, anio)) {
        Aviso(kConErrores +
              QStringLiteral("No podrá generar el archivo XML hasta que se hayan corregido todos los errores."));
        enfoca = FocoXml::Genera;
        return false;
    }
    const QString nombre = NombreXml(e.RegistroCC, trimestre, anio);
    const bool existe = QFileInfo::exists(QDir(carpeta).filePath(nombre));
    QString t;
    if (!enCeros)
        t = QStringLiteral("\rSe va a generar el Archivo XML: ") + nombre +
            QStringLiteral("\rcon las Compras de Dólares en Efectivo mayores a ") + limiteTexto(e.Limite);
    if (existe)
        t += (enCeros ? QString() : QStringLiteral("\r\r")) +
             QStringLiteral("El archivo ya había sido generado anteriormente\ry será reemplazado.\r\r¿ Esta seguro de "
                            "querer sustituirlo ?");
    // A report in zeros for a new file was already confirmed above, so it is not asked about
    // again. If the file exists, there is a question in both cases, and the preselected answer is
    // no.
    if ((!enCeros || existe) && !Pregunta(t, QStringLiteral("¿ Desea continuar ?"), !existe)) {
        enfoca = FocoXml::Periodo;
        return false;
    }
    progreso(dm, QStringLiteral("Generando archivo xml..."));
    QDir().mkpath(carpeta);
    int codigo = 0;
    QString textoError;
    // The writer gets an empty list for a report in zeros, without reading the table again.
    const bool ok = EscribeXml(*xml, e, dm.Pref.ClaveSector, trimestre, anio, carpeta,
                               enCeros ? QList<Fila>() : FilasTrimestre(dm, trimestre, anio), codigo, textoError);
    cierraProgreso(dm);
    if (!ok) {
        Aviso(QStringLiteral("Se presentó el Error (") + QString::number(codigo) + QStringLiteral(")\r") + textoError +
                  QStringLiteral("\r\rNo se generó el Archivo XML.\r\rConsulte con Soporte Técnico."),
              true);
        return false;
    }
    CarpetaExportacion::OfreceAbrir(QStringLiteral("El Archivo XML:\r\r") + nombre +
                                        QStringLiteral("\r\rse generó correctamente.\r\rUbicación: ") + carpeta +
                                        QStringLiteral("\r\r¿ Desea abrir la carpeta donde se grabó el Archivo ?"),
                                    carpeta, abreCarpeta);
    return true;
}

// ---- the printed list ----

bool Imprime(TdmMain &dm, int trimestre, int anio, const QString &archivoPdf)
{
    if (!HayFilas(dm, trimestre, anio)) {
        Aviso(QStringLiteral("No existen registros en el período seleccionado.\r\rVerifique si ya generó la "
                             "información."));
        return false;
    }
    if (HayErrores(dm, trimestre, anio)) {
        Aviso(kConErrores + QStringLiteral("No podrá imprimir hasta que se hayan corregido todos los errores."));
        return false;
    }
    ComponenteReporte rpt(QStringLiteral("rptMain"));
    rpt.setReportName(QStringLiteral("CompQuin.Rpt"));
    rpt.setTitulo(QStringLiteral("Compras en Efectivo con Dólares de USA"));
    // An empty path leaves the report on its normal output; a path sends it to that PDF file.
    rpt.setArchivoPdf(archivoPdf);
    rpt.ponValor(QStringLiteral("Empresa"), dm.NombreEmpresaActiva);
    rpt.ponValor(QStringLiteral("Titulo"), QStringLiteral("Trimestre: ") + NombrePeriodo(trimestre) +
                                               QStringLiteral(" de ") + QString::number(anio) + u'.');
    rpt.ponValor(QStringLiteral("EmpleadoImpr"), dm.NombreEmpActual);
    rpt.ponValor(QStringLiteral("Encabezado"), QStringLiteral("Compras en Efectivo con Dólares de USA"));
    CarpetasReporte carpetas;
    carpetas.baseDatos = dm.RutaBaseDatos;
    carpetas.aplicacion = dm.RutaAplicacion;
    // The name is put together in SQL: RazonSoc for a company, and first name with surnames for a
    // person. In SQL, joining a text with NULL gives NULL, so COALESCE keeps a missing surname
    // from blanking the whole name, and the CASE adds the space only when there is a surname to
    // follow it.
    SqlRowSource filas(
        dm.dbMain().qt(),
        QStringLiteral("SELECT Year || '-' || Numero AS Consecutivo, NumEmp, Fecha, Folio, Monto, Importe, CASE WHEN "
                       "PersonaMoral = 1 THEN COALESCE(RazonSoc, '') ELSE COALESCE(Nombre, '') || CASE WHEN "
                       "COALESCE(ApPaterno, '') <> '' THEN ' ' || ApPaterno ELSE '' END || CASE WHEN "
                       "COALESCE(ApMaterno, '') <> '' THEN ' ' || ApMaterno ELSE '' END END AS NombYApellidos, "
                       "Divisa FROM tCompsQuin WHERE Year = ? AND Trimestre = ? ORDER BY Year, Numero"),
        {anio, trimestre});
    const bool ok = rpt.ejecuta(filas, carpetas, dm.Pref.PausaShowRpt);
    rpt.limpiaValores();
    return ok;
}

} // namespace CompsQuin
