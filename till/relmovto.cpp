/*
 * Records how a till operation was paid when it was not in cash, and undoes that record. FormaPago
 * does the data work on tMovtos: it reads the operation and the accounts, writes a second movement
 * that points back to the operation, or marks that movement cancelled. TfrmRelMovto is the modal
 * window over it. RegistraFormaPago must run first, since it builds the FormaPago and stores the
 * callbacks that the button handlers use. Both writing paths call the caller's liga callback
 * inside their transaction, so the caller's own link is saved together with the movement.
 */
#include "till/relmovto.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "till/renglonoperacion.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

const QString kTMovtos = QStringLiteral("tMovtos");

// Values of the original operation that generaCheque carries into the payment movement. The
// numbers start at zero and the rest empty, which is what remains if the operation's row is not
// found.
struct Operacion
{
    QDate fecha;
    QTime hora;
    qint64 divisa = 0;
    double cantidad = 0, cotizacion = 0;
    QString divisaNombre, claveEmp, claveCliente, claveConcepto;
};

} // namespace

FormaPago::FormaPago(TdmMain &dm, const QString &tipo, int folio, int modo)
    : m_dm(dm), m_tipo(tipo), m_folio(folio), m_modo(modo)
{
}

// Loads the payment already linked to the operation and the accounts on offer. Returns false when
// the operation has no row; the accounts are still read in that case. A NULL complement reads as
// folio 0 and empty strings, the same state cancela leaves behind.
bool FormaPago::lee()
{
    const db::Database base = m_dm.dbMain();
    bool hay = false;
    base.forEach(
        QStringLiteral("SELECT FolioCompl, TipoCompl, FormaCompl FROM tMovtos WHERE NumEmp = ? AND Tipo = ? "
                       "AND Folio = ?"),
        {m_dm.EmpresaActiva, m_tipo, m_folio},
        [&](const QSqlQuery &q) {
            hay = true;
            m_folioCompl = q.value(0).toInt();
            m_tipoCompl = q.value(1).toString();
            m_formaCompl = q.value(2).toString();
        },
        kTMovtos);
    // Cleared first so that a second call does not list each account twice.
    m_cuentas.clear();
    base.forEach(
        QStringLiteral("SELECT NumCuenta, NumeroDivisa, Nombre FROM tCuentas WHERE NumEmp = ? AND "
                       "ClaveGrupo = '1003' ORDER BY NumEmp, NumCuenta"),
        {m_dm.EmpresaActiva},
        [&](const QSqlQuery &q) {
            m_cuentas.append({q.value(0).toString(), q.value(1).toLongLong(),
                              RenglonOperacion::ClaveYDesc(q.value(0).toString(), q.value(2).toString())});
        },
        QStringLiteral("tCuentas"));
    return hay;
}

// Describes the linked payment by reading the movement that m_tipoCompl and m_folioCompl point to,
// so lee must have run. Form "B" names an account and "P" names a client; any other form gives an
// empty string, which the window takes as nothing to show.
QString FormaPago::textoRegistrado()
{
    const db::Database base = m_dm.dbMain();
    // Starts at -1 rather than 0 so that a missing movement is not confused with currency 0 when
    // the accounts are compared.
    qint64 divisa = -1;
    QString cliente;
    base.forEach(
        QStringLiteral("SELECT NumeroDivisa, ClaveCliente FROM tMovtos WHERE NumEmp = ? AND Tipo = ? AND "
                       "Folio = ?"),
        {m_dm.EmpresaActiva, m_tipoCompl, m_folioCompl},
        [&](const QSqlQuery &q) {
            divisa = q.value(0).toLongLong();
            cliente = q.value(1).toString();
        },
        kTMovtos);
    if (m_formaCompl == u"B") {
        // The row keeps the account's currency, not its number: the first account of it.
        QString cuenta;
        for (const Cuenta &c : m_cuentas)
            if (c.divisa == divisa) {
                cuenta = c.numCuenta;
                break;
            }
        return (m_modo == 0 ? QStringLiteral("Pago realizado con Retiro de Cta.: ")
                            : QStringLiteral("Recepción de Pago con Depósito a Cta.: ")) +
               cuenta;
    }
    if (m_formaCompl == u"P") {
        // The inner query turns the company's client code into an Ident, and the outer one reads
        // the name by that Ident.
        const QString nombre =
            base.scalar(QStringLiteral("SELECT c.Nombre FROM tCliente c WHERE c.Ident = (SELECT d.Ident FROM tCliente "
                                       "d WHERE d.NumEmp = ? AND d.ClaveCliente = ?)"),
                        {m_dm.EmpresaActiva, cliente}, QStringLiteral("tCliente"))
                .toString();
        return (m_modo == 0 ? QStringLiteral("Cuenta por Pagar a: ") : QStringLiteral("Cuenta por Cobrar a: ")) +
               nombre;
    }
    return {};
}

