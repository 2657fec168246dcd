#pragma once
// The frame every sub-record window of a customer's file is built on: the list of the
// customer's rows of one kind over an input group that edits one row at a time, the browse,
// new and edit modes, the prompt for unsaved input, the save and delete sequences and, for the
// principal-row kinds, the principal rule and the change notice. A kind gives its inputs, its
// record and its rules by overriding the hooks below; the relation windows (partners,
// corporate structure, beneficial owners) override the principal hooks away.

#include "core/consultas.h"
#include "customers/reglassubregistro.h"
#include "customers/selectorescatalogo.h"

#include <QDialog>
#include <QList>

class QAbstractItemModel;
class QComboBox;
class QGroupBox;
class QIdentityProxyModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace db {
class DatasetModel;
class Dataset;
} // namespace db

class TfrmSubregistro : public QDialog
{
    Q_OBJECT

public:
    // The grey of a disabled input (red, green and blue 220).
    static constexpr int ColorDeshabilitado = 14474460;

    // Stores the arguments and runs the opening: the list, the access level, the mode rule.
    // The Muestra* routines of the windows call it and then show the window modally.
    void Abre(const QString &valor, const QString &claveCliente, int nivel, const QString &nombreCliente);
    // Whether a save or a delete went through since the window was opened.
    bool Cambio() const { return FCambio; }
    bool EnNuevo() const { return FNuevo; }
    bool EnEdicion() const { return FEdita; }
    bool HayCambiosSinGrabar() const { return FCambioDato; }
    // The row of the list shown, -1 when the list is empty.
    int FilaActual() const;
    void SeleccionaFila(int fila);

    QTableView *grid;
    QLineEdit *edBuscar;
    QPushButton *btBuscar, *btPrimero, *btAnterior, *btSiguiente, *btUltimo;
    QLabel *lbCliente, *lbNombreCliente;
    QGroupBox *gbDatos;
    QPushButton *btNueva, *btEditar, *btActualiza, *btBorrar, *btCerrar;

public slots:
    void btNuevaClick();
    void btEditarClick();
    void btActualizaClick();
    void btBorrarClick();
    // Without text it puts the focus on the box; a kind may locate with it.
    virtual void btBuscarClick();
    // Every change of an input marks unsaved input.
    void CambioDato();

protected:
    explicit TfrmSubregistro(const QString &titulo, QWidget *owner);
    ~TfrmSubregistro() override;

    // ---- the kind's table, list and record ----
    virtual QString tabla() const = 0;
    virtual QString campoId() const = 0;
    virtual bool abreLista(Consultas::ConsultaPtr &lista) = 0;
    // Fields of the list shown, with their headings; a field named in columnaPrincipal()
    // shows "Si" or "No".
    virtual QStringList camposLista() const = 0;
    virtual QStringList encabezadosLista() const = 0;
    virtual QString columnaPrincipal() const { return QStringLiteral("Principal"); }
    // A column the kind computes from the row (the full address); an invalid value leaves the cell.
    virtual QVariant valorCalculado(const QAbstractItemModel *fuente, int fila, int columna) const;
    // The list's fields from this one on are read for the computed columns but not shown.
    virtual int camposVisibles() const { return -1; }
    // The field the list is located on when the window opens (empty: none), and its value
    // (the value given at opening, unless the kind converts it).
    virtual QString campoLocaliza() const { return {}; }
    virtual QVariant valorLocaliza() const { return FValor; }

    virtual int idRegistro() const = 0;
    virtual void ponIdRegistro(int id) = 0;
    virtual bool principal() const = 0;
    virtual void ponPrincipal(bool principal) = 0;
    virtual void vaciaRegistro() = 0;
    // The list's current row into the record.
    virtual void cargaFila(db::Dataset &fila) = 0;
    // The record into the inputs, and the inputs into the record.
    virtual void muestraRegistro() = 0;
    virtual void leeEntradas() = 0;
    virtual QList<QWidget *> entradas() const = 0;
    virtual QWidget *primeraEntrada() const = 0;

