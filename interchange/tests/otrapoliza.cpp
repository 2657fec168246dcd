// Another computer generating the journal policy of a day in the same main database:
//   interchange_otra_poliza <file> <connection arguments...>
// generates policy 7 of 5 March 2024 of company 1, prints "listo" once its lines are being
// stored, waits for a line on its input, writes the file while it still holds the work tables
// and prints how many lines it wrote.
#include "core/datamain.h"
#include "core/tests/dbtest.h"
#include "dayclose/reportesdia.h"
#include "interchange/polizas.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int next = 2;
    try {
        db::Database::open(db::names::Main, dbtest::specFromArguments(args, next));
        TdmMain dm;
        setDmMain(&dm);
        dm.EmpresaActiva = 1;
        dm.NombreComputadora = QStringLiteral("CAJA2");
        const QDate dia(2024, 3, 5);
        const ReportesDia::Retencion tablas(dm, {QStringLiteral("tTempMovtos"), QStringLiteral("tPolizas")});
        const Polizas::Poliza p =
            Polizas::Genera(dm, {1, 7, dia, Polizas::kConceptoDia}, false, [](const QString &paso) {
                if (paso != QStringLiteral("Generando la Póliza..."))
                    return;
                std::printf("listo\n");
                std::fflush(stdout);
                std::string linea;
                std::getline(std::cin, linea);
            });
        QString error;
        const QStringList lineas = Polizas::Lineas(dm, p, dia, 7, Polizas::kConceptoDia, Polizas::Estilo::Dia);
        if (p.estado != Polizas::Poliza::Hecha || !Polizas::EscribeArchivo(args.value(1), lineas, error))
            throw std::runtime_error("no se generó la póliza " + error.toStdString());
        std::printf("%d\n", int(lineas.size()));
        setDmMain(nullptr);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    db::Database::closeAll();
    return 0;
}
