// The order window through its command: a new order's values, the checks of a save the person
// starts, the refusals of a deletion, the block, who may change an order by hand, the Enter
// that skips the agency identifiers, and the status of each state.

#include "ordenes_fixture.h"

#include "cash/campofecha.h"
#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "orders/ordenes.h"
#include "orders/registroordenes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

using namespace ordenestest;
using RegistroOrdenes::Orden;

// Adds the two steps most tests repeat, filling in a new order and moving to a saved one. Both act
// on the window as a person would, so its own checks and questions take part.
class OrdenesVentanaTest : public OrdenesTest
{
protected:
    // Fills the window's new order: code, company 5, amount and date.
    static void captura(TfrmOrdenes &w, const QString &codigo, const QDate &fecha)
    {
        // The order is left unsaved and without a beneficiary; a test that wants it saved must
        // still search for one.
        w.btNuevoClick();
        QTest::keyClicks(w.edCodigo, codigo);
        w.cbCompany->setCurrentIndex(w.cbCompany->findData(5));
        QTest::keyClicks(w.edCantidad, QStringLiteral("250"));
        CampoFecha::Pon(w.edFecha, fecha);
    }
    // The key is house company, money-transfer company and code, in that order. When the order is
    // not listed it returns false and leaves the current row alone. Moving away from a changed
    // order brings up the question about saving, so prepare its answer first.
    static bool ir(TfrmOrdenes &w, const QString &codigo, int banco = 5)
    {
        const int fila = static_cast<db::DatasetModel *>(w.grid->model())->rowForKey({1, banco, codigo});
        if (fila >= 0)
            w.grid->selectRow(fila);
        return fila >= 0;
    }
};

TEST_F(OrdenesVentanaTest, ANewOrderTakesTodayTheCompanysCityPesosAndTheUserAndNeedsItsBeneficiary)
{
    // Stands in for the customer search and knows only the text JUAN, so finding the beneficiary
    // also proves that the window passes on what was typed.
    TfrmOrdenes::buscaUsuario() = [](QWidget *, const QString &texto) { return texto == u"JUAN" ? kJuan : QString(); };
    conVentana([&](TfrmOrdenes &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Ordenes de Pago de Envíos"));
        w.btNuevoClick();
        EXPECT_EQ(w.lbStatus->text(), QStringLiteral("NUEVA"));
        EXPECT_EQ(CampoFecha::Lee(w.edFecha), QDate::currentDate());
        EXPECT_EQ(w.edCdDestino->text(), QStringLiteral("0001"));
        EXPECT_EQ(w.cbDivisa->currentData().toInt(), 0);
        QTest::keyClicks(w.edCodigo, QStringLiteral("MT-100"));
        w.cbCompany->setCurrentIndex(w.cbCompany->findData(5));
        QTest::keyClicks(w.edCantidad, QStringLiteral("250"));
        // A weekday the house works, whatever day the test runs on.
        CampoFecha::Pon(w.edFecha, efectivotest::kOperacion);
        // A missing beneficiary refuses the save but keeps the order in edit, unlike a refused
        // date, which drops it.
        EXPECT_FALSE(w.btGrabarClick());
        EXPECT_EQ(dialogos.mensajes().value(0), QStringLiteral("Debe indicar el Beneficiario."));
        EXPECT_TRUE(w.editando()) << "the typed order stays to be completed";
        QTest::keyClicks(w.edBuscaUsuario, QStringLiteral("JUAN"));
        w.btBuscarUsuarioClick();
        EXPECT_EQ(w.lbBeneficiario->text(), QStringLiteral("JUAN PEREZ LOPEZ"));
        EXPECT_TRUE(w.btGrabarClick());
        EXPECT_EQ(w.lbStatus->text(), QStringLiteral("PEND. PAGO"));
    });
    // The search hook is static, so it is cleared before another test can meet it.
    TfrmOrdenes::buscaUsuario() = nullptr;
    EXPECT_EQ(campoOrden("MT-100", "ClaveCliente").toString(), kJuan);
    EXPECT_EQ(campoOrden("MT-100", "CdDestino").toString(), QStringLiteral("0001"));
    EXPECT_EQ(campoOrden("MT-100", "NumeroDivisa").toInt(), 0);
    EXPECT_EQ(campoOrden("MT-100", "ClaveEmpCapt").toString(), dm->ClaveEmpActual);
    EXPECT_EQ(campoOrden("MT-100", "Procesado").toInt(), 0);
    // Saving was tried twice but only the successful attempt leaves a line in the journal.
    EXPECT_EQ(bitacora().filter(QStringLiteral("tOrdenes")).size(), 1);
}

