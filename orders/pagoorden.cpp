/*
 * Pays a money-transfer order, undoes that payment, and supplies the checks, texts and receipt
 * data around both. Paga holds the stock work table and runs escribe in one transaction: cash
 * exit, matching entry, links between them, company ledger row, order update and, if there is one,
 * the alert. CancelaPago walks the same records back, finding them by the exit's folio. Both write
 * only if the order is still in the state they expect, and both call the Anota functions after the
 * commit. The Rechazo functions return an empty text when there is no objection; the caller shows
 * the texts and asks the questions.
 */
#include "orders/pagoorden.h"

#include "cash/fechaoperacion.h"
#include "compliance/lists/relevan.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"
#include "orders/edocompany.h"
#include "orders/renglonesmovtos.h"

#include <QLocale>
#include <QSqlQuery>

namespace PagoOrden {

// Optional hook, empty by default. It runs inside the payment's transaction, after the order is
// marked paid and before the alert is inserted, so a DbError thrown from it makes the whole
// payment fail.
std::function<void()> antesDeAlerta;

namespace {

const QString kOrdenes = QStringLiteral("tOrdenes");
const QString kMovtos = QStringLiteral("tMovtos");
const QString kTempExist = QStringLiteral("tTempExist");
// Takes its three values in the order that llave gives them; the texts joined after it must bind
// theirs later.
const QString kDondeOrden = QStringLiteral(" WHERE NumEmp = ? AND NumeroBanco = ? AND Codigo = ?");
// The operation rows keep 60 characters of their texts.
constexpr int kAnchoTexto = 60;

// The English locale fixes the separators whatever the computer's settings: 1000 becomes 1,000.00.
QString dosDecimales(double valor)
{
    return QLocale(QLocale::English).toString(valor, 'f', 2);
}

// Rounds to a whole number without group separators: 10250.4 becomes 10250.
QString entero(double valor)
{
    return QString::number(valor, 'f', 0);
}

QString aNombreDe(const RegistroOrdenes::Orden &o, const QString &beneficiario)
{
    return QStringLiteral("La Orden: ") + o.codigo + QStringLiteral("\r") + QStringLiteral("a nombre de ") +
           beneficiario + QStringLiteral("\r");
}

QVariantList llave(const RegistroOrdenes::Orden &o)
{
    return {o.numEmp, o.numeroBanco, o.codigo};
}

// Asks the database and not the copy in memory, which may be old. COALESCE makes a null Pagado or
// Cancelado count as false, so an order that never had them set is still pending.
bool pendiente(TdmMain &dm, const RegistroOrdenes::Orden &o)
{
    return dm.dbMain()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM tOrdenes") + kDondeOrden +
                           QStringLiteral(" AND COALESCE(Pagado, ?) = ? AND COALESCE(Cancelado, ?) = ?"),
                       llave(o) + QVariantList{false, false, false, false}, kOrdenes)
               .toInt() > 0;
}

// Translates the code returned by CalculaCotizSalida: 1 went through, 2 means someone else holds
// the operation, 0 means not enough stock. Any other value is taken as a busy database.
Resultado deSalida(int r)
{
    switch (r) {
    case 1:
        return Resultado::Pagada;
    case 2:
        return Resultado::Ocupada;
    case 0:
        return Resultado::SinExistencias;
    default:
        return Resultado::BaseOcupada;
    }
}

// The transaction of the payment, inside the caller's hold of the stock work table.
void escribe(TdmMain &dm, const RegistroOrdenes::Orden &o, const Pago &pago,
             const std::function<void(const QString &)> &avance, Hecho &h, int &numeroLedger)
{
    db::Transaction tx(dm.dbMain());
    // Checked inside the transaction, before anything is written. Each early return from here on
    // skips the commit at the end, so h.resultado must be set before leaving.
    if (!pendiente(dm, o)) {
        h.resultado = Resultado::YaNoPendiente;
        return;
    }
    avance(QStringLiteral("Generando Movimientos..."));
    const int n = o.numeroDivisa;
    // Currency 0 is handled apart throughout: it has its own form letter and its amount needs no
    // conversion.
    const QString forma = n == 0 ? QStringLiteral("F") : QStringLiteral("D");
    const QString observaciones =
        (QStringLiteral("Código o No.: ") + o.codigo + QStringLiteral(", Comp.: ") + pago.nombreCompania)
            .left(kAnchoTexto);
    const QString concepto = pago.concepto.left(kAnchoTexto);
    double cotizacion = 1;
    // The exit comes first because it provides two things the later steps need: its folio, and in
    // cotizacion the rate for the amount and the ledger row.
    h.resultado = deSalida(dm.CalculaCotizSalida(h.folioSalida, n, EdoCompany::ConceptoEnvios, concepto, TipoSalida,
                                                 pago.fecha, pago.hora, o.cantidad, cotizacion, 0, n == 0, true,
                                                 o.claveCliente, observaciones, forma, o.numeroBanco));
    if (h.resultado != Resultado::Pagada)
        return;
    h.cotizacion = cotizacion;
    // The amount paid out, rounded to two decimals for other currencies: 100 at a rate of 18.4567
    // gives 1845.67. For currency 0 it is the order's own quantity.
    h.importe = n != 0 ? DataMain::Redondea(2, o.cantidad * cotizacion) : o.cantidad;
    // A separate variable, so that cotizacion still holds the exit's rate when the ledger row is
    // filled in.
    double uno = 1;
    // The counterpart entry is for h.importe, the converted amount, and not for the order's
    // quantity. Anything but 1 ends the payment, leaving the exit uncommitted.
    if (dm.CalculaCotizSalida(h.folioEntrada, DivisaEnvios, EdoCompany::ConceptoEnvios, concepto, TipoEntrada,
                              pago.fecha, pago.hora, h.importe, uno, 0, false, false, o.claveCliente, observaciones,
                              forma, o.numeroBanco) != 1) {
        h.resultado = Resultado::BaseOcupada;
        return;
    }

    avance(QStringLiteral("Relacionando Movimientos..."));
    // The two movements point at each other, so either one leads to its counterpart;
    // cancelaMovimiento depends on this link.
    RenglonesMovtos::Enlaza(dm, TipoSalida, h.folioSalida, TipoEntrada, h.folioEntrada, true);
    RenglonesMovtos::Enlaza(dm, TipoEntrada, h.folioEntrada, TipoSalida, h.folioSalida, false);

    avance(QStringLiteral("Actualizando Edo. Cta. Compañía..."));
    EdoCompany::Movimiento m;
    m.numeroCompany = o.numeroBanco;
    m.numeroDivisa = n;
    m.tipo = TipoSalida;
    m.cotizacion = cotizacion;
    m.cantidad = o.cantidad;
    m.fecha = pago.fecha;
    m.claveConcepto = EdoCompany::ConceptoEnvios;
    m.folio = h.folioSalida;
    // The ledger keeps 20 characters of the code; the cancellation finds the row by its folio.
    m.codigo = o.codigo.left(20);
    m.sistema = true;
    m.claveCliente = o.claveCliente;
    m.observaciones = QStringLiteral("Orden No. o Código: ") + o.codigo;
    m.claveEmp = dm.ClaveEmpActual;
    m.afectaEdoCta = true;
    numeroLedger = EdoCompany::Agrega(dm, m);

    avance(QStringLiteral("Actualizando Orden..."));
    // Only an order still pending is paid: another till that paid or cancelled it first wins.
    const int cambiadas = dm.dbMain().exec(
        QStringLiteral("UPDATE tOrdenes SET Pagado = ?, FecPago = ?, ClaveEmpPag = ?, Bloqueada = ?, Importe = ?, "
                       "HoraPago = ?, TipoEgr = ?, FolioEgr = ?") +
            kDondeOrden + QStringLiteral(" AND COALESCE(Pagado, ?) = ? AND COALESCE(Cancelado, ?) = ?"),
        QVariantList{true, pago.fecha, dm.ClaveEmpActual, false, h.importe, pago.hora, TipoSalida, h.folioSalida} +
            llave(o) + QVariantList{false, false, false, false},
        kOrdenes);
    // The state was checked at the start, but this count decides: with no row changed, the order
    // stopped being pending meanwhile, and the movements and ledger row written above are not
    // committed.
    if (cambiadas != 1) {
        h.resultado = Resultado::YaNoPendiente;
        return;
    }

    // An empty text means the amount called for no alert, and h.noRelevan keeps its initial value.
    if (!pago.alerta.isEmpty()) {
        if (antesDeAlerta)
            antesDeAlerta();
        Relevan::TRCT_Relevan r =
            Relevan::DeOperacion(dm, QStringLiteral("O"), -1, pago.fecha, pago.hora, n, o.cantidad);
        r.FechaDetec = pago.fecha;
        r.TipCambOfic = 0.0;
        r.ClaveCliente = o.claveCliente;
        r.Observaciones = pago.alerta;
        r.TipoRelev = QStringLiteral("O");
        r.SubTipoRelev = 1;
        r.NumeroBanco = o.numeroBanco;
        r.Codigo = o.codigo;
        r.Reportada = false;
        r.EliminXAnt = false;
        r.Bitacora = false; // journaled once committed
        h.noRelevan = Relevan::InsertaRelevan(dm, r);
    }
    tx.commit();
}

// Marks the movement `tipo`/`folio` cancelled with its counterpart (of `tipoCompl`, or of the
// row's own TipoCompl when empty); false when the movement is not among the open ones.
bool cancelaMovimiento(TdmMain &dm, const QString &tipo, int folio, const QString &tipoCompl)
{
    bool hallado = false;
    QString tipoDeCompl;
    int folioCompl = -1;
    dm.dbMain().forEach(
        QStringLiteral("SELECT TipoCompl, FolioCompl FROM tMovtos WHERE NumEmp = ? AND Tipo = ? AND Folio = ?"),
        {dm.EmpresaActiva, tipo, folio},
        [&](const QSqlQuery &q) {
            hallado = true;
            tipoDeCompl = q.value(0).toString();
            // A null counterpart folio becomes -1, which the check further on treats as having
            // none.
            folioCompl = q.value(1).isNull() ? -1 : q.value(1).toInt();
        },
        kMovtos);
    if (!hallado)
        return false;
    RenglonesMovtos::MarcaCancelado(dm, tipo, folio);
    // The type passed by the caller wins over the one stored in the row. Linked exits pass
    // TipoEntrada, while the order's own exit passes an empty text and uses its row's type.
    const QString otro = tipoCompl.isEmpty() ? tipoDeCompl : tipoCompl;
    if (folioCompl > 0 && !otro.isEmpty())
        RenglonesMovtos::MarcaCancelado(dm, otro, folioCompl);
    return true;
}

// Cancels the ledger row written for a movement and returns its number, so the caller can journal
// it after the commit. A missing row and a cancellation that did not go through both give nullopt.
std::optional<int> cancelaLedger(TdmMain &dm, const QString &tipo, int folio)
{
    const auto m = EdoCompany::LeePorFolio(dm, tipo, folio);
    if (!m || !EdoCompany::Cancela(dm, m->numero))
        return std::nullopt;
    return m->numero;
}

// Lists the exit folios tied to the order in tOrdMovs, in ascending order. The list is complete
// before it is returned, so CancelaPago can delete those rows while going through it.
QList<int> enlaces(TdmMain &dm, const RegistroOrdenes::Orden &o)
{
    QList<int> folios;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Folio FROM tOrdMovs") + kDondeOrden + QStringLiteral(" ORDER BY Folio"), llave(o),
        [&](const QSqlQuery &q) { folios << q.value(0).toInt(); }, QStringLiteral("tOrdMovs"));
    return folios;
}

