/*
 * Shows the active company's pawn tickets in a grid beside two groups of totals, and runs the
 * analysis that compares the tickets with their account. Two static tables drive the totals: the
 * constructor makes one label for each entry and muestra() later finds it again by the same
 * caption. An analysis leaves its result in m_cifras; when it does not balance, the date is
 * checked, the user is asked, the correction is written and the analysis is run again. The grid
 * reads a dataset owned by the window, whose customer and status texts are calculated.
 */
#include "pawn/chkempe.h"

#include "pawn/boletaempeno.h"
#include "pawn/ventanasempeno.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The labels of the figures, in the order shown; a count or an amount (in cents) each.
struct Figura
{
    // Also the key of m_etiquetas, so it must be unique across both tables; a repeated caption
    // would leave the first label without its figure.
    const char *etiqueta;
    bool importe;
    qint64 (*valor)(const AnalisisEmpenos::Cifras &);
};

using C = AnalisisEmpenos::Cifras;
// Payments are negated for display only; m_cifras keeps them as they were worked out. An
// abonosDirectos of 25000 cents becomes -25000 here and is shown as -250.00 in the currency
// format.
const Figura kBoletas[] = {
    {"Empeños Registrados:", false, [](const C &c) { return c.registrados; }},
    {"Empeños Activos:", false, [](const C &c) { return c.activos; }},
    {"Empeños Vencidos:", false, [](const C &c) { return c.vencidos; }},
    {"Empeños para Rematar:", false, [](const C &c) { return c.paraRematar; }},
    {"Empeños Pagados:", false, [](const C &c) { return c.pagados; }},
    {"Empeños Rematados:", false, [](const C &c) { return c.rematados; }},
    {"Empeños Cancelados:", false, [](const C &c) { return c.cancelados; }},
    {"Empeños Pendientes:", false, [](const C &c) { return c.pendientes; }},
    {"Importe Total Prestado:", true, [](const C &c) { return c.prestado; }},
    {"Abonos Directos al Préstamo:", true, [](const C &c) { return -c.abonosDirectos; }},
    {"Abonos al Préstamo por Remate:", true, [](const C &c) { return -c.abonosRemate; }},
    {"Saldo de Empeños a la Fecha:", true, [](const C &c) { return c.saldoBoletas; }},
};
const Figura kCuenta[] = {
    {"Entradas por Préstamos:", true, [](const C &c) { return c.entradasPrestamos; }},
    {"Entradas por Otros Conceptos:", true, [](const C &c) { return c.entradasOtros; }},
    {"Salidas por Abonos:", true, [](const C &c) { return -c.salidasAbonos; }},
    {"Salidas por Remates:", true, [](const C &c) { return -c.salidasRemates; }},
    {"Salidas por Otros Conceptos:", true, [](const C &c) { return -c.salidasOtros; }},
    {"Saldo Contable de Empeños:", true, [](const C &c) { return c.saldoContable(); }},
};

QString texto(const Figura &f, const C &c)
{
    const qint64 v = f.valor(c);
    // Cents become currency units only at this point, for the text: 150050 is passed on as 1500.5.
    // Counts are written with the locale's digit grouping.
    return f.importe ? apoyo::formatoM(double(v) / 100.0) : QLocale().toString(v);
}

} // namespace

QString TfrmChkEmpe::TextoEstado(int status)
{
    return status == BoletaEmpeno::Impreso ? QStringLiteral("ACTIVO") : BoletaEmpeno::TextoEstado(status);
}

