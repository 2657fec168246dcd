/*
 * Exchanges a customer's cheque for cash less a commission, later collects that cheque, and
 * cancels either step, keeping the row of tCheqCambio in step with the cash movements of tMovtos.
 * A capture starts in Nuevo, is adjusted by the Cambia functions, checked by ValidaDatos and
 * written by Registra. From then on the row's state is its flags Cancelado, Cobrado and Procesado,
 * and the updates repeat the expected flags in their WHERE, so a row another till changed
 * meanwhile matches nothing. An early return before the commit relies on db::Transaction undoing
 * what was written. Cheques picked for a joint collection wait in the local database until
 * CobraSeleccion takes them one by one.
 */
#include "pawn/cambiocheque.h"

#include "pawn/movtoempeno.h"
#include "pawn/negociacion.h"

#include "cash/listaoperaciones.h"
#include "common/valmeno3.h"
#include "core/datamain.h"
#include "core/datamain_preferencias.h"
#include "core/db/batchinsert.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"
#include "till/cribadodocumento.h"
#include "till/recibos.h"

#include <QSet>
#include <QSqlQuery>

namespace CambioCheque {

namespace {

const QString kCambios = QStringLiteral("tCheqCambio");
const QString kEnlaces = QStringLiteral("tChqCamMovs");
const QString kMovtos = QStringLiteral("tMovtos");
const QString kSeleccion = QStringLiteral("tTempCheqCamb");
const QString kTempExist = QStringLiteral("tTempExist");
const QString kConceptoCambio = QStringLiteral("10060");
const QString kConceptoComision = QStringLiteral("10030");
// Joined after a table name; binds the company and then the number, so those two values come
// before whatever a later condition such as kPendiente binds.
const QString kDonde = QStringLiteral(" WHERE NumEmp = ? AND Numero = ?");
// Still in the window's hands: neither collected, cancelled nor taken by a day close.
const QString kPendiente = QStringLiteral(" AND Cancelado = ? AND Cobrado = ? AND Procesado = ?");
const QString kBaseOcupada = QStringLiteral("No es posible agregar la Operación por el momento,\rEs posible que la "
                                            "Base de Datos esté ocupada.\r\rDeberá intentarlo mas tarde.");
const QString kDiaCerrado = QStringLiteral("No es posible Modificar Operaciones que\rpertenecen a un día ya cerrado.");

// The order is a contract with leido, which reads these columns by position: a column added in the
// middle shifts every index after it.
const QString kColumnas =
    QStringLiteral("Numero, NumeroDivisa, Fecha, ClaveCliente, NoDocto, NumeroBanco, ValorDocto, PorcComis, CantComis, "
                   "CantidadPagar, Cotizacion, Beneficiario, Impreso, Cancelado, Cobrado, Procesado, ClaveEmpCapt, "
                   "FolioIng, FolioComis, TipoCobro, FolioCobro");

// The values for kPendiente's three placeholders, in its order. Where both are used they are
// appended after the values of the text that precedes it.
QVariantList pendiente()
{
    return {false, false, false};
}

// A null folio reads as -1, the same mark escribe stores when there is no commission and
// CancelaCobro stores when a collection is undone, so the callers have one value to test for "no
// movement".
int entero(const QVariant &v, int nulo = -1)
{
    return v.isNull() ? nulo : v.toInt();
}

// Builds the record from a row selected with kColumnas; the query must already stand on that row.
Cambio leido(const QSqlQuery &q)
{
    Cambio c;
    c.numero = q.value(0).toInt();
    c.numeroDivisa = q.value(1).toInt();
    // Only the first ten characters count, so a stored time does not spoil the parse:
    // "2024-03-05T00:00:00" gives 5 March 2024.
    c.fecha = QDate::fromString(q.value(2).toString().left(10), Qt::ISODate);
    c.claveCliente = q.value(3).toString();
    c.noDocto = q.value(4).toString();
    c.numeroBanco = q.value(5).toInt();
    c.valorDocto = q.value(6).toDouble();
    c.porcComis = q.value(7).toDouble();
    c.cantComis = q.value(8).toDouble();
    c.cantidadPagar = q.value(9).toDouble();
    c.cotizacion = q.value(10).toDouble();
    c.beneficiario = q.value(11).toString();
    c.impreso = q.value(12).toBool();
    c.cancelado = q.value(13).toBool();
    c.cobrado = q.value(14).toBool();
    c.procesado = q.value(15).toBool();
    c.claveEmpCapt = q.value(16).toString();
    c.folioIng = entero(q.value(17));
    c.folioComis = entero(q.value(18));
    c.tipoCobro = q.value(19).toString();
    c.folioCobro = entero(q.value(20));
    return c;
}

// The catalogue's text wins; `omision` is used when the lookup gives null. Either one is cut to 60
// characters.
QString textoConcepto(TdmMain &dm, const QString &clave, const QString &omision)
{
    const QVariant t = dm.dbMain().scalar(QStringLiteral("SELECT Concepto FROM tConcep WHERE ClaveConcepto = ?"),
                                          {clave}, QStringLiteral("tConcep"));
    return (t.isNull() ? omision : t.toString()).left(60);
}

// The currency in which the cash side of a cheque of this type moves. A null result becomes 0,
// which the callers also use as a currency number and as the sign for form "F" instead of "D".
int divisaRel(TdmMain &dm, int numeroDivisa)
{
    return dm.dbMain()
        .scalar(QStringLiteral("SELECT DivisaRel FROM tDivisas WHERE NumeroDivisa = ?"), {numeroDivisa},
                QStringLiteral("tDivisas"))
        .toInt();
}

// The day of the last close is itself closed: with a close on 10 March, the 10th is refused and
// the 11th accepted. Without a valid close date no day counts as closed.
bool diaCerrado(const TdmMain &dm, const QDate &fecha)
{
    return dm.FechaUltCierre.isValid() && fecha <= dm.FechaUltCierre;
}

// Marks the movement cancelled and, with `conComplemento`, the movement it names as its
// complement; false when the movement is not there.
bool cancelaMovimiento(TdmMain &dm, const QString &tipo, int folio, bool conComplemento)
{
    const db::Database db = dm.dbMain();
    // The complement is located through TipoCompl and FolioCompl of the named row. Its row count
    // is not looked at, so a movement without a complement is still cancelled and the result
    // speaks only for the named one.
    if (conComplemento)
        db.exec(QStringLiteral("UPDATE tMovtos SET Cancelado = ? WHERE NumEmp = ? AND Tipo = (SELECT TipoCompl FROM "
                               "tMovtos WHERE NumEmp = ? AND Tipo = ? AND Folio = ?) AND Folio = (SELECT FolioCompl "
                               "FROM tMovtos WHERE NumEmp = ? AND Tipo = ? AND Folio = ?)"),
                {true, dm.EmpresaActiva, dm.EmpresaActiva, tipo, folio, dm.EmpresaActiva, tipo, folio}, kMovtos);
    return db.exec(QStringLiteral("UPDATE tMovtos SET Cancelado = ? WHERE NumEmp = ? AND Tipo = ? AND Folio = ?"),
                   {true, dm.EmpresaActiva, tipo, folio}, kMovtos) > 0;
}

// A collection's row of tMovtos, its folio drawn inside the caller's transaction.
struct Movto
{
    QString tipo;
    int divisa = 0;
    double cantidad = 0, cotizacion = 1;
    // Stays false for the exit of a collection; CobraCheque sets it on the entry when the cheque
    // has no related currency.
    bool afectaCaja = false;
    QString formaCompl, concepto;
    QString claveCliente, noDocto;
    int numeroBanco = 0;
};

// DameFolio supplies the folio and the lambda inserts the row under it, so number and row belong
// together. The folio is returned, and CobraCheque takes 0 or less as a failure. It must run
// inside an open transaction, or a row could outlive a collection that fails later.
int grabaMovto(TdmMain &dm, const Movto &m, const QDate &fecha, const QTime &hora)
{
    const auto ds = ListaOperaciones::ParaAgregar(dm, kMovtos);
    return dm.DameFolio(m.tipo, [&](int n) {
        ds->append();
        ds->setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
        ds->setValue(QStringLiteral("Tipo"), m.tipo);
        ds->setValue(QStringLiteral("Folio"), n);
        ds->setValue(QStringLiteral("Fecha"), fecha);
        // The time is rebuilt from hours, minutes and seconds to drop the milliseconds.
        ds->setValue(QStringLiteral("Hora"), QTime(hora.hour(), hora.minute(), hora.second()));
        ds->setValue(QStringLiteral("NumeroDivisa"), m.divisa);
        ds->setValue(QStringLiteral("Cotizacion"), m.cotizacion);
        ds->setValue(QStringLiteral("Cantidad"), m.cantidad);
        ds->setValue(QStringLiteral("ClaveConcepto"), kConceptoCambio);
        ds->setValue(QStringLiteral("Concepto"), m.concepto);
        ds->setValue(QStringLiteral("Observaciones"), QStringLiteral("Cobro de Cheque"));
        ds->setValue(QStringLiteral("ClaveCliente"), m.claveCliente);
        ds->setValue(QStringLiteral("ClaveEmp"), dm.ClaveEmpActual);
        ds->setValue(QStringLiteral("Sistema"), true);
        ds->setValue(QStringLiteral("Impreso"), false);
        ds->setValue(QStringLiteral("Cancelado"), false);
        ds->setValue(QStringLiteral("AfectaCaja"), m.afectaCaja);
        ds->setValue(QStringLiteral("FormaCompl"), m.formaCompl);
        ds->setValue(QStringLiteral("NumeroBanco"), m.numeroBanco);
        ds->setValue(QStringLiteral("NumeroCheque"), m.noDocto);
        ds->setValue(QStringLiteral("Recibido"), 0.0);
        // A refused row is dropped from the dataset before the error goes on; otherwise the
        // half-made append would still be there if the lambda ran again with another folio.
        try {
            ds->post();
        } catch (...) {
            ds->cancel();
            throw;
        }
    });
}

// Translates the integer answers of CalculaCotizSalida. Here 0 means lack of stock and 1 success,
// so the number must not be tested as a plain true or false.
Resultado deSalida(int r)
{
    switch (r) {
    case 1:
        return Resultado::Hecho;
    case 2:
        return Resultado::Ocupada;
    case 0:
        return Resultado::SinExistencias;
    default:
        return Resultado::BaseOcupada;
    }
}

// The registration's transaction, inside the caller's hold of the stock work table.
Resultado escribe(TdmMain &dm, Cambio &c, const QTime &hora)
{
    // Writes the exit, the entry, the commission and the cheque's row as one unit. For a cheque of
    // 1000 at 3 percent, 970 leaves in the related currency, 970 enters in the cheque's own
    // currency and 30 more enters there as commission. The two entries add up to 1000, the amount
    // CobraCheque later takes out of that currency.
    const db::Database db = dm.dbMain();
    db::Transaction tx(db);
    const int rel = divisaRel(dm, c.numeroDivisa);
    const QString forma = rel != 0 ? QStringLiteral("D") : QStringLiteral("F");
    const QString concepto = textoConcepto(dm, kConceptoCambio, QStringLiteral("Cambio de Cheques"));
    const QString observaciones = QStringLiteral("Cambio de Cheque con Comisión.");
    double cotizacion = 1;
    int folioE = 0;
    // The exit goes first because the rate it leaves in `cotizacion` is the one handed to both
    // entries and stored on the cheque. It is also the step whose refusal is passed on in detail,
    // such as lack of stock; a refusal of the later ones is reported as BaseOcupada.
    const Resultado salida = deSalida(dm.CalculaCotizSalida(folioE, rel, kConceptoCambio, concepto, QStringLiteral("E"),
                                                            c.fecha, hora, c.cantidadPagar, cotizacion, 0, rel == 0,
                                                            true, c.claveCliente, observaciones, forma, c.numeroBanco));
    if (salida != Resultado::Hecho)
        return salida;
    // The entry gets a copy, so `cotizacion` keeps the exit's rate for the commission and the
    // cheque's row whatever the call does with its argument.
    double cotIng = cotizacion;
    int folioI = 0;
    if (dm.CalculaCotizSalida(folioI, c.numeroDivisa, kConceptoCambio, concepto, QStringLiteral("I"), c.fecha, hora,
                              c.cantidadPagar, cotIng, 0, false, true, c.claveCliente, observaciones, forma,
                              c.numeroBanco) != 1)
        return Resultado::BaseOcupada;
    // Cancela depends on this link: it names only the entry and reaches the exit as its
    // complement.
    MovtoEmpeno::Enlaza(dm, QStringLiteral("I"), folioI, QStringLiteral("E"), folioE);
    // Without a commission no movement is made and -1 is stored, which Cancela reads as nothing to
    // cancel.
    int folioC = -1;
    if (c.cantComis > 0) {
        double cotComis = cotizacion;
        if (dm.CalculaCotizSalida(
                folioC, c.numeroDivisa, kConceptoComision,
                textoConcepto(dm, kConceptoComision, QStringLiteral("*Comisión por Cambio de Cheques")),
                QStringLiteral("I"), c.fecha, hora, c.cantComis, cotComis, 0, false, true, c.claveCliente,
                QStringLiteral("*Comisión por Cambio de Cheques."), forma, c.numeroBanco) != 1)
            return Resultado::BaseOcupada;
    }

    // The next number is sought among the active company's cheques only, so each company has its
    // own series.
    db::NumberDraw draw;
    draw.sources << db::NumberSource{esquema::tabla(kCambios), QStringLiteral("Numero"),
                                     db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva)};
    // The row comes after the movements because it stores their folios. It is saved as printed and
    // with the three state flags off, which is what kPendiente looks for; TipoCobro empty and
    // FolioCobro -1 say that no collection has been made.
    const auto numero = db::insertWithNextNumber(db, draw, [&](qint64 n) {
        db.exec(QStringLiteral("INSERT INTO tCheqCambio (NumEmp, Numero, NumeroDivisa, Fecha, ClaveCliente, NoDocto, "
                               "NumeroBanco, ValorDocto, PorcComis, CantComis, CantidadPagar, Cotizacion, "
                               "Beneficiario, Impreso, Cancelado, Cobrado, ClaveEmpCapt, Procesado, TipoIng, FolioIng, "
                               "TipoComis, FolioComis, TipoCobro, FolioCobro) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                               "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {dm.EmpresaActiva,
                 n,
                 c.numeroDivisa,
                 c.fecha,
                 c.claveCliente,
                 c.noDocto,
                 c.numeroBanco,
                 c.valorDocto,
                 c.porcComis,
                 c.cantComis,
                 c.cantidadPagar,
                 cotizacion,
                 c.beneficiario,
                 true,
                 false,
                 false,
                 c.claveEmpCapt,
                 false,
                 QStringLiteral("I"),
                 folioI,
                 QStringLiteral("I"),
                 folioC,
                 QString(),
                 -1},
                kCambios);
    });
    tx.commit();
    // The caller's record is filled in only after the commit, so a failed registration leaves the
    // capture as it was and it can be sent again.
    c.numero = int(numero);
    c.cotizacion = cotizacion;
    c.impreso = true;
    c.folioIng = folioI;
    c.folioComis = folioC;
    return Resultado::Hecho;
}

} // namespace

QString Usuario::completo() const
{
    return TdmMain::UneNombreCompleto(nombre, paterno, materno);
}

// Looks the client up within the active company; nothing is returned when there is no such row.
// The city's name falls back to the client's own Municipio when the city code finds no match.
std::optional<Usuario> LeeUsuario(TdmMain &dm, const QString &clave)
{
    std::optional<Usuario> u;
    dm.dbMain().forEach(
        QStringLiteral("SELECT c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, c.RFC, c.Ident, c.Domicilio, c.NumExt, "
                       "c.NumInt, c.Colonia, COALESCE(ci.Ciudad, c.Municipio), c.Tel, c.PersonaMoral FROM tCliente c "
                       "LEFT JOIN tCiudad ci ON ci.ClaveCiudad = c.ClaveCiudad WHERE c.NumEmp = ? AND "
                       "c.ClaveCliente = ?"),
        {dm.EmpresaActiva, clave},
        [&](const QSqlQuery &q) {
            Usuario r;
            r.nombre = q.value(0).toString().trimmed();
            r.paterno = q.value(1).toString().trimmed();
            r.materno = q.value(2).toString().trimmed();
            r.rfc = q.value(3).toString().trimmed();
            r.ident = q.value(4).toString().trimmed();
            // The numbers are added only when present: a street "Hidalgo" with 12 and 3 reads
            // "Hidalgo No. 12 Int. 3". With an empty street the join leaves a leading space, which
            // the final trim removes.
            QStringList calle{q.value(5).toString().trimmed()};
            if (!q.value(6).toString().trimmed().isEmpty())
                calle << QStringLiteral("No. ") + q.value(6).toString().trimmed();
            if (!q.value(7).toString().trimmed().isEmpty())
                calle << QStringLiteral("Int. ") + q.value(7).toString().trimmed();
            r.direccion = calle.join(u' ').trimmed();
            r.colonia = q.value(8).toString().trimmed();
            r.ciudad = q.value(9).toString().trimmed();
            r.telefono = q.value(10).toString().trimmed();
            r.moral = q.value(11).toLongLong() != 0;
            u = r;
        },
        QStringLiteral("tCliente"));
    return u;
}

// Code 0 from the lists means no match and gives no text. Another code becomes the alert to show,
// so a value here is a warning and its absence lets the capture go on.
std::optional<QString> CribaUsuario(TdmMain &dm, const Usuario &u)
{
    QString motivo;
    const int codigo =
        dm.BuscaEnListas(u.nombre, u.paterno, u.materno, u.rfc, u.moral, u.ident, 0, QString(), true, motivo);
    if (codigo == 0)
        return std::nullopt;
    return AlertaCliente(u.nombre, codigo, motivo, dm.Pref.NombRFC);
}

// The flags in the WHERE pick which rows of tDivisas may be offered as document types. A negative
// DivisaRel is raised to 0, so the window sees it as no related currency.
QList<TipoDocto> Tipos(TdmMain &dm)
{
    QList<TipoDocto> tipos;
    dm.dbMain().forEach(
        QStringLiteral("SELECT NumeroDivisa, ClaveInterna, Divisa, DivisaRel FROM tDivisas WHERE "
                       "Pagare = ? AND Bancos = ? AND Modulo = ? AND EsProducto = ? ORDER BY "
                       "NumeroDivisa"),
        {true, false, false, false},
        [&](const QSqlQuery &q) {
            tipos << TipoDocto{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                               std::max(0, q.value(3).toInt())};
        },
        QStringLiteral("tDivisas"));
    return tipos;
}

// The preferred type counts only if it is 2 or more and still among the types offered. Otherwise 0
// is returned, which ValidaDatos refuses until the user chooses one.
int TipoPorOmision(const Preferencias &pref, const QList<TipoDocto> &tipos)
{
    if (pref.DivisaDoctoDefault < 2)
        return 0;
    for (const TipoDocto &t : tipos)
        if (t.numero == pref.DivisaDoctoDefault)
            return t.numero;
    return 0;
}

// Only the date, the percentage, the employee and the type are set. With the percentage already in
// place, the first CambiaValor works out the commission without further typing.
Cambio Nuevo(const Preferencias &pref, const QList<TipoDocto> &tipos, const QString &claveEmp, const QDate &hoy)
{
    Cambio c;
    c.fecha = hoy;
    c.porcComis = pref.ComisCambCheqDefault;
    c.claveEmpCapt = claveEmp;
    c.numeroDivisa = TipoPorOmision(pref, tipos);
    return c;
}

// Keeps the percentage and derives the other two amounts. A cheque of 1234.56 at 2.5 percent gives
// 30.864, rounded to 30.86, and 1203.70 to pay. The payment is taken from the rounded commission,
// so the two add up to the cheque again.
void CambiaValor(Cambio &c, double valorDocto)
{
    c.valorDocto = valorDocto;
    // Written as a negated comparison so that a value that is not a number also clears both
    // amounts, as zero and negative values do.
    if (!(valorDocto > 0)) {
        c.cantComis = c.cantidadPagar = 0;
    } else if (c.porcComis > 0) {
        c.cantComis = DataMain::Redondea(2, c.porcComis * 0.01 * valorDocto);
        c.cantidadPagar = DataMain::Redondea(2, valorDocto - c.cantComis);
    } else {
        c.cantComis = 0;
        c.cantidadPagar = valorDocto;
    }
}

// Keeps the cheque's value and derives the commission and the payment. A percentage of zero or
// less is stored as typed but charges nothing; ValidaDatos is what refuses a negative one.
void CambiaPorcentaje(Cambio &c, double porcComis)
{
    c.porcComis = porcComis;
    if (porcComis > 0 && c.valorDocto > 0) {
        c.cantComis = DataMain::Redondea(2, porcComis * 0.01 * c.valorDocto);
        c.cantidadPagar = c.valorDocto - c.cantComis;
    } else {
        c.cantComis = 0;
        c.cantidadPagar = c.valorDocto;
    }
}

// Works the other way round, from the commission to the percentage: 45 on a cheque of 1500 gives 3
// percent. The percentage is not rounded, so 10 on 300 keeps 3.333... and a later change of the
// value starts from that figure.
void CambiaComision(Cambio &c, double cantComis)
{
    c.cantComis = cantComis;
    if (cantComis > 0 && c.valorDocto > 0) {
        c.porcComis = cantComis / c.valorDocto * 100;
        c.cantidadPagar = c.valorDocto - cantComis;
    } else {
        c.porcComis = 0;
        c.cantidadPagar = c.valorDocto;
    }
}

std::optional<QString> RechazaCliente(const QString &claveCliente)
{
    if (claveCliente == kPublicoGeneral)
        return QStringLiteral("No es posible seleccionar el Cliente: ") + claveCliente;
    return std::nullopt;
}

// Code 6 selects the wording for the high-risk list, and the others share the risk database's
// wording. Codes 2, 3 and 4 add which datum matched; code 2 uses the configured name of the tax
// id, or "R.F.C." when that is blank. The lines are parted by \r, as in the other messages here.
QString AlertaCliente(const QString &nombre, int codigo, const QString &motivo, const QString &nombRFC)
{
    QString t = QStringLiteral("\rEl Usuario: ") + nombre + QStringLiteral("\r");
    t += codigo == 6 ? QStringLiteral("se encuentra en la lista\rOFAC o de Alto Riesgo.")
                     : QStringLiteral("se encuentra en la Base de Datos\rde Personas de Riesgo.");
    t += QStringLiteral("\r");
    if (!motivo.isEmpty())
        t += QStringLiteral("Por el Motivo: ") + motivo + QStringLiteral("\r");
    if (codigo == 2)
        t += QStringLiteral("Esta registrado el ") + (nombRFC.isEmpty() ? QStringLiteral("R.F.C.") : nombRFC);
    else if (codigo == 3)
        t += QStringLiteral("Esta registrada la Identificación.");
    else if (codigo == 4)
        t += QStringLiteral("Esta registrado un o mas Documentos.");
    return t + QStringLiteral("\rDeberá seguir los procedimientos establecidos\ren su Empresa para estos casos.");
}

QString AlertaDocumento(const QString &noDocto)
{
    return QStringLiteral("El Documento: ") + noDocto +
           QStringLiteral("\rse encuentra en la\rBase de Datos de Boletinados.\rDeberá seguir los procedimientos "
                          "establecidos\ren su Empresa para estos casos.\r\rNo es posible realizar el Cambio de "
                          "Cheque.");
}

// Returns the first refusal found, together with the name of the control it concerns, so the order
// of the tests decides what the user sees. The screening of the document comes last and needs both
// a document number and a bank of 1 or more.
std::optional<Rechazo> ValidaDatos(TdmMain &dm, const Cambio &c)
{
    // Zero means that no type was chosen; a negative number gets its own message further down.
    if (c.numeroDivisa == 0)
        return Rechazo{QStringLiteral("Debe indicar el Tipo de Documento."), QStringLiteral("cbTipoDocto")};
    if (c.claveCliente.trimmed().isEmpty())
        return Rechazo{QStringLiteral("Debe dar el Usuario."), QStringLiteral("edBuscaUsr")};
    if (!(c.valorDocto > 0))
        return Rechazo{QStringLiteral("Debe indicar el Valor del Documento."), QStringLiteral("edValorDocto")};
    if (c.numeroDivisa < 0)
        return Rechazo{QStringLiteral("Debe indicar la Moneda."), QStringLiteral("cbTipoDocto")};
    if (c.porcComis < 0)
        return Rechazo{QStringLiteral("El Porcentaje de Comisión no puede ser negativo."),
                       QStringLiteral("edPorcComis")};
    if (dm.FechaIniOps.isValid() && c.fecha < dm.FechaIniOps)
        return Rechazo{QStringLiteral("No es posible registrar información con Fecha\ranterior al Día de Inicio de "
                                      "Operaciones (") +
                           dm.FechaIniOps.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(")."),
                       QStringLiteral("edFecha")};
    // The neighbouring days are only there to receive the call's results; the refusal uses just
    // the description.
    QDate anterior, siguiente;
    QString descripcion;
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, c.fecha, siguiente, descripcion))
        return Rechazo{QStringLiteral("La fecha capturada es un día no laborable,\r\r") + descripcion +
                           QStringLiteral("."),
                       QStringLiteral("edFecha")};
    if (diaCerrado(dm, c.fecha))
        return Rechazo{QStringLiteral("No es posible registrar Información en un día ya cerrado."),
                       QStringLiteral("edFecha")};
    // A cheque the lists could not screen is refused too: only a clean answer lets it pass.
    if (!c.noDocto.isEmpty() && c.numeroBanco >= 1 &&
        CribadoDocumento::CribaDocumento(c.numeroBanco, c.noDocto) != CribadoDocumento::Resultado::Libre)
        return Rechazo{AlertaDocumento(c.noDocto), QStringLiteral("btCerrar"), true};
    return std::nullopt;
}

