#pragma once
// The stock of one currency as batches kept oldest first: what was bought or entered and is
// still held, each batch at its own rate, or the outflows that nothing covered yet (a
// negative stock). The data module walks the operations through it and writes the batches
// into the stock work table.

#include <QDate>
#include <QString>
#include <QTime>
#include <map>
#include <tuple>
#include <vector>

namespace DataMain {

struct Lote
{
    int numEmp = 0;
    QDate fecha;
    QTime hora;
    QString tipo; // "C" or "I": held; "V" or "E": an outflow not covered
    int folio = 0;
    int numeroDivisa = 0;
    double cotizacion = 0;
    qint64 centavos = 0; // the remaining quantity in hundredths
    QString claveEmp;
    QString claveCliente;

    bool esEntrada() const { return tipo == QLatin1String("C") || tipo == QLatin1String("I"); }
};

class Lotes
{
public:
    // One operation, in the order of company, date, time and folio. `centavos` is its
    // rounded quantity (for pesos, its rounded amount in pesos).
    void considera(const Lote &operacion);

    // Held quantity in hundredths: what the entries left, outflows not counted.
    qint64 total() const { return m_total; }
    bool vacio() const { return m_lotes.empty(); }
    bool hayFaltante() const { return m_salidas > 0; }

    // The batches in the work table's order: company, date, time, type, folio.
    using Llave = std::tuple<int, QDate, QTime, QString, int>;
    const std::map<Llave, Lote> &lotes() const { return m_lotes; }

private:
    // Consumes `q` from the batches of the other direction, oldest first; what is left of `q`.
    qint64 cubre(qint64 q, bool entradas);

    std::map<Llave, Lote> m_lotes;
    qint64 m_total = 0;
    int m_salidas = 0; // outflow batches held
};

// What an exit weighs of one held batch: its hundredths and the rate they came in at.
struct Porcion
{
    qint64 centavos = 0;
    double cotizacion = 0;
};

struct CostoSalida
{
    double cotizacion = 1;
    qint64 faltante = 0; // hundredths the batches did not cover
};

// The rate an exit of `pedido` hundredths leaves at, taking the batches oldest first: the first
// batch's rate when it holds them all, else each batch's rate weighted by what it gives (the
// last only what is still needed). 1 when the quantity or the cost is not above 0. The cash
// exits and the system's own exits (order payments) both weigh here, so the day close matches
// them at the same cost.
CostoSalida CostoDeSalida(const std::vector<Porcion> &porciones, qint64 pedido);

} // namespace DataMain
