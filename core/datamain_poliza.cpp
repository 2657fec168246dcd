// The movements of a day as the vouchers and the general detail read them, and the profit
// determination of one currency: open rows and processed parts copied into tTempMovtos at
// their place of the report.

#include "core/datamain.h"
#include "core/datamain_p.h"
#include "core/db/batchinsert.h"
#include "core/db/transaction.h"
#include "core/operacionesperiodo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>

using namespace datamain_p;

namespace {

const QString kTempMovtos = QStringLiteral("tTempMovtos");
const QString kCapitalInicial = QStringLiteral(" Capital Inicial");
const QString kGananciaInicial = QStringLiteral(" Ganancia Neta Inicial");
const QString kInicial = QStringLiteral("  Inicial");

struct Divisa
{
    bool bancos = false, modulo = false;
    QString conceptoGrupo; // the concept of its group, when the group is neither direct nor a module's
};

QHash<int, Divisa> leeDivisas(const db::Database &db)
{
    const Sql q(db);
    QHash<int, Divisa> r;
    db.forEach(
        QStringLiteral(
            "SELECT d.%1, d.%2, d.%3, g.%4 FROM %5 d LEFT JOIN %6 g ON g.%7 = d.%7 AND g.%8 = ? AND g.%3 = ?")
            .arg(q("NumeroDivisa"), q("Bancos"), q("Modulo"), q("ClaveConcepto"), q("tDivisas"), q("tGrupos"),
                 q("ClaveGrupo"), q("Directo")),
        {v(false), v(false)},
        [&](const QSqlQuery &f) {
            r.insert(f.value(0).toInt(), {campo(f, 1, db::FieldType::Boolean).toBool(),
                                          campo(f, 2, db::FieldType::Boolean).toBool(), f.value(3).toString()});
        },
        QStringLiteral("tDivisas"));
    return r;
}

// A row of tMovtos or tProces: the standard copy's columns, then Cantidad and, for a
// processed part, FechaProceso.
class Fila
{
public:
    explicit Fila(QVariantList valores) : m(std::move(valores)) {}
    static int col(const QString &nombre) { return int(DataMain::ColumnasCopiaEstandar().indexOf(nombre)); }
    QVariant &operator[](const QString &nombre) { return m[col(nombre)]; }
    QVariant at(const QString &nombre) const { return m.at(col(nombre)); }
    QString texto(const QString &nombre) const { return at(nombre).toString(); }
    int divisa() const { return at(QStringLiteral("NumeroDivisa")).toInt(); }
    QDate fecha() const { return db::fromStorage(db::FieldType::Date, at(QStringLiteral("Fecha"))).toDate(); }
    bool sistema() const { return db::fromStorage(db::FieldType::Boolean, at(QStringLiteral("Sistema"))).toBool(); }
    double cantidad() const { return m.at(n()).toDouble(); }
    void ponCantidad(double c) { m[n()] = c; }
    QVariant proceso() const { return m.size() > n() + 1 ? m.at(n() + 1) : QVariant(); }
    QDate fechaProceso() const { return db::fromStorage(db::FieldType::Date, proceso()).toDate(); }
    void sinProceso() { m = m.mid(0, n() + 1); }
    const QVariantList &valores() const { return m; }

private:
    static int n() { return int(DataMain::ColumnasCopiaEstandar().size()); }
    QVariantList m;
};

// Appends rows to tTempMovtos: the standard copy of a source row at a place of the report,
// with its close date when it has one, or a row made up whole.
class Escritor
{
public:
    Escritor(const db::Database &db, int empresa) : m_db(db), m_q(db), m_empresa(empresa) { m_pausa.start(); }

