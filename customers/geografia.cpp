/*
 * Implements the catalogue windows for countries, states and cities, along with the name and
 * in-use rules they share. Each window hands VentanaCatalogo a configuration with its table,
 * columns and headings, then builds its boxes, ties them to fields with enlaza and shows the
 * current row; the overrides add defaults, checks and delete refusals. The city window opens the
 * state one and the state window the country one, refilling its own list afterwards. m_existente
 * and m_abreSelector carry what a check before saving found to a later step.
 */
#include "customers/geografia.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "customers/catalogooficial.h"
#include "shell/apoyodialogos.h"
#include "shell/geometria.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>

namespace {

const QString kClavePais = QStringLiteral("ClavePais");
const QString kPais = QStringLiteral("Pais");
const QString kClaveEstado = QStringLiteral("ClaveEstado");
const QString kEstado = QStringLiteral("Estado");
const QString kClaveCiudad = QStringLiteral("ClaveCiudad");
const QString kCiudad = QStringLiteral("Ciudad");
const QString kClaveLocalidad = QStringLiteral("ClaveLocalidad");
const QString kAltoRiesgo = QStringLiteral("AltoRiesgo");
const QString kSistema = QStringLiteral("Sistema");

// The tag is a dynamic property, so any widget can carry it without a subclass and it is read back
// with property("tag").
void etiqueta(QWidget *w, const char *nombre, int tag)
{
    w->setObjectName(QString::fromLatin1(nombre));
    w->setProperty("tag", tag);
}

QLineEdit *edicion(QWidget *padre, const char *nombre, int tag)
{
    auto *e = new QLineEdit(padre);
    etiqueta(e, nombre, tag);
    return e;
}

// A list of a catalogue's rows by their "(key) name" text, the key as each entry's data.
void llenaLista(QComboBox *lista, const QString &tabla, const QString &clave, const QString &nombre)
{
    // Clearing the list and adding the first entry both move the current index. Without the
    // blocker those moves would be signalled as though the user had picked something.
    const QSignalBlocker bloqueo(lista);
    lista->clear();
    // Names of tables and columns cannot be bound as parameters, so they are put into the text by
    // arg; pass fixed identifiers only, never typed text. For countries it reads "SELECT
    // ClavePais, Pais FROM tPaises ORDER BY ClavePais".
    dmMain()->dbMain().forEach(
        QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1").arg(clave, nombre, tabla), {},
        [lista](const QSqlQuery &q) {
            // A row with key 52 and name FRANCIA is listed as "(52) FRANCIA" with "52" as its
            // data. The data is kept as text, and callers find an entry again by it with findData.
            lista->addItem(QStringLiteral("(") + q.value(0).toString() + QStringLiteral(") ") + q.value(1).toString(),
                           q.value(0).toString());
        },
        tabla);
}

// The name of the row's country or state, shown beside its key.
void nombreDe(db::Dataset &ds, const QString &campo, const QString &tabla, const QString &clave, const QString &nombre)
{
    // The same column name serves on both sides of the link, so this works only where the row and
    // the catalogue call the key alike, as ClavePais in tEstados and tPaises.
    db::LookupField l;
    l.name = campo;
    l.keyFields = {clave};
    l.lookupTable = esquema::tabla(db::names::Main, tabla);
    l.lookupKeys = {clave};
    l.resultField = nombre;
    ds.addLookupField(l);
}

} // namespace

// ---- rules ----

QString Geografia::NombrePais(const QString &typed)
{
    // QuitaAcentos hands its result back through the second argument. TfrmPaises::antesDeGrabar
    // both stores and compares this form, so the two cannot drift apart.
    QString sin;
    dmMain()->QuitaAcentos(typed, sin);
    return sin;
}

