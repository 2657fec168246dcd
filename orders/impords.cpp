/*
 * Reads payment orders from a file in one of six formats into the work table tTempOrd, where they
 * can be looked over, deleted or cleared before being registered. A chosen file goes through Lee
 * to the reader of its format, and the resulting Lectura passes to agrega, which stores the rows
 * and reports those left out. The table is shared between computers, so the code counts its rows
 * by query and reopens the list after its own changes. Order Express, option 5, goes its own way:
 * it needs an empty list, goes straight on to registering when no row was left out, and lends its
 * file name to the register.
 */
#include "orders/impords.h"

#include "cash/listaoperaciones.h"
#include "common/codec1252.h"
#include "common/dialogservice.h"
#include "common/inifile.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/datasetmodel.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"
#include "orders/archivosordenes.h"
#include "orders/importaordenes.h"
#include "shell/apoyodialogos.h"
#include "shell/confirma.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using ArchivosOrdenes::Lectura;

namespace {

constexpr int kBlanco = 16777215, kVerde = 32768, kTeal = 8421376;

const QString kTabla = QStringLiteral("tTempOrd");
const QString kOcupada =
    QStringLiteral("Otra Persona no permite limpiar la\rinformación por el momento.\r\rDeberá intentarlo mas tarde.");
const QString kTexto = QStringLiteral("Archivo de Texto (*.txt)|*.txt|Todos (*.*)|*.*");

// What the file dialog and the radio button need for one format. caption holds UTF-8 bytes and has
// to go through fromUtf8; filtro alternates label and pattern, separated by bars.
struct Formato
{
    const char *caption;
    QString titulo;
    QString filtro;
};

// Takes the option counted from 1 and clamps it before indexing: 0 gives the first entry, 9 the
// sixth. Tavrin's titulo is empty because btSeleccionarClick builds that title from the program's
// name.
const Formato &formato(int opcion)
{
    static const Formato f[6] = {
        {"&1 Formato Tavrin", {}, QStringLiteral("Delimitado por Comas (*.csv)|*.csv|Todos (*.*)|*.*")},
        {"&2 Formato Ria Envía", QStringLiteral("Archivo a Importar (Ria Envía)"), kTexto},
        {"&3 Formato Intermex (Recibo)", QStringLiteral("Archivo a Importar (Intermex)"), kTexto},
        {"&4 Formato Intermex (ASCII)", QStringLiteral("Archivo a Importar (Intermex)"),
         QStringLiteral("Archivo de Texto con Formato (*.ent)|*.ent|Todos (*.*)|*.*")},
        {"&5 Formato Order Express", QStringLiteral("Archivo a Importar (Order Express)"),
         QStringLiteral("Valores Fijos (*.ent)|*.ent|Todos (*.*)|*.*")},
        {"&6 Formato US Money Express", QStringLiteral("Archivo a Importar (Us Money Express)"), kTexto},
    };
    return f[qBound(1, opcion, 6) - 1];
}

// Only 1 takes the singular: 1 gives "1 registro no fué incluido.", 3 gives "3 registros no fueron
// incluidos."
QString noIncluidos(int n)
{
    return QString::number(n) +
           (n == 1 ? QStringLiteral(" registro no fué incluido.") : QStringLiteral(" registros no fueron incluidos."));
}

} // namespace

