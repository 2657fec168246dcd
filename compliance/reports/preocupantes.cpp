/*
 * Keeps the tRelevan rows of type P: it adds, edits, deletes and lists them, and produces a
 * month's report file from them. Registra and Actualiza first pass the employee through
 * ValidaPersona, which wants seven personal data filled in and otherwise warns and opens the
 * personnel window. Genera takes the rows that Filtro selects, hands them to ArchivosUIF with a
 * step that stamps FecReporte, and logs them once the file is made. Apart from the database behind
 * dm, the functions share one replaceable callback that opens the personnel window.
 */
#include "compliance/reports/preocupantes.h"

#include "common/dialogservice.h"
#include "compliance/lists/relevan.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/schema/esquema.h"
#include "shell/personal.h"

#include <QSqlQuery>

namespace Preocupantes {

namespace {

using db::Filter;

// Empty by default, in which case abrePersonal opens TfrmPersonal. PonAbrePersonal replaces that
// window, and passing it an empty function restores it.
std::function<void(const QString &)> g_abrePersonal;

const QString &tabla()
{
    static const QString t = QStringLiteral("tRelevan");
    return t;
}

const QString kAgregar = QStringLiteral("ventana de Personal para poder agregar la Operación.");
const QString kActualizar = QStringLiteral("Deberá actualizar la Información poder agregar la Operación.");

void abrePersonal(const QString &claveEmp)
{
    if (g_abrePersonal)
        g_abrePersonal(claveEmp);
    else
        TfrmPersonal::MuestraPersonal(claveEmp);
}

std::unique_ptr<db::Dataset> fila(TdmMain &dm, int noRelevan)
{
    // A number with no row leaves the dataset at eof, which each caller tests before it edits,
    // logs or removes.
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(db::names::Main, tabla()));
    ds->setFilter(Filter::eq(QStringLiteral("NoRelevan"), noRelevan));
    ds->open();
    return ds;
}

} // namespace

Filter Filtro(const ArchivosUIF::Periodo &mes)
{
    // TipoRelev must agree with the P that Registra writes, or new rows would be missing from the
    // list. Rows with EliminXAnt set stay out of the report too, since Genera uses this filter
    // through Lista.
    return Filter::between(QStringLiteral("Fecha"), mes.primero, mes.ultimo) &&
           Filter::eq(QStringLiteral("TipoRelev"), QStringLiteral("P")) &&
           Filter::eq(QStringLiteral("EliminXAnt"), false);
}

QList<int> Lista(TdmMain &dm, const ArchivosUIF::Periodo &mes)
{
    db::Dataset ds(dm.dbMain(), esquema::tabla(db::names::Main, tabla()));
    ds.setFilter(Filtro(mes));
    ds.open();
    QList<int> r;
    for (; !ds.eof(); ds.next())
        r << int(ds.integer(QStringLiteral("NoRelevan")));
    return r;
}

QString Status(bool vacia, bool insertando, bool reportada)
{
    // Tested before vacia, so that the first row being added to an empty list still shows NUEVA.
    if (insertando)
        return QStringLiteral("NUEVA");
    if (vacia)
        return {};
    return reportada ? QStringLiteral("REPORTADA") : QStringLiteral("AGREGADA");
}

std::optional<QString> FaltaDato(TdmMain &dm, const QString &claveEmp)
{
    // Starts as seven empty texts, so an employee with no row in tEmps is reported as lacking the
    // first one, Apellido Paterno. The SELECT's column order must match mensajes, as one index
    // serves both.
    QStringList v(7);
    dm.dbMain().forEach(
        QStringLiteral("SELECT ApellidoPaterno, ApellidoMaterno, Domicilio, Colonia, CP, Tel, FecNac "
                       "FROM tEmps WHERE ClaveEmp = ?"),
        {claveEmp},
        [&](const QSqlQuery &q) {
            for (int i = 0; i < 7; ++i)
                v[i] = q.value(i).toString().trimmed();
        },
        QStringLiteral("tEmps"));
    const QString mensajes[] = {
        QStringLiteral("La Persona Seleccionada no tiene registrado el Apellido Paterno,\rsi esta dado de alta con el "
                       "Nombre Completo,\rpor favor cambie la información y separe el Nombre\ry los Apellidos para "
                       "poder agregar la Operación."),
        QStringLiteral("La Persona Seleccionada no tiene registrado el Apellido Materno\rsi esta dado de alta con el "
                       "Nombre Completo,\rpor favor cambié la información y separe el Nombre\ry los Apellidos para "
                       "poder agregar la Operación."),
        QStringLiteral("La Persona Seleccionada no tiene registrada\rla Calle y Número de su Domicilio.\r\r") +
            kActualizar,
        QStringLiteral("La Persona Seleccionada no tiene registrada\rla Colonia de su Domicilio.\rSi no la contiene "
                       "por favor indiquelo en la\r") +
            kAgregar,
        QStringLiteral("La Persona Seleccionada no tiene registrado\rel Código Postal de su Domicilio.\rSi no la "
                       "contiene por favor indiquelo en la\r") +
            kAgregar,
        QStringLiteral("La Persona Seleccionada no tiene registrado\rel Teléfono donde se pueda localizar.\r\r") +
            kActualizar,
        QStringLiteral("La Persona Seleccionada no tiene registrada\rsu Fecha de Nacimiento.\r\r") + kActualizar,
    };
    for (int i = 0; i < 7; ++i)
        if (v[i].isEmpty())
            return mensajes[i];
    return std::nullopt;
}

