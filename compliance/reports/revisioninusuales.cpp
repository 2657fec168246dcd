/*
 * Keeps the unusual-operation alerts of tRelevan from ruling to report file. The two filters feed
 * AbreAlertas for the lists, LeeAlerta takes one alert as a plain snapshot for the decisions, and
 * edits made on the officer's behalf go through edita, which posts and journals them. AgregaALista
 * makes an alert pending by setting Reportada and clearing FecReporte; Genera picks up the pending
 * ones, checks them, writes the file and stamps FecReporte, which takes them off the pending list.
 * The two hooks at the top are module-wide and replace the windows when set.
 */
#include "compliance/reports/revisioninusuales.h"

#include "common/dialogservice.h"
#include "compliance/lists/relevan.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/schema/esquema.h"
#include "customers/clientes.h"
#include "platform/qtdialogs.h"
#include "shell/captexto.h"
#include "shell/confirma.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcRevisionInusuales, "tavrin.compliance.opsinu")

namespace RevisionInusuales {

namespace {

using db::Filter;

// Both hooks start empty, which means the real windows are used; passing an empty function to
// PonPideMotivo or PonLocalizaUsuario brings that back.
PideMotivo g_pideMotivo;
std::function<void(const QString &)> g_localizaUsuario;

const QString &tabla()
{
    static const QString t = QStringLiteral("tRelevan");
    return t;
}

// Shared by both list filters, so that they agree on which rows count as a live unusual alert.
Filter inusualVigente()
{
    return Filter::eq(QStringLiteral("TipoRelev"), QStringLiteral("I")) &&
           Filter::eq(QStringLiteral("EliminXAnt"), false);
}

// Tries three sources in order: the hook, the capture form when the dialog service is the Qt one,
// and otherwise the service's plain text prompt, which has no place for `mensaje`. False means the
// officer gave up; the plain prompt then leaves `texto` untouched.
bool pideMotivo(QString &texto, const QString &titulo, const QString &mensaje, const QString &indicacion)
{
    if (g_pideMotivo)
        return g_pideMotivo(texto, titulo, mensaje, indicacion);
    if (dynamic_cast<QtDialogs *>(&DialogService::actual()))
        return frmCapTexto()->CapturaTexto(texto, titulo, mensaje, indicacion);
    const auto t = DialogService::actual().pideTexto(titulo, indicacion);
    if (!t)
        return false;
    texto = *t;
    return true;
}

// Runs after the change is already in the database, so a failed journal entry is only logged as a
// warning and does not undo the edit or stop the caller.
void bitacora(TdmMain &dm, db::Dataset &ds, int noRelevan)
{
    if (!dm.GrabaBitacora(ds, 0, dm.ClaveEmpActual))
        qCWarning(lcRevisionInusuales).noquote() << "La alerta" << noRelevan << "no quedó en la bitácora";
}

// Edits the alert through the data set, posts it and journals the post.
void edita(TdmMain &dm, int noRelevan, const std::function<void(db::Dataset &)> &cambia)
{
    db::Dataset ds(dm.dbMain(), esquema::tabla(db::names::Main, tabla()));
    ds.setFilter(Filter::eq(QStringLiteral("NoRelevan"), noRelevan));
    ds.open();
    // An alert that no longer exists is skipped silently: `cambia` is not called and nothing is
    // journaled.
    if (ds.eof())
        return;
    ds.edit();
    cambia(ds);
    // Applies to each edit, even one that leaves Motivo alone, so the stored ruling is in capitals
    // whichever routine wrote it. A null stays null and is not turned into an empty text.
    if (!ds.isNull(QStringLiteral("Motivo")))
        ds.setValue(QStringLiteral("Motivo"), ds.text(QStringLiteral("Motivo")).toUpper());
    ds.post();
    bitacora(dm, ds, noRelevan);
}

// Subject of the questions about an alert; the callers append the rest starting with "\r", so the
// predicate falls on its own line. operacionDe does the same for the checks before the file.
QString quien(const Alerta &a)
{
    return QStringLiteral("La Alerta del Usuario: ") + a.Cliente;
}

QString operacionDe(const Alerta &a)
{
    return QStringLiteral("La Operación Inusual del Usuario: ") + a.Cliente;
}

} // namespace

// The month is tested against Fecha, not against the detection date the list shows: an operation
// of 30 January detected on 2 February belongs to January.
Filter FiltroDetectadas(const ArchivosUIF::Periodo &mes)
{
    return Filter::between(QStringLiteral("Fecha"), mes.primero, mes.ultimo) && inusualVigente();
}

// There is no lower bound on Fecha, so an alert left unreported in an earlier month stays pending
// until it is stamped or taken off. The null FecReporte is what tells pending from already
// reported.
Filter FiltroPorReportar(const QDate &hoy)
{
    return Filter::le(QStringLiteral("Fecha"), hoy) && inusualVigente() &&
           Filter::eq(QStringLiteral("Reportada"), true) && Filter::isNull(QStringLiteral("FecReporte"));
}

// The '10000000' test sits in the join and not in a WHERE, so alerts of that key, or without a
// customer row, stay in the list with an empty name. Surnames add their space only when present:
// "Ana", null, "Ruiz" gives "Ana Ruiz". A null Reportar falls into the ELSE and reads "No".
std::unique_ptr<db::Dataset> AbreAlertas(TdmMain &dm, const Filter &filtro)
{
    using db::ColumnDef;
    using db::FieldType;
    db::QueryDef q;
    q.sql = QStringLiteral(
        "SELECT r.NoRelevan, COALESCE(r.FechaDetec, r.Fecha) AS FecDetCalc, r.Fecha, r.Tipo, r.Folio, "
        "d.Divisa, r.Cantidad, r.FecDict, CASE WHEN r.Reportar = 1 THEN 'Si' ELSE 'No' END AS EsInusual, "
        "r.FecReporte, r.TipoRelev, r.EliminXAnt, r.Reportada, r.Motivo, r.Observaciones, r.ClaveCliente, "
        "r.NumEmp, COALESCE(c.Nombre, '') || CASE WHEN COALESCE(c.ApellidoPaterno, '') <> '' THEN ' ' || "
        "c.ApellidoPaterno ELSE '' END || CASE WHEN COALESCE(c.ApellidoMaterno, '') <> '' THEN ' ' || "
        "c.ApellidoMaterno ELSE '' END AS NomComp, r.NumeroDivisa, d.Simbolo, c.Domicilio, c.NumExt, c.NumInt, "
        "c.CP FROM tRelevan r LEFT JOIN tCliente c ON c.NumEmp = r.NumEmp AND c.ClaveCliente = r.ClaveCliente "
        "AND c.ClaveCliente <> '10000000' LEFT JOIN tDivisas d ON d.NumeroDivisa = r.NumeroDivisa");
    q.keyColumns = {QStringLiteral("NoRelevan")};
    q.columnTypes = {ColumnDef::of(QStringLiteral("NoRelevan"), FieldType::Integer),
                     ColumnDef::of(QStringLiteral("FecDetCalc"), FieldType::Date),
                     ColumnDef::of(QStringLiteral("Fecha"), FieldType::Date),
                     ColumnDef::of(QStringLiteral("Cantidad"), FieldType::Double),
                     ColumnDef::of(QStringLiteral("FecDict"), FieldType::Date),
                     ColumnDef::of(QStringLiteral("FecReporte"), FieldType::Date),
                     ColumnDef::of(QStringLiteral("EliminXAnt"), FieldType::Boolean),
                     ColumnDef::of(QStringLiteral("Reportada"), FieldType::Boolean),
                     ColumnDef::of(QStringLiteral("NumeroDivisa"), FieldType::Integer)};
    q.tableForErrors = tabla();
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), q);
    ArchivosUIF::AgregaCamposArchivo(dm, *ds);
    ds->setFilter(filtro);
    ds->open();
    return ds;
}

