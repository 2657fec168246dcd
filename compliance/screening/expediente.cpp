/*
 * Decides whether an operation may go on, judging by how complete the customer's row is and
 * whether an initial profile has to be captured first. Both gates return true to let the operation
 * pass; when they return false the user has already been told why. The alert gate reads the row
 * once into a Ficha, runs an ordered list of checks over it and reports the first one that fails,
 * joined with the need for a profile if there is one. The other gate looks at preferences and
 * earlier operations and reads the row just for the name in its notice. Database errors are caught
 * around the alert gate's reading of the row; elsewhere they reach the caller.
 */
#include "compliance/screening/expediente.h"

#include "compliance/screening/avisosoficial.h"
#include "core/datamain.h"
#include "customers/clientes.h"
#include "customers/perfilclte.h"

#include <optional>

namespace Expediente {

namespace {

// An operation under this key passes ValidaExpedienteParaAlerta before anything is read from the
// database.
const QString kPublico = QStringLiteral("10000000");
// Added by primeraFalta to whichever text it returns, so the texts in its list end without it and
// an empty result still means that nothing failed.
const QString kCola = QStringLiteral("\r\rDeberá actualizar la Información del Usuario para continuar.");

// Text fields arrive trimmed, so a column holding just blanks counts as missing. nomComp serves
// the notices and is not checked.
struct Ficha
{
    bool moral = false;
    QString apPaterno, nombAdmon, apPatAdmon, apMatAdmon, domicilio, colonia, cp, actividad, localidad, rfc, ident, tel,
        edoNac, paisUIF, nomComp;
    // Just the presence of the date matters. For a persona moral the same column is reported as
    // the date of constitution, otherwise as the date of birth.
    bool conFecNac = false;
};

// The customer's row as the data module's customer query gives it, the catalogue keys looked
// up; none when it is not there. Throws db::DbError.
std::optional<Ficha> leeFicha(TdmMain &dm, const QString &claveCliente)
{
    std::optional<Ficha> ficha;
    // The catalogues are LEFT JOINed so that a customer without sector, city or country still
    // gives a row. An inner join would make that customer look absent, and an absent customer
    // passes the checks.
    dm.dbMain().forEach(
        QStringLiteral("SELECT c.PersonaMoral, c.ApellidoPaterno, c.NombAdmon, c.ApPatAdmon, c.ApMatAdmon, "
                       "c.Domicilio, c.Colonia, c.CP, s.ClaveActividad, ci.ClaveLocalidad, c.FecNac, c.RFC, c.Ident, "
                       "c.Tel, c.CveEdoNac, p.ClavePaisUIF, c.Nombre, c.ApellidoMaterno FROM tCliente c LEFT JOIN "
                       "tSector s ON s.ClaveSector = c.ClaveSector LEFT JOIN tCiudad ci ON ci.ClaveCiudad = "
                       "c.ClaveCiudad LEFT JOIN tPaises p ON p.ClavePais = c.ClaveNacion WHERE c.NumEmp = ? AND "
                       "c.ClaveCliente = ?"),
        {dm.EmpresaActiva, claveCliente},
        [&](const QSqlQuery &q) {
            // NULL comes out as an empty text, the same as a blank column.
            const auto t = [&](int i) { return q.value(i).toString().trimmed(); };
            Ficha f;
            // A NULL flag counts as a persona física.
            f.moral = !q.value(0).isNull() && q.value(0).toInt() != 0;
            f.apPaterno = t(1);
            f.nombAdmon = t(2);
            f.apPatAdmon = t(3);
            f.apMatAdmon = t(4);
            f.domicilio = t(5);
            f.colonia = t(6);
            f.cp = t(7);
            f.actividad = t(8);
            f.localidad = t(9);
            f.conFecNac = !t(10).isEmpty();
            f.rfc = t(11);
            f.ident = t(12);
            f.tel = t(13);
            f.edoNac = t(14);
            f.paisUIF = t(15);
            // Built from the untrimmed columns in the order name, paternal surname, maternal
            // surname; columns 16 and 17 are selected for this alone.
            f.nomComp =
                TdmMain::UneNombreCompleto(q.value(16).toString(), q.value(1).toString(), q.value(17).toString());
            ficha = f;
        },
        QStringLiteral("tCliente"));
    return ficha;
}

// The text starts with a space because encabezado appends it directly. Rules without a text here,
// such as 6 or 8, add nothing to the heading.
QString textoSubTipo(int subTipo)
{
    switch (subTipo) {
    case 1:
        return QStringLiteral(" (Acumulación)");
    case 2:
        return QStringLiteral(" (Monto Promedio Histórico)");
    case 3:
        return QStringLiteral(" (PEPS, Bloqueado o Boletinado)");
    case 4:
        return QStringLiteral(" (País Alto Riesgo)");
    case 5:
        return QStringLiteral(" (Actividad Alto Riesgo)");
    case 7:
        return QStringLiteral(" (Monto Máximo Perfil Inicial)");
    case 9:
        return QStringLiteral(" (Ciudad Alto Riesgo)");
    case 10:
        return QStringLiteral(" (Estado Alto Riesgo)");
    default:
        return {};
    }
}

// The order is the precedence: identObligatoria wins even when relevante is set too. With
// relevante alone, subTipo 1 gives "Operación Relevante" and another subTipo gives the additional
// identification heading; textoSubTipo is used just for the remaining alerts.
QString encabezado(const Operacion &op)
{
    if (op.identObligatoria)
        return QStringLiteral("Operación con Identif. Obligatoria");
    if (op.relevante)
        return op.subTipo == 1 ? QStringLiteral("Operación Relevante")
                               : QStringLiteral("Operación con Identif. Adicional");
    return QStringLiteral("Alerta de Posible Operación Inusual") + textoSubTipo(op.subTipo);
}

// Any tipo other than "C" is worded as a sale. The closing line break lets the caller's reason
// start on its own line.
QString operacion(const Operacion &op)
{
    return QStringLiteral("No puede registrar la ") +
           (op.tipo == QLatin1String("C") ? QStringLiteral("Compra") : QStringLiteral("Venta")) + QLatin1Char('\r');
}

// The text of the first check the file fails, its tail included; empty when it passes all.
QString primeraFalta(TdmMain &dm, const QString &claveCliente, const Ficha &f, bool identObligatoria)
{
    const QString representante = QStringLiteral(" del Administrador o Representante Legal.");
    const QString nombreRFC = dm.Pref.NombRFC.isEmpty() ? QStringLiteral("R.F.C.") : dm.Pref.NombRFC;
    // The order of the list is the order of reporting, and each check is a lambda so that it runs
    // only if those before it passed; TieneRelacionados is therefore not called for a persona
    // física. With identObligatoria four checks are waived: activity, telephone, state of birth
    // and country key. A persona moral lacking both the administrator's name and the postal code
    // is told about the name first, and about the postal code on a later attempt.
    const std::pair<std::function<bool()>, QString> revisiones[] = {
        {[&] { return !f.moral && f.apPaterno.isEmpty(); },
         QStringLiteral("es Persona Física\ry no tiene registrado su Apellido Paterno.")},
        {[&] { return f.moral && f.nombAdmon.isEmpty(); },
         QStringLiteral("no tiene registrado el Nombre") + representante},
        {[&] { return f.moral && f.apPatAdmon.isEmpty(); },
         QStringLiteral("no tiene registrado el Apellido Paterno") + representante},
        {[&] { return f.moral && f.apMatAdmon.isEmpty(); },
         QStringLiteral("no tiene registrado el Apellido Materno") + representante},
        {[&] { return f.moral && !dm.TieneRelacionados(claveCliente); },
         QStringLiteral("no tiene Usuarios Relacionados que acudan en su Representación.")},
        {[&] { return f.domicilio.isEmpty(); },
         QStringLiteral("no tiene registrado la Calle o Avenida de su Domicilio.")},
        {[&] { return f.colonia.isEmpty(); }, QStringLiteral("no tiene registrada la Colonia de su Domicilio.")},
        {[&] { return f.cp.isEmpty(); },
         QStringLiteral("no tiene registrado el Código Postal de su Domicilio.\rRecuerde que si dicho Domicilio es "
                        "Nacional\rdebe encontrarse en el Catálogo de SEPOMEX")},
        {[&] { return !identObligatoria && f.actividad.isEmpty(); },
         QStringLiteral("no tiene asignada la Clave Oficial de su Actividad\ren el catálogo Actividades Económicas, "
                        "Sectores o Giros.")},
        {[&] { return f.localidad.isEmpty(); },
         QStringLiteral("no tiene asignada la Clave Oficial de su Localidad\ren el catálogo de Ciudades.")},
        {[&] { return !f.moral && !f.conFecNac; }, QStringLiteral("no tiene registrada la Fecha de Nacimiento.")},
        {[&] { return f.moral && f.rfc.isEmpty(); }, QStringLiteral("debe tener registrado el ") + nombreRFC},
        {[&] { return f.moral && !f.conFecNac; }, QStringLiteral("debe tener registrada la Fecha de Constitución.")},
        {[&] { return f.ident.isEmpty(); }, QStringLiteral("no tiene registrado su No. de Identificación.")},
        {[&] { return !identObligatoria && f.tel.isEmpty(); }, QStringLiteral("no tiene registrado su Teléfono.")},
        {[&] { return !identObligatoria && !f.moral && f.edoNac.isEmpty(); },
         QStringLiteral("no tiene registrado su Estado (Entidad Federativa) de Nacimiento.")},
        {[&] { return !identObligatoria && f.paisUIF.isEmpty(); },
         QStringLiteral("no tiene registrada la Clave de la UIF en el País de Nacionalidad.")},
    };
    for (const auto &[falla, texto] : revisiones)
        if (falla())
            return texto + kCola;
    return {};
}

// Reads the row again for its name; an absent customer gives an empty text, and a database error
// goes up to the caller.
QString nombreCompleto(TdmMain &dm, const QString &claveCliente)
{
    const std::optional<Ficha> f = leeFicha(dm, claveCliente);
    return f ? f->nomComp : QString();
}

// An unset window callback is skipped, because calling an empty std::function would throw.
void pidePerfil(const QString &texto, const QString &claveCliente)
{
    AvisosOficial::MuestraNotificacion(texto);
    if (ventanas().abrePerfilInicial)
        ventanas().abrePerfilInicial(claveCliente);
}

} // namespace

// The static is built on the first call and returned by reference, so a callback replaced by the
// caller stays in force for later checks.
Ventanas &ventanas()
{
    static Ventanas v{[](const QString &clave, int nivel) {
                          // Local copies, so whatever AbreUsuario does to them is dropped when the
                          // callback ends.
                          QString k = clave, ident;
                          TfrmClientes::AbreUsuario(k, ident, false, true, false, nivel);
                      },
                      [](const QString &clave) { TfrmPerfilClte::MuestraPerfilInicial(clave, true); }};
    return v;
}

// Works out the missing data and the need for a profile separately, then picks one of three
// outcomes: ask for the profile alone, ask for the file with a possible mention of the profile, or
// let the operation pass.
bool ValidaExpedienteParaAlerta(TdmMain &dm, const Operacion &op)
{
    if (op.claveCliente == kPublico)
        return true;
    std::optional<Ficha> ficha;
    try {
        ficha = leeFicha(dm, op.claveCliente);
    } catch (const db::DbError &e) {
        // A file that cannot be read cannot be taken as complete.
        dm.MuestraErrorBD(e, QStringLiteral("tCliente"));
        return false;
    }
    if (!ficha)
        return true;
    const QString cabeza = encabezado(op);
    QString texto = operacion(op) + QStringLiteral("porque se va a generar una ") + cabeza + QStringLiteral("\ry ") +
                    ficha->nomComp + QLatin1Char('\r');
    const QString falta = primeraFalta(dm, op.claveCliente, *ficha, op.identObligatoria);

    bool perfil = op.perfilRequerido;
    // Without an explicit request, the preference asks for a profile from limConsInu upwards. With
    // limits of 500 and 10000, an operation of 800 by a customer with no profile (kind 0) needs
    // earlier operations to trigger it, while one of 10000 does so by itself. Kind 3, a
    // system-made profile, needs no history. The history lookup stands last because it may reach
    // the central database.
    if (op.esCliente && !perfil)
        perfil = dm.Pref.PedirPerfilIni == 1 && op.usd >= op.limConsInu &&
                 (op.tipoPerfilIni == 3 ||
                  (op.tipoPerfilIni == 0 &&
                   (op.usd >= op.limRelevant || ClienteTieneOperaciones(dm, op.claveCliente, op.idCentral))));
    // Applies to perfilRequerido as well: a provider, or a customer whose profile is of kind 1, is
    // not asked for one.
    perfil = op.esCliente && perfil && op.tipoPerfilIni != 1;
    // With the file complete, the profile window is the one to open, so this case must be settled
    // before the general one below.
    if (perfil && falta.isEmpty()) {
        pidePerfil(operacion(op) + QStringLiteral("porque se va a generar una ") + cabeza +
                       QStringLiteral("\ry requiere recabar el Perfil Inicial\rdel Usuario: ") + ficha->nomComp +
                       QStringLiteral("\r\rDeberá actualizar su Información para continuar."),
                   op.claveCliente);
        return false;
    }
    if (falta.isEmpty())
        return true;
    texto += falta;
    // When both are lacking there is one notice and the customer's file opens first; the profile
    // window comes from the branch above on a later attempt, once the file has no gaps.
    if (perfil)
        texto += QStringLiteral("\r\rAdicionalmente deberá recabar el Perfil Inicial.");
    AvisosOficial::MuestraNotificacion(texto);
    if (ventanas().abreCliente)
        ventanas().abreCliente(op.claveCliente, 2);
    return false;
}

// With CreaPerfilIni at 0, a customer without a profile of kind 1 is always asked. Otherwise
// earlier operations are needed too, and with PedirPerfilIni at 1 the amount must also reach
// limConsInu.
bool ExigePerfilInicial(TdmMain &dm, const Operacion &op)
{
    if (!op.esCliente || op.tipoPerfilIni == 1)
        return true;
    // A lambda keeps the lookup from running unless the preferences make it matter; the two
    // conditions that use it exclude each other, so it runs at most once.
    const auto opero = [&] { return ClienteTieneOperaciones(dm, op.claveCliente, op.idCentral); };
    const bool requerido = dm.Pref.CreaPerfilIni == 0 ||
                           (dm.Pref.PedirPerfilIni == 1 && op.usd >= op.limConsInu && opero()) ||
                           (dm.Pref.PedirPerfilIni == 0 && opero());
    if (!requerido)
        return true;
    pidePerfil(operacion(op) + QStringLiteral("porque se requiere recabar el Perfil Inicial\rdel Usuario: ") +
                   nombreCompleto(dm, op.claveCliente) +
                   QStringLiteral("\r\rDeberá actualizar su Información para continuar."),
               op.claveCliente);
    return false;
}

bool ClienteTieneOperaciones(TdmMain &dm, const QString &claveCliente, int idCentral)
{
    const db::Database bd = dm.dbMain();
    // One live row is enough, hence LIMIT 1. Cancelled rows do not count, and a NULL in Cancelado
    // is read as not cancelled.
    for (const QString &tabla : {QStringLiteral("tMovtos"), QStringLiteral("tProces")}) {
        bool hay = false;
        bd.forEach(
            QStringLiteral("SELECT 1 FROM %1 WHERE ClaveCliente = ? AND (Tipo = ? OR Tipo = ?) AND "
                           "(Cancelado = ? OR Cancelado IS NULL) LIMIT 1")
                .arg(tabla),
            {claveCliente, QStringLiteral("C"), QStringLiteral("V"), false}, [&](const QSqlQuery &) { hay = true; },
            tabla);
        if (hay)
            return true;
    }
    // Without the central link or a positive central id, the local answer is final.
    if (dm.Pref.UseSQL != 1 || idCentral <= 0)
        return false;
    qint64 otras = 0;
    const bool respondio = dm.ConsultaCentral(
        {QStringLiteral("SELECT COUNT(*) FROM tMovtos WHERE (Tipo = 'C' OR Tipo = 'V') AND ClaveCliente = ? AND "
                        "(Cancelado <> 1 OR Cancelado IS NULL) AND NumSucursal <> ?"),
         {idCentral, dm.EmpresaActiva}},
        [&](const QSqlQuery &q) { otras = q.value(0).toLongLong(); },
        QStringLiteral("Buscando operaciones del Usuario en BD Central..."));
    // Closed before the result is examined, so that the failure path below also leaves it closed.
    dm.CierraBDCentral();
    if (!respondio) {
        // Unable to tell: the stricter answer, so that the initial profile is not waived.
        dm.GrabaError(QStringLiteral("No se pudo consultar en la BD Central si el Usuario %1 (%2) tiene operaciones "
                                     "en otras sucursales; se toma como que sí tiene.")
                          .arg(claveCliente)
                          .arg(idCentral),
                      QStringLiteral("tMovtos"));
        return true;
    }
    return otras > 0;
}

} // namespace Expediente