// Writes the account movement that pays the operation and returns its folio. The account number
// serves only to find the account's currency in the list lee loaded; the number itself is not
// stored in the row. Database errors are left to the caller, and the members change only after the
// commit.
int FormaPago::generaCheque(const QString &numCuenta, const LigaFormaPago &liga)
{
    const db::Database base = m_dm.dbMain();
    qint64 divisaCuenta = 0;
    for (const Cuenta &c : m_cuentas)
        if (c.numCuenta == numCuenta)
            divisaCuenta = c.divisa;
    Operacion op;
    // The LEFT JOIN keeps the operation even when its currency has no row in tDivisas; the name is
    // then empty and the concept ends after "Compra de " or "Venta de ".
    base.forEach(
        QStringLiteral("SELECT m.Fecha, m.Hora, m.NumeroDivisa, m.Cantidad, m.Cotizacion, d.Divisa, "
                       "m.ClaveEmp, m.ClaveCliente, m.ClaveConcepto FROM tMovtos m LEFT JOIN tDivisas d ON "
                       "d.NumeroDivisa = m.NumeroDivisa WHERE m.NumEmp = ? AND m.Tipo = ? AND m.Folio = ?"),
        {m_dm.EmpresaActiva, m_tipo, m_folio},
        [&](const QSqlQuery &q) {
            // Cut to the ISO part before parsing: "2024-03-15T00:00:00" becomes "2024-03-15", and
            // on the next line "14:05:09.123" becomes "14:05:09".
            op.fecha = QDate::fromString(q.value(0).toString().left(10), Qt::ISODate);
            op.hora = QTime::fromString(q.value(1).toString().left(8), Qt::ISODate);
            op.divisa = q.value(2).toLongLong();
            op.cantidad = q.value(3).toDouble();
            op.cotizacion = q.value(4).toDouble();
            op.divisaNombre = q.value(5).toString();
            op.claveEmp = q.value(6).toString();
            op.claveCliente = q.value(7).toString();
            op.claveConcepto = q.value(8).toString();
        },
        kTMovtos);
    // A purchase (modo 0) is paid by taking money out of the account, type "E"; otherwise the
    // money comes in, type "I". The folio is requested for this type, not for the operation's.
    const QString tipo = m_modo == 0 ? QStringLiteral("E") : QStringLiteral("I");
    db::Transaction tx(base);
    db::Dataset fila(base, esquema::tabla(kTMovtos));
    // The dataset is opened only to append, so the filter asks for folio -1 instead of loading the
    // company's movements.
    fila.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), m_dm.EmpresaActiva) &&
                   db::Filter::eq(QStringLiteral("Tipo"), tipo) && db::Filter::eq(QStringLiteral("Folio"), -1));
    fila.open();
    // The row is written inside the callback because its folio is known only there. Each call
    // appends a fresh row, so no values from an earlier attempt are reused.
    const int folio = m_dm.DameFolio(tipo, [&](int f) {
        fila.append();
        // The amount is already the operation's Importe, hence the rate of 1.0 in the account's
        // currency. FolioCompl and TipoCompl point back to the operation: paying folio 57 with
        // modo 0 gives an "E" row with FolioCompl 57 and the operation's type in TipoCompl.
        const std::pair<const char *, QVariant> valores[] = {
            {"NumEmp", m_dm.EmpresaActiva},
            {"Tipo", tipo},
            {"Folio", f},
            {"Fecha", op.fecha},
            {"Hora", op.hora},
            {"NumeroDivisa", divisaCuenta},
            {"Cotizacion", 1.0},
            {"Cantidad", RenglonOperacion::Importe(op.cantidad, op.cotizacion)},
            {"Concepto", (m_modo == 0 ? QStringLiteral("Compra de ") : QStringLiteral("Venta de ")) + op.divisaNombre},
            {"ClaveConcepto", op.claveConcepto.isEmpty() ? QVariant() : QVariant(op.claveConcepto)},
            {"ClaveEmp", op.claveEmp},
            {"ClaveCliente", op.claveCliente},
            {"Sistema", true},
            {"Impreso", false},
            {"Cancelado", false},
            {"AfectaCaja", false},
            {"FolioCompl", m_folio},
            {"TipoCompl", m_tipo},
            {"EsCompl", true},
            {"FormaCompl", QStringLiteral("B")}};
        for (const auto &[campo, valor] : valores)
            fila.setValue(QString::fromLatin1(campo), valor);
        // A failed post must drop the pending row before the error leaves, otherwise the dataset
        // would stay in the middle of an insert. The error is rethrown so that DameFolio sees the
        // failure.
        try {
            fila.post();
        } catch (...) {
            fila.cancel();
            throw;
        }
    });
    // Tells the caller the new folio, type and form before the commit. If it throws, the commit is
    // not reached. The operation's own row is not updated here, so with an empty liga only the new
    // movement is written.
    if (liga)
        liga(1, folio, tipo, QStringLiteral("B"));
    tx.commit();
    m_folioCompl = folio;
    m_tipoCompl = tipo;
    m_formaCompl = QStringLiteral("B");
    return folio;
}

