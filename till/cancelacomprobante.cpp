/*
 * Marks a voucher cancelled, frees the movements it covered and moves its files to the Cancelados
 * folder. The functions share no state: a Comprobante copied from the row by DeLaFila or Lee is
 * passed from one to the next. Cancela repeats none of the tests, so Rechazo has to be asked
 * first, and the result of MueveArchivos feeds MensajeFinal. Database and files are separate
 * steps, with no transaction spanning both.
 */
#include "till/cancelacomprobante.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"
#include "till/entregafactura.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace CancelaComprobante {

namespace {

const QString kFacturas = QStringLiteral("tFacturas");

db::Filter delRegistro(const Comprobante &c)
{
    return db::Field(QStringLiteral("NumEmp")) == c.numEmp && db::Field(QStringLiteral("Tipo")) == c.tipo &&
           db::Field(QStringLiteral("Folio")) == c.folio;
}

// Copies the file into the folder, replacing one of the same name, and deletes the source once
// the copy is there. True when the copy succeeded.
bool mueve(const QString &origen, const QString &destino)
{
    // QFile::copy refuses to overwrite, so a file left by an earlier move has to go first.
    if (QFile::exists(destino))
        QFile::remove(destino);
    if (!QFile::copy(origen, destino))
        return false;
    // A source that cannot be deleted is only logged: the copy exists, so the move still counts as
    // done.
    if (!QFile::remove(origen))
        qWarning().noquote() << "No se borró" << origen << "después de copiarlo a Cancelados";
    return true;
}

} // namespace

Comprobante DeLaFila(const db::Dataset &ds)
{
    Comprobante c;
    c.numEmp = int(ds.integer(QStringLiteral("NumEmp")));
    c.tipo = ds.text(QStringLiteral("Tipo"));
    c.folio = int(ds.integer(QStringLiteral("Folio")));
    c.fecha = ds.date(QStringLiteral("Fecha"));
    c.cancelado = ds.boolean(QStringLiteral("Cancelado"));
    c.impreso = ds.boolean(QStringLiteral("Impreso"));
    c.subTotal = ds.number(QStringLiteral("SubTotal"));
    c.impuesto = ds.number(QStringLiteral("Impuesto"));
    c.impImpuesto = ds.number(QStringLiteral("ImpImpuesto"));
    return c;
}

Comprobante Lee(TdmMain &dm, int numEmp, const QString &tipo, int folio)
{
    db::Dataset ds(dm.dbMain(), esquema::tabla(kFacturas));
    ds.setFilter(db::Field(QStringLiteral("NumEmp")) == numEmp && db::Field(QStringLiteral("Tipo")) == tipo &&
                 db::Field(QStringLiteral("Folio")) == folio);
    ds.open();
    // A row that is not found gives a default Comprobante, not an error.
    return ds.eof() ? Comprobante{} : DeLaFila(ds);
}

QString TextoClase(const QString &tipo)
{
    return QStringLiteral("de ") + TipoTxt(tipo);
}

QString TipoTxt(const QString &tipo)
{
    if (tipo == u"C")
        return QStringLiteral("Compra de Divisas");
    if (tipo == u"V")
        return QStringLiteral("Venta de Divisas");
    // Whatever is neither C nor V ends here, an empty type included.
    return QStringLiteral("Factura");
}

Totales CalculaTotales(const Comprobante &c)
{
    Totales t;
    // A stored tax amount wins over the rate: 100 with a rate of 16 and a stored 15.99 totals
    // 115.99. Without one the rate is applied, giving 116 and a tax of 16. With a rate of 0 the
    // total is the subtotal, even if an amount is stored.
    if (c.impuesto > 0 && c.impImpuesto != 0) {
        t.impuesto = c.impImpuesto;
        t.total = c.subTotal + c.impImpuesto;
    } else if (c.impuesto > 0) {
        t.total = c.subTotal * (1 + c.impuesto / 100);
        t.impuesto = t.total - c.subTotal;
    } else {
        t.total = c.subTotal;
    }
    // Only the total is rounded. For 33.33 at 16 the tax stays 5.3328, while the total goes in as
    // 38.6628.
    t.total = DataMain::Redondea(2, t.total);
    return t;
}

