/*
 * Carries a loan against a document from its first defaults to its printed voucher, working on a
 * plain Prestamo that the caller holds. Nuevo and the Cambia functions alter that value in memory
 * alone, keeping loan, commission, term and document value consistent; ValidaDatos then judges it,
 * and Registra writes it with its two linked movements in one transaction. From there the database
 * row is the reference: Lee, Busca, FilaComprobante and Bitacora find it by active company,
 * TipoNeg and Numero. RevisaCancelacion explains why a loan may not be cancelled and is meant to
 * run before Cancela, which changes the loan and its movements together.
 */
#include "pawn/negociacion.h"

#include "pawn/boletaempeno.h"
#include "pawn/movtoempeno.h"

#include "common/valmeno3.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"
#include "till/recibos.h"

#include <QSqlQuery>

namespace Negociacion {

namespace {

const QString kCheqNeg = QStringLiteral("tCheqNeg");
const QString kMovtos = QStringLiteral("tMovtos");
const QString kConcepto = QStringLiteral("10008");

// An invalid date becomes a null variant, so the column is stored empty.
QVariant fecha(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

// Dates are read as ISO text; a null or unreadable column yields an invalid QDate, so callers test
// isValid().
QDate leeFecha(const QVariant &v)
{
    return QDate::fromString(v.toString(), Qt::ISODate);
}

// leido() reads these columns by position, so a column added, removed or moved here needs the same
// change in its indexes.
const QString kColumnas = QStringLiteral(
    "TipoNeg, Numero, Fecha, ClaveCliente, NoDocto, NumeroBanco, PorcComis, EsMensual, PrestSolic, ValorDocto, "
    "FecIniPlazo, DiasPlazo, FecVenc, SaldoCapital, SaldoInteres, ClaveEmpCapt, Status, Folio");

Prestamo leido(const QSqlQuery &q)
{
    Prestamo p;
    p.tipoNeg = q.value(0).toString();
    p.numero = q.value(1).toInt();
    p.fecha = leeFecha(q.value(2));
    p.claveCliente = q.value(3).toString();
    p.noDocto = q.value(4).toString();
    p.numeroBanco = q.value(5).toInt();
    p.porcComis = q.value(6).toDouble();
    p.esMensual = q.value(7).toLongLong() != 0;
    p.prestSolic = q.value(8).toDouble();
    p.valorDocto = q.value(9).toDouble();
    p.fecIniPlazo = leeFecha(q.value(10));
    p.diasPlazo = q.value(11).toInt();
    p.fecVenc = leeFecha(q.value(12));
    p.saldoCapital = q.value(13).toDouble();
    p.saldoInteres = q.value(14).toDouble();
    p.claveEmpCapt = q.value(15).toString();
    p.status = q.value(16).toInt();
    p.folio = q.value(17).toInt();
    return p;
}

// Derives the document value as the loan plus its commission for the whole term. With a PorcDiario
// of 0.01, 10 days and a loan of 1000, the commission is 10 * 0.01 * 1000 = 100 and valorDocto
// becomes 1100. Only the commission is rounded, the loan is added as given. Term, rate and
// esMensual must be set before the call.
void ajustaValor(Prestamo &p)
{
    p.valorDocto = p.prestSolic + DataMain::Redondea(1, p.diasPlazo * PorcDiario(p) * p.prestSolic);
}

} // namespace

QString TextoEstado(int status)
{
    // The ticket's texts of the same codes; any other code reads as pending.
    return status >= Pendiente && status <= Vencido ? BoletaEmpeno::TextoEstado(status) : BoletaEmpeno::TextoEstado(0);
}

QString TextoTipo(const QString &tipoNeg)
{
    return tipoNeg == QLatin1String("D") ? QStringLiteral("Negociado") : QStringLiteral("Retenido");
}

// Turns the commission into a daily fraction whichever way it is quoted; esMensual tells how
// porcComis is to be read, so the two must change together.
double PorcDiario(const Prestamo &p)
{
    return BoletaEmpeno::PorcDiarioCalc(p.porcComis, p.esMensual);
}

// The dates go in before CambiaPlazo, because it counts the due date from p.fecha. It also fills
// the commission, so the result already holds a consistent term, rate and due date.
Prestamo Nuevo(const Preferencias &pref, const QString &claveEmp, const QDate &hoy)
{
    Prestamo p;
    p.fecha = hoy;
    p.fecIniPlazo = hoy;
    p.claveEmpCapt = claveEmp;
    CambiaPlazo(p, pref.PzoCheque, pref);
    return p;
}

// The term decides the commission: below PzoDMCheq the daily rate applies, from that number on the
// monthly one. With a PzoDMCheq of 30, 29 days take ComDiaCheq and 30 days take ComMenCheq. Each
// call overwrites porcComis, so a percentage set through CambiaPorcentaje has to be given again
// after a change of term.
void CambiaPlazo(Prestamo &p, int diasPlazo, const Preferencias &pref)
{
    p.diasPlazo = diasPlazo;
    if (diasPlazo < pref.PzoDMCheq) {
        p.porcComis = pref.ComDiaCheq;
        p.esMensual = false;
    } else {
        p.porcComis = pref.ComMenCheq;
        p.esMensual = true;
    }
    // The due date hangs on p.fecha as well as on the term, so a caller that changes the date must
    // call this function again to keep fecVenc in step.
    p.fecVenc = TdmMain::SumaDiasHabiles(diasPlazo, p.fecha);
    // Comes last because the value is computed from the term and rate just set.
    ajustaValor(p);
}

void CambiaPrestamo(Prestamo &p, double prestSolic)
{
    p.prestSolic = prestSolic;
    ajustaValor(p);
}

void CambiaPorcentaje(Prestamo &p, double porcComis)
{
    p.porcComis = porcComis;
    ajustaValor(p);
}

// The inverse of ajustaValor: the document value is fixed and the loan is solved from it. A value
// of 1100 over 10 days at a daily 0.01 gives 1100 / (0.1 + 1) = 1000. With a term or rate of zero
// the divisor is 1 and the loan equals the value. The value is not recomputed afterwards, so the
// amount given stays exact even where rounding the loan would shift it.
void CambiaValor(Prestamo &p, double valorDocto)
{
    p.valorDocto = valorDocto;
    p.prestSolic = DataMain::Redondea(1, valorDocto / (p.diasPlazo * PorcDiario(p) + 1));
}

// Stops at the first rule broken and returns its message with the name of the window control to
// correct; no value means the loan may be registered. The texts and control names belong together,
// so renaming a widget in TfrmNegDocto touches this function too.
std::optional<Rechazo> ValidaDatos(TdmMain &dm, const Prestamo &p)
{
    if (p.claveCliente.trimmed().isEmpty())
        return Rechazo{QStringLiteral("Debe dar el Usuario."), QStringLiteral("edBuscaUsr")};
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // amounts.
    if (!(p.prestSolic > 0))
        return Rechazo{QStringLiteral("Debe indicar el Importe del Prestamo solicitado."),
                       QStringLiteral("edPrestSolic")};
    if (!(p.porcComis > 0))
        return Rechazo{QStringLiteral("Debe indicar el Porcentaje de Comisión."), QStringLiteral("edPorcComis")};
    if (p.diasPlazo <= 0)
        return Rechazo{QStringLiteral("Debe dar los Días de Plazo."), QStringLiteral("edDiasPlazo")};
    if (p.noDocto.trimmed().isEmpty())
        return Rechazo{QStringLiteral("Debe dar el Número del Documento."), QStringLiteral("edNoDocto")};
    if (!(p.valorDocto > 0))
        return Rechazo{QStringLiteral("Debe indicar el Valor del Documento."), QStringLiteral("edValorDocto")};
    if (p.numeroBanco <= 0)
        return Rechazo{QStringLiteral("Debe indicar el Banco del Documento."), QStringLiteral("cbBancos")};
    // The first day of operations is itself accepted, and without a valid FechaIniOps the rule
    // does not apply.
    if (dm.FechaIniOps.isValid() && p.fecha < dm.FechaIniOps)
        return Rechazo{QStringLiteral("No es posible registrar información con Fecha\ranterior al Día de Inicio de "
                                      "Operaciones (") +
                           dm.FechaIniOps.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(")."),
                       QStringLiteral("edFecha")};
    QDate anterior, siguiente;
    QString descripcion;
    // The call fills all three output variables, but only the description is used, to tell the
    // user why the day is refused.
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, p.fecha, siguiente, descripcion))
        return Rechazo{QStringLiteral("La fecha capturada es un día no laborable,\r\r") + descripcion +
                           QStringLiteral("."),
                       QStringLiteral("edFecha")};
    // The closed day itself is refused, not just the days before it: after a close on the 10th,
    // the earliest date accepted is the 11th.
    if (dm.FechaUltCierre.isValid() && p.fecha <= dm.FechaUltCierre)
        return Rechazo{QStringLiteral("No es posible registrar Información en un día ya cerrado."),
                       QStringLiteral("edFecha")};
    return std::nullopt;
}

