/*
 * Builds the actions behind the order window's buttons for paying an order, cancelling its payment
 * and printing its voucher, and hands them over as callbacks. Each action first goes through the
 * shared refusals, then asks its questions and, where the user's level demands it, for an
 * authorizer; only then does it change the database through PagoOrden. Database errors are caught
 * in the action and shown by the data module. The result is false when the action stopped, and
 * true when it ran or when the order turned out to have been changed elsewhere.
 */
#include "orders/accionespago.h"

#include "common/dialogservice.h"
#include "common/valmeno3.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "orders/ordenes.h"
#include "orders/pagoorden.h"
#include "shell/apoyodialogos.h"
#include "shell/confirma.h"
#include "shell/mensaje.h"
#include "till/recibos.h"

#include <QPushButton>
#include <QSqlQuery>

using RegistroOrdenes::Orden;

namespace AccionesPago {

namespace {

// The client code whose orders are paid without the screening against the lists.
const QString kPublico = QStringLiteral("10000000");
// Colours as integers with red in the lowest byte: 255 is red, 65535 = 255 + 255 × 256 is red with
// green, so yellow, and 8388608 = 128 × 65536 is a dark blue.
constexpr int kNegro = 0, kBlanco = 16777215, kAmarillo = 65535, kGris = 8421504, kRojo = 255, kMarino = 8388608,
              kVerde = 32768, kTeal = 8421376;

void informa(const QString &texto)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Informacion);
}

// A level 0 or 1 authorizer for `motivo`.
bool autorizaSupervisor(const TfrmOrdenes &w, const QString &motivo, bool pideMotivo)
{
    // Starts out of range, so an authorization that returns true without setting a level is still
    // refused.
    int nivel = -1;
    QString razon;
    // A window without the callback authorizes nobody. The reason typed is dropped with `razon`.
    return w.preguntas.autoriza && w.preguntas.autoriza(motivo, pideMotivo, nivel, razon) && nivel >= 0 && nivel <= 1;
}

// The beneficiary's names, tax id and identification as the screening takes them.
struct Nombres
{
    QString nombre, paterno, materno, rfc, ident;
    bool moral = false;
};

// Looks the client up within the active company. When no row matches, every text stays empty and
// `moral` false; a NULL column also reads as an empty text.
Nombres nombres(TdmMain &dm, const QString &clave)
{
    Nombres n;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Nombre, ApellidoPaterno, ApellidoMaterno, RFC, Ident, PersonaMoral FROM "
                       "tCliente WHERE NumEmp = ? AND ClaveCliente = ?"),
        {dm.EmpresaActiva, clave},
        [&](const QSqlQuery &q) {
            n.nombre = q.value(0).toString().trimmed();
            n.paterno = q.value(1).toString().trimmed();
            n.materno = q.value(2).toString().trimmed();
            n.rfc = q.value(3).toString().trimmed();
            n.ident = q.value(4).toString().trimmed();
            n.moral = q.value(5).toInt() != 0;
        },
        QStringLiteral("tCliente"));
    return n;
}

// "&Pagar" stays disabled while the payment runs and comes back at every stop.
class Deshabilita
{
public:
    explicit Deshabilita(QPushButton *b) : m_b(b) { m_b->setEnabled(false); }
    // Runs on every way out of the scope, early returns and exceptions included.
    ~Deshabilita() { m_b->setEnabled(true); }
    // A copy would enable the button as soon as it was destroyed, while the payment was still
    // running.
    Deshabilita(const Deshabilita &) = delete;
    Deshabilita &operator=(const Deshabilita &) = delete;

private:
    // Not owned; the button has to outlive this object.
    QPushButton *m_b;
};

// The refusals each button makes first, in order (an empty text is not checked); true when one
// was shown.
struct Rechazos
{
    QString editando, cancelada, noPagada;
    bool focoEnPagar = false; // the refusal of an unpaid order points at "&Pagar"
};

// The order of the tests matters. Editing comes first, even with no order selected, and the
// missing order comes before any use of `o`. Callers may use *o after a false result, which holds
// as long as they give a text for `editando`: with an empty one, false would come back with `o`
// unchecked.
bool rechaza(TfrmOrdenes &w, const std::optional<Orden> &o, bool editando, const Rechazos &r)
{
    QString texto;
    QWidget *foco = nullptr;
    if (editando) {
        texto = r.editando;
        foco = w.btGrabar;
    } else if (!o) {
        texto = QStringLiteral("Debe seleccionar una Orden.");
    } else if (o->cancelado && !r.cancelada.isEmpty()) {
        texto = r.cancelada;
    } else if (!o->pagado && !r.noPagada.isEmpty()) {
        texto = r.noPagada;
        foco = r.focoEnPagar ? w.btPagar : nullptr;
    }
    if (texto.isEmpty())
        return false;
    apoyo::advierte(texto);
    // Set after the warning, so the button has the focus when the user returns to the window.
    if (foco)
        foco->setFocus();
    return true;
}

