/*
 * Turns the orders of one company paid on a given day into the bytes of an export file and saves
 * them. Lista reads the orders and DameCompania the data of the company; Contenido then chooses
 * among a CSV, a text separated by bars and a file of records closed by a totals line. Each layout
 * encodes its text through codec1252 and ends its lines with CR LF. NombrePredeterminado and
 * Filtro follow the same choice of format, and Escribe stores the finished bytes.
 */
#include "orders/exportaordenes.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "core/general.h"

#include <QLocale>
#include <QSaveFile>
#include <QSqlQuery>
#include <cmath>

namespace ExportaOrdenes {

namespace {

const QByteArray kFinLinea("\r\n");

QString dosDecimales(double cantidad)
{
    // Does not depend on the regional settings: 1234.5 gives "1234.50", with a point.
    return QString::asprintf("%.2f", cantidad);
}

// The code Order Express gives each kind of identification.
QString codigoId(const QString &claveId)
{
    if (claveId == u"101")
        return QStringLiteral("1");
    if (claveId == u"104")
        return QStringLiteral("2");
    // Takes the remaining keys, including the empty one of an order whose client was not found.
    return QStringLiteral("3");
}

QByteArray csv(const Compania &compania, const QList<Orden> &ordenes)
{
    TCsv linea;
    QByteArray bytes;
    const auto campo = [&](const QString &texto) { linea.AgregaCampo(codec1252::codifica(texto)); };
    // One TCsv object serves the titles and the orders, so it is cleared after each line;
    // otherwise the fields would pile up from one line to the next.
    const auto termina = [&] {
        bytes += linea.DameLinea() + kFinLinea;
        linea.Limpia();
    };
    // These titles must keep the order of the fields written for each order below.
    for (const char *titulo : {"Compañía", "Código o No.", "Fecha Recib.", "Cantidad", "Divisa", "Fecha Pago",
                               "Hora Pago", "Beneficiario", "Ident.", "Tipo Id."})
        campo(QString::fromUtf8(titulo));
    termina();
    for (const Orden &o : ordenes) {
        campo(compania.banco);
        campo(o.codigo);
        campo(o.fecha.toString(QStringLiteral("dd/MM/yyyy")));
        // Writes the fewest digits that read back as the same number, so 150 stays "150" and 99.5
        // stays "99.5", unlike the two fixed decimals of ria.
        campo(QString::number(o.cantidad, 'f', QLocale::FloatingPointShortest));
        campo(o.divisa);
        campo(o.fecPago.toString(QStringLiteral("dd/MM/yyyy")));
        campo(o.horaPago.toString(QStringLiteral("hh:mm:ss")));
        campo(o.beneficiario);
        campo(o.ident);
        campo(o.tipoId);
        termina();
    }
    return bytes;
}

QByteArray ria(const Compania &compania, const QList<Orden> &ordenes)
{
    QByteArray bytes;
    // Identification and its type are cut to 20 characters. The hour runs from 00 to 23, so five
    // past three in the afternoon is 150500.
    for (const Orden &o : ordenes)
        bytes += codec1252::codifica(QStringList{compania.idAgencia, o.idSecuencia,
                                                 o.fecPago.toString(QStringLiteral("yyyyMMdd")),
                                                 o.horaPago.toString(QStringLiteral("hhmmss")),
                                                 dosDecimales(o.cantidad), o.ident.left(20), o.tipoId.left(20)}
                                         .join(u'|')) +
                 kFinLinea;
    return bytes;
}

// Writes a D60 record per order and then a T record with the count and the total. An empty list
// still produces the T record, with both at zero.
QByteArray orderExpress(const QList<Orden> &ordenes, const QDate &hoy)
{
    QByteArray bytes;
    qint64 suma = 0;
    int n = 0;
    for (const Orden &o : ordenes) {
        // The total adds the rounded cents, so it matches the amounts in the records. Two orders
        // of 10.004 are written as 1000 each and total 2000, whereas rounding their sum, 20.008,
        // would give 2001.
        const qint64 centesimos = Centesimos(o.cantidad);
        suma += centesimos;
        // The increment numbers the records from 1 and leaves n as the count for the T record. The
        // identification goes last because it is not padded, so its length cannot shift another
        // field.
        bytes += codec1252::codifica(QStringLiteral("D60") + general::RellenaCeros(QString::number(++n), 5) +
                                     QStringLiteral("04") + general::RellenaCeros(QString::number(centesimos), 15) +
                                     general::RellenaEspacios(o.idOrdenPago, 15) +
                                     o.fecPago.toString(QStringLiteral("yyyyMMdd")) +
                                     o.horaPago.toString(QStringLiteral("hhmmss")) + codigoId(o.claveId) + o.ident) +
                 kFinLinea;
    }
    bytes += codec1252::codifica(QStringLiteral("T") + general::RellenaCeros(QString::number(n), 5) +
                                 general::RellenaCeros(QString::number(suma), 15) +
                                 hoy.toString(QStringLiteral("yyyyMMdd"))) +
             kFinLinea;
    return bytes;
}

} // namespace

// Takes the paid orders of the active company for that bank and payment day, with a null Cancelado
// read as not cancelled. The LEFT JOINs keep an order whose client, currency or identification
// type is missing; those texts are then empty.
QList<Orden> Lista(TdmMain &dm, int banco, const QDate &dia)
{
    QList<Orden> ordenes;
    dm.dbMain().forEach(
        QStringLiteral(
            "SELECT o.Codigo, o.Fecha, o.Cantidad, d.Simbolo, d.Divisa, o.FecPago, o.HoraPago, o.IdSecuencia, "
            "o.IdOrdenPago, c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, c.Ident, c.ClaveId, t.TipoId FROM tOrdenes "
            "o LEFT JOIN tDivisas d ON d.NumeroDivisa = o.NumeroDivisa LEFT JOIN tCliente c ON c.NumEmp = o.NumEmp "
            "AND c.ClaveCliente = o.ClaveCliente LEFT JOIN tTiposId t ON t.ClaveId = c.ClaveId WHERE o.NumEmp = ? AND "
            "o.NumeroBanco = ? AND o.Pagado = ? AND COALESCE(o.Cancelado, ?) = ? AND o.FecPago = ? ORDER BY "
            "o.Codigo"),
        {dm.EmpresaActiva, banco, true, false, false, db::toStorageUntyped(dia)},
        [&](const QSqlQuery &q) {
            Orden o;
            o.codigo = q.value(0).toString();
            o.fecha = db::fromStorage(db::FieldType::Date, q.value(1)).toDate();
            o.cantidad = q.value(2).toDouble();
            const QString simbolo = q.value(3).toString().trimmed();
            // The currency's name stands in when its symbol is missing or blank.
            o.divisa = simbolo.isEmpty() ? q.value(4).toString().trimmed() : simbolo;
            o.fecPago = db::fromStorage(db::FieldType::Date, q.value(5)).toDate();
            o.horaPago = db::fromStorage(db::FieldType::Time, q.value(6)).toTime();
            o.idSecuencia = q.value(7).toString();
            o.idOrdenPago = q.value(8).toString();
            QStringList nombre{q.value(9).toString().trimmed()};
            // Empty surnames are skipped so that the join does not leave stray spaces after the
            // name.
            for (int i = 10; i <= 11; ++i)
                if (const QString apellido = q.value(i).toString().trimmed(); !apellido.isEmpty())
                    nombre << apellido;
            o.beneficiario = nombre.join(u' ');
            o.ident = q.value(12).toString().trimmed();
            o.claveId = q.value(13).toString().trimmed();
            o.tipoId = q.value(14).toString().trimmed();
            ordenes << o;
        },
        QStringLiteral("tOrdenes"));
    return ordenes;
}

// If no row matches, the callback does not run and both texts stay empty.
Compania DameCompania(TdmMain &dm, int banco)
{
    Compania c;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Banco, IdAgencia FROM tBancos WHERE NumeroBanco = ?"), {banco},
        [&](const QSqlQuery &q) {
            c.banco = q.value(0).toString().trimmed();
            c.idAgencia = q.value(1).toString().trimmed();
        },
        QStringLiteral("tBancos"));
    return c;
}

