/*
 * Holds the rules and database work behind the compliance parameters window and has no widgets of
 * its own. The window's texts and boxes arrive as a Captura, Valida turns them into either a
 * Rechazo or a complete Aceptado, and Graba stores that result. Graba writes the dollar limits
 * first, then the settings file, and only then replaces the preferences in memory, so it relies on
 * Valida having run before it. The remaining functions open the datasets the grids show and write
 * single rows of the risk matrix straight to the database. Claves is the one table that the save,
 * the journal and ValorDe share.
 */
#include "compliance/parametrospld.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "common/dialogservice.h"
#include "common/inifile.h"
#include "core/consultasistema.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"
#include "shell/comandos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcParamPLD, "tavrin.compliance.parametros")

namespace ParametrosPLD {

namespace {

const QString kDivisas = QStringLiteral("tDivisas");
const QString kMatriz = QStringLiteral("tMatrizRiesgo");
const QString kAvisoDivisas = QStringLiteral("Cambio en Divisas");
// Column names of the dollar row, paired by index with kMiembros. LeeLimites and Graba loop over
// this array and use the same index in the other, so a limit added or moved here needs the same
// change there, or a value lands in the wrong column.
const char *const kLimites[] = {"LimMinimo", "LimAleCpyIdent", "LimConsInu", "LimRelevant", "LimMaximo"};

double Limites::*const kMiembros[] = {&Limites::LimMinimo, &Limites::LimAleCpyIdent, &Limites::LimConsInu,
                                      &Limites::LimRelevant, &Limites::LimMaximo};

// Returns the dataset already open and filtered to currency 1. A missing row is not an error here:
// the caller has to test eof() before it reads or edits.
std::unique_ptr<db::Dataset> abreDolar(TdmMain &dm)
{
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(db::names::Main, kDivisas));
    ds->setFilter(db::Filter::eq(QStringLiteral("NumeroDivisa"), 1));
    ds->open();
    return ds;
}

// Gives no value for text that is not wholly a decimal integer once the outer blanks are trimmed.
// " 30 " gives 30, while "", "2.5", "30%" and a number too large for an int give nullopt, which
// the callers turn into their "debe ser numérico" message.
std::optional<int> entero(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

std::optional<double> numero(const QString &texto)
{
    double v = 0;
    return apoyo::leeNumero(texto.trimmed(), v) ? std::optional(v) : std::nullopt;
}

// Joins the pieces with a carriage return, the line separator used throughout these messages. The
// literals are decoded as UTF-8 because they carry accented letters.
QString lineas(std::initializer_list<const char *> l)
{
    QStringList t;
    for (const char *s : l)
        t << QString::fromUtf8(s);
    return t.join(QLatin1Char('\r'));
}

// An amount that must be a number, not negative; the field's first lines lead both messages.
struct Monto
{
    // Borrowed, not copied: a Monto is meant to be built inside the call to revisaMonto and must
    // not outlive the Captura whose text it refers to.
    const QString &texto;
    const char *campo;
    std::initializer_list<const char *> inicio;
};

// Returns nullopt when the amount is accepted and writes `valor` only then. The ending is appended
// to the field's opening lines, so the identification limit typed as "abc" gives "El Límite para
// Exigir la Identificación\rdebe ser numérico.", and "-1" gives the same opening with "no puede
// ser negativo.". Zero passes.
std::optional<Rechazo> revisaMonto(const Monto &m, double &valor)
{
    QStringList t;
    for (const char *s : m.inicio)
        t << QString::fromUtf8(s);
    const auto v = numero(m.texto);
    if (!v)
        return Rechazo{(t << QStringLiteral("debe ser numérico.")).join(u'\r'), Pagina::Limites,
                       QString::fromLatin1(m.campo)};
    if (*v < 0)
        return Rechazo{(t << QStringLiteral("no puede ser negativo.")).join(u'\r'), Pagina::Limites,
                       QString::fromLatin1(m.campo)};
    valor = *v;
    return std::nullopt;
}

int bandera(bool b)
{
    return b ? 1 : 0;
}

QString lineaCsv(const QStringList &campos)
{
    TCsv csv;
    // A field that cannot be coded in the Windows code page is written as "?", so one odd
    // character costs that field and not the whole journal line.
    for (const QString &c : campos)
        csv.AgregaCampo(codec1252::intentaCodificar(c).value_or(QByteArray("?")));
    return codec1252::decodifica(csv.DameLinea());
}

// One line per key whose value changed; a password's values are never written.
void anotaAjustes(TdmMain &dm, const Preferencias &antes, const Preferencias &despues)
{
    QByteArray bytes;
    const QDateTime ahora = QDateTime::currentDateTime();
    for (const Clave &c : Claves()) {
        // Both sides are compared in the form the file stores, through ValorDe, so numbers, texts
        // and the LimDllsVal flag need no separate handling.
        QString anterior = ValorDe(antes, c), nuevo = ValorDe(despues, c);
        if (anterior == nuevo)
            continue;
        // The masking comes after the comparison. Done earlier, the old and new passwords would
        // both read "***", look equal, and the change would leave no line at all.
        if (Preferencias::esSecreta(QString::fromLatin1(c.clave)))
            anterior = nuevo = QStringLiteral("***");
        const QString l = lineaCsv({ahora.date().toString(QStringLiteral("dd/MM/yyyy")),
                                    ahora.time().toString(QStringLiteral("HH:mm:ss")), dm.ClaveEmpActual,
                                    QStringLiteral("Pravedb.zel"), QStringLiteral("Control"),
                                    QString::fromLatin1(c.clave), anterior, nuevo});
        bytes += codec1252::intentaCodificar(l).value_or(QByteArray()) + "\r\n";
    }
    // An accept that changed nothing neither creates the day's file nor touches its folder.
    if (bytes.isEmpty())
        return;
    const QString archivo = ArchivoAjustes(dm, ahora.date());
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    QFile f(archivo);
    // The journal is a side record: by now the settings are already saved, so a failure to open or
    // a short write is only logged and the caller is not told. Append mode keeps the lines written
    // earlier the same day.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(bytes) != bytes.size())
        qCWarning(lcParamPLD).noquote() << "No se pudo escribir la bitácora de parámetros" << archivo;
}

// Uses the sender plugged into dm.enlaces when there is one and otherwise falls back to
// ConsultaSistema, so a caller can replace the delivery without changing Graba.
void avisaATodas(TdmMain &dm, const QString &aviso)
{
    if (dm.enlaces.enviaAvisoATodas)
        dm.enlaces.enviaAvisoATodas(aviso);
    else
        ConsultaSistema::EnviaAvisoATodas(aviso);
}

} // namespace

Limites LeeLimites(TdmMain &dm, bool *existe)
{
    Limites l;
    const auto ds = abreDolar(dm);
    // Set before the early return, so the caller can tell a missing row from a row whose limits
    // really are 0.
    if (existe)
        *existe = !ds->eof();
    if (ds->eof())
        return l;
    for (size_t i = 0; i < std::size(kLimites); ++i)
        l.*kMiembros[i] = ds->number(QString::fromLatin1(kLimites[i]));
    return l;
}

const QList<Clave> &Claves()
{
    using P = Preferencias;
    // Entries with one member pointer are integers; those with nullptr and then a pointer are
    // texts. LimDllsVal has neither, and ValorDe depends on it being the sole entry like that:
    // another key added without a pointer would be saved with LimDllsVal's value.
    static const QList<Clave> claves{{"ValExiNomb", &P::ValExiNomb},
                                     {"PorcPIni", &P::PorcPIni},
                                     {"PorcPromClte", &P::PorcPromClte},
                                     {"OpsInuMes", &P::OpsInuMes},
                                     {"DiasOpsInu", &P::DiasOpsInu},
                                     {"NivelUnPorc", &P::NivelUnPorc},
                                     {"CreaPerfilIni", &P::CreaPerfilIni},
                                     {"PedirPerfilIni", &P::PedirPerfilIni},
                                     {"UseKorvelDB", &P::UseKorvelDB},
                                     {"UseQeQDB", &P::UseQeQDB},
                                     {"UsrQeQ", nullptr, &P::UsrQeQ},
                                     {"PassQeQ", nullptr, &P::PassQeQ},
                                     {"UseSATdb", &P::UseSATdb},
                                     {"LimDllsVal"},
                                     {"PedirAutoriz", &P::PedirAutoriz},
                                     {"ReportarDocto", &P::ReportarDocto},
                                     {"PermBloqs", &P::PermBloqs},
                                     {"PermOpsBloqs", &P::PermOpsBloqs},
                                     {"AddDeclaraCV", &P::AddDeclaraCV},
                                     {"TxtDeclara", nullptr, &P::TxtDeclara},
                                     {"EnvCodAut", &P::EnvCodAut},
                                     {"PuntRsRef", &P::PuntRsRef},
                                     {"AvisAlert", &P::AvisAlert},
                                     {"DiaPInu", &P::DiaPInu},
                                     {"DiaRInu", &P::DiaRInu},
                                     {"DiaRPre", &P::DiaRPre},
                                     {"AvisExpe", &P::AvisExpe},
                                     {"VencExp", &P::VencExp},
                                     {"VencIdent", &P::VencIdent}};
    return claves;
}

QString ValorDe(const Preferencias &p, const Clave &c)
{
    // The integer pointer is tried first, then the text one. PorcPIni at 30 gives "30" and UsrQeQ
    // gives its text unchanged.
    if (c.entero)
        return QString::number(p.*c.entero);
    if (c.texto)
        return p.*c.texto;
    // LimDllsVal is kept as a flag the reader sets; the file holds it as 1 or 0.
    return QString::number(bandera(p.LimDllsVal));
}

std::variant<Rechazo, Aceptado> Valida(const Captura &c, const Preferencias &actuales)
{
    Aceptado a;
    // Starts from the preferences in force, so settings this window does not handle, SvrQeQ among
    // them, pass through the save unchanged. The function works on this copy, and a refusal
    // returns just the Rechazo and drops whatever had been filled in so far.
    a.pref = actuales;
    Preferencias &p = a.pref;
    Limites &l = a.limites;
    if (auto r = revisaMonto({c.limIdent, "edLimIdent", {"El Límite para Exigir la Identificación"}}, l.LimMinimo))
        return *r;
    if (auto r = revisaMonto(
            {c.consInu, "edConsInu", {"El Límite a considerar para Posibles", "Operaciones Inusuales"}}, l.LimConsInu))
        return *r;
    if (auto r = revisaMonto({c.limRelInu, "edLimRelInu", {"El Límite para Reportar Operaciones"}}, l.LimRelevant))
        return *r;
    // Checked after the identification and reporting limits because the range test that follows
    // needs all three as parsed numbers.
    if (auto r = revisaMonto({c.alertaIdent,
                              "edAlertaIdent",
                              {"El Límite para enviar Recordatorio para exigir", "Copia de la Identificación"}},
                             l.LimAleCpyIdent))
        return *r;
    // Both ends are allowed. With limits of 1000 and 5000, a reminder at 1000, 3000 or 5000
    // passes, while 999 and 5001 are refused. If the first limit were above the second no value
    // could fit, so an accepted set also has LimMinimo no greater than LimRelevant.
    if (l.LimAleCpyIdent < l.LimMinimo || l.LimAleCpyIdent > l.LimRelevant)
        return Rechazo{lineas({"El valor del Límite para enviar Recordatorio para", "exigir Copia de la Identificación",
                               "debe estar entre el Límite para Exigir Identificaión",
                               "para registrar en el sistema y el Límite para",
                               "reportar Relevantes o Inusuales por Acumulación"}),
                       Pagina::Limites, QStringLiteral("edAlertaIdent")};
    if (auto r = revisaMonto({c.limMax, "edLimMax", {"El Límite Máximo por Usuario por Día"}}, l.LimMaximo))
        return *r;

    p.OpsInuMes = bandera(c.opsInuMes);
    // With detection by calendar month the days do not apply: 5 is stored and whatever the field
    // holds is ignored, even if it is not a number. The typed value is checked and used when the
    // box is off.
    p.DiasOpsInu = 5;
    if (!c.opsInuMes) {
        const auto d = entero(c.diasInu);
        if (!d)
            return Rechazo{QStringLiteral("Los días para detectar Ops. Inusuales debe ser numérico."),
                           Pagina::Inusuales, QStringLiteral("edDiasInu")};
        if (*d < 0)
            return Rechazo{QStringLiteral("Los días para detectar Ops. Inusuales debe ser mayor o igual que 0."),
                           Pagina::Inusuales, QStringLiteral("edDiasInu")};
        p.DiasOpsInu = *d;
    }
    const auto porc = entero(c.porcPIni);
    if (!porc)
        return Rechazo{QStringLiteral("Debe registrar un porcentaje de variación\rpara comparar el Perfil "
                                      "Inicial.\r\r(Valores permitidos: 10, 20, 30, 40 o 50)"),
                       Pagina::Inusuales, QStringLiteral("edPorcPIni")};
    // Five exact values are accepted, not a range: 25 is refused although it lies between 10 and
    // 50.
    if (!QSet<int>{10, 20, 30, 40, 50}.contains(*porc))
        return Rechazo{lineas({"Los únicos valores permitidos en el", "porcentaje de variación",
                               "para comparar el Perfil Inicial,", "son: 10, 20, 30, 40 o 50"}),
                       Pagina::Inusuales, QStringLiteral("edPorcPIni")};
    p.PorcPIni = *porc;
    p.NivelUnPorc = bandera(c.unPorc);
    // The same pattern as the days above: 300 is stored when the alert follows the transactional
    // levels, and the typed percentage is read only when the single percentage is chosen.
    p.PorcPromClte = 300;
    if (c.unPorc) {
        const auto v = entero(c.porcPromClte);
        if (!v)
            return Rechazo{QStringLiteral("El porcentaje de variación debe ser numérico."), Pagina::Inusuales,
                           QStringLiteral("edPorcPromClte")};
        if (*v < 0)
            return Rechazo{QStringLiteral("El porcentaje de variación debe ser mayor o igual a 0."), Pagina::Inusuales,
                           QStringLiteral("edPorcPromClte")};
        p.PorcPromClte = *v;
    }
    p.CreaPerfilIni = bandera(c.creaPerfilIni);
    // The condition groups as (creaPerfilIni and perIniIdent) ? 1 : 0, so the stored value is 0
    // whenever no initial profile is created, whichever option is marked.
    p.PedirPerfilIni = c.creaPerfilIni && c.perIniIdent ? 1 : 0;

    const auto punt = entero(c.puntRsRef);
    if (!punt)
        return Rechazo{QStringLiteral("El Valor de Referencia para la Puntuación del\rGrado de Riesgo debe ser "
                                      "numérico."),
                       Pagina::Matriz, QStringLiteral("edPuntRsRef")};
    // Zero is valid for this reference value, unlike the score of a matrix row, which
    // RechazoPuntuacion keeps between 1 and 10.
    if (*punt < 0 || *punt > 10)
        return Rechazo{QStringLiteral("El Valor de Referencia para la Puntuación del\rGrado de Riesgo debe ser de 0 "
                                      "a 10."),
                       Pagina::Matriz, QStringLiteral("edPuntRsRef")};
    p.PuntRsRef = *punt;

    // The reminders' days; with their box off, the defaults.
    struct Dias
    {
        // A reference into the Captura, valid because each list is built and used up within one
        // call of the lambda below.
        const QString &texto;
        int Preferencias::*clave;
        int defecto;
        const char *campo;
        const char *mensaje;
    };
    const auto dias = [&p](bool activo, std::initializer_list<Dias> lista) -> std::optional<Rechazo> {
        for (const Dias &d : lista) {
            // The default goes in first and a typed value replaces it only while the group's box
            // is on. With the alerts box off the saved days are 60, 3 and 3 whatever the fields
            // hold; with it on, "45" in the first field replaces the 60 and a blank field is
            // refused.
            p.*d.clave = d.defecto;
            if (!activo)
                continue;
            const auto v = entero(d.texto);
            if (!v)
                return Rechazo{QString::fromUtf8(d.mensaje), Pagina::Recordatorios, QString::fromLatin1(d.campo)};
            p.*d.clave = *v;
        }
        return std::nullopt;
    };
    p.AvisAlert = bandera(c.recorOp);
    // DiaRInu counts the days to report a ruled unusual operation, DiaRPre a worrying one: each
    // is typed beside the label that names its kind of report.
    if (auto r =
            dias(c.recorOp, {{c.pInu, &Preferencias::DiaPInu, 60, "edPInu",
                              "Los días para dictaminar Posibles Ops. Inusuales debe ser numérico."},
                             {c.rInu, &Preferencias::DiaRInu, 3, "edRInu",
                              "Los días para generar el reporte de  Ops. Inusuales debe ser numérico."},
                             {c.rPreoc, &Preferencias::DiaRPre, 3, "edRPreoc",
                              "Los días para generar el reporte de  Ops. Internas Preocupantes debe ser numérico."}}))
        return *r;
    p.AvisExpe = bandera(c.recorExpedientes);
    if (auto r = dias(c.recorExpedientes, {{c.recorDocExp, &Preferencias::VencExp, 30, "edRecorDocExp",
                                            "Los días para Actualizar documentos de Expediente debe ser numérico."},
                                           {c.recorIdent, &Preferencias::VencIdent, 30, "edRecorIdent",
                                            "Los días para Actualizar Idenficiacion debe ser numérico."}}))
        return *r;

    // The PEP web service's account: as typed in test mode; required in production with the box on.
    p.UseQeQDB = bandera(c.buscarQeQ);
    // Trimmed before the tests for empty, so a user name or password of blanks counts as missing.
    p.UsrQeQ = c.usrQeQ.trimmed();
    p.PassQeQ = c.cveQeQ.trimmed();
    // SvrQeQ is taken from the preferences in force since the window has no control for it. At 1,
    // an active search needs both user and password, and an inactive one stores both blank.
    if (actuales.SvrQeQ == 1) {
        if (c.buscarQeQ && p.UsrQeQ.isEmpty())
            return Rechazo{QStringLiteral("Deberá asignar un valor al campo Usuario asignado por Quién es Quién."),
                           Pagina::Listas, QStringLiteral("edUserQeQ")};
        if (c.buscarQeQ && p.PassQeQ.isEmpty())
            return Rechazo{QStringLiteral("Deberá asignar un valor al campo Clave asignada por Quién es Quién."),
                           Pagina::Listas, QStringLiteral("edCveQeQ")};
        if (!c.buscarQeQ)
            p.UsrQeQ = p.PassQeQ = QString();
    }
    p.UseKorvelDB = bandera(c.buscarKorvel);
    p.UseSATdb = bandera(c.buscarSAT);
    p.LimDllsVal = c.dllsXValor;
    p.PedirAutoriz = bandera(c.pedAut);
    p.ReportarDocto = bandera(c.repDocto);
    p.PermBloqs = bandera(c.noBloqs);
    p.PermOpsBloqs = bandera(c.permOpsBlq);
    // Two boxes packed into one number: 1 for the identification sheet and 2 for the receipts, so
    // 0 is neither and 3 is both. The window unpacks it with the same two bits when it loads.
    p.AddDeclaraCV = (c.decEnCed ? 1 : 0) + (c.declara ? 2 : 0);
    // Cuts to the same 500 characters as the memo, so the limit also holds for a Captura that was
    // not filled by the window.
    p.TxtDeclara = c.txtDeclara.left(500);
    p.EnvCodAut = bandera(c.envCodAut);
    return a;
}

bool Graba(TdmMain &dm, const Aceptado &a)
{
    // Declared outside the try because the same open row is needed at the end for its journal
    // entry.
    std::unique_ptr<db::Dataset> dolar;
    try {
        dolar = abreDolar(dm);
        if (!dolar->eof()) {
            dolar->edit();
            for (size_t i = 0; i < std::size(kLimites); ++i)
                dolar->setValue(QString::fromLatin1(kLimites[i]), a.limites.*kMiembros[i]);
            dolar->post();
        } else {
            // Dropping the dataset marks the row as missing. The save goes on with the settings,
            // and the null pointer later skips the dollar row's journal entry.
            dolar.reset();
        }
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kDivisas);
        return false;
    }

