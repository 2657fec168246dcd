/*
 * Keeps cheque accounts, their currency rows and their bank groups in step. Alta finds or creates
 * the currency row first and then posts the account that points to it; Borra removes the currency
 * row when no other account refers to it, and then the account. Alta, Borra and GrabaGrupo each
 * run in a transaction of their own, with the journal calls made before the commit. RechazoBorrado
 * is a separate read that Borra does not make itself, so a caller has to ask it before deleting.
 */
#include "cash/cuentas.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

#include <QSqlQuery>
#include <memory>

namespace CuentasCheques {

namespace {

const QString kDivisas = QStringLiteral("tDivisas");
const QString kCuentas = QStringLiteral("tCuentas");
const QString kGrupos = QStringLiteral("tGrupos");
const QString kConcep = QStringLiteral("tConcep");
constexpr int kMaxIntentos = 100;

// The dataset comes back already open, so callers can test eof() at once. The calls with a key of
// -1 want no existing row, just an open dataset to append to.
std::unique_ptr<db::Dataset> abre(TdmMain &dm, const QString &tabla, const db::Filter &filtro)
{
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(tabla));
    ds->setFilter(filtro);
    ds->open();
    return ds;
}

// Here operation 0 is passed after a post and 1 before a remove, while the dataset still stands on
// the row.
void bitacora(TdmMain &dm, db::Dataset &ds, int operacion)
{
    dm.GrabaBitacora(ds, operacion, dm.ClaveEmpActual);
}

// The number for a new currency row of the account: the range 10 to 99 first, then past the
// whole table when the range's next number is taken.
int numeroNuevo(TdmMain &dm)
{
    const db::Database &db = dm.dbMain();
    const QVariant alto = db.scalar(
        QStringLiteral("SELECT MAX(NumeroDivisa) FROM tDivisas WHERE NumeroDivisa BETWEEN 10 AND 99"), {}, kDivisas);
    // MAX over no rows is null: the range is empty and numbering starts at 10.
    if (alto.isNull())
        return 10;
    // With 42 as the highest, 43 is free by definition. The check matters when the highest is 99:
    // n is then 100, outside the range just searched, and a row may already hold it.
    const int n = alto.toInt() + 1;
    const bool ocupado =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM tDivisas WHERE NumeroDivisa = ?"), {n}, kDivisas).toInt() > 0;
    if (!ocupado)
        return n;
    return db.scalar(QStringLiteral("SELECT MAX(NumeroDivisa) FROM tDivisas"), {}, kDivisas).toInt() + 1;
}

void insertaDivisa(TdmMain &dm, int numero, const Cuenta &c, const QString &simbolo, const QString &descCorta)
{
    // An account in pesos is worth its face value, so its buying and selling rates are 1; in other
    // groups they start at 0.
    const bool pesos = c.claveGrupo == u"1003";
    auto ds = abre(dm, kDivisas, db::Filter::eq(QStringLiteral("NumeroDivisa"), -1));
    ds->append();
    ds->setValue(QStringLiteral("NumeroDivisa"), numero);
    ds->setValue(QStringLiteral("Divisa"), c.numCuenta);
    ds->setValue(QStringLiteral("ClaveGrupo"), c.claveGrupo);
    ds->setValue(QStringLiteral("Simbolo"), simbolo);
    ds->setValue(QStringLiteral("DescCorta"), descCorta);
    ds->setValue(QStringLiteral("CotizCompra"), pesos ? 1.0 : 0.0);
    ds->setValue(QStringLiteral("CotizVenta"), pesos ? 1.0 : 0.0);
    ds->setValue(QStringLiteral("Directo"), pesos);
    ds->setValue(QStringLiteral("Bancos"), true);
    ds->setValue(QStringLiteral("Activa"), true);
    ds->setValue(QStringLiteral("Modulo"), false);
    ds->setValue(QStringLiteral("Pagare"), false);
    ds->setValue(QStringLiteral("EsProducto"), false);
    ds->setValue(QStringLiteral("MaxAut"), 0.0);
    ds->setValue(QStringLiteral("ClaveInterna"), QString::number(numero));
    ds->setValue(QStringLiteral("DivisaRel"), -1);
    try {
        // A failed post is cancelled and the error passed on unchanged, because divisaDeCuenta
        // looks at its kind to decide whether to try another number.
        ds->post();
    } catch (...) {
        ds->cancel();
        throw;
    }
    bitacora(dm, *ds, 0);
}

// The currency row of the account, inside the transaction in progress.
int divisaDeCuenta(TdmMain &dm, const Cuenta &c)
{
    const db::Database &db = dm.dbMain();
    // MIN settles the choice when several rows in the range carry the same account number: the
    // lowest is reused. Null means there is none.
    const QVariant propia = db.scalar(
        QStringLiteral("SELECT MIN(NumeroDivisa) FROM tDivisas WHERE NumeroDivisa BETWEEN 10 AND 99 AND Divisa = ?"),
        {c.numCuenta}, kDivisas);
    if (!propia.isNull())
        return propia.toInt();
    // These stay empty when the group does not exist; the currency row is then inserted with an
    // empty symbol and short name.
    QString simbolo, descCorta;
    db.forEach(
        QStringLiteral("SELECT Simbolo, DescCorta FROM tGrupos WHERE ClaveGrupo = ?"), {c.claveGrupo},
        [&](const QSqlQuery &q) {
            simbolo = q.value(0).toString();
            descCorta = q.value(1).toString();
        },
        kGrupos);
    // Each try draws a fresh number, since a duplicate key means the last one was taken in the
    // meantime. The savepoint undoes just the failed insert and keeps the caller's transaction
    // usable. Any other error, or a duplicate on try 100, is thrown to the caller.
    for (int intento = 1;; ++intento) {
        const int n = numeroNuevo(dm);
        db::Savepoint sp(db);
        try {
            insertaDivisa(dm, n, c, simbolo, descCorta);
            sp.release();
            return n;
        } catch (const db::DbError &e) {
            sp.rollback();
            if (e.kind() != db::DbErrorKind::DuplicateKey || intento >= kMaxIntentos)
                throw;
        }
    }
}

} // namespace

