/*
 * Translates the pawn settings between the stored Preferencias and the texts and switches of a
 * window, and decides whether an edited set may be stored. Muestra gives the Captura to show,
 * Acepta turns an edited one into a new Preferencias or the first refusal, and Graba writes that
 * result and only then updates the preferences in memory. The same fields run through Muestra,
 * Acepta, Claves and the copy in Graba, so a setting added to one has to be added to the others.
 */
#include "pawn/parametrosempenos.h"

#include "common/inifile.h"
#include "core/datamain.h"
#include "shell/apoyodialogos.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcParamEmpe, "tavrin.pawn.parametros")

namespace ParametrosEmpenos {

namespace {

// Kinds of discount kept in TipoBonifPromo beside the weekdays 0 to 6. Both are negative so that
// they cannot be taken for a day.
constexpr int kSinDescuento = -2;
constexpr int kPrimerMes = -1;
constexpr int kMaxPorcAvaluo = 65535; // the appraisal percentage is held in 16 bits

// A whole number as typed; nothing when the text is not one.
std::optional<int> entero(const QString &texto)
{
    bool ok = false;
    // Blanks around the number are allowed, so " 30 " gives 30. An empty text, "12.5" or a number
    // too large for an int gives nothing.
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// The switches are stored as 1 or 0, and Muestra takes only 1 as on.
int bandera(bool b)
{
    return b ? 1 : 0;
}

// A setting typed as a whole number, with its lower bound (`minimo`, or above 0 when `positivo`).
struct Numerico
{
    // A reference to the Captura's own text, not a copy: a Numerico must not outlive the Captura
    // it was built from.
    const QString &texto;
    // Which preference receives the number, so that one loop can check and fill different fields.
    int Preferencias::*miembro;
    // Object name of the window's control, which takes the focus on a refusal.
    const char *control;
    const char *noNumerico;
    const char *fueraDeRango; // null: any number
    // Has no effect when fueraDeRango is null, since no bound is then checked.
    bool positivo;
};

} // namespace

// Prepares the stored settings for display and puts values outside the window's choices into a
// form it can show. It changes nothing in `p`.
Captura Muestra(const Preferencias &p, const QDate &hoy)
{
    Captura c;
    c.plazoDM = QString::number(p.PlazoDM);
    c.diasLiq = QString::number(p.DiasLiq);
    c.porcAvaluo = QString::number(p.PorcAvaluo);
    c.incDiaIni = p.IncDiaIni == 1;
    c.forzaInteresesNoCob = p.ForzaInteresesNoCob == 1;
    c.boletasFoliadas = p.BoletasFoliadas == 1;
    // Any other stored term shows as monthly: a 10 appears as 30, and accepting the window then
    // stores 30.
    c.pzoPagos = p.PzoPagos == 1 || p.PzoPagos == 7 || p.PzoPagos == 15 ? p.PzoPagos : 30;
    c.contGenInt = p.ContGenInt == 1;
    c.desglosarIva = p.DesglosarIvaPagos == 1;
    // PermsEmpenos holds two bits, 1 for supervisors and 2 for cashiers, so 3 is both. A 2 alone
    // shows neither, since the cashiers' right needs the supervisors' one.
    c.permResponsables = (p.PermsEmpenos & 1) != 0;
    c.permCajeros = c.permResponsables && (p.PermsEmpenos & 2) != 0;
    c.pzoCheque = QString::number(p.PzoCheque);
    c.comDiaCheq = QString::number(p.ComDiaCheq);
    c.comMenCheq = QString::number(p.ComMenCheq);
    c.pzoDMCheq = QString::number(p.PzoDMCheq);
    // The percentage decides whether there is a discount. At 0 the kind and the date are ignored
    // and the fields keep the defaults of Captura.
    c.descuento = p.DescEmpe > 0;
    if (c.descuento) {
        c.porcDescuento = QString::number(p.DescEmpe);
        if (p.TipoBonifPromo == kPrimerMes) {
            c.primerMes = true;
            // A readable date is shown with its stored text; otherwise today is proposed.
            c.fecha = LeeFecha(p.FecVigProm).isValid() ? p.FecVigProm : hoy.toString(QStringLiteral("dd/MM/yyyy"));
        } else if (p.TipoBonifPromo >= 0 && p.TipoBonifPromo <= 6) {
            // A kind outside -1 to 6 sets neither option, and Acepta will then ask for one.
            c.porDia = true;
            c.dia = p.TipoBonifPromo;
        }
    }
    return c;
}

// Reads day, month and year with or without leading zeros, so both 5/3/2024 and 05/03/2024 work.
// An empty text or an impossible day such as 31/02/2024 gives an invalid QDate.
QDate LeeFecha(const QString &texto)
{
    return QDate::fromString(texto.trimmed(), QStringLiteral("d/M/yyyy"));
}

// Returns the first refusal found, so the order of the checks is the order in which the user meets
// them. On success the result starts from `actuales`, which carries over the preferences this
// window does not show.
std::variant<Preferencias, Rechazo> Acepta(const Captura &c, const Preferencias &actuales)
{
    Preferencias p = actuales;
    // Checks the fields in turn and writes each good number straight into `p`. Some may be written
    // before a later one fails, but `p` is a local copy and is dropped with the refusal.
    const auto revisa = [&p](std::initializer_list<Numerico> campos) -> std::optional<Rechazo> {
        for (const Numerico &n : campos) {
            const auto valor = entero(n.texto);
            if (!valor)
                return Rechazo{QString::fromUtf8(n.noNumerico), QString::fromLatin1(n.control)};
            // For a 0, DiasLiq is refused because it is `positivo`, while PlazoDM accepts it; a
            // negative number is refused in both.
            if (n.fueraDeRango && (n.positivo ? *valor <= 0 : *valor < 0))
                return Rechazo{QString::fromUtf8(n.fueraDeRango), QString::fromLatin1(n.control)};
            p.*n.miembro = *valor;
        }
        return std::nullopt;
    };

    if (auto r = revisa({{c.plazoDM, &Preferencias::PlazoDM, "edPlazoDM",
                          "Los días de plazo para comisión mensual debe ser numérico.",
                          "Los días de plazo para comisión mensual debe ser mayor o igual a 0.", false},
                         {c.diasLiq, &Preferencias::DiasLiq, "edDiasLiq", "El límte de días debe ser numérico.",
                          "El límte de días debe ser mayor que 0.", true},
                         {c.porcAvaluo, &Preferencias::PorcAvaluo, "edPorcAvaluo",
                          "El Porcentaje para el Avalúo\rdebe ser numérico.", nullptr, false}}))
        return *r;
    // This field has two bounds, so it passes through revisa without a range text and is checked
    // here: 0 and 65535 are accepted, 65536 is not.
    if (p.PorcAvaluo < 0 || p.PorcAvaluo > kMaxPorcAvaluo)
        return Rechazo{QStringLiteral("El Porcentaje para el Avalúo\rdebe estar entre 0 y 65535."),
                       QStringLiteral("edPorcAvaluo")};
    // Of these four only PzoDMCheq may be 0.
    if (auto r = revisa({{c.pzoCheque, &Preferencias::PzoCheque, "edPzoCheque",
                          "Los días de plazo base en Negociaciones\rdebe ser numérico.",
                          "Los días de plazo base en Negociaciones\rdebe ser mayor que 0.", true},
                         {c.comDiaCheq, &Preferencias::ComDiaCheq, "edComDiaCheq",
                          "La comisión diaria en Negociaciones\rdebe ser numérico.",
                          "La comisión diaria en Negociaciones\rdebe ser mayor que 0.", true},
                         {c.comMenCheq, &Preferencias::ComMenCheq, "edComMenCheq",
                          "La comisión mensual en Negociaciones\rdebe ser numérico.",
                          "La comisión mensual en Negociaciones\rdebe ser mayor que 0.", true},
                         {c.pzoDMCheq, &Preferencias::PzoDMCheq, "edPzoDMCheq",
                          "Los días de plazo para com. mens. en negs. debe ser numérico.",
                          "Los días de plazo para com. mens. en negs. debe ser mayor o igual a 0.", false}}))
        return *r;
    // Covers the 0 that the window sends when no term is selected.
    if (c.pzoPagos != 1 && c.pzoPagos != 7 && c.pzoPagos != 15 && c.pzoPagos != 30)
        return Rechazo{QStringLiteral("Debe seleccionar una opción de plazo para pagos."), QStringLiteral("rbDiario")};

    // The discount fields are checked only when the discount is on; leftovers in them do not stop
    // the rest from being accepted.
    if (c.descuento) {
        const auto porcentaje = entero(c.porcDescuento);
        if (!porcentaje)
            return Rechazo{QStringLiteral("El Porcentaje de Descuendo por Promoción\rdebe ser numérico entero."),
                           QStringLiteral("edDescEmpe")};
        if (*porcentaje <= 0)
            return Rechazo{QStringLiteral("El Porcentaje de Descuendo por Promoción\rdebe ser mayor que 0."),
                           QStringLiteral("edDescEmpe")};
        // Together with the test for neither option below, this leaves exactly one kind chosen.
        // The else that stores the first-month kind depends on that.
        if (c.porDia && c.primerMes)
            return Rechazo{QStringLiteral("No es posible utilizar los dos\rde Descuento por Promoción a la "
                                          "vez.\rSeleccione solo uno."),
                           QStringLiteral("chkDiaSemana")};
        if (c.primerMes && !LeeFecha(c.fecha).isValid())
            return Rechazo{QStringLiteral("Debe escribir una Fecha correcta\rpara la validez del Descuento por "
                                          "Promoción."),
                           QStringLiteral("edFecVigProm")};
        if (!c.porDia && !c.primerMes)
            return Rechazo{QStringLiteral("Si va a dar descuentos por Promoción\rDebe seleccionar alguno de las dos "
                                          "opciones."),
                           QStringLiteral("chkDiaSemana")};
        // A day option without a day would match no payment: refused rather than stored as no kind.
        if (c.porDia && (c.dia < 0 || c.dia > 6))
            return Rechazo{QStringLiteral("Debe seleccionar el día de la semana\rpara el Descuento por Promoción."),
                           QStringLiteral("cbDiaSemana")};
        // A discount of 10 on Miércoles, index 3, leaves DescEmpe 10, TipoBonifPromo 3 and no
        // date.
        p.DescEmpe = *porcentaje;
        if (c.porDia) {
            p.TipoBonifPromo = c.dia;
            p.FecVigProm = QString();
        } else {
            p.TipoBonifPromo = kPrimerMes;
            // The date is kept as typed, having already been read successfully by LeeFecha.
            p.FecVigProm = c.fecha;
        }
    } else {
        // All three are reset together, so no kind or date of an earlier discount remains.
        p.DescEmpe = 0;
        p.FecVigProm = QString();
        p.TipoBonifPromo = kSinDescuento;
    }

    p.IncDiaIni = bandera(c.incDiaIni);
    p.ForzaInteresesNoCob = bandera(c.forzaInteresesNoCob);
    p.BoletasFoliadas = bandera(c.boletasFoliadas);
    p.PzoPagos = c.pzoPagos;
    p.DesglosarIvaPagos = bandera(c.desglosarIva);
    p.ContGenInt = bandera(c.contGenInt);
    // The cashiers' right goes only with the supervisors'.
    p.PermsEmpenos = c.permResponsables ? 1 + (c.permCajeros ? 2 : 0) : 0;
    return p;
}

// Pairs each setting with the key it is stored under, numbers as plain decimal text. The list must
// match the fields Graba copies: one missing here would change in memory without being written.
QList<std::pair<QString, QString>> Claves(const Preferencias &p)
{
    const auto n = [](int valor) { return QString::number(valor); };
    return {{QStringLiteral("PlazoDM"), n(p.PlazoDM)},
            {QStringLiteral("DiasLiq"), n(p.DiasLiq)},
            {QStringLiteral("PorcAvaluo"), n(p.PorcAvaluo)},
            {QStringLiteral("IncDiaIni"), n(p.IncDiaIni)},
            {QStringLiteral("ForzaInteresesNoCob"), n(p.ForzaInteresesNoCob)},
            {QStringLiteral("BoletasFoliadas"), n(p.BoletasFoliadas)},
            {QStringLiteral("PzoCheque"), n(p.PzoCheque)},
            {QStringLiteral("ComDiaCheq"), n(p.ComDiaCheq)},
            {QStringLiteral("ComMenCheq"), n(p.ComMenCheq)},
            {QStringLiteral("PzoDMCheq"), n(p.PzoDMCheq)},
            {QStringLiteral("DescEmpe"), n(p.DescEmpe)},
            {QStringLiteral("TipoBonifPromo"), n(p.TipoBonifPromo)},
            {QStringLiteral("FecVigProm"), p.FecVigProm},
            {QStringLiteral("PzoPagos"), n(p.PzoPagos)},
            {QStringLiteral("DesglosarIvaPagos"), n(p.DesglosarIvaPagos)},
            {QStringLiteral("ContGenInt"), n(p.ContGenInt)},
            {QStringLiteral("PermsEmpenos"), n(p.PermsEmpenos)}};
}

// Writes first and updates dm.Pref afterwards, so when the write throws IniFileError the program
// goes on with the settings it had. That failure is logged, shown to the user and returned as
// false; other exceptions pass to the caller.
bool Graba(TdmMain &dm, const Preferencias &nuevas)
{
    try {
        dm.GrabaClavesControl(Claves(nuevas));
    } catch (const IniFileError &e) {
        qCWarning(lcParamEmpe).noquote() << "No se grabaron los parámetros de empeños:" << e.mensaje();
        apoyo::advierte(e.mensaje());
        return false;
    }
    Preferencias &p = dm.Pref;
    // Copies just the settings written above instead of assigning the whole structure, so other
    // preferences in memory keep their current values even if `nuevas` was made from an older
    // copy.
    for (int Preferencias::*m :
         {&Preferencias::PlazoDM, &Preferencias::DiasLiq, &Preferencias::PorcAvaluo, &Preferencias::IncDiaIni,
          &Preferencias::ForzaInteresesNoCob, &Preferencias::BoletasFoliadas, &Preferencias::PzoCheque,
          &Preferencias::ComDiaCheq, &Preferencias::ComMenCheq, &Preferencias::PzoDMCheq, &Preferencias::DescEmpe,
          &Preferencias::TipoBonifPromo, &Preferencias::PzoPagos, &Preferencias::DesglosarIvaPagos,
          &Preferencias::ContGenInt, &Preferencias::PermsEmpenos})
        p.*m = nuevas.*m;
    // Apart from the loop because it is a QString, which the list of int members cannot hold.
    p.FecVigProm = nuevas.FecVigProm;
    // Called last, when dm.Pref already holds the complete new set.
    dm.AvisaCambioPreferencias();
    return true;
}

} // namespace ParametrosEmpenos
