// The companies' statements of a period: the opening balance from the earliest monthly close
// and the ledger up to the day before, the period's movements, only the active house company's
// money, and the four reports read back from their PDF.

#include "companias_fixture.h"

#include "core/db/lease.h"
#include "core/operacionesperiodo.h"
#include "dayclose/reportesdia.h"
#include "orders/edocomp.h"
#include "orders/estadoscompanias.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using EstadosCompaniasTest = companiastest::CompaniasTest;
using EstadosCompanias::Eleccion;

// Builds the choice for April 2024, with the limits both as dates and as text. The company can be
// left at -1 when all are asked for.
Eleccion abril(int clase, bool todas, int compania = -1)
{
    Eleccion e;
    e.clase = clase;
    e.todas = todas;
    e.numeroCompany = compania;
    e.inicio = QDate(2024, 4, 1);
    e.fin = QDate(2024, 4, 30);
    e.textoInicio = QStringLiteral("01/04/2024");
    e.textoFin = QStringLiteral("30/04/2024");
    return e;
}

// Checks the rows Prepara leaves in tTempECCompany: one opening row per company and currency where
// there is a balance, followed by the movements of the period.
TEST_F(EstadosCompaniasTest, TheOpeningBalanceStartsFromTheEarliestCloseAndAddsTheLedgerUpToTheDayBefore)
{
    // Opening pesos of company 5: 1000 at the end of January + 200 - 50 = 1150. Starting from the
    // February close would give 4950, and adding the January movement again would give 1250.
    saldo(1, 5, 0, QDate(2024, 1, 31), 1000, 1);
    saldo(1, 5, 0, QDate(2024, 2, 29), 5000, 1);
    saldo(2, 5, 0, QDate(2024, 1, 31), 99999, 1);  // another branch's
    mov(1, 5, 0, "I", 100, 1, QDate(2024, 1, 10)); // inside the closed January
    mov(1, 5, 0, "I", 200, 1, QDate(2024, 2, 15));
    mov(1, 5, 0, "E", 50, 1, QDate(2024, 3, 31));
    mov(1, 5, 0, "E", 999, 1, QDate(2024, 3, 1), false, false); // not in the statement
    mov(1, 5, 0, "E", 999, 1, QDate(2024, 3, 2), true);         // cancelled
    mov(2, 5, 0, "I", 999, 1, QDate(2024, 3, 3));               // another branch's
    // Of these three April rows only the 7 is listed; the 8 is outside the statement and the 9
    // belongs to another house company.
    mov(1, 5, 0, "I", 7, 1, QDate(2024, 4, 2));                 // the period's
    mov(1, 5, 0, "I", 8, 1, QDate(2024, 4, 3), false, false);
    mov(2, 5, 0, "I", 9, 1, QDate(2024, 4, 4));
    // 1700 received less 1750 paid leaves no units and -50 pesos, so the opening row is an expense
    // of 50.00 at rate 1.
    mov(1, 5, 1, "I", 100, 17, QDate(2024, 3, 1));
    mov(1, 5, 1, "E", 100, 17.5, QDate(2024, 3, 2)); // no dollars left, 50 pesos owed
    // A negative opening balance appears as an expense with a positive amount: 300 pesos here, and
    // 10 units at 17 in the next row.
    mov(1, 6, 0, "E", 300, 1, QDate(2024, 3, 10));
    mov(1, 6, 1, "E", 10, 17, QDate(2024, 3, 11));
    mov(1, 7, 0, "I", 55, 1, QDate(2024, 3, 11)); // a service company: not a transfer statement
    // Opening rows carry a negative number, which both marks them and sorts them ahead of the
    // movements. The text shows only saldo or mov, so the test does not depend on the exact
    // numbers.
    const auto filas = [&] {
        QStringList r;
        dm->dbMain().forEach(QStringLiteral("SELECT Numero, NumeroCompany, NumeroDivisa, Tipo, Cantidad, Cotizacion, "
                                            "Fecha, NumEmp FROM tTempECCompany ORDER BY NumeroCompany, NumeroDivisa, "
                                            "Numero"),
                             {}, [&](const QSqlQuery &q) {
                                 r << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                                          .arg(q.value(0).toInt() < 0 ? QStringLiteral("saldo") : QStringLiteral("mov"))
                                          .arg(q.value(1).toInt())
                                          .arg(q.value(2).toInt())
                                          .arg(q.value(3).toString())
                                          .arg(q.value(4).toDouble(), 0, 'f', 2)
                                          .arg(q.value(5).toDouble(), 0, 'f', 4)
                                          .arg(q.value(6).toDate().toString(Qt::ISODate))
                                          .arg(q.value(7).toInt());
                             });
        return r;
    };
    // The return value is the number of rows prepared, four openings and one movement. It is what
    // tells a caller that a period is empty.
    EXPECT_EQ(EstadosCompanias::Prepara(*dm, abril(EstadosCompanias::EdoEnvios, true)), 5);
    // Opening rows are dated 31 March, the day before the period begins.
    EXPECT_EQ(filas(), (QStringList{QStringLiteral("saldo 5 0 I 1150.00 1.0000 2024-03-31 1"),
                                    QStringLiteral("mov 5 0 I 7.00 1.0000 2024-04-02 1"),
                                    QStringLiteral("saldo 5 1 E 50.00 1.0000 2024-03-31 1"),
                                    QStringLiteral("saldo 6 0 E 300.00 1.0000 2024-03-31 1"),
                                    QStringLiteral("saldo 6 1 E 10.00 17.0000 2024-03-31 1")}));
    // The work table is emptied by hand so that rows of the statement just checked cannot mix with
    // those of the next.
    dm->dbMain().exec(QStringLiteral("DELETE FROM tTempECCompany"));
    // Company 6 has no movement in April, so its two rows are the openings in pesos and in
    // currency 1.
    EXPECT_EQ(EstadosCompanias::Prepara(*dm, abril(EstadosCompanias::EdoEnvios, false, 6)), 2);
    dm->dbMain().exec(QStringLiteral("DELETE FROM tTempECCompany"));
    // A company never closed and with nothing before the period lists its movements alone.
    mov(1, 7, 0, "E", 20, 1, QDate(2024, 4, 9));
    // The two rows are the opening of 55 from 11 March and the payment of 20 on 9 April.
    EXPECT_EQ(EstadosCompanias::Prepara(*dm, abril(EstadosCompanias::EdoServicios, true)), 2);
}

