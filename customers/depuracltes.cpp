#include "customers/depuracltes.h"

#include "core/datamain.h"
#include "core/db/database.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/primerafila.h"
#include "core/schema/esquema.h"
#include "core/serviciospld.h"
#include "customers/bajacliente.h"

#include <QSqlQuery>

namespace DepuraClientes {

namespace {

const QString kPublico = QStringLiteral("10000000");
constexpr int kPagina = 500;

bool hayFila(const db::Database &db, const char *tabla, const char *condicion, const QString &clave)
{
    const QString nombre = QString::fromLatin1(tabla);
    return db::primeraFila(
               db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(nombre, QString::fromLatin1(condicion)),
               {clave, clave}, nombre)
        .has_value();
}

struct Llave
{
    int numEmp = 0;
    QString clave, nombre;
};

// The next page of customers after (numEmp, clave) in key order.
QList<Llave> pagina(const db::Database &db, const Llave &despues, bool primera)
{
    QList<Llave> out;
    const QString columnas = QStringLiteral("SELECT NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno "
                                            "FROM tCliente WHERE ClaveCliente <> ? ");
    const QString orden = QStringLiteral(" ORDER BY NumEmp, ClaveCliente LIMIT %1").arg(kPagina);
    const auto fila = [&](const QSqlQuery &q) {
        out << Llave{q.value(0).toInt(), q.value(1).toString(),
                     NombreCompleto(q.value(3).toString(), q.value(4).toString(), q.value(2).toString())};
    };
    if (primera)
        db.forEach(columnas + orden, {kPublico}, fila);
    else
        db.forEach(columnas + QStringLiteral("AND (NumEmp > ? OR (NumEmp = ? AND ClaveCliente > ?))") + orden,
                   {kPublico, despues.numEmp, despues.numEmp, despues.clave}, fila);
    return out;
}

} // namespace

QString NombreCompleto(const QString &paterno, const QString &materno, const QString &nombre)
{
    QStringList partes;
    for (const QString &p : {paterno, materno, nombre})
        if (!p.isEmpty())
            partes << p;
    return partes.join(u' ');
}

Conserva MotivoParaConservar(TdmMain &dm, const QString &claveCliente)
{
    const db::Database db = dm.dbMain();
    if (hayFila(db, "tMovtos", "ClaveCliente = ? AND ClaveCliente = ?", claveCliente) ||
        hayFila(db, "tProces", "ClaveCliente = ? AND ClaveCliente = ?", claveCliente))
        return Conserva::Operaciones;
    if (BajaCliente::BuscaClienteRelacionado(claveCliente))
        return Conserva::Relacionado;
    QString mensaje;
    if (ServiciosPLD::actual().BuscaAlertasPrevias(dm, claveCliente, mensaje) != 0)
        return Conserva::Alertas;
    return Conserva::Ninguno;
}

qint64 CuentaClientes(TdmMain &dm)
{
    return dm.dbMain()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM tCliente WHERE ClaveCliente <> ?"), {kPublico},
                QStringLiteral("tCliente"))
        .toLongLong();
}

int Depura(TdmMain &dm, const QString &usuario, const std::function<void(const QString &)> &analizando)
{
    const db::Database db = dm.dbMain();
    const db::TableDef def = esquema::tabla(db::names::Main, QStringLiteral("tCliente"));
    int eliminados = 0;
    Llave ultima;
    bool primera = true;
    for (;;) {
        const QList<Llave> llaves = pagina(db, ultima, primera);
        if (llaves.isEmpty())
            break;
        primera = false;
        ultima = llaves.last();
        for (const Llave &c : llaves) {
            if (analizando)
                analizando(c.nombre);
            if (MotivoParaConservar(dm, c.clave) != Conserva::Ninguno)
                continue;
            // The journal line is written while the rows are deleted but not yet committed: a
            // line that cannot be written keeps the customer.
            db::Dataset fila(db, def);
            fila.open();
            if (!fila.findKey({c.numEmp, c.clave}))
                continue;
            const bool hecho =
                BajaCliente::BorraRegistros(db, c.numEmp, c.clave, [&] { return dm.GrabaBitacora(fila, 1, usuario); });
            if (hecho)
                ++eliminados;
        }
    }
    return eliminados;
}

QString MensajeFinal(int eliminados)
{
    if (eliminados == 0)
        return QStringLiteral("No se eliminó a ningún Usuario.");
    if (eliminados == 1)
        return QStringLiteral("Solo un Usuario fué eliminado.");
    return QStringLiteral("Se eliminaron ") + QString::number(eliminados) + QStringLiteral(" Usuarios");
}

} // namespace DepuraClientes