// Writes the exit, its complement and the loan row, or none of them. The caller's p is changed
// only after the commit, so on Falla it still holds the captured loan and can be registered again.
// Database errors become Falla; other exceptions pass through.
Resultado Registra(TdmMain &dm, Prestamo &p, const QTime &hora)
{
    const QString observaciones = QStringLiteral("Negociación de Docto. No.: ") + p.noDocto;
    // Builds both movements from the same loan, so amount, concept and remarks cannot differ
    // between them. A null folioCompl means there is no complement to name yet, and its type is
    // then left empty too.
    const auto movto = [&](const QString &tipo, int divisa, bool caja, const QVariant &folioCompl) {
        return MovtoEmpeno::Movto{tipo,          divisa,
                                  kConcepto,     QStringLiteral("Negociaciones"),
                                  observaciones, QStringLiteral("F"),
                                  p.prestSolic,  caja,
                                  folioCompl,    folioCompl.isNull() ? QString() : QStringLiteral("E")};
    };
    int numero = 0, folioE = 0;
    try {
        db::Transaction t(dm.dbMain());
        // The exit goes first because the entry needs its folio as complement.
        folioE = MovtoEmpeno::Graba(dm, movto(QStringLiteral("E"), 0, true, QVariant()), p.claveCliente, p.fecha, hora);
        const int folioI =
            MovtoEmpeno::Graba(dm, movto(QStringLiteral("I"), 6, false, folioE), p.claveCliente, p.fecha, hora);
        // Returning here leaves the transaction without a commit, so a movement already written
        // does not remain.
        if (folioE <= 0 || folioI <= 0)
            return Resultado::Falla;
        // The exit was written before the entry's folio existed, so the link back is added now.
        // Cancela depends on it: it finds the complement through TipoCompl and FolioCompl of the
        // exit.
        MovtoEmpeno::Enlaza(dm, QStringLiteral("E"), folioE, QStringLiteral("I"), folioI);

        db::Dataset ds(dm.dbMain(), esquema::tabla(kCheqNeg));
        // The dataset serves only to append, so the filter asks for number -1 and avoids loading
        // the existing loans.
        ds.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                     db::Filter::eq(QStringLiteral("Numero"), -1));
        ds.open();
        // Numbers run separately for each company and TipoNeg, so two loans of different types can
        // share a number. This is why every lookup of a loan carries the type as well.
        const db::Filter mismoTipo = db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                                     db::Filter::eq(QStringLiteral("TipoNeg"), p.tipoNeg);
        db::NumberDraw draw;
        draw.sources << db::NumberSource{esquema::tabla(kCheqNeg), QStringLiteral("Numero"), mismoTipo};
        numero = int(db::insertWithNextNumber(dm.dbMain(), draw, [&](qint64 n) {
            ds.append();
            ds.setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
            ds.setValue(QStringLiteral("TipoNeg"), p.tipoNeg);
            ds.setValue(QStringLiteral("Numero"), n);
            ds.setValue(QStringLiteral("Fecha"), p.fecha);
            ds.setValue(QStringLiteral("ClaveCliente"), p.claveCliente);
            ds.setValue(QStringLiteral("NoDocto"), p.noDocto);
            ds.setValue(QStringLiteral("NumeroBanco"), p.numeroBanco);
            ds.setValue(QStringLiteral("PorcComis"), p.porcComis);
            ds.setValue(QStringLiteral("EsMensual"), p.esMensual);
            ds.setValue(QStringLiteral("PrestSolic"), p.prestSolic);
            ds.setValue(QStringLiteral("ValorDocto"), p.valorDocto);
            // The term starts on the loan date whatever fecIniPlazo holds in memory; p is brought
            // into line after the commit.
            ds.setValue(QStringLiteral("FecIniPlazo"), p.fecha);
            ds.setValue(QStringLiteral("DiasPlazo"), p.diasPlazo);
            ds.setValue(QStringLiteral("FecVenc"), fecha(p.fecVenc));
            ds.setValue(QStringLiteral("SaldoCapital"), p.prestSolic);
            ds.setValue(QStringLiteral("SaldoInteres"), 0.0);
            ds.setValue(QStringLiteral("ClaveEmpCapt"), p.claveEmpCapt);
            ds.setValue(QStringLiteral("Status"), int(Impreso));
            ds.setValue(QStringLiteral("Procesado"), false);
            ds.setValue(QStringLiteral("Tipo"), QStringLiteral("E"));
            // Tipo and Folio tie the loan to its cash exit, and through that to the complement.
            ds.setValue(QStringLiteral("Folio"), folioE);
            try {
                ds.post();
            } catch (...) {
                // Discards the pending row before passing the error on. The rethrow matters:
                // swallowed here, the failed insert would look like a number successfully used.
                ds.cancel();
                throw;
            }
        }));
        t.commit();
    } catch (const db::DbError &) {
        return Resultado::Falla;
    }
    p.numero = numero;
    p.folio = folioE;
    p.status = Impreso;
    p.fecIniPlazo = p.fecha;
    p.saldoCapital = p.prestSolic;
    p.saldoInteres = 0;
    return Resultado::Hecho;
}

