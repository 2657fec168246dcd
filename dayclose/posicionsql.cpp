#include "dayclose/posicionsql.h"

#include "core/centralsql.h"
#include "core/consultas.h"
#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "core/operacionesperiodo.h"

#include <QDebug>
#include <QSqlQuery>

namespace PosicionSQL {

namespace {

const QString kPosicion = QStringLiteral("tPosicion");
// The thirteen values of a position row, in the order of both tables.
const QStringList kValores{"Inicial", "EqInicial", "Entradas", "EqEnts",      "Salidas",  "EqSals", "Existencia",
                           "EqExist", "Promedio",  "Utilidad", "UtilInicial", "Ingresos", "Egresos"};

QVariant v(const QVariant &valor)
{
    return db::toStorageUntyped(valor);
}

// Statements already waiting for the server: what this routine sends must go behind them.
bool hayEnCola(TdmMain &dm)
{
    try {
        return dm.dbMain()
                   .scalar(QStringLiteral("SELECT COUNT(*) FROM tNoEnvSQL"), {}, QStringLiteral("tNoEnvSQL"))
                   .toLongLong() > 0;
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se leyó la cola de re-envío:" << e.message();
        return true;
    }
}

// Runs the statement at the server, or queues it: at once while the queue holds anything, and
// when the server cannot be reached or refuses it. True when the server took it.
bool envia(TdmMain &dm, const central::Sentencia &localiza, const central::Sentencia &sentencia, const QString &valores,
           const QString &progreso)
{
    bool enviado = false;
    if (!hayEnCola(dm) && dm.ConectaBDCentral(true)) {
        DataMain::escribeProgreso(progreso);
        enviado = Consultas::EjecutaConsultaSQLMain(sentencia.texto + valores, sentencia.parametros, kPosicion);
        if (!enviado)
            dm.CierraBDCentral();
    }
    if (!enviado)
        dm.EncolaReenvio(localiza, sentencia, 0, valores);
    return enviado;
}

// Before anything new goes, what waits is given its chance, so a long outage does not leave
// every later position behind an old one.
void reenviaPrimero(TdmMain &dm)
{
    if (hayEnCola(dm))
        dm.ReenviaPendientes();
}

} // namespace

int FechaCentral(const QDate &fecha)
{
    return fecha.year() * 10000 + fecha.month() * 100 + fecha.day();
}

int GeneraPosicion(TdmMain &dm, const QDate &fecha)
{
    const int r = dm.GeneraTotalesDivisas(false, QString(), fecha, false);
    if (r == 2)
        return r;
    GrabaPosicionLocal(dm, fecha);
    return r;
}

void GrabaPosicionLocal(TdmMain &dm, const QDate &fecha)
{
    const db::Database db = dm.dbMain();
    BorraPosicionLocal(dm, fecha);
    const QString columnas = QStringLiteral("Fecha, NumEmp, NumeroDivisa, ") + kValores.join(QStringLiteral(", "));
    // The work table holds the date's rows of the company that built them.
    db.exec(QStringLiteral("INSERT INTO tPosicion (%1) SELECT %1 FROM tTempPosicion WHERE NumEmp = ? AND Fecha = ?")
                .arg(columnas),
            {dm.EmpresaActiva, v(fecha)}, kPosicion);
}

void BorraPosicionLocal(TdmMain &dm, const QDate &fecha)
{
    dm.dbMain().exec(QStringLiteral("DELETE FROM tPosicion WHERE NumEmp = ? AND Fecha = ?"),
                     {dm.EmpresaActiva, v(fecha)}, kPosicion);
}

bool BorraPosicionCentral(TdmMain &dm, const QDate &fecha)
{
    return envia(dm, {},
                 {QStringLiteral("DELETE FROM tPosicion WHERE NumSucursal = ? AND Fecha = ?"),
                  {dm.EmpresaActiva, FechaCentral(fecha)}},
                 QString(), QStringLiteral("Modificando Posicion de BD Central..."));
}

bool InsertaPosicionCentral(TdmMain &dm, const QDate &fecha, int divisa)
{
    const int y = FechaCentral(fecha);
    QVariantList valores;
    try {
        dm.dbMain().forEach(
            QStringLiteral("SELECT %1 FROM tPosicion WHERE NumEmp = ? AND NumeroDivisa = ? AND Fecha = ?")
                .arg(kValores.join(QStringLiteral(", "))),
            {dm.EmpresaActiva, divisa, v(fecha)},
            [&](const QSqlQuery &q) {
                for (int i = 0; i < kValores.size(); ++i)
                    valores << QVariant(q.value(i).toDouble());
            },
            kPosicion);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kPosicion);
        return false;
    }
    if (valores.isEmpty())
        return true; // nothing to send for a currency without a local row
    const central::Sentencia localiza{
        QStringLiteral("SELECT NumeroDivisa FROM tPosicion WHERE NumSucursal = ? AND NumeroDivisa = ? AND Fecha = ?"),
        {dm.EmpresaActiva, divisa, y}};
    QStringList marcas;
    for (int i = 0; i < kValores.size() + 3; ++i)
        marcas << QStringLiteral("?");
    const central::Sentencia inserta{QStringLiteral("INSERT INTO tPosicion (Fecha, NumSucursal, NumeroDivisa, %1)")
                                         .arg(kValores.join(QStringLiteral(", "))),
                                     QVariantList{y, dm.EmpresaActiva, divisa} + valores};
    return envia(dm, localiza, inserta, QStringLiteral(" VALUES (%1)").arg(marcas.join(QStringLiteral(", "))),
                 QStringLiteral("Grabando Posicion de BD Central..."));
}

bool GrabaPosicionCentral(TdmMain &dm, const QDate &fecha)
{
    if (dm.Pref.UseSQL != 1)
        return true;
    QList<int> divisas;
    try {
        dm.dbMain().forEach(
            QStringLiteral("SELECT NumeroDivisa FROM tPosicion WHERE NumEmp = ? AND Fecha = ? ORDER BY NumeroDivisa"),
            {dm.EmpresaActiva, v(fecha)}, [&](const QSqlQuery &q) { divisas << q.value(0).toInt(); }, kPosicion);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kPosicion);
        return false;
    }
    reenviaPrimero(dm);
    bool todo = BorraPosicionCentral(dm, fecha);
    for (const int divisa : divisas)
        todo = InsertaPosicionCentral(dm, fecha, divisa) && todo;
    if (!todo)
        dm.AvisaSinConexionCentral();
    return todo;
}

bool BorraPosicion(TdmMain &dm, const QDate &fecha)
{
    if (dm.Pref.UseSQL != 1)
        return true;
    reenviaPrimero(dm);
    const bool r = BorraPosicionCentral(dm, fecha);
    if (!r)
        dm.AvisaSinConexionCentral();
    return r;
}

} // namespace PosicionSQL
