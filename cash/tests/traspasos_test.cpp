// Transfers to and withdrawals from cashiers, through their window, and the general
// withdrawal: what each row does to the people's balances, the folios, the refusals and the
// rows the withdrawal writes.

#include "efectivo_fixture.h"

#include "cash/autodot.h"
#include "cash/dotsrets.h"
#include "cash/retirogeneral.h"
#include "cash/traspasos.h"
#include "till/recibos.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>

namespace {

using namespace efectivotest;

// Rows are written through the window, through Traspasos::Graba or straight into tDotsRets, and
// then read back as balances with saldo() or as short texts with filas(). A "D" row moves money
// from ClaveEmp to EmpRecibe; an "R" row moves it back from EmpRecibe to ClaveEmp.
class TraspasosTest : public EfectivoTest
{
protected:
    void SetUp() override
    {
        EfectivoTest::SetUp();
        // The base SetUp may have skipped or failed, and returning from it does not stop this one.
        if (IsSkipped() || HasFatalFailure())
            return;
        persona(QStringLiteral("CAJA"), QStringLiteral("ANA"), 2);
        persona(QStringLiteral("CAJB"), QStringLiteral("BETO"), 2);
        // Level 3, so this person must appear neither among the receivers nor in the general
        // withdrawal.
        persona(QStringLiteral("CONS"), QStringLiteral("CONSULTA"), 3);
        // Notes template and folio, as "RDTRT100.RPT:1", and reports success, after which the
        // window shows the row as IMPRESO.
        impresora.ejecutaPlantilla = [this](const ImpresoraRecibos::Corrida &c, QString &) {
            impresos << c.plantilla + QLatin1Char(':') + c.fila.value(QStringLiteral("Folio")).toString();
            return true;
        };
        DataMain::instalaImpresionRecibos(&impresora);
    }

    std::unique_ptr<TfrmDotsRets> abre()
    {
        auto w = std::make_unique<TfrmDotsRets>();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // Reasons and authorizations come from the fixture's prepared answers (motivoTecleado,
        // autorizacion), and what was asked is kept in preguntado.
        w->preguntas = preguntas();
        w->show();
        return w;
    }

    // Saves and prints a new row of the window.
    void registra(TfrmDotsRets &w, const QString &tipo, const QString &recibe, double cantidad, int divisa = 0)
    {
        // A new row has to be started before the fields are filled; btImprimeClick then saves it
        // and prints it in one step.
        w.btNuevoClick();
        ASSERT_TRUE(elige(w.cbDivisas, divisa));
        (tipo == u"R" ? w.optRetAEmp : w.optTraspAEmp)->setChecked(true);
        // A failed ASSERT leaves only this helper, not the test that called it; the balance checks
        // that follow would then fail too.
        ASSERT_TRUE(elige(w.cbEmpRecibe, recibe)) << recibe.toStdString();
        w.edCantidad->setText(QString::number(cantidad, 'f', 2));
        w.edFecha->setText(kOperacion.toString(QStringLiteral("dd/MM/yyyy")));
        w.btImprimeClick();
    }

    // Net of the transfers of kOperacion alone. Pesos (currency 0) come back in the first output
    // and go with group 1001; other currencies come back in the second, with group 1000.
    double saldo(const QString &persona, int divisa = 0)
    {
        double pesos = 0, cantidad = 0;
        dm->SumaTraspasosCajero(divisa, persona, kOperacion,
                                divisa == 0 ? QStringLiteral("1001") : QStringLiteral("1000"), false, pesos, cantidad);
        return divisa == 0 ? pesos : cantidad;
    }

    QStringList filas(const QString &donde = QStringLiteral("1 = 1"),
                      const QString &orden = QStringLiteral("NumEmp, Tipo, Folio"))
    {
        QStringList r;
        dm->dbMain().forEach(QStringLiteral("SELECT Tipo, Folio, NumeroDivisa, Cantidad, ClaveEmp, EmpRecibe, Sistema "
                                            "FROM tDotsRets WHERE ") +
                                 donde + QStringLiteral(" ORDER BY ") + orden,
                             {}, [&](const QSqlQuery &q) {
                                 // Type and folio, currency, amount, giver>receiver, and " S" on a
                                 // system row: "D2 1 5.00 CAJA>CAJB" is transfer 2, of 5 dollars,
                                 // from CAJA to CAJB.
                                 r << QStringLiteral("%1%2 %3 %4 %5>%6%7")
                                          .arg(q.value(0).toString())
                                          .arg(q.value(1).toInt())
                                          .arg(q.value(2).toInt())
                                          .arg(q.value(3).toDouble(), 0, 'f', 2)
                                          .arg(q.value(4).toString(), q.value(5).toString(),
                                               q.value(6).toLongLong() ? QStringLiteral(" S") : QString());
                             });
        return r;
    }

