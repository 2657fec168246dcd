/*
 * Shows the transactional profiles of one chosen month in a grid and lets the user recompute them,
 * print them or open the selected customer. The first show runs Prepara, which selects the
 * previous month, loads the dollar values and fills the grid through muestraMes; later changes of
 * month or year call muestraMes again. That method rebuilds the pair the buttons depend on: the
 * dataset in m_perfiles and the model over it in m_modelo, both null after a failed read.
 * UltimoDiaElegido turns the selectors into the date that identifies a month in the filter, the
 * recompute and the report.
 */
#include "customers/actperfiles.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/db/filter.h"
#include "customers/apoyolistados.h"
#include "customers/clientes.h"
#include "customers/infoclte.h"
#include "shell/apoyodialogos.h"
#include "shell/catalogo.h"
#include "shell/main.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kCliente = QStringLiteral("tCliente");
const QString kPerfiles = QStringLiteral("tPerfilCltes");
const QString kPublico = QStringLiteral("10000000");

} // namespace

TfrmActPerfiles::TfrmActPerfiles(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmActPerfiles"));
    setWindowTitle(QStringLiteral("Actualización de Perfiles Transaccionales en un Mes determinado"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 520);
    auto *capa = new QVBoxLayout(this);
    // selectorMes sets both pointers by reference, so it has to run before the connect calls
    // below. The month list is also filled before muestraMes is connected, so filling it starts no
    // query.
    capa->addLayout(apoyolistados::selectorMes(this, cbMes, edAnio));

    grid = apoyolistados::rejilla(this);
    capa->addWidget(grid);

    lbNotaFija =
        new QLabel(QStringLiteral("*Solo se consideran Operaciones de acuerdo al mínimo para Inusuales"), this);
    lbNota = new QLabel(this);
    lbNota->setObjectName(QStringLiteral("lbNota"));
    capa->addWidget(lbNotaFija);
    capa->addWidget(lbNota);

    btActualizar = apoyo::boton(this, QStringLiteral("&Realizar Actualización"), QStringLiteral("btActualizar"));
    btImprimir = apoyo::boton(this, QStringLiteral("Mostrar / &Imprimir"), QStringLiteral("btImprimir"));
    btLocalizar = apoyo::boton(this, QStringLiteral("L&ocalizar Usr..."), QStringLiteral("btLocalizar"));
    btInfoOps = apoyo::boton(this, QStringLiteral("Info &Ops.."), QStringLiteral("btInfoOps"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    capa->addLayout(apoyo::filaBotones({btActualizar, btImprimir, btLocalizar, btInfoOps, btCerrar}));

    connect(btActualizar, &QPushButton::clicked, this, &TfrmActPerfiles::btActualizarClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmActPerfiles::btImprimirClick);
    connect(btLocalizar, &QPushButton::clicked, this, &TfrmActPerfiles::btLocalizarClick);
    connect(btInfoOps, &QPushButton::clicked, this, &TfrmActPerfiles::btInfoOpsClick);
    connect(btCerrar, &QPushButton::clicked, this, &QWidget::close);
    connect(grid, &QTableView::doubleClicked, this, &TfrmActPerfiles::btLocalizarClick);
    // Prepara sets m_llenando while it changes both selectors; without the test the list would be
    // queried for a half-changed date, such as the new month with the old year.
    connect(cbMes, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_llenando)
            muestraMes();
    });
    connect(edAnio, &QSpinBox::valueChanged, this, [this] {
        if (!m_llenando)
            muestraMes();
    });

    abreArchivo = [this](const QString &clave) {
        QString k = clave, ident;
        TfrmClientes::AbreUsuario(k, ident, false, false, false, 1, this);
    };
    abreInformacion = [this](const QString &clave) {
        auto *info = new TfrmInfoClte(this);
        info->setAttribute(Qt::WA_DeleteOnClose);
        info->MuestraInformacion(clave, 0, UltimoDiaElegido());
    };
}

// Defined here because the header only forward-declares db::Dataset, and the unique_ptr needs the
// complete type to delete it.
TfrmActPerfiles::~TfrmActPerfiles() = default;

// Show events come again whenever a hidden window is shown, so only the first one runs Prepara; a
// later one would throw away the month the user chose.
void TfrmActPerfiles::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_preparada)
        return;
    m_preparada = true;
    Prepara(QDate::currentDate());
}

