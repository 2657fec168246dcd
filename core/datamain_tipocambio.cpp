// The official dollar rate: the gazette's indicators file, the rates kept in tCotizOficial and
// the rate of the business date copied into the dollar row. Nothing here shows a message:
// without network, or with a feed that changed its form, the table keeps its last rates.

#include "common/inifile.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/fieldtype.h"
#include "core/schema/esquema.h"
#include "platform/sesionhttps.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <QtDebug>

namespace {

const QString kArchivoIndicadores = QStringLiteral("indicadores.xml");
// The gazette's file is small; anything much larger is not the feed.
constexpr qsizetype kMaximoBytes = 4 * 1024 * 1024;

// The text between ">" and the closing tag of a line, or nothing when the line lacks either.
std::optional<QString> contenido(const QString &linea, const QString &etiqueta)
{
    const int inicio = linea.indexOf(QLatin1Char('>'));
    const int fin = linea.indexOf(QStringLiteral("</") + etiqueta + QLatin1Char('>'));
    if (inicio < 0 || fin < inicio)
        return std::nullopt;
    return linea.mid(inicio + 1, fin - inicio - 1).trimmed();
}

} // namespace

bool TdmMain::LeeIndicadorDolar(double &cotizacion, QDate &fecha, const QString &archivo)
{
    cotizacion = -1;
    if (archivo.isEmpty())
        return false;
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bool enDolar = false;
    while (!f.atEnd()) {
        // The tags and values read here are plain ASCII, whatever the file's encoding.
        const QString linea = QString::fromLatin1(f.readLine());
        const int abre = linea.indexOf(QLatin1Char('<'));
        const int cierra = linea.indexOf(QLatin1Char('>'));
        if (abre < 0 || cierra < abre)
            continue;
        const QString etiqueta = linea.mid(abre + 1, cierra - abre - 1);
        if (etiqueta == QLatin1String("title")) {
            if (contenido(linea, etiqueta).value_or(QString()) == QLatin1String("DOLAR"))
                enDolar = true;
        } else if (enDolar && etiqueta == QLatin1String("description")) {
            bool ok = false;
            const double valor = contenido(linea, etiqueta).value_or(QString()).toDouble(&ok);
            if (!ok) {
                cotizacion = -1;
                return false;
            }
            cotizacion = valor;
        } else if (enDolar && etiqueta == QLatin1String("valueDate")) {
            fecha = QDate::fromString(contenido(linea, etiqueta).value_or(QString()), QStringLiteral("dd/MM/yyyy"));
            return fecha.isValid();
        }
    }
    return false;
}

QString TdmMain::DireccionIndicadores() const
{
    return TIniFile(QDir(RutaBaseDatos).filePath(QStringLiteral("Pravedb.zel")))
        .ReadString(QStringLiteral("Control"), QStringLiteral("URLIndicadores"), QString());
}

bool TdmMain::DescargaTipoCambioOficial()
{
    const QString direccion = DireccionIndicadores();
    if (direccion.isEmpty())
        return false;
    QString error;
    if (!SesionHttps::direccionBase(direccion, &error).isValid()) {
        qWarning().noquote() << "Tipo de cambio oficial: dirección no válida:" << error;
        return false;
    }
    SesionHttps::Opciones opciones;
    opciones.servidor = direccion;
    opciones.segundosConexion = SegundosIndicadores;
    opciones.segundosSinDatos = SegundosIndicadores;
    opciones.archivoCA = ArchivoCAIndicadores;
    SesionHttps sesion(opciones);
    QByteArray bytes;
    const auto r = sesion.descargaEnMemoria(kArchivoIndicadores, bytes, kMaximoBytes);
    if (!r.ok() || r.codigoHttp >= 400) {
        qWarning().noquote() << "Tipo de cambio oficial: no se descargó:" << r.detalle;
        return false;
    }
    const QString copia = QDir(RutaAplicacion).filePath(kArchivoIndicadores);
    QSaveFile archivo(copia);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(bytes) != bytes.size() || !archivo.commit()) {
        qWarning().noquote() << "Tipo de cambio oficial: no se pudo guardar" << copia;
        return false;
    }
    double cotizacion = -1;
    QDate fecha;
    if (!LeeIndicadorDolar(cotizacion, fecha, copia))
        return false;
    // Written so that a "nan" of the feed, which compares false both ways, is out of range too.
    if (!(cotizacion >= CotizOficialMinima && cotizacion <= CotizOficialMaxima)) {
        qWarning().noquote() << "Tipo de cambio oficial fuera de rango, no se guarda:" << cotizacion;
        GrabaError(QStringLiteral("Tipo de cambio oficial fuera de rango: %1 del %2")
                       .arg(cotizacion)
                       .arg(fecha.toString(QStringLiteral("dd/MM/yyyy"))),
                   direccion + kArchivoIndicadores);
        return false;
    }
    try {
        db::Dataset tCotizOficial(dbMain(), esquema::tabla(QStringLiteral("tCotizOficial")));
        tCotizOficial.open();
        if (tCotizOficial.findKey({1, fecha}))
            return true;
        tCotizOficial.append();
        tCotizOficial.setValue(QStringLiteral("NumeroDivisa"), 1);
        tCotizOficial.setValue(QStringLiteral("Fecha"), fecha);
        tCotizOficial.setValue(QStringLiteral("CotizOfic"), cotizacion);
        tCotizOficial.post();
    } catch (const db::DbError &e) {
        // Another computer may have stored the same day a moment ago.
        qWarning().noquote() << "Tipo de cambio oficial no guardado:" << e.message();
        return false;
    }
    return true;
}

bool TdmMain::DameCotizOficial(double &cotizacion, const QDate &fecha)
{
    cotizacion = 0;
    if (!fecha.isValid())
        return false;
    QDate publicado = fecha;
    DameDiaHabilAnterior(publicado, 1);
    const db::Database db = dbMain();
    const auto &d = db.dialect();
    QList<double> cotizaciones;
    db.forEach(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ?")
            .arg(d.quote(QStringLiteral("CotizOfic")), d.quote(QStringLiteral("tCotizOficial")),
                 d.quote(QStringLiteral("NumeroDivisa")), d.quote(QStringLiteral("Fecha"))),
        {1, db::toStorageUntyped(publicado)}, [&](const QSqlQuery &q) { cotizaciones << q.value(0).toDouble(); },
        QStringLiteral("tCotizOficial"));
    if (cotizaciones.size() != 1)
        return false;
    cotizacion = cotizaciones.first();
    return true;
}

void TdmMain::ActualizaTipoCambioOficial()
{
    DescargaTipoCambioOficial();
    double cotizacion = 0;
    try {
        // Without the rate of the day the row gets 0, which the tills read as "no official rate".
        DameCotizOficial(cotizacion, FechaTrabajo);
        db::Dataset &divisas = dataset(tDivisas, dbMain(), QStringLiteral("tDivisas"));
        if (!divisas.isOpen())
            divisas.open();
        if (divisas.locate(QStringLiteral("NumeroDivisa"), 1)) {
            divisas.edit();
            divisas.setValue(QStringLiteral("TipCambOfic"), cotizacion);
            divisas.post();
        }
    } catch (const db::DbError &e) {
        qWarning().noquote() << "Tipo de cambio oficial no escrito en la divisa:" << e.message();
    }
}
