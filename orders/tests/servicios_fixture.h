#pragma once
// The services windows' tests: the orders' fixture with three service companies (7 charges
// 2.5 percent, 8 a flat 5, 10 nothing), builders of received services, and the operation rows
// read back as one line each.

#include "ordenes_fixture.h"

#include "core/datamain.h"
#include "orders/servicios.h"

#include "shell/main.h"

#include <QApplication>
#include <QSqlQuery>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace serviciostest {

using ordenestest::kJuan;
using Servicios::Servicio;

class ServiciosTest : public ordenestest::OrdenesTest
{
protected:
    void SetUp() override
    {
        ordenestest::OrdenesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // 7 charges a percentage, 8 a flat amount, 10 nothing.
        inserta(QStringLiteral("tBancos"), {{"NumeroBanco", 7},
                                            {"Banco", "LUZ DEL NORTE"},
                                            {"EsServicios", true},
                                            {"ComisionServicios", 2.5},
                                            {"EsComisionPorcentaje", true}});
        inserta(QStringLiteral("tBancos"), {{"NumeroBanco", 8},
                                            {"Banco", "AGUA POTABLE"},
                                            {"EsServicios", true},
                                            {"ComisionServicios", 5.0},
                                            {"EsComisionPorcentaje", false}});
        inserta(QStringLiteral("tBancos"),
                {{"NumeroBanco", 10}, {"Banco", "TELEFONOS"}, {"EsServicios", true}, {"ComisionServicios", 0.0}});
    }
    Servicio servicio(int compania, double cantidad)
    {
        Servicio s = Servicios::Nuevo(*dm);
        Servicios::PonCompania(*dm, s, compania);
        s.claveCliente = kJuan;
        s.cantidad = cantidad;
        s.fecha = efectivotest::kOperacion;
        return s;
    }
    // A service received and applied on the business date.
    Servicio recibido(int compania, double cantidad)
    {
        Servicio s = servicio(compania, cantidad);
        EXPECT_TRUE(Servicios::Aplica(*dm, s, QTime(11, 0)));
        return s;
    }
    // Runs `prueba` on the window `Ventana` opened by the main window's `comando`, then closes it.
    template <class Ventana> void conVentana(const QString &comando, const std::function<void(Ventana &)> &prueba)
    {
        TfrmMain principal;
        principal.RegistraVentana(comando, [](QWidget *duenio) -> QWidget * { return new Ventana(duenio); });
        bool corrida = false;
        QTimer vigia;
        vigia.setInterval(5);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            for (QWidget *v : QApplication::topLevelWidgets())
                if (auto *w = qobject_cast<Ventana *>(v); w && w->isVisible() && !corrida) {
                    corrida = true;
                    vigia.stop();
                    prueba(*w);
                    w->close();
                }
        });
        vigia.start();
        principal.EjecutaComando(comando);
        EXPECT_TRUE(corrida) << dialogos.textos().join(u'|').toStdString();
    }
    // "tipo folio divisa concepto cantidad afectaCaja folioCompl tipoCompl esCompl banco cliente cancelado".
    QStringList operaciones()
    {
        QStringList filas;
        dm->dbMain().forEach(
            QStringLiteral(
                "SELECT Tipo, Folio, NumeroDivisa, ClaveConcepto, Cantidad, AfectaCaja, FolioCompl, "
                "TipoCompl, EsCompl, NumeroBanco, ClaveCliente, Cancelado FROM tMovtos ORDER BY Tipo, Folio"),
            {}, [&](const QSqlQuery &q) {
                QStringList f;
                for (int i = 0; i < 12; ++i)
                    f << (q.value(i).isNull() ? QStringLiteral("-")
                          : i == 4            ? QString::number(q.value(i).toDouble(), 'f', 5)
                                              : q.value(i).toString());
                filas << f.join(u' ');
            });
        return filas;
    }
};

} // namespace serviciostest
