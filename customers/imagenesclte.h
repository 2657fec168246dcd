#pragma once
// ImagenesClte: the customer's pictures as rows of tImagenes and files of the images folder,
// without widgets: the next position, the name of a picture taken by camera or scanner, the
// rows added and removed, the photo row at position 1, and the images folder's bounds (a
// stored name or a chosen folder counts only when its canonical path is the folder itself or
// lies below it).

#include <QList>
#include <QPixmap>
#include <QString>

class TdmMain;

namespace ImagenesClte {

struct Fila
{
    int posicion = 0;
    QString imagen;
};
// The customer's rows of the active company in position order. Throws db::DbError.
QList<Fila> Filas(TdmMain &dm, const QString &claveCliente);
// One more than the customer's highest position, 1 when it has none. Throws db::DbError.
int SiguientePosicion(TdmMain &dm, const QString &claveCliente);
// "\" + key + position + ".bmp".
QString NombreCaptura(const QString &claveCliente, int posicion);

// Appends a row of the name, its position drawn inside the insert's transaction (again when
// another station took it). Returns the position. Throws db::DbError with nothing written.
int Agrega(TdmMain &dm, const QString &claveCliente, const QString &imagen);
// Removes the row of the position (the file stays). Throws db::DbError.
void Borra(TdmMain &dm, const QString &claveCliente, int posicion);
// The photo of a camera or scanner: the row at position 1 takes the name (added when the
// customer has none there) and the customer's FecUltAct becomes today, in one transaction.
// Throws db::DbError with nothing written.
void GrabaFoto(TdmMain &dm, const QString &claveCliente, const QString &imagen);
// The customer's FecUltAct becomes today (after the pictures window changed its rows).
void SellaCambio(TdmMain &dm, const QString &claveCliente);

// True when `carpeta` is the images folder or a folder below it (canonical paths).
bool DentroDeImagenes(const QString &carpetaImagenes, const QString &carpeta);
// The local file of a stored name; empty when the name is empty, the file does not exist, or
// it leads outside the images folder.
QString Archivo(const QString &carpetaImagenes, const QString &guardada);
// Where a new file of a stored name is written (a camera's or scanner's capture): below the
// images folder, or empty when the name leads outside it (a key holding "..\", say).
QString ArchivoNuevo(const QString &carpetaImagenes, const QString &guardada);
// The stored name of a file below the images folder ("\sub\a.jpg"); empty outside it.
QString Guardada(const QString &carpetaImagenes, const QString &archivo);
// The picture of a file by its extension in any case: ".JPG", ".BMP" and ".GIF"; nothing for any
// other kind or a file that does not load.
QPixmap Carga(const QString &archivo);

} // namespace ImagenesClte
