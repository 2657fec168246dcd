#pragma once
// ImpresionVentas: the receipt of a remate or remission document (this computer's form 13, or
// "RVTAS102.RPT") and the list of its articles ("VtaArtsUnits.rpt") from the document's lines,
// without widgets; the window asks the questions of a reprint.

#include <QString>

class TdmMain;

namespace ImpresionVentas {

// The refusal of printing document `folio` (`relacion`: the list, else the receipt); empty
// when it may be printed.
QString Rechazo(TdmMain &dm, int folio, bool relacion);
// Marks the document printed.
void MarcaImpreso(TdmMain &dm, int folio);
// Prints the receipt; nothing (and a beep) while EmpenosArranque is 1. True when every copy
// printed.
bool ImprimeRecibo(TdmMain &dm, int folio);
// Shows the list in the preview, or writes it to `archivoPdf` when given. True when it ran.
bool ImprimeRelacion(TdmMain &dm, int folio, const QString &archivoPdf = {});

} // namespace ImpresionVentas
