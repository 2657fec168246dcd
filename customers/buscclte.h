#pragma once
// TfrmBuscClte ("Buscar Usuario o Proveedor"): the one window through which the system picks a
// customer. The caller says which buttons the user gets; the search (BusquedaClientes) finds
// by key, identification, full name, name parts or RFC among the active company's customers
// only, and a search that finds exactly one customer by key or identification at the opening
// hands it back without showing the window. The grid shows the company's customers in
// "ApsNombKey" order, read page by page.
//
// The customer file opens from "Agregar uno Nuevo..." and "Editar o Consultar los Datos..."
// through the hook the program installs (PonArchivoCliente).

#include "customers/busquedaclientes.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmBuscClte : public QDialog
{
    Q_OBJECT

public:
    // The search's results.
    enum Resultado { NoEncontrado = 0, TextoVacio = 1, PorClave = 2, PorNombre = 3 };

    // TfrmClientes.AbreUsuario: the customer file on `clave` (in/out), new or to edit, with the
    // register flag and the data-strictness level.
    using AbreUsuario =
        std::function<void(QWidget *duenio, QString &clave, bool nuevo, bool editar, bool registra, int nivel)>;
    static void PonArchivoCliente(AbreUsuario abre);

    explicit TfrmBuscClte(QWidget *owner = nullptr);
    ~TfrmBuscClte() override;

    void BuscaUsuario(QString &clave, QString &ident, QString &claveId, int &persona, const QString &texto,
                      bool seleccionar, bool nuevo, bool editar, bool borrar, bool registra, int nivel);
    // The same with the person type: 1 persons only, 2 companies only, any other all.
    void BuscaUsuarioTipo(QString &clave, QString &ident, QString &claveId, int &persona, const QString &texto,
                          bool seleccionar, bool nuevo, bool editar, bool borrar, bool registra, int nivel, int tipo);

    // The opening without showing the window: the values stored, the search run in opening
    // mode and, unless it returned, the window prepared as it is shown. The result of the search.
    int Prepara(const QString &clave, const QString &texto, bool seleccionar, bool nuevo, bool editar, bool borrar,
                bool registra, int nivel, int tipo);
    // The search of `texto`; `modo` 1 at the opening, 0 from the window.
    int Busca(const QString &texto, int modo);

    // What the window holds to hand back.
    QString Clave() const { return FClave; }
    QString Ident() const { return FIdent; }
    QString ClaveId() const { return FClaveId; }
    int Persona() const { return FPersona; }
    // The key of the grid's current row; empty on an empty grid.
    QString ClaveActual() const;

    QLineEdit *edBusca;
    QLabel *lbBusca, *imFoto;
    QTableView *grid;
    QPushButton *btBuscar, *btSeleccionar, *btNuevo, *btEditar, *btImprimir, *btInfo, *btBorrar, *btCerrar;

public slots:
    void btBuscarClick();
    void btSeleccionarClick();
    void btNuevoClick();
    void btEditarClick();
    void btImprimirClick();
    void btInfoClick();
    void btBorrarClick();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void changeEvent(QEvent *evento) override;

private:
    void abreTabla();
    // Positions the grid on the company's customer of the key; false when it is not listed.
    bool posiciona(const QString &clave);
    // Takes the customer of the key as the result (the person number as step 7 says).
    bool tomaCliente(const QString &clave, bool registrar);
    void muestraFoto();
    void enfocaTrasAbrir();
    void advierte(const QString &texto);
    QString nombComp(const QString &clave) const;

    std::unique_ptr<db::Dataset> m_tabla;
    db::DatasetModel *m_modelo = nullptr;

    QString FClave, FClaveDada, FIdent, FClaveId;
    int FPersona = -1;
    bool FRegistra = false;
    int FNivel = 0;
    int FTipo = 0;
    int FUltimo = TextoVacio;
};
