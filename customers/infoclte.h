#pragma once
// TfrmInfoClte ("Información del Usuario"): the read-only card of a customer beside a till or
// the picker: who the customer is (name, address, tax id, identification, photo, signature)
// and the purchases and sales of a period. The operations are gathered once the card has been
// painted, into the transfer table tEnvioInfo that the stations of a branch share: a station
// that cannot empty it is told another person is using it.

#include <QDate>
#include <QDialog>
#include <memory>

class QLabel;
class QTableView;
class QPushButton;

namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmInfoClte : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmInfoClte(QWidget *owner = nullptr);
    ~TfrmInfoClte() override;

    // Mode 1: from the date to today; mode 0: the date's month up to the date. Shows the card
    // modally.
    void MuestraInformacion(const QString &claveCliente, int modo, const QDate &fecha);
    // The card filled without showing it; true when the customer was found (the operations are
    // then gathered on the next turn of the event loop).
    bool Prepara(const QString &claveCliente, int modo, const QDate &fecha);
    // Gathers the period's operations into the grid.
    void CargaOperaciones();

    // The header of the period.
    static QString Encabezado(int modo, const QDate &fecha, const QDate &hoy);

    QLabel *pnCliente, *lbClave, *lbFecNacTit, *lbFecNac, *lbRFC, *lbCiudad, *lbColonia, *lbDireccion, *lbIdent;
    QLabel *pnOperaciones, *pnNoHaTenido, *imFoto, *imFirma;
    QTableView *grid;
    QPushButton *btCerrar;

private:
    QString FClave;
    int FModo = 1;
    QDate FFecha;
    std::unique_ptr<db::Dataset> m_operaciones;
    db::DatasetModel *m_modelo = nullptr;
};
