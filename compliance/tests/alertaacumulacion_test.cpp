// The accumulation alert, its reactivation, and the officer's notices by mail and at start-up.
#include "compliance/lists/relevan.h"
#include "compliance/screening/alertaacumulacion.h"
#include "compliance/screening/avisosoficial.h"
#include "cumplimiento_fixture.h"
#include "interchange/tests/buzonprueba.h"

#include <QJsonArray>

namespace {

// Raises accumulation alerts against the test database and checks the tRelevan rows, the mail sent
// to the officer and the reminder dialogs. The fixture's alerta() fixes all but the date, folio
// and operation code, so a test steers the outcome by those three. Row state is read back with
// SQL, mail from a test SMTP server, and reminders from the scripted dialogs, whose lists keep
// growing through a test. Deadline checks pass in the date to judge by, so those results don't
// depend on the day of the run.
const QString kCliente = QStringLiteral("10000001");

class AlertaAcumulacionTest : public cumtest::CumplimientoTest
{
protected:
    // Returns the number of the new alert. The one date goes in twice, and 17.25, 4000 and
    // C10.C11. come back as TipCambOfic, Cantidad and OpsRelInu in the row checked below.
    int alerta(const QDate &fecha, int folio, const QString &tipoOperacion = QStringLiteral("03"))
    {
        return AlertaAcumulacion::RegistraAlertaAcumulacion(
            *dm, kCliente, QStringLiteral("C"), folio, fecha, QTime(12, 30), 17.25, 4000,
            QStringLiteral("ACUMULACION DE OPERACIONES EN EL MES"), tipoOperacion, fecha, QStringLiteral("C10.C11."));
    }
    // One text per alert in number order, as number|EliminXAnt|Motivo. A flag of 1 marks an alert
    // replaced by a later one of its period, and an empty Motivo leaves a bare bar at the end.
    QStringList vigentes() { return filas("SELECT NoRelevan, EliminXAnt, Motivo FROM tRelevan ORDER BY NoRelevan"); }
};

TEST_F(AlertaAcumulacionTest, SoloLaUltimaDelPeriodoQuedaVigenteYLaCancelacionDevuelveLaAnterior)
{
    const int primera = alerta(QDate(2024, 3, 5), 10);
    // Gives the alert a reason so that its loss can be seen: once the second March alert is in,
    // the row reads 1|1| with Motivo blank.
    ejecuta("UPDATE tRelevan SET Motivo = 'EN REVISION' WHERE NoRelevan = ?", {primera});
    EXPECT_EQ(
        filas("SELECT Tipo, Folio, Fecha, NumeroDivisa, TipCambOfic, Cantidad, ClaveEmp, TipoRelev, SubTipoRelev, "
              "Sistema, Reportada, TipoOperacion, OpsRelInu, EliminXAnt FROM tRelevan"),
        QStringList{"C|10|2024-03-05|1|17.25|4000|ANA|I|1|1|0|03|C10.C11.|0"});
    // Another month is another period.
    alerta(QDate(2024, 2, 28), 9);
    // The third row but the second of March. It marks row 1, and February's row 2 keeps its 0
    // although it was added in between.
    const int segunda = alerta(QDate(2024, 3, 12), 11);
    EXPECT_EQ(vigentes(), (QStringList{"1|1|", "2|0|", "3|0|"}));

    // Clears the mark on the earlier March alert only. Row 3 is neither marked nor removed by this
    // call, and the reason blanked on row 1 does not come back.
    AlertaAcumulacion::ReactivaAlertaAcumulacion(*dm, kCliente, QDate(2024, 3, 12));
    EXPECT_EQ(vigentes(), (QStringList{"1|0|", "2|0|", "3|0|"}));
    EXPECT_EQ(segunda, 3);
}

TEST_F(AlertaAcumulacionTest, UnaAltaFallidaNoDejaMarcadasLasAnteriores)
{
    alerta(QDate(2024, 3, 5), 10);
    // An operation code the column cannot hold fails the append.
    EXPECT_THROW(alerta(QDate(2024, 3, 12), 11, QStringLiteral("0333")), db::DbError);
    // Both dates fall in March, so a mark that outlived the failed append would show here as 1|1|.
    // Marking and appending have to stand or fall together.
    EXPECT_EQ(vigentes(), QStringList{"1|0|"});
}

TEST_F(AlertaAcumulacionTest, ElOficialRecibeElAvisoDeLaDeteccion)
{
    BuzonPrueba buzon;
    // A fatal assertion inside a helper returns only from that helper; this wrapper ends the test
    // as well, so nothing runs without a mailbox.
    ASSERT_NO_FATAL_FAILURE(buzon.instala());
    const ServidorSmtpPrueba &servidor = buzon.servidor;
    // Must exist before the alert is raised, since the mail names the customer as (10000001) ROSA
    // LUNA.
    ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ClaveNacion, ClaveSector, "
            "ClaveRiesgo) VALUES (1, ?, 'ROSA', 'LUNA', 'MEX', '89', '100')",
            {kCliente});