    ImpresoraRecibos impresora;
    QStringList impresos;
};

// CAJA hands over 1,000 and takes back 400, so he goes to -1,000 and then -600, and CAJB to 1,000
// and then 600. Cancelling the 400 puts both back at 1,000 either side of zero.
TEST_F(TraspasosTest, CadaTraspasoMueveElSaldoDeQuienDaYDeQuienRecibe)
{
    dm->ClaveEmpActual = QStringLiteral("CAJA");
    auto w = abre();
    registra(*w, QStringLiteral("D"), QStringLiteral("CAJB"), 1000);
    EXPECT_EQ(saldo(QStringLiteral("CAJA")), -1000);
    EXPECT_EQ(saldo(QStringLiteral("CAJB")), 1000);
    EXPECT_EQ(w->TextoEstado(), QStringLiteral("IMPRESO"));
    registra(*w, QStringLiteral("R"), QStringLiteral("CAJB"), 400);
    EXPECT_EQ(saldo(QStringLiteral("CAJA")), -600);
    EXPECT_EQ(saldo(QStringLiteral("CAJB")), 600);

    // A cancelled row counts in no balance.
    motivoTecleado = QStringLiteral("ERROR");
    // Raised to level 0, because a cashier of level 2 would need an authorizer to cancel a printed
    // row.
    dm->NivelEmpActual = 0;
    // The buttons act on the row the window stands on, so the withdrawal has to be found first.
    ASSERT_TRUE(w->irA(QStringLiteral("R"), 1));
    w->btCancelarClick();
    EXPECT_EQ(w->TextoEstado(), QStringLiteral("CANCELADO"));
    EXPECT_EQ(saldo(QStringLiteral("CAJA")), -1000);
    EXPECT_EQ(saldo(QStringLiteral("CAJB")), 1000);

    // Folios run per company and type from 1; every row printed its receipt once.
    registra(*w, QStringLiteral("D"), QStringLiteral("CAJB"), 5, 1);
    // D1, R1 and D2: each type counts on its own, both use the same template, and the cancellation
    // prints nothing.
    EXPECT_EQ(impresos, (QStringList{"RDTRT100.RPT:1", "RDTRT100.RPT:1", "RDTRT100.RPT:2"}));
    // Each save, and the cancellation, went to the company's journal.
    EXPECT_EQ(bitacora().filter(QStringLiteral("tDotsRets")).size(), 4);
    inserta(QStringLiteral("tEmpresa"), {{"NumEmp", 2}, {"Empresa", "OTRA"}, {"FecIniOps", kInicio}});
    // From here rows belong to company 2, whose first "D" folio is 1 although company 1 has
    // already reached 2.
    dm->EmpresaActiva = 2;
    Traspasos::Traspaso otro{QStringLiteral("D"), 0, 0, kOperacion, 10, QStringLiteral("CAJA"), QStringLiteral("CAJB")};
    EXPECT_EQ(Traspasos::Graba(*dm, otro), 1);
    // The order starts with the company, so company 2's row comes last. The cancelled R1 is still
    // listed: cancelling marks the row and does not delete it.
    EXPECT_EQ(filas(), (QStringList{"D1 0 1000.00 CAJA>CAJB", "D2 1 5.00 CAJA>CAJB", "R1 0 400.00 CAJA>CAJB",
                                    "D1 0 10.00 CAJA>CAJB"}));
}

// Of the four people, CAJA is left out for being the one who registers and CONS for being of level
// 3.
TEST_F(TraspasosTest, LosReceptoresNoIncluyenAQuienRegistraNiALaConsulta)
{
    dm->ClaveEmpActual = QStringLiteral("CAJA");
    auto w = abre();
    QStringList claves;
    for (int i = 0; i < w->cbEmpRecibe->count(); ++i)
        claves << w->cbEmpRecibe->itemData(i).toString();
    // By name: ADMINISTRADOR, BETO.
    EXPECT_EQ(claves, (QStringList{"ADMIN", "CAJB"}));
}

// One window goes through every refusal in turn, so the order of the clicks fixes the order of the
// texts compared below.
TEST_F(TraspasosTest, ImprimirYCancelarRevisanLaFilaElegida)
{
    auto w = abre();
    // Nothing listed yet.
    w->btCancelarClick();
    w->btImprimeClick();
    // A day not worked: the transfers' wording ends with a full stop.
    w->btNuevoClick();
    ASSERT_TRUE(elige(w->cbEmpRecibe, QStringLiteral("CAJA")));
    w->edCantidad->setText(QStringLiteral("10"));
    w->edFecha->setText(QStringLiteral("10/03/2024"));
    // Sunday is refused before anything is saved, so the cancel that follows finds a row that was
    // never recorded.
    w->btImprimeClick();
    w->btCancelarClick();
    EXPECT_EQ(dialogos.textos().mid(0, 3),
              (QStringList{"No existen Operaciones para Cancelar.", "No existen Operaciones para Imprimir.",
                           "Aviso de Control Interno\r\rLa fecha capturada es un día no laborable,\r\rDomingo."}));
    EXPECT_EQ(dialogos.textos().value(3), QStringLiteral("Debe grabar la Operación para poder Cancelarla."));
    // Neither the refused print nor the refused cancel wrote a row.
    EXPECT_EQ(cuenta(QStringLiteral("tDotsRets")), 0);

    // The same unsaved row is still being edited; only its date needs correcting for it to be
    // saved, as folio 1.
    w->edFecha->setText(kOperacion.toString(QStringLiteral("dd/MM/yyyy")));
    w->btImprimeClick();
    ASSERT_EQ(cuenta(QStringLiteral("tDotsRets")), 1);
    // A printed row asks before printing again.
    dialogos.esperaConfirma(false, QStringLiteral("El Folio No. 1 de Traspaso\rya fué impreso,\r\r¿desea volver"));
    w->btImprimeClick();
    dialogos.verifica();
    // Answering no leaves the single receipt of the first print.
    EXPECT_EQ(impresos.size(), 1);

    // System rows, cancelled rows and rows never printed are not cancelled by hand.
    inserta(QStringLiteral("tDotsRets"), {{"NumEmp", 1},
                                          {"Tipo", "D"},
                                          {"Folio", 2},
                                          {"NumeroDivisa", 0},
                                          {"Fecha", kOperacion},
                                          {"EmpRecibe", "CAJA"},
                                          {"Sistema", true}});
    // Marked as printed too, so that being cancelled is the only thing left to refuse.
    inserta(QStringLiteral("tDotsRets"), {{"NumEmp", 1},
                                          {"Tipo", "D"},
                                          {"Folio", 3},
                                          {"NumeroDivisa", 0},
                                          {"Fecha", kOperacion},
                                          {"EmpRecibe", "CAJA"},
                                          {"Impreso", true},
                                          {"Cancelado", true}});
    // Neither system, cancelled nor printed: it gets the same wording as an unsaved row. Folio 2
    // was not printed either but is refused as a system row, so that check comes first.
    inserta(QStringLiteral("tDotsRets"), {{"NumEmp", 1},
                                          {"Tipo", "D"},
                                          {"Folio", 4},
                                          {"NumeroDivisa", 0},
                                          {"Fecha", kOperacion},
                                          {"EmpRecibe", "CAJA"}});
    // The three rows went straight into the table, so the window has to read it again before irA
    // can find them.
    w->refresca();
    // Marks where the list of texts stands, so that only the next three refusals are compared.
    const int antes = dialogos.textos().size();
    for (int folio : {2, 3, 4}) {
        ASSERT_TRUE(w->irA(QStringLiteral("D"), folio));
        w->btCancelarClick();
    }
    EXPECT_EQ(dialogos.textos().mid(antes),
              (QStringList{"Aviso de Control Interno\r\rNo es posible Cancelar una Operación\rgenerada por el Sistema.",
                           "Aviso de Control Interno\r\rNo es posible Cancelar una Operación\rque ya está Cancelada.",
                           "Aviso de Control Interno\r\rDebe grabar la Operación para poder Cancelarla."}));
    // The refusals come before any request for a reason or an authorization.
    EXPECT_TRUE(preguntado.isEmpty());
    // A cashier needs an authorizer of level 0 or 1 for a printed row.
    dm->NivelEmpActual = 2;
    // The authorization is granted by level 1 and brings its reason along, so the authorization is
    // the only thing asked for.
    autorizacion = Autorizacion{true, 1, QStringLiteral("SE CAPTURO DOS VECES")};
    ASSERT_TRUE(w->irA(QStringLiteral("D"), 1));
    w->btCancelarClick();
    EXPECT_EQ(preguntado, QStringList{QStringLiteral("autoriza:Cancelar una Operación.")});
    EXPECT_EQ(cuenta(QStringLiteral("tDotsRets"), QStringLiteral("Folio = 1 AND Cancelado = 1")), 1);

    // Leaving a date the company does not work suggests the next working day.
    w->btNuevoClick();
    w->edFecha->setText(QStringLiteral("10/03/2024"));
    // Setting the text moves no focus, so the exit handler is called directly.
    w->edFechaExit();
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("La fecha seleccionada es un día no laborable,\r\rDomingo\r\rLa "
                             "fecha sugerida es el siguiente día disponible."));
    EXPECT_EQ(w->edFecha->text(), QStringLiteral("11/03/2024"));
}

