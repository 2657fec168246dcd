#pragma once
// TIniFile: the INI reader and writer behind every settings file of the system
// (`Tavrin.INI`, the shared `Pravedb.zel`, the libraries' own INI files), with the calls
// and the rules of the INI functions the programs were written against:
// - section and key names compare without regard to letter case, surrounding blanks
//   ignored; a value loses its surrounding blanks and one pair of matching quotes;
// - a missing file reads as empty and the first write creates it; a missing key gives
//   the caller's default;
// - every line a write does not touch stays byte for byte (comments, blank lines,
//   malformed lines, order, line ends); a malformed line is kept and ignored;
// - the file is Windows-1252 on disk.
// It keeps no file open: each call reads the file afresh, so it sees what another program
// wrote a moment ago. Each write is a read-modify-write under an exclusive lock on
// "<file>.lock" beside the file, and replaces the file atomically, so two computers that
// write the shared file at the same moment do not lose each other's keys.

#include "common/codec1252.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// A settings file that could not be read or written, or a name or value that cannot be
// stored in one. Carries a Spanish message naming the file.
class IniFileError : public TextFileError
{
public:
    using TextFileError::TextFileError;
};

class TIniFile
{
public:
    explicit TIniFile(const QString &FileName);

    QString FileName() const { return F_FileName; }

    // Reads raise IniFileError only when the file exists but cannot be read or is not a
    // Windows-1252 text file; writes raise it whenever the file is not changed as asked
    // (read-only file or folder, lock not obtained, a name or value that cannot be stored).
    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const;
    void WriteString(const QString &Section, const QString &Ident, const QString &Value);
    // Several keys of one section in one replacement of the file: every value is checked
    // first, so either all of them are written or, on an error, none is.
    void WriteStrings(const QString &Section, const QList<std::pair<QString, QString>> &Values);

    // Decimal, or hexadecimal with "0x" or "$"; a value that is not a 32-bit integer gives the default.
    int ReadInteger(const QString &Section, const QString &Ident, int Default) const;
    void WriteInteger(const QString &Section, const QString &Ident, int Value);

    // Stored as the integers 1 and 0; any other integer reads true, a non-integer the default.
    bool ReadBool(const QString &Section, const QString &Ident, bool Default) const;
    void WriteBool(const QString &Section, const QString &Ident, bool Value);

    // A decimal point, with an optional exponent; a text that is not a finite number gives the default.
    double ReadFloat(const QString &Section, const QString &Ident, double Default) const;
    void WriteFloat(const QString &Section, const QString &Ident, double Value);

    // The short date "dd/MM/yyyy" (one-digit day and month accepted); an empty text or one
    // that is not a real date gives the default.
    QDate ReadDate(const QString &Section, const QString &Ident, const QDate &Default) const;
    void WriteDate(const QString &Section, const QString &Ident, const QDate &Value);

    // A section exists when it holds at least one key.
    bool SectionExists(const QString &Section) const;
    bool ValueExists(const QString &Section, const QString &Ident) const;
    // Key names of a section (as spelt in the file, each once), in file order.
    QStringList ReadSection(const QString &Section) const;
    // Section names (each once), in file order.
    QStringList ReadSections() const;

    // Removes the section with its keys; the comments and blank lines after its last key,
    // which usually introduce the next section, stay. Nothing happens when it is missing.
    void EraseSection(const QString &Section);
    // Removes the key; nothing happens when it is missing.
    void DeleteKey(const QString &Section, const QString &Ident);

private:
    QString F_FileName;
};

// The INI file of the running program: its file name with the extension replaced by
// ".INI", in the program's folder ("Tavrin" -> "<folder>/Tavrin.INI"). A library loaded
// by a program gets the program's file.
QString rutaIniDelPrograma();
