#pragma once
// ReportesClientes: the customer reports without widgets: for each one its layout, title, named
// values and the rows it prints as a bound statement (the old record selections), and the run
// through the data module's main report component.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class TdmMain;

namespace ReportesClientes {

struct Reporte
{
    QString plantilla, titulo;
    QList<QPair<QString, QVariant>> valores; // besides Empresa, which the run adds
    QString sql;
    QVariantList parametros;
};

// The related-persons kinds: 0 related customers, 1 persons related to companies, 2 partners,
// 3 corporate structure, 4 beneficial owners. Kinds 1 to 4 offer companies only.
bool SoloEmpresas(int tipo);
// The window caption of a kind.
QString Leyenda(int tipo);
// `clave` empty: every customer of the active company but the general public.
Reporte Relacionados(const TdmMain &dm, int tipo, const QString &clave);
// `todas`: "Ident.rpt" with every identification; else "VencIdent.rpt", those with an expiry
// date, the expired ones marked as of `hoy`.
Reporte Identificaciones(const TdmMain &dm, bool todas, const QString &clave, const QDate &hoy);
// "expdte.rpt" with DiasVenc, the days before a file's expiry (VencExp, read now).
Reporte Expedientes(const TdmMain &dm, const QString &clave);

// The large-amount threshold, in US dollars.
constexpr double MontoRef = 100000;
// The customers who reached MontoRef in the month, whose occupation does not permit large
// operations; `vacio` gives the blank report's text.
Reporte OpsMayores(const TdmMain &dm, const QDate &ultimoDia, bool vacio);
// The statement of the month's list of TfrmOpsCltesGdes (the same rows as the report).
QString SqlOpsMayores();

// Runs the report with Empresa = `empresa`; `archivoPdf` sends it there. False when it did not
// print (the message has been shown).
bool Imprime(const Reporte &r, const QString &empresa, const QString &archivoPdf = {});

} // namespace ReportesClientes
