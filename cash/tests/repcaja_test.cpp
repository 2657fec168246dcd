// The cashier reports' window: the day-close check (not for the receipt printer), the
// non-working day it asks about, a busy work table, and the four layouts rendered to PDF.

#include "efectivo_fixture.h"

#include "cash/repcaja.h"
#include "core/db/lease.h"
#include "core/operacionesperiodo.h"
#include "till/recibos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

using namespace efectivotest;

// The printing tests record sales, open TfrmRepCaja through ventana(), press its buttons and read
// the result back from one shared PDF path or from the recorded dialogs. The cashier's key, her
// name and the company's name all carry an apostrophe, so a text pasted raw into a query would
// break it.
class RepCajaTest : public EfectivoTest
{
protected:
    void SetUp() override
    {
        EfectivoTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it is
        // checked again here before dm is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        persona(QStringLiteral("K'O"), QStringLiteral("ANA O'HARA"), 2);
        // Level 3 only consults; SinClavesHabilitadasLaVentanaSeCierra relies on this person
        // remaining when the others are deleted.
        persona(QStringLiteral("CONSULTA"), QStringLiteral("SOLO VE"), 3);
        dm->NombreEmpresaActiva = QStringLiteral("CAMBIOS D'LEÓN");
        // Both names are read from tDivisas, so the expected texts follow whatever the catalogue
        // calls currencies 0 and 1.
        pesos = dm->dbMain().scalar(QStringLiteral("SELECT Divisa FROM tDivisas WHERE NumeroDivisa = 0")).toString();
        dolar = dm->dbMain().scalar(QStringLiteral("SELECT Divisa FROM tDivisas WHERE NumeroDivisa = 1")).toString();
        pdf = carpeta.archivo(QStringLiteral("reporte.pdf"));
    }

    // A sale of 100 dollars at 18.50 by the cashier, in cash, on `fecha`.
    void venta(const QDate &fecha)
    {
        // Leaves the cashier's dollars at -100.00 and his pesos at 100 x 18.50 = 1,850.00, the two
        // amounts looked for in the reports.
        registra({{"Tipo", "V"},
                  {"Cantidad", 100.0},
                  {"Cotizacion", 18.5},
                  {"Fecha", fecha},
                  {"ClaveEmp", "K'O"},
                  {"AfectaCaja", true}});
    }

    // The window of that kind, shown, on the cashier and the date.
    std::unique_ptr<TfrmRepCaja> ventana(int clase, const QDate &fecha)
    {
        auto w = std::make_unique<TfrmRepCaja>();
        // The unique_ptr owns the window; deletion on close would free it a second time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->PonClase(clase);
        w->archivoPdf = pdf;
        w->show();
        // EXPECT and not ASSERT: a fatal assertion cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(elige(w->cbEmpleados, QStringLiteral("K'O")));
        w->edFecha->setText(fecha.toString(QStringLiteral("dd/MM/yyyy")));
        return w;
    }

    // Blanks and line breaks collapse to single spaces, so the columns of a row can be matched as
    // one string.
    QString texto() { return textoPdf(pdf).simplified(); }
    void contiene(const QString &texto, const QStringList &partes)
    {
        for (const QString &p : partes)
            EXPECT_TRUE(texto.contains(p)) << p.toStdString() << "\n" << texto.toStdString();
    }

    QString pesos, dolar, pdf;
};

// 5 March is still open, so the report for Wednesday 6 is refused while the receipt for the same
// cashier and date prints.
TEST_F(RepCajaTest, ElResumenPideElCierreDelDiaAnteriorYElReciboNo)
{
    copiaFormato(QStringLiteral("RCAJA100.RPT"));
    const QDate miercoles(2024, 3, 6);
    venta(miercoles);
    auto w = ventana(0, miercoles);
    w->btImprimirClick();
    EXPECT_EQ(dialogos.mensajes(), QStringList{QStringLiteral("No es posible mostrar la información porque\rno ha "
                                                              "efectuado el cierre del día anterior (05/03/2024).")});
    // Has to come before the receipt, which writes to this same path.
    EXPECT_FALSE(QFile::exists(pdf));

    formulario(18, QStringLiteral("RCAJA"), QStringLiteral("100"), 1);
    ImpresoraRecibos impresora;
    impresora.archivoPdf = pdf;
    DataMain::instalaImpresionRecibos(&impresora);
    w->btReciboClick();
    contiene(texto(),
             {QStringLiteral("REPORTE DEL CAJERO: ANA O'HARA DEL DIA 06/03/2024"), QStringLiteral("CAMBIOS D'LEÓN"),
              dolar + QStringLiteral(" -100.00"), pesos + QStringLiteral(" 1,850.00")});

    // This computer's form 18: its template and copies, every row of the cashier in each;
    // without it, "RCAJA100.RPT" once.
    formulario(18, QStringLiteral("RCAJA"), QStringLiteral("101"), 2);
    dm->Pref.PausaPrn = 0;
    QStringList corridas;
    // Notes the template and the number of rows of each run; the cashier has two rows, dollars and
    // pesos.
    impresora.ejecutaPlantilla = [&](const ImpresoraRecibos::Corrida &c, QString &) {
        corridas << c.plantilla + QLatin1Char('|') + QString::number(c.filas.size());
        return true;
    };
    w->btReciboClick();
    dm->dbLocal().exec(QStringLiteral("DELETE FROM tRecibos WHERE Numero = 18"));
    w->btReciboClick();
    // The installed printer is a pointer to a local object, so it is withdrawn before the test
    // returns.
    DataMain::instalaImpresionRecibos(nullptr);
    // Two runs for the form's two copies, then a single one with the default template once the
    // form's row is gone.
    EXPECT_EQ(corridas, (QStringList{"RCAJA101.RPT|2", "RCAJA101.RPT|2", "RCAJA100.RPT|2"}));
}

