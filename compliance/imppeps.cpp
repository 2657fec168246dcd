/*
 * Runs a modal window that searches the house's PEPs list and updates it from a chosen file. Each
 * show passes through FormShow, which resets the criteria and fills the grid with AplicaCriterio;
 * the Mostrar button and the import use the same method to reload. FModelo reads the rows held by
 * FLista, so the model always goes first when either is replaced. The import reports its counts in
 * a message and leaves no result for the caller.
 */
#include "compliance/imppeps.h"

#include "common/dialogservice.h"
#include "compliance/criterioslista.h"
#include "compliance/lists/importapeps.h"
#include "compliance/ventanaslistas.h"
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/mensaje.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmImpPEPs::TfrmImpPEPs(QWidget *duenio) : QDialog(duenio), FDm(*dmMain())
{
    setObjectName(QStringLiteral("frmImpPEPs"));
    setWindowTitle(QStringLiteral("Lista Propia de Personas Políticamente Expuestas (PEPs), (Búsqueda directa, "
                                  "Actualización y Mantenimiento)"));
    pnArchivo = VentanasListas::panel(this, "pnArchivo", QStringLiteral("black"), QStringLiteral("lime"), false);
    btImportar =
        apoyo::boton(this, QStringLiteral("&Selección de Archivo para Importar..."), QStringLiteral("btImportar"));
    apoyo::ponHint(btImportar, QStringLiteral("Seleccionar el Archivo e Importarlo| "));
    pnNombre = VentanasListas::panel(this, "pnNombre", QStringLiteral("white"), QStringLiteral("maroon"), true);
    dbgPEPs = VentanasListas::rejilla(this, "dbgPEPs");
    auto *grupo = new QGroupBox(QStringLiteral("Criterios de Selección para Buscar en la Lista"), this);
    auto *rejilla = new QGridLayout(grupo);
    // The callback runs the same search as the Mostrar button, so both ways lead to the same grid.
    FCriterios = new CriteriosLista(grupo, rejilla, [this] { AplicaCriterio(); });
    btMostrar = VentanasListas::criteriosNombreCiudadPais(*FCriterios, grupo, rejilla);
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));

    auto *capas = new QVBoxLayout(this);
    capas->addWidget(pnArchivo);
    capas->addWidget(btImportar);
    capas->addWidget(pnNombre);
    capas->addWidget(dbgPEPs, 1);
    capas->addWidget(grupo);
    capas->addLayout(apoyo::filaBotones({btCerrar}));

    connect(btImportar, &QPushButton::clicked, this, &TfrmImpPEPs::btImportarClick);
    connect(btMostrar, &QPushButton::clicked, this, &TfrmImpPEPs::AplicaCriterio);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    // Anyone may search; the update refuses a person of level Solo Consulta with its message.
    VentanasListas::UsablesPorTodos(this);
    resize(900, 620);
}

TfrmImpPEPs::~TfrmImpPEPs()
{
    // The model goes before the dataset it reads.
    FModelo.reset();
}

void TfrmImpPEPs::MuestraLista()
{
    exec();
}

void TfrmImpPEPs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmImpPEPs::FormShow()
{
    // Runs at every show, not just the first, so the file name and the search texts of an earlier
    // session do not come back. The name panel stays hidden until an import needs it.
    pnArchivo->clear();
    pnNombre->hide();
    FCriterios->reinicia();
    AplicaCriterio();
    FDm.AplicaNivelAcceso(this, FDm.NivelEmpActual);
}

void TfrmImpPEPs::AplicaCriterio()
{
    // The grid is detached and the model destroyed before FLista is reassigned, because the model
    // works on the dataset it was given by reference.
    dbgPEPs->setModel(nullptr);
    FModelo.reset();
    FLista = VentanasListas::abreSegunCriterios(FDm, FDm.dbListaPEPs(),
                                                esquema::tabla(db::names::ListaPEPs, QStringLiteral("tPEPsLocal")),
                                                *FCriterios, {"NombrePEPs", "Ciudad", "Pais"});
    // The model was already dropped above, so a list that could not be opened leaves an empty grid
    // and a null modelo().
    if (!FLista)
        return;
    FModelo = std::make_unique<db::DatasetModel>(*FLista);
    FModelo->setColumns({QStringLiteral("NombrePEPs"), QStringLiteral("Cargo"), QStringLiteral("Ciudad"),
                         QStringLiteral("Pais"), QStringLiteral("FecNac"), QStringLiteral("RFC")},
                        {QStringLiteral("Nombre"), QStringLiteral("Cargo"), QStringLiteral("Ciudad"),
                         QStringLiteral("País"), QStringLiteral("Fec. Nac."), QStringLiteral("R.F.C.")});
    dbgPEPs->setModel(FModelo.get());
    dbgPEPs->setColumnWidth(0, 300);
}

// The refusal comes before the file dialog, so a user who may not update is never asked for a
// file. Cancelling the dialog changes nothing but the focus.
void TfrmImpPEPs::btImportarClick()
{
    if (VentanasListas::RechazaActualizacion(FDm))
        return;
    const QString archivo = VentanasListas::eligeArchivo();
    if (archivo.isEmpty()) {
        btCerrar->setFocus();
        return;
    }
    pnArchivo->setText(archivo);
    FCriterios->reinicia();
    AplicaCriterio();
    // Stays without a value when the reading throws or returns none; either way the summary and
    // the reload are skipped.
    std::optional<ResumenListas::Conteo> conteo;
    pnNombre->show();
    try {
        conteo = ImportaPEPs::LeeArchivo(FDm, archivo, VentanasListas::avanceMensaje(pnNombre));
    } catch (const db::DbError &e) {
        // The progress message is closed before the error is shown. The flow then runs on to the
        // common closing steps below instead of returning here.
        frmMensaje()->close();
        FDm.MuestraErrorBD(e, e.table().isEmpty() ? QStringLiteral("tPEPsLocal") : e.table());
    }
    frmMensaje()->close();
    pnNombre->hide();
    if (!conteo)
        return;
    DialogService::actual().mensaje(ResumenListas::TextoImportacion(*conteo), TipoMensaje::Informacion);
    // The list returns to its first row with what the file changed.
    AplicaCriterio();
    btCerrar->setFocus();
}
