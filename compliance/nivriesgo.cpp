/*
 * Catalogue window for the risk levels of tNivRiesgo, built on VentanaCatalogo. The configuration
 * names the table and its columns, the constructor adds and binds two edits, and the overridden
 * methods supply the rules and wording for saving, changing and deleting. Rows marked Sistema are
 * refused both change and deletion. The first time it is shown, the window closes again if
 * ParametrosPLD::RechazaNivel says so.
 */
#include "compliance/nivriesgo.h"

#include "compliance/parametrospld.h"
#include "core/datamain.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QTimer>

namespace {

// The column that both refusals test and antesDeGrabar writes. It is not among the grid's columns,
// so the user does not see it there.
const QString kSistema = QStringLiteral("Sistema");

VentanaCatalogo::Configuracion configNivRiesgo()
{
    VentanaCatalogo::Configuracion c;
    c.tabla = QStringLiteral("tNivRiesgo");
    c.titulo = QStringLiteral("Niveles de Riesgo de Usuarios");
    c.columnas = {QStringLiteral("ClaveNivel"), QStringLiteral("NivelRiesgo"), QStringLiteral("Comentarios")};
    c.encabezados = {QStringLiteral("Clave Interna"), QStringLiteral("Nivel de Riesgo"), QStringLiteral("Comentarios")};
    c.conBusqueda = false;
    c.campoClave = QStringLiteral("ClaveNivel");
    c.primeraClave = 100;
    return c;
}

} // namespace

TfrmNivRiesgo::TfrmNivRiesgo(QWidget *parent) : VentanaCatalogo(configNivRiesgo(), parent)
{
    setObjectName(QStringLiteral("frmNivRiesgo"));
    const auto edita = [this](const char *nombre, int largo) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setMaxLength(largo);
        return e;
    };
    edNivelRiesgo = edita("edNivelRiesgo", 50);
    edComentarios = edita("edComentarios", 128);
    campos->addRow(QStringLiteral("Nivel de Riesgo:"), edNivelRiesgo);
    campos->addRow(QStringLiteral("Comentarios:"), edComentarios);
    enlaza(edNivelRiesgo, QStringLiteral("NivelRiesgo"));
    enlaza(edComentarios, QStringLiteral("Comentarios"));
    ordenEnter({edNivelRiesgo, edComentarios});
    // Comes after the bindings: the base constructor ran before these edits existed, so the
    // current record has to be shown again to fill them.
    muestraRegistro();
    resize(700, 360);
}

QString TfrmNivRiesgo::nombre()
{
    return tabla().text(QStringLiteral("NivelRiesgo"));
}

void TfrmNivRiesgo::antesDeGrabar(bool)
{
    // A level made here is never one of the system's.
    tabla().setValue(kSistema, false);
}

QString TfrmNivRiesgo::rechazoModificacion()
{
    // An empty text means no objection; a filled one is the reason for refusing.
    if (!tabla().boolean(kSistema))
        return {};
    return QStringLiteral("No es posible modificar el Nivel de Riesgo\r") + nombre() +
           QStringLiteral("\rporque es básico para el Sistema.");
}

QString TfrmNivRiesgo::rechazoBorrado()
{
    if (!tabla().boolean(kSistema))
        return {};
    return QStringLiteral("No es posible borrar el Nivel de Riesgo\r") + nombre() +
           QStringLiteral("\rporque es básico para el Sistema.");
}

QString TfrmNivRiesgo::preguntaBorrado()
{
    return QStringLiteral("¿ Esta seguro de querer borrar el Nivel de Riesgo: \r") + nombre() + QStringLiteral(" ?");
}

void TfrmNivRiesgo::closeEvent(QCloseEvent *event)
{
    // Raised only while the base class handles the close, and lowered afterwards because a close
    // event can be refused and leave the window open.
    m_cerrando = true;
    VentanaCatalogo::closeEvent(event);
    m_cerrando = false;
}

void TfrmNivRiesgo::showEvent(QShowEvent *event)
{
    VentanaCatalogo::showEvent(event);
    // A window can get more than one show event, for instance when hidden and shown again; the
    // check belongs to the first. The flag is set before the check, so a show event arriving
    // meanwhile does not repeat it.
    if (m_revisado)
        return;
    m_revisado = true;
    // The close waits for the event loop, so it does not run inside the show event being handled.
    // With `this` as context, the timer does nothing if the window is destroyed first.
    if (ParametrosPLD::RechazaNivel(*dmMain()))
        QTimer::singleShot(0, this, &QWidget::close);
}
