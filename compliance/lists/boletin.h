#pragma once
// TfrmBoletin: the house's own black list of persons and documents (tBoletin), which the
// screening looks a person up in by name, RFC, identification and bank document. A document
// number and its bank go together; names, RFCs and reasons are kept in capitals.

#include "shell/catalogo.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmBoletin : public VentanaCatalogo
{
    Q_OBJECT
public:
    explicit TfrmBoletin(QWidget *parent = nullptr);

    void btImprimirClick();
    void btBancosClick();
    // A click on a column's title: sorts by its index (name, RFC, identification, document).
    void OrdenaPorColumna(int columna);

    QLineEdit *edNombre, *edRFC, *edIdent, *edNoDocto, *edMotivo;
    QComboBox *cbBanco;
    QLabel *lbRFC;
    QPushButton *btBancos, *btImprimir;
    QWidget *btCancelar;

protected:
    void antesDeGrabar(bool nuevo) override;
    void despuesDeGrabar(bool nuevo) override;
    QString preguntaBorrado() override;
    bool buscaTexto(const QString &texto) override;
    void alEncontrar() override;
    void showEvent(QShowEvent *event) override;

private:
    void creaCampos();
    void llenaBancos();
    void ponTitulos();
    QString m_etiquetaRFC;
    int m_columnaOrden = 0;
};
