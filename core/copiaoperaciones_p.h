#pragma once
// How the report builders copy operations into a work table: the bound conditions of a
// selection, and the copy of the open rows and then of the processed parts, added back onto
// their operation's row.

#include "core/datamain_p.h"
#include "core/db/batchinsert.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace datamain_p {

// The conditions of a builder, every value bound.
struct Condiciones
{
    QStringList partes;
    QVariantList params;
    void agrega(const QString &parte, const QVariantList &valores)
    {
        partes << parte;
        params << valores;
    }
    QString sql() const { return partes.isEmpty() ? QStringLiteral("1 = 1") : partes.join(QStringLiteral(" AND ")); }
};

// Copies rows of tMovtos and then tProces into a target table: the open rows appended, the
// processed parts added back onto the target's row of the same operation.
class Copia
{
public:
    Copia(const db::Database &fuente, const db::Database &destino, const QString &tabla, int empresa)
        : m_fuente(fuente), m_destino(destino), m_tabla(tabla), m_empresa(empresa), m_q(fuente), m_qd(destino)
    {
        m_llave = esquema::tabla(tabla).primaryKey;
        m_pausa.start();
    }

    QStringList columnas;                             // copied from the source under the same name
    QList<QPair<QString, QVariant>> fijas;            // written with a fixed value
    QStringList coincide{"Tipo", "Folio"};            // besides the company, to find an operation's row
    bool divisaDeLaFila = false;                      // also match on the processed row's own currency
    std::optional<int> divisaFija;                    // also match on this currency
    bool empresaDeLaFila = false;                     // written under the source row's company
    std::function<void(const QVariantList &)> alLeer; // for a progress line
    // What becomes of a row read (it may change the row): left out, copied (a processed part
    // added back to its operation) or copied on its own.
    enum class Destino { Fuera, Copia, Aparte };
    std::function<Destino(QVariantList &)> clasifica;

    // True when the source returned a row. The rows go to the target many to a statement; a
    // processed part is added in memory onto the row of its operation, whether this run writes
    // it or the target has it already (those are read once, and the ones that change are
    // written again).
    bool corre(const QString &fuenteTabla, const Condiciones &c, bool sumaProcesada)
    {
        QString leidas = m_q.lista(columnas) + QStringLiteral(", ") + m_q("Cantidad");
        if (empresaDeLaFila)
            leidas += QStringLiteral(", ") + m_q("NumEmp");
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(leidas, m_q(fuenteTabla), c.sql());
        // Read whole first: a statement on the same connection would cut a result still being read.
        std::vector<QVariantList> filas;
        m_fuente.forEach(
            sql, c.params,
            [&](const QSqlQuery &r) {
                QVariantList fila;
                for (int i = 0; i <= columnas.size() + (empresaDeLaFila ? 1 : 0); ++i)
                    fila << r.value(i);
                filas.push_back(std::move(fila));
            },
            fuenteTabla);
        std::vector<Nueva> nuevas;
        QHash<QString, size_t> nuevaDe;
        QHash<QString, Existente> existentes;
        if (sumaProcesada && !filas.empty())
            existentes = leeExistentes();
        for (QVariantList &r : filas) {
            deja();
            if (alLeer)
                alLeer(r);
            const Destino destino = clasifica ? clasifica(r) : Destino::Copia;
            if (destino == Destino::Fuera)
                continue;
            const qint64 cantidad = centavos(r.value(columnas.size()).toDouble());
            if (sumaProcesada && destino != Destino::Aparte) {
                const QString operacion = claveDe(r);
                if (const auto n = nuevaDe.constFind(operacion); n != nuevaDe.constEnd()) {
                    nuevas[*n].cantidad += cantidad;
                    continue;
                }
                if (const auto e = existentes.find(operacion); e != existentes.end()) {
                    e->cantidad += cantidad;
                    e->cambiada = true;
                    continue;
                }
                nuevaDe.insert(operacion, nuevas.size());
            }
            nuevas.push_back({std::move(r), cantidad});
        }
        escribe(nuevas, existentes);
        return !filas.empty();
    }

private:
    struct Nueva
    {
        QVariantList fila;
        qint64 cantidad;
    };
    struct Existente
    {
        QVariantList llave;
        qint64 cantidad;
        bool cambiada = false;
    };