    // The rows go many to a statement; termina() sends the last of them.
    void copia(const Fila &f, int lugar)
    {
        if (!m_lote) {
            QStringList cols = DataMain::ColumnasCopiaEstandar();
            cols << QStringLiteral("Cantidad") << QStringLiteral("FechaProceso") << QStringLiteral("NumEmp")
                 << QStringLiteral("LugarEnRpt");
            m_lote = std::make_unique<db::BatchInsert>(m_db, kTempMovtos, cols);
        }
        QVariantList valores = f.valores().mid(0, DataMain::ColumnasCopiaEstandar().size());
        valores << DataMain::Redondea(2, f.cantidad()) << f.proceso() << m_empresa << lugar;
        m_lote->add(valores);
        deja();
    }

    // The processed part at `lugar`: a foreign currency's part carried from before the day is
    // an initial row.
    void procesado(Fila f, int lugar)
    {
        if (lugar == 0 && f.divisa() != 0)
            f[QStringLiteral("Concepto")] = kInicial;
        copia(f, lugar);
    }

    // A row made up by the builder: the named columns, the company, the rest empty.
    void nueva(const QList<QPair<QString, QVariant>> &valores)
    {
        // After the rows copied before it, as it comes.
        termina();
        QStringList cols{QStringLiteral("NumEmp")};
        QVariantList vals{m_empresa};
        for (const auto &[c, x] : valores) {
            cols << c;
            vals << v(x);
        }
        m_db.exec(m_q.insercion(kTempMovtos, cols), vals, kTempMovtos);
        deja();
    }

    void termina()
    {
        if (m_lote)
            m_lote->finish();
    }

private:
    // The windows stay painted while a long copy runs.
    void deja()
    {
        if (QCoreApplication::instance() && m_pausa.elapsed() >= 50) {
            QCoreApplication::processEvents();
            m_pausa.restart();
        }
    }

    db::Database m_db;
    Sql m_q;
    int m_empresa;
    std::unique_ptr<db::BatchInsert> m_lote;
    QElapsedTimer m_pausa;
};

// The rows of `tabla` that meet `donde`, read whole before any is written (a statement on the
// same connection would cut a result still being read).
std::vector<Fila> lee(const db::Database &db, const QString &tabla, const QString &donde, const QVariantList &params)
{
    const Sql q(db);
    QStringList cols = DataMain::ColumnasCopiaEstandar();
    cols << QStringLiteral("Cantidad");
    if (tabla == QLatin1String("tProces"))
        cols << QStringLiteral("FechaProceso");
    std::vector<Fila> filas;
    db.forEach(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(q.lista(cols), q(tabla), donde), params,
        [&](const QSqlQuery &r) {
            QVariantList f;
            for (int i = 0; i < cols.size(); ++i)
                f << r.value(i);
            filas.emplace_back(std::move(f));
        },
        tabla);
    return filas;
}

} // namespace

bool TdmMain::EsConceptoComision(const QString &claveConcepto)
{
    static const QSet<QString> claves{"10024", "10025", "10026", "10027", "10028",
                                      "10029", "10030", "10031", "10032", "10062"};
    return claves.contains(claveConcepto);
}

void TdmMain::AgregaProcesadoTemp(int lugar, const QVariantList &fila)
{
    Escritor escribe(dbMain(), EmpresaActiva);
    escribe.procesado(Fila(fila), lugar);
    escribe.termina();
}

