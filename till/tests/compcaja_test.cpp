#include "caja_fixture.h"

#include "core/db/dataset.h"
#include "core/listas.h"
#include "till/compcaja.h"
#include "till/renglonoperacion.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// A Sunday the company does not work, and the Monday after it.
const QDate kDomingo(2024, 3, 10);
const QDate kLunes(2024, 3, 11);
// The last day closed: the purchases of the 8th are of a closed day.
const QDate kCierre(2024, 3, 8);

// The screening: the code and reason it is told to give, and the names it was asked about.
class ListasDePrueba : public ServicioListas
{
public:
    int codigo = 0;
    QString motivo;
    QStringList consultas;

    int BuscaEnListas(TdmMain &, const QString &nombre, const QString &paterno, const QString &materno,
                      const QString &rfc, bool, const QString &identificacion, int, const QString &, bool,
                      QString &m) override
    {
        consultas << QStringList{nombre, paterno, materno, rfc, identificacion}.join(u'|');
        m = motivo;
        return codigo;
    }
    int BuscaNombreEnListas(TdmMain &, const QString &, const QString &, const QString &, const QString &,
                            QString &) override
    {
        return 0;
    }
    int BuscaEnListaPSR(TdmMain &, const QString &, QString &) override { return 0; }
    int BuscaEnListaBloqueados(TdmMain &, const QString &, bool, int) override { return 0; }
    int ValidaUsuarioEnListas(TdmMain &, const QString &, const QString &, const QString &, const QString &,
                              const QString &, const QString &, bool, int, bool &) override
    {
        return 0;
    }
    bool EvaluaRiesgoCliente(TdmMain &, const QString &, const QString &, const QString &, const QString &,
                             const QString &, bool, const QString &, bool, bool, bool, QString &, bool &) override
    {
        return false;
    }
    int BuscaAlertasPrevias(TdmMain &, const QString &, QString &) override { return 0; }
};

class CompCajaTest : public cajatest::CajaTest
{
protected:
    void SetUp() override
    {
        CajaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const db::Database base = dm->dbMain();
        base.exec(QStringLiteral("DELETE FROM tDivisas WHERE NumeroDivisa > 1"));
        base.exec(QStringLiteral("UPDATE tDivisas SET TipCambOfic = 17, CotizCompra = 17.5, LimMinimo = 1000, "
                                 "LimRelevant = 7500, ClaveInterna = 'USD' WHERE NumeroDivisa = 1"));
        divisa(2, QStringLiteral("EUROS"), QStringLiteral("EUR"), {{"Simbolo", "EUR"}});
        divisa(5, QStringLiteral("CHEQUES"), QStringLiteral("CHQ"), {{"Pagare", true}, {"DivisaRel", 1}});
        divisa(7, QStringLiteral("ONZA LIBERTAD"), QStringLiteral("ONZ"), {{"EsProducto", true}});
        base.exec(QStringLiteral("UPDATE tEmpresa SET DiasSemNo = '1000000' WHERE NumEmp = 1"));
        dm->FechaUltCierre = kCierre;
        dm->FechaTrabajo = kLunes;
        dm->NivelEmpActual = 2;
        dm->PonServicioListas(&listas);
        cliente(QStringLiteral("00000042"), QStringLiteral("JUAN"), QStringLiteral("PEREZ"), QStringLiteral("LOPEZ"));
        cliente(QStringLiteral("00000043"), QStringLiteral("ANA"), QStringLiteral("RUIZ"));
    }
    void TearDown() override
    {
        ventana.reset();
        if (dm)
            dm->PonServicioListas(nullptr);
        CajaTest::TearDown();
    }
    void divisa(qint64 numero, const QString &nombre, const QString &clave, QVariantMap mas)
    {
        mas.insert({{"NumeroDivisa", numero},
                    {"Divisa", nombre},
                    {"ClaveGrupo", QStringLiteral("1000")},
                    {"ClaveInterna", clave},
                    {"CotizCompra", 20.0},
                    {"CotizVenta", 21.0}});
        inserta(QStringLiteral("tDivisas"), mas);
    }
    // The window shown on the test's Sunday, its dialogs answered by the test.
    TfrmCompCaja &abre()
    {
        ventana = std::make_unique<TfrmCompCaja>();
        TfrmCompCaja &w = *ventana;
        w.hoy = [] { return kDomingo; };
        w.dialogos.pideCotizaciones = [this] { ++pedidas; };
        w.dialogos.buscaUsuario = [this](QWidget *, const QString &texto, int nivel, int &persona) {
            busquedas << texto;
            niveles << nivel;
            persona = 7;
            return elegido;
        };
        w.dialogos.seleccionaRelacionado = [this](const QString &, bool) { return relacionado; };
        w.dialogos.desglose = [this](int divisa, double importe, bool recibiendo, bool nuevo, const QString &,
                                     const QString &) {
            desgloses << QStringLiteral("%1|%2|%3|%4").arg(divisa).arg(importe).arg(int(recibiendo)).arg(int(nuevo));
            return totalDesglose;
        };
        w.dialogos.acceso = [this](QString &clave, int &nivel, QString &nombre) {
            clave = accesoClave;
            nivel = accesoNivel;
            nombre = accesoClave;
            return !accesoClave.isEmpty();
        };
        w.dialogos.pagares = [this](int folio, const QString &tipo, const QString &clave) {
            pagaresAbiertos << QStringLiteral("%1|%2|%3").arg(tipo).arg(folio).arg(clave);
        };
        w.show();
        w.activateWindow();
        QCoreApplication::processEvents();
        if (w.isVisible()) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        }
        return w;
    }
    static void escribe(QLineEdit *e, const QString &texto)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, texto);
    }
    db::Dataset &movtos() { return ventana->captura.movtos(); }
    QString foco() const
    {
        QWidget *w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }

    ListasDePrueba listas;
    std::unique_ptr<TfrmCompCaja> ventana;
    int pedidas = 0;
    QString elegido;
    QString relacionado;
    QStringList busquedas;
    QList<int> niveles;
    QStringList desgloses;
    double totalDesglose = 0;
    QString accesoClave;
    int accesoNivel = -1;
    QStringList pagaresAbiertos;
};

