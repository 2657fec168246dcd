#pragma once
// TdmMain, the data module: the one owner of the main program's databases, settings and
// program-wide values. Its routines are split by concern over core/datamain_*.cpp; unit
// routines of the old "DataMain" unit live in namespace DataMain.

#include "core/centralsql.h"
#include "core/datamain_preferencias.h"
#include "core/db/database.h"
#include "core/db/dataset.h"
#include "core/db/lease.h"
#include "core/modulos.h"
#include "core/recibos.h"
#include "platform/clavesinstalacion.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class TIniFile;
#include <functional>
#include <memory>
#include <optional>

namespace db {
class Dataset;
}

class QLabel;
class QWidget;
class ServicioListas;

class TdmMain
{
public:
    TdmMain();
    ~TdmMain();
    TdmMain(const TdmMain &) = delete;
    TdmMain &operator=(const TdmMain &) = delete;

    // ---- program-wide values set at creation ----
    QString TituloAplicacion; // program file name without extension; caption of every box
    QString RutaAplicacion;   // folder of the program, with a trailing separator
    QString RutaBaseDatos;    // key DataBasePath; default RutaAplicacion + "DataBase"
    QString RutaImagenes;
    QString RutaBitacora;
    QString RutaArchTexto;
    QString RutaDbMensuales;
    QString RutaArchivosCFDI;
    int EmpresaActiva = 0;
    Modulos ModulosActivos; // Tavrin.INI [Modulos], read once at start
    bool InicioFallido = false;
    bool ReiniciarAlSalir = false;
    bool ActualizarAlSalir = false;
    bool ListaPSRDisponible = false;
    bool BaseCentralDisponible = false;

    // ---- active-company values (all empty when no company is active) ----
    QString NombreEmpresaActiva;
    QDate FechaAntCierre;
    QDate FechaUltCierre;
    QDate FechaIniOps;
    QDate FechaTrabajo;

    // ---- run-wide values of the session, read by the data module's routines ----
    QString ClaveEmpActual;
    int NivelEmpActual = -1;
    QString NombreEmpActual;
    QString NombreComputadora;

    // ---- databases ----
    // Each opened under its connection name (db::names); dbMain() throws DbError(Usage)
    // when it is not open.
    db::Database dbMain() const { return db::Database::get(db::names::Main); }
    // The others open from their alias once the data module was created (the start opens
    // them all, making those that are missing).
    db::Database dbLocal() const { return abreBase(db::names::Local); }
    db::Database dbTrans() const { return abreBase(db::names::Trans); }
    db::Database dbListaPSR() const { return abreBase(db::names::ListaPSR); }
    db::Database dbListaPEPs() const { return abreBase(db::names::ListaPEPs); }
    db::Database dbListaSAT() const { return abreBase(db::names::ListaSAT); }
    db::Database dbListaCPs() const { return abreBase(db::names::ListaCPs); }
    // Any of the above by its connection name (db::names).
    db::Database baseDatos(const QString &conexion) const { return abreBase(conexion); }

    // ---- change journal and error log ----
    // Daily files of the active company in RutaBitacora: "Bitacora_<company>_<ddmmyyyy>.CSV"
    // and "Error_<company>_<ddmmyyyy>.CSV".
    QString ArchivoBitacora(const QDate &dia) const;
    QString ArchivoErrores(const QDate &dia) const;
    // Appends the dataset's current row to today's journal: operation 0 the row was posted,
    // 1 it is being deleted. False when the line could not be written.
    bool GrabaBitacora(db::Dataset &tabla, int operacion, const QString &usuario);
    // The line GrabaBitacora writes for the current row, unwritten (empty when it cannot be
    // formed), and many such lines appended to today's journal in one write: a routine that
    // journals thousands of rows opens the file once.
    QString LineaBitacora(db::Dataset &tabla, int operacion, const QString &usuario) const;
    bool GrabaLineasBitacora(const QStringList &lineas);
    // Appends a failed statement to today's error log. False when it could not be written.
    bool GrabaError(const QString &mensaje, const QString &sentencia);

    enum class ResultadoBitacora {
        Aplicada,  // the row was added, changed or deleted (or a deletion found nothing to delete)
        OtraFecha, // a line of another day: ignored, as the replay of one day must
        Rechazada  // a line this site may not apply (other table, column or company; malformed)
    };
    // Replays one journal line of another site when its date is `fecha`. Only the tables and
    // columns that travel between sites, and only rows of the active company, are applied;
    // every refused line is written to the error log with the reason.
    ResultadoBitacora AplicaBitacora(const QString &linea, const QDate &fecha);

    // Applies another site's day: its operations (transfer table tEnvioInfo of dbTrans) and
    // the journal received with them, for the active company and a day it has not closed,
    // in one transaction. fecha ("dd/MM/yyyy") is the day when the transfer table is empty.
    // avisos shows the questions and messages. True when the day was applied.
    bool DescargaInfoDia(bool avisos, const QString &fecha);
    // Where a received journal is kept, apart from this site's own journal of the same day.
    QString ArchivoBitacoraRecibida(const QDate &dia) const;
    // The private folder of this computer (mode 0700, beside the program) where a day
    // package received from another site is staged; DescargaInfoDia reads its journal there.
    QString CarpetaRecepcion() const;

