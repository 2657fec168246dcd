/*
 * Lets the user pick one row of a local catalogue table and returns its key and name. The dataset
 * holds the current record and the grid mirrors it: moving in the grid positions the dataset, and
 * after a filter or a locate sincroniza moves the grid to the dataset's row. Selecciona therefore
 * reads the dataset, not the grid. The two derived pickers only supply a configuration and run the
 * window through obten, which starts the first search once the modal loop is running.
 */
#include "customers/catalogooficial.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

SelectorOficial::SelectorOficial(const Configuracion &config, QWidget *parent) : QDialog(parent), m_config(config)
{
    setWindowTitle(config.titulo);
    resize(640, 420);
    auto *principal = new QVBoxLayout(this);
    auto *fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Buscar parcialmente por el texto:"), this));
    edBuscar = new QLineEdit(this);
    edBuscar->setObjectName(QStringLiteral("edBuscar"));
    // The filter on this box and on the grid lets eventFilter take Enter before the dialog does.
    edBuscar->installEventFilter(this);
    fila->addWidget(edBuscar, 1);
    btBuscar = apoyo::boton(this, QStringLiteral("B&uscar"), QStringLiteral("btBuscar"));
    fila->addWidget(btBuscar);
    rbTodas = new QRadioButton(QStringLiteral("Mostrar Todas"), this);
    rbTodas->setObjectName(QStringLiteral("rbTodas"));
    fila->addWidget(rbTodas);
    principal->addLayout(fila);

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->installEventFilter(this);
    principal->addWidget(grid, 1);

    btSeleccionar = apoyo::boton(this, QStringLiteral("&Seleccionar"), QStringLiteral("btSeleccionar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    principal->addLayout(apoyo::filaBotones({btSeleccionar, btCerrar}));

    m_lista = std::make_unique<db::Dataset>(dmMain()->dbLocal(), esquema::tabla(db::names::Local, config.tabla));
    m_lista->open();
    // The model works on *m_lista and is declared after it, so it is destroyed before the dataset.
    m_modelo = std::make_unique<db::DatasetModel>(*m_lista);
    m_modelo->setColumns({config.campoClave, config.campoNombre});
    grid->setModel(m_modelo.get());
    grid->horizontalHeader()->setStretchLastSection(true);
    // Keeps the dataset on the row the user moves to, which is the record Selecciona returns.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &actual) { m_modelo->positionDataset(actual.row()); });
    connect(grid, &QTableView::doubleClicked, this, &SelectorOficial::Selecciona);
    connect(btBuscar, &QPushButton::clicked, this, &SelectorOficial::Busca);
    connect(rbTodas, &QRadioButton::clicked, this, &SelectorOficial::MostrarTodas);
    connect(btSeleccionar, &QPushButton::clicked, this, &SelectorOficial::Selecciona);
    connect(btCerrar, &QPushButton::clicked, this, [this] {
        clave.clear();
        nombre.clear();
        reject();
    });
    sincroniza();
}

SelectorOficial::~SelectorOficial() = default;

int SelectorOficial::filaActual() const
{
    return grid->currentIndex().row();
}

// Leaves the dataset on the first match and reloads the model from it; the grid's current row is
// not set here, so callers follow with sincroniza.
void SelectorOficial::filtra(const db::Filter &filtro)
{
    m_lista->setFilter(filtro);
    m_lista->first();
    m_modelo->reload();
}

void SelectorOficial::sincroniza()
{
    // eof and bof together mean an empty list, which has no row to look up.
    const int fila = m_lista->eof() && m_lista->bof() ? -1 : m_modelo->rowForKey(m_lista->keyValues());
    // The dataset already stands on the row, so currentRowChanged is silenced to keep its handler
    // from positioning it again.
    const QSignalBlocker bloqueo(grid->selectionModel());
    if (fila >= 0)
        grid->setCurrentIndex(m_modelo->index(fila, 0));
    else
        grid->clearSelection();
}

void SelectorOficial::MostrarTodas()
{
    edBuscar->clear();
    // A click has already checked the button; this serves calls made from code.
    rbTodas->setChecked(true);
    filtra({});
    sincroniza();
}

void SelectorOficial::Busca()
{
    const QString texto = edBuscar->text();
    // Each search starts from the whole catalogue, so an earlier filter cannot hide a match. An
    // empty text stops there, with the full list shown.
    filtra({});
    sincroniza();
    if (texto.isEmpty())
        return;
    try {
        bool esNumero = false;
        texto.toLongLong(&esNumero);
        // Digits are tried first as a key. "25" found as a key leaves the full list in view with
        // that row current; if there is no such key, "25" goes on to the search by name.
        if (esNumero && m_lista->locate(m_config.campoClave, texto)) {
            sincroniza();
            btSeleccionar->setFocus();
            return;
        }
        // The filter narrows the list to names containing the text, then the locate looks for one
        // beginning with it. With "san", a name with "san" in the middle stays listed, but the
        // cursor goes to one that starts with it.
        filtra(db::Filter::contains(m_config.campoNombre, texto, db::CaseSensitivity::Insensitive));
        rbTodas->setChecked(false);
        db::LocateOptions inicio;
        inicio.caseInsensitive = true;
        inicio.partialKey = true;
        if (m_lista->locate(m_config.campoNombre, texto, inicio)) {
            sincroniza();
            grid->setFocus();
            return;
        }
        QString aviso =
            QStringLiteral("No se encontró ") + (esNumero ? QStringLiteral("la Clave: ") : m_config.articulo) + texto;
        const bool vacia = m_lista->eof() && m_lista->bof();
        // Nothing contains the text, so the full list comes back and the notice has no second
        // part. Otherwise the partial matches stay, and after a number the note about them is
        // added only if notaConClave is set.
        if (vacia)
            filtra({});
        else if (!esNumero || m_config.notaConClave)
            aviso += QStringLiteral("\r") + QStringLiteral("\r") +
                     QStringLiteral("Se muestran las que contienen parte de la información buscada.");
        // Done before the notice, so the grid behind it already shows the resulting list and row.
        sincroniza();
        DialogService::actual().mensaje(aviso, TipoMensaje::Advertencia);
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se pudo buscar en" << m_config.tabla << ":" << e.message();
        dmMain()->MuestraErrorBD(e, m_config.tabla);
    }
    // Reached after the notice or a database error, so the text can be corrected; the successful
    // searches returned earlier.
    edBuscar->setFocus();
}

void SelectorOficial::Selecciona()
{
    if (m_lista->eof() && m_lista->bof()) {
        DialogService::actual().mensaje(m_config.queNoHay, TipoMensaje::Advertencia);
        return;
    }
    clave = m_lista->text(m_config.campoClave);
    nombre = m_lista->text(m_config.campoNombre);
    accept();
}

bool SelectorOficial::eventFilter(QObject *objeto, QEvent *evento)
{
    if (apoyo::esEnter(evento)) {
        if (objeto == edBuscar && !edBuscar->text().isEmpty())
            Busca();
        // Enter in the box or the grid ends with the focus here, wherever Busca had put it.
        // Returning true keeps the key from the dialog's own handling.
        btSeleccionar->setFocus();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

// clave and nombre are written only when a row was accepted; on cancel the caller's values stay as
// they were. The zero timers are set before exec and fire once its event loop runs.
bool SelectorOficial::obten(SelectorOficial &selector, const QString &texto, QString &clave, QString &nombre)
{
    selector.edBuscar->setText(texto);
    if (texto.isEmpty())
        QTimer::singleShot(0, selector.edBuscar, qOverload<>(&QWidget::setFocus));
    else // once the window is painted
        QTimer::singleShot(0, &selector, &SelectorOficial::Busca);
    if (selector.exec() != QDialog::Accepted)
        return false;
    clave = selector.clave;
    nombre = selector.nombre;
    return true;
}

// The values are matched to Configuracion by position, so their order must follow its fields. The
// final false means that a key not found gets no note about partial matches.
TfrmGetLocalidad::TfrmGetLocalidad(QWidget *parent)
    : SelectorOficial({QStringLiteral("tLocalidades"), QStringLiteral("Clave"), QStringLiteral("Localidad"),
                       QStringLiteral("Obtener Localidad y Clave desde Catálogo Oficial"),
                       QStringLiteral("No existen Localidades para seleccionar."), QStringLiteral("la Localidad: "),
                       false},
                      parent)
{
    setObjectName(QStringLiteral("frmGetLocalidad"));
}

bool TfrmGetLocalidad::ObtenLocalidad(const QString &texto, QString &clave, QString &localidad)
{
    TfrmGetLocalidad selector;
    return obten(selector, texto, clave, localidad);
}

// The final true adds the note about partial matches after a key not found as well, unlike the
// localities.
TfrmGetActiv::TfrmGetActiv(QWidget *parent)
    : SelectorOficial({QStringLiteral("tActividades"), QStringLiteral("Clave"), QStringLiteral("Descripcion"),
                       QStringLiteral("Obtener Actividad y Clave desde Catálogo Oficial"),
                       QStringLiteral("No existen Actividades para seleccionar."), QStringLiteral("la Actividad: "),
                       true},
                      parent)
{
    setObjectName(QStringLiteral("frmGetActiv"));
}

bool TfrmGetActiv::ObtenActividad(const QString &texto, QString &clave, QString &descripcion)
{
    TfrmGetActiv selector;
    selector.move(50, 50);
    return obten(selector, texto, clave, descripcion);
}
