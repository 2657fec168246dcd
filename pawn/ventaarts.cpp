/*
 * Keeps the sale and remission documents of stock articles: header, lines and the flags of the
 * articles they hold. A document is created pending, takes articles at their stock price, and is
 * applied or cancelled. Adding a line sets PendVta, applying sets Vendido, and cancelling clears
 * both and restores the price saved on the line. Changes to lines, an apply and a cancellation
 * each run in one transaction, and leaving before its commit drops the work. The change journal is
 * mostly written after the commit. The Revisa functions give the reason for a refusal and are to
 * be asked before Aplica and Cancela.
 */
#include "pawn/ventaarts.h"

#include "pawn/boletaempeno.h"
#include "pawn/movtoempeno.h"

#include "cash/cuentasclientes.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"

#include <QDebug>
#include <QLocale>
#include <QSqlQuery>

namespace VentaArts {

namespace {

const QString kDocumentos = QStringLiteral("tVtasArts");
const QString kLineas = QStringLiteral("tPartsVtaArts");
const QString kRemates = QStringLiteral("tRemates");
const QString kMovtos = QStringLiteral("tMovtos");
// Concept of the stock itself: a remate enters its cost under it, and both kinds of document take
// the cost out under it.
const QString kExistencia = QStringLiteral("10010");
const QString kExistenciaOmision = QStringLiteral("Existencia de Artículos");

// Formats an amount for the messages in the Mexican manner, so 600 becomes $600.00.
QString moneda(double v)
{
    return QLocale(QLocale::Spanish, QLocale::Mexico).toCurrencyString(v, QStringLiteral("$"), 2);
}

// Dates are read as ISO text; a null or unreadable value gives an invalid QDate, not an error.
QDate fechaDe(const QVariant &v)
{
    return QDate::fromString(v.toString(), Qt::ISODate);
}

// A document still open to changes: neither applied nor cancelled.
const QString kPendiente = QStringLiteral(" AND Aplicado = ? AND Cancelado = ?");

// Writes one header column while the document is pending and tells whether it did. A missing,
// applied or cancelled document matches no row and gives false. The column name goes into the SQL
// text itself, so it has to be a fixed name from the code; the value is bound.
bool cambiaEncabezado(TdmMain &dm, int folio, const QString &columna, const QVariant &valor)
{
    const int n = dm.dbMain().exec(
        QStringLiteral("UPDATE tVtasArts SET %1 = ? WHERE NumEmp = ? AND Folio = ?").arg(columna) + kPendiente,
        {valor, dm.EmpresaActiva, folio, false, false}, kDocumentos);
    return n == 1;
}

// Sets the header's totals from its lines, so they do not drift from them. Callers run it after
// changing lines and inside the same transaction. A document left without lines gets 0 and not
// null, thanks to COALESCE.
void recalcula(TdmMain &dm, int folio)
{
    dm.dbMain().exec(QStringLiteral("UPDATE tVtasArts SET Importe = (SELECT COALESCE(SUM(Precio), 0) FROM "
                                    "tPartsVtaArts l WHERE l.NumEmp = tVtasArts.NumEmp AND l.Folio = "
                                    "tVtasArts.Folio), TotCosto = (SELECT COALESCE(SUM(Costo), 0) FROM tPartsVtaArts "
                                    "l WHERE l.NumEmp = tVtasArts.NumEmp AND l.Folio = tVtasArts.Folio) WHERE NumEmp "
                                    "= ? AND Folio = ?"),
                     {dm.EmpresaActiva, folio}, kDocumentos);
}

// The condition of the stock list as SQL over tRemates, its values added to `binds`.
QString condicionLista(const TdmMain &dm, const Criterios &c, QVariantList &binds)
{
    // The values are appended in the order of their question marks, so a new condition needs its
    // value added at the same place. FiltroLista states the same conditions for the list and must
    // change together with this, or adding all would take articles the list does not show.
    QString sql = QStringLiteral("NumEmp = ? AND PendVta = ? AND Vendido = ? AND Enviado = ?");
    binds << dm.EmpresaActiva << false << false << false;
    if (!c.grupo.isEmpty()) {
        sql += QStringLiteral(" AND ClaveGrupo = ?");
        binds << c.grupo;
    }
    // Own articles are those whose original company is the active one, and received ones those
    // from another. Any other origin adds no condition.
    if (c.origen == Criterios::Origen::Propios) {
        sql += QStringLiteral(" AND NEmpOrig = ?");
        binds << dm.EmpresaActiva;
    } else if (c.origen == Criterios::Origen::Recibidos) {
        sql += QStringLiteral(" AND NEmpOrig <> ?");
        binds << dm.EmpresaActiva;
    }
    return sql;
}

// Counts the lines as stored now. Aplica and Cancela compare it with the number of articles they
// changed.
int cuentaLineas(TdmMain &dm, int folio)
{
    return dm.dbMain()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM tPartsVtaArts WHERE NumEmp = ? AND Folio = ?"),
                {dm.EmpresaActiva, folio}, kLineas)
        .toInt();
}

// Passes each row the filter finds to the journal with a 0, where BorraLinea passes a 1 for a row
// about to be deleted.
void anota(TdmMain &dm, const QString &tabla, const db::Filter &f)
{
    db::Dataset ds(dm.dbMain(), esquema::tabla(tabla));
    ds.setFilter(f);
    ds.open();
    for (; !ds.eof(); ds.next())
        dm.GrabaBitacora(ds, 0, dm.ClaveEmpActual);
}

// The document, its lines and their articles to the change journal after a write.
void anotaDocumento(TdmMain &dm, int folio, bool articulos)
{
    // The write is already committed when this runs, so a database error here is logged and goes
    // no further; otherwise the caller would take a finished operation for a failed one.
    try {
        const auto empresa = db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva);
        const auto documento = empresa && db::Filter::eq(QStringLiteral("Folio"), folio);
        anota(dm, kDocumentos, documento);
        // Without the flag the header alone is recorded, as for a new document that has no lines
        // yet.
        if (!articulos)
            return;
        anota(dm, kLineas, documento);
        QVariantList codigos;
        dm.dbMain().forEach(
            QStringLiteral("SELECT Codigo FROM tPartsVtaArts WHERE NumEmp = ? AND Folio = ?"),
            {dm.EmpresaActiva, folio}, [&](const QSqlQuery &q) { codigos << q.value(0); }, kLineas);
        // A document without lines has no codes to look for, so the article step is left out
        // instead of filtering by an empty list.
        if (!codigos.isEmpty())
            anota(dm, kRemates, empresa && db::Filter::in(QStringLiteral("Codigo"), codigos));
    } catch (const db::DbError &error) {
        qWarning().noquote() << "No se anotó en la bitácora el remate" << folio << ":" << error.message();
    }
}

} // namespace

