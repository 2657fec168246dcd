// The rates ticker, the notices between computers (sent to every registered computer and
// polled by each), the system-data row and the internal messages.
#include "common/inifile.h"
#include "core/consultasistema.h"
#include "datamaintest.h"

using namespace dmtest;

namespace {

// Adds two shortcuts to the data module fixture: one fills tDivisas, the other reads back what is
// waiting in tMensaje, so each test can state its rows and expected notices in a line.
class AvisosTest : public DataModuleTest
{
protected:
    // Every row goes in under group 'G1'; `barra` becomes MostrarBarra 1 or 0, which decides
    // whether the currency reaches the ticker.
    void divisa(int numero, const QString &nombre, const QString &simbolo, double compra, double venta,
                bool barra = true)
    {
        m_db.exec("INSERT INTO tDivisas (NumeroDivisa, Divisa, Simbolo, ClaveGrupo, CotizCompra, CotizVenta, "
                  "MostrarBarra) VALUES (?, ?, ?, 'G1', ?, ?, ?)",
                  {numero, nombre, simbolo, compra, venta, barra ? 1 : 0});
    }
    // Sorted by IdMensaje so that the list can be compared as a whole.
    QStringList avisosDe(const QString &computadora)
    {
        QStringList out;
        m_db.forEach("SELECT Mensaje FROM tMensaje WHERE CompName = ? ORDER BY IdMensaje", {computadora},
                     [&](const QSqlQuery &q) { out << q.value(0).toString(); });
        return out;
    }
};

TEST_F(AvisosTest, TickerShowsTheMarkedCurrenciesRates)
{
    // Starts with some text so that the check proves it is emptied, not merely left untouched.
    QString texto = "anterior";
    m_dm->ArmaTextoCotizaciones(true, texto);
    EXPECT_EQ(texto, "") << "no ticker currencies give an empty text";

    divisa(1, "DOLAR AMERICANO", "USD", 17.5, 18.2);
    // A rate of 0 means no rate: the sale side must come out as "-.----" while the purchase still
    // shows 19.1000.
    divisa(2, "EURO", "EUR", 19.1, 0);
    // With no symbol the ticker falls back on the currency's name, here "YEN".
    divisa(3, "YEN", "", 0, 0);
    // Has valid rates but is not marked for the ticker, so its absence from the text can only come
    // from MostrarBarra.
    divisa(4, "LIBRA", "GBP", 1234.56789, 1300, false);
    divisa(5, "ORO", "", 12345.5, 13000);
    m_dm->ArmaTextoCotizaciones(false, texto);
    EXPECT_EQ(texto, "USD: Compra 17.5000 Venta 18.2000 *** EUR: Compra 19.1000 Venta -.---- *** "
                     "YEN: Compra -.---- Venta -.---- *** ORO: Compra 12,345.5000 Venta 13,000.0000");

    // Without the table the query fails. `texto` still holds the previous result, so finding "USD:
    // " at its start shows the failure neither cleared it nor threw.
    m_db.dropTable("tDivisas");
    m_dm->ArmaTextoCotizaciones(true, texto);
    EXPECT_TRUE(texto.startsWith("USD: ")) << "a failure leaves the text as it was";
}

TEST_F(AvisosTest, NoticeGoesToEveryRegisteredComputerTheSenderIncluded)
{
    // No computer is registered yet, so there is nobody to address and no row may be written.
    ConsultaSistema::EnviaAvisoATodas("Cambio en Divisas");
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tMensaje"), 0);

    registra("CAJA1", "ANA", 1);
    registra("CAJA2", "LUIS", 1);
    registra("CAJA3", "EVA", 2);
    ConsultaSistema::EnviaAvisoATodas("Cambio en Prefer");
    for (const char *c : {"CAJA1", "CAJA2", "CAJA3"})
        EXPECT_EQ(avisosDe(c), QStringList{"Cambio en Prefer"}) << c;
    EXPECT_TRUE(m_dialogos.textos().isEmpty());

    // Emptied first, so that a count of 0 after the failed send means it wrote nothing. The
    // failure is expected as one dialog, not as an exception.
    m_db.exec("DELETE FROM tMensaje");
    m_db.dropTable("tCompUsr");
    ConsultaSistema::EnviaAvisoATodas("Cambio en Prefer");
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tMensaje"), 0);
    ASSERT_EQ(m_dialogos.mensajes().size(), 1);
    EXPECT_TRUE(m_dialogos.mensajes()[0].contains("\rAl abrir la tabla tCompUsr\r"));
}

TEST_F(AvisosTest, EachComputerHandlesAndDeletesOnlyItsOwnNotices)
{
    // Currency 0 is the national one: handling "Cambio en Divisas" reloads DivisaMN from this row.
    // It is unmarked, so the ticker text holds only USD.
    divisa(0, "PESO MEXICANO", "MXN", 1, 1, false);
    divisa(1, "DOLAR AMERICANO", "USD", 17.5, 18.2);
    registra("CAJA1", "ANA", 1);
    registra("CAJA2", "LUIS", 1);
    // Sent twice on purpose: equal notices are not merged, so the preferences handler must run
    // twice.
    ConsultaSistema::EnviaAvisoATodas("Cambio en Prefer");
    ConsultaSistema::EnviaAvisoATodas("Cambio en Prefer");
    ConsultaSistema::EnviaAvisoATodas("Cambio en Divisas");
    ConsultaSistema::EnviaAvisoATodas("Reenvio en Proceso");
    // No handler answers to this text, yet it must be deleted with the rest or it would stay in
    // the table at each poll.
    ConsultaSistema::EnviaAvisoATodas("Otro aviso");

    int preferencias = 0;
    QStringList barras;
    int divisas = 0;
    m_dm->receptorAvisos.cambioEnPrefer = [&] { ++preferencias; };
    m_dm->receptorAvisos.muestraBarra = [&](const QString &t) { barras << t; };
    m_dm->receptorAvisos.divisasCambiadas = [&] { ++divisas; };

    // An empty ClaveEmpActual stands for nobody logged in; RevisaAvisos must then leave all five
    // rows for a later poll.
    m_dm->ClaveEmpActual.clear();
    m_dm->RevisaAvisos();
    EXPECT_EQ(avisosDe("CAJA1").size(), 5) << "nothing happens before the login";

    m_dm->ClaveEmpActual = "ANA";
    m_dm->RevisaAvisos();
    EXPECT_EQ(preferencias, 2);
    EXPECT_EQ(barras, QStringList{"USD: Compra 17.5000 Venta 18.2000"});
    EXPECT_EQ(divisas, 1);
    EXPECT_EQ(m_dm->DivisaMN, "PESO MEXICANO") << "the peso's texts are read again";
    EXPECT_EQ(m_dm->SimboloMN, "M.N.");
    EXPECT_FALSE(m_dm->SinReenvioExterno);
    EXPECT_TRUE(avisosDe("CAJA1").isEmpty());
    EXPECT_EQ(avisosDe("CAJA2").size(), 5);

    // The other computer, with its own data module, sees its notices untouched.
    TdmMain otra;
    // NombreComputadora selects whose rows are read. Only cambioEnPrefer is set on this module, so
    // the currency notice must also be got through without its callbacks.
    otra.NombreComputadora = "CAJA2";
    otra.ClaveEmpActual = "LUIS";
    int otrasPreferencias = 0;
    otra.receptorAvisos.cambioEnPrefer = [&] { ++otrasPreferencias; };
    otra.RevisaAvisos();
    EXPECT_EQ(otrasPreferencias, 2);
    EXPECT_TRUE(otra.SinReenvioExterno == false);
    // Five notices for two computers made ten rows; each module has removed its own five.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tMensaje"), 0);
}

TEST_F(AvisosTest, AHandlerThatFailsStillDeletesItsNotice)
{
    registra("CAJA1", "ANA", 1);
    ConsultaSistema::EnviaAvisoATodas("Cambio en Prefer");
    // The exception must stay inside RevisaAvisos, since one that escaped would fail the test. The
    // row has to go as well, or the same notice would fail again at every poll.
    m_dm->receptorAvisos.cambioEnPrefer = [] { throw std::runtime_error("archivo ilegible"); };
    m_dm->RevisaAvisos();
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tMensaje"), 0);
}

TEST_F(AvisosTest, SystemRowIsRewrittenOncePerVersion)
{
    TIniFile pravedb(m_dm->RutaPravedb);

    m_dm->ActualizaDatosSistema(); // a missing mark counts as 1
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tSistema WHERE Nombre = 'Tavrin' AND NumVersion = 29.9 AND Divisas = 1 "
                     "AND Envios = 0 AND Empenos = 0 AND Pais = 'MEX'"),
              1);
    // The default of -1 tells a mark written as 0 from one that is missing.
    EXPECT_EQ(pravedb.ReadInteger("Control", "UpdateDtSist", -1), 0);

    // NumVersion 1 serves as a tracer: with the mark at 0 the next call must not touch the row, so
    // the 1 survives.
    m_db.exec("UPDATE tSistema SET Nombre = 'Casa Norte', NumVersion = 1, Envios = 1");
    m_dm->ActualizaDatosSistema();
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tSistema WHERE NumVersion = 1"), 1) << "done once";

    // Setting the mark again forces a rewrite: NumVersion and Envios return to 29.9 and 0, but the
    // name stays.
    pravedb.WriteInteger("Control", "UpdateDtSist", 1);
    m_dm->ActualizaDatosSistema();
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tSistema WHERE Nombre = 'Casa Norte' AND NumVersion = 29.9 AND Envios = 0"),
              1)
        << "a name already there is kept";

    // The mark may drop to 0 only after the row is written. Here the write throws, so it has to
    // remain 1.
    pravedb.WriteInteger("Control", "UpdateDtSist", 1);
    m_db.dropTable("tSistema");
    EXPECT_THROW(m_dm->ActualizaDatosSistema(), db::DbError);
    EXPECT_EQ(pravedb.ReadInteger("Control", "UpdateDtSist", -1), 1) << "tried again at the next start";
}

