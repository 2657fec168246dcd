#pragma once
// Listas: the blocked-persons list database's staging table (tTempPersonas), the merge of a
// staged download into tPersonasRiesgo, single list rows and their countries and cities, and
// the detection of customers and related persons whose names appear in the rows changed today.
//
// No state of its own. The staging and merge routines run their statements on the connection
// given and throw db::DbError, so that a caller holding a transaction there (the list import)
// undoes everything on a failure. The detection reports its own failures (error box and log).

#include "core/db/database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <utility>

class TdmMain;

namespace Listas {

// Where a long step tells what it does: the window's status and name panels. Either may be
// empty; the window's own callbacks repaint.
struct Avance
{
    std::function<void(const QString &)> estado;
    std::function<void(const QString &)> nombre;
    void ponEstado(const QString &texto) const
    {
        if (estado)
            estado(texto);
    }
    void ponNombre(const QString &texto) const
    {
        if (nombre)
            nombre(texto);
    }
};

// One listed name to look up or add, with the columns of tPersonasRiesgo.
struct TRCR_PersonaSDN
{
    int ClavePersona = -1;
    int NumeroSuLista = 0;
    QString NombreSDN;
    QString TipoSDN;
    QString PrgSancionado;
    QString Titulo;
    int ClaveCiudad = 0; // below 2: none
    QString Ciudad;
    QString Pais;
    bool Sistema = false;
    bool ListaBlq = false;
};

// ---- names ----
// The key two names are compared by: capitals, accents, Ñ and Ü folded, apostrophes gone, then
// only A-Z and digits. Word order counts.
QString ClaveComparacion(const QString &nombre);
// A customer's or related person's key: each part in capitals, a surname "XXXX" as empty,
// joined without separators, then as ClaveComparacion.
QString ClaveNombrePersona(const QString &nombre, const QString &paterno, const QString &materno);
// "SMITH, John" -> "John SMITH": the given names start two characters after the first comma;
// when they hold an apostrophe only what follows it is kept. Without a comma, unchanged.
QString ReordenaNombre(const QString &nombre);

// ---- emptying before an update ----
// Whether the downloaded rows of a side are to be emptied: the key (LimpiaListaOFAC or
// LimpiaListaONU of section Control of Pravedb.zel) reads "1", or is missing, which
// `faltaba` tells (the caller writes "0" once its update committed: MarcaLimpiezaHecha).
bool DebeLimpiar(TdmMain &dm, const QString &clave, bool &faltaba);
void MarcaLimpiezaHecha(TdmMain &dm, const QString &clave);
// Deletes the downloaded rows (Sistema yes) of one side.
void VaciaDescargados(const db::Database &psr, bool listaBlq);
// The two steps above at once, for the SDN/OFAC side (ListaBlq no) and the UN side.
void LimpiaListaOFAC(TdmMain &dm);
void LimpiaListaONU(TdmMain &dm);

// ---- work tables ----
// Empties tTempPersonas and restarts its counter at 1; true when it was emptied.
bool LimpiaTempPersonas(TdmMain &dm);
void VaciaTempPersonas(const db::Database &psr);
// Empties tTempNombresComp and restarts its counter; true when it was emptied, which the
// window keeps as its flag of names to be prepared.
bool LimpiaTempNombresComp(TdmMain &dm);

// ---- staging (tTempPersonas) ----
// What a reading did not take as published: rows whose texts were cut to their columns'
// widths, and rows left out (no name, or refused by the database on their own).
struct Recortes
{
    int cortados = 0;
    int omitidos = 0;
};
// Staged rows as AgregaTempPersona writes them, many to a statement, in the order given;
// graba() writes what is pending (a reader calls it before it reads the staged rows back).
// Publishers' texts run longer than the columns: each is cut to its column's width, and a
// row without a name is not staged; both are counted. A statement the database refuses is
// written again row by row, each under a savepoint of the caller's transaction, so one bad
// row is left out (counted and logged) and the others are staged.
class LoteTempPersonas
{
public:
    explicit LoteTempPersonas(const db::Database &psr, Recortes *recortes = nullptr);
    ~LoteTempPersonas();
    LoteTempPersonas(const LoteTempPersonas &) = delete;
    LoteTempPersonas &operator=(const LoteTempPersonas &) = delete;
    // False when the row was left out for want of a name.
    bool agrega(int numero, const QString &nombre, const QString &tipo, bool listaBlq, const QString &pais,
                const QString &titulo, const QString &programa, const QVariant &claveCiudad = {},
                const QVariant &ciudad = {});
    void graba();

private:
    QString corta(const QString &texto, const QString &columna, bool &cortado) const;
    void inserta(const QVariantList &valores, qsizetype filas);

