/*
 * Turns numbers, dates and Booleans into report text, with two separate paths for numbers. The
 * general path reduces its input to a Decimal made of digit characters, and aplica then picks a
 * section of the picture, rounds and puts the text together. The quick path, escribeNumero, writes
 * plain fixed decimals through stack buffers and has to give the same characters, so a change to
 * the rounding of one needs the same change in the other. texto chooses between number, Boolean
 * and date formats, by the type of the value first and the format second. Nothing is kept between
 * calls except a constant locale and a compiled pattern.
 */
#include "platform/reportes/formatos.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace formatos {
namespace {

// One section of a number picture.
struct Seccion
{
    // Literal text without its quotes, printed before the digits and, in a section without digits,
    // on its own.
    QString prefijo;
    QString sufijo;
    bool conDigitos = false;
    bool miles = false;
    // For #,##0.0# these three are 1, 1 and 2: pad to one integer digit, always show one decimal,
    // round at the second.
    int minEnteros = 0;
    int minDecimales = 0;
    int maxDecimales = 0;
};

// Cuts at semicolons outside quotes and leaves the quotes in for the callers to remove. The last
// piece is added even when empty, so the list has at least one item and partes.at(0) is valid for
// an empty format.
QStringList partesSecciones(const QString &formato)
{
    QStringList partes;
    QString actual;
    QChar comilla;
    for (QChar c : formato) {
        if (!comilla.isNull()) {
            if (c == comilla)
                comilla = QChar();
            actual += c;
        } else if (c == u'"' || c == u'\'') {
            comilla = c;
            actual += c;
        } else if (c == u';') {
            partes.append(actual);
            actual.clear();
        } else {
            actual += c;
        }
    }
    partes.append(actual);
    return partes;
}

// Reads one section in a single pass. "($#,##0.00)" gives the prefix "($", the suffix ")",
// thousands separators, one integer digit at least and exactly two decimals.
Seccion analizaSeccion(const QString &texto)
{
    Seccion s;
    QString pendiente; // literal text seen after a placeholder
    bool enDecimales = false;
    int enterosDesdePrimerCero = 0;
    bool vistoCeroEntero = false;
    int decimales = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype fin = texto.indexOf(c, i + 1);
            const QString literal = texto.mid(i + 1, fin < 0 ? -1 : fin - i - 1);
            (s.conDigitos ? pendiente : s.prefijo) += literal;
            // Leaves the index on the closing quote, which the loop then steps over; an unclosed
            // quote takes the rest of the section as literal text and ends the loop.
            i = fin < 0 ? texto.size() : fin;
            continue;
        }
        // A comma or point is part of the number once a placeholder has been seen. Before that,
        // only a point directly followed by 0 or # is: "No. 000" keeps its point in the prefix and
        // shows 7 as "No. 007".
        const bool marcador = c == u'0' || c == u'#' || (s.conDigitos && (c == u',' || c == u'.')) ||
                              (!s.conDigitos && c == u'.' && i + 1 < texto.size() &&
                               (texto.at(i + 1) == u'0' || texto.at(i + 1) == u'#'));
        if (!marcador) {
            (s.conDigitos ? pendiente : s.prefijo) += c;
            continue;
        }
        // Literal text between placeholders is dropped, as it has no place among the digits.
        pendiente.clear();
        s.conDigitos = true;
        if (c == u'.') {
            enDecimales = true;
        } else if (c == u',') {
            if (!enDecimales)
                s.miles = true;
        } else if (enDecimales) {
            ++decimales;
            if (c == u'0')
                s.minDecimales = decimales;
        } else {
            // After the first 0 a # also counts towards the padding, so "0##" pads to three
            // digits.
            if (c == u'0')
                vistoCeroEntero = true;
            if (vistoCeroEntero)
                ++enterosDesdePrimerCero;
        }
    }
    s.sufijo = pendiente;
    s.minEnteros = enterosDesdePrimerCero;
    s.maxDecimales = decimales;
    return s;
}

