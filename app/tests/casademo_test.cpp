// The demonstration house as scripts/demo prepares it: the tool run on an empty folder, then a
// cashier's day on it. The house's data are what a legal day and every module need; the
// purchase of 5,000 dollars from a demo customer runs its compliance chain to the officer.

#include "common/dialogservice.h"
#include "compliance/screening/cribado.h"
#include "compliance/screening/expediente.h"
#include "compliance/servicioscumplimiento.h"
#include "core/datamain.h"
#include "core/recibos.h"
#include "pawn/cambiocheque.h"
#include "till/compcaja.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Yes to every question; every text kept.
class DialogosSi : public DialogService
{
public:
    // Messages, confirmations and questions all land here in order, and the purchase test prints
    // the list when a check fails, so an unexpected dialog explains itself.
    QStringList textos;
    void mensaje(const QString &texto, TipoMensaje) override { textos << texto; }
    bool confirma(const QString &texto) override
    {
        textos << texto;
        return true;
    }
    int pregunta(const QString &texto, const QStringList &) override
    {
        textos << texto;
        return 0;
    }
    // Behaves like a cancelled prompt. Its text does not go into textos, so a prompt that gets
    // this far leaves no trace in the failure output.
    std::optional<QString> pideTexto(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    QString eligeArchivo(const QString &, const QString &, const QString &) override { return {}; }
};

// Takes the printer's place: a receipt asked for by number becomes the text
// "tipo|folio|claveEmp|nueva", with nueva as 1 or 0, and nothing reaches paper. A new receipt of
// type C with folio 1 and an empty employee key reads "C|1||1".
class RecibosPedidos : public DataMain::ImpresionRecibos
{
public:
    QStringList pedidos;
    int ImprimeRecibo(TdmMain &, int folio, const QString &tipo, const QString &claveEmp, bool nueva, bool,
                      bool) override
    {
        pedidos << QStringLiteral("%1|%2|%3|%4").arg(tipo).arg(folio).arg(claveEmp).arg(int(nueva));
        return 1;
    }
    bool ImprimeReciboTexto(TdmMain &, const QString &, const QString &, const RCR_DatosMovto &) override
    {
        return true;
    }
};

// Prepares the house once for the whole suite, then opens it with a fresh data module for each
// test. The folder is shared, so what one test writes to the database is still there for the next;
// the purchase test counts on being the first to use folio 1 of type C.
class CasaDemoTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        carpeta = new QTemporaryDir;
        QProcess casademo;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        // Lets the tool run where there is no display.
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        casademo.setProcessEnvironment(entorno);
        // Errors and normal output end up in one text, which SetUp shows if the tool failed.
        casademo.setProcessChannelMode(QProcess::MergedChannels);
        casademo.start(QStringLiteral(TAVRIN_CASADEMO), {carpeta->path()});
        // Blocks for up to five minutes (300000 ms), because the tests need the finished folder.
        casademo.waitForFinished(300000);
        salida = new QString(QString::fromUtf8(casademo.readAll()));
        // An exit code only means something after a normal end, so a crash is turned into -1,
        // which SetUp refuses.
        codigo = casademo.exitStatus() == QProcess::NormalExit ? casademo.exitCode() : -1;
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the prepared house from the disk.
        delete carpeta;
        delete salida;
        carpeta = nullptr;
        salida = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure here skips the test's body and shows what the tool printed; TearDown
        // still runs.
        ASSERT_EQ(codigo, 0) << salida->toStdString();
        // The dialogs, services and global data module go in before dmMainCreate, so that whatever
        // it calls while opening already finds them.
        DialogService::instala(&dialogos);
        dm.PonServicioListas(&cribado);
        ServiciosPLD::instala(&cumplimiento);
        DataMain::instalaImpresionRecibos(&recibos);
        setDmMain(&dm);
        // The same form of path that main builds for --datos: the data folder followed by
        // "/Tavrin".
        dm.dmMainCreate(carpeta->path() + QStringLiteral("/Tavrin"));
        ASSERT_FALSE(dm.InicioFallido);
        dm.AbreTablasIniciales();
        // A fixed name, so the result does not depend on the computer that runs the tests.
        dm.NombreComputadora = QStringLiteral("CAJA1");
        dm.EmpresaActiva = 1;
        ASSERT_TRUE(dm.ActivaEmpresa(false));
    }
    void TearDown() override
    {
        // These globals point at members of the fixture, which dies after each test, so they are
        // cleared here. The dialogs go last, so a message raised while the data module closes
        // still has somewhere to go.
        DataMain::instalaImpresionRecibos(nullptr);
        ServiciosPLD::instala(nullptr);
        dm.PonServicioListas(nullptr);
        dm.dmMainDestroy();
        setDmMain(nullptr);
        DialogService::instala(nullptr);
    }
    QVariant valor(const QString &sql, const QVariantList &parametros = {})
    {
        return dm.dbMain().scalar(sql, parametros);
    }

    // Static because SetUpTestSuite runs before any fixture object exists.
    static QTemporaryDir *carpeta;
    static QString *salida;
    static int codigo;

    DialogosSi dialogos;
    CribadoListas cribado;
    ServiciosCumplimiento cumplimiento;
    RecibosPedidos recibos;
    // Declared last and therefore destroyed first, while the services it was given are still
    // alive.
    TdmMain dm;
};

