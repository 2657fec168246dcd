#include "common/csv.h"

#include <QIODevice>
#include <cstring>

namespace {

// A text handed in ends at its first zero byte, as it always has for these lines.
QByteArray hastaCero(const QByteArray &texto)
{
    const qsizetype cero = texto.indexOf('\0');
    return cero < 0 ? texto : texto.left(cero);
}

} // namespace

TCsv::TCsv(const QByteArray &linea)
{
    Inicializa();
    PonLinea(linea);
}

void TCsv::Inicializa()
{
    comilla_ = '"';
    delimitador_ = ',';
    cambiaLinea({});
    hayCampos_ = false;
    cursor_ = 0;
}

void TCsv::PonSeparadores(char comilla, char delimitador)
{
    comilla_ = comilla;
    delimitador_ = delimitador;
    camposValidos_ = false;
}

bool TCsv::PonLinea(const QByteArray &linea)
{
    cambiaLinea(hastaCero(linea));
    hayCampos_ = !linea_.isEmpty();
    cursor_ = 0;
    return true;
}

bool TCsv::DamePrimerCampo(QByteArray &texto)
{
    cursor_ = 0;
    return DameSiguienteCampo(texto);
}

bool TCsv::DameSiguienteCampo(QByteArray &texto)
{
    const bool hay = DameCampo(cursor_, texto);
    if (cursor_ < INT_MAX)
        ++cursor_;
    return hay;
}

bool TCsv::BuscaCampo(int indice, qsizetype &inicio, qsizetype &largo) const
{
    const auto &tramos = campos();
    if (indice < 0 || static_cast<size_t>(indice) >= tramos.size())
        return false;
    inicio = tramos[indice].first;
    largo = tramos[indice].second;
    return true;
}

bool TCsv::DameCampo(int indice, QByteArray &texto) const
{
    // Emptied keeping its buffer: a caller reading every field of a line in one text
    // allocates once.
    texto.resize(0);
    qsizetype inicio = 0;
    qsizetype largo = 0;
    if (!BuscaCampo(indice, inicio, largo))
        return false;
    // Read in place: a long line has many fields, and each copy of one costs.
    const char *crudo = linea_.constData() + inicio;
    if (!conComillas()) {
        texto.append(crudo, largo);
        return true;
    }
    // A quoted field loses its opening quote and its last character (the closing quote when
    // the field was written here; on a cut-off line, whatever character came last).
    if (largo > 0 && crudo[0] == comilla_) {
        ++crudo;
        largo = largo < 2 ? 0 : largo - 2;
    }
    texto.reserve(largo);
    // Runs between quotes are copied whole: most fields hold none.
    const char *fin = crudo + largo;
    for (const char *p = crudo; p < fin;) {
        const char *q = static_cast<const char *>(std::memchr(p, comilla_, size_t(fin - p)));
        if (!q) {
            texto.append(p, fin - p);
            break;
        }
        texto.append(p, q - p);
        // A quote takes the next character as it is, so a doubled quote yields one; a quote
        // as the very last character has nothing to escape and is dropped.
        if (q + 1 < fin)
            texto += q[1];
        p = q + 2;
    }
    return true;
}

QByteArray TCsv::textoCampo(const QByteArray &texto) const
{
    const QByteArray valor = hastaCero(texto);
    if (!conComillas())
        return valor;
    QByteArray campo;
    campo.reserve(valor.size() + 2);
    campo += comilla_;
    for (const char c : valor) {
        if (c == comilla_)
            campo += comilla_;
        campo += c;
    }
    campo += comilla_;
    return campo;
}

void TCsv::AgregaCampo(const QByteArray &texto)
{
    if (hayCampos_)
        linea_ += delimitador_;
    linea_ += textoCampo(texto);
    camposValidos_ = false;
    hayCampos_ = true;
}

bool TCsv::PonCampo(int indice, const QByteArray &texto)
{
    qsizetype inicio = 0;
    qsizetype largo = 0;
    if (!BuscaCampo(indice, inicio, largo))
        return false;
    cambiaLinea(linea_.left(inicio) + textoCampo(texto) + linea_.mid(inicio + largo));
    return true;
}

void TCsv::Limpia()
{
    cambiaLinea({});
    hayCampos_ = false;
}

int TCsv::DameNumCampos() const
{
    const size_t n = campos().size();
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

void TCsv::cambiaLinea(QByteArray linea)
{
    linea_ = std::move(linea);
    camposValidos_ = false;
}

const std::vector<TCsv::Tramo> &TCsv::campos() const
{
    if (camposValidos_)
        return campos_;
    campos_.clear();
    const qsizetype fin = linea_.size();
    const bool comillas = conComillas();
    // An empty line has no fields; anything else has at least one.
    qsizetype pos = 0;
    while (fin > 0) {
        // Only the space is a blank here; tabs are data.
        while (pos < fin && linea_[pos] == ' ')
            ++pos;
        const qsizetype inicio = pos;
        qsizetype nComillas = 0;
        for (; pos < fin; ++pos) {
            const char c = linea_[pos];
            if (comillas && c == comilla_)
                ++nComillas;
            else if (c == delimitador_ && (!comillas || nComillas % 2 == 0))
                break;
        }
        campos_.emplace_back(inicio, pos - inicio);
        if (pos >= fin)
            break;
        ++pos; // over the delimiter; one last in the line opens an empty field
    }
    camposValidos_ = true;
    return campos_;
}

LectorLineasCsv::LectorLineasCsv(QIODevice &archivo, char comilla, QRegularExpression inicioEntrada)
    : archivo_(archivo), comilla_(comilla), inicioEntrada_(std::move(inicioEntrada))
{
}

bool LectorLineasCsv::leeFisica(QByteArray &fisica)
{
    if (hayPendiente_) {
        fisica = std::move(pendiente_);
        pendiente_.clear();
        hayPendiente_ = false;
        return true;
    }
    if (archivo_.atEnd())
        return false;
    fisica = archivo_.readLine();
    return true;
}

bool LectorLineasCsv::Siguiente(QByteArray &linea)
{
    linea.clear();
    abierta_ = false;
    QByteArray fisica;
    if (!leeFisica(fisica))
        return false;
    qsizetype comillas = 0;
    for (;;) {
        if (comilla_ != TCsv::SinComillas)
            comillas += fisica.count(comilla_);
        linea += fisica;
        if (comillas % 2 == 0 || !linea.endsWith('\n'))
            break;
        if (!leeFisica(fisica))
            break;
        // The start of a line is enough to know an entry, and a long line is not copied whole.
        if (!inicioEntrada_.pattern().isEmpty() &&
            inicioEntrada_.match(QString::fromLatin1(fisica.left(64))).hasMatch()) {
            pendiente_ = std::move(fisica);
            hayPendiente_ = true;
            break;
        }
    }
    abierta_ = comillas % 2 != 0;
    // Only the line end goes; breaks inside the line are data.
    if (linea.endsWith('\n'))
        linea.chop(1);
    if (linea.endsWith('\r'))
        linea.chop(1);
    return true;
}