QString Rechazo(TdmMain &dm, const Comprobante &c)
{
    if (c.cancelado)
        return QStringLiteral("El Comprobante No. %1\r%2\rya está Cancelado.").arg(c.folio).arg(TextoClase(c.tipo));
    // The close date of the row's own company: the list shows every company's rows.
    const QVariant cierre = dm.dbMain().scalar(QStringLiteral("SELECT UltCierre FROM tEmpresa WHERE NumEmp = ?"),
                                               {c.numEmp}, QStringLiteral("tEmpresa"));
    // The first ten characters are the date part of an ISO value, so a time after it does not
    // spoil the parsing.
    const QDate ultCierre = cierre.isNull() ? QDate() : QDate::fromString(cierre.toString().left(10), Qt::ISODate);
    // Once the company has a closing date, a voucher without a valid date is refused too, as is
    // one of the closing day itself. A company with no close refuses nothing here.
    if (ultCierre.isValid() && (!c.fecha.isValid() || c.fecha <= ultCierre))
        return QStringLiteral("No es posible Cancelar un Comprobante que\rpertenecen a un día ya cerrado.");
    return {};
}

bool MueveArchivos(TdmMain &dm, const Comprobante &c)
{
    const QString carpeta = dm.RutaArchivosCFDI;
    const QString cancelados = carpeta + QStringLiteral("/Cancelados");
    QDir().mkpath(cancelados);
    // Must give the same name the files were saved under, or the move finds nothing to copy.
    const QString nombre = EntregaFactura::NombreArchivo(c.numEmp, c.tipo, c.folio, c.fecha);
    // The XML alone decides the result; the PDF is moved only when CFDIUsarPAC is 1, and its
    // outcome is not reported.
    const bool movido =
        mueve(carpeta + u'/' + nombre + QStringLiteral(".xml"), cancelados + u'/' + nombre + QStringLiteral(".xml"));
    if (dm.Pref.CFDIUsarPAC == 1)
        mueve(carpeta + u'/' + nombre + QStringLiteral(".pdf"), cancelados + u'/' + nombre + QStringLiteral(".pdf"));
    return movido;
}

void Cancela(TdmMain &dm, const Comprobante &c, const QString &motivo)
{
    const db::Database bd = dm.dbMain();
    db::Dataset ds(bd, esquema::tabla(kFacturas));
    ds.setFilter(delRegistro(c));
    ds.open();
    {
        // The inner block ends the transaction before the journal and the central copy are
        // touched, so neither can undo the cancellation.
        db::Transaction t(bd);
        // Movements pointing at this voucher go back to folio 0, which makes them free to be
        // invoiced or cancelled again as far as CancelaCompra::rechazo's folio test goes. It
        // shares the commit with the mark below, so they are not freed while the voucher stays
        // active.
        bd.exec(QStringLiteral("UPDATE tMovtos SET TipoComprob = ?, FolioComprob = ? WHERE NumEmp = ? AND "
                               "TipoComprob = ? AND FolioComprob = ?"),
                {QStringLiteral(""), 0, c.numEmp, c.tipo, c.folio}, QStringLiteral("tMovtos"));
        ds.first();
        if (!ds.eof()) {
            ds.edit();
            ds.setValue(QStringLiteral("Impreso"), true);
            ds.setValue(QStringLiteral("Cancelado"), true);
            ds.setValue(QStringLiteral("MotCancel"), motivo.left(40));
            ds.post();
        }
        t.commit();
    }
    // Written from the row as posted; a failure is only logged because the commit has already
    // happened.
    if (!ds.eof() && !dm.GrabaBitacora(ds, 0, dm.ClaveEmpActual))
        qWarning().noquote() << "No se escribió en la bitácora la cancelación" << c.tipo << c.folio;
    if (dm.Pref.UseSQL == 1)
        dm.CancelaFacturaCentral(c.numEmp, c.tipo, c.folio);
}

QString MensajeFinal(TdmMain &dm, const Comprobante &c, bool movidos)
{
    QString m = QStringLiteral("Se canceló correctamente el CFDI de\r") + TextoClase(c.tipo) + QStringLiteral(".\r\r") +
                (movidos ? QStringLiteral("Los archivos se movieron a la carpeta de Cancelados.")
                         : QStringLiteral("Los archivos no se pudieron mover a la carpeta de Cancelados."));
    if (dm.Pref.CFDIUsarPAC == 1)
        m += QStringLiteral("\r\rSe recomienda obtener el Acuse de la Cancelación\rdirectamente en su Portal del SAT.");
    else
        m += QStringLiteral("\r\rEsta función solo \"Liberó\" los Recibos.\r\rRecuerde Cancelar el CFDI "
                            "directamente\ren su Portal del SAT.");
    return m;
}

} // namespace CancelaComprobante