    // ---- official exchange rate ----
    // The gazette's address (section Control of Pravedb.zel, key URLIndicadores): an https
    // folder that holds "indicadores.xml". Empty: the rate is not downloaded.
    QString DireccionIndicadores() const;
    // Downloads the feed and stores the dollar rate of its date when that date is not stored
    // yet; a rate outside the plausible range is refused and logged. True when the table now
    // holds the feed's rate.
    bool DescargaTipoCambioOficial();
    // The dollar item of the indicators file: its rate and publication date.
    bool LeeIndicadorDolar(double &cotizacion, QDate &fecha, const QString &archivo);
    // The official rate that applies to fecha: the one published on the previous official
    // working day. False (and 0) when that day's rate is not stored.
    bool DameCotizOficial(double &cotizacion, const QDate &fecha);
    // Downloads the feed, then writes the rate of FechaTrabajo into the dollar row (0 without one).
    void ActualizaTipoCambioOficial();
    QString ArchivoCAIndicadores; // empty: the system's certificate store
    int SegundosIndicadores = 20;
    double CotizOficialMinima = 1.0;
    double CotizOficialMaxima = 100.0;

    // ---- events of the data module's tables (datamain_eventos.cpp) ----
    // A handler's refusal after it told the user why (or a silent undo): the operation did
    // not happen and there is nothing more to show.
    struct Abortado : std::exception
    {
        const char *what() const noexcept override { return "Operación cancelada"; }
    };
    // Puts the data module's rules on a dataset of one of its tables, named as the data
    // module names it (tDiasNo, tEstados, tCiudades or tCiudad, tRelevan, tDivisas, tBancos,
    // tPaises, tGrupos, tSector, qClientes, qMovtos, qProcesados, tEnvioInfo, tCompUsr):
    // calculated fields (so before open) and handlers. Other names are left as they are.
    void PonEventos(const QString &nombre, db::Dataset &ds);
    // Adds to `ds` the field `nombre` that shows the main database's tDivisas.`campo` of the
    // row's NumeroDivisa (the dataset may live in another database); before open.
    void AgregaCampoDivisa(db::Dataset &ds, const QString &nombre, const QString &campo);
    // The post, edit and delete error handler of tDiasNo, tEstados and tCiudades: shows the
    // database-error box for the table, leaves the row unchanged and throws Abortado.
    [[noreturn]] void ErrorDeTabla(const std::exception &error, db::Dataset &ds);
    void tDiasNoNewRecord(db::Dataset &ds);
    void tDiasNoBeforePost(db::Dataset &ds);
    void tDiasNoAfterPost(db::Dataset &ds);
    void tDiasNoBeforeDelete(db::Dataset &ds);
    void tDiasNoCalcFields(db::Dataset &ds);
    void tEstadosNewRecord(db::Dataset &ds);
    void tEstadosAfterPost(db::Dataset &ds);
    void tEstadosAfterCancel(db::Dataset &ds);
    void tEstadosBeforeDelete(db::Dataset &ds);
    void dsEstadosUpdateData(db::Dataset &ds);
    void tCiudadesNewRecord(db::Dataset &ds);
    void tCiudadesAfterPost(db::Dataset &ds);
    void tCiudadesAfterCancel(db::Dataset &ds);
    void tCiudadesBeforeDelete(db::Dataset &ds);
    // Who holds the city, as the refusal of its delete names it ("en el Usuario: ...", by the
    // customer's own city or one of its addresses; "en la Empresa: ..."; with `conOrdenes`
    // also "en la Orden: ..."); empty when nobody does.
    QString CiudadEnUso(const QVariant &ciudad, bool conOrdenes);
    void dsCiudadesUpdateData(db::Dataset &ds);
    void tRelevanAfterPost(db::Dataset &ds);
    void tCompUsrNewRecord(db::Dataset &ds);
    // The three-character currency code of an operation row (MonTxt).
    static QString MonedaTexto(qint64 numeroDivisa, const QString &simbolo);

    // ==== start-up and shutdown (datamain.cpp, datamain_inicio.cpp) ====

    // What the start and the company activation call in other parts of the program. The
    // main window fills in its own; tests put stand-ins in the others. Each line says
    // what an empty one means.
    struct Enlaces
    {
        // A fresh install, once the main database was made with its tables and seeds;
        // empty: the upgrade's marks are written as done (esquema::MarcaActualizacionesHechas).
        std::function<void()> marcaActualizacionesHechas;
        // The schema upgrade; true when the structure changed and the program must restart.
        // Empty: ActualizaEstructuraBD.
        std::function<bool(TdmMain &)> actualizaEsquema;
        // Computers, users and notices; empty: EmpresaOcupada, RegistraComputadora and
        // ConsultaSistema::EnviaAvisoATodas.
        std::function<bool(int empresa)> empresaOcupada;
        std::function<void(bool quitar, bool agregar)> registraComputadora;
        std::function<void(const QString &aviso)> enviaAvisoATodas;
        // The central server's data source, after a company became active; empty: PonAliasSQL.
        std::function<void()> ponAliasSQL;
        // The main window: its menus, and the company ticker's text; empty: nothing.
        std::function<void(bool habilitados)> habilitaMenus;
        std::function<void(const QString &texto)> muestraEmpresa;
    };
    Enlaces enlaces;

    // The PEP-list search library's entry: the name, then post, remarks, city and country
    // as out texts that stay valid until the next call; 1 when the name is on the list.
    using F01BuscaPEPFn = int (*)(const char *nombre, const char **puesto, const char **observaciones,
                                  const char **ciudad, const char **pais);