    QList<std::pair<QString, QString>> valores;
    for (const Clave &c : Claves())
        valores.append({QString::fromLatin1(c.clave), ValorDe(a.pref, c)});
    // The file is written before dm.Pref changes. If it cannot be written, the program goes on
    // with the preferences it had, and memory does not get ahead of the file.
    try {
        dm.GrabaClavesControl(valores);
    } catch (const IniFileError &e) {
        qCWarning(lcParamPLD).noquote() << "No se grabaron los parámetros:" << e.mensaje();
        apoyo::advierte(e.mensaje());
        return false;
    }
    // A copy, taken before the assignment below, because the journal needs the old values to find
    // what changed.
    const Preferencias antes = dm.Pref;
    dm.Pref = a.pref;
    anotaAjustes(dm, antes, a.pref);

    // The notices go out after the new values are in place, so a computer that reacts by reading
    // them again finds the new ones. This one is sent even when there was no dollar row to change.
    avisaATodas(dm, kAvisoDivisas);
    dm.AvisaCambioPreferencias();
    // A failed journal entry is logged and the result is still true, because the limits and
    // settings are already stored.
    if (dolar && !dm.GrabaBitacora(*dolar, 0, dm.ClaveEmpActual))
        qCWarning(lcParamPLD).noquote() << "No se escribió en la bitácora el cambio de límites del dólar";
    return true;
}

