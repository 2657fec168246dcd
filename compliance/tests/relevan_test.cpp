// The alert writer: numbers drawn inside the insert, the values of each kind of writer, the
// way readers take a stored row, and two computers writing at once.
#include "compliance/lists/relevan.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "cumplimiento_fixture.h"

#include <QFile>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <thread>

namespace {

using Relevan::TRCT_Relevan;

class RelevanTest : public cumtest::CumplimientoTest
{
protected:
    // Gives one text per alert in number order, with its columns parted by a bar. The call must
    // name the base class, because this method hides the base's filas() and an unqualified call
    // would find this one again.
    QStringList filas(const QString &columnas)
    {
        return CumplimientoTest::filas(
            QStringLiteral("SELECT %1 FROM tRelevan ORDER BY NoRelevan").arg(columnas).toUtf8().constData());
    }
};

TEST_F(RelevanTest, NumeraDesdeUnoYCadaEscritorLlevaSusValores)
{
    // The three alerts are written in order into an empty table, so the numbers returned are 1, 2
    // and 3. The first two come from an operation and the third has none.
    TRCT_Relevan caja = Relevan::DeOperacion(*dm, QStringLiteral("V"), 77, QDate(2024, 3, 5), QTime(10, 30), 2, 1500);
    caja.TipoRelev = QStringLiteral("R");
    caja.SubTipoRelev = 1;
    EXPECT_EQ(Relevan::InsertaRelevan(*dm, caja), 1);
    TRCT_Relevan orden = Relevan::DeOperacion(*dm, QStringLiteral("O"), 9, QDate(2024, 3, 5), QTime(11, 0), 1, 200);
    orden.NumeroBanco = 4;
    orden.Codigo = QStringLiteral("ABC123");
    EXPECT_EQ(Relevan::InsertaRelevan(*dm, orden), 2);
    TRCT_Relevan preocupante = Relevan::SinOperacion(*dm, dm->Pref.TipoOpPreoc);
    preocupante.TipoRelev = QStringLiteral("P");
    EXPECT_EQ(Relevan::InsertaRelevan(*dm, preocupante), 3);

    const QString hoy = QDate::currentDate().toString(Qt::ISODate);
    // DeOperacion gives Sistema 1 and a TipoOperacion that follows the kind, 04 for V and 07 for
    // O. SinOperacion gives kind N, Sistema 0, today's date and the type passed to it. The third
    // alert's Folio is 3, its own number.
    EXPECT_EQ(filas(QStringLiteral("NoRelevan, NumEmp, Tipo, Folio, Fecha, NumeroDivisa, Cantidad, ClaveEmp, "
                                   "TipoRelev, Sistema, Reportada, TipoOperacion, EliminXAnt, NumeroBanco, Codigo, "
                                   "FecReporte, Reportar"))
                  .join(u'/')
                  .toStdString(),
              QStringLiteral("1|1|V|77|2024-03-05|2|1500|ANA|R|1|0|04|0||||0/"
                             "2|1|O|9|2024-03-05|1|200|ANA||1|0|07|0|4|ABC123||0/"
                             "3|1|N|3|%1|0|0|ANA|P|0|0|03|0||||0")
                  .arg(hoy)
                  .toStdString());
}

TEST_F(RelevanTest, LosLectoresTomanLosValoresVaciosComoDiceLaRegla)
{
    // Only the date and TipoRelev are set, so SubTipoRelev and Reportar keep whatever SinOperacion
    // left in them. The readers must turn those into 0 and "No".
    TRCT_Relevan r = Relevan::SinOperacion(*dm, QStringLiteral("03"));
    r.Fecha = QDate(2024, 3, 4);
    r.TipoRelev = QStringLiteral("I");
    const int n = Relevan::InsertaRelevan(*dm, r);
    const auto leida = Relevan::LeeRelevan(dm->dbMain(), n);
    // Fatal on failure, since the lines below dereference the result.
    ASSERT_TRUE(leida);
    EXPECT_EQ(Relevan::SubTipoLeido(leida->SubTipoRelev), 0);
    // FechaDetec is not set above, and it reads back as the alert's own Fecha.
    EXPECT_EQ(leida->FechaDetec, QDate(2024, 3, 4));
    EXPECT_EQ(Relevan::ReportarLeido(QVariant()), u"No");
    EXPECT_EQ(Relevan::ReportarLeido(leida->Reportar), u"No");
    EXPECT_EQ(Relevan::ReportarLeido(true), u"Si");
    // A number that was never written gives an empty result, not a blank record.
    EXPECT_FALSE(Relevan::LeeRelevan(dm->dbMain(), n + 1));
    // The InfoReportes settings of a fresh installation.
    EXPECT_EQ(dm->Pref.TipoOpInuUsr, u"03");
    EXPECT_EQ(dm->Pref.TipoOpPreoc, u"03");
    EXPECT_EQ(dm->Pref.IncCompDllsRelev, 0);
    // Written through the data set's journal, as a posted row is.
    QFile bitacora(dm->ArchivoBitacora(QDate::currentDate()));
    ASSERT_TRUE(bitacora.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bitacora.readAll().contains("tRelevan"));
}

TEST_F(RelevanTest, DosConexionesALaVezNoCompartenNumeroNiPierdenFilas)
{
    constexpr int cada = 15;
    // The connection data and the alert are prepared before the second thread starts, so that
    // thread finds them complete.
    const db::ConnectionSpec spec = dm->dbMain().spec();
    TRCT_Relevan r = Relevan::SinOperacion(*dm, QStringLiteral("03"));
    r.TipoRelev = QStringLiteral("I");
    // The result is dropped. The call is made while there is still only one thread.
    esquema::tabla(db::names::Main, QStringLiteral("tRelevan"));
    QList<int> otros;
    // The second computer is a thread with a connection of its own, opened and closed inside that
    // thread. The inner block ends the handle before the connection is closed by name.
    std::thread otra([&] {
        {
            db::Database c = db::Database::open(QStringLiteral("otraComputadora"), spec);
            for (int i = 0; i < cada; ++i)
                otros << Relevan::InsertaRelevan(c, r);
        }
        db::Database::close(QStringLiteral("otraComputadora"));
    });
    QList<int> propios;
    for (int i = 0; i < cada; ++i)
        propios << Relevan::InsertaRelevan(*dm, r);
    // The join must come before otros is read, because the other thread fills that list without a
    // lock.
    otra.join();
    QSet<int> todos(propios.begin(), propios.end());
    todos.unite(QSet<int>(otros.begin(), otros.end()));
    // 30 different numbers mean that no number was handed out twice. With 30 rows and a highest
    // number of 30, the series also has no gaps.
    EXPECT_EQ(todos.size(), 2 * cada);
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT COUNT(*) FROM tRelevan")).toInt(), 2 * cada);
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT MAX(NoRelevan) FROM tRelevan")).toInt(), 2 * cada);
}

TEST_F(RelevanTest, UnNumeroTomadoPorOtraComputadoraSeSaltaDentroDeLaTransaccion)
{
    // Another computer holds alert 1 uncommitted while this one writes.
    QSemaphore escrita;
    const db::ConnectionSpec spec = dm->dbMain().spec();
    std::thread otra([&] {
        {
            db::Database c = db::Database::open(QStringLiteral("otraComputadora"), spec);
            db::Transaction t(c);
            // The row is inserted but not committed, so number 1 is taken while other connections
            // cannot yet count on seeing it.
            c.exec(QStringLiteral("INSERT INTO tRelevan (NoRelevan, NumEmp, Tipo, Folio) VALUES (1, 1, 'N', 1)"));
            // Released only after the insert has run. Earlier, the main thread could take number 1
            // first and the test would prove nothing.
            escrita.release();
            // The pause keeps the transaction open long enough for the main thread's insert to
            // meet the uncommitted row.
            QThread::msleep(500);
            t.commit();
        }
        db::Database::close(QStringLiteral("otraComputadora"));
    });
    escrita.acquire();
    TRCT_Relevan r = Relevan::SinOperacion(*dm, QStringLiteral("03"));
    const int n = Relevan::InsertaRelevan(*dm, r);
    otra.join();
    EXPECT_EQ(n, 2);
    // The second alert's Folio is 2 as well, so the folio follows the number finally taken and not
    // the first one tried.
    EXPECT_EQ(filas(QStringLiteral("NoRelevan, Folio")), (QStringList{"1|1", "2|2"}));
}

} // namespace
