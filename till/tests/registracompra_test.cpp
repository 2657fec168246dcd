#include "caja_fixture.h"
#include "common/testing/testsupport.h"
#include "core/tests/basecentral.h"
#include "compliance/servicioscumplimiento.h"
#include "core/db/dataset.h"
#include "core/tests/dbtest.h"
#include "core/recibos.h"
#include "till/capturacompra.h"
#include "till/grabaoperacion.h"
#include "till/registracompra.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// A Monday in the second week of March. Three days before is a Friday of the same month, which the
// accumulation test needs, and the central office's rows carry this date written out as 20240311.
const QDate kLunes(2024, 3, 11);

using Recibos = cajatest::RecibosDePrueba;

// The compliance's writers, one of them made to fail on demand.
class Cumplimiento : public ServiciosCumplimiento
{
public:
    // While true, writing an alert throws. The test that sets it must put it back before it saves
    // again.
    bool fallaAlerta = false;
    bool matriz = false;
    int estadoPerfil = 0;
    double montoPerfil = 0;
    // What the code under test asked for, in the order of the calls: mails sent, customer files
    // checked and blocked customers captured.
    QStringList correos, expedientes, capturas;
    bool EvaluaMatrizRiesgo(TdmMain &, const QString &, const QString &, const QString &, const QDate &,
                            double &puntaje, QString &) override
    {
        // The score is given only together with a true result. The 42.5 comes back in the question
        // and in the alert's text.
        puntaje = matriz ? 42.5 : 0;
        return matriz;
    }
    void DamePerfilInicial(TdmMain &, const QString &, int &estado, double &importeUSD) override
    {
        estado = estadoPerfil;
        importeUSD = montoPerfil;
    }
    bool ValidaExpedienteParaAlerta(TdmMain &, const QString &, const QString &, int, int relevante, int, int, bool,
                                    int subTipo, double, double, double, int) override
    {
        // Notes the alert's subtype, with an "r" behind it for a relevant operation: subtype 1 as
        // relevant gives "1r", subtype 6 as unusual gives "6". It returns true each time, so the
        // customer's file never stops a purchase in these tests.
        expedientes << QStringLiteral("%1%2").arg(subTipo).arg(relevante ? QStringLiteral("r") : QString());
        return true;
    }
    bool AgregaUsuario(TdmMain &, const QString &clave, bool automatico, const QString &observaciones,
                       const QString &motivo, int clase, bool relacionado) override
    {
        // Joins the arguments with bars so that one comparison covers the whole call, the flags as
        // 1 or 0.
        capturas << QStringLiteral("%1|%2|%3|%4|%5|%6")
                        .arg(clave)
                        .arg(int(automatico))
                        .arg(observaciones, motivo)
                        .arg(clase)
                        .arg(int(relacionado));
        return true;
    }
    int InsertaAlertaOperacion(TdmMain &dm, const AlertaOperacion &a) override
    {
        // Throws the database layer's own error type before any row is written. Without the flag
        // the base class does the work, so the rows that the tests read from tRelevan are real
        // ones.
        if (fallaAlerta)
            throw db::DbError(db::DbErrorKind::Other, QStringLiteral("falla forzada"), QStringLiteral("tRelevan"));
        return ServiciosCumplimiento::InsertaAlertaOperacion(dm, a);
    }
    // The customer's transactional profile: level, average USD, the level's percentage and
    // whether it monitors every operation.
    int nivelTrans = 0;
    double promedio = 0, porcNivel = 0;
    bool todas = false;
    // Hands back the four values above as they stand. With the defaults the average is 0 and the
    // level is 0, which keeps the rule of the average quiet in tests that are about something
    // else.
    int DamePerfilTransaccional(TdmMain &, const QString &, const QString &, const QDate &, double &promedioUSD,
                                double &porcentaje, bool &todasOps) override
    {
        promedioUSD = promedio;
        porcentaje = porcNivel;
        todasOps = todas;
        return nivelTrans;
    }
    void EnviaAvisoAlerta(TdmMain &, const QString &, int noRelevan, const QString &, const QString &) override
    {
        // An alert's mail is noted by the alert's number and an authorization's by its text, both
        // in the same list, so a test can also check which was sent first.
        correos << QString::number(noRelevan);
    }
    void EnviaAvisoAutorizacion(TdmMain &, const QString &tipo, double, const QString &, const QString &clave,
                                const QString &, const QString &autorizo) override
    {
        correos << tipo + u'|' + clave + u'|' + autorizo;
    }
};

// Holds an open capture screen and the objects that answer it. The services are installed as plain
// pointers to members of this fixture, so TearDown must take them out again before the fixture
// goes.
class RegistraCompraTest : public cajatest::CajaTest
{
protected:
    void SetUp() override
    {
        CajaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The figures that the tests count with: 17.5 pesos per dollar in a purchase, 17 as the
        // official rate, and 7,500 dollars as the relevant limit. A purchase of 100 dollars is
        // therefore 1,750 pesos.
        dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET TipCambOfic = 17, CotizCompra = 17.5, LimMinimo = 1000, "
                                         "LimRelevant = 7500 WHERE NumeroDivisa = 1"));
        dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET DiasSemNo = '1000000' WHERE NumEmp = 1"));
        // The last closing falls on the Friday before and the working date on the Monday. Both are
        // fixed here so that the results do not depend on the day on which the tests run.
        dm->FechaUltCierre = kLunes.addDays(-3);
        dm->FechaTrabajo = kLunes;
        DataMain::instalaImpresionRecibos(&recibos);
        ServiciosPLD::instala(&pld);
        captura = std::make_unique<CapturaCompra>(*dm);
        // Answers each request for an authorization and notes its reason. The level is read at the
        // time of the call, so a test can change nivelAutoriza after SetUp: a negative value
        // refuses, and any other grants with that level.
        preguntas.autoriza = [this](const QString &motivo, bool) {
            motivos << motivo;
            Autorizacion a;
            a.dada = nivelAutoriza >= 0;
            a.nivel = nivelAutoriza;
            a.clave = QStringLiteral("OF1");
            a.nombre = QStringLiteral("OFICIAL");
            return a;
        };
        // The movements are opened only once the capture reports that it is ready; otherwise the
        // test ends here.
        ASSERT_EQ(captura->abre(), CapturaCompra::Apertura::Lista);
        captura->abreMovimientos();
    }
    void TearDown() override
    {
        // The hook is static. Clearing it here too keeps a test that stopped halfway from leaving
        // a throwing hook to the tests after it.
        GrabaOperacion::trasRenglon = nullptr;
        // The capture was built on *dm and used the services below, so it goes first, before they
        // are taken out and before the base class closes its own things.
        captura.reset();
        ServiciosPLD::instala(nullptr);
        DataMain::instalaImpresionRecibos(nullptr);
        CajaTest::TearDown();
    }
    void nueva(double cantidad)
    {
        ASSERT_TRUE(captura->nuevo(kLunes));
        captura->cambiaCantidad(cantidad);
    }
    // Saves the captured row without the rules that RegistraCompra runs first, so the caller
    // states the customer, the alerts and the authorization in `datos`. The row is passed with
    // three functions: one posts it, one confirms it and one puts the captured values back.
    GrabaOperacion::Resultado graba(const DatosGrabacion &datos)
    {
        CapturaCompra &c = *captura;
        const GrabaOperacion::Renglon r{c.movtos(), [&c] { c.posteaGrabacion(); }, [&c] { c.confirmaGrabacion(); },
                                        [&c](const QVariantMap &v) { c.restauraGrabacion(v); }};
        return GrabaOperacion::Graba(*dm, TextosOperacion::compra(), r, datos);
    }
    QString ultimo() const { return dialogos.mensajes().isEmpty() ? QString() : dialogos.mensajes().last(); }

    // A purchase of the named customer 00000042 of `cantidad` dollars.
    void nuevaDelCliente(double cantidad, const QString &claveRiesgo = QStringLiteral("100"),
                         const QString &clave = QStringLiteral("00000042"))
    {
        // The customer is created only once, since the loops call this again with the same key in
        // each case.
        if (cuenta(QStringLiteral("tCliente"), QStringLiteral("ClaveCliente = ?"), {clave}) == 0)
            cliente(clave, QStringLiteral("JUAN"), QStringLiteral("PEREZ"));
        // The risk key is written on each call, also for a customer that exists already, so no
        // case inherits the key of the one before.
        dm->dbMain().exec(QStringLiteral("UPDATE tCliente SET ClaveRiesgo = ? WHERE ClaveCliente = ?"),
                          {claveRiesgo, clave});
        nueva(cantidad);
        // Set on the new row, hence after nueva. Writing the field directly runs no search in the
        // lists; a test that wants a hit sets the FEnLista fields itself.
        captura->movtos().setValue(QStringLiteral("ClaveCliente"), clave);
    }
    // One text per alert, in the order of the numbers: type and subtype, an asterisk for a 24-hour
    // alert, the remarks and the type of operation. Type I, subtype 3, with the 24-hour mark and
    // operation 03 reads "I3* ... 03".
    QStringList filasAlerta()
    {
        QStringList filas;
        dm->dbMain().forEach(QStringLiteral("SELECT TipoRelev, SubTipoRelev, Es24Horas, Observaciones, TipoOperacion "
                                            "FROM tRelevan ORDER BY NoRelevan"),
                             {}, [&](const QSqlQuery &q) {
                                 // The five texts go into one arg call, which fills the places in
                                 // a single pass, so a percent sign inside the remarks cannot be
                                 // taken for a place.
                                 filas << QStringLiteral("%1%2%3 %4 %5")
                                              .arg(q.value(0).toString(), q.value(1).toString(),
                                                   q.value(2).toBool() ? QStringLiteral("*") : QString(),
                                                   q.value(3).toString(), q.value(4).toString());
                             });
        return filas;
    }

    Recibos recibos;
    Cumplimiento pld;
    // The level with which authorizations are granted. 0 is enough in these tests, while 1 is
    // granted but turned down for the risk level.
    int nivelAutoriza = 0;
    // The reasons for which an authorization was asked, in order. It is not emptied between the
    // cases of a loop unless the test does so.
    QStringList motivos;
    PreguntasCaja preguntas;
    std::unique_ptr<CapturaCompra> captura;
};

} // namespace

