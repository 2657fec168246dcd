// The direct entries and exits and the general expenses, driven through their windows: the
// rate an exit takes from the stock, the refusals of the apply in their order, the
// cancellation's checks and who must authorize it.

#include "efectivo_fixture.h"

#include "cash/costosalida.h"
#include "cash/entsal.h"
#include "cash/gastos.h"
#include "cash/movtoscaja.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

using namespace efectivotest;

const QString kNoAutorizadoResponsable = QStringLiteral(
    "El sistema está configurado para requerir\rAutorización para Cancelar Operaciones\ra las Personas con Nivel "
    "Responsable.");

// The tests work the windows as a person would: abre() opens one with the scripted dialogs,
// captura() fills in a new movement and the test presses the button. The outcome is then read from
// two sides, the texts shown, through mostrados(), and the stored row, through fila().
class MovtosCajaTest : public EfectivoTest
{
protected:
    template <class Ventana> std::unique_ptr<Ventana> abre()
    {
        auto w = std::make_unique<Ventana>();
        // The unique_ptr owns the window; if closing it deleted it too, it would be destroyed
        // twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // Given before the window is shown, so no dialog can be asked without its scripted answer.
        w->preguntas = preguntas();
        w->show();
        return w;
    }

    // A new movement captured in the window, not applied yet.
    void captura(VentanaMovtosCaja &w, const QString &tipo, int divisa, double cantidad,
                 const QDate &fecha = kOperacion, const QString &concepto = {})
    {
        // New comes first: the fields that follow belong to the capture it opens. After a refusal
        // the window is still on the same new movement, and pressing it again does not start
        // another.
        w.btNuevoClick();
        // An ASSERT returns from captura() alone. The test is marked as failed, but the caller
        // goes on with its next line.
        ASSERT_TRUE(elige(w.cbDivisas, divisa)) << divisa;
        // The expenses window does not show the type, so there `tipo` has no effect and the
        // movement is an exit.
        if (w.cbTipos->isVisibleTo(&w)) {
            ASSERT_TRUE(elige(w.cbTipos, tipo));
        }
        // Two decimals are written, so an amount such as 0.004 reaches the window as "0.00".
        w.edCantidad->setText(QString::number(cantidad, 'f', 2));
        w.edFecha->setText(fecha.toString(QStringLiteral("dd/MM/yyyy")));
        // A concept the list does not offer (the system's own) as a stale list would hold it.
        if (!concepto.isEmpty() && !elige(w.cbConceptos, concepto)) {
            // The item carries the key as its data too, which is what the elige() call after it
            // searches for.
            w.cbConceptos->addItem(concepto, concepto);
            elige(w.cbConceptos, concepto);
        }
    }

    struct Fila
    {
        int folio = 0;
        double cantidad = 0, cotizacion = 0, importe = 0;
        bool afectaCaja = false, cancelado = false, impreso = false;
        QString concepto, claveConcepto, motivo;
    };
    // Reads a movement back by type and folio, since each type numbers its own folios. Empty when
    // no such row exists, which is how the tests prove that a refused movement was not written.
    std::optional<Fila> fila(const QString &tipo, int folio)
    {
        std::optional<Fila> f;
        dm->dbMain().forEach(
            QStringLiteral("SELECT Folio, Cantidad, Cotizacion, ImporteCaptura, AfectaCaja, Cancelado, Impreso, "
                           "Concepto, ClaveConcepto, MotCancel FROM tMovtos WHERE NumEmp = 1 AND Tipo = ? AND "
                           "Folio = ?"),
            {tipo, folio}, [&](const QSqlQuery &q) {
                // Filled by position: the order here must follow both the columns of the SELECT
                // and the members of Fila.
                f = Fila{q.value(0).toInt(),           q.value(1).toDouble(),        q.value(2).toDouble(),
                         q.value(3).toDouble(),        q.value(4).toLongLong() != 0, q.value(5).toLongLong() != 0,
                         q.value(6).toLongLong() != 0, q.value(7).toString(),        q.value(8).toString(),
                         q.value(9).toString()};
            });
        return f;
    }

