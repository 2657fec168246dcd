#pragma once
// What the order and bonus windows share: the list of the money-transfer companies (each with
// whether it has an agency identifier), the list of currencies 0 and 1, the company catalogue
// opened from their "C&ompañías..." button, and the grids' looked-up columns.

#include "core/db/dataset.h"

class QComboBox;
class QWidget;

namespace ListasEnvios {

// The role of a company item that tells whether the company has an IdAgencia.
constexpr int RolAgencia = Qt::UserRole + 1;

// "(" + number + ") " + name of every company with EsPagoEnvios, its number as the data.
void LlenaCompanias(QComboBox *cb);
// The same of every service company (EsServicios).
void LlenaCompaniasServicios(QComboBox *cb);
// "(" + ClaveInterna + ") " + name of currencies 0 and 1, the number as the data.
void LlenaDivisas(QComboBox *cb);
// The company catalogue over `duenio`; then the list is read again, the chosen company kept
// and focused.
void AbreCatalogo(QWidget *duenio, QComboBox *companias);

// A looked-up column `nombre`: `resultado` of `tabla` where its `claves` equal this dataset's
// `propios`, read from `base` (the dataset's own database when not given).
db::LookupField Columna(const QString &nombre, const QStringList &propios, const QString &tabla,
                        const QStringList &claves, const QString &resultado, const db::Database &base = {});

} // namespace ListasEnvios
