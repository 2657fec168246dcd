// Text receipts byte for byte: the whole road of a receipt of size "102" from the operation
// row to the bytes the port received, against receipts written by hand in Windows-1252 with
// CR LF (till/tests/recibos/). Each fixture covers several rules; the comment above it says which.

#include "caja_fixture.h"

#include "till/recibos.h"
#include "till/recibotexto.h"

#include <QFile>

namespace {

using cajatest::CajaTest;

QByteArray esperado(const QString &nombre)
{
    QFile f(QStringLiteral(TAVRIN_SOURCE_DIR "/till/tests/recibos/") + nombre);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of both texts side by side where they differ, for a readable failure.
std::string diferencias(const QByteArray &obtenido, const QByteArray &esperado)
{
    const QList<QByteArray> a = obtenido.split('\n'), b = esperado.split('\n');
    std::string r;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QByteArray x = a.value(i), y = b.value(i);
        if (x != y)
            r += "línea " + std::to_string(i + 1) + ": [" + x.toStdString() + "] en vez de [" + y.toStdString() + "]\n";
    }
    return r;
}

class ReciboTextoTest : public CajaTest
{
protected:
    void SetUp() override
    {
        CajaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        DataMain::instalaImpresionRecibos(&impresora);
        formulario(1, QStringLiteral("TICKT"), QStringLiteral("102"), 1, QStringLiteral("Ticket en LPT1:"));
        formulario(2, QStringLiteral("TICKT"), QStringLiteral("102"), 1, QStringLiteral("Ticket en LPT1:"));
        dm->Pref.Leyenda = QStringLiteral("GRACIAS POR SU PREFERENCIA");
    }

    void comparaCon(const QString &archivo, int folio, const QString &tipo = QStringLiteral("C"))
    {
        ASSERT_EQ(dm->ImprimeRecibo(folio, tipo, {}, false, true, true), 1)
            << dialogos.textos().join(u'|').toStdString();
        const QByteArray bytes = puerto();
        const QByteArray esperados = esperado(archivo);
        ASSERT_FALSE(esperados.isEmpty()) << archivo.toStdString();
        EXPECT_EQ(bytes, esperados) << diferencias(bytes, esperados);
    }

    ImpresoraRecibos impresora;
};

// A general-public purchase without change: no "P.R." line, no "Recibido" or change line and no
// empty line before the amount in words; rate 17.5 with four decimals; the legend at the end
// (LetDespRFC 0); seven empty lines before the "."; "é" and "ó" as the bytes 0xE9 and 0xF3.
TEST_F(ReciboTextoTest, CompraDelPublicoEnGeneral)
{
    registra({{"Folio", 15}});
    comparaCon(QStringLiteral("compra_publico.prn"), 15);
    EXPECT_TRUE(puerto().contains("Am\xe9ricas"));
    EXPECT_TRUE(puerto().contains("D\xf3lar"));
}

// A customer who paid exactly: the "Recibido" line without a change line; a company name of 40
// characters (35 and 5); the legend after the company's data (LetDespRFC 1); the branch address;
// rate 17.123456 with six decimals; no time (ShowHora 0); a declaration of 33 characters (32 and
// 1); the cashier; no empty lines before the "." (BrincarLineas 0).
TEST_F(ReciboTextoTest, CompraDeUnClienteQuePagoExacto)
{
    dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET Empresa = ?, DomSuc1 = ?, NExtSuc = ?, DomSuc2 = ?, "
                                     "CveCiudSuc = ?, CodPostSuc = ? WHERE NumEmp = 1"),
                      {QStringLiteral("CENTRO CAMBIARIO DEL OCCIDENTE, SA DE CV"), QStringLiteral("AV. VALLARTA"),
                       QStringLiteral("500"), QStringLiteral("COL. ARCOS"), QStringLiteral("0002"),
                       QStringLiteral("45000")});
    cliente(QStringLiteral("00000123"), QStringLiteral("JUAN"), QStringLiteral("PEREZ"), QStringLiteral("LOPEZ"));
    registra({{"Folio", 16},
              {"Cantidad", 250.0},
              {"Cotizacion", 17.123456},
              {"ImporteCaptura", 4280.86},
              {"Recibido", 250.0},
              {"ClaveCliente", "00000123"}});
    dm->Pref.LetDespRFC = 1;
    dm->Pref.ShowHora = 0;
    dm->Pref.TxtDeclara = QStringLiteral("DECLARO ACTUAR POR CUENTA PROPIA.");
    dm->Pref.AddDeclaraCV = 2;
    dm->Pref.IncluirCajeroCV = 1;
    dm->Pref.BrincarLineas = 0;
    comparaCon(QStringLiteral("compra_cliente.prn"), 16);
}

