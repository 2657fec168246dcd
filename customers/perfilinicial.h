#pragma once
// PerfilInicial: the initial transactional profile the customer declares when it starts
// operating, kept as the tPerfilCltes row with EsInicial. Reading, the instrument that
// prevails, the transactional level and the one write, without widgets.

#include <QDate>
#include <QString>
#include <array>
#include <optional>

class TdmMain;

namespace db {
class Database;
}

namespace PerfilInicial {

// What the window captures. `TipoMComun` 'C', 'V' or 'B' (null when none was chosen);
// `Instrumento` 1 to 5 (0 none); an origin or destination either from the activity or typed.
struct Datos
{
    QChar TipoMComun;
    int NumOps = 0;
    double PromedioDlls = 0;
    double MontoAcEqDll = 0;
    int Instrumento = 0;
    bool OrigenElegido = false, OrigenActiv = false;
    QString OrigenRecs;
    bool DestinoElegido = false, DestinoActiv = false;
    QString DestinoRecs;
};

// The initial profile found when the window opened.
struct Existente
{
    Datos datos;
    QDate Fecha;
    bool Sistema = false;
};

// The customer's first profile row in key order, when it is the initial one. Throws db::DbError.
std::optional<Existente> Lee(int numEmp, const QString &claveCliente);

// The number (1 to 7) of the instrument column with the most operations, the first on a tie;
// 0 when every count is 0.
int InstrumentoComun(const std::array<int, 7> &cuentas);

// 0 below two operations a month; otherwise the compliance's level of the monthly maximum,
// asked as an exchange house or money transmitter for the official activities that are.
short NivelTransaccional(TdmMain &dm, int numOps, double montoMaximo, const QString &claveActividad);

// The official activity key of the customer's sector (empty when it has none).
QString ClaveActividad(int numEmp, const QString &claveCliente);

// The last day of the month before the company's start of operations.
QDate FechaInicial(const QDate &fechaIniOps);

// Updates `existente` in place (its Fecha kept) or appends a row dated `fechaNueva`; when
// `existente` is a system-made profile being replaced it is deleted and the captured one
// appended, in the same transaction. Throws db::DbError with nothing written.
void Graba(const db::Database &db, int numEmp, const QString &claveCliente, const Datos &datos, short nivelTrans,
           const std::optional<Existente> &existente, bool reemplazaSistema, const QDate &fechaNueva, const QDate &hoy);

} // namespace PerfilInicial
