#pragma once
// TfrmRepECClte: "Estados de Cuenta de Usuarios con Cargos y/o Abonos", the statements of the
// customers' current accounts of one customer, of one group or of every customer with an
// account, for a period.

#include "cash/estadosclientes.h"
#include "cash/peticiones.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmRepECClte : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRepECClte(QWidget *parent = nullptr);

    // The customer search the program installs, in pure selection mode: the key chosen, empty
    // when none.
    static std::function<QString(QWidget *duenio, const QString &texto)> &buscaUsuario();

    void btImprimirClick();
    void btBuscarUsuarioClick();
    // What the window's choices ask for.
    EstadosClientes::Eleccion eleccion() const;

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();
    // The report goes to this PDF file instead of its preview when it is set.
    QString archivoPdf;

    QLineEdit *edFechaIni, *edFechaFin, *edBuscar;
    QPushButton *btFechaIni, *btFechaFin, *btBuscarUsuario, *btImprimir, *btCerrar;
    QRadioButton *optTodos, *optGrupo, *optUno;
    QComboBox *cbGrupo;
    QLabel *lbCliente;
    QCheckBox *chDetalle, *chAdeudo, *chAFavor, *chCero;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void eligeOpcion();
    bool validaFecha(QLineEdit *ed, const QString &cual);
    void ponCliente(const QString &clave);

    QString FClaveCliente;
};
