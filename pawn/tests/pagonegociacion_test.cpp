// Payments on loans against documents: the interest over working days to the half peso, the
// checks and the new due date, the cash entries and the loan's balances after a payment and
// after its cancellation, and two tills paying one loan at once.

#include "core/db/fieldtype.h"
#include "core/db/transaction.h"
#include "core/tests/lecturas.h"
#include "pawn/pagcheqneg.h"
#include "pawn/pagonegociacion.h"
#include "shell/tests/catalogo_fixture.h"
#include "till/recibos.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>

namespace {

using namespace PagoNegociacion;
using Negociacion::Prestamo;

// Checks payments on loans against documents, from the arithmetic up to the window. Calcula and
// Revisa are first tested on a loan held in memory; the fixture then registers loans in a
// database, where Aplica writes a payment and Cancela undoes it, and the last test drives the same
// path through the buttons of TfrmPagCheqNeg. Unlike a single amount to be split, capital and
// interest arrive here as two separate figures. The base date is a Friday so that a few days are
// enough to cross a weekend, which tells working days from calendar days.
const QDate kViernes(2026, 12, 11);

// 1,000.00 at 1 % a day for 10 days, lent on a Friday.
Prestamo prestamo(double capital = 1000, double porc = 1, bool mensual = false)
{
    Prestamo p;
    p.numero = 4;
    p.status = Negociacion::Impreso;
    p.fecha = p.fecIniPlazo = kViernes;
    p.diasPlazo = 10;
    // The due date is counted in working days, so it falls later than ten calendar days after the
    // Friday.
    p.fecVenc = TdmMain::SumaDiasHabiles(10, kViernes);
    p.prestSolic = p.saldoCapital = capital;
    p.porcComis = porc;
    p.esMensual = mensual;
    p.claveCliente = QStringLiteral("00000001");
    return p;
}

TEST(PagoNegociacionCalculo, LosDiasHabilesElInteresDiarioYElMedioPeso)
{
    const struct
    {
        double capital, porc;
        bool mensual;
        // Saturday, Sunday and Monday give one day and Tuesday gives two: the Friday counts once
        // it is over, the weekend adds nothing, and Monday counts on Tuesday.
        int dias; // after the Friday
        int diasTransc;
        // A monthly rate is spread over 30 days: 12 % of 1,000.00 is 120.00, or 4.00 a day. The
        // interest due is rounded up to the half peso, so 35.20 becomes 35.50 while 30.00 stays as
        // it is.
        double diario, nuevo;
    } casos[] = {
        {1000, 1, false, 0, 0, 10, 0},      {1000, 1, false, 1, 1, 10, 10}, {1000, 1, false, 2, 1, 10, 10},
        {1000, 1, false, 3, 1, 10, 10},     {1000, 1, false, 4, 2, 10, 20}, {1000, 12, true, 1, 1, 4, 4},
        {3520, 1, false, 1, 1, 35.2, 35.5}, {3000, 1, false, 1, 1, 30, 30},
    };
    for (const auto &c : casos) {
        const Prestamo p = prestamo(c.capital, c.porc, c.mensual);
        const Calculo r = Calcula(p, kViernes.addDays(c.dias));
        EXPECT_EQ(r.DiasTransc, c.diasTransc) << c.dias;
        // The daily interest is not rounded, and 35.2 has no exact binary form, hence the
        // tolerance. The rounded interest is a multiple of 0.5 and can be compared directly.
        EXPECT_NEAR(r.InteresDiario, c.diario, 1e-9) << c.capital;
        EXPECT_DOUBLE_EQ(r.NewInteres, c.nuevo) << c.capital << " " << c.dias;
        EXPECT_DOUBLE_EQ(r.MaxPago, c.capital + c.nuevo);
    }
}

TEST(PagoNegociacionRevision, LosRechazosElNuevoVencimientoYLaConfirmacion)
{
    Prestamo p = prestamo();
    // The 20.00 carried over and the 20.00 accrued by Tuesday are told apart by the confirmation
    // texts, although both count towards the limit on interest.
    p.saldoInteres = 20;
    const QDate martes = kViernes.addDays(4);
    const Calculo c = Calcula(p, martes); // 20.00 accrued: 40.00 of interest, 1,040.00 owed
    const struct
    {
        double capital, interes;
        const char *texto;
    } rechazos[] = {
        {0, 0, "El Importe del Pago debe ser mayor que cero."},
        {1000, 40.01, "El Importe del Pago no puede ser Mayor\rque el Saldo Total del Prestamo ($1,040.00)."},
        {1000.01, 0, "El Abono a Capital no puede ser Mayor\rque el Saldo del mismo ($1,000.00)."},
        {0, 40.01, "El Abono a Intereses no puede ser Mayor\rque el Saldo total de los mismos ($40.00)."},
    };
    for (const auto &r : rechazos)
        EXPECT_EQ(std::get<QString>(Revisa(p, c, r.capital, r.interes, martes)), QString::fromUtf8(r.texto));

    const auto soloInteres = std::get<Aplicacion>(Revisa(p, c, 0, 20, martes));
    // 20.00 at 10.00 a day buys two days, added as working days to the old due date and not to the
    // day of payment.
    EXPECT_EQ(soloInteres.nuevoVenc, TdmMain::SumaDiasHabiles(2, p.fecVenc));
    EXPECT_FALSE(soloInteres.liquida);
    EXPECT_EQ(TextoConfirmacion(p, soloInteres),
              QStringLiteral("Se registrará un Pago por: $20.00\r\rSe cubrirá el Saldo de los Intereses.\rEl Plazo se "
                             "ampliará hasta el ") +
                  soloInteres.nuevoVenc.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("."));
    // The text depends on how the interest paid compares with the 20.00 carried over: 10 covers a
    // part of it, 20 matches it, and 30 goes beyond it and is told as days, 30.00 / 10.00 = 3.
    EXPECT_TRUE(TextoConfirmacion(p, std::get<Aplicacion>(Revisa(p, c, 0, 10, martes)))
                    .contains(u"Solo se cubrirá una parte del \rSaldo de los Intereses.\r"));
    EXPECT_TRUE(TextoConfirmacion(p, std::get<Aplicacion>(Revisa(p, c, 0, 30, martes)))
                    .contains(u"Se cubrirá(n) 3 día(s) de Intereses.\r"));

    const auto capital = std::get<Aplicacion>(Revisa(p, c, 100, 40, martes));
    // A payment to the capital starts the term of ten working days again from the day of payment,
    // whatever the old due date was.
    EXPECT_EQ(capital.nuevoVenc, TdmMain::SumaDiasHabiles(10, martes));
    EXPECT_TRUE(TextoConfirmacion(p, capital).contains(u"Se Abonarán $100.00 al Capital\r"));

    // 1,000.00 and 40.00 are exactly what is owed, which settles the loan and replaces the details
    // in the text with a single sentence.
    const auto liquida = std::get<Aplicacion>(Revisa(p, c, 1000, 40, martes));
    EXPECT_TRUE(liquida.liquida);
    EXPECT_EQ(TextoConfirmacion(p, liquida),
              QStringLiteral("Se registrará un Pago por: $1,040.00\r\rEl Prestamo quedará Liquidado."));
}

class PagoNegociacionTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->EmpresaActiva = 1;
        dm->ClaveEmpActual = QStringLiteral("CAJ1");
        // The last closing is the day before the loan, so payments made from the Friday on belong
        // to open days.
        dm->FechaUltCierre = kViernes.addDays(-1);
        // The loans registered below name bank 3, so it has to exist first.
        inserta(QStringLiteral("tBancos"), {{"NumeroBanco", 3}, {"Banco", "BANCO TRES"}, {"EsBanco", true}});
    }
    // A registered loan of 1,000.00 at 1 % a day lent on `fecha`.
    int registra(const QDate &fecha = kViernes)
    {
        Prestamo p = prestamo();
        // The three dates are set again together because prestamo() fixes them to the Friday;
        // changing the lending date alone would leave a term that does not match it.
        p.fecha = p.fecIniPlazo = fecha;
        p.fecVenc = TdmMain::SumaDiasHabiles(10, fecha);
        p.noDocto = QStringLiteral("CH-9");
        p.numeroBanco = 3;
        p.valorDocto = 1100;
        EXPECT_EQ(Negociacion::Registra(*dm, p, QTime(9, 0)), Negociacion::Resultado::Hecho);
        return p.numero;
    }
    Prestamo lee(int numero) { return *Negociacion::Lee(*dm, QStringLiteral("D"), numero); }
    // Pays `capital` and `interes` of loan `numero` on `hoy`; the payment's number, 0 when not written.
    int paga(int numero, double capital, double interes, const QDate &hoy)
    {
        const Prestamo p = lee(numero);
        // Reads the loan again for each payment, so that the interest is worked out from the
        // balances and the start date left by the one before.
        const auto r = Revisa(p, Calcula(p, hoy), capital, interes, hoy);
        if (!std::holds_alternative<Aplicacion>(r))
            return 0;
        Aplicado a;
        return Aplica(*dm, p, std::get<Aplicacion>(r), hoy, QTime(12, 0), a) == Resultado::Hecho ? a.posicion : 0;
    }
    QStringList movimientos()
    {
        QStringList m;
        // The movements written when the loan was registered are left out by their remarks, so the
        // list holds those of the payments, the exits before the entries.
        dm->dbMain().forEach(
            QStringLiteral("SELECT Tipo, NumeroDivisa, ClaveConcepto, Cantidad, Cancelado FROM tMovtos "
                           "WHERE Observaciones NOT LIKE 'Negociación%' ORDER BY Tipo, Folio"),
            {}, [&](const QSqlQuery &q) {
                m << QStringLiteral("%1 %2 %3 %4%5")
                         .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              QString::number(q.value(3).toDouble(), 'f', 2),
                              q.value(4).toLongLong() ? QStringLiteral(" cancelado") : QString());
            });
        return m;
    }
    QString folios(int posicion)
    {
        QString r;
        dm->dbMain().forEach(QStringLiteral("SELECT Folio, FolioComis FROM tPagCheqNeg WHERE Posicion = ?"), {posicion},
                             [&](const QSqlQuery &q) {
                                 // A dash stands for a null folio, which keeps a payment without
                                 // one of its two entries distinct from a folio of zero.
                                 r = (q.value(0).isNull() ? QStringLiteral("-") : q.value(0).toString()) + u' ' +
                                     (q.value(1).isNull() ? QStringLiteral("-") : q.value(1).toString());
                             });
        return r;
    }
};

