/*
 * Gathers a customer's record with its catalogue data, tests it rule by rule and stores what
 * failed. LeeCliente fills a DatosCliente, Valida turns it into a list of Falla while asking the
 * Catalogos callbacks about activities and postal codes, and GrabaFallas writes that list under
 * the operation it belongs to. Customers come from the main database, while the activities and the
 * failure rows are in the local one. GrabaFallas only appends, so rows of an earlier run stay
 * until VaciaFallas removes them.
 */
#include "compliance/reports/reglascompquin.h"

#include "core/datamain.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

#include <QDebug>
#include <QSqlQuery>

namespace ReglasCompQuin {

namespace {

// Serves the number draw and the error labels; the SQL texts below spell the table name out
// themselves, so a rename has to touch both.
const QString kErrores = QStringLiteral("tTempErrCQuin");

// The H texts are the advice shown when permitido refuses a field, and each has to describe the
// set tested with it: H1 goes with R, H2 with N, H3 and H5 with A, H4 with E, and H6 with the two
// street sets. Changing a set means changing its text as well.
const QString H1 = QStringLiteral(
    "Únicamente acepta los siguientes caracteres: letras de A-Z (mayúsculas y sin acentos ni diéresis), letra Ñ, , "
    "números del 0-9, espacio ( ), gato (#), guión medio (-), punto (.), &, coma (,), guión bajo (_), @, por diseño, "
    "el sistema no permite el apóstrofe (')");
const QString H2 = QStringLiteral(
    "Únicamente acepta los siguientes caracteres: letras de A-Z (mayúsculas y sin acentos ni diéresis), letra Ñ, "
    "espacio ( ), punto (.), por diseño, el sistema no permite el apóstrofe (')");
const QString H3 = QStringLiteral(
    "Únicamente acepta los siguientes caracteres letras de A-Z (mayúsculas y sin acentos ni diéresis), letra Ñ, "
    "números del 0-9, espacio ( ), coma (,), punto (.), dos puntos (:), diagonal (/).");
const QString H4 = QStringLiteral(
    "Únicamente acepta los siguientes caracteres letras de A-Z (mayúsculas y sin acentos ni diéresis), letra Ñ, "
    "números del 0-9, espacio ( ), coma (,), punto (.).");
const QString H5 = QStringLiteral(
    "Únicamente acepta los siguientes caracteres letras de A-Z, (mayúsculas y sin acentos ni diéresis), letra Ñ, "
    "números del 0-9, espacio ( ), coma (,), punto (.), dos puntos (:), diagonal (/).");
const QString H6 = QStringLiteral(
    "Únicamente acepta los siguientes caracteres letras de A-Z (mayúsculas y sin acentos ni diéresis), letra Ñ, "
    "números del 0-9, espacio ( ), dos puntos (:), diagonal (/), (Si el Domicilio es Extranjero si se permite la "
    "coma (,) y el punto (.).");
const QString kAmbosXXXX = QStringLiteral(
    "Si el campo \"Apellido Paterno\" fue llenado con cuatro equis (XXXX) el campo \"Apellido Materno\" deberá ser "
    "diferente de este valor, o viceversa.");
const QString kFechaNoCalendario = QStringLiteral("La Fecha registrada no representa a un día del calendario.");
// Stands for "has none" in a surname or in the colony of a foreign address. Surnames are compared
// with it exactly as stored, the colony after normal().
const QString kXXXX = QStringLiteral("XXXX");

// The character sets of the rules: the characters besides the letters, and whether digits pass.
struct Conjunto
{
    QString otros;
    bool digitos;
};
// R is for the name of a legal entity; N for the names and surnames of persons and legal
// representatives.
const Conjunto R{QStringLiteral(" #-.&,_@"), true};
const Conjunto N{QStringLiteral(" ."), false};
// A is for city, colony, exterior and interior number, and for the street of a foreign address; E
// is for the state.
const Conjunto A{QStringLiteral(" ,.:/"), true};
const Conjunto E{QStringLiteral(" ,."), true};
// A without the comma and the period, which a street in Mexico may not contain.
const Conjunto CalleNacional{QStringLiteral(" :/"), true};

// The form in which texts are compared: the output of QuitaAcentos in capitals. Because of it a
// name stored in lower case does not fail the character rules, and a colony stored as "xxxx" is
// recognised as XXXX.
QString normal(const TdmMain &dm, const QString &texto)
{
    QString sin;
    dm.QuitaAcentos(texto, sin);
    return sin.toUpper();
}

// The verdict on an empty text is left to ValidaCaracteres. Valida tests most optional fields for
// emptiness before calling, but passes the customer's name, city, colony, street and exterior
// number as they are.
bool permitido(const TdmMain &dm, const QString &texto, const Conjunto &c)
{
    return dm.ValidaCaracteres(normal(dm, texto), true, c.digitos, c.otros);
}

// Plain A to Z only, so Ñ and lower case fail. An empty text passes, which means the caller has to
// check the length first.
bool letras(const QString &t)
{
    for (const QChar c : t)
        if (c < u'A' || c > u'Z')
            return false;
    return true;
}

// Compares with '0' to '9' instead of using QChar::isDigit, which also accepts the digits of other
// scripts. An empty text passes, so callers test the size or emptiness themselves.
bool digitos(const QString &t)
{
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The date written as two-digit year, month and day from 1-based position `desde`: the year
// read in the century where that day exists (29 February of "00" is a day of 2000).
struct FechaClave
{
    bool valida = false;
    int dia = 0, mes = 0, anio2 = 0;
};
// Works for both keys because the caller gives the position: "ABC010203XY1" read from 4 gives
// "010203", that is year 01, month 2, day 3. A key too short to hold six characters from there
// yields an invalid date, not an error.
FechaClave fechaEn(const QString &t, int desde)
{
    FechaClave f;
    const QString s = t.mid(desde - 1, 6);
    if (s.size() != 6 || !digitos(s))
        return f;
    f.anio2 = s.left(2).toInt();
    f.mes = s.mid(2, 2).toInt();
    f.dia = s.mid(4, 2).toInt();
    f.valida = QDate::isValid(2000 + f.anio2, f.mes, f.dia) || QDate::isValid(1900 + f.anio2, f.mes, f.dia);
    return f;
}
// Only two digits of the year can be compared, so "050304" equals 4 March of 1905 and of 2005
// alike. Test `valida` first: an unread date holds zeros.
bool igualA(const FechaClave &f, const QDate &d)
{
    return f.dia == d.day() && f.mes == d.month() && f.anio2 == d.year() % 100;
}

QString une(const QStringList &partes)
{
    return partes.join(QStringLiteral(", "));
}

} // namespace

// The catalogues hang on LEFT JOINs, so a customer without a city, sector or country still comes
// back, with those fields empty for Valida to report. When no row matches, the callback never runs
// and only ClaveCliente is filled.
DatosCliente LeeCliente(TdmMain &dm, int numEmp, const QString &clave)
{
    DatosCliente c;
    c.ClaveCliente = clave;
    // The callback reads the columns by position, so a column added or moved in the SELECT shifts
    // the indexes below. tPaises is joined three times: pn through the customer's ClavePais, pa
    // through ClaveNacion and pd through the country of the city's state.
    dm.dbMain().forEach(
        QStringLiteral(
            "SELECT c.PersonaMoral, c.Extranjero, c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, c.FecNac, c.CURP, "
            "c.RFC, c.EMail, c.FIEL, c.NombAdmon, c.ApPatAdmon, c.ApMatAdmon, pn.ClavePaisUIF, pa.ClavePaisUIF, "
            "s.ClaveActividad, e.ClavePais, e.ClaveEntFedNac, e.Estado, ci.Ciudad, ci.Lada, c.CP, c.Colonia, "
            "c.Domicilio, c.NumExt, c.NumInt, c.Tel, pd.ClavePaisUIF FROM tCliente c LEFT JOIN tPaises pn ON "
            "pn.ClavePais = "
            "c.ClavePais LEFT JOIN tPaises pa ON pa.ClavePais = c.ClaveNacion LEFT JOIN tSector s ON s.ClaveSector = "
            "c.ClaveSector LEFT JOIN tCiudad ci ON ci.ClaveCiudad = c.ClaveCiudad LEFT JOIN tEstados e ON "
            "e.ClaveEstado = ci.ClaveEstado LEFT JOIN tPaises pd ON pd.ClavePais = e.ClavePais WHERE c.NumEmp = ? AND "
            "c.ClaveCliente = ?"),
        {numEmp, clave},
        [&](const QSqlQuery &r) {
            // Turns NULL into an empty text, so the rules need only isEmpty() to recognise a
            // missing value.
            auto t = [&](int i) { return r.value(i).isNull() ? QString() : r.value(i).toString(); };
            c.PersonaMoral = r.value(0).toInt() != 0;
            c.Extranjero = r.value(1).toInt() != 0;
            c.Nombre = t(2);
            c.ApPaterno = t(3);
            c.ApMaterno = t(4);
            // The text is kept next to the parsed date because Valida words a missing date and an
            // impossible one differently; FecNac alone is invalid in both cases.
            c.FecNacTexto = t(5).trimmed();
            // Ten characters drop a time part: "1980-05-17 00:00:00" is parsed as "1980-05-17".
            c.FecNac = QDate::fromString(c.FecNacTexto.left(10), Qt::ISODate);
            c.CURP = t(6);
            c.RFC = t(7);
            c.EMail = t(8);
            c.FIEL = t(9);
            c.NombAdmon = t(10);
            c.ApPatAdmon = t(11);
            c.ApMatAdmon = t(12);
            c.PaisNacimUIF = t(13);
            c.PaisNacionUIF = t(14);
            c.ClaveActividad = t(15);
            // The country of the state the city belongs to, not the customer's own c.ClavePais.
            // Nacional() rests on it, so a customer without a city or state is checked under the
            // rules for foreign addresses.
            c.ClavePais = t(16);
            c.ClaveEntFed = t(17);
            c.Estado = t(18);
            c.Ciudad = t(19);
            // Trimmed because TelefonoCompleto joins it to the number and Valida counts the
            // characters and refuses spaces.
            c.Lada = t(20).trimmed();
            c.CP = t(21);
            c.Colonia = t(22);
            c.Domicilio = t(23);
            c.NumExt = t(24);
            c.NumInt = t(25);
            c.Tel = t(26);
            c.CvePaisUIF = t(27);
        },
        QStringLiteral("tCliente"));
    return c;
}

QString TelefonoCompleto(const DatosCliente &c)
{
    if (c.Tel.isEmpty())
        return {};
    // With area code "55", "12345678" becomes "5512345678", while a Tel of ten characters is taken
    // as already complete. The cut to 12 means that Valida has no upper limit left to check.
    const QString t = !c.Lada.isEmpty() && c.Tel.size() <= 9 ? c.Lada + c.Tel : c.Tel;
    return t.left(12);
}

// Both callbacks keep a reference to `dm`, so the Catalogos must not be used after it is gone.
Catalogos CatalogosDe(TdmMain &dm)
{
    Catalogos cat;
    cat.actividadExiste = [&dm](const QString &clave) {
        return dm.dbLocal()
                   .scalar(QStringLiteral("SELECT COUNT(*) FROM tActividades WHERE Clave = ?"), {clave},
                           QStringLiteral("tActividades"))
                   .toInt() > 0;
    };
    // BuscaCodigoPostal fills six values, of which only the state key goes back to the caller; the
    // others are placeholders for its parameters.
    cat.codigoPostal = [&dm](const QString &codigo, QString &claveEstado) {
        QString ciudad, estado, municipio, claveMunicipio, uif;
        return dm.BuscaCodigoPostal(codigo, ciudad, claveEstado, estado, claveMunicipio, municipio, uif);
    };
    return cat;
}

// Nothing returns early: failures pile up in `f`, first those of a legal entity or a person, then
// those common to both. Both callbacks must be set, since calling an empty std::function throws;
// actividadExiste is used when there is an activity key, codigoPostal when a Mexican address has a
// postal code.
QList<Falla> Valida(const TdmMain &dm, const DatosCliente &c, int anio, const Catalogos &catalogos)
{
    QList<Falla> f;
    auto falla = [&f](const QString &obs, const QString &com) { f.append({obs, com}); };
    // Concerns the address only. Whether the RFC and legal representative rules apply depends on
    // c.Extranjero instead, so a foreign customer living in Mexico gets the address rules for
    // Mexico.
    const bool nacional = c.Nacional();
    const QString telefono = TelefonoCompleto(c);
    // Begins with a space because it is appended to other sentences.
    const QString recuerdaLada = QStringLiteral(" Recuerde que el sistema va agregar la Clave Lada") +
                                 QStringLiteral(" de la Ciudad: ") + c.Ciudad + u'.';

    if (c.PersonaMoral) {
        if (!permitido(dm, c.Nombre, R))
            falla(QStringLiteral("La Razón Social del Usuario tiene caracteres no válidos."), H1);
        // One of the two is enough here: a missing date passes when there is an RFC. A date that
        // is present but not in the calendar fails in the next branch, with or without an RFC.
        if (c.FecNacTexto.isEmpty() && c.RFC.isEmpty())
            falla(QStringLiteral("El Usuario no tiene registrado el RFC y la Fecha de Constitución."),
                  QStringLiteral("Si no se registra el RFC, la Fecha de Constitución es obligatoria en el caso de "
                                 "Personas Morales, debe registrar la Fecha de Constitución porque el sistema no "
                                 "considera el RFC."));
        else if (!c.FecNacTexto.isEmpty() && !c.FecNac.isValid())
            falla(QStringLiteral("El Usuario no tiene registrada una Fecha de Constitución válida."),
                  kFechaNoCalendario);
        if (!c.Extranjero && !c.RFC.isEmpty()) {
            // The faults of one key are collected and joined, so a bad RFC gives a single failure
            // however many parts are wrong. The CURP and the FIEL are handled the same way.
            QStringList partes;
            if (c.RFC.size() != 12)
                partes << QStringLiteral("Tamaño debe ser de 12 caractéres");
            // The date of an entity's RFC starts at position 4, after three characters. It only
            // has to exist in the calendar; it is not compared with the constitution date.
            if (!fechaEn(c.RFC, 4).valida)
                partes << QStringLiteral("La Fecha en el RFC debe ser válida");
            if (!partes.isEmpty())
                falla(QStringLiteral("El RFC no es válido."), une(partes));
        }
        if (!c.Extranjero) {
            if (c.NombAdmon.isEmpty())
                falla(QStringLiteral("El Nombre del Apoderado Legal es obligatorio."),
                      QStringLiteral("Aplica para Personas Morales de Nacionales."));
            if (c.ApPatAdmon.isEmpty())
                falla(QStringLiteral("El Apoderado Legal no tiene registrado el Apellido Paterno."),
                      QStringLiteral("En caso que el Apoderado Legal no tenga Apellido Paterno se deberán de "
                                     "capturar cuatro equis (XXXX)."));
            if (c.ApMatAdmon.isEmpty())
                falla(QStringLiteral("El Apoderado Legal no tiene registrado el Apellido Materno."),
                      QStringLiteral("En caso que el Apoderado Legal no tenga Apellido Materno se deberán de "
                                     "capturar cuatro equis (XXXX)."));
            // One surname may be XXXX, not both. Two empty surnames do not get here as equal to
            // XXXX; they have already failed one by one above.
            if (c.ApPatAdmon == kXXXX && c.ApMatAdmon == kXXXX)
                falla(QStringLiteral("El Apoderado Legal tiene registrados ambos Apellidos con \"XXXX\"."), kAmbosXXXX);
        }
        // Outside the nationality test: a foreign entity may leave its representative blank, but
        // whatever it does record must use permitted characters.
        if (!c.NombAdmon.isEmpty() && !permitido(dm, c.NombAdmon, N))
            falla(QStringLiteral("El Nombre del Apoderado Legal tiene caracteres no válidos."), H2);
        if (!c.ApPatAdmon.isEmpty() && !permitido(dm, c.ApPatAdmon, N))
            falla(QStringLiteral("El Apellido Paterno del Apoderado Legal tiene caracteres no válidos."), H2);
        if (!c.ApMatAdmon.isEmpty() && !permitido(dm, c.ApMatAdmon, N))
            falla(QStringLiteral("El Apellido Materno del Apoderado Legal tiene caracteres no válidos."), H2);
        // Only the absence is reported here. Length and digits are checked further down for any
        // customer with a telephone, so an empty one does not fail twice.
        if (telefono.isEmpty())
            falla(QStringLiteral("El Teléfono es Obligatorio para Personas Morales."),
                  QStringLiteral("El tamaño debe ser entre 10 y 12 dígitos.") +
                      (c.Lada.isEmpty() ? QString() : recuerdaLada));
    } else {
        // Cleared by any failure of the birth date. The dates inside CURP and RFC are then left
        // alone, since comparing them with an unusable date would only add misleading failures.
        bool fechaOk = true;
        if (!permitido(dm, c.Nombre, N))
            falla(QStringLiteral("El Nombre del Usuario tiene caracteres no válidos."), H2);
        if (!c.ApPaterno.isEmpty() && !permitido(dm, c.ApPaterno, N))
            falla(QStringLiteral("El Apellido Paterno del Usuario tiene caracteres no válidos."), H2);
        if (c.ApPaterno.isEmpty())
            falla(QStringLiteral("El Usuario no tiene registrado el Apellido Paterno."),
                  QStringLiteral("En caso que la persona reportada no tenga Apellido Paterno se deberán de capturar "
                                 "cuatro equis (XXXX)."));
        if (!c.ApMaterno.isEmpty() && !permitido(dm, c.ApMaterno, N))
            falla(QStringLiteral("El Apellido Materno del Usuario tiene caracteres no válidos."), H2);
        if (c.ApMaterno.isEmpty())
            falla(QStringLiteral("El Usuario no tiene registrado el Apellido Materno."),
                  QStringLiteral("En caso que la persona reportada no tenga Apellido Materno se deberán de capturar "
                                 "cuatro equis (XXXX)."));
        if (c.ApPaterno == kXXXX && c.ApMaterno == kXXXX)
            falla(QStringLiteral("El Usuario tiene registrados ambos Apellidos con \"XXXX\"."), kAmbosXXXX);
        const QString fechaInvalida = QStringLiteral("El Usuario no tiene registrada una Fecha de Nacimiento válida.");
        if (c.FecNacTexto.isEmpty()) {
            fechaOk = false;
            falla(QStringLiteral("El Usuario no tiene registrada su Fecha de Nacimiento."),
                  QStringLiteral("La Fecha de Nacimiento debe ser válida."));
        } else if (!c.FecNac.isValid()) {
            fechaOk = false;
            falla(fechaInvalida, kFechaNoCalendario);
        } else if (c.FecNac.year() > anio) {
            fechaOk = false;
            falla(fechaInvalida, QStringLiteral("El Año debe ser menor o igual al Año en que se recibe el reporte."));
        } else if (anio - c.FecNac.year() > 150) {
            // Counts calendar years, not birthdays: for a report of 2024, a birth in 1874 gives
            // 150 and passes, while 1873 gives 151 and fails.
            fechaOk = false;
            falla(fechaInvalida, QStringLiteral("¡Es poco probable que la persona tenga más de 150 años!."));
        }
        if (!c.CURP.isEmpty()) {
            QStringList partes;
            if (c.CURP.size() != 18)
                partes << QStringLiteral("Tamaño debe ser de 18 caractéres");
            if (fechaOk) {
                // In a CURP the date follows four letters, so it is read from position 5:
                // "ABCD800517..." gives 17 May of year 80.
                const FechaClave enCurp = fechaEn(c.CURP, 5);
                if (!enCurp.valida)
                    partes << QStringLiteral("La Fecha en el CURP debe ser válida");
                else if (!igualA(enCurp, c.FecNac))
                    partes << QStringLiteral("La Fecha de Nacimiento debe ser igual a la del CURP");
            }
            // Single characters are examined only while no other part has failed. That guarantees
            // 18 characters, without which at(16) and at(17) would read past the end.
            if (partes.isEmpty()) {
                // Character 17 tells the century of birth: a digit up to 1999, a letter from 2000.
                const QChar c17 = c.CURP.at(16), c18 = c.CURP.at(17);
                // Positions 11 to 16 are mid(10, 6), as QString counts from 0; positions 5 to 10
                // are the date already read. The chain stops at the first fault, so it adds at
                // most one part.
                if (!letras(c.CURP.left(4)) || !letras(c.CURP.mid(10, 6)))
                    partes << QStringLiteral("Los caracteres del 1 al 4 y del 11 al 16 deben ser letras en "
                                             "mayúsculas,") +
                                  QStringLiteral(" sin acentos ni diéresis de A-Z");
                else if (c.CURP.at(10) != u'H' && c.CURP.at(10) != u'M')
                    partes << QStringLiteral("El onceavo caracter es el Género, solo puede ser H o M.");
                else if (!(letras(QString(c17)) || digitos(QString(c17))) || !digitos(QString(c18)))
                    partes << QStringLiteral("Los dos últimos caracteres solo pueden ser numéricos (0 al 9)");
            }
            if (!partes.isEmpty())
                falla(QStringLiteral("El CURP no es válido."), une(partes));
        }
        if (!c.Extranjero && !c.RFC.isEmpty()) {
            QStringList partes;
            if (c.RFC.size() != 13)
                partes << QStringLiteral("Tamaño debe ser de 13 caractéres");
            if (fechaOk) {
                // A person's RFC has four characters before the date, one more than an entity's,
                // hence position 5 and a length of 13. Unlike the entity's, this date must match
                // the birth date.
                const FechaClave enRfc = fechaEn(c.RFC, 5);
                if (!enRfc.valida)
                    partes << QStringLiteral("La Fecha en el RFC debe ser válida");
                else if (!igualA(enRfc, c.FecNac))
                    partes << QStringLiteral("La Fecha de Nacimiento debe ser igual a la del RFC");
            }
            if (!partes.isEmpty())
                falla(QStringLiteral("El RFC no es válido."), une(partes));
        }
        if (c.PaisNacimUIF.isEmpty())
            falla(QStringLiteral("El País de Nacimiento no es válido."),
                  QStringLiteral("La clave del País de Nacimiento debe ser de acuerdo al CATÁLOGO DE PAÍS provisto "
                                 "por la UIF."));
    }

    // Every customer.
    if (c.PaisNacionUIF.isEmpty())
        falla(QStringLiteral("El País de Nacionalidad no es válido."),
              QStringLiteral("La clave del País de Nacionalidad debe ser de acuerdo al CATÁLOGO DE PAÍS provisto por "
                             "la UIF."));
    // The key is optional: an empty one passes and the catalogue is not queried.
    if (!c.ClaveActividad.isEmpty() && !catalogos.actividadExiste(c.ClaveActividad))
        falla(QStringLiteral("La Clave de Actividad: ") + c.ClaveActividad + QStringLiteral(", no es válida."),
              QStringLiteral("La clave debe ser de acuerdo al CATÁLOGO ACTIVIDAD ECONÓMICA, OCUPACIÓN, PROFESIÓN, "
                             "ACTIVIDAD O GIRO DEL NEGOCIO provisto por la UIF."));
    if (!c.EMail.isEmpty()) {
        // The first "@" counts. The size test in the second branch keeps at() within the text when
        // "@" is the last character.
        const qsizetype arroba = c.EMail.indexOf(u'@');
        if (arroba < 0)
            falla(QStringLiteral("El correo electrónico no es válido."),
                  QStringLiteral("Es obligatorio contar con el carácter \"@\"."));
        else if (arroba + 1 < c.EMail.size() && c.EMail.at(arroba + 1) == u'.')
            falla(QStringLiteral("El correo electrónico no es válido."),
                  QStringLiteral("Después del carácter \"@\" no pude venir un punto \".\"."));
    }
    if (!c.FIEL.isEmpty()) {
        QStringList partes;
        if (c.FIEL.size() != 21)
            partes << QStringLiteral("Tamaño debe ser de 21 caractéres");
        if (!digitos(c.FIEL))
            partes << QStringLiteral("Únicamente acepta los dígitos del 0-9.");
        if (!partes.isEmpty())
            falla(QStringLiteral("La Firma Electrónica Avanzada es inválida"), une(partes));
    }
    const QString enMexico = QStringLiteral("Aplica para Usuarios con Domicilio en México");
    // Becomes true only for a numeric state key from 1 to 32. The postal code's state is compared
    // with it further down, and a key that has already failed must not cause a second failure
    // there.
    bool claveEstadoOk = false;
    if (!nacional && c.Estado.isEmpty())
        falla(QStringLiteral("El Estado es obligatorio."), QStringLiteral("Aplica en el caso de los Domicilios "
                                                                          "Extranjeros."));
    if (nacional) {
        const QString invalida = QStringLiteral("La Clave de la Entidad Federativa del Domicilio no es válida.");
        bool numero = false;
        // toInt leaves `numero` false for an empty key too, so the empty case has to come first in
        // the chain to get its own message. "09" reads as 9 and is in range.
        const int clave = c.ClaveEntFed.toInt(&numero);
        if (c.ClaveEntFed.isEmpty())
            falla(QStringLiteral("La Clave de la Entidad Federativa del Domicilio es obligatoria."),
                  enMexico + (c.Estado.isEmpty() ? QStringLiteral(", verificar la Clave asignada al Estado.")
                                                 : QStringLiteral(", el Estado: ") + c.Estado +
                                                       QStringLiteral(", no tiene registrada la Clave.")));
        else if (!numero)
            falla(invalida, enMexico + (c.Estado.isEmpty() ? QStringLiteral(", verificar la Clave asignada al Estado.")
                                                           : QStringLiteral(", la Clave del Estado: ") + c.Estado +
                                                                 QStringLiteral(", debe ser numérica.")));
        else if (clave < 1 || clave > 32)
            falla(invalida, enMexico + (c.Estado.isEmpty() ? QStringLiteral(", la Clave debe ser entre 1 y 32.")
                                                           : QStringLiteral(", la Clave del Estado: ") + c.Estado +
                                                                 QStringLiteral(", debe ser entre 1 y 32.")));
        else
            claveEstadoOk = true;
    }
    if (c.Ciudad.isEmpty())
        falla(QStringLiteral("El Domicilio no tiene registrada La Ciudad."),
              QStringLiteral("La Ciudad es obligatoria."));
    if (!permitido(dm, c.Ciudad, A))
        falla(QStringLiteral("La Ciudad del Domicilio tiene caracteres no válidos."), H3);
    if (!c.Estado.isEmpty() && !permitido(dm, c.Estado, E))
        falla(QStringLiteral("El Estado tiene caracteres no válidos."), H4);
    const QString sepomex = QStringLiteral(
        "En el caso de los Domicilios Nacionales, el Código Postal debe existir en el Catálogo de SEPOMEX");
    if (c.CP.isEmpty()) {
        falla(QStringLiteral("El Código Postal del Domicilio es obligatorio."),
              sepomex + (c.Colonia.isEmpty()
                             ? QStringLiteral(", verifique el Código Postal de la Colonia o Urbanización.")
                             : QStringLiteral(", la Colonia o Urbanización: ") + c.Colonia +
                                   QStringLiteral(", no tiene registrado el Código Postal.")));
    } else if (!nacional) {
        // A foreign postal code is judged by its length alone, because the catalogue is consulted
        // only for addresses in Mexico.
        if (c.CP.size() < 4 || c.CP.size() > 12)
            falla(QStringLiteral("El Código Postal del Domicilio no es válido."),
                  QStringLiteral("En el caso de los Domicilios Extranjeros, el Código Postal el tamaño debe ser de "
                                 "entre 4 y 12 caracteres."));
    } else {
        // Filled by the callback when the code is found, and read only in the branch where it was.
        QString estadoCP;
        if (!catalogos.codigoPostal(c.CP, estadoCP)) {
            falla(QStringLiteral("El Código Postal: ") + c.CP +
                      QStringLiteral(" no se encuentra en el Catálogo de SEPOMEX."),
                  sepomex + (c.Colonia.isEmpty()
                                 ? QStringLiteral(", verifique el Código Postal de la Colonia o Urbanización.")
                                 : QStringLiteral(", verifique el Código Postal de la Colonia o Urbanización: ") +
                                       c.Colonia + u'.'));
        } else if (claveEstadoOk && estadoCP.toInt() != c.ClaveEntFed.toInt()) {
            // Reached when the code exists but belongs to another state. The keys are compared as
            // numbers, so "9" and "09" count as the same state.
            falla(QStringLiteral("El Código Postal no corresponde a la Clave de la Entidad Federativa (Estado)."),
                  c.Estado.isEmpty()
                      ? QStringLiteral("Verifique que el Código Postal pertenezca al Estado registrado.")
                      : QStringLiteral("Verifique que el Código Postal pertenezca al Estado: ") + c.Estado + u'.');
        }
    }
    if (c.Colonia.isEmpty())
        falla(QStringLiteral("El Domicilio no tiene registrado la Colonia o Urbanización."),
              QStringLiteral("Solo en el caso de Domicilio Extranjero, si el mismo no tiene Colonia o Urbanización "
                             "deberá capturar cuatro equis (XXXX)."));
    if (!permitido(dm, c.Colonia, A))
        falla(QStringLiteral("La Colonia tiene caracteres no válidos."), H5);
    // Uses the normalised text, so "xxxx" is refused as well. XXXX is accepted as a colony only
    // for a foreign address.
    if (nacional && normal(dm, c.Colonia) == kXXXX)
        falla(QStringLiteral("En Domicilio Nacional no se permite registrar XXXX en Colonia."),
              QStringLiteral("Deberá registrar una Colonia o Urbanización existente de acuerdo al Código Postal."));
    if (c.Domicilio.isEmpty())
        falla(QStringLiteral("El Domicilio no tiene registrada la Calle o Avenida."),
              QStringLiteral("La Calle o Avenida es Obligatoria."));
    // "AV. JUAREZ 5" has a period, which belongs to the set for foreign streets but not to the one
    // for Mexico.
    if (!permitido(dm, c.Domicilio, nacional ? CalleNacional : A))
        falla(QStringLiteral("La Calle tiene caracteres no válidos."), H6);
    if (c.NumExt.isEmpty())
        falla(QStringLiteral("El Domicilio no tiene registrado el Número Exterior."),
              QStringLiteral("El Número Exterior es Obligatorio."));
    if (!permitido(dm, c.NumExt, A))
        falla(QStringLiteral("El Número Exterior tiene caracteres no válidos."), H3);
    if (!c.NumInt.isEmpty() && !permitido(dm, c.NumInt, A))
        falla(QStringLiteral("El Número Interior tiene caracteres no válidos."), H3);
    if (!telefono.isEmpty()) {
        QString texto;
        // Measured on the number with its area code already added, as TelefonoCompleto returns it.
        const bool corto = telefono.size() < 10;
        if (corto) {
            texto = QStringLiteral("Tamaño mínimo debe ser de 10 dígitos.");
            // Without an area code the length suggests the remedy: with 8 characters the area code
            // is probably all that is missing, while with 5 the number itself is short too and
            // both need attention.
            if (c.Lada.isEmpty())
                texto += telefono.size() < 7 ? QStringLiteral(" Adicionalmente de actualizar la Clave Lada") +
                                                   QStringLiteral(" en la Ciudad: ") + c.Ciudad + u'.'
                                             : QStringLiteral(" Probablemente basta con agregar la Clave Lada") +
                                                   QStringLiteral(" de la Ciudad: ") + c.Ciudad + u'.';
        }
        // Covers the area code as well, so a hyphen or an inner space stored in the city's Lada
        // makes the customer's telephone fail.
        const bool noDigitos = !digitos(telefono);
        if (noDigitos) {
            if (!texto.isEmpty())
                texto += QStringLiteral(", ");
            texto += QStringLiteral("Únicamente acepta los dígitos del 0-9,") +
                     QStringLiteral(" no se aceptan guiones (-) o espacios.");
        }
        // Both faults share one failure, and the reminder about the area code closes the text only
        // if the city has one.
        if (corto || noDigitos) {
            if (!c.Lada.isEmpty())
                texto += recuerdaLada;
            falla(QStringLiteral("El Teléfono no es válido."), texto);
        }
    }
    return f;
}

// Returns before opening a transaction when there is nothing to store, so it can be called with
// the result of Valida unconditionally.
void GrabaFallas(TdmMain &dm, const Operacion &op, const QList<Falla> &fallas)
{
    if (fallas.isEmpty())
        return;
    const db::Database bd = dm.dbLocal();
    // Commit comes after the last insert, so an insert that throws leaves this function without
    // committing.
    db::Transaction t(bd, db::Transaction::Nesting::Join);
    db::NumberDraw draw;
    draw.sources = {{esquema::tabla(db::names::Local, kErrores), QStringLiteral("Id"), {}}};
    // The number is drawn anew for each row, and the insert runs inside the callback that receives
    // it, so Id must be the value passed in and not one computed here.
    for (const Falla &f : fallas)
        db::insertWithNextNumber(bd, draw, [&](qint64 id) {
            // Longer values are cut without notice. In Comentarios the end is what goes, and that
            // is where Valida often puts the name of the city, state or colony.
            bd.exec(QStringLiteral("INSERT INTO tTempErrCQuin (Id, NumEmp, ClaveCliente, Folio, Tipo, Observaciones, "
                                   "Comentarios) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {id, op.NumEmp, op.ClaveCliente.left(8), op.Folio, op.Tipo.left(1), f.Observaciones.left(80),
                     f.Comentarios.left(255)},
                    kErrores);
        });
    t.commit();
}

// Unlike the other database routines here, it turns a DbError into a logged warning and false.
// Check the result before storing new failures, or they will mix with the old ones.
bool VaciaFallas(TdmMain &dm)
{
    try {
        dm.dbLocal().exec(QStringLiteral("DELETE FROM tTempErrCQuin"), {}, kErrores);
        return true;
    } catch (const db::DbError &e) {
        qWarning().noquote() << "tTempErrCQuin:" << e.what();
        return false;
    }
}

} // namespace ReglasCompQuin
