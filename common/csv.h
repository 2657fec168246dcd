#pragma once
// One line of delimited text (CSV and its relatives), split into fields or built field by field.
// Every delimited file of the system passes through here; the class does no file I/O: a reader
// hands each line in, a writer appends fields, takes the line, writes it with CR LF and empties it.
//
// Texts are bytes of the Windows-1252 code page and are never converted here; a zero byte ends
// a line or a field text handed in. A line of any length is kept whole.

#include <QByteArray>
#include <QRegularExpression>
#include <climits>
#include <utility>
#include <vector>

class TCsv
{
public:
    // Quote character value that turns quoting off.
    static constexpr char SinComillas = '\x01';

    // `TCsv.Create`: default separators (quote `"`, delimiter `,`), then `PonLinea(linea)`.
    explicit TCsv(const QByteArray &linea = {});
    virtual ~TCsv() = default;

    // Quote `"`, delimiter `,`, empty line, cursor 0.
    void Inicializa();
    // Sets both separators; `SinComillas` (1) as quote character turns quoting off.
    void PonSeparadores(char comilla, char delimitador);
    char DameComilla() const { return comilla_; }
    char DameDelimitador() const { return delimitador_; }

    // Replaces the line (up to its first zero byte) and resets the cursor. Always true.
    bool PonLinea(const QByteArray &linea);
    // Cursor := 0, then as DameSiguienteCampo.
    bool DamePrimerCampo(QByteArray &texto);
    // DameCampo at the cursor; the cursor moves on whether or not the field existed.
    bool DameSiguienteCampo(QByteArray &texto);
    // The text of field `indice` (from 0); false and an empty text when the line has no such field.
    bool DameCampo(int indice, QByteArray &texto) const;
    // Where field `indice` lies in the line: start after its leading blanks, length up to its end.
    bool BuscaCampo(int indice, qsizetype &inicio, qsizetype &largo) const;
    // Appends one field, preceded by the delimiter unless it is the first of the line.
    void AgregaCampo(const QByteArray &texto);
    // Replaces the text of field `indice`; false when there is no such field. The cursor stays.
    bool PonCampo(int indice, const QByteArray &texto);
    // Empties the line; separators (and cursor) stay.
    void Limpia();
    QByteArray DameLinea() const { return linea_; }
    int DameNumCampos() const;

    int DameCursor() const { return cursor_; }

private:
    using Tramo = std::pair<qsizetype, qsizetype>; // start, length

    bool conComillas() const { return comilla_ != SinComillas; }
    QByteArray textoCampo(const QByteArray &texto) const;
    const std::vector<Tramo> &campos() const;
    void cambiaLinea(QByteArray linea);

    char comilla_ = '"';
    char delimitador_ = ',';
    QByteArray linea_;
    // Whether the next appended field needs a delimiter before it. Not the same as "the line is
    // not empty": with quoting off an empty first field leaves the line empty.
    bool hayCampos_ = false;
    int cursor_ = 0;

    // The fields' positions, found in one pass on first use and dropped whenever the line or
    // the separators change, so that counting and reading every field is linear.
    mutable std::vector<Tramo> campos_;
    mutable bool camposValidos_ = false;
};

class QIODevice;

// Reads the delimited lines of a file one at a time, never the whole file. A quoted field may
// hold line breaks, so physical lines are joined while a quote is open and the breaks stay in
// the line as the bytes they were. A quote that is never closed would swallow the rest of the
// file; the joining stops instead at a physical line that opens a new entry (`inicioEntrada`,
// for example `"dd/mm/yyyy",` at its start), which no break inside a quoted field can produce.
class LectorLineasCsv
{
public:
    explicit LectorLineasCsv(QIODevice &archivo, char comilla = '"', QRegularExpression inicioEntrada = {});

    // The next line without its line end; false at the end of the file. Empty lines are
    // returned too.
    bool Siguiente(QByteArray &linea);
    // Whether the last line returned ended with a quote still open (it was cut or malformed).
    bool ComillaAbierta() const { return abierta_; }

private:
    bool leeFisica(QByteArray &fisica);

    QIODevice &archivo_;
    char comilla_;
    QRegularExpression inicioEntrada_;
    QByteArray pendiente_; // a physical line read ahead that opens the next entry
    bool hayPendiente_ = false;
    bool abierta_ = false;
};
