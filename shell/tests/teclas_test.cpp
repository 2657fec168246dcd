// The key hook, the status timer on a clock the test moves, the waits in seconds and the
// re-send guards.

#include "shell_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

using namespace shelltest;

class TeclasTest : public VentanaMainTest
{
protected:
    void SetUp() override
    {
        VentanaMainTest::SetUp();
        if (IsSkipped())
            return;
        creaVentana();
        dm->EmpresaActiva = 1;
    }
    // A working window of that code, shown (or a catalogue window when the code is 0).
    QWidget *abre(int codigo)
    {
        auto *w = new QWidget(ventana.get(), Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        if (codigo > 0)
            ventana->PonVentanaTrabajo(codigo, w);
        w->show();
        return w;
    }
    // What one key did: the codes it had posted, once the event loop ran them. A vector, since
    // comparing two empty QLists hands a null pointer to memcmp, which the sanitizers refuse.
    std::vector<int> pulsa(int tecla, bool shift)
    {
        ventanasAbiertas.clear();
        ventana->ProcesaTecla(tecla, shift);
        QApplication::processEvents();
        return {ventanasAbiertas.cbegin(), ventanasAbiertas.cend()};
    }
};

TEST_F(TeclasTest, FunctionKeysOpenTheTillWindowsByTheTable)
{
    struct Caso
    {
        QList<int> visibles;
        int tecla;
        bool shift;
        std::vector<int> abre;
        QString llamada;
    };
    const int divide = TfrmMain::TeclaDivide;
    const Caso casos[] = {
        {{}, divide, false, {1}, {}},
        {{1}, divide, false, {2}, {}},
        {{1}, divide, true, {2}, {}},
        {{1, 2}, divide, false, {}, {}},
        {{3}, divide, false, {}, {}},
        {{4}, divide, false, {}, {}},
        {{}, Qt::Key_Slash, false, {}, {}}, // the main keyboard's "/" is not the pad's
        {{}, Qt::Key_F2, false, {3}, {}},
        {{3}, Qt::Key_F2, false, {}, {}},
        {{}, Qt::Key_F2, true, {}, QStringLiteral("posicion")},
        {{}, Qt::Key_F3, false, {1}, {}},
        {{1}, Qt::Key_F3, false, {}, {}},
        {{2}, Qt::Key_F3, false, {1}, {}},
        {{}, Qt::Key_F3, true, {}, QStringLiteral("existenciasGenerales")},
        {{}, Qt::Key_F4, false, {2}, {}},
        {{2}, Qt::Key_F4, false, {}, {}},
        {{}, Qt::Key_F4, true, {}, QStringLiteral("setCotizaciones")},
        {{}, Qt::Key_F5, false, {13}, {}},
        {{13}, Qt::Key_F5, false, {}, {}},
        {{}, Qt::Key_F5, true, {4}, {}},
        {{4}, Qt::Key_F5, true, {}, {}},
        {{}, Qt::Key_F6, false, {10}, {}},
        {{10}, Qt::Key_F6, false, {}, {}},
        {{}, Qt::Key_F6, true, {10}, {}},
        {{}, Qt::Key_F7, false, {}, {}},
        {{}, Qt::Key_F8, true, {}, {}},
        {{}, Qt::Key_F9, false, {}, {}},
        {{}, Qt::Key_F11, false, {}, {}},
        {{}, Qt::Key_F12, false, {}, {}},
    };
    for (const Caso &c : casos) {
        llamadas.clear();
        QList<QWidget *> abiertas;
        for (int codigo : c.visibles)
            abiertas << abre(codigo);
        const std::vector<int> abrio = pulsa(c.tecla, c.shift);
        const std::string caso = QStringLiteral("tecla %1 shift %2 con %3 visibles")
                                     .arg(c.tecla, 0, 16)
                                     .arg(c.shift)
                                     .arg(c.visibles.size())
                                     .toStdString();
        EXPECT_EQ(abrio, c.abre) << caso;
        EXPECT_EQ(llamadas, c.llamada.isEmpty() ? QStringList() : QStringList{c.llamada}) << caso;
        // A key that opens a window closes the others first.
        if (!c.abre.empty()) {
            for (QWidget *w : abiertas)
                EXPECT_FALSE(w->isVisible()) << caso;
        }
        qDeleteAll(abiertas);
    }
}

TEST_F(TeclasTest, ExclusiveWindowsBusyCompaniesAndNoCompanyStopTheKeys)
{
    // A catalogue window in front: the plain keys do nothing, the shifted ones still work.
    QWidget *catalogo = abre(0);
    EXPECT_TRUE(ventana->HayVentanaExclusiva());
    EXPECT_EQ(pulsa(Qt::Key_F3, false), std::vector<int>{});
    EXPECT_EQ(pulsa(Qt::Key_F5, true), std::vector<int>{4});
    delete catalogo;
    // The wait window does not count.
    QWidget *espera = abre(0);
    espera->setObjectName(QStringLiteral("frmWait"));
    EXPECT_FALSE(ventana->HayVentanaExclusiva());
    EXPECT_EQ(pulsa(Qt::Key_F3, false), std::vector<int>{1});
    EXPECT_TRUE(espera->isVisible()) << "the wait window stays open";
    delete espera;

    // A company busy in a one-user process on another computer: nothing, shifted or not.
    dm->dbMain().exec(
        QStringLiteral("INSERT INTO tCompUsr (CompName, ClaveEmp, NumEmp, OcupadoCR) VALUES ('CAJA2', 'OTRA', 1, 1)"));
    EXPECT_EQ(pulsa(Qt::Key_F3, false), std::vector<int>{});
    EXPECT_EQ(pulsa(Qt::Key_F5, true), std::vector<int>{});
    dm->dbMain().exec(QStringLiteral("UPDATE tCompUsr SET OcupadoCR = 0"));
    EXPECT_EQ(pulsa(Qt::Key_F3, false), std::vector<int>{1});

    dm->EmpresaActiva = 0;
    EXPECT_EQ(pulsa(Qt::Key_F3, false), std::vector<int>{});
    llamadas.clear();
    for (int t : {Qt::Key_C, Qt::Key_R, Qt::Key_E, Qt::Key_D, Qt::Key_I, Qt::Key_T, Qt::Key_O})
        ventana->ProcesaTecla(t, false);
    EXPECT_TRUE(llamadas.isEmpty());
}

TEST_F(TeclasTest, TypedWordOpensTheCreditsBox)
{
    const auto teclea = [this](const QList<int> &teclas) {
        llamadas.clear();
        for (int t : teclas)
            ventana->ProcesaTecla(t, false);
        return llamadas.count(QStringLiteral("muestraCreditos"));
    };
    using namespace Qt;
    EXPECT_EQ(teclea({Key_C, Key_R, Key_E, Key_D, Key_I, Key_T, Key_O}), 1);
    EXPECT_TRUE(ventana->PalabraTecleada().isEmpty());
    EXPECT_EQ(teclea({Key_C, Key_Shift, Key_R, Key_E, Key_Shift, Key_D, Key_I, Key_T, Key_Shift, Key_O}), 1);
    // The second C clears the word; it does not start it again.
    EXPECT_EQ(teclea({Key_C, Key_R, Key_E, Key_C, Key_R, Key_E, Key_D, Key_I, Key_T, Key_O}), 0);
    EXPECT_EQ(teclea({Key_C, Key_R, Key_E, Key_D, Key_I, Key_T, Key_T, Key_O}), 0);
    EXPECT_EQ(teclea({Key_C, Key_R, Key_E, Key_F2, Key_D, Key_I, Key_T, Key_O}), 0);
    EXPECT_EQ(teclea({Key_O}), 0);
}

TEST_F(TeclasTest, HookSeesEachKeyOnceAndLetsItThrough)
{
    // The hook is installed at the end of the start-up; here by hand, as the start does.
    qApp->installEventFilter(ventana.get());
    QWidget *otra = abre(0);
    otra->setObjectName(QStringLiteral("frmCatalogo"));
    auto *campo = new QLineEdit(otra);
    (new QVBoxLayout(otra))->addWidget(campo);
    otra->activateWindow();
    campo->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(otra));
    ASSERT_EQ(QApplication::focusWidget(), campo);