// Returns the reason the country cannot be deleted, or an empty string when no state and no
// customer refers to it.
QString Geografia::PaisEnUso(const QString &clavePais)
{
    const QString enUso = QStringLiteral("No es posible borrar el País porque está en uso.");
    const db::Database db = dmMain()->dbMain();
    // Only existence matters, hence LIMIT 1: a null scalar is taken as no row found. States are
    // looked at first, and one hit spares the customer queries.
    if (!db.scalar(QStringLiteral("SELECT ClaveEstado FROM tEstados WHERE ClavePais = ? LIMIT 1"), {clavePais},
                   QStringLiteral("tEstados"))
             .isNull())
        return enUso;
    // A customer whose nationality or country of birth is gone could no longer be saved.
    for (const char *campo : {"ClaveNacion", "ClavePais"})
        if (!db.scalar(QStringLiteral("SELECT ClaveCliente FROM tCliente WHERE %1 = ? LIMIT 1")
                           .arg(QString::fromLatin1(campo)),
                       {clavePais}, QStringLiteral("tCliente"))
                 .isNull())
            return enUso;
    return {};
}

// The official localities are looked up in the local database, not in the main one that holds the
// catalogues edited here.
bool Geografia::ExisteLocalidad(const QString &clave)
{
    return !dmMain()
                ->dbLocal()
                .scalar(QStringLiteral("SELECT Clave FROM tLocalidades WHERE Clave = ?"), {clave},
                        QStringLiteral("tLocalidades"))
                .isNull();
}

// ---- countries ----

namespace {

VentanaCatalogo::Configuracion configPaises()
{
    VentanaCatalogo::Configuracion c;
    c.tabla = QStringLiteral("tPaises");
    c.titulo = QStringLiteral("Países");
    // columnas and encabezados are matched by position, so a column added, moved or removed here
    // needs the same change in the headings.
    c.columnas = {kClavePais,
                  kPais,
                  QStringLiteral("CodigoTelInt"),
                  kAltoRiesgo,
                  QStringLiteral("ClaveISO"),
                  QStringLiteral("ClavePaisUIF")};
    c.encabezados = {QStringLiteral("Número"),
                     QStringLiteral("País"),
                     QStringLiteral("Código Tel. Intl."),
                     QStringLiteral("¿Se considera de Riesgo?"),
                     QStringLiteral("Clave ISO"),
                     QStringLiteral("Clave UIF")};
    c.campoClave = kClavePais;
    c.primeraClave = 100;
    return c;
}

} // namespace

TfrmPaises::TfrmPaises(QWidget *parent) : VentanaCatalogo(configPaises(), parent)
{
    setObjectName(QStringLiteral("frmPaises"));
    lbClave = new QLabel(this);
    lbClave->setObjectName(QStringLiteral("lbClave"));
    edPais = edicion(this, "edPais", 2);
    apoyo::mayusculas(edPais);
    edCodigoTelInt = edicion(this, "edCodigoTelInt", 2);
    chAltoRiesgo = new QCheckBox(QStringLiteral("¿Se considera de Riesgo?"), this);
    etiqueta(chAltoRiesgo, "chAltoRiesgo", 2);
    edClavePaisUIF = edicion(this, "edClavePaisUIF", 0);
    apoyo::mayusculas(edClavePaisUIF);
    edClaveISO = edicion(this, "edClaveISO", 2);
    for (QWidget *w :
         {static_cast<QWidget *>(btGrabar), static_cast<QWidget *>(btBorrar), static_cast<QWidget *>(grid)})
        w->setProperty("tag", 2);
    btNuevo->setProperty("tag", 0);
    campos->addRow(QStringLiteral("Número:"), lbClave);
    campos->addRow(QStringLiteral("País:"), edPais);
    campos->addRow(QStringLiteral("Código Tel. Intl.:"), edCodigoTelInt);
    campos->addRow(chAltoRiesgo);
    campos->addRow(QStringLiteral("Clave País UIF:"), edClavePaisUIF);
    campos->addRow(QStringLiteral("Clave ISO:"), edClaveISO);
    enlaza(edPais, kPais);
    enlaza(edCodigoTelInt, QStringLiteral("CodigoTelInt"));
    enlaza(chAltoRiesgo, kAltoRiesgo);
    enlaza(edClavePaisUIF, QStringLiteral("ClavePaisUIF"));
    enlaza(edClaveISO, QStringLiteral("ClaveISO"));
    ordenEnter({edPais, edCodigoTelInt, chAltoRiesgo, edClavePaisUIF, edClaveISO});
    // Left to the end, when the label and boxes exist. The base constructor could not do it, as
    // calls made from there do not reach this class's overrides yet.
    muestraRegistro();
}

