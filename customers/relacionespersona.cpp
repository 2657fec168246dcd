#include "customers/relacionespersona.h"

#include "core/datamain.h"
#include "core/db/transaction.h"
#include "customers/consultaclte.h"

#include <QStringList>

namespace C = ConsultaClte;

namespace RelacionesPersona {

namespace {

bool presente(const QString &parte)
{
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

// `escribe` as one unit on the main database: every step true, or nothing stays.
bool enTransaccion(const std::function<bool()> &escribe)
{
    try {
        db::Transaction t(dmMain()->dbMain(), db::Transaction::Nesting::Join);
        if (!escribe())
            return false;
        t.commit();
        return true;
    } catch (const db::DbError &e) {
        dmMain()->GrabaError(e.message(), {});
        dmMain()->MuestraErrorBD(e, e.table());
        return false;
    }
}

// The person of the relation, named and marked as the window read it.
bool grabaPersona(TRCR_Relaciones &relacion, bool nuevo)
{
    TRCR_Persona &p = relacion.Relacionado;
    p.Observaciones.clear();
    return nuevo ? C::AgregaPersona(p) : C::ModificaPersona(p);
}

AgregaUsuario &agregaUsuario()
{
    static AgregaUsuario agrega;
    return agrega;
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
    QString texto = nombre;
    for (const QString &apellido : {paterno, materno})
        if (!apellido.isEmpty())
            texto += u' ' + apellido;
    return texto;
}

QString FormatoGeneral(double valor)
{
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

bool GrabaSocio(TRCR_Socio &socio, bool nuevo)
{
    TRCR_Socio escrito = socio;
    escrito.Relacion.IdRelTipo = TipoSocio;
    const bool hecho = enTransaccion([&] {
        if (!nuevo)
            return grabaPersona(escrito.Relacion, false) && C::ModificaSocio(escrito);
        return grabaPersona(escrito.Relacion, true) && C::AgregaSocio(escrito) &&
               C::AgregaRelacionPersona(escrito.Relacion);
    });
    // A rolled-back chain hands back no ids of rows that are not there.
    if (hecho)
        socio = escrito;
    return hecho;
}

bool GrabaEstructuraCorp(TRCR_EstructuraCorp &estructura, bool nuevo)
{
    TRCR_EstructuraCorp escrito = estructura;
    escrito.Relacion.IdRelTipo = TipoEstructuraCorp;
    const bool hecho = enTransaccion([&] {
        if (!nuevo)
            return grabaPersona(escrito.Relacion, false) && C::ModificaEstructuraCorp(escrito);
        return grabaPersona(escrito.Relacion, true) && C::AgregaEstructuraCorp(escrito) &&
               C::AgregaRelacionPersona(escrito.Relacion);
    });
    if (hecho)
        estructura = escrito;
    return hecho;
}

bool BorraSocio(const TRCR_Socio &socio)
{
    const TRCR_Relaciones &r = socio.Relacion;
    return enTransaccion(
        [&] { return C::BorraRelacionPersona(r) && C::BorraSocio(r) && C::BorraPersona(r.Relacionado.IdPersona); });
}

bool BorraEstructuraCorp(const TRCR_EstructuraCorp &estructura)
{
    const TRCR_Relaciones &r = estructura.Relacion;
    return enTransaccion([&] {
        return C::BorraRelacionPersona(r) && C::BorraEstructuraCorp(r) && C::BorraPersona(r.Relacionado.IdPersona);
    });
}

TextosReporte TextosBloqueado(bool nuevo, bool esSocio, const TRCR_Persona &persona)
{
    TextosReporte t;
    t.observaciones = QStringLiteral("BUSQUEDA DE PERSONA RELACIONADA EN LISTA DE PERSONAS BLOQUEADAS ") +
                      (nuevo ? QStringLiteral("EN ALTA") : QStringLiteral("EN EDICION"));
    t.motivo = QStringLiteral("USUARIO SE ENCUENTRA RELACIONADO CON UNA PERSONA EN LISTA DE PERSONAS BLOQUEADAS E "
                              "INTENTA OPERAR ") +
               (esSocio ? QStringLiteral("SOCIO: ") : QStringLiteral("EMPLEADO: ")) +
               NombComp(persona.Nombre, persona.ApellidoPaterno, persona.ApellidoMaterno) + u'.';
    return t;
}

void PonAgregaUsuario(AgregaUsuario agrega)
{
    agregaUsuario() = std::move(agrega);
}

bool ReportaBloqueado(const QString &claveCliente, bool nuevo, bool esSocio, const TRCR_Persona &persona)
{
    const TextosReporte t = TextosBloqueado(nuevo, esSocio, persona);
    if (const AgregaUsuario &agrega = agregaUsuario())
        return agrega(claveCliente, true, t.observaciones, t.motivo, ClaseBloqueado, true);
    dmMain()->GrabaError(QStringLiteral("No se registró la operación inusual del Usuario ") + claveCliente +
                             QStringLiteral(": la captura de Operaciones Inusuales no está disponible. ") + t.motivo,
                         {});
    return false;
}

} // namespace RelacionesPersona
