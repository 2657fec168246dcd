/*
 * Decides whether the captured row may be registered, or reprints the receipt when the row is
 * already saved, and supplies the dialogs and notices used along the way. revisa runs the steps in
 * a fixed order and stops at the first one that returns a result; an empty optional means "go on".
 * The steps share the current row of the capture's dataset and the capture's flags, and some of
 * them change both: an empty customer key is filled in or cleared, and the required identification
 * level is stored for later. Reference data and preferences come from TdmMain, and authorizations
 * are asked through the replaceable PreguntasCaja. A new row is not posted here: Fin::Registra
 * tells the caller to go on with the save.
 */
#include "till/validacompra.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/redondeo.h"
#include "core/serviciospld.h"
#include "shell/autoriza.h"
#include "shell/captexto.h"
#include "shell/confirma.h"
#include "shell/darcambio.h"
#include "till/capturacompra.h"
#include "till/renglonoperacion.h"

#include <QLocale>
#include <cmath>

namespace {

// The colours are integers with red in the low byte and blue in the high one: 255 is pure red, and
// 65535 is red plus green, hence yellow. A value written in the usual web order would come out
// with red and blue swapped.
constexpr int kBlanco = 16777215;
constexpr int kAmarillo = 65535;
constexpr int kMarino = 8388608;
constexpr int kGris = 12632256;
constexpr int kRojo = 255;

// Customer key of the general public. revisaCampos writes it in place of an empty key, and the
// later steps split on it: revisaLimites works on this key or an empty one, revisaExpediente on
// the others.
const QString kPublico = QStringLiteral("10000000");

// The locale is fixed so that amounts in the notices read the same on any machine: 1234.5 gives
// "1,234.50" whatever the regional settings are.
QString cifra(double valor)
{
    return QLocale(QLocale::English).toString(valor, 'f', 2);
}

QString comillas(const QString &texto)
{
    return QLatin1Char('"') + texto + QLatin1Char('"');
}

using Resultado = ValidaCompra::Resultado;
using Foco = ValidaCompra::Foco;
using Fin = ValidaCompra::Fin;

// Builds a refusal with its focus and leaves nivelExigencia at its default of -1. It shows nothing
// itself, so the caller has to put up its notice first.
Resultado rechazo(Foco foco)
{
    return {Fin::Rechazada, foco};
}

} // namespace

// ---- the questions and notices --------------------------------------------------------------

PreguntasCaja PreguntasCaja::delPrograma()
{
    // Each question is bound to its real dialog here. Code that runs without windows can fill the
    // same members with functions that return prepared answers.
    PreguntasCaja p;
    p.autoriza = [](const QString &motivo, bool pideMotivo) {
        Autorizacion a;
        QString autorizo;
        // The dialog writes level, name, reason and key through its arguments, while its return
        // value becomes `dada`. AutorizaSupervisor needs `dada`, `nivel` and `clave` together, so
        // none of them can be dropped.
        a.dada = (new TfrmAutoriza)->PideAutorizacion(a.nivel, autorizo, motivo, pideMotivo, a.motivo, &a.clave);
        a.nombre = autorizo;
        return a;
    };
    // The fourth argument is what tells this question from the next one: true counts units of the
    // currency, false counts money. Both amounts start at 0, so 0 is what comes back if the dialog
    // writes nothing, and the change it works out is not passed on.
    p.recibido = [](double cantidad, const QString &divisa) {
        double recibido = 0, cambio = 0;
        (new TfrmDarCambio)->PideCantidadRecibida(recibido, cambio, cantidad, true, divisa);
        return recibido;
    };
    p.recibidoImporte = [](double importe, const QString &moneda) {
        double recibido = 0, cambio = 0;
        (new TfrmDarCambio)->PideCantidadRecibida(recibido, cambio, importe, false, moneda);
        return recibido;
    };
    // An accepted text that happens to be empty is still a value; only giving up yields nullopt.
    // Callers must test the optional and not the string.
    p.capturaTexto = [](const QString &titulo, const QString &mensaje,
                        const QString &indicacion) -> std::optional<QString> {
        QString texto;
        if (frmCapTexto()->CapturaTexto(texto, titulo, mensaje, indicacion))
            return texto;
        return std::nullopt;
    };
    return p;
}

