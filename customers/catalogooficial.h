#pragma once
// SelectorOficial: the picker over one of the official catalogues of this computer's database
// (localities, economic activities). A read-only grid paged from the table, a partial search
// whose text is matched literally (a "%" or "_" typed is looked for as such), "Mostrar Todas",
// "&Seleccionar" and "&Cerrar".

#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

class SelectorOficial : public QDialog
{
    Q_OBJECT
public:
    struct Configuracion
    {
        QString tabla;       // in this computer's database
        QString campoClave;  // the official key
        QString campoNombre; // the description searched and returned
        QString titulo;
        QString queNoHay; // "&Seleccionar" on an empty list
        QString articulo; // "la Localidad: ", "la Actividad: "
        // The note that the list shows the partial matches also follows a key not found.
        bool notaConClave = false;
    };

    SelectorOficial(const Configuracion &config, QWidget *parent = nullptr);
    ~SelectorOficial() override;

    // The steps, callable from tests as from the controls.
    void Busca();
    void MostrarTodas();
    void Selecciona();
    // The localities shown (all of them, or those narrowed by the search).
    db::Dataset &lista() { return *m_lista; }
    db::DatasetModel &modelo() { return *m_modelo; }
    int filaActual() const;

    QString clave, nombre; // the chosen row once "&Seleccionar" closed the window

    QLineEdit *edBuscar;
    QPushButton *btBuscar, *btSeleccionar, *btCerrar;
    QRadioButton *rbTodas;
    QTableView *grid;

protected:
    // Shows the picker modally with `texto` as the first search; true with the chosen row.
    static bool obten(SelectorOficial &selector, const QString &texto, QString &clave, QString &nombre);
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void filtra(const db::Filter &filtro);
    void sincroniza();

    Configuracion m_config;
    std::unique_ptr<db::Dataset> m_lista;
    std::unique_ptr<db::DatasetModel> m_modelo;
};

// TfrmGetLocalidad: the official localities (tLocalidades).
class TfrmGetLocalidad : public SelectorOficial
{
    Q_OBJECT
public:
    explicit TfrmGetLocalidad(QWidget *parent = nullptr);
    static bool ObtenLocalidad(const QString &texto, QString &clave, QString &localidad);
};

// TfrmGetActiv: the official economic activities (tActividades of this computer's database).
class TfrmGetActiv : public SelectorOficial
{
    Q_OBJECT
public:
    explicit TfrmGetActiv(QWidget *parent = nullptr);
    static bool ObtenActividad(const QString &texto, QString &clave, QString &descripcion);
};
