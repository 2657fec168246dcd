/*
 * Builds, numbers, stores and reads back the alert rows of tRelevan. DeOperacion and SinOperacion
 * fill a TRCT_Relevan in memory, and the caller may complete it before InsertaRelevan writes it
 * with the next NoRelevan. The TdmMain overload then journals the row when its Bitacora flag is
 * set, while the overload on a connection leaves that to a later Anota. RegistraAlertaLista goes
 * through the same steps for a list hit. LeeRelevan turns a stored row back into the record, using
 * the small reading functions for values that may be null.
 */
#include "compliance/lists/relevan.h"

#include "compliance/lists/cliente.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/fieldtype.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

namespace Relevan {

namespace {
// Longest Observaciones, Motivo and OpsRelInu that are stored. InsertaRelevan drops the rest of a
// longer text without telling the caller; the other texts of the row are passed at full length.
constexpr int kAnchoTexto = 255;

const QString &tabla()
{
    static const QString t = QStringLiteral("tRelevan");
    return t;
}

// A date column left null when empty, as a row the data set posts leaves it.
QVariant fecha(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

// Journal of the row just written, through the data set the journal reads rows from.
void graba(TdmMain &dm, int numero)
{
    // The journal takes its values from the stored row, not from the record in memory, so this
    // must run after the insert. A number with no row journals nothing and reports no error;
    // GrabaError is reached only when the row was found and GrabaBitacora returned false.
    db::Dataset ds(dm.dbMain(), esquema::tabla(db::names::Main, tabla()));
    // Only that row is read: the table holds every alert of the branch.
    ds.setFilter(db::Filter::eq(QStringLiteral("NoRelevan"), numero));
    ds.open();
    if (!ds.isEmpty() && !dm.GrabaBitacora(ds, 0, dm.ClaveEmpActual))
        dm.GrabaError(QStringLiteral("No se pudo escribir en la bitácora la Alerta ") + QString::number(numero),
                      tabla());
}
} // namespace

TRCT_Relevan DeOperacion(const TdmMain &dm, const QString &tipo, int folio, const QDate &fechaOp, const QTime &hora,
                         int numeroDivisa, double cantidad)
{
    TRCT_Relevan r;
    r.NumEmp = dm.EmpresaActiva;
    r.Tipo = tipo;
    r.Folio = folio;
    r.Fecha = fechaOp;
    r.Hora = hora;
    r.NumeroDivisa = numeroDivisa;
    r.Cantidad = cantidad;
    r.ClaveEmp = dm.ClaveEmpActual;
    r.Sistema = true;
    // The tests run in order, so "V" fails the first, matches the second and gives "04". A type
    // other than these three gets an empty code instead of an error.
    r.TipoOperacion = tipo == QLatin1String("C")   ? QStringLiteral("03")
                      : tipo == QLatin1String("V") ? QStringLiteral("04")
                      : tipo == QLatin1String("O") ? QStringLiteral("07")
                                                   : QString();
    // Acts only in the InsertaRelevan overload that takes TdmMain; the one on a bare connection
    // ignores it.
    r.Bitacora = true;
    return r;
}

TRCT_Relevan SinOperacion(const TdmMain &dm, const QString &tipoOperacion)
{
    // Folio is left unset on purpose of the rule in InsertaRelevan: an absent folio is replaced by
    // the row's own number. Sistema also keeps its default of false, unlike in DeOperacion.
    TRCT_Relevan r;
    r.NumEmp = dm.EmpresaActiva;
    r.Tipo = QStringLiteral("N");
    r.Fecha = QDate::currentDate();
    r.Hora = QTime::currentTime();
    r.ClaveEmp = dm.ClaveEmpActual;
    r.TipoOperacion = tipoOperacion;
    r.Bitacora = true;
    return r;
}

int InsertaRelevan(const db::Database &bd, const TRCT_Relevan &r)
{
    // With Join the row belongs to the caller's transaction when one is open, so the returned
    // number is then only as lasting as that outer transaction.
    db::Transaction t(bd, db::Transaction::Nesting::Join);
    db::NumberDraw draw;
    draw.sources = {{esquema::tabla(db::names::Main, tabla()), QStringLiteral("NoRelevan"), {}}};
    // The insert may be run again with another number when the first was taken, so the lambda must
    // depend on nothing but `numero` and the unchanged record. That is why the folio is worked out
    // inside it: a row without one that is retried with 58 after 57 stores 58 in both columns. A
    // folio given as 0 counts as present and stays 0.
    const qint64 n = db::insertWithNextNumber(bd, draw, [&](qint64 numero) {
        // Values are bound by position, so a column added to the list needs its mark and its value
        // at the same place.
        bd.exec(QStringLiteral("INSERT INTO tRelevan (NoRelevan, NumEmp, Tipo, Folio, Fecha, Hora, NumeroDivisa, "
                               "Cantidad, ClaveEmp, ClaveCliente, Observaciones, Motivo, TipoRelev, SubTipoRelev, "
                               "Sistema, Reportada, TipoOperacion, FechaDetec, OpsRelInu, EliminXAnt, NumeroBanco, "
                               "Codigo, TipCambOfic, Es24Horas, FecDict, Reportar) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                               "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {numero,
                 r.NumEmp,
                 r.Tipo,
                 r.Folio ? qint64(*r.Folio) : numero,
                 fecha(r.Fecha),
                 r.Hora.isValid() ? QVariant(r.Hora) : QVariant(),
                 r.NumeroDivisa,
                 r.Cantidad,
                 r.ClaveEmp,
                 r.ClaveCliente,
                 r.Observaciones.left(kAnchoTexto),
                 r.Motivo.left(kAnchoTexto),
                 r.TipoRelev,
                 r.SubTipoRelev,
                 r.Sistema,
                 r.Reportada,
                 r.TipoOperacion,
                 fecha(r.FechaDetec),
                 r.OpsRelInu.left(kAnchoTexto),
                 r.EliminXAnt,
                 r.NumeroBanco,
                 r.Codigo,
                 r.TipCambOfic,
                 r.Es24Horas,
                 fecha(r.FecDict),
                 r.Reportar},
                tabla());
    });
    t.commit();
    return int(n);
}

int InsertaRelevan(TdmMain &dm, const TRCT_Relevan &r)
{
    // A failed insert throws here, before any journal line is written. A caller holding its own
    // transaction should leave Bitacora false and call Anota after its commit, or the journal
    // would get a row that can still be rolled back.
    const int n = InsertaRelevan(dm.dbMain(), r);
    if (r.Bitacora)
        graba(dm, n);
    return n;
}

void Anota(TdmMain &dm, int noRelevan)
{
    graba(dm, noRelevan);
}

int SubTipoLeido(const QVariant &subTipoRelev)
{
    return subTipoRelev.isNull() ? 0 : subTipoRelev.toInt();
}

QDate FechaDetecLeida(const QVariant &fechaDetec, const QDate &fechaOp)
{
    // Null, empty and unreadable dates all come out invalid and take the fallback. If `fechaOp` is
    // invalid too, so is the result.
    const QDate d = db::fromStorage(db::FieldType::Date, fechaDetec).toDate();
    return d.isValid() ? d : fechaOp;
}

QString ReportarLeido(const QVariant &reportar)
{
    // A null and a stored false both read "No", so this text cannot tell an alert still unruled
    // from one ruled against reporting.
    return !reportar.isNull() && reportar.toBool() ? QStringLiteral("Si") : QStringLiteral("No");
}

std::optional<TRCT_Relevan> LeeRelevan(const db::Database &bd, int noRelevan)
{
    // Stays empty when the query returns no row, which is how the caller learns that the number
    // does not exist.
    std::optional<TRCT_Relevan> leida;
    bd.forEach(
        QStringLiteral("SELECT NumEmp, Tipo, Folio, Fecha, Hora, NumeroDivisa, Cantidad, ClaveEmp, ClaveCliente, "
                       "Observaciones, Motivo, TipoRelev, SubTipoRelev, Sistema, Reportada, TipoOperacion, FechaDetec, "
                       "OpsRelInu, EliminXAnt, NumeroBanco, Codigo, TipCambOfic, Es24Horas, FecDict, Reportar FROM "
                       "tRelevan WHERE NoRelevan = ?"),
        {noRelevan},
        [&](const QSqlQuery &q) {
            // Null counts as false and any nonzero number as true, so flags stored as 1 or as -1
            // read alike.
            const auto si = [&](int i) { return !q.value(i).isNull() && q.value(i).toInt() != 0; };
            TRCT_Relevan r;
            r.NumEmp = q.value(0).toInt();
            r.Tipo = q.value(1).toString();
            // A record read back has its folio set even where the column is null, which gives 0.
            // Inserting such a record again would keep that folio instead of taking the new
            // number.
            r.Folio = q.value(2).toInt();
            r.Fecha = db::fromStorage(db::FieldType::Date, q.value(3)).toDate();
            r.Hora = db::fromStorage(db::FieldType::Time, q.value(4)).toTime();
            r.NumeroDivisa = q.value(5).toInt();
            r.Cantidad = q.value(6).toDouble();
            r.ClaveEmp = q.value(7).toString();
            r.ClaveCliente = q.value(8).toString();
            r.Observaciones = q.value(9).toString();
            r.Motivo = q.value(10).toString();
            r.TipoRelev = q.value(11).toString();
            r.SubTipoRelev = SubTipoLeido(q.value(12));
            r.Sistema = si(13);
            r.Reportada = si(14);
            r.TipoOperacion = q.value(15).toString();
            // Needs r.Fecha already filled in, as it is the fallback for an empty detection date.
            r.FechaDetec = FechaDetecLeida(q.value(16), r.Fecha);
            r.OpsRelInu = q.value(17).toString();
            r.EliminXAnt = si(18);
            // Kept as the raw variant, so a null stays distinct from 0 and goes back as null if
            // the record is written again.
            r.NumeroBanco = q.value(19);
            r.Codigo = q.value(20).toString();
            r.TipCambOfic = q.value(21);
            r.Es24Horas = si(22);
            r.FecDict = db::fromStorage(db::FieldType::Date, q.value(23)).toDate();
            r.Reportar = si(24);
            leida = r;
        },
        tabla());
    return leida;
}

int RegistraAlertaLista(TdmMain &dm, const QString &claveCliente, int idPersona, const QString &motivo, int codigoLista)
{
    QString cliente = claveCliente;
    QString texto = motivo;
    // Taken before the call below, which receives `cliente` and may fill it; testing the key
    // afterwards could choose the wrong wording. Both strings are copies because the parameters
    // are const.
    const bool relacionado = cliente.isEmpty();
    if (relacionado)
        Cliente::DameTextoRelacionado(idPersona, cliente, texto);
    // Only the tax authority's list writes its hits as alerts.
    const QString lista = codigoLista == 12 ? QStringLiteral("SAT") : QString::number(codigoLista);
    TRCT_Relevan r = SinOperacion(dm, dm.Pref.TipoOpInuUsr);
    // The list library inserts directly, outside the journal.
    r.Bitacora = false;
    r.ClaveCliente = cliente;
    QString observaciones = relacionado ? QStringLiteral("BUSQUEDA DE PERSONA RELACIONADA EN LISTA $$$")
                                        : QStringLiteral("BUSQUEDA DE USUARIO EN LISTA $$$");
    // `motivo` reaches the row only for a related person; a direct hit has a fixed sentence. With
    // "SAT" the related wording takes 60 characters, so after the cut to 255 at most 195 of the
    // person's text are stored.
    QString razon = relacionado ? QStringLiteral("PERSONA RELACIONADA SE ENCUENTRA EN LISTA $$$ ACTUALIZADA : ") + texto
                                : QStringLiteral("USUARIO SE ENCUENTRA EN LISTA $$$ ACTUALIZADA");
    r.Observaciones = observaciones.replace(QStringLiteral("$$$"), lista);
    r.Motivo = razon.replace(QStringLiteral("$$$"), lista);
    r.TipoRelev = QStringLiteral("I");
    // Copies the day SinOperacion already took, so both dates agree even if midnight passes in
    // between.
    r.FechaDetec = r.Fecha;
    return InsertaRelevan(dm, r);
}

} // namespace Relevan
