#pragma once
// TfrmParamPLD: the compliance officer's parameters: the dollar limits, the rule settings,
// the lists to consult, the alert levels (read-only), the risk matrix and the reminders.
// TfrmAddValMat: the place (city or state) added to the risk matrix. Level 0 only; the
// checks, writes and journal are ParametrosPLD's.

#include "compliance/parametrospld.h"
#include "core/db/datasetmodel.h"

#include <QDialog>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

class TfrmParamPLD : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmParamPLD(QWidget *parent = nullptr);
    ~TfrmParamPLD() override;

    void FormShow();
    // True when the parameters were written.
    bool btAceptaClick();
    void btCerrarClick();
    void chkOpsInuMesClick();
    void chkCreaPInicialClick();
    void chkBuscarQeQClick();
    void chkRecorOpClick();
    void chkRecorExpedientesClick();
    void tMatrizRiesgoAfterScroll();
    void btAddMValorClick();
    void btBorrarClick();
    void btGrabarValorRiesgoClick();
    void HabilitaQeQ(bool habilita);
    // The row of the matrix grid made current.
    void IrAMatriz(int fila);

    QTabWidget *pcParametros;
    QWidget *tsLimites, *tsParametros, *tsInusuales, *tsListas, *tsMatriz, *tsRecordatorios;
    QLineEdit *edLimIdent, *edAlertaIdent, *edConsInu, *edLimRelInu, *edLimMax;
    QCheckBox *chkPedAut, *chkRepDocto, *chkDecEnCed, *chkDeclara, *chkEnvCodAut, *chkDllsXValor, *chkNoBloqs,
        *chkPermOpsBlq;
    QPlainTextEdit *mtxtDeclara;
    QCheckBox *chkOpsInuMes;
    QLabel *lbDiasInu;
    QLineEdit *edDiasInu, *edPorcPIni, *edPorcPromClte;
    QRadioButton *optUnPorc, *optNiveles;
    QCheckBox *chkCreaPInicial;
    QRadioButton *optPerIniIdent, *optPerIniITodas;
    QTableView *grdNiveles;
    QCheckBox *chkBuscarKorvelDb, *chkBuscarQeQ, *chkBuscarSAT;
    QLabel *lbUserQeQ, *lbCveQeQ;
    QLineEdit *edUserQeQ, *edCveQeQ;
    QLineEdit *edPuntRsRef;
    QTableView *grdMatriz;
    QLineEdit *edCodigo;
    QPushButton *btGrabarValorRiesgo, *btAddMValor, *btBorrar;
    QCheckBox *chkRecorOp, *chkRecorExpedientes;
    QLabel *lbPInu, *lbRInu, *lbRPreoc, *lbRecorDocExp, *lbRecorIdent;
    QLineEdit *edPInu, *edRInu, *edRPreoc, *edRecorDocExp, *edRecorIdent;
    QPushButton *btAcepta, *btCerrar;

    db::Dataset *tMatrizRiesgo() { return m_matriz.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void creaLimites();
    void creaParametros();
    void creaInusuales();
    void creaListas();
    void creaMatriz();
    void creaRecordatorios();
    void cargaValores();
    void abreMatriz();
    ParametrosPLD::Captura captura() const;
    QList<QWidget *> ordenEnter() const;

    std::unique_ptr<db::Dataset> m_niveles, m_matriz;
    std::unique_ptr<db::DatasetModel> m_modeloNiveles, m_modeloMatriz;
    bool m_mostrado = false;
};

class TfrmAddValMat : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAddValMat(QWidget *parent = nullptr);
    ~TfrmAddValMat() override;

    void btAgregarClick();
    void btCancelarClick();
    void optCiudadClick();
    void optEstadoClick();

    QRadioButton *optCiudad, *optEstado;
    QTableView *lstCiudades;
    QListWidget *lstEstados;
    QLabel *lbDetalle;
    QLineEdit *edValor;
    QPushButton *btAgregar, *btCancelar;
    // The number of the row added; 0 when none.
    int agregado = 0;

private:
    void muestraDetalle();
    std::unique_ptr<db::Dataset> m_ciudades;
    std::unique_ptr<db::DatasetModel> m_modeloCiudades;
    QList<ParametrosPLD::Estado> m_estados;
};
