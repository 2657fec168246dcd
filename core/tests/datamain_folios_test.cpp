#include "core/db/transaction.h"
#include "datamaintest.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>

using namespace dmtest;

class Folios : public DatosMain
{
};

TEST_F(Folios, ElMayorDeAbiertasYProcesadasDeTodasLasEmpresas)
{
    EXPECT_EQ(m_dm->DameFolio(QStringLiteral("V")), 1); // nothing of the type yet
    EXPECT_EQ(m_dm->DameFolio(QString()), -1);
    EXPECT_EQ(m_dm->DameFolio(QStringLiteral("X")), -1);
    EXPECT_EQ(m_dm->DameFolio(QStringLiteral("c")), -1);

    Mov m;
    m.folio = 7;
    inserta(m);
    m.folio = 9;
    m.numEmp = 2; // another company of the same database: the folio is shared
    inserta(m);
    m.numEmp = 1;
    m.folio = 40;
    inserta(m, QStringLiteral("tProces"), QDate(2024, 3, 4));
    m.tipo = QStringLiteral("E");
    m.folio = 100;
    inserta(m);
    EXPECT_EQ(m_dm->DameFolio(QStringLiteral("C")), 41);
    EXPECT_EQ(m_dm->DameFolio(QStringLiteral("E")), 101);
    EXPECT_EQ(m_dm->DameFolio(QStringLiteral("I")), 1);
    m_dm->CargaFolios();
    EXPECT_EQ(m_dm->UltFolioProces[0], 40);
}

// The first draw loads the processed folios behind the wait window, which goes also when
// the load fails; later draws use what was loaded.
TEST_F(Folios, LaCargaDeFoliosMuestraLaEspera)
{
    QStringList visto;
    m_dm->Presentacion.espera = [&](const QString &t) { visto << t; };
    m_dm->Presentacion.cierraEspera = [&] { visto << QStringLiteral("cerrada"); };
    EXPECT_EQ(m_dm->DameFolio(QStringLiteral("C")), 1);
    EXPECT_EQ(m_dm->DameFolio(QStringLiteral("V")), 1);
    EXPECT_EQ(visto, (QStringList{QStringLiteral("Obteniendo Folios..."), QStringLiteral("cerrada")}));

    visto.clear();
    m_dm->UltFolioProces[2] = -1;
    const auto &d = m_db.dialect();
    m_db.exec(d.renameTableSql(QStringLiteral("tProces"), QStringLiteral("tProcesAparte")));
    const auto devuelve =
        qScopeGuard([&] { m_db.exec(d.renameTableSql(QStringLiteral("tProcesAparte"), QStringLiteral("tProces"))); });
    EXPECT_THROW(m_dm->DameFolio(QStringLiteral("C")), db::DbError);
    EXPECT_EQ(visto, (QStringList{QStringLiteral("Obteniendo Folios..."), QStringLiteral("cerrada")}));
}

// Another computer's day close moves rows into the processed table after this computer
// loaded its cache; the next folio must still follow them.
TEST_F(Folios, UnCierreDeOtraComputadoraNoRepiteFolios)
{
    Mov m;
    m.folio = 5;
    inserta(m, QStringLiteral("tProces"), QDate(2024, 3, 4));
    m_dm->CargaFolios();
    EXPECT_EQ(m_dm->UltFolioProces[0], 5);
    m.folio = 12; // moved by the other computer's close: gone from the open rows
    inserta(m, QStringLiteral("tProces"), QDate(2024, 3, 5));
    const int folio = m_dm->DameFolio(QStringLiteral("C"), [&](int n) {
        Mov nuevo;
        nuevo.folio = n;
        inserta(nuevo);
    });
    EXPECT_EQ(folio, 13);
}

