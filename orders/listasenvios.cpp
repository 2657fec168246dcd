/*
 * Fills the combo boxes shared by the order windows and builds their looked-up grid columns. Each
 * filler empties its combo, runs one query through forEach and adds an item per row, so a database
 * error is shown and leaves whatever rows were added before it. AbreCatalogo relies on
 * LlenaCompanias to read the companies again once the catalogue has closed.
 */
#include "orders/listasenvios.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/company.h"

#include <QComboBox>
#include <QSqlQuery>

namespace ListasEnvios {

void LlenaCompanias(QComboBox *cb)
{
    cb->clear();
    try {
        dmMain()->dbMain().forEach(
            QStringLiteral("SELECT NumeroBanco, Banco, IdAgencia FROM tBancos WHERE EsPagoEnvios = ? ORDER BY "
                           "NumeroBanco"),
            {true},
            [&](const QSqlQuery &q) {
                // The two-argument arg() replaces both marks in one pass, so a bank name that
                // itself contains "%1" is kept as it is.
                cb->addItem(QStringLiteral("(%1) %2").arg(q.value(0).toString(), q.value(1).toString()), q.value(0));
                // The item just added is the last one, hence count() - 1. A null or blank
                // IdAgencia trims to an empty string and stores false.
                cb->setItemData(cb->count() - 1, !q.value(2).toString().trimmed().isEmpty(), RolAgencia);
            },
            QStringLiteral("tBancos"));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
}

void LlenaCompaniasServicios(QComboBox *cb)
{
    cb->clear();
    try {
        dmMain()->dbMain().forEach(
            QStringLiteral("SELECT NumeroBanco, Banco FROM tBancos WHERE EsServicios = ? ORDER BY NumeroBanco"), {true},
            [&](const QSqlQuery &q) {
                cb->addItem(QStringLiteral("(%1) %2").arg(q.value(0).toString(), q.value(1).toString()),
                            q.value(0).toInt());
            },
            QStringLiteral("tBancos"));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
}

void LlenaDivisas(QComboBox *cb)
{
    cb->clear();
    try {
        dmMain()->dbMain().forEach(
            QStringLiteral("SELECT NumeroDivisa, ClaveInterna, Divisa FROM tDivisas WHERE NumeroDivisa IN (0, 1) ORDER "
                           "BY NumeroDivisa"),
            {},
            [&](const QSqlQuery &q) {
                cb->addItem(QStringLiteral("(%1) %2").arg(q.value(1).toString(), q.value(2).toString()), q.value(0));
            },
            QStringLiteral("tDivisas"));
    } catch (const db::DbError &e) {
        dmMain()->MuestraErrorBD(e, e.table());
    }
}

void AbreCatalogo(QWidget *duenio, QComboBox *companias)
{
    auto *catalogo = new TfrmCompany(duenio);
    catalogo->setWindowFlag(Qt::Window);
    catalogo->setAttribute(Qt::WA_DeleteOnClose);
    apoyo::muestraModal(catalogo);
    // Taken before the refill, because LlenaCompanias clears the combo and its selection with it.
    const QVariant elegida = companias->currentData();
    LlenaCompanias(companias);
    // If the chosen company is no longer listed, findData gives -1 and the combo is left with
    // nothing selected.
    companias->setCurrentIndex(companias->findData(elegida));
    companias->setFocus();
}

db::LookupField Columna(const QString &nombre, const QStringList &propios, const QString &tabla,
                        const QStringList &claves, const QString &resultado, const db::Database &base)
{
    db::LookupField l;
    l.name = nombre;
    // propios and claves pair up by position, so both lists need the same length and order.
    l.keyFields = propios;
    l.lookupTable = esquema::tabla(tabla);
    l.lookupKeys = claves;
    l.resultField = resultado;
    l.database = base;
    return l;
}

} // namespace ListasEnvios
