#pragma once
// TfrmDotsRets: a transfer of cash to a cashier or a withdrawal from one, saved and printed in
// one action, reprinted on request and cancelled with a reason. Its rows change the cashiers'
// balances only, never the house's stock, and go neither to the drawer nor to the central
// database.

#include "cash/peticiones.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

class TfrmDotsRets : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmDotsRets(QWidget *parent = nullptr);
    ~TfrmDotsRets() override;

    void btNuevoClick();
    void btImprimeClick();
    void btCancelarClick();
    void btBuscarClick();
    void btCambUsuarioClick();
    void optTraspAEmpClick();
    void optRetAEmpClick();
    void btFechaClick();
    // Leaving the date: a day not worked becomes the next working day.
    void edFechaExit();

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();

    bool esNuevo() const { return FNuevo; }
    QString TextoEstado() const;
    QPair<QString, int> seleccion() const;
    bool irA(const QString &tipo, int folio);
    void refresca();

    QLabel *pnEstado, *txNombreRecibe;
    QComboBox *cbDivisas, *cbEmpRecibe;
    QLineEdit *edCantidad, *edFecha, *edBuscar;
    QRadioButton *optTraspAEmp, *optRetAEmp, *optDotacion, *optRetiro;
    QPushButton *btNuevo, *btImprime, *btCancelar, *btBuscar, *btCambUsuario, *btCerrar, *btFecha;
    QTableView *grid;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void creaControles();
    void abreDatos();
    void AbreTablas();
    void MuestraEstado();
    QString tipoCapturado() const;

    std::unique_ptr<db::Dataset> m_dotsRets;
    std::unique_ptr<db::DatasetModel> m_modelo;
    bool FNuevo = false;
    bool FAbierta = false;
};
