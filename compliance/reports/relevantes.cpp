/*
 * Lists the relevant operations of a period, produces their report file and merges a branch's file
 * into the principal one. The on-screen list and the file select rows by the same conditions,
 * except that the file can leave out certain dollar purchases. Genera checks the period and the
 * company's registration, picks the rows and hands them to ArchivosUIF::Genera. IntegraSucursal
 * repeats the period check, tests the registration itself, locates both files and leaves the merge
 * to Integra, which works on plain paths and reports through its arguments.
 */
#include "compliance/reports/relevantes.h"

#include "common/csv.h"
#include "common/dialogservice.h"
#include "common/inifile.h"
#include "compliance/parametrospld.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/schema/esquema.h"
#include "shell/confirma.h"
#include "shell/mensaje.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace Relevantes {

namespace {

using db::Filter;

const QString kVacio = QStringLiteral("El Archivo de la Sucursal no contiene registros.");

// The lines of a file without their line ends; a last line end opens no further line.
QList<QByteArray> lineas(const QByteArray &bytes)
{
    // "A\r\nB\r\n" splits into "A\r", "B\r" and an empty piece; the last is dropped and the
    // carriage returns are cut, leaving "A" and "B". Empty input also splits into one empty piece,
    // so it gives an empty list. Blank lines in between are kept.
    QList<QByteArray> r = bytes.split('\n');
    if (!r.isEmpty() && r.last().isEmpty())
        r.removeLast();
    for (QByteArray &l : r)
        if (l.endsWith('\r'))
            l.chop(1);
    return r;
}

} // namespace

const QStringList &Periodos()
{
    // Static, so the returned reference stays good for the whole run. The order is that of the
    // calendar.
    static const QStringList p{QStringLiteral("ENERO-MARZO"), QStringLiteral("ABRIL-JUNIO"),
                               QStringLiteral("JULIO-SEPTIEMBRE"), QStringLiteral("OCTUBRE-DICIEMBRE")};
    return p;
}

// FilasArchivo writes these same conditions in its own SQL. Change both together, or the list on
// screen and the file will show different rows.
Filter Filtro(const ArchivosUIF::Periodo &periodo)
{
    return Filter::between(QStringLiteral("Fecha"), periodo.primero, periodo.ultimo) &&
           Filter::eq(QStringLiteral("TipoRelev"), QStringLiteral("R")) &&
           Filter::eq(QStringLiteral("EliminXAnt"), false);
}

std::unique_ptr<db::Dataset> AbreLista(TdmMain &dm, const ArchivosUIF::Periodo &periodo)
{
    using db::ColumnDef;
    using db::FieldType;
    db::QueryDef q;
    // The join skips customer '10000000', so its operations stay in the list with an empty name
    // and address. The COALESCE calls are needed because joining text with NULL in SQL gives NULL,
    // which would blank a name that merely lacks a surname.
    q.sql = QStringLiteral(
        "SELECT r.NoRelevan, r.Fecha, CASE r.Tipo WHEN 'C' THEN 'COMPRA' WHEN 'V' THEN 'VENTA' WHEN 'I' THEN "
        "'ENTRADA' WHEN 'E' THEN 'SALIDA' WHEN 'O' THEN 'ORDEN' ELSE '' END AS TipoTxt, d.Divisa, r.Cantidad, "
        "COALESCE(c.Nombre, '') || CASE WHEN COALESCE(c.ApellidoPaterno, '') <> '' THEN ' ' || c.ApellidoPaterno "
        "ELSE '' END || CASE WHEN COALESCE(c.ApellidoMaterno, '') <> '' THEN ' ' || c.ApellidoMaterno ELSE '' END "
        "AS Cliente, r.Observaciones, r.ClaveEmp, r.ClaveCliente, r.Folio, r.TipoRelev, r.EliminXAnt, "
        "r.NumeroDivisa, d.Simbolo, c.Domicilio, c.NumExt, c.NumInt, c.CP FROM tRelevan r "
        "LEFT JOIN tCliente c ON c.NumEmp = r.NumEmp AND c.ClaveCliente = r.ClaveCliente AND c.ClaveCliente <> "
        "'10000000' LEFT JOIN tDivisas d ON d.NumeroDivisa = r.NumeroDivisa");
    q.keyColumns = {QStringLiteral("NoRelevan")};
    q.columnTypes = {ColumnDef::of(QStringLiteral("NoRelevan"), FieldType::Integer),
                     ColumnDef::of(QStringLiteral("Fecha"), FieldType::Date),
                     ColumnDef::of(QStringLiteral("Cantidad"), FieldType::Double),
                     ColumnDef::of(QStringLiteral("EliminXAnt"), FieldType::Boolean),
                     ColumnDef::of(QStringLiteral("NumeroDivisa"), FieldType::Integer)};
    q.tableForErrors = QStringLiteral("tRelevan");
    // The caller owns the dataset and receives it already open. The extra fields and the filter
    // are set before open().
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), q);
    ArchivosUIF::AgregaCamposArchivo(dm, *ds);
    ds->setFilter(Filtro(periodo));
    ds->open();
    return ds;
}

