/*
 * Maintains the catalogue of identification types, with the statements on tTiposId in the
 * namespace TiposId and a window that drives them. Carga copies the table into the grid,
 * SeleccionaFila copies a row's description into the edit box, and the buttons move m_modo between
 * resting, adding and editing. A change goes to the database first and to the grid only after it
 * succeeded, so the two stay alike when a statement throws. Deleting first asks UsoDelTipo whether
 * a customer holds the type. Grid row 0 is never given a type, so type i of the list sits in row i
 * + 1.
 */
#include "customers/tiposid.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "customers/sectores.h"
#include "shell/apoyodialogos.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

const QString kTabla = QStringLiteral("tTiposId");
// Common tail of the error messages; the two leading breaks set it off as a paragraph of its own.
const QString kVerifique = QStringLiteral("\r") + QStringLiteral("\r") +
                           QStringLiteral("Verifique que la conexión a la Base de Datos esté correcta") +
                           QStringLiteral("\r") + QStringLiteral("y vuelva a intentarlo.");

// Runs a query whose first three columns must be name, paternal surname and maternal surname, in
// that order. The result has no value when the query finds no row; a row whose name parts are
// blank still gives a value and so still counts as a holder.
std::optional<QString> primerNombre(const db::Database &db, const QString &sql, const QVariantList &params,
                                    const QString &tabla)
{
    std::optional<QString> nombre;
    db.forEach(
        sql, params,
        [&](const QSqlQuery &q) {
            // The callback runs for each row, so this check keeps the first name when there are
            // more.
            if (!nombre)
                nombre = Sectores::NombreUsuario(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        },
        tabla);
    return nombre;
}

} // namespace

// ---- rules ----

QList<TiposId::Tipo> TiposId::Lista()
{
    QList<Tipo> tipos;
    dmMain()->dbMain().forEach(
        QStringLiteral("SELECT ClaveId, TipoId FROM tTiposId ORDER BY ClaveId"), {},
        [&](const QSqlQuery &q) {
            tipos.append({q.value(0).toString(), q.value(1).toString()});
        },
        kTabla);
    return tipos;
}

QString TiposId::Agrega(const QString &descripcion)
{
    // The transaction, the number draw and the insert all take this same handle, so that the key
    // is read and used within one transaction.
    const db::Database db = dmMain()->dbMain();
    db::Transaction t(db);
    db::NumberDraw draw;
    draw.sources = {{esquema::tabla(db::names::Main, kTabla), QStringLiteral("ClaveId"), {}}};
    // The floor is one below the company's key: "100" gives 99, and the next number after 99 is
    // 100. On a table that already reaches 104 the floor has no effect and the draw gives 105.
    draw.atLeast = ClaveEmpresa.toLongLong() - 1;
    const qint64 clave = db::insertWithNextNumber(db, draw, [&](qint64 n) {
        db.exec(QStringLiteral("INSERT INTO tTiposId (ClaveId, TipoId) VALUES (?, ?)"),
                {QString::number(n), descripcion}, kTabla);
    });
    // Reached only when the draw and the insert did not throw.
    t.commit();
    return QString::number(clave);
}

// A key that matches no row changes nothing and is no error in SQL. Neither this function nor
// Borra refuses ClaveEmpresa; that rule is kept by the window's Editar and Borrar handlers, so
// another caller has to check it too.
void TiposId::Cambia(const QString &clave, const QString &descripcion)
{
    dmMain()->dbMain().exec(QStringLiteral("UPDATE tTiposId SET TipoId = ? WHERE ClaveId = ?"), {descripcion, clave},
                            kTabla);
}

void TiposId::Borra(const QString &clave)
{
    dmMain()->dbMain().exec(QStringLiteral("DELETE FROM tTiposId WHERE ClaveId = ?"), {clave}, kTabla);
}

