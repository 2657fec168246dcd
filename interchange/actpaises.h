#pragma once
// The country update from "Catalogo Paises.csv" of the program folder: shows the countries
// and a progress bar, starts its work once painted and closes itself at the end.

#include <QDialog>
#include <memory>

class QProgressBar;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmActPaises : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmActPaises(QWidget *owner = nullptr);
    ~TfrmActPaises() override;

    // The update of the file beside the program; every message box on the way.
    void Actualiza();

    QTableView *dbgPaises;
    QProgressBar *pbAvance;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<db::Dataset> m_paises;
    std::unique_ptr<db::DatasetModel> m_modelo;
    bool m_iniciada = false;
};