    // The program's file ("<folder>/Tavrin"); empty: the running program's own.
    void dmMainCreate(const QString &archivoPrograma = {});
    void dmMainDestroy();
    void AbreTablasIniciales();
    bool ActivaEmpresa(bool aviso);
    // Shows the database-error box for `tabla`; always true (so a post, edit or delete
    // error handler can abort silently after it).
    bool MuestraErrorBD(const std::exception &error, const QString &tabla);
    // The text of that box.
    QString TextoErrorBD(const std::exception &error, const QString &tabla) const;

    void PonAliasBD();
    void PonAliasLocales();
    void PonAliasListaPSR(int, const QString &carpeta);
    void PonAliasListaPEPs(int, const QString &carpeta);
    void PonAliasListaSAT(int, const QString &carpeta);
    void PonAliasListaCPs(int, const QString &carpeta);
    // The file (or the server connection) an alias names; false and empty when it cannot be read.
    bool DameRutaAliasBD(QString &ruta) const;
    bool DameRutaAliasListaPSR(QString &ruta) const;
    bool DameRutaAliasListaPEPs(QString &ruta) const;
    bool DameRutaAliasListaSAT(QString &ruta) const;
    bool DameRutaAliasListaCPs(QString &ruta) const;
    void MigraListaPEPsPropia();

    // ---- another database folder, while the program runs ----
    enum class ResultadoCambioBD {
        Cambiada,      // the program works on the new folder, its base tables open; login and company follow
        Reiniciar,     // the new folder's upgrade changed the structure: the program must end and start again
        SinReferencia, // the folder holds no reference file: nothing changed
        Rechazada,     // the person logged in is not of level 0: nothing changed
        Fallida        // the new folder's database could not be used (the box was shown): back on the old one
    };
    // Points the program at the database folder `carpeta`: this computer's row leaves the
    // current database, the aliases, list folders and working folders follow the new folder,
    // its Pravedb.zel is read (password and preferences) before its database opens, the
    // upgrade runs and the base tables open again. Only a level-0 person may switch.
    ResultadoCambioBD CambiaBaseDatos(const QString &carpeta);

    QString ClaveBaseDatos; // protected setting DataBasePass; never logged or shown
    QString RutaIni;        // RutaAplicacion + TituloAplicacion + ".INI"
    QString RutaPravedb;    // RutaBaseDatos + "/Pravedb.zel"
    int IndiceImpresora = -1;
    F01BuscaPEPFn F01BuscaPEP = nullptr;
    // The peso's texts (currency 0), read by AbreTablasIniciales; "MXN" shows as "M.N.".
    QString DivisaMN;
    QString DescCortaMN;
    QString SimboloMN;
    // Indexed from 1: DiasSemana[1] = "Domingo", MesesMayusculas[1] = "ENERO".
    QStringList DiasSemana;
    QStringList MesesMayusculas;
    QStringList MesesAbrev;

    // Datasets opened by the start; created on first use.
    std::unique_ptr<db::Dataset> tAllDiasNo, tAllCuentas, tDivisas, tDivParaBarra, tDiasNo, tRecibos, tDivMN, tEmpresa;

    // ==== schema upgrade (core/schema/actualizaesquema.cpp) ====

    // Brings dbMain, dbLocal and (when it opened) dbListaPSR to the current structure;
    // true when the structure changed and the program must restart.
    bool ActualizaEstructuraBD();

    // ==== settings (datamain_preferencias.cpp) ====

    Preferencias Pref;
    void LeePreferencias();
    void GrabaPreferencia(const QString &clave, bool esEntero, const QString &texto, int entero);
    // A path of section External (RutaActKorvelDb, RutaBuscKorvelDb) in its stored form, taken
    // as the loaded one; every computer is told as GrabaPreferencia tells them.
    void GrabaRutaExterna(const QString &clave, const QString &ruta);
    void GrabaNumPoliza();
    void GrabaFecUltCotiza();
    void DameFuenteBarra(int &color, QString &nombre, short &estilo, int &tamano) const;
    bool MarcaTextoEs(const QString &seccion, const QString &clave, const QVariant &valor) const;
    // A password setting of Pravedb.zel: read back from its protected form (a plain value
    // is accepted and stored protected at once); written protected.
    QString LeeClaveProtegida(const QString &clave);
    void GrabaClaveProtegida(const QString &clave, const QString &valor);
    // Keys of section Control of Pravedb.zel written in one replacement of the file, the
    // password keys protected: all of them or, when one cannot be stored, none. No notice
    // is sent. Throws IniFileError.
    void GrabaClavesControl(const QList<std::pair<QString, QString>> &valores);
    // The notice "Cambio en Prefer" to every computer, this one included.
    void AvisaCambioPreferencias();
    // The integrity check of the day close (CkSeFeRev); a missing key is written as 1.
    int LeeCkSeFeRev();
    // The four mail sending settings: written to the shared settings file, then taken as the
    // loaded ones. No notice goes to the other computers; they read them at their next start.
    // Throws IniFileError when the file cannot be written.
    void GrabaConfigCorreo(const QString &dirMail, const QString &smtpDir, const QString &portDir,
                           const QString &passFrom);

