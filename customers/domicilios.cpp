/*
 * Lists, edits and validates a customer's addresses around one record, FRegistro: cargaFila fills
 * it from a row, muestraRegistro puts it into the widgets, leeEntradas reads them back, and the
 * validation, duplicate search and writes work on the result. The base class supplies the window's
 * common handling, and these overrides give it the address part. Typing a complete postal code
 * fills a combo with its settlements, and picking one there fills in the colonia, the municipality
 * and, when it can be located, the city. Two flags inherited from the base, FNuevo and FEdita,
 * decide whether that assistance is available.
 */
#include "customers/domicilios.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/general.h"
#include "customers/buscacodpos.h"
#include "customers/codigospostales.h"
#include "customers/consultaclte.h"
#include "customers/datoscltevalida.h"
#include "customers/principales.h"
#include "customers/selectorescatalogo.h"
#include "shell/apoyodialogos.h"
#include "shell/confirma.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace C = ConsultaClte;

namespace {

// The list's fields: the full address is computed from the hidden ones after the third.
const QStringList CamposLista{"Domicilio", "Principal", "Descripcion", "NumExt", "NumInt", "CP", "Colonia", "Ciudad"};

} // namespace

TfrmDomicilios::TfrmDomicilios(QWidget *owner) : TfrmSubregistro(QStringLiteral("Domicilios"), owner)
{
    setObjectName(QStringLiteral("frmDomicilios"));
    chkPrincipal = new QCheckBox(QStringLiteral("Domicilio Principal"), gbDatos);
    chkPrincipal->setObjectName(QStringLiteral("chkPrincipal"));
    // Builds a text box with its length limit and upper-case handling, and reports its edits to
    // CambioDato. textChanged also fires on setText, so filling the boxes from code reaches
    // CambioDato as well.
    const auto edita = [this](const char *nombre, int largo) {
        auto *e = new QLineEdit(gbDatos);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setMaxLength(largo);
        apoyo::mayusculas(e);
        connect(e, &QLineEdit::textChanged, this, &TfrmSubregistro::CambioDato);
        return e;
    };
    edDomicilio = edita("edDomicilio", 100);
    edNumExt = edita("edNumExt", 30);
    edNumInt = edita("edNumInt", 30);
    edCP = edita("edCP", 12);
    edColonia = edita("edColonia", 60);
    edMunicipio = edita("edMunicipio", 50);
    edDescripcion = edita("edDescripcion", 50);
    btSetColCp = apoyo::boton(gbDatos, QStringLiteral(">"), QStringLiteral("btSetColCp"));
    btSetColCp->setToolTip(QStringLiteral("Mostrar las Colonias y Urbanizaciones del Código Postal escrito"));
    cbCPsMunics = new QComboBox(gbDatos);
    cbCPsMunics->setObjectName(QStringLiteral("cbCPsMunics"));
    btSelectCPDatos = apoyo::boton(gbDatos, QStringLiteral("Seleccionar"), QStringLiteral("btSelectCPDatos"));
    btSelectCPDatos->setToolTip(QStringLiteral("Seleccionar la Colonia o Urbanización"));
    btBuscCP = apoyo::boton(gbDatos, QStringLiteral("Obtener C.P..."), QStringLiteral("btBuscCP"));
    btBuscCP->setToolTip(QStringLiteral("Muestra la ventana de Códigos Postales (México)"));
    btCiudades = apoyo::boton(gbDatos, QStringLiteral("Ciudad..."), QStringLiteral("btCiudades"));
    btCiudades->setToolTip(QStringLiteral("Muestra la ventana de Ciudades"));
    btCiudades->setProperty("tag", 2);
    cbCiudad = new QComboBox(gbDatos);
    cbCiudad->setObjectName(QStringLiteral("cbCiudad"));

    auto *forma = new QFormLayout;
    forma->addRow(chkPrincipal);
    forma->addRow(QStringLiteral("Calle o Avenida:"), edDomicilio);
    forma->addRow(QStringLiteral("No. Ext.:"), edNumExt);
    forma->addRow(QStringLiteral("No. Int.:"), edNumInt);
    auto *cp = new QHBoxLayout;
    cp->addWidget(edCP);
    cp->addWidget(btSetColCp);
    cp->addWidget(btBuscCP);
    forma->addRow(QStringLiteral("Código Postal:"), cp);
    auto *colonias =
        new QGroupBox(QStringLiteral("Colonias y Urbanizaciones del Código Postal (para seleccionar)"), gbDatos);
    auto *filaColonias = new QHBoxLayout(colonias);
    filaColonias->addWidget(cbCPsMunics, 1);
    filaColonias->addWidget(btSelectCPDatos);
    forma->addRow(colonias);
    forma->addRow(QStringLiteral("Colonia:"), edColonia);
    auto *ciudad = new QHBoxLayout;
    ciudad->addWidget(btCiudades);
    ciudad->addWidget(cbCiudad, 1);
    forma->addRow(ciudad);
    forma->addRow(QStringLiteral("Municipio o Deleg.:"), edMunicipio);
    forma->addRow(QStringLiteral("Descripción:"), edDescripcion);
    layoutDatos()->addLayout(forma);

    connect(edCP, &QLineEdit::textChanged, this, &TfrmDomicilios::cambioCP);
    // clicked answers to the user alone: the setChecked in muestraRegistro does not pass through
    // CambioDato. The city combo differs, since currentIndexChanged also fires when code moves the
    // selection.
    connect(chkPrincipal, &QCheckBox::clicked, this, &TfrmSubregistro::CambioDato);
    connect(cbCiudad, &QComboBox::currentIndexChanged, this, &TfrmSubregistro::CambioDato);
    connect(btSetColCp, &QPushButton::clicked, this, &TfrmDomicilios::btSetColCpClick);
    connect(btSelectCPDatos, &QPushButton::clicked, this, &TfrmDomicilios::btSelectCPDatosClick);
    connect(btBuscCP, &QPushButton::clicked, this, &TfrmDomicilios::btBuscCPClick);
    connect(btCiudades, &QPushButton::clicked, this, &TfrmDomicilios::btCiudadesClick);
    // entradas() lists the widgets themselves, so this loop has to come after all of them have
    // been created.
    for (QWidget *w : entradas())
        enlazaEntrada(w);
    // The default search opens its own window, which lives just for the call. Being a public
    // std::function, it can be replaced by another source of code and settlement; btBuscCPClick
    // also copes with an empty one.
    buscaCodigoPostal = [](QWidget *duenio, QString &codigo, QString &asentamiento) {
        TfrmBuscCodPos busqueda(duenio);
        return busqueda.BuscaCodigoPostal(TfrmBuscCodPos::ModoSeleccion, codigo, asentamiento);
    };
}