QString ArchivoAjustes(const TdmMain &dm, const QDate &dia)
{
    // Builds the path and nothing else; anotaAjustes creates the folder. Company and day are both
    // part of the name, so each pair has its own file.
    return QDir(dm.RutaBitacora)
        .filePath(
            QStringLiteral("Ajustes_%1_%2.CSV").arg(dm.EmpresaActiva).arg(dia.toString(QStringLiteral("ddMMyyyy"))));
}

bool RechazaNivel(const TdmMain &dm)
{
    // A value in `rechazo` is the text of the refusal. The message is shown here, so a caller that
    // gets true has to stop without showing another.
    const auto rechazo = comandos::rechazoDerecho(comandos::Derecho::T, dm.NivelEmpActual, dm.Pref);
    if (rechazo)
        DialogService::actual().mensaje(*rechazo, TipoMensaje::Advertencia);
    return rechazo.has_value();
}

QString TextoPorcentaje(bool todasOps, double porcentaje)
{
    // The percentage is irrelevant when the level covers all operations. Otherwise QString::number
    // drops trailing zeros: 20.0 ends the text with "20%" and 12.5 with "12.5%".
    return todasOps ? QStringLiteral("Alerta en Todas las Operaciones")
                    : QStringLiteral("Alerta cuando detecte un cambio igual o mayor al ") +
                          QString::number(porcentaje) + u'%';
}