// For lack of stock, a related currency of 0 takes the short text and another one names the
// currency. Falla leaves the switch and takes the general text at the end.
QString TextoResultado(Resultado r, int divisaRel, const QString &nombreDivisa)
{
    switch (r) {
    case Resultado::Hecho:
        return QStringLiteral("Se generó correctamente la Salida de Caja en ") + nombreDivisa;
    case Resultado::Ocupada:
        return QStringLiteral("Otra Persona no permite generar la Operación.\r\rDeberá intentarlo mas tarde.");
    case Resultado::SinExistencias:
        if (divisaRel == 0)
            return QStringLiteral("No hay suficientes Existencias por el momento.\r\rDeberá intentarlo mas tarde.");
        return QStringLiteral("No es posible registrar la Operación.\r\rEs probable que no cuente con "
                              "Existencias\ren ") +
               nombreDivisa + QStringLiteral(".\r\rDeberá intentarlo mas tarde.");
    case Resultado::BaseOcupada:
        return kBaseOcupada;
    case Resultado::Falla:
        break;
    }
    return QStringLiteral("Se presentó un problema en la base de datos,\rpor favor intentelo mas tarde.");
}

Resultado Registra(TdmMain &dm, Cambio &c, const QTime &hora)
{
    // The stock work table is held for the whole registration, so the exit's cost is read and
    // written by one till at a time.
    const bool laTenia = dm.TieneTablaTrabajo(kTempExist);
    // A hold that already existed is neither taken again nor released below, so a caller that
    // holds the table for longer keeps it. When it cannot be taken, nothing has been written.
    if (!laTenia && !dm.TomaTablaTrabajo(kTempExist))
        return Resultado::Ocupada;
    Resultado r = Resultado::Falla;
    try {
        // On a database error, escribe's transaction object is already destroyed when the handler
        // runs, so what GrabaError records is not part of the work being undone. The handler then
        // falls through to the release, so the table does not stay held after such an error.
        r = escribe(dm, c, hora);
    } catch (const db::DbError &e) {
        dm.GrabaError(e.message(), e.table());
        r = Resultado::Falla;
    }
    if (!laTenia)
        dm.LiberaTablaTrabajo(kTempExist);
    return r;
}

