#pragma once
// TfrmSocios: the partners or shareholders of a company customer, each a person or a company
// with the capital and share it holds.

#include "customers/subregistropersona.h"

class QCheckBox;
class QLabel;

class TfrmSocios : public SubregistroPersona
{
    Q_OBJECT

public:
    explicit TfrmSocios(QWidget *owner = nullptr);

    // Shows the customer's partners modally located on the partner `idSocio` (when above 0);
    // hands back the partner id of the row last shown or saved. True when anything was written.
    static bool MuestraSocios(int &idSocio, const QString &claveCliente, const QString &nombreCliente,
                              QWidget *owner = nullptr);

    const TRCR_Socio &Registro() const { return FRegistro; }

    QCheckBox *chkPM;
    QLabel *lbNombre, *lbApPater, *lbApMater, *lbCURP;
    QLineEdit *edRFC, *edCURP, *edCapital, *edPorcentaje;
    QPlainTextEdit *txObs;

public slots:
    // A company has no surnames and no CURP.
    void chkPMClick();

protected:
    TRCR_Relaciones &relacion() override { return FRegistro.Relacion; }
    bool esMoral() const override;
    QString rfc() const override { return FRegistro.RFC; }
    bool validaDetalle() override;
    bool abreLista(Consultas::ConsultaPtr &lista) override;
    QStringList camposLista() const override;
    QStringList encabezadosLista() const override;
    int camposVisibles() const override { return 3; }
    QString campoLocaliza() const override { return QStringLiteral("IdSocio"); }
    QVariant valorCalculado(const QAbstractItemModel *fuente, int fila, int columna) const override;
    void vaciaRegistro() override;
    void cargaFila(db::Dataset &fila) override;
    void muestraRegistro() override;
    void leeEntradas() override;
    QList<QWidget *> entradas() const override;
    QWidget *primeraEntrada() const override;
    void aplicaModo() override;
    bool inserta() override;
    bool modifica() override;
    bool borra() override;

private:
    void ponEmpresa(bool empresa);

    TRCR_Socio FRegistro;
};