QString textoDe(TdmMain &dm, const QString &sql, const QVariant &clave, const QString &tabla)
{
    return dm.dbMain().scalar(sql, {clave}, tabla).toString().trimmed();
}

} // namespace

QString RechazoEstado(const RegistroOrdenes::Orden &o, const QString &beneficiario)
{
    // Paid is tested before cancelled, so an order carrying both marks is reported as paid.
    if (o.pagado)
        return aNombreDe(o, beneficiario) + QStringLiteral("ya se encuentra pagada.");
    if (o.cancelado)
        return aNombreDe(o, beneficiario) + QStringLiteral("esta cancelada.");
    return {};
}

// The later of today and the order's date: an order dated the 10th and looked at on the 8th gives
// the 10th.
QDate FechaPago(const RegistroOrdenes::Orden &o, const QDate &hoy)
{
    return hoy > o.fecha ? hoy : o.fecha;
}

// Goes through three obstacles in order: an order dated after today, a non-working day and a day
// already closed. The first one found gives the text, and an empty text allows the payment.
QString RechazoFecha(TdmMain &dm, const RegistroOrdenes::Orden &o, const QDate &hoy)
{
    if (hoy < o.fecha)
        return QStringLiteral("No es posible Pagar una Orden que fué registrada\rcon fecha posterior al día actual.");
    // The check above has ruled out later order dates, so FechaPago gives today here.
    const QDate p = FechaPago(o, hoy);
    const QString intento = QStringLiteral("Se intentó Pagar la Orden el día de hoy (") +
                            p.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(").") + QStringLiteral("\r");
    QDate anterior, siguiente;
    QString descripcion;
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, p, siguiente, descripcion))
        return intento + QStringLiteral("Pero no es posible porque es un día no laborable.") + QStringLiteral("\r\r") +
               descripcion;
    const QDate ultCierre = FechaOperacion::DameFechas(dm).ultCierre;
    // The day of the last close is itself closed: after a close on the 14th, the 14th is refused
    // and the 15th passes. With no valid close date the check is skipped.
    if (ultCierre.isValid() && p <= ultCierre)
        return intento + QStringLiteral("Pero no es posible porque es un día ya cerrado.");
    return {};
}