// Reads one document of the active company, or gives no value if the folio does not exist there.
// It is a copy: the functions that write check the state again in their own SQL.
std::optional<Documento> Lee(TdmMain &dm, int folio)
{
    std::optional<Documento> r;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Fecha, ClaveCliente, Importe, TotCosto, ClaveEmp, Impreso, Cancelado, Aplicado, "
                       "FolIngr, TipoIng, FolComis, TipoComis, TipoOperacion FROM tVtasArts WHERE NumEmp = ? AND "
                       "Folio = ?"),
        {dm.EmpresaActiva, folio},
        [&](const QSqlQuery &q) {
            Documento d;
            d.folio = folio;
            d.fecha = fechaDe(q.value(0));
            d.claveCliente = q.value(1).toString();
            d.importe = q.value(2).toDouble();
            d.totCosto = q.value(3).toDouble();
            d.claveEmp = q.value(4).toString();
            d.impreso = q.value(5).toLongLong() != 0;
            d.cancelado = q.value(6).toLongLong() != 0;
            d.aplicado = q.value(7).toLongLong() != 0;
            // A null folio is read as -1, the same mark Nuevo writes for no movement, so later
            // code needs only to ask whether it is above zero.
            d.folIngr = q.value(8).isNull() ? -1 : q.value(8).toInt();
            d.tipoIng = q.value(9).toString();
            d.folComis = q.value(10).isNull() ? -1 : q.value(10).toInt();
            d.tipoComis = q.value(11).toString();
            d.tipoOperacion = q.value(12).toString();
            r = d;
        },
        kDocumentos);
    return r;
}

// Cancelled wins over the other states, so a document applied and then cancelled reads CANCELADO.
// Printed but not applied reads IMPRESO.
QString TextoEstado(const Documento &d)
{
    if (d.cancelado)
        return QStringLiteral("CANCELADO");
    if (d.aplicado)
        return d.impreso ? QStringLiteral("APLICADO - IMPRESO") : QStringLiteral("APLICADO");
    return d.impreso ? QStringLiteral("IMPRESO") : QStringLiteral("PENDIENTE");
}

// The articles that can be offered: of the active company, held by no document, not sold and not
// sent. It is the filter form of condicionLista, and the two have to stay equal.
db::Filter FiltroLista(const TdmMain &dm, const Criterios &c)
{
    db::Filter f = db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                   db::Filter::eq(QStringLiteral("PendVta"), false) &&
                   db::Filter::eq(QStringLiteral("Vendido"), false) && db::Filter::eq(QStringLiteral("Enviado"), false);
    if (!c.grupo.isEmpty())
        f &= db::Filter::eq(QStringLiteral("ClaveGrupo"), c.grupo);
    if (c.origen == Criterios::Origen::Propios)
        f &= db::Filter::eq(QStringLiteral("NEmpOrig"), dm.EmpresaActiva);
    else if (c.origen == Criterios::Origen::Recibidos)
        f &= db::Filter::ne(QStringLiteral("NEmpOrig"), dm.EmpresaActiva);
    return f;
}

