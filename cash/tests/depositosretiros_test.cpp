// Deposits to and withdrawals from cheque accounts: the complement each option writes, the
// rate the stock gives, the refusals, the cancellation of both rows and the write that
// leaves nothing behind when it fails.

#include "efectivo_fixture.h"

#include "cash/campofecha.h"
#include "cash/cuentas.h"
#include "cash/cyactas.h"
#include "cash/depositosretiros.h"
#include "cash/movtoscaja.h"
#include "core/datamain.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

using namespace efectivotest;
using DepositosRetiros::Operacion;
using DepositosRetiros::Resultado;

const QString kConcepto = QStringLiteral("20002");

class DepositosRetirosTest : public EfectivoTest
{
protected:
    void SetUp() override
    {
        EfectivoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        inserta(QStringLiteral("tConcep"), {{"ClaveConcepto", kConcepto},
                                            {"Concepto", QStringLiteral("PAGO A PROVEEDOR")},
                                            {"Directo", false},
                                            {"Resultados", false}});
        pesos = cuentaNueva(QStringLiteral("111"), QStringLiteral("1003"));
        pesos2 = cuentaNueva(QStringLiteral("222"), QStringLiteral("1003"));
        dolares = cuentaNueva(QStringLiteral("333"), QStringLiteral("1004"));
    }

    int cuentaNueva(const QString &numero, const QString &grupo)
    {
        CuentasCheques::Cuenta c{numero, 1, numero, grupo};
        return CuentasCheques::Alta(*dm, c);
    }
    Operacion operacion(const QString &tipo, int divisa, double cantidad, const QString &forma = QStringLiteral("F"))
    {
        Operacion op;
        op.tipo = tipo;
        op.divisa = divisa;
        op.claveGrupo = divisa == dolares ? QStringLiteral("1004") : QStringLiteral("1003");
        op.divisaRel = DepositosRetiros::DivisaBase(op.claveGrupo);
        op.numeroBanco = 1;
        op.cantidad = cantidad;
        op.fecha = kOperacion;
        op.hora = QTime(10, 0);
        op.claveConcepto = kConcepto;
        op.forma = forma;
        return op;
    }
    QVariantList fila(const QString &tipo, int folio, const QString &columnas)
    {
        QVariantList r;
        dm->dbMain().forEach(
            QStringLiteral("SELECT %1 FROM tMovtos WHERE NumEmp = 1 AND Tipo = ? AND Folio = ?").arg(columnas),
            {tipo, folio}, [&](const QSqlQuery &q) {
                for (int i = 0; i <= int(columnas.count(u',')); ++i)
                    r << q.value(i);
            });
        return r;
    }

    int pesos = 0, pesos2 = 0, dolares = 0;
};

TEST_F(DepositosRetirosTest, RetiroAEfectivoEntraALaCajaEnPesos)
{
    Operacion op = operacion(QStringLiteral("E"), pesos, 500);
    ASSERT_EQ(DepositosRetiros::Aplica(*dm, op), Resultado::Aplicada);
    EXPECT_EQ(op.tipoCompl, u"I");
    const QVariantList cuenta = fila(QStringLiteral("E"), op.folio,
                                     QStringLiteral("FolioCompl, TipoCompl, FormaCompl, "
                                                    "NumeroDivisa, Cotizacion, Sistema"));
    ASSERT_EQ(cuenta.size(), 6);
    EXPECT_EQ(cuenta[0].toInt(), op.folioCompl);
    EXPECT_EQ(cuenta[1].toString(), u"I");
    EXPECT_EQ(cuenta[2].toString(), u"F");
    EXPECT_EQ(cuenta[3].toInt(), pesos);
    EXPECT_EQ(cuenta[4].toDouble(), 1.0);
    EXPECT_FALSE(cuenta[5].toBool());
    const QVariantList complemento = fila(QStringLiteral("I"), op.folioCompl,
                                          QStringLiteral("NumeroDivisa, Cantidad, AfectaCaja, Sistema, FormaCompl, "
                                                         "NumeroBanco, Concepto"));
    ASSERT_EQ(complemento.size(), 7);
    EXPECT_EQ(complemento[0].toInt(), 0);
    EXPECT_EQ(complemento[1].toDouble(), 500.0);
    EXPECT_TRUE(complemento[2].toBool());
    EXPECT_TRUE(complemento[3].toBool());
    EXPECT_EQ(complemento[4].toString(), u"F");
    EXPECT_EQ(complemento[5].toInt(), -1);
    EXPECT_FALSE(complemento[6].toString().isEmpty());
}

