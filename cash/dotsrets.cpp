/*
 * Runs the window where transfers and withdrawals between persons are listed, captured, printed
 * and cancelled. FNuevo divides its two states: while it is set the fields take a new operation
 * and btImprimeClick stores it, otherwise the window shows the selected row and the same button
 * reprints it. MuestraEstado redraws everything that depends on that state or on the selection, so
 * the methods that change either one finish by reaching it. Traspasos reads and writes the
 * operations, and ListaOperaciones finds and selects rows in the grid.
 */
#include "cash/dotsrets.h"

#include "cash/listaoperaciones.h"

#include "cash/fechaoperacion.h"
#include "cash/traspasos.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/recorridocaptura.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// edFecha is both written and parsed with this format; its input mask puts the slashes in the same
// places, so the two must change together.
const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy");

void advierte(const QString &texto)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Advertencia);
}

} // namespace

// Closing deletes the window, so it has to be created with new and not touched after it closes.
// The controls come first because abreDatos fills the lists and the grid.
TfrmDotsRets::TfrmDotsRets(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDotsRets"));
    setWindowTitle(QStringLiteral("Traspasos o Retiros a Cajeros"));
    setAttribute(Qt::WA_DeleteOnClose);
    creaControles();
    abreDatos();
}

TfrmDotsRets::~TfrmDotsRets() = default;