// A draw inside the caller's transaction is undone with it.
TEST_F(Folios, ElFolioSeTomaEnLaTransaccionDelRegistro)
{
    {
        db::Transaction tx(m_db);
        const int n = m_dm->DameFolio(QStringLiteral("V"), [&](int f) {
            Mov m;
            m.tipo = QStringLiteral("V");
            m.folio = f;
            inserta(m);
        });
        EXPECT_EQ(n, 1);
    } // not committed
    EXPECT_EQ(filas(QStringLiteral("tMovtos")), 0);
    EXPECT_EQ(m_dm->DameFolio(QStringLiteral("V")), 1);
    EXPECT_EQ(m_dm->DameFolioTraspaso(QStringLiteral("D")), 1);
}

// Two computers save operations at the same time, each drawing its folios; with one of
// them in another company. No folio repeats and none is lost.
TEST_F(Folios, DosComputadorasNoRepitenFolio)
{
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/core_money_helper");
    const int porProceso = 150;
    QList<QProcess *> procesos;
    for (const char *empresa : {"1", "2"}) {
        auto *p = new QProcess;
        p->start(helper, QStringList{QStringLiteral("folios"), QString::number(porProceso), QLatin1String(empresa)} +
                             dbtest::specArguments(dbtest::spec()));
        procesos << p;
    }
    for (QProcess *p : procesos) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        EXPECT_EQ(p->readAllStandardOutput().trimmed().toInt(), porProceso);
        delete p;
    }
    QSet<int> folios;
    m_db.forEach(QStringLiteral("SELECT ") + m_db.dialect().quote("Folio") + QStringLiteral(" FROM ") +
                     m_db.dialect().quote("tMovtos"),
                 {}, [&](const QSqlQuery &r) { folios.insert(r.value(0).toInt()); });
    EXPECT_EQ(folios.size(), 2 * porProceso);
    EXPECT_EQ(*std::max_element(folios.begin(), folios.end()), 2 * porProceso);
}

class DiasLaborables : public DatosMain
{
protected:
    void feriado(const QDate &d, const QString &texto)
    {
        m_db.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                      .arg(m_db.dialect().quote("tDiasNo"), m_db.dialect().quote("Fecha"),
                           m_db.dialect().quote("Descrpcion")),
                  {d.toString(Qt::ISODate), texto});
    }
    void oficial(const QDate &d, bool eliminado = false)
    {
        m_db.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, 0, ?)")
                      .arg(m_db.dialect().quote("tDiasNoCNBV"), m_db.dialect().quote("Fecha"),
                           m_db.dialect().quote("Sistema"), m_db.dialect().quote("Eliminado")),
                  {d.toString(Qt::ISODate), eliminado ? 1 : 0});
    }
};

TEST_F(DiasLaborables, FeriadosYDiasMarcados)
{
    // Sundays are not worked (the company's marks "1000000"); 2024-03-18 is a holiday, a Monday.
    feriado(QDate(2024, 3, 18), QStringLiteral("Natalicio de Benito Juárez"));
    feriado(QDate(2024, 3, 24), QStringLiteral("Domingo festivo")); // holiday and marked weekday at once
    struct Caso
    {
        QDate fecha;
        bool noLaboral;
        QString descripcion;
        QDate anterior, siguiente;
    } casos[] = {
        {QDate(2024, 3, 15), false, "Día Laboral", QDate(2024, 3, 14), QDate(2024, 3, 16)},
        {QDate(2024, 3, 17), true, "Domingo", QDate(2024, 3, 16), QDate(2024, 3, 19)},
        {QDate(2024, 3, 18), true, "Natalicio de Benito Juárez", QDate(2024, 3, 16), QDate(2024, 3, 19)},
        {QDate(2024, 3, 24), true, "Domingo festivo", QDate(2024, 3, 23), QDate(2024, 3, 25)},
    };
    for (const Caso &c : casos) {
        QDate ant, sig;
        QString desc;
        EXPECT_EQ(m_dm->ChecaDiaNoLaboral(nullptr, ant, c.fecha, sig, desc), c.noLaboral)
            << c.fecha.toString().toStdString();
        EXPECT_EQ(desc, c.descripcion);
        EXPECT_EQ(ant, c.anterior);
        EXPECT_EQ(sig, c.siguiente);
    }
    // Marks given by the caller: Saturday and Sunday off.
    const QString marcas = QStringLiteral("1000001");
    QDate ant, sig;
    QString desc;
    EXPECT_TRUE(m_dm->ChecaDiaNoLaboral(&marcas, ant, QDate(2024, 3, 16), sig, desc));
    EXPECT_EQ(desc, QStringLiteral("Sábado"));
    EXPECT_EQ(ant, QDate(2024, 3, 15));
    EXPECT_EQ(sig, QDate(2024, 3, 19));
    EXPECT_TRUE(m_dialogos.mensajes().isEmpty());
}

