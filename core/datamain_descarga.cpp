// Another site's day applied on this one: the operations it sent in the transfer table, then
// the catalogue and customer changes of its journal. Everything comes from outside, so only
// the active company and a day it has not closed are taken, and the operations and the
// journal go in together or not at all.

#include "common/codec1252.h"
#include "common/csv.h"
#include "common/dialogservice.h"
#include "core/aplicadorbitacora.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/fieldtype.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtDebug>

namespace {

const char *kFechaCorta = "dd/MM/yyyy";
const QString kSinDescarga = QStringLiteral("No es posible realizar la descarga.");

// The key and the columns a local row keeps when the same operation arrives again.
const QStringList kPropiasDelRenglon{QStringLiteral("NumEmp"), QStringLiteral("Tipo"), QStringLiteral("Folio"),
                                     QStringLiteral("NumeroDivisa"), QStringLiteral("Sistema")};

QString nombreBitacora(int empresa, const QDate &dia, const QString &sufijo = {})
{
    return QStringLiteral("Bitacora_%1_%2%3.CSV").arg(empresa).arg(dia.toString(QStringLiteral("ddMMyyyy")), sufijo);
}

struct Empresa
{
    bool registrada = false;
    QString nombre;
    QDate ultCierre;
};

Empresa leeEmpresa(const db::Database &db, int numEmp)
{
    const auto &d = db.dialect();
    Empresa e;
    db.forEach(
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
            .arg(d.quote(QStringLiteral("Empresa")), d.quote(QStringLiteral("UltCierre")),
                 d.quote(QStringLiteral("tEmpresa")), d.quote(QStringLiteral("NumEmp"))),
        {numEmp},
        [&](const QSqlQuery &q) {
            e.registrada = true;
            e.nombre = q.value(0).toString();
            e.ultCierre = db::fromStorage(db::FieldType::Date, q.value(1)).toDate();
        },
        QStringLiteral("tEmpresa"));
    return e;
}

// A journal entry starts with its date, quoted as the journal writes every field.
const QRegularExpression &inicioEntrada()
{
    static const QRegularExpression re(QStringLiteral(R"(^"\d\d/\d\d/\d{4}",)"));
    return re;
}

} // namespace

QString TdmMain::CarpetaRecepcion() const
{
    return RutaAplicacion + QStringLiteral("Recepcion");
}

QString TdmMain::ArchivoBitacoraRecibida(const QDate &dia) const
{
    return QDir(RutaBitacora).filePath(nombreBitacora(EmpresaActiva, dia, QStringLiteral("_Recibida")));
}

