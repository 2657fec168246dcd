/*
 * Runs the dialog that prints bank account statements for a period, for one account or for all the
 * active ones. Bank and currency lists are filled once, and aplicaRestriccion rebuilds the account
 * list from them whenever a choice changes. The lists accept typed text, which the event filter
 * has validaLista match to an item when the list is left or Enter is pressed. Printing checks the
 * dates, holds tTempMovtos, and passes the accounts from EstadosCuenta::Cuentas to Prepara before
 * Describe and ReportesDia::Ejecuta produce the report under that hold.
 */
#include "cash/repedocta.h"

#include "cash/campofecha.h"
#include "cash/estadoscuenta.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/general.h"
#include "core/operacionesperiodo.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// The entry for no restriction. It is added with an invalid QVariant as its data, and
// aplicaRestriccion tests that data, not this text.
const QString kTodos = QStringLiteral("(*) Todos");

// The mask keeps its slashes in the text even when nothing has been typed, which validaFecha
// allows for.
QLineEdit *campoFecha(QWidget *padre, const QString &nombre)
{
    auto *ed = new QLineEdit(padre);
    ed->setObjectName(nombre);
    ed->setInputMask(QStringLiteral("99/99/0000;_"));
    return ed;
}

} // namespace

TfrmRepEdoCta::TfrmRepEdoCta(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRepEdoCta"));
    setWindowTitle(QStringLiteral("Estados de Cuenta"));
    // Closing the window deletes it, so it has to be created with new and not touched after the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);

    auto *fechas = new QGridLayout;
    edFechaIni = campoFecha(this, QStringLiteral("edFechaIni"));
    edFechaFin = campoFecha(this, QStringLiteral("edFechaFin"));
    btFechaIni = new QPushButton(QStringLiteral("..."), this);
    btFechaFin = new QPushButton(QStringLiteral("..."), this);
    fechas->addWidget(new QLabel(QStringLiteral("Fecha Inicial:"), this), 0, 0);
    fechas->addWidget(edFechaIni, 0, 1);
    fechas->addWidget(btFechaIni, 0, 2);
    fechas->addWidget(new QLabel(QStringLiteral("Fecha Final:"), this), 1, 0);
    fechas->addWidget(edFechaFin, 1, 1);
    fechas->addWidget(btFechaFin, 1, 2);
    principal->addLayout(fechas);

    auto *seleccion = new QGroupBox(this);
    auto *rejilla = new QGridLayout(seleccion);
    optTodas = new QRadioButton(QStringLiteral("&Todas las Cuentas"), seleccion);
    optTodas->setObjectName(QStringLiteral("optTodas"));
    cbMonedaTodas = new QComboBox(seleccion);
    cbMonedaTodas->setObjectName(QStringLiteral("cbMonedaTodas"));
    chDetalle = new QCheckBox(QStringLiteral("&Mostrar Detalle de Movimientos"), seleccion);
    chDetalle->setObjectName(QStringLiteral("chDetalle"));
    optUna = new QRadioButton(QStringLiteral("&Una sola Cuenta"), seleccion);
    optUna->setObjectName(QStringLiteral("optUna"));
    cbBanco = new QComboBox(seleccion);
    cbBanco->setObjectName(QStringLiteral("cbBanco"));
    cbMoneda = new QComboBox(seleccion);
    cbMoneda->setObjectName(QStringLiteral("cbMoneda"));
    cbCuenta = new QComboBox(seleccion);
    cbCuenta->setObjectName(QStringLiteral("cbCuenta"));
    rejilla->addWidget(optTodas, 0, 0, 1, 2);
    rejilla->addWidget(new QLabel(QStringLiteral("Moneda:"), seleccion), 1, 0);
    rejilla->addWidget(cbMonedaTodas, 1, 1);
    rejilla->addWidget(chDetalle, 2, 0, 1, 2);
    rejilla->addWidget(optUna, 3, 0, 1, 2);
    rejilla->addWidget(new QLabel(QStringLiteral("Banco:"), seleccion), 4, 0);
    rejilla->addWidget(cbBanco, 4, 1);
    rejilla->addWidget(new QLabel(QStringLiteral("Moneda:"), seleccion), 5, 0);
    rejilla->addWidget(cbMoneda, 5, 1);
    rejilla->addWidget(new QLabel(QStringLiteral("Número:"), seleccion), 6, 0);
    rejilla->addWidget(cbCuenta, 6, 1);
    principal->addWidget(seleccion);

    btImprimir = apoyo::boton(this, QStringLiteral("Mostrar / &Imprimir"), QStringLiteral("btImprimir"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btImprimir, btCerrar}));

    const QDate hoy = QDate::currentDate();
    CampoFecha::Pon(edFechaIni, QDate(hoy.year(), hoy.month(), 1));
    CampoFecha::Pon(edFechaFin, hoy);
    // Done before the connections below, so that the first item added to each list does not start
    // an account query; eligeOpcion then runs that query once, with the lists complete.
    llenaListas();
    optTodas->setChecked(true);
    eligeOpcion();

    connect(btImprimir, &QPushButton::clicked, this, &TfrmRepEdoCta::btImprimirClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    connect(btFechaIni, &QPushButton::clicked, this, [this] { CampoFecha::Elige(preguntas, edFechaIni); });
    connect(btFechaFin, &QPushButton::clicked, this, [this] { CampoFecha::Elige(preguntas, edFechaFin); });
    // The two radio buttons share a parent and exclude each other, so choosing either one toggles
    // optTodas and a single connection covers both.
    connect(optTodas, &QRadioButton::toggled, this, &TfrmRepEdoCta::eligeOpcion);
    for (QComboBox *cb : {cbBanco, cbMoneda, cbMonedaTodas})
        connect(cb, &QComboBox::currentIndexChanged, this, &TfrmRepEdoCta::aplicaRestriccion);
    // A list takes a typed text, looked up among its items when the list is left.
    for (QComboBox *cb : {cbMonedaTodas, cbBanco, cbMoneda, cbCuenta}) {
        // lineEdit() is null until the list is editable, so this comes before the filter is
        // installed on it. NoInsert keeps Enter from adding the typed text as a new item.
        cb->setEditable(true);
        cb->setInsertPolicy(QComboBox::NoInsert);
        cb->installEventFilter(this);
        cb->lineEdit()->installEventFilter(this);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{edFechaIni, edFechaFin})
        w->installEventFilter(this);
}