// A customer acting for a related legal person: two "P.R." lines, the legal person first, and
// no declaration (the person that counts is a legal one); the change line and the empty line
// after it; the remarks; no legend at all (LetDespRFC 2).
TEST_F(ReciboTextoTest, CompraDeUnClienteConPersonaMoralRelacionada)
{
    cliente(QStringLiteral("00000200"), QStringLiteral("MARIA"), QStringLiteral("GOMEZ"));
    cliente(QStringLiteral("00000300"), QStringLiteral("IMPORTADORA DEL NORTE SA"), {}, {}, true);
    registra({{"Folio", 17},
              {"Cantidad", 250.0},
              {"ImporteCaptura", 4375.0},
              {"Recibido", 300.0},
              {"ClaveCliente", "00000200"},
              {"ClteRel", "00000300"},
              {"Observaciones", "Autorizada por: ADMIN"}});
    dm->Pref.LetDespRFC = 2;
    dm->Pref.AddDeclaraCV = 3;
    dm->Pref.BrincarLineas = 1;
    comparaCon(QStringLiteral("compra_relacionado.prn"), 17);
}

// A cancelled sale in the narrow mode: the banner before "Folio:", every line 24 wide, the
// change in pesos rounded down to five cents; a breakdown of coins only (the currency's rows,
// not the pesos received): the "Cent" line, a separator and the "Total:" line.
TEST_F(ReciboTextoTest, VentaCanceladaEnModoAngosto)
{
    registra({{"Folio", 18},
              {"Tipo", "V"},
              {"Cantidad", 1.5},
              {"Cotizacion", 18.25},
              {"ImporteCaptura", 27.38},
              {"Recibido", 30.0},
              {"Cancelado", true}});
    const auto pieza = [this](int numero, int divisa, double cantidad, double importe) {
        inserta(QStringLiteral("tDesglose"), {{"NumEmp", 1},
                                              {"Tipo", "V"},
                                              {"Folio", 18},
                                              {"Fecha", QDate(2024, 3, 5)},
                                              {"NumDesg", numero},
                                              {"NumeroDivisa", divisa},
                                              {"Cantidad", cantidad},
                                              {"Importe", importe}});
    };
    pieza(1, 1, 4, 0.25);
    pieza(2, 0, 1, 20); // pesos the house received: not on the receipt of a sale
    pieza(3, 1, 5, 0.10);
    dm->Pref.ImprDirAngosto = 1;
    dm->Pref.SwDesglose = 1;
    dm->Pref.Leyenda.clear();
    dm->Pref.BrincarLineas = 2;
    comparaCon(QStringLiteral("venta_cancelada_angosta.prn"), 18, QStringLiteral("V"));
}

// Right alignment at the edge, and rates whose binary value is a hair off their decimals.
TEST(ReciboTextoLineas, AlineaYDecimalesDeLaCotizacion)
{
    ReciboTexto::Entrada e;
    e.datos.Tipo = QStringLiteral("C");
    e.datos.TipoDesc = QStringLiteral("Compra");
    e.datos.Cantidad = 1;
    struct Caso
    {
        double importe;
        double cotizacion;
        const char *total;
        const char *tipoCambio;
    };
    const Caso casos[] = {
        // One blank short of the 28 characters; exactly 28; more: nothing between label and amount.
        {1234567890123.45, 17.1234, "Total: $1,234,567,890,123.45", "Tipo de Cambio:      17.1234"},
        {12345678901234.5, 0.000001, "Total:$12,345,678,901,234.50", "Tipo de Cambio:     0.000001"},
        {123456789012345.0, 17.12345, "Total:$123,456,789,012,345.00", "Tipo de Cambio:    17.123450"},
        {1.0, 17.5, "Total:                 $1.00", "Tipo de Cambio:      17.5000"},
    };
    for (const Caso &c : casos) {
        e.datos.ImporteCaptura = c.importe;
        e.datos.Cotizacion = c.cotizacion;
        const QStringList l = ReciboTexto::Lineas(e);
        EXPECT_TRUE(l.contains(QString::fromLatin1(c.total))) << c.total << "\n" << l.join(u'\n').toStdString();
        EXPECT_TRUE(l.contains(QString::fromLatin1(c.tipoCambio))) << c.tipoCambio;
    }
}

} // namespace