// A decimal number as its digits: `enteros` without leading zeros (may be empty), `fraccion`.
struct Decimal
{
    bool negativo = false;
    QString enteros;
    QString fraccion;

    // The sign plays no part, and a number with no digits at all counts as zero.
    bool esCero() const
    {
        for (QChar c : enteros + fraccion)
            if (c != u'0')
                return false;
        return true;
    }
};

// Rounds half away from zero on the digits alone, leaving the sign as it is. 99.995 to 2 decimals:
// the third decimal is 5, so the kept digits 9999 all turn to 0 and a 1 goes in front, 10000,
// which is split again as 100 and 00.
Decimal redondea(const Decimal &d, int decimales)
{
    Decimal r = d;
    QString fraccion = d.fraccion;
    const bool subir = fraccion.size() > decimales && fraccion.at(decimales) >= u'5';
    fraccion = fraccion.left(decimales).leftJustified(decimales, u'0');
    QString digitos = d.enteros + fraccion;
    if (subir) {
        qsizetype i = digitos.size() - 1;
        while (i >= 0 && digitos.at(i) == u'9') {
            digitos[i] = u'0';
            --i;
        }
        if (i < 0)
            digitos.prepend(u'1');
        else
            digitos[i] = QChar(digitos.at(i).unicode() + 1);
    }
    r.enteros = digitos.left(digitos.size() - decimales);
    r.fraccion = digitos.right(decimales);
    while (!r.enteros.isEmpty() && r.enteros.at(0) == u'0')
        r.enteros.remove(0, 1);
    return r;
}

// Accepts an optional sign and digits on at least one side of the point, so "5." and ".5" pass,
// while "", "." and "1e3" give nothing. The digits stay as text, so none is lost however long the
// number is.
std::optional<Decimal> leeDecimal(const QString &texto)
{
    static const QRegularExpression patron(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = patron.match(texto.trimmed());
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    Decimal d;
    d.negativo = m.captured(1) == u"-";
    d.enteros = m.captured(2);
    d.fraccion = m.captured(3);
    while (!d.enteros.isEmpty() && d.enteros.at(0) == u'0')
        d.enteros.remove(0, 1);
    return d;
}

Decimal deDouble(double valor)
{
    // 15 significant digits: what a double holds for sure, so 2.675 reads 2.675 and not 2.67499...
    const QString e = QString::number(std::abs(valor), 'e', 14);
    const qsizetype posE = e.indexOf(u'e');
    // With the point removed, the mantissa is 15 digits whose place depends on the exponent. 0.05
    // comes as 5.00000000000000e-02, so one zero goes before the mantissa in the fraction; 1234.5
    // has exponent 3, so its first four digits are the integer part.
    const QString mantisa = QString(e.left(posE)).remove(u'.');
    const int exponente = e.mid(posE + 1).toInt();
    Decimal d;
    d.negativo = valor < 0;
    if (exponente >= 0) {
        const QString digitos = mantisa.leftJustified(exponente + 1, u'0');
        d.enteros = digitos.left(exponente + 1);
        d.fraccion = digitos.mid(exponente + 1);
    } else {
        d.fraccion = QString(-exponente - 1, u'0') + mantisa;
    }
    while (!d.enteros.isEmpty() && d.enteros.at(0) == u'0')
        d.enteros.remove(0, 1);
    return d;
}

// Puts a comma wherever the digits left to write are a multiple of three, except at the start:
// 1234567 becomes 1,234,567. It counts characters, so the text must hold only digits.
QString conMiles(const QString &enteros)
{
    QString r;
    const qsizetype n = enteros.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            r += u',';
        r += enteros.at(i);
    }
    return r;
}

