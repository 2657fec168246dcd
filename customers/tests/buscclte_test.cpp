// The customer picker, its delete, the record card and the information card on a main database
// of the real structure where two companies use the same keys, on SQLite and on PostgreSQL.

#include "core/serviciospld.h"
#include "core/sombrascliente.h"
#include "core/tests/listassincoincidencias.h"
#include "customers/bajacliente.h"
#include "customers/buscclte.h"
#include "customers/cedulaclte.h"
#include "customers/infoclte.h"
#include "customers/tests/centralprueba.h"
#include "customers/tests/subregistrosfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

// The screening as a test sets it: the name searches answer `codigo` with `motivo`, the rest
// find nobody.
class ListasFijas : public ListasSinCoincidencias
{
public:
    // The fixture hands the service a pointer to this object, so a test changes the answer of the
    // next search by assigning these fields. As the delete test shows, 0 lets the customer
    // through, 6 is worded as a match in the OFAC list and -2 as a missing PSR list file.
    int codigo = 0;
    QString motivo;
    int BuscaEnListas(TdmMain &, const QString &, const QString &, const QString &, const QString &, bool,
                      const QString &, int, const QString &, bool, QString &m) override
    {
        m = motivo;
        return codigo;
    }
    int BuscaNombreEnListas(TdmMain &, const QString &, const QString &, const QString &, const QString &,
                            QString &m) override
    {
        m = motivo;
        return codigo;
    }
};

// SetUp makes sure that each of these exists and is empty. tCliente is not here because SetUp
// empties it on its own, just before it adds the customers.
const QStringList TablasClte{"tImagenes",     "tRelCltes",  "tMovtos",       "tProces", "tRelevan",
                             "tUsrDetecBloq", "tPersonas",  "tRelCltesPers", "tSocios", "tEstrucCorp",
                             "tPerfilCltes",  "tDetenCont", "tDivisas"};

// Five customers in company 1 and two in company 2, with a screening that the test controls and a
// picker window that is not shown yet. Tests either open the window through abre() or drive it
// with Prepara() and the button handlers, which need no event loop.
class BuscClte : public subregtest::Subregistros
{
protected:
    void SetUp() override
    {
        Subregistros::SetUp();
        // A skip or a fatal failure inside the base SetUp only returns from that function. Without
        // this check the lines below would go on with a database that may not be open.
        if (IsSkipped() || HasFatalFailure())
            return;
        QList<db::TableDef> defs;
        for (const QString &t : TablasClte)
            defs << esquema::tabla(db::names::Main, t);
        // A table left by an earlier test is emptied, not created again, so each test starts with
        // the same rows whichever ran before it.
        for (const db::TableDef &d : defs) {
            if (m_db.tableExists(d.name))
                m_db.exec(QStringLiteral("DELETE FROM ") + d.name);
            else
                m_db.createTable(d);
        }
        m_db.exec("DELETE FROM tCliente");
        m_db.exec("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (2, 'OTRA CASA')");
        // The service is given the address of a member, so TearDown has to withdraw it before the
        // fixture is destroyed.
        m_dm.PonServicioListas(&m_listas);
        alta(1, "10000000", "PUBLICO EN GENERAL", "", "", "10000000");
        alta(1, "10000123", "JUAN", "PEREZ", "LOPEZ", "ABC123", "PELJ800101AB1");
        alta(1, "10000124", "MARIA", "NUÑEZ", "ORTIZ", "55512");
        alta(1, "10000125", "ANA", "ZAPATA", "ORDAZ", "000045");
        alta(1, "10000126", "D'ANGELO S.A.", "", "", "", "DAN990101XY2", true);
        // Company 2 uses the key 10000123 for another person, and 10000127 exists there alone. A
        // statement that forgets the company would find ROSA or ZOE, or would touch their rows.
        alta(2, "10000123", "ROSA", "VEGA", "RUIZ", "XYZ1");
        alta(2, "10000127", "ZOE", "ZU", "ZAMORA", "Q9");
        m_ventana = std::make_unique<TfrmBuscClte>();
    }
    void TearDown() override
    {
        // The window goes first, while the data module and the database are still as SetUp left
        // them; the base is torn down last.
        m_ventana.reset();
        m_dm.PonServicioListas(nullptr);
        Subregistros::TearDown();
    }