TEST_F(RegistraCompraTest, ElPublicoEnGeneralSeGrabaConElFolioSiguienteDeTodasLasEmpresasImpresoYSellado)
{
    // The highest folio is 11, in another company, while this company has only 5 and tProces has
    // 8. Counting this company alone would give 6, so the 12 expected below shows that the
    // companies share one sequence.
    registra(cajatest::operacion({{"Folio", 5}}));
    registra(cajatest::operacion({{"Folio", 11}, {"NumEmp", 2}}));
    registra(cajatest::operacion({{"Folio", 8}}), QStringLiteral("tProces"));
    nueva(100);
    const ValidaCompra::Resultado r = RegistraCompra(*dm, *captura, preguntas).registra();
    EXPECT_EQ(r.fin, ValidaCompra::Fin::Impresa);
    const db::Database bd = dm->dbMain();
    ASSERT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Folio = 12 AND NumEmp = 1 AND Tipo = 'C'")), 1);
    // The seal is calculated from the time among other things, so the test takes the time from the
    // saved row and not from the clock.
    const QTime hora = captura->movtos().time(QStringLiteral("Hora"));
    EXPECT_EQ(bd.scalar(QStringLiteral("SELECT ImporteCaptura FROM tMovtos WHERE Folio = 12")).toDouble(), 1750.0);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Folio = 12 AND Impreso = ? AND ClaveCliente = ?"),
                     {true, QStringLiteral("10000000")}),
              1);
    EXPECT_EQ(bd.scalar(QStringLiteral("SELECT ClaveConcepto FROM tMovtos WHERE Folio = 12")).toString(),
              bd.scalar(QStringLiteral("SELECT g.ClaveConcepto FROM tGrupos g JOIN tDivisas d ON d.ClaveGrupo = "
                                       "g.ClaveGrupo WHERE d.NumeroDivisa = 1"))
                  .toString());
    // The seal is worked out again from the folio, the customer, the quantity, the rate, the date
    // and the time. It must equal the stored one, so a change to any of these between sealing and
    // storing would be noticed.
    EXPECT_EQ(bd.scalar(QStringLiteral("SELECT FolCen FROM tMovtos WHERE Folio = 12")).toInt(),
              dm->CalculaSello(12, QStringLiteral("10000000"), 100, 17.5, kLunes, hora));
    EXPECT_EQ(recibos.impresos, QStringList{QStringLiteral("C|12|1")});
    // The capture has let go of the row, so the same purchase cannot be saved a second time.
    EXPECT_FALSE(captura->insertando());
    EXPECT_FALSE(captura->FNuevaOper);
}

