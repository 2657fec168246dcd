/*
 * A modal, read-only list of the items of one pawn ticket with buttons to move through its rows.
 * The constructor does all the work: it builds the widgets, opens the items filtered by active
 * company and ticket number, and connects the buttons. The four movement buttons share vaA, which
 * checks the range. The customer's name is shown as the caller gave it, without a lookup.
 */
#include "pawn/artxempe.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "pawn/ventanasempeno.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmArtXEmpe::TfrmArtXEmpe(int numero, const QString &usuario, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmArtXEmpe"));
    setWindowTitle(QStringLiteral("Artículos de un Empeño"));
    resize(720, 360);
    TdmMain &dm = *dmMain();
    auto *principal = new QVBoxLayout(this);
    auto *datos = new QFormLayout;
    lblNumero = new QLabel(QString::number(numero), this);
    lblNumero->setObjectName(QStringLiteral("lblNumero"));
    lblUsuario = new QLabel(usuario, this);
    lblUsuario->setObjectName(QStringLiteral("lblUsuario"));
    datos->addRow(QStringLiteral("No. de Empeño:"), lblNumero);
    datos->addRow(QStringLiteral("Usuario:"), lblUsuario);
    principal->addLayout(datos);
    grdArticulos = new QTableView(this);
    grdArticulos->setObjectName(QStringLiteral("grdArticulos"));
    grdArticulos->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdArticulos->setSelectionMode(QAbstractItemView::SingleSelection);
    grdArticulos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdArticulos->horizontalHeader()->setStretchLastSection(true);
    principal->addWidget(grdArticulos, 1);
    auto *botones = new QHBoxLayout;
    // Creates the button, stores it in the member passed by reference and appends it to the row,
    // so the order of the calls is the order on screen.
    const auto boton = [&](QPushButton *&b, const char *nombre, const QString &texto) {
        b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nombre));
        botones->addWidget(b);
    };
    boton(btPrimero, "btPrimero", QStringLiteral("|<"));
    boton(btAnterior, "btAnterior", QStringLiteral("<"));
    boton(btSiguiente, "btSiguiente", QStringLiteral(">"));
    boton(btUltimo, "btUltimo", QStringLiteral(">|"));
    botones->addStretch(1);
    boton(btCerrar, "btCerrar", QStringLiteral("&Cerrar"));
    principal->addLayout(botones);

    m_partidas = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tPartidasEmpeno")));
    // Both conditions are needed, because ticket numbers are counted separately for each company.
    m_partidas->setFilter(db::Filter::eq(QStringLiteral("NumEmp"), dm.EmpresaActiva) &&
                          db::Filter::eq(QStringLiteral("Numero"), numero));
    // Done while the dataset is still closed, before the columns below ask for Articulo.
    VentanasEmpeno::ArticuloDePartida(dm, *m_partidas);
    m_modelo = new db::DatasetModel(*m_partidas, this);
    grdArticulos->setModel(m_modelo);
    try {
        m_partidas->open();
        m_modelo->setColumns({QStringLiteral("Articulo"), QStringLiteral("Kilataje"), QStringLiteral("Descripcion"),
                              QStringLiteral("PesoValor"), QStringLiteral("Importe")},
                             {QStringLiteral("Artículo"), QStringLiteral("Kilataje"), QStringLiteral("Descripción"),
                              QStringLiteral("Peso/Cant."), QStringLiteral("Préstamo")});
        m_modelo->reload();
    } catch (const db::DbError &e) {
        // The window still opens after the message, with no columns set on its grid.
        dm.MuestraErrorBD(e, e.table());
    }
    connect(btPrimero, &QPushButton::clicked, this, [this] { vaA(0); });
    connect(btAnterior, &QPushButton::clicked, this, [this] { vaA(grdArticulos->currentIndex().row() - 1); });
    // With no current row, row() is -1, so this goes to row 0, while the previous button asks for
    // -2 and is ignored.
    connect(btSiguiente, &QPushButton::clicked, this, [this] { vaA(grdArticulos->currentIndex().row() + 1); });
    connect(btUltimo, &QPushButton::clicked, this, [this] { vaA(m_modelo->rowCount() - 1); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here, where db::Dataset is a complete type that the unique_ptr can delete.
TfrmArtXEmpe::~TfrmArtXEmpe() = default;

// Targets outside the list are ignored, so the selection stays at either end. In an empty list the
// last-row button asks for -1 and nothing happens.
void TfrmArtXEmpe::vaA(int fila)
{
    if (fila < 0 || fila >= m_modelo->rowCount())
        return;
    grdArticulos->selectRow(fila);
}

void TfrmArtXEmpe::Muestra(int numero, const QString &usuario, QWidget *parent)
{
    TfrmArtXEmpe ventana(numero, usuario, parent);
    // Blocks until the window closes; the result is not used, since nothing is chosen here.
    ventana.exec();
}
