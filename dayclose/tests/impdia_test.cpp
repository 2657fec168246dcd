// The daily reports window: the template of each choice of the operations report, the date
// checks of each kind, and every layout rendered from a day the close engine closed.

#include "repdia_fixture.h"

#include "core/db/lease.h"
#include "core/operacionesperiodo.h"
#include "dayclose/impdia.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using namespace repdiatest;
using ReportesDia::Reporte;

// Looks a report parameter up by name, taking the first match in the list. A name the report does
// not carry gives an empty string, so comparing the result with an expected title fails instead of
// crashing.
QString valor(const Reporte &r, const QString &nombre)
{
    for (const auto &[n, x] : r.valores)
        if (n == nombre)
            return x.toString();
    return {};
}

// Drives one real TfrmImpDia as a user would: abre() chooses the kind and date, the tests set the
// boxes, and imprime() presses print and reads the PDF back. The window remembers the last report
// it built in UltimoReporte, so the tests can check both the choice of template and the rendered
// text.
class ImpDiaTest : public RepDiaTest
{
protected:
    void SetUp() override
    {
        RepDiaTest::SetUp();
        // A skip or a fatal failure inside the base SetUp only returns from that function. Without
        // this test the lines below would run on a fixture that is half built.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *f :
             {"OpsCltes.Rpt", "OpsConcDia.Rpt", "GenOpDia.Rpt", "OpDia.Rpt", "OpDiaCot.Rpt", "BalDet.Rpt",
              "DetUtil.Rpt", "PolCaja.Rpt", "PolCajDt.Rpt", "PolGen.Rpt", "PolGDet.Rpt", "ExistDet.Rpt", "Existen.Rpt"})
            copiaFormato(QString::fromLatin1(f));
        // Built here and not as a plain member, because it must come after the base SetUp and the
        // copied templates.
        w = std::make_unique<TfrmImpDia>();
        w->archivoPdf = pdf;
    }

    // The window laid out for `clase` and shown again on `fecha`, as the main window reuses it.
    void abre(int clase, const QDate &fecha)
    {
        // Qt ignores show() on a window that is already visible, so it is hidden first to get a
        // real show for the new kind. The date goes in after show(), so nothing done while showing
        // can replace it.
        w->hide();
        w->PonClase(clase);
        w->show();
        VentanaDia::Pon(w->edFecha, fecha);
        QFile::remove(pdf);
    }
    // Selects by the currency number stored as item data, not by position. A number that is not in
    // the list gives index -1, which leaves the combo with nothing selected.
    void eligeDivisa(int numero) { w->cbDivisas->setCurrentIndex(w->cbDivisas->findData(numero)); }
    // The report's text, the report printed afresh.
    QString imprime()
    {
        // The previous PDF goes first: when the window refuses to print, no file appears and the
        // text comes back empty. The tests use that empty text as the sign of a refusal.
        QFile::remove(pdf);
        w->btImprimirClick();
        return texto(pdf);
    }

    // Declared in the derived fixture, so it is destroyed before the members of the base class.
    std::unique_ptr<TfrmImpDia> w;
};

