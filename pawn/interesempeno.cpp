#include "pawn/interesempeno.h"

#include "core/fechastexto.h"
#include "core/redondeo.h"
#include "shell/apoyodialogos.h"

#include <algorithm>

namespace InteresEmpeno {

namespace {

constexpr double kPorciento = 0.01;
constexpr double kMes = 1.0 / 30.0;
// The first-month discount covers at most one month of interest.
constexpr int kDiasPrimerMes = 30;

// Cash rounding of the pawn shop: whole cents, then up to the half peso.
double medioPeso(double importe)
{
    return DataMain::RedondeaImporte(false, true, importe);
}

} // namespace

Calculo Calcula(const Boleta &b, const Grupo &g, bool tienePagos, const Preferencias &pref, const QDate &hoy)
{
    Calculo c;
    const QDate inicio = b.FecIniPlazo.isValid() ? b.FecIniPlazo : b.Fecha;

    // Days elapsed in the running period; the day of the loan counts only on the first payment.
    const int dias = static_cast<int>(inicio.daysTo(hoy));
    if (!tienePagos)
        c.DiasReales = dias + pref.IncDiaIni;
    else
        c.DiasReales = hoy > inicio ? dias : 0;
    c.DiasTransc = DataMain::RedondeaAMultiplo(c.DiasReales, pref.PzoPagos);

    // A monthly ticket paid for the first time, by the day and before the term of the monthly
    // rate, is charged the group's daily rate instead.
    if (b.EsMensual) {
        c.MensualTxt = QStringLiteral("Mensual");
        if (pref.PzoPagos > 1 || c.DiasTransc >= pref.PlazoDM || tienePagos) {
            c.InteresDiario = b.SaldoCapital * b.PorcComis * kPorciento * kMes;
        } else {
            c.InteresDiario = b.SaldoCapital * kPorciento * g.PorcComisDiaria;
            if (c.DiasTransc > 0)
                c.InfoComisMinTxt = QStringLiteral("1er Pago antes\rdel plazo mínimo\restablecido de ") +
                                    QString::number(pref.PlazoDM) + QStringLiteral("\r") +
                                    QStringLiteral("días, se cobrará") + QStringLiteral("\r") +
                                    QStringLiteral("una comisión de ") + QStringLiteral("\r") +
                                    QString::number(g.PorcComisDiaria, 'g', 15) + QStringLiteral("% diario");
        }
    } else {
        c.MensualTxt = QStringLiteral("Diario");
        c.InteresDiario = b.SaldoCapital * b.PorcComis * kPorciento;
    }

    if (b.Status != 3 && c.DiasTransc > 0) {
        const double interes = c.DiasTransc * c.InteresDiario;
        c.MasIntereses = medioPeso(interes);
        if (!tienePagos && c.MasIntereses < g.ImpIntMin) {
            c.InfoIntMinTxt = QStringLiteral("Interés al día muy\rbajo (") + apoyo::formatoM(c.MasIntereses) +
                              QStringLiteral("),") + QStringLiteral("\r") + QStringLiteral("se cobrará el ") +
                              QStringLiteral("\r") + QStringLiteral("mínimo de ") + QStringLiteral("\r") +
                              apoyo::formatoM(g.ImpIntMin);
            c.MasIntereses = g.ImpIntMin;
        }

        // The discount is a share of the interest itself, before its rounding and its minimum.
        bool conDescuento = false;
        if (pref.DescEmpe > 0) {
            const double porcentaje = pref.DescEmpe * kPorciento;
            if (pref.TipoBonifPromo >= 0 && pref.TipoBonifPromo <= 6) {
                conDescuento = DataMain::DiaDeLaSemana(hoy) - 1 == pref.TipoBonifPromo;
                if (conDescuento)
                    c.DescEnPago = medioPeso(interes * porcentaje);
            } else if (pref.TipoBonifPromo == -1) {
                const QDate vigencia = QDate::fromString(pref.FecVigProm.trimmed(), QStringLiteral("d/M/yyyy"));
                conDescuento = vigencia.isValid() && b.Fecha.isValid() && b.Fecha <= vigencia;
                if (conDescuento)
                    c.DescEnPago = medioPeso(std::min(c.DiasTransc, kDiasPrimerMes) * c.InteresDiario * porcentaje);
            }
        }
        if (conDescuento) {
            c.DescPromTxt = QStringLiteral("Bonif. por Descuento por Promoción:");
            c.ShowDescProm = apoyo::formatoM(c.DescEnPago);
        }
        c.InteresAlDia = c.MasIntereses - c.DescEnPago;
    }

    c.TotIntereses = b.SaldoInteres + c.InteresAlDia;
    c.MaxPago = b.SaldoCapital + c.TotIntereses;
    if (inicio != b.Fecha)
        c.MuestraFecIniPz = inicio;
    return c;
}

} // namespace InteresEmpeno
