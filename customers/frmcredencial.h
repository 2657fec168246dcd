#pragma once
// TfrmCredencial ("Diseño de Credencial") edits the credential sheet's layout; TfrmIdPos
// ("Posición Credencial") asks the cell of the sheet for the next credential. Their checks
// and the saving are Credencial's.

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmCredencial : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCredencial(QWidget *owner = nullptr);

    QLineEdit *edMargSup, *edMargLat, *edExtrHorz, *edExtrVert, *edIdAlto, *edIdAncho, *edNumHorz, *edNumVert;
    QCheckBox *chIncAut;
    QPushButton *btAceptar, *btCerrar;

    void btAceptarClick();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QList<QLineEdit *> cajas() const;
};

class TfrmIdPos : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmIdPos(QWidget *owner = nullptr);

    // Shows the dialog modally with the offered position; the chosen one, 0 when cancelled.
    static int PidePosicion(int ofrecida, QWidget *owner = nullptr);
    // Fills the box and draws the sheet's cells, the offered one in bold.
    void Prepara(int ofrecida);
    int Resultado() const { return FResultado; }

    QLineEdit *edPosicion;
    QWidget *pnHoja;
    QPushButton *btImprimir, *btCancelar;

    void btImprimirClick();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    int FResultado = 0;
};
