// The reception window of pawn tickets: a ticket captured, given an item, issued with its
// confirmation and printed after the pause, reprinted and cancelled; the refusals of its date,
// items and issue; the typed number while the tickets are loaded; and the rules of its header.

#include "boletas_fixture.h"

#include "pawn/capturaempeno.h"
#include "pawn/empenos.h"
#include "shell/apoyodialogos.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

// These rules need neither a window nor a database, so they run without a fixture. The rate
// permission is a bit per level: level 1 looks at bit 1 and level 2 at bit 2, so perms 3 serves
// both, while level 3 is refused even with both bits set. Level 0 passes with no bit.
TEST(CapturaEmpeno, LosDerechosDeTasaYLasCifrasDelEncabezado)
{
    struct Caso
    {
        int nivel, perms;
        bool puede;
    };
    for (const Caso &c : {Caso{0, 0, true}, Caso{1, 1, true}, Caso{1, 2, false}, Caso{2, 2, true}, Caso{2, 1, false},
                          Caso{2, 3, true}, Caso{3, 3, false}})
        EXPECT_EQ(CapturaEmpeno::PuedeCambiarTasa(c.nivel, c.perms), c.puede) << c.nivel << " " << c.perms;
    // The rate shrinks by the ratio of the two amounts: 1500 / 1000 = 1.5, and 10 / 1.5 is about
    // 6.67. A zero second argument does not reach a division by zero; it gives half the rate, 5.
    EXPECT_DOUBLE_EQ(CapturaEmpeno::PComisSAvaluo(10, 1500, 1000), 10 / 1.5);
    EXPECT_DOUBLE_EQ(CapturaEmpeno::PComisSAvaluo(10, 0, 1000), 5);

    const QString fin =
        QStringLiteral("\rDeberá seguir los procedimientos establecidos\ren su Empresa para estos casos.");
    EXPECT_EQ(CapturaEmpeno::AvisoLista(QStringLiteral("ANA PÉREZ"), 6, QStringLiteral("SANCIONADA"), {}),
              QStringLiteral("\rEl Usuario: ANA PÉREZ\rse encuentra en la lista\rOFAC o de Alto Riesgo.\rPor el "
                             "Motivo: SANCIONADA\r") +
                  fin);
    EXPECT_EQ(CapturaEmpeno::AvisoLista(QStringLiteral("ANA"), 2, {}, {}),
              QStringLiteral("\rEl Usuario: ANA\rse encuentra en la Base de Datos\rde Personas de Riesgo.\rEsta "
                             "registrado el R.F.C.") +
                  fin);
    // For kind 2 the fourth argument names the document found, and when it is empty the text falls
    // back to "R.F.C.", as in the case above.
    EXPECT_TRUE(CapturaEmpeno::AvisoLista(QStringLiteral("ANA"), 2, {}, QStringLiteral("RFC")).contains(u"el RFC\r"));
    EXPECT_TRUE(CapturaEmpeno::AvisoLista(QStringLiteral("ANA"), 3, {}, {}).contains(u"registrada la Identificación."));
}

class EmpenosTest : public boletastest::ImpresionGrabadaTest
{
protected:
    void SetUp() override
    {
        ImpresionGrabadaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The customer search is a replaceable function shared by the windows of this class.
        // Answering with a fixed key lets btClientesClick finish without opening a search window.
        TfrmEmpenos::buscaUsuario() = [](QWidget *, const QString &) { return QStringLiteral("00000001"); };
    }
    void TearDown() override
    {
        // The replacement outlives the test object, so it is emptied here; otherwise later tests
        // would go on receiving customer 00000001.
        TfrmEmpenos::buscaUsuario() = {};
        ImpresionGrabadaTest::TearDown();
    }
    // A new ticket of group 100 saved from the window; its number.
    int captura(TfrmEmpenos &w)
    {
        w.btNuevoClick();
        w.btClientesClick();
        // The group is looked up by its key and not by its position. findData gives -1 for an
        // unknown key, which would leave the combo without a selection.
        w.cbGrupo->setCurrentIndex(w.cbGrupo->findData(QStringLiteral("100")));
        w.cbGrupoClick();
        // A fatal assertion cannot be used in a function that returns a value, so a refused save
        // is reported here and the caller still receives a number.
        EXPECT_TRUE(w.btGrabarClick()) << dialogos.textos().join(u'|').toStdString();
        return w.numeroActual();
    }
    // Types the item and has the amount worked out, but does not store it; each test calls
    // btGrabaArtClick itself, so it can check a refusal too.
    void partida(TfrmEmpenos &w, const QString &peso, const QString &precio)
    {
        w.btAgregaArtClick();
        w.edPesoValor->setText(peso);
        w.edPrecioBase->setText(precio);
        w.edPesoPrecioChange();
    }
    // The status comes from the table and not from the window, which proves that the change was
    // written.
    int status(int numero)
    {
        return dm->dbMain()
            .scalar(QStringLiteral("SELECT Status FROM tEmpenos WHERE NumEmp = 1 AND Numero = ?"), {numero})
            .toInt();
    }
};