void TfrmDotsRets::creaControles()
{
    auto *principal = new QVBoxLayout(this);
    grid = new QTableView(this);
    ListaOperaciones::PreparaRejilla(grid);
    principal->addWidget(grid, 1);

    auto *datos = new QGridLayout;
    cbDivisas = new QComboBox(this);
    cbDivisas->setObjectName(QStringLiteral("cbDivisas"));
    datos->addWidget(new QLabel(QStringLiteral("Divisa:"), this), 0, 0);
    datos->addWidget(cbDivisas, 0, 1);
    optTraspAEmp = new QRadioButton(this);
    optTraspAEmp->setObjectName(QStringLiteral("optTraspAEmp"));
    optRetAEmp = new QRadioButton(this);
    optRetAEmp->setObjectName(QStringLiteral("optRetAEmp"));
    datos->addWidget(optTraspAEmp, 1, 0);
    datos->addWidget(optRetAEmp, 2, 0);
    cbEmpRecibe = new QComboBox(this);
    cbEmpRecibe->setObjectName(QStringLiteral("cbEmpRecibe"));
    datos->addWidget(cbEmpRecibe, 1, 1);
    txNombreRecibe = new QLabel(this);
    txNombreRecibe->setObjectName(QStringLiteral("txNombreRecibe"));
    datos->addWidget(txNombreRecibe, 1, 2);
    edCantidad = new QLineEdit(this);
    edCantidad->setObjectName(QStringLiteral("edCantidad"));
    datos->addWidget(new QLabel(QStringLiteral("Cantidad:"), this), 3, 0);
    datos->addWidget(edCantidad, 3, 1);
    edFecha = new QLineEdit(this);
    edFecha->setObjectName(QStringLiteral("edFecha"));
    // The mask requires the digits of day and month but not those of the year, so a text it lets
    // through may still not be a date; edFechaExit tests the parsed value for that reason.
    edFecha->setInputMask(QStringLiteral("99/99/0000;_"));
    datos->addWidget(new QLabel(QStringLiteral("Fecha:"), this), 4, 0);
    datos->addWidget(edFecha, 4, 1);
    btFecha = new QPushButton(QStringLiteral("..."), this);
    btFecha->setObjectName(QStringLiteral("btFecha"));
    datos->addWidget(btFecha, 4, 2);
    connect(btFecha, &QPushButton::clicked, this, &TfrmDotsRets::btFechaClick);
    connect(edFecha, &QLineEdit::editingFinished, this, &TfrmDotsRets::edFechaExit);
    pnEstado = new QLabel(this);
    pnEstado->setObjectName(QStringLiteral("pnEstado"));
    datos->addWidget(pnEstado, 0, 2);
    // MuestraEstado compares this tag, read from cbDivisas, with the person's level: 2 opens the
    // fields at level 2 or lower and keeps them shut at level 3.
    for (QWidget *w : std::initializer_list<QWidget *>{cbDivisas, optTraspAEmp, optRetAEmp, cbEmpRecibe, edCantidad,
                                                       edFecha, btFecha})
        w->setProperty("tag", 2);
    principal->addLayout(datos);
    // The signal is clicked, which a setChecked from code does not emit, so MuestraEstado can set
    // these buttons to match a row without setting off their handlers.
    connect(optTraspAEmp, &QRadioButton::clicked, this, &TfrmDotsRets::optTraspAEmpClick);
    connect(optRetAEmp, &QRadioButton::clicked, this, &TfrmDotsRets::optRetAEmpClick);
    // Clearing the list moves the index to -1, which empties the label; the first item added then
    // becomes current and fills it again.
    connect(cbEmpRecibe, &QComboBox::currentIndexChanged, this, [this] {
        txNombreRecibe->setText(cbEmpRecibe->currentIndex() < 0 ? QString() : cbEmpRecibe->currentText());
    });

    auto *busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("Ir al Folio:"), this));
    edBuscar = new QLineEdit(this);
    edBuscar->setObjectName(QStringLiteral("edBuscar"));
    busca->addWidget(edBuscar);
    optDotacion = new QRadioButton(QStringLiteral("De D&otación"), this);
    optDotacion->setObjectName(QStringLiteral("optDotacion"));
    optDotacion->setChecked(true);
    optRetiro = new QRadioButton(QStringLiteral("De Re&tiro"), this);
    optRetiro->setObjectName(QStringLiteral("optRetiro"));
    busca->addWidget(optDotacion);
    busca->addWidget(optRetiro);
    btBuscar = new QPushButton(QStringLiteral("B&uscar"), this);
    btBuscar->setObjectName(QStringLiteral("btBuscar"));
    busca->addWidget(btBuscar);
    for (QWidget *w : std::initializer_list<QWidget *>{edBuscar, optDotacion, optRetiro, btBuscar})
        w->setProperty("tag", -1);
    principal->addLayout(busca);
    connect(btBuscar, &QPushButton::clicked, this, &TfrmDotsRets::btBuscarClick);
    connect(optDotacion, &QRadioButton::clicked, this, &TfrmDotsRets::btBuscarClick);
    connect(optRetiro, &QRadioButton::clicked, this, &TfrmDotsRets::btBuscarClick);
    connect(edBuscar, &QLineEdit::returnPressed, this, &TfrmDotsRets::btBuscarClick);

    auto *botones = new QHBoxLayout;
    auto boton = [&](const QString &texto, const QString &nombre, int tag) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nombre);
        b->setProperty("tag", tag);
        botones->addWidget(b);
        return b;
    };
    btNuevo = boton(QStringLiteral("Nue&vo"), QStringLiteral("btNuevo"), 2);
    btImprime = boton(QStringLiteral("&Imprimir"), QStringLiteral("btImprime"), 2);
    btCancelar = boton(QStringLiteral("Cancelar"), QStringLiteral("btCancelar"), 2);
    btCambUsuario = boton(QStringLiteral("&z"), QStringLiteral("btCambUsuario"), -1);
    btCerrar = boton(QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"), -1);
    principal->addLayout(botones);
    connect(btNuevo, &QPushButton::clicked, this, &TfrmDotsRets::btNuevoClick);
    connect(btImprime, &QPushButton::clicked, this, &TfrmDotsRets::btImprimeClick);
    connect(btCancelar, &QPushButton::clicked, this, &TfrmDotsRets::btCancelarClick);
    connect(btCambUsuario, &QPushButton::clicked, this, &TfrmDotsRets::btCambUsuarioClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);

    // Enter walks currency, receiver and amount to "&Imprimir"; the date goes straight there.
    auto *recorrido = new RecorridoCaptura(this, {{cbDivisas}, {cbEmpRecibe}, {edCantidad}}, {btImprime, btCerrar}, {});
    recorrido->alFinal(edFecha);
    recorrido->resaltaBotones({btNuevo, btCancelar, btCambUsuario, btBuscar});
}