// Turns the position typed by the user, counted from 1, into a row index counted from 0: with 5
// rows "3" gives 2, while "6" gives a warning and -1. `limpiar` becomes true only when the text is
// not a number, so a number out of range can stay on screen to be corrected.
int Busca(const QString &texto, qint64 filas, bool &limpiar)
{
    limpiar = false;
    const QString t = texto.trimmed();
    // Empty text or an empty list is no mistake: -1 comes back without a message.
    if (t.isEmpty() || filas <= 0)
        return -1;
    bool numero = false;
    const qlonglong posicion = t.toLongLong(&numero);
    if (!numero) {
        DialogService::actual().mensaje(QStringLiteral("Debe escribir un Número"), TipoMensaje::Advertencia);
        limpiar = true;
        return -1;
    }
    // The range is tested on the 64-bit value, before the cast to int below could cut it.
    if (posicion < 1 || posicion > filas) {
        DialogService::actual().mensaje(QStringLiteral("La Operación No.: ") + t + QStringLiteral(" no se encuentra."),
                                        TipoMensaje::Advertencia);
        return -1;
    }
    return int(posicion - 1);
}

// Shows the period whole, dollar purchases included. Genera also uses it to find out whether
// leaving them out is what emptied the file.
QList<int> Lista(TdmMain &dm, const ArchivosUIF::Periodo &periodo)
{
    return FilasArchivo(dm, periodo, false);
}

QList<int> FilasArchivo(TdmMain &dm, const ArchivosUIF::Periodo &periodo, bool sinComprasDolares)
{
    QList<int> r;
    // ORDER BY fixes the order of the records in the file, as Genera reads the rows in the order
    // of this list.
    dm.dbMain().forEach(
        QStringLiteral("SELECT r.NoRelevan, d.Simbolo, r.TipoOperacion FROM tRelevan r LEFT JOIN tDivisas d ON "
                       "d.NumeroDivisa = r.NumeroDivisa WHERE r.Fecha >= ? AND r.Fecha <= ? AND r.TipoRelev = 'R' "
                       "AND r.EliminXAnt = ? ORDER BY r.NoRelevan"),
        {periodo.primero, periodo.ultimo, false},
        [&](const QSqlQuery &q) {
            // A row is skipped only when both the currency and the operation type match. One whose
            // currency is missing from tDivisas has no symbol and therefore stays.
            if (sinComprasDolares && q.value(1).toString() == u"USD" && q.value(2).toString() == u"03")
                return;
            r << q.value(0).toInt();
        },
        QStringLiteral("tRelevan"));
    return r;
}

QString TextoPeriodo(const ArchivosUIF::Periodo &periodo)
{
    // The period is named after its last month: January to March of 2024 gives "202403".
    return periodo.ultimo.toString(QStringLiteral("yyyyMM"));
}

