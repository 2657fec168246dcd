/*
 * Loads consigned articles from delimited text into tRemates and books their total cost. Recibe
 * splits the bytes into lines, uses the first only to count its fields, and has lee turn each
 * later one into a Linea whose numbers are already converted, so a bad line is counted before any
 * SQL runs for it. Lines that pass take their group and article keys from Catalogos and go into a
 * batch, which has to be finished before the movements are written. Counts and cost stay in locals
 * during the transaction and reach the Resultado only after the commit.
 */
#include "pawn/recepcionarts.h"

#include "pawn/boletaempeno.h"
#include "pawn/movtoempeno.h"

#include "cash/cuentasclientes.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

#include <QDebug>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <optional>

namespace RecepcionArts {

namespace {

const QString kRemates = QStringLiteral("tRemates");
// Both the least number of fields a header may have and the number read from each line. lee and
// Recibe also address fields by fixed positions up to 16, so a change here has to be carried
// through to them.
constexpr int kCampos = 17;

// Used only to word the refusal in MensajeEncabezado: the header's own titles are not compared
// with these. The order is that of the positions in lee, counted from 0, so kTitulos[12], "Costo",
// is campos[12].
const char *const kTitulos[kCampos] = {
    "No. Empresa",  "Código",     "No. Emp. Orig.", "No. Empeño",      "No. Partida",          "Clave. Prod.",
    "Clave. Grupo", "Fecha Reg.", "Artículo",       "Descripción",     "Peso/Valor",           "Peso Total",
    "Costo",        "Precio",     "Descuento",      "No. Emp. Recep.", "Intereses No Cobrados"};

// A decimal of the file: empty reads 0; anything but a plain number with a point is an error.
std::optional<double> decimal(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return 0.0;
    // The C locale fixes the point as decimal sign. Rejecting group separators makes "1,250" an
    // error instead of 1250, so a decimal comma cannot inflate an amount; "1250.50" reads 1250.5.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(t, &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// Follows the same contract as decimal for whole numbers: blank reads 0, while "12.5", letters or
// a value beyond 64 bits give nullopt.
std::optional<qint64> entero(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

bool cabeSmallint(qint64 v)
{
    return v >= -32768 && v <= 32767;
}

// The lines of the file, each without its line end.
QList<QByteArray> lineas(const QByteArray &contenido)
{
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty piece; the carriage returns are cut and
    // the last piece dropped, leaving "a" and "b". Empty contents still give one empty line, and
    // blank lines in the middle are kept.
    QList<QByteArray> r = contenido.split('\n');
    for (QByteArray &l : r)
        if (l.endsWith('\r'))
            l.chop(1);
    // The break after the last line opens no line of its own.
    if (!r.isEmpty() && r.last().isEmpty() && contenido.endsWith('\n'))
        r.removeLast();
    return r;
}

// One line read by position.
struct Linea
{
    QString campos[kCampos];
    // An empty optional means text that could not be converted, which keeps it apart from a blank
    // field, stored as 0.
    std::optional<double> pesoValor, pesoTotal, costo, precio, descuento, intNoCob;
    std::optional<qint64> nEmpOrig, numeroEmpeno, numeroPartida;
    bool conError() const
    {
        // Covers only the numeric conversions. Text lengths and column ranges are tested in
        // Recibe, where a failure is counted differently.
        return !pesoValor || !pesoTotal || !costo || !precio || !descuento || !intNoCob || !nEmpOrig || !numeroEmpeno ||
               !numeroPartida;
    }
};

Linea lee(TCsv &csv, const QByteArray &bytes)
{
    csv.PonLinea(bytes);
    Linea l;
    for (int i = 0; i < kCampos; ++i) {
        // Declared inside the loop so that each field starts empty and nothing of the previous one
        // can carry over.
        QByteArray campo;
        csv.DameCampo(i, campo);
        // Decoding comes after the cut, so TCsv works on the raw bytes of the line. Positions 0,
        // 5, 7 and 15 are decoded but not used by Recibe, which takes the company, article key and
        // date from elsewhere.
        l.campos[i] = codec1252::decodifica(campo);
    }
    l.nEmpOrig = entero(l.campos[2]);
    l.numeroEmpeno = entero(l.campos[3]);
    l.numeroPartida = entero(l.campos[4]);
    l.pesoValor = decimal(l.campos[10]);
    l.pesoTotal = decimal(l.campos[11]);
    l.costo = decimal(l.campos[12]);
    l.precio = decimal(l.campos[13]);
    l.descuento = decimal(l.campos[14]);
    l.intNoCob = decimal(l.campos[16]);
    return l;
}

// The groups and generic articles the file names, looked up once each and added when missing.
class Catalogos
{
public:
    explicit Catalogos(TdmMain &dm) : dm_(dm) {}

    QString grupo(const QString &clave)
    {
        // A blank key falls back to a fixed group without looking it up or adding it.
        if (clave.isEmpty())
            return QStringLiteral("100");
        if (grupos_.contains(clave))
            return clave;
        // A null scalar means no row has this key. The group is then added with placeholder values
        // inside the caller's transaction, so it disappears with it on a failure.
        if (dm_.dbMain()
                .scalar(QStringLiteral("SELECT 1 FROM tGrpProd WHERE ClaveGrupo = ?"), {clave},
                        QStringLiteral("tGrpProd"))
                .isNull())
            dm_.dbMain().exec(QStringLiteral("INSERT INTO tGrpProd (ClaveGrupo, Grupo, PorcComisDiaria, "
                                             "PorcComisMens, DiasPlazo, ClaveUni) VALUES (?, ?, ?, ?, ?, ?)"),
                              {clave, QStringLiteral("Indefinido"), 0.0, 0.0, 0, QStringLiteral("")},
                              QStringLiteral("tGrpProd"));
        grupos_.insert(clave);
        return clave;
    }

    QString articulo(const QString &nombre, const QString &grupo)
    {
        if (nombre.isEmpty())
            return QStringLiteral("1000");
        // Names match without regard to case, here and in the filter below: "Anillo" and "ANILLO"
        // share one entry, and a new article keeps the spelling met first. `grupo` matters only
        // for a new article; an existing one keeps its own group.
        const QString llave = nombre.toLower();
        if (const auto it = articulos_.constFind(llave); it != articulos_.constEnd())
            return *it;
        db::Dataset prods(dm_.dbMain(), esquema::tabla(QStringLiteral("tProds")));
        prods.setFilter(db::Filter::equalsText(QStringLiteral("Producto"), nombre, db::CaseSensitivity::Insensitive));
        prods.open();
        QString clave;
        if (!prods.eof()) {
            clave = prods.value(QStringLiteral("ClaveProd")).toString();
        } else {
            // The callback inserts with the number it is handed, and the number returned becomes
            // the key. An empty tProds has no earlier key to continue from, so the draw is given a
            // lower bound.
            db::NumberDraw draw;
            draw.sources << db::NumberSource{esquema::tabla(QStringLiteral("tProds")), QStringLiteral("ClaveProd"), {}};
            if (dm_.dbMain().scalar(QStringLiteral("SELECT COUNT(*) FROM tProds")).toLongLong() == 0)
                draw.atLeast = 999;
            clave = QString::number(db::insertWithNextNumber(dm_.dbMain(), draw, [&](qint64 n) {
                dm_.dbMain().exec(
                    QStringLiteral("INSERT INTO tProds (ClaveProd, Producto, ClaveGrupo) VALUES (?, ?, ?)"),
                    {QString::number(n), nombre, grupo}, QStringLiteral("tProds"));
            }));
        }
        articulos_.insert(llave, clave);
        return clave;
    }

private:
    TdmMain &dm_;
    // Both caches last only as long as the object, which Recibe creates inside its transaction, so
    // keys added by a run that was rolled back are not remembered by the next.
    QSet<QString> grupos_;
    QHash<QString, QString> articulos_;
};

void paso(const std::function<void(const QString &)> &avance, const QString &texto)
{
    // Recibe's callback is optional, and calling an empty std::function would throw.
    if (avance)
        avance(texto);
}

} // namespace

QString MensajeEncabezado()
{
    QString t = QStringLiteral("El archivo no contiene los campos necesarios:\r");
    // Each entry is the index after the last title of a text line: 0 to 3, 4 to 7, 8 to 12 and 13
    // to 16. `i` runs on from one line to the next, so the values must rise and end at kCampos.
    const int cortes[] = {4, 8, 13, kCampos};
    int i = 0;
    for (int linea = 0; linea < 4; ++linea) {
        QStringList titulos;
        for (; i < cortes[linea]; ++i)
            titulos << u'"' + QString::fromUtf8(kTitulos[i]) + u'"';
        t += titulos.join(u',');
        if (linea < 3)
            t += QStringLiteral(",\r");
    }
    return t + QStringLiteral("\r\rEl Encabezado debe estar completo.");
}

QString TextoResultado(int agregados, int duplicados, int errores)
{
    QString t = QStringLiteral("Archivo procesado correctamente.");
    // A count of zero adds no line, one takes the singular and more take the plural; the two
    // counts below follow the same pattern.
    if (agregados == 1)
        t += QStringLiteral("\rSe agregó 1 Artículo.");
    else if (agregados > 1)
        t += QStringLiteral("\rSe agregaron: ") + QString::number(agregados) + QStringLiteral(" Artículos.");
    if (duplicados == 1)
        t += QStringLiteral("\r1 Artículo no fué agregado por estar Duplicado.");
    else if (duplicados > 1)
        t += u'\r' + QString::number(duplicados) +
             QStringLiteral(" Artículos no fueron agregados por estar Duplicados.");
    if (errores == 1)
        t += QStringLiteral("\r1 Artículo no fué agregado por tener una valor con error.");
    else if (errores > 1)
        t += u'\r' + QString::number(errores) +
             QStringLiteral(" Artículos no fueron agregados por tener una valor con error.");
    return t;
}

Resultado Recibe(TdmMain &dm, const QByteArray &contenido, const Recepcion &r,
                 const std::function<void(const QString &)> &avance)
{
    Resultado res;
    const QList<QByteArray> todas = lineas(contenido);
    TCsv csv;
    csv.PonLinea(todas.isEmpty() ? QByteArray() : todas.first());
    // Refused before the transaction begins, so a wrong file touches nothing. Extra fields are
    // accepted and ignored.
    if (todas.isEmpty() || csv.DameNumCampos() < kCampos) {
        res.mensaje = MensajeEncabezado();
        return res;
    }
    paso(avance, QStringLiteral("Recibiendo Artículos..."));
    int agregados = 0, duplicados = 0, errores = 0;
    double recibido = 0;
    int folioEntrada = 0;
    try {
        db::Transaction t(dm.dbMain());
        paso(avance, QStringLiteral("Agregando Artículos..."));
        Catalogos catalogos(dm);
        // Codes accepted so far. Their rows may still be waiting in the batch, where the query on
        // tRemates would not find them.
        QSet<QString> enArchivo;
        db::Statement existe(dm.dbMain(), QStringLiteral("SELECT 1 FROM tRemates WHERE NumEmp = ? AND Codigo = ?"),
                             kRemates);
        // The values given to filas.add below must follow this column order exactly.
        db::BatchInsert filas(
            dm.dbMain(), kRemates,
            {QStringLiteral("NumEmp"),       QStringLiteral("Codigo"),        QStringLiteral("NEmpOrig"),
             QStringLiteral("NumeroEmpeno"), QStringLiteral("NumeroPartida"), QStringLiteral("ClaveProd"),
             QStringLiteral("ClaveGrupo"),   QStringLiteral("FechaReg"),      QStringLiteral("Descripcion"),
             QStringLiteral("PesoValor"),    QStringLiteral("PesoTotal"),     QStringLiteral("Costo"),
             QStringLiteral("Precio"),       QStringLiteral("Descuento"),     QStringLiteral("ClaveCliente"),
             QStringLiteral("IntNoCob"),     QStringLiteral("PendVta"),       QStringLiteral("Vendido"),
             QStringLiteral("Enviado"),      QStringLiteral("Pagado")});
        for (qsizetype i = 1; i < todas.size(); ++i) {
            const Linea l = lee(csv, todas.at(i));
            // Must come first: the checks after it dereference the optionals.
            if (l.conError()) {
                ++errores;
                continue;
            }
            const QString &codigo = l.campos[1];
            // What the table would refuse counts as a duplicate, as a failed insert does.
            const bool cabe = !codigo.isEmpty() && codigo.size() <= 20 && l.campos[6].size() <= 3 &&
                              l.campos[9].size() <= 100 && l.campos[8].size() <= 100 && cabeSmallint(*l.nEmpOrig) &&
                              cabeSmallint(*l.numeroPartida) && *l.numeroEmpeno >= INT_MIN &&
                              *l.numeroEmpeno <= INT_MAX;
            if (!cabe || enArchivo.contains(codigo)) {
                ++duplicados;
                continue;
            }
            existe.exec({dm.EmpresaActiva, codigo});
            if (existe.next()) {
                ++duplicados;
                continue;
            }
            // Looked up only once the line is accepted, so a rejected line adds no group or
            // article. The group comes first because a new article is stored with it.
            const QString grupo = catalogos.grupo(l.campos[6]);
            const QString articulo = catalogos.articulo(l.campos[8], grupo);
            filas.add({dm.EmpresaActiva, codigo,   *l.nEmpOrig, *l.numeroEmpeno, *l.numeroPartida,
                       articulo,         grupo,    r.fecha,     l.campos[9],     *l.pesoValor,
                       *l.pesoTotal,     *l.costo, *l.precio,   *l.descuento,    r.claveCliente,
                       *l.intNoCob,      false,    false,       false,           false});
            enArchivo.insert(codigo);
            ++agregados;
            recibido += *l.costo;
        }
        // Completes the batch while still inside the transaction, so a row that fails here also
        // prevents the movements.
        filas.finish();

        // Articles received at no cost are still committed, but without movements or account
        // entry, and folioEntrada stays 0.
        if (recibido > 0) {
            paso(avance, QStringLiteral("Generando operación..."));
            // Written first because the exit below carries this folio as its counterpart; Enlaza
            // then relates the two.
            const int entrada = MovtoEmpeno::Graba(
                dm,
                {QStringLiteral("I"), 8, QStringLiteral("10010"), QStringLiteral("Existencia de Artículos"),
                 QStringLiteral("Recepción de Artículos"), QStringLiteral("F"), recibido, false, QVariant(), QString()},
                r.claveCliente, r.fecha, r.hora, true);
            const int salida =
                MovtoEmpeno::Graba(dm,
                                   {QStringLiteral("E"), r.numeroDivisa, CuentasClientes::kConcepto,
                                    CuentasClientes::kConceptoOmision, QStringLiteral("Artículos por Pagar"),
                                    QStringLiteral("F"), recibido, false, entrada, QStringLiteral("I")},
                                   r.claveCliente, r.fecha, r.hora, true);
            // A folio that is not positive raises nothing by itself. Throwing turns it into the
            // same failure as a database error and skips the commit.
            if (entrada <= 0 || salida <= 0)
                throw db::DbError(db::DbErrorKind::Other, QStringLiteral("Sin folio"), QStringLiteral("tMovtos"));
            paso(avance, QStringLiteral("Relacionando operaciones..."));
            MovtoEmpeno::Enlaza(dm, QStringLiteral("I"), entrada, QStringLiteral("E"), salida);
            paso(avance, QStringLiteral("Afectando Estado de Cuenta..."));
            folioEntrada =
                CuentasClientes::GrabaEntradaSistema(dm, r.claveCliente, QStringLiteral("I"), r.fecha, recibido,
                                                     QStringLiteral("Recepción de Artículos por Pagar."));
        }
        t.commit();
    } catch (const db::DbError &error) {
        // The log gets the database's own message and the user a general one. The counts in `res`
        // are still 0, as the locals were not copied.
        qWarning().noquote() << "No se recibieron los artículos de" << r.claveCliente << ":" << error.message();
        res.mensaje = BoletaEmpeno::MensajeFalla();
        return res;
    }
    // Done after the commit, so it refers only to an entry that is really stored.
    if (folioEntrada > 0)
        CuentasClientes::AnotaEntradaSistema(dm, folioEntrada, r.claveCliente);
    // Also true when no line was added, for instance if all were duplicates; the message then
    // gives the counts.
    res.escrito = true;
    res.agregados = agregados;
    res.duplicados = duplicados;
    res.errores = errores;
    res.recibido = recibido;
    res.mensaje = TextoResultado(agregados, duplicados, errores);
    return res;
}

} // namespace RecepcionArts
