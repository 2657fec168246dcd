/*
 * Works out the rate at which currency leaves stock, from the batches CalculaExistencias leaves in
 * tTempExist. CotizacionDeSalida has the stock rebuilt, reads the oldest batches until they cover
 * the quantity and hands them to CostoUnidadesAntiguas. EntradaCompletaEnExistencias rebuilds it
 * the same way but looks at the batch of a single entry. Both depend on the rebuild coming first,
 * since the query reads what it left.
 */
#include "cash/costosalida.h"

#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "core/existencias.h"

#include <QSqlQuery>
#include <cmath>

namespace CostoSalida {

namespace {

// Quantities are compared as the tables keep them: to the cent.
qint64 centavos(double cantidad)
{
    // Whole hundredths compare exactly where doubles may not: 0.1 + 0.2 and 0.3 both give 30.
    return std::llround(cantidad * 100.0);
}

const QString kTempExist = QStringLiteral("tTempExist");

} // namespace

double CostoUnidadesAntiguas(const std::vector<Lote> &lotes, double cantidad)
{
    std::vector<DataMain::Porcion> porciones;
    porciones.reserve(lotes.size());
    for (const Lote &l : lotes)
        porciones.push_back({centavos(l.cantidad), l.cotizacion});
    return DataMain::CostoDeSalida(porciones, centavos(cantidad)).cotizacion;
}

bool SaleAlCosto(int divisa, const QString &claveGrupo)
{
    static const QList<int> contrapartes{3, 4, 5, 6, 8};
    return divisa > 0 && !contrapartes.contains(divisa) && claveGrupo != u"1003" && claveGrupo != u"1009";
}

Resultado CotizacionDeSalida(TdmMain &dm, int divisa, const QDate &fecha, double cantidad, double &cotizacion)
{
    double enExistencia = 0;
    const int r = dm.CalculaExistencias(divisa, false, fecha, cantidad, enExistencia);
    if (r == 2)
        return Resultado::Ocupada;
    // The total is compared again in hundredths even when r is 1; on this path cotizacion keeps
    // the caller's value.
    if (r != 1 || centavos(enExistencia) < centavos(cantidad))
        return Resultado::SinExistencias;
    // Only the oldest batches that cover the quantity are read, in the table's key order.
    std::vector<Lote> lotes;
    double cubierto = 0;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Cantidad, Cotizacion FROM tTempExist WHERE NumEmp = ? AND Tipo IN (?, ?) AND "
                       "NumeroDivisa = ? ORDER BY NumEmp, Fecha, Hora, Tipo, Folio"),
        {dm.EmpresaActiva, QStringLiteral("C"), QStringLiteral("I"), divisa},
        [&](const QSqlQuery &q) {
            // Rows after the quantity is covered are passed over: with batches of 100, 50 and 80
            // and a quantity of 120, the first two are kept (150) and the third is skipped.
            if (centavos(cubierto) >= centavos(cantidad))
                return;
            lotes.push_back({q.value(0).toDouble(), q.value(1).toDouble()});
            cubierto += lotes.back().cantidad;
        },
        kTempExist);
    if (lotes.empty())
        return Resultado::SinExistencias;
    cotizacion = CostoUnidadesAntiguas(lotes, cantidad);
    return Resultado::Calculada;
}

Resultado EntradaCompletaEnExistencias(TdmMain &dm, int divisa, const QDate &fecha, int folio, double cantidad)
{
    double enExistencia = 0;
    const int r = dm.CalculaExistencias(divisa, false, fecha, cantidad, enExistencia);
    if (r == 2)
        return Resultado::Ocupada;
    if (r != 1)
        return Resultado::SinExistencias;
    const QVariant resto = dm.dbMain().scalar(
        QStringLiteral("SELECT Cantidad FROM tTempExist WHERE NumEmp = ? AND Tipo = ? AND Folio = ?"),
        {dm.EmpresaActiva, QStringLiteral("I"), folio}, kTempExist);
    // No row gives null and counts as not complete, and so does a batch partly used: 40 left of
    // 100 is SinExistencias.
    if (resto.isNull() || centavos(resto.toDouble()) < centavos(cantidad))
        return Resultado::SinExistencias;
    return Resultado::Calculada;
}

} // namespace CostoSalida