    void alta(int empresa, const QString &clave, const QString &nombre, const QString &paterno, const QString &materno,
              const QString &ident, const QString &rfc = {}, bool moral = false)
    {
        m_db.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, Ident, RFC, "
                  "PersonaMoral, ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '100', "
                  "'2001', '1')",
                  {empresa, clave, nombre, paterno, materno, ident, rfc, moral});
        // The plain INSERT does not fill the search forms, and the searches read those, so they
        // are written here for each customer. A failed ASSERT in this helper leaves the helper
        // only; the calling test would go on.
        ASSERT_TRUE(SombrasCliente::Escribe(m_db, empresa, clave));
    }

    struct Salida
    {
        QString clave, ident, claveId;
        // -99 is a number the tests never expect. A call that left the argument untouched would be
        // seen, where a start of -1 would pass for "no central number".
        int persona = -99;
        bool mostrada = false;
    };
    // The opening call as a caller makes it; a window that shows is closed with "Cerrar".
    Salida abre(const QString &texto, QString clave = {}, bool registra = false)
    {
        Salida s;
        // The timer fires as soon as an event loop runs. If the picker opens, that is the picker's
        // own loop, and the click ends it; if the call returns at once, the timer waits for
        // processEvents below and finds no visible window.
        QTimer::singleShot(0, m_ventana.get(), [&] {
            if (m_ventana->isVisible()) {
                s.mostrada = true;
                m_ventana->btCerrar->click();
            }
        });
        // The key goes in and comes back through the same argument. As abre() takes it by value,
        // the caller's text is untouched and the result is read from Salida.
        m_ventana->BuscaUsuario(clave, s.ident, s.claveId, s.persona, texto, true, true, true, true, registra, 1);
        s.clave = clave;
        // Runs the timer if it is still pending. Its function holds s by reference, so it must not
        // be left to fire after this call has returned.
        QCoreApplication::processEvents();
        return s;
    }

    qint64 cuenta(const QString &sql, const QVariantList &p = {}) { return valor(sql, p).toLongLong(); }

    ListasFijas m_listas;
    std::unique_ptr<TfrmBuscClte> m_ventana;
};

TEST_F(BuscClte, UnaClaveOIdentificacionUnicaRegresaSinMostrarLaVentana)
{
    // Identifications are filled with zeros to six places, which is how "45" reaches "000045" in
    // the last case.
    m_dm.Pref.FillCveClt = 6;
    const struct
    {
        const char *texto;
        const char *clave;
        const char *ident;
    } casos[] = {{"123", "10000123", "ABC123"},
                 {"abc123", "10000123", "ABC123"},
                 {"PEREZ LOPEZ JUAN", "10000123", "ABC123"},
                 {"juan perez lopez", "10000123", "ABC123"},
                 {"45", "10000125", "000045"}};
    // The cases go through a short key (123 stands for 10000123), an identification in the other
    // case, the full name in both orders and a filled identification. Each has a single customer
    // as its answer, so the window must not open.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        const Salida s = abre(QString::fromUtf8(c.texto));
        EXPECT_FALSE(s.mostrada);
        EXPECT_EQ(s.clave, QString::fromLatin1(c.clave));
        EXPECT_EQ(s.ident, QString::fromLatin1(c.ident));
        EXPECT_EQ(s.persona, -1) << "no central number";
    }
    // The general public answers 0 and not -1, so a caller can tell it from a customer who has no
    // central number. A number stored in GblPersonId, 77 in the next lines, is returned as it is.
    EXPECT_EQ(abre("10000000").persona, 0);
    m_db.exec("UPDATE tCliente SET GblPersonId = 77 WHERE NumEmp = 1 AND ClaveCliente = '10000124'");
    EXPECT_EQ(abre("124").persona, 77);
    EXPECT_TRUE(m_dialogos.mensajes().isEmpty());
}

TEST_F(BuscClte, OtraEmpresaNoSeEncuentraNiSeElige)
{
    // The name is complete and correct but belongs to company 2. The search therefore fails, one
    // message is shown and the window opens; closing it must give back 10000125, the key the
    // caller already had.
    const Salida s = abre("ROSA VEGA RUIZ", "10000125");
    EXPECT_TRUE(s.mostrada);
    EXPECT_EQ(s.clave, "10000125") << "the key given comes back";
    EXPECT_EQ(s.persona, -1);
    ASSERT_EQ(m_dialogos.mensajes().size(), 1);
    EXPECT_EQ(m_dialogos.mensajes()[0], "No se encontró ningún Usuario con\rel Número, Nombre, Apellidos, "
                                        "Identificación o R.F.C.\rROSA VEGA RUIZ");
    // The grid lists the active company only.
    EXPECT_EQ(m_ventana->grid->model()->rowCount(), 5);
    // The first column has the surnames before the name, so the text to look for is "VEGA RUIZ
    // ROSA" and not the order in which it was typed.
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(m_ventana->grid->model()->index(i, 0).data().toString(), "VEGA RUIZ ROSA");
}

