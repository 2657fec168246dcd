#pragma once
// TfrmEnvInfo: a day of the active company handed to another site of the company, by mail or
// copied into a folder. The window checks the day and asks; the package is PaqueteDia's.

#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class TdmMain;

class TfrmEnvInfo : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEnvInfo(QWidget *duenio = nullptr);

    void FormShow();
    // Checks the day in the field and fills tEnvioInfo; true when the package may go out.
    // `copia` words the messages "Copiar", else "Enviar".
    bool PreparaInformacion(bool copia);
    void btEnviarClick();
    void btCopiarClick();
    void btSelecClick();
    void btFechaClick();

    QString carpeta() const { return FCarpeta; }
    QString referencia() const { return FReferencia; }

    // The documents folder that stands for the old default; the system's by default.
    QString documentos;
    // The date picker; the shared one by default.
    std::function<std::optional<QDate>(const QDate &)> pideFecha;

    QLineEdit *edFecha;
    QPushButton *btFecha, *btSelec, *btCopiar, *btEnviar, *btCerrar;
    QLabel *lbDestino;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void leeCarpeta();
    void muestraDestino();

    TdmMain &FDm;
    bool FMostrada = false;
    QString FCarpeta;
    QString FReferencia;
};
