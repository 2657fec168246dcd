#pragma once
// How the report builders copy operations into a work table: the bound conditions of a
// selection, and the copy of the open rows and then of the processed parts, added back onto
// their operation's row.

#include "core/datamain_p.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

    // True when the source returned a row.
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
        for (QVariantList &r : filas) {
            if (alLeer)
                alLeer(r);
            const Destino destino = clasifica ? clasifica(r) : Destino::Copia;
            if (destino == Destino::Fuera)
                continue;
            const qint64 cantidad = centavos(r.value(columnas.size()).toDouble());
            if (!sumaProcesada || destino == Destino::Aparte || !sumaSobreExistente(r, cantidad))
                agrega(r, cantidad);
            deja();
        }
        return !filas.empty();
    }

private:
    int indice(const QString &columna) const { return int(columnas.indexOf(columna)); }

    void agrega(const QVariantList &r, qint64 cantidad)
    {
        if (!m_insert) {
            QStringList nombres = columnas;
            nombres << QStringLiteral("NumEmp") << QStringLiteral("Cantidad");
            for (const auto &f : fijas)
                nombres << f.first;
            QStringList marcas;
            for (int i = 0; i < nombres.size(); ++i)
                marcas << QStringLiteral("?");
            m_insert = std::make_unique<db::Statement>(m_destino,
                                                       QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                           .arg(m_qd(m_tabla), m_qd.lista(nombres), marcas.join(u',')),
                                                       m_tabla);
        }
        QVariantList valores;
        for (int i = 0; i < columnas.size(); ++i)
            valores << r.value(i);
        valores << (empresaDeLaFila ? r.value(columnas.size() + 1) : QVariant(m_empresa)) << pesosDeCentavos(cantidad);
        for (const auto &f : fijas)
            valores << v(f.second);
        m_insert->exec(valores);
    }

    bool sumaSobreExistente(const QVariantList &r, qint64 cantidad)
    {
        QStringList donde{m_qd("NumEmp") + QStringLiteral(" = ?")};
        QVariantList params{m_empresa};
        for (const QString &c : coincide) {
            donde << m_qd(c) + QStringLiteral(" = ?");
            params << r.value(indice(c));
        }
        if (divisaDeLaFila || divisaFija) {
            donde << m_qd("NumeroDivisa") + QStringLiteral(" = ?");
            params << (divisaFija ? QVariant(*divisaFija) : r.value(indice(QStringLiteral("NumeroDivisa"))));
        }
        QVariantList llave;
        qint64 propia = 0;
        bool hay = false;
        m_destino.forEach(
            QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 ORDER BY %1 LIMIT 1")
                .arg(m_qd.lista(m_llave), m_qd("Cantidad"), m_qd(m_tabla), donde.join(QStringLiteral(" AND "))),
            params,
            [&](const QSqlQuery &f) {
                hay = true;
                for (int i = 0; i < m_llave.size(); ++i)
                    llave << f.value(i);
                propia = centavos(f.value(int(m_llave.size())).toDouble());
            },
            m_tabla);
        if (!hay)
            return false;
        QStringList porLlave;
        for (const QString &k : m_llave)
            porLlave << m_qd(k) + QStringLiteral(" = ?");
        m_destino.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                           .arg(m_qd(m_tabla), m_qd("Cantidad"), porLlave.join(QStringLiteral(" AND "))),
                       QVariantList{pesosDeCentavos(propia + cantidad)} + llave, m_tabla);
        return true;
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
    std::unique_ptr<db::Statement> m_insert;
    QElapsedTimer m_pausa;
};

} // namespace datamain_p