    // ==== computers, users and access levels (datamain_usuarios.cpp) ====
    // tCompUsr holds one row per computer and user working now, with the mark of a
    // one-user process (day close, its reversal, company closes, another site's data).
    void RegistraComputadora(bool quitar, bool agregar);
    // The same through the installed registration when there is one (tests put theirs).
    void registraComputadora(bool quitar, bool agregar);
    // True when the user works on another computer, whose name is given back.
    bool RegistroEnUso(const QString &clave, QString &computadora) const;
    // True when another user works in that company (-1: in any); the first such key is given back.
    bool HayOtroUsuario(const QString &clave, int empresa, QString &otraClave) const;
    // Sets or clears the one-user mark on this computer's row of that user and company. The
    // mark is taken by one conditional update that fails while another row of the company
    // holds it, so two computers never both win. True when the row now holds `ocupado`.
    bool PonOcupadoCR(const QString &clave, int empresa, bool ocupado);
    bool EmpresaOcupada(int empresa) const;
    // Each control's dynamic property "tag" is the highest level that may use it (-1: any
    // level; a control without one counts 0, as every control did by default).
    void AplicaNivelAcceso(QWidget *ventana, int nivel);
    bool CorteCajeroImpreso() const;
    // A number of this computer for a name of last resort: taken from its machine id, which
    // stays the same across starts; -1 when there is none.
    int DameNumeroDisco() const;
    // This computer's name for tCompUsr: the host name in capitals, at most 15 characters;
    // the number above in decimal when there is no host name.
    QString LeeNombreComputadora() const;
    // Points the start's and the central link's calls for computers and notices at the
    // routines here (EmpresaOcupada, RegistraComputadora, ConsultaSistema::EnviaAvisoATodas).
    void EnlazaComputadorasYAvisos();

    // ==== rates ticker, notice poll and system data (datamain_avisos.cpp) ====
    // What the poll asks of the windows above the data module; the main window fills it.
    struct ReceptorAvisos
    {
        // "Cambio en Divisas": the ticker's new text, then the open purchase and sale
        // windows read the new rates.
        std::function<void(const QString &textoBarra)> muestraBarra;
        std::function<void()> divisasCambiadas;
        // "Cambio en Prefer", after the preferences were read again: the main window applies
        // them to its menus and its re-send timer.
        std::function<void()> cambioEnPrefer;
    };
    ReceptorAvisos receptorAvisos;
    bool ReenvioLibre = true;      // no re-send to the central server is running
    bool SinReenvioExterno = true; // false: another computer is re-sending, skip one attempt
    // The ticker text; any failure to read the currencies leaves `texto` as it was.
    void ArmaTextoCotizaciones(bool refrescar, QString &texto);
    void RevisaAvisos();
    void ActualizaDatosSistema();
    // The peso's texts (currency 0) read into DivisaMN, DescCortaMN and SimboloMN.
    void LeeDivisaMN();

    // ==== text, label and work-table routines (datamain_textos.cpp) ====
    void QuitaCaracteresEspeciales(const QString &texto, bool dejaEspacio, bool quitaPunto, bool quitaComa,
                                   QString &resultado) const;
    bool ValidaCaracteres(const QString &texto, bool mayusculas, bool digitos, const QString &permitidos) const;
    void QuitaEspaciosDer(const QString &texto, QString &resultado) const;
    void QuitaAcentos(const QString &texto, QString &resultado) const;
    void ResaltaEtiqueta(QLabel *etiqueta, const QColor &color) const;
    void RestauraEtiqueta(QLabel *etiqueta, const QColor &color) const;
    // Each empties its work table; true when the statement failed.
    bool BorraTempMovtos();
    bool BorraEnvioInfo();
    bool BorraTempConcCFDI();

    // ---- folios, working days and date texts (datamain_folios.cpp) ----
    // Highest processed folio of each type "C", "V", "E", "I" (in that order); -1 until
    // loaded. Kept for the callers that read it: drawing a folio always reads the tables.
    std::array<int, 4> UltFolioProces{-1, -1, -1, -1};
    // The next folio of the type as the tables stand now ("C", "V", "I" or "E"; -1 for any
    // other text). Only for showing it: a folio to save with is drawn by the form below.
    int DameFolio(const QString &tipo);
    // Draws the next folio of the type inside the transaction that inserts the operation
    // (one is begun when none is in progress) and calls `graba` with it; `graba` inserts
    // the row. A row another computer saved at the same moment makes the draw run again
    // with the next number. Returns the folio saved; -1 for an unknown type.
    int DameFolio(const QString &tipo, const std::function<void(int folio)> &graba);
    // The next cash transfer (or withdrawal) number of the active company, for showing; the
    // second form draws and saves as DameFolio does.
    int DameFolioTraspaso(const QString &tipo);
    int DameFolioTraspaso(const QString &tipo, const std::function<void(int folio)> &graba);
    void CargaFolios();
    // True when `fecha` is not a working day of the company (`diasSemNo`, or the active
    // company's marks when null); `anterior` and `siguiente` are the working days around
    // it. Marks that leave no working day at all give a warning and invalid neighbours.
    bool ChecaDiaNoLaboral(const QString *diasSemNo, QDate &anterior, const QDate &fecha, QDate &siguiente,
                           QString &descripcion);
    void HayDiasNoSigAnio(bool &hayDias, bool &haySigAnio);
    // Copies the non-working days of `anio` marked to be kept into the next year (29 February
    // has no day there). A row that cannot be written stops the copy, or is skipped with
    // `saltaFallidos`; `entreDias` runs after each day so the caller can keep the screen alive.
    // Reading the days may throw db::DbError.
    void CopiaDiasNoConservados(int anio, bool saltaFallidos, const std::function<void()> &entreDias = {});
    bool EsDiaHabilOficial(const QDate &fecha);
    // Working days of the loans against documents, where every day but Saturday and Sunday is
    // one and holidays do not count. `inicio` plus `dias` of them, counted from the next day
    // (`inicio` itself when `dias` is not positive).
    static QDate SumaDiasHabiles(int dias, const QDate &inicio);
    // The days after `inicio` up to `fin`: all of them with `naturales`, else the working ones,
    // one more when `fin` falls on a Saturday or a Sunday. 0 when `fin` is not after `inicio`.
    static int CuentaDiasHabiles(bool naturales, const QDate &inicio, const QDate &fin);
    bool EsDiaNoLaboralCNBV(const QDate &fecha);
    void DameDiaHabilAnterior(QDateTime &fecha, int dias);
    void DameDiaHabilAnterior(QDate &fecha, int dias);
    void DameFechaCorta(QString &texto, const QDate &fecha);
    void DameFechaLarga(QString &texto, const QDate &fecha);

