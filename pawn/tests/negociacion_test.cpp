// Loans against documents: the term rule and the amounts to tenths, the checks before a
// registration, the registration's cash rows and numbering, and the cancellation's refusals,
// with a loan that has payments among them.

#include "pawn/negdocto.h"
#include "pawn/negociacion.h"
#include "shell/tests/catalogo_fixture.h"
#include "till/recibos.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

#include <cstdio>

namespace {

using namespace Negociacion;

// The Friday is the last closed day in the tests with a database, and the Monday is the next
// weekday, still open. The weekend between them tells working days from calendar days.
const QDate kViernes(2026, 12, 11);
const QDate kLunes(2026, 12, 14);

// With these values a term under 24 days pays 1 % a day and one of 24 pays 12 % a month. New loans
// start with a term of 10 days.
Preferencias omision()
{
    Preferencias p;
    p.PzoCheque = 10;
    p.PzoDMCheq = 24;
    p.ComDiaCheq = 1;
    p.ComMenCheq = 12;
    return p;
}

TEST(NegociacionImportes, ElPlazoLaTasaYElValorDelDocumento)
{
    const Preferencias pref = omision();
    // Ten days at 1 % add 100 to 1,000. Twenty-four days at 12 % a month add 9.6 %, 96. For 333.33
    // the interest of 33.333 becomes 33.3, so the document is worth 366.63. Twenty-three days
    // still pay by the day, 230, more than the 24 days cost.
    const struct
    {
        int dias;
        double prestamo, valorTecleado; // valorTecleado 0: the loan is typed
        double prestamoEsperado, valorEsperado;
        bool mensual;
    } casos[] = {
        {10, 1000, 0, 1000, 1100, false},       {24, 1000, 0, 1000, 1096, true},  {10, 0, 1100, 1000, 1100, false},
        {10, 333.33, 0, 333.33, 366.63, false}, {23, 1000, 0, 1000, 1230, false},
    };
    for (const auto &c : casos) {
        Prestamo p = Nuevo(pref, QStringLiteral("CAJ1"), kLunes);
        // The term goes in before the amounts, because it decides between the daily and the
        // monthly rate they are worked out with.
        CambiaPlazo(p, c.dias, pref);
        // The two ways round: a typed value gives the loan back from it (1,100 gives 1,000), and a
        // typed loan gives the value.
        if (c.valorTecleado > 0)
            CambiaValor(p, c.valorTecleado);
        else
            CambiaPrestamo(p, c.prestamo);
        EXPECT_DOUBLE_EQ(p.prestSolic, c.prestamoEsperado) << c.dias << " " << c.prestamo;
        EXPECT_DOUBLE_EQ(p.valorDocto, c.valorEsperado) << c.dias << " " << c.prestamo;
        EXPECT_EQ(p.esMensual, c.mensual) << c.dias;
        EXPECT_DOUBLE_EQ(p.porcComis, c.mensual ? 12 : 1);
    }
}

TEST(NegociacionImportes, ElVencimientoCuentaDiasHabilesDesdeLaFechaDelPrestamo)
{
    Preferencias pref = omision();
    pref.PzoCheque = 5;
    Prestamo p = Nuevo(pref, QStringLiteral("CAJ1"), kViernes);
    // Five working days after a Friday end on the next Friday, seven calendar days later.
    EXPECT_EQ(p.fecVenc, kViernes.addDays(7));
    // A later change of the date alone leaves the due date where it was.
    p.fecha = kLunes;
    EXPECT_EQ(p.fecVenc, kViernes.addDays(7));
    // Entering the term counts again from the date the loan has now: one working day after Monday
    // is Tuesday. Counted from the old Friday it would have been Monday.
    CambiaPlazo(p, 1, pref);
    EXPECT_EQ(p.fecVenc, kLunes.addDays(1));
}

// A loan of the test customer on a document of the test bank, dated the Monday after the close.
Prestamo prestamoDe(const TdmMain &dm, const QString &tipo, double importe)
{
    // Nuevo brings the default term and rate with it, so the loan needs only its customer,
    // document and amount to pass the checks.
    Prestamo p = Nuevo(dm.Pref, dm.ClaveEmpActual, kLunes);
    p.tipoNeg = tipo;
    p.claveCliente = QStringLiteral("00000001");
    p.noDocto = QStringLiteral("CH-123");
    // The bank that SetUp inserts; both processes of the last test use it.
    p.numeroBanco = 3;
    // Called rather than setting the field, so that the value of the document follows: 1,000 at 1
    // % for 10 days gives 1,100.
    CambiaPrestamo(p, importe);
    return p;
}

// The other computer of the test with two processes: the program folder it opens.
const char *const kOtraCaja = "TAVRIN_NEGOCIACION_OTRA_CAJA";

// A database with an operator, a closed Friday and one bank, on which the tests register loans
// dated the following Monday. The helpers build and register a loan, read the cash rows back as
// text, and make the second cash row fail on demand.
class NegociacionTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be looked at here before dm is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->EmpresaActiva = 1;
        dm->ClaveEmpActual = QStringLiteral("CAJ1");
        // Closing the Friday makes that day a refused date and leaves the Monday open.
        dm->FechaUltCierre = kViernes;
        dm->FechaIniOps = QDate(2026, 1, 2);
        dm->Pref = omision();
        inserta(QStringLiteral("tBancos"), {{"NumeroBanco", 3}, {"Banco", "BANCO TRES"}, {"EsBanco", true}});
    }
    Prestamo prestamo(const QString &tipo = QStringLiteral("D"), double importe = 1000)
    {
        return prestamoDe(*dm, tipo, importe);
    }
    // Gives the number the registration wrote into the loan, or 0 when it was not done, so a plain
    // comparison also catches a failure.
    int registra(const QString &tipo = QStringLiteral("D"))
    {
        Prestamo p = prestamo(tipo);
        return Registra(*dm, p, QTime(10, 30)) == Resultado::Hecho ? p.numero : 0;
    }
    QStringList movimientos()
    {
        QStringList m;
        dm->dbMain().forEach(
            QStringLiteral("SELECT Tipo, Folio, NumeroDivisa, ClaveConcepto, Concepto, Cantidad, AfectaCaja, "
                           "Sistema, FolioCompl, TipoCompl, EsCompl, FormaCompl, Observaciones, Cancelado FROM "
                           "tMovtos ORDER BY Tipo, Folio"),
            {}, [&](const QSqlQuery &q) {
                QStringList c;
                // The 14 is the number of columns in the SELECT and 5 is the position of Cantidad;
                // both change if the column list does. The amount is written with two decimals so
                // that it compares as fixed text.
                for (int i = 0; i < 14; ++i)
                    c << (i == 5 ? QString::number(q.value(i).toDouble(), 'f', 2) : q.value(i).toString());
                m << c.join(u'|');
            });
        return m;
    }
    void fallaEntradas(bool pon)
    {
        const bool pg = esPostgres();
        if (!pon) {
            // PostgreSQL names the table when dropping a trigger; SQLite does not accept that
            // form.
            dm->dbMain().exec(pg ? QStringLiteral("DROP TRIGGER falla_entrada ON tMovtos")
                                 : QStringLiteral("DROP TRIGGER falla_entrada"));
            // Dropped after the trigger, because PostgreSQL refuses to drop a function that a
            // trigger still uses.
            if (pg)
                dm->dbMain().exec(QStringLiteral("DROP FUNCTION falla_entrada()"));
        } else if (pg) {
            // A PostgreSQL trigger can only call a function, so the function is created first.
            // SQLite carries the RAISE in the body of the trigger itself.
            dm->dbMain().exec(QStringLiteral("CREATE OR REPLACE FUNCTION falla_entrada() RETURNS trigger AS $$ BEGIN "
                                             "RAISE EXCEPTION 'falla'; END $$ LANGUAGE plpgsql"));
            dm->dbMain().exec(QStringLiteral("CREATE TRIGGER falla_entrada BEFORE INSERT ON tMovtos FOR EACH ROW WHEN "
                                             "(NEW.Tipo = 'I') EXECUTE FUNCTION falla_entrada()"));
        } else {
            dm->dbMain().exec(QStringLiteral("CREATE TRIGGER falla_entrada BEFORE INSERT ON tMovtos WHEN NEW.Tipo = "
                                             "'I' BEGIN SELECT RAISE(ABORT, 'falla'); END"));
        }
    }
};