    llamadas.clear();
    QTest::keyClicks(campo, QStringLiteral("credito"));
    EXPECT_EQ(campo->text(), QStringLiteral("credito")) << "the field receives the letters too";
    EXPECT_EQ(llamadas, QStringList{QStringLiteral("muestraCreditos")});

    // A shifted key travels up from the field to its window: it still counts once.
    QTest::keyClick(campo, Qt::Key_F3, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(llamadas.count(QStringLiteral("existenciasGenerales")), 1);
    // Shift pressed on its own before the key counts as well.
    QTest::keyPress(campo, Qt::Key_Shift);
    QTest::keyClick(campo, Qt::Key_F4);
    EXPECT_EQ(llamadas.count(QStringLiteral("setCotizaciones")), 1);
    qApp->removeEventFilter(ventana.get());
}

TEST_F(TeclasTest, StatusTimerShowsTheClockPollsEveryTenSecondsAndReturnsToPurchase)
{
    pasanSegundos(1);
    EXPECT_EQ(ventana->stbPanel[2]->text(), QStringLiteral("16/11/2026 10:00:00"));
    llamadas.clear();
    pasanSegundos(35);
    EXPECT_EQ(llamadas.count(QStringLiteral("revisaAvisos")), 3);
    pasanSegundos(200);
    EXPECT_EQ(llamadas.count(QStringLiteral("revisaAvisos")), 23);

    // After a printed sale the purchase window opens on the tick after TimeRetCompra.
    dm->Pref.TimeRetCompra = 5;
    ventana->PonRegresoACompra(true);
    ventanasAbiertas.clear();
    pasanSegundos(5);
    EXPECT_TRUE(ventanasAbiertas.isEmpty());
    pasanSegundos(1);
    EXPECT_EQ(ventanasAbiertas, QList<int>{1});
    EXPECT_FALSE(ventana->DameRegresoACompra());
    EXPECT_EQ(ventana->DameSegInactivo(), 0);
    pasanSegundos(10);
    EXPECT_EQ(ventanasAbiertas, QList<int>{1});
    // Disarmed in between: nothing opens.
    ventana->PonRegresoACompra(true);
    pasanSegundos(3);
    ventana->PonRegresoACompra(false);
    pasanSegundos(10);
    EXPECT_EQ(ventanasAbiertas, QList<int>{1});
}

TEST_F(TeclasTest, WaitsInSecondsAreElapsedTimeWellPastAHundred)
{
    ventana->PonSegundos(0);
    relojMs += 99500;
    EXPECT_EQ(ventana->DameSegundos(), 99);
    relojMs += 500;
    EXPECT_EQ(ventana->DameSegundos(), 100);
    relojMs += 50000;
    EXPECT_EQ(ventana->DameSegundos(), 150);
    ventana->PonSegundos(0);
    EXPECT_EQ(ventana->DameSegundos(), 0);
}

TEST_F(TeclasTest, ResendRunsOnceAtATimeAndSkipsOneAttemptAfterAnotherComputersNotice)
{
    int envios = 0;
    bool resultado = true;
    QStringList avisos;
    ventana->enlaces.reenviaPendientes = [&] {
        ++envios;
        // A timer tick in the middle of a re-send starts no second one.
        ventana->ReenviaABDCentral();
        return resultado;
    };
    ventana->enlaces.avisoControlInterno = [&](const QString &titulo, const QString &texto) {
        avisos << titulo + u'|' + texto;
    };
    ventana->ReenviaABDCentral();
    EXPECT_EQ(envios, 1);
    EXPECT_TRUE(dm->ReenvioLibre);

    // "Reenvio en Proceso" from another computer: the next attempt is skipped, the one after runs.
    dm->SinReenvioExterno = false;
    ventana->tmReenvioTimer();
    EXPECT_EQ(envios, 1);
    EXPECT_TRUE(dm->SinReenvioExterno);
    ventana->tmReenvioTimer();
    EXPECT_EQ(envios, 2);

    resultado = false;
    ventana->ReenviaABDCentral();
    EXPECT_EQ(envios, 3);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos[0], QStringLiteral("Aviso de Control Interno|No fué posible re-enviar algún Registro\r\rVerifique "
                                        "que su conexión a Internet y a la\rBase de Datos Central funciona "
                                        "correctamente."));
    EXPECT_TRUE(dm->ReenvioLibre) << "the guard is released after a failure too";

