/*
 * Moves a related person between a list row, the relation record a subclass supplies through
 * relacion(), and the three name inputs, and fills in the steps the sub-record frame leaves open.
 * FEsSocio picks the relation type, the role code and the wording throughout. Two fields carry
 * state from one step to a later one: cargaPersona stores the loaded name in FNombreGuardado for
 * antesDeEscribir to compare, and the screening there leaves FReporta for trasEscribir to act on.
 */
#include "customers/subregistropersona.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "customers/consultaclte.h"
#include "customers/datoscltevalida.h"
#include "customers/relacionespersona.h"

#include <QAbstractItemModel>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

namespace C = ConsultaClte;
namespace R = RelacionesPersona;

// Touches widgets only: relacion() is pure virtual in this class, so the record cannot be used
// until the derived constructor runs.
SubregistroPersona::SubregistroPersona(const QString &titulo, bool esSocio, QWidget *owner)
    : SubregistroRelacion(titulo, owner), FEsSocio(esSocio)
{
    edNombre = edit("edNombre", 100);
    edApPater = edit("edApPater", 60);
    edApMater = edit("edApMater", 60);
    // The partners list is open to every level.
    if (esSocio)
        grid->setProperty("tag", 0);
}

QLineEdit *SubregistroPersona::edit(const char *nombre, int largo)
{
    auto *e = new QLineEdit(gbDatos);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setMaxLength(largo);
    return e;
}

// An id of 7 reaches Abre as "7", while 0 or less goes as an empty string. id is read after exec()
// because the record changes while the window is open, and it is overwritten even when the result
// is false.
bool SubregistroPersona::Muestra(int &id, const QString &claveCliente, const QString &nombreCliente)
{
    Abre(id > 0 ? QString::number(id) : QString(), claveCliente, 0, nombreCliente);
    exec();
    id = relacion().IdIdRelacion;
    return Cambio();
}

void SubregistroPersona::vaciaRelacion()
{
    TRCR_Relaciones &r = relacion();
    // The whole record is replaced first; done later, this would wipe the customer key and the
    // relation type set below.
    r = TRCR_Relaciones{};
    r.IdIdRelacion = 0;
    r.Cliente.ClaveCliente = FClaveCliente;
    r.IdRelTipo = FEsSocio ? R::TipoSocio : R::TipoEstructuraCorp;
    // An empty stored name switches off the rename guard in antesDeEscribir until a row is loaded.
    FNombreGuardado.clear();
}

void SubregistroPersona::cargaPersona(db::Dataset &fila)
{
    TRCR_Relaciones &r = relacion();
    // Two ids travel together: IdRelCltePer is the one the frame uses through idRegistro(),
    // IdIdRelacion the one Muestra hands back.
    r.IdRelCltePer = int(fila.integer(QStringLiteral("IdRelCltePer")));
    r.IdIdRelacion = int(fila.integer(QStringLiteral("IdIdRelacion")));
    TRCR_Persona &p = r.Relacionado;
    p.IdPersona = int(fila.integer(QStringLiteral("IdPersonaRel")));
    p.Nombre = fila.text(QStringLiteral("Nombre"));
    p.ApellidoPaterno = fila.text(QStringLiteral("ApellidoPaterno"));
    p.ApellidoMaterno = fila.text(QStringLiteral("ApellidoMaterno"));
    p.PersonaMoral = fila.boolean(QStringLiteral("PersonaMoral"));
    // Built with the same function antesDeEscribir applies to the typed name, so the two can be
    // compared directly.
    FNombreGuardado = R::NombYApellidos(p.Nombre, p.ApellidoPaterno, p.ApellidoMaterno);
}

void SubregistroPersona::leePersona()
{
    TRCR_Persona &p = relacion().Relacionado;
    p.Nombre = edNombre->text().trimmed();
    p.ApellidoPaterno = edApPater->text().trimmed();
    p.ApellidoMaterno = edApMater->text().trimmed();
    // The company mark comes from the window's kind, so it replaces whatever cargaPersona read
    // from the row.
    p.PersonaMoral = esMoral();
}

void SubregistroPersona::muestraPersona()
{
    const TRCR_Persona &p = relacion().Relacionado;
    edNombre->setText(p.Nombre);
    edApPater->setText(p.ApellidoPaterno);
    edApMater->setText(p.ApellidoMaterno);
}

QPlainTextEdit *SubregistroPersona::memo(QWidget *padre, const QString &nombre, int largo)
{
    auto *m = new QPlainTextEdit(padre);
    m->setObjectName(nombre);
    m->setMaximumHeight(60);
    // setPlainText emits textChanged again, but the nested call finds the text within the limit
    // and stops there. With largo 5, "ABCDEF" becomes "ABCDE": the end is cut, even when the extra
    // character was typed in the middle. The cursor has to be moved because setPlainText puts it
    // back at the start.
    connect(m, &QPlainTextEdit::textChanged, this, [m, largo] {
        const QString texto = m->toPlainText();
        if (texto.size() > largo) {
            m->setPlainText(texto.left(largo));
            m->moveCursor(QTextCursor::End);
        }
    });
    connect(m, &QPlainTextEdit::textChanged, this, &TfrmSubregistro::CambioDato);
    return m;
}

