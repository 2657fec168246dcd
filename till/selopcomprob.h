#pragma once
// The CFDI of a day's purchases or sales (TfrmSelOpComprob): the operations no voucher covers
// yet are chosen, handed over to the CFDI generator with the issuer's and the receiver's data,
// and the stamped files mailed. The generator writes the register row and marks the operations.

#include "till/entregafactura.h"
#include "till/seleccionops.h"

class QLabel;
class QRadioButton;

class TfrmSelOpComprob : public SeleccionOperaciones
{
    Q_OBJECT

public:
    explicit TfrmSelOpComprob(QWidget *owner = nullptr);

    QRadioButton *optCompra, *optVenta;
    QLabel *txTotImp;

    // The opening checks; false (told) when the window cannot be used.
    bool ValidaDatosCFDI();
    // True when the mail was NOT sent.
    bool EnviaCFDIPorCorreo(const QString &correos, const QString &archivoBase, bool timbrado, const QString &concepto,
                            const QString &receptor);

    int numero() const { return m_numero; }
    double total() const { return m_total; }

protected:
    void showEvent(QShowEvent *event) override;
    int cargaDia() override;
    void CalculaTotales() override;
    QString noEncontrado(int folio) const override;
    QWidget *focoSinPendientes() override;
    void genera() override;

private:
    void FormShow();
    QString tipo() const;
    // The concept rows of the work table and the concept lines of the voucher; false (told) when
    // a row could not be written.
    bool GrabaConceptosTemporales(const QList<QVariantMap> &filas, QList<EntregaFactura::ConceptoCFDI> &conceptos);
    // Steps of the hand-over under the claim: false when it stopped before the generator ran.
    bool LlenaDatosCFDI(const db::Database &bd, const EntregaFactura::RCR_DatosCFDI &datos);

    int m_numero = 0;
    int m_primero = -1, m_ultimo = -1;
    double m_total = 0;
    bool m_mostrada = false;
};
