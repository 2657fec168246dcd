// The payment window: a payment proposed at the ticket's largest amount, applied with its
// confirmation, posted and printed after the pause; its reprint with the supervisor a cashier
// needs; the cancellation of the last payment; and the refusals before a payment.

#include "boletas_fixture.h"

#include "pawn/pagempe.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace {

// Adds to the printing fixture a reader of stored amounts. The tests run the window through its
// own methods, queue the answers to its questions beforehand, and compare its texts with what is
// in the tables.
class PagEmpeTest : public boletastest::ImpresionGrabadaTest
{
protected:
    // Gives cents as a whole number: 40.00 comes out as 4000. The stored value has four decimals,
    // 400000, and the division drops the last two.
    qint64 pesos(const QString &sql, const QVariantList &params = {})
    {
        return dm->dbMain().scalar(sql, params).toLongLong() / 100;
    }
};

TEST_F(PagEmpeTest, UnPagoSeAplicaImprimeYSuCancelacionRestauraLaBoleta)
{
    const int n = emite(1000); // 5.00 a day for 20 days: 100.00 due
    emite(300, 2, true);       // pending: not listed
    TfrmPagEmpe w;
    // The window takes the date from the fixture, so the interest does not depend on the day the
    // test runs.
    w.hoy = hoy;
    ASSERT_TRUE(w.ponCliente(QStringLiteral("00000001")));
    EXPECT_EQ(w.lbRelacion->text(), QStringLiteral("Relación de Empeños de: (ID-1) JOSÉ PEÑA NÚÑEZ"));
    ASSERT_EQ(w.grdEmpenos->model()->rowCount(), 1);
    EXPECT_EQ(w.numeroActual(), n);
    EXPECT_TRUE(w.lbFiguras->text().contains(QStringLiteral("Pago máximo a realizar: $1,100.00")));
    // EditRole gives the bare number, 1,000 of capital plus 100 of interest, without the format on
    // screen.
    EXPECT_DOUBLE_EQ(w.grdEmpenos->model()->index(0, 9).data(Qt::EditRole).toDouble(), 1100);

    w.btNuevoClick();
    ASSERT_TRUE(w.pagoPendiente());
    EXPECT_EQ(w.edImporte->text(), QStringLiteral("1100.00"));
    // Paying 60 of the 100 due leaves 40.00 of interest. At 5.00 a day the 60 cover 12 days, which
    // is where the new date comes from.
    w.edImporte->setText(QStringLiteral("60"));
    dialogos.esperaConfirma(true, QStringLiteral("Quedará un Saldo de Intereses de: $40.00\r\rSe ampliará el plazo "
                                                 "hasta el ") +
                                      hoy.addDays(12).toString(QStringLiteral("dd/MM/yyyy")));
    ASSERT_TRUE(w.btImprimirClick()) << dialogos.textos().join(u'|').toStdString();
    dialogos.verifica();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Se generó correctamente la Entrada en Caja."));
    // The order matters: the pause comes before the receipt is printed.
    EXPECT_EQ(pasos, QStringList({"espera", "RPEMP102.RPT"}));
    EXPECT_EQ(pesos(QStringLiteral("SELECT SaldoInteres FROM tEmpenos WHERE Numero = ?"), {n}), 4000);
    EXPECT_EQ(w.grdPagos->model()->rowCount(), 1);
    EXPECT_FALSE(w.pagoPendiente());

    // A cashier's reprint: asked, authorized by a supervisor, printed without the pause.
    dm->NivelEmpActual = 2;
    dm->Pref.AutorReImp = 1;
    QStringList pedidos;
    // Stands in for the supervisor's dialog. It records the reason asked for and hands back level
    // 1 through the reference.
    w.preguntas.autoriza = [&](const QString &motivo, bool, int &nivel, QString &) {
        pedidos << motivo;
        nivel = 1;
        return true;
    };
    // Emptied so that the list below shows the steps of the reprint alone.
    pasos.clear();
    dialogos.esperaConfirma(true, QStringLiteral("El Pago por: $60.00\rya fué impreso,"));
    ASSERT_TRUE(w.btImprimirClick());
    EXPECT_EQ(pedidos, QStringList{"Re-imprimir Operación."});
    EXPECT_EQ(pasos, QStringList{"RPEMP102.RPT"});

    // The cancellation needs the supervisor too and leaves the ticket as it was.
    dialogos.esperaConfirma(true, QStringLiteral("¿Está seguro de querer CANCELAR el Pago por: $60.00 ?"));
    w.btCancelarClick();
    dialogos.verifica();
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("El Pago y la(s) Operación(es) en Caja\rha(n) sido cancelado(s) correctamente."));
    // The reprint asked once and the cancellation once more, so one authorization does not carry
    // over to the next operation.
    EXPECT_EQ(pedidos.size(), 2);
    // The 40.00 left unpaid is gone from the balance, which returns to its value before the
    // payment.
    EXPECT_EQ(pesos(QStringLiteral("SELECT SaldoInteres FROM tEmpenos WHERE Numero = ?"), {n}), 0);
    EXPECT_EQ(w.grdPagos->model()->index(0, 7).data().toString(), QStringLiteral("CANCELADO"));
    w.btCancelarClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("El Pago ya esta Cancelado."));
}

