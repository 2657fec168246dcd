// The statements of the customers' accounts and their monthly close: the opening balance from
// the earliest monthly balance, the entries that count, the month each close covers, the
// balance carried, the reversal month by month, and the close that fails without leaving
// anything half done. The layouts are read back from their PDF.

#include "efectivo_fixture.h"

#include "cash/cierreclientes.h"
#include "cash/cierreclte.h"
#include "cash/cuentasclientes.h"
#include "cash/estadosclientes.h"
#include "cash/repecclte.h"
#include "cash/revcierreclte.h"
#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "dayclose/reportesdia.h"
#include "till/recibos.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>

namespace {

using namespace efectivotest;

// Both keys have eight characters and differ in the last one, so ANA comes before BETO in key
// order. The last three digits go into the Ident that the PDFs print.
const QString kAna = QStringLiteral("00000101");
const QString kBeto = QStringLiteral("00000102");

// Each test starts with two customers, ANA and BETO, who have no entries and no balances. The
// helpers write and read the tables directly, so what a test expects does not pass through the
// statement and close classes it checks.
class CierreClientesTest : public EfectivoTest
{
protected:
    void SetUp() override
    {
        EfectivoTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, not from
        // this one. Without this check the inserts below would run on a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const auto &[clave, nombre] : {std::pair{kAna, "ANA"}, std::pair{kBeto, "BETO"}})
            usuario(clave, QString::fromLatin1(nombre));
    }

