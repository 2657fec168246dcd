#pragma once
// TfrmChkEmpe: "Análisis General de Empeños", the company's pawn tickets against the pawn
// account, with the correction that makes the account agree. The program opens it as a
// one-user process; the figures and the correction are AnalisisEmpenos's.

#include "pawn/analisisempenos.h"

#include <QDialog>
#include <QMap>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmChkEmpe : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChkEmpe(QWidget *parent = nullptr);
    ~TfrmChkEmpe() override;

    // The status text of this window's grid: 1 is "ACTIVO" here.
    static QString TextoEstado(int status);

    void btAnalisisClick();
    void btBuscarClick();
    // The figures shown, by the name of their label.
    QString cifra(const QString &nombre) const;
    const AnalisisEmpenos::Cifras &cifras() const { return m_cifras; }

    QTableView *grid;
    QLineEdit *edNumero;
    QPushButton *btAnalisis, *btBuscar, *btCerrar;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void muestra();
    void recarga();

    std::unique_ptr<db::Dataset> m_boletas;
    db::DatasetModel *m_modelo = nullptr;
    AnalisisEmpenos::Cifras m_cifras;
    QMap<QString, QLabel *> m_etiquetas;
};