    // The texts shown since the last call.
    QStringList mostrados()
    {
        // Returns only what was added after the mark and then moves the mark. With three texts
        // shown and `vistos` at 2 it gives the third, and a second call gives none, so a test that
        // needs the list twice has to keep it.
        QStringList t = dialogos.textos().mid(vistos);
        vistos = dialogos.textos().size();
        return t;
    }
    int vistos = 0;
};

TEST(CostoSalidaTest, LasUnidadesMasAntiguasFijanElCosto)
{
    using CostoSalida::Lote;
    // Each batch is an amount and its rate, oldest first. Taking 100 uses the 60 at 17.00 and 40
    // of the 80 at 18.00: (1020 + 720) / 100 = 17.40. Taking 50 from the second pair gives (513 +
    // 346) / 50 = 17.18. With nothing to take, no batches or batches that cost 0, the rate is 1,
    // never 0.
    struct Caso
    {
        std::vector<Lote> lotes;
        double cantidad;
        double esperado;
    } casos[] = {
        {{{60, 17.00}, {80, 18.00}}, 100, 17.40},
        {{{30, 17.10}, {40, 17.30}}, 50, 17.18},
        {{{60, 17.00}, {80, 18.00}}, 60, 17.00}, // the first batch holds them all
        {{{60, 17.00}, {80, 18.00}}, 0, 1},
        {{}, 10, 1},
        {{{10, 0}}, 10, 1}, // nothing cost anything
    };
    for (const Caso &c : casos)
        EXPECT_NEAR(CostoSalida::CostoUnidadesAntiguas(c.lotes, c.cantidad), c.esperado, 1e-9) << c.cantidad;

    // These numbers do not leave at cost even in group 1000, the group with which currency 1 does.
    // For currency 2 the group alone, 1003 or 1009, is enough to rule it out.
    for (int divisa : {0, 3, 4, 5, 6, 8})
        EXPECT_FALSE(CostoSalida::SaleAlCosto(divisa, QStringLiteral("1000"))) << divisa;
    EXPECT_FALSE(CostoSalida::SaleAlCosto(2, QStringLiteral("1003")));
    EXPECT_FALSE(CostoSalida::SaleAlCosto(2, QStringLiteral("1009")));
    EXPECT_TRUE(CostoSalida::SaleAlCosto(1, QStringLiteral("1000")));
}

TEST_F(MovtosCajaTest, UnaSalidaTomaElCostoDeLasExistenciasMasAntiguas)
{
    // Both batches are of the same day, so only the hour tells which is older and must be used up
    // first.
    compra(1, 1, 60, 17.00, kCierre, QTime(10, 0));
    compra(2, 1, 80, 18.00, kCierre, QTime(11, 0));
    auto w = abre<TfrmEntSal>();
    captura(*w, QStringLiteral("E"), 1, 100, kOperacion, kConceptoCaja);
    w->btActualizaClick();
    EXPECT_EQ(mostrados(), QStringList());
    const auto salida = fila(QStringLiteral("E"), 1);
    ASSERT_TRUE(salida);
    // 60 at 17.00 and 40 at 18.00 make 1,740.00 for 100 dollars. The rate comes from the stock, as
    // the test never types one.
    EXPECT_NEAR(salida->cotizacion, 17.40, 1e-9);
    EXPECT_NEAR(salida->importe, 1740.0, 1e-6);
    EXPECT_FALSE(salida->afectaCaja);
    // Once applied, the movement is no longer a capture; the refused exit further down stays as
    // one.
    EXPECT_FALSE(w->esNueva());
    EXPECT_EQ(w->TextoEstado(), QStringLiteral("REGISTRADO"));

    // What is left (40 at 18.00) does not cover another 50.
    captura(*w, QStringLiteral("E"), 1, 50, kOperacion, kConceptoCaja);
    w->btActualizaClick();
    const QStringList texto = mostrados();
    ASSERT_EQ(texto.size(), 1);
    EXPECT_TRUE(texto.at(0).contains(QStringLiteral("No hay suficientes Existencias de\rDólar Americano\r\rDeberá "
                                                    "intentarlo mas tarde.")))
        << texto.at(0).toStdString();
    EXPECT_TRUE(w->esNueva());
    // The refusal comes before anything is written, so folio 2 does not exist.
    EXPECT_FALSE(fila(QStringLiteral("E"), 2));
}