    // ---- record seal and authorization code (datamain_sellos.cpp) ----
    int CalculaSello(int folio, const QString &claveCliente, double cantidad, double cotizacion, const QDate &fecha,
                     const QTime &hora);
    bool VerificaSellos(int &folio, QString &tipo, const QDate &fecha);
    void EnviaCodigoAutorizacion(const QString &motivo, QString &codigo);
    // The installation key that seals rows; without one set, "Tavrin.key" beside the program.
    void PonClaveInstalacion(const ClaveInstalacion &clave) { FClaveInstalacion = clave; }

    // ---- currency stock, balances and system exits (datamain_existencias.cpp) ----
    int CalculaExistencias(int divisa, bool agrupar, const QDate &fecha, double cantidad, double &total);
    bool CalculaSaldoDivisa(int divisa, double &saldo, const QDate &fecha);
    int CalculaCotizSalida(int &folio, int divisa, const QString &claveConcepto, const QString &concepto,
                           const QString &tipo, const QDate &fecha, const QTime &hora, double cantidad,
                           double &cotizacion, double recibido, bool afectaCaja, bool sistema,
                           const QString &claveCliente, const QString &observaciones, const QString &formaCompl,
                           int numeroBanco);
    // A person's holding of one currency at the end of the day, and the pesos its operations
    // moved: the active company's transfers and operations only.
    void SumaTraspasosCajero(int divisa, const QString &cajero, const QDate &fecha, const QString &claveGrupo,
                             bool bancos, double &pesos, double &cantidad);
    // The same for every person and currency at once (no bank account), read in one pass over
    // the day: keyed by person and currency, a pair not there held nothing.
    struct Tenencia
    {
        double pesos = 0, cantidad = 0;
    };
    std::map<std::pair<QString, int>, Tenencia> TenenciasCajeros(const QDate &fecha);

    // ---- central server link and its re-send queue (datamain_central.cpp) ----
    // The central link's settings are those of Pref; its password is kept here as the settings
    // file stores it (protected), and is read back only to connect.
    QString SQLUPS;
    // The ODBC driver of the central data source.
    QString ControladorSQL = CreateSQLODBC::ControladorSQLServer;
    // What the central link shows goes through the main window once it installs these; unset,
    // texts go to the log and the notice to the dialog service.
    struct PresentacionCentral
    {
        std::function<void(const QString &)> estado;   // the main window's status line
        std::function<void(const QString &)> progreso; // the progress window's text (shown)
        std::function<void()> cierraProgreso;
        std::function<void(const QString &)> aviso;       // the red "Aviso de Control Interno"
        std::function<void(const QString &)> avisoATodas; // a notice to every computer
        // The yellow-titled "Aviso de Control Interno" (navy on white) with the given text;
        // unset, the text goes to the dialog service as a warning.
        std::function<void(const QString &)> avisoControl;
        // The wait window (TfrmWait) with the given text, and its close; unset, nothing shows.
        std::function<void(const QString &)> espera;
        std::function<void()> cierraEspera;
    } Presentacion;

    void PonAliasSQL();
    bool HayConexionInternet() const;
    bool HayConexionCentral();
    bool ConectaServidorCentral();
    bool EcoServidorCentral() const;
    bool ConectaBDCentral(bool mantener);
    void CierraBDCentral();
    void AvisaSinConexionCentral();
    bool EncolaReenvio(const central::Sentencia &localiza, const central::Sentencia &sentencia, int accion,
                       const QString &valores = {});
    // Several statements that go to the server together, in one transaction, also when re-sent.
    bool EncolaLote(const QList<central::Pendiente> &lote);
    bool ReenviaPendientes();
    int RegistraClienteCentral(const QString &claveCliente, const QString &nombre, const QString &apPaterno,
                               const QString &apMaterno, const QString &identificacion, const QString &claveId,
                               const QString &rfc, bool personaMoral, bool validaId, int claveUnica, QString &nombreId,
                               QString &apPaternoId, QString &apMaternoId);
    int DameAcumuladosCentral(int claveUnica, bool otrasSucursales, const QDate &fechaFin, const QDate &fechaIni,
                              double cotizUSD, double minUSD, double &pesosDia, double &pesosPeriodo, bool &todoEnUSD,
                              double &usdDia, double &usdPeriodo, int &numOps);
    int AgregaOperacionCentral(int sucursal, const QString &tipo, int folio, const QString &fecha, const QString &hora,
                               int divisa, double cantidad, double cotizacion, double importe, int claveUnica);
    int CancelaOperacionCentral(int sucursal, const QString &tipo, int folio);
    int ActualizaPaisCentral(const QString &pais, const QString &codigoTelInt, bool sistema, bool altoRiesgo,
                             const QString &claveISO);
    // Runs a query on the central database, each row to `fila`, with `progreso` in the progress
    // window meanwhile; false when the server could not be reached or the query failed.
    bool ConsultaCentral(const central::Sentencia &consulta, const std::function<void(const QSqlQuery &)> &fila,
                         const QString &progreso);
    // Runs a statement on the central database with `progreso` in the progress window
    // meanwhile; false when the server could not be reached or the statement failed.
    bool EjecutaCentral(const central::Sentencia &sentencia, const QString &progreso);
    int AgregaFacturaCentral(const QString &tipo, int folio);
    int CancelaFacturaCentral(int empresa, const QString &tipo, int folio);