TEST_F(RegistraCompraTest, UnaAlertaQueFallaNoDejaNadaYLaCompraSigueEnCapturaParaGrabarseDespues)
{
    cliente(QStringLiteral("00000042"), QStringLiteral("JUAN"), QStringLiteral("PEREZ"));
    nueva(8000);
    captura->movtos().setValue(QStringLiteral("ClaveCliente"), QStringLiteral("00000042"));
    DatosGrabacion datos;
    datos.claveCliente = QStringLiteral("00000042");
    datos.nombre = QStringLiteral("JUAN PEREZ");
    datos.fecha = kLunes;
    datos.usd = 8000;
    datos.cotizOficial = 17;
    datos.autorizada = true;
    datos.autorizo = QStringLiteral("SUPER");
    // One relevant and one unusual alert, because the two are treated differently after the
    // saving: only the unusual one is mailed.
    datos.alertas = {AlertaDeOperacion::fila(QStringLiteral("R"), 1, false, QStringLiteral("RELEVANTE")),
                     AlertaDeOperacion::fila(QStringLiteral("I"), 6, false, QStringLiteral("RIESGO"))};
    // Counted after the customer was created, so that profile rows which already exist are not
    // taken for rows left by a failed saving.
    const qint64 perfiles = cuenta(QStringLiteral("tPerfilCltes"));
    struct Caso
    {
        const char *nombre;
        std::function<void()> falla;
    };
    // The first fault comes from writing an alert and the second from the hook inside the saving.
    // In both cases everything must be undone together, whatever had been written by then.
    const Caso casos[] = {
        {"la alerta", [this] { pld.fallaAlerta = true; }},
        {"la muerte a media grabación", [] {
             GrabaOperacion::trasRenglon = [] {
                 throw db::DbError(db::DbErrorKind::Other, QStringLiteral("corte"), QStringLiteral("tMovtos"));
             };
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        c.falla();
        const GrabaOperacion::Resultado r = graba(datos);
        EXPECT_EQ(r.fin, GrabaOperacion::Fin::NoGrabada);
        EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
        EXPECT_EQ(cuenta(QStringLiteral("tRelevan")), 0);
        EXPECT_EQ(cuenta(QStringLiteral("tPerfilCltes")), perfiles);
        EXPECT_EQ(ultimo(), QStringLiteral("Aviso de Control Interno\r\rNo es posible grabar la operación por el "
                                           "momento.\r\rPor favor intentelo mas tarde."));
        // The purchase is still being inserted with its 8,000 dollars and is not marked as
        // printed, so the cashier can try again without typing it anew.
        EXPECT_TRUE(captura->insertando());
        EXPECT_FALSE(captura->movtos().boolean(QStringLiteral("Impreso")));
        EXPECT_EQ(captura->movtos().number(QStringLiteral("Cantidad")), 8000);
        EXPECT_TRUE(recibos.impresos.isEmpty());
        // Mails cannot be undone, so none may have left for a purchase that was not saved.
        EXPECT_TRUE(pld.correos.isEmpty());
        // Both faults are removed after each case. Otherwise the first would still be there in the
        // second case, and the last saving of the test could not succeed.
        pld.fallaAlerta = false;
        GrabaOperacion::trasRenglon = nullptr;
    }
    // Saved again once the fault is gone: the row, its two alerts in order and the mails.
    const GrabaOperacion::Resultado r = graba(datos);
    ASSERT_EQ(r.fin, GrabaOperacion::Fin::Grabada);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Folio = ?"), {r.folio}), 1);
    ASSERT_EQ(r.alertas.size(), 2u);
    EXPECT_EQ(cuenta(QStringLiteral("tRelevan"), QStringLiteral("NoRelevan = ? AND TipoRelev = 'R' AND Folio = ? AND "
                                                                "TipoOperacion = '03' AND Observaciones = 'RELEVANTE'"),
                     {r.alertas[0], r.folio}),
              1);
    EXPECT_EQ(cuenta(QStringLiteral("tRelevan"), QStringLiteral("NoRelevan = ? AND TipoRelev = 'I' AND SubTipoRelev = 6"),
                     {r.alertas[1]}),
              1);
    EXPECT_LT(r.alertas[0], r.alertas[1]);
    // The authorization's mail comes first and then the one for the unusual alert. The relevant
    // alert, r.alertas[0], has a row but no mail.
    EXPECT_EQ(pld.correos, (QStringList{QStringLiteral("C|00000042|SUPER"), QString::number(r.alertas[1])}));
}

TEST_F(RegistraCompraTest, ElAcertoDeListasSeAvisaEnSuEstiloSeAutorizaYDejaSuFila)
{
    struct Caso
    {
        // The code and the text that a search in the lists would leave on the capture. The code
        // chooses the wording, the authorization and the row, and the text gives the reason.
        int k;
        const char *g;
        const char *aviso;  // the notice's title and a part of its text
        const char *motivo; // the authorization asked; empty: none
        const char *fila;   // the list row written; empty: none
    };
    const QString critica = QStringLiteral("Alerta de Posible Operación Inusual Crítica.");
    const QString listas = QStringLiteral("Alerta de Posible Operación Inusual por Listas.");
    // Code 3 comes twice: with a reason it is an ordinary alert that quotes it, and without one a
    // critical alert. The reason "fraude " ends in a blank that must not reach the row. In the row
    // of code 7 the reason is in capitals and without the part in parentheses, which the notice
    // still shows. Code 13 only informs, with neither authorization nor row. Code 6 is the one
    // whose row carries the 24-hour mark.
    const Caso casos[] = {
        {6, "JUAN PEREZ SDN", "Alerta Crítica\r\rEl Usuario: JUAN PEREZ\rse encuentra en la Lista SDN/OFAC.", "c",
         "I3* OPERACION CON NOMBRE EN LISTA SDN OFAC JUAN PEREZ SDN POSIBLE HOMONIMO 03"},
        {7, "DIPUTADO  (INFO KorvelDb)", "Alerta\r\rEl Usuario: JUAN PEREZ\rse encuentra en \rPor el Motivo o Programa: "
                                         "DIPUTADO  (INFO KorvelDb)", "l",
         "I3 OPERACION CON USUARIO PEPS DIPUTADO 03"},
        {8, "PPE: alcalde (INFO QeQ)", "se encuentra en Listas de PEPS.\rPor el Motivo o Programa: : alcalde (INFO QeQ)", "l",
         ""},
        {9, "senador", "Alerta\r\rEl Usuario: JUAN PEREZ\rse encuentra en \rPor el Motivo o Programa: senador", "l",
         "I3 OPERACION CON USUARIO PEPS SENADOR 03"},
        {12, "rfc", "Alerta Crítica\r\rEl Usuario: JUAN PEREZ\rse encuentra en la Lista SAT\r\rPosible Operación Inusual",
         "c", "I3 OPERACION CON NOMBRE EN LISTA SAT RFC 03"},
        {13, "rfc", "Alerta\r\rEl Usuario: JUAN PEREZ\rse encuentra en la Lista SAT\r\rDescripción o Motivo: rfc", "",
         ""},
        {3, "fraude ", "Alerta\r\rEl Usuario: JUAN PEREZ\rse encuentra Boletinado.\r\rDescripción o Motivo: fraude", "l",
         "I3 OPERACION CON USUARIO BOLETINADO FRAUDE 03"},
        {3, "", "Alerta Crítica\r\rEl Usuario: JUAN PEREZ\rse encuentra en Listas de Riesgo, SDN/OFAC, PEPS, etc.", "c",
         "I3 OPERACION CON USUARIO POSIBLE RIESGO 03"},
        // A list that could not be checked is never told as a hit, and still needs the officer.
        {-2, "El archivo de la Lista PSR no existe.",
         "Alerta\r\rEl Usuario: JUAN PEREZ\rno pudo ser verificado en la Lista de Personas Bloqueadas, SDN/OFAC y "
         "ONU.\rLa lista no existe o aún no ha sido cargada.\r\r\rSi Acepta la Compra",
         "l", "I3 OPERACION CON USUARIO NO VERIFICADO EN LISTA DE PERSONAS BLOQUEADAS, SDN/OFAC Y ONU 03"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.k);
        // Without these deletions the alerts of earlier cases would be listed again, and the query
        // for the remarks further down could read an older purchase.
        dm->dbMain().exec(QStringLiteral("DELETE FROM tRelevan"));
        dm->dbMain().exec(QStringLiteral("DELETE FROM tMovtos"));
        motivos.clear();
        nuevaDelCliente(100);
        // The hit is set after the purchase is begun and straight on the capture, so the test
        // depends on no list file and no search.
        captura->FEnLista = true;
        captura->FCodLista = c.k;
        captura->FDescLista = QString::fromUtf8(c.g);
        // Queues a Yes for the notice. The text given is only a part of it, except for the titles,
        // which tell a critical alert from an ordinary one.
        dialogos.esperaConfirma(true, QString::fromUtf8(c.aviso));
        const ValidaCompra::Resultado r = RegistraCompra(*dm, *captura, preguntas).registra();
        EXPECT_EQ(r.fin, ValidaCompra::Fin::Impresa);
        const QString motivo = QString::fromUtf8(c.motivo);
        // The table writes "c" for the critical reason and "l" for the one by lists. An empty text
        // means that no authorization may be asked.
        EXPECT_EQ(motivos, motivo.isEmpty() ? QStringList{} : QStringList{motivo == u"c" ? critica : listas});
        if (c.k == 8)
            continue;
        const QString fila = QString::fromUtf8(c.fila);
        EXPECT_EQ(filasAlerta(), fila.isEmpty() ? QStringList{} : QStringList{fila});
        // A PEP authorized: the authorizer is written on the row.
        EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT Observaciones FROM tMovtos")).toString(),
                  c.k == 7 || c.k == 9 ? QStringLiteral("Autorizada por: OFICIAL") : QString());
    }
}

TEST_F(RegistraCompraTest, UnBloqueadoNoCompraYQuedaCapturadaSuOperacionInusualYUnaNegativaNoGraba)
{
    nuevaDelCliente(100);
    captura->FEnLista = true;
    captura->FCodLista = 10;
    captura->FDescLista = QStringLiteral("BLOQUEADO");
    // For a blocked person no dialog answer is queued: the purchase ends with a notice and leaves
    // no choice.
    ValidaCompra::Resultado r = RegistraCompra(*dm, *captura, preguntas).registra();
    EXPECT_EQ(r.fin, ValidaCompra::Fin::Nada);
    EXPECT_TRUE(ultimo().startsWith(QStringLiteral("Alerta Crítica\r\rEl Usuario: JUAN PEREZ\rse encuentra en la "
                                                   "Lista de Personas Bloqueadas.")));
    EXPECT_TRUE(ultimo().endsWith(QStringLiteral("Por Disposición Oficial no podrá registrar la Compra.")));
    // The customer is captured automatically (1), with class 2 and not as a related person (0),
    // under a text that says it was found while trying to buy.
    EXPECT_EQ(pld.capturas, QStringList{QStringLiteral("00000042|1|BUSQUEDA DE USUARIO EN LISTAS EN OPERACION DE "
                                                       "COMPRA|USUARIO SE ENCUENTRA EN LISTA DE PERSONAS BLOQUEADAS E "
                                                       "INTENTA OPERAR|2|0")});
    // Unlike a refused authorization, a blocked customer also ends the capture.
    EXPECT_FALSE(captura->insertando());
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
    // The officer refuses the risk level: nothing is written and the purchase stays in capture.
    nuevaDelCliente(100, QStringLiteral(""), QStringLiteral("00000043"));
    // The authorization is given, but with level 1, which does not suffice here; the other tests
    // pass with level 0. The cashier's Yes to the question does not replace it.
    nivelAutoriza = 1;
    dialogos.esperaConfirma(true, QStringLiteral("Esta considerado directamente como Nivel de "));
    r = RegistraCompra(*dm, *captura, preguntas).registra();
    EXPECT_EQ(r.fin, ValidaCompra::Fin::Rechazada);
    EXPECT_EQ(motivos, QStringList{QStringLiteral("Alerta de Posible Operación Inusual por Nivel de Riesgo.")});
    EXPECT_EQ(ultimo(), QStringLiteral("Aviso de Control Interno\r\rSe Requiere Autorización expresa\rpor parte del "
                                       "Oficial de Cumplimiento para\rAceptar una Posible Operación Inusual."));
    EXPECT_TRUE(captura->insertando());
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
}

TEST_F(RegistraCompraTest, UnaPersonaMoralPideAutorizacionDesde8000Dolares)
{
    struct Caso
    {
        bool pedir, proveedor, moral;
        double usd;
        bool pide;
    };
    // With the request switched on, a legal person is asked about from 8,000 dollars (7,999
    // passes) and a natural person already at 7,500. A supplier is not asked about even at 9,000,
    // and neither is anyone when the request is switched off.
    const Caso casos[] = {{true, false, true, 7999, false}, {true, false, true, 8000, true},
                          {true, false, false, 7500, true}, {true, true, false, 9000, false},
                          {false, false, false, 9000, false}};
    for (const Caso &c : casos)
        EXPECT_EQ(AutorizacionRelevante(c.pedir, c.proveedor, c.moral, c.usd), c.pide) << c.usd;
}

TEST_F(RegistraCompraTest, LasReglasDejanSusFilasEnElOrdenDeLaTablaYLasInusualesSeAvisan)
{
    // Relevant (7,500 USD), the initial profile equalled (5,000 + 50 %), the risk level and the
    // matrix together: one risk row, with the matrix's text.
    dm->Pref.PorcPIni = 50;
    // The profile allows 5,000 dollars and the margin is 50 %, so the limit is 5,000 x 1.5 =
    // 7,500. The purchase is exactly that, which is why the texts say that it equals the limit.
    pld.estadoPerfil = 1;
    pld.montoPerfil = 5000;
    pld.matriz = true;
    nuevaDelCliente(7500, QStringLiteral("300"));
    // The questions are queued in the order in which the rules ask them: risk level, initial
    // profile, matrix.
    dialogos.esperaConfirma(true, QStringLiteral("Esta considerado directamente como Nivel de "))
        .esperaConfirma(true, QStringLiteral("Iguala al 50% más del Monto Máximo de 5,000.00"))
        .esperaConfirma(true, QStringLiteral("Tiene una Puntuación de 42.5"));
    const ValidaCompra::Resultado r = RegistraCompra(*dm, *captura, preguntas).registra();
    ASSERT_EQ(r.fin, ValidaCompra::Fin::Impresa);
    // The customer's file is checked once per rule, in the order in which the rules run. Subtype 6
    // appears twice, for the risk level and for the matrix, although both end in a single row.
    EXPECT_EQ(pld.expedientes, (QStringList{QStringLiteral("6"), QStringLiteral("1r"), QStringLiteral("7"),
                                            QStringLiteral("6")}));
    // The rows follow a fixed order and not the order of the checks above: the relevant one comes
    // first, then the profile, then the risk.
    EXPECT_EQ(filasAlerta(),
              (QStringList{QStringLiteral("R1 LA COMPRA IGUALA EL LIMITE DE 7500 DOLARES PARA REPORTAR OPERACIONES "
                                          "RELEVANTES 03"),
                           QStringLiteral("I7 EL ACUMULADO DE LAS OPERACIONES EN MARZO DE 2024 IGUALA AL 50 PORCIENTO "
                                          "MAS DEL MONTO MAXIMO DE 5000 EN PERFIL INICIAL 03"),
                           QStringLiteral("I6 LA COMPRA SE REALIZO CON UN USUARIO CON UNA PUNTUACION DE 42.5 Y PUDIERA "
                                          "SER DE RIESGO ALTO DE ACUERDO A SU PERFIL Y MATRIZ 03")}));
    // The numbers of the unusual alerts alone. The relevant row is left out because it is not
    // mailed.
    const QStringList numeros = [&] {
        QStringList n;
        dm->dbMain().forEach(QStringLiteral("SELECT NoRelevan FROM tRelevan WHERE TipoRelev = 'I' ORDER BY NoRelevan"),
                             {}, [&](const QSqlQuery &q) { n << q.value(0).toString(); });
        return n;
    }();
    EXPECT_EQ(pld.correos, QStringList{QStringLiteral("C|00000042|OFICIAL")} + numeros);
}

TEST_F(RegistraCompraTest, UnaCajaQueMuereAMediaGrabacionNoDejaRastroDeLaCompra)
{
    // The other process must work on the same database: the same server, or the same SQLite file
    // as this till.
    const db::ConnectionSpec spec =
        esPostgres() ? dbtest::spec() : db::ConnectionSpec::sqlite(dm->dbMain().qt().databaseName());
    cliente(QStringLiteral("00000042"), QStringLiteral("JUAN"), QStringLiteral("PEREZ"));
    const qint64 perfiles = cuenta(QStringLiteral("tPerfilCltes"));
    QProcess caja;
    caja.start(QCoreApplication::applicationDirPath() + QStringLiteral("/till_grabacion_helper"),
               dbtest::specArguments(spec));
    ASSERT_TRUE(caja.waitForStarted(10000));
    QByteArray salida;
    // The output may come in pieces, so it is gathered until the word is there. The loop also ends
    // when nothing arrives for 30 seconds or the process finishes, and the check after it then
    // fails with the process's error output.
    while (!salida.contains("LISTO") && caja.waitForReadyRead(30000))
        salida += caja.readAllStandardOutput();
    ASSERT_TRUE(salida.contains("LISTO")) << caja.readAllStandardError().toStdString();
    // The process gets no chance to clean up, so undoing its unfinished work is left to the
    // database alone.
    caja.kill();
    ASSERT_TRUE(caja.waitForFinished(10000));
    // Shows that the process was still running when it was killed. Had it ended by itself, the
    // empty tables would prove nothing about a death halfway.
    EXPECT_EQ(caja.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tRelevan")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tPerfilCltes")), perfiles);
    // The database is free again: this till saves its purchase at once.
    nueva(100);
    // A lock left behind by the dead process would stop this purchase, so the saving also proves
    // that nothing is still held.
    EXPECT_EQ(RegistraCompra(*dm, *captura, preguntas).registra().fin, ValidaCompra::Fin::Impresa);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 1);
}

