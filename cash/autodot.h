#pragma once
// TfrmAutoDot: "Retiro General a Todos los Cajeros", the dialog that runs the general
// withdrawal of the day in favour of the logged-in person and can be stopped while it runs.

#include <QDate>
#include <QDialog>

class QLabel;
class QPushButton;

class TfrmAutoDot : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAutoDot(QWidget *parent = nullptr);

    void btCalculoClick();
    void btCerrarClick();

    // The rows written by the last run.
    int Generadas() const { return FGeneradas; }
    bool EnProceso() const { return FEnProceso; }
    QDate Fecha() const { return FFecha; }
    // Runs between the steps of the process (the events are handled there too); a test stops
    // the process from here.
    std::function<void()> entrePasos;

    QLabel *lbFecha, *lbDestino;
    QPushButton *btCalculo, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QDate FFecha;
    bool FEnProceso = false;
    int FGeneradas = 0;
};