bool ValidaPersona(TdmMain &dm, const QString &claveEmp)
{
    const auto falta = FaltaDato(dm, claveEmp);
    if (!falta)
        return true;
    DialogService::actual().mensaje(*falta, TipoMensaje::Advertencia);
    // The data are not checked again after this window, so the result is false even if they were
    // completed there; the caller has to start the operation anew.
    abrePersonal(claveEmp);
    return false;
}

void PonAbrePersonal(std::function<void(const QString &)> abre)
{
    g_abrePersonal = std::move(abre);
}

std::optional<int> Registra(TdmMain &dm, const QString &claveEmp, const QString &motivo, const QDate &hoy)
{
    if (!ValidaPersona(dm, claveEmp))
        return std::nullopt;
    Relevan::TRCT_Relevan r = Relevan::SinOperacion(dm, dm.Pref.TipoOpPreoc);
    // These assignments override what SinOperacion filled in, so they must follow it. ClaveCliente
    // is blanked because the row concerns an employee, not a customer.
    r.ClaveEmp = claveEmp;
    r.ClaveCliente.clear();
    r.Observaciones = motivo;
    r.TipoRelev = QStringLiteral("P");
    r.SubTipoRelev = 0;
    r.FechaDetec = hoy;
    r.Bitacora = true;
    return Relevan::InsertaRelevan(dm, r);
}

bool Actualiza(TdmMain &dm, int noRelevan, const QString &claveEmp, const QString &motivo, const QDate &fechaDetec)
{
    if (!ValidaPersona(dm, claveEmp))
        return false;
    auto ds = fila(dm, noRelevan);
    if (ds->eof())
        return false;
    ds->edit();
    ds->setValue(QStringLiteral("ClaveEmp"), claveEmp);
    // An empty reason is stored as NULL, not as an empty text.
    ds->setValue(QStringLiteral("Observaciones"), motivo.isEmpty() ? QVariant() : QVariant(motivo));
    ds->setValue(QStringLiteral("FechaDetec"), fechaDetec);
    ds->post();
    dm.GrabaBitacora(*ds, 0, dm.ClaveEmpActual);
    return true;
}

void Borra(TdmMain &dm, int noRelevan)
{
    auto ds = fila(dm, noRelevan);
    if (ds->eof())
        return;
    // Logged before the removal, while the dataset still stands on the row; Actualiza does the
    // reverse and logs after the post, with the new values in place.
    dm.GrabaBitacora(*ds, 1, dm.ClaveEmpActual);
    ds->remove();
}

bool Genera(TdmMain &dm, int indiceMes, int anio, const QDate &hoy,
            const std::function<void(const QString &)> &abreCarpeta)
{
    DialogService &d = DialogService::actual();
    const QString mes = ArchivosUIF::Meses().value(indiceMes);
    // The question appears only while PeriodoActivo holds; answering no stops before the rows are
    // read or the file is made.
    if (ArchivosUIF::PeriodoActivo(indiceMes, dm.Pref.PeriodoReporteInusuales, anio, hoy) &&
        !d.confirma(QStringLiteral("Es posible que aún se detecten Operaciones Preocupantes\ren ") + mes +
                    QStringLiteral(" de ") + QString::number(anio) +
                    QStringLiteral("\r\r¿Está Seguro de que desea generar el Archivo para Remitir?")))
        return false;
    const ArchivosUIF::DatosEmpresa empresa = ArchivosUIF::LeeDatosEmpresa(dm);
    if (!ArchivosUIF::AceptaRegistro(empresa))
        return false;
    const ArchivosUIF::Periodo periodo = ArchivosUIF::PeriodoDe(indiceMes, 1, anio);
    const QList<int> numeros = Lista(dm, periodo);
    if (numeros.isEmpty()) {
        d.mensaje(QStringLiteral("No existen registros en el Período selecionado."), TipoMensaje::Advertencia);
        return false;
    }
    ArchivosUIF::Generacion g;
    g.tipo = ArchivosUIF::TipoReporte::Preocupantes;
    g.carpeta = dm.RutaArchTexto;
    g.empresa = empresa;
    // The name is built from the last day of the reported period, while g.periodo carries the day
    // of the run: 5 March 2024 gives 20240305.
    g.nombre = ArchivosUIF::NombreArchivo(g.tipo, empresa, periodo.ultimo);
    g.periodo = hoy.toString(QStringLiteral("yyyyMMdd"));
    QList<ArchivosUIF::Fila> filas;
    for (int n : numeros)
        filas << ArchivosUIF::LeeFila(dm, g.tipo, n);
    // Throwing is how this step refuses a row, since it returns nothing; by then ValidaPersona has
    // already shown the warning and opened the personnel window. The check comes before the
    // UPDATE, so a refused row is not stamped here.
    const auto sello = [&](const db::Database &bd, const ArchivosUIF::Fila &f) {
        // The employee's data may have changed since the row was saved.
        if (!ValidaPersona(dm, f.ClaveEmp))
            throw ArchivosUIF::SelloRechazado("datos del empleado incompletos");
        bd.exec(QStringLiteral("UPDATE tRelevan SET FecReporte = ? WHERE NoRelevan = ?"), {hoy, f.NoRelevan}, tabla());
    };
    if (ArchivosUIF::Genera(dm, g, filas, sello, nullptr, abreCarpeta) != ArchivosUIF::Resultado::Generado)
        return false;
    // Reached only when the result is Generado. Each row is fetched afresh so that the log gets
    // its stored state and not the copy read before the stamp; a row no longer there is skipped.
    for (int n : numeros) {
        auto ds = fila(dm, n);
        if (!ds->eof())
            dm.GrabaBitacora(*ds, 0, dm.ClaveEmpActual);
    }
    return true;
}

} // namespace Preocupantes