bool TfrmActPerfiles::Prepara(const QDate &hoy)
{
    // Set here as well, so that a direct call made before the first show is not repeated by
    // showEvent with today's date.
    m_preparada = true;
    TdmMain &dm = *dmMain();
    // addMonths crosses the year by itself: any day in January 2024 gives 1 December 2023, so the
    // month index becomes 11 and the year 2023.
    const QDate anterior = QDate(hoy.year(), hoy.month(), 1).addMonths(-1);
    m_llenando = true;
    cbMes->setCurrentIndex(anterior.month() - 1);
    edAnio->setValue(anterior.year());
    m_llenando = false;
    try {
        m_dolar = PerfilesMes::LeeValoresDolar(dm);
    } catch (const db::DbError &e) {
        m_dolar = {};
        dm.MuestraErrorBD(e, QStringLiteral("tDivisas"));
    }
    // 15 significant digits keep large limits readable: 1234567 prints as 1234567, where the
    // default of 6 would give 1.23457e+06.
    lbNota->setText(QStringLiteral("(") + QString::number(m_dolar.limConsInu, 'g', 15) +
                    QStringLiteral(" Dólares Americanos o su equivalente.)"));
    try {
        // The count itself is not used; the call finds out whether the customer table can be read
        // before the list is loaded.
        PerfilesMes::CuentaClientes(dm);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kCliente);
        return false;
    }
    muestraMes();
    return true;
}

QDate TfrmActPerfiles::UltimoDiaElegido() const
{
    // The combo index starts at 0 and the month at 1, so index 1 with year 2024 asks UltimoDia for
    // month 2 of 2024.
    return PerfilesMes::UltimoDia(edAnio->value(), cbMes->currentIndex() + 1);
}

QString TfrmActPerfiles::textoMesAnio() const
{
    return PerfilesMes::NombreMes(cbMes->currentIndex() + 1) + QStringLiteral(" de ") +
           QString::number(edAnio->value());
}

