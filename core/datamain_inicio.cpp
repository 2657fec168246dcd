// The data module's start: settings, aliases, databases, upgrade, folders, preferences and
// the PEP-list library; then the base tables and the active company, which the main window
// asks for; and the database-error box every window shows.

#include "common/codec1252.h"
#include "common/dialogservice.h"
#include "common/inifile.h"
#include "core/datamain.h"
#include "core/db/datasetmodel.h"
#include "core/fechastexto.h"
#include "core/schema/actualizaesquema.h"
#include "core/schema/esquema.h"
#include "core/schema/instalacion.h"
#include "platform/aliasstore.h"
#include "platform/impresoras.h"
#include "platform/rutas.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPrinterInfo>
#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcInicio, "tavrin.datamain.inicio")

namespace {

const QString kControl = QStringLiteral("Control");

// One database of the data module: its connection, alias and file. One found missing or
// without its tables is made with them; an empty list screens as "could not check", never
// as "not found".
struct BaseDatos
{
    QString conexion;
    QString alias;
    QString archivo;
};

const QList<BaseDatos> &bases()
{
    static const QList<BaseDatos> lista = {
        {db::names::Main, QStringLiteral("TavrinDb"), QStringLiteral("Tavrin.db")},
        {db::names::Local, QStringLiteral("KeltLocDb"), QStringLiteral("KeltLoc.db")},
        {db::names::Trans, QStringLiteral("KeltTransDb"), QStringLiteral("KeltTrans.db")},
        {db::names::ListaPSR, QStringLiteral("ListaPSRDb"), QStringLiteral("ListaPSR.db")},
        {db::names::ListaPEPs, QStringLiteral("ListaPEPs"), QStringLiteral("ListaPEPs.db")},
        {db::names::ListaSAT, QStringLiteral("ListaSAT"), QStringLiteral("ListaSAT.db")},
        {db::names::ListaCPs, QStringLiteral("ListaCPsDb"), QStringLiteral("ListaCPs.db")},
    };
    return lista;
}

const BaseDatos &base(const QString &conexion)
{
    for (const BaseDatos &b : bases())
        if (b.conexion == conexion)
            return b;
    throw db::DbError(db::DbErrorKind::Usage, QStringLiteral("Base de datos desconocida: %1").arg(conexion), conexion);
}

const QString kAliasPEPsZut = QStringLiteral("ListaPEPsZut");

// A folder as kept in a setting, in this machine's form, without a trailing separator.
QString carpetaLocal(const QString &guardada)
{
    const QString local = rutas::aLocal(guardada.trimmed());
    return local.isEmpty() ? QString() : QDir::cleanPath(local);
}

QString carpetaDe(const QString &archivo)
{
    return QDir::cleanPath(QFileInfo(archivo).path());
}

// Where the registry write used to beep: the start goes on, the log keeps why.
void pitido(const QString &que, const std::exception &e)
{
    qCWarning(lcInicio).noquote() << que << ":" << e.what();
}

std::optional<AliasDestino> destinoAlias(const QString &rutaIni, const QString &alias)
{
    try {
        return AliasStore(rutaIni).destino(alias);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void bombeaMensajes()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QByteArray hashArchivo(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return {};
    return h.result();
}

// The index of the system's default printer among the installed ones; -1 when there is no
// list to ask (no graphical application, no printing system) or no default.
int indiceImpresoraPredeterminada()
{
    try {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return -1;
        const QStringList nombres = QPrinterInfo::availablePrinterNames();
        return nombres.indexOf(QPrinterInfo::defaultPrinterName());
    } catch (...) {
        return -1;
    }
}

} // namespace

// ---- aliases --------------------------------------------------------------------------

void TdmMain::PonAliasBD()
{
    try {
        m_iniTavrin->WriteString(kControl, QStringLiteral("DataBasePath"), rutas::aGuardada(RutaBaseDatos));
        AliasDestino d;
        d.ruta = RutaBaseDatos + QLatin1Char('/') + base(db::names::Main).archivo;
        AliasStore(RutaIni).escribe(base(db::names::Main).alias, d);
    } catch (const std::exception &e) {
        pitido(QStringLiteral("No se pudo escribir el alias de la base principal"), e);
    }
}

void TdmMain::PonAliasLocales()
{
    for (const QString &conexion : {db::names::Local, db::names::Trans}) {
        try {
            AliasDestino d;
            d.ruta = RutaAplicacion + base(conexion).archivo;
            AliasStore(RutaIni).escribe(base(conexion).alias, d);
        } catch (const std::exception &e) {
            pitido(QStringLiteral("No se pudo escribir el alias %1").arg(base(conexion).alias), e);
        }
    }
}

namespace {

void ponAliasLista(TIniFile &ini, const QString &rutaIni, const QString &claveIni, const QString &conexion,
                   const QString &carpeta)
{
    try {
        ini.WriteString(kControl, claveIni, rutas::aGuardada(carpeta));
        AliasDestino d;
        d.ruta = carpeta + QLatin1Char('/') + base(conexion).archivo;
        AliasStore(rutaIni).escribe(base(conexion).alias, d);
    } catch (const std::exception &e) {
        pitido(QStringLiteral("No se pudo escribir el alias %1").arg(base(conexion).alias), e);
    }
}

bool dameRutaAlias(const QString &rutaIni, const QString &conexion, QString &ruta)
{
    ruta.clear();
    const std::optional<AliasDestino> d = destinoAlias(rutaIni, base(conexion).alias);
    if (!d)
        return false;
    ruta = d->tipo == AliasDestino::Tipo::Archivo ? d->ruta : d->valor();
    return true;
}

} // namespace

void TdmMain::PonAliasListaPSR(int, const QString &carpeta)
{
    ponAliasLista(*m_iniTavrin, RutaIni, QStringLiteral("DataBaseListaPSR"), db::names::ListaPSR, carpeta);
}

void TdmMain::PonAliasListaPEPs(int, const QString &carpeta)
{
    ponAliasLista(*m_iniTavrin, RutaIni, QStringLiteral("DataBaseListaPEPs"), db::names::ListaPEPs, carpeta);
}

void TdmMain::PonAliasListaSAT(int, const QString &carpeta)
{
    ponAliasLista(*m_iniTavrin, RutaIni, QStringLiteral("DataBaseListaSAT"), db::names::ListaSAT, carpeta);
}

void TdmMain::PonAliasListaCPs(int, const QString &carpeta)
{
    ponAliasLista(*m_iniTavrin, RutaIni, QStringLiteral("DBListaCPs"), db::names::ListaCPs, carpeta);
}

bool TdmMain::DameRutaAliasBD(QString &ruta) const
{
    return dameRutaAlias(RutaIni, db::names::Main, ruta);
}

bool TdmMain::DameRutaAliasListaPSR(QString &ruta) const
{
    return dameRutaAlias(RutaIni, db::names::ListaPSR, ruta);
}

bool TdmMain::DameRutaAliasListaPEPs(QString &ruta) const
{
    return dameRutaAlias(RutaIni, db::names::ListaPEPs, ruta);
}

bool TdmMain::DameRutaAliasListaSAT(QString &ruta) const
{
    return dameRutaAlias(RutaIni, db::names::ListaSAT, ruta);
}

bool TdmMain::DameRutaAliasListaCPs(QString &ruta) const
{
    return dameRutaAlias(RutaIni, db::names::ListaCPs, ruta);
}

// A list folder that is not the default subfolder of the database folder goes back to it,
// unless the alias pointed elsewhere than the key (then the alias follows the key). A list
// kept on a database server is left as it is.
void TdmMain::reglaAliasLista(const QString &claveIni, const QString &subcarpeta,
                              void (TdmMain::*pon)(int, const QString &), const QString &alias, bool migraPEPs)
{
    QString clave = carpetaLocal(m_iniTavrin->ReadString(kControl, claveIni, QString()));
    const bool claveVacia = clave.isEmpty();
    const QString defecto = RutaBaseDatos + subcarpeta;
    const std::optional<AliasDestino> d = destinoAlias(RutaIni, alias);

    if (d && d->tipo == AliasDestino::Tipo::PostgreSQL) {
        if (claveVacia) {
            try {
                m_iniTavrin->WriteString(kControl, claveIni, rutas::aGuardada(defecto));
            } catch (const std::exception &e) {
                pitido(QStringLiteral("No se pudo escribir %1").arg(claveIni), e);
            }
        }
        return;
    }
    if (!claveVacia && d && carpetaDe(d->ruta) == clave) {
        if (clave == defecto)
            return;
        clave.clear();
    }
    if (claveVacia && migraPEPs)
        MigraListaPEPsPropia();
    if (clave.isEmpty())
        clave = defecto;
    (this->*pon)(0, clave);
}

// ---- opening the databases ------------------------------------------------------------

db::Database TdmMain::abreBase(const QString &conexion) const
{
    if (db::Database::isOpen(conexion) || !m_creado)
        return db::Database::get(conexion);

    const BaseDatos &b = base(conexion);
    AliasDestino d;
    try {
        d = AliasStore(RutaIni).destino(b.alias);
    } catch (const AliasError &e) {
        throw db::DbError(db::DbErrorKind::CannotOpen, e.mensaje(), conexion);
    }
    // A database without tables gets them all, with their seed rows, in one transaction;
    // for the main one that is a fresh install.
    const auto construye = [&](const db::Database &bd) {
        if (!esquema::sinTablas(bd, conexion))
            return;
        qCInfo(lcInicio).noquote() << "Se crean las tablas de" << b.archivo << "en" << bd.name();
        std::function<void()> marcas;
        if (conexion == db::names::Main) {
            // The marks go to the shared settings file, whose folder a server database
            // does not make.
            QDir().mkpath(QFileInfo(RutaPravedb).path());
            // A new folder's shared settings file opens with the line that marks it as a
            // database folder of the system, which the database-folder window looks for.
            if (!QFileInfo::exists(RutaPravedb)) {
                try {
                    codec1252::escribeArchivoTexto(RutaPravedb, QStringLiteral("; Base de Datos del Tavrin\r\n"));
                } catch (const std::exception &e) {
                    pitido(QStringLiteral("No se pudo crear %1").arg(RutaPravedb), e);
                }
            }
            marcas = enlaces.marcaActualizacionesHechas ? enlaces.marcaActualizacionesHechas : [this] {
                esquema::MarcaActualizacionesHechas(RutaPravedb, RutaIni);
            };
        }
        esquema::instalacionNueva({bd}, marcas);
    };
    if (d.tipo == AliasDestino::Tipo::PostgreSQL) {
        db::Database bd = db::Database::open(
            conexion, db::ConnectionSpec::postgres(d.host, d.puerto, d.usuario, d.baseDatos, ClaveBaseDatos));
        try {
            construye(bd);
        } catch (...) {
            db::Database::close(conexion);
            throw;
        }
        return bd;
    }

    const bool nueva = !QFileInfo::exists(d.ruta);
    if (nueva)
        QDir().mkpath(QFileInfo(d.ruta).path());
    db::ConnectionSpec spec = db::ConnectionSpec::sqlite(d.ruta, nueva);
    // The page cache of each database file, in KiB ([Control] CacheSQLite of Tavrin.INI).
    if (m_iniTavrin)
        spec.cacheKiB =
            m_iniTavrin->ReadInteger(kControl, QStringLiteral("CacheSQLite"), db::ConnectionSpec::DefaultCacheKiB);
    db::Database bd = db::Database::open(conexion, spec);
    try {
        construye(bd);
    } catch (...) {
        // A database we made and could not build is not left behind half done.
        db::Database::close(conexion);
        if (nueva) {
            for (const QString &sufijo : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(d.ruta + sufijo);
        }
        throw;
    }
    return bd;
}

bool TdmMain::abreBaseDatosPrincipal()
{
    try {
        abreBase(db::names::Main);
        return true;
    } catch (const db::DbError &e) {
        qCWarning(lcInicio).noquote() << "No se abrió la base principal:" << e.message();
        MuestraErrorBD(e, QStringLiteral("Base de Datos"));
        InicioFallido = true;
        return false;
    }
}

// ---- the start ------------------------------------------------------------------------

void TdmMain::dmMainCreate(const QString &archivoPrograma)
{
    try {
        secuenciaInicio(archivoPrograma);
    } catch (const IniFileError &e) {
        // A settings file that cannot be read at all (not a text file, no permission).
        qCWarning(lcInicio).noquote() << "Inicio detenido:" << e.mensaje();
        DialogService::actual().mensaje(e.mensaje(), TipoMensaje::Advertencia);
        InicioFallido = true;
    }
}

void TdmMain::secuenciaInicio(const QString &archivoPrograma)
{
    // 1. Nothing left open or bound from before.
    dmMainDestroy();
    for (const BaseDatos &b : bases())
        db::Database::close(b.conexion);
    InicioFallido = false;
    ReiniciarAlSalir = false;
    ActualizarAlSalir = false;
    ClaveEmpActual.clear();
    NivelEmpActual = -1;

    // 2. The program's folder and title.
    const QFileInfo programa(archivoPrograma.isEmpty() ? QCoreApplication::applicationFilePath() : archivoPrograma);
    RutaAplicacion = programa.absolutePath() + QLatin1Char('/');
    TituloAplicacion = programa.completeBaseName();
    DialogService::setTituloPrograma(TituloAplicacion);
    UltFolioProces.fill(-1);
    // A grid that loses its database while painting tells the user with the error box.
    db::DatasetModel::setErrorReporter(
        [this](const std::exception &error, const QString &tabla) { MuestraErrorBD(error, tabla); });

    // 3. Tavrin.INI.
    RutaIni = RutaAplicacion + TituloAplicacion + QStringLiteral(".INI");
    m_iniTavrin = std::make_unique<TIniFile>(RutaIni);
    m_creado = true;
    const QString clave = m_iniTavrin->ReadString(kControl, QStringLiteral("DataBasePath"), QString());
    RutaBaseDatos = carpetaLocal(clave);

    // 4. The main alias is written when the key is empty or the alias names another folder.
    bool escribeAlias = true;
    if (!RutaBaseDatos.isEmpty()) {
        const std::optional<AliasDestino> d = destinoAlias(RutaIni, base(db::names::Main).alias);
        if (d && (d->tipo == AliasDestino::Tipo::PostgreSQL || carpetaDe(d->ruta) == RutaBaseDatos))
            escribeAlias = false;
    }
    if (escribeAlias) {
        if (RutaBaseDatos.isEmpty())
            RutaBaseDatos = RutaAplicacion + QStringLiteral("DataBase");
        const std::optional<AliasDestino> d = destinoAlias(RutaIni, base(db::names::Main).alias);
        if (d && d->tipo == AliasDestino::Tipo::PostgreSQL) {
            // A server stays; only the folder of the shared files is filled in.
            try {
                m_iniTavrin->WriteString(kControl, QStringLiteral("DataBasePath"), rutas::aGuardada(RutaBaseDatos));
            } catch (const std::exception &e) {
                pitido(QStringLiteral("No se pudo escribir DataBasePath"), e);
            }
        } else {
            PonAliasBD();
        }
    }

    // 5.
    PonAliasLocales();

    // 6. The shared settings file and the database password.
    RutaPravedb = RutaBaseDatos + QStringLiteral("/Pravedb.zel");
    m_iniPravedb = std::make_unique<TIniFile>(RutaPravedb);
    ClaveBaseDatos = LeeClaveProtegida(QStringLiteral("DataBasePass"));

    // 7. The main database; without it there is no start.
    if (!abreBaseDatosPrincipal())
        return;

    // 8. The blocked-persons list: without it only the screening against it is off.
    ListaPSRDisponible = true;
    reglaAliasLista(QStringLiteral("DataBaseListaPSR"), QStringLiteral("/ListaPSRDb"), &TdmMain::PonAliasListaPSR,
                    base(db::names::ListaPSR).alias, false);
    try {
        abreBase(db::names::ListaPSR);
    } catch (const std::exception &e) {
        qCInfo(lcInicio).noquote() << "Lista de personas bloqueadas no disponible:" << e.what();
        ListaPSRDisponible = false;
    }

    // 9 to 11. The other lists.
    reglaAliasLista(QStringLiteral("DataBaseListaPEPs"), QStringLiteral("/ListaPEPs"), &TdmMain::PonAliasListaPEPs,
                    base(db::names::ListaPEPs).alias, true);
    reglaAliasLista(QStringLiteral("DataBaseListaSAT"), QStringLiteral("/ListaSAT"), &TdmMain::PonAliasListaSAT,
                    base(db::names::ListaSAT).alias, false);
    reglaAliasLista(QStringLiteral("DBListaCPs"), QStringLiteral("/ListaCPsDb"), &TdmMain::PonAliasListaCPs,
                    base(db::names::ListaCPs).alias, false);
    // Every database of the installation is there from the first start on, and one lost
    // since is made again; one that cannot be opened now is tried again on first use.
    for (const QString &conexion :
         {db::names::Local, db::names::Trans, db::names::ListaPEPs, db::names::ListaSAT, db::names::ListaCPs}) {
        try {
            abreBase(conexion);
        } catch (const std::exception &e) {
            qCWarning(lcInicio).noquote() << "No se abrió" << base(conexion).archivo << ":" << e.what();
        }
    }

    // 12.
    RutaImagenes = RutaBaseDatos + QStringLiteral("/Imagenes");
    RutaBitacora = RutaBaseDatos + QStringLiteral("/Bitacora");
    RutaArchTexto = RutaBaseDatos + QStringLiteral("/ArchTexto");
    RutaDbMensuales = RutaBaseDatos + QStringLiteral("/DbMensuales");
    RutaArchivosCFDI = RutaBaseDatos + QStringLiteral("/Archivos CFDI");

    // 13. The schema upgrade; a changed structure needs a fresh start of the program.
    try {
        if (enlaces.actualizaEsquema ? enlaces.actualizaEsquema(*this) : ActualizaEstructuraBD()) {
            InicioFallido = true;
            ReiniciarAlSalir = true;
            return;
        }
    } catch (const db::DbError &e) {
        qCWarning(lcInicio).noquote() << "Falló la actualización de la estructura:" << e.message();
        MuestraErrorBD(e, e.table().isEmpty() ? QStringLiteral("Base de Datos") : e.table());
        InicioFallido = true;
        return;
    }

    // The official localities, when they came as a file and the catalogue is still empty.
    try {
        ImportaLocalidades();
    } catch (const std::exception &e) {
        qCWarning(lcInicio).noquote() << "No se leyeron las localidades:" << e.what();
    }

    // 14. Only the last level of each folder is made.
    for (const QString &carpeta : {RutaBitacora, RutaArchTexto, RutaDbMensuales, RutaArchivosCFDI,
                                   RutaArchivosCFDI + QStringLiteral("/Cancelados")}) {
        if (!QFileInfo(carpeta).isDir() && !QDir().mkdir(carpeta))
            qCWarning(lcInicio).noquote() << "No se pudo crear la carpeta" << carpeta;
    }

    // 15, 16.
    EmpresaActiva = m_iniTavrin->ReadInteger(kControl, QStringLiteral("EmpresaActiva"), 0);
    ModulosActivos = Modulos::lee(*m_iniTavrin);
    // A house without printers (the demonstration house) prints to PDF files; a relative
    // folder is taken from the program's folder.
    if (const QString pdf = m_iniTavrin->ReadString(QStringLiteral("Impresion"), QStringLiteral("CarpetaPDF"), {});
        !pdf.trimmed().isEmpty())
        Impresoras::ponCarpetaPdf(QDir(RutaAplicacion).absoluteFilePath(pdf.trimmed()));
    LeePreferencias();

    // 17.
    DiasSemana = DataMain::DiasSemana();
    MesesMayusculas = DataMain::MesesMayusculas();
    MesesAbrev = DataMain::MesesAbrev();

    // 18. Receipts choose their printer by name for each job; the system default is never
    // changed, so there is no entry to set it.
    IndiceImpresora = indiceImpresoraPredeterminada();

    // 20. The PEP-list search library, by its absolute path in the program folder.
    const QString libreria = RutaAplicacion + QStringLiteral("libBuscKorvelDb.so");
    if (QFileInfo::exists(libreria)) {
        m_hBuscKorvelDb = dlopen(QFile::encodeName(libreria).constData(), RTLD_NOW | RTLD_LOCAL);
        if (m_hBuscKorvelDb)
            F01BuscaPEP = reinterpret_cast<F01BuscaPEPFn>(dlsym(m_hBuscKorvelDb, "F01BuscaPEP"));
        else
            qCWarning(lcInicio).noquote() << "No se cargó" << libreria << ":" << dlerror();
        if (m_hBuscKorvelDb && !F01BuscaPEP)
            qCWarning(lcInicio).noquote() << libreria << "no tiene F01BuscaPEP";
    } else {
        qCInfo(lcInicio).noquote() << "Sin biblioteca de búsqueda de PEPs:" << libreria;
    }
}

// ---- the old own PEP list -------------------------------------------------------------

void TdmMain::MigraListaPEPsPropia()
{
    if (m_iniPravedb->ReadInteger(kControl, QStringLiteral("CpyDbPAnt"), 1) == 0)
        return;
    const QString carpetaVieja = RutaBaseDatos + QStringLiteral("/ListaPEPsZut");
    const QString vieja = carpetaVieja + QStringLiteral("/ListaPEPsZut.db");
    if (!QFileInfo::exists(vieja))
        return;
    const QString carpetaNueva = RutaBaseDatos + QStringLiteral("/ListaPEPs");
    const QString nueva = carpetaNueva + QStringLiteral("/ListaPEPs.db");
    // A database's file and its journal, which may hold changes not yet in the file.
    const QStringList sufijos = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

    // The old list is deleted only once its copy is known to be whole.
    bool copiada = QDir().mkpath(carpetaNueva);
    for (const QString &sufijo : sufijos)
        if (copiada && QFileInfo::exists(nueva + sufijo))
            copiada = QFile::remove(nueva + sufijo);
    for (const QString &sufijo : sufijos.first(2)) {
        if (!copiada || !QFileInfo::exists(vieja + sufijo))
            continue;
        const QByteArray original = hashArchivo(vieja + sufijo);
        copiada = !original.isEmpty() && QFile::copy(vieja + sufijo, nueva + sufijo) &&
                  hashArchivo(nueva + sufijo) == original;
    }
    if (!copiada) {
        qCWarning(lcInicio).noquote() << "No se pudo copiar la lista propia de PEPs de" << vieja << "a" << nueva
                                      << "; se conserva la anterior";
        return;
    }
    try {
        m_iniPravedb->WriteInteger(kControl, QStringLiteral("CpyDbPAnt"), 0);
    } catch (const std::exception &e) {
        // Without the mark the copy would run again over a list that may have changed since.
        pitido(QStringLiteral("No se pudo marcar la copia de la lista propia de PEPs"), e);
        return;
    }
    for (const QString &sufijo : sufijos)
        QFile::remove(vieja + sufijo);
    for (const QString &muestra :
         {QStringLiteral("Ejemplo de Lista PEPs para agregar Tavrin.csv"),
          QStringLiteral("Lista PEPs IFE Zut Inicial.csv"), QStringLiteral("Lista PEPs Zut Nueva.csv")})
        QFile::remove(carpetaVieja + QLatin1Char('/') + muestra);
    QDir().rmdir(carpetaVieja);
    try {
        m_iniTavrin->WriteString(kControl, QStringLiteral("DataBaseLiPEPsZut"), QString());
        AliasStore(RutaIni).borra(kAliasPEPsZut);
    } catch (const std::exception &e) {
        pitido(QStringLiteral("No se pudo quitar el alias de la lista propia de PEPs anterior"), e);
    }
}

// ---- base tables and the active company -----------------------------------------------

db::Dataset &TdmMain::dataset(std::unique_ptr<db::Dataset> &ds, const db::Database &base, const QString &tabla)
{
    if (!ds) {
        ds = std::make_unique<db::Dataset>(base, esquema::tabla(base.name(), tabla));
        // The table's own rules go on the module's edited dataset, not on the list of every year's days.
        if (&ds != &tAllDiasNo)
            PonEventos(tabla, *ds);
    }
    return *ds;
}

void TdmMain::AbreTablasIniciales()
{
    if (InicioFallido)
        return;
    QString tabla;
    try {
        tabla = QStringLiteral("tAllDiasNo");
        dataset(tAllDiasNo, dbMain(), QStringLiteral("tDiasNo")).open();
        tabla = QStringLiteral("tAllCuentas");
        dataset(tAllCuentas, dbMain(), QStringLiteral("tCuentas")).open();

        tabla = QStringLiteral("tDivisas");
        db::Dataset &divisas = dataset(tDivisas, dbMain(), QStringLiteral("tDivisas"));
        divisas.setFilter(db::Field(QStringLiteral("Directo")) == false);
        divisas.open();

        tabla = QStringLiteral("tDivParaBarra");
        db::Dataset &barra = dataset(tDivParaBarra, dbMain(), QStringLiteral("tDivisas"));
        barra.setFilter(db::Field(QStringLiteral("MostrarBarra")) == true);
        barra.open();

        tabla = QStringLiteral("tDiasNo");
        const int anio = QDate::currentDate().year();
        db::Dataset &diasNo = dataset(tDiasNo, dbMain(), QStringLiteral("tDiasNo"));
        diasNo.setFilter(db::Filter::between(QStringLiteral("Fecha"), QDate(anio, 1, 1), QDate(anio, 12, 31)));
        diasNo.open();

        tabla = QStringLiteral("tRecibos");
        db::Dataset &recibos = dataset(tRecibos, dbLocal(), QStringLiteral("tRecibos"));
        if (recibos.isOpen())
            recibos.close();
        bombeaMensajes();
        recibos.open();

        tabla = QStringLiteral("tDivMN");
        LeeDivisaMN();
    } catch (const db::DbError &e) {
        qCWarning(lcInicio).noquote() << "No se abrió" << tabla << ":" << e.message();
        MuestraErrorBD(e, tabla);
        InicioFallido = true;
    }
}

void TdmMain::registraComputadora(bool quitar, bool agregar)
{
    if (enlaces.registraComputadora)
        enlaces.registraComputadora(quitar, agregar);
    else
        RegistraComputadora(quitar, agregar);
}

bool TdmMain::ActivaEmpresa(bool aviso)
{
    if (!m_creado)
        return false;
    QString motivo;
    bool encontrada = false;
    bool errorMostrado = false;
    try {
        // 0 first: a start that dies half way does not come back to a company it never opened.
        m_iniTavrin->WriteInteger(kControl, QStringLiteral("EmpresaActiva"), 0);
        db::Dataset &empresa = dataset(tEmpresa, dbMain(), QStringLiteral("tEmpresa"));
        if (empresa.isOpen())
            empresa.close();
        empresa.open();
        bombeaMensajes();
        if (EmpresaActiva != 0 && !empresa.isEmpty())
            encontrada = empresa.locate(QStringLiteral("NumEmp"), EmpresaActiva);
        if (encontrada &&
            (enlaces.empresaOcupada ? enlaces.empresaOcupada(EmpresaActiva) : EmpresaOcupada(EmpresaActiva))) {
            motivo = QStringLiteral("La Empresa predeterminada actualmente se\rencuentra ocupada en algún Proceso "
                                    "Unico.\r\rNo podrá trabajar en ella,\rdeberá esperar.");
            encontrada = false;
        }
        if (encontrada) {
            FechaAntCierre = empresa.date(QStringLiteral("AntCierre"));
            FechaUltCierre = empresa.date(QStringLiteral("UltCierre"));
            FechaIniOps = empresa.date(QStringLiteral("FecIniOps"));
            if (FechaUltCierre.isValid()) {
                const QString diasSemNo = empresa.text(QStringLiteral("DiasSemNo"));
                QDate anterior;
                QString descripcion;
                ChecaDiaNoLaboral(&diasSemNo, anterior, FechaUltCierre, FechaTrabajo, descripcion);
            } else {
                FechaTrabajo = FechaIniOps;
            }
            if (Pref.SQLDBName.isEmpty()) {
                const QString centro = empresa.text(QStringLiteral("ClaveCentroCamb"));
                const QString registro = empresa.text(QStringLiteral("RegistroCC"));
                if (!centro.isEmpty())
                    Pref.SQLDBName = QStringLiteral("dbci") + centro;
                else if (!registro.isEmpty())
                    Pref.SQLDBName = QStringLiteral("dbci") + registro;
            }
            const QString comercial = empresa.text(QStringLiteral("NomComercial"));
            NombreEmpresaActiva = empresa.text(QStringLiteral("Empresa"));
            if (enlaces.habilitaMenus)
                enlaces.habilitaMenus(true);
            if (enlaces.muestraEmpresa)
                enlaces.muestraEmpresa(comercial.isEmpty() ? NombreEmpresaActiva : comercial);
            m_iniTavrin->WriteInteger(kControl, QStringLiteral("EmpresaActiva"), EmpresaActiva);
            m_iniPravedb->WriteString(kControl, QStringLiteral("SQLDBName"), Pref.SQLDBName);
            registraComputadora(true, true);
            if (enlaces.ponAliasSQL)
                enlaces.ponAliasSQL();
            else
                PonAliasSQL();
            return true;
        }
    } catch (const db::DbError &e) {
        qCWarning(lcInicio).noquote() << "No se pudo activar la empresa" << EmpresaActiva << ":" << e.message();
        errorMostrado = MuestraErrorBD(e, e.table().isEmpty() ? QStringLiteral("tEmpresa") : e.table());
    } catch (const IniFileError &e) {
        qCWarning(lcInicio).noquote() << "No se pudo activar la empresa" << EmpresaActiva << ":" << e.mensaje();
        DialogService::actual().mensaje(e.mensaje(), TipoMensaje::Advertencia);
        errorMostrado = true;
    }

    if (aviso && !errorMostrado) {
        DialogService::actual().mensaje(motivo.isEmpty()
                                            ? QStringLiteral("Debe registrar la información de la Empresa\ro "
                                                             "predeterminar la actual\rpara utilizar el ") +
                                                  TituloAplicacion + QLatin1Char('.')
                                            : motivo,
                                        TipoMensaje::Advertencia);
    }
    if (enlaces.habilitaMenus)
        enlaces.habilitaMenus(false);
    EmpresaActiva = 0;
    FechaAntCierre = FechaUltCierre = FechaIniOps = FechaTrabajo = QDate();
    NombreEmpresaActiva = QStringLiteral("Belmora, Inc.");
    registraComputadora(true, false);
    return false;
}

// ---- another database folder ---------------------------------------------------------

DataMain::ReferenciaBD DataMain::RevisaReferenciaBD(const QString &archivo)
{
    QFile f(archivo);
    if (!QFileInfo(archivo).isFile() || !f.open(QIODevice::ReadOnly))
        return ReferenciaBD::Ilegible;
    // The first line ends at the first CR or LF, as the system's line readers split.
    QByteArray linea = f.read(4096);
    if (f.error() != QFileDevice::NoError)
        return ReferenciaBD::Ilegible;
    for (qsizetype i = 0; i < linea.size(); ++i) {
        if (linea[i] == '\r' || linea[i] == '\n') {
            linea.truncate(i);
            break;
        }
    }
    const QString texto = codec1252::decodifica(linea);
    const QString marca = QStringLiteral("Base de Datos del Tavrin");
    return texto == marca || texto == QStringLiteral("; ") + marca ? ReferenciaBD::Valida : ReferenciaBD::Ajena;
}

bool DataMain::CarpetaConReferenciaBD(const QString &carpeta)
{
    const QDir dir(carpeta);
    if (carpeta.isEmpty() || !dir.exists())
        return false;
    for (const QString &nombre : dir.entryList({QStringLiteral("*.zel")}, QDir::Files))
        if (RevisaReferenciaBD(dir.filePath(nombre)) == ReferenciaBD::Valida)
            return true;
    return false;
}

TdmMain::ResultadoCambioBD TdmMain::CambiaBaseDatos(const QString &carpetaNueva)
{
    if (!m_creado)
        return ResultadoCambioBD::Fallida;
    // Another folder is other books: a supervisor must not point a till at books of his own.
    if (NivelEmpActual != 0) {
        qCWarning(lcInicio).noquote() << "Cambio de base de datos rechazado para" << ClaveEmpActual << "nivel"
                                      << NivelEmpActual;
        return ResultadoCambioBD::Rechazada;
    }
    const QString carpeta = QDir::cleanPath(QFileInfo(carpetaNueva).absoluteFilePath());
    if (carpetaNueva.trimmed().isEmpty() || !DataMain::CarpetaConReferenciaBD(carpeta))
        return ResultadoCambioBD::SinReferencia;
    const QString tituloBD = QStringLiteral("Base de Datos");
    // The new folder's database is opened, never made: an empty folder is no set of books.
    const QString archivo = carpeta + QLatin1Char('/') + base(db::names::Main).archivo;
    if (!QFileInfo(archivo).isFile()) {
        MuestraErrorBD(
            db::DbError(db::DbErrorKind::MissingTable, QStringLiteral("No existe %1").arg(archivo), db::names::Main),
            tituloBD);
        return ResultadoCambioBD::Fallida;
    }

    // What the switch changes, put back when the new folder cannot be used.
    const QStringList clavesIni = {QStringLiteral("DataBasePath"), QStringLiteral("DataBaseListaPSR"),
                                   QStringLiteral("DataBaseListaPEPs"), QStringLiteral("DataBaseListaSAT"),
                                   QStringLiteral("DBListaCPs")};
    const QStringList conexiones = {db::names::Main, db::names::ListaPSR, db::names::ListaPEPs, db::names::ListaSAT,
                                    db::names::ListaCPs};
    struct Anterior
    {
        QString rutaBaseDatos, rutaPravedb, clave, imagenes, bitacora, archTexto, dbMensuales, cfdi;
        bool listaPSR = false;
        QList<std::optional<QString>> ini;
        QStringList aliases;
    } antes{RutaBaseDatos,
            RutaPravedb,
            ClaveBaseDatos,
            RutaImagenes,
            RutaBitacora,
            RutaArchTexto,
            RutaDbMensuales,
            RutaArchivosCFDI,
            ListaPSRDisponible,
            {},
            {}};
    try {
        for (const QString &k : clavesIni)
            antes.ini << (m_iniTavrin->ValueExists(kControl, k)
                              ? std::optional<QString>(m_iniTavrin->ReadString(kControl, k, QString()))
                              : std::nullopt);
        const AliasStore aliases(RutaIni);
        for (const QString &c : conexiones)
            antes.aliases << aliases.lee(base(c).alias);
    } catch (const IniFileError &e) {
        DialogService::actual().mensaje(e.mensaje(), TipoMensaje::Advertencia);
        return ResultadoCambioBD::Fallida;
    }

    const auto cierra = [&] {
        FUsoTablas.clear();
        for (std::unique_ptr<db::Dataset> *ds :
             {&tAllDiasNo, &tAllCuentas, &tDivisas, &tDivParaBarra, &tDiasNo, &tDivMN, &tEmpresa})
            ds->reset();
        for (const QString &c : conexiones)
            db::Database::close(c);
    };
    const auto registra = [&](bool quitar, bool agregar) {
        try {
            registraComputadora(quitar, agregar);
        } catch (const db::DbError &e) {
            qCWarning(lcInicio).noquote() << "No se registró la computadora:" << e.message();
        }
    };
    // Back on the folder the program worked on, as it was before the switch began.
    const auto vuelve = [&] {
        cierra();
        RutaBaseDatos = antes.rutaBaseDatos;
        RutaPravedb = antes.rutaPravedb;
        ClaveBaseDatos = antes.clave;
        RutaImagenes = antes.imagenes;
        RutaBitacora = antes.bitacora;
        RutaArchTexto = antes.archTexto;
        RutaDbMensuales = antes.dbMensuales;
        RutaArchivosCFDI = antes.cfdi;
        m_iniPravedb = std::make_unique<TIniFile>(RutaPravedb);
        try {
            for (qsizetype i = 0; i < clavesIni.size(); ++i) {
                if (antes.ini[i])
                    m_iniTavrin->WriteString(kControl, clavesIni[i], *antes.ini[i]);
                else
                    m_iniTavrin->DeleteKey(kControl, clavesIni[i]);
            }
            AliasStore aliases(RutaIni);
            for (qsizetype i = 0; i < conexiones.size(); ++i) {
                if (antes.aliases[i].isEmpty())
                    aliases.borra(base(conexiones[i]).alias);
                else
                    aliases.escribe(base(conexiones[i]).alias, antes.aliases[i]);
            }
        } catch (const std::exception &e) {
            pitido(QStringLiteral("No se pudieron restituir los alias de la base de datos anterior"), e);
        }
        try {
            abreBase(db::names::Main);
        } catch (const db::DbError &e) {
            qCWarning(lcInicio).noquote() << "No se volvió a abrir la base principal:" << e.message();
            MuestraErrorBD(e, tituloBD);
            InicioFallido = true;
            return;
        }
        ListaPSRDisponible = antes.listaPSR;
        if (ListaPSRDisponible) {
            try {
                abreBase(db::names::ListaPSR);
            } catch (const std::exception &e) {
                qCInfo(lcInicio).noquote() << "Lista de personas bloqueadas no disponible:" << e.what();
                ListaPSRDisponible = false;
            }
        }
        AbreTablasIniciales();
        registra(false, true);
    };

    // 2. This computer leaves the current database.
    registra(true, false);
    cierra();

    // 3. The main alias and DataBasePath follow the folder; its shared settings are read
    // now, so the password and the upgrade's marks are the new folder's own.
    RutaBaseDatos = carpeta;
    PonAliasBD();
    RutaPravedb = RutaBaseDatos + QStringLiteral("/Pravedb.zel");
    m_iniPravedb = std::make_unique<TIniFile>(RutaPravedb);
    ClaveBaseDatos = LeeClaveProtegida(QStringLiteral("DataBasePass"));

    // 4. The lists at their default folders under the new one.
    PonAliasListaPSR(0, RutaBaseDatos + QStringLiteral("/ListaPSRDb"));
    PonAliasListaPEPs(0, RutaBaseDatos + QStringLiteral("/ListaPEPs"));
    PonAliasListaSAT(0, RutaBaseDatos + QStringLiteral("/ListaSAT"));
    PonAliasListaCPs(0, RutaBaseDatos + QStringLiteral("/ListaCPsDb"));

    // 6. The main database, through the alias just written: an alias left on the old
    // database would have the program work on the old books under the new folder's name.
    try {
        QString rutaAlias;
        if (!DameRutaAliasBD(rutaAlias) || QDir::cleanPath(rutaAlias) != archivo)
            throw db::DbError(db::DbErrorKind::CannotOpen, QStringLiteral("El alias no nombra %1").arg(archivo),
                              db::names::Main);
        const db::Database bd = db::Database::open(db::names::Main, db::ConnectionSpec::sqlite(archivo, false));
        if (esquema::sinTablas(bd, db::names::Main))
            throw db::DbError(db::DbErrorKind::MissingTable, QStringLiteral("%1 no tiene tablas").arg(archivo),
                              db::names::Main);
    } catch (const db::DbError &e) {
        qCWarning(lcInicio).noquote() << "No se abrió la base de" << carpeta << ":" << e.message();
        MuestraErrorBD(e, tituloBD);
        vuelve();
        return ResultadoCambioBD::Fallida;
    }
    ListaPSRDisponible = true;
    try {
        abreBase(db::names::ListaPSR);
    } catch (const std::exception &e) {
        qCInfo(lcInicio).noquote() << "Lista de personas bloqueadas no disponible:" << e.what();
        ListaPSRDisponible = false;
    }

    // 5. The working folders; the monthly databases' folder is not made here.
    RutaImagenes = RutaBaseDatos + QStringLiteral("/Imagenes");
    RutaBitacora = RutaBaseDatos + QStringLiteral("/Bitacora");
    RutaArchTexto = RutaBaseDatos + QStringLiteral("/ArchTexto");
    RutaDbMensuales = RutaBaseDatos + QStringLiteral("/DbMensuales");
    RutaArchivosCFDI = RutaBaseDatos + QStringLiteral("/Archivos CFDI");
    for (const QString &c :
         {RutaBitacora, RutaArchTexto, RutaArchivosCFDI, RutaArchivosCFDI + QStringLiteral("/Cancelados")}) {
        if (!QFileInfo(c).isDir() && !QDir().mkdir(c))
            qCWarning(lcInicio).noquote() << "No se pudo crear la carpeta" << c;
    }

    // 6. The upgrade; a changed structure needs a fresh start, on the new folder.
    try {
        if (enlaces.actualizaEsquema ? enlaces.actualizaEsquema(*this) : ActualizaEstructuraBD()) {
            ReiniciarAlSalir = true;
            return ResultadoCambioBD::Reiniciar;
        }
    } catch (const db::DbError &e) {
        qCWarning(lcInicio).noquote() << "Falló la actualización de la estructura:" << e.message();
        MuestraErrorBD(e, e.table().isEmpty() ? tituloBD : e.table());
        vuelve();
        return ResultadoCambioBD::Fallida;
    } catch (const IniFileError &e) {
        qCWarning(lcInicio).noquote() << "Falló la actualización de la estructura:" << e.mensaje();
        DialogService::actual().mensaje(e.mensaje(), TipoMensaje::Advertencia);
        vuelve();
        return ResultadoCambioBD::Fallida;
    }

    // 7. The base tables (the box names the one that failed).
    InicioFallido = false;
    AbreTablasIniciales();
    if (InicioFallido) {
        InicioFallido = false;
        vuelve();
        return ResultadoCambioBD::Fallida;
    }
    LeePreferencias();
    return ResultadoCambioBD::Cambiada;
}

// ---- the database-error box -----------------------------------------------------------

QString TdmMain::TextoErrorBD(const std::exception &error, const QString &tabla) const
{
    const auto *e = dynamic_cast<const db::DbError *>(&error);
    // Refusals of the data layer itself (a value too long, a call out of place) never
    // reached the engine: the plain box.
    if (!e || e->kind() == db::DbErrorKind::InvalidValue || e->kind() == db::DbErrorKind::Usage)
        return QStringLiteral("Se presentó un error\ren la Tabla: ") + tabla +
               QStringLiteral(".\r\rNo podrá grabar la información.");

    switch (e->kind()) {
    case db::DbErrorKind::DuplicateKey:
        return QStringLiteral("El registro está duplicado\rNo podrá grabar la información.");
    case db::DbErrorKind::CannotOpen: {
        // A file that is there but is not a sound database wants repairing, not the network.
        const QString codigo = e->nativeCode();
        if (codigo == QLatin1String("11") || codigo == QLatin1String("26"))
            return QStringLiteral("No es posible abrir la Base de Datos (error: ") + codigo +
                   QStringLiteral(").\rEs probable que no funcione la red\ro que requiera Compactarla y "
                                  "Repararla\rcon el programa Microsoft® Access ©");
        return QStringLiteral("No es posible abrir ") + tabla +
               QStringLiteral(".\r\rVerifique que esté funcionando la Red.");
    }
    case db::DbErrorKind::MissingTable:
        return QStringLiteral("No se encuentra ") + tabla +
               QStringLiteral(".\r\rVerifique que esté funcionando la Red\ro que no haya sido borrada.");
    case db::DbErrorKind::Busy: {
        // The computer is named only when the failure says which one it is.
        const QString marca = QStringLiteral("User: ");
        const qsizetype pos = e->message().indexOf(marca);
        const QString computadora = pos < 0 ? QString() : e->message().mid(pos + marca.size(), 15).trimmed();
        return QStringLiteral("El registro está siendo Editado por otra Persona\r") +
               (computadora.isEmpty() ? QStringLiteral("en otra computadora")
                                      : QStringLiteral("en la computadora: ") + computadora);
    }
    default: {
        const QString codigo = e->nativeCode().isEmpty() ? db::kindName(e->kind()) : e->nativeCode();
        return QStringLiteral("Se presentó el error: ") + codigo + QStringLiteral("\ren la Tabla: ") + tabla +
               QStringLiteral(".\r\rNo podrá trabajar con el Tavrin\rni grabar información.");
    }
    }
}

bool TdmMain::MuestraErrorBD(const std::exception &error, const QString &tabla)
{
    DialogService::actual().mensaje(TextoErrorBD(error, tabla), TipoMensaje::Advertencia);
    return true;
}