TEST_F(AvisosTest, InternalMessagesBetweenTwoDatesWithTheirTexts)
{
    const auto mensaje = [&](int numero, const QDate &fecha) {
        m_db.exec("INSERT INTO tMsgInterno (NumEmp, Numero, TipoMsg, Fecha, Mensaje, ClaveSucursal) VALUES (1, ?, "
                  "'A', ?, ?, 'SUC1')",
                  {numero, fecha.toString(Qt::ISODate), QStringLiteral("Mensaje %1").arg(numero)});
    };
    // The four dates sit on and just outside both limits: the 5th and 9th are asked for and must
    // be included, the 4th and 10th left out.
    mensaje(1, QDate(2024, 3, 4));
    mensaje(2, QDate(2024, 3, 5));
    mensaje(3, QDate(2024, 3, 9));
    mensaje(4, QDate(2024, 3, 10));

    Consultas::ConsultaPtr consulta;
    ASSERT_TRUE(ConsultaSistema::PideMsgsInternos(consulta, QDate(2024, 3, 5), QDate(2024, 3, 9)));
    QStringList numeros;
    for (; !consulta->datos().eof(); consulta->datos().next())
        numeros << consulta->datos().text("Numero");
    EXPECT_EQ(numeros, (QStringList{"2", "3"}));

    // The loop above ended at eof, so the cursor has to go back to message 2 before the record is
    // filled.
    consulta->datos().first();
    RCR_MsgInt registro;
    // Old text in the record shows that filling replaces it instead of adding to it.
    registro.Mensaje = "viejo";
    ConsultaSistema::LlenaMsgInterno(registro, consulta->datos());
    EXPECT_EQ(registro.NumEmp, 1);
    EXPECT_EQ(registro.NumEmpTexto, "1");
    EXPECT_EQ(registro.Numero, 2);
    EXPECT_EQ(registro.NumeroTexto, "2");
    EXPECT_EQ(registro.Fecha.date(), QDate(2024, 3, 5));
    // The text is month first: 5 March gives 03/05.
    EXPECT_EQ(registro.FechaTexto, "03/05/2024");
    EXPECT_EQ(registro.Mensaje, "Mensaje 2");
    // Releasing also resets the caller's pointer, so the data must not be used after this.
    Consultas::LiberaConsulta(consulta);
    EXPECT_EQ(consulta, nullptr);
}

} // namespace
