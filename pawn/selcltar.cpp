/*
 * Lets the user pick a customer and, except in mode SoloCliente, a registration date and a CSV
 * file. SeleccionaUsuario prepares the window, runs it modally and copies the results out of the F
 * fields, which carry them in between. A customer counts as chosen when FTablaAbierta, FClave and
 * FCliente all say so, and btAceptarClick insists on that before it sets FAceptado. The date is
 * checked by a queued call after its field is left and again on accepting, with FSalidaPendiente
 * keeping the user from being warned twice.
 */
#include "pawn/selcltar.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "customers/buscclte.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"
#include "shell/geometria.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used for writing the date; FechaEscrita reads with a looser pattern.
const QString kFormato = QStringLiteral("dd/MM/yyyy");
const QString kTitulo0 = QStringLiteral("Selección de Usuario y Archivo");
const QString kTitulo2 = QStringLiteral("Selección de Usuario para Comprobante");

// The customers' own search window, in selection only.
QString buscaEnClientes(QWidget *duenio, const QString &texto)
{
    // The choice comes back through `clave`, which stays empty when the search sets nothing; the
    // other outputs are dropped.
    TfrmBuscClte busca(duenio);
    busca.setWindowFlag(Qt::Window);
    QString clave, ident, claveId;
    int persona = -1;
    busca.BuscaUsuario(clave, ident, claveId, persona, texto, true, false, false, false, false, -1);
    return clave;
}

} // namespace

// Holds one replaceable search for the whole program. While it is empty, btBuscarClick falls back
// on the customers' own window.
TfrmSelCltAr::BuscaUsuario &TfrmSelCltAr::buscaUsuario()
{
    static BuscaUsuario busca;
    return busca;
}