// Callers must look at centralFallo before quien: when the central server cannot be asked, the
// function returns at once with quien empty, which does not mean that the type is free. Only
// centralFallo false together with an empty quien means that no holder was found.
TiposId::Uso TiposId::UsoDelTipo(const QString &clave)
{
    TdmMain *dm = dmMain();
    Uso uso;
    if (dm->Pref.UseSQL == 1) {
        // This query has no company filter, unlike the local ones below, so a customer of any
        // company found there blocks the type. Its surname columns are also named differently from
        // those of the local tCliente.
        const bool ok = dm->ConsultaCentral(
            {QStringLiteral("SELECT Nombre, ApPaterno, ApMaterno FROM tClientes WHERE ClaveId = ?"), {clave}},
            [&](const QSqlQuery &q) {
                // No LIMIT is set here, so more rows may come; the first one gives the name.
                if (!uso.quien)
                    uso.quien =
                        Sectores::NombreUsuario(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
            },
            QStringLiteral("Conectando a BD Central..."));
        if (!ok) {
            uso.centralFallo = true;
            return uso;
        }
        // One holder is enough to refuse the deletion, so the local queries are spared.
        if (uso.quien)
            return uso;
    }
    const db::Database db = dm->dbMain();
    // The customer's own ClaveId is looked at first; the further identifications in
    // tIdentificaciones are searched only when that finds nobody.
    uso.quien = primerNombre(db,
                             QStringLiteral("SELECT Nombre, ApellidoPaterno, ApellidoMaterno FROM tCliente WHERE "
                                            "NumEmp = ? AND ClaveId = ? LIMIT 1"),
                             {dm->EmpresaActiva, clave}, QStringLiteral("tCliente"));
    // An identification of a type that is gone would drop out of the customer's file.
    if (!uso.quien)
        uso.quien = primerNombre(db,
                                 QStringLiteral("SELECT c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno FROM "
                                                "tIdentificaciones i JOIN tCliente c ON c.NumEmp = i.NumEmp AND "
                                                "c.ClaveCliente = i.ClaveCliente WHERE i.NumEmp = ? AND i.ClaveId = ? "
                                                "LIMIT 1"),
                                 {dm->EmpresaActiva, clave}, QStringLiteral("tIdentificaciones"));
    return uso;
}

// ---- window ----

TfrmTiposId::TfrmTiposId(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmTiposId"));
    setWindowTitle(QStringLiteral("Tipos de Identificación"));
    resize(700, 450);
    auto *principal = new QVBoxLayout(this);
    // Two rows are the minimum the window keeps: the unused row 0 and one blank row 1, which an
    // empty catalogue shows and the first new type fills.
    grid = new QTableWidget(2, 3, this);
    grid->setObjectName(QStringLiteral("sgTiposId"));
    grid->setHorizontalHeaderLabels({QString(), QStringLiteral("Número"), QStringLiteral("Descripción")});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, grid->horizontalHeader()->defaultSectionSize() / 2);
    // Room for eight rows plus 12 pixels: with a default row height of 30 that is 252.
    grid->setMinimumHeight(8 * grid->verticalHeader()->defaultSectionSize() + 12);
    principal->addWidget(grid, 1);
    auto *fila = new QHBoxLayout;
    lbDescripcion = new QLabel(QStringLiteral("Descripción:"), this);
    lbDescripcion->setObjectName(QStringLiteral("lbDescripcion"));
    lbDescripcion->setAutoFillBackground(true);
    edDescripcion = new QLineEdit(this);
    edDescripcion->setObjectName(QStringLiteral("edDescripcion"));
    edDescripcion->setMaxLength(50);
    // Sends the box's key and focus events through eventFilter, which handles Enter and Escape and
    // lights up the label.
    edDescripcion->installEventFilter(this);
    fila->addWidget(lbDescripcion);
    fila->addWidget(edDescripcion, 1);
    principal->addLayout(fila);
    btNuevo = apoyo::boton(this, QStringLiteral("Nuevo"), QStringLiteral("btNuevo"));
    btEditar = apoyo::boton(this, QStringLiteral("Editar"), QStringLiteral("btEditar"));
    btGrabar = apoyo::boton(this, QStringLiteral("Grabar"), QStringLiteral("btGrabar"));
    btBorrar = apoyo::boton(this, QStringLiteral("Borrar"), QStringLiteral("btBorrar"));
    btCerrar = apoyo::boton(this, QStringLiteral("Cerrar"), QStringLiteral("btCerrar"));
    for (QWidget *w :
         {static_cast<QWidget *>(btNuevo), static_cast<QWidget *>(btEditar), static_cast<QWidget *>(btGrabar),
          static_cast<QWidget *>(btBorrar), static_cast<QWidget *>(edDescripcion)})
        w->setProperty("tag", 2);
    btCerrar->setProperty("tag", -1);
    principal->addLayout(apoyo::filaBotones({btNuevo, btEditar, btGrabar, btBorrar, btCerrar}));
    connect(btNuevo, &QPushButton::clicked, this, &TfrmTiposId::btNuevoClick);
    connect(btEditar, &QPushButton::clicked, this, &TfrmTiposId::btEditarClick);
    connect(btGrabar, &QPushButton::clicked, this, &TfrmTiposId::btGrabarClick);
    connect(btBorrar, &QPushButton::clicked, this, &TfrmTiposId::btBorrarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    // cellClicked comes from the user's clicks and not from setCurrentCell, so SeleccionaFila does
    // not call itself through this connection.
    connect(grid, &QTableWidget::cellClicked, this, [this](int f, int) { SeleccionaFila(f); });
    // A selection scrolled out of sight follows to the nearest row still shown.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // While a type is being added or edited the selection stays where it is, even out of
        // sight: moving it would replace the typed text and end the mode.
        if (m_modo != Modo::Ninguno || grid->currentRow() < 1)
            return;
        // The lower bound of 1 keeps the selection off row 0 when the grid is scrolled to the top,
        // and also covers the -1 that rowAt gives when no row is there.
        const int primera = std::max(1, grid->rowAt(0));
        // rowAt gives -1 when the rows end above the lower edge of the viewport; the last row is
        // then the last one shown. A row cut by the edge does not count: in a viewport 200 high, a
        // row that starts at 190 and is 30 high ends at 220, so the one before it is taken.
        int ultima = grid->rowAt(grid->viewport()->height() - 1);
        if (ultima < 0)
            ultima = grid->rowCount() - 1;
        else if (grid->rowViewportPosition(ultima) + grid->rowHeight(ultima) > grid->viewport()->height())
            --ultima; // only partly shown
        if (grid->currentRow() < primera)
            SeleccionaFila(primera);
        else if (grid->currentRow() > ultima)
            SeleccionaFila(ultima);
    });
    cajaEditable(false);
}

