/*
 * Keeps the occupations and the customer groups, and refuses to delete the ones still in use. Each
 * window gives its base catalogue a configuration, adds and binds its own fields, and then answers
 * the base's hooks for new rows, refusals and questions. The rules in Sectores query the database
 * directly and return a refusal text, empty when the deletion may go on. In the occupations window
 * a save can lead to the activity picker: the hook before the save sets m_abreSelector, and the
 * one after it clears the flag and queues the search.
 */
#include "customers/sectores.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/nextnumber.h"
#include "core/db/primerafila.h"
#include "core/schema/esquema.h"
#include "customers/catalogooficial.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <optional>

namespace {

const QString kClaveSector = QStringLiteral("ClaveSector");
const QString kSector = QStringLiteral("Sector");
const QString kClaveActividad = QStringLiteral("ClaveActividad");
const QString kAltoRiesgo = QStringLiteral("AltoRiesgo");
const QString kNoAplica = QStringLiteral("1000");
const QString kNumeroDivisa = QStringLiteral("NumeroDivisa");
const QString kClaveInterna = QStringLiteral("ClaveInterna");
const QString kDivisa = QStringLiteral("Divisa");

// The first row of the statement, its columns in order; nothing when there is none.
std::optional<QVariantList> primera(const db::Database &db, const QString &sql, const QVariantList &params,
                                    const QString &tabla)
{
    // The limit is appended here, so a statement passed in must not end in a LIMIT or a semicolon
    // of its own.
    return db::primeraFila(db, sql + QStringLiteral(" LIMIT 1"), params, tabla);
}

// Expects the name, paternal surname and maternal surname as the first three columns, so the
// SELECTs that feed it must keep that order.
QString nombreDe(const QVariantList &fila)
{
    return Sectores::NombreUsuario(fila.value(0).toString(), fila.value(1).toString(), fila.value(2).toString());
}

} // namespace

// ---- rules ----

QString Sectores::NombreUsuario(const QString &nombre, const QString &paterno, const QString &materno)
{
    QString s = nombre;
    if (!paterno.isEmpty()) {
        // The maternal surname is added only inside this branch: "Ana", "", "Ruiz" gives "Ana",
        // while "Ana", "Soto", "Ruiz" gives "Ana Soto Ruiz".
        s += QLatin1Char(' ') + paterno;
        if (!materno.isEmpty())
            s += QLatin1Char(' ') + materno;
    }
    return s;
}

// Looks first at the customers' own occupation and, only if none matches, at the activities in
// their files. Both statements return the same four columns, so the text below is built the same
// way from either; the fourth is the company number, needed because the search is not limited to
// the active company.
QString Sectores::SectorEnUso(const QString &claveSector, const QString &descripcion)
{
    const db::Database db = dmMain()->dbMain();
    auto usuario = primera(db,
                           QStringLiteral("SELECT Nombre, ApellidoPaterno, ApellidoMaterno, NumEmp FROM tCliente "
                                          "WHERE ClaveSector = ?"),
                           {claveSector}, QStringLiteral("tCliente"));
    // An activity of a customer's file naming an occupation that is gone would drop out of the
    // file and the exports, which join the occupations.
    if (!usuario)
        usuario = primera(db,
                          QStringLiteral("SELECT c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, c.NumEmp FROM "
                                         "tActividades a JOIN tCliente c ON c.NumEmp = a.NumEmp AND c.ClaveCliente = "
                                         "a.ClaveCliente WHERE a.ClaveSector = ?"),
                          {claveSector}, QStringLiteral("tActividades"));
    if (!usuario)
        return {};
    return QStringLiteral("No es posible borrar la Ocupación, Profesión, Actividad o Giro del Negocio:\r") +
           descripcion + QStringLiteral("\r") + QStringLiteral("porque se utiliza en el Usuario") +
           QStringLiteral("\r") + nombreDe(*usuario) + QStringLiteral("\r") + QStringLiteral("en la Empresa: ") +
           usuario->value(3).toString();
}

