/*
 * Runs a modal window over the SAT list: a grid filtered by two criteria, the import of a chosen
 * file and the printing of the day's evidence. Each show passes through FormShow, which clears the
 * result and loads the grid with AplicaCriterio; the same method serves the Mostrar button and the
 * start and end of an import. FLista holds the rows and FModelo reads them, so the model is
 * dropped before the dataset is replaced. An import that finds customers for a level-0 user sets
 * FResultado, which ImportSAT::MuestraLista turns into a call to the installed review.
 */
#include "compliance/importsat.h"

#include "common/dialogservice.h"
#include "compliance/criterioslista.h"
#include "compliance/lists/evidencialistas.h"
#include "compliance/lists/importasat.h"
#include "compliance/lists/listas.h"
#include "compliance/lists/resumenlistas.h"
#include "compliance/ventanaslistas.h"
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/confirma.h"
#include "shell/mensaje.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Colours as the notices take them (blue-green-red).
constexpr int kBlanco = 16777215, kMarino = 8388608, kGris = 8421504;

} // namespace

TfrmImportSAT::TfrmImportSAT(QWidget *duenio) : QDialog(duenio), FDm(*dmMain())
{
    setObjectName(QStringLiteral("frmImportSAT"));
    setWindowTitle(QStringLiteral("Lista SAT (Contribuyentes con Operaciones Presuntamente Inexistentes), "
                                  "(Búsqueda directa, Actualización y Mantenimiento)"));
    pnArchivo = VentanasListas::panel(this, "pnArchivo", QStringLiteral("black"), QStringLiteral("lime"), false);
    btImportar =
        apoyo::boton(this, QStringLiteral("&Selección de Archivo para Importar..."), QStringLiteral("btImportar"));
    pnNombre = VentanasListas::panel(this, "pnNombre", QStringLiteral("white"), QStringLiteral("maroon"), true);
    dbgContribuyentes = VentanasListas::rejilla(this, "dbgContribuyentes");
    auto *grupo = new QGroupBox(QStringLiteral("Criterios de Selección para Buscar en la Lista"), this);
    auto *rejilla = new QGridLayout(grupo);
    // The criteria are added in the order of the columns that AplicaCriterio passes: Contribuyente
    // first, then RFC.
    FCriterios = new CriteriosLista(
        grupo, rejilla, [this] { AplicaCriterio(); }, false);
    FCriterios->agrega(QStringLiteral("&1 Todos los Nombres"), QStringLiteral("&2 Que contenga en el Nombre el Texto:"),
                       QStringLiteral("edNombre"));
    FCriterios->agrega(QStringLiteral("&1 Todos los RFC"), QStringLiteral("&2 Que contenga en el RFC el Texto:"),
                       QStringLiteral("edRFC"));
    btMostrar = apoyo::boton(grupo, QStringLiteral("&Mostrar"), QStringLiteral("btMostrar"));
    rejilla->addWidget(btMostrar, 0, 3, 2, 1);
    btReimprime = apoyo::boton(this, QStringLiteral("Reimprimir"), QStringLiteral("btReimprime"));
    apoyo::ponHint(btReimprime, QStringLiteral("Reimprime los Reportes de Listas Actualizadas el día de hoy"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));

    auto *capas = new QVBoxLayout(this);
    capas->addWidget(pnArchivo);
    capas->addWidget(btImportar);
    capas->addWidget(pnNombre);
    capas->addWidget(dbgContribuyentes, 1);
    capas->addWidget(grupo);
    capas->addLayout(apoyo::filaBotones({btReimprime, btCerrar}));

    connect(btImportar, &QPushButton::clicked, this, &TfrmImportSAT::btImportarClick);
    connect(btMostrar, &QPushButton::clicked, this, &TfrmImportSAT::AplicaCriterio);
    connect(btReimprime, &QPushButton::clicked, this, &TfrmImportSAT::btReimprimeClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    // Anyone may search; the update refuses a person of level Solo Consulta with its message.
    VentanasListas::UsablesPorTodos(this);
    resize(900, 620);
    // The answer of this cleanup is kept in FPorPreparar and handed to the customer search of a
    // later import.
    FPorPreparar = Listas::LimpiaTempNombresComp(FDm);
}

TfrmImportSAT::~TfrmImportSAT()
{
    // The model goes before the dataset it reads.
    FModelo.reset();
}

bool TfrmImportSAT::MuestraLista()
{
    exec();
    return FResultado;
}

void TfrmImportSAT::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// The Cerrar button and Escape both arrive here through QDialog's reject, so the cleanup made at
// construction is repeated however the window is dismissed.
void TfrmImportSAT::done(int r)
{
    Listas::LimpiaTempNombresComp(FDm);
    QDialog::done(r);
}

void TfrmImportSAT::FormShow()
{
    // A result left by an earlier show must not be reported again, since MuestraLista returns this
    // field when exec ends.
    FResultado = false;
    pnArchivo->clear();
    FCriterios->reinicia();
    AplicaCriterio();
    btImportar->setText(QStringLiteral("&Selección de Archivo para Importar..."));
    apoyo::ponHint(btImportar, QStringLiteral("Seleccionar el Archivo e Importarlo| "));
    pnNombre->clear();
    FDm.AplicaNivelAcceso(this, FDm.NivelEmpActual);
}

void TfrmImportSAT::AplicaCriterio()
{
    // The view lets go of the model, the model is destroyed, and only then is FLista reassigned.
    // In another order a live model would refer to a dataset that is gone.
    dbgContribuyentes->setModel(nullptr);
    FModelo.reset();
    FLista = VentanasListas::abreSegunCriterios(FDm, FDm.dbListaSAT(),
                                                esquema::tabla(db::names::ListaSAT, QStringLiteral("tContribuyentes")),
                                                *FCriterios, {"Contribuyente", "RFC"});
    // Without a dataset the grid stays empty and FModelo stays null, so users of FModelo must test
    // it first.
    if (!FLista)
        return;
    FModelo = std::make_unique<db::DatasetModel>(*FLista);
    FModelo->setColumns({QStringLiteral("Contribuyente"), QStringLiteral("RFC"), QStringLiteral("Estatus"),
                         QStringLiteral("Observaciones")});
    dbgContribuyentes->setModel(FModelo.get());
    dbgContribuyentes->setColumnWidth(0, 320);
}

// Ends in one of three ways once a file is chosen: a database error is shown and the window stays
// open; a reading that returns no value closes the window without a notice; a reading with counts
// goes on to the notice, the date stamp and the offer of evidence.
void TfrmImportSAT::btImportarClick()
{
    if (VentanasListas::RechazaActualizacion(FDm))
        return;
    const QString archivo = VentanasListas::eligeArchivo();
    if (archivo.isEmpty())
        return;
    pnArchivo->setText(archivo);
    FCriterios->reinicia();
    AplicaCriterio();
    const Listas::Avance avance = VentanasListas::avanceMensaje(pnNombre);
    std::optional<ResumenListas::Conteo> leido;
    try {
        leido = ImportaSAT::LeeArchivo(FDm, archivo, avance);
    } catch (const db::DbError &e) {
        frmMensaje()->close();
        pnNombre->clear();
        // tContribuyentes is named only when the error carries no table of its own.
        FDm.MuestraErrorBD(e, e.table().isEmpty() ? QStringLiteral("tContribuyentes") : e.table());
        return;
    }
    ResumenListas::Conteo c = leido.value_or(ResumenListas::Conteo{});
    if (leido) {
        avance.ponEstado(QStringLiteral("Buscando en lista de Clientes"));
        // Only a reading that added taxpayers compares the customers with the day's definitive cases.
        if (c.agregados > 0)
            c.encontrados = Listas::BuscaClientesEnListaSAT(FDm, FPorPreparar, avance);
    }
    frmMensaje()->close();
    pnNombre->clear();
    if (!leido) {
        close();
        return;
    }
    const int nivel = FDm.NivelEmpActual;
    const QString texto = ResumenListas::TextoSAT(c, nivel);
    // Here the flag is only raised, so a second import without matches in the same show keeps the
    // true of the first.
    if (c.encontrados > 0 && nivel == 0)
        FResultado = true;
    // The date is stamped after any completed reading, even one whose counts are all zero.
    FDm.GrabaPreferencia(QStringLiteral("FecActSAT"), false,
                         QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")), 0);
    // Updated rows count for the evidence but not for the customer search: with 0 added and 3
    // updated the question is asked, though no customer was compared.
    const bool conPregunta = c.agregados + c.actualizados > 0;
    // The last operand keeps a notice shown without the question from starting a printout,
    // whatever answer it returns.
    const bool imprime = frmConfirma()->MuestraAviso(QStringLiteral("Notificación"), texto,
                                                     conPregunta ? ResumenListas::kPreguntaImprimir : QString(), true,
                                                     conPregunta, kBlanco, kMarino, kGris) &&
                         conPregunta;
    AplicaCriterio();
    if (FModelo) {
        // A negative row means that the key is not in the list, and the selection is then left
        // alone.
        const int renglon = FModelo->rowForKey({1});
        if (renglon >= 0)
            dbgContribuyentes->setCurrentIndex(FModelo->index(renglon, 0));
    }
    btCerrar->setFocus();
    if (imprime)
        ImprimeEvidencia();
}

void TfrmImportSAT::ImprimeEvidencia()
{
    EvidenciaListas::ImprimeTrabajo(FDm, ImportaSAT::ArmaEvidencia(FDm));
}

void TfrmImportSAT::btReimprimeClick()
{
    // The evidence is built only when the list has entries of today; with a count of 0 the user
    // gets a message instead.
    if (Listas::CuentaSATHoy(FDm) == 0) {
        DialogService::actual().mensaje(ResumenListas::kSinCambiosHoy, TipoMensaje::Informacion);
        return;
    }
    ImprimeEvidencia();
}

namespace ImportSAT {

namespace {
// The function-local static is built on first use, so a unit may install its review during static
// initialisation without depending on the order of the units.
AbreRevision &revision()
{
    static AbreRevision abre;
    return abre;
}
} // namespace

void PonRevisionInusuales(AbreRevision abre)
{
    revision() = std::move(abre);
}

const AbreRevision &RevisionInusuales()
{
    return revision();
}

void MuestraLista(QWidget *duenio)
{
    // The inner block destroys the window, running its cleanup, before the review opens; only the
    // boolean outlives it.
    bool encontrados = false;
    {
        TfrmImportSAT ventana(duenio);
        ventana.setWindowFlag(Qt::Window);
        encontrados = ventana.MuestraLista();
    }
    // Calling an empty std::function would throw, so the review is tested as well as the result.
    if (encontrados && RevisionInusuales())
        RevisionInusuales()(duenio);
}

} // namespace ImportSAT