// Searches within the active company and gives nothing when the number does not exist. Cancela and
// CancelaCobro call it inside their own transaction to decide on the row's present state, not on
// what a window read earlier.
std::optional<Cambio> Lee(TdmMain &dm, int numero)
{
    std::optional<Cambio> c;
    dm.dbMain().forEach(
        QStringLiteral("SELECT ") + kColumnas + QStringLiteral(" FROM tCheqCambio") + kDonde,
        {dm.EmpresaActiva, numero}, [&](const QSqlQuery &q) { c = leido(q); }, kCambios);
    return c;
}

// The order matters because the printed flag is set at registration and stays on after a
// cancellation or a collection: tested first, it would hide both.
QString TextoEstado(const Cambio &c)
{
    if (c.cobrado)
        return QStringLiteral("Cobrado o Depositado");
    if (c.cancelado)
        return QStringLiteral("CANCELADO");
    if (c.impreso)
        return QStringLiteral("IMPRESO");
    return QString();
}

// Adds the names a list of cheques shows to a dataset that holds only their keys. The client is
// looked up by company and code together, since a code alone does not identify it. Cliente is
// computed from the three name lookups, so those fields must stay even if no column shows them.
void AgregaNombres(TdmMain &dm, db::Dataset &ds)
{
    const auto busca = [&](const QString &nombre, const QString &tabla, const QStringList &campos,
                           const QStringList &claves, const QString &resultado) {
        db::LookupField l;
        l.name = nombre;
        l.keyFields = campos;
        l.lookupTable = esquema::tabla(tabla);
        l.lookupKeys = claves;
        l.resultField = resultado;
        l.database = dm.dbMain();
        ds.addLookupField(l);
    };
    const QStringList cliente{QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente")};
    busca(QStringLiteral("Banco"), QStringLiteral("tBancos"), {QStringLiteral("NumeroBanco")},
          {QStringLiteral("NumeroBanco")}, QStringLiteral("Banco"));
    busca(QStringLiteral("Divisa"), QStringLiteral("tDivisas"), {QStringLiteral("NumeroDivisa")},
          {QStringLiteral("NumeroDivisa")}, QStringLiteral("Divisa"));
    busca(QStringLiteral("NombreClte"), QStringLiteral("tCliente"), cliente, cliente, QStringLiteral("Nombre"));
    busca(QStringLiteral("PaternoClte"), QStringLiteral("tCliente"), cliente, cliente,
          QStringLiteral("ApellidoPaterno"));
    busca(QStringLiteral("MaternoClte"), QStringLiteral("tCliente"), cliente, cliente,
          QStringLiteral("ApellidoMaterno"));
    ds.addCalcField(db::ColumnDef::text(QStringLiteral("Cliente"), 230));
    // The handler captures nothing because it runs after this function has returned. Assigning it
    // replaces a calcFields handler the dataset already had. The joined name is cut to the 230
    // characters declared for the field.
    ds.events.calcFields = [](db::Dataset &d) {
        d.setValue(QStringLiteral("Cliente"), TdmMain::UneNombreCompleto(d.text(QStringLiteral("NombreClte")),
                                                                         d.text(QStringLiteral("PaternoClte")),
                                                                         d.text(QStringLiteral("MaternoClte")))
                                                  .left(230));
    };
}

// Two steps: from the cheque's type to its related currency, then to that currency's name. A type
// without one looks up currency number 0.
QString NombreDivisaRel(TdmMain &dm, int numeroDivisa)
{
    return dm.dbMain()
        .scalar(QStringLiteral("SELECT Divisa FROM tDivisas WHERE NumeroDivisa = ?"), {divisaRel(dm, numeroDivisa)},
                QStringLiteral("tDivisas"))
        .toString();
}

// Gives the reason to show before a cancellation. Cancela tests the flags again but not the date,
// so this must be asked first for a closed day to be respected.
std::optional<QString> RevisaCancelacion(TdmMain &dm, const Cambio &c)
{
    if (c.cancelado)
        return QStringLiteral("La operación ya esta Cancelada.");
    if (c.cobrado)
        return QStringLiteral("No es posible Cancelar una Operación\rde un Documento que ya fué cobrado o depositado.");
    if (diaCerrado(dm, c.fecha))
        return QStringLiteral("No es posible Cancelar Operaciones que\rpertenecen a un día ya cerrado.");
    return std::nullopt;
}

// The reasons against marking a cheque as collected. As with RevisaCancelacion, the date is tested
// here and not in MarcaCobrado.
std::optional<QString> RevisaMarca(TdmMain &dm, const Cambio &c)
{
    if (c.cancelado)
        return QStringLiteral("No es posible modificar una Operación cancelada.");
    if (diaCerrado(dm, c.fecha))
        return kDiaCerrado;
    if (c.cobrado)
        return QStringLiteral("El Docto. ya está Marcado como Cobrado.");
    return std::nullopt;
}

// The mirror of RevisaMarca: here the cheque must already be collected. CancelaCobro repeats the
// test of the flags, but the closed day is judged only here.
std::optional<QString> RevisaCancelaCobro(TdmMain &dm, const Cambio &c)
{
    if (c.cancelado)
        return QStringLiteral("No es posible Cancelar el Cobro de \run Docto. que ya está Cancelado.");
    if (diaCerrado(dm, c.fecha))
        return kDiaCerrado;
    if (!c.cobrado)
        return QStringLiteral("No es posible Cancelar el Cobro de \run Docto. que no ha sido Cobrado.");
    return std::nullopt;
}

// Cancels the movements first and the cheque last, all in one transaction. If the final update
// does not match exactly one row, the function returns false without a commit and the movements
// marked above are not kept.
bool Cancela(TdmMain &dm, int numero)
{
    const db::Database db = dm.dbMain();
    db::Transaction tx(db);
    const auto c = Lee(dm, numero);
    if (!c || c->cancelado || c->cobrado || c->procesado)
        return false;
    // The folios are gathered before anything is changed, so no link is deleted while the query
    // over the same table is still being read.
    QList<int> enlaces;
    db.forEach(
        QStringLiteral("SELECT Folio FROM tChqCamMovs") + kDonde + QStringLiteral(" ORDER BY Folio"),
        {dm.EmpresaActiva, numero}, [&](const QSqlQuery &q) { enlaces << q.value(0).toInt(); }, kEnlaces);
    // A link is removed only when its exit was found and marked; one whose movement is missing
    // stays in the table and does not stop the cancellation.
    for (const int folio : enlaces)
        if (cancelaMovimiento(dm, QStringLiteral("E"), folio, false))
            db.exec(QStringLiteral("DELETE FROM tChqCamMovs") + kDonde + QStringLiteral(" AND Folio = ?"),
                    {dm.EmpresaActiva, numero, folio}, kEnlaces);
    // Naming the entry with its complement also cancels the cash exit linked to it in escribe. The
    // commission has no link of its own and is cancelled separately, when there was one.
    cancelaMovimiento(dm, QStringLiteral("I"), c->folioIng, true);
    if (c->folioComis != -1)
        cancelaMovimiento(dm, QStringLiteral("I"), c->folioComis, false);
    if (db.exec(QStringLiteral("UPDATE tCheqCambio SET Cancelado = ?") + kDonde + kPendiente,
                QVariantList{true, dm.EmpresaActiva, numero} + pendiente(), kCambios) != 1)
        return false;
    tx.commit();
    return true;
}

// Sets the flag and makes no movement, so the collection folio stays at -1. That is how
// CancelaCobro tells this mark from a collection made by CobraCheque. One conditional update is
// enough: if the cheque is no longer pending, no row matches and the result is false.
bool MarcaCobrado(TdmMain &dm, int numero)
{
    return dm.dbMain().exec(QStringLiteral("UPDATE tCheqCambio SET Cobrado = ?") + kDonde + kPendiente,
                            QVariantList{true, dm.EmpresaActiva, numero} + pendiente(), kCambios) == 1;
}

bool CancelaCobro(TdmMain &dm, int numero)
{
    const db::Database db = dm.dbMain();
    db::Transaction tx(db);
    const auto c = Lee(dm, numero);
    if (!c || c->cancelado || !c->cobrado || c->procesado)
        return false;
    // Only a collection with movements has a positive folio; a plain mark skips this step. An
    // empty type is taken as "E", the one CobraCheque stores, and the complement brings in the
    // linked entry.
    if (c->folioCobro > 0)
        cancelaMovimiento(dm, c->tipoCobro.isEmpty() ? QStringLiteral("E") : c->tipoCobro, c->folioCobro, true);
    // Only the collection read above is undone: one another till changed meanwhile stays.
    if (db.exec(QStringLiteral("UPDATE tCheqCambio SET Cobrado = ?, TipoCobro = ?, FolioCobro = ?") + kDonde +
                    QStringLiteral(" AND Cancelado = ? AND Cobrado = ? AND Procesado = ? AND COALESCE(FolioCobro, "
                                   "-1) = ?"),
                {false, QString(), -1, dm.EmpresaActiva, numero, false, true, false, c->folioCobro}, kCambios) != 1)
        return false;
    tx.commit();
    return true;
}

// The wording follows the currency the cash is paid in, not the cheque's type. With no related
// currency Negociacion words it; otherwise the related currency's short name and symbol are used,
// and an amount that cannot be worded gives an empty text.
QString CantLetra(TdmMain &dm, int numeroDivisa, double cantidadPagar)
{
    const int rel = divisaRel(dm, numeroDivisa);
    if (rel == 0)
        return Negociacion::CantLetra(dm, cantidadPagar);
    QString moneda, simbolo;
    dm.dbMain().forEach(
        QStringLiteral("SELECT DescCorta, Simbolo FROM tDivisas WHERE NumeroDivisa = ?"), {rel},
        [&](const QSqlQuery &q) {
            moneda = q.value(0).toString();
            simbolo = q.value(1).toString();
        },
        QStringLiteral("tDivisas"));
    return Valmeno3::TLibCantALetraWithSimbol(cantidadPagar, moneda, simbolo, true, true).value_or(QString());
}

bool ImprimeRecibo(TdmMain &dm, int numero, bool primera)
{
    QVariantMap fila;
    // These names pair by position with the first fifteen columns of the query. The last three
    // columns, the parts of the client's name, are read separately by index, so a new column has
    // to be added to both lists and those indexes moved.
    const QStringList nombres{
        QStringLiteral("Numero"),        QStringLiteral("Fecha"),      QStringLiteral("NoDocto"),
        QStringLiteral("Banco"),         QStringLiteral("TipoDocto"),  QStringLiteral("Beneficiario"),
        QStringLiteral("ValorDocto"),    QStringLiteral("PorcComis"),  QStringLiteral("CantComis"),
        QStringLiteral("CantidadPagar"), QStringLiteral("Cotizacion"), QStringLiteral("ClaveEmpCapt"),
        QStringLiteral("Ident"),         QStringLiteral("RFC"),        QStringLiteral("NumeroDivisa")};
    // The outer joins let the receipt come out even when the bank, the type or the client is not
    // found; those texts are then empty.
    dm.dbMain().forEach(
        QStringLiteral("SELECT x.Numero, x.Fecha, x.NoDocto, COALESCE(b.Banco, ''), COALESCE(d.Divisa, ''), "
                       "x.Beneficiario, x.ValorDocto, x.PorcComis, x.CantComis, x.CantidadPagar, x.Cotizacion, "
                       "x.ClaveEmpCapt, COALESCE(c.Ident, ''), COALESCE(c.RFC, ''), x.NumeroDivisa, "
                       "COALESCE(c.Nombre, ''), COALESCE(c.ApellidoPaterno, ''), COALESCE(c.ApellidoMaterno, '') "
                       "FROM tCheqCambio x LEFT JOIN tBancos b ON b.NumeroBanco = x.NumeroBanco LEFT JOIN tDivisas d "
                       "ON d.NumeroDivisa = x.NumeroDivisa LEFT JOIN tCliente c ON c.NumEmp = x.NumEmp AND "
                       "c.ClaveCliente = x.ClaveCliente WHERE x.NumEmp = ? AND x.Numero = ?"),
        {dm.EmpresaActiva, numero},
        [&](const QSqlQuery &q) {
            fila = Negociacion::Campos(q, nombres);
            // Replaces the raw value with a real date, after Campos has filled the row.
            fila.insert(QStringLiteral("Fecha"), QDate::fromString(q.value(1).toString().left(10), Qt::ISODate));
            fila.insert(
                QStringLiteral("NombreCompleto"),
                TdmMain::UneNombreCompleto(q.value(15).toString(), q.value(16).toString(), q.value(17).toString()));
        },
        kCambios);
    // No field was filled, so the cheque does not exist in the active company and nothing is sent
    // to the printer.
    if (fila.isEmpty())
        return false;
    ImpresoraRecibos::Comprobante c;
    c.numero = 1;
    c.porOmision = QStringLiteral("RCHCA102.RPT");
    c.plantillaFija = true;
    c.titulo = QStringLiteral("Camb. Cheq.");
    c.valores = {{QStringLiteral("Empresa"), QString()},
                 {QStringLiteral("CantLetra"), CantLetra(dm, fila.value(QStringLiteral("NumeroDivisa")).toInt(),
                                                         fila.value(QStringLiteral("CantidadPagar")).toDouble())},
                 {QStringLiteral("txtRFC"), dm.Pref.NombRFC}};
    c.fila = fila;
    // `primera` turns on both the initial pause and the cash drawer, so a later copy should be
    // asked for with false or the drawer setting goes along with it again.
    c.pausaInicial = primera;
    c.abreCajon = primera;
    c.cajonTrasPrimeraCopia = true;
    c.pausaTrasUnaCopia = true;
    return ImpresoraRecibos::enUso().ImprimeComprobante(dm, c);
}

// Journals the row as it stands in the database at the moment of the call, so it belongs after the
// change has been committed. A number that does not exist writes nothing.
void Bitacora(TdmMain &dm, int numero)
{
    db::Dataset ds(dm.dbMain(), esquema::tabla(kCambios));
    ds.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                 db::Filter::eq(QStringLiteral("Numero"), numero));
    ds.open();
    if (!ds.eof())
        dm.GrabaBitacora(ds, 0, dm.ClaveEmpActual);
}

