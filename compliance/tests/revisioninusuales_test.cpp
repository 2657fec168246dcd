// The review of unusual operations: adding and removing with their questions, the checks
// before the file, the day's file written again with every row reported that day, and the
// window driven offscreen.
#include "common/testing/scripteddialogs.h"
#include "compliance/reports/opsinu.h"
#include "compliance/reports/revisioninusuales.h"
#include "cumplimiento_fixture.h"
#include "shell/geometria.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

namespace {

namespace R = RevisionInusuales;

// A fixed day keeps the period (April), the file name and the stored dates the same on whatever
// day the tests run.
const QDate kHoy(2024, 4, 15);

class RevisionInusualesTest : public cumtest::CumplimientoTest
{
protected:
    void SetUp() override
    {
        CumplimientoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ejecuta("UPDATE tEmpresa SET RegistroCC = 'ABC12' WHERE NumEmp = 1");
        // Every alert of this fixture belongs to this customer, whose name opens the refusal texts
        // checked below.
        ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ClaveNacion, ClaveSector, "
                "ClaveRiesgo) VALUES (1, '00000001', 'Ana', 'Peña', '100', '1000', '100')");
    }

    // An unusual alert of customer 00000001; `reportada` puts it on the list to report.
    void alerta(int no, const char *fecha, const QVariant &motivo, bool reportada, int subtipo = 2,
                bool sistema = false, const QVariant &reportar = QVariant())
    {
        ejecuta("INSERT INTO tRelevan (NoRelevan, NumEmp, Tipo, Folio, Fecha, NumeroDivisa, Cantidad, ClaveEmp, "
                "ClaveCliente, Observaciones, Motivo, TipoRelev, SubTipoRelev, Sistema, Reportada, TipoOperacion, "
                "Reportar) VALUES (?, 1, 'C', ?, ?, 1, 1500, 'ANA', '00000001', 'Monto alto', ?, 'I', ?, ?, ?, '03', "
                "?)",
                {no, 100 + no, QString::fromLatin1(fecha), motivo, subtipo, sistema, reportada, reportar});
    }

    // The first question depends on whether the day's file already exists, so a second run on the
    // same day must pass true. The folder question follows the writing and is declined.
    R::Resultado genera(ScriptedDialogs &d, bool reemplaza = false)
    {
        d.esperaConfirma(true, reemplaza ? QStringLiteral("será reemplazado") : QStringLiteral("Se va a generar"));
        d.esperaConfirma(false, QStringLiteral("¿ Abrir carpeta ?"));
        return R::Genera(*dm, 2, 2024, kHoy, [](const QString &) {});
    }

    // The name carries the whole day, 240415, so a second run on that day meets the same file.
    QString archivo() const { return QDir(dm->RutaArchTexto).filePath(QStringLiteral("2ABC12240415.002")); }
    // Field 3 and the record's account (field 10) of every line of the day's file.
    QStringList registros() const
    {
        // Each record is reduced to its number and the last three characters of its account, as in
        // "000001/101" for alert 1. The piece after the final line feed is empty and is skipped.
        // An unreadable file gives an empty list.
        QFile f(archivo());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList r;
        for (const QByteArray &l : f.readAll().split('\n'))
            if (!l.isEmpty())
                r << QString::fromLatin1(l.split(';').at(2) + "/" + l.split(';').at(9).right(3));
        return r;
    }
};

// Twenty characters is the shortest reason accepted. The letters are capitals because reasons
// typed in the window are stored in capitals, and the tests compare the stored text exactly.
const QString kMotivo20 = QStringLiteral("ABCDEFGHIJKLMNOPQRST");

// The window on today's date, shown and active as the officer gets it.
void abreActiva(TfrmOpsInu &ventana)
{
    // The day is set before showing so the first lists are read for it. A failed ASSERT here
    // leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    ventana.PonHoy(kHoy);
    ventana.show();
    ventana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
}

