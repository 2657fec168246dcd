// The period reports and the reports of a closed day, through their windows: the dates and the
// refusals, the builder's calls per currency and day, the work table held elsewhere, and each
// layout rendered from the fixture day the close engine closed.

#include "repdia_fixture.h"

#include "core/db/lease.h"
#include "core/operacionesperiodo.h"
#include "dayclose/relcxv.h"
#include "dayclose/repperiodo.h"
#include "dayclose/rptopsdocto.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using namespace repdiatest;

// Drives each report window as a user would: dates typed, options marked, print pressed. The
// report goes to a PDF whose text is searched, while `UltimoReporte` tells which template, values
// and SQL were used.
class RepPeriodoTest : public RepDiaTest
{
protected:
    void SetUp() override
    {
        RepDiaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *f : {"Utils.Rpt", "UtilGpo.Rpt", "OpsXClTot.Rpt", "OpsXClte.Rpt", "OpXClDet.Rpt",
                              "OpDiaRgo.Rpt", "GenOpDia.Rpt", "EntSalDir.Rpt", "IngEgr.Rpt", "IngEgrDet.Rpt",
                              "RelVxC.Rpt", "OpDiaDoctos.Rpt", "ChCaXBn.Rpt", "CheqCamb.Rpt"})
            copiaFormato(QString::fromLatin1(f));
        // The concept that movimiento refers to by its key; the income and expense report prints
        // its name.
        inserta(QStringLiteral("tConcep"),
                {{"ClaveConcepto", "90002"}, {"Concepto", QStringLiteral("Gastos de Oficina")}, {"Resultados", true}});
    }

    // `w` shown with the dates typed; the report asked for; its text.
    template <class W> QString imprime(W &w, const QString &inicio, const QString &fin = {})
    {
        // Tests keep the window on the stack and print from it several times, so closing it must
        // not delete it.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.archivoPdf = pdf;
        // Shown once only, so the options marked between two reports are kept.
        if (!w.isVisible())
            w.show();
        w.edFecIni->setText(inicio);
        // Windows that ask for a single day have no final date box, and the pointer is null there.
        if (w.edFecFin)
            w.edFecFin->setText(fin);
        // The previous report is removed first, so a file found after the click was made by this
        // call. An empty result therefore means that nothing was printed.
        QFile::remove(pdf);
        w.btImprimirClick();
        return QFile::exists(pdf) ? texto(pdf) : QString();
    }

    // An entry or exit with concept 90002. Currency 0 goes at a rate of 1 and any other at 17.5,
    // so an exit of 10 dollars is worth 175.00 in the reports.
    void movimiento(const QString &tipo, int folio, int divisa, double cantidad, const QDate &fecha, bool cancelado,
                    bool sistema = false)
    {
        registra({{"Tipo", tipo},
                  {"Folio", folio},
                  {"NumeroDivisa", divisa},
                  {"Cantidad", cantidad},
                  {"Cotizacion", divisa == 0 ? 1.0 : 17.5},
                  {"Fecha", fecha},
                  {"Concepto", QStringLiteral("Pago de renta")},
                  {"ClaveConcepto", "90002"},
                  {"AfectaCaja", true},
                  {"Cancelado", cancelado},
                  {"Sistema", sistema}});
    }

    // A cheque of the fixture day with a commission of 2 percent: a value of 1,000 gives a
    // commission of 20 and 980 to pay.
    void cheque(int numero, int tipo, double valor, bool cobrado, bool cancelado)
    {
        inserta(QStringLiteral("tCheqCambio"), {{"NumEmp", 1},
                                                {"Numero", numero},
                                                {"NumeroDivisa", tipo},
                                                {"Fecha", kDia},
                                                {"NoDocto", QStringLiteral("CH-%1").arg(numero)},
                                                {"ValorDocto", valor},
                                                {"PorcComis", 2.0},
                                                {"CantComis", valor * 0.02},
                                                {"CantidadPagar", valor * 0.98},
                                                {"Beneficiario", QStringLiteral("JOSÉ PEÑA O'BRIEN")},
                                                {"Cobrado", cobrado},
                                                {"Cancelado", cancelado}});
    }
};

