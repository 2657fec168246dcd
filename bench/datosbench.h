#pragma once
// A data folder for the start-up benchmarks: Tavrin.INI pointing at its own "DataBase"
// folder, whose main database has the real structure, its seeds and one company, and when
// asked the operations and customers of a busy branch (200,000 customers of two companies
// that use the same keys, with Spanish names, one in ten a company).

#include "common/inifile.h"
#include "core/db/transaction.h"
#include "core/schema/actualizaesquema.h"
#include "core/schema/esquema.h"
#include "core/sombrascliente.h"

#include <QDate>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <stdexcept>

namespace datosbench {

constexpr int Procesados = 1000000;
constexpr int Abiertos = 50000;
constexpr int Clientes = 200000;

struct Instalacion
{
    QTemporaryDir carpeta;
    QString programa() const { return carpeta.filePath(QStringLiteral("Tavrin")); }
    QString datos() const { return carpeta.filePath(QStringLiteral("DataBase")); }
};

inline void inserta(const db::Database &bd, const QString &sql, int filas, const std::function<QVariantList(int)> &fila)
{
    db::Transaction t(bd);
    QSqlQuery q(bd.qt());
    q.prepare(sql);
    for (int i = 0; i < filas; ++i) {
        const QVariantList valores = fila(i);
        // Yes/no columns hold 0 and 1 on both engines; PostgreSQL refuses a bound bool there.
        for (int c = 0; c < valores.size(); ++c)
            q.bindValue(c, valores.at(c).typeId() == QMetaType::Bool ? QVariant(int(valores.at(c).toBool()))
                                                                     : valores.at(c));
        if (!q.exec())
            throw std::runtime_error("no se pudo insertar una fila de prueba");
    }
    t.commit();
}

// Every table of the database's structure dropped and made again empty, without its seeds.
inline void rehaceTablas(const db::Database &bd, const QString &conexion)
{
    for (const db::TableDef &tabla : esquema::tablas(conexion))
        bd.dropTable(tabla.name);
    for (const db::TableDef &tabla : esquema::tablas(conexion))
        bd.createTable(tabla);
}

// A customer of the busy branch, made from its number: Spanish names, one in ten a company.
struct ClienteBench
{
    QString clave, nombre, paterno, materno, ident, rfc;
    bool moral = false;
};

inline ClienteBench clienteBench(int i)
{
    static const char *const nombres[] = {
        "JUAN",    "MARIA",     "JOSE",    "GUADALUPE", "FRANCISCO", "ROSA",    "ANTONIO",   "JUANA",
        "JESUS",   "MARGARITA", "MIGUEL",  "VERONICA",  "PEDRO",     "LETICIA", "ALEJANDRO", "PATRICIA",
        "MANUEL",  "ELIZABETH", "RICARDO", "GABRIELA",  "FERNANDO",  "SILVIA",  "JORGE",     "ALEJANDRA",
        "ROBERTO", "ADRIANA",   "EDUARDO", "CLAUDIA",   "RAUL",      "YOLANDA", "SERGIO",    "MONICA",
        "ARTURO",  "LAURA",     "ENRIQUE", "ARACELI",   "ÁNGEL",     "SOFÍA",   "IÑAKI",     "MARTÍN"};
    // The first surnames; the second ones also come from the last ten, which no first surname uses.
    static const char *const apellidos[] = {
        "HERNANDEZ", "GARCIA",   "MARTINEZ",  "LOPEZ",   "GONZALEZ", "PEREZ",     "RODRIGUEZ", "SANCHEZ", "RAMIREZ",
        "CRUZ",      "FLORES",   "GOMEZ",     "MORALES", "VAZQUEZ",  "REYES",     "JIMENEZ",   "TORRES",  "DIAZ",
        "GUTIERREZ", "RUIZ",     "MENDOZA",   "AGUILAR", "ORTIZ",    "MORENO",    "CASTILLO",  "ROMERO",  "ALVAREZ",
        "MENDEZ",    "CHAVEZ",   "RIVERA",    "JUAREZ",  "RAMOS",    "DOMINGUEZ", "HERRERA",   "MEDINA",  "CASTRO",
        "VARGAS",    "GUZMAN",   "VELAZQUEZ", "MUÑOZ",   "ROJAS",    "CONTRERAS", "SALAZAR",   "LUNA",    "ORTEGA",
        "SANTIAGO",  "GUERRERO", "BAUTISTA",  "ESTRADA", "NUÑEZ",    "QUIROGA",   "ZAMUDIO",   "YAÑEZ",   "OLIVARES",
        "BECERRA",   "ÚRSULO",   "PANTOJA",   "ZEPEDA",  "QUEZADA",  "VILLEGAS"};
    constexpr int nNombres = sizeof nombres / sizeof *nombres;
    constexpr int nApellidos = sizeof apellidos / sizeof *apellidos;
    ClienteBench c;
    c.clave = QString::number(10000001 + i);
    c.ident = QStringLiteral("IDE%1").arg(i, 7, 10, QLatin1Char('0'));
    if (i % 10 == 9) {
        c.moral = true;
        c.nombre = QStringLiteral("COMERCIAL %1 Y ASOCIADOS %2 S.A. DE C.V.")
                       .arg(QString::fromUtf8(apellidos[(i / 10) % (nApellidos - 10)]))
                       .arg(i / 10);
        c.rfc = QStringLiteral("EMP%1").arg(i % 1000000, 6, 10, QLatin1Char('0'));
        return c;
    }
    c.nombre = QString::fromUtf8(nombres[(i * 7) % nNombres]);
    c.paterno = QString::fromUtf8(apellidos[(i * 13 + 3) % (nApellidos - 10)]);
    c.materno = QString::fromUtf8(apellidos[(i * 31 + 5) % nApellidos]);
    c.rfc = c.paterno.left(2) + c.materno.left(1) + c.nombre.left(1) +
            QStringLiteral("%1").arg(i % 1000000, 6, 10, QLatin1Char('0'));
    return c;
}

// `total` customers in two companies that use the same keys (half each), with their search
// forms, and the general public of each.
inline void insertaClientes(const db::Database &bd, int total)
{
    const int porEmpresa = total / 2;
    inserta(bd,
            QStringLiteral("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, "
                           "Ident, RFC, PersonaMoral, ClaveNacion, ClaveSector, ClaveRiesgo, BusNombre, BusApPaterno, "
                           "BusApMaterno, BusApsNomb, BusNombAps, BusIdent, BusRFC) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                           "'MEX', '01', '1', ?, ?, ?, ?, ?, ?, ?)"),
            total + 2, [&](int fila) {
                const int empresa = fila < porEmpresa + 1 ? 1 : 2;
                const int i = empresa == 1 ? fila - 1 : fila - porEmpresa - 2;
                ClienteBench c = i < 0 ? ClienteBench{QStringLiteral("10000000"),
                                                      QStringLiteral("PUBLICO EN GENERAL"),
                                                      {},
                                                      {},
                                                      QStringLiteral("10000000"),
                                                      {},
                                                      false} // The second company's customers are other people.
                                       : clienteBench(empresa == 1 ? i : i + 7 * porEmpresa);
                if (i >= 0)
                    c.clave = QString::number(10000001 + i);
                return QVariantList{empresa, c.clave, c.nombre, c.paterno, c.materno, c.ident, c.rfc, c.moral}
                       << SombrasCliente::Valores(c.nombre, c.paterno, c.materno, c.ident, c.rfc);
            });
}

// A data folder whose main database has the real structure, its seeds, one company and,
// when `lleno`, the operations and customers of a busy branch.
inline std::unique_ptr<Instalacion> prepara(bool lleno)
{
    auto inst = std::make_unique<Instalacion>();
    QDir().mkpath(inst->datos());
    TIniFile(inst->carpeta.filePath(QStringLiteral("Tavrin.INI")))
        .WriteString(QStringLiteral("Control"), QStringLiteral("DataBasePath"), inst->datos());
    {
        const db::Database bd =
            db::Database::open(QStringLiteral("bench.prepara"),
                               db::ConnectionSpec::sqlite(inst->datos() + QStringLiteral("/Tavrin.db"), true));
        esquema::creaTablas(bd, db::names::Main);
        esquema::MarcaActualizacionesHechas(inst->datos() + QStringLiteral("/Pravedb.zel"),
                                            inst->carpeta.filePath(QStringLiteral("Tavrin.INI")));
        bd.exec(QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa, FecIniOps) VALUES (1, 'Casa de Cambio', "
                               "'2020-01-02')"));
        if (lleno) {
            const QDate inicio(2020, 1, 2);
            const QString movto =
                QStringLiteral("(NumEmp, Tipo, Folio, NumeroDivisa, Fecha, Hora, Cantidad, Cotizacion");
            inserta(bd,
                    QStringLiteral("INSERT INTO tProces ") + movto +
                        QStringLiteral(", FechaProceso) VALUES (1, ?, ?, 1, ?, '10:00:00', 100, 17.5, ?)"),
                    Procesados, [&](int i) {
                        const QString fecha = inicio.addDays(i / 1000).toString(Qt::ISODate);
                        return QVariantList{i % 2 ? QStringLiteral("C") : QStringLiteral("V"), i, fecha, fecha};
                    });
            inserta(bd,
                    QStringLiteral("INSERT INTO tMovtos ") + movto +
                        QStringLiteral(") VALUES (1, ?, ?, 1, '2024-03-05', '11:00:00', 100, 17.5)"),
                    Abiertos, [&](int i) {
                        return QVariantList{i % 2 ? QStringLiteral("C") : QStringLiteral("V"), Procesados + i};
                    });
            bd.exec(QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa, FecIniOps) VALUES (2, 'Otra Casa', "
                                   "'2020-01-02')"));
            insertaClientes(bd, Clientes);
        }
    }
    db::Database::close(QStringLiteral("bench.prepara"));
    return inst;
}

} // namespace datosbench
