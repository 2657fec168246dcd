/*
 * Reads and writes a customer's picture rows and decides which paths count as lying in the images
 * folder. Each statement is limited to the active company and the customer's key. The path checks
 * share bajo, which compares canonical paths, so links and ".." are resolved before the test.
 * Archivo and ArchivoNuevo turn a stored name into a local path, and Guardada goes the other way.
 * Database errors are left to the caller.
 */
#include "customers/imagenesclte.h"

#include "core/datamain.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "platform/rutas.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace ImagenesClte {

namespace {

const QString kTabla = QStringLiteral("tImagenes");

// Shared by SiguientePosicion and Agrega, so the number in a capture's file name and the one drawn
// for its row are counted over the same rows.
db::NumberDraw posiciones(const TdmMain &dm, const QString &clave)
{
    db::NumberDraw draw;
    draw.sources = {{esquema::tabla(db::names::Main, kTabla), QStringLiteral("Posicion"),
                     db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                         db::Filter::eq(QStringLiteral("ClaveCliente"), clave)}};
    return draw;
}

void inserta(const db::Database &base, int numEmp, const QString &clave, qint64 posicion, const QString &imagen)
{
    base.exec(QStringLiteral("INSERT INTO tImagenes (NumEmp, ClaveCliente, Posicion, Imagen) VALUES (?, ?, ?, ?)"),
              {numEmp, clave, posicion, imagen}, kTabla);
}

void sella(const db::Database &base, int numEmp, const QString &clave)
{
    base.exec(QStringLiteral("UPDATE tCliente SET FecUltAct = ? WHERE NumEmp = ? AND ClaveCliente = ?"),
              {QDate::currentDate(), numEmp, clave}, QStringLiteral("tCliente"));
}

// The result is empty for a path that does not exist, so a missing file or folder fails the tests
// built on it.
QString canonica(const QString &ruta)
{
    return QFileInfo(ruta).canonicalFilePath();
}

// The canonical path of `ruta` when it is the folder or lies below it; empty otherwise.
QString bajo(const QString &carpetaImagenes, const QString &ruta)
{
    const QString raiz = canonica(carpetaImagenes);
    const QString c = canonica(ruta);
    if (raiz.isEmpty() || c.isEmpty())
        return {};
    // The added slash keeps siblings out: with the root /db/Imagenes, the path /db/Imagenes2/a.jpg
    // starts with the same text but is not below it.
    return c == raiz || c.startsWith(raiz + u'/') ? c : QString();
}

} // namespace

QList<Fila> Filas(TdmMain &dm, const QString &claveCliente)
{
    QList<Fila> filas;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Posicion, Imagen FROM tImagenes WHERE NumEmp = ? AND ClaveCliente = ? "
                       "ORDER BY Posicion"),
        {dm.EmpresaActiva, claveCliente},
        [&](const QSqlQuery &q) {
            filas.append({q.value(0).toInt(), q.value(1).toString()});
        },
        kTabla);
    return filas;
}

int SiguientePosicion(TdmMain &dm, const QString &claveCliente)
{
    // Positions 1, 2 and 5 give 6: gaps are not filled. The number is not reserved, and Agrega
    // draws its own.
    return int(db::highestNumber(dm.dbMain(), posiciones(dm, claveCliente))) + 1;
}

QString NombreCaptura(const QString &claveCliente, int posicion)
{
    // Key C7 at position 3 gives "\C73.bmp".
    return u'\\' + claveCliente + QString::number(posicion) + QStringLiteral(".bmp");
}

int Agrega(TdmMain &dm, const QString &claveCliente, const QString &imagen)
{
    const db::Database base = dm.dbMain();
    db::Transaction t(base);
    const qint64 posicion = db::insertWithNextNumber(base, posiciones(dm, claveCliente), [&](qint64 n) {
        inserta(base, dm.EmpresaActiva, claveCliente, n, imagen);
    });
    // Reached only when the insert succeeded; an exception leaves before it.
    t.commit();
    return int(posicion);
}