int TdmMain::CargaMovimientosPoliza(bool utilidad, bool contrapartidas, const QDate &dia, bool vaciar,
                                    bool capitalAparte)
{
    const db::Database db = dbMain();
    const UsoTemporal uso(*this, kTempMovtos);
    if (!tomaYVaciaTemporal(uso, db, kTempMovtos, vaciar))
        return 2;
    const Sql q(db);
    db::Transaction tx(db, db::Transaction::Nesting::Join);
    const QHash<int, Divisa> divisas = leeDivisas(db);
    Escritor escribe(db, EmpresaActiva);

    // The pesos of a foreign entry or exit of the day, unless a bank account's or a module's,
    // a system row's (a cheque exchange's commission is counted) or a transfer order's.
    auto contrapartida = [&](const Fila &original, Fila f) {
        const QString tipo = original.texto(QStringLiteral("Tipo"));
        const QString clave = original.texto(QStringLiteral("ClaveConcepto"));
        const Divisa d = divisas.value(original.divisa());
        if (!contrapartidas || original.fecha() != dia || d.bancos || d.modulo || original.divisa() == 0 ||
            (tipo != QLatin1String("I") && tipo != QLatin1String("E")) ||
            (original.sistema() && clave != QLatin1String("10030")) || clave == QLatin1String("10005"))
            return;
        f[QStringLiteral("NumeroDivisa")] = 0;
        f[QStringLiteral("Sistema")] = v(false);
        f[QStringLiteral("AfectaCaja")] = v(false);
        f.sinProceso();
        escribe.copia(f, 1);
    };
    auto sinComisionDeSistema = [](Fila &f) {
        if (TdmMain::EsConceptoComision(f.texto(QStringLiteral("ClaveConcepto"))))
            f[QStringLiteral("Sistema")] = v(false);
    };

    const std::vector<Fila> abiertas =
        lee(db, QStringLiteral("tMovtos"), q("Fecha") + QStringLiteral(" <= ?"), {v(dia)});
    for (const Fila &original : abiertas) {
        const QString concepto = original.texto(QStringLiteral("Concepto"));
        if (concepto == kGananciaInicial)
            continue;
        Fila f = original;
        sinComisionDeSistema(f);
        const bool anterior = original.fecha() < dia;
        const bool inicial = anterior && original.divisa() != 0;
        if (original.texto(QStringLiteral("Tipo")) == QLatin1String("C")) {
            f[QStringLiteral("Concepto")] = inicial ? kInicial : QStringLiteral(" Compra de Divisa");
            f[QStringLiteral("ClaveConcepto")] = divisas.value(original.divisa()).conceptoGrupo;
        } else if (inicial) {
            f[QStringLiteral("Concepto")] = kInicial;
        }
        escribe.copia(f, (capitalAparte && concepto == kCapitalInicial) || anterior ? 0 : 1);
        contrapartida(original, f);
    }

    bool conUtilidades = false;
    if (utilidad) {
        std::vector<std::pair<int, double>> utilidades;
        db.forEach(
            QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                .arg(q("NumeroDivisa"), q("Utilidad"), q("tUtils"), q("FechaBalance")),
            {v(dia)}, [&](const QSqlQuery &r) { utilidades.emplace_back(r.value(0).toInt(), r.value(1).toDouble()); },
            QStringLiteral("tUtils"));
        conUtilidades = !utilidades.empty();
        for (const auto &[divisa, monto] : utilidades) {
            QList<QPair<QString, QVariant>> fila{{"Tipo", "I"},
                                                 {"Folio", -1},
                                                 {"NumeroDivisa", divisa},
                                                 {"Cantidad", DataMain::Redondea(2, monto)},
                                                 {"Cotizacion", 1},
                                                 {"Fecha", dia},
                                                 {"Hora", QTime(0, 0)},
                                                 {"Concepto", "*Utilidad o Ingreso"},
                                                 {"Impreso", false},
                                                 {"Cancelado", false},
                                                 {"Sistema", false},
                                                 {"AfectaCaja", true},
                                                 {"ClaveEmp", "ADMIN"},
                                                 {"ClaveCliente", ""},
                                                 {"ClaveConcepto", "10023"},
                                                 {"FolioCompl", 0},
                                                 {"TipoCompl", ""},
                                                 {"EsCompl", false},
                                                 {"FormaCompl", ""},
                                                 {"LugarEnRpt", 1}};
            escribe.nueva(fila);
            if (contrapartidas) {
                fila[2].second = 0;
                fila[7].second = QStringLiteral("*Utilidad Divisa o Ingresos Producto");
                fila[11].second = false;
                escribe.nueva(fila);
            }
        }
    }

    // What was open at some moment of the day and a close has processed since; the close date
    // leads the search (FechaProcesoKey): "|| ''" keeps the operation date's index, which would
    // read every row up to the day, from being taken instead.
    const std::vector<Fila> procesadas =
        lee(db, QStringLiteral("tProces"),
            QStringLiteral("%1 >= ? AND %2 || '' <= ?").arg(q("FechaProceso"), q("Fecha")), {v(dia), v(dia)});
    for (const Fila &original : procesadas) {
        const QString concepto = original.texto(QStringLiteral("Concepto"));
        if (concepto == kGananciaInicial)
            continue;
        const QString tipo = original.texto(QStringLiteral("Tipo"));
        const bool delDia = original.fecha() == dia;
        if (tipo == QLatin1String("V")) {
            escribe.procesado(original, 1);
        } else if (tipo == QLatin1String("I") && delDia && concepto == kCapitalInicial) {
            escribe.procesado(original, 0);
        } else if (!delDia && original.divisa() != 0) {
            escribe.procesado(original, 0);
        } else if (delDia && concepto != kCapitalInicial) {
            Fila f = original;
            sinComisionDeSistema(f);
            escribe.copia(f, 1);
        }
        contrapartida(original, original);
    }
    escribe.termina();
    tx.commit();
    return !abiertas.empty() || conUtilidades || !procesadas.empty() ? 1 : 0;
}

