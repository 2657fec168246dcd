// The statement of a cheque account in the report work table: the balance row before the
// period, the movements of the period with their processed parts, and what a close moved or
// a cancellation took out.

#include "efectivo_fixture.h"

#include "cash/cuentas.h"
#include "cash/estadoscuenta.h"
#include "cash/repedocta.h"

#include "core/datamain.h"
#include "core/estadocuenta.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <QSqlQuery>

namespace {

using namespace efectivotest;

// The number Alta gives the first account created; the tests that create an account assert it
// before they post to it. Accounts share the currency numbering, which is why operacion() stores
// it in NumeroDivisa.
constexpr int kCuenta = 10;
// Monday 11 March, with Friday the 8th as the working day before it. The weekend between them is
// what makes the date of the balance row worth checking.
const QDate kLunes{2024, 3, 11};
const QDate kViernes{2024, 3, 8};

class EstadoCuentaTest : public EfectivoTest
{
protected:
    void SetUp() override
    {
        EfectivoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Saturdays and Sundays are not worked.
        dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET DiasSemNo = ? WHERE NumEmp = 1"),
                          {QStringLiteral("1000001")});
    }

    // Writes one movement of the account straight to a table, at rate 1 and at 10:00. `tabla`
    // chooses between an open movement (tMovtos) and a part already matched by a close (tProces);
    // for the latter `proceso` is the date of that close, which can be later than `fecha`.
    void operacion(const QString &tipo, int folio, double cantidad, const QDate &fecha, bool cancelado = false,
                   const QString &tabla = QStringLiteral("tMovtos"), const QDate &proceso = {})
    {
        QVariantMap campos{{"Tipo", tipo},      {"Folio", folio}, {"NumeroDivisa", kCuenta}, {"Cantidad", cantidad},
                           {"Cotizacion", 1.0}, {"Fecha", fecha}, {"Hora", QTime(10, 0)},    {"Cancelado", cancelado}};
        // Without a date the column is left out of the insert, as an open movement has no close to
        // name.
        if (proceso.isValid())
            campos.insert(QStringLiteral("FechaProceso"), proceso);
        registra(campos, tabla);
    }
    struct Renglon
    {
        QString tipo;
        int folio;
        double cantidad;
        QDate fecha;
        QString concepto;
    };
    // Reads the work table back in folio order. The balance row carries folio -1, so it comes out
    // first and the tests can take it as r[0].
    std::vector<Renglon> renglones()
    {
        std::vector<Renglon> r;
        dm->dbMain().forEach(
            QStringLiteral("SELECT Tipo, Folio, Cantidad, Fecha, Concepto FROM tTempMovtos ORDER BY Folio"), {},
            [&](const QSqlQuery &q) {
                // The date goes through fromStorage because the column holds the database's own
                // form of it, not a QDate.
                r.push_back({q.value(0).toString(), q.value(1).toInt(), q.value(2).toDouble(),
                             db::fromStorage(db::FieldType::Date, q.value(3)).toDate(), q.value(4).toString()});
            });
        return r;
    }
    // The result is not a row count: the tests expect 1 whether the table ends with one, two or
    // three rows.
    int carga(const QDate &inicio, const QDate &fin)
    {
        return DataMain::CargaEstadoCuenta(*dm, kCuenta, true, inicio, fin, true, false);
    }
};

TEST_F(EstadoCuentaTest, SinOperacionesSoloElSaldoDelDiaLaborableAnterior)
{
    // Monday 11 to Friday 15 March. With no movement at all the load still succeeds and writes the
    // balance row.
    EXPECT_EQ(carga(kLunes, kLunes.addDays(4)), 1);
    const auto r = renglones();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].folio, -1);
    // A balance of zero counts as an entry; only a negative one turns the row into an exit, as the
    // next test shows.
    EXPECT_EQ(r[0].tipo, u"I");
    EXPECT_EQ(r[0].cantidad, 0.0);
    // Going back from Monday the 11th, Sunday the 10th and Saturday the 9th are skipped because of
    // the days set in SetUp, which leaves Friday the 8th.
    EXPECT_EQ(r[0].fecha, kViernes);
    EXPECT_EQ(r[0].concepto, u"Saldo Día Anterior");
}