// With "$#,##0.00;($#,##0.00);Cero", -1234.5 shows as ($1,234.50) and 0.004 as Cero. When the
// section for a negative or zero value is absent or empty the first one serves, and only then does
// a negative number get a minus sign.
QString aplica(const Decimal &d, const QString &formato)
{
    const QStringList partes = partesSecciones(formato);
    const Seccion primera = analizaSeccion(partes.at(0));
    // Zero is decided after rounding to the decimals of the first section, so -0.004 under "0.00"
    // shows 0.00 without a sign.
    const bool esCero = redondea(d, primera.maxDecimales).esCero();
    Seccion s = primera;
    bool conSigno = d.negativo && !esCero;
    if (esCero && partes.size() >= 3 && !partes.at(2).isEmpty()) {
        s = analizaSeccion(partes.at(2));
        conSigno = false;
    } else if (d.negativo && !esCero && partes.size() >= 2 && !partes.at(1).isEmpty()) {
        s = analizaSeccion(partes.at(1));
        conSigno = false;
    }
    if (!s.conDigitos)
        return (conSigno ? QStringLiteral("-") : QString()) + s.prefijo + s.sufijo;

    const Decimal r = redondea(d, s.maxDecimales);
    QString enteros = r.enteros;
    // Padding has to come before the separators, which are placed by counting digits.
    if (enteros.size() < s.minEnteros)
        enteros = enteros.rightJustified(s.minEnteros, u'0');
    if (s.miles)
        enteros = conMiles(enteros);
    QString fraccion = r.fraccion;
    // Drops only the zeros that # placeholders allow to go: 2.50 shows as 2.5 under "0.##" and
    // stays 2.50 under "0.00".
    while (fraccion.size() > s.minDecimales && fraccion.endsWith(u'0'))
        fraccion.chop(1);
    QString cifra = enteros;
    if (!fraccion.isEmpty())
        cifra += u'.' + fraccion;
    return (conSigno ? QStringLiteral("-") : QString()) + s.prefijo + cifra + s.sufijo;
}

// A picture such as "0.00;(0.00)" also holds a semicolon, hence the second test.
bool esFormatoBooleano(const QString &formato)
{
    return formato.contains(u';') && !esFormatoNumero(formato);
}

QString booleano(bool valor, const QString &formato)
{
    const QStringList partes = partesSecciones(formato);
    QString parte = valor ? partes.value(0) : partes.value(1);
    parte.remove(u'"');
    return parte;
}

// Fixed to Mexican Spanish, so month names do not depend on the language of the system.
const QLocale &localMexico()
{
    static const QLocale local(QLocale::Spanish, QLocale::Mexico);
    return local;
}

// The length and one separator choose the single form to try, and text that fails it gives
// nothing.
std::optional<QDateTime> fechaDeTexto(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.size() == 10) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    } else if (t.size() >= 19 && t.at(4) == u'-') {
        QString iso = t;
        // The database may separate date and time with a space, while the ISO form read here wants
        // a T.
        iso[10] = u'T';
        const QDateTime dt = QDateTime::fromString(iso, Qt::ISODate);
        if (dt.isValid())
            return dt;
    } else if (t.size() >= 5 && t.at(2) == u':') {
        const QTime h = QTime::fromString(t, Qt::ISODate);
        // A time needs some date to travel in a QDateTime; texto uses the same day for QTime
        // values.
        if (h.isValid())
            return QDateTime(QDate(1899, 12, 30), h);
    }
    return std::nullopt;
}

QString fecha(const QDateTime &valor, const QString &formato)
{
    return localMexico().toString(valor, formato);
}

} // namespace

bool esFormatoNumero(const QString &formato)
{
    QChar comilla;
    for (QChar c : formato) {
        if (!comilla.isNull()) {
            if (c == comilla)
                comilla = QChar();
        } else if (c == u'"' || c == u'\'') {
            comilla = c;
        } else if (c == u'0' || c == u'#') {
            return true;
        }
    }
    return false;
}

QString numero(double valor, const QString &formato)
{
    if (!std::isfinite(valor))
        return {};
    return aplica(deDouble(valor), formato);
}