TEST_F(MovtosCajaTest, UnGastoEnDivisaTomaElCostoYEnPesosCotizacionUno)
{
    // Taking 50 uses the 30 at 17.10 and 20 of the 40 at 17.30, which gives the 17.18 expected
    // below.
    compra(1, 1, 30, 17.10, kCierre, QTime(10, 0));
    compra(2, 1, 40, 17.30, kCierre, QTime(11, 0));
    auto w = abre<TfrmGastos>();
    captura(*w, QStringLiteral("E"), 1, 50);
    w->btActualizaClick();
    // The second expense is in pesos, currency 0, for which no stock was bought; it goes out at
    // rate 1 without asking for any.
    captura(*w, QStringLiteral("E"), 0, 250);
    w->btActualizaClick();
    EXPECT_EQ(mostrados(), QStringList());
    const auto dolares = fila(QStringLiteral("E"), 1);
    const auto pesos = fila(QStringLiteral("E"), 2);
    ASSERT_TRUE(dolares && pesos);
    EXPECT_NEAR(dolares->cotizacion, 17.18, 1e-9);
    // The test chose no concept: the expenses window puts its own. It is the same key that the
    // entries and exits window refuses as one of the system's.
    EXPECT_EQ(dolares->claveConcepto, QStringLiteral("10061"));
    EXPECT_EQ(dolares->concepto, QStringLiteral("*Gastos Generales"));
    EXPECT_FALSE(dolares->afectaCaja);
    EXPECT_EQ(pesos->cotizacion, 1.0);
    // Pesos paid out come from the drawer; the dollars of the first expense do not touch it.
    EXPECT_TRUE(pesos->afectaCaja);
}

TEST_F(MovtosCajaTest, PesosYMonedasDelSistemaSalenSinRevisarExistencias)
{
    // The system's currencies are listed here only when they are not modules.
    for (int divisa : {3, 4, 5, 6, 8})
        dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET Modulo = ? WHERE NumeroDivisa = ?"),
                          {db::toStorageUntyped(false), divisa});
    auto w = abre<TfrmEntSal>();
    int folio = 0;
    // No purchase was recorded for any of these, so an exit of 500 would be refused if the stock
    // were looked at. One exit is written in each turn, so the folios run from 1 to 6.
    for (int divisa : {0, 3, 4, 5, 6, 8}) {
        SCOPED_TRACE(divisa);
        captura(*w, QStringLiteral("E"), divisa, 500, kOperacion, kConceptoCaja);
        w->btActualizaClick();
        EXPECT_EQ(mostrados(), QStringList());
        const auto f = fila(QStringLiteral("E"), ++folio);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->cotizacion, 1.0);
    }
}

TEST_F(MovtosCajaTest, LaFechaLaCantidadYElConceptoSeRevisanAntesDeGrabar)
{
    // The date in the text is the business date, the day after the last close on 4 March.
    const QString posterior = QStringLiteral(
        "No es posible registrar Información\ren días posteriores a la Fecha de Operación: 05/03/2024\r\r(Esta "
        "Fecha es controlada por el Inicio de Operaciones y el proceso de Cierre del Día).");
    // Some cases break two rules at once, which fixes the order of the checks. 29 February is
    // before the start of operations and also before the last close, and the start is what gets
    // reported. 10 March is a Sunday and also later than the business date, and the day not worked
    // wins.
    struct Caso
    {
        QDate fecha;
        double cantidad;
        QString concepto;
        QString texto; // empty: applied
    } casos[] = {
        {QDate(2024, 2, 29), 100, kConceptoCaja,
         "No es posible registrar información con Fecha\ranterior al Día de Inicio de Operaciones (01/03/2024)."},
        {QDate(2024, 3, 10), 100, kConceptoCaja, "La fecha capturada es un día no laborable,\r\rDomingo"},
        {kCierre, 100, kConceptoCaja, "No es posible registrar Información en un día ya cerrado."},
        {kOperacion.addDays(1), 100, kConceptoCaja, posterior},
        {kOperacion, 100, "10061",
         "No es posible registrar una operación\rcon un concepto del sistema.\r\rSe muestran solo por "
         "consistencia,\rpor favor utilice otro concepto o la opción\rdel sistema que genera dicha operación."},
        {kOperacion, -5, kConceptoCaja, "La Cantidad debe ser Mayor que Cero."},
        {kOperacion, 0, kConceptoCaja, "La Cantidad debe ser Mayor que Cero."},
        {kOperacion, 0.004, kConceptoCaja, "La Cantidad debe ser Mayor que Cero."},
        {kOperacion, 100, kConceptoCaja, {}},
    };
    auto w = abre<TfrmEntSal>();
    // The accepted case has to stay last: the refused ones check that no entry exists in the
    // table, and they would fail once one had been written.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        captura(*w, QStringLiteral("I"), 0, c.cantidad, c.fecha, c.concepto);
        w->btActualizaClick();
        const QStringList texto = mostrados();
        if (c.texto.isEmpty()) {
            EXPECT_EQ(texto, QStringList());
            EXPECT_FALSE(w->esNueva());
            EXPECT_TRUE(fila(QStringLiteral("I"), 1));
            // A cash movement has no customer: the key is empty, not null.
            EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Tipo = 'I' AND ClaveCliente = ''")), 1);
        } else {
            // Exactly one text: the apply stops at the first rule broken and does not list the
            // rest.
            ASSERT_EQ(texto.size(), 1);
            EXPECT_TRUE(texto.at(0).contains(c.texto)) << texto.at(0).toStdString();
            EXPECT_TRUE(w->esNueva());
            // A refused capture leaves no trace in the table, whichever check stopped it.
            EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Tipo = 'I'")), 0);
            w->btNuevoClick(); // still the same new movement
        }
    }
}