TEST_F(ImpDiaTest, PlantillaDeCadaEleccionDeOperaciones)
{
    // The day's figures behind the cases: dollars bought 50 at 17.20 (860.00, by K'O) and 30 at
    // 17.40 (522.00), together 80 for 1,382.00; dollars sold 120 at 17.50 for 2,100.00; pounds
    // bought 10 at 20.00 for 200.00. Purchases therefore total 1,582.00.
    diaCerrado();
    struct Caso
    {
        // Kind 1 is the whole day, kind 2 one employee. The three flags are the choices made in
        // the window; archivo, titulo and partes are what must come out of them.
        int clase;
        bool todas, porCliente, detalle;
        const char *archivo;
        QString titulo;
        QStringList partes;
    };
    const QString delDia = QStringLiteral("RELACION DE OPERACIONES DE COMPRA / VENTA DEL DIA 05/03/2024");
    const QString porAna = delDia + QStringLiteral(" REGISTRADAS POR: ANA O'HARA");
    // With all currencies, client information gives OpsCltes, otherwise detail gives OpsConcDia
    // and grouping GenOpDia. With one currency, detail gives OpDia and grouping OpDiaCot, whose
    // average rate is 1,382.00 / 80 = 17.2750. Kind 2 uses the same templates with the employee in
    // the title and only that person's 50 dollars in the totals.
    const std::vector<Caso> casos{
        {1,
         true,
         true,
         false,
         "OpsCltes.Rpt",
         QStringLiteral("RELACION DE OPERACIONES DE COMPRA / VENTA CON INFO. DE USUARIOS DEL DIA 05/03/2024"),
         {QStringLiteral("Cliente: (10000001) JOSÉ PEÑA O'BRIEN"), "Total del cliente: 0.00 2,100.00",
          "Total general: 1,582.00 2,100.00", "CAMBIOS D'LEÓN", "Impreso por: ADMINISTRADOR"}},
        {1,
         true,
         false,
         true,
         "OpsConcDia.Rpt",
         delDia,
         {"Divisa: (1) Dólar Americano", "Total de la divisa: 80.00 120.00 1,382.00 2,100.00",
          "Divisa: (2) LIBRA ESTERLINA", "Total de la divisa: 10.00 0.00 200.00 0.00",
          "Total general: 1,582.00 2,100.00"}},
        {1,
         true,
         false,
         false,
         "GenOpDia.Rpt",
         delDia,
         {"Dólar Americano 3 80.00 1,382.00 120.00 2,100.00", "LIBRA ESTERLINA 1 10.00 200.00 0.00 0.00",
          "Total general: 4 1,582.00 2,100.00"}},
        {1,
         false,
         false,
         true,
         "OpDia.Rpt",
         delDia,
         {"Compra de Dólar Americano", "Total: 80.00 1,382.00", "Venta de Dólar Americano", "Total: 120.00 2,100.00",
          "JOSÉ PEÑA O'BRIEN"}},
        {1,
         false,
         false,
         false,
         "OpDiaCot.Rpt",
         QStringLiteral("RELACION DE OPERACIONES DE COMPRA / VENTA POR COTIZACION DEL DIA 05/03/2024"),
         {"Compras de Dólar Americano", "Total: 2 80.00 1,382.00 17.2750", "Ventas de Dólar Americano",
          "Total: 1 120.00 2,100.00 17.5000"}},
        {2, true, false, false, "GenOpDia.Rpt", porAna, {"Dólar Americano 1 50.00 860.00 0.00 0.00"}},
        {2, false, false, true, "OpDia.Rpt", porAna, {"Total: 50.00 860.00"}},
        {2, false, false, false, "OpDiaCot.Rpt", porAna, {"Total: 1 50.00 860.00 17.2000"}},
    };
    // One window serves all the cases, so choices survive from one to the next; each pass sets
    // every choice it depends on.
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.archivo) + (c.clase == 2 ? " kind 2" : " kind 1"));
        abre(c.clase, kDia);
        EXPECT_EQ(w->windowTitle(), c.clase == 1 ? QStringLiteral("Operaciones de C/V del Día")
                                                 : QStringLiteral("Operaciones de C/V por Empleado"));
        (c.todas ? w->optTodasDivisa : w->optUnaDivisa)->click();
        if (!c.todas)
            eligeDivisa(1);
        // Both the key K'O and the name ANA O'HARA contain an apostrophe, so the employee filter
        // and the title have to cope with a quote inside the value.
        if (c.clase == 2)
            w->cbEmps->setCurrentIndex(w->cbEmps->findData(QStringLiteral("K'O")));
        // click() toggles and also runs the clicked handlers, which setChecked() would not, so it
        // is used only when the state has to change.
        if (w->chkInfoCltes->isChecked() != c.porCliente)
            w->chkInfoCltes->click();
        w->chkDetalle->setChecked(c.detalle);
        // Detail and grouping exclude each other: setting one must flip the other.
        EXPECT_EQ(w->chkGrupo->isChecked(), !c.detalle);
        const QString t = imprime();
        EXPECT_EQ(w->UltimoReporte.archivo, QString::fromLatin1(c.archivo));
        EXPECT_EQ(w->UltimoReporte.titulo, QStringLiteral("Operaciones de C/V Diarias"));
        EXPECT_EQ(valor(w->UltimoReporte, "Titulo"), c.titulo);
        contiene(t, QStringList{c.titulo} + c.partes);
    }
    EXPECT_TRUE(dialogos.mensajes().isEmpty()) << dialogos.mensajes().join(" / ").toStdString();

    // The box a kind 2 hides keeps the tick it had in kind 1.
    abre(1, kDia);
    w->optTodasDivisa->click();
    // The last case left this box unticked and a single currency chosen, so these two clicks
    // select all currencies and tick the client information. Ticking it hides the detail choice.
    w->chkInfoCltes->click();
    EXPECT_FALSE(w->chkDetalle->isVisible());
    abre(2, kDia);
    EXPECT_FALSE(w->chkInfoCltes->isVisible());
    w->cbEmps->setCurrentIndex(w->cbEmps->findData(QStringLiteral("K'O")));
    imprime();
    // The hidden tick still decides the template: without it the grouped choice would have given
    // GenOpDia.Rpt.
    EXPECT_EQ(w->UltimoReporte.archivo, QStringLiteral("OpsCltes.Rpt"));

    // Nothing done by the person on the day, and the work table held by another computer.
    abre(2, kDia.addDays(1));
    w->cbEmps->setCurrentIndex(w->cbEmps->findData(QStringLiteral("K'O")));
    imprime();
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("No existen operaciones de Compra/Venta registradas por: ANA O'HARA"));
    db::ExclusiveLease otra(dm->dbMain(), QStringLiteral("tTempMovtos"), QStringLiteral("CAJA2"));
    ASSERT_TRUE(otra.acquire());
    // Counted before the refusals, so that the lists compared below leave out the message just
    // checked.
    const qsizetype antes = dialogos.mensajes().size();
    abre(1, kDia);
    EXPECT_TRUE(imprime().isEmpty());
    EXPECT_EQ(dialogos.mensajes().mid(antes), QStringList{DataMain::MensajeTablaOcupada});
    // One currency by rate reads the stock table: held elsewhere, one message too; the stock
    // report says it in its own words.
    db::ExclusiveLease existencias(dm->dbMain(), QStringLiteral("tTempExist"), QStringLiteral("CAJA2"));
    ASSERT_TRUE(existencias.acquire());
    abre(1, kDia);
    w->optUnaDivisa->click();
    eligeDivisa(1);
    EXPECT_TRUE(imprime().isEmpty());
    abre(8, kDia);
    EXPECT_TRUE(imprime().isEmpty());
    // The starting count has not moved, so this list covers all three refusals in order: all
    // currencies, one currency by rate, and the stock. The rate report adds a single message even
    // though both work tables are held by then.
    EXPECT_EQ(dialogos.mensajes().mid(antes),
              (QStringList{DataMain::MensajeTablaOcupada, DataMain::MensajeTablaOcupada,
                           "Otra Persona no permite obtener\rlas existencias por el momento.\r\rDeberá intentarlo "
                           "mas tarde."}));
}

