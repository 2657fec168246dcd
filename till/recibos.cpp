/*
 * Prints the receipt of an operation and other documents, on this computer's form for them.
 * ImprimeRecibo reads the operation in one SELECT, loads the form, takes the form's printer and
 * then goes one of two ways: text lines through PortWriter, or a report template run by ejecuta.
 * ImprimeComprobante takes rows and values its caller made, and shares the form, the copy loop and
 * the template run. ImprimeRecibo gives 0 when the operation is not found, 1 when the copies are
 * done and 3 when one fails. The printer and the hourglass are held by guard objects, so an early
 * return or an exception puts both back. The functions reloj, alEsperar, iniciaCajon and
 * ejecutaPlantilla, when set, take the place of the clock, the wait, the drawer's start and the
 * report engine.
 */
#include "till/recibos.h"

#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "platform/procesos.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/portwriter.h"
#include "till/recibotexto.h"

#include <QCursor>
#include <QDebug>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QTimer>
#include <variant>

namespace {

// ---- the operation record, its fields listed once: the statement that reads them and the
// rows a template gets are both made from this table.

using Miembro = std::variant<QString RCR_DatosMovto::*, int RCR_DatosMovto::*, double RCR_DatosMovto::*,
                             bool RCR_DatosMovto::*, QDate RCR_DatosMovto::*, QTime RCR_DatosMovto::*>;

// One field in its three forms: the name a template knows it by, the SQL that reads it and the
// member that holds it. Keeping them in one row stops the statement and the template's row from
// drifting apart.
struct CampoRecibo
{
    const char *nombre;
    const char *expresion; // over m (the row), e (company), c (customer), t, d and the cities
    // The type of the member picks the conversion in asigna, so it has to suit what the expression
    // returns.
    Miembro miembro;
};

using R = RCR_DatosMovto;
// The order here is the order of the columns in the SELECT, and LeeOperacion reads them back by
// position. A new field needs one row here, with an expression over an alias that LeeOperacion
// already joins. Changing the first text renames the field for the templates.
const CampoRecibo kCampos[] = {
    {"Folio", "m.Folio", &R::Folio},
    {"Tipo", "m.Tipo", &R::Tipo},
    {"Empresa", "e.Empresa", &R::Empresa},
    {"NomComercial", "e.NomComercial", &R::NomComercial},
    {"Direccion1", "e.Direccion1", &R::Direccion1},
    {"NumExt", "e.NumExt", &R::NumExt},
    {"NumInt", "e.NumInt", &R::NumInt},
    {"Direccion2", "e.Direccion2", &R::Direccion2},
    {"Ciudad", "ce.Ciudad", &R::Ciudad},
    {"Estado", "ee.Estado", &R::Estado},
    {"Pais", "pe.Pais", &R::Pais},
    {"CPEmp", "e.CodigoPostal", &R::CPEmp},
    {"RFC", "e.RFC", &R::RFC},
    {"Tel", "e.Tel", &R::Tel},
    {"RegistroCC", "e.RegistroCC", &R::RegistroCC},
    {"FecRegistro", "e.FechaRegistro", &R::FecRegistro},
    {"Fecha", "m.Fecha", &R::Fecha},
    {"Hora", "m.Hora", &R::Hora},
    {"ClaveCliente", "m.ClaveCliente", &R::ClaveCliente},
    {"Nombre", "c.Nombre", &R::Nombre},
    {"ApellidoPaterno", "c.ApellidoPaterno", &R::ApellidoPaterno},
    {"ApellidoMaterno", "c.ApellidoMaterno", &R::ApellidoMaterno},
    {"RFCClte", "c.RFC", &R::RFCClte},
    {"DomClte", "c.Domicilio", &R::DomClte},
    {"ColClte", "c.Colonia", &R::ColClte},
    {"CdClte", "cc.Ciudad", &R::CdClte},
    {"EsClte", "ec.Estado", &R::EsClte},
    {"PsClte", "pc.Pais", &R::PsClte},
    {"TipoDesc", "t.Descripcion", &R::TipoDesc},
    {"NumeroDivisa", "m.NumeroDivisa", &R::NumeroDivisa},
    {"Divisa", "d.Divisa", &R::Divisa},
    {"DivDescCorta", "d.DescCorta", &R::DivDescCorta},
    {"Simbolo", "d.Simbolo", &R::Simbolo},
    {"Bancos", "d.Bancos", &R::Bancos},
    {"Cantidad", "m.Cantidad", &R::Cantidad},
    {"Cotizacion", "m.Cotizacion", &R::Cotizacion},
    {"ImporteCaptura", "m.ImporteCaptura", &R::ImporteCaptura},
    {"Recibido", "m.Recibido", &R::Recibido},
    {"Observaciones", "m.Observaciones", &R::Observaciones},
    {"ClaveEmp", "m.ClaveEmp", &R::ClaveEmp},
    {"Cancelado", "m.Cancelado", &R::Cancelado},
    {"NumeroCheque", "m.NumeroCheque", &R::NumeroCheque},
    {"PersonaMoral", "c.PersonaMoral", &R::PersonaMoral},
    {"ClteRel", "m.ClteRel", &R::ClteRel},
    {"DomSuc1", "e.DomSuc1", &R::DomSuc1},
    {"DomSuc2", "e.DomSuc2", &R::DomSuc2},
    {"CdSuc", "cs.Ciudad", &R::CdSuc},
    {"EsSuc", "es.Estado", &R::EsSuc},
    {"PaSuc", "ps.Pais", &R::PaSuc},
    {"CodPostSuc", "e.CodPostSuc", &R::CodPostSuc},
    {"NExtSuc", "e.NExtSuc", &R::NExtSuc},
    {"NIntSuc", "e.NIntSuc", &R::NIntSuc},
    {"CantComis", "m.CantComis", &R::CantComis},
};

// A city of the catalogue with its state and country, joined under the aliases given.
QString ciudadDe(const QString &clave, const QString &ciudad, const QString &estado, const QString &pais)
{
    // The joins hang from one another: city, then its state, then its country. With
    // "e.ClaveCiudad", "ce", "ee", "pe" the first one reads tCiudad ce ON ce.ClaveCiudad =
    // e.ClaveCiudad. They are LEFT joins, so an unknown city leaves the three names null and keeps
    // the operation. Calls within the same statement need different aliases.
    return QStringLiteral(" LEFT JOIN tCiudad %2 ON %2.ClaveCiudad = %1 LEFT JOIN tEstados %3 ON %3.ClaveEstado = "
                          "%2.ClaveEstado LEFT JOIN tPaises %4 ON %4.ClavePais = %3.ClavePais")
        .arg(clave, ciudad, estado, pais);
}

// Converts a database value to the type of the member it goes into. A null, as the LEFT joins give
// for a customer that is not there, becomes an empty text, 0 or false.
void asigna(RCR_DatosMovto &r, const Miembro &miembro, const QVariant &valor)
{
    std::visit(
        [&](auto puntero) {
            using T = std::remove_reference_t<decltype(r.*puntero)>;
            // Only the branch for the member's own type is compiled, which is what lets one lambda
            // assign six types. The last else takes QTime; a type added to Miembro needs its own
            // branch before it.
            if constexpr (std::is_same_v<T, QString>)
                r.*puntero = valor.toString();
            else if constexpr (std::is_same_v<T, int>)
                r.*puntero = valor.toInt();
            else if constexpr (std::is_same_v<T, double>)
                r.*puntero = valor.toDouble();
            else if constexpr (std::is_same_v<T, bool>)
                r.*puntero = valor.toLongLong() != 0;
            else if constexpr (std::is_same_v<T, QDate>)
                r.*puntero = db::fromStorage(db::FieldType::Date, valor).toDate();
            else
                r.*puntero = db::fromStorage(db::FieldType::Time, valor).toTime();
        },
        miembro);
}

// The way back from asigna: the value keeps its Qt type, so a template gets a number or a date and
// not its text.
QVariant valorDe(const RCR_DatosMovto &r, const Miembro &miembro)
{
    return std::visit([&](auto puntero) { return QVariant::fromValue(r.*puntero); }, miembro);
}

// The job's printer taken for the receipt, put back however it ends.
class ImpresoraDelRecibo
{
public:
    explicit ImpresoraDelRecibo(TdmMain &dm) : m_dm(dm) {}
    // Restores only when toma reported a change; otherwise there is nothing of ours to undo.
    ~ImpresoraDelRecibo()
    {
        if (m_cambiada)
            m_dm.RestauraImpresoraPredeterminada();
    }
    // Call it once per object: the flag keeps only the last answer, so a second call returning
    // false would cancel the restore owed to the first.
    void toma(const QString &impresora) { m_cambiada = m_dm.PonImpresoraPredeterminada(impresora); }

private:
    TdmMain &m_dm;
    bool m_cambiada = false;
};

} // namespace