// Returns no value when the active company has no loan with that type and number.
std::optional<Prestamo> Lee(TdmMain &dm, const QString &tipoNeg, int numero)
{
    std::optional<Prestamo> p;
    dm.dbMain().forEach(
        QStringLiteral("SELECT ") + kColumnas +
            QStringLiteral(" FROM tCheqNeg WHERE NumEmp = ? AND TipoNeg = ? AND Numero = ?"),
        {dm.EmpresaActiva, tipoNeg, numero}, [&](const QSqlQuery &q) { p = leido(q); }, kCheqNeg);
    return p;
}

// No value means the loan may be cancelled. A text is the reason for refusing, and an empty string
// is still a refusal, one without a text to show, so callers must test whether there is a value
// and not whether it is empty. The status is the one in p, which may have aged since it was read.
std::optional<QString> RevisaCancelacion(TdmMain &dm, const Prestamo &p)
{
    if (p.status == Cancelado)
        return QStringLiteral("La operación ya esta Cancelada.");
    if (p.status != Impreso) {
        const QString motivo = p.status == Pendiente ? QStringLiteral(" Pendiente de Impresión.")
                               : p.status == Pagado  ? QStringLiteral(" Pagado.")
                               : p.status == Vencido ? QStringLiteral(" Vencido.")
                                                     : QString();
        return QStringLiteral("No es posible cancelar un Prestamo") + motivo;
    }
    if (dm.FechaUltCierre.isValid() && p.fecha <= dm.FechaUltCierre)
        return QStringLiteral("No es posible Cancelar Prestamos que\rpertenecen a un día ya cerrado\rporque sus "
                              "operaciones relacionadas con Caja\rya no estan disponibles.");
    // The reason is handed to EstaProcesada, so the refusal returned is empty.
    if (dm.EstaProcesada(p.folio, QStringLiteral("E"), QStringLiteral("No es posible cancelar el Prestamo")))
        return QString();
    // Cancelled payments do not count, so a loan whose payments were all cancelled can itself be
    // cancelled.
    if (dm.dbMain()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM tPagCheqNeg WHERE NumEmp = ? AND TipoNeg = ? AND Numero = ? "
                                   "AND Cancelado = ?"),
                    {dm.EmpresaActiva, p.tipoNeg, p.numero, false}, QStringLiteral("tPagCheqNeg"))
            .toLongLong() > 0)
        return QStringLiteral("No es posible Cancelar un Prestamo que tiene Pagos");
    return std::nullopt;
}

