/*
 * Helpers shared by the windows that handle loans, payments and cheques: a grid, a bank list, an
 * authorization check and the change of person. Each one shows its own warning or database error,
 * so callers need not report it again. No state is kept between calls.
 */
#include "pawn/apoyonegociaciones.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "shell/apoyodialogos.h"

#include <QComboBox>
#include <QHeaderView>
#include <QSqlQuery>
#include <QTableView>

namespace ApoyoNegociaciones {

// The parent owns the grid; the row numbers at its left are hidden.
QTableView *Rejilla(QWidget *padre, const QString &nombre)
{
    auto *g = new QTableView(padre);
    g->setObjectName(nombre);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    return g;
}

void LlenaBancos(QComboBox *lista)
{
    // Clearing and refilling would fire index changes, so listeners stay silent until the list is
    // complete. A caller that depends on the selection must read it afterwards.
    lista->blockSignals(true);
    lista->clear();
    // The item data is the bank number, and 0 stands for no bank.
    lista->addItem(QString(), 0);
    try {
        dmMain()->dbMain().forEach(
            QStringLiteral("SELECT NumeroBanco, Banco FROM tBancos WHERE EsBanco = ? ORDER BY Banco"), {true},
            [&](const QSqlQuery &q) {
                lista->addItem(QStringLiteral("(") + q.value(0).toString() + QStringLiteral(") ") +
                                   q.value(1).toString(),
                               q.value(0).toInt());
            },
            QStringLiteral("tBancos"));
    } catch (const db::DbError &e) {
        // The blank item and the banks read before the failure stay in the list.
        dmMain()->MuestraErrorBD(e, QStringLiteral("tBancos"));
    }
    lista->blockSignals(false);
}

// Needs an installed autoriza callback, a positive answer and a level of 0 or 1. The level starts
// at -1, so one left unset is refused; the reason typed is not handed back.
bool Autoriza(const Peticiones::Preguntas &p, const QString &motivo, bool pideMotivo, const QString &rechazo)
{
    int nivel = -1;
    QString razon;
    if (p.autoriza && p.autoriza(motivo, pideMotivo, nivel, razon) && nivel >= 0 && nivel <= 1)
        return true;
    apoyo::advierte(rechazo);
    return false;
}

void CambiaPersona(bool capturando, const Peticiones::Preguntas &p, QWidget *ventana)
{
    if (capturando) {
        apoyo::advierte(QStringLiteral("Debe grabar la Operación actual para poder cambiar de Persona."));
        return;
    }
    Peticiones::CambiaPersona(*dmMain(), p, ventana);
}

} // namespace ApoyoNegociaciones