// Copies pending cheques of one type from the main database into the local selection: a single one
// when `numero` is given, otherwise all of them. What is copied is a snapshot, so CobraCheque
// reads the cheque again before collecting it.
void Agrega(TdmMain &dm, int numeroDivisa, std::optional<int> numero)
{
    // What is already selected is read first and skipped below, so adding the same type twice does
    // not repeat a cheque or count it twice in TotalSeleccion.
    QSet<int> elegidos;
    dm.dbLocal().forEach(
        QStringLiteral("SELECT Numero FROM tTempCheqCamb WHERE NumEmp = ?"), {dm.EmpresaActiva},
        [&](const QSqlQuery &q) { elegidos.insert(q.value(0).toInt()); }, kSeleccion);
    QString sql = QStringLiteral("SELECT Numero, NumeroDivisa, Fecha, ClaveCliente, NoDocto, NumeroBanco, ValorDocto, "
                                 "Cotizacion, Beneficiario FROM tCheqCambio WHERE NumEmp = ? AND NumeroDivisa = ?") +
                  kPendiente;
    // The values follow the order of the text: company, type, the three flags and, at the end, the
    // optional number.
    QVariantList params = QVariantList{dm.EmpresaActiva, numeroDivisa} + pendiente();
    if (numero) {
        sql += QStringLiteral(" AND Numero = ?");
        params << *numero;
    }
    db::Transaction tx(dm.dbLocal());
    db::BatchInsert filas(dm.dbLocal(), kSeleccion,
                          {QStringLiteral("NumEmp"), QStringLiteral("Numero"), QStringLiteral("NumeroDivisa"),
                           QStringLiteral("Fecha"), QStringLiteral("ClaveCliente"), QStringLiteral("NoDocto"),
                           QStringLiteral("NumeroBanco"), QStringLiteral("ValorDocto"), QStringLiteral("Cotizacion"),
                           QStringLiteral("Beneficiario")});
    dm.dbMain().forEach(
        sql + QStringLiteral(" ORDER BY NumEmp, Numero"), params,
        [&](const QSqlQuery &q) {
            if (elegidos.contains(q.value(0).toInt()))
                return;
            filas.add({dm.EmpresaActiva, q.value(0), q.value(1),
                       QDate::fromString(q.value(2).toString().left(10), Qt::ISODate), q.value(3), q.value(4),
                       q.value(5), q.value(6).toDouble(), q.value(7).toDouble(), q.value(8)});
        },
        kCambios);
    // Finishing the batch before the commit puts rows it may still hold into the same transaction
    // as the others.
    filas.finish();
    tx.commit();
}