TEST_F(EmpenosTest, UnaBoletaSeCapturaEmiteReimprimeYCancela)
{
    TfrmEmpenos w;
    const int n = captura(w);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(w.grid->model()->index(0, 2).data().toString(), QStringLiteral("JOSÉ PEÑA NÚÑEZ"));
    EXPECT_EQ(w.paginas->currentIndex(), 1);
    // 20 days is under PlazoDM 24: the group's daily rate.
    EXPECT_EQ(w.edDiasPlazo->text(), QStringLiteral("20"));
    EXPECT_EQ(w.edPorcComis->text(), QStringLiteral("0.5"));

    partida(w, QStringLiteral("10.5"), QStringLiteral("100"));
    EXPECT_EQ(w.edImporte->text(), QStringLiteral("1050.00"));
    ASSERT_TRUE(w.btGrabaArtClick()) << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(w.grdPartidas->model()->rowCount(), 1);
    EXPECT_EQ(w.grdPartidas->model()->index(0, 1).data().toString(), QStringLiteral("(1000) ANILLO DE MOÑO"));

    // The expected question and its answer are set before the click, because the window asks while
    // btImprimirClick is still running; verifica afterwards checks that it was asked.
    dialogos.esperaConfirma(true, QStringLiteral("Se generará una Salida de Caja por $1,050.00"));
    ASSERT_TRUE(w.btImprimirClick()) << dialogos.textos().join(u'|').toStdString();
    dialogos.verifica();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Se generó correctamente la Salida de Caja."));
    // The order matters: a ticket just issued waits first and prints afterwards. The reprint
    // further down records the layout alone, with no pause.
    EXPECT_EQ(pasos, QStringList({"espera", "BOLET100.RPT"}));
    EXPECT_EQ(status(n), BoletaEmpeno::Impreso);
    // One issue writes two live movements under the same remark.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Observaciones = ? AND Cancelado = ?"),
                     {QStringLiteral("Préstamo por el Empeño No. 1"), false}),
              2);

    pasos.clear();
    dialogos.esperaConfirma(true, QStringLiteral("El Empeño No. 1\rya fué impreso,"));
    ASSERT_TRUE(w.btImprimirClick());
    EXPECT_EQ(pasos, QStringList{"BOLET100.RPT"});

    // Cancelling works here because the ticket is already issued. It undoes the cash operation
    // along with the ticket, and from then on printing is refused.
    dialogos.esperaConfirma(true, QStringLiteral("¿Está seguro de querer CANCELAR el Empeño No.: 1 ?\rdel Usuario: "
                                                 "JOSÉ PEÑA NÚÑEZ"));
    w.btCancelarClick();
    dialogos.verifica();
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("El Empeño y la Operación en Caja han sido cancelados correctamente."));
    EXPECT_EQ(status(n), BoletaEmpeno::Cancelado);
    w.btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible imprimir un Empeño cancelado."));
}

