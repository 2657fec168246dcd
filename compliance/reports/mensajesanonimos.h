#pragma once
// MensajesAnonimos: the rules behind the three windows of the anonymous messages to the
// compliance officer (TfrmMsgInterno, TfrmConsMsgInt, TfrmExportMsgInt), without widgets.
//
// A message is anonymous: no employee key is stored with it, its post goes through neither
// the change journal (which records the user) nor the error log (whose lines name the
// user), and the officer's notice by mail names no one and never carries the text.

#include "compliance/reports/listadosuif.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TdmMain;

namespace db {
class Database;
class Filter;
} // namespace db

namespace MensajesAnonimos {

// The opening warning of the writing window, nothing when the notice can be mailed: the
// officer's address missing, or one of the two mail settings (DirMail, SMTPDir) empty.
// Throws db::DbError when the company cannot be read.
std::optional<QString> AvisoApertura(TdmMain &dm);

// The memo's lines as the one stored text, joined by single blanks; empty when the memo
// holds nothing but blanks.
QString UneLineas(const QStringList &lineas);

// Writes the message of company `empresa` dated `hoy` with the next number of that company,
// drawn inside the write transaction (again when another computer took it meanwhile).
// The number written. Throws db::DbError.
int Graba(const db::Database &bd, int empresa, const QString &texto, const QDate &hoy);

// The officer's notice that a message was written at `momento`: sent when the two mail
// settings and the officer's address are set and a sender is installed. True when sent.
bool EnviaAviso(TdmMain &dm, const QDateTime &momento);
// Its body lines.
QStringList CuerpoAviso(const QDateTime &momento);

// ---- the officer's query ----

// The messages of every company dated within the month.
db::Filter FiltroMes(const QDate &primero, const QDate &ultimo);
// The job of "MsgsInt.Rpt" for the active company's messages of the month; `enBlanco` prints
// the empty-report text.
ListadosUIF::Trabajo ArmaListado(TdmMain &dm, const QDate &primero, const QDate &ultimo, bool enBlanco);
// "Mostr / &Impr": asks to print blank when the month has none, then prints (to `archivoPdf`
// when set). False when it did not print.
bool MuestraListado(TdmMain &dm, const QDate &primero, const QDate &ultimo, const QString &archivoPdf = {});

// ---- the export ----

// "MsgInt_" + company + "_" + first "yyyymmdd" + "_" + last "yyyymmdd" + ".csv".
QString NombreArchivo(int empresa, const QDate &primero, const QDate &ultimo);
// The header line and the line of one message.
QByteArray LineaEncabezado();
QByteArray LineaMensaje(int empresa, int numero, const QDate &fecha, const QString &texto);

enum class ResultadoExporta {
    NoCreado,      // the file could not be created (the notice was shown)
    SinRegistros,  // no message in the range: the file stays, empty (the notice was shown)
    FallaConsulta, // the messages could not be read: the file is removed (the notice was shown)
    Exportado
};

// "&Exportar" after the dates were read: creates the file in `carpeta` (replacing one), writes
// the messages of every company of the range, then offers to open the folder (`abreCarpeta`,
// the desktop's file manager when empty). `ruta` gets the file's full path.
ResultadoExporta Exporta(TdmMain &dm, const QString &carpeta, const QDate &primero, const QDate &ultimo,
                         QString *ruta = nullptr, const std::function<void(const QString &)> &abreCarpeta = {});

} // namespace MensajesAnonimos