    db::Database m_psr;
    Recortes *m_recortes;
    Recortes m_propios;
    QVariantList m_valores;
};
void AgregaTempPersona(const db::Database &psr, int numero, const QString &nombre, const QString &tipo, bool listaBlq,
                       const QString &pais, const QString &titulo, const QString &programa);
// The first staged row of a number, as an alias copies it.
struct FilaTemp
{
    QString TipoSDN, PrgSancionado, Titulo, Pais;
    QVariant ClaveCiudad, Ciudad;
};
// The first staged row of each of the numbers, read many numbers to a statement; a number
// without one is not in the answer.
QHash<int, FilaTemp> DameTempPersonas(const db::Database &psr, const QList<int> &numeros);
// A copy of the first staged row of the number under another name; nothing without one.
// The rows inserted (0 or 1).
int AgregaAliasTempPersona(const db::Database &psr, int numero, const QString &nombre, bool listaBlq);
// The address an entry number's staged rows take.
struct DomicilioTemp
{
    int numero;
    int claveCiudad;
    QString ciudad, pais;
};
// Writes the addresses, many entries to a statement.
void PonDomiciliosTempPersonas(const db::Database &psr, const QList<DomicilioTemp> &domicilios);
// Whether a staged row of the number is an individual.
bool EsIndividuoTemp(const db::Database &psr, int numero);
// Reorders the name when a staged row of the number is an individual.
void OrdenaNombreAlias(const db::Database &psr, int numero, QString &nombre);

// One taxpayer of the tax authority's list file.
struct TRCR_Constribuyente
{
    int Linea = 0; // of the source file
    int ClavePersona = -1;
    QString Contribuyente;
    QString RFC;
    QString Estatus;
    QString Observaciones;
    bool Sistema = false;
    bool Eliminado = false;
};

// ---- merge, in this order ----
// Marks the staged rows that stand in the list: same entry number and side, same name
// ignoring letter case. Returns the rows marked.
int MarcaExistentes(const db::Database &psr);
// The SDN/OFAC rows whose program changed take the staged one and today's date; the number
// of list rows updated. A stored program that is null never counts as changed.
int ActualizaPrgSancionado(const db::Database &psr);
// Inserts the staged rows not marked, in staging order, each with the next ClavePersona;
// the number inserted. Runs inside the caller's transaction, as one statement: there is no
// name to show while it runs.
int InsertaNuevos(const db::Database &psr, const Avance &avance = {});

// ---- single rows ----
// The first row of exactly that name and flags; -1 when none.
int BuscaPersona(const db::Database &psr, const TRCR_PersonaSDN &persona);
int AgregaPersona(const db::Database &psr, const TRCR_PersonaSDN &persona);
int DameOAgregaPersona(const db::Database &psr, const TRCR_PersonaSDN &persona);
bool BorraPersona(const db::Database &psr, int clave);
// Keys of the list database's own countries (from 101) and cities (from 100001). A reader
// adding many inside its transaction passes `siguiente` (0 at first): the first new key is
// drawn under the key's lock, which the transaction holds to its end, and the next ones
// follow it without reading the table again.
int DameOAgregaPais(const db::Database &psr, const QString &pais, qint64 *siguiente = nullptr);
int DameOAgregaCiudad(const db::Database &psr, const QString &ciudad, int clavePais, qint64 *siguiente = nullptr);
// The keys of many cities at once, each with the country it is added under when it is new:
// the known ones read many names to a statement, the new ones written many to a statement.
QHash<QString, int> DameOAgregaCiudades(const db::Database &psr, const QList<std::pair<QString, int>> &ciudades);

// The tax authority's list (dbListaSAT); rows deleted softly are never found. Failures show
// the database-error box and answer -1 or false; the forms on a connection throw db::DbError,
// for a caller that runs many in its transaction.
// The first taxpayer of the record's RFC, or of its name when it has no RFC: its key, stored
// status and name; -1 when none.
int BuscaContribuyente(TdmMain &dm, const TRCR_Constribuyente &contribuyente, QString &estatus, QString &nombre);
int BuscaContribuyente(const db::Database &sat, const TRCR_Constribuyente &contribuyente, QString &estatus,
                       QString &nombre);
int AgregaContribuyente(const TRCR_Constribuyente &contribuyente);
int AgregaContribuyente(const db::Database &sat, const TRCR_Constribuyente &contribuyente);
// Name, status, today's date and the deletion mark; RFC and remarks stay as stored.
bool ActualizaContribuyente(const TRCR_Constribuyente &contribuyente);
bool ActualizaContribuyente(const db::Database &sat, const TRCR_Constribuyente &contribuyente);

// ---- detection ----
// Fills tTempNombresComp with the key of every customer (but "10000000") and related person,
// when the flag is on; then the flag goes off.
void PreparaNombresClientes(TdmMain &dm, bool &porPreparar, const Avance &avance = {});
// Compares the names with the rows of one kind changed today and records a detection per
// customer found; the running count raised by those added. Nothing unless ChkUsrActListas is 1.
int BuscaClientesEnLista(TdmMain &dm, int cuenta, bool listaBlq, bool sistema, bool &porPreparar,
                         const Avance &avance = {});
int BuscaNombreEnClientes(TdmMain &dm, int cuenta, const QString &clave, const QString &programa, bool listaBlq);
// One tUsrDetecBloq row for the customer (the related person's customer when the key is
// empty) unless the company already has one.
int RegistraDeteccion(TdmMain &dm, int cuenta, const QString &claveCliente, int idPersona, bool listaBlq,
                      const QString &motivo);
// The tax authority's definitive rows loaded today against the names: one alert per hit.
int BuscaClientesEnListaSAT(TdmMain &dm, bool &porPreparar, const Avance &avance = {});
int RegistraAlertasSAT(TdmMain &dm, int cuenta, const QString &clave, const QString &motivo, int codigoLista);

// ---- change journal ----
// The change journal gets the row of `tabla` (of the database `conexion`, open as `bd`) whose
// key column holds `clave`, as operation 0 (written) or 1 (being deleted); false when the row
// is not there or the line could not be written.
bool GrabaBitacoraFila(TdmMain &dm, const db::Database &bd, const QString &conexion, const QString &tabla,
                       const QString &campoClave, const QVariant &clave, int operacion);

// ---- counts of the day ----
struct ActualizadosHoy
{
    int ofac = 0, onu = 0, propiaBloqueados = 0, propiaSDN = 0;
};
ActualizadosHoy CuentaActualizadosHoy(TdmMain &dm);
int CuentaSATHoy(TdmMain &dm);

} // namespace Listas