TEST_F(RevisionInusualesTest, AgregarYQuitarPreguntanLoQueDiceLaRegla)
{
    // Alert 1 waits for a ruling, alert 2 was raised by the system, and alert 3 was ruled on by
    // hand and carries a text. Each takes a different path below.
    alerta(1, "2024-04-02", QVariant(), false);
    alerta(2, "2024-04-03", QVariant(), true, 2, true);
    alerta(3, "2024-04-04", QStringLiteral("Dictamen previo del oficial"), true, 2, false, true);
    {
        ScriptedDialogs d;
        ScopedDialogService s(d);
        // Never ruled: it reads "No" and asks before it becomes unusual; then the reason.
        d.esperaConfirma(true, QStringLiteral("Fue marcada como Operacion NO Inusual."));
        d.esperaTexto(QStringLiteral("el cliente fracciona sus compras"), QStringLiteral("Indique el Motivo"));
        EXPECT_TRUE(R::AgregaALista(*dm, 1, kHoy));
        // A system alert cannot leave the list.
        EXPECT_FALSE(R::QuitaDeLista(*dm, 2));
        // A ruled one is asked whether its ruling text goes.
        d.esperaConfirma(true, QStringLiteral("¿Desea borrarlo?"));
        EXPECT_TRUE(R::QuitaDeLista(*dm, 3));
        d.verifica();
        EXPECT_TRUE(d.textos().join(u'|').contains(QStringLiteral("Operaciones Inusuales Detectadas directamente")));
    }
    // Adding sets Reportada and Reportar, stores the reason in capitals and dates the ruling with
    // the day passed in. Removing alert 3 clears Reportada and the text but keeps Reportar at 1.
    EXPECT_EQ(filas("SELECT NoRelevan, Reportada, Reportar, Motivo, FecDict FROM tRelevan ORDER BY NoRelevan"),
              (QStringList{QStringLiteral("1|1|1|EL CLIENTE FRACCIONA SUS COMPRAS|2024-04-15"),
                           QStringLiteral("2|1|||"), QStringLiteral("3|0|1||")}));
}

TEST_F(RevisionInusualesTest, LasRevisionesAntesDelArchivo)
{
    struct Caso
    {
        const char *fecha;
        QVariant motivo;
        int subtipo;
        QDate hoy;
        const char *rechazo; // nullptr: passes
    };
    // The first two cases sit on either side of the limit, 19 and 20 characters, and a reason of
    // blanks counts as none. Subtype 1 is refused while its month is still running. 20 December
    // seen on 10 January passes, which comparing month numbers alone would get wrong, since 12 is
    // greater than 1.
    const Caso casos[] = {
        {"2024-04-02", kMotivo20.left(19), 2, kHoy, "muy corto"},
        {"2024-04-02", kMotivo20, 2, kHoy, nullptr},
        {"2024-04-02", QStringLiteral("   "), 2, kHoy, "No tiene registrado el Motivo"},
        {"2024-04-02", kMotivo20, 1, kHoy, "es por Acumulación"},
        {"2023-12-20", kMotivo20, 1, QDate(2024, 1, 10), nullptr},
        {"2024-01-05", kMotivo20, 1, QDate(2024, 1, 10), "es por Acumulación"},
    };
    int no = 0;
    for (const Caso &c : casos) {
        alerta(++no, c.fecha, c.motivo, true, c.subtipo);
        R::Foco foco = R::Foco::Ninguno;
        // Only the new alert is handed over, so the refused alerts of earlier cases, still in the
        // table, don't affect this one.
        const auto r = R::RevisaAlertas(*dm, {no}, c.hoy, foco);
        if (c.rechazo) {
            // Fatal on failure, since the text is read through the result on the next lines.
            ASSERT_TRUE(r) << no;
            EXPECT_TRUE(r->second.contains(QString::fromUtf8(c.rechazo))) << r->second.toStdString();
            EXPECT_TRUE(r->second.startsWith(QStringLiteral("La Operación Inusual del Usuario: Ana Peña")));
        } else {
            EXPECT_FALSE(r) << no;
        }
    }
}

