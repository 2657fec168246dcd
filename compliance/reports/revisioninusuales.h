#pragma once
// RevisionInusuales: the rules behind the review of unusual operations (TfrmOpsInu), without
// widgets: the two lists' filters, the ruling and the reason, adding to and taking off the list
// to report with their questions, and the generation of the unusual-operations file with its
// checks. Every question goes through the dialog service; every change is journaled.
//
// Routines that read or write the database throw db::DbError unless they say otherwise.

#include "compliance/reports/archivosuif.h"
#include "core/db/filter.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class TdmMain;

namespace db {
class Dataset;
}

namespace RevisionInusuales {

// The upper list: the unusual alerts of the month, superseded ones left out.
db::Filter FiltroDetectadas(const ArchivosUIF::Periodo &mes);
// The lower list: the alerts on the list to report and not yet reported, up to today.
db::Filter FiltroPorReportar(const QDate &hoy);
// A list of alerts open on `filtro`: the grids' columns, the customer's full name (NomComp),
// the ruling and description, and the calculated MonTxt and CalleNumYCP of the file.
std::unique_ptr<db::Dataset> AbreAlertas(TdmMain &dm, const db::Filter &filtro);

// An alert as the review reads it.
struct Alerta
{
    int NoRelevan = 0;
    QString Cliente; // the customer's full name
    bool Reportar = false;
    bool Sistema = false;
    QDate Fecha, FecReporte;
    QString Motivo;
    int SubTipoRelev = 0;
};
std::optional<Alerta> LeeAlerta(TdmMain &dm, int noRelevan);

// The reason prompt: true with the text accepted. The default asks through TfrmCapTexto, or
// through the dialog service's text entry when another service is installed (tests).
using PideMotivo =
    std::function<bool(QString &texto, const QString &titulo, const QString &mensaje, const QString &indicacion)>;
void PonPideMotivo(PideMotivo pide);

// "Grab. Res. Dict.": the ruling text (upper case), its day when not blank, and the answer
// ("Si" whatever was chosen while the alert is on the list to report).
void GrabaDictamen(TdmMain &dm, int noRelevan, const QString &motivo, bool reportar, const QDate &hoy);
// "G&rab. Motivo": the reason (upper case), its day when not blank, and "Si".
void GrabaMotivo(TdmMain &dm, int noRelevan, const QString &motivo, const QDate &hoy);

// A change the officer made in a list's memo (and, in the upper list, the answer) without its
// button: the list's question "Hizo cambios en ..."; with "Sí" the reason (upper case) and the
// answer when given are saved and journaled. False when the answer was "No" and nothing changed.
enum class Lista { Detectadas, PorReportar };
bool ActualizaCambios(TdmMain &dm, Lista lista, int noRelevan, const QString &motivo,
                      std::optional<bool> reportar = std::nullopt);

// "L&ocalizar Usr...": the customer's file, editable, at strictness level 2 (TfrmClientes by
// default; tests install their own).
void LocalizaUsuario(const QString &claveCliente, QWidget *duenio);
void PonLocalizaUsuario(std::function<void(const QString &claveCliente)> abre);

// "Agregar a Lista para Reportar", steps 2 to 6; true when the alert was put on the list.
bool AgregaALista(TdmMain &dm, int noRelevan, const QDate &hoy);
// "Quitar de la Lista para Reportar", steps 2 and 3; true when the alert left the list.
bool QuitaDeLista(TdmMain &dm, int noRelevan);

// What a generation ended in, and where the window puts the focus.
enum class Foco { Ninguno, Mes, Cerrar, Quitar, Motivo };
struct Resultado
{
    bool generado = false;
    Foco foco = Foco::Ninguno;
    int noRelevan = 0; // the row a check stopped at
};

// The lower list's alerts in key order.
QList<int> PorReportar(TdmMain &dm, const QDate &hoy);
// The first refused alert of the list, with its message, or nothing.
std::optional<std::pair<int, QString>> RevisaAlertas(TdmMain &dm, const QList<int> &alertas, const QDate &hoy,
                                                     Foco &foco);

// "&Generar Archivo...": the checks of report type 2 for month `indiceMes` of `anio`, then
// the file of the day in ArchTexto. When the day's file exists it is written again with the
// alerts already reported today followed by the new ones, so none of them leaves every file.
Resultado Genera(TdmMain &dm, int indiceMes, int anio, const QDate &hoy,
                 const std::function<void(const QString &)> &abreCarpeta = {});

} // namespace RevisionInusuales
