/*
 * Keeps the buy and sell rates of the currencies and records the official dollar rate of the
 * publication date. CotizacionesDia holds the data: one dataset with the currencies that may be
 * set, another with the dollar row alone, and the official rate as last read. The window copies
 * typed text into the current row and leaves posting to that class, which posts on a change of
 * currency, on saving and on closing. abre() must succeed before the other operations, since it
 * creates the datasets and fixes the two dates. Closing is refused until currency 1 has an
 * official rate.
 */
#include "till/setcotiz.h"

#include "core/consultaemp.h"
#include "core/consultas.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/fechastexto.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/confirma.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTabla = QStringLiteral("tDivisas");
const QString kNumero = QStringLiteral("NumeroDivisa");
const QString kCompra = QStringLiteral("CotizCompra");
const QString kVenta = QStringLiteral("CotizVenta");
const QString kOficial = QStringLiteral("TipCambOfic");

// Colours of the notice, blue-green-red.
constexpr int kBlanco = 16777215;
// Read as blue, green, red: 65535 is 0x00FFFF, so green and red are full, which makes yellow;
// 0x800000 below is half blue, a navy.
constexpr int kAmarillo = 65535;
constexpr int kMarino = 0x800000;

// A flag that was never filled in is null, and null does not compare equal to false, so both cases
// are needed or those currencies would drop out of the list.
db::Filter sinMarca(const QString &campo)
{
    return db::Filter::eq(campo, false) || db::Filter::isNull(campo);
}

// Four decimals, so 18.5 shows as "18.5000".
QString formatoCotiz(double valor)
{
    return QLocale(QLocale::English).toString(valor, 'f', 4);
}

} // namespace

CotizacionesDia::CotizacionesDia() = default;

// Filters, the calculated description and the post handler are set before the datasets open.
// Returns false with no currency to show, in which case the official rate is not read. Database
// errors are not caught here; the window's Abre() does that.
bool CotizacionesDia::abre()
{
    TdmMain *dm = dmMain();
    const db::TableDef &def = esquema::tabla(db::names::Main, kTabla);
    m_divisas = std::make_unique<db::Dataset>(dm->dbMain(), def);
    m_divisas->setFilter(sinMarca(QStringLiteral("Directo")) && sinMarca(QStringLiteral("Modulo")) &&
                         sinMarca(QStringLiteral("EsProducto")));
    m_divisas->addCalcField(db::ColumnDef::of(QStringLiteral("NumDesc"), db::FieldType::Text, 80));
    m_divisas->events.calcFields = [](db::Dataset &d) {
        d.setValue(QStringLiteral("NumDesc"), QStringLiteral("(") + d.text(QStringLiteral("ClaveInterna")) +
                                                  QStringLiteral(") ") + d.text(QStringLiteral("Divisa")));
    };
    // Runs after each successful post of the currencies: the notice goes out first, if a sender is
    // linked, and then the journal line is written. A journal failure is only logged, as the row
    // is already stored by then.
    m_divisas->events.afterPost = [dm](db::Dataset &d) {
        if (dm->enlaces.enviaAvisoATodas)
            dm->enlaces.enviaAvisoATodas(QStringLiteral("Cambio en Divisas"));
        if (!dm->GrabaBitacora(d, 0, dm->ClaveEmpActual))
            qWarning().noquote() << "No se escribió en la bitácora la divisa" << d.integer(kNumero);
    };
    m_dolar = std::make_unique<db::Dataset>(dm->dbMain(), def);
    // Currency number 1 is the dollar throughout this class, here and in the locate calls.
    m_dolar->setFilter(db::Filter::eq(kNumero, 1));
    m_divisas->open();
    m_dolar->open();
    m_negocio = dm->FechaTrabajo;
    // Starts from the business date, and the next call moves it to the publication date. Every
    // read and write of the official rate uses this date, not the business date.
    m_publicacion = m_negocio;
    dm->DameDiaHabilAnterior(m_publicacion, 1);
    if (m_divisas->isEmpty())
        return false;
    m_divisas->first();
    leeOficial();
    // Recording is open only while no positive rate exists for the publication date, which is what
    // keeps a recorded rate from being overwritten.
    m_puedeRegistrar = !(m_oficial > 0);
    return true;
}

