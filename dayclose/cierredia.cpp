/*
 * Chooses the day to close, decides whether it may be closed and carries out the close in a single
 * transaction. The path goes from FechaPropuesta to RevisaFecha and RevisaControles, which answer
 * with a rejection or with nothing, and then to Cierra. The close dates live both in tEmpresa and
 * in dm, and Cierra changes them in both: a rollback undoes the table, while Copias undoes the
 * memory. Progress and each finished currency are reported through optional callbacks.
 */
#include "dayclose/cierredia.h"

#include "common/dialogservice.h"
#include "common/inifile.h"
#include "core/cierre.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"
#include "core/db/transaction.h"
#include "core/operacionesperiodo.h"
#include "dayclose/historialcierre.h"
#include "dayclose/posicionsql.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QLocale>
#include <QSqlQuery>
#include <QTime>

namespace CierreDelDia {

namespace {

// The dates and booleans bound to the SQL here pass through this, so they are compared and written
// in the form the database stores.
QVariant v(const QVariant &valor)
{
    return db::toStorageUntyped(valor);
}

QString corta(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// The company's close dates in memory, kept to be put back when the close does not happen.
struct Copias
{
    QDate ant, ult, trabajo;
    // Has to be built before Cierra changes dm. Besides the undo, ult becomes the new previous
    // close, and both old close dates go to the history.
    explicit Copias(const TdmMain &dm) : ant(dm.FechaAntCierre), ult(dm.FechaUltCierre), trabajo(dm.FechaTrabajo) {}
    void restaura(TdmMain &dm) const
    {
        dm.FechaAntCierre = ant;
        dm.FechaUltCierre = ult;
        dm.FechaTrabajo = trabajo;
    }
};

// Both shared work tables, taken before the transaction begins and held until the close ends,
// so the position cannot find one busy half-way.
class TablasTrabajo
{
public:
    explicit TablasTrabajo(TdmMain &dm) : m_dm(dm)
    {
        for (const QString &t : {QStringLiteral("tTempMovtos"), QStringLiteral("tTempPosicion")}) {
            // A table that is already held is used but not noted in m_tomadas, so it stays with
            // its earlier holder when this object ends.
            if (m_dm.TieneTablaTrabajo(t))
                continue;
            // With the first table taken and the second busy, ok() is false and the destructor
            // still gives back the first.
            if (!m_dm.TomaTablaTrabajo(t)) {
                m_ok = false;
                return;
            }
            m_tomadas << t;
        }
    }
    ~TablasTrabajo()
    {
        for (const QString &t : std::as_const(m_tomadas))
            m_dm.LiberaTablaTrabajo(t);
    }
    // A copy would release the same tables a second time.
    TablasTrabajo(const TablasTrabajo &) = delete;
    TablasTrabajo &operator=(const TablasTrabajo &) = delete;
    bool ok() const { return m_ok; }

private:
    TdmMain &m_dm;
    QStringList m_tomadas;
    bool m_ok = true;
};

void escribeFechas(TdmMain &dm, const QDate &ant, const QDate &ult)
{
    // An invalid date is written as NULL; at a company's first close there is no previous one, so
    // AntCierre stays NULL.
    dm.dbMain().exec(QStringLiteral("UPDATE tEmpresa SET AntCierre = ?, UltCierre = ? WHERE NumEmp = ?"),
                     {ant.isValid() ? v(ant) : QVariant(), ult.isValid() ? v(ult) : QVariant(), dm.EmpresaActiva},
                     QStringLiteral("tEmpresa"));
}

} // namespace

// The result of ChecaDiaNoLaboral is not needed here, only the following day it fills in. Without
// one the next calendar day serves: day 5 gives day 6.
QDate SiguienteLaboral(TdmMain &dm, const QDate &dia)
{
    QDate anterior, siguiente;
    QString descripcion;
    dm.ChecaDiaNoLaboral(nullptr, anterior, dia, siguiente, descripcion);
    return siguiente.isValid() ? siguiente : dia.addDays(1);
}

QDate LaboralDesde(TdmMain &dm, const QDate &dia)
{
    QDate anterior, siguiente;
    QString descripcion;
    // The day moves only when it is reported as non-working and a following day is known;
    // otherwise it is returned as it came.
    if (!dm.ChecaDiaNoLaboral(nullptr, anterior, dia, siguiente, descripcion) || !siguiente.isValid())
        return dia;
    return siguiente;
}

QDate FechaPropuesta(TdmMain &dm)
{
    if (!dm.FechaIniOps.isValid())
        return {};
    // With a last close on Friday 7, day 8 is tried; if that is non-working and the next working
    // day is Monday 10, the 10th is proposed. Before the first close the start of operations is
    // itself the candidate, not the day after it.
    return LaboralDesde(dm, dm.FechaUltCierre.isValid() ? dm.FechaUltCierre.addDays(1) : dm.FechaIniOps);
}

bool RevisionSellosActiva(TdmMain &dm)
{
    TIniFile ini(dm.RutaPravedb);
    int valor = ini.ReadInteger(QStringLiteral("Control"), QStringLiteral("CkSeFeRev"), -1);
    // -1 stands for a missing key, which is created with 1, so the seal check is on until someone
    // sets another value.
    if (valor == -1) {
        ini.WriteInteger(QStringLiteral("Control"), QStringLiteral("CkSeFeRev"), 1);
        valor = 1;
    }
    return valor == 1;
}

namespace {

// The day's close already made, as the database holds it: its profit rows, or a last close
// on or after it (a day without purchases writes no profit row; closing it again would lose
// the previous close date).
std::optional<Rechazo> yaCalculado(TdmMain &dm, const QDate &dia, const QDate &ultCierre)
{
    const bool conUtilidades =
        dm.dbMain()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM tUtils WHERE NumEmp = ? AND FechaBalance = ?"),
                    {dm.EmpresaActiva, v(dia)}, QStringLiteral("tUtils"))
            .toLongLong() > 0;
    // With a last close on day 10, days 9 and 10 are refused and 11 passes unless it has profit
    // rows. An invalid ultCierre leaves only the rows to decide. RevisaFecha passes the date held
    // in dm, Cierra the one just read from the table.
    if (conUtilidades || (ultCierre.isValid() && dia <= ultCierre))
        return Rechazo{Presentacion::Mensaje, QStringLiteral("Ya existe un Cálculo para el día: ") + corta(dia) +
                                                  QStringLiteral(".") + QStringLiteral("\r\r") +
                                                  QStringLiteral("Deberá revertirlo para incluir las operaciones.")};
    return std::nullopt;
}

QDate ultimoCierreGrabado(TdmMain &dm)
{
    const QVariant v = dm.dbMain().scalar(QStringLiteral("SELECT UltCierre FROM tEmpresa WHERE NumEmp = ?"),
                                          {dm.EmpresaActiva}, QStringLiteral("tEmpresa"));
    // The first ten characters are the date part: "2024-03-07T00:00:00" gives 2024-03-07. NULL,
    // meaning no close yet, gives an invalid date.
    return v.isNull() ? QDate() : QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace

std::optional<Rechazo> RevisaFecha(TdmMain &dm, QDate &dia)
{
    // The day is tested as received, before it is moved; without a start of operations this test
    // is passed over.
    if (dm.FechaIniOps.isValid() && dia < dm.FechaIniOps)
        return Rechazo{Presentacion::Mensaje,
                       QStringLiteral("No es posible cerrar Días antes del Inicio de Operaciones.")};
    // dia is also an output: the caller must go on with the moved day, as the check below is made
    // for that one.
    dia = LaboralDesde(dm, dia);
    return yaCalculado(dm, dia, dm.FechaUltCierre);
}

// The checks run in sequence and the first that fails gives the answer, so one refusal may hide
// another until it is solved. No value means that the day may be closed.
std::optional<Rechazo> RevisaControles(TdmMain &dm, const QDate &dia)
{
    const db::Database db = dm.dbMain();
    const QString noPuede = QStringLiteral("No es posible realizar el Cierre del Día\r");
    if (RevisionSellosActiva(dm)) {
        int folio = 0;
        QString tipo;
        if (!dm.VerificaSellos(folio, tipo, dia))
            return Rechazo{Presentacion::AlertaCritica,
                           noPuede +
                               QStringLiteral("porque se detectaron Operaciones\rque no fueron registradas "
                                              "directamente\ren el ") +
                               dm.TituloAplicacion + QStringLiteral("\r\r") + QStringLiteral("Tipo: ") + tipo +
                               QStringLiteral(", Folio: ") + QString::number(folio)};
    }
    // Alert rows of every company, as the regulator's report counts them.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM tRelevan WHERE TipoRelev = ? AND Es24Horas = ? AND "
                                 "Reportada = ? AND FecReporte IS NULL"),
                  {QStringLiteral("I"), v(true), v(true)}, QStringLiteral("tRelevan"))
            .toLongLong() > 0)
        return Rechazo{Presentacion::AlertaCritica,
                       noPuede + QStringLiteral("porque existen Operaciones Inusuales de \"24 Horas\"\rque no han "
                                                "sido Reportadas.")};
    // COALESCE turns a NULL mark into false, so a detection that was never marked blocks the close
    // like one marked as not added.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM tUsrDetecBloq WHERE COALESCE(AgregadoInus, ?) = ?"),
                  {v(false), v(false)}, QStringLiteral("tUsrDetecBloq"))
            .toLongLong() > 0)
        return Rechazo{Presentacion::AlertaCritica,
                       noPuede + QStringLiteral("porque se detectaron Usuarios en las Listas\rde Personas Bloqueadas "
                                                "y/o SDN/OFAC,\rdurante la última actualización,\ry no se ha "
                                                "realizado el registro como Alerta para Dictamen\ry/o como "
                                                "Operación Inusual para el Reporte correspondiente.")};
    struct Divisa
    {
        int numero;
        QString nombre;
    };
    // The list is filled first, so the query over tDivisas has ended before the balances are
    // worked out one by one.
    QList<Divisa> divisas;
    db.forEach(
        QStringLiteral("SELECT NumeroDivisa, Divisa FROM tDivisas WHERE Activa = ? AND Bancos = ? AND "
                       "Modulo = ? ORDER BY NumeroDivisa"),
        {v(true), v(false), v(false)},
        [&](const QSqlQuery &q) {
            divisas.append({q.value(0).toInt(), q.value(1).toString()});
        },
        QStringLiteral("tDivisas"));
    for (const Divisa &d : std::as_const(divisas)) {
        double saldo = 0;
        // A balance of 0 passes and any negative one refuses. The English locale fixes the
        // separators: -1234.5 is shown as -1,234.50.
        if (dm.CalculaSaldoDivisa(d.numero, saldo, dia) && saldo < 0)
            return Rechazo{Presentacion::Notificacion,
                           noPuede + QStringLiteral("porque la Existencia de la Divisa o Moneda:\r\r") + d.nombre +
                               QStringLiteral("\r\r") + QStringLiteral("es Negativa ( ") +
                               QLocale(QLocale::English).toString(saldo, 'f', 2) + QStringLiteral(" )") +
                               QStringLiteral("\r\r") + QStringLiteral("Verifique las Operaciones.")};
    }
    return std::nullopt;
}

