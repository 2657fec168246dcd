// The main window's side of the command table: registration, the run of a command (rights,
// guards, the window's life) and the commands the window carries out itself.

#include "common/dialogservice.h"
#include "common/inifile.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "platform/procesos.h"
#include "platform/rutas.h"
#include "shell/acerca.h"
#include "shell/apoyodialogos.h"
#include "shell/catalogo.h"
#include "shell/comandos.h"
#include "shell/geometria.h"
#include "shell/main.h"
#include "shell/wait.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QLabel>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcComandos, "tavrin.shell.comandos")

using comandos::Comando;

// The house's own pages, until the installation names others (Tavrin.INI, Control, keys
// ChatLinea and EnvCNBVWebPage).
const QString TfrmMain::ChatSoportePredeterminado = QStringLiteral("https://soporte.tavrin.mx/chat");
const QString TfrmMain::WebGobiernoPredeterminado = QStringLiteral("https://www.gob.mx/cnbv");

namespace {

// The INI section that DameRutaAplicacionExterna reads the external programs' paths from.
const QString kExternos = QStringLiteral("External");
// Compared letter for letter, case included, with the name of the file the administrator picks in
// ejecutaKorvelDb.
const QString kKorvelDb = QStringLiteral("KorvelDb.exe");
// Used both when the INI file has no path under the key and when the file cannot be read.
const QString kRutaKorvelDb = QStringLiteral("C:\\KorvelDb\\KorvelDb.exe");

void advierte(const QString &texto)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Advertencia);
}

// The one-user mark of a command, cleared however its window ends.
class MarcaProcesoUnico
{
public:
    // Clears the mark only if pon() obtained it, so a command refused because another computer
    // holds the mark does not wipe that computer's mark.
    ~MarcaProcesoUnico()
    {
        if (!m_puesta)
            return;
        TdmMain *dm = dmMain();
        // A destructor that lets an exception out ends the program, and this one may already be
        // running because of another exception. A failure to clear the mark is therefore only
        // logged.
        try {
            dm->PonOcupadoCR(dm->ClaveEmpActual, dm->EmpresaActiva, false);
        } catch (const std::exception &e) {
            qCWarning(lcComandos).noquote() << "No se quitó la marca de proceso único:" << e.what();
        }
    }
    bool pon()
    {
        TdmMain *dm = dmMain();
        // If PonOcupadoCR throws, m_puesta stays false and the destructor leaves the mark alone.
        m_puesta = dm->PonOcupadoCR(dm->ClaveEmpActual, dm->EmpresaActiva, true);
        return m_puesta;
    }

private:
    bool m_puesta = false;
};

} // namespace

// ---- registration --------------------------------------------------------------------------

void TfrmMain::RegistraVentana(const QString &comando, Apertura apertura)
{
    // The name must be in the command table and there must be a function to make the window.
    // Otherwise the registration is dropped with a log line and whatever was registered before
    // stays in force.
    if (!comandos::busca(comando) || !apertura.crea) {
        qCWarning(lcComandos).noquote() << "Registro de ventana sin comando:" << comando;
        return;
    }
    // A command is carried out either by a window or by an action, and the last registration wins.
    // abreVentana looks at the actions first, so an action left here would keep the new window
    // from ever opening.
    m_accionesComando.remove(comando);
    m_aperturas.insert(comando, std::move(apertura));
    actualizaComando(comando);
}

void TfrmMain::RegistraVentana(const QString &comando, std::function<QWidget *(QWidget *duenio)> crea)
{
    RegistraVentana(comando, Apertura{std::move(crea), {}});
}

void TfrmMain::RegistraAccion(const QString &comando, std::function<void()> accion)
{
    if (!comandos::busca(comando) || !accion) {
        qCWarning(lcComandos).noquote() << "Registro de acción sin comando:" << comando;
        return;
    }
    // The reverse of RegistraVentana: without this the command would still be listed by
    // ComandosConVentana although an action now carries it out.
    m_aperturas.remove(comando);
    m_accionesComando.insert(comando, std::move(accion));
    actualizaComando(comando);
}

bool TfrmMain::VentanaConMuestraPropia(const QString &comando) const
{
    // An unregistered command yields an empty Apertura, so the answer is false and not an error.
    return bool(m_aperturas.value(comando).muestra);
}

bool TfrmMain::ComandoDisponible(const QString &comando) const
{
    return m_aperturas.contains(comando) || m_accionesComando.contains(comando);
}