// Opens an empty remate and gives its folio, or the text of the refusal if the last document has
// not been printed. In that case pendiente, if given, receives the folio in the way.
std::variant<int, QString> Nuevo(TdmMain &dm, const QDate &hoy, int *pendiente)
{
    std::optional<Documento> ultimo;
    // Cancelled documents do not count, so cancelling the last one lets the check fall on the one
    // before it. In a company without documents MAX gives null and nothing stands in the way.
    const QVariant folio =
        dm.dbMain().scalar(QStringLiteral("SELECT MAX(Folio) FROM tVtasArts WHERE NumEmp = ? AND Cancelado = ?"),
                           {dm.EmpresaActiva, false}, kDocumentos);
    if (!folio.isNull())
        ultimo = Lee(dm, folio.toInt());
    if (ultimo && !ultimo->impreso) {
        if (pendiente)
            *pendiente = ultimo->folio;
        const QString f = QString::number(ultimo->folio);
        QString t = QStringLiteral("No es posible agregar un Remate o Remisión nuevo\rmientras este Pendiente de "
                                   "Imprimir la anterior\r");
        if (ultimo->esRemate())
            t += QStringLiteral("(Remate Folio: ") + f +
                 QStringLiteral(").\r\rDeberá Imprimir o Cancelar dicho Remate.");
        else
            t += QStringLiteral("(Remisión Folio: ") + f +
                 QStringLiteral(").\r\rDeberá Imprimir o Cancelar dicha Remisión.");
        return t;
    }
    db::Transaction t(dm.dbMain());
    db::Dataset d(dm.dbMain(), esquema::tabla(kDocumentos));
    // No document has folio -1, so the dataset opens empty and serves just to append the new row.
    d.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                db::Filter::eq(QStringLiteral("Folio"), -1));
    d.open();
    d.append();
    d.setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
    d.setValue(QStringLiteral("Fecha"), hoy);
    d.setValue(QStringLiteral("ClaveCliente"), kPublicoGeneral);
    d.setValue(QStringLiteral("Importe"), 0.0);
    d.setValue(QStringLiteral("TotCosto"), 0.0);
    d.setValue(QStringLiteral("ClaveEmp"), dm.ClaveEmpActual);
    for (const char *campo : {"Impreso", "Cancelado", "Procesado", "Aplicado"})
        d.setValue(QString::fromLatin1(campo), false);
    // Until an apply, -1 stands for no income and no commission.
    d.setValue(QStringLiteral("FolIngr"), -1);
    d.setValue(QStringLiteral("FolComis"), -1);
    d.setValue(QStringLiteral("TipoOperacion"), QStringLiteral("R"));
    // The folio is drawn when the row is posted and counts within the company, so each company has
    // its own series.
    const int nuevo = int(db::postWithNextNumber(d, QStringLiteral("Folio"), {},
                                                 db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva)));
    t.commit();
    anotaDocumento(dm, nuevo, false);
    return nuevo;
}

// Only "E" makes a remission; any other value is stored as "R". Lines already there are kept with
// their prices and are not checked again here.
bool PonTipo(TdmMain &dm, int folio, const QString &tipo)
{
    return cambiaEncabezado(dm, folio, QStringLiteral("TipoOperacion"), tipo == u"E" ? tipo : QStringLiteral("R"));
}

// An empty key goes back to the general public, which a remate accepts and RevisaAplicacion
// refuses for a remission.
bool PonCliente(TdmMain &dm, int folio, const QString &claveCliente)
{
    return cambiaEncabezado(dm, folio, QStringLiteral("ClaveCliente"),
                            claveCliente.isEmpty() ? kPublicoGeneral : claveCliente);
}

// An invalid date is turned down before any SQL. Whether the day is worked or closed is left to
// RevisaAplicacion.
bool PonFecha(TdmMain &dm, int folio, const QDate &fecha)
{
    return fecha.isValid() && cambiaEncabezado(dm, folio, QStringLiteral("Fecha"), fecha);
}

// Judges a price against the cost and the uncollected interest. Below the cost is refused. Between
// the cost and the cost plus interest there is a text, and it is refused only if forza is set.
// From there up it is accepted in silence. With cost 500 and interest 100, 499.99 is refused, 525
// depends on forza and 600 passes.
Regla ReglaPrecio(double costo, double precio, double intNoCob, bool forza)
{
    // Compared in whole cents, so that a stray binary fraction cannot turn an equal price into a
    // lower one: 500 and 499.99 become 50000 and 49999.
    const qint64 costoC = std::llround(costo * 100), precioC = std::llround(precio * 100);
    const double requerido = costo + intNoCob;
    if (costoC > precioC) {
        QString t = QStringLiteral("El Precio debe ser mayor o igual al Costo");
        if (forza)
            t += QStringLiteral("\rmas los Intereses No Cobrados.");
        return {t, false};
    }
    if (precioC < std::llround(requerido * 100)) {
        // The share of the interest that the price recovers: with 500, 525 and 100 it is 25 * 100
        // / 100, that is 25%. The test on intNoCob keeps the division from a zero.
        const double parte = intNoCob > 0 ? DataMain::Redondea(0, (precio - costo) * 100 / intNoCob) : 0;
        QString t = parte > 0
                        ? QStringLiteral("El Precio del Artículo solo le permite\rrecuperar el ") +
                              QString::number(parte, 'f', 0) + QStringLiteral("%\rde los Intereses No Cobrados.")
                        : QStringLiteral("El Precio del Artículo no alcanza a cubrir\rlos Intereses No Cobrados.");
        if (forza)
            t += QStringLiteral("\r\rPor lo menos deberá aumentar el Precio a:\r") + moneda(requerido) +
                 QStringLiteral(" para recuperar todos los Intereses");
        else
            t +=
                QStringLiteral("\r\rSi desea recuperar todos los Intereses\raumente el Precio a: ") + moneda(requerido);
        // The text goes along with an acceptance too, so callers must look at acepta and not at
        // whether there is a text.
        return {t, !forza};
    }
    return {};
}

