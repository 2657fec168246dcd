/*
 * Builds the widgets that the regulator report windows have in common and settles the sector key.
 * CreaControles assembles a whole quarterly window's set from the single-widget functions above
 * it, which other windows can call on their own. Nothing is connected or laid out here except the
 * period row, so the window must place the widgets and attach their actions.
 */
#include "compliance/reports/apoyotrimestral.h"

#include "shell/apoyodialogos.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

namespace apoyotrimestral {

QString SectorDeLaCasa(const QString &claveSector)
{
    // Only a truly empty setting gets the default; one made of blanks is returned as it is, so
    // trimming is up to the caller.
    return claveSector.isEmpty() ? QStringLiteral("89") : claveSector;
}

QComboBox *CajaPeriodo(QWidget *padre)
{
    auto *c = new QComboBox(padre);
    c->setObjectName(QStringLiteral("cbPeriodo"));
    // The periods are filled after the window is laid out: the box must widen to its longest name.
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

QSpinBox *CajaAnio(QWidget *padre)
{
    auto *s = new QSpinBox(padre);
    s->setObjectName(QStringLiteral("spYear"));
    // QSpinBox clamps to its range: setting 1999 leaves 2000.
    s->setRange(2000, 2100);
    return s;
}

QHBoxLayout *FilaPeriodo(QWidget *padre, QComboBox *periodo, QSpinBox *anio)
{
    // No stretch closes the row, so what the caller adds sits right after the year. The layout has
    // no parent until the caller places it.
    auto *fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Período:"), padre));
    fila->addWidget(periodo);
    fila->addWidget(new QLabel(QStringLiteral("Año:"), padre));
    fila->addWidget(anio);
    return fila;
}

QLabel *PanelArchivo(QWidget *padre, const QString &nombre)
{
    auto *l = new QLabel(padre);
    l->setObjectName(nombre);
    l->setStyleSheet(QStringLiteral("background:black;color:yellow;font-weight:bold;padding:3px"));
    return l;
}

QTableView *Rejilla(QWidget *padre, const QString &nombre)
{
    auto *t = new QTableView(padre);
    t->setObjectName(nombre);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    return t;
}

// The member pointers are null until this runs, so the window must call it before using them.
// Calling it again would create a second set and leave the first one still parented to the window.
QTableView *ControlesTrimestrales::CreaControles(QWidget *ventana, const QString &nombreRejilla,
                                                 const QString &textoImprimir)
{
    cbPeriodo = CajaPeriodo(ventana);
    spYear = CajaAnio(ventana);
    pnNomArch = PanelArchivo(ventana, QStringLiteral("pnNomArch"));
    pnNomArTemp = PanelArchivo(ventana, QStringLiteral("pnNomArTemp"));
    QTableView *rejilla = Rejilla(ventana, nombreRejilla);
    btGenera =
        apoyo::boton(ventana, QStringLiteral("&Obtener Información del Trimestre..."), QStringLiteral("btGenera"));
    btExporta = apoyo::boton(ventana, QStringLiteral("&Generar Archivo XML..."), QStringLiteral("btExporta"));
    btGenArchTemp =
        apoyo::boton(ventana, QStringLiteral("Generar &Archivo Temporal"), QStringLiteral("btGenArchTemp"));
    btIntegrar =
        apoyo::boton(ventana, QStringLiteral("Agregar Información de Sucursal..."), QStringLiteral("btIntegrar"));
    btImprimir = apoyo::boton(ventana, textoImprimir, QStringLiteral("btImprimir"));
    btCerrar = apoyo::boton(ventana, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    return rejilla;
}

} // namespace apoyotrimestral
