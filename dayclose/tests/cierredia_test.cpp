// The day close in one transaction and its exact reversal, through their units and through the
// windows with the scripted dialog service.
#include "cierredia_fixture.h"

#include "common/inifile.h"
#include "core/db/dberror.h"
#include "core/db/fieldtype.h"
#include "core/db/lease.h"
#include "core/db/leaserelease.h"
#include "dayclose/calculo.h"
#include "dayclose/cierredia.h"
#include "dayclose/rever.h"
#include "dayclose/reversion.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QThread>

#include <cstdio>

namespace cierretest {
namespace {

class Cierre : public CierreDiaTest
{
protected:
    QStringList filas(const QString &sql, const QVariantList &params = {}) const
    {
        QStringList r;
        dm->dbMain().forEach(sql, params, [&](const QSqlQuery &q) {
            QStringList c;
            for (int i = 0; q.value(i).isValid(); ++i)
                c << (q.value(i).typeId() == QMetaType::Double ? QString::number(q.value(i).toDouble(), 'f', 2)
                                                               : q.value(i).toString());
            r << c.join(u' ');
        });
        return r;
    }
    QString fecha(const QDate &d) const { return db::toStorageUntyped(d).toString(); }
    // This test program again as another computer of the same folder, running only `prueba`
    // (the folder in the variable `variable`), until it prints `marca`.
    ::testing::AssertionResult otroProceso(QProcess &p, const char *variable, const char *prueba, const char *marca,
                                           QByteArray &salida)
    {
        return dmtest::otroProceso(p, variable, programa(), prueba, marca, salida);
    }
};

TEST_F(Cierre, ElDiaCerradoDejaLosRenglonesDelSiguienteYSuReversionLoDevuelveTodo)
{
    diaCompleto(kMartes);
    // Rows of the next day that are not the close's: a transfer by hand and a general withdrawal.
    traspaso("D", 10, kDolar, kMiercoles, 30.00, "CAJ1");
    traspaso("R", 11, kDolar, kMiercoles, 5.00, "CAJ2", true);
    const Volcado antes = volcado();

    cierra(kMartes);
    EXPECT_EQ(dm->FechaUltCierre, kMartes);
    EXPECT_EQ(dm->FechaAntCierre, kLunes);
    EXPECT_EQ(dm->FechaTrabajo, kMiercoles);
    EXPECT_EQ(filas("SELECT UltCierre, AntCierre FROM tEmpresa WHERE NumEmp = 1"),
              QStringList{fecha(kMartes) + " " + fecha(kLunes)});
    // One profit row per closing currency with purchases; every open row up to the day processed
    // but the carried-over remainders (the 300.10 bought the day before, partly sold).
    EXPECT_EQ(filas("SELECT NumeroDivisa FROM tUtils ORDER BY NumeroDivisa"), (QStringList{"1", "2", "7", "9"}));
    EXPECT_EQ(filas("SELECT Tipo, NumeroDivisa, Cantidad FROM tMovtos WHERE Fecha <= ? ORDER BY NumeroDivisa",
                    {db::toStorageUntyped(kMartes)}),
              (QStringList{"C 1 229.75", "C 2 229.75", "C 7 229.75", "C 9 229.75"}));
    // The next day: its initial capital, the cashiers' initial transfers, and the two rows that
    // were there already.
    EXPECT_EQ(filas("SELECT Concepto, Sistema FROM tMovtos WHERE Fecha = ? AND Tipo = 'I'",
                    {db::toStorageUntyped(kMiercoles)}),
              (QStringList{" Capital Inicial 1", " Ganancia Neta Inicial 1"}));
    const QStringList traspasos =
        filas("SELECT Tipo, NumeroDivisa, EmpRecibe FROM tDotsRets WHERE Fecha = ? AND Sistema = 1 AND Tipo = 'D' "
              "ORDER BY EmpRecibe, NumeroDivisa",
              {db::toStorageUntyped(kMiercoles)});
    EXPECT_FALSE(traspasos.isEmpty());
    EXPECT_EQ(filas("SELECT Tipo, Folio FROM tDotsRets WHERE Fecha = ? AND ((Tipo = 'D' AND Folio = 10) OR (Tipo = "
                    "'R' AND Folio = 11)) ORDER BY Folio",
                    {db::toStorageUntyped(kMiercoles)}),
              (QStringList{"D 10", "R 11"}));
    // The day's marks.
    for (const char *t : {"tDotsRets", "tCheqCambio", "tDenomCambio", "tFacturas"})
        EXPECT_EQ(cuenta(QString::fromLatin1(t), "Fecha = ? AND Procesado = 1 AND FechaProceso = ?",
                         {db::toStorageUntyped(kMartes), db::toStorageUntyped(kMartes)}),
                  QString::fromLatin1(t) == "tDotsRets" ? 3 : 1)
            << t;
    EXPECT_EQ(cuenta("tPosicion", "Fecha = ?", {db::toStorageUntyped(kMartes)}), 5);
    EXPECT_EQ(filas("SELECT UltCierreAnt, AntCierreAnt, FechaSiguiente FROM tHistCierre WHERE FechaCierre = ?",
                    {db::toStorageUntyped(kMartes)}),
              QStringList{fecha(kLunes) + " " + fecha(kInicio) + " " + fecha(kMiercoles)});

    revierte(kMartes);
    EXPECT_TRUE(MismoVolcado(antes, volcado()));
    EXPECT_EQ(dm->FechaUltCierre, kLunes);
    EXPECT_EQ(dm->FechaAntCierre, kInicio);
    EXPECT_EQ(dm->FechaTrabajo, kMartes);
}

TEST_F(Cierre, DosCierresYDosReversionesVuelvenAlPrincipio)
{
    diaCompleto(kMartes);
    // The next day sells what is left and buys more; one purchase is consumed by both closes.
    op("V", 100, kDolar, 200.00, 18.00, kMiercoles);
    op("C", 101, kDolar, 75.25, 17.40, kMiercoles);
    op("V", 102, kEuro, 29.75, 19.00, kMiercoles);
    const Volcado inicio = volcado();
    cierra(kMartes);
    const Volcado segundo = volcado();
    cierra(kMiercoles);
    EXPECT_EQ(dm->FechaAntCierre, kMartes);

    revierte(kMiercoles);
    EXPECT_TRUE(MismoVolcado(segundo, volcado()));
    revierte(kMartes);
    EXPECT_TRUE(MismoVolcado(inicio, volcado()));
    EXPECT_EQ(dm->FechaUltCierre, kLunes);
    EXPECT_EQ(dm->FechaAntCierre, kInicio);
}

TEST_F(Cierre, SinHistorialLaReversionEstimaComoAntes)
{
    // A close made before the history: the next day's system rows go by their marks, the close
    // before by the calendar (Friday, before the weekend).
    diaCompleto(kMartes);
    cierra(kMartes);
    dm->dbMain().exec("DELETE FROM tHistCierre");
    traspaso("R", 50, kDolar, kMiercoles, 5.00, "CAJ2", true);
    revierte(kMartes);
    EXPECT_EQ(dm->FechaUltCierre, kLunes);
    EXPECT_EQ(dm->FechaAntCierre, kInicio);
    EXPECT_EQ(cuenta("tDotsRets", "Fecha = ? AND Sistema = 1", {db::toStorageUntyped(kMiercoles)}), 0);
    EXPECT_EQ(cuenta("tMovtos", "Fecha = ?", {db::toStorageUntyped(kMiercoles)}), 0);
}

TEST_F(Cierre, UnViernesConElFinDeSemanaLibrePasaAlLunes)
{
    const QDate viernes(2024, 3, 8), lunes(2024, 3, 11);
    fechas(kInicio, viernes.addDays(-1), viernes.addDays(-2));
    EXPECT_EQ(CierreDelDia::FechaPropuesta(*dm), viernes);
    op("C", 1, kDolar, 100.00, 17.00, viernes);
    cierra(viernes);
    EXPECT_EQ(dm->FechaTrabajo, lunes);
    EXPECT_EQ(CierreDelDia::FechaPropuesta(*dm), lunes);
    EXPECT_EQ(cuenta("tMovtos", "Fecha = ? AND Concepto = ' Capital Inicial'", {db::toStorageUntyped(lunes)}), 1);
    // A start of operations on a Sunday: the first close proposes Monday.
    fechas(QDate(2024, 3, 10), QDate());
    EXPECT_EQ(CierreDelDia::FechaPropuesta(*dm), lunes);
}

// ---- through the window ----

class VentanaCierre : public Cierre
{
protected:
    // Runs the close in the window; the texts it showed.
    QStringList cierraEnVentana(TfrmCalculo &w)
    {
        const int antes = int(dialogos.registros().size());
        w.btCalculoClick();
        return dialogos.textos().mid(antes);
    }
};

TEST_F(VentanaCierre, CadaRechazoDejaLaBaseComoEstaba)
{
    diaCompleto(kMartes);
    struct Caso
    {
        const char *nombre;
        std::function<void()> prepara;
        QString texto;
    };
    std::unique_ptr<db::ExclusiveLease> otra;
    const Caso casos[] = {
        {"ya cerrado",
         [&] {
             inserta("tUtils", {{"NumEmp", 1}, {"NumeroDivisa", 1}, {"FechaBalance", kMartes}});
         },
         "Ya existe un Cálculo para el día: 05/03/2024.\r\rDeberá revertirlo para incluir las operaciones."},
        {"sello", [&] { TIniFile(pravedb()).WriteString("Control", "CkSeFe", "01/01/2024"); },
         "que no fueron registradas directamente\ren el " + dm->TituloAplicacion + "\r\rTipo: C, Folio: 2"},
        {"alerta de 24 horas",
         [&] {
             inserta("tRelevan", {{"TipoRelev", "I"}, {"Es24Horas", true}, {"Reportada", true}});
         },
         "porque existen Operaciones Inusuales de \"24 Horas\"\rque no han sido Reportadas."},
        {"detección pendiente",
         [&] {
             inserta("tUsrDetecBloq", {{"NumEmp", 1}, {"ClaveCliente", "10000001"}, {"AgregadoInus", false}});
         },
         "porque se detectaron Usuarios en las Listas"},
        {"existencia negativa", [&] { op("V", 900, kYen, 229.76, 0.12, kMartes); },
         "porque la Existencia de la Divisa o Moneda:\r\rYEN JAPONES\r\res Negativa ( -0.01 )"},
        {"tabla de trabajo ocupada",
         [&] {
             otra = std::make_unique<db::ExclusiveLease>(dm->dbMain(), "tTempPosicion", "OTRA-CAJA", 600);
             ASSERT_TRUE(otra->acquire());
         },
         "Otra Persona no permite utilizar\resta opción por el momento."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const Volcado antes = volcado();
        c.prepara();
        const Volcado preparado = volcado();
        TfrmCalculo w;
        w.show();
        ASSERT_EQ(w.pnFecCierre->text(), "05/03/2024");
        const QStringList textos = cierraEnVentana(w);
        EXPECT_TRUE(textos.join('|').contains(c.texto)) << textos.join('|').toStdString();
        EXPECT_FALSE(textos.join('|').contains("El Proceso terminó correctamente."));
        EXPECT_TRUE(MismoVolcado(preparado, volcado()));
        EXPECT_EQ(dm->FechaUltCierre, kLunes);
        EXPECT_EQ(dm->FechaTrabajo, kMartes);
        EXPECT_TRUE(w.btCalculo->isEnabled());
        EXPECT_FALSE(w.EnProceso());
        // Undone, the next case starts from the day as it was.
        dm->dbMain().exec("DELETE FROM tUtils");
        dm->dbMain().exec("DELETE FROM tRelevan");
        dm->dbMain().exec("DELETE FROM tUsrDetecBloq");
        dm->dbMain().exec("DELETE FROM tMovtos WHERE Folio = 900");
        TIniFile(pravedb()).WriteString("Control", "CkSeFe", "");
        otra.reset();
        ASSERT_TRUE(MismoVolcado(antes, volcado()));
    }
    // The seal check was switched on where the key was missing.
    EXPECT_EQ(TIniFile(pravedb()).ReadInteger("Control", "CkSeFeRev", -1), 1);
    // A stock exactly 0 passes.
    op("V", 900, kYen, 229.75, 0.12, kMartes);
    TfrmCalculo w;
    w.show();
    EXPECT_TRUE(cierraEnVentana(w).contains("El Proceso terminó correctamente."));
}

TEST_F(VentanaCierre, UnErrorEnLaTerceraDivisaDejaElDiaAbiertoYLuegoSeCierra)
{
    diaCompleto(kMartes);
    const Volcado antes = volcado();
    {
        TfrmCalculo w;
        w.show();
        w.trasDivisa = [](int, int hechas) {
            if (hechas == 3)
                throw db::DbError(db::DbErrorKind::Other, "disco lleno", "tBalance");
        };
        const QStringList textos = cierraEnVentana(w);
        EXPECT_TRUE(textos.join('|').contains("en la Tabla: tBalance")) << textos.join('|').toStdString();
        EXPECT_TRUE(MismoVolcado(antes, volcado()));
        EXPECT_EQ(dm->FechaUltCierre, kLunes);
        EXPECT_EQ(dm->FechaAntCierre, kInicio);
        EXPECT_EQ(dm->FechaTrabajo, kMartes);
        EXPECT_EQ(w.pnFecCierre->text(), "05/03/2024");
        EXPECT_TRUE(w.btCalculo->isEnabled());
    }
    TfrmCalculo w;
    w.show();
    const QStringList textos = cierraEnVentana(w);
    EXPECT_TRUE(textos.contains("El Proceso terminó correctamente.")) << textos.join('|').toStdString();
    EXPECT_EQ(w.pnFecCierre->text(), "06/03/2024");
    EXPECT_EQ(dm->FechaUltCierre, kMartes);
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(VentanaCierre, ElRecordatorioDeLasListasAlOctavoDiaNoAlSeptimo)
{
    diaCompleto(kMartes);
    dm->Pref.FecActLstBloq = kMartes.addDays(-7).toString("dd/MM/yyyy");
    {
        TfrmCalculo w;
        w.show();
        EXPECT_FALSE(cierraEnVentana(w).join('|').contains("Han pasado más de siete días"));
    }
    revierte(kMartes);
    dm->Pref.FecActLstBloq = kMartes.addDays(-8).toString("dd/MM/yyyy");
    dialogos.esperaConfirma(false, "Han pasado más de siete días desde la última");
    TfrmCalculo w;
    w.show();
    cierraEnVentana(w);
    dialogos.verifica();
}

TEST_F(VentanaCierre, LaVentanaNoSeCierraMientrasProcesaYSeVe)
{
    diaCompleto(kMartes);
    TfrmCalculo w;
    w.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(carpeta.archivo("calculo.png")));
    EXPECT_GT(w.grdConsidera->model()->rowCount(), 0);
    bool probado = false;
    w.trasDivisa = [&](int, int hechas) {
        if (hechas != 1)
            return;
        w.btCerrarClick();
        EXPECT_TRUE(w.isVisible());
        probado = true;
    };
    const QStringList textos = cierraEnVentana(w);
    EXPECT_TRUE(probado);
    EXPECT_TRUE(textos.contains("No es posible cerrar la ventana\rmientras se está procesando."));
    EXPECT_TRUE(textos.contains("El Proceso terminó correctamente."));
}

TEST_F(VentanaCierre, SinInicioDeOperacionesLaVentanaSeCierra)
{
    fechas(QDate(), QDate());
    TfrmCalculo w;
    w.show();
    EXPECT_TRUE(dialogos.mensajes().last().startsWith("No se ha fijado la Fecha de Inicio de Operaciones"));
    EXPECT_FALSE(w.btCalculo->isEnabled());
}

TEST_F(VentanaCierre, LaReversionEnSuVentana)
{
    // No close yet: the panel is empty and the button off.
    fechas(kInicio, QDate());
    {
        TfrmRevertir w;
        w.show();
        EXPECT_TRUE(w.pnFecCierre->text().isEmpty());
        EXPECT_FALSE(w.btRever->isEnabled());
    }
    // A close that processed nothing: asked first; "No" leaves it, "Sí" reverts it.
    fechas(kInicio, kLunes, kInicio);
    dialogos.esperaConfirma(false, "No existen operaciones para revertir.");
    {
        TfrmRevertir w;
        w.show();
        EXPECT_EQ(w.pnFecCierre->text(), "04/03/2024");
        w.btReverClick();
        EXPECT_EQ(dm->FechaUltCierre, kLunes);
    }
    dialogos.esperaConfirma(true, "No existen operaciones para revertir.");
    TfrmRevertir w;
    w.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(carpeta.archivo("rever.png")));
    w.btReverClick();
    dialogos.verifica();
    EXPECT_EQ(dialogos.mensajes().last(), "El Proceso terminó correctamente.");
    EXPECT_EQ(dm->FechaUltCierre, kInicio);
    // Estimated from the calendar: the working day before the start, before operations began.
    EXPECT_FALSE(dm->FechaAntCierre.isValid());
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

// ---- a process killed in the middle of the close ----

const char *const kHijo = "TAVRIN_CIERRE_HIJO";

TEST_F(Cierre, UnProcesoMatadoTrasLaSegundaDivisaNoDejaNada)
{
    diaCompleto(kMartes);
    const Volcado antes = volcado();
    QProcess hijo;
    QByteArray salida;
    ASSERT_TRUE(otroProceso(hijo, kHijo, "CierreHijo.CierraHastaLaSegundaDivisa", "costura", salida));
    hijo.kill(); // SIGKILL: no destructor, no rollback of its own
    ASSERT_TRUE(hijo.waitForFinished(30000));
    EXPECT_EQ(hijo.exitStatus(), QProcess::CrashExit);

    // The dead computer still holds the work tables: nobody else can close meanwhile.
    EXPECT_EQ(CierreDelDia::Cierra(*dm, kMartes).estado, CierreDelDia::Resultado::Ocupado);
    // Until it starts again, which frees what it held without waiting for the leases to lapse.
    EXPECT_GT(db::releaseLeasesOf(dm->dbMain(), QStringLiteral("CAJA-HIJA")), 0);
    EXPECT_TRUE(MismoVolcado(antes, volcado()));
    fechasDesdeTabla();
    EXPECT_EQ(dm->FechaUltCierre, kLunes);
    cierra(kMartes);
    EXPECT_EQ(dm->FechaUltCierre, kMartes);
}

// Two computers pass the close's checks for the same day at once: one closes, the other is
// told the day has its close and writes nothing.
const char *const kOtraCaja = "TAVRIN_CIERRE_OTRA_CAJA";

TEST_F(Cierre, DosComputadorasCierranElMismoDiaYSoloUnaLoHace)
{
    diaCompleto(kMartes);
    QProcess otra;
    QByteArray salida;
    ASSERT_TRUE(otroProceso(otra, kOtraCaja, "CierreOtraCaja.CierraTrasRevisar", "revisado", salida));
    // Its checks passed; this computer closes the day before it goes on.
    QDate dia = kMartes;
    ASSERT_FALSE(CierreDelDia::RevisaFecha(*dm, dia));
    cierra(kMartes);
    const Volcado cerrado = volcado();
    otra.write("sigue\n");
    otra.closeWriteChannel();
    ASSERT_TRUE(otra.waitForFinished(120000));
    salida += otra.readAllStandardOutput();
    EXPECT_EQ(otra.exitCode(), 0) << salida.toStdString();
    EXPECT_TRUE(salida.contains("Ya existe un Cálculo para el día: 05/03/2024.\r\rDeberá revertirlo para incluir "
                                "las operaciones."))
        << salida.toStdString();
    EXPECT_TRUE(MismoVolcado(cerrado, volcado()));
    EXPECT_EQ(filas("SELECT COUNT(DISTINCT FechaBalance) FROM tUtils WHERE FechaBalance = ?", {fecha(kMartes)}),
              QStringList{QStringLiteral("1")});
}

} // namespace

// The data module of another computer on the same program folder, signed in as `clave` with
// the company's dates read from the table.
::testing::AssertionResult otraComputadora(TdmMain &dm, const QString &carpeta, const QString &clave,
                                           const QString &computadora, const ScriptedDialogs &dialogos)
{
    const ::testing::AssertionResult arrancada = dmtest::arrancaOtraComputadora(dm, carpeta, dialogos);
    if (!arrancada)
        return arrancada;
    dm.EmpresaActiva = 1;
    dm.ClaveEmpActual = clave;
    dm.NombreComputadora = computadora;
    dm.LeeDivisaMN();
    dm.dbMain().forEach(QStringLiteral("SELECT FecIniOps, UltCierre, AntCierre FROM tEmpresa WHERE NumEmp = 1"), {},
                        [&](const QSqlQuery &q) {
                            dm.FechaIniOps = db::fromStorage(db::FieldType::Date, q.value(0)).toDate();
                            dm.FechaUltCierre = db::fromStorage(db::FieldType::Date, q.value(1)).toDate();
                            dm.FechaAntCierre = db::fromStorage(db::FieldType::Date, q.value(2)).toDate();
                        });
    return ::testing::AssertionSuccess();
}

// The other computer of the test above: its checks of the day pass, it says so and waits for
// a line; then it closes the same day and prints what the close answered.
TEST(CierreOtraCaja, CierraTrasRevisar)
{
    const QString carpeta = qEnvironmentVariable(kOtraCaja);
    if (carpeta.isEmpty())
        GTEST_SKIP() << "only as the child of DosComputadorasCierranElMismoDiaYSoloUnaLoHace";
    ScriptedDialogs dialogos;
    ScopedDialogService servicio(dialogos);
    TdmMain dm;
    ASSERT_TRUE(otraComputadora(dm, carpeta, QStringLiteral("CAJ2"), QStringLiteral("CAJA2"), dialogos));
    QDate dia = kMartes;
    ASSERT_FALSE(CierreDelDia::RevisaFecha(dm, dia));
    std::fputs("revisado\n", stdout);
    std::fflush(stdout);
    char linea[16];
    ASSERT_TRUE(std::fgets(linea, sizeof linea, stdin));
    const CierreDelDia::Resultado r = CierreDelDia::Cierra(dm, dia);
    std::fputs(r.estado == CierreDelDia::Resultado::Cerrado ? "cerrado\n" : "no cerrado\n", stdout);
    std::fputs(r.mensaje.toUtf8().constData(), stdout);
    std::fflush(stdout);
    EXPECT_EQ(r.estado, CierreDelDia::Resultado::Detenido);
    setDmMain(nullptr);
}

// The other computer of the test above: the close of the same data folder, stopped for good
// once the second currency's rows are written, waiting there to be killed.
TEST(CierreHijo, CierraHastaLaSegundaDivisa)
{
    const QString carpeta = qEnvironmentVariable(kHijo);
    if (carpeta.isEmpty())
        GTEST_SKIP() << "only as the child of UnProcesoMatadoTrasLaSegundaDivisaNoDejaNada";
    ScriptedDialogs dialogos;
    ScopedDialogService servicio(dialogos);
    TdmMain dm;
    ASSERT_TRUE(otraComputadora(dm, carpeta, QStringLiteral("ADMIN"), QStringLiteral("CAJA-HIJA"), dialogos));
    CierreDelDia::Avance avance;
    avance.trasDivisa = [](int, int hechas) {
        if (hechas < 2)
            return;
        std::fputs("costura\n", stdout);
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    };
    CierreDelDia::Cierra(dm, kMartes, avance);
    FAIL() << "the close went past its seam";
}

} // namespace cierretest
