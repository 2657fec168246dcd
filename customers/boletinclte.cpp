/*
 * Keeps the house's black list in tBoletin and turns a customer's profile and risk columns into
 * the texts that are shown. The list side checks for a name and appends a row: number and row go
 * in one transaction, and the journal line comes after the commit. The text side is mostly small
 * pure functions; Perfiles runs one query and passes each row through them to build a line of
 * strings. The rest are single lookups on the main database, and nothing is kept between calls.
 */
#include "customers/boletinclte.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "customers/perfilinicial.h"

#include <QLocale>
#include <QSqlQuery>
#include <QtDebug>

namespace BoletinClte {

namespace {

const QString kTabla = QStringLiteral("tBoletin");

} // namespace

bool YaBoletinado(const QString &nombre)
{
    // Both sides go through UPPER in the database, so "Ana Ruiz" matches "ANA RUIZ". Spaces still
    // count, and one row is enough for true.
    return dmMain()
               ->dbMain()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM tBoletin WHERE UPPER(Nombre) = UPPER(?)"), {nombre}, kTabla)
               .toInt() > 0;
}

qint64 Agrega(TdmMain &dm, const QString &nombre, const QString &rfc, const QString &ident, const QString &motivo,
              const QString &usuario)
{
    const db::Database base = dm.dbMain();
    db::Dataset boletin(base, esquema::tabla(db::names::Main, kTabla));
    boletin.open();
    qint64 numero = 0;
    {
        // Leaving this block by an exception skips the commit, so neither the row nor its number
        // stays.
        db::Transaction t(base);
        boletin.append();
        boletin.setValue(QStringLiteral("Nombre"), nombre);
        boletin.setValue(QStringLiteral("RFC"), rfc);
        boletin.setValue(QStringLiteral("Ident"), ident);
        boletin.setValue(QStringLiteral("Motivo"), motivo);
        // The number is drawn while posting, inside the transaction, so the four fields must be
        // set before this call.
        numero = db::postWithNextNumber(boletin, QStringLiteral("NoBoletin"));
        t.commit();
    }
    // The journal follows the posted row; a line that cannot be written leaves the row.
    if (!dm.GrabaBitacora(boletin, 0, usuario))
        qWarning().noquote() << "No se pudo escribir en la bitácora el boletinado" << numero;
    return numero;
}

} // namespace BoletinClte

