/*
 * Prints the papers of an account's deposit or withdrawal: receipt, cheque and cheque policy.
 * Rechazo tells whether a paper may be printed, and the caller has to ask it first, since the
 * printing functions do not. Receipt and cheque go through ImpresoraRecibos with a row built by
 * filaDe, while the policy is a ReportesDia report with its own query. The operation's impreso
 * mark links the last two: printing the cheque sets it, and the policy asks for confirmation while
 * it is missing.
 */
#include "cash/impresioncuentas.h"

#include "common/dialogservice.h"
#include "common/valmeno3.h"
#include "core/datamain.h"
#include "dayclose/reportesdia.h"
#include "till/recibos.h"

#include <QSqlQuery>

namespace ImpresionCuentas {

namespace {

QVariantMap filaDe(TdmMain &dm, const DepositosRetiros::Operacion &op)
{
    const auto leido = ImpresoraRecibos::LeeOperacion(dm, true, dm.EmpresaActiva, op.tipo, op.folio, {});
    // An operation that cannot be read gives the fields of a default RCR_DatosMovto. The three
    // inserts below come last so that the values of op replace any of the same name.
    QVariantMap fila = ImpresoraRecibos::Campos(leido ? *leido : RCR_DatosMovto{});
    fila.insert(QStringLiteral("Concepto"), op.concepto);
    fila.insert(QStringLiteral("NumeroCheque"), op.numeroCheque);
    fila.insert(QStringLiteral("Observaciones"), op.observaciones);
    return fila;
}

} // namespace

// The order of the checks decides which message is seen: a cancelled operation that is not a
// withdrawal is refused for its type.
QString Rechazo(Impresion i, const Seleccion &s)
{
    const bool comprobante = i == Impresion::Comprobante;
    const QString sinOperacion = comprobante ? QStringLiteral("Debe seleccionar una operación.")
                                             : QStringLiteral("No existen operaciones para imprimir.");
    if (!s.hayOperacion)
        return sinOperacion;
    if (s.capturando)
        return QStringLiteral("Debe grabar la operación.");
    if (s.folio <= 0)
        return comprobante ? QStringLiteral("Debe seleccionar una operación.") : sinOperacion;
    // A receipt has no further conditions, so deposits and cancelled operations pass too.
    if (comprobante)
        return {};
    const bool cheque = i == Impresion::Cheque;
    if (s.tipo != u"E")
        return cheque ? QStringLiteral("Solo se pueden Imprimir Cheques de Retiros.")
                      : QStringLiteral("Solo se pueden Imprimir Pólizas de Cheques de Retiros.");
    if (s.cancelado)
        return cheque ? QStringLiteral("No es posible Imprimir un cheque\rde una operación cancelada.")
                      : QStringLiteral("No es posible Imprimir una Póliza\rde una operación cancelada.");
    return {};
}

// The currency's name and symbol come from its group, reached through op.divisa. When the
// conversion gives no value the result is an empty text.
QString CantLetra(TdmMain &dm, const DepositosRetiros::Operacion &op)
{
    QString nombre, simbolo;
    dm.dbMain().forEach(
        QStringLiteral("SELECT g.DescCorta, g.Simbolo FROM tDivisas d JOIN tGrupos g ON g.ClaveGrupo = "
                       "d.ClaveGrupo WHERE d.NumeroDivisa = ?"),
        {op.divisa},
        [&](const QSqlQuery &q) {
            nombre = q.value(0).toString();
            simbolo = q.value(1).toString();
        },
        QStringLiteral("tGrupos"));
    return Valmeno3::TLibCantALetraWithSimbol(op.cantidad, nombre, simbolo, true, true).value_or(QString());
}

bool ImprimeComprobante(TdmMain &dm, const DepositosRetiros::Operacion &op, const QString &empresa)
{
    QString ciudad, estado, pais;
    dm.DameCiudadEmpresa(ciudad, estado, pais);
    ImpresoraRecibos::Comprobante c;
    // The number and the default file go together: 3 with RINEG100.RPT here, 17 with CHEQU100.RPT
    // for the cheque.
    c.numero = 3;
    c.porOmision = QStringLiteral("RINEG100.RPT");
    c.titulo = QStringLiteral("Comprobante");
    c.abreCajon = true;
    c.valores = {{QStringLiteral("Empresa"), empresa},
                 {QStringLiteral("CiudadEstado"), ciudad + QStringLiteral(", ") + estado + QStringLiteral(" a:")}};
    c.fila = filaDe(dm, op);
    return ImpresoraRecibos::enUso().ImprimeComprobante(dm, c);
}

// Asks up to two questions before printing. Declining either returns NoPedido, which lets the
// caller tell a change of mind from a failed print.
ResultadoCheque ImprimeCheque(TdmMain &dm, DepositosRetiros::Operacion &op)
{
    DialogService &d = DialogService::actual();
    if (op.impreso && !d.confirma(QStringLiteral("El Cheque No. ") + op.numeroCheque + QStringLiteral("\r") +
                                  QStringLiteral("ya fué impreso,") + QStringLiteral("\r\r") +
                                  QStringLiteral("¿desea volver a imprimirlo?")))
        return ResultadoCheque::NoPedido;
    const int abono = d.pregunta(QStringLiteral("¿ Es Para Abono en Cuenta del Beneficiario ?\r\rDe un click en "
                                                "Cancelar si no desea Imprimir el Cheque."),
                                 {QStringLiteral("&Sí"), QStringLiteral("&No"), QStringLiteral("Cancelar")});
    // The answer is the button's position: 0 for "Sí", 1 for "No". Anything else, such as 2 for
    // "Cancelar", prints nothing.
    if (abono != 0 && abono != 1)
        return ResultadoCheque::NoPedido;
    ImpresoraRecibos::Comprobante c;
    c.numero = 17;
    c.porOmision = QStringLiteral("CHEQU100.RPT");
    c.titulo = QStringLiteral("Cheque");
    c.valores = {{QStringLiteral("Empresa"), QString()},
                 {QStringLiteral("EsParaAbono"), abono == 0},
                 {QStringLiteral("CantLetra"), CantLetra(dm, op)}};
    c.fila = filaDe(dm, op);
    if (!ImpresoraRecibos::enUso().ImprimeComprobante(dm, c))
        return ResultadoCheque::Fallo;
    // Marked only after a successful print, so a failed one can be repeated without the reprint
    // question. Setting op.impreso as well keeps the caller's copy in step, and the next call
    // asks.
    DepositosRetiros::MarcaImpreso(dm, op);
    op.impreso = true;
    return ResultadoCheque::Impreso;
}

// Returns false both when the user declines and when the report does not run; unlike
// ImprimeCheque, it leaves the operation unmarked.
bool MuestraPoliza(TdmMain &dm, const DepositosRetiros::Operacion &op, const QString &archivoPdf)
{
    if (!op.impreso &&
        !DialogService::actual().confirma(QStringLiteral("El Cheque No. ") + op.numeroCheque + QStringLiteral("\r") +
                                          QStringLiteral("no ha sido impreso,") + QStringLiteral("\r\r") +
                                          QStringLiteral("¿desea imprimir la Póliza de todas maneras?")))
        return false;
    ReportesDia::Reporte r;
    r.archivo = QStringLiteral("PolCheque.Rpt");
    r.titulo = QStringLiteral("Póliza de Cheque");
    r.valores = {{QStringLiteral("Empresa"), QString()}, {QStringLiteral("CantLetra"), CantLetra(dm, op)}};
    // The left joins keep the movement on the policy even when its account or bank has no row.
    r.sql = QStringLiteral("SELECT m.Folio, m.Tipo, m.Fecha, m.Cantidad, m.Cotizacion, m.Concepto, m.ClaveConcepto, "
                           "m.Observaciones, m.NumeroCheque, c.NumCuenta, c.Nombre, b.Banco FROM tMovtos m LEFT JOIN "
                           "tCuentas c ON c.NumEmp = m.NumEmp AND c.NumeroDivisa = m.NumeroDivisa LEFT JOIN tBancos b "
                           "ON b.NumeroBanco = m.NumeroBanco WHERE m.NumEmp = ? AND m.Folio = ? AND m.Tipo = ?");
    // Company, folio and type together select the movement, in the order of the placeholders.
    r.parametros = {dm.EmpresaActiva, op.folio, op.tipo};
    return ReportesDia::Ejecuta(r, archivoPdf);
}

} // namespace ImpresionCuentas