bool TdmMain::DescargaInfoDia(bool avisos, const QString &fecha)
{
    DialogService &dialogos = DialogService::actual();
    const auto advierte = [&](const QString &texto) {
        qInfo().noquote() << "Descarga de información:" << texto;
        if (avisos)
            dialogos.mensaje(texto, TipoMensaje::Advertencia);
        return false;
    };
    // The progress window, when the main window put one in place; its texts change per row.
    const auto progreso = [&](const QString &texto) {
        if (Presentacion.progreso)
            Presentacion.progreso(texto);
    };

    QDate dia = QDate::fromString(fecha, QLatin1String(kFechaCorta));
    if (!dia.isValid())
        dia = QDate::fromString(fecha, Qt::ISODate);
    QString tabla = QStringLiteral("tEnvioInfo");
    try {
        const db::Database main = dbMain();
        const db::Database trans = dbTrans();
        const db::TableDef &defEnvio = esquema::tabla(db::names::Trans, QStringLiteral("tEnvioInfo"));
        db::Dataset tEnvioInfo(trans, defEnvio);
        tEnvioInfo.open();

        QString nombreEmpresa;
        const bool hayOperaciones = !tEnvioInfo.isEmpty();
        if (!hayOperaciones) {
            advierte(QStringLiteral("El archivo de operaciones está vacio.\r\rSe continua checando si hay Bitácora."));
            tEnvioInfo.close();
        } else {
            tEnvioInfo.first();
            const int emisora = int(tEnvioInfo.integer(QStringLiteral("NumEmp")));
            dia = tEnvioInfo.date(QStringLiteral("Fecha"));
            const Empresa empresa = leeEmpresa(main, emisora);
            if (!empresa.registrada)
                return advierte(QStringLiteral("El archivo de operaciones contiene\rinformación de una Empresa no "
                                               "registrada.\r\r") +
                                kSinDescarga);
            nombreEmpresa = empresa.nombre;
            // A day of another company, or rows of several companies or days, are not this
            // company's open day: nothing of them is taken.
            const auto &d = trans.dialect();
            const qint64 ajenas =
                trans
                    .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 <> ? OR %3 <> ?")
                                .arg(d.quote(QStringLiteral("tEnvioInfo")), d.quote(QStringLiteral("NumEmp")),
                                     d.quote(QStringLiteral("Fecha"))),
                            {emisora, db::toStorageUntyped(dia)}, QStringLiteral("tEnvioInfo"))
                    .toLongLong();
            if (emisora != EmpresaActiva || ajenas > 0)
                return advierte(QStringLiteral("El archivo de operaciones contiene\rinformación que no es del día de "
                                               "la Empresa activa:\r") +
                                NombreEmpresaActiva + QStringLiteral("\r\r") + kSinDescarga);
            QDate anterior, siguiente;
            QString descripcion;
            if (ChecaDiaNoLaboral(nullptr, anterior, dia, siguiente, descripcion))
                return advierte(QStringLiteral("La fecha de las operaciones es un día no laborable,\r\r") +
                                descripcion + QStringLiteral("\r\r") + kSinDescarga);
        }
        if (!dia.isValid())
            return advierte(QStringLiteral("La fecha de la información no es válida.\r\r") + kSinDescarga);
        // A closed day stays as it was closed, operations and journal alike (the sending
        // company is the active one by now).
        const Empresa activa = leeEmpresa(main, EmpresaActiva);
        if (activa.ultCierre.isValid() && dia <= activa.ultCierre)
            return advierte(QStringLiteral("La fecha de las operaciones (") + dia.toString(QLatin1String(kFechaCorta)) +
                            QStringLiteral(") es un día\r") +
                            QStringLiteral("que ya ha sido cerrado en la Empresa: \r") + activa.nombre +
                            QStringLiteral("\r\r") + kSinDescarga);

        // The received journal is kept under a name of its own: this site's journal of the
        // same company and day stays as it is.
        const QString llegada = QDir(CarpetaRecepcion()).filePath(nombreBitacora(EmpresaActiva, dia));
        const QString recibida = ArchivoBitacoraRecibida(dia);
        if (QFile::exists(llegada)) {
            QDir().mkpath(RutaBitacora);
            QFile::remove(recibida);
            if (QFile::copy(llegada, recibida))
                QFile::remove(llegada);
            else
                qWarning().noquote() << "No se pudo copiar la bitácora recibida" << llegada << "a" << recibida;
        }
        // Read a line at a time while it is replayed: a day's journal may be large.
        QFile archivo(recibida);
        const bool hayBitacora = archivo.open(QIODevice::ReadOnly);

        if (avisos) {
            QString pregunta = nombreEmpresa.isEmpty()
                                   ? QStringLiteral("Se encontró información.")
                                   : QStringLiteral("Se encontró información de la Empresa:\r") + nombreEmpresa +
                                         QStringLiteral("\rdel día : ") + dia.toString(QLatin1String(kFechaCorta));
            pregunta += QStringLiteral("\r\r¿Desea realizar la descarga de las operaciones?\r\r"
                                       "(Si se encuentran operaciones duplicadas, serán reemplazadas)");
            if (!dialogos.confirma(pregunta))
                return false;
        }

        {
            db::Transaction tx(main);
            if (hayOperaciones) {
                progreso(QStringLiteral("Descargando operaciones..."));
                tabla = QStringLiteral("tMovtos");
                db::Dataset tMovtosDescarga(main, esquema::tabla(db::names::Main, QStringLiteral("tMovtos")));
                tMovtosDescarga.setFetchSize(1);
                tMovtosDescarga.open();
                QStringList copiadas;
                for (const db::ColumnDef &c : defEnvio.columns)
                    if (!kPropiasDelRenglon.contains(c.name) && tMovtosDescarga.hasField(c.name))
                        copiadas << c.name;
                for (tEnvioInfo.first(); !tEnvioInfo.eof(); tEnvioInfo.next()) {
                    progreso(QStringLiteral("Divisa: ") + tEnvioInfo.text(QStringLiteral("NumeroDivisa")) +
                             QStringLiteral(", Tipo: ") + tEnvioInfo.text(QStringLiteral("Tipo")) +
                             QStringLiteral(", Folio: ") + tEnvioInfo.text(QStringLiteral("Folio")));
                    const QVariantList llave{tEnvioInfo.value(QStringLiteral("NumEmp")),
                                             tEnvioInfo.value(QStringLiteral("Tipo")),
                                             tEnvioInfo.value(QStringLiteral("Folio"))};
                    if (tMovtosDescarga.locate(kPropiasDelRenglon.mid(0, 3), llave)) {
                        tMovtosDescarga.edit();
                    } else {
                        tMovtosDescarga.append();
                        for (const QString &c : kPropiasDelRenglon)
                            tMovtosDescarga.setValue(c, tEnvioInfo.value(c));
                    }
                    for (const QString &c : copiadas)
                        tMovtosDescarga.setValue(c, tEnvioInfo.value(c));
                    tMovtosDescarga.post();
                }
                tMovtosDescarga.close();
            }
            tabla = QStringLiteral("Bitacora");
            if (hayBitacora) {
                qInfo().noquote() << "Aplicando Bitacora..." << recibida;
                AplicadorBitacora aplicador(*this, main, dia);
                LectorLineasCsv lector(archivo, '"', inicioEntrada());
                QByteArray linea;
                qint64 leidas = 0;
                while (lector.Siguiente(linea)) {
                    if (linea.isEmpty())
                        continue;
                    ++leidas;
                    progreso(QStringLiteral("Aplicando Bitacora..."));
                    // A line that cannot be applied leaves nothing of itself and the rest goes on.
                    aplicador.Aplica(linea);
                }
                aplicador.Termina();
                archivo.close();
                qInfo().noquote() << "Bitácora aplicada:" << leidas << "líneas";
            }
            tabla = QStringLiteral("tMovtos");
            tx.commit();
        }
        // Taken: the transfer rows go, so the same day is not applied twice. Were this to
        // fail, a new load would only write the same values again.
        if (hayOperaciones) {
            tEnvioInfo.close();
            try {
                trans.exec(QStringLiteral("DELETE FROM ") + trans.dialect().quote(QStringLiteral("tEnvioInfo")), {},
                           QStringLiteral("tEnvioInfo"));
            } catch (const db::DbError &e) {
                qWarning().noquote() << "No se vació tEnvioInfo después de la descarga:" << e.message();
            }
        }
    } catch (const db::DbError &e) {
        if (Presentacion.cierraProgreso)
            Presentacion.cierraProgreso();
        GrabaError(QStringLiteral("Descarga de información del día no realizada: ") + e.message(),
                   QStringLiteral("Tabla ") + (e.table().isEmpty() ? tabla : e.table()));
        if (avisos)
            MuestraErrorBD(e, e.table().isEmpty() ? tabla : e.table());
        return false;
    }

    progreso(QStringLiteral("Refrescando Info..."));
    for (auto *ds : {&tDiasNo, &tAllDiasNo, &tAllCuentas, &tDivisas}) {
        if (!*ds || !(*ds)->isOpen())
            continue;
        try {
            (*ds)->close();
            (*ds)->open();
        } catch (const db::DbError &e) {
            qWarning().noquote() << "No se refrescó" << (*ds)->tableName() << ":" << e.message();
        }
    }
    if (enlaces.enviaAvisoATodas)
        enlaces.enviaAvisoATodas(QStringLiteral("Cambio en Divisas"));
    if (Presentacion.cierraProgreso)
        Presentacion.cierraProgreso();
    if (avisos)
        dialogos.mensaje(QStringLiteral("El Proceso terminó correctamente."), TipoMensaje::Informacion);
    return true;
}