namespace AvisosCaja {

void Control(const QString &texto)
{
    frmConfirma()->MuestraAviso(QStringLiteral("Aviso de Control Interno"), texto, {}, true, false, kBlanco, kMarino,
                                kAmarillo);
}

void Notificacion(const QString &texto)
{
    frmConfirma()->MuestraAviso(QStringLiteral("Notificación"), texto, {}, true, false, kBlanco, kMarino, kGris);
}

void NotificacionControl(const QString &texto)
{
    frmConfirma()->MuestraAviso(QStringLiteral("Notificación"), texto, {}, true, false, kBlanco, kMarino, kAmarillo);
}

void Alerta(const QString &texto)
{
    frmConfirma()->MuestraAviso(QStringLiteral("Alerta"), texto, {}, true, false, kBlanco, kRojo, kRojo);
}

void Advertencia(const QString &texto)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Advertencia);
}

bool Pregunta(const QString &texto)
{
    return DialogService::actual().confirma(texto);
}

// Level and key are tested separately. With "ANA" at the till, an answer of level 1 and key "ana"
// fails because the comparison ignores case, level 2 fails whatever the key is, and level 0 with
// an empty key passes because there is no key to compare.
bool AutorizaSupervisor(const TdmMain &dm, const Autorizacion &a)
{
    if (!a.dada || a.nivel < 0 || a.nivel > 1)
        return false;
    return a.clave.isEmpty() || a.clave.compare(dm.ClaveEmpActual, Qt::CaseInsensitive) != 0;
}

} // namespace AvisosCaja

// ---- the checks ------------------------------------------------------------------------------

ValidaCompra::ValidaCompra(TdmMain &dm, CapturaCompra &captura, const PreguntasCaja &preguntas)
    : m_dm(dm), m_captura(captura), m_preguntas(preguntas)
{
}

// Runs the steps and returns the first result one of them gives. The row's state picks the path: a
// saved row goes to the reprint alone, and a row being inserted goes through the checks.
Resultado ValidaCompra::revisa(bool importeVisible)
{
    db::Dataset &m = m_captura.movtos();
    // Step 0.
    if (!m.isOpen() || (!m_captura.insertando() && m.isEmpty()))
        return {};
    // revisaGuardada ends with a result on each of its paths, so the fallback only satisfies the
    // optional type. None of the checks below is applied to a saved row.
    if (!m_captura.insertando())
        return revisaGuardada().value_or(Resultado{});
    using Paso = std::optional<Resultado> (ValidaCompra::*)();
    // The order matters. revisaCampos leaves a positive rate and a non-empty customer key behind,
    // and revisaVentaDocumento and revisaCotizacion rely on them; moved ahead of it, the document
    // check would take an empty key for a named person.
    for (Paso paso : {&ValidaCompra::revisaFecha, &ValidaCompra::revisaCampos, &ValidaCompra::revisaVentaDocumento,
                      &ValidaCompra::revisaCotizacion})
        if (auto r = (this->*paso)())
            return *r;
    // A product row skips the breakdown, the limits and the customer file, but it has already
    // passed the date, field and rate checks above.
    const bool producto = m.boolean(QStringLiteral("EsProducto"));
    if (!producto) {
        if (auto r = revisaDesglose(importeVisible))
            return *r;
        // Limits come before the file because revisaLimites can clear the customer and ask for
        // another. Once it passes, revisaExpediente has work to do only if a named customer is on
        // the row.
        for (Paso paso : {&ValidaCompra::revisaLimites, &ValidaCompra::revisaExpediente})
            if (auto r = (this->*paso)())
                return *r;
    }
    return {Fin::Registra};
}