int SubregistroPersona::cuentaRegistros() const
{
    // A separate record holds just the customer and the type, so the person being edited plays no
    // part in the count.
    TRCR_Relaciones r;
    r.Cliente.ClaveCliente = FClaveCliente;
    r.IdRelTipo = FEsSocio ? R::TipoSocio : R::TipoEstructuraCorp;
    return C::CuentaRelaciones(r);
}

QVariant SubregistroPersona::valorCalculado(const QAbstractItemModel *fuente, int fila, int columna) const
{
    if (columna != 0)
        return {};
    // A field's position in camposLista() is used as its column number in the source model, so
    // both must keep the same order.
    const QStringList campos = camposLista();
    const auto campo = [&](const QString &nombre) {
        return fuente->index(fila, int(campos.indexOf(nombre))).data(Qt::EditRole).toString();
    };
    return R::NombComp(campo(QStringLiteral("Nombre")), campo(QStringLiteral("ApellidoPaterno")),
                       campo(QStringLiteral("ApellidoMaterno")));
}

bool SubregistroPersona::validaCampos()
{
    // Without a relation of the kind there is nothing to edit: the row goes in as a new one.
    if (cuentaRegistros() < 1) {
        // With FEdita off, antesDeEscribir also skips the rename guard.
        FNuevo = true;
        FEdita = false;
    }
    return validaDetalle();
}

bool SubregistroPersona::aplicaReglas(std::initializer_list<Regla> reglas)
{
    // Order matters, since later rules are not run once one fails; an empty list passes.
    for (const auto &[regla, campo] : reglas) {
        QString mensaje;
        if (!regla(mensaje)) {
            advierte(mensaje);
            campo->setFocus();
            return false;
        }
    }
    return true;
}

int SubregistroPersona::idDuplicado()
{
    C::DatosBusqueda datos;
    C::BuscaRelacionPersona(relacion(), datos);
    return datos.IdEncontrado;
}

QString SubregistroPersona::mensajeDuplicado() const
{
    const TRCR_Persona &p = relacion().Relacionado;
    return (FEsSocio ? QStringLiteral("El  Socio:") : QStringLiteral("El  Empleado:")) +
           R::NombreMostrado(p.Nombre, p.ApellidoPaterno, p.ApellidoMaterno) +
           QStringLiteral("\rya se encuentra registrado");
}

// The rename guard, then the screening of the person as typed.
bool SubregistroPersona::antesDeEscribir()
{
    const TRCR_Persona &p = relacion().Relacionado;
    const int codigoRol = FEsSocio ? R::RolSocio : R::RolEmpleado;
    const QString nombreCompleto = R::NombYApellidos(p.Nombre, p.ApellidoPaterno, p.ApellidoMaterno);
    // The lookup runs only for an edited row whose full name differs from the stored one, and it
    // asks about the old name, not the new. A non-zero answer stops the rename.
    if (FEdita && !FNombreGuardado.isEmpty() && FNombreGuardado != nombreCompleto &&
        dmMain()->BuscaEnListaBloqueados(FNombreGuardado, esMoral(), codigoRol) != 0) {
        // The stored name stays, and so do the inputs that show it.
        FCambioDato = false;
        FNuevo = FEdita = false;
        reabre(idRegistro());
        return false;
    }
    // Cleared before each screening, so the result of an earlier attempt cannot cause a report for
    // this person.
    FReporta = false;
    return dmMain()->ValidaUsuarioEnListas(p.Nombre, p.ApellidoPaterno, p.ApellidoMaterno, nombreCompleto, rfc(), {},
                                           esMoral(), codigoRol, FReporta) == 0;
}

void SubregistroPersona::trasEscribir(bool nuevo)
{
    // The report waits for this step so that it follows the write; clearing the flag afterwards
    // keeps it to one report per screening.
    if (FReporta)
        R::ReportaBloqueado(FClaveCliente, nuevo, FEsSocio, relacion().Relacionado);
    FReporta = false;
}

QString SubregistroPersona::confirmacionBorrado() const
{
    return FEsSocio ? QStringLiteral("Esta apunto de borrar un Socio\r¿Desea continuar?")
                    : QStringLiteral("Esta apunto de borrar un Empleado\r¿Desea continuar?");
}

void SubregistroPersona::btBuscarClick()
{
    if (edBuscar->text().isEmpty()) {
        edBuscar->setFocus();
        return;
    }
    // A value that does not read as a number is searched as 0, which is what QVariant::toInt()
    // falls back to.
    localiza(QStringLiteral("IdPersonaRel"), FValor.toInt());
}
