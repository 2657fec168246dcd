#pragma once
// The till's tests: a data module started on a fresh data folder with company 1 active (its
// address, cities and registration), the national currency's texts loaded, the first printer
// port written to a file of the folder, and builders for operation rows and customers.

#include "core/recibos.h"
#include "shell/tests/catalogo_fixture.h"

#include <QByteArray>
#include <QVariantMap>
#include <ostream>

// Readable failures: texts print as text.
inline void PrintTo(const QString &texto, std::ostream *os)
{
    *os << '"' << texto.toStdString() << '"';
}

namespace cajatest {

// The receipts asked of the till's printer: type, folio and whether the operation was new.
class RecibosDePrueba : public DataMain::ImpresionRecibos
{
public:
    QStringList impresos;
    int ImprimeRecibo(TdmMain &, int folio, const QString &tipo, const QString &, bool nueva, bool, bool) override
    {
        impresos << QStringLiteral("%1|%2|%3").arg(tipo).arg(folio).arg(int(nueva));
        return 1;
    }
    bool ImprimeReciboTexto(TdmMain &, const QString &, const QString &, const RCR_DatosMovto &) override
    {
        return true;
    }
};

// An operation row: the fields a test sets over those of a general-public dollar purchase
// of folio 1, 5 March 2024 at 10:30, by cashier CAJ1.
QVariantMap operacion(const QVariantMap &campos = {});

class CajaTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The row into tMovtos (or another table of the same columns).
    void registra(const QVariantMap &campos, const QString &tabla = QStringLiteral("tMovtos"));
    void cliente(const QString &clave, const QString &nombre, const QString &paterno = {}, const QString &materno = {},
                 bool personaMoral = false);
    // This computer's receipt form of that number.
    void formulario(int numero, const QString &nomCorto, const QString &medida, int veces,
                    const QString &impresora = {});
    // What the first printer port received, as bytes.
    QByteArray puerto() const;
    QString archivoPuerto() const { return carpeta.archivo(QStringLiteral("lpt1.prn")); }
};

} // namespace cajatest
