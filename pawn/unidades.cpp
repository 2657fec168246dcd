/*
 * Configures the shared catalogue window for the table tUnidades, with a single field tied to the
 * record. The base class calls back before a delete: first for a reason to refuse it, then for the
 * question to ask.
 */
#include "pawn/unidades.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kUnidad = QStringLiteral("Unidad");

VentanaCatalogo::Configuracion configUnidades()
{
    VentanaCatalogo::Configuracion c;
    c.tabla = QStringLiteral("tUnidades");
    c.titulo = QStringLiteral("Unidades de Medida");
    c.columnas = {QStringLiteral("ClaveUni"), kUnidad};
    c.encabezados = {QStringLiteral("Clave"), QStringLiteral("Unidad")};
    c.conBusqueda = false;
    c.campoClave = QStringLiteral("ClaveUni");
    // New keys are to start at 100 in this catalogue.
    c.primeraClave = 100;
    return c;
}

} // namespace

TfrmUnidades::TfrmUnidades(QWidget *parent) : CatalogoEmpenos(configUnidades(), false, parent)
{
    setObjectName(QStringLiteral("frmUnidades"));
    edUnidad = campoEditable("edUnidad");
    for (QWidget *w : std::initializer_list<QWidget *>{btNuevo, btGrabar})
        w->setProperty("tag", 1);
    btBorrar->setProperty("tag", 0);
    campos->addRow(QStringLiteral("Unidad:"), edUnidad);
    enlaza(edUnidad, kUnidad);
    ordenEnter({edUnidad});
    // Comes last, once the field is bound, so that it shows the first record's value.
    muestraRegistro();
}

// Looks for one product group with this unit's key. None gives an empty text, which means no
// objection; otherwise the text names the group found.
QString TfrmUnidades::rechazoBorrado()
{
    const auto grupo =
        primeraFila(QStringLiteral("tGrpProd"),
                    db::Filter::eq(QStringLiteral("ClaveUni"), tabla().value(QStringLiteral("ClaveUni"))));
    if (!grupo)
        return {};
    return QStringLiteral("No es posible borrar la Unidad de Medida\r") + tabla().text(kUnidad) + QStringLiteral("\r") +
           QStringLiteral("porque se utiliza en el Tipo") + QStringLiteral("\r") + grupo->text(QStringLiteral("Grupo"));
}

QString TfrmUnidades::preguntaBorrado()
{
    return QStringLiteral("¿ Esta seguro de querer borrar la Unidad de Medida: \r") + tabla().text(kUnidad) +
           QStringLiteral(" ?");
}
