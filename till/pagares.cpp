/*
 * Shows an operation and its customer as read-only text and lets the user edit, store and print
 * the document tied to it. The constructor builds the widgets, loads m_documento and fills the
 * fields from it; tomaValores carries the edits back, and graba stores them. Saving and printing
 * both pass through graba, so nothing is printed from values that were not stored. Database errors
 * are shown here and leave the window open. The bank catalogue and the calendar can each be
 * replaced by a callback.
 */
#include "till/pagares.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "platform/reportes/formatos.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"
#include "shell/company.h"
#include "till/cribadodocumento.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Two-digit day and month fill every slot of the input mask: 5 March 2024 is written 05/03/2024.
const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy");
// Names the table in an error message when the exception itself carries none.
const QString kTabla = QStringLiteral("tPagares");

// The text can be selected with the mouse, so the user can copy a value that cannot be edited.
QLabel *valor(QWidget *padre, const QString &nombre)
{
    auto *l = new QLabel(padre);
    l->setObjectName(nombre);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The dynamic property "tag" is 2 on the editable widgets and on the save and print buttons, and
// -1 on Close. Nothing in this class reads it back.
QLineEdit *edit(QWidget *padre, const QString &nombre, int largo)
{
    auto *e = new QLineEdit(padre);
    e->setObjectName(nombre);
    e->setMaxLength(largo);
    e->setProperty("tag", 2);
    return e;
}

} // namespace

// The widgets are created before any data is read because the reads fill them directly. A database
// error is reported and the window still opens, showing whatever had been loaded up to that point.
TfrmPagares::TfrmPagares(int folio, const QString &tipo, const QString &claveCliente, QWidget *duenio) : QDialog(duenio)
{
    setObjectName(QStringLiteral("frmPagares"));
    setWindowTitle(QStringLiteral("Información de Documento"));
    creaOperacion();
    creaCliente();
    creaDocumento();
    creaBotones();
    auto *principal = new QVBoxLayout(this);
    principal->addWidget(gbOperacion);
    principal->addWidget(gbCliente);
    principal->addWidget(gbDocumento);
    principal->addLayout(apoyo::filaBotones({btImprime, btGrabar, btCerrar}));

    TdmMain &dm = *dmMain();
    try {
        m_documento = Documentos::Abre(dm, tipo, folio, claveCliente, QDate::currentDate());
        const Documentos::Operacion o = Documentos::LeeOperacion(dm, tipo, folio);
        txCantidad->setText(formatos::numero(o.cantidad, QStringLiteral("#,###,###,##0.00")));
        txDivisa->setText(o.divisa);
        txCotizacion->setText(formatos::numero(o.cotizacion, QStringLiteral("###,##0.0000")));
        txImporte->setText(formatos::numero(o.importe, QStringLiteral("#,###,###,##0.00")));
        txConcepto->setText(o.concepto);
        // Uses the customer key of the opened document, not the constructor's argument, so the
        // labels describe the customer the document holds.
        const Documentos::Cliente c = Documentos::LeeCliente(dm, m_documento.claveCliente);
        txCliente->setText(c.claveYDesc);
        txDireccion->setText(c.domicilio);
        txColonia->setText(c.colonia);
        txCiudad->setText(c.ciudEstPais);
        txTelefono->setText(c.tel);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table().isEmpty() ? kTabla : e.table());
    }
    // The banks must be in the combo before the document is shown, since its bank is selected by
    // searching the items.
    llenaBancos();
    muestraDocumento();
}

// The labels stay blank until the constructor has read the operation. Quantity and currency share
// one row, the currency taking the spare width.
void TfrmPagares::creaOperacion()
{
    gbOperacion = new QGroupBox(QStringLiteral("Información de la Operación"), this);
    gbOperacion->setObjectName(QStringLiteral("gbOperacion"));
    txCantidad = valor(gbOperacion, QStringLiteral("txCantidad"));
    txDivisa = valor(gbOperacion, QStringLiteral("txDivisa"));
    txCotizacion = valor(gbOperacion, QStringLiteral("txCotizacion"));
    txImporte = valor(gbOperacion, QStringLiteral("txImporte"));
    txConcepto = valor(gbOperacion, QStringLiteral("txConcepto"));
    auto *cantidad = new QHBoxLayout;
    cantidad->addWidget(txCantidad);
    cantidad->addWidget(txDivisa, 1);
    auto *f = new QFormLayout(gbOperacion);
    f->addRow(QStringLiteral("Cantidad:"), cantidad);
    f->addRow(QStringLiteral("Cotización:"), txCotizacion);
    f->addRow(QStringLiteral("Importe:"), txImporte);
    f->addRow(QStringLiteral("Concepto:"), txConcepto);
}

