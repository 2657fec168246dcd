// Cheque accounts and their bank currencies: the currency number each new account gets, the
// row shared by the same account number in two companies, the delete guard and the names of
// the bank groups.

#include "cash/catcuentas.h"
#include "cash/cuentas.h"
#include "cash/monedas.h"

#include "core/datamain.h"
#include "shell/tests/catalogo_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

namespace {

using CuentasCheques::Cuenta;

// Works on the tables of accounts and currencies with company 1 active. An account belongs to a
// company, and it points by number to a currency row that companies can share.
class CuentasTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->EmpresaActiva = 1;
    }

    // Adds an account at bank 1 for the active company and returns the currency number it was
    // given. Group 1003 is the one in pesos and 1004 the one in dollars.
    int alta(const QString &numero, const QString &grupo = QStringLiteral("1003"))
    {
        Cuenta c{numero, 1, QStringLiteral("CUENTA ") + numero, grupo};
        return CuentasCheques::Alta(*dm, c);
    }
    // Takes up a currency number with a row that belongs to no account, to push the numbering
    // where a test wants it.
    void divisa(int numero, const QString &nombre)
    {
        inserta(QStringLiteral("tDivisas"), {{"NumeroDivisa", numero}, {"Divisa", nombre}, {"ClaveGrupo", "1000"}});
    }
    QVariant valor(const QString &sql, const QVariantList &params = {}) { return dm->dbMain().scalar(sql, params); }
};

// With no number from 10 up in use, the first account takes 10 and the second 11. The peso account
// gets rates of 1 and the dollar account rates of 0.
TEST_F(CuentasTest, PrimeraCuentaTomaLaDivisa10ConSusValores)
{
    EXPECT_EQ(alta(QStringLiteral("0451234567")), 10);
    QVariantList q;
    dm->dbMain().forEach(QStringLiteral("SELECT Divisa, Bancos, ClaveInterna, DivisaRel, CotizCompra, CotizVenta, "
                                        "Directo, Simbolo, DescCorta, Activa FROM tDivisas WHERE NumeroDivisa = 10"),
                         {}, [&](const QSqlQuery &r) {
                             // Gathers the ten columns in the order of the SELECT; the indexes of
                             // the checks below follow that order.
                             for (int i = 0; i < 10; ++i)
                                 q << r.value(i);
                         });
    // Ten values mean exactly one row. No row would give 0 and two rows 20, and the indexes below
    // need all ten.
    ASSERT_EQ(q.size(), 10);
    EXPECT_EQ(q[0].toString(), u"0451234567");
    EXPECT_TRUE(q[1].toBool());
    EXPECT_EQ(q[2].toString(), u"10");
    EXPECT_EQ(q[3].toInt(), -1);
    EXPECT_EQ(q[4].toDouble(), 1.0);
    EXPECT_EQ(q[5].toDouble(), 1.0);
    EXPECT_TRUE(q[6].toBool());
    EXPECT_EQ(q[7].toString(), u"M.N.");
    EXPECT_EQ(q[8].toString(), u"Pesos");
    EXPECT_TRUE(q[9].toBool());
    EXPECT_EQ(valor(QStringLiteral("SELECT NumeroDivisa FROM tCuentas WHERE NumCuenta = ?"), {"0451234567"}).toInt(),
              10);
    // A dollar account: rates 0, not a system currency.
    EXPECT_EQ(alta(QStringLiteral("77"), QStringLiteral("1004")), 11);
    EXPECT_EQ(valor(QStringLiteral("SELECT CotizCompra FROM tDivisas WHERE NumeroDivisa = 11")).toDouble(), 0.0);
    EXPECT_FALSE(valor(QStringLiteral("SELECT Directo FROM tDivisas WHERE NumeroDivisa = 11")).toBool());
}

// Accounts are numbered from 10 to 99 first. With 99 taken the next is 99 + 1 = 100, and once 100
// is taken too it is the highest of the table plus one, 250 + 1 = 251.
TEST_F(CuentasTest, PasadoEl99LaSiguienteEs100OElMayorMasUno)
{
    divisa(99, QStringLiteral("OTRA"));
    EXPECT_EQ(alta(QStringLiteral("A1")), 100);
    divisa(250, QStringLiteral("ARTICULO"));
    // 99 is still the highest of the range and 100 is taken: past the whole table.
    EXPECT_EQ(alta(QStringLiteral("A2")), 251);
}