TEST_F(RepPeriodoTest, UtilidadesDelCierre)
{
    diaCerrado();
    TfrmImpRelUtil w;
    // The whole month is asked for, but Tuesday is the one day the fixture closed, so its 56.00 is
    // both the day's profit and the total of the period.
    const QString dia = imprime(w, "01/03/2024", "31/03/2024");
    contiene(dia, {"CAMBIOS D'LEÓN", "RELACION DE UTILIDADES POR COMPRA / VENTA DEL 01/03/2024 AL 31/03/2024",
                   "Día: 05/03/2024", "56.00"});
    EXPECT_EQ(w.UltimoReporte.archivo, QStringLiteral("Utils.Rpt"));
    w.chDiaPorDia->setChecked(false);
    contiene(imprime(w, "01/03/2024", "31/03/2024"), {"Total de la divisa:", "56.00", "Total general:"});
    EXPECT_EQ(w.UltimoReporte.archivo, QStringLiteral("UtilGpo.Rpt"));
    // A reversed range is handed to the template as typed.
    imprime(w, "31/03/2024", "01/03/2024");
    // Entry 1 of the values is the initial date, here the later of the two: the window neither
    // swaps nor refuses them.
    EXPECT_EQ(w.UltimoReporte.valores.value(1).second.toDate(), QDate(2024, 3, 31));
    // Blank and wrong dates.
    EXPECT_TRUE(imprime(w, "  /  /    ", "01/03/2024").isEmpty());
    EXPECT_TRUE(imprime(w, "01/03/2024", "32/03/2024").isEmpty());
    EXPECT_EQ(dialogos.mensajes().mid(dialogos.mensajes().size() - 2),
              (QStringList{"Debe escribir una Fecha Inicial.", "Debe escribir una Fecha Final correcta."}));
    w.grab().save(carpeta.archivo(QStringLiteral("relutil.png")));
}

TEST_F(RepPeriodoTest, OperacionesPorUsuario)
{
    diaCerrado();
    TfrmRepOpsClte w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    // A rate that is not a number and a rate of zero are refused with different messages. The
    // whole list of messages is compared, so nothing else may have been shown up to here.
    w.edTipoCambio->setText("abc");
    EXPECT_TRUE(imprime(w, "01/03/2024", "31/03/2024").isEmpty());
    w.edTipoCambio->setText("0");
    EXPECT_TRUE(imprime(w, "01/03/2024", "31/03/2024").isEmpty());
    EXPECT_EQ(dialogos.mensajes(), (QStringList{"Debe escribir un Tipo de Cambio Oficial\rde Referencia.",
                                                "Debe escribir un Tipo de Cambio Oficial\rde Referencia, mayor que "
                                                "Cero."}));
    // Without a search the customer shown is the first of the table.
    w.edTipoCambio->setText("17.25");
    const QString totales = imprime(w, "01/03/2024", "31/03/2024");
    contiene(totales,
             {"RELACION DE OPERACIONES POR USUARIO DEL 01/03/2024 AL 31/03/2024", "JOSÉ PEÑA O'BRIEN", "17.2500"});
    EXPECT_EQ(w.UltimoReporte.archivo, QStringLiteral("OpsXClTot.Rpt"));
    w.rbPorDia->setChecked(true);
    // The customer bought or sold on two days, folio 1 on Monday and folio 3 on Tuesday, and both
    // dates must appear.
    contiene(imprime(w, "01/03/2024", "31/03/2024"), {"(Por Día)", "04/03/2024", "05/03/2024"});
    w.rbDetalle->setChecked(true);
    // The customer's sale of folio 3: 120 x 17.5 = 2,100.00.
    contiene(imprime(w, "01/03/2024", "31/03/2024"), {"(Detalle)", "Venta", "2,100.00"});
    EXPECT_EQ(w.UltimoReporte.archivo, QStringLiteral("OpXClDet.Rpt"));
    // Nothing of the customer in a reversed range.
    EXPECT_TRUE(imprime(w, "31/03/2024", "01/03/2024").isEmpty());
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("No existen operaciones registradas por el Usuario: \r") + w.EtiquetaCliente);
}

