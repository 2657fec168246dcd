#pragma once
// TfrmPagares ("Información de Documento"): the data of a document the house bought (number,
// beneficiary, bank, account, due date) and its promissory note. One row per operation: the
// first store gives it its number within the company, later ones edit it; closing without
// "&Grabar" stores nothing. The save also screens the document's bank and number against the
// house's lists, which only warns.

#include "till/documentos.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmPagares : public QDialog
{
    Q_OBJECT
public:
    TfrmPagares(int folio, const QString &tipo, const QString &claveCliente, QWidget *duenio = nullptr);

    // The window of operation `tipo`/`folio` of the active company, modal; it frees itself
    // when it closes.
    static void MuestraDocumento(int folio, const QString &tipo, const QString &claveCliente,
                                 QWidget *duenio = nullptr);

    // The date picker, starting at the date given; nothing when cancelled. Empty: TfrmCalendar.
    std::function<std::optional<QDate>(const QDate &)> pideFecha;
    // The banks' catalogue, modal. Empty: TfrmCompany.
    std::function<void(QWidget *)> abreBancos;
    // The note goes to this PDF instead of the printer (a try-out).
    QString archivoPdf;

    void btGrabarClick();
    void btImprimeClick();
    void btBancoClick();
    void btCalendarioClick();

    const Documentos::Documento &documento() const { return m_documento; }

    QGroupBox *gbOperacion, *gbCliente, *gbDocumento;
    QLabel *txCantidad, *txDivisa, *txCotizacion, *txImporte, *txConcepto;
    QLabel *txCliente, *txDireccion, *txColonia, *txCiudad, *txTelefono;
    QLineEdit *edNoDocto, *edGirador, *edNoCuenta, *edFechaLimite;
    QComboBox *cbBanco;
    QPushButton *btBanco;
    QToolButton *btCalendario;
    QPushButton *btImprime, *btGrabar, *btCerrar;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    void creaOperacion();
    void creaCliente();
    void creaDocumento();
    void creaBotones();
    void llenaBancos();
    void muestraDocumento();
    // The window's values into the row; false (and the warning shown) for a due date that is
    // not a date.
    bool tomaValores();
    // Stores the row; false when the database refused it (the box was shown).
    bool graba();
    QDate fechaEscrita() const;
    void pasaFoco(QWidget *desde);

    Documentos::Documento m_documento;
};
