/*
 * Keeps the documents chosen for a sale as rows of tTempDgDocto in the local database, then writes
 * the sale's type and folio on the matching tMovtos rows of the main database. Agrega stores a
 * pick as not applied, and Total with `aplica` true marks the user's picks, so that call must come
 * before Aplicados, which returns marked rows only. Relaciona and Borra work on such a list of
 * documents. The picks and the movements are reached through different databases, so relating a
 * document does not remove its pick: Borra is a separate step.
 */
#include "till/documentosventa.h"

#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "core/redondeo.h"

#include <QSqlQuery>
#include <cmath>

namespace DocumentosVenta {

namespace {

const QString kTabla = QStringLiteral("tTempDgDocto");

// Returned as one filter, so a caller's && applies to the whole alternative and not just to its
// first half.
db::Filter deCompraOEntrada()
{
    return db::Filter::eq(QStringLiteral("Tipo"), QStringLiteral("C")) ||
           db::Filter::eq(QStringLiteral("Tipo"), QStringLiteral("I"));
}

// The current user's picks of the active company, as SQL.
const QString kDelUsuario = QStringLiteral(" WHERE NumEmp = ? AND (Tipo = 'C' OR Tipo = 'I') AND ClaveEmp = ?");

// The values for kDelUsuario in the order of its placeholders: company, then user. A statement
// with a placeholder before the WHERE puts its own value first, as Total does; one that adds a
// condition after it appends, as Aplicados does.
QVariantList delUsuario(const TdmMain &dm)
{
    return {dm.EmpresaActiva, dm.ClaveEmpActual};
}

} // namespace

// NULL and empty both mean not taken, NULL and false both mean not cancelled. Relaciona repeats
// these tests in its UPDATE; if the two drift apart, a document offered here could be skipped
// there.
db::Filter FiltroPendientes(const TdmMain &dm, qint64 divisa)
{
    return db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
           db::Filter::eq(QStringLiteral("NumeroDivisa"), divisa) && deCompraOEntrada() &&
           (db::Filter::isNull(QStringLiteral("TipoVtaEgr")) ||
            db::Filter::eq(QStringLiteral("TipoVtaEgr"), QString())) &&
           (db::Filter::isNull(QStringLiteral("Cancelado")) || db::Filter::eq(QStringLiteral("Cancelado"), false));
}

// The filter form of kDelUsuario. Both must keep the same conditions, or the rows shown would
// differ from those Total adds up.
db::Filter FiltroElegidos(const TdmMain &dm)
{
    return db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) && deCompraOEntrada() &&
           db::Filter::eq(QStringLiteral("ClaveEmp"), dm.ClaveEmpActual);
}

// Without a WHERE, this also drops the picks of other users and companies.
void Vacia(TdmMain &dm)
{
    dm.dbLocal().exec(QStringLiteral("DELETE FROM tTempDgDocto"), {}, kTabla);
}

// Not limited to a company, unlike QuitaTodos: the user's picks in every company go.
void OlvidaDelUsuario(TdmMain &dm)
{
    dm.dbLocal().exec(QStringLiteral("DELETE FROM tTempDgDocto WHERE ClaveEmp = ?"), {dm.ClaveEmpActual}, kTabla);
}

bool Agrega(TdmMain &dm, const Documento &d, double cantidad)
{
    const db::Database local = dm.dbLocal();
    // Its order serves both the placeholders of the SELECT and the first four columns of the
    // INSERT.
    const QVariantList llave{d.numEmp, d.tipo, d.folio, dm.ClaveEmpActual};
    if (local
            .scalar(QStringLiteral("SELECT COUNT(*) FROM tTempDgDocto WHERE NumEmp = ? AND Tipo = ? AND Folio = ? AND "
                                   "ClaveEmp = ?"),
                    llave, kTabla)
            .toInt() > 0)
        return false;
    QVariantList valores = llave;
    // A quantity of 12.346 is stored as 12.35, which lets Total count whole cents.
    valores << DataMain::Redondea(2, cantidad) << db::toStorageUntyped(false);
    local.exec(QStringLiteral("INSERT INTO tTempDgDocto (NumEmp, Tipo, Folio, ClaveEmp, Monto, Aplicado) VALUES (?, ?, "
                              "?, ?, ?, ?)"),
               valores, kTabla);
    return true;
}

