#pragma once
// Preocupantes: the rules behind the worrying-operations window (TfrmOpsPreoc), without widgets:
// the month's list, the new row's values, the check of the reported employee's data, the save,
// the journaled delete, and the worrying-operations file of the month.
//
// Routines that read or write the database throw db::DbError.

#include "compliance/reports/archivosuif.h"
#include "core/db/filter.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class TdmMain;

namespace Preocupantes {

db::Filter Filtro(const ArchivosUIF::Periodo &mes);
QList<int> Lista(TdmMain &dm, const ArchivosUIF::Periodo &mes);

// The status panel: nothing on an empty list, "NUEVA" while inserting, "REPORTADA" or "AGREGADA".
QString Status(bool vacia, bool insertando, bool reportada);

// The first datum of the employee that is missing, as the warning words it; nothing when
// complete. An employee not found (none chosen) misses the first surname.
std::optional<QString> FaltaDato(TdmMain &dm, const QString &claveEmp);
// The check before every post: the warning, then the staff window on that employee.
bool ValidaPersona(TdmMain &dm, const QString &claveEmp);
// Opens the staff window on an employee (TfrmPersonal.MuestraPersonal by default).
void PonAbrePersonal(std::function<void(const QString &claveEmp)> abre);

// A new row, checked and written with the next number (NoRelevan and Folio alike), journaled.
// Nothing when the check refused it.
std::optional<int> Registra(TdmMain &dm, const QString &claveEmp, const QString &motivo, const QDate &hoy);
// Changes a saved row's employee, reason or detection day, checked first; journaled.
bool Actualiza(TdmMain &dm, int noRelevan, const QString &claveEmp, const QString &motivo, const QDate &fechaDetec);
// Deletes the row at once, journaled before the delete.
void Borra(TdmMain &dm, int noRelevan);

// "&Generar Archivo...": the checks of report type 3 for month `indiceMes` of `anio`, then the
// file with every row of the month; each row's report date is today once its employee passes
// the check again. False when no file was written.
bool Genera(TdmMain &dm, int indiceMes, int anio, const QDate &hoy,
            const std::function<void(const QString &)> &abreCarpeta = {});

} // namespace Preocupantes