// Empty when the key is not found. The values are a copy, so a later edit does not show in them;
// the customer join follows the same rule as the list, leaving Cliente empty for '10000000'.
std::optional<Alerta> LeeAlerta(TdmMain &dm, int noRelevan)
{
    std::optional<Alerta> r;
    dm.dbMain().forEach(
        QStringLiteral("SELECT r.NoRelevan, c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, r.Reportar, r.Sistema, "
                       "r.Fecha, r.FecReporte, r.Motivo, r.SubTipoRelev FROM tRelevan r LEFT JOIN tCliente c ON "
                       "c.NumEmp = r.NumEmp AND c.ClaveCliente = r.ClaveCliente AND c.ClaveCliente <> '10000000' "
                       "WHERE r.NoRelevan = ?"),
        {noRelevan},
        [&](const QSqlQuery &q) {
            Alerta a;
            a.NoRelevan = q.value(0).toInt();
            QString nombre = q.value(1).toString();
            for (int i : {2, 3})
                if (!q.value(i).toString().isEmpty())
                    nombre += u' ' + q.value(i).toString();
            a.Cliente = nombre;
            a.Reportar = Relevan::ReportarLeido(q.value(4)) == u"Si";
            a.Sistema = q.value(5).toInt() != 0;
            // Only the first ten characters count, so "2024-03-05T00:00:00" reads as 5 March 2024.
            // A null gives an invalid date, and AgregaALista relies on that to know the alert was
            // not reported before.
            a.Fecha = QDate::fromString(q.value(6).toString().left(10), Qt::ISODate);
            a.FecReporte = QDate::fromString(q.value(7).toString().left(10), Qt::ISODate);
            a.Motivo = q.value(8).toString();
            a.SubTipoRelev = Relevan::SubTipoLeido(q.value(9));
            r = a;
        },
        tabla());
    return r;
}