    // ---- the kind's rules of the save ----
    // The field checks: false after the warning, with the focus on the field at fault.
    virtual bool validaCampos() = 0;
    // Whether a failed check clears the unsaved-input mark (the relation windows keep it).
    virtual bool limpiaMarcaTrasCampos() const { return true; }
    // The id of another row with the same values, -1 when none.
    virtual int idDuplicado() = 0;
    virtual QString mensajeDuplicado() const = 0;
    enum class TrasDuplicado { Navega, QuitaNuevo, ConservaModo };
    virtual TrasDuplicado trasDuplicado() const { return TrasDuplicado::Navega; }
    // The principal rule and its messages; a relation window answers true.
    virtual bool reglaPrincipal();
    virtual QString mensajeMarcaPrincipal() const = 0;
    virtual QString mensajeRechazoPrincipal() const = 0;
    virtual bool limpiaMarcaTrasPrincipal() const { return true; }
    // A step of the kind between the principal rule and the write; false refuses.
    virtual bool antesDeEscribir() { return true; }
    virtual bool inserta() = 0;
    virtual bool modifica() = 0;
    // A step of the kind once the row is written and committed, while the mode still tells
    // new from edit.
    virtual void trasEscribir(bool /*nuevo*/) {}
    // The principal row into tCliente.
    virtual bool copiaPrincipal() = 0;

    // ---- the kind's rules of the delete ----
    // False after the refusal's warning.
    virtual bool reglaBorrado() = 0;
    virtual QString confirmacionBorrado() const = 0;
    // The delete rule of a kind whose last row never goes: refused for the last row, for any row
    // while none is principal (this one takes the mark at once, through `marca`), and for the
    // principal row; each refusal with its warning.
    bool reglaBorradoConPrincipal(const QString &ultimo, const QString &sinPrincipal, const QString &esPrincipal,
                                  const std::function<bool()> &marca);
    // Removes the working row with what goes with it, in one transaction.
    virtual bool borra();

    // ---- the change notice (the relation windows send none) ----
    virtual bool conAviso() const { return true; }
    virtual const ReglasSubregistro::TextosAviso &textosAviso() const = 0;
    virtual QString textoAviso() const = 0;

    // The mode rule; a kind with more controls extends it.
    virtual void aplicaModo();
    // The catalogue buttons, for the prompt before they open their catalogue.
    bool preguntaCambios();
    // Reopens the list located on the row with that id (the first row without it) and loads it.
    void reabre(int id);
    // Moves the list to the first row whose field holds the value (stays put without one),
    // loads it and goes back to browse.
    // False when no row holds the value (or the unsaved input was kept).
    bool localiza(const QString &campo, const QVariant &valor);
    // The rows of the customer, -1 when they cannot be counted.
    virtual int cuentaRegistros() const;
    void ponColorEntrada(QWidget *entrada, bool habilitada);
    void advierte(const QString &texto);
    void enviaAviso(ReglasSubregistro::Cambio cambio);
    // Puts the group's inputs under the label "Cliente" and hooks Enter on them.
    QVBoxLayout *layoutDatos() const { return m_layoutDatos; }
    void enlazaEntrada(QWidget *entrada);
    // A catalogue list filled from a "SELECT key, text" on the main database, first item chosen.
    static void llenaCombo(QComboBox *lista, const QString &sql, const QString &tabla);
    // Chooses the item of that key; false when it is not there.
    static bool eligeClave(QComboBox *lista, const QString &clave);
    // A catalogue button: the prompt, the catalogue (or the word that it is not available), the
    // list refilled and the record shown again in it.
    void abreCatalogo(const SelectoresCatalogo::Selector &selector, const std::function<void()> &rellena,
                      QWidget *lista);
    // Chooses the item "(" + key + ") " + text; none when it is not there.
    static void eligeEnCombo(QComboBox *lista, const QString &clave, const QString &texto);

    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;

    QString FClaveCliente;
    QString FNombreCliente;
    QString FValor;
    int FNivel = 0;
    QString FAntes, FDespues;
    bool FCambio = false;
    bool FNuevo = false;
    bool FEdita = false;
    bool FCambioDato = false;
    Consultas::ConsultaPtr m_lista;

private:
    void filaCambiada(int fila);
    void cargaActual();
    void conectaModelo();

    QVBoxLayout *m_layoutDatos = nullptr;
    db::DatasetModel *m_modelo = nullptr;
    QIdentityProxyModel *m_vista = nullptr;
    int m_filaMostrada = -1;
    bool m_moviendo = false;
};