// Handles a row that is already saved. Cancelled and processed operations are refused first; then
// a printed row asks for confirmation and perhaps authorization, while an unprinted one is marked
// and printed straight away.
std::optional<Resultado> ValidaCompra::revisaGuardada()
{
    db::Dataset &m = m_captura.movtos();
    const int folio = int(m.integer(QStringLiteral("Folio")));
    const QString tipo = m.text(QStringLiteral("Tipo"));
    const QString &nombre = m_captura.textos().nombre;
    if (m.boolean(QStringLiteral("Cancelado"))) {
        AvisosCaja::Control(QStringLiteral("No es posible imprimir un Folio cancelado."));
        return Resultado{Fin::Rechazada};
    }
    // The start of the sentence is handed over with the operation's name, which lets the callee
    // complete the message. A true answer ends the reprint here without a further notice.
    if (m_dm.EstaProcesada(folio, tipo, QStringLiteral("No es posible imprimir la ") + nombre))
        return Resultado{Fin::Rechazada};
    if (m.boolean(QStringLiteral("Impreso"))) {
        // Answering No gives Fin::Nada and not a refusal, since it was the person's own choice and
        // nothing needs explaining.
        if (!AvisosCaja::Pregunta(QStringLiteral("El Folio No. ") + QString::number(folio) + QStringLiteral(" de ") +
                                  nombre + QStringLiteral("\rya fué impreso,\r\r¿desea volver a imprimirlo?")))
            return Resultado{Fin::Nada};
        const int nivel = m_dm.NivelEmpActual;
        // The two preferences reach different levels. With only AutorReImp at 1, level 2 must be
        // authorized and level 1 reprints freely; with ReImpResp at 1, level 1 must be authorized
        // as well. Level 0 is not asked under either of them.
        if ((m_dm.Pref.AutorReImp == 1 && nivel > 1) || (m_dm.Pref.ReImpResp == 1 && nivel > 0)) {
            const Autorizacion a = m_preguntas.autoriza(QStringLiteral("Re-impresión de una Operación."), false);
            if (!AvisosCaja::AutorizaSupervisor(m_dm, a)) {
                AvisosCaja::Control(QStringLiteral("La Persona ") + m_dm.ClaveEmpActual +
                                    QStringLiteral(" requiere\rAutorización para Re-Imprimir Recibos."));
                return Resultado{Fin::Rechazada};
            }
        }
        m_dm.ImprimeRecibo(folio, tipo, QString(), false, true, true);
        return Resultado{Fin::Impresa};
    }
    // Saved but never printed: the mark is best effort, the receipt is due anyway.
    try {
        // The mark is posted before printing. If the post throws, the handler tells the person and
        // control still reaches the print call below, so the row may stay unmarked although its
        // receipt was issued.
        m.edit();
        m.setValue(QStringLiteral("Impreso"), true);
        m_captura.postPropio();
    } catch (const std::exception &) {
        // A failed post can leave the row in edit state with the change pending. Cancelling
        // returns the dataset to browsing, so that the half-made mark is not carried into a later
        // operation on it.
        if (m.state() != db::Dataset::State::Browse)
            m.cancel();
        AvisosCaja::Control(QStringLiteral("No fué posible marcar la Operación como Impresa,\resto no afecta en nada "
                                           "al sistema.\r\rSi lo desea puede intentar re-imprimir mas tarde."));
    }
    m_dm.ImprimeRecibo(folio, tipo, QString(), false, true, true);
    return Resultado{Fin::Impresa};
}