// Each case spoils one field of a loan that is otherwise valid and names both the message and the
// control it points to. A document number made of blanks counts as missing.
TEST_F(NegociacionTest, LosRechazosAntesDeRegistrarEnSuOrden)
{
    const struct
    {
        // Works on a new loan in each turn of the loop, so changes do not add up. January 1 is
        // before the start of operations and also before the last close; its message shows that
        // the start of operations is checked first.
        std::function<void(Prestamo &)> cambia;
        const char *texto, *control;
    } casos[] = {
        {[](Prestamo &p) { p.claveCliente.clear(); }, "Debe dar el Usuario.", "edBuscaUsr"},
        {[](Prestamo &p) { p.prestSolic = 0; }, "Debe indicar el Importe del Prestamo solicitado.", "edPrestSolic"},
        {[](Prestamo &p) { p.porcComis = 0; }, "Debe indicar el Porcentaje de Comisión.", "edPorcComis"},
        {[](Prestamo &p) { p.diasPlazo = 0; }, "Debe dar los Días de Plazo.", "edDiasPlazo"},
        {[](Prestamo &p) { p.noDocto = QStringLiteral("  "); }, "Debe dar el Número del Documento.", "edNoDocto"},
        {[](Prestamo &p) { p.valorDocto = 0; }, "Debe indicar el Valor del Documento.", "edValorDocto"},
        {[](Prestamo &p) { p.numeroBanco = 0; }, "Debe indicar el Banco del Documento.", "cbBancos"},
        {[](Prestamo &p) { p.fecha = QDate(2026, 1, 1); },
         "No es posible registrar información con Fecha\ranterior al Día de Inicio de Operaciones (02/01/2026).",
         "edFecha"},
        {[](Prestamo &p) { p.fecha = kViernes; }, "No es posible registrar Información en un día ya cerrado.",
         "edFecha"},
    };
    for (const auto &c : casos) {
        Prestamo p = prestamo();
        c.cambia(p);
        const auto r = ValidaDatos(*dm, p);
        // Stops here when there is no refusal, because the next lines read through the optional.
        ASSERT_TRUE(r.has_value()) << c.texto;
        EXPECT_EQ(r->texto, QString::fromUtf8(c.texto));
        EXPECT_EQ(r->control, QLatin1String(c.control));
    }
    // The customer is checked before anything else.
    Prestamo p = prestamo();
    p.claveCliente.clear();
    p.prestSolic = 0;
    EXPECT_EQ(ValidaDatos(*dm, p)->control, QStringLiteral("edBuscaUsr"));
    // The counterpart of the cases above: the untouched loan passes, so each refusal came from the
    // one field changed.
    EXPECT_FALSE(ValidaDatos(*dm, prestamo()).has_value());
}

