/*
 * Composes and mails the notice of a changed principal row, and runs the writes of such a row as
 * one transaction. EnviaAviso first checks that there is a change to report and an address to send
 * it to, and only then has CuerpoAviso lay out the lines. It writes no row itself, so a notice
 * that does not go out undoes nothing. EnTransaccion answers false both for a refused step and for
 * a database error, but logs and shows only the error.
 */
#include "customers/reglassubregistro.h"

#include "core/correo.h"
#include "core/datamain.h"
#include "core/db/transaction.h"

#include <QDebug>

namespace ReglasSubregistro {

QStringList CuerpoAviso(const TextosAviso &textos, const DatosAviso &datos)
{
    QStringList lineas{textos.titulo, textos.etiquetaNombre + datos.nombreCliente};
    switch (datos.cambio) {
    case Cambio::Nuevo:
        lineas << textos.nuevo + datos.despues;
        break;
    case Cambio::Edicion:
        lineas << textos.anterior + datos.antes << textos.actual + datos.despues;
        break;
    case Cambio::Borrado:
        lineas << textos.eliminado + datos.antes;
        break;
    }
    // The branch's regional format of Mexico.
    lineas << QStringLiteral("Clave Interna en Suc: ") + datos.claveCliente
           << QStringLiteral("Sucursal: %1").arg(datos.empresa)
           << QStringLiteral("Fecha: %1, Hora: %2")
                  .arg(datos.momento.date().toString(QStringLiteral("dd/MM/yyyy")),
                       datos.momento.time().toString(QStringLiteral("HH:mm:ss")));
    // An edit gives seven lines, so fourteen entries here and fifteen with the closing line; a new
    // or deleted row gives six lines, so twelve or thirteen.
    QStringList cuerpo;
    for (const QString &l : std::as_const(lineas))
        cuerpo << l << QString();
    if (datos.useSQL)
        cuerpo << textos.ultimaLinea;
    return cuerpo;
}

bool EnviaAviso(const TextosAviso &textos, const DatosAviso &datos)
{
    DataMain::EnvioCorreo *envio = DataMain::envioCorreo();
    // Equal texts count as no change whatever `cambio` says, and are caught before the query for
    // the address is made.
    if (!envio || !envio->configurado() || datos.antes == datos.despues)
        return false;
    QString oficial;
    try {
        oficial = dmMain()
                      ->dbMain()
                      .scalar(QStringLiteral("SELECT eMailOficial FROM tEmpresa WHERE NumEmp = ?"), {datos.empresa},
                              QStringLiteral("tEmpresa"))
                      .toString()
                      .trimmed();
    } catch (const db::DbError &e) {
        // The row stays written; a notice that cannot be addressed is only logged.
        qWarning().noquote() << "Aviso de cambio sin destinatario:" << e.message();
        return false;
    }
    // An address that is null or made only of blanks is empty after the trim and ends here without
    // a log entry.
    if (oficial.isEmpty())
        return false;
    DataMain::Correo correo;
    correo.titulo = textos.titulo;
    correo.destinatario = oficial;
    correo.asunto = QStringLiteral("Tavrin - ") + textos.titulo;
    correo.cuerpo = CuerpoAviso(textos, datos);
    return envio->envia(correo);
}

bool EnTransaccion(const std::function<bool()> &escribe)
{
    try {
        db::Transaction t(dmMain()->dbMain(), db::Transaction::Nesting::Join);
        if (!escribe())
            return false; // the guard rolls back
        t.commit();
        return true;
    } catch (const db::DbError &e) {
        // The guard is already destroyed when this runs, so the log entry and the box come after
        // it has let go of the transaction.
        dmMain()->GrabaError(e.message(), {});
        dmMain()->MuestraErrorBD(e, e.table());
        return false;
    }
}

QString SinClaveCliente()
{
    return QStringLiteral("No hay una Clave Cliente asociada al usuario asegurese\rde que tenga una clave "
                          "asignada\rvuelva a interar grabar los datos");
}

QString SiNo(bool valor)
{
    return valor ? QStringLiteral("Si") : QStringLiteral("No");
}

} // namespace ReglasSubregistro
