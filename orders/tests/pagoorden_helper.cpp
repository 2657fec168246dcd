// A second till paying an order of house company 1, for the tests:
//   orders_pagoorden_helper <company> <code> <connection arguments...>
// reads the order, prints "listo", waits for a line on its input, then pays it (again while
// the other till holds the stock work table) and prints the result's number.
#include "core/datamain.h"
#include "core/tests/dbtest.h"
#include "core/tests/listassincoincidencias.h"
#include "orders/pagoorden.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: orders_pagoorden_helper <company> <code> <connection...>\n");
        return 2;
    }
    int next = 3;
    int resultado = -1;
    try {
        db::Database::open(db::names::Main, dbtest::specFromArguments(args, next));
        QTemporaryDir bitacora;
        TdmMain dm;
        setDmMain(&dm);
        ListasSinCoincidencias listas;
        dm.PonServicioListas(&listas);
        dm.EmpresaActiva = 1;
        dm.ClaveEmpActual = QStringLiteral("CAJA2");
        dm.NombreComputadora = QStringLiteral("CAJA2");
        dm.RutaBitacora = bitacora.path();
        const auto orden = RegistroOrdenes::Lee(dm, {1, args.value(1).toInt(), args.value(2)});
        if (!orden) {
            std::fprintf(stderr, "no order\n");
            return 1;
        }
        std::printf("listo\n");
        std::fflush(stdout);
        std::string linea;
        std::getline(std::cin, linea);
        PagoOrden::Pago pago;
        pago.fecha = orden->fecha;
        pago.hora = QTime(11, 0);
        pago.concepto = QStringLiteral("Envíos de Dinero");
        PagoOrden::Hecho h;
        for (int intento = 0; intento < 1500; ++intento) {
            h = PagoOrden::Paga(dm, *orden, pago);
            if (h.resultado != PagoOrden::Resultado::Ocupada)
                break;
            QThread::msleep(20);
        }
        resultado = int(h.resultado);
        dm.PonServicioListas(nullptr);
        setDmMain(nullptr);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    db::Database::closeAll();
    std::printf("%d\n", resultado);
    return 0;
}
