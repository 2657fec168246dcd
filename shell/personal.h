#pragma once
// TfrmPersonal: the staff of tEmps, with their access keys and levels. A new person gets his
// first password here, from a user of full access; it is kept only as its salted hash.
// The administrator's row and the row of the person logged in cannot be changed here.

#include "shell/catalogo.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TfrmPersonal : public VentanaCatalogo
{
    Q_OBJECT
public:
    explicit TfrmPersonal(QWidget *parent = nullptr);

    // Creates the window and shows it modally, on the person of `claveEmp` (empty or not
    // found: the first row); it frees itself when it closes.
    static TfrmPersonal *MuestraPersonal(const QString &claveEmp);

    // "&Grabar": the fields are tested in screen order before the row is stored.
    void btGrabarClick();

    QLineEdit *edClaveEmp, *edNombre, *edApellidoPaterno, *edApellidoMaterno, *edPuesto, *edDomicilio, *edColonia,
        *edCP, *edTel, *edFecNac, *edPassword, *edConfirmacion;
    QComboBox *cbNivel, *cbCiudad;
    QLabel *lbEdoPais;

protected:
    void nuevoRegistro() override;
    void antesDeGrabar(bool nuevo) override;
    QString rechazoModificacion() override;
    QString rechazoBorrado() override;
    QString preguntaBorrado() override;
    void estadoCampos() override;

private:
    void llenaListas();
    void muestraEdoPais();
};