// Follows the dollar through the balance, the profit report, both vouchers and the stock, so the
// same 56.00 of profit and 60.00 of remaining stock must agree wherever they appear.
TEST_F(ImpDiaTest, BalanceUtilidadPolizasYExistencias)
{
    diaCerrado();
    abre(3, kDia);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Balance del día"));
    eligeDivisa(1);
    contiene(imprime(), {"BALANCE DETALLADO DEL DIA 05/03/2024", "Divisa: Dólar Americano", "Totales: 120.00 56.00"});
    EXPECT_EQ(w->UltimoReporte.titulo, QStringLiteral("Balance Detallado"));

    abre(4, kDia);
    eligeDivisa(1);
    // Sales use up the oldest purchases first. The 120 sold take the initial 100 at 17.00
    // (1,700.00) and 20 of the 50 at 17.20 (344.00), a cost of 2,044.00 against 2,100.00 received:
    // 56.00 of profit. What remains is 30 at 17.20 and 30 at 17.40, 60 for 1,038.00.
    contiene(imprime(), {"DETERMINACION DE UTILIDAD DEL DIA 05/03/2024", "Existencia Inicial - Dólar Americano",
                         "Total del grupo: 100.00 0.00 1,700.00 0.00", "Procesado en el Día - Dólar Americano",
                         "Total del grupo: 120.00 120.00 2,044.00 2,100.00", "Existencia Final - Dólar Americano",
                         "Total del grupo: 60.00 0.00 1,038.00 0.00"});
    EXPECT_EQ(w->UltimoReporte.titulo, QStringLiteral("Determinación de Utilidad"));

    // The cash voucher: each currency's totals are the sums of the builder's rows, and the
    // dollar's profit line is the close's.
    // The detail totals each currency, the summary each currency group, in pesos.
    for (const bool detalle : {true, false}) {
        abre(6, kDia);
        w->chkDetalle->setChecked(detalle);
        const QString t = imprime();
        EXPECT_EQ(w->UltimoReporte.archivo, detalle ? QStringLiteral("PolCajDt.Rpt") : QStringLiteral("PolCaja.Rpt"));
        contiene(t, {"POLIZA DE CAJA DEL DIA 05/03/2024",
                     detalle ? "*Utilidad o Ingreso 1.0000 56.00" : "Entrada *Utilidad o Ingreso 56.00 0.00",
                     detalle ? "Divisa: (1) Dólar Americano" : "Grupo: (1000) Divisas"});
        const QString entra = QStringLiteral("CASE WHEN t.Tipo IN ('C', 'I') THEN %1 ELSE 0 END");
        const QString sale = QStringLiteral("CASE WHEN t.Tipo IN ('C', 'I') THEN 0 ELSE %1 END");
        const QString cant = QStringLiteral("t.Cantidad"), pesos = QStringLiteral("t.Cantidad * t.Cotizacion");
        const QStringList sumas = detalle
                                      ? QStringList{entra.arg(cant), sale.arg(cant), entra.arg(pesos), sale.arg(pesos)}
                                      : QStringList{entra.arg(pesos), sale.arg(pesos)};
        const QString por = detalle ? QStringLiteral("t.NumeroDivisa") : QStringLiteral("d.ClaveGrupo");
        int grupos = 0;
        // Reads the work table as the print just left it, so it has to run before another report
        // refills it. The joined text closes and reopens SUM( between expressions, giving one sum
        // for each: four by currency, two by group.
        dm->dbMain().forEach(
            QStringLiteral("SELECT %1, SUM(%2) FROM tTempMovtos t LEFT JOIN tDivisas d ON d.NumeroDivisa = "
                           "t.NumeroDivisa WHERE t.Cancelado = 0 GROUP BY %1")
                .arg(por, sumas.join(QStringLiteral("), SUM("))),
            {}, [&](const QSqlQuery &q) {
                QStringList totales{detalle ? QStringLiteral("Total de la divisa:")
                                            : QStringLiteral("Total del grupo:")};
                // Column 0 is the grouping key, so the sums start at column 1. The English locale
                // writes them as the report does, for example 1,382.00.
                for (int i = 1; i <= sumas.size(); ++i)
                    totales << QLocale(QLocale::English).toString(q.value(i).toDouble(), 'f', 2);
                contiene(t, {totales.join(u' ')});
                ++grupos;
            });
        // Guards the checks inside the callback, which would pass unnoticed if the query returned
        // no rows.
        EXPECT_EQ(grupos, detalle ? 3 : 2);
    }
    EXPECT_EQ(dm->dbMain().scalar("SELECT Utilidad FROM tUtils WHERE NumeroDivisa = 1").toDouble(), 56.00);
    // The voucher's profit line is the row with folio -1; it must equal the profit the close
    // stored in tUtils. The general voucher further down must have no such row.
    EXPECT_EQ(dm->dbMain().scalar("SELECT Cantidad FROM tTempMovtos WHERE Folio = -1 AND NumeroDivisa = 1").toDouble(),
              56.00);
    abre(7, kDia);
    w->chkDetalle->setChecked(true);
    contiene(imprime(), {"POLIZA GENERAL DEL DIA 05/03/2024", "Divisa: (1) Dólar Americano"});
    EXPECT_EQ(w->UltimoReporte.archivo, QStringLiteral("PolGDet.Rpt"));
    EXPECT_EQ(dm->dbMain().scalar("SELECT COUNT(*) FROM tTempMovtos WHERE Folio = -1").toInt(), 0);
    w->chkGrupo->setChecked(true);
    imprime();
    EXPECT_EQ(w->UltimoReporte.archivo, QStringLiteral("PolGen.Rpt"));

    // The stock asks nothing and reads today, whatever the date field held.
    abre(8, QDate(2024, 3, 10));
    EXPECT_FALSE(w->edFecha->isVisible());
    eligeDivisa(1);
    w->chkDetalle->setChecked(true);
    const QString hoy = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const QString det = imprime();
    // The title carries the time of printing between these two fragments, so they are matched
    // apart.
    contiene(det, {"EXISTENCIAS ACTUALES A LAS", " DEL " + hoy + " (Detalle)", "Existencia: 60.00 1,038.00"});
    w->chkGrupo->setChecked(true);
    // Two purchases are left, and their average rate is 1,038.00 / 60 = 17.3000.
    contiene(imprime(), {"Dólar Americano 2 60.00 17.3000 1,038.00"});
    EXPECT_FALSE(valor(w->UltimoReporte, "Titulo").endsWith("(Detalle)"));
    dialogos.verifica();
    EXPECT_TRUE(dialogos.mensajes().isEmpty()) << dialogos.mensajes().join(" / ").toStdString();
    eligeDivisa(2);
    contiene(imprime(), {"LIBRA ESTERLINA 1 10.00 20.0000 200.00"});
    inserta(QStringLiteral("tDivisas"), {{"NumeroDivisa", 13},
                                         {"Divisa", QStringLiteral("FRANCO SUIZO")},
                                         {"ClaveGrupo", "1000"},
                                         {"ClaveInterna", "13"}});
    // Opened again after the insert and before the new currency is picked. It has no operations,
    // so the stock report must answer with a message that names it and print nothing.
    abre(8, kDia);
    eligeDivisa(13);
    EXPECT_TRUE(imprime().isEmpty());
    EXPECT_EQ(dialogos.mensajes(), QStringList{"No se encuentran Existencias por el momento\rde FRANCO SUIZO"});
}

