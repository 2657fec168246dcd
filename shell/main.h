#pragma once
// TfrmMain: the main window. Its start-up (run on its first private message: base tables,
// splash, login, menus, key hook, notices), its furniture (status bar, rates ticker,
// company marquee, wallpaper, central-link label), its one-second status timer and re-send
// timer, the application-wide key hook and its private messages. The menus and tool bars are
// built from the command table (shell/comandos.h); the windows behind them register here.

#include <QDateTime>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QUrl;
class TfrmSplash;
class TfrmWait;
namespace comandos {
struct Comando;
}

class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    // The private messages of the window (WM_USER + n in the system's numbering).
    enum Mensaje : int {
        WM_PideCotizaciones = 0x402,
        WM_IniciaSistema = 0x405,
        WM_AbreVentanaTrabajo = 0x406,
        WM_PideEmpresa = 0x40D,
        WM_ActualizaListasCierre = 0x411,
        WM_AbreListaPEPs = 0x412,
        WM_AvisosInicio = 0x41E,
    };

    // Working windows opened by message 0x406, by their code.
    enum Ventana : int {
        vCompra = 1,
        vVenta = 2,
        vEntSal = 3,
        vDotsRets = 4,
        vOrdenes = 6,
        vServicios = 7,
        vEmpenos = 9,
        vCyACtas = 10,
        vPagEmpe = 11,
        vVtaArts = 12,
        vGastos = 13,
    };

    // What the window asks of routines and windows built elsewhere. app/ fills these at
    // start-up; an empty one does what its line says.
    struct Enlaces
    {
        // The data module's routines, unless a test puts its own in their place.
        std::function<QString()> nombreComputadora;                            // empty: LeeNombreComputadora
        std::function<void(bool refrescar, QString &texto)> textoCotizaciones; // empty: ArmaTextoCotizaciones
        std::function<void()> revisaAvisos;                                    // empty: RevisaAvisos
        std::function<void()> actualizaDatosSistema;                           // empty: ActualizaDatosSistema
        std::function<bool()> actualizaTipoCambioOficial;                      // empty: DescargaTipoCambioOficial
        std::function<bool(const QDate &dia)> hayCotizOficial;                 // empty: DameCotizOficial
        std::function<bool()> reenviaPendientes;                               // empty: ReenviaPendientes
        // Common dialogs, unless a test puts its own in their place: the red notice of a
        // failed re-send (empty: TfrmConfirma); the message window shown while a long step
        // runs, an empty text closing it (empty: TfrmMensaje).
        std::function<void(const QString &titulo, const QString &texto)> avisoControlInterno;
        std::function<void(const QString &texto)> mensajeEspera;
        // What the key hook and the start-up run, unless a test puts its own in their place;
        // empty: the command of that name (mnuSetCotiz, btPosicion, mnuRptExistAll).
        std::function<void()> setCotizaciones;
        std::function<void()> posicion;
        std::function<void()> existenciasGenerales;
        // Routines of later subsystems; each does nothing when empty.
        std::function<void()> actualizaListasCierre; // message 0x411
        std::function<void()> abreListaPEPs;         // message 0x412
        std::function<void()> avisaAlertasPendientes;
        std::function<void()> avisaVencimientos;
        std::function<void()> actualizaPaises;                           // TfrmActPaises, modal
        std::function<void(const QString &archivo)> actualizaDiasNoCNBV; // TfrmActDiasNoCNBV
        std::function<void()> muestraAcercaDe;                           // empty: TfrmAbout, modal
        std::function<void()> muestraCreditos;                           // empty: TfrmCreditos, modal
        // Started when the window is destroyed: the restart and the updater (flags of the
        // data module). Empty: nothing is started.
        std::function<void()> programasAlSalir;
        // Milliseconds of a steady clock; the timers and the waits in seconds read it.
        // Empty: a QElapsedTimer started with the window.
        std::function<qint64()> reloj;
        // Today's date and time for the status panel and the start-up; empty: the system's.
        std::function<QDateTime()> ahora;
        // The dialogs of the window's own commands, unless a test answers them: the ticker's
        // font dialog `ftdCotiz` (nothing: cancelled; empty: QFontDialog), the open dialog for
        // outside programs `dlgBuscExe` (the file chosen, empty when cancelled; empty:
        // QFileDialog) and the opening of a web page (empty: QDesktopServices).
        std::function<std::optional<QFont>(const QFont &actual)> ftdCotiz;
        std::function<QString(const QString &carpeta)> dlgBuscExe;
        std::function<bool(const QUrl &direccion)> abreDireccion;
        // The customer list goes to this PDF file instead of its preview when it is set.
        QString archivoPdfReportes;
    };
    Enlaces enlaces;

    // The numeric pad's divide key as the key hook sees it (the main keyboard's "/" is another).
    static constexpr int TeclaDivide = 0x01FFFF2F;

    explicit TfrmMain(QWidget *parent = nullptr);

    // Seconds of the splash's countdown at start-up; 0 shows no splash.
    int SegundosSplash = 3;
    // Tavrin.INI Control/PrintDirect, read at show time: receipts straight to the port.
    int PrintDirect = 1;

    ~TfrmMain() override;

    // Posts one of the private messages to the window: it runs when the event loop next
    // gets to it, after what is queued already.
    void PostMensaje(int codigo, int wparam = 0);

    // ---- what other windows call ----
    void HabilitaMenus(bool habilitar);
    void MuestraEmpresa(const QString &texto);
    void MuestraUsuario();
    void MuestraEstadoBDCentral(const QString &texto);
    static int DameVersion(QString &version);
    void PonImagenFondo();
    void PonFuenteBarra();
    void MuestraHint(const QString &hint);
    void PonTextoCotizaciones(const QString &texto);
    void AplicaPreferencias(); // menus and re-send timer after the preferences changed

    // Waits in seconds: PonSegundos(0) starts one, DameSegundos() gives the whole seconds
    // since, measured on the clock (no counter that wraps).
    void PonSegundos(int segundos);
    int DameSegundos() const;
    void PonRegresoACompra(bool armar);
    bool DameRegresoACompra() const { return m_regresoACompra; }
    void PonSegInactivo(int segundos) { m_segInactivo = static_cast<quint16>(segundos); }
    int DameSegInactivo() const { return m_segInactivo; }
    void ReenviaABDCentral();
    bool HayVentanaExclusiva() const;
    // Closes every window the main window owns but the wait window.
    void CierraVentanas();

    // The working windows registered by their code while they exist (the key hook looks at
    // which are visible). A window that is destroyed leaves its place empty by itself.
    void PonVentanaTrabajo(int codigo, QWidget *ventana);
    QWidget *DameVentanaTrabajo(int codigo) const;

    // ---- commands (shell/comandos.cpp) ----
    // How a command's window is made. `crea` builds it, owned by `duenio` (the main window, or
    // nobody for the windows of the application), not shown. `muestra`, when given, is the
    // window's entry routine (with the command's arguments); it shows the window, and waits
    // when the window is modal, in place of the command's own show, and it owns the life of a
    // window the command does not keep (such a routine frees its window itself).
    struct Apertura
    {
        std::function<QWidget *(QWidget *duenio)> crea;
        std::function<void(QWidget *ventana)> muestra;
    };
    // The command checks the rights, runs its guards, keeps or frees the window as its row of
    // the table says; registering enables its menu item and tool button.
    void RegistraVentana(const QString &comando, Apertura apertura);
    void RegistraVentana(const QString &comando, std::function<QWidget *(QWidget *duenio)> crea);
    // A command whose routine makes and shows its own window (an entry routine of another
    // subsystem) or has no window; it runs after the rights test and the guards.
    void RegistraAccion(const QString &comando, std::function<void()> accion);
    bool ComandoDisponible(const QString &comando) const;
    // The commands behind which a window is registered (not a routine of their own).
    QStringList ComandosConVentana() const;
    // Whether the command's window is shown by a method of its own (it runs modally there and
    // the method goes on with it afterwards) rather than by the shell.
    bool VentanaConMuestraPropia(const QString &comando) const;
    // What the command's menu item or button does; a command that is not available does nothing.
    void EjecutaComando(const QString &comando);
    // The kept window of that name (the command's, or the one several commands share), if alive.
    QWidget *VentanaConservada(const QString &nombre) const;

    // Commands the window carries out itself.
    void btFontClick();
    void mnuImprCltesClick();
    void mnuRptOpsDesgClick();
    void mnuZutEnLineaClick();
    void AbreChatSoporte();
    void mnuSwWebGobClick();
    void mnuActKorvelDbClick();
    void mnuBuscKorvelDbClick();
    void mnuBuscActsClick() { EjecutaComando(QStringLiteral("mnuBuscActs")); }
    // The path of an outside program in section External of Pravedb.zel, in its stored form.
    QString DameRutaAplicacionExterna(const QString &clave) const;
    // Starts it and waits for it to end; false when it could not be started.
    bool EjecutaAplicacionExterna(const QString &ruta);
    // The house's default pages when the settings name none.
    static const QString ChatSoportePredeterminado;
    static const QString WebGobiernoPredeterminado;

    // ---- handlers ----
    void IniciaSistema();
    void PideCotizacionesDia();
    void AbreVentanaTrabajo(int codigo);
    void PideEmpresa();
    void MuestraAvisosInicio();
    void ImportaDiasNoCNBV();
    void GeneraDiasNoSigAnio(const QDate &hoy);
    void mnuCambUsClick();
    // The company window, for level 0 only, after the other windows closed.
    void mnuEmpresasClick();
    void tmEstadoTimer();
    void tmReenvioTimer();
    // The key hook: sees every key press of the application once; never consumes it.
    void ProcesaTecla(int tecla, bool conShift);

    // State read by the tests and by other windows.
    bool EmpresaActivaAlIniciar() const { return m_empresaActiva; }
    bool TeclasInstaladas() const { return m_ganchoTeclas; }
    const QString &PalabraTecleada() const { return m_palabra; }
    int ContadorTicks() const { return m_ticks; }
    QString TextoBarra() const;
    QString TextoEmpresa() const;
    bool TieneFondo() const;

    // Components, named as the window's design names them.
    QStatusBar *stbMain;
    QLabel *stbPanel[3];
    QToolBar *tbMain;
    QToolBar *tbLSide;
    QLabel *txEmpresa;
    QWidget *apnCotiz;
    QLabel *txCotizaciones;
    QLabel *txSQLConnec;
    QMdiArea *wpMain;
    QTimer *tmEstado;
    QTimer *tmReenvio;
    QHash<QString, QMenu *> menus;      // the top menus by name (mnuArchivo ...)
    QHash<QString, QAction *> acciones; // menu items and tool buttons by name

    QAction *accion(const QString &nombre) const { return acciones.value(nombre); }
    QMenu *menu(const QString &nombre) const { return menus.value(nombre); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *obj, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void creaMenus();
    void creaBarras();
    void registraPropios();
    void actualizaComando(const QString &comando);
    void abreVentana(const comandos::Comando &c);
    void muestraModal(QWidget *ventana);
    void ejecutaKorvelDb(const QString &clave, const QString &sinAbrir);
    void abreDireccionWeb(const QString &direccion);
    void manejaMensaje(int codigo, int wparam);
    void ciclaTeclaTrabajo(int tecla, bool conShift);
    void abreCodigo(int codigo);
    bool visible(int codigo) const;
    qint64 ms() const;
    QDateTime ahora() const;
    void cierraPorFalla();
    void aplicaFondo();

    bool m_mostrada = false;
    bool m_empresaActiva = false;
    bool m_ganchoTeclas = false;
    bool m_shift = false;
    QString m_palabra;
    int m_ticks = 0;
    bool m_regresoACompra = false;
    quint16 m_segInactivo = 0;
    qint64 m_inicioEspera = 0;
    int m_segundosBase = 0;
    QElapsedTimer m_reloj;
    QPixmap m_fondo;
    bool m_fondoEstirado = false;
    QHash<int, QPointer<QWidget>> m_ventanas;
    QHash<QString, Apertura> m_aperturas;
    QHash<QString, std::function<void()>> m_accionesComando;
    QHash<QString, QPointer<QWidget>> m_conservadas;
    bool m_botonesHabilitados = true;
    bool m_abriendoTrabajo = false;
};

// The one main window of the program, set while it exists; nullptr before and after.
TfrmMain *frmMain();