QTemporaryDir *CasaDemoTest::carpeta = nullptr;
QString *CasaDemoTest::salida = nullptr;
int CasaDemoTest::codigo = -1;

TEST_F(CasaDemoTest, EveryModuleHasWhatItsFirstOperationNeeds)
{
    // The euro is bought and sold at today's rates and the till holds some to sell.
    EXPECT_GT(valor(QStringLiteral("SELECT CotizCompra FROM tDivisas WHERE Divisa = 'Euro'")).toDouble(), 0);
    // The number is looked up by name, so the test does not depend on the order in which the tool
    // added the currencies.
    const int euro = valor(QStringLiteral("SELECT NumeroDivisa FROM tDivisas WHERE Divisa = 'Euro'")).toInt();
    double total = 0;
    dm.CalculaExistencias(euro, false, dm.FechaTrabajo, 0, total);
    EXPECT_GT(total, 0);
    // The administrator set the day's rates: the first login is not asked for them again.
    double oficial = 0;
    // Both checks use the computer's date, so the house has to be prepared on the day the test
    // runs.
    EXPECT_TRUE(dm.DameCotizOficial(oficial, QDate::currentDate()));
    EXPECT_EQ(dm.Pref.FecUltCotiza, QDate::currentDate());

    // The pawn shop: a group with its term and an article of it.
    EXPECT_GT(valor(QStringLiteral("SELECT COUNT(*) FROM tProds p JOIN tGrpProd g ON g.ClaveGrupo = p.ClaveGrupo "
                                   "WHERE g.DiasPlazo > 0 AND p.PrecioBase > 0"))
                  .toInt(),
              0);
    // Services are taken for a company with its commission, orders wait to be paid.
    EXPECT_GT(
        valor(QStringLiteral("SELECT COUNT(*) FROM tBancos WHERE EsServicios = ? AND ComisionServicios > 0"), {true})
            .toInt(),
        0);
    EXPECT_GT(valor(QStringLiteral("SELECT COUNT(*) FROM tOrdenes o JOIN tBancos b ON b.NumeroBanco = o.NumeroBanco "
                                   "WHERE b.EsPagoEnvios = ? AND o.NumEmp = 1"),
                    {true})
                  .toInt(),
              0);
    // The cheque exchange offers a document kind drawn on a bank, at its commission.
    const auto tipos = CambioCheque::Tipos(dm);
    EXPECT_GT(CambioCheque::TipoPorOmision(dm.Pref, tipos), 0);
    EXPECT_GT(dm.Pref.ComisCambCheqDefault, 0);
    EXPECT_GT(valor(QStringLiteral("SELECT COUNT(*) FROM tBancos WHERE EsBanco = ?"), {true}).toInt(), 0);
}