// Built like the operation's group: display labels that the constructor fills once the customer
// has been read.
void TfrmPagares::creaCliente()
{
    gbCliente = new QGroupBox(QStringLiteral("Información del Cliente"), this);
    gbCliente->setObjectName(QStringLiteral("gbCliente"));
    txCliente = valor(gbCliente, QStringLiteral("txCliente"));
    txDireccion = valor(gbCliente, QStringLiteral("txDireccion"));
    txColonia = valor(gbCliente, QStringLiteral("txColonia"));
    txCiudad = valor(gbCliente, QStringLiteral("txCiudad"));
    txTelefono = valor(gbCliente, QStringLiteral("txTelefono"));
    auto *f = new QFormLayout(gbCliente);
    f->addRow(QStringLiteral("Cliente:"), txCliente);
    f->addRow(QStringLiteral("Dirección:"), txDireccion);
    f->addRow(QStringLiteral("Colonia:"), txColonia);
    f->addRow(QStringLiteral("Ciudad:"), txCiudad);
    f->addRow(QStringLiteral("Teléfono:"), txTelefono);
}

void TfrmPagares::creaDocumento()
{
    gbDocumento = new QGroupBox(QStringLiteral("Información del Documento"), this);
    gbDocumento->setObjectName(QStringLiteral("gbDocumento"));
    // The column sizes of tPagares, so a typed value is never refused at the store.
    edNoDocto = edit(gbDocumento, QStringLiteral("edNoDocto"), 35);
    edGirador = edit(gbDocumento, QStringLiteral("edGirador"), 100);
    edNoCuenta = edit(gbDocumento, QStringLiteral("edNoCuenta"), 30);
    edFechaLimite = edit(gbDocumento, QStringLiteral("edFechaLimite"), 10);
    // In Qt's mask a 9 demands a digit and a 0 allows one. The slashes belong to the text, so an
    // untouched field reads "//" and not an empty string; tomaValores allows for that.
    edFechaLimite->setInputMask(QStringLiteral("99/99/0000;_"));
    cbBanco = new QComboBox(gbDocumento);
    cbBanco->setObjectName(QStringLiteral("cbBanco"));
    cbBanco->setProperty("tag", 2);
    btBanco = new QPushButton(QStringLiteral("&Banco:"), gbDocumento);
    btBanco->setObjectName(QStringLiteral("btBanco"));
    btBanco->setProperty("tag", 2);
    btCalendario = new QToolButton(gbDocumento);
    btCalendario->setObjectName(QStringLiteral("btCalendario"));
    btCalendario->setText(QStringLiteral("..."));
    // Without focus of its own the button stays out of the tab order, and a click on it does not
    // take the focus from the field being edited.
    btCalendario->setFocusPolicy(Qt::NoFocus);
    btCalendario->setProperty("tag", 2);
    apoyo::ponHint(btCalendario, QStringLiteral("Utilizar el calendario| "));
    // These five fields pass their key events through eventFilter, where Enter moves on to the
    // next one. pasaFoco lists the same widgets, so a field added here needs its place there too.
    for (QWidget *w : std::initializer_list<QWidget *>{edNoDocto, edGirador, cbBanco, edNoCuenta, edFechaLimite})
        w->installEventFilter(this);

    auto *vencimiento = new QHBoxLayout;
    vencimiento->addWidget(edFechaLimite);
    vencimiento->addWidget(btCalendario);
    vencimiento->addWidget(new QLabel(QStringLiteral("Para Pagaré"), gbDocumento));
    vencimiento->addStretch(1);
    auto *f = new QFormLayout(gbDocumento);
    f->addRow(QStringLiteral("No. Docto.:"), edNoDocto);
    f->addRow(QStringLiteral("Beneficiario:"), edGirador);
    // The button takes the place of the row's label and opens the bank catalogue.
    f->addRow(btBanco, cbBanco);
    f->addRow(QStringLiteral("No. Cuenta:"), edNoCuenta);
    f->addRow(QStringLiteral("Fec. Venc."), vencimiento);
    connect(btBanco, &QPushButton::clicked, this, &TfrmPagares::btBancoClick);
    connect(btCalendario, &QToolButton::clicked, this, &TfrmPagares::btCalendarioClick);
}