int TdmMain::CargaDeterminacionUtilidad(int divisa, bool enDivisa, const QDate &dia, bool conUtilidad, bool vaciar)
{
    const db::Database db = dbMain();
    const UsoTemporal uso(*this, kTempMovtos);
    if (!tomaYVaciaTemporal(uso, db, kTempMovtos, vaciar))
        return 2;
    const Sql q(db);
    db::Transaction tx(db, db::Transaction::Nesting::Join);
    const bool bancos = leeDivisas(db).value(divisa).bancos;
    const bool conInicial = enDivisa || divisa != 0;
    // The rows this call writes come after these.
    const qint64 antes =
        db.scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(q("IdRenglon"), q(kTempMovtos)), {}, kTempMovtos)
            .toLongLong();

    // Every row of the currency goes in a few statements, one per group and source: the source
    // rows copied as they are, or with the values `otras` gives (SQL of constants of this routine).
    const auto copia = [&](const QString &tabla, const QString &lugar, const QHash<QString, QString> &otras,
                           const QString &donde, const QVariantList &params) {
        QStringList destino = DataMain::ColumnasCopiaEstandar(), origen;
        destino << QStringLiteral("Cantidad") << QStringLiteral("FechaProceso") << QStringLiteral("NumEmp")
                << QStringLiteral("LugarEnRpt");
        const bool procesada = tabla == QLatin1String("tProces");
        for (const QString &c : destino) {
            if (otras.contains(c))
                origen << otras.value(c);
            else if (c == QLatin1String("FechaProceso"))
                origen << (procesada ? q(c) : QStringLiteral("NULL"));
            else if (c == QLatin1String("NumEmp"))
                origen << QString::number(EmpresaActiva);
            else if (c == QLatin1String("LugarEnRpt"))
                origen << lugar;
            else
                origen << q(c);
        }
        return db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE %5")
                           .arg(q(kTempMovtos), q.lista(destino), origen.join(QStringLiteral(", ")), q(tabla), donde),
                       params, kTempMovtos);
    };
    // What the day began with, as a peso opening balance of the operation's worth.
    const QHash<QString, QString> saldoInicial{
        {QStringLiteral("NumeroDivisa"), QStringLiteral("0")},
        {QStringLiteral("Folio"), QStringLiteral("-1")},
        {QStringLiteral("Cantidad"), q("Cantidad") + QStringLiteral(" * ") + q("Cotizacion")},
        {QStringLiteral("Cotizacion"), QStringLiteral("1")},
        {QStringLiteral("AfectaCaja"), QStringLiteral("0")},
        {QStringLiteral("ClaveConcepto"), QStringLiteral("'10000'")},
        {QStringLiteral("Concepto"),
         bancos ? QStringLiteral("'Saldo Inicial Bancos'") : QStringLiteral("'Saldo Inicial Divisa'")},
        {QStringLiteral("FechaProceso"), QStringLiteral("NULL")}};
    // A foreign currency's part carried from before the day is an initial row.
    const QHash<QString, QString> inicial =
        divisa != 0 ? QHash<QString, QString>{{QStringLiteral("Concepto"), QStringLiteral("'") + kInicial + u'\''}}
                    : QHash<QString, QString>{};

    // The open rows: held when the day began when dated before it, held when it ended.
    const QString abiertas = QStringLiteral("%1 = ? AND %2 <= ?").arg(q("NumeroDivisa"), q("Fecha"));
    if (conInicial)
        copia(QStringLiteral("tMovtos"), QStringLiteral("0"), enDivisa ? QHash<QString, QString>{} : saldoInicial,
              abiertas + QStringLiteral(" AND %1 < ?").arg(q("Fecha")), {divisa, v(dia), v(dia)});
    const int leidasAbiertas = copia(QStringLiteral("tMovtos"), QStringLiteral("2"), {}, abiertas, {divisa, v(dia)});

    // The parts a close on the day or later processed: the close date leads the search
    // (FechaProcesoKey); "|| ''" keeps the operation date's index, which would read every row up
    // to the day, from being taken instead.
    const QString procesadas =
        QStringLiteral("%1 >= ? AND %2 = ? AND %3 || '' <= ?").arg(q("FechaProceso"), q("NumeroDivisa"), q("Fecha"));
    if (conInicial)
        copia(QStringLiteral("tProces"), QStringLiteral("0"), enDivisa ? inicial : saldoInicial,
              procesadas + QStringLiteral(" AND %1 || '' < ?").arg(q("Fecha")), {v(dia), divisa, v(dia), v(dia)});
    const int leidasProcesadas =
        copia(QStringLiteral("tProces"), QStringLiteral("CASE WHEN %1 = ? THEN 1 ELSE 2 END").arg(q("FechaProceso")),
              {}, procesadas, {v(dia), v(dia), divisa, v(dia)});

    // Quantities to two decimals by the program's rounding, which SQL does not share: only the
    // rows whose stored value it changes are written again.
    std::vector<std::pair<qint64, double>> redondeadas;
    db.forEach(
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 > ?").arg(q("IdRenglon"), q("Cantidad"), q(kTempMovtos)),
        {antes},
        [&](const QSqlQuery &f) {
            const double cantidad = f.value(1).toDouble(), redondeada = DataMain::Redondea(2, cantidad);
            if (redondeada != cantidad)
                redondeadas.emplace_back(f.value(0).toLongLong(), redondeada);
        },
        kTempMovtos);
    if (!redondeadas.empty()) {
        db::Statement pon(
            db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(q(kTempMovtos), q("Cantidad"), q("IdRenglon")),
            kTempMovtos);
        for (const auto &[renglon, cantidad] : redondeadas)
            pon.exec({cantidad, renglon});
    }

    if (conUtilidad)
        Escritor(db, EmpresaActiva)
            .nueva({{"NumeroDivisa", 0},
                    {"Tipo", "I"},
                    {"Folio", -1},
                    {"Cotizacion", 1},
                    {"Cantidad", 0},
                    {"Fecha", dia},
                    {"Hora", QTime::currentTime()},
                    {"Concepto", "*Utilidad o Ingreso"},
                    {"LugarEnRpt", 1},
                    {"Impreso", false},
                    {"Cancelado", false},
                    {"Sistema", false},
                    {"ClaveEmp", "ADMIN"},
                    {"ClaveCliente", ""},
                    {"Observaciones", ""},
                    {"ClaveConcepto", "10023"},
                    {"AfectaCaja", false},
                    {"FolioCompl", 0},
                    {"TipoCompl", ""},
                    {"EsCompl", false},
                    {"FormaCompl", ""}});
    tx.commit();
    return leidasAbiertas > 0 || leidasProcesadas > 0 ? 1 : 0;
}
