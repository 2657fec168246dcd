#pragma once
// Relevan: the one writer of the alert rows of tRelevan, whoever raises them (the till, the
// accumulation rule, the unusual-operation capture, the lists, the payment orders, the
// worrying operations), and the way every reader takes a stored row.

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

#include <optional>

class TdmMain;

namespace db {
class Database;
}

namespace Relevan {

// The alert row; a null QVariant leaves its column null.
struct TRCT_Relevan
{
    int NumEmp = 0;
    QString Tipo;
    // The operation's folio; none: the row has no operation and takes its own number.
    std::optional<int> Folio;
    QDate Fecha;
    QTime Hora;
    int NumeroDivisa = 0;
    double Cantidad = 0;
    QString ClaveEmp;
    QString ClaveCliente;
    QString Observaciones;
    QString Motivo;
    QString TipoRelev;
    QVariant SubTipoRelev;
    bool Sistema = false;
    bool Reportada = false;
    QString TipoOperacion;
    QDate FechaDetec;
    QString OpsRelInu;
    bool EliminXAnt = false;
    QVariant NumeroBanco;
    QString Codigo;
    QVariant TipCambOfic;
    bool Es24Horas = false;
    // The ruling, when the writer rules it at once (the capture): "Si" and its day.
    bool Reportar = false;
    QDate FecDict;
    // Appended to the day's change journal, as a row the data set posts is; the list
    // library's direct insert is not.
    bool Bitacora = false;
};

// A row raised on an operation of the till ("C" purchase, "V" sale) or a payment order
// ("O"): its type, folio, date, time, currency and amount, the active company and the
// signed-in employee, raised by the system, off the list to report, unruled, and the
// regulator's operation code "03", "04" or "07".
TRCT_Relevan DeOperacion(const TdmMain &dm, const QString &tipo, int folio, const QDate &fecha, const QTime &hora,
                         int numeroDivisa, double cantidad);
// A row without an operation ("N"): numbered as its own folio, dated now, no currency nor
// amount, the active company and the signed-in employee, with `tipoOperacion` (the
// InfoReportes setting of its writer).
TRCT_Relevan SinOperacion(const TdmMain &dm, const QString &tipoOperacion);

// Inserts the row with NoRelevan the highest + 1 (and Folio the same when the row has no
// operation), drawn inside the insert's transaction (joining the caller's when there is
// one) and drawn again when another computer took it. FecReporte stays empty. Returns the
// number; throws db::DbError.
int InsertaRelevan(TdmMain &dm, const TRCT_Relevan &relevan);
// The same on a given connection of the main database, without journal.
int InsertaRelevan(const db::Database &bd, const TRCT_Relevan &relevan);
// The change journal's line of the row `noRelevan`, for a writer that inserted it without one
// inside its transaction and journals once that committed.
void Anota(TdmMain &dm, int noRelevan);

// How every reader takes the stored values: a subtype never written is 0, an empty
// detection date is the operation's date, and the ruling reads "No" until one is saved.
int SubTipoLeido(const QVariant &subTipoRelev);
QDate FechaDetecLeida(const QVariant &fechaDetec, const QDate &fecha);
QString ReportarLeido(const QVariant &reportar);

// The stored row `noRelevan` read by those rules (FechaDetec filled in); none when it is not
// there. Throws db::DbError.
std::optional<TRCT_Relevan> LeeRelevan(const db::Database &bd, int noRelevan);

// A hit of the tax authority's list (code 12) on the customer, or on the related person
// `idPersona` when the key is empty. Returns the alert's number; throws db::DbError.
int RegistraAlertaLista(TdmMain &dm, const QString &claveCliente, int idPersona, const QString &motivo,
                        int codigoLista);

} // namespace Relevan