TEST_F(RegistraCompraTest, ElPeriodoDeAcumulacionEsElMesOLosDiasYConUnDiaSoloElDia)
{
    struct Caso
    {
        int opsInuMes, diasOpsInu;
        bool alerta;
    };
    // With OpsInuMes at 1 the month counts and the 5 days are ignored. At 0 the number of days
    // counts: 5 days before Monday the 11th take in Friday the 8th, while 1 day leaves only the
    // 7,000 of today, which is under 7,500.
    const Caso casos[] = {{1, 5, true}, {0, 5, true}, {0, 1, false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.opsInuMes * 10 + c.diasOpsInu);
        // The purchase saved in the case before would otherwise count in the period and bring the
        // third case over the limit.
        dm->dbMain().exec(QStringLiteral("DELETE FROM tMovtos"));
        dm->dbMain().exec(QStringLiteral("DELETE FROM tRelevan"));
        // Friday's purchase of 1,000 USD; today's of 7,000 takes the period to 8,000.
        registra(cajatest::operacion({{"Folio", 1},
                                      {"Fecha", kLunes.addDays(-3)},
                                      {"ClaveCliente", "00000042"},
                                      {"Cantidad", 1000.0},
                                      {"ImporteCaptura", 17500.0}}));
        dm->Pref.OpsInuMes = c.opsInuMes;
        dm->Pref.DiasOpsInu = c.diasOpsInu;
        nuevaDelCliente(7000);
        // The answer is queued only where the rule must speak, as the last case must go through
        // without a question.
        if (c.alerta)
            dialogos.esperaConfirma(true, QStringLiteral("SUMA AL MENOS 7500 DOLARES EN "));
        EXPECT_EQ(RegistraCompra(*dm, *captura, preguntas).registra().fin, ValidaCompra::Fin::Impresa);
        const QStringList filas = filasAlerta();
        if (c.alerta) {
            ASSERT_EQ(filas.size(), 1);
            // The period is named in the row, which tells whether the month or the days were used;
            // the total is 8,000 in both cases.
            EXPECT_TRUE(filas[0].startsWith(c.opsInuMes == 1
                                                ? QStringLiteral("I1 SUMA AL MENOS 7500 DOLARES EN MARZO DE 2024")
                                                : QStringLiteral("I1 SUMA AL MENOS 7500 DOLARES EN 5 DIAS")))
                << filas[0].toStdString();
        } else {
            EXPECT_TRUE(filas.isEmpty());
        }
    }
}

