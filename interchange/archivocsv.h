#pragma once
// A delimited file of the exports, written aside and put in place only when whole: a line of
// fields at a time, quoted and separated as TCsv builds them, in Windows-1252 with CR LF. The
// fields are encoded straight into one buffer that goes to the file in large blocks: an export
// of 300,000 lines writes millions of fields, and a text, a quoted copy and a write for each
// would cost many times the writing itself. A character that 1252 cannot hold throws
// Codec1252Error; the caller then discards the file, so an older one of the name stays.

#include "common/codec1252.h"
#include "common/csv.h"
#include "platform/reportes/formatos.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <charconv>

// The fields of lines in one buffer, encoded and quoted as TCsv and codec1252 do.
class LineaCsv
{
public:
    explicit LineaCsv(char comilla = '"', char delimitador = ',') : m_comilla(comilla), m_delimitador(delimitador) {}

    // A line field by field: its fields in order, then finLinea().
    void campo(QStringView texto)
    {
        // Room for every character quoted twice, written through a pointer.
        const qsizetype n = texto.size();
        const qsizetype inicio = m_buffer.size();
        char *p = abre(2 * n);
        const bool comillas = conComillas();
        // As TCsv takes the encoded text: it ends at a zero, though every character is checked.
        bool cortado = false;
        for (qsizetype i = 0; i < n; ++i) {
            char32_t c = texto[i].unicode();
            if (c < 0x80 && c != 0) {
                if (!cortado) {
                    if (comillas && char(c) == m_comilla)
                        *p++ = m_comilla;
                    *p++ = char(c);
                }
                continue;
            }
            if (QChar::isHighSurrogate(c) && i + 1 < n && texto[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), texto[i + 1].unicode());
            const int b = codec1252::byteDe(c);
            if (b < 0) {
                m_buffer.resize(inicio);
                throw Codec1252Error(codec1252::mensajeCaracterInvalido(c), c, i);
            }
            cortado = cortado || b == 0;
            if (!cortado) {
                if (comillas && char(b) == m_comilla)
                    *p++ = m_comilla;
                *p++ = char(b);
            }
        }
        terminaCampo(p);
    }
    void campo(const QString &texto) { campo(QStringView(texto)); }
    // Text the code writes, in ASCII.
    void campo(const char *texto) { campo(QLatin1StringView(texto)); }
    void campo(QLatin1StringView texto)
    {
        for (const char c : texto)
            if (uchar(c) >= 0x80 || c == 0 || c == m_comilla)
                return campo(QString(texto));
        terminaCampo(std::copy(texto.begin(), texto.end(), abre(texto.size())));
    }
    // formatos::numero(valor, "0.00") and the like.
    void numero(double valor, int decimales)
    {
        char *p = abre(formatos::kLargoNumero);
        terminaCampo(p + formatos::escribeNumero(p, valor, decimales));
    }
    // QString::number(n).
    void entero(qint64 n)
    {
        char *p = abre(24);
        terminaCampo(std::to_chars(p, p + 24, n).ptr);
    }
    // Fields built apart by a LineaCsv of the same separators that continua(), put in as they are.
    void campos(QByteArrayView hechos)
    {
        m_buffer.append(hechos);
        m_hayCampos = true;
    }
    // The fields that follow go after others: a delimiter before the first.
    void continua() { m_hayCampos = true; }
    const QByteArray &bytes() const { return m_buffer; }
    void limpia()
    {
        m_buffer.resize(0);
        m_hayCampos = false;
    }

protected:
    bool conComillas() const { return m_comilla != TCsv::SinComillas; }
    // The delimiter and opening quote of a field of at most `largo` bytes; where its text goes.
    char *abre(qsizetype largo)
    {
        const qsizetype inicio = m_buffer.size();
        m_buffer.resize(inicio + largo + 3);
        char *p = m_buffer.data() + inicio;
        if (m_hayCampos)
            *p++ = m_delimitador;
        m_hayCampos = true;
        if (conComillas())
            *p++ = m_comilla;
        return p;
    }
    // The closing quote after the text that ends at `p`.
    void terminaCampo(char *p)
    {
        if (conComillas())
            *p++ = m_comilla;
        m_buffer.resize(p - m_buffer.data());
    }
    char m_comilla, m_delimitador;
    bool m_hayCampos = false;
    QByteArray m_buffer;
};

// The file, its lines going out in blocks of a megabyte.
class ArchivoCsv : public LineaCsv
{
public:
    explicit ArchivoCsv(const QString &ruta, char comilla = '"', char delimitador = ',')
        : LineaCsv(comilla, delimitador), m_archivo(ruta)
    {
        m_buffer.reserve(kBloque + 64 * 1024);
    }
    bool abre()
    {
        return QDir().mkpath(QFileInfo(m_archivo.fileName()).absolutePath()) && m_archivo.open(QIODevice::WriteOnly);
    }
    void linea(const QStringList &campos)
    {
        for (const QString &c : campos)
            campo(c);
        finLinea();
    }
    void finLinea()
    {
        m_buffer += "\r\n";
        m_hayCampos = false;
        ++m_lineas;
        if (m_buffer.size() >= kBloque)
            vacia();
    }

    bool cierra()
    {
        vacia();
        return m_archivo.commit();
    }
    void descarta() { m_archivo.cancelWriting(); }
    int lineas() const { return m_lineas; }

private:
    static constexpr qsizetype kBloque = 1 << 20;

    void vacia()
    {
        if (!m_buffer.isEmpty())
            m_archivo.write(m_buffer);
        m_buffer.resize(0);
    }

    QSaveFile m_archivo;
    int m_lineas = 0;
};