TfrmSelCltAr::TfrmSelCltAr(QWidget *owner) : QDialog(owner)
{
    geometria::alMostrarse(this);
    setObjectName(QStringLiteral("frmSelCltAr"));
    setWindowTitle(kTitulo0);

    edBusca = new QLineEdit(this);
    edBusca->setObjectName(QStringLiteral("edBusca"));
    edBusca->installEventFilter(this);
    btBuscar = apoyo::boton(this, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btBuscar"));
    lbUsuario = new QLabel(this);
    lbUsuario->setObjectName(QStringLiteral("lbUsuario"));
    lbUsuario->setFrameShape(QFrame::Panel);
    lbUsuario->setFrameShadow(QFrame::Sunken);
    lbUsuario->setMinimumWidth(420);

    filaFecha = new QWidget(this);
    lbFecha = new QLabel(QStringLiteral("Fecha de Registro:"), filaFecha);
    edFecha = new QLineEdit(filaFecha);
    edFecha->setObjectName(QStringLiteral("edFecha"));
    // The mask demands the digits of day and month but not those of the year, so the text can be
    // incomplete and FechaEscrita has to decide whether it is a date.
    edFecha->setInputMask(QStringLiteral("99/99/0000;_"));
    edFecha->installEventFilter(this);
    lbFecha->setBuddy(edFecha);
    // Like a speed button, the calendar's button takes no focus, so reaching it never leaves the date.
    btFecha = new QToolButton(filaFecha);
    btFecha->setObjectName(QStringLiteral("btFecha"));
    btFecha->setText(QStringLiteral("..."));
    btFecha->setFocusPolicy(Qt::NoFocus);
    apoyo::ponHint(btFecha, QStringLiteral("Utilizar el calendario| "));
    auto *fecha = new QHBoxLayout(filaFecha);
    fecha->setContentsMargins(0, 0, 0, 0);
    fecha->addWidget(lbFecha);
    fecha->addWidget(edFecha);
    fecha->addWidget(btFecha);
    fecha->addStretch();

    filaArchivo = new QWidget(this);
    pnArchivo = new QLabel(filaArchivo);
    pnArchivo->setObjectName(QStringLiteral("pnArchivo"));
    pnArchivo->setFrameShape(QFrame::Panel);
    pnArchivo->setFrameShadow(QFrame::Sunken);
    btArchivo = apoyo::boton(filaArchivo, QStringLiteral("Seleccionar"), QStringLiteral("btArchivo"));
    auto *archivo = new QHBoxLayout(filaArchivo);
    archivo->setContentsMargins(0, 0, 0, 0);
    archivo->addWidget(pnArchivo, 1);
    archivo->addWidget(btArchivo);

    btAceptar = apoyo::boton(this, QStringLiteral("&Aceptar"), QStringLiteral("btAceptar"));
    btCancelar = apoyo::boton(this, QStringLiteral("&Cancelar"), QStringLiteral("btCancelar"));
    connect(btBuscar, &QPushButton::clicked, this, &TfrmSelCltAr::btBuscarClick);
    connect(btArchivo, &QPushButton::clicked, this, &TfrmSelCltAr::btArchivoClick);
    connect(btFecha, &QToolButton::clicked, this, &TfrmSelCltAr::btFechaClick);
    connect(btAceptar, &QPushButton::clicked, this, &TfrmSelCltAr::btAceptarClick);
    connect(btCancelar, &QPushButton::clicked, this, &TfrmSelCltAr::reject);

    auto *busca = new QHBoxLayout;
    busca->addWidget(edBusca, 1);
    busca->addWidget(btBuscar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(busca);
    layout->addWidget(lbUsuario);
    layout->addWidget(filaFecha);
    layout->addWidget(filaArchivo);
    layout->addLayout(apoyo::filaBotones({btAceptar, btCancelar}));
    // The window follows its content's size, so it shrinks when Prepara hides the date and file
    // rows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// `clave` goes both ways: SoloCliente preselects the key passed in, and a cancelled window hands
// it back empty. `fecha` is written even then, with the date Prepara settled on and not the one
// typed. The window deletes itself at the end, so it must come from new and serve one call.
bool TfrmSelCltAr::SeleccionaUsuario(QString &clave, QString &archivo, int modo, int &numeroDivisa, QDate &fecha)
{
    Prepara(clave, modo, fecha);
    exec();
    clave = FAceptado ? FClave : QString();
    archivo = FAceptado ? FArchivo : QString();
    numeroDivisa = FAceptado ? FNumeroDivisa : SeleccionCliente::kSinDivisa;
    fecha = FFecha;
    // Freed once its results are read, not while the modal loop still hands them back.
    deleteLater();
    return FAceptado;
}

// Clears the earlier selection before applying the mode, since btAceptarClick judges by these
// fields. An invalid `fecha` becomes today.
void TfrmSelCltAr::Prepara(const QString &clave, int modo, const QDate &fecha)
{
    FModo = modo;
    FAceptado = false;
    FNumeroDivisa = SeleccionCliente::kSinDivisa;
    FArchivo.clear();
    FCliente.reset();
    FTablaAbierta = false;
    pnArchivo->clear();
    FFecha = fecha.isValid() ? fecha : QDate::currentDate();
    const bool soloCliente = modo == SoloCliente;
    setWindowTitle(soloCliente ? kTitulo2 : kTitulo0);
    apoyo::ponHint(this, windowTitle());
    filaFecha->setVisible(!soloCliente);
    filaArchivo->setVisible(!soloCliente);
    edBusca->setFocus();
    if (soloCliente) {
        FClave = clave;
        if (!FClave.isEmpty()) {
            // A key passed in counts as a search already made, with the general public admitted.
            // FSinPublico must be set before posiciona, which hands it to the read.
            FTablaAbierta = true;
            FSinPublico = false;
            if (posiciona(FClave)) {
                btAceptar->setFocus();
            } else {
                // With the key not found, the state returns to no search made, so the first one by
                // the user sets FSinPublico again.
                FClave.clear();
                FTablaAbierta = false;
            }
        }
    } else {
        FClave.clear();
        TdmMain &dm = *dmMain();
        // FFecha and the field start from the same proposed date.
        FFecha = SeleccionCliente::FechaPropuesta(dm, FFecha);
        ponFechaEscrita(FFecha);
    }
    // posiciona has already written the label when it found a customer; this line also blanks it
    // when there is none.
    lbUsuario->setText(FCliente ? FCliente->linea : QString());
}

// Fields change on success alone: when the customer is not found or the read fails, FCliente,
// FClave and the label keep the previous selection. FClave is taken from the record read, not from
// the argument.
bool TfrmSelCltAr::posiciona(const QString &clave)
{
    TdmMain &dm = *dmMain();
    try {
        std::optional<SeleccionCliente::Cliente> cliente =
            SeleccionCliente::Lee(dm.dbMain(), dm.EmpresaActiva, clave, FSinPublico);
        if (!cliente)
            return false;
        FCliente = std::move(cliente);
        FClave = FCliente->clave;
        lbUsuario->setText(FCliente->linea);
        return true;
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, QStringLiteral("tCliente"));
        return false;
    }
}

void TfrmSelCltAr::btBuscarClick()
{
    // FSinPublico is settled by the first search and holds for the later ones until Prepara runs
    // again.
    if (!FTablaAbierta) {
        FTablaAbierta = true;
        // The consignor of a reception is never the general public.
        FSinPublico = FModo != SoloCliente;
    }
    const BuscaUsuario &busca = buscaUsuario();
    const QString clave = busca ? busca(this, edBusca->text()) : buscaEnClientes(this, edBusca->text());
    // An empty key is turned away before it reaches the database.
    if (clave.isEmpty() || !posiciona(clave)) {
        QApplication::beep();
        edBusca->setFocus();
        return;
    }
    if (FModo != SoloCliente)
        edFecha->setFocus();
    else
        btAceptar->setFocus();
}

// An empty answer keeps the file chosen before. With just `lista.csv` on disk, `lista` becomes
// `lista.csv`, while `lista.txt` stays as given because it already has a suffix.
void TfrmSelCltAr::btArchivoClick()
{
    QString nombre = DialogService::actual().eligeArchivo(QStringLiteral("Seleccionar Archivo a Importar"),
                                                          QStringLiteral("Separado por Comas|*.csv"));
    if (nombre.isEmpty())
        return;
    // A name typed without its extension is the delimited file of that name.
    if (QFileInfo(nombre).suffix().isEmpty() && !QFileInfo::exists(nombre) &&
        QFileInfo::exists(nombre + QStringLiteral(".csv")))
        nombre += QStringLiteral(".csv");
    FArchivo = nombre;
    pnArchivo->setText(nombre);
    btAceptar->setFocus();
}

// The calendar's button takes no focus, so using it never counts as leaving the field; the check
// has to be called here.
void TfrmSelCltAr::btFechaClick()
{
    if (const std::optional<QDate> elegida = EligeFecha(FechaEscrita())) {
        ponFechaEscrita(*elegida);
        edFechaExit();
    }
}

// Blanks are dropped and the pattern takes one or two digits, so day `5_` and month `3_` read as
// 5/3. Text that forms no date gives an invalid QDate, which the callers test.
QDate TfrmSelCltAr::FechaEscrita() const
{
    QString texto = edFecha->text();
    texto.remove(u' ');
    texto.remove(u'_');
    return QDate::fromString(texto, QStringLiteral("d/M/yyyy"));
}

void TfrmSelCltAr::ponFechaEscrita(const QDate &fecha)
{
    edFecha->setText(fecha.isValid() ? fecha.toString(kFormato) : QString());
}

// False means an empty or wrong date. A non-working day is not refused: the user is told, the next
// available day replaces the typed one if there is one, and the result is still true. Whether a
// date may be accepted is decided by RechazoFecha in btAceptarClick.
bool TfrmSelCltAr::edFechaExit()
{
    QString digitos = edFecha->text();
    digitos.remove(u'/');
    // remove edits `digitos` in place, so slashes and underscores are both gone by the test and
    // what is left is blank when nothing was typed.
    if (digitos.remove(u'_').trimmed().isEmpty()) {
        apoyo::advierte(QStringLiteral("Debe escribir una Fecha."));
        edFecha->setFocus();
        return false;
    }
    const QDate fecha = FechaEscrita();
    if (!fecha.isValid()) {
        apoyo::advierte(QStringLiteral("Debe escribir una Fecha correcta."));
        edFecha->setFocus();
        return false;
    }
    TdmMain &dm = *dmMain();
    QDate anterior, siguiente;
    QString descripcion;
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, fecha, siguiente, descripcion)) {
        apoyo::advierte(QStringLiteral("La fecha seleccionada es un día no laborable,\r\r") + descripcion +
                        QStringLiteral("\r\rLa fecha sugerida es el siguiente día disponible."));
        if (siguiente.isValid())
            ponFechaEscrita(siguiente);
    }
    return true;
}

