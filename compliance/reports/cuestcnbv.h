#pragma once
// TfrmRepCuestCNBV: the statistics the supervisor asks about a date range: the range's
// purchases and sales loaded currency by currency, the officer types the current rates of each
// traded currency, and "CuestCnbv.Rpt" prints. The rules live in EstadisticaCNBV.

#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>

#include "compliance/reports/estadisticacnbv.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class TdmMain;

class TfrmRepCuestCNBV : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRepCuestCNBV(QWidget *duenio = nullptr);
    ~TfrmRepCuestCNBV() override;

    void PonHoy(const QDate &hoy) { FHoy = hoy; }
    void FormShow();
    void btFecIniClick();
    void btFecFinClick();
    void btGetInfoClick();
    // "Mostrar / &Imprimir": true when the report ran.
    bool btImprimirClick();
    // "&Grabar": the row being typed.
    void btActualizaClick();

    // The load of one currency; the data module's by default. The date picker; the shared one
    // by default. The PDF the report goes to instead of the preview (tests).
    EstadisticaCNBV::Carga carga;
    std::function<std::optional<QDate>(const QDate &)> pideFecha;
    QString archivoPdf;
    // The job of the last run.
    ListadosUIF::Trabajo ultimoTrabajo;

    QLineEdit *edFecIni, *edFecFin;
    QPushButton *btFecIni, *btFecFin, *btGetInfo, *btImprimir, *btActualiza, *btCerrar;
    QTableWidget *grdTempCotiz;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    std::optional<QDate> fechaDe(QLineEdit *caja, bool avisa);
    void eligeFecha(QLineEdit *caja);
    void llenaCotizaciones();
    bool grabaRenglon(int renglon);
    void grdTempCotizKeyDown();

    TdmMain &FDm;
    QDate FHoy;
    bool FMostrada = false;
    QList<int> FDivisas; // the currency of each row of the grid
};