TEST_F(DepositosRetirosTest, DepositoDiversoValuaElComplementoEnPesos)
{
    Operacion op = operacion(QStringLiteral("I"), dolares, 100.55, QStringLiteral("P"));
    op.cotizacion = 18.40;
    ASSERT_EQ(DepositosRetiros::Aplica(*dm, op), Resultado::Aplicada);
    EXPECT_EQ(op.tipoCompl, u"I");
    const QVariantList complemento = fila(QStringLiteral("I"), op.folioCompl,
                                          QStringLiteral("NumeroDivisa, Cantidad, Cotizacion, Sistema, AfectaCaja"));
    ASSERT_EQ(complemento.size(), 5);
    EXPECT_EQ(complemento[0].toInt(), 0);
    EXPECT_DOUBLE_EQ(complemento[1].toDouble(), 1850.12);
    EXPECT_EQ(complemento[2].toDouble(), 1.0);
    EXPECT_FALSE(complemento[3].toBool());
    EXPECT_FALSE(complemento[4].toBool());
    EXPECT_DOUBLE_EQ(fila(QStringLiteral("I"), op.folio, QStringLiteral("Cotizacion")).value(0).toDouble(), 18.40);
}

TEST_F(DepositosRetirosTest, ElRetiroTomaLaCotizacionDeSusLotesOSeRehusa)
{
    compra(1, dolares, 100, 17.0, kInicio, QTime(9, 0));
    compra(2, dolares, 100, 18.0, kInicio, QTime(10, 0));
    compra(3, dolares, 100, 19.5, kInicio, QTime(11, 0));
    Operacion op = operacion(QStringLiteral("E"), dolares, 250);
    ASSERT_EQ(DepositosRetiros::Aplica(*dm, op), Resultado::Aplicada);
    EXPECT_DOUBLE_EQ(op.cotizacion, (100 * 17.0 + 100 * 18.0 + 50 * 19.5) / 250);
    // Only 50 remain; a peso account is not tested.
    Operacion mas = operacion(QStringLiteral("E"), dolares, 60);
    EXPECT_EQ(DepositosRetiros::Aplica(*dm, mas), Resultado::SinExistencias);
    EXPECT_TRUE(DepositosRetiros::Mensaje(Resultado::SinExistencias).startsWith(u"No hay suficientes Existencias"));
    Operacion sinFondos = operacion(QStringLiteral("E"), pesos, 1e6);
    EXPECT_EQ(DepositosRetiros::Aplica(*dm, sinFondos), Resultado::Aplicada);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("NumeroDivisa = ?"), {dolares}), 4);
}

TEST_F(DepositosRetirosTest, LasOpcionesYElConceptoDeResultados)
{
    Operacion sinCuenta = operacion(QStringLiteral("I"), pesos, 10, QStringLiteral("B"));
    EXPECT_EQ(DepositosRetiros::Aplica(*dm, sinCuenta), Resultado::FaltaCuentaCompl);
    Operacion sinDivisa = operacion(QStringLiteral("I"), pesos, 10);
    sinDivisa.divisaRel = -1;
    EXPECT_EQ(DepositosRetiros::Aplica(*dm, sinDivisa), Resultado::FaltaDivisaRel);
    Operacion resultados = operacion(QStringLiteral("E"), pesos, 10);
    resultados.claveConcepto = QStringLiteral("10023");
    EXPECT_EQ(DepositosRetiros::Aplica(*dm, resultados), Resultado::ConceptoResultados);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
}

