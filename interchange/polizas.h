#pragma once
// Polizas: the day's journal entry (póliza de diario) without widgets. The movements the voucher
// builder leaves in tTempMovtos become accounting lines (a charge and a credit per currency
// group, one per peso concept, then the two cash lines) by one rule that the window of a day,
// the printing of a range and the accounting-package export all use; the lines are printed,
// stored in tPolizas and written in the fixed-width layout that ContPaq imports.
//
// tTempMovtos and tPolizas are shared by every computer of the branch: a routine here holds
// both from the load to its last line, so two computers never mix their rows. The routines that
// read or write throw db::DbError.

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class RowSource;
class TdmMain;

namespace Polizas {

inline const QString kConceptoCaja = QStringLiteral("10000");
// The peso group when the peso currency names none.
inline const QString kGrupoPesos = QStringLiteral("1000");
// The group whose entries and exits move cash the way purchases and sales do.
inline const QString kGrupoConCaja = QStringLiteral("1003");
inline const QString kConceptoDia = QStringLiteral("Movimientos del Dia");

// A row of tTempMovtos with its currency's group and that group's concept.
struct Movimiento
{
    int numeroDivisa = 0;
    QString tipo; // "C", "V", "I", "E"
    double cantidad = 0;
    double cotizacion = 0;
    QString concepto;
    QString claveConcepto;
    int lugarEnRpt = 0; // 1: the day's own
    bool sistema = false;
    bool afectaCaja = false;
    QString claveGrupo;
    QString conceptoGrupo;
    bool grupoPesos = false; // the group of the peso currency (0)
};

struct Linea
{
    int numeroMovto = 0;
    QString claveConcepto;
    QString tipoMovto; // "0" charge, "1" credit
    int numeroDivisa = 0;
    double cantidad = 0; // pesos, two decimals
};

// The lines of the rows given in the order NumEmp, NumeroDivisa descending, ClaveConcepto,
// Tipo. Rows fall into runs of the same group, Concepto text and Tipo; the lines of a run are
// written when the next one starts, from the ending run's first row: a group's two lines when
// the group changes (pesos aside), a peso concept's two when a peso run starts; the group sums
// restart with the group, the concept sums with every run. A day whose last rows are not pesos
// writes its pending group lines at the end so the entry balances. Sums run at full precision;
// an amount is rounded to cents only where its line is written, and a zero line is left out.
QList<Linea> ArmaLineas(const QList<Movimiento> &movimientos);

// What a concept key shows and where it posts.
struct Concepto
{
    QString nombre;
    QString cuenta; // CuentaContable; empty when none is set
};

// A day's entry built in memory from the movements just loaded.
struct Poliza
{
    enum Estado { Hecha, SinOperaciones, Ocupada, SinCuenta };
    Estado estado = SinOperaciones;
    QList<Linea> lineas;
    QHash<QString, Concepto> conceptos; // of every line's concept
    // True when every line's concept has an account.
    bool completa() const;
};

// The step texts of the message window.
using Avance = std::function<void(const QString &)>;

inline const QString MensajeSinCuenta = QStringLiteral(
    "No es posible Exportar la Póliza porque\ralguno de los Conceptos no tiene asignada\rla Cuenta Contable "
    "correspondiente.\r\rActualice la información en el Catálogo de Conceptos\rdel menú \"Archivo\" y vuelva a "
    "intentarlo.");

// The movements of `dia` (with profits and peso counterparts) loaded into tTempMovtos and their
// lines built, the cancelled rows left out: SinOperaciones when the day has none, Ocupada when
// another computer holds a work table (the data module's message shown). Both tables stay held
// by this computer while it runs; a caller that holds them keeps them.
Poliza Construye(TdmMain &dm, const QDate &dia, const Avance &avance = {});

// The key of a stored entry.
struct Clave
{
    int empresa = 0;
    int numero = 0;
    QDate fecha;
    QString concepto; // ConceptoPoliza, cut to 30
};

// Construye, then in one transaction the cancelled rows of tTempMovtos deleted and the entry's
// lines stored in tPolizas in place of the key's (with `todaLaEmpresa`, in place of every line
// of the company): SinCuenta when a line's concept has no account, the lines stored anyway.
Poliza Genera(TdmMain &dm, const Clave &clave, bool todaLaEmpresa, const Avance &avance = {});

// Deletes the key's lines (company, day and number).
void Limpia(TdmMain &dm, const Clave &clave);

// The two layouts of ContPaq's policy import: the single day's (amounts with two decimals,
// right-aligned) and the range's (one decimal, left-aligned).
enum class Estilo { Dia, Rango };

// The 148-character header; a number of more than nine digits widens it.
QString LineaEncabezado(const QDate &dia, qint64 numero, const QString &concepto);
// The 216-character movement line of `cuenta` as stored (its special characters are removed
// here); an account of more than 30 characters widens it.
QString LineaMovimiento(TdmMain &dm, const QString &cuenta, const QString &tipoMovto, double importe, Estilo estilo);
// The header and one movement line per line of the entry.
QStringList Lineas(TdmMain &dm, const Poliza &p, const QDate &dia, qint64 numero, const QString &concepto,
                   Estilo estilo);

// "PolDia" + yyyymmdd + "_" + number + ".txt", and the range's "PolDia_dd-mm-yyyy_dd-mm-yyyy.txt".
QString NombreArchivoDia(const QDate &dia, qint64 numero);
QString NombreArchivoRango(const QDate &inicial, const QDate &final);

// The text file in Windows-1252, every line ended in CR LF, put in place whole or not at all.
// False, with the reason in `error`, when it cannot be written.
bool EscribeArchivo(const QString &ruta, const QStringList &lineas, QString &error);

// The entry through the journal layout "PolDia.Rpt" (one row per line: concept, account,
// charge and credit), with the named values Empresa, DiaOperaciones, CtaContCaja and NoPoliza.
// `impresora`: straight to the printer by that name (empty: the system's) instead of the
// preview; `archivoPdf` sends the pages to a PDF file instead.
bool ImprimeDiario(TdmMain &dm, const Poliza &p, const QDate &dia, qint64 numero, const QString &ctaCaja,
                   bool impresora, const QString &archivoPdf);

// A report through the main report component: to its preview, or with `impresora` straight to
// the printer of the next job; `archivoPdf` sends the pages to that file instead.
bool Ejecuta(TdmMain &dm, const QString &archivo, const QString &titulo, const QList<QPair<QString, QVariant>> &valores,
             RowSource &filas, bool impresora, const QString &archivoPdf);

// The working days from `inicial` to `final`, each once: a non-working day stands for the next
// working one, and the walk goes on from the day after that.
QList<QDate> DiasLaborables(TdmMain &dm, const QDate &inicial, const QDate &final);

// The account of the cash concept, the journal's CtaContCaja.
QString CuentaCaja(TdmMain &dm);

} // namespace Polizas