QString TextoMonto(bool esCCoTD, double limInf, double limSup)
{
    // The customer's kind wins over the amounts: with this flag set both limits are ignored.
    if (esCCoTD)
        return QStringLiteral("El Usuario es C.C. o T.D. sin importar montos");
    // An upper limit of 0 means there is none. Limits of 1000 and 5000 read as a range joined by
    // "y hasta", while 1000 and 0 end in "o más".
    return QStringLiteral("Suma de Montos igual o superior a ") + apoyo::formatoN(limInf) +
           (limSup > 0 ? QStringLiteral(" y hasta ") + apoyo::formatoN(limSup) : QStringLiteral(" o más"));
}

std::unique_ptr<db::Dataset> AbreNivelesAlerta(TdmMain &dm)
{
    auto ds =
        std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(db::names::Main, QStringLiteral("tNivelAlertaOps")));
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("TxtPorcentaje"), 120));
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("TxtMonto"), 120));
    // Attached before open() so that it is in place for the first row. It captures nothing and
    // works on the dataset it is handed, so it does not depend on this function's local variables.
    ds->events.calcFields = [](db::Dataset &d) {
        d.setValue(QStringLiteral("TxtPorcentaje"),
                   TextoPorcentaje(d.boolean(QStringLiteral("TodasOps")), d.number(QStringLiteral("Porcentaje"))));
        d.setValue(QStringLiteral("TxtMonto"),
                   TextoMonto(d.boolean(QStringLiteral("EsCCoTD")), d.number(QStringLiteral("LimInf")),
                              d.number(QStringLiteral("LimSup"))));
    };
    ds->open();
    return ds;
}