TEST_F(RevisionInusualesTest, LaSegundaGeneracionDelDiaConservaLasFilasDeLaPrimera)
{
    // Only alert 1 qualifies at first: alert 2 is on the list but marked with EliminXAnt, and
    // alert 3 is not on the list yet.
    alerta(1, "2024-03-02", kMotivo20, true);
    alerta(2, "2024-03-05", kMotivo20, true);
    alerta(3, "2024-03-06", kMotivo20, false);
    ejecuta("UPDATE tRelevan SET EliminXAnt = 1 WHERE NoRelevan = 2");
    {
        ScriptedDialogs d;
        ScopedDialogService s(d);
        EXPECT_TRUE(genera(d).generado);
    }
    EXPECT_EQ(registros(), QStringList{QStringLiteral("000001/101")});
    // Alert 1 leaves the list once it has been reported, and alert 2 is not offered either.
    EXPECT_TRUE(R::PorReportar(*dm, kHoy).isEmpty());

    ejecuta("UPDATE tRelevan SET Reportada = 1 WHERE NoRelevan = 3");
    {
        ScriptedDialogs d;
        ScopedDialogService s(d);
        // The file is written whole, not appended to. Alert 1 is no longer waiting, so it has to
        // be picked up again by its report date, or replacing the file would lose it.
        EXPECT_TRUE(genera(d, true).generado);
    }
    EXPECT_EQ(registros(), (QStringList{QStringLiteral("000001/101"), QStringLiteral("000002/103")}));
    // Alert 2 keeps an empty FecReporte, as it was in neither file.
    EXPECT_EQ(filas("SELECT NoRelevan, FecReporte FROM tRelevan WHERE FecReporte IS NOT NULL ORDER BY NoRelevan"),
              (QStringList{QStringLiteral("1|2024-04-15"), QStringLiteral("3|2024-04-15")}));
}

TEST_F(RevisionInusualesTest, LaVentanaMuestraLasListasYAgrega)
{
    // Alert 2 is from March, yet it appears among those to report while the window shows April.
    // The month chosen does not hold back what is still waiting.
    alerta(1, "2024-04-02", QVariant(), false);
    alerta(2, "2024-03-20", kMotivo20, true);
    ScriptedDialogs d;
    ScopedDialogService s(d);
    dm->NivelEmpActual = 0;
    TfrmOpsInu ventana;
    ventana.PonHoy(kHoy);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    EXPECT_EQ(ventana.cbPerInusuales->currentText(), u"ABRIL");
    EXPECT_EQ(ventana.NombreArchivo(), u"2ABC12240415.002");
    EXPECT_EQ(ventana.modeloDetectadas()->rowCount(), 1);
    EXPECT_EQ(ventana.modeloPorReportar()->rowCount(), 1);
    EXPECT_EQ(ventana.AlertaPorReportar(), 2);
    ventana.grab().save(QStringLiteral(TAVRIN_BINARY_DIR "/opsinu.png"));

    // Alert 1 has no ruling, so it counts as not unusual. The button asks for confirmation first
    // and then for the reason, and the answers are scripted in that order.
    d.esperaConfirma(true, QStringLiteral("NO Inusual"));
    d.esperaTexto(QStringLiteral("operaciones fraccionadas en el mes"), QStringLiteral("Motivo"));
    QTest::mouseClick(ventana.btAgregar, Qt::LeftButton);
    d.verifica();
    EXPECT_EQ(ventana.modeloPorReportar()->rowCount(), 2);
    // After the addition, the lower list stands on the alert just added instead of staying on
    // alert 2.
    EXPECT_EQ(ventana.AlertaPorReportar(), 1);
}