// An empty key opens the window without choosing a row. A key that is not found does not stop it
// either: the result of PosicionaEn is ignored and the window is shown anyway.
void TfrmPaises::MuestraPais(const QString &clavePais)
{
    auto *w = new TfrmPaises;
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (!clavePais.isEmpty())
        w->PosicionaEn(clavePais);
    apoyo::muestraModal(w);
}

// Moves the dataset first and then the grid to the same row, so both agree on the current country.
// When the key is missing it returns false before the grid is touched.
bool TfrmPaises::PosicionaEn(const QString &clavePais)
{
    if (!localiza(kClavePais, clavePais))
        return false;
    IrAFila(modelo().rowForKey({clavePais}));
    return true;
}

void TfrmPaises::estadoCampos()
{
    const db::Dataset &t = tabla();
    // eof and bof together mean an empty table, where there is no key to read. The editing test
    // comes first so that a new row in an empty table still shows its key.
    lbClave->setText(editando() || !(t.eof() && t.bof()) ? t.text(kClavePais) : QString());
}

void TfrmPaises::nuevoRegistro()
{
    // New rows start with both flags at a definite false. rechazoBorrado reads Sistema, so a
    // country added here is not refused as a basic one.
    tabla().setValue(kSistema, false);
    tabla().setValue(kAltoRiesgo, false);
}

// Puts the accent-free name into the row on every save, but looks for a namesake only when the row
// is new; an existing row would otherwise meet itself. Throwing is what stops the save.
void TfrmPaises::antesDeGrabar(bool nuevo)
{
    db::Dataset &t = tabla();
    const QString nombre = Geografia::NombrePais(t.text(kPais));
    t.setValue(kPais, nombre);
    // Emptied on each attempt, so a rejection for another reason does not make despuesDeRechazo
    // search for a country left over from an earlier one.
    m_existente.clear();
    if (!nuevo)
        return;
    // The comparison ignores case, so a new "Francia" is refused when "FRANCIA" is already stored.
    const auto igual =
        primeraFila(QStringLiteral("tPaises"), db::Filter::equalsText(kPais, nombre, db::CaseSensitivity::Insensitive));
    if (!igual)
        return;
    // Noted before the throw because despuesDeRechazo needs the key to take the user to the
    // existing country.
    m_existente = igual->text(kClavePais);
    throw RechazoCatalogo(QStringLiteral("El País: \r") + nombre + QStringLiteral("\r") +
                              QStringLiteral("ya se encuentra en la lista") + QStringLiteral("\r") +
                              QStringLiteral("con el Número: ") + m_existente,
                          true);
}

void TfrmPaises::despuesDeRechazo()
{
    // edBuscar is tested because a catalogue can be configured without a search, as the states and
    // cities are.
    if (m_existente.isEmpty() || !edBuscar)
        return;
    // Reuses the ordinary search to land on the existing country: its key goes into the search box
    // as if typed. m_existente is emptied before Busca so that the same key is not searched for
    // twice.
    edBuscar->setText(m_existente);
    m_existente.clear();
    Busca();
}

void TfrmPaises::despuesDeGrabar(bool)
{
    TdmMain *dm = dmMain();
    // Only with UseSQL at 1 is the country passed on to the central side. This runs after the
    // save, so the values sent are those of the stored row, with the name already free of accents.
    if (dm->Pref.UseSQL != 1)
        return;
    const db::Dataset &t = tabla();
    dm->ActualizaPaisCentral(t.text(kPais), t.text(QStringLiteral("CodigoTelInt")), t.boolean(kSistema),
                             t.boolean(kAltoRiesgo), t.text(QStringLiteral("ClaveISO")));
}

// An empty answer lets the deletion go on. The Sistema flag is tested first, as it needs no query.
QString TfrmPaises::rechazoBorrado()
{
    if (tabla().boolean(kSistema))
        return QStringLiteral("No es posible borrar un País básico para el Sistema.");
    return Geografia::PaisEnUso(tabla().text(kClavePais));
}