// Builds the warning from the screening code: 6 names the high-risk list and the other codes the
// risk database. Codes 2, 3 and 4 also say which datum matched; the rest add no such line.
QString TextoCribado(int codigo, const QString &beneficiario, const QString &motivo, const QString &nombRFC)
{
    QString t = QStringLiteral("El Beneficiario: ") + beneficiario + QStringLiteral("\r");
    t += codigo == 6 ? QStringLiteral("se encuentra en la lista\rOFAC o de Alto Riesgo.\r")
                     : QStringLiteral("se encuentra en la Base de Datos\rde Personas de Riesgo.\r");
    if (!motivo.isEmpty())
        t += QStringLiteral("Por el Motivo: ") + motivo + QStringLiteral("\r");
    if (codigo == 2)
        t += QStringLiteral("Esta registrado el ") + (nombRFC.isEmpty() ? QStringLiteral("R.F.C.") : nombRFC);
    else if (codigo == 3)
        t += QStringLiteral("Esta registrada la Identificación.");
    else if (codigo == 4)
        t += QStringLiteral("Esta registrado un o mas Documentos.");
    return t + QStringLiteral("\r") + QStringLiteral("Deberá seguir los procedimientos establecidos") +
           QStringLiteral("\r") + QStringLiteral("en su Empresa para estos casos.");
}