// The customer search installed by the program: the key it returns is the customer shown; no
// key leaves the one shown before.
TEST_F(RepPeriodoTest, BusquedaDeUsuario)
{
    cliente(QStringLiteral("20000002"), QStringLiteral("ANA"), QStringLiteral("RUIZ"));
    QString buscado;
    QString devuelve = QStringLiteral("20000002");
    // The search is installed for the class, not for one window, and this one holds references to
    // local variables. It has to be taken out before the test returns.
    TfrmVentanaPeriodo::PonBuscaUsuario([&](QWidget *, const QString &texto) {
        buscado = texto;
        return devuelve;
    });
    TfrmRelCxV w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    // Before any search the window shows the fixture's customer, not the one just added.
    EXPECT_EQ(w.ClaveCliente, QStringLiteral("10000001"));
    w.rbUsuario->setChecked(true);
    w.edBusca->setText(QStringLiteral("RUIZ"));
    w.btBuscaClick();
    EXPECT_EQ(buscado, QStringLiteral("RUIZ"));
    EXPECT_EQ(w.ClaveCliente, QStringLiteral("20000002"));
    EXPECT_TRUE(w.txCliente->text().contains(QStringLiteral("ANA RUIZ")));
    // An empty key stands for a search closed without a choice.
    devuelve.clear();
    w.btBuscaClick();
    EXPECT_EQ(w.ClaveCliente, QStringLiteral("20000002"));
    // Later tests would otherwise call a function whose captured variables no longer exist.
    TfrmVentanaPeriodo::PonBuscaUsuario({});
}

TEST_F(RepPeriodoTest, OperacionesDelPeriodo)
{
    diaCerrado();
    TfrmRptOpsPeriodo w;
    contiene(imprime(w, "01/03/2024", "31/03/2024"),
             {"RELACION DE OPERACIONES DE COMPRA / VENTA DEL 01/03/2024 AL 31/03/2024", "Total general:"});
    EXPECT_EQ(w.UltimoReporte.archivo, QStringLiteral("GenOpDia.Rpt"));
    w.chDiaPorDia->setChecked(true);
    // Monday's purchase is included although the fixture closes only Tuesday: this report goes by
    // the operations of the period.
    contiene(imprime(w, "01/03/2024", "31/03/2024"), {"Día: 04/03/2024", "Día: 05/03/2024", "Total del día:"});
    EXPECT_EQ(w.UltimoReporte.archivo, QStringLiteral("OpDiaRgo.Rpt"));
    EXPECT_TRUE(imprime(w, "31/03/2024", "01/03/2024").isEmpty());
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No se encontraron Operaciones en el Período."));
    // Another computer holds the work table: the busy message, no report.
    db::ExclusiveLease otra(dm->dbMain(), QStringLiteral("tTempMovtos"), QStringLiteral("CAJA2"));
    ASSERT_TRUE(otra.acquire());
    EXPECT_TRUE(imprime(w, "01/03/2024", "31/03/2024").isEmpty());
    EXPECT_EQ(dialogos.mensajes().last(), DataMain::MensajeTablaOcupada);
}

