#pragma once
// TfrmAgregaPSR: a name added by hand to the blocked-persons list database, on the SDN/OFAC
// side (mode 1: with the kind of person and the title) or the blocked side (mode 0). The
// checks, the duplicate of the house's blocked rows and the writing are MantListas'.

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TdmMain;

class TfrmAgregaPSR : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAgregaPSR(QWidget *duenio = nullptr);

    // Shows the dialog modally in the mode; the ClavePersona added, or of the person already
    // there under that name, 0 when cancelled.
    int AgregaNombre(int modo);

    void PonModo(int modo);
    void btAgregarClick();
    int clave() const { return FClave; }

    QGroupBox *gbTipo;
    QRadioButton *rbIndividuo, *rbEmpresa, *rbBeneficiario, *rbNoDefinido;
    QLabel *lbNombre, *lbMotivo, *lbTitulo;
    QLineEdit *edNombre, *edMotivo, *edTitulo, *edCiudad, *edPais;
    QPushButton *btAgregar, *btCancelar;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    TdmMain &FDm;
    QButtonGroup *FTipos;
    int FModo = 1;
    int FClave = 0;
};