TEST_F(CompCajaTest, SinTipoDeCambioOficialAvisaSeCierraYPideLasCotizacionesDelDia)
{
    dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET TipCambOfic = 0 WHERE NumeroDivisa = 1"));
    TfrmCompCaja &w = abre();
    QTest::qWait(20);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(pedidas, 1);
    ASSERT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_EQ(dialogos.mensajes().first(),
              QStringLiteral("Aviso de Control Interno\r\rNo es posible realizar Operaciones\rporque no se ha "
                             "establecido el Tipo de Cambio Oficial.\r\rPor Disposición Oficial es obligatorio.\r\r"
                             "Además es necesario para calcular Equivalentes y Perfiles."));
}

TEST_F(CompCajaTest, UnaCompraNuevaDeDomingoTomaElLunesYLosValoresDeUnaCompra)
{
    struct Caso
    {
        int nivel;
        int permCambCj;
        bool cotizacionEditable;
    };
    for (const Caso c : {Caso{2, 0, false}, Caso{2, 1, true}, Caso{1, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "nivel " << c.nivel << " PermCambCj " << c.permCambCj);
        dm->NivelEmpActual = c.nivel;
        dm->Pref.PermCambCj = c.permCambCj;
        TfrmCompCaja &w = abre();
        w.btNuevoClick();
        ASSERT_TRUE(w.captura.insertando());
        EXPECT_EQ(movtos().date(QStringLiteral("Fecha")), kLunes);
        EXPECT_EQ(movtos().integer(QStringLiteral("NumeroDivisa")), 1);
        EXPECT_EQ(movtos().text(QStringLiteral("Tipo")), QStringLiteral("C"));
        EXPECT_EQ(movtos().text(QStringLiteral("Concepto")), QStringLiteral(" Compra de Divisa"));
        EXPECT_EQ(movtos().text(QStringLiteral("ClaveCliente")), QStringLiteral("10000000"));
        EXPECT_EQ(movtos().text(QStringLiteral("ClaveEmp")), QStringLiteral("CAJ1"));
        EXPECT_TRUE(movtos().boolean(QStringLiteral("AfectaCaja")));
        EXPECT_FALSE(movtos().boolean(QStringLiteral("Impreso")));
        EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("Cotizacion")), 17.5);
        EXPECT_EQ(w.Estado(), QStringLiteral("NUEVA"));
        EXPECT_EQ(w.edFecha->text(), QStringLiteral("11/03/2024"));
        EXPECT_EQ(w.edCotizacion->isEnabled(), c.cotizacionEditable);
        EXPECT_FALSE(w.btNuevo->isEnabled());
        EXPECT_FALSE(w.btPago->isEnabled());
        EXPECT_EQ(foco(), QStringLiteral("edCantidad"));
        w.btCancelaInsercionClick();
        EXPECT_FALSE(w.captura.insertando());
        EXPECT_TRUE(w.btNuevo->isEnabled());
    }
}