TEST_F(DepositosRetirosTest, CancelarUnTraspasoCancelaAmbasYSuComplementoNoSeCancelaSolo)
{
    Operacion op = operacion(QStringLiteral("E"), pesos, 300, QStringLiteral("B"));
    op.divisaComplemento = pesos2;
    ASSERT_EQ(DepositosRetiros::Aplica(*dm, op), Resultado::Aplicada);
    const auto complemento = DepositosRetiros::Lee(*dm, op.tipoCompl, op.folioCompl);
    ASSERT_TRUE(complemento);
    EXPECT_EQ(complemento->divisa, pesos2);
    EXPECT_TRUE(complemento->sistema);
    MovtosCaja::Movimiento m;
    m.fecha = complemento->fecha;
    m.sistema = complemento->sistema;
    EXPECT_EQ(MovtosCaja::RechazoCancelacion(*dm, m),
              u"No es posible cancelar una Operación\rgenerada por el Sistema.");

    const auto leida = DepositosRetiros::Lee(*dm, QStringLiteral("E"), op.folio);
    ASSERT_TRUE(leida);
    DepositosRetiros::Cancela(*dm, *leida, QStringLiteral("ERROR DE CAPTURA"));
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Cancelado = ? AND MotCancel = ?"),
                     {true, QStringLiteral("ERROR DE CAPTURA")}),
              2);
}

TEST_F(DepositosRetirosTest, UnaFallaAlGrabarLaCuentaNoDejaNingunaFila)
{
    if (esPostgres())
        GTEST_SKIP() << "the refusing trigger is written for SQLite";
    dm->dbMain().exec(QStringLiteral("CREATE TRIGGER rehusa BEFORE INSERT ON tMovtos WHEN NEW.Tipo = 'E' BEGIN "
                                     "SELECT RAISE(ABORT, 'rehusado'); END"));
    Operacion op = operacion(QStringLiteral("E"), pesos, 200);
    EXPECT_EQ(DepositosRetiros::Aplica(*dm, op), Resultado::FallaComplemento);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
    // The next one draws folio 1 again: nothing was left behind.
    dm->dbMain().exec(QStringLiteral("DROP TRIGGER rehusa"));
    ASSERT_EQ(DepositosRetiros::Aplica(*dm, op), Resultado::Aplicada);
    EXPECT_EQ(op.folioCompl, 1);
}