bool Sectores::ExisteActividad(const QString &clave)
{
    // Selects the key itself, so a null result means that no row has it.
    return !dmMain()
                ->dbLocal()
                .scalar(QStringLiteral("SELECT Clave FROM tActividades WHERE Clave = ?"), {clave},
                        QStringLiteral("tActividades"))
                .isNull();
}

// Draws above the highest number in use and does not fill gaps: with 10, 11 and 42 taken the next
// is 43. The range holds currencies as well as groups, because both share the table and its
// numbers.
db::NumberDraw Sectores::SorteoGrupo(const db::Database &db)
{
    const db::TableDef &divisas = esquema::tabla(db::names::Main, QStringLiteral("tDivisas"));
    db::NumberDraw grupos;
    grupos.sources = {{divisas, kNumeroDivisa, db::Filter::between(kNumeroDivisa, 10, 99)}};
    // The floor of 9 makes 10 the first number when the range is empty.
    grupos.atLeast = 9;
    if (db::highestNumber(db, grupos) < 99)
        return grupos;
    // With 99 taken the range can give no higher number, so the draw has no filter: if the table's
    // highest is 120, the next is 121.
    db::NumberDraw todas;
    todas.sources = {{divisas, kNumeroDivisa, {}}};
    return todas;
}

// Checks from the cheapest to the widest and returns at the first hit: the fixed group without a
// query, then customers of any company, then the operations of the active company only.
QString Sectores::GrupoEnUso(qint64 numeroDivisa, const QString &nombre)
{
    if (numeroDivisa == 7)
        return QStringLiteral("No es posible borrar el Grupo: \r") + nombre + QStringLiteral("\r") +
               QStringLiteral("porque es básico para el Sistema.");
    const db::Database db = dmMain()->dbMain();
    if (const auto c = primera(db,
                               QStringLiteral("SELECT Nombre, ApellidoPaterno, ApellidoMaterno FROM tCliente WHERE "
                                              "NumeroDivisa = ?"),
                               {numeroDivisa}, QStringLiteral("tCliente")))
        return QStringLiteral("No es posible borrar el Grupo: \r") + nombre + QStringLiteral("\r") +
               QStringLiteral("porque se utiliza en el Usuario") + QStringLiteral("\r") + nombreDe(*c);
    // A table name cannot be a bound parameter, so it is put into the text from this fixed list;
    // the values are still bound.
    for (const QString &tabla : {QStringLiteral("tMovtos"), QStringLiteral("tProces")}) {
        const auto op =
            primera(db, QStringLiteral("SELECT Tipo, Folio FROM %1 WHERE NumEmp = ? AND NumeroDivisa = ?").arg(tabla),
                    {dmMain()->EmpresaActiva, numeroDivisa}, tabla);
        if (!op)
            continue;
        const QString tipo = op->value(0).toString();
        const QString nombreTipo = tipo == u"C"   ? QStringLiteral("Compra")
                                   : tipo == u"V" ? QStringLiteral("Venta")
                                   : tipo == u"I" ? QStringLiteral("Entrada")
                                                  : QStringLiteral("Salida");
        return QStringLiteral("No es posible borrar el Grupo: ") + nombre + QStringLiteral("\r") +
               QStringLiteral("porque se tiene registrada la operación de ") + nombreTipo + QStringLiteral("\r") +
               QStringLiteral("con el Folio : ") + op->value(1).toString();
    }
    return {};
}

// ---- occupations ----

namespace {

// The order of the columns matters beyond the display: the double click finds the risk column by
// its position in this list. The headings must follow the same order.
VentanaCatalogo::Configuracion configSector()
{
    VentanaCatalogo::Configuracion c;
    c.tabla = QStringLiteral("tSector");
    c.titulo = QStringLiteral("Ocupaciones, Profesiones, Actividades o Giros del Negocio");
    c.columnas = {kClaveSector, kSector, kClaveActividad, kAltoRiesgo};
    c.encabezados = {QStringLiteral("Número"), QStringLiteral("Descripción"), QStringLiteral("Clave Oficial Actividad"),
                     QStringLiteral("Considera Alto Riesgo")};
    c.conBusqueda = false;
    c.campoClave = kClaveSector;
    c.primeraClave = 1000;
    return c;
}

} // namespace