TEST_F(ImpDiaTest, DiaNoLaborableYDiaSinCerrar)
{
    diaCerrado();
    // The only operation of Monday the 11th, a day left open: 5 at 17.60 makes the 88.00 expected
    // below.
    registra({{"Folio", 9}, {"Tipo", "V"}, {"Cantidad", 5.0}, {"Cotizacion", 17.6}, {"Fecha", QDate(2024, 3, 11)}});
    const QDate domingo(2024, 3, 10);
    abre(1, domingo);
    dialogos.esperaConfirma(false, QStringLiteral("La fecha seleccionada es un día no laborable,\r\rDomingo"));
    EXPECT_TRUE(imprime().isEmpty());
    // The date moves on to Monday even when the answer is no; only the printing is dropped.
    EXPECT_EQ(w->edFecha->text(), QStringLiteral("11/03/2024"));

    // The refusal already changed the field, so Sunday has to be put back to get the question
    // again. Accepting prints Monday's operations, not an empty Sunday.
    VentanaDia::Pon(w->edFecha, domingo);
    dialogos.esperaConfirma(true, QStringLiteral("¿Desea realizar la impresión?"));
    contiene(imprime(),
             {"RELACION DE OPERACIONES DE COMPRA / VENTA DEL DIA 11/03/2024", "Total general: 1 0.00 88.00"});
    EXPECT_EQ(w->edFecha->text(), QStringLiteral("11/03/2024"));
    dialogos.verifica();

    // The operations of a day not closed are printed without a question; a voucher asks.
    abre(6, QDate(2024, 3, 11));
    // The answer is scripted before printing because the question comes up inside the click. After
    // a no, neither text nor file may exist; after a yes, the voucher of the open day is printed.
    dialogos.esperaConfirma(false, QStringLiteral("La fecha seleccionada es un día que no ha sido cerrado"));
    EXPECT_TRUE(imprime().isEmpty());
    EXPECT_FALSE(QFile::exists(pdf));
    dialogos.esperaConfirma(true, QStringLiteral("¿ Desea continuar con la impresión ?"));
    contiene(imprime(), {"POLIZA DE CAJA DEL DIA 11/03/2024"});
    dialogos.verifica();
    // A day with nothing at all.
    abre(7, QDate(2024, 2, 28));
    EXPECT_TRUE(imprime().isEmpty());
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No existen operaciones para imprimir."));

    // Kept as a picture to look at; the result of saving it is not checked.
    w->grab().save(carpeta.archivo(QStringLiteral("impdia.png")));
}

} // namespace
