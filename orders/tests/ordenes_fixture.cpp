/*
 * Prepares the data of the order tests on top of the cash fixture and drives windows through the
 * main window's commands. SetUp stores the companies and beneficiaries that the default order
 * refers to, so it has to run before an order is added. Orders are written to and read from
 * tOrdenes directly, without the window under test. The order window is opened through the general
 * command runner, which uses a timer to find the window and hand it to the test.
 */
#include "ordenes_fixture.h"

#include "core/datamain.h"
#include "core/sombrascliente.h"
#include "orders/ordenes.h"
#include "shell/main.h"

#include <QApplication>
#include <QTimer>

namespace ordenestest {

void OrdenesTest::SetUp()
{
    EfectivoTest::SetUp();
    // A skip or fatal failure in the base only returns from the base, so it has to be checked here
    // before the database is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    inserta(QStringLiteral("tBancos"),
            {{"NumeroBanco", 5}, {"Banco", "ENVIOS RAPIDOS"}, {"EsPagoEnvios", true}, {"IdAgencia", "AG-77"}});
    inserta(QStringLiteral("tBancos"), {{"NumeroBanco", 6}, {"Banco", "DINERO YA"}, {"EsPagoEnvios", true}});
    inserta(QStringLiteral("tBancos"), {{"NumeroBanco", 9}, {"Banco", "BANCO LOCAL"}, {"EsBanco", true}});
    cliente(kJuan, QStringLiteral("JUAN"), QStringLiteral("PEREZ"), QStringLiteral("LOPEZ"));
    cliente(kAna, QStringLiteral("ANA"), QStringLiteral("RUIZ"));
    dm->dbMain().exec(QStringLiteral("UPDATE tCliente SET Ident = 'IFE-4455' WHERE ClaveCliente = ?"), {kJuan});
    // Their search forms, as the customer file writes them.
    for (const QString &clave : {kJuan, kAna})
        SombrasCliente::Escribe(dm->dbMain(), 1, clave);
}

void OrdenesTest::orden(const QString &codigo, const QVariantMap &campos)
{
    QVariantMap fila{{"NumEmp", 1},
                     {"Codigo", codigo},
                     {"ClaveCliente", kJuan},
                     {"NumeroBanco", 5},
                     {"Fecha", efectivotest::kOperacion},
                     {"NumeroDivisa", 0},
                     {"Cantidad", 1500.0},
                     {"Remitente", "PEDRO SOLIS"},
                     {"Pagado", false},
                     {"Impreso", false},
                     {"Cancelado", false},
                     {"Procesado", false},
                     {"Bloqueada", false},
                     {"CdOrigen", "0002"},
                     {"FolioEgr", -1}};
    // Inserting an existing key replaces its value: {"Pagado", true} overrides the default false,
    // and a key without a default adds a column.
    for (auto i = campos.cbegin(); i != campos.cend(); ++i)
        fila.insert(i.key(), i.value());
    inserta(QStringLiteral("tOrdenes"), fila);
}

// The column becomes part of the SQL text and must be a literal name. An order that does not exist
// gives a null value.
QVariant OrdenesTest::campoOrden(const QString &codigo, const QString &columna, int banco)
{
    return dm->dbMain().scalar(
        QStringLiteral("SELECT %1 FROM tOrdenes WHERE NumEmp = 1 AND NumeroBanco = ? AND Codigo = ?").arg(columna),
        {banco, codigo});
}

void OrdenesTest::conVentana(const std::function<void(TfrmOrdenes &)> &prueba)
{
    conComando(
        QStringLiteral("mnuOrdenes"), [](QWidget *duenio) -> QWidget * { return new TfrmOrdenes(duenio); },
        [&](QWidget *w) {
            // Other visible windows fail the cast, and returning false keeps the timer looking.
            auto *o = qobject_cast<TfrmOrdenes *>(w);
            if (!o)
                return false;
            o->preguntas = preguntas();
            prueba(*o);
            return true;
        });
}

void OrdenesTest::conComando(const QString &comando, const std::function<QWidget *(QWidget *)> &crea,
                             const std::function<bool(QWidget *)> &prueba)
{
    TfrmMain principal;
    principal.RegistraVentana(comando, crea);
    bool corrida = false;
    QTimer vigia;
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !corrida && prueba(w)) {
                corrida = true;
                vigia.stop();
                w->close();
            }
    });
    // Started before the command, so that it can fire while the command has the window open.
    vigia.start();
    principal.EjecutaComando(comando);
    // If the window never appeared, the dialogs shown meanwhile are printed, since a refusal there
    // may explain it.
    EXPECT_TRUE(corrida) << dialogos.textos().join(u'|').toStdString();
}

// Call it before opening the window, which applies the level and the preference to its buttons.
void OrdenesTest::comoCajero(int nivel, int capOrdCajero)
{
    persona(QStringLiteral("CAJ1"), QStringLiteral("CAJERA UNO"), nivel);
    dm->ClaveEmpActual = QStringLiteral("CAJ1");
    dm->NivelEmpActual = nivel;
    dm->Pref.CapOrdCajero = capOrdCajero;
}

} // namespace ordenestest
