#pragma once
// ArchivosUIF: the financial-intelligence unit's three delimited files (relevant operations,
// type 1; unusual, type 2; internal worrying, type 3). One record builder and one writing
// procedure serve the three windows that generate them; the windows only choose the rows.
//
// Routines that read or write the database throw db::DbError. The record builder writes "?"
// for a character that Windows-1252 cannot hold.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>

class TdmMain;

namespace db {
class Database;
class Dataset;
} // namespace db

namespace ArchivosUIF {

enum class TipoReporte { Relevantes = 1, Inusuales = 2, Preocupantes = 3 };

// The company values of every record, placeholders in place of what is missing.
struct DatosEmpresa
{
    QString Registro = QStringLiteral("XXXXX");
    QString ClaveSupervisor = QStringLiteral("001002");
    QString Localidad = QStringLiteral("XXXXXXXX");
    QString CodigoPostal = QStringLiteral("XXXXX");
    QString ClaveEntidad;
};

// "0" + the sector key + the registration when the key is set, else "089" + the registration.
QString ClaveEntidad(const QString &claveSector, const QString &registro);
// The active company's values (tEmpresa, its branch city in tCiudad) and the entity key from
// the setting ClaveSector; a failed read leaves the placeholders.
DatosEmpresa LeeDatosEmpresa(TdmMain &dm);
// The type digit, the registration, the date stamp, "." and characters 4 to 6 of the
// supervisor key. `sello` is the period's last month (type 1), the day of generation
// (type 2) or the month's last day (type 3).
QString NombreArchivo(TipoReporte tipo, const DatosEmpresa &empresa, const QDate &sello);

// Field 11: 14 digits, ".", the amount's hundredths truncated (of the amount at four
// decimals); "00" for coins counted by piece (instruments "05" and "06").
QString Monto(double cantidad, const QString &instrumento);
// Field 12: "1" pesos, "2" dollars, else the symbol's first three letters in upper ASCII.
QString CodigoMoneda(int numeroDivisa, const QString &simbolo);

// The person behind a record: the customer (types 1 and 2) or the employee (type 3).
struct Persona
{
    bool Moral = false;
    QString Nombre, NombreComer, ApellidoPaterno, ApellidoMaterno;
    QString RFC, CURP;
    QDate FecNac;
    QString Domicilio, NumExt, NumInt;
    QVariant CP; // null: none recorded
    QString Colonia, Localidad, Tel, Actividad, PaisUIF;
};

// One tRelevan row with what its records need from the catalogues.
struct Fila
{
    int NoRelevan = 0;
    int Folio = 0;
    QDate Fecha, FechaDetec; // FechaDetec as stored (empty: none)
    int NumeroDivisa = 0;
    double Cantidad = 0;
    QString ClaveEmp, ClaveCliente, Observaciones, Motivo, TipoOperacion, OpsRelInu;
    int SubTipoRelev = 0;
    QString Simbolo;     // the currency's symbol
    QString Instrumento; // the two-digit monetary instrument of the currency
    Persona persona;
};

// The row `noRelevan` with its person and currency; a missing row gives NoRelevan 0.
Fila LeeFila(TdmMain &dm, TipoReporte tipo, int noRelevan);

// The lines (without their CR LF) of one row: its record and, for an unusual row with
// related numbers, one related record per number (at most 99), all numbered `numero`.
// `periodo` is field 2.
QList<QByteArray> Registros(const TdmMain &dm, TipoReporte tipo, const QString &periodo, int numero,
                            const DatosEmpresa &empresa, const Fila &fila);

// The texts of field 24 of a customer and of an employee, shown also in the windows.
QString DomicilioCliente(const TdmMain &dm, const Persona &p);
QString DomicilioEmpleado(const TdmMain &dm, const Persona &p);
// The calculated fields a list of customers' rows shows as its file would write them: MonTxt
// (field 12) and CalleNumYCP (field 24), from the list's columns NumeroDivisa, Simbolo,
// Domicilio, NumExt, NumInt and CP. Added before the data set opens.
void AgregaCamposArchivo(const TdmMain &dm, db::Dataset &ds);

// ---- periods of the three windows ----

// "ENERO" to "DICIEMBRE".
const QStringList &Meses();
// The index of the period of `meses` months that holds today's month: the count of whole
// periods that end before it. A setting below 1 is read as 1.
int DamePeriodoActual(int meses, const QDate &hoy);
// The first and last day of period `indice` of `meses` months of `anio` (a month with 1).
struct Periodo
{
    QDate primero, ultimo;
};
Periodo PeriodoDe(int indice, int meses, int anio);
// Whether a period is still running: its index at or after today's and its year at or after
// today's.
bool PeriodoActivo(int indice, int meses, int anio, const QDate &hoy);

// ---- the writing procedure ----

// True when the registration is set, or the officer accepts writing its placeholder "XXXXX".
bool AceptaRegistro(const DatosEmpresa &empresa);

struct Generacion
{
    TipoReporte tipo = TipoReporte::Inusuales;
    QString carpeta; // ArchTexto
    QString nombre;  // the file name
    QString periodo; // field 2
    DatosEmpresa empresa;
    // Type 1: cash purchases of US dollars left out (said in the question).
    bool sinComprasDolares = false;
};

enum class Resultado {
    Cancelado,  // the officer answered No
    NoCreado,   // the file could not be created (the warning was shown)
    FallaSello, // a row's report date could not be saved: no file, no row changed
    Generado
};

// A stamp refused after the stamp showed why (the worrying window's check of the employee).
class SelloRechazado : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Stamps one row inside the generation's transaction; throws to stop the generation.
using Sello = std::function<void(const db::Database &bd, const Fila &fila)>;

// Asks whether to generate (and replace), writes the rows' records to a temporary file beside
// the target, then stamps every row with `sello` in one transaction and puts the file in place
// only when all succeeded, so the target and the rows stay as they were on any failure.
// A relevant file without records holds "0". At the end offers to open the folder
// (`abreCarpeta`, the desktop's file manager when empty). `mensajeFalla` gets the text of a
// failed stamp.
Resultado Genera(TdmMain &dm, const Generacion &g, const QList<Fila> &filas, const Sello &sello,
                 QString *mensajeFalla = nullptr, const std::function<void(const QString &)> &abreCarpeta = {});

// The question that opens the writing procedure (text of the coloured dialog).
QString TextoPregunta(const Generacion &g, bool existe);

} // namespace ArchivosUIF
