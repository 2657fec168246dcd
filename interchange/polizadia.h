#pragma once
// TfrmPolizaDia: the journal entry of one closed day, shown and printed through "PolDia.Rpt" or
// generated into tPolizas and written as the text file ContPaq imports. The window keeps the
// number, the day and the concept; the lines are Polizas'. The policy number advances, and is
// saved for every computer, only once a policy was printed or its file written.

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "interchange/polizas.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;
class QTableView;

namespace PolizaDia {

// The day's file: the folder of CopyTarget (`documentos` standing for the old default), the
// name "PolDia" + yyyymmdd + "_" + number + ".txt" proposed in a save dialog; the program's and
// the journal's folders refused; the chosen folder kept in CopyTarget. False when cancelled,
// refused or not written (told).
bool ExportaPolizaTxt(TdmMain &dm, const Polizas::Poliza &p, const QDate &dia, int numero, const QString &concepto,
                      const QString &documentos);

} // namespace PolizaDia

class TfrmPolizaDia : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPolizaDia(QWidget *duenio = nullptr);
    ~TfrmPolizaDia() override;

    void FormShow();
    // The number field read (a number that is not whole and above 0 counts as 1) and the lines
    // of the key (company, day, number) deleted, so the grid shows only what is generated next.
    void LimpiaPoliza();
    // "Mostrar / &Imprimir" and "&Exportar a ContPaq(tm)...": true when the policy was printed or
    // its file written.
    bool btImprimirClick();
    bool btExportarClick();
    bool ImprimePoliza(const QDate &dia);
    bool GeneraPoliza(const QDate &dia);
    void eligeFecha();

    QString CtaContCaja;
    // Tests: the pages to this PDF instead of the preview; the date picker; the documents folder
    // that stands for the old default.
    QString archivoPdf;
    std::function<std::optional<QDate>(const QDate &)> pideFecha;
    QString documentos;

    QLineEdit *edNumPoliza, *edFecha, *edConcepto;
    QPushButton *btFecha, *btImprimir, *btExportar, *btCerrar;
    QTableView *grdPoliza;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // The two checks of both buttons: a non-working day replaced by the next working one (asked),
    // then a day not closed yet refused. The day to work on, or nothing.
    std::optional<QDate> checaDia(bool imprimir);
    Polizas::Clave clave(const QDate &dia) const;
    void muestraLineas(const QDate &dia);
    void avanzaNumero();

    TdmMain &FDm;
    bool FMostrada = false;
    std::unique_ptr<db::Dataset> FLineas;
    std::unique_ptr<db::DatasetModel> FModelo;
};