// The set-up runs on the first showing only; hiding and showing the window again keeps the grid
// and the mode as they were. The load is tied to this window, so it does not run if the window is
// destroyed before the timer fires.
void TfrmTiposId::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_cargado)
        return;
    m_cargado = true;
    cajaEditable(false);
    dmMain()->AplicaNivelAcceso(this, dmMain()->NivelEmpActual);
    // Placed after the access level has been applied, so that Grabar starts disabled whatever that
    // step did to the buttons.
    btGrabar->setEnabled(false);
    // Once the window is painted.
    QTimer::singleShot(0, this, &TfrmTiposId::Carga);
}

void TfrmTiposId::Carga()
{
    // Read into a local list first, so a failed read leaves the grid untouched; the window then
    // closes, as it has nothing to work on.
    QList<TiposId::Tipo> tipos;
    try {
        tipos = TiposId::Lista();
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se pudieron leer los tipos de identificación:" << e.message();
        advierte(QStringLiteral("Se presentó un error al abrir la Base de Datos.\r\rVerifique que la conexión esté "
                                "correcta\ry vuelva a intentarlo."));
        close();
        return;
    }
    // One row more than there are types, for the unused row 0, and never fewer than two: 5 types
    // give 6 rows, none gives 2.
    grid->setRowCount(std::max<int>(2, int(tipos.size()) + 1));
    for (int i = 0; i < tipos.size(); ++i) {
        grid->setItem(i + 1, 1, new QTableWidgetItem(tipos[i].clave));
        grid->setItem(i + 1, 2, new QTableWidgetItem(tipos[i].descripcion));
    }
    // On an empty catalogue row 1 is blank, so the edit box is left empty, which Editar and Borrar
    // take as nothing selected.
    SeleccionaFila(1);
}

