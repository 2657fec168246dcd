// A second till appending to the companies' ledger of house company 1, for the tests:
//   orders_edocompany_helper <rows> <connection arguments...>
// appends that many rows for company 7, each in its own transaction, and prints how many
// it appended.
#include "core/datamain.h"
#include "core/tests/dbtest.h"
#include "orders/edocompany.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: orders_edocompany_helper <rows> <connection...>\n");
        return 2;
    }
    int next = 2;
    int hechas = 0;
    try {
        db::Database::open(db::names::Main, dbtest::specFromArguments(args, next));
        QTemporaryDir bitacora;
        TdmMain dm;
        setDmMain(&dm);
        dm.EmpresaActiva = 1;
        dm.ClaveEmpActual = QStringLiteral("CAJA2");
        dm.RutaBitacora = bitacora.path();
        for (int i = 0; i < args.value(1).toInt(); ++i) {
            EdoCompany::Movimiento m;
            m.numeroCompany = 7;
            m.cantidad = 1;
            m.fecha = QDate(2024, 3, 5);
            m.claveConcepto = EdoCompany::ConceptoEnvios;
            EdoCompany::Agrega(dm, m);
            ++hechas;
        }
        setDmMain(nullptr);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    db::Database::closeAll();
    std::printf("%d\n", hechas);
    return 0;
}
