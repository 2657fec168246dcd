/*
 * Turns the bytes of a transfer company's file into rows by one of three routes. The two delimited
 * formats are cut into lines and fields as bytes, have their first line checked, and then read
 * every line, the first included. The fixed-width format takes its fields by position. The two
 * printed formats drop blank lines and find each order by marker words and line offsets. All three
 * routes end in agrega, which keeps a row or counts it as left out, and nothing is shared between
 * calls.
 */
#include "orders/archivosordenes.h"

#include "common/codec1252.h"
#include "common/csv.h"

#include <QStringList>
#include <cmath>

namespace ArchivosOrdenes {

namespace {

const QString kSinCampos = QStringLiteral("El archivo no contiene los campos necesarios.\rPor favor verifiquelo con su "
                                          "Proveedor.");
const QString kSinAgencia = QStringLiteral("El archivo no contiene el Identificador\rde la Agencia.\rPor favor "
                                           "verifiquelo con su Proveedor.");

// The file's lines, decoded first, without their line ends.
QStringList lineas(const QByteArray &archivo)
{
    QStringList l = codec1252::decodifica(archivo).split(u'\n');
    for (QString &linea : l)
        if (linea.endsWith(u'\r'))
            linea.chop(1);
    // A closing line end leaves one empty piece after the split, and an empty file is nothing but
    // that piece. Only this last one goes.
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

QString sinBlancosDerecha(const QString &t)
{
    qsizetype n = t.size();
    while (n > 0 && (t[n - 1] == u' ' || t[n - 1] == u'\t'))
        --n;
    return t.left(n);
}

QString sinBlancosIzquierda(const QString &t)
{
    qsizetype i = 0;
    while (i < t.size() && (t[i] == u' ' || t[i] == u'\t'))
        ++i;
    return t.mid(i);
}

// A number written with a point; 0 when it is not one.
double numero(const QString &texto)
{
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

// The raw lines of a delimited file, without their line ends. The "|" and the line ends are
// single bytes of Windows-1252, so the lines and their fields are cut before anything is decoded
// and only the fields read are.
QList<QByteArray> lineasCrudas(const QByteArray &archivo)
{
    QList<QByteArray> l = archivo.split('\n');
    for (QByteArray &linea : l)
        if (linea.endsWith('\r'))
            linea.chop(1);
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// The fields of a "|" line without quoting.
class Campos
{
public:
    Campos() { m_csv.PonSeparadores(TCsv::SinComillas, '|'); }
    explicit Campos(const QByteArray &linea) : Campos() { pon(linea); }
    void pon(const QByteArray &linea) { m_csv.PonLinea(linea); }
    int cuantos() const { return m_csv.DameNumCampos(); }
    QString operator[](int i) const
    {
        QByteArray t;
        m_csv.DameCampo(i, t);
        return t.isEmpty() ? QString::fromUtf8(t) : codec1252::decodifica(t);
    }

private:
    TCsv m_csv;
};

// Rows with an amount are kept; the others are counted.
void agrega(Lectura &l, const Renglon &r)
{
    // numero gives exactly 0 for text it cannot read, so this comparison catches those rows too; a
    // negative amount is kept.
    if (r.cantidad == 0)
        ++l.omitidos;
    else
        l.renglones << r;
}

// The first line's refusal of a delimited file: too few fields or no agency.
bool revisaEncabezado(Lectura &l, const QList<QByteArray> &ls, int minimo)
{
    // value(0) gives an empty line for an empty list, so an empty file reaches the refusal and not
    // an index out of range.
    const Campos primera(ls.value(0));
    if (ls.isEmpty() || primera.cuantos() < minimo) {
        l.rechazo = kSinCampos;
        return false;
    }
    l.agencia = primera[0].trimmed();
    if (l.agencia.isEmpty()) {
        l.rechazo = kSinAgencia;
        return false;
    }
    return true;
}

// The day of a date in the program's form, one or two digits for the day and the month and
// four for the year ("dd/mm/yyyy", "d/m/yyyy"), an optional time after a blank; `hoy` when it is
// not one. Read by hand: Qt's date parser would cost more than the rest of a line.
QDate fechaDelPrograma(const QString &texto, const QDate &hoy)
{
    const QStringView t = QStringView(texto).trimmed();
    qsizetype i = 0;
    // Reads at most `maximo` digits from `i` on, and gives -1 for fewer than `minimo`. It moves
    // `i` forward, so the calls below must keep the order of the text: day, bar, month, bar, year.
    const auto numero = [&](int minimo, int maximo) {
        int n = 0, digitos = 0;
        while (i < t.size() && digitos < maximo && t[i] >= u'0' && t[i] <= u'9') {
            n = n * 10 + (t[i].unicode() - u'0');
            ++i;
            ++digitos;
        }
        return digitos >= minimo ? n : -1;
    };
    const auto barra = [&] { return i < t.size() && t[i] == u'/' ? (++i, true) : false; };
    // "5/3/2024 10:15" gives 5, 3 and 2024, and the blank after the year lets the time pass
    // unread. "5/3/24" falls back to `hoy` for its two-digit year, and "5/3/20245" because a digit
    // follows the fourth.
    const int dia = numero(1, 2);
    if (dia < 0 || !barra())
        return hoy;
    const int mes = numero(1, 2);
    if (mes < 0 || !barra())
        return hoy;
    const int anio = numero(4, 4);
    if (anio < 0 || (i < t.size() && t[i] != u' '))
        return hoy;
    const QDate d(anio, mes, dia);
    return d.isValid() ? d : hoy;
}

// A fixed field of positions `desde` (from 1) to `hasta`, blanks at its right removed.
QString posicion(const QString &linea, int desde, int hasta)
{
    // Positions 13 to 32 become mid(12, 20). On a shorter line mid gives what there is, so a field
    // past the end comes out empty.
    return sinBlancosDerecha(linea.mid(desde - 1, hasta - desde + 1));
}

// The text from `salto` characters after the start of `palabra`; empty without the word.
QString desdePalabra(const QString &linea, const QString &palabra, int salto)
{
    const qsizetype i = linea.indexOf(palabra);
    return i < 0 ? QString() : linea.mid(i + salto).trimmed();
}

QString unidos(const QStringList &partes)
{
    QStringList llenas;
    for (const QString &p : partes)
        if (!p.isEmpty())
            llenas << p;
    return llenas.join(u' ');
}

bool esInicioRecibo(const QString &linea)
{
    // "Consecutivos" does not start a receipt, but the search goes on past it, so a line holding
    // both forms still counts. At the end of the line mid gives an empty text, which counts as a
    // start.
    for (qsizetype i = linea.indexOf(u"Consecutivo"); i >= 0; i = linea.indexOf(u"Consecutivo", i + 1))
        if (linea.mid(i + 11, 1) != u"s")
            return true;
    return false;
}

// The amount line of a receipt: after the first "$", up to the currency mark.
void montoRecibo(const QString &linea, Renglon &r)
{
    r.divisa = QStringLiteral("MN");
    const qsizetype signo = linea.indexOf(u'$');
    if (signo < 0) {
        r.cantidad = 0;
        return;
    }
    const QString resto = linea.mid(signo + 1);
    const auto primera = [&](std::initializer_list<const char16_t *> marcas) {
        qsizetype fin = -1;
        for (const char16_t *m : marcas)
            if (const qsizetype i = resto.indexOf(QStringView(m)); i >= 0 && (fin < 0 || i < fin))
                fin = i;
        return fin;
    };
    // Peso marks are tried before dollar marks; with neither, the amount ends at "(" or at the end
    // of the line and stays in pesos. "$1,234.50 MN" is cut to "1,234.50 ", which without blank
    // and comma is read as 1234.5.
    qsizetype fin = primera({u"MN", u"MXN"});
    if (fin < 0) {
        fin = primera({u"DLL", u"USD"});
        if (fin >= 0)
            r.divisa = QStringLiteral("USD");
        else
            fin = resto.indexOf(u'(');
    }
    r.cantidad = numero(sinBlancosDerecha(fin < 0 ? resto : resto.left(fin)).remove(u','));
}

} // namespace

// With names first, "A B C" gives the name A and the surnames B and C; four words give two names
// and five give three. With surnames first, "A B C D" gives the surnames A and B and the name "C
// D".
Nombre SeparaNombre(const QString &completo, bool nombresPrimero)
{
    Nombre n;
    const QStringList p = completo.split(u' ');
    const int cuantas = int(p.size());
    // One word, or six and more, are not shared out: the whole text goes into the name and both
    // surnames stay empty.
    if (cuantas <= 1 || cuantas >= 6) {
        n.nombre = completo;
        return n;
    }
    if (nombresPrimero) {
        const int nombres = cuantas == 5 ? 3 : cuantas == 4 ? 2 : 1;
        n.nombre = p.mid(0, nombres).join(u' ');
        n.paterno = p.value(nombres);
        // With two words this index does not exist; value gives an empty text where [] would be
        // out of range.
        n.materno = p.value(nombres + 1);
        return n;
    }
    n.paterno = p[0];
    if (cuantas == 2) {
        n.nombre = p[1];
    } else {
        n.materno = p[1];
        n.nombre = p.mid(2).join(u' ');
    }
    return n;
}

Lectura LeeRiaEnvia(const QByteArray &archivo, const QDate &hoy)
{
    Lectura l;
    const QList<QByteArray> ls = lineasCrudas(archivo);
    if (!revisaEncabezado(l, ls, 28))
        return l;
    // One parser is refilled for each line, so a line's fields must be taken before the next pon.
    Campos c;
    for (const QByteArray &linea : ls) {
        c.pon(linea);
        Renglon r;
        r.idSecuencia = c[1];
        r.idOrdenPago = c[2];
        r.fecha = fechaDelPrograma(c[4], hoy);
        r.divisa = c[5].toUpper();
        r.cantidad = numero(c[6]);
        r.codigo = c[7];
        r.remitente = c[10].toUpper() + u' ' + c[11].toUpper() + u' ' + c[12].toUpper();
        r.cdOrigen = c[15];
        r.nombre = c[19].toUpper();
        r.apellidoPaterno = c[20].toUpper();
        r.apellidoMaterno = c[21].toUpper();
        // This text stands for a missing second surname and must not reach the row as a name.
        if (r.apellidoMaterno.trimmed() == u"UN SOLO APELLIDO")
            r.apellidoMaterno.clear();
        if (const QString tel = c[22]; tel != u"None")
            r.tel = tel;
        r.cdDestino = c[24];
        r.observaciones = c[28];
        agrega(l, r);
    }
    return l;
}

Lectura LeeIntermexAscii(const QByteArray &archivo, const QDate &hoy)
{
    Lectura l;
    const QList<QByteArray> ls = lineasCrudas(archivo);
    if (!revisaEncabezado(l, ls, 22))
        return l;
    Campos c;
    for (const QByteArray &linea : ls) {
        c.pon(linea);
        Renglon r;
        r.codigo = c[1];
        r.idSecuencia = c[2];
        r.cantidad = numero(c[3]);
        r.divisa = c[4].trimmed() == u"01" ? QStringLiteral("MN") : QStringLiteral("USD");
        const QString f = c[5].trimmed();
        // The six digits are month, day and year from 2000: "030524" is 5 March 2024. The size
        // test below discards the date built from a text of another length.
        const QDate d(2000 + f.mid(4, 2).toInt(), f.mid(0, 2).toInt(), f.mid(2, 2).toInt());
        r.fecha = f.size() == 6 && d.isValid() ? d : hoy;
        r.nombre = c[9].toUpper();
        const QString apellidos = c[10].toUpper();
        // The first blank parts the surnames: "A B C" gives A and "B C".
        const qsizetype blanco = apellidos.indexOf(u' ');
        r.apellidoPaterno = blanco < 0 ? apellidos : apellidos.left(blanco);
        r.apellidoMaterno = blanco < 0 ? QString() : apellidos.mid(blanco + 1);
        r.observaciones = c[12];
        r.remitente = c[13].toUpper() + u' ' + c[14].toUpper();
        r.cdOrigen = c[17];
        agrega(l, r);
    }
    return l;
}

Lectura LeeOrderExpress(const QByteArray &archivo, const QDate &hoy)
{
    Lectura l;
    // The first line that does not start with "D" ends the reading, even if more "D" lines follow
    // it.
    for (const QString &linea : lineas(archivo)) {
        if (!linea.startsWith(u'D'))
            break;
        Renglon r;
        r.company = QStringLiteral("ORDER EXPRESS");
        r.fecha = hoy;
        r.divisa = linea.mid(11, 1) == u"1" ? QStringLiteral("USD") : QStringLiteral("MN");
        r.nombre = posicion(linea, 13, 32);
        r.apellidoPaterno = posicion(linea, 33, 52);
        r.apellidoMaterno = posicion(linea, 53, 72);
        r.cdDestino = posicion(linea, 153, 182);
        r.remitente = unidos({posicion(linea, 213, 232), posicion(linea, 233, 252), posicion(linea, 253, 272)});
        r.cdOrigen = posicion(linea, 353, 382);
        // The amount carries no point and its last two digits are cents: "000000000012345" is
        // stored as 123.45.
        r.cantidad = numero(posicion(linea, 393, 407)) / 100;
        r.idOrdenPago = posicion(linea, 446, 460);
        r.codigo = posicion(linea, 461, 475);
        agrega(l, r);
    }
    return l;
}

Lectura LeeIntermexRecibo(const QByteArray &archivo, const QDate &hoy)
{
    Lectura l;
    QStringList ls;
    // Blank lines go first, because the fields of a receipt are found by counting lines from its
    // start.
    for (const QString &linea : lineas(archivo))
        if (!linea.trimmed().isEmpty())
            ls << linea;
    for (qsizetype i = 0; i < ls.size(); ++i) {
        if (!esInicioRecibo(ls[i]))
            continue;
        if (i + 6 >= ls.size())
            break; // cut short by the end of the file
        Renglon r;
        r.company = QStringLiteral("INTERMEX");
        r.fecha = hoy;
        const QString &codigo = ls[i + 1];
        const qsizetype envio = codigo.indexOf(u"envío");
        const qsizetype agencia = codigo.indexOf(u"Agencia");
        // The code starts 8 characters after the start of "envío", its five letters and three
        // more, and ends before "Agencia": "envío : 12 34 Agencia" gives "1234". Without both
        // words it stays empty and the receipt is still read.
        if (envio >= 0 && agencia >= 0)
            r.codigo = codigo.mid(envio + 8, agencia - envio - 8).remove(u' ').remove(u'\t');
        montoRecibo(ls[i + 2], r);
        const Nombre n = SeparaNombre(desdePalabra(ls[i + 3], QStringLiteral("Beneficiario"), 15), true);
        r.nombre = n.nombre;
        r.apellidoPaterno = n.paterno;
        r.apellidoMaterno = n.materno;
        r.remitente = desdePalabra(ls[i + 4], QStringLiteral("Envía"), 8);
        // The telephone is expected on line i + 6 or the one after. When it is on neither, the
        // reading ends there and this receipt is neither added nor counted.
        qsizetype tel = i + 6;
        if (!ls[tel].contains(u"Teléfono")) {
            tel = i + 7;
            if (tel >= ls.size() || !ls[tel].contains(u"Teléfono"))
                break;
        }
        QString digitos;
        // `ceros` also stays true when no digit is found, so a missing number and one of zeros
        // alone both leave the telephone empty. "(55) 1200" becomes "551200".
        bool ceros = true;
        for (const QChar c : QStringView(ls[tel]).mid(ls[tel].indexOf(u"Teléfono") + 8))
            if (c >= u'0' && c <= u'9') {
                digitos += c;
                ceros = ceros && c == u'0';
            }
        if (!ceros)
            r.tel = digitos;
        agrega(l, r);
        // Goes on after the telephone line, so the lines just used are not tested as a new start.
        i = tel;
    }
    return l;
}

Lectura LeeUSMoneyExpress(const QByteArray &archivo, const QDate &hoy)
{
    Lectura l;
    QStringList ls;
    for (const QString &linea : lineas(archivo))
        if (!linea.trimmed().isEmpty() && !linea.contains(u"Report") && !linea.contains(u"REMITTED BY"))
            ls << sinBlancosIzquierda(linea);
    if (ls.isEmpty())
        return l;
    const QString compania = ls[0].trimmed();
    // The line of `marca` within the block: the next block's start ends the search, so an
    // order never takes another's amount.
    const auto hasta = [&](qsizetype desde, const QString &marca) {
        // The search must begin after the order's own "DINERO" line, or it would end at once. The
        // -1 for a missing mark makes the tests below end the whole reading.
        for (qsizetype j = desde; j < ls.size() && !ls[j].contains(u"DINERO"); ++j)
            if (ls[j].contains(marca))
                return j;
        return qsizetype(-1);
    };
    for (qsizetype i = 1; i < ls.size(); ++i) {
        if (!ls[i].contains(u"DINERO"))
            continue;
        Renglon r;
        r.company = compania;
        r.fecha = hoy;
        if (i + 2 >= ls.size())
            break;
        r.remitente = ls[i + 2].trimmed();
        const qsizetype benef = hasta(i + 3, QStringLiteral("BENEFICIARIO"));
        if (benef < 0 || benef + 1 >= ls.size())
            break;
        const Nombre n = SeparaNombre(ls[benef + 1].trimmed(), false);
        r.nombre = n.nombre;
        r.apellidoPaterno = n.paterno;
        r.apellidoMaterno = n.materno;
        const qsizetype cantidad = hasta(benef + 2, QStringLiteral("Cantidad"));
        if (cantidad < 0 || cantidad + 2 >= ls.size())
            break;
        r.divisa = QStringLiteral("USD");
        r.cantidad = numero(QString(ls[cantidad + 1]).remove(u','));
        qsizetype nota = cantidad + 2;
        if (ls[nota].contains(u"Tipo")) {
            if (nota + 4 >= ls.size())
                break;
            r.divisa = QStringLiteral("MN");
            r.cantidad = numero(QString(ls[nota + 3]).remove(u','));
            nota += 4;
        }
        if (nota + 2 >= ls.size())
            break;
        // The first 7 characters of this line and 11 of the code's are cut off by count, which
        // relies on the left blanks having been removed above.
        r.observaciones = ls[nota].mid(7).trimmed();
        r.codigo = ls[nota + 2].mid(11).trimmed();
        agrega(l, r);
        i = nota + 2;
    }
    return l;
}

QString TextoAgenciaDesconocida(const QString &identificador)
{
    return QStringLiteral("No se encontró ninguna Agencia con el\rIdentificador: ") + identificador +
           QStringLiteral(".") + QStringLiteral("\r") + QStringLiteral("Por favor Agréguela o Actualícela") +
           QStringLiteral("\r") + QStringLiteral("en el catálogo de Compañías.");
}

QString TextoOmitidos(int omitidos)
{
    return QString::number(omitidos) +
           (omitidos == 1 ? QStringLiteral(" registro no fué incluido")
                          : QStringLiteral(" registros no fueron incluidos")) +
           QStringLiteral("\r") + QStringLiteral("porque la Cantidad viene en 0.");
}

} // namespace ArchivosOrdenes
