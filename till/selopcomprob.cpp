/*
 * Lets the user gather one day's buy or sell operations into a single CFDI voucher and hands it to
 * an external generator through two database tables. The base class keeps the pending and chosen
 * lists; this window supplies the type, the day's load, the totals and the generation. The first
 * show checks the issuer's data and the generator programs, then queues the first load; changing
 * the type loads again. The generation runs in a fixed order: date check, receiver, confirmation,
 * temporary concepts, claim on the hand-over tables, their filling, the generator, its answer, the
 * mail and the cleaning up.
 */
#include "till/selopcomprob.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/redondeo.h"
#include "till/validacompra.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shown both when the window cannot open and when the hand-over tables cannot be claimed, so the
// wording has to suit either moment.
const QString kOtraPersona =
    QStringLiteral("Otra Persona no permite utilizar\resta opción por el momento.\r\rDeberá intentarlo mas tarde.");
// Begins with two line breaks because it is appended to the text that gives the cause; it is not
// meant to stand alone.
const QString kNoPodra = QStringLiteral("\r\rNo podrá utilizar esta opción hasta que se haya corregido el problema.");
const QString kSoporte = QStringLiteral("Cierre la ventana de Generación de CFDI y vuelva a intentarlo. Si el problema "
                                        "persiste contacte con Soporte Técnico.");

QString moneda(double valor)
{
    return QStringLiteral("$") + QLocale(QLocale::English).toString(valor, 'f', 2);
}

} // namespace

// The base is built before the radio buttons exist, so the type goes to it as a literal "C" and
// not through tipo(). It has to agree with the button checked below, optCompra.
TfrmSelOpComprob::TfrmSelOpComprob(QWidget *owner) : SeleccionOperaciones(*dmMain(), QStringLiteral("C"), false, owner)
{
    setObjectName(QStringLiteral("frmSelOpComprob"));
    setWindowTitle(QStringLiteral("Generación de CFDI de Compra / Venta de Divisas"));
    btImprimir->setText(QStringLiteral("&Generar el CFDI..."));
    auto *tipos = new QHBoxLayout;
    optCompra = new QRadioButton(QStringLiteral("&1 Compra"), this);
    optCompra->setObjectName(QStringLiteral("optCompra"));
    optVenta = new QRadioButton(QStringLiteral("&2 Venta"), this);
    optVenta->setObjectName(QStringLiteral("optVenta"));
    // Checked before the signal is connected, so building the window neither sets the type again
    // nor starts a load.
    optCompra->setChecked(true);
    tipos->addWidget(optCompra);
    tipos->addWidget(optVenta);
    tipos->addStretch();
    cuerpo()->addLayout(tipos);
    // One connection is enough: the two buttons share a parent and exclude each other, so choosing
    // either one toggles optCompra exactly once. Connecting optVenta as well would load the lists
    // twice per change.
    connect(optCompra, &QRadioButton::toggled, this, [this](bool) {
        listas().ponTipo(tipo());
        // Before the first show there is no date or permission in place yet, so a change of type
        // is just noted in the lists.
        if (m_mostrada)
            CargaOperaciones();
    });

    auto *pie = new QHBoxLayout;
    pie->addWidget(new QLabel(QStringLiteral("Total Importe:"), this));
    txTotImp = new QLabel(this);
    txTotImp->setObjectName(QStringLiteral("txTotImp"));
    txTotImp->setMinimumWidth(120);
    txTotImp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pie->addWidget(txTotImp);
    pie->addStretch();
    pie->addWidget(btImprimir);
    pie->addWidget(btCerrar);
    // The cast depends on the base having installed a QVBoxLayout as the dialog's main layout;
    // changing that there breaks this line without a compile error.
    static_cast<QVBoxLayout *>(layout())->addLayout(pie);

    for (QWidget *w :
         std::initializer_list<QWidget *>{btAdd, btAll, btQuitar, btQuitAll, btImprimir, grdMovtos, grdSel})
        w->setProperty("tag", 3);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmSelOpComprob::btImprimirClick);
    // Enter in the date passes the focus on to btAll, which also makes the field lose it. With the
    // button hidden or disabled the focus stays where it is.
    connect(edFecha, &QLineEdit::returnPressed, this, [this] {
        if (btAll->isVisible() && btAll->isEnabled())
            btAll->setFocus();
    });
}

