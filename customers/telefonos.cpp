/*
 * Supplies the telephone side of the sub-record frame. A list row goes through cargaFila into
 * FRegistro and through muestraRegistro into the inputs; leeEntradas brings the inputs back, and
 * the checks, the duplicate search and the writes all work on that same record. The principal
 * telephone also has a copy in tCliente, which copiaPrincipal writes and borra empties when the
 * last telephone goes.
 */
#include "customers/telefonos.h"

#include "core/db/dataset.h"
#include "customers/consultaclte.h"
#include "customers/datoscltevalida.h"
#include "customers/principales.h"
#include "shell/apoyodialogos.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

namespace C = ConsultaClte;

TfrmTelefonos::TfrmTelefonos(QWidget *owner) : TfrmSubregistro(QStringLiteral("Telefonos"), owner)
{
    setObjectName(QStringLiteral("frmTelefonos"));
    chkPrincipal = new QCheckBox(QStringLiteral("Telefono Principal"), gbDatos);
    chkPrincipal->setObjectName(QStringLiteral("chkPrincipal"));
    edTel = new QLineEdit(gbDatos);
    edTel->setObjectName(QStringLiteral("edTel"));
    edTel->setMaxLength(30);
    edDescripcion = new QLineEdit(gbDatos);
    edDescripcion->setObjectName(QStringLiteral("edDescripcion"));
    edDescripcion->setMaxLength(50);
    auto *forma = new QFormLayout;
    forma->addRow(chkPrincipal);
    forma->addRow(QStringLiteral("Telefono:"), edTel);
    forma->addRow(QStringLiteral("Descripción:"), edDescripcion);
    layoutDatos()->addLayout(forma);
    for (QLineEdit *e : {edTel, edDescripcion}) {
        apoyo::mayusculas(e);
        connect(e, &QLineEdit::textChanged, this, &TfrmSubregistro::CambioDato);
    }
    // clicked fires on user action only, so the setChecked in muestraRegistro does not count as a
    // change. The line edits use textChanged, which setText also triggers.
    connect(chkPrincipal, &QCheckBox::clicked, this, &TfrmSubregistro::CambioDato);
    // entradas() returns the member pointers, so this loop must stay after the three widgets are
    // created. Called from a constructor, it resolves to this class's version.
    for (QWidget *w : entradas())
        enlazaEntrada(w);
}

bool TfrmTelefonos::MuestraTelefonos(const QString &valor, const QString &claveCliente, int nivel,
                                     const QString &nombreCliente)
{
    Abre(valor, claveCliente, nivel, nombreCliente);
    exec();
    return Cambio();
}

// Static, so it has no FRegistro to work with: everything it needs arrives in cliente.
ReglasSubregistro::ResultadoPrincipal
TfrmTelefonos::GrabaPrincipal(const ReglasSubregistro::TRCR_ClientePrincipales &cliente)
{
    return Principales::GrabaTelefono(cliente);
}

bool TfrmTelefonos::abreLista(Consultas::ConsultaPtr &lista)
{
    return C::AbreTelefonos(lista, FClaveCliente);
}

QStringList TfrmTelefonos::camposLista() const
{
    // Matched by position with encabezadosLista(): a column added or moved here needs the same
    // change there.
    return {QStringLiteral("Tel"), QStringLiteral("Principal"), QStringLiteral("Descripcion")};
}

QStringList TfrmTelefonos::encabezadosLista() const
{
    return {QStringLiteral("Teléfono"), QStringLiteral("Principal"), QStringLiteral("Descripción")};
}

void TfrmTelefonos::cargaFila(db::Dataset &fila)
{
    FRegistro.IdTelefono = int(fila.integer(QStringLiteral("IdTelefono")));
    FRegistro.Tel = fila.text(QStringLiteral("Tel"));
    FRegistro.Descripcion = fila.text(QStringLiteral("Descripcion"));
    FRegistro.Principal = fila.boolean(QStringLiteral("Principal"));
}

void TfrmTelefonos::muestraRegistro()
{
    chkPrincipal->setChecked(FRegistro.Principal);
    edTel->setText(FRegistro.Tel);
    edDescripcion->setText(FRegistro.Descripcion);
}