TEST_F(RegistraCompraTest, ElMaximoDelDiaRechazaLaCompraConLaOperacionOElAcumulado)
{
    dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET LimMaximo = 5000 WHERE NumeroDivisa = 1"));
    // The capture read the currencies when it was opened, so it has to load them again to know the
    // new maximum.
    ASSERT_TRUE(captura->actualizaDivisas());
    struct Caso
    {
        double previa, cantidad;
        const char *texto;
    };
    // Both cases end at 6,000 dollars against a maximum of 5,000. In the first the purchase passes
    // it alone and the notice speaks of the operation; in the second 2,000 of earlier that day and
    // 4,000 now pass it only together, and the notice speaks of the accumulated total.
    const Caso casos[] = {
        {0, 6000, "Alerta\r\rLa Operación del Usuario:\rJUAN PEREZ\r\res de: 6,000.00\r\r"},
        {2000, 4000, "Alerta\r\rEl Acumulado de C/V en el Día del Usuario:\rJUAN PEREZ\r\res de: 6,000.00\r\r"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.cantidad);
        dm->dbMain().exec(QStringLiteral("DELETE FROM tMovtos"));
        if (c.previa > 0)
            registra(cajatest::operacion({{"Folio", 1},
                                          {"Fecha", kLunes},
                                          {"ClaveCliente", "00000042"},
                                          {"Cantidad", c.previa},
                                          {"ImporteCaptura", c.previa * 17.5}}));
        nuevaDelCliente(c.cantidad);
        const ValidaCompra::Resultado r = RegistraCompra(*dm, *captura, preguntas).registra();
        EXPECT_EQ(r.fin, ValidaCompra::Fin::Rechazada);
        EXPECT_EQ(r.foco, ValidaCompra::Foco::Cantidad);
        EXPECT_EQ(ultimo(), QString::fromUtf8(c.texto) +
                                QStringLiteral("Esto sobrepasa el Límite Máximo de 5,000.00\rDólares por Usuario, por "
                                               "Día.\r\rNo puede registrar la Compra\ra menos que capture una Cantidad "
                                               "menor."));
        EXPECT_TRUE(captura->insertando());
        // A rejected purchase stays in capture, so it is dropped here before the next case begins
        // a new one.
        captura->cancela();
    }
}

// Only a shared server lets another computer save between this till's draw and its insert:
// a SQLite write transaction holds the file from its start.
TEST_F(RegistraCompraTest, UnFolioQueOtraComputadoraTomaEntretantoDaElSiguiente)
{
    if (!esPostgres())
        GTEST_SKIP() << "solo con base compartida";
    // Makes 5 the first folio to be drawn, so the numbers expected below are known.
    registra(cajatest::operacion({{"Folio", 4}}));
    // A connection of its own, under another name, plays the other computer. What it writes is
    // outside this till's transaction, so it stays when this till's attempt is undone.
    const db::Database otra = db::Database::open(QStringLiteral("otraCaja"), dbtest::spec());
    const auto cierra = qScopeGuard([] { db::Database::close(QStringLiteral("otraCaja")); });
    nueva(100);
    CapturaCompra &c = *captura;
    QList<qint64> intentos;
    // The same functions as in graba, except that posting first lets the other computer take the
    // folio. This happens after the folio was drawn and before the row is inserted, which is the
    // gap under test.
    const GrabaOperacion::Renglon r{c.movtos(),
                                    [&] {
                                        const qint64 folio = c.movtos().integer(QStringLiteral("Folio"));
                                        // Only the first attempt is disturbed. If the folio were
                                        // taken on each attempt, the saving could never succeed.
                                        if (intentos.isEmpty()) {
                                            QVariantMap ajena = cajatest::operacion({{"Folio", folio}});
                                            QStringList columnas, marcas;
                                            QVariantList valores;
                                            for (auto i = ajena.begin(); i != ajena.end(); ++i) {
                                                // The names are quoted by the dialect of the
                                                // connection, and the values are bound in the same
                                                // order in which the columns were gathered.
                                                columnas << otra.dialect().quote(i.key());
                                                marcas << QStringLiteral("?");
                                                valores << i.value();
                                            }
                                            otra.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                          .arg(otra.dialect().quote(QStringLiteral("tMovtos")),
                                                               columnas.join(u','), marcas.join(u',')),
                                                      valores);
                                        }
                                        intentos << folio;
                                        c.posteaGrabacion();
                                    },
                                    [&c] { c.confirmaGrabacion(); },
                                    [&c](const QVariantMap &v) { c.restauraGrabacion(v); }};
    DatosGrabacion datos;
    datos.publicoGeneral = true;
    const GrabaOperacion::Resultado g = GrabaOperacion::Graba(*dm, TextosOperacion::compra(), r, datos);
    ASSERT_EQ(g.fin, GrabaOperacion::Fin::Grabada);
    // The first attempt used 5 and met the other computer's row; the second drew a new folio, 6.
    // Both rows remain in the table, so neither purchase was lost or overwritten.
    EXPECT_EQ(intentos, (QList<qint64>{5, 6}));
    EXPECT_EQ(g.folio, 6);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Folio IN (5, 6)")), 2);
}