// Adds one article to a pending document and marks it as held. Zero lines in the result means
// nothing was added; avisos then has the rule's text, or ocupado tells that the article was taken
// meanwhile.
Agregado Agrega(TdmMain &dm, int folio, const QString &codigo)
{
    Agregado a;
    const auto d = Lee(dm, folio);
    if (!d || d->aplicado || d->cancelado)
        return a;
    std::optional<Regla> regla;
    double costo = 0, precio = 0, intNoCob = 0;
    // Stays false if the code is unknown, of another company, held, sold or sent; all of these end
    // the same way, with no line and no message.
    bool listado = false;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Costo, Precio, IntNoCob FROM tRemates WHERE NumEmp = ? AND Codigo = ? "
                       "AND PendVta = ? AND Vendido = ? AND Enviado = ?"),
        {dm.EmpresaActiva, codigo, false, false, false},
        [&](const QSqlQuery &q) {
            listado = true;
            costo = q.value(0).toDouble();
            precio = q.value(1).toDouble();
            intNoCob = q.value(2).toDouble();
        },
        kRemates);
    if (!listado)
        return a;
    // A remission is charged at cost, so its price is not put to the rule.
    if (d->esRemate()) {
        const Regla r = ReglaPrecio(costo, precio, intNoCob, dm.Pref.ForzaInteresesNoCob == 1);
        // The warning is kept also when the price is accepted, so the caller can show it with the
        // line added.
        if (!r.texto.isEmpty())
            a.avisos << r.texto;
        if (!r.acepta)
            return a;
    }
    db::Transaction t(dm.dbMain());
    // Guards against a second line of the same article in this document. Two lines would count its
    // cost twice and upset the count of articles against lines in Aplica and Cancela.
    const bool yaEsta = !dm.dbMain()
                             .scalar(QStringLiteral("SELECT 1 FROM tPartsVtaArts WHERE NumEmp = ? AND Folio = ? AND "
                                                    "Codigo = ?"),
                                     {dm.EmpresaActiva, folio, codigo}, kLineas)
                             .isNull();
    if (!yaEsta) {
        db::NumberDraw draw;
        // Line numbers count within the document: the next one is drawn from the lines of this
        // company and folio.
        draw.sources << db::NumberSource{esquema::tabla(kLineas), QStringLiteral("Partida"),
                                         db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                                             db::Filter::eq(QStringLiteral("Folio"), folio)};
        db::insertWithNextNumber(dm.dbMain(), draw, [&](qint64 n) {
            // The stock price is written twice. Precio may change later through CambiaPrecio,
            // while PrecioAnt stays as the price a cancellation puts back.
            dm.dbMain().exec(QStringLiteral("INSERT INTO tPartsVtaArts (NumEmp, Folio, Partida, Codigo, Precio, "
                                            "Costo, PrecioAnt, IntNoCob) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                             {dm.EmpresaActiva, folio, n, codigo, precio, costo, precio, intNoCob}, kLineas);
        });
        a.lineas = 1;
    }
    // Taken only while no other document holds it.
    if (dm.dbMain().exec(QStringLiteral("UPDATE tRemates SET PendVta = ? WHERE NumEmp = ? AND Codigo = ? AND PendVta "
                                        "= ? AND Vendido = ? AND Enviado = ?"),
                         {true, dm.EmpresaActiva, codigo, false, false, false}, kRemates) != 1) {
        // Another document took the article after it was read above. Returning before the commit
        // also drops the line just inserted.
        a.lineas = 0;
        a.ocupado = true;
        return a;
    }
    recalcula(dm, folio);
    // Changes nothing, but matches a row only if the document is still pending. It was read before
    // the transaction began, so an apply or a cancellation in between is caught here and the line
    // is given up.
    if (dm.dbMain().exec(QStringLiteral("UPDATE tVtasArts SET Folio = Folio WHERE NumEmp = ? AND Folio = ?") +
                             kPendiente,
                         {dm.EmpresaActiva, folio, false, false}, kDocumentos) != 1) {
        a.lineas = 0;
        return a;
    }
    t.commit();
    anotaDocumento(dm, folio, true);
    return a;
}

// Adds every listed article that meets the criteria in one statement. It takes all of them or
// none: if one is lost on the way, the result has ocupado set and zero lines.
Agregado AgregaTodos(TdmMain &dm, int folio, const Criterios &c)
{
    Agregado a;
    const auto d = Lee(dm, folio);
    if (!d || d->aplicado || d->cancelado)
        return a;
    QVariantList binds;
    QString condicion = condicionLista(dm, c, binds);
    // The articles the price rule would refuse stay in the stock; the rest are warned about once.
    const bool forza = dm.Pref.ForzaInteresesNoCob == 1;
    if (d->esRemate()) {
        QVariantList b = binds;
        // Picks just the articles the rule has something to say about, those below the cost or
        // below the cost plus interest, and collects their texts. The rounding to cents follows
        // ReglaPrecio.
        dm.dbMain().forEach(
            QStringLiteral("SELECT Costo, Precio, IntNoCob FROM tRemates WHERE ") + condicion +
                QStringLiteral(" AND (ROUND(Costo * 100) > ROUND(COALESCE(Precio, 0) * 100) OR "
                               "ROUND(COALESCE(Precio, 0) * 100) < ROUND((Costo + "
                               "COALESCE(IntNoCob, 0)) * 100)) ORDER BY NumEmp, Codigo"),
            b,
            [&](const QSqlQuery &q) {
                const Regla r = ReglaPrecio(q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), forza);
                if (!r.texto.isEmpty())
                    a.avisos << r.texto;
            },
            kRemates);
        // From here the condition also leaves out what the rule would refuse. An article of cost
        // 500, interest 100 and price 525 is taken with its warning, or left in stock if the
        // interest is enforced.
        condicion += QStringLiteral(" AND ROUND(Costo * 100) <= ROUND(COALESCE(Precio, 0) * 100)");
        if (forza)
            condicion += QStringLiteral(" AND ROUND(COALESCE(Precio, 0) * 100) >= ROUND((Costo + COALESCE(IntNoCob, "
                                        "0)) * 100)");
    }
    db::Transaction t(dm.dbMain());
    // The highest line number so far. New lines are numbered after it, so with three lines two
    // more become 4 and 5, and the update below can tell them by being above it.
    const int base = dm.dbMain()
                         .scalar(QStringLiteral("SELECT COALESCE(MAX(Partida), 0) FROM tPartsVtaArts WHERE NumEmp = "
                                                "? AND Folio = ?"),
                                 {dm.EmpresaActiva, folio}, kLineas)
                         .toInt();
    // The values follow the question marks of the statement: company, folio and base for the
    // columns, then those of the condition, then company and folio again for the NOT EXISTS.
    QVariantList params = {dm.EmpresaActiva, folio, base};
    params << binds << dm.EmpresaActiva << folio;
    const int lineas = dm.dbMain().exec(
        QStringLiteral("INSERT INTO tPartsVtaArts (NumEmp, Folio, Partida, Codigo, Precio, Costo, PrecioAnt, "
                       "IntNoCob) SELECT ?, ?, ? + ROW_NUMBER() OVER (ORDER BY Codigo), Codigo, Precio, Costo, "
                       "Precio, IntNoCob FROM tRemates WHERE ") +
            condicion +
            QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM tPartsVtaArts l WHERE l.NumEmp = ? AND l.Folio = ? AND "
                           "l.Codigo = tRemates.Codigo)"),
        params, kLineas);
    // Marks as held the articles of the new lines only, and only if they are still free.
    const int tomados =
        dm.dbMain().exec(QStringLiteral("UPDATE tRemates SET PendVta = ? WHERE NumEmp = ? AND PendVta = ? AND Codigo "
                                        "IN (SELECT Codigo FROM tPartsVtaArts WHERE NumEmp = ? AND Folio = ? AND "
                                        "Partida > ?)"),
                         {true, dm.EmpresaActiva, false, dm.EmpresaActiva, folio, base}, kRemates);
    // Fewer articles marked than lines inserted means that one was taken in between. Leaving
    // without the commit drops all the lines, and lineas is still 0.
    if (tomados != lineas) {
        a.ocupado = true;
        return a;
    }
    recalcula(dm, folio);
    t.commit();
    a.lineas = lineas;
    anotaDocumento(dm, folio, true);
    return a;
}

