#pragma once
// What the reception window of pawn tickets works out before it writes: the refusals of a
// ticket's date, the rights over its term and rate, the figures its header shows, the notice
// of a customer found in the lists, and the texts of the confirmation and result. The
// writes themselves are BoletaEmpeno's.

#include "pawn/boletaempeno.h"

#include <QDate>
#include <QString>
#include <optional>

class TdmMain;

namespace CapturaEmpeno {

// Why a ticket cannot be dated `fecha` (before the first day of operations, a non-working
// day, a closed day), with "El registro será cancelado."; nothing when it can.
std::optional<QString> RevisaFecha(TdmMain &dm, const QDate &fecha);

// Whether a person of `nivel` may change the term and the rate: always at level 0, never at
// 3; a responsible person (1) with bit 1 of PermsEmpenos, a cashier (2) with bit 2.
bool PuedeCambiarTasa(int nivel, int permsEmpenos);

// "Porc. de Comisión sobre Avaluo:": the rate over the appraisal's share of the loan, or half
// the rate while either is 0.
double PComisSAvaluo(double porcComis, double avaluo, double importe);

// The notice of a customer the lists hold (`codigo` of BuscaEnListas, above 0), shown without
// stopping the capture.
QString AvisoLista(const QString &nombre, int codigo, const QString &motivo, const QString &nombRFC);

// Changes the header of a pending ticket; false when it is no longer pending.
bool ActualizaEncabezado(TdmMain &dm, int numero, const BoletaEmpeno::Encabezado &e);

// The confirmation and the message after it.
QString TextoConfirmacion(double importe, bool comisionMinima, double porcComisMin, double prestamoBase, bool foliadas,
                          int numero);
QString TextoEmitido(const BoletaEmpeno::Emision &e);

} // namespace CapturaEmpeno