// Checks customer, date and file in the order of the window. Each refusal puts the focus where the
// answer is missing and leaves the window open, and the results are stored after the last check,
// so a refusal changes none of them.
void TfrmSelCltAr::btAceptarClick()
{
    if (!FTablaAbierta || FClave.isEmpty() || !FCliente) {
        apoyo::advierte(QStringLiteral("Debe seleccionar un Usuario."));
        edBusca->setFocus();
        return;
    }
    // In SoloCliente no date is asked, so the one from Prepara goes back unchanged.
    QDate fecha = FFecha;
    if (FModo != SoloCliente) {
        fecha = FechaEscrita();
        if (!fecha.isValid()) {
            // Reaching the button already left the date, whose check then tells the user once.
            if (!FSalidaPendiente)
                edFechaExit();
            return;
        }
        const QString rechazo = SeleccionCliente::RechazoFecha(*dmMain(), fecha);
        if (!rechazo.isEmpty()) {
            apoyo::advierte(rechazo);
            edFecha->setFocus();
            return;
        }
        if (FArchivo.isEmpty()) {
            apoyo::advierte(QStringLiteral("Debe seleccionar un Archivo de Importación."));
            btArchivo->setFocus();
            return;
        }
    }
    FFecha = fecha;
    FNumeroDivisa = FCliente->numeroDivisa;
    FAceptado = true;
    accept();
}