TEST_F(DiasLaborables, FeriadosDelAnioSiguiente)
{
    const int anio = QDate::currentDate().year();
    bool hay = true, haySig = true;
    m_dm->HayDiasNoSigAnio(hay, haySig);
    EXPECT_FALSE(hay);
    EXPECT_FALSE(haySig);
    feriado(QDate(anio + 1, 12, 31), QStringLiteral("Fin de año"));
    m_dm->HayDiasNoSigAnio(hay, haySig);
    EXPECT_FALSE(hay);
    EXPECT_TRUE(haySig);
    feriado(QDate(anio, 1, 1), QStringLiteral("Año nuevo"));
    m_dm->HayDiasNoSigAnio(hay, haySig);
    EXPECT_TRUE(hay);
}

// The holidays cannot be read: the day is judged by the weekday marks alone, and nothing
// escapes to the window or the start that asked.
TEST_F(DiasLaborables, UnErrorDeLaBaseSoloSeAnota)
{
    feriado(QDate(2024, 3, 18), QStringLiteral("Natalicio de Benito Juárez"));
    const auto &d = m_db.dialect();
    m_db.exec(d.renameTableSql(QStringLiteral("tDiasNo"), QStringLiteral("tDiasNoAparte")));
    const auto devuelve =
        qScopeGuard([&] { m_db.exec(d.renameTableSql(QStringLiteral("tDiasNoAparte"), QStringLiteral("tDiasNo"))); });
    QDate ant, sig;
    QString desc;
    bool noLaboral = false;
    EXPECT_NO_THROW(noLaboral = m_dm->ChecaDiaNoLaboral(nullptr, ant, QDate(2024, 3, 17), sig, desc));
    EXPECT_TRUE(noLaboral);
    EXPECT_EQ(desc, QStringLiteral("Domingo"));
    EXPECT_EQ(sig, QDate(2024, 3, 18));
    EXPECT_NO_THROW(noLaboral = m_dm->ChecaDiaNoLaboral(nullptr, ant, QDate(2024, 3, 18), sig, desc));
    EXPECT_FALSE(noLaboral);
    EXPECT_TRUE(m_dialogos.mensajes().isEmpty());
}

// Seven marked weekdays leave no working day: a warning, no neighbours, and no endless search.
TEST_F(DiasLaborables, SieteDiasMarcadosEsUnError)
{
    const QString marcas = QStringLiteral("1111111");
    QDate ant(2000, 1, 1), sig(2000, 1, 1);
    QString desc;
    EXPECT_TRUE(m_dm->ChecaDiaNoLaboral(&marcas, ant, QDate(2024, 3, 15), sig, desc));
    EXPECT_EQ(desc, QStringLiteral("Viernes"));
    EXPECT_FALSE(ant.isValid());
    EXPECT_FALSE(sig.isValid());
    ASSERT_EQ(m_dialogos.mensajes().size(), 1);
    EXPECT_TRUE(m_dialogos.mensajes().at(0).contains(QStringLiteral("no dejan ningún día laboral")));
}

