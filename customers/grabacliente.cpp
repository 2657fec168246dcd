/*
 * Saves a customer record keyed by column name. Graba leads the way: it tidies the record, reads
 * its catalogue lookups, runs the checks, looks for duplicates, screens the names and, when that
 * is on, registers the customer in the central database. After all that it writes the customer
 * row, its principal rows and a company's administrator in one transaction. The functions share
 * the data module behind dm() and its active company. For an edit, IniciaEdicion first keeps the
 * earlier names and texts, which the name-change check and the mail to the officer compare with
 * the new ones.
 */
#include "customers/grabacliente.h"

#include "common/codec1252.h"
#include "common/dialogservice.h"
#include "core/correo.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/nextnumber.h"
#include "core/db/primerafila.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "core/sombrascliente.h"
#include "customers/consultaclte.h"
#include "customers/principales.h"

#include <QDateTime>
#include <QDebug>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace GrabaCliente {

namespace {

const QString kCliente = QStringLiteral("tCliente");
// Graba leaves this customer out of the central registration. The number is also the floor of
// SorteoClave, so a drawn key starts at 10000001 and cannot collide with it.
const QString kPublicoGeneral = QStringLiteral("10000000");
// The generic RFC that foreigners share. BuscaDuplicado must not take it for a repeated one when
// the record is marked as foreign.
const QString kRfcExtranjero = QStringLiteral("XEXX010101000");
// The roles given to ValidaUsuarioEnListas: 0 goes with the customer's own data, 5 with the
// administrator's.
constexpr int kRolCliente = 0;
constexpr int kRolAdministrador = 5;
// The relation type stored between a company and its administrator. It equals the role above in
// value, but it is written to the relation in grabaAdministrador, so the two must be changed
// separately.
constexpr int kRelacionAdministrador = 5;

// Dereferences the data module directly: it has to exist before anything here is called.
TdmMain &dm()
{
    return *dmMain();
}

// A column that is absent, null or empty gives an empty text in all three cases, which is why the
// checks below need nothing more than isEmpty().
QString texto(const Registro &r, const char *campo)
{
    return r.value(QString::fromLatin1(campo)).toString();
}

// An absent or null column reads as false, so a new record without the flag counts as a natural
// person or a national.
bool booleano(const Registro &r, const char *campo)
{
    return r.value(QString::fromLatin1(campo)).toBool();
}

// Turns the data module's output parameter into a returned value, so the call fits inside an
// expression.
QString quitaDer(const QString &t)
{
    QString s;
    dm().QuitaEspaciosDer(t, s);
    return s;
}

// The configured label for the tax key, with "R.F.C." when none is set; messages take it from here
// so that they all name the field alike.
QString nombreRFC()
{
    const QString n = dm().Pref.NombRFC;
    return n.isEmpty() ? QStringLiteral("R.F.C.") : n;
}

// The first row, or nothing when there is none. Callers index the values in the order of the
// SELECT list, so a column added to a query belongs at its end. Read errors are thrown to the
// caller: LeeCatalogos catches its own, those of BuscaDuplicado reach Graba.
std::optional<QVariantList> fila(const QString &sql, const QVariantList &params, const QString &tabla)
{
    return db::primeraFila(dm().dbMain(), sql, params, tabla);
}

// Returns false so that a check can fill the refusal and leave in one statement. It does not touch
// abrePaises, which the check of the country's UIF key sets beforehand.
bool rechaza(Rechazo &rechazo, const QString &mensaje, Pestana pestana, const QString &foco)
{
    rechazo.mensaje = mensaje;
    rechazo.pestana = pestana;
    rechazo.foco = foco;
    return false;
}

// Activities refused to a natural person. ValidaDatos splits the same six keys into two groups
// when it asks a company for its registration, so a key added here needs a place in one of those
// groups too.
const QStringList kActividadesFinancieras{QStringLiteral("8219025"), QStringLiteral("8100000"),
                                          QStringLiteral("9503005"), QStringLiteral("6999992"),
                                          QStringLiteral("8123094"), QStringLiteral("9911018")};

} // namespace

// Each lookup fills its own fields, and a key that is not found leaves them empty. The five reads
// share one try: when the third fails, the first two keep their values and the last two are not
// attempted. The result belongs to the record as it was at the call, so it must be read again
// after the keys change.
Catalogos LeeCatalogos(const Registro &r)
{
    Catalogos c;
    try {
        // The LEFT JOIN keeps the city's name even when its state is not in the catalogue; the
        // country is then empty.
        if (auto f = fila(QStringLiteral("SELECT c.Ciudad, e.ClavePais FROM tCiudad c LEFT JOIN tEstados e ON "
                                         "e.ClaveEstado = c.ClaveEstado WHERE c.ClaveCiudad = ?"),
                          {texto(r, "ClaveCiudad")}, QStringLiteral("tCiudad"))) {
            c.Ciudad = (*f)[0].toString();
            c.ClavePaisDomic = (*f)[1].toString();
        }
        // The third column ends in PermOpsGdes, which decides at the end of Graba whether a new
        // company must be followed by its representative.
        if (auto f = fila(QStringLiteral("SELECT Sector, ClaveActividad, PermiteVtasGde FROM tSector WHERE "
                                         "ClaveSector = ?"),
                          {texto(r, "ClaveSector")}, QStringLiteral("tSector"))) {
            c.Sector = (*f)[0].toString();
            c.ClaveActividad = (*f)[1].toString();
            c.PermOpsGdes = (*f)[2].toBool();
        }
        if (auto f = fila(QStringLiteral("SELECT ClavePaisUIF FROM tPaises WHERE ClavePais = ?"),
                          {texto(r, "ClaveNacion")}, QStringLiteral("tPaises")))
            c.ClavePaisUIF = (*f)[0].toString();
        if (auto f = fila(QStringLiteral("SELECT TipoId FROM tTiposId WHERE ClaveId = ?"), {texto(r, "ClaveId")},
                          QStringLiteral("tTiposId")))
            c.TipoId = (*f)[0].toString();
        if (auto f = fila(QStringLiteral("SELECT NivelRiesgo FROM tNivRiesgo WHERE ClaveNivel = ?"),
                          {texto(r, "ClaveRiesgo")}, QStringLiteral("tNivRiesgo")))
            c.NivelRiesgo = (*f)[0].toString();
    } catch (const db::DbError &e) {
        // A catalogue that cannot be read leaves its lookups empty, as the window's lookup fields do.
        dm().GrabaError(e.message(), {});
    }
    return c;
}

// The draw of a customer key. Keys at or below 9,999,999 (leading zeros) do not count: the first
// customer is 10000001. A key above that has 8 digits, and 8-digit keys sort in text order as in
// number order, so the highest one is found walking the key index down from "99999999" past the
// few shorter or non-numeric keys in between; the draw then reads only the keys from it up.
db::NumberDraw SorteoClave(int empresa)
{
    db::NumberDraw draw;
    // Holds when the company has no 8-digit key yet: the first draw then gives 10000001.
    draw.atLeast = 10000000;
    db::Filter desde = db::Field("NumEmp") == empresa;
    // The range in the query compares text, so "5" or "2A" also lie between "10000000" and
    // "99999999". The pattern drops them, since they would spoil the conversion to a number or the
    // order.
    const QRegularExpression ochoDigitos(QStringLiteral("^[0-9]{8}$"));
    bool hallada = false;
    dm().dbMain().forEach(
        QStringLiteral("SELECT ClaveCliente FROM tCliente WHERE NumEmp = ? AND ClaveCliente >= ? AND "
                       "ClaveCliente <= ? ORDER BY ClaveCliente DESC LIMIT 50"),
        {empresa, QStringLiteral("10000000"), QStringLiteral("99999999")},
        [&](const QSqlQuery &q) {
            const QString clave = q.value(0).toString();
            // Rows come from the highest down, so the first match is the one wanted and the rest
            // are passed over. If none of the 50 rows matches, the floor stays at 10000000 and the
            // source keeps covering all the company's keys: slower, but still a valid draw.
            if (!hallada && ochoDigitos.match(clave).hasMatch()) {
                hallada = true;
                // With "10000412" as the highest key, the floor becomes 10000412 and the source
                // reads from "10000412" up, so the next key is 10000413.
                draw.atLeast = clave.toLongLong();
                desde &= db::Field("ClaveCliente") >= clave;
            }
        },
        kCliente);
    draw.sources << db::NumberSource{esquema::tabla(db::names::Main, kCliente), QStringLiteral("ClaveCliente"), desde};
    return draw;
}

