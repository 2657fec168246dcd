/*
 * Loads a CSV of persons into tPEPsLocal, adding, changing or removing each one by name.
 * LeeArchivo parses all lines first, looks up the listed names in batches, then walks the lines in
 * file order inside one transaction. The map claves links a lower-cased name to its key and is
 * updated as lines are handled, so later lines see the effect of earlier ones. Inserts and updates
 * wait in two buffers that graba writes out, and it must run before a waiting person is touched
 * again and before the commit.
 */
#include "compliance/lists/importapeps.h"

#include "common/csv.h"
#include "compliance/lists/lectoreslistas.h"
#include "compliance/screening/cribado.h"
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

#include <QApplication>
#include <QDate>
#include <QDebug>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <vector>

namespace ImportaPEPs {

namespace {

const QString kTabla = QStringLiteral("tPEPsLocal");
// Names looked up, and new persons written, per statement.
constexpr int kLote = 500;

// What a line writes, as the columns take it.
struct Linea
{
    // primera is the trimmed first name part; it serves only to reject lines where that part is
    // blank.
    QString accion, primera, nombre, cargo, ciudad, pais, rfc;
    QDate nacimiento;
};

Linea leeLinea(const TCsv &csv)
{
    const auto f = [&](int k) { return LectoresListas::Texto(csv, k); };
    Linea l;
    l.accion = f(0).trimmed().toUpper();
    l.primera = f(1).trimmed();
    l.nombre = NombreDeLinea(f(1), f(2), f(3));
    l.cargo = f(4).trimmed().toUpper();
    l.ciudad = f(5);
    l.pais = f(6);
    // Text that is not a dd/MM/yyyy date gives an invalid QDate, which is later bound as NULL: a
    // new person gets no birth date, and a listed one keeps the date stored.
    l.nacimiento = QDate::fromString(f(7).trimmed(), QStringLiteral("dd/MM/yyyy"));
    l.rfc = f(8);
    return l;
}

// The first column of the line that does not fit the table, empty when all do.
QString noCabe(const db::TableDef &def, const Linea &l)
{
    const std::pair<const char *, const QString *> campos[] = {
        {"NombrePEPs", &l.nombre}, {"Cargo", &l.cargo}, {"Ciudad", &l.ciudad}, {"Pais", &l.pais}, {"RFC", &l.rfc}};
    for (const auto &[campo, valor] : campos) {
        const db::ColumnDef *c = def.find(QString::fromLatin1(campo));
        // A column that is not in the definition, or has size 0, sets no limit.
        if (c && c->size > 0 && valor->size() > c->size)
            return QString::fromLatin1(campo);
    }
    return {};
}

void suena()
{
    // The beep needs a QApplication; under a plain QCoreApplication the cast gives null and
    // nothing sounds.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

} // namespace

QString NombreDeLinea(const QString &parte1, const QString &parte2, const QString &parte3)
{
    return CribadoListas::NombreCompleto(parte1.toUpper(), parte2.toUpper(), parte3.toUpper());
}

// Returns nullopt, with nothing written, when the header check fails. A database error thrown
// midway leaves the transaction uncommitted, so none of the file's changes stay.
std::optional<ResumenListas::Conteo> LeeArchivo(TdmMain &dm, const QString &ruta, const Listas::Avance &avance)
{
    const QList<QByteArray> filas = LectoresListas::Lineas(ruta);
    // Nine columns match the fields 0 to 8 that leeLinea reads; row 0 is the header, so the data
    // loop starts at 1.
    if (!LectoresListas::EncabezadoCompleto(filas, 9))
        return std::nullopt;
    avance.ponEstado(QStringLiteral("Registrando PEPs..."));
    const db::Database bd = dm.dbListaPEPs();
    const db::TableDef def = esquema::tabla(db::names::ListaPEPs, kTabla);
    const db::Dialect &d = bd.dialect();
    // Every line read first, so the persons already listed are looked up many names to a
    // statement, on the very expression of the folded index on the name.
    std::vector<Linea> lineas;
    TCsv csv;
    for (qsizetype i = 1; i < filas.size(); ++i) {
        csv.PonLinea(filas.at(i));
        Linea l = leeLinea(csv);
        // A blank action is handled like ALTA, which adds the person or updates the one already
        // listed; lines with any other word are dropped.
        const bool conAccion = l.accion.isEmpty() || l.accion == u"ALTA" || l.accion == u"BAJA";
        if (!l.primera.isEmpty() && !l.nombre.isEmpty() && conAccion)
            lineas.push_back(std::move(l));
    }
    ResumenListas::Conteo c;
    const QDate hoy = QDate::currentDate();
    db::Transaction t(bd);
    // The same folded expression is selected and compared, and its result becomes the map key. It
    // has to match what toLower() gives for the name in the file, or a listed person would be
    // taken for a new one.
    const QString plegado = d.foldedSql(d.quote(QStringLiteral("NombrePEPs")));
    QHash<QString, qint64> claves; // the folded name of each person that stands, the first key
    {
        QStringList nombres;
        QSet<QString> vistos;
        for (const Linea &l : lineas)
            if (const QString n = l.nombre.toLower(); !vistos.contains(n)) {
                vistos.insert(n);
                nombres << n;
            }
        // With 1200 distinct names this runs three statements, of 500, 500 and 200 placeholders.
        for (qsizetype i = 0; i < nombres.size(); i += kLote) {
            const QStringList parte = nombres.mid(i, kLote);
            QStringList marcas(parte.size(), QStringLiteral("?"));
            bd.forEach(
                QStringLiteral("SELECT ClavePersona, %1 FROM tPEPsLocal WHERE %1 IN (%2)")
                    .arg(plegado, marcas.join(QStringLiteral(", "))),
                QVariantList(parte.cbegin(), parte.cend()),
                [&](const QSqlQuery &q) {
                    const qint64 clave = q.value(0).toLongLong();
                    // Several stored rows can share one folded name; the lowest key is kept
                    // whatever order the rows arrive in.
                    auto it = claves.find(q.value(1).toString());
                    if (it == claves.end())
                        claves.insert(q.value(1).toString(), clave);
                    else if (clave < *it)
                        *it = clave;
                },
                kTabla);
        }
    }
    // A person removed and added again takes a number never given before, not the one freed.
    const qint64 mayor = bd.scalar(QStringLiteral("SELECT MAX(ClavePersona) FROM tPEPsLocal"), {}, kTabla).toLongLong();
    qint64 siguiente = 0; // the next key once the first was drawn
    // New persons and the changes of listed ones go many to a statement; a person waiting in
    // either is written before it is changed or removed again.
    QVariantList pendientes, cambios;
    // Keys waiting in either buffer. Since a waiting key forces a write before it is used again, a
    // key appears at most once in a batch, and the UPDATE never joins one person to two value
    // rows.
    QSet<qint64> clavesPendientes;
    // Each change binds seven values: a limit of 999 would allow 142 changes, or 994 values. The
    // floor of 1 keeps a batch from having no size at all.
    const int cambiosPorSentencia = std::max(1, db::valuesPerStatement(bd) / 7);
    const auto graba = [&] {
        if (!pendientes.isEmpty()) {
            // Eight bound values per new person; Sistema is the literal 0, so it is not counted in
            // the division by 8.
            QStringList filasSql(pendientes.size() / 8, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, 0)"));
            bd.exec(QStringLiteral("INSERT INTO tPEPsLocal (ClavePersona, NombrePEPs, Cargo, Ciudad, Pais, RFC, "
                                   "FecUltAct, FecNac, Sistema) VALUES ") +
                        filasSql.join(QStringLiteral(", ")),
                    pendientes, kTabla);
            pendientes.clear();
        }
        if (!cambios.isEmpty()) {
            // A line without a valid birth date leaves the one stored.
            bd.exec(QStringLiteral("UPDATE tPEPsLocal SET Cargo = v.column2, Ciudad = v.column3, Pais = v.column4, "
                                   "RFC = v.column5, FecUltAct = v.column6, FecNac = COALESCE(v.column7, "
                                   "tPEPsLocal.FecNac) FROM %1 AS v WHERE tPEPsLocal.ClavePersona = v.column1")
                        .arg(db::valuesTable(int(cambios.size() / 7),
                                             {QStringLiteral("INTEGER"), QStringLiteral("TEXT"), QStringLiteral("TEXT"),
                                              QStringLiteral("TEXT"), QStringLiteral("TEXT"),
                                              QStringLiteral("VARCHAR(10)"), QStringLiteral("VARCHAR(10)")})),
                    cambios, kTabla);
            cambios.clear();
        }
        clavesPendientes.clear();
    };
    for (const Linea &l : lineas) {
        avance.ponNombre(l.nombre);
        const QString plegada = l.nombre.toLower();
        const auto hallada = claves.constFind(plegada);
        const bool existe = hallada != claves.cend();
        const qint64 clave = existe ? *hallada : 0;
        // If a file names a new person twice, the first line waits as an insert and the second
        // finds its key here. Writing the buffers first means the row exists before it is updated
        // or deleted.
        if (existe && clavesPendientes.contains(clave))
            graba();
        if (l.accion == u"BAJA") {
            // Removing a person who is not listed is no error; the line is passed over and not
            // counted.
            if (!existe)
                continue;
            avance.ponEstado(QStringLiteral("Borrando PEPs..."));
            // Called before the DELETE, while the row can still be read by its key.
            Listas::GrabaBitacoraFila(dm, bd, db::names::ListaPEPs, kTabla, QStringLiteral("ClavePersona"), clave, 1);
            bd.exec(QStringLiteral("DELETE FROM tPEPsLocal WHERE ClavePersona = ?"), {clave}, kTabla);
            // Forgetting the name makes a later ALTA of the same person in this file a new insert
            // with a new key.
            claves.remove(plegada);
            ++c.borrados;
            continue;
        }
        if (existe) {
            avance.ponEstado(QStringLiteral("Actualizando datos de PEPs existente..."));
            ++c.actualizados;
        } else {
            avance.ponEstado(QStringLiteral("Agregando PEPs..."));
            ++c.agregados;
        }
        // Checked before anything is buffered, because one value too wide could make a whole batch
        // fail and undo the file. The line is logged and the import goes on.
        if (const QString campo = noCabe(def, l); !campo.isEmpty()) {
            qWarning().noquote() << "PEP sin grabar, el campo" << campo << "no cabe en su columna:" << l.nombre;
            suena();
            continue;
        }
        const QVariant nacimiento = l.nacimiento.isValid() ? QVariant(l.nacimiento) : QVariant();
        if (existe) {
            clavesPendientes.insert(clave);
            // The order must follow column1 to column7 of the UPDATE: key, Cargo, Ciudad, Pais,
            // RFC, FecUltAct, FecNac.
            cambios << clave << l.cargo << l.ciudad << l.pais << l.rfc << hoy << nacimiento;
            if (cambios.size() >= cambiosPorSentencia * 7)
                graba();
            continue;
        }
        const QVariantList valores{l.nombre, l.cargo, l.ciudad, l.pais, l.rfc, hoy, nacimiento};
        if (siguiente > 0) {
            // The name is registered before its row is written, so a repeated line is treated as a
            // change and not as a second insert.
            claves.insert(plegada, siguiente);
            clavesPendientes.insert(siguiente);
            pendientes << siguiente++ << valores;
            // Eight values per person, so the buffer is written at 4000 values, which is 500
            // persons.
            if (pendientes.size() >= kLote * 8)
                graba();
        } else {
            // The first new key is drawn under the key's lock, which the transaction holds to its
            // end; the next ones follow it without reading the table again.
            db::NumberDraw draw;
            draw.sources = {{def, QStringLiteral("ClavePersona"), {}}};
            // mayor was read before any removal: if key 90 was the highest and this file deletes
            // it, the draw still starts from 90 and does not hand it out again.
            draw.atLeast = mayor;
            const qint64 n = db::insertWithNextNumber(bd, draw, [&](qint64 n) {
                bd.exec(QStringLiteral("INSERT INTO tPEPsLocal (ClavePersona, NombrePEPs, Cargo, Ciudad, Pais, RFC, "
                                       "FecUltAct, FecNac, Sistema) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                        QVariantList{n} + valores, kTabla);
            });
            claves.insert(plegada, n);
            siguiente = n + 1;
        }
    }
    // Writes the last, partly filled batches; without this call before the commit they would be
    // lost.
    graba();
    t.commit();
    avance.ponNombre({});
    avance.ponEstado({});
    // Stored only after the commit, so an import that failed does not change the recorded update
    // date.
    dm.GrabaPreferencia(QStringLiteral("FecActPEPsZut"), false, hoy.toString(QStringLiteral("dd/MM/yyyy")), 0);
    return c;
}

} // namespace ImportaPEPs