// Registering D, R and D gives 1, 1 and 2: each kind has its own numbering, while the folio of the
// cash row runs on across kinds.
TEST_F(NegociacionTest, RegistrarEscribeLaSalidaYSuComplementoEnlazadosYNumeraPorTipo)
{
    EXPECT_EQ(registra(QStringLiteral("D")), 1);
    EXPECT_EQ(registra(QStringLiteral("R")), 1);
    EXPECT_EQ(registra(QStringLiteral("D")), 2);
    const auto p = Lee(*dm, QStringLiteral("R"), 1);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->status, Impreso);
    EXPECT_DOUBLE_EQ(p->saldoCapital, 1000);
    EXPECT_EQ(p->fecIniPlazo, kLunes);
    // The R loan is number 1 of its kind but the second registration, hence folio 2.
    EXPECT_EQ(p->folio, 2);
    const QStringList m = movimientos();
    ASSERT_EQ(m.size(), 6);
    // This row affects cash in currency 0, and its FolioCompl and TipoCompl point to I 1. Row 3 is
    // that I 1: same amount, currency 6, no effect on cash, and pointing back to E 1.
    EXPECT_EQ(m.at(0), QStringLiteral("E|1|0|10008|Negociaciones|1000.00|1|1|1|I|1|F|Negociación de Docto. No.: "
                                      "CH-123|0"));
    EXPECT_EQ(m.at(3), QStringLiteral("I|1|6|10008|Negociaciones|1000.00|0|0|1|E|0|F|Negociación de Docto. No.: "
                                      "CH-123|0"));
    EXPECT_EQ(FilaComprobante(*dm, QStringLiteral("D"), 2).value(QStringLiteral("Banco")).toString(),
              QStringLiteral("BANCO TRES"));
}