// The buttons are created here and the constructor places them in the bottom row, so this must run
// before the main layout is assembled.
void TfrmPagares::creaBotones()
{
    btImprime = apoyo::boton(this, QStringLiteral("&Imprimir Pagaré"), QStringLiteral("btImprime"));
    btGrabar = apoyo::boton(this, QStringLiteral("&Grabar"), QStringLiteral("btGrabar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    btImprime->setProperty("tag", 2);
    btGrabar->setProperty("tag", 2);
    btCerrar->setProperty("tag", -1);
    connect(btImprime, &QPushButton::clicked, this, &TfrmPagares::btImprimeClick);
    connect(btGrabar, &QPushButton::clicked, this, &TfrmPagares::btGrabarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::reject);
}

// exec blocks until the window is finished and, with WA_DeleteOnClose set, Qt deletes the dialog
// before returning. The window therefore has to live on the heap, and the pointer is not to be
// used after this call.
void TfrmPagares::MuestraDocumento(int folio, const QString &tipo, const QString &claveCliente, QWidget *duenio)
{
    auto *ventana = new TfrmPagares(folio, tipo, claveCliente, duenio);
    ventana->setAttribute(Qt::WA_DeleteOnClose);
    ventana->exec();
}

// The access level is applied when the window is shown, with every widget in place. It may disable
// the first field, hence the test before giving it the focus.
void TfrmPagares::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    TdmMain &dm = *dmMain();
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);
    if (edNoDocto->isEnabled())
        edNoDocto->setFocus();
}

// Remembers the selected bank by its number and not by its position, because a reload can change
// the order or the count of the items.
void TfrmPagares::llenaBancos()
{
    const QVariant elegido = cbBanco->currentData();
    cbBanco->clear();
    try {
        for (const auto &[numero, texto] : Documentos::Bancos(*dmMain()))
            cbBanco->addItem(texto, numero);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, QStringLiteral("tBancos"));
    }
    // Qt selects the first item added to an empty combo, so the selection has to be set again
    // here. With nothing chosen before, or with a bank that is no longer listed, the index becomes
    // -1 and the combo shows no bank.
    cbBanco->setCurrentIndex(elegido.isValid() ? cbBanco->findData(elegido) : -1);
}

void TfrmPagares::muestraDocumento()
{
    const Documentos::Documento &d = m_documento;
    edNoDocto->setText(d.noDocto);
    edGirador->setText(d.girador);
    edNoCuenta->setText(d.noCuenta);
    // An empty string leaves just the mask in the field, which tomaValores reads back as no date.
    edFechaLimite->setText(d.fechaLimite.isValid() ? d.fechaLimite.toString(kFormatoFecha) : QString());
    cbBanco->setCurrentIndex(d.numeroBanco ? cbBanco->findData(*d.numeroBanco) : -1);
}

// Removes the blanks of the mask before parsing, so "5_/3_/2024" is read as 5 March 2024. A date
// that does not exist, such as 31/02/2024, gives an invalid QDate, and so does the empty field;
// the callers must tell the two apart themselves.
QDate TfrmPagares::fechaEscrita() const
{
    QString texto = edFechaLimite->text();
    texto.remove(u' ');
    texto.remove(u'_');
    return QDate::fromString(texto, QStringLiteral("d/M/yyyy"));
}

// The date is checked before m_documento is touched, so a rejected date leaves the document as it
// was. The other fields are taken as typed.
bool TfrmPagares::tomaValores()
{
    QString digitos = edFechaLimite->text();
    digitos.remove(u'/');
    // Judged without the slashes: "//" becomes empty and means no due date, while "31/02/2024"
    // becomes "31022024", which is not empty, and brings up the warning.
    const bool sinFecha = digitos.trimmed().isEmpty();
    const QDate limite = fechaEscrita();
    if (!sinFecha && !limite.isValid()) {
        apoyo::advierte(QStringLiteral("Debe escribir una Fecha correcta."));
        edFechaLimite->setFocus();
        return false;
    }
    Documentos::Documento &d = m_documento;
    d.noDocto = edNoDocto->text();
    d.girador = edGirador->text();
    d.noCuenta = edNoCuenta->text();
    d.fechaLimite = sinFecha ? QDate() : limite;
    // With no bank selected the optional stays empty instead of holding 0, which muestraDocumento
    // turns back into index -1.
    d.numeroBanco = cbBanco->currentIndex() >= 0 ? std::optional<int>(cbBanco->currentData().toInt()) : std::nullopt;
    return true;
}

// True means the document is stored. Any failure has already been shown to the user, so the button
// handlers simply stop on false.
bool TfrmPagares::graba()
{
    if (!tomaValores())
        return false;
    try {
        Documentos::Graba(*dmMain(), m_documento);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table().isEmpty() ? kTabla : e.table());
        return false;
    }
    return true;
}

