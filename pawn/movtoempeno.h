#pragma once
// The cash rows of the pawn shop's operations (tMovtos), as the ticket's issue and its
// payments post them: each with its folio drawn inside the caller's transaction, the
// concept's text from the catalogue, and the money of the pawn tables as Money.

#include "core/db/money.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>

class TdmMain;

namespace MovtoEmpeno {

db::Money Dinero(double pesos);
// A money column read by a plain statement (its stored ten-thousandths) in pesos.
double Pesos(const QVariant &almacenado);

struct Movto
{
    QString tipo; // "I" or "E"
    int divisa = 0;
    QString claveConcepto, conceptoOmision; // the text when the catalogue has no row
    QString observaciones;
    QString formaCompl;
    double cantidad = 0;
    bool caja = true; // AfectaCaja and Sistema
    QVariant folioCompl;
    QString tipoCompl;
};

// Posts the row for the customer, dated `dia` at `hora`; returns its folio. Sistema follows
// AfectaCaja unless `sistema` says otherwise.
int Graba(TdmMain &dm, const Movto &m, const QString &claveCliente, const QDate &dia, const QTime &hora,
          std::optional<bool> sistema = std::nullopt);

// Links a row to its complement (FolioCompl, TipoCompl, EsCompl True).
void Enlaza(TdmMain &dm, const QString &tipo, int folio, const QString &tipoCompl, int folioCompl);

} // namespace MovtoEmpeno
