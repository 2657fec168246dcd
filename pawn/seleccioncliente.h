#pragma once
// SeleccionCliente: what the customer and file selection decides without widgets: the
// customer line of a key, the reception date it proposes and the checks of a reception date.
//
// A database failure throws db::DbError; the window shows it.

#include "core/db/database.h"

#include <QDate>
#include <QString>
#include <optional>

class TdmMain;

namespace SeleccionCliente {

// The general public, never the consignor of a reception.
inline const QString kPublicoGeneral = QStringLiteral("10000000");
// The NumeroDivisa handed back while no customer was accepted.
constexpr int kSinDivisa = 7;

struct Cliente
{
    QString clave;
    // "(" Ident ") " Nombre " " ApellidoPaterno " " ApellidoMaterno
    QString linea;
    int numeroDivisa = kSinDivisa;
};

// The customer of company `numEmp` with that key; nothing when there is none, or when it is
// the general public and `sinPublico`.
std::optional<Cliente> Lee(const db::Database &db, int numEmp, const QString &clave, bool sinPublico);

// The date a reception opens on: `fecha` (today when it is not a date), or the next working
// day when that one is not a working day of the active company.
QDate FechaPropuesta(TdmMain &dm, const QDate &fecha);

// Why a reception may not be registered on `fecha`: before the start of operations, on a
// non-working day or on a closed day. Empty when it may.
QString RechazoFecha(TdmMain &dm, const QDate &fecha);

} // namespace SeleccionCliente
