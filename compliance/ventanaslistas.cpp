#include "compliance/ventanaslistas.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "shell/comandos.h"
#include "shell/mensaje.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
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

void UsablesPorTodos(QWidget *ventana)
{
    for (QWidget *w : ventana->findChildren<QWidget *>())
        if (!w->property("tag").isValid())
            w->setProperty("tag", -1);
}

QString eligeArchivo(const QString &propuesto, const QString &inicial)
{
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
        QCoreApplication::processEvents();
    };
    a.nombre = [pnNombre](const QString &t) {
        pnNombre->setText(t);
        QCoreApplication::processEvents();
    };
    return a;
}

} // namespace VentanasListas
