#pragma once
// The tests of the windows and reports over issued pawn tickets: company 1 open for postings
// today, a customer whose name carries accents and eñes, a group that lends at 0.5 % a day for
// 20 days, one article, and helpers that issue a ticket and pay on it through the writers.

#include "pawn/boletaempeno.h"
#include "pawn/pagoempeno.h"
#include "shell/tests/catalogo_fixture.h"
#include "till/recibos.h"

namespace boletastest {

class BoletasTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->EmpresaActiva = 1;
        dm->FechaUltCierre = hoy.addDays(-30);
        dm->FechaIniOps = hoy.addDays(-365);
        dm->Pref.PausaShowRpt = 0;
        dm->Pref.PausaPrn = 0;
        dm->Pref.PzoPagos = 1;
        dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET DiasSemNo = '0000000'"));
        inserta(QStringLiteral("tCliente"), {{"NumEmp", 1},
                                             {"ClaveCliente", "00000001"},
                                             {"Ident", "ID-1"},
                                             {"Nombre", QStringLiteral("JOSÉ")},
                                             {"ApellidoPaterno", QStringLiteral("PEÑA")},
                                             {"ApellidoMaterno", QStringLiteral("NÚÑEZ")}});
        inserta(QStringLiteral("tGrpProd"), {{"ClaveGrupo", "100"},
                                             {"Grupo", "ORO"},
                                             {"PorcComisDiaria", 0.5},
                                             {"PorcComisMens", 15.0},
                                             {"DiasPlazo", 20},
                                             {"ClaveUni", "100"}});
        inserta(QStringLiteral("tProds"),
                {{"ClaveProd", "1000"}, {"Producto", QStringLiteral("ANILLO DE MOÑO")}, {"ClaveGrupo", "100"}});
    }
    // A ticket of the customer lending `importe` on one item, dated `dias` ago; issued unless
    // `pendiente`.
    int emite(double importe, int dias = 20, bool pendiente = false)
    {
        const int n = BoletaEmpeno::Nueva(
            *dm, {0, hoy.addDays(-dias), QStringLiteral("00000001"), QStringLiteral("100"), 20, 0.5, false});
        BoletaEmpeno::AgregaPartida(*dm, n,
                                    {QStringLiteral("1000"), QStringLiteral("CON PIEDRA"), importe, 1, importe, 1});
        BoletaEmpeno::Emision e;
        if (!pendiente) {
            EXPECT_EQ(BoletaEmpeno::Emite(*dm, n, QTime(9, 0), e), BoletaEmpeno::Resultado::Hecho);
        }
        return n;
    }
    // Pays `importe` today at 12:30; the payment's number, 0 when refused or not written.
    int paga(int numero, double importe)
    {
        const auto b = PagoEmpeno::Lee(*dm, numero);
        const auto r = PagoEmpeno::Reparte(*b, PagoEmpeno::Calcula(*dm, *b, hoy), PagoEmpeno::TienePagos(*dm, numero),
                                           dm->Pref, importe, hoy);
        if (!std::holds_alternative<PagoEmpeno::Reparto>(r))
            return 0;
        PagoEmpeno::Aplicado a;
        return PagoEmpeno::Aplica(*dm, *b, std::get<PagoEmpeno::Reparto>(r), hoy, QTime(12, 30), a) ==
                       PagoEmpeno::Resultado::Hecho
                   ? a.posicion
                   : 0;
    }
    void estado(int numero, int status)
    {
        dm->dbMain().exec(QStringLiteral("UPDATE tEmpenos SET Status = ? WHERE NumEmp = 1 AND Numero = ?"),
                          {status, numero});
    }
    void contiene(const QString &texto, const QStringList &partes)
    {
        for (const QString &p : partes)
            EXPECT_TRUE(texto.contains(p)) << p.toStdString() << "\n" << texto.toStdString();
    }

    const QDate hoy = QDate::currentDate();
};

// The same, with the receipt printer recording each template run in `pasos`, and each wait
// once as "espera", on a clock of the test; PausaShowRpt is 2.
class ImpresionGrabadaTest : public BoletasTest
{
protected:
    void SetUp() override
    {
        BoletasTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        impresora.reloj = [this] { return relojMs; };
        impresora.alEsperar = [this] {
            relojMs += 1000;
            if (pasos.isEmpty() || pasos.last() != u"espera")
                pasos << QStringLiteral("espera");
        };
        impresora.ejecutaPlantilla = [this](const ImpresoraRecibos::Corrida &c, QString &) {
            pasos << c.plantilla;
            return true;
        };
        DataMain::instalaImpresionRecibos(&impresora);
        dm->Pref.PausaShowRpt = 2;
    }
    void TearDown() override
    {
        DataMain::instalaImpresionRecibos(nullptr);
        BoletasTest::TearDown();
    }

    ImpresoraRecibos impresora;
    qint64 relojMs = 0;
    QStringList pasos;
};

} // namespace boletastest