TEST_F(NegociacionTest, UnaEntradaQueNoSeGrabaNoDejaNada)
{
    fallaEntradas(true);
    Prestamo p = prestamo();
    EXPECT_EQ(Registra(*dm, p, QTime(10, 30)), Resultado::Falla);
    fallaEntradas(false);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tCheqNeg")), 0);
    // The failed attempt did not use up a number: the first loan that succeeds is number 1.
    EXPECT_EQ(registra(), 1);
}

TEST_F(NegociacionTest, LaCancelacionRehusaEnSuOrdenYMarcaSusDosMovimientos)
{
    const int n = registra();
    auto p = *Lee(*dm, QStringLiteral("D"), n);
    const struct
    {
        int status;
        const char *texto;
    } estados[] = {
        {Cancelado, "La operación ya esta Cancelada."},
        {Pendiente, "No es posible cancelar un Prestamo Pendiente de Impresión."},
        {Pagado, "No es posible cancelar un Prestamo Pagado."},
        {Vencido, "No es posible cancelar un Prestamo Vencido."},
        {7, "No es posible cancelar un Prestamo"},
    };
    for (const auto &e : estados) {
        // Only the copy in memory changes, so the review judges the status of the loan it is
        // handed. Status 7 matches none of the named ones and gets the general message.
        Prestamo otro = p;
        otro.status = e.status;
        EXPECT_EQ(*RevisaCancelacion(*dm, otro), QString::fromUtf8(e.texto));
    }
    Prestamo cerrado = p;
    // The Friday is the last closed day, so a loan of that date can no longer be cancelled.
    cerrado.fecha = kViernes;
    EXPECT_TRUE(RevisaCancelacion(*dm, cerrado)->startsWith(u"No es posible Cancelar Prestamos que\rpertenecen"));

    // A payment keeps the loan from being cancelled; a cancelled one does not.
    inserta(QStringLiteral("tPagCheqNeg"),
            {{"NumEmp", 1}, {"TipoNeg", "D"}, {"Posicion", 1}, {"Numero", n}, {"Cancelado", false}});
    EXPECT_EQ(*RevisaCancelacion(*dm, p), QStringLiteral("No es posible Cancelar un Prestamo que tiene Pagos"));
    // Cancela makes its own check of the payments, so a caller that skips the review still cannot
    // cancel the loan.
    EXPECT_EQ(Cancela(*dm, QStringLiteral("D"), n), Resultado::Falla);
    // Cancelling the payment, without deleting it, is enough to free the loan.
    dm->dbMain().exec(QStringLiteral("UPDATE tPagCheqNeg SET Cancelado = ?"), {true});
    EXPECT_FALSE(RevisaCancelacion(*dm, p).has_value());
    ASSERT_EQ(Cancela(*dm, QStringLiteral("D"), n), Resultado::Hecho);
    EXPECT_EQ(Lee(*dm, QStringLiteral("D"), n)->status, Cancelado);
    // Both halves of the pair are marked; leaving one would unbalance the link between them.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Cancelado = ?"), {true}), 2);
    // A second cancellation fails, since the stored status is now Cancelado.
    EXPECT_EQ(Cancela(*dm, QStringLiteral("D"), n), Resultado::Falla);
}

TEST_F(NegociacionTest, LaBusquedaPorFolio)
{
    registra();
    EXPECT_EQ(Busca(*dm, QStringLiteral("1"), QStringLiteral("D")).prestamo->numero, 1);
    EXPECT_EQ(Busca(*dm, QStringLiteral("x1"), QStringLiteral("D")).rechazo,
              QStringLiteral("Debe escribir un Número para buscar una Negociación."));
    // Number 1 exists as D but not as R: the search stays within the kind asked for.
    EXPECT_EQ(Busca(*dm, QStringLiteral("1"), QStringLiteral("R")).rechazo,
              QStringLiteral("La Negociación No.: 1\r de Documento Retenido\rno se encuentra."));
    // A blank text gives neither a loan nor a refusal, so callers must allow for both being empty.
    const Busqueda vacia = Busca(*dm, QStringLiteral(" "), QStringLiteral("D"));
    EXPECT_FALSE(vacia.prestamo.has_value());
    EXPECT_TRUE(vacia.rechazo.isEmpty());
}

