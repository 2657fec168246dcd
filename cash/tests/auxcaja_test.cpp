// The cashier's physical count: the denominations it walks, the bulk delete, the printed count
// beside the system's cut, and the definitive cut that locks a cashier until level 0 releases it.

#include "efectivo_fixture.h"

#include "cash/auxcaja.h"
#include "cash/auxiliarcaja.h"
#include "cash/entsal.h"
#include "core/db/dataset.h"
#include "core/db/lease.h"
#include "core/operacionesperiodo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace efectivotest;

// Adds to the common fixture a small dollar catalogue, two people and a window already loaded for
// the operation day. The expected figures in the tests come from this data.
class AuxCajaTest : public EfectivoTest
{
protected:
    void SetUp() override
    {
        EfectivoTest::SetUp();
        // A skip or a fatal failure in the base SetUp only leaves that function, so it has to be
        // checked here before using a database that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Dollar denominations 1, 2 and 4: number 3 was taken out of the catalogue.
        for (const auto &[numero, valor, paquete] : std::initializer_list<std::tuple<int, double, bool>>{
                 {1, 100.0, false}, {2, 50.0, false}, {4, 1000.0, true}})
            inserta(QStringLiteral("tDenomin"),
                    {{"NumeroDivisa", 1}, {"NumDenomin", numero}, {"Denominacion", valor}, {"Paquete", paquete}});
        // The apostrophes in the key, the name and the company are deliberate data: a value pasted
        // into a statement without binding or escaping would break it.
        persona(QStringLiteral("K'O"), QStringLiteral("ANA O'HARA"), 2);
        persona(QStringLiteral("JEFE"), QStringLiteral("RESPONSABLE"), 1);
        dm->NombreEmpresaActiva = QStringLiteral("CAMBIOS D'LEÓN");
        dm->FechaTrabajo = kOperacion;
        pdf = carpeta.archivo(QStringLiteral("auxiliar.pdf"));
    }

    // Makes K'O the current person, with level 2. The tests call it before opening the window, so
    // the counts and the cut belong to this cashier.
    void cajero()
    {
        dm->ClaveEmpActual = QStringLiteral("K'O");
        dm->NombreEmpActual = QStringLiteral("ANA O'HARA");
        dm->NivelEmpActual = 2;
    }

    std::unique_ptr<TfrmAuxCaja> ventana()
    {
        auto w = std::make_unique<TfrmAuxCaja>();
        // The unique_ptr owns the window; if closing it also deleted it, the pointer would delete
        // it a second time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->archivoPdf = pdf;
        w->preguntas = preguntas();
        w->show();
        // Date and currency are set before CargaAuxiliar is called, so the load works with both.
        w->edFecha->setText(kOperacion.toString(QStringLiteral("dd/MM/yyyy")));
        EXPECT_TRUE(elige(w->cbDivisas, 1));
        w->CargaAuxiliar();
        return w;
    }

    // Counts `cantidad` of the row being added and appends the next one.
    static void anota(TfrmAuxCaja &w, const QString &cantidad)
    {
        w.edCantidad->setText(cantidad);
        // The Return key is sent as a real event, so the test passes through the window's own key
        // handling instead of calling a method directly.
        QTest::keyClick(w.edCantidad, Qt::Key_Return);
    }

    // Each row reads as denomination number, "x" and count, so "1x10" is ten pieces of
    // denomination 1. No currency filter is applied: the tests count in one currency only.
    QStringList conteo()
    {
        QStringList r;
        dm->dbMain().forEach(
            QStringLiteral("SELECT NumDenomin, Cantidad FROM tAuxCaja ORDER BY NumDenomin"), {},
            [&](const QSqlQuery &q) { r << q.value(0).toString() + QLatin1Char('x') + q.value(1).toString(); });
        return r;
    }

    // True only with all three buttons enabled, so an EXPECT_FALSE on it passes as soon as one of
    // them is disabled.
    static bool graba(const TfrmAuxCaja &w)
    {
        return w.btNuevo->isEnabled() && w.btActualiza->isEnabled() && w.btBorrar->isEnabled();
    }

    QString pdf;
};