// The checks allow a call even when abre() never created the datasets.
void CotizacionesDia::cierra()
{
    if (m_divisas)
        m_divisas->close();
    if (m_dolar)
        m_dolar->close();
}

QString CotizacionesDia::textoInformacion() const
{
    return QStringLiteral("Tipo de Cambio que publica el Banco de México en el Diario Oficial de la Federación, el "
                          "día hábil bancario inmediato anterior a la fecha en que se realicen Operaciones.\n\n"
                          "Cotización Correspondiente al dia: ") +
           DataMain::FechaCorta(m_publicacion) +
           QStringLiteral("\n\nEste valor se usará para las equivalencias correspondiente al día: ") +
           DataMain::FechaCorta(m_negocio);
}

// Zeroes both results first, so a failed query reads as "no rate, no rows". The rate comes from
// the first row while all rows are counted; graba() needs the count to choose between updating and
// adding.
void CotizacionesDia::leeOficial()
{
    m_oficial = 0;
    m_filas = 0;
    Consultas::ConsultaPtr consulta;
    if (!ConsultaEmp::PideCotizOficial(consulta, m_publicacion) || !consulta)
        return;
    db::Dataset &d = consulta->datos();
    for (d.first(); !d.eof(); d.next()) {
        if (m_filas == 0)
            m_oficial = d.number(QStringLiteral("CotizOfic"));
        ++m_filas;
    }
    Consultas::LiberaConsulta(consulta);
}

// Does nothing outside Edit and Insert, so callers may use it freely before moving the cursor.
// Because the error is swallowed, a caller that must know whether the post worked has to look at
// the state afterwards.
void CotizacionesDia::posteaDivisas()
{
    db::Dataset &d = *m_divisas;
    if (d.state() != db::Dataset::State::Edit && d.state() != db::Dataset::State::Insert)
        return;
    try {
        d.post();
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se grabó la divisa" << d.integer(kNumero) << ":" << e.message();
        QApplication::beep();
    }
}

// The post comes first because locate moves the cursor away from the row being edited.
void CotizacionesDia::eligeDivisa(qint64 numero)
{
    posteaDivisas();
    m_divisas->locate(kNumero, numero);
}

// Saves the official rate and any pending currency change. It may leave the cursor on the dollar
// row, so the caller has to return to its own currency. True means the text was acceptable, not
// that each write succeeded, since database errors below are only logged or beeped.
bool CotizacionesDia::graba(const QString &textoOficial)
{
    double oficial = 0;
    if (!apoyo::leeNumero(textoOficial.trimmed(), oficial))
        return false;
    // A rate of 0 or less is accepted but records nothing. Pending buy and sell rates stay on the
    // row until a change of currency or the close posts them.
    if (!(oficial > 0))
        return true;
    bool copiar = false;
    if (m_puedeRegistrar) {
        // One existing row, which can only hold a rate that is not positive while recording is
        // open, is updated; any other count adds a row. So with no rows a typed 17.25 is added,
        // and with a single row at 0 that row becomes 17.25.
        const bool hecho = m_filas == 1 ? ConsultaEmp::ActualizaCotizOficial(m_publicacion, oficial)
                                        : ConsultaEmp::AgregaCotizOficial(m_publicacion, oficial);
        // A failed statement leaves recording open: the window may not close without a rate.
        m_puedeRegistrar = !hecho;
        // The dollar row gets the typed rate only if the recording worked, so the two places do
        // not drift apart.
        copiar = hecho;
    } else if (m_oficial > 0) {
        // The day's rate is already recorded (here or by the feed) but the dollar row lacks
        // it: the recorded rate goes there, never the typed one.
        posteaDivisas();
        if (m_divisas->locate(kNumero, 1) && m_divisas->number(kOficial) == 0) {
            oficial = m_oficial;
            copiar = true;
        }
    }
    if (copiar && m_divisas->locate(kNumero, 1)) {
        posteaDivisas();
        try {
            m_divisas->edit();
            m_divisas->setValue(kOficial, oficial);
        } catch (const db::DbError &e) {
            qWarning().noquote() << "No se puso el tipo de cambio oficial:" << e.message();
        }
    }
    // Posts the official rate just copied, or, when nothing was copied, the buy and sell rates
    // still being edited.
    posteaDivisas();
    try {
        if (m_dolar->state() == db::Dataset::State::Edit)
            m_dolar->post();
        // m_dolar is a separate dataset over the same table, so it has to be refreshed to see what
        // m_divisas has just posted.
        m_dolar->refresh();
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se grabó el dólar:" << e.message();
        QApplication::beep();
    }
    // Reads the recorded value back, so a second save in the same session works from it and the
    // screen shows what is stored, not what was typed.
    leeOficial();
    return true;
}

