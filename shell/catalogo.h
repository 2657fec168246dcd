#pragma once
// VentanaCatalogo: the shape every catalogue window of the shell shares, in place of the old
// table-bound forms. A grid over the catalogue (a paged model, never the whole table), a
// navigator, "Nue&vo", "&Grabar", "Borrar", "&Cerrar" and an optional search box; edit
// controls bound to the row's fields. "&Grabar" stores without a question; leaving a changed
// row or closing the window asks "Hizo cambios, ¿desea actualizarlos?" first (No discards).
// A store or a delete runs in one transaction with whatever the window writes beside the
// row, and the journal lines of every row it stored or deleted are written once it committed.

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/nextnumber.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

// A refusal of a store: the warning shown (none when empty), and whether the row's changes go
// with it.
class RechazoCatalogo : public std::runtime_error
{
public:
    explicit RechazoCatalogo(const QString &texto, bool descarta = false)
        : std::runtime_error(texto.toStdString()), m_texto(texto), m_descarta(descarta)
    {
    }
    const QString &texto() const { return m_texto; }
    bool descarta() const { return m_descarta; }

private:
    QString m_texto;
    bool m_descarta;
};

// Runs a listing through the data module's main report component with the named values, which
// are cleared afterwards; the pages go to `archivoPdf` instead of the preview when it is set.
// `componente` names another of the data module's report components (the charts' one).
bool ImprimeListadoMain(const QString &reporte, const QString &titulo, const QList<QPair<QString, QVariant>> &valores,
                        const QString &sql, const QVariantList &parametros, const QString &archivoPdf,
                        const QString &componente = QStringLiteral("rptMain"));

class VentanaCatalogo : public QWidget
{
    Q_OBJECT
public:
    struct Configuracion
    {
        QString tabla;           // in the database `base`
        QString titulo;          // the window's caption
        QStringList columnas;    // fields of the grid
        QStringList encabezados; // their headings
        QString indice;          // the grid's order; empty: the primary key
        db::Filter filtro;       // the rows the window shows
        bool conBusqueda = true; // "Buscar:" with "B&uscar"
        QString campoClave;      // drawn at the store of a new row; empty: typed by the user
        qint64 primeraClave = 1; // the key of the first row of an empty table
        // Where the key is drawn from when it is not the table's highest plus one; read inside the
        // store's transaction, again after a conflict with another computer.
        std::function<db::NumberDraw(const db::Database &)> sorteo;
        // Adds lookup and calculated fields to the dataset before it opens.
        std::function<void(db::Dataset &)> prepara;
        // The table's database: the main one, or this computer's own (db::names::Local).
        QString base = db::names::Main;
        // Stores and deletes of its rows are written to the change journal.
        bool conBitacora = true;
        // The fields beside the grid instead of under it: a form too tall to fit under it.
        bool camposAlLado = false;
    };

    explicit VentanaCatalogo(const Configuracion &config, QWidget *parent = nullptr);
    ~VentanaCatalogo() override;

    db::Dataset &tabla() { return *m_tabla; }
    db::DatasetModel &modelo() { return *m_modelo; }
    const Configuracion &configuracion() const { return m_config; }
    bool editando() const;

    // The buttons' steps, callable from tests as from the buttons.
    void Nuevo();
    // Stores the row being edited; `pregunta` asks the save question first. True when the
    // row is no longer being edited (stored, or its changes discarded).
    bool Graba(bool pregunta);
    void Borra();
    void Busca();
    // Moves to the grid row (the save question first when the row was changed).
    bool IrAFila(int fila);
    int filaActual() const;
    // A change made by the program to a bound control (not typed): puts the row in edit.
    void marcaCambio();
    // Positions the dataset (and the grid) on the first row of the window whose field holds
    // the value; `prefijo` matches the beginning of a text, ignoring letter case.
    bool localiza(const QString &campo, const QVariant &valor, bool prefijo = false);
    // Shows the rows that pass `filtro` instead of those shown (a row being edited is dropped).
    void Filtra(const db::Filter &filtro);

    // The listings go to this PDF file instead of the preview when it is set.
    QString archivoPdf;

