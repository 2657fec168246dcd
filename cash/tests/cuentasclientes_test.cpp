// The customers' current accounts: the two movements an entry writes and how they point at
// each other, the refusals of an entry, the write that leaves nothing when it fails, the
// cancellation of the entry with both movements, and the window that records them.

#include "efectivo_fixture.h"

#include "cash/cuentasclientes.h"
#include "cash/cyacltes.h"
#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "core/db/transaction.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTableView>
#include <QThread>

#include <thread>

namespace {

using namespace efectivotest;
using CuentasClientes::Entrada;

constexpr int kGrupo = 7;

class CuentasClientesTest : public EfectivoTest
{
protected:
    void SetUp() override
    {
        EfectivoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        cliente(QStringLiteral("00000101"), QStringLiteral("ANA"), QStringLiteral("RUIZ"), QStringLiteral("SOTO"));
        dm->dbMain().exec(QStringLiteral("UPDATE tCliente SET NumeroDivisa = ?, Ident = ? WHERE ClaveCliente = ?"),
                          {kGrupo, QStringLiteral("ID101"), QStringLiteral("00000101")});
    }

    CuentasClientes::Cliente ana() { return *CuentasClientes::LeeCliente(*dm, QStringLiteral("00000101")); }
    Entrada entrada(const QString &tipo, double cantidad, const QDate &fecha = kOperacion)
    {
        Entrada e;
        e.claveCliente = QStringLiteral("00000101");
        e.tipo = tipo;
        e.cantidad = cantidad;
        e.fecha = fecha;
        e.concepto = QStringLiteral("PRESTAMO");
        return e;
    }
    struct Movimiento
    {
        int divisa = -1;
        double cantidad = 0;
        bool afectaCaja = false, sistema = false, esCompl = false, cancelado = false;
        int folioCompl = -1;
        QString tipoCompl, motivo, concepto;
    };
    std::optional<Movimiento> movimiento(const QString &tipo, int folio)
    {
        std::optional<Movimiento> m;
        dm->dbMain().forEach(
            QStringLiteral("SELECT NumeroDivisa, Cantidad, AfectaCaja, Sistema, EsCompl, FolioCompl, TipoCompl, "
                           "Cancelado, MotCancel, Concepto FROM tMovtos WHERE NumEmp = 1 AND Tipo = ? AND Folio = ?"),
            {tipo, folio}, [&](const QSqlQuery &q) {
                m = Movimiento{q.value(0).toInt(),    q.value(1).toDouble(), q.value(2).toBool(), q.value(3).toBool(),
                               q.value(4).toBool(),   q.value(7).toBool(),   q.value(5).toInt(),  q.value(6).toString(),
                               q.value(8).toString(), q.value(9).toString()};
            });
        return m;
    }
    // An entry another window wrote, of `folio` for company `empresa`.
    void entradaGuardada(int folio, int empresa = 1, bool sistema = false)
    {
        inserta(QStringLiteral("tIngEgrCltes"), {{"NumEmp", empresa},
                                                 {"ClaveCliente", "00000101"},
                                                 {"Folio", folio},
                                                 {"Tipo", "E"},
                                                 {"Fecha", kOperacion},
                                                 {"Cantidad", 10.0},
                                                 {"Cotizacion", 1.0},
                                                 {"Sistema", sistema},
                                                 {"Cancelado", false},
                                                 {"Aplicado", true},
                                                 {"FecAplica", kOperacion},
                                                 {"Procesado", false}});
    }
    // Makes the insert of an entry fail, on either backend.
    void rehusaEntradas()
    {
        if (esPostgres()) {
            dm->dbMain().exec(QStringLiteral(
                "CREATE OR REPLACE FUNCTION rehusa_entrada() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                "'rehusado'; END $$ LANGUAGE plpgsql"));
            dm->dbMain().exec(QStringLiteral("CREATE TRIGGER rehusa BEFORE INSERT ON tIngEgrCltes FOR EACH ROW "
                                             "EXECUTE FUNCTION rehusa_entrada()"));
        } else {
            dm->dbMain().exec(QStringLiteral("CREATE TRIGGER rehusa BEFORE INSERT ON tIngEgrCltes BEGIN SELECT "
                                             "RAISE(ABORT, 'rehusado'); END"));
        }
    }
};

TEST_F(CuentasClientesTest, UnAbonoYUnCargoMuevenLaCajaYSuContrapartidaEnlazadas)
{
    // The folio follows the company's highest, not another company's.
    entradaGuardada(41);
    entradaGuardada(99, 2);
    struct Caso
    {
        const char *tipo, *caja, *cuenta;
        int folio;
    };
    for (const Caso &c : {Caso{"I", "I", "E", 42}, Caso{"E", "E", "I", 43}}) {
        SCOPED_TRACE(c.tipo);
        Entrada e = entrada(QString::fromLatin1(c.tipo), 500);
        ASSERT_TRUE(CuentasClientes::Aplica(*dm, e, ana(), QTime(11, 0)));
        EXPECT_EQ(e.folio, c.folio);
        EXPECT_EQ(e.tipoMovto, QString::fromLatin1(c.caja));
        const auto caja = movimiento(QString::fromLatin1(c.caja), e.folMovto);
        ASSERT_TRUE(caja);
        EXPECT_EQ(caja->divisa, 0);
        EXPECT_DOUBLE_EQ(caja->cantidad, 500.0);
        EXPECT_TRUE(caja->afectaCaja);
        EXPECT_TRUE(caja->sistema);
        EXPECT_FALSE(caja->esCompl);
        EXPECT_EQ(caja->tipoCompl, QString::fromLatin1(c.cuenta));
        EXPECT_EQ(caja->concepto, u"Usuarios Diversos");
        const auto cuenta = movimiento(caja->tipoCompl, caja->folioCompl);
        ASSERT_TRUE(cuenta);
        EXPECT_EQ(cuenta->divisa, kGrupo);
        EXPECT_FALSE(cuenta->afectaCaja);
        EXPECT_FALSE(cuenta->sistema);
        EXPECT_TRUE(cuenta->esCompl);
        EXPECT_EQ(cuenta->tipoCompl, QString::fromLatin1(c.caja));
        EXPECT_EQ(cuenta->folioCompl, e.folMovto);
        const auto leida = CuentasClientes::Lee(*dm, e.folio);
        ASSERT_TRUE(leida);
        EXPECT_TRUE(leida->aplicado);
        EXPECT_EQ(leida->folMovto, e.folMovto);
    }
    EXPECT_EQ(cuenta(QStringLiteral("tCliente"), QStringLiteral("ClaveCliente = ? AND IncEnEdoCta = ?"),
                     {QStringLiteral("00000101"), true}),
              1);
}

TEST_F(CuentasClientesTest, LasFechasYElMesCerradoDelUsuarioSeRehusan)
{
    CuentasClientes::Cliente c = ana();
    struct Caso
    {
        QDate fecha;
        double cantidad;
        int mes;
        const char *texto;
        bool aviso;
    };
    const QString cerrado = QStringLiteral("No es posible registrar Información en un día ya cerrado.");
    for (const Caso &k :
         {Caso{kOperacion, 0, 0, "La Cantidad debe ser Mayor que Cero.", false},
          Caso{kCierre, 10, 0, "No es posible registrar Información en un día ya cerrado.", true},
          Caso{kOperacion, 10, 3, "No es posible registrar Información en un período ya cerrado.", true},
          Caso{kOperacion, 10, 2, "", true}}) {
        c.yearUltCierre = k.mes ? 2024 : 0;
        c.mesUltCierre = k.mes;
        const auto r = CuentasClientes::RechazoAplicar(*dm, entrada(QStringLiteral("I"), k.cantidad, k.fecha), c);
        EXPECT_EQ(r.texto, QString::fromUtf8(k.texto));
        if (!r.vacio()) {
            EXPECT_EQ(r.aviso, k.aviso) << k.texto;
        }
    }
}

TEST_F(CuentasClientesTest, UnaFallaTrasElSegundoMovimientoNoDejaNingunaFila)
{
    rehusaEntradas();
    Entrada e = entrada(QStringLiteral("I"), 500);
    EXPECT_FALSE(CuentasClientes::Aplica(*dm, e, ana(), QTime(11, 0)));
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tIngEgrCltes")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tCliente"), QStringLiteral("IncEnEdoCta = ?"), {true}), 0);
    EXPECT_EQ(e.folio, 0);
}