std::unique_ptr<db::Dataset> AbreMatriz(TdmMain &dm)
{
    db::QueryDef q;
    // The joins are outer ones because a row has at most a city or a state, and those about
    // operations, instruments or levels need neither; an inner join would drop them from the grid.
    q.sql = QStringLiteral("SELECT m.Numero, m.TipoVal, m.LimONivInf, m.LimONivSup, m.ClaveCiudad, m.ClaveEstado, "
                           "m.InstMonet, m.ValorRiesgo, c.Ciudad, e.Estado FROM tMatrizRiesgo m "
                           "LEFT JOIN tCiudad c ON c.ClaveCiudad = m.ClaveCiudad "
                           "LEFT JOIN tEstados e ON e.ClaveEstado = m.ClaveEstado");
    q.keyColumns = {QStringLiteral("Numero")};
    // Listed in the order of the SELECT. A column added to the query needs its entry here at the
    // same position.
    q.columnTypes = {db::ColumnDef::of(QStringLiteral("Numero"), db::FieldType::Integer),
                     db::ColumnDef::text(QStringLiteral("TipoVal"), 1),
                     db::ColumnDef::of(QStringLiteral("LimONivInf"), db::FieldType::Double),
                     db::ColumnDef::of(QStringLiteral("LimONivSup"), db::FieldType::Double),
                     db::ColumnDef::text(QStringLiteral("ClaveCiudad"), 4),
                     db::ColumnDef::text(QStringLiteral("ClaveEstado"), 3),
                     db::ColumnDef::text(QStringLiteral("InstMonet"), 2),
                     db::ColumnDef::of(QStringLiteral("ValorRiesgo"), db::FieldType::Integer),
                     db::ColumnDef::text(QStringLiteral("Ciudad"), 50),
                     db::ColumnDef::text(QStringLiteral("Estado"), 40)};
    q.tableForErrors = kMatriz;
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), q);
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("TxtTipo"), 40));
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("TxtCiudad"), 50));
    ds->events.calcFields = [](db::Dataset &d) {
        static const QHash<QString, QString> tipos{{QStringLiteral("O"), QStringLiteral("Operaciones por Mes")},
                                                   {QStringLiteral("C"), QStringLiteral("Ciudad donde Opera")},
                                                   {QStringLiteral("E"), QStringLiteral("Estado donde Opera")},
                                                   {QStringLiteral("I"), QStringLiteral("Instrumento Monetario")},
                                                   {QStringLiteral("P"), QStringLiteral("Nivel Transaccional")}};
        const QString tipo = d.text(QStringLiteral("TipoVal"));
        // A type letter that is not in the table gives an empty text, not an error.
        d.setValue(QStringLiteral("TxtTipo"), tipos.value(tipo));
        QString ciudad;
        // A city row with no key stands for customers from any other city and gets a fixed text.
        // Rows of the other types leave the column blank.
        if (tipo == QLatin1String("C"))
            ciudad = d.text(QStringLiteral("ClaveCiudad")).isEmpty() ? QStringLiteral("Viene de Otra Ciudad")
                                                                     : d.text(QStringLiteral("Ciudad"));
        d.setValue(QStringLiteral("TxtCiudad"), ciudad);
    };
    ds->open();
    return ds;
}