// Reads the next key without reserving it, so two stations may see the same one. It serves for
// showing and checking; the key that counts is drawn in escribeFila.
QString NuevaClave(int empresa)
{
    const db::NumberDraw draw = SorteoClave(empresa);
    // The larger of the two keeps the result above the floor whatever the table holds: with no
    // usable key it is 10000000 + 1.
    return QString::number(std::max(db::highestNumber(dm().dbMain(), draw), draw.atLeast) + 1);
}

// Joins the parts with one space and skips the empty surnames: "Ana", "", "Ruiz" gives "Ana Ruiz".
// Changes of name are detected by comparing these joined texts, so both sides of a comparison must
// be built here.
QString NombYApellidos(const QString &nombre, const QString &paterno, const QString &materno)
{
    QString n = nombre;
    if (!paterno.isEmpty())
        n += u' ' + paterno;
    if (!materno.isEmpty())
        n += u' ' + materno;
    return n;
}

// Tidies the record in place before the checks, which rely on it: the company flag, the company's
// own identification and Extranjero are settled here. ClaveCliente must already be in the record,
// because a company's identification may be copied from it. The changes stay in the caller's
// record even if the save is refused later.
void Normaliza(Registro &r, bool fideicomiso)
{
    // A company suffix anywhere in the name sets the flag, and nothing here clears it. "ACME S.A.
    // DE C.V." matches the first suffix; "ACME S.A DE C.V.", without the second dot, needs the
    // second one.
    const QString nombre = texto(r, "Nombre").toUpper();
    for (const char *sufijo : {"S.A.", "S.A DE C.V.", "S. DE R.L."})
        if (nombre.contains(QString::fromLatin1(sufijo)))
            r[QStringLiteral("PersonaMoral")] = true;
    if (booleano(r, "PersonaMoral")) {
        r[QStringLiteral("ApellidoPaterno")] = QString();
        r[QStringLiteral("ApellidoMaterno")] = QString();
        // A company without an identification uses its customer key, under type "100". escribeFila
        // recognises this pair and moves it to the key finally drawn. A trust is left empty so
        // that ValidaDatos can ask for its own reference.
        if (!fideicomiso && texto(r, "Ident").isEmpty()) {
            r[QStringLiteral("Ident")] = texto(r, "ClaveCliente");
            r[QStringLiteral("ClaveId")] = QStringLiteral("100");
        }
        // Zero means no gender chosen; ValidaDatos demands another value from natural persons
        // alone.
        r[QStringLiteral("Genero")] = 0;
    }
    if (!texto(r, "RFC").isEmpty())
        r[QStringLiteral("RFC")] = texto(r, "RFC").toUpper();
    for (const char *c :
         {"Nombre", "ApellidoPaterno", "ApellidoMaterno", "Ident", "NombAdmon", "ApPatAdmon", "ApMatAdmon"}) {
        const QString campo = QString::fromLatin1(c);
        // A null stays null instead of becoming an empty text in the table.
        if (r.value(campo).isNull())
            continue;
        const QString antes = r.value(campo).toString();
        const QString despues = quitaDer(antes);
        if (despues != antes)
            r[campo] = despues;
    }
    const QString nacion = texto(r, "ClaveNacion");
    // An empty nationality does not count as foreign: "" and "100" give false, another key gives
    // true. The flag is derived on every save, so a value set elsewhere does not last.
    r[QStringLiteral("Extranjero")] = !nacion.isEmpty() && nacion != QStringLiteral("100");
    // The two defaults go together. A record that already has a group keeps its NumeroDivisa as it
    // is.
    if (texto(r, "ClaveGrupo").isEmpty()) {
        r[QStringLiteral("NumeroDivisa")] = 7;
        r[QStringLiteral("ClaveGrupo")] = QStringLiteral("1009");
    }
}

namespace {

// How the captured texts are named in their refusals, and where the focus goes.
struct Campo
{
    // The column is matched without regard to case. The label holds accents and is read as UTF-8,
    // so it must go through fromUtf8.
    const char *columna, *etiqueta;
    QString foco;
};
// Gives friendly names and focus targets, not the list of what is checked: a text column missing
// here is still checked, but its refusal shows the raw column name and moves no focus. The list is
// built once, on the first call.
const QList<Campo> &camposCaptura()
{
    static const QList<Campo> campos{
        {"Nombre", "Nombre", Foco::Nombre},
        {"ApellidoPaterno", "Apellido Paterno", Foco::ApPaterno},
        {"ApellidoMaterno", "Apellido Materno", Foco::ApMaterno},
        {"Domicilio", "Calle o Avenida", Foco::Calle},
        {"NumExt", "Número Exterior", Foco::NumExt},
        {"Colonia", "Colonia", Foco::Colonia},
        {"CP", "Código Postal", Foco::CP},
        {"RFC", "R.F.C.", Foco::RFC},
        {"Ident", "No. de Identificación", Foco::Ident},
        {"ClaveORegistro", "Registro", Foco::Registro},
        {"NombAdmon", "Nombre del Administrador", Foco::NombAdmon},
        {"ApPatAdmon", "Apellido Paterno del Administrador", Foco::ApPatAdmon},
        {"ApMatAdmon", "Apellido Materno del Administrador", Foco::ApMatAdmon},
        {"ObjetoSocial", "Objeto Social", Foco::ObjetoSocial},
    };
    return campos;
}

// The texts of the record as the table and the regulator's files can keep them: within their
// columns' widths, of characters Windows-1252 holds, and a line of text without control
// characters (a pasted tab or line break). An RFC or CURP only of letters, digits (and the
// RFC's hyphens). At every level of strictness: what fails here cannot be stored as typed.
bool revisaCaptura(const Registro &r, Rechazo &rechazo)
{
    // The walk goes over the table's definition and not over the record, so a text column added to
    // the schema is checked without changes here, and record entries that are not columns are
    // ignored.
    const db::TableDef &def = esquema::tabla(db::names::Main, kCliente);
    for (const db::ColumnDef &c : def.columns) {
        if (c.type != db::FieldType::Text && c.type != db::FieldType::Memo)
            continue;
        const QVariant valor = r.value(c.name);
        if (valor.isNull())
            continue;
        const QString t = valor.toString();
        QString etiqueta = c.name;
        QString foco;
        for (const Campo &k : camposCaptura())
            if (c.name.compare(QLatin1String(k.columna), Qt::CaseInsensitive) == 0) {
                etiqueta = QString::fromUtf8(k.etiqueta);
                foco = k.foco;
            }
        // The RFC's label is configurable, so it replaces the fixed one from the list.
        if (c.name == u"RFC")
            etiqueta = nombreRFC();
        const QString campo = QStringLiteral("El campo ") + etiqueta;
        // Checked before the write so that the user learns which field is too long and by how
        // much: a text of 45 in a column of 40 is refused with both numbers. Memo columns have no
        // width to compare.
        if (c.type == db::FieldType::Text && c.size > 0 && t.size() > c.size)
            return rechaza(rechazo,
                           campo + QStringLiteral(" admite hasta ") + QString::number(c.size) +
                               QStringLiteral(" caracteres y tiene ") + QString::number(t.size()) + u'.',
                           Pestana::Ninguna, foco);
        QString error;
        // The codec's own explanation is shown under the field's name.
        if (!codec1252::intentaCodificar(t, &error))
            return rechaza(rechazo, campo + QStringLiteral(":\r\r") + error, Pestana::Ninguna, foco);
        // Memo columns are exempt, as line breaks are normal in them. In the rest, a tab or line
        // break would split a one-line field.
        if (c.type == db::FieldType::Text &&
            std::any_of(t.cbegin(), t.cend(), [](QChar ch) { return ch.category() == QChar::Other_Control; }))
            return rechaza(rechazo,
                           campo + QStringLiteral(" tiene un tabulador, un salto de línea u otro carácter de "
                                                  "control.\r\rDebe escribirlo de nuevo sin ellos."),
                           Pestana::Ninguna, foco);
    }
    // Both patterns end in "*", so an empty RFC or CURP passes: whether one is required is decided
    // in ValidaDatos. The texts are upper-cased for the match, so lower-case typing is accepted.
    static const QRegularExpression formaRFC(QStringLiteral("^[A-ZÑ&0-9-]*$"));
    static const QRegularExpression formaCURP(QStringLiteral("^[A-Z0-9]*$"));
    if (!formaRFC.match(texto(r, "RFC").toUpper()).hasMatch())
        return rechaza(rechazo,
                       QStringLiteral("El ") + nombreRFC() +
                           QStringLiteral(" no es válido.\r\rSolo puede contener letras, números y guiones."),
                       Pestana::DatosBasicos, Foco::RFC);
    if (!formaCURP.match(texto(r, "CURP").toUpper()).hasMatch())
        return rechaza(rechazo,
                       QStringLiteral("El CURP no es válido.\r\rSolo puede contener letras sin acentos y números."),
                       Pestana::DatosAdicionales, QString());
    return true;
}

} // namespace