// Marks the loan and its movements as cancelled in one transaction. The day close and
// EstaProcesada are tested only in RevisaCancelacion, so that call has to come first.
Resultado Cancela(TdmMain &dm, const QString &tipoNeg, int numero)
{
    try {
        db::Transaction t(dm.dbMain());
        // Status and payments are tested again inside the UPDATE, so a loan paid or cancelled
        // since RevisaCancelacion is left untouched. No row is changed then, and the function
        // returns Falla before reaching the movements.
        const int cambiadas = dm.dbMain().exec(
            QStringLiteral("UPDATE tCheqNeg SET Status = ? WHERE NumEmp = ? AND TipoNeg = ? AND Numero = ? AND "
                           "Status = ? AND NOT EXISTS (SELECT 1 FROM tPagCheqNeg p WHERE p.NumEmp = tCheqNeg.NumEmp "
                           "AND p.TipoNeg = tCheqNeg.TipoNeg AND p.Numero = tCheqNeg.Numero AND p.Cancelado = ?)"),
            {int(Cancelado), dm.EmpresaActiva, tipoNeg, numero, int(Impreso), false}, kCheqNeg);
        if (cambiadas != 1)
            return Resultado::Falla;
        // The exit, then the complement it names; a row not found is skipped.
        const QVariant folio =
            dm.dbMain().scalar(QStringLiteral("SELECT Folio FROM tCheqNeg WHERE NumEmp = ? AND TipoNeg = ? AND "
                                              "Numero = ?"),
                               {dm.EmpresaActiva, tipoNeg, numero}, kCheqNeg);
        // One statement covers both movements. If the loan holds folio 120 and the exit E 120
        // names I 87, then E 120 and I 87 are marked. An exit without a complement gives nulls in
        // the subqueries, which match nothing, so only the exit is marked.
        dm.dbMain().exec(
            QStringLiteral("UPDATE tMovtos SET Cancelado = ? WHERE NumEmp = ? AND ((Tipo = ? AND Folio = ?) OR (Tipo "
                           "= (SELECT TipoCompl FROM tMovtos WHERE NumEmp = ? AND Tipo = ? AND Folio = ?) AND Folio = "
                           "(SELECT FolioCompl FROM tMovtos WHERE NumEmp = ? AND Tipo = ? AND Folio = ?)))"),
            {true, dm.EmpresaActiva, QStringLiteral("E"), folio, dm.EmpresaActiva, QStringLiteral("E"), folio,
             dm.EmpresaActiva, QStringLiteral("E"), folio},
            kMovtos);
        t.commit();
    } catch (const db::DbError &) {
        return Resultado::Falla;
    }
    return Resultado::Hecho;
}