int escribeNumero(char *destino, double valor, int decimales)
{
    if (!std::isfinite(valor))
        return 0;
    // The limit keeps the buffers large enough. The largest double has 309 integer digits, so with
    // 30 decimals, a point and a sign it takes 341 of the kLargoNumero characters, and d uses 340
    // places.
    decimales = std::clamp(decimales, 0, 30);
    // The 15 significant digits deDouble reads (`mantisa`, padded with zeros), how many integer
    // digits they hold and how many zeros come between the point and them.
    char mantisa[15];
    int enteros = 0, ceros = 0;
    const double absoluto = std::abs(valor);
    char t[64];
    // The shortest text that reads back as the value is, when it has 15 digits or fewer, the
    // value to 15 digits; it costs a fraction of the rounding to them.
    int significativos = 99;
    if (absoluto >= 1e-5 && absoluto < 1e15) {
        char *fin = std::to_chars(t, t + sizeof t - 1, absoluto, std::chars_format::fixed).ptr;
        *fin = 0;
        char *punto = std::find(t, fin, '.');
        const char *inicio = t;
        // Below 1 there are no integer digits, and the zeros after the point are counted apart so
        // that mantisa starts at a significant digit: 0.05 gives ceros 1 and a mantissa starting
        // with 5.
        if (punto - t == 1 && t[0] == '0') {
            inicio = punto + 1;
            while (inicio < fin && *inicio == '0')
                ++inicio;
            ceros = int(inicio - punto - 1);
        } else {
            enteros = int(punto - t);
        }
        significativos = 0;
        for (const char *c = inicio; c < fin; ++c)
            if (*c != '.') {
                if (significativos < 15)
                    mantisa[significativos] = *c;
                // Counts past the 15 stored digits, since the total decides whether the value must
                // be rounded below.
                ++significativos;
            }
        std::fill(mantisa + std::min(significativos, 15), mantisa + 15, '0');
    }
    if (significativos > 15) {
        // The value rounded to 15 digits. Qt's conversion rounds an exact half up where the
        // standard one goes to the even digit: an exact half is a value of 16 digits, so it
        // is asked of Qt only then (and outside the range above).
        const bool mitad = significativos == 16 && t[std::strlen(t) - 1] == '5';
        char e[40];
        char *fin = e;
        if (significativos == 99 || mitad) {
            const QByteArray q = QByteArray::number(absoluto, 'e', 14);
            fin = std::copy(q.begin(), q.begin() + std::min<qsizetype>(q.size(), sizeof e), e);
        } else {
            fin = std::to_chars(e, e + sizeof e, absoluto, std::chars_format::scientific, 14).ptr;
        }
        char *pe = std::find(e, fin, 'e');
        int exponente = 0;
        // std::from_chars does not accept a plus sign, so it is skipped; a minus is read as part
        // of the exponent.
        std::from_chars(pe + 1 + (pe[1] == '+'), fin, exponente);
        mantisa[0] = e[0];
        std::copy(e + 2, pe, mantisa + 1);
        // Both counts are set again because rounding may add a digit: 9.999999999999998 becomes
        // 1.00000000000000e+01, with two integer digits instead of one.
        ceros = exponente >= 0 ? 0 : -exponente - 1;
        enteros = exponente >= 0 ? exponente + 1 : 0;
    }

    // Every digit from the first integer one (or the first of the fraction) to the last kept,
    // after d[0], the carry out of the first.
    char d[350];
    const int guardados = enteros + decimales;
    const auto digito = [&](int i) { return i < ceros || i - ceros >= 15 ? '0' : mantisa[i - ceros]; };
    d[0] = '0';
    for (int i = 0; i < guardados; ++i)
        d[i + 1] = digito(i);
    // The first digit left out decides the rounding. For 9.995 with 2 decimals d holds 0999, the 5
    // carries through the nines and d becomes 1000, written as 10.00. The loop stops at d[0] at
    // the latest, as that is 0 until a carry reaches it.
    if (digito(guardados) >= '5') {
        int i = guardados;
        while (d[i] == '9')
            d[i--] = '0';
        ++d[i];
    }
    int primero = 0; // one integer digit at least
    while (primero < enteros && d[primero] == '0')
        ++primero;
    // Tested on the rounded digits, so -0.001 with 2 decimals is written 0.00, without a sign.
    bool cero = true;
    for (int i = 0; i <= guardados && cero; ++i)
        cero = d[i] == '0';
    char *p = destino;
    if (valor < 0 && !cero)
        *p++ = '-';
    p = std::copy(d + primero, d + enteros + 1, p);
    if (decimales > 0) {
        *p++ = '.';
        p = std::copy(d + enteros + 1, d + enteros + 1 + decimales, p);
    }
    return int(p - destino);
}