QString TfrmPaises::preguntaBorrado()
{
    return QStringLiteral("¿ Esta seguro de querer borrar el País: \r") + tabla().text(kPais);
}

bool TfrmPaises::buscaTexto(const QString &texto)
{
    return buscaClaveONombre(texto, kClavePais, kPais, QStringLiteral("El País con Número o Nombre\r"),
                             QStringLiteral("El País con el Nombre\r"));
}

// ---- states ----

namespace {

VentanaCatalogo::Configuracion configEstados()
{
    VentanaCatalogo::Configuracion c;
    c.tabla = QStringLiteral("tEstados");
    c.titulo = QStringLiteral("Estados/Provincias");
    // NombrePais does not belong to tEstados; it is the lookup field that prepara adds below,
    // taking the country's name through ClavePais. The heading order has to follow this list.
    c.columnas = {kClaveEstado, kEstado, QStringLiteral("NombrePais"), QStringLiteral("ClaveEntFedNac"), kAltoRiesgo};
    c.encabezados = {QStringLiteral("Número"), QStringLiteral("Estado/Provincia"), QStringLiteral("País"),
                     QStringLiteral("Cve. Ent. Fed."), QStringLiteral("Riesgo")};
    c.conBusqueda = false;
    c.campoClave = kClaveEstado;
    c.primeraClave = 100;
    // The data module's rules of the table journal its rows and guard their deletes.
    c.conBitacora = false;
    c.prepara = [](db::Dataset &ds) {
        dmMain()->PonEventos(QStringLiteral("tEstados"), ds);
        nombreDe(ds, QStringLiteral("NombrePais"), QStringLiteral("tPaises"), kClavePais, kPais);
    };
    return c;
}

} // namespace

TfrmEstados::TfrmEstados(QWidget *parent) : VentanaCatalogo(configEstados(), parent)
{
    setObjectName(QStringLiteral("frmEstados"));
    lbClave = new QLabel(this);
    lbClave->setObjectName(QStringLiteral("lbClave"));
    edEstado = edicion(this, "edEstado", 2);
    cbPais = new QComboBox(this);
    etiqueta(cbPais, "cbPais", 2);
    edClaveEntFedNac = edicion(this, "edClaveEntFedNac", 2);
    chAltoRiesgo = new QCheckBox(QStringLiteral("Riesgo"), this);
    etiqueta(chAltoRiesgo, "chAltoRiesgo", 2);
    btPaises = new QPushButton(QStringLiteral("&Países..."), this);
    etiqueta(btPaises, "btPaises", 2);
    botones->insertWidget(3, btPaises);
    for (QWidget *w : {static_cast<QWidget *>(btNuevo), static_cast<QWidget *>(btGrabar),
                       static_cast<QWidget *>(btBorrar), static_cast<QWidget *>(grid)})
        w->setProperty("tag", 2);
    // The list is filled before enlaza and muestraRegistro, since a combo box cannot stand on a
    // country it does not hold yet.
    llenaPaises();
    campos->addRow(QStringLiteral("Número:"), lbClave);
    campos->addRow(QStringLiteral("Estado/Provincia:"), edEstado);
    campos->addRow(QStringLiteral("País:"), cbPais);
    campos->addRow(QStringLiteral("Cve. Ent. Fed.:"), edClaveEntFedNac);
    campos->addRow(chAltoRiesgo);
    enlaza(edEstado, kEstado);
    enlaza(cbPais, kClavePais);
    enlaza(edClaveEntFedNac, QStringLiteral("ClaveEntFedNac"));
    enlaza(chAltoRiesgo, kAltoRiesgo);
    ordenEnter({edEstado, cbPais, edClaveEntFedNac, chAltoRiesgo});
    connect(btPaises, &QPushButton::clicked, this, &TfrmEstados::btPaisesClick);
    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        // The column is found by its field name, so reordering columnas does not send the double
        // click to the wrong one.
        if (i.column() == configuracion().columnas.indexOf(kAltoRiesgo))
            AlternaRiesgo();
    });
    muestraRegistro();
}

void TfrmEstados::llenaPaises()
{
    llenaLista(cbPais, QStringLiteral("tPaises"), kClavePais, kPais);
}