TEST_F(RepPeriodoTest, EntradasYSalidasDesdeElLunes)
{
    // Four movements, each with an amount of its own so that it can be told apart in the text: an
    // entry of 500.00, an exit of 10 x 17.5 = 175.00, a cancelled exit of 7 x 17.5 = 122.50 and a
    // system entry of 80.00.
    movimiento("I", 1, 0, 500, kLunes, false);
    movimiento("E", 2, 1, 10, kDia, false);
    movimiento("E", 3, 1, 7, kDia, true);
    movimiento("I", 4, 0, 80, kDia, false, true);
    TfrmRepEntSal w;
    std::vector<QDate> dias;
    // The real loader is kept and called from the replacement, so the dates are recorded and the
    // report is still built from the database.
    auto real = w.carga;
    w.carga = [&](int divisa, const QDate &dia, bool ganancia) {
        dias.push_back(dia);
        return real(divisa, dia, ganancia);
    };
    // Sunday 3 March: gathered from Monday, the heading as typed.
    const QString texto = imprime(w, "03/03/2024", "05/03/2024");
    ASSERT_FALSE(dias.empty());
    EXPECT_EQ(dias.front(), kLunes);
    contiene(texto, {"ENTRADAS Y SALIDAS DIRECTAS, DEPOSITOS Y RETIROS, DEL 03/03/2024 AL 05/03/2024",
                     "Total del día: 500.00", "Total de la divisa:", "175.00"});
    EXPECT_FALSE(texto.contains("122.50")); // the cancelled exit
    EXPECT_FALSE(texto.contains("80.00"));  // the system's entry
    // The two amounts missing from the first report come back once their boxes are marked, which
    // shows they were filtered out and not lost.
    w.chCancelados->setChecked(true);
    w.chSistema->setChecked(true);
    contiene(imprime(w, "03/03/2024", "05/03/2024"), {"122.50", "80.00"});
    EXPECT_EQ(w.UltimoReporte.parametros.size(), 1);
    EXPECT_TRUE(imprime(w, "05/03/2024", "03/03/2024").isEmpty());
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No se encontraron Operaciones en el Período."));
    w.grab().save(carpeta.archivo(QStringLiteral("entsal.png")));
}

TEST_F(RepPeriodoTest, IngresosYEgresosPidenLaGananciaUnaVez)
{
    diaCerrado();
    // An exit of 300 in currency 0 is the expense side; the income side is the 56.00 of profit
    // from the close.
    movimiento("E", 2, 0, 300, kDia, false);
    TfrmRptIngEgr w;
    int llamadas = 0;
    std::vector<int> conGanancia;
    auto real = w.carga;
    w.carga = [&](int divisa, const QDate &dia, bool ganancia) {
        // The call's number is noted before the counter moves, so the first call is 0.
        if (ganancia)
            conGanancia.push_back(llamadas);
        ++llamadas;
        return real(divisa, dia, ganancia);
    };
    // Monday to Friday.
    const QString texto = imprime(w, "04/03/2024", "08/03/2024");
    // The number of currencies is asked of the builder instead of being written here, so the
    // expected count of calls follows the database. The lower bound keeps the product from being
    // trivially small.
    const int divisas = int(ReportesPeriodo::DivisasSinModulo(*dm).size());
    EXPECT_GE(divisas, 3);
    // One call per currency and day: from 4 to 8 March there are five days.
    EXPECT_EQ(llamadas, divisas * 5);
    // The profit is asked for in the very first call and in no other; asking again would count it
    // more than once.
    EXPECT_EQ(conGanancia, std::vector<int>{0});
    // The PDF text gives the letters "fi" of "Oficina" as a single ligature character, so the
    // expected text carries it too. Runs of blanks are collapsed by texto, which lets a row be
    // matched with single spaces between its columns.
    contiene(texto, {"RELACION DE INGRESOS Y EGRESOS DEL 04/03/2024 AL 08/03/2024", "Ingresos", "Egresos",
                     "Gastos de Oﬁcina 0.00 300.00", "Total general: 56.00 300.00"});
    EXPECT_EQ(w.UltimoReporte.archivo, QStringLiteral("IngEgr.Rpt"));
    w.chDetalle->setChecked(true);
    contiene(imprime(w, "04/03/2024", "08/03/2024"),
             {"Utilidad Dólar Americano 56.00 56.00", "Pago de renta", "Total general: 56.00 300.00"});
    EXPECT_EQ(w.UltimoReporte.archivo, QStringLiteral("IngEgrDet.Rpt"));
    db::ExclusiveLease otra(dm->dbMain(), QStringLiteral("tTempMovtos"), QStringLiteral("CAJA2"));
    ASSERT_TRUE(otra.acquire());
    EXPECT_TRUE(imprime(w, "04/03/2024", "08/03/2024").isEmpty());
    EXPECT_EQ(dialogos.mensajes().last(), DataMain::MensajeTablaOcupada);
}