void TfrmDomicilios::llenaCiudades()
{
    llenaCombo(cbCiudad, QStringLiteral("SELECT ClaveCiudad, Ciudad FROM tCiudad ORDER BY ClaveCiudad"),
               QStringLiteral("tCiudad"));
}

// The cities are loaded before the list is opened because muestraRegistro selects the record's
// city in cbCiudad, and the combo needs its items by then.
void TfrmDomicilios::Prepara(const QString &valor, const QString &claveCliente, int nivel, const QString &nombreCliente)
{
    llenaCiudades();
    Abre(valor, claveCliente, nivel, nombreCliente);
}

// exec() blocks until the window closes, so Cambio() is asked about the whole session and not
// about the state at opening.
bool TfrmDomicilios::MuestraDomicilios(const QString &valor, const QString &claveCliente, int nivel,
                                       const QString &nombreCliente)
{
    Prepara(valor, claveCliente, nivel, nombreCliente);
    exec();
    return Cambio();
}

ReglasSubregistro::ResultadoPrincipal
TfrmDomicilios::GrabaPrincipal(const ReglasSubregistro::TRCR_ClientePrincipales &cliente)
{
    return Principales::GrabaDomicilio(cliente);
}

bool TfrmDomicilios::EligeCiudad(const QString &claveCiudad)
{
    return eligeClave(cbCiudad, claveCiudad);
}

// Runs on typing and also on the setText calls of muestraRegistro and btBuscCPClick. Outside
// adding or editing the combo is emptied again, so merely browsing the addresses leaves no
// settlements on offer.
void TfrmDomicilios::cambioCP()
{
    CambioDato();
    llenaAsentamientos();
    if (!FNuevo && !FEdita)
        cbCPsMunics->clear();
}

// Does nothing while a fill is in progress, while the combo is disabled or while the code is
// incomplete, so the first digits typed cause no catalogue lookup. A complete code without
// settlements leaves the combo's previous items in place.
void TfrmDomicilios::llenaAsentamientos()
{
    if (m_llenando || !cbCPsMunics->isEnabled() || !CodigosPostales::EsCodigoCompleto(edCP->text()))
        return;
    m_llenando = true;
    const QStringList items = CodigosPostales::Asentamientos(edCP->text());
    if (!items.isEmpty()) {
        cbCPsMunics->clear();
        cbCPsMunics->addItems(items);
        cbCPsMunics->setCurrentIndex(0);
        // The focus moves only to a visible combo, because Prepara can load records without the
        // window being shown.
        if (cbCPsMunics->isEnabled() && cbCPsMunics->isVisible())
            cbCPsMunics->setFocus();
    }
    m_llenando = false;
}

