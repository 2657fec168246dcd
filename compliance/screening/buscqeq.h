#pragma once
// TfrmBuscQeQ: the direct search of a person or a company in the PEP web service. Each search
// replaces the user's rows of tTempQeQ with the full-weight matches and the grid shows them;
// the rows are deleted again when the window closes.

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class TfrmBuscQeQ : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBuscQeQ(QWidget *owner = nullptr);
    ~TfrmBuscQeQ() override;

    // Shown modally, in person mode.
    void MuestraBusqueda();

    void chkEsEmpresaClick();
    void btBuscarClick();
    void btNuevaClick();

    QCheckBox *chkEsEmpresa;
    QLabel *lbNombre, *lbPaterno, *lbMaterno, *lbRFC, *lbCoincidencias;
    QLineEdit *edNombre, *edPaterno, *edMaterno, *edRFC, *edCURP, *edFecNac;
    QPushButton *btBuscar, *btNueva, *btCerrar;
    QTableView *grdResultados;
    QWidget *navegador;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int resultado) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void creaCampos();
    void creaRejilla();
    void creaBotones();
    void modoPersona();
    void limpiaCampos();
    // Deletes the user's rows (a failure is shown) and shows the table again.
    void borraResultados();
    void abreResultados();
    void ponColumnas();

    std::unique_ptr<db::Dataset> m_resultados;
    std::unique_ptr<db::DatasetModel> m_modelo;
    bool m_ajustada = false;
};