// The hourglass while the receipt is worked out, back to normal however it ends.
class ImpresoraRecibos::CursorEspera
{
public:
    CursorEspera()
    {
        // A program without a GUI application has no cursor to change; m_puesto then stays false
        // and restaura does nothing.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_puesto = true;
        }
    }
    ~CursorEspera() { restaura(); }
    // A copy would carry the flag too, and the same hourglass would be taken off twice.
    CursorEspera(const CursorEspera &) = delete;
    CursorEspera &operator=(const CursorEspera &) = delete;
    // Qt stacks override cursors, so each one set needs exactly one restore. The exchange clears
    // the flag as it reads it, which lets callers restore early and the destructor run afterwards
    // without taking off somebody else's cursor.
    void restaura()
    {
        if (std::exchange(m_puesto, false))
            QGuiApplication::restoreOverrideCursor();
    }
    // The printing problem, with the normal cursor.
    void avisaFalla(bool nuevaOperacion)
    {
        // Before the box, because it waits for the cashier and an hourglass over it would look
        // like work still going on.
        restaura();
        DialogService::actual().mensaje(DataMain::TextoFallaImpresion(nuevaOperacion), TipoMensaje::Advertencia);
    }

private:
    bool m_puesto = false;
};

// This computer's form for the kind of receipt.
struct ImpresoraRecibos::Formulario
{
    // These values hold when tRecibos has no row for the receipt: one copy of the 100 template on
    // the printer already in use.
    QString plantilla = QStringLiteral("RECIB100.RPT");
    int veces = 1;
    // Empty means no change of printer.
    QString impresora;
    // "102" sends the receipt down the text route; other values go to a template.
    QString medida = QStringLiteral("100");
};

