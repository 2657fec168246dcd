#pragma once
// DepuraClientes: the purge of the customers that never had an operation, without widgets.
// The customers of every company but the general public are walked by key in pages; one that
// has an operation of its own, is named on another's operation (ClteRel), stands in a relation
// of tRelCltes or has an earlier alert stays (an alert check that cannot answer keeps it too,
// since its evidence would go with it). The other customers of a page go in one transaction
// with every row of their keys (sub-records, pictures rows, relations and the persons they
// reach, profiles) and their journal lines (operation 1), written at once; the picture files
// stay.

#include <QString>
#include <functional>

class TdmMain;

namespace DepuraClientes {

// The surnames, each only when present, then the names, joined by blanks.
QString NombreCompleto(const QString &paterno, const QString &materno, const QString &nombre);

// Why a customer stays; Ninguno when it may go.
enum class Conserva { Ninguno, Operaciones, Relacionado, Alertas };

// Throws db::DbError.
Conserva MotivoParaConservar(TdmMain &dm, const QString &claveCliente);

// Customers the purge would examine (all companies, without the general public).
qint64 CuentaClientes(TdmMain &dm);

// Walks and purges; `analizando` gets the full name of each customer examined. The count of
// purged customers. Throws db::DbError: the customers purged before the failure stay purged,
// those of the page being purged keep every row.
int Depura(TdmMain &dm, const QString &usuario, const std::function<void(const QString &)> &analizando = {});

// The closing information text for the count.
QString MensajeFinal(int eliminados);

} // namespace DepuraClientes
