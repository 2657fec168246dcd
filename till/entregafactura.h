#pragma once
// The hand-over of a voucher to the CFDI generator: the concept lines in tConFact, the one
// header row in tStrucFact, the generator started from the program folder and waited for, its
// answer read back from the header row. Both programs read the same columns, so every value is
// written here and nowhere else, always as a bound parameter.
//
// The two tables are shared by every computer of the database and hold one voucher at a time:
// the whole hand-over runs under an exclusive lease on them, or another computer would empty
// and rewrite them while the generator reads them.

#include "core/db/lease.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class TdmMain;

namespace db {
class Database;
}

namespace EntregaFactura {

inline const QString kPublicoGeneral = QStringLiteral("10000000");
inline const QString kRFCPublico = QStringLiteral("XAXX010101000");
inline const QString kNombrePublico = QStringLiteral("PUBLICO EN GENERAL");
inline const QString kGenerador = QStringLiteral("CFDITavrin");
inline const QString kLibreria = QStringLiteral("libQuelvar.so");
// What the lease of the two tables is called.
inline const QString kRecursoEntrega = QStringLiteral("tStrucFact");
// The value a date column holds for "no date" (never NULL).
inline const QDate kFechaCero = QDate(1899, 12, 30);

// "S3-C": the series of the company's vouchers of that type, cut to the column's 25.
QString Serie(int empresa, const QString &tipo);
// "CFDI_S3-C_17_Ops_2020-02-01", without extension.
QString NombreArchivo(int empresa, const QString &tipo, int folio, const QDate &fecha);
// One more than the highest folio of the company's vouchers of that type; 1 when there is none.
int DameSigFolio(const db::Database &bd, int empresa, const QString &tipo);
// The amount of an operation in pesos: the captured amount when there is one.
double Importe(double importeCaptura, double cantidad, double cotizacion);

// One concept line of the voucher: one operation.
struct ConceptoCFDI
{
    int folio = 0;
    double cantidad = 0;
    QString descripcion; // "Compra " or "Venta " and the currency's name
    double cotizacion = 0;
    double importe = 0;
};

// What the window decided about the voucher before the record is filled.
struct DatosComprobante
{
    QString tipo; // "C" or "V"
    QDate fecha;  // the operations' day
    QString claveReceptor;
    bool afectaCaja = true; // of the single operation; true for several
    QString textoRecibos;
    QList<ConceptoCFDI> conceptos;
};

// RCR_DatosCFDI: the header's columns by their names (all but the company and the answer) and
// the concept lines.
struct RCR_DatosCFDI
{
    QVariantMap campos;
    QList<ConceptoCFDI> conceptos;
    bool global() const { return campos.value(QStringLiteral("bFactGlobal")).toBool(); }
};

// The customer's full name (name and surnames joined by single blanks); empty when unknown.
QString NombreCliente(const db::Database &bd, int numEmp, const QString &claveCliente);

// ---- checks of the issuer and the receiver ----
// The first missing datum of the settings, the company and its branch (the message of the
// opening's notice without its closing sentence); empty when everything is there.
QString FaltaDatoEmisor(TdmMain &dm);
// The first missing datum of the receiver as the refusal's reason; empty when complete or the
// receiver is the general public. `existe` false when the company has no such customer.
QString FaltaDatoReceptor(TdmMain &dm, const QString &claveCliente, bool &existe, QString &nombreCompleto);
// The receiver's mail address, then the setting eMailCFDI, joined by ";".
QString CorreosReceptor(TdmMain &dm, const QString &claveCliente);

// ---- the record and the rows ----
// Fills the record from the settings, the active company, the receiver and the voucher; the
// folio is the one DameSigFolio drew. Throws db::DbError.
RCR_DatosCFDI PonDatosEmisor(TdmMain &dm, const DatosComprobante &c, int folio);
// The tConFact row of a concept (normal or global form).
QVariantMap FilaConcepto(const ConceptoCFDI &c, bool global);
// The tStrucFact row of the record for the company; the answer columns empty or false and
// both password columns empty (the generator reads the passwords from the protected settings).
QVariantMap FilaEstructura(int empresa, const RCR_DatosCFDI &d);

// Deletes every row of the table; false when the database refused.
bool BorraTabla(const db::Database &bd, const QString &tabla);
// Inserts a row of a main-database table, each value checked against its column (an overlong
// text fails). Throws db::DbError naming the table.
void InsertaFila(const db::Database &bd, const QString &tabla, const QVariantMap &valores);

struct ResultadoCFDI
{
    bool hayFila = false;
    bool exito = false;
    QString uuid, error, mensaje;
    // "Error <code> | <message>" of a failed answer; empty without an answer row.
    QString textoError() const;
};
// The answer the generator wrote into the first header row.
ResultadoCFDI LeeResultadoCFDI(const db::Database &bd);

// The claim on the two tables for one hand-over; released by the destructor on every path.
class UsoEntrega
{
public:
    UsoEntrega(const db::Database &bd, const QString &computadora);
    bool toma() { return m_lease.acquire(); }
    bool renueva() { return m_lease.renew(); }
    bool tomada() const { return m_lease.isHeld(); }

private:
    db::ExclusiveLease m_lease;
};

// Starts the generator from the program folder without arguments and waits for it, running
// `alEsperar` about every 100 ms (the window's events); false when it did not start.
bool EjecutaGenerador(const std::function<bool()> &alEsperar);
// Both programs of the hand-over lie in the program folder.
bool ExistenProgramas();

} // namespace EntregaFactura
