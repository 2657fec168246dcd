/*
 * Lets the user turn chosen income entries of one day into a commission invoice, registers it and
 * prints it. The base class supplies the lists, the grids and the buttons, and this class fills
 * its hooks and adds the totals block. On first show the date is set and the load of the day is
 * queued; the chosen rows then pass through entradas() to the FacturaComisiones functions, both
 * for the totals on screen and for the final registration. genera() runs the checks, the question,
 * the registration, the printing and the reload in that order. Printing reads the stored invoice
 * back from the database, so it can only follow a successful registration.
 */
#include "till/selopfactura.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/entradassalidas.h"
#include "shell/mensaje.h"
#include "till/entregafactura.h"
#include "till/recibos.h"
#include "till/validacompra.h"

#include "core/redondeo.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// English locale whatever the system uses, so 1234.5 gives "$1,234.50" on screen and on the
// printed invoice.
QString moneda(double valor)
{
    return QStringLiteral("$") + QLocale(QLocale::English).toString(valor, 'f', 2);
}

} // namespace

// The tax rate is copied from the preferences here, once; totals, registration and printing all
// use this copy, so a preference changed while the window lives has no effect on it.
TfrmSelOpFactura::TfrmSelOpFactura(QWidget *owner) : SeleccionOperaciones(*dmMain(), QStringLiteral("I"), true, owner)
{
    setObjectName(QStringLiteral("frmSelOpFactura"));
    m_tasa = m_dm.Pref.IVA;
    setWindowTitle(QStringLiteral("Generación e Impresión de Factura de Comisiones del Día"));
    grdSel->setObjectName(QStringLiteral("grdTemp"));
    btImprimir->setText(QStringLiteral("Generar e &Imprimir Comprobante"));

    auto *totales = new QGridLayout;
    labSubTotal = new QLabel(QStringLiteral("SubTotal:"), this);
    txSubTotal = new QLabel(this);
    labIVA = new QLabel(this);
    txIVA = new QLabel(this);
    labTotal = new QLabel(QStringLiteral("Total:"), this);
    txTotal = new QLabel(this);
    int fila = 0;
    for (auto [etiqueta, valor] : {std::pair{labSubTotal, txSubTotal}, {labIVA, txIVA}, {labTotal, txTotal}}) {
        valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valor->setMinimumWidth(120);
        totales->addWidget(etiqueta, fila, 0, Qt::AlignRight);
        // The row advances only after the value is placed, so a label and its value share one row
        // of the grid.
        totales->addWidget(valor, fila++, 1);
    }
    auto *botones = new QHBoxLayout;
    botones->addLayout(totales);
    botones->addStretch();
    botones->addWidget(btImprimir);
    botones->addWidget(btCerrar);
    // The cast relies on the base constructor having installed a QVBoxLayout; another layout type
    // there would make this call undefined.
    static_cast<QVBoxLayout *>(layout())->addLayout(botones);

    for (QWidget *w :
         std::initializer_list<QWidget *>{btAdd, btAll, btQuitar, btQuitAll, btImprimir, grdMovtos, grdSel})
        w->setProperty("tag", 2);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmSelOpFactura::btImprimirClick);
    // Enter in the date goes to the grid of movements, or to the close button while that grid is
    // disabled, since a disabled widget cannot take the focus.
    connect(edFecha, &QLineEdit::returnPressed, this,
            [this] { (grdMovtos->isEnabled() ? static_cast<QWidget *>(grdMovtos) : btCerrar)->setFocus(); });
}

// A dialog receives a show event each time it reappears. The flag keeps the preparation to the
// first one, so a later show does not put the date back to today or load the lists again.
void TfrmSelOpFactura::showEvent(QShowEvent *event)
{
    SeleccionOperaciones::showEvent(event);
    if (!m_mostrada) {
        m_mostrada = true;
        FormShow();
    }
}

