/*
 * Supplies what is particular to one kind of related person, a name with a post and remarks, to
 * the shared window of SubregistroPersona. FRegistro is the working record between the list, the
 * boxes and the database: a list row is loaded into it, it is shown in the boxes, the boxes are
 * read back into it, and the rules and writes take it from there. The person's own fields pass
 * through the base's helpers; just the post and the remarks are handled here.
 */
#include "customers/estructuracorp.h"

#include "core/db/dataset.h"
#include "customers/consultaclte.h"
#include "customers/datoscltevalida.h"
#include "customers/relacionespersona.h"
#include "shell/apoyodialogos.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace R = RelacionesPersona;

TfrmEstructuraCorp::TfrmEstructuraCorp(QWidget *owner)
    : SubregistroPersona(QStringLiteral("Estructura Corporativa"), false, owner)
{
    setObjectName(QStringLiteral("frmEstructuraCorp"));
    gbDatos->setTitle(QStringLiteral("Info. Empleado"));
    edCargo = new QLineEdit(gbDatos);
    edCargo->setObjectName(QStringLiteral("edCargo"));
    edCargo->setMaxLength(50);
    Memo1 = memo(gbDatos, QStringLiteral("Memo1"), 50);
    auto *forma = new QFormLayout;
    forma->addRow(QStringLiteral("Nombre:"), edNombre);
    forma->addRow(QStringLiteral("Apellido Paterno:"), edApPater);
    forma->addRow(QStringLiteral("Apellido Materno:"), edApMater);
    forma->addRow(QStringLiteral("Cargo:"), edCargo);
    forma->addRow(QStringLiteral("Observaciones:"), Memo1);
    layoutDatos()->addLayout(forma);
    // Memo1 cannot join this list: it is a QPlainTextEdit, with another textChanged signal.
    for (QLineEdit *e : {edNombre, edApPater, edApMater, edCargo}) {
        apoyo::mayusculas(e);
        connect(e, &QLineEdit::textChanged, this, &TfrmSubregistro::CambioDato);
    }
    // During construction the virtual call resolves to this class's entradas(), which reads
    // edCargo and Memo1, so the loop must follow their creation.
    for (QWidget *w : entradas())
        enlazaEntrada(w);
}

bool TfrmEstructuraCorp::MuestraEstructuraCorp(int &idEstrucCorp, const QString &claveCliente,
                                               const QString &nombreCliente, QWidget *owner)
{
    TfrmEstructuraCorp ventana(owner);
    return ventana.Muestra(idEstrucCorp, claveCliente, nombreCliente);
}

bool TfrmEstructuraCorp::validaDetalle()
{
    // The record is handed over before the rules run, as the list below names each rule with its
    // box but not the record.
    DatosClteValida::PonEstructuraCorp(FRegistro);
    return aplicaReglas({{DatosClteValida::ValidaNombrePersonaFisica, edNombre},
                         {DatosClteValida::ValidaApPaterno, edApPater},
                         {DatosClteValida::ValidaApMaterno, edApMater},
                         {DatosClteValida::ValidaCargo, edCargo}});
}

bool TfrmEstructuraCorp::abreLista(Consultas::ConsultaPtr &lista)
{
    return ConsultaClte::AbreEstructuraCorp(lista, FClaveCliente);
}

QStringList TfrmEstructuraCorp::camposLista() const
{
    // Four fields against two headings: camposVisibles() is 2, so the surnames travel with the row
    // unseen. The first two must stay in the order of encabezadosLista().
    return {QStringLiteral("Nombre"), QStringLiteral("Cargo"), QStringLiteral("ApellidoPaterno"),
            QStringLiteral("ApellidoMaterno")};
}

QStringList TfrmEstructuraCorp::encabezadosLista() const
{
    return {QStringLiteral("Nombre Completo o Razón Social"), QStringLiteral("Cargo")};
}

void TfrmEstructuraCorp::vaciaRegistro()
{
    // This also wipes FRegistro.Relacion, so vaciaRelacion() has to come after it.
    FRegistro = {};
    vaciaRelacion();
}

void TfrmEstructuraCorp::cargaFila(db::Dataset &fila)
{
    vaciaRegistro();
    cargaPersona(fila);
    FRegistro.Cargo = fila.text(QStringLiteral("Cargo"));
    FRegistro.Observaciones = fila.text(QStringLiteral("Observaciones"));
}

void TfrmEstructuraCorp::muestraRegistro()
{
    muestraPersona();
    edCargo->setText(FRegistro.Cargo);
    Memo1->setPlainText(FRegistro.Observaciones);
}

void TfrmEstructuraCorp::leeEntradas()
{
    leePersona();
    // Trimming turns a post made of blanks alone into an empty one.
    FRegistro.Cargo = edCargo->text().trimmed();
    FRegistro.Observaciones = Memo1->toPlainText().trimmed();
}

QList<QWidget *> TfrmEstructuraCorp::entradas() const
{
    return {edNombre, edApPater, edApMater, edCargo, Memo1};
}

bool TfrmEstructuraCorp::inserta()
{
    return R::GrabaEstructuraCorp(FRegistro, true);
}

bool TfrmEstructuraCorp::modifica()
{
    return R::GrabaEstructuraCorp(FRegistro, false);
}

bool TfrmEstructuraCorp::borra()
{
    return R::BorraEstructuraCorp(FRegistro);
}