// Tries a closed day and the day before operations began: with a start of 01/03/2024 the second
// case uses 29/02/2024.
TEST_F(OrdenesVentanaTest, ASaveThePersonStartsRefusesTheCompanysClosedAndEarlyDays)
{
    const struct
    {
        QDate fecha;
        const char *texto;
    } casos[] = {
        {efectivotest::kCierre,
         "No es posible registrar Información en un día ya cerrado,\r\rEl registro será cancelado."},
        {efectivotest::kInicio.addDays(-1), "No es posible registrar información con Fecha\ranterior al Día de Inicio "
                                            "de Operaciones (01/03/2024).\r\rEl registro será cancelado."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        // Messages pile up over both cases, so the position before each one is kept to find the
        // first message that case adds.
        const qsizetype antes = dialogos.mensajes().size();
        conVentana([&](TfrmOrdenes &w) {
            captura(w, QStringLiteral("MT-7"), c.fecha);
            // The order has no beneficiary either, yet the first message is about the date, so the
            // date is what the person hears of first.
            EXPECT_FALSE(w.btGrabarClick());
            EXPECT_FALSE(w.editando()) << "the changes are cancelled";
        });
        EXPECT_EQ(dialogos.mensajes().value(antes), QString::fromUtf8(c.texto));
        // Nothing was stored, which also lets the next case use the same code again.
        EXPECT_EQ(cuenta(QStringLiteral("tOrdenes")), 0);
    }
}

// Covers the three states that prevent a deletion and then the one order that can go.
TEST_F(OrdenesVentanaTest, PaidAndBlockedOrdersAreNotDeleted)
{
    orden("PAGADA", {{"Pagado", true}});
    // A payment cancelled later still prevents the deletion, with a message of its own instead of
    // the one for paid orders.
    orden("PAGCANC", {{"Pagado", true}, {"Cancelado", true}});
    orden("BLOQ", {{"Bloqueada", true}});
    orden("LIBRE");
    const struct
    {
        const char *codigo;
        const char *texto;
    } casos[] = {
        {"PAGADA", "No es posible borrar la Orden: PAGADA.\rporque ya fué pagada."},
        {"PAGCANC", "No es posible borrar la Orden: PAGCANC.\rHabía sido pagada y se canceló posterorermente."},
        {"BLOQ", "No es posible borrar la Orden: BLOQ,\rporque se encuentra bloqueada."},
    };
    conVentana([&](TfrmOrdenes &w) {
        // No confirmation is prepared for these orders: each refusal comes as a message, before
        // any question.
        for (const auto &c : casos) {
            ASSERT_TRUE(ir(w, QString::fromLatin1(c.codigo)));
            w.btBorrarClick();
            EXPECT_EQ(dialogos.mensajes().last(), QString::fromUtf8(c.texto));
        }
        ASSERT_TRUE(ir(w, QStringLiteral("LIBRE")));
        dialogos.esperaConfirma(true, QStringLiteral("¿ Esta seguro de querer borrar la Orden: LIBRE\ra nombre de "
                                                     "JUAN PEREZ LOPEZ"));
        w.btBorrarClick();
    });
    // Four orders less LIBRE leaves three.
    EXPECT_EQ(cuenta(QStringLiteral("tOrdenes")), 3);
    EXPECT_TRUE(campoOrden("LIBRE", "Codigo").isNull());
    EXPECT_EQ(bitacora().filter(QStringLiteral("tOrdenes")).size(), 1) << "the deletion is journaled";
}

TEST_F(OrdenesVentanaTest, BlockingAsksUnblockingDoesNotAndThePaidOrderIsRefused)
{
    orden("MT-1");
    orden("MT-2", {{"Pagado", true}});
    conVentana([&](TfrmOrdenes &w) {
        ASSERT_TRUE(ir(w, QStringLiteral("MT-1")));
        dialogos.esperaConfirma(true, QStringLiteral("BLOQUEAR la Orden: MT-1"));
        w.btBloquearClick();
        EXPECT_EQ(w.lbStatus->text(), QStringLiteral("BLOQUEADA"));
        EXPECT_EQ(w.btBloquear->text(), QStringLiteral("Desbloquear"));
        EXPECT_EQ(campoOrden("MT-1", "Bloqueada").toInt(), 1);
        // The same button now unblocks, and no answer is prepared because this direction does not
        // ask.
        w.btBloquearClick();
        EXPECT_EQ(campoOrden("MT-1", "Bloqueada").toInt(), 0);
        ASSERT_TRUE(ir(w, QStringLiteral("MT-2")));
        // A paid order is refused with a message and its flag stays at 0.
        w.btBloquearClick();
        EXPECT_EQ(dialogos.mensajes().last(),
                  QStringLiteral("La Orden: MT-2\ra nombre de JUAN PEREZ LOPEZ\rya se encuentra pagada."));
    });
    EXPECT_EQ(campoOrden("MT-2", "Bloqueada").toInt(), 0);
}

// Compares the preference at 0 and 1 for a cashier of level 2. It governs only new orders: paying
// is open with 0, and a saved order stays closed to changes even with 1.
TEST_F(OrdenesVentanaTest, ACashierCapturesUnderCapOrdCajeroButNeverChangesASavedOrder)
{
    orden("VIEJA");
    comoCajero(2, 0);
    conVentana([&](TfrmOrdenes &w) {
        EXPECT_FALSE(w.btNuevo->isEnabled());
        EXPECT_TRUE(w.btPagar->isEnabled());
    });
    comoCajero(2, 1);
    // Gives Ana whatever the text, since this test leaves the search box empty.
    TfrmOrdenes::buscaUsuario() = [](QWidget *, const QString &) { return kAna; };
    conVentana([&](TfrmOrdenes &w) {
        ASSERT_TRUE(w.btNuevo->isEnabled());
        ASSERT_TRUE(ir(w, QStringLiteral("VIEJA")));
        QTest::keyClicks(w.edRemitente, QStringLiteral("X"));
        EXPECT_EQ(w.edRemitente->text(), QStringLiteral("PEDRO SOLIS")) << "the change is refused silently";
        EXPECT_FALSE(w.editando());
        // The refused key never put the order in edit, so there is nothing to save and the result
        // is false.
        EXPECT_FALSE(w.btGrabarClick());
        captura(w, QStringLiteral("NUEVA-1"), efectivotest::kOperacion);
        w.btBuscarUsuarioClick();
        EXPECT_TRUE(w.btGrabarClick());
    });
    TfrmOrdenes::buscaUsuario() = nullptr;
    EXPECT_EQ(campoOrden("VIEJA", "Remitente").toString(), QStringLiteral("PEDRO SOLIS"));
    EXPECT_EQ(campoOrden("NUEVA-1", "ClaveEmpCapt").toString(), QStringLiteral("CAJ1"));
    // The whole session must pass without a message, including the refused change.
    EXPECT_TRUE(dialogos.mensajes().isEmpty()) << dialogos.mensajes().join(u'|').toStdString();
}

// Changes the person while the window is open, which must set the buttons again for the new level
// and not keep those of the administrator.
TEST_F(OrdenesVentanaTest, AfterAChangeOfPersonTheLevelIsAppliedAgainAsCapOrdCajeroSays)
{
    persona(QStringLiteral("CAJ2"), QStringLiteral("CAJERO DOS"), 2);
    for (const int cap : {0, 1}) {
        dm->Pref.CapOrdCajero = cap;
        // Each pass ends with CAJ2 at the till, so the administrator is put back before the window
        // opens again.
        dm->ClaveEmpActual = QStringLiteral("ADMIN");
        dm->NivelEmpActual = 0;
        conVentana([&](TfrmOrdenes &w) {
            // Replaces the login question with one that accepts CAJ2 at level 2. It is set here
            // because opening the window assigns the fixture's questions first.
            w.preguntas.acceso = [](QString &clave, int &nivel, QString &nombre) {
                clave = QStringLiteral("CAJ2");
                nivel = 2;
                nombre = QStringLiteral("CAJERO DOS");
                return true;
            };
            w.btCambUsuarioClick();
            EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("CAJ2"));
            EXPECT_EQ(w.btNuevo->isEnabled(), cap == 1) << cap;
            EXPECT_TRUE(w.btPagar->isEnabled());
        });
    }
}