void TfrmActPerfiles::muestraMes()
{
    TdmMain &dm = *dmMain();
    if (m_modelo) {
        // The order matters: the grid lets go of the model, then the model is deleted, and only
        // then the dataset it refers to is released. Reversed, the grid or the model would be left
        // pointing at a destroyed object.
        grid->setModel(nullptr);
        delete m_modelo;
        m_modelo = nullptr;
    }
    m_perfiles.reset();
    db::QueryDef q;
    // The LEFT JOIN keeps a profile whose customer row is gone, with empty names. COALESCE turns a
    // null EsInicial into 0, so the filter below, which asks for false, keeps those rows too.
    q.sql = QStringLiteral("SELECT p.NumEmp, p.ClaveCliente, p.Fecha, COALESCE(p.EsInicial, 0) AS EsInicial, p.NumOps, "
                           "p.MontoAcEqDll, p.PromedioDlls, p.NivelTrans, p.InstMon01, p.InstMon02, p.InstMon03, "
                           "p.InstMon04, p.InstMon05, p.InstMon06, p.InstMon07, p.TipoMComun, c.Nombre, "
                           "c.ApellidoPaterno, c.ApellidoMaterno FROM tPerfilCltes p LEFT JOIN tCliente c ON "
                           "c.NumEmp = p.NumEmp AND c.ClaveCliente = p.ClaveCliente");
    // claveActual reads ClaveCliente as key value 1, so the order of these columns can't change on
    // its own.
    q.keyColumns = {QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente"), QStringLiteral("Fecha")};
    q.columnTypes = {db::ColumnDef::of(QStringLiteral("NumEmp"), db::FieldType::Integer),
                     db::ColumnDef::text(QStringLiteral("ClaveCliente"), 8),
                     db::ColumnDef::of(QStringLiteral("Fecha"), db::FieldType::Date),
                     db::ColumnDef::of(QStringLiteral("EsInicial"), db::FieldType::Boolean)};
    q.tableForErrors = kPerfiles;
    try {
        auto ds = std::make_unique<db::Dataset>(dm.dbMain(), q);
        for (const char *c : {"MesAnio", "NombComp", "MontoTxt", "PromedioTxt", "InstMonComun", "TipoOpTxt"})
            ds->addCalcField(db::ColumnDef::text(QString::fromLatin1(c), 255));
        ds->events.calcFields = [](db::Dataset &d) {
            const QDate f = d.value(QStringLiteral("Fecha")).toDate();
            d.setValue(QStringLiteral("MesAnio"),
                       PerfilesMes::MesCorto(f.month()) + QStringLiteral("-") + QString::number(f.year()));
            d.setValue(QStringLiteral("NombComp"),
                       PerfilesMes::NombreCompleto(d.text(QStringLiteral("Nombre")),
                                                   d.text(QStringLiteral("ApellidoPaterno")),
                                                   d.text(QStringLiteral("ApellidoMaterno"))));
            d.setValue(QStringLiteral("MontoTxt"), apoyo::formatoN(d.value(QStringLiteral("MontoAcEqDll")).toDouble()));
            d.setValue(QStringLiteral("PromedioTxt"),
                       apoyo::formatoN(d.value(QStringLiteral("PromedioDlls")).toDouble()));
            std::array<int, 7> inst{};
            for (int i = 0; i < 7; ++i)
                inst[size_t(i)] = d.value(QStringLiteral("InstMon0%1").arg(i + 1)).toInt();
            d.setValue(QStringLiteral("InstMonComun"), PerfilesMes::InstrumentoComun(inst));
            d.setValue(QStringLiteral("TipoOpTxt"),
                       PerfilesMes::TipoOperacionTexto(d.text(QStringLiteral("TipoMComun"))));
        };
        ds->setFilter(db::Field(QStringLiteral("Fecha")) == UltimoDiaElegido() &&
                      db::Field(QStringLiteral("EsInicial")) == false);
        ds->open();
        m_perfiles = std::move(ds);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kPerfiles);
        return;
    }
    m_modelo = new db::DatasetModel(*m_perfiles, this);
    // Two parallel lists of nine, fields and headings, matched by position. Adding or moving a
    // column means changing both, and perhaps the index of the name column widened below.
    m_modelo->setColumns({QStringLiteral("MesAnio"), QStringLiteral("ClaveCliente"), QStringLiteral("NombComp"),
                          QStringLiteral("NumOps"), QStringLiteral("MontoTxt"), QStringLiteral("PromedioTxt"),
                          QStringLiteral("NivelTrans"), QStringLiteral("InstMonComun"), QStringLiteral("TipoOpTxt")},
                         {QStringLiteral("Mes, Año"), QStringLiteral("Clave"), QStringLiteral("Nombre"),
                          QStringLiteral("NumOps"), QStringLiteral("MontoAcEqDll"), QStringLiteral("PromedioDlls"),
                          QStringLiteral("NivelTrans"), QStringLiteral("Inst. Mon. + Com."),
                          QStringLiteral("Tipo Op. + Com.")});
    grid->setModel(m_modelo);
    // Every heading shown whole, the list filled after the window took its size.
    grid->resizeColumnsToContents();
    // Column 2 is NombComp. The width is set after resizeColumnsToContents, which would otherwise
    // overwrite it.
    grid->setColumnWidth(2, 260);
    if (m_modelo->rowCount() > 0)
        grid->selectRow(0);
}

// Falls back to the first row when the grid has no current one, and gives an empty key when there
// is no model or no row, which the callers test before opening anything.
QString TfrmActPerfiles::claveActual() const
{
    if (!m_modelo || m_modelo->rowCount() == 0)
        return {};
    const int fila = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    return m_modelo->keyAt(fila).value(1).toString();
}

