/*
 * Lists the stored data errors with the customer's name, shows the long texts of the current row
 * in two memos, and exports the whole list as CSV. Prepara must run before the window is of use:
 * it sets the export path, opens the dataset, and links grid and dataset so that selecting a row
 * moves the dataset, which muestraActual and btLocalizaClick then read. The export is independent
 * of that dataset: ErrCompQuin::Exporta queries the local table itself and looks up the names in
 * the main database.
 */
#include "compliance/reports/errcompquin.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "common/dialogservice.h"
#include "compliance/reports/apoyotrimestral.h"
#include "compliance/reports/compsquin.h"
#include "core/datamain.h"
#include "customers/clientes.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Names the table in error reports only. The SQL texts spell the name out themselves, so a rename
// has to change both.
const QString kErrores = QStringLiteral("tTempErrCQuin");
const QString kPublico = QStringLiteral("10000000");
} // namespace

namespace ErrCompQuin {

// Gives an empty text when the customer is not found. "Ana" with an empty first surname and "Ruiz"
// as the second gives "Ana Ruiz", with no double blank.
QString NombreCompleto(TdmMain &dm, int numEmp, const QString &clave)
{
    QString nombre;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Nombre, ApellidoPaterno, ApellidoMaterno FROM tCliente WHERE NumEmp = ? AND "
                       "ClaveCliente = ?"),
        {numEmp, clave},
        [&](const QSqlQuery &r) {
            nombre = r.value(0).toString();
            for (int i = 1; i <= 2; ++i)
                if (!r.value(i).toString().isEmpty())
                    nombre += u' ' + r.value(i).toString();
        },
        QStringLiteral("tCliente"));
    return nombre;
}

// Builds the whole file in memory and writes it in one step at the end, so a failure while
// composing the lines leaves a file already at that path untouched. An encoding or file error is
// logged and returned as false.
bool Exporta(TdmMain &dm, const QString &ruta)
{
    struct Error
    {
        int numEmp, folio;
        QString clave, obs, com;
    };
    QList<Error> errores;
    dm.dbLocal().forEach(
        QStringLiteral("SELECT NumEmp, ClaveCliente, Folio, Observaciones, Comentarios FROM tTempErrCQuin ORDER BY "
                       "Id"),
        {},
        [&](const QSqlQuery &r) {
            // The fields of Error are filled in declaration order, with both integers first, so
            // column 2 (Folio) is read before column 1 (ClaveCliente).
            errores.append({r.value(0).toInt(), r.value(2).toInt(), r.value(1).toString(), r.value(3).toString(),
                            r.value(4).toString()});
        },
        kErrores);
    TCsv csv;
    auto linea = [&](const QStringList &campos) {
        // One TCsv serves all the lines, so the fields of the previous line must be cleared first.
        csv.Limpia();
        for (const QString &c : campos)
            csv.AgregaCampo(codec1252::codifica(c));
        return csv.DameLinea() + "\r\n";
    };
    // The progress callbacks are optional; calling an empty std::function would throw.
    if (dm.Presentacion.progreso)
        dm.Presentacion.progreso(QStringLiteral("Preparando Información..."));
    QByteArray contenido =
        linea({QStringLiteral("Poner X cuando haya Corregido"), QStringLiteral("No. Sucursal"),
               QStringLiteral("Cve. Usuario"), QStringLiteral("Nombre Completo o Razón Social"),
               QStringLiteral("Folio Op."), QStringLiteral("Observaciones"), QStringLiteral("Comentarios")});
    bool ok = true;
    try {
        for (const Error &e : errores) {
            const QString nombre = NombreCompleto(dm, e.numEmp, e.clave);
            if (dm.Presentacion.progreso)
                dm.Presentacion.progreso(QStringLiteral("Agregando el Error de: ") + nombre + QStringLiteral("..."));
            // The first field is left empty for the person correcting the data to mark with an X.
            // The order must match the header line: mark, branch, customer key, name, folio,
            // observations, comments.
            contenido +=
                linea({QString(), QString::number(e.numEmp), e.clave, nombre, QString::number(e.folio), e.obs, e.com});
        }
        // Creates the missing folders of the path, since opening a file for writing does not.
        QDir().mkpath(QFileInfo(ruta).absolutePath());
        codec1252::escribeArchivoBytes(ruta, contenido);
    } catch (const Codec1252Error &e) {
        qWarning().noquote() << "error export:" << e.mensaje();
        ok = false;
    } catch (const TextFileError &e) {
        qWarning().noquote() << "error export:" << e.mensaje();
        ok = false;
    }
    // Placed after the catch blocks, so that the progress display also closes when the export
    // failed.
    if (dm.Presentacion.cierraProgreso)
        dm.Presentacion.cierraProgreso();
    return ok;
}

} // namespace ErrCompQuin