// Accepts a working day after the last close and not beyond the operating day. With the last close
// on the 10th and the operating day on the 11th, the 10th is refused as closed, the 12th as too
// late, and the 11th passes.
std::optional<Resultado> ValidaCompra::revisaFecha()
{
    db::Dataset &m = m_captura.movtos();
    const QDate d = m.date(QStringLiteral("Fecha"));
    const QDate inicio = m_dm.FechaIniOps, cierre = m_dm.FechaUltCierre;
    // The upper bound is derived and not stored: the first open day, passed through diaLaborable.
    // An invalid date in any of the three bounds switches off its own comparison.
    const QDate operacion = m_captura.diaLaborable(m_captura.primerDiaAbierto());
    QString texto;
    QDate anterior, siguiente;
    QString descripcion;
    if (inicio.isValid() && d < inicio)
        texto = QStringLiteral("No es posible registrar información con Fecha\ranterior al Día de Inicio de "
                               "Operaciones (") +
                inicio.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(").");
    else if (m_dm.ChecaDiaNoLaboral(nullptr, anterior, d, siguiente, descripcion))
        texto = QStringLiteral("La fecha capturada es un día no laborable,\r\r") + descripcion + QStringLiteral(".");
    else if (cierre.isValid() && d <= cierre)
        texto = QStringLiteral("No es posible registrar Información en un día ya cerrado.");
    else if (operacion.isValid() && d > operacion)
        texto = QStringLiteral("No es posible registrar Información\ren días posteriores a la Fecha de Operación: ") +
                operacion.toString(QStringLiteral("dd/MM/yyyy")) +
                QStringLiteral("\r\r(Esta Fecha es controlada por el Inicio de Operaciones y el proceso de Cierre del "
                               "Día).");
    // The branches above form a single chain, so the person sees one reason even when several
    // apply, and an empty text means that none did.
    if (texto.isEmpty())
        return std::nullopt;
    AvisosCaja::Control(texto);
    return rechazo(Foco::Fecha);
}

// Checks the fields in order and stops at the first one missing, so each press shows one warning
// and moves the focus to one field. Its last step may write the customer key into the row.
std::optional<Resultado> ValidaCompra::revisaCampos()
{
    db::Dataset &m = m_captura.movtos();
    // Shows the warning and builds the refusal in one call, which keeps each check below to a
    // condition and its text.
    const auto falta = [](const QString &texto, Foco foco) {
        AvisosCaja::Advertencia(texto);
        return std::optional<Resultado>(rechazo(foco));
    };
    if (m.integer(QStringLiteral("NumeroDivisa")) < 1)
        return falta(QStringLiteral("Debe indicar la Divisa."), Foco::Divisa);
    // The receipt, the stock and the close see the quantity at two decimals: one that is 0.00
    // there (0.004) is no quantity, and the close could never match it.
    if (!(DataMain::Redondea(2, m.number(QStringLiteral("Cantidad"))) > 0))
        return falta(QStringLiteral("Debe dar una Cantidad mayor que cero."), Foco::Cantidad);
    // Written as "not greater than zero" so that a value that is not a number is refused too; a
    // plain "<= 0" would let it through.
    if (!(m.number(QStringLiteral("Cotizacion")) > 0))
        return falta(QStringLiteral("Debe dar una Cotización mayor que cero."), Foco::Cotizacion);
    // The document's data is demanded only on a purchase paid for a document and with ExigeDocto
    // at 1. A sale skips the block whatever the preference says.
    if (!m_captura.textos().esVenta() && m.boolean(QStringLiteral("Pagare")) && m_dm.Pref.ExigeDocto == 1) {
        if (m.text(QStringLiteral("NumeroCheque")).trimmed().isEmpty())
            return falta(QStringLiteral("Debe escribir el No. del Documento."), Foco::NumCheque);
        if (m.integer(QStringLiteral("TipoDocto")) <= 0)
            return falta(QStringLiteral("Debe Indicar el Tipo de Documento."), Foco::TipoDocto);
        if (m.text(QStringLiteral("RemiteCheque")).trimmed().isEmpty())
            return falta(QStringLiteral("Debe escribir el Remitente o Girador del Documento."), Foco::Remitente);
        if (m.isNull(QStringLiteral("NumeroBanco")) || m.integer(QStringLiteral("NumeroBanco")) == 0)
            return falta(QStringLiteral("Debe registrar el Banco del Documento."), Foco::Banco);
        if (m.text(QStringLiteral("NumCuenta")).trimmed().isEmpty())
            return falta(QStringLiteral("Debe escribir el No. de Cuenta del Documento."), Foco::Cuenta);
    }
    // From here on the key is not empty. When revisaLimites has cleared it and nobody picks a
    // customer, the next press puts the general public back and the limit is reached again, so the
    // requirement can't be skipped by pressing twice.
    if (m.text(QStringLiteral("ClaveCliente")).isEmpty())
        m.setValue(QStringLiteral("ClaveCliente"), kPublico);
    return std::nullopt;
}

