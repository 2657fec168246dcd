// Another computer writing the Order Express file from the same main database, for the operations
// export tests:
//   interchange_otra_caja_ops <its transfer database> <file> <first day> <last day> <connection arguments...>
// prints "listo", waits for a line on its input, gathers and writes the file, and prints "escrito"
// or the reason it did not.
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "core/tests/dbtest.h"
#include "interchange/exportaoperaciones.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int next = 5;
    try {
        db::Database::open(db::names::Main, dbtest::specFromArguments(args, next));
        const db::Database trans =
            db::Database::open(db::names::Trans, db::ConnectionSpec::sqlite(args.value(1), true));
        esquema::creaTablas(trans, db::names::Trans);
        TdmMain dm;
        setDmMain(&dm);
        dm.EmpresaActiva = 1;
        dm.NombreComputadora = QStringLiteral("CAJA2");
        const ExportaOperaciones::Periodo p{QDate::fromString(args.value(3), Qt::ISODate),
                                            QDate::fromString(args.value(4), Qt::ISODate)};
        std::printf("listo\n");
        std::fflush(stdout);
        std::string linea;
        std::getline(std::cin, linea);
        QString resultado = QStringLiteral("escrito");
        if (ExportaOperaciones::Reune(dm, ExportaOperaciones::OrderExpress, p) != ExportaOperaciones::Reunion::Hecha)
            resultado = QStringLiteral("sin reunir");
        else if (const auto r = ExportaOperaciones::Escribe(dm, ExportaOperaciones::OrderExpress, args.value(2), p,
                                                            ExportaOperaciones::LeeEmpresa(dm), p.final);
                 !r.escrito)
            resultado = r.error;
        std::printf("%s\n", resultado.toUtf8().constData());
        setDmMain(nullptr);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    db::Database::closeAll();
    return 0;
}
