/*
 * Exports the operations of a date range in the layout picked by the radio buttons. FormShow loads
 * the company data, the default dates and the remembered layout, and has to run before an export
 * because FEmpresa is filled only there. Changes of layout, key, date or folder end in
 * ArmaNombreArchivo, which rebuilds FCarpeta, FNombre and the label from the controls.
 * btExportClick then checks the dates, asks for confirmation, gathers through Reune and writes
 * through Escribe. closeEvent stores the layout and a changed key for the next time.
 */
#include "interchange/exportops.h"

#include "common/dialogservice.h"
#include "common/inifile.h"
#include "compliance/reports/apoyoexportacion.h"
#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/operacionesperiodo.h"
#include "customers/apoyolistados.h"
#include "platform/rutas.h"
#include "shell/apoyodialogos.h"
#include "shell/calendar.h"
#include "shell/carpetaexportacion.h"
#include "shell/confirma.h"

#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace E = ExportaOperaciones;

namespace {
const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy");
// closeEvent writes the layout code under this section and entry, and FormShow looks for it there.
// If either string changes, the remembered layout is lost and the default of 1 applies.
const QString kSeccion = QStringLiteral("ExpOpsFmts");
const QString kLastSel = QStringLiteral("LastSel");
} // namespace

TfrmExportOps::TfrmExportOps(QWidget *duenio) : QDialog(duenio), FDm(*dmMain()), FHoy(QDate::currentDate())
{
    setObjectName(QStringLiteral("frmExportOps"));
    setWindowTitle(QStringLiteral("Exportación de Operaciones de Compra / Venta"));
    documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    pideFecha = [](const QDate &d) { return EligeFecha(d); };

    const auto radio = [this](const char *texto, const char *nombre) {
        auto *r = new QRadioButton(QString::fromUtf8(texto), this);
        r->setObjectName(QString::fromLatin1(nombre));
        return r;
    };
    optPropio = radio("&1 Formato Tavrin/Zut", "optPropio");
    optCNBV = radio("&2 Formato CNBV", "optCNBV");
    optForOrvex = radio("&3 Formato para Orvex", "optForOrvex");
    optOrder = radio("&4 Formato Order Express;", "optOrder");
    optGrantT = radio("&5 Formato Grant Thornton", "optGrantT");
    optIRSUsa = radio("&6 Formato IRS USA", "optIRSUsa");
    optBoliviaDia = radio("&7 Formato Bolivia (Diario)", "optBoliviaDia");
    optBoliviaMes = radio("&8 Formato Bolivia (Mensual)", "optBoliviaMes");
    optTalcen = radio("&9 Formato Talcen", "optTalcen");
    optEBR = radio("&A Formato EBR", "optEBR");
    edFecIni = apoyoexportacion::CajaFecha(this, QStringLiteral("edFecIni"));
    edFecFin = apoyoexportacion::CajaFecha(this, QStringLiteral("edFecFin"));
    btFecIni = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btFecIni"));
    btFecFin = apoyo::boton(this, QStringLiteral("..."), QStringLiteral("btFecFin"));
    edClaveOrder = new QLineEdit(this);
    edClaveOrder->setObjectName(QStringLiteral("edClaveOrder"));
    edClaveOrder->setMaxLength(4);
    lbClaveOrder = new QLabel(QStringLiteral("Clave Asignada:"), this);
    lbClaveOrder->setObjectName(QStringLiteral("lbClaveOrder"));
    lbDestino = new QLabel(this);
    lbDestino->setObjectName(QStringLiteral("lbDestino"));
    btSelec = apoyo::boton(this, QStringLiteral("&Seleccionar..."), QStringLiteral("btSelec"));
    btExport = apoyo::boton(this, QStringLiteral("&Exportar"), QStringLiteral("btExport"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));

    auto *capas = new QVBoxLayout(this);
    auto *opciones = new QGridLayout;
    int i = 0;
    for (QRadioButton *r : {optPropio, optCNBV, optForOrvex, optOrder, optGrantT, optIRSUsa, optBoliviaDia,
                            optBoliviaMes, optTalcen, optEBR}) {
        // Fills the grid by columns of five: the seventh option, with i = 6, lands in row 1 of
        // column 1.
        opciones->addWidget(r, i % 5, i / 5);
        ++i;
        connect(r, &QRadioButton::toggled, this, [this](bool marcado) {
            // A change of option toggles two buttons, the one released and the one marked.
            // Reacting only to the marked one rebuilds the name once, when formato() already finds
            // the new layout.
            if (marcado)
                opcionCambio();
        });
    }
    capas->addLayout(opciones);
    auto *clave = new QHBoxLayout;
    clave->addWidget(lbClaveOrder);
    clave->addWidget(edClaveOrder);
    clave->addStretch(1);
    capas->addLayout(clave);
    capas->addLayout(apoyoexportacion::FilaFechas(this, edFecIni, btFecIni, edFecFin, btFecFin));
    capas->addWidget(
        new QLabel(QStringLiteral("Disco, Carpeta y Nombre de Archivo de Destino Seleccionados Actualmente:"), this));
    capas->addWidget(lbDestino);
    capas->addLayout(apoyo::filaBotones({btSelec, btExport, btCerrar}));

    for (QLineEdit *e : {edFecIni, edFecFin})
        e->installEventFilter(this);
    connect(edClaveOrder, &QLineEdit::textChanged, this, [this] { ArmaNombreArchivo(); });
    connect(btFecIni, &QPushButton::clicked, this, [this] { eligeFecha(edFecIni); });
    connect(btFecFin, &QPushButton::clicked, this, [this] { eligeFecha(edFecFin); });
    connect(btSelec, &QPushButton::clicked, this, &TfrmExportOps::btSelecClick);
    connect(btExport, &QPushButton::clicked, this, [this] { btExportClick(); });
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);
    resize(640, 360);
}

