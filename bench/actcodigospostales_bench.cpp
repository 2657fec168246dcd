// The postal service's whole catalogue, 150,000 lines, imported into an empty postal-code
// database, then the same file a second time (which adds nothing), each beside the floor: the
// same rows inserted by one prepared statement in one transaction. SQLite always; PostgreSQL
// when TAVRIN_TEST_PG_HOST/PORT name a server (scripts/bench starts one).
#include "basesbench.h"
#include "common/codec1252.h"
#include "core/datamain.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "interchange/catalogosarchivo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace db;

namespace {

constexpr int Lineas = 150000;

struct Linea
{
    QString codigo, asentamiento, tipo, municipio, estado, ciudad, claveEstado, claveTipo, claveMunicipio, ident, zona;
};

// About five settlements per code, grouped by state as the real file is, the municipality
// changing from one code to the next.
Linea linea(int i)
{
    const int codigo = 1000 + i / 5;
    const int estado = codigo * 32 / (1000 + Lineas / 5) + 1;
    const int municipio = codigo % 80 + 1;
    const QString e = QString::number(estado).rightJustified(2, u'0');
    const QString m = QString::number(municipio).rightJustified(3, u'0');
    return {QString::number(codigo).rightJustified(5, u'0'),
            QStringLiteral("Colonia %1").arg(i),
            i % 3 ? QStringLiteral("Colonia") : QStringLiteral("Fraccionamiento"),
            QStringLiteral("Municipio %1-%2").arg(estado).arg(municipio),
            QStringLiteral("Estado %1").arg(estado),
            QStringLiteral("Ciudad %1").arg(municipio),
            e,
            i % 3 ? QStringLiteral("09") : QStringLiteral("21"),
            m,
            QString::number(i % 10000).rightJustified(4, u'0'),
            QStringLiteral("Urbano")};
}

void escribeArchivo(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write("El Catalogo Nacional de Codigos Postales\r\n"
            "d_codigo|d_asenta|d_tipo_asenta|D_mnpio|d_estado|d_ciudad|d_CP|c_estado|c_oficina|c_CP|c_tipo_asenta|"
            "c_mnpio|id_asenta_cpcons|d_zona|c_cve_ciudad\r\n");
    for (int i = 0; i < Lineas; ++i) {
        const Linea l = linea(i);
        f.write(codec1252::codifica(QStringList{l.codigo, l.asentamiento, l.tipo, l.municipio, l.estado, l.ciudad,
                                                l.codigo, l.claveEstado, l.codigo, QString(), l.claveTipo,
                                                l.claveMunicipio, l.ident, l.zona, QStringLiteral("01")}
                                        .join(u'|')) +
                "\r\n");
    }
}

void vacia(const Database &db)
{
    for (const TableDef &t : esquema::tablas(names::ListaCPs)) {
        db.dropTable(t.name);
        db.createTable(t);
    }
}

// The floor: the same postal-code rows by one prepared statement in one transaction.
double piso(const Database &db)
{
    vacia(db);
    QElapsedTimer reloj;
    reloj.start();
    Transaction tx(db);
    for (int i = 0; i < Lineas; ++i) {
        const Linea l = linea(i);
        db.exec(QStringLiteral("INSERT INTO tCodigosPostales (CodigoPostal, Asentamiento, Ciudad, ClaveEstado, "
                               "ClaveTipoAsenta, ClaveMunicipio, IdentAsenta, Zona) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {l.codigo, l.asentamiento.toUpper(), l.ciudad.toUpper(), l.claveEstado, l.claveTipo, l.claveMunicipio,
                 l.ident, l.zona});
    }
    tx.commit();
    return reloj.elapsed() / 1000.0;
}

double importa(TdmMain &dm, const QString &archivo, int &agregados)
{
    QElapsedTimer reloj;
    reloj.start();
    agregados = CatalogosArchivo::ImportaCodigosPostales(dm, archivo).agregados;
    return reloj.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Each engine's line as soon as it is measured, also when a run is cut short.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir carpeta;
    const QString archivo = carpeta.filePath(QStringLiteral("CPdescarga.txt"));
    escribeArchivo(archivo);
    BasesBench bench("listacps.db", "tv_bench_actcps");
    for (const auto &[etiqueta, spec] : bench.bases) {
        TdmMain dm;
        setDmMain(&dm);
        const Database db = Database::open(names::ListaCPs, spec);
        const double p = piso(db);
        vacia(db);
        int primera = 0, segunda = 0;
        const double t1 = importa(dm, archivo, primera);
        const double t2 = importa(dm, archivo, segunda);
        std::printf("%s: %d lines; first import %.2f s (%d added), second %.2f s (%d added); floor (one prepared "
                    "INSERT per row, one transaction) %.2f s\n",
                    qPrintable(etiqueta), Lineas, t1, primera, t2, segunda, p);
        Database::close(names::ListaCPs);
        setDmMain(nullptr);
    }
    return 0;
}
