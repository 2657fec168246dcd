#pragma once
// TfrmCancLiq: "Cancelación de Liquidaciones de Servicios", the settlements of the services
// with their companies, cancelled with their cash rows while no day close took them; their
// services become received again.

#include "cash/peticiones.h"

#include <QDialog>
#include <memory>

class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmCancLiq : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCancLiq(QWidget *parent = nullptr);
    ~TfrmCancLiq() override;

    // True when the settlement was cancelled.
    bool btCancelarClick();

    Peticiones::Preguntas preguntas = Peticiones::Preguntas::delPrograma();

    QTableView *grid;
    QPushButton *btCancelar, *btCerrar;

private:
    std::unique_ptr<db::Dataset> m_liquidaciones;
    db::DatasetModel *m_modelo = nullptr;
};
