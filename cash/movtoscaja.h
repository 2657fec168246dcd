#pragma once
// The rows of the direct cash entries and exits and of the general expenses in tMovtos: what
// the windows look up about a currency or a concept, the one transaction that draws the folio
// and inserts the row, the cancellation and the receipt. The windows decide the steps; every
// write of these movements goes through here.

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

class TdmMain;

namespace MovtosCaja {

// A movement as applied: the row's values the window captured or derived.
struct Movimiento
{
    QString tipo; // "I" entry, "E" exit
    int folio = 0;
    int divisa = 0;
    double cantidad = 0;
    double cotizacion = 0;
    QDate fecha;
    QTime hora;
    QString claveConcepto;
    QString concepto;
    QString observaciones;
    double importeCaptura = 0;
    QString desgloseRecibe;
    // Read back from a stored row.
    bool sistema = false;
    bool cancelado = false;
    bool impreso = false;
};

struct Divisa
{
    QString nombre;
    QString claveGrupo;
    bool pagare = false;
    bool esProducto = false;
    double cotizCompra = 0;
};

// The currency row, when there is one. Throws db::DbError (as all below).
std::optional<Divisa> LeeDivisa(TdmMain &dm, int divisa);
// The concept's text and whether it is one of the system's (`Directo`); nothing when the key
// is not in tConcep.
struct Concepto
{
    QString texto;
    bool sistema = false;
};
std::optional<Concepto> LeeConcepto(TdmMain &dm, const QString &clave);

// The active company's movement `tipo`/`folio`.
std::optional<Movimiento> Lee(TdmMain &dm, const QString &tipo, int folio);

// Draws the folio of the type and inserts the row, in one transaction; `m.folio` gets the
// folio. `AfectaCaja` is set for pesos only and `ImporteCaptura` derived when 0. -1 when the
// type draws no folio.
int Graba(TdmMain &dm, Movimiento &m);
// After the commit, with UseSQL = 1 and a currency that is not a product: the movement goes
// to the central database (queued there when it cannot be reached).
void Refleja(TdmMain &dm, const Movimiento &m, const Divisa &divisa);

// The refusal of cancelling the stored movement for the checks that need nothing but the
// row (cancelled, closed day, system row); empty when none applies.
QString RechazoCancelacion(TdmMain &dm, const Movimiento &m);
// Marks it cancelled with the reason (cut to the 40 characters the column holds) and, with
// UseSQL = 1, cancels it on the central database.
void Cancela(TdmMain &dm, const Movimiento &m, const QString &motivo);

// The receipt of the movement: form 3 of this computer or "RINEG100.RPT", the drawer program
// first; `Impreso` is set whatever the printing gave. True when every copy printed.
bool ImprimeComprobante(TdmMain &dm, const Movimiento &m, const QString &empresa);

} // namespace MovtosCaja
