// The monthly transactional profiles on a main database of the real structure, on SQLite and
// on PostgreSQL: the row values of the rule's cases, the month read once against the
// one-customer accumulation, a run twice, a failed accumulation, and the window.

#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "core/serviciospld.h"
#include "core/tests/datamaintest.h"
#include "customers/actperfiles.h"
#include "customers/perfilesmes.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

namespace {

// Levels by amount, 16 for an exchange house, so that every path shows in the rows.
class NivelesPrueba : public ServiciosPLD
{
public:
    // casa is looked at before the amount, so an exchange house gets 16 even for a small sum, and
    // the 3000 threshold is inclusive. Customer 10000002, with 3,500 dollars in the month, lands
    // on 7; 10000003, with 1,200, on 16.
    short DameNivelTransaccional(TdmMain &, bool casa, double importe) override
    {
        return casa ? 16 : (importe >= 3000 ? 7 : 3);
    }
};

const QDate kFin(2024, 3, 31);

// Each test starts from eight customers whose March 2024 operations are chosen so that the rules
// give different rows. SetUp hands the data module and the level service to the program by
// pointer, and TearDown has to withdraw them.
class Perfiles : public dmtest::DatosMain
{
protected:
    void SetUp() override
    {
        DatosMain::SetUp();
        // A skip or failure in the base SetUp only leaves that function, so the state is asked
        // again here before m_db and m_dm are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Customers or profiles left by an earlier test would be walked or listed too and change
        // the counts.
        for (const char *t : {"tCliente", "tPerfilCltes"})
            m_db.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        m_db.exec("DELETE FROM tSector WHERE ClaveSector IN ('9001', '9002')");
        m_db.exec("INSERT INTO tSector (ClaveSector, Sector, ClaveActividad) VALUES ('9001', 'CASA DE CAMBIO', "
                  "'9503005'), ('9002', 'COMERCIO', '4610000')");
        // Clearing from 20 up keeps the euro row below from meeting the one a previous test
        // inserted.
        m_db.exec("DELETE FROM tDivisas WHERE NumeroDivisa >= 20");
        m_db.exec("INSERT INTO tDivisas (NumeroDivisa, Divisa, Simbolo, ClaveGrupo, DivisaRel) VALUES (20, 'Euro', "
                  "'EUR', '1000', -1)");
        // The suite's tables are made once: the dollar row is put back as each test needs it.
        m_db.exec("DELETE FROM tDivisas WHERE NumeroDivisa = 1");
        // TipCambOfic is 0 and CotizCompra 17, and the expected rows convert at 17. With
        // LimConsInu at 1000 an operation of 500 is left out, while one of exactly 1000 still
        // counts, as the 2/3 customer shows.
        m_db.exec(
            "INSERT INTO tDivisas (NumeroDivisa, Divisa, Simbolo, ClaveGrupo, DivisaRel, TipCambOfic, CotizCompra, "
            "LimConsInu, LimRelevant) VALUES (1, 'Dolar', 'USD', '1000', -1, 0, 17, 1000, 5000)");
        // The local handle ends with SetUp, but the database stays reachable by its name: the
        // failed-accumulation test gets it that way to drop a table.
        const db::Database trans = db::Database::open(
            db::names::Trans, db::ConnectionSpec::sqlite(m_carpeta.filePath(QStringLiteral("Trans.db")), true));
        esquema::creaTablas(trans, db::names::Trans);
        m_dm->EmpresaActiva = 1;
        // Well before March 2024, so the month can be calculated; the window test moves this date
        // to 1 April to have it refused.
        m_dm->FechaIniOps = QDate(2020, 1, 2);
        setDmMain(m_dm.get());
        ServiciosPLD::instala(&m_niveles);
        m_dm->RutaBaseDatos = m_carpeta.path();
        // QFile::copy does not overwrite. It returns false when the target exists, and the
        // assertion below would then fail.
        QFile::remove(m_carpeta.filePath("PerfilesMes.Rpt"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/PerfilesMes.Rpt"),
                                m_carpeta.filePath("PerfilesMes.Rpt")));

        alta("10000000", "PUBLICO EN GENERAL");
        alta("10000001", "UNA", "OPERACION");   // one below the relevance limit: level 0
        alta("10000002", "DOS", "OPERACIONES"); // two: the level of its amount
        alta("10000003", "CASA", "", "9001");   // an exchange house with one
        alta("10000004", "BAJO", "EL LIMITE");  // everything under the consideration limit
        alta("10000005", "TRES", "Y TRES");     // 3/3
        alta("10000006", "DOS", "Y TRES");      // 2/3
        alta("10000007", "EN", "EUROS");        // pesos over the dollar rate
        // The pre-increment gives the first operation folio 101. A plain folio repeats the last
        // number, which is how the processed part of customer 10000002 shares 102 with its first
        // part.
        int folio = 100;
        op("10000001", "C", ++folio, 1, 1500);
        op("10000002", "C", ++folio, 1, 1000);
        op("10000002", "C", folio, 1, 500, "tProces"); // a processed part of the same operation
        op("10000002", "V", ++folio, 1, 2000);
        op("10000003", "C", ++folio, 1, 1200);
        op("10000004", "C", ++folio, 1, 500);
        // The sales go to tProces under folios of their own, so the tie depends on both tables
        // being read: from tMovtos alone this customer would have three purchases and no sale.
        for (int i = 0; i < 3; ++i) {
            op("10000005", "C", ++folio, 1, 1000);
            op("10000005", "V", ++folio, 1, 1000, "tProces");
        }
        for (int i = 0; i < 2; ++i)
            op("10000006", "C", ++folio, 1, 1000);
        for (int i = 0; i < 3; ++i)
            op("10000006", "V", ++folio, 1, 1000);
        // 1,000 euros at 20 are 20,000 pesos, which at 17 pesos a dollar make 1,176.47 dollars:
        // over the limit of 1000, so the operation counts.
        op("10000007", "V", ++folio, 20, 1000, "tMovtos", 20);
        op("10000001", "C", ++folio, 1, 9000, "tMovtos", 17, QDate(2024, 4, 1)); // next month
        // The old row of the customer whose operations no longer count.
        perfilViejo("10000004");
    }
    // Runs even when SetUp returned early. The level service is a member of this fixture, so its
    // pointer has to be withdrawn before the object is destroyed at the end of the test.
    void TearDown() override
    {
        ServiciosPLD::instala(nullptr);
        setDmMain(nullptr);
        DatosMain::TearDown();
    }