TEST_F(RegistraCompraTest, ElPromedioHistoricoSeComparaConElPorcentajeUnicoOElDelNivel)
{
    struct Caso
    {
        const char *nombre;
        int nivelUnPorc, nivel;
        double promedio, porcNivel;
        bool todas;
        double usd;
        const char *pregunta; // empty: the rule does not fire
        const char *fila;
    };
    // With NivelUnPorc at 1 the single 300 % applies: an average of 1,000 gives 4,000, so 4,000
    // equals it, 5,000 passes it and 3,999 is silent, and the level's 50 % is ignored. At 0 the
    // level's own percentage applies: 2,000 and 50 % give 3,000, which 5,000 passes. No average,
    // or no level when the level decides, means no alert. A level that monitors every operation
    // asks with a text of its own.
    const Caso casos[] = {
        {"igual al 300 %", 1, 0, 1000, 0, false, 4000, "El Monto de la Operación es igual a un 300%\rmás del Promedio "
                                                       "Histórico de 1,000.00\ren el Perfil Transaccional de: \rJUAN PEREZ",
         "I2 EL MONTO DE LA OPERACION ES IGUAL A UN 300 PORCIENTO MAS DEL PROMEDIO HISTORICO DE 1000 03"},
        {"mayor al 300 %", 1, 2, 1000, 50, false, 5000, "El Monto de la Operación es Mayor a un 300%",
         "I2 EL MONTO DE LA OPERACION ES MAYOR A UN 300 PORCIENTO MAS DEL PROMEDIO HISTORICO DE 1000 EN PERFIL "
         "TRANSACCIONAL 03"},
        {"debajo del 300 %", 1, 0, 1000, 0, false, 3999, "", ""},
        {"sin promedio", 1, 0, 0, 0, false, 5000, "", ""},
        {"mayor al del nivel", 0, 2, 2000, 50, false, 5000,
         "más del Promedio Histórico de 2,000.00\ren el Perfil Transaccional de: \rJUAN PEREZ\rEl Usuario se encuentra "
         "en el Nivel Transaccional 2",
         "I2 EL MONTO DE LA OPERACION ES MAYOR A UN 50 PORCIENTO MAS DEL PROMEDIO HISTORICO DE 2000 EN PERFIL "
         "TRANSACCIONAL EL USUARIO TIENE NIVEL TRANSACCIONAL 2 03"},
        {"nivel que vigila todo", 0, 3, 100, 10, true, 1000,
         "El Usuario: JUAN PEREZ\rse encuentra en el Nivel Transaccional 3\rEl sistema monitorea todas las Operaciones",
         "I2 USUARIO CON NIVEL TRANSACCIONAL 3 EL SISTEMA MONITOREA TODAS LAS OPERACIONES 03"},
        {"sin nivel", 0, 0, 100, 10, true, 5000, "", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        dm->dbMain().exec(QStringLiteral("DELETE FROM tRelevan"));
        dm->dbMain().exec(QStringLiteral("DELETE FROM tMovtos"));
        dm->Pref.NivelUnPorc = c.nivelUnPorc;
        // Set in each case, also in those of the level, where it must have no effect.
        dm->Pref.PorcPromClte = 300;
        pld.nivelTrans = c.nivel;
        pld.promedio = c.promedio;
        pld.porcNivel = c.porcNivel;
        pld.todas = c.todas;
        motivos.clear();
        nuevaDelCliente(c.usd);
        const QString pregunta = QString::fromUtf8(c.pregunta);
        if (!pregunta.isEmpty())
            dialogos.esperaConfirma(true, pregunta);
        ASSERT_EQ(RegistraCompra(*dm, *captura, preguntas).registra().fin, ValidaCompra::Fin::Impresa);
        const QString fila = QString::fromUtf8(c.fila);
        EXPECT_EQ(filasAlerta(), fila.isEmpty() ? QStringList{} : QStringList{fila});
        // The reason for the authorization is the same for each variant of the rule; only the
        // question and the row differ.
        EXPECT_EQ(motivos, pregunta.isEmpty() ? QStringList{}
                                              : QStringList{QStringLiteral("Alerta de Posible Operación Inusual por "
                                                                           "Variación en Promedio.")});
    }
}

TEST_F(RegistraCompraTest, UnNoEnLasReglasDeAcumulacionPerfilYPromedioLlevaALaBusquedaDelCliente)
{
    dm->Pref.NivelUnPorc = 1;
    pld.promedio = 100;
    nuevaDelCliente(1000);
    // Queues a No. An average of 100 dollars is far below the 1,000 of this purchase, so the rule
    // is sure to ask.
    dialogos.esperaConfirma(false, QStringLiteral("Promedio Histórico"));
    ValidaCompra::Resultado r = RegistraCompra(*dm, *captura, preguntas).registra();
    EXPECT_EQ(r.fin, ValidaCompra::Fin::Nada);
    // The cashier is sent back to choose another customer, and the purchase stays open with
    // nothing written.
    EXPECT_EQ(r.foco, ValidaCompra::Foco::BuscaCliente);
    EXPECT_TRUE(captura->insertando());
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
    // A No to a rule of the place keeps the focus on "&Imprimir".
    captura->cancela();
    // Without an average the former rule is silent, so the second purchase meets only the rule of
    // the city.
    pld.promedio = 0;
    inserta(QStringLiteral("tCiudad"), {{"ClaveCiudad", "0003"}, {"Ciudad", "TIJUANA"}, {"ClaveEstado", "114"},
                                        {"AltoRiesgo", true}});
    cliente(QStringLiteral("00000044"), QStringLiteral("LUIS"), QStringLiteral("SOTO"));
    dm->dbMain().exec(QStringLiteral("UPDATE tCliente SET ClaveCiudad = '0003' WHERE ClaveCliente = '00000044'"));
    nuevaDelCliente(1000, QStringLiteral("100"), QStringLiteral("00000044"));
    dialogos.esperaConfirma(false, QStringLiteral("procede de una Ciudad considerada de Alto Riesgo: TIJUANA"));
    r = RegistraCompra(*dm, *captura, preguntas).registra();
    EXPECT_EQ(r.fin, ValidaCompra::Fin::Nada);
    EXPECT_EQ(r.foco, ValidaCompra::Foco::Imprime);
}

TEST_F(RegistraCompraTest, LaCiudadElEstadoElPaisYLaActividadDeRiesgoDejanSusFilasEnOrden)
{
    // The three places hang together: the city belongs to the state and the state to the country,
    // each marked as high risk. A customer who only has the city must therefore raise all three
    // alerts.
    inserta(QStringLiteral("tPaises"), {{"ClavePais", "903"}, {"Pais", "LEJANIA"}, {"AltoRiesgo", true}});
    inserta(QStringLiteral("tEstados"), {{"ClaveEstado", "903"}, {"Estado", "FRONTERA"}, {"ClavePais", "903"},
                                         {"AltoRiesgo", true}});
    inserta(QStringLiteral("tCiudad"), {{"ClaveCiudad", "0903"}, {"Ciudad", "PUERTO"}, {"ClaveEstado", "903"},
                                        {"AltoRiesgo", true}});
    // Three high-risk sectors with different outcomes: 77 asks about the activity, 78 asks whether
    // the customer is politically exposed, and 79, with PermiteVtasGde, makes the customer a
    // supplier.
    inserta(QStringLiteral("tSector"), {{"ClaveSector", "77"}, {"Sector", "CASINOS"}, {"ClaveActividad", "1234567"},
                                        {"AltoRiesgo", true}});
    inserta(QStringLiteral("tSector"), {{"ClaveSector", "78"}, {"Sector", "DIPUTADO"}, {"ClaveActividad", "9400003"},
                                        {"AltoRiesgo", true}});
    inserta(QStringLiteral("tSector"), {{"ClaveSector", "79"}, {"Sector", "PROVEEDOR"}, {"ClaveActividad", "1234568"},
                                        {"AltoRiesgo", true}, {"PermiteVtasGde", true}});
    const QString ciudad = QStringLiteral("procede de una Ciudad considerada de Alto Riesgo: PUERTO");
    const QString estado = QStringLiteral("procede de un Estado considerado de Alto Riesgo: FRONTERA");
    const QString pais = QStringLiteral("procede de un País considerado de Alto Riesgo: LEJANIA");
    const QStringList lugares{QStringLiteral(" DE UNA CIUDAD CONSIDERADA DE ALTO RIESGO (PUERTO) 03"),
                              QStringLiteral(" DE UN ESTADO CONSIDERADO DE ALTO RIESGO (FRONTERA) 03"),
                              QStringLiteral(" DE UN PAIS DE ALTO RIESGO O NO COOPERANTE (LEJANIA) 03")};
    // Runs in parallel with the list above: position 0 is the city with I9, 1 the state with I10
    // and 2 the country with I4. The rows keep this order, which is not that of the subtypes.
    const QStringList subtipos{QStringLiteral("I9"), QStringLiteral("I10"), QStringLiteral("I4")};
    struct Caso
    {
        const char *sector;
        // How the question names the customer and how the row begins; both change for a supplier.
        QString quien, realizo;
        QStringList preguntas, filaActividad;
    };
    const Caso casos[] = {
        {"77", QStringLiteral("El Usuario: JUAN PEREZ\r"), QStringLiteral("LA COMPRA SE REALIZO CON UN USUARIO"),
         {QStringLiteral("tiene una Actividad considerada de Alto Riesgo.\r(CASINOS)")},
         {QStringLiteral("I5 LA COMPRA SE REALIZO CON UN USUARIO CON ACTIVIDAD DE ALTO RIESGO (CASINOS) 03")}},
        {"78", QStringLiteral("El Usuario: JUAN PEREZ\r"), QStringLiteral("LA COMPRA SE REALIZO CON UN USUARIO"),
         {QStringLiteral("Podría considerarse como Políticamente Expuesto.\r(DIPUTADO)")},
         {QStringLiteral("I5 LA COMPRA SE REALIZO CON UN USUARIO POLITICAMENTE EXPUESTO (DIPUTADO) 03")}},
        // A supplier's place is alerted too; its activity is not.
        {"79", QStringLiteral("El Proveedor: JUAN PEREZ\r"), QStringLiteral("LA COMPRA SE REALIZO CON UN PROVEEDOR"),
         {}, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.sector);
        dm->dbMain().exec(QStringLiteral("DELETE FROM tRelevan"));
        dm->dbMain().exec(QStringLiteral("DELETE FROM tMovtos"));
        motivos.clear();
        // A customer of the sector, from the high-risk city.
        const QString clave = QStringLiteral("000000") + QString::fromLatin1(c.sector);
        cliente(clave, QStringLiteral("JUAN"), QStringLiteral("PEREZ"));
        // Both fields are set before the purchase starts, so the rules find them when they read
        // the customer.
        dm->dbMain().exec(QStringLiteral("UPDATE tCliente SET ClaveCiudad = '0903', ClaveSector = ? WHERE "
                                         "ClaveCliente = ?"),
                          {QString::fromLatin1(c.sector), clave});
        nuevaDelCliente(1000, QStringLiteral("100"), clave);
        // The places are asked about first and the activity last. The customer's designation is
        // part of the expected text, so a supplier called a user would fail.
        for (const QString &p : {ciudad, estado, pais})
            dialogos.esperaConfirma(true, c.quien + p);
        for (const QString &p : c.preguntas)
            dialogos.esperaConfirma(true, p);
        ASSERT_EQ(RegistraCompra(*dm, *captura, preguntas).registra().fin, ValidaCompra::Fin::Impresa);
        QStringList esperadas;
        // Puts a row together from its parts: "I9", a blank, "LA COMPRA SE REALIZO CON UN USUARIO"
        // and " DE UNA CIUDAD ...".
        for (int i = 0; i < 3; ++i)
            esperadas << subtipos[i] + u' ' + c.realizo + lugares[i];
        EXPECT_EQ(filasAlerta(), esperadas + c.filaActividad);
        QStringList razones{QStringLiteral("Alerta de Posible Operación Inusual por Ciudad de Riesgo."),
                            QStringLiteral("Alerta de Posible Operación Inusual por Estado de Riesgo."),
                            QStringLiteral("Alerta de Posible Operación Inusual por País de Riesgo.")};
        // A supplier has no question about the activity, and so no request for an authorization on
        // its account.
        if (!c.preguntas.isEmpty())
            razones << QStringLiteral("Alerta de Posible Operación Inusual por Actividad de Riesgo.");
        EXPECT_EQ(motivos, razones);
    }
}

TEST_F(RegistraCompraTest, LaCopiaDeLaIdentificacionSeRecuerdaEntreSuLimiteYElRelevante)
{
    // The reminder runs from 3,000 dollars up to just below the relevant limit of 7,500, which the
    // notice writes as 7,499.
    dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET LimAleCpyIdent = 3000 WHERE NumeroDivisa = 1"));
    inserta(QStringLiteral("tDivisas"), {{"NumeroDivisa", 2},
                                         {"Divisa", "EUROS"},
                                         {"ClaveGrupo", "1000"},
                                         {"ClaveInterna", "EUR"},
                                         {"CotizCompra", 20.0},
                                         {"CotizVenta", 21.0}});
    ASSERT_TRUE(captura->actualizaDivisas());
    cliente(QStringLiteral("00000042"), QStringLiteral("JUAN"), QStringLiteral("PEREZ"));
    cliente(QStringLiteral("00000050"), QStringLiteral("COMERCIAL SA"), {}, {}, true);
    cliente(QStringLiteral("00000051"), QStringLiteral("PEDRO"), QStringLiteral("GOMEZ"));
    const QString rango = QStringLiteral(" se encuentra en el rango de\r\r3,000.00 a 7,499.00 Dólares");
    struct Caso
    {
        const char *nombre;
        QString clave, relacionado;
        qint64 divisa;
        double cantidad;
        QString recordatorio; // empty: none
    };
    // Both ends of the range are covered, 3,000 and 7,499, and 2,999 just outside it. For a legal
    // person the copy asked for is that of whoever comes to the counter: by name if ClteRel is
    // set, and otherwise in general words.
    const Caso casos[] = {
        {"persona física en dólares", QStringLiteral("00000042"), {}, 1, 3000,
         QStringLiteral("JUAN PEREZ\r\rya que el monto de la Compra") + rango},
        {"persona moral sin quien acuda", QStringLiteral("00000050"), {}, 1, 7499,
         QStringLiteral("Persona que acude en Representación.\r\rya que el monto de la Compra") + rango},
        {"persona moral con su representante", QStringLiteral("00000050"), QStringLiteral("00000051"), 1, 5000,
         QStringLiteral("PEDRO GOMEZ\r\rya que el monto de la Compra") + rango},
        // 2,550 euros at 20.00: 51,000 pesos, 3,000 dollars at the official 17.
        {"otra divisa", QStringLiteral("00000042"), {}, 2, 2550,
         QStringLiteral("JUAN PEREZ\r\rya que el equivalente de la Compra") + rango},
        {"debajo del límite", QStringLiteral("00000042"), {}, 1, 2999, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        dm->dbMain().exec(QStringLiteral("DELETE FROM tMovtos"));
        // Begins with a quantity of 0, because the currency is chosen afterwards. The real
        // quantity is entered once the rate of that currency is in place.
        nueva(0);
        captura->eligeDivisa(c.divisa);
        captura->cambiaCantidad(c.cantidad);
        captura->movtos().setValue(QStringLiteral("ClaveCliente"), c.clave);
        if (!c.relacionado.isEmpty())
            captura->movtos().setValue(QStringLiteral("ClteRel"), c.relacionado);
        // The messages add up over the cases, so only those after this position belong to the
        // present one.
        const qsizetype antes = dialogos.mensajes().size();
        ASSERT_EQ(RegistraCompra(*dm, *captura, preguntas).registra().fin, ValidaCompra::Fin::Impresa);
        const QStringList vistos = dialogos.mensajes().mid(antes);
        if (c.recordatorio.isEmpty()) {
            EXPECT_TRUE(vistos.isEmpty()) << vistos.join(u'|').toStdString();
        } else {
            EXPECT_EQ(vistos, QStringList{QStringLiteral("Recordatorio\r\rRecuerde que debe asegurarse de tener\runa "
                                                         "copia de la Identificación de:\r\r") +
                                          c.recordatorio});
        }
    }
}

TEST_F(RegistraCompraTest, UnProductoDeUnClienteNombradoNoPasaPorNingunaReglaNiPerfil)
{
    // What sets this apart from a currency is EsProducto; otherwise it is an ordinary row with a
    // purchase rate.
    inserta(QStringLiteral("tDivisas"), {{"NumeroDivisa", 97},
                                         {"Divisa", "ONZA LIBERTAD"},
                                         {"ClaveGrupo", "1000"},
                                         {"ClaveInterna", "ONZ"},
                                         {"EsProducto", true},
                                         {"CotizCompra", 20000.0}});
    ASSERT_TRUE(captura->actualizaDivisas());
    const qint64 perfiles = cuenta(QStringLiteral("tPerfilCltes"));
    // A listed customer of a high risk level buying 40 ounces: 800,000 pesos.
    nuevaDelCliente(0, QStringLiteral("300"));
    captura->eligeDivisa(97);
    captura->cambiaCantidad(40);
    // Each of these conditions stops or questions a purchase of dollars in the tests above: the
    // hit in a list, the risk key 300 and the matrix. For a product none of them may ask anything.
    captura->FEnLista = true;
    captura->FCodLista = 6;
    captura->FDescLista = QStringLiteral("SDN");
    pld.matriz = true;
    ASSERT_EQ(RegistraCompra(*dm, *captura, preguntas).registra().fin, ValidaCompra::Fin::Impresa);
    EXPECT_TRUE(motivos.isEmpty());
    EXPECT_TRUE(dialogos.mensajes().isEmpty()) << dialogos.mensajes().join(u'|').toStdString();
    EXPECT_TRUE(filasAlerta().isEmpty());
    // The customer is named on the row, yet the purchase must add nothing to the customer's
    // profile.
    EXPECT_EQ(cuenta(QStringLiteral("tPerfilCltes")), perfiles);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("NumeroDivisa = 97 AND ClaveCliente = '00000042'")), 1);
}

