/*
 * Drives the import dialog around one temporary table: a chosen file is read into it, the grid
 * shows its rows with their status, and the user prunes, empties or registers them. Reading and
 * registering go through ImportaClientes; the dialog adds the questions, the progress texts and
 * the error messages. The grid looks at a model, and the model at a dataset, so the three are
 * taken apart in that order and rebuilt by abreLista after an operation touches the table. The
 * image folder worked out when the file is chosen is kept until the registration, which does not
 * ask for a file.
 */
#include "interchange/importcltes.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "customers/apoyolistados.h"
#include "customers/grabacliente.h"
#include "interchange/exportaclientes.h"
#include "interchange/importaclientes.h"
#include "shell/apoyodialogos.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Opened as the list and also given as the table name in error messages when the exception carries
// none.
const QString kTemp = QStringLiteral("tTempCliente");
}

// Binds FDm by dereferencing dmMain(), so the data module must exist before the dialog is created.
// The table is not touched here: the list opens on the first show.
TfrmImportCltes::TfrmImportCltes(QWidget *duenio) : QDialog(duenio), FDm(*dmMain())
{
    setObjectName(QStringLiteral("frmImportCltes"));
    setWindowTitle(QStringLiteral("Importación de Información de Usuarios"));
    grdUsuarios = apoyolistados::rejilla(this);
    grdUsuarios->setObjectName(QStringLiteral("grdUsuarios"));
    btSelect = apoyo::boton(this, QStringLiteral("&Seleccionar"), QStringLiteral("btSelect"));
    btAplicar = apoyo::boton(this, QStringLiteral("&Registrar"), QStringLiteral("btAplicar"));
    btBorrar = apoyo::boton(this, QStringLiteral("&Borrar"), QStringLiteral("btBorrar"));
    btLimpiar = apoyo::boton(this, QStringLiteral("&Limpiar"), QStringLiteral("btLimpiar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    auto *capas = new QVBoxLayout(this);
    capas->addLayout(apoyo::barraNavegacion(this, grdUsuarios, false));
    capas->addWidget(grdUsuarios, 1);
    capas->addLayout(apoyo::filaBotones({btSelect, btAplicar, btBorrar, btLimpiar, btCerrar}));
    connect(btSelect, &QPushButton::clicked, this, &TfrmImportCltes::btSelectClick);
    connect(btAplicar, &QPushButton::clicked, this, &TfrmImportCltes::btAplicarClick);
    connect(btBorrar, &QPushButton::clicked, this, &TfrmImportCltes::btBorrarClick);
    connect(btLimpiar, &QPushButton::clicked, this, &TfrmImportCltes::btLimpiarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    resize(760, 520);
}

// The grid is a child widget and is destroyed by the base class, after the members of this class.
// Taking the model away first keeps the grid from pointing at a destroyed one; the model then goes
// before the dataset it refers to.
TfrmImportCltes::~TfrmImportCltes()
{
    grdUsuarios->setModel(nullptr);
    FModelo.reset();
}

// Only the first show prepares the dialog. Hiding and showing it again keeps the list and the
// chosen paths.
void TfrmImportCltes::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FMostrada)
        FormShow();
}

void TfrmImportCltes::FormShow()
{
    // Set before the rest, so a direct call to FormShow also counts as the first show and
    // showEvent does not repeat it.
    FMostrada = true;
    FArchivo.clear();
    FArchivoFotos.clear();
    FCarpetaImagenes.clear();
    abreLista();
    FDm.AplicaNivelAcceso(this, FDm.NivelEmpActual);
}

// Builds the list anew instead of refreshing it, so it serves after a read, a deletion or a
// registration alike. If the table cannot be opened, FLista is left null, which is why the button
// handlers test the pointer before asking for rows.
void TfrmImportCltes::abreLista()
{
    try {
        grdUsuarios->setModel(nullptr);
        FModelo.reset();
        FLista = std::make_unique<db::Dataset>(FDm.dbLocal(), esquema::tabla(db::names::Local, kTemp));
        // NombComp is computed for each row from the three name parts. The grid shows it and
        // btBorrarClick quotes it in its question.
        FLista->addCalcField(db::ColumnDef::text(QStringLiteral("NombComp"), 255));
        FLista->events.calcFields = [](db::Dataset &t) {
            t.setValue(QStringLiteral("NombComp"),
                       GrabaCliente::NombYApellidos(t.text(QStringLiteral("Nombre")),
                                                    t.text(QStringLiteral("ApellidoPaterno")),
                                                    t.text(QStringLiteral("ApellidoMaterno"))));
        };
        FLista->open();
        FModelo = std::make_unique<db::DatasetModel>(*FLista);
        FModelo->setColumns(
            {QStringLiteral("ClaveCliente"), QStringLiteral("NombComp"), QStringLiteral("Observaciones")},
            {QStringLiteral("No. Usuario"), QStringLiteral("Nombre Completo o Razón Social"),
             QStringLiteral("Status")});
        grdUsuarios->setModel(FModelo.get());
        grdUsuarios->resizeColumnsToContents();
    } catch (const db::DbError &e) {
        FLista.reset();
        FDm.MuestraErrorBD(e, kTemp);
    }
}

// The argument closes the sentence about users already in the catalogue, because the two callers
// differ there: reading says they will not be added, registering says they will be updated.
QString TfrmImportCltes::pregunta(const QString &final) const
{
    return QStringLiteral("Se registrarán Usuarios en la Empresa: \r") + apoyolistados::textoEmpresa(FDm) +
           QStringLiteral(".\r\rLos Usuarios que ya se encuentren en el catálogo\r") + final +
           QStringLiteral("\r\r¿ Desea continuar ?");
}

void TfrmImportCltes::btSelectClick()
{
    const QString ruta = DialogService::actual().eligeArchivo(
        QStringLiteral("Archivo a Importar"), QStringLiteral("Delimitado por Comas (*.csv)|*.csv|Todos (*.*)|*.*"));
    if (ruta.isEmpty())
        return;
    const QFileInfo fi(ruta);
    // All three paths come from the one chosen file: "C:/envio/usuarios.csv" gives the image
    // folder "C:/envio/Imagenes".
    FArchivo = ruta;
    FArchivoFotos = ExportaClientes::NombreFotos(ruta);
    FCarpetaImagenes = fi.path() + QStringLiteral("/Imagenes");
    if (!DialogService::actual().confirma(pregunta(QStringLiteral("no serán agregados."))))
        return;
    const auto avance = [this](const QString &t) { apoyolistados::progreso(FDm, t); };
    apoyolistados::progreso(FDm, QStringLiteral("Registrando información..."));
    ImportaClientes::Lectura l;
    // The photo list is read only when at least one user was added. Its result is not tested, so a
    // photo list that cannot be read does not undo the users already in the list.
    try {
        l = ImportaClientes::LeeArchivoUsuarios(FDm, FArchivo, avance);
        if (l.agregados > 0)
            ImportaClientes::LeeArchivoFotos(FDm, FArchivoFotos, avance);
    } catch (const db::DbError &e) {
        apoyolistados::cierraProgreso(FDm);
        FDm.MuestraErrorBD(e, e.table().isEmpty() ? kTemp : e.table());
        abreLista();
        return;
    }
    apoyolistados::cierraProgreso(FDm);
    abreLista();
    // A warning takes precedence over the count. With no warning and zero rows added no message
    // appears, and the status column of the reopened list is what the user has to go by.
    if (!l.aviso.isEmpty())
        apoyo::advierte(l.aviso);
    else if (l.agregados > 0)
        DialogService::actual().mensaje(ImportaClientes::MensajeAgregados(l.agregados));
}

void TfrmImportCltes::btAplicarClick()
{
    // A null FLista means the last attempt to open the table failed; it is treated like an empty
    // list.
    if (!FLista || FLista->isEmpty()) {
        apoyo::advierte(QStringLiteral("No existen Usuarios importados en la lista."));
        btSelect->setFocus();
        return;
    }
    if (!DialogService::actual().confirma(
            pregunta(QStringLiteral("serán actualizados con la información de la lista."))))
        return;
    apoyolistados::progreso(FDm, QStringLiteral("Registrando información..."));
    ImportaClientes::Registro r;
    // The list is released before Registra works on the same table, in the order view, model,
    // dataset, as each refers to the next. Both the failing and the normal way out call abreLista,
    // so the grid gets its rows back.
    grdUsuarios->setModel(nullptr);
    FModelo.reset();
    FLista.reset();
    try {
        r = ImportaClientes::Registra(FDm, FCarpetaImagenes,
                                      [this](const QString &t) { apoyolistados::progreso(FDm, t); });
    } catch (const db::DbError &e) {
        apoyolistados::cierraProgreso(FDm);
        FDm.MuestraErrorBD(e, e.table().isEmpty() ? QStringLiteral("tCliente") : e.table());
        abreLista();
        return;
    }
    apoyolistados::cierraProgreso(FDm);
    abreLista();
    DialogService::actual().mensaje(ImportaClientes::Resumen(r));
}

void TfrmImportCltes::btBorrarClick()
{
    if (!FLista || FLista->isEmpty())
        return;
    // With no current cell the first row is taken. The question names the user, so the choice is
    // visible before anything is deleted.
    const QModelIndex actual = grdUsuarios->currentIndex();
    if (!FModelo->positionDataset(actual.isValid() ? actual.row() : 0))
        return;
    const QString nombre = FLista->text(QStringLiteral("NombComp"));
    if (!DialogService::actual().confirma(QStringLiteral("¿ Esta seguro de querer borrar el Usuario: \r") + nombre +
                                          QStringLiteral(" ?")))
        return;
    try {
        ImportaClientes::Borra(FDm, FLista->integer(QStringLiteral("IdRenglon")));
    } catch (const db::DbError &e) {
        FDm.MuestraErrorBD(e, kTemp);
    }
    abreLista();
}

void TfrmImportCltes::btLimpiarClick()
{
    // Emptying asks for no confirmation. A database error is logged with its own text, while the
    // user is told that somebody else is holding the information.
    try {
        ImportaClientes::Limpia(FDm);
    } catch (const db::DbError &e) {
        FDm.GrabaError(e.message(), {});
        apoyo::advierte(QStringLiteral("Otra Persona no permite limpiar la\rinformación por el momento.\r\rDeberá "
                                       "intentarlo mas tarde."));
    }
    abreLista();
}