void TfrmDomicilios::btSetColCpClick()
{
    llenaAsentamientos();
}

void TfrmDomicilios::btBuscCPClick()
{
    QString codigo, asentamiento;
    if (!buscaCodigoPostal || !buscaCodigoPostal(this, codigo, asentamiento))
        return;
    // When the text changes, this already fills the settlements through cambioCP. The explicit
    // call after it covers a code equal to the one in the box, for which Qt emits no textChanged.
    edCP->setText(codigo);
    llenaAsentamientos();
    // The settlement chosen in the search is looked up by its text. If it is not in the combo, the
    // selection stays where the fill left it and the focus is not sent to the button.
    const int i = general::BuscaTextoExactoCombo(cbCPsMunics, asentamiento, false);
    if (i >= 0) {
        cbCPsMunics->setCurrentIndex(i);
        btSelectCPDatos->setFocus();
    }
}

// Takes the code and the settlement from the chosen combo item, not from edCP, and resolves them
// to a place. Without a selection or a known place nothing is written and the user is sent to
// choose the city by hand.
void TfrmDomicilios::btSelectCPDatosClick()
{
    QString codigo, asentamiento;
    CodigosPostales::Lugar lugar;
    if (!general::DameClaveYTextoCombo(cbCPsMunics, asentamiento, codigo, -1) ||
        !CodigosPostales::DameLugar(codigo, asentamiento, lugar)) {
        cbCiudad->setFocus();
        return;
    }
    // Confirmation is asked only when a different colonia would be overwritten; an empty or
    // identical one goes straight on. Declining leaves colonia, municipality and city as they
    // were, since the question comes before the first write.
    if (!edColonia->text().isEmpty() && edColonia->text() != asentamiento &&
        !frmConfirma()->MuestraAviso(QStringLiteral("Alerta y Confirmación"),
                                     QStringLiteral("Se van a modificar la Colonia que ya tenía escrita del "
                                                    "Usuario:\r\r") +
                                         FNombreCliente,
                                     QStringLiteral("¿ Desea cambiar la información ?"), false, true, 16777215, 128,
                                     255)) {
        cbCiudad->setFocus();
        return;
    }
    edColonia->setText(asentamiento);
    edMunicipio->setText(lugar.municipio);
    // By this point the colonia and municipality are already written and they stay even if the
    // city cannot be located; the user then picks it in the combo. The city key in lugar is read
    // only after this call succeeds.
    if (!CodigosPostales::UbicaCiudad(lugar)) {
        cbCiudad->setFocus();
        return;
    }
    EligeCiudad(lugar.ciudad.ClaveCiudad);
    // With the address completed the next step is saving, so the focus goes to that button if it
    // can take it, and otherwise to the municipality.
    if (btActualiza->isEnabled() && btActualiza->isVisible())
        btActualiza->setFocus();
    else
        edMunicipio->setFocus();
}

void TfrmDomicilios::btCiudadesClick()
{
    // The city combo is a copy of tCiudad, so the catalogue window receives llenaCiudades as the
    // way to reload it.
    abreCatalogo(
        SelectoresCatalogo::Ciudades, [this] { llenaCiudades(); }, cbCiudad);
}

bool TfrmDomicilios::abreLista(Consultas::ConsultaPtr &lista)
{
    return C::AbreDomicilios(lista, FClaveCliente);
}

QStringList TfrmDomicilios::camposLista() const
{
    return CamposLista;
}

QStringList TfrmDomicilios::encabezadosLista() const
{
    return {QStringLiteral("Domicilio Completo"), QStringLiteral("Principal"), QStringLiteral("Descripcion")};
}

// Supplies the first column, the full address, and returns an invalid QVariant for the others.
// Fields are found by their position in CamposLista, so the source model's columns must follow
// that order: "NumExt" is read from column 3 and "CP" from column 5. The first three fields are
// the visible ones, so a new hidden field belongs after them.
QVariant TfrmDomicilios::valorCalculado(const QAbstractItemModel *fuente, int fila, int columna) const
{
    if (columna != 0)
        return {};
    const auto campo = [&](const char *nombre) {
        return fuente->index(fila, int(CamposLista.indexOf(QLatin1String(nombre)))).data(Qt::EditRole).toString();
    };
    TRCR_Domicilio d;
    d.Domicilio = campo("Domicilio");
    d.NumExt = campo("NumExt");
    d.NumInt = campo("NumInt");
    d.CP = campo("CP");
    d.Colonia = campo("Colonia");
    d.Ciudad = campo("Ciudad");
    return Principales::DomicilioCompleto(d);
}