    // Adds a customer with the surname RUIZ and completes the row with what the tests look for.
    // The 7 in NumeroDivisa is what the group test finds as the basic group, and key 00000101 gets
    // Ident ID101, printed as "(ID101) ANA RUIZ".
    void usuario(const QString &clave, const QString &nombre)
    {
        cliente(clave, nombre, QStringLiteral("RUIZ"));
        dm->dbMain().exec(QStringLiteral("UPDATE tCliente SET IncEnEdoCta = ?, NumeroDivisa = 7, Ident = ? WHERE "
                                         "ClaveCliente = ?"),
                          {true, QStringLiteral("ID") + clave.right(3), clave});
    }
    void entrada(const QString &clave, int folio, const QString &tipo, double cantidad, const QDate &fecha,
                 bool cancelado = false, bool aplicado = true)
    {
        inserta(QStringLiteral("tIngEgrCltes"), {{"NumEmp", 1},
                                                 {"ClaveCliente", clave},
                                                 {"Folio", folio},
                                                 {"Tipo", tipo},
                                                 {"Fecha", fecha},
                                                 {"Cantidad", cantidad},
                                                 {"Cotizacion", 1.0},
                                                 {"Concepto", QStringLiteral("MOVIMIENTO ") + QString::number(folio)},
                                                 {"Cancelado", cancelado},
                                                 {"Aplicado", aplicado},
                                                 {"Procesado", false},
                                                 {"Sistema", false}});
    }
    // Stores the balance of a closed month under the month's last day. A negative amount is what
    // the customer owes.
    void saldo(const QString &clave, const QDate &fecha, double importe)
    {
        inserta(QStringLiteral("tSalCltes"),
                {{"NumEmp", 1}, {"ClaveCliente", clave}, {"FecUltDiaMesCierre", fecha}, {"Saldo", importe}});
    }
    QVariant valor(const QString &sql, const QVariantList &params = {}) { return dm->dbMain().scalar(sql, params); }
    double saldoDe(const QString &clave, const QDate &fecha)
    {
        return valor(QStringLiteral("SELECT Saldo FROM tSalCltes WHERE ClaveCliente = ? AND FecUltDiaMesCierre = ?"),
                     {clave, db::toStorageUntyped(fecha)})
            .toDouble();
    }
    // Gives the customer's last closed month without padding, as in "4/2024". Empty or zero
    // columns read as "0/0", which stands for a customer with no close.
    QString mesDe(const QString &clave)
    {
        // A column name cannot be a bound parameter, so it is put into the text of the query. It
        // comes only from the two literals below; the customer's key is still bound.
        const auto de = [&](const char *columna) {
            return QString::number(
                valor(QStringLiteral("SELECT %1 FROM tCliente WHERE ClaveCliente = ?").arg(QLatin1String(columna)),
                      {clave})
                    .toInt());
        };
        return de("MesUltCierre") + u'/' + de("YearUltCierre");
    }
    // Builds the choice a user would make in the window. The customer is ANA whatever the scope
    // is, and the dates go twice: as values for the period and as the dd/MM/yyyy text that the
    // titles show. A test sets the group and the balance filters itself when it needs them.
    EstadosClientes::Eleccion eleccion(EstadosClientes::Alcance alcance, const QDate &inicio, const QDate &fin)
    {
        EstadosClientes::Eleccion e;
        e.alcance = alcance;
        e.claveCliente = kAna;
        e.inicio = inicio;
        e.fin = fin;
        e.textoInicio = inicio.toString(QStringLiteral("dd/MM/yyyy"));
        e.textoFin = fin.toString(QStringLiteral("dd/MM/yyyy"));
        return e;
    }
    // One row of tTmpECClte, the table Prepara fills. Folio -1 marks the opening balance, whose
    // amount keeps its sign.
    struct Linea
    {
        int folio;
        QString tipo;
        double importe;
        QString concepto;
    };
    // The order by Folio puts the opening balance first, because its -1 is below the folio of any
    // entry used here.
    QList<Linea> lineas(const QString &clave)
    {
        QList<Linea> r;
        dm->dbMain().forEach(
            QStringLiteral("SELECT Folio, Tipo, Importe, Concepto FROM tTmpECClte WHERE ClaveCliente "
                           "= ? ORDER BY Folio"),
            {clave}, [&](const QSqlQuery &q) {
                r << Linea{q.value(0).toInt(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toString()};
            });
        return r;
    }
    // Changes only the preference held in memory and stores nothing, so a test that uses it has to
    // close or revert before it reads the preferences again.
    void cierre(const QDate &ultimo) { dm->Pref.FecUltCierreCltes = ultimo; }
};

// ANA opens March at -200 + 80 - 30 = -150, which is also the balance stored for February. BETO
// has no stored balance and opens at -25.5 + 25.5 = 0.
TEST_F(CierreClientesTest, ElSaldoInicialPartedelPrimerSaldoMensualYCuentaSoloLoAplicado)
{
    saldo(kAna, QDate(2024, 1, 31), -200);
    saldo(kAna, QDate(2024, 2, 29), -150);
    entrada(kAna, 1, QStringLiteral("I"), 80, QDate(2024, 2, 10));
    entrada(kAna, 2, QStringLiteral("E"), 30, QDate(2024, 2, 20));
    // Folio 3 is cancelled and folio 4 is not applied. Their 999 is far from the other amounts, so
    // counting either one would show at once in the opening balance.
    entrada(kAna, 3, QStringLiteral("E"), 999, QDate(2024, 2, 21), true);
    entrada(kAna, 4, QStringLiteral("E"), 999, QDate(2024, 2, 22), false, false);
    entrada(kAna, 5, QStringLiteral("I"), 40, QDate(2024, 3, 12));
    entrada(kAna, 6, QStringLiteral("E"), 15, QDate(2024, 3, 13), true);
    // Without monthly balances, every earlier applied entry counts.
    entrada(kBeto, 7, QStringLiteral("E"), 25.5, QDate(2024, 1, 5));
    // This credit cancels the debit of January exactly, which gives the opening of 0 that is
    // checked further down.
    entrada(kBeto, 8, QStringLiteral("I"), 25.5, QDate(2024, 2, 5));
    EXPECT_DOUBLE_EQ(EstadosClientes::SaldoInicial(*dm, kAna, QDate(2024, 3, 1)), -200 + 80 - 30);
    EXPECT_DOUBLE_EQ(EstadosClientes::SaldoInicial(*dm, kBeto, QDate(2024, 3, 1)), 0.0);

    const auto r = EstadosClientes::Prepara(
        *dm, eleccion(EstadosClientes::Alcance::Todos, QDate(2024, 3, 1), QDate(2024, 3, 31)), {});
    EXPECT_EQ(r, EstadosClientes::Resultado::Listo);
    const QList<Linea> ana = lineas(kAna);
    ASSERT_EQ(ana.size(), 2); // the cancelled entry of March does not show
    // The opening balance is a line like the others in the table, told apart by folio -1.
    EXPECT_EQ(ana[0].folio, -1);
    // An opening below 0 is written as a debit and its amount stays negative, -150 and not 150.
    EXPECT_EQ(ana[0].tipo, u"E");
    EXPECT_DOUBLE_EQ(ana[0].importe, -150.0);
    EXPECT_EQ(ana[0].concepto, u"Saldo Inicial");
    EXPECT_EQ(ana[1].folio, 5);
    const QList<Linea> beto = lineas(kBeto);
    // BETO's two entries fall before March, so the opening balance is his only line.
    ASSERT_EQ(beto.size(), 1);
    EXPECT_EQ(beto[0].tipo, u"I"); // an opening of 0 is a credit

    // A period without entries asks for one customer or with the detail only.
    const auto vacio = eleccion(EstadosClientes::Alcance::Uno, QDate(2024, 4, 1), QDate(2024, 4, 30));
    // ANA's last entry is of 13 March, so April has nothing to list although she does have a
    // balance.
    EXPECT_EQ(EstadosClientes::Prepara(*dm, vacio, {}), EstadosClientes::Resultado::SinOperaciones);
    EXPECT_TRUE(EstadosClientes::PreguntaSinOperaciones(vacio));
    EXPECT_FALSE(EstadosClientes::PreguntaSinOperaciones(
        eleccion(EstadosClientes::Alcance::Todos, QDate(2024, 4, 1), QDate(2024, 4, 30))));
}

// The balance runs from 100 through a debit of 30 to 70, and through a credit of 12.25 to 82.25.
// BETO starts from nothing and ends at -40, so a filter by sign must tell the two customers apart.
TEST_F(CierreClientesTest, LosEstadosSeLeenEnSuPdf)
{
    dm->NombreEmpresaActiva = QStringLiteral("CASA DE CAMBIO");
    saldo(kAna, QDate(2024, 2, 29), 100);
    entrada(kAna, 1, QStringLiteral("E"), 30, QDate(2024, 3, 5));
    entrada(kAna, 2, QStringLiteral("I"), 12.25, QDate(2024, 3, 6));
    entrada(kBeto, 3, QStringLiteral("E"), 40, QDate(2024, 3, 7));
    copiaFormato(QStringLiteral("CyACltes.rpt"));
    copiaFormato(QStringLiteral("CyAClTT.rpt"));
    auto e = eleccion(EstadosClientes::Alcance::Uno, QDate(2024, 3, 1), QDate(2024, 3, 31));
    // Prepara fills the work table for the choice it is given, so it runs again below, before the
    // second report, once the choice has changed.
    ASSERT_EQ(EstadosClientes::Prepara(*dm, e, {}), EstadosClientes::Resultado::Listo);
    const QString detalle = carpeta.archivo(QStringLiteral("cyacltes.pdf"));
    ASSERT_TRUE(ReportesDia::Ejecuta(EstadosClientes::Describe(*dm, e), detalle));
    // simplified() folds each run of blanks and line ends into one space. The expected texts are
    // therefore the cells of a row joined by single spaces.
    const QString texto = textoPdf(detalle).simplified();
    EXPECT_TRUE(texto.contains(u"ESTADO DE CUENTA DE USUARIOS DEL 01/03/2024 AL 31/03/2024")) << texto.toStdString();
    // The opening line bears the day before the period. 2024 is a leap year, so the day before 1
    // March is 29 February.
    EXPECT_TRUE(texto.contains(u"29/02/2024 Saldo Inicial 100.00")) << texto.toStdString();
    // The balance after each entry.
    EXPECT_TRUE(texto.contains(u"1 MOVIMIENTO 1 30.00 70.00")) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"2 MOVIMIENTO 2 12.25 82.25")) << texto.toStdString();

