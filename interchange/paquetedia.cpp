/*
 * Prepares what a site sends for one day: it fills the transfer table, names the files, writes the
 * identifying texts and makes the copies. Prepara has to finish before CopiaTransferencia, which
 * copies whatever the transfer database holds at that moment. The two copy functions report
 * through the same result type, which TextoFalla turns into a message for the user.
 */
#include "interchange/paquetedia.h"

#include "common/codec1252.h"
#include "core/datamain.h"
#include "core/db/database.h"
#include "core/db/dberror.h"
#include "core/db/funcionessqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtDebug>
#include <cerrno>

namespace PaqueteDia {

namespace {
const QString kFecha = QStringLiteral("dd/MM/yyyy");
}

QString NombreTransferencia()
{
    return QStringLiteral("KeltTrans.db");
}

// Company 12 on 5 March 2024 gives "Bitacora_12_05032024.CSV".
QString NombreBitacora(int empresa, const QDate &dia)
{
    return QStringLiteral("Bitacora_%1_%2.CSV").arg(empresa).arg(dia.toString(QStringLiteral("ddMMyyyy")));
}

// Referencia takes these lines by position, so the company must stay first and the date second.
QStringList Cuerpo(int empresa, const QDate &dia)
{
    return {QStringLiteral("Empresa:%1;").arg(empresa), QStringLiteral("Fecha Ops:") + dia.toString(kFecha) + u';'};
}

QByteArray Referencia(int empresa, const QDate &dia)
{
    const QStringList lineas{QStringLiteral("Archivo de Referencia de Copia de"),
                             QStringLiteral("Información del Tavrin del día: ") + dia.toString(kFecha),
                             Cuerpo(empresa, dia)[0], Cuerpo(empresa, dia)[1], QStringLiteral("No Borrar")};
    return codec1252::codifica(lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Any busy table ends the load at once, and rows already loaded stay in the table. Nothing should
// be sent after Ocupada; a new call starts by emptying the table again.
Carga Prepara(TdmMain &dm, const QDate &dia, const std::function<void(const QString &)> &progreso)
{
    if (dm.BorraEnvioInfo())
        return Carga::Ocupada;
    bool hay = false;
    // Folds the loaders' results together: 1 records that there are rows, 2 makes it return false
    // so the caller stops, and other values change nothing. Once set, `hay` stays set.
    const auto suma = [&](int resultado) {
        hay = hay || resultado == 1;
        return resultado != 2;
    };
    // Currency 0 is loaded here by itself, and the query below leaves it out so its entries and
    // exits are not loaded twice.
    if (!suma(dm.CargaEntSalParaEnvio(0, dia)))
        return Carga::Ocupada;
    // The currencies are collected first, so the loads run after the query has been read to its
    // end.
    QList<std::pair<int, QString>> divisas;
    const db::Database main = dm.dbMain();
    const auto &d = main.dialect();
    main.forEach(
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 <> ? ORDER BY %1")
            .arg(d.quote(QStringLiteral("NumeroDivisa")), d.quote(QStringLiteral("Divisa")),
                 d.quote(QStringLiteral("tDivisas"))),
        {0},
        [&](const QSqlQuery &q) {
            divisas.append({q.value(0).toInt(), q.value(1).toString()});
        },
        QStringLiteral("tDivisas"));
    for (const auto &[numero, nombre] : divisas) {
        if (progreso)
            progreso(QStringLiteral("Buscando operaciones de: ") + nombre + QStringLiteral("..."));
        if (!suma(dm.CargaOperacionesPeriodo(numero, QString(), dia, dia, QString(), true, false, false)) ||
            !suma(dm.CargaEntSalParaEnvio(numero, dia)))
            return Carga::Ocupada;
    }
    return hay ? Carga::ConFilas : Carga::SinFilas;
}

TConsultasSQL::ResultadoRespaldo CopiaTransferencia(TdmMain &dm, const QString &destino)
{
    return TConsultasSQL::RespaldaBD(dm.dbTrans().spec().path, destino, db::registerSqliteFunctions);
}

TConsultasSQL::ResultadoRespaldo CopiaArchivo(const QString &origen, const QString &destino)
{
    using Estado = TConsultasSQL::ResultadoRespaldo::Estado;
    TConsultasSQL::ResultadoRespaldo r;
    QFile entrada(origen);
    if (!entrada.open(QIODevice::ReadOnly)) {
        r.codigo = ENOENT;
        r.detalle = entrada.errorString();
        return r;
    }
    // QSaveFile writes beside the target and renames it at commit: a copy cut short leaves
    // the earlier file, if any, as it was.
    QSaveFile salida(destino);
    // If no temporary file can be created beside the target, opening fails instead of writing
    // straight over the existing file.
    salida.setDirectWriteFallback(false);
    // Cleared so that an old value is not taken for the cause of a failure in this copy.
    errno = 0;
    bool ok = salida.open(QIODevice::WriteOnly);
    // Copies in pieces of 65536 bytes, so the file's size does not decide the memory used. A short
    // write ends the loop and skips the commit.
    while (ok && !entrada.atEnd()) {
        const QByteArray trozo = entrada.read(1 << 16);
        ok = salida.write(trozo) == trozo.size();
    }
    ok = ok && salida.commit();
    if (ok) {
        r.estado = Estado::Hecho;
        return r;
    }
    // Saved before cancelWriting, whose own system calls could change it.
    const int e = errno;
    salida.cancelWriting();
    r.estado = e == ENOSPC ? Estado::DiscoLleno : Estado::Error;
    r.codigo = e;
    r.detalle = salida.errorString();
    qWarning().noquote() << "no se pudo copiar" << origen << "a" << destino << ":" << r.detalle;
    return r;
}

// For failed results only: a finished copy would also get the error text, with its code.
QString TextoFalla(const TConsultasSQL::ResultadoRespaldo &r)
{
    if (r.estado == TConsultasSQL::ResultadoRespaldo::Estado::DiscoLleno)
        return QStringLiteral("No hay suficiente espacio en el disco destino.");
    return QStringLiteral("Se presentó un error (%1) al grabar la información.").arg(r.codigo);
}

} // namespace PaqueteDia