// Stops at the first failure, so the user sees one refusal at a time, and leaves the rest of the
// refusal untouched when all passes. There are two tiers: what can be stored, the surnames, the
// activity and an impossible date are checked at every strictness; the rest is skipped at
// strictness 0. It expects a record already through Normaliza and the catalogues read from that
// same record.
bool ValidaDatos(const Registro &r, const Catalogos &cat, const ContextoValida &ctx, Rechazo &rechazo)
{
    if (!revisaCaptura(r, rechazo))
        return false;
    const Pestana basicos = Pestana::DatosBasicos;
    const bool moral = booleano(r, "PersonaMoral");
    const QDate fecNac = r.value(QStringLiteral("FecNac")).toDate();
    // Today counts as future too: on 15/03/2024 a date of 15/03/2024 is refused and 14/03/2024
    // passes. A missing date gives false here and is asked for further down, at the higher
    // strictness.
    const bool fechaFutura = fecNac.isValid() && fecNac >= ctx.hoy;
    const QString anio = QString::number(ctx.hoy.year());
    const QString sinApellido = QStringLiteral("\r\rSi se trata de una Empresa deberá\rmarcar la opción \"El Usuario "
                                               "es Empresa\"\rpara poder dejar en blanco los Apellidos.");
    if (!moral) {
        if (texto(r, "ApellidoPaterno").isEmpty())
            return rechaza(rechazo, QStringLiteral("Debe escribir el Apellido Paterno.") + sinApellido, basicos,
                           Foco::ApPaterno);
        if (texto(r, "ApellidoMaterno").isEmpty())
            return rechaza(rechazo, QStringLiteral("Debe escribir el Apellido Materno.") + sinApellido, basicos,
                           Foco::ApMaterno);
        // An activity that was not found is empty and matches none of the keys, so it passes this
        // test.
        if (kActividadesFinancieras.contains(cat.ClaveActividad))
            return rechaza(rechazo,
                           QStringLiteral("Una Persona Física no puede ser registrada\rcomo Casa de Cambio, Banco, "
                                          "Centro Cambiario\rTransmisor de Dinero, Institución Financiera Extranjera "
                                          "o SOFOM\r\rVerifique la Actividad del Usuario."),
                           basicos, Foco::Actividad);
        if (fechaFutura)
            return rechaza(rechazo,
                           QStringLiteral("Verifique la Fecha de Nacimiento.\rPor ejemplo; el Año no puede ser "
                                          "mayor a ") +
                               anio,
                           basicos, Foco::Fecha);
    } else if (fechaFutura) {
        return rechaza(rechazo,
                       QStringLiteral("Verifique la Fecha de Constitución.\r\rPor ejemplo; el Año no puede ser mayor "
                                      "a ") +
                           anio,
                       basicos, Foco::Fecha);
    }
    // From here on, strictness 0 accepts gaps. Records saved that way may lack an address, an
    // identification or an administrator, and escribe and grabaAdministrador are prepared for it.
    if (ctx.nivelExigencia == 0)
        return true;

    // Judged by the country of the city of residence, not by nationality. Without a city the
    // country is empty and the address passes as foreign through the next checks, until the one on
    // ClaveCiudad refuses it.
    const bool extranjero = cat.ClavePaisDomic != QStringLiteral("100");
    if (!moral && r.value(QStringLiteral("Genero")).toInt() == 0)
        return rechaza(rechazo,
                       QStringLiteral("Debe seleccionar el Género (Masculino/Femenino)\rde la Persona Física."),
                       basicos, Foco::Genero);
    if (texto(r, "Domicilio").isEmpty())
        return rechaza(rechazo, QStringLiteral("Debe escribir la Calle o Avenida."), basicos, Foco::Calle);
    if (texto(r, "NumExt").isEmpty())
        return rechaza(rechazo, QStringLiteral("Debe escribir el Número Exterior (o SN)."), basicos, Foco::NumExt);
    // Compared in upper case, so "xx" is refused like "XX". Up to three X or a lone dot count as
    // not filled in; four X are the agreed mark of a foreign address without a colony, and the
    // next check refuses them for a national one.
    const QString colonia = quitaDer(texto(r, "Colonia")).toUpper();
    if (colonia.isEmpty() || colonia == u'.' || colonia == u'X' || colonia == QStringLiteral("XX") ||
        colonia == QStringLiteral("XXX")) {
        QString m = QStringLiteral("Debe escribir la Colonia o Asentamiento.");
        if (extranjero)
            m += QStringLiteral("\r\rEn el caso de Domicilios Extranjeros, si el mismo no cuenta con Colonia puede "
                                "escribir \"xxxx\" (4 x)");
        return rechaza(rechazo, m, Pestana::Ninguna, Foco::Colonia);
    }
    if (!extranjero && colonia == QStringLiteral("XXXX"))
        return rechaza(rechazo,
                       QStringLiteral("Debe escribir la Colonia o Asentamiento correcto.\r\rEn el caso de Domicilios "
                                      "Nacionales es obligatorio."),
                       Pestana::Ninguna, Foco::Colonia);
    const QString cp = texto(r, "CP");
    if (cp.isEmpty())
        return rechaza(rechazo,
                       QStringLiteral("Debe escribir el Código Postal correcto.\r\r") +
                           (extranjero
                                ? QStringLiteral("En el caso de los Domicilios Extranjeros, el tamaño de mismo "
                                                 "puede ser de 4 a 12 caracteres y puede contener números y "
                                                 "letras.")
                                : QStringLiteral("En el caso de los Domicilios Nacionales, el mismo debe existir "
                                                 "en el Catálogo de SEPOMEX")),
                       basicos, Foco::CP);
    // A national code must exist in the postal catalogue; for a foreign one it is enough that it
    // is not empty.
    if (!extranjero) {
        // The lookup demands these outputs, but nothing here uses them: the answer that counts is
        // whether the code was found. The record's own city is not replaced.
        QString ciudad, claveEstado, estado, claveMunicipio, municipio, claveUIF;
        bool hallado = false;
        try {
            hallado = dm().BuscaCodigoPostal(cp, ciudad, claveEstado, estado, claveMunicipio, municipio, claveUIF);
        } catch (const db::DbError &e) {
            // A catalogue that cannot be read holds no code: the save stops here with all it has.
            qWarning().noquote() << "No se pudo buscar el código postal" << cp << ":" << e.message();
        }
        if (!hallado)
            return rechaza(rechazo, dm().TextoCodigoPostalNoEncontrado(cp), Pestana::Ninguna, Foco::CP);
    }
    if (texto(r, "ClaveCiudad").isEmpty())
        return rechaza(rechazo, QStringLiteral("Debe indicar la Ciudad del domicilio."), Pestana::Ninguna,
                       Foco::Ciudad);
    // A date of today or later was already refused above, so this catches a missing one.
    if (!fecNac.isValid())
        return rechaza(rechazo,
                       moral ? QStringLiteral("Debe indicar la Fecha de Constitución.")
                             : QStringLiteral("Debe indicar la Fecha de Nacimiento."),
                       basicos, Foco::Fecha);
    if (moral && texto(r, "RFC").isEmpty())
        return rechaza(rechazo, QStringLiteral("Debe indicar el ") + nombreRFC(), basicos, Foco::RFC);
    if (texto(r, "ClaveSector").isEmpty())
        return rechaza(rechazo, QStringLiteral("Debe indicar la Actividad Económica."), basicos, Foco::Actividad);
    if (texto(r, "ClaveNacion").isEmpty())
        return rechaza(rechazo, QStringLiteral("Debe indicar el País de Nacionalidad."), basicos, Foco::Nacion);
    // The key is also empty when the catalogue could not be read, and the refusal is the same.
    // abrePaises lets the caller take the user to the countries window, where the key is filled
    // in.
    if (cat.ClavePaisUIF.isEmpty()) {
        rechazo.abrePaises = true;
        return rechaza(rechazo,
                       QStringLiteral("El País de la Nacionalidad debe tener\rla Clave asignada por la UIF.\r\rDebe "
                                      "actualizarla en el Catálogo de Países."),
                       Pestana::Ninguna, Foco::Grabar);
    }
    if (!moral && texto(r, "ClavePais").isEmpty())
        return rechaza(rechazo, QStringLiteral("Debe indicar el País de Nacimiento."), basicos, Foco::PaisNac);
    // Normaliza has already given an ordinary company its customer key as identification, so among
    // companies this is reached by trusts, and the longer message is for them.
    if (texto(r, "Ident").isEmpty()) {
        QString m = QStringLiteral("Debe escribir el No. de Identificación.");
        if (moral && ctx.fideicomiso)
            m += QStringLiteral("\r\rEn el caso de Fideicomisos, debe poner\rel número o referencia del "
                                "Fideicomiso,\rcon el Tipo correspondiente.");
        return rechaza(rechazo, m, basicos, Foco::Ident);
    }
    if (texto(r, "ClaveId").isEmpty())
        return rechaza(rechazo, QStringLiteral("Debe escribir el Tipo de Identificación."), basicos, Foco::TipoId);
    // The six financial activities need a registration, in two groups with their own wording. The
    // first group's text also depends on Extranjero, which Normaliza derives from the nationality.
    const bool sinRegistro = texto(r, "ClaveORegistro").isEmpty();
    const QString &act = cat.ClaveActividad;
    if (sinRegistro &&
        (act == QStringLiteral("8219025") || act == QStringLiteral("8100000") || act == QStringLiteral("9911018")))
        return rechaza(rechazo,
                       booleano(r, "Extranjero")
                           ? QStringLiteral("Debe escribir el Registro asignado en su País del Usuario\rcuando se "
                                            "trata de una Institución Financiera o Casa de Cambio.\rdel Extranjero.")
                           : QStringLiteral("Debe escribir la Clave CASFIM del Usuario\rcuando se trata de un Banco "
                                            "o Casa de Cambio."),
                       basicos, Foco::Registro);
    if (sinRegistro &&
        (act == QStringLiteral("9503005") || act == QStringLiteral("6999992") || act == QStringLiteral("8123094")))
        return rechaza(rechazo,
                       QStringLiteral("Debe escribir el Registro ante la CNBV del Usuario\rcuando se trata de un "
                                      "Centro Cambiario, Transmisor de Dinero\ro SOFOM."),
                       basicos, Foco::Registro);
    // The administrator, the corporate purpose and the capital are asked of companies alone, so a
    // natural person is finished here.
    if (!moral)
        return true;
    const QString admon = QStringLiteral("Administrador o Representante Legal.");
    if (texto(r, "NombAdmon").isEmpty())
        return rechaza(rechazo, QStringLiteral("Debe escribir el Nombre del\r") + admon, Pestana::DatosAdicionales,
                       Foco::NombAdmon);
    if (texto(r, "ApPatAdmon").isEmpty())
        return rechaza(rechazo, QStringLiteral("Debe escribir el Apellido Paterno del\r") + admon,
                       Pestana::DatosAdicionales, Foco::ApPatAdmon);
    if (texto(r, "ApMatAdmon").isEmpty())
        return rechaza(rechazo, QStringLiteral("Debe escribir el Apellido Materno del\r") + admon,
                       Pestana::DatosAdicionales, Foco::ApMatAdmon);
    // The level is recognised by its catalogue text and not by its key: renaming "Riesgo Alto" in
    // tNivRiesgo would switch these two checks off.
    if (cat.NivelRiesgo == QStringLiteral("Riesgo Alto")) {
        if (texto(r, "ObjetoSocial").trimmed().isEmpty())
            return rechaza(rechazo,
                           QStringLiteral("Debe escribir el Objeto Social de la Persona Moral\ral tener un nivel de "
                                          "Riesgo Alto."),
                           Pestana::PerfilYConocimiento, Foco::ObjetoSocial);
        // A null is refused, while a capital of 0 is an answer and passes.
        if (r.value(QStringLiteral("CapitalSocial")).isNull())
            return rechaza(rechazo,
                           QStringLiteral("Debe escribir el Capital Social de la Persona Moral\ral tener un nivel de "
                                          "Riesgo Alto."),
                           Pestana::PerfilYConocimiento, Foco::CapitalSocial);
    }
    return true;
}

