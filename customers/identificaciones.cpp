/*
 * Adapts the TfrmSubregistro screen to a customer's identification documents: it supplies the
 * entry controls, list columns, checks, messages and storage calls. FRegistro is the state they
 * share. cargaFila fills it from a row, muestraRegistro shows it, and leeEntradas reads the
 * controls back into it; the checks, the duplicate search and the writes then work on that record
 * rather than on the controls. Storage goes through ConsultaClte, and the handling of principal
 * documents through Principales.
 */
#include "customers/identificaciones.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/general.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace C = ConsultaClte;

namespace {

const QString FormatoFecha = QStringLiteral("dd/MM/yyyy");

} // namespace

TfrmIdentificaciones::TfrmIdentificaciones(QWidget *owner) : TfrmSubregistro(QStringLiteral("Identificaciones"), owner)
{
    setObjectName(QStringLiteral("frmIdentificaciones"));
    chkPrincipal = new QCheckBox(QStringLiteral("Identificacion Principal"), gbDatos);
    chkPrincipal->setObjectName(QStringLiteral("chkPrincipal"));
    edIdent = new QLineEdit(gbDatos);
    edIdent->setObjectName(QStringLiteral("edIdent"));
    edIdent->setMaxLength(30);
    btTiposId = apoyo::boton(gbDatos, QStringLiteral("Tipo Id..."), QStringLiteral("btTiposId"));
    btTiposId->setToolTip(QStringLiteral("Muestra la ventana de Tipos de Identificación"));
    btTiposId->setProperty("tag", 2);
    cboTipoId = new QComboBox(gbDatos);
    cboTipoId->setObjectName(QStringLiteral("cboTipoId"));
    edFecha = new QLineEdit(gbDatos);
    edFecha->setObjectName(QStringLiteral("edFecha"));
    // Blanks are spaces in this mask, and text() leaves them out, so an untouched field returns
    // only its slashes; textoFecha deals with that.
    edFecha->setInputMask(QStringLiteral("99/99/9999; "));
    edDescripcion = new QLineEdit(gbDatos);
    edDescripcion->setObjectName(QStringLiteral("edDescripcion"));
    edDescripcion->setMaxLength(50);
    auto *etiquetaIdent = new QLabel(QStringLiteral("No. de Identif.:"), gbDatos);
    etiquetaIdent->setStyleSheet(QStringLiteral("color: red"));
    auto *forma = new QFormLayout;
    forma->addRow(chkPrincipal);
    forma->addRow(etiquetaIdent, edIdent);
    auto *tipo = new QHBoxLayout;
    tipo->addWidget(btTiposId);
    tipo->addWidget(cboTipoId, 1);
    forma->addRow(tipo);
    forma->addRow(QStringLiteral("Fecha Vencimiento:"), edFecha);
    forma->addRow(QStringLiteral("Descripción:"), edDescripcion);
    layoutDatos()->addLayout(forma);
    for (QLineEdit *e : {edIdent, edDescripcion}) {
        apoyo::mayusculas(e);
        connect(e, &QLineEdit::textChanged, this, &TfrmSubregistro::CambioDato);
    }
    connect(edFecha, &QLineEdit::textChanged, this, &TfrmSubregistro::CambioDato);
    connect(edFecha, &QLineEdit::editingFinished, this, &TfrmIdentificaciones::edFechaExit);
    connect(cboTipoId, &QComboBox::currentIndexChanged, this, &TfrmSubregistro::CambioDato);
    // clicked does not fire on setChecked, so showing a record does not signal a change from this
    // box. The text and combo signals used above do fire when muestraRegistro alters their
    // controls.
    connect(chkPrincipal, &QCheckBox::clicked, this, &TfrmSubregistro::CambioDato);
    connect(btTiposId, &QPushButton::clicked, this, &TfrmIdentificaciones::btTiposIdClick);
    // entradas returns the member pointers, so this loop has to come after all the controls have
    // been created.
    for (QWidget *w : entradas())
        enlazaEntrada(w);
}