// Sets the price of one line of a pending remate. A refusal without text means there is no such
// line or the document does not allow it; a refusal with text comes from the rule. An accepted
// price may still bring a warning.
Regla CambiaPrecio(TdmMain &dm, int folio, int partida, double precio)
{
    const auto d = Lee(dm, folio);
    if (!d || d->aplicado || d->cancelado || !d->esRemate())
        return {QString(), false};
    // Cost and interest come from the line as copied when the article was added, not from the
    // stock.
    double costo = 0, intNoCob = 0;
    bool existe = false;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Costo, IntNoCob FROM tPartsVtaArts WHERE NumEmp = ? AND Folio = ? AND Partida = ?"),
        {dm.EmpresaActiva, folio, partida},
        [&](const QSqlQuery &q) {
            existe = true;
            costo = q.value(0).toDouble();
            intNoCob = q.value(1).toDouble();
        },
        kLineas);
    if (!existe)
        return {QString(), false};
    const Regla r = ReglaPrecio(costo, precio, intNoCob, dm.Pref.ForzaInteresesNoCob == 1);
    if (!r.acepta)
        return r;
    db::Transaction t(dm.dbMain());
    // The line alone changes. The stock gets this price when the remate is applied, and PrecioAnt
    // is not touched.
    dm.dbMain().exec(
        QStringLiteral("UPDATE tPartsVtaArts SET Precio = ? WHERE NumEmp = ? AND Folio = ? AND Partida = ?"),
        {precio, dm.EmpresaActiva, folio, partida}, kLineas);
    recalcula(dm, folio);
    t.commit();
    anotaDocumento(dm, folio, false);
    return r;
}

// Takes one line out of a document that is still open and frees its article. The numbers of the
// remaining lines do not change. False means a closed document or no such line.
bool BorraLinea(TdmMain &dm, int folio, int partida)
{
    const auto d = Lee(dm, folio);
    if (!d || d->aplicado || d->cancelado)
        return false;
    db::Transaction t(dm.dbMain());
    {
        db::Dataset l(dm.dbMain(), esquema::tabla(kLineas));
        l.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                    db::Filter::eq(QStringLiteral("Folio"), folio) &&
                    db::Filter::eq(QStringLiteral("Partida"), partida));
        l.open();
        if (l.eof())
            return false;
        // Recorded before the delete and inside the transaction, while there is still a row to
        // read; after it nothing would be left to write down.
        dm.GrabaBitacora(l, 1, dm.ClaveEmpActual);
    }
    // Has to come before the delete, because the article's code is found through the line.
    dm.dbMain().exec(QStringLiteral("UPDATE tRemates SET PendVta = ? WHERE NumEmp = ? AND Vendido = ? AND Codigo = "
                                    "(SELECT Codigo FROM tPartsVtaArts WHERE NumEmp = ? AND Folio = ? AND Partida = "
                                    "?)"),
                     {false, dm.EmpresaActiva, false, dm.EmpresaActiva, folio, partida}, kRemates);
    dm.dbMain().exec(QStringLiteral("DELETE FROM tPartsVtaArts WHERE NumEmp = ? AND Folio = ? AND Partida = ?"),
                     {dm.EmpresaActiva, folio, partida}, kLineas);
    recalcula(dm, folio);
    t.commit();
    anotaDocumento(dm, folio, false);
    return true;
}

