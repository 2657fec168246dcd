#pragma once
// TfrmPaseHist: the empty history database of one month made in the data folder's
// "DbMensuales" from its template. The copy is Respaldo's.

#include <QDate>
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TdmMain;

class TfrmPaseHist : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPaseHist(QWidget *duenio = nullptr);

    void PonHoy(const QDate &hoy) { FHoy = hoy; }
    void FormShow();
    // "&Copiar": true when the month's database was made.
    bool btCopiarClick();
    QString archivo() const;

    std::function<void(int)> espera;

    QComboBox *cbMes;
    QSpinBox *edAnio;
    QLabel *lbArchivo;
    QPushButton *btCopiar, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TdmMain &FDm;
    QDate FHoy;
    bool FMostrada = false;
};