TfrmSector::TfrmSector(QWidget *parent) : VentanaCatalogo(configSector(), parent)
{
    setObjectName(QStringLiteral("frmSector"));
    resize(800, 400);
    lbClave = new QLabel(this);
    lbClave->setObjectName(QStringLiteral("lbClave"));
    edSector = new QLineEdit(this);
    edSector->setObjectName(QStringLiteral("edSector"));
    edClaveActividad = new QLineEdit(this);
    edClaveActividad->setObjectName(QStringLiteral("edClaveActividad"));
    chAltoRiesgo = new QCheckBox(QStringLiteral("Considera Alto Riesgo"), this);
    chAltoRiesgo->setObjectName(QStringLiteral("chAltoRiesgo"));
    btBuscaActividad = new QPushButton(QStringLiteral("B&uscar Actividad..."), this);
    btBuscaActividad->setObjectName(QStringLiteral("btBuscaActividad"));
    botones->insertWidget(3, btBuscaActividad);
    for (QWidget *w :
         {static_cast<QWidget *>(btNuevo), static_cast<QWidget *>(btGrabar), static_cast<QWidget *>(btBuscaActividad),
          static_cast<QWidget *>(grid), static_cast<QWidget *>(edSector), static_cast<QWidget *>(edClaveActividad),
          static_cast<QWidget *>(chAltoRiesgo)})
        w->setProperty("tag", 2);
    btBorrar->setProperty("tag", 0);
    campos->addRow(QStringLiteral("Número:"), lbClave);
    campos->addRow(QStringLiteral("Descripción:"), edSector);
    campos->addRow(QStringLiteral("Clave Oficial Actividad:"), edClaveActividad);
    campos->addRow(chAltoRiesgo);
    enlaza(edSector, kSector);
    enlaza(edClaveActividad, kClaveActividad);
    enlaza(chAltoRiesgo, kAltoRiesgo);
    ordenEnter({edSector, edClaveActividad, chAltoRiesgo});
    // Held as a function object, so another picker can be put in its place without changing
    // BuscaActividad.
    obtenActividad = &TfrmGetActiv::ObtenActividad;
    connect(btBuscaActividad, &QPushButton::clicked, this, &TfrmSector::BuscaActividad);
    // A double click on the risk column flips the flag; on another column it opens the activity
    // search.
    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.column() == configuracion().columnas.indexOf(kAltoRiesgo))
            AlternaRiesgo();
        else
            BuscaActividad();
    });
    // Comes last, once the fields exist and are bound. Virtual calls made from here reach this
    // class's overrides, which calls from the base constructor would not.
    muestraRegistro();
}

// A row still being inserted does not count as the system's own even when its key is 1000, so it
// can be filled in and saved.
bool TfrmSector::esNoAplica()
{
    return tabla().state() != db::Dataset::State::Insert && tabla().text(kClaveSector) == kNoAplica;
}

void TfrmSector::estadoCampos()
{
    const db::Dataset &t = tabla();
    // With eof and bof both true there is no row to read, so the label is blank unless a record is
    // being edited.
    lbClave->setText(editando() || !(t.eof() && t.bof()) ? t.text(kClaveSector) : QString());
}

void TfrmSector::nuevoRegistro()
{
    // This column has no field in the window, so its starting value is set here.
    tabla().setValue(QStringLiteral("PermiteVtasGde"), false);
    tabla().setValue(kAltoRiesgo, false);
}

QString TfrmSector::rechazoModificacion()
{
    if (!esNoAplica())
        return {};
    return QStringLiteral("No es posible modificar la Descripción \"No Aplica\"\rporque es básico para el Sistema.");
}

// Cannot stop the save: an official key that the catalogue lacks is replaced by null after the
// warning, and the rest of the record goes on to be stored. An empty key is accepted without a
// warning.
void TfrmSector::antesDeGrabar(bool)
{
    db::Dataset &t = tabla();
    const QString actividad = t.text(kClaveActividad);
    if (actividad.isEmpty() || Sectores::ExisteActividad(actividad))
        return;
    DialogService::actual().mensaje(QStringLiteral("La Clave Oficial de la Actividad\rno se encuentra en el Catálogo "
                                                   "de Claves.\r\rSe recomienda buscar la Clave apropiada."),
                                    TipoMensaje::Advertencia);
    t.setValue(kClaveActividad, QVariant());
    // Only noted here, because the picker must wait until this save has finished; despuesDeGrabar
    // acts on it.
    m_abreSelector = true;
}