// Returns nullopt when the score is good and writes `valor` only then: "7" gives 7, while "0",
// "11", "7.5" and an empty text each return a message.
std::optional<QString> RechazoPuntuacion(const QString &texto, int &valor)
{
    const auto v = entero(texto);
    if (!v)
        return QStringLiteral("El Valor de Puntuación debe ser numérico.");
    if (*v < 1 || *v > 10)
        return QStringLiteral("El Valor de Puntuación debe ser entre 1 y 10.");
    valor = *v;
    return std::nullopt;
}

void GrabaValorRiesgo(TdmMain &dm, int numero, int valor)
{
    // The values are bound in the order of the question marks, score first and row second. The
    // range is not tested here, so the caller has to pass the text through RechazoPuntuacion
    // beforehand.
    dm.dbMain().exec(QStringLiteral("UPDATE tMatrizRiesgo SET ValorRiesgo = ? WHERE Numero = ?"), {valor, numero},
                     kMatriz);
}

void BorraPlaza(TdmMain &dm, int numero)
{
    // Deletes by number whatever the row's type. That only city and state rows can go is kept by
    // the window, which enables its button for those two.
    dm.dbMain().exec(QStringLiteral("DELETE FROM tMatrizRiesgo WHERE Numero = ?"), {numero}, kMatriz);
}