// The lists and the rows, open before the window is first sized.
void TfrmDotsRets::abreDatos()
{
    // A database error is shown and the window is still built. If the currencies fail to load,
    // AbreTablas is skipped and the list of receivers stays empty, which makes showEvent close the
    // window.
    TdmMain &dm = *dmMain();
    try {
        cbDivisas->clear();
        dm.dbMain().forEach(
            QStringLiteral("SELECT NumeroDivisa, Divisa FROM tDivisas WHERE Bancos = ? AND Modulo = ? ORDER BY "
                           "NumeroDivisa"),
            {db::toStorageUntyped(false), db::toStorageUntyped(false)},
            [&](const QSqlQuery &q) {
                // The currency's number travels as the item's data; btImprimeClick takes it from
                // there and not from the text.
                cbDivisas->addItem(QStringLiteral("(%1) %2").arg(q.value(0).toInt()).arg(q.value(1).toString()),
                                   q.value(0).toInt());
            },
            QStringLiteral("tDivisas"));
        AbreTablas();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    // The order matters: MuestraEstado enables or disables the capture fields last, so its rule
    // holds for them whatever the access level has just set.
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);
    MuestraEstado();
}

// The opening steps run only the first time; a window shown again, after being hidden for
// instance, keeps its focus and its state.
void TfrmDotsRets::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (std::exchange(FAbierta, true))
        return;
    if (cbEmpRecibe->count() == 0) {
        advierte(Traspasos::SinReceptores());
        // The close waits for the event loop, so the window is not closed, and with it deleted,
        // from inside its own show event.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    MuestraEstado();
    btNuevo->setFocus();
}

// The dataset, its model and the selection signal are made on the first call only. Later calls,
// after a change of person, just refill the receivers, which depend on who is working. The company
// in the filter is the one active when the dataset was first opened.
void TfrmDotsRets::AbreTablas()
{
    TdmMain &dm = *dmMain();
    // Only the active company's rows: another company's transfers are not this till's to
    // print or cancel.
    if (!m_dotsRets) {
        m_dotsRets = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tDotsRets")));
        m_dotsRets->setFilter(
            (db::Filter::eq(QStringLiteral("Procesado"), false) || db::Filter::isNull(QStringLiteral("Procesado"))) &&
            db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva));
        ListaOperaciones::AgregaNombres(dm, *m_dotsRets);
        m_dotsRets->open();
        m_modelo = std::make_unique<db::DatasetModel>(*m_dotsRets);
        m_modelo->setColumns({"Folio", "Fecha", "Cantidad", "NomDivisa", "DescTipo", "EmpRecibe"},
                             {"Folio", "Fecha", "Cantidad", "Divisa", "Tipo", "Recibe"});
        grid->setModel(m_modelo.get());
        // This has to follow setModel, which gives the grid a new selection model; a connection
        // made earlier would stay with the old one.
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { MuestraEstado(); });
        // The list opens on its last row. The signal is already connected, so MuestraEstado
        // follows the selection.
        if (m_modelo->rowCount() > 0)
            grid->selectRow(m_modelo->rowCount() - 1);
    }
    cbEmpRecibe->clear();
    for (const auto &[clave, nombre] : Traspasos::Receptores(dm, dm.ClaveEmpActual))
        cbEmpRecibe->addItem(QStringLiteral("(%1) %2").arg(clave, nombre), clave);
}

// There is no model if the tables could not be opened. Callers that want to stay on a row call irA
// afterwards, since reloading does not promise to keep the selection.
void TfrmDotsRets::refresca()
{
    if (m_modelo)
        m_modelo->reload();
    MuestraEstado();
}

