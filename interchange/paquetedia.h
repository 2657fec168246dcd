#pragma once
// The day package one site hands to another: the transfer database with the day's
// operations in tEnvioInfo, the day's change journal, and the texts that name the company
// and the day (the mail's subject and body, the reference file of a folder copy). The
// windows that send and receive it are thin over this unit and RecepcionDia.

#include "common/consultassql.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class TdmMain;

namespace PaqueteDia {

// The subject the receiver looks for, exactly.
inline const QString kAsunto = QStringLiteral("Tavrin - Env. Aut. de Ops.");
inline const QString kReferencia = QStringLiteral("RefCopiaDb.icd");

QString NombreTransferencia(); // "KeltTrans.db"
// "Bitacora_<company>_<ddmmyyyy>.CSV"
QString NombreBitacora(int empresa, const QDate &dia);
// "Empresa:12;" and "Fecha Ops:05/03/2024;"
QStringList Cuerpo(int empresa, const QDate &dia);
// The five lines of the reference file, each ended by CR LF, in Windows-1252.
QByteArray Referencia(int empresa, const QDate &dia);

enum class Carga { ConFilas, SinFilas, Ocupada };
// Empties tEnvioInfo and fills it with the active company's day: entries and exits in
// pesos, then for every other currency in key order its purchases and sales (cancelled ones
// included) and its entries and exits. `progreso` gets each currency's step text.
Carga Prepara(TdmMain &dm, const QDate &dia, const std::function<void(const QString &)> &progreso);

// The transfer database copied through the database into `destino`, never the raw file
// beside its write-ahead log; a failed copy leaves nothing at `destino`.
TConsultasSQL::ResultadoRespaldo CopiaTransferencia(TdmMain &dm, const QString &destino);
// Any file copied into `destino` under a temporary name renamed at the end.
TConsultasSQL::ResultadoRespaldo CopiaArchivo(const QString &origen, const QString &destino);
// "No hay suficiente espacio en el disco destino." or "Se presentó un error (<n>) al grabar
// la información."
QString TextoFalla(const TConsultasSQL::ResultadoRespaldo &r);

} // namespace PaqueteDia