TfrmErrCompQuin::TfrmErrCompQuin(QWidget *duenio) : QDialog(duenio), FDm(*dmMain())
{
    setObjectName(QStringLiteral("frmErrCompQuin"));
    setWindowTitle(QStringLiteral("Errores en la Generación de la Información de Compras en Efectivo con USD"));
    lbResumen = new QLabel(this);
    lbResumen->setObjectName(QStringLiteral("lbResumen"));
    lbResumen->setWordWrap(true);
    pnArchivo = apoyotrimestral::PanelArchivo(this, QStringLiteral("pnArchivo"));
    grdErrores = apoyotrimestral::Rejilla(this, QStringLiteral("grdErrores"));
    grdErrores->setSelectionMode(QAbstractItemView::SingleSelection);
    // Limits how many rows resizeColumnsToContents measures in Prepara, which matters here because
    // showing a name costs a query on the main database.
    grdErrores->horizontalHeader()->setResizeContentsPrecision(geometria::FilasGrid);
    mmObservaciones = new QPlainTextEdit(this);
    mmObservaciones->setObjectName(QStringLiteral("mmObservaciones"));
    mmObservaciones->setReadOnly(true);
    mmComentarios = new QPlainTextEdit(this);
    mmComentarios->setObjectName(QStringLiteral("mmComentarios"));
    mmComentarios->setReadOnly(true);
    btLocaliza = apoyo::boton(this, QStringLiteral("L&ocalizar Usr..."), QStringLiteral("btLocaliza"));
    btExporta = apoyo::boton(this, QStringLiteral("&Exportar Lista de Errores..."), QStringLiteral("btExporta"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));

    auto *capas = new QVBoxLayout(this);
    capas->addWidget(lbResumen);
    auto *centro = new QHBoxLayout;
    centro->addWidget(grdErrores, 3);
    auto *memos = new QVBoxLayout;
    memos->addWidget(new QLabel(QStringLiteral("Observaciones:"), this));
    memos->addWidget(mmObservaciones);
    memos->addWidget(new QLabel(QStringLiteral("Comentarios:"), this));
    memos->addWidget(mmComentarios);
    centro->addLayout(memos, 2);
    capas->addLayout(centro, 1);
    capas->addWidget(pnArchivo);
    capas->addLayout(apoyo::filaBotones({btLocaliza, btExporta, btCerrar}));

    connect(btLocaliza, &QPushButton::clicked, this, &TfrmErrCompQuin::btLocalizaClick);
    connect(grdErrores, &QTableView::doubleClicked, this, [this] { btLocalizaClick(); });
    connect(btExporta, &QPushButton::clicked, this, &TfrmErrCompQuin::btExportaClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    for (QWidget *w : findChildren<QWidget *>())
        w->setProperty("tag", -1);
}

TfrmErrCompQuin::~TfrmErrCompQuin()
{
    // The model is built on the dataset, so it has to go first.
    FModelo.reset();
    FErrores.reset();
}

// Loads the errors and wires the grid to them. The path is set before the database is touched, so
// the export still has its destination when opening the dataset fails; that failure is reported
// and the window remains usable.
void TfrmErrCompQuin::Prepara(int trimestre, int anio, const QString &resumen)
{
    // The summary uses carriage returns as line breaks, which the label needs as newlines.
    lbResumen->setText(QString(resumen).replace(u'\r', u'\n'));
    FArchivo = QDir(FDm.RutaArchTexto).filePath(CompsQuin::NombreErrores(FDm.EmpresaActiva, anio, trimestre));
    pnArchivo->setText(FArchivo);
    try {
        db::QueryDef q;
        // The grid shows only the '-->' marker, a sign that the row has texts to read; the full
        // Observaciones and Comentarios appear in the memos.
        q.sql = QStringLiteral("SELECT Id, NumEmp, ClaveCliente, Folio, Observaciones, Comentarios, '-->' AS Obs "
                               "FROM tTempErrCQuin");
        q.keyColumns = {QStringLiteral("Id")};
        q.columnTypes = {db::ColumnDef::of(QStringLiteral("Id"), db::FieldType::Integer),
                         db::ColumnDef::of(QStringLiteral("NumEmp"), db::FieldType::Integer),
                         db::ColumnDef::of(QStringLiteral("Folio"), db::FieldType::Integer)};
        q.tableForErrors = kErrores;
        FErrores = std::make_unique<db::Dataset>(FDm.dbLocal(), q);
        FErrores->addCalcField(db::ColumnDef::text(QStringLiteral("NombComp"), 222));
        // The customers live in the main database, beside the per-computer error rows.
        FErrores->events.calcFields = [this](db::Dataset &d) {
            d.setValue(QStringLiteral("NombComp"),
                       ErrCompQuin::NombreCompleto(FDm, d.value(QStringLiteral("NumEmp")).toInt(),
                                                   d.value(QStringLiteral("ClaveCliente")).toString()));
        };
        // Set before open(), so the handlers are already in place when the first rows are read.
        FErrores->events.afterScroll = [this](db::Dataset &) { muestraActual(); };
        FErrores->open();
        FModelo = std::make_unique<db::DatasetModel>(*FErrores);
        FModelo->setColumns({QStringLiteral("ClaveCliente"), QStringLiteral("NombComp"), QStringLiteral("Folio"),
                             QStringLiteral("Obs")},
                            {QStringLiteral("Cve. Usuario"), QStringLiteral("Nombre Completo o Razón Social"),
                             QStringLiteral("Folio"), QStringLiteral("Obs.")});
        grdErrores->setModel(FModelo.get());
        grdErrores->resizeColumnsToContents();
        // Must follow setModel, which gives the view a new selection model; a connection made
        // earlier would not be to this one.
        connect(grdErrores->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &actual) {
                    // Moves the dataset to the selected row, so that the memos and btLocalizaClick
                    // work on the customer the user sees marked. An invalid index leaves the
                    // dataset where it is.
                    if (actual.isValid())
                        FModelo->positionDataset(actual.row());
                    muestraActual();
                });
        if (FModelo->rowCount() > 0)
            grdErrores->selectRow(0);
        muestraActual();
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, kErrores);
    }
    const QScreen *pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
    if (pantalla && TfrmClientes::Maximiza(pantalla->availableGeometry().size()))
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Tolerates a dataset that is missing, closed or empty, and clears the memos then, so no text of
// an earlier row remains.
void TfrmErrCompQuin::muestraActual()
{
    const bool hay = FErrores && FErrores->isOpen() && !FErrores->isEmpty();
    mmObservaciones->setPlainText(hay ? FErrores->value(QStringLiteral("Observaciones")).toString() : QString());
    mmComentarios->setPlainText(hay ? FErrores->value(QStringLiteral("Comentarios")).toString() : QString());
}

