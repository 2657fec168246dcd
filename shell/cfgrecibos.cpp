/*
 * Lets the user set size, copies and printer for each receipt row, on top of the grid and store
 * steps of VentanaCatalogo. The paper sizes are read once, before the base class is built, and one
 * shared map then serves the grid's calculated columns, the size list and the labels. Size and
 * copies go through the base's store, where antesDeGrabar checks the copies; the printer buttons
 * store at once through grabaImpresora. After a printer is chosen for a text receipt, a second
 * dataset offers it to the text receipts that have none, and the window's rows are read again.
 */
#include "shell/cfgrecibos.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "shell/imprs.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

const QString kTabla = QStringLiteral("tRecibos");
const QString kMedida = QStringLiteral("Medida");
const QString kImpresora = QStringLiteral("Impresora");
const QString kTextoMedida = QStringLiteral("TextoMedida");
const QString kTextoImpresora = QStringLiteral("TextoImpresora");
// The text receipt, printed line by line.
const QString kMedidaTexto = QStringLiteral("102");

// A database error is shown and the sizes read up to then are returned, perhaps none, so the
// caller still gets a usable map.
TfrmCfgRecibos::Medidas leeMedidas()
{
    TfrmCfgRecibos::Medidas medidas;
    try {
        db::Dataset ds(dmMain()->dbMain(), esquema::tabla(db::names::Main, QStringLiteral("tMedReci")));
        ds.open();
        for (ds.first(); !ds.eof(); ds.next())
            medidas.insert(ds.text(kMedida), ds.text(QStringLiteral("Caracteristicas")));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, QStringLiteral("tMedReci"));
    }
    return medidas;
}

// The size text of a receipt: "Prediseñado" for a pre-designed system form.
QString textoMedida(const TfrmCfgRecibos::Medidas &medidas, const db::Dataset &ds)
{
    // Both conditions must hold: a system receipt of size "102" still gets its description from
    // the map. A key the map lacks gives an empty text.
    const QString medida = ds.text(kMedida);
    if (ds.boolean(QStringLiteral("Sistema")) && medida == u"100")
        return QStringLiteral("Prediseñado");
    return medidas.value(medida);
}

// The map comes as a shared pointer because the lambdas below are kept by the dataset and run long
// after this function returned; each holds its own reference to it.
VentanaCatalogo::Configuracion configRecibos(const std::shared_ptr<const TfrmCfgRecibos::Medidas> &medidas)
{
    VentanaCatalogo::Configuracion c;
    c.tabla = kTabla;
    c.base = db::names::Local;
    c.conBitacora = false;
    c.titulo = QStringLiteral("Configuración de Recibos e Impresoras");
    c.columnas = {QStringLiteral("Recibo"), kTextoMedida, QStringLiteral("Veces"), kTextoImpresora};
    c.encabezados = {QStringLiteral("Recibo"), QStringLiteral("Medida"), QStringLiteral("Veces"),
                     QStringLiteral("Impresora")};
    // Both flags must be false for a row to show. This limits the window only:
    // copiaATextoSinImpresora opens the table without these two conditions.
    c.filtro = db::Filter::eq(QStringLiteral("EnvServs"), false) && db::Filter::eq(QStringLiteral("Empenos"), false);
    c.conBusqueda = false;
    c.prepara = [medidas](db::Dataset &ds) {
        ds.addCalcField(db::ColumnDef::text(kTextoMedida, 30));
        ds.addCalcField(db::ColumnDef::text(kTextoImpresora, 255));
        // These two texts exist for the grid alone. An empty printer reads "Predeterminada" here
        // while the stored field stays empty, so that word must not be written to the field.
        ds.events.calcFields = [medidas](db::Dataset &d) {
            d.setValue(kTextoMedida, textoMedida(*medidas, d));
            const QString impresora = d.text(kImpresora);
            d.setValue(kTextoImpresora, impresora.isEmpty() ? QStringLiteral("Predeterminada") : impresora);
        };
    };
    return c;
}

} // namespace

// The sizes are read in the argument of the delegated constructor, because the base class needs
// them for its configuration and is built before m_medidas.
TfrmCfgRecibos::TfrmCfgRecibos(QWidget *parent) : TfrmCfgRecibos(std::make_shared<Medidas>(leeMedidas()), parent) {}