void TfrmExportOps::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A caller may run FormShow before showing the window; FMostrada then keeps this from
    // overwriting the dates and the layout. Showing the window again keeps them too.
    if (!FMostrada)
        FormShow();
}

void TfrmExportOps::FormShow()
{
    FMostrada = true;
    try {
        FEmpresa = E::LeeEmpresa(FDm);
    } catch (const db::DbError &e) {
        // A database failure is logged and the window still opens, with the active company's
        // number standing in for the branch key as well: company 3 gets claveSucursal "3".
        FDm.GrabaError(e.message(), {});
        FEmpresa = {};
        FEmpresa.numero = FDm.EmpresaActiva;
        FEmpresa.claveSucursal = QString::number(FDm.EmpresaActiva);
    }
    FClaveOrder = FEmpresa.claveOrder;
    {
        // Without the blocker, setText would fire textChanged and build a file name before the
        // dates and the layout are in place. The name is built once, at the end of this method.
        const QSignalBlocker bloqueo(edClaveOrder);
        edClaveOrder->setText(FClaveOrder);
    }
    // The range runs from the first of the month to today: on the 17th it covers the 1st to the
    // 17th.
    edFecIni->setText(QDate(FHoy.year(), FHoy.month(), 1).toString(kFormatoFecha));
    edFecFin->setText(FHoy.toString(kFormatoFecha));
    // Stays at 1 when the ini file cannot be read, so a failure there costs only the remembered
    // choice.
    int recordado = 1;
    try {
        recordado = TIniFile(FDm.RutaIni).ReadInteger(kSeccion, kLastSel, 1);
    } catch (const std::exception &e) {
        qWarning() << "operations export: remembered layout not read:" << e.what();
    }
    QRadioButton *r = opcion(E::FormatoRecordado(recordado));
    // setChecked on a button already marked emits no toggled signal, so opcionCambio has to be
    // called directly; otherwise the name and the key box would not be brought up to date.
    if (r->isChecked())
        opcionCambio();
    else
        r->setChecked(true);
}

void TfrmExportOps::closeEvent(QCloseEvent *event)
{
    // Layout 10 has no code of its own: the one remembered before stays.
    if (const int codigo = E::CodigoRecordado(formato()); codigo != 0) {
        try {
            TIniFile(FDm.RutaIni).WriteInteger(kSeccion, kLastSel, codigo);
        } catch (const std::exception &e) {
            qWarning() << "operations export: remembered layout not written:" << e.what();
        }
    }
    // Before FormShow the box does not yet hold the stored key, so nothing is compared.
    // FClaveOrder moves on only after a successful write, which means a failed one is tried again
    // at the next close. Failures are logged and do not keep the window open.
    if (FMostrada && edClaveOrder->text() != FClaveOrder) {
        try {
            FDm.GrabaClavesControl({{QStringLiteral("ClaveOrder"), edClaveOrder->text()}});
            FClaveOrder = edClaveOrder->text();
        } catch (const std::exception &e) {
            qWarning() << "operations export: Order Express key not written:" << e.what();
        }
    }
    QDialog::closeEvent(event);
}