void agregaNumero(QByteArray &destino, double valor, int decimales)
{
    char t[kLargoNumero];
    destino.append(t, escribeNumero(t, valor, decimales));
}

// Does not pass through a double, so amounts with more than 15 digits keep them all.
std::optional<QString> numeroDecimal(const QString &texto, const QString &formato)
{
    const std::optional<Decimal> d = leeDecimal(texto);
    if (!d)
        return std::nullopt;
    return aplica(*d, formato);
}

std::optional<double> aNumero(const QVariant &valor)
{
    if (valor.isNull())
        return std::nullopt;
    switch (valor.typeId()) {
    case QMetaType::Bool:
        return valor.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return valor.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        // Unlike numeroDecimal, this also reads exponents such as "1e3"; infinities and NaN are
        // refused.
        const double d = valor.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QString texto(const QVariant &valor, const QString &formato)
{
    if (valor.isNull() || !valor.isValid())
        return {};
    const bool conFormato = !formato.isEmpty();
    switch (valor.typeId()) {
    case QMetaType::Bool:
        if (esFormatoBooleano(formato))
            return booleano(valor.toBool(), formato);
        if (esFormatoNumero(formato))
            return numero(valor.toBool() ? 1 : 0, formato);
        return valor.toBool() ? QStringLiteral("Sí") : QStringLiteral("No");
    case QMetaType::QDate:
        return fecha(QDateTime(valor.toDate(), QTime(0, 0)), conFormato ? formato : QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return fecha(valor.toDateTime(), conFormato ? formato : QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::QTime:
        return fecha(QDateTime(QDate(1899, 12, 30), valor.toTime()), conFormato ? formato : QStringLiteral("HH:mm:ss"));
    case QMetaType::QString: {
        const QString t = valor.toString();
        if (!conFormato)
            return t;
        // The number picture is tried before the Boolean one and dates come last; text that is not
        // a decimal number comes back unchanged.
        if (esFormatoNumero(formato))
            return numeroDecimal(t, formato).value_or(t);
        if (esFormatoBooleano(formato))
            return booleano(verdadero(t), formato);
        if (const std::optional<QDateTime> dt = fechaDeTexto(t))
            return fecha(*dt, formato);
        return t;
    }
    default:
        break;
    }
    if (const std::optional<double> n = aNumero(valor)) {
        if (esFormatoNumero(formato))
            return numero(*n, formato);
        if (esFormatoBooleano(formato))
            return booleano(*n != 0, formato);
        // 15 digits hide binary noise: 0.1 + 0.2 shows as 0.3.
        if (valor.typeId() == QMetaType::Double || valor.typeId() == QMetaType::Float)
            return QString::number(*n, 'g', 15);
        return valor.toString();
    }
    return valor.toString();
}

bool verdadero(const QVariant &valor)
{
    if (valor.isNull() || !valor.isValid())
        return false;
    if (valor.typeId() == QMetaType::Bool)
        return valor.toBool();
    if (valor.typeId() == QMetaType::QString) {
        const QString t = valor.toString().trimmed();
        // Only these texts are false, after trimming and in any case of letters; "No" and "0.0"
        // count as true.
        return !t.isEmpty() && t != u"0" && t.compare(u"false", Qt::CaseInsensitive) != 0;
    }
    if (const std::optional<double> n = aNumero(valor))
        return *n != 0;
    return !valor.toString().isEmpty();
}

} // namespace formatos