// Tries the full name, then the identification with its type, then the RFC, and stops at the first
// customer found, so the message speaks of one coincidence even if there are more. claveExcluida
// is the customer's own key in an edit, which would otherwise find itself, and empty for a new
// one. When nothing matches, duplicado is left untouched.
bool BuscaDuplicado(const Registro &r, const QString &claveExcluida, Duplicado &duplicado)
{
    // The upper-cased search forms of the row, each indexed after the company.
    struct Hallado
    {
        // Filled by the search that succeeds and read when the message is built; a search without
        // result leaves it alone.
        QString clave, ident, claveId, nombre;
    } h;
    // The column name is pasted into the SQL, so it has to be a fixed name from this code, never
    // typed text. The values travel as bound parameters, added in the same order as their
    // conditions.
    const auto busca = [&](const char *campo, const QString &forma, const QString &claveId = {}) {
        QString sql = QStringLiteral("SELECT ClaveCliente, Ident, ClaveId, Nombre, ApellidoPaterno, ApellidoMaterno "
                                     "FROM tCliente WHERE NumEmp = ? AND %1 = ?")
                          .arg(QString::fromLatin1(campo));
        QVariantList p{dm().EmpresaActiva, forma};
        // Null, and not merely empty, is what means no condition on the type: an empty text that
        // is not null is still compared.
        if (!claveId.isNull()) {
            sql += QStringLiteral(" AND ClaveId = ?");
            p << claveId;
        }
        if (!claveExcluida.isEmpty()) {
            sql += QStringLiteral(" AND ClaveCliente <> ?");
            p << claveExcluida;
        }
        const auto f = fila(sql + QStringLiteral(" LIMIT 1"), p, kCliente);
        if (!f)
            return false;
        h = {(*f)[0].toString(), (*f)[1].toString(), (*f)[2].toString(),
             NombYApellidos((*f)[3].toString(), (*f)[4].toString(), (*f)[5].toString())};
        return true;
    };
    const QString registrado = QStringLiteral("\rya se encuentra registrado con el Usuario No.: ");
    const QString ident = texto(r, "Ident");
    const QString rfc = texto(r, "RFC");
    // Both parts are needed: the generic RFC on a record not marked as foreign is searched like
    // any other.
    const bool rfcExento = booleano(r, "Extranjero") && rfc.compare(kRfcExtranjero, Qt::CaseInsensitive) == 0;
    const QString paterno = texto(r, "ApellidoPaterno");
    const QString materno = texto(r, "ApellidoMaterno");
    // The forms are picked by position: 3 for the name, 5 for the identification, 6 for the RFC.
    // They must come from SombrasCliente, which also fills the stored row before it is posted;
    // forms built in another way would miss equal data.
    const QVariantList formas = SombrasCliente::Valores(texto(r, "Nombre"), paterno, materno, ident, rfc);
    if (busca("BusApsNomb", formas[3].toString())) {
        duplicado.mensaje = QStringLiteral("El Usuario: ") + NombYApellidos(texto(r, "Nombre"), paterno, materno) +
                            QStringLiteral("\rya se encuentra registrado con el Número:\r") + h.clave;
    } else if (!ident.isEmpty() && busca("BusIdent", formas[5].toString(), texto(r, "ClaveId"))) {
        QString tipo;
        // The type is named from the row found, not from the record being saved.
        if (auto f = fila(QStringLiteral("SELECT TipoId FROM tTiposId WHERE ClaveId = ?"), {h.claveId},
                          QStringLiteral("tTiposId")))
            tipo = (*f)[0].toString();
        duplicado.mensaje = QStringLiteral("La Identificación capturada;\r") + tipo + QStringLiteral(": ") + h.ident +
                            QStringLiteral("\rya se encuentra registrada con el Usuario No.: ") + h.clave +
                            QStringLiteral("\rNombre: ") + h.nombre;
    } else if (!rfc.isEmpty() && !rfcExento && busca("BusRFC", formas[6].toString())) {
        duplicado.mensaje = QStringLiteral("El ") + nombreRFC() + QStringLiteral(" capturado") + registrado + h.clave +
                            QStringLiteral("\rNombre: ") + h.nombre;
    } else {
        return false;
    }
    duplicado.mensaje += u'.';
    if (!claveExcluida.isEmpty())
        duplicado.mensaje += QStringLiteral("\r\rLos cambios no serán aplicados.");
    duplicado.clave = h.clave;
    duplicado.ident = h.ident;
    return true;
}