TEST_F(MovtosCajaTest, UnDesgloseQueNoCoincideConLaCantidadImpideAplicar)
{
    // From here on the breakdown by pieces is compulsory for the apply.
    dm->Pref.ExigeDesgl = 1;
    auto w = abre<TfrmEntSal>();
    captura(*w, QStringLiteral("I"), 1, 100, kOperacion, kConceptoCaja);
    // An entry takes the rate typed here; only an exit gets it from the stock.
    w->edCotizacion->setText(QStringLiteral("17.5"));
    // Required and not registered: the breakdown is asked instead of applying.
    w->btActualizaClick();
    QStringList texto = mostrados();
    ASSERT_EQ(texto.size(), 1);
    EXPECT_TRUE(texto.at(0).startsWith(QStringLiteral("Notificación"))) << texto.at(0).toStdString();
    // Lets the events still waiting run, so that a breakdown dialog opened after the notice has
    // been asked before `preguntado` is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(preguntado, QStringList{QStringLiteral("desglose")});
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);

    // The pieces counted come to 99.99: the amount follows the count...
    inserta(QStringLiteral("tDenomin"), {{"NumeroDivisa", 1}, {"NumDenomin", 1}, {"Denominacion", 49.99}});
    // One piece of 49.99 and one of 50.00 add up to 99.99. The loop below records a single piece
    // of each, already applied, in the local work table.
    inserta(QStringLiteral("tDenomin"), {{"NumeroDivisa", 1}, {"NumDenomin", 2}, {"Denominacion", 50.0}});
    for (int n : {1, 2})
        dm->dbLocal().exec(QStringLiteral("INSERT INTO tTempDgDivisa (Numero, NumeroDivisa, NumDenomin, Cantidad, "
                                          "Aplicado) VALUES (?, 1, ?, 1, ?)"),
                           {n, n, db::toStorageUntyped(true)});
    // The scripted dialog only returns this total and records no pieces, so it has to equal the
    // sum of the rows inserted above.
    totalDesglose = 99.99;
    w->btDesgClick();
    EXPECT_EQ(w->edCantidad->text(), QStringLiteral("99.99"));
    // ... and typed back to 100.00 it no longer matches.
    w->edCantidad->setText(QStringLiteral("100.00"));
    // A difference of one cent is enough to refuse. The breakdown now exists, so the text is about
    // the mismatch and not about a missing one.
    w->btActualizaClick();
    texto = mostrados();
    ASSERT_EQ(texto.size(), 1);
    EXPECT_TRUE(texto.at(0).contains(QStringLiteral("Usted agregó el Desglose de la Cantidad\ry no coincide")))
        << texto.at(0).toStdString();
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);

    w->edCantidad->setText(QStringLiteral("99.99"));
    // With the amount equal to the count again, the same capture goes through.
    w->btActualizaClick();
    EXPECT_EQ(mostrados(), QStringList());
    EXPECT_TRUE(fila(QStringLiteral("I"), 1));
}