// Applies only to a sale of documents. The customer must meet three conditions at once: a related
// record that allows it, being a company, and not being the general public.
std::optional<Resultado> ValidaCompra::revisaVentaDocumento()
{
    db::Dataset &m = m_captura.movtos();
    if (!m_captura.textos().esVenta() || !m.boolean(QStringLiteral("Pagare")))
        return std::nullopt;
    const RenglonOperacion::Relacionados rel = RenglonOperacion::LeeRelacionados(m_dm, m);
    const bool moral = m.boolean(QStringLiteral("PersonaMoral"));
    const QString clave = m.text(QStringLiteral("ClaveCliente"));
    // Any one of the three failing leads to the refusal. The text below then picks the reason in
    // order: general public first, then a company, whose sector is quoted, and last a natural
    // person.
    if (rel.permiteCompsGde && moral && clave != kPublico)
        return std::nullopt;
    QString texto = QStringLiteral("Por Ley solo se permite Vender Documento\ra Casas de Cambio e Instituciones "
                                   "Financieras.\r\r");
    if (clave == kPublico)
        texto += QStringLiteral("No es posible realizar la Operación con: ") + m.text(QStringLiteral("NomComp"));
    else if (moral)
        texto += QStringLiteral("No es posible realizar la Operación con una Empresa\rcon Actividad: ") + rel.sector;
    else
        texto += QStringLiteral("No es posible realizar la Operación con una Persona Física.");
    AvisosCaja::Control(texto);
    return rechazo(Foco::BuscaCliente);
}

