// A second till settling services of house company 1 with company 8, for the tests:
//   orders_liquidaciones_helper <first> <last> <connection arguments...>
// tries to settle each service from <first> to <last> on its own, in order, and prints how
// many it settled.
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "core/tests/dbtest.h"
#include "orders/liquidaciones.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: orders_liquidaciones_helper <first> <last> <connection...>\n");
        return 2;
    }
    int next = 3;
    int hechas = 0;
    try {
        db::Database::open(db::names::Main, dbtest::specFromArguments(args, next));
        QTemporaryDir carpeta;
        // This till's own selection, empty.
        db::Database::open(db::names::Local, db::ConnectionSpec::sqlite(carpeta.filePath(QStringLiteral("l.db")), true))
            .createTable(esquema::tabla(db::names::Local, QStringLiteral("tTempServs")));
        TdmMain dm;
        setDmMain(&dm);
        dm.EmpresaActiva = 1;
        dm.ClaveEmpActual = QStringLiteral("CAJA2");
        dm.RutaBitacora = carpeta.path();
        for (int n = args.value(1).toInt(); n <= args.value(2).toInt(); ++n)
            if (Liquidaciones::Paga(dm, 8, {n}, QDate(2024, 3, 5), QTime(15, 0)))
                ++hechas;
        setDmMain(nullptr);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    db::Database::closeAll();
    std::printf("%d\n", hechas);
    return 0;
}