TfrmImpOrds::TfrmImpOrds(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImpOrds"));
    setWindowTitle(QStringLiteral("Importación de Ordenes de Pago de Envío de Dinero"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *principal = new QVBoxLayout(this);
    auto *formatos = new QGroupBox(QStringLiteral("Formato"), this);
    auto *opciones = new QVBoxLayout(formatos);
    for (int i = 0; i < 6; ++i) {
        rbFormato[i] = new QRadioButton(QString::fromUtf8(formato(i + 1).caption), formatos);
        rbFormato[i]->setObjectName(QStringLiteral("rbFormato%1").arg(i + 1));
        rbFormato[i]->setProperty("tag", 2);
        opciones->addWidget(rbFormato[i]);
    }
    principal->addWidget(formatos);
    lbArchivo = new QLabel(this);
    lbArchivo->setObjectName(QStringLiteral("lbArchivo"));
    principal->addWidget(lbArchivo);
    grid = new QTableView(this);
    ListaOperaciones::PreparaRejilla(grid);
    principal->addLayout(apoyo::barraNavegacion(this, grid, false));
    principal->addWidget(grid, 1);
    btSeleccionar = apoyo::boton(this, QStringLiteral("&Seleccionar Archivo..."), QStringLiteral("btSeleccionar"));
    btLimpiar = apoyo::boton(this, QStringLiteral("&Limpiar"), QStringLiteral("btLimpiar"));
    btBorrar = apoyo::boton(this, QStringLiteral("&Borrar"), QStringLiteral("btBorrar"));
    btRegistrar = apoyo::boton(this, QStringLiteral("&Registrar"), QStringLiteral("btRegistrar"));
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    for (QPushButton *b : {btSeleccionar, btLimpiar, btBorrar, btRegistrar})
        b->setProperty("tag", 2);
    btCerrar->setProperty("tag", -1);
    grid->setProperty("tag", -1);
    principal->addLayout(apoyo::filaBotones({btSeleccionar, btLimpiar, btBorrar, btRegistrar, btCerrar}));

    connect(btSeleccionar, &QPushButton::clicked, this, &TfrmImpOrds::btSeleccionarClick);
    connect(btLimpiar, &QPushButton::clicked, this, [this] {
        // With nothing to clear, the work table is not even taken.
        if (renglones() > 0)
            Limpia();
    });
    connect(btBorrar, &QPushButton::clicked, this, &TfrmImpOrds::btBorrarClick);
    connect(btRegistrar, &QPushButton::clicked, this, &TfrmImpOrds::btRegistrarClick);
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::close);

    TdmMain &dm = *dmMain();
    // The remembered format comes from a setting, so it is clamped before it becomes an index; a
    // value of 0 checks the first button.
    rbFormato[qBound(1, dm.Pref.ImpOrdsFmtsLastSel, 6) - 1]->setChecked(true);
    abreLista();
    // Comes after the buttons have been created and given their tag properties.
    dm.AplicaNivelAcceso(this, dm.NivelEmpActual);
    resize(900, 560);
}

TfrmImpOrds::~TfrmImpOrds() = default;

// The close button, Esc and the window's own close control all end here through reject, so the
// format is remembered however the window is left. It goes to Pref for the next opening in this
// run and to the ini file for later runs.
void TfrmImpOrds::done(int resultado)
{
    TdmMain &dm = *dmMain();
    dm.Pref.ImpOrdsFmtsLastSel = opcion();
    TIniFile(dm.RutaIni).WriteInteger(QStringLiteral("ImpOrdsFmts"), QStringLiteral("LastSel"), opcion());
    QDialog::done(resultado);
}

// The number counts from 1 and is what the rest of the class compares with, so the order of the
// buttons, the table in formato and the switch in Lee must stay in step.
int TfrmImpOrds::opcion() const
{
    for (int i = 0; i < 6; ++i)
        if (rbFormato[i]->isChecked())
            return i + 1;
    return 1;
}

// Builds the list anew to show the table as it is now. The model refers to the dataset, so it is
// deleted before m_lista is replaced. If opening fails, the grid stays without a model, which is
// why btBorrarClick tests for one.
void TfrmImpOrds::abreLista()
{
    TdmMain &dm = *dmMain();
    grid->setModel(nullptr);
    delete m_modelo;
    m_modelo = nullptr;
    try {
        m_lista = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(kTabla));
        m_lista->open();
        m_modelo = new db::DatasetModel(*m_lista, this);
        m_modelo->setColumns({QStringLiteral("Company"), QStringLiteral("Codigo"), QStringLiteral("Divisa"),
                              QStringLiteral("Cantidad"), QStringLiteral("Nombre"), QStringLiteral("ApellidoPaterno"),
                              QStringLiteral("ApellidoMaterno"), QStringLiteral("Remitente"),
                              QStringLiteral("CdOrigen"), QStringLiteral("CdDestino"), QStringLiteral("Observaciones"),
                              QStringLiteral("Tel")},
                             {QStringLiteral("Compañía"), QStringLiteral("Código o No."), QStringLiteral("Divisa"),
                              QStringLiteral("Cantidad"), QStringLiteral("Nombre"), QStringLiteral("Ap. Pater."),
                              QStringLiteral("Ap. Mater."), QStringLiteral("Remitente"), QStringLiteral("Cd. Origen"),
                              QStringLiteral("Cd. Destino"), QStringLiteral("Observaciones"), QStringLiteral("Tel.")});
        grid->setModel(m_modelo);
        // Index 3 is Cantidad, counting from 0 in the setColumns call above; moving that column
        // means changing this number.
        apoyo::columnaNumerica(grid, 3);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kTabla);
    }
}

// Asks the database and not the model, because another computer may have added or removed rows
// since the grid was filled.
int TfrmImpOrds::renglones() const
{
    return int(dmMain()->dbMain().scalar(QStringLiteral("SELECT COUNT(*) FROM tTempOrd"), {}, kTabla).toLongLong());
}

