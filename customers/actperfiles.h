#pragma once
// TfrmActPerfiles: the list of the customers' transactional profiles of a chosen month, their
// recompute from the month's operations and their report, for the full-access level. The
// recompute itself is PerfilesMes.

#include "customers/perfilesmes.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

namespace db {
class Dataset;
class DatasetModel;
} // namespace db

class TfrmActPerfiles : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmActPerfiles(QWidget *parent = nullptr);
    ~TfrmActPerfiles() override;

    // The show steps with `hoy` as today: the month before, the dollar values, the note and the
    // list. False when the customer table cannot be opened.
    bool Prepara(const QDate &hoy);
    QDate UltimoDiaElegido() const;

    // "&Realizar Actualización".
    void btActualizarClick();
    // "Mostrar / &Imprimir"; `archivoPdf` sends the pages there (tests).
    void btImprimirClick();
    // "L&ocalizar Usr..." and the double click on the list.
    void btLocalizarClick();
    // "Info &Ops..".
    void btInfoOpsClick();

    // Where the two customer windows open; the file and the card by default.
    std::function<void(const QString &clave)> abreArchivo, abreInformacion;
    QString archivoPdf;

    QComboBox *cbMes;
    QSpinBox *edAnio;
    QLabel *lbNota, *lbNotaFija;
    QTableView *grid;
    QPushButton *btActualizar, *btImprimir, *btLocalizar, *btInfoOps, *btCerrar;
    std::unique_ptr<db::Dataset> m_perfiles;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void muestraMes();
    QString claveActual() const;
    QString textoMesAnio() const;

    bool m_preparada = false;
    bool m_llenando = false;
    PerfilesMes::ValoresDolar m_dolar;
    db::DatasetModel *m_modelo = nullptr;
};
