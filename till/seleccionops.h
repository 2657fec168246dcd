#pragma once
// What the two invoicing windows of a day's operations share: the date of the operations, the
// grid of the pending ones and the grid of the chosen ones with the four buttons that move rows
// between them, and the search of a folio. Each window adds its type, its totals and its
// generation.

#include "till/listasfactura.h"

#include <QDate>
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QVBoxLayout;
class TdmMain;
namespace db {
class DatasetModel;
}

class SeleccionOperaciones : public QDialog
{
    Q_OBJECT

public:
    SeleccionOperaciones(TdmMain &dm, const QString &tipo, bool importeRedondeado, QWidget *owner);
    ~SeleccionOperaciones() override;

    QLineEdit *edFecha, *edIrA;
    QToolButton *btFecha;
    QTableView *grdMovtos, *grdSel;
    QPushButton *btAdd, *btAll, *btQuitar, *btQuitAll, *btBuscar, *btImprimir, *btCerrar;
    QLabel *labPendientes, *labSeleccionadas;

    ListasFactura &listas() { return m_listas; }
    // The typed date; invalid when the field does not hold one.
    QDate fecha() const;
    void ponFecha(const QDate &fecha);

    void btAddClick();
    void btAllClick();
    void btQuitarClick();
    void btQuitAllClick();
    void btBuscarClick();
    // Leaving the date: the checks of the field, then the reload; false when refused.
    bool edFechaExit();

protected:
    // The day's rows of the type into the temporary table: 2 when another computer holds it.
    virtual int cargaDia() = 0;
    // After every change of the chosen list.
    virtual void CalculaTotales() = 0;
    // The not-found text of a folio search.
    virtual QString noEncontrado(int folio) const = 0;
    // Where the focus goes when there is nothing to add.
    virtual QWidget *focoSinPendientes() const = 0;

    // The reload of both lists.
    void CargaOperaciones();
    void refrescaGrids();
    void habilitaAcciones(bool habilitadas);
    // Where the window's own controls go, between the date and the grids.
    QVBoxLayout *cuerpo() const { return m_cuerpo; }

    TdmMain &m_dm;
    bool m_masivo = false;

private:
    void abreModelos();

    ListasFactura m_listas;
    std::unique_ptr<db::DatasetModel> m_modeloPend, m_modeloSel;
    QVBoxLayout *m_cuerpo;
};
