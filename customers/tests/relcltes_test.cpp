// The related-customers window: the select mode's answers without the window, the relations
// kept both ways with the self row of a person, beneficial owners with their control rows,
// each change one transaction, and the candidates of every company searched by words.

#include "customers/relcltes.h"
#include "relacionesfixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using namespace reltest;
namespace R = RelacionClientes;

namespace {

class RelCltes : public Relaciones
{
protected:
    void SetUp() override
    {
        Relaciones::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        cliente("10000000", "PUBLICO EN GENERAL", "", "");
        cliente("10000004", "ACME S.A. DE C.V.", "", "", true);
        cliente("10000001", "JUAN", "PEREZ", "LOPEZ");
        m_db.exec("UPDATE tCliente SET RFC = 'PELJ800101AB1', Ident = 'ABC123' WHERE ClaveCliente = '10000001'");
        cliente("10000002", "ANA", "ALBA", "BRAVO");
        // A customer of the other company: candidates come from every company.
        m_db.exec("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (2, 'CAMBIOS DOS')");
        m_db.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, PersonaMoral, "
                  "ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (2, '10000009', 'CARLOS', 'CRUZ', 'DIAZ', 0, '100', "
                  "'2001', '1')");
        // Rows written straight into the table: their search forms as the program writes them.
        SombrasCliente::EscribeTodas(m_db);
    }

    // The relation rows of the active company as "base>related", sorted.
    QStringList filasRel()
    {
        QStringList out;
        for (const QVariantList &f : filas("SELECT ClaveCliente, ClaveClienteRel, PR FROM tRelCltes ORDER BY "
                                           "ClaveCliente, ClaveClienteRel"))
            out << f[0].toString() + u'>' + f[1].toString() + (f[2].toBool() ? "(PR)" : "");
        return out;
    }
    void relaciona(const QString &a, const QString &b, int numEmpRel = 1)
    {
        m_db.exec("INSERT INTO tRelCltes (NumEmp, ClaveCliente, NumEmpRel, ClaveClienteRel, IdRelTipo, Predeterminado, "
                  "PR, Eliminado) VALUES (1, ?, ?, ?, 1, 0, 0, 0)",
                  {a, numEmpRel, b});
    }

    std::unique_ptr<TfrmRelCltes> abre(const QString &base, bool empresa, bool seleccion = false)
    {
        auto v = std::make_unique<TfrmRelCltes>();
        EXPECT_EQ(v->Prepara(base, empresa, seleccion), TfrmRelCltes::Apertura::Muestra);
        return v;
    }
    // Puts the candidates list on the customer of that key.
    static void candidato(TfrmRelCltes &v, const QString &clave)
    {
        QAbstractItemModel *m = v.grdCandidatos->model();
        for (int f = 0; f < m->rowCount(); ++f)
            if (m->index(f, 0).data().toString() == clave)
                v.grdCandidatos->setCurrentIndex(m->index(f, 0));
        ASSERT_EQ(v.grdCandidatos->currentIndex().data().toString(), clave);
    }
    static QStringList columna(QTableView *g, int c)
    {
        QStringList out;
        for (int f = 0; f < g->model()->rowCount(); ++f)
            out << g->model()->index(f, c).data().toString();
        return out;
    }
};

} // namespace

TEST_F(RelCltes, EnModoSeleccionUnaSolaRespuestaVuelveSinVentana)
{
    struct Caso
    {
        const char *base;
        bool empresa;
        TfrmRelCltes::Apertura apertura;
        const char *resultado;
    };
    // Nothing related: empty. A person with only its self row: itself.
    relaciona("10000002", "10000002");
    // A company with exactly one person acting for it: that person.
    relaciona("10000004", "10000001");
    relaciona("10000001", "10000004");
    relaciona("10000001", "10000001");
    const Caso casos[] = {{"10000009", false, TfrmRelCltes::Apertura::Responde, ""},
                          {"10000002", false, TfrmRelCltes::Apertura::Responde, "10000002"},
                          {"10000004", true, TfrmRelCltes::Apertura::Responde, "10000001"},
                          // The person acts for itself and for the company: the window asks.
                          {"10000001", false, TfrmRelCltes::Apertura::Muestra, ""}};
    for (const Caso &c : casos) {
        TfrmRelCltes v;
        EXPECT_EQ(v.Prepara(c.base, c.empresa, true), c.apertura) << c.base;
        EXPECT_EQ(v.Resultado(), c.resultado) << c.base;
    }
    // A company whose one relation is not returned: nothing.
    relaciona("10000002", "10000004");
    m_db.exec("DELETE FROM tRelCltes WHERE ClaveCliente = '10000001' AND ClaveClienteRel = '10000004'");
    TfrmRelCltes v;
    EXPECT_EQ(v.Prepara("10000004", true, true), TfrmRelCltes::Apertura::Responde);
    EXPECT_EQ(v.Resultado(), "");

    // The relations cannot be counted: no window, and the caller's key stays.
    m_db.dropTable("tRelCltes");
    QString relacionado = "SIN CAMBIO";
    TfrmRelCltes::SeleccionaRelacionado("10000004", true, true, relacionado);
    EXPECT_EQ(relacionado, "SIN CAMBIO");
    EXPECT_FALSE(m_dialogos.mensajes().isEmpty());
    m_db.createTable(esquema::tabla(db::names::Main, "tRelCltes"));
}

