#pragma once
// TfrmSetCotiz: "Establecer Cotizaciones", the buy and sell rates the tills propose for each
// currency and, once a day, the official dollar rate the central bank publishes for the day
// before the business date. The rules live in CotizacionesDia, which the tests drive directly.

#include "core/db/dataset.h"

#include <QDate>
#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The rates of the day without widgets: the currencies whose rates are set here, the dollar
// row, and the official rate of the publication date.
class CotizacionesDia
{
public:
    CotizacionesDia();

    // Opens both tables and reads the official rate; false when no currency can be set here.
    bool abre();
    void cierra();

    db::Dataset &divisas() { return *m_divisas; }
    db::Dataset &dolar() { return *m_dolar; }
    QDate fechaPublicacion() const { return m_publicacion; }
    QDate fechaNegocio() const { return m_negocio; }
    double cotizOficial() const { return m_oficial; }
    int filasOficial() const { return m_filas; }
    bool puedeRegistrar() const { return m_puedeRegistrar; }
    QString textoInformacion() const;

    // Moves to the currency, posting a pending change of the one before.
    void eligeDivisa(qint64 numero);
    // Posts the currencies table when it is being edited; a database error only beeps and
    // leaves the row in edit. Every post sends the notice and writes the journal line.
    void posteaDivisas();
    // "&Grabar" with the typed official rate. False when the text is not a number (nothing
    // is saved then).
    bool graba(const QString &textoOficial);
    // True when currency 1 has an official rate, so the window may close.
    bool puedeCerrar();
    // Reads the official rate of the publication date again.
    void leeOficial();

private:
    std::unique_ptr<db::Dataset> m_divisas, m_dolar;
    QDate m_publicacion, m_negocio;
    double m_oficial = 0;
    int m_filas = 0;
    bool m_puedeRegistrar = false;
};

class TfrmSetCotiz : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSetCotiz(QWidget *parent = nullptr);
    ~TfrmSetCotiz() override;

    // Shows the window modally; it frees itself when it closes.
    void MuestraCotizaciones();

    CotizacionesDia cotizaciones;

    QComboBox *cbDivisa;
    QLineEdit *edCompra, *edVenta, *edOficial;
    QLabel *lbAdvertencia, *lbInformacion;
    QPushButton *btGrabar, *btGrabarCerrar, *btCerrar;

    // False when there was no currency to set (a warning was shown).
    bool Abre();
    void btGrabarClick();
    void btCerrarClick();
    // Leaving the official rate edit; false when its text is not a number.
    bool edOficialExit();

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void muestraDivisa();
    void pasaEdicion();
    void muestraOficial();
    bool m_cerrando = false;
};