QStringList TfrmMain::ComandosConVentana() const
{
    QStringList nombres;
    // Walks the table and not the registrations, so the names come out in the table's order
    // whatever the order in which the windows were registered.
    for (const Comando &c : comandos::tabla())
        if (m_aperturas.contains(c.nombre))
            nombres << c.nombre;
    return nombres;
}

QWidget *TfrmMain::VentanaConservada(const QString &nombre) const
{
    return m_conservadas.value(nombre);
}

// An item is usable when something carries it out and its setting, if it has one, is on; a
// button besides follows the active company like the menus.
void TfrmMain::actualizaComando(const QString &comando)
{
    const Comando *c = comandos::busca(comando);
    if (!c)
        return;
    // Called again after each registration, because an item or button stays disabled until
    // something can carry its command out.
    bool usable = ComandoDisponible(comando);
    // The setting is reached through a pointer to member, so the table can name any integer of
    // Preferencias. Without a data module there are no preferences to read and the registration
    // alone decides.
    if (c->usa && dmMain())
        usable = usable && dmMain()->Pref.*(c->usa) == 1;
    if (QAction *a = accion(comando); a && c->clase == comandos::Clase::Item)
        a->setEnabled(usable);
    // These buttons do not depend on m_botonesHabilitados; being registered is enough for them.
    // The rest need both.
    static const QStringList sinEmpresa = {QStringLiteral("btEmpresa"), QStringLiteral("btZutEnLinea"),
                                           QStringLiteral("btSalir")};
    // Several buttons may run the same command, so the search goes on after a match. Each name in
    // botones() must already have its action, as the result of accion() is used without a null
    // test.
    for (const comandos::Boton &b : comandos::botones())
        if (b.comando == comando)
            accion(b.nombre)->setEnabled(ComandoDisponible(comando) &&
                                         (m_botonesHabilitados || sinEmpresa.contains(b.nombre)));
}

// What the main window does itself.
void TfrmMain::registraPropios()
{
    // Wraps a member function without arguments as the action of a command. The name must be plain
    // Latin-1 and match the table exactly, or RegistraAccion refuses it.
    const auto propio = [this](const char *nombre, void (TfrmMain::*paso)()) {
        RegistraAccion(QString::fromLatin1(nombre), [this, paso] { (this->*paso)(); });
    };
    RegistraAccion(QStringLiteral("mnuSalir"), [this] { close(); });
    propio("mnuCambUs", &TfrmMain::mnuCambUsClick);
    propio("mnuReenvASQL", &TfrmMain::ReenviaABDCentral);
    propio("mnuImprCltes", &TfrmMain::mnuImprCltesClick);
    propio("mnuRptOpsDesg", &TfrmMain::mnuRptOpsDesgClick);
    propio("mnuZutEnLinea", &TfrmMain::mnuZutEnLineaClick);
    propio("mnuChatLiveZilla", &TfrmMain::AbreChatSoporte);
    propio("mnuSwWebGob", &TfrmMain::mnuSwWebGobClick);
    propio("mnuActKorvelDb", &TfrmMain::mnuActKorvelDbClick);
    propio("mnuBuscKorvelDb", &TfrmMain::mnuBuscKorvelDbClick);
    propio("btFont", &TfrmMain::btFontClick);
    RegistraAccion(QStringLiteral("mnuAcercaDe"), [this] {
        // The link is tested when the command runs, not when it is registered, so it may be set or
        // changed after registraPropios.
        if (enlaces.muestraAcercaDe)
            enlaces.muestraAcercaDe();
        else
            TfrmAbout::Muestra(this);
    });
}

// ---- the run of a command --------------------------------------------------------------------

