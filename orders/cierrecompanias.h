#pragma once
// The monthly close of the companies' ledgers and its reversal: for every transfer and service
// company and currencies 0 and 1 the balance at the end of the month goes into tSalCompay, so
// the statements start from it. The date of the last close (FecUltCierreCompany) is one for the
// whole database, so a close or a reversal works on every house company together, in one
// transaction: either all are closed for the month or none is, and the setting follows only a
// committed close.

#include "cash/cierreclientes.h"

#include <QDate>
#include <QString>
#include <functional>

class TdmMain;

namespace CierreCompanias {

// The month the next close covers (after FecUltCierreCompany; else from the start of
// operations; else the previous month) and its refusal while it is not over.
CierreClientes::Mes MesACerrar(TdmMain &dm, const QDate &hoy);
QString RechazoMes(const CierreClientes::Mes &mes, const QDate &hoy);

// The close of `mes`. Throws db::DbError or IniFileError; then nothing was written and the
// setting is as it was.
void Cierra(TdmMain &dm, const CierreClientes::Mes &mes, const std::function<void(const QString &)> &progreso = {});

// "No se ha realizado ningún Cierre." when there is none to reverse, else empty.
QString RechazoReversion(TdmMain &dm);
// The reversal of the last close. Throws as Cierra does.
void Revierte(TdmMain &dm, const std::function<void(const QString &)> &progreso = {});

} // namespace CierreCompanias
