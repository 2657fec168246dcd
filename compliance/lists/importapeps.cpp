#include "compliance/lists/importapeps.h"

#include "common/csv.h"
#include "compliance/lists/lectoreslistas.h"
#include "compliance/screening/cribado.h"
#include "core/datamain.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

#include <QApplication>
#include <QDate>
#include <QDebug>

namespace ImportaPEPs {

namespace {

const QString kTabla = QStringLiteral("tPEPsLocal");

// What a line writes, as the columns take it.
struct Linea
{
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
        if (c && c->size > 0 && valor->size() > c->size)
            return QString::fromLatin1(campo);
    }
    return {};
}

void suena()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

} // namespace

QString NombreDeLinea(const QString &parte1, const QString &parte2, const QString &parte3)
{
    return CribadoListas::NombreCompleto(parte1.toUpper(), parte2.toUpper(), parte3.toUpper());
}

std::optional<ResumenListas::Conteo> LeeArchivo(TdmMain &dm, const QString &ruta, const Listas::Avance &avance)
{
    const QList<QByteArray> filas = LectoresListas::Lineas(ruta);
    if (!LectoresListas::EncabezadoCompleto(filas, 9))
        return std::nullopt;
    avance.ponEstado(QStringLiteral("Registrando PEPs..."));
    const db::Database bd = dm.dbListaPEPs();
    const db::TableDef def = esquema::tabla(db::names::ListaPEPs, kTabla);
    const db::Dialect &d = bd.dialect();
    // The very expression of the folded index on the name.
    const QString busca = QStringLiteral("SELECT ClavePersona FROM tPEPsLocal WHERE %1 = ? ORDER BY ClavePersona "
                                         "LIMIT 1")
                              .arg(d.foldedSql(d.quote(QStringLiteral("NombrePEPs"))));
    const QString inserta = QStringLiteral("INSERT INTO tPEPsLocal (ClavePersona, NombrePEPs, Cargo, Ciudad, Pais, "
                                           "RFC, FecUltAct, FecNac, Sistema) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)");
    ResumenListas::Conteo c;
    const QDate hoy = QDate::currentDate();
    qint64 siguiente = 0; // the next key once the first was drawn
    db::Transaction t(bd);
    // A person removed and added again takes a number never given before, not the one freed.
    const qint64 mayor = bd.scalar(QStringLiteral("SELECT MAX(ClavePersona) FROM tPEPsLocal"), {}, kTabla).toLongLong();
    TCsv csv;
    for (qsizetype i = 1; i < filas.size(); ++i) {
        csv.PonLinea(filas.at(i));
        const Linea l = leeLinea(csv);
        if (l.primera.isEmpty() || l.nombre.isEmpty())
            continue;
        const bool baja = l.accion == u"BAJA";
        if (!baja && !l.accion.isEmpty() && l.accion != u"ALTA")
            continue;
        avance.ponNombre(l.nombre);
        const QVariant hallada = bd.scalar(busca, {l.nombre.toLower()}, kTabla);
        const bool existe = hallada.isValid() && !hallada.isNull();
        if (baja) {
            if (!existe)
                continue;
            avance.ponEstado(QStringLiteral("Borrando PEPs..."));
            Listas::GrabaBitacoraFila(dm, bd, db::names::ListaPEPs, kTabla, QStringLiteral("ClavePersona"), hallada, 1);
            bd.exec(QStringLiteral("DELETE FROM tPEPsLocal WHERE ClavePersona = ?"), {hallada}, kTabla);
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
        if (const QString campo = noCabe(def, l); !campo.isEmpty()) {
            qWarning().noquote() << "PEP sin grabar, el campo" << campo << "no cabe en su columna:" << l.nombre;
            suena();
            continue;
        }
        if (existe) {
            if (l.nacimiento.isValid())
                bd.exec(QStringLiteral("UPDATE tPEPsLocal SET Cargo = ?, Ciudad = ?, Pais = ?, RFC = ?, FecUltAct = ?, "
                                       "FecNac = ? WHERE ClavePersona = ?"),
                        {l.cargo, l.ciudad, l.pais, l.rfc, hoy, l.nacimiento, hallada}, kTabla);
            else
                bd.exec(QStringLiteral("UPDATE tPEPsLocal SET Cargo = ?, Ciudad = ?, Pais = ?, RFC = ?, FecUltAct = ? "
                                       "WHERE ClavePersona = ?"),
                        {l.cargo, l.ciudad, l.pais, l.rfc, hoy, hallada}, kTabla);
            continue;
        }
        const QVariant nacimiento = l.nacimiento.isValid() ? QVariant(l.nacimiento) : QVariant();
        const auto escribe = [&](qint64 n) {
            bd.exec(inserta, {n, l.nombre, l.cargo, l.ciudad, l.pais, l.rfc, hoy, nacimiento}, kTabla);
        };
        if (siguiente > 0) {
            escribe(siguiente++);
        } else {
            // The first new key is drawn under the key's lock, which the transaction holds to its
            // end; the next ones follow it without reading the table again.
            db::NumberDraw draw;
            draw.sources = {{def, QStringLiteral("ClavePersona"), {}}};
            draw.atLeast = mayor;
            siguiente = db::insertWithNextNumber(bd, draw, escribe) + 1;
        }
    }
    t.commit();
    avance.ponNombre({});
    avance.ponEstado({});
    dm.GrabaPreferencia(QStringLiteral("FecActPEPsZut"), false, hoy.toString(QStringLiteral("dd/MM/yyyy")), 0);
    return c;
}

} // namespace ImportaPEPs
