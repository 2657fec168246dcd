// The detection window: each detection of the active company worked off as an unusual
// operation through the capture, marked only when the capture added its row; and the search
// of every customer in the blocked-persons side of the list.

#include "compliance/lists/detecciones.h"
#include "compliance/usrbloq.h"
#include "listasdm_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The unusual-operation capture as the detection window calls it.
class AltaGrabada : public Detecciones::AltaInusual
{
public:
    // push_back in AgregaUsuario fills this by position, so the fields must stay in the order of
    // that method's parameters. Swapping observacion and motivo here would still compile, as both
    // are QString, and would cross the two texts.
    struct Llamada
    {
        QString clave;
        bool automatico;
        QString observacion, motivo;
        int clase;
        bool perRel;
    };
    // Each call is recorded before it is answered, so a refused capture counts in llamadas just
    // like an accepted one. Tests rely on this to tell "asked and refused" from "not asked".
    bool AgregaUsuario(const QString &claveCliente, bool automatico, const QString &observacion, const QString &motivo,
                       int clase, bool perRel) override
    {
        llamadas.push_back({claveCliente, automatico, observacion, motivo, clase, perRel});
        return agrega;
    }
    std::vector<Llamada> llamadas;
    bool agrega = true;
};

// Puts the recording capture in place of the real one for each test and offers helpers that write
// rows straight into the tables, so that a test controls exactly what the window finds.
class UsrBloqTest : public lstest::ListasDataMainTest
{
protected:
    void SetUp() override
    {
        ListasDataMainTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that method, so it has to be
        // checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        Detecciones::AltaInusual::instala(&alta);
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, which is destroyed after the
        // test. It is withdrawn first so that no later test can reach a dead object.
        Detecciones::AltaInusual::instala(nullptr);
        ListasDataMainTest::TearDown();
    }