TEST_F(EstadoCuentaTest, SobregiradaDaSaldoDeSalidaNegativo)
{
    operacion(QStringLiteral("I"), 1, 100, kViernes);
    operacion(QStringLiteral("E"), 2, 250, kViernes);
    operacion(QStringLiteral("E"), 3, 999, kViernes, true); // cancelled: neither shown nor counted
    // The third decimal is there to be lost: 40.004 has to reach the statement as 40.00.
    operacion(QStringLiteral("I"), 4, 40.004, kLunes);
    operacion(QStringLiteral("E"), 5, 7, kLunes, true);
    ASSERT_EQ(carga(kLunes, kLunes), 1);
    const auto r = renglones();
    ASSERT_EQ(r.size(), 2u);
    // 100 in and 250 out before the period leave -150. The row becomes an exit and the amount
    // keeps its minus sign, so a reader of the table must not subtract it a second time.
    EXPECT_EQ(r[0].tipo, u"E");
    EXPECT_DOUBLE_EQ(r[0].cantidad, -150.0);
    EXPECT_EQ(r[1].folio, 4);
    EXPECT_DOUBLE_EQ(r[1].cantidad, 40.0);
}

TEST_F(EstadoCuentaTest, RetiroCasadoContraUnDepositoAnteriorCuentaSuParteEnElSaldo)
{
    // Deposit 500 on Friday; Monday's withdrawal of 200 matched at Monday's close against
    // it: both matched parts went to tProces on Monday, the deposit's rest stays open.
    operacion(QStringLiteral("I"), 1, 300, kViernes);
    // Same folio as the open row above: the deposit of 500 is now split into 300 open and 200
    // processed. The movement is Friday's but the close that matched it is Monday's, so on Friday
    // night the 200 was still in the account.
    operacion(QStringLiteral("I"), 1, 200, kViernes, false, QStringLiteral("tProces"), kLunes);
    // This withdrawal exists only in tProces, yet it belongs to Monday and must get its own row in
    // the statement.
    operacion(QStringLiteral("E"), 7, 200, kLunes, false, QStringLiteral("tProces"), kLunes);
    // An older pair a close matched before the period no longer counts.
    operacion(QStringLiteral("I"), 2, 80, kInicio, false, QStringLiteral("tProces"), kInicio);
    operacion(QStringLiteral("E"), 3, 80, kInicio, false, QStringLiteral("tProces"), kInicio);
    // A processed part summed onto the open row of the same operation.
    operacion(QStringLiteral("E"), 8, 10.10, kLunes);
    // Folio 8 now has an open part of 10.10 and a processed one of 5.20; they must come out as one
    // row of 15.30, not as two.
    operacion(QStringLiteral("E"), 8, 5.20, kLunes, false, QStringLiteral("tProces"), kLunes);
    ASSERT_EQ(carga(kLunes, kLunes), 1);
    const auto r = renglones();
    // The balance, folio 7 and folio 8. The deposit and the older pair are dated before the
    // period, so they get no rows of their own.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].folio, -1);
    // 300 still open plus the 200 matched on Monday. Counting only tMovtos would give 300 and
    // understate the balance by the matched part.
    EXPECT_DOUBLE_EQ(r[0].cantidad, 500.0);
    EXPECT_EQ(r[1].folio, 7);
    EXPECT_DOUBLE_EQ(r[1].cantidad, 200.0);
    EXPECT_EQ(r[2].folio, 8);
    EXPECT_DOUBLE_EQ(r[2].cantidad, 15.30);
}

