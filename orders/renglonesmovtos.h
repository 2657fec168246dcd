#pragma once

// The two small updates every writer of the companies' cash rows makes on tMovtos: a row linked
// to its complement, and a row marked cancelled. Both run inside the caller's transaction.

class TdmMain;
class QString;

namespace RenglonesMovtos {

void Enlaza(TdmMain &dm, const QString &tipo, int folio, const QString &tipoCompl, int folioCompl, bool esCompl);
void MarcaCancelado(TdmMain &dm, const QString &tipo, int folio);

} // namespace RenglonesMovtos
