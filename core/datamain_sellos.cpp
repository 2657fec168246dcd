// The record seal of purchase and sale rows and the authorization code mailed to the
// compliance officer.

#include "common/inifile.h"
#include "core/correo.h"
#include "core/datamain.h"
#include "core/datamain_p.h"
#include "core/sello.h"
#include "platform/rutas.h"

#include <QDir>
#include <QLocale>
#include <stdexcept>

using namespace datamain_p;

// RutaPravedb wins when it is set; otherwise the file is looked for in the database's folder. The
// reader is built anew on each call.
QString datamain_p::ajustePravedb(const TdmMain &dm, const QString &clave, const QString &omision)
{
    const TIniFile pravedb(dm.RutaPravedb.isEmpty()
                               ? QDir(rutas::aLocal(dm.RutaBaseDatos)).filePath(QStringLiteral("Pravedb.zel"))
                               : dm.RutaPravedb);
    return pravedb.ReadString(QStringLiteral("Control"), clave, omision);
}

// The key is opened at first use and kept. On failure it throws and the member stays empty, so the
// next call tries again. The reference points into the member and is good only while that keeps
// its value.
const ClaveInstalacion &TdmMain::claveSello()
{
    if (!FClaveInstalacion) {
        QString mensaje;
        FClaveInstalacion = ClaveInstalacion::abre(rutas::aLocal(RutaAplicacion), &mensaje);
        if (!FClaveInstalacion)
            throw std::runtime_error(
                QStringLiteral("No fue posible leer la clave de la instalación: %1").arg(mensaje).toStdString());
    }
    return *FClaveInstalacion;
}

// Uses the same DataMain::CalculaSello as VerificaSellos, so a stored seal matches only if every
// value here is later read back unchanged from the row.
int TdmMain::CalculaSello(int folio, const QString &claveCliente, double cantidad, double cotizacion,
                          const QDate &fecha, const QTime &hora)
{
    return DataMain::CalculaSello(claveSello(), folio, claveCliente, cantidad, cotizacion, fecha, hora);
}

// True with folio -1 and an empty tipo means that no wrong seal was found or that the day is not
// checked. False names the first wrong row in order of Tipo and Folio.
bool TdmMain::VerificaSellos(int &folio, QString &tipo, const QDate &fecha)
{
    folio = -1;
    tipo.clear();
    // With no CkSeFe in the settings the check is off.
    const QString desde = ajustePravedb(*this, QStringLiteral("CkSeFe")).trimmed();
    if (desde.isEmpty())
        return true;
    // A date that cannot be read does not switch the check off: every row is checked.
    const QDate limite = QDate::fromString(desde, QStringLiteral("dd/MM/yyyy"));
    // The limit day itself is not checked: with 10/03/2024 in the settings, the 10th is skipped
    // and the 11th is verified.
    if (limite.isValid() && limite >= fecha)
        return true;

    const db::Database db = dbMain();
    const Sql q(db);
    // The active company's day, read through the (NumEmp, Fecha, ...) index.
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %6 = ? AND %4 = ? AND (%3 = ? OR %3 = ?) AND %5 = ? ORDER BY %3, %7")
            .arg(q.lista({"Tipo", "Folio", "Cantidad", "Cotizacion", "Fecha", "Hora", "ClaveCliente", "FolCen"}),
                 q("tMovtos"), q("Tipo"), q("Fecha"), q("Cancelado"), q("NumEmp"), q("Folio"));
    bool correcto = true;
    // Taken before the query, so a key that cannot be read throws even on a day without
    // operations.
    const ClaveInstalacion &clave = claveSello();
    // The values follow the order of the question marks in the text, not the numbers of the
    // placeholders: company, date, the two types, Cancelado.
    db.forEach(
        sql, {EmpresaActiva, v(fecha), QStringLiteral("C"), QStringLiteral("V"), v(false)},
        [&](const QSqlQuery &r) {
            // forEach goes on through the remaining rows; this keeps the first failure from being
            // overwritten by a later one.
            if (!correcto)
                return;
            const int fol = r.value(1).toInt();
            // A row without a seal counts as wrong. The null test has to come first, because
            // toLongLong would turn a null into 0. Date and time are converted from their stored
            // form, since the seal is computed over typed values.
            const bool bien =
                !r.value(7).isNull() &&
                r.value(7).toLongLong() == DataMain::CalculaSello(clave, fol, r.value(6).toString(),
                                                                  r.value(2).toDouble(), r.value(3).toDouble(),
                                                                  campo(r, 4, db::FieldType::Date).toDate(),
                                                                  campo(r, 5, db::FieldType::Time).toTime());
            if (!bien) {
                correcto = false;
                folio = fol;
                tipo = r.value(0).toString();
            }
        },
        QStringLiteral("tMovtos"));
    return correcto;
}

void TdmMain::EnviaCodigoAutorizacion(const QString &motivo, QString &codigo)
{
    // Set before any of the early returns, so the caller has a code even when no mail goes out;
    // nothing in the signature tells whether it was sent.
    codigo = DataMain::GeneraCodigoAutorizacion();
    DataMain::EnvioCorreo *envio = DataMain::envioCorreo();
    if (!envio || !envio->configurado())
        return;
    const db::Database db = dbMain();
    const Sql q(db);
    const QString oficial =
        db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(q("eMailOficial"), q("tEmpresa"), q("NumEmp")),
                  {EmpresaActiva}, QStringLiteral("tEmpresa"))
            .toString()
            .trimmed();
    // An address of spaces only was trimmed to empty and also ends here, without a message.
    if (oficial.isEmpty())
        return;
    // One reading of the clock serves both date and time, so they cannot disagree around midnight.
    const QDateTime ahora = QDateTime::currentDateTime();
    DataMain::Correo correo;
    correo.titulo = QStringLiteral("Enviando Mail con Código para Autorización.");
    correo.destinatario = oficial;
    correo.asunto = QStringLiteral("Tavrin - Codigo de Autorizacion de Operacion");
    correo.cuerpo = QStringList{
        QStringLiteral("Se requiere Autorizar un Operación;"),
        QStringLiteral("No. de Sucursal: %1;").arg(EmpresaActiva),
        QString(),
        QStringLiteral("Motivo: ") + motivo,
        QString(),
        QStringLiteral("Fecha: %1, Hora: %2")
            .arg(ahora.date().toString(QStringLiteral("dd/MM/yyyy")),
                 ahora.time().toString(QStringLiteral("HH:mm:ss"))),
        QString(),
        QStringLiteral("Debe contactar a la Sucursal para pedir mayor"),
        QStringLiteral("información sobre la Operación, Motivo y Usuario."),
        QString(),
        QStringLiteral("Para Autorizar el Registro de la Operación o Situación"),
        QStringLiteral("proporcione al Empleado el siguiente Código: ") + codigo,
        QString(),
        QStringLiteral("Nota: Por seguridad, no se presentan más datos en este mensaje."),
    };
    envio->envia(correo); // the mail window shows its own failures
}