// The sentence about authorization is added from level 2 up, so a person of level 1 or lower sees
// only the question.
QString PreguntaBloqueada(const RegistroOrdenes::Orden &o, const QString &beneficiario, int nivel)
{
    QString t = aNombreDe(o, beneficiario) + QStringLiteral("esta bloqueada.");
    if (nivel >= 2)
        t += QStringLiteral("\r\r") + QStringLiteral("Se le pedirá autorización.");
    return t + QStringLiteral("\r\r") + QStringLiteral("¿ Desea aplicar el Pago ?");
}

QString RechazoBloqueada()
{
    return QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán autorizadas a Pagar Ordenes "
                          "Bloqueadas.");
}

// Expresses a quantity in dollars, the unit of the limits in Apertura. Currency 1 passes
// unchanged; otherwise it is divided by the dollar rate, so 36000 at 18 gives 2000. Without a
// positive rate the result is 0, which reaches no limit in AvisosDe.
double Equivalente(const PagoOrdenes::Apertura &a, int divisa, double cantidad)
{
    if (divisa == 1)
        return cantidad;
    return a.cotizDolar > 0 ? cantidad / a.cotizDolar : 0;
}

// Chooses the notices by where the equivalent e falls. With limits of 1000 and 10000, 999 gives
// none, 1000 up to just below 10000 gives the identification reminder, and 10000 or more gives the
// relevant-operation notice and the alert text. The two groups never appear together, and a limit
// of 0 turns its notice off.
Avisos AvisosDe(const PagoOrdenes::Apertura &a, int divisa, double e, const QString &beneficiario)
{
    Avisos v;
    if (a.limAleCpyIdent > 0 && a.limAleCpyIdent <= e && e < a.limRelevant)
        v.recordatorio = QStringLiteral("Recuerde que debe  asegurarse de tener\runa copia de la Identificación "
                                        "de:\r\r") +
                         beneficiario + QStringLiteral("\r\r") +
                         QStringLiteral("ya que el monto de la Orden se encuentra en el rango de") +
                         QStringLiteral("\r\r") + dosDecimales(a.limAleCpyIdent) + QStringLiteral(" a ") +
                         dosDecimales(a.limRelevant - 1) + QStringLiteral(" Dólares");
    if (a.limRelevant > 0 && e >= a.limRelevant) {
        v.relevante = QStringLiteral("Se va a generar una Operación Relevante\rdel Usuario: ") + beneficiario +
                      QStringLiteral("\r\r") + QStringLiteral("Recuerde Integrar el Expediente requerido de acuerdo") +
                      QStringLiteral("\r") + QStringLiteral("a la Política de Identificación y Conocimiento") +
                      QStringLiteral("\r") + QStringLiteral("de Usuarios de la Empresa.");
        // The alert says whether the limit is exceeded or exactly met: against 10000, an e of
        // 12000 exceeds it and 10000 equals it. The equivalent is added only for currencies other
        // than 1, where the order's quantity is not already in dollars.
        if (e != a.limRelevant) {
            v.alerta = QStringLiteral("LA ORDEN EXCEDE EL LIMITE DE ") + entero(a.limRelevant) +
                       QStringLiteral(" DOLARES PARA REPORTAR OPERACIONES RELEVANTES");
            if (divisa != 1)
                v.alerta += QStringLiteral(" (Equivalente: ") + entero(e) + QStringLiteral(")");
        } else {
            v.alerta = QStringLiteral("LA ORDEN IGUALA EL LIMITE DE ") + entero(a.limRelevant) +
                       QStringLiteral(" DOLARES PARA REPORTAR OPERACIONES RELEVANTES");
        }
    }
    return v;
}

