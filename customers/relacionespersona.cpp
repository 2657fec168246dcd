/*
 * Saves and deletes the partners and officers of a customer, and builds the texts shown or
 * reported for such persons. Both kinds go through grabaCadena, which takes the functions for
 * their detail row as pointers and runs the steps in one EnTransaccion; deleting takes the rows in
 * another order, the relation first. ReportaBloqueado stands apart from these writes: it passes
 * the texts of TextosBloqueado to the service and returns its answer.
 */
#include "customers/relacionespersona.h"

#include "core/datamain.h"
#include "core/serviciospld.h"
#include "customers/consultaclte.h"
#include "customers/reglassubregistro.h"

#include <QStringList>

namespace C = ConsultaClte;

namespace RelacionesPersona {

namespace {

bool presente(const QString &parte)
{
    // Nothing is trimmed: one blank counts as absent, but two blanks count as a part and reach the
    // joined name.
    return !parte.isEmpty() && parte != QStringLiteral(" ");
}

QString une(std::initializer_list<QString> partes)
{
    QStringList presentes;
    for (const QString &p : partes)
        if (presente(p))
            presentes << p;
    return presentes.join(u' ');
}

using ReglasSubregistro::EnTransaccion;

// The person of the relation, named and marked as the window read it.
bool grabaPersona(TRCR_Relaciones &relacion, bool nuevo)
{
    TRCR_Persona &p = relacion.Relacionado;
    // The person's own remarks are emptied on every save; those of the partner or officer are a
    // separate field and stay.
    p.Observaciones.clear();
    return nuevo ? C::AgregaPersona(p) : C::ModificaPersona(p);
}

} // namespace

QString NombreMostrado(const QString &nombre, const QString &paterno, const QString &materno)
{
    return une({nombre, paterno, materno});
}

QString NombComp(const QString &nombre, const QString &paterno, const QString &materno)
{
    return une({paterno, materno, nombre});
}

QString NombYApellidos(const QString &nombre, const QString &paterno, const QString &materno)
{
    // The name goes in even when empty, and a surname of one blank counts, unlike in
    // NombreMostrado. An empty name with "Ruiz" gives " Ruiz", with the blank in front.
    QString texto = nombre;
    for (const QString &apellido : {paterno, materno})
        if (!apellido.isEmpty())
            texto += u' ' + apellido;
    return texto;
}

QString FormatoGeneral(double valor)
{
    // Twelve significant digits without trailing zeros: 1500.50 gives "1500.5", and 1234567890123
    // goes over to "1.23456789012e+12". The decimal sign is a point in every locale.
    return QString::number(valor, 'g', 12);
}

QString Cap(double capital)
{
    return capital > 0 ? QStringLiteral("$ ") + FormatoGeneral(capital) : QString();
}

QString Porc(double porcentaje)
{
    return porcentaje > 0 ? FormatoGeneral(porcentaje) + QStringLiteral(" %") : QString();
}

// The person, then the detail row, then the relation (new), or the person and the detail row.
template <typename Registro>
bool grabaCadena(Registro &registro, bool nuevo, int tipo, bool (*agregaDetalle)(Registro &),
                 bool (*modificaDetalle)(const Registro &))
{
    // The steps work on a copy, so after a failure the caller's record is as it was. Inside an
    // outer transaction success is not yet a commit, and the ids hold only if its owner commits.
    Registro escrito = registro;
    escrito.Relacion.IdRelTipo = tipo;
    const bool hecho = EnTransaccion([&] {
        if (!nuevo)
            return grabaPersona(escrito.Relacion, false) && modificaDetalle(escrito);
        // The relation comes last because it ties together the person and the detail row, whose
        // ids must exist by then. The first false stops the chain and rolls back what was written.
        return grabaPersona(escrito.Relacion, true) && agregaDetalle(escrito) &&
               C::AgregaRelacionPersona(escrito.Relacion);
    });
    // A rolled-back chain hands back no ids of rows that are not there.
    if (hecho)
        registro = escrito;
    return hecho;
}

bool GrabaSocio(TRCR_Socio &socio, bool nuevo)
{
    return grabaCadena(socio, nuevo, TipoSocio, C::AgregaSocio, C::ModificaSocio);
}

bool GrabaEstructuraCorp(TRCR_EstructuraCorp &estructura, bool nuevo)
{
    return grabaCadena(estructura, nuevo, TipoEstructuraCorp, C::AgregaEstructuraCorp, C::ModificaEstructuraCorp);
}

bool BorraSocio(const TRCR_Socio &socio)
{
    const TRCR_Relaciones &r = socio.Relacion;
    // The relation goes first, so that it does not point to a detail row or person already
    // deleted.
    return EnTransaccion(
        [&] { return C::BorraRelacionPersona(r) && C::BorraSocio(r) && C::BorraPersona(r.Relacionado.IdPersona); });
}

bool BorraEstructuraCorp(const TRCR_EstructuraCorp &estructura)
{
    const TRCR_Relaciones &r = estructura.Relacion;
    return EnTransaccion([&] {
        return C::BorraRelacionPersona(r) && C::BorraEstructuraCorp(r) && C::BorraPersona(r.Relacionado.IdPersona);
    });
}

TextosReporte TextosBloqueado(bool nuevo, bool esSocio, const TRCR_Persona &persona)
{
    TextosReporte t;
    t.observaciones = QStringLiteral("BUSQUEDA DE PERSONA RELACIONADA EN LISTA DE PERSONAS BLOQUEADAS ") +
                      (nuevo ? QStringLiteral("EN ALTA") : QStringLiteral("EN EDICION"));
    // The name is given surnames first, so partner Ana Ruiz ends the text with "SOCIO: Ruiz Ana."
    t.motivo = QStringLiteral("USUARIO SE ENCUENTRA RELACIONADO CON UNA PERSONA EN LISTA DE PERSONAS BLOQUEADAS E "
                              "INTENTA OPERAR ") +
               (esSocio ? QStringLiteral("SOCIO: ") : QStringLiteral("EMPLEADO: ")) +
               NombComp(persona.Nombre, persona.ApellidoPaterno, persona.ApellidoMaterno) + u'.';
    return t;
}

bool ReportaBloqueado(const QString &claveCliente, bool nuevo, bool esSocio, const TRCR_Persona &persona)
{
    const TextosReporte t = TextosBloqueado(nuevo, esSocio, persona);
    return ServiciosPLD::actual().AgregaUsuario(*dmMain(), claveCliente, true, t.observaciones, t.motivo,
                                                ClaseBloqueado, true);
}

} // namespace RelacionesPersona