// The remaining positions are not renumbered, and a position without a row removes nothing.
// FecUltAct is left as it is; SellaCambio sets it.
void Borra(TdmMain &dm, const QString &claveCliente, int posicion)
{
    dm.dbMain().exec(QStringLiteral("DELETE FROM tImagenes WHERE NumEmp = ? AND ClaveCliente = ? AND Posicion = ?"),
                     {dm.EmpresaActiva, claveCliente, posicion}, kTabla);
}

void GrabaFoto(TdmMain &dm, const QString &claveCliente, const QString &imagen)
{
    const db::Database base = dm.dbMain();
    db::Transaction t(base);
    // The photo's place is fixed at 1 and not drawn, so the count decides between replacing the
    // name and adding the row. Pictures at other positions are untouched.
    const int existentes =
        base.scalar(QStringLiteral("SELECT COUNT(*) FROM tImagenes WHERE NumEmp = ? AND ClaveCliente = ? AND "
                                   "Posicion = 1"),
                    {dm.EmpresaActiva, claveCliente}, kTabla)
            .toInt();
    if (existentes > 0)
        base.exec(QStringLiteral("UPDATE tImagenes SET Imagen = ? WHERE NumEmp = ? AND ClaveCliente = ? AND Posicion "
                                 "= 1"),
                  {imagen, dm.EmpresaActiva, claveCliente}, kTabla);
    else
        inserta(base, dm.EmpresaActiva, claveCliente, 1, imagen);
    // Stamped before the commit, so the date and the picture are saved together.
    sella(base, dm.EmpresaActiva, claveCliente);
    t.commit();
}

void SellaCambio(TdmMain &dm, const QString &claveCliente)
{
    sella(dm.dbMain(), dm.EmpresaActiva, claveCliente);
}

bool DentroDeImagenes(const QString &carpetaImagenes, const QString &carpeta)
{
    return !bajo(carpetaImagenes, carpeta).isEmpty();
}

QString Archivo(const QString &carpetaImagenes, const QString &guardada)
{
    if (guardada.isEmpty())
        return {};
    const QString c = bajo(carpetaImagenes, carpetaImagenes + rutas::aLocal(guardada));
    // bajo also accepts the images folder itself and its subfolders, so the result must be a
    // regular file. An empty path is none either.
    return QFileInfo(c).isFile() ? c : QString();
}

QString ArchivoNuevo(const QString &carpetaImagenes, const QString &guardada)
{
    if (guardada.isEmpty())
        return {};
    // The file is not there yet: its folder is what must lie below the images folder.
    const QFileInfo destino(carpetaImagenes + rutas::aLocal(guardada));
    const QString carpeta = bajo(carpetaImagenes, destino.absolutePath());
    const QString nombre = destino.fileName();
    // Only the parent folder was checked, so a last part of "." or ".." has to be refused
    // separately: it would name a folder and not a file.
    if (carpeta.isEmpty() || nombre.isEmpty() || nombre == u"." || nombre == u"..")
        return {};
    return carpeta + u'/' + nombre;
}

QString Guardada(const QString &carpetaImagenes, const QString &archivo)
{
    const QString c = bajo(carpetaImagenes, archivo);
    // The cut below needs the canonical root, because c is canonical too and the configured path
    // may have another length.
    const QString raiz = canonica(carpetaImagenes);
    if (c.isEmpty() || c == raiz)
        return {};
    // The cut keeps the separator: with the root /db/Imagenes, /db/Imagenes/sub/a.jpg leaves
    // /sub/a.jpg.
    return rutas::aGuardada(c.mid(raiz.size()));
}

QPixmap Carga(const QString &archivo)
{
    QPixmap foto;
    const QString ext = QFileInfo(archivo).suffix().toUpper();
    // Only the part after the last dot counts, so "a.old.jpg" loads as JPEG, while ".jpeg" is not
    // among the accepted extensions.
    const char *formato = ext == u"JPG" ? "JPEG" : ext == u"BMP" ? "BMP" : ext == u"GIF" ? "GIF" : nullptr;
    // Without this test a null format would let Qt guess the kind, and other files would load as
    // well.
    if (formato && !archivo.isEmpty())
        foto.load(archivo, formato);
    return foto;
}

} // namespace ImagenesClte
