// The customer picker's searches on the busy branch's customers (bench/datosbench.h: two
// companies that use the same keys, Spanish names, one in ten a company), at 20,000 and at
// 200,000 customers on SQLite: each kind of search, the related-customers window's word
// searches over every company, the picker opened on a key and its grid scrolled to the end.

#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "customers/buscclte.h"
#include "customers/busquedaclientes.h"
#include "datosbench.h"

#include <QApplication>
#include <QTableView>
#include <benchmark/benchmark.h>

namespace {

namespace B = BusquedaClientes;

struct Caso
{
    const char *nombre;
    QString texto;
    B::Paso paso;
    bool candidatos = false; // the related-customers window's search, every company
};

QList<Caso> casos(int total)
{
    // A person of company 1 half-way through the keys.
    int k = total / 4;
    while (datosbench::clienteBench(k).moral)
        ++k;
    const datosbench::ClienteBench c = datosbench::clienteBench(k);
    const QString clave = QString::number(10000001 + k);
    return {
        {"clave", clave, B::Paso::Clave},
        {"numero", QString::number(k + 1), B::Paso::ClaveRellena},
        {"ident-minusculas", c.ident.toLower(), B::Paso::Ident},
        {"apellidos-y-nombre", c.paterno + u' ' + c.materno + u' ' + c.nombre, B::Paso::NombreCompleto},
        {"nombre-y-apellidos", c.nombre + u' ' + c.paterno + u' ' + c.materno, B::Paso::NombreCompleto},
        {"prefijo-nombre", QStringLiteral("marg"), B::Paso::Nombre},
        {"prefijo-paterno", QStringLiteral("gutie"), B::Paso::ApellidoPaterno},
        {"prefijo-materno", QStringLiteral("quir"), B::Paso::ApellidoMaterno},
        {"paterno-y-nombre", c.paterno + u' ' + c.nombre, B::Paso::Combinacion},
        {"contiene", c.materno + u' ' + c.nombre.left(3), B::Paso::Contiene},
        {"rfc", c.rfc.left(8), B::Paso::RFC},
        {"no-encontrado", QStringLiteral("XYZ NO EXISTE"), B::Paso::Ninguno},
        {"candidatos-tres-palabras", c.nombre.left(3) + u' ' + c.paterno.left(3) + u' ' + c.materno.left(3),
         B::Paso::Palabras, true},
        {"candidatos-dos-palabras", c.paterno + u' ' + c.nombre.left(2), B::Paso::Palabras, true},
        {"candidatos-no-encontrado", QStringLiteral("XYZ NO EXISTE"), B::Paso::Ninguno, true},
    };
}

void registra(int total)
{
    const QString prefijo = QString::number(total) + u'/';
    for (const Caso &c : casos(total)) {
        benchmark::RegisterBenchmark((prefijo + QLatin1String(c.nombre)).toStdString().c_str(), [c](benchmark::State
                                                                                                        &state) {
            const db::Database db = dmMain()->dbMain();
            const B::Ambito ambito =
                c.candidatos ? B::Ambito{-1, 0, {QStringLiteral("10000000")}} : B::Ambito{1, 0, {}};
            for (auto _ : state) {
                const B::Hallazgo h =
                    c.candidatos ? B::BuscaCandidato(db, ambito, c.texto, 6) : B::BuscaUsuario(db, ambito, c.texto, 6);
                if (h.paso != c.paso)
                    state.SkipWithError(("la búsqueda dio el paso " + std::to_string(int(h.paso))).c_str());
            }
        })->Unit(benchmark::kMillisecond);
    }
    const QString clave = QString::number(10000001 + total / 3);
    benchmark::RegisterBenchmark((prefijo + QStringLiteral("abre-en-una-clave")).toStdString().c_str(),
                                 [clave](benchmark::State &state) {
                                     for (auto _ : state) {
                                         TfrmBuscClte ventana;
                                         ventana.Prepara(clave, {}, true, true, true, true, false, 1, 0);
                                         if (ventana.ClaveActual() != clave)
                                             state.SkipWithError("no quedó en la clave");
                                     }
                                 })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefijo + QStringLiteral("recorre-hasta-el-final")).toStdString().c_str(),
                                 [](benchmark::State &state) {
                                     TfrmBuscClte ventana;
                                     ventana.Prepara({}, {}, true, true, true, true, false, 1, 0);
                                     auto *modelo = static_cast<db::DatasetModel *>(ventana.grid->model());
                                     for (auto _ : state) {
                                         modelo->reload();
                                         modelo->settle();
                                         const int ultima = modelo->rowCount() - 1;
                                         benchmark::DoNotOptimize(modelo->index(ultima, 0).data());
                                         ventana.grid->setCurrentIndex(modelo->index(ultima, 0));
                                     }
                                 })
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const int total : {20000, 200000}) {
        QTemporaryDir carpeta;
        const db::Database bd = db::Database::open(
            db::names::Main, db::ConnectionSpec::sqlite(carpeta.filePath(QStringLiteral("Tavrin.db")), true));
        for (const char *t : {"tCliente", "tEmpresa", "tImagenes"})
            bd.createTable(esquema::tabla(db::names::Main, QString::fromLatin1(t)));
        bd.exec(QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa) VALUES (1, 'Casa de Cambio'), (2, 'Otra')"));
        datosbench::insertaClientes(bd, total);
        TdmMain dm;
        dm.EmpresaActiva = 1;
        dm.NivelEmpActual = 0;
        setDmMain(&dm);
        registra(total);
        benchmark::ConsoleReporter informe;
        benchmark::RunSpecifiedBenchmarks(&informe);
        benchmark::ClearRegisteredBenchmarks();
        setDmMain(nullptr);
        db::Database::close(db::names::Main);
    }
    return 0;
}
