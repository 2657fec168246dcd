/*
 * Takes the operation on the capture window's current row from active to cancelled, for purchases
 * and sales alike. cancela drives the rest in a fixed order: rechazo, then enExistencias for a
 * purchase, then motivo, then aplica, and the central copy last. The checks and aplica read the
 * same dataset, m_captura.movtos(), so its current row must stay put from the first check to the
 * post. A stop at one of the checks leaves the operation unwritten, and the Resultado tells the
 * caller whether it was cancelled and where the focus goes next.
 */
#include "till/cancelacompra.h"

#include "core/datamain.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "core/serviciospld.h"
#include "till/capturacompra.h"
#include "till/renglonoperacion.h"

#include <QDebug>

namespace {

// Operations under this customer key are treated in aplica like those with no customer: no profile
// recalculation and no alert clean-up.
const QString kPublico = QStringLiteral("10000000");
// Used to take, check and release the work table. The SELECT in enExistencias spells the same
// table inside its text, so a change of name has to reach both.
const QString kTempExist = QStringLiteral("tTempExist");

} // namespace

// The arguments are kept as references, so the data module, the capture and the questions must
// outlive this object.
CancelaCompra::CancelaCompra(TdmMain &dm, CapturaCompra &captura, const PreguntasCaja &preguntas)
    : m_dm(dm), m_captura(captura), m_preguntas(preguntas)
{
}

CancelaCompra::Resultado CancelaCompra::cancela()
{
    db::Dataset &m = m_captura.movtos();
    // Only a row at rest can be cancelled: with no row, or with one being inserted or edited, the
    // empty Resultado comes back silently and asks for no change of focus.
    if (!m.isOpen() || m.isEmpty() || m.state() != db::Dataset::State::Browse)
        return {};
    if (auto r = rechazo())
        return *r;
    // A sale is cancelled whatever the stock: what it handed over comes back.
    const std::optional<bool> entera = m_captura.textos().esVenta() ? std::optional<bool>(true) : enExistencias();
    // Empty means the stock could not be read and the notice was already shown; false means it was
    // read and the purchase is no longer whole.
    if (!entera)
        return {};
    if (!*entera) {
        AvisosCaja::Control(QStringLiteral("No es posible Cancelar la Compra\rde ") + m.text(QStringLiteral("Divisa")) +
                            QStringLiteral("\rporque la totalidad ya no forma parte de las Existencias"));
        return {false, Foco::Nuevo};
    }
    const std::optional<QString> razon = motivo();
    if (!razon)
        return {};
    // Taken before aplica, so the central call after it names the row that was checked, whatever
    // the post does to the dataset's position.
    const int folio = int(m.integer(QStringLiteral("Folio")));
    const QString tipo = m.text(QStringLiteral("Tipo"));
    try {
        aplica(*razon);
    } catch (const std::exception &e) {
        // Nothing was written: the row is read again as it stands, still active.
        if (m.state() != db::Dataset::State::Browse)
            m.cancel();
        m.refresh();
        m_dm.MuestraErrorBD(e, QStringLiteral("tMovtos"));
        return {false, Foco::Nuevo};
    }
    // Reached only when aplica has returned, so a local failure cannot leave the central copy
    // cancelled while the local row is still active.
    if (m_dm.Pref.UseSQL == 1)
        m_dm.CancelaOperacionCentral(m_dm.EmpresaActiva, tipo, folio);
    return {true, Foco::Nuevo};
}