void TfrmEstados::btPaisesClick()
{
    // What the row holds so far stays in the list once it is filled again.
    const QVariant elegido = cbPais->currentData();
    abrePaises();
    llenaPaises();
    // The fill leaves the first country current, so the former choice is set again by its key and
    // not by its position, which may have shifted. If there was none, or that country was deleted
    // meanwhile, the index becomes -1 and no entry is shown.
    cbPais->setCurrentIndex(elegido.isValid() ? cbPais->findData(elegido) : -1);
    cbPais->setFocus();
}

void TfrmEstados::AlternaRiesgo()
{
    // Does nothing when there is neither a current row nor an edit under way, as then there is no
    // state whose flag could change.
    if (filaActual() < 0 && !editando())
        return;
    chAltoRiesgo->setChecked(!chAltoRiesgo->isChecked());
    // The box was changed by code and not by a user's click, so the change is marked explicitly
    // before it is saved at once.
    marcaCambio();
    Graba(false);
}

void TfrmEstados::estadoCampos()
{
    const db::Dataset &t = tabla();
    lbClave->setText(editando() || !(t.eof() && t.bof()) ? t.text(kClaveEstado) : QString());
}

void TfrmEstados::closeEvent(QCloseEvent *event)
{
    // Closing drops an unfinished edit. It is cancelled before the base class handles the close,
    // so that one no longer finds a row being edited.
    if (editando())
        tabla().cancel();
    VentanaCatalogo::closeEvent(event);
}

// ---- cities ----

namespace {

VentanaCatalogo::Configuracion configCiudades()
{
    VentanaCatalogo::Configuracion c;
    c.tabla = QStringLiteral("tCiudad");
    c.titulo = QStringLiteral("Ciudades");
    c.columnas = {
        kClaveCiudad, kCiudad, kClaveLocalidad, kAltoRiesgo, QStringLiteral("Lada"), QStringLiteral("NombreEstado")};
    c.encabezados = {QStringLiteral("Número"), QStringLiteral("Ciudad"), QStringLiteral("Cve. Oficial. Localidad"),
                     QStringLiteral("Riesgo"), QStringLiteral("Lada"),   QStringLiteral("Estado")};
    c.conBusqueda = false;
    c.campoClave = kClaveCiudad;
    c.primeraClave = 1000;
    c.prepara = [](db::Dataset &ds) {
        // The table holds only the state's key; this lookup supplies the NombreEstado column
        // listed above.
        nombreDe(ds, QStringLiteral("NombreEstado"), QStringLiteral("tEstados"), kClaveEstado, kEstado);
    };
    return c;
}

} // namespace