    // All customers, one line each, only those owing.
    e = eleccion(EstadosClientes::Alcance::Todos, QDate(2024, 3, 1), QDate(2024, 3, 31));
    // With debts wanted and credits left out, ANA's 82.25 drops from the list and BETO's -40
    // stays.
    e.conAdeudo = true;
    e.saldoAFavor = false;
    ASSERT_EQ(EstadosClientes::Prepara(*dm, e, {}), EstadosClientes::Resultado::Listo);
    const QString totales = carpeta.archivo(QStringLiteral("cyaclTT.pdf"));
    const ReportesDia::Reporte r = EstadosClientes::Describe(*dm, e);
    EXPECT_EQ(r.archivo, u"CyAClTT.rpt");
    ASSERT_TRUE(ReportesDia::Ejecuta(r, totales));
    // With TAVRIN_CAPTURA set, both PDFs are copied next to that path to be looked at. QFile::copy
    // does not overwrite an existing file and its result is not checked, so the copies never
    // decide the test.
    if (qEnvironmentVariableIsSet("TAVRIN_CAPTURA")) {
        QFile::copy(detalle, qEnvironmentVariable("TAVRIN_CAPTURA") + QStringLiteral(".detalle.pdf"));
        QFile::copy(totales, qEnvironmentVariable("TAVRIN_CAPTURA") + QStringLiteral(".totales.pdf"));
    }
    const QString tt = textoPdf(totales).simplified();
    EXPECT_TRUE(tt.contains(u"ESTADO DE CUENTA DE USUARIOS AL 31/03/2024")) << tt.toStdString();
    // The figures of the row add up as 0 + 0 - 40 = -40.
    EXPECT_TRUE(tt.contains(u"BETO RUIZ 0.00 0.00 40.00 -40.00")) << tt.toStdString();
    EXPECT_FALSE(tt.contains(u"ANA")) << tt.toStdString();
    // The group's name in the title.
    e.alcance = EstadosClientes::Alcance::Grupo;
    e.nombreGrupo = QStringLiteral("Clientes Básicos");
    // The title is taken by its position, second in the list of values, so reordering what
    // Describe returns breaks this line. Prepara is not called again because only the title is
    // checked here.
    const auto titulo = EstadosClientes::Describe(*dm, e).valores.at(1).second.toString();
    EXPECT_EQ(titulo, u"ESTADO DE CUENTA DE Clientes Básicos AL 31/03/2024");
}