QString TextoInformacion(TdmMain &dm)
{
    bool existe = false;
    const ParametrosPLD::Limites l = ParametrosPLD::LeeLimites(dm, &existe);
    // 5000 and 1000 stand in when no limits have been stored, so the text can be shown before
    // anyone configures them.
    const double relevante = existe ? l.LimRelevant : 5000, inusual = existe ? l.LimConsInu : 1000;
    return QStringLiteral("De acuerdo a la 23ª Disposición, no se está obligado a reportar las operaciones de "
                          "Compra en Efectivo con Dólares iguales o superiores a ") +
           QString::number(relevante, 'f', 0) +
           QStringLiteral(" como Relevantes porque se reportan en las mayores a ") + QString::number(inusual, 'f', 0) +
           u'.';
}

void GrabaSinComprasDolares(TdmMain &dm, bool sinCompras)
{
    // Despite its name the setting holds 1 when the purchases are left out and 0 when they are
    // included. Memory and ini file are updated together, so the choice applies now and in the
    // next session.
    dm.Pref.IncCompDllsRelev = sinCompras ? 1 : 0;
    TIniFile(dm.RutaPravedb)
        .WriteInteger(QStringLiteral("InfoReportes"), QStringLiteral("IncCompDllsRelev"), dm.Pref.IncCompDllsRelev);
}

bool Genera(TdmMain &dm, int indice, int anio, bool sinComprasDolares, const QDate &hoy, bool *focoPeriodo,
            const std::function<void(const QString &)> &abreCarpeta)
{
    DialogService &d = DialogService::actual();
    const int meses = dm.Pref.PeriodoReporteRelevantes;
    // The pointer may be null. It ends up true only if the user declines the empty file or the
    // generation is cancelled; the other refusals leave it false.
    if (focoPeriodo)
        *focoPeriodo = false;
    // Tested first, before anything is read: a period still open could receive more operations
    // after its file was made.
    if (ArchivosUIF::PeriodoActivo(indice, meses, anio, hoy)) {
        d.mensaje(QStringLiteral("El Período seleccionado aun está Activo\ry es probable que todavía se registren "
                                 "mas Operaciones.\r\rSolo es posible generar Archivos de Períodos Anteriores."),
                  TipoMensaje::Advertencia);
        return false;
    }
    const ArchivosUIF::DatosEmpresa empresa = ArchivosUIF::LeeDatosEmpresa(dm);
    if (!ArchivosUIF::AceptaRegistro(empresa))
        return false;
    const ArchivosUIF::Periodo periodo = ArchivosUIF::PeriodoDe(indice, meses, anio);
    const QList<int> numeros = FilasArchivo(dm, periodo, sinComprasDolares);
    if (numeros.isEmpty()) {
        QString t = QStringLiteral("No existen registros en el Período selecionado.\r\r");
        // The second query ignores the exclusion. If it finds rows, the dollar purchases were the
        // only ones in the period, and the message says so.
        if (sinComprasDolares && !Lista(dm, periodo).isEmpty())
            t += QStringLiteral("Probablemente porque no está incluyendo las Compras en Efectivo con Dólares de "
                                "USA.\r\r");
        t += QStringLiteral("El Archivo se generará con un registro en 0.\r\rRecuerde que ya no es necesario "
                            "generar el archivo cuando es en ceros.");
        // Accepting does not end here: generation goes on with an empty list of rows.
        if (!frmConfirma()->MuestraAviso(QStringLiteral("Alerta y Confirmación"), t,
                                         QStringLiteral("¿ Desea continuar ?"), false, true, 16777215, 128, 255)) {
            if (focoPeriodo)
                *focoPeriodo = true;
            return false;
        }
    }
    ArchivosUIF::Generacion g;
    g.tipo = ArchivosUIF::TipoReporte::Relevantes;
    g.carpeta = dm.RutaArchTexto;
    g.empresa = empresa;
    g.nombre = ArchivosUIF::NombreArchivo(g.tipo, empresa, periodo.ultimo);
    g.periodo = TextoPeriodo(periodo);
    g.sinComprasDolares = sinComprasDolares;
    QList<ArchivosUIF::Fila> filas;
    // Reads the rows one by one, keeping the order of `numeros`.
    for (int n : numeros)
        filas << ArchivosUIF::LeeFila(dm, g.tipo, n);
    const ArchivosUIF::Resultado r = ArchivosUIF::Genera(dm, g, filas, {}, nullptr, abreCarpeta);
    // Of the results other than Generado, only a cancellation sends the focus back to the period.
    if (r == ArchivosUIF::Resultado::Cancelado && focoPeriodo)
        *focoPeriodo = true;
    return r == ArchivosUIF::Resultado::Generado;
}