TfrmCiudades::TfrmCiudades(QWidget *parent) : VentanaCatalogo(configCiudades(), parent)
{
    setObjectName(QStringLiteral("frmCiudades"));
    lbClave = new QLabel(this);
    lbClave->setObjectName(QStringLiteral("lbClave"));
    lbPais = new QLabel(this);
    lbPais->setObjectName(QStringLiteral("lbPais"));
    edCiudad = edicion(this, "edCiudad", 2);
    edClaveLocalidad = edicion(this, "edClaveLocalidad", 2);
    chAltoRiesgo = new QCheckBox(QStringLiteral("Riesgo"), this);
    etiqueta(chAltoRiesgo, "chAltoRiesgo", 2);
    edLada = edicion(this, "edLada", 2);
    cbEstado = new QComboBox(this);
    etiqueta(cbEstado, "cbEstado", 2);
    btEstados = new QPushButton(QStringLiteral("&Estados..."), this);
    etiqueta(btEstados, "btEstados", 2);
    btBuscaLocalidad = new QPushButton(QStringLiteral("B&uscar Localidad..."), this);
    etiqueta(btBuscaLocalidad, "btBuscaLocalidad", 2);
    botones->insertWidget(3, btEstados);
    botones->insertWidget(4, btBuscaLocalidad);
    for (QWidget *w : {static_cast<QWidget *>(btNuevo), static_cast<QWidget *>(btGrabar),
                       static_cast<QWidget *>(btBorrar), static_cast<QWidget *>(grid)})
        w->setProperty("tag", 2);
    // As with any combo tied to a field, the states have to be listed before the current row is
    // shown.
    llenaEstados();
    campos->addRow(QStringLiteral("Número:"), lbClave);
    campos->addRow(QStringLiteral("Ciudad:"), edCiudad);
    campos->addRow(QStringLiteral("Cve. Oficial. Localidad:"), edClaveLocalidad);
    campos->addRow(chAltoRiesgo);
    campos->addRow(QStringLiteral("Lada:"), edLada);
    campos->addRow(QStringLiteral("Estado:"), cbEstado);
    campos->addRow(QStringLiteral("País:"), lbPais);
    enlaza(edCiudad, kCiudad);
    enlaza(edClaveLocalidad, kClaveLocalidad);
    enlaza(chAltoRiesgo, kAltoRiesgo);
    enlaza(edLada, QStringLiteral("Lada"));
    enlaza(cbEstado, kClaveEstado);
    ordenEnter({edCiudad, edClaveLocalidad, chAltoRiesgo, edLada, cbEstado});
    // The locality search and the state window are held as callables, so either can be replaced
    // without touching the handlers that use them.
    obtenLocalidad = &TfrmGetLocalidad::ObtenLocalidad;
    abreEstados = [] {
        auto *w = new TfrmEstados;
        w->setAttribute(Qt::WA_DeleteOnClose);
        apoyo::muestraModal(w);
    };
    connect(btEstados, &QPushButton::clicked, this, &TfrmCiudades::btEstadosClick);
    connect(btBuscaLocalidad, &QPushButton::clicked, this, &TfrmCiudades::BuscaLocalidad);
    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        // Double clicks act on two columns only: the risk column flips the flag and saves, the
        // locality key opens the search. Both are found by field name.
        const int columna = configuracion().columnas.indexOf(kAltoRiesgo);
        if (i.column() == columna)
            AlternaRiesgo();
        else if (i.column() == configuracion().columnas.indexOf(kClaveLocalidad))
            BuscaLocalidad();
    });
    muestraRegistro();
}

void TfrmCiudades::Muestra()
{
    auto *w = new TfrmCiudades;
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Asked for before the modal call below, because the window has to be registered by the time
    // it is shown.
    geometria::alMostrarse(w);
    apoyo::muestraModal(w);
}

void TfrmCiudades::llenaEstados()
{
    llenaLista(cbEstado, QStringLiteral("tEstados"), kClaveEstado, kEstado);
}

void TfrmCiudades::btEstadosClick()
{
    // The chosen state is remembered by key while the other window may add, rename or delete
    // states; after the refill it is selected again, or nothing is when it is gone.
    const QVariant elegido = cbEstado->currentData();
    abreEstados();
    llenaEstados();
    cbEstado->setCurrentIndex(elegido.isValid() ? cbEstado->findData(elegido) : -1);
    cbEstado->setFocus();
}

void TfrmCiudades::estadoCampos()
{
    const db::Dataset &t = tabla();
    const bool hayFila = editando() || !(t.eof() && t.bof());
    lbClave->setText(hayFila ? t.text(kClaveCiudad) : QString());
    QString pais;
    // Without a row, or with a row that has no state yet, the value is null and the country label
    // is simply emptied.
    const QVariant estado = hayFila ? t.value(kClaveEstado) : QVariant();
    if (!estado.isNull()) {
        try {
            // A city stores no country of its own, so the name is reached through its state:
            // ClaveEstado leads to tEstados, and ClavePais from there to tPaises.
            pais = dmMain()
                       ->dbMain()
                       .scalar(QStringLiteral("SELECT p.Pais FROM tEstados e JOIN tPaises p ON p.ClavePais = "
                                              "e.ClavePais WHERE e.ClaveEstado = ?"),
                               {estado}, QStringLiteral("tEstados"))
                       .toString();
        } catch (const db::DbError &) {
            // Only shown; the row itself is fine.
        }
    }
    lbPais->setText(pais);
}

void TfrmCiudades::nuevoRegistro()
{
    tabla().setValue(kAltoRiesgo, false);
}

