#pragma once
// TfrmRptEmpeClte: "Relación de Empeños por Cliente", the tickets of a period of every customer
// or of one, with their payments; the checks and the report are RelacionEmpenos's.

#include "cash/peticiones.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmRptEmpeClte : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRptEmpeClte(QWidget *parent = nullptr);

    // The customer search the program installs: the key chosen for the text typed, empty when none.
    static std::function<QString(QWidget *duenio, const QString &texto)> &buscaUsuario();

    // True when the report ran.
    bool btImprimirClick();
    void btClientesClick();
    // Shows a customer as the one the report is for.
    void ponCliente(const QString &clave);

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();
    // The pages go to this PDF instead of the preview (tests).
    QString archivoPdf;

    QLineEdit *edFecIni, *edFecFin, *edBuscaUsuario;
    QPushButton *btFecIni, *btFecFin, *btClientes, *btImprimir, *btCerrar;
    QRadioButton *rbTodos, *rbUno;
    QLabel *lbUsuario;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void habilitaUsuario();
    bool validaFecha(QLineEdit *ed, bool inicial, QDate &fecha);

    QString m_cliente;
};