void PonPideMotivo(PideMotivo pide)
{
    g_pideMotivo = std::move(pide);
}

// An empty ruling is stored as null. The ruling date moves only when the text has something
// besides spaces, and clearing the text leaves the earlier date in place.
void GrabaDictamen(TdmMain &dm, int noRelevan, const QString &motivo, bool reportar, const QDate &hoy)
{
    edita(dm, noRelevan, [&](db::Dataset &ds) {
        ds.setValue(QStringLiteral("Motivo"), motivo.isEmpty() ? QVariant() : QVariant(motivo));
        if (!motivo.trimmed().isEmpty())
            ds.setValue(QStringLiteral("FecDict"), hoy);
        // An alert waiting for the file cannot be marked as not unusual: with Reportada set and
        // FecReporte null, `reportar` false still stores true. QuitaDeLista has to take it off
        // first.
        const bool enLista = ds.boolean(QStringLiteral("Reportada")) && ds.isNull(QStringLiteral("FecReporte"));
        ds.setValue(QStringLiteral("Reportar"), enLista || reportar);
    });
}

// Same text and date rules as GrabaDictamen, but Reportar is set to true whatever it was.
void GrabaMotivo(TdmMain &dm, int noRelevan, const QString &motivo, const QDate &hoy)
{
    edita(dm, noRelevan, [&](db::Dataset &ds) {
        ds.setValue(QStringLiteral("Motivo"), motivo.isEmpty() ? QVariant() : QVariant(motivo));
        if (!motivo.trimmed().isEmpty())
            ds.setValue(QStringLiteral("FecDict"), hoy);
        ds.setValue(QStringLiteral("Reportar"), true);
    });
}

// Unlike the two routines above it leaves FecDict alone, and without a value in `reportar` that
// mark also stays as it was. False means the officer declined and nothing was written.
bool ActualizaCambios(TdmMain &dm, Lista lista, int noRelevan, const QString &motivo, std::optional<bool> reportar)
{
    if (!DialogService::actual().confirma(lista == Lista::Detectadas
                                              ? QStringLiteral("Hizo cambios en la Alerta Detectada,\r"
                                                               "¿desea actualizarlos?")
                                              : QStringLiteral("Hizo cambios en la Operación Inusual a Reportar,\r"
                                                               "¿desea actualizarlos?")))
        return false;
    edita(dm, noRelevan, [&](db::Dataset &ds) {
        ds.setValue(QStringLiteral("Motivo"), motivo.isEmpty() ? QVariant() : QVariant(motivo));
        if (reportar)
            ds.setValue(QStringLiteral("Reportar"), *reportar);
    });
    return true;
}