TEST_F(MovtosCajaTest, CancelarRevisaElMovimientoYPideElMotivo)
{
    // I1: a cancelled entry; I2: of the closed day; I3: written by the system; I4: processed
    // in part by a close; I5: an entry of dollars of which some were sold; I6: pesos, cancellable.
    registra({{"Folio", 1}, {"Tipo", "I"}, {"NumeroDivisa", 0}, {"Fecha", kOperacion}, {"Cancelado", true}});
    registra({{"Folio", 2}, {"Tipo", "I"}, {"NumeroDivisa", 0}, {"Fecha", kCierre}});
    registra({{"Folio", 3}, {"Tipo", "I"}, {"NumeroDivisa", 0}, {"Fecha", kOperacion}, {"Sistema", true}});
    registra({{"Folio", 4}, {"Tipo", "I"}, {"NumeroDivisa", 0}, {"Fecha", kOperacion}});
    // The same folio in both tables is what makes I4 a movement that a close has processed in
    // part.
    registra({{"Folio", 4}, {"Tipo", "I"}, {"NumeroDivisa", 0}, {"Fecha", kOperacion}}, QStringLiteral("tProces"));
    registra({{"Folio", 5},
              {"Tipo", "I"},
              {"NumeroDivisa", 1},
              {"Fecha", kOperacion},
              {"Hora", QTime(9, 0)},
              {"Cantidad", 100.0},
              {"Cotizacion", 17.0}});
    // Sold an hour after the entry, so 30 of its 100 dollars are gone. Taking the entry out would
    // need the whole 100 and only 70 remain.
    registra({{"Folio", 1},
              {"Tipo", "V"},
              {"NumeroDivisa", 1},
              {"Fecha", kOperacion},
              {"Hora", QTime(10, 0)},
              {"Cantidad", 30.0},
              {"Cotizacion", 18.0}});
    registra({{"Folio", 6}, {"Tipo", "I"}, {"NumeroDivisa", 0}, {"Fecha", kOperacion}, {"AfectaCaja", true}});
    // An entry of pesos that does not affect the drawer is not listed in this window, and irA()
    // would not find it. I5 is in dollars and needs no mark; I6 already has it.
    for (int folio : {1, 2, 3, 4})
        dm->dbMain().exec(QStringLiteral("UPDATE tMovtos SET AfectaCaja = ? WHERE Tipo = 'I' AND Folio = ?"),
                          {db::toStorageUntyped(true), folio});
    struct Caso
    {
        int folio;
        QString texto;
    } casos[] = {
        {1, "La Operación ya está Cancelada."},
        {2, "No es posible Cancelar una Operación\rde un día Cerrado."},
        {3, "No es posible cancelar una Operación\rgenerada por el Sistema."},
        {4, "No es posible cancelar la Operación"},
        {5, "No es posible Cancelar la Salida\rde Dólar Americano\rporque la totalidad ya no forma parte de las "
            "Existencias"},
    };
    auto w = abre<TfrmEntSal>();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.folio);
        // The cancel acts on the current row, so the test must be on the right one before pressing
        // the button.
        ASSERT_TRUE(w->irA(QStringLiteral("I"), c.folio));
        w->btCancelarClick();
        const QStringList texto = mostrados();
        ASSERT_EQ(texto.size(), 1);
        EXPECT_TRUE(texto.at(0).contains(c.texto)) << texto.at(0).toStdString();
        // These refusals come before any dialog: nobody is asked to authorize or explain a
        // cancellation that cannot be done.
        EXPECT_TRUE(preguntado.isEmpty());
    }
    // The one counted is I1, which was cancelled from the start.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Cancelado = 1")), 1);

    // Level 1 without AutorResCanc types the reason; none typed, it stays active.
    dm->NivelEmpActual = 1;
    ASSERT_TRUE(w->irA(QStringLiteral("I"), 6));
    w->btCancelarClick();
    // Only the reason was asked. `autorizacion` is empty here, so a request for authorization
    // would also have failed the test from inside the callback.
    EXPECT_EQ(preguntado, QStringList{QStringLiteral("motivo")});
    EXPECT_TRUE(mostrados().join(u'|').contains(QStringLiteral("No indicó el Motivo de la Cancelación")));
    EXPECT_FALSE(fila(QStringLiteral("I"), 6)->cancelado);
    motivoTecleado = QStringLiteral("CAPTURA DUPLICADA");
    // The window is still on I6 after the failed attempt, so pressing the button again is enough.
    w->btCancelarClick();
    EXPECT_TRUE(fila(QStringLiteral("I"), 6)->cancelado);
    EXPECT_EQ(fila(QStringLiteral("I"), 6)->motivo, QStringLiteral("CAPTURA DUPLICADA"));
    EXPECT_EQ(w->TextoEstado(), QStringLiteral("CANCELADO"));
}

