// A second computer for the data-layer tests and the benchmark:
//   core_db_helper draw <count> <origin> <connection arguments...>
// draws and inserts <count> folios of company 1, type "C" into tFolios, one transaction
// each, and prints the number of rows it inserted;
//   core_db_helper open <connection arguments...>
// opens the database, prints the result of a query and ends with the connection open.
#include "core/db/dataset.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "dbtest.h"

#include <QCoreApplication>
#include <cstdio>

using namespace db;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("open")) {
        int next = 2;
        try {
            const Database db = Database::open(names::Main, dbtest::specFromArguments(args, next));
            std::printf("%d\n", db.scalar(QStringLiteral("SELECT 1")).toInt());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (args.value(1) != QLatin1String("draw")) {
        std::fprintf(stderr, "usage: core_db_helper draw <count> <origin> <connection...>\n");
        return 2;
    }
    const int count = args.value(2).toInt();
    const QString origin = args.value(3);
    int next = 4;
    try {
        Database db = Database::open(names::Main, dbtest::specFromArguments(args, next));
        Dataset ds(db, dbtest::folios());
        ds.setFilter(Field("NumEmp") == 1 && Field("Tipo") == "C");
        ds.open();
        int done = 0;
        for (int i = 0; i < count; ++i) {
            Transaction tx(db);
            ds.append();
            ds.setValue("NumEmp", 1);
            ds.setValue("Tipo", "C");
            ds.setValue("Origen", origin);
            postWithNextNumber(ds, "Folio", {}, Field("NumEmp") == 1 && Field("Tipo") == "C");
            tx.commit();
            ++done;
        }
        std::printf("%d\n", done);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    Database::closeAll();
    return 0;
}