// Has three outcomes: blank text gives neither loan nor refusal, so the caller has nothing to
// show; text that is not a number gives a refusal; a number gives the loan or a message that it
// was not found.
Busqueda Busca(TdmMain &dm, const QString &texto, const QString &tipoNeg)
{
    Busqueda b;
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return b;
    bool ok = false;
    // Spaces around the number are already trimmed and leading zeros are accepted, so " 007 "
    // looks for loan 7. A number too large for an int fails like text does.
    const int numero = t.toInt(&ok);
    if (!ok) {
        b.rechazo = QStringLiteral("Debe escribir un Número para buscar una Negociación.");
        return b;
    }
    b.prestamo = Lee(dm, tipoNeg, numero);
    if (!b.prestamo)
        b.rechazo = QStringLiteral("La Negociación No.: ") + QString::number(numero) + QStringLiteral("\r") +
                    (tipoNeg == QLatin1String("D") ? QStringLiteral(" de Documento Negociado")
                                                   : QStringLiteral(" de Documento Retenido")) +
                    QStringLiteral("\r") + QStringLiteral("no se encuentra.");
    return b;
}

// Uses the short currency description when there is one, else DivisaMN, and writes MXN as "M.N.".
// An amount that cannot be put into words gives an empty text.
QString CantLetra(TdmMain &dm, double importe)
{
    const QString moneda = dm.DescCortaMN.isEmpty() ? dm.DivisaMN : dm.DescCortaMN;
    const QString simbolo = dm.SimboloMN == QLatin1String("MXN") ? QStringLiteral("M.N.") : dm.SimboloMN;
    return Valmeno3::TLibCantALetraWithSimbol(importe, moneda, simbolo, true, true).value_or(QString());
}

