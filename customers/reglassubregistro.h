#pragma once
// What the four principal-row sub-record windows (telephones, addresses, activities,
// identifications) share without a widget: the change notice mailed to the compliance officer,
// the write of a row with its principal mark and its copy into tCliente as one transaction, and
// the customer record their GrabaPrincipal takes from the customer window.

#include "customers/registrosclte.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace ReglasSubregistro {

// The texts of one kind's notice.
struct TextosAviso
{
    QString titulo; // "Modificacion de Telefono de Usuario."
    QString etiquetaNombre = QStringLiteral("Nombre o Razon: ");
    QString nuevo, anterior, actual, eliminado;
    QString ultimaLinea = QStringLiteral("Debera actualizarlo en las otras Sucursales.");
};

enum class Cambio { Nuevo, Edicion, Borrado };

struct DatosAviso
{
    Cambio cambio = Cambio::Nuevo;
    QString nombreCliente;
    QString claveCliente;
    QString antes;   // the row as it was loaded
    QString despues; // the row as last read from the inputs
    int empresa = 0;
    QDateTime momento;
    bool useSQL = false;
};

// The body lines: every line followed by an empty one, except the closing line of UseSQL.
QStringList CuerpoAviso(const TextosAviso &textos, const DatosAviso &datos);

// Mails the notice when a sender is configured, the active company has its officer's address
// and the row changed (before differs from after). True when a mail went out.
bool EnviaAviso(const TextosAviso &textos, const DatosAviso &datos);

// Runs `escribe` (the row, its principal mark, its copy) in one transaction on the main
// database: every step must answer true, or everything is rolled back. A failing statement has
// already shown its box; false then. Inside a transaction already in progress it takes part in
// that one, whose owner then decides.
bool EnTransaccion(const std::function<bool()> &escribe);

// What a principal-row window's GrabaPrincipal reports: whether every write went through (a
// failed one leaves the caller's transaction to roll back) and the plain messages for the
// caller to show once it committed.
struct ResultadoPrincipal
{
    bool correcto = true;
    QStringList mensajes;
};

// The customer as the customer window saves it: its key and the principal sub-records as entered.
struct TRCR_ClientePrincipales
{
    QString ClaveCliente;
    TRCR_Telefono Telefono;
    TRCR_Domicilio Domicilio;
    TRCR_Actividad Actividad;
    TRCR_Identificacion Identificacion;
};

// "No hay una Clave Cliente asociada al usuario..." of every GrabaPrincipal.
QString SinClaveCliente();

// "Si" or "No" as the lists show the principal mark.
QString SiNo(bool valor);

} // namespace ReglasSubregistro
