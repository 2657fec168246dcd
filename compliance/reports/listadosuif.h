#pragma once
// ListadosUIF: the printed lists of the three regulator windows ("OpsInusu.Rpt", "Relevan.Rpt",
// "OpsPreoc.Rpt"): the active company's rows of the period through the report engine, with the
// header values, the title and the empty-report text. The selection the old formula named is
// the query's bound parameters.

#include "compliance/reports/archivosuif.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class TdmMain;

namespace ListadosUIF {

enum class Listado { Inusuales, InusualesReportadas, Relevantes, Preocupantes };

struct Trabajo
{
    QString plantilla, tituloVentana;
    QStringList formulas; // "Name = 'value'"
    QString seleccion;    // the old selection formula, kept for the record
    QString consulta;
    QVariantList parametros;
};

// The job of a list for the period; `enBlanco` prints the empty-report text.
Trabajo Arma(TdmMain &dm, Listado listado, const ArchivosUIF::Periodo &periodo, bool enBlanco);
// Whether the list has rows (the question to print it blank comes first when not).
bool TieneFilas(TdmMain &dm, const Trabajo &trabajo);
// Prints to the preview, or to `archivoPdf` when set. False when it did not print.
bool Imprime(TdmMain &dm, const Trabajo &trabajo, const QString &archivoPdf = {});
// "Mostr / &Impr": asks to print blank when the list is empty, then prints.
bool Muestra(TdmMain &dm, Listado listado, const ArchivosUIF::Periodo &periodo, const QString &archivoPdf = {});

} // namespace ListadosUIF