void TfrmIdentificaciones::llenaTipos()
{
    llenaCombo(cboTipoId, QStringLiteral("SELECT ClaveId, TipoId FROM tTiposId ORDER BY ClaveId"),
               QStringLiteral("tTiposId"));
}

void TfrmIdentificaciones::Prepara(const QString &valor, const QString &claveCliente, int nivel,
                                   const QString &nombreCliente)
{
    // The types are loaded before the base opens the screen, so the combo already has its entries
    // when a record has to be shown.
    llenaTipos();
    Abre(valor, claveCliente, nivel, nombreCliente);
}

bool TfrmIdentificaciones::MuestraIdentificaciones(const QString &valor, const QString &claveCliente, int nivel,
                                                   const QString &nombreCliente)
{
    Prepara(valor, claveCliente, nivel, nombreCliente);
    exec();
    // exec blocks until the window closes, so the answer covers the whole session in it.
    return Cambio();
}

ReglasSubregistro::ResultadoPrincipal
TfrmIdentificaciones::GrabaPrincipal(const ReglasSubregistro::TRCR_ClientePrincipales &cliente)
{
    return Principales::GrabaIdentificacion(cliente);
}

bool TfrmIdentificaciones::EligeTipo(const QString &clave)
{
    return eligeClave(cboTipoId, clave);
}

void TfrmIdentificaciones::btTiposIdClick()
{
    // llenaTipos is handed over as the way to reload the combo, so that types edited in the
    // catalogue can appear without reopening this window.
    abreCatalogo(
        SelectoresCatalogo::TiposId, [this] { llenaTipos(); }, cboTipoId);
}

QString TfrmIdentificaciones::textoFecha() const
{
    // The slashes belong to the mask, so they are dropped before asking whether anything was
    // typed. A partly typed date counts as text and is returned as it stands.
    QString digitos = edFecha->text();
    digitos.remove(u'/');
    return digitos.trimmed().isEmpty() ? QString() : edFecha->text();
}

void TfrmIdentificaciones::edFechaExit()
{
    const QString texto = textoFecha();
    // The expiry is optional: a blank field leaves without any check.
    if (texto.isEmpty())
        return;
    QDate fecha;
    // ValidaFecha turns the text into fecha, and ValidaVigencia runs only if that succeeded, so it
    // does not see an unread date. Either failure returns the focus to the field.
    if (!DatosClteValida::ValidaFecha(texto, fecha) || !DatosClteValida::ValidaVigencia(fecha))
        edFecha->setFocus();
}

bool TfrmIdentificaciones::abreLista(Consultas::ConsultaPtr &lista)
{
    return C::AbreIdentificaciones(lista, FClaveCliente);
}

QStringList TfrmIdentificaciones::camposLista() const
{
    // The order is shared with encabezadosLista, and valorCalculado finds the expiry by its
    // position, 2. Moving a column means changing all three.
    return {QStringLiteral("Ident"), QStringLiteral("TipoId"), QStringLiteral("FecVencId"), QStringLiteral("Principal"),
            QStringLiteral("Descripcion")};
}

QStringList TfrmIdentificaciones::encabezadosLista() const
{
    return {QStringLiteral("No. Identificación"), QStringLiteral("Tipo Identificación"),
            QStringLiteral("Fecha Vencimiento"), QStringLiteral("Principal"), QStringLiteral("Descripcion")};
}

// The expiry as a date text, empty for none.
QVariant TfrmIdentificaciones::valorCalculado(const QAbstractItemModel *fuente, int fila, int columna) const
{
    // An invalid QVariant marks the columns that have no calculated value. The expiry column
    // returns a string even when there is no date, so the two cases stay distinct.
    if (columna != 2)
        return {};
    // The source may hold a real date or ISO text. The first ten characters drop any time part:
    // 2030-05-31T00:00:00 is read as 2030-05-31 and shown as 31/05/2030.
    const QVariant v = fuente->index(fila, columna).data(Qt::EditRole);
    const QDate fecha =
        v.typeId() == QMetaType::QDate ? v.toDate() : QDate::fromString(v.toString().left(10), Qt::ISODate);
    return fecha.isValid() ? fecha.toString(FormatoFecha) : QString();
}