void TfrmSector::despuesDeGrabar(bool)
{
    if (!m_abreSelector)
        return;
    // Cleared before the search is queued, since the search may itself save and come back through
    // this hook.
    m_abreSelector = false;
    // The zero delay lets the current save return to the event loop before the picker opens. The
    // timer is tied to this window, so it does not fire if the window is destroyed first, and the
    // button is checked again because its state may have changed meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (btBuscaActividad->isVisible() && btBuscaActividad->isEnabled())
            BuscaActividad();
    });
}

void TfrmSector::AlternaRiesgo()
{
    // Without a current row or an edit under way there is no record whose flag could change.
    if (filaActual() < 0 && !editando())
        return;
    marcaCambio();
    chAltoRiesgo->setChecked(!chAltoRiesgo->isChecked());
}

// Takes the description as the search text and brings back an official key and name. Nothing is
// changed when there is no record, the row is the system's own, or the picker returns false or an
// empty name.
void TfrmSector::BuscaActividad()
{
    if (filaActual() < 0 && !editando())
        return;
    if (esNoAplica()) {
        DialogService::actual().mensaje(
            QStringLiteral("No es posible buscar la Clave Oficial de la Descripción \"No Aplica\"."),
            TipoMensaje::Advertencia);
        return;
    }
    const QString descripcion = edSector->text();
    QString clave, oficial;
    if (!obtenActividad(descripcion, clave, oficial) || oficial.isEmpty())
        return;
    // Read before marcaCambio, so it tells whether an edit was already under way when the search
    // began.
    const bool editaAqui = !editando();
    marcaCambio();
    QString nombre = oficial;
    // The question is asked only when there is a description and it differs from the official
    // name. Answering no keeps the description, but the key is still updated below.
    if (!descripcion.isEmpty() && descripcion != oficial &&
        !DialogService::actual().confirma(
            QStringLiteral("¿Desea re-emplazar la Descripción como esta escrita actualmente:\r") + descripcion +
            QStringLiteral("\r") + QStringLiteral("con la Actividad:") + QStringLiteral("\r") + oficial +
            QStringLiteral("\r") + QStringLiteral("como viene en el catálogo del Gobierno?") + QStringLiteral("\r\r") +
            QStringLiteral("Si presiona \"NO\", Solo se actualizará") + QStringLiteral("\r") +
            QStringLiteral("la Clave de la Ocupación, Profesión, Actividad o Giro del Negocio")))
        nombre = descripcion;
    // Cuts to 50 characters whichever name was chosen: an official name of 64 loses its last 14.
    edSector->setText(nombre.left(50));
    if (!clave.isEmpty())
        edClaveActividad->setText(clave);
    // Saves only when the search itself began the change. If the operator was already editing, the
    // new values stay in the fields with the other pending changes.
    if (editaAqui)
        Graba(false);
    chAltoRiesgo->setFocus();
}

QString TfrmSector::rechazoBorrado()
{
    // Tested before the usage search, so the system's row is refused even when no customer has it.
    if (esNoAplica())
        return QStringLiteral("No es posible borrar la Descripción \"No Aplica\"\rporque es básico para el Sistema.");
    return Sectores::SectorEnUso(tabla().text(kClaveSector), tabla().text(kSector));
}

QString TfrmSector::preguntaBorrado()
{
    return QStringLiteral("¿ Esta seguro de querer borrar la Ocupación, Profesión, Actividad o Giro del Negocio: \r") +
           tabla().text(kSector) + QStringLiteral(" ?");
}

// ---- customer groups ----

