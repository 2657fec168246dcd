#include "caja_fixture.h"
#include "compliance/servicioscumplimiento.h"
#include "core/db/dataset.h"
#include "core/recibos.h"
#include "till/capturacompra.h"
#include "till/grabaoperacion.h"
#include "till/registracompra.h"

#include <QScopeGuard>

namespace {

const QDate kLunes(2024, 3, 11);

class Recibos : public DataMain::ImpresionRecibos
{
public:
    QStringList impresos;
    int ImprimeRecibo(TdmMain &, int folio, const QString &tipo, const QString &, bool nueva, bool, bool) override
    {
        impresos << QStringLiteral("%1|%2|%3").arg(tipo).arg(folio).arg(int(nueva));
        return 1;
    }
    bool ImprimeReciboTexto(TdmMain &, const QString &, const QString &, const RCR_DatosMovto &) override
    {
        return true;
    }
};

// The compliance's writers, one of them made to fail on demand.
class Cumplimiento : public ServiciosCumplimiento
{
public:
    bool fallaAlerta = false;
    QStringList correos;
    int InsertaAlertaOperacion(TdmMain &dm, const AlertaOperacion &a) override
    {
        if (fallaAlerta)
            throw db::DbError(db::DbErrorKind::Other, QStringLiteral("falla forzada"), QStringLiteral("tRelevan"));
        return ServiciosCumplimiento::InsertaAlertaOperacion(dm, a);
    }
    void EnviaAvisoAlerta(TdmMain &, const QString &, int noRelevan, const QString &, const QString &) override
    {
        correos << QString::number(noRelevan);
    }
    void EnviaAvisoAutorizacion(TdmMain &, const QString &tipo, double, const QString &, const QString &clave,
                                const QString &, const QString &autorizo) override
    {
        correos << tipo + u'|' + clave + u'|' + autorizo;
    }
};

class RegistraCompraTest : public cajatest::CajaTest
{
protected:
    void SetUp() override
    {
        CajaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET TipCambOfic = 17, CotizCompra = 17.5, LimMinimo = 1000, "
                                         "LimRelevant = 7500 WHERE NumeroDivisa = 1"));
        dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET DiasSemNo = '1000000' WHERE NumEmp = 1"));
        dm->FechaUltCierre = kLunes.addDays(-3);
        dm->FechaTrabajo = kLunes;
        DataMain::instalaImpresionRecibos(&recibos);
        ServiciosPLD::instala(&pld);
        captura = std::make_unique<CapturaCompra>(*dm);
        ASSERT_EQ(captura->abre(), CapturaCompra::Apertura::Lista);
        captura->abreMovimientos();
    }
    void TearDown() override
    {
        GrabaOperacion::trasRenglon = nullptr;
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
    GrabaOperacion::Resultado graba(const DatosGrabacion &datos)
    {
        CapturaCompra &c = *captura;
        const GrabaOperacion::Renglon r{c.movtos(), [&c] { c.posteaGrabacion(); }, [&c] { c.confirmaGrabacion(); },
                                        [&c](const QVariantMap &v) { c.restauraGrabacion(v); }};
        return GrabaOperacion::Graba(*dm, TextosOperacion::compra(), r, datos);
    }
    QString ultimo() const { return dialogos.mensajes().isEmpty() ? QString() : dialogos.mensajes().last(); }

    Recibos recibos;
    Cumplimiento pld;
    PreguntasCaja preguntas;
    std::unique_ptr<CapturaCompra> captura;
};

} // namespace

TEST_F(RegistraCompraTest, ElPublicoEnGeneralSeGrabaConElFolioSiguienteDeTodasLasEmpresasImpresoYSellado)
{
    registra(cajatest::operacion({{"Folio", 5}}));
    registra(cajatest::operacion({{"Folio", 11}, {"NumEmp", 2}}));
    registra(cajatest::operacion({{"Folio", 8}}), QStringLiteral("tProces"));
    nueva(100);
    const ValidaCompra::Resultado r = RegistraCompra(*dm, *captura, preguntas).registra();
    EXPECT_EQ(r.fin, ValidaCompra::Fin::Impresa);
    const db::Database bd = dm->dbMain();
    ASSERT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Folio = 12 AND NumEmp = 1 AND Tipo = 'C'")), 1);
    const QTime hora = captura->movtos().time(QStringLiteral("Hora"));
    EXPECT_EQ(bd.scalar(QStringLiteral("SELECT ImporteCaptura FROM tMovtos WHERE Folio = 12")).toDouble(), 1750.0);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Folio = 12 AND Impreso = ? AND ClaveCliente = ?"),
                     {true, QStringLiteral("10000000")}),
              1);
    EXPECT_EQ(bd.scalar(QStringLiteral("SELECT ClaveConcepto FROM tMovtos WHERE Folio = 12")).toString(),
              bd.scalar(QStringLiteral("SELECT g.ClaveConcepto FROM tGrupos g JOIN tDivisas d ON d.ClaveGrupo = "
                                       "g.ClaveGrupo WHERE d.NumeroDivisa = 1"))
                  .toString());
    EXPECT_EQ(bd.scalar(QStringLiteral("SELECT FolCen FROM tMovtos WHERE Folio = 12")).toInt(),
              dm->CalculaSello(12, QStringLiteral("10000000"), 100, 17.5, kLunes, hora));
    EXPECT_EQ(recibos.impresos, QStringList{QStringLiteral("C|12|1")});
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
    datos.alertas = {AlertaDeOperacion::fila(QStringLiteral("R"), 1, false, QStringLiteral("RELEVANTE")),
                     AlertaDeOperacion::fila(QStringLiteral("I"), 6, false, QStringLiteral("RIESGO"))};
    const qint64 perfiles = cuenta(QStringLiteral("tPerfilCltes"));
    struct Caso
    {
        const char *nombre;
        std::function<void()> falla;
    };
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
        EXPECT_TRUE(captura->insertando());
        EXPECT_FALSE(captura->movtos().boolean(QStringLiteral("Impreso")));
        EXPECT_EQ(captura->movtos().number(QStringLiteral("Cantidad")), 8000);
        EXPECT_TRUE(recibos.impresos.isEmpty());
        EXPECT_TRUE(pld.correos.isEmpty());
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
    EXPECT_EQ(pld.correos, (QStringList{QStringLiteral("C|00000042|SUPER"), QString::number(r.alertas[1])}));
}
