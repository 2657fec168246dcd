/*
 * Builds upper-cased copies of a customer's names, identification and RFC, cut to fixed widths,
 * and stores them in the Bus columns of tCliente. One static list of columns and widths drives the
 * UPDATE text, the public column list and the cutting, so its order and the order of the texts in
 * Valores have to change together. A dataset is filled in place, a single row is read and updated
 * by its key, and the bulk pass walks the table in key order.
 */
#include "core/sombrascliente.h"

#include "core/db/dataset.h"

#include <QSqlQuery>

namespace SombrasCliente {

namespace {

struct Columna
{
    QString nombre;
    int ancho;
};

const QList<Columna> &columnas()
{
    // The two full-name widths fit the widest parts and their blanks: 60 + 1 + 60 + 1 + 100 = 222.
    static const QList<Columna> c{{QStringLiteral("BusNombre"), 100},   {QStringLiteral("BusApPaterno"), 60},
                                  {QStringLiteral("BusApMaterno"), 60}, {QStringLiteral("BusApsNomb"), 222},
                                  {QStringLiteral("BusNombAps"), 222},  {QStringLiteral("BusIdent"), 30},
                                  {QStringLiteral("BusRFC"), 15}};
    return c;
}

// The seven column values are bound first, then NumEmp and ClaveCliente; callers append the key in
// that order.
QString sentenciaEscribe()
{
    QStringList asigna;
    for (const QString &c : Columnas())
        asigna << c + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE tCliente SET ") + asigna.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE NumEmp = ? AND ClaveCliente = ?");
}

// The readers below take these columns by position: 0 and 1 are the key, 2 to 6 the arguments of
// Valores.
const QString kLeeNombres = QStringLiteral("SELECT NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, "
                                           "Ident, RFC FROM tCliente");

} // namespace

QString Forma(const QString &texto)
{
    return texto.toUpper();
}

const QStringList &Columnas()
{
    static const QStringList nombres = [] {
        QStringList n;
        for (const Columna &c : columnas())
            n << c.nombre;
        return n;
    }();
    return nombres;
}

QVariantList Valores(const QString &nombre, const QString &apPaterno, const QString &apMaterno, const QString &ident,
                     const QString &rfc)
{
    const QString n = Forma(nombre), p = Forma(apPaterno), m = Forma(apMaterno);
    // Same order as columnas(), which supplies the width by index. The cut comes after
    // upper-casing because that can lengthen a text, as "ß" becomes "SS".
    const QString textos[] = {n, p, m, p + u' ' + m + u' ' + n, n + u' ' + p + u' ' + m, Forma(ident), Forma(rfc)};
    QVariantList v;
    for (qsizetype i = 0; i < columnas().size(); ++i)
        v << QVariant(textos[i].left(columnas()[i].ancho));
    return v;
}

void Llena(db::Dataset &cliente)
{
    const QVariantList v =
        Valores(cliente.text(QStringLiteral("Nombre")), cliente.text(QStringLiteral("ApellidoPaterno")),
                cliente.text(QStringLiteral("ApellidoMaterno")), cliente.text(QStringLiteral("Ident")),
                cliente.text(QStringLiteral("RFC")));
    for (qsizetype i = 0; i < v.size(); ++i)
        cliente.setValue(Columnas()[i], v[i]);
}

bool Escribe(const db::Database &db, int numEmp, const QString &claveCliente)
{
    const QString tabla = QStringLiteral("tCliente");
    QVariantList fila;
    db.forEach(
        kLeeNombres + QStringLiteral(" WHERE NumEmp = ? AND ClaveCliente = ?"), {numEmp, claveCliente},
        [&](const QSqlQuery &q) {
            // An empty list afterwards means that no row matched.
            if (fila.isEmpty())
                fila = Valores(q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
                               q.value(5).toString(), q.value(6).toString());
        },
        tabla);
    if (fila.isEmpty())
        return false;
    db.exec(sentenciaEscribe(), fila << numEmp << claveCliente, tabla);
    return true;
}

int EscribeTodas(const db::Database &db)
{
    const QString tabla = QStringLiteral("tCliente");
    constexpr int kPagina = 2000;
    db::Statement escribe(db, sentenciaEscribe(), tabla);
    int escritas = 0;
    QVariantList despues;
    for (;;) {
        QList<QVariantList> pagina;
        // Pages continue after the last key read instead of by offset; the updates leave the key
        // columns alone, so the order holds.
        const QString donde =
            despues.isEmpty() ? QString() : QStringLiteral(" WHERE NumEmp > ? OR (NumEmp = ? AND ClaveCliente > ?)");
        const QVariantList params =
            despues.isEmpty() ? QVariantList{} : QVariantList{despues[0], despues[0], despues[1]};
        db.forEach(
            kLeeNombres + donde + QStringLiteral(" ORDER BY NumEmp, ClaveCliente LIMIT %1").arg(kPagina), params,
            [&](const QSqlQuery &q) {
                QVariantList f = Valores(q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
                                         q.value(5).toString(), q.value(6).toString());
                f << q.value(0) << q.value(1);
                pagina << f;
            },
            tabla);
        // The page is written once its SELECT has been read through.
        for (const QVariantList &f : std::as_const(pagina))
            escribe.exec(f);
        escritas += int(pagina.size());
        // A total that is an exact multiple of 2000 costs one more, empty page, which returns here
        // before back() is called.
        if (pagina.size() < kPagina)
            return escritas;
        // The key follows the seven values in each row, at positions 7 and 8.
        despues = {pagina.back()[columnas().size()], pagina.back()[columnas().size() + 1]};
    }
}

} // namespace SombrasCliente
