#pragma once
// CatalogoEmpenos: what the pawn shop's catalogues of units, groups and articles add to the
// shared catalogue window: keys drawn as numbers held in text, the grid's order chosen by a
// click on the title of the key or of the name (the title in force marked "^ ") with the
// search by that column, the supervisors' right to change groups and articles (bit 1 of
// PermsEmpenos), and the grid's rate and money formats.

#include "shell/catalogo.h"

class QComboBox;
class QLineEdit;
class QTableView;

class CatalogoEmpenos : public VentanaCatalogo
{
    Q_OBJECT
public:
    // The grid's order by the key (column 0) or by the name (column 1); other columns and the
    // column already in force do nothing.
    void OrdenaPorColumna(int columna);
    int columnaOrden() const { return m_columnaOrden; }
    // A "Responsable" without the right to change groups and articles only looks at them.
    bool soloLectura() const;

protected:
    // `derechoResponsable`: the window follows bit 1 of PermsEmpenos for a "Responsable".
    CatalogoEmpenos(const Configuracion &config, bool derechoResponsable, QWidget *parent);

    // The name column's index and the search label for it ("Buscar por Grupo:"); without them
    // the window keeps the key's order and has no search.
    void ordenPorNombre(const QString &indice, const QString &etiqueta);
    // An edit field of the row, usable by "Acceso Total" and "Responsable".
    QLineEdit *campoEditable(const char *nombre);
    // The controls a read-only user may not use (beside "Nue&vo", "&Grabar" and "Borrar").
    void controlesDeEdicion(const QList<QWidget *> &controles) { m_edicion = controles; }
    // A store by a read-only user goes with its changes, without a word.
    void rehusaSiSoloLectura() const;
    // Fills `lista` with "(" key ") " name of every row of `tabla` in key order; the entry
    // shown stays on its key.
    static void llenaLista(QComboBox *lista, const QString &tabla, const QString &clave, const QString &nombre);

    bool buscaTexto(const QString &texto) override;
    void alEncontrar() override;
    void estadoCampos() override;

    // "##0.00%" and the currency format in the grid's column.
    static void columnaPorcentaje(QTableView *grid, int columna);
    static void columnaMoneda(QTableView *grid, int columna);

private:
    void ponTitulos();

    bool m_derechoResponsable;
    QString m_indiceNombre;
    QString m_etiquetaNombre;
    int m_columnaOrden = 0;
    QList<QWidget *> m_edicion;
};
