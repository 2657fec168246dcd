#pragma once
// VentanaReporteClientes: what the related-persons, identifications and files report windows
// share: the choice of all customers or one (the list, the search box and "&Buscar Usuario..."),
// the Enter order and the checks of "Mostrar / &Imprimir". Each window says what it prints.

#include <QWidget>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class VentanaReporteClientes : public QWidget
{
    Q_OBJECT
public:
    explicit VentanaReporteClientes(QWidget *parent = nullptr);
    ~VentanaReporteClientes() override;

    // Opens the customer list: every customer of the active company but the general public,
    // companies only when asked. A database error is shown and leaves the list empty.
    void abreLista(bool soloEmpresas);
    // "&Buscar Usuario...".
    void btBuscarClick();
    // "Mostrar / &Imprimir": the checks, then imprime() with the chosen key (empty for all).
    void btImprimirClick();
    // The current row's key, empty when the list has none.
    QString claveActual() const;
    // Moves the list to the key; false when it is not offered.
    bool muestraCliente(const QString &clave);
    int filasOfrecidas() const;

    // The customer search in select mode, with the text and the person type (2 companies only,
    // 0 all): the chosen key, empty when none. The search window by default.
    std::function<QString(const QString &texto, int persona)> buscaCliente;
    // Where the pages go instead of the report component's output (tests).
    QString archivoPdf;

    QTableView *grid;
    QRadioButton *rbTodos, *rbUsuario;
    QLineEdit *edBuscar;
    QPushButton *btBuscar, *btImprimir, *btCerrar;

protected:
    // The refusal for the general public chosen, in the window's own words.
    virtual QString rechazoPublico() const = 0;
    virtual void imprime(const QString &clave) = 0;
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    // The company as the main window shows it.
    static QString textoEmpresa();
    // `mostrar` 1: shown modally for the choice; 0: printed at once for all customers and closed.
    void muestraOImprime(int mostrar);

    bool m_soloEmpresas = false;

private:
    void eleccionCambio();
    std::unique_ptr<db::Dataset> m_clientes;
    db::DatasetModel *m_modelo = nullptr;
};