// Builds the texts that AvisaCambiosOficial compares before and after an edit. They are compared
// whole, so both sides need this same function, with catalogues that match the record. Any change
// of wording here would show up as a change by the user if an older snapshot were compared.
Instantanea TomaInstantanea(const Registro &r, const Catalogos &cat)
{
    Instantanea i;
    QString d = texto(r, "Domicilio");
    // Skips the empty parts together with their labels. With street "Juárez", number "5", CP
    // "06000" and nothing else, the text is "Juárez No. 5, C.P. 06000, Domicilio Pricipal: Si."
    const auto agrega = [&d](const char *antes, const QString &valor) {
        if (!valor.isEmpty())
            d += QString::fromUtf8(antes) + valor;
    };
    agrega(" No. ", texto(r, "NumExt"));
    agrega(", Int.", texto(r, "NumInt"));
    agrega(", C.P. ", texto(r, "CP"));
    agrega(", Col. ", texto(r, "Colonia"));
    agrega(", CD. ", cat.Ciudad);
    agrega(", Mpio. ", texto(r, "Municipio"));
    i.domicilio = d + QStringLiteral(", Domicilio Pricipal: Si.");
    i.telefono = texto(r, "Tel") + QStringLiteral(", Telefono Pricipal: Si.");
    i.actividad = u'(' + texto(r, "ClaveSector") + QStringLiteral(") ") + cat.Sector +
                  QStringLiteral(", Actividad Pricipal: Si.");
    i.identificacion = cat.TipoId + u' ' + texto(r, "Ident");
    // An identification without an expiry date gets no date text, so adding or removing the date
    // counts as a change.
    const QDate vence = r.value(QStringLiteral("FecVencId")).toDate();
    if (vence.isValid())
        i.identificacion += QStringLiteral(", Fecha Vencimiento: ") + vence.toString(QStringLiteral("dd/MM/yyyy"));
    return i;
}

// To be called with the record as stored, before the user touches it: what is kept here is the
// "before" of the later comparisons. It also sets modificado, without which Graba leaves an edit
// at once without saving.
void IniciaEdicion(const Registro &r, EstadoFicha &estado)
{
    estado.nombreAnterior =
        NombYApellidos(texto(r, "Nombre"), texto(r, "ApellidoPaterno"), texto(r, "ApellidoMaterno"));
    estado.admonAnterior = NombYApellidos(texto(r, "NombAdmon"), texto(r, "ApPatAdmon"), texto(r, "ApMatAdmon"));
    estado.antes = TomaInstantanea(r, LeeCatalogos(r));
    estado.modificado = true;
}

// ---------------------------------------------------------------------------------------
// The write, all or nothing

