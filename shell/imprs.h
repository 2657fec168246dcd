#pragma once
// TfrmImprs: picks one of the printers installed in the system, by name. The list comes from
// the printing system (CUPS) in its own order; tests put a fixed list in its place.

#include <QDialog>
#include <QStringList>
#include <functional>

class QListWidget;
class QPushButton;

class TfrmImprs : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImprs(QWidget *duenio = nullptr);

    // Shows the dialog modally: the chosen printer's name, empty when cancelled.
    static QString SeleccionaImpresora(QWidget *duenio = nullptr);

    // Where the printers' names come from; empty: the printing system's list.
    static void PonFuenteImpresoras(std::function<QStringList()> fuente);
    static QStringList Impresoras();

    void btAceptarClick();

    QListWidget *lbImpresoras;
    QPushButton *btAceptar;
    QPushButton *btCancelar;

    // The name chosen with "Aceptar"; empty otherwise.
    QString Elegida;
};
