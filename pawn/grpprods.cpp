/*
 * Maintains the catalogue of article groups kept in tGrpProd, with each group's commission rates,
 * term and unit of measure. A configuration built once per window gives the base catalogue its
 * table, grid columns, key and unit lookup; the constructor then ties the editors to the fields of
 * the current record. The remaining methods are hooks on saving and deleting: a save is stopped by
 * throwing RechazoCatalogo, a deletion by returning a text. The hooks read the values from the
 * dataset returned by tabla(), not from the editors.
 */
#include "pawn/grpprods.h"

#include "core/schema/esquema.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

// Shared by the grid column, the editor's binding and the deletion messages, so that they all name
// the same field.
const QString kGrupo = QStringLiteral("Grupo");
const QString kClaveUni = QStringLiteral("ClaveUni");

VentanaCatalogo::Configuracion configGrupos()
{
    VentanaCatalogo::Configuracion c;
    c.tabla = QStringLiteral("tGrpProd");
    c.titulo = QStringLiteral("Grupos de Artículos");
    // The terms and rates a ticket takes; the minimum's figures are read beside the grid.
    c.columnas = {QStringLiteral("ClaveGrupo"),      kGrupo,
                  QStringLiteral("PorcComisDiaria"), QStringLiteral("PorcComisMens"),
                  QStringLiteral("DiasPlazo"),       QStringLiteral("NombreUnidad")};
    // These headings pair by position with the columns above, so a column added, removed or moved
    // there needs the same change here.
    c.encabezados = {QStringLiteral("Clave"),       QStringLiteral("Grupo"),      QStringLiteral("Comis. Diaria"),
                     QStringLiteral("Comis Mens."), QStringLiteral("Días Plazo"), QStringLiteral("Uni. Med.")};
    c.campoClave = QStringLiteral("ClaveGrupo");
    c.primeraClave = 100;
    c.camposAlLado = true;
    // The grid shows the unit's name, while the group holds just ClaveUni. This lookup field
    // matches that key in tUnidades and brings back Unidad; its name must stay equal to the last
    // entry of the columns.
    c.prepara = [](db::Dataset &ds) {
        db::LookupField unidad;
        unidad.name = QStringLiteral("NombreUnidad");
        unidad.keyFields = {kClaveUni};
        unidad.lookupTable = esquema::tabla(db::names::Main, QStringLiteral("tUnidades"));
        unidad.lookupKeys = {kClaveUni};
        unidad.resultField = QStringLiteral("Unidad");
        ds.addLookupField(unidad);
    };
    return c;
}

// A rate or a term above what a ticket can hold.
void limite(const QVariant &valor, double maximo, const QString &texto, QLineEdit *editor)
{
    // A null value passes, and so does the maximum itself: with a maximum of 100, 100 is accepted
    // and 100.5 is refused. The focus moves before the throw, since nothing after the throw would
    // run.
    if (!valor.isNull() && valor.toDouble() > maximo) {
        editor->setFocus();
        throw RechazoCatalogo(texto);
    }
}

} // namespace