// One entry of 5 March serves the whole test: April alone is an empty period, and moving the start
// back to 1 March brings the entry in.
TEST_F(CierreClientesTest, LaVentanaDeEstadosEligeUsuariosYPreguntaPorUnPeriodoVacio)
{
    entrada(kAna, 1, QStringLiteral("I"), 10, QDate(2024, 3, 5));
    // A group of number 0 or less stands for the basic group 7.
    auto grupo = eleccion(EstadosClientes::Alcance::Grupo, QDate(2024, 3, 1), QDate(2024, 3, 31));
    grupo.grupo = 0;
    EXPECT_EQ(EstadosClientes::Clientes(*dm, grupo), (QStringList{kAna, kBeto}));
    // The fixture puts both customers in group 7, so group 3 has nobody.
    grupo.grupo = 3;
    EXPECT_TRUE(EstadosClientes::Clientes(*dm, grupo).isEmpty());

    copiaFormato(QStringLiteral("CyACltes.rpt"));
    TfrmRepECClte w;
    // The window lives on the stack. If closing it also deleted it, the object would be destroyed
    // twice.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.preguntas = preguntas();
    w.archivoPdf = carpeta.archivo(QStringLiteral("ventana.pdf"));
    w.show();
    EXPECT_TRUE(w.optUno->isChecked());
    EXPECT_EQ(w.lbCliente->text(), u"(ID101) ANA RUIZ");
    EXPECT_FALSE(w.cbGrupo->isEnabled());
    w.edFechaIni->setText(QStringLiteral("01/04/2024"));
    w.edFechaFin->setText(QStringLiteral("30/04/2024"));
    // The answer is set before the click because the question comes up inside it. Answering no
    // must leave no PDF behind.
    dialogos.esperaConfirma(false, QStringLiteral("No existen operaciones en el período."));
    w.btImprimirClick();
    EXPECT_FALSE(QFile::exists(w.archivoPdf));
    w.edFechaIni->setText(QStringLiteral("01/03/2024"));
    // The period is now 1 March to 30 April and holds the entry, so the report is written without
    // a question. The balance goes from 0 to 10.
    w.btImprimirClick();
    const QString texto = textoPdf(w.archivoPdf).simplified();
    EXPECT_TRUE(texto.contains(u"1 MOVIMIENTO 1 10.00 10.00")) << texto.toStdString();
    w.edFechaFin->clear();
    // An empty final date stops the printing with a message.
    w.btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), u"Debe escribir una Fecha Final.");
    if (qEnvironmentVariableIsSet("TAVRIN_CAPTURA"))
        w.grab().save(qEnvironmentVariable("TAVRIN_CAPTURA"));
    dialogos.verifica();
}

