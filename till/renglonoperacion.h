#pragma once
// The calculated fields and the commission rule of an operation row (tMovtos) as the purchase
// and sale windows show them, without widgets so that both windows and the tests share them.
// Money is taken to the cent by DataMain::Redondea, never by a rounding of its own.

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TdmMain;
namespace db {
class Dataset;
}

namespace RenglonOperacion {

// Quantity times rate, to the cent.
double Importe(double cantidad, double cotizacion);
// The change handed back: nothing until both the quantity and what was received are above 0.
std::optional<double> Entregado(double cantidad, double recibido);
// The change of a sale: the pesos received less the amount, in coins that exist for giving
// change (cents half up, then down to a multiple of 0.05); nothing until both are above 0.
std::optional<double> CambioVenta(double importeCaptura, double recibido);
// The person's key, hidden from a cashier (level 2).
QString ShowCveEmp(const QString &claveEmp, int nivelUsuario);
// The currency code of the alert texts, from the currency's number and symbol.
QString MonTxt(qint64 numeroDivisa, const QString &moneda);
// "(" identification ") " name; the customer key when there is no identification.
QString IdentYNomb(const QString &ident, const QString &claveCliente, const QString &nomComp);
// Name and surnames, each surname after one blank when it is not empty.
QString NomComp(const QString &nombre, const QString &paterno, const QString &materno);
// "(" key ") " description, the form of the currency, document-type and bank lists.
QString ClaveYDesc(const QString &clave, const QString &descripcion);

// The commission of a new row: the percentage and the amount follow each other. A change
// made by the rule itself does not start the rule again.
class Comision
{
public:
    double porcentaje() const { return m_porc; }
    double cantidad() const { return m_cant; }
    // The percentage typed: the amount follows, to the cent. False when the rule was already
    // running (the call came from the rule's own change) and nothing changed.
    // `muestra` runs inside the guard: the window shows the new values there, and the change
    // events that raises come back here and are ignored.
    bool cambiaPorcentaje(double porcentaje, double importeCaptura, const std::function<void()> &muestra = {});
    // The amount typed: the percentage follows, with no cut of decimals.
    bool cambiaCantidad(double cantidad, double importeCaptura, const std::function<void()> &muestra = {});

private:
    double m_porc = 0, m_cant = 0;
    bool m_enCurso = false;
};

// The window dataset over tMovtos: the lookups of the row's currency, customer and related
// person, and the calculated fields above. `cotizacion` names the currency's preset rate the
// window reads ("CotizCompra" for purchases, "CotizVenta" for sales). Not open.
std::unique_ptr<db::Dataset> DatasetVentana(TdmMain &dm, const QString &cotizacion = QStringLiteral("CotizCompra"));

// What the row's currency and customer point at through another table (group, occupation,
// risk level, city, state and country), read for the current row when a rule needs it.
struct Relacionados
{
    QString grupo, instMonet, claveConcepto;
    bool permiteCompsGde = false, activAltoRiesgo = false;
    QString claveActividad, sector, nivelRiesgo;
    QString claveEstado, ciudad, estado, pais;
    bool ciudadAltoRiesgo = false, estadoAltoRiesgo = false, paisRiesgo = false;
};
// Throws db::DbError.
Relacionados LeeRelacionados(TdmMain &dm, const db::Dataset &movtos);

// The values of a new purchase row: the active company, currency 1, type "C", quantity 0,
// " Compra de Divisa", the current person, the general public, not printed, not a system or
// complementary row, moving the cash, nothing received; `cotizacion` when positive; `fecha`.
void ValoresNuevaCompra(db::Dataset &movtos, TdmMain &dm, double cotizacion, const QDate &fecha);

} // namespace RenglonOperacion
