// The tickets' reports: the period by customer with its payments, the information of one
// ticket, the refusals of their windows, and both layouts read back from their PDF.

#include "boletas_fixture.h"

#include "pawn/relacionempenos.h"
#include "pawn/rptempeclte.h"
#include "pawn/rptinfoempe.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Exercises the checks and the printing of the ticket reports against a test database. The cases
// create tickets with emite and payments with paga, then either call the RelacionEmpenos checks
// directly or fill in a window and run its btImprimirClick. A refusal comes back as a text or
// appears as the last message in dialogos, while a successful print leaves a PDF whose text is
// searched for the expected amounts. The amounts are chosen so that a wrongly included payment or
// ticket would show.
class RelacionEmpenosTest : public boletastest::BoletasTest
{
};

TEST_F(RelacionEmpenosTest, UnPeriodoSinBoletasEmitidasSeRechaza)
{
    // Both tickets date from three days ago, well inside the five-day period, so it is their state
    // and not their date that keeps them from counting.
    emite(100, 3, true);                                 // pending
    ASSERT_EQ(BoletaEmpeno::Cancela(*dm, emite(200, 3)), // cancelled
              BoletaEmpeno::Resultado::Hecho);
    const QDate desde = hoy.addDays(-5);
    // A returned text is the refusal to show, and an empty optional means the report may go ahead.
    // Empty customer arguments leave the check unfiltered and drop the second line of the message.
    EXPECT_EQ(RelacionEmpenos::RevisaPeriodo(*dm, desde, hoy, {}, {}),
              QStringLiteral("No existen Empeños en el período"));
    EXPECT_EQ(RelacionEmpenos::RevisaPeriodo(*dm, desde, hoy, QStringLiteral("00000001"), QStringLiteral("JOSÉ PEÑA")),
              QStringLiteral("No existen Empeños en el período\rdel Usuario: JOSÉ PEÑA"));
    // A ticket issued on the last day of the period counts; one a day later does not.
    emite(300, 0);
    EXPECT_FALSE(RelacionEmpenos::RevisaPeriodo(*dm, desde, hoy, {}, {}).has_value());
    EXPECT_TRUE(RelacionEmpenos::RevisaPeriodo(*dm, desde, hoy.addDays(-1), {}, {}).has_value());
    // The same dates passed two lines above without a customer, so it is the customer key that
    // causes this refusal.
    EXPECT_TRUE(RelacionEmpenos::RevisaPeriodo(*dm, desde, hoy, QStringLiteral("00000002"), {}).has_value());

    struct Caso
    {
        const char *texto;
        bool inicial;
        const char *rechazo;
    };
    // A date mask with no digits counts as empty, just like an empty string. The last case has
    // month 13, which fails because the day is read first.
    for (const Caso &c : {Caso{"  /  /    ", true, "Debe escribir una Fecha Inicial."},
                          Caso{"", false, "Debe escribir una Fecha Final."},
                          Caso{"31/02/2026", true, "Debe escribir una Fecha Inicial correcta."},
                          Caso{"01/13/2026", false, "Debe escribir una Fecha Final correcta."}}) {
        const auto r = RelacionEmpenos::LeeFecha(QString::fromLatin1(c.texto), c.inicial);
        // Stops here on an unexpected date, because std::get on the wrong alternative would throw.
        ASSERT_TRUE(std::holds_alternative<QString>(r)) << c.texto;
        EXPECT_EQ(std::get<QString>(r), QString::fromUtf8(c.rechazo));
    }
    EXPECT_EQ(std::get<QDate>(RelacionEmpenos::LeeFecha(QStringLiteral("05/03/2026"), true)), QDate(2026, 3, 5));
}

