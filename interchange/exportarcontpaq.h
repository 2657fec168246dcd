#pragma once
// TfrmExportarContPaq: the journal entries of every working day of a range, one after another in
// one text file in the policy-import layout of ContPaq, numbered from 1 within each month. Each
// day's lines come from Polizas' rule; the file is put in place only when the last day of the
// range was written, so an export that stops leaves none.

#include "interchange/polizas.h"

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

class QLayout;
class QLineEdit;
class QPushButton;
namespace RangoPolizas {

// The range windows' dates: "Fecha Inicial:" on the first day of this month and "Fecha Final:"
// on today, each with its calendar button.
QLayout *CreaFechas(QWidget *padre, QLineEdit *&ini, QPushButton *&calIni, QLineEdit *&fin, QPushButton *&calFin);

} // namespace RangoPolizas

class TfrmExportarContPaq : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExportarContPaq(QWidget *duenio = nullptr);

    // "&Exportar": true when the file was written.
    bool btExportarClick();
    // The refusal of the range, empty when every working day of it is closed.
    QString ValidaRango(const QDate &inicial, const QDate &final);
    // The path chosen for the file, or empty (cancelled, refused or not writable: told).
    QString CreaArchivo(const QDate &inicial, const QDate &final);
    // Every day's policy, or nothing when a day gave none (told).
    std::optional<QStringList> GeneraArchivo(const QDate &inicial, const QDate &final);
    void eligeFecha(QLineEdit *caja);

    // The documents folder that stands for the old default; the date picker.
    QString documentos;
    std::function<std::optional<QDate>(const QDate &)> pideFecha;

    QLineEdit *edFecIni, *edFecFin;
    QPushButton *btFecIni, *btFecFin, *btExportar, *btCerrar;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool exporta();
    // The day's header with `numero` and its movement lines.
    void EscribePoliza(QStringList &lineas, const Polizas::Poliza &p, const QDate &dia, int numero);

    TdmMain &FDm;
};