TEST_F(CuentasClientesTest, DosComputadorasALaVezTomanFoliosDistintos)
{
    // Another computer holds its entry of folio 1 uncommitted while this one applies.
    QSemaphore escrita;
    const db::ConnectionSpec spec = dm->dbMain().spec();
    std::thread otra([&] {
        db::Database c = db::Database::open(QStringLiteral("otraComputadora"), spec);
        {
            db::Transaction t(c);
            c.exec(QStringLiteral("INSERT INTO tIngEgrCltes (NumEmp, ClaveCliente, Folio, Tipo, Fecha, Cantidad, "
                                  "Cotizacion, Aplicado, Cancelado, Procesado, Sistema) VALUES (1, ?, 1, 'E', ?, 5, "
                                  "1, ?, ?, ?, ?)"),
                   {QStringLiteral("00000101"), db::toStorageUntyped(kOperacion), true, false, false, false});
            escrita.release();
            QThread::msleep(700);
            t.commit();
        }
        db::Database::close(QStringLiteral("otraComputadora"));
    });
    escrita.acquire();
    Entrada e = entrada(QStringLiteral("I"), 500);
    const bool aplicada = CuentasClientes::Aplica(*dm, e, ana(), QTime(11, 0));
    otra.join();
    ASSERT_TRUE(aplicada);
    EXPECT_EQ(e.folio, 2);
    EXPECT_EQ(cuenta(QStringLiteral("tIngEgrCltes")), 2);
}