void TfrmIdentificaciones::cargaFila(db::Dataset &fila)
{
    // This id ties the record to its row. leeEntradas does not touch it, so an edited record still
    // refers to the row it was loaded from.
    FRegistro.IdIdentificacion = int(fila.integer(QStringLiteral("IdIdentificacion")));
    FRegistro.Ident = fila.text(QStringLiteral("Ident"));
    FRegistro.ClaveId = fila.text(QStringLiteral("ClaveId"));
    FRegistro.TipoId = fila.text(QStringLiteral("TipoId"));
    // Empty or unreadable text gives an invalid date, which muestraRegistro shows as a blank
    // field.
    FRegistro.FecVencId = QDate::fromString(fila.text(QStringLiteral("FecVencId")).left(10), Qt::ISODate);
    FRegistro.Descripcion = fila.text(QStringLiteral("Descripcion"));
    FRegistro.Principal = fila.boolean(QStringLiteral("Principal"));
}

void TfrmIdentificaciones::muestraRegistro()
{
    chkPrincipal->setChecked(FRegistro.Principal);
    edIdent->setText(FRegistro.Ident);
    // Both the key and the text of the type are passed, as the row carries both.
    eligeEnCombo(cboTipoId, FRegistro.ClaveId, FRegistro.TipoId);
    edFecha->setText(FRegistro.FecVencId.isValid() ? FRegistro.FecVencId.toString(FormatoFecha) : QString());
    edDescripcion->setText(FRegistro.Descripcion);
}

void TfrmIdentificaciones::leeEntradas()
{
    // Outer spaces are removed before the checks and the duplicate search use the number, so a
    // number made only of spaces becomes empty.
    FRegistro.Ident = edIdent->text().trimmed();
    FRegistro.Descripcion = edDescripcion->text().trimmed();
    QString clave, tipo;
    // The text comes out first and the key second, the reverse of the order in the function's
    // name; swapping the two variables would store each in the other's field.
    general::DameClaveYTextoCombo(cboTipoId, tipo, clave, -1);
    FRegistro.ClaveId = clave;
    FRegistro.TipoId = tipo;
    // A date that does not read is no date, as the blank mask.
    FRegistro.FecVencId = QDate::fromString(textoFecha(), FormatoFecha);
    FRegistro.Principal = chkPrincipal->isChecked();
}

QList<QWidget *> TfrmIdentificaciones::entradas() const
{
    return {chkPrincipal, edIdent, cboTipoId, edFecha, edDescripcion};
}

QWidget *TfrmIdentificaciones::primeraEntrada() const
{
    return edIdent;
}

bool TfrmIdentificaciones::validaCampos()
{
    // The checks below receive no record, only the message to fill, so the current one has to be
    // handed over first.
    DatosClteValida::PonIdentificacion(FRegistro);
    QString mensaje;
    // The number is checked before the type and the first failure ends the validation, so the user
    // gets one message and the focus lands on the field it concerns.
    if (!DatosClteValida::ValidaNumIdentificacion(mensaje)) {
        advierte(mensaje);
        edIdent->setFocus();
        return false;
    }
    if (!DatosClteValida::ValidaTipoIdentificacion(mensaje)) {
        advierte(mensaje);
        cboTipoId->setFocus();
        return false;
    }
    return true;
}

int TfrmIdentificaciones::idDuplicado()
{
    C::DatosBusqueda datos;
    // The search compares the record as leeEntradas left it and answers through datos, from which
    // only the id found is used.
    C::BuscaIdentificacion(FRegistro, datos);
    return datos.IdEncontrado;
}

QString TfrmIdentificaciones::cabeza() const
{
    // Common opening of the duplicate and deletion messages, ending in a line break so that the
    // caller's text starts on its own line. Type PASAPORTE with number A123 gives "PASAPORTE:
    // A123" on the second line.
    return QStringLiteral("La IDENTIFICACION: \r") + FRegistro.TipoId + QStringLiteral(": ") + FRegistro.Ident.str() +
           u'\r';
}

