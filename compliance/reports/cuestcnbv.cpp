/*
 * Runs the dialog that loads the operations of a date range, collects a purchase and a sale rate
 * for the currencies listed, and prints the result. The grid is a working copy: llenaCotizaciones
 * fills it from EstadisticaCNBV, grabaRenglon writes one row back, and btImprimirClick rereads the
 * stored rates before it checks and prints them. FDivisas runs parallel to the grid rows and gives
 * the currency number to save under, so the two must change together. FormShow empties the stored
 * rates on the first show; btGetInfoClick then loads a range.
 */
#include "compliance/reports/cuestcnbv.h"

#include "compliance/reports/apoyoexportacion.h"
#include "core/datamain.h"
#include "customers/apoyolistados.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString kFormato = QStringLiteral("dd/MM/yyyy");
// Grid columns of the two rates; column 0 holds the currency's name.
constexpr int kCompra = 1, kVenta = 2;

// A missing cell, a blank one and one that cannot be read as a number all give nullopt, so none of
// them is stored as a rate of 0.
std::optional<double> tasa(const QTableWidgetItem *celda)
{
    double v = 0;
    if (!celda || celda->text().trimmed().isEmpty() || !apoyo::leeNumero(celda->text().trimmed(), v))
        return std::nullopt;
    return v;
}
} // namespace

