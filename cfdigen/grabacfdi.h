#pragma once
// The invoice hand-over tables from the generator's side: reads the header (tStrucFact)
// and the lines (tConFact) the main program prepared, and writes the outcome back: the
// result columns, and for every CFDI generated (stamped, or only sealed) the invoice row
// (tFacturas) and the voucher's folio and type on the invoiced operations (tMovtos, tProces)
// of the same company.

#include "cfdigen/datoscfdi.h"
#include "cfdigen/tavrinbd.h"

#include <QList>

class TGrabaCFDI : public TTavrinBD
{
public:
    explicit TGrabaCFDI(const QSqlDatabase &Conexion);

    // The header from the first row of tStrucFact (in company order). False, after its
    // message, when there is no row, the query fails or a value cannot be converted: no
    // voucher is ever built from half a header. The two password fields are not read
    // here: they come from the protected settings.
    bool ObtenDatos(RCR_DatosCFDI &Datos);
    // The lines of tConFact in key order. False, after its message, when there is none.
    bool ObtenConceptos(ARRY_Conceptos &Conceptos);
    // Writes the outcome back. A success is recorded whole (answer, invoice row, marks) or not
    // at all: when a step fails, after its message, the answer row says the voucher could not
    // be registered and names its files, `sArchivo` being their path without extension.
    void GrabaComprobante(const RCR_Retorno &Resultado, const QString &sArchivo = QString());

protected:
    QString NombreClase() const override { return QStringLiteral("TGrabaCFDI"); }

private:
    struct TCabecera
    {
        bool bExiste = false;
        int nNumEmp = 0;
        int lFolio = 0;
        QString sTipo;
    };

    void LeeCabecera(const QSqlQuery &q, RCR_DatosCFDI &Datos);
    RCR_ConceptoCFDI LeeConcepto(const QSqlQuery &q);
    TCabecera DameCabecera();
    bool GrabaResultado(const TCabecera &Cabecera, const RCR_Retorno &Resultado);
    void DameFolioYTipo(const TCabecera &Cabecera, int &lFolio, QString &sTipo);
    bool AgregaFactura(const TCabecera &Cabecera, const RCR_Retorno &Resultado);
    bool DameTickets(QList<int> &folios);
    bool MarcaOperaciones(const QString &sTabla, const TCabecera &Cabecera, int lFolio, const QString &sTipo);
    // Runs `paso`, false when it failed; an error it raises is shown with the table's phrase.
    template <class F> bool Paso(const QString &sFraseTabla, F &&paso);
};