QString TfrmIdentificaciones::mensajeDuplicado() const
{
    return cabeza() + QStringLiteral("ya se encuentra registrada");
}

QString TfrmIdentificaciones::mensajeMarcaPrincipal() const
{
    // Announces that this document will be marked as principal because at least one must be;
    // mensajeRechazoPrincipal below serves the same rule when the mark may not be taken away.
    return QStringLiteral("Debe existir al menos una IDENTIFICACION\rmarcada como principal se\rmarcará este valor "
                          "como principal");
}

QString TfrmIdentificaciones::mensajeRechazoPrincipal() const
{
    return QStringLiteral("Debe existir al menos una IDENTIFICACION\rmarcada como principal.\r\rNo podra modificar el "
                          "valor pricipal\rhasta que selecione otra IDENTIFICACION\rcomo principal ");
}

// With the central link on, a principal document is registered centrally before it is written.
bool TfrmIdentificaciones::antesDeEscribir()
{
    // Nothing is sent to the central registry unless UseSQL is exactly 1 and the document is
    // principal; in the other cases the write may go ahead at once.
    if (dmMain()->Pref.UseSQL != 1 || !FRegistro.Principal)
        return true;
    QString aviso;
    if (Principales::RegistraIdentificacionCentral(FClaveCliente, FNombreCliente, FRegistro, aviso))
        return true;
    // On refusal the registry's own explanation in aviso is shown, the focus goes to the number
    // and the change flag is cleared. Returning false reports that the document was not registered
    // centrally.
    frmConfirma()->MuestraAviso(QStringLiteral("Notificación"), aviso, QString(), true, false, 16777215, 8388608,
                                65535);
    edIdent->setFocus();
    FCambioDato = false;
    return false;
}

bool TfrmIdentificaciones::inserta()
{
    // A new document needs the customer's key to be attached to someone; modifica passes only the
    // record, which carries its own id.
    return C::AgregaIdentificacion(FClaveCliente, FRegistro);
}

bool TfrmIdentificaciones::modifica()
{
    return C::ModificaIdentificacion(FRegistro);
}

bool TfrmIdentificaciones::copiaPrincipal()
{
    return C::CopiaIdentificacionPrincipal(FClaveCliente, FRegistro);
}

bool TfrmIdentificaciones::reglaBorrado()
{
    // The three texts cover, in order, deleting the only document, deleting when none is marked as
    // principal, and deleting the principal one. The second text promises to mark this document as
    // principal, which is why a way to save it is passed as well.
    return reglaBorradoConPrincipal(
        cabeza() +
            QStringLiteral("no puede ser eliminada por que debe existir una\rIDENTIFICACION Principal.\r\rSi desea "
                           "eliminar este valor primero debera agregar\runa nueva y marcarla como principal"),
        QStringLiteral("No existe ninguna IDENTIFICACION marcado como principal,\rseleccione primero otra para poder "
                       "eliminarla.\r\rEsta IDENTIFICACION se marcará como Principal"),
        cabeza() + QStringLiteral("esta marcacada como Principal no puede ser borrada.\r\rSi desea eliminar este valor "
                                  "primero debera elegir\rotra IDENTIFICACION y marcarla como principal."),
        [this] { return C::ModificaIdentificacion(FRegistro); });
}

QString TfrmIdentificaciones::confirmacionBorrado() const
{
    return QStringLiteral("Esta apunto de borrar una Identificacion\r¿Desea continuar?");
}

const ReglasSubregistro::TextosAviso &TfrmIdentificaciones::textosAviso() const
{
    return Principales::AvisoIdentificacion();
}

QString TfrmIdentificaciones::textoAviso() const
{
    // The notice describes the record in FRegistro, so it reflects the values last loaded or read
    // from the controls.
    return Principales::TextoIdentificacion(FRegistro);
}
