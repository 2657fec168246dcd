/*
 * Brings tContribuyentes up to date from a delimited file in two phases. LeeArchivo first
 * normalises the fields, drops the lines that say nothing usable and collects the RFCs and names
 * to look up. It then opens one transaction, reads the existing rows in bulk and walks the kept
 * lines in file order, queuing additions and changes and sending them in batches. Two sets of
 * values already written tell when the bulk read is stale, in which case the queues are sent and
 * the table is asked again. ArmaEvidencia relies on the FecUltAct date that additions and changes
 * leave behind.
 */
#include "compliance/lists/importasat.h"

#include "common/csv.h"
#include "compliance/lists/lectoreslistas.h"
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/transaction.h"
#include "core/general.h"
#include "core/schema/esquema.h"

#include <QApplication>
#include <QDate>
#include <QDebug>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace ImportaSAT {

namespace {

const QString kTabla = QStringLiteral("tContribuyentes");
// A line with exactly this RFC is passed over whole, so it neither adds, updates nor clears
// anybody.
const QString kSinRFC = QStringLiteral("XXXXXXXXXXXX");

// The first value of the record that does not fit its column, empty when all do.
QString noCabe(const db::TableDef &def, const Listas::TRCR_Constribuyente &c)
{
    const std::pair<const char *, const QString *> campos[] = {{"Contribuyente", &c.Contribuyente},
                                                               {"RFC", &c.RFC},
                                                               {"Estatus", &c.Estatus},
                                                               {"Observaciones", &c.Observaciones}};
    for (const auto &[campo, valor] : campos) {
        const db::ColumnDef *col = def.find(QString::fromLatin1(campo));
        // A column missing from the definition, or one without a size, sets no limit here.
        if (col && col->size > 0 && valor->size() > col->size)
            return QString::fromLatin1(campo);
    }
    return {};
}

} // namespace

QString Normaliza(const QString &campo)
{
    // Blanks are collapsed last because removing punctuation can leave two together: "Uno , Dos"
    // becomes "UNO , DOS", then "UNO  DOS" and finally "UNO DOS".
    QString t = general::QuitaAcentos(campo.toUpper());
    general::QuitaPuntuacion(t);
    t = t.trimmed();
    general::QuitaEspaciosDobles(t);
    return t;
}

// Compares whole strings in capitals, so the status must have passed through Normaliza first:
// "Definitivo" as written would give Otro, "DEFINITIVO" gives Presunto.
Clase ClaseDeEstatus(const QString &estatus)
{
    static const QStringList presuntos{QStringLiteral("PRESUNTOS"), QStringLiteral("DEFINITIVOS"),
                                       QStringLiteral("PRESUNTO"), QStringLiteral("DEFINITIVO")};
    static const QStringList desvirtuados{
        QStringLiteral("DESVIRTUADOS"),         QStringLiteral("DESVIRTUADO"),
        QStringLiteral("SENTENCIA FAVORABLE"),  QStringLiteral("SENTENCIA FAVORABLES"),
        QStringLiteral("SENTENCIAS FAVORABLE"), QStringLiteral("SENTENCIAS FAVORABLES")};
    if (presuntos.contains(estatus))
        return Clase::Presunto;
    if (desvirtuados.contains(estatus))
        return Clase::Desvirtuado;
    return Clase::Otro;
}

namespace {

struct Hallado
{
    // Stays at -1 in the default value a hash returns for a missing key, which is how LeeArchivo
    // recognises a taxpayer not listed.
    int clave = -1;
    QString estatus, nombre, rfc;
};

// The taxpayers still listed under each of `valores` of `campo` (RFC or Contribuyente), the
// lowest key of each, as a look-up of one line finds them: a slice of keys a statement.
QHash<QString, Hallado> Existentes(const db::Database &bd, const QString &campo, const QStringList &valores)
{
    QHash<QString, Hallado> hallados;
    const int porSentencia = db::valuesPerStatement(bd);
    // With 2500 values and room for 1000 in a statement, the slices start at 0, 1000 and 2000, the
    // last one holding 500. An empty list runs no statement.
    for (qsizetype desde = 0; desde < valores.size(); desde += porSentencia) {
        const QStringList parte = valores.mid(desde, porSentencia);
        // The column name is spliced into the SQL text while the values are bound, so `campo` must
        // be a column name and never file content.
        bd.forEach(
            QStringLiteral("SELECT %1, ClavePersona, Estatus, Contribuyente, RFC FROM tContribuyentes WHERE "
                           "Eliminado = 0 AND %1 IN (%2) ORDER BY ClavePersona")
                .arg(campo, QStringList(parte.size(), QStringLiteral("?")).join(u',')),
            QVariantList(parte.cbegin(), parte.cend()),
            [&](const QSqlQuery &q) {
                const QString valor = q.value(0).toString();
                // Rows come in key order, so keeping the first one seen for a value keeps its
                // lowest ClavePersona.
                if (!hallados.contains(valor))
                    hallados.insert(valor, {q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(),
                                            q.value(4).toString()});
            },
            kTabla);
    }
    return hallados;
}

} // namespace

