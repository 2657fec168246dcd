#pragma once
// The day package of another site as this one receives it, from the mailbox or a folder:
// what its texts say (company and day), which of its files are taken and under which name,
// the private folder they are staged in, and the check of the received transfer database
// before its rows replace this computer's tEnvioInfo. Then the data module applies the day.

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class TdmMain;

namespace RecepcionDia {

struct Origen
{
    int empresa = 0;
    QDate dia;
};

// The mail's body: the first line with "Empresa:" and later ";" and a whole number between
// them gives the company, the line after it the day between "Fecha Ops:" and the first ";"
// (a day that cannot be read counts as `hoy`). Nothing when no line names a company.
std::optional<Origen> LeeCuerpo(const QStringList &lineas, const QDate &hoy);
// The reference file of a folder: at least five lines, line 3 "Empresa:<n>;" with n above 0,
// line 4 a date between "Fecha Ops:" and ";". Nothing when it is not such a file.
std::optional<Origen> LeeReferencia(const QString &ruta);

// The local name a mail part is kept under: its disposition holds "attachment" and a "=",
// and the name after the first "=" (from the first ";" on dropped, quotes removed, only
// what follows the last "/" or "\") is one of `locales`, letter case aside. Empty for any
// other part, which is not written anywhere.
QString NombreLocal(const QString &disposicion, const QStringList &locales);
// The file of `carpeta` whose name is `nombre` letter case aside; empty when none.
QString BuscaArchivo(const QString &carpeta, const QString &nombre);

// This computer's staging folder (TdmMain::CarpetaRecepcion), made with mode 0700 and
// emptied of an earlier reception. False when it cannot be made ready.
bool PreparaCarpeta(TdmMain &dm);

// The received transfer database of the staging folder checked (opened read-only with
// trusted_schema off, quick_check, tEnvioInfo a table with every column of ours and every
// value of the column's type and size) and its rows copied into this computer's tEnvioInfo
// in one transaction. Otherwise nothing local changes, "La base de datos recibida
// (KeltTrans.db) no es válida,\rno es posible realizar la descarga." shows and false.
bool CargaTransferencia(TdmMain &dm);

// CargaTransferencia, then TdmMain::DescargaInfoDia(true, dia). True when the day was applied.
bool Descarga(TdmMain &dm, const QString &dia);

} // namespace RecepcionDia
