#pragma once
// What every report window of a period or of a closed day shares: the date boxes with their
// checks and the calendar, the customer search (the customer files' search, installed by the
// program), the run and close buttons, the gathering under the progress window while this
// computer holds the work table, and the report handed to the report component.

#include "dayclose/reportesperiodo.h"
#include "dayclose/ventanadia.h"

#include <QDialog>
#include <QHash>
#include <functional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class TfrmVentanaPeriodo : public QDialog
{
    Q_OBJECT
public:
    // The customer search in selection-only mode: the key chosen, empty when none.
    using BuscaUsuario = std::function<QString(QWidget *duenio, const QString &texto)>;
    static void PonBuscaUsuario(BuscaUsuario busca);

    void btBuscaClick();

    VentanaDia::Calendario calendario;
    QString archivoPdf;
    // The last report run, as it was handed to the report component.
    ReportesDia::Reporte UltimoReporte;

    // The start box (the only one of a one-date window) and the end box of a period.
    QLineEdit *edFecIni = nullptr, *edFecFin = nullptr;
    QPushButton *btFecIni = nullptr, *btFecFin = nullptr;
    QLineEdit *edBusca = nullptr;
    QPushButton *btBusca = nullptr;
    QLabel *txCliente = nullptr;
    // The customer shown: the first of the table until a search chooses another.
    QString ClaveCliente, EtiquetaCliente;
    // A customer the window never lists (the general public), neither first nor found.
    QString ClienteExcluido;
    QPushButton *btImprimir = nullptr, *btCerrar = nullptr;

protected:
    TfrmVentanaPeriodo(QWidget *parent, const QString &nombre, const QString &titulo, bool periodo);

    // The options of a window, named as its controls.
    static QCheckBox *casilla(QWidget *padre, const QString &texto, const QString &nombre, bool marcada);
    static QRadioButton *opcion(QWidget *padre, const QString &texto, const QString &nombre);
    // Adds the customer search at row `fila` of the data grid.
    void creaBusqueda(int fila, const QString &hint);
    void agregaBotones();
    // A window of several kinds turns into a one-date window and back before it shows.
    void ponPeriodo(bool periodo) { FPeriodo = periodo; }
    void cargaPrimerCliente();
    bool hayClientes() const { return FHayClientes; }

    // Both boxes checked, the focus left on a wrong one.
    bool validaFechas();
    ReportesPeriodo::Periodo periodo() const;
    // The date of a one-date window, moved with the person's consent when it is not a working
    // day; false when it is not accepted.
    bool fechaLaborable(QDate &fecha);

    // `carga` (which gets the progress line writer) with the work table held and emptied;
    // `reporta` while it is still held, or `sinFilas` when nothing was gathered.
    void reune(const std::function<int(const std::function<void(const QString &)> &)> &carga, const QString &sinFilas,
               QWidget *foco, const std::function<void()> &reporta,
               const QString &tabla = QStringLiteral("tTempMovtos"));
    void ejecuta(const ReportesDia::Reporte &r);

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

    QVBoxLayout *principal;
    QGridLayout *datos;
    // Enter on these runs the report.
    QList<QWidget *> corren;
    // Enter on `desde` moves to the first of `a` that is visible and enabled.
    void enterLleva(QWidget *desde, const QList<QWidget *> &a);

private:
    void eligeFecha(QLineEdit *edFecha, QWidget *siguiente);
    QHash<QObject *, QList<QWidget *>> FLlevan;
    bool FPeriodo;
    bool FHayClientes = false;
};