// With no current row, or on a blank one, there is no item and the key comes back empty.
QString TfrmTiposId::claveSeleccionada() const
{
    const QTableWidgetItem *item = grid->item(grid->currentRow(), 1);
    return item ? item->text() : QString();
}

void TfrmTiposId::advierte(const QString &texto)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Advertencia);
}

// The box is made read-only instead of disabled, and that flag is also what eventFilter goes by:
// Enter, Escape and the label's highlight work only while the box is editable.
void TfrmTiposId::cajaEditable(bool editable)
{
    edDescripcion->setReadOnly(!editable);
    QPalette pal = edDescripcion->palette();
    pal.setColor(QPalette::Base, editable ? palette().color(QPalette::Window) : QColor(Qt::lightGray));
    edDescripcion->setPalette(pal);
}

// Puts buttons and box back to rest. The text in the box and the focus are left to the caller;
// SeleccionaFila, for one, sets the new text before it comes here.
void TfrmTiposId::terminaModo()
{
    m_modo = Modo::Ninguno;
    btNuevo->setEnabled(true);
    btEditar->setEnabled(true);
    btGrabar->setEnabled(false);
    btBorrar->setEnabled(true);
    cajaEditable(false);
}

void TfrmTiposId::SeleccionaFila(int fila)
{
    // During a save a selection is ignored, since it would overwrite the text and end the mode
    // under btGrabarClick. The range check leaves out row 0 and anything past the last row.
    if (m_grabando || fila < 1 || fila >= grid->rowCount())
        return;
    grid->setCurrentCell(fila, 1);
    const QTableWidgetItem *item = grid->item(fila, 2);
    // A blank row clears the box, so no description of an earlier row stays behind.
    edDescripcion->setText(item ? item->text() : QString());
    if (m_modo != Modo::Ninguno)
        terminaModo();
}

void TfrmTiposId::btNuevoClick()
{
    // The grid keeps its selected row while a type is being added, so claveSeleccionada still
    // gives that row's key; btGrabarClick replaces it with the key that Agrega returns.
    m_modo = Modo::Nuevo;
    btNuevo->setEnabled(false);
    btEditar->setEnabled(false);
    btBorrar->setEnabled(false);
    btGrabar->setEnabled(true);
    edDescripcion->clear();
    // Must come before the focus is set: eventFilter skips a read-only box, and the label would
    // not light up.
    cajaEditable(true);
    edDescripcion->setFocus();
}

void TfrmTiposId::btEditarClick()
{
    btEditar->setEnabled(false);
    QString rechazo;
    // An empty description stands for no type selected. The check of the key after it protects the
    // company's own type, whose key is fixed as ClaveEmpresa.
    if (edDescripcion->text().isEmpty())
        rechazo = QStringLiteral("Debe seleccionar un Registro para poder editarlo.");
    else if (claveSeleccionada() == TiposId::ClaveEmpresa)
        rechazo =
            QStringLiteral("No es posible modificar el Tipo de Identificación \"Asignada por la Empresa\"\rporque "
                           "es básico para el Sistema.");
    if (!rechazo.isEmpty()) {
        advierte(rechazo);
        grid->setFocus();
        btEditar->setEnabled(true);
        return;
    }
    // The mode starts only after both refusals are past, so a refused edit leaves the window at
    // rest with Editar enabled again.
    m_modo = Modo::Edita;
    btNuevo->setEnabled(false);
    btBorrar->setEnabled(false);
    btGrabar->setEnabled(true);
    cajaEditable(true);
    edDescripcion->setFocus();
}