void TfrmImpOrds::btSeleccionarClick()
{
    const Formato &f = formato(opcion());
    const QString titulo =
        opcion() == 1 ? QStringLiteral("Archivo a Importar (") + DialogService::tituloPrograma() + u')' : f.titulo;
    const QString ruta = DialogService::actual().eligeArchivo(titulo, f.filtro);
    if (ruta.isEmpty())
        return;
    // Set before reading, so the label names the chosen file even when Lee turns it down.
    lbArchivo->setText(QDir::toNativeSeparators(ruta));
    Lee(ruta);
}

// Returns true only when the table was really emptied; preguntaLista relies on this to stop an
// import.
bool TfrmImpOrds::Limpia()
{
    TdmMain &dm = *dmMain();
    // Emptying takes the list from every computer of the branch, so it waits for none other
    // to be using it.
    if (!dm.TomaTablaTrabajo(kTabla)) {
        DialogService::actual().mensaje(kOcupada, TipoMensaje::Advertencia);
        return false;
    }
    bool vaciada = true;
    try {
        dm.dbMain().exec(QStringLiteral("DELETE FROM tTempOrd"), {}, kTabla);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kTabla);
        vaciada = false;
    }
    // The error is caught above, so the table is given back whether or not the deletion worked.
    dm.LiberaTablaTrabajo(kTabla);
    abreLista();
    return vaciada;
}

// True means the import may go on: the list was empty, the user chose to keep the old rows and add
// to them, or it was cleared. False comes only from a clearing that was asked for and failed.
bool TfrmImpOrds::preguntaLista()
{
    if (renglones() == 0)
        return true;
    const QString fin =
        opcion() == 6 ? QStringLiteral("realizar el Registro ?") : QStringLiteral("Importar nuevas Ordenes ?");
    if (!DialogService::actual().confirma(
            QStringLiteral("La lista de Ordenes importadas\rya contiene registros,\r\r¿ Desea limpiarla antes de ") +
            fin))
        return true;
    return Limpia();
}

// Adds up the rows dropped in two places: with 2 left out by the reader and 1 by
// ImportaOrdenes::Agrega, the message speaks of 3.
void TfrmImpOrds::agrega(const Lectura &l)
{
    TdmMain &dm = *dmMain();
    int fuera = l.omitidos;
    try {
        fuera += ImportaOrdenes::Agrega(dm, l.renglones);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kTabla);
    }
    abreLista();
    // A complete Order Express file goes directly to registering, which still asks for
    // confirmation. If rows were left out, the user is told and has to press the button.
    if (opcion() == 5) {
        if (fuera > 0) {
            DialogService::actual().mensaje(ArchivosOrdenes::TextoOmitidos(fuera));
            btRegistrar->setFocus();
        } else {
            btRegistrarClick();
        }
        return;
    }
    if (fuera > 0)
        DialogService::actual().mensaje(noIncluidos(fuera));
    btRegistrar->setFocus();
}

void TfrmImpOrds::Lee(const QString &ruta)
{
    TdmMain &dm = *dmMain();
    const QDate hoy = ahora().date();
    const int o = opcion();
    // Order Express refuses a list with rows instead of offering to clear it. This is why the
    // question in preguntaLista is skipped for it further down.
    if (o == 5 && renglones() > 0) {
        DialogService::actual().mensaje(QStringLiteral("La lista de Ordenes importadas\rya contiene registros,\r\rDebe "
                                                       "limpiarla antes de Importar nuevas Ordenes."),
                                        TipoMensaje::Advertencia);
        btLimpiar->setFocus();
        return;
    }
    Lectura l;
    try {
        // Reading and parsing finish before the table is touched, so a file that throws or is
        // refused leaves the current list intact.
        const QByteArray archivo = codec1252::leeArchivoBytes(ruta);
        switch (o) {
        case 1:
            l = ImportaOrdenes::LeeTavrin(archivo, hoy);
            break;
        case 2:
            l = ArchivosOrdenes::LeeRiaEnvia(archivo, hoy);
            break;
        case 3:
            l = ArchivosOrdenes::LeeIntermexRecibo(archivo, hoy);
            break;
        case 4:
            l = ArchivosOrdenes::LeeIntermexAscii(archivo, hoy);
            break;
        case 5:
            l = ArchivosOrdenes::LeeOrderExpress(archivo, hoy);
            break;
        default:
            l = ArchivosOrdenes::LeeUSMoneyExpress(archivo, hoy);
            break;
        }
    } catch (const std::exception &e) {
        DialogService::actual().mensaje(QString::fromUtf8(e.what()), TipoMensaje::Error);
        return;
    }
    // rechazo turns down the file as a whole, whereas omitidos only counts single rows left out of
    // a file that is accepted.
    if (!l.rechazo.isEmpty()) {
        DialogService::actual().mensaje(l.rechazo, TipoMensaje::Advertencia);
        return;
    }
    // These two formats identify the sender by an agency id. It is translated into the company
    // number in tBancos, which is then put on every row; an unknown agency stops the import before
    // anything is stored.
    if (o == 2 || o == 4) {
        const QVariant banco = dm.dbMain().scalar(QStringLiteral("SELECT Banco FROM tBancos WHERE IdAgencia = ?"),
                                                  {l.agencia}, QStringLiteral("tBancos"));
        if (!banco.isValid() || banco.isNull()) {
            DialogService::actual().mensaje(ArchivosOrdenes::TextoAgenciaDesconocida(l.agencia),
                                            TipoMensaje::Advertencia);
            btCerrar->setFocus();
            return;
        }
        for (ArchivosOrdenes::Renglon &r : l.renglones)
            r.company = banco.toString();
    }
    // Comes after every check on the file, so the user is not asked to clear the list for a file
    // that would then be refused.
    if (o == 5)
        FArchivoOrderExpress = ruta;
    else if (!preguntaLista())
        return;
    agrega(l);
}

