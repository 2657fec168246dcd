/*
 * Runs the dialog that prints customers' account statements for a period. The constructor fills
 * the group list and loads a first customer; from then on FClaveCliente holds the key of the
 * single customer, which a search replaces through ponCliente. Printing checks both dates, has
 * eleccion copy the controls into one record, holds the table tTmpECClte and gives the record to
 * EstadosClientes::Prepara. Describe then turns the same record into the report that
 * ReportesDia::Ejecuta puts out, under the same hold. Database errors from loading, searching and
 * printing are caught here and shown.
 */
#include "cash/repecclte.h"

#include "cash/campofecha.h"
#include "cash/cuentasclientes.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/operacionesperiodo.h"
#include "dayclose/reportesdia.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

// One function object shared by the windows, created on the first call and handed out by
// reference, so a search is installed by assigning to the returned value. Until then it is empty,
// and calling an empty std::function throws; btBuscarUsuarioClick therefore tests it first.
std::function<QString(QWidget *, const QString &)> &TfrmRepECClte::buscaUsuario()
{
    static std::function<QString(QWidget *, const QString &)> f;
    return f;
}

TfrmRepECClte::TfrmRepECClte(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRepECClte"));
    setWindowTitle(QStringLiteral("Estados de Cuenta de Usuarios con Cargos y/o Abonos"));
    // Closing the window deletes it, so it has to be created with new and not touched after the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);

    auto *fechas = new QGridLayout;
    // Builds one date row. The pointers come in by reference because the members themselves are
    // set here. The button takes the field's name with its first two letters changed: edFechaIni
    // gives FechaIni, then btFechaIni.
    const auto fechaCon = [&](int fila, const QString &etiqueta, const QString &nombre, QLineEdit *&ed,
                              QPushButton *&bt) {
        ed = new QLineEdit(this);
        ed->setObjectName(nombre);
        ed->setInputMask(QStringLiteral("99/99/0000;_"));
        bt = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("bt") + nombre.mid(2));
        fechas->addWidget(new QLabel(etiqueta, this), fila, 0);
        fechas->addWidget(ed, fila, 1);
        fechas->addWidget(bt, fila, 2);
    };
    fechaCon(0, QStringLiteral("Fecha Inicial:"), QStringLiteral("edFechaIni"), edFechaIni, btFechaIni);
    fechaCon(1, QStringLiteral("Fecha Final:"), QStringLiteral("edFechaFin"), edFechaFin, btFechaFin);
    principal->addLayout(fechas);

    auto *seleccion = new QGroupBox(this);
    auto *rejilla = new QGridLayout(seleccion);
    optTodos = new QRadioButton(QStringLiteral("&Todos los Usuarios con Cargos y/o Abonos"), seleccion);
    optTodos->setObjectName(QStringLiteral("optTodos"));
    optGrupo = new QRadioButton(QStringLiteral("Solo de Usuarios del &Grupo:"), seleccion);
    optGrupo->setObjectName(QStringLiteral("optGrupo"));
    cbGrupo = new QComboBox(seleccion);
    cbGrupo->setObjectName(QStringLiteral("cbGrupo"));
    optUno = new QRadioButton(QStringLiteral("&Un solo Usuario:"), seleccion);
    optUno->setObjectName(QStringLiteral("optUno"));
    edBuscar = new QLineEdit(seleccion);
    edBuscar->setObjectName(QStringLiteral("edBuscar"));
    edBuscar->setPlaceholderText(QStringLiteral("Escriba la Identificación o el Nombre del Cliente para buscarlo"));
    btBuscarUsuario = apoyo::boton(seleccion, QStringLiteral("&Buscar Usuario..."), QStringLiteral("btBuscarUsuario"));
    lbCliente = new QLabel(seleccion);
    lbCliente->setObjectName(QStringLiteral("lbCliente"));
    chDetalle = new QCheckBox(QStringLiteral("&Mostrar Detalle de Operaciones"), seleccion);
    chAdeudo = new QCheckBox(QStringLiteral("Mostrar con Adeudo"), seleccion);
    chAFavor = new QCheckBox(QStringLiteral("Mostrar con Saldo a Favor"), seleccion);
    chCero = new QCheckBox(QStringLiteral("Mostrar con Saldo Cero"), seleccion);
    chAdeudo->setChecked(true);
    chAFavor->setChecked(true);
    rejilla->addWidget(optTodos, 0, 0, 1, 3);
    rejilla->addWidget(optGrupo, 1, 0);
    rejilla->addWidget(cbGrupo, 1, 1, 1, 2);
    rejilla->addWidget(optUno, 2, 0);
    rejilla->addWidget(edBuscar, 2, 1);
    rejilla->addWidget(btBuscarUsuario, 2, 2);
    rejilla->addWidget(lbCliente, 3, 1, 1, 2);
    rejilla->addWidget(chDetalle, 4, 0, 1, 3);
    rejilla->addWidget(chAdeudo, 5, 0);
    rejilla->addWidget(chAFavor, 5, 1);
    rejilla->addWidget(chCero, 5, 2);
    principal->addWidget(seleccion);
    auto *opciones = new QButtonGroup(this);
    for (QRadioButton *o : {optTodos, optGrupo, optUno})
        opciones->addButton(o);

    btImprimir = apoyo::boton(this, QStringLiteral("Mostrar / &Imprimir"), QStringLiteral("btImprimir"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btImprimir, btCerrar}));

    // Today is read once so that both ends agree even if midnight passes. Opened on the 17th, the
    // period runs from the 1st to the 17th of that month.
    const QDate hoy = QDate::currentDate();
    CampoFecha::Pon(edFechaIni, QDate(hoy.year(), hoy.month(), 1));
    CampoFecha::Pon(edFechaFin, hoy);
    TdmMain &dm = *dmMain();
    // A failed read is shown and the window still opens with what was loaded up to then. With no
    // first customer FClaveCliente stays empty, and btImprimirClick returns at once.
    try {
        dm.dbMain().forEach(
            QStringLiteral("SELECT NumeroDivisa, ClaveInterna, Divisa FROM tDivisas WHERE Clientes = ? ORDER BY "
                           "NumeroDivisa"),
            {true},
            [&](const QSqlQuery &q) {
                // The item's data holds number and name in that order, and eleccion unpacks them
                // by position. Both texts go in one arg call, so a %2 inside the first is not
                // taken for a placeholder.
                cbGrupo->addItem(QStringLiteral("(%1) %2").arg(q.value(1).toString(), q.value(2).toString()),
                                 QVariantList{q.value(0), q.value(2)});
            },
            QStringLiteral("tDivisas"));
        if (const auto primero = CuentasClientes::PrimerCliente(dm))
            ponCliente(primero->clave);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    cbGrupo->setCurrentIndex(cbGrupo->count() > 0 ? 0 : -1);
    // The toggled signals are connected further down, so this does not reach eligeOpcion, which is
    // called by hand to set the enabled states.
    optUno->setChecked(true);
    eligeOpcion();

    connect(btImprimir, &QPushButton::clicked, this, &TfrmRepECClte::btImprimirClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    connect(btBuscarUsuario, &QPushButton::clicked, this, &TfrmRepECClte::btBuscarUsuarioClick);
    connect(btFechaIni, &QPushButton::clicked, this, [this] { CampoFecha::Elige(preguntas, edFechaIni); });
    connect(btFechaFin, &QPushButton::clicked, this, [this] { CampoFecha::Elige(preguntas, edFechaFin); });
    // A change of choice emits toggled from the button going off and from the one going on.
    // Answering the second alone runs eligeOpcion once, with the final state.
    for (QRadioButton *o : {optTodos, optGrupo, optUno})
        connect(o, &QRadioButton::toggled, this, [this](bool elegida) {
            if (elegida)
                eligeOpcion();
        });
    for (QWidget *w : std::initializer_list<QWidget *>{edFechaIni, edFechaFin, edBuscar})
        w->installEventFilter(this);
}

// Makes clave the customer of the single statement. simplified() turns line breaks and runs of
// blanks into one space, so the label reads as one line; a key that LeeCliente does not find
// leaves it blank. Database errors pass to the callers, and both catch them.
void TfrmRepECClte::ponCliente(const QString &clave)
{
    FClaveCliente = clave;
    const auto c = CuentasClientes::LeeCliente(*dmMain(), clave);
    lbCliente->setText(c ? c->descripcion().simplified() : QString());
}

void TfrmRepECClte::eligeOpcion()
{
    const bool uno = optUno->isChecked();
    cbGrupo->setEnabled(optGrupo->isChecked());
    edBuscar->setEnabled(uno);
    btBuscarUsuario->setEnabled(uno);
    // Disabling does not clear the ticks, so eleccion still copies them as they stand when one
    // customer is chosen.
    for (QCheckBox *c : {chDetalle, chAdeudo, chAFavor, chCero})
        c->setEnabled(!uno);
    if (optTodos->isChecked())
        chDetalle->setFocus();
}

// Customer and group are both filled in whatever the scope, and alcance says which scope was
// picked. The dates travel twice, parsed and as the text in the fields.
EstadosClientes::Eleccion TfrmRepECClte::eleccion() const
{
    EstadosClientes::Eleccion e;
    e.alcance = optUno->isChecked()     ? EstadosClientes::Alcance::Uno
                : optGrupo->isChecked() ? EstadosClientes::Alcance::Grupo
                                        : EstadosClientes::Alcance::Todos;
    e.claveCliente = FClaveCliente;
    // With no group in the list the data is invalid and this list is empty. value() then gives a
    // default QVariant, so grupo is 0 and nombreGrupo is empty, with no access out of range.
    const QVariantList grupo = cbGrupo->currentData().toList();
    e.grupo = grupo.value(0).toInt();
    e.nombreGrupo = grupo.value(1).toString();
    e.detalle = chDetalle->isChecked();
    e.conAdeudo = chAdeudo->isChecked();
    e.saldoAFavor = chAFavor->isChecked();
    e.saldoCero = chCero->isChecked();
    e.inicio = CampoFecha::Lee(edFechaIni);
    e.fin = CampoFecha::Lee(edFechaFin);
    e.textoInicio = edFechaIni->text();
    e.textoFin = edFechaFin->text();
    return e;
}

// RechazoTextoFecha answers with the refusal to show, empty when the text is accepted. A refusal
// has been shown and the focus put back on the field by the time this returns false, so a caller
// just stops.
bool TfrmRepECClte::validaFecha(QLineEdit *ed, const QString &cual)
{
    const QString rechazo = ReportesDia::RechazoTextoFecha(ed->text(), cual);
    if (rechazo.isEmpty())
        return true;
    apoyo::advierte(rechazo);
    ed->setFocus();
    return false;
}

void TfrmRepECClte::btImprimirClick()
{
    if (FClaveCliente.isEmpty())
        return;
    // Evaluation stops at the first bad field, so there is one warning and the focus stays where
    // the correction is due.
    if (!validaFecha(edFechaIni, QStringLiteral("Inicial")) || !validaFecha(edFechaFin, QStringLiteral("Final")))
        return;
    TdmMain &dm = *dmMain();
    const EstadosClientes::Eleccion e = eleccion();
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Preparando Información..."));
    // Held from the emptying to the end of the report.
    const ReportesDia::Retencion retencion(dm, {QStringLiteral("tTmpECClte")});
    // The progress window is already up at this point and would stay on screen after the return.
    if (!retencion.ok()) {
        progreso->close();
        apoyo::advierte(DataMain::MensajeTablaOcupada);
        return;
    }
    try {
        const auto r = EstadosClientes::Prepara(dm, e, [progreso](const QString &t) { progreso->PonMensaje(t); });
        progreso->close();
        // Answering no ends here, and the return releases the hold. Answering yes, or a choice for
        // which PreguntaSinOperaciones is false, goes on to the report even without operations.
        if (r == EstadosClientes::Resultado::SinOperaciones && EstadosClientes::PreguntaSinOperaciones(e) &&
            !DialogService::actual().confirma(EstadosClientes::PreguntaVacio()))
            return;
        ReportesDia::Ejecuta(EstadosClientes::Describe(dm, e), archivoPdf);
    } catch (const db::DbError &ex) {
        // An exception from Prepara skips the close above, so the window is also closed here,
        // before the error is shown.
        progreso->close();
        qWarning().noquote() << "El estado de cuenta de usuarios se detuvo:" << ex.message();
        dm.MuestraErrorBD(ex, ex.table());
    }
}

void TfrmRepECClte::btBuscarUsuarioClick()
{
    // An empty key, whether the search gave none or no search is installed, keeps the present
    // customer and returns the focus to the text.
    const QString clave = buscaUsuario() ? buscaUsuario()(this, edBuscar->text()) : QString();
    if (clave.isEmpty()) {
        QApplication::beep();
        edBuscar->setFocus();
        return;
    }
    try {
        ponCliente(clave);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
        return;
    }
    edFechaIni->setFocus();
}

// Enter walks the form instead of reaching QDialog, which would press its default button: a search
// text starts the search, the start date leads to the end date and that one to the print button.
bool TfrmRepECClte::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        if (objeto == edBuscar) {
            if (edBuscar->text().trimmed().isEmpty())
                QApplication::beep();
            else
                btBuscarUsuarioClick();
            return true;
        }
        if (objeto == edFechaIni && validaFecha(edFechaIni, QStringLiteral("Inicial")))
            edFechaFin->setFocus();
        else if (objeto == edFechaFin && validaFecha(edFechaFin, QStringLiteral("Final")))
            btImprimir->setFocus();
        // Consumed even when the date was refused, because validaFecha has already warned and set
        // the focus.
        if (objeto == edFechaIni || objeto == edFechaFin)
            return true;
    }
    return QDialog::eventFilter(objeto, evento);
}