namespace {

pruebacentral::BaseCentral g_central(QStringLiteral("tv_caja_central"), QStringLiteral("caja.central.admin"),
                                     QStringLiteral("caja.central.prueba"));

} // namespace

// The central office through its ODBC link (PostgreSQL stands in for it): the customer's
// operations at the other branches join the day's and the period's totals.
TEST_F(RegistraCompraTest, LasOperacionesDeOtrasSucursalesSeSumanYLosTextosLoDicen)
{
    TAVRIN_PG_TEST_CONNECTION(pg);
    // The ODBC driver manager looks up its data sources in the file that this variable names. The
    // guard removes it again at the end, so that later tests do not see this test's sources.
    qputenv("ODBCINI", carpeta.archivo(QStringLiteral("odbc.ini")).toUtf8());
    const auto sinOdbc = qScopeGuard([] { qunsetenv("ODBCINI"); });
    g_central.asegura(pg);
    {
        QSqlQuery q(g_central.abre());
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE IF EXISTS tMovtos")));
        // The central table has its own shape: the date is a number such as 20240311 and the
        // customer's key an integer, 44 here, which differs from the customer's key at this till.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE tMovtos (NumSucursal INTEGER, Tipo VARCHAR(1), Folio INTEGER, "
                                          "Fecha INTEGER, Hora VARCHAR(8), NumeroDivisa INTEGER, Cantidad DOUBLE "
                                          "PRECISION, Cotizacion DOUBLE PRECISION, Importe DOUBLE PRECISION, "
                                          "ClaveCliente INTEGER, Cancelado INTEGER)")))
            << q.lastError().text().toStdString();
        // Branch 3: 3,000 dollars today and 2,000 the week before; this branch's own row is
        // counted here already.
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO tMovtos VALUES (3, 'C', 1, 20240311, '09:00:00', 1, 3000, 17.5, "
                                          "52500, 44, 0), (3, 'V', 2, 20240304, '09:00:00', 1, 2000, 18, 36000, 44, 0), "
                                          "(1, 'C', 3, 20240311, '09:00:00', 1, 9000, 17.5, 157500, 44, 0)")))
            << q.lastError().text().toStdString();
    }
    ASSERT_TRUE(g_central.enlaza(*dm, carpeta.path()));
    dm->Pref.SQLServerName = QStringLiteral("127.0.0.1,%1").arg(pg.port);
    dm->PonAliasSQL();
    // Takes the till off the central office again on every way out of the test, including a failed
    // assertion.
    const auto enLinea = qScopeGuard([this] { dm->Pref.UseSQL = 0; });

    // The day: 3,000 there and 4,000 here pass a maximum of 5,000.
    dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET LimMaximo = 5000 WHERE NumeroDivisa = 1"));
    ASSERT_TRUE(captura->actualizaDivisas());
    nuevaDelCliente(4000);
    // The key under which the central office knows the customer; it matches the 44 of the rows
    // above. It belongs to the purchase in capture and is set again for the second one.
    captura->FPersonaCentral = 44;
    ValidaCompra::Resultado r = RegistraCompra(*dm, *captura, preguntas).registra();
    EXPECT_EQ(r.fin, ValidaCompra::Fin::Rechazada);
    // 3,000 at the other branch and 4,000 here make 7,000. The sale of the week before is not of
    // this day, and counting this branch's own central row would have given 16,000.
    EXPECT_EQ(ultimo(), QStringLiteral("Alerta\r\rEl Acumulado de C/V en el Día en varias Sucursales del Usuario:\rJUAN "
                                       "PEREZ\r\res de: 7,000.00\r\rEsto sobrepasa el Límite Máximo de 5,000.00\rDólares "
                                       "por Usuario, por Día.\r\rNo puede registrar la Compra\ra menos que capture una "
                                       "Cantidad menor."));
    captura->cancela();
    // The period: 5,000 there and 3,000 here reach the relevant limit of 7,500.
    dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET LimMaximo = 0 WHERE NumeroDivisa = 1"));
    ASSERT_TRUE(captura->actualizaDivisas());
    nuevaDelCliente(3000);
    captura->FPersonaCentral = 44;
    // The period is the month, so the sale of March 4 counts as well: 3,000 and 2,000 there and
    // 3,000 here are 8,000. Sales and purchases are added together.
    dialogos.esperaConfirma(true, QStringLiteral("(Total Acumulado: 8000)\r(En Varias Sucursales)."));
    r = RegistraCompra(*dm, *captura, preguntas).registra();
    EXPECT_EQ(r.fin, ValidaCompra::Fin::Impresa);
    ASSERT_EQ(filasAlerta().size(), 1);
    EXPECT_TRUE(filasAlerta()[0].startsWith(QStringLiteral("I1 SUMA AL MENOS 7500 DOLARES EN MARZO DE 2024")));
}