    QTableView *grid = nullptr;
    QPushButton *btNuevo = nullptr, *btGrabar = nullptr, *btBorrar = nullptr, *btCerrar = nullptr;
    QPushButton *btBuscar = nullptr;
    QLineEdit *edBuscar = nullptr;
    QLabel *lbBuscar = nullptr; // "Buscar:", or what the window searches by
    QWidget *navegador = nullptr;

protected:
    // ---- what each window adds to the shared steps ----
    // Defaults of a new row (the dataset is inserting).
    virtual void nuevoRegistro() {}
    // Inside the store's transaction, the row's edited values written: checks (a
    // RechazoCatalogo refuses), derived fields, rows written beside it.
    virtual void antesDeGrabar(bool /*nuevo*/) {}
    // After the store committed.
    virtual void despuesDeGrabar(bool /*nuevo*/) {}
    // After a store refused by antesDeGrabar, its warning shown.
    virtual void despuesDeRechazo() {}
    // The refusal of any change to the current stored row (a warning), empty when it may be
    // changed. Asked before the save question; the changes go with the refusal.
    virtual QString rechazoModificacion() { return {}; }
    // The refusal of deleting the current row (a warning), empty when it may go.
    virtual QString rechazoBorrado() { return {}; }
    // The delete's question; empty when the dataset's own delete handler asks it.
    virtual QString preguntaBorrado() = 0;
    // Inside the delete's transaction, before the row goes.
    virtual void antesDeBorrar() {}
    virtual void despuesDeBorrar() {}
    // The search of the text typed; true when found (the dataset on the row).
    virtual bool buscaTexto(const QString &) { return false; }
    virtual void alEncontrar() {}
    // Enabled, read-only and shown states of the edit controls for the current row.
    virtual void estadoCampos() {}

    // What leaving a changed row (or closing the window) does with its changes: ask the save
    // question, store them without one, or drop them without a word.
    enum class SalidaDeFila { Pregunta, Graba, Descarta };
    virtual SalidaDeFila salidaDeFila() const { return SalidaDeFila::Pregunta; }

    // ---- bindings of edit controls to fields ----
    enum class Formato { Texto, Entero, Numero, Fecha };
    void enlaza(QLineEdit *editor, const QString &campo, Formato formato = Formato::Texto, int decimales = 4);
    void enlaza(QCheckBox *casilla, const QString &campo);
    // The list's entries carry the field's value as their data.
    void enlaza(QComboBox *lista, const QString &campo);
    // Shows the current row in the bound controls.
    void muestraRegistro();
    // The row's value as the control holds it now.
    QVariant valorEditado(const QString &campo) const;

    // Enter moves through these, then to "&Grabar" (or "&Cerrar").
    void ordenEnter(const QList<QWidget *> &controles) { m_ordenEnter = controles; }

    // ---- helpers of the steps ----
    // A row of another table (its primary key), to be journalled as stored (0) or deleted (1)
    // once the transaction in progress commits; read now, so a deleted row still has values.
    void anotaBitacora(const QString &tabla, const QVariantList &clave, int operacion);
    void muestraAdvertencia(const QString &texto);
    // The search of the catalogues: a whole number as `campoClave`, else (or when that fails)
    // the first row whose `campoNombre` begins with the text, ignoring case. Not found: the
    // warning `inicioNumero` (or `inicioNombre`) + text + "\r" + "no se encuentra en el catálogo.".
    bool buscaClaveONombre(const QString &texto, const QString &campoClave, const QString &campoNombre,
                           const QString &inicioNumero, const QString &inicioNombre);
    // The company text of the listings: the trade name of the active company, else its name.
    static QString textoEmpresa();
    // The first row of `tabla` that passes `filtro`, in its key order; nothing when none does.
    static std::unique_ptr<db::Dataset> primeraFila(const QString &tabla, const db::Filter &filtro);
    // The refusal of a delete while an operation, open or processed, uses the row.
    static std::unique_ptr<db::Dataset> operacionQueUsa(const QString &campo, const QVariant &valor);
    static QString nombreTipo(const QString &tipo, bool conDosPuntos);
    // Runs a listing through the data module's main report component with the named values,
    // which are cleared afterwards.
    bool imprimeListado(const QString &reporte, const QString &titulo, const QList<QPair<QString, QVariant>> &valores,
                        const QString &sql, const QVariantList &parametros = {});

    QFormLayout *campos = nullptr;  // where the edit controls go
    QHBoxLayout *botones = nullptr; // the button row, for extra buttons
    QVBoxLayout *principal = nullptr;

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    struct Enlace
    {
        QString campo;
        std::function<void(const QVariant &)> muestra;
        std::function<QVariant()> valor;
    };
    struct Pendiente
    {
        std::unique_ptr<db::Dataset> fila;
        int operacion;
    };

    void creaControles();
    void aplicaNivel();
    void alCambiarFila();
    void sincronizaGrid();
    void escribeBitacora();
    void cancela();
    void editaSiHaceFalta();

    Configuracion m_config;
    std::unique_ptr<db::Dataset> m_tabla;
    std::unique_ptr<db::DatasetModel> m_modelo;
    std::vector<Enlace> m_enlaces;
    std::vector<Pendiente> m_bitacora;
    QList<QWidget *> m_ordenEnter;
    bool m_mostrando = false;
    bool m_moviendo = false;
    int m_fila = -1; // the grid row the dataset stands on
};
