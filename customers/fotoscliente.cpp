/*
 * Gets a customer's stored picture names and turns a name into a pixmap. Carga calls Lee for the
 * picture and again for the default, and a null pixmap is the sign of failure between them. A
 * database error is logged here and does not reach the caller.
 */
#include "customers/fotoscliente.h"

#include "core/datamain.h"
#include "customers/imagenesclte.h"

#include <QApplication>
#include <QSqlQuery>

namespace FotosCliente {

QStringList Imagenes(const QString &claveCliente)
{
    QStringList imagenes;
    try {
        dmMain()->dbMain().forEach(
            QStringLiteral("SELECT Imagen FROM tImagenes WHERE NumEmp = ? AND ClaveCliente = ? ORDER BY Posicion"),
            {dmMain()->EmpresaActiva, claveCliente}, [&](const QSqlQuery &q) { imagenes << q.value(0).toString(); },
            QStringLiteral("tImagenes"));
    } catch (const db::DbError &e) {
        // Names collected before the error are still returned.
        dmMain()->GrabaError(e.message(), QStringLiteral("tImagenes"));
    }
    return imagenes;
}

QPixmap Lee(const QString &guardada)
{
    QPixmap foto;
    if (guardada.isEmpty())
        return foto;
    // A stored name that leads outside the pictures folder shows nothing.
    const QString archivo = ImagenesClte::Archivo(dmMain()->RutaImagenes, guardada);
    if (archivo.isEmpty())
        return foto;
    // The old pictures are JPEG, bitmaps and GIF, each known by its extension.
    const QString ext = archivo.section(u'.', -1).toUpper();
    const char *formato = ext == u"JPG" ? "JPEG" : ext == u"BMP" ? "BMP" : ext == u"GIF" ? "GIF" : nullptr;
    // A named format limits the load to that decoder; the second try lets Qt detect the type,
    // which rescues a PNG stored as .jpg.
    if (!foto.load(archivo, formato))
        foto.load(archivo);
    return foto;
}

QPixmap Carga(const QString &guardada, const QString &defecto)
{
    QPixmap foto = Lee(guardada);
    if (foto.isNull())
        foto = Lee(defecto);
    if (foto.isNull())
        QApplication::beep();
    return foto;
}

} // namespace FotosCliente