TEST_F(PagoNegociacionTest, CapitalSoloEInteresSoloEscribenSusMovimientos)
{
    const int n = registra();
    const QDate martes = kViernes.addDays(4);
    const int capital = paga(n, 100, 0, martes);
    ASSERT_EQ(capital, 1);
    // With no interest paid, the folio of the commission stays null. The payment of interest alone
    // further down leaves the other one null and takes the next folio, 3.
    EXPECT_EQ(folios(capital), QStringLiteral("2 -"));
    Prestamo p = lee(n);
    EXPECT_DOUBLE_EQ(p.saldoCapital, 900);
    EXPECT_DOUBLE_EQ(p.saldoInteres, 20); // the accrued interest capitalised into the balance
    // The start of the term moves to Tuesday together with the 20.00 put into the balance.
    // Otherwise the same two days would be charged again at the next payment.
    EXPECT_EQ(p.fecIniPlazo, martes);
    EXPECT_EQ(p.fecVenc, TdmMain::SumaDiasHabiles(10, martes));
    const int interes = paga(n, 0, 20, martes);
    ASSERT_EQ(interes, 2);
    EXPECT_EQ(folios(interes), QStringLiteral("- 3"));
    p = lee(n);
    EXPECT_DOUBLE_EQ(p.saldoInteres, 0);
    // Capital writes an exit and an entry of the same amount, while interest writes an entry with
    // no exit.
    EXPECT_EQ(movimientos(), QStringList({QStringLiteral("E 6 10008 100.00"), QStringLiteral("I 0 10008 100.00"),
                                          QStringLiteral("I 0 10027 20.00")}));
    // The last figure is zero when there was no second folio, and that chooses between the
    // singular and the plural message.
    EXPECT_EQ(TextoHecho({1, 2, 0}), QStringLiteral("Se generó correctamente la Entrada en Caja."));
    EXPECT_EQ(TextoHecho({1, 2, 3}), QStringLiteral("Se generaron correctamente las Entradas en Caja."));
}