TEST_F(RelCltes, AgregarRelacionaEnAmbosSentidosYLaPersonaConsigoMisma)
{
    auto v = abre("10000004", true);
    EXPECT_EQ(v->lbTipo->text(), "Empresa a la que se le van a relacionar:");
    EXPECT_EQ(v->lbBase->text(), "(10000004) ACME S.A. DE C.V.");
    EXPECT_FALSE(v->btSeleccionar->isVisibleTo(v.get()));
    EXPECT_TRUE(v->btAgregarPR->isVisibleTo(v.get()));
    // Every company's customers but the base and the general public, by surnames.
    EXPECT_EQ(columna(v->grdCandidatos, 0), (QStringList{"10000002", "10000009", "10000001"}));
    EXPECT_EQ(columna(v->grdCandidatos, 1), (QStringList{"ALBA BRAVO ANA", "CRUZ DIAZ CARLOS", "PEREZ LOPEZ JUAN"}));

    candidato(*v, "10000001");
    v->btAgregar->click();
    EXPECT_EQ(filasRel(), (QStringList{"10000001>10000001", "10000001>10000004", "10000004>10000001"}));
    v->btAgregar->click();
    EXPECT_EQ(filasRel().size(), 3) << "the same candidate twice leaves one row each way";
    candidato(*v, "10000009");
    v->btAgregar->click();
    EXPECT_EQ(valor("SELECT NumEmpRel FROM tRelCltes WHERE ClaveCliente = '10000004' AND ClaveClienteRel = "
                    "'10000009'")
                  .toInt(),
              2);
    EXPECT_EQ(columna(v->grdRelaciones, 1), (QStringList{"PEREZ LOPEZ JUAN", "CRUZ DIAZ CARLOS"}));
    EXPECT_TRUE(m_dialogos.mensajes().isEmpty());

    // A person base relates itself too; it cannot take beneficial owners.
    auto p = abre("10000002", false);
    EXPECT_EQ(p->lbTipo->text(), "Persona a la que se le van a relacionar:");
    EXPECT_FALSE(p->btAgregarPR->isVisibleTo(p.get()));
    candidato(*p, "10000004");
    p->btAgregar->click();
    EXPECT_TRUE(filasRel().contains("10000002>10000002"));
    EXPECT_TRUE(filasRel().contains("10000004>10000002"));
    p->btAgregarPRClick();
    EXPECT_EQ(m_dialogos.mensajes().last(),
              "Solo puede agregar Propietarios Reales desde\rel perfil de la Persona Moral a relacionar.");
}

TEST_F(RelCltes, UnPropietarioRealVaYSeQuitaConSuFilaDeControl)
{
    auto v = abre("10000004", true);
    candidato(*v, "10000002");
    v->btAgregarPR->click();
    EXPECT_EQ(filasRel(), (QStringList{"10000002>10000002", "10000002>10000004", "10000004>10000002(PR)"}));
    const int id = valor("SELECT IdRelacionado FROM tRelCltes WHERE PR = 1").toInt();
    EXPECT_EQ(valor("SELECT ClaveCliente FROM tDetenCont WHERE IdDetenCont = ?", {id}).toString(), "10000002");
    EXPECT_EQ(columna(v->grdRelaciones, 2), QStringList{"Sí"});

    // A relation that cannot be written leaves no control row behind.
    bloqueaEscritura("tRelCltes");
    candidato(*v, "10000001");
    v->btAgregarPR->click();
    EXPECT_EQ(m_dialogos.mensajes().last(), "Se genero un error al relacionar usuasrios.");
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tDetenCont"), 1);
    desbloquea("tRelCltes");
    m_bloqueadas.clear();

    v->grdRelaciones->setCurrentIndex(v->grdRelaciones->model()->index(0, 0));
    v->btQuitar->click();
    EXPECT_EQ(filasRel(), QStringList{"10000002>10000002"});
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tDetenCont"), 0);
    EXPECT_EQ(v->grdRelaciones->model()->rowCount(), 0);
}