TEST_F(EstadoCuentaTest, ElReporteMuestraElSaldoTrasCadaMovimiento)
{
    CuentasCheques::Cuenta c{QStringLiteral("0451234567"), 1, QStringLiteral("NÓMINA"), QStringLiteral("1003")};
    ASSERT_EQ(CuentasCheques::Alta(*dm, c), kCuenta);
    operacion(QStringLiteral("I"), 1, 1000, kViernes);
    operacion(QStringLiteral("I"), 2, 250.50, kLunes);
    // The three movements give the balances looked for below: 1,000.00 before the period, 1,250.50
    // after the deposit of 250.50 and 1,150.25 after the withdrawal of 100.25.
    operacion(QStringLiteral("E"), 3, 100.25, kLunes.addDays(1));
    const auto cuentas = EstadosCuenta::Cuentas(*dm, QString(), QString());
    ASSERT_EQ(cuentas.size(), 1);
    // Prepares the data once for both reports: the detailed one and the totals are described and
    // run later without a second call.
    ASSERT_EQ(EstadosCuenta::Prepara(*dm, cuentas, kLunes, kLunes.addDays(4), {}), EstadosCuenta::Resultado::Listo);
    copiaFormato(QStringLiteral("CargAbon.Rpt"));
    copiaFormato(QStringLiteral("CarAbTot.Rpt"));
    const ReportesDia::Reporte detalle =
        EstadosCuenta::Describe(*dm, true, QStringLiteral("11/03/2024"), QStringLiteral("15/03/2024"));
    // Two blanks follow CUENTA here. The text read from the PDF goes through simplified(), which
    // reduces runs of white space to one blank, so the same title is searched below with a single
    // one.
    EXPECT_EQ(detalle.valores.at(1).second.toString(), u"ESTADO DE CUENTA  DEL 11/03/2024 AL 15/03/2024");
    const QString pdf = carpeta.archivo(QStringLiteral("cargabon.pdf"));
    ASSERT_TRUE(ReportesDia::Ejecuta(detalle, pdf));
    const QString texto = textoPdf(pdf).simplified();
    for (const QString &parte :
         {QStringLiteral("ESTADO DE CUENTA DEL 11/03/2024 AL 15/03/2024"), QStringLiteral("Cuenta: 0451234567"),
          QStringLiteral("08/03/2024 Saldo Día Anterior 1,000.00"), QStringLiteral("250.50 1,250.50"),
          QStringLiteral("100.25 1,150.25"), QStringLiteral("Totales de la cuenta 250.50 100.25 1,150.25")})
        EXPECT_TRUE(texto.contains(parte)) << parte.toStdString() << "\n" << texto.toStdString();

    const QString pdfTot = carpeta.archivo(QStringLiteral("carabtot.pdf"));
    ASSERT_TRUE(ReportesDia::Ejecuta(
        EstadosCuenta::Describe(*dm, false, QStringLiteral("11/03/2024"), QStringLiteral("15/03/2024")), pdfTot));
    const QString total = textoPdf(pdfTot).simplified();
    // One line per account: balance before, deposits, withdrawals and final balance, 1,000.00 +
    // 250.50 - 100.25 = 1,150.25.
    EXPECT_TRUE(total.contains(QStringLiteral("0451234567 M.N. 1,000.00 250.50 100.25 1,150.25")))
        << total.toStdString();
}