    // ---- customer totals, branch texts and lookups (datamain_clientes.cpp) ----
    // Operations counted by monetary instrument 1 to 7 (index 0 unused).
    using ConteoInstrumentos = std::array<int, 8>;
    void AcumulaOperacionesCliente(const QString &claveCliente, double &pesosDia, const QDate &fechaFin,
                                   const QDate &fechaIni, double cotizUSD, double minUSD, double &pesosPeriodo,
                                   QString &folios, QString &primeraFecha, QString &instrumentos, bool &todoEnUSD,
                                   double &usdDia, double &usdPeriodo, int &numOps, int &numCompras, int &numVentas,
                                   ConteoInstrumentos &porInstrumento);
    bool TieneOperacionesCliente(const QString &claveCliente, const QString &nombre, const QDate &fechaIni,
                                 const QDate &fechaFin);
    bool TieneRelacionados(const QString &claveCliente);
    void DameEncabezadoSucursal(QString &linea1, QString &linea2, QString &linea3);
    void DameCiudadEmpresa(QString &ciudad, QString &estado, QString &pais);
    bool ClasificaActividad(bool personaMoral, bool permiteVtasGde, const QString &actividad, bool aceptaVacia,
                            bool aceptaGrupo2, int &clase);
    bool BuscaCodigoPostal(const QString &codigoPostal, QString &ciudad, QString &claveEstado, QString &estado,
                           QString &claveMunicipio, QString &municipio, QString &claveUIF);
    // The refusal of a domestic postal code the catalogue does not hold; while the catalogue
    // holds no row at all (or cannot be read) it also says so and names the command that
    // loads it.
    QString TextoCodigoPostalNoEncontrado(const QString &codigoPostal) const;
    // While the per-computer catalogue of localities is empty, fills it from
    // "Localidades.csv" beside the program (Clave, Localidad, Estado; first line the heads)
    // in one transaction. The count added.
    int ImportaLocalidades();
    bool DameDesglose(double &totalDivisa, double &totalPesos, bool documentos, QString &desglosePesos,
                      QString &desgloseDivisa);
    void MuestraReporteIdentificaciones();

    // ---- shared work tables of the main database (tTempExist, tTempMovtos) ----
    // A routine that fills one holds it for its own run; a report that calls several
    // builders and then reads the rows may take it first so no other computer empties it
    // in between, and lets it go when done. False when another computer holds it.
    bool TomaTablaTrabajo(const QString &tabla);
    bool TieneTablaTrabajo(const QString &tabla) const;
    void LiberaTablaTrabajo(const QString &tabla);

    // ---- operations of a day and of a period for reports (operacionesperiodo.cpp) ----
    // Results: 0 no source row matched, 1 rows copied, 2 the target is busy or cannot be opened.
    int CargaOperacionesDia(int divisa, const QString &tipo, const QDate &dia, const QString &claveEmp,
                            const QString &claveCliente, bool conCancelados, bool vaciar);
    int CargaOperacionesCotizacion(int divisa, const QString &claveEmp, const QDate &dia, const QString &claveCliente,
                                   bool vaciar);
    int CargaOperacionesPeriodo(int divisa, const QString &tipo, const QDate &primerDia, const QDate &ultimoDia,
                                const QString &claveCliente, bool conCancelados, bool enTablaTrabajo, bool progreso);
    // A till breakdown ("D100,2,D0.5,4": denomination and count pairs) as the notes of 100 to 1
    // counted and the value of every other denomination summed. False for a text without pairs.
    struct Desglose
    {
        int b100 = 0, b50 = 0, b20 = 0, b10 = 0, b5 = 0, b2 = 0, b1 = 0;
        double otras = 0;
    };
    static bool LeeDesglose(const QString &texto, Desglose &d);
    // The active company's open and processed purchases of currency `divisa` tied to sale
    // `folioVenta`, one row each with its cents summed, into tTempMovtos emptied first. False
    // when none was found or the work table is another computer's.
    bool CargaComprasDeVenta(int divisa, int folioVenta);
    // The active company's entries and exits of currency `divisa` on `dia`, cancelled ones
    // included, into tEnvioInfo of the transfer database: 1 rows copied, 0 none, 2 the
    // transfer table cannot be reached.
    int CargaEntSalParaEnvio(int divisa, const QDate &dia);

    // ---- the operations of a folio range, for the reprint of receipts (datamain_rangofolios.cpp) ----
    // Every operation `tipo` from `primerFolio` to `ultimoFolio`, open rows and processed parts,
    // whatever its date, company or cancellation, whole and under its own company, into
    // tTempMovtos emptied first: 1 rows written, 0 none (told), 2 the work table busy (told).
    int CargaRangoFolios(int ultimoFolio, int primerFolio, const QString &tipo);

