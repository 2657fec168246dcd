// The receipt and the list of a remate, rendered through their layouts to PDF and read back,
// and the refusals of printing a document not applied or cancelled.

#include "pawn/impresionventas.h"
#include "pawn/tests/existencia_fixture.h"
#include "pawn/ventaarts.h"

#include "till/recibos.h"

namespace {

using existenciatest::kHoy;

// Each test starts from the folio that remate() returns: a document with two articles, already
// applied. The PDF checks then go through contiene(), which looks for pieces of text and leaves
// their position on the page open.
class ImpresionVentasTest : public existenciatest::ExistenciaTest
{
protected:
    // An applied remate of A1 (500, sold at 700) and B2 (300 at 300).
    int remate()
    {
        // The loan (500) and the price (700) differ on purpose, so the list's two totals cannot be
        // confused. The Ñ in the description has to survive the trip to the PDF and back.
        articulo(QStringLiteral("A1"), 500, {{"Precio", 700.0}, {"Descripcion", "PIÑA DE ORO"}});
        articulo(QStringLiteral("B2"), 300);
        const int folio = std::get<int>(VentaArts::Nuevo(*dm, kHoy));
        // Asked while the document is still unapplied, because after Aplica this refusal can no
        // longer be seen. False asks about the receipt and true about the list.
        EXPECT_EQ(ImpresionVentas::Rechazo(*dm, folio, false),
                  QStringLiteral("No es posible imprimir el Recibo de un Remate\ro Remisión que no ha sido aplicado."));
        VentaArts::Agrega(*dm, folio, QStringLiteral("A1"));
        VentaArts::Agrega(*dm, folio, QStringLiteral("B2"));
        EXPECT_TRUE(VentaArts::Aplica(*dm, folio, QTime(12, 0)).hecho);
        return folio;
    }
    void contiene(const QString &texto, const QStringList &partes)
    {
        // EXPECT rather than ASSERT, so one run reports each missing piece together with the whole
        // text.
        for (const QString &p : partes)
            EXPECT_TRUE(texto.contains(p)) << p.toStdString() << "\n" << texto.toStdString();
    }
};

TEST_F(ImpresionVentasTest, ElReciboYLaRelacionMuestranElDocumento)
{
    dm->Pref.NombRFC = QStringLiteral("RFC: CAM010101AB1");
    dm->NombreEmpresaActiva = QStringLiteral("CAMBIOS LA PEÑA");
    const int folio = remate();
    ASSERT_TRUE(ImpresionVentas::Rechazo(*dm, folio, false).isEmpty());

    copiaFormato(QStringLiteral("RVTAS102.RPT"));
    ImpresoraRecibos impresora;
    impresora.archivoPdf = carpeta.archivo(QStringLiteral("recibo.pdf"));
    DataMain::instalaImpresionRecibos(&impresora);
    ASSERT_TRUE(ImpresionVentas::ImprimeRecibo(*dm, folio)) << dialogos.textos().join(u'|').toStdString();
    // The installed pointer refers to a local object, so it is withdrawn once the receipt is
    // written.
    DataMain::instalaImpresionRecibos(nullptr);
    // simplified() turns line breaks and runs of blanks into single spaces, so the wrapping of the
    // layout does not matter. The total is 700 + 300 = 1,000.00.
    contiene(textoPdf(impresora.archivoPdf).simplified(),
             {QStringLiteral("CAMBIOS LA PEÑA"), QStringLiteral("RFC: CAM010101AB1"), QStringLiteral("REMATE"),
              QStringLiteral("Folio: %1").arg(folio), QStringLiteral("A1"), QStringLiteral("Anillo, PIÑA DE ORO"),
              QStringLiteral("700.00"), QStringLiteral("$1,000.00")});

    copiaFormato(QStringLiteral("VtaArtsUnits.rpt"));
    const QString lista = carpeta.archivo(QStringLiteral("relacion.pdf"));
    ASSERT_TRUE(ImpresionVentas::ImprimeRelacion(*dm, folio, lista)) << dialogos.textos().join(u'|').toStdString();
    // 800.00 is the sum of the loans (500 + 300) and 1,000.00 the sum of the sale prices (700 +
    // 300).
    contiene(textoPdf(lista).simplified(),
             {QStringLiteral("RELACION DE ARTICULOS EN REMATE O REMISION"), QStringLiteral("B2"),
              QStringLiteral("800.00"), QStringLiteral("1,000.00")});

    // Cancelled last, since both printouts above need the document applied.
    ASSERT_TRUE(VentaArts::Cancela(*dm, folio));
    EXPECT_EQ(ImpresionVentas::Rechazo(*dm, folio, true),
              QStringLiteral("No es posible imprimir la Relación de un Remate\ro Remisión cancelado."));
}

} // namespace