    void alta(const QString &clave, const QString &nombre, const QString &paterno = {}, const QString &sector = "9002")
    {
        m_db.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, PersonaMoral, "
                  "ClaveSector, ClaveNacion, ClaveRiesgo) VALUES (1, ?, ?, ?, '', ?, ?, '100', '100')",
                  {clave, nombre, paterno, false, sector});
    }
    // The default date falls inside the month under test and cotizacion is in pesos per unit. For
    // tProces the same date is also passed on to inserta as its last argument; other tables get a
    // null date there.
    void op(const QString &clave, const QString &tipo, int folio, int divisa, double cantidad,
            const QString &tabla = "tMovtos", double cotizacion = 17, const QDate &fecha = QDate(2024, 3, 10))
    {
        dmtest::Mov m;
        m.claveCliente = clave, m.tipo = tipo, m.folio = folio, m.divisa = divisa, m.cantidad = cantidad;
        m.cotizacion = cotizacion, m.fecha = fecha;
        inserta(m, tabla, tabla == u"tProces" ? fecha : QDate());
    }
    // 99 is a marker: no customer here has that many operations, so finding it later means that
    // the row was not rewritten.
    void perfilViejo(const QString &clave)
    {
        m_db.exec("INSERT INTO tPerfilCltes (NumEmp, ClaveCliente, Fecha, NumOps, Sistema, EsInicial) VALUES (1, ?, "
                  "'2024-03-31', 99, ?, ?)",
                  {clave, true, false});
    }
    // Maps each customer to its columns as text, without the key, so positions are one less than
    // in the SELECT: 0 is NumOps, 2 MontoAcEqDll, 10 TipoMComun. The date in the query must stay
    // equal to kFin.
    QMap<QString, QStringList> perfiles()
    {
        QMap<QString, QStringList> r;
        m_db.forEach("SELECT ClaveCliente, NumOps, MontoAcumMN, MontoAcEqDll, PromedioMN, PromedioDlls, NivelTrans, "
                     "InstMon01, InstMon02, NumComps, NumVents, TipoMComun, Sistema FROM tPerfilCltes WHERE "
                     "Fecha = '2024-03-31' ORDER BY ClaveCliente",
                     {}, [&](const QSqlQuery &q) {
                         QStringList f;
                         for (int i = 1; i < q.record().count(); ++i)
                             f << q.value(i).toString();
                         r.insert(q.value(0).toString(), f);
                     });
        return r;
    }
    // Without an argument the month is read once; with one, each customer is asked of that
    // accumulator. The dollar values are read again on every call, so a change to the dollar row
    // takes effect in the next run.
    PerfilesMes::Resultado recalcula(PerfilesMes::Acumulador a = {})
    {
        return PerfilesMes::Recalcula(*m_dm, kFin, PerfilesMes::LeeValoresDolar(*m_dm), {}, std::move(a));
    }