TEST_F(EstadosCompaniasTest, TheReportsReadBackFromTheirPdfAndAnEmptyPeriodOrABusyTableIsSaid)
{
    for (const char *f : {"EdoCompany.rpt", "EdoCmpTot.rpt", "PagosCom.rpt", "Servicios.rpt"})
        copiaFormato(QString::fromLatin1(f));
    // The figures looked for in the statement follow from these rows: 400 + 125.50 - 300 = 225.50.
    saldo(1, 7, 0, QDate(2024, 3, 31), 400, 1);
    mov(1, 7, 0, "I", 125.5, 1, QDate(2024, 4, 3));
    mov(1, 7, 0, "E", 300, 1, QDate(2024, 4, 8));
    // The amount 777 is used nowhere else, so finding it in a PDF proves that another house
    // company's money got in.
    mov(2, 7, 0, "E", 777, 1, QDate(2024, 4, 8)); // another branch's payment
    // The services report needs this row in tServicios; the ledger rows above serve the statement
    // and the payments.
    inserta(QStringLiteral("tServicios"), {{"NumEmp", 1},
                                           {"Numero", 1},
                                           {"NumeroCompany", 7},
                                           {"ClaveCliente", ordenestest::kAna},
                                           {"Fecha", QDate(2024, 4, 3)},
                                           {"Cantidad", 125.5},
                                           {"Tipo", "I"},
                                           {"Folio", 1},
                                           {"Cancelado", false},
                                           {"Pagado", false}});
    const QString pdf = carpeta.archivo(QStringLiteral("estado.pdf"));
    // The service statement is printed twice, for one company and for all of them, and both must
    // reach the same final balance.
    const struct
    {
        int clase;
        bool todas;
        QStringList partes;
    } casos[] = {
        {EstadosCompanias::EdoServicios,
         false,
         {QStringLiteral("ESTADO DE CUENTA DE COMPAÑIAS DEL 01/04/2024 AL 30/04/2024"), QStringLiteral("LUZ DEL NORTE"),
          QStringLiteral("SALDO ANTERIOR"), QStringLiteral("400.00"), QStringLiteral("125.50"),
          QStringLiteral("300.00"), QStringLiteral("225.50")}},
        {EstadosCompanias::EdoServicios,
         true,
         {QStringLiteral("Saldo Anterior"), QStringLiteral("LUZ DEL NORTE"), QStringLiteral("225.50")}},
        {EstadosCompanias::Pagos,
         false,
         {QStringLiteral("PAGOS O EGRESOS POR COMPAÑIA DEL 01/04/2024 AL 30/04/2024"), QStringLiteral("300.00")}},
        {EstadosCompanias::Servicios,
         false,
         {QStringLiteral("RELACION DE SERVICIOS POR COMPAÑIA DEL 01/04/2024 AL 30/04/2024"), QStringLiteral("ANA RUIZ"),
          QStringLiteral("RECIBIDO"), QStringLiteral("125.50")}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.clase);
        // The cases share one path, so the old PDF is removed first; otherwise a report that
        // printed nothing would pass on the text of the previous one.
        QFile::remove(pdf);
        TfrmEdoCompany w;
        // The window is a local object, so closing it must not make Qt delete it.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.archivoPdf = pdf;
        w.PonClase(c.clase);
        w.show();
        // A combo without company 7 would make the rest of the case meaningless, so the test stops
        // here.
        ASSERT_TRUE(efectivotest::EfectivoTest::elige(w.cbCompany, 7));
        (c.todas ? w.rbTodas : w.rbUna)->setChecked(true);
        w.edFecIni->setText(QStringLiteral("01/04/2024"));
        w.edFecFin->setText(QStringLiteral("30/04/2024"));
        w.btImprimirClick();
        // Collapsing the white space lets a phrase match even where the PDF text breaks it over
        // lines or pads it.
        const QString texto = textoPdf(pdf).simplified();
        for (const QString &p : c.partes)
            EXPECT_TRUE(texto.contains(p)) << p.toStdString() << "\n"
                                           << texto.toStdString() << dialogos.textos().join(u'|').toStdString();
        // Checked in each case, since all four reports have to be limited to the active house
        // company.
        EXPECT_FALSE(texto.contains(QStringLiteral("777"))) << "another branch's";
    }

    TfrmEdoCompany w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.archivoPdf = pdf;
    w.PonClase(EstadosCompanias::Servicios);
    w.show();
    // May has neither services nor movements, so the window must give a message, and its wording
    // depends on the class.
    w.edFecIni->setText(QStringLiteral("01/05/2024"));
    w.edFecFin->setText(QStringLiteral("31/05/2024"));
    w.btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), u"No existen Servicios en el período.");
    // The same window changes class and keeps its dates, so only the kind of report differs from
    // the previous attempt.
    w.PonClase(EstadosCompanias::Pagos);
    w.btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), u"No existen Operaciones en el período.");
    w.PonClase(EstadosCompanias::EdoEnvios);
    // Another till holds the lease on the work table, so the statement must be refused with the
    // busy message and not write among its rows. Acquiring it here also shows that the earlier
    // statements gave their own lease back.
    db::ExclusiveLease otra(dm->dbMain(), QStringLiteral("tTempECCompany"), QStringLiteral("CAJA2"));
    ASSERT_TRUE(otra.acquire());
    w.btImprimirClick();
    EXPECT_EQ(dialogos.mensajes().last(), DataMain::MensajeTablaOcupada);
}

} // namespace