// The checks and notices before the payment is written, in their order; false at a stop.
bool confirmaPago(TdmMain &dm, TfrmOrdenes &w, const Orden &o, const QString &b, const QDate &hoy,
                  PagoOrden::Pago &pago)
{
    if (const QString r = PagoOrden::RechazoFecha(dm, o, hoy); !r.isEmpty()) {
        apoyo::advierte(r);
        return false;
    }
    pago.fecha = PagoOrden::FechaPago(o, hoy);
    // For any other client a match in the lists does not forbid the payment by itself: a code
    // other than 0 brings up the notice, and the user decides whether to go on.
    if (o.claveCliente != kPublico) {
        const Nombres n = nombres(dm, o.claveCliente);
        QString motivo;
        const int codigo =
            dm.BuscaEnListas(n.nombre, n.paterno, n.materno, n.rfc, n.moral, n.ident, 0, QString(), true, motivo);
        if (codigo != 0 && !frmConfirma()->MuestraAviso(QStringLiteral("Confirmación"),
                                                        PagoOrden::TextoCribado(codigo, b, motivo, dm.Pref.NombRFC),
                                                        QStringLiteral("¿ Desea aplicar el Pago ?"), false, true,
                                                        kNegro, kAmarillo, kGris))
            return false;
    }
    // Everyone has to confirm a blocked order. Levels 0 and 1 need nothing more, while from level
    // 2 up a supervisor must also authorize it.
    if (o.bloqueada) {
        if (!DialogService::actual().confirma(PagoOrden::PreguntaBloqueada(o, b, dm.NivelEmpActual)))
            return false;
        if (dm.NivelEmpActual >= 2 && !autorizaSupervisor(w, QStringLiteral("Pagar Orden."), false)) {
            apoyo::advierte(PagoOrden::RechazoBloqueada());
            return false;
        }
    }
    const double e = PagoOrden::Equivalente(w.apertura, o.numeroDivisa, o.cantidad);
    // The notices depend on the equivalent of the order's amount. They only inform, and their
    // answer is not used, so nothing can stop the payment from here on.
    const PagoOrden::Avisos avisos = PagoOrden::AvisosDe(w.apertura, o.numeroDivisa, e, b);
    if (!avisos.recordatorio.isEmpty())
        frmConfirma()->MuestraAviso(QStringLiteral("Alerta"), avisos.recordatorio, {}, true, false, kBlanco, kMarino,
                                    kRojo);
    if (!avisos.relevante.isEmpty())
        frmConfirma()->MuestraAviso(QStringLiteral("Aviso"), avisos.relevante, {}, true, false, kBlanco, kVerde, kTeal);
    // Carried along in `pago`, so that the alert goes to PagoOrden::Paga with the rest of the
    // payment.
    pago.alerta = avisos.alerta;
    return true;
}

