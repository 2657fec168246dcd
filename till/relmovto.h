#pragma once
// The alternate form of payment of a purchase or sale (TfrmRelMovto): the house pays a purchase
// with a withdrawal from one of its cheque accounts, or a sale is paid with a deposit into one,
// recorded as a complementary operation row ("E" for a purchase, "I" for a sale) linked to the
// operation; and the recorded one cancelled. The complementary row and the operation's link are
// written in one transaction: the caller's post of the link runs inside the one begun here.

#include "till/validacompra.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class TdmMain;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The link the caller writes into the operation, inside the transaction of the change:
// `resultado` 1 a row was generated (its folio, type and form), -1 the recorded one was
// cancelled (folio -1, texts empty).
using LigaFormaPago = std::function<void(int resultado, int folio, const QString &tipo, const QString &forma)>;

class FormaPago
{
public:
    // `modo` 0 purchase, 1 sale.
    FormaPago(TdmMain &dm, const QString &tipo, int folio, int modo);

    // Reads the operation of the active company and the company's cheque accounts; false when
    // the operation is not there.
    bool lee();

    struct Cuenta
    {
        QString numCuenta;
        qint64 divisa = 0;
        QString texto; // "(" NumCuenta ") " Nombre
    };
    const QList<Cuenta> &cuentas() const { return m_cuentas; }
    // A form of payment is recorded (FolioCompl above 0).
    bool registrada() const { return m_folioCompl > 0; }
    // What the panel "Pago registrado" reads; empty for a form it does not know.
    QString textoRegistrado();

    // The "B" row on account `numCuenta`, its folio drawn inside the transaction, and the
    // caller's link: the folio. Throws (nothing written) when a post fails.
    int generaCheque(const QString &numCuenta, const LigaFormaPago &liga);
    // The reason, typed by a supervisor or given with a supervisor's authorization; nothing
    // (told why) otherwise.
    std::optional<QString> motivoCancelacion(const PreguntasCaja &preguntas);
    // The recorded row (and a customer-account entry of it) cancelled with `motivo`, and the
    // caller's link cleared. A row not found is skipped.
    void cancela(const QString &motivo, const LigaFormaPago &liga);

private:
    TdmMain &m_dm;
    QString m_tipo;
    int m_folio;
    int m_modo;
    QList<Cuenta> m_cuentas;
    int m_folioCompl = 0;
    QString m_tipoCompl, m_formaCompl;
};

class TfrmRelMovto : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRelMovto(QWidget *owner = nullptr);

    // Shows the window modally on operation `tipo`/`folio`: 1 a complementary row was generated,
    // -1 the recorded one was cancelled, 0 nothing changed. `liga` writes the operation's link.
    int RegistraFormaPago(const QString &tipo, int folio, int modo, const LigaFormaPago &liga,
                          const PreguntasCaja &preguntas = PreguntasCaja::delPrograma());

    void btGenerarClick();
    void btCancelarClick();

    QGroupBox *gbOperacion, *gbFormaPago;
    QLabel *txFolio, *txDivisa, *txCantidad, *txCotizacion, *txImporte, *pnRegistrado;
    QRadioButton *rbEfectivo, *rbCheque;
    QComboBox *cbCuenta;
    QPushButton *btGenerar, *btCancelar, *btCerrar;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // The height of what is shown: the payment group or the panel of the recorded one.
    void ajustaAltura();

    std::unique_ptr<FormaPago> m_forma;
    LigaFormaPago m_liga;
    PreguntasCaja m_preguntas;
    int m_resultado = 0;
};
