#pragma once
// TfrmRelCltes: the customers related to a customer: which persons act for a company, which
// companies a person acts for, and a company's beneficial owners. The customer file edits
// them here; the tills open it in select mode to learn who came on behalf of the customer.
// The rows and their rules are RelacionClientes'; the window shows and asks.

#include "customers/relacionclientes.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace db {
class DatasetModel;
}

class TfrmRelCltes : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmRelCltes(QWidget *owner = nullptr);
    ~TfrmRelCltes() override;

    // Opens the relations of `claveBase` (a company when `esEmpresa`). In select mode a single
    // answer comes back without the window; otherwise the window is shown modally. `relacionado`
    // receives the related key chosen (empty when none), and is left as it was when the
    // relations cannot be counted.
    static void SeleccionaRelacionado(const QString &claveBase, bool esEmpresa, bool seleccion, QString &relacionado,
                                      QWidget *owner = nullptr);

    // The opening's steps up to the window: Responde when the answer is known without it
    // (in Resultado()), Muestra when the window is to be shown, SinCuenta when the count failed.
    enum class Apertura { Responde, Muestra, SinCuenta };
    Apertura Prepara(const QString &claveBase, bool esEmpresa, bool seleccion);
    const QString &Resultado() const { return FResultado; }

    QLabel *lbTipo, *lbBase;
    QTableView *grdRelaciones, *grdCandidatos;
    QLineEdit *edBuscar;
    QPushButton *btBuscar, *btAgregar, *btAgregarPR, *btQuitar, *btSeleccionar, *btCerrar;

public slots:
    void btBuscarClick();
    void btAgregarClick();
    void btAgregarPRClick();
    void btQuitarClick();
    void btSeleccionarClick();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void abreRelaciones();
    void abreCandidatos();
    void agrega(bool propietario);
    // The candidate of the grid's current row; false when the list has none.
    bool candidatoActual(RelacionClientes::Candidato &candidato);
    int filaRelacion() const;
    void advierte(const QString &texto);
    QString cabecera() const;

    QString FClaveBase;
    QString FNombreBase;
    bool FEsEmpresa = false;
    bool FSeleccion = false;
    QString FResultado;
    RelacionClientes::FiltroRelaciones FFiltro;
    std::unique_ptr<db::Dataset> m_relaciones, m_candidatos;
    db::DatasetModel *m_modeloRelaciones = nullptr;
    db::DatasetModel *m_modeloCandidatos = nullptr;
};
