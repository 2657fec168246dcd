/*
 * Stores anonymous messages, mails the officer a notice about them, and lists and exports them.
 * Writing goes through UneLineas for the text, Graba for the numbered row and EnviaAviso for the
 * mail, which does not take the text as an argument. The printed list is built as a
 * ListadosUIF::Trabajo and printed by that module. The export creates its file first, then runs
 * the query and writes line by line, and decides at the end whether the file stays. The printed
 * list is limited to the active company, while FiltroMes filters by date alone.
 */
#include "compliance/reports/mensajesanonimos.h"

#include "common/dialogservice.h"
#include "compliance/lists/evidencialistas.h"
#include "compliance/reports/apoyoexportacion.h"
#include "compliance/screening/avisosoficial.h"
#include "core/consultasistema.h"
#include "core/correo.h"
#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "core/db/filter.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "customers/apoyolistados.h"
#include "shell/carpetaexportacion.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

namespace MensajesAnonimos {

namespace {

const QString kTabla = QStringLiteral("tMsgInterno");
const QString kSoloBD = QStringLiteral("Los mensajes solo se grabarán en la Base Datos para\rsu posterior consulta por "
                                       "parte del O.C.");

// Both settings must hold more than blanks. AvisoApertura and EnviaAviso share this test, so the
// warning and the sending agree on what counts as complete.
bool correoCompleto(const TdmMain &dm)
{
    return !dm.Pref.DirMail.trimmed().isEmpty() && !dm.Pref.SMTPDir.trimmed().isEmpty();
}

QString fechaFormula(const QDate &d)
{
    return QStringLiteral("Date( %1, %2, %3)").arg(d.year()).arg(d.month()).arg(d.day());
}

} // namespace

// The settings are checked first, so when the officer's address is missing as well only the first
// warning is given. A missing sender is not reported here; EnviaAviso finds that out by itself.
std::optional<QString> AvisoApertura(TdmMain &dm)
{
    if (!correoCompleto(dm))
        return QStringLiteral("La información para poder enviar correo está incompleta.\r") + kSoloBD;
    if (AvisosOficial::CorreoOficial(dm).isEmpty())
        return QStringLiteral("No se ha registrado el eMail de la Persona Designada.\r") + kSoloBD;
    return std::nullopt;
}

// Empty lines still add their blank: "Hola", "", "mundo" becomes "Hola  mundo" with two. Text with
// any content is returned untrimmed; trimming serves only to recognise a memo of blanks.
QString UneLineas(const QStringList &lineas)
{
    const QString texto = lineas.join(u' ');
    return texto.trimmed().isEmpty() ? QString() : texto;
}

int Graba(const db::Database &bd, int empresa, const QString &texto, const QDate &hoy)
{
    // A plain insert, not a data set's post: the data sets' journal would write the user's key
    // beside the row.
    db::Transaction t(bd);
    db::NumberDraw draw;
    // Numbers run separately for each company, because the draw looks only at the rows with this
    // NumEmp.
    draw.sources = {{esquema::tabla(db::names::Main, kTabla), QStringLiteral("Numero"),
                     db::Filter::eq(QStringLiteral("NumEmp"), empresa)}};
    // The insert must use the `n` it is given and do nothing else that cannot be repeated, since
    // it may run again with another number when the first was taken.
    const qint64 numero = db::insertWithNextNumber(bd, draw, [&](qint64 n) {
        // ClaveSucursal gets the company number as text, and the message starts as unread. No
        // column here identifies the writer; adding one would end the anonymity.
        bd.exec(QStringLiteral("INSERT INTO tMsgInterno (NumEmp, Numero, TipoMsg, Fecha, Mensaje, ClaveSucursal, "
                               "Leido) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {empresa, n, QStringLiteral("P"), db::toStorageUntyped(hoy), texto, QString::number(empresa),
                 db::toStorageUntyped(false)},
                kTabla);
    });
    // Reached only when the insert did not throw, so a number is returned only for a committed
    // row.
    t.commit();
    return int(numero);
}

QStringList CuerpoAviso(const QDateTime &momento)
{
    return {QStringLiteral("Se registró un Mensaje Anónimo"),
            QStringLiteral("para el Oficial de Cumplimiento"),
            QString(),
            QStringLiteral("Fecha: ") + momento.date().toString(QStringLiteral("dd/MM/yyyy")) +
                QStringLiteral(", Hora: ") + momento.time().toString(QStringLiteral("HH:mm:ss")),
            QString(),
            QStringLiteral("Deberá acceder al Tavrin para consultarlo.")};
}

// A false result covers a missing sender, incomplete settings, no address and a failed sending.
// The message row does not depend on it, because Graba commits on its own.
bool EnviaAviso(TdmMain &dm, const QDateTime &momento)
{
    DataMain::EnvioCorreo *envio = DataMain::envioCorreo();
    if (!envio || !correoCompleto(dm))
        return false;
    const QString oficial = AvisosOficial::CorreoOficial(dm);
    if (oficial.isEmpty())
        return false;
    DataMain::Correo correo;
    correo.titulo = QStringLiteral("Enviando Mail con Mensaje Anónimo.");
    correo.destinatario = oficial;
    correo.asunto = QStringLiteral("Tavrin - Consultar Mensaje Interno.");
    correo.cuerpo = CuerpoAviso(momento);
    return envio->envia(correo); // the mail window shows its own failures
}

db::Filter FiltroMes(const QDate &primero, const QDate &ultimo)
{
    return db::Filter::between(QStringLiteral("Fecha"), primero, ultimo);
}

// The same kind of job as ListadosUIF::Arma, with the period bound by position as company, first
// day, last day. `seleccion` repeats those conditions as text, but the printing does not use it.
ListadosUIF::Trabajo ArmaListado(TdmMain &dm, const QDate &primero, const QDate &ultimo, bool enBlanco)
{
    using EvidenciaListas::Formula;
    ListadosUIF::Trabajo t;
    t.plantilla = QStringLiteral("MsgsInt.Rpt");
    t.tituloVentana = QStringLiteral("Relación de Mensajes Anónimos");
    t.formulas = EvidenciaListas::FormulasEncabezado(dm);
    const auto fecha = [](const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
    t.formulas << Formula(QStringLiteral("Titulo"), QStringLiteral("RELACION DE MENSAJES ANÓNIMOS DEL ") +
                                                        fecha(primero) + QStringLiteral(" AL ") + fecha(ultimo))
               << Formula(QStringLiteral("RepVacio"),
                          enBlanco ? QStringLiteral("NO SE REGISTRARON MENSAJES ANÓNIMOS EN EL PERIODO") : QString());
    t.seleccion = QStringLiteral("{tMsgInterno.NumEmp} = ") + QString::number(dm.EmpresaActiva) +
                  QStringLiteral(" And {tMsgInterno.Fecha} >= ") + fechaFormula(primero) +
                  QStringLiteral(" And {tMsgInterno.Fecha} <= ") + fechaFormula(ultimo);
    t.consulta = QStringLiteral("SELECT Numero, Fecha, Mensaje, CASE WHEN Leido = 1 THEN 'Sí' ELSE 'No' END AS "
                                "LeidoTxt FROM tMsgInterno WHERE NumEmp = ? AND Fecha >= ? AND Fecha <= ? ORDER BY "
                                "Fecha, Numero");
    // The dates pass through the same conversion that Graba applies when storing them, so both
    // sides of the comparison have one form.
    t.parametros = {dm.EmpresaActiva, db::toStorageUntyped(primero), db::toStorageUntyped(ultimo)};
    return t;
}

bool MuestraListado(TdmMain &dm, const QDate &primero, const QDate &ultimo, const QString &archivoPdf)
{
    // The grid shows every company's messages; the question asks about those the window lists.
    const bool hay = dm.dbMain()
                         .scalar(QStringLiteral("SELECT COUNT(*) FROM tMsgInterno WHERE Fecha >= ? AND Fecha <= ?"),
                                 {db::toStorageUntyped(primero), db::toStorageUntyped(ultimo)}, kTabla)
                         .toInt() > 0;
    if (!hay && !DialogService::actual().confirma(QStringLiteral("No existen Mensajes Anónimos a considerar\rpara "
                                                                 "Mostrar la Consulta.\r\r¿Desea presentarla en "
                                                                 "blanco?")))
        return false;
    return ListadosUIF::Imprime(dm, ArmaListado(dm, primero, ultimo, !hay), archivoPdf);
}

// Company 3 for January 2024 gives "MsgInt_3_20240101_20240131.csv". The year-first dates make the
// files of one company sort by period.
QString NombreArchivo(int empresa, const QDate &primero, const QDate &ultimo)
{
    return QStringLiteral("MsgInt_%1_%2_%3.csv")
        .arg(empresa)
        .arg(primero.toString(QStringLiteral("yyyyMMdd")), ultimo.toString(QStringLiteral("yyyyMMdd")));
}

QByteArray LineaEncabezado()
{
    return apoyoexportacion::Linea({QStringLiteral("Sucursal"), QStringLiteral("No. Mensaje"), QStringLiteral("Fecha"),
                                    QStringLiteral("Mensaje")});
}

// The date is written month first, unlike the windows and the printed list: 5 March 2024 becomes
// 03/05/2024. The order of the fields must match LineaEncabezado.
QByteArray LineaMensaje(int empresa, int numero, const QDate &fecha, const QString &texto)
{
    return apoyoexportacion::Linea(
        {QString::number(empresa), QString::number(numero), fecha.toString(QStringLiteral("MM/dd/yyyy")), texto});
}

ResultadoExporta Exporta(TdmMain &dm, const QString &carpeta, const QDate &primero, const QDate &ultimo, QString *ruta,
                         const std::function<void(const QString &)> &abreCarpeta)
{
    const QString archivo = QDir(carpeta).filePath(NombreArchivo(dm.EmpresaActiva, primero, ultimo));
    // Set before anything can fail, so the caller gets the path even when no file is left there.
    if (ruta)
        *ruta = archivo;
    apoyolistados::progreso(dm, QStringLiteral("Preparando información..."));
    QFile f(archivo);
    // Opening truncates, so an earlier export of the same company and range is lost from here on,
    // even if the query then fails. The progress window is closed before the notice, as on the
    // later exits.
    if (!QDir().mkpath(carpeta) || !f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        apoyolistados::cierraProgreso(dm);
        AvisosOficial::MuestraAvisoControl(QStringLiteral("No es posible crear el Archivo\rpara exportar la "
                                                          "información.\r\rSeleccione otra Carpeta y/o otro Nombre."));
        return ResultadoExporta::NoCreado;
    }
    Consultas::ConsultaPtr consulta;
    ResultadoExporta r = ResultadoExporta::Exportado;
    if (!ConsultaSistema::PideMsgsInternos(consulta, primero, ultimo)) {
        r = ResultadoExporta::FallaConsulta;
    } else {
        try {
            db::Dataset &datos = consulta->datos();
            // The header is written only once a first row is known to exist, so an empty range
            // leaves a file of zero bytes.
            if (datos.eof()) {
                r = ResultadoExporta::SinRegistros;
            } else {
                apoyolistados::progreso(dm, QStringLiteral("Generando archivo con la información..."));
                f.write(LineaEncabezado());
                RCR_MsgInt m;
                for (; !datos.eof(); datos.next()) {
                    ConsultaSistema::LlenaMsgInterno(m, datos);
                    apoyolistados::progreso(dm, QStringLiteral("Agregando Mensaje: ") + m.NumeroTexto +
                                                    QStringLiteral("..."));
                    f.write(LineaMensaje(m.NumEmp, m.Numero, m.Fecha.date(), m.Mensaje));
                }
            }
        } catch (const db::DbError &e) {
            // Only the kind of failure is logged, with no message text or number.
            qWarning().noquote() << "anonymous messages export: the query failed:" << db::kindName(e.kind());
            r = ResultadoExporta::FallaConsulta;
        }
    }
    // Runs after success, an empty range and a caught DbError alike. `datos` refers into the
    // query, so it must not be used past this point.
    Consultas::LiberaConsulta(consulta);
    f.close();
    const bool escrito = f.error() == QFileDevice::NoError;
    apoyolistados::cierraProgreso(dm);
    // A write error ends as FallaConsulta too, whatever the query gave, so the two results below
    // are returned only for a file without a recorded error.
    if (r == ResultadoExporta::FallaConsulta || !escrito) {
        // A file left empty or half written would read as "no messages in the range".
        f.remove();
        AvisosOficial::MuestraAvisoControl(QStringLiteral("No es posible obtener los Mensajes\rpara exportar la "
                                                          "información.\r\rPor favor intentelo mas tarde."));
        return ResultadoExporta::FallaConsulta;
    }
    if (r == ResultadoExporta::SinRegistros) {
        AvisosOficial::MuestraAvisoControl(
            QStringLiteral("No se encontraron registros para exportar .\r\rSeleccione otro rango de Fechas."));
        return r;
    }
    // Only a finished export with at least one message gets here. The answer to the offer does not
    // change the result.
    CarpetaExportacion::OfreceAbrir(QStringLiteral("El Proceso terminó correctamente.\rUbicación: ") +
                                        QDir::toNativeSeparators(archivo) +
                                        QStringLiteral("\r\r¿ Desea abrir la carpeta donde se grabó el Archivo ?"),
                                    carpeta, abreCarpeta);
    return r;
}

} // namespace MensajesAnonimos