TEST_F(RelCltes, SeleccionarDejaUnaSolaFilaPredeterminadaYLaOfrecePrimero)
{
    relaciona("10000001", "10000001");
    relaciona("10000001", "10000004");
    relaciona("10000001", "10000009", 2);
    m_db.exec("UPDATE tRelCltes SET Predeterminado = 1");
    auto v = abre("10000001", false, true);
    EXPECT_TRUE(v->btSeleccionar->isVisibleTo(v.get()));
    EXPECT_EQ(v->grdRelaciones->currentIndex().row(), 0);
    v->grdRelaciones->setCurrentIndex(v->grdRelaciones->model()->index(2, 0));
    v->btSeleccionar->click();
    EXPECT_EQ(v->Resultado(), "10000009");
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tRelCltes WHERE Predeterminado = 1"), 1);
    EXPECT_EQ(valor("SELECT ClaveClienteRel FROM tRelCltes WHERE Predeterminado = 1").toString(), "10000009");

    // Opened again, the default one is offered first.
    auto w = abre("10000001", false, true);
    EXPECT_EQ(w->grdRelaciones->currentIndex().data().toString(), "10000009");
    w->grab().save(QDir::temp().filePath("relcltes.png"));

    // Through its entry routine the window is shown modally and hands back the one chosen;
    // closed without choosing, nothing.
    w.reset();
    const auto elige = [](int fila) {
        QTimer::singleShot(0, [fila] {
            auto *ventana = qobject_cast<TfrmRelCltes *>(QApplication::activeModalWidget());
            ASSERT_NE(ventana, nullptr);
            if (fila < 0) {
                ventana->btCerrar->click();
                return;
            }
            ventana->grdRelaciones->setCurrentIndex(ventana->grdRelaciones->model()->index(fila, 0));
            ventana->btSeleccionar->click();
        });
    };
    QString elegido = "OTRO";
    elige(1);
    TfrmRelCltes::SeleccionaRelacionado("10000001", false, true, elegido);
    EXPECT_EQ(elegido, "10000004");
    elige(-1);
    TfrmRelCltes::SeleccionaRelacionado("10000001", false, true, elegido);
    EXPECT_EQ(elegido, "");

    // Without relations "Seleccionar" says so and names the base.
    auto vacia = abre("10000002", false);
    vacia->btSeleccionarClick();
    EXPECT_EQ(m_dialogos.mensajes().last(),
              "No existen Empresas Relacionadas de la Persona:\r(10000002) ALBA BRAVO ANA");
}

TEST_F(RelCltes, LaBusquedaColocaLaListaEnElCandidato)
{
    auto v = abre("10000004", true);
    v->show();
    v->activateWindow();
    QApplication::processEvents();
    struct Caso
    {
        const char *texto;
        const char *clave; // empty: not found
        bool exacto;
    };
    const Caso casos[] = {{"10000009", "10000009", true},
                          {"1", "10000001", true},
                          {"99", "", false},
                          {"pelj", "10000001", false},
                          {"abc123", "10000001", true},
                          {"juan perez", "10000001", false},
                          {"PEREZ LOPEZ", "10000001", false},
                          {"alba bravo ana", "10000002", false},
                          {"CAR", "10000009", false},
                          {"NADIE", "", false},
                          {"10000004", "", false}};
    for (const Caso &c : casos) {
        // From the last row, so a search that does not move the list shows.
        QAbstractItemModel *m = v->grdCandidatos->model();
        v->grdCandidatos->setCurrentIndex(m->index(m->rowCount() - 1, 0));
        v->edBuscar->setText(c.texto);
        const int antes = int(m_dialogos.mensajes().size());
        v->btBuscar->click();
        if (QString(c.clave).isEmpty()) {
            EXPECT_EQ(m_dialogos.mensajes().size(), antes + 1) << c.texto;
            EXPECT_EQ(m_dialogos.mensajes().last(),
                      QStringLiteral("No se encontró ningún Usuario con\rel Número, Nombre, Apellidos o "
                                     "Identificación \r") +
                          c.texto);
        } else {
            EXPECT_EQ(v->grdCandidatos->currentIndex().data().toString(), QString(c.clave)) << c.texto;
            EXPECT_EQ(c.exacto ? static_cast<QWidget *>(v->btAgregar) : v->grdCandidatos, v->focusWidget()) << c.texto;
        }
    }
}