// For 5 March the names are P0305yy1.txt, 60yy0305.MOV and ExpOrdsyyyy0305.csv, with the digits of
// the year in place of the letters.
QString NombrePredeterminado(Formato formato, const QDate &dia)
{
    switch (formato) {
    case Formato::Ria:
        return QStringLiteral("P") + dia.toString(QStringLiteral("MMddyy")) + QStringLiteral("1.txt");
    case Formato::OrderExpress:
        return QStringLiteral("60") + dia.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".MOV");
    case Formato::Tavrin:
        break;
    }
    return QStringLiteral("ExpOrds") + dia.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".csv");
}

// Each filter has to agree with the extension that NombrePredeterminado gives for the same format.
QString Filtro(Formato formato)
{
    switch (formato) {
    case Formato::Ria:
        return QStringLiteral("Documento de Texto (*.txt)|*.txt");
    case Formato::OrderExpress:
        return QStringLiteral("Formato de Order Express (*.MOV)|*.MOV");
    case Formato::Tavrin:
        break;
    }
    return QStringLiteral("Delimitado por Comas (*.csv)|*.csv");
}

// A product of doubles can fall just below the whole number, so the nearest one is taken; halves
// go away from zero, for negative amounts too.
qint64 Centesimos(double cantidad)
{
    // The amount is kept to the cent: 19.99 is 1999, never the 1998 a truncation leaves.
    return std::llround(cantidad * 100.0);
}

// The date hoy only reaches the T record of orderExpress, and compania is used only by the other
// two layouts.
QByteArray Contenido(Formato formato, const Compania &compania, const QList<Orden> &ordenes, const QDate &hoy)
{
    switch (formato) {
    case Formato::Ria:
        return ria(compania, ordenes);
    case Formato::OrderExpress:
        return orderExpress(ordenes, hoy);
    case Formato::Tavrin:
        break;
    }
    return csv(compania, ordenes);
}

bool Escribe(const QString &ruta, const QByteArray &contenido)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // export leaves an existing file as it was. A failed write also makes commit return false, so
    // the one result covers both.
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(contenido);
    return f.commit();
}

} // namespace ExportaOrdenes