// Writes the text as a new type or over the selected one, depending on m_modo. The database comes
// first, then the buttons return to rest, and the grid is changed only if the statement went
// through.
void TfrmTiposId::btGrabarClick()
{
    if (m_modo == Modo::Ninguno) {
        grid->setFocus();
        return;
    }
    // Disabled before anything else so that a second click cannot start the same save again; only
    // the refusal of an empty description enables it again, because the mode then goes on.
    btGrabar->setEnabled(false);
    const QString descripcion = edDescripcion->text();
    if (descripcion.isEmpty()) {
        advierte(m_modo == Modo::Nuevo
                     ? QStringLiteral("Debe escribir la Descripción del Tipo de Identificación que desea agregar.")
                     : QStringLiteral("Debe escribir la nueva Descripción del Tipo de Identificación."));
        edDescripcion->setFocus();
        btGrabar->setEnabled(true);
        return;
    }
    // From here until it is cleared, SeleccionaFila does nothing.
    m_grabando = true;
    const bool nuevo = m_modo == Modo::Nuevo;
    // Row and key are taken before the write; an edit needs both, while an addition replaces both
    // further down.
    int fila = grid->currentRow();
    QString clave = claveSeleccionada();
    bool ok = true;
    try {
        if (nuevo)
            clave = TiposId::Agrega(descripcion);
        else
            TiposId::Cambia(clave, descripcion);
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se grabó el tipo de identificación:" << e.message();
        ok = false;
    }
    cajaEditable(false);
    btNuevo->setEnabled(true);
    btEditar->setEnabled(true);
    btBorrar->setEnabled(true);
    // Has to be cleared before the SeleccionaFila call at the end, which would otherwise return
    // without showing the saved row.
    m_grabando = false;
    if (!ok) {
        if (nuevo) {
            advierte(QStringLiteral("Se presentó un error al agregar el Registro.") + kVerifique);
            edDescripcion->clear();
            btNuevo->setFocus();
        } else {
            advierte(QStringLiteral("Se presentó un error al editar el Registro.") + kVerifique);
            btEditar->setFocus();
        }
        m_modo = Modo::Ninguno;
        return;
    }
    if (nuevo) {
        // The last grid row is empty only on an empty table; otherwise a row is added.
        fila = grid->rowCount() - 1;
        // With 5 types there are 6 rows and row 5 is taken, so a seventh row is added and the new
        // type goes into row 6. On an empty catalogue row 1 is blank and is used as it is. The new
        // type stands last in the grid until the next Carga brings the order of the query.
        if (grid->item(fila, 1) && !grid->item(fila, 1)->text().isEmpty()) {
            grid->setRowCount(grid->rowCount() + 1);
            ++fila;
        }
        grid->setItem(fila, 1, new QTableWidgetItem(clave));
    }
    grid->setItem(fila, 2, new QTableWidgetItem(descripcion));
    // Box and buttons are already at rest, so clearing the mode first spares SeleccionaFila the
    // call to terminaModo.
    m_modo = Modo::Ninguno;
    SeleccionaFila(fila);
    grid->setFocus();
}