// The first match returns, so the order of the tests decides which refusal the person sees. A sale
// leaves after the form of payment test; the last one, about a document that has already gone out,
// concerns purchases only. nullopt means go on, while a Resultado, even an empty one, means stop.
std::optional<CancelaCompra::Resultado> CancelaCompra::rechazo()
{
    db::Dataset &m = m_captura.movtos();
    const auto no = [](const QString &texto, Foco foco = Foco::Ninguno) {
        AvisosCaja::Control(texto);
        return std::optional<Resultado>(Resultado{false, foco});
    };
    if (m.boolean(QStringLiteral("Cancelado")))
        return no(QStringLiteral("La Operación ya está Cancelada."));
    // The closing day itself counts as closed: with a close on the 15th, an operation of the 15th
    // is refused and one of the 16th goes on. Without a valid closing date the test is skipped.
    if (m_dm.FechaUltCierre.isValid() && m.date(QStringLiteral("Fecha")) <= m_dm.FechaUltCierre)
        return no(QStringLiteral("No es posible Cancelar una Operación\rde un día Cerrado."));
    if (m.boolean(QStringLiteral("Sistema")))
        return no(QStringLiteral("No es posible cancelar una Operación\rgenerada por el Sistema."));
    // CancelaComprobante::Cancela sets this folio back to 0 on the movements of a cancelled
    // voucher, which lets them pass here afterwards.
    if (const qint64 cfdi = m.integer(QStringLiteral("FolioComprob")); cfdi >= 1)
        return no(QStringLiteral("No es posible cancelar la Operación\rporque ya fué agregada al CFDI No. ") +
                  QString::number(cfdi) + QStringLiteral(".\r\rDeberá primero cancelar dicho Comprobante."));
    const QString noEsPosible = QStringLiteral("No es posible cancelar la ") + m_captura.textos().nombre;
    // No notice is added here: EstaProcesada receives the opening words of the refusal, and a true
    // from it just stops the routine.
    if (m_dm.EstaProcesada(int(m.integer(QStringLiteral("Folio"))), m.text(QStringLiteral("Tipo")), noEsPosible))
        return Resultado{};
    if (m.integer(QStringLiteral("FolioCompl")) >= 1) {
        AvisosCaja::Control(noEsPosible + QStringLiteral("\rporque se generó una \"Forma de Pago\".\r\rDebe Cancelar "
                                                         "primero la Operación Relacionada."));
        Resultado r;
        r.abreFormaPago = true;
        return r;
    }
    if (m_captura.textos().esVenta())
        return std::nullopt;
    const QString tipoSalida = m.text(QStringLiteral("TipoVtaEgr"));
    const qint64 folioSalida = m.integer(QStringLiteral("FolioVtaEgr"));
    // Either field is enough to refuse. aplica clears both when the sale that took the document is
    // cancelled, and the purchase can then pass.
    if (!tipoSalida.isEmpty() || folioSalida >= 1)
        return no(QStringLiteral("No es posible Cancelar una Compra de Documento\r") +
                      (tipoSalida == u"V" ? QStringLiteral("que ya se Vendió en la Operación: ")
                                          : QStringLiteral("que ya Salió Directamente en la Operación: ")) +
                      QStringLiteral("T:") + tipoSalida + QStringLiteral(", F:") + QString::number(folioSalida),
                  Foco::Nuevo);
    return std::nullopt;
}

std::optional<bool> CancelaCompra::enExistencias()
{
    db::Dataset &m = m_captura.movtos();
    bool bloqueada = false, entera = false;
    // The stock table stays ours from the rebuild to the reading of the purchase's row.
    const bool yaLaTenia = m_dm.TieneTablaTrabajo(kTempExist);
    // A table that was already held is neither taken again nor released at the end; releasing it
    // here would pull it from under the code that took it.
    if (!yaLaTenia && !m_dm.TomaTablaTrabajo(kTempExist)) {
        bloqueada = true;
    } else {
        try {
            double total = 0;
            // A return of 2 is handled as a locked database, the same as failing to take the table
            // or catching an exception.
            if (m_dm.CalculaExistencias(int(m.integer(QStringLiteral("NumeroDivisa"))), false,
                                        m.date(QStringLiteral("Fecha")), 0, total) == 2) {
                bloqueada = true;
            } else {
                const QVariant resto = m_dm.dbMain().scalar(
                    QStringLiteral("SELECT Cantidad FROM tTempExist WHERE NumEmp = ? AND Tipo = 'C' AND Folio = ?"),
                    {m_dm.EmpresaActiva, m.integer(QStringLiteral("Folio"))}, kTempExist);
                // No row for this purchase means nothing is left of it, so it counts as not whole.
                // A purchase of 500 passes with 500 left and fails with 499.
                entera = resto.isValid() && !resto.isNull() && resto.toDouble() >= m.number(QStringLiteral("Cantidad"));
            }
        } catch (const std::exception &e) {
            qWarning().noquote() << "No se revisaron las existencias:" << e.what();
            bloqueada = true;
        }
        if (!yaLaTenia)
            m_dm.LiberaTablaTrabajo(kTempExist);
    }
    if (bloqueada) {
        AvisosCaja::Control(
            QStringLiteral("La Base de Datos se encuentra bloqueada.\r\rPor favor intentelo mas tarde."));
        return std::nullopt;
    }
    return entera;
}

std::optional<QString> CancelaCompra::motivo()
{
    return MotivoDeCancelacion(m_dm, m_preguntas);
}