// A locality key missing from the official catalogue does not stop the save. The user is warned,
// the key is set to null and the city is stored without it; an empty key passes with no lookup.
void TfrmCiudades::antesDeGrabar(bool)
{
    db::Dataset &t = tabla();
    const QString localidad = t.text(kClaveLocalidad);
    if (localidad.isEmpty() || Geografia::ExisteLocalidad(localidad))
        return;
    DialogService::actual().mensaje(QStringLiteral("La Clave Oficial de la Localidad\rno se encuentra en el "
                                                   "Catálogo de Claves.\r\rSe recomienda buscar la Clave apropiada."),
                                    TipoMensaje::Advertencia);
    t.setValue(kClaveLocalidad, QVariant());
    // Only a note for despuesDeGrabar: opening the search at this point would start it in the
    // middle of a save.
    m_abreSelector = true;
}

void TfrmCiudades::despuesDeGrabar(bool)
{
    if (!m_abreSelector)
        return;
    // Lowered before the search is scheduled, because BuscaLocalidad may save too and come back
    // through here.
    m_abreSelector = false;
    // A zero timer waits for the event loop, so the search starts after the current save has
    // returned. Passing this as context drops the call if the window is destroyed first, and the
    // button test skips it if the window was hidden meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (btBuscaLocalidad->isVisible() && btBuscaLocalidad->isEnabled())
            BuscaLocalidad();
    });
}

// Looks up the official locality for the city's name and writes the result into the boxes. A
// cancelled search or an empty locality changes nothing.
void TfrmCiudades::BuscaLocalidad()
{
    if (filaActual() < 0 && !editando())
        return;
    const QString ciudad = edCiudad->text();
    QString clave, localidad;
    if (!obtenLocalidad(ciudad, clave, localidad) || localidad.isEmpty())
        return;
    // Read before marcaCambio, which marks the row as changed. If the user was already editing,
    // the new values stay in the boxes for them to save; otherwise they are saved here.
    const bool editaAqui = !editando();
    marcaCambio();
    QString nombre = localidad;
    // The question comes up only when a name exists and differs from the locality. An empty name
    // takes the locality straight away; a refusal keeps the typed name and still updates the key.
    if (!ciudad.isEmpty() && ciudad != localidad &&
        !DialogService::actual().confirma(QStringLiteral("¿Desea re-emplazar el Nombre de la Ciudad:\r") + ciudad +
                                          QStringLiteral("\r") + QStringLiteral("con la Localidad:") +
                                          QStringLiteral("\r") + localidad + QStringLiteral("?") +
                                          QStringLiteral("\r\r") +
                                          QStringLiteral("Si presiona \"NO\", Solo se "
                                                         "actualizará") +
                                          QStringLiteral("\r") + QStringLiteral("la Clave de la Localidad")))
        nombre = ciudad;
    // Cut to what the box accepts: with a limit of 30, a locality of 40 characters keeps its first
    // 30.
    edCiudad->setText(nombre.left(edCiudad->maxLength()));
    // A locality that comes without a key leaves the present key as it is.
    if (!clave.isEmpty())
        edClaveLocalidad->setText(clave);
    if (editaAqui)
        Graba(false);
    chAltoRiesgo->setFocus();
}

void TfrmCiudades::AlternaRiesgo()
{
    if (filaActual() < 0 && !editando())
        return;
    marcaCambio();
    chAltoRiesgo->setChecked(!chAltoRiesgo->isChecked());
    Graba(false);
}

// CiudadEnUso answers with a text when the city is in use, and that text is added under the
// refusal so the user sees the detail. An empty one lets the deletion go on.
QString TfrmCiudades::rechazoBorrado()
{
    const QString enUso = dmMain()->CiudadEnUso(tabla().value(kClaveCiudad), false);
    if (enUso.isEmpty())
        return {};
    return QStringLiteral("No es posible borrar la Ciudad porque está en uso") + QStringLiteral("\r") + enUso;
}

QString TfrmCiudades::preguntaBorrado()
{
    return QStringLiteral("¿ Esta seguro de querer borrar la Ciudad: \r") + tabla().text(kCiudad);
}