TfrmRepCuestCNBV::TfrmRepCuestCNBV(QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FHoy(QDate::currentDate())
{
    setObjectName(QStringLiteral("frmRepCuestCNBV"));
    setWindowTitle(QStringLiteral("Información Estadítica en un Rango de Fechas"));
    pideFecha = [](const QDate &d) { return EligeFecha(d); };
    edFecIni = apoyoexportacion::CajaFecha(this, QStringLiteral("edFecIni"));
    edFecFin = apoyoexportacion::CajaFecha(this, QStringLiteral("edFecFin"));
    btFecIni = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btFecIni"));
    btFecFin = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btFecFin"));
    btGetInfo = apoyo::boton(this, QStringLiteral("&Obtener Información..."), QStringLiteral("btGetInfo"));
    grdTempCotiz = new QTableWidget(0, 3, this);
    grdTempCotiz->setObjectName(QStringLiteral("grdTempCotiz"));
    grdTempCotiz->setHorizontalHeaderLabels(
        {QStringLiteral("Divisa"), QStringLiteral("Cotiz. Compra"), QStringLiteral("Cotiz. Venta")});
    grdTempCotiz->verticalHeader()->hide();
    grdTempCotiz->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grdTempCotiz->setStyleSheet(QStringLiteral("QTableWidget{background:#c0c0c0}"));
    grdTempCotiz->installEventFilter(this);
    btActualiza = apoyo::boton(this, QStringLiteral("&Grabar"), QStringLiteral("btActualiza"));
    btImprimir = apoyo::boton(this, QStringLiteral("Mostrar / &Imprimir"), QStringLiteral("btImprimir"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));

    auto *capas = new QVBoxLayout(this);
    auto *fechas = apoyoexportacion::FilaFechas(this, edFecIni, btFecIni, edFecFin, btFecFin);
    fechas->addWidget(btGetInfo, 0, 7);
    capas->addLayout(fechas);
    capas->addWidget(new QLabel(QStringLiteral("Divisas Operadas en el Período..."), this));
    capas->addWidget(grdTempCotiz, 1);
    auto *nota = new QLabel(
        QStringLiteral("Debe Registrar los Tipos de Cambio de Compra y Venta de cada Divisa, Actuales en Ventanilla"),
        this);
    nota->setWordWrap(true);
    capas->addWidget(nota);
    capas->addLayout(apoyo::filaBotones({btActualiza, btImprimir, btCerrar}));

    for (QLineEdit *e : {edFecIni, edFecFin})
        e->installEventFilter(this);
    connect(btFecIni, &QPushButton::clicked, this, &TfrmRepCuestCNBV::btFecIniClick);
    connect(btFecFin, &QPushButton::clicked, this, &TfrmRepCuestCNBV::btFecFinClick);
    connect(btGetInfo, &QPushButton::clicked, this, &TfrmRepCuestCNBV::btGetInfoClick);
    connect(btImprimir, &QPushButton::clicked, this, [this] { btImprimirClick(); });
    connect(btActualiza, &QPushButton::clicked, this, &TfrmRepCuestCNBV::btActualizaClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    resize(640, 460);
}

TfrmRepCuestCNBV::~TfrmRepCuestCNBV()
{
    // Tied to the window's destruction, not to its closing: close() only hides a dialog unless
    // WA_DeleteOnClose is set.
    EstadisticaCNBV::LiberaOperaciones(FDm);
}

void TfrmRepCuestCNBV::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later shows skip FormShow, so the dates and rates already entered survive hiding the window.
    if (!FMostrada)
        FormShow();
}

void TfrmRepCuestCNBV::FormShow()
{
    FMostrada = true;
    // The range runs from the first of the month to FHoy: 17/05/2024 gives 01/05/2024 and
    // 17/05/2024. PonHoy therefore has to be called before the first show.
    edFecIni->setText(QDate(FHoy.year(), FHoy.month(), 1).toString(kFormato));
    edFecFin->setText(FHoy.toString(kFormato));
    try {
        EstadisticaCNBV::VaciaCotizaciones(FDm);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tTempCotiz"));
    }
    llenaCotizaciones();
    edFecIni->setFocus();
}

std::optional<QDate> TfrmRepCuestCNBV::fechaDe(QLineEdit *caja, bool avisa)
{
    return apoyoexportacion::LeeFechaDelRango(caja, caja == edFecIni, avisa);
}

// Rebuilds the grid from the stored rates, so anything typed and not yet saved is lost. If the
// read fails, the error is shown and both the grid and FDivisas stay empty.
void TfrmRepCuestCNBV::llenaCotizaciones()
{
    const QSignalBlocker b(grdTempCotiz);
    grdTempCotiz->setRowCount(0);
    FDivisas.clear();
    QList<EstadisticaCNBV::Cotizacion> lista;
    try {
        lista = EstadisticaCNBV::Cotizaciones(FDm);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tTempCotiz"));
    }
    // Four decimals, so 17.5 shows as 17.5000; a rate not yet stored shows as an empty cell.
    const auto texto = [](std::optional<double> v) { return v ? QString::number(*v, 'f', 4) : QString(); };
    for (const auto &c : lista) {
        const int r = grdTempCotiz->rowCount();
        grdTempCotiz->insertRow(r);
        auto *nombre = new QTableWidgetItem(c.divisa);
        nombre->setFlags(nombre->flags() & ~Qt::ItemIsEditable);
        grdTempCotiz->setItem(r, 0, nombre);
        grdTempCotiz->setItem(r, kCompra, new QTableWidgetItem(texto(c.compra)));
        grdTempCotiz->setItem(r, kVenta, new QTableWidgetItem(texto(c.venta)));
        // Appended once per inserted row, which keeps FDivisas[r] the currency of row r.
        FDivisas << c.numeroDivisa;
    }
}

bool TfrmRepCuestCNBV::eventFilter(QObject *objeto, QEvent *evento)
{
    auto *caja = qobject_cast<QLineEdit *>(objeto);
    if (caja && (caja == edFecIni || caja == edFecFin)) {
        // Enter moves on through the form. It is consumed here because QDialog would otherwise use
        // it to press its default button.
        if (apoyo::esEnter(evento)) {
            QWidget *siguiente = caja == edFecIni         ? static_cast<QWidget *>(edFecFin)
                                 : btGetInfo->isEnabled() ? static_cast<QWidget *>(btGetInfo)
                                                          : btImprimir;
            siguiente->setFocus();
            return true;
        }
        // The check does not consume the event: the box still has to process its own loss of
        // focus.
        if (evento->type() == QEvent::FocusOut && apoyo::dejaElControl(evento, btCerrar))
            fechaDe(caja, true);
    }
    if (objeto == grdTempCotiz && apoyo::esEnter(evento)) {
        grdTempCotizKeyDown();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

// Enter goes from the name or the purchase rate to the sale rate, and only from there saves the
// row. With two rows the path is purchase 0, sale 0, save, purchase 1, sale 1, save, print button.
// A row that fails to save keeps the focus.
void TfrmRepCuestCNBV::grdTempCotizKeyDown()
{
    const int r = grdTempCotiz->currentRow();
    if (r < 0)
        return;
    if (grdTempCotiz->currentColumn() != kVenta) {
        grdTempCotiz->setCurrentCell(r, kVenta);
        return;
    }
    if (!grabaRenglon(r))
        return;
    if (r + 1 < grdTempCotiz->rowCount())
        grdTempCotiz->setCurrentCell(r + 1, kCompra);
    else
        btImprimir->setFocus();
}

bool TfrmRepCuestCNBV::grabaRenglon(int renglon)
{
    // currentRow() is -1 when no cell is current, and callers may pass that straight in.
    if (renglon < 0 || renglon >= FDivisas.size())
        return false;
    try {
        EstadisticaCNBV::GrabaCotizacion(FDm, FDivisas[renglon], tasa(grdTempCotiz->item(renglon, kCompra)),
                                         tasa(grdTempCotiz->item(renglon, kVenta)));
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tTempCotiz"));
        return false;
    }
    return true;
}

void TfrmRepCuestCNBV::btActualizaClick()
{
    // A cell still being typed gives its text to the item first.
    if (QWidget *editor = grdTempCotiz->focusWidget(); editor && editor != grdTempCotiz)
        grdTempCotiz->setFocus();
    grabaRenglon(grdTempCotiz->currentRow());
}

void TfrmRepCuestCNBV::eligeFecha(QLineEdit *caja)
{
    if (!apoyoexportacion::EligeFecha(caja, FHoy, pideFecha))
        return;
    (caja == edFecIni ? static_cast<QWidget *>(edFecFin) : btImprimir)->setFocus();
}

void TfrmRepCuestCNBV::btFecIniClick()
{
    eligeFecha(edFecIni);
}

void TfrmRepCuestCNBV::btFecFinClick()
{
    eligeFecha(edFecFin);
}

void TfrmRepCuestCNBV::btGetInfoClick()
{
    // The end date is looked at only once the start date is valid, so the user deals with one box
    // at a time.
    const auto primero = fechaDe(edFecIni, true);
    if (!primero)
        return;
    const auto ultimo = fechaDe(edFecFin, true);
    if (!ultimo)
        return;
    // Starting as Incompleta means that a load ended by an exception is not taken for a finished
    // one below.
    EstadisticaCNBV::Resultado r = EstadisticaCNBV::Resultado::Incompleta;
    try {
        r = EstadisticaCNBV::ObtenInformacion(FDm, *primero, *ultimo, carga);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tTempMovtos"));
    }
    // Refilled whatever the outcome, so the grid shows what is stored now and not the rows from
    // before the attempt.
    llenaCotizaciones();
    if (r == EstadisticaCNBV::Resultado::Hecha && grdTempCotiz->rowCount() > 0) {
        grdTempCotiz->setFocus();
        grdTempCotiz->setCurrentCell(0, kCompra);
    }
}

bool TfrmRepCuestCNBV::btImprimirClick()
{
    // Saves rates that were typed without Enter on the sale column or the save button; the check
    // below sees only stored values.
    for (int r = 0; r < grdTempCotiz->rowCount(); ++r)
        grabaRenglon(r);
    try {
        // An empty text means the rates are accepted. Otherwise it is the warning to show, and the
        // focus goes to the grid, or to the start date when there are no rows to fill in.
        const QString rechazo = EstadisticaCNBV::RevisaCotizaciones(EstadisticaCNBV::Cotizaciones(FDm));
        if (!rechazo.isEmpty()) {
            apoyo::advierte(rechazo);
            (grdTempCotiz->rowCount() == 0 ? static_cast<QWidget *>(edFecIni) : grdTempCotiz)->setFocus();
            return false;
        }
        // Kept before printing, so the job can still be read when Imprime returns false or throws.
        ultimoTrabajo =
            EstadisticaCNBV::Arma(FDm, apoyolistados::textoEmpresa(FDm), edFecIni->text(), edFecFin->text());
        return ListadosUIF::Imprime(FDm, ultimoTrabajo, archivoPdf);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tTempCotiz"));
        return false;
    }
}