// With no earlier close, the month to close starts on 15 March, the date given to fechas, and not
// on the 1st. It still ends on the last day of March.
TEST_F(CierreClientesTest, ElPrimerCierreCubreDesdeElInicioYEsperaAQueTermineElMes)
{
    fechas(QDate(2024, 3, 15), {});
    const CierreClientes::Mes mes = CierreClientes::MesACerrar(*dm, QDate(2024, 3, 31));
    EXPECT_EQ(mes.primero, QDate(2024, 3, 15));
    EXPECT_EQ(mes.ultimo, QDate(2024, 3, 31));
    // The last day of the month is still too early, since entries can come in during it. The first
    // day accepted is 1 April.
    EXPECT_EQ(CierreClientes::RechazoMes(mes, QDate(2024, 3, 31)),
              u"El siguiente Cierre Mensual de Usuarios es del\r15/03/2024 al 31/03/2024.\r\rDeberá esperar a que "
              u"termine el mes\rpara realizar el proceso.");
    EXPECT_TRUE(CierreClientes::RechazoMes(mes, QDate(2024, 4, 1)).isEmpty());
    cierre(QDate(2024, 3, 31));
    // The month follows the last close and not today's date: with March closed, 2 May still gives
    // April.
    EXPECT_EQ(CierreClientes::MesACerrar(*dm, QDate(2024, 5, 2)).ultimo, QDate(2024, 4, 30));
}

// ANA goes from 100 to 100 - 30 + 50 = 120. The cancelled 500 does not count, and the 7 of 2 May
// belongs to the next month.
TEST_F(CierreClientesTest, CerrarAbrilLlevaElSaldoYRevertirloVuelveAMarzo)
{
    fechas(QDate(2024, 3, 15), {});
    cierre(QDate(2024, 3, 31));
    saldo(kAna, QDate(2024, 3, 31), 100);
    saldo(kBeto, QDate(2024, 3, 31), -20);
    entrada(kAna, 1, QStringLiteral("E"), 30, QDate(2024, 4, 3));
    entrada(kAna, 2, QStringLiteral("I"), 50, QDate(2024, 4, 9));
    entrada(kAna, 3, QStringLiteral("E"), 500, QDate(2024, 4, 10), true);
    entrada(kAna, 4, QStringLiteral("I"), 7, QDate(2024, 5, 2));
    CierreClientes::Cierra(*dm, CierreClientes::MesACerrar(*dm, QDate(2024, 5, 2)));
    EXPECT_DOUBLE_EQ(saldoDe(kAna, QDate(2024, 4, 30)), 120.0);
    // Without entries the balance is carried.
    EXPECT_DOUBLE_EQ(saldoDe(kBeto, QDate(2024, 4, 30)), -20.0);
    // Three of the four entries are marked, as many as April has. The cancelled one is among them
    // although it adds nothing to the balance, and the one of May waits for its own close.
    EXPECT_EQ(cuenta(QStringLiteral("tIngEgrCltes"), QStringLiteral("Procesado = ?"), {true}), 3);
    EXPECT_EQ(mesDe(kAna), u"4/2024");
    EXPECT_EQ(dm->Pref.FecUltCierreCltes, QDate(2024, 4, 30));
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Cambio en Prefer")});
    // Reading the preferences again shows that the date was stored and not only changed in memory.
    dm->LeePreferencias();
    EXPECT_EQ(dm->Pref.FecUltCierreCltes, QDate(2024, 4, 30));

    CierreClientes::Revierte(*dm);
    // The close had brought the table to four balances, two for each month. The reversal removes
    // April's and leaves the two of March.
    EXPECT_EQ(cuenta(QStringLiteral("tSalCltes")), 2);
    EXPECT_EQ(cuenta(QStringLiteral("tIngEgrCltes"), QStringLiteral("Procesado = ?"), {true}), 0);
    // No test step ever wrote March to the customers, so the reversal works out the previous month
    // and does not put back a saved value.
    EXPECT_EQ(mesDe(kBeto), u"3/2024");
    dm->LeePreferencias();
    EXPECT_EQ(dm->Pref.FecUltCierreCltes, QDate(2024, 3, 31));
    // March was the first month: its reversal clears the setting and the customers' month.
    CierreClientes::Revierte(*dm);
    dm->LeePreferencias();
    EXPECT_FALSE(dm->Pref.FecUltCierreCltes.isValid());
    EXPECT_EQ(mesDe(kAna), u"0/0");
    EXPECT_EQ(CierreClientes::RechazoReversion(*dm), u"No se ha realizado ningún Cierre.");
}