TEST_F(PagoNegociacionTest, LaLiquidacionExactaYSuCancelacionReabreElPrestamo)
{
    const int n = registra();
    const Prestamo antes = lee(n);
    const QDate martes = kViernes.addDays(4);
    // Two working days have passed, so 1,000.00 and 20.00 are exactly the debt.
    const int pago = paga(n, 1000, 20, martes);
    ASSERT_GT(pago, 0);
    Prestamo p = lee(n);
    EXPECT_EQ(p.status, Negociacion::Pagado);
    EXPECT_DOUBLE_EQ(p.saldoCapital, 0);
    EXPECT_DOUBLE_EQ(p.saldoInteres, 0);
    // A payment that settles the loan leaves its dates as they were, unlike a partial payment to
    // the capital, which restarts the term.
    EXPECT_EQ(p.fecIniPlazo, antes.fecIniPlazo);
    EXPECT_EQ(p.fecVenc, antes.fecVenc);
    EXPECT_EQ(RevisaNuevo(*dm, &p, false, martes)->texto,
              QStringLiteral("No es posible registrar Pagos a un Empeño\rque ya ha sido Pagado."));

    ASSERT_FALSE(RevisaCancelacion(*dm, QStringLiteral("D"), pago, false).has_value());
    ASSERT_EQ(Cancela(*dm, QStringLiteral("D"), pago, martes), Resultado::Hecho);
    p = lee(n);
    EXPECT_EQ(p.status, Negociacion::Impreso);
    EXPECT_DOUBLE_EQ(p.saldoCapital, 1000);
    EXPECT_EQ(p.fecIniPlazo, kViernes);
    // The movements remain with their amounts and are marked as cancelled.
    EXPECT_EQ(movimientos(),
              QStringList({QStringLiteral("E 6 10008 1000.00 cancelado"), QStringLiteral("I 0 10008 1000.00 cancelado"),
                           QStringLiteral("I 0 10027 20.00 cancelado")}));
    EXPECT_EQ(*RevisaCancelacion(*dm, QStringLiteral("D"), pago, false), QStringLiteral("El Pago ya esta Cancelado."));

    // Cancelled after the restored due date, the loan is overdue.
    const int otro = paga(n, 0, 20, martes);
    ASSERT_GT(otro, 0);
    ASSERT_EQ(Cancela(*dm, QStringLiteral("D"), otro, antes.fecVenc.addDays(1)), Resultado::Hecho);
    EXPECT_EQ(lee(n).status, Negociacion::Vencido);
}

