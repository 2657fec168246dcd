// The regulator's catalogue of localities, which arrives as "Localidades.csv" beside the
// program the way the official non-business days do: read at the start while the
// per-computer table is empty.

#include "common/codec1252.h"
#include "common/csv.h"
#include "core/datamain.h"
#include "core/db/transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLocalidades, "tavrin.datamain.localidades")

int TdmMain::ImportaLocalidades()
{
    const QString archivo = RutaAplicacion + QStringLiteral("Localidades.csv");
    if (!QFileInfo::exists(archivo))
        return 0;
    const db::Database bd = dbLocal();
    if (bd.scalar(QStringLiteral("SELECT 1 FROM tLocalidades LIMIT 1"), {}, QStringLiteral("tLocalidades")).isValid())
        return 0;
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcLocalidades).noquote() << "No se pudo leer" << archivo;
        return 0;
    }
    LectorLineasCsv lector(f);
    QByteArray linea;
    if (!lector.Siguiente(linea)) // the heads
        return 0;
    int agregadas = 0, rechazadas = 0;
    db::Transaction tx(bd);
    TCsv csv;
    while (lector.Siguiente(linea)) {
        csv.PonLinea(linea);
        QByteArray clave, localidad, estado;
        csv.DameCampo(0, clave);
        csv.DameCampo(1, localidad);
        csv.DameCampo(2, estado);
        const QString c = codec1252::decodifica(clave).trimmed();
        if (c.isEmpty())
            continue;
        // A line the table refuses (a repeated or too long key) is left out alone.
        db::Savepoint sp(bd);
        try {
            bd.exec(QStringLiteral("INSERT INTO tLocalidades (Clave, Localidad, Estado) VALUES (?, ?, ?)"),
                    {c, codec1252::decodifica(localidad).trimmed(), codec1252::decodifica(estado).trimmed()},
                    QStringLiteral("tLocalidades"));
            sp.release();
            ++agregadas;
        } catch (const db::DbError &e) {
            if (e.kind() != db::DbErrorKind::DuplicateKey && e.kind() != db::DbErrorKind::Constraint &&
                e.kind() != db::DbErrorKind::InvalidValue)
                throw;
            sp.rollback();
            ++rechazadas;
            qCWarning(lcLocalidades).noquote() << "Localidad rechazada" << c << ":" << e.message();
        }
    }
    tx.commit();
    qCInfo(lcLocalidades).noquote() << "Localidades leídas de" << archivo << ":" << agregadas
                                    << "; rechazadas:" << rechazadas;
    return agregadas;
}
