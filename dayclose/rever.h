#pragma once
// TfrmRevertir: "Revertir Ultimo Cierre", the window that shows the last close of the active
// company and reverts it (ReversionCierre) with its wait window.

#include <QDate>
#include <QDialog>

class QLabel;
class QPushButton;

class TfrmRevertir : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRevertir(QWidget *parent = nullptr);

    void FormShow();
    void btReverClick();
    void btCerrarClick();
    void AplicaFiltros();
    bool EnProceso() const { return FEnProceso; }

    QLabel *pnFecCierre;
    QPushButton *btRever, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    // Closing asks FormCloseQuery first.
    void reject() override;

private:
    bool FormCloseQuery();
    QDate FFecha;
    bool FEnProceso = false;
};