void Quita(TdmMain &dm, const Documento &d)
{
    dm.dbLocal().exec(
        QStringLiteral("DELETE FROM tTempDgDocto WHERE NumEmp = ? AND Tipo = ? AND Folio = ? AND ClaveEmp = ?"),
        {d.numEmp, d.tipo, d.folio, dm.ClaveEmpActual}, kTabla);
}

void QuitaTodos(TdmMain &dm)
{
    dm.dbLocal().exec(QStringLiteral("DELETE FROM tTempDgDocto") + kDelUsuario, delUsuario(dm), kTabla);
}

// The sum takes in marked and unmarked picks alike. A document added after a marking call stays
// unmarked until the next one.
double Total(TdmMain &dm, bool aplica)
{
    const db::Database local = dm.dbLocal();
    if (aplica) {
        QVariantList parametros{db::toStorageUntyped(true)};
        parametros << delUsuario(dm);
        local.exec(QStringLiteral("UPDATE tTempDgDocto SET Aplicado = ?") + kDelUsuario, parametros, kTabla);
    }
    // Each amount is already at the cent: summed in cents, the total is exact.
    qint64 centavos = 0;
    // Rounding is needed because 0.29 * 100 gives 28.999... in a double, which truncation would
    // turn into 28. Amounts of 10.10 and 0.29 add 1010 and 29, so the total is 10.39.
    local.forEach(
        QStringLiteral("SELECT Monto FROM tTempDgDocto") + kDelUsuario, delUsuario(dm),
        [&](const QSqlQuery &q) { centavos += std::llround(q.value(0).toDouble() * 100); }, kTabla);
    return static_cast<double>(centavos) / 100.0;
}

std::vector<Documento> Aplicados(TdmMain &dm)
{
    std::vector<Documento> r;
    QVariantList parametros = delUsuario(dm);
    parametros << db::toStorageUntyped(true);
    dm.dbLocal().forEach(
        QStringLiteral("SELECT NumEmp, Tipo, Folio FROM tTempDgDocto") + kDelUsuario +
            QStringLiteral(" AND Aplicado = ? ORDER BY NumEmp, Tipo, Folio"),
        parametros,
        [&](const QSqlQuery &q) {
            r.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
        },
        kTabla);
    return r;
}

int Relaciona(TdmMain &dm, const std::vector<Documento> &documentos, const QString &tipoVenta, int folioVenta,
              qint64 divisa, const std::function<void(const QString &)> &avance)
{
    // `avance` is empty by default, and calling an empty std::function throws.
    const auto paso = [&avance](const QString &texto) {
        if (avance)
            avance(texto);
    };
    if (!documentos.empty())
        paso(QStringLiteral("Actualizando Compras o Ingresos..."));
    int relacionados = 0;
    for (const Documento &d : documentos) {
        paso(QStringLiteral("Relacionando la Operación; T:") + d.tipo + QStringLiteral(", F:") +
             QString::number(d.folio));
        // The pending test and the write are one statement, so a document taken since it was
        // picked matches no row and adds 0. With three documents and one already taken the result
        // is 2, which the caller can compare with the size of the list.
        relacionados += dm.dbMain().exec(
            QStringLiteral("UPDATE tMovtos SET TipoVtaEgr = ?, FolioVtaEgr = ? WHERE NumEmp = ? AND Tipo = ? AND "
                           "Folio = ? AND NumeroDivisa = ? AND (TipoVtaEgr IS NULL OR TipoVtaEgr = '') AND "
                           "(Cancelado IS NULL OR Cancelado = ?)"),
            {tipoVenta, folioVenta, d.numEmp, d.tipo, d.folio, divisa, db::toStorageUntyped(false)},
            QStringLiteral("tMovtos"));
    }
    return relacionados;
}

// Removes just the listed documents, so picks that were not part of the sale stay, which
// QuitaTodos would not allow.
void Borra(TdmMain &dm, const std::vector<Documento> &documentos)
{
    for (const Documento &d : documentos)
        Quita(dm, d);
}

} // namespace DocumentosVenta
