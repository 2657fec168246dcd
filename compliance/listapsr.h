#pragma once
// TfrmListaPSR: the SDN/OFAC side of the blocked-persons list database searched, printed and
// kept by hand: names added through TfrmAgregaPSR, the house's rows deleted. TfrmListaUsrBloq
// (listausrbloq.h) is the same window on the blocked-persons side.

#include "compliance/lists/mantlistas.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDialog>
#include <functional>
#include <memory>

class CriteriosLista;
class QLabel;
class QPushButton;
class QTableView;
class TdmMain;

class TfrmListaPSR : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmListaPSR(QWidget *duenio = nullptr) : TfrmListaPSR(false, duenio) {}
    ~TfrmListaPSR() override;

    // What the window asks of the system around it; the program's own at creation.
    struct Enlaces
    {
        // TfrmAgregaPSR.AgregaNombre in the mode: the key added or found, 0 when cancelled.
        std::function<int(int modo)> agregaNombre;
    };
    Enlaces enlaces;

    void FormShow();
    void Busca();
    void btAgregarClick();
    void btBorrarClick();
    void btImprimeClick();
    void AlCambiarRenglon();

    bool listaBlq() const { return FListaBlq; }
    db::Dataset *lista() const { return FLista.get(); }
    db::DatasetModel *modelo() const { return FModelo.get(); }
    CriteriosLista *criterios() const { return FCriterios; }
    MantListas::Criterios textos() const;

    QTableView *dbgLista;
    QLabel *lbClave, *lbNumero, *lbNombre, *lbTipo, *lbMotivo, *lbTitulo, *lbCiudad, *lbPais, *lbFecha, *pnOrigen;
    QPushButton *btMostrar, *btImprime, *btAgregar, *btBorrar, *btCerrar;

protected:
    TfrmListaPSR(bool listaBlq, QWidget *duenio);
    void showEvent(QShowEvent *event) override;
    // After a person was added and the grid went to it.
    virtual void DespuesDeAgregar(int) {}

    TdmMain &FDm;

private:
    QWidget *creaDetalle();
    void muestraRenglon();

    bool FListaBlq;
    bool FMostrada = false;
    CriteriosLista *FCriterios;
    std::unique_ptr<db::Dataset> FLista;
    std::unique_ptr<db::DatasetModel> FModelo;
};