    NivelesPrueba m_niveles;
};

TEST_F(Perfiles, LasFilasDelMesSiguenLasReglasDeLaParte)
{
    const PerfilesMes::Resultado r = recalcula();
    // Eight customers are registered and 10000000 is left out. Of the seven walked, six get a row
    // and 10000004 loses its old one.
    EXPECT_EQ(r.clientes, 7) << "the general public is not walked";
    EXPECT_EQ(r.calculados, 6);
    EXPECT_EQ(r.borrados, 1);
    EXPECT_EQ(r.sinCalcular, 0);
    const auto p = perfiles();
    // NumOps, MontoAcumMN, MontoAcEqDll, PromedioMN, PromedioDlls, NivelTrans, InstMon01, InstMon02,
    // NumComps, NumVents, TipoMComun, Sistema.
    EXPECT_EQ(p.value("10000001"),
              (QStringList{"1", "25500", "1500", "25500", "1500", "0", "1", "0", "1", "0", "C", "1"}));
    // Folio 102 joins 1000 and 500, and the sale adds 2000: two operations, 3,500 dollars, 59,500
    // pesos at 17, averages of 1,750 and 29,750. One purchase and one sale tie, hence "B".
    EXPECT_EQ(p.value("10000002"),
              (QStringList{"2", "59500", "3500", "29750", "1750", "7", "2", "0", "1", "1", "B", "1"}));
    // One operation, like 10000001, yet the level is 16 and not 0: the single-operation rule does
    // not reach an exchange house.
    EXPECT_EQ(p.value("10000003"),
              (QStringList{"1", "20400", "1200", "20400", "1200", "16", "1", "0", "1", "0", "C", "1"}));
    EXPECT_FALSE(p.contains("10000004")) << "all under the consideration limit: the row goes";
    EXPECT_EQ(p.value("10000005").value(10), "B");
    EXPECT_EQ(p.value("10000006").value(10), "V");
    EXPECT_EQ(p.value("10000006").mid(8, 2), (QStringList{"2", "3"}));
    // 20,000 pesos over 17: not every operation in dollars.
    EXPECT_EQ(p.value("10000007").mid(0, 6), (QStringList{"1", "20000", "1176.47", "20000", "1176.47", "0"}));

    // Without the dollar row the amounts of the euro customer are 0; the dollar ones keep theirs.
    m_db.exec("DELETE FROM tDivisas WHERE NumeroDivisa = 1");
    recalcula();
    // mid gives an empty list when the customer has no row, so a missing row fails here instead of
    // passing for a zero.
    EXPECT_EQ(perfiles().value("10000007").mid(2, 1), QStringList{"0"});
    EXPECT_EQ(perfiles().value("10000002").mid(2, 1), QStringList{"3500"});
}

TEST_F(Perfiles, ElMesLeidoUnaVezDaLoMismoQueLaAcumulacionDeCadaUsuario)
{
    m_dm->Pref.UtiLiIdInu = 0; // the small operations count too, so every path is compared
    const PerfilesMes::ValoresDolar dolar = PerfilesMes::LeeValoresDolar(*m_dm);
    const auto mes =
        DataMain::AcumulaOperacionesClientes(*m_dm, QDate(2024, 3, 1), kFin, dolar.cotizacion, dolar.limConsInu);
    const PerfilesMes::Acumulador uno = PerfilesMes::AcumuladorPorCliente(*m_dm, kFin, dolar);
    for (const char *c : {"10000001", "10000002", "10000003", "10000004", "10000005", "10000006", "10000007"}) {
        const auto a = uno(QString::fromLatin1(c));
        // An empty optional means that the accumulation failed. It must stop the test here, since
        // the lines below dereference it.
        ASSERT_TRUE(a) << c;
        const DataMain::AcumuladoCliente b = mes.value(QString::fromLatin1(c));
        EXPECT_EQ(a->numOps, b.numOps) << c;
        EXPECT_EQ(a->numCompras, b.numCompras) << c;
        EXPECT_EQ(a->numVentas, b.numVentas) << c;
        EXPECT_DOUBLE_EQ(a->pesos, b.pesos) << c;
        EXPECT_DOUBLE_EQ(a->usd, b.usd) << c;
        EXPECT_EQ(a->todoEnUSD, b.todoEnUSD) << c;
        EXPECT_EQ(a->porInstrumento, b.porInstrumento) << c;
    }
    EXPECT_EQ(mes.value("10000002").numOps, 2) << "the processed part joins its operation";
    EXPECT_DOUBLE_EQ(mes.value("10000002").usd, 3500);

    // Both give the same rows.
    recalcula();
    const auto unaVez = perfiles();
    recalcula(uno);
    EXPECT_EQ(perfiles(), unaVez);
}

