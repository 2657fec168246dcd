#pragma once
// PerfilesMes: the recompute of every customer's transactional profile of a month, without
// widgets. The month's operations are read once, grouped by customer, with the numbers the
// one-customer accumulation gives; each customer's row is written, or deleted when nothing of
// the month counts. A customer whose accumulation fails keeps the row it had, and the run says
// how many were left so.

#include "core/acumuladosclientes.h"
#include "core/datamain.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace PerfilesMes {

// What the US dollar's row of tDivisas gives; all 0 without the row.
struct ValoresDolar
{
    double cotizacion = 0;  // TipCambOfic when above 0, else CotizCompra
    double limConsInu = 0;  // consideration limit, in dollars
    double limRelevant = 0; // relevance limit
};
// Throws db::DbError.
ValoresDolar LeeValoresDolar(TdmMain &dm);

// The first day of the month following, less one day.
QDate UltimoDia(int anio, int mes);
// "Ene" to "Dic".
QString MesCorto(int mes);
// "ENERO" to "DICIEMBRE".
QString NombreMes(int mes);
// Nombre, then each surname when present, joined by blanks.
QString NombreCompleto(const QString &nombre, const QString &paterno, const QString &materno);
// "0" and the number (1 to 7) of the instrument with the most operations, the lowest on a tie;
// empty when every one is 0.
QString InstrumentoComun(const std::array<int, 7> &instMon);
// "Ambas", "Compra", "Venta" or empty for TipoMComun.
QString TipoOperacionTexto(const QString &tipoMComun);

// The values of a customer's month row.
struct Perfil
{
    int numOps = 0, numComps = 0, numVents = 0;
    double montoAcumMN = 0, montoAcEqDll = 0, promedioMN = 0, promedioDlls = 0;
    short nivelTrans = 0;
    std::array<int, 7> instMon{};
    QString tipoMComun;
};
// The row for a customer with counted operations (a.numOps above 0). `casaOTransmisor`: the
// official activity of its occupation is "9503005" or "6999992".
Perfil CalculaPerfil(TdmMain &dm, const DataMain::AcumuladoCliente &a, const ValoresDolar &dolar, bool casaOTransmisor);

// A customer's month; nullopt when it could not be gathered.
using Acumulador = std::function<std::optional<DataMain::AcumuladoCliente>(const QString &claveCliente)>;
// The one-customer accumulation of the data module, for the comparison with the month's read.
Acumulador AcumuladorPorCliente(TdmMain &dm, const QDate &ultimoDia, const ValoresDolar &dolar);

struct Resultado
{
    int clientes = 0;    // customers walked
    int calculados = 0;  // rows written
    int borrados = 0;    // customers without counted operations (their row, if any, deleted)
    int sinCalcular = 0; // accumulation failed: the row stays as it was
};

// Customers that would be walked (every company, the general public aside). Throws db::DbError.
qint64 CuentaClientes(TdmMain &dm);

// Walks every customer but the general public in key order (one key once, whatever the
// company) and writes its row of the active company and the month ending `ultimoDia`.
// `avance` gets each full name; `acumula` replaces the month's one read (tests). Throws
// db::DbError on a write: the customers written before stay written.
Resultado Recalcula(TdmMain &dm, const QDate &ultimoDia, const ValoresDolar &dolar,
                    const std::function<void(const QString &nombre)> &avance = {}, Acumulador acumula = {});

// The closing text: information when every customer was recomputed, else the warning with how
// many were not (`advertencia` set).
QString MensajeFinal(const Resultado &r, bool &advertencia);

} // namespace PerfilesMes
