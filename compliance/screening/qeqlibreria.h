#pragma once
// QeQLibreria: the PEP web-service search as the screening and the direct-search window use
// it. A search replaces the user's rows of tTempQeQ with the full-weight matches ("100") and
// the screening reads its verdict from the first of them. Each failure of the library chain
// ends in one red notice and is answered as a failure, never as "no match".

#include "compliance/screening/qeq.h"
#include "core/db/dataset.h"

#include <memory>

class TdmMain;

namespace QeQLibreria {

// Results of BuscaPersonaQeQ.
enum : int { CoincidenciaPEP = 1, OtraCoincidencia = 0, SinCoincidencia = -1, SinConsultar = -2 };

// The screening's verdict: a PEP-type match (reason "<Lista> <Puesto> <Dependencia> (INFO Quién
// es Quién)"), another match (reason "<Lista>, (INFO Quién es Quién)"), no stored match, or the
// service could not be asked (after its notice).
int BuscaPersonaQeQ(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                    const QString &rfc, bool esEmpresa, const QString &claveEmp, QString &motivo);
// 1 when the search ran (its full-weight matches, if any, are stored), 0 when the service
// found nothing, -1 on failure (after the notice; a failed write is shown by the error box).
int ConsultaQeQ(TdmMain &dm, const QString &claveEmp, const TClteTavrin &persona);

// The account from the settings: production with SvrQeQ 1; on the test service an empty user
// or password is taken from the installation's test account (protected settings UsrQeQPrueba
// and PassQeQPrueba).
void LeeParametrosQeQ(TdmMain &dm, TParamUsrWSQeQ &cuenta);
// Replaces the user's rows with the items whose first weight is exactly "100", in the
// service's order, in one transaction. Values longer than their column are cut. Throws db::DbError.
void GrabaResultados(TdmMain &dm, const QString &claveEmp, const std::vector<QStringList> &resultados);
// Throws db::DbError.
void BorraResultados(TdmMain &dm, const QString &claveEmp);
// A library item (its slots) as the program keeps a match.
RCR_PersQeQ CopiaPersona(const QStringList &ranuras);
// Appends the match to the open tTempQeQ dataset for that user.
void GrabaPersona(db::Dataset &tabla, const RCR_PersQeQ &persona, const QString &claveEmp);
// From the user's first stored row; SinCoincidencia without one, SinConsultar when they cannot be read.
int EvaluaResultado(TdmMain &dm, const QString &claveEmp, QString &motivo);
// The user's rows in the order they were stored; throws db::DbError.
std::unique_ptr<db::Dataset> AbreResultados(TdmMain &dm, const QString &claveEmp);
// The same on a dataset of tTempQeQ the caller keeps (closed and opened again).
void AbreResultadosEnConsulta(db::Dataset &consulta, const QString &claveEmp);

} // namespace QeQLibreria
