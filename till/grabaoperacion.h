#pragma once
// The save of a new purchase or sale once its checks and compliance rules have passed: the
// folio drawn, the operation row, the customer's profile and the alert rows written in one
// transaction, so that a till that fails or dies half-way leaves nothing of the operation;
// then, committed, the receipt, the central mirror and the compliance officer's mails. The
// purchase and the sale differ only in their texts.

#include "core/serviciospld.h"

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

class TdmMain;

namespace db {
class Dataset;
}

// What tells a purchase from a sale in the save and in the rules' texts.
struct TextosOperacion
{
    QString tipo;          // "C" / "V"
    QString tipoOperacion; // the regulator's operation code: "03" / "04"
    QString nombre;        // "Compra" / "Venta", in the questions
    QString realizo;       // "LA COMPRA SE REALIZO CON UN" / "LA VENTA SE REALIZO CON UN"
    QString excede;        // "LA COMPRA" / "LA VENTA", before "EXCEDE" or "IGUALA"
    QString concepto;      // " Compra de Divisa" / " Venta de Divisa"
    QString cotizacion;    // the currency's preset rate: "CotizCompra" / "CotizVenta"
    QString contraria;     // the other side's preset rate: "CotizVenta" / "CotizCompra"

    bool esVenta() const { return tipo == u"V"; }

    static const TextosOperacion &compra();
    static const TextosOperacion &venta();
};

// One alert row the rules raised, in the order it is written. The accumulation alert is
// written by the accumulation routine, with the period total and the counted operations.
struct AlertaDeOperacion
{
    QString tipoRelev; // "R" or "I"
    int subTipo = 0;
    bool es24Horas = false;
    QString observaciones;
    bool acumulacion = false;
    double totalPeriodo = 0;
    QString opsRelInu;

    static AlertaDeOperacion fila(const QString &tipoRelev, int subTipo, bool es24Horas, const QString &observaciones)
    {
        AlertaDeOperacion a;
        a.tipoRelev = tipoRelev;
        a.subTipo = subTipo;
        a.es24Horas = es24Horas;
        a.observaciones = observaciones;
        return a;
    }
};

// What the rules gathered for the save and the steps after it.
struct DatosGrabacion
{
    QString claveCliente, nombre, nombreDivisa, claveActividad;
    bool producto = false;       // a product: no profile, no central mirror
    bool publicoGeneral = false; // the general public: no profile
    QDate fecha;                 // D
    double cotizOficial = 0;     // R
    int opsPrevias = 0;          // counted operations of the period
    double pesosPrevios = 0;     // their peso total
    double usd = 0;              // X
    double usdPrevios = 0;       // PU
    double limConsInu = 0, limRelevant = 0;
    int personaCentral = -1;
    // The authorizer's name when the operation was authorized (the officer is mailed).
    QString autorizo;
    bool autorizada = false;
    std::vector<AlertaDeOperacion> alertas;
};

namespace GrabaOperacion {

// The row being captured and how its own window posts it.
struct Renglon
{
    db::Dataset &movtos;
    // The window's own post, without what the window redoes after it (that runs once the
    // save is committed).
    std::function<void()> postea;
    // After the commit: the window's post follow-up.
    std::function<void()> confirmado;
    // After a failed save, the row back in capture with `valores` (every stored column).
    std::function<void(const QVariantMap &valores)> restaura;
    // Inside the save's transaction, after the row is posted with `folio`: what else the
    // operation writes that must stand or fall with it (the documents a sale takes).
    std::function<void(int folio)> enTransaccion = {};
    // After the commit, before the receipt.
    std::function<void(int folio)> trasConfirmar = {};
};

enum class Fin { Grabada, SinFolio, NoGrabada };

struct Resultado
{
    Fin fin = Fin::NoGrabada;
    int folio = 0;
    std::vector<int> alertas; // NoRelevan of the rows written, in their order
};

// Steps 14 to 16. The notices of a failure are shown here; the receipt is printed for a
// committed operation.
Resultado Graba(TdmMain &dm, const TextosOperacion &textos, const Renglon &renglon, const DatosGrabacion &datos);

// Test seam: called inside the save's transaction after the operation row and the profile,
// before the alert rows.
extern std::function<void()> trasRenglon;

} // namespace GrabaOperacion
