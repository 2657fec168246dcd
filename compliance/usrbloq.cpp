/*
 * Runs the modal window in which pending list detections become unusual operations, one at a time.
 * The first show loads the customers and then the detections; ticking the box or finishing a list
 * search opens the detections again from scratch. Each grid reads a model and each model reads a
 * dataset, so reopening one releases them in the order grid, model, dataset. The slots that work
 * on a detection first move its dataset to the grid's current row and then read the fields, so the
 * position of that dataset is state they share.
 */
#include "compliance/usrbloq.h"

#include "common/dialogservice.h"
#include "compliance/lists/detecciones.h"
#include "compliance/ventanaslistas.h"
#include "core/datamain.h"
#include "shell/apoyodialogos.h"
#include "shell/confirma.h"
#include "shell/mensaje.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Integer colours with red in the low byte: 255 is pure red here, whereas in QRgb order it would
// be blue.
constexpr int kBlanco = 16777215, kRojo = 255;
using VentanasListas::rejilla;

} // namespace

// dmMain() is dereferenced at once, so the main data module must exist before the window does. No
// data is read here; that waits for the first show.
TfrmUsrBloq::TfrmUsrBloq(QWidget *duenio) : QDialog(duenio), FDm(*dmMain())
{
    setObjectName(QStringLiteral("frmUsrBloq"));
    setWindowTitle(QStringLiteral("Usuarios y Proveedores que aparecen en Lista de Personas Bloqueadas/OFAC "
                                  "(Detección y Selección para Reporte)"));
    pnDetectados = new QLabel(this);
    pnDetectados->setObjectName(QStringLiteral("pnDetectados"));
    dbgDetectados = rejilla(this, "dbgDetectados");
    dbgClientes = rejilla(this, "dbgClientes");
    chkTodos = new QCheckBox(QStringLiteral("Mostrar todos los Detectados"), this);
    chkTodos->setObjectName(QStringLiteral("chkTodos"));
    btAgregar = apoyo::boton(this, QStringLiteral("&Agregar como Alerta e Inusual..."), QStringLiteral("btAgregar"));
    btBuscar = apoyo::boton(this, QStringLiteral("Buscar en Lista de Personas Bloqueadas Actual..."),
                            QStringLiteral("btBuscar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));

    auto *capas = new QVBoxLayout(this);
    capas->addWidget(pnDetectados);
    capas->addWidget(dbgDetectados, 2);
    auto *fila = new QHBoxLayout;
    fila->addWidget(chkTodos);
    fila->addStretch();
    fila->addWidget(btAgregar);
    capas->addLayout(fila);
    capas->addWidget(dbgClientes, 1);
    capas->addLayout(apoyo::filaBotones({btBuscar, btCerrar}));

    connect(chkTodos, &QCheckBox::toggled, this, &TfrmUsrBloq::MuestraDetectados);
    connect(btAgregar, &QPushButton::clicked, this, &TfrmUsrBloq::btAgregarClick);
    connect(btBuscar, &QPushButton::clicked, this, &TfrmUsrBloq::btBuscarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    resize(900, 600);
}

TfrmUsrBloq::~TfrmUsrBloq()
{
    // The models go before the datasets they read.
    FModeloDet.reset();
    FModeloCltes.reset();
}

void TfrmUsrBloq::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FClientes is null only until the first load, so hiding and showing the window again keeps
    // the data and the current row.
    if (!FClientes)
        FormShow();
}

void TfrmUsrBloq::FormShow()
{
    {
        // toggled also fires when code changes the box. Without the blocker, unticking a ticked
        // box would run MuestraDetectados here and again at the end of the method.
        const QSignalBlocker bloqueo(chkTodos);
        chkTodos->setChecked(false);
    }
    // The assignment to FClientes below destroys the old dataset, so its grid and model have to
    // let go of it first.
    dbgClientes->setModel(nullptr);
    FModeloCltes.reset();
    FClientes = Detecciones::AbreClientes(FDm);
    FModeloCltes = std::make_unique<db::DatasetModel>(*FClientes);
    FModeloCltes->setColumns(
        {QStringLiteral("ClaveCliente"), QStringLiteral("NombreCompleto"), QStringLiteral("FechaAlta")},
        {QStringLiteral("Clave"), QStringLiteral("Nombre Completo o Razón Social"), QStringLiteral("Fecha  Alta")});
    dbgClientes->setModel(FModeloCltes.get());
    MuestraDetectados();
}

void TfrmUsrBloq::MuestraDetectados()
{
    const bool todos = chkTodos->isChecked();
    dbgDetectados->setModel(nullptr);
    FModeloDet.reset();
    FDetecciones = Detecciones::AbreDetecciones(FDm, todos);
    FModeloDet = std::make_unique<db::DatasetModel>(*FDetecciones);
    FModeloDet->setColumns({QStringLiteral("ClaveCliente"), QStringLiteral("NombreCompleto"), QStringLiteral("Motivo"),
                            QStringLiteral("FecDetec"), QStringLiteral("Lista"), QStringLiteral("Status")},
                           {QStringLiteral("ClaveCliente"), QStringLiteral("Nombre Completo o Razón Social"),
                            QStringLiteral("Motivo"), QStringLiteral("Fec. Detección"), QStringLiteral("Lista"),
                            QStringLiteral("Status")});
    dbgDetectados->setModel(FModeloDet.get());
    // setModel gave the grid a new selection model, so the connection has to be made on each
    // reload. It comes before the first row is selected below, so that this selection already sets
    // the button's caption.
    connect(dbgDetectados->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmUsrBloq::AlCambiarRenglon);
    pnDetectados->setText(todos ? QStringLiteral("Todos los Usuarios Detectados a la Fecha")
                                : QStringLiteral("Usuarios Detectados Pendientes de Agregar a Inusuales"));
    if (FModeloDet->rowCount() > 0)
        dbgDetectados->setCurrentIndex(FModeloDet->index(0, 0));
}

void TfrmUsrBloq::AlCambiarRenglon()
{
    // row() is -1 when the grid has no current row, as with an empty list; the button then keeps
    // its last caption.
    const int renglon = dbgDetectados->currentIndex().row();
    if (renglon < 0 || !FModeloDet->positionDataset(renglon))
        return;
    btAgregar->setText(Detecciones::TituloAgregar(FDetecciones->boolean(QStringLiteral("ListaBlq"))));
}

void TfrmUsrBloq::btAgregarClick()
{
    const int renglon = dbgDetectados->currentIndex().row();
    if (renglon < 0 || !FModeloDet->positionDataset(renglon))
        return;
    Detecciones::AltaInusual *alta = Detecciones::AltaInusual::actual();
    if (!alta) {
        DialogService::actual().mensaje(Detecciones::kSinCaptura, TipoMensaje::Advertencia);
        return;
    }
    // The values are copied out before any dialog opens, so the rest of the method no longer
    // depends on where the dataset stands.
    const QString nombre = FDetecciones->text(QStringLiteral("NombreCompleto"));
    const QString clave = FDetecciones->text(QStringLiteral("ClaveCliente"));
    const int empresa = int(FDetecciones->integer(QStringLiteral("NumEmp")));
    const bool perRel = FDetecciones->boolean(QStringLiteral("PerRel"));
    const Detecciones::Alta textos = Detecciones::TextosAlta(nombre, FDetecciones->boolean(QStringLiteral("ListaBlq")),
                                                             perRel, FDetecciones->text(QStringLiteral("Motivo")));
    frmConfirma()->MuestraAviso(QStringLiteral("Alerta Crítica"), textos.aviso, QString(), true, false, kRojo, kBlanco,
                                kRojo);
    // Only an unusual operation really captured works the detection off.
    if (!alta->AgregaUsuario(clave, true, textos.observacion, textos.motivo, textos.clase, perRel))
        return;
    // By now the operation is saved, so a failed marking is only signalled with a beep and the
    // grid is refreshed all the same.
    if (!Detecciones::MarcaAgregado(FDm, empresa, clave))
        QApplication::beep();
    FModeloDet->reload();
}

void TfrmUsrBloq::btBuscarClick()
{
    if (FClientes->isEmpty()) {
        apoyo::advierte(QStringLiteral("No existen Usuarios registrados."));
        btCerrar->setFocus();
        return;
    }
    if (!DialogService::actual().confirma(QStringLiteral("Se realizará una búsqueda de todos sus Usuarios\ren la Lista "
                                                         "de Personas Bloqueadas.\r\r¿Desea realizar el Proceso?"))) {
        btCerrar->setFocus();
        return;
    }
    TfrmMensaje *mensaje = frmMensaje();
    mensaje->MuestraMensaje(QStringLiteral("Buscando Usuarios y Proveedores..."));
    Listas::Avance avance;
    avance.nombre = [mensaje](const QString &t) { mensaje->PonMensaje(t); };
    Detecciones::BuscaEnListaPSR(FDm, *FClientes, avance);
    mensaje->close();
    // Opens the detections again with the box as it stands, so that hits recorded by the search
    // can appear; the customers' dataset stays open as it was.
    MuestraDetectados();
}

namespace UsrBloq {

// The window lives on the stack and exec() returns once it is closed, so its datasets and models
// are gone before the caller goes on.
void Muestra(QWidget *duenio)
{
    TfrmUsrBloq ventana(duenio);
    ventana.setWindowFlag(Qt::Window);
    ventana.exec();
}

} // namespace UsrBloq