TEST_F(PagEmpeTest, LosRechazosAntesDeUnPago)
{
    // A cashier works the whole window.
    dm->NivelEmpActual = 2;
    TfrmPagEmpe w;
    for (QWidget *c : std::initializer_list<QWidget *>{w.edBuscaUsuario, w.btClientes, w.edBuscaEmpeno, w.btBuscaEmp,
                                                       w.btArticulos, w.edImporte, w.btNuevo, w.btImprimir})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    w.hoy = hoy;
    w.btNuevoClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Debe seleccionar un Empeño para registrar Pagos."));

    const int n = emite(500);
    // 550 settles the ticket in one payment: 500 of capital and 50 of interest.
    ASSERT_GT(paga(n, 550), 0); // settled
    w.edBuscaEmpeno->setText(QStringLiteral("x"));
    w.btBuscaEmpClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Debe escribir un Número para buscar un Empeño."));
    w.edBuscaEmpeno->setText(QStringLiteral("77"));
    w.btBuscaEmpClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("El Empeño No.: 77\rno se encuentra."));
    w.edBuscaEmpeno->setText(QString::number(n));
    w.btBuscaEmpClick();
    ASSERT_EQ(w.numeroActual(), n);
    EXPECT_EQ(w.lbStatus->text(), QStringLiteral("Pagado"));
    w.btNuevoClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible registrar Pagos a un Empeño que ya ha sido "
                                                         "Pagado."));

    // A ticket still open, because the settled one is refused for its status and would not show
    // the refusal for the closed day.
    const int abierta = emite(200);
    w.ponCliente(QStringLiteral("00000001"));
    w.edBuscaEmpeno->setText(QString::number(abierta));
    w.btBuscaEmpClick();
    // The close reaches the very day of the window; a day equal to the last close already counts
    // as closed.
    dm->FechaUltCierre = hoy;
    w.btNuevoClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible registrar Pagos en un día ya cerrado."));
    EXPECT_FALSE(w.pagoPendiente());

    // An amount above the largest payment is refused and nothing is written.
    dm->FechaUltCierre = hoy.addDays(-30);
    // With the close moved back 30 days, the same ticket accepts a new payment, and the amount
    // becomes the only reason to refuse.
    w.btNuevoClick();
    ASSERT_TRUE(w.pagoPendiente());
    w.edImporte->setText(QStringLiteral("9999"));
    EXPECT_FALSE(w.btImprimirClick());
    EXPECT_TRUE(dialogos.mensajes().last().startsWith(
        QStringLiteral("El Importe del Pago no puede ser Mayor\rque el Saldo del Empeño mas los Intereses (")));
    // The refusal comes before anything is written, so the ticket has no payment row.
    EXPECT_EQ(cuenta(QStringLiteral("tPagEmpe"), QStringLiteral("Numero = ?"), {abierta}), 0);
}

} // namespace