// Gives type and folio; callers take a folio of 0 or less as no row selected.
QPair<QString, int> TfrmDotsRets::seleccion() const
{
    return ListaOperaciones::Seleccion(m_modelo.get(), grid);
}

bool TfrmDotsRets::irA(const QString &tipo, int folio)
{
    if (!ListaOperaciones::IrA(m_modelo.get(), grid, tipo, folio))
        return false;
    MuestraEstado();
    return true;
}

QString TfrmDotsRets::tipoCapturado() const
{
    return optRetAEmp->isChecked() ? QStringLiteral("R") : QStringLiteral("D");
}

QString TfrmDotsRets::TextoEstado() const
{
    return pnEstado->text();
}

// Can be called at any time: it works out the whole display again from FNuevo, the selected row
// and the person's level, and saves nothing.
void TfrmDotsRets::MuestraEstado()
{
    TdmMain &dm = *dmMain();
    QString giver = dm.ClaveEmpActual;
    if (FNuevo) {
        pnEstado->setText(QStringLiteral("NUEVO"));
        cbEmpRecibe->show();
    } else {
        cbEmpRecibe->hide();
        const auto [tipo, folio] = seleccion();
        // Stays empty with no row selected or after a failed read, and the status is then blank.
        // The failure goes to the log because this runs on each move through the grid, where a
        // dialog would interrupt every step.
        std::optional<Traspasos::Traspaso> t;
        if (folio > 0) {
            try {
                t = Traspasos::Lee(dm, tipo, folio);
            } catch (const db::DbError &e) {
                qWarning().noquote() << "No se leyó el traspaso" << tipo << folio << ":" << e.message();
            }
        }
        QString estado;
        if (t) {
            // Cancelled wins over printed, so a printed row that was later cancelled reads
            // "CANCELADO". One that also has the system flag reads "CANCELADO - SISTEMA".
            estado = t->cancelado ? QStringLiteral("CANCELADO")
                                  : (t->impreso ? QStringLiteral("IMPRESO") : QStringLiteral("REGISTRADO"));
            if (t->sistema)
                estado += QStringLiteral(" - SISTEMA");
            // For a stored row the captions name the person who gave the money then, not the one
            // working now. An empty key selects the "del Sistema" wording.
            giver = t->claveEmp;
            (t->tipo == u"R" ? optRetAEmp : optTraspAEmp)->setChecked(true);
            txNombreRecibe->setText(t->empRecibe);
        }
        pnEstado->setText(estado);
    }
    optTraspAEmp->setText(giver.isEmpty() ? QStringLiteral("Tras&paso del Sistema a la Persona:")
                                          : QStringLiteral("Tras&paso de ") + giver + QStringLiteral(" a la Persona:"));
    optRetAEmp->setText(giver.isEmpty() ? QStringLiteral("R&etiro del Sistema a la Persona:")
                                        : QStringLiteral("R&etiro de ") + giver + QStringLiteral(" a la Persona:"));
    // Both conditions are needed: the level decides who may capture, and FNuevo keeps the fields
    // shut while stored rows are being looked at.
    const bool editable = cbDivisas->property("tag").toInt() >= dm.NivelEmpActual;
    for (QWidget *w : std::initializer_list<QWidget *>{cbDivisas, optTraspAEmp, optRetAEmp, cbEmpRecibe, edCantidad,
                                                       edFecha, btFecha})
        w->setEnabled(editable && FNuevo);
}

