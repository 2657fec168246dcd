#pragma once
// The data of a bought document and its promissory note (tPagares, one row per operation):
// what the document window shows and stores, without the window. A new row is stored with
// its consecutive number within the company drawn in the same transaction, and every store
// goes to the change journal once it committed. The note itself is the report "Pagare.Rpt"
// with the quantity and the amount in words.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class TdmMain;

namespace Documentos {

struct Documento
{
    int numEmp = 0;
    QString tipo;
    int folio = 0;
    qint64 numero = 0; // given when the row is first stored
    QString claveCliente;
    std::optional<int> numeroBanco;
    QDate fecha; // the day the row was made
    QString noDocto, girador, noCuenta;
    QDate fechaLimite; // null: no due date
    bool guardado = false;
};

// The operation beside it.
struct Operacion
{
    double cantidad = 0, cotizacion = 0;
    QString concepto, divisa;
    double importe = 0; // quantity times rate, to the cent
};

// The customer, of the active company.
struct Cliente
{
    QString claveYDesc; // "(" identification ") " name and surnames
    QString domicilio, colonia, ciudEstPais, tel;
};

// The stored row of operation `tipo`/`folio` of the active company, or a new one that is not
// stored yet: made `hoy`, due `hoy` + DiasPlazo. Throws db::DbError.
Documento Abre(TdmMain &dm, const QString &tipo, int folio, const QString &claveCliente, const QDate &hoy);
Operacion LeeOperacion(TdmMain &dm, const QString &tipo, int folio);
Cliente LeeCliente(TdmMain &dm, const QString &claveCliente);
// The banks a document may be of (EsBanco), in the order of their names: number and
// "(" number ") " name.
QList<QPair<int, QString>> Bancos(TdmMain &dm);

// Stores the row in one transaction; a new one gets the company's highest number plus one
// (1 for its first document), drawn again when another till took it at the same moment.
// Then the change journal. Throws db::DbError (nothing is stored then).
void Graba(TdmMain &dm, Documento &documento);

// The promissory note of a stored document on the printer of the next job (or into
// `archivoPdf`): the report shows its own failure; false then.
bool ImprimePagare(TdmMain &dm, const Documento &documento, const QString &archivoPdf = {});

} // namespace Documentos