// Finds the list an event belongs to, whether it arrived at the combo box or at the line edit
// inside it. The date fields give nullptr.
QComboBox *TfrmRepEdoCta::listaDe(QObject *objeto) const
{
    for (QComboBox *cb : {cbMonedaTodas, cbBanco, cbMoneda, cbCuenta})
        if (objeto == cb || objeto == cb->lineEdit())
            return cb;
    return nullptr;
}

void TfrmRepEdoCta::validaLista(QComboBox *lista)
{
    const QString texto = lista->currentText();
    // An empty text, or one that is already the current item's, needs no search. This also ends a
    // second check at once when Enter has matched the text and the list is then left.
    if (texto.isEmpty() || (lista->currentIndex() >= 0 && texto == lista->itemText(lista->currentIndex())))
        return;
    const int i = general::ValidaTextoCombo(lista, texto, true);
    // Choosing another bank or currency here emits currentIndexChanged, which rebuilds the account
    // list. A negative result leaves the current index as it was.
    if (i >= 0) {
        lista->setCurrentIndex(i);
        lista->setEditText(lista->itemText(i));
    }
}

// Enter follows two paths: bank, currency, account, start date, end date and print button for one
// account; the general currency and then the detail box for all of them. The dates are not checked
// on the way, only when printing.
bool TfrmRepEdoCta::eventFilter(QObject *objeto, QEvent *evento)
{
    QComboBox *lista = listaDe(objeto);
    if (lista && apoyo::dejaElControl(evento))
        validaLista(lista);
    if (evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        QWidget *siguiente = nullptr;
        if (objeto == edFechaIni)
            siguiente = edFechaFin;
        else if (objeto == edFechaFin)
            siguiente = btImprimir;
        else if (lista == cbBanco)
            siguiente = cbMoneda;
        else if (lista == cbMoneda)
            siguiente = cbCuenta;
        else if (lista == cbCuenta)
            siguiente = edFechaIni;
        else if (lista == cbMonedaTodas)
            siguiente = chDetalle;
        // The text is matched before the focus moves, so after the currency list the account list
        // is already rebuilt when it gets the focus. Returning true keeps Enter from reaching
        // QDialog, which would press its default button.
        if (siguiente) {
            if (lista)
                validaLista(lista);
            siguiente->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// Puts the unrestricted entry first in each list, then the rows. If reading tBancos fails, the
// currency lists stay empty; their currentData is then invalid, which aplicaRestriccion treats
// like the unrestricted entry.
void TfrmRepEdoCta::llenaListas()
{
    TdmMain &dm = *dmMain();
    try {
        cbBanco->addItem(kTodos, QVariant());
        dm.dbMain().forEach(
            QStringLiteral("SELECT NumeroBanco, Banco FROM tBancos ORDER BY Banco, NumeroBanco"), {},
            [&](const QSqlQuery &q) {
                cbBanco->addItem(QStringLiteral("(%1) %2").arg(q.value(0).toString(), q.value(1).toString()),
                                 q.value(0));
            },
            QStringLiteral("tBancos"));
        for (QComboBox *cb : {cbMonedaTodas, cbMoneda})
            cb->addItem(kTodos, QVariant());
        dm.dbMain().forEach(
            QStringLiteral("SELECT ClaveGrupo, Simbolo, DescCorta FROM tGrupos WHERE Bancos = ? ORDER BY ClaveGrupo"),
            {true},
            [&](const QSqlQuery &q) {
                // The symbol and short name are what the user sees, while ClaveGrupo, kept as the
                // item's data, is what the account query compares. Both currency lists get the
                // same items.
                const QString texto = QStringLiteral("(%1) %2").arg(q.value(1).toString(), q.value(2).toString());
                for (QComboBox *cb : {cbMonedaTodas, cbMoneda})
                    cb->addItem(texto, q.value(0));
            },
            QStringLiteral("tGrupos"));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
}

// Switches between the controls of one account and those of all. The account list is rebuilt too,
// because the currency that restricts it comes from a different list in each case.
void TfrmRepEdoCta::eligeOpcion()
{
    const bool una = optUna->isChecked();
    cbBanco->setEnabled(una);
    cbMoneda->setEnabled(una);
    cbCuenta->setEnabled(una);
    cbMonedaTodas->setEnabled(!una);
    chDetalle->setEnabled(!una);
    aplicaRestriccion();
    if (una)
        cbBanco->setFocus();
}

// Each condition is added together with its parameter, since the markers are matched by position.
// For one account with bank 3 and no currency chosen, the query has Activa = ? AND NumeroBanco = ?
// with the parameters true and 3.
void TfrmRepEdoCta::aplicaRestriccion()
{
    // Emptied first, so a failed query leaves no accounts from the former restriction; with one
    // account chosen, btImprimirClick then does nothing.
    cbCuenta->clear();
    QString sql = QStringLiteral("SELECT DISTINCT NumCuenta, Nombre FROM tCuentas WHERE Activa = ?");
    QVariantList params{true};
    const bool una = optUna->isChecked();
    // The bank restricts only when one account is being chosen; for all accounts its list is
    // disabled and whatever it still shows is ignored.
    if (una && cbBanco->currentData().isValid()) {
        sql += QStringLiteral(" AND NumeroBanco = ?");
        params << cbBanco->currentData();
    }
    const QVariant grupo = (una ? cbMoneda : cbMonedaTodas)->currentData();
    if (grupo.isValid()) {
        sql += QStringLiteral(" AND ClaveGrupo = ?");
        params << grupo;
    }
    sql += QStringLiteral(" ORDER BY NumCuenta");
    try {
        dmMain()->dbMain().forEach(
            sql, params,
            [&](const QSqlQuery &q) {
                cbCuenta->addItem(QStringLiteral("(%1) %2").arg(q.value(0).toString(), q.value(1).toString()),
                                  q.value(0));
            },
            QStringLiteral("tCuentas"));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
    cbCuenta->setCurrentIndex(cbCuenta->count() > 0 ? 0 : -1);
}

// Tells an empty date from a wrong one, so that each gets its own warning, and returns the focus
// to the refused field.
bool TfrmRepEdoCta::validaFecha(QLineEdit *ed, const QString &cual)
{
    QString texto = ed->text();
    // An untouched field reads "//" because of its mask. Without its separators it becomes empty
    // and is reported as missing, not as incorrect.
    texto.remove(u'/').remove(u'_');
    QString rechazo;
    if (texto.trimmed().isEmpty())
        rechazo = QStringLiteral("Debe escribir una Fecha %1.").arg(cual);
    else if (!CampoFecha::Lee(ed).isValid())
        rechazo = QStringLiteral("Debe escribir una Fecha %1 correcta.").arg(cual);
    if (rechazo.isEmpty())
        return true;
    apoyo::advierte(rechazo);
    ed->setFocus();
    return false;
}

void TfrmRepEdoCta::btImprimirClick()
{
    // With no account to choose there is nothing to print. The count matters just for one account,
    // as the other case does not use this list.
    if (optUna->isChecked() && cbCuenta->count() == 0)
        return;
    if (!validaFecha(edFechaIni, QStringLiteral("Inicial")) || !validaFecha(edFechaFin, QStringLiteral("Final")))
        return;
    TdmMain &dm = *dmMain();
    // Held from the emptying to the end of the report.
    const ReportesDia::Retencion retencion(dm, {QStringLiteral("tTempMovtos")});
    // Checked before the progress window is shown, so this way out has no window to close.
    if (!retencion.ok()) {
        apoyo::advierte(DataMain::MensajeTablaOcupada);
        return;
    }
    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Preparando Información..."));
    try {
        const bool una = optUna->isChecked();
        // At most one of the two arguments has text: the account number for one account, the
        // currency for all. The unrestricted currency's invalid data becomes an empty string.
        const auto cuentas = EstadosCuenta::Cuentas(dm, una ? cbCuenta->currentData().toString() : QString(),
                                                    una ? QString() : cbMonedaTodas->currentData().toString());
        const auto r = EstadosCuenta::Prepara(dm, cuentas, CampoFecha::Lee(edFechaIni), CampoFecha::Lee(edFechaFin),
                                              [progreso](const QString &t) { progreso->PonMensaje(t); });
        progreso->close();
        // Prepara can also answer that the table is taken, apart from the hold above. It is told
        // with the same message and no report is made.
        if (r == EstadosCuenta::Resultado::Ocupada) {
            apoyo::advierte(DataMain::MensajeTablaOcupada);
            return;
        }
        // This is a notice, not a question: the report goes on with the opening balances alone.
        if (r == EstadosCuenta::Resultado::SinOperaciones)
            apoyo::advierte(QStringLiteral("No existen operaciones en el período.\r\rEl reporte se imprimirá solo con "
                                           "los\rSaldos Iniciales."));
        // One account gets its detail whatever chDetalle says, since that box is disabled then;
        // for all accounts the box decides. Describe receives the dates as they stand in the
        // fields, while Prepara worked with the parsed ones.
        ReportesDia::Ejecuta(
            EstadosCuenta::Describe(dm, una || chDetalle->isChecked(), edFechaIni->text(), edFechaFin->text()),
            archivoPdf);
    } catch (const db::DbError &e) {
        // An exception from Cuentas or Prepara skips the close above, so the progress window is
        // closed here before the error is shown.
        progreso->close();
        qWarning().noquote() << "El estado de cuenta se detuvo:" << e.message();
        dm.MuestraErrorBD(e, e.table());
    }
}