TEST_F(OrdenesVentanaTest, LeavingAChangedOrderAsksAndSavesOrDropsTheChange)
{
    orden("MT-1");
    orden("MT-2");
    // The answer no comes first, so the order still holds PEDRO SOLIS when the second pass changes
    // it and saves OTRO.
    for (const bool guarda : {false, true}) {
        conVentana([&](TfrmOrdenes &w) {
            ASSERT_TRUE(ir(w, QStringLiteral("MT-1")));
            w.edRemitente->clear();
            QTest::keyClicks(w.edRemitente, QStringLiteral("OTRO"));
            ASSERT_TRUE(w.editando());
            dialogos.esperaConfirma(guarda, QStringLiteral("Hizo cambios, ¿desea actualizarlos?"));
            // Selecting the other row is what raises the question, so its answer is prepared just
            // before.
            ASSERT_TRUE(ir(w, QStringLiteral("MT-2")));
            EXPECT_FALSE(w.editando());
        });
        EXPECT_EQ(campoOrden("MT-1", "Remitente").toString(),
                  guarda ? QStringLiteral("OTRO") : QStringLiteral("PEDRO SOLIS"));
    }
}

TEST_F(OrdenesVentanaTest, EnterSkipsTheAgencyIdentifiersOfACompanyWithoutThem)
{
    conVentana([&](TfrmOrdenes &w) {
        w.btNuevoClick();
        // Company 5 has the identifier AG-77, so Enter goes on to edIdSecuencia; company 6 has
        // none, so Enter jumps to the beneficiary search.
        for (const auto &[banco, siguiente] : {std::pair{5, static_cast<QWidget *>(w.edIdSecuencia)},
                                               std::pair{6, static_cast<QWidget *>(w.edBuscaUsuario)}}) {
            w.cbCompany->setCurrentIndex(w.cbCompany->findData(banco));
            // The first pass moved the focus away, so it is put back on the company before each
            // Enter.
            w.cbCompany->setFocus();
            QTest::keyClick(w.cbCompany, Qt::Key_Return);
            EXPECT_EQ(w.focusWidget(), siguiente) << banco;
        }
        // Bank 9 is stored with EsBanco and without EsPagoEnvios, which keeps it out of the list.
        EXPECT_EQ(w.cbCompany->findData(9), -1) << "only money-transfer companies";
    });
}

// Each case turns off the leading flag of the one before, which fixes the order printed,
// cancelled, paid, blocked. An order both paid and cancelled therefore shows CANCELADO.
TEST_F(OrdenesVentanaTest, TheStatusIsTheFirstFlagThatHolds)
{
    const struct
    {
        bool impreso, cancelado, pagado, bloqueada;
        const char *texto;
    } casos[] = {{true, true, true, true, "IMPRESO"},
                 {false, true, true, true, "CANCELADO"},
                 {false, false, true, true, "PAGADO"},
                 {false, false, false, true, "BLOQUEADA"},
                 {false, false, false, false, "PEND. PAGO"}};
    for (const auto &c : casos) {
        Orden o;
        o.impreso = c.impreso;
        o.cancelado = c.cancelado;
        o.pagado = c.pagado;
        o.bloqueada = c.bloqueada;
        EXPECT_EQ(RegistroOrdenes::Estado(o, false), QString::fromLatin1(c.texto));
        // For a new order the flags do not matter: even with all four set the status is NUEVA.
        EXPECT_EQ(RegistroOrdenes::Estado(o, true), QStringLiteral("NUEVA"));
    }
}

} // namespace