// A second call during a capture returns at once, as it would wipe what has been typed. The button
// stays disabled until btImprimeClick has stored the operation.
void TfrmDotsRets::btNuevoClick()
{
    if (FNuevo)
        return;
    TdmMain &dm = *dmMain();
    FNuevo = true;
    btNuevo->setEnabled(false);
    grid->clearSelection();
    if (cbDivisas->count() > 0)
        cbDivisas->setCurrentIndex(0);
    optTraspAEmp->setChecked(true);
    edCantidad->clear();
    QDate hoy = QDate::currentDate(), anterior, siguiente;
    QString descripcion;
    // The proposed date is today, or the next working day when today is not one. If the calendar
    // cannot be read, today stays and the failure only goes to the log, so the capture can still
    // begin.
    try {
        if (dm.ChecaDiaNoLaboral(nullptr, anterior, hoy, siguiente, descripcion) && siguiente.isValid())
            hoy = siguiente;
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se revisó si hoy es laborable:" << e.message();
    }
    edFecha->setText(hoy.toString(kFormatoFecha));
    MuestraEstado();
    cbDivisas->setFocus();
}

void TfrmDotsRets::optTraspAEmpClick()
{
    optTraspAEmp->setChecked(true);
}

void TfrmDotsRets::optRetAEmpClick()
{
    optRetAEmp->setChecked(true);
}

// Dismissing the calendar gives nullopt and keeps the date there was. A picked date is written
// from code, which does not emit editingFinished; btImprimeClick puts it through
// FechaOperacion::Rechazo when saving.
void TfrmDotsRets::btFechaClick()
{
    if (!FNuevo)
        return;
    if (const std::optional<QDate> fecha = preguntas.calendario(QDate::fromString(edFecha->text(), kFormatoFecha)))
        edFecha->setText(fecha->toString(kFormatoFecha));
}