namespace {

VentanaCatalogo::Configuracion configGpoCltes()
{
    VentanaCatalogo::Configuracion c;
    c.tabla = QStringLiteral("tDivisas");
    c.titulo = QStringLiteral("Grupos de Usuarios");
    c.columnas = {kClaveInterna, kDivisa};
    c.encabezados = {QStringLiteral("Clave"), QStringLiteral("Grupo")};
    // Limits the window to the rows marked as groups, which keeps the currencies of the same table
    // out of it.
    c.filtro = db::Filter::eq(QStringLiteral("Clientes"), true);
    c.conBusqueda = false;
    // The key is the number, while the grid shows ClaveInterna, a separate text column that is
    // filled on insert.
    c.campoClave = kNumeroDivisa;
    c.sorteo = &Sectores::SorteoGrupo;
    c.prepara = [](db::Dataset &ds) {
        // The group's number shown as its key.
        ds.events.beforePost = [](db::Dataset &d) {
            // Only inserts are touched, so editing a group leaves its shown key as stored. The
            // number must already be in the record at this point: 43 becomes "43".
            if (d.state() == db::Dataset::State::Insert)
                d.setValue(kClaveInterna, QString::number(d.integer(kNumeroDivisa)));
        };
    };
    return c;
}

} // namespace

TfrmGpoCltes::TfrmGpoCltes(QWidget *parent) : VentanaCatalogo(configGpoCltes(), parent)
{
    setObjectName(QStringLiteral("frmGpoCltes"));
    resize(525, 275);
    lbClave = new QLabel(this);
    lbClave->setObjectName(QStringLiteral("lbClave"));
    edDivisa = new QLineEdit(this);
    edDivisa->setObjectName(QStringLiteral("edDivisa"));
    for (QWidget *w : {static_cast<QWidget *>(btNuevo), static_cast<QWidget *>(btGrabar), static_cast<QWidget *>(grid),
                       static_cast<QWidget *>(edDivisa)})
        w->setProperty("tag", 1);
    btBorrar->setProperty("tag", 0);
    campos->addRow(QStringLiteral("Clave:"), lbClave);
    campos->addRow(QStringLiteral("Grupo:"), edDivisa);
    enlaza(edDivisa, kDivisa);
    ordenEnter({edDivisa});
    muestraRegistro();
}

void TfrmGpoCltes::estadoCampos()
{
    const db::Dataset &t = tabla();
    lbClave->setText(editando() || !(t.eof() && t.bof()) ? t.text(kClaveInterna) : QString());
}

// A group is a row of the currency table, so the columns that this window offers no field for get
// their starting values here.
void TfrmGpoCltes::nuevoRegistro()
{
    db::Dataset &t = tabla();
    t.setValue(QStringLiteral("ClaveGrupo"), QStringLiteral("1009"));
    // Clientes must be true, or the new row would fall outside the window's own filter and not be
    // listed.
    for (const char *campo : {"Clientes", "Activa", "Modulo"})
        t.setValue(QString::fromLatin1(campo), true);
    for (const char *campo : {"Directo", "Pagare", "Bancos", "MostrarBarra", "EsProducto"})
        t.setValue(QString::fromLatin1(campo), false);
    for (const char *campo : {"CotizCompra", "CotizVenta"})
        t.setValue(QString::fromLatin1(campo), 1.0);
    for (const char *campo : {"LimMinimo", "LimMaximo", "CotPond", "CotUltComp", "MaxAut", "LimRelevant", "TipCambOfic",
                              "LimIdenTD", "LimAleCpyIdent"})
        t.setValue(QString::fromLatin1(campo), 0.0);
    t.setValue(QStringLiteral("Simbolo"), QString());
    t.setValue(QStringLiteral("DescCorta"), QString());
    t.setValue(QStringLiteral("DivisaRel"), -1);
}

QString TfrmGpoCltes::rechazoBorrado()
{
    // Works on the current row: the number decides the answer, and the name only goes into the
    // text.
    return Sectores::GrupoEnUso(tabla().integer(kNumeroDivisa), tabla().text(kDivisa));
}

QString TfrmGpoCltes::preguntaBorrado()
{
    return QStringLiteral("¿ Esta seguro de querer borrar el Grupo: \r") + tabla().text(kDivisa) + QStringLiteral(" ?");
}