TEST_F(CompCajaTest, CantidadCotizacionEImporteSeSiguenAlCentavo)
{
    dm->Pref.ImpCapComp = 1;
    TfrmCompCaja &w = abre();
    w.btNuevoClick();
    const auto vale = [&](double cantidad, double importe) {
        EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("Cantidad")), cantidad);
        EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("ImporteCaptura")), importe);
    };
    escribe(w.edCantidad, QStringLiteral("100"));
    vale(100, 1750);
    EXPECT_EQ(w.edImporte->text(), QStringLiteral("1,750.00"));
    // An amount typed with no rate leaves no quantity; the rate typed then goes by the quantity.
    escribe(w.edCotizacion, QStringLiteral("0"));
    escribe(w.edImporte, QStringLiteral("1,000"));
    vale(0, 1000);
    escribe(w.edCotizacion, QStringLiteral("18"));
    vale(0, 0);
    escribe(w.edCantidad, QStringLiteral("3"));
    escribe(w.edCotizacion, QStringLiteral("17.125"));
    vale(3, 51.38);
    escribe(w.edImporte, QStringLiteral("100"));
    vale(5.84, 100);
    // Choosing a currency brings its preset rate and a fresh quantity breakdown.
    w.captura.FNuevoDesgCant = false;
    w.cbDivisaClick(w.cbDivisa->findData(2));
    EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("Cotizacion")), 20);
    vale(5.84, 116.8);
    EXPECT_TRUE(w.captura.FNuevoDesgCant);
}

TEST_F(CompCajaTest, LaListaTieneLasComprasDeLosDiasAbiertosYDeUnCajeroSoloLasSuyas)
{
    const QDate abierto = kCierre.addDays(1);
    registra({{"Folio", 1}, {"Fecha", abierto}});
    registra({{"Folio", 2}, {"Fecha", abierto}, {"ClaveEmp", "CAJ2"}});
    registra({{"Folio", 3}, {"Fecha", kCierre}});
    registra({{"Folio", 4}, {"Fecha", abierto}, {"Tipo", "V"}});
    registra({{"Folio", 5}, {"Fecha", abierto}, {"NumEmp", 2}});
    struct Caso
    {
        int nivel;
        QList<int> folios;
    };
    for (const Caso &c : {Caso{2, {1}}, Caso{1, {1, 2}}}) {
        SCOPED_TRACE(testing::Message() << "nivel " << c.nivel);
        dm->NivelEmpActual = c.nivel;
        TfrmCompCaja &w = abre();
        QList<int> folios;
        db::Dataset &m = movtos();
        for (m.first(); !m.eof(); m.next())
            folios << int(m.integer(QStringLiteral("Folio")));
        EXPECT_EQ(folios, c.folios);
        m.last();
        // Another cashier's folio and a closed day's are not found: the row stays.
        for (const char *folio : {"2", "3"}) {
            w.edFolioBusc->setText(QString::fromLatin1(folio));
            w.btBuscarClick();
        }
        EXPECT_EQ(w.txFolio->text(), QString::number(c.folios.last()));
    }
    TfrmCompCaja &w = *ventana;
    w.edFolioBusc->setText(QStringLiteral("1"));
    w.btBuscarClick();
    EXPECT_EQ(w.txFolio->text(), QStringLiteral("1"));
    EXPECT_EQ(w.Estado(), QStringLiteral("IMPRESO"));
    w.edFolioBusc->setText(QStringLiteral("uno"));
    w.btBuscarClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Debe escribir un Número"));
    EXPECT_TRUE(w.edFolioBusc->text().isEmpty());
}

TEST_F(CompCajaTest, SinLaListaSoloLosSupervisoresUsanLaBarraDeFolios)
{
    dm->Pref.ShowListaCV = 0;
    for (const auto &[nivel, usable] : {std::pair{2, false}, std::pair{1, true}}) {
        dm->NivelEmpActual = nivel;
        TfrmCompCaja &w = abre();
        EXPECT_FALSE(w.grdMovtos->isVisible());
        EXPECT_EQ(w.edFolioBusc->isEnabled(), usable) << nivel;
        EXPECT_EQ(w.btBuscar->isEnabled(), usable) << nivel;
        EXPECT_EQ(w.btPrimero->isEnabled(), usable) << nivel;
        EXPECT_TRUE(w.btCerrar->isEnabled());
    }
}

