#pragma once
// ExportaAlertas: the rules behind the alerts export (TfrmExpAlertas), without widgets: the
// target name, the unusual alerts of a range, the 15 fields of each line with the
// customer's central number, and the export's steps with their questions.
//
// Routines that read or write the database throw db::DbError.

#include "core/db/dataset.h"
#include "core/db/filter.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>

class TdmMain;

namespace ExportaAlertas {

// "BD_Alertas_" + company + "_" + first "yyyymmdd" + "_" + last "yyyymmdd" + ".csv".
QString NombreArchivo(int empresa, const QDate &primero, const QDate &ultimo);
// The unusual alerts of every company with `Fecha` in the range, not superseded.
db::Filter Filtro(const QDate &primero, const QDate &ultimo);
// The alerts with the customer's full name (NomComp) and the currency's name (Divisa), in
// key order, for the grid.
db::QueryDef Consulta();

// One alert with what its line shows.
struct Alerta
{
    int NoRelevan = 0;
    int NumEmp = 0;
    bool Sistema = false;
    QString ClaveCliente;
    bool ClienteEncontrado = false;
    bool PersonaMoral = false;
    QString Nombre, ApellidoPaterno, ApellidoMaterno, RFC, Ident, ClaveId;
    int GblPersonId = 0;
    bool PermiteVtasGde = false;
    QDate FechaDetec, Fecha;
    QString Observaciones, Motivo;
    double Cantidad = 0;
    int NumeroDivisa = 0;
    QString Divisa;
    QString Instrumento; // the instrument's name
};

QList<Alerta> Lee(TdmMain &dm, const QDate &primero, const QDate &ultimo);

// Field 7: IdUsuario::Central of the alert's customer; an alert whose customer row is gone
// keeps its key.
QString IdUsuario(TdmMain &dm, const Alerta &a);

QByteArray LineaEncabezado();
QByteArray LineaAlerta(const Alerta &a, const QString &idUsuario);
// The one line of a blank export.
QByteArray LineaEnBlanco(const QDate &primero, const QDate &ultimo);

enum class Resultado {
    NoExportado, // the officer answered No (the focus goes back as the step says)
    SinAlertas,  // nothing to export and no blank file wanted
    NoCreado,    // the file could not be created (the warning was shown)
    EnBlanco,    // the one-line file
    Exportado
};

// "&Exportar" on `carpeta`/`nombre` for the range: the questions, the file (replacing one),
// and at the end the offer to open the folder (`abreCarpeta`, the desktop's file manager when
// empty).
Resultado Exporta(TdmMain &dm, const QString &carpeta, const QString &nombre, const QDate &primero, const QDate &ultimo,
                  const std::function<void(const QString &)> &abreCarpeta = {});

} // namespace ExportaAlertas
