// The prints of cheque-account operations: the checks of the three buttons, the cheque's
// questions and its mark after every copy, and the cheque and its voucher rendered through
// their layouts to PDF and read back.

#include "efectivo_fixture.h"

#include "cash/cuentas.h"
#include "cash/depositosretiros.h"
#include "cash/impresioncuentas.h"
#include "core/datamain.h"
#include "till/recibos.h"

namespace {

using namespace efectivotest;
using ImpresionCuentas::Impresion;
using ImpresionCuentas::ResultadoCheque;

// Starts each test with an account and one applied withdrawal of 1,234.56 on it, not printed yet.
// The tests print that same `retiro` and look at its stored mark through impreso().
class ImpresionCuentasTest : public EfectivoTest
{
protected:
    void SetUp() override
    {
        EfectivoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The withdrawal refers to this concept by its key, and the voucher test expects to read
        // its name in the PDF.
        inserta(QStringLiteral("tConcep"), {{"ClaveConcepto", "20002"},
                                            {"Concepto", QStringLiteral("PAGO A PROVEEDOR")},
                                            {"Directo", false},
                                            {"Resultados", false}});
        CuentasCheques::Cuenta c{QStringLiteral("0451234567"), 1, QStringLiteral("NÓMINA"), QStringLiteral("1003")};
        CuentasCheques::Alta(*dm, c);
        retiro.tipo = QStringLiteral("E");
        // Number and group are read from `c` after Alta has run, so the withdrawal refers to the
        // account just created.
        retiro.divisa = c.numeroDivisa;
        retiro.claveGrupo = c.claveGrupo;
        retiro.numeroBanco = 1;
        retiro.cantidad = 1234.56;
        retiro.fecha = kOperacion;
        retiro.hora = QTime(9, 30);
        retiro.claveConcepto = QStringLiteral("20002");
        retiro.numeroCheque = QStringLiteral("000417");
        retiro.observaciones = QStringLiteral("PAPELERÍA DEL CENTRO");
        // The folio is not set by hand above; impreso() searches by `retiro.folio`, so it only
        // makes sense once this call has succeeded.
        ASSERT_EQ(DepositosRetiros::Aplica(*dm, retiro), DepositosRetiros::Resultado::Aplicada);
        dm->Pref.PausaPrn = 0;
    }
    // Reads the operation from the database again each time, so a test sees the mark as stored and
    // not a value kept in `retiro`.
    bool impreso() { return DepositosRetiros::Lee(*dm, QStringLiteral("E"), retiro.folio)->impreso; }

