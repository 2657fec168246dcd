/*
 * Gathers and checks the choices for tracing the currency of a closed day's sales, then runs the
 * report. Two radio buttons pick a sale's folio or a customer, and habilita leaves just the fields
 * of the chosen one enabled. btImprimirClick checks the dates, the close and the choice in that
 * order, stopping at the first refusal, before DescribeProcedencia builds the report that ejecuta
 * receives.
 */
#include "dayclose/relcxv.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "shell/apoyodialogos.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace ReportesPeriodo;

TfrmRelCxV::TfrmRelCxV(QWidget *parent)
    : TfrmVentanaPeriodo(parent, QStringLiteral("frmRelCxV"),
                         QStringLiteral("Procedencia de las Divisas, Comp./Entr. relacionadas con Ventas..."), false)
{
    rbFolio = new QRadioButton(QStringLiteral("Por No. de &Folio:"), this);
    rbFolio->setObjectName(QStringLiteral("rbFolio"));
    edFolio = new QLineEdit(this);
    edFolio->setObjectName(QStringLiteral("edFolio"));
    rbUsuario = new QRadioButton(QStringLiteral("Por &Usuario:"), this);
    rbUsuario->setObjectName(QStringLiteral("rbUsuario"));
    auto *grupo = new QButtonGroup(this);
    grupo->addButton(rbFolio);
    grupo->addButton(rbUsuario);
    datos->addWidget(rbFolio, 1, 0);
    datos->addWidget(edFolio, 1, 1);
    datos->addWidget(rbUsuario, 2, 0);
    creaBusqueda(2, QStringLiteral("Escriba la Identificación o el Apellido del Usuario para buscarlo"));
    chCotizacion = new QCheckBox(QStringLiteral("&1 Mostrar Cotización de Compra"), this);
    chCotizacion->setObjectName(QStringLiteral("chCotizacion"));
    principal->addWidget(chCotizacion);
    agregaBotones();
    // One connection is enough: the two buttons are exclusive, so rbFolio toggles on each change
    // between them.
    connect(rbFolio, &QRadioButton::toggled, this, &TfrmRelCxV::habilita);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmRelCxV::btImprimirClick);
    enterLleva(edFecIni, {chCotizacion});
    enterLleva(chCotizacion, {btImprimir});
}

// Runs at each showing, so the choice goes back to the folio. habilita is called by hand because
// setChecked emits toggled only when the state changes, and it comes before setFocus because a
// disabled field cannot take the focus.
void TfrmRelCxV::showEvent(QShowEvent *event)
{
    TfrmVentanaPeriodo::showEvent(event);
    cargaPrimerCliente();
    rbFolio->setChecked(true);
    habilita();
    edFolio->setFocus();
}

void TfrmRelCxV::habilita()
{
    const bool porFolio = rbFolio->isChecked();
    edFolio->setEnabled(porFolio);
    edBusca->setEnabled(!porFolio);
    btBusca->setEnabled(!porFolio);
}

void TfrmRelCxV::btImprimirClick()
{
    if (!validaFechas())
        return;
    TdmMain &dm = *dmMain();
    QDate fecha = VentanaDia::Lee(edFecIni);
    if (!fechaLaborable(fecha))
        return;
    const QString rechazo = RechazoSinCierre(dm, fecha);
    if (!rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        edFecIni->setFocus();
        return;
    }
    // Stays 0 for a report by customer. A typed folio must be above 0, so the two cannot be
    // confused, and DescribeProcedencia uses the same value as its switch.
    int folio = 0;
    if (rbFolio->isChecked()) {
        bool numero = false;
        folio = edFolio->text().trimmed().toInt(&numero);
        // toInt clears `numero` for an empty text or "12a", which gives the numeric message; "-5"
        // does parse and gets the other one.
        if (!numero || folio <= 0) {
            apoyo::advierte(numero ? QStringLiteral("El Folio debe ser mayor que 0.")
                                   : QStringLiteral("El Folio debe ser numérico."));
            edFolio->setFocus();
            return;
        }
    } else if (!hayClientes()) {
        apoyo::advierte(QStringLiteral("No existen Usuarios para mostrar el Reporte."));
        rbUsuario->setFocus();
        return;
    } else if (ClaveCliente.isEmpty()) {
        apoyo::advierte(QStringLiteral("Debe seleccionar un Usuario."));
        edBusca->setFocus();
        return;
    }
    try {
        if (folio > 0 && !VentaEnBalance(dm, fecha, folio)) {
            apoyo::advierte(QStringLiteral("El Folio de Venta no se encuentra en el Balance\rdel día: ") +
                            edFecIni->text() + QStringLiteral("."));
            edFolio->setFocus();
            return;
        }
        ejecuta(DescribeProcedencia(dm, fecha, edFecIni->text(), folio, ClaveCliente, chCotizacion->isChecked()));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
}