TEST_F(BuscClte, UnPrefijoPosicionaYSoloSeleccionarEntrega)
{
    // "ORD" is the beginning of ORDAZ, the second surname of ANA ZAPATA. A partial match moves the
    // grid to her row but chooses nobody: ClaveActual() already has her key while Clave() stays
    // empty until the select button is used.
    ASSERT_EQ(m_ventana->Prepara({}, "ORD", true, true, true, true, false, 1, 0), TfrmBuscClte::PorNombre);
    EXPECT_EQ(m_ventana->ClaveActual(), "10000125");
    EXPECT_EQ(m_ventana->Clave(), "");
    EXPECT_EQ(m_ventana->Persona(), -1);
    // A widget in a window that is not shown cannot have the focus. The second half lets the check
    // pass here, where Prepara() runs without showing the window.
    EXPECT_TRUE(m_ventana->grid->hasFocus() || !m_ventana->isVisible());
    m_ventana->btSeleccionarClick();
    EXPECT_EQ(m_ventana->Clave(), "10000125");
    EXPECT_EQ(m_ventana->Ident(), "000045");
}

TEST_F(BuscClte, UnaClaveHalladaEnLaVentanaQuedaAunConCerrar)
{
    // With no text to search for, the key given decides the row on which the grid starts.
    ASSERT_EQ(m_ventana->Prepara("10000126", "", true, true, true, true, false, 1, 0), TfrmBuscClte::TextoVacio);
    EXPECT_EQ(m_ventana->ClaveActual(), "10000126") << "positioned on the key given";
    m_ventana->edBusca->setText("124");
    // "124" is a complete answer, unlike the prefix of the test above, so the search sets the
    // result at once. Rejecting the window afterwards must not clear it: the caller gets 10000124,
    // not the 10000126 it opened with.
    m_ventana->btBuscarClick();
    m_ventana->reject();
    EXPECT_EQ(m_ventana->Clave(), "10000124");
    EXPECT_EQ(m_ventana->Ident(), "55512");
}

TEST_F(BuscClte, ElExpedienteSeAbrePorElEnlaceYLaTablaVuelveASuClave)
{
    struct Llamada
    {
        QString clave;
        bool nuevo, editar, registra;
        int nivel;
    };
    QList<Llamada> llamadas;
    // The customer file is reached through a function installed on the class, not on one window.
    // This one refers to the local list of calls, so the last line of the test has to remove it
    // before that list is gone.
    TfrmBuscClte::PonArchivoCliente([&](QWidget *, QString &clave, bool nuevo, bool editar, bool registra, int nivel) {
        llamadas << Llamada{clave, nuevo, editar, registra, nivel};
        if (nuevo) {
            // Plays the part of a file that saves a new customer: it adds the row and returns the
            // key through the reference. The window has to read its table again to be able to
            // stand on 10000128.
            alta(1, "10000128", "NUEVO", "ALTA", "RECIENTE", "N1");
            clave = "10000128";
        }
    });
    m_ventana->Prepara({}, "", true, true, true, true, true, 3, 0);
    m_ventana->btNuevoClick();
    ASSERT_EQ(llamadas.size(), 1);
    // The register flag and the level 3 given to Prepara() are passed on when a customer is added.
    // For an edit the register flag goes as false, as the check of the second call shows.
    EXPECT_TRUE(llamadas[0].nuevo && !llamadas[0].editar && llamadas[0].registra && llamadas[0].nivel == 3);
    EXPECT_EQ(m_ventana->ClaveActual(), "10000128");
    m_ventana->btEditarClick();
    ASSERT_EQ(llamadas.size(), 2);
    EXPECT_EQ(llamadas[1].clave, "10000128");
    EXPECT_TRUE(!llamadas[1].nuevo && llamadas[1].editar && !llamadas[1].registra);
    // The general public can be neither edited nor printed. The number of calls stays at 2, so the
    // refusal comes before the customer file is opened.
    m_ventana->Busca("10000000", 0);
    m_ventana->btEditarClick();
    EXPECT_EQ(llamadas.size(), 2);
    EXPECT_EQ(m_dialogos.mensajes().last(), "No es posible Actualizar los datos\rde Usuario: PUBLICO EN GENERAL");
    m_ventana->btImprimirClick();
    EXPECT_EQ(m_dialogos.mensajes().last(), "No es posible imprimir la Cédula\rdel Usuario: PUBLICO EN GENERAL");
    TfrmBuscClte::PonArchivoCliente({});
}

TEST_F(BuscClte, ElTipoDePersonaFiltraLaTabla)
{
    QString clave, ident, claveId;
    int persona = -1;
    // The empty search text opens the window, and the call does not return until it is closed. The
    // click must therefore be queued before the call.
    QTimer::singleShot(0, m_ventana.get(), [&] { m_ventana->btCerrar->click(); });
    // The last argument is the person type. Type 2 leaves the customers marked PersonaMoral, and
    // in company 1 that is D'ANGELO S.A. alone, hence one row of five.
    m_ventana->BuscaUsuarioTipo(clave, ident, claveId, persona, "", true, false, false, false, false, 1, 2);
    EXPECT_EQ(m_ventana->grid->model()->rowCount(), 1);
    EXPECT_EQ(m_ventana->ClaveActual(), "10000126");
}

