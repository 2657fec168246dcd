#pragma once
// The backup of the main database and the month's empty history database, always through
// the database (never the raw file beside its write-ahead log): SQLite copies itself into a
// temporary name renamed at the end; a PostgreSQL main database is dumped by pg_dump in its
// custom format. The windows TfrmCopyDb and TfrmPaseHist are thin over this unit.

#include "common/consultassql.h"
#include "core/db/database.h"

#include <QDate>
#include <QString>

class TdmMain;

namespace Respaldo {

using Resultado = TConsultasSQL::ResultadoRespaldo;

bool EsPostgres(const TdmMain &dm);
// "Tavrin.db", or "Tavrin.dump" on a PostgreSQL main database.
QString NombreRespaldo(const TdmMain &dm);
// "Base de Datos del Tavrin|*.db" (or "|*.dump").
QString Filtro(const TdmMain &dm);
// The refusal of a backup folder (the program's, the data folder, the journal folder,
// compared by canonical path, letter case aside); empty when it may be used.
QString RechazoCarpeta(const TdmMain &dm, const QString &carpeta);
// The folder of CopyDBTarget; when empty `documentos` if it is a folder, else ArchTexto of
// the data folder, written back to the setting at once.
QString Carpeta(TdmMain &dm, const QString &documentos);
void GuardaCarpeta(TdmMain &dm, const QString &carpeta);

// The main database into `destino`. On PostgreSQL the connection is the alias record's and
// its password goes in a passfile of mode 0600 (PGPASSFILE), never on the command line.
Resultado RespaldaPrincipal(TdmMain &dm, const QString &destino);
// The same for the database `spec` names (the main one, taken before its connection closed).
Resultado Respalda(const db::ConnectionSpec &spec, const QString &destino);
// The program's pg_dump; a test may point it elsewhere.
void PonPgDump(const QString &ruta);

// "Tavrin" + year + month without a leading zero + ".db".
QString NombreHistorial(int anio, int mes);
// The month's history database made in RutaDbMensuales from "DBBase.db", the empty
// template, which is made first (the main database's tables, no seed rows) when missing.
Resultado CreaHistorial(TdmMain &dm, int anio, int mes);

// The texts of a failed copy: "No hay suficiente espacio en el disco destino." or "Se
// presentó un error (<n>) al grabar la información."
QString TextoFalla(const Resultado &r);

} // namespace Respaldo
