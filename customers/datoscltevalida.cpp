/*
 * Keeps one shared set of record copies that the Pon routines overwrite and the field rules then
 * read, so a rule judges whatever was handed over last and not what a window shows at that moment.
 * A refused rule normally ends in falla, which sets the message and gives the false result in one
 * expression; a rule that passes leaves the message as it was. The date rules and the delete check
 * work on their arguments instead and show their own boxes. The delete check turns on the sign of
 * the code that the name screening returns.
 */
#include "customers/datoscltevalida.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "customers/cribadonombres.h"
#include "shell/confirma.h"
#include "shell/mensaje.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringList>
#include <exception>

namespace DatosClteValida {

namespace {

// The working copies the windows hand over.
struct Copias
{
    TRCR_Domicilio domicilio;
    TRCR_Telefono telefono;
    TRCR_Actividad actividad;
    TRCR_Identificacion identificacion;
    TRCR_Relaciones relacion;
    TRCR_Persona persona;
    TRCR_Socio socio;
    TRCR_EstructuraCorp estructura;
    TRCR_PropReal propReal;
};

// Built on the first call and kept until the program ends. Nothing here empties it, so a window
// that skips its hand-over makes the rules judge the record left by an earlier one.
Copias &copias()
{
    static Copias c;
    return c;
}

// Invalid until PonHoy sets a day. While it is invalid, hoy() reads the computer's date on each
// call, so a run that passes midnight moves on to the new day.
QDate g_hoy;

QDate hoy()
{
    return g_hoy.isValid() ? g_hoy : QDate::currentDate();
}

// The result is false whatever the text, which lets a rule write `condition || falla(...)`: the
// message is touched only when the condition does not hold.
bool falla(QString &mensaje, const QString &texto)
{
    mensaje = texto;
    return false;
}

// Only the name is turned to capitals, so `sufijo` must already be in capitals or it can never
// match. The match may fall anywhere in the name, not just at its end: "Norte s.a. Centro"
// contains "S.A.".
bool contiene(const QString &nombre, const char *sufijo)
{
    return nombre.toUpper().contains(QLatin1String(sufijo));
}

// The related person of the hand-over must not be a company to leave a surname empty.
bool apellidoSocio(QString &mensaje, const QString &apellido, const QString &cual)
{
    if (copias().persona.PersonaMoral || !apellido.isEmpty())
        return true;
    return falla(mensaje, QStringLiteral("Debe escribir el Apellido ") + cual +
                              QStringLiteral(".\r\rSi se trata de una Empresa deberá\rmarcar la opción \"Persona "
                                             "Moral\"\rpara poder dejar en blanco los Apellidos."));
}

// Same test as apellidoSocio, and a person marked as a company passes here too; only the text
// differs, since this one does not suggest the company mark as a way to leave the surname blank.
bool apellido(QString &mensaje, const QString &apellido, const QString &cual)
{
    if (copias().persona.PersonaMoral || !apellido.isEmpty())
        return true;
    return falla(mensaje, QStringLiteral("Debe escribir el Apellido ") + cual + u'.');
}

// The text is tested as it comes, with no trimming. When it is not empty the `||` stops there and
// `mensaje` keeps its value.
bool noVacio(QString &mensaje, const QString &texto, const QString &aviso)
{
    return !texto.isEmpty() || falla(mensaje, aviso);
}

// The official activity keys of the financial counterparts a natural person cannot be.
const QStringList ActividadesFinancieras{QStringLiteral("8219025"), QStringLiteral("8100000"),
                                         QStringLiteral("9503005"), QStringLiteral("6999992"),
                                         QStringLiteral("8123094"), QStringLiteral("9911018")};

void aviso(const QString &texto)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Advertencia);
}

// The critical notice: red title, white text on red, one button.
void alertaCritica(const QString &texto)
{
    frmConfirma()->MuestraAviso(QStringLiteral("Alerta Crítica"), texto, QString(), true, false, 255, 16777215, 255);
}