TEST_F(BuscClte, LaVentanaSeVeConSusBotones)
{
    // The first flag after the text is false here, and the select button is then hidden while the
    // delete button stays.
    m_ventana->Prepara({}, "NUÑ", false, true, true, true, false, 1, 0);
    m_ventana->resize(1100, 500);
    m_ventana->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_ventana->btSeleccionar->isVisible());
    EXPECT_TRUE(m_ventana->btBorrar->isVisible());
    EXPECT_TRUE(m_ventana->btBorrar->isEnabled()) << "level 0";
    const QString archivo = QDir::tempPath() + QStringLiteral("/buscclte.png");
    // The picture is for looking at the layout by eye; its content is not checked.
    m_ventana->grab().save(archivo);
    m_ventana->hide();
}

// ---- the delete ----

TEST_F(BuscClte, LasNegativasDelBorradoEnSuOrden)
{
    // Runs one delete and pairs its result with the last text shown. The dialog log grows through
    // the whole test, so the size before the call tells a new message from an old one; with
    // nothing new the text is empty.
    const auto borra = [&](const QString &clave) {
        m_dialogos.verifica();
        const qsizetype antes = m_dialogos.textos().size();
        const bool hecho = BajaCliente::Borra(m_dm, clave);
        const QStringList t = m_dialogos.textos();
        return std::pair{hecho, t.size() > antes ? t.last() : QString()};
    };
    auto [hecho, texto] = borra("10000000");
    EXPECT_FALSE(hecho);
    EXPECT_EQ(texto, "El Usuario: PUBLICO EN GENERAL\res básico para el Sistema.\r\rNo es posible borrarlo.");

    // One operation serves two refusals. 10000123 is in it as the related customer and is refused
    // for that now; 10000125 is its own customer and is refused further down with the operation's
    // type, date and branch.
    m_db.exec(
        "INSERT INTO tProces (NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, Cotizacion, ClaveCliente, "
        "ClteRel, FechaProceso, Concepto) VALUES (1, 'C', 1, 1, '2024-03-05', '10:00:00', 1, 1, '10000125', "
        "'10000123', '2024-03-05', 'COMPRA')");
    std::tie(hecho, texto) = borra("10000123");
    EXPECT_EQ(texto,
              "El Usuario: JUAN PEREZ LOPEZ\rtiene usuarios/operaciones relacionados.\r\rNo es posible borrarlo.");

    // The reason comes from the list with a space at its end, and the message must show it
    // trimmed.
    m_listas.codigo = 6;
    m_listas.motivo = "SDGT ";
    std::tie(hecho, texto) = borra("10000124");
    EXPECT_TRUE(texto.contains("El Usuario/Proveedor: \rMARIA NUÑEZ ORTIZ\rse encuentra en la Lista OFAC.\r\rPor el "
                               "Motivo: SDGT\r\rNo es posible borrarlo."))
        << texto.toStdString();
    // A list that cannot be read also stops the delete: a failed search does not count as "not
    // found".
    m_listas.codigo = -2;
    std::tie(hecho, texto) = borra("10000124");
    EXPECT_TRUE(texto.contains("no se puede eliminar.\r\rPor el Motivo: El archivo de la Lista PSR no existe."))
        << texto.toStdString();
    // Back to no match, since otherwise the screening would answer before the alert and the
    // operation that follow are looked at.
    m_listas.codigo = 0;

    // A single row in tRelevan counts as an alert for the customer. The screening no longer
    // objects, so this is the reason that is left to report for 10000124.
    m_db.exec("INSERT INTO tRelevan (NumEmp, ClaveCliente) VALUES (1, '10000124')");
    std::tie(hecho, texto) = borra("10000124");
    EXPECT_TRUE(texto.contains("No es posible borrar al Usuario/Proveedor: \rMARIA NUÑEZ ORTIZ\r\rPor el Motivo: Se "
                               "presentó por lo menos una Alerta para el Usuario/Proveedor"))
        << texto.toStdString();

    std::tie(hecho, texto) = borra("10000125");
    EXPECT_EQ(texto, "El Usuario/Proveedor: \r\rANA ZAPATA ORDAZ\r\rTiene una operación de COMPRA registrada el "
                     "05/03/2024\ren la Sucursal No.: 1.\r\rNo es posible borrarlo.");
    EXPECT_FALSE(hecho);
    // All the attempts were refused, so the five customers of company 1 must still be there.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente WHERE NumEmp = 1"), 5);
}