// Obtains the reason for a cancellation, or nothing when it must not go ahead; the user has been
// told why by then. Levels 0 and 1 type the reason themselves, and blank text counts as none.
// Other levels need an authorization accepted by AutorizaSupervisor, and its reason is returned as
// it comes.
std::optional<QString> FormaPago::motivoCancelacion(const PreguntasCaja &preguntas)
{
    if (m_dm.NivelEmpActual == 0 || m_dm.NivelEmpActual == 1) {
        const std::optional<QString> texto = preguntas.capturaTexto(
            QStringLiteral("Registrar Motivo"),
            QStringLiteral("\rEl Motivo de la Cancelación es Obligatorio.\r\rDebe indicarlo para continuar con la "
                           "misma."),
            QStringLiteral("Motivo de la Cancelación: "));
        if (!texto || texto->trimmed().isEmpty()) {
            AvisosCaja::Control(
                QStringLiteral("No indicó el Motivo de la Cancelación\r\rLa Operación continuará Activa."));
            return std::nullopt;
        }
        return texto;
    }
    const Autorizacion a = preguntas.autoriza(QStringLiteral("Cancelar una Operación."), true);
    if (AvisosCaja::AutorizaSupervisor(m_dm, a))
        return a.motivo;
    // In "Total\restán" the escape is \r and the word is "están"; keep both letters when editing
    // the text.
    AvisosCaja::Advertencia(QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán "
                                           "autorizadas a Cancelar Formas de Pago."));
    return std::nullopt;
}

// Marks the linked movement as cancelled instead of deleting it, together with the client's
// account entry if there is one. If the movement is not found, the link is still cleared through
// liga. Ask for the reason beforehand, so that no transaction stays open while a dialog waits.
void FormaPago::cancela(const QString &motivo, const LigaFormaPago &liga)
{
    const db::Database base = m_dm.dbMain();
    db::Transaction tx(base);
    db::Dataset fila(base, esquema::tabla(kTMovtos));
    fila.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), m_dm.EmpresaActiva) &&
                   db::Filter::eq(QStringLiteral("Tipo"), m_tipoCompl) &&
                   db::Filter::eq(QStringLiteral("Folio"), m_folioCompl));
    fila.open();
    if (!fila.isEmpty()) {
        fila.edit();
        fila.setValue(QStringLiteral("Cancelado"), true);
        // Only the first 40 characters of the reason are kept.
        fila.setValue(QStringLiteral("MotCancel"), motivo.left(40));
        fila.post();
        const QString cliente = fila.text(QStringLiteral("ClaveCliente"));
        if (!cliente.isEmpty()) {
            db::Dataset cuenta(base, esquema::tabla(QStringLiteral("tIngEgrCltes")));
            cuenta.setFilter(db::Filter::eq(QStringLiteral("ClaveCliente"), cliente) &&
                             db::Filter::eq(QStringLiteral("FolMovto"), m_folioCompl) &&
                             db::Filter::eq(QStringLiteral("TipoMovto"), m_tipoCompl));
            cuenta.open();
            // An entry is not a given: generaCheque, for one, writes none to tIngEgrCltes.
            if (!cuenta.isEmpty()) {
                cuenta.edit();
                cuenta.setValue(QStringLiteral("Cancelado"), true);
                cuenta.post();
            }
        }
    }
    // The -1 values and empty strings tell the caller to drop its link, the counterpart of the
    // call with 1 in generaCheque.
    if (liga)
        liga(-1, -1, QString(), QString());
    tx.commit();
    // Forgotten only after the commit, so a failed cancellation leaves the object still describing
    // the payment.
    m_folioCompl = 0;
    m_tipoCompl.clear();
    m_formaCompl.clear();
}

