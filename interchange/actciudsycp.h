#pragma once
// The postal-code update from the postal service's (SEPOMEX) file: the file is chosen,
// its settlements are added to the catalogue and the count is reported.

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmActCiudsYCp : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmActCiudsYCp(QWidget *owner = nullptr);
    ~TfrmActCiudsYCp() override;

    // Imports the file shown in the "Archivo" panel; every message on the way. True when at
    // least one postal code was added (the window then closes).
    bool ImportaArchivo(const QString &archivo);

    QLabel *pnArchivo, *pnAgregados, *pnEstado, *pnNombre;
    QTableView *dbgCodigos;
    QPushButton *btActualizar, *btCerrar;

private:
    void btActualizarClick();

    std::unique_ptr<db::Dataset> m_codigos;
    std::unique_ptr<db::DatasetModel> m_modelo;
};
