// The companies' bonuses, commissions and exchange differences: the operation rows and the
// ledger row each kind writes in one transaction, the amount to the cent, a failed ledger
// write that leaves nothing, and the window's cancellation with its refusals.

#include "ordenes_fixture.h"

#include "cash/campofecha.h"
#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "orders/bonificaciones.h"
#include "orders/bonifs.h"
#include "orders/edocompany.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

using namespace ordenestest;
using Bonificaciones::Clase;
using EdoCompany::Movimiento;

// Builds movements and reads back what they wrote as plain text, so that a whole set of rows can
// be compared in one check.
class BonifsTest : public OrdenesTest
{
protected:
    // Takes a new movement, sets its kind and fills in the rest for company 5. Nothing is applied
    // here: each test calls Aplica itself, and can first change a field such as the date.
    Movimiento movimiento(Clase clase, double cantidad, int divisa = 0, double cotizacion = 1)
    {
        Movimiento m = Bonificaciones::Nuevo(*dm);
        Bonificaciones::PonClase(m, clase);
        m.numeroCompany = 5;
        m.numeroDivisa = divisa;
        m.cotizacion = cotizacion;
        m.cantidad = cantidad;
        m.fecha = efectivotest::kOperacion;
        m.observaciones = QStringLiteral("DEL MES");
        return m;
    }
    // "tipo folio divisa concepto cantidad afectaCaja folioCompl tipoCompl esCompl banco cancelado" of each
    // operation row, "-" for an empty value.
    QStringList operaciones()
    {
        QStringList filas;
        dm->dbMain().forEach(
            QStringLiteral(
                "SELECT Tipo, Folio, NumeroDivisa, ClaveConcepto, Cantidad, AfectaCaja, FolioCompl, TipoCompl, "
                "EsCompl, NumeroBanco, Cancelado FROM tMovtos ORDER BY Tipo, Folio"),
            {}, [&](const QSqlQuery &q) {
                QStringList f;
                // The null test comes first, so an empty link shows as "-" and not as 0 or an
                // empty text. Column 4, the amount, is printed with two decimals, so 1725 reads
                // "1725.00".
                for (int i = 0; i < 11; ++i)
                    f << (q.value(i).isNull() ? QStringLiteral("-")
                          : i == 4            ? QString::number(q.value(i).toDouble(), 'f', 2)
                                              : q.value(i).toString());
                filas << f.join(u' ');
            });
        return filas;
    }
    int cancelados() { return int(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Cancelado = 1"))); }
};

TEST_F(BonifsTest, EachKindWritesItsOperationRowsAndLedgerRowLinked)
{
    // Bonuses and differences write a pair of rows that name each other through FolioCompl and
    // TipoCompl; the one marked EsCompl is in currency 3 and does not affect cash. A difference
    // adds a third, unpaired row, whose folio 2 is kept in folDif. A commission writes one row and
    // leaves the balance at 0. At the long rate, 10.5 x 17.123456 = 179.796288: the operation rows
    // hold 179.80, but the balance keeps all its decimals.
    const struct
    {
        const char *nombre;
        Clase clase;
        double cantidad;
        int divisa;
        double cotizacion;
        double importe;
        QStringList
            filas; // tipo folio divisa concepto cantidad afectaCaja folioCompl tipoCompl esCompl banco cancelado
        int folDif;
        double saldo;
    } casos[] = {
        {"bonus in dollars",
         Clase::Bonificacion,
         100,
         1,
         17.25,
         1725.0,
         {"E 1 3 10005 1725.00 0 1 I 1 5 0", "I 1 0 10005 1725.00 1 1 E 0 5 0"},
         -1,
         1725.0},
        {"bonus at a long rate",
         Clase::Bonificacion,
         10.5,
         1,
         17.123456,
         179.80,
         {"E 1 3 10005 179.80 0 1 I 1 5 0", "I 1 0 10005 179.80 1 1 E 0 5 0"},
         -1,
         179.796288},
        {"exchange loss",
         Clase::DiferenciaCambiaria,
         -50,
         0,
         1,
         -50.0,
         {"E 1 0 10005 -50.00 1 1 I 0 5 0", "I 1 3 10005 -50.00 0 1 E 1 5 0", "I 2 0 10029 -50.00 1 - - 0 5 0"},
         2,
         50.0},
        {"commission", Clase::Comision, 10, 0, 1, 10.0, {"I 1 0 10024 10.00 1 - - 0 5 0"}, -1, 0.0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Both tables are emptied before each case, because the expected rows and the ledger check
        // count folios from 1.
        dm->dbMain().exec(QStringLiteral("DELETE FROM tMovtos"));
        dm->dbMain().exec(QStringLiteral("DELETE FROM tInEgCompany"));
        Movimiento m = movimiento(c.clase, c.cantidad, c.divisa, c.cotizacion);
        EXPECT_DOUBLE_EQ(Bonificaciones::Importe(m), c.importe);
        ASSERT_TRUE(Bonificaciones::Aplica(*dm, m, QTime(11, 0)));
        EXPECT_EQ(operaciones(), c.filas);
        const auto l = EdoCompany::Lee(*dm, m.numero);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->numeroDivisa, c.divisa);
        EXPECT_DOUBLE_EQ(l->cantidad, c.cantidad);
        EXPECT_DOUBLE_EQ(l->cotizacion, c.cotizacion);
        EXPECT_EQ(l->folio, 1);
        // A null would be read as 0, which matches neither -1 nor 2, so the column must really
        // hold a value, even for kinds without a result row.
        EXPECT_EQ(l->folDif.value_or(0), c.folDif);
        EXPECT_EQ(l->tipoDif, QStringLiteral("I"));
        EXPECT_EQ(l->observaciones, QStringLiteral("DEL MES"));
        EXPECT_FALSE(l->sistema);
        // The tolerance is far below a cent, so a balance computed from the rounded 179.80 would
        // fail against 179.796288.
        EXPECT_NEAR(EdoCompany::Saldo(*dm, 5, c.divisa), c.saldo, 1e-9);
    }
    // The tables still hold the last case of the loop, so these two texts are those of the
    // commission's row.
    EXPECT_EQ(dm->dbMain()
                  .scalar(QStringLiteral("SELECT Observaciones FROM tMovtos WHERE Tipo = 'I' AND Folio = 1"))
                  .toString(),
              QStringLiteral("Compañía: ENVIOS RAPIDOS"));
    EXPECT_EQ(
        dm->dbMain().scalar(QStringLiteral("SELECT Concepto FROM tMovtos WHERE Tipo = 'I' AND Folio = 1")).toString(),
        QStringLiteral("*Comisión Envío de Dinero"));
}

TEST_F(BonifsTest, ALedgerRowThatCannotBeWrittenLeavesNoOperationRow)
{
    // Renaming the table makes the ledger write fail. The exchange difference is used because it
    // writes the most operation rows, three, and all of them have to be undone.
    dm->dbMain().exec(QStringLiteral("ALTER TABLE tInEgCompany RENAME TO tInEgCompanyFuera"));
    Movimiento m = movimiento(Clase::DiferenciaCambiaria, 80);
    EXPECT_FALSE(Bonificaciones::Aplica(*dm, m, QTime(11, 0)));
    // The table gets its name back before the counts, since the second one reads it.
    dm->dbMain().exec(QStringLiteral("ALTER TABLE tInEgCompanyFuera RENAME TO tInEgCompany"));
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tInEgCompany")), 0);
}

TEST_F(BonifsTest, TheWindowAppliesAndItsKindsResetTheCurrency)
{
    TfrmBonifs w;
    w.preguntas = preguntas();
    w.show();
    w.btNuevoClick();
    EXPECT_EQ(w.lbStatus->text(), QStringLiteral("PENDIENTE"));
    // No amount has been typed yet, so the window must refuse and say why.
    EXPECT_FALSE(w.btActualizaClick());
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Debe dar la Cantidad."));
    // Setting the index from code does not emit the combo's activated signal as a user's choice
    // would, so the rate is adjusted by an explicit call.
    w.cbDivisas->setCurrentIndex(w.cbDivisas->findData(1));
    w.AjustaCotizacion();
    EXPECT_FALSE(w.edCotizacion->isReadOnly());
    // Choosing the difference must undo the dollars picked just before: currency back to 0 and
    // locked, rate back to 1. Otherwise the old rate would multiply the new amount.
    w.optDiferencial->click();
    EXPECT_EQ(w.cbDivisas->currentData().toInt(), 0);
    EXPECT_FALSE(w.cbDivisas->isEnabled());
    EXPECT_DOUBLE_EQ(w.edCotizacion->text().toDouble(), 1.0);
    w.optBonif->click();
    // Company 6 is picked so that the ledger count below proves the window's choice was saved.
    w.cbCompany->setCurrentIndex(w.cbCompany->findData(6));
    QTest::keyClicks(w.edCantidad, QStringLiteral("200"));
    CampoFecha::Pon(w.edFecha, efectivotest::kOperacion);
    EXPECT_TRUE(w.btActualizaClick());
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("La Operación se Aplicó correctamente."));
    EXPECT_EQ(w.lbStatus->text(), QStringLiteral("APLICADO"));
    // Two operation rows are a bonus and its counterpart, so the return from the difference to the
    // bonus took effect.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 2);
    EXPECT_EQ(cuenta(QStringLiteral("tInEgCompany"), QStringLiteral("NumeroCompany = 6")), 1);
    EXPECT_EQ(bitacora().filter(QStringLiteral("tInEgCompany")).size(), 1);
}

TEST_F(BonifsTest, CancellingRefusesClosedProcessedAndUnauthorisedRowsAndOtherwiseCancelsEveryRow)
{
    // Three movements, one for each outcome: the first is dated on the closed day, the second has
    // its folio entered in tProces, and the third is free to cancel. Together they write 2 + 2 + 3
    // = 7 operation rows.
    Movimiento cerrada = movimiento(Clase::Bonificacion, 30);
    cerrada.fecha = efectivotest::kCierre;
    ASSERT_TRUE(Bonificaciones::Aplica(*dm, cerrada, QTime(9, 0)));
    Movimiento procesada = movimiento(Clase::Bonificacion, 40);
    ASSERT_TRUE(Bonificaciones::Aplica(*dm, procesada, QTime(9, 0)));
    registra({{"Tipo", "I"}, {"Folio", procesada.folio}}, QStringLiteral("tProces"));
    Movimiento libre = movimiento(Clase::DiferenciaCambiaria, 25);
    ASSERT_TRUE(Bonificaciones::Aplica(*dm, libre, QTime(9, 0)));

    TfrmBonifs w;
    w.preguntas = preguntas();
    w.show();
    // Moves the grid to a movement by its key. A failed ASSERT inside a lambda leaves just the
    // lambda, so the test would go on with the row selected before.
    const auto ir = [&](int numero) {
        const int fila = static_cast<db::DatasetModel *>(w.grid->model())->rowForKey({1, numero});
        ASSERT_GE(fila, 0);
        w.grid->selectRow(fila);
    };
    ir(cerrada.numero);
    w.btCancelarClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible Cancelar una Operación\rde un día Cerrado."));
    ir(procesada.numero);
    w.btCancelarClick();
    EXPECT_TRUE(dialogos.textos().last().contains(QStringLiteral("No es posible Cancelar la Operación")))
        << dialogos.textos().join(u'|').toStdString();
    // The user changes only after the first two refusals, which therefore do not depend on the
    // level. From here on the cancellation asks for an authorisation.
    comoCajero(2, 0);
    ir(libre.numero);
    // The authorisation is answered, but with level 2, which is not enough; the same answer with
    // level 1 goes through further down.
    autorizacion = Autorizacion{true, 2, {}};
    w.btCancelarClick();
    EXPECT_EQ(preguntado.last(), QStringLiteral("autoriza:Cancelar una Operación."));
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Solo las Personas con Nivel Responsable o Acceso "
                                                         "Total\restán autorizadas a Cancelar Operaciones."));
    // Checked after all three refusals: each must come before any write, in the operation rows and
    // in the ledger alike.
    EXPECT_EQ(cancelados(), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tInEgCompany"), QStringLiteral("Cancelado = 1")), 0);

    autorizacion = Autorizacion{true, 1, {}};
    // The answer has to be prepared before the click, because the confirmation opens and closes
    // inside it. The grid still stands on the free movement, so it is not selected again.
    dialogos.esperaConfirma(true, QStringLiteral("de la Compañía: ENVIOS RAPIDOS"));
    w.btCancelarClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("La Operación se Canceló correctamente."));
    EXPECT_EQ(w.lbStatus->text(), QStringLiteral("CANCELADO"));
    EXPECT_EQ(cancelados(), 3) << "the exit, its counterpart and the result row";
    EXPECT_TRUE(EdoCompany::Lee(*dm, libre.numero)->cancelado);
    // What remains is 30 + 40 from the two bonuses that were refused; the cancelled difference no
    // longer counts.
    EXPECT_DOUBLE_EQ(EdoCompany::Saldo(*dm, 5, 0), 70.0);
    // The grid stays on the same movement after the cancellation, so a second click meets the row
    // already cancelled.
    w.btCancelarClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("La Operación ya esta Cancelada."));
}

} // namespace
