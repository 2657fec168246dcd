#pragma once
// TfrmUsrRiesgo: the export of the active company's customers that may represent a risk or are
// politically exposed, for the full-access level. The window keeps the scope, the dates and the
// target file; the lines and the walk are UsrRiesgo's.

#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmUsrRiesgo : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmUsrRiesgo(QWidget *parent = nullptr);
    ~TfrmUsrRiesgo() override;

    // The show steps with `hoy` as today. False when the customer list cannot be opened.
    bool Prepara(const QDate &hoy);
    // "&Seleccionar...".
    void btSeleccionarClick();
    // "&Exportar".
    void btExportarClick();
    // A calendar button on its box.
    void eligeFecha(QLineEdit *campo);

    QString carpeta() const { return m_carpeta; }
    QString nombre() const { return m_nombre; }
    // The user's documents folder that stands for the old default; the system's by default.
    QString documentos;
    // The date picker; the shared one by default.
    std::function<std::optional<QDate>(const QDate &)> pideFecha;

    QRadioButton *rbPeriodo, *rbTodos;
    QLineEdit *edFechaIni, *edFechaFin;
    QPushButton *btCalIni, *btCalFin, *btSeleccionar, *btExportar, *btCerrar;
    QLabel *lbDestino;
    QTableView *grid;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void leeCarpeta();
    void muestraDestino();
    void alcanceCambio();
    // The box's date, or the message for an empty or wrong one (the focus back on it).
    std::optional<QDate> fechaDe(QLineEdit *campo, bool inicial, bool avisa);

    bool m_preparada = false;
    QDate m_hoy;
    QString m_carpeta, m_nombre;
    std::unique_ptr<db::Dataset> m_clientes;
    db::DatasetModel *m_modelo = nullptr;
};