TEST_F(RepPeriodoTest, ProcedenciaDeLaVenta)
{
    TfrmRelCxV w;
    // Never closed: every date refused.
    fechas(kInicio, QDate());
    w.edFolio->setText("3");
    EXPECT_TRUE(imprime(w, "01/03/2024").isEmpty());
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("La fecha seleccionada es un día que no ha sido cerrado,\rpor lo tanto no existe "
                             "información procesada.\r\rDeberá realizar el Cierre y Cálculo de Utilidades."));
    diaCerrado();
    // An exit of the same folio does not make a sale.
    inserta(QStringLiteral("tBalance"), {{"IdRenglon", 900},
                                         {"FechaBalance", kDia},
                                         {"NumEmp", 1},
                                         {"NumeroDivisa", 1},
                                         {"FolioVenta", 15},
                                         {"FechaVenta", kDia},
                                         {"CotVenta", 17.5},
                                         {"CantVenta", 5.0},
                                         {"CantidadDivisa", 5.0},
                                         {"FolioCompra", 5},
                                         {"FechaCompra", kDia},
                                         {"CotCompra", 17.4},
                                         {"CantCompra", 30.0},
                                         {"TipoCompIngr", "C"},
                                         {"TipoVentEgr", "E"}});
    w.edFolio->setText("15");
    EXPECT_TRUE(imprime(w, "05/03/2024").isEmpty());
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("El Folio de Venta no se encuentra en el Balance\rdel día: 05/03/2024."));
    // Text that is not a number and a zero have separate refusals. Only the last two messages are
    // compared, as earlier ones remain in the list.
    w.edFolio->setText("x");
    imprime(w, "05/03/2024");
    w.edFolio->setText("0");
    imprime(w, "05/03/2024");
    EXPECT_EQ(dialogos.mensajes().mid(dialogos.mensajes().size() - 2),
              (QStringList{"El Folio debe ser numérico.", "El Folio debe ser mayor que 0."}));

    w.edFolio->setText("3");
    const QString sin = imprime(w, "05/03/2024");
    // Sale 3 of 120 was covered by two purchases: all 100 of folio 1 and 20 of the 50 of folio 2.
    contiene(sin, {"COMPRAS / ENTRADAS RELACIONADAS CON VENTAS DEL DIA 05/03/2024", "JOSÉ PEÑA O'BRIEN", "100.00",
                   "20.00", "Total de la venta: 120.00"});
    // Rates are left out until their box is marked.
    EXPECT_FALSE(sin.contains("17.2000"));
    w.chCotizacion->setChecked(true);
    // Quantity, rate and amount of each purchase used: 100 x 17.0 = 1,700.00 and 20 x 17.2 =
    // 344.00.
    contiene(imprime(w, "05/03/2024"), {"100.00 17.0000 1,700.00", "20.00 17.2000 344.00"});
    // By customer, the first of the table without a search.
    w.rbUsuario->setChecked(true);
    contiene(imprime(w, "05/03/2024"), {"JOSÉ PEÑA O'BRIEN", "Total de la venta: 120.00"});
    // The customer's key travels as a bound parameter of the query.
    EXPECT_TRUE(w.UltimoReporte.parametros.contains(QVariant(QStringLiteral("10000001"))));
    // A Sunday accepted with Yes reports Monday, which is not closed.
    dialogos.esperaConfirma(true, QStringLiteral("¿Desea realizar la impresión?"));
    imprime(w, "10/03/2024");
    // The box itself is changed to the Monday, so the user sees the date really used.
    EXPECT_EQ(w.edFecIni->text(), QStringLiteral("11/03/2024"));
    dialogos.verifica();
    w.grab().save(carpeta.archivo(QStringLiteral("relcxv.png")));
}

