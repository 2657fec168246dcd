#pragma once
// TfrmExportGen: the day's per-currency totals to "Totales.csv" in the text folder. The totals
// and the file are the day close's (TdmMain::GeneraTotalesDivisas); the window picks the day and
// tells the result.

#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class TdmMain;

class TfrmExportGen : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExportGen(QWidget *duenio = nullptr);

    // Today in the date box; the menu item then shows the window modally.
    void ExportaTotalesDia();
    // "&Exportar": the routine's result, or nothing when the date could not be read.
    std::optional<int> btExportClick();
    void btFechaClick();

    void PonHoy(const QDate &hoy) { FHoy = hoy; }
    // The date picker; the shared one by default.
    std::function<std::optional<QDate>(const QDate &)> pideFecha;

    QLineEdit *edFecha;
    QPushButton *btFecha, *btExport, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    TdmMain &FDm;
    QDate FHoy;
    bool FMostrada = false;
};