// Runs the payment and always answers with a Hecho instead of letting a DbError out. The folios
// are meaningful only when resultado is Pagada; avance may be empty.
Hecho Paga(TdmMain &dm, const RegistroOrdenes::Orden &o, const Pago &pago,
           const std::function<void(const QString &)> &avance)
{
    Hecho h;
    const auto paso = [&](const QString &texto) {
        if (avance)
            avance(texto);
    };
    // The stock work table is held for the whole payment, so the exit's cost and the order's
    // state are read and written by one till at a time.
    const bool laTenia = dm.TieneTablaTrabajo(kTempExist);
    // The table may already be held by the caller. It is taken only if not, and released further
    // down only if taken here, so the caller's own hold survives the call.
    if (!laTenia && !dm.TomaTablaTrabajo(kTempExist)) {
        h.resultado = Resultado::Ocupada;
        return h;
    }
    int numeroLedger = -1;
    try {
        escribe(dm, o, pago, paso, h, numeroLedger);
    } catch (const db::DbError &e) {
        // The transaction lived inside escribe and has ended by the time this runs, so the error
        // is recorded outside it. The result is overwritten because escribe may already have set
        // Pagada before the failure.
        dm.GrabaError(e.message(), e.table());
        h.resultado = Resultado::BaseOcupada;
    }
    if (!laTenia)
        dm.LiberaTablaTrabajo(kTempExist);
    if (h.resultado != Resultado::Pagada) {
        // The folios may have been filled before the step that failed; they are reset so no one
        // looks up movements that were not committed.
        h.folioSalida = h.folioEntrada = h.noRelevan = -1;
        return h;
    }
    // The journal entries wait until the commit is done and the table released, so a payment that
    // failed leaves none.
    RegistroOrdenes::Anota(dm, RegistroOrdenes::ClaveDe(o));
    EdoCompany::Anota(dm, numeroLedger);
    if (h.noRelevan > 0)
        Relevan::Anota(dm, h.noRelevan);
    return h;
}