// Gives the first reason against applying, or no value if there is none. Aplica itself checks only
// that the document is open and has lines, so the customer and the date rules hold only if this is
// asked first.
std::optional<QString> RevisaAplicacion(TdmMain &dm, int folio)
{
    const auto d = Lee(dm, folio);
    if (!d)
        return QStringLiteral("Debe seleccionar un Remate o Remisión para poder Aplicarlo.");
    if (d->aplicado)
        return QStringLiteral("No es posible Aplicar un Remate o Remisión que ya fué aplicado.");
    if (d->cancelado)
        return QStringLiteral("No es posible Aplicar un Remate o Remisión cancelado.");
    if (d->claveCliente.isEmpty())
        return QStringLiteral("Debe seleccionar un Usuario.");
    // The general public has no account to charge, and a remission is charged to an account.
    if (!d->esRemate() && d->claveCliente == kPublicoGeneral)
        return QStringLiteral("Una Remisión no puede realizarse\rcon el \"Público en General\".\r\rDeberá seleccionar "
                              "otro Usuario.");
    // Without a valid start date there is no lower limit. The start day itself is allowed.
    if (dm.FechaIniOps.isValid() && d->fecha < dm.FechaIniOps)
        return QStringLiteral("No es posible registrar información con Fecha\ranterior al Día de Inicio de "
                              "Operaciones (") +
               dm.FechaIniOps.toString(QStringLiteral("dd/MM/yyyy")) +
               QStringLiteral(").\rCambie la Fecha del Remate o Remisión.");
    QDate anterior, siguiente;
    QString descripcion;
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, d->fecha, siguiente, descripcion))
        return QStringLiteral("No es posible registrar información\r en un día no laborable,\r\r") + descripcion +
               QStringLiteral(".\rCambie la Fecha del Remate o Remisíon.");
    // The day of the last close is closed too: with a close on the 10th, the document must be
    // dated the 11th or later. No close yet means no limit.
    if (dm.FechaUltCierre.isValid() && !(d->fecha > dm.FechaUltCierre))
        return QStringLiteral("No es posible registrar Información en un día ya cerrado.\rCambie la Fecha del Remate "
                              "o Remisión.");
    if (cuentaLineas(dm, folio) == 0)
        return QStringLiteral("Debe registrar por lo menos un Artículo.");
    return std::nullopt;
}

QString MensajeFallaAplicar()
{
    return QStringLiteral("No fué posible generar las operaciones correspondientes.\r\rEs probable que la Base de "
                          "Datos se encuentre ocupada.\r\rPor favor intentelo mas tarde.");
}