QString NombreGrupo(const QString &descCorta)
{
    // The test is that upper-casing changes nothing: "USD" gives "BANCOS USD" and "Usd" gives
    // "Bancos Usd". An empty name passes it too and gives "BANCOS ".
    return (descCorta.toUpper() == descCorta ? QStringLiteral("BANCOS ") : QStringLiteral("Bancos ")) + descCorta;
}

void GrabaGrupo(TdmMain &dm, const QString &claveGrupo, const QString &simbolo, const QString &descCorta)
{
    db::Transaction t(dm.dbMain());
    auto grupo = abre(dm, kGrupos, db::Filter::eq(QStringLiteral("ClaveGrupo"), claveGrupo));
    // An unknown group ends the call quietly: nothing has been written and there is nothing to
    // commit.
    if (grupo->eof())
        return;
    const QString nombre = NombreGrupo(descCorta);
    grupo->edit();
    grupo->setValue(QStringLiteral("Simbolo"), simbolo);
    grupo->setValue(QStringLiteral("DescCorta"), descCorta);
    grupo->setValue(QStringLiteral("Grupo"), nombre);
    grupo->post();
    // The concept is found through the key stored in the group's row, and takes the same composed
    // name so the two texts agree.
    auto concepto = abre(dm, kConcep,
                         db::Filter::eq(QStringLiteral("ClaveConcepto"), grupo->text(QStringLiteral("ClaveConcepto"))));
    if (!concepto->eof()) {
        concepto->edit();
        concepto->setValue(QStringLiteral("Concepto"), nombre);
        concepto->post();
        bitacora(dm, *concepto, 0);
    }
    bitacora(dm, *grupo, 0);
    t.commit();
}