// Two separate controls on the rate. The first compares it with the preset one and concerns level
// 2 alone; the second compares it with the opposite rate and concerns everybody. A rate authorized
// in the first can still be questioned in the second.
std::optional<Resultado> ValidaCompra::revisaCotizacion()
{
    db::Dataset &m = m_captura.movtos();
    const TextosOperacion &t = m_captura.textos();
    const QString noRegistrable = QStringLiteral("La ") + t.nombre +
                                  QStringLiteral(" no puede ser registrada,\rcambie la Cotización para poder Imprimr.");
    const double cotizacion = m.number(QStringLiteral("Cotizacion"));
    // The column depends on the operation: the texts name the preset rate's field, so this code
    // serves purchases and sales alike. A preset of zero or less counts as none and skips the
    // first control.
    const double preestablecida = m.number(t.cotizacion);
    const QString divisa = m.text(QStringLiteral("Divisa"));
    const int permiso = m_dm.Pref.PermCambCj;
    if (preestablecida > 0 && permiso != 1 && m_dm.NivelEmpActual == 2 && cotizacion != preestablecida) {
        const QString paraDivisa = QStringLiteral("para la Divisa: ") + divisa + QStringLiteral(".");
        // PermCambCj at 0 forbids the change without offering an authorization, and 1 was already
        // let through by the condition above. Other values allow it within the maximum or with a
        // supervisor.
        if (permiso == 0) {
            AvisosCaja::Control(
                QStringLiteral("No está permitido que el Cajero\rcambie la Cotización pre-establecida\r") + paraDivisa +
                QStringLiteral("\r\r") + noRegistrable);
            return rechazo(Foco::Ninguno);
        }
        // Subtracting two doubles can leave a tiny residue, which would push a difference equal to
        // the maximum above it. Rounded to four decimals, 17.35 against 17.20 gives 0.15: a
        // maximum of 0.15 passes and one of 0.10 asks for authorization.
        const double diferencia = DataMain::Redondea(4, std::abs(cotizacion - preestablecida));
        const double maximo = m.number(QStringLiteral("MaxAut"));
        // A maximum of 0 means no margin at all, so any difference needs authorization. The
        // refusal text mentions the maximum only when there is one.
        if (maximo == 0 || maximo < diferencia) {
            const Autorizacion a = m_preguntas.autoriza(QStringLiteral("Modificar Cotización."), false);
            if (!AvisosCaja::AutorizaSupervisor(m_dm, a)) {
                QString texto =
                    QStringLiteral("Requiere Autorización para modificar\rla Cotización pre-establecida\r") +
                    paraDivisa + QStringLiteral("\r");
                if (maximo > 0)
                    texto += QStringLiteral("Solo se le permite un máximo de ") + QString::number(maximo) +
                             QStringLiteral("\r");
                AvisosCaja::Control(texto + QStringLiteral("\r") + noRegistrable);
                return rechazo(Foco::Cotizacion);
            }
        }
    }
    // Step 4a, for every user: buying above the selling rate, selling below the buying one.
    const double contraria =
        m_dm.dbMain()
            .scalar(QStringLiteral("SELECT %1 FROM tDivisas WHERE NumeroDivisa = ?").arg(t.contraria),
                    {m.integer(QStringLiteral("NumeroDivisa"))}, QStringLiteral("tDivisas"))
            .toDouble();
    // The opposite rate must be above zero to count, and an equal rate raises no question. Buying
    // at 17.50 with a selling rate of 17.30 asks, and buying at 17.30 does not. This is a question
    // and not a ban: Yes lets the operation go on.
    if (contraria > 0 && (t.esVenta() ? cotizacion < contraria : cotizacion > contraria) &&
        !AvisosCaja::Pregunta(t.esVenta() ? QStringLiteral("La Cotización de la Venta es menor que\rla Cotización de "
                                                           "Compra establecida.\r\r¿Esta seguro de querer Vender mas "
                                                           "barato que la Compra?")
                                          : QStringLiteral("La Cotización de la Compra es mayor que\rla Cotización de "
                                                           "Venta establecida.\r\r¿Esta seguro de querer Comprar mas "
                                                           "caro que la Venta?")))
        return rechazo(Foco::Cotizacion);
    return std::nullopt;
}

// Has two parts: first whether a breakdown is compulsory and still missing, then whether the
// breakdowns already taken agree with the amounts on the row.
std::optional<Resultado> ValidaCompra::revisaDesglose(bool importeVisible)
{
    db::Dataset &m = m_captura.movtos();
    const bool documento = m.boolean(QStringLiteral("Pagare"));
    // A sale may also require the documents of a currency related to the dollar.
    const bool exige =
        (m_dm.Pref.ExigeDesgl == 1 && m.integer(QStringLiteral("NumeroDivisa")) == 1) ||
        (m_captura.textos().esVenta() && m_dm.Pref.ExigDesDoc == 1 && m.integer(QStringLiteral("DivisaRel")) == 1);
    // This is its own outcome and not a refusal, because the caller has to open the breakdown
    // next. Once FDesgCantTomado is set, the demand is met and only the totals are compared.
    if (!m_captura.FDesgCantTomado && exige) {
        AvisosCaja::Notificacion(QStringLiteral("Está establecido el Parámetro para Exigir\r") +
                                 (documento && m_captura.textos().esVenta()
                                      ? QStringLiteral("el Desglose del Documento.")
                                      : QStringLiteral("el Desglose de la Cantidad.")) +
                                 QStringLiteral("\r\rDebe Registrarlo Obligatoriamente para poder Imprimr."));
        return Resultado{Fin::PideDesglose, Foco::BotonDesglose};
    }
    if (!m_captura.FDesgCantTomado && !m_captura.FDesgImpTomado)
        return std::nullopt;
    double divisa = 0, pesos = 0;
    QString textoPesos, textoDivisa;
    // Fetches both totals at once, the currency and the pesos. The texts are required by the call
    // and not used here.
    m_dm.DameDesglose(divisa, pesos, documento, textoPesos, textoDivisa);
    // Both sides are rounded to two decimals so that a sum of many pieces is not refused for a
    // residue beyond the cents. A total of zero is treated as nothing to compare.
    if (m_captura.FDesgCantTomado && divisa > 0 &&
        DataMain::Redondea(2, divisa) != DataMain::Redondea(2, m.number(QStringLiteral("Cantidad")))) {
        AvisosCaja::Control(QStringLiteral("Usted agregó el Desglose de la Cantidad\ry no coincide con el valor "
                                           "registrado.\r\rCambie dicha Cantidad o el Desglose correspondiente\rpara "
                                           "poder Imprimr."));
        return rechazo(Foco::Cantidad);
    }
    // The amount tolerates a difference of up to one peso, unlike the quantity, which must match
    // to the cent. Against 1,720.00, a breakdown of 1,721.00 passes and one of 1,721.50 is
    // refused.
    if (m_captura.FDesgImpTomado && pesos > 0 && std::abs(pesos - m.number(QStringLiteral("ImporteCaptura"))) > 1) {
        AvisosCaja::Control(QStringLiteral("Usted agregó el Desglose del Importe\ry no coincide con el valor "
                                           "registrado.\r\rCambie dicho Importe o el Desglose correspondiente\rpara "
                                           "poder Imprimr."));
        // A hidden field can't take the focus, so the breakdown button gets it when the amount
        // edit is not shown.
        return rechazo(importeVisible ? Foco::Importe : Foco::BotonDesgImporte);
    }
    return std::nullopt;
}