QString TextoResultado(Resultado r, const QString &nombreDivisa)
{
    switch (r) {
    case Resultado::Pagada:
        return TextoPagada(nombreDivisa);
    case Resultado::Ocupada:
        return QStringLiteral("Otra Persona no permite generar la Operación.\r\rDeberá intentarlo mas tarde.");
    case Resultado::SinExistencias:
        return QStringLiteral("No es posible registrar la Operación.\r\rEs probable que no cuente con "
                              "Existencias\ren ") +
               nombreDivisa + QStringLiteral(".") + QStringLiteral("\r\r") +
               QStringLiteral("Deberá intentarlo mas tarde.");
    case Resultado::YaNoPendiente:
        return QStringLiteral("La Orden seleccionada ya no se encuentra\rPendiente de Pago.\r\rEs probable que otra "
                              "Persona la haya.\rPagado o Cancelado.");
    // Leaves the switch for the general text after it, which also covers a value outside the
    // enumeration.
    case Resultado::BaseOcupada:
        break;
    }
    return QStringLiteral("No es posible agregar la Operación por el momento,\rEs posible que la Base de Datos esté "
                          "ocupada.\r\rDeberá intentarlo mas tarde.");
}

QString TextoPagada(const QString &nombreDivisa)
{
    return QStringLiteral("Se generó correctamente la Salida de Caja en ") + nombreDivisa;
}

// Joins the linked exits with the one stored in the order itself, without repeating it: links 12
// and 15 with a folioEgr of 15 give 12 and 15. A folioEgr of 0 or less means the order has none.
QList<int> FoliosSalida(TdmMain &dm, const RegistroOrdenes::Orden &o)
{
    QList<int> folios = enlaces(dm, o);
    if (o.folioEgr > 0 && !folios.contains(o.folioEgr))
        folios << o.folioEgr;
    return folios;
}