TEST_F(PagoNegociacionTest, SoloSeCancelaElUltimoPagoYLosRechazosDeCancelar)
{
    const int n = registra();
    const QDate martes = kViernes.addDays(4);
    const int primero = paga(n, 0, 10, martes);
    const int segundo = paga(n, 0, 10, martes);
    ASSERT_EQ(segundo, primero + 1);
    // Turns the optional refusal into plain text, where an empty string means that the payment may
    // be cancelled.
    const auto rechazo = [&](int posicion, bool capturando = false) {
        return RevisaCancelacion(*dm, QStringLiteral("D"), posicion, capturando).value_or(QString());
    };
    EXPECT_EQ(rechazo(0), QStringLiteral("Debe seleccionar un Pago para poder Cancelarlo."));
    // A payment still being captured blocks the cancellation, even of the last payment, which
    // could otherwise be cancelled.
    EXPECT_EQ(rechazo(segundo, true),
              QStringLiteral("Debe terminar de registrar el Pago actual\rantes de intentar Cancelarlo."));
    EXPECT_EQ(rechazo(primero), QStringLiteral("Solo es posible Cancelar el último Pago."));
    // Cancela refuses by itself a payment that is not the last one. Once the second is undone the
    // first becomes the last, and the same call succeeds.
    EXPECT_EQ(Cancela(*dm, QStringLiteral("D"), primero, martes), Resultado::Falla);
    EXPECT_EQ(Cancela(*dm, QStringLiteral("D"), segundo, martes), Resultado::Hecho);
    EXPECT_EQ(Cancela(*dm, QStringLiteral("D"), primero, martes), Resultado::Hecho);
    EXPECT_DOUBLE_EQ(lee(n).saldoInteres, 0);
    // Undoing both payments in reverse order brings back the Friday as the start of the term, so
    // the days paid for are owed again.
    EXPECT_EQ(lee(n).fecIniPlazo, kViernes);
    // The closing has the same date as the payment, which shows that the day of the last closing
    // itself already counts as closed.
    dm->FechaUltCierre = martes;
    const int tercero = paga(n, 0, 10, martes);
    EXPECT_TRUE(rechazo(tercero).startsWith(u"No es posible Cancelar Pagos que\rpertenecen a un día ya cerrado"));
}