    int indice(const QString &columna) const { return int(columnas.indexOf(columna)); }

    // What tells an operation's row apart in the target: the columns matched, and the currency.
    QString claveDe(const QVariantList &r) const
    {
        QStringList partes;
        for (const QString &c : coincide)
            partes << r.value(indice(c)).toString();
        if (divisaFija)
            partes << QString::number(*divisaFija);
        else if (divisaDeLaFila)
            partes << r.value(indice(QStringLiteral("NumeroDivisa"))).toString();
        return partes.join(QChar(0x1f));
    }

    // The target's rows of the company, the first by its key of each operation.
    QHash<QString, Existente> leeExistentes()
    {
        QStringList leidas = m_llave;
        for (const QString &c : coincide)
            leidas << c;
        leidas << QStringLiteral("NumeroDivisa") << QStringLiteral("Cantidad");
        QString donde = m_qd("NumEmp") + QStringLiteral(" = ?");
        QVariantList params{m_empresa};
        if (divisaFija) {
            donde += QStringLiteral(" AND ") + m_qd("NumeroDivisa") + QStringLiteral(" = ?");
            params << *divisaFija;
        }
        QHash<QString, Existente> r;
        const int nLlave = int(m_llave.size());
        m_destino.forEach(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                .arg(m_qd.lista(leidas), m_qd(m_tabla), donde, m_qd.lista(m_llave)),
            params,
            [&](const QSqlQuery &f) {
                QStringList partes;
                for (int i = 0; i < coincide.size(); ++i)
                    partes << f.value(nLlave + i).toString();
                if (divisaFija || divisaDeLaFila)
                    partes << f.value(nLlave + int(coincide.size())).toString();
                const QString operacion = partes.join(QChar(0x1f));
                if (r.contains(operacion))
                    return;
                Existente e;
                for (int i = 0; i < nLlave; ++i)
                    e.llave << f.value(i);
                e.cantidad = centavos(f.value(nLlave + int(coincide.size()) + 1).toDouble());
                r.insert(operacion, std::move(e));
            },
            m_tabla);
        return r;
    }

    void escribe(const std::vector<Nueva> &nuevas, const QHash<QString, Existente> &existentes)
    {
        if (!nuevas.empty()) {
            QStringList nombres = columnas;
            nombres << QStringLiteral("NumEmp") << QStringLiteral("Cantidad");
            for (const auto &f : fijas)
                nombres << f.first;
            db::BatchInsert lote(m_destino, m_tabla, nombres);
            for (const Nueva &n : nuevas) {
                QVariantList valores = n.fila.mid(0, columnas.size());
                valores << (empresaDeLaFila ? n.fila.value(columnas.size() + 1) : QVariant(m_empresa))
                        << pesosDeCentavos(n.cantidad);
                for (const auto &f : fijas)
                    valores << v(f.second);
                lote.add(valores);
            }
            lote.finish();
        }
        QStringList porLlave;
        for (const QString &k : m_llave)
            porLlave << m_qd(k) + QStringLiteral(" = ?");
        for (const Existente &e : existentes)
            if (e.cambiada)
                m_destino.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                                   .arg(m_qd(m_tabla), m_qd("Cantidad"), porLlave.join(QStringLiteral(" AND "))),
                               QVariantList{pesosDeCentavos(e.cantidad)} + e.llave, m_tabla);
    }

    // The windows stay painted while a long copy runs.
    void deja()
    {
        if (QCoreApplication::instance() && m_pausa.elapsed() >= 50) {
            QCoreApplication::processEvents();
            m_pausa.restart();
        }
    }

    db::Database m_fuente, m_destino;
    QString m_tabla;
    int m_empresa;
    Sql m_q, m_qd;
    QStringList m_llave;
    QElapsedTimer m_pausa;
};

} // namespace datamain_p