ImpresoraRecibos::ImpresoraRecibos()
{
    // ahora counts from here, so the timer has to run before the first pause.
    m_cronometro.start();
}

// Gives nothing when no row matches. An empty claveEmp leaves that condition out, so the operation
// is found whoever made it.
std::optional<RCR_DatosMovto> ImpresoraRecibos::LeeOperacion(TdmMain &dm, bool tablaActiva, int empresa,
                                                             const QString &tipo, int folio, const QString &claveEmp)
{
    QStringList columnas;
    for (const CampoRecibo &c : kCampos)
        columnas << QString::fromLatin1(c.expresion);
    // The table name is one of two fixed texts and can be joined into the statement; what comes
    // from the caller is bound as parameters.
    const QString tabla = tablaActiva ? QStringLiteral("tMovtos") : QStringLiteral("tTempMovtos");
    // Everything around the operation is a LEFT JOIN: a missing company, customer or currency row
    // leaves fields empty but does not hide the operation. The customer is matched by company as
    // well as key.
    QString sql =
        QStringLiteral("SELECT ") + columnas.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + tabla +
        QStringLiteral(" m LEFT JOIN tEmpresa e ON e.NumEmp = m.NumEmp") +
        ciudadDe(QStringLiteral("e.ClaveCiudad"), QStringLiteral("ce"), QStringLiteral("ee"), QStringLiteral("pe")) +
        ciudadDe(QStringLiteral("e.CveCiudSuc"), QStringLiteral("cs"), QStringLiteral("es"), QStringLiteral("ps")) +
        QStringLiteral(" LEFT JOIN tCliente c ON c.NumEmp = m.NumEmp AND c.ClaveCliente = m.ClaveCliente") +
        ciudadDe(QStringLiteral("c.ClaveCiudad"), QStringLiteral("cc"), QStringLiteral("ec"), QStringLiteral("pc")) +
        QStringLiteral(" LEFT JOIN tTipos t ON t.Tipo = m.Tipo LEFT JOIN tDivisas d ON d.NumeroDivisa = "
                       "m.NumeroDivisa WHERE m.NumEmp = ? AND m.Tipo = ? AND m.Folio = ?");
    // Same order as the question marks; the optional claveEmp comes last in both.
    QVariantList valores{empresa, tipo, folio};
    if (!claveEmp.isEmpty()) {
        sql += QStringLiteral(" AND m.ClaveEmp = ?");
        valores << claveEmp;
    }
    // The work table may hold an operation more than once: the first copy.
    if (!tablaActiva)
        sql += QStringLiteral(" ORDER BY m.IdRenglon");
    std::optional<RCR_DatosMovto> datos;
    dm.dbMain().forEach(
        sql, valores,
        [&](const QSqlQuery &q) {
            // Only the first row counts, which together with the ORDER BY picks the copy with the
            // lowest IdRenglon.
            if (datos)
                return;
            datos.emplace();
            // Steps along with kCampos, the same table the column list was made from.
            int i = 0;
            for (const CampoRecibo &c : kCampos)
                asigna(*datos, c.miembro, q.value(i++));
        },
        tabla);
    return datos;
}

