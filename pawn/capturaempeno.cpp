/*
 * Date and permission checks, a commission calculation and message texts for capturing a pawn,
 * plus the update of a pending pawn's header. The functions keep no state of their own and don't
 * call one another, so the caller decides the order. The date check and the header update work
 * through the TdmMain passed in; the rest depend only on their arguments. Texts are returned
 * rather than shown, with \r as the line break.
 */
#include "pawn/capturaempeno.h"

#include "core/datamain.h"
#include "shell/apoyodialogos.h"

namespace CapturaEmpeno {

// Returns the first refusal found, or nothing when the date is accepted.
std::optional<QString> RevisaFecha(TdmMain &dm, const QDate &fecha)
{
    const QString cancelado = QStringLiteral("\r\rEl registro será cancelado.");
    // An operations start date or last closing that isn't set skips its check. The start day
    // itself is accepted.
    if (dm.FechaIniOps.isValid() && fecha < dm.FechaIniOps)
        return QStringLiteral("No es posible registrar información con Fecha\ranterior al Día de Inicio de "
                              "Operaciones (") +
               dm.FechaIniOps.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(").") + cancelado;
    QDate anterior, siguiente;
    QString descripcion;
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, fecha, siguiente, descripcion))
        return QStringLiteral("La fecha capturada es un día no laborable,\r\r") + descripcion + cancelado;
    // The closing day itself is refused too, hence <= here against < for the start date.
    if (dm.FechaUltCierre.isValid() && fecha <= dm.FechaUltCierre)
        return QStringLiteral("No es posible registrar Información en un día ya cerrado,") + cancelado;
    return std::nullopt;
}

// The two permission bits are independent: permsEmpenos = 2 passes level 2 but not level 1. An
// unknown level is refused.
bool PuedeCambiarTasa(int nivel, int permsEmpenos)
{
    switch (nivel) {
    case 0:
        return true;
    case 1:
        return (permsEmpenos & 1) != 0;
    case 2:
        return (permsEmpenos & 2) != 0;
    default:
        return false;
    }
}

// Scales the commission by the loan's share of the appraisal: 10 % on a loan of 1000 appraised at
// 2000 gives 10 / 2 = 5 %. When either amount is not positive, half the rate is returned, which
// also avoids dividing by zero.
double PComisSAvaluo(double porcComis, double avaluo, double importe)
{
    return avaluo > 0 && importe > 0 ? porcComis / (avaluo / importe) : porcComis * 0.5;
}

QString AvisoLista(const QString &nombre, int codigo, const QString &motivo, const QString &nombRFC)
{
    QString t = QStringLiteral("\rEl Usuario: ") + nombre + u'\r';
    t += codigo == 6 ? QStringLiteral("se encuentra en la lista\rOFAC o de Alto Riesgo.")
                     : QStringLiteral("se encuentra en la Base de Datos\rde Personas de Riesgo.");
    t += u'\r';
    if (!motivo.isEmpty())
        t += QStringLiteral("Por el Motivo: ") + motivo + u'\r';
    // Codes other than 2, 3 and 4 add no detail line.
    if (codigo == 2)
        t += nombRFC.isEmpty() ? QStringLiteral("Esta registrado el R.F.C.")
                               : QStringLiteral("Esta registrado el ") + nombRFC;
    else if (codigo == 3)
        t += QStringLiteral("Esta registrada la Identificación.");
    else if (codigo == 4)
        t += QStringLiteral("Esta registrado un o mas Documentos.");
    return t + QStringLiteral("\rDeberá seguir los procedimientos establecidos\ren su Empresa para estos casos.");
}

// The status condition makes a pawn that is no longer pending match no row, so the result is false
// and its header stays as it was. The due date is always derived from date and term: 1 March plus
// 30 days stores 31 March.
bool ActualizaEncabezado(TdmMain &dm, int numero, const BoletaEmpeno::Encabezado &e)
{
    return dm.dbMain().exec(
               QStringLiteral(
                   "UPDATE tEmpenos SET Fecha = ?, ClaveCliente = ?, ClaveGrupo = ?, DiasPlazo = ?, "
                   "PorcComis = ?, EsMensual = ?, FecVenc = ? WHERE NumEmp = ? AND Numero = ? AND Status = ?"),
               {e.fecha, e.claveCliente, e.claveGrupo, e.diasPlazo, e.porcComis, e.esMensual,
                e.fecha.addDays(e.diasPlazo), dm.EmpresaActiva, numero, int(BoletaEmpeno::Pendiente)},
               QStringLiteral("tEmpenos")) == 1;
}

// The minimum commission and numbered-form paragraphs are independent; either, both or neither may
// follow the amount.
QString TextoConfirmacion(double importe, bool comisionMinima, double porcComisMin, double prestamoBase, bool foliadas,
                          int numero)
{
    QString t = QStringLiteral("Se generará una Salida de Caja por ") + apoyo::formatoM(importe);
    if (comisionMinima)
        t += QStringLiteral("\r\rSe utilizará el Porcentaje de Comisión Mínimo de: ") + QString::number(porcComisMin) +
             QStringLiteral("% Diario\rporque el Importe del Préstamo es inferior o igual\ral Mínimo establecido (") +
             apoyo::formatoM(prestamoBase) + QStringLiteral(").");
    if (foliadas)
        t += QStringLiteral("\r\rSe Imprimirá el Empeño No.: ") + QString::number(numero) +
             QStringLiteral("\r\rAsegurese que corresponde con el Número de la Boleta.");
    return t;
}

// Takes the rate and base from the emission's result, not from what was confirmed beforehand.
QString TextoEmitido(const BoletaEmpeno::Emision &e)
{
    QString t = QStringLiteral("Se generó correctamente la Salida de Caja.");
    if (e.comisionMinima)
        t += QStringLiteral("\r\rSe utilizó el Porcentaje de Comisión Mínima de: ") + QString::number(e.porcComis) +
             QStringLiteral("% Diario\rporque el Importe del Préstamo es inferior o igual\ral Mínimo establecido (") +
             QString::number(e.prestamoBase) + QStringLiteral(").");
    return t;
}

} // namespace CapturaEmpeno