std::optional<QString> MotivoDeCancelacion(TdmMain &dm, const PreguntasCaja &preguntas)
{
    const int nivel = dm.NivelEmpActual;
    if (nivel > 1 || (nivel == 1 && dm.Pref.AutorResCanc == 1)) {
        const Autorizacion a = preguntas.autoriza(QStringLiteral("Cancelar una Operación."), true);
        if (AvisosCaja::AutorizaSupervisor(dm, a))
            return a.motivo;
        AvisosCaja::Control(nivel == 1 ? QStringLiteral("El sistema está configurado para requerir\rAutorización para "
                                                        "Cancelar Operaciones\ra las Personas con Nivel Responsable.")
                                       : QStringLiteral("Las Personas con Nivel Cajero\rrequieren Autorización para "
                                                        "Cancelar Operaciones."));
        return std::nullopt;
    }
    const std::optional<QString> texto = preguntas.capturaTexto(
        QStringLiteral("Registrar Motivo"),
        QStringLiteral("\rEl Motivo de la Cancelación es Obligatorio.\r\rDebe indicarlo para continuar con la misma."),
        QStringLiteral("Motivo de la Cancelación: "));
    // A dismissed dialog and a text of blanks count the same. A text that passes is returned
    // untrimmed, and aplica stores its first 40 characters.
    if (!texto || texto->trimmed().isEmpty()) {
        AvisosCaja::Control(QStringLiteral("No indicó el Motivo de la Cancelación\r\rLa Operación continuará Activa."));
        return std::nullopt;
    }
    return texto;
}

void CancelaCompra::aplica(const QString &motivo)
{
    db::Dataset &m = m_captura.movtos();
    const db::Database base = m_dm.dbMain();
    // Bound to several statements below, so each must ask for company, type and folio in this
    // order. The sale's UPDATE matches the last two against TipoVtaEgr and FolioVtaEgr instead.
    const QVariantList operacion{m.integer(QStringLiteral("NumEmp")), m.text(QStringLiteral("Tipo")),
                                 m.integer(QStringLiteral("Folio"))};
    const QString cliente = m.text(QStringLiteral("ClaveCliente"));
    const QDate fecha = m.date(QStringLiteral("Fecha"));
    const bool producto = m.boolean(QStringLiteral("EsProducto"));
    const QString actividad = RenglonOperacion::LeeRelacionados(m_dm, m).claveActividad;
    const QString deLaOperacion = QStringLiteral(" WHERE NumEmp = ? AND Tipo = ? AND Folio = ?");

    db::Transaction tx(base);
    m.edit();
    m.setValue(QStringLiteral("Cancelado"), true);
    m.setValue(QStringLiteral("MotCancel"), motivo.left(40));
    // Posted before the profile is recalculated, so that step runs with the operation already
    // marked, inside the same transaction.
    m_captura.postPropio();
    if (!producto && !cliente.isEmpty() && cliente != kPublico) {
        const ValoresDolar &dolar = m_captura.dolar();
        ServiciosPLD &pld = ServiciosPLD::actual();
        pld.RecalculaPerfilMes(m_dm, cliente, actividad == u"9503005" || actividad == u"6999992", fecha, dolar.oficial,
                               dolar.limConsInu, dolar.limRelevant);
        // Each alert row goes to the journal as deleted before the one delete of them all.
        db::Dataset alertas(base, esquema::tabla(QStringLiteral("tRelevan")));
        alertas.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), operacion[0]) &&
                          db::Filter::eq(QStringLiteral("Tipo"), operacion[1]) &&
                          db::Filter::eq(QStringLiteral("Folio"), operacion[2]));
        alertas.open();
        bool acumulacion = false;
        for (alertas.first(); !alertas.eof(); alertas.next()) {
            // Remembered while the rows still exist, because the reactivation waits until after
            // the DELETE. One such row among several is enough.
            acumulacion |= alertas.text(QStringLiteral("TipoRelev")) == u"I" &&
                           alertas.integer(QStringLiteral("SubTipoRelev")) == 1;
            m_dm.GrabaBitacora(alertas, 1, m_dm.ClaveEmpActual);
        }
        alertas.close();
        base.exec(QStringLiteral("DELETE FROM tRelevan") + deLaOperacion, operacion, QStringLiteral("tRelevan"));
        if (acumulacion)
            pld.ReactivaAlertaAcumulacion(m_dm, cliente, fecha);
    }
    if (m_captura.textos().esVenta()) {
        // The documents the sale took are pending again, with the sale's cancellation or not at
        // all; its breakdown rows stay.
        base.exec(QStringLiteral("UPDATE tMovtos SET TipoVtaEgr = NULL, FolioVtaEgr = 0 WHERE NumEmp = ? AND "
                                 "TipoVtaEgr = ? AND FolioVtaEgr = ?"),
                  operacion, QStringLiteral("tMovtos"));
    } else {
        base.exec(QStringLiteral("DELETE FROM tDesglose") + deLaOperacion, operacion, QStringLiteral("tDesglose"));
    }
    // An exception before this line skips the commit and reaches cancela, which reads the row
    // again and reports the error.
    tx.commit();
}
