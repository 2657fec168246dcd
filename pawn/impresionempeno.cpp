/*
 * Builds the data of a pawn ticket and of a payment receipt and hands them to the receipt printer.
 * Both go through LeeFilas, which joins a fixed set of company, customer and ticket columns with
 * the document's own, runs one query and turns each stored value into what a template reads.
 * Boleta and Recibo only assemble a Comprobante; Imprime decides whether it goes out.
 * ImprimeBoleta and ImprimeRecibo wrap both steps and turn a database error into a message and
 * false. AutorizaReimpresion stands apart: no printing function here calls it, so a caller that
 * reprints has to ask it first.
 */
#include "pawn/impresionempeno.h"

#include "pawn/parametrosempenos.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"
#include "core/db/money.h"

#include <QApplication>
#include <QSqlQuery>

namespace ImpresionEmpeno {

namespace {

using T = db::FieldType;

// What every document shows of the company and of the ticket's customer.
const Columna kComunes[] = {
    {"Empresa", "em.Empresa", T::Text},
    {"NomComercial", "em.NomComercial", T::Text},
    {"Direccion1", "em.Direccion1", T::Text},
    {"NumExt", "em.NumExt", T::Text},
    {"Direccion2", "em.Direccion2", T::Text},
    {"RFC", "em.RFC", T::Text},
    {"Tel", "em.Tel", T::Text},
    {"ClaveCliente", "e.ClaveCliente", T::Text},
    {"Nombre", "c.Nombre", T::Text},
    {"ApellidoPaterno", "c.ApellidoPaterno", T::Text},
    {"ApellidoMaterno", "c.ApellidoMaterno", T::Text},
    {"Domicilio", "c.Domicilio", T::Text},
    {"Colonia", "c.Colonia", T::Text},
    {"Ident", "c.Ident", T::Text},
    {"Numero", "e.Numero", T::Integer},
    {"FechaEmpeno", "e.Fecha", T::Date},
    {"Grupo", "g.Grupo", T::Text},
    {"Prestamo", "e.Importe", T::Currency},
    {"Avaluo", "e.Avaluo", T::Currency},
    {"PorcComis", "e.PorcComis", T::Double},
    {"EsMensual", "e.EsMensual", T::Boolean},
    {"Intereses", "e.Intereses", T::Currency},
    {"DiasPlazo", "e.DiasPlazo", T::SmallInt},
    {"FecVenc", "e.FecVenc", T::Date},
    {"SaldoCapital", "e.SaldoCapital", T::Currency},
    {"SaldoInteres", "e.SaldoInteres", T::Currency},
    {"Status", "e.Status", T::SmallInt},
    {"ClaveEmpCapt", "e.ClaveEmpCapt", T::Text},
};

// The item columns of the ticket. A name must not repeat one of kComunes, because LeeFilas puts
// both sets in one map and the later value replaces the earlier. The loan's amount is called
// Prestamo there, so the item's Importe does not hide it.
const Columna kPartida[] = {
    {"Posicion", "p.Posicion", T::Integer},    {"ClaveProd", "p.ClaveProd", T::Text},
    {"Producto", "a.Producto", T::Text},       {"Kilataje", "a.Kilataje", T::SmallInt},
    {"Descripcion", "p.Descripcion", T::Text}, {"PesoValor", "p.PesoValor", T::Double},
    {"PesoTotal", "p.PesoTotal", T::Double},   {"PrecioBase", "p.PrecioBase", T::Currency},
    {"Importe", "p.Importe", T::Currency},     {"Codigo", "p.Codigo", T::Text},
};

// The payment columns, over alias pg. The payment's cashier goes out as ClaveEmp, while the
// ticket's own stays ClaveEmpCapt from kComunes, so a template can show both.
const Columna kPago[] = {
    {"Posicion", "pg.Posicion", T::Integer},
    {"Fecha", "pg.Fecha", T::Date},
    {"Hora", "pg.Hora", T::Time},
    {"CapitalSaldo", "pg.CapitalSaldo", T::Currency},
    {"InteresSaldo", "pg.InteresSaldo", T::Currency},
    {"ImportePago", "pg.ImportePago", T::Currency},
    {"AbonoCapital", "pg.AbonoCapital", T::Currency},
    {"AbonoInteres", "pg.AbonoInteres", T::Currency},
    {"BonifPorDesc", "pg.BonifPorDesc", T::Currency},
    {"IntNoPagados", "pg.IntNoPagados", T::Currency},
    {"InfoFecVenc", "pg.InfoFecVenc", T::Date},
    {"FecVencDespPg", "pg.FecVencDespPg", T::Date},
    {"InfoDiasTransc", "pg.InfoDiasTransc", T::SmallInt},
    {"ClaveEmp", "pg.ClaveEmpCapt", T::Text},
    {"Cancelado", "pg.Cancelado", T::Boolean},
};

// Left joins, so a ticket whose customer, group or company row is absent still yields its row,
// with those columns null. The text depends on alias e and has to sit between the caller's FROM
// and its WHERE.
const QString kJoinComun = QStringLiteral(
    " LEFT JOIN tCliente c ON c.NumEmp = e.NumEmp AND c.ClaveCliente = e.ClaveCliente LEFT JOIN tGrpProd g ON "
    "g.ClaveGrupo = e.ClaveGrupo LEFT JOIN tEmpresa em ON em.NumEmp = e.NumEmp");

QVariant valor(const Columna &c, const QVariant &almacenado)
{
    // A null text becomes an empty string; a null number, date or flag stays an invalid QVariant
    // instead of turning into 0.
    if (almacenado.isNull())
        return c.tipo == T::Text ? QVariant(QString()) : QVariant();
    if (c.tipo == T::Currency)
        return double(almacenado.toLongLong()) / db::Money::Scale;
    return db::fromStorage(c.tipo, almacenado);
}

// Joins the parts that are not blank after trimming with single spaces: parts A, blank and C give
// "A C", without a double space. It reads the map by name, so LeeFilas calls it once the row's
// columns are in.
QString nombreCompleto(const QVariantMap &fila)
{
    QStringList partes;
    for (const char *campo : {"Nombre", "ApellidoPaterno", "ApellidoMaterno"})
        if (const QString p = fila.value(QString::fromLatin1(campo)).toString().trimmed(); !p.isEmpty())
            partes << p;
    return partes.join(u' ');
}

} // namespace

QList<QVariantMap> LeeFilas(TdmMain &dm, const QList<Columna> &propias, const QString &desde, const QString &resto,
                            const QVariantList &parametros, const QString &tabla)
{
    // The position in this list is the only link between a selected expression and its name and
    // type: the SELECT text and the q.value(i) loop both walk it in the same order.
    QList<Columna> lista(std::begin(kComunes), std::end(kComunes));
    lista += propias;
    QStringList columnas;
    for (const Columna &c : lista)
        columnas << QString::fromLatin1(c.expresion);
    const QString sql =
        QStringLiteral("SELECT ") + columnas.join(QStringLiteral(", ")) + u' ' + desde + kJoinComun + u' ' + resto;
    QList<QVariantMap> resultado;
    dm.dbMain().forEach(
        sql, parametros,
        [&](const QSqlQuery &q) {
            QVariantMap fila;
            for (int i = 0; i < lista.size(); ++i)
                fila.insert(QString::fromLatin1(lista[i].nombre), valor(lista[i], q.value(i)));
            fila.insert(QStringLiteral("NombreCliente"), nombreCompleto(fila));
            resultado << fila;
        },
        tabla);
    return resultado;
}

int DescBonif(const Preferencias &pref, const QDate &fechaBoleta)
{
    // Only the promotion by ticket date can be printed on a ticket; the kinds 0 to 6 depend on the
    // weekday of the payment, which is not known yet.
    if (pref.TipoBonifPromo != -1)
        return 0;
    const QDate vigencia = ParametrosEmpenos::LeeFecha(pref.FecVigProm);
    // The limit is inclusive: a ticket dated on FecVigProm itself gets DescEmpe, one dated the day
    // after gets 0.
    return vigencia.isValid() && fechaBoleta.isValid() && fechaBoleta <= vigencia ? pref.DescEmpe : 0;
}

ImpresoraRecibos::Comprobante Boleta(TdmMain &dm, int numero, bool pausa)
{
    ImpresoraRecibos::Comprobante c;
    c.numero = 9;
    c.porOmision = QStringLiteral("BOLET100.RPT");
    c.titulo = QStringLiteral("Boleta");
    c.pausaInicial = pausa;
    // The items come by an inner join, so a ticket without items gives no rows and Imprime answers
    // false. An article missing from tProds still prints its line.
    c.filas = LeeFilas(dm, {std::begin(kPartida), std::end(kPartida)},
                       QStringLiteral("FROM tEmpenos e JOIN tPartidasEmpeno p ON p.NumEmp = e.NumEmp AND p.Numero = "
                                      "e.Numero LEFT JOIN tProds a ON a.ClaveProd = p.ClaveProd"),
                       QStringLiteral("WHERE e.NumEmp = ? AND e.Numero = ? ORDER BY p.Posicion"),
                       {dm.EmpresaActiva, numero}, QStringLiteral("tEmpenos"));
    // The ticket's data repeats on each item row, so the first serves for the whole document. With
    // no rows this is an empty map: the loan is 0, CantLetra stays empty and the invalid date
    // makes DescBonif 0.
    const QVariantMap primera = c.filas.value(0);
    const double prestamo = primera.value(QStringLiteral("Prestamo")).toDouble();
    c.valores = {
        {QStringLiteral("Empresa"), QString()},
        {QStringLiteral("CantLetra"), c.filas.isEmpty() ? QString() : dm.DameCantidadEnLetra(prestamo)},
        {QStringLiteral("DescBonif"), DescBonif(dm.Pref, primera.value(QStringLiteral("FechaEmpeno")).toDate())},
        {QStringLiteral("ParamDiasMinPzo"), dm.Pref.PlazoDM},
        {QStringLiteral("DiasLiquida"), dm.Pref.DiasLiq},
    };
    return c;
}

ImpresoraRecibos::Comprobante Recibo(TdmMain &dm, int posicion, bool tieneMasPagos, bool pausa)
{
    ImpresoraRecibos::Comprobante c;
    c.numero = 10;
    c.porOmision = QStringLiteral("RPEMP102.RPT");
    c.titulo = QStringLiteral("Comprobante");
    c.pausaInicial = pausa;
    // The payment is found by company and posicion alone, without the ticket's number, and only
    // the first row is used. tieneMasPagos is not worked out here; it reaches the template as the
    // caller gives it.
    const QList<QVariantMap> leidas =
        LeeFilas(dm, {std::begin(kPago), std::end(kPago)},
                 QStringLiteral("FROM tPagEmpe pg JOIN tEmpenos e ON e.NumEmp = pg.NumEmp AND e.Numero = pg.Numero"),
                 QStringLiteral("WHERE pg.NumEmp = ? AND pg.Posicion = ?"), {dm.EmpresaActiva, posicion},
                 QStringLiteral("tPagEmpe"));
    if (!leidas.isEmpty()) {
        // A receipt is one row and goes in fila, where the ticket fills filas. When the payment is
        // not found fila stays empty, and that is what makes Imprime answer false.
        c.fila = leidas.first();
        c.fila.insert(QStringLiteral("ImporteLetra"),
                      dm.DameCantidadEnLetra(c.fila.value(QStringLiteral("ImportePago")).toDouble()));
    }
    // Without a tax name the receipt shows the old default pair, whatever the rate set.
    const bool sinNombre = dm.Pref.NombIVA.isEmpty();
    c.valores = {
        {QStringLiteral("txtRFC"), dm.Pref.NombRFC},
        {QStringLiteral("ParamDiasMinPzo"), dm.Pref.PlazoDM},
        {QStringLiteral("IncDiaIni"), dm.Pref.IncDiaIni},
        {QStringLiteral("DesglosarIva"), dm.Pref.DesglosarIvaPagos != 0},
        {QStringLiteral("TieneMasPagos"), tieneMasPagos},
        {QStringLiteral("NombIVA"), sinNombre ? QStringLiteral("I.V.A.") : dm.Pref.NombIVA},
        {QStringLiteral("ValIva"), sinNombre ? 15.0 : dm.Pref.IVA},
    };
    return c;
}

bool Imprime(TdmMain &dm, const ImpresoraRecibos::Comprobante &c)
{
    // This comes before the test for rows, so under this setting a document without data also
    // answers true.
    if (dm.Pref.EmpenosArranque == 1) {
        QApplication::beep();
        return true;
    }
    if (c.filas.isEmpty() && c.fila.isEmpty())
        return false;
    return ImpresoraRecibos::enUso().ImprimeComprobante(dm, c);
}

bool ImprimeBoleta(TdmMain &dm, int numero, bool pausa)
{
    try {
        // Boleta runs as an argument of Imprime, so the ticket is read, and a read error shown,
        // even when EmpenosArranque then keeps it from printing.
        return Imprime(dm, Boleta(dm, numero, pausa));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
}

bool ImprimeRecibo(TdmMain &dm, int posicion, bool tieneMasPagos, bool pausa)
{
    try {
        return Imprime(dm, Recibo(dm, posicion, tieneMasPagos, pausa));
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        return false;
    }
}

bool AutorizaReimpresion(TdmMain &dm, const Peticiones::Preguntas &p, const QString &motivo, const QString &negativa)
{
    // A lower number is a higher rank: levels 0 and 1 reprint unasked, 2 and above need approval,
    // and only while AutorReImp is 1.
    if (dm.Pref.AutorReImp != 1 || dm.NivelEmpActual < 2)
        return true;
    // Starts at -1 so that a callback that answers true without setting a level is still refused,
    // like a missing callback.
    int nivel = -1;
    QString razon;
    if (p.autoriza && p.autoriza(motivo, false, nivel, razon) && nivel >= 0 && nivel <= 1)
        return true;
    DialogService::actual().mensaje(negativa, TipoMensaje::Advertencia);
    return false;
}

} // namespace ImpresionEmpeno
