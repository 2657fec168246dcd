#pragma once
// TfrmDiasNo: the holidays of the current year that the business-day rules skip besides
// the company's non-working weekdays. A date on or before an existing operation cannot be
// added, changed or deleted: the operations already counted on it.

#include "shell/catalogo.h"

#include <QDate>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QGroupBox;

class TfrmDiasNo : public VentanaCatalogo
{
    Q_OBJECT
public:
    explicit TfrmDiasNo(QWidget *parent = nullptr);

    // The shared date picker on the field's date (today when empty); the date chosen goes in.
    void btFechaClick();

    QLineEdit *edFecha, *edDescrpcion;
    QCheckBox *chConservar;
    QPushButton *btFecha;
    QGroupBox *gbDiasSem;
    QList<QCheckBox *> chDias; // Domingo to Sábado

protected:
    void nuevoRegistro() override;
    void antesDeGrabar(bool nuevo) override;
    void despuesDeGrabar(bool nuevo) override;
    QString rechazoBorrado() override;
    QString preguntaBorrado() override;
    void despuesDeBorrar() override;

private:
    // The refusal of a change of `fecha` while operations exist on or after it.
    QString operacionesDesde(const QDate &fecha, const QString &inicio) const;
    void muestraDiasSemana();
};
