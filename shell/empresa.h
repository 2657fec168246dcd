#pragma once
// TfrmEmpresa: the one row of tEmpresa, the exchange house's fiscal and branch data. It makes
// the row the installation's active company, records the system data and the seal start
// when the company is first registered, and deletes the company, or only its operations,
// each in one transaction.

#include "shell/catalogo.h"

#include <QDate>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmEmpresa : public VentanaCatalogo
{
    Q_OBJECT
public:
    explicit TfrmEmpresa(QWidget *parent = nullptr);

    void btNuevaClick();
    void btBorrarClick();
    void BorraOperaciones();
    void btPredeterminarClick();

    // The city catalogue, modal, once the program has one; empty: the user is told it has not.
    std::function<void()> abreCiudades;
    // The new start date of "Borrar Operaciones"; empty: the date-capture dialog.
    std::function<bool(QDate &fecha)> pideFechaInicio;

    QLineEdit *edNumEmp, *edEmpresa, *edDireccion1, *edNumExt, *edNumInt, *edDireccion2, *edMunicipio, *edCodigoPostal,
        *edRFC, *edTel, *edRegistroCC, *edFechaRegistro, *edFecIniOps, *edEMailOficial, *edLinkAvisoPriv,
        *edNomComercial, *edDomSuc1, *edNExtSuc, *edNIntSuc, *edDomSuc2, *edMunicSuc, *edCodPostSuc;
    QComboBox *cbCiudad, *cbCiudSuc;
    QLabel *lbEdoPais, *lbEdoPaisSuc, *lbRFC, *txUltCierre;
    QGroupBox *gbDiasSemNo, *gbSucursal;
    QCheckBox *chDia[7];
    QPushButton *btBorraOps, *btPredeterminar, *btCiudades, *btCiudadesSuc;
    QToolButton *btFecIniOps, *btFechaRegistro, *btAvisoPriv;

protected:
    void nuevoRegistro() override;
    void antesDeGrabar(bool nuevo) override;
    void despuesDeGrabar(bool nuevo) override;
    QString preguntaBorrado() override;
    void estadoCampos() override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool hayEmpresa() const;
    bool esActiva() const;
    QString mascaraDias() const;
    void btCiudadesClick(QComboBox *lista);
    void llenaCiudades();
    void muestraEdoPais();
    void eligeFecha(QLineEdit *campo);
    // Moves the date to the next working day of the mask, telling the user; the date kept.
    QDate fechaLaborable(const QDate &fecha, const QString &diasSemNo);
    void agregaPublicoEnGeneral(int numEmp);
    void grabaSistema();
    bool predetermina();
    void ponMarquesina();
    // Clears the close settings and the folio cache after operations are gone.
    void limpiaControl();

    QString m_nombre; // the legal name read when the window was shown
};