TEST_F(Perfiles, DosVueltasDanLasMismasFilasYUnaAcumulacionFallidaConservaLaFila)
{
    recalcula();
    const auto primera = perfiles();
    recalcula();
    EXPECT_EQ(perfiles(), primera);

    // The accumulation of one customer fails: its row stays as it was, the others are written.
    m_db.exec("UPDATE tPerfilCltes SET NumOps = 99 WHERE ClaveCliente IN ('10000005', '10000006')");
    // The first run deleted this row, so it is put back to see whether a failure leaves it alone.
    perfilViejo("10000004");
    PerfilesMes::Acumulador base = PerfilesMes::AcumuladorPorCliente(*m_dm, kFin, PerfilesMes::LeeValoresDolar(*m_dm));
    // Fails for two customers and passes the rest to the real accumulator. A normal run would
    // rewrite 10000005 and delete 10000004, so both keeping 99 shows that neither was touched.
    // Capturing by reference is enough because the calls happen inside recalcula.
    const PerfilesMes::Resultado r = recalcula([&](const QString &clave) -> std::optional<DataMain::AcumuladoCliente> {
        if (clave == u"10000005" || clave == u"10000004")
            return std::nullopt;
        return base(clave);
    });
    EXPECT_EQ(r.sinCalcular, 2);
    const auto p = perfiles();
    EXPECT_EQ(p.value("10000005").value(0), "99");
    EXPECT_EQ(p.value("10000004").value(0), "99") << "a failure is not the absence of operations";
    // This row was also set to 99, but its accumulation worked, so it is back to the values of the
    // first run.
    EXPECT_EQ(p.value("10000006"), primera.value("10000006"));
    bool advertencia = false;
    EXPECT_EQ(PerfilesMes::MensajeFinal(r, advertencia),
              "El Proceso terminó, pero no fue posible obtener los Acumulados de 2 Usuarios.\r\rSus Perfiles del Mes "
              "quedaron como estaban; vuelva a realizar la Actualización.");
    EXPECT_TRUE(advertencia);
    // The same variable is passed again while it is true, which shows that a clean result resets
    // it.
    EXPECT_EQ(PerfilesMes::MensajeFinal({7, 6, 1, 0}, advertencia), "El Proceso terminó correctamente.");
    EXPECT_FALSE(advertencia);

    // The one-customer routine reports that it could not gather (another till holding the
    // transfer table, here a table that is not there) instead of zero counts.
    db::Database::get(db::names::Trans).dropTable("tEnvioInfo");
    EXPECT_FALSE(base("10000002"));
}

TEST_F(Perfiles, LosTextosDeLaLista)
{
    // 2024 is a leap year, and December checks that the end of the year does not spill into the
    // next one.
    EXPECT_EQ(PerfilesMes::UltimoDia(2024, 2), QDate(2024, 2, 29));
    EXPECT_EQ(PerfilesMes::UltimoDia(2024, 12), QDate(2024, 12, 31));
    EXPECT_EQ(PerfilesMes::InstrumentoComun({0, 0, 0, 0, 0, 0, 0}), "");
    // Position n of the seven counts stands for code n, written with two digits. Here the second
    // and the fifth both have 3, and "02" wins.
    EXPECT_EQ(PerfilesMes::InstrumentoComun({1, 3, 0, 0, 3, 0, 0}), "02") << "the lowest on a tie";
    EXPECT_EQ(PerfilesMes::InstrumentoComun({0, 0, 0, 0, 0, 0, 2}), "07");
    EXPECT_EQ(PerfilesMes::TipoOperacionTexto("B"), "Ambas");
    EXPECT_EQ(PerfilesMes::TipoOperacionTexto("C"), "Compra");
    EXPECT_EQ(PerfilesMes::TipoOperacionTexto("V"), "Venta");
    EXPECT_EQ(PerfilesMes::TipoOperacionTexto(""), "");
    EXPECT_EQ(PerfilesMes::NombreCompleto("ANA", "", "RUIZ"), "ANA RUIZ");
}