// Returns how many records were appended, or 0 with `error` filled. The principal file is opened
// for writing only after all the checks, so a refusal leaves it as it was. Branch records are not
// compared with those already present, so merging the same branch twice appends it twice.
int Integra(const QString &principal, const QString &sucursal, QString &error, int &total,
            const std::function<void(const QString &)> &avance)
{
    const auto muestra = [&](const QString &texto) {
        if (avance)
            avance(texto);
    };
    total = 0;
    // canonicalFilePath is empty for a file that does not exist. Hence the test on `b` below: two
    // missing files would otherwise look like the same one, and the user would not learn that the
    // branch file was not found.
    const QString a = QFileInfo(principal).canonicalFilePath(), b = QFileInfo(sucursal).canonicalFilePath();
    // Canonical paths: "..", a link or a doubled separator do not make another file.
    if (!b.isEmpty() && a == b) {
        error = QStringLiteral("El Archivo de la Sucursal no puede ser el mismo\rque el Archivo Principal.");
        return 0;
    }
    QFile fs(sucursal);
    if (b.isEmpty() || !fs.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("No se encontró el Archivo de la Sucursal:\r") + sucursal;
        return 0;
    }
    const QString erroneo = QStringLiteral("El Archivo Principal contiene errores\ren los Folios de Registro (campo 3)."
                                           "\r\rNo es posible realizar la operación,\rdeberá volver a generar el "
                                           "Principal o corregirlo.");
    muestra(QStringLiteral("Leyendo el Archivo Principal: ") + QFileInfo(principal).fileName() +
            QStringLiteral("..."));
    QFile fp(principal);
    if (!fp.open(QIODevice::ReadOnly)) {
        error = erroneo;
        return 0;
    }
    const QList<QByteArray> enPrincipal = lineas(fp.readAll());
    fp.close();
    TCsv csv;
    // Fields are separated by semicolons and quotes have no special meaning, so a quote inside a
    // text passes through as it is.
    csv.PonSeparadores(TCsv::SinComillas, ';');
    QByteArray campo;
    bool numero = false;
    if (!enPrincipal.isEmpty() && !enPrincipal.first().isEmpty()) {
        // The folio of the last line is taken as the number of records, which holds while the
        // folios run from 1 without gaps. Index 2 is the "campo 3" of the message, as fields count
        // from 0.
        csv.PonLinea(enPrincipal.last());
        csv.DameCampo(2, campo);
        total = campo.trimmed().toInt(&numero);
    }
    // `numero` is still false when the file was empty or its first line blank, so those cases end
    // here too. `total` is reset because toInt may have left a zero or a negative number in it.
    if (!numero || total < 1) {
        total = 0;
        error = erroneo;
        return 0;
    }
    const QString nombreSucursal = QFileInfo(sucursal).fileName();
    muestra(QStringLiteral("Leyendo el Archivo de Sucursal: ") + nombreSucursal + QStringLiteral("..."));
    const QList<QByteArray> enSucursal = lineas(fs.readAll());
    // A lone "0" in the first line marks a file without operations; appending it would add a false
    // record.
    if (enSucursal.isEmpty() || enSucursal.first().isEmpty() || enSucursal.first() == "0") {
        error = kVacio;
        return 0;
    }
    // Append keeps the existing records; WriteOnly alone would truncate the file.
    if (!fp.open(QIODevice::WriteOnly | QIODevice::Append)) {
        error = erroneo;
        return 0;
    }
    muestra(QStringLiteral("Agregando el Archivo de Sucursal: ") + nombreSucursal + QStringLiteral("..."));
    int agregados = 0;
    for (const QByteArray &l : enSucursal) {
        // After a principal that ends in 000012, the first branch record becomes "000013". Numbers
        // beyond six digits are written whole. This `numero` hides the bool of the same name
        // above.
        const QByteArray numero = QByteArray::number(total + 1).rightJustified(6, '0');
        muestra(QStringLiteral("Agregando el Registro No.: ") + QString::fromLatin1(numero) + QStringLiteral("..."));
        csv.PonLinea(l);
        // Only the folio is replaced; the branch numbered its records from its own start, and here
        // they have to follow the principal's.
        csv.PonCampo(2, numero);
        fp.write(csv.DameLinea() + "\r\n");
        // Flushed record by record, so a merge interrupted halfway leaves in the file the records
        // already announced.
        fp.flush();
        ++total;
        ++agregados;
    }
    return agregados;
}

