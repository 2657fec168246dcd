/*
 * Reads the alerts of a date range and writes them as CSV: a heading, then a line per alert, or
 * one sentence when there are none and the user accepts a blank file. Consulta and Filtro feed the
 * on-screen list, while Lee runs a fuller query of its own for the file, so a change to the
 * conditions of one has to be made in the other or the file will not match the list. Exporta
 * drives the rest: it reads, asks, writes the lines with the identifier obtained from IdUsuario,
 * and commits. Nothing is kept between calls.
 */
#include "compliance/reports/exportaalertas.h"

#include "common/dialogservice.h"
#include "common/inifile.h"
#include "compliance/reports/apoyoexportacion.h"
#include "compliance/screening/instrumentos.h"
#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "core/idusuario.h"
#include "customers/apoyolistados.h"
#include "platform/rutas.h"
#include "shell/apoyodialogos.h"
#include "shell/carpetaexportacion.h"

#include <QDir>
#include <QSaveFile>
#include <QSqlQuery>
#include <QtDebug>

namespace ExportaAlertas {

namespace {

const QString kRelevan = QStringLiteral("tRelevan");

QString fecha(const QDate &d)
{
    // An invalid date becomes an empty field, so the columns after it keep their place.
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QDate fechaDe(const QVariant &v)
{
    return db::fromStorage(db::FieldType::Date, v).toDate();
}

// SQL for the full name. Each part passes through COALESCE because joining a NULL with || makes
// the whole result NULL. The space is added only with a surname that exists: "Ana", no first
// surname and "Ruiz" give "Ana Ruiz" with a single space. An alert without a customer row gives an
// empty name.
const QString kNombre = QStringLiteral(
    "COALESCE(c.Nombre, '') || CASE WHEN COALESCE(c.ApellidoPaterno, '') <> '' THEN ' ' || c.ApellidoPaterno ELSE "
    "'' END || CASE WHEN COALESCE(c.ApellidoMaterno, '') <> '' THEN ' ' || c.ApellidoMaterno ELSE '' END");

} // namespace

QString NombreArchivo(int empresa, const QDate &primero, const QDate &ultimo)
{
    // Year first, so names of the same company sort by date. Company 3 with the range 1 to 31
    // January 2024 gives BD_Alertas_3_20240101_20240131.csv.
    return QStringLiteral("BD_Alertas_%1_%2_%3.csv")
        .arg(empresa)
        .arg(primero.toString(QStringLiteral("yyyyMMdd")), ultimo.toString(QStringLiteral("yyyyMMdd")));
}

db::Filter Filtro(const QDate &primero, const QDate &ultimo)
{
    // The range is tested on Fecha, the operation's date, not on FechaDetec: an alert detected in
    // February for a January operation belongs to January. Lee writes these same conditions in its
    // WHERE.
    return db::Filter::between(QStringLiteral("Fecha"), primero, ultimo) &&
           db::Filter::eq(QStringLiteral("TipoRelev"), QStringLiteral("I")) &&
           db::Filter::eq(QStringLiteral("EliminXAnt"), false);
}

db::QueryDef Consulta()
{
    using db::ColumnDef;
    using db::FieldType;
    db::QueryDef q;
    // The LEFT JOINs keep alerts whose customer or currency row is missing. TipoRelev and
    // EliminXAnt are selected because Filtro names them, although the window does not show them.
    // FechaDetec falls back to the operation's date when it was not recorded.
    q.sql = QStringLiteral("SELECT r.NoRelevan, r.NumEmp, r.ClaveCliente, ") + kNombre +
            QStringLiteral(" AS NomComp, COALESCE(r.FechaDetec, r.Fecha) AS FechaDetec, r.Fecha, r.Cantidad, "
                           "d.Divisa, r.Observaciones, r.Motivo, r.TipoRelev, r.EliminXAnt FROM tRelevan r LEFT JOIN "
                           "tCliente c ON c.NumEmp = r.NumEmp AND c.ClaveCliente = r.ClaveCliente LEFT JOIN tDivisas "
                           "d ON d.NumeroDivisa = r.NumeroDivisa");
    q.keyColumns = {QStringLiteral("NoRelevan")};
    q.columnTypes = {ColumnDef::of(QStringLiteral("NoRelevan"), FieldType::Integer),
                     ColumnDef::of(QStringLiteral("FechaDetec"), FieldType::Date),
                     ColumnDef::of(QStringLiteral("Fecha"), FieldType::Date),
                     ColumnDef::of(QStringLiteral("Cantidad"), FieldType::Double),
                     ColumnDef::of(QStringLiteral("EliminXAnt"), FieldType::Boolean)};
    q.tableForErrors = kRelevan;
    return q;
}

// Returns the alerts in NoRelevan order, both end dates included. The values are read by position,
// so a column inserted in the middle of the SELECT shifts the indexes after it.
QList<Alerta> Lee(TdmMain &dm, const QDate &primero, const QDate &ultimo)
{
    QList<Alerta> r;
    dm.dbMain().forEach(
        QStringLiteral("SELECT r.NoRelevan, r.NumEmp, r.Sistema, r.ClaveCliente, c.ClaveCliente, c.PersonaMoral, "
                       "c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, c.RFC, c.Ident, c.ClaveId, c.GblPersonId, "
                       "s.PermiteVtasGde, COALESCE(r.FechaDetec, r.Fecha), r.Fecha, r.Observaciones, r.Motivo, "
                       "r.Cantidad, r.NumeroDivisa, d.Divisa, g.InstMonet FROM tRelevan r LEFT JOIN tCliente c ON "
                       "c.NumEmp = r.NumEmp AND c.ClaveCliente = r.ClaveCliente LEFT JOIN tSector s ON s.ClaveSector "
                       "= c.ClaveSector LEFT JOIN tDivisas d ON d.NumeroDivisa = r.NumeroDivisa LEFT JOIN tGrupos g "
                       "ON g.ClaveGrupo = d.ClaveGrupo WHERE r.Fecha >= ? AND r.Fecha <= ? AND r.TipoRelev = ? AND "
                       "r.EliminXAnt = ? ORDER BY r.NoRelevan"),
        {db::toStorageUntyped(primero), db::toStorageUntyped(ultimo), QStringLiteral("I"), db::toStorageUntyped(false)},
        [&](const QSqlQuery &q) {
            Alerta a;
            a.NoRelevan = q.value(0).toInt();
            a.NumEmp = q.value(1).toInt();
            a.Sistema = q.value(2).toInt() != 0;
            a.ClaveCliente = q.value(3).toString();
            // The customer's own key is selected beside the alert's just for this: it is NULL when
            // the join found no customer. The fields taken from that row are then empty, zero or
            // false.
            a.ClienteEncontrado = !q.value(4).isNull();
            a.PersonaMoral = q.value(5).toInt() != 0;
            a.Nombre = q.value(6).toString();
            a.ApellidoPaterno = q.value(7).toString();
            a.ApellidoMaterno = q.value(8).toString();
            a.RFC = q.value(9).toString();
            a.Ident = q.value(10).toString();
            a.ClaveId = q.value(11).toString();
            a.GblPersonId = q.value(12).toInt();
            a.PermiteVtasGde = q.value(13).toInt() != 0;
            a.FechaDetec = fechaDe(q.value(14));
            a.Fecha = fechaDe(q.value(15));
            a.Observaciones = q.value(16).toString();
            a.Motivo = q.value(17).toString();
            a.Cantidad = q.value(18).toDouble();
            a.NumeroDivisa = q.value(19).toInt();
            a.Divisa = q.value(20).toString();
            // Holds the raw InstMonet of the currency's group until the loop below replaces it
            // with the instrument's name.
            a.Instrumento = q.value(21).toString();
            r << a;
        },
        kRelevan);
    // The instrument's name once the query is done: its lookup reads the currencies again.
    for (Alerta &a : r) {
        QString nombre, codigo;
        // Fills both strings, but the code is dropped: the file carries the name alone.
        Instrumentos::DameInstrumentoMonetario(dm, a.Instrumento, a.NumeroDivisa, QString(), nombre, codigo);
        a.Instrumento = nombre;
    }
    return r;
}

QString IdUsuario(TdmMain &dm, const Alerta &a)
{
    // The three conditions must hold together. A customer that was found but has GblPersonId 0
    // still goes on to Central; an alert with no customer row is identified by its own
    // ClaveCliente instead.
    if (dm.Pref.UseSQL == 1 && a.GblPersonId < 1 && !a.ClienteEncontrado)
        return a.ClaveCliente; // no customer row to register
    return ::IdUsuario::Central(dm, {a.NumEmp, a.ClaveCliente, a.Nombre, a.ApellidoPaterno, a.ApellidoMaterno, a.Ident,
                                     a.ClaveId, a.RFC, a.PersonaMoral, a.GblPersonId});
}

QByteArray LineaEncabezado()
{
    // Fifteen headings, whose order LineaAlerta has to follow: the two are matched by position
    // alone, so a column added or moved here must be added or moved there.
    return apoyoexportacion::Linea({QStringLiteral("Medio"), QStringLiteral("Apellido Paterno"),
                                    QStringLiteral("Apellido Materno"), QStringLiteral("Nombre(s)"),
                                    QStringLiteral("Razón Social"), QStringLiteral("Es Proveedor (Sí/No)"),
                                    QStringLiteral("Id Usuario/Proveedor"), QStringLiteral("Fecha Generación"),
                                    QStringLiteral("Motivo Alerta"), QStringLiteral("Monto"), QStringLiteral("Moneda"),
                                    QStringLiteral("Instrumento Monetario"), QStringLiteral("Fecha Operación"),
                                    QStringLiteral("Resultado Dictamen"), QStringLiteral("No. Interno Referencia")});
}

QByteArray LineaAlerta(const Alerta &a, const QString &idUsuario)
{
    const bool moral = a.PersonaMoral;
    // A company puts its name under "Razón Social" and leaves the three personal name columns
    // empty; a person does the reverse. Field names and headings do not always agree:
    // Observaciones goes under "Motivo Alerta" and Motivo under "Resultado Dictamen". The amount
    // has two decimals and no thousands separator, so 1234.5 is written as 1234.50.
    return apoyoexportacion::Linea({a.Sistema ? QStringLiteral("Sistema") : QStringLiteral("Empleado"),
                                    moral ? QString() : a.ApellidoPaterno, moral ? QString() : a.ApellidoMaterno,
                                    moral ? QString() : a.Nombre, moral ? a.Nombre : QString(),
                                    a.PermiteVtasGde ? QStringLiteral("Sí") : QStringLiteral("No"), idUsuario,
                                    fecha(a.FechaDetec), a.Observaciones, QString::asprintf("%.2f", a.Cantidad),
                                    a.Divisa, a.Instrumento, fecha(a.Fecha), a.Motivo, QString::number(a.NoRelevan)});
}

QByteArray LineaEnBlanco(const QDate &primero, const QDate &ultimo)
{
    // A single field instead of fifteen, since the line is a sentence to be read and not an alert.
    return apoyoexportacion::Linea({QStringLiteral("No se presentaron Alertas en el período del ") + fecha(primero) +
                                    QStringLiteral(" al ") + fecha(ultimo)});
}

// One confirmation is asked before writing: whether to write a blank file when there are no
// alerts, or whether to go on with the shown path when there are. Declining gives SinAlertas or
// NoExportado with the disk untouched. Database errors from reading or from IdUsuario pass to the
// caller as exceptions.
Resultado Exporta(TdmMain &dm, const QString &carpeta, const QString &nombre, const QDate &primero, const QDate &ultimo,
                  const std::function<void(const QString &)> &abreCarpeta)
{
    DialogService &d = DialogService::actual();
    const QList<Alerta> alertas = Lee(dm, primero, ultimo);
    const bool enBlanco = alertas.isEmpty();
    if (enBlanco && !d.confirma(QStringLiteral("No existen registros a considerar,\rpara Exportar.\r\r¿Desea "
                                               "presentarla en blanco?")))
        return Resultado::SinAlertas;
    const QString ruta = QDir(carpeta).filePath(nombre);
    if (!enBlanco && !d.confirma(QStringLiteral("Se exportará las Alertas al archivo: \r") + ruta +
                                 QStringLiteral("\r\r¿Desea realizar el Proceso?")))
        return Resultado::NoExportado;
    // Written aside and put in place at the end: a failure leaves the earlier file as it was.
    QSaveFile archivo(ruta);
    // Shared by the two places where the file can fail, before writing and at the final commit, so
    // both give the same warning and result.
    const auto noCreado = [&] {
        apoyo::advierte(QStringLiteral("No es posible crear el Archivo\rpara exportar la información.\r\rSeleccione "
                                       "otra Carpeta y/o otro Nombre."));
        return Resultado::NoCreado;
    };
    // The folder is created first because QSaveFile does not create missing ones; mkpath also
    // succeeds when the folder already exists.
    if (!QDir().mkpath(carpeta) || !archivo.open(QIODevice::WriteOnly))
        return noCreado();
    apoyolistados::progreso(dm, QStringLiteral("Preparando Información..."));
    // The results of the writes are not tested one by one: QSaveFile remembers a write error and
    // commit then returns false.
    archivo.write(LineaEncabezado());
    if (enBlanco) {
        archivo.write(LineaEnBlanco(primero, ultimo));
    } else {
        try {
            for (const Alerta &a : alertas) {
                apoyolistados::progreso(dm,
                                        QStringLiteral("Agregando la Alerta: ") + QString::number(a.NoRelevan) +
                                            QStringLiteral(", Usuario: ") +
                                            TdmMain::UneNombreCompleto(a.Nombre, a.ApellidoPaterno, a.ApellidoMaterno) +
                                            QStringLiteral("..."));
                // The identifier is looked up while the file is being written, so a database error
                // can arrive with some lines already out; the handler below deals with that.
                archivo.write(LineaAlerta(a, IdUsuario(dm, a)));
            }
        } catch (...) {
            // Discards what was written aside and closes the progress display before the error
            // goes on to the caller.
            archivo.cancelWriting();
            apoyolistados::cierraProgreso(dm);
            throw;
        }
    }
    // Closed before commit, so that neither the failure warning nor the final messages appear with
    // the progress still showing.
    apoyolistados::cierraProgreso(dm);
    if (!archivo.commit())
        return noCreado();
    // Success is announced only after the commit. The blank file gets a plain message, without the
    // offer to open the folder that follows a normal export.
    if (enBlanco) {
        d.mensaje(QStringLiteral("El archivo se generó indicando que\rno se presentaron Alertas en el período."));
        return Resultado::EnBlanco;
    }
    CarpetaExportacion::OfreceAbrir(QStringLiteral("El Archivo se generó correctamente.\rUbicación: ") + carpeta +
                                        QStringLiteral("\r\r¿ Desea abrir la carpeta donde se grabó el "
                                                       "Archivo ?"),
                                    carpeta, abreCarpeta);
    return Resultado::Exportado;
}

} // namespace ExportaAlertas
