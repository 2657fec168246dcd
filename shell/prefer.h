#pragma once
// TfrmPrefer: the installation-wide preferences of the shared settings file (section Control
// of Pravedb.zel). It shows the values the program holds, checks what was typed, writes the
// keys in one go and tells every computer to read them again.

#include <QDialog>
#include <QString>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

class TfrmPrefer : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPrefer(QWidget *parent = nullptr);

    // Shows the window modally: mode 1 on the invoicing page, any other on "General".
    void MuestraPreferencias(int modo);
    // Fills the window from the values in memory and turns to the page of the mode, without
    // showing it.
    void PreparaVentana(int modo);
    // "&Aceptar": true when every key was written and the notice sent (the window then closes).
    bool GrabaPreferencias();
    // "&Probar Conexión".
    void btProbarClick();

    // The branch-file picker (start path, mode, mask), giving the chosen path or an empty
    // text; empty: the system's file dialog.
    std::function<QString(const QString &inicio, int modo, const QString &mascara)> pideArchivo;
    // The picture picker of the images folder (filter list "text|mask|text|mask"), giving
    // the name under that folder beginning with "\" or an empty text; empty: the system's
    // file dialog inside the images folder.
    std::function<QString(const QString &filtro)> seleccionaImagen;

    QTabWidget *pcPrefer;
    QWidget *tsGeneral, *tsCajeros, *tsBaseCentral, *tsFactElect, *tsFondo;
    // General
    QLineEdit *edLeyenda, *edDiasPlazo, *edPausaPrn, *edPausaShowRpt, *edNombRFC, *edNombIVA, *edIVA;
    QCheckBox *chShowCorte, *chCorteDefinitivo, *chShwPosDesglosada, *chCkSeFeRev;
    // Shown, filled and written only where the house exchanges cheques.
    QGroupBox *gbCambioCheques;
    QComboBox *cbDivisaDoctoDefault; // the kinds of cheque, with their number as item data
    QLineEdit *edComisCambCheqDefault;
    // Cajeros
    QLineEdit *edTimeRetCompra;
    QCheckBox *chAutorReImp, *chRepsVerCajero, *chRepsVerCajUts, *chExisVerCajero, *chPermCajeroCierre, *chImpCapComp,
        *chImpCapVent, *chShowListaCV, *chShowVentanaCambio, *chShowRecepCambCV, *chIncluirCajeroCV, *chSwDesglose,
        *chCajTCamb, *chExigeDesgl, *chExigeDocto, *chExigDesDoc, *chAutorResCanc, *chAutorESCaj;
    QGroupBox *rgPermCambCj;
    QRadioButton *rbPermCambCj[3];
    // Base Central
    QCheckBox *chUseSQL, *chSQLReen;
    QLineEdit *edSQLServerName, *edSQLDBName, *edSQLReenTim;
    QPushButton *btProbar;
    // Facturación Electrónica
    QLabel *pnArchivoCertifDig, *pnKeyCertifDig, *pnLogoCFDI, *lbNotaPAC;
    QPushButton *btArchivoCertifDig, *btKeyCertifDig, *btLogoCFDI, *btQuitarLogo;
    QLineEdit *edPassCert, *edeMailCFDI, *edUsrPAC, *edCvePAC;
    QCheckBox *chCFDIUsarPAC, *chCajaCFDI;
    // Fondo
    QLabel *imgFondo;
    QPushButton *btFondo;

    QPushButton *btAceptar, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void muestraValores();
    void estadoDependientes();
    // Refuses the save: the warning, then the page and the field.
    bool rechaza(const QString &texto, QWidget *pagina, QWidget *campo);
    // An integer of at least `minimo` in the field; otherwise the refusal with one text or the other.
    bool enteroDesde(QLineEdit *campo, int minimo, int &valor, const QString &noNumerico, const QString &menor,
                     QWidget *pagina);
    void eligeArchivo(QLabel *panel, const QString &mascara);
    QString eligeImagen(const QString &filtro);
    void btFondoClick();

    QButtonGroup *m_permCambCj;
    QString m_imgFondo;        // the wallpaper chosen in the window
    QWidget *m_foco = nullptr; // where the focus goes when the window shows
};