TEST_F(DiasLaborables, DiaHabilOficialYAnterior)
{
    oficial(QDate(2024, 3, 15));       // a Friday the supervisor does not work
    oficial(QDate(2024, 3, 22), true); // deleted: worked after all
    EXPECT_FALSE(m_dm->EsDiaHabilOficial(QDate(2024, 9, 15)));
    EXPECT_TRUE(m_dm->EsDiaHabilOficial(QDate(2025, 9, 16)));
    EXPECT_FALSE(m_dm->EsDiaHabilOficial(QDate(2025, 5, 1)));
    EXPECT_FALSE(m_dm->EsDiaHabilOficial(QDate(2024, 3, 16)));
    EXPECT_FALSE(m_dm->EsDiaHabilOficial(QDate(2024, 3, 15)));
    EXPECT_TRUE(m_dm->EsDiaHabilOficial(QDate(2024, 3, 22)));

    QDate lunes(2024, 3, 25);
    m_dm->DameDiaHabilAnterior(lunes, 1);
    EXPECT_EQ(lunes, QDate(2024, 3, 22));
    QDateTime otroLunes(QDate(2024, 3, 18), QTime(13, 45, 10));
    m_dm->DameDiaHabilAnterior(otroLunes, 1);
    EXPECT_EQ(otroLunes, QDateTime(QDate(2024, 3, 14), QTime(13, 45, 10)));
    QDate d(2024, 3, 25);
    m_dm->DameDiaHabilAnterior(d, 0);
    EXPECT_EQ(d, QDate(2024, 3, 25));

    QString texto;
    m_dm->DameFechaCorta(texto, QDate(2024, 3, 15));
    EXPECT_EQ(texto, QStringLiteral("15-Mar-2024"));
    m_dm->DameFechaLarga(texto, QDate(2024, 1, 5));
    EXPECT_EQ(texto, QStringLiteral("5 de ENERO de 2024"));
}

TEST(DiasHabiles, SumaDesdeElDiaSiguienteSinSabadosNiDomingos)
{
    const QDate viernes(2024, 3, 15); // a holiday of the supervisor's list still counts
    const struct
    {
        int dias;
        QDate esperada;
    } casos[] = {
        {1, QDate(2024, 3, 18)}, {0, viernes}, {-3, viernes}, {5, QDate(2024, 3, 22)}, {6, QDate(2024, 3, 25)}};
    for (const auto &c : casos)
        EXPECT_EQ(TdmMain::SumaDiasHabiles(c.dias, viernes), c.esperada) << c.dias;
    EXPECT_EQ(TdmMain::SumaDiasHabiles(1, QDate(2024, 3, 16)), QDate(2024, 3, 18)); // from a Saturday
}

TEST(DiasHabiles, CuentaLosDiasDespuesDelInicio)
{
    const QDate viernes(2024, 3, 15);
    const struct
    {
        bool naturales;
        QDate fin;
        int esperados;
    } casos[] = {
        {false, QDate(2024, 3, 16), 1}, // Saturday: no working day, one for ending on it
        {false, QDate(2024, 3, 17), 1}, // Sunday
        {false, QDate(2024, 3, 18), 1}, // Monday
        {false, QDate(2024, 3, 19), 2}, // Tuesday
        {false, viernes, 0},
        {false, QDate(2024, 3, 10), 0}, // the end before the start
        {false, QDate(2024, 3, 22), 5}, // a whole week
        {false, QDate(2024, 4, 6), 16}, // three weeks and a Saturday
        {true, QDate(2024, 3, 18), 3},
        {true, viernes, 0},
        {true, QDate(2024, 3, 1), 0},
    };
    for (const auto &c : casos)
        EXPECT_EQ(TdmMain::CuentaDiasHabiles(c.naturales, viernes, c.fin), c.esperados)
            << c.naturales << " " << c.fin.toString(Qt::ISODate).toStdString();
}