// Read from the button each time instead of being stored, so the load, the messages and the
// voucher cannot disagree with what is on screen. "C" is a buy, "V" a sell.
QString TfrmSelOpComprob::tipo() const
{
    return optCompra->isChecked() ? QStringLiteral("C") : QStringLiteral("V");
}

// A show event can come more than once, for instance after the window was hidden, but the opening
// work must run once. The flag is raised before FormShow so that another show event arriving
// during its notices does not start it again.
void TfrmSelOpComprob::showEvent(QShowEvent *event)
{
    SeleccionOperaciones::showEvent(event);
    if (!m_mostrada) {
        m_mostrada = true;
        FormShow();
    }
}

// Checks the issuer's data first and the generator programs second, and tells just the first
// problem found. FaltaDatoEmisor answers with the text of what is missing, so an empty text means
// that nothing is.
bool TfrmSelOpComprob::ValidaDatosCFDI()
{
    const QString falta = EntregaFactura::FaltaDatoEmisor(m_dm);
    if (!falta.isEmpty()) {
        AvisosCaja::Control(falta + kNoPodra);
        return false;
    }
    if (!EntregaFactura::ExistenProgramas()) {
        AvisosCaja::Control(QStringLiteral("No es posible cargar las funciones para el control de CFDI.\r\rFavor de "
                                           "consultar con Soporte Técnico.") +
                            kNoPodra);
        return false;
    }
    return true;
}

