#pragma once
// ParametrosPLD: the rules behind the compliance parameters windows, without widgets. The
// dollar limits of currency 1, the keys of section Control that the money-laundering rules
// read (declared once, in kClaves), the checks of "&Aceptar" in their order, the save with
// its notices and journal, and the risk matrix's and risk levels' writes.
//
// Every routine that reads or writes the database throws db::DbError unless it says it
// shows the error itself; a settings file that cannot be written throws IniFileError.

#include "core/datamain_preferencias.h"

#include "core/db/dataset.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

class TdmMain;

namespace ParametrosPLD {

// The five limits of the US-dollar row of tDivisas.
struct Limites
{
    double LimMinimo = 0;
    double LimAleCpyIdent = 0;
    double LimConsInu = 0;
    double LimRelevant = 0;
    double LimMaximo = 0;
    bool operator==(const Limites &) const = default;
};

// The dollar row's limits; all 0 (and `existe` false) when the row is missing.
Limites LeeLimites(TdmMain &dm, bool *existe = nullptr);

// A setting of the parameters window: its key and where it lives in the preferences.
struct Clave
{
    const char *clave;
    int Preferencias::*entero = nullptr;
    QString Preferencias::*texto = nullptr;
};
// Every key the window writes, in the order of the file.
const QList<Clave> &Claves();
// The value a key holds in `p`, as the file stores it.
QString ValorDe(const Preferencias &p, const Clave &c);

// The pages of the window, in order.
enum class Pagina { Limites, Parametros, Inusuales, Listas, Matriz, Recordatorios };

// What the window holds when "&Aceptar" is pressed: the typed texts and the boxes.
struct Captura
{
    QString limIdent, alertaIdent, consInu, limRelInu, limMax;
    bool pedAut = true, repDocto = false, decEnCed = false, declara = false, envCodAut = true;
    bool dllsXValor = true, noBloqs = true, permOpsBlq = false;
    QString txtDeclara; // the memo's lines joined
    bool opsInuMes = true;
    QString diasInu, porcPIni;
    bool unPorc = true;
    QString porcPromClte;
    bool creaPerfilIni = true, perIniIdent = false;
    bool buscarKorvel = false, buscarQeQ = false, buscarSAT = false;
    QString usrQeQ, cveQeQ;
    QString puntRsRef;
    bool recorOp = true;
    QString pInu, rInu, rPreoc;
    bool recorExpedientes = true;
    QString recorDocExp, recorIdent;
};

// A refused check: its message, the page of the field and the field's object name.
struct Rechazo
{
    QString texto;
    Pagina pagina;
    QString campo;
};

struct Aceptado
{
    Limites limites;
    Preferencias pref; // the preferences with the window's keys set
};

// The checks of "&Aceptar" in order, against the preferences in force.
std::variant<Rechazo, Aceptado> Valida(const Captura &c, const Preferencias &actuales);

// Steps 14 to 16 of "&Aceptar": the limits into the dollar row (left alone when it is
// missing), the keys into the shared settings file and into the preferences in memory, a
// line in the settings journal for every key that changed (a password's value never), the
// two notices to every computer and the dollar row's journal entry. False, the error shown,
// when the dollar row or the file could not be written.
bool Graba(TdmMain &dm, const Aceptado &a);

// The settings journal of a day: "Ajustes_<company>_<ddmmyyyy>.CSV" beside the change
// journal. Its lines: date, time, user, file, section, key, old and new value. It stays on
// this computer: the change journal that travels to other sites replays table rows only.
QString ArchivoAjustes(const TdmMain &dm, const QDate &dia);

// ---- access ----
// The parameters, the risk matrix and the risk levels are for level 0 only (the level that
// authorises compliance alerts). True, the refusal shown, for anyone else.
bool RechazaNivel(const TdmMain &dm);

// ---- the read-only grids ----
// tNivelAlertaOps with the calculated "TxtPorcentaje" and "TxtMonto".
std::unique_ptr<db::Dataset> AbreNivelesAlerta(TdmMain &dm);
QString TextoPorcentaje(bool todasOps, double porcentaje);
QString TextoMonto(bool esCCoTD, double limInf, double limSup);
// tMatrizRiesgo in key order with the calculated "TxtTipo", "TxtCiudad" (C rows only) and
// "TxtEstado".
std::unique_ptr<db::Dataset> AbreMatriz(TdmMain &dm);

// ---- risk matrix ----
// A score typed for a matrix row: a whole number from 1 to 10; the refusal otherwise.
std::optional<QString> RechazoPuntuacion(const QString &texto, int &valor);
// The score of the row `numero`.
void GrabaValorRiesgo(TdmMain &dm, int numero, int valor);
// Deletes the row `numero`.
void BorraPlaza(TdmMain &dm, int numero);
// Appends a city ("C") or state ("E") row; its Numero is the highest plus one, drawn inside
// the insert. Returns the number.
int AgregaPlaza(TdmMain &dm, const QString &tipo, const QString &clave, int valor);

struct Estado
{
    QString clave, estado, pais;
};
// The states a place may be added for: keys of at least 100 as numbers (so "99" is not
// one), in key order, with their country's name. The catalogue is small and shown whole.
QList<Estado> EstadosMatriz(TdmMain &dm);
// The cities, in key order, with the calculated "TxtCiudad" ("(" key ") " name) and their
// state's and country's names ("Estado", "Pais").
std::unique_ptr<db::Dataset> AbreCiudadesMatriz(TdmMain &dm);

} // namespace ParametrosPLD