    // Raising the alert sends the first mail by itself; no separate call is made for it.
    const int n = alerta(QDate(2024, 3, 5), 10);
    // A worrying operation carries its own heading whatever its Reportada.
    Relevan::TRCT_Relevan p = Relevan::SinOperacion(*dm, QStringLiteral("03"));
    p.TipoRelev = QStringLiteral("P");
    p.Reportada = true;
    p.Observaciones = QStringLiteral("EMPLEADO CON GASTOS INUSUALES");
    const int preocupante = Relevan::InsertaRelevan(*dm, p);
    EXPECT_TRUE(AvisosOficial::EnviaAvisoAlerta(*dm, QStringLiteral("Aviso"), preocupante, QStringLiteral("X"), {}));
    // No alert has number 99, so the answer is false and no mail leaves. That is why three
    // messages are expected after four attempts.
    EXPECT_FALSE(AvisosOficial::EnviaAvisoAlerta(*dm, QStringLiteral("Aviso"), 99, {}, kCliente));
    AvisosOficial::EnviaAvisoAutorizacion(*dm, QStringLiteral("V"), 1250.5, QStringLiteral("USD"), kCliente,
                                          QStringLiteral("ROSA LUNA"), QStringLiteral("SUPER"));

    // The sending hook and the configuration source are emptied before the size check, which
    // leaves the test at once if it fails.
    DataMain::instalaEnvioCorreo(nullptr);
    TfrmEnviaMail::PonFuenteConfig({});
    const auto recibidos = servidor.mensajes();
    // Fatal on purpose, because positions 0 to 2 are read next: the alert, the worrying operation
    // and the authorisation, in sending order.
    ASSERT_EQ(recibidos.size(), 3);
    EXPECT_EQ(recibidos[0]["rcpt_tos"].toArray(), QJsonArray({QStringLiteral("oficial@casa.example")}));
    EXPECT_EQ(recibidos[0]["subject"].toString(), QStringLiteral("Tavrin - Deteccion Operacion."));
    const QString cuerpo = QString::fromUtf8(ServidorSmtpPrueba::bytes(recibidos[0]["body"]["b64"]));
    const QStringList lineas = cuerpo.split(QRegularExpression(QStringLiteral("\r?\n")));
    // Only the first ten lines are fixed here; whatever follows the name of the registering user
    // is left open.
    EXPECT_EQ(lineas.mid(0, 10),
              (QStringList{"Se Recibió y Autorizó una Alerta de Posible Operación Inusual", "No. de Sucursal: 1", "",
                           "Usuario: (10000001) ROSA LUNA", "", "ACUMULACION DE OPERACIONES EN EL MES", "",
                           "Fecha: 05/03/2024, Hora: 12:30:00", "", "Registrada por: ANA"}))
        << cuerpo.toStdString() << n;
    EXPECT_TRUE(QString::fromUtf8(ServidorSmtpPrueba::bytes(recibidos[1]["body"]["b64"]))
                    .startsWith(QStringLiteral("Se Reportó una Posible Operación Preocupante")));
    EXPECT_EQ(recibidos[2]["subject"].toString(), QStringLiteral("Se Autorizó una Operación"));
    const QStringList autorizacion = QString::fromUtf8(ServidorSmtpPrueba::bytes(recibidos[2]["body"]["b64"]))
                                         .split(QRegularExpression(QStringLiteral("\r?\n")));
    EXPECT_EQ(autorizacion.mid(0, 5), (QStringList{"Se Autorizó una Operación;", "Sucursal: 1;", ";",
                                                   "Venta de: 1250.5 USD", "Usuario: (10000001) ROSA LUNA"}));
    // value() gives an empty text when the mail has fewer than nine lines, so a short body fails
    // the comparison without reading past the end.
    EXPECT_EQ(autorizacion.value(8), u"Autorizó: SUPER");
}

TEST_F(AlertaAcumulacionTest, PlazosDeReporteConFinDeSemana)
{
    const QDate viernes(2024, 3, 8);
    // Friday the 8th plus three days is Monday the 11th, and the two weekend days push the limit
    // to Wednesday the 13th, which still counts as inside.
    EXPECT_TRUE(AvisosOficial::DentroDePlazo(viernes, 3, QDate(2024, 3, 13)));
    EXPECT_FALSE(AvisosOficial::DentroDePlazo(viernes, 3, QDate(2024, 3, 14)));
    // From a Monday no weekend falls in three days.
    EXPECT_TRUE(AvisosOficial::DentroDePlazo(QDate(2024, 3, 11), 3, QDate(2024, 3, 14)));
    EXPECT_FALSE(AvisosOficial::DentroDePlazo(QDate(2024, 3, 11), 3, QDate(2024, 3, 15)));
    // From a Saturday only the Sunday is added.
    EXPECT_TRUE(AvisosOficial::DentroDePlazo(QDate(2024, 3, 9), 3, QDate(2024, 3, 13)));
    EXPECT_FALSE(AvisosOficial::DentroDePlazo(QDate(2024, 3, 9), 3, QDate(2024, 3, 14)));
}