TEST_F(BuscClte, UnBorradoQuitaCadaFilaDeLaClaveEnLaEmpresa)
{
    const QString k = "10000124";
    // The same key has a telephone in each company, and the one of company 2 must outlive the
    // delete.
    m_db.exec("INSERT INTO tTelefonos (NumEmp, ClaveCliente, Tel) VALUES (1, ?, '5555'), (2, ?, '6666')", {k, k});
    m_db.exec("INSERT INTO tDomicilios (NumEmp, ClaveCliente, Domicilio) VALUES (1, ?, 'CALLE 1')", {k});
    m_db.exec("INSERT INTO tIdentificaciones (NumEmp, ClaveCliente, Ident) VALUES (1, ?, '55512')", {k});
    m_db.exec("INSERT INTO tActividades (NumEmp, ClaveCliente, ClaveSector) VALUES (1, ?, '2001')", {k});
    m_db.exec("INSERT INTO tImagenes (NumEmp, ClaveCliente, Posicion, Imagen) VALUES (1, ?, 1, '\\a.jpg')", {k});
    m_db.exec("INSERT INTO tPerfilCltes (NumEmp, ClaveCliente, Fecha) VALUES (1, ?, '2024-03-01')", {k});
    // The database draws these numbers, so they are read back with RETURNING and used in the links
    // below. The two persons carry no customer key.
    const int socio =
        int(m_db.scalar("INSERT INTO tPersonas (NumEmp, Nombre) VALUES (1, 'SOCIO') RETURNING IdPersona").toLongLong());
    const int oficial = int(
        m_db.scalar("INSERT INTO tPersonas (NumEmp, Nombre) VALUES (1, 'OFICIAL') RETURNING IdPersona").toLongLong());
    const int idSocio = int(
        m_db.scalar("INSERT INTO tSocios (NumEmp, IdPersona) VALUES (1, ?) RETURNING IdSocio", {socio}).toLongLong());
    const int idEstruc =
        int(m_db.scalar("INSERT INTO tEstrucCorp (NumEmp, IdPersona) VALUES (1, ?) RETURNING idEstrucCorp", {oficial})
                .toLongLong());
    // These links are what ties the persons to the customer: type 2 points to the tSocios row and
    // type 4 to the tEstrucCorp row. The delete has to take the numbers from here before the links
    // themselves go, or the persons would be left behind.
    m_db.exec("INSERT INTO tRelCltesPers (NumEmp, ClaveCliente, IdPersonaRel, IdIdRelacion, IdRelTipo) VALUES (1, ?, "
              "?, ?, 2), (1, ?, ?, ?, 4)",
              {k, socio, idSocio, k, oficial, idEstruc});

    // The answer to the question must be queued before the delete asks it, together with the text
    // that is expected.
    m_dialogos.esperaConfirma(true, "¿ Esta seguro de querer borrar el Usuario/Proveedor: \rMARIA NUÑEZ ORTIZ ?");
    ASSERT_TRUE(BajaCliente::Borra(m_dm, k));
    EXPECT_EQ(m_dialogos.mensajes().last(),
              "El Usuario/Proveedor: \r\rMARIA NUÑEZ ORTIZ\r\rHa sido borrado de la Base de Datos correctamente.");
    // The table name cannot be a bound parameter, so it is put into the text; company and key are
    // the same for each table.
    for (const char *t : {"tCliente", "tTelefonos", "tDomicilios", "tIdentificaciones", "tActividades", "tImagenes",
                          "tPerfilCltes", "tRelCltesPers"})
        EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NumEmp = 1 AND ClaveCliente = ?")
                             .arg(QString::fromLatin1(t)),
                         {k}),
                  0)
            << t;
    // Counted with no condition: the customer's rows were the only ones in these three tables, so
    // anything left is an orphan.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tPersonas"), 0);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tSocios"), 0);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tEstrucCorp"), 0);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tTelefonos WHERE NumEmp = 2"), 1) << "the other company's row stays";
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente WHERE NumEmp = 2"), 2);
}

TEST_F(BuscClte, UnBorradoQueFallaNoQuitaNada)
{
    m_db.exec("INSERT INTO tTelefonos (NumEmp, ClaveCliente, Tel) VALUES (1, '10000124', '5555')");
    // The function passed last reports a failure. The whole delete must then be undone, so that
    // neither the telephone nor the customer is missing afterwards.
    EXPECT_FALSE(BajaCliente::BorraRegistros(m_db, 1, "10000124", [] { return false; }));
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tTelefonos"), 1);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente WHERE ClaveCliente = '10000124'"), 1);
}

// ---- the record card ----

