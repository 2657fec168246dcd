#pragma once
// EvidenciaListas: the printed reports of the list databases. A job names the report component,
// the template, the named values ("Empresa = '...'" and the rest, kept as the lines the old
// formulas read) and its rows as a statement with bound values; the selection formula is kept
// as its text for the record. The evidence of a list update is template "EvidActualiz.Rpt":
// seven values and the rows of one kind changed today.
//
// The program prints through the report engine; a test installs a recorder of the jobs.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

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
    // The component, the database its rows come from (dbListaPSR or dbListaSAT) and the rows.
    QString componente = QStringLiteral("rptListaPSR");
    QString conexion = QStringLiteral("dbListaPSR");
    QString consulta;
    QVariantList parametros;
};

// "Name = 'value'" as a formula line carries a text; its quotes doubled.
QString Formula(const QString &nombre, const QString &valor);
// The company's name and the branch's three header lines: "Empresa", "SucNumYNom", "DomEmpr", "RFCNomb".
QStringList FormulasEncabezado(TdmMain &dm);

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
// Any job, through the installed printing.
bool ImprimeTrabajo(TdmMain &dm, const Trabajo &trabajo);

} // namespace EvidenciaListas