    DepositosRetiros::Operacion retiro;
    // Installed by address, so it is a member and stays alive while the test prints.
    ImpresoraRecibos impresora;
};

TEST_F(ImpresionCuentasTest, LasRevisionesDeLosTresBotones)
{
    using S = ImpresionCuentas::Seleccion;
    // An empty text means the print may go ahead. In the selections the second flag marks a
    // movement not saved yet and the last one a cancelled operation. A receipt is accepted for a
    // deposit, folio 5 of type I, while the cheque and its voucher are refused for it.
    struct Caso
    {
        Impresion i;
        S s;
        const char16_t *texto;
    } casos[] = {
        {Impresion::Comprobante, S{}, u"Debe seleccionar una operación."},
        {Impresion::Cheque, S{}, u"No existen operaciones para imprimir."},
        {Impresion::Poliza, S{true, true, 1, "E"}, u"Debe grabar la operación."},
        {Impresion::Comprobante, S{true, false, 5, "I"}, u""},
        {Impresion::Cheque, S{true, false, 5, "I"}, u"Solo se pueden Imprimir Cheques de Retiros."},
        {Impresion::Poliza, S{true, false, 5, "I"}, u"Solo se pueden Imprimir Pólizas de Cheques de Retiros."},
        {Impresion::Cheque, S{true, false, 5, "E", true},
         u"No es posible Imprimir un cheque\rde una operación cancelada."},
        {Impresion::Poliza, S{true, false, 5, "E", true},
         u"No es posible Imprimir una Póliza\rde una operación cancelada."},
        {Impresion::Cheque, S{true, false, 5, "E"}, u""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ImpresionCuentas::Rechazo(c.i, c.s), QString::fromUtf16(c.texto));
}

TEST_F(ImpresionCuentasTest, ElChequeSeMarcaSoloTrasTodasSusCopias)
{
    int corridas = 0;
    // The number of the run that must fail. Runs are counted from 1, so 0 lets them all through.
    int fallaEn = 0;
    // Stands in for the printing itself: counts the runs and returns false with an error text on
    // the chosen one.
    impresora.ejecutaPlantilla = [&](const ImpresoraRecibos::Corrida &c, QString &error) {
        EXPECT_EQ(c.plantilla, u"CHEQU200.RPT");
        if (++corridas == fallaEn) {
            error = QStringLiteral("sin papel");
            return false;
        }
        return true;
    };
    DataMain::instalaImpresionRecibos(&impresora);
    // The prefix and the number make up the layout's name, CHEQU200.RPT, and the last argument
    // asks for two copies, hence two runs for each cheque.
    formulario(17, QStringLiteral("CHEQU"), QStringLiteral("200"), 2);

    // Cancel on the beneficiary question prints nothing.
    dialogos.esperaPregunta(2, QStringLiteral("Es Para Abono"));
    EXPECT_EQ(ImpresionCuentas::ImprimeCheque(*dm, retiro), ResultadoCheque::NoPedido);
    EXPECT_EQ(corridas, 0);
    // The second copy fails: not marked.
    fallaEn = 2;
    dialogos.esperaPregunta(1, QStringLiteral("Es Para Abono"));
    EXPECT_EQ(ImpresionCuentas::ImprimeCheque(*dm, retiro), ResultadoCheque::Fallo);
    // The first copy came out and the second did not. A single good copy is not enough for the
    // mark, so the cheque can be printed again without the reprint question.
    EXPECT_EQ(corridas, 2);
    EXPECT_FALSE(impreso());
    fallaEn = 0;
    dialogos.esperaPregunta(0, QStringLiteral("Es Para Abono"));
    // Runs 3 and 4, both good; the count goes on from the failed attempt.
    EXPECT_EQ(ImpresionCuentas::ImprimeCheque(*dm, retiro), ResultadoCheque::Impreso);
    EXPECT_TRUE(impreso());
    // A reprint asks first; No leaves it.
    dialogos.esperaConfirma(false, QStringLiteral("ya fué impreso"));
    EXPECT_EQ(ImpresionCuentas::ImprimeCheque(*dm, retiro), ResultadoCheque::NoPedido);
    // Still 4: answering No stops before any copy is run.
    EXPECT_EQ(corridas, 4);
    dialogos.verifica();
}

TEST_F(ImpresionCuentasTest, ElChequeYSuPolizaEnPdf)
{
    copiaFormato(QStringLiteral("CHEQU100.RPT"));
    copiaFormato(QStringLiteral("PolCheque.Rpt"));
    // With no ejecutaPlantilla installed, the cheque is really rendered, into this file.
    impresora.archivoPdf = carpeta.archivo(QStringLiteral("cheque.pdf"));
    DataMain::instalaImpresionRecibos(&impresora);
    // The amount in words, taken once and then looked for in both PDFs, so cheque and voucher must
    // agree with it and with each other.
    const QString letra = ImpresionCuentas::CantLetra(*dm, retiro);
    EXPECT_TRUE(letra.contains(QStringLiteral("Pesos"), Qt::CaseInsensitive)) << letra.toStdString();

    // Answer 0 is the one that puts the legend PARA ABONO EN CUENTA DEL BENEFICIARIO on the
    // cheque, which is searched for below.
    dialogos.esperaPregunta(0, QStringLiteral("Es Para Abono"));
    ASSERT_EQ(ImpresionCuentas::ImprimeCheque(*dm, retiro), ResultadoCheque::Impreso);
    const QString cheque = textoPdf(impresora.archivoPdf).simplified();
    for (const QString &parte : {QStringLiteral("1,234.56"), QStringLiteral("000417"), QStringLiteral("05/03/2024"),
                                 QStringLiteral("PARA ABONO EN CUENTA DEL BENEFICIARIO"), letra.simplified()})
        EXPECT_TRUE(cheque.contains(parte)) << parte.toStdString() << "\n" << cheque.toStdString();

    const QString pdf = carpeta.archivo(QStringLiteral("poliza.pdf"));
    ASSERT_TRUE(ImpresionCuentas::MuestraPoliza(*dm, retiro, pdf));
    const QString poliza = textoPdf(pdf).simplified();
    for (const QString &parte : {QStringLiteral("PÓLIZA DE CHEQUE"), QStringLiteral("1,234.56"),
                                 QStringLiteral("0451234567"), QStringLiteral("PAGO A PROVEEDOR"), letra.simplified()})
        EXPECT_TRUE(poliza.contains(parte)) << parte.toStdString() << "\n" << poliza.toStdString();
    dialogos.verifica();
}

} // namespace
