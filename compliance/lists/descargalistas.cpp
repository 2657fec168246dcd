/*
 * Locates the list files on disk and fetches them over HTTPS. DescargaOFAC and DescargaONU check
 * the configured address, set up a session and pass each file to DescargaArchivo, which streams it
 * through AlArchivo into a QSaveFile and commits it only when complete. The folders come from the
 * RutaIni file, the UN address from the RutaPravedb file and the OFAC address from the loaded
 * preferences.
 */
#include "compliance/lists/descargalistas.h"

#include "common/inifile.h"
#include "core/datamain.h"
#include "platform/rutas.h"
#include "platform/sesionhttps.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QUrl>

Q_LOGGING_CATEGORY(lcDescargaListas, "tavrin.listas.descarga")

namespace DescargaListas {

QString ArchivoCA;

namespace {

const QString kControl = QStringLiteral("Control");

// Writes into the temporary file and keeps the events of the window flowing, so that its
// panels repaint while a long file arrives.
class AlArchivo : public SesionHttps::Receptor
{
public:
    explicit AlArchivo(QSaveFile &archivo) : m_archivo(archivo) {}
    void tamano(qint64 bytes) override { anunciado = bytes; }
    bool recibe(const char *datos, qsizetype largo) override
    {
        // Counted here so that DescargaArchivo can compare the total with the announced size. A
        // short write answers false, which reports to the session that the block was not stored.
        recibidos += largo;
        return m_archivo.write(datos, largo) == largo;
    }
    bool sigue() override
    {
        // This also delivers clicks and timers, so other code of the window may run in the middle
        // of a transfer. The fixed true means that the transfer is not stopped from here.
        QCoreApplication::processEvents();
        return true;
    }
    // Stays at -1 while no size has been announced, and the size comparison is then skipped.
    qint64 anunciado = -1;
    qint64 recibidos = 0;

private:
    QSaveFile &m_archivo;
};

SesionHttps::Opciones opciones(const QString &servidor)
{
    SesionHttps::Opciones o;
    o.servidor = servidor;
    o.archivoCA = ArchivoCA;
    o.segundosConexion = 20;
    o.segundosSinDatos = 60;
    return o;
}

QString ajuste(TdmMain &dm, const QString &clave)
{
    // Trimmed, so that a setting made only of blanks counts as missing.
    return TIniFile(dm.RutaPravedb).ReadString(kControl, clave, {}).trimmed();
}

// The address as the session takes it; empty, with the reason logged, when it is missing or
// is not a plain https address.
QString direccionValida(const QString &direccion, const char *que)
{
    QString error;
    if (!SesionHttps::direccionBase(direccion, &error).isValid()) {
        qCWarning(lcDescargaListas).noquote() << que << ":" << error;
        return {};
    }
    return direccion;
}

} // namespace

QString CarpetaLista(TdmMain &dm, const QString &clave)
{
    return rutas::aLocal(TIniFile(dm.RutaIni).ReadString(kControl, clave, {}));
}

QString CarpetaListaPSR(TdmMain &dm)
{
    return CarpetaLista(dm, QStringLiteral("DataBaseListaPSR"));
}

ImportaListas::ArchivosOFAC ArchivosOFAC(TdmMain &dm)
{
    const QDir carpeta(CarpetaListaPSR(dm));
    return {carpeta.filePath(QStringLiteral("sdn.csv")), carpeta.filePath(QStringLiteral("add.csv")),
            carpeta.filePath(QStringLiteral("alt.csv"))};
}

QString ArchivoONU(TdmMain &dm)
{
    return QDir(CarpetaListaPSR(dm)).filePath(QStringLiteral("consolidated.xml"));
}

bool DescargaArchivo(SesionHttps &sesion, const QString &ruta, const QString &destino, const Listas::Avance &avance)
{
    avance.ponNombre(QStringLiteral("Descargando %1...").arg(ruta));
    QSaveFile archivo(destino);
    if (!archivo.open(QIODevice::WriteOnly)) {
        qCWarning(lcDescargaListas).noquote() << "No se pudo crear" << destino << ":" << archivo.errorString();
        avance.ponNombre(QStringLiteral("No se pudo escribir %1.").arg(ruta));
        return false;
    }
    AlArchivo receptor(archivo);
    const SesionHttps::Respuesta r = sesion.descarga(ruta, receptor);
    // With 1000 bytes announced and 900 received the file is rejected even on HTTP 200. Without an
    // announced size only the session's result and the HTTP code decide.
    const bool completo =
        r.ok() && r.codigoHttp == 200 && (receptor.anunciado < 0 || receptor.anunciado == receptor.recibidos);
    if (!completo) {
        // The temporary file goes; the list's previous file stays as it was.
        archivo.cancelWriting();
        qCWarning(lcDescargaListas).noquote()
            << "Descarga fallida de" << ruta << ":" << r.detalle << "HTTP" << r.codigoHttp << "recibidos"
            << receptor.recibidos << "de" << receptor.anunciado;
        avance.ponNombre(QStringLiteral("Falló la descarga de %1.").arg(ruta));
        return false;
    }
    // QSaveFile also reports earlier write errors here, so the file counts as received only after
    // the commit succeeds.
    if (!archivo.commit()) {
        qCWarning(lcDescargaListas).noquote() << "No se pudo reemplazar" << destino << ":" << archivo.errorString();
        avance.ponNombre(QStringLiteral("No se pudo escribir %1.").arg(ruta));
        return false;
    }
    avance.ponNombre(QStringLiteral("%1 recibido (%2 bytes).").arg(ruta).arg(receptor.recibidos));
    return true;
}

ResultadoOFAC DescargaOFAC(TdmMain &dm, const ImportaListas::ArchivosOFAC &destinos, const Listas::Avance &avance)
{
    ResultadoOFAC r;
    const QString direccion = direccionValida(dm.Pref.OfacSite, "OfacSite");
    if (direccion.isEmpty()) {
        avance.ponNombre(QStringLiteral("No se ha configurado la dirección de descarga de la lista SDN/OFAC."));
        return r;
    }
    SesionHttps sesion(opciones(direccion));
    avance.ponNombre(QStringLiteral("Conectando con %1...").arg(direccion));
    if (!sesion.conecta().ok()) {
        avance.ponNombre(QStringLiteral("No fue posible conectar con %1.").arg(direccion));
        return r;
    }
    // The first failure stops the chain, but a file already committed stays. If sdn.csv arrives
    // and add.csv fails, the new sdn.csv lies beside the former add.csv, so callers must go by
    // `correcto` before using the pair.
    r.correcto = DescargaArchivo(sesion, QStringLiteral("sdn.csv"), destinos.sdn, avance) &&
                 DescargaArchivo(sesion, QStringLiteral("add.csv"), destinos.domicilios, avance);
    if (r.correcto)
        r.alias = DescargaArchivo(sesion, QStringLiteral("alt.csv"), destinos.alias, avance);
    sesion.desconecta();
    return r;
}

bool DescargaONU(TdmMain &dm, const QString &destino, const Listas::Avance &avance)
{
    const QString direccion = direccionValida(ajuste(dm, QStringLiteral("URLListaONU")), "URLListaONU");
    if (direccion.isEmpty()) {
        avance.ponNombre(QStringLiteral("No se ha configurado la dirección de descarga de la lista ONU."));
        return false;
    }
    const QUrl url(direccion);
    const QString archivo = url.fileName();
    // An address that ends in a slash has no file name and stops here.
    if (archivo.isEmpty()) {
        qCWarning(lcDescargaListas).noquote() << "URLListaONU no nombra un archivo:" << direccion;
        return false;
    }
    // The session takes the folder and DescargaArchivo the name: an address ending in
    // lists/consolidated.xml is split into the part up to lists/ and consolidated.xml.
    SesionHttps sesion(opciones(url.adjusted(QUrl::RemoveFilename).toString()));
    const bool ok = DescargaArchivo(sesion, archivo, destino, avance);
    sesion.desconecta();
    return ok;
}

} // namespace DescargaListas