TEST_F(DepositosRetirosTest, LaVentanaAplicaUnRetiroYBuscaElFolioDelTipoElegido)
{
    fechas(kInicio, kCierre);
    for (int folio : {14, 15}) {
        registra({{"Folio", folio},
                  {"Tipo", "I"},
                  {"NumeroDivisa", pesos},
                  {"Cantidad", 10.0 * folio},
                  {"Cotizacion", 1.0},
                  {"Fecha", kOperacion},
                  {"Hora", QTime(9, 0)}});
        registra({{"Folio", folio},
                  {"Tipo", "E"},
                  {"NumeroDivisa", pesos},
                  {"Cantidad", 1.0 * folio},
                  {"Cotizacion", 1.0},
                  {"Fecha", kOperacion},
                  {"Hora", QTime(9, 0)}});
    }
    dm->NivelEmpActual = 0;
    TfrmCyACtas w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.preguntas = preguntas();
    w.show();
    w.edFolio->setText(QStringLiteral("15"));
    w.optDeposito->setChecked(true);
    w.btBuscarFolioClick();
    const auto hallada = w.actual();
    ASSERT_TRUE(hallada);
    EXPECT_EQ(hallada->tipo, u"I");
    EXPECT_EQ(hallada->folio, 15);

    w.btNuevoClick();
    EXPECT_EQ(w.lbEstado->text(), u"NUEVA");
    ASSERT_TRUE(elige(w.cbCuenta, pesos));
    ASSERT_TRUE(elige(w.cbTipo, QStringLiteral("E")));
    ASSERT_TRUE(elige(w.cbConcepto, kConcepto));
    w.edCantidad->setText(QStringLiteral("40"));
    w.edFecha->setText(kOperacion.toString(QStringLiteral("dd/MM/yyyy")));
    w.edCheque->setText(QStringLiteral("000123"));
    if (qEnvironmentVariableIsSet("TAVRIN_CAPTURA"))
        w.grab().save(qEnvironmentVariable("TAVRIN_CAPTURA"));
    ASSERT_TRUE(w.btAplicarClick());
    const auto op = w.actual();
    ASSERT_TRUE(op);
    EXPECT_EQ(op->tipo, u"E");
    EXPECT_EQ(op->folio, 16);
    EXPECT_EQ(op->numeroCheque, u"000123");
    EXPECT_EQ(w.lbEstado->text(), u"REGISTRADO");
    EXPECT_TRUE(w.optDeposito->isChecked());
    EXPECT_TRUE(w.optCaja->isChecked());
    const auto complemento = DepositosRetiros::Lee(*dm, op->tipoCompl, op->folioCompl);
    ASSERT_TRUE(complemento);
    EXPECT_EQ(complemento->divisa, 0);
}

TEST_F(DepositosRetirosTest, LaRejillaMuestraLaCuentaElTipoYElImporteYElConceptoDelSistema)
{
    registra({{"Folio", 3},
              {"Tipo", "I"},
              {"NumeroDivisa", dolares},
              {"Cantidad", 100.0},
              {"Cotizacion", 18.5},
              {"Fecha", kOperacion},
              {"Hora", QTime(9, 0)},
              {"ClaveConcepto", "10000"},
              {"Concepto", "SALDO INICIAL"},
              {"FormaCompl", "P"}});
    TfrmCyACtas w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.preguntas = preguntas();
    w.show();
    QAbstractItemModel *m = w.grid->model();
    ASSERT_EQ(m->rowCount(), 1);
    QStringList encabezados;
    for (int c = 0; c < m->columnCount(); ++c)
        encabezados << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(encabezados, (QStringList{"Folio", "Cuenta", "Tipo Op.", "Cantidad", "Cotización", "Fecha", "Concepto",
                                        "Importe", "Sistema"}));
    EXPECT_EQ(m->index(0, 1).data().toString(), u"333");
    EXPECT_EQ(m->index(0, 2).data().toString(), u"Depósito");
    EXPECT_DOUBLE_EQ(m->index(0, 7).data(Qt::EditRole).toDouble(), 1850.0);
    w.grid->setCurrentIndex(m->index(0, 0));
    // A system concept is not among the choices: its text shows instead.
    EXPECT_FALSE(w.cbConcepto->isVisible());
    EXPECT_TRUE(w.lbConcepto->isVisible());
    EXPECT_EQ(w.lbConcepto->text(), u"SALDO INICIAL");
    EXPECT_TRUE(w.optDiversos->isChecked());
    EXPECT_FALSE(w.pnDatos->isEnabled());
    if (qEnvironmentVariableIsSet("TAVRIN_CAPTURA"))
        w.grab().save(qEnvironmentVariable("TAVRIN_CAPTURA"));
}

