// The denominations window: numbers within each currency, the delete question, the journal,
// and the breakdown dialog that offers bills and coins but not packages.

#include "efectivo_fixture.h"

#include "cash/denomin.h"
#include "shell/desgdivisa.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>

namespace {

using namespace efectivotest;

class DenominTest : public EfectivoTest
{
protected:
    QStringList numeros()
    {
        QStringList r;
        dm->dbMain().forEach(
            QStringLiteral("SELECT NumeroDivisa, NumDenomin, Denominacion, Paquete FROM tDenomin ORDER BY "
                           "NumeroDivisa, NumDenomin"),
            {}, [&](const QSqlQuery &q) {
                r << QStringLiteral("%1/%2 %3%4")
                         .arg(q.value(0).toInt())
                         .arg(q.value(1).toInt())
                         .arg(q.value(2).toDouble())
                         .arg(q.value(3).toLongLong() ? QStringLiteral(" P") : QString());
            });
        return r;
    }

    void agrega(TfrmDenomin &w, double valor, bool paquete = false)
    {
        w.btNuevoClick();
        w.edDenominacion->setText(QString::number(valor));
        if (paquete)
            w.grdDenominDblClick();
        ASSERT_TRUE(w.Graba(false)) << dialogos.textos().join(u'|').toStdString();
    }
};

TEST_F(DenominTest, CadaDivisaNumeraLasSuyasSinReusarLosAltos)
{
    TfrmDenomin w;
    w.show();
    ASSERT_TRUE(elige(w.cbDivisas, 1));
    w.cbDivisasClick();
    for (double valor : {1.0, 5.0, 10.0})
        agrega(w, valor);
    ASSERT_TRUE(w.IrAFila(1));
    dialogos.esperaConfirma(true, QStringLiteral("¿ Esta seguro de querer borrar \rla Denominación de: 5.00\rpara la "
                                                 "Divisa: Dólar Americano ?"));
    w.Borra();
    dialogos.verifica();
    agrega(w, 100, true);
    ASSERT_TRUE(elige(w.cbDivisas, 0));
    w.cbDivisasClick();
    agrega(w, 20);
    EXPECT_EQ(numeros(), (QStringList{"0/1 20", "1/1 1", "1/3 10", "1/4 100 P"}));
    const QStringList diario = bitacora().filter(QStringLiteral("tDenomin"));
    ASSERT_EQ(diario.size(), 6);
    EXPECT_TRUE(diario.at(3).contains(QStringLiteral("\"ADMIN\",\"1\",\"tDenomin\""))) << diario.at(3).toStdString();

    // A package asks its own wording; the breakdown offers the bills only.
    ASSERT_TRUE(elige(w.cbDivisas, 1));
    w.cbDivisasClick();
    ASSERT_TRUE(w.IrAFila(2));
    dialogos.esperaConfirma(false, QStringLiteral("el Paquete de: 100.00"));
    w.Borra();
    dialogos.verifica();
    int ofrecidas = -1;
    auto *desglose = new TfrmDesgDivisa;
    // Read once the dialog is on screen, then closed.
    QTimer mira;
    mira.setInterval(5);
    QObject::connect(&mira, &QTimer::timeout, [&] {
        if (!desglose->isVisible())
            return;
        mira.stop();
        ofrecidas = desglose->grdDesglose->rowCount();
        desglose->reject();
    });
    mira.start();
    double total = 0;
    desglose->PideDesglose(total, 1, 100, true, true, QStringLiteral("I"), QStringLiteral("Dólar Americano"));
    EXPECT_EQ(ofrecidas, 2);
}

TEST_F(DenominTest, SinDivisaNoSeAgregaNada)
{
    TfrmDenomin w;
    w.show();
    w.cbDivisas->setCurrentIndex(-1);
    w.btNuevoClick();
    EXPECT_EQ(dialogos.mensajes(), QStringList{QStringLiteral("Debe seleccionar una Divisa.")});
    EXPECT_FALSE(w.editando());
}

} // namespace