// Makes the row a template reads, keyed by the names in kCampos.
QVariantMap ImpresoraRecibos::Campos(const RCR_DatosMovto &datos)
{
    QVariantMap campos;
    for (const CampoRecibo &c : kCampos)
        campos.insert(QString::fromLatin1(c.nombre), valorDe(datos, c.miembro));
    return campos;
}

// Reduces the setting to one of two known programs, or to nothing. ".\dravemo.EXE" loses the
// prefix, then the extension, and comes back as "Dravemo", in the spelling of the list.
// "C:\Caja\Dravemo.exe" keeps its folder, matches neither name and gives an empty text.
QString ImpresoraRecibos::ProgramaCajon(const QString &openBoxPrg)
{
    QString nombre = openBoxPrg.trimmed();
    // The stored form of a program of the program folder: "Dravemo.exe", ".\Dravemo.exe".
    if (nombre.startsWith(QLatin1String(".\\")) || nombre.startsWith(QLatin1String("./")))
        nombre.remove(0, 2);
    else if (nombre.startsWith(u'\\') || nombre.startsWith(u'/'))
        nombre.remove(0, 1);
    if (nombre.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        nombre.chop(4);
    for (const QString &programa : {QStringLiteral("Dravemo"), QStringLiteral("Palvera")})
        if (nombre.compare(programa, Qt::CaseInsensitive) == 0)
            return programa;
    return {};
}

// Milliseconds. Only differences between two readings are used, so a replacement clock may start
// anywhere.
qint64 ImpresoraRecibos::ahora() const
{
    return reloj ? reloj() : m_cronometro.elapsed();
}

// Waits until more than `segundos` have passed since `desde`, not since the call, so time already
// spent printing counts. With 2 seconds, a copy that took 1.5 waits about half a second more, and
// one that took 3 does not wait. Zero or a negative number means no pause.
void ImpresoraRecibos::pausa(qint64 desde, int segundos)
{
    if (segundos <= 0)
        return;
    // Widened before multiplying, so a large setting cannot overflow an int.
    const qint64 limite = static_cast<qint64>(segundos) * 1000;
    while (ahora() - desde <= limite) {
        // A clock given in reloj has to move on while this runs, by alEsperar or by itself, or the
        // loop does not end.
        if (alEsperar) {
            alEsperar();
        } else {
            // Waits in slices of 50 ms inside an event loop, so the windows keep repainting. It
            // also means that clicks and timers can be handled in the middle of a pause.
            QEventLoop ciclo;
            QTimer::singleShot(50, &ciclo, &QEventLoop::quit);
            ciclo.exec();
        }
    }
}

// A setting that names neither program is only logged: the drawer must not turn a finished sale
// into an error for the cashier.
void ImpresoraRecibos::abreCajon(const QString &openBoxPrg)
{
    const QString programa = ProgramaCajon(openBoxPrg);
    if (programa.isEmpty()) {
        qWarning().noquote() << "OpenBoxPrg" << openBoxPrg
                             << "no es Dravemo ni Palvera: no se inicia (el recibo quedó impreso)";
        return;
    }
    if (iniciaCajon) {
        iniciaCajon(programa);
        return;
    }
    // Nobody waits for it and nobody is told when it does not start; the start logs why.
    Procesos::iniciaSinEsperar(programa, {}, Procesos::Origen::CarpetaPrograma);
}

// mostrarNoEncontrado only decides whether the missing folio is announced; the result is 0 either
// way.
int ImpresoraRecibos::ImprimeRecibo(TdmMain &dm, int folio, const QString &tipo, const QString &claveEmp,
                                    bool nuevaOperacion, bool tablaActiva, bool mostrarNoEncontrado)
{
    CursorEspera cursor;
    const std::optional<RCR_DatosMovto> datos = LeeOperacion(dm, tablaActiva, dm.EmpresaActiva, tipo, folio, claveEmp);
    QCoreApplication::processEvents();
    if (!datos) {
        cursor.restaura();
        if (mostrarNoEncontrado)
            DialogService::actual().mensaje(QStringLiteral("No se encontró el Folio: ") + QString::number(folio) +
                                                QStringLiteral(",\rno es posible continuar con la Impresión."),
                                            TipoMensaje::Advertencia);
        QCoreApplication::processEvents();
        return 0;
    }

    Formulario f;
    // Type "C" uses form 1 and the other types form 2. The answer is not needed, since f keeps its
    // defaults when there is no row.
    leeFormulario(dm, tipo == u"C" ? 1 : 2, f);

    const bool texto = f.medida == u"102";
    QString puerto;
    bool conservaImpresora = false;
    if (texto) {
        dm.DamePuertoImpresora(f.impresora, puerto);
        // Written straight to the port: the job's printer does not matter.
        conservaImpresora = dm.Pref.PrintDirect == 1 && PortWriter::esPuertoDirecto(puerto);
    }
    const QString cantLetra = dm.DameCantidadEnLetra(datos->ImporteCaptura);
    // Declared here so that it lives through all the copies; the printer goes back when this
    // method returns or throws.
    ImpresoraDelRecibo impresora(dm);
    // Has to come before the copies, because both routes read dm.ImpresoraActual when they print.
    if (!f.impresora.isEmpty() && !conservaImpresora)
        impresora.toma(f.impresora);

    const int resultado = texto ? copiasTexto(dm, cursor, f, puerto, cantLetra, *datos, nuevaOperacion)
                                : copiasPlantilla(dm, cursor, f, cantLetra, *datos, nuevaOperacion);
    cursor.restaura();
    QCoreApplication::processEvents();
    return resultado;
}

// Stops at the first copy that fails, warns once and returns 3; the copies already out stay
// printed.
int ImpresoraRecibos::copiasTexto(TdmMain &dm, CursorEspera &cursor, const Formulario &f, const QString &puerto,
                                  const QString &cantLetra, const RCR_DatosMovto &datos, bool nuevaOperacion)
{
    for (int copia = 0; copia < f.veces; ++copia) {
        const qint64 inicio = ahora();
        bool escrito = false;
        try {
            // Failure comes in two ways: false when the port or printer did not open, PortError
            // when closing it failed. Both end in the same warning below.
            escrito = ImprimeReciboTexto(dm, puerto, cantLetra, datos);
        } catch (const PortError &e) {
            // The operation is saved: the cashier is told to print it again, the till goes on.
            qWarning().noquote() << "Recibo" << datos.Tipo << datos.Folio << "al puerto" << puerto << ":"
                                 << e.mensaje();
        }
        if (!escrito) {
            cursor.avisaFalla(nuevaOperacion);
            return 3;
        }
        // After the copy is written, and not on a reprint, where no money changes hands.
        if (nuevaOperacion && !dm.Pref.OpenBoxPrg.isEmpty())
            abreCajon(dm.Pref.OpenBoxPrg);
        // Measured from the start of the copy, so a slow printer shortens the wait.
        if (f.veces > 1)
            pausa(inicio, dm.Pref.PausaPrn);
    }
    return 1;
}

int ImpresoraRecibos::copiasPlantilla(TdmMain &dm, CursorEspera &cursor, const Formulario &f, const QString &cantLetra,
                                      const RCR_DatosMovto &datos, bool nuevaOperacion)
{
    // Lets a just-saved operation reach the database every till reads.
    if (nuevaOperacion)
        pausa(ahora(), dm.Pref.PausaShowRpt);

    // Named values of the layout, never text pasted into a formula: a legend with an
    // apostrophe prints as it is.
    Corrida corrida;
    corrida.plantilla = f.plantilla;
    corrida.titulo = QStringLiteral("Recibo");
    // Read after ImprimeRecibo has changed the printer, so it is the form's own one when it has
    // one.
    corrida.impresora = dm.ImpresoraActual;
    // The layouts look these values up by name, so renaming one here means changing the templates
    // too. HoraImp is sent empty when ShowHora is not 1.
    corrida.valores = {
        {QStringLiteral("CantLetra"), cantLetra},
        {QStringLiteral("Leyenda"), dm.Pref.Leyenda},
        {QStringLiteral("txtRFC"), dm.Pref.NombRFC},
        {QStringLiteral("IncCajero"), dm.Pref.IncluirCajeroCV},
        {QStringLiteral("ShowDesglose"), dm.Pref.SwDesglose},
        {QStringLiteral("HoraImp"), dm.Pref.ShowHora == 1 ? datos.Hora.toString(QStringLiteral("HH:mm")) : QString()},
    };
    // fila and filas are left unset, which makes ejecuta build the single row from these data.
    corrida.datos = datos;
    return copias(dm, cursor, corrida, f.veces, nuevaOperacion) ? 1 : 3;
}

// Shared by receipts and other documents. The first failure warns and ends it with false.
// trasPrimera runs once, after the first copy succeeds and before its pause. A single copy is
// followed by a pause only with pausaAunConUna.
bool ImpresoraRecibos::copias(TdmMain &dm, CursorEspera &cursor, const Corrida &corrida, int veces, bool nuevaOperacion,
                              const std::function<void()> &trasPrimera, bool pausaAunConUna)
{
    for (int copia = 0; copia < veces; ++copia) {
        const qint64 inicio = ahora();
        QString error;
        if (!ejecuta(dm, corrida, error)) {
            qWarning().noquote() << "Recibo" << corrida.plantilla << ":" << error;
            cursor.avisaFalla(nuevaOperacion);
            return false;
        }
        if (copia == 0 && trasPrimera)
            trasPrimera();
        if (veces > 1 || pausaAunConUna)
            pausa(inicio, dm.Pref.PausaPrn);
    }
    return true;
}

// Fills f from this computer's own database and tells whether a row was there; without one, f is
// not touched.
bool ImpresoraRecibos::leeFormulario(TdmMain &dm, int numero, Formulario &f)
{
    bool hay = false;
    dm.dbLocal().forEach(
        QStringLiteral("SELECT NomCorto, Medida, Veces, Impresora FROM tRecibos WHERE Numero = ?"), {numero},
        [&](const QSqlQuery &q) {
            hay = true;
            // The size is part of the file name: NomCorto "RECIB" with Medida "100" gives
            // RECIB100.RPT.
            f.plantilla = q.value(0).toString() + q.value(1).toString() + QStringLiteral(".RPT");
            f.medida = q.value(1).toString();
            f.veces = q.value(2).toInt();
            f.impresora = q.value(3).toString();
        },
        QStringLiteral("tRecibos"));
    return hay;
}

// The printer installed in DataMain when it is of this class. With none installed, or one of
// another class, a single object made on first use and kept until the program ends.
ImpresoraRecibos &ImpresoraRecibos::enUso()
{
    if (auto *instalada = dynamic_cast<ImpresoraRecibos *>(DataMain::impresionRecibos()))
        return *instalada;
    static ImpresoraRecibos propia;
    return propia;
}

bool ImpresoraRecibos::ImprimeComprobante(TdmMain &dm, const Comprobante &comprobante)
{
    CursorEspera cursor;
    Formulario f;
    // leeFormulario stands first so that it runs even for a fixed template: the form's printer is
    // still wanted, while its template and number of copies are replaced below.
    if (!leeFormulario(dm, comprobante.numero, f) || comprobante.plantillaFija) {
        f.plantilla = comprobante.porOmision;
        f.veces = 1;
    }
    ImpresoraDelRecibo impresora(dm);
    if (!f.impresora.isEmpty())
        impresora.toma(f.impresora);
    const bool cajon = comprobante.abreCajon && !dm.Pref.OpenBoxPrg.isEmpty();
    // Before printing, so here the drawer opens even if the document then fails. With
    // cajonTrasPrimeraCopia it waits for a copy that came out.
    if (cajon && !comprobante.cajonTrasPrimeraCopia)
        abreCajon(dm.Pref.OpenBoxPrg);
    // Lets the document just saved reach the database the template reads.
    if (comprobante.pausaInicial)
        pausa(ahora(), dm.Pref.PausaShowRpt);
    Corrida corrida;
    corrida.plantilla = f.plantilla;
    corrida.titulo = comprobante.titulo;
    corrida.impresora = dm.ImpresoraActual;
    corrida.valores = comprobante.valores;
    corrida.fila = comprobante.fila;
    corrida.filas = comprobante.filas;
    // The false makes avisaFalla use the wording for something that is not a new operation.
    const bool hecho = copias(
        dm, cursor, corrida, f.veces, false,
        [&] {
            if (cajon && comprobante.cajonTrasPrimeraCopia)
                abreCajon(dm.Pref.OpenBoxPrg);
        },
        comprobante.pausaTrasUnaCopia);
    cursor.restaura();
    return hecho;
}

// Runs the template once. On false, error holds the engine's text, which copias writes to the log.
bool ImpresoraRecibos::ejecuta(TdmMain &dm, const Corrida &corrida, QString &error)
{
    if (ejecutaPlantilla)
        return ejecutaPlantilla(corrida, error);
    ComponenteReporte rpt(QStringLiteral("rptForm"));
    // The engine stays quiet because copias shows the warning; otherwise the cashier could get two
    // boxes for one failure.
    rpt.setMuestraMensajes(false);
    rpt.setReportName(corrida.plantilla);
    for (const auto &[nombre, valor] : corrida.valores)
        rpt.ponValor(nombre, valor);
    rpt.setTitulo(corrida.titulo);
    rpt.setImpresora(corrida.impresora);
    rpt.setArchivoPdf(archivoPdf);
    CarpetasReporte carpetas;
    carpetas.baseDatos = dm.RutaBaseDatos;
    carpetas.aplicacion = dm.RutaAplicacion;
    // The first of these that is filled wins: the list of rows, the single row, the operation's
    // data. The template therefore gets at least one row.
    const QList<QVariantMap> renglones =
        !corrida.filas.isEmpty() ? corrida.filas
                                 : QList<QVariantMap>{corrida.fila.isEmpty() ? Campos(corrida.datos) : corrida.fila};
    // Collects the names over all the rows, since they need not have the same keys: rows with A, B
    // and B, C give the columns A, B, C.
    QStringList nombres;
    for (const QVariantMap &r : renglones)
        for (auto it = r.keyBegin(); it != r.keyEnd(); ++it)
            if (!nombres.contains(*it))
                nombres << *it;
    MemoryRowSource filas(nombres);
    for (const QVariantMap &r : renglones)
        filas.agregaFila(r);
    const bool hecho = rpt.ejecuta(filas, carpetas, 0);
    error = rpt.ultimoError();
    return hecho;
}

// Prints one copy as text. Returns false when the output cannot be opened and throws PortError
// when closing it reports a failure, so a caller has to handle both.
bool ImpresoraRecibos::ImprimeReciboTexto(TdmMain &dm, const QString &puerto, const QString &cantLetra,
                                          const RCR_DatosMovto &datos)
{
    ReciboTexto::Entrada entrada;
    entrada.datos = datos;
    entrada.cantLetra = cantLetra;
    entrada.ajustes = ReciboTexto::Ajustes::de(dm.Pref);
    const db::Database base = dm.dbMain();
    if (entrada.ajustes.swDesglose) {
        // What the house delivered: pesos for a purchase, the currency for every other type.
        base.forEach(
            QStringLiteral("SELECT Importe, Cantidad FROM tDesglose WHERE NumEmp = ? AND Tipo = ? AND "
                           "Folio = ? AND NumeroDivisa = ? ORDER BY NumEmp, Tipo, NumDesg"),
            {dm.EmpresaActiva, datos.Tipo, datos.Folio, datos.Tipo == u"C" ? 0 : datos.NumeroDivisa},
            [&](const QSqlQuery &q) {
                // Amount first, then quantity, in the order of the SELECT.
                entrada.desglose.push_back({q.value(0).toDouble(), q.value(1).toDouble()});
            },
            QStringLiteral("tDesglose"));
    }
    // Without a related customer, or when the key finds no row, relacionado stays unset.
    if (!datos.ClteRel.isEmpty()) {
        base.forEach(
            QStringLiteral("SELECT Nombre, ApellidoPaterno, ApellidoMaterno, PersonaMoral FROM tCliente "
                           "WHERE NumEmp = ? AND ClaveCliente = ?"),
            {dm.EmpresaActiva, datos.ClteRel},
            [&](const QSqlQuery &q) {
                QString nombre = q.value(0).toString();
                // Empty surnames are skipped so that no double space is left: "ANA", "", "RUIZ"
                // gives "ANA RUIZ".
                for (int i : {1, 2})
                    if (!q.value(i).toString().isEmpty())
                        nombre += u' ' + q.value(i).toString();
                entrada.relacionado = ReciboTexto::Relacionado{nombre, q.value(3).toLongLong() != 0};
            },
            QStringLiteral("tCliente"));
    }
    // Worked out before the output is opened, so the queries are over before anything reaches the
    // paper.
    const QStringList lineas = ReciboTexto::Lineas(entrada);

    PortWriter salida;
    // A direct port is written by its name; anything else goes as text to the current printer,
    // which is why ImprimeRecibo sets it first.
    const bool abierta = PortWriter::esPuertoDirecto(puerto) ? salida.abrePuerto(puerto, dm.RutaIni)
                                                             : salida.abreImpresora(dm.ImpresoraActual);
    if (!abierta)
        return false;
    for (const QString &linea : lineas)
        salida.escribeLinea(linea);
    // The lines are written without a check on each; the answer on closing decides whether the
    // copy counts as printed.
    if (!salida.cierra())
        throw PortError(salida.error());
    return true;
}