    // ---- the movements of a day for the vouchers, and the profit determination (poliza.cpp) ----
    // Every movement of `dia`, what of earlier days was open when it began (LugarEnRpt 0, the
    // day's own 1), with `utilidad` the close's profit per currency and with `contrapartidas`
    // the pesos of each foreign entry and exit of the day; `capitalAparte` puts the day's
    // open " Capital Inicial" among what was carried over. 0 nothing read, 1 rows, 2 busy.
    int CargaMovimientosPoliza(bool utilidad, bool contrapartidas, const QDate &dia, bool vaciar, bool capitalAparte);
    // One processed row (read as ColumnasCopiaEstandar, then Cantidad and FechaProceso) into
    // tTempMovtos at place `lugar`; at place 0 a foreign currency's row reads "  Inicial".
    void AgregaProcesadoTemp(int lugar, const QVariantList &fila);
    // The commission and service concepts, which the vouchers never count as system rows.
    static bool EsConceptoComision(const QString &claveConcepto);
    // Currency `divisa` on `dia` in three groups of LugarEnRpt: 0 held when the day began (in
    // the currency, or with `enDivisa` off as a peso opening balance), 1 what the day's close
    // processed, 2 held when it ended. `conUtilidad` adds an empty profit row. 0/1/2 as above.
    int CargaDeterminacionUtilidad(int divisa, bool enDivisa, const QDate &dia, bool conUtilidad, bool vaciar);

    // ---- per-currency totals of a date (datamain_totales.cpp) ----
    // The position of every currency at the close of `fecha`, rebuilt from the open rows and
    // the parts later closes processed, the matching replayed on the copies: one row per
    // currency in tTempPosicion, or with `exportar` one line per currency in the file
    // "Totales.csv" layout. 1 done; 0 no operation up to the date; 2 a work table is busy;
    // -1 no file name, or the file cannot be created. Both work tables are held meanwhile.
    int GeneraTotalesDivisas(bool exportar, const QString &nombreArchivo, const QDate &fecha, bool soloDivisas);
    // Copies into tTempMovtos what was open at the close of `fecha`, with a peso row for each
    // of the date's purchases and sales that moved cash. 1 rows copied, 0 none, 2 busy.
    int CargaMovimientosTotales(bool vaciar, const QDate &fecha);

    // ---- the cashier report's rows (datamain_reportecajero.cpp) ----
    // What should be in cashier `cajero`'s drawer of currency `divisa` on `dia`: the transfers
    // he received or handed over, his operations (open and processed) and the pesos of each
    // cash purchase and sale, appended to tTempMovtos. `bancos`: the currency is a cheque
    // account's, whose rows are copied only with `copiaBancos` and whose pesos count outside
    // group "1003" only. 0 no row found, 1 rows found (a module's rows count without being
    // written), 2 the work table is busy (told with `avisa`). The work table stays the
    // caller's when it holds it (TomaTablaTrabajo).
    int CargaReporteCajero(int divisa, const QString &cajero, const QDate &dia, const QString &claveGrupo, bool vaciar,
                           bool avisa, bool bancos, bool copiaBancos);

    // ---- receipts and the printer of each job (datamain_recibos.cpp) ----
    // True when a day close took operation `tipo`/`folio` (of any company: folios are drawn
    // per type) into tProces; then, when `aviso` is not empty, the notice says why the action
    // `aviso` names is refused.
    bool EstaProcesada(int folio, const QString &tipo, const QString &aviso);
    // A peso amount in words with the national currency's name and symbol (DescCortaMN or
    // DivisaMN, SimboloMN); empty when it cannot be worded.
    QString DameCantidadEnLetra(double importe);
    // The printer later jobs go to: the name of `impresora` (the text before " en " or " on "),
    // when the printing system has it. The system's default printer is never changed. True
    // when the printer was taken (the caller then puts the former one back).
    bool PonImpresoraPredeterminada(const QString &impresora);
    // Back to the printer of the start (the system's default).
    void RestauraImpresoraPredeterminada();
    QString ImpresoraActual; // the printer of the next job; empty: the system's default
    // The port of a printer named as "name en port" (or " on "); for a bare name the printing
    // system's queue stands in for the spooler: "NET" for a queue of another machine,
    // "CUPS" for one of this machine, empty for a printer it does not know. `impresora`
    // empty: the printer of the next job.
    void DamePuertoImpresora(const QString &impresora, QString &puerto);
    // The receipt of operation `tipo`/`folio` of the active company (with `claveEmp` not
    // empty, only when that cashier recorded it), from tMovtos (`tablaActiva`) or tTempMovtos:
    // 0 not found, 1 printed, 3 a copy failed and the message was shown. The till prints it
    // (DataMain::instalaImpresionRecibos); without it installed, 3. Database errors reach the caller.
    int ImprimeRecibo(int folio, const QString &tipo, const QString &claveEmp, bool nuevaOperacion, bool tablaActiva,
                      bool mostrarNoEncontrado);
    // The text receipt of `datos` to `puerto`: false when the output cannot be opened; throws
    // PortError when it fails after that.
    bool ImprimeReciboTexto(const QString &puerto, const QString &cantLetra, const RCR_DatosMovto &datos);

