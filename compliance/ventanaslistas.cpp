/*
 * Builds the widgets, file dialog, progress callbacks and filtered queries that the list windows
 * share, keeping no state of its own between calls. Two of the functions depend on each other's
 * order: criteriosNombreCiudadPais lays down the rows of search text, and abreSegunCriterios turns
 * such rows into a filter, matching them to fields by position alone. The others can be used
 * singly.
 */
#include "compliance/ventanaslistas.h"

#include "common/dialogservice.h"
#include "compliance/criterioslista.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "shell/apoyodialogos.h"
#include "shell/comandos.h"
#include "shell/mensaje.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

namespace VentanasListas {

QLabel *panel(QWidget *padre, const char *nombre, const QString &fondo, const QString &letra, bool negrita)
{
    auto *p = new QLabel(padre);
    p->setObjectName(QString::fromLatin1(nombre));
    p->setWordWrap(true);
    p->setMinimumHeight(28);
    p->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; padding: 4px; %3 }")
                         .arg(fondo, letra, negrita ? QStringLiteral("font-weight: bold;") : QString()));
    return p;
}

// With one whole row selected at a time, a caller can take the current row as the single record to
// act on.
QTableView *rejilla(QWidget *padre, const char *nombre)
{
    auto *t = new QTableView(padre);
    t->setObjectName(QString::fromLatin1(nombre));
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Searches at all depths but finds only controls that already exist, so it belongs after the
// window is built. A tag already set is kept, even 0.
void UsablesPorTodos(QWidget *ventana)
{
    for (QWidget *w : ventana->findChildren<QWidget *>())
        if (!w->property("tag").isValid())
            w->setProperty("tag", -1);
}

QString eligeArchivo(const QString &propuesto, const QString &inicial)
{
    // With "C:/listas" and "a.csv" the dialog opens on "C:/listas/a.csv"; without a proposed name,
    // on the initial path alone.
    const QString donde = propuesto.isEmpty() ? inicial : QDir(inicial).filePath(propuesto);
    return DialogService::actual().eligeArchivo(kTituloArchivo, kFiltro, donde);
}

bool RechazaActualizacion(TdmMain &dm)
{
    const auto rechazo = comandos::rechazoDerecho(comandos::Derecho::NQ2, dm.NivelEmpActual, dm.Pref);
    if (rechazo)
        DialogService::actual().mensaje(*rechazo, TipoMensaje::Advertencia);
    return rechazo.has_value();
}

Listas::Avance avanceMensaje(QLabel *pnNombre)
{
    Listas::Avance a;
    a.estado = [](const QString &t) {
        TfrmMensaje *mensaje = frmMensaje();
        if (t.isEmpty())
            return;
        if (mensaje->isVisible())
            mensaje->PonMensaje(t);
        else
            mensaje->MuestraMensaje(t);
        // A long reading holds up the event loop, so the text would not repaint without this.
        // Pending clicks are handled too, so slots may run in the middle of the reading.
        QCoreApplication::processEvents();
    };
    a.nombre = [pnNombre](const QString &t) {
        pnNombre->setText(t);
        QCoreApplication::processEvents();
    };
    return a;
}

QPushButton *criteriosNombreCiudadPais(CriteriosLista &criterios, QWidget *grupo, QGridLayout *rejilla)
{
    // The order name, city, country fixes the order in which a caller of abreSegunCriterios has to
    // list its fields.
    criterios.agrega(QStringLiteral("&1 Todos los Nombres"), QStringLiteral("&2 Que contenga en el Nombre el Texto:"),
                     QStringLiteral("edNombre"));
    criterios.agrega(QStringLiteral("&3 Todas las Ciudades"), QStringLiteral("&4 Que contenga en la Ciudad el Texto:"),
                     QStringLiteral("edCiudad"));
    criterios.agrega(QStringLiteral("&5 Todos los Países"), QStringLiteral("&6 Que contenga en el País el Texto:"),
                     QStringLiteral("edPais"));
    QPushButton *mostrar = apoyo::boton(grupo, QStringLiteral("&Mostrar"), QStringLiteral("btMostrar"));
    rejilla->addWidget(mostrar, 0, 3, 3, 1);
    return mostrar;
}

std::unique_ptr<db::Dataset> abreSegunCriterios(TdmMain &dm, const db::Database &base, const db::TableDef &tabla,
                                                const CriteriosLista &criterios,
                                                std::initializer_list<const char *> campos)
{
    db::Filter filtro;
    int i = 0;
    for (const char *campo : campos) {
        // The index moves on even when a text is empty, which keeps fields and rows in step: with
        // only the city filled in, row 0 adds nothing and row 1 filters the second field. Several
        // texts must all match.
        const QString texto = criterios.at(i++).texto();
        if (!texto.isEmpty())
            filtro &= db::Filter::contains(QString::fromLatin1(campo), texto, db::CaseSensitivity::Insensitive);
    }
    try {
        auto lista = std::make_unique<db::Dataset>(base, tabla);
        lista->setFilter(filtro);
        lista->open();
        return lista;
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, tabla.name);
        return nullptr;
    }
}

} // namespace VentanasListas