TEST_F(CuentasClientesTest, CancelarPideElMotivoYCancelaAmbosMovimientos)
{
    Entrada e = entrada(QStringLiteral("E"), 250);
    ASSERT_TRUE(CuentasClientes::Aplica(*dm, e, ana(), QTime(11, 0)));
    entradaGuardada(77, 1, true);
    TfrmCyACltes w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.preguntas = preguntas();
    motivoTecleado = QStringLiteral("ERROR DE CAPTURA");
    w.show();
    ASSERT_EQ(w.grid->model()->rowCount(), 2);
    // The till's entry is the system's.
    w.grid->setCurrentIndex(w.grid->model()->index(1, 0));
    EXPECT_EQ(w.lbStatus->text(), u"APLICADO - SISTEMA");
    w.btCancelarClick();
    EXPECT_EQ(dialogos.mensajes().last(), u"No es posible cancelar una Operación\rgenerada por el Sistema.");
    EXPECT_TRUE(preguntado.isEmpty());

    w.grid->setCurrentIndex(w.grid->model()->index(0, 0));
    w.btCancelarClick();
    EXPECT_EQ(preguntado, QStringList{QStringLiteral("motivo")});
    EXPECT_EQ(dialogos.mensajes().last(), u"La Operación se Canceló correctamente.");
    EXPECT_EQ(w.lbStatus->text(), u"CANCELADO");
    const auto caja = movimiento(e.tipoMovto, e.folMovto);
    ASSERT_TRUE(caja);
    const auto cuenta = movimiento(caja->tipoCompl, caja->folioCompl);
    ASSERT_TRUE(cuenta);
    for (const auto &m : {*caja, *cuenta}) {
        EXPECT_TRUE(m.cancelado);
        EXPECT_EQ(m.motivo, u"ERROR DE CAPTURA");
    }
}

TEST_F(CuentasClientesTest, LaVentanaAplicaUnAbonoConSuPreguntaYUnCajeroSinAutorizacionNo)
{
    TfrmCyACltes w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.preguntas = preguntas();
    w.show();
    ASSERT_TRUE(w.cliente());
    EXPECT_EQ(w.cliente()->clave, u"00000101");
    EXPECT_EQ(w.grid->model()->rowCount(), 0);
    // The first customer of the catalogue is asked about.
    dialogos.esperaConfirma(true, QStringLiteral("primer\rUsuario del Catálogo: (ID101) ANA RUIZ SOTO."));
    w.btNuevoClick();
    ASSERT_TRUE(w.nueva());
    EXPECT_EQ(w.lbStatus->text(), u"PENDIENTE");
    w.optAbono->setChecked(true);
    w.edCantidad->setText(QStringLiteral("500"));
    w.edObservaciones->setText(QStringLiteral("anticipo"));
    w.edFecha->setText(kOperacion.toString(QStringLiteral("dd/MM/yyyy")));
    if (qEnvironmentVariableIsSet("TAVRIN_CAPTURA"))
        w.grab().save(qEnvironmentVariable("TAVRIN_CAPTURA"));

    // A cashier who must be authorized and is not stays with the entry pending.
    dm->NivelEmpActual = 2;
    dm->Pref.AutorESCaj = 1;
    autorizacion = Autorizacion{false, -1, {}};
    EXPECT_FALSE(w.btActualizaClick());
    EXPECT_TRUE(w.nueva());
    EXPECT_TRUE(w.btActualiza->isEnabled());
    EXPECT_EQ(cuenta(QStringLiteral("tIngEgrCltes")), 0);

    autorizacion = Autorizacion{true, 1, {}};
    ASSERT_TRUE(w.btActualizaClick());
    EXPECT_EQ(dialogos.mensajes().last(), u"La Operación se Aplicó correctamente.");
    EXPECT_EQ(w.lbStatus->text(), u"APLICADO");
    ASSERT_EQ(w.grid->model()->rowCount(), 1);
    EXPECT_EQ(w.grid->model()->index(0, 1).data().toString(), u"Abono A Cltes. Diversos");
    const auto e = w.actual();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->concepto, u"ANTICIPO");
    EXPECT_EQ(e->folio, 1);
    dialogos.verifica();
}

TEST_F(CuentasClientesTest, SinUsuariosLaVentanaLoDiceYNoAbre)
{
    dm->dbMain().exec(QStringLiteral("DELETE FROM tCliente WHERE ClaveCliente <> ?"),
                      {CuentasClientes::kPublicoGeneral});
    TfrmCyACltes w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_FALSE(w.Abre());
    EXPECT_EQ(dialogos.mensajes().last(), u"No existen Usuarios para utilizar esta opción.");
}

} // namespace