// Posts first so that values still being edited count. Afterwards the cursor is on the dollar row,
// whichever currency was shown before. A dollar row that the filter leaves out also refuses the
// close.
bool CotizacionesDia::puedeCerrar()
{
    posteaDivisas();
    if (!m_divisas->locate(kNumero, 1))
        return false;
    return m_divisas->number(kOficial) != 0;
}

// ---- the window ----

TfrmSetCotiz::TfrmSetCotiz(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetCotiz"));
    setWindowTitle(QStringLiteral("Establecer Cotizaciones"));
    cbDivisa = new QComboBox(this);
    cbDivisa->setObjectName(QStringLiteral("cbDivisa"));
    const auto caja = [this](const QString &nombre) {
        auto *e = new QLineEdit(this);
        e->setObjectName(nombre);
        // The filter on each box is what makes Enter and the arrows travel through the window.
        e->installEventFilter(this);
        return e;
    };
    edCompra = caja(QStringLiteral("edCompra"));
    edVenta = caja(QStringLiteral("edVenta"));
    edOficial = caja(QStringLiteral("edOficial"));
    cbDivisa->installEventFilter(this);
    lbAdvertencia = new QLabel(QStringLiteral("¡ Éste valor no podra ser modificado si ya fue establecido !"), this);
    lbInformacion = new QLabel(this);
    lbInformacion->setWordWrap(true);
    lbInformacion->setMinimumWidth(420);
    btGrabar = apoyo::boton(this, QStringLiteral("&Grabar"), QStringLiteral("btGrabar"));
    btGrabar->setToolTip(QStringLiteral("Grabar la Cotización establecida y continuar con otra Divisa"));
    btGrabarCerrar = apoyo::boton(this, QStringLiteral("Grabar y Cerrar"), QStringLiteral("btGrabarCerrar"));
    btGrabarCerrar->hide();
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    for (QPushButton *b : {btGrabar, btCerrar})
        b->installEventFilter(this);

    auto *pnCotiz = new QGroupBox(QStringLiteral("Cotizaciones de Compra / Venta"), this);
    auto *f1 = new QFormLayout(pnCotiz);
    f1->addRow(QStringLiteral("Divisa:"), cbDivisa);
    f1->addRow(QStringLiteral("Cotiz. Compra:"), edCompra);
    f1->addRow(QStringLiteral("Cotiz. Venta:"), edVenta);
    auto *pnOficial =
        new QGroupBox(QStringLiteral("Cotización Oficial del Dólar de los Estados Unidos de América"), this);
    auto *f2 = new QFormLayout(pnOficial);
    f2->addRow(QStringLiteral("Cotiz. Oficial:"), edOficial);
    f2->addRow(lbAdvertencia);
    f2->addRow(lbInformacion);
    auto *todo = new QVBoxLayout(this);
    todo->addWidget(pnCotiz);
    todo->addWidget(pnOficial);
    todo->addLayout(apoyo::filaBotones({btGrabar, btGrabarCerrar, btCerrar}));

    // activated fires only on a choice by the user, so filling the list or setting its index from
    // code does not post anything.
    connect(cbDivisa, &QComboBox::activated, this, [this](int i) {
        cotizaciones.eligeDivisa(cbDivisa->itemData(i).toLongLong());
        muestraDivisa();
    });
    // textEdited, unlike textChanged, stays silent when muestraDivisa() sets the text; otherwise
    // merely showing a currency would put its row into edit.
    connect(edCompra, &QLineEdit::textEdited, this, [this] { pasaEdicion(); });
    connect(edVenta, &QLineEdit::textEdited, this, [this] { pasaEdicion(); });
    connect(btGrabar, &QPushButton::clicked, this, &TfrmSetCotiz::btGrabarClick);
    // Closing is requested even if the save stopped; closeEvent() then decides whether the window
    // may go.
    connect(btGrabarCerrar, &QPushButton::clicked, this, [this] {
        btGrabarClick();
        btCerrarClick();
    });
    connect(btCerrar, &QPushButton::clicked, this, &TfrmSetCotiz::btCerrarClick);
}