// Takes over the people, the recording printer, saldo() and filas(); ADMIN is the one who makes
// the withdrawals.
class RetiroGeneralTest : public TraspasosTest
{
};

TEST_F(RetiroGeneralTest, CadaSaldoVuelveAQuienHaceElRetiro)
{
    // No rows of his own: he shows that a person with nothing still gets his two rows, at zero.
    persona(QStringLiteral("CAJC"), QStringLiteral("CARLOS"), 1);
    // CAJA holds 300 dollars handed to him; CAJB gave back 50 he never received.
    for (const auto &[tipo, folio, recibe, cantidad] :
         {std::tuple{"D", 1, "CAJA", 300.0}, std::tuple{"R", 1, "CAJB", 50.0}})
        inserta(QStringLiteral("tDotsRets"), {{"NumEmp", 1},
                                              {"Tipo", tipo},
                                              {"Folio", folio},
                                              {"NumeroDivisa", 1},
                                              {"Fecha", kOperacion},
                                              {"Cantidad", cantidad},
                                              {"ClaveEmp", "ADMIN"},
                                              {"EmpRecibe", recibe},
                                              {"Impreso", true}});
    // The journal is measured as a difference, so whatever was in it before the run does not
    // count.
    const int antes = bitacora().size();
    EXPECT_EQ(RetiroGeneral::Rechazo(*dm, kOperacion), QString());
    // Three people by two currencies. ADMIN, who makes the withdrawal, gets no rows.
    EXPECT_EQ(RetiroGeneral::Genera(*dm, kOperacion), 6);
    // Per person in key order, the dollars first, the pesos last; level 3 gets nothing.
    EXPECT_EQ(filas(QStringLiteral("Sistema = 1"), QStringLiteral("EmpRecibe, NumeroDivisa DESC")),
              (QStringList{"R2 1 300.00 ADMIN>CAJA S", "D2 0 0.00 ADMIN>CAJA S", "D3 1 50.00 ADMIN>CAJB S",
                           "D4 0 0.00 ADMIN>CAJB S", "D5 1 0.00 ADMIN>CAJC S", "D6 0 0.00 ADMIN>CAJC S"}));
    // One journal entry for each row written.
    EXPECT_EQ(bitacora().size() - antes, 6);
    // CAJA's 300 are taken back with an "R" and CAJB's -50 are made up with a "D" of 50, so both
    // end at zero; a balance already at zero gets a "D" of 0.00.
    for (const char *p : {"CAJA", "CAJB", "CAJC"})
        EXPECT_EQ(saldo(QString::fromLatin1(p), 1), 0) << p;
}