TEST_F(PagoNegociacionTest, DosCajasPaganElMismoPrestamoYSoloUnaLoGraba)
{
    const int n = registra();
    const QDate martes = kViernes.addDays(4);
    const Prestamo p = lee(n);
    // Both tills hold the same loan and the same checked payment; the second write has to notice
    // that the balances it was worked out from are no longer current.
    const auto a = std::get<Aplicacion>(Revisa(p, Calcula(p, martes), 100, 20, martes));
    Aplicado a1, a2;
    ASSERT_EQ(Aplica(*dm, p, a, martes, QTime(12, 0), a1), Resultado::Hecho);
    EXPECT_EQ(Aplica(*dm, p, a, martes, QTime(12, 0), a2), Resultado::Falla);
    EXPECT_EQ(cuenta(QStringLiteral("tPagCheqNeg")), 1);
    // The capital's exit and entry and the interest's entry make three, added to the two from
    // registering the loan. The refused payment leaves none behind.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 5);
    EXPECT_DOUBLE_EQ(lee(n).saldoCapital, 900);
}

TEST_F(PagoNegociacionTest, ElReciboLlevaElPagoYElIvaSinNombreVale15)
{
    const int n = registra();
    const int pago = paga(n, 100, 20, kViernes.addDays(4));
    const QVariantMap fila = FilaRecibo(*dm, QStringLiteral("D"), pago);
    EXPECT_DOUBLE_EQ(fila.value(QStringLiteral("Total")).toDouble(), 120);
    EXPECT_EQ(fila.value(QStringLiteral("Numero")).toInt(), n);
    // The report format has to be in the test's folder before the receipt is printed.
    copiaFormato(QStringLiteral("RPNEG102.RPT"));
    ImpresoraRecibos impresora;
    impresora.archivoPdf = carpeta.archivo(QStringLiteral("pago.pdf"));
    // The printer is a local object installed for the whole program, so it is taken out again
    // below; the pointer must not outlive this test.
    DataMain::instalaImpresionRecibos(&impresora);
    EXPECT_TRUE(ImprimeRecibo(*dm, QStringLiteral("D"), pago));
    DataMain::instalaImpresionRecibos(nullptr);
    const QString texto = textoPdf(impresora.archivoPdf).simplified();
    // The 900.00 is the capital still owed after the payment, not the one before it.
    for (const char *parte : {"CH-9", "$100.00", "$20.00", "$120.00", "$900.00"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(parte))) << parte << "\n" << texto.toStdString();
    // Without a name for the tax, the label falls back to I.V.A. and the rate to 15, even though
    // the preference holds 16.
    dm->Pref.NombIVA.clear();
    dm->Pref.IVA = 16;
    const auto iva = ValoresIva(*dm);
    EXPECT_EQ(iva.at(1).second.toString(), QStringLiteral("I.V.A."));
    EXPECT_DOUBLE_EQ(iva.at(2).second.toDouble(), 15);
}

