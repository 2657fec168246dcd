#pragma once
// What the regulator report windows share: the period and year boxes with their row, the
// black panel that shows a file's name in yellow, the read-only grid, and the controls both
// quarterly windows (cash purchases of US dollars, total amounts) build alike; and the house's
// sector key those two files carry.

#include <QString>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class QWidget;

namespace apoyotrimestral {

// The setting ClaveSector as given, or "89" when it is empty.
QString SectorDeLaCasa(const QString &claveSector);

// "cbPeriodo" and "spYear" (2000 to 2100).
QComboBox *CajaPeriodo(QWidget *padre);
QSpinBox *CajaAnio(QWidget *padre);
// "Período:" with its box and "Año:" with its box, for the caller to add to.
QHBoxLayout *FilaPeriodo(QWidget *padre, QComboBox *periodo, QSpinBox *anio);
// A file's name, bold yellow on black.
QLabel *PanelArchivo(QWidget *padre, const QString &nombre);
// Whole rows selected, nothing edited, no row numbers.
QTableView *Rejilla(QWidget *padre, const QString &nombre);

// The period, year, file panels, grid and buttons of a quarterly report window, created in
// this order so both windows keep the same tab order; only the grid's name and the print
// button's caption differ between them.
struct ControlesTrimestrales
{
    QComboBox *cbPeriodo = nullptr;
    QSpinBox *spYear = nullptr;
    QLabel *pnNomArch = nullptr, *pnNomArTemp = nullptr;
    QPushButton *btGenera = nullptr, *btExporta = nullptr, *btGenArchTemp = nullptr, *btIntegrar = nullptr,
                *btImprimir = nullptr, *btCerrar = nullptr;

protected:
    // Returns the grid, which the window keeps under its own name.
    QTableView *CreaControles(QWidget *ventana, const QString &nombreRejilla, const QString &textoImprimir);
};

} // namespace apoyotrimestral