TEST_F(CompCajaTest, LaTablaDelTecladoSaltaLosDestinosOcultosODeshabilitados)
{
    enum Montaje { Divisa1, SinCotizacion, ConImporte, Documento, Producto, ConComision, ComisionEImporte, ConLimite };
    struct Caso
    {
        const char *campo;
        int tecla;
        Qt::KeyboardModifiers mods;
        Montaje montaje;
        const char *destino;
    };
    const Qt::KeyboardModifiers n = Qt::NoModifier, s = Qt::ShiftModifier, k = Qt::KeypadModifier;
    const Caso casos[] = {
        {"cbDivisa", Qt::Key_Return, n, Divisa1, "edCantidad"},
        {"cbDivisa", Qt::Key_Return, s, Divisa1, "edFecha"},
        {"edFecha", Qt::Key_Return, n, Divisa1, "btImprime"},
        {"edCantidad", Qt::Key_Return, n, SinCotizacion, "edCotizacion"},
        {"edCantidad", Qt::Key_Return, n, Divisa1, "edRecibido"},
        {"edCantidad", Qt::Key_Return, n, ConImporte, "edImporte"},
        {"edCantidad", Qt::Key_Return, n, Documento, "edBuscaClte"},
        {"edCantidad", Qt::Key_Return, s, Divisa1, "cbDivisa"},
        {"edCantidad", Qt::Key_Down, n, Divisa1, "edRecibido"},
        {"edCantidad", Qt::Key_Down, n, Documento, "edBuscaClte"},
        {"edCantidad", Qt::Key_Plus, k, Divisa1, "edCotizacion"},
        {"edCantidad", Qt::Key_Up, n, Divisa1, "cbDivisa"},
        {"edCantidad", Qt::Key_Minus, k, Divisa1, "cbDivisa"},
        {"edCotizacion", Qt::Key_Return, n, Divisa1, "edRecibido"},
        {"edCotizacion", Qt::Key_Return, n, ConComision, "edPorcComis"},
        {"edCotizacion", Qt::Key_Return, s, Divisa1, "edCantidad"},
        {"edCotizacion", Qt::Key_Down, n, ConImporte, "edImporte"},
        {"edCotizacion", Qt::Key_Plus, k, Divisa1, "edRecibido"},
        {"edCotizacion", Qt::Key_Up, n, Divisa1, "cbDivisa"},
        {"edImporte", Qt::Key_Return, n, ConImporte, "edRecibido"},
        {"edImporte", Qt::Key_Return, s, ConImporte, "edCantidad"},
        {"edImporte", Qt::Key_Down, n, ConImporte, "edRecibido"},
        {"edImporte", Qt::Key_Plus, k, ConImporte, "edRecibido"},
        {"edImporte", Qt::Key_Minus, k, ConImporte, "edCantidad"},
        {"edRecibido", Qt::Key_Return, n, Divisa1, "btImprime"},
        {"edRecibido", Qt::Key_Return, n, ConLimite, "edBuscaClte"},
        {"edRecibido", Qt::Key_Return, s, Divisa1, "edCantidad"},
        {"edRecibido", Qt::Key_Return, s, ConImporte, "edImporte"},
        {"edRecibido", Qt::Key_Down, n, Divisa1, "btImprime"},
        {"edRecibido", Qt::Key_Plus, k, Divisa1, "edBuscaClte"},
        {"edRecibido", Qt::Key_Up, n, Divisa1, "edCantidad"},
        {"edBuscaClte", Qt::Key_Return, n, Divisa1, "btImprime"},
        {"edBuscaClte", Qt::Key_Return, s, Divisa1, "edRecibido"},
        {"edBuscaClte", Qt::Key_Return, s, Documento, "edCotizacion"},
        {"edBuscaClte", Qt::Key_Down, n, Divisa1, "btImprime"},
        {"edBuscaClte", Qt::Key_Plus, k, Divisa1, "btImprime"},
        {"edBuscaClte", Qt::Key_Up, n, Documento, "edCantidad"},
        {"edNumCheque", Qt::Key_Return, n, Documento, "cbTipoDocto"},
        {"edNumCheque", Qt::Key_Return, s, Documento, "edCantidad"},
        {"edNumCheque", Qt::Key_Down, n, Documento, "edRemitente"},
        {"edNumCheque", Qt::Key_Plus, k, Documento, "edRemitente"},
        {"edNumCheque", Qt::Key_Up, n, Documento, "edCantidad"},
        {"cbTipoDocto", Qt::Key_Return, n, Documento, "edRemitente"},
        {"cbTipoDocto", Qt::Key_Return, s, Documento, "edCantidad"},
        {"edRemitente", Qt::Key_Return, n, Documento, "cbBanco"},
        {"edRemitente", Qt::Key_Return, s, Documento, "edNumCheque"},
        {"edRemitente", Qt::Key_Down, n, Documento, "cbBanco"},
        {"edRemitente", Qt::Key_Minus, k, Documento, "edNumCheque"},
        {"cbBanco", Qt::Key_Return, n, Documento, "edCuenta"},
        {"cbBanco", Qt::Key_Return, s, Documento, "edRemitente"},
        {"edCuenta", Qt::Key_Return, n, Documento, "edBuscaClte"},
        {"edCuenta", Qt::Key_Return, s, Documento, "cbBanco"},
        {"edCuenta", Qt::Key_Plus, k, Documento, "edBuscaClte"},
        {"edCuenta", Qt::Key_Up, n, Documento, "cbBanco"},
        {"edObservaciones", Qt::Key_Return, n, Producto, "btImprime"},
        {"edObservaciones", Qt::Key_Return, s, Producto, "cbDivisa"},
        {"edObservaciones", Qt::Key_Down, n, Producto, "edCantidad"},
        {"edObservaciones", Qt::Key_Up, n, Producto, "cbDivisa"},
        {"edPorcComis", Qt::Key_Return, n, ConComision, "edCantComis"},
        {"edPorcComis", Qt::Key_Return, s, ConComision, "edCotizacion"},
        {"edPorcComis", Qt::Key_Down, n, ConComision, "edCantComis"},
        {"edPorcComis", Qt::Key_Up, n, ComisionEImporte, "edImporte"},
        {"edCantComis", Qt::Key_Return, n, ConComision, "edRecibido"},
        {"edCantComis", Qt::Key_Return, s, ConComision, "edPorcComis"},
        {"edCantComis", Qt::Key_Down, n, ConComision, "edRecibido"},
        {"edCantComis", Qt::Key_Minus, k, ConComision, "edPorcComis"},
        {"btImprime", Qt::Key_Minus, k, Divisa1, "edRecibido"},
        {"btImprime", Qt::Key_Minus, k, Documento, "edBuscaClte"},
    };
    dm->Pref.ImpCapComp = 0;
    TfrmCompCaja &w = abre();
    for (const Caso &c : casos) {
        const QString campo = QString::fromLatin1(c.campo);
        SCOPED_TRACE(testing::Message() << c.campo << " " << QKeySequence(c.tecla | c.mods).toString().toStdString()
                                        << " montaje " << c.montaje);
        w.btCancelaInsercionClick();
        dm->Pref.ImpCapComp = c.montaje == ConImporte || c.montaje == ComisionEImporte ? 1 : 0;
        w.btNuevoClick();
        if (c.montaje == Documento)
            w.cbDivisaClick(w.cbDivisa->findData(5));
        if (c.montaje == Producto)
            w.cbDivisaClick(w.cbDivisa->findData(7));
        if (c.montaje == SinCotizacion)
            w.captura.cambiaCotizacion(0);
        if (c.montaje == ConLimite)
            w.captura.cambiaCantidad(1000);
        w.PonEstado();
        if (c.montaje == ConComision || c.montaje == ComisionEImporte)
            for (QWidget *e : std::initializer_list<QWidget *>{w.edPorcComis, w.edCantComis})
                e->show();
        auto *origen = w.findChild<QWidget *>(campo);
        ASSERT_NE(origen, nullptr);
        origen->setFocus();
        ASSERT_EQ(foco(), campo);
        QTest::keyClick(origen, Qt::Key(c.tecla), c.mods);
        EXPECT_EQ(foco(), QString::fromLatin1(c.destino));
        for (QWidget *e : std::initializer_list<QWidget *>{w.edPorcComis, w.edCantComis})
            e->hide();
    }
}