// ---- the window ------------------------------------------------------------------------------

TfrmRelMovto::TfrmRelMovto(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmRelMovto"));
    auto *principal = new QVBoxLayout(this);
    gbOperacion = new QGroupBox(QStringLiteral("Información de la Operación"), this);
    auto *datos = new QFormLayout(gbOperacion);
    // Adds a captioned row to the form and returns its empty value label, which RegistraFormaPago
    // fills on each opening.
    const auto etiqueta = [&](const QString &texto, const char *nombre) {
        auto *l = new QLabel(gbOperacion);
        l->setObjectName(QString::fromLatin1(nombre));
        datos->addRow(texto, l);
        return l;
    };
    txFolio = etiqueta(QStringLiteral("Folio:"), "txFolio");
    txDivisa = etiqueta(QStringLiteral("Divisa/Cta:"), "txDivisa");
    txCantidad = etiqueta(QStringLiteral("Cantidad:"), "txCantidad");
    txCotizacion = etiqueta(QStringLiteral("Cotización:"), "txCotizacion");
    txImporte = etiqueta(QStringLiteral("Importe:"), "txImporte");
    principal->addWidget(gbOperacion);

    gbFormaPago = new QGroupBox(QStringLiteral("Información de la Forma de Pago"), this);
    auto *forma = new QVBoxLayout(gbFormaPago);
    rbEfectivo = new QRadioButton(QStringLiteral("&1 Efectivo"), gbFormaPago);
    // Its text depends on modo and is set on opening. Sharing the parent gbFormaPago with
    // rbEfectivo makes the two exclusive, even though this one sits in a nested layout.
    rbCheque = new QRadioButton(gbFormaPago);
    cbCuenta = new QComboBox(gbFormaPago);
    cbCuenta->setObjectName(QStringLiteral("cbCuenta"));
    // Needed for eventFilter to see the Enter key pressed in the combo.
    cbCuenta->installEventFilter(this);
    forma->addWidget(rbEfectivo);
    auto *cheque = new QHBoxLayout;
    cheque->addWidget(rbCheque);
    cheque->addWidget(cbCuenta, 1);
    forma->addLayout(cheque);
    principal->addWidget(gbFormaPago);
    pnRegistrado = new QLabel(this);
    pnRegistrado->setObjectName(QStringLiteral("pnRegistrado"));
    pnRegistrado->setFrameShape(QFrame::Panel);
    principal->addWidget(pnRegistrado);
    connect(rbEfectivo, &QRadioButton::toggled, this, [this](bool efectivo) {
        cbCuenta->setEnabled(!efectivo);
        if (!efectivo)
            cbCuenta->setFocus();
    });

    auto *botones = new QHBoxLayout;
    btGenerar = new QPushButton(QStringLiteral("&Generar"), this);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    for (QPushButton *b : {btGenerar, btCancelar, btCerrar})
        botones->addWidget(b);
    principal->addLayout(botones);
    connect(btGenerar, &QPushButton::clicked, this, &TfrmRelMovto::btGenerarClick);
    connect(btCancelar, &QPushButton::clicked, this, &TfrmRelMovto::btCancelarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::reject);
}