// Collects the voucher's fields from the stored loan, with its bank and customer. The left joins
// keep the loan when either is missing, their texts then being empty. An unknown loan gives an
// empty map.
QVariantMap FilaComprobante(TdmMain &dm, const QString &tipoNeg, int numero)
{
    QVariantMap fila;
    dm.dbMain().forEach(
        QStringLiteral("SELECT n.Numero, n.TipoNeg, n.Fecha, n.NoDocto, n.NumeroBanco, COALESCE(b.Banco, '') AS Banco, "
                       "n.PorcComis, n.EsMensual, n.PrestSolic, n.ValorDocto, n.DiasPlazo, n.FecVenc, n.ClaveEmpCapt, "
                       "n.Status, n.ClaveCliente, COALESCE(c.Ident, '') AS Ident, COALESCE(c.Nombre, '') AS Nombre, "
                       "COALESCE(c.ApellidoPaterno, '') AS ApellidoPaterno, COALESCE(c.ApellidoMaterno, '') AS "
                       "ApellidoMaterno FROM tCheqNeg n LEFT JOIN tBancos b ON b.NumeroBanco = n.NumeroBanco LEFT "
                       "JOIN tCliente c ON c.NumEmp = n.NumEmp AND c.ClaveCliente = n.ClaveCliente WHERE n.NumEmp = ? "
                       "AND n.TipoNeg = ? AND n.Numero = ?"),
        {dm.EmpresaActiva, tipoNeg, numero},
        [&](const QSqlQuery &q) {
            // Campos pairs names with columns by position, so this list must follow the order of
            // the SELECT.
            fila = Campos(q, {QStringLiteral("Numero"), QStringLiteral("TipoNeg"), QStringLiteral("Fecha"),
                              QStringLiteral("NoDocto"), QStringLiteral("NumeroBanco"), QStringLiteral("Banco"),
                              QStringLiteral("PorcComis"), QStringLiteral("EsMensual"), QStringLiteral("PrestSolic"),
                              QStringLiteral("ValorDocto"), QStringLiteral("DiasPlazo"), QStringLiteral("FecVenc"),
                              QStringLiteral("ClaveEmpCapt"), QStringLiteral("Status"), QStringLiteral("ClaveCliente"),
                              QStringLiteral("Ident"), QStringLiteral("Nombre"), QStringLiteral("ApellidoPaterno"),
                              QStringLiteral("ApellidoMaterno")});
            // Replaces the raw text stored under the same name with a real date.
            fila.insert(QStringLiteral("Fecha"), leeFecha(q.value(2)));
            fila.insert(QStringLiteral("FecVenc"), leeFecha(q.value(11)));
            fila.insert(QStringLiteral("TipoNegTxt"), TextoTipo(tipoNeg));
            fila.insert(
                QStringLiteral("NombreCompleto"),
                TdmMain::UneNombreCompleto(q.value(16).toString(), q.value(17).toString(), q.value(18).toString()));
            fila.insert(QStringLiteral("TipoComisTxt"),
                        q.value(7).toLongLong() ? QStringLiteral("mens.") : QStringLiteral("diario"));
        },
        kCheqNeg);
    return fila;
}

// Names the first columns of the row in order; a repeated name would keep the later column's
// value.
QVariantMap Campos(const QSqlQuery &q, const QStringList &nombres)
{
    QVariantMap fila;
    for (int i = 0; i < nombres.size(); ++i)
        fila.insert(nombres.at(i), q.value(i));
    return fila;
}

// Reads the loan back from the database, so it must already be registered, and the voucher shows
// what was stored. The amount in words comes from that same row, which keeps it equal to the
// printed figure.
bool ImprimeComprobante(TdmMain &dm, const QString &tipoNeg, int numero)
{
    const QVariantMap fila = FilaComprobante(dm, tipoNeg, numero);
    ImpresoraRecibos::Comprobante c;
    c.numero = 11;
    c.porOmision = QStringLiteral("CHNEG102.RPT");
    c.titulo = QStringLiteral("Cheq. Neg.");
    c.valores = {{QStringLiteral("Empresa"), QString()},
                 {QStringLiteral("CantLetra"), CantLetra(dm, fila.value(QStringLiteral("PrestSolic")).toDouble())}};
    c.fila = fila;
    return ImpresoraRecibos::enUso().ImprimeComprobante(dm, c);
}

// Filters by the full key so the dataset stands on the one loan to be logged; if it is not found,
// nothing is written.
void Bitacora(TdmMain &dm, const QString &tipoNeg, int numero)
{
    db::Dataset ds(dm.dbMain(), esquema::tabla(kCheqNeg));
    ds.setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                 db::Filter::eq(QStringLiteral("TipoNeg"), tipoNeg) &&
                 db::Filter::eq(QStringLiteral("Numero"), numero));
    ds.open();
    if (!ds.eof())
        dm.GrabaBitacora(ds, 0, dm.ClaveEmpActual);
}

} // namespace Negociacion