Resultado Cierra(TdmMain &dm, const QDate &dia, const Avance &avance)
{
    auto espera = [&](const QString &texto) {
        // Calling an empty std::function throws, so a caller that gives no callback is allowed for
        // here.
        if (avance.espera)
            avance.espera(texto);
    };
    Resultado r;
    // Declared ahead of the transaction, so it is destroyed after it: the tables are given back
    // once the commit or the rollback is done.
    const TablasTrabajo tablas(dm);
    if (!tablas.ok()) {
        DialogService::actual().mensaje(DataMain::MensajeTablaOcupada, TipoMensaje::Advertencia);
        r.estado = Resultado::Ocupado;
        return r;
    }
    const Copias copias(dm);
    const db::Database db = dm.dbMain();
    const QDate siguiente = SiguienteLaboral(dm, dia);
    QElapsedTimer reloj;
    try {
        reloj.start();
        db::Transaction tx(db);
        // Another computer may have closed the day since this one made its checks: looked at
        // again under the work tables' leases, inside the transaction, so only one close runs.
        if (const auto hecho = yaCalculado(dm, dia, ultimoCierreGrabado(dm))) {
            // Nothing in dm has changed yet, so the rollback is enough and Copias is not used.
            tx.rollback();
            r.estado = Resultado::Detenido;
            r.mensaje = hecho->texto;
            return r;
        }
        espera(QStringLiteral("Actualizando info. de la Empresa..."));
        // The old last close becomes the previous one: with 5 and 6 stored, closing day 7 leaves 6
        // and 7. dm gets the same dates at once, so the steps below that receive it see the day as
        // closed.
        escribeFechas(dm, copias.ult, dia);
        dm.FechaAntCierre = copias.ult;
        dm.FechaUltCierre = dia;
        dm.FechaTrabajo = siguiente;
        // Has to be read before the steps below start writing; Graba receives it at the end as the
        // state before the close.
        const HistorialCierre::Filas antes = HistorialCierre::FilasSistema(dm, siguiente);

        CierreDia cierre(dm);
        cierre.Espera = avance.espera;
        QList<int> divisas;
        // The counterpart accounts of the transfer and service companies, pawn and negotiation
        // capital and the article stock are not closed by currency.
        db.forEach(
            QStringLiteral("SELECT NumeroDivisa FROM tDivisas WHERE NumeroDivisa NOT IN (3, 4, 5, 6, 8) "
                           "ORDER BY NumeroDivisa"),
            {}, [&](const QSqlQuery &q) { divisas << q.value(0).toInt(); }, QStringLiteral("tDivisas"));
        int hechas = 0;
        for (const int divisa : std::as_const(divisas)) {
            cierre.ProcesaDivisa(divisa, dia);
            // A stop at any currency drops the whole close: the rollback also takes back the
            // currencies already done.
            if (cierre.Detener) {
                tx.rollback();
                copias.restaura(dm);
                r.estado = Resultado::Detenido;
                r.mensaje = cierre.MensajeDetencion;
                // Leaves the loop rather than the function, so the rate and the folios are still
                // refreshed at the end. The changed estado skips the blocks between.
                break;
            }
            ++hechas;
            // hechas already counts this currency, so the first call gets 1.
            if (avance.trasDivisa)
                avance.trasDivisa(divisa, hechas);
        }
        if (r.estado == Resultado::Cerrado) {
            // These steps take the day as a whole and need every currency done, which is why a
            // stopped loop must not reach them.
            cierre.ProcesaEntradasSalidas(dia);
            cierre.GeneraTraspasosIniciales(dia, siguiente);
            cierre.MarcaProcesados(dia);
            espera(QStringLiteral("Estableciendo Iniciales..."));
            cierre.CierraTotales();
            if (PosicionSQL::GeneraPosicion(dm, dia) == 2) {
                // The tables are held from the start, so this would be a fault: never a close
                // without its position.
                tx.rollback();
                copias.restaura(dm);
                r.estado = Resultado::Ocupado;
            }
        }
        if (r.estado == Resultado::Cerrado) {
            dm.CargaFolios();
            // The totals come from the same cierre object that ran the earlier steps, so it has to
            // live through the whole close.
            cierre.EstableceIniciales(siguiente, cierre.CapitalCaja, cierre.GananciaNeta, QTime::currentTime());
            // The old dates come from copias because dm already holds the new ones. Written before
            // the commit, the history stands or falls with the close.
            HistorialCierre::Graba(dm, dia, copias.ult, copias.ant, siguiente, antes);
            tx.commit();
            r.siguiente = siguiente;
            r.msTransaccion = reloj.elapsed();
            qInfo().noquote() << "Cierre del día" << corta(dia) << "grabado en" << r.msTransaccion << "ms";
        }
    } catch (...) {
        // The tx object is already gone when this handler runs. The dates go back first, so the
        // two refreshes work with the restored dm, and the same exception then goes on to the
        // caller.
        copias.restaura(dm);
        dm.ActualizaTipoCambioOficial();
        dm.CargaFolios();
        throw;
    }
    // The rate and the central copy once the outcome is known, outside the transaction.
    dm.ActualizaTipoCambioOficial();
    // Only a committed close gets its central copy; a stopped or busy one goes straight to the
    // folios.
    if (r.estado == Resultado::Cerrado)
        PosicionSQL::GrabaPosicionCentral(dm, dia);
    dm.CargaFolios();
    return r;
}

bool RecordatorioListas(const TdmMain &dm)
{
    const QDate ultima = QDate::fromString(dm.Pref.FecActLstBloq, QStringLiteral("dd/MM/yyyy"));
    // The measure is the last close, not today: with an update on day 1, a close of day 8 gives no
    // reminder and one of day 9 does. A preference that is not a dd/MM/yyyy date gives none
    // either.
    return ultima.isValid() && dm.FechaUltCierre.isValid() && ultima.addDays(7) < dm.FechaUltCierre;
}

} // namespace CierreDelDia
