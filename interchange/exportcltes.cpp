/*
 * Lets the user pick which customers to export and in which layout, previews them in a grid and
 * writes the file. A change of option or date reloads the grid through FiltraUsuarios, which in
 * turn rebuilds the destination through ArmaNombreArchivo. The folder, the file name, the photo
 * list's name and the flag for a name picked by hand are shared by these methods, the file dialog
 * and the export. The export confirms the destination, calls the writer of the chosen layout, and
 * for the own layout also moves the date of the next incremental export. It ends by reloading the
 * grid and offering to open the folder.
 */
#include "interchange/exportcltes.h"

#include "common/dialogservice.h"
#include "compliance/reports/apoyoexportacion.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "customers/apoyolistados.h"
#include "interchange/exportaclientes.h"
#include "platform/rutas.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"
#include "shell/carpetaexportacion.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
const QString kFormato = QStringLiteral("dd/MM/yyyy");
const QString kCliente = QStringLiteral("tCliente");
} // namespace

// The current date is taken once, so the defaults, the file name and the stored export date agree
// even if the window stays open past midnight.
TfrmExportCltes::TfrmExportCltes(QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FHoy(QDate::currentDate())
{
    setObjectName(QStringLiteral("frmExportCltes"));
    setWindowTitle(QStringLiteral("Exportación de Información de Usuarios y Proveedores"));
    documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    pideFecha = [](const QDate &d) { return EligeFecha(d); };

    // All the radio buttons get the dialog as parent, and Qt makes sibling radio buttons exclusive
    // by default. Choosing a layout therefore unchecks both own-layout options, which
    // formatoPropio relies on.
    const auto radio = [this](const QString &texto, const QString &nombre) {
        auto *r = new QRadioButton(texto, this);
        r->setObjectName(nombre);
        return r;
    };
    const auto caja = [this](const QString &texto, const QString &nombre) {
        auto *c = new QCheckBox(texto, this);
        c->setObjectName(nombre);
        return c;
    };
    optAct = radio(QStringLiteral("Solo &Usuarios Agregados o Modificados desde Ultima Exportación:"),
                   QStringLiteral("optAct"));
    optAllCltes = radio(QStringLiteral("Incluir &Todos los Usuarios"), QStringLiteral("optAllCltes"));
    OptEBR = radio(QStringLiteral("&Formato EBR"), QStringLiteral("OptEBR"));
    optFormatoCNBV = radio(QStringLiteral("&Formato CNBV"), QStringLiteral("optFormatoCNBV"));
    edFecha = apoyoexportacion::CajaFecha(this, QStringLiteral("edFecha"));
    edFecIni = apoyoexportacion::CajaFecha(this, QStringLiteral("edFecIni"));
    edFecFin = apoyoexportacion::CajaFecha(this, QStringLiteral("edFecFin"));
    btFecha = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btFecha"));
    btFecIni = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btFecIni"));
    btFecFin = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btFecFin"));
    btFecha->setFixedWidth(36);
    chkPeriodo = caja(QStringLiteral("Incluir solo los que realizaron operaciones en el período del :"),
                      QStringLiteral("chkPeriodo"));
    chkExpFotos = caja(QStringLiteral("Exportar también las Fotos e Imagenes"), QStringLiteral("chkExpFotos"));
    grdUsuarios = apoyolistados::rejilla(this);
    grdUsuarios->setObjectName(QStringLiteral("grdUsuarios"));
    lbDestino = new QLabel(this);
    lbDestino->setObjectName(QStringLiteral("lbDestino"));
    btSelec = apoyo::boton(this, QStringLiteral("&Seleccionar..."), QStringLiteral("btSelec"));
    btExport = apoyo::boton(this, QStringLiteral("&Exportar"), QStringLiteral("btExport"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));

    auto *capas = new QVBoxLayout(this);
    auto *opciones = new QGridLayout;
    opciones->addWidget(optAct, 0, 0);
    opciones->addWidget(edFecha, 0, 1);
    opciones->addWidget(btFecha, 0, 2);
    opciones->addWidget(optAllCltes, 1, 0);
    opciones->addWidget(optFormatoCNBV, 2, 0);
    opciones->addWidget(OptEBR, 3, 0);
    // The empty fourth column takes the spare width and keeps the date box and its button next to
    // the options.
    opciones->setColumnStretch(3, 1);
    capas->addLayout(opciones);
    capas->addWidget(chkPeriodo);
    capas->addLayout(apoyoexportacion::FilaFechas(this, edFecIni, btFecIni, edFecFin, btFecFin));
    capas->addWidget(chkExpFotos);
    capas->addWidget(
        new QLabel(QStringLiteral("No se incluyen Proveedores (Instituciones Financieras y Casas de Cambio)"), this));
    capas->addWidget(new QLabel(QStringLiteral("No se incluyen Oficinas Propias"), this));
    capas->addWidget(grdUsuarios, 1);
    capas->addWidget(
        new QLabel(QStringLiteral("Disco, Carpeta y Nombre de Archivo de Destino Seleccionados Actualmente:"), this));
    capas->addWidget(lbDestino);
    capas->addLayout(apoyo::filaBotones({btSelec, btExport, btCerrar}));

    for (QLineEdit *e : {edFecha, edFecIni, edFecFin})
        e->installEventFilter(this);
    for (QRadioButton *r : {optAct, optAllCltes, OptEBR, optFormatoCNBV})
        connect(r, &QRadioButton::toggled, this, [this](bool marcado) {
            // A change of option toggles two buttons, one off and one on. Acting only on the one
            // turned on loads the list once per change.
            if (marcado)
                opcionCambio();
        });
    connect(chkPeriodo, &QCheckBox::toggled, this, [this] { opcionCambio(); });
    connect(btFecha, &QPushButton::clicked, this, [this] { eligeFecha(edFecha); });
    connect(btFecIni, &QPushButton::clicked, this, [this] { eligeFecha(edFecIni); });
    connect(btFecFin, &QPushButton::clicked, this, [this] { eligeFecha(edFecFin); });
    connect(btSelec, &QPushButton::clicked, this, &TfrmExportCltes::btSelecClick);
    connect(btExport, &QPushButton::clicked, this, [this] { btExportClick(); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    resize(760, 620);
}

TfrmExportCltes::~TfrmExportCltes()
{
    // The grid is a child widget and outlives this class's members, so it lets go of the model
    // first. The model, which reads from FClientes, is then dropped before the dataset, whatever
    // order the members are declared in.
    grdUsuarios->setModel(nullptr);
    FModelo.reset();
}

void TfrmExportCltes::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The defaults are set on the first showing only; a window hidden and shown again keeps what
    // the user had chosen.
    if (!FMostrada)
        FormShow();
}

void TfrmExportCltes::FormShow()
{
    FMostrada = true;
    const QDate ultima = FDm.Pref.FecUltExportCltes;
    // Without a stored date the incremental export starts from today.
    edFecha->setText((ultima.isValid() ? ultima : FHoy).toString(kFormato));
    edFecIni->setText(QDate(FHoy.year(), FHoy.month(), 1).toString(kFormato));
    edFecFin->setText(FHoy.toString(kFormato));
    // With its signals blocked, checking the option does not call opcionCambio, so the explicit
    // call below is the only load. That call is needed anyway, as a button that is already checked
    // emits nothing.
    const QSignalBlocker bloqueo(optAct);
    optAct->setChecked(true);
    opcionCambio();
}

bool TfrmExportCltes::formatoPropio() const
{
    return optAct->isChecked() || optAllCltes->isChecked();
}

// Brings the controls in line with the option and then reloads the list. The starting date belongs
// to the incremental option, the photos to the own layout and the period to the other two.
void TfrmExportCltes::opcionCambio()
{
    const bool propio = formatoPropio();
    edFecha->setEnabled(optAct->isChecked());
    btFecha->setEnabled(optAct->isChecked());
    chkExpFotos->setEnabled(propio);
    chkPeriodo->setEnabled(!propio);
    // The period box keeps its tick while disabled, so the tick alone does not mean that a period
    // applies. ArmaNombreArchivo and btExportClick make the same double test.
    for (QWidget *w : std::initializer_list<QWidget *>{edFecIni, btFecIni, edFecFin, btFecFin})
        w->setEnabled(!propio && chkPeriodo->isChecked());
    if (optAct->isChecked() && isVisible())
        edFecha->setFocus();
    FiltraUsuarios();
}

// Reads one of the three date boxes, with the message that suits it. With avisa false an
// unreadable date gives an empty result without a message, as the reloads need; leaving a box and
// exporting a period pass true.
std::optional<QDate> TfrmExportCltes::fechaDe(QLineEdit *caja, bool avisa)
{
    if (caja == edFecha)
        return apoyoexportacion::LeeFecha(caja, QStringLiteral("Debe escribir una Fecha."),
                                          QStringLiteral("Debe escribir una Fecha correcta."), avisa);
    return apoyoexportacion::LeeFechaDelRango(caja, caja == edFecIni, avisa);
}

// Loads the grid again from the database and goes back to the default file name. The period is not
// part of the selection: it reaches the file name and the writers, but not this filter.
void TfrmExportCltes::FiltraUsuarios()
{
    ExportaClientes::Seleccion s;
    s.empresa = FDm.EmpresaActiva;
    s.soloDesde = optAct->isChecked();
    // A date that cannot be read counts as today here, so the list can load while the user is
    // still correcting it.
    s.desde = fechaDe(edFecha, false).value_or(FHoy);
    try {
        // The grid and the model let go of the old dataset before the assignment below destroys
        // it.
        grdUsuarios->setModel(nullptr);
        FModelo.reset();
        FClientes = std::make_unique<db::Dataset>(FDm.dbMain(), esquema::tabla(db::names::Main, kCliente));
        FClientes->setFilter(ExportaClientes::Filtro(s));
        // These three columns are not stored in the table; the calcFields handler fills them. They
        // and the handler are set up before open().
        FClientes->addCalcField(db::ColumnDef::text(QStringLiteral("ClaveLocOGbl"), 12));
        FClientes->addCalcField(db::ColumnDef::text(QStringLiteral("NombComp"), 255));
        FClientes->addCalcField(db::ColumnDef::text(QStringLiteral("PermiteOpsGde"), 2));
        // Emptied on each load, so a change in tSector shows the next time the list is loaded.
        FProveedores.clear();
        FClientes->events.calcFields = [this](db::Dataset &t) {
            const int global = t.value(QStringLiteral("GblPersonId")).toInt();
            // The global number is shown only with UseSQL at 1 and a number above zero: a
            // GblPersonId of 4521 shows "4521", while 0 shows the local ClaveCliente.
            t.setValue(QStringLiteral("ClaveLocOGbl"), FDm.Pref.UseSQL == 1 && global > 0
                                                           ? QString::number(global)
                                                           : t.text(QStringLiteral("ClaveCliente")));
            t.setValue(QStringLiteral("NombComp"),
                       TdmMain::UneNombreCompleto(t.text(QStringLiteral("Nombre")),
                                                  t.text(QStringLiteral("ApellidoPaterno")),
                                                  t.text(QStringLiteral("ApellidoMaterno"))));
            const QString sector = t.text(QStringLiteral("ClaveSector"));
            // One query per sector instead of one per customer: 500 customers in three sectors ask
            // tSector three times.
            auto it = FProveedores.find(sector);
            if (it == FProveedores.end())
                it = FProveedores.insert(
                    sector, FDm.dbMain()
                                .scalar(QStringLiteral("SELECT PermiteVtasGde FROM tSector WHERE ClaveSector = ?"),
                                        {sector}, QStringLiteral("tSector"))
                                .toBool());
            t.setValue(QStringLiteral("PermiteOpsGde"), *it ? QStringLiteral("Sí") : QStringLiteral("No"));
        };
        FClientes->open();
        FModelo = std::make_unique<db::DatasetModel>(*FClientes);
        // Fields and headings are paired by position, so a column added to one list needs its
        // heading at the same place in the other.
        FModelo->setColumns({QStringLiteral("ClaveLocOGbl"), QStringLiteral("NombComp"), QStringLiteral("FechaAlta"),
                             QStringLiteral("FecUltAct"), QStringLiteral("PermiteOpsGde")},
                            {QStringLiteral("No. Usuario"), QStringLiteral("Usuario"), QStringLiteral("Fecha Alta"),
                             QStringLiteral("Ult. Actualización"), QStringLiteral("¿Es Proveedor?")});
        grdUsuarios->setModel(FModelo.get());
        grdUsuarios->resizeColumnsToContents();
    } catch (const db::DbError &e) {
        // Without a dataset btExportClick refuses to export, with the same message as for an empty
        // list.
        FClientes.reset();
        FDm.MuestraErrorBD(e, kCliente);
    }
    // A name picked in the file dialog lasts only until the next reload, since the default name
    // depends on the options and dates.
    FNombreElegido = false;
    ArmaNombreArchivo();
}

void TfrmExportCltes::ArmaNombreArchivo()
{
    // The folder is read again on every call, even when the name picked by hand is kept.
    FCarpeta = CarpetaExportacion::Actual(FDm, documentos);
    if (!FNombreElegido) {
        using ExportaClientes::Formato;
        ExportaClientes::Periodo p;
        if (!formatoPropio() && chkPeriodo->isChecked()) {
            const auto ini = fechaDe(edFecIni, false), fin = fechaDe(edFecFin, false);
            // Both dates must be readable for the name to carry a period. If one is not, the name
            // is built as if no period had been asked for.
            p.periodo = ini && fin;
            p.inicial = ini.value_or(QDate());
            p.final = fin.value_or(QDate());
        }
        const Formato f = formatoPropio()               ? Formato::Propio
                          : optFormatoCNBV->isChecked() ? Formato::CNBV
                                                        : Formato::EBR;
        // The incremental export is named after its starting date, the other options after today.
        const QDate fecha = optAct->isChecked() ? fechaDe(edFecha, false).value_or(FHoy) : FHoy;
        FNombre = ExportaClientes::NombreArchivo(f, FDm.EmpresaActiva, fecha, p);
        FNombreFotos = ExportaClientes::NombreFotos(FNombre);
    }
    muestraDestino();
}

void TfrmExportCltes::muestraDestino()
{
    // This form with the backslash is for display; the paths handed to the writers are built from
    // FCarpeta with a slash.
    lbDestino->setText(rutas::aGuardada(FCarpeta) + QStringLiteral("\\") + FNombre);
}

bool TfrmExportCltes::eventFilter(QObject *objeto, QEvent *evento)
{
    auto *caja = qobject_cast<QLineEdit *>(objeto);
    if (caja && (caja == edFecha || caja == edFecIni || caja == edFecFin)) {
        if (apoyo::esEnter(evento)) {
            // Enter goes from the initial date of the period to the final one. From the other
            // boxes it goes to the first enabled control of the list: the photos box under the own
            // layout, the export button under the others, where the photos box is disabled.
            QWidget *siguiente = caja == edFecIni ? static_cast<QWidget *>(edFecFin) : nullptr;
            for (QWidget *w : std::initializer_list<QWidget *>{chkExpFotos, btExport, btCerrar})
                if (!siguiente && w->isEnabled())
                    siguiente = w;
            siguiente->setFocus();
            return true;
        }
        // Leaving a box checks its date aloud and reloads the list only if it can be read. A
        // focused box that opcionCambio disables loses the focus too, and the test of isEnabled
        // keeps that from raising a warning. The event itself still goes on to the box.
        if (evento->type() == QEvent::FocusOut && caja->isEnabled() && apoyo::dejaElControl(evento, btCerrar) &&
            fechaDe(caja, true))
            FiltraUsuarios();
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmExportCltes::eligeFecha(QLineEdit *caja)
{
    const QString antes = caja->text();
    // Picking the date already in the box does nothing, which spares a query and keeps a file name
    // chosen by hand.
    if (apoyoexportacion::EligeFecha(caja, FHoy, pideFecha) && caja->text() != antes)
        FiltraUsuarios();
}

void TfrmExportCltes::btSelecClick()
{
    const QString ruta = DialogService::actual().eligeArchivo(
        QStringLiteral("Guardar como"), QStringLiteral("Delimitado por Comas (*.csv)|*.csv|Todos (*.*)|*.*"),
        FCarpeta + QStringLiteral("/") + FNombre);
    if (ruta.isEmpty())
        return;
    const QFileInfo fi(ruta);
    FNombre = fi.fileName();
    FNombreFotos = ExportaClientes::NombreFotos(FNombre);
    // Makes ArmaNombreArchivo keep this name and the photo name derived from it.
    FNombreElegido = true;
    // On a refusal the new name stays but the folder does not change, and the label shows that
    // combination.
    const QString rechazo = CarpetaExportacion::Cambia(FDm, fi.absolutePath());
    if (!rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        btSelec->setFocus();
    } else {
        FCarpeta = QDir::cleanPath(fi.absolutePath());
    }
    muestraDestino();
}

bool TfrmExportCltes::btExportClick()
{
    // The list must hold customers for every layout, also for those whose writer runs on the
    // period.
    if (!FClientes || FClientes->isEmpty()) {
        apoyo::advierte(ExportaClientes::MensajeListaVacia());
        optAct->setFocus();
        return false;
    }
    ExportaClientes::Periodo p;
    if (!formatoPropio() && chkPeriodo->isChecked()) {
        // The dates are read again, this time with a message, since the silent reading done for
        // the file name may have passed over a wrong one.
        const auto ini = fechaDe(edFecIni, true);
        if (!ini)
            return false;
        const auto fin = fechaDe(edFecFin, true);
        if (!fin)
            return false;
        p = {true, *ini, *fin};
    }
    if (!DialogService::actual().confirma(QStringLiteral("Se exportará la información de Usuarios al archivo: \r") +
                                          lbDestino->text() + QStringLiteral("\r\r¿Desea realizar la Operación?"))) {
        btSelec->setFocus();
        return false;
    }
    // Filled in the same way as in FiltraUsuarios, so the writer gets the criteria that the grid
    // was loaded with.
    ExportaClientes::Seleccion s;
    s.empresa = FDm.EmpresaActiva;
    s.soloDesde = optAct->isChecked();
    s.desde = fechaDe(edFecha, false).value_or(FHoy);
    const QString ruta = FCarpeta + QStringLiteral("/") + FNombre;
    const auto avance = [this](const QString &nombre) {
        apoyolistados::progreso(FDm, QStringLiteral("Agregando Usuario: ") + nombre + QStringLiteral("..."));
    };
    apoyolistados::progreso(FDm, QStringLiteral("Generando archivo con la información..."));
    ExportaClientes::Resultado r;
    QString detalle;
    try {
        if (formatoPropio()) {
            r = ExportaClientes::EscribePropio(FDm, ruta, s, avance);
            if (r.escrito && chkExpFotos->isChecked()) {
                apoyolistados::progreso(FDm, QStringLiteral("Generando relación de Fotos..."));
                // The photo list goes next to the customers' file and the images into its Imagenes
                // subfolder, for the same selection.
                const ExportaClientes::ResultadoFotos f = ExportaClientes::EscribeFotos(
                    FDm, FCarpeta + QStringLiteral("/") + FNombreFotos, FCarpeta + QStringLiteral("/Imagenes"), s,
                    [this](const QString &nombre) {
                        apoyolistados::progreso(FDm, QStringLiteral("Agregando Fotos del Usuario: ") + nombre +
                                                         QStringLiteral("..."));
                    });
                // A failure here does not undo the customers' file. The export goes on as done,
                // and the closing message says what became of the photos.
                if (!f.creada) {
                    apoyolistados::cierraProgreso(FDm);
                    apoyo::advierte(QStringLiteral(
                        "No es posible crear el Archivo\rpara exportar la relación de Fotos e Imagenes.\r\rSeleccione "
                        "otra Carpeta y/o otro Nombre\rpara el Archivo de Usuarios y vuelva a intertarlo."));
                    detalle = QStringLiteral("\r\rLas Fotos e Imagenes no se exportaron.");
                } else if (f.resultado == 1) {
                    detalle = QStringLiteral("\r\rSe incluyeron las Fotos e Imagenes.");
                } else if (f.resultado == 2) {
                    detalle = QStringLiteral(
                        "\r\rAlgunas Fotos e Imagenes no se incluyeron\rverifique el espacio en el disco destino.");
                } else {
                    detalle = QStringLiteral("\r\rNo se encontraron Fotos e Imagenes para Exportar.");
                }
            }
            if (r.escrito) {
                // The next incremental export starts the day after this one.
                const QDate siguiente = FHoy.addDays(1);
                // The box, the stored preference and the copy in memory all take the new date: an
                // export on 31/05/2024 leaves 01/06/2024 in the three. Both own-layout options
                // move it, the other two layouts do not.
                edFecha->setText(siguiente.toString(kFormato));
                FDm.GrabaPreferencia(QStringLiteral("FecUltExportCltes"), false, siguiente.toString(kFormato), 0);
                FDm.Pref.FecUltExportCltes = siguiente;
            }
        } else if (optFormatoCNBV->isChecked()) {
            // With a period the progress line says that a customer is being checked rather than
            // added.
            r = ExportaClientes::EscribeCNBV(FDm, ruta, s, p, [this, &p](const QString &nombre) {
                apoyolistados::progreso(
                    FDm, (p.periodo ? QStringLiteral("Verificando Usuario: ") : QStringLiteral("Agregando Usuario: ")) +
                             nombre + QStringLiteral("..."));
            });
            if (r.sinProveedores)
                detalle = QStringLiteral("\r\rNo se agregaron Proveedores.");
        } else {
            // This writer takes the period but not the selection.
            r = ExportaClientes::EscribeEBR(FDm, ruta, p, avance);
        }
    } catch (const db::DbError &e) {
        // The progress window is closed before the error is shown. An error that names no table is
        // reported under tCliente.
        apoyolistados::cierraProgreso(FDm);
        FDm.MuestraErrorBD(e, e.table().isEmpty() ? kCliente : e.table());
        return false;
    }
    apoyolistados::cierraProgreso(FDm);
    if (!r.escrito) {
        apoyo::advierte(r.error);
        return false;
    }
    // Shows the list under the date just moved forward and returns to the default file name before
    // the closing message.
    FiltraUsuarios();
    avisaFinal(detalle);
    return true;
}

// The detail is either empty or begins with its own line breaks, so it can follow the first
// sentence directly.
void TfrmExportCltes::avisaFinal(const QString &detalle)
{
    CarpetaExportacion::OfreceAbrir(QStringLiteral("El archivo se generó correctamente.") + detalle +
                                        QStringLiteral("\rUbicación: ") + rutas::aGuardada(FCarpeta) +
                                        QStringLiteral("\r\r¿ Desea abrir la carpeta donde se grabó el Archivo ?"),
                                    FCarpeta, abreCarpeta);
}
