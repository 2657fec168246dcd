#pragma once
// The checks of the customer's file before an operation that raises an alert or needs the
// identification, the demand of an initial transactional profile, and whether a customer has
// operated before. What fails is told through the notices and opens the window to mend it.

#include <QString>

#include <functional>

class TdmMain;

namespace Expediente {

// The windows the checks open; the program's customer windows unless a test puts its own.
struct Ventanas
{
    // The customer's file in edit mode at strictness `nivel`.
    std::function<void(const QString &claveCliente, int nivel)> abreCliente;
    // The customer's initial profile for capture.
    std::function<void(const QString &claveCliente)> abrePerfilInicial;
};
Ventanas &ventanas();

struct Operacion
{
    QString claveCliente;
    QString tipo;                  // "C" purchase, "V" sale
    bool identObligatoria = false; // the operation needs the identification
    bool relevante = false;
    bool perfilRequerido = false;
    int tipoPerfilIni = 0; // PerfilTransaccional::DamePerfilInicial's kind
    bool esCliente = true; // a customer, not a provider
    int subTipo = 0;       // the alert's rule
    double usd = 0;        // the operation's dollars
    double limConsInu = 0;
    double limRelevant = 0;
    int idCentral = 0; // the customer's central person id
};

// True when the operation may go on. A customer that is not there passes; one that cannot be
// read is shown with the database-error box and stops the operation.
bool ValidaExpedienteParaAlerta(TdmMain &dm, const Operacion &op);
// True when the operation may go on without capturing the initial profile first.
bool ExigePerfilInicial(TdmMain &dm, const Operacion &op);
// True when the customer has purchases or sales before: here, in the processed rows, or (with
// the central link on) at another branch. A central server that cannot answer counts as
// "has operated", and is logged. Throws db::DbError for the local tables.
bool ClienteTieneOperaciones(TdmMain &dm, const QString &claveCliente, int idCentral);

} // namespace Expediente
