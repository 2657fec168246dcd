#pragma once
// TfrmExportOps: the purchases and sales of a date range in one of ten layouts. The window keeps
// the layout, the dates, the Order Express key and the target; the gathering and the files are
// ExportaOperaciones'.

#include "interchange/exportaoperaciones.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TdmMain;

class TfrmExportOps : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExportOps(QWidget *duenio = nullptr);

    void PonHoy(const QDate &hoy) { FHoy = hoy; }
    void FormShow();
    void ArmaNombreArchivo();
    void btSelecClick();
    // "&Exportar": true when a file was written.
    bool btExportClick();
    void eligeFecha(QLineEdit *caja);
    // The layout of the selected option (the own layout when none is).
    int formato() const;
    void AvisaErrorArchivo();
    void AvisaSinOperaciones();

    QString carpeta() const { return FCarpeta; }
    QString nombre() const { return FNombre; }

    // The documents folder that stands for the old default; the system's by default.
    QString documentos;
    // The date picker; the shared one by default. The folder opener; the desktop's by default.
    std::function<std::optional<QDate>(const QDate &)> pideFecha;
    std::function<void(const QString &)> abreCarpeta;

    QRadioButton *optPropio, *optCNBV, *optForOrvex, *optOrder, *optGrantT, *optIRSUsa, *optBoliviaDia, *optBoliviaMes,
        *optTalcen, *optEBR;
    QLineEdit *edFecIni, *edFecFin, *edClaveOrder;
    QLabel *lbClaveOrder, *lbDestino;
    QPushButton *btFecIni, *btFecFin, *btSelec, *btExport, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QRadioButton *opcion(int formato) const;
    void opcionCambio();
    std::optional<QDate> fechaDe(QLineEdit *caja, bool avisa);
    ExportaOperaciones::Periodo periodo();
    void avisoControl(const QString &texto);

    TdmMain &FDm;
    QDate FHoy;
    bool FMostrada = false;
    ExportaOperaciones::Empresa FEmpresa;
    QString FClaveOrder; // as read, to store it at close only when changed
    QString FCarpeta, FNombre;
};
