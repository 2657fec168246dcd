#pragma once
// FotosCliente: the customer's pictures as the picker and the information card show them: the
// rows of tImagenes in their order (the first the photo, the second the signature), each file
// read from the pictures folder, the default picture in its place when the file cannot be
// read, and a beep when the default cannot be read either.

#include <QPixmap>
#include <QString>
#include <QStringList>

namespace FotosCliente {

inline const QString FotoDefecto = QStringLiteral("\\Foto_Cred.bmp");
inline const QString FirmaDefecto = QStringLiteral("\\Firma_Gen.bmp");

// The stored file names of the active company's customer, in order; none when unreadable.
QStringList Imagenes(const QString &claveCliente);

// The pictures folder + the stored name ("\" as stored); nothing when it does not load.
QPixmap Lee(const QString &guardada);
// The picture, else the default (nothing given: the default at once); a beep when neither loads.
QPixmap Carga(const QString &guardada, const QString &defecto);

} // namespace FotosCliente