// Sunday 10 becomes Monday 11. The only sale is on Monday, so its amounts in the PDF prove which
// day was reported.
TEST_F(RepCajaTest, UnDiaNoLaborableAceptadoReportaElSiguiente)
{
    copiaFormato(QStringLiteral("RepCajer.Rpt"));
    // With Saturday 9 closed, the day-close check lets Monday 11 through.
    fechas(kInicio, QDate(2024, 3, 9));
    const QDate lunes(2024, 3, 11);
    venta(lunes);
    auto w = ventana(0, QDate(2024, 3, 10));
    dialogos.esperaConfirma(false, QStringLiteral("¿Desea realizar la impresión?"));
    w->btImprimirClick();
    // Declining the print still leaves the date moved to Monday, which is why Sunday is typed
    // again below.
    EXPECT_EQ(w->edFecha->text(), QStringLiteral("11/03/2024"));
    EXPECT_FALSE(QFile::exists(pdf));

    w->edFecha->setText(QStringLiteral("10/03/2024"));
    dialogos.esperaConfirma(true, QStringLiteral("La fecha seleccionada es un día no laborable,\r\rDomingo"));
    w->btImprimirClick();
    contiene(texto(), {QStringLiteral("REPORTE DEL CAJERO: ANA O'HARA DEL DIA 11/03/2024"),
                       dolar + QStringLiteral(" -100.00"), pesos + QStringLiteral(" 1,850.00")});
    dialogos.verifica();
}

// The detailed report lists each row; the consolidated one every cashier; nothing found and a
// busy work table stop with their messages.
TEST_F(RepCajaTest, DetalleConsolidadoYSusAvisos)
{
    copiaFormato(QStringLiteral("RepCajerDet.Rpt"));
    copiaFormato(QStringLiteral("RepCajas.Rpt"));
    venta(kOperacion);
    // A cheque account's deposit: its own row in the detail, its pesos without the account's name.
    inserta(QStringLiteral("tDivisas"), {{"NumeroDivisa", 21},
                                         {"Divisa", QStringLiteral("CUENTA EN DÓLARES")},
                                         {"ClaveGrupo", "1020"},
                                         {"Modulo", false},
                                         {"Bancos", true}});
    // 10 x 17.00 = 170.00 pesos. Their row reads just "Entrada por Venta", where the dollar sale's
    // adds "de" and the currency.
    registra({{"Tipo", "V"},
              {"Folio", 2},
              {"NumeroDivisa", 21},
              {"Cantidad", 10.0},
              {"Cotizacion", 17.0},
              {"ClaveEmp", "K'O"},
              {"AfectaCaja", true}});
    auto w = ventana(0, kOperacion);
    w->chDetalle->click();
    // The receipt goes with the summary only: ticking the detail hides its button.
    EXPECT_FALSE(w->btRecibo->isVisible());
    w->btImprimirClick();
    contiene(texto(), {QStringLiteral("REPORTE DEL CAJERO ANA O'HARA DEL DIA 05/03/2024"),
                       QStringLiteral("Entrada por Venta de ") + dolar, QStringLiteral("18.5000"),
                       QStringLiteral("-100.00"), QStringLiteral("1,850.00"), QStringLiteral("CUENTA EN DÓLARES"),
                       QStringLiteral("-10.00"), QStringLiteral("Entrada por Venta 1.0000 170.00")});

    auto c = ventana(1, kOperacion);
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Reporte Consolidado de Cajas"));
    // ventana() has already chosen K'O in this list, so it is filled even for the kind of report
    // that hides it.
    EXPECT_FALSE(c->cbEmpleados->isVisible());
    c->btImprimirClick();
    contiene(texto(), {QStringLiteral("REPORTE CONSOLIDADO DE CAJAS DEL DIA 05/03/2024"),
                       QStringLiteral("Cajero: (K'O) ANA O'HARA"), QStringLiteral("-100.00")});

    // Earlier prints left a file here; unless it is removed, the last check could not show that
    // both refusals wrote nothing.
    QFile::remove(pdf);
    w->chDetalle->click();
    // The second click has unticked the detail. Both sales belong to K'O, so ADMIN has nothing to
    // report.
    ASSERT_TRUE(elige(w->cbEmpleados, QStringLiteral("ADMIN")));
    w->btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No existen operaciones registradas por: ADMINISTRADOR"));
    // Taken in another computer's name, the lease makes the work table busy for the window until
    // the test ends.
    db::ExclusiveLease otra(dm->dbMain(), QStringLiteral("tTempMovtos"), QStringLiteral("CAJA2"));
    ASSERT_TRUE(otra.acquire());
    c->btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), DataMain::MensajeTablaOcupada);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(RepCajaTest, SinClavesHabilitadasLaVentanaSeCierra)
{
    // People of level 3 remain, so the table is not empty, yet the window has nobody to offer.
    dm->dbMain().exec(QStringLiteral("DELETE FROM tEmps WHERE Nivel < 3"));
    // Here the window is left to delete itself on closing; the QPointer turns null when it does.
    QPointer<TfrmRepCaja> w = new TfrmRepCaja;
    w->show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Deferred deletions wait for a running event loop, which the test has not got, so they are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(dialogos.mensajes(),
              QStringList{QStringLiteral("No se encuentra ninguna Clave habilitada\rpara mostrar Cortes.\r\rRecuerde "
                                         "que las Claves con Nivel \"Solo Consulta\"\rno pueden ser utilizadas en "
                                         "esta ventana.")});
}

} // namespace