int Alta(TdmMain &dm, Cuenta &c)
{
    db::Transaction t(dm.dbMain());
    // The currency row comes first because the account stores its number. Both belong to t, so an
    // account that cannot be posted does not leave a new currency row behind.
    const int divisa = divisaDeCuenta(dm, c);
    auto ds = abre(dm, kCuentas, db::Filter::eq(QStringLiteral("NumEmp"), -1));
    ds->append();
    ds->setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
    ds->setValue(QStringLiteral("NumCuenta"), c.numCuenta);
    ds->setValue(QStringLiteral("NumeroBanco"), c.numeroBanco);
    ds->setValue(QStringLiteral("NumeroDivisa"), divisa);
    ds->setValue(QStringLiteral("Activa"), true);
    ds->setValue(QStringLiteral("Nombre"), c.nombre);
    ds->setValue(QStringLiteral("ClaveGrupo"), c.claveGrupo);
    try {
        ds->post();
    } catch (...) {
        ds->cancel();
        throw;
    }
    bitacora(dm, *ds, 0);
    t.commit();
    // Set after the commit, so a failed save leaves the caller's account without a number.
    c.numeroDivisa = divisa;
    return divisa;
}

QString RechazoBorrado(TdmMain &dm, const QString &numCuenta, int divisa)
{
    // The first table with an operation decides the message; tProces is searched only when tMovtos
    // has none for this company and currency.
    for (const QString &tabla : {QStringLiteral("tMovtos"), QStringLiteral("tProces")}) {
        QString tipo;
        qint64 folio = 0, empresa = 0;
        bool hallada = false;
        dm.dbMain().forEach(
            QStringLiteral("SELECT Tipo, Folio, NumEmp FROM %1 WHERE NumEmp = ? AND NumeroDivisa = ? "
                           "ORDER BY Fecha, Folio LIMIT 1")
                .arg(tabla),
            {dm.EmpresaActiva, divisa},
            [&](const QSqlQuery &q) {
                hallada = true;
                tipo = q.value(0).toString();
                folio = q.value(1).toLongLong();
                empresa = q.value(2).toLongLong();
            },
            tabla);
        if (!hallada)
            continue;
        const QString clase = tipo == u"C"   ? QStringLiteral("Compra: ")
                              : tipo == u"V" ? QStringLiteral("Venta: ")
                              : tipo == u"I" ? QStringLiteral("Entrada: ")
                                             : QStringLiteral("Salida: ");
        return QStringLiteral("No es posible borrar la Cuenta: ") + numCuenta + QStringLiteral("\r") +
               QStringLiteral("porque se tiene registrada la operación de ") + clase + QString::number(folio) +
               QStringLiteral("\r") + QStringLiteral("de la Empresa: ") + QString::number(empresa);
    }
    return {};
}

void Borra(TdmMain &dm, const QString &numCuenta)
{
    db::Transaction t(dm.dbMain());
    auto cuenta = abre(dm, kCuentas,
                       db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                           db::Filter::eq(QStringLiteral("NumCuenta"), numCuenta));
    if (cuenta->eof())
        return;
    const int divisa = int(cuenta->integer(QStringLiteral("NumeroDivisa")));
    // Another company's account of the same number shares the row.
    const bool compartida =
        dm.dbMain()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM tCuentas WHERE NumeroDivisa = ? AND NOT (NumEmp = ? AND "
                                   "NumCuenta = ?)"),
                    {divisa, dm.EmpresaActiva, numCuenta}, kCuentas)
            .toInt() > 0;
    // The count above leaves out the account being deleted, so any match is another account that
    // would lose its currency if the row went.
    if (!compartida) {
        auto fila = abre(dm, kDivisas, db::Filter::eq(QStringLiteral("NumeroDivisa"), divisa));
        if (!fila->eof()) {
            // Journalled before the removal, while the row's values can still be read; the account
            // below follows the same order.
            bitacora(dm, *fila, 1);
            fila->remove();
        }
    }
    bitacora(dm, *cuenta, 1);
    cuenta->remove();
    t.commit();
}

} // namespace CuentasCheques