void TfrmMain::EjecutaComando(const QString &comando)
{
    // The order of the steps matters: registration, rights, the command's own test, the database
    // guards, the wait window, closing other windows, the one-user mark, and only then the window.
    // Refusals come before anything visible changes, except the last one, which can only be known
    // by trying to take the mark.
    const Comando *c = comandos::busca(comando);
    if (!c || !ComandoDisponible(comando)) {
        qCInfo(lcComandos).noquote() << "Comando no disponible:" << comando;
        return;
    }
    TdmMain *dm = dmMain();
    if (const auto rechazo = comandos::rechazoDerecho(c->derecho, dm->NivelEmpActual, dm->Pref)) {
        advierte(c->rechazo.isEmpty() ? *rechazo : c->rechazo);
        return;
    }
    // A false answer ends the command with no message from here, so antes has to tell the user
    // itself why it refused.
    if (c->antes && !c->antes(*this))
        return;
    // A QPointer, because abreVentana may close the wait window first. If that destroys it, the
    // pointer turns null and the later tests skip the second close.
    QPointer<TfrmWait> espera;
    try {
        // The guards query the database, so they sit inside the try and a failed query stops the
        // command instead of letting it through.
        if ((c->guardas & comandos::B) && dm->EmpresaOcupada(-1)) {
            advierte(comandos::textoOcupada());
            return;
        }
        // UMas includes the test of U, so a row with UMas alone is also refused while somebody
        // else works in the company.
        if (c->guardas & (comandos::U | comandos::UMas)) {
            QString otra;
            if (dm->HayOtroUsuario(dm->ClaveEmpActual, dm->EmpresaActiva, otra)) {
                advierte(comandos::textoOtroUsuario(otra));
                return;
            }
        }
        if (!c->espera.isEmpty()) {
            espera = new TfrmWait(this);
            espera->MuestraEspera(c->espera);
        }
        if (c->guardas & comandos::W)
            CierraVentanas();
        // Declared inside the try block so that its destructor runs when the block is left: before
        // a catch handler shows its message, and before despues. No other computer stays locked
        // out while the user reads an error.
        MarcaProcesoUnico marca;
        // Another computer may have taken the mark since the test above: its process wins.
        if ((c->guardas & comandos::UMas) && !marca.pon()) {
            if (espera)
                espera->close();
            advierte(comandos::textoOcupada());
            return;
        }
        // For a modal window this returns only when it has closed, so the mark above is held as
        // long as the user works in it.
        abreVentana(*c);
    } catch (const db::DbError &e) {
        // This handler stands before the general one because the first match wins, and only it can
        // pass on the table that the error names.
        qCWarning(lcComandos).noquote() << comando << ":" << e.message();
        dm->MuestraErrorBD(e, e.table());
        if (espera)
            espera->close();
        return;
    } catch (const std::exception &e) {
        qCWarning(lcComandos).noquote() << comando << ":" << e.what();
        DialogService::actual().mensaje(QString::fromUtf8(e.what()), TipoMensaje::Error);
        if (espera)
            espera->close();
        return;
    }
    if (espera)
        espera->close();
    // Reached only when no guard refused and nothing threw.
    if (c->despues)
        c->despues(*this);
}

void TfrmMain::abreVentana(const Comando &c)
{
    // An action has no window to create or keep, so the rest of the method, with its life and
    // display rules, does not apply to it.
    if (const auto accion = m_accionesComando.constFind(c.nombre); accion != m_accionesComando.cend()) {
        accion.value()();
        return;
    }
    // A copy of the registration, so its functions stay valid while the window is open even if the
    // command is registered anew meanwhile.
    const Apertura apertura = m_aperturas.value(c.nombre);
    // Commands that name the same ventana share one kept instance: whichever runs first creates it
    // with its own function, and the others find it here.
    const QString clave = c.ventana.isEmpty() ? c.nombre : c.ventana;
    const bool conservada = c.vida != comandos::Vida::Nueva;
    QPointer<QWidget> ventana = conservada ? m_conservadas.value(clave) : nullptr;
    if (!ventana) {
        // With delPrograma the window has no parent, so destroying the main window does not
        // destroy it.
        ventana = apertura.crea(c.delPrograma ? nullptr : this);
        if (!ventana)
            return;
        // A widget with a parent is otherwise drawn inside it as a plain child; the flag makes it
        // a window of its own while it keeps its owner.
        if (!ventana->isWindow())
            ventana->setWindowFlag(Qt::Window, true);
        // Has to be set up before the window is first shown below.
        geometria::alMostrarse(ventana, this);
        if (conservada)
            m_conservadas.insert(clave, ventana);
        else if (!apertura.muestra)
            ventana->setAttribute(Qt::WA_DeleteOnClose);
        // Done only on creation; a reused window was entered under its code when it was made.
        if (c.codigo != 0)
            PonVentanaTrabajo(c.codigo, ventana);
    }
    // Clears just the minimised bit, so a window that was maximised before being minimised comes
    // back maximised.
    if (c.vida == comandos::Vida::ConservadaRestaurada && ventana->isMinimized())
        ventana->setWindowState(ventana->windowState() & ~Qt::WindowMinimized);
    // The working window is ready: the wait window has done its part.
    if (TfrmWait *espera = frmWait())
        espera->close();
    if (apertura.muestra) {
        apertura.muestra(ventana);
    } else if (c.noModal) {
        ventana->show();
        ventana->raise();
        ventana->activateWindow();
    } else {
        muestraModal(ventana);
    }
}