// Undoes the payment in one transaction and returns how many movements and ledger rows it
// cancelled: an exit counts one and its ledger row another. Returns nullopt when the order no
// longer matches the one passed in. A DbError is not caught here and reaches the caller.
std::optional<int> CancelaPago(TdmMain &dm, const RegistroOrdenes::Orden &o)
{
    int cuenta = 0;
    QList<int> ledger;
    {
        db::Transaction t(dm.dbMain());
        for (const int folio : enlaces(dm, o)) {
            if (cancelaMovimiento(dm, TipoSalida, folio, TipoEntrada))
                ++cuenta;
            if (const auto n = cancelaLedger(dm, TipoSalida, folio)) {
                ledger << *n;
                ++cuenta;
            }
            // The link goes away together with its exit, so a later payment of the same order does
            // not start with folios already cancelled.
            dm.dbMain().exec(QStringLiteral("DELETE FROM tOrdMovs") + kDondeOrden + QStringLiteral(" AND Folio = ?"),
                             llave(o) + QVariantList{folio}, QStringLiteral("tOrdMovs"));
        }
        // Orders with no stored type are treated as having an ordinary exit.
        const QString tipo = o.tipoEgr.isEmpty() ? TipoSalida : o.tipoEgr;
        if (o.folioEgr > 0) {
            if (cancelaMovimiento(dm, tipo, o.folioEgr, QString()))
                ++cuenta;
            if (const auto n = cancelaLedger(dm, tipo, o.folioEgr)) {
                ledger << *n;
                ++cuenta;
            }
        }
        // Only the payment the window showed is undone: one another till changed meanwhile stays.
        const int cambiadas = dm.dbMain().exec(
            QStringLiteral(
                "UPDATE tOrdenes SET Pagado = ?, Importe = ?, FecPago = NULL, HoraPago = NULL, ClaveEmpPag = "
                "NULL, TipoEgr = NULL, FolioEgr = ?") +
                kDondeOrden +
                QStringLiteral(" AND COALESCE(Pagado, ?) = ? AND COALESCE(Cancelado, ?) = ? AND COALESCE(FolioEgr, ?) "
                               "= ?"),
            QVariantList{false, 0.0, -1} + llave(o) + QVariantList{false, true, false, false, -1, o.folioEgr},
            kOrdenes);
        // Leaves before the commit, so the cancellations and deletions above are not kept. The
        // comparison uses -1 for a null FolioEgr, so an order paid without a folio is matched by a
        // folioEgr of -1.
        if (cambiadas != 1)
            return std::nullopt;
        // An alert already reported to the authority stays as the record of what was reported.
        dm.dbMain().exec(QStringLiteral("DELETE FROM tRelevan") + kDondeOrden +
                             QStringLiteral(" AND COALESCE(Reportada, ?) = ?"),
                         llave(o) + QVariantList{false, false}, QStringLiteral("tRelevan"));
        t.commit();
    }
    // Journaled outside the block, once the transaction has ended; the ledger numbers were
    // collected on the way for this.
    RegistroOrdenes::Anota(dm, RegistroOrdenes::ClaveDe(o));
    for (const int n : ledger)
        EdoCompany::Anota(dm, n);
    return cuenta;
}

QString PreguntaCancelar(const RegistroOrdenes::Orden &o, const QString &beneficiario)
{
    return QStringLiteral("¿Está seguro de querer CANCELAR el Pago de la Orden: ") + o.codigo + QStringLiteral("\r") +
           QStringLiteral("a nombre de ") + beneficiario;
}

QString TextoCancelada(int cuenta)
{
    if (cuenta == 1)
        return QStringLiteral("Se Canceló correctamente la Salida generada.");
    if (cuenta > 1)
        return QStringLiteral("Se Cancelaron correctamente las Salidas generadas.");
    return {};
}