TEST_F(MovtosCajaTest, QuienDebeAutorizarUnaCancelacion)
{
    // Level 1 has to be authorized only when AutorResCanc is 1, while levels 2 and 3 are also
    // asked with it at 0. In the third case the dialog is accepted, but by a person of level 2,
    // which does not reach: the cancellation is refused as if nobody had authorized it.
    // Authorizers of level 0 or 1 are enough.
    struct Caso
    {
        int nivel;
        int autorResCanc;
        std::optional<int> autorizador; // empty: refused
        bool cancelada;
        QString aviso;
    } casos[] = {
        {1, 1, std::nullopt, false, kNoAutorizadoResponsable},
        {1, 1, 1, true, {}},
        {2, 0, 2, false, "Las Personas con Nivel Cajero\rrequieren Autorización para Cancelar Operaciones."},
        {2, 0, 0, true, {}},
        {3, 0, 1, true, {}},
    };
    auto w = abre<TfrmEntSal>();
    int folio = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(folio + 1);
        registra({{"Folio", ++folio}, {"Tipo", "I"}, {"NumeroDivisa", 0}, {"Fecha", kOperacion}, {"AfectaCaja", true}});
        // The row was written straight to the database with the window already open, so the list
        // has to be read again before irA() can find it.
        w->refresca();
        dm->NivelEmpActual = c.nivel;
        dm->Pref.AutorResCanc = c.autorResCanc;
        // Without an authorizer the dialog answers no, and the level of -1 is never handed over.
        autorizacion = Autorizacion{c.autorizador.has_value(), c.autorizador.value_or(-1), "ERROR DE CAPTURA"};
        // The list of questions keeps growing, so it is emptied to compare those of this case
        // alone.
        preguntado.clear();
        ASSERT_TRUE(w->irA(QStringLiteral("I"), folio));
        w->btCancelarClick();
        // There is no "motivo" after it: the reason comes from the authorization dialog itself,
        // and the text prompt is not used.
        EXPECT_EQ(preguntado, QStringList{QStringLiteral("autoriza:Cancelar una Operación.")});
        EXPECT_EQ(fila(QStringLiteral("I"), folio)->cancelado, c.cancelada);
        const QString mostrado = mostrados().join(u'|');
        if (!c.aviso.isEmpty()) {
            EXPECT_TRUE(mostrado.contains(c.aviso)) << mostrado.toStdString();
        }
        if (c.cancelada) {
            EXPECT_EQ(fila(QStringLiteral("I"), folio)->motivo, QStringLiteral("ERROR DE CAPTURA"));
        }
    }
}