TEST_F(CompCajaTest, LasTeclasDeImpresionYDeDesgloseLlamanASusAcciones)
{
    TfrmCompCaja &w = abre();
    int registros = 0;
    bool desdeTeclado = false;
    w.registra = [&] {
        ++registros;
        desdeTeclado = w.captura.FImprTeclado;
    };
    w.btNuevoClick();
    QTest::keyClick(w.edCantidad, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(registros, 1);
    EXPECT_TRUE(desdeTeclado);
    EXPECT_FALSE(w.captura.FImprTeclado);
    EXPECT_EQ(foco(), QStringLiteral("btImprime"));
    w.captura.cambiaCotizacion(0);
    w.edCantidad->setFocus();
    QTest::keyClicks(w.edCantidad, QStringLiteral("I"));
    EXPECT_EQ(registros, 1);
    EXPECT_EQ(foco(), QStringLiteral("edCotizacion"));
    EXPECT_EQ(w.edCantidad->text(), QStringLiteral("0.00"));
    QTest::keyClicks(w.edCotizacion, QStringLiteral("d"));
    QTest::keyClicks(w.edCotizacion, QStringLiteral("M"));
    EXPECT_EQ(desgloses, (QStringList{QStringLiteral("1|0|1|1"), QStringLiteral("0|0|0|1")}));
}

TEST_F(CompCajaTest, ElDatasetDeLaVentanaBuscaYCalculaSusCampos)
{
    inserta(QStringLiteral("tCliente"), {{"NumEmp", 1},
                                         {"ClaveCliente", "00000044"},
                                         {"Nombre", "LUIS"},
                                         {"Ident", "IFE123"},
                                         {"ClaveSector", "1000"},
                                         {"ClaveRiesgo", "101"}});
    const QDate abierto = kCierre.addDays(1);
    registra({{"Folio", 1}, {"Fecha", abierto}, {"NumeroDivisa", 2}, {"ClaveCliente", "00000042"},
              {"ClteRel", "00000043"}, {"Recibido", 90.0}});
    registra({{"Folio", 2}, {"Fecha", abierto}, {"ClaveCliente", "00000044"}, {"Recibido", 150.0},
              {"Cotizacion", 17.125}, {"Cantidad", 3.0}});
    auto ds = RenglonOperacion::DatasetVentana(*dm);
    ds->setIndex(QStringLiteral("CalculaKey"));
    ds->open();
    struct Esperado
    {
        QString divisa, monTxt, identYNomb, nomComp, clRel;
        double importe;
        QVariant entregado;
    };
    const Esperado esperados[] = {
        {"EUROS", "EUR", "(00000042) JUAN PEREZ LOPEZ", "JUAN PEREZ LOPEZ", "ANA RUIZ", 1750, -10.0},
        {QStringLiteral("Dólar Americano"), "2", "(IFE123) LUIS", "LUIS", "", 51.38, 147.0},
    };
    ds->first();
    for (const Esperado &e : esperados) {
        SCOPED_TRACE(ds->integer(QStringLiteral("Folio")));
        EXPECT_EQ(ds->text(QStringLiteral("Divisa")), e.divisa);
        EXPECT_EQ(ds->text(QStringLiteral("MonTxt")), e.monTxt);
        EXPECT_EQ(ds->text(QStringLiteral("IdentYNomb")), e.identYNomb);
        EXPECT_EQ(ds->text(QStringLiteral("NomComp")), e.nomComp);
        EXPECT_EQ(ds->text(QStringLiteral("ClRelNomCom")), e.clRel);
        EXPECT_DOUBLE_EQ(ds->number(QStringLiteral("Importe")), e.importe);
        EXPECT_DOUBLE_EQ(ds->number(QStringLiteral("Entregado")), e.entregado.toDouble());
        // A cashier does not see who recorded the row.
        EXPECT_TRUE(ds->text(QStringLiteral("ShowCveEmp")).isEmpty());
        ds->next();
    }
    ds->first();
    ds->next();
    const RenglonOperacion::Relacionados r = RenglonOperacion::LeeRelacionados(*dm, *ds);
    EXPECT_EQ(r.nivelRiesgo, QStringLiteral("Riesgo Medio"));
    EXPECT_EQ(r.sector, QStringLiteral("NO APLICA"));
    dm->NivelEmpActual = 1;
    ds->first();
    EXPECT_EQ(ds->text(QStringLiteral("ShowCveEmp")), QStringLiteral("CAJ1"));
}

TEST_F(CompCajaTest, ElClienteElegidoSeCribaYElPublicoEnGeneralQuedaVacio)
{
    TfrmCompCaja &w = abre();
    w.btNuevoClick();
    // The general public chosen: no screening, the key left empty until the save.
    elegido = QStringLiteral("10000000");
    w.edBuscaClte->setText(QStringLiteral("PUBLICO"));
    w.btClientesClick();
    EXPECT_EQ(busquedas, QStringList{QStringLiteral("PUBLICO")});
    EXPECT_TRUE(movtos().text(QStringLiteral("ClaveCliente")).isEmpty());
    EXPECT_TRUE(listas.consultas.isEmpty());
    // A listed customer: the code and the reason stay with the purchase, the related person too.
    elegido = QStringLiteral("00000042");
    relacionado = QStringLiteral("00000043");
    listas.codigo = 3;
    listas.motivo = QStringLiteral("Lista OFAC");
    w.btClientesClick();
    EXPECT_EQ(listas.consultas, QStringList{QStringLiteral("JUAN|PEREZ|LOPEZ||")});
    EXPECT_EQ(movtos().text(QStringLiteral("ClaveCliente")), QStringLiteral("00000042"));
    EXPECT_EQ(movtos().text(QStringLiteral("ClteRel")), QStringLiteral("00000043"));
    EXPECT_EQ(movtos().text(QStringLiteral("ClRelNomCom")), QStringLiteral("ANA RUIZ"));
    EXPECT_TRUE(w.captura.FEnLista);
    EXPECT_EQ(w.captura.FCodLista, 3);
    EXPECT_EQ(w.captura.FDescLista, QStringLiteral("Lista OFAC"));
    EXPECT_EQ(w.captura.FPersonaCentral, 7);
    EXPECT_EQ(w.txIdentYNomb->text(), QStringLiteral("(00000042) JUAN PEREZ LOPEZ"));
    // Cleared: the general public again, the list code kept for the save to ignore.
    w.btQuitaClienteClick();
    EXPECT_EQ(movtos().text(QStringLiteral("ClaveCliente")), QStringLiteral("10000000"));
    EXPECT_EQ(w.captura.FCodLista, 3);
    // Nothing chosen: the focus back on the search.
    elegido.clear();
    w.btClientesClick();
    EXPECT_EQ(foco(), QStringLiteral("edBuscaClte"));
    EXPECT_EQ(w.captura.FCodLista, 0);
}

TEST_F(CompCajaTest, ElNivelDeExigenciaSeCalculaUnaVezPorCompra)
{
    // Dollars: L = LimMinimo 1000, LimRelevant 7500; X the quantity.
    struct Caso
    {
        qint64 divisa;
        double cantidad;
        int nivel;
    };
    elegido = QStringLiteral("10000000");
    for (const Caso &c : {Caso{7, 50000, 0}, Caso{1, 8000, 2}, Caso{1, 1000, 1}, Caso{1, 999, -1}}) {
        SCOPED_TRACE(testing::Message() << c.divisa << " x " << c.cantidad);
        TfrmCompCaja &w = abre();
        w.btNuevoClick();
        w.cbDivisaClick(w.cbDivisa->findData(c.divisa));
        w.captura.cambiaCantidad(c.cantidad);
        niveles.clear();
        w.btClientesClick();
        w.captura.cambiaCantidad(100000);
        w.btClientesClick();
        EXPECT_EQ(niveles, (QList<int>{c.nivel, c.nivel == -1 ? 2 : c.nivel}));
    }
}

TEST_F(CompCajaTest, LosDesglosesRecuerdanSusFilasYElImporteTolera1Peso)
{
    TfrmCompCaja &w = abre();
    w.btNuevoClick();
    w.captura.cambiaCantidad(100);
    totalDesglose = 120;
    w.btDesgClick();
    w.btDesgClick();
    EXPECT_EQ(desgloses, (QStringList{QStringLiteral("1|100|1|1"), QStringLiteral("1|120|1|0")}));
    EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("Cantidad")), 120);
    EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("ImporteCaptura")), 2100);
    EXPECT_TRUE(w.captura.FDesgCantTomado);
    desgloses.clear();
    w.captura.cambiaImporte(1000);
    totalDesglose = 1000.5;
    w.btDesgImporteClick();
    EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("ImporteCaptura")), 1000);
    totalDesglose = 1002;
    w.btDesgImporteClick();
    EXPECT_DOUBLE_EQ(movtos().number(QStringLiteral("ImporteCaptura")), 1002);
    EXPECT_EQ(desgloses, (QStringList{QStringLiteral("0|1000|0|1"), QStringLiteral("0|1000|0|0")}));
    EXPECT_TRUE(w.captura.FDesgImpTomado);
    // Not capturing: refused.
    w.btCancelaInsercionClick();
    w.btDesgClick();
    EXPECT_TRUE(dialogos.mensajes().last().endsWith(
        QStringLiteral("Esta opción solo esta disponible para operaciones nuevas.")));
    EXPECT_EQ(desgloses.size(), 2);
}