void TfrmMain::muestraModal(QWidget *ventana)
{
    apoyo::muestraModal(ventana);
}

// ---- commands of the window itself -----------------------------------------------------------

void TfrmMain::btFontClick()
{
    // The ticker's present font is the starting choice, and a cancelled dialog leaves both the
    // font and the INI file untouched.
    const QFont actual = txCotizaciones->font();
    std::optional<QFont> elegida;
    if (enlaces.ftdCotiz) {
        elegida = enlaces.ftdCotiz(actual);
    } else {
        bool aceptada = false;
        const QFont f = QFontDialog::getFont(&aceptada, actual, this);
        if (aceptada)
            elegida = f;
    }
    if (!elegida)
        return;
    const QFont &f = *elegida;
    // One bit per style: bold and underlined gives 1 + 4 = 5, a plain font gives 0.
    const int estilo = (f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0);
    const QColor color = txCotizaciones->palette().color(QPalette::WindowText);
    // Red goes in the lowest byte, the Windows colour order, not Qt's own. Red 255, green 128,
    // blue 0 gives 255 + 128 * 256 = 33023.
    const int colorSistema = color.red() | (color.green() << 8) | (color.blue() << 16);
    // pointSize() is -1 for a font whose size was set in pixels; QFontInfo then gives the point
    // size of the font really in use, so a negative size is never stored from that case.
    const int puntos = f.pointSize() > 0 ? f.pointSize() : QFontInfo(f).pointSize();
    try {
        TIniFile ini(dmMain()->RutaIni);
        const QString barra = QStringLiteral("Barra");
        ini.WriteInteger(barra, QStringLiteral("FColor"), colorSistema);
        ini.WriteString(barra, QStringLiteral("FName"), f.family());
        ini.WriteInteger(barra, QStringLiteral("FSize"), puntos);
        ini.WriteInteger(barra, QStringLiteral("FStyle"), estilo);
    } catch (const IniFileError &e) {
        qCWarning(lcComandos).noquote() << "No se grabó la letra de la barra:" << e.mensaje();
        advierte(e.mensaje());
    }
    // Applied as the start applies it, with the ticker's height to match.
    PonFuenteBarra();
}

void TfrmMain::mnuImprCltesClick()
{
    TdmMain *dm = dmMain();
    // The question mark in the query is bound to the active company's number, so the list holds
    // only that company's rows.
    ImprimeListadoMain(QStringLiteral("Clientes.Rpt"), QStringLiteral("Catálogo de Usuarios y Proveedores"),
                       {{QStringLiteral("Empresa"), TextoEmpresa()}, {QStringLiteral("txtRFC"), dm->Pref.NombRFC}},
                       QStringLiteral("SELECT ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, RFC, Tel, "
                                      "Domicilio, Colonia, CP FROM tCliente WHERE NumEmp = ? ORDER BY ClaveCliente"),
                       {dm->EmpresaActiva}, enlaces.archivoPdfReportes);
}

void TfrmMain::mnuRptOpsDesgClick()
{
    advierte(QStringLiteral("Esta opción se encuentra en desarrollo."));
}

void TfrmMain::mnuZutEnLineaClick()
{
    // A bare name: only a program of the program folder may start from here.
    const QString programa = TIniFile(dmMain()->RutaIni)
                                 .ReadString(QStringLiteral("Control"), QStringLiteral("ProgramaSoporte"),
                                             QStringLiteral("Zut EN LINEA.exe"));
    // Returns as soon as the program has started, so the main window stays usable beside it.
    const Procesos::Resultado r = Procesos::iniciaSinEsperar(programa, {}, Procesos::Origen::CarpetaPrograma);
    if (!r.iniciado) {
        qCWarning(lcComandos).noquote() << "Soporte remoto:" << r.mensaje;
        advierte(QStringLiteral("No se encontró el Programa: Zut EN LINEA.exe"));
    }
}

void TfrmMain::abreDireccionWeb(const QString &direccion)
{
    // Addresses come from the configuration, so they are checked before the system opens them.
    // Strict parsing does not repair malformed text; only blanks at the ends are forgiven.
    const QUrl url(direccion.trimmed(), QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || (esquema != u"http" && esquema != u"https") || url.host().isEmpty()) {
        qCWarning(lcComandos).noquote() << "Dirección rechazada:" << direccion;
        advierte(QStringLiteral("La dirección \"") + direccion +
                 QStringLiteral("\" no es una página web (http o https).\rRevise la configuración del sistema."));
        return;
    }
    const bool abierta = enlaces.abreDireccion ? enlaces.abreDireccion(url) : QDesktopServices::openUrl(url);
    // A page that passes the test but does not open is only logged; the user gets no message.
    if (!abierta)
        qCWarning(lcComandos).noquote() << "No se abrió la página" << url.toString();
}