TEST_F(MovtosCajaTest, CadaVentanaListaSoloSusMovimientos)
{
    // I1 pesos through the drawer; I2 pesos of a company's account (not the drawer); I3 dollars;
    // I4 a module's currency; V1 a sale; E1 an exit of the closed day; E2 one of the open day.
    registra({{"Folio", 1}, {"Tipo", "I"}, {"NumeroDivisa", 0}, {"AfectaCaja", true}});
    registra({{"Folio", 2}, {"Tipo", "I"}, {"NumeroDivisa", 0}, {"AfectaCaja", false}});
    registra({{"Folio", 3}, {"Tipo", "I"}, {"NumeroDivisa", 1}});
    registra({{"Folio", 4}, {"Tipo", "I"}, {"NumeroDivisa", 3}});
    registra({{"Folio", 1}, {"Tipo", "V"}, {"NumeroDivisa", 1}});
    registra({{"Folio", 1}, {"Tipo", "E"}, {"NumeroDivisa", 1}, {"Fecha", kCierre}});
    registra({{"Folio", 2}, {"Tipo", "E"}, {"NumeroDivisa", 1}, {"Fecha", kOperacion}});
    struct Caso
    {
        // The two flags tell which window must list the movement. The sale is in neither. The
        // expenses window takes only exits of the open day, so E1 stays out of it, while E2
        // appears in both.
        const char *tipo;
        int folio;
        bool entSal, gastos;
    } casos[] = {{"I", 1, true, false},  {"I", 2, false, false}, {"I", 3, true, false}, {"I", 4, false, false},
                 {"V", 1, false, false}, {"E", 1, true, false},  {"E", 2, true, true}};
    // Opened once the rows exist, so that both lists are read with them in place.
    auto entSal = abre<TfrmEntSal>();
    auto gastos = abre<TfrmGastos>();
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + std::to_string(c.folio));
        // irA() returns false when the list lacks the movement, which makes it the test of what
        // each window shows.
        EXPECT_EQ(entSal->irA(QString::fromLatin1(c.tipo), c.folio), c.entSal);
        EXPECT_EQ(gastos->irA(QString::fromLatin1(c.tipo), c.folio), c.gastos);
    }
}

TEST_F(MovtosCajaTest, UnaEntradaSinCotizacionNoSeGraba)
{
    auto w = abre<TfrmEntSal>();
    captura(*w, QStringLiteral("I"), 1, 100, kOperacion, kConceptoCaja);
    // With an entry there is no stock cost to fall back on, so an empty rate has to stop the
    // apply.
    w->edCotizacion->clear();
    w->btActualizaClick();
    ASSERT_EQ(mostrados().size(), 1);
    EXPECT_TRUE(w->esNueva());
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
    // The folio it drew is not used: the next movement takes it.
    w->edCotizacion->setText(QStringLiteral("17.25"));
    w->btActualizaClick();
    // Folio 1 although the first attempt failed, so a refusal leaves no gap in the numbering.
    const auto f = fila(QStringLiteral("I"), 1);
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->importe, 1725.0, 1e-6);
}

TEST_F(MovtosCajaTest, LaRejillaNombraDivisaYTipoYUnaSalidaDeshabilitaLaCotizacionSinMoverNada)
{
    registra({{"Folio", 3}, {"Tipo", "I"}, {"NumeroDivisa", 1}, {"Cantidad", 100.0}, {"Cotizacion", 17.5}});
    // The name is read from the table, so the grid is compared with whatever name the database
    // holds.
    const QString dolar =
        dm->dbMain().scalar(QStringLiteral("SELECT Divisa FROM tDivisas WHERE NumeroDivisa = 1")).toString();
    auto w = abre<TfrmEntSal>();
    ASSERT_TRUE(w->irA(QStringLiteral("I"), 3));
    // Column 1 must show the currency's name instead of its number, and column 2 the word for the
    // type instead of the letter I.
    const QModelIndex actual = w->grid->currentIndex();
    EXPECT_EQ(actual.siblingAtColumn(1).data().toString(), dolar);
    EXPECT_EQ(actual.siblingAtColumn(2).data().toString(), QStringLiteral("Ingreso"));
    EXPECT_EQ(w->txImporte->text(), QStringLiteral("$ 1,750.00"));

    captura(*w, QStringLiteral("I"), 1, 100);
    w->edCotizacion->setText(QStringLiteral("17.40"));
    w->edCantidad->clear();
    // Typed key by key because keystrokes emit textEdited and setText does not. The amount shown
    // must follow the typing: 1000 at 17.40 is 17,400.00.
    QTest::keyClicks(w->edCantidad, QStringLiteral("1000"));
    EXPECT_EQ(w->txImporte->text(), QStringLiteral("$ 17,400.00"));
    // Positions taken while the type is still an entry, to compare them after the change to an
    // exit.
    const QRect fecha = w->edFecha->geometry(), cantidad = w->edCantidad->geometry();
    // Changing the index from code does not emit activated, which Qt keeps for a choice made by
    // the user, so it is emitted by hand for the window to react.
    const auto eligeTipo = [&](const QString &tipo) {
        ASSERT_TRUE(elige(w->cbTipos, tipo));
        emit w->cbTipos->activated(w->cbTipos->currentIndex());
    };
    eligeTipo(QStringLiteral("E"));
    EXPECT_TRUE(w->edCotizacion->isVisible());
    // The rate stays in view but cannot be typed, since an exit takes it from the stock. Hiding it
    // could shift the fields around it, which the two geometry checks rule out.
    EXPECT_FALSE(w->edCotizacion->isEnabled());
    EXPECT_FALSE(w->txImporte->isEnabled());
    EXPECT_EQ(w->edFecha->geometry(), fecha);
    EXPECT_EQ(w->edCantidad->geometry(), cantidad);
    // Going back to an entry must give the rate and the amount back, or the capture could not be
    // completed.
    eligeTipo(QStringLiteral("I"));
    EXPECT_TRUE(w->edCotizacion->isEnabled());
    EXPECT_TRUE(w->txImporte->isEnabled());
}

} // namespace