QRadioButton *TfrmExportOps::opcion(int f) const
{
    // The order must follow the layout numbers, since layout f sits at index f - 1: 4 gives
    // optOrder. A number outside Propio to EBR gives optPropio. The cast only removes the const
    // that this array adds.
    const QRadioButton *const opciones[] = {optPropio, optCNBV,       optForOrvex,   optOrder,  optGrantT,
                                            optIRSUsa, optBoliviaDia, optBoliviaMes, optTalcen, optEBR};
    return const_cast<QRadioButton *>(opciones[f >= E::Propio && f <= E::EBR ? f - 1 : 0]);
}

int TfrmExportOps::formato() const
{
    // The radio buttons are the one record of the layout; no separate copy exists that could
    // disagree with them.
    for (int f = E::Propio; f <= E::EBR; ++f)
        if (opcion(f)->isChecked())
            return f;
    return E::Propio;
}

void TfrmExportOps::opcionCambio()
{
    // The key matters to this layout alone, so its box and label are hidden for the others. The
    // text stays in the hidden box and is still compared at close.
    const bool order = formato() == E::OrderExpress;
    edClaveOrder->setVisible(order);
    lbClaveOrder->setVisible(order);
    ArmaNombreArchivo();
}

std::optional<QDate> TfrmExportOps::fechaDe(QLineEdit *caja, bool avisa)
{
    // The flag tells the shared reader which end of the range the box is, as the same function
    // serves both.
    return apoyoexportacion::LeeFechaDelRango(caja, caja == edFecIni, avisa);
}

E::Periodo TfrmExportOps::periodo()
{
    // Used for the file name only. A date that cannot be read becomes FHoy without a notice, so a
    // name can be shown while a box is half typed; btExportClick reads the boxes itself and stops
    // on a bad date.
    return {fechaDe(edFecIni, false).value_or(FHoy), fechaDe(edFecFin, false).value_or(FHoy)};
}

void TfrmExportOps::ArmaNombreArchivo()
{
    FCarpeta = CarpetaExportacion::Actual(FDm, documentos);
    // Works on a copy with the key as typed now, because the key in FEmpresa is the one read by
    // FormShow and is not refreshed when the user edits the box.
    E::Empresa e = FEmpresa;
    e.claveOrder = edClaveOrder->text();
    FNombre = E::NombreArchivo(formato(), e, periodo(), FHoy);
    // The label shows the path in its stored form with a backslash; the file itself is opened from
    // FCarpeta with a forward slash. The label is for reading, not for building paths.
    lbDestino->setText(rutas::aGuardada(FCarpeta) + QStringLiteral("\\") + FNombre);
}

