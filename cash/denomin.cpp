/*
 * Maintains the denominations and packages of one currency at a time on top of VentanaCatalogo,
 * which does the listing and editing. The currency chosen in cbDivisas drives the rows shown, the
 * numbering and the currency written into a new record. The window starts with a filter on
 * currency -1; the first showEvent loads the currencies and selects the first, and each later
 * choice filters again.
 */
#include "cash/denomin.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "core/schema/esquema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

namespace {

const QString kDivisa = QStringLiteral("NumeroDivisa");
const QString kPaquete = QStringLiteral("Paquete");

// Runs while the base class is still being built, before cbDivisas exists, so ventana may only be
// stored here, not used. The sorteo lambda reads the list when a number is drawn and so follows
// the currency chosen at that moment.
VentanaCatalogo::Configuracion configDenomin(TfrmDenomin *ventana)
{
    VentanaCatalogo::Configuracion c;
    c.tabla = QStringLiteral("tDenomin");
    c.titulo = QStringLiteral("Denominaciones y Paquetes");
    c.columnas = {QStringLiteral("NumDenomin"), QStringLiteral("Denominacion"), kPaquete, QStringLiteral("PorcComis")};
    c.encabezados = {QStringLiteral("Número"), QStringLiteral("Denominación"), QStringLiteral("¿Es Paquete?"),
                     QStringLiteral("% Comis p. Cambio")};
    // Nothing until a currency is chosen.
    c.filtro = db::Filter::eq(kDivisa, -1);
    c.conBusqueda = false;
    c.campoClave = QStringLiteral("NumDenomin");
    // Numbered among the chosen currency's own.
    c.sorteo = [ventana](const db::Database &) {
        db::NumberDraw draw;
        draw.sources.append({esquema::tabla(QStringLiteral("tDenomin")), QStringLiteral("NumDenomin"),
                             db::Filter::eq(kDivisa, ventana->cbDivisas->currentData().toInt())});
        return draw;
    };
    return c;
}

} // namespace

TfrmDenomin::TfrmDenomin(QWidget *parent) : VentanaCatalogo(configDenomin(this), parent)
{
    setObjectName(QStringLiteral("frmDenomin"));
    resize(450, 280);
    cbDivisas = new QComboBox(this);
    cbDivisas->setObjectName(QStringLiteral("cbDivisas"));
    cbDivisas->setProperty("tag", -1);
    edDenominacion = new QLineEdit(this);
    edDenominacion->setObjectName(QStringLiteral("edDenominacion"));
    edPorcComis = new QLineEdit(this);
    edPorcComis->setObjectName(QStringLiteral("edPorcComis"));
    chPaquete = new QCheckBox(QStringLiteral("¿Es Paquete?"), this);
    chPaquete->setObjectName(QStringLiteral("chPaquete"));
    campos->addRow(QStringLiteral("Divisa:"), cbDivisas);
    campos->addRow(QStringLiteral("Denominación:"), edDenominacion);
    campos->addRow(chPaquete);
    campos->addRow(QStringLiteral("% Comis p. Cambio:"), edPorcComis);
    // Levels 0 and 1 only.
    for (QWidget *w :
         std::initializer_list<QWidget *>{edDenominacion, edPorcComis, chPaquete, btNuevo, btGrabar, btBorrar, grid})
        w->setProperty("tag", 1);
    enlaza(edDenominacion, QStringLiteral("Denominacion"), Formato::Numero, 2);
    enlaza(edPorcComis, QStringLiteral("PorcComis"), Formato::Numero, 2);
    enlaza(chPaquete, kPaquete);
    ordenEnter({edDenominacion, chPaquete, edPorcComis});
    // Removes the connections btNuevo already has to this window, so that btNuevoClick alone
    // answers, with its check for a currency. It has to come before the connect below, which it
    // would otherwise undo.
    disconnect(btNuevo, &QPushButton::clicked, this, nullptr);
    connect(btNuevo, &QPushButton::clicked, this, &TfrmDenomin::btNuevoClick);
    // activated is emitted for the user's choice only; code that sets the index must call
    // FiltraDenominaciones itself, as showEvent does.
    connect(cbDivisas, &QComboBox::activated, this, &TfrmDenomin::cbDivisasClick);
    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        // Counted from zero, 2 is the place of Paquete in c.columnas; reordering the columns means
        // changing this number.
        if (i.column() == 2)
            grdDenominDblClick();
    });
}

void TfrmDenomin::showEvent(QShowEvent *event)
{
    VentanaCatalogo::showEvent(event);
    // The list is loaded on the first show only, so showing the window again keeps the chosen
    // currency. The flag is set before the query, and a failed load is not repeated.
    if (std::exchange(FListas, true))
        return;
    TdmMain &dm = *dmMain();
    try {
        dm.dbMain().forEach(
            QStringLiteral("SELECT NumeroDivisa, ClaveInterna, Divisa FROM tDivisas WHERE Bancos = ? AND Modulo = ? "
                           "ORDER BY NumeroDivisa"),
            {db::toStorageUntyped(false), db::toStorageUntyped(false)},
            [&](const QSqlQuery &q) {
                cbDivisas->addItem(QStringLiteral("(%1) %2").arg(q.value(1).toString(), q.value(2).toString()),
                                   q.value(0).toInt());
            },
            QStringLiteral("tDivisas"));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    if (cbDivisas->count() > 0) {
        cbDivisas->setCurrentIndex(0);
        FiltraDenominaciones();
    }
}

int TfrmDenomin::divisaElegida() const
{
    // With no choice it gives -1, the value of the initial filter, and btNuevoClick takes a
    // negative number as no currency.
    return cbDivisas->currentIndex() < 0 ? -1 : cbDivisas->currentData().toInt();
}

void TfrmDenomin::cbDivisasClick()
{
    FiltraDenominaciones();
}

void TfrmDenomin::FiltraDenominaciones()
{
    Filtra(db::Filter::eq(kDivisa, divisaElegida()));
}

void TfrmDenomin::btNuevoClick()
{
    if (editando())
        return;
    if (divisaElegida() < 0) {
        DialogService::actual().mensaje(QStringLiteral("Debe seleccionar una Divisa."), TipoMensaje::Advertencia);
        cbDivisas->setFocus();
        return;
    }
    Nuevo();
    edDenominacion->setFocus();
}

// The form has no linked field for the currency, so it is written here; without it the new record
// would not belong to the currency being filtered.
void TfrmDenomin::nuevoRegistro()
{
    tabla().setValue(kDivisa, divisaElegida());
    tabla().setValue(kPaquete, false);
}

void TfrmDenomin::grdDenominDblClick()
{
    // An empty table has nothing to flip, unless a first record is being entered.
    if (tabla().isEmpty() && !editando())
        return;
    chPaquete->setChecked(!chPaquete->isChecked());
    marcaCambio();
}

QString TfrmDenomin::preguntaBorrado()
{
    const bool paquete = tabla().boolean(kPaquete);
    // The currency's name is what follows the first ") " of the list text: "(USD) Dólar" gives
    // "Dólar", and a later ") " in the name is kept. The amount has two decimals, so 500 reads
    // 500.00.
    return QStringLiteral("¿ Esta seguro de querer borrar \r") +
           (paquete ? QStringLiteral("el Paquete de: ") : QStringLiteral("la Denominación de: ")) +
           QString::number(tabla().number(QStringLiteral("Denominacion")), 'f', 2) +
           QStringLiteral("\rpara la Divisa: ") + cbDivisas->currentText().section(QStringLiteral(") "), 1) +
           QStringLiteral(" ?");
}