namespace {

// Enter walks a new exit from the currency to "Aplica&r", passing over the rate it does not
// take; the caption of the field being typed lights up and goes back to navy; the focused
// button is bold; the navigator's cancel abandons the capture. An expense asks only currency,
// amount and description.
TEST_F(MovtosCajaTest, EnterRecorreLaCapturaHastaAplicarYElNavegadorLaAbandona)
{
    // `recorrido` holds the object names in the order in which they must get the focus.
    // edCotizacion is missing from both walks.
    const struct
    {
        bool gastos;
        QStringList recorrido;
    } casos[] = {
        {false, {"cbDivisas", "cbTipos", "edCantidad", "edFecha", "cbConceptos", "edObservaciones", "btActualiza"}},
        {true, {"cbDivisas", "edCantidad", "edObservaciones", "btActualiza"}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.gastos ? "gastos" : "entradas y salidas");
        std::unique_ptr<VentanaMovtosCaja> w;
        if (c.gastos)
            w = abre<TfrmGastos>();
        else
            w = abre<TfrmEntSal>();
        QApplication::setActiveWindow(w.get());
        // Keyboard focus depends on the window being active, and activation can take a few turns
        // of the event loop, so the test waits for it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->btNuevoClick();
        if (!c.gastos) {
            ASSERT_TRUE(elige(w->cbTipos, QStringLiteral("E")));
            // Tells the window about the type as a user's choice would, so the rate is already
            // disabled when the walk starts.
            emit w->cbTipos->activated(w->cbTipos->currentIndex());
        }
        QStringList visto;
        QLabel *etiquetaDivisa = nullptr;
        for (int i = 0; i < c.recorrido.size(); ++i) {
            QWidget *foco = QApplication::focusWidget();
            ASSERT_NE(foco, nullptr);
            visto << foco->objectName();
            // The currency is the first field with the focus, so its caption must be lit now. The
            // pointer is kept to check after the walk that the caption went back to navy.
            if (i == 0) {
                for (QLabel *l : w->findChildren<QLabel *>())
                    if (l->text() == QStringLiteral("Divisa:"))
                        etiquetaDivisa = l;
                ASSERT_NE(etiquetaDivisa, nullptr);
                EXPECT_EQ(etiquetaDivisa->palette().color(QPalette::WindowText), QColor(255, 255, 0));
            }
            // Enter is not pressed on the last widget: that is the apply button, and the walk must
            // end on it without applying the movement.
            if (i + 1 < c.recorrido.size())
                QTest::keyClick(foco, Qt::Key_Return);
        }
        EXPECT_EQ(visto, c.recorrido);
        // By now the focus is on the button, so the caption of the currency must have lost its
        // yellow.
        EXPECT_EQ(etiquetaDivisa->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        EXPECT_TRUE(w->btActualiza->font().bold());
        EXPECT_FALSE(w->btNuevo->font().bold());

        auto *cancelar = w->findChild<QToolButton *>(QStringLiteral("nbCancel"));
        ASSERT_NE(cancelar, nullptr);
        cancelar->click();
        EXPECT_FALSE(w->esNueva());
        // Leaving the capture puts the focus back on New, ready to start another movement.
        EXPECT_EQ(QApplication::focusWidget(), w->btNuevo);
    }
}

} // namespace