void TfrmSelOpFactura::FormShow()
{
    m_totales = {};
    labIVA->setText(m_dm.Pref.NombIVA + u':');
    // With a rate of 0 the subtotal and tax rows disappear and only the total remains, because
    // without tax the three would say the same thing twice.
    for (QWidget *w : std::initializer_list<QWidget *>{labSubTotal, txSubTotal, labIVA, txIVA})
        w->setVisible(m_tasa > 0);
    if (m_dm.BorraEnvioInfo()) { // true: it failed
        AvisosCaja::Control(QStringLiteral(
            "Otra Persona no permite utilizar\resta opción por el momento.\r\rDeberá intentarlo mas tarde."));
        // Still inside the show event at this point: the rejection waits for the next turn of the
        // event loop, so the dialog finishes showing before it is dismissed. Returning here also
        // keeps the load from being queued.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    ponFecha(QDate::currentDate());
    m_dm.AplicaNivelAcceso(this, m_dm.NivelEmpActual);
    btAll->setFocus();
    // Queued so the load starts after the show event has returned. By then ponFecha has set the
    // day that cargaDia reads through fecha().
    QMetaObject::invokeMethod(
        this, [this] { CargaOperaciones(); }, Qt::QueuedConnection);
}

int TfrmSelOpFactura::cargaDia()
{
    return DataMain::CargaEntradasSalidas(m_dm, -1, true, fecha(), false, true, false, false);
}

// Copies the chosen rows into plain structures, so later steps do not depend on the work list
// staying as it is. A list that is not open gives an empty result, which callers treat as nothing
// chosen. Fields are looked up by name, and a name absent from the row yields 0 or an empty value
// without any error, so a renamed column must be changed here too.
QList<FacturaComisiones::Entrada> TfrmSelOpFactura::entradas()
{
    QList<FacturaComisiones::Entrada> lista;
    if (!listas().seleccionadas().isOpen())
        return lista;
    for (const QVariantMap &f : listas().elegidas()) {
        FacturaComisiones::Entrada e;
        e.numEmp = f.value(QStringLiteral("NumEmp")).toInt();
        e.folio = f.value(QStringLiteral("Folio")).toInt();
        e.numeroDivisa = f.value(QStringLiteral("NumeroDivisa")).toInt();
        e.claveConcepto = f.value(QStringLiteral("ClaveConcepto")).toString();
        e.cantidad = f.value(QStringLiteral("Cantidad")).toDouble();
        e.cotizacion = f.value(QStringLiteral("Cotizacion")).toDouble();
        e.fecha = f.value(QStringLiteral("Fecha")).toDate();
        e.hora = f.value(QStringLiteral("Hora")).toTime();
        e.claveCliente = f.value(QStringLiteral("ClaveCliente")).toString();
        lista << e;
    }
    return lista;
}

// Does nothing while m_masivo is set, which spares a full recalculation per row during a bulk
// move. Until the next call after the flag is cleared, m_totales and the labels keep their earlier
// figures.
void TfrmSelOpFactura::CalculaTotales()
{
    if (m_masivo)
        return;
    m_totales = FacturaComisiones::CalculaTotales(entradas(), m_tasa);
    txSubTotal->setText(moneda(m_totales.neto));
    txIVA->setText(moneda(m_totales.impuesto));
    txTotal->setText(moneda(m_totales.bruto));
}

QString TfrmSelOpFactura::noEncontrado(int folio) const
{
    return QStringLiteral("La Operación No. %1 de Ingreso\rno se encuentra en la lista.").arg(folio);
}

// The print button gets the focus only when something is chosen and the button is enabled; in the
// other cases it goes to the close button.
QWidget *TfrmSelOpFactura::focoSinPendientes()
{
    const bool conElegidas = listas().seleccionadas().isOpen() && !listas().seleccionadas().isEmpty();
    return conElegidas && btImprimir->isEnabled() ? static_cast<QWidget *>(btImprimir) : btCerrar;
}

// Every exit before the registration leaves the database register untouched and the selection as
// it was, so the user can correct something and try again. From the moment the button is disabled,
// each return has to call restablece() first or the button stays dead.
void TfrmSelOpFactura::genera()
{
    const QList<FacturaComisiones::Entrada> elegidas = entradas();
    if (!checaFechaGeneracion(int(elegidas.size()), QStringLiteral("Facturas")))
        return;
    if (elegidas.isEmpty()) {
        AvisosCaja::Advertencia(QStringLiteral("No hay Operaciones seleccionadas para registrar."));
        // Focus is offered to the add-all button only when the pending list is empty and the
        // button is enabled.
        if (listas().pendientes().isEmpty() && btAll->isEnabled())
            btAll->setFocus();
        return;
    }
    // The earlier state is remembered instead of assuming true, so restoring never enables a
    // button that was disabled before. Disabling it stops a second click from starting another
    // invoice while this one is under way.
    const bool habilitado = btImprimir->isEnabled();
    btImprimir->setEnabled(false);
    const auto restablece = [&] { btImprimir->setEnabled(habilitado); };
    // Brings m_totales in line with the current selection, because the question below takes its
    // folio from it.
    CalculaTotales();

    // One operation proposes its own client. Several operations, or a single one without a client,
    // propose the general public: two entries of the same client still give kPublicoGeneral.
    QString receptor = elegidas.size() == 1 ? elegidas.first().claveCliente : QString();
    if (receptor.isEmpty())
        receptor = EntregaFactura::kPublicoGeneral;
    // The chooser is an optional link. When it is installed its answer replaces the proposal, and
    // no answer means the user gave up; when it is not, the proposal stands.
    if (const auto &elige = EnlacesFacturacion::actuales().eligeReceptor) {
        const std::optional<QString> elegido = elige(this, receptor, fecha());
        if (!elegido) {
            restablece();
            return;
        }
        receptor = *elegido;
    }
    bool existe = false;
    QString nombre;
    // Fills existe and nombre; only a receiver that does not exist stops the process here.
    EntregaFactura::FaltaDatoReceptor(m_dm, receptor, existe, nombre);
    if (!existe) {
        restablece();
        return;
    }
    QString fechaLarga;
    m_dm.DameFechaLarga(fechaLarga, fecha());
    const QString pregunta =
        (elegidas.size() == 1
             ? QStringLiteral("Se va a generar la Factura del Folio: %1\rdel ").arg(m_totales.primerFolio)
             : QStringLiteral("Se va a generar la Factura de las Operaciones\rdel ")) +
        fechaLarga + QStringLiteral("\r\r¿Desea continuar con el proceso?");
    if (!AvisosCaja::Pregunta(pregunta)) {
        restablece();
        return;
    }

    TfrmMensaje *progreso = frmMensaje();
    progreso->MuestraMensaje(QStringLiteral("Agrupando Conceptos..."));
    int folio = 0;
    try {
        // The callback shows each progress text that Registra reports. A database error hides the
        // progress window before the message appears, and names tFacturas when the error carries
        // no table of its own.
        folio = FacturaComisiones::Registra(m_dm, {fecha(), receptor, m_tasa, elegidas},
                                            [progreso](const QString &t) { progreso->PonMensaje(t); });
    } catch (const db::DbError &e) {
        progreso->hide();
        m_dm.MuestraErrorBD(e, e.table().isEmpty() ? QStringLiteral("tFacturas") : e.table());
        restablece();
        return;
    }
    m_dm.BorraEnvioInfo();
    progreso->PonMensaje(QStringLiteral("Preparando Impresión..."));
    ImprimeFactura(QStringLiteral("F"), folio);
    // The invoice is passed on, by type and folio, only when the UseSQL preference is 1.
    if (m_dm.Pref.UseSQL == 1)
        m_dm.AgregaFacturaCentral(QStringLiteral("F"), folio);
    progreso->hide();
    DialogService::actual().mensaje(
        QStringLiteral("Se generó e imprimió correctamente la Factura.\r\rSi necesita cancelarla deberá utilizar la "
                       "opción:\r\"Re-Impresión y/o Cancelación de Comprobantes Oficiales\"\rdel Menú \"Procesos\"."),
        TipoMensaje::Informacion);
    // Loads the day again so the lists show the state after the registration instead of the rows
    // just invoiced from memory.
    CargaOperaciones();
    restablece();
    btCerrar->setFocus();
}

// Builds the printed form only from stored rows, apart from the labels and the tax switch, which
// come from the preferences. Both queries bind the same key list, so their placeholders must stay
// in the order company, type, folio.
bool TfrmSelOpFactura::ImprimeFactura(const QString &tipo, int folio)
{
    const db::Database bd = m_dm.dbMain();
    ImpresoraRecibos::Comprobante c;
    c.numero = 16;
    c.porOmision = QStringLiteral("FACTU100.RPT");
    c.titulo = QStringLiteral("Factura");
    QString cliente, fechaTxt, observaciones;
    double subTotal = 0, impuesto = 0;
    // The company is part of the selection: every company numbers its own invoices.
    const QVariantList clave{m_dm.EmpresaActiva, tipo, folio};
    // The left join keeps the invoice even when its client has no row in tCliente; the client
    // fields are then simply blank.
    bd.forEach(
        QStringLiteral("SELECT f.Fecha, f.SubTotal, f.ImpImpuesto, f.Observaciones, c.Nombre, "
                       "c.ApellidoPaterno, c.ApellidoMaterno, c.RFC, c.Domicilio, c.NumExt, c.Colonia "
                       "FROM tFacturas f LEFT JOIN tCliente c ON c.NumEmp = f.NumEmp AND "
                       "c.ClaveCliente = f.ClaveCliente WHERE f.NumEmp = ? AND f.Tipo = ? AND f.Folio = ?"),
        clave,
        [&](const QSqlQuery &q) {
            // The first ten characters hold the ISO date, so a time part stored after it does not
            // spoil the parsing.
            fechaTxt =
                QDate::fromString(q.value(0).toString().left(10), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
            subTotal = q.value(1).toDouble();
            impuesto = q.value(2).toDouble();
            observaciones = q.value(3).toString();
            QStringList nombre;
            // Columns 4 to 6 are the name and the two surnames. Blank ones are left out, so a
            // client with one surname gets no double space.
            for (int i = 4; i < 7; ++i)
                if (!q.value(i).toString().trimmed().isEmpty())
                    nombre << q.value(i).toString().trimmed();
            cliente = nombre.join(u' ');
            c.valores.append({QStringLiteral("RFC"), q.value(7).toString()});
            c.valores.append({QStringLiteral("Domicilio"),
                              QStringList{q.value(8).toString().trimmed(), q.value(9).toString().trimmed(),
                                          q.value(10).toString().trimmed()}
                                  .join(u' ')
                                  .trimmed()});
        },
        QStringLiteral("tFacturas"));
    bd.forEach(
        QStringLiteral("SELECT Cantidad, Concepto, PUnitario, Importe FROM tPartFactura WHERE NumEmp = ? "
                       "AND Tipo = ? AND Folio = ? ORDER BY Posicion"),
        clave,
        [&](const QSqlQuery &q) {
            c.filas.append({{QStringLiteral("Cantidad"), q.value(0).toDouble()},
                            {QStringLiteral("Concepto"), q.value(1).toString()},
                            {QStringLiteral("PUnitario"), q.value(2).toDouble()},
                            {QStringLiteral("Importe"), q.value(3).toDouble()}});
        },
        QStringLiteral("tPartFactura"));
    // The total is worked out from the stored subtotal and tax and rounded to cents: 100.00 plus
    // 16.00 gives 116.00. The same number feeds the amount in words and the figure, so the two
    // cannot disagree.
    const double total = DataMain::Redondea(2, subTotal + impuesto);
    c.valores.append({QStringLiteral("Empresa"), QString()});
    c.valores.append({QStringLiteral("CantLetra"), m_dm.DameCantidadEnLetra(total)});
    c.valores.append(
        {QStringLiteral("RfcName"), m_dm.Pref.NombRFC.isEmpty() ? QStringLiteral("R.F.C.") : m_dm.Pref.NombRFC});
    c.valores.append(
        {QStringLiteral("IvaName"), m_dm.Pref.NombIVA.isEmpty() ? QStringLiteral("I.V.A.") : m_dm.Pref.NombIVA});
    c.valores.append({QStringLiteral("Folio"), QString::number(folio)});
    c.valores.append({QStringLiteral("Fecha"), fechaTxt});
    c.valores.append({QStringLiteral("Cliente"), cliente});
    // Without a tax rate both amounts print blank and only the total is seen, matching the rows
    // hidden on screen.
    c.valores.append({QStringLiteral("SubTotal"), m_tasa > 0 ? moneda(subTotal) : QString()});
    c.valores.append({QStringLiteral("Impuesto"), m_tasa > 0 ? moneda(impuesto) : QString()});
    c.valores.append({QStringLiteral("Total"), moneda(total)});
    c.valores.append({QStringLiteral("Observaciones"), observaciones});
    return ImpresoraRecibos::enUso().ImprimeComprobante(m_dm, c);
}