// The second company gets 10 again and not 11, because the account number already has its currency
// row. That row must last as long as one account uses it.
TEST_F(CuentasTest, MismaCuentaEnDosEmpresasCompartenLaFilaYBorrarUnaLaConserva)
{
    EXPECT_EQ(alta(QStringLiteral("555")), 10);
    dm->EmpresaActiva = 2;
    EXPECT_EQ(alta(QStringLiteral("555")), 10);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM tDivisas WHERE NumeroDivisa = 10")).toInt(), 1);
    // Borra acts on the active company, here 2. Only its account goes, and the currency stays for
    // company 1.
    CuentasCheques::Borra(*dm, QStringLiteral("555"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM tDivisas WHERE NumeroDivisa = 10")).toInt(), 1);
    EXPECT_EQ(cuenta(QStringLiteral("tCuentas")), 1);
    dm->EmpresaActiva = 1;
    CuentasCheques::Borra(*dm, QStringLiteral("555"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM tDivisas WHERE NumeroDivisa = 10")).toInt(), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tCuentas")), 0);
    // Two additions and two deletions leave at least four entries in the log. The check allows
    // more, so other entries do not break it.
    EXPECT_GE(bitacora().size(), 4);
}

TEST_F(CuentasTest, UnaCuentaConUnaOperacionCanceladaNoSeBorra)
{
    const int d = alta(QStringLiteral("123"));
    EXPECT_TRUE(CuentasCheques::RechazoBorrado(*dm, QStringLiteral("123"), d).isEmpty());
    inserta(QStringLiteral("tProces"), {{"NumEmp", 1}, {"Tipo", "I"}, {"Folio", 9}, {"NumeroDivisa", d}});
    EXPECT_EQ(CuentasCheques::RechazoBorrado(*dm, QStringLiteral("123"), d),
              u"No es posible borrar la Cuenta: 123\rporque se tiene registrada la operación de Entrada: 9\r"
              u"de la Empresa: 1");
    inserta(QStringLiteral("tMovtos"),
            {{"NumEmp", 1}, {"Tipo", "E"}, {"Folio", 4}, {"NumeroDivisa", d}, {"Cancelado", true}});
    // tMovtos is looked at first.
    EXPECT_EQ(CuentasCheques::RechazoBorrado(*dm, QStringLiteral("123"), d),
              u"No es posible borrar la Cuenta: 123\rporque se tiene registrada la operación de Salida: 4\r"
              u"de la Empresa: 1");
}

// The prefix follows the case of the description. "2024" has no letters to be lower case, so it
// counts as upper case and gives "BANCOS 2024".
TEST_F(CuentasTest, NombreDelGrupoYSuConcepto)
{
    struct Caso
    {
        const char *desc, *grupo;
    };
    for (const Caso &c :
         {Caso{"DÓLARES", "BANCOS DÓLARES"}, Caso{"Dólares", "Bancos Dólares"}, Caso{"2024", "BANCOS 2024"}})
        EXPECT_EQ(CuentasCheques::NombreGrupo(QString::fromUtf8(c.desc)), QString::fromUtf8(c.grupo));
    // Saving the group also names its concept: group 1004 goes with concept 10004, and both must
    // end with the same text.
    CuentasCheques::GrabaGrupo(*dm, QStringLiteral("1004"), QStringLiteral("USD"), QStringLiteral("DÓLARES"));
    EXPECT_EQ(valor(QStringLiteral("SELECT Grupo FROM tGrupos WHERE ClaveGrupo = '1004'")).toString(),
              u"BANCOS DÓLARES");
    EXPECT_EQ(valor(QStringLiteral("SELECT Concepto FROM tConcep WHERE ClaveConcepto = '10004'")).toString(),
              u"BANCOS DÓLARES");
}

// Follows one account through the window: locked on opening, open after New, locked again after
// saving, and deleted only when the question is answered yes.
TEST_F(CuentasTest, LaVentanaDaDeAltaYBorraConSuPregunta)
{
    inserta(QStringLiteral("tBancos"), {{"NumeroBanco", 7}, {"Banco", "BANCO DEL NORTE"}, {"EsBanco", true}});
    dm->NivelEmpActual = 0;
    TfrmCuentas w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    // Silver is the colour of the grid while nothing is being edited, and white while it is. The
    // test reads the state from the colour as well as from the buttons.
    const QColor plata(0xC0, 0xC0, 0xC0);
    EXPECT_FALSE(w.btGrabar->isEnabled());
    EXPECT_EQ(w.grid->palette().color(QPalette::Base), plata);
    EXPECT_FALSE(w.cbBanco->isVisible());
    w.btNuevoClick();
    ASSERT_TRUE(w.btGrabar->isEnabled());
    EXPECT_EQ(w.grid->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(w.cbMoneda->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_TRUE(w.cbBanco->isVisible());
    w.edNumCuenta->setText(QStringLiteral("0451234567"));
    // Picks the bank by its key and not by its place in the list, so the order of the banks does
    // not matter.
    w.cbBanco->setCurrentIndex(w.cbBanco->findData(7));
    w.edNombre->setText(QStringLiteral("NÓMINA"));
    w.cbMoneda->setCurrentIndex(w.cbMoneda->findData(QStringLiteral("1003")));
    if (qEnvironmentVariableIsSet("TAVRIN_CAPTURA"))
        w.grab().save(qEnvironmentVariable("TAVRIN_CAPTURA"));
    ASSERT_TRUE(w.btGrabarClick());
    EXPECT_EQ(valor(QStringLiteral("SELECT NumeroDivisa FROM tCuentas WHERE NumCuenta = '0451234567'")).toInt(), 10);
    EXPECT_FALSE(w.btGrabar->isEnabled());
    ASSERT_EQ(w.grid->model()->rowCount(), 1);
    EXPECT_EQ(w.grid->model()->index(0, 0).data().toString(), u"0451234567");
    // The bank and the currency by their names, not their keys.
    EXPECT_EQ(w.grid->model()->index(0, 1).data().toString(), u"(7) BANCO DEL NORTE");
    EXPECT_EQ(w.grid->model()->index(0, 3).data().toString(), u"(M.N.) Pesos");
    EXPECT_EQ(w.grid->palette().color(QPalette::Base), plata);
    w.grid->setCurrentIndex(w.grid->model()->index(0, 0));
    // Answers no first: the row must still be there, or the question would not protect anything.
    dialogos.esperaConfirma(false, QStringLiteral("borrar la Cuenta"));
    w.btBorrarClick();
    EXPECT_EQ(cuenta(QStringLiteral("tCuentas")), 1);
    dialogos.esperaConfirma(true, QStringLiteral("borrar la Cuenta"));
    w.btBorrarClick();
    EXPECT_EQ(cuenta(QStringLiteral("tCuentas")), 0);
    dialogos.verifica();
}

// The two rows are the peso and the dollar groups, with USD in the second. Selecting a row loads
// its fields, so it is done before the new description is written.
TEST_F(CuentasTest, LaVentanaDeMonedasRenombraElGrupo)
{
    dm->NivelEmpActual = 0;
    TfrmMonedas w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    ASSERT_EQ(w.grid->model()->rowCount(), 2);
    EXPECT_EQ(w.grid->model()->index(1, 0).data().toString(), u"USD");
    w.grid->setCurrentIndex(w.grid->model()->index(1, 0));
    EXPECT_EQ(w.edSimbolo->text(), u"USD");
    w.edDescCorta->setText(QStringLiteral("Dólares Americanos"));
    ASSERT_TRUE(w.btGrabarClick());
    // The description mixes upper and lower case, so the group takes the prefix "Bancos" and not
    // "BANCOS".
    EXPECT_EQ(valor(QStringLiteral("SELECT Grupo FROM tGrupos WHERE ClaveGrupo = '1004'")).toString(),
              u"Bancos Dólares Americanos");
    if (qEnvironmentVariableIsSet("TAVRIN_CAPTURA"))
        w.grab().save(qEnvironmentVariable("TAVRIN_CAPTURA"));
}

} // namespace
