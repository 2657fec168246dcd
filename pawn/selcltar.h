#pragma once
// TfrmSelCltAr: the small modal dialog that asks for a customer and, for the reception of a
// consignor's articles, for the registration date and the delimited file to read. Mode 2 asks
// for the customer only: the till's invoicing windows choose the receiver of a voucher with it.
// What it decides lives in SeleccionCliente; the messages go through the dialog service.

#include "pawn/seleccioncliente.h"

#include <QDate>
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

class TfrmSelCltAr : public QDialog
{
    Q_OBJECT

public:
    enum Modo { Recepcion = 0, SoloCliente = 2 };

    // The customer search (TfrmBuscClte.BuscaUsuario in selection only): the key chosen for the
    // typed text, empty when none. Empty hook: the customers' own search window.
    using BuscaUsuario = std::function<QString(QWidget *duenio, const QString &texto)>;
    static BuscaUsuario &buscaUsuario();

    // Created with the main window as owner; SeleccionaUsuario frees it.
    explicit TfrmSelCltAr(QWidget *owner = nullptr);

    // Shown modally. `clave`: in, the customer preselected in mode 2; out, the accepted one
    // (empty when cancelled). `archivo`: the file chosen (mode 0). `numeroDivisa`: the accepted
    // customer's, 7 when cancelled. `fecha`: in, the proposed date (not a date: today); out, the
    // chosen one. True when accepted.
    bool SeleccionaUsuario(QString &clave, QString &archivo, int modo, int &numeroDivisa, QDate &fecha);

    // The opening without showing the dialog: the mode's caption and rows, the preselected
    // customer (mode 2) or the proposed working day (mode 0).
    void Prepara(const QString &clave, int modo, const QDate &fecha);

    void btBuscarClick();
    void btArchivoClick();
    void btFechaClick();
    // Leaving the date: false when it was refused (told, the focus back on it).
    bool edFechaExit();
    void btAceptarClick();
    void reject() override;

    // What the dialog holds to hand back.
    QString Clave() const { return FClave; }
    QString Archivo() const { return FArchivo; }
    int NumeroDivisa() const { return FNumeroDivisa; }
    QDate Fecha() const { return FFecha; }
    bool Aceptado() const { return FAceptado; }
    // The date the field holds; not a date when it holds none.
    QDate FechaEscrita() const;

    QLineEdit *edBusca, *edFecha;
    QLabel *lbUsuario, *lbFecha, *pnArchivo;
    QToolButton *btFecha;
    QPushButton *btBuscar, *btArchivo, *btAceptar, *btCancelar;
    QWidget *filaFecha, *filaArchivo;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // Positions the customer line on the key within the open customer table; false when the
    // table does not list it.
    bool posiciona(const QString &clave);
    void ponFechaEscrita(const QDate &fecha);

    int FModo = Recepcion;
    // The customer table: open, and whether it leaves the general public out.
    bool FTablaAbierta = false;
    bool FSinPublico = false;
    std::optional<SeleccionCliente::Cliente> FCliente;
    QString FClave, FArchivo;
    QDate FFecha;
    int FNumeroDivisa = SeleccionCliente::kSinDivisa;
    bool FAceptado = false;
    bool FSalidaPendiente = false; // the check of leaving the date is queued
};