    void cliente(const QString &clave, const QString &nombre, const QString &paterno = {}, const QString &materno = {},
                 int empresa = 1)
    {
        dm->dbMain().exec(QStringLiteral("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, "
                                         "ApellidoMaterno, ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (?, ?, ?, ?, "
                                         "?, 'MEX', '1', '1')"),
                          {empresa, clave, nombre, paterno, materno});
    }
    // The row starts with AgregadoInus false, that is, pending. No tCliente row is needed for it:
    // some tests record a detection for a key they never add as a customer.
    void deteccion(const QString &clave, bool listaBlq, bool perRel, const QString &motivo, int empresa = 1)
    {
        dm->dbMain().exec(QStringLiteral("INSERT INTO tUsrDetecBloq (NumEmp, ClaveCliente, Motivo, FecDetec, "
                                         "AgregadoInus, ListaBlq, PerRel) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          {empresa, clave, motivo, QDate::currentDate(), false, listaBlq, perRel});
    }
    // Writes to the list's own database, not to dbMain. The key is the highest one plus 1; MAX
    // over an empty table is NULL, so COALESCE makes the first key 1.
    void persona(const QString &nombre, bool listaBlq, const QString &programa)
    {
        const db::Database psr = dm->dbListaPSR();
        const int clave =
            psr.scalar(QStringLiteral("SELECT COALESCE(MAX(ClavePersona), 0) + 1 FROM tPersonasRiesgo")).toInt();
        psr.exec(QStringLiteral("INSERT INTO tPersonasRiesgo (ClavePersona, NumeroSuLista, NombreSDN, TipoSDN, "
                                "PrgSancionado, Sistema, ListaBlq) VALUES (?, 0, ?, 'individual', ?, ?, ?)"),
                 {clave, nombre, programa, true, listaBlq});
    }
    // "clave:Status" of each detection, in key order, of every company.
    QStringList marcas() const
    {
        // Reads the table without a company filter, so a test also sees that another company's
        // rows were left alone. Each entry starts with the company: customer 00000007 of company
        // 1, once captured, reads "1/00000007:AGREGADO".
        QStringList r;
        dm->dbMain().forEach(QStringLiteral("SELECT NumEmp, ClaveCliente, AgregadoInus FROM tUsrDetecBloq ORDER BY "
                                            "NumEmp, ClaveCliente"),
                             {}, [&](const QSqlQuery &q) {
                                 r << QStringLiteral("%1/%2:%3")
                                          .arg(q.value(0).toInt())
                                          .arg(q.value(1).toString())
                                          .arg(q.value(2).toBool() ? "AGREGADO" : "PENDIENTE");
                             });
        return r;
    }
    std::unique_ptr<TfrmUsrBloq> abre()
    {
        auto w = std::make_unique<TfrmUsrBloq>();
        w->show();
        return w;
    }
    // Counts what the window lists, whereas marcas() reads what the table holds. A worked-off
    // detection disappears from the first and stays in the second.
    int renglones(TfrmUsrBloq &w) const
    {
        w.modeloDetecciones()->settle();
        return w.modeloDetecciones()->rowCount();
    }

    AltaGrabada alta;
};

TEST_F(UsrBloqTest, EachSideAndPersonGivesItsTextsAndClass)
{
    // aviso is only a fragment looked for inside the message; the other texts are compared whole.
    struct Caso
    {
        bool listaBlq, perRel;
        QString aviso, observacion, motivo, boton;
        int clase;
    };
    // The four combinations of the two flags. listaBlq alone decides the class (2 for blocked
    // persons, 1 for SDN) and the button's text; perRel changes the wording and adds the
    // detection's own Motivo to the reason. The comparison is exact, down to the colon: " :SDGT"
    // on the blocked side and " : SDGT" on the SDN side.
    const QList<Caso> casos{
        {true, false, QStringLiteral("con la Leyenda \"Lista de Personas Bloqueadas\"."),
         QStringLiteral("BUSQUEDA DE USUARIO EN LISTA DE PERSONAS BLOQUEADAS"),
         QStringLiteral("USUARIO SE ENCUENTRA EN LISTA DE PERSONAS BLOQUEADAS ACTUALIZADA"),
         QStringLiteral("&Agregar como Inusual..."), 2},
        {true, true, QStringLiteral("Deberá informar por escrito al Usuario/Proveedor\rque aparece en dicha lista."),
         QStringLiteral("BUSQUEDA DE PERSONA RELACIONADA EN LISTA DE PERSONAS BLOQUEADAS"),
         QStringLiteral("PERSONA RELACIONADA SE ENCUENTRA EN LISTA DE PERSONAS BLOQUEADAS ACTUALIZADA :SDGT"),
         QStringLiteral("&Agregar como Inusual..."), 2},
        {false, false, QStringLiteral("con la Leyenda \"Reporte 24 Horas\"."),
         QStringLiteral("BUSQUEDA DE USUARIO EN LISTA SDN OFAC"),
         QStringLiteral("USUARIO SE ENCUENTRA EN LISTA SDN OFAC ACTUALIZADA"),
         QStringLiteral("&Agregar como Alerta..."), 1},
        {false, true, QStringLiteral("Deberá realizar el Dictamen correspondiente\ry en su caso, Reportarla."),
         QStringLiteral("BUSQUEDA DE PERSONA RELACIONADA EN LISTA SDN OFAC"),
         QStringLiteral("PERSONA RELACIONADA SE ENCUENTRA EN LISTA SDN OFAC ACTUALIZADA : SDGT"),
         QStringLiteral("&Agregar como Alerta..."), 1},
    };
    cliente(QStringLiteral("00000007"), QStringLiteral("ANA"), QStringLiteral("RUIZ"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.observacion.toStdString());
        // Every case reuses the same customer key, so the previous detection, by now marked
        // AGREGADO, has to go or marcas() would return more than one entry.
        dm->dbMain().exec(QStringLiteral("DELETE FROM tUsrDetecBloq"));
        alta.llamadas.clear();
        deteccion(QStringLiteral("00000007"), c.listaBlq, c.perRel, QStringLiteral("SDGT"));
        auto w = abre();
        EXPECT_EQ(w->btAgregar->text(), c.boton);
        w->btAgregarClick();
        // The messages pile up over the loop, since only alta.llamadas is cleared, so the current
        // case's notice is the last one.
        const QString aviso = dialogos.mensajes().last();
        // The customer has no second surname, and the name must still end right before the line
        // break: "ANA RUIZ\r", with no trailing space.
        EXPECT_TRUE(aviso.startsWith(QStringLiteral("Alerta Crítica\r\rSe agregará a: ANA RUIZ\rComo una Operación "
                                                    "Inusual de 24 Horas\r")))
            << qPrintable(aviso);
        EXPECT_TRUE(aviso.contains(c.aviso)) << qPrintable(aviso);
        // An ASSERT and not an EXPECT, because front() on an empty vector is undefined.
        ASSERT_EQ(alta.llamadas.size(), 1u);
        const AltaGrabada::Llamada &l = alta.llamadas.front();
        EXPECT_EQ(l.clave, QStringLiteral("00000007"));
        EXPECT_TRUE(l.automatico);
        EXPECT_EQ(l.observacion, c.observacion);
        EXPECT_EQ(l.motivo, c.motivo);
        EXPECT_EQ(l.clase, c.clase);
        EXPECT_EQ(l.perRel, c.perRel);
        EXPECT_EQ(marcas(), QStringList{QStringLiteral("1/00000007:AGREGADO")});
        EXPECT_EQ(renglones(*w), 0) << "a done detection leaves the pending list";
    }
}

// Only a captured operation works a detection off; the other company's detections are not
// shown, since the capture finds customers in the active company only.
TEST_F(UsrBloqTest, DetectionStaysPendingWithoutACapturedRow)
{
    cliente(QStringLiteral("00000001"), QStringLiteral("LUIS"), QStringLiteral("MORA"));
    deteccion(QStringLiteral("00000001"), true, false, QStringLiteral("X"));
    deteccion(QStringLiteral("00000009"), true, false, QStringLiteral("X"), 2);
    const QStringList pendientes{QStringLiteral("1/00000001:PENDIENTE"), QStringLiteral("2/00000009:PENDIENTE")};

    auto w = abre();
    EXPECT_EQ(renglones(*w), 1);
    // The capture is called but says it added no row. The call is counted, yet the detection must
    // stay pending, or it would leave the list with no operation behind it.
    alta.agrega = false;
    w->btAgregarClick();
    EXPECT_EQ(alta.llamadas.size(), 1u);
    EXPECT_EQ(marcas(), pendientes);

    // With no capture installed the click only shows kSinCaptura. The count of 1 comes from the
    // earlier click, which proves the recorder was not reached this time.
    Detecciones::AltaInusual::instala(nullptr);
    w->btAgregarClick();
    EXPECT_EQ(dialogos.mensajes().last(), Detecciones::kSinCaptura);
    EXPECT_EQ(alta.llamadas.size(), 1u);
    EXPECT_EQ(marcas(), pendientes);

    // Showing all detections lifts the pending filter but not the company one: the row of company
    // 2 stays out, so the count is still 1.
    w->chkTodos->setChecked(true);
    EXPECT_EQ(renglones(*w), 1);
    EXPECT_EQ(w->pnDetectados->text(), QStringLiteral("Todos los Usuarios Detectados a la Fecha"));
    // The dataset is placed on row 0 before its fields are read by name.
    ASSERT_TRUE(w->modeloDetecciones()->positionDataset(0));
    EXPECT_EQ(w->detecciones()->text(QStringLiteral("Status")), QStringLiteral("PENDIENTE"));
    EXPECT_EQ(w->detecciones()->text(QStringLiteral("NombreCompleto")), QStringLiteral("LUIS MORA"));
    EXPECT_EQ(w->modeloDetecciones()->data(w->modeloDetecciones()->index(0, 4)).toString(), QStringLiteral("Bloq"));
}

// Checks which customers the search records, and that running it again adds nothing.
TEST_F(UsrBloqTest, SearchRecordsEachBlockedHitOnceAndIgnoresTheSDNSide)
{
    persona(QStringLiteral("JUAN PEREZ LOPEZ"), true, QStringLiteral("RES 1267"));
    persona(QStringLiteral("PEDRO SOLO SDN"), false, QStringLiteral("SDGT"));
    // Of these four customers only 00000001 may give a detection. 00000002 matches just the SDN
    // entry, 10000000 has the same name as 00000001 but must give none, and 00000003 belongs to
    // company 2.
    cliente(QStringLiteral("00000001"), QStringLiteral("JUAN"), QStringLiteral("PEREZ"), QStringLiteral("LOPEZ"));
    cliente(QStringLiteral("00000002"), QStringLiteral("PEDRO"), QStringLiteral("SOLO"), QStringLiteral("SDN"));
    cliente(QStringLiteral("10000000"), QStringLiteral("JUAN"), QStringLiteral("PEREZ"), QStringLiteral("LOPEZ"));
    cliente(QStringLiteral("00000003"), QStringLiteral("JUAN"), QStringLiteral("PEREZ"), QStringLiteral("LOPEZ"), 2);

    auto w = abre();
    // The second pass finds the same hit again; the exact comparison with a single entry fails if
    // it is inserted twice or if its mark changes.
    for (int vez = 0; vez < 2; ++vez) {
        // The answer has to be set before the click, because the handler asks for confirmation
        // while it runs.
        dialogos.esperaConfirma(true, QStringLiteral("Se realizará una búsqueda de todos sus Usuarios"));
        w->btBuscarClick();
        EXPECT_EQ(marcas(), QStringList{QStringLiteral("1/00000001:PENDIENTE")});
    }
    EXPECT_EQ(renglones(*w), 1);
    // No WHERE is needed: the loop has just shown that the table holds one row.
    const QVariant motivo = dm->dbMain().scalar(QStringLiteral("SELECT Motivo FROM tUsrDetecBloq"));
    EXPECT_FALSE(motivo.toString().isEmpty());
    EXPECT_TRUE(dm->dbMain().scalar(QStringLiteral("SELECT ListaBlq FROM tUsrDetecBloq")).toBool());

    dialogos.esperaConfirma(false, QStringLiteral("¿Desea realizar el Proceso?"));
    w->btBuscarClick();
    EXPECT_EQ(marcas().size(), 1);
}

TEST_F(UsrBloqTest, EntryShowsTheWindowModally)
{
    deteccion(QStringLiteral("00000001"), false, false, QStringLiteral("X"));
    bool vista = false;
    // Muestra() does not return until its window closes, so the check is scheduled beforehand and
    // runs inside the modal loop. Closing the window there is what lets the test go on; vista
    // stays false if no visible window was found.
    QTimer::singleShot(50, [&] {
        for (QWidget *v : QApplication::topLevelWidgets())
            if (auto *u = qobject_cast<TfrmUsrBloq *>(v); u && u->isVisible()) {
                vista = u->isModal() && u->modeloDetecciones()->rowCount() == 1;
                u->close();
            }
    });
    UsrBloq::Muestra();
    EXPECT_TRUE(vista);
}

} // namespace