TEST_F(EmpenosTest, LosRechazosDeLaFechaLasPartidasYLaEmision)
{
    // A cashier captures; the term and the rate are his only with bit 2 of PermsEmpenos.
    dm->NivelEmpActual = 2;
    dm->Pref.PermsEmpenos = 1;
    TfrmEmpenos w;
    for (QWidget *c : std::initializer_list<QWidget *>{w.btNuevo, w.btGrabar, w.btImprimir, w.edIrA, w.btBuscar})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    w.btNuevoClick();
    w.btClientesClick();
    w.cbGrupo->setCurrentIndex(w.cbGrupo->findData(QStringLiteral("100")));
    // The date typed is the last closed day itself, so the limit is inclusive: a ticket must be
    // later than FechaUltCierre. The refusal also drops the capture, leaving the window out of
    // editing and the table empty.
    w.edFecha->setText(dm->FechaUltCierre.toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_FALSE(w.btGrabarClick());
    EXPECT_EQ(
        dialogos.mensajes().last(),
        QStringLiteral("No es posible registrar Información en un día ya cerrado,\r\rEl registro será cancelado."));
    EXPECT_FALSE(w.editando());
    EXPECT_EQ(cuenta(QStringLiteral("tEmpenos")), 0);
    w.btNuevoClick();
    EXPECT_TRUE(w.edBuscaUsuario->isEnabled());
    // PermsEmpenos is 1, so bit 2 is clear and a level 2 user finds the rate and the term locked,
    // though the rest of the capture is open to him.
    EXPECT_FALSE(w.edPorcComis->isEnabled());
    EXPECT_FALSE(w.edDiasPlazo->isEnabled());
    // Group and customer are emptied so that captura has to choose both again instead of
    // inheriting them from the capture opened above.
    w.cbGrupo->setCurrentIndex(-1);
    w.btLimpiarClteClick();

    const int n = captura(w);
    w.btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Debe registrar por lo menos un Artículo."));
    partida(w, QStringLiteral("0"), QStringLiteral("100"));
    EXPECT_FALSE(w.btGrabaArtClick());
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("El Peso o Valor no puede ser menor o igual a 0"));
    w.edPesoValor->setText(QStringLiteral("2.5"));
    w.edPrecioBase->setText(QStringLiteral("125"));
    w.edPesoPrecioChange();
    // 2.5 x 125 is 312.50 and the window shows 312.00: the item's amount is kept in whole pesos,
    // and this half is not rounded up.
    EXPECT_EQ(w.edImporte->text(), QStringLiteral("312.00"));
    ASSERT_TRUE(w.btGrabaArtClick());
    // Selecting the item shows it for a change; the ticket follows the new weight.
    EXPECT_FALSE(w.edPesoValor->isEnabled());
    w.grdPartidas->setCurrentIndex(w.grdPartidas->model()->index(0, 0));
    ASSERT_TRUE(w.edPesoValor->isEnabled());
    EXPECT_EQ(w.edPesoValor->text(), QStringLiteral("2.5"));
    EXPECT_EQ(w.edPrecioBase->text(), QStringLiteral("125.00"));
    w.edPesoValor->setText(QStringLiteral("4"));
    w.edPesoPrecioChange();
    // Saving a selected item replaces it: the row count stays at 1 and the ticket's loan becomes 4
    // x 125 = 500.00. The fields lock again afterwards, until another item is added or selected.
    ASSERT_TRUE(w.btGrabaArtClick()) << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(w.grdPartidas->model()->rowCount(), 1);
    EXPECT_EQ(w.lbImporte->text(), apoyo::formatoM(500));
    EXPECT_FALSE(w.edPesoValor->isEnabled());
    // A No leaves the ticket pending and writes nothing.
    dialogos.esperaConfirma(false, QStringLiteral("$500.00"));
    EXPECT_FALSE(w.btImprimirClick());
    EXPECT_EQ(status(n), BoletaEmpeno::Pendiente);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
    w.btCancelarClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible cancelar un Empeño Pendiente de Impresión."));
}

TEST_F(EmpenosTest, MientrasSeCarganLasBoletasSeEscribeElNumeroYNoSeImprime)
{
    // With EmpenosArranque at 1 the number typed by the user is kept, 500 here. Printing still
    // asks and moves the ticket to Impreso, but neither the pause nor a layout runs, so pasos
    // stays empty.
    dm->Pref.EmpenosArranque = 1;
    TfrmEmpenos w;
    w.btNuevoClick();
    w.edNumero->setText(QStringLiteral("500"));
    w.btClientesClick();
    w.cbGrupo->setCurrentIndex(w.cbGrupo->findData(QStringLiteral("100")));
    w.cbGrupoClick();
    ASSERT_TRUE(w.btGrabarClick()) << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(w.numeroActual(), 500);
    partida(w, QStringLiteral("1"), QStringLiteral("100"));
    ASSERT_TRUE(w.btGrabaArtClick());
    dialogos.esperaConfirma(true);
    ASSERT_TRUE(w.btImprimirClick());
    EXPECT_EQ(status(500), BoletaEmpeno::Impreso);
    EXPECT_TRUE(pasos.isEmpty());
}

} // namespace