    // The timer follows the settings: minutes, a negative value counting as ten.
    dm->Pref.UseSQL = 1;
    dm->Pref.SQLReen = 1;
    dm->Pref.SQLReenTim = -3;
    ventana->AplicaPreferencias();
    EXPECT_TRUE(ventana->tmReenvio->isActive());
    EXPECT_EQ(ventana->tmReenvio->interval(), 600000);
    dm->Pref.SQLReenTim = 2;
    dm->Pref.SQLReen = 0;
    ventana->AplicaPreferencias();
    EXPECT_FALSE(ventana->tmReenvio->isActive());
    EXPECT_EQ(ventana->tmReenvio->interval(), 120000);
}

TEST_F(TeclasTest, WhileADialogOrPreviewWaitsTheKeysOpenNothing)
{
    // The purchase window, modal itself: its keys still move between the till's windows.
    QWidget *compra = abre(1);
    compra->hide();
    compra->setWindowModality(Qt::ApplicationModal);
    compra->show();
    compra->setProperty("ocupada", true);
    EXPECT_EQ(pulsa(Qt::Key_F4, false), std::vector<int>{}) << "nor while it saves an operation";
    compra->setProperty("ocupada", false);
    EXPECT_EQ(pulsa(Qt::Key_F4, false), std::vector<int>{2});
    compra->show();
    // A preview over it: Shift+F3 again would stack a second one.
    auto *vista = new QDialog(compra);
    vista->setModal(true);
    vista->show();
    ASSERT_EQ(QApplication::activeModalWidget(), vista);
    llamadas.clear();
    for (const auto &[tecla, shift] : {std::pair{Qt::Key_F3, true}, {Qt::Key_F4, false}, {Qt::Key_F2, true}})
        EXPECT_EQ(pulsa(tecla, shift), std::vector<int>{}) << tecla;
    EXPECT_TRUE(llamadas.isEmpty()) << llamadas.join(u',').toStdString();
    vista->close();
    EXPECT_EQ(pulsa(Qt::Key_F3, true), std::vector<int>{});
    EXPECT_EQ(llamadas, QStringList{QStringLiteral("existenciasGenerales")});
    delete compra;
}
