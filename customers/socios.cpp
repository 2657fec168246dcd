/*
 * Edits the partners of one customer, adding to the shared list-and-inputs frame a mark that turns
 * a partner from a person into a company. FRegistro is the working record: cargaFila fills it from
 * the list's row, muestraRegistro puts it into the inputs, and leeEntradas brings the inputs back
 * before a save. The frame drives that cycle and calls these overrides. The mark governs which
 * inputs are in view, so it is set before the names are shown.
 */
#include "customers/socios.h"

#include "core/db/dataset.h"
#include "customers/consultaclte.h"
#include "customers/datoscltevalida.h"
#include "customers/relacionespersona.h"
#include "shell/apoyodialogos.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace R = RelacionesPersona;

namespace {

// The order matters: valorCalculado takes column 1 as Capital and column 2 as Porcentaje. The
// surnames stay last because camposVisibles() is 3, so columns 3 and 4 are read but hidden.
const QStringList CamposLista{QStringLiteral("Nombre"), QStringLiteral("Capital"), QStringLiteral("Porcentaje"),
                              QStringLiteral("ApellidoPaterno"), QStringLiteral("ApellidoMaterno")};

// A number as typed, 0 when it is not one.
double numero(const QString &texto)
{
    double valor = 0;
    return apoyo::leeNumero(texto.trimmed(), valor) ? valor : 0;
}

QString textoNumero(double valor)
{
    // Zero shows as an empty box and numero turns an empty box back into 0, so an amount not given
    // comes through a load and a save unchanged.
    return valor == 0 ? QString() : R::FormatoGeneral(valor);
}

} // namespace

TfrmSocios::TfrmSocios(QWidget *owner) : SubregistroPersona(QStringLiteral("Socios"), true, owner)
{
    setObjectName(QStringLiteral("frmSocios"));
    gbDatos->setTitle(QStringLiteral("Info. Socio"));
    chkPM = new QCheckBox(QStringLiteral("Es Persona Moral"), gbDatos);
    chkPM->setObjectName(QStringLiteral("chkPM"));
    edRFC = edit("edRFC", 13);
    edCURP = edit("edCURP", 18);
    edCapital = edit("edCapital", 50);
    edPorcentaje = edit("edPorcentaje", 50);
    txObs = memo(gbDatos, QStringLiteral("txObs"), 50);
    lbNombre = new QLabel(QStringLiteral("Nombre:"), gbDatos);
    lbApPater = new QLabel(QStringLiteral("Apellido Paterno:"), gbDatos);
    lbApMater = new QLabel(QStringLiteral("Apellido Materno:"), gbDatos);
    lbCURP = new QLabel(QStringLiteral("C.U.R.P.:"), gbDatos);
    auto *forma = new QFormLayout;
    forma->addRow(chkPM);
    forma->addRow(lbNombre, edNombre);
    forma->addRow(lbApPater, edApPater);
    forma->addRow(lbApMater, edApMater);
    forma->addRow(QStringLiteral("R.F.C.:"), edRFC);
    forma->addRow(lbCURP, edCURP);
    forma->addRow(QStringLiteral("Capital:"), edCapital);
    forma->addRow(QStringLiteral("Porcentaje:"), edPorcentaje);
    forma->addRow(QStringLiteral("Observaciones"), txObs);
    layoutDatos()->addLayout(forma);
    for (QLineEdit *e : {edNombre, edApPater, edApMater, edRFC, edCURP, edCapital, edPorcentaje}) {
        apoyo::mayusculas(e);
        // textChanged fires for setText too, so loading a row also marks unsaved input; the
        // frame's cargaActual clears the mark after muestraRegistro.
        connect(e, &QLineEdit::textChanged, this, &TfrmSubregistro::CambioDato);
    }
    // toggled also fires when muestraRegistro changes the mark, so loading a row rearranges the
    // inputs; clicked comes from the operator and adds the unsaved-input mark.
    connect(chkPM, &QCheckBox::toggled, this, &TfrmSocios::ponEmpresa);
    connect(chkPM, &QCheckBox::clicked, this, &TfrmSocios::chkPMClick);
    for (QWidget *w : entradas())
        enlazaEntrada(w);
}

bool TfrmSocios::MuestraSocios(int &idSocio, const QString &claveCliente, const QString &nombreCliente, QWidget *owner)
{
    TfrmSocios ventana(owner);
    return ventana.Muestra(idSocio, claveCliente, nombreCliente);
}

void TfrmSocios::chkPMClick()
{
    ponEmpresa(chkPM->isChecked());
    CambioDato();
}

void TfrmSocios::ponEmpresa(bool empresa)
{
    lbNombre->setText(empresa ? QStringLiteral("Razon Social:") : QStringLiteral("Nombre:"));
    for (QWidget *w : std::initializer_list<QWidget *>{lbApPater, edApPater, lbApMater, edApMater, lbCURP, edCURP})
        w->setVisible(!empresa);
    // leeEntradas reads edCURP whether it is visible or not, so a CURP left in the hidden box
    // would enter a company's record. Unticking brings the boxes back blank.
    if (empresa) {
        edApPater->clear();
        edApMater->clear();
        edCURP->clear();
    }
}

