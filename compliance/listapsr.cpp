/*
 * Serves two lists with one window: FListaBlq true shows the blocked persons and the UN list,
 * false the SDN/OFAC list, and it decides titles, columns, detail fields and the mode for adding.
 * Busca is the centre: it opens FLista by the current criteria, puts FModelo over it and selects
 * the first row. Each change of row passes through muestraRenglon, which moves the dataset to that
 * row and fills the detail panel. Adding and deleting both end in a new Busca, since the grid is
 * never edited in place.
 */
#include "compliance/listapsr.h"

#include "common/dialogservice.h"
#include "compliance/agregapsr.h"
#include "compliance/criterioslista.h"
#include "compliance/lists/evidencialistas.h"
#include "compliance/ventanaslistas.h"
#include "core/datamain.h"
#include "shell/apoyodialogos.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace {

// Makes a read-only value of the detail panel; its text can be selected with the mouse, so that a
// key or name can be copied.
QLabel *valor(QWidget *padre, const char *nombre)
{
    auto *l = new QLabel(padre);
    l->setObjectName(QString::fromLatin1(nombre));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

TfrmListaPSR::TfrmListaPSR(bool listaBlq, QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FListaBlq(listaBlq)
{
    setObjectName(listaBlq ? QStringLiteral("frmListaUsrBloq") : QStringLiteral("frmListaPSR"));
    setWindowTitle(listaBlq ? QStringLiteral("Lista de Personas Bloqueadas y Lista ONU (Búsqueda directa y "
                                             "Mantenimiento)")
                            : QStringLiteral("Lista SDN/OFAC (Búsqueda directa y Mantenimiento)"));
    auto *grupo = new QGroupBox(QStringLiteral("Criterios de Selección para Buscar en la Lista"), this);
    auto *rejilla = new QGridLayout(grupo);
    FCriterios = new CriteriosLista(grupo, rejilla, [this] { Busca(); });
    btMostrar = VentanasListas::criteriosNombreCiudadPais(*FCriterios, grupo, rejilla);

    dbgLista = new QTableView(this);
    dbgLista->setObjectName(QStringLiteral("dbgLista"));
    dbgLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgLista->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgLista->horizontalHeader()->setStretchLastSection(true);

    btImprime = apoyo::boton(this, QStringLiteral("&Imprimir Lista según Criterio"), QStringLiteral("btImprime"));
    btAgregar = apoyo::boton(this, QStringLiteral("Agregar Nue&va Persona"), QStringLiteral("btAgregar"));
    btBorrar = apoyo::boton(this, QStringLiteral("Borrar Persona"), QStringLiteral("btBorrar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    // A person of level Solo Consulta searches and prints; he changes nothing.
    btAgregar->setProperty("tag", 2);
    btBorrar->setProperty("tag", 2);

    auto *capas = new QVBoxLayout(this);
    capas->addWidget(grupo);
    capas->addWidget(dbgLista, 1);
    capas->addWidget(creaDetalle());
    capas->addLayout(apoyo::filaBotones({btImprime, btAgregar, btBorrar, btCerrar}));

    connect(btMostrar, &QPushButton::clicked, this, &TfrmListaPSR::Busca);
    connect(btImprime, &QPushButton::clicked, this, &TfrmListaPSR::btImprimeClick);
    connect(btAgregar, &QPushButton::clicked, this, &TfrmListaPSR::btAgregarClick);
    connect(btBorrar, &QPushButton::clicked, this, &TfrmListaPSR::btBorrarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);

    VentanasListas::UsablesPorTodos(this);
    // The add dialog is reached through a replaceable function; btAgregarClick relies only on the
    // key it returns. A fresh dialog is built for each call.
    enlaces.agregaNombre = [this](int modo) {
        TfrmAgregaPSR dialogo(this);
        return dialogo.AgregaNombre(modo);
    };

    // A small work area takes the whole screen; a larger one fits the panels.
    const QScreen *pantalla = QGuiApplication::primaryScreen();
    // Both limits must hold, and the available area leaves out the task bar: a 1280x800 screen
    // with a bar 40 high leaves 760 and is maximised, while one 1366 wide gets the fixed size.
    // Without a primary screen the fixed size is used too.
    if (pantalla && pantalla->availableGeometry().width() <= 1280 && pantalla->availableGeometry().height() <= 768) {
        setWindowState(Qt::WindowMaximized);
    } else {
        const int barra = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        move(barra, barra);
        resize(1000, 680);
    }
}

TfrmListaPSR::~TfrmListaPSR()
{
    // The model goes before the dataset it reads.
    FModelo.reset();
}

// Builds the detail panel and its navigator. All the value labels are created for both lists,
// because muestraRenglon writes to them without asking which list is shown.
QWidget *TfrmListaPSR::creaDetalle()
{
    auto *detalle = new QGroupBox(this);
    auto *forma = new QFormLayout;
    lbClave = valor(detalle, "lbClave");
    lbNumero = valor(detalle, "lbNumero");
    lbNombre = valor(detalle, "lbNombre");
    lbTipo = valor(detalle, "lbTipo");
    lbMotivo = valor(detalle, "lbMotivo");
    lbTitulo = valor(detalle, "lbTitulo");
    lbCiudad = valor(detalle, "lbCiudad");
    lbPais = valor(detalle, "lbPais");
    lbFecha = valor(detalle, "lbFecha");
    forma->addRow(QStringLiteral("No. Interno:"), lbClave);
    forma->addRow(QStringLiteral("No. Ident.:"), lbNumero);
    forma->addRow(QStringLiteral("Nombre:"), lbNombre);
    if (!FListaBlq)
        forma->addRow(QStringLiteral("Tipo:"), lbTipo);
    forma->addRow(FListaBlq ? QStringLiteral("Motivo:") : QStringLiteral("Motivo o Prg Sanciona:"), lbMotivo);
    if (!FListaBlq)
        forma->addRow(QStringLiteral("Título:"), lbTitulo);
    forma->addRow(QStringLiteral("Ciudad:"), lbCiudad);
    forma->addRow(QStringLiteral("País:"), lbPais);
    forma->addRow(QStringLiteral("Fecha Ultima Actualización:"), lbFecha);
    // For the blocked list these two labels are in no row of the form; left visible they would be
    // drawn over the corner of the panel.
    lbTipo->setVisible(!FListaBlq);
    lbTitulo->setVisible(!FListaBlq);

    pnOrigen = valor(detalle, "pnOrigen");
    pnOrigen->setStyleSheet(QStringLiteral("QLabel { background: navy; color: yellow; padding: 4px; }"));
    // The navigator: first, prior, next, last and cancel; the grid is read-only.
    auto *navegador = new QHBoxLayout;
    // Each button gives only a rule for the wanted row, and the shared handler limits it to the
    // rows there are. With 25 rows, next on row 24 asks for 25 and stays on 24; prior on row 0
    // asks for -1 and stays on 0. With no current row the index is -1, so next goes to row 0.
    const auto mueve = [this](const char *texto, const char *nombre, std::function<int(int actual)> destino) {
        auto *b = apoyo::boton(this, QString::fromUtf8(texto), QString::fromLatin1(nombre));
        connect(b, &QPushButton::clicked, this, [this, destino] {
            if (!FModelo)
                return;
            FModelo->settle();
            const int filas = FModelo->rowCount();
            // An empty list must leave before the clamp, whose upper limit would be -1, below its
            // lower one, which std::clamp does not allow.
            if (filas == 0)
                return;
            dbgLista->setCurrentIndex(
                FModelo->index(std::clamp(destino(dbgLista->currentIndex().row()), 0, filas - 1), 0));
        });
        return b;
    };
    navegador->addWidget(mueve("|<", "btPrimero", [](int) { return 0; }));
    navegador->addWidget(mueve("<", "btAnterior", [](int r) { return r - 1; }));
    navegador->addWidget(mueve(">", "btSiguiente", [](int r) { return r + 1; }));
    // The largest int stands for the last row; the clamp brings it down to the real count.
    navegador->addWidget(mueve(">|", "btUltimo", [](int) { return INT_MAX; }));
    // The grid has no edit to cancel, so this button selects the current row again, or the first
    // when none is current.
    navegador->addWidget(mueve("X", "btCancelaNav", [](int r) { return r; }));
    navegador->addStretch();
    navegador->addWidget(pnOrigen);
    auto *capas = new QVBoxLayout(detalle);
    capas->addLayout(forma);
    capas->addLayout(navegador);
    return detalle;
}

void TfrmListaPSR::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show loads the list; a window hidden and shown again keeps its criteria and
    // its row.
    if (!FMostrada) {
        FMostrada = true;
        FormShow();
    }
}

void TfrmListaPSR::FormShow()
{
    if (!FDm.ListaPSRDisponible) {
        apoyo::advierte(QStringLiteral("No fué posible abrir la Base de Datos\r") +
                        (FListaBlq ? QStringLiteral("con la Lista de Personas Bloqueadas.")
                                   : QStringLiteral("con la Lista SDN/OFAC.")) +
                        QStringLiteral("\r\rDeberá llamar a Soporte Técnico."));
        // The rejection is queued because this runs inside the show event; the dialog closes once
        // that event has been handled.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    FCriterios->reinicia();
    Busca();
    FDm.AplicaNivelAcceso(this, FDm.NivelEmpActual);
}

// Name, city and country, in the order in which the criteria were created. Search and printing
// both take them from here, so they read the criteria in the same way.
MantListas::Criterios TfrmListaPSR::textos() const
{
    return {FCriterios->at(0).texto(), FCriterios->at(1).texto(), FCriterios->at(2).texto()};
}

// The old model is destroyed before AbreLista replaces the dataset under it. If opening fails,
// FLista and FModelo are both null and the detail panel is blanked, so no data of the previous
// search stays on screen.
void TfrmListaPSR::Busca()
{
    dbgLista->setModel(nullptr);
    FModelo.reset();
    try {
        FLista = MantListas::AbreLista(FDm, FListaBlq, textos());
    } catch (const db::DbError &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tPersonasRiesgo"));
        FLista.reset();
        muestraRenglon();
        return;
    }
    FModelo = std::make_unique<db::DatasetModel>(*FLista);
    if (FListaBlq)
        FModelo->setColumns({QStringLiteral("NombreSDN"), QStringLiteral("PrgSancionado"), QStringLiteral("Ciudad"),
                             QStringLiteral("Pais"), QStringLiteral("FecUltAct")},
                            {QStringLiteral("Nombre Persona"), QStringLiteral("Motivo"), QStringLiteral("Ciudad"),
                             QStringLiteral("País"), QStringLiteral("FecUltAct")});
    else
        FModelo->setColumns({QStringLiteral("NombreSDN"), QStringLiteral("TipoSDN"), QStringLiteral("PrgSancionado"),
                             QStringLiteral("Titulo"), QStringLiteral("Ciudad"), QStringLiteral("Pais"),
                             QStringLiteral("FecUltAct")},
                            {QStringLiteral("Nombre Persona o Empresa"), QStringLiteral("TipoSDN"),
                             QStringLiteral("Motivo o Prg Sanciona"), QStringLiteral("Titulo"),
                             QStringLiteral("Ciudad"), QStringLiteral("País"), QStringLiteral("FecUltAct")});
    dbgLista->setModel(FModelo.get());
    dbgLista->setColumnWidth(0, 320);
    // setModel gives the view a new selection model, so the connection has to be made again on
    // every search, and only after setModel.
    connect(dbgLista->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmListaPSR::AlCambiarRenglon);
    if (FModelo->rowCount() > 0)
        dbgLista->setCurrentIndex(FModelo->index(0, 0));
    // Selecting the first row already fills the panel through the signal; this call is what clears
    // it when the search finds nothing.
    muestraRenglon();
}

void TfrmListaPSR::AlCambiarRenglon()
{
    muestraRenglon();
}

void TfrmListaPSR::muestraRenglon()
{
    const int renglon = dbgLista->currentIndex().row();
    // The fields below are read from the dataset's current record, so positionDataset must succeed
    // first. When it fails, or no row is current, FLista is not touched and every label is
    // emptied.
    const bool hay = FModelo && renglon >= 0 && FModelo->positionDataset(renglon);
    const auto texto = [&](const char *campo) { return hay ? FLista->text(QString::fromLatin1(campo)) : QString(); };
    lbClave->setText(texto("ClavePersona"));
    lbNumero->setText(texto("NumeroSuLista"));
    lbNombre->setText(texto("NombreSDN"));
    lbTipo->setText(texto("TipoSDN"));
    lbMotivo->setText(texto("PrgSancionado"));
    lbTitulo->setText(texto("Titulo"));
    lbCiudad->setText(texto("Ciudad"));
    lbPais->setText(texto("Pais"));
    lbFecha->setText(hay ? FLista->date(QStringLiteral("FecUltAct")).toString(QStringLiteral("dd/MM/yyyy"))
                         : QString());
    // Sistema tells the origin of the row; the same field decides in btBorrarClick whether the row
    // may be deleted.
    pnOrigen->setText(!hay                                         ? QString()
                      : FLista->boolean(QStringLiteral("Sistema")) ? QStringLiteral("Agregado desde Internet")
                                                                   : QStringLiteral("Agregado Localmente"));
}

void TfrmListaPSR::btAgregarClick()
{
    // The mode follows the list shown: 0 for the blocked persons, 1 for SDN/OFAC. A key of 0 or
    // less means nobody was added, and the grid stays as it was.
    const int clave = enlaces.agregaNombre(FListaBlq ? 0 : 1);
    if (clave <= 0)
        return;
    // The criteria are reset because a filter still in force could hide the new person, and the
    // search for the key would not find the row.
    FCriterios->reinicia();
    Busca();
    if (FModelo) {
        const int renglon = FModelo->rowForKey({clave});
        if (renglon >= 0)
            dbgLista->setCurrentIndex(FModelo->index(renglon, 0));
    }
    // Called with the new key even when its row was not found in the grid.
    DespuesDeAgregar(clave);
}

void TfrmListaPSR::btBorrarClick()
{
    const int renglon = dbgLista->currentIndex().row();
    // Besides checking that a row is selected, this moves the dataset to it; the name, the origin
    // and the key read below all come from that record.
    if (!FModelo || renglon < 0 || !FModelo->positionDataset(renglon))
        return;
    const QString nombre = FLista->text(QStringLiteral("NombreSDN"));
    // Rows marked Sistema are refused before any question is asked; only those added locally go on
    // to the confirmation.
    if (FLista->boolean(QStringLiteral("Sistema"))) {
        apoyo::advierte(QStringLiteral("No es posible Borrar a la Persona o Empresa:\r\r") + nombre +
                        QStringLiteral("\r\rPorqué es un Registro Interno del Sistema"));
        dbgLista->setFocus();
        return;
    }
    if (!DialogService::actual().confirma(QStringLiteral("¿Está seguro de querer Borrar a la Persona o Empresa:\r") +
                                          nombre + u'?'))
        return;
    try {
        MantListas::Borra(FDm, int(FLista->integer(QStringLiteral("ClavePersona"))));
    } catch (const db::DbError &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tPersonasRiesgo"));
    }
    // The list is read again after a failed deletion too, so the grid shows what the database
    // holds. The criteria are kept, and the selection returns to the first row.
    Busca();
}

// Prints by the criteria as they stand at the click, not from the rows in the grid. The catch
// covers both the building of the report and its printing.
void TfrmListaPSR::btImprimeClick()
{
    try {
        EvidenciaListas::ImprimeTrabajo(FDm, MantListas::ArmaImpresion(FDm, FListaBlq, textos()));
    } catch (const db::DbError &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tPersonasRiesgo"));
    }
}