bool paga(const std::function<QDateTime()> &reloj, TfrmOrdenes &w, const std::optional<Orden> &o, bool editando,
          const QString &b)
{
    // Only the text for editing is given; a cancelled or already paid order is left to
    // RechazoEstado just below.
    if (rechaza(w, o, editando, {QStringLiteral("Debe grabar la Orden para poder pagarla."), {}, {}}))
        return false;
    if (const QString r = PagoOrden::RechazoEstado(*o, b); !r.isEmpty()) {
        apoyo::advierte(r);
        return false;
    }
    const Deshabilita boton(w.btPagar);
    TdmMain &dm = *dmMain();
    // The clock is read once, so date and time belong to the same moment even around midnight.
    const QDateTime ahora = reloj ? reloj() : QDateTime::currentDateTime();
    PagoOrden::Pago pago;
    // Rebuilt without the milliseconds: 14:05:09.730 becomes 14:05:09.
    pago.hora = QTime(ahora.time().hour(), ahora.time().minute(), ahora.time().second());
    PagoOrden::Hecho hecho;
    QString divisa;
    try {
        if (!confirmaPago(dm, w, *o, b, ahora.date(), pago))
            return false;
        pago.concepto = w.apertura.concepto;
        pago.nombreCompania = PagoOrden::NombreCompania(dm, o->numeroBanco);
        divisa = PagoOrden::NombreDivisa(dm, o->numeroDivisa);
        TfrmMensaje *progreso = frmMensaje();
        progreso->MuestraMensaje(QStringLiteral("Generando Movimientos..."));
        hecho = PagoOrden::Paga(dm, *o, pago, [progreso](const QString &paso) { progreso->PonPaso(paso); });
        progreso->close();
    } catch (const db::DbError &e) {
        // The failure may come while the progress window is open, so it is closed before the error
        // is shown.
        frmMensaje()->close();
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    if (hecho.resultado != PagoOrden::Resultado::Pagada) {
        apoyo::advierte(PagoOrden::TextoResultado(hecho.resultado, divisa));
        // An order another till took is shown as it stands now.
        return hecho.resultado == PagoOrden::Resultado::YaNoPendiente;
    }
    informa(PagoOrden::TextoPagada(divisa));
    return true;
}

bool cancelaPago(TfrmOrdenes &w, const std::optional<Orden> &o, bool editando, const QString &b)
{
    if (rechaza(w, o, editando,
                {QStringLiteral("Debe grabar la Orden para poder Cancelar el Pago."),
                 QStringLiteral("La Orden se encuentra Cancelada."), QStringLiteral("La Orden no ha sido Pagada.")}))
        return false;
    TdmMain &dm = *dmMain();
    // The reason is asked for, as the authorization requires one, and not kept.
    if (dm.NivelEmpActual >= 2 && !autorizaSupervisor(w, QStringLiteral("Cancelar una Operación."), true)) {
        apoyo::advierte(QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán autorizadas a "
                                       "Cancelar Operaciones."));
        return false;
    }
    // Asked after the authorization, so a user who may not cancel never gets this question.
    if (!DialogService::actual().confirma(PagoOrden::PreguntaCancelar(*o, b)))
        return false;
    // Stays empty when CancelaPago finds the order no longer paid, which differs from a payment
    // cancelled with some number as result.
    std::optional<int> cuenta;
    try {
        // An exit a day close already took cannot be undone here: cash, ledger and order would
        // disagree.
        for (const int folio : PagoOrden::FoliosSalida(dm, *o))
            if (dm.EstaProcesada(folio, PagoOrden::TipoSalida, QStringLiteral("No es posible cancelar la operación")))
                return false;
        cuenta = PagoOrden::CancelaPago(dm, *o);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
    if (!cuenta) {
        apoyo::advierte(QStringLiteral("La Orden seleccionada ya no se encuentra\rPagada.\r\rEs probable que otra "
                                       "Persona haya Cancelado el Pago."));
        // Nothing was cancelled here, but the order is not what the window shows, so the result is
        // the same as after a change.
        return true;
    }
    if (const QString t = PagoOrden::TextoCancelada(*cuenta); !t.isEmpty())
        informa(t);
    return true;
}

bool imprime(TfrmOrdenes &w, const std::optional<Orden> &o, bool editando, const QString &)
{
    if (rechaza(w, o, editando,
                {QStringLiteral("Debe grabar la Orden para poder imprimirla."),
                 QStringLiteral("No es posible imprmir el Comprobante de una Orden\rque ya está Cancelada."),
                 QStringLiteral("No es posible imprmir el Comprobante de una Orden\rque no está Pagada."), true}))
        return false;
    TdmMain &dm = *dmMain();
    if (o->impreso) {
        if (!DialogService::actual().confirma(PagoOrden::PreguntaReimpresion(*o)))
            return false;
        // The authorizer is needed only for a reprint, with the preference at 1 and a user of
        // level 2 or more; otherwise the confirmation above is enough.
        if (dm.Pref.AutorReImp == 1 && dm.NivelEmpActual >= 2 &&
            !autorizaSupervisor(w, QStringLiteral("Re-imprimir Orden"), false)) {
            apoyo::advierte(QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán autorizadas "
                                           "a Re-Imprimir Ordenes."));
            return false;
        }
    }
    const RegistroOrdenes::Clave clave = RegistroOrdenes::ClaveDe(*o);
    try {
        QString ciudad, estado, pais;
        dm.DameCiudadEmpresa(ciudad, estado, pais);
        ImpresoraRecibos::Comprobante c;
        c.numero = 6;
        c.porOmision = QStringLiteral("RPGEN100.RPT");
        c.titulo = QStringLiteral("Comprobante");
        // Named values and the order's row read with bound values: a code or a name with a quote
        // prints as it is and selects nothing else.
        c.valores = {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                     {QStringLiteral("CiudadEstado"), ciudad + QStringLiteral(", ") + estado},
                     {QStringLiteral("CantLetra"),
                      Valmeno3::TLibCantidadALetras(o->cantidad, QString(), true, false).value_or(QString())}};
        c.fila = PagoOrden::FilaComprobante(dm, clave);
        // A database error up to this point jumps to the catch, and the order is then not marked
        // as printed.
        ImpresoraRecibos::enUso().ImprimeComprobante(dm, c);
        // Printed or not, the order counts as printed: a later print asks as a reprint.
        PagoOrden::MarcaImpreso(dm, clave);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    // Also reached after a database error: false is kept for the refusals and the questions
    // declined above.
    return true;
}

} // namespace

// The clock is copied into the payment action, so the caller's function need not outlive this
// call. An empty one is allowed and means the system's current time.
PagoOrdenes::Acciones Crea(std::function<QDateTime()> reloj)
{
    PagoOrdenes::Acciones a;
    a.paga = [reloj](TfrmOrdenes &w, const std::optional<Orden> &o, bool editando, const QString &b) {
        return paga(reloj, w, o, editando, b);
    };
    a.cancelaPago = cancelaPago;
    a.imprime = imprime;
    return a;
}

} // namespace AccionesPago