TEST_F(CasaDemoTest, ACashiersPurchaseOf5000DollarsAsksTheOfficersAuthorisation)
{
    dm.ClaveEmpActual = QStringLiteral("CAJERO");
    // A lower number means more access: 0 is the administrator and 2 is under the supervisor's
    // level, so this employee needs somebody else's authorisation.
    dm.NivelEmpActual = 2;
    const QString rosa = valor(QStringLiteral("SELECT ClaveCliente FROM tCliente WHERE Nombre = 'ROSA'")).toString();
    ASSERT_FALSE(rosa.isEmpty());

    // The file and its initial profile are complete: neither window opens.
    QStringList abiertas;
    // The hooks are global and the replacements capture locals of this test. The guard puts the
    // old ones back on every way out, a failed ASSERT included.
    const Expediente::Ventanas antes = Expediente::ventanas();
    const auto restaura = qScopeGuard([&] { Expediente::ventanas() = antes; });
    Expediente::ventanas().abreCliente = [&](const QString &clave, int) {
        abiertas << QStringLiteral("ficha ") + clave;
    };
    Expediente::ventanas().abrePerfilInicial = [&](const QString &clave) {
        abiertas << QStringLiteral("perfil ") + clave;
    };

    QStringList motivos;
    TfrmCompCaja w;
    // Answers the customer search with Rosa's key at once, without opening a window.
    w.dialogos.buscaUsuario = [&](QWidget *, const QString &, int, int &persona) {
        persona = 0;
        return rosa;
    };
    // Nothing else is asked of a person: no related person, no breakdown, no customer card.
    w.dialogos.seleccionaRelacionado = [](const QString &, bool) { return QString(); };
    w.dialogos.informacionCliente = [](const QString &, const QDate &) {};
    w.dialogos.desglose = [](int, double, bool, bool, const QString &, const QString &) { return 0.0; };
    w.dialogos.pideCotizaciones = [] {};
    w.preguntas.recibido = [](double, const QString &) { return 0.0; };
    w.preguntas.capturaTexto = [](const QString &, const QString &, const QString &) {
        return std::optional<QString>();
    };
    // Keeps the reason and grants the authorisation as the officer at level 0. The name given here
    // is the one expected later in the movement's remarks.
    w.preguntas.autoriza = [&](const QString &motivo, bool) {
        motivos << motivo;
        Autorizacion a;
        a.dada = true;
        a.nivel = 0;
        a.clave = QStringLiteral("OFICIAL");
        a.nombre = QStringLiteral("OLGA DEMO CASA");
        return a;
    };
    w.show();
    // If the till refuses to open, the dialogs' texts say why.
    ASSERT_TRUE(w.isVisible()) << dialogos.textos.join(u'|').toStdString();
    // The cashier's order of work: new operation, customer, amount, print. The 5,000 sits exactly
    // on the limit, which the rule's text counts as included.
    w.btNuevoClick();
    w.btClientesClick();
    w.captura.cambiaCantidad(5000);
    w.btImprimeClick();

    EXPECT_TRUE(abiertas.isEmpty()) << abiertas.join(u'|').toStdString() << dialogos.textos.join(u'|').toStdString();
    // Comparing the whole list also proves that authorisation was asked once and for no other
    // reason.
    EXPECT_EQ(motivos, QStringList{QStringLiteral("Operaciones iguales o superiores a 5,000.00\rpara Personas "
                                                  "Físicas.")})
        << dialogos.textos.join(u'|').toStdString();
    EXPECT_EQ(recibos.pedidos, QStringList{QStringLiteral("C|1||1")}) << dialogos.textos.join(u'|').toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT Observaciones FROM tMovtos WHERE Tipo = 'C' AND Folio = 1")).toString(),
              QStringLiteral("Autorizada por: OLGA DEMO CASA"));
    // One row exactly: the purchase is reported for Rosa, and not twice.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM tRelevan WHERE TipoRelev = 'R' AND ClaveCliente = ?"), {rosa})
                  .toInt(),
              1);
}

} // namespace