TEST_F(NegociacionTest, ElComprobanteLlevaElPrestamoConLetra)
{
    copiaFormato(QStringLiteral("CHNEG102.RPT"));
    ImpresoraRecibos impresora;
    impresora.archivoPdf = carpeta.archivo(QStringLiteral("negociacion.pdf"));
    DataMain::instalaImpresionRecibos(&impresora);
    dm->DescCortaMN = QStringLiteral("Pesos");
    dm->SimboloMN = QStringLiteral("MXN");
    const int n = registra();
    // The words are checked by themselves first, so that a failure in the PDF below points to the
    // layout or the printing.
    EXPECT_EQ(CantLetra(*dm, 1000), QStringLiteral("MIL PESOS 00/100 M.N."));
    EXPECT_TRUE(ImprimeComprobante(*dm, QStringLiteral("D"), n));
    DataMain::instalaImpresionRecibos(nullptr);
    const QString texto = textoPdf(impresora.archivoPdf).simplified();
    // 1,000.00 is the loan and 1,100.00 the value of the document, with ten days at 1 % added.
    for (const char *parte : {"CH-123", "BANCO TRES", "$1,100.00", "$1,000.00", "MIL PESOS 00/100 M.N.", "Negociado"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(parte))) << parte << "\n" << texto.toStdString();
}

TEST_F(NegociacionTest, LaVentanaRegistraPreguntaAntesDeReimprimirYCancela)
{
    dm->Pref.EmpenosArranque = 1; // nothing printed: a beep
    // Takes the place of the customer search, so no second window opens. It also checks what the
    // window passes on: the typed text and level 1.
    TfrmNegDocto::buscaUsuario() = [](QWidget *, const QString &texto, int nivel) {
        EXPECT_EQ(texto, QStringLiteral("PEREZ"));
        EXPECT_EQ(nivel, 1);
        return QStringLiteral("00000001");
    };
    TfrmNegDocto w;
    // The window lives on the stack, so Qt must not delete it when it closes.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    w.btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No existen Prestamos para Imprimir."));
    w.btNuevoClick();
    ASSERT_TRUE(w.Insertando());
    EXPECT_TRUE(w.pnDatos->isEnabled());
    w.edFecha->setText(QStringLiteral("14/12/2026"));
    // setText does not emit editingFinished, so the signal is sent by hand for the window to take
    // the date in. The amount below needs the same.
    emit w.edFecha->editingFinished();
    w.edBuscaUsr->setText(QStringLiteral("PEREZ"));
    w.btBuscaUsrClick();
    w.edPrestSolic->setText(QStringLiteral("1000"));
    emit w.edPrestSolic->editingFinished();
    // Real key presses, because setText does not emit textEdited as typing does.
    QTest::keyClicks(w.edNoDocto, QStringLiteral("CH-1"));
    // Chosen by the bank's number held as item data, so the order of the list does not matter.
    w.cbBancos->setCurrentIndex(w.cbBancos->findData(3));
    EXPECT_EQ(w.edValorDocto->text(), QStringLiteral("1,100.00"));
    // The due date still counts from the current date, with which the loan was opened. Changing
    // the date alone does not move it, the same rule as in
    // ElVencimientoCuentaDiasHabilesDesdeLaFechaDelPrestamo.
    EXPECT_EQ(w.txFecVenc->text(), TdmMain::SumaDiasHabiles(10, QDate::currentDate()).toString("dd/MM/yyyy"));

    // The answer has to be waiting before the click, since the question comes up inside it.
    dialogos.esperaConfirma(true, QStringLiteral("Se generará una Salida de Caja por $1,000.00"));
    // For a loan not yet registered, this button writes it to the database along with its two cash
    // rows; once registered, the same button asks about a reprint.
    w.btImprimirClick();
    EXPECT_FALSE(w.Insertando());
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Se generó correctamente la Salida de Caja."));
    EXPECT_EQ(w.txStatus->text(), QStringLiteral("IMPRESO"));
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 2);
    EXPECT_EQ(Lee(*dm, QStringLiteral("D"), 1)->noDocto, QStringLiteral("CH-1"));

    // Answering no leaves the loan as it was, ready for the cancellation that follows.
    dialogos.esperaConfirma(false, QStringLiteral("El Prestamo con el Folio: 1\rya fué impreso,"));
    w.btImprimirClick();
    dialogos.esperaConfirma(true,
                            QStringLiteral("¿Está seguro de querer CANCELAR el Prestamo No.: 1 ?\rdel Usuario: "));
    w.btCancelarClick();
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("El Prestamo y la Operación en Caja han sido cancelados correctamente."));
    EXPECT_EQ(w.txStatus->text(), QStringLiteral("CANCELADO"));
    w.btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("No es posible imprimir un Prestamo cancelado."));
    // A cashier's cancellation needs a supervisor's authorization.
    dm->NivelEmpActual = 2;
    w.btCancelarClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("La operación ya esta Cancelada."));
}