TfrmChkEmpe::TfrmChkEmpe(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChkEmpe"));
    setWindowTitle(QStringLiteral("Análisis General de Empeños"));
    // The window frees itself on closing, so it must be created with new and its pointer not used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(960, 600);
    TdmMain &dm = *dmMain();
    auto *principal = new QVBoxLayout(this);
    grid = VentanasEmpeno::Rejilla(this, "grid");
    principal->addWidget(grid, 1);
    principal->addLayout(apoyo::barraNavegacion(this, grid, false));

    auto *busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("Ir al Empeño No.:"), this));
    edNumero = new QLineEdit(this);
    edNumero->setObjectName(QStringLiteral("edNumero"));
    edNumero->installEventFilter(this);
    busca->addWidget(edNumero);
    btBuscar = apoyo::boton(this, QStringLiteral("B&uscar"), QStringLiteral("btBuscar"));
    busca->addWidget(btBuscar);
    busca->addStretch(1);
    principal->addLayout(busca);

    auto *cifrasLayout = new QHBoxLayout;
    const auto grupo = [&](const QString &titulo, const auto &figuras) {
        auto *caja = new QGroupBox(titulo, this);
        auto *l = new QGridLayout(caja);
        int fila = 0;
        for (const Figura &f : figuras) {
            const QString etiqueta = QString::fromUtf8(f.etiqueta);
            // The heading takes a row of its own, so the figures after it move down by one:
            // registered is in row 0, active in row 1, the heading in row 2 and overdue in row 3.
            if (etiqueta == u"Empeños Vencidos:")
                l->addWidget(new QLabel(QStringLiteral("Dentro de los Activos se incluyen;"), caja), fila++, 0, 1, 2);
            auto *valor = new QLabel(caja);
            valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            valor->setMinimumWidth(120);
            l->addWidget(new QLabel(etiqueta, caja), fila, 0);
            l->addWidget(valor, fila++, 1);
            m_etiquetas.insert(etiqueta, valor);
        }
        cifrasLayout->addWidget(caja);
    };
    grupo(QStringLiteral("Empeños"), kBoletas);
    grupo(QStringLiteral("Afectaciones Contables"), kCuenta);
    principal->addLayout(cifrasLayout);

    btAnalisis = apoyo::boton(this, QStringLiteral("Realizar &Análisis"), QStringLiteral("btAnalisis"));
    // The tags have to be set before AplicaNivelAcceso runs at the end of the constructor.
    btAnalisis->setProperty("tag", 1);
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    for (QWidget *w : std::initializer_list<QWidget *>{btCerrar, edNumero, btBuscar})
        w->setProperty("tag", -1);
    principal->addLayout(apoyo::filaBotones({btAnalisis, btCerrar}));
    connect(btAnalisis, &QPushButton::clicked, this, &TfrmChkEmpe::btAnalisisClick);
    connect(btBuscar, &QPushButton::clicked, this, &TfrmChkEmpe::btBuscarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);

    m_boletas = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tEmpenos")));
    // The company is read once, here; the grid stays on it for the life of the window.
    m_boletas->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva));
    m_boletas->addCalcField(db::ColumnDef::text(QStringLiteral("Cliente"), 200));
    m_boletas->addCalcField(db::ColumnDef::text(QStringLiteral("StatusTxt"), 20));
    // Only the rows shown are looked up, each customer by its key.
    m_boletas->events.calcFields = [&dm](db::Dataset &d) {
        QString cliente;
        try {
            if (const auto c = VentanasEmpeno::LeeCliente(dm, d.text(QStringLiteral("ClaveCliente"))))
                cliente = c->conIdent();
        } catch (const db::DbError &e) {
            // A failed lookup is logged and not shown, because this runs row by row and a message
            // for each row would block the grid. The customer's cell stays blank.
            dm.GrabaError(e.message(), e.table());
        }
        // Cut to the 200 characters declared for the calculated field.
        d.setValue(QStringLiteral("Cliente"), cliente.left(200));
        d.setValue(QStringLiteral("StatusTxt"), TextoEstado(int(d.integer(QStringLiteral("Status")))));
    };
    m_modelo = new db::DatasetModel(*m_boletas, this);
    m_modelo->setColumns(
        {QStringLiteral("Numero"), QStringLiteral("Fecha"), QStringLiteral("Cliente"), QStringLiteral("Importe"),
         QStringLiteral("StatusTxt"), QStringLiteral("SaldoCapital"), QStringLiteral("SaldoInteres"),
         QStringLiteral("PorcComis"), QStringLiteral("DiasPlazo"), QStringLiteral("FecVenc")},
        {QStringLiteral("Número"), QStringLiteral("Fecha"), QStringLiteral("Usuario"), QStringLiteral("Préstamo"),
         QStringLiteral("Status"), QStringLiteral("Saldo Capital"), QStringLiteral("Saldo Interés"),
         QStringLiteral("% Comisión"), QStringLiteral("Plazo"), QStringLiteral("Vencimiento")});
    grid->setModel(m_modelo);
    recarga();
    // Positions in the column list above: Importe, SaldoCapital and SaldoInteres. They must follow
    // any change in that list.
    for (int c : {3, 5, 6})
        apoyo::columnaNumerica(grid, c);
    grid->horizontalHeader()->setStretchLastSection(true);
    VentanasEmpeno::NavegacionLibre(this);
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);
    // No analysis has run yet, so this paints the initial m_cifras and the labels do not start
    // blank.
    muestra();
}

