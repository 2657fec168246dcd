#pragma once
// What the upgrade's groups share: the probes, the primitives of the steps, the marks and
// the rule that ends a cycle of restarts. Only the upgrade's own sources include it.

#include "core/db/tableinfo.h"
#include "core/schema/actualizaesquema.h"

#include <QVariant>
#include <functional>

namespace esquema::detail {

enum class Base { Main, Local, PSR };

// Section and files of the marks.
inline const QString Control = QStringLiteral("Control");
inline const QString Update = QStringLiteral("Update");

// Booleans as they are stored, so every engine binds them alike.
inline const QVariant Si = 1;
inline const QVariant No = 0;
// An empty text as a value: a null QString would bind as NULL.
inline const QVariant Vacio = QStringLiteral("");

// Column lists in the steps' own wording: "Nombre TEXT(60), FecNac DATETIME NOT NULL".
// Type words: TEXT(n), CHAR(n), VARCHAR(n), MEMO, LOGICAL, BIT, SHORT, SMALLINT, INT,
// INTEGER, FLOAT, DOUBLE, CURRENCY, DATETIME, DATE, COUNTER, AUTOINCREMENT.
QList<db::ColumnDef> columnas(const QString &lista);
// A table from a column list, its primary key and its non-unique indexes.
db::TableDef tablaDef(const QString &nombre, const QString &lista, const QStringList &llave,
                      const QList<db::IndexDef> &indices = {});

// The rows of a query read whole, so the caller may update the table while walking them.
QList<QVariantList> filas(const db::Database &db, const QString &sql, const QVariantList &params = {});

class Upgrader
{
public:
    explicit Upgrader(const EntornoActualizacion &entorno) : env(entorno) {}

    bool GrupoA();
    bool ActualizaEstructura01();
    bool ActualizaEstructura02();
    bool ActualizaEstructura03();
    bool ActualizaEstructura04();
    bool ActualizaEstructura05();
    bool ActualizaEstructura06();
    bool ActualizaEstructura07();
    bool ActualizaEstructura08();
    bool ActualizaEstructura09();
    bool ActualizaEstructura10();
    bool ActualizaEstructura11();
    bool ActualizaEstructura12();
    bool ActualizaEstructura13();
    bool ActualizaEstructura14();
    bool ActualizaEstructura15();
    bool ActualizaEstructuraFact();
    bool ActualizaEstructuraExped();
    // Changes of this version's own, after the inherited groups.
    bool ActualizaEstructuraPropia();
    void agregaIndicesNuevos();
    void agregaTrigramas();
    bool agregaSombrasCliente();
    bool agregaUsoServicios();
    void quitaIndicesRedundantes();
    // Each column's CHECK of its type, on the tables made before them.
    void agregaReglasDeTipos(Base b);

    // The activity sectors brought to the official activity keys, once.
    void actualizaSectores();

    // ---- probes ----
    bool disponible(Base b) const;
    db::Database base(Base b) const;
    std::optional<db::TableDef> tabla(Base b, const QString &nombre) const;
    // The column of that name, whatever its letter case: both engines take names that
    // differ only in case for the same column (as the old engine did), so adding such a
    // column again could only fail, and fail at every start.
    std::optional<db::ColumnDef> columna(Base b, const QString &tabla, const QString &columna) const;
    bool tieneIndice(Base b, const QString &tabla, const QString &indice) const;

    // ---- steps ----
    // Runs the statements of one step in a transaction of their own. Returns whether the
    // step counts as a change: true when it succeeded; on failure (logged) true while the
    // step has failed fewer than three starts running, false from then on, and always
    // false when `soloExito` (the steps that count only a statement that succeeded).
    bool paso(Base b, const QString &id, const std::function<void(const db::Database &)> &trabajo,
              bool soloExito = false);
    // Work that never forces a restart (conversions, seeds, indexes): in a transaction,
    // a failure logged; true when it succeeded.
    bool conversion(Base b, const QString &id, const std::function<void(const db::Database &)> &trabajo);