namespace {

struct Escrito
{
    // Becomes true after the commit, so each early exit of escribe reports a failure by default.
    bool correcto = false;
    QStringList mensajes; // the principal rows' plain messages, shown after the commit
};

// Gathers the customer's main telephone, address, activity and identification, each marked as
// principal. It needs the record after escribeFila, when the key is final. The texts are trimmed,
// so an address of blanks becomes empty and escribe passes over it.
ReglasSubregistro::TRCR_ClientePrincipales principales(const Registro &r, const Catalogos &cat)
{
    ReglasSubregistro::TRCR_ClientePrincipales p;
    p.ClaveCliente = texto(r, "ClaveCliente");
    p.Telefono.Tel = texto(r, "Tel").trimmed();
    p.Telefono.Principal = true;
    TRCR_Domicilio &d = p.Domicilio;
    d.Domicilio = texto(r, "Domicilio").trimmed();
    d.NumExt = texto(r, "NumExt").trimmed();
    d.NumInt = texto(r, "NumInt").trimmed();
    d.CP = texto(r, "CP").trimmed();
    d.Colonia = texto(r, "Colonia").trimmed();
    d.ClaveCiudad = texto(r, "ClaveCiudad").trimmed();
    d.Ciudad = cat.Ciudad.trimmed();
    d.Municipio = texto(r, "Municipio").trimmed();
    d.Principal = true;
    p.Actividad.ClaveSector = texto(r, "ClaveSector").trimmed();
    p.Actividad.Principal = true;
    p.Identificacion.Ident = texto(r, "Ident").trimmed();
    p.Identificacion.ClaveId = texto(r, "ClaveId").trimmed();
    p.Identificacion.FecVencId = r.value(QStringLiteral("FecVencId")).toDate();
    p.Identificacion.Principal = true;
    return p;
}

// The customer row itself: inserted under a key drawn now, or updated. A company's identification
// that stands for its key follows the key drawn.
void escribeFila(Registro &r, bool nuevo)
{
    // Must run inside the transaction of escribe. For a new customer it writes back into the
    // record: the drawn key and, when it applies, the identification that follows it.
    const db::TableDef &def = esquema::tabla(db::names::Main, kCliente);
    const QString provisional = texto(r, "ClaveCliente");
    // The record may carry entries that are not columns, hence the hasField test. The two parts of
    // the key are left out: an edit must not move the row, and a new row gets them set explicitly.
    // The record is captured by reference, so an Ident changed just before the call is what gets
    // stored.
    const auto llena = [&r](db::Dataset &ds) {
        for (auto it = r.cbegin(); it != r.cend(); ++it) {
            if (it.key() != QStringLiteral("NumEmp") && it.key() != QStringLiteral("ClaveCliente") &&
                ds.hasField(it.key()))
                ds.setValue(it.key(), it.value());
        }
    };
    const auto abre = [&](db::Dataset &ds, const QString &clave) {
        // For an edit this finds the one row to change; for a new key it opens an empty set to
        // append to.
        ds.setFilter(db::Field("NumEmp") == dm().EmpresaActiva && db::Field("ClaveCliente") == clave);
        ds.open();
    };
    if (!nuevo) {
        db::Dataset ds(dm().dbMain(), def);
        abre(ds, provisional);
        // The row may have been deleted while it was being edited. Throwing makes escribe show the
        // message and abandon the transaction.
        if (ds.isEmpty())
            throw db::DbError(db::DbErrorKind::Other,
                              QStringLiteral("El Usuario ") + provisional + QStringLiteral(" ya no existe."), kCliente);
        ds.edit();
        llena(ds);
        // After llena, because the search forms are computed from the values just set. Without it
        // BuscaDuplicado would go on matching the former name, identification or RFC.
        SombrasCliente::Llena(ds);
        ds.post();
        return;
    }
    // Decided before the draw, while the record still holds the provisional key to compare with.
    const bool identEsClave =
        booleano(r, "PersonaMoral") && texto(r, "Ident") == provisional && texto(r, "ClaveId") == QStringLiteral("100");
    // The number may differ from the one shown during the checks. If 10000413 was taken meanwhile
    // and 10000414 is drawn, a company whose identification was "10000413" of type "100" is stored
    // with "10000414" in both places.
    db::insertWithNextNumber(dm().dbMain(), SorteoClave(dm().EmpresaActiva), [&](qint64 n) {
        const QString clave = QString::number(n);
        if (identEsClave)
            r[QStringLiteral("Ident")] = clave;
        db::Dataset ds(dm().dbMain(), def);
        abre(ds, clave);
        ds.append();
        llena(ds);
        ds.setValue(QStringLiteral("NumEmp"), dm().EmpresaActiva);
        ds.setValue(QStringLiteral("ClaveCliente"), clave);
        SombrasCliente::Llena(ds);
        ds.post();
        // Set after the post, so a failed insert does not leave an unused key in this field. The
        // steps that follow read the key from here.
        r[QStringLiteral("ClaveCliente")] = clave;
    });
}

// The administrator or legal representative of a company: its person, and the relation of a new one.
bool grabaAdministrador(Registro &r)
{
    // Must run after the customer row is written, since the relation and the update refer to its
    // key. A false makes escribe leave without a commit.
    TRCR_Persona persona;
    persona.IdPersona = r.value(QStringLiteral("IdPersonaAdmon")).toInt();
    persona.Nombre = texto(r, "NombAdmon").trimmed();
    persona.ApellidoPaterno = texto(r, "ApPatAdmon").trimmed();
    persona.ApellidoMaterno = texto(r, "ApMatAdmon").trimmed();
    // An administrator already linked is changed in place; its relation exists, so none is added.
    // A null id reads as 0 and means there is none yet.
    if (persona.IdPersona != 0)
        return ConsultaClte::ModificaPersona(persona);
    // A company saved at strictness 0 may have no administrator yet: no empty person is written.
    if (persona.Nombre.isEmpty() && persona.ApellidoPaterno.isEmpty() && persona.ApellidoMaterno.isEmpty())
        return true;
    // The id of the new person is read from persona after this call, both for the relation and for
    // the customer row.
    if (!ConsultaClte::AgregaPersona(persona))
        return false;
    TRCR_Relaciones relacion;
    relacion.Cliente.ClaveCliente = texto(r, "ClaveCliente");
    relacion.Relacionado = persona;
    relacion.IdIdRelacion = -1;
    relacion.IdRelTipo = kRelacionAdministrador;
    if (!ConsultaClte::AgregaRelacionPersona(relacion))
        return false;
    // The customer row was posted before the person had an id, so the column is filled with an
    // update of its own.
    dm().dbMain().exec(QStringLiteral("UPDATE tCliente SET IdPersonaAdmon = ? WHERE NumEmp = ? AND ClaveCliente = ?"),
                       {persona.IdPersona, dm().EmpresaActiva, texto(r, "ClaveCliente")}, kCliente);
    // Kept in the record too, so the next save modifies this person instead of adding another.
    r[QStringLiteral("IdPersonaAdmon")] = persona.IdPersona;
    return true;
}

// Works on a copy and hands it back after the commit. If anything fails, the caller's record keeps
// its provisional key and identification, in step with a database where nothing was written.
Escrito escribe(Registro &r, bool nuevo)
{
    Escrito e;
    Registro trabajo = r;
    try {
        db::Transaction t(dm().dbMain());
        // The customer row goes first because the principal rows and the administrator carry its
        // key. The catalogues are read again from the written copy for the same reason.
        escribeFila(trabajo, nuevo);
        const auto p = principales(trabajo, LeeCatalogos(trabajo));
        using Graba = ReglasSubregistro::ResultadoPrincipal (*)(const ReglasSubregistro::TRCR_ClientePrincipales &);
        // The four writers share one signature, so their results are handled alike. The telephone
        // and the activity are called even when empty; the other two are skipped when they have no
        // text.
        for (Graba graba : {Principales::GrabaTelefono, Principales::GrabaDomicilio, Principales::GrabaActividad,
                            Principales::GrabaIdentificacion}) {
            // An address or identification left empty (allowed at strictness 0) has no row to write.
            if ((graba == Principales::GrabaDomicilio && p.Domicilio.Domicilio.isEmpty()) ||
                (graba == Principales::GrabaIdentificacion && p.Identificacion.Ident.isEmpty()))
                continue;
            const auto resultado = graba(p);
            e.mensajes << resultado.mensajes;
            if (!resultado.correcto)
                return e; // its box is shown; the guard rolls back
        }
        if (booleano(trabajo, "PersonaMoral") && !grabaAdministrador(trabajo))
            return e;
        t.commit();
    } catch (const db::DbError &error) {
        // Reached after the transaction object has been destroyed without a commit, so the log
        // entry and the message are made outside of it.
        dm().GrabaError(error.message(), {});
        dm().MuestraErrorBD(error, kCliente);
        return e;
    }
    r = trabajo;
    e.correcto = true;
    return e;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The save of "Grabar"

void Grabacion::aviso(const Aviso &a)
{
    // Without a window attached, the notice falls back to a plain warning: title and text are
    // joined and the colours are lost.
    if (muestraAviso)
        muestraAviso(a);
    else
        DialogService::actual().mensaje(a.titulo + QStringLiteral("\r\r") + a.texto, TipoMensaje::Advertencia);
}

// Returns true when the change must be stopped. It looks up the former name, not the new one, so a
// customer or administrator on a blocked list cannot be renamed out of it. Results 10 and 11 mean
// listed, 11 being the UN list; any other result lets the change go on.
bool Grabacion::ValidaCambioNombre(const QString &anterior, bool esAdmon, bool personaMoral)
{
    // The waiting notice is optional and its two halves go together: what opens here is closed
    // right after the search, before any other box is shown.
    if (dm().Presentacion.espera)
        dm().Presentacion.espera(QStringLiteral("Buscando en Lista de Bloqueados a ") + anterior +
                                 QStringLiteral("..."));
    QString motivo;
    const int r = dm().BuscaEnListaPSR(anterior, motivo);
    if (dm().Presentacion.cierraEspera)
        dm().Presentacion.cierraEspera();
    if (r != 10 && r != 11)
        return false;
    Aviso a;
    a.titulo = QStringLiteral("Alerta Crítica");
    a.texto = (esAdmon ? QStringLiteral("El Administrador o Rep. Legal: ") : QStringLiteral("El Usuario: ")) +
              anterior + QStringLiteral("\rse encuentra en la ") +
              (r == 11 ? QStringLiteral("Lista ONU") : QStringLiteral("Lista de Personas Bloqueadas")) +
              QStringLiteral(". \r\rPor el Motivo o Programa: ") + motivo + QStringLiteral(".\r\r") +
              (esAdmon || !personaMoral ? QStringLiteral("No es posible cambiar su Nombre o Apellidos.")
                                        : QStringLiteral("No es posible cambiar su Razón Social."));
    a.colorFondo = 255;
    a.colorTexto = 16777215;
    a.colorTitulo = 255;
    aviso(a);
    return true;
}

// Runs the numbered steps in order, and each may end the save. A refusal leaves res.final at its
// default and says where the focus goes; a duplicate or a refused screening asks to close the
// window. The record is modified along the way, by the provisional key and by Normaliza, even when
// nothing is stored.
Resultado Grabacion::Graba(Registro &r, EstadoFicha &estado)
{
    Resultado res;
    // The focus for exits that set no other, such as an edit without changes.
    res.rechazo.foco = Foco::Cerrar;
    // Both lambdas read the record when called, so before Normaliza they give the names as typed
    // and after it the tidied ones.
    const auto nombreActual = [&r] {
        return NombYApellidos(texto(r, "Nombre"), texto(r, "ApellidoPaterno"), texto(r, "ApellidoMaterno"));
    };
    const auto admonActual = [&r] {
        return NombYApellidos(texto(r, "NombAdmon"), texto(r, "ApPatAdmon"), texto(r, "ApMatAdmon"));
    };
    // 1-3: what is saved, and under which key
    if (!estado.modoNuevo && (!estado.modoEdicion || !estado.modificado))
        return res;
    const bool nuevo = estado.modoNuevo;
    int idCentral = -1;
    if (!nuevo) {
        // The search in the lists runs just when the name differs from the one kept at the start.
        // An empty earlier name means there was none to protect.
        if (!estado.nombreAnterior.isEmpty() && estado.nombreAnterior != nombreActual() &&
            ValidaCambioNombre(estado.nombreAnterior, false, booleano(r, "PersonaMoral")))
            return res;
        if (!estado.admonAnterior.isEmpty() && estado.admonAnterior != admonActual() &&
            ValidaCambioNombre(estado.admonAnterior, true, false))
            return res;
        // The id the central database already knows for this customer; a new one is sent with -1.
        idCentral = r.value(QStringLiteral("GblPersonId")).toInt();
    } else {
        // Cleared after a successful write, so pressing Grabar again on the same new customer does
        // not insert it twice.
        if (!estado.altaPendiente)
            return res;
        // The key has to be in the record before Normaliza, which may copy it as a company's
        // identification.
        try {
            // The key shown while checking; the write draws it again inside its transaction.
            r[QStringLiteral("ClaveCliente")] = NuevaClave(dm().EmpresaActiva);
        } catch (const db::DbError &e) {
            dm().MuestraErrorBD(e, kCliente);
            return res;
        }
    }
    // 4-9: the data tidied
    Normaliza(r, estado.fideicomiso);
    // 10: the checks
    const Catalogos cat = LeeCatalogos(r);
    if (!ValidaDatos(r, cat, {estado.nivelExigencia, estado.fideicomiso, QDate::currentDate()}, res.rechazo)) {
        DialogService::actual().mensaje(res.rechazo.mensaje, TipoMensaje::Advertencia);
        return res;
    }
    // 11: duplicates of the company
    Duplicado dup;
    try {
        if (BuscaDuplicado(r, nuevo ? QString() : texto(r, "ClaveCliente"), dup)) {
            DialogService::actual().mensaje(dup.mensaje, TipoMensaje::Advertencia);
            // The window is told to close on the customer that already exists, so the caller
            // continues with that one instead of the record typed.
            estado.claveUsuario = dup.clave;
            estado.identUsuario = dup.ident;
            res.final = Final::Cerrar;
            return res;
        }
    } catch (const db::DbError &e) {
        dm().MuestraErrorBD(e, kCliente);
        return res;
    }
    // 12-13: screening of the customer and of its administrator
    bool bloqueado = false;
    // Two separate answers: a result other than 0 ends the save, while bloqueado leaves it running
    // and is noted in the state for ReportaBloqueados.
    if (dm().ValidaUsuarioEnListas(texto(r, "Nombre"), texto(r, "ApellidoPaterno"), texto(r, "ApellidoMaterno"),
                                   nombreActual(), texto(r, "RFC"), texto(r, "Ident"), booleano(r, "PersonaMoral"),
                                   kRolCliente, bloqueado) != 0) {
        res.final = Final::Cerrar;
        return res;
    }
    if (bloqueado) {
        estado.bloqueadoUsuario = true;
        estado.bloqueoEnAlta = nuevo;
    }
    // The same variable is passed again, so it is cleared; otherwise a hit on the customer could
    // be charged to the administrator.
    bloqueado = false;
    if (dm().ValidaUsuarioEnListas(texto(r, "NombAdmon"), texto(r, "ApPatAdmon"), texto(r, "ApMatAdmon"), admonActual(),
                                   QString(), QString(), false, kRolAdministrador, bloqueado) != 0) {
        res.final = Final::Cerrar;
        return res;
    }
    if (bloqueado) {
        estado.bloqueadoAdmon = true;
        estado.bloqueoEnAlta = nuevo;
    }
    // 14: the central database, before anything is written here
    const QString clave = texto(r, "ClaveCliente");
    // Goes before the local write so that a refusal or a broken link leaves nothing to undo here.
    // The reverse does not hold: a local failure afterwards does not withdraw the central
    // registration.
    if (clave != kPublicoGeneral && dm().Pref.UseSQL == 1) {
        QString nombreId, paternoId, maternoId;
        const int central = dm().RegistraClienteCentral(
            clave, texto(r, "Nombre"), texto(r, "ApellidoPaterno"), texto(r, "ApellidoMaterno"), texto(r, "Ident"),
            texto(r, "ClaveId"), texto(r, "RFC"), booleano(r, "PersonaMoral"), true, idCentral, nombreId, paternoId,
            maternoId);
        // A positive result is the central id and travels into the customer row with the rest of
        // the record. Of the others, -5 means the identification is already registered there; the
        // rest are reported as a failed connection.
        if (central > 0) {
            r[QStringLiteral("GblPersonId")] = central;
        } else {
            Aviso a;
            a.titulo = QStringLiteral("Notificación");
            if (central == -5) {
                a.texto = QStringLiteral("La Identificación capturada;\r") + cat.TipoId + QStringLiteral(": ") +
                          texto(r, "Ident") +
                          QStringLiteral("\r\rya se encuentra registrada en la Base de Datos Central\rcon el Usuario "
                                         ": \r") +
                          nombreId;
                if (!booleano(r, "PersonaMoral"))
                    a.texto += u' ' + paternoId + u' ' + maternoId;
                a.texto +=
                    QStringLiteral(" \r\rFavor de capturar los datos correctos,\ro verificar la Identificación.");
            } else {
                a.texto = QStringLiteral("No es posible registrar al Usuario:\r") + nombreActual() +
                          QStringLiteral("\ren la Base de Datos Central.\r\rProbablemente no esté funcionando el "
                                         "Internet.\r\rFavor de verificarlo e intentar nuevamente.");
            }
            aviso(a);
            // The message is empty because the notice was already shown; what is left for the
            // window is the tab and the focus.
            res.rechazo = {QString(), Pestana::DatosBasicos, Foco::Nombre, false};
            return res;
        }
    }
    // 15-16: the customer row, its principal rows and its administrator, as one
    r[QStringLiteral("FecUltAct")] = QDate::currentDate();
    const Escrito escrito = escribe(r, nuevo);
    if (!escrito.correcto) {
        res.rechazo.foco = Foco::Grabar;
        return res;
    }
    // Shown after the commit, so they cannot announce something that was rolled back.
    for (const QString &m : escrito.mensajes)
        DialogService::actual().mensaje(m, TipoMensaje::Informacion);
    // From here on the customer is stored, and the remaining steps cannot turn the save into a
    // failure.
    estado.altaPendiente = false;
    estado.modificado = false;
    // 17: the corporate structure a company of medium or high risk must have
    const QString riesgo = cat.NivelRiesgo.toUpper();
    // Any level other than low asks for it, an empty one included. It warns without undoing: the
    // customer stays saved, and the window to add the person is opened if one is attached.
    if (booleano(r, "PersonaMoral") && riesgo != QStringLiteral("RIESGO BAJO")) {
        const QVariant n = ConsultaClte::DameValorCampo1(
            QStringLiteral("SELECT COUNT(*) AS Campo1 FROM tRelCltesPers WHERE NumEmp = ? "
                           "AND ClaveCliente = ? AND IdRelTipo = 4 AND Eliminado = ?"),
            {dm().EmpresaActiva, texto(r, "ClaveCliente"), false}, QStringLiteral("tRelCltesPers"));
        if (n.toInt() == 0) {
            DialogService::actual().mensaje(
                QStringLiteral("Debe agregar por lo menos una Persona de la Estructura Corporativa\ral tener un nivel "
                               "de ") +
                    riesgo + u'.',
                TipoMensaje::Advertencia);
            if (abreEstructuraCorp)
                abreEstructuraCorp(texto(r, "ClaveCliente"), nombreActual());
        }
    }
    // 18-20
    estado.claveUsuario = texto(r, "ClaveCliente");
    estado.identUsuario = texto(r, "Ident");
    res.final = Final::Grabado;
    if (!nuevo) {
        Aviso a;
        a.titulo = QStringLiteral("Aviso de Control Interno");
        a.texto = QStringLiteral("Es necesario que informe al O.C. de los cambios realizados.");
        aviso(a);
        // Must come before the earlier names and the snapshot are replaced below, since it
        // compares them with the record. Its result is ignored: the edit stands even if the mail
        // is not sent.
        AvisaCambiosOficial(r, LeeCatalogos(r), estado);
        estado.nombreAnterior = nombreActual();
        estado.admonAnterior = admonActual();
        estado.antes = TomaInstantanea(r, LeeCatalogos(r));
    } else if (!booleano(r, "PersonaMoral") || cat.PermOpsGdes) {
        // Filled when a company saved earlier was waiting for its representative; the person just
        // saved is then linked to it.
        if (!estado.claveEmpresaRep.isEmpty())
            RelacionaConEmpresa(estado.claveUsuario, estado.claveEmpresaRep);
        // The new record turns into an edit of itself, so a later save updates the row instead of
        // inserting another.
        estado.modoNuevo = false;
        estado.modoEdicion = true;
        estado.nombreAnterior = nombreActual();
        estado.admonAnterior = admonActual();
        estado.antes = TomaInstantanea(r, LeeCatalogos(r));
    } else {
        Aviso a;
        a.titulo = QStringLiteral("Notificación");
        a.texto = QStringLiteral("\r\r   Al registrar una Empresa\r   debe dar de alta a la Persona Física\r   que "
                                 "acude en Representación de la misma.");
        a.colorTitulo = 12632256;
        aviso(a);
        // Remembers the company for the next registration: when its representative is saved, the
        // branch above uses this key to link the two. modoNuevo stays on because another new
        // customer follows.
        estado.claveEmpresaRep = estado.claveUsuario;
        estado.identEmpresaRep = estado.identUsuario;
        res.final = Final::Representante;
    }
    return res;
}

// Composes the mail to the officer from the earlier state and the saved record. Without a
// configured mail service or an address for the company it returns false, and a failed read is
// logged rather than shown, so the user is not interrupted.
bool Grabacion::AvisaCambiosOficial(const Registro &r, const Catalogos &cat, const EstadoFicha &estado)
{
    DataMain::EnvioCorreo *envio = DataMain::envioCorreo();
    if (!envio || !envio->configurado())
        return false;
    QString oficial;
    try {
        oficial = dm().dbMain()
                      .scalar(QStringLiteral("SELECT eMailOficial FROM tEmpresa WHERE NumEmp = ?"),
                              {dm().EmpresaActiva}, QStringLiteral("tEmpresa"))
                      .toString()
                      .trimmed();
    } catch (const db::DbError &e) {
        qWarning().noquote() << "Aviso de cambios sin destinatario:" << e.message();
        return false;
    }
    if (oficial.isEmpty())
        return false;
    const QString nombre = NombYApellidos(texto(r, "Nombre"), texto(r, "ApellidoPaterno"), texto(r, "ApellidoMaterno"));
    const QString admon = NombYApellidos(texto(r, "NombAdmon"), texto(r, "ApPatAdmon"), texto(r, "ApMatAdmon"));
    const Instantanea despues = TomaInstantanea(r, cat);
    // Each entry is a line of the body; the empty ones separate the paragraphs.
    QStringList c{QStringLiteral("Modificacion de Informacion de Usuario."), QString()};
    // The customer's name appears even when it did not change, to say whose data this is. The
    // administrator and the texts below appear just when they differ.
    if (estado.nombreAnterior != nombre)
        c << QStringLiteral("Anterior: ") + estado.nombreAnterior << QString() << QStringLiteral("Actual: ") + nombre;
    else
        c << QStringLiteral("Nombre o Razon: ") + nombre;
    if (estado.admonAnterior != admon)
        c << QString() << QStringLiteral("Anterior Administrador o Rep. Legal: ") + estado.admonAnterior << QString()
          << QStringLiteral("Actual Administrador o Rep. Legal: ") + admon;
    const auto cambio = [&c](const QString &antes, const QString &ahora, const char *anterior, const char *actual) {
        if (antes != ahora)
            c << QString() << QString::fromUtf8(anterior) + antes << QString() << QString::fromUtf8(actual) + ahora;
    };
    cambio(estado.antes.domicilio, despues.domicilio, "Domicilio Anterior: ", "Domicilio Actual: ");
    cambio(estado.antes.telefono, despues.telefono, "Telefono Anterior: ", "Telefono Actual:   ");
    cambio(estado.antes.actividad, despues.actividad, "Actividad Anterior: ", "Actividad Actual:   ");
    cambio(estado.antes.identificacion, despues.identificacion,
           "Identificacion Anterior: ", "Identificacion Actual:   ");
    // Taken once, so that the date and the time belong to the same instant even around midnight.
    const QDateTime ahora = QDateTime::currentDateTime();
    c << QString() << QStringLiteral("Clave Interna en Suc: ") + texto(r, "ClaveCliente") << QString()
      << QStringLiteral("Sucursal: %1").arg(dm().EmpresaActiva) << QString()
      << QStringLiteral("Fecha: %1, Hora: %2")
             .arg(ahora.date().toString(QStringLiteral("dd/MM/yyyy")),
                  ahora.time().toString(QStringLiteral("HH:mm:ss")))
      << QString();
    if (dm().Pref.UseSQL == 1)
        c << QStringLiteral("Deberá actualizarlo en las otras Sucursales.");
    DataMain::Correo correo;
    correo.asunto = QStringLiteral("Tavrin - Modificacion de Informacion de Usuario.");
    correo.titulo = correo.asunto;
    correo.destinatario = oficial;
    correo.cuerpo = c;
    return envio->envia(correo);
}

// Links a person with the company represented; repeating the call for a linked pair adds nothing
// and returns true. For company 10000500 and person 10000501, without earlier relations, it writes
// 10000501 to 10000500 and 10000500 to 10000501 as default, and 10000501 to itself as not default.
// The rows go in one transaction, and an error is shown and returned as false.
bool RelacionaConEmpresa(const QString &clavePersona, const QString &claveEmpresa)
{
    const int emp = dm().EmpresaActiva;
    const db::Database &base = dm().dbMain();
    const QString tabla = QStringLiteral("tRelCltes");
    const auto existe = [&](const QString &sql, const QVariantList &p) {
        return db::primeraFila(base, sql, p, tabla).has_value();
    };
    // Both ends get the active company's number. A null default is stored as false, so the column
    // does not receive a null.
    const auto agrega = [&](const QString &de, const QString &a, const QVariant &predeterminado) {
        base.exec(QStringLiteral("INSERT INTO tRelCltes (NumEmp, ClaveCliente, NumEmpRel, ClaveClienteRel, "
                                 "Predeterminado) VALUES (?, ?, ?, ?, ?)"),
                  {emp, de, emp, a, predeterminado.isNull() ? QVariant(false) : predeterminado}, tabla);
    };
    const QString relacion = QStringLiteral("SELECT 1 FROM tRelCltes WHERE NumEmp = ? AND ClaveCliente = ? AND "
                                            "NumEmpRel = ? AND ClaveClienteRel = ?");
    try {
        if (existe(relacion, {emp, clavePersona, emp, claveEmpresa}))
            return true;
        db::Transaction t(base);
        agrega(clavePersona, claveEmpresa, true);
        // Asks for any relation of the company, not for this person's. Its first representative
        // becomes its default; a second one, say 10000502, is linked towards the company but gets
        // no row from it.
        if (!existe(QStringLiteral("SELECT 1 FROM tRelCltes WHERE NumEmp = ? AND ClaveCliente = ?"),
                    {emp, claveEmpresa}))
            agrega(claveEmpresa, clavePersona, true);
        // The person is also related to itself, unless that row already exists from an earlier
        // company.
        if (!existe(relacion, {emp, clavePersona, emp, clavePersona}))
            agrega(clavePersona, clavePersona, {});
        t.commit();
        return true;
    } catch (const db::DbError &e) {
        dm().GrabaError(e.message(), {});
        dm().MuestraErrorBD(e, tabla);
        return false;
    }
}

// Passes on the hits that Graba noted in the state, up to two reports. It is meant for after the
// save, when claveUsuario holds the final key; that key identifies both reports, and the
// administrator is named in the text. Without a receiver nothing is reported.
void ReportaBloqueados(const EstadoFicha &estado, const QString &nombYApellidosAdmon, const AgregaInusual &agrega)
{
    if (!agrega)
        return;
    // Tells whether the hit came up while registering or editing; one flag serves both reports,
    // since both screenings belong to the same save.
    const QString modo = estado.bloqueoEnAlta ? QStringLiteral("ALTA") : QStringLiteral("EDICION");
    if (estado.bloqueadoUsuario)
        agrega(estado.claveUsuario, true,
               QStringLiteral("BUSQUEDA DE USUARIO EN LISTA DE PERSONAS BLOQUEADAS EN ") + modo,
               QStringLiteral("USUARIO SE ENCUENTRA EN LISTA DE PERSONAS BLOQUEADAS E INTENTA OPERAR"), 2, false);
    if (estado.bloqueadoAdmon)
        agrega(estado.claveUsuario, true,
               QStringLiteral("BUSQUEDA DE PERSONA RELACIONADA EN LISTA DE PERSONAS BLOQUEADAS EN ") + modo,
               QStringLiteral("USUARIO SE ENCUENTRA RELACIONADO CON UNA PERSONA EN LISTA DE PERSONAS BLOQUEADAS E "
                              "INTENTA OPERAR ADMINISTRADOR UNICO O REP LEGAL: ") +
                   nombYApellidosAdmon + u'.',
               2, true);
}

} // namespace GrabaCliente