// Defined here because the header only declares db::Dataset, and the unique_ptr needs the full
// type to delete it.
TfrmChkEmpe::~TfrmChkEmpe() = default;

void TfrmChkEmpe::recarga()
{
    VentanasEmpeno::Recarga(*m_boletas, *m_modelo);
}

void TfrmChkEmpe::muestra()
{
    for (const Figura &f : kBoletas)
        m_etiquetas.value(QString::fromUtf8(f.etiqueta))->setText(texto(f, m_cifras));
    for (const Figura &f : kCuenta)
        m_etiquetas.value(QString::fromUtf8(f.etiqueta))->setText(texto(f, m_cifras));
}

QString TfrmChkEmpe::cifra(const QString &nombre) const
{
    const QLabel *l = m_etiquetas.value(nombre);
    // An unknown caption gives an empty text.
    return l ? l->text() : QString();
}

bool TfrmChkEmpe::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == edNumero && evento->type() == QEvent::KeyPress && apoyo::esEnter(evento)) {
        btBuscarClick();
        // The key is consumed, otherwise the dialog would go on to press its default button.
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmChkEmpe::btBuscarClick()
{
    bool ok = false;
    const QString escrito = edNumero->text().trimmed();
    // An empty box, letters and a number too large for an int all fail here and get the same
    // warning.
    const int numero = escrito.toInt(&ok);
    if (!ok) {
        apoyo::advierte(QStringLiteral("Debe escribir un Número para buscar un Empeño."));
        edNumero->setFocus();
        return;
    }
    // The key has two parts, the company and then the ticket number, in that order.
    const int fila = m_modelo->rowForKey({dmMain()->EmpresaActiva, numero});
    if (fila < 0) {
        apoyo::advierte(QStringLiteral("El Empeño No.: ") + escrito + QStringLiteral("\rno se encuentra."));
        edNumero->setFocus();
        return;
    }
    grid->selectRow(fila);
    grid->setFocus();
}

// Each way out of the first analysis closes the progress window before another message appears.
// Nothing is written unless the figures disagree, the date is accepted and the user confirms.
void TfrmChkEmpe::btAnalisisClick()
{
    TdmMain &dm = *dmMain();
    TfrmMensaje *progreso = frmMensaje();
    try {
        progreso->MuestraMensaje(QStringLiteral("Analizando Empeños..."));
        m_cifras = AnalisisEmpenos::Analiza(dm);
    } catch (const db::DbError &e) {
        progreso->close();
        dm.MuestraErrorBD(e, e.table());
        return;
    }
    progreso->close();
    muestra();
    if (m_cifras.cuadra()) {
        DialogService::actual().mensaje(AnalisisEmpenos::Mensaje(m_cifras, std::nullopt), TipoMensaje::Informacion);
        return;
    }
    // Taken once, so the day that is checked is the same day the correction is written with, even
    // if midnight passes while the question is open.
    const QDate hoy = QDate::currentDate();
    const auto fecha = AnalisisEmpenos::RevisaFecha(dm, hoy);
    const QString mensaje = AnalisisEmpenos::Mensaje(m_cifras, fecha);
    // A refused date is only reported; the user is not asked about a correction that could not be
    // dated.
    if (fecha) {
        apoyo::advierte(mensaje);
        return;
    }
    if (!DialogService::actual().confirma(mensaje))
        return;
    // On failure the window keeps showing the figures of the analysis just made.
    if (!AnalisisEmpenos::Corrige(dm, m_cifras, hoy, QTime::currentTime())) {
        apoyo::advierte(BoletaEmpeno::MensajeFalla());
        return;
    }
    try {
        // Run again so the window shows the figures after the correction. The correction is
        // already written by now, so an error here is reported but does not change the closing
        // message.
        m_cifras = AnalisisEmpenos::Analiza(dm);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
    }
    muestra();
    DialogService::actual().mensaje(QStringLiteral("Se corrigieron correctamente las diferencias."),
                                    TipoMensaje::Informacion);
}