// Applies a pending document: writes its movements, marks the articles as sold and stores the
// folios in the header, all in one transaction. If a step fails it gives an empty result with
// hecho unset and nothing remains written.
Aplicacion Aplica(TdmMain &dm, int folio, const QTime &hora)
{
    Aplicacion res;
    const auto d = Lee(dm, folio);
    if (!d || d->aplicado || d->cancelado)
        return res;
    int folioEntrada = 0;
    try {
        db::Transaction t(dm.dbMain());
        // The totals are taken afresh from the lines and the header read again inside the
        // transaction, so the amounts of the movements match the lines being sold.
        recalcula(dm, folio);
        const auto doc = Lee(dm, folio);
        const double costo = doc->totCosto, margen = doc->importe - doc->totCosto;
        const int lineas = cuentaLineas(dm, folio);
        if (lineas == 0)
            return res;
        const QString &cliente = doc->claveCliente;
        int folioCompl = 0;
        if (doc->esRemate()) {
            const QString obs = QStringLiteral("Remate de Artículos.");
            // A remate brings the cost in through the cash and, in the next movement, takes the
            // same cost out of the stock. What was earned over the cost is kept apart as a
            // commission: for 1000 over 800, in goes 800, out goes 800, and 200 goes in as
            // commission.
            res.folIngr = MovtoEmpeno::Graba(dm,
                                             {QStringLiteral("I"), 0, kExistencia, kExistenciaOmision, obs,
                                              QStringLiteral("F"), costo, true, QVariant(), QString()},
                                             cliente, doc->fecha, hora);
            folioCompl = MovtoEmpeno::Graba(dm,
                                            {QStringLiteral("E"), 8, kExistencia, kExistenciaOmision, obs,
                                             QStringLiteral("F"), costo, false, res.folIngr, QStringLiteral("I")},
                                            cliente, doc->fecha, hora);
            // Measured in cents, so a remainder smaller than half a cent writes no movement. At
            // cost there is no commission and folComis keeps its initial value.
            if (std::llround(margen * 100) > 0)
                res.folComis = MovtoEmpeno::Graba(dm,
                                                  {QStringLiteral("I"), 0, QStringLiteral("10028"),
                                                   QStringLiteral("*Comisión Remate de Artículos"),
                                                   QStringLiteral("Comisión por Remate de Artículos."), QString(),
                                                   margen, true, QVariant(), QString()},
                                                  cliente, doc->fecha, hora);
        } else {
            // The customer's group serves as the currency number of the income; 0 is used if the
            // customer cannot be read.
            const auto c = CuentasClientes::LeeCliente(dm, cliente);
            const QString obs = QStringLiteral("Remisión de Artículos.");
            // Charged at cost and without the cash flag, since no money comes in: the customer
            // will owe it.
            res.folIngr = MovtoEmpeno::Graba(dm,
                                             {QStringLiteral("I"), c ? c->grupo : 0, CuentasClientes::kConcepto,
                                              CuentasClientes::kConceptoOmision, obs, QStringLiteral("F"), costo, false,
                                              QVariant(), QString()},
                                             cliente, doc->fecha, hora, true);
            folioCompl = MovtoEmpeno::Graba(dm,
                                            {QStringLiteral("E"), 8, kExistencia, kExistenciaOmision, obs,
                                             QStringLiteral("F"), costo, false, res.folIngr, QStringLiteral("I")},
                                            cliente, doc->fecha, hora);
        }
        // A folio that is not positive means that the movement was not written, and without both
        // there is no operation to link.
        if (res.folIngr <= 0 || folioCompl <= 0)
            return {};
        // The exit was written knowing its income; this gives the income the folio of its exit.
        // Cancela starts from the income and finds the exit through this link.
        MovtoEmpeno::Enlaza(dm, QStringLiteral("I"), res.folIngr, QStringLiteral("E"), folioCompl);
        if (!doc->esRemate()) {
            // The debt is entered in the customer's account. Its folio goes into folComis, so for
            // a remission that field points to tIngEgrCltes and not to tMovtos.
            folioEntrada = CuentasClientes::GrabaEntradaSistema(dm, cliente, QStringLiteral("E"), doc->fecha, costo,
                                                                QStringLiteral("Remisión de Artículos por Cobrar."));
            res.folComis = folioEntrada;
        }
        // Every article of the lines, still held by this document, becomes sold.
        const QString precio = doc->esRemate()
                                   ? QStringLiteral(", Precio = (SELECT l.Precio FROM tPartsVtaArts l WHERE l.NumEmp "
                                                    "= tRemates.NumEmp AND l.Folio = ? AND l.Codigo = "
                                                    "tRemates.Codigo)")
                                   : QString();
        // The optional price text brings a question mark of its own, the second in the statement,
        // so its folio must be inserted right after the first value and only for a remate.
        QVariantList params = {true};
        if (doc->esRemate())
            params << folio;
        params << dm.EmpresaActiva << true << false << dm.EmpresaActiva << folio;
        const int vendidos = dm.dbMain().exec(
            QStringLiteral("UPDATE tRemates SET Vendido = ?") + precio +
                QStringLiteral(" WHERE NumEmp = ? AND PendVta = ? AND Vendido = ? AND Codigo IN (SELECT Codigo FROM "
                               "tPartsVtaArts WHERE NumEmp = ? AND Folio = ?)"),
            params, kRemates);
        // Each line must have turned exactly one held article into a sold one. If one is no longer
        // held or already sold, the counts differ and the movements written above are dropped with
        // the rest.
        if (vendidos != lineas)
            return {};
        // With RecAutVArt at 1 the document counts as printed as soon as it is applied, which lets
        // Nuevo open the next one. Otherwise it keeps the mark it had.
        const bool impreso = dm.Pref.RecAutVArt == 1 || doc->impreso;
        // The pending condition makes this the last guard against applying twice: if the header
        // was applied or cancelled meanwhile, no row matches and everything is dropped.
        if (dm.dbMain().exec(QStringLiteral("UPDATE tVtasArts SET Aplicado = ?, FolIngr = ?, TipoIng = ?, FolComis = "
                                            "?, TipoComis = ?, Impreso = ? WHERE NumEmp = ? AND Folio = ?") +
                                 kPendiente,
                             {true, res.folIngr, QStringLiteral("I"), res.folComis,
                              doc->esRemate() ? QStringLiteral("I") : QStringLiteral("E"), impreso, dm.EmpresaActiva,
                              folio, false, false},
                             kDocumentos) != 1)
            return {};
        t.commit();
    } catch (const db::DbError &error) {
        qWarning().noquote() << "No se aplicó el remate" << folio << ":" << error.message();
        return {};
    }
    // Set only after the commit, so hecho tells that the operation is really stored.
    res.hecho = true;
    anotaDocumento(dm, folio, true);
    if (folioEntrada > 0)
        CuentasClientes::AnotaEntradaSistema(dm, folioEntrada, d->claveCliente);
    return res;
}