void TfrmDomicilios::cargaFila(db::Dataset &fila)
{
    const auto t = [&fila](const char *campo) { return fila.text(QString::fromLatin1(campo)); };
    FRegistro.IdDomicilio = int(fila.integer(QStringLiteral("IdDomicilio")));
    FRegistro.Domicilio = t("Domicilio");
    FRegistro.NumExt = t("NumExt");
    FRegistro.NumInt = t("NumInt");
    FRegistro.CP = t("CP");
    FRegistro.Colonia = t("Colonia");
    FRegistro.ClaveCiudad = t("ClaveCiudad");
    FRegistro.Ciudad = t("Ciudad");
    FRegistro.ClaveEstado = t("ClaveEstado");
    FRegistro.Estado = t("Estado");
    FRegistro.ClavePais = t("ClavePais");
    FRegistro.Pais = t("Pais");
    FRegistro.Municipio = t("Municipio");
    FRegistro.Descripcion = t("Descripcion");
    FRegistro.Principal = fila.boolean(QStringLiteral("Principal"));
    // Not read from the row but derived from the country, by the same rule leeEntradas applies, so
    // a loaded address and an edited one are classified alike.
    FRegistro.Extranjero = FRegistro.ClavePais != CodigosPostales::PaisNacional;
}

void TfrmDomicilios::muestraRegistro()
{
    chkPrincipal->setChecked(FRegistro.Principal);
    edDomicilio->setText(FRegistro.Domicilio);
    edNumExt->setText(FRegistro.NumExt);
    edNumInt->setText(FRegistro.NumInt);
    edCP->setText(FRegistro.CP);
    edColonia->setText(FRegistro.Colonia);
    edMunicipio->setText(FRegistro.Municipio);
    edDescripcion->setText(FRegistro.Descripcion);
    // Has to follow the edCP assignment: that one can refill the combo through cambioCP and select
    // its first settlement, which would look like a choice nobody made.
    cbCPsMunics->setCurrentIndex(-1);
    eligeEnCombo(cbCiudad, FRegistro.ClaveCiudad, FRegistro.Ciudad);
}

// Reads the widgets back into FRegistro, trimming the texts so that stray blanks at the ends do
// not reach the validation, the duplicate search or the table. IdDomicilio has no widget and keeps
// its value, so the record still refers to the row it was loaded from.
void TfrmDomicilios::leeEntradas()
{
    FRegistro.Domicilio = edDomicilio->text().trimmed();
    FRegistro.NumExt = edNumExt->text().trimmed();
    FRegistro.NumInt = edNumInt->text().trimmed();
    FRegistro.CP = edCP->text().trimmed();
    FRegistro.Colonia = edColonia->text().trimmed();
    FRegistro.Municipio = edMunicipio->text().trimmed();
    FRegistro.Descripcion = edDescripcion->text().trimmed();
    QString clave, ciudad;
    general::DameClaveYTextoCombo(cbCiudad, ciudad, clave, -1);
    FRegistro.ClaveCiudad = clave;
    FRegistro.Ciudad = ciudad;
    FRegistro.Principal = chkPrincipal->isChecked();
    // National or foreign by the chosen city's country; with no city, foreign.
    FRegistro.ClavePais = clave.isEmpty() ? QString() : CodigosPostales::PaisDeCiudad(clave);
    FRegistro.Extranjero = FRegistro.ClavePais != CodigosPostales::PaisNacional;
}

// Lists the widgets that hold data. The four helper buttons are left out, which is why aplicaModo
// enables them separately. The constructor also walks this list to hook up each entry.
QList<QWidget *> TfrmDomicilios::entradas() const
{
    return {chkPrincipal, edDomicilio, edNumExt, edNumInt,    edCP,
            cbCPsMunics,  edColonia,   cbCiudad, edMunicipio, edDescripcion};
}

QWidget *TfrmDomicilios::primeraEntrada() const
{
    return edDomicilio;
}

// The base class goes first; then the buttons that help to fill in the address follow the editing
// state. On leaving it the settlements are dropped, as they belonged to the code being edited.
void TfrmDomicilios::aplicaModo()
{
    TfrmSubregistro::aplicaModo();
    const bool editando = FNuevo || FEdita;
    for (QPushButton *b : {btSetColCp, btSelectCPDatos, btBuscCP, btCiudades})
        b->setEnabled(editando);
    if (!editando)
        cbCPsMunics->clear();
}