// Escape and the title bar's close button come through here as well as "&Cancelar", so each of
// them drops the selection.
void TfrmSelCltAr::reject()
{
    FClave.clear();
    FArchivo.clear();
    FAceptado = false;
    FNumeroDivisa = SeleccionCliente::kSinDivisa;
    QDialog::reject();
}

bool TfrmSelCltAr::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == edBusca && apoyo::esEnter(evento)) {
        if (edBusca->text().trimmed().isEmpty())
            QApplication::beep();
        else
            btBuscarClick();
        return true;
    }
    if (objeto == edFecha) {
        if (apoyo::esEnter(evento)) {
            // Moving the focus is itself a departure from the date, so its check is queued by the
            // branch below.
            btArchivo->setFocus();
            return true;
        }
        // Leaving for "&Cancelar" checks nothing: the date is not wanted then.
        if (apoyo::dejaElControl(evento, btCancelar) && isVisible() && !FSalidaPendiente) {
            // The check waits for the event loop because it can open a warning and move the focus,
            // which would interfere with the focus change under way. The flag stops a second check
            // from being queued and keeps btAceptarClick quiet meanwhile; with `this` as context,
            // the call is dropped if the window is destroyed first.
            FSalidaPendiente = true;
            QTimer::singleShot(0, this, [this] {
                // Cleared before the check, so the next departure from the field is checked again.
                FSalidaPendiente = false;
                edFechaExit();
            });
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