// The day of the last close and days before it are refused as closed; the day after kOperacion is
// refused because kOperacion itself is still open.
TEST_F(RetiroGeneralTest, UnDiaCerradoOElAnteriorAbiertoNoSeProcesan)
{
    struct Caso
    {
        // An empty text means that the day can be processed.
        QDate fecha;
        QString texto;
    } casos[] = {
        {kCierre, "No es posible registrar Información en un día ya cerrado."},
        {kInicio, "No es posible registrar Información en un día ya cerrado."},
        {kOperacion.addDays(1),
         "No es posible generar los Retiros\rporque no ha efectuado el cierre del día anterior (05/03/2024)."},
        {kOperacion, {}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(RetiroGeneral::Rechazo(*dm, c.fecha), c.texto) << c.fecha.toString().toStdString();

    // Through the window, run after today's close: refused, nothing written.
    fechas(kInicio, QDate::currentDate());
    TfrmAutoDot w;
    w.show();
    // The window works on the computer's current date, which is why the close was set to today and
    // not to one of the fixture's days.
    w.btCalculoClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible registrar Información en un día ya cerrado."));
    EXPECT_EQ(cuenta(QStringLiteral("tDotsRets")), 0);
}

TEST_F(RetiroGeneralTest, CancelarElProcesoConservaLasFilasEscritas)
{
    // No close at all: today's run is then not refused for an open previous day, and it gets as
    // far as writing rows.
    fechas(kInicio, QDate());
    TfrmAutoDot w;
    w.show();
    int pasos = 0;
    // Stopped as the second person begins: the first person's two rows stay.
    w.entrePasos = [&] {
        // Three calls go by during the first person; the fourth comes before the second person's
        // first row.
        if (++pasos == 4)
            w.btCerrarClick();
    };
    w.btCalculoClick();
    // CAJA's dollars and pesos. Rows already written are not undone when the process is stopped.
    EXPECT_EQ(cuenta(QStringLiteral("tDotsRets")), 2);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    // A stopped run must not announce how many rows it generated.
    EXPECT_FALSE(dialogos.mensajes().join(u'|').contains(QStringLiteral("Se generaron")));
}

} // namespace