TEST_F(Perfiles, LaVentanaAbreEnElMesAnteriorPreguntaAntesDeRecalcularEImprime)
{
    {
        // Opened in January, the previous month also takes the year back, from 2025 to 2024.
        TfrmActPerfiles enero;
        ASSERT_TRUE(enero.Prepara(QDate(2025, 1, 15)));
        EXPECT_EQ(enero.cbMes->currentText(), "DICIEMBRE");
        EXPECT_EQ(enero.edAnio->value(), 2024);
        EXPECT_EQ(enero.lbNota->text(), "(1000 Dólares Americanos o su equivalente.)");
    }
    auto *v = new TfrmActPerfiles;
    ASSERT_TRUE(v->Prepara(QDate(2024, 4, 10)));
    EXPECT_EQ(v->UltimoDiaElegido(), kFin);
    EXPECT_EQ(v->grid->model()->rowCount(), 1) << "the old row of the month";

    // The question is answered no, so the old row must still hold its 99.
    m_dialogos.esperaConfirma(false, "Ya existen Perfiles Registrados en MARZO de 2024\r\r¿Desea volver a calcular");
    v->btActualizarClick();
    EXPECT_EQ(perfiles().value("10000004").value(0), "99");
    EXPECT_TRUE(v->btCerrar->isEnabled());

    m_dialogos.esperaConfirma(true, "¿Desea volver a calcular y actualizarlos?");
    v->btActualizarClick();
    EXPECT_EQ(m_dialogos.mensajes().last(), "El Proceso terminó correctamente.");
    // Customer 10000004 is gone and the other six have rows. Row 1 is the second of them,
    // 10000002, whose cells are checked below.
    EXPECT_EQ(v->grid->model()->rowCount(), 6);
    const QAbstractItemModel *m = v->grid->model();
    EXPECT_EQ(m->index(1, 0).data().toString(), "Mar-2024");
    EXPECT_EQ(m->index(1, 2).data().toString(), "DOS OPERACIONES");
    EXPECT_EQ(m->index(1, 4).data().toString(), "3,500.00");
    EXPECT_EQ(m->index(1, 7).data().toString(), "01");
    EXPECT_EQ(m->index(1, 8).data().toString(), "Ambas");

    // Before the start of operations: refused.
    m_dm->FechaIniOps = QDate(2024, 4, 1);
    // The question comes up even here and is answered yes; the refusal follows because 31 March is
    // earlier than the new start date.
    m_dialogos.esperaConfirma(true, "Ya existen");
    v->btActualizarClick();
    EXPECT_EQ(m_dialogos.mensajes().last(), "No es posible registrar información con Fecha\ranterior al Día de "
                                            "Inicio de Operaciones (01/04/2024).");

    // The report of the month, to PDF.
    v->archivoPdf = m_carpeta.filePath("perfiles.pdf");
    v->btImprimirClick();
    QProcess texto;
    texto.start("pdftotext", {"-layout", v->archivoPdf, "-"});
    ASSERT_TRUE(texto.waitForFinished(20000));
    // U+FB01 is the single-character "fi" ligature that a PDF font may use; it is split so that
    // the text can be searched as plain letters.
    const QString pdf = QString::fromUtf8(texto.readAllStandardOutput()).replace(QChar(0xFB01), "fi");
    EXPECT_TRUE(pdf.contains("PERFILES TRANSACCIONALES EN MARZO DE 2024")) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains("DOS OPERACIONES")) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains("3,500.00"));

    // An empty month asks before the blank report.
    v->cbMes->setCurrentIndex(0);
    // Index 0 is January, where no operation or profile was set up.
    EXPECT_EQ(v->grid->model()->rowCount(), 0);
    m_dialogos.esperaConfirma(false, "No existen Perfiles Transaccionales\ren el Mes seleccionado.");
    v->btImprimirClick();

    // The two customer windows open on the row's customer.
    v->cbMes->setCurrentIndex(2);
    // Both callbacks only note the key they receive, so the order and the customer can be checked
    // without opening the other windows.
    QStringList abiertos;
    v->abreArchivo = [&](const QString &c) { abiertos << "archivo " + c; };
    v->abreInformacion = [&](const QString &c) { abiertos << "info " + c; };
    v->grid->selectRow(1);
    v->btLocalizarClick();
    v->btInfoOpsClick();
    EXPECT_EQ(abiertos, (QStringList{"archivo 10000002", "info 10000002"}));

    v->resize(900, 520);
    v->show();
    // The picture is saved only when the variable names a folder; an ordinary run writes none.
    if (const QString ruta = qEnvironmentVariable("TAVRIN_CAPTURAS"); !ruta.isEmpty())
        v->grab().save(ruta + "/actperfiles.png");
    // Deleted here so that the window is gone before TearDown withdraws the data module.
    delete v;
    m_dialogos.verifica();
}

} // namespace