void TfrmSelOpComprob::FormShow()
{
    if (!ValidaDatosCFDI()) {
        // This runs inside the show event, and under exec() the dialog's own loop starts after the
        // show. The zero timer puts the rejection off until that loop is running and can be ended
        // by it.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    // A folio of -1 means that there is none; the text about the receipts tests for it later.
    m_numero = 0;
    m_primero = m_ultimo = -1;
    m_total = 0;
    if (m_dm.BorraEnvioInfo()) { // true: it failed
        AvisosCaja::Control(kOtraPersona);
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    ponFecha(QDate::currentDate());
    m_dm.AplicaNivelAcceso(this, m_dm.NivelEmpActual);
    optCompra->setFocus();
    // Queued so that the show event ends first and the load runs from the event loop. The radio
    // button handler calls the same reload directly, as by then the window is already up.
    QMetaObject::invokeMethod(
        this, [this] { CargaOperaciones(); }, Qt::QueuedConnection);
}

// Type and date are read at the moment of the call, so a reload picks up whatever the user last
// set. The result code goes back to the base unchanged.
int TfrmSelOpComprob::cargaDia()
{
    return m_dm.CargaOperacionesDia(-1, tipo(), fecha(), QString(), QStringLiteral("*.*"), false, true);
}

// Recomputes count, first and last folio and sum from zero, so it can be called any number of
// times. While m_masivo is set the old values stay, and a call is needed once it is cleared. First
// and last follow the order of the list, not the size of the folio: rows 12, 15 and 20 with
// amounts 100, 50.5 and 25 give 3, 12, 20 and "$175.50".
void TfrmSelOpComprob::CalculaTotales()
{
    if (m_masivo)
        return;
    m_numero = 0;
    m_primero = m_ultimo = -1;
    m_total = 0;
    if (listas().seleccionadas().isOpen())
        for (const QVariantMap &f : listas().elegidas()) {
            // The comparison sees the count before it is raised, so it holds for the first row
            // alone.
            if (m_numero++ == 0)
                m_primero = f.value(QStringLiteral("Folio")).toInt();
            m_ultimo = f.value(QStringLiteral("Folio")).toInt();
            m_total += ListasFactura::importeDe(f);
        }
    txTotImp->setText(moneda(m_total));
}

QString TfrmSelOpComprob::noEncontrado(int folio) const
{
    return QStringLiteral("La Operación No. %1 de %2\rno se encuentra en la lista.")
        .arg(folio)
        .arg(tipo() == u"C" ? QStringLiteral("Compra") : QStringLiteral("Venta"));
}

// With operations already chosen the next step is to generate; with none, it is to try the other
// type. btCerrar stands in when the preferred control is disabled, because a disabled widget
// cannot take the focus.
QWidget *TfrmSelOpComprob::focoSinPendientes()
{
    // isOpen() comes first so that a list not yet opened counts as empty without being asked for
    // its rows.
    const bool conElegidas = listas().seleccionadas().isOpen() && !listas().seleccionadas().isEmpty();
    if (conElegidas)
        return btImprimir->isEnabled() ? static_cast<QWidget *>(btImprimir) : btCerrar;
    QRadioButton *otro = optCompra->isChecked() ? optVenta : optCompra;
    return otro->isEnabled() ? static_cast<QWidget *>(otro) : btCerrar;
}

// Writes each chosen row to tTempConcCFDI and builds the matching concept for the voucher in the
// same pass, so both hold the same figures. The table must be emptied beforehand, as the caller
// does. On a database error it stops at that row: the rows before it stay in the table and
// `conceptos` is incomplete, so the caller must not use it after a false.
bool TfrmSelOpComprob::GrabaConceptosTemporales(const QList<QVariantMap> &filas,
                                                QList<EntregaFactura::ConceptoCFDI> &conceptos)
{
    const db::Database trans = m_dm.dbTrans();
    const QString palabra = tipo() == u"C" ? QStringLiteral("Compra ") : QStringLiteral("Venta ");
    try {
        for (const QVariantMap &f : filas) {
            EntregaFactura::ConceptoCFDI c;
            c.folio = f.value(QStringLiteral("Folio")).toInt();
            c.cantidad = f.value(QStringLiteral("Cantidad")).toDouble();
            c.cotizacion = f.value(QStringLiteral("Cotizacion")).toDouble();
            c.importe = ListasFactura::importeDe(f);
            trans.exec(QStringLiteral("INSERT INTO tTempConcCFDI (NumEmp, NumeroDivisa, Folio, Cantidad, "
                                      "PrecioUnitario, Importe) VALUES (?, ?, ?, ?, ?, ?)"),
                       {m_dm.EmpresaActiva, f.value(QStringLiteral("NumeroDivisa")).toInt(), c.folio, c.cantidad,
                        c.cotizacion, c.importe},
                       QStringLiteral("tTempConcCFDI"));
            // The currency name comes from the main database, not from the one that received the
            // row. It is trimmed so that padding does not reach the voucher: "Euro  " on a buy
            // gives "Compra Euro".
            c.descripcion =
                palabra + m_dm.dbMain()
                              .scalar(QStringLiteral("SELECT Divisa FROM tDivisas WHERE NumeroDivisa = ?"),
                                      {f.value(QStringLiteral("NumeroDivisa")).toInt()}, QStringLiteral("tDivisas"))
                              .toString()
                              .trimmed();
            conceptos << c;
        }
    } catch (const db::DbError &e) {
        AvisosCaja::Advertencia(QStringLiteral("DbError\rSe presentó el siguiente error: \"%1\" al añadir conceptos "
                                               "a la factura. ")
                                    .arg(QString::fromUtf8(e.what())) +
                                kSoporte);
        return false;
    }
    return true;
}

// Fills tConFact with one row per concept, emptying it first so that nothing of an earlier voucher
// is mixed in. It stops at the first row that fails and leaves the rows already written; the
// caller empties the table then.
bool TfrmSelOpComprob::LlenaDatosCFDI(const db::Database &bd, const EntregaFactura::RCR_DatosCFDI &datos)
{
    if (!EntregaFactura::BorraTabla(bd, QStringLiteral("tConFact")))
        return false;
    for (const EntregaFactura::ConceptoCFDI &c : datos.conceptos) {
        try {
            EntregaFactura::InsertaFila(bd, QStringLiteral("tConFact"),
                                        EntregaFactura::FilaConcepto(c, datos.global()));
        } catch (const db::DbError &e) {
            AvisosCaja::Advertencia(QStringLiteral("Fallo la inserccion de Conceptos InsertaConceptos ") +
                                    QString::fromUtf8(e.what()));
            return false;
        }
    }
    return true;
}

void TfrmSelOpComprob::btImprimirClick()
{
    // Type and rows are copied at the start, so the voucher is built from one fixed selection
    // through all the dialogs that follow.
    const QString tipoOp = tipo();
    const QString palabra = tipoOp == u"C" ? QStringLiteral("Compra") : QStringLiteral("Venta");
    const QList<QVariantMap> filas = listas().seleccionadas().isOpen() ? listas().elegidas() : QList<QVariantMap>();
    if (!checaFechaGeneracion(int(filas.size()), QStringLiteral("Comprobantes")))
        return;
    if (filas.isEmpty()) {
        AvisosCaja::Advertencia(QStringLiteral("No hay Operaciones de %1 seleccionadas para registrar.").arg(palabra));
        if (btAll->isEnabled())
            btAll->setFocus();
        else if (QWidget *foco = focoSinPendientes())
            foco->setFocus();
        return;
    }
    // The generator's wait processes events, and a second click could otherwise start another
    // generation inside this one. The former state is kept, rather than assuming the button was
    // enabled.
    const bool habilitado = btImprimir->isEnabled();
    btImprimir->setEnabled(false);
    const auto restablece = [&] { btImprimir->setEnabled(habilitado); };
    CalculaTotales();

    EntregaFactura::DatosComprobante d;
    d.tipo = tipoOp;
    d.fecha = fecha();
    // Several operations are proposed for the general public. A single one proposes its own
    // customer and carries over its AfectaCaja.
    d.claveReceptor = EntregaFactura::kPublicoGeneral;
    if (filas.size() == 1) {
        d.claveReceptor = filas.first().value(QStringLiteral("ClaveCliente")).toString();
        d.afectaCaja = filas.first().value(QStringLiteral("AfectaCaja")).toBool();
    }
    // Cancelling here leaves no trace, since no table has been written yet.
    if (const auto &elige = EnlacesFacturacion::actuales().eligeReceptor) {
        const std::optional<QString> elegido = elige(this, d.claveReceptor, d.fecha);
        if (!elegido) {
            restablece();
            return;
        }
        d.claveReceptor = *elegido;
    }
    bool existe = false;
    QString nombre;
    const QString falta = EntregaFactura::FaltaDatoReceptor(m_dm, d.claveReceptor, existe, nombre);
    if (!existe) {
        restablece();
        return;
    }
    if (!falta.isEmpty()) {
        AvisosCaja::Control(QStringLiteral("No es posible registrar un Comprobante porque el Usuario: \r") + nombre +
                            u'\r' + falta +
                            QStringLiteral("\r\rDeberá actualizar sus datos y volver a seleccionarlo."));
        // The generation does not resume after the customer's data are completed; the user has to
        // press the button again.
        if (const auto &abre = EnlacesFacturacion::actuales().abreCliente)
            abre(this, d.claveReceptor);
        restablece();
        return;
    }
    const QString correos = EntregaFactura::CorreosReceptor(m_dm, d.claveReceptor);

    QString fechaLarga;
    m_dm.DameFechaLarga(fechaLarga, d.fecha);
    // m_primero was set by CalculaTotales above, so with one row it is that row's folio.
    const QString pregunta =
        (filas.size() == 1
             ? QStringLiteral("Se va a generar el Comprobante del Folio: %1 de %2\rdel ").arg(m_primero).arg(palabra)
             : QStringLiteral("Se va a generar el Comprobante de las Operaciones de %1\rdel ").arg(palabra)) +
        fechaLarga + QStringLiteral("\r\r¿Desea continuar con el proceso?");
    if (!AvisosCaja::Pregunta(pregunta)) {
        restablece();
        return;
    }
    // Folios 12 and 12 give "en el Recibo 12"; 12 and 20 give "dentro de los Recibos del 12 al
    // 20", a range that may include receipts not chosen.
    d.textoRecibos =
        m_primero < 0 ? QString()
        : m_primero == m_ultimo
            ? QStringLiteral("Operación registrada en el Recibo %1").arg(m_primero)
            : QStringLiteral("Operaciones registradas dentro de los Recibos del %1 al %2").arg(m_primero).arg(m_ultimo);
    const QString clase = palabra + QStringLiteral(" de Divisas");

    if (m_dm.BorraTempConcCFDI()) { // true: it failed
        AvisosCaja::Advertencia(QStringLiteral("DbError\rLa tabla \"tTempConcCFDI presentó el siguiente error: ") +
                                QStringLiteral("no se pudo vaciar. ") + kSoporte);
        return;
    }
    // Fills d.conceptos, so it has to come before PonDatosEmisor, which builds the voucher from
    // `d`.
    if (!GrabaConceptosTemporales(filas, d.conceptos))
        return;

    const db::Database bd = m_dm.dbMain();
    // The hand-over tables are claimed until they are emptied again: a second computer that
    // generated meanwhile would empty and rewrite this voucher under the running generator.
    EntregaFactura::UsoEntrega uso(bd, m_dm.NombreComputadora);
    if (!uso.toma()) {
        AvisosCaja::Control(kOtraPersona);
        restablece();
        return;
    }
    // The next folio is asked for once the user has confirmed and the claim is held, so a
    // cancelled attempt does not ask for one.
    const EntregaFactura::RCR_DatosCFDI datos =
        EntregaFactura::PonDatosEmisor(m_dm, d, EntregaFactura::DameSigFolio(bd, m_dm.EmpresaActiva, tipoOp));
    bool exito = EntregaFactura::BorraTabla(bd, QStringLiteral("tStrucFact"));
    // The call stands to the left of && so that this table is emptied even when the first one
    // failed.
    exito = EntregaFactura::BorraTabla(bd, QStringLiteral("tConFact")) && exito;
    if (!LlenaDatosCFDI(bd, datos)) {
        AvisosCaja::Advertencia(QStringLiteral("Fallo la construccion de conceptos"));
        EntregaFactura::BorraTabla(bd, QStringLiteral("tConFact"));
        return;
    }
    // The generator reads its work from the tables, so it is run only if the structure row was
    // written. Otherwise `resultado` keeps its initial state and the failure message follows.
    bool grabada = false;
    try {
        EntregaFactura::InsertaFila(bd, QStringLiteral("tStrucFact"),
                                    EntregaFactura::FilaEstructura(m_dm.EmpresaActiva, datos));
        grabada = true;
    } catch (const db::DbError &e) {
        m_dm.MuestraErrorBD(e, QStringLiteral("tStrucFact"));
        exito = false;
    }
    EntregaFactura::ResultadoCFDI resultado;
    if (grabada) {
        QCoreApplication::processEvents();
        QElapsedTimer renovado;
        renovado.start();
        // The callback keeps the window painting and renews the claim when more than a minute has
        // passed: a call at 59 seconds does nothing, one at 61 renews and restarts the count.
        const bool iniciado = EntregaFactura::EjecutaGenerador([&] {
            QCoreApplication::processEvents();
            if (renovado.elapsed() > 60000) {
                uso.renueva();
                renovado.restart();
            }
            return true;
        });
        QCoreApplication::processEvents();
        // A generator that never started wrote no answer: the row read would be our own.
        if (iniciado)
            resultado = EntregaFactura::LeeResultadoCFDI(bd);
        // Replaces the earlier value instead of combining with it: once the generator has been
        // tried, its answer alone decides.
        exito = resultado.hayFila && resultado.exito;
    }

    bool correoFallo = false;
    const QString nombreArchivo = datos.campos.value(QStringLiteral("sNombreArchXLM")).toString();
    // The mail goes out after the CFDI exists, so its failure adds a line to the success message
    // and does not turn it into an error. A receiver with no addresses is not reported as a
    // failure.
    if (exito && !correos.isEmpty())
        correoFallo = EnviaCFDIPorCorreo(correos, m_dm.RutaArchivosCFDI + u'/' + nombreArchivo,
                                         datos.campos.value(QStringLiteral("bTimbrar")).toBool(),
                                         clase + QStringLiteral(", ") +
                                             datos.campos.value(QStringLiteral("sObservaciones")).toString(),
                                         datos.campos.value(QStringLiteral("sReNombre")).toString());
    if (exito)
        DialogService::actual().mensaje(
            QStringLiteral("Se generó correctamente el CFDI de\r") + clase +
                QStringLiteral("\r\rSi necesita cancelarlo deberá utilizar la opción:\r\"Cancelación de CFDI\"\rdel "
                               "Menú \"Procesos\".") +
                (correoFallo ? QStringLiteral("\r\rLa copia del CFDI no se pudo enviar por mail.") : QString()),
            TipoMensaje::Informacion);
    else
        DialogService::actual().mensaje(
            QStringLiteral("Asegurese de ejecutar Tavrin con permisos de administrador \r") + resultado.textoError() +
                QStringLiteral("\r\rSi el problema persiste contacte con Soporte "
                               "Técnico.\r\rNo se generó el CFDI."),
            TipoMensaje::Informacion);
    // Success and failure both come through here. The lists are loaded again, and the hand-over
    // tables are emptied last, after the answer has been read.
    m_dm.BorraTempConcCFDI();
    restablece();
    CargaOperaciones();
    EntregaFactura::BorraTabla(bd, QStringLiteral("tStrucFact"));
    EntregaFactura::BorraTabla(bd, QStringLiteral("tConFact"));
}

// True means that the mail was NOT sent, the same sense as enviaCorreo, whose result is returned
// as it is. `archivoBase` is the path without extension.
bool TfrmSelOpComprob::EnviaCFDIPorCorreo(const QString &correos, const QString &archivoBase, bool timbrado,
                                          const QString &concepto, const QString &receptor)
{
    const Preferencias &p = m_dm.Pref;
    // With any of the three mail settings empty no sending is tried, and the user learns of it
    // through the same notice as a failed one.
    if (p.DirMail.isEmpty() || p.SMTPDir.isEmpty() || p.PassFrom.isEmpty())
        return true;
    const auto &envia = EnlacesFacturacion::actuales().enviaCorreo;
    if (!envia)
        return true;
    // One reading of the clock serves both date and time, so they cannot fall on either side of
    // midnight.
    const QDateTime ahora = QDateTime::currentDateTime();
    QStringList cuerpo = {QStringLiteral("Se adjunta información de CFDI."),
                          QString(),
                          QStringLiteral("Empresa: ") + m_dm.NombreEmpresaActiva,
                          QStringLiteral("No. de Sucursal: %1").arg(m_dm.EmpresaActiva),
                          QString(),
                          QStringLiteral("Fecha: ") + ahora.date().toString(QStringLiteral("dd/MM/yyyy")) +
                              QStringLiteral(", Hora: ") + ahora.time().toString(QStringLiteral("HH:mm:ss")),
                          QString(),
                          QStringLiteral("Generado por: ") + m_dm.ClaveEmpActual,
                          QString(),
                          QStringLiteral("Receptor: ") + receptor,
                          QString(),
                          QStringLiteral("Concepto: ") + concepto};
    if (!timbrado)
        cuerpo << QString() << QStringLiteral("*Solo archivo XML no Timbrado.");
    // The PDF is attached only to a stamped voucher: base "x/A12" gives "x/A12.xml" and
    // "x/A12.pdf", while an unstamped one sends the XML with an empty second attachment.
    return envia(QStringLiteral("Enviando Mail con Información de CFDI."), p.DirMail, p.SMTPDir, p.PassFrom, correos,
                 QStringLiteral("Tavrin - Generación de CFDI."), archivoBase + QStringLiteral(".xml"),
                 timbrado ? archivoBase + QStringLiteral(".pdf") : QString(), cuerpo);
}