void LocalizaUsuario(const QString &claveCliente, QWidget *duenio)
{
    if (g_localizaUsuario) {
        g_localizaUsuario(claveCliente);
        return;
    }
    // Local copies, so nothing chosen in the window reaches the caller.
    QString clave = claveCliente, ident;
    TfrmClientes::AbreUsuario(clave, ident, false, true, false, 2, duenio);
}

void PonLocalizaUsuario(std::function<void(const QString &)> abre)
{
    g_localizaUsuario = std::move(abre);
}

// Asks everything first and writes once at the end, so a refusal at any question leaves the alert
// unchanged. The questions depend on the snapshot: marked as not unusual, reported before, or
// already holding a ruling.
bool AgregaALista(TdmMain &dm, int noRelevan, const QDate &hoy)
{
    const auto a = LeeAlerta(dm, noRelevan);
    if (!a)
        return false;
    DialogService &d = DialogService::actual();
    if (!a->Reportar && !d.confirma(quien(*a) + QStringLiteral("\rFue marcada como Operacion NO Inusual.\r\r"
                                                               "Si decide agregarla se marcara como\rInusual.\r"
                                                               "¿Decide agregarla?")))
        return false;
    const bool conMotivo = !a->Motivo.trimmed().isEmpty();
    bool conserva = false; // the ruling text stays as it is, and its day too
    QString motivo;
    if (a->FecReporte.isValid()) {
        QString t = quien(*a) + QStringLiteral("\rYa había sido incluida en el Archivo del ") +
                    a->FecReporte.toString(QStringLiteral("dd/MM/yyyy"));
        if (conMotivo)
            t += QStringLiteral(",\rpor el motivo: ") + a->Motivo;
        t += QStringLiteral(".\r\r¿desea volver a agregarla?");
        if (!d.confirma(t))
            return false;
        // Reported before and with a ruling: accepting keeps text and date and skips the question
        // about replacing it. Without a ruling the text is still asked for below.
        conserva = conMotivo;
    }
    if (!conserva) {
        bool pedir = true;
        if (conMotivo) {
            const bool reemplaza = d.confirma(quien(*a) + QStringLiteral("\rYa contiene el Resultado del Dictamen.\r\r"
                                                                         "Este será utilizado como el Motivo del "
                                                                         "Reporte.\r\r¿Desea re-emplazarlo?"));
            motivo = a->Motivo;
            // Declining the replacement reuses the existing text without a prompt, though FecDict
            // still becomes today because `conserva` is false.
            pedir = reemplaza;
        }
        if (pedir) {
            QString texto;
            if (!pideMotivo(texto, QStringLiteral("Registrar Motivo"),
                            QStringLiteral("\rSe va a agregar la Alerta del Usuario:\r\r") + a->Cliente +
                                QStringLiteral("\r\ra las Operaciones Inusuales para Reportar."),
                            QStringLiteral("Indique el Motivo por el que se considera Inusual: ")))
                return false;
            motivo = texto;
        }
    }
    edita(dm, noRelevan, [&](db::Dataset &ds) {
        ds.setValue(QStringLiteral("Reportada"), true);
        ds.setValue(QStringLiteral("Reportar"), true);
        // Without this, an alert reported before would stay outside FiltroPorReportar and never
        // reach the next file.
        ds.setNull(QStringLiteral("FecReporte"));
        if (!conserva) {
            ds.setValue(QStringLiteral("Motivo"), motivo.isEmpty() ? QVariant() : QVariant(motivo.toUpper()));
            ds.setValue(QStringLiteral("FecDict"), hoy);
        }
    });
    return true;
}

