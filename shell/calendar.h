#pragma once
// The shared date picker: a month calendar starting on Sunday; a double click on a day or
// "&Aceptar" accepts the date.

#include <QDate>
#include <QDialog>
#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;

class TfrmCalendar : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCalendar(QWidget *owner = nullptr);

    void PonFecha(const QDate &fecha);
    QDate DameFecha() const;

    QCalendarWidget *calSelDia;
    QLabel *pnFecha;
    QPushButton *btPrev, *btSig, *btAceptar, *btCancelar;

private:
    void calSelDiaChange();
};

// The one instance of the run, created on first use.
TfrmCalendar *frmCalendar();
// The shared picker shown modally on `inicial` (today when it is not a date): the date chosen,
// nothing when cancelled.
std::optional<QDate> EligeFecha(const QDate &inicial);