std::optional<ResumenListas::Conteo> LeeArchivo(TdmMain &dm, const QString &ruta, const Listas::Avance &avance)
{
    // An unreadable file gives an empty list, which the heading check refuses with its warning
    // before the database is touched.
    const QList<QByteArray> filas = LectoresListas::Lineas(ruta);
    if (!LectoresListas::EncabezadoCompleto(filas, 18))
        return std::nullopt;
    avance.ponEstado(QStringLiteral("Registrando Contribuyentes..."));
    const db::Database bd = dm.dbListaSAT();
    const db::TableDef def = esquema::tabla(db::names::ListaSAT, kTabla);

    // The lines that speak of a taxpayer, in the file's order.
    std::vector<std::pair<Listas::TRCR_Constribuyente, Clase>> lineas;
    QSet<QString> rfcs, nombres;
    TCsv csv;
    // Index 0 is the heading, already checked.
    for (qsizetype i = 1; i < filas.size(); ++i) {
        csv.PonLinea(filas.at(i));
        const auto f = [&](int k) { return Normaliza(LectoresListas::Texto(csv, k)); };
        bool esNumero = false;
        const int numero = f(0).toInt(&esNumero);
        // Titles, notes and blank lines have no positive running number and drop out here.
        // Normaliza has already removed commas, so "1,234" counts as 1234.
        if (!esNumero || numero <= 0)
            continue;
        Listas::TRCR_Constribuyente linea;
        linea.Linea = int(i);
        linea.RFC = f(1);
        if (linea.RFC == kSinRFC)
            continue;
        linea.Contribuyente = f(2);
        linea.Estatus = f(3);
        linea.Observaciones = f(4);
        linea.Sistema = false;
        const Clase clase = ClaseDeEstatus(linea.Estatus);
        if (clase == Clase::Otro)
            continue;
        // Tested before anything is queued, since a line that does not fit is skipped alone while
        // a database failure would undo the whole file. The log gives the line counted from 1,
        // hence i + 1.
        if (const QString campo = noCabe(def, linea); !campo.isEmpty()) {
            qWarning().noquote() << "Contribuyente de la línea" << i + 1 << "sin grabar, el campo" << campo
                                 << "no cabe en su columna";
            // The beep belongs to a GUI application; under a plain QCoreApplication the cast gives
            // null and it is skipped.
            if (qobject_cast<QApplication *>(QCoreApplication::instance()))
                QApplication::beep();
            continue;
        }
        (linea.RFC.isEmpty() ? nombres : rfcs).insert(linea.RFC.isEmpty() ? linea.Contribuyente : linea.RFC);
        lineas.emplace_back(std::move(linea), clase);
    }

    ResumenListas::Conteo c;
    db::Transaction t(bd);
    // What the list held before the file, for every line at once. A line whose RFC or name an
    // earlier line of the file wrote asks the table itself, once the writes waiting are sent,
    // so that each line sees the list as the lines before it left it.
    const QHash<QString, Hallado> porRFC = Existentes(bd, QStringLiteral("RFC"), QStringList(rfcs.begin(), rfcs.end()));
    const QHash<QString, Hallado> porNombre =
        Existentes(bd, QStringLiteral("Contribuyente"), QStringList(nombres.begin(), nombres.end()));
    QSet<QString> escritosRFC, escritosNombre;
    db::BatchInsert altas(bd, kTabla,
                          {"Contribuyente", "RFC", "Estatus", "Observaciones", "FecUltAct", "Sistema", "Eliminado"});
    QVariantList cambios;
    int porCambio = 0;
    const QDate hoy = QDate::currentDate();
    // Sends the queued changes as one UPDATE joined to a table of values. The date is bound first
    // and then key, name and status per row, so the order in `cambios` must match column1 to
    // column3. RFC and Observaciones of an existing row stay as stored.
    const auto enviaCambios = [&] {
        if (cambios.isEmpty())
            return;
        bd.exec(QStringLiteral("UPDATE tContribuyentes SET Contribuyente = v.column2, Estatus = v.column3, FecUltAct "
                               "= ?, Eliminado = 0 FROM %1 AS v WHERE tContribuyentes.ClavePersona = v.column1")
                    .arg(db::valuesTable(porCambio,
                                         {QStringLiteral("INTEGER"), QStringLiteral("TEXT"), QStringLiteral("TEXT")})),
                QVariantList{hoy} + cambios, kTabla);
        cambios.clear();
        porCambio = 0;
    };
    const auto envia = [&] {
        altas.finish();
        enviaCambios();
    };
    // One bound value is the date and each row takes three: with a limit of 1000, 333 rows use 999
    // + 1. At least one row is allowed, so the batch can always be sent.
    const int cambiosPorSentencia = std::max(1, (db::valuesPerStatement(bd) - 1) / 3);
    for (auto &[linea, clase] : lineas) {
        avance.ponNombre(linea.Contribuyente);
        const bool conRFC = !linea.RFC.isEmpty();
        const QString campo = conRFC ? QStringLiteral("RFC") : QStringLiteral("Contribuyente");
        const QString valor = conRFC ? linea.RFC : linea.Contribuyente;
        Hallado h;
        // If two lines bring the same new RFC, the first queues an addition. The second finds the
        // RFC in the set, sends the queue and reads the new row, so it compares against it instead
        // of adding a duplicate.
        if (conRFC ? escritosRFC.contains(valor) : escritosNombre.contains(valor)) {
            envia();
            h = Existentes(bd, campo, {valor}).value(valor);
        } else {
            h = (conRFC ? porRFC : porNombre).value(valor);
        }
        linea.ClavePersona = h.clave;
        const bool existe = linea.ClavePersona > 0;
        // Marks values whose rows no longer match the bulk read, so later lines naming them ask
        // the table.
        const auto escrito = [&](const QString &rfc, const QString &nombre) {
            escritosRFC.insert(rfc);
            escritosNombre.insert(nombre);
        };
        if (clase == Clase::Desvirtuado) {
            // A cleared taxpayer who is not listed needs no change and is not counted.
            if (!existe)
                continue;
            avance.ponEstado(QStringLiteral("Borrando Contribuyente..."));
            // The journal keeps the row as it stands, earlier lines' changes included.
            envia();
            Listas::GrabaBitacoraFila(dm, bd, db::names::ListaSAT, kTabla, QStringLiteral("ClavePersona"),
                                      linea.ClavePersona, 1);
            linea.Eliminado = true;
            if (Listas::ActualizaContribuyente(bd, linea))
                ++c.borrados;
            // Marked by the stored values: a later presumed line for the same RFC asks the table,
            // finds no row still listed and adds a new one.
            escrito(h.rfc, h.nombre);
        } else if (!existe) {
            avance.ponEstado(QStringLiteral("Agregando Contribuyente..."));
            altas.add({linea.Contribuyente, linea.RFC, linea.Estatus, linea.Observaciones, hoy, linea.Sistema, false});
            ++c.agregados;
            escrito(linea.RFC, linea.Contribuyente);
        } else if (h.estatus != linea.Estatus || h.nombre != linea.Contribuyente) {
            avance.ponEstado(QStringLiteral("Actualizando datos de Contribuyente existente..."));
            cambios << linea.ClavePersona << linea.Contribuyente << linea.Estatus;
            ++c.actualizados;
            if (++porCambio == cambiosPorSentencia)
                enviaCambios();
            // Both names are marked: after a change from A to B, a later line without RFC may
            // search by either, and the bulk read is out of date for both.
            escrito(h.rfc, h.nombre);
            escrito(h.rfc, linea.Contribuyente);
        }
    }
    // The last partial batches must go out before the commit to be part of the transaction.
    envia();
    t.commit();
    return c;
}

EvidenciaListas::Trabajo ArmaEvidencia(TdmMain &dm)
{
    EvidenciaListas::Trabajo t;
    t.plantilla = QStringLiteral("ListaSAT.rpt");
    t.componente = QStringLiteral("rptListaSat");
    t.conexion = db::names::ListaSAT;
    t.fecha = QDate::currentDate();
    t.formulas = EvidenciaListas::FormulasEncabezado(dm);
    // The report filter and the query below state the same condition, changed today and not
    // deleted; a change to one needs the same change in the other.
    t.seleccion = QStringLiteral("{tContribuyentes.FecUltAct} = Date( CurrentDateTime  ) AND "
                                 "{tContribuyentes.Eliminado} = FALSE");
    t.consulta = QStringLiteral("SELECT ClavePersona, Contribuyente, RFC, Estatus, Observaciones, FecUltAct FROM "
                                "tContribuyentes WHERE FecUltAct = ? AND Eliminado = 0 ORDER BY Contribuyente, "
                                "ClavePersona");
    // Read outside the data layer: the date as its stored text.
    t.parametros = {t.fecha.toString(Qt::ISODate)};
    return t;
}

} // namespace ImportaSAT
