#pragma once
// TfrmExportMsgInt: the compliance officer exports the anonymous messages of a date range
// (every company's) to "MsgInt_<company>_<first>_<last>.csv" in ArchTexto. The lines and the
// writing are MensajesAnonimos'.

#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class TdmMain;

class TfrmExportMsgInt : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExportMsgInt(QWidget *duenio = nullptr);

    void PonHoy(const QDate &hoy) { FHoy = hoy; }
    void FormShow();
    // "&Exportar"; the result of the writing, nothing when a date was refused.
    std::optional<int> Exporta();
    // Both dates, each checked as its box's exit checks it.
    bool LeeFechas(QDate &primero, QDate &ultimo);
    void btFechaIniClick();
    void btFechaFinClick();
    QString archivo() const { return FArchivo; }

    // The date picker; the shared one by default. The folder opener; the desktop's by default.
    std::function<std::optional<QDate>(const QDate &)> pideFecha;
    std::function<void(const QString &)> abreCarpeta;

    QLineEdit *edFechaIni, *edFechaFin;
    QPushButton *btFechaIni, *btFechaFin, *btExport, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    std::optional<QDate> fechaDe(QLineEdit *caja, bool avisa);
    void eligeFecha(QLineEdit *caja);

    TdmMain &FDm;
    QDate FHoy;
    bool FMostrada = false;
    QString FArchivo;
};
