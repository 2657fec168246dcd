#pragma once
// EvidenciaListas: the printed evidence of a list update, template "EvidActualiz.Rpt" on the
// list database's report component: seven named values ("Empresa = '...'" and the rest, kept
// as the lines the old formulas read) and the rows of one kind changed today. The selection is
// kept as its text for the record and run with its values bound.
//
// The program prints through the report engine; a test installs a recorder of the jobs.

#include <QDate>
#include <QString>
#include <QStringList>

class TdmMain;

namespace EvidenciaListas {

enum class Tipo {
    OFAC,       // downloaded SDN/OFAC rows
    ONU,        // downloaded UN rows
    PropiaSDN,  // the house's rows of the SDN side
    PropiaBloq, // the house's rows of the blocked side
};

struct Trabajo
{
    QString plantilla = QStringLiteral("EvidActualiz.Rpt");
    QString titulo = QStringLiteral("Actualización de Listas"); // of the preview window
    QStringList formulas;                                       // "Empresa = '...'", ..., "TotAgrYAdd = n"
    QString seleccion; // "{tpersonasriesgo.FecUltAct} = Date( y, m, d) AND ..."
    QDate fecha;
    bool sistema = false, listaBlq = false;
    int numero = 0;
};

// The job of a kind for today with the number it prints.
Trabajo Arma(TdmMain &dm, Tipo tipo, int numero);

class Impresion
{
public:
    virtual ~Impresion() = default;
    virtual bool imprime(TdmMain &dm, const Trabajo &trabajo) = 0;
};
// The report engine on the list database's component: its preview, or a PDF file when
// `archivoPdf` is set.
class ImpresionReportes : public Impresion
{
public:
    bool imprime(TdmMain &dm, const Trabajo &trabajo) override;
    QString archivoPdf;
};
// nullptr: an ImpresionReportes to the preview. Not owned.
void instala(Impresion *impresion);

// Arma and prints; false when it did not print (its message shown).
bool Imprime(TdmMain &dm, Tipo tipo, int numero);

} // namespace EvidenciaListas
