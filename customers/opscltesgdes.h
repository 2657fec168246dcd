#pragma once
// TfrmOpsCltesGdes: the customers who accumulated at least 100,000 dollars in a chosen month
// (their month profile), whose occupation does not permit large operations, listed and printed.

#include <QDate>
#include <QWidget>
#include <memory>

class QComboBox;
class QPushButton;
class QSpinBox;
class QTableView;

namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmOpsCltesGdes : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmOpsCltesGdes(QWidget *parent = nullptr);
    ~TfrmOpsCltesGdes() override;

    // The show steps with `hoy` as today: the current month and its list.
    void Prepara(const QDate &hoy);
    QDate UltimoDiaElegido() const;
    // "Mostrar / &Imprimir".
    void btImprimirClick();

    QString archivoPdf;
    QComboBox *cbMes;
    QSpinBox *edAnio;
    QTableView *grid;
    QPushButton *btImprimir, *btCerrar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void muestraMes();
    bool m_preparada = false;
    bool m_llenando = false;
    std::unique_ptr<db::Dataset> m_lista;
    db::DatasetModel *m_modelo = nullptr;
};