TEST_F(CompCajaTest, ElCambioDePersonaEsperaAQueSeGrabeYSeDeshaceAlCancelar)
{
    dm->NombreComputadora = QStringLiteral("CAJA1");
    TfrmCompCaja &w = abre();
    w.btNuevoClick();
    accesoClave = QStringLiteral("JEFE");
    accesoNivel = 1;
    w.btCambUsuarioClick();
    EXPECT_TRUE(dialogos.mensajes().last().endsWith(
        QStringLiteral("Debe grabar la Operación actual para poder cambiar de Persona.")));
    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("CAJ1"));
    w.btCancelaInsercionClick();
    accesoClave.clear();
    w.btCambUsuarioClick();
    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("CAJ1"));
    EXPECT_EQ(dm->NivelEmpActual, 2);
    accesoClave = QStringLiteral("JEFE");
    w.btCambUsuarioClick();
    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("JEFE"));
    EXPECT_EQ(dm->NivelEmpActual, 1);
    EXPECT_EQ(cuenta(QStringLiteral("tCompUsr"), QStringLiteral("ClaveEmp = ?"), {QStringLiteral("JEFE")}), 1);
}

TEST_F(CompCajaTest, FormaDePagoEInformacionDelDocumentoRechazanLoQueNoAplica)
{
    const QDate abierto = kCierre.addDays(1);
    registra({{"Folio", 1}, {"Fecha", abierto}, {"Cancelado", true}, {"NumeroDivisa", 5}});
    registra({{"Folio", 2}, {"Fecha", abierto}, {"Impreso", false}, {"NumeroDivisa", 5}});
    registra({{"Folio", 3}, {"Fecha", abierto}, {"NumeroDivisa", 5}});
    registra({{"Folio", 4}, {"Fecha", abierto}, {"NumeroDivisa", 5}, {"ClaveCliente", "00000042"}});
    dm->NivelEmpActual = 1;
    TfrmCompCaja &w = abre();
    int formas = 0;
    w.dialogos.formaPago = [&](int, const QString &) { ++formas; };
    struct Caso
    {
        int folio;
        QString pago, documento;
    };
    const Caso casos[] = {
        {1, "La Operación está Cancelada.",
         "No es posible registrar la Información del Documento\rde una Operación Cancelada."},
        {2, "Debe imprimir la Operación para registrar\rinformación adicional.",
         "No es posible registrar un Información del Documento\rsin haber registrado al Usuario."},
        {3, "", "No es posible registrar un Información del Documento\rsin haber registrado al Usuario."},
        {4, "", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.folio);
        w.edFolioBusc->setText(QString::number(c.folio));
        w.btBuscarClick();
        ASSERT_EQ(w.txFolio->text(), QString::number(c.folio));
        for (const auto &[accion, texto] : {std::pair{&TfrmCompCaja::btPagoClick, c.pago},
                                            std::pair{&TfrmCompCaja::btInfoDoctoClick, c.documento}}) {
            const qsizetype antes = dialogos.mensajes().size();
            (w.*accion)();
            if (texto.isEmpty())
                EXPECT_EQ(dialogos.mensajes().size(), antes);
            else
                EXPECT_EQ(dialogos.mensajes().value(antes), QStringLiteral("Aviso de Control Interno\r\r") + texto);
        }
    }
    EXPECT_EQ(formas, 2);
    EXPECT_EQ(pagaresAbiertos, QStringList{QStringLiteral("C|4|00000042")});
    EXPECT_TRUE(w.btInfoDocto->isEnabled());
}

TEST_F(CompCajaTest, ElAvisoDeCambioEnDivisasReleeElDolarSalvoDuranteUnaCaptura)
{
    TfrmCompCaja &w = abre();
    EXPECT_DOUBLE_EQ(w.captura.dolar().oficial, 17);
    dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET TipCambOfic = 18.5, LimRelevant = 9000, MostrarBarra = ? "
                                     "WHERE NumeroDivisa = 1"),
                      {db::toStorageUntyped(true)});
    w.btNuevoClick();
    w.ActualizaDivisas();
    EXPECT_DOUBLE_EQ(w.captura.dolar().oficial, 17);
    w.btCancelaInsercionClick();
    w.ActualizaDivisas();
    EXPECT_DOUBLE_EQ(w.captura.dolar().oficial, 18.5);
    EXPECT_DOUBLE_EQ(w.captura.dolar().limRelevant, 9000);
    EXPECT_TRUE(w.TextoCotizaciones().contains(QStringLiteral("Compra 17.5")));
}

} // namespace