bool QuitaDeLista(TdmMain &dm, int noRelevan)
{
    const auto a = LeeAlerta(dm, noRelevan);
    if (!a)
        return false;
    // Alerts raised by the system itself cannot be taken off; the notice is shown and nothing is
    // written.
    if (a->Sistema) {
        frmConfirma()->MuestraAviso(QStringLiteral("Aviso de Control Interno"),
                                    QStringLiteral("No es posible Quitar de la lista para Reportar\r\r"
                                                   "Operaciones Inusuales Detectadas directamente por el Sistema,"
                                                   "\r\ro cuando están relacionadas con la Lista de Personas "
                                                   "Bloqueadas."),
                                    QString(), true, false, 16777215, 255, 255);
        return false;
    }
    // Asked only when there is a ruling. The answer decides about the text alone: on a no the
    // alert still leaves the list, with its Motivo kept. Reportar and FecDict are not touched in
    // either case.
    const bool borra =
        !a->Motivo.trimmed().isEmpty() &&
        DialogService::actual().confirma(QStringLiteral("La Alerta que se desea quitar de la lista para Reportar\r"
                                                        "ya contiene el Resultado del Dictamen.\r\r¿Desea borrarlo?"));
    edita(dm, noRelevan, [&](db::Dataset &ds) {
        if (borra)
            ds.setNull(QStringLiteral("Motivo"));
        ds.setValue(QStringLiteral("Reportada"), false);
    });
    return true;
}

QList<int> PorReportar(TdmMain &dm, const QDate &hoy)
{
    db::Dataset ds(dm.dbMain(), esquema::tabla(db::names::Main, tabla()));
    ds.setFilter(FiltroPorReportar(hoy));
    ds.open();
    QList<int> r;
    for (; !ds.eof(); ds.next())
        r << int(ds.integer(QStringLiteral("NoRelevan")));
    return r;
}

// Stops at the first alert that fails and returns its key with the message, so a single bad one
// holds back the whole file. `foco` says which control deals with it; an alert that has vanished
// meanwhile is passed over.
std::optional<std::pair<int, QString>> RevisaAlertas(TdmMain &dm, const QList<int> &alertas, const QDate &hoy,
                                                     Foco &foco)
{
    for (int n : alertas) {
        const auto a = LeeAlerta(dm, n);
        if (!a)
            continue;
        // True from the current month on. With today 10 March 2024, 1 March 2024 is active, while
        // 29 February 2024 and December 2023 are not. It only matters for subtype 1, the
        // accumulated operations, whose month must be over.
        const bool mesActivo =
            a->Fecha.year() > hoy.year() || (a->Fecha.year() == hoy.year() && a->Fecha.month() >= hoy.month());
        if (a->SubTipoRelev == 1 && mesActivo) {
            foco = Foco::Quitar;
            return std::pair{n, operacionDe(*a) +
                                    QStringLiteral("\res por Acumulación y está dentro de un Período Activo.\r\r"
                                                   "No es posible generar el Archivo.\rDeberá esperar al siguiente "
                                                   "Mes.\r\rSi desea generarlo con otras Operaciones de otro Tipo,"
                                                   "\rdeberá quitar la Actual de la lista.")};
        }
        const QString motivo = a->Motivo.trimmed();
        // Set ahead of both text checks because they share it; it goes back to Ninguno once the
        // whole list passes.
        foco = Foco::Motivo;
        if (motivo.isEmpty())
            return std::pair{n, operacionDe(*a) +
                                    QStringLiteral("\rNo tiene registrado el Motivo por el que se considera Inusual."
                                                   "\r\rDebe escribirlo para continuar.")};
        // Counted without the surrounding spaces: 19 characters are refused, 20 pass.
        if (motivo.size() < 20)
            return std::pair{n,
                             operacionDe(*a) + QStringLiteral("\rPresenta un Motivo por el que se considera Inusual\r"
                                                              "muy corto, por lo menos deberá ser de 20 caractéres.\r\r"
                                                              "Debe actualizarlo para continuar.")};
    }
    foco = Foco::Ninguno;
    return std::nullopt;
}

