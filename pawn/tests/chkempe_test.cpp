// The balance analysis window: its figures with their signs, the correction asked for and
// posted once, the search by number and the grid's status texts.

#include "boletas_fixture.h"

#include "pawn/chkempe.h"

#include "core/db/datasetmodel.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableView>

namespace {

class ChkEmpeTest : public boletastest::BoletasTest
{
};

TEST_F(ChkEmpeTest, ElAnalisisMuestraLasCifrasYCorrigeLasDiferencias)
{
    const int activa = emite(1000);
    ASSERT_GT(paga(activa, 400), 0);
    const int cancelada = emite(500);
    estado(cancelada, BoletaEmpeno::Cancelado); // its rows left open
    emite(10, 0, true);

    QPointer<TfrmChkEmpe> w = new TfrmChkEmpe;
    dialogos.esperaConfirma(true, QStringLiteral("¿ Desea corregirlas ?"));
    w->btAnalisisClick();
    dialogos.verifica();
    EXPECT_EQ(dialogos.mensajes().value(0), QStringLiteral("Se corrigieron correctamente las diferencias."));
    // After the correction the account's other entries hold the negative row.
    const std::pair<const char *, const char *> cifras[] = {
        {"Empeños Registrados:", "3"},
        {"Empeños Activos:", "1"},
        {"Empeños Cancelados:", "1"},
        {"Empeños Pendientes:", "1"},
        {"Importe Total Prestado:", "$1,000.00"},
        {"Abonos Directos al Préstamo:", "-$300.00"},
        {"Saldo de Empeños a la Fecha:", "$700.00"},
        {"Entradas por Préstamos:", "$1,500.00"},
        {"Entradas por Otros Conceptos:", "-$500.00"},
        {"Salidas por Abonos:", "-$300.00"},
        {"Saldo Contable de Empeños:", "$700.00"},
    };
    for (const auto &[etiqueta, valor] : cifras)
        EXPECT_EQ(w->cifra(QString::fromUtf8(etiqueta)), QString::fromUtf8(valor)) << etiqueta;

    // A second run finds nothing to correct.
    w->btAnalisisClick();
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("El Análisis terminó correctamente\ry no se encontró ninguna diferencia."));

    // The grid's own texts; the search refuses what is not a ticket.
    EXPECT_EQ(w->grid->model()->index(0, 4).data().toString(), QStringLiteral("ACTIVO"));
    EXPECT_EQ(w->grid->model()->index(0, 2).data().toString(), QStringLiteral("(ID-1) JOSÉ PEÑA NÚÑEZ"));
    for (const auto &[escrito, texto] : {std::pair{"abc", "Debe escribir un Número para buscar un Empeño."},
                                         std::pair{"99", "El Empeño No.: 99\rno se encuentra."}}) {
        w->edNumero->setText(QString::fromLatin1(escrito));
        w->btBuscarClick();
        EXPECT_EQ(dialogos.mensajes().last(), QString::fromUtf8(texto));
    }
    w->edNumero->setText(QString::number(cancelada));
    w->btBuscarClick();
    EXPECT_EQ(w->grid->currentIndex().row(), 1);
    delete w;
}

TEST_F(ChkEmpeTest, EnUnDiaCerradoSoloSeInformanLasDiferencias)
{
    estado(emite(500), BoletaEmpeno::Cancelado);
    dm->FechaUltCierre = hoy;
    TfrmChkEmpe w;
    w.btAnalisisClick();
    ASSERT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_TRUE(dialogos.mensajes().first().endsWith(QStringLiteral("a un día que no este cerrado.")));
    EXPECT_TRUE(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Observaciones = ?"),
                       {QStringLiteral("*Correccion Saldos Empeños")}) == 0);
}

} // namespace