// Takes one cheque out of the selection, or every one of that type when no number is given. Only
// the local table changes; the cheque itself keeps its state.
void Quita(TdmMain &dm, int numeroDivisa, std::optional<int> numero)
{
    QString sql = QStringLiteral("DELETE FROM tTempCheqCamb WHERE NumEmp = ? AND NumeroDivisa = ?");
    QVariantList params{dm.EmpresaActiva, numeroDivisa};
    if (numero) {
        sql += QStringLiteral(" AND Numero = ?");
        params << *numero;
    }
    dm.dbLocal().exec(sql, params, kSeleccion);
}

// An empty selection totals 0, since SUM over no rows gives null and COALESCE turns it into zero.
double TotalSeleccion(TdmMain &dm, int numeroDivisa)
{
    return dm.dbLocal()
        .scalar(QStringLiteral("SELECT COALESCE(SUM(ValorDocto), 0) FROM tTempCheqCamb WHERE NumEmp = ? AND "
                               "NumeroDivisa = ?"),
                {dm.EmpresaActiva, numeroDivisa}, kSeleccion)
        .toDouble();
}

// Collects one cheque: its full value leaves the cheque's currency and enters the related one, and
// the row is marked with the exit's folio. The movements and the mark are committed together.
// NoDisponible means the cheque is no longer pending; FallaMovimiento means the movements could
// not be written.
Cobro CobraCheque(TdmMain &dm, int numero, const QDate &fecha, const QTime &hora)
{
    const db::Database db = dm.dbMain();
    try {
        db::Transaction tx(db);
        std::optional<Movto> salida;
        int rel = 0;
        // The inner join also requires the cheque's currency to exist; without it no row comes
        // back and the cheque counts as not available.
        db.forEach(
            QStringLiteral("SELECT c.NumeroDivisa, c.ValorDocto, c.Cotizacion, c.ClaveCliente, c.NumeroBanco, "
                           "c.NoDocto, d.DivisaRel FROM tCheqCambio c JOIN tDivisas d ON d.NumeroDivisa = "
                           "c.NumeroDivisa WHERE c.NumEmp = ? AND c.Numero = ? AND c.Cancelado = ? AND "
                           "c.Cobrado = ? AND c.Procesado = ?"),
            QVariantList{dm.EmpresaActiva, numero} + pendiente(),
            [&](const QSqlQuery &q) {
                Movto m;
                m.tipo = QStringLiteral("E");
                m.divisa = q.value(0).toInt();
                m.cantidad = q.value(1).toDouble();
                // The rate stored at registration is used for both movements, so the collection
                // does not revalue the cheque.
                m.cotizacion = q.value(2).toDouble();
                m.claveCliente = q.value(3).toString();
                m.numeroBanco = q.value(4).toInt();
                m.noDocto = q.value(5).toString();
                rel = std::max(0, q.value(6).toInt());
                m.formaCompl = rel != 0 ? QStringLiteral("D") : QStringLiteral("F");
                salida = m;
            },
            kCambios);
        if (!salida)
            return Cobro::NoDisponible;
        salida->concepto = textoConcepto(dm, kConceptoCambio, QStringLiteral("Cambio de Cheques"));
        // The entry starts as a copy, so amount, rate, client and document are the same on both
        // sides; type, currency and the effect on the cash are what differ.
        Movto entrada = *salida;
        entrada.tipo = QStringLiteral("I");
        entrada.divisa = rel;
        entrada.afectaCaja = rel == 0;
        const int folioE = grabaMovto(dm, *salida, fecha, hora);
        const int folioI = grabaMovto(dm, entrada, fecha, hora);
        if (folioE <= 0 || folioI <= 0)
            return Cobro::FallaMovimiento;
        // The exit is the one linked as first side because its folio is stored on the cheque, and
        // CancelaCobro reaches the entry from it.
        MovtoEmpeno::Enlaza(dm, QStringLiteral("E"), folioE, QStringLiteral("I"), folioI);
        // The flags are tested again because another till may have changed the cheque since it was
        // read. In that case no row matches, and the two movements are left without a commit.
        if (db.exec(QStringLiteral("UPDATE tCheqCambio SET Cobrado = ?, TipoCobro = ?, FolioCobro = ?") + kDonde +
                        kPendiente,
                    QVariantList{true, QStringLiteral("E"), folioE, dm.EmpresaActiva, numero} + pendiente(),
                    kCambios) != 1)
            return Cobro::NoDisponible;
        tx.commit();
    } catch (const db::DbError &e) {
        dm.GrabaError(e.message(), e.table());
        return Cobro::FallaMovimiento;
    }
    return Cobro::Cobrado;
}