TEST_F(RepPeriodoTest, DocumentosYCheques)
{
    // No document-type currency: the message and the window closes.
    {
        // Made on the heap and left with its own closing behaviour, because this window closes by
        // itself. The pointer is not used again once the events have run.
        auto *w = new TfrmRptOpsDocto;
        w->show();
        // The refusal is looked for after the pending events are processed, not straight after
        // show.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogos.mensajes().last(),
                  QStringLiteral("No existen Divisas tipo Documento\rpara utilizar esta opción."));
    }
    QCoreApplication::processEvents();
    // `Pagare` marks the currency as a document type. It is added only now, since the window above
    // needed a database without one.
    inserta(QStringLiteral("tDivisas"), {{"NumeroDivisa", 17},
                                         {"Divisa", QStringLiteral("CHEQUES EN DÓLARES")},
                                         {"ClaveGrupo", "1000"},
                                         {"ClaveInterna", "17"},
                                         {"DivisaRel", -1},
                                         {"Pagare", true},
                                         {"Activa", true}});
    registra(
        {{"Folio", 31}, {"NumeroDivisa", 17}, {"Cantidad", 250.0}, {"Cotizacion", 17.1}, {"ClaveCliente", "10000001"}});
    TfrmRptOpsDocto w;
    // The class picks which report the window makes: 0 gives the operations with documents and 1
    // the cheques changed with commission. It is set before the window is shown.
    w.PonClase(0);
    contiene(imprime(w, "05/03/2024"),
             {"RELACION DE OPERACIONES DE COMPRA / VENTA DEL DIA 05/03/2024", "CHEQUES EN DÓLARES", "250.00"});
    EXPECT_EQ(w.UltimoReporte.archivo, QStringLiteral("OpDiaDoctos.Rpt"));

    TfrmRptOpsDocto c;
    c.PonClase(1);
    EXPECT_TRUE(imprime(c, "05/03/2024").isEmpty());
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("No existen operaciones de Cambio\rde Cheques con Comisión para imprimir."));
    // One cheque of each state: 1 collected, 2 not collected and 3 cancelled, with different
    // values so that a total reveals which ones were added.
    cheque(1, 17, 1000, true, false);
    cheque(2, 17, 400, false, false);
    cheque(3, 17, 900, false, true);
    const QString todos = imprime(c, "05/03/2024");
    // The plain list shows all three and labels the cancelled one.
    contiene(todos, {"RELACION DE CHEQUES CAMBIADOS CON COMISION DEL DIA 05/03/2024", "CH-1", "CH-2", "CH-3",
                     "CANCELADO", "JOSÉ PEÑA O'BRIEN"});
    EXPECT_EQ(c.UltimoReporte.archivo, QStringLiteral("CheqCamb.Rpt"));
    c.chTabular->setChecked(true);
    c.chCobrados->setChecked(true);
    const QString ambos = imprime(c, "05/03/2024");
    // Neither the collected mark nor, in the template's selection, the cancelled one.
    const QString donde = c.UltimoReporte.sql.mid(c.UltimoReporte.sql.indexOf(" WHERE "));
    EXPECT_FALSE(donde.contains("Cobrado"));
    EXPECT_FALSE(donde.contains("Cancelado"));
    // 1,000 + 400 = 1,400.00: the cancelled cheque of 900 stays out of the total.
    contiene(ambos, {"RELACION DE CHEQUES CAMBIADOS DEL DIA 05/03/2024", "CH-1", "CH-2", "Total general: 1,400.00"});
    EXPECT_EQ(c.UltimoReporte.archivo, QStringLiteral("ChCaXBn.Rpt"));
    // With only the collected box left marked, cheque 2 must disappear.
    c.chNoCobrados->setChecked(false);
    const QString cobrados = imprime(c, "05/03/2024");
    EXPECT_TRUE(cobrados.contains("CH-1"));
    EXPECT_FALSE(cobrados.contains("CH-2"));
    // Neither box marked would select nothing, so the window asks for a choice instead of
    // reporting an empty day.
    c.chCobrados->setChecked(false);
    EXPECT_TRUE(imprime(c, "05/03/2024").isEmpty());
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("Debe seleccionar Documentos Cobrados,\rDocumentos No Cobrados o Ambos."));
    // Only a cancelled cheque: nothing to report.
    dm->dbMain().exec(QStringLiteral("DELETE FROM tCheqCambio WHERE Numero < 3"));
    c.chTabular->setChecked(false);
    EXPECT_TRUE(imprime(c, "05/03/2024").isEmpty());
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("No existen operaciones de Cambio\rde Cheques con Comisión para imprimir."));
    c.grab().save(carpeta.archivo(QStringLiteral("opsdocto.png")));
}

} // namespace