// A date that cannot be read is left as typed, and nothing is tested outside a capture. For a
// non-working day the person is told why, the next working day is put in its place and the focus
// returns to the field so it can be seen or changed.
void TfrmDotsRets::edFechaExit()
{
    const QDate fecha = QDate::fromString(edFecha->text(), kFormatoFecha);
    if (!FNuevo || !fecha.isValid())
        return;
    TdmMain &dm = *dmMain();
    QDate anterior, siguiente;
    QString descripcion;
    try {
        if (!dm.ChecaDiaNoLaboral(nullptr, anterior, fecha, siguiente, descripcion) || !siguiente.isValid())
            return;
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    advierte(QStringLiteral("La fecha seleccionada es un día no laborable,\r\r") + descripcion +
             QStringLiteral("\r\rLa fecha sugerida es el siguiente día disponible."));
    edFecha->setText(siguiente.toString(kFormatoFecha));
    edFecha->setFocus();
}

// Saving and printing share this button. In a capture the operation is checked, stored and
// printed; otherwise the selected row is read again from the database, so a cancellation made
// since the grid was loaded is noticed.
void TfrmDotsRets::btImprimeClick()
{
    TdmMain &dm = *dmMain();
    const auto [tipo, folio] = seleccion();
    if (!FNuevo && folio <= 0) {
        advierte(QStringLiteral("No existen Operaciones para Imprimir."));
        btNuevo->setEnabled(true);
        return;
    }
    // Disabled while the work and its dialogs last, so a second press cannot store the operation
    // twice. Each way out from here has to enable it again: the refused date does so itself, and
    // the rest reach the end of the method.
    btImprime->setEnabled(false);
    try {
        if (FNuevo) {
            Traspasos::Traspaso t;
            t.tipo = tipoCapturado();
            t.divisa = cbDivisas->currentData().toInt();
            t.fecha = QDate::fromString(edFecha->text(), kFormatoFecha);
            QString cantidad = edCantidad->text().trimmed();
            t.cantidad = cantidad.remove(u',').toDouble();
            t.claveEmp = dm.ClaveEmpActual;
            t.empRecibe = cbEmpRecibe->currentData().toString();
            // The row is stored as printed before the receipt comes out, so printing it again
            // later asks for confirmation first.
            t.impreso = true;
            const QString rechazo = FechaOperacion::Rechazo(dm, t.fecha, true);
            if (!rechazo.isEmpty()) {
                Peticiones::AvisoControl(rechazo);
                btImprime->setEnabled(true);
                edFecha->setFocus();
                return;
            }
            // The folio is not known until this call; irA and the receipt below rely on `t` having
            // it. If it throws, FNuevo is still set and the typed data stays in the fields for
            // another try.
            Traspasos::Graba(dm, t);
            // Must be cleared before refresca, otherwise MuestraEstado would go on showing "NUEVO"
            // and leave the fields open.
            FNuevo = false;
            btNuevo->setEnabled(true);
            refresca();
            irA(t.tipo, t.folio);
            Traspasos::ImprimeComprobante(dm, t);
        } else {
            const auto t = Traspasos::Lee(dm, tipo, folio);
            if (t && t->cancelado) {
                advierte(QStringLiteral("No es posible Imprimir una Operación cancelada."));
            } else if (t && t->impreso) {
                const QString descripcion = dm.dbMain()
                                                .scalar(QStringLiteral("SELECT Descripcion FROM tTipos WHERE Tipo = ?"),
                                                        {tipo}, QStringLiteral("tTipos"))
                                                .toString();
                if (DialogService::actual().confirma(
                        QStringLiteral("El Folio No. ") + QString::number(folio) + QStringLiteral(" de ") +
                        descripcion + QStringLiteral("\rya fué impreso,\r\r¿desea volver a imprimirlo?")))
                    Traspasos::ImprimeComprobante(dm, *t);
            }
        }
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se grabó o imprimió el traspaso:" << e.message();
        dm.MuestraErrorBD(e, QStringLiteral("tDotsRets"));
    }
    btImprime->setEnabled(true);
    btNuevo->setFocus();
}

// Only a stored row can be cancelled, so a capture in progress is turned away. After a database
// error the method still goes on to reload and select the row again, so the list shows what was
// really stored.
void TfrmDotsRets::btCancelarClick()
{
    TdmMain &dm = *dmMain();
    const auto [tipo, folio] = seleccion();
    if (FNuevo) {
        advierte(QStringLiteral("Debe grabar la Operación para poder Cancelarla."));
        btImprime->setFocus();
        return;
    }
    if (folio <= 0) {
        advierte(QStringLiteral("No existen Operaciones para Cancelar."));
        return;
    }
    try {
        const auto t = Traspasos::Lee(dm, tipo, folio);
        if (!t)
            return;
        // An empty text means the cancellation may go ahead. When it is refused for a row not yet
        // printed, the focus moves to the print button.
        const QString rechazo = Traspasos::RechazoCancelacion(*t);
        if (!rechazo.isEmpty()) {
            Peticiones::AvisoControl(rechazo);
            if (!t->impreso)
                btImprime->setFocus();
            return;
        }
        // No reason given means the person backed out: the method ends and the row stays as it
        // was.
        const std::optional<QString> motivo = Peticiones::MotivoCancelacion(dm, preguntas);
        if (!motivo)
            return;
        Traspasos::Cancela(dm, *t, *motivo);
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se canceló el traspaso" << tipo << folio << ":" << e.message();
        dm.MuestraErrorBD(e, QStringLiteral("tDotsRets"));
    }
    refresca();
    irA(tipo, folio);
}

void TfrmDotsRets::btBuscarClick()
{
    const std::optional<int> folio = ListaOperaciones::FolioTecleado(edBuscar);
    if (!folio)
        return;
    irA(optRetiro->isChecked() ? QStringLiteral("R") : QStringLiteral("D"), *folio);
}

// Refused during a capture because the giver is taken from the current person only when saving: a
// change halfway would store the operation under the new one. After a change the receivers are
// loaded again, and MuestraEstado applies the new person's key and level to the captions and
// fields.
void TfrmDotsRets::btCambUsuarioClick()
{
    if (FNuevo) {
        advierte(QStringLiteral("Debe grabar la Operación actual para poder cambiar de Clave."));
        return;
    }
    TdmMain &dm = *dmMain();
    if (Peticiones::CambiaPersona(dm, preguntas, this)) {
        try {
            AbreTablas();
        } catch (const db::DbError &e) {
            dm.MuestraErrorBD(e, e.table());
        }
    }
    MuestraEstado();
}
