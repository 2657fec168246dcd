#pragma once
// What the monthly close of the customers' accounts and its reversal show alike: the last
// closed month and the customers with an account, with the month each one shows, and the
// one button that runs the process.

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

struct Preferencias;

class VentanaCierreClientes : public QDialog
{
    Q_OBJECT
public:
    // `porCliente`: each customer shows its own last closed month; otherwise every row shows the
    // label's month.
    VentanaCierreClientes(const QString &nombre, const QString &titulo, const QString &boton, bool porCliente,
                          QWidget *parent);
    // Another monthly close: its last closed day in the settings, and the rows its grid lists,
    // made once the label exists (a row may show the label's month, MesUltCierre()).
    struct Lista
    {
        std::unique_ptr<db::Dataset> datos;
        QStringList campos, titulos;
    };
    VentanaCierreClientes(const QString &nombre, const QString &titulo, const QString &boton,
                          QDate Preferencias::*ultimo, const std::function<Lista(VentanaCierreClientes &)> &lista,
                          QWidget *parent);
    ~VentanaCierreClientes() override;

    // The label's month, for the rows that show it.
    QString MesUltCierre() const;

    // The label and the grid as the setting and the customers stand now.
    void Muestra();

    QLabel *lbMesUltCierre;
    QTableView *grid;
    QPushButton *btProceso, *btCerrar;

protected:
    // Runs the close or its reversal under the progress window, which `proceso` feeds; a
    // database or settings failure is shown and gives false.
    bool ejecuta(const std::function<void(const std::function<void(const QString &)> &avance)> &proceso);
    // The process ran: "El Proceso terminó correctamente." and the window closes.
    void termina();

private:
    void creaControles(const QString &nombre, const QString &titulo, const QString &boton);
    void ponLista(Lista lista);

    std::unique_ptr<db::Dataset> m_clientes;
    db::DatasetModel *m_modelo = nullptr;
    QStringList m_campos, m_titulos;
    QDate Preferencias::*m_ultimo;
};