    // ---- screening against the lists (datamain_listas.cpp) ----
    // The searches run in the screening the program installs (core/listas.h, not owned;
    // nullptr removes it). Codes and their meaning there.
    void PonServicioListas(ServicioListas *servicio) { m_listas = servicio; }
    ServicioListas *DameServicioListas() const { return m_listas; }
    int BuscaEnListas(const QString &nombre, const QString &paterno, const QString &materno, const QString &rfc,
                      bool personaMoral, const QString &identificacion, int numeroBanco, const QString &noDocto,
                      bool muestraProgreso, QString &motivo);
    int BuscaNombreEnListas(const QString &nombre, const QString &paterno, const QString &materno, const QString &rfc,
                            QString &motivo);
    int BuscaEnListaPSR(const QString &nombre, QString &motivo);
    int BuscaEnListaBloqueados(const QString &nombre, bool esRazonSocial, int rol);
    int ValidaUsuarioEnListas(const QString &nombre, const QString &paterno, const QString &materno,
                              const QString &nombreAviso, const QString &rfc, const QString &identificacion,
                              bool personaMoral, int rol, bool &agregaInusual24);
    bool EvaluaRiesgoCliente(const QString &nombre, const QString &paterno, const QString &materno, const QString &rfc,
                             const QString &identificacion, bool actividadRiesgo, const QString &claveActividad,
                             bool paisRiesgo, bool personaMoral, bool muestraProgreso, QString &motivo, bool &esPEP,
                             int *codigoLista = nullptr);
    int BuscaAlertasPrevias(const QString &claveCliente, QString &motivo);
    // The list of a hit code ("Lista desconocida" for any other), the text of a negative one.
    static void DameNombreLista(int codigo, QString &nombre);
    static void DameErrorLista(int codigo, QString &texto);
    // Of a negative code: the list that could not be checked, and the notice that says so
    // after the person's name ("no pudo ser verificado en la Lista SAT." and why).
    static void DameListaNoVerificada(int codigo, QString &nombre);
    static QString DameAvisoListaNoVerificada(int codigo);
    // In a web-service reason: 5 when it holds "VENC" or "FUNC", else 4 when it holds "PPE",
    // else 0; above 0, where (from 1) the text after the list word begins.
    static int DamePosTextoPEP(const QString &motivo);
    // A name as the lists hold it: trimmed, "XXXX" removed, accents folded (ñ, Ñ, ü, Ü and
    // letter case kept), apostrophes removed, blanks single.
    static void LimpiaNombre(QString &texto);
    // The parts joined by single blanks, empty ones skipped.
    static QString UneNombreCompleto(const QString &nombre, const QString &paterno, const QString &materno);

private:
    // ==== start-up and shutdown ====
    void secuenciaInicio(const QString &archivoPrograma);
    db::Database abreBase(const QString &conexion) const;
    db::Dataset &dataset(std::unique_ptr<db::Dataset> &ds, const db::Database &base, const QString &tabla);
    void reglaAliasLista(const QString &claveIni, const QString &subcarpeta, void (TdmMain::*pon)(int, const QString &),
                         const QString &alias, bool migraPEPs);
    bool abreBaseDatosPrincipal();
    bool m_creado = false;
    void *m_hBuscKorvelDb = nullptr;
    std::unique_ptr<TIniFile> m_iniTavrin;
    std::unique_ptr<TIniFile> m_iniPravedb;

    // ---- events: a new state or city is being added (between its new row and its post or cancel)
    bool m_agregandoEstado = false;
    bool m_agregandoCiudad = false;
    // The company of the first operation (open or processed) on or after the date; 0 when none.
    int empresaConOperacionesDesde(const QDate &fecha);

    // ---- record seal ----
    const ClaveInstalacion &claveSello();
    std::optional<ClaveInstalacion> FClaveInstalacion;

    // The central link (dbSQLMain): opened by ConectaBDCentral and kept for the next routine
    // while nothing fails on it; CierraBDCentral drops it.
    std::unique_ptr<central::ConexionCentral> m_central;
    std::optional<QString> claveCentral() const;
    void muestraProgresoCentral(const QString &texto);
    void cierraProgresoCentral();
    // Connects and runs `trabajo` on the link with the progress text shown; a failure is logged
    // and drops the link.
    bool enCentral(const QString &progreso, const std::function<bool()> &trabajo);
    void estadoCentral(const QString &texto);
    // Sends a cancellation, queueing it when it cannot go or finds nothing yet; 0, 253 or 254.
    int enviaCancelacion(const central::Sentencia &cancela, bool conEstado);
    // ---- shared work tables ----
    std::map<QString, std::unique_ptr<db::ExclusiveLease>> FUsoTablas;
    // ---- the screening installed by the program ----
    ServicioListas *m_listas = nullptr;
};

namespace DataMain {
// A null-terminated Windows-1252 copy of the text for an outside library; throws
// std::runtime_error "Falla en la conversión String a PAnsiChar" when it cannot hold the text.
QByteArray StringToPAnsiChar(const QString &texto);

// The reference file of a database folder: a "*.zel" file of the folder (normally its
// Pravedb.zel) whose first line is exactly "; Base de Datos del Tavrin" or "Base de Datos del Tavrin".
enum class ReferenciaBD { Valida, Ilegible, Ajena };
ReferenciaBD RevisaReferenciaBD(const QString &archivo);
// True when some "*.zel" file of the folder is a valid reference file.
bool CarpetaConReferenciaBD(const QString &carpeta);
} // namespace DataMain

// The program's one data module, set by whoever creates it (the program's start, or a test).
TdmMain *dmMain();
void setDmMain(TdmMain *dm);