void TfrmImpOrds::btBorrarClick()
{
    // The count comes from the table itself, since the grid may still show rows that another
    // computer has already cleared.
    if (!m_lista || !grid->selectionModel() || !grid->currentIndex().isValid() || renglones() == 0)
        return;
    // Moves m_lista to the row selected in the grid; the names in the question and the IdRenglon
    // deleted below are read from that position.
    if (!m_modelo || !m_modelo->positionDataset(grid->currentIndex().row()))
        return;
    const QString pregunta = QStringLiteral("¿ Esta seguro de querer borrar la Orden a nombre de: \r") +
                             m_lista->text(QStringLiteral("Nombre")) + u' ' +
                             m_lista->text(QStringLiteral("ApellidoPaterno")) + u' ' +
                             m_lista->text(QStringLiteral("ApellidoMaterno")) + QStringLiteral(" ?");
    if (!DialogService::actual().confirma(pregunta))
        return;
    TdmMain &dm = *dmMain();
    try {
        // Deletes by IdRenglon, because two orders can carry the same name.
        dm.dbMain().exec(QStringLiteral("DELETE FROM tTempOrd WHERE IdRenglon = ?"),
                         {m_lista->integer(QStringLiteral("IdRenglon"))}, kTabla);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kTabla);
    }
    abreLista();
}

void TfrmImpOrds::btRegistrarClick()
{
    TdmMain &dm = *dmMain();
    if (renglones() == 0) {
        DialogService::actual().mensaje(QStringLiteral("No existen Ordenes importadas en la lista."));
        btSeleccionar->setFocus();
        return;
    }
    // Taken once, so the registration day, the file name and Registra work from the same instant
    // even if the question stays open past midnight.
    const QDateTime momento = ahora();
    const QDate dia = ImportaOrdenes::FechaRegistro(dm, momento.date());
    if (!DialogService::actual().confirma(ImportaOrdenes::PreguntaRegistro(dm.NombreEmpresaActiva, dia)))
        return;
    // Rows may remain from an earlier session. With option 5 checked but no Order Express file
    // read in this window, there is no name to borrow and the CSV register is used.
    const bool orderExpress = opcion() == 5 && !FArchivoOrderExpress.isEmpty();
    // The Order Express register takes only the base name of the file read, and both go to the
    // text folder: a path from the file dialog never chooses where the register is written.
    const QString nombre =
        orderExpress
            ? QFileInfo(FArchivoOrderExpress).completeBaseName() + QStringLiteral(".SAL")
            : QStringLiteral("OrdsRegs_") + momento.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".csv");
    // Only the last suffix is replaced: lote.07.ent gives lote.07.SAL. A CSV register made on 5
    // March 2024 at 14:07:09 is called OrdsRegs_20240305140709.csv.
    const QString archivo = QDir(dm.RutaArchTexto).filePath(nombre);
    ImportaOrdenes::Resumen r;
    try {
        r = ImportaOrdenes::Registra(
            dm, dia, orderExpress ? ImportaOrdenes::Registro::OrderExpress : ImportaOrdenes::Registro::Csv, archivo,
            momento);
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, e.table());
        abreLista();
        return;
    }
    // Reopened before the summary appears, so the grid behind it already shows what registering
    // left in the table.
    abreLista();
    frmConfirma()->MuestraAviso(QStringLiteral("Aviso"), ImportaOrdenes::TextoResumen(r), {}, true, false, kBlanco,
                                kVerde, kTeal);
}
