// Another computer importing into the same main database, for the customer import tests:
//   interchange_otra_caja <count> <its own list database> <connection arguments...>
// fills its list with <count> customers of its own, prints "listo", waits for a line on its
// input, registers them into company 1 and prints how many it registered.
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "core/tests/dbtest.h"
#include "interchange/importaclientes.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.value(1).toInt();
    int next = 3;
    try {
        db::Database::open(db::names::Main, dbtest::specFromArguments(args, next));
        const db::Database local =
            db::Database::open(db::names::Local, db::ConnectionSpec::sqlite(args.value(2), true));
        esquema::creaTablas(local, db::names::Local);
        TdmMain dm;
        setDmMain(&dm);
        dm.EmpresaActiva = 1;
        for (int i = 0; i < count; ++i)
            local.exec(QStringLiteral("INSERT INTO tTempCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, "
                                      "ClaveSector, Observaciones) VALUES (1, ?, ?, 'REMOTA', '1000', 'Usuario "
                                      "Agregado')"),
                       {QString::number(i), QStringLiteral("OTRA %1").arg(i)});
        std::printf("listo\n");
        std::fflush(stdout);
        std::string linea;
        std::getline(std::cin, linea);
        const ImportaClientes::Registro r = ImportaClientes::Registra(dm, {});
        std::printf("%d\n", r.registrados);
        setDmMain(nullptr);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    db::Database::closeAll();
    return 0;
}