// Checks in order of cost: something is selected, it is not the company's own type, nobody holds
// it, and the user agrees. Only then are the record and its grid row removed.
void TfrmTiposId::btBorrarClick()
{
    btBorrar->setEnabled(false);
    const QString descripcion = edDescripcion->text();
    const QString clave = claveSeleccionada();
    QString rechazo;
    if (descripcion.isEmpty())
        rechazo = QStringLiteral("Debe seleccionar un Registro para poder borrarlo.");
    else if (clave == TiposId::ClaveEmpresa)
        rechazo = QStringLiteral("No es posible borrar el Tipo de Identificación \"Asignada por la Empresa\"\rporque "
                                 "es básico para el Sistema.");
    if (!rechazo.isEmpty()) {
        advierte(rechazo);
        grid->setFocus();
        btBorrar->setEnabled(true);
        return;
    }
    btNuevo->setEnabled(false);
    btEditar->setEnabled(false);
    // The steps sit in a lambda run on the spot, so that each early return leaves only the lambda
    // and the buttons are enabled again below on every one of those paths.
    [&] {
        TiposId::Uso uso;
        try {
            uso = TiposId::UsoDelTipo(clave);
        } catch (const db::DbError &e) {
            qWarning().noquote() << "No se pudo revisar el uso del tipo de identificación:" << e.message();
            // A failed local check is treated like an unreachable central server: as long as it is
            // unknown who holds the type, it is not deleted.
            uso.centralFallo = true;
        }
        // Tested before quien, because quien is also empty when the search could not be finished.
        if (uso.centralFallo) {
            advierte(QStringLiteral("Se presentó un error al buscar Usuarios\rcon el Tipo de Identificación.") +
                     kVerifique);
            return;
        }
        if (uso.quien) {
            advierte(QStringLiteral("No es posible borrar el Tipo de Identificación\r") + descripcion +
                     QStringLiteral("\r") + QStringLiteral("porque se utiliza en el Usuario") + QStringLiteral("\r") +
                     *uso.quien);
            return;
        }
        if (!DialogService::actual().confirma(QStringLiteral("¿ Esta seguro de querer borrar el Tipo de "
                                                             "Identificación: \r") +
                                              descripcion + QStringLiteral(" ?")))
            return;
        try {
            TiposId::Borra(clave);
        } catch (const db::DbError &e) {
            qWarning().noquote() << "No se borró el tipo de identificación:" << e.message();
            advierte(QStringLiteral("Se presentó un error al intentar borrar\rel Tipo de Identificación.") +
                     kVerifique);
            return;
        }
        // The grid row goes only after the record is gone; when Borra throws, the type stays
        // visible.
        const int fila = grid->currentRow();
        grid->removeRow(fila);
        // Removing the only type leaves just row 0, so the blank row 1 is put back.
        if (grid->rowCount() < 2)
            grid->setRowCount(2);
        // The row that moved up takes the selection. After deleting row 5 of 6 rows, 5 remain and
        // min(5, 4) selects row 4; after deleting row 2, the former row 3 is now row 2.
        SeleccionaFila(std::min(fila, grid->rowCount() - 1));
    }();
    btNuevo->setEnabled(true);
    btEditar->setEnabled(true);
    btBorrar->setEnabled(true);
    grid->setFocus();
}

bool TfrmTiposId::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == edDescripcion && !edDescripcion->isReadOnly()) {
        // Enter only moves the focus on, to Grabar while it is enabled and otherwise to Cerrar; it
        // does not save by itself. Returning true keeps the key from the edit box.
        if (apoyo::esEnter(evento)) {
            (btGrabar->isEnabled() ? btGrabar : btCerrar)->setFocus();
            return true;
        }
        if (evento->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(evento)->key() == Qt::Key_Escape) {
            // The focus leaves while the box is still editable, so the FocusOut passes the check
            // above and the label gets its colour back. After terminaModo the box is read-only and
            // that event would be skipped.
            grid->setFocus();
            terminaModo();
            return true;
        }
        // Focus events are only watched: they go on to the base class and then to the box, which
        // needs them for its cursor.
        if (evento->type() == QEvent::FocusIn)
            dmMain()->ResaltaEtiqueta(lbDescripcion, QColor(255, 255, 0));
        else if (evento->type() == QEvent::FocusOut)
            dmMain()->RestauraEtiqueta(lbDescripcion, QColor(0, 0, 128));
    }
    return QWidget::eventFilter(objeto, evento);
}