// Two computers register a loan of the same kind at the same moment: each gets its own number
// and its own pair of cash rows.
TEST_F(NegociacionTest, DosComputadorasRegistranALaVezYCadaUnaLlevaSuNumero)
{
    QProcess otra;
    QByteArray salida;
    // Returns once the other process has written "lista", that is, with its program folder open
    // and its loan prepared.
    ASSERT_TRUE(
        dmtest::otroProceso(otra, kOtraCaja, programa(), "NegociacionOtraCaja.RegistraAlOirSigue", "lista", salida));
    // This line releases the other process, and this one registers right after, so that the two
    // registrations overlap as far as possible.
    otra.write("sigue\n");
    otra.closeWriteChannel();
    const int mio = registra();
    ASSERT_TRUE(otra.waitForFinished(120000));
    // Appended because the start of the output was already read while waiting for "lista".
    salida += otra.readAllStandardOutput();
    ASSERT_EQ(otra.exitCode(), 0) << salida.toStdString();
    // The 7 is the length of "numero " with its blank; the number runs to the end of that line.
    const int suyo = salida.mid(salida.indexOf("numero ") + 7).split('\n').value(0).toInt();
    // Either process may win, so the numbers are compared as a set: 1 and 2, without a repeat or a
    // gap.
    EXPECT_EQ(QSet<int>({mio, suyo}), QSet<int>({1, 2})) << salida.toStdString();
    for (const int n : {1, 2}) {
        const auto p = Lee(*dm, QStringLiteral("D"), n);
        ASSERT_TRUE(p.has_value()) << n;
        // One E row per loan, found by the loan's own folio and linked to its complement.
        EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Folio = ? AND Tipo = 'E' AND FolioCompl > 0"),
                         {p->folio}),
                  1)
            << n;
    }
    // Two loans with two rows each; a fifth row would mean that something was written twice.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 4);
}

} // namespace

// The other computer of the test above: it opens the same program folder, says it is ready,
// and registers its loan when it reads a line.
TEST(NegociacionOtraCaja, RegistraAlOirSigue)
{
    // The parent passes the program folder in this variable. In an ordinary run it is empty and
    // the test is skipped, because nobody would write the line it waits for.
    const QString carpeta = qEnvironmentVariable(kOtraCaja);
    if (carpeta.isEmpty())
        GTEST_SKIP() << "only as the child of DosComputadorasRegistranALaVezYCadaUnaLlevaSuNumero";
    ScriptedDialogs dialogos;
    ScopedDialogService servicio(dialogos);
    TdmMain dm;
    ASSERT_TRUE(dmtest::arrancaOtraComputadora(dm, carpeta, dialogos));
    // The session is set up by hand, since there is no fixture here. It has its own operator and
    // computer name, with the same close and preferences as the parent.
    dm.EmpresaActiva = 1;
    dm.ClaveEmpActual = QStringLiteral("CAJ2");
    dm.NombreComputadora = QStringLiteral("CAJA2");
    dm.FechaUltCierre = kViernes;
    dm.Pref = omision();
    dm.LeeDivisaMN();
    // Prepared before announcing readiness, so that only the registration is left to do after the
    // signal.
    Prestamo p = prestamoDe(dm, QStringLiteral("D"), 500);
    std::fputs("lista\n", stdout);
    // Output to a pipe is buffered; without the flush the parent would go on waiting for "lista".
    std::fflush(stdout);
    char linea[16];
    // Blocks until the parent writes its line.
    ASSERT_TRUE(std::fgets(linea, sizeof linea, stdin));
    ASSERT_EQ(Registra(dm, p, QTime(10, 31)), Resultado::Hecho) << dialogos.textos().join(u'|').toStdString();
    // The parent looks for this exact word and blank before the number, so both sides change
    // together.
    std::printf("numero %d\n", p.numero);
    std::fflush(stdout);
    // The global pointer is cleared while dm still exists, so it does not outlive the object.
    setDmMain(nullptr);
}