TEST_F(AlertaAcumulacionTest, RecordatoriosDeAlertasPendientes)
{
    // The operation is of the 7th, but the term for a ruled alert runs from FecDict, Friday the
    // 8th: the reminder appears on the 13th and is gone on the 14th.
    Relevan::TRCT_Relevan r = Relevan::DeOperacion(*dm, QStringLiteral("C"), 5, QDate(2024, 3, 7), QTime(9, 0), 1, 900);
    r.TipoRelev = QStringLiteral("I");
    r.Reportada = true;
    r.Reportar = true;
    r.Motivo = QStringLiteral("OPERACION INUSUAL");
    r.FecDict = QDate(2024, 3, 8);
    Relevan::InsertaRelevan(*dm, r);
    const QString dictaminadas = QStringLiteral("Aviso de Control Interno\r\rExisten alertas de Operaciones "
                                                "Dictaminadas como Inusuales sin reportar.");
    AvisosOficial::AvisaAlertasPendientes(*dm, QDate(2024, 3, 13));
    EXPECT_EQ(dialogos.mensajes(), QStringList{dictaminadas});
    AvisosOficial::AvisaAlertasPendientes(*dm, QDate(2024, 3, 14));
    // Still the one message from the day before, as the list is not cleared between calls.
    EXPECT_EQ(dialogos.mensajes().size(), 1);

    // Not ruled yet, detected within DiaPInu days; and a worrying operation not reported.
    Relevan::TRCT_Relevan s = Relevan::SinOperacion(*dm, QStringLiteral("03"));
    // One record serves for two rows: it is inserted as unusual, then given another type and date
    // and inserted again.
    s.TipoRelev = QStringLiteral("I");
    s.Fecha = QDate(2024, 3, 1);
    Relevan::InsertaRelevan(*dm, s);
    s.TipoRelev = QStringLiteral("P");
    s.Fecha = QDate(2024, 3, 11);
    Relevan::InsertaRelevan(*dm, s);
    AvisosOficial::AvisaAlertasPendientes(*dm, QDate(2024, 3, 14));
    // Skips the first message, already checked. The ruled alert is past its term on the 14th, so
    // only the two new rows are announced, the unusual one first.
    EXPECT_EQ(dialogos.mensajes().mid(1),
              (QStringList{"Aviso de Control Interno\r\rExisten alertas de Posibles Operaciones Inusuales sin "
                           "dictaminar ",
                           "Aviso de Control Interno\r\rExisten alertas de Operaciones Internas Preocupantes sin "
                           "reportar."}));
    // By May every term has run out, so the count stays at three.
    AvisosOficial::AvisaAlertasPendientes(*dm, QDate(2024, 5, 1));
    EXPECT_EQ(dialogos.mensajes().size(), 3);
}

TEST_F(AlertaAcumulacionTest, RecordatoriosDeIdentificacionesYExpedientes)
{
    const QDate hoy = QDate::currentDate();
    // Varies only the key, the expiry of the identification and the last update of the file, the
    // two dates that decide the reminders.
    const auto cliente = [&](const char *clave, const QDate &vence, const QDate &actualizado) {
        ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ClaveNacion, ClaveSector, ClaveRiesgo, FecVencId, "
                "FecActExp) VALUES (1, ?, 'ROSA', 'MEX', '89', '100', ?, ?)",
                {QString::fromLatin1(clave), vence, actualizado});
    };
    // Expired yesterday and updated 400 days ago: both dates have gone by already, and neither
    // counts as coming due.
    cliente("10000001", hoy.addDays(-1), hoy.addDays(-400));
    AvisosOficial::AvisaVencimientos(*dm, hoy);
    EXPECT_TRUE(dialogos.textos().isEmpty());

    cliente("10000002", hoy, hoy.addDays(-350));
    // The answer is queued before the call because the identification notice asks a question. The
    // notice about files only informs, so it needs no answer.
    dialogos.esperaConfirma(false, QStringLiteral("¿Desea ver el reporte de Identificaciones por vencer?"));
    AvisosOficial::AvisaVencimientos(*dm, hoy);
    EXPECT_EQ(dialogos.textos(),
              (QStringList{"Aviso de Control Interno\r\rExisten Identificaciones con Fecha Próxima a Vencer\r\r¿Desea "
                           "ver el reporte de Identificaciones por vencer?",
                           "Aviso de Control Interno\r\rExisten Expedientes con Fecha Próxima a Vencer"}));
}

} // namespace