// The screening behind the progress window, which closes whatever happens.
int buscaEnListas(const QString &visible, const QString &nombre, const QString &apPaterno, const QString &apMaterno,
                  const QString &rfc, bool personaMoral, QString &motivo)
{
    frmMensaje()->MuestraMensaje(QStringLiteral("Buscando a ") + visible + QStringLiteral("..."));
    // The destructor closes the progress window on every way out of the function after this point,
    // be it the normal return or the one from the catch. It is declared after the window is shown
    // and before the search starts, so the window stays up for the whole search.
    struct Cierra
    {
        ~Cierra() { frmMensaje()->close(); }
    } cierra;
    try {
        return CribadoNombres::actual().BuscaNombreEnListas(nombre, apPaterno, apMaterno, rfc, personaMoral, motivo);
    } catch (const std::exception &e) {
        // A screening that failed did not check: the delete is refused as for an unreadable list.
        qWarning() << "La búsqueda en listas falló:" << e.what();
        // Any negative value would refuse the delete; ValidaBorrarPersona then asks the screening
        // for the text of this -1.
        return -1;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------

void PonDomicilio(const TRCR_Domicilio &domicilio)
{
    copias().domicilio = domicilio;
}

void PonTelefono(const TRCR_Telefono &telefono)
{
    copias().telefono = telefono;
}

void PonActividad(const TRCR_Actividad &actividad)
{
    copias().actividad = actividad;
}

void PonIdentificacion(const TRCR_Identificacion &identificacion)
{
    copias().identificacion = identificacion;
}

// One hand-over fills three copies. The name and surname rules read `persona` and
// ValidaPropietarioReal reads `relacion`, so both have to follow the partner; otherwise those
// rules would judge the person of a previous record.
void PonSocio(const TRCR_Socio &socio)
{
    copias().socio = socio;
    copias().relacion = socio.Relacion;
    copias().persona = socio.Relacion.Relacionado;
}

void PonEstructuraCorp(const TRCR_EstructuraCorp &estructura)
{
    copias().estructura = estructura;
    copias().relacion = estructura.Relacion;
    copias().persona = estructura.Relacion.Relacionado;
}

// `persona` is not replaced here: the owner rules read only `relacion` and `propReal`. A name or
// surname rule asked after this hand-over would still see the person of the last partner or
// officer.
void PonPropReal(const TRCR_PropReal &propReal)
{
    copias().propReal = propReal;
    copias().relacion = propReal.Relacion;
}

// ---------------------------------------------------------------------------------------

bool ValidaNombreSocio(QString &mensaje)
{
    const TRCR_Persona &p = copias().persona;
    if (p.Nombre.isEmpty())
        return falla(mensaje, QStringLiteral("Debe escribir un nombre"));
    // The mark ends the check, so the suffix searches below run only for persons not marked as
    // companies.
    if (p.PersonaMoral)
        return true;
    // "S.A." first: it also covers "S.A. DE C.V.", so that name never gets the second text.
    if (contiene(p.Nombre, "S.A."))
        return falla(mensaje, QStringLiteral("El nombre contiene S.A. debera\rmarcarlo como Empresa"));
    // Catches the spelling without the second dot, which the test above misses: "NORTE S.A DE
    // C.V." contains "S.A " but not "S.A.".
    if (contiene(p.Nombre, "S.A DE C.V."))
        return falla(mensaje, QStringLiteral("El nombre contiene S.A DE C.V.\rdebera marcarlo como Empresa"));
    if (contiene(p.Nombre, "S. DE R.L."))
        return falla(mensaje, QStringLiteral("El nombre contiene S. DE R.L.\rdebera marcarlo como Empresa"));
    return true;
}

// Reads the same `persona` copy as ValidaNombreSocio, so PonEstructuraCorp has to run first, but
// has no early exit for PersonaMoral.
bool ValidaNombrePersonaFisica(QString &mensaje)
{
    const TRCR_Persona &p = copias().persona;
    if (p.Nombre.isEmpty())
        return falla(mensaje, QStringLiteral("Debe escribir un nombre"));
    if (contiene(p.Nombre, "S.A."))
        return falla(mensaje,
                     QStringLiteral("El nombre contiene S.A. solo puede\rgrabar Personas Fisicas en esta Ventana"));
    if (contiene(p.Nombre, "S. DE R.L."))
        return falla(mensaje, QStringLiteral(
                                  "El nombre contiene S. DE R.L. solo puede\rgrabar Personas Fisicas en esta Ventana"));
    return true;
}

bool ValidaApPaternoSocio(QString &mensaje)
{
    return apellidoSocio(mensaje, copias().persona.ApellidoPaterno, QStringLiteral("Paterno"));
}

bool ValidaApMaternoSocio(QString &mensaje)
{
    return apellidoSocio(mensaje, copias().persona.ApellidoMaterno, QStringLiteral("Materno"));
}

bool ValidaApPaterno(QString &mensaje)
{
    return apellido(mensaje, copias().persona.ApellidoPaterno, QStringLiteral("Paterno"));
}

bool ValidaApMaterno(QString &mensaje)
{
    return apellido(mensaje, copias().persona.ApellidoMaterno, QStringLiteral("Materno"));
}

// ---------------------------------------------------------------------------------------

bool ValidaTelefono(QString &mensaje)
{
    return noVacio(mensaje, copias().telefono.Tel, QStringLiteral("El Telefono no puede ser guardado en\rblanco. "));
}

bool ValidaCalle(QString &mensaje)
{
    return noVacio(mensaje, copias().domicilio.Domicilio, QStringLiteral("Debe escribir la Calle o Avenida."));
}

bool ValidaNumExt(QString &mensaje)
{
    return noVacio(mensaje, copias().domicilio.NumExt, QStringLiteral("Debe escribir el Número Exterior (o SN)."));
}

bool ValidaCodigoPostal(QString &mensaje)
{
    const TRCR_Domicilio &d = copias().domicilio;
    if (d.CP.isEmpty()) {
        QString texto = QStringLiteral("Debe escribir el Código Postal correcto.\r\r");
        if (d.Extranjero)
            texto += QStringLiteral("En el caso de los Domicilios Extranjeros, el tamaño de mismo"
                                    " puede ser de 4 a 12 caracteres y puede contener números y letras.");
        else
            texto += QStringLiteral("En el caso de los Domicilios Nacionales, el mismo"
                                    " debe existir en el Catálogo de SEPOMEX");
        return falla(mensaje, texto);
    }
    // From here on only national codes remain; a foreign one cannot be looked up in the national
    // catalogue, so being present is enough.
    if (d.Extranjero)
        return true;

    // The lookup fills these and they are dropped: the rule needs only its yes or no, and the
    // address copy must stay as the window handed it over.
    QString ciudad, claveEstado, estado, claveMunicipio, municipio, claveUIF;
    try {
        if (dmMain()->BuscaCodigoPostal(d.CP, ciudad, claveEstado, estado, claveMunicipio, municipio, claveUIF))
            return true;
    } catch (const std::exception &e) {
        // An unreadable catalogue is not a code missing from it: its box, and no message.
        dmMain()->MuestraErrorBD(e, QStringLiteral("tCodigosPostales"));
        // Removes whatever an earlier rule may have left in `mensaje`, so the window does not show
        // an old text after the error box. The false result still stops the save.
        mensaje.clear();
        return false;
    }
    return falla(mensaje, dmMain()->TextoCodigoPostalNoEncontrado(d.CP.str()));
}

bool ValidaColonia(QString &mensaje)
{
    // Exact, case-sensitive comparisons: the window captures the colony in capitals, and a
    // foreign address without one is written "xxxx" or "XXXX".
    const TRCR_Domicilio &d = copias().domicilio;
    // Fillers refused for national and foreign addresses alike; QString() also equals an empty
    // string that is not null. Four X are missing from the list because the last test decides them
    // by the kind of address: "XXX" fails in both, while "XXXX" passes abroad and fails for a
    // national address.
    static const QStringList sinColonia{QString(), QStringLiteral("."), QStringLiteral("X"), QStringLiteral("XX"),
                                        QStringLiteral("XXX")};
    if (sinColonia.contains(d.Colonia.str())) {
        QString texto = QStringLiteral("Debe escribir la Colonia o Asentamiento.");
        if (d.Extranjero)
            texto += QStringLiteral("\r\rEn el caso de Domicilios Extranjeros, si el mismo "
                                    "no cuenta con Colonia puede escribir \"xxxx\" (4 x)");
        return falla(mensaje, texto);
    }
    if (d.Colonia == QStringLiteral("XXXX") && !d.Extranjero)
        return falla(mensaje, QStringLiteral("Debe escribir la Colonia o Asentamiento correcto.\r\r"
                                             "En el caso de Domicilios Nacionales es obligatorio."));
    return true;
}

bool ValidaCiudad(QString &mensaje)
{
    return noVacio(mensaje, copias().domicilio.Ciudad, QStringLiteral("Debe indicar la Ciudad del domicilio."));
}

bool ValidaActividad(QString &mensaje, bool requerida)
{
    const TRCR_Actividad &a = copias().actividad;
    // The key is tested before `requerida` is looked at, so a financial key is refused even where
    // the activity is optional. An activity left blank is not in the list and passes when it is
    // not required.
    if (ActividadesFinancieras.contains(a.ClaveActividad.str()))
        return falla(mensaje, QStringLiteral("Una Persona Física no puede ser registrada\r"
                                             "como Casa de Cambio, Banco, Centro Cambiario\r"
                                             "Transmisor de Dinero, Institución Financiera Extranjera o SOFOM\r\r"
                                             "Verifique la Actividad del Usuario."));
    if (requerida && a.Sector.isEmpty())
        return falla(mensaje, QStringLiteral("Debe indicar la Actividad Económica."));
    return true;
}

bool ValidaNumIdentificacion(QString &mensaje)
{
    return noVacio(mensaje, copias().identificacion.Ident, QStringLiteral("Debe escribir el No. de Identificación."));
}

bool ValidaTipoIdentificacion(QString &mensaje)
{
    return noVacio(mensaje, copias().identificacion.TipoId, QStringLiteral("Debe escribir el Tipo de Identificación."));
}

// ---------------------------------------------------------------------------------------

bool ValidaPropietarioReal(QString &mensaje)
{
    const TRCR_Relaciones &r = copias().relacion;
    // The missing profile has to be caught first: with both keys empty the comparison below would
    // find them equal and wrongly speak of a person related to its own profile.
    if (r.Relacionado.ClaveCliente.isEmpty())
        return falla(mensaje, QStringLiteral("Debe seleccionar un perfil"));
    if (r.Relacionado.ClaveCliente == r.Cliente.ClaveCliente)
        return falla(mensaje, QStringLiteral("No es posible relacionar una persona con su propio perfil"));
    return true;
}

bool ValidaCapital(QString &mensaje)
{
    // Zero is refused as well as negative amounts.
    return copias().socio.Capital > 0 || falla(mensaje, QStringLiteral("No puede asignar este valor a Capital"));
}

bool ValidaPorcentaje(QString &mensaje)
{
    return copias().socio.Porcentaje > 0 || falla(mensaje, QStringLiteral("No puede asignar este valor a Porcentaje"));
}

bool ValidaCargo(QString &mensaje)
{
    return noVacio(mensaje, copias().estructura.Cargo,
                   QStringLiteral("Debe asignar un cargo a la persona seleccionada"));
}

bool ValidaFormaControl(QString &mensaje)
{
    const TRCR_PropReal &p = copias().propReal;
    // One mark is enough. The five marks themselves are tested, not the count kept in Control, so
    // the result does not depend on that count being up to date.
    if (p.Control1 || p.Control2 || p.Control3 || p.Control4 || p.Control5)
        return true;
    return falla(mensaje, QStringLiteral("Debe seleccionar por lo menos una forma de detentar el \r"
                                         "control al Popietario Real seleccionado"));
}

// ---------------------------------------------------------------------------------------

bool ValidaFecha(const QString &texto, QDate &fecha)
{
    // Two steps, because each refuses what the other may let by: the pattern fixes the number of
    // digits and the slashes, and the conversion then rejects days that do not exist. "30/02/2023"
    // fits the pattern but gives an invalid date.
    static const QRegularExpression forma(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
    const QDate leida =
        forma.match(texto).hasMatch() ? QDate::fromString(texto, QStringLiteral("dd/MM/yyyy")) : QDate();
    if (!leida.isValid()) {
        aviso(QStringLiteral("Debe escribir una Fecha correcta."));
        return false;
    }
    // Written only on success, so the caller's date survives a refused text.
    fecha = leida;
    return true;
}

bool ValidaVigencia(const QDate &fecha)
{
    // The day of expiry still counts as valid: if today is the 10th, an identification that
    // expires on the 10th passes and one that expired on the 9th gets the warning.
    if (hoy() <= fecha)
        return true;
    aviso(QStringLiteral("La Identificación se encuentra vencida.\r\rSolicite una Identificación Vigente"));
    return false;
}

void PonHoy(const QDate &dia)
{
    g_hoy = dia;
}

// ---------------------------------------------------------------------------------------

bool ValidaBorrarPersona(const QString &nombre, const QString &apPaterno, const QString &apMaterno, const QString &rfc,
                         bool personaMoral)
{
    // The name as the user reads it in the progress window and in the notices; the search itself
    // gets the separate parts. An empty surname adds no blank, so a company shows just its name.
    QString visible = nombre;
    if (!apPaterno.isEmpty())
        visible += u' ' + apPaterno;
    if (!apMaterno.isEmpty())
        visible += u' ' + apMaterno;

    QString motivo;
    const int codigo = buscaEnListas(visible, nombre, apPaterno, apMaterno, rfc, personaMoral, motivo);
    // Zero is the only code that allows the delete; both branches below end in false and differ
    // only in the notice.
    if (codigo == 0)
        return true;

    // The code has a meaning only for the screening that gave it, so its text is asked of the one
    // in force, the same that buscaEnListas has just used.
    CribadoNombres &cribado = CribadoNombres::actual();
    if (codigo < 0) {
        // A list that could not be read never lets the delete through.
        alertaCritica(QStringLiteral("El Usuario/Proveedor: \r") + visible +
                      QStringLiteral(" \rno se puede eliminar.") + QStringLiteral("\r\rPor el Motivo: ") +
                      cribado.DameErrorLista(codigo));
        return false;
    }
    // Trimmed before the test, so a motive made of blanks drops the whole "Por el Motivo"
    // paragraph instead of showing it with nothing after it.
    motivo = motivo.trimmed();
    const QString porMotivo =
        motivo.isEmpty() ? QString() : QStringLiteral("Por el Motivo: ") + motivo + QStringLiteral("\r\r");
    alertaCritica(QStringLiteral("El Usuario/Proveedor: \r") + visible + QStringLiteral("\rse encuentra en la ") +
                  cribado.DameNombreLista(codigo) + QStringLiteral(".\r\r") + porMotivo +
                  QStringLiteral("No es posible borrarlo."));
    return false;
}

} // namespace DatosClteValida
