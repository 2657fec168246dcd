// The position and existences report: today's report printed without the window (Shift-F2,
// Shift-F3), a past day's title, the existences without cheque-account and module currencies,
// the day-close check, and a busy totals table that prints nothing.

#include "efectivo_fixture.h"

#include "cash/rptresumen.h"
#include "core/db/lease.h"
#include "core/operacionesperiodo.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>

namespace {

using namespace efectivotest;

// Whether a window was ever shown.
struct Vigia : QObject
{
    bool mostrada = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        mostrada = mostrada || e->type() == QEvent::Show;
        return false;
    }
};

class RptResumenTest : public EfectivoTest
{
protected:
    void SetUp() override
    {
        EfectivoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->NombreEmpresaActiva = QStringLiteral("CAMBIOS D'LEÓN");
        pdf = carpeta.archivo(QStringLiteral("posicion.pdf"));
        dolar = dm->dbMain().scalar(QStringLiteral("SELECT Divisa FROM tDivisas WHERE NumeroDivisa = 1")).toString();
        // Purchases of 100 at 17.00 and 50 at 17.20, a sale of 120 at 17.50: 30 left at 17.20.
        compra(1, 1, 100, 17.00, kOperacion, QTime(9, 0));
        compra(2, 1, 50, 17.20, kOperacion, QTime(9, 30));
        registra({{"Tipo", "V"}, {"Folio", 1}, {"Cantidad", 120.0}, {"Cotizacion", 17.5}, {"Hora", QTime(11, 0)}});
        // A module's currency with stock of its own.
        modulo = QStringLiteral("ONZA DEL MÓDULO");
        inserta(
            QStringLiteral("tDivisas"),
            {{"NumeroDivisa", 20}, {"Divisa", modulo}, {"ClaveGrupo", "1000"}, {"Modulo", true}, {"Bancos", false}});
        compra(3, 20, 7, 1, kOperacion, QTime(12, 0));
        // And a cheque account's.
        cuentaBancaria = QStringLiteral("CUENTA EN DÓLARES");
        inserta(QStringLiteral("tDivisas"), {{"NumeroDivisa", 21},
                                             {"Divisa", cuentaBancaria},
                                             {"ClaveGrupo", "1020"},
                                             {"Modulo", false},
                                             {"Bancos", true}});
        compra(4, 21, 9, 17, kOperacion, QTime(12, 30));
    }

    // Today is the business date, 5 March 2024, at 12:34:56.
    QPointer<TfrmRptResumen> ventana(const QDate &hoy = kOperacion)
    {
        QPointer<TfrmRptResumen> w = new TfrmRptResumen;
        w->archivoPdf = pdf;
        w->ahora = [hoy] { return QDateTime(hoy, QTime(12, 34, 56)); };
        return w;
    }

    QString texto() { return textoPdf(pdf).simplified(); }
    void contiene(const QString &texto, const QStringList &partes, bool esta = true)
    {
        for (const QString &p : partes)
            EXPECT_EQ(texto.contains(p), esta) << p.toStdString() << "\n" << texto.toStdString();
    }
    static void libera() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QString pdf, dolar, modulo, cuentaBancaria;
};

TEST_F(RptResumenTest, LaPosicionDesglosadaDeHoySinMostrarLaVentana)
{
    copiaFormato(QStringLiteral("ResumDet.Rpt"));
    dm->Pref.ShwPosDesglosada = 1;
    Vigia vigia;
    auto w = ventana();
    w->installEventFilter(&vigia);
    w->MuestraReporte(false, 0);
    libera();
    EXPECT_TRUE(w.isNull()) << "closed once printed";
    EXPECT_FALSE(vigia.mostrada);
    contiene(texto(),
             {QStringLiteral("POSICION ACTUAL A LAS 12:34:56 DEL DIA 05/03/2024"), QStringLiteral("CAMBIOS D'LEÓN"),
              dolar, QStringLiteral("30.00 516.00 17.2000"), modulo, cuentaBancaria, QStringLiteral("Grupo:")});
}

TEST_F(RptResumenTest, ExistenciasSinModulosYElDiaDeOtraFecha)
{
    copiaFormato(QStringLiteral("ExistAll.Rpt"));
    copiaFormato(QStringLiteral("Resumen.Rpt"));
    auto w = ventana();
    w->MuestraReporte(false, 1);
    libera();
    contiene(texto(), {QStringLiteral("EXISTENCIAS A LAS 12:34:56 DEL DIA 05/03/2024"),
                       dolar + QStringLiteral(" 30.00 17.2000 516.00")});
    contiene(texto(), {modulo, cuentaBancaria}, false);

    // Asked for a date: the day's own title, without the time.
    auto p = ventana(QDate(2024, 3, 6));
    p->show();
    p->edFecha->setText(QStringLiteral("05/03/2024"));
    p->btImprimirClick();
    contiene(texto(), {QStringLiteral("POSICION DEL DIA 05/03/2024"), QStringLiteral("30.00 516.00 17.2000")});
    contiene(texto(), {QStringLiteral("A LAS")}, false);
    delete p;
}

// A date whose previous working day is open is refused before anything is built; another
// computer's totals table prints nothing.
TEST_F(RptResumenTest, ElCierreAnteriorYUnaTablaOcupada)
{
    copiaFormato(QStringLiteral("Resumen.Rpt"));
    auto w = ventana(QDate(2024, 3, 7));
    w->show();
    w->edFecha->setText(QStringLiteral("07/03/2024"));
    w->btImprimirClick();
    EXPECT_EQ(dialogos.mensajes(), QStringList{QStringLiteral("No es posible mostrar la información porque\rno ha "
                                                              "efectuado el cierre del día anterior (06/03/2024).")});
    EXPECT_EQ(cuenta(QStringLiteral("tTempPosicion")), 0);

    db::ExclusiveLease otra(dm->dbMain(), QStringLiteral("tTempPosicion"), QStringLiteral("CAJA2"));
    ASSERT_TRUE(otra.acquire());
    w->edFecha->setText(QStringLiteral("05/03/2024"));
    w->btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), DataMain::MensajeTablaOcupada);
    EXPECT_FALSE(QFile::exists(pdf));
    otra.release();
    // The totals routine's own refusal when the operations' table is the busy one.
    db::ExclusiveLease movtos(dm->dbMain(), QStringLiteral("tTempMovtos"), QStringLiteral("CAJA2"));
    ASSERT_TRUE(movtos.acquire());
    w->btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().size(), 3);
    EXPECT_FALSE(QFile::exists(pdf));
    delete w;
}

} // namespace
