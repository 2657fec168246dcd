#pragma once
// The purchase window's rules without widgets: the purchases of the open days and the
// currencies offered, the dollar's cached rate and limits, the values of a new purchase, the
// rules that keep quantity, rate and amount in step (each guarded against the changes it makes
// itself), the folio searched, the identification limit and the data-strictness level of the
// customer pick, and what the window keeps of the purchase being captured.

#include "core/db/dataset.h"
#include "till/grabaoperacion.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

class TdmMain;

// Currency 1, the US dollar: the official rate and the limits the compliance rules read.
struct ValoresDolar
{
    double oficial = 0;
    double limMinimo = 0, limConsInu = 0, limRelevant = 0, limMaximo = 0, limAleCpyIdent = 0;
};

// The USD equivalent X of the captured quantity, the identification limit L in effect and the
// text that explains it.
struct LimiteIdentificacion
{
    double equivalente = 0;
    double limite = 0;
    QString explicacion;
};

class CapturaCompra
{
public:
    // The purchase's rules, or with the sale's texts the sale's: its rows, its preset rate and
    // its change.
    explicit CapturaCompra(TdmMain &dm, const TextosOperacion &textos = TextosOperacion::compra());
    ~CapturaCompra();

    enum class Apertura { Lista, SinDivisas, SinOficial };
    // The currencies offered and the dollar's values, as the window's show reads them.
    Apertura abre();
    void cierra();

    db::Dataset &movtos() { return *m_movtos; }
    // The alert rows and the breakdown rows the purchase writes (not open until used): a new
    // breakdown row is numbered at its post; both are journaled after it, and an unusual alert
    // row is mailed to the compliance officer.
    db::Dataset &relevan() { return *m_relevan; }
    db::Dataset &desglose() { return *m_desglose; }
    db::Dataset &divisas() { return *m_divisas; }
    const ValoresDolar &dolar() const { return m_dolar; }
    const TextosOperacion &textos() const { return m_textos; }

    // The notice "Cambio en Divisas": the currencies read again and the dollar cached again,
    // unless a purchase is being captured (false then).
    bool actualizaDivisas();

    // The purchases listed: the active company's of the open days, a cashier's own only.
    db::Filter filtroLista() const;
    // The first open day: the day after the last close, or the start of operations.
    QDate primerDiaAbierto() const;
    // (Re)opens the list on its last row.
    void abreMovimientos();

    // A new purchase on the business date of `hoy` (the next working day when `hoy` is not
    // one): the window's flags reset and the row's values. False when one is being captured.
    bool nuevo(const QDate &hoy);
    bool insertando() const;
    // The insert given up; the list back on the row it stood on.
    void cancela();
    // The preset rate of `numero` (0 when none).
    double cotizacionPreestablecida(qint64 numero);
    // Whether a cashier may not touch the rate edit: a preset rate with PermCambCj 0.
    bool cotizacionBloqueada(double cotizacion) const;
    // The currency chosen with the mouse on the purchase being captured: its preset rate and a
    // fresh quantity breakdown.
    void eligeDivisa(qint64 numero);

    // The field rules, only while a purchase is being captured.
    void cambiaCantidad(double cantidad);
    void cambiaCotizacion(double cotizacion);
    void cambiaImporte(double importe);

    // Moves the list to the active company's purchase `folio`; false (the row kept) when it
    // is not listed.
    bool irAFolio(int folio);

    // The next working day from `fecha` on (itself when it is one), with the description of
    // `fecha`.
    QDate diaLaborable(const QDate &fecha, QString *descripcion = nullptr);

    // X and L of the captured row.
    LimiteIdentificacion dameLimiteIdentificacion() const;
    // The strictness level passed to the customer search, computed once per purchase.
    int nivelExigencia();

    // The window's own post of the row (the printing mark, the cancellation, the save). Any
    // other post of the list (a navigator button, a scroll) is refused; postAjeno is that
    // post, which discards the purchase being captured without a word.
    void postPropio();
    void postAjeno();
    // The save's own post, inside its transaction: what the window redoes after a post waits
    // for confirmaGrabacion (after the commit); restauraGrabacion puts the row back in
    // capture with `valores` when the transaction failed.
    void posteaGrabacion();
    void confirmaGrabacion();
    void restauraGrabacion(const QVariantMap &valores);
    // What the window redoes on its controls after a post and after a discarded insert.
    std::function<void()> alPostear, alCancelar;
    // What the sale forgets when a new one starts and when one is discarded (the documents a
    // user chose for it).
    std::function<void()> alOlvidar;

    // What the window keeps of the purchase being captured.
    bool FNuevaOper = false;
    bool FNuevoDesgCant = true, FNuevoDesgImp = true;
    bool FDesgCantTomado = false, FDesgImpTomado = false;
    bool FEnLista = false, FSatSinPreAlerta = false;
    int FCodLista = 0;
    QString FDescLista;
    int FNivelExig = -1;
    int FPersonaCentral = -1;
    bool FImprTeclado = false;

private:
    void leeDolar(bool cotizCompraSinOficial);
    void ponEventos();
    void reinicia();
    void aplicaImporte();

    TdmMain &m_dm;
    const TextosOperacion &m_textos;
    std::unique_ptr<db::Dataset> m_movtos, m_divisas, m_relevan, m_desglose;
    bool m_desgloseNuevo = false;
    ValoresDolar m_dolar;
    bool m_enRegla = false;
    bool m_postPropio = false;
    bool m_enGrabacion = false;
};
