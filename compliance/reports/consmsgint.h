#pragma once
// TfrmConsMsgInt: the compliance officer reads the anonymous messages of a month (every
// company's) and prints those of the active company ("MsgsInt.Rpt").

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDate>
#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class TdmMain;

class TfrmConsMsgInt : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmConsMsgInt(QWidget *duenio = nullptr);
    ~TfrmConsMsgInt() override;

    void PonHoy(const QDate &hoy) { FHoy = hoy; }
    void FormShow();
    // The month box's index for today with the setting PeriodoReporteInusuales.
    int DamePeriodoActual() const;
    void FiltraPeriodo();
    void btImprimirClick();
    QDate PrimerDia() const;
    QDate UltimoDia() const;
    db::DatasetModel *modelo() const { return FModelo.get(); }
    QString archivoPdf;

    QComboBox *cbPerMens;
    QSpinBox *spYearMens;
    QTableView *grdMensajes;
    QLabel *lbNumero, *lbFecha;
    QPlainTextEdit *mmMensaje;
    QPushButton *btImprimir, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void alCambiarRenglon();

    TdmMain &FDm;
    QDate FHoy;
    bool FMostrada = false;
    std::unique_ptr<db::Dataset> FMensajes;
    std::unique_ptr<db::DatasetModel> FModelo;
};