TEST_F(RevisionInusualesTest, DejarUnMemoConCambiosPreguntaSiSeGuardan)
{
    ejecuta("UPDATE tCliente SET Domicilio = 'Av. Juárez', NumExt = '12', CP = '06000' WHERE ClaveCliente = '00000001'");
    alerta(1, "2024-04-02", QVariant(), false);
    alerta(2, "2024-03-20", kMotivo20, true);
    alerta(3, "2024-04-05", QVariant(), false);
    dm->NivelEmpActual = 0;
    // Ordered by alert number, so position 0 is alert 1, the upper list's row, and position 1 is
    // alert 2, the lower list's.
    const auto motivos = [this] { return filas("SELECT COALESCE(Motivo, '') FROM tRelevan ORDER BY NoRelevan"); };
    const QStringList antes = motivos();
    enum Destino { SuBoton, Cerrar, Rejilla };
    struct Caso
    {
        bool abajo; // the reason memo of the list to report, else the ruling memo
        Destino destino;
        // Three states are needed: no question at all, answered no and answered yes.
        std::optional<bool> respuesta; // nothing: no question
    };
    // Moving to the memo's own save button or to the close button asks nothing. Moving to the grid
    // asks, once with each answer, and both memos follow the same rule.
    const Caso casos[] = {{false, SuBoton, {}}, {false, Cerrar, {}},   {false, Rejilla, false},
                          {false, Rejilla, true}, {true, SuBoton, {}}, {true, Cerrar, {}},
                          {true, Rejilla, false}, {true, Rejilla, true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.abajo << " " << c.destino);
        // A round answered yes stores its text, so both reasons are put back before the next
        // window opens. Otherwise the typed text would equal the stored one and count as no
        // change.
        ejecuta("UPDATE tRelevan SET Motivo = NULL WHERE NoRelevan = 1");
        ejecuta("UPDATE tRelevan SET Motivo = ? WHERE NoRelevan = 2", {kMotivo20});
        ScriptedDialogs d;
        ScopedDialogService s(d);
        TfrmOpsInu ventana;
        ASSERT_NO_FATAL_FAILURE(abreActiva(ventana));
        QPlainTextEdit *memo = c.abajo ? ventana.edMotivoReporta : ventana.edResultAnalisis;
        // The casts give the branches one common type, QWidget pointer, which the conditional
        // operator needs for different widget classes.
        QWidget *destino = c.destino == Cerrar   ? static_cast<QWidget *>(ventana.btCerrar)
                           : c.destino == SuBoton ? static_cast<QWidget *>(c.abajo ? ventana.btGrabMotivo : ventana.btGrabarResult)
                                                  : static_cast<QWidget *>(c.abajo ? ventana.grdInusReport : ventana.grdRelevan);
        if (c.respuesta)
            d.esperaConfirma(*c.respuesta, c.abajo ? QStringLiteral("Hizo cambios en la Operación Inusual a Reportar,"
                                                                    "\r¿desea actualizarlos?")
                                                   : QStringLiteral("Hizo cambios en la Alerta Detectada,\r"
                                                                    "¿desea actualizarlos?"));
        // The memo gets the focus before its text changes, because the question is raised when the
        // focus leaves it.
        memo->setFocus();
        memo->setPlainText(QStringLiteral("revisado sin hallazgos"));
        destino->setFocus();
        d.verifica();
        EXPECT_EQ(d.textos().size(), c.respuesta ? 1 : 0);
        QStringList despues = antes;
        // Only an answer of yes writes, only in the alert whose memo was edited, and the text is
        // stored in capitals.
        if (c.respuesta.value_or(false))
            despues[c.abajo ? 1 : 0] = QStringLiteral("REVISADO SIN HALLAZGOS");
        EXPECT_EQ(motivos(), despues);
        // Answered "No", the memo shows the saved text again; otherwise it keeps what was typed.
        const QString visto = c.respuesta == false ? (c.abajo ? kMotivo20 : QString())
                              : c.respuesta        ? QStringLiteral("REVISADO SIN HALLAZGOS")
                                                   : QStringLiteral("revisado sin hallazgos");
        EXPECT_EQ(memo->toPlainText(), visto);
        // The file's currency and address beside each row, as the records write them.
        EXPECT_EQ(ventana.modeloDetectadas()->index(0, 10).data().toString(), u"2");
        // The address is built from its parts in capitals and without the point: Av. Juárez, 12
        // and 06000 become AV JUÁREZ 12 06000.
        EXPECT_EQ(ventana.modeloDetectadas()->index(0, 11).data().toString(), u"AV JUÁREZ 12 06000");
    }
    // Adding an alert to the list dates its ruling, but saving through this question leaves
    // FecDict as it was, here empty.
    EXPECT_EQ(filas("SELECT COUNT(*) FROM tRelevan WHERE FecDict IS NOT NULL"), QStringList{QStringLiteral("0")})
        << "saved through the question, the ruling keeps its day";

    // The answer changed and the row left: the same question, and the list stays on the new row.
    ejecuta("UPDATE tRelevan SET Motivo = ? WHERE NoRelevan = 3", {QStringLiteral("PRIMERA LINEA\r\nSEGUNDA")});
    ScriptedDialogs d;
    ScopedDialogService s(d);
    TfrmOpsInu ventana;
    ASSERT_NO_FATAL_FAILURE(abreActiva(ventana));
    EXPECT_TRUE(ventana.isMaximized()) << "the offscreen screen is smaller than 1280x768";
    ASSERT_EQ(ventana.AlertaDetectada(), 1);
    // Nothing changed: the ruling's button saves nothing.
    QTest::mouseClick(ventana.btGrabarResult, Qt::LeftButton);
    EXPECT_EQ(filas("SELECT COUNT(*) FROM tRelevan WHERE FecDict IS NOT NULL"), QStringList{QStringLiteral("0")});
    ventana.rbSi->setChecked(true);
    d.esperaConfirma(true, QStringLiteral("Hizo cambios en la Alerta Detectada"));
    // Alert 2 is in the lower list, so the second row here is alert 3. Leaving alert 1 with its
    // answer changed raises the question, and saving must not pull the selection back.
    ventana.grdRelevan->setCurrentIndex(ventana.modeloDetectadas()->index(1, 0));
    d.verifica();
    EXPECT_EQ(ventana.AlertaDetectada(), 3);
    EXPECT_TRUE(ventana.rbNo->isChecked());
    // A ruling stored with CR LF, passed through without a change, asks nothing.
    ventana.edResultAnalisis->setFocus();
    ventana.grdRelevan->setFocus();
    EXPECT_FALSE(ventana.CambiosDetectada());
    // The count is still the one question asked when the row was changed.
    EXPECT_EQ(d.textos().size(), 1);
    // The yes was saved on alert 1, the row being left, and not on alert 3, the row being entered.
    EXPECT_EQ(filas("SELECT NoRelevan FROM tRelevan WHERE Reportar = ?", {true}), QStringList{QStringLiteral("1")});

    // "L&ocalizar Usr..." opens the lower list's customer.
    QStringList abiertos;
    R::PonLocalizaUsuario([&](const QString &clave) { abiertos << clave; });
    QTest::mouseClick(ventana.btSelClte, Qt::LeftButton);
    R::PonLocalizaUsuario({});
    EXPECT_EQ(abiertos, QStringList{QStringLiteral("00000001")});

    // Closing with a change typed asks nothing and drops it.
    ventana.edResultAnalisis->setFocus();
    ventana.edResultAnalisis->setPlainText(QStringLiteral("sin guardar"));
    // Closing differs from moving to another row: the typed text is dropped without a question.
    ventana.close();
    EXPECT_EQ(d.textos().size(), 1);
    // The search uses capitals because that is how a saved reason would have been stored.
    EXPECT_EQ(filas("SELECT COUNT(*) FROM tRelevan WHERE Motivo = 'SIN GUARDAR'"), QStringList{QStringLiteral("0")});
}