TfrmGrpProds::TfrmGrpProds(QWidget *parent) : CatalogoEmpenos(configGrupos(), true, parent)
{
    setObjectName(QStringLiteral("frmGrpProds"));
    edGrupo = campoEditable("edGrupo");
    edPorcComisDiaria = campoEditable("edPorcComisDiaria");
    edPorcComisMens = campoEditable("edPorcComisMens");
    edPorcComisMin = campoEditable("edPorcComisMin");
    edPrestamoBase = campoEditable("edPrestamoBase");
    edImpIntMin = campoEditable("edImpIntMin");
    edDiasPlazo = campoEditable("edDiasPlazo");
    cbClaveUni = new QComboBox(this);
    cbClaveUni->setObjectName(QStringLiteral("cbClaveUni"));
    cbClaveUni->setProperty("tag", 1);
    for (QWidget *w : std::initializer_list<QWidget *>{btNuevo, btGrabar})
        w->setProperty("tag", 1);
    btBorrar->setProperty("tag", 0);
    // The combo pairs each ClaveUni with its Unidad text, and is later bound to the group's
    // ClaveUni.
    llenaLista(cbClaveUni, QStringLiteral("tUnidades"), kClaveUni, QStringLiteral("Unidad"));

    campos->addRow(QStringLiteral("Tipo:"), edGrupo);
    campos->addRow(QStringLiteral("Comis. Diaria:"), edPorcComisDiaria);
    campos->addRow(QStringLiteral("Comis Mens.:"), edPorcComisMens);
    campos->addRow(QStringLiteral("Comis. Mínima:"), edPorcComisMin);
    campos->addRow(QStringLiteral("Prestamo Base para C. M.:"), edPrestamoBase);
    campos->addRow(QStringLiteral("Importe Intereses Mínimo:"), edImpIntMin);
    campos->addRow(QStringLiteral("Días Plazo:"), edDiasPlazo);
    campos->addRow(QStringLiteral("Uni. Med.:"), cbClaveUni);
    enlaza(edGrupo, kGrupo);
    enlaza(edPorcComisDiaria, QStringLiteral("PorcComisDiaria"), Formato::Numero, 2);
    enlaza(edPorcComisMens, QStringLiteral("PorcComisMens"), Formato::Numero, 2);
    enlaza(edPorcComisMin, QStringLiteral("PorcComisMin"), Formato::Numero, 2);
    enlaza(edPrestamoBase, QStringLiteral("PrestamoBase"), Formato::Numero, 2);
    enlaza(edImpIntMin, QStringLiteral("ImpIntMin"), Formato::Numero, 2);
    enlaza(edDiasPlazo, QStringLiteral("DiasPlazo"), Formato::Entero);
    enlaza(cbClaveUni, kClaveUni);
    // One list serves both the Enter order and the set of editing controls, so a new editor has to
    // be added here to take part in both.
    const QList<QWidget *> orden{edGrupo,        edPorcComisDiaria, edPorcComisMens, edPorcComisMin,
                                 edPrestamoBase, edImpIntMin,       edDiasPlazo,     cbClaveUni};
    ordenEnter(orden);
    controlesDeEdicion(orden);
    // Positions in the configured columns, counted from zero: 2 is PorcComisDiaria and 3 is
    // PorcComisMens. Reordering the columns means changing these too.
    for (int columna : {2, 3})
        columnaPorcentaje(grid, columna);
    ordenPorNombre(QStringLiteral("GrupoKey"), QStringLiteral("Buscar por Grupo:"));
    // Comes last, once the editors are bound and the unit list is filled, so the current record
    // has somewhere to appear.
    muestraRegistro();
}

void TfrmGrpProds::showEvent(QShowEvent *event)
{
    // Units added since the window was made.
    llenaLista(cbClaveUni, QStringLiteral("tUnidades"), kClaveUni, QStringLiteral("Unidad"));
    CatalogoEmpenos::showEvent(event);
}

// The read-only check goes first, then the limits in turn. The first one exceeded throws, so a
// record with a daily rate of 120 and a term of 400 reports just the rate.
void TfrmGrpProds::antesDeGrabar(bool)
{
    rehusaSiSoloLectura();
    const db::Dataset &t = tabla();
    limite(t.value(QStringLiteral("PorcComisDiaria")), 100,
           QStringLiteral("La Comisión Diaria no puede ser mayor a 100."), edPorcComisDiaria);
    limite(t.value(QStringLiteral("PorcComisMens")), 100,
           QStringLiteral("La Comisión Mensual no puede ser mayor a 100."), edPorcComisMens);
    limite(t.value(QStringLiteral("DiasPlazo")), 365, QStringLiteral("Los Días de Plazo no pueden ser mayores a 365."),
           edDiasPlazo);
}

// An empty text means there is no objection to the deletion. One article in tProds with this
// ClaveGrupo is enough to refuse it, and the message names that article even when others use the
// group too.
QString TfrmGrpProds::rechazoBorrado()
{
    const auto articulo =
        primeraFila(QStringLiteral("tProds"),
                    db::Filter::eq(QStringLiteral("ClaveGrupo"), tabla().value(QStringLiteral("ClaveGrupo"))));
    if (!articulo)
        return {};
    return QStringLiteral("No es posible borrar el Grupo\r") + tabla().text(kGrupo) + QStringLiteral("\r") +
           QStringLiteral("porque se utiliza en el Artículo Genérico") + QStringLiteral("\r") +
           articulo->text(QStringLiteral("Producto"));
}

QString TfrmGrpProds::preguntaBorrado()
{
    return QStringLiteral("¿ Esta seguro de querer borrar el Grupo de Artículos: \r") + tabla().text(kGrupo) +
           QStringLiteral(" ?");
}
