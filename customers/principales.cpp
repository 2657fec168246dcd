/*
 * Saves a customer's principal telephone, address, activity and identification, and composes the
 * texts that describe them in change notices. Address, activity and identification go through
 * grabaPrincipal, which updates the principal row if there is one and inserts otherwise; the
 * telephone has its own path because an empty number means removal. These writes report through
 * ResultadoPrincipal, with a success flag and messages for the user. RegistraIdentificacionCentral
 * stands apart: it registers an identification in the central database and explains a refusal in
 * aviso.
 */
#include "customers/principales.h"

#include "core/datamain.h"
#include "customers/consultaclte.h"

namespace Principales {

namespace C = ConsultaClte;
using ReglasSubregistro::TextosAviso;

namespace {

// The principal row of the customer updated with the record (by its id), or the record inserted.
template <typename Registro, typename Agrega, typename Modifica>
ResultadoPrincipal grabaPrincipal(const QString &tabla, const QString &campoId, const QString &clave, Registro registro,
                                  int Registro::*id, Agrega agrega, Modifica modifica)
{
    ResultadoPrincipal r;
    if (clave.isEmpty()) {
        r.mensajes << ReglasSubregistro::SinClaveCliente();
        return r;
    }
    // registro is the function's own copy, so marking it principal and giving it the stored id
    // leaves the caller's record as it was.
    registro.Principal = true;
    C::DatosBusqueda datos;
    if (C::DamePrincipal(tabla, clave, campoId, datos)) {
        // id is a pointer to member, which lets one template serve records whose id fields have
        // different names, such as IdDomicilio and IdActividad.
        registro.*id = datos.IdPrincipal;
        r.correcto = modifica(registro);
    } else {
        r.correcto = agrega(clave, registro);
    }
    return r;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Telephones

const TextosAviso &AvisoTelefono()
{
    // Built once, on the first call, and returned by reference from then on. The strings are
    // matched to the fields of TextosAviso by position, so their order cannot be changed here
    // alone.
    static const TextosAviso t{QStringLiteral("Modificacion de Telefono de Usuario."),
                               QStringLiteral("Nombre o Razon: "),
                               QStringLiteral("Telefono Nuevo: "),
                               QStringLiteral("Telefono Anterior: "),
                               QStringLiteral("Telefono Actual:   "),
                               QStringLiteral("Telefono Eliminado: "),
                               QStringLiteral("Debera actualizarlo en las otras Sucursales.")};
    return t;
}

QString TextoTelefono(const TRCR_Telefono &t)
{
    // The description leads only when there is one: "Casa" and "5551234" start the text as "Casa:
    // 5551234"; without it the text starts at the number.
    QString texto;
    if (!t.Descripcion.isEmpty())
        texto = t.Descripcion.str() + QStringLiteral(": ");
    return texto + t.Tel.str() + QStringLiteral(", Telefono Pricipal: ") + ReglasSubregistro::SiNo(t.Principal) + u'.';
}

// Looks up the principal row first and then goes by whether a number was given: with one it
// updates or inserts, without one it deletes.
ResultadoPrincipal GrabaTelefono(const TRCR_ClientePrincipales &cliente)
{
    ResultadoPrincipal r;
    if (cliente.ClaveCliente.isEmpty()) {
        r.mensajes << ReglasSubregistro::SinClaveCliente();
        return r;
    }
    const QString tabla = QStringLiteral("tTelefonos");
    const QString campoId = QStringLiteral("IdTelefono");
    TRCR_Telefono tel = cliente.Telefono;
    tel.Principal = true;
    C::DatosBusqueda datos;
    // The return value is not used; the branches further down rely on datos.HayPrincipal. The
    // lookup has to come before the deletes, which need the id it finds.
    C::DamePrincipal(tabla, cliente.ClaveCliente, campoId, datos);
    if (tel.Tel.isEmpty()) {
        // With two or more telephones the user is told of the others, which are kept, and only the
        // principal one is deleted further down. With fewer, the customer's telephones are cleared
        // here, and a failure ends the call.
        const int n = C::CuentaRegistros(tabla, cliente.ClaveCliente);
        if (n >= 2) {
            r.mensajes << QStringLiteral("Existen mas Telefonos asociados a este cliente\rpuede gestionarlos desde el "
                                         "boton mas telefonos ");
        } else if (!C::BorraRegistrosCliente(tabla, cliente.ClaveCliente)) {
            r.correcto = false;
            return r;
        }
    }
    if (datos.HayPrincipal) {
        if (tel.Tel.isEmpty()) {
            r.correcto = C::BorraRegistro(tabla, campoId, datos.IdPrincipal);
        } else {
            tel.IdTelefono = datos.IdPrincipal;
            r.correcto = C::ModificaTelefono(tel);
        }
    } else if (!tel.Tel.isEmpty()) {
        // Without a principal row, an empty number leaves nothing to write.
        r.correcto = C::AgregaTelefono(cliente.ClaveCliente, tel);
    }
    return r;
}

// ---------------------------------------------------------------------------------------
// Addresses

const TextosAviso &AvisoDomicilio()
{
    static const TextosAviso t{QStringLiteral("Modificacion de Domicilio de Usuario."),
                               QStringLiteral("Nombre o Razon: "),
                               QStringLiteral("Domicilio Nuevo: "),
                               QStringLiteral("Domicilio Anterior: "),
                               QStringLiteral("Domicilio Actual: "),
                               QStringLiteral("Domicilio Eliminado: "),
                               QStringLiteral("Debera actualizarlo en las otras Sucursales.")};
    return t;
}

// Each piece carries its own label and separator, so a missing one leaves no gap: street "Juarez",
// number 12, no interior number and postal code 06000 give "Juarez No. 12, C.P. 06000".
QString DomicilioCompleto(const TRCR_Domicilio &d)
{
    QString texto = d.Domicilio.str();
    const auto agrega = [&texto](const char *antes, const QString &valor) {
        if (!valor.isEmpty())
            texto += QString::fromUtf8(antes) + valor;
    };
    agrega(" No. ", d.NumExt);
    agrega(", Int.", d.NumInt);
    agrega(", C.P. ", d.CP);
    agrega(", Col. ", d.Colonia);
    agrega(", CD. ", d.Ciudad);
    return texto;
}

QString TextoDomicilio(const TRCR_Domicilio &d)
{
    QString texto;
    if (!d.Descripcion.isEmpty())
        texto = d.Descripcion.str() + QStringLiteral(": ");
    return texto + DomicilioCompleto(d) + QStringLiteral(", Domicilio Pricipal: ") +
           ReglasSubregistro::SiNo(d.Principal) + u'.';
}

// The pointer to IdDomicilio tells the template where to put the stored id. Unlike the telephone,
// a blank address is not taken as a removal here.
ResultadoPrincipal GrabaDomicilio(const TRCR_ClientePrincipales &cliente)
{
    return grabaPrincipal(QStringLiteral("tDomicilios"), QStringLiteral("IdDomicilio"), cliente.ClaveCliente,
                          cliente.Domicilio, &TRCR_Domicilio::IdDomicilio, C::AgregaDomicilio, C::ModificaDomicilio);
}

// ---------------------------------------------------------------------------------------
// Activities

const TextosAviso &AvisoActividad()
{
    static const TextosAviso t{QStringLiteral("Modificacion de Actividad de Usuario."),
                               QStringLiteral("Nombre o Razon: "),
                               QStringLiteral("Actividad Nueva: "),
                               QStringLiteral("Actividad Anterior: "),
                               QStringLiteral("Actividad Actual:   "),
                               QStringLiteral("Actividad Eliminada: "),
                               QStringLiteral("Debera actualizarlo en las otras Sucursales.")};
    return t;
}

QString TextoActividad(const TRCR_Actividad &a)
{
    // The sector key goes in parentheses before the sector's name: "Taller", "0123" and "Comercio"
    // begin the text as "Taller :(0123) Comercio".
    QString texto;
    if (!a.Descripcion.isEmpty())
        texto = a.Descripcion.str() + QStringLiteral(" :");
    return texto + u'(' + a.ClaveSector.str() + QStringLiteral(") ") + a.Sector.str() +
           QStringLiteral(", Actividad Pricipal: ") + ReglasSubregistro::SiNo(a.Principal) + u'.';
}

// Starts from a sector key alone, so it can answer for a sector not yet stored with the customer;
// PerfilInicial::ClaveActividad goes from the stored customer instead.
QString DameClaveActividad(const QString &claveSector)
{
    return C::DameValorCampo1(QStringLiteral("SELECT ClaveActividad AS Campo1 FROM tSector WHERE ClaveSector = ?"),
                              {claveSector}, QStringLiteral("tSector"))
        .toString();
}

ResultadoPrincipal GrabaActividad(const TRCR_ClientePrincipales &cliente)
{
    ResultadoPrincipal r;
    // The message only informs: the write below goes ahead all the same. The count is taken before
    // it, so a row about to be inserted is not included; 2 stored activities raise the message, 1
    // does not.
    if (cliente.Actividad.ClaveSector == SectorNoAplica &&
        C::CuentaRegistros(QStringLiteral("tActividades"), cliente.ClaveCliente) > 1)
        r.mensajes << QStringLiteral("Existen mas Actividades asociadas a este cliente\rpuede gestionarlos desde el "
                                     "boton mas Actividades ");
    const ResultadoPrincipal g =
        grabaPrincipal(QStringLiteral("tActividades"), QStringLiteral("IdActividad"), cliente.ClaveCliente,
                       cliente.Actividad, &TRCR_Actividad::IdActividad, C::AgregaActividad, C::ModificaActividad);
    r.correcto = g.correcto;
    r.mensajes << g.mensajes;
    return r;
}

// ---------------------------------------------------------------------------------------
// Identifications

const TextosAviso &AvisoIdentificacion()
{
    static const TextosAviso t{QStringLiteral("Modificacion de Identificacion de Usuario."),
                               QStringLiteral("Nombre o Razón: "),
                               QStringLiteral("Identificación Nuevo: "),
                               QStringLiteral("Identificación Anterior: "),
                               QStringLiteral("Identificación Actual:   "),
                               QStringLiteral("Identificación Eliminado: "),
                               QStringLiteral("Deberá actualizarlo en las otras Sucursales.")};
    return t;
}

QString TextoIdentificacion(const TRCR_Identificacion &i)
{
    QString texto = i.TipoId + u' ' + i.Ident.str();
    // Without a valid date the label is left out too. 5 March 2027 is written as 05/03/2027.
    if (i.FecVencId.isValid())
        texto += QStringLiteral(" Fecha Vencimiento: ") + i.FecVencId.toString(QStringLiteral("dd/MM/yyyy"));
    return texto;
}

ResultadoPrincipal GrabaIdentificacion(const TRCR_ClientePrincipales &cliente)
{
    return grabaPrincipal(QStringLiteral("tIdentificaciones"), QStringLiteral("IdIdentificacion"), cliente.ClaveCliente,
                          cliente.Identificacion, &TRCR_Identificacion::IdIdentificacion, C::AgregaIdentificacion,
                          C::ModificaIdentificacion);
}

// Returns true only on a positive code and then leaves aviso untouched, so aviso has a meaning
// only after false. The names sent are those read from tCliente; nombreCliente serves just the
// general failure text.
bool RegistraIdentificacionCentral(const QString &claveCliente, const QString &nombreCliente,
                                   const TRCR_Identificacion &identificacion, QString &aviso)
{
    // The customer's own row: a first document has no listed row to take the names from.
    QString nombre, paterno, materno, rfc;
    bool moral = false;
    int unico = 0;
    Consultas::ConsultaPtr consulta;
    if (Consultas::PideConsultaMain(
            consulta,
            QStringLiteral("SELECT Nombre, ApellidoPaterno, ApellidoMaterno, RFC, PersonaMoral, "
                           "GblPersonId FROM tCliente WHERE NumEmp = ? AND ClaveCliente = ?"),
            {dmMain()->EmpresaActiva, claveCliente}, QStringLiteral("tCliente")) &&
        !consulta->datos().eof()) {
        db::Dataset &d = consulta->datos();
        nombre = d.text(QStringLiteral("Nombre"));
        paterno = d.text(QStringLiteral("ApellidoPaterno"));
        materno = d.text(QStringLiteral("ApellidoMaterno"));
        rfc = d.text(QStringLiteral("RFC"));
        moral = d.boolean(QStringLiteral("PersonaMoral"));
        unico = int(d.integer(QStringLiteral("GblPersonId")));
    }
    // The fields have been copied to locals by now; d refers into the query and must not be used
    // after this release.
    Consultas::LiberaConsulta(consulta);

    QString nombreId, paternoId, maternoId;
    const int codigo = dmMain()->RegistraClienteCentral(claveCliente, nombre, paterno, materno, identificacion.Ident,
                                                        identificacion.ClaveId, rfc, moral, true, unico, nombreId,
                                                        paternoId, maternoId);
    if (codigo > 0)
        return true;
    // -5 is the one refusal with its own text: the document is already registered there to a user,
    // whose names came back in nombreId, paternoId and maternoId.
    if (codigo == -5) {
        QString titular = nombreId;
        if (!moral)
            titular += u' ' + paternoId + u' ' + maternoId;
        aviso = QStringLiteral("La Identificación capturada;\r") + identificacion.TipoId + QStringLiteral(": ") +
                identificacion.Ident.str() +
                QStringLiteral("\r\rya se encuentra registrada en la Base de Datos Central\rcon el Usuario : \r") +
                titular + QStringLiteral(" \r\rFavor de capturar los datos correctos,\ro verificar la Identificación.");
    } else {
        // Zero and the other negative codes all end here, so the text offers the connection only
        // as a probable cause.
        aviso = QStringLiteral("No es posible registrar al Usuario:\r") + nombreCliente +
                QStringLiteral("\ren la Base de Datos Central.\r\rProbablemente no esté funcionando el Internet.\r\r"
                               "Favor de verificarlo e intentar nuevamente.");
    }
    return false;
}

} // namespace Principales