// Checks the entries in order (street, outer number, postal code, colonia, city) and stops at the
// first that fails, leaving the focus on its widget. Inner number, municipality and description
// have no rule in this table.
bool TfrmDomicilios::validaCampos()
{
    // The rules receive nothing but the message to fill in, so the record has to be handed over
    // before the first one runs.
    DatosClteValida::PonDomicilio(FRegistro);
    const std::pair<bool (*)(QString &), QWidget *> reglas[] = {
        {DatosClteValida::ValidaCalle, edDomicilio}, {DatosClteValida::ValidaNumExt, edNumExt},
        {DatosClteValida::ValidaCodigoPostal, edCP}, {DatosClteValida::ValidaColonia, edColonia},
        {DatosClteValida::ValidaCiudad, cbCiudad},
    };
    for (const auto &[regla, campo] : reglas) {
        QString mensaje;
        if (!regla(mensaje)) {
            // A rule may reject without a text; the focus still moves and the result is still
            // false, just with no warning shown.
            if (!mensaje.isEmpty())
                advierte(mensaje);
            campo->setFocus();
            return false;
        }
    }
    return true;
}

int TfrmDomicilios::idDuplicado()
{
    C::DatosBusqueda datos;
    C::BuscaDomicilio(FClaveCliente, FRegistro, datos);
    return datos.IdEncontrado;
}

// Common start of the duplicate and deletion messages. It ends in a line break, so callers append
// their text directly: street REFORMA, outer number 10 and inner number 2 give "El DOMICILIO: ",
// then "REFORMA 10 2", then the caller's line. It reads FRegistro, which must already hold the
// address in question.
QString TfrmDomicilios::cabeza() const
{
    return QStringLiteral("El DOMICILIO: \r") + FRegistro.Domicilio.str() + u' ' + FRegistro.NumExt.str() + u' ' +
           FRegistro.NumInt.str() + u'\r';
}

QString TfrmDomicilios::mensajeDuplicado() const
{
    return cabeza() + QStringLiteral("ya se encuentra registrado");
}

QString TfrmDomicilios::mensajeMarcaPrincipal() const
{
    return QStringLiteral("Debe existir al menos un DOMICILIO\r marcado como principal se \r marcará este valor como "
                          "principal");
}

QString TfrmDomicilios::mensajeRechazoPrincipal() const
{
    return QStringLiteral("Debe existir al menos un DOMICILIO\rmarcado como principal.\r\rNo podra modificar el valor "
                          "pricipal\rhasta que selecione otro DOMICILIO\rcomo principal ");
}

// A new address needs the customer's key beside the record; modifica passes the record alone,
// which carries its own IdDomicilio.
bool TfrmDomicilios::inserta()
{
    return C::AgregaDomicilio(FClaveCliente, FRegistro);
}

bool TfrmDomicilios::modifica()
{
    return C::ModificaDomicilio(FRegistro);
}

bool TfrmDomicilios::copiaPrincipal()
{
    return C::CopiaDomicilioPrincipal(FClaveCliente, FRegistro);
}

// The decision is left to the shared rule for records with a principal mark; here it gets the
// address wording for three situations: a principal address must exist, none is marked yet, and
// this one is the principal. The lambda lets that rule save FRegistro without knowing the table.
bool TfrmDomicilios::reglaBorrado()
{
    return reglaBorradoConPrincipal(
        cabeza() + QStringLiteral("no puede ser eliminado por que debe existir un\rDOMICILIO Principal.\r\rSi desea "
                                  "eliminar este valor primero debera agregar\runo nuevo y marcarlo como principal"),
        QStringLiteral("No existe ninguna DOMICILIO marcado como principal,\rseleccione primero otro para poder "
                       "eliminarlo.\r\rEste DOMICILIO se marcará como Principal"),
        cabeza() + QStringLiteral("esta marcacado como Principal no puede ser borrado.\r\rSi desea eliminar este valor "
                                  "primero debera elegir\rotro DOMICILIO y marcarlo como principal."),
        [this] { return C::ModificaDomicilio(FRegistro); });
}

QString TfrmDomicilios::confirmacionBorrado() const
{
    return QStringLiteral("Esta apunto de borrar un Domicilio \r¿Desea continuar?");
}

const ReglasSubregistro::TextosAviso &TfrmDomicilios::textosAviso() const
{
    return Principales::AvisoDomicilio();
}

QString TfrmDomicilios::textoAviso() const
{
    return Principales::TextoDomicilio(FRegistro);
}