// The month and year only decide whether the early-generation question appears and what it says;
// the alerts come from PorReportar and so include every pending one up to `hoy`. The checks run
// from cheapest refusal to file writing, and each early return tells the window where to go next.
Resultado Genera(TdmMain &dm, int indiceMes, int anio, const QDate &hoy,
                 const std::function<void(const QString &)> &abreCarpeta)
{
    DialogService &d = DialogService::actual();
    const ArchivosUIF::DatosEmpresa empresa = ArchivosUIF::LeeDatosEmpresa(dm);
    const QString mes = ArchivosUIF::Meses().value(indiceMes);
    if (ArchivosUIF::PeriodoActivo(indiceMes, dm.Pref.PeriodoReporteInusuales, anio, hoy) &&
        !d.confirma(QStringLiteral("Es posible que aún se detecten Operaciones Inusuales\ren ") + mes +
                    QStringLiteral(" de ") + QString::number(anio) +
                    QStringLiteral("\r\r¿Está Seguro de que desea generar el Archivo para Remitir?\r\r"
                                   "Esto aplica para Operaciones de 24 horas.\r\r"
                                   "Recuerde que en el caso de Acumulados\rdeberá esperar a que termine el Mes.")))
        return {};
    if (!ArchivosUIF::AceptaRegistro(empresa))
        return {false, Foco::Cerrar};
    const QList<int> nuevas = PorReportar(dm, hoy);
    if (nuevas.isEmpty()) {
        d.mensaje(QStringLiteral("No existen Operaciones sin Reportar en el Período selecionado."),
                  TipoMensaje::Advertencia);
        return {};
    }
    Foco foco = Foco::Ninguno;
    if (const auto rechazo = RevisaAlertas(dm, nuevas, hoy, foco)) {
        d.mensaje(rechazo->second, TipoMensaje::Advertencia);
        return {false, foco, rechazo->first};
    }

    ArchivosUIF::Generacion g;
    g.tipo = ArchivosUIF::TipoReporte::Inusuales;
    g.carpeta = dm.RutaArchTexto;
    g.empresa = empresa;
    g.nombre = ArchivosUIF::NombreArchivo(g.tipo, empresa, hoy);
    g.periodo = hoy.toString(QStringLiteral("yyyyMMdd"));

    // The day's file is named by the day: written again, it keeps the alerts it already held.
    QList<int> numeros;
    // Asked of the folder, not of the table: if the day's file is no longer there, alerts stamped
    // today are not gathered again and only the pending ones go in.
    if (QFileInfo::exists(QDir(g.carpeta).filePath(g.nombre))) {
        dm.dbMain().forEach(
            QStringLiteral("SELECT NoRelevan FROM tRelevan WHERE TipoRelev = 'I' AND "
                           "EliminXAnt = ? AND FecReporte = ? ORDER BY NoRelevan"),
            {false, hoy}, [&](const QSqlQuery &q) { numeros << q.value(0).toInt(); }, tabla());
    }
    // Earlier alerts keep their place and new ones follow: 5 and 8 already in the file plus 12
    // pending gives 5, 8, 12. The test prevents an alert from appearing twice.
    for (int n : nuevas)
        if (!numeros.contains(n))
            numeros << n;
    QList<ArchivosUIF::Fila> filas;
    for (int n : numeros)
        filas << ArchivosUIF::LeeFila(dm, g.tipo, n);

    // Writes through the database it is handed, so the stamp belongs to the generation's own
    // transaction. Being plain SQL it skips edita, which is why the journal is written separately
    // below. Alerts already in the day's file get the same date again.
    const auto sello = [&](const db::Database &bd, const ArchivosUIF::Fila &f) {
        bd.exec(QStringLiteral("UPDATE tRelevan SET FecReporte = ? WHERE NoRelevan = ?"), {hoy, f.NoRelevan}, tabla());
    };
    const ArchivosUIF::Resultado r = ArchivosUIF::Genera(dm, g, filas, sello, nullptr, abreCarpeta);
    // A cancelled generation sends the focus back to the month so the officer can retry; any other
    // failure points to the close button.
    if (r != ArchivosUIF::Resultado::Generado)
        return {false, r == ArchivosUIF::Resultado::Cancelado ? Foco::Mes : Foco::Cerrar};
    // Journaled once the stamps are committed: a rolled-back stamp leaves no journal line.
    db::Dataset ds(dm.dbMain(), esquema::tabla(db::names::Main, tabla()));
    // Only the newly reported alerts are journaled, since the others were stamped earlier the same
    // day. Opening the set afresh makes the journal see the rows with FecReporte filled.
    ds.setFilter(Filter::in(QStringLiteral("NoRelevan"), QVariantList(nuevas.begin(), nuevas.end())));
    ds.open();
    for (; !ds.eof(); ds.next())
        bitacora(dm, ds, int(ds.integer(QStringLiteral("NoRelevan"))));
    return {true};
}

} // namespace RevisionInusuales
