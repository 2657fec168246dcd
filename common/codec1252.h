#pragma once
// Windows-1252, the encoding of every text file the system exchanges with the outside
// (INI files, CSV, journals, regulator files, receipts). Inside the program all text is
// QString; this is the one place that turns it into bytes and back.
//
// Decoding never fails: every byte has a character, and the five bytes that 1252 leaves
// undefined (0x81 0x8D 0x8F 0x90 0x9D) become U+0081.. as Windows itself does, so a file
// read and written again keeps every byte. Encoding refuses what 1252 cannot hold.

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

// A character that Windows-1252 cannot hold.
class Codec1252Error : public std::runtime_error
{
public:
    Codec1252Error(const QString &mensaje, char32_t caracter, qsizetype posicion);
    QString mensaje() const { return F_Mensaje; }
    char32_t caracter() const { return F_Caracter; }
    // Index in the QString (in UTF-16 units) of the refused character.
    qsizetype posicion() const { return F_Posicion; }

private:
    QString F_Mensaje;
    char32_t F_Caracter;
    qsizetype F_Posicion;
};

// A text file that could not be read or written.
class TextFileError : public std::runtime_error
{
public:
    explicit TextFileError(const QString &mensaje);
    QString mensaje() const { return F_Mensaje; }

private:
    QString F_Mensaje;
};

namespace codec1252 {

QString decodifica(const QByteArray &bytes);

// Throws Codec1252Error naming the first character that has no byte.
QByteArray codifica(const QString &texto);

// The same without throwing: nothing, and the reason in `error`, when a character has no byte.
std::optional<QByteArray> intentaCodificar(const QString &texto, QString *error = nullptr);

// True when every character of `texto` has a byte in Windows-1252.
bool representable(const QString &texto);

// The Spanish text that names a character 1252 cannot hold, as the errors above word it.
QString mensajeCaracterInvalido(char32_t caracter);

// The byte of one character, or -1 when 1252 has none: for the writers that encode straight
// into their own buffer.
int byteDe(char32_t caracter);

// A whole file in Windows-1252. Reading a missing or unreadable file throws TextFileError;
// writing replaces the file atomically (a temporary beside it, then a rename), so a
// reader never sees half a file; it throws Codec1252Error before touching the disk when
// the text holds a character 1252 cannot hold, and TextFileError when the disk refuses.
QString leeArchivoTexto(const QString &ruta);
void escribeArchivoTexto(const QString &ruta, const QString &texto);

// The same for raw bytes, shared with the INI writer.
QByteArray leeArchivoBytes(const QString &ruta);
void escribeArchivoBytes(const QString &ruta, const QByteArray &bytes);

} // namespace codec1252
