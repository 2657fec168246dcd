#pragma once
// A main database for the day close and the per-currency totals: the data module of company 1,
// a small currency catalogue of every kind the close tells apart, and operation rows written
// straight into the tables.

#include "datamaintest.h"

#include <QTime>

namespace dmtest {

// Currencies of the catalogue.
enum DivisaPrueba {
    kPesos = 0,
    kDolar = 1,
    kDocumentos = 2, // sold as documents
    kInactiva = 9,
    kModulo = 10,
    kCuenta = 11, // a cheque account of group 1003
    kLibra = 12,  // a name with a double quote
};

// Concepts: an entry or exit that does not count in the profit, and one that does.
inline const QString kSinResultados = QStringLiteral("90001");
inline const QString kConResultados = QStringLiteral("90002");

struct Op
{
    QString tipo;
    int folio = 1;
    int divisa = kDolar;
    double cantidad = 0;
    double cotizacion = 1;
    int dia = 0; // days from the close date
    QTime hora = QTime(10, 0);
    bool cancelado = false;
    bool caja = true;
    QString claveConcepto;
    QString concepto;
    int folioDocto = 0; // a purchase bought for the sale of this folio
    QString claveEmp = QStringLiteral("CAJ1");
    int numEmp = 1;
    bool sistema = false;
};

class CierreTest : public DatosMain
{
protected:
    void SetUp() override;
    static QDate dia() { return QDate(2024, 3, 5); }
    void op(const Op &o, const QString &tabla = QStringLiteral("tMovtos"), const QDate &proceso = {});
    // Type, folio and quantity of the rows of a table, in that order; `donde` on the quoted names.
    QStringList renglones(const QString &tabla, const QString &donde = {});
    // The columns of each row of a table joined by "|"; `resto` follows the table's name.
    QStringList lineas(const QString &tabla, const QStringList &columnas, const QString &resto = {});
    double suma(const QString &sql, const QVariantList &params = {});
    QString q(const QString &nombre) const { return m_db.dialect().quote(nombre); }
};

} // namespace dmtest