bool TfrmExportOps::eventFilter(QObject *objeto, QEvent *evento)
{
    auto *caja = qobject_cast<QLineEdit *>(objeto);
    if (caja && (caja == edFecIni || caja == edFecFin)) {
        // Enter walks from the start date to the end date and then to the export button. The key
        // is consumed here, so neither the box nor the dialog acts on it.
        if (apoyo::esEnter(evento)) {
            (caja == edFecIni ? static_cast<QWidget *>(edFecFin) : btExport)->setFocus();
            return true;
        }
        // The name is rebuilt only when the date just left can be read; after a bad one the
        // previous name stays in the label.
        if (evento->type() == QEvent::FocusOut && apoyo::dejaElControl(evento, btCerrar) && fechaDe(caja, true))
            ArmaNombreArchivo();
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmExportOps::eligeFecha(QLineEdit *caja)
{
    if (apoyoexportacion::EligeFecha(caja, FHoy, pideFecha))
        ArmaNombreArchivo();
}

void TfrmExportOps::btSelecClick()
{
    const QString ruta = DialogService::actual().eligeArchivo(QStringLiteral("Guardar como"),
                                                              QStringLiteral("Delimitado por Comas (*.csv)|*.csv"),
                                                              FCarpeta + QStringLiteral("/") + FNombre);
    if (ruta.isEmpty())
        return;
    // Only the folder is taken: the export always writes the layout's own name.
    const QString rechazo = CarpetaExportacion::Cambia(FDm, QFileInfo(ruta).absolutePath());
    // A non-empty text is the reason the folder was refused. The name is rebuilt in either case,
    // so the label shows the folder in force rather than the one picked.
    if (!rechazo.isEmpty()) {
        apoyo::advierte(rechazo);
        btSelec->setFocus();
    }
    ArmaNombreArchivo();
}

void TfrmExportOps::avisoControl(const QString &texto)
{
    using namespace apoyoexportacion::colores;
    frmConfirma()->MuestraAviso(QStringLiteral("Aviso de Control Interno"), texto, {}, true, false, kBlanco, kMarino,
                                kAmarillo);
}

void TfrmExportOps::AvisaErrorArchivo()
{
    avisoControl(E::MensajeErrorArchivo());
}

void TfrmExportOps::AvisaSinOperaciones()
{
    avisoControl(E::MensajeSinOperaciones());
}

bool TfrmExportOps::btExportClick()
{
    const auto ini = fechaDe(edFecIni, true);
    if (!ini)
        return false;
    const auto fin = fechaDe(edFecFin, true);
    if (!fin)
        return false;
    // Read once, so the gathering, the writing and the closing notice all work on the same layout.
    const int f = formato();
    // Has to come before the key check, which looks for the missing key in FNombre rather than in
    // the box.
    ArmaNombreArchivo();
    if (f == E::OrderExpress && E::FaltaClaveOrder(FNombre)) {
        apoyo::advierte(QStringLiteral("No ha escrito la Clave Asignada por Order Express."));
        edClaveOrder->setFocus();
        return false;
    }
    if (!DialogService::actual().confirma(QStringLiteral("Se exportará las Operaciones al archivo: \r") +
                                          lbDestino->text() + QStringLiteral("\r\r¿Desea realizar el Proceso?"))) {
        btSelec->setFocus();
        return false;
    }
    const E::Periodo p{*ini, *fin};
    const auto avance = [this](const QString &linea) { apoyolistados::progreso(FDm, linea); };
    apoyolistados::progreso(FDm, QStringLiteral("Preparando Información..."));
    // EBR skips the gathering and goes straight to Escribe, which receives the period as well.
    if (f != E::EBR) {
        const E::Reunion reunion = E::Reune(FDm, f, p, avance);
        if (reunion != E::Reunion::Hecha) {
            // The progress notice is closed before a message is shown, here and on the later
            // exits.
            apoyolistados::cierraProgreso(FDm);
            if (reunion == E::Reunion::Ocupada) {
                apoyo::advierte(E::MensajeOcupada());
            } else if (reunion == E::Reunion::Fallida) {
                apoyo::advierte(E::MensajeFallida());
            } else {
                apoyo::advierte(E::MensajeVacia());
                // Only an empty result sends the user back to the dates, where another range can
                // be tried; the other two outcomes leave the focus alone.
                edFecIni->setFocus();
            }
            return false;
        }
    }
    apoyolistados::progreso(FDm, QStringLiteral("Generando archivo con la información..."));
    E::Empresa e = FEmpresa;
    // The key in the box may not be stored yet, as that happens at close, so the typed one is
    // passed to the writer.
    e.claveOrder = edClaveOrder->text();
    E::Resultado r;
    // Database errors arrive as exceptions, while the writer's other failures come back in r with
    // escrito false. Both ways end with the name rebuilt, the focus on the folder button and false
    // returned.
    try {
        r = E::Escribe(FDm, f, FCarpeta + QStringLiteral("/") + FNombre, p, e, FHoy, avance);
    } catch (const db::DbError &err) {
        apoyolistados::cierraProgreso(FDm);
        FDm.MuestraErrorBD(err, err.table());
        ArmaNombreArchivo();
        btSelec->setFocus();
        return false;
    }
    apoyolistados::cierraProgreso(FDm);
    if (!r.escrito) {
        using F = E::Resultado::Falla;
        // Two failures have a fixed notice of their own; for the rest the writer's text in r.error
        // is shown.
        if (r.falla == F::Archivo)
            AvisaErrorArchivo();
        else if (r.falla == F::SinOperaciones)
            AvisaSinOperaciones();
        else
            apoyo::advierte(r.error);
        ArmaNombreArchivo();
        btSelec->setFocus();
        return false;
    }
    QString texto = QStringLiteral("El Proceso terminó correctamente.");
    // Tells the user that the file, though complete as a process, leaves out the operations with
    // suppliers; only this layout reports it.
    if (f == E::CNBV && r.sinProveedores)
        texto += QStringLiteral("\r\rNo se agregaron las Operaciones con Proveedores.");
    texto += QStringLiteral("\rUbicación: ") + rutas::aGuardada(FCarpeta) +
             QStringLiteral("\r\r¿ Desea abrir la carpeta donde se grabó el Archivo ?");
    CarpetaExportacion::OfreceAbrir(texto, FCarpeta, abreCarpeta);
    return true;
}