TEST_F(AuxCajaTest, ElConteoSeDetieneEnElPrimerHuecoYSoloSeBorraTodo)
{
    cajero();
    auto w = ventana();
    w->btNuevoClick();
    // The first entry goes to denomination 1 and moves on to 2, the second goes to 2. The next
    // number would be 3, which is not in the catalogue, so no new row is opened even though 4
    // exists.
    anota(*w, QStringLiteral("10"));
    anota(*w, QStringLiteral("5"));
    EXPECT_FALSE(w->tAuxCaja()->state() == db::Dataset::State::Insert) << "no denomination 3";
    // Asking for a new row explicitly does not jump over the gap either: the count stays at two
    // rows and the next number is still 3.
    w->btNuevoClick();
    EXPECT_EQ(conteo(), (QStringList{"1x10", "2x5"}));
    EXPECT_EQ(w->siguienteDenominacion(), 3);
    EXPECT_EQ(bitacora().size(), 2);

    // A single row is never deleted; the bulk delete takes the currency's count.
    w->tAuxCaja()->first();
    // The refusal arrives as an exception, and the count checked after it shows that the row is
    // still there.
    EXPECT_THROW(w->tAuxCaja()->remove(), TdmMain::Abortado);
    EXPECT_EQ(conteo().size(), 2);
    w->btBorrarClick();
    EXPECT_TRUE(conteo().isEmpty());
    EXPECT_EQ(w->siguienteDenominacion(), 1);
    // Two entries from the rows added and two more from the rows deleted: the bulk delete is
    // journalled row by row.
    EXPECT_EQ(bitacora().size(), 4);
    // Deleting again with nothing counted must do no harm: the count can start over from
    // denomination 1.
    w->btBorrarClick();
    w->btNuevoClick();
    anota(*w, QStringLiteral("3"));
    EXPECT_EQ(conteo(), QStringList{"1x3"});
}

// The printed count beside the system's cut; with the definitive cut the cashier is locked
// here and in the other recording windows until a person of level 0 releases it.
TEST_F(AuxCajaTest, ElCorteDefinitivoBloqueaHastaQueAccesoTotalLoLibera)
{
    copiaFormato(QStringLiteral("AuxCaja.Rpt"));
    dm->Pref.CorteDefinitivo = 1;
    dm->Pref.ShowCorte = 1;
    dm->Pref.PausaShowRpt = 0;
    // A deposit of 1,050 received by K'O is what the system's cut should show. Ten notes of 100
    // make 1,000, so the printed difference is 1,000 - 1,050 = -50.
    inserta(QStringLiteral("tDotsRets"), {{"NumEmp", 1},
                                          {"Tipo", "D"},
                                          {"Folio", 1},
                                          {"NumeroDivisa", 1},
                                          {"Fecha", kOperacion},
                                          {"Cantidad", 1050.0},
                                          {"ClaveEmp", "ADMIN"},
                                          {"EmpRecibe", "K'O"},
                                          {"Cancelado", false}});
    cajero();
    auto w = ventana();
    EXPECT_TRUE(w->btLiberar->isVisible());
    EXPECT_EQ(w->btImprimir->text(), QStringLiteral("&Imprimir"));
    w->btNuevoClick();
    anota(*w, QStringLiteral("10"));
    // A fatal assertion, because the lock checked after printing means something only if the
    // buttons were enabled before it.
    ASSERT_TRUE(graba(*w));

    w->btImprimirClick();
    const QString texto = textoPdf(pdf).simplified();
    for (const QString &p : {QStringLiteral("AUXILIAR DEL CAJERO: ANA O'HARA DEL DIA 05/03/2024"),
                             QStringLiteral("CAMBIOS D'LEÓN"), QStringLiteral("Billete de 100.00 10 100.00 1,000.00"),
                             QStringLiteral("Corte del Sistema: 1,050.00"), QStringLiteral("Diferencia: -50.00")})
        EXPECT_TRUE(texto.contains(p)) << p.toStdString() << "\n" << texto.toStdString();
    // One row was counted, so exactly one carries the mark that printing the definitive cut
    // leaves.
    EXPECT_EQ(cuenta(QStringLiteral("tAuxCaja"), QStringLiteral("Impreso = 1")), 1);
    EXPECT_FALSE(graba(*w));
    // Opened after the cut, so this window has to find the lock in the stored data and not in the
    // state of the other one.
    TfrmEntSal entradas;
    entradas.show();
    EXPECT_FALSE(entradas.btNuevo->isEnabled());

    // A release authorized by level 1 is refused; one by level 0 gives the buttons back.
    autorizacion = Autorizacion{true, 1, {}};
    // The authorization itself is granted but with level 1, so the refusal comes from the level
    // and the lock stays.
    w->btLiberarClick();
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("Aviso de Control Interno\r\r") + AuxiliarCaja::SoloAccesoTotal());
    EXPECT_FALSE(graba(*w));
    autorizacion = Autorizacion{true, 0, {}};
    w->btLiberarClick();
    EXPECT_TRUE(graba(*w));
    // Two identical entries: the permission was asked for once per click, also on the attempt that
    // was refused.
    EXPECT_EQ(preguntado, QStringList(2, QStringLiteral("autoriza:Liberar Corte.")));
    // Releasing removes the mark from the stored count, besides enabling the buttons.
    EXPECT_EQ(cuenta(QStringLiteral("tAuxCaja"), QStringLiteral("Impreso = 1")), 0);
}

