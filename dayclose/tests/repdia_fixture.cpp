/*
 * Prepares the database and the session that the report tests start from. SetUp fills the
 * company's dates, two employees, a customer and a second currency, and leaves Monday as the last
 * closed day. A test then calls diaCerrado, which registers a known set of operations and passes
 * them to cierra; that runs the close engine and moves the last close to the day just closed. The
 * dates live both in tEmpresa and in `dm`, and fechas writes the two together.
 */
#include "repdia_fixture.h"

#include "core/cierre.h"
#include "core/db/fieldtype.h"
#include "core/db/transaction.h"

#include <QSqlQuery>

namespace repdiatest {

void RepDiaTest::SetUp()
{
    CajaTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    fechas(kInicio, kLunes);
    dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET DiasSemNo = '1000001' WHERE NumEmp = 1"));
    persona(QStringLiteral("ADMIN"), QStringLiteral("ADMINISTRADOR"), 0);
    // The apostrophe in the key and in the name makes a query that pastes them unquoted fail.
    persona(QStringLiteral("K'O"), QStringLiteral("ANA O'HARA"), 2);
    dm->ClaveEmpActual = QStringLiteral("ADMIN");
    dm->NombreEmpActual = QStringLiteral("ADMINISTRADOR");
    dm->NivelEmpActual = 0;
    dm->NombreComputadora = QStringLiteral("CAJA1");
    dm->NombreEmpresaActiva = QStringLiteral("CAMBIOS D'LEÓN");
    cliente(QStringLiteral("10000001"), QStringLiteral("JOSÉ"), QStringLiteral("PEÑA"), QStringLiteral("O'BRIEN"));
    inserta(QStringLiteral("tDivisas"), {{"NumeroDivisa", 2},
                                         {"Divisa", QStringLiteral("LIBRA ESTERLINA")},
                                         {"ClaveGrupo", "1000"},
                                         {"ClaveInterna", "2"},
                                         {"DivisaRel", -1},
                                         {"Activa", true}});
    pdf = carpeta.archivo(QStringLiteral("reporte.pdf"));
}

void RepDiaTest::fechas(const QDate &inicio, const QDate &ultCierre)
{
    // An invalid date is stored as NULL, not as a converted date, which is how a company never
    // closed looks.
    dm->dbMain().exec(
        QStringLiteral("UPDATE tEmpresa SET FecIniOps = ?, UltCierre = ? WHERE NumEmp = 1"),
        {db::toStorageUntyped(inicio), ultCierre.isValid() ? db::toStorageUntyped(ultCierre) : QVariant()});
    dm->FechaIniOps = inicio;
    dm->FechaUltCierre = ultCierre;
}

void RepDiaTest::persona(const QString &clave, const QString &nombre, int nivel)
{
    // Any employee already holding the key is removed first, so a test can redefine one.
    dm->dbMain().exec(QStringLiteral("DELETE FROM tEmps WHERE ClaveEmp = ?"), {clave});
    inserta(QStringLiteral("tEmps"), {{"ClaveEmp", clave}, {"Nombre", nombre}, {"Nivel", nivel}});
}

void RepDiaTest::cierra(const QDate &dia)
{
    QList<int> divisas;
    dm->dbMain().forEach(QStringLiteral("SELECT NumeroDivisa FROM tDivisas ORDER BY NumeroDivisa"), {},
                         [&](const QSqlQuery &q) { divisas << q.value(0).toInt(); });
    // The order matters: each currency first, then entries and exits, then the totals, whose
    // capital and net profit become the next day's opening figures.
    db::Transaction tx(dm->dbMain());
    CierreDia c(*dm);
    for (int d : divisas)
        c.ProcesaDivisa(d, dia);
    c.ProcesaEntradasSalidas(dia);
    c.CierraTotales();
    c.EstableceIniciales(dia.addDays(1), c.CapitalCaja, c.GananciaNeta, QTime(21, 0));
    tx.commit();
    fechas(dm->FechaIniOps, dia);
}

// The sale of 120 at 17.5 takes 100 bought at 17.0 and 20 bought at 17.2: 100 x 0.5 + 20 x 0.3 =
// 56.00, the profit the reports are checked against.
void RepDiaTest::diaCerrado()
{
    registra(
        {{"Folio", 1}, {"Cantidad", 100.0}, {"Cotizacion", 17.0}, {"Fecha", kLunes}, {"ClaveCliente", "10000001"}});
    registra({{"Folio", 2}, {"Cantidad", 50.0}, {"Cotizacion", 17.2}, {"Hora", QTime(9, 30)}, {"ClaveEmp", "K'O"}});
    registra({{"Folio", 3},
              {"Tipo", "V"},
              {"Cantidad", 120.0},
              {"Cotizacion", 17.5},
              {"Hora", QTime(12, 0)},
              {"ClaveCliente", "10000001"}});
    registra({{"Folio", 5}, {"Cantidad", 30.0}, {"Cotizacion", 17.4}, {"Hora", QTime(11, 0)}});
    registra({{"Folio", 4}, {"NumeroDivisa", 2}, {"Cantidad", 10.0}, {"Cotizacion", 20.0}, {"Hora", QTime(13, 0)}});
    cierra(kDia);
}

void RepDiaTest::contiene(const QString &texto, const QStringList &partes)
{
    for (const QString &p : partes)
        EXPECT_TRUE(texto.contains(p)) << p.toStdString() << "\n" << texto.toStdString();
}

} // namespace repdiatest