TEST(VentanasUIF, SeMaximizanEnAreasDeHasta1280PorOHasta768)
{
    struct Caso
    {
        QSize area;
        bool maximiza;
    };
    // One side within its limit is enough: 1280x1024 qualifies by its width and 1920x768 by its
    // height. 1281x769 exceeds both limits by one and stays unmaximized.
    for (const Caso &c : {Caso{{1280, 1024}, true}, Caso{{1920, 768}, true}, Caso{{1024, 600}, true},
                          Caso{{1281, 769}, false}, Caso{{1920, 1080}, false}})
        EXPECT_EQ(geometria::maximizaEn(c.area), c.maximiza) << c.area.width() << "x" << c.area.height();
}

TEST(RevisionInusualesPeriodo, UnPeriodoMenorQueUnoSeLeeComoUno)
{
    // The first argument is the period's length in months, and periods count from 0. With length
    // 1, May is period 4. Zero and negative lengths are taken as 1, which also keeps them out of
    // any division.
    EXPECT_EQ(ArchivosUIF::DamePeriodoActual(0, QDate(2024, 5, 3)), 4);
    EXPECT_EQ(ArchivosUIF::DamePeriodoActual(-2, QDate(2024, 5, 3)), 4);
    // With three months to a period, May falls in the second quarter, which is number 1.
    EXPECT_EQ(ArchivosUIF::DamePeriodoActual(3, QDate(2024, 5, 3)), 1);
    // Quarter 3 begins after nine months, on 1 October, and runs to the last day of December.
    const auto p = ArchivosUIF::PeriodoDe(3, 3, 2023);
    EXPECT_EQ(p.primero, QDate(2023, 10, 1));
    EXPECT_EQ(p.ultimo, QDate(2023, 12, 31));
}

} // namespace
