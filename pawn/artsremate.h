#pragma once
// TfrmArtsRemate: the sale stock of the active company (articles on no document, neither sold
// nor sent), by group and origin, its search by code, description or article name, and the
// reception of a consignor's file through RecepcionArts. The sale window picks articles here.

#include "pawn/ventaarts.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmArtsRemate : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmArtsRemate(QWidget *parent = nullptr);
    ~TfrmArtsRemate() override;

    // Shown modally; `codigo` gets the chosen article's code, "*.*" for every listed one, or
    // stays empty when closed; `criterios` the list in force. True when something was chosen.
    static bool SeleccionaArticulo(const QString &texto, QString &codigo, VentaArts::Criterios &criterios,
                                   QWidget *parent = nullptr);

    // The list's criteria as the options stand.
    VentaArts::Criterios Criterios() const;
    // The three-step search; false (with a beep) when nothing was found.
    bool Busca(const QString &texto);
    void btRecepcionClick();
    void reabre();

    QTableView *grdArticulos;
    QRadioButton *rbGrupo, *rbTodosGrupos, *rbPropios, *rbRecibidos, *rbAmbos;
    QComboBox *cbGrupos;
    QLineEdit *edBusca;
    QPushButton *btBuscar, *btSeleccionar, *btTodos, *btRecepcion, *btCerrar;
    db::DatasetModel *modelo() const { return m_modelo; }

private:
    QString codigoActual() const;

    std::unique_ptr<db::Dataset> m_remates;
    db::DatasetModel *m_modelo = nullptr;
    QString m_codigo;
};
