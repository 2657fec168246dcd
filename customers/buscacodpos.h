#pragma once
// TfrmBuscCodPos: the search of the official Mexican postal codes by state, municipality,
// settlement and code; in select mode it hands back the chosen code and settlement.

#include "core/consultas.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace db {
class DatasetModel;
}

class TfrmBuscCodPos : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ModoSeleccion = 1;

    explicit TfrmBuscCodPos(QWidget *owner = nullptr);
    ~TfrmBuscCodPos() override;

    // Shows the search modally; true with the chosen code and settlement when one was chosen.
    bool BuscaCodigoPostal(int modo, QString &codigoPostal, QString &asentamiento);
    // The opening without showing the window: the lists filled and every postal code listed.
    void Prepara(int modo);
    // The chosen row, false when the grid is empty.
    bool Elegido(QString &codigoPostal, QString &asentamiento) const;

    QComboBox *cbEstados, *cbMunicipios;
    QLineEdit *edAsentam, *edCP;
    QPushButton *btBuscar, *btSeleccionar, *btCerrar;
    QTableView *grid;
    QLabel *lbEstado, *lbMunicipio, *lbAsentam, *lbCP;

public slots:
    void btBuscarClick();
    void btSeleccionarClick();
    void cbEstadosClick();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void busca();

    Consultas::ConsultaPtr m_resultado;
    db::DatasetModel *m_modelo = nullptr;
    bool m_elegido = false;
};