void TfrmTelefonos::leeEntradas()
{
    // IdTelefono is left as it was, so a later modifica() still refers to the row that was loaded.
    FRegistro.Tel = edTel->text();
    FRegistro.Descripcion = edDescripcion->text();
    FRegistro.Principal = chkPrincipal->isChecked();
}

QList<QWidget *> TfrmTelefonos::entradas() const
{
    return {chkPrincipal, edTel, edDescripcion};
}

QWidget *TfrmTelefonos::primeraEntrada() const
{
    return edTel;
}

bool TfrmTelefonos::validaCampos()
{
    // The record must be handed over first, because ValidaTelefono takes only the message and has
    // no other way here to receive the telephone.
    DatosClteValida::PonTelefono(FRegistro);
    QString mensaje;
    if (DatosClteValida::ValidaTelefono(mensaje))
        return true;
    advierte(mensaje);
    edTel->setFocus();
    return false;
}

int TfrmTelefonos::idDuplicado()
{
    // The search answers through datos, and its IdEncontrado is the id of the matching telephone.
    C::DatosBusqueda datos;
    C::BuscaTelefono(FClaveCliente, FRegistro, datos);
    return datos.IdEncontrado;
}

QString TfrmTelefonos::mensajeDuplicado() const
{
    return QStringLiteral("El TELEFONO: ") + FRegistro.Tel.str() + QStringLiteral("\rya se encuentra registrado");
}

QString TfrmTelefonos::mensajeMarcaPrincipal() const
{
    return QStringLiteral("Debe existir al menos una TELEFONO\rmarcada como principal se\rmarcará este valor como "
                          "principal");
}

QString TfrmTelefonos::mensajeRechazoPrincipal() const
{
    return QStringLiteral("Debe existir al menos una TELEFONO\rmarcada como principal.\r\rNo podra modificar el valor "
                          "pricipal\rhasta que selecione otra TELEFONO\rcomo principal ");
}

bool TfrmTelefonos::inserta()
{
    return C::AgregaTelefono(FClaveCliente, FRegistro);
}

bool TfrmTelefonos::modifica()
{
    // Unlike inserta(), no customer key is passed; the row is identified by what FRegistro
    // carries.
    return C::ModificaTelefono(FRegistro);
}

bool TfrmTelefonos::copiaPrincipal()
{
    return C::CopiaTelefonoPrincipal(FClaveCliente, FRegistro);
}

bool TfrmTelefonos::reglaBorrado()
{
    // With three telephones the principal one is refused until another takes the mark. With a
    // single telephone the count is 1, so the rule lets it go even though it is principal, and
    // borra() then deals with the copy.
    if (cuentaRegistros() > 1 && FRegistro.Principal) {
        advierte(QStringLiteral("El TELEFONO: ") + FRegistro.Tel.str() +
                 QStringLiteral("\resta marcacado como Principal no puede ser borrado.\r\rSi desea eliminar este valor "
                                "primero debera elegir\rotro TELEFONO y marcarlo como principal."));
        return false;
    }
    return true;
}

QString TfrmTelefonos::confirmacionBorrado() const
{
    return QStringLiteral("Esta apunto de borrar un Telefono\r¿Desea continuar?");
}

// The last telephone takes its copy in tCliente with it.
bool TfrmTelefonos::borra()
{
    // Counted before the deletion, while the row is still there, so 1 means that this is the last
    // one.
    const bool ultimo = cuentaRegistros() == 1;
    return ReglasSubregistro::EnTransaccion([&] {
        // For the last telephone an empty record overwrites the copy first, and if that fails the
        // row is not deleted. With two or more, !ultimo is true and only the deletion runs. Both
        // steps share one transaction, and the combined result is what the lambda reports to it.
        return (!ultimo || C::CopiaTelefonoPrincipal(FClaveCliente, TRCR_Telefono{})) &&
               C::BorraRegistro(tabla(), campoId(), FRegistro.IdTelefono);
    });
}

const ReglasSubregistro::TextosAviso &TfrmTelefonos::textosAviso() const
{
    return Principales::AvisoTelefono();
}

QString TfrmTelefonos::textoAviso() const
{
    // Describes whatever FRegistro holds at the time of the call.
    return Principales::TextoTelefono(FRegistro);
}