    // Column `probe` missing from an existing table: add the columns of `lista` (a change).
    // A missing table is left alone (logged): the steps assume the old tables exist.
    bool agrega(Base b, const QString &id, const QString &tabla, const QString &probe, const QString &lista,
                bool soloExito = false);
    // The same with a column-tied mark of Pravedb.zel: the start that adds the columns
    // writes the mark 1; a later start that finds the column and the mark 1 writes 0 and
    // converts the rows.
    bool agregaConMarca(Base b, const QString &id, const QString &tabla, const QString &probe, const QString &lista,
                        const QString &marca, const std::function<void(const db::Database &)> &convierte);
    // Column present with a size other than `tam` (sizes listed in `aceptados` are left
    // too): the column becomes the type of `tipoNuevo`, the table rebuilt keeping its rows.
    bool cambiaTam(Base b, const QString &id, const QString &tabla, const QString &col, int tam,
                   const QString &tipoNuevo, const QList<int> &aceptados = {});
    // Column present with a field type other than `tipo`: retyped as above.
    bool cambiaTipo(Base b, const QString &id, const QString &tabla, const QString &col, db::FieldType tipo,
                    const QString &tipoNuevo);
    // Removes columns (and the indexes over them), keeping the rows; inside a step.
    void quitaColumnas(const db::Database &db, const QString &tabla, const QStringList &cols);
    // Adds the columns of `lista` to the table; inside a step.
    void agregaColumnas(const db::Database &db, Base b, const QString &tabla, const QString &lista);
    // Drops the index when the table has it (an error is logged).
    void quitaIndice(Base b, const QString &tabla, const QString &indice);
    // Index missing: added non-unique over the fields (never a change by itself).
    bool agregaIndice(Base b, const QString &tabla, const QString &indice, const QStringList &campos);
    // Table missing: created (with its non-unique indexes) and given its seed rows.
    bool creaTabla(Base b, const QString &id, const db::TableDef &def, bool esCambio,
                   const QList<QVariantList> &semillas = {}, bool soloExito = false);
    // Appends the row when no row has its key (the first `nLlave` columns).
    void siembra(const db::Database &db, const QString &tabla, const QStringList &cols, const QVariantList &valores,
                 int nLlave = 1);

    // A concept of the catalogue, direct and of results, appended when missing.
    void siembraConcepto(const QString &id, const QString &clave, const QString &concepto);

    // The primitives of the data module, used by the last two groups.
    bool CreaTablaSiFalta(const QString &id, const db::TableDef &def, bool soloExito = false)
    {
        return creaTabla(Base::Main, id, def, true, {}, soloExito);
    }
    bool AgregaColumnaSiFalta(const QString &id, const QString &tabla, const QString &col, const QString &lista)
    {
        return agrega(Base::Main, id, tabla, col, lista);
    }
    bool CambiaTipoColumna(const QString &id, const QString &tabla, const QString &col, db::FieldType tipo,
                           const QString &tipoNuevo)
    {
        return cambiaTipo(Base::Main, id, tabla, col, tipo, tipoNuevo);
    }
    bool CambiaTamColumna(const QString &id, const QString &tabla, const QString &col, int tam,
                          const QString &tipoNuevo)
    {
        return cambiaTam(Base::Main, id, tabla, col, tam, tipoNuevo);
    }
    bool AgregaIndiceSiFalta(const QString &tabla, const QString &indice, const QStringList &campos)
    {
        return agregaIndice(Base::Main, tabla, indice, campos);
    }
    // Runs one statement with its values bound; an error is logged and goes no further.
    bool EjecutaSQLSilencioso(Base b, const QString &id, const QString &sql, const QVariantList &params = {});

    // ---- marks ----
    void PonMarcaUpdate(const QString &seccion, const QString &clave, int valor) const;
    bool MarcaUpdateEs(const QString &seccion, const QString &clave, int valor) const;
    int leeEntero(const QString &archivo, const QString &seccion, const QString &clave, int defecto) const;
    void escribe(const QString &archivo, const QString &seccion, const QString &clave, const QString &valor) const;
    // A one-shot key: true (and written 0) when it reads 1, its default being 1.
    bool unaVez(const QString &archivo, const QString &clave) const;

    void log(const QString &mensaje, const QString &sentencia = {}) const;

    const EntornoActualizacion &env;

private:
    // The table's current definition: the environment's, else the schema's own.
    std::optional<db::TableDef> actual(Base b, const QString &tabla) const;
    db::ColumnDef ajustada(Base b, const QString &tabla, const db::ColumnDef &paso, bool paraAgregar) const;
    QString archivoDe(Base b) const { return b == Base::Local ? env.archivoIni : env.archivoPravedb; }
    QString conexion(Base b) const;
    void rebuildCon(const db::Database &db, const db::TableDef &actual, const db::ColumnDef &nueva);
};

} // namespace esquema::detail