// The insert is refused for customer 00000103, third in key order, when balances before it may
// already be written. Everything must then look as if the close had never started: balances,
// marks, customers' months, preference and notices.
TEST_F(CierreClientesTest, UnaFallaEnElTercerUsuarioNoDejaNadaCerrado)
{
    for (int i = 3; i <= 5; ++i)
        usuario(QStringLiteral("0000010") + QString::number(i), QStringLiteral("USUARIO"));
    entrada(kAna, 1, QStringLiteral("I"), 10, QDate(2024, 3, 4));
    // PostgreSQL needs a function for the trigger to call, while SQLite takes the condition and
    // the RAISE inside the trigger itself. Both make the insert fail inside the database, so the
    // code under test needs no special hook.
    if (esPostgres()) {
        dm->dbMain().exec(QStringLiteral(
            "CREATE OR REPLACE FUNCTION rehusa_saldo() RETURNS trigger AS $$ BEGIN IF NEW.ClaveCliente = "
            "'00000103' THEN RAISE EXCEPTION 'rehusado'; END IF; RETURN NEW; END $$ "
            "LANGUAGE plpgsql"));
        dm->dbMain().exec(QStringLiteral("CREATE TRIGGER rehusa BEFORE INSERT ON tSalCltes FOR EACH ROW EXECUTE "
                                         "FUNCTION rehusa_saldo()"));
    } else {
        dm->dbMain().exec(QStringLiteral("CREATE TRIGGER rehusa BEFORE INSERT ON tSalCltes WHEN NEW.ClaveCliente = "
                                         "'00000103' BEGIN SELECT RAISE(ABORT, 'rehusado'); END"));
    }
    TfrmCierreClte w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // A fixed today makes March a finished month whatever the real date is. Otherwise the result
    // would depend on the day the test runs.
    w.hoy = QDate(2024, 4, 2);
    w.show();
    ASSERT_EQ(w.grid->model()->rowCount(), 5);
    EXPECT_EQ(w.lbMesUltCierre->text(), u"...");
    w.btCalculoClick();
    EXPECT_EQ(cuenta(QStringLiteral("tSalCltes")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tIngEgrCltes"), QStringLiteral("Procesado = ?"), {true}), 0);
    EXPECT_EQ(mesDe(kAna), u"0/0");
    // The value in memory is checked before LeePreferencias replaces it, and the stored one after
    // it. A close that set the date too early would be caught here.
    EXPECT_FALSE(dm->Pref.FecUltCierreCltes.isValid());
    dm->LeePreferencias();
    EXPECT_FALSE(dm->Pref.FecUltCierreCltes.isValid());
    EXPECT_TRUE(avisos.isEmpty());
}

// Goes through a close and its reversal with the windows, so it also covers the messages, the
// labels and the grid that the tests of the plain functions do not reach.
TEST_F(CierreClientesTest, LasVentanasCierranRevierrtenYAvisanACadaComputadora)
{
    // The notices go to every computer of tCompUsr.
    dm->enlaces.enviaAvisoATodas = nullptr;
    for (const char *pc : {"CAJA1", "CAJA2"})
        inserta(QStringLiteral("tCompUsr"), {{"CompName", pc}, {"ClaveEmp", "ADMIN"}});
    entrada(kAna, 1, QStringLiteral("I"), 10, QDate(2024, 3, 4));
    TfrmCierreClte cierra;
    cierra.setAttribute(Qt::WA_DeleteOnClose, false);
    cierra.hoy = QDate(2024, 4, 2);
    cierra.show();
    cierra.btCalculoClick();
    EXPECT_EQ(dialogos.mensajes().last(), u"El Proceso terminó correctamente.");
    EXPECT_DOUBLE_EQ(saldoDe(kAna, QDate(2024, 3, 31)), 10.0);
    // Two computers are registered, so one notice gives two rows in tMensaje.
    EXPECT_EQ(cuenta(QStringLiteral("tMensaje"), QStringLiteral("Mensaje = ?"), {QStringLiteral("Cambio en Prefer")}),
              2);

    TfrmRevCierreClte revierte;
    revierte.setAttribute(Qt::WA_DeleteOnClose, false);
    revierte.show();
    EXPECT_EQ(revierte.lbMesUltCierre->text(), u"MARZO de 2024");
    EXPECT_EQ(revierte.grid->model()->index(0, 2).data().toString(), u"MARZO de 2024");
    if (qEnvironmentVariableIsSet("TAVRIN_CAPTURA"))
        revierte.grab().save(qEnvironmentVariable("TAVRIN_CAPTURA"));
    // March is the only closed month, so one reversal empties the table and the label goes back to
    // "...".
    revierte.btReverClick();
    EXPECT_EQ(cuenta(QStringLiteral("tSalCltes")), 0);
    EXPECT_EQ(revierte.lbMesUltCierre->text(), u"...");
    // With nothing left to revert, the second click only gives the message.
    revierte.btReverClick();
    EXPECT_EQ(dialogos.mensajes().last(), u"No se ha realizado ningún Cierre.");
}

TEST_F(CierreClientesTest, ElComprobanteDeUnMovimientoSeLeeEnSuPdf)
{
    dm->NombreEmpresaActiva = QStringLiteral("CASA DE CAMBIO");
    copiaFormato(QStringLiteral("RCLTE100.RPT"));
    CuentasClientes::Entrada e;
    e.claveCliente = kAna;
    e.tipo = QStringLiteral("I");
    e.cantidad = 1234.5;
    e.fecha = kOperacion;
    e.concepto = QStringLiteral("ANTICIPO");
    // The customer read is dereferenced without a check. That holds because SetUp has already
    // added ANA.
    ASSERT_TRUE(CuentasClientes::Aplica(*dm, e, *CuentasClientes::LeeCliente(*dm, kAna), QTime(10, 0)));
    const QString pdf = carpeta.archivo(QStringLiteral("rclte.pdf"));
    ImpresoraRecibos impresora;
    impresora.archivoPdf = pdf;
    // The printer is installed through a static function and is a local object here. It is taken
    // out again below so that the pointer does not outlive it.
    DataMain::instalaImpresionRecibos(&impresora);
    dm->Pref.PausaPrn = 0;
    ASSERT_TRUE(CuentasClientes::ImprimeComprobante(*dm, e, dm->NombreEmpresaActiva));
    DataMain::instalaImpresionRecibos(nullptr);
    const QString texto = textoPdf(pdf).simplified();
    EXPECT_TRUE(texto.contains(u"Abono A Cltes. Diversos")) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"$1,234.50")) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"(ID101) ANA RUIZ")) << texto.toStdString();
}

} // namespace
