#pragma once
// TfrmArtXEmpe: the items of one pawn ticket of the active company, read only, shown by the
// payment window for the ticket chosen there.

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmArtXEmpe : public QDialog
{
    Q_OBJECT
public:
    TfrmArtXEmpe(int numero, const QString &usuario, QWidget *parent = nullptr);
    ~TfrmArtXEmpe() override;

    // Shows the ticket's items modally.
    static void Muestra(int numero, const QString &usuario, QWidget *parent);

    QLabel *lblNumero, *lblUsuario;
    QTableView *grdArticulos;
    QPushButton *btPrimero, *btAnterior, *btSiguiente, *btUltimo, *btCerrar;
    db::DatasetModel *modelo() const { return m_modelo; }

private:
    void vaA(int fila);

    std::unique_ptr<db::Dataset> m_partidas;
    db::DatasetModel *m_modelo = nullptr;
};