bool TfrmSocios::esMoral() const
{
    // Reads the box and not the record, so it follows the operator's choice even before
    // leeEntradas has run.
    return chkPM->isChecked();
}

bool TfrmSocios::validaDetalle()
{
    // The rules below are named without arguments, so the record is handed over before they run.
    // Each is paired with the input it concerns.
    DatosClteValida::PonSocio(FRegistro);
    return aplicaReglas({{DatosClteValida::ValidaNombreSocio, edNombre},
                         {DatosClteValida::ValidaApPaternoSocio, edApPater},
                         {DatosClteValida::ValidaApMaternoSocio, edApMater},
                         {DatosClteValida::ValidaCapital, edCapital},
                         {DatosClteValida::ValidaPorcentaje, edPorcentaje}});
}

bool TfrmSocios::abreLista(Consultas::ConsultaPtr &lista)
{
    return ConsultaClte::AbreSocios(lista, FClaveCliente);
}

QStringList TfrmSocios::camposLista() const
{
    return CamposLista;
}

QStringList TfrmSocios::encabezadosLista() const
{
    return {QStringLiteral("Nombre Completo o Razón Social"), QStringLiteral("Capital"), QStringLiteral("Porcentaje")};
}

QVariant TfrmSocios::valorCalculado(const QAbstractItemModel *fuente, int fila, int columna) const
{
    const double cantidad = fuente->index(fila, columna).data(Qt::EditRole).toDouble();
    if (columna == 1)
        return R::Cap(cantidad);
    if (columna == 2)
        return R::Porc(cantidad);
    return SubregistroPersona::valorCalculado(fuente, fila, columna);
}

void TfrmSocios::vaciaRegistro()
{
    // The assignment wipes Relacion as well, so vaciaRelacion comes second; the other way round,
    // whatever it sets would be lost.
    FRegistro = {};
    vaciaRelacion();
}

void TfrmSocios::cargaFila(db::Dataset &fila)
{
    // Starts from an empty record so that nothing of the row shown before stays in a field this
    // row does not fill.
    vaciaRegistro();
    cargaPersona(fila);
    FRegistro.Capital = fila.number(QStringLiteral("Capital"));
    FRegistro.Porcentaje = fila.number(QStringLiteral("Porcentaje"));
    FRegistro.RFC = fila.text(QStringLiteral("RFC"));
    FRegistro.CURP = fila.text(QStringLiteral("CURP"));
    FRegistro.Observaciones = fila.text(QStringLiteral("Observaciones"));
}

void TfrmSocios::muestraRegistro()
{
    // The mark first: it hides and empties what a company has not.
    chkPM->setChecked(FRegistro.Relacion.Relacionado.PersonaMoral);
    muestraPersona();
    edRFC->setText(FRegistro.RFC);
    edCURP->setText(FRegistro.CURP);
    edCapital->setText(textoNumero(FRegistro.Capital));
    edPorcentaje->setText(textoNumero(FRegistro.Porcentaje));
    txObs->setPlainText(FRegistro.Observaciones);
}

void TfrmSocios::leeEntradas()
{
    leePersona();
    FRegistro.RFC = edRFC->text().trimmed();
    FRegistro.CURP = edCURP->text().trimmed();
    FRegistro.Capital = numero(edCapital->text());
    FRegistro.Porcentaje = numero(edPorcentaje->text());
    FRegistro.Observaciones = txObs->toPlainText().trimmed();
}

QList<QWidget *> TfrmSocios::entradas() const
{
    return {chkPM, edNombre, edApPater, edApMater, edRFC, edCURP, edCapital, edPorcentaje, txObs};
}

QWidget *TfrmSocios::primeraEntrada() const
{
    return FEdita ? edCapital : edNombre;
}

// A partner cannot change between person and company once saved.
void TfrmSocios::aplicaModo()
{
    // The frame's mode rule enables each of entradas() while editing, so the lock on chkPM has to
    // follow it.
    SubregistroPersona::aplicaModo();
    if (FEdita)
        ponColorEntrada(chkPM, false);
}

bool TfrmSocios::inserta()
{
    return R::GrabaSocio(FRegistro, true);
}

bool TfrmSocios::modifica()
{
    return R::GrabaSocio(FRegistro, false);
}

// A person found on the lists stays; the check shows its own alert.
bool TfrmSocios::borra()
{
    // BorraSocio is reached only when the check passes. On false, btBorrarClick skips the notice
    // and reloads the same row.
    const TRCR_Persona &p = FRegistro.Relacion.Relacionado;
    return DatosClteValida::ValidaBorrarPersona(p.Nombre, p.ApellidoPaterno, p.ApellidoMaterno, QString(),
                                                p.PersonaMoral) &&
           R::BorraSocio(FRegistro);
}