// Collects the selected cheques in order of number and stops at the first that fails. Each has its
// own transaction, so those already collected stay so. With five selected and the third no longer
// available, two are collected, the third leaves the selection, the last two remain in it and the
// notice says 2.
Lote CobraSeleccion(TdmMain &dm, int numeroDivisa, const QDate &fecha, const QTime &hora)
{
    Lote l;
    // The numbers are listed beforehand because Quita deletes from the same table during the loop.
    QList<int> numeros;
    dm.dbLocal().forEach(
        QStringLiteral("SELECT Numero FROM tTempCheqCamb WHERE NumEmp = ? AND NumeroDivisa = ? ORDER BY Numero"),
        {dm.EmpresaActiva, numeroDivisa}, [&](const QSqlQuery &q) { numeros << q.value(0).toInt(); }, kSeleccion);
    l.completo = true;
    for (const int n : numeros) {
        const Cobro r = CobraCheque(dm, n, fecha, hora);
        // A failed write leaves this cheque in the selection, so the user can try again with it
        // and those after it.
        if (r == Cobro::FallaMovimiento) {
            l.falla = QStringLiteral("No fué posible generar una operación.\r\rEs probable que la Base de Datos se "
                                     "encuentre ocupada.\r\rPor favor intentelo mas tarde.");
            l.completo = false;
            break;
        }
        // Comes before the test for NoDisponible on purpose of order: a cheque that can no longer
        // be collected must leave the selection too, or the next attempt would stop at it again.
        Quita(dm, numeroDivisa, n);
        if (r == Cobro::NoDisponible) {
            l.falla = QStringLiteral("No fué posible marcar como Cobrado el Cheque.\r\rEs probable que ya no esté "
                                     "disponible.\r\rPor favor verifíquelo.");
            l.completo = false;
            break;
        }
        ++l.cobrados;
        Bitacora(dm, n);
    }
    // The notice depends on how far the loop got. An empty selection counts as complete and
    // reports 0 cheques.
    if (l.completo)
        l.aviso =
            QStringLiteral("Se Cobraron correctamente ") + QString::number(l.cobrados) + QStringLiteral(" Cheques.");
    else if (l.cobrados > 0)
        l.aviso = QStringLiteral("Solo pudieron cobrarse ") + QString::number(l.cobrados) + QStringLiteral(" Cheques.");
    else
        l.aviso = QStringLiteral("No se pudieron generar los cobros.");
    return l;
}

} // namespace CambioCheque