TfrmSetCotiz::~TfrmSetCotiz() = default;

// Fills the list by walking the dataset, then returns to the row it was on by its key, so list and
// cursor agree. A database error at any point of this is shown and reported as false.
bool TfrmSetCotiz::Abre()
{
    TdmMain *dm = dmMain();
    try {
        if (!cotizaciones.abre()) {
            apoyo::advierte(QStringLiteral("No existen Divisas para utilizar esta opción."));
            return false;
        }
        cbDivisa->clear();
        db::Dataset &d = cotizaciones.divisas();
        const QVariantList actual = d.keyValues();
        for (d.first(); !d.eof(); d.next())
            cbDivisa->addItem(d.text(QStringLiteral("NumDesc")), d.integer(kNumero));
        d.gotoKey(actual);
    } catch (const db::DbError &e) {
        dm->MuestraErrorBD(e, kTabla);
        return false;
    }
    cbDivisa->setCurrentIndex(0);
    muestraDivisa();
    lbInformacion->setText(cotizaciones.textoInformacion());
    muestraOficial();
    // The information text wraps: the window grows to show it whole.
    adjustSize();
    edCompra->setFocus();
    return true;
}

void TfrmSetCotiz::MuestraCotizaciones()
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (!Abre()) {
        // Marks the close as already decided. Without it closeEvent() would ask for a dollar rate
        // and refuse, and a window that never opened would not be freed.
        m_cerrando = true;
        close();
        return;
    }
    apoyo::muestraModal(this);
}

// Makes the widgets follow the dataset cursor, never the reverse, so it must be called after
// anything that may have moved the cursor.
void TfrmSetCotiz::muestraDivisa()
{
    db::Dataset &d = cotizaciones.divisas();
    const int i = cbDivisa->findData(d.integer(kNumero));
    if (i >= 0)
        cbDivisa->setCurrentIndex(i);
    edCompra->setText(formatoCotiz(d.number(kCompra)));
    edVenta->setText(formatoCotiz(d.number(kVenta)));
}

// Runs on each keystroke in either box and writes both rates to the current row. The row enters
// edit at the first change and is not posted here.
void TfrmSetCotiz::pasaEdicion()
{
    db::Dataset &d = cotizaciones.divisas();
    double compra = 0, venta = 0;
    apoyo::leeNumero(edCompra->text().trimmed(), compra);
    apoyo::leeNumero(edVenta->text().trimmed(), venta);
    try {
        if (d.state() == db::Dataset::State::Browse)
            d.edit();
        d.setValue(kCompra, compra);
        d.setValue(kVenta, venta);
    } catch (const db::DbError &e) {
        qWarning().noquote() << "Cotización no aceptada:" << e.message();
        QApplication::beep();
    }
}

void TfrmSetCotiz::muestraOficial()
{
    // Up to 15 significant digits without padding: 17.25 shows as "17.25" and a missing rate as
    // "0".
    edOficial->setText(QString::number(cotizaciones.cotizOficial(), 'g', 15));
}

void TfrmSetCotiz::btGrabarClick()
{
    if (!edOficialExit())
        return;
    // graba() may move to the dollar row, so the currency on screen is remembered to come back to
    // it.
    const qint64 actual = cotizaciones.divisas().integer(kNumero);
    const bool guardado = cotizaciones.graba(edOficial->text());
    if (!guardado)
        return;
    // Moves only from a row at rest. If a post failed the row is still in edit, and staying on it
    // keeps the typed values in view for another attempt.
    if (cotizaciones.divisas().state() == db::Dataset::State::Browse)
        cotizaciones.divisas().locate(kNumero, actual);
    muestraDivisa();
    cbDivisa->setFocus();
    muestraOficial();
    btCerrar->setFocus();
}