// Gives the first reason against cancelling, or no value. A document that was never applied may be
// cancelled too, but the closed-day rule holds for it as well.
std::optional<QString> RevisaCancelacion(TdmMain &dm, int folio)
{
    const auto d = Lee(dm, folio);
    if (!d)
        return QStringLiteral("No existen Remates o Remisiones para Cancelar.");
    const QString f = QString::number(folio);
    if (d->cancelado)
        return d->esRemate() ? QStringLiteral("El Remate No. ") + f + QStringLiteral("\rya esta Cancelado.")
                             : QStringLiteral("La Remisión No. ") + f + QStringLiteral("\rya esta Cancelada.");
    if (dm.FechaUltCierre.isValid() && !(d->fecha > dm.FechaUltCierre))
        return QStringLiteral("No es posible Cancelar un Remate o Remisión que\rpertenecen a un día ya cerrado\rporque "
                              "sus operaciones relacionadas con Caja\rya no estan disponibles.");
    // Finds the first article, by line number, whose consignor has been paid, to name it in the
    // message. Cancela repeats this condition in its own update.
    const QVariant pagado = dm.dbMain().scalar(
        QStringLiteral("SELECT l.Codigo FROM tPartsVtaArts l JOIN tRemates r ON r.NumEmp = l.NumEmp AND r.Codigo = "
                       "l.Codigo WHERE l.NumEmp = ? AND l.Folio = ? AND r.Pagado = ? ORDER BY l.NumEmp, l.Folio, "
                       "l.Partida"),
        {dm.EmpresaActiva, folio, true}, kLineas);
    if (!pagado.isNull())
        return (d->esRemate() ? QStringLiteral("No es Posible Cancelar el Remate porque\rel Artículo: ")
                              : QStringLiteral("No es Posible Cancelar la Remisión porque\rel Artículo: ")) +
               pagado.toString() + QStringLiteral("\rya fué Pagado.");
    return std::nullopt;
}

// Cancels a document, applied or not: frees its articles at their earlier price, flags its
// movements or account entry and then the header. Rows are kept and flagged, not deleted. It gives
// false, with nothing changed, if one article cannot be freed.
bool Cancela(TdmMain &dm, int folio)
{
    const auto d = Lee(dm, folio);
    if (!d || d->cancelado)
        return false;
    try {
        db::Transaction t(dm.dbMain());
        const int lineas = cuentaLineas(dm, folio);
        // Back in the stock at the price it had, only while no consignor was paid for it.
        const int liberados = dm.dbMain().exec(
            QStringLiteral("UPDATE tRemates SET Vendido = ?, PendVta = ?, Enviado = ?, Precio = (SELECT l.PrecioAnt "
                           "FROM tPartsVtaArts l WHERE l.NumEmp = tRemates.NumEmp AND l.Folio = ? AND l.Codigo = "
                           "tRemates.Codigo) WHERE NumEmp = ? AND COALESCE(Pagado, ?) = ? AND Codigo IN (SELECT "
                           "Codigo FROM tPartsVtaArts WHERE NumEmp = ? AND Folio = ?)"),
            {false, false, false, folio, dm.EmpresaActiva, false, false, dm.EmpresaActiva, folio}, kRemates);
        // A paid article is not freed, so with two lines and one of them paid the count is 1
        // against 2 and the whole cancellation is given up. A document without lines passes with 0
        // against 0.
        if (liberados != lineas)
            return false;
        // What folComis points to depends on the kind: a movement for a remate, an entry in the
        // customer's account for a remission. At -1 there is nothing to flag.
        if (d->folComis > 0) {
            if (d->esRemate())
                dm.dbMain().exec(
                    QStringLiteral("UPDATE tMovtos SET Cancelado = ? WHERE NumEmp = ? AND Tipo = ? AND Folio = ?"),
                    {true, dm.EmpresaActiva, d->tipoComis, d->folComis}, kMovtos);
            else
                dm.dbMain().exec(QStringLiteral("UPDATE tIngEgrCltes SET Cancelado = ? WHERE NumEmp = ? AND "
                                                "ClaveCliente = ? AND Tipo = ? AND Folio = ?"),
                                 {true, dm.EmpresaActiva, d->claveCliente, d->tipoComis, d->folComis},
                                 QStringLiteral("tIngEgrCltes"));
        }
        // Flags the income and the movement the income names as its complement, which is the exit
        // from the stock. The exit's folio is not in the header, so the link written by Aplica is
        // the way to reach it.
        if (d->folIngr > 0)
            dm.dbMain().exec(QStringLiteral("UPDATE tMovtos SET Cancelado = ? WHERE NumEmp = ? AND ((Tipo = ? AND "
                                            "Folio = ?) OR EXISTS (SELECT 1 FROM tMovtos m WHERE m.NumEmp = "
                                            "tMovtos.NumEmp AND m.Tipo = ? AND m.Folio = ? AND m.TipoCompl = "
                                            "tMovtos.Tipo AND m.FolioCompl = tMovtos.Folio))"),
                             {true, dm.EmpresaActiva, d->tipoIng, d->folIngr, d->tipoIng, d->folIngr}, kMovtos);
        // Aplicado must still be what was read at the start. If the document was applied in
        // between, its new movements would be missed above, so no row matches and the cancellation
        // is dropped.
        if (dm.dbMain().exec(QStringLiteral("UPDATE tVtasArts SET Cancelado = ? WHERE NumEmp = ? AND Folio = ? AND "
                                            "Cancelado = ? AND Aplicado = ?"),
                             {true, dm.EmpresaActiva, folio, false, d->aplicado}, kDocumentos) != 1)
            return false;
        t.commit();
    } catch (const db::DbError &error) {
        qWarning().noquote() << "No se canceló el remate" << folio << ":" << error.message();
        return false;
    }
    // Recorded once the cancellation is stored, with lines and articles, since the articles
    // changed their flags and price.
    anotaDocumento(dm, folio, true);
    return true;
}

} // namespace VentaArts
