#pragma once
// TfrmDetenCont: the forms in which each beneficial owner of a company customer holds its
// control, with remarks. The owners are customers related to the company by the related
// customers window, which adds and removes them; here they are only edited.

#include "customers/subregistrorelacion.h"

#include <array>

class QCheckBox;
class QLabel;
class QPlainTextEdit;

class TfrmDetenCont : public SubregistroRelacion
{
    Q_OBJECT

public:
    explicit TfrmDetenCont(QWidget *owner = nullptr);

    // Shows the company's beneficial owners modally located on `idDetenCont` (when above 0);
    // hands back the IdDetenCont of the row last shown or saved. True when anything was written.
    static bool MuestraPropReales(int &idDetenCont, const QString &claveCliente, const QString &nombreCliente,
                                  QWidget *owner = nullptr);
    bool Muestra(int &idDetenCont, const QString &claveCliente, const QString &nombreCliente);

    const TRCR_PropReal &Registro() const { return FRegistro; }

    QLineEdit *edNombre;
    QCheckBox *chkControl1, *chkControl2, *chkControl3, *chkControl4, *chkControl5;
    // The explanatory text beside each form, bold while its check box has the focus.
    std::array<QLabel *, 5> lbControl;
    QPlainTextEdit *txObs;

public slots:
    // With text in the box: the row of the owner whose key is the id given at opening.
    void btBuscarClick() override;

protected:
    QString tabla() const override { return QStringLiteral("tDetenCont"); }
    QString campoId() const override { return QStringLiteral("IdDetenCont"); }
    bool abreLista(Consultas::ConsultaPtr &lista) override;
    QStringList camposLista() const override;
    QStringList encabezadosLista() const override;
    QString columnaPrincipal() const override { return {}; }
    int camposVisibles() const override { return 6; }
    QString campoLocaliza() const override { return QStringLiteral("IdDetenCont"); }
    QVariant valorCalculado(const QAbstractItemModel *fuente, int fila, int columna) const override;
    int idRegistro() const override { return FRegistro.Relacion.IdIdRelacion; }
    void ponIdRegistro(int id) override { FRegistro.Relacion.IdIdRelacion = id; }
    int cuentaRegistros() const override;
    void vaciaRegistro() override;
    void cargaFila(db::Dataset &fila) override;
    void muestraRegistro() override;
    void leeEntradas() override;
    QList<QWidget *> entradas() const override;
    QWidget *primeraEntrada() const override;
    void aplicaModo() override;
    bool validaCampos() override;
    int idDuplicado() override { return -1; }
    QString mensajeDuplicado() const override { return {}; }
    // Nothing is added here.
    bool inserta() override { return false; }
    bool modifica() override;
    bool reglaBorrado() override { return false; }
    QString confirmacionBorrado() const override { return {}; }
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    std::array<QCheckBox *, 5> controles() const;

    TRCR_PropReal FRegistro;
};