TEST_F(EstadoCuentaTest, LaVentanaMuestraElEstadoDeUnaCuenta)
{
    CuentasCheques::Cuenta c{QStringLiteral("0451234567"), 1, QStringLiteral("NÓMINA"), QStringLiteral("1003")};
    ASSERT_EQ(CuentasCheques::Alta(*dm, c), kCuenta);
    // Dated inside the period, so the previous balance printed is 0.00 and the deposit's line
    // shows 1,000.00 both as amount and as balance.
    operacion(QStringLiteral("I"), 1, 1000, kLunes);
    copiaFormato(QStringLiteral("CargAbon.Rpt"));
    TfrmRepEdoCta w;
    // The window lives on the stack; with this attribute set, closing it would make Qt delete an
    // object that was never allocated with new.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.archivoPdf = carpeta.archivo(QStringLiteral("ventana.pdf"));
    w.show();
    w.optUna->setChecked(true);
    ASSERT_EQ(w.cbCuenta->count(), 1);
    EXPECT_EQ(w.cbCuenta->currentText(), u"(0451234567) NÓMINA");
    w.grab().save(carpeta.archivo(QStringLiteral("repedocta.png")));
    w.edFechaIni->setText(QStringLiteral("11/03/2024"));
    w.edFechaFin->setText(QStringLiteral("15/03/2024"));
    w.btImprimirClick();
    const QString texto = textoPdf(w.archivoPdf).simplified();
    EXPECT_TRUE(texto.contains(QStringLiteral("08/03/2024 Saldo Día Anterior 0.00"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("1,000.00 1,000.00"))) << texto.toStdString();
    // Empty dates are refused.
    w.edFechaIni->clear();
    w.btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), u"Debe escribir una Fecha Inicial.");
    // Saves a picture of the window only when the variable names a file; an ordinary run skips it.
    if (qEnvironmentVariableIsSet("TAVRIN_CAPTURA"))
        w.grab().save(qEnvironmentVariable("TAVRIN_CAPTURA"));
}

TEST_F(EstadoCuentaTest, EnterRecorreLaVentanaYUnTextoEligeSuCuenta)
{
    // Two accounts, so that the search by text has to tell them apart: "8877" occurs only in the
    // second, which sits at index 1 of the list.
    for (const char *numero : {"0451234567", "0887766554"}) {
        CuentasCheques::Cuenta c{QString::fromLatin1(numero), 1, QStringLiteral("CTA ") + QLatin1String(numero),
                                 QStringLiteral("1003")};
        CuentasCheques::Alta(*dm, c);
    }
    TfrmRepEdoCta w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    // focusWidget() reports the focus of the active window, so the walk below needs this window to
    // be active.
    QApplication::setActiveWindow(&w);
    w.optTodas->setChecked(true);
    struct Caso
    {
        QWidget *desde, *hacia;
    };
    // Each step sets the focus on its starting widget itself, so one wrong jump fails alone and
    // does not shift the steps after it.
    const auto recorre = [&](std::initializer_list<Caso> casos) {
        for (const Caso &c : casos) {
            c.desde->setFocus();
            QTest::keyClick(c.desde, Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), c.hacia) << c.desde->objectName().toStdString();
        }
    };
    // The walk depends on the option chosen. With all accounts the currency leads to the detail
    // box; with a single account, below, bank, currency and account lead on to the dates.
    recorre({{w.edFechaIni, w.edFechaFin}, {w.edFechaFin, w.btImprimir}, {w.cbMonedaTodas, w.chDetalle}});
    w.optUna->setChecked(true);
    recorre({{w.cbBanco, w.cbMoneda}, {w.cbMoneda, w.cbCuenta}, {w.cbCuenta, w.edFechaIni}});

    // A typed text chooses the first account that holds it; one that none holds is refused.
    w.cbCuenta->setFocus();
    w.cbCuenta->setEditText(QStringLiteral("8877"));
    QTest::keyClick(w.cbCuenta, Qt::Key_Return);
    EXPECT_EQ(w.cbCuenta->currentText(), u"(0887766554) CTA 0887766554");
    w.cbCuenta->setFocus();
    w.cbCuenta->setEditText(QStringLiteral("9999"));
    // Here the field is left by moving the focus and not with Enter, so the check of the text must
    // also run on that way out.
    w.edFechaIni->setFocus();
    ASSERT_FALSE(dialogos.mensajes().isEmpty());
    EXPECT_EQ(dialogos.mensajes().last(), u"El Texto : 9999 no se encuentra en la lista.");
    // The refused text leaves the earlier choice standing, index 1, instead of clearing it.
    EXPECT_EQ(w.cbCuenta->currentIndex(), 1);
}

} // namespace
