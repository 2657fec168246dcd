#pragma once
// TfrmClientes: the customer file of the active company ("Usuarios y Proveedores"), to capture a
// new customer, change one or only look at one. The window holds the record being captured and
// hands it to GrabaCliente to save; the sub-record, relation and compliance windows it opens
// live in this folder or are reached through the hooks below, which the program fills.

#include "core/consultas.h"
#include "customers/grabacliente.h"

#include <QColor>
#include <QDialog>
#include <QMap>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmClientes : public QDialog
{
    Q_OBJECT

public:
    // What the customer folder cannot open itself; an empty hook leaves its button disabled.
    struct Enlaces
    {
        // The related-persons report of the key, kind 2 partners, 3 officers, 4 beneficial owners.
        std::function<void(const QString &clave, int tipo)> reporteRelacionados;
    };
    static Enlaces &enlaces();

    explicit TfrmClientes(QWidget *owner = nullptr);
    ~TfrmClientes() override;

    // Shows the file modally: new, edit or view mode (both false) at the strictness level.
    // On return `clave` and `ident` are the saved or found customer's, or the company's whose
    // representative was captured. `registrarCentral` is accepted and not used.
    static void AbreUsuario(QString &clave, QString &ident, bool nuevo, bool editar, bool registrarCentral, int nivel,
                            QWidget *owner = nullptr);
    // The entry steps without showing the window (AbreUsuario shows it then).
    void Prepara(const QString &clave, bool nuevo, bool editar, int nivel);
    // The caller's answer after the window closed.
    void Respuesta(QString &clave, QString &ident) const;

    // The window's size for a work area: true to maximize (the area is at most 1280 × 768),
    // else the size that shows the content.
    static bool Maximiza(const QSize &area);

    const GrabaCliente::Registro &Registro() const { return m_registro; }
    const GrabaCliente::EstadoFicha &Estado() const { return m_estado; }
    bool EnInsercion() const { return m_insertando; }

    // The layout by person type at the strictness level, and its marks of required data.
    void AjustaTipoPersona(bool personaMoral, const QString &nombreRiesgo);
    // The sub-record buttons' guard: false after its warning.
    bool PuedeAgregar(const QString &que);
    // After a sub-record window reports a change: the save runs again on the record.
    void RegrabaUsuario();
    // The postal-code help: the settlements of a complete code; false when none.
    bool LlenaColoniasCP(const QString &codigoPostal);

    // ---- the controls, named as the form names them ----
    QTabWidget *pgDatos;
    QWidget *tsBasicos, *tsAdicionales, *tsPerfil, *tsSocios;
    QCheckBox *chkEmpresa, *chkFideicomiso;
    QLabel *lbEmpresa, *lbFideicomiso, *lbNombre, *lbApPaterno, *lbApMaterno, *lbGenero, *lbDomicilio, *lbNumExt,
        *lbNumInt, *lbColonia, *lbCP, *lbMunicipio, *lbFecNac, *lbRFC, *lbTel, *lbEMail, *lbIdent, *lbFecVencId,
        *lbClaveORegistro, *lbNota, *lbCURP, *lbObjetoSocial, *lbCapitalSocial, *lbClaveUnica, *lbGblPersonId,
        *lbNacionalidad, *lbTextoSector;
    QLineEdit *edNombre, *edApPaterno, *edApMaterno, *edDomicilio, *edNumExt, *edNumInt, *edCP, *edColonia,
        *edMunicipio, *edFecNac, *edRFC, *edTel, *edEMail, *edClaveORegistro, *edIdent, *edFecVencId, *edCURP, *edFIEL,
        *edObservaciones, *edNombAdmon, *edApPatAdmon, *edApMatAdmon, *edCapitalSocial, *edFecActExp;
    QPlainTextEdit *mmObjetoSocial;
    QComboBox *cbGenero, *cbCiudad, *cbSector, *cbNacion, *cbPaisNac, *cbEstadoNac, *cbTipoId, *cbGrupo, *cbRiesgo,
        *cbCPsMunics;
    QPushButton *btCiudad, *btSector, *btNacion, *btPaisNac, *btEstadoNac, *btTipoId, *btGrupo, *btSetColCp,
        *btSelectCP, *btBuscCP;
    QPushButton *btMasTel, *btMasDom, *btMasAct, *btMasIdent;
    QGroupBox *gbAdmon, *gbColonias, *pnPropReal;
    QTableView *grPropReal, *grSocios, *grEstructura;
    QPushButton *btInfoPropReal, *btDeclaracionPR, *btInfoSocios, *btInfoCargos, *btRepSocios, *btRepCargos;
    QPushButton *btPerfilInicial, *btImprEvidencia, *btImprPerfiles, *btGrafica;
    QLabel *lbComentRiesgo, *lbUsuarioPerfil, *lbFechaAlta, *lbFecUltAct, *lbSectorPerfil, *lbSectorRiesgo;
    // Where the prints of the risk tab go instead of the preview (tests and exports).
    QString FArchivoPdf;
    QLabel *lbPuntaje, *lbMatriz, *lbListas;
    QTableView *grPerfiles;
    QPushButton *btActualiza, *btRelacionar, *btImprCred, *btImprCedula, *btBoletinar, *btInusual, *btCerrar;
    QLabel *lbFoto;
    QPushButton *btTomarFoto, *btEscaner, *btImagenes;

public slots:
    void btActualizaClick();
    void btCerrarClick();
    void chkEmpresaClick();
    void btSelectCPClick();
    void btBuscCPClick();
    void btRelacionarClick();
    void btPerfilInicialClick();
    void btBoletinarClick();
    void btImprEvidenciaClick();
    void btImprPerfilesClick();
    void btInusualClick();
    void btGraficaClick();
    void btTomarFotoClick();
    void btEscanerClick();
    void btImagenesClick();
    void btImprCredClick();
    void btImprCedulaClick();
    void PosicionaUsuario();   // message 1033
    void NuevoRepresentante(); // message 1039

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // ---- the form, by section ----
    void creaDatosBasicos();
    void creaDomicilio(QWidget *pagina, class QGridLayout *g, int &fila);
    void creaDatosAdicionales();
    void creaPerfil();
    void creaSocios();
    void creaBotones();
    void creaNavegacion();
    void creaResaltado();
    void conectaEntradas();
    void llenaCatalogos();
    void ajustaTamano();
    void ponNivelesAcceso();

    // ---- the record and the controls ----
    void nuevoRegistro();
    void cargaRegistro(const QString &clave);
    void muestraRegistro();
    void leeEntradas();
    void entraEnEdicion();
    void aplicaResultado(const GrabaCliente::Resultado &r);
    void enfoca(GrabaCliente::Pestana pestana, const QString &foco);
    // The beneficial owners, partners and officers of the key into their grids, and the states
    // of the buttons that follow their row counts.
    void abreRelaciones();
    // qPerfiles and the risk matrix's texts of the customer shown.
    void abrePerfiles();
    // The tab's labels of the stored customer: name, dates, activity and the risk level's remarks.
    void muestraDatosPerfil();
    void muestraComentRiesgo();
    // The photo frame: the customer's first picture, else the default photo of the images folder.
    void muestraFoto();
    bool guardaFotos(const QString &sinUsuario, const QString &editando, const QString &publicoGeneral);
    bool guardaImpresion(const QString &sinUsuario, const QString &publicoGeneral);
    // The photo row at position 1 with the name, the customer stamped, the frame shown again.
    void grabaFoto(const QString &nombre);
    // The list screening's result, each time the risk tab is entered.
    void entraPerfil();
    // The list screening of the customer shown; true when it appears, with the reason.
    bool evaluaListas(QString &motivo);
    void subregistro(const QString &que, const std::function<bool()> &abre);
    bool guardadoParaAccion(const QString &sinUsuario, const std::function<QString()> &publicoGeneral);
    QString nombreRiesgo() const;
    bool visibleYHabilitado(const QWidget *w) const;
    // Leaving a date edit: a typed date must be a date (the expiry also not past); false after
    // the warning, the focus then stays.
    bool dejaFecha(QLineEdit *edit);

    GrabaCliente::Registro m_registro;
    GrabaCliente::EstadoFicha m_estado;
    GrabaCliente::Grabacion m_grabacion;
    std::unique_ptr<db::Dataset> m_tabla; // tCliente of the active company
    bool m_insertando = false;
    bool m_mostrando = false; // the controls are being filled from the record
    bool m_sinLimpiarColonias = false;
    QMap<QObject *, std::function<void()>> m_enter; // Enter in a control: where the focus goes
    struct Resaltado
    {
        QLabel *etiqueta = nullptr;
        QColor entra;
        std::function<QColor()> sale;
    };
    QMap<QObject *, Resaltado> m_resaltado; // a field's caption, highlighted while it has the focus
    struct Grid
    {
        Consultas::ConsultaPtr consulta;
        db::DatasetModel *modelo = nullptr;
    };
    Grid m_propReal, m_socios, m_estructura;
    // The id of the grid's current row (0 when none), and the row of an id made current.
    int idActual(Grid &g, QTableView *vista, const QString &campo);
    void muestraId(Grid &g, QTableView *vista, const QString &campo, int id);
};