// Opens the window for one operation and returns 1 if a payment was generated, -1 if one was
// cancelled and 0 otherwise, including a missing operation or a failed read, where the window is
// not shown. The result comes from m_resultado, not from exec(), because accept() alone does not
// tell generating from cancelling.
int TfrmRelMovto::RegistraFormaPago(const QString &tipo, int folio, int modo, const LigaFormaPago &liga,
                                    const PreguntasCaja &preguntas)
{
    TdmMain &dm = *dmMain();
    // Kept as members because the click handlers that use them run later, inside exec(). The
    // result is reset so that a reused window does not return the previous one.
    m_liga = liga;
    m_preguntas = preguntas;
    m_resultado = 0;
    setWindowTitle(QStringLiteral("Forma de Pago"));
    setToolTip(QStringLiteral("Registro de la Forma de Pago"));
    rbCheque->setText(modo == 0 ? QStringLiteral("&2 Retiro de Cta. de Cheq.:")
                                : QStringLiteral("&2 Depósito a Cta. Cheq.:"));
    m_forma = std::make_unique<FormaPago>(dm, tipo, folio, modo);
    try {
        if (!m_forma->lee())
            return 0;
        // Fixes the number format whatever the system locale: 1234.5 shows as "1,234.50" and a
        // rate of 17.25 as "17.2500".
        const QLocale l(QLocale::English);
        dm.dbMain().forEach(
            QStringLiteral("SELECT m.Folio, d.Divisa, m.Cantidad, m.Cotizacion FROM tMovtos m LEFT JOIN tDivisas d ON "
                           "d.NumeroDivisa = m.NumeroDivisa WHERE m.NumEmp = ? AND m.Tipo = ? AND m.Folio = ?"),
            {dm.EmpresaActiva, tipo, folio},
            [&](const QSqlQuery &q) {
                txFolio->setText(q.value(0).toString());
                txDivisa->setText(q.value(1).toString());
                txCantidad->setText(l.toString(q.value(2).toDouble(), 'f', 2));
                txCotizacion->setText(l.toString(q.value(3).toDouble(), 'f', 4));
                txImporte->setText(
                    l.toString(RenglonOperacion::Importe(q.value(2).toDouble(), q.value(3).toDouble()), 'f', 2));
            },
            QStringLiteral("tMovtos"));
        cbCuenta->clear();
        for (const FormaPago::Cuenta &c : m_forma->cuentas())
            cbCuenta->addItem(c.texto, c.numCuenta);
        // Filling an empty combo selects its first item by itself. Clearing the selection makes
        // the cashier choose, which btGenerarClick checks.
        cbCuenta->setCurrentIndex(-1);
        const QString registrado = m_forma->registrada() ? m_forma->textoRegistrado() : QString();
        // The text decides between the two views: with one, the description and Cancelar; without,
        // the choice of payment and Generar. A registered payment of a form that textoRegistrado
        // does not describe therefore opens the second view.
        const bool panel = !registrado.isEmpty();
        pnRegistrado->setText(registrado);
        pnRegistrado->setVisible(panel);
        gbFormaPago->setVisible(!panel);
        btGenerar->setEnabled(!panel);
        btCancelar->setEnabled(panel);
        rbEfectivo->setChecked(true);
        // toggled fires only on a change, so the combo is disabled explicitly for the case where
        // cash was already checked.
        cbCuenta->setEnabled(false);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return 0;
    }
    ajustaAltura();
    exec();
    return m_resultado;
}

// Fits the window after one of the two panels was hidden. The old layout hint is discarded first,
// then the height follows the new one while the width never shrinks: 500 wide with a hint of 420
// by 260 gives 500 by 260.
void TfrmRelMovto::ajustaAltura()
{
    layout()->invalidate();
    layout()->activate();
    resize(std::max(width(), sizeHint().width()), sizeHint().height());
}

// Enter in the account combo moves to Generar, or to Cerrar when Generar is disabled. Returning
// true consumes the key, so it does not reach the dialog and press its default button.
bool TfrmRelMovto::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == cbCuenta && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            (btGenerar->isEnabled() ? btGenerar : btCerrar)->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// Generates the payment from the chosen account. Cash needs no movement, so that choice only warns
// and closes with result 0. A missing account keeps the window open, while a database error is
// shown and closes it.
void TfrmRelMovto::btGenerarClick()
{
    // Prevents a second movement for an operation that already has one, which can happen when its
    // form has no description and Generar is enabled.
    if (m_forma->registrada()) {
        accept();
        return;
    }
    if (rbEfectivo->isChecked()) {
        AvisosCaja::Advertencia(QStringLiteral("La operación en efectivo es la pre-determinada\rdel sistema, no es "
                                               "necesario utilizar esta opción."));
        reject();
        return;
    }
    if (cbCuenta->currentIndex() < 0) {
        AvisosCaja::Advertencia(QStringLiteral("Debe seleccionar una Cuenta."));
        cbCuenta->setFocus();
        return;
    }
    try {
        m_forma->generaCheque(cbCuenta->currentData().toString(), m_liga);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
        reject();
        return;
    }
    DialogService::actual().mensaje(QStringLiteral("La operación se generó correctamente."));
    // Set only after generaCheque has returned, so an error leaves the result at 0.
    m_resultado = 1;
    accept();
}

// Cancels the registered payment once a reason is given. Without a reason the window stays open
// and nothing is written.
void TfrmRelMovto::btCancelarClick()
{
    if (!m_forma->registrada()) {
        reject();
        return;
    }
    const std::optional<QString> motivo = m_forma->motivoCancelacion(m_preguntas);
    if (!motivo)
        return;
    try {
        m_forma->cancela(*motivo, m_liga);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
        reject();
        return;
    }
    m_resultado = -1;
    accept();
}