// Compares the operation's equivalent with three limits, for an operation without a named
// customer. Reaching either of the first two asks for a customer; reaching the third refuses the
// amount. A limit of 0 is switched off.
std::optional<Resultado> ValidaCompra::revisaLimites()
{
    db::Dataset &m = m_captura.movtos();
    const LimiteIdentificacion l = m_captura.dameLimiteIdentificacion();
    const ValoresDolar &dolar = m_captura.dolar();
    const QString clave = m.text(QStringLiteral("ClaveCliente"));
    const double x = l.equivalente;
    if (!(l.limite > 0 || dolar.limRelevant > 0 || dolar.limMaximo > 0) || !(clave.isEmpty() || clave == kPublico))
        return std::nullopt;
    const qint64 numero = m.integer(QStringLiteral("NumeroDivisa"));
    const bool enDolares = numero == 1 || m.integer(QStringLiteral("DivisaRel")) == 1;
    const QString n = m.text(QStringLiteral("Divisa"));
    const QString q = cifra(m.number(QStringLiteral("Cantidad")));
    const QString necesario = QStringLiteral("\r¡ Es necesario registrar la información del Usuario !\r\r");
    QString texto;
    int nivel = -1;
    // The first limit reached decides, and being equal counts as reaching it. With an
    // identification limit of 1,000, an equivalent of 1,000.00 asks for level 1 and 999.99 goes on
    // to the next test. Level 2 comes up only if this limit is off or above the equivalent.
    if (l.limite > 0 && l.limite <= x) {
        nivel = 1;
        texto = necesario + l.explicacion;
    } else if (dolar.limRelevant > 0 && dolar.limRelevant <= x) {
        nivel = 2;
        texto = necesario +
                (enDolares ? QStringLiteral("La Cantidad capturada de ") + n
                           : QStringLiteral("El Equivalente de ") + q + QLatin1Char(' ') + n +
                                 QStringLiteral("\res de ") + cifra(x) + QStringLiteral(" Dólares y")) +
                QStringLiteral("\res mayor o igual al ") + comillas(QStringLiteral("Límite para reportar Ops.")) +
                QStringLiteral(" de ") + cifra(dolar.limRelevant);
    } else if (dolar.limMaximo > 0 && dolar.limMaximo <= x) {
        AvisosCaja::Alerta((enDolares ? QStringLiteral("\rLa Operación sobrepasa el Límite Máximo de ")
                                      : QStringLiteral("\rEl Equivalente de ") + q + QLatin1Char(' ') + n +
                                            QStringLiteral("\res de ") + cifra(x) +
                                            QStringLiteral(" Dólares y sobrepasa el Límite Máximo de ")) +
                           QStringLiteral("\r") + cifra(dolar.limMaximo) +
                           QStringLiteral(" por Usuario, por Día.\r\rNo puede registrar la ") +
                           m_captura.textos().nombre + QStringLiteral("\ra menos que capture una Cantidad menor."));
        return rechazo(Foco::Cantidad);
    } else {
        return std::nullopt;
    }
    // Step 7: the customer is picked now; "&Imprimir" is pressed again once he is chosen.
    AvisosCaja::Notificacion(texto);
    // Removing the general public leaves the row without a customer until one is picked.
    if (m_captura.insertando() && !clave.isEmpty())
        m.setValue(QStringLiteral("ClaveCliente"), QString());
    // The level is kept in the capture as well as returned, so it outlives this result.
    m_captura.FNivelExig = nivel;
    return Resultado{Fin::PideCliente, Foco::Imprime, nivel};
}

