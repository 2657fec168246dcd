#pragma once
// Relevantes: the rules behind the relevant-operations window (TfrmOpsRelev), without widgets:
// the periods, the list's filter, the rows of the file (US-dollar cash purchases left out on
// request), the generation with its checks, and the merge of a branch's file into the main one.
//
// Routines that read the database throw db::DbError.

#include "compliance/reports/archivosuif.h"
#include "core/db/filter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TdmMain;

namespace db {
class Dataset;
}

namespace Relevantes {

// "ENERO-MARZO" ... "OCTUBRE-DICIEMBRE".
const QStringList &Periodos();
// The list: the relevant rows of the period, superseded ones left out.
db::Filter Filtro(const ArchivosUIF::Periodo &periodo);
// The window's list open on the period: the grid's columns (TipoTxt the kind of operation, Cliente
// the customer's full name), the detail's and the calculated MonTxt and CalleNumYCP of the file.
std::unique_ptr<db::Dataset> AbreLista(TdmMain &dm, const ArchivosUIF::Periodo &periodo);
// "B&uscar" with the text of "Ir a la Operación No.:" over a list of `filas` rows: the row
// (from 0) to go to, or -1 after the refusal shown; `limpiar` when the box is to be emptied.
// An empty box, or an empty list, shows nothing.
int Busca(const QString &texto, qint64 filas, bool &limpiar);

// The list's rows in key order, and the ones that go to the file: without the US-dollar cash
// purchases (symbol "USD", operation "03") when `sinComprasDolares`.
QList<int> Lista(TdmMain &dm, const ArchivosUIF::Periodo &periodo);
QList<int> FilasArchivo(TdmMain &dm, const ArchivosUIF::Periodo &periodo, bool sinComprasDolares);
// The period text of field 2: the year and the period's last month.
QString TextoPeriodo(const ArchivosUIF::Periodo &periodo);

// The note under the check box, with the dollar row's limits (5000 and 1000 when missing).
QString TextoInformacion(TdmMain &dm);
// Setting IncCompDllsRelev of section InfoReportes, written when the window closes.
void GrabaSinComprasDolares(TdmMain &dm, bool sinCompras);

// "&Generar Archivo...": the checks of report type 1, then the file. False when nothing was
// written; `focoPeriodo` tells the window where the focus goes.
bool Genera(TdmMain &dm, int indice, int anio, bool sinComprasDolares, const QDate &hoy, bool *focoPeriodo = nullptr,
            const std::function<void(const QString &)> &abreCarpeta = {});

// "&Agregar Archivo de Sucursal...": appends the branch's file (the main file's name in the
// folder the officer picks) to the main file, renumbering field 3 of each line and leaving the
// rest byte for byte. The number of records added; 0 after a refusal, shown here.
int IntegraSucursal(TdmMain &dm, int indice, int anio, const QDate &hoy);
// The merge itself, for given paths: the refusal's message in `error` when nothing was added.
// `avance` gets each progress text ("Leyendo el Archivo Principal: ...", one per record added).
int Integra(const QString &principal, const QString &sucursal, QString &error, int &total,
            const std::function<void(const QString &)> &avance = {});

} // namespace Relevantes
