/*
 * Gives a catalogue window a sort order chosen by clicking one of the first two column titles, a
 * search that follows that order, and a mode in which a supervisor may look but not change. The
 * column in force is m_columnaOrden; titles, search label and search field are derived from it, so
 * a change of order goes through OrdenaPorColumna, which switches the table's index first and the
 * titles and rows after it. The read-only test is worked out anew at each call from the data
 * module's level and preferences.
 */
#include "pawn/catalogoempenos.h"

#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

const QString kBuscarPorClave = QStringLiteral("Buscar por Clave:");

class FormatoColumna : public QStyledItemDelegate
{
public:
    FormatoColumna(QString (*formato)(double), QObject *padre) : QStyledItemDelegate(padre), m_formato(formato) {}
    QString displayText(const QVariant &valor, const QLocale &) const override
    {
        bool ok = false;
        const double d = valor.toDouble(&ok);
        // A null cell stays blank instead of reading as zero, and a value that is not a number is
        // shown as it came.
        return valor.isNull() ? QString() : ok ? m_formato(d) : valor.toString();
    }

private:
    QString (*m_formato)(double);
};

QString porcentaje(double valor)
{
    return QString::number(valor, 'f', 2) + u'%';
}

} // namespace

CatalogoEmpenos::CatalogoEmpenos(const Configuracion &config, bool derechoResponsable, QWidget *parent)
    : VentanaCatalogo(config, parent), m_derechoResponsable(derechoResponsable)
{
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &CatalogoEmpenos::OrdenaPorColumna);
}

bool CatalogoEmpenos::soloLectura() const
{
    const TdmMain *dm = dmMain();
    // With PermsEmpenos 2, 2 & 1 is 0 and a level 1 user only looks; with 3, 3 & 1 is 1 and the
    // same user may edit.
    return m_derechoResponsable && dm->NivelEmpActual == 1 && (dm->Pref.PermsEmpenos & 1) == 0;
}

void CatalogoEmpenos::ordenPorNombre(const QString &indice, const QString &etiqueta)
{
    m_indiceNombre = indice;
    m_etiquetaNombre = etiqueta;
    ponTitulos();
}

QLineEdit *CatalogoEmpenos::campoEditable(const char *nombre)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setProperty("tag", 1);
    return e;
}

void CatalogoEmpenos::ponTitulos()
{
    QStringList titulos = configuracion().encabezados;
    // The mark goes on a fresh copy of the configured titles, so the column marked before loses it
    // without further work.
    titulos[m_columnaOrden] = QStringLiteral("^ ") + titulos[m_columnaOrden];
    modelo().setColumns(configuracion().columnas, titulos);
    if (lbBuscar)
        lbBuscar->setText(m_columnaOrden == 0 ? kBuscarPorClave : m_etiquetaNombre);
}

void CatalogoEmpenos::OrdenaPorColumna(int columna)
{
    if (m_indiceNombre.isEmpty() || columna < 0 || columna > 1 || columna == m_columnaOrden)
        return;
    // An unsaved row is stored before the reload can move off it; if the store is refused, the
    // order stays as it was.
    if (editando() && !Graba(true))
        return;
    // The row is remembered by key because its position means nothing once the index changes.
    const QVariantList clave = tabla().keyValues();
    try {
        tabla().setIndex(columna == 0 ? QString() : m_indiceNombre);
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, configuracion().tabla);
        return;
    }
    // Set only after the index was switched, so a database error leaves the titles and the search
    // matching the order really in force.
    m_columnaOrden = columna;
    ponTitulos();
    modelo().reload();
    if (!clave.isEmpty())
        IrAFila(modelo().rowForKey(clave));
    if (edBuscar)
        edBuscar->setFocus();
}

bool CatalogoEmpenos::buscaTexto(const QString &texto)
{
    // The key as typed; the name in any letter case.
    db::LocateOptions opciones;
    opciones.partialKey = true;
    opciones.caseInsensitive = m_columnaOrden == 1;
    const QString campo = configuracion().columnas.value(m_columnaOrden);
    try {
        if (tabla().locate(campo, texto, opciones))
            return true;
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, configuracion().tabla);
        return false;
    }
    QApplication::beep();
    return false;
}

void CatalogoEmpenos::alEncontrar()
{
    edBuscar->setFocus();
}

void CatalogoEmpenos::estadoCampos()
{
    // This only ever switches controls off; for a user who may edit, they stay as they were.
    if (!soloLectura())
        return;
    for (QWidget *w : std::as_const(m_edicion))
        w->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{btNuevo, btGrabar, btBorrar})
        w->setEnabled(false);
}

void CatalogoEmpenos::rehusaSiSoloLectura() const
{
    if (soloLectura())
        throw RechazoCatalogo(QString(), true);
}

void CatalogoEmpenos::llenaLista(QComboBox *lista, const QString &tabla, const QString &clave, const QString &nombre)
{
    const QVariant elegido = lista->currentData();
    lista->clear();
    try {
        db::Dataset filas(dmMain()->dbMain(), esquema::tabla(db::names::Main, tabla));
        filas.open();
        for (; !filas.eof(); filas.next())
            lista->addItem(u'(' + filas.text(clave) + QStringLiteral(") ") + filas.text(nombre), filas.text(clave));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, tabla);
    }
    // Qt makes the first item added to an empty box current, so the choice is set explicitly. A
    // key that is gone from the table gives -1, no entry.
    lista->setCurrentIndex(elegido.isValid() ? lista->findData(elegido) : -1);
}

void CatalogoEmpenos::columnaPorcentaje(QTableView *grid, int columna)
{
    // The view does not take ownership of a column delegate, so the grid is made its parent.
    grid->setItemDelegateForColumn(columna, new FormatoColumna(&porcentaje, grid));
}

void CatalogoEmpenos::columnaMoneda(QTableView *grid, int columna)
{
    grid->setItemDelegateForColumn(columna, new FormatoColumna(&apoyo::formatoM, grid));
}