TEST_F(DepositosRetirosTest, EnterSigueElOrdenDeCapturaYLaPersonaSoloCambiaSinOperacionPendiente)
{
    TfrmCyACtas w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.preguntas = preguntas();
    int accesos = 0;
    w.preguntas.acceso = [&](QString &, int &, QString &) {
        ++accesos;
        return false;
    };
    w.preguntas.calendario = [](const QDate &) { return std::optional<QDate>(kOperacion); };
    w.show();
    QApplication::setActiveWindow(&w);
    w.btCambUsuarioClick();
    EXPECT_EQ(accesos, 1);
    w.btNuevoClick();
    ASSERT_TRUE(elige(w.cbCuenta, pesos));
    ASSERT_TRUE(elige(w.cbTipo, QStringLiteral("I")));
    // A peso deposit against cash: the related currency is offered, the rate is not.
    const QList<QWidget *> orden{w.cbCuenta,   w.cbTipo,   w.optCaja,         w.cbDivisaRel,    w.edCantidad,
                                 w.cbConcepto, w.edCheque, w.edObservaciones, w.edBuscaUsuario, w.btAplicar};
    for (qsizetype i = 0; i + 1 < orden.size(); ++i) {
        orden[i]->setFocus();
        QTest::keyClick(orden[i], Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), orden[i + 1]) << orden[i]->objectName().toStdString();
    }
    w.edFecha->clear();
    w.btFecha->click();
    EXPECT_EQ(CampoFecha::Lee(w.edFecha), kOperacion);

    w.btCambUsuarioClick();
    EXPECT_TRUE(dialogos.mensajes().last().endsWith(u"Debe grabar la Operación actual para poder cambiar de Persona."));
    EXPECT_EQ(accesos, 1);
    w.edFolio->setFocus();
    QTest::keyClick(w.edFolio, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.btNuevo);
}

TEST_F(DepositosRetirosTest, LaVentanaSeMaximizaEnPantallasChicas)
{
    EXPECT_TRUE(TfrmCyACtas::Maximiza({1024, 768}));
    EXPECT_TRUE(TfrmCyACtas::Maximiza({1280, 599}));
    EXPECT_FALSE(TfrmCyACtas::Maximiza({1280, 600}));
    EXPECT_FALSE(TfrmCyACtas::Maximiza({1366, 768}));
}

} // namespace

TEST_F(DepositosRetirosTest, UnaFechaRehusadaDiceQueElRegistroSeEliminaYLoDescarta)
{
    fechas(kInicio, kCierre);
    dm->NivelEmpActual = 0;
    TfrmCyACtas w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.preguntas = preguntas();
    w.show();
    const std::pair<QDate, QString> casos[] = {
        {kInicio.addDays(-1), "anterior al Día de Inicio de Operaciones (01/03/2024).\r\rEl registro será eliminado."},
        {kCierre, "No es posible registrar Información en un día ya cerrado,\r\rEl registro será eliminado."},
        {kOperacion.addDays(1), "(Esta Fecha es controlada por el Inicio de Operaciones y el proceso de Cierre del "
                                "Día).\r\rEl registro será eliminado."},
    };
    const auto filas = [this] { return dm->dbMain().scalar(QStringLiteral("SELECT COUNT(*) FROM tMovtos")).toInt(); };
    const int antes = filas();
    for (const auto &[fecha, final] : casos) {
        SCOPED_TRACE(fecha.toString(Qt::ISODate).toStdString());
        w.btNuevoClick();
        ASSERT_TRUE(elige(w.cbCuenta, pesos));
        ASSERT_TRUE(elige(w.cbTipo, QStringLiteral("E")));
        ASSERT_TRUE(elige(w.cbConcepto, kConcepto));
        w.edCantidad->setText(QStringLiteral("40"));
        w.edFecha->setText(fecha.toString(QStringLiteral("dd/MM/yyyy")));
        EXPECT_FALSE(w.btAplicarClick());
        ASSERT_FALSE(dialogos.mensajes().isEmpty());
        EXPECT_TRUE(dialogos.mensajes().last().endsWith(final)) << dialogos.mensajes().last().toStdString();
        EXPECT_NE(w.lbEstado->text(), u"NUEVA");
    }
    EXPECT_EQ(filas(), antes);
}