// Returns the number of records added, and 0 when a check refuses, the user cancels or the merge
// fails.
int IntegraSucursal(TdmMain &dm, int indice, int anio, const QDate &hoy)
{
    DialogService &d = DialogService::actual();
    if (ArchivosUIF::PeriodoActivo(indice, dm.Pref.PeriodoReporteRelevantes, anio, hoy)) {
        d.mensaje(QStringLiteral("El Período seleccionado aun está Activo\ry es probable que todavía se registren "
                                 "mas Operaciones.\r\rSolo es posible realizar esta función en Períodos "
                                 "Anteriores."),
                  TipoMensaje::Advertencia);
        return 0;
    }
    const ArchivosUIF::DatosEmpresa empresa = ArchivosUIF::LeeDatosEmpresa(dm);
    // This value means that the company has no key registered. The file name is built from the
    // company data, so without a key there is no proper name to look for.
    if (empresa.Registro == u"XXXXX") {
        d.mensaje(QStringLiteral("No ha registrado la Clave del Centro Cambiario\rasignada por el Organo Supervisor."
                                 "\r\rDicha Clave se debe capturar en la ventana\rde los datos de la Empresa.\r\r"
                                 "No es posible realizar la función de Integración de Archivos."),
                  TipoMensaje::Advertencia);
        return 0;
    }
    const ArchivosUIF::Periodo periodo = ArchivosUIF::PeriodoDe(indice, dm.Pref.PeriodoReporteRelevantes, anio);
    // Principal and branch files bear the same name and differ only in their folder, so the dialog
    // offers that name alone.
    const QString nombre = ArchivosUIF::NombreArchivo(ArchivosUIF::TipoReporte::Relevantes, empresa, periodo.ultimo);
    const QString elegido =
        d.eligeArchivo(QStringLiteral("Archivo de la Sucursal"), nombre + u'|' + nombre, dm.RutaArchTexto);
    if (elegido.isEmpty())
        return 0;
    // Only the folder of the chosen file counts; the expected name is put back, so picking another
    // file there still merges the one for this period.
    const QString sucursal = QDir(QFileInfo(elegido).absolutePath()).filePath(nombre);
    QString error;
    int total = 0;
    // The progress window goes however the merge ends.
    TfrmMensaje *progreso = frmMensaje();
    // The first message opens the window and later ones only change its text.
    const auto avance = [progreso](const QString &texto) {
        if (progreso->isVisible())
            progreso->PonMensaje(texto);
        else
            progreso->MuestraMensaje(texto);
    };
    const int agregados = Integra(QDir(dm.RutaArchTexto).filePath(nombre), sucursal, error, total, avance);
    progreso->hide();
    // Zero always comes with a text in `error`, because a branch file that passes the checks has
    // at least one line to append.
    if (agregados == 0) {
        d.mensaje(error, TipoMensaje::Advertencia);
        return 0;
    }
    d.mensaje(QStringLiteral("Se agregaron ") + QString::number(agregados) +
                  QStringLiteral(" operaciones.\r\rEl Archivo Principal quedó con un total de ") +
                  QString::number(total) + QStringLiteral(" registros."),
              TipoMensaje::Informacion);
    return agregados;
}

} // namespace Relevantes