TEST_F(PagoNegociacionTest, LaVentanaPagaPreguntaAntesDeReimprimirYCancelaElPago)
{
    // The window is given no date, so this test uses the computer's own and sets the closing and
    // the start of operations around it.
    const QDate hoy = QDate::currentDate();
    dm->FechaUltCierre = hoy.addDays(-1);
    dm->FechaIniOps = hoy.addYears(-1);
    dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET DiasSemNo = ?"), {QStringLiteral("0000000")});
    dm->Pref.EmpenosArranque = 1; // nothing printed: a beep
    const int n = registra(hoy);
    TfrmPagCheqNeg w;
    // The window lives on the stack, and Qt must not delete it when it closes.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    w.btNuevoClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Debe seleccionar un Prestamo para registrar Pagos."));
    // Among many loans of other customers, the customer's are read through their index.
    {
        // A single transaction spares a commit for each of the 2,000 inserts.
        db::Transaction tx(dm->dbMain());
        for (int i = 0; i < 2000; ++i)
            dm->dbMain().exec(
                QStringLiteral("INSERT INTO tCheqNeg (NumEmp, TipoNeg, Numero, Fecha, ClaveCliente, "
                               "NoDocto, NumeroBanco, Status, Procesado) VALUES (1, 'R', ?, ?, ?, "
                               "'X', 3, 1, ?)"),
                {i + 1, db::toStorageUntyped(hoy), QStringLiteral("%1").arg(i + 2, 8, 10, QChar(u'0')), false});
        tx.commit();
        // Gives the query planner statistics on the filled table, without which its choice of
        // index would say little.
        dm->dbMain().exec(QStringLiteral("ANALYZE"));
    }
    // Set up after the inserts and just before the customer is chosen, so that what it records is
    // the window's own reading.
    dbtest::Lecturas lecturas(dm->dbMain());
    w.PonCliente(QStringLiteral("00000001"));
    EXPECT_TRUE(lecturas.leyoIndice(QStringLiteral("tCheqNeg"), QStringLiteral("ClienteKey")))
        << lecturas.detalle().toStdString();
    EXPECT_EQ(w.txFolio->text(), QString::number(n));
    // Lent today, so no day has passed and no interest is owed; the most that can be paid is the
    // capital of 1,000.00.
    EXPECT_EQ(w.txDias->text(), QStringLiteral("0"));
    EXPECT_TRUE(w.txSaldoCap->text().contains(u"1,000.00")) << w.txSaldoCap->text().toStdString();

    w.btNuevoClick();
    ASSERT_TRUE(w.Capturando());
    EXPECT_TRUE(w.edAbonoCapital->isEnabled());
    w.edAbonoCapital->setText(QStringLiteral("1000.01"));
    w.btImprimirClick();
    // With no interest owed, 1,000.01 exceeds the total as well as the capital, and the message
    // about the total comes first. The capture stays open so that the amount can be corrected.
    EXPECT_TRUE(dialogos.mensajes().last().startsWith(u"El Importe del Pago no puede ser Mayor"));
    EXPECT_TRUE(w.Capturando());
    w.edAbonoCapital->setText(QStringLiteral("100"));
    // The answer has to be prepared before the click, because the confirmation is asked for within
    // it.
    dialogos.esperaConfirma(true, QStringLiteral("Se registrará un Pago por: $100.00"));
    w.btImprimirClick();
    EXPECT_FALSE(w.Capturando());
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Se generó correctamente la Entrada en Caja."));
    EXPECT_TRUE(w.txSaldoCap->text().contains(u"900.00")) << w.txSaldoCap->text().toStdString();
    EXPECT_DOUBLE_EQ(lee(n).saldoCapital, 900);
    ASSERT_GT(w.PosicionActual(), 0);

    // A payment being captured is dropped, with a warning, when the list is read again.
    w.btNuevoClick();
    // The new capture was never confirmed, so dropping it leaves the payment of 100.00 as the
    // current one for the steps that follow.
    w.CargaNegociaciones();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("El Pago Pendiente será eliminado."));
    EXPECT_FALSE(w.Capturando());

    // The same button now finds a payment that is already registered and asks before printing it
    // again; the answer here is no.
    dialogos.esperaConfirma(false, QStringLiteral("El Pago por: $100.00\rya fué impreso,"));
    w.btImprimirClick();
    dialogos.esperaConfirma(true, QStringLiteral("¿Está seguro de querer CANCELAR el Pago por: $100.00 ?"));
    w.btCancelarClick();
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("El Pago y la(s) Operación(es) en Caja\rha(n) sido cancelado(s) correctamente."));
    // The capital returns both to the database and to the text shown, so the window has read the
    // loan again after cancelling.
    EXPECT_DOUBLE_EQ(lee(n).saldoCapital, 1000);
    EXPECT_TRUE(w.txSaldoCap->text().contains(u"1,000.00")) << w.txSaldoCap->text().toStdString();
    w.btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible imprimir un Pago cancelado."));
    // The cancelled payment stays in the table with its mark instead of being deleted.
    EXPECT_EQ(cuenta(QStringLiteral("tPagCheqNeg"), QStringLiteral("Cancelado = ?"), {true}), 1);
}

} // namespace