TfrmCfgRecibos::TfrmCfgRecibos(const std::shared_ptr<const Medidas> &medidas, QWidget *parent)
    : VentanaCatalogo(configRecibos(medidas), parent), m_medidas(medidas)
{
    setObjectName(QStringLiteral("frmCfgRecibos"));
    // Receipts are neither added nor deleted here.
    btNuevo->hide();
    btBorrar->hide();

    txRecibo = new QLabel(this);
    txRecibo->setObjectName(QStringLiteral("txRecibo"));
    cbMedida = new QComboBox(this);
    cbMedida->setObjectName(QStringLiteral("cbMedida"));
    // QMap runs in key order, so the list is sorted by key as text. The key goes along as the
    // entry's data, which is what enlaza matches with the field: "(102) ..." is shown, "102" is
    // stored.
    for (auto i = m_medidas->begin(); i != m_medidas->end(); ++i)
        cbMedida->addItem(QStringLiteral("(%1) %2").arg(i.key(), i.value()), i.key());
    txMedida = new QLabel(this);
    txMedida->setObjectName(QStringLiteral("txMedida"));
    auto *medida = new QHBoxLayout;
    medida->addWidget(cbMedida, 1);
    medida->addWidget(txMedida, 1);
    edVeces = new QLineEdit(this);
    edVeces->setObjectName(QStringLiteral("edVeces"));
    auto *veces = new QHBoxLayout;
    veces->addWidget(edVeces);
    veces->addWidget(new QLabel(QStringLiteral("(Max. 4)"), this));
    veces->addStretch(1);
    campos->addRow(QStringLiteral("Recibo:"), txRecibo);
    campos->addRow(QStringLiteral("Medida:"), medida);
    campos->addRow(QStringLiteral("Veces que se imprime\nen forma simultanea:"), veces);

    auto *gbImpresora = new QGroupBox(QStringLiteral("Impresora"), this);
    gbImpresora->setObjectName(QStringLiteral("gbImpresora"));
    txImpresora = new QLabel(gbImpresora);
    txImpresora->setObjectName(QStringLiteral("txImpresora"));
    btSeleccionar = new QPushButton(QStringLiteral("&Seleccionar..."), gbImpresora);
    btSeleccionar->setObjectName(QStringLiteral("btSeleccionar"));
    btPredeterminada = new QPushButton(QStringLiteral("&Usar predeterminada"), gbImpresora);
    btPredeterminada->setObjectName(QStringLiteral("btPredeterminada"));
    auto *impresora = new QFormLayout(gbImpresora);
    impresora->addRow(QStringLiteral("Seleccionada:"), txImpresora);
    auto *botonesImpresora = new QHBoxLayout;
    botonesImpresora->addWidget(btSeleccionar);
    botonesImpresora->addWidget(btPredeterminada);
    botonesImpresora->addStretch(1);
    impresora->addRow(botonesImpresora);
    campos->addRow(gbImpresora);

    enlaza(cbMedida, kMedida);
    enlaza(edVeces, QStringLiteral("Veces"), Formato::Entero);
    // One digit from 1 to 4: anything else cannot be typed.
    edVeces->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-4]")), edVeces));
    ordenEnter({cbMedida, edVeces});
    for (QWidget *w : std::initializer_list<QWidget *>{cbMedida, edVeces, btSeleccionar, btPredeterminada, btGrabar,
                                                       btNuevo, btBorrar})
        w->setProperty("tag", 1);
    connect(btSeleccionar, &QPushButton::clicked, this, &TfrmCfgRecibos::btSeleccionarClick);
    connect(btPredeterminada, &QPushButton::clicked, this, &TfrmCfgRecibos::btPredeterminadaClick);
    // The controls and their bindings did not exist while the base constructor ran, so the current
    // row can be shown in them only from here on.
    muestraRegistro();
}

// The local event loop ends on the window's destroyed signal, so WA_DeleteOnClose is essential:
// without it closing would only hide the window and exec would not return.
void TfrmCfgRecibos::Muestra(QWidget *duenio)
{
    auto *ventana = new TfrmCfgRecibos(duenio);
    ventana->setWindowFlag(Qt::Window);
    ventana->setAttribute(Qt::WA_DeleteOnClose);
    ventana->setWindowModality(Qt::ApplicationModal);
    QEventLoop espera;
    connect(ventana, &QObject::destroyed, &espera, &QEventLoop::quit);
    ventana->show();
    espera.exec();
}

void TfrmCfgRecibos::estadoCampos()
{
    // A row being edited counts even when the grid has no current row. The fields below are read
    // only when hayFila holds.
    const bool hayFila = editando() || filaActual() >= 0;
    const bool sistema = hayFila && tabla().boolean(QStringLiteral("Sistema"));
    txRecibo->setText(hayFila ? tabla().text(QStringLiteral("Recibo")) : QString());
    // A system receipt keeps its layout: its size is shown, not offered.
    cbMedida->setVisible(!sistema);
    txMedida->setVisible(sistema);
    txMedida->setText(sistema ? textoMedida(*m_medidas, tabla()) : QString());
    const QString impresora = hayFila ? tabla().text(kImpresora) : QString();
    // No row leaves the label blank, while a row without a printer shows "Predeterminada".
    txImpresora->setText(!hayFila ? QString() : impresora.isEmpty() ? QStringLiteral("Predeterminada") : impresora);
}