// Checks where Enter takes the focus in two windows, one pair of controls at a time, from the
// currency list and the boxes to the date and on to the print button.
TEST_F(RepPeriodoTest, EnterLlevaDeLaListaALaFechaYDeLaFechaALaCasilla)
{
    // Without a currency of document type the documents window would close on opening.
    inserta(QStringLiteral("tDivisas"), {{"NumeroDivisa", 17},
                                         {"Divisa", QStringLiteral("CHEQUES EN DÓLARES")},
                                         {"ClaveGrupo", "1000"},
                                         {"ClaveInterna", "17"},
                                         {"Pagare", true},
                                         {"Activa", true}});
    TfrmRptOpsDocto documentos;
    documentos.setAttribute(Qt::WA_DeleteOnClose, false);
    documentos.PonClase(1);
    documentos.show();
    // A disabled control cannot take the focus, so the options that go with the currency list and
    // with the cheque boxes are chosen before the route is tried.
    documentos.rbUna->setChecked(true);
    documentos.chTabular->setChecked(true);
    TfrmRelCxV procedencia;
    procedencia.setAttribute(Qt::WA_DeleteOnClose, false);
    procedencia.show();
    // Each pair is the control where Enter is pressed and the one that must receive the focus.
    const std::pair<QWidget *, QWidget *> casos[] = {
        {documentos.cbDivisas, documentos.edFecIni},        {documentos.chTabular, documentos.chCobrados},
        {documentos.chNoCobrados, documentos.edFecIni},     {procedencia.edFecIni, procedencia.chCotizacion},
        {procedencia.chCotizacion, procedencia.btImprimir},
    };
    for (const auto &[desde, hacia] : casos) {
        SCOPED_TRACE(desde->objectName().toStdString());
        desde->window()->activateWindow();
        // A control has the focus only while its window is the active one, and the cases pass from
        // one window to the other. A failure to activate stops the test here instead of looking
        // like a wrong route.
        ASSERT_TRUE(QTest::qWaitForWindowActive(desde->window()));
        desde->setFocus();
        QTest::keyClick(desde, Qt::Key_Return);
        // On failure the message names the control that got the focus instead; there may be none,
        // hence the check for null.
        EXPECT_TRUE(hacia->hasFocus()) << (QApplication::focusWidget()
                                               ? QApplication::focusWidget()->objectName().toStdString()
                                               : "");
    }
}