TEST_F(RelacionEmpenosTest, LaRelacionPorUsuarioMuestraLasBoletasConSusPagosNoCancelados)
{
    copiaFormato(QStringLiteral("EmpeXClte.rpt"));
    const int n = emite(1000, 0);
    // 5.00 of a day's interest is not due yet on the day of the loan: 250.00 goes to capital.
    ASSERT_GT(paga(n, 250), 0);
    ASSERT_GT(paga(n, 125), 0);
    const int ultimo = paga(n, 77);
    ASSERT_GT(ultimo, 0);
    // Cancelling takes the position that paga returned, which is why the last payment's result is
    // kept.
    ASSERT_EQ(PagoEmpeno::Cancela(*dm, ultimo, hoy), PagoEmpeno::Resultado::Hecho);
    TfrmRptEmpeClte w;
    w.archivoPdf = carpeta.archivo(QStringLiteral("relacion.pdf"));
    w.rbUno->setChecked(true);
    w.ponCliente(QStringLiteral("00000001"));
    EXPECT_EQ(w.lbUsuario->text(), QStringLiteral("(ID-1) JOSÉ PEÑA NÚÑEZ"));
    ASSERT_TRUE(w.btImprimirClick()) << dialogos.textos().join(u'|').toStdString();
    // Collapses line breaks and runs of spaces from the PDF, so that phrases can be matched as
    // plain text.
    const QString texto = textoPdf(w.archivoPdf).simplified();
    // 375.00 is no single payment but the total 250 + 125. With the cancelled 77 it would be
    // 452.00.
    contiene(texto, {QStringLiteral("RELACION DE EMPEÑOS POR USUARIO REGISTRADOS DEL ") + w.edFecIni->text() +
                         QStringLiteral(" AL ") + w.edFecFin->text(),
                     QStringLiteral("(ID-1) JOSÉ PEÑA NÚÑEZ"), QStringLiteral("1,000.00"), QStringLiteral("250.00"),
                     QStringLiteral("125.00"), QStringLiteral("375.00")});
    EXPECT_FALSE(texto.contains(QStringLiteral("77.00")));

    w.edFecFin->setText(QStringLiteral("32/01/2026"));
    EXPECT_FALSE(w.btImprimirClick());
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Debe escribir una Fecha Final correcta."));
}

TEST_F(RelacionEmpenosTest, LaInformacionDeUnaBoletaSoloDeLasEmitidas)
{
    copiaFormato(QStringLiteral("EmpeInfo.rpt"));
    const int pendiente = emite(100, 0, true);
    const int n = emite(1000, 0);
    ASSERT_GT(paga(n, 250), 0);
    // The pending ticket does exist, yet it gets the not-found message. The list is built after
    // emite because that message carries the ticket's number.
    const std::pair<QString, QString> rechazos[] = {
        {QStringLiteral("abc"), QStringLiteral("Debe escribir un Número de Empeño válido.")},
        {QStringLiteral("0"), QStringLiteral("El Número de Empeño debe ser mayor que cero.")},
        {QString::number(pendiente),
         QStringLiteral("El Número de Empeño: %1\rNo se encuentra en la Base de Datos.\r\r(Asegurese de que no este "
                        "Pendiente de Imprimir\ren la ventana de Recepción de Empeños).")
             .arg(pendiente)},
    };
    TfrmRptInfoEmpe w;
    w.archivoPdf = carpeta.archivo(QStringLiteral("info.pdf"));
    for (const auto &[escrito, rechazo] : rechazos) {
        w.edNumero->setText(escrito);
        EXPECT_FALSE(w.btImprimirClick());
        EXPECT_EQ(dialogos.mensajes().last(), rechazo);
    }
    dm->NombreEmpActual = QStringLiteral("MARÍA CAJERA");
    w.edNumero->setText(QString::number(n));
    ASSERT_TRUE(w.btImprimirClick()) << dialogos.textos().join(u'|').toStdString();
    // The whole payment went to capital, so the balance is 1,000 - 250 = 750.00.
    contiene(textoPdf(w.archivoPdf).simplified(),
             {QStringLiteral("Empeño No. %1").arg(n), QStringLiteral("JOSÉ PEÑA NÚÑEZ"),
              QStringLiteral("ANILLO DE MOÑO"), QStringLiteral("Pagos"), QStringLiteral("250.00"),
              QStringLiteral("$750.00"), QStringLiteral("MARÍA CAJERA")});
}

} // namespace
