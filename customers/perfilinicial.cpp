/*
 * Reads and writes the tPerfilCltes row that holds a customer's declared initial profile, and
 * derives the values that go with it. Lee gives what is stored, if anything; NivelTransaccional,
 * which takes the activity key ClaveActividad looks up, and FechaInicial give a level and a date
 * of the kind Graba takes as arguments. Graba then updates, inserts or replaces in one
 * transaction, according to the existing profile it is handed.
 */
#include "customers/perfilinicial.h"

#include "core/datamain.h"
#include "core/db/primerafila.h"
#include "core/db/transaction.h"
#include "core/serviciospld.h"

namespace PerfilInicial {

namespace {

const QString kTabla = QStringLiteral("tPerfilCltes");

} // namespace

// mejor is the instrument's number, not an index, so that 0 can mean none; hence the comparison
// looks at mejor - 1.
int InstrumentoComun(const std::array<int, 7> &cuentas)
{
    int mejor = 0;
    for (int i = 0; i < 7; ++i)
        if (cuentas[size_t(i)] > 0 && (mejor == 0 || cuentas[size_t(i)] > cuentas[size_t(mejor - 1)]))
            mejor = i + 1;
    return mejor;
}

std::optional<Existente> Lee(int numEmp, const QString &claveCliente)
{
    const auto f = db::primeraFila(
        dmMain()->dbMain(),
        QStringLiteral("SELECT EsInicial, Sistema, Fecha, TipoMComun, NumOps, MontoAcEqDll, PromedioDlls, InstMon01, "
                       "InstMon02, InstMon03, InstMon04, InstMon05, InstMon06, InstMon07, OrigenActiv, OrigenRecs, "
                       "DestinoActiv, DestinoRecs FROM tPerfilCltes WHERE NumEmp = ? AND ClaveCliente = ? ORDER BY "
                       "Fecha LIMIT 1"),
        {numEmp, claveCliente}, kTabla);
    // Only the earliest row is examined: if it is not marked initial the result is nullopt, even
    // when a later row is.
    if (!f || !(*f)[0].toBool())
        return std::nullopt;
    Existente e;
    e.Sistema = (*f)[1].toBool();
    e.Fecha = (*f)[2].toDate();
    Datos &d = e.datos;
    const QString tipo = (*f)[3].toString();
    if (tipo == QStringLiteral("C") || tipo == QStringLiteral("V") || tipo == QStringLiteral("B"))
        d.TipoMComun = tipo.at(0);
    d.NumOps = (*f)[4].toInt();
    d.MontoAcEqDll = (*f)[5].toDouble();
    d.PromedioDlls = (*f)[6].toDouble();
    std::array<int, 7> cuentas{};
    for (int i = 0; i < 7; ++i)
        cuentas[size_t(i)] = (*f)[7 + i].toInt();
    const int inst = InstrumentoComun(cuentas);
    // The capture has five instruments, so 6, 7 or none falls back to 1: counts {0, 0, 0, 0, 0, 4,
    // 1} give 6 and are returned as 1.
    d.Instrumento = inst >= 1 && inst <= 5 ? inst : 1;
    d.OrigenElegido = d.DestinoElegido = true;
    d.OrigenActiv = (*f)[14].toBool();
    d.OrigenRecs = (*f)[15].toString();
    d.DestinoActiv = (*f)[16].toBool();
    d.DestinoRecs = (*f)[17].toString();
    return e;
}

short NivelTransaccional(TdmMain &dm, int numOps, double montoMaximo, const QString &claveActividad)
{
    if (numOps < 2)
        return 0;
    const bool casa = claveActividad == QStringLiteral("9503005") || claveActividad == QStringLiteral("6999992");
    return ServiciosPLD::actual().DameNivelTransaccional(dm, casa, montoMaximo);
}

QString ClaveActividad(int numEmp, const QString &claveCliente)
{
    return dmMain()
        ->dbMain()
        .scalar(QStringLiteral("SELECT s.ClaveActividad FROM tCliente c JOIN tSector s ON s.ClaveSector = "
                               "c.ClaveSector WHERE c.NumEmp = ? AND c.ClaveCliente = ?"),
                {numEmp, claveCliente}, QStringLiteral("tSector"))
        .toString();
}

// A start on 15 March 2024 gives 29 February 2024, ahead of the month-end rows from the start
// onwards, which lets Lee find this row by taking the earliest. An invalid start falls back to
// today's date.
QDate FechaInicial(const QDate &fechaIniOps)
{
    const QDate base = fechaIniOps.isValid() ? fechaIniOps : QDate::currentDate();
    return QDate(base.year(), base.month(), 1).addDays(-1);
}

void Graba(const db::Database &db, int numEmp, const QString &claveCliente, const Datos &d, short nivelTrans,
           const std::optional<Existente> &existente, bool reemplazaSistema, const QDate &fechaNueva, const QDate &hoy)
{
    const bool compra = d.TipoMComun == u'C' || d.TipoMComun == u'B';
    const bool venta = d.TipoMComun == u'V' || d.TipoMComun == u'B';
    // Values are bound by position, in the order of columnas below. The declared kind becomes
    // counts of 1 or 0, with B setting both NumComps and NumVents, and the chosen instrument gets
    // the single 1 among its seven columns.
    QVariantList valores{QString(d.TipoMComun),
                         compra ? 1 : 0,
                         venta ? 1 : 0,
                         d.NumOps,
                         d.MontoAcEqDll,
                         d.PromedioDlls,
                         0.0,
                         0.0,
                         nivelTrans};
    for (int i = 1; i <= 7; ++i)
        valores << (d.Instrumento == i ? 1 : 0);
    // Typed text is dropped when the activity is the source. Sistema goes in as false, so a later
    // call with reemplazaSistema updates this row instead of replacing it.
    valores << true << hoy << d.OrigenActiv << (d.OrigenActiv ? QString() : d.OrigenRecs) << d.DestinoActiv
            << (d.DestinoActiv ? QString() : d.DestinoRecs) << false;

    db::Transaction t(db);
    // A system-made row is updated in place unless reemplazaSistema is set; then it is deleted and
    // the new row takes fechaNueva, not the old date.
    const bool edita = existente && !(reemplazaSistema && existente->Sistema);
    if (existente && !edita)
        db.exec(QStringLiteral("DELETE FROM tPerfilCltes WHERE NumEmp = ? AND ClaveCliente = ? AND Fecha = ?"),
                {numEmp, claveCliente, existente->Fecha}, kTabla);
    static const QString columnas = QStringLiteral(
        "TipoMComun, NumComps, NumVents, NumOps, MontoAcEqDll, PromedioDlls, MontoAcumMN, PromedioMN, NivelTrans, "
        "InstMon01, InstMon02, InstMon03, InstMon04, InstMon05, InstMon06, InstMon07, EsInicial, FecUltActPI, "
        "OrigenActiv, OrigenRecs, DestinoActiv, DestinoRecs, Sistema");
    if (edita) {
        QString asignaciones = columnas;
        // Each comma becomes " = ?,", and the last column gets its mark from the statement: "A, B"
        // ends as "A = ?, B = ?".
        asignaciones.replace(QStringLiteral(","), QStringLiteral(" = ?,"));
        db.exec(QStringLiteral("UPDATE tPerfilCltes SET %1 = ? WHERE NumEmp = ? AND ClaveCliente = ? AND Fecha = ?")
                    .arg(asignaciones),
                valores << numEmp << claveCliente << existente->Fecha, kTabla);
    } else {
        db.exec(QStringLiteral("INSERT INTO tPerfilCltes (NumEmp, ClaveCliente, Fecha, %1) VALUES (?, ?, ?%2)")
                    .arg(columnas, QStringLiteral(", ?").repeated(int(valores.size()))),
                QVariantList{numEmp, claveCliente, fechaNueva} << valores, kTabla);
    }
    t.commit();
}

} // namespace PerfilInicial