bool TfrmSetCotiz::edOficialExit()
{
    double valor = 0;
    if (apoyo::leeNumero(edOficial->text().trimmed(), valor))
        return true;
    apoyo::advierte(QStringLiteral("La valor de Cotización Oficial debe ser numérico."));
    edOficial->setFocus();
    return false;
}

void TfrmSetCotiz::btCerrarClick()
{
    close();
}

// Escape reaches a dialog as reject(), which would hide it without a close event. Sending it
// through close() makes it pass the same check on the official rate.
void TfrmSetCotiz::reject()
{
    close();
}

// Asks puedeCerrar() before letting the window go. If reading the dollar fails the answer stays
// false, so an error keeps the window open too.
void TfrmSetCotiz::closeEvent(QCloseEvent *event)
{
    if (m_cerrando) {
        QDialog::closeEvent(event);
        return;
    }
    bool cerrar = false;
    try {
        cerrar = cotizaciones.puedeCerrar();
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se leyó el dólar:" << e.message();
    }
    if (cerrar) {
        cotizaciones.cierra();
        // Set before done(), so that any close event arising from it takes the short path at the
        // top instead of checking again on closed datasets.
        m_cerrando = true;
        // Hidden first: the dialog's own close handling would reject, which closes again.
        done(QDialog::Accepted);
        event->accept();
        return;
    }
    event->ignore();
    // puedeCerrar() has moved the cursor to the dollar, so the list and the boxes are brought to
    // that row before the notice appears.
    muestraDivisa();
    frmConfirma()->MuestraAviso(QStringLiteral("Aviso de Control Interno"),
                                QStringLiteral("Debe establecer el Tipo de Cambio Oficial. \r\rPor Disposición Oficial "
                                               "es obligatorio.\r\rAdemás es necesario para calcular Equivalentes y "
                                               "Perfiles."),
                                QString(), true, false, kBlanco, kMarino, kAmarillo);
    if (edOficial->isVisible() && edOficial->isEnabled())
        edOficial->setFocus();
}

// Enter and Down go forward, Shift+Enter and Up go back. Other keys keep their normal handling.
bool TfrmSetCotiz::eventFilter(QObject *obj, QEvent *event)
{
    // The official rate is checked when its box loses the focus, subject to dejaElControl, which
    // is given the close button. Returning false lets the box process the event itself.
    if (event->type() == QEvent::FocusOut && obj == edOficial && apoyo::dejaElControl(event, btCerrar)) {
        edOficialExit();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, event);
    const auto *k = static_cast<const QKeyEvent *>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool atras = (enter && (k->modifiers() & Qt::ShiftModifier)) || k->key() == Qt::Key_Up;
    const bool adelante = (enter && !(k->modifiers() & Qt::ShiftModifier)) || k->key() == Qt::Key_Down;
    if (!atras && !adelante)
        return QDialog::eventFilter(obj, event);
    // On the list the arrows choose a currency; only Enter moves on.
    if (obj == cbDivisa && !enter)
        return QDialog::eventFilter(obj, event);
    const QList<QWidget *> orden{cbDivisa, edCompra, edVenta, edOficial, btGrabar, btCerrar};
    int i = int(orden.indexOf(static_cast<QWidget *>(obj)));
    if (i < 0)
        return QDialog::eventFilter(obj, event);
    const int paso = atras ? -1 : 1;
    for (int n = 0; n < orden.size(); ++n) {
        // Adding the size keeps the index from going negative: from the list at 0, one step back
        // gives (0 - 1 + 6) % 6 = 5, the close button. Hidden or disabled widgets are passed over,
        // and the loop count ends the search after one full turn.
        i = (i + paso + int(orden.size())) % int(orden.size());
        if (orden[i]->isVisible() && orden[i]->isEnabled()) {
            orden[i]->setFocus();
            break;
        }
    }
    // The key is consumed even when no widget took the focus; otherwise Enter would reach the
    // dialog and press its default button.
    return true;
}