void TfrmActPerfiles::btActualizarClick()
{
    TdmMain &dm = *dmMain();
    // processEvents below delivers clicks while the recompute is still running, so btCerrar is
    // disabled meanwhile; the scope guard enables it again on each return path.
    btCerrar->setEnabled(false);
    const auto alFinal = qScopeGuard([this] { btCerrar->setEnabled(true); });
    try {
        if (PerfilesMes::CuentaClientes(dm) == 0) {
            DialogService::actual().mensaje(QStringLiteral("No existen Usuarios registrados."));
            btCerrar->setFocus();
            return;
        }
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kCliente);
        return;
    }
    if (m_perfiles && !m_perfiles->isEmpty() &&
        !DialogService::actual().confirma(QStringLiteral("Ya existen Perfiles Registrados en ") + textoMesAnio() +
                                          QStringLiteral("\r\r¿Desea volver a calcular y actualizarlos?")))
        return;
    const QDate ultimo = UltimoDiaElegido();
    // The month's last day is what counts: with operations starting on 15 March 2024, February (29
    // February) is refused and March (31 March) is accepted. Without a valid start date there is
    // no limit.
    if (dm.FechaIniOps.isValid() && ultimo < dm.FechaIniOps) {
        apoyo::advierte(QStringLiteral("No es posible registrar información con Fecha\ranterior al Día de Inicio de "
                                       "Operaciones (") +
                        dm.FechaIniOps.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(")."));
        return;
    }
    apoyolistados::progreso(dm, QStringLiteral("Realizando el Cálculo de Perfil Transaccional Usuarios..."));
    QElapsedTimer pausa;
    pausa.start();
    PerfilesMes::Resultado r;
    try {
        // The timer starts just before the call, so names reported in the first 50 ms are skipped,
        // and after that at most one name is shown per 50 ms.
        r = PerfilesMes::Recalcula(dm, ultimo, m_dolar, [&](const QString &nombre) {
            // The window repaints between customers, without paying a repaint for each one.
            if (pausa.elapsed() < 50)
                return;
            pausa.restart();
            apoyolistados::progreso(dm, QStringLiteral("Obteniendo Acumulados de ") + nombre + QStringLiteral("..."));
            QCoreApplication::processEvents();
        });
    } catch (const db::DbError &e) {
        apoyolistados::cierraProgreso(dm);
        dm.GrabaError(e.message(), QStringLiteral("UPDATE tPerfilCltes"));
        dm.MuestraErrorBD(e, e.table().isEmpty() ? kPerfiles : e.table());
        muestraMes();
        return;
    }
    apoyolistados::cierraProgreso(dm);
    muestraMes();
    bool advertencia = false;
    // Kept as its own statement: MensajeFinal sets advertencia through a reference, and inside one
    // call the order in which the arguments are evaluated is not fixed.
    const QString texto = PerfilesMes::MensajeFinal(r, advertencia);
    DialogService::actual().mensaje(texto, advertencia ? TipoMensaje::Advertencia : TipoMensaje::Informacion);
}

void TfrmActPerfiles::btImprimirClick()
{
    TdmMain &dm = *dmMain();
    const bool vacio = !m_perfiles || m_perfiles->isEmpty();
    if (vacio && !DialogService::actual().confirma(QStringLiteral("No existen Perfiles Transaccionales\ren el Mes "
                                                                  "seleccionado.\r\r¿Desea mostrar el Reporte en "
                                                                  "blanco?"))) {
        cbMes->setFocus();
        return;
    }
    apoyolistados::progreso(dm, QStringLiteral("Preparando Información..."));
    const QString mes = PerfilesMes::NombreMes(cbMes->currentIndex() + 1);
    const QString anio = QString::number(edAnio->value());
    // The report runs its own query instead of reading the grid; the two placeholders take the
    // active company and the month's last day as ISO text, such as 2024-02-29. RepVacio carries a
    // text only when the month is empty.
    ImprimeListadoMain(
        QStringLiteral("PerfilesMes.Rpt"), QStringLiteral("Perfiles Transaccionales"),
        {{QStringLiteral("Empresa"), apoyolistados::textoEmpresa(dm)},
         {QStringLiteral("EmpleadoImpr"), dm.NombreEmpActual},
         {QStringLiteral("Titulo"),
          QStringLiteral("PERFILES TRANSACCIONALES EN ") + mes + QStringLiteral(" DE ") + anio},
         {QStringLiteral("RepVacio"),
          vacio ? QStringLiteral("NO EXISTEN PERFILES REGISTRADOS EN EL PERIODO") : QString()}},
        QStringLiteral("SELECT p.ClaveCliente, p.Fecha, p.NumOps, p.MontoAcumMN, p.MontoAcEqDll, p.PromedioMN, "
                       "p.PromedioDlls, p.NivelTrans, p.NumComps, p.NumVents, p.TipoMComun, c.Nombre, "
                       "c.ApellidoPaterno, c.ApellidoMaterno FROM tPerfilCltes p LEFT JOIN tCliente c ON c.NumEmp = "
                       "p.NumEmp AND c.ClaveCliente = p.ClaveCliente WHERE p.NumEmp = ? AND p.Fecha = ? ORDER BY "
                       "p.ClaveCliente"),
        {dm.EmpresaActiva, UltimoDiaElegido().toString(Qt::ISODate)}, archivoPdf);
    apoyolistados::cierraProgreso(dm);
}

void TfrmActPerfiles::btLocalizarClick()
{
    const QString clave = claveActual();
    // The openers can be replaced from outside, and calling an empty std::function would throw,
    // hence the second test.
    if (clave.isEmpty() || !abreArchivo)
        return;
    abreArchivo(clave);
}

void TfrmActPerfiles::btInfoOpsClick()
{
    const QString clave = claveActual();
    if (clave.isEmpty() || clave == kPublico || !abreInformacion)
        return;
    abreInformacion(clave);
    grid->setFocus();
}