TEST_F(AuxCajaTest, SinCorteSoloLoContadoYSinConteoNadaSeMarca)
{
    copiaFormato(QStringLiteral("AuxCaja.Rpt"));
    dm->Pref.ShowCorte = 0;
    dm->Pref.PausaShowRpt = 0;
    // A sale that affects the cashier's cash exists on the day, so the checks below can tell that
    // it is left out when ShowCorte is 0.
    registra({{"Tipo", "V"}, {"Fecha", kOperacion}, {"ClaveEmp", "K'O"}, {"AfectaCaja", true}});
    cajero();
    auto w = ventana();
    w->btImprimirClick();
    // The sale alone does not make a report: without a count the window gives this notice and no
    // file is created.
    EXPECT_EQ(
        dialogos.mensajes().last(),
        QStringLiteral("No se encuentran registros en el Auxiliar\rdel día: 05/03/2024\rdel Empleado: ANA O'HARA"));
    EXPECT_FALSE(QFile::exists(pdf));

    w->btNuevoClick();
    anota(*w, QStringLiteral("2"));
    w->btImprimirClick();
    // The work table holds just the counted row, of type 'A'. Two notes of 100 give the 200.00
    // looked for in the text, and the sale adds no row.
    EXPECT_EQ(cuenta(QStringLiteral("tTempMovtos")), 1);
    EXPECT_EQ(cuenta(QStringLiteral("tTempMovtos"), QStringLiteral("Tipo <> 'A'")), 0);
    const QString texto = textoPdf(pdf).simplified();
    EXPECT_TRUE(texto.contains(QStringLiteral("Billete de 100.00 2 100.00 200.00"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("Corte del Sistema"))) << texto.toStdString();

    // Another computer's report: nothing printed, nothing marked.
    QFile::remove(pdf);
    // Clears any mark left by the printing above, so that the zero at the end speaks for the
    // refused attempt alone.
    dm->dbMain().exec(QStringLiteral("UPDATE tAuxCaja SET Impreso = ?"), {db::toStorageUntyped(false)});
    // Holds the work table in the name of another computer, which makes the window's own attempt
    // find it busy. The earlier PDF was removed so that its absence can be checked.
    db::ExclusiveLease otra(dm->dbMain(), QStringLiteral("tTempMovtos"), QStringLiteral("CAJA2"));
    ASSERT_TRUE(otra.acquire());
    w->btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), DataMain::MensajeTablaOcupada);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(cuenta(QStringLiteral("tAuxCaja"), QStringLiteral("Impreso = 1")), 0);
}

// Leaving the date: a day before the start of operations is refused, a non-working day becomes
// the next working one, and a changed day loads its own count.
TEST_F(AuxCajaTest, LaFechaDelConteo)
{
    cajero();
    auto w = ventana();
    w->btNuevoClick();
    anota(*w, QStringLiteral("4"));
    // One day before the start of operations, 01/03/2024, which is the nearest date that has to be
    // refused.
    w->edFecha->setText(QStringLiteral("29/02/2024"));
    EXPECT_FALSE(w->edFechaExit());
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible registrar información con Fecha\ranterior "
                                                         "al Día de Inicio de Operaciones (01/03/2024)."));
    // A Sunday is accepted but replaced: edFechaExit answers true and leaves Monday 11/03/2024 in
    // the field.
    w->edFecha->setText(QStringLiteral("10/03/2024"));
    EXPECT_TRUE(w->edFechaExit());
    EXPECT_TRUE(dialogos.mensajes().last().startsWith(
        QStringLiteral("La fecha seleccionada es un día no laborable,\r\rDomingo")));
    EXPECT_EQ(w->edFecha->text(), QStringLiteral("11/03/2024"));
    // The four notes were counted on the operation day, so an empty count here shows that the new
    // date was loaded and the old rows were not carried over.
    EXPECT_TRUE(w->tAuxCaja()->isEmpty());
    EXPECT_EQ(w->siguienteDenominacion(), 1);
}

// A mark that could not be written is told, never taken as done.
TEST_F(AuxCajaTest, UnaMarcaFallidaSeMuestra)
{
    // Renaming the table makes the marking statement fail with a real database error. The name is
    // restored before the checks, since the last one needs the table again.
    dm->dbMain().exec(QStringLiteral("ALTER TABLE tAuxCaja RENAME TO tAuxCajaAparte"));
    EXPECT_FALSE(AuxiliarCaja::MarcaImpreso(*dm, QStringLiteral("K'O"), kOperacion, true));
    dm->dbMain().exec(QStringLiteral("ALTER TABLE tAuxCajaAparte RENAME TO tAuxCaja"));
    // Fatal when the number differs, because first() on an empty list is not allowed.
    ASSERT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_TRUE(dialogos.mensajes().first().contains(QStringLiteral("tAuxCaja")))
        << dialogos.mensajes().first().toStdString();
    // With the table back the same call succeeds, although this test counted nothing beforehand:
    // the answer tells whether the statement ran, not whether it found rows.
    EXPECT_TRUE(AuxiliarCaja::MarcaImpreso(*dm, QStringLiteral("K'O"), kOperacion, true));
}

} // namespace