void TfrmMain::AbreChatSoporte()
{
    const QString d = dmMain()->Pref.ChatLinea;
    abreDireccionWeb(d.isEmpty() ? ChatSoportePredeterminado : d);
}

void TfrmMain::mnuSwWebGobClick()
{
    const QString d = dmMain()->Pref.EnvCNBVWebPage;
    abreDireccionWeb(d.isEmpty() ? WebGobiernoPredeterminado : d);
}

QString TfrmMain::DameRutaAplicacionExterna(const QString &clave) const
{
    // An unreadable file counts like a missing key: the caller gets the usual path in both cases
    // and needs no error handling of its own.
    try {
        return TIniFile(dmMain()->RutaPravedb).ReadString(kExternos, clave, kRutaKorvelDb);
    } catch (const IniFileError &e) {
        qCWarning(lcComandos).noquote() << e.mensaje();
        return kRutaKorvelDb;
    }
}

bool TfrmMain::EjecutaAplicacionExterna(const QString &ruta)
{
    // The vendor's program works on its list while we wait, as it always did.
    const Procesos::Resultado r = Procesos::iniciaYEspera(ruta, {}, Procesos::Origen::RutaAdministrador);
    if (!r.iniciado)
        qCWarning(lcComandos).noquote() << "Programa externo:" << r.mensaje;
    return r.iniciado;
}

void TfrmMain::ejecutaKorvelDb(const QString &clave, const QString &sinAbrir)
{
    TdmMain *dm = dmMain();
    QString ruta = DameRutaAplicacionExterna(clave);
    // The path is kept in its stored form and converted only to look at the disk;
    // EjecutaAplicacionExterna below receives the stored form.
    if (!QFileInfo::exists(rutas::aLocal(ruta))) {
        advierte(QStringLiteral("No se encontró el programa \"KorvelDb.exe\" de KorvelDb.\rPor favor indique la "
                                "ruta correcta."));
        // The path names a program this computer will run: only an administrator sets it.
        if (dm->NivelEmpActual != 0) {
            advierte(QStringLiteral("Solo una Persona con Nivel Acceso Total puede indicar\rla ruta del programa "
                                    "\"KorvelDb.exe\" de KorvelDb."));
            return;
        }
        // The dialog opens in the folder of the path that failed, the likeliest place to look.
        const QString carpeta = QFileInfo(rutas::aLocal(ruta)).absolutePath();
        const QString elegido = enlaces.dlgBuscExe
                                    ? enlaces.dlgBuscExe(carpeta)
                                    : QFileDialog::getOpenFileName(this, QStringLiteral("Programa de KorvelDb"),
                                                                   carpeta, QStringLiteral("KorvelDb (KorvelDb.exe)"));
        // After a cancel or a file with another name nothing is saved and ruta keeps its old
        // value. The start below is still tried, and its failure is reported with sinAbrir.
        if (!elegido.isEmpty() && QFileInfo(elegido).fileName() == kKorvelDb) {
            // Brought back to the stored form, so the value saved is the same kind that
            // DameRutaAplicacionExterna returns next time.
            ruta = rutas::aGuardada(QFileInfo(elegido).absoluteFilePath());
            dm->GrabaRutaExterna(clave, ruta);
        }
    }
    if (!EjecutaAplicacionExterna(ruta))
        advierte(sinAbrir);
}

void TfrmMain::mnuActKorvelDbClick()
{
    // Updating and searching have separate keys, so a path picked here does not change the one
    // used by mnuBuscKorvelDbClick.
    ejecutaKorvelDb(QStringLiteral("RutaActKorvelDb"),
                    QStringLiteral("No se pudo abrir el programa \"KorvelDb.exe\" de KorvelDb.\rLa Base de Datos no "
                                   "fue actualizada."));
}

void TfrmMain::mnuBuscKorvelDbClick()
{
    ejecutaKorvelDb(QStringLiteral("RutaBuscKorvelDb"),
                    QStringLiteral("No se pudo abrir el programa \"KorvelDb.exe\" de KorvelDb.\rNo podrá realizar "
                                   "búsquedas en la Base de Datos."));
}