// Checks the file of a named customer: presence in the central database when that is in use, then
// the initial profile, then the data required by the amount.
std::optional<Resultado> ValidaCompra::revisaExpediente()
{
    db::Dataset &m = m_captura.movtos();
    const QString clave = m.text(QStringLiteral("ClaveCliente"));
    if (clave.isEmpty() || clave == kPublico)
        return std::nullopt;
    const ValoresDolar &dolar = m_captura.dolar();
    // Without a central record the customer is taken off the row and the identifier reset to 0, so
    // the next attempt starts by picking the customer again and not with a stale identifier.
    if (m_dm.Pref.UseSQL == 1 && m_captura.FPersonaCentral < 1) {
        AvisosCaja::NotificacionControl(
            QStringLiteral("No es posible registrar la Operación del Usuario:\r") + m.text(QStringLiteral("NomComp")) +
            QStringLiteral("\r\rPorque no se localizó en la\rBase de Datos Central.\r\rProbablemente no esté "
                           "funcionando el Internet.\r\rFavor de verificarlo e intentar nuevamente"));
        m.setValue(QStringLiteral("ClaveCliente"), QString());
        m_captura.FPersonaCentral = 0;
        return rechazo(Foco::Cerrar);
    }
    const bool proveedor = RenglonOperacion::LeeRelacionados(m_dm, m).permiteCompsGde;
    ServiciosPLD &pld = ServiciosPLD::actual();
    int estado = 0;
    double importePerfil = 0;
    // For a provider the profile is not looked up, so `estado` stays at 0; the calls below learn
    // of it through `!proveedor`.
    if (!proveedor)
        pld.DamePerfilInicial(m_dm, clave, estado, importePerfil);
    const LimiteIdentificacion l = m_captura.dameLimiteIdentificacion();
    const double x = l.equivalente;
    const int persona = m_captura.FPersonaCentral;
    if (!pld.ExigePerfilInicial(m_dm, clave, m_captura.textos().tipo, estado, !proveedor, x, dolar.limConsInu, persona))
        return rechazo(Foco::Imprime);
    // Covers the band from the identification limit up to, but not including, the relevant one, or
    // with no upper end when the latter is 0. With 1,000 and 10,000, an equivalent of 1,000 or
    // 9,999.99 enters and 10,000 does not. The level is stored before the file is validated, so it
    // remains set after a refusal.
    if (l.limite > 0 && l.limite <= x && (x < dolar.limRelevant || dolar.limRelevant == 0)) {
        m_captura.FNivelExig = 1;
        if (!pld.ValidaExpedienteParaAlerta(m_dm, clave, m_captura.textos().tipo, 1, 0, 0, estado, !proveedor, 0, x,
                                            dolar.limConsInu, dolar.limRelevant, persona))
            return rechazo(Foco::Imprime);
    }
    return std::nullopt;
}
