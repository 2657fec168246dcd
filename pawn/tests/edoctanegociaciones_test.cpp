// The account statement of the loans against documents: the opening row of what came before
// the period, the loans and payments of the period and after it, and what stays out.

#include "pawn/edoctanegociaciones.h"
#include "pawn/edoctanegs.h"
#include "shell/tests/catalogo_fixture.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>

namespace {

// The period runs from 1 to 15 December 2026. The opening rows expected below carry 30 November,
// the day before kInicio, and the rows seeded for 16 and 20 December fall past kFin, so moving
// either date changes which seeded rows count.
const QDate kInicio(2026, 12, 1), kFin(2026, 12, 15);

class EdoCtaNegociacionesTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        // A skip or a fatal failure in the base SetUp only leaves that function. Without this
        // check the lines below would go on to use a data module that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->EmpresaActiva = 1;
        dm->NombreComputadora = QStringLiteral("CAJA1");
        dm->NombreEmpresaActiva = QStringLiteral("CAMBIOS D'LEÓN");
        // Customer 1: everything before the period.
        prestamo("00000001", "D", 1, QDate(2026, 11, 20), 1000, 1);
        // Both the loan and this payment are older than kInicio, so they collapse into one opening
        // row: 1,000.00 - 300.00 = 700.00 of capital, with the 20.00 of interest beside it.
        pago("D", 1, 1, QDate(2026, 11, 25), 300, 20);
        // Customer 2: a loan of the period paid after it, a cancelled payment, and loans left out.
        prestamo("00000002", "R", 1, QDate(2026, 12, 3), 500, 1);
        pago("R", 1, 1, QDate(2026, 12, 5), 100, 5, true);
        pago("R", 2, 1, QDate(2026, 12, 20), 0, 15);
        // The next two loans are dated inside the period and are left out by their Status alone, 0
        // and 2. The two after them separate the other rule: 16 December is too late even with
        // Status 1, while Status 3 on 10 December is listed.
        prestamo("00000002", "R", 2, QDate(2026, 12, 4), 700, 0);
        prestamo("00000002", "R", 3, QDate(2026, 12, 4), 800, 2);
        prestamo("00000002", "D", 2, QDate(2026, 12, 16), 900, 1);
        prestamo("00000002", "D", 3, QDate(2026, 12, 10), 400, 3);
    }
    void prestamo(const char *cliente, const char *tipo, int numero, const QDate &fecha, double importe, int status)
    {
        inserta(QStringLiteral("tCheqNeg"), {{"NumEmp", 1},
                                             {"TipoNeg", tipo},
                                             {"Numero", numero},
                                             {"Fecha", fecha},
                                             {"ClaveCliente", cliente},
                                             {"NoDocto", "X"},
                                             {"NumeroBanco", 1},
                                             {"PrestSolic", importe},
                                             {"Status", status},
                                             {"Procesado", false}});
    }
    // A payment carries no customer; TipoNeg and Numero tie it to its loan, and posicion tells
    // apart the payments of one loan. Position comes before number and both are plain integers, so
    // swapped arguments still compile.
    void pago(const char *tipo, int posicion, int numero, const QDate &fecha, double capital, double interes,
              bool cancelado = false)
    {
        inserta(QStringLiteral("tPagCheqNeg"), {{"NumEmp", 1},
                                                {"TipoNeg", tipo},
                                                {"Posicion", posicion},
                                                {"Numero", numero},
                                                {"Fecha", fecha},
                                                {"AbonoCapital", capital},
                                                {"AbonoInteres", interes},
                                                {"Cancelado", cancelado}});
    }
    QStringList filas()
    {
        QStringList r;
        // Reading by IdRenglon keeps the order in which the rows are numbered, so the comparisons
        // check the sequence of the statement as well as its content.
        dm->dbMain().forEach(
            QStringLiteral("SELECT ClaveCliente, Folio, Tipo, Fecha, Cantidad, Cotizacion, Concepto FROM tTempMovtos "
                           "ORDER BY IdRenglon"),
            {}, [&](const QSqlQuery &q) {
                // All seven strings go in a single arg call, which replaces the markers in one
                // pass; a percent sign inside a concept is then not taken for another marker.
                r << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                         .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), QString::number(q.value(4).toDouble(), 'f', 2),
                              QString::number(q.value(5).toDouble(), 'f', 2), q.value(6).toString());
            });
        return r;
    }
};

TEST_F(EdoCtaNegociacionesTest, AperturaPrestamosYPagosPorClienteEnSuOrden)
{
    ASSERT_EQ(EdoCtaNegociaciones::Reune(*dm, kInicio, kFin, QString(), [](const QString &) {}), 1);
    EXPECT_EQ(filas(),
              QStringList({
                  QStringLiteral("00000001 1 E 2026-11-30 700.00 20.00 Saldo Inicial"),
                  QStringLiteral("00000002 1 E 2026-12-03 500.00 0.00 Prestámo por Negociación No.: 1 , Tipo: "
                                 "Retenido"),
                  QStringLiteral("00000002 1 I 2026-12-20 0.00 15.00 Pago a Negociación No.: 1 , Tipo: Retenido, "
                                 "Solo Interés"),
                  QStringLiteral("00000002 3 E 2026-12-10 400.00 0.00 Prestámo por Negociación No.: 3 , Tipo: "
                                 "Negociado"),
                  QStringLiteral("00000002 3 I 2026-11-30 0.00 0.00 Saldo Inicial"),
              }));
}

TEST_F(EdoCtaNegociacionesTest, UnSoloClienteYSinPrestamos)
{
    ASSERT_EQ(EdoCtaNegociaciones::Reune(*dm, kInicio, kFin, QStringLiteral("00000001"), [](const QString &) {}), 1);
    EXPECT_EQ(filas().size(), 1);
    // A customer without loans makes Reune return 0, where the calls that gather rows return 1.
    EXPECT_EQ(EdoCtaNegociaciones::Reune(*dm, kInicio, kFin, QStringLiteral("00000003"), [](const QString &) {}), 0);
    EXPECT_EQ(EdoCtaNegociaciones::SinInformacion(QStringLiteral("(X) PEDRO")),
              QStringLiteral("No existe información de Negociaciones\rdel Usuario: (X) PEDRO\ren el período "
                             "seleccionado."));
}

TEST_F(EdoCtaNegociacionesTest, LaVentanaMuestraElReporteDeTodosLosUsuarios)
{
    copiaFormato(QStringLiteral("negsedocta.rpt"));
    auto *w = new TfrmEdoCtaNegs;
    // The PDF path has to be set before btImprimirClick, since the text checked at the end is read
    // back from that file.
    w->archivoPdf = carpeta.archivo(QStringLiteral("edocta.pdf"));
    w->show();
    w->edFecIni->setText(QStringLiteral("01/12/2026"));
    w->edFecFin->setText(QStringLiteral("15/12/2026"));
    w->rbTodos->setChecked(true);
    w->btImprimirClick();
    EXPECT_EQ(w->UltimoReporte.archivo, QStringLiteral("negsedocta.rpt"));
    const QString texto = textoPdf(w->archivoPdf);
    EXPECT_TRUE(texto.contains(u"ESTADO DE CUENTA DE NEGOCIACIONES DEL 01/12/2026 AL 15/12/2026"))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"Solo Interés")) << texto.toStdString();
    w->close();
}

} // namespace
