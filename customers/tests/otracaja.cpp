// Another till on the same main database, for the customer tests:
//   customers_otra_caja <count> <connection arguments...>
// prints "listo" once connected, then writes <count> related persons of company 1, each with
// its partner row and its relation to customer 10000004, one statement at a time, and last
// prints how many it wrote.
#include "core/db/database.h"
#include "core/tests/dbtest.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.value(1).toInt();
    int next = 2;
    try {
        const db::Database db = db::Database::open(db::names::Main, dbtest::specFromArguments(args, next));
        std::printf("listo\n");
        std::fflush(stdout);
        int done = 0;
        for (int i = 0; i < count; ++i) {
            db.exec("INSERT INTO tPersonas (NumEmp, Nombre, Eliminado) VALUES (1, 'DE LA OTRA CAJA', 0)");
            db.exec("INSERT INTO tSocios (NumEmp, IdPersona, Eliminado) VALUES (1, -7, 0)");
            db.exec("INSERT INTO tRelCltesPers (NumEmp, ClaveCliente, IdPersonaRel, IdIdRelacion, IdRelTipo, "
                    "Eliminado) VALUES (1, '10000004', -7, -7, 2, 0)");
            ++done;
        }
        std::printf("%d\n", done);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    db::Database::closeAll();
    return 0;
}