namespace TextosRiesgo {

QString MesAno(bool esInicial, const QDate &fecha)
{
    static const char *meses[12] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
    if (esInicial)
        return QStringLiteral("Perfil Inicial");
    // An invalid QDate has month 0, which would index meses at -1 below.
    if (!fecha.isValid())
        return {};
    // The names are fixed here, so the text does not follow the station's language: December 2023
    // takes index 11 and gives "Dic-2023".
    return QString::fromLatin1(meses[fecha.month() - 1]) + u'-' + QString::number(fecha.year());
}

QString InstMonCom(const std::array<int, 7> &cuentas)
{
    const int n = PerfilInicial::InstrumentoComun(cuentas);
    // A result of 3 becomes "03". Zero means no instrument had operations and gives an empty text.
    return n == 0 ? QString() : QStringLiteral("0") + QString::number(n);
}

QString TipoOpMCTxt(const QString &tipo)
{
    if (tipo == QStringLiteral("B"))
        return QStringLiteral("Ambas");
    if (tipo == QStringLiteral("C"))
        return QStringLiteral("Compra");
    if (tipo == QStringLiteral("V"))
        return QStringLiteral("Venta");
    return {};
}

QString TextoPuntaje(double puntaje, const QDate &hoy)
{
    // One day before the first of the month is the end of the previous one, whatever its length:
    // 15/03/2024 gives 29/02/2024, and a day in January gives 31 December of the year before.
    const QDate fin = QDate(hoy.year(), hoy.month(), 1).addDays(-1);
    // The 'g' format drops trailing zeros and keeps six significant digits, so 2.50 shows as
    // "2.5".
    return QString::number(puntaje, 'g') + QStringLiteral(", Al ") + fin.toString(QStringLiteral("dd/MM/yyyy"));
}

QList<QStringList> Perfiles(int numEmp, const QString &claveCliente)
{
    // A fixed locale keeps the amounts alike on every station: 1234.5 shows as "1,234.50".
    const QLocale montos(QLocale::English, QLocale::UnitedStates);
    QList<QStringList> filas;
    dmMain()->dbMain().forEach(
        QStringLiteral("SELECT EsInicial, Fecha, NumOps, MontoAcEqDll, PromedioDlls, NivelTrans, InstMon01, InstMon02, "
                       "InstMon03, InstMon04, InstMon05, InstMon06, InstMon07, TipoMComun FROM tPerfilCltes WHERE "
                       "NumEmp = ? AND ClaveCliente = ? ORDER BY Fecha"),
        {numEmp, claveCliente},
        [&](const QSqlQuery &q) {
            std::array<int, 7> cuentas{};
            // InstMon01 to InstMon07 are columns 6 to 12 of the SELECT and TipoMComun is 13; a
            // column added before them shifts these positions.
            for (int i = 0; i < 7; ++i)
                cuentas[size_t(i)] = q.value(6 + i).toInt();
            // The order must match Encabezados, which names the seven columns.
            filas << QStringList{MesAno(q.value(0).toBool(), q.value(1).toDate()),
                                 QString::number(q.value(2).toInt()),
                                 montos.toString(q.value(3).toDouble(), 'f', 2),
                                 montos.toString(q.value(4).toDouble(), 'f', 2),
                                 QString::number(q.value(5).toInt()),
                                 InstMonCom(cuentas),
                                 TipoOpMCTxt(q.value(13).toString())};
        },
        QStringLiteral("tPerfilCltes"));
    return filas;
}

RiesgoCliente LeeRiesgo(int numEmp, const QString &claveCliente)
{
    // When the customer is not found the callback does not run and the defaults stay: no risk
    // flags and an empty activity. The LEFT JOINs keep a customer without sector or country; those
    // nulls read as false or empty.
    RiesgoCliente r;
    dmMain()->dbMain().forEach(
        QStringLiteral("SELECT s.AltoRiesgo, p.AltoRiesgo, c.PersonaMoral, s.ClaveActividad FROM tCliente c LEFT JOIN "
                       "tSector s ON s.ClaveSector = c.ClaveSector LEFT JOIN tPaises p ON p.ClavePais = "
                       "c.ClaveNacion WHERE c.NumEmp = ? AND c.ClaveCliente = ?"),
        {numEmp, claveCliente},
        [&](const QSqlQuery &q) {
            r.SectorRiesgo = q.value(0).toBool();
            r.PaisRiesgo = q.value(1).toBool();
            r.PersonaMoral = q.value(2).toBool();
            r.ClaveActividad = q.value(3).toString();
        },
        QStringLiteral("tCliente"));
    return r;
}

QString TextoSectorRiesgo(bool sectorRiesgo)
{
    return sectorRiesgo ? QStringLiteral("Actividad Considerada de Alto Riesgo")
                        : QStringLiteral("Actividad Considerada de Bajo Riesgo");
}

QString ComentariosNivel(const QString &claveNivel)
{
    if (claveNivel.isEmpty())
        return {};
    return dmMain()
        ->dbMain()
        .scalar(QStringLiteral("SELECT Comentarios FROM tNivRiesgo WHERE ClaveNivel = ?"), {claveNivel},
                QStringLiteral("tNivRiesgo"))
        .toString();
}

QString TextoListas(bool aparece, const QString &motivo, bool conQeQ)
{
    if (aparece)
        return QStringLiteral("Aparece en las listas: ") + motivo;
    // conQeQ only changes the ending, and only for a customer who is not listed.
    return QStringLiteral("No aparece en las listas de Personas Bloqueadas, SDN/OFAC,") +
           (conQeQ ? QStringLiteral(" PEPS, etc.") : QStringLiteral(" etc."));
}

QString EstadoDeCiudad(const QString &claveCiudad)
{
    return dmMain()
        ->dbMain()
        .scalar(QStringLiteral("SELECT ClaveEstado FROM tCiudad WHERE ClaveCiudad = ?"), {claveCiudad},
                QStringLiteral("tCiudad"))
        .toString();
}

} // namespace TextosRiesgo
