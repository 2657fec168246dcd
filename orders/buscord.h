#pragma once
// TfrmBuscOrd: "Búsqueda de Ordenes de Pago de Envío de Dinero", the order window's search by
// a piece of text: the orders found are listed from this computer's tOrdFound and the one
// chosen is handed back.

#include "orders/busquedaordenes.h"

#include <QDialog>
#include <QPair>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmBuscOrd : public QDialog
{
    Q_OBJECT
public:
    // The window over the orders of `filtro`.
    explicit TfrmBuscOrd(const BusquedaOrdenes::Filtro &filtro, QWidget *parent = nullptr);
    ~TfrmBuscOrd() override;

    // Shows the window on `texto` over the orders of `filtro` (the search runs at once when
    // there is a text); the chosen order's company and code, 0 and "" when none was chosen.
    static QPair<int, QString> BuscaOrden(const QString &texto, const BusquedaOrdenes::Filtro &filtro,
                                          QWidget *padre = nullptr);

    void EjecutaBusqueda();
    void btSeleccionarClick();
    // What the last search found, each order's deciding field.
    const QList<BusquedaOrdenes::Campo> &encontradas() const { return m_campos; }

    QLineEdit *edBusca;
    QPushButton *btBuscar, *btSeleccionar, *btCerrar;
    QTableView *grid;
    db::DatasetModel *modelo = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    BusquedaOrdenes::Filtro m_filtro;
    std::unique_ptr<db::Dataset> m_encontradas;
    QList<BusquedaOrdenes::Campo> m_campos;
    bool m_mostrada = false;
    int m_banco = 0;
    QString m_codigo;
};