void TfrmErrCompQuin::btLocalizaClick()
{
    if (!FErrores || !FErrores->isOpen() || FErrores->isEmpty())
        return;
    QString clave = FErrores->value(QStringLiteral("ClaveCliente")).toString();
    // This key is not opened for editing; the user gets a warning with the name instead.
    if (clave == kPublico) {
        DialogService::actual().mensaje(QStringLiteral("No es posible Actualizar los datos\rde Usuario: ") +
                                            FErrores->value(QStringLiteral("NombComp")).toString(),
                                        TipoMensaje::Advertencia);
        btCerrar->setFocus();
        return;
    }
    QString ident;
    TfrmClientes::AbreUsuario(clave, ident, false, true, false, 1, this);
}

void TfrmErrCompQuin::btExportaClick()
{
    if (!ErrCompQuin::Exporta(FDm, FArchivo)) {
        DialogService::actual().mensaje(QStringLiteral("No es posible crear el Archivo\rpara exportar la "
                                                       "información.\r\rSeleccione otra Carpeta y/o otro Nombre."),
                                        TipoMensaje::Advertencia);
        return;
    }
    DialogService::actual().mensaje(QStringLiteral("La Exportación se realizó correctamente."),
                                    TipoMensaje::Informacion);
}

// Blocks until the window is closed. It opens even if Prepara could not load the errors, because
// Prepara reports that itself and returns nothing.
void TfrmErrCompQuin::MuestraErrores(int trimestre, int anio, const QString &resumen, QWidget *duenio)
{
    TfrmErrCompQuin ventana(duenio);
    ventana.setWindowFlag(Qt::Window);
    ventana.Prepara(trimestre, anio, resumen);
    ventana.exec();
}