// Collects the receipt's values by name. The order is read again from the database, so the receipt
// shows the payment as stored, and an order that is not found gives an empty map.
QVariantMap FilaComprobante(TdmMain &dm, const RegistroOrdenes::Clave &clave)
{
    const auto o = RegistroOrdenes::Lee(dm, clave);
    if (!o)
        return {};
    const QString ciudad = QStringLiteral("SELECT Ciudad FROM tCiudad WHERE ClaveCiudad = ?");
    QString ident, domicilio;
    // If the customer is not found the callback never runs, and the receipt goes out with both
    // texts empty.
    dm.dbMain().forEach(
        QStringLiteral("SELECT Ident, Domicilio FROM tCliente WHERE NumEmp = ? AND ClaveCliente = ?"),
        {dm.EmpresaActiva, o->claveCliente},
        [&](const QSqlQuery &q) {
            ident = q.value(0).toString().trimmed();
            domicilio = q.value(1).toString().trimmed();
        },
        QStringLiteral("tCliente"));
    return {{QStringLiteral("NumEmp"), o->numEmp},
            {QStringLiteral("Codigo"), o->codigo},
            {QStringLiteral("NumeroBanco"), o->numeroBanco},
            {QStringLiteral("Compania"), NombreCompania(dm, o->numeroBanco)},
            {QStringLiteral("ClaveCliente"), o->claveCliente},
            {QStringLiteral("Beneficiario"), RegistroOrdenes::NombreBeneficiario(dm, o->claveCliente)},
            {QStringLiteral("Ident"), ident},
            {QStringLiteral("Domicilio"), domicilio},
            {QStringLiteral("Remitente"), o->remitente},
            {QStringLiteral("CdOrigen"), textoDe(dm, ciudad, o->cdOrigen, QStringLiteral("tCiudad"))},
            {QStringLiteral("CdDestino"), textoDe(dm, ciudad, o->cdDestino, QStringLiteral("tCiudad"))},
            {QStringLiteral("Fecha"), o->fecha},
            {QStringLiteral("NumeroDivisa"), o->numeroDivisa},
            {QStringLiteral("Divisa"), NombreDivisa(dm, o->numeroDivisa)},
            {QStringLiteral("Cantidad"), o->cantidad},
            {QStringLiteral("Importe"), o->importe},
            {QStringLiteral("FecPago"), o->fecPago},
            {QStringLiteral("HoraPago"), o->horaPago.toString(QStringLiteral("hh:mm:ss"))},
            {QStringLiteral("ClaveEmpPag"), o->claveEmpPag},
            {QStringLiteral("FolioEgr"), o->folioEgr},
            {QStringLiteral("IdSecuencia"), o->idSecuencia},
            {QStringLiteral("IdOrdenPago"), o->idOrdenPago},
            {QStringLiteral("Observaciones"), o->observaciones}};
}

QString PreguntaReimpresion(const RegistroOrdenes::Orden &o)
{
    return QStringLiteral("La Orden No. o Código ") + o.codigo + QStringLiteral("\r") +
           QStringLiteral("ya fué impresa,") + QStringLiteral("\r\r") + QStringLiteral("¿desea volver a imprimirla?");
}

// The new value is bound before the key because SET comes before WHERE in the text. The change is
// journaled once the update has returned without an error.
void MarcaImpreso(TdmMain &dm, const RegistroOrdenes::Clave &clave)
{
    dm.dbMain().exec(QStringLiteral("UPDATE tOrdenes SET Impreso = ?") + kDondeOrden,
                     {true, clave.numEmp, clave.numeroBanco, clave.codigo}, kOrdenes);
    RegistroOrdenes::Anota(dm, clave);
}

QString NombreDivisa(TdmMain &dm, int divisa)
{
    return textoDe(dm, QStringLiteral("SELECT Divisa FROM tDivisas WHERE NumeroDivisa = ?"), divisa,
                   QStringLiteral("tDivisas"));
}

QString NombreCompania(TdmMain &dm, int numeroBanco)
{
    return textoDe(dm, QStringLiteral("SELECT Banco FROM tBancos WHERE NumeroBanco = ?"), numeroBanco,
                   QStringLiteral("tBancos"));
}

} // namespace PagoOrden