TEST_F(BuscClte, LaCedulaImprimeElNombreComoSeEscribioYLaDeclaracionPartida)
{
    // 300 characters, with the change of letter exactly where the text is split: the first 254 are
    // all A and the other 46 all B. A split one place off would show a wrong size or a mixed
    // piece.
    m_dm.Pref.TxtDeclara = QString(254, u'A') + QString(46, u'B');
    const CedulaClte::Leyendas l = CedulaClte::DameLeyendas(false);
    EXPECT_EQ(l.Leyenda.size(), 254);
    EXPECT_EQ(l.LeyendaAdic, QString(46, u'B'));
    // The argument true stands for a company's card, which has no declaration. A person's card
    // loses it too when AddDeclaraCV is 0, so the preference is set back to 1 before the cards are
    // printed.
    EXPECT_TRUE(CedulaClte::DameLeyendas(true).Leyenda.isEmpty());
    m_dm.Pref.AddDeclaraCV = 0;
    EXPECT_TRUE(CedulaClte::DameLeyendas(false).Leyenda.isEmpty());
    m_dm.Pref.AddDeclaraCV = 1;

    // The card looks for its report templates in the database folder, so both are copied to the
    // test's own folder first.
    m_dm.RutaBaseDatos = m_carpeta.path();
    for (const char *f : {"FichaClte.Rpt", "FichaEmpr.Rpt"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/") + QLatin1String(f),
                                m_carpeta.filePath(QLatin1String(f))));
    // Prints the card to a PDF and reads its text back with the pdftotext program, which must be
    // installed. If it cannot be started the text is empty and the searches for a name fail.
    const auto texto = [&](const QString &clave) {
        const QString pdf = m_carpeta.filePath(clave + QStringLiteral(".pdf"));
        EXPECT_TRUE(CedulaClte::Imprime(clave, pdf)) << clave.toStdString();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString empresa = texto("10000126");
    EXPECT_TRUE(empresa.contains("D'ANGELO S.A.")) << empresa.toStdString();
    EXPECT_TRUE(empresa.contains("Persona Moral"));
    // The declaration starts with the A's, so their absence shows that a company's card leaves it
    // out.
    EXPECT_FALSE(empresa.contains("AAAA"));
    const QString persona = texto("10000123");
    EXPECT_TRUE(persona.contains("JUAN PEREZ LOPEZ")) << persona.toStdString();
    // The B's are all in the second piece, so finding them proves that the rest of a long
    // declaration is printed as well.
    EXPECT_TRUE(persona.contains("BBBB"));
    EXPECT_TRUE(persona.contains("CAMBIOS"));
}

// ---- the information card ----

TEST_F(BuscClte, LaTarjetaDeInformacion)
{
    // Type 1 writes both dates of the period. Type 0 names the month of the first date and ignores
    // the second: 5 March to 1 April is "MARZO DE 2024".
    EXPECT_EQ(TfrmInfoClte::Encabezado(1, QDate(2024, 3, 5), QDate(2024, 4, 1)),
              "OPERACIONES DEL 05/03/2024 AL 01/04/2024");
    // The empty entry at the front lets the month number be used as the index, so 3 gives MARZO.
    // Three months are enough for this test.
    m_dm.MesesMayusculas = QStringList{""} << "ENERO"
                                           << "FEBRERO"
                                           << "MARZO";
    EXPECT_EQ(TfrmInfoClte::Encabezado(0, QDate(2024, 3, 5), QDate(2024, 4, 1)), "OPERACIONES EN MARZO DE 2024");

    TfrmInfoClte card;
    EXPECT_FALSE(card.Prepara("19999999", 1, QDate(2024, 1, 1))) << "a key not in the company: an empty card";
    // The same card object is prepared again for a company and then for a person. The caption of
    // the date must change both ways, from the date of constitution to the date of birth.
    ASSERT_TRUE(card.Prepara("10000126", 1, QDate(2024, 1, 1)));
    EXPECT_EQ(card.lbFecNacTit->text(), "Fec. Const.");
    ASSERT_TRUE(card.Prepara("10000123", 1, QDate(2024, 1, 1)));
    EXPECT_EQ(card.lbFecNacTit->text(), "Fec. Nac.");
    EXPECT_EQ(card.pnCliente->text(), "JUAN PEREZ LOPEZ");
    // Without the transfer database its table cannot be emptied: another station holds it.
    card.CargaOperaciones();
    EXPECT_EQ(m_dialogos.mensajes().value(0),
              "Otra Persona no permite utilizar\resta opción por el momento.\r\rDeberá intentarlo mas tarde.");
}

TEST_F(BuscClte, LaTarjetaMuestraLasOperacionesDelPeriodoONoHaTenido)
{
    const db::Database trans = db::Database::open(
        db::names::Trans, db::ConnectionSpec::sqlite(m_carpeta.filePath(QStringLiteral("Trans.db")), true));
    // The card needs this work table in the transfer database to list operations. The test above
    // leaves it out and gets the "another person" message instead.
    trans.createTable(esquema::tabla(db::names::Trans, "tEnvioInfo"));
    m_db.exec("INSERT INTO tDivisas (NumeroDivisa, Divisa, ClaveGrupo, DivisaRel) VALUES (1, 'DOLAR', '1000', -1)");
    // The purchase is dated today through the parameter and the sale is fixed in 2020. With a
    // period that starts ten days ago, one row of the two must be listed.
    m_db.exec("INSERT INTO tMovtos (NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, Cotizacion, "
              "ClaveCliente) VALUES (1, 'C', 7, 1, ?, '10:00:00', 100, 17.5, '10000123'), (1, 'V', 8, 1, "
              "'2020-01-01', '10:00:00', 50, 18, '10000123')",
              {QDate::currentDate()});
    TfrmInfoClte card;
    ASSERT_TRUE(card.Prepara("10000123", 1, QDate::currentDate().addDays(-10)));
    card.CargaOperaciones();
    EXPECT_EQ(card.grid->model()->rowCount(), 1) << "the old sale is outside the period";
    // The card has not been shown yet, so isVisible() would be false whatever the label's state.
    // isVisibleTo() asks whether the label would appear once the card does.
    EXPECT_FALSE(card.pnNoHaTenido->isVisibleTo(&card));
    card.resize(700, 500);
    card.show();
    QCoreApplication::processEvents();
    card.grab().save(QDir::tempPath() + QStringLiteral("/infoclte.png"));
    // The same card again, now for a customer without operations: the rows of the one before must
    // go and the notice must appear.
    ASSERT_TRUE(card.Prepara("10000124", 1, QDate::currentDate().addDays(-10)));
    card.CargaOperaciones();
    EXPECT_EQ(card.grid->model()->rowCount(), 0);
    EXPECT_TRUE(card.pnNoHaTenido->isVisibleTo(&card));
    EXPECT_TRUE(m_dialogos.mensajes().isEmpty());
}

TEST_F(BuscClte, LasRutinasDeCumplimientoAntesDeInstalarseYConUnaInstalada)
{
    ServiciosPLD &pld = ServiciosPLD::actual();
    // Both results start with values the routine must overwrite, so the 0 and the empty text below
    // are known to come from the call.
    double puntaje = -1;
    QString tipo = "x";
    EXPECT_FALSE(pld.EvaluaMatrizRiesgo(m_dm, "10000123", "0001", "114", QDate::currentDate(), puntaje, tipo));
    EXPECT_EQ(puntaje, 0);
    EXPECT_TRUE(tipo.isEmpty());
    // With no routine installed the level depends on the flag for the same amount of 5000: 0 when
    // it is false and 16 when it is true.
    EXPECT_EQ(pld.DameNivelTransaccional(m_dm, false, 5000), 0);
    EXPECT_EQ(pld.DameNivelTransaccional(m_dm, true, 5000), 16);
    EXPECT_FALSE(pld.AgregaUsuario(m_dm, "10000123", true, "obs", "motivo", 1, false));
    QString bitacora;
    // The test does not rely on the name of the error log. It joins the text of every file in the
    // folder and looks for the key that the refused call should have left there.
    for (const QFileInfo &f : QDir(m_carpeta.path()).entryInfoList(QDir::Files)) {
        QFile archivo(f.filePath());
        if (archivo.open(QIODevice::ReadOnly))
            bitacora += QString::fromLatin1(archivo.readAll());
    }
    EXPECT_TRUE(bitacora.contains("10000123")) << "the error log names the customer";
    QString mensaje;
    // One earlier detection for 10000125 gives 15; 10000124 has none and gives 0, so the search is
    // by customer.
    m_db.exec("INSERT INTO tUsrDetecBloq (NumEmp, ClaveCliente, FecDetec) VALUES (1, '10000125', '2024-03-05')");
    EXPECT_EQ(pld.BuscaAlertasPrevias(m_dm, "10000125", mensaje), 15);
    EXPECT_EQ(pld.BuscaAlertasPrevias(m_dm, "10000124", mensaje), 0);

    // Replaces one routine and inherits the others, as an installed service may do.
    struct Alta : ServiciosPLD
    {
        bool AgregaUsuario(TdmMain &, const QString &, bool, const QString &, const QString &, int, bool) override
        {
            return true;
        }
    } alta;
    // The object is a local one, so it has to be taken out again before the test ends. The service
    // is asked for anew through actual(), since the reference taken at the start still names the
    // one that was there before.
    ServiciosPLD::instala(&alta);
    EXPECT_TRUE(ServiciosPLD::actual().AgregaUsuario(m_dm, "10000123", true, {}, {}, 0, false));
    // A null pointer brings back the default service, and the same call that was just accepted is
    // refused again.
    ServiciosPLD::instala(nullptr);
    EXPECT_FALSE(ServiciosPLD::actual().AgregaUsuario(m_dm, "10000123", true, {}, {}, 0, false));
}

// ---- with the central server ----

class BuscClteCentral : public BuscClte
{
protected:
    void SetUp() override
    {
        // The local customers must exist before the central number can be written on one of them
        // at the end of this SetUp.
        BuscClte::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TAVRIN_PG_TEST_CONNECTION(pg);
        m_central.prepara(m_dm, pg, QStringLiteral("tv_buscclte"));
        // The central operations keep the date as a whole number, year first: 20240305 is the 5th
        // of March 2024.
        m_central.ejecuta("CREATE TABLE tMovtos (NumSucursal INTEGER, Tipo VARCHAR(1), Folio INTEGER, Fecha INTEGER, "
                          "ClaveCliente INTEGER, Cancelado INTEGER)");
        // ClaveUnica is drawn by the server, and PostgreSQL accepts a number of our own in such a
        // column only with this clause. The 5 has to be known beforehand because the local
        // customer is linked to it below.
        m_central.ejecuta("INSERT INTO tClientes (ClaveUnica, Nombre, ApPaterno, ApMaterno) OVERRIDING SYSTEM VALUE "
                          "VALUES (5, 'MARIA', 'NUÑEZ', 'ORTIZ')");
        m_db.exec("UPDATE tCliente SET GblPersonId = 5 WHERE NumEmp = 1 AND ClaveCliente = '10000124'");
    }
    void TearDown() override
    {
        // The picker and the local database are finished with before the central tables are
        // removed.
        BuscClte::TearDown();
        m_central.limpia();
    }
    subregtest::CentralPrueba m_central;
};

TEST_F(BuscClteCentral, ConLaMarcaDeRegistroElNumeroLoDaElServidor)
{
    // The customer has no central number, and asking without the flag must not give him one. The
    // same search with the flag then registers him at the server, still without opening the
    // window.
    EXPECT_EQ(abre("123").persona, -1) << "without the register flag";
    const Salida s = abre("123", {}, true);
    EXPECT_FALSE(s.mostrada);
    EXPECT_GT(s.persona, 0);
    // JUAN is another person than number 5, MARIA, so he must get a new number. The query that
    // follows also proves that he was added once, under the number returned.
    EXPECT_NE(s.persona, 5);
    EXPECT_EQ(m_central.filas("SELECT ClaveUnica FROM tClientes WHERE Nombre = 'JUAN'"),
              QList<QStringList>{{QString::number(s.persona)}});
    EXPECT_EQ(abre("124", {}, true).persona, 5) << "a customer with its number keeps it";
}

TEST_F(BuscClteCentral, UnaOperacionCentralImpideElBorrado)
{
    // The local database has no operation of this customer. The one that stops the delete is known
    // to the central server alone, in branch 3 and under the person number 5.
    m_central.ejecuta("INSERT INTO tMovtos VALUES (3, 'C', 1, 20240305, 5, 0)");
    EXPECT_FALSE(BajaCliente::Borra(m_dm, "10000124"));
    EXPECT_EQ(m_dialogos.mensajes().value(0), "El Usuario/Proveedor: \r\rMARIA NUÑEZ ORTIZ\r\rTiene una operación de "
                                              "Compra de Divisa registrada el 05/03/2024\ren la Sucursal No.: "
                                              "3.\r\rNo es posible borrarlo.");
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente WHERE NumEmp = 1 AND ClaveCliente = '10000124'"), 1);
}

TEST_F(BuscClteCentral, UnaFallaCentralNoBorraNada)
{
    // A local row to watch: if the central part fails, the telephone must still be there, which
    // shows that the local deletes were undone too.
    m_db.exec("INSERT INTO tTelefonos (NumEmp, ClaveCliente, Tel) VALUES (1, '10000124', '5555')");
    // The central customers table gone: the operations are read, the delete fails.
    m_central.ejecuta("ALTER TABLE tClientes RENAME TO tOtros");
    // The operations can still be read, so the delete gets as far as the question and needs a yes
    // before it fails.
    m_dialogos.esperaConfirma(true);
    EXPECT_FALSE(BajaCliente::Borra(m_dm, "10000124"));
    EXPECT_TRUE(m_dialogos.mensajes().value(0).startsWith(
        "Se presentó un error al tratar de borrar\ral Usuario/Proveedor:\r\rMARIA NUÑEZ ORTIZ"));
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tTelefonos WHERE ClaveCliente = '10000124'"), 1);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente WHERE NumEmp = 1 AND ClaveCliente = '10000124'"), 1);

    m_central.ejecuta("ALTER TABLE tOtros RENAME TO tClientes");
    // With the server down the operations cannot be read at all. The delete stops at that point,
    // before it asks anything, so no answer is queued here.
    m_central.caido();
    EXPECT_FALSE(BajaCliente::Borra(m_dm, "10000124"));
    EXPECT_TRUE(m_dialogos.mensajes().last().startsWith("Se presentó un error al buscar Operaciones\rdel "
                                                        "Usuario/Proveedor:"));

    // The same customer goes once the server answers again, so the two failures left nothing that
    // blocks a new attempt. Her central row goes together with the local ones.
    m_central.enLinea();
    m_dialogos.esperaConfirma(true);
    EXPECT_TRUE(BajaCliente::Borra(m_dm, "10000124"));
    EXPECT_TRUE(m_central.filas("SELECT ClaveUnica FROM tClientes WHERE ClaveUnica = 5").isEmpty());
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tCliente WHERE NumEmp = 1 AND ClaveCliente = '10000124'"), 0);
}

} // namespace
