/*
 * Loads, stores and prints the promissory note that belongs to one operation. Abre() fills a
 * Documento from the stored row or with the values of a new one; Graba() writes it back and puts
 * the assigned number in it; ImprimePagare() finds the row again by that number, so it comes after
 * a store. LeeOperacion(), LeeCliente() and Bancos() supply what is shown around the note. No
 * state is kept between calls: company, databases and settings come from the TdmMain passed in.
 */
#include "till/documentos.h"

#include "common/valmeno3.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"
#include "platform/reportes/componentereporte.h"

#include <QDebug>
#include <QSqlQuery>

namespace Documentos {

namespace {

const QString kTabla = QStringLiteral("tPagares");

// Company, type and folio together identify the note's row. Abre() and Graba() share this filter,
// so what one loads is what the other updates.
db::Filter deLaOperacion(int empresa, const QString &tipo, int folio)
{
    return db::Field(QStringLiteral("NumEmp")) == empresa && db::Field(QStringLiteral("Tipo")) == tipo &&
           db::Field(QStringLiteral("Folio")) == folio;
}

// Writes the fields that can change, for new and existing rows alike. The key and Numero are left
// out on purpose of the two callers: Graba() sets the key just for a new row, and the number must
// not change. A missing bank or an invalid due date is stored as NULL, not as 0 or an empty date.
void copia(const Documento &d, db::Dataset &ds)
{
    ds.setValue(QStringLiteral("ClaveCliente"), d.claveCliente);
    ds.setValue(QStringLiteral("NumeroBanco"), d.numeroBanco ? QVariant(*d.numeroBanco) : QVariant());
    ds.setValue(QStringLiteral("Fecha"), d.fecha);
    ds.setValue(QStringLiteral("NoDocto"), d.noDocto);
    ds.setValue(QStringLiteral("Girador"), d.girador);
    ds.setValue(QStringLiteral("NoCuenta"), d.noCuenta);
    ds.setValue(QStringLiteral("FechaLimite"), d.fechaLimite.isValid() ? QVariant(d.fechaLimite) : QVariant());
}

// The words between parentheses, as the note prints them; empty when they cannot be had.
QString entreParentesis(const std::optional<QString> &letra)
{
    return letra ? QStringLiteral("(") + *letra + QStringLiteral(")") : QString();
}

} // namespace

// `claveCliente` and `hoy` are used just for an operation without a row; a stored note keeps its
// own customer and dates. A new one comes back with numero 0 and guardado false, and nothing is
// written yet.
Documento Abre(TdmMain &dm, const QString &tipo, int folio, const QString &claveCliente, const QDate &hoy)
{
    Documento d;
    d.numEmp = dm.EmpresaActiva;
    d.tipo = tipo;
    d.folio = folio;
    db::Dataset ds(dm.dbMain(), esquema::tabla(kTabla));
    ds.setFilter(deLaOperacion(d.numEmp, tipo, folio));
    ds.open();
    if (ds.eof()) {
        d.claveCliente = claveCliente;
        d.fecha = hoy;
        // With a DiasPlazo of 30, a note made on 10 March falls due on 9 April.
        d.fechaLimite = hoy.addDays(dm.Pref.DiasPlazo);
        return d;
    }
    d.numero = ds.integer(QStringLiteral("Numero"));
    d.claveCliente = ds.text(QStringLiteral("ClaveCliente"));
    // NULL becomes an empty optional, so "no bank" is not mixed up with a bank numbered 0.
    if (!ds.isNull(QStringLiteral("NumeroBanco")))
        d.numeroBanco = static_cast<int>(ds.integer(QStringLiteral("NumeroBanco")));
    d.fecha = ds.date(QStringLiteral("Fecha"));
    d.noDocto = ds.text(QStringLiteral("NoDocto"));
    d.girador = ds.text(QStringLiteral("Girador"));
    d.noCuenta = ds.text(QStringLiteral("NoCuenta"));
    d.fechaLimite = ds.date(QStringLiteral("FechaLimite"));
    d.guardado = true;
    return d;
}

// The LEFT JOIN keeps the operation when its currency has no row; the currency name is then empty.
// When the operation itself is not found, the quantities stay 0 and the texts empty.
Operacion LeeOperacion(TdmMain &dm, const QString &tipo, int folio)
{
    Operacion o;
    dm.dbMain().forEach(
        QStringLiteral("SELECT m.Cantidad, m.Cotizacion, m.Concepto, d.Divisa FROM tMovtos m LEFT JOIN tDivisas d "
                       "ON d.NumeroDivisa = m.NumeroDivisa WHERE m.NumEmp = ? AND m.Tipo = ? AND m.Folio = ?"),
        {dm.EmpresaActiva, tipo, folio},
        [&o](const QSqlQuery &q) {
            o.cantidad = q.value(0).toDouble();
            o.cotizacion = q.value(1).toDouble();
            o.concepto = q.value(2).toString();
            o.divisa = q.value(3).toString();
        },
        QStringLiteral("tMovtos"));
    // For example 33.33 at 17.255 gives 575.10915, which becomes 575.11.
    o.importe = DataMain::Redondea(2, o.cantidad * o.cotizacion);
    return o;
}

// City, state and country hang on one another, so a customer without a city has no state or
// country either; the LEFT JOINs still return the customer. An unknown key gives a Cliente with
// empty texts.
Cliente LeeCliente(TdmMain &dm, const QString &claveCliente)
{
    Cliente c;
    dm.dbMain().forEach(
        QStringLiteral("SELECT c.Ident, c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, c.Domicilio, c.Colonia, "
                       "ci.Ciudad, e.Estado, p.Pais, c.Tel FROM tCliente c LEFT JOIN tCiudad ci ON ci.ClaveCiudad = "
                       "c.ClaveCiudad LEFT JOIN tEstados e ON e.ClaveEstado = ci.ClaveEstado LEFT JOIN tPaises p ON "
                       "p.ClavePais = e.ClavePais WHERE c.NumEmp = ? AND c.ClaveCliente = ?"),
        {dm.EmpresaActiva, claveCliente},
        [&c](const QSqlQuery &q) {
            c.claveYDesc = QStringLiteral("(") + q.value(0).toString() + QStringLiteral(") ") + q.value(1).toString() +
                           u' ' + q.value(2).toString() + u' ' + q.value(3).toString();
            c.domicilio = q.value(4).toString();
            c.colonia = q.value(5).toString();
            // Each part is trimmed before joining, so blanks stored around a name do not widen the
            // gaps.
            c.ciudEstPais = q.value(6).toString().trimmed() + u' ' + q.value(7).toString().trimmed() + u' ' +
                            q.value(8).toString().trimmed();
            c.tel = q.value(9).toString();
        },
        QStringLiteral("tCliente"));
    return c;
}

QList<QPair<int, QString>> Bancos(TdmMain &dm)
{
    QList<QPair<int, QString>> bancos;
    db::Dataset ds(dm.dbMain(), esquema::tabla(QStringLiteral("tBancos")));
    ds.setFilter(db::Field(QStringLiteral("EsBanco")) == true);
    ds.setIndex(QStringLiteral("BancoKey"));
    ds.open();
    for (ds.first(); !ds.eof(); ds.next()) {
        const int numero = static_cast<int>(ds.integer(QStringLiteral("NumeroBanco")));
        // Bank 12 is listed as "(12) " and its name. The name is put in by the last arg(), so a
        // percent sign in it is not taken for a place marker.
        bancos.append({numero, QStringLiteral("(%1) %2").arg(numero).arg(ds.text(QStringLiteral("Banco")))});
    }
    return bancos;
}

// Whether the row is new is decided by looking in the table, not by documento.guardado, so a row
// stored after Abre() read the operation is updated and not added twice.
void Graba(TdmMain &dm, Documento &documento)
{
    db::Dataset ds(dm.dbMain(), esquema::tabla(kTabla));
    ds.setFilter(deLaOperacion(documento.numEmp, documento.tipo, documento.folio));
    ds.open();
    // The number is held apart until the commit: if the store throws, `documento` still has its
    // old number and guardado.
    qint64 numero = documento.numero;
    {
        db::Transaction t(dm.dbMain());
        if (ds.eof()) {
            ds.append();
            // The key goes in before the post, and the number is sought within this company alone:
            // if its highest is 41 the note gets 42, whatever other companies have.
            ds.setValue(QStringLiteral("NumEmp"), documento.numEmp);
            ds.setValue(QStringLiteral("Tipo"), documento.tipo);
            ds.setValue(QStringLiteral("Folio"), documento.folio);
            copia(documento, ds);
            numero = db::postWithNextNumber(ds, QStringLiteral("Numero"), {},
                                            db::Field(QStringLiteral("NumEmp")) == documento.numEmp);
        } else {
            // The row keeps the number it was given.
            ds.edit();
            copia(documento, ds);
            ds.post();
            numero = ds.integer(QStringLiteral("Numero"));
        }
        t.commit();
    }
    // The block above has ended the transaction, so from here on the row is stored.
    documento.numero = numero;
    documento.guardado = true;
    // A failed journal entry is just logged, as the note is already committed by then.
    if (!dm.GrabaBitacora(ds, 0, dm.ClaveEmpActual))
        qWarning() << "No se escribió en la bitácora el documento" << documento.tipo << documento.folio;
}

// Quantity and amount are read anew from the operation, so the words match what is stored there.
// The rows are sought by company and `numero`, which is why the note must have been stored. The
// LEFT JOINs let a note without a bank print as well.
bool ImprimePagare(TdmMain &dm, const Documento &documento, const QString &archivoPdf)
{
    const Operacion o = LeeOperacion(dm, documento.tipo, documento.folio);
    const QString cantidad = entreParentesis(Valmeno3::TLibCantidadALetras(o.cantidad, QString(), true, false));
    // The amount in words uses the short description of the local currency, or DivisaMN when there
    // is none.
    const QString moneda = dm.DescCortaMN.isEmpty() ? dm.DivisaMN : dm.DescCortaMN;
    const QString importe =
        entreParentesis(Valmeno3::TLibCantALetraWithSimbol(o.importe, moneda, dm.SimboloMN, true, false));

    ComponenteReporte rpt(QStringLiteral("rptPagare"));
    rpt.setReportName(QStringLiteral("Pagare.Rpt"));
    rpt.ponValor(QStringLiteral("CantLetra"), cantidad);
    rpt.ponValor(QStringLiteral("MonedaLetra"), importe);
    rpt.setTitulo(QStringLiteral("Pagaré"));
    rpt.setImpresora(dm.ImpresoraActual);
    rpt.setArchivoPdf(archivoPdf);
    CarpetasReporte carpetas;
    carpetas.baseDatos = dm.RutaBaseDatos;
    carpetas.aplicacion = dm.RutaAplicacion;
    // The company's document of that number, with its operation, customer and bank.
    SqlRowSource filas(
        dm.dbMain().qt(),
        QStringLiteral(
            "SELECT p.NumEmp, p.Numero, p.Tipo, p.Folio, p.ClaveCliente, p.NumeroBanco, b.Banco, p.Fecha, p.NoDocto, "
            "p.Girador, p.NoCuenta, p.FechaLimite, m.Cantidad, m.Cotizacion, m.ImporteCaptura, m.Concepto, "
            "d.Divisa, c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, c.Domicilio, c.Colonia, e.Empresa "
            "FROM tPagares p LEFT JOIN tMovtos m ON m.NumEmp = p.NumEmp AND m.Tipo = p.Tipo AND m.Folio = p.Folio "
            "LEFT JOIN tDivisas d ON d.NumeroDivisa = m.NumeroDivisa LEFT JOIN tBancos b ON b.NumeroBanco = "
            "p.NumeroBanco LEFT JOIN tCliente c ON c.NumEmp = p.NumEmp AND c.ClaveCliente = p.ClaveCliente "
            "LEFT JOIN tEmpresa e ON e.NumEmp = p.NumEmp WHERE p.NumEmp = ? AND p.Numero = ?"),
        {documento.numEmp, documento.numero});
    const bool hecho = rpt.ejecuta(filas, carpetas, 0);
    rpt.limpiaValores();
    return hecho;
}

} // namespace Documentos
