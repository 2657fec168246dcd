#pragma once
// CedulaClte: the customer's printed record card ("FichaClte.Rpt" for a person, "FichaEmpr.Rpt"
// for a company), printed from the picker and from the customer file. The photo goes to the
// layout as a named picture, never through the shared one-row tTempFoto: two tills printing at
// once would swap their photos.

#include <QString>

namespace CedulaClte {

// The declaration of a person's card: the setting TxtDeclara in two parts of at most 254
// characters, when AddDeclaraCV is on; both empty for a company.
struct Leyendas
{
    QString Leyenda, LeyendaAdic;
};
Leyendas DameLeyendas(bool personaMoral);

// Prints the active company's customer of the key (to `archivoPdf` when given); false when it
// did not print (the report's message was shown).
bool Imprime(const QString &claveCliente, const QString &archivoPdf = {});

} // namespace CedulaClte