// The validator limits what is typed but still lets the box be emptied, and the program can set
// the field too, so null and the range 1 to 4 are checked here. Throwing refuses the store, and
// the row keeps its changes because descarta stays false.
void TfrmCfgRecibos::antesDeGrabar(bool)
{
    const QVariant veces = tabla().value(QStringLiteral("Veces"));
    if (veces.isNull() || veces.toLongLong() < 1 || veces.toLongLong() > 4)
        throw RechazoCatalogo(QStringLiteral("Las Veces que se imprime\rdeben ser de 1 a 4."));
}

bool TfrmCfgRecibos::grabaImpresora(const QString &impresora)
{
    if (filaActual() < 0)
        return false;
    // The field can be written only while the row is in edit; when the edit did not start, nothing
    // is stored.
    marcaCambio();
    if (!editando())
        return false;
    try {
        // No printer is written as null rather than as an empty text; copiaATextoSinImpresora
        // counts both as none.
        tabla().setValue(kImpresora, impresora.isEmpty() ? QVariant() : QVariant(impresora));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, kTabla);
        return false;
    }
    // Stores the whole row without the save question, so a size or number of copies changed but
    // not yet stored goes with the printer.
    return Graba(false);
}

void TfrmCfgRecibos::btPredeterminadaClick()
{
    grabaImpresora(QString());
}

void TfrmCfgRecibos::btSeleccionarClick()
{
    if (modelo().rowCount() == 0)
        return;
    const QString impresora = seleccionaImpresora ? seleccionaImpresora() : TfrmImprs::SeleccionaImpresora(this);
    // The order matters: an empty choice must stop before grabaImpresora, which would take it as
    // the default printer. The size is read last, after the store, so a size just changed to "102"
    // counts.
    if (impresora.isEmpty() || !grabaImpresora(impresora) || tabla().text(kMedida) != kMedidaTexto)
        return;
    copiaATextoSinImpresora(impresora);
}

bool TfrmCfgRecibos::copiaATextoSinImpresora(const QString &impresora)
{
    // Every text receipt of the computer counts, those of the modules not shown here too:
    // they all come out of the same text printer.
    db::Dataset sinImpresora(dmMain()->dbLocal(), esquema::tabla(db::names::Local, kTabla));
    // The keys are gathered before anything is written, because a row that gets its printer no
    // longer meets the filter and the set could change during the walk.
    QList<QVariantList> claves;
    try {
        sinImpresora.setFilter(db::Filter::eq(kMedida, kMedidaTexto) &&
                               (db::Filter::isNull(kImpresora) || db::Filter::eq(kImpresora, QStringLiteral(""))));
        sinImpresora.open();
        for (sinImpresora.first(); !sinImpresora.eof(); sinImpresora.next())
            claves << sinImpresora.keyValues();
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, kTabla);
        return false;
    }
    if (claves.isEmpty())
        return true;
    if (!DialogService::actual().confirma(QStringLiteral("¿Desea seleccionar la Impresora: ") + impresora +
                                          QStringLiteral("\r\r") + QStringLiteral("para todos los Recibos ") +
                                          m_medidas->value(kMedidaTexto) + QStringLiteral("\r") +
                                          QStringLiteral("que no tengan ninguna asignada?")))
        return true;
    bool ok = true;
    for (const QVariantList &clave : std::as_const(claves)) {
        try {
            // A row that can no longer be found is skipped and does not count as an error.
            if (!sinImpresora.gotoKey(clave))
                continue;
            sinImpresora.edit();
            sinImpresora.setValue(kImpresora, impresora);
            sinImpresora.post();
        } catch (const db::DbError &e) {
            // Takes the row out of edit and ends the loop. Rows are posted one by one, and nothing
            // here undoes those posted before the error.
            sinImpresora.cancel();
            dmMain()->MuestraErrorBD(e, kTabla);
            ok = false;
            break;
        }
    }
    // The rows were written through another dataset, so the window's own must read them again
    // before the grid does; then the current row is selected anew. This also runs after an error,
    // since some rows may have changed.
    tabla().refresh();
    modelo().reload();
    IrAFila(filaActual());
    return ok;
}