int AgregaPlaza(TdmMain &dm, const QString &tipo, const QString &clave, int valor)
{
    const db::Database bd = dm.dbMain();
    // Joins a transaction that is already open instead of nesting a second one. An exception from
    // the insert leaves before commit() is reached.
    db::Transaction t(bd, db::Transaction::Nesting::Join);
    db::NumberDraw draw;
    draw.sources = {{esquema::tabla(db::names::Main, kMatriz), QStringLiteral("Numero"), {}}};
    const bool ciudad = tipo == QLatin1String("C");
    // The insert is handed over as a function so that drawing the number and using it are one
    // operation; a number read beforehand could be taken by another computer.
    const qint64 n = db::insertWithNextNumber(bd, draw, [&](qint64 numero) {
        // One of the two keys is filled and the other is NULL. Any type other than "C" is treated
        // as a state, so the caller must pass "C" or "E".
        bd.exec(QStringLiteral("INSERT INTO tMatrizRiesgo (Numero, TipoVal, ClaveCiudad, ClaveEstado, ValorRiesgo) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {numero, tipo, ciudad ? QVariant(clave) : QVariant(), ciudad ? QVariant() : QVariant(clave), valor},
                kMatriz);
    });
    t.commit();
    return int(n);
}

QList<Estado> EstadosMatriz(TdmMain &dm)
{
    QList<Estado> estados;
    db::Statement s(dm.dbMain(),
                    QStringLiteral("SELECT e.ClaveEstado, e.Estado, p.Pais FROM tEstados e LEFT JOIN tPaises p ON "
                                   "p.ClavePais = e.ClavePais ORDER BY e.ClaveEstado"),
                    QStringLiteral("tEstados"));
    s.exec();
    while (s.next()) {
        const QString clave = s.value(0).toString();
        bool ok = false;
        // The key is stored as text, so it is compared as a number here. "100" passes, "099" is 99
        // and is left out, and a key with letters converts to 0 and fails too.
        if (clave.trimmed().toInt(&ok) >= 100 && ok)
            estados.append({clave, s.value(1).toString(), s.value(2).toString()});
    }
    return estados;
}

std::unique_ptr<db::Dataset> AbreCiudadesMatriz(TdmMain &dm)
{
    db::QueryDef q;
    // Outer joins keep a city in the list even when its state or country is not found.
    q.sql = QStringLiteral("SELECT c.ClaveCiudad, c.Ciudad, e.Estado, p.Pais FROM tCiudad c "
                           "LEFT JOIN tEstados e ON e.ClaveEstado = c.ClaveEstado "
                           "LEFT JOIN tPaises p ON p.ClavePais = e.ClavePais");
    q.keyColumns = {QStringLiteral("ClaveCiudad")};
    q.columnTypes = {
        db::ColumnDef::text(QStringLiteral("ClaveCiudad"), 4), db::ColumnDef::text(QStringLiteral("Ciudad"), 50),
        db::ColumnDef::text(QStringLiteral("Estado"), 40), db::ColumnDef::text(QStringLiteral("Pais"), 40)};
    q.tableForErrors = QStringLiteral("tCiudad");
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), q);
    // Wide enough for the longest text: a bracket, 4 characters of key, a bracket and a blank, and
    // 50 of name make 57 of the 60.
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("TxtCiudad"), 60));
    ds->events.calcFields = [](db::Dataset &d) {
        d.setValue(QStringLiteral("TxtCiudad"), u'(' + d.text(QStringLiteral("ClaveCiudad")) + QStringLiteral(") ") +
                                                    d.text(QStringLiteral("Ciudad")));
    };
    ds->open();
    return ds;
}

} // namespace ParametrosPLD