void TfrmPagares::btGrabarClick()
{
    if (!graba())
        return;
    const QString docto = m_documento.noDocto;
    // The check comes after the save, so its outcome does not decide whether the document is
    // stored. A document without a bank is checked with bank number 0.
    switch (CribadoDocumento::CribaDocumento(m_documento.numeroBanco.value_or(0), docto)) {
    case CribadoDocumento::Resultado::Boletinado:
        // Saved all the same; the cashier follows the house's procedure.
        apoyo::advierte(QStringLiteral("El Documento: ") + docto +
                        QStringLiteral("\rse encuentra en la\rBase de Datos de Boletinados.\rDeberá seguir los "
                                       "procedimientos establecidos\ren su Empresa para estos casos."));
        return;
    // The user is told, and then the flow goes on as for a document that was not found in the
    // list.
    case CribadoDocumento::Resultado::NoVerificado:
        apoyo::advierte(QStringLiteral("El Documento: ") + docto +
                        QStringLiteral("\rquedó registrado, pero no fue posible verificarlo\ren la Base de Datos de "
                                       "Boletinados."));
        break;
    case CribadoDocumento::Resultado::Libre:
        break;
    }
    // The window stays open with the focus on Close, ready to be dismissed with a key. When that
    // button is disabled, it closes by itself.
    if (btCerrar->isEnabled())
        btCerrar->setFocus();
    else
        close();
}

void TfrmPagares::btImprimeClick()
{
    if (!graba())
        return;
    // Stays false when printing throws or reports that nothing was printed; the window then
    // remains open and the user can try again.
    bool impreso = false;
    try {
        impreso = Documentos::ImprimePagare(*dmMain(), m_documento, archivoPdf);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table().isEmpty() ? kTabla : e.table());
    }
    // Lets pending events, such as repaints, run before the window may close.
    QCoreApplication::processEvents();
    if (impreso)
        accept();
}

void TfrmPagares::btBancoClick()
{
    // When the callback is set it replaces the catalogue window; the reload below follows in both
    // cases.
    if (abreBancos) {
        abreBancos(this);
    } else {
        auto *catalogo = new TfrmCompany(this);
        // As a child of this dialog the catalogue would be drawn inside it; the flag makes it a
        // window of its own.
        catalogo->setWindowFlag(Qt::Window);
        catalogo->setAttribute(Qt::WA_DeleteOnClose);
        catalogo->setWindowModality(Qt::ApplicationModal);
        // show returns at once, so a local loop waits for the catalogue. Closing it deletes it
        // because of WA_DeleteOnClose, and destroyed then ends the loop; without that attribute
        // the wait would not end on closing.
        QEventLoop espera;
        connect(catalogo, &QObject::destroyed, &espera, &QEventLoop::quit);
        catalogo->show();
        espera.exec();
    }
    // A bank added there is offered at once.
    llenaBancos();
    cbBanco->setFocus();
}

void TfrmPagares::btCalendarioClick()
{
    const QDate escrita = fechaEscrita();
    // The calendar starts from the typed date when that is a real one, otherwise from today.
    const QDate inicio = escrita.isValid() ? escrita : QDate::currentDate();
    std::optional<QDate> elegida;
    if (pideFecha) {
        elegida = pideFecha(inicio);
    } else {
        TfrmCalendar *calendario = frmCalendar();
        calendario->PonFecha(inicio);
        if (calendario->exec() == QDialog::Accepted)
            elegida = calendario->DameFecha();
    }
    // A cancelled calendar leaves the typed text as it was.
    if (!elegida)
        return;
    edFechaLimite->setText(elegida->toString(kFormatoFecha));
    cbBanco->setFocus();
}

// From edNoCuenta, index 3, the focus goes to edFechaLimite, and from there to btGrabar. A widget
// that is not in the list gives -1 and also leads to btGrabar. When the next widget is disabled
// the focus jumps to Close and does not look further along the list.
void TfrmPagares::pasaFoco(QWidget *desde)
{
    const QList<QWidget *> orden{edNoDocto, edGirador, cbBanco, edNoCuenta, edFechaLimite, btGrabar};
    const qsizetype i = orden.indexOf(desde);
    QWidget *siguiente = i >= 0 && i + 1 < orden.size() ? orden.at(i + 1) : btGrabar;
    (siguiente->isEnabled() ? siguiente : btCerrar)->setFocus();
}

bool TfrmPagares::eventFilter(QObject *objeto, QEvent *evento)
{
    if (apoyo::esEnter(evento)) {
        // The cast holds because the filter is installed on widgets alone. Consuming the key also
        // keeps QDialog from pressing its default button while the user is still filling in the
        // fields.
        pasaFoco(static_cast<QWidget *>(objeto));
        return true; // the Enter goes no further
    }
    return QDialog::eventFilter(objeto, evento);
}
