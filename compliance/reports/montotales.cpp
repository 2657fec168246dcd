/*
 * Turns a quarter's purchases and sales into totals and carries those totals to their files. Reune
 * loads the operations into tTempMovtos, adds them up and replaces the quarter's rows in
 * tTempMonTot. GeneraXML and GeneraPaso read those rows back to write the XML file and the
 * branch's pass file, and IntegraPaso adds the rows of another branch's pass file to the same
 * table. Reune and Imprime need tTempMovtos, and both hold it through TablaTrabajo while they run.
 * These actions ask their own questions and show their own notices; what they return says how they
 * ended.
 */
#include "compliance/reports/montotales.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "common/dialogservice.h"
#include "compliance/lists/evidencialistas.h"
#include "compliance/reports/apoyoexportacion.h"
#include "compliance/reports/apoyotrimestral.h"
#include "compliance/reports/compsquin.h"
#include "compliance/reports/listadosuif.h"
#include "compliance/reports/orbanel.h"
#include "core/datamain.h"
#include "core/db/fieldtype.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/operacionesperiodo.h"
#include "core/schema/esquema.h"
#include "shell/carpetaexportacion.h"
#include "shell/confirma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>

#include <QDebug>

#include <limits>
#include <optional>

namespace MontosTotales {

namespace {

const QString kTabla = QStringLiteral("tTempMonTot");
const QString kErrores = QStringLiteral("tTempDivNotFound");
const QString kTempMovtos = QStringLiteral("tTempMovtos");
const QString kAviso = QStringLiteral("Aviso de Control Interno");
const QString kAlerta = QStringLiteral("Alerta y Confirmación");

using namespace apoyoexportacion::colores;

const QString kSinOperaciones = QStringLiteral(
    "No se encontraron operaciones en el Período seleccionado.\r\rSi genera el Archivo XML, se llenará con ceros.");

void aviso(const QString &texto, int colorTexto = kMarino)
{
    frmConfirma()->MuestraAviso(kAviso, texto, QString(), true, false, kBlanco, colorTexto, kRojo);
}

// The callers pass siPorOmision as false where a yes would replace stored rows or a file, or write
// an XML in zeros.
bool pregunta(const QString &titulo, const QString &texto, const QString &linea, bool siPorOmision)
{
    return frmConfirma()->MuestraAviso(titulo, texto, linea, siPorOmision, true, kBlanco, kMarino, kRojo);
}

void advierte(const QString &texto)
{
    DialogService::actual().mensaje(texto, TipoMensaje::Advertencia);
}

// Holds tTempMovtos for one run on this computer and lets it go at the end.
class TablaTrabajo
{
public:
    explicit TablaTrabajo(TdmMain &dm) : FDm(dm)
    {
        // An outer holder may already have the table; this object then uses it and leaves it held,
        // so that an inner run does not release it under the outer one.
        FYaLaTenia = dm.TieneTablaTrabajo(kTempMovtos);
        FOk = FYaLaTenia || dm.TomaTablaTrabajo(kTempMovtos);
    }
    ~TablaTrabajo()
    {
        if (FOk && !FYaLaTenia)
            FDm.LiberaTablaTrabajo(kTempMovtos);
    }
    TablaTrabajo(const TablaTrabajo &) = delete;
    TablaTrabajo &operator=(const TablaTrabajo &) = delete;
    bool ok() const { return FOk; }

private:
    TdmMain &FDm;
    bool FYaLaTenia = false, FOk = false;
};

// The loader's own progress lines go to the same place while a run lasts.
class ProgresoCargador
{
public:
    // The destructor leaves an empty function and does not bring back an earlier one, so two of
    // these must not overlap. Because it also runs when an exception leaves the scope, the loader
    // cannot call a progress function whose window is gone.
    explicit ProgresoCargador(const std::function<void(const QString &)> &progreso)
    {
        if (progreso)
            DataMain::instalaProgreso(progreso);
    }
    ~ProgresoCargador() { DataMain::instalaProgreso({}); }
    ProgresoCargador(const ProgresoCargador &) = delete;
    ProgresoCargador &operator=(const ProgresoCargador &) = delete;
};

// Empties tTempMovtos and loads the quarter's purchases and sales of every counted currency
// into it, without cancelled ones: 2 when the table is held (every load is checked), 1 rows, 0 none.
int CargaTrimestre(TdmMain &dm, const QList<Divisa> &divisas, const ArchivosUIF::Periodo &p,
                   const std::function<void(const QString &)> &progreso)
{
    // True here means that the table could not be emptied, so the load stops before mixing new
    // rows with old.
    if (dm.BorraTempMovtos())
        return 2;
    bool hay = false;
    for (const Divisa &d : divisas) {
        if (progreso)
            progreso(QStringLiteral("Buscando operaciones de: ") + d.nombre + QStringLiteral("..."));
        // An answer of 1 means that rows came in and 2 that the table is held. A held table ends
        // the load at once, since the currencies already loaded would give incomplete totals.
        const int r = dm.CargaOperacionesPeriodo(d.numero, QString(), p.primero, p.ultimo, QString(), false, true,
                                                 static_cast<bool>(progreso));
        if (r == 2)
            return 2;
        hay = hay || r == 1;
    }
    return hay ? 1 : 0;
}

// The empty text tells the receiver that the work is over. The test is needed because calling an
// empty std::function throws.
void cierra(const std::function<void(const QString &)> &progreso)
{
    if (progreso)
        progreso(QString());
}

// A total being gathered: one G row per currency, one C row per institution and currency.
struct Total
{
    // Which fields count depends on tipoReg. A G row uses montoCompra and montoVenta and leaves
    // the institution fields as they start; a C row uses compraInst, ventaInst and the institution
    // fields. The counts compras and ventas serve both.
    QString tipoReg, divisa;
    int compras = 0, ventas = 0;
    double montoCompra = 0, montoVenta = 0;
    int instFinNac = 0, tipoInst = 0;
    QString nombInstFin, claveInstFin, divInstFin;
    double compraInst = 0, ventaInst = 0;
};

struct Error
{
    // numero has two uses: the currency's NumeroDivisa when its symbol is rejected, or the
    // customer's key as a number, -1 if it is not one, when an institution has no key or
    // registration.
    int numero = 0;
    QString clave, observaciones;
};

// A text that is never NULL: the table requires some of them even when empty.
QString texto(const QString &s)
{
    // A Total starts with null strings, and a G row gathered by Reune leaves its institution texts
    // that way, so they pass through here as empty ones.
    return s.isNull() ? QStringLiteral("") : s;
}

// empresa is the active office when Reune writes and the branch read from the file when
// IntegraPaso does. The number n is drawn by insertWithNextNumber; the other sixteen values must
// stay in the order of the column list.
void insertaTotal(const db::Database &db, const db::NumberDraw &numeros, int empresa, int trimestre, int anio,
                  const Total &t)
{
    db::insertWithNextNumber(db, numeros, [&](qint64 n) {
        db.exec(QStringLiteral("INSERT INTO tTempMonTot (Numero, NumEmp, Trimestre, Year, TipoReg, Divisa, "
                               "NumOpsCompra, MonAcCompra, NumOpsVenta, MonAcVenta, InstFinNac, TipoInst, "
                               "NombInstFin, ClaveInstFin, DivInstFin, MonCompInstFin, MonVentInstFin) VALUES (?, "
                               "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {n, empresa, trimestre, anio, texto(t.tipoReg), texto(t.divisa), t.compras, t.montoCompra, t.ventas,
                 t.montoVenta, t.instFinNac, t.tipoInst, texto(t.nombInstFin), texto(t.claveInstFin),
                 texto(t.divInstFin), t.compraInst, t.ventaInst},
                kTabla);
    });
}

db::NumberDraw numerosTotales()
{
    db::NumberDraw draw;
    draw.sources.append({esquema::tabla(db::names::Main, kTabla), QStringLiteral("Numero"), {}});
    return draw;
}

// A whole number of a pass-file field; 0 when it does not read or does not fit the column.
int entero(const QByteArray &campo, bool corto = false)
{
    // The field is read as 64 bits and then checked against the column's range, so that a large
    // number becomes 0 and is not cut to a wrong one. With corto, " 12 " gives 12, "40000" gives 0
    // because it is above 32767, and "12.5" gives 0 because it is not whole.
    bool ok = false;
    const qlonglong v = campo.trimmed().toLongLong(&ok);
    const qlonglong tope = corto ? std::numeric_limits<qint16>::max() : std::numeric_limits<qint32>::max();
    const qlonglong piso = corto ? std::numeric_limits<qint16>::min() : std::numeric_limits<qint32>::min();
    return ok && v >= piso && v <= tope ? static_cast<int>(v) : 0;
}

double real(const QByteArray &campo)
{
    // QByteArray reads with a decimal point whatever the computer's locale: "1.5" is 1.5, while
    // "1,5" does not read and counts as 0.
    bool ok = false;
    const double v = campo.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

// Decides which currencies count for the totals, and the order in which those totals are gathered
// and numbered. A row with NULL in any of the compared columns is left out too, because a
// comparison with NULL is not true in SQL.
QList<Divisa> Divisas(TdmMain &dm)
{
    QList<Divisa> r;
    const QVariant no = db::toStorageUntyped(false);
    dm.dbMain().forEach(
        QStringLiteral("SELECT NumeroDivisa, Divisa, Simbolo FROM tDivisas WHERE Directo = ? AND ClaveGrupo <> ? AND "
                       "Modulo = ? AND EsProducto = ? ORDER BY NumeroDivisa"),
        {no, QStringLiteral("1003"), no, no},
        [&](const QSqlQuery &q) {
            r.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
        },
        QStringLiteral("tDivisas"));
    return r;
}

QString Sector(const QString &claveSector)
{
    return apoyotrimestral::SectorDeLaCasa(claveSector.trimmed()).left(2);
}

// Returns empty fields when the row is absent or cannot be read; FormShow takes an empty
// RegistroCC or CodigoPostal as the reason to refuse the window.
Empresa LeeEmpresa(TdmMain &dm)
{
    Empresa e;
    try {
        dm.dbMain().forEach(
            QStringLiteral("SELECT RegistroCC, ClaveOrgSuperv, CodigoPostal FROM tEmpresa WHERE NumEmp = ?"),
            {dm.EmpresaActiva},
            [&](const QSqlQuery &q) {
                e.RegistroCC = q.value(0).toString().trimmed();
                e.ClaveOrgSuperv = CompsQuin::ClaveSupervisor(q.value(1).toString().trimmed());
                e.CodigoPostal = q.value(2).toString().trimmed();
            },
            QStringLiteral("tEmpresa"));
    } catch (const db::DbError &ex) {
        qWarning() << "No se pudieron leer los datos de la empresa:" << ex.what();
        e = Empresa();
    }
    return e;
}

// Registration 123 with quarter 2 of 2024 gives MT_123_2_2024.DE1.
QString NombreXML(const QString &registro, int trimestre, int anio)
{
    return QStringLiteral("MT_%1_%2_%3.DE1").arg(registro).arg(trimestre).arg(anio);
}

// For registration 123 and branch 4, quarter 2 of 2024 gives Paso_MT_123_4_2_2024.CSV. The branch
// number keeps the files of several branches apart in one folder, and the prefix is what the
// picker of btIntegrarClick looks for.
QString NombrePaso(const QString &registro, int empresa, int trimestre, int anio)
{
    return QStringLiteral("Paso_MT_%1_%2_%3_%4.CSV").arg(registro).arg(empresa).arg(trimestre).arg(anio);
}

// Rows of any branch count, so a quarter that holds nothing but merged rows is also taken as
// generated.
bool HayFilas(TdmMain &dm, int trimestre, int anio)
{
    return dm.dbMain()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM tTempMonTot WHERE Trimestre = ? AND Year = ?"),
                       {trimestre, anio}, kTabla)
               .toInt() > 0;
}

int ClaseInstitucion(TdmMain &dm, bool personaMoral, bool permiteVtasGde, const QString &actividad)
{
    int clase = 0;
    // Both an activity that cannot be classified and a class other than 1 or 2 give 0, which Reune
    // reads as an ordinary customer: counted in the currency's total but in no institution's.
    if (!dm.ClasificaActividad(personaMoral, permiteVtasGde, actividad, false, true, clase))
        return 0;
    return clase == 1 || clase == 2 ? clase : 0;
}

QString TextoErrores()
{
    return QStringLiteral("Se presentaron los siguientes errores\ral Generar la Información de los Montos Totales.\r\r"
                          "Las Operaciones con las Divisas, Usuarios o Proveedores con error\rno serán agregadas al "
                          "Archivo XML.\r\rSi desea incluirlas deberá corregir o agregar el Símbolo,\ren la ventana de "
                          "Divisas, \ro corregir los Datos del Usuario o Proveedor, en la ventana de Usuarios.\r\r"
                          "Recuerde que las Monedas de Oro y Plata Mexicanas no se deben reportar.");
}

// Cancelado is returned before anything is touched, and Ocupado leaves the earlier totals in
// place. SinOperaciones has already deleted them, since a quarter without operations has no rows.
// Hecho says that the write was done, even if some operations were left out and listed as errors.
// Other database exceptions pass to the caller, which closes the progress window.
Reunion Reune(TdmMain &dm, int trimestre, int anio, const ArchivosUIF::Periodo &periodo,
              const std::function<void(const QString &)> &progreso,
              const std::function<void(const QString &)> &muestraErrores)
{
    // 1. A quarter gathered before is gathered again whole, every branch's rows replaced. They
    // go in the transaction that writes the new ones, so a gathering that cannot finish (the
    // work table held, a failed write) leaves the earlier totals as they were.
    const bool reemplaza = HayFilas(dm, trimestre, anio);
    if (reemplaza && !pregunta(kAlerta,
                               QStringLiteral("Ya existe Información Generada previamente.\r\rTodos los registros "
                                              "actuales serán borrados.\ry se obtendrán nuevamente los Totales\rde "
                                              "esta Sucursal (o Matriz)."),
                               QStringLiteral("¿ Desea continuar con el Proceso ?"), false))
        return Reunion::Cancelado;
    const db::Database db = dm.dbMain();
    // False when another person holds the rows (told by `noBorra`).
    const auto borraTrimestre = [&] {
        if (!reemplaza)
            return true;
        try {
            db.exec(QStringLiteral("DELETE FROM tTempMonTot WHERE Trimestre = ? AND Year = ?"), {trimestre, anio},
                    kTabla);
            return true;
        } catch (const db::DbError &e) {
            qWarning() << "No se pudieron borrar los totales del trimestre:" << e.what();
            return false;
        }
    };
    const auto noBorra = [&] {
        cierra(progreso);
        advierte(QStringLiteral("Otra Persona no permite borrar la\rinformación por el momento.\r\rDeberá "
                                "intentarlo mas tarde."));
        return Reunion::Ocupado;
    };
    // 2. The work table, held for the whole run.
    const TablaTrabajo tabla(dm);
    // The table is emptied only once it is held, and a true from BorraTempMovtos means that it
    // could not be.
    if (!tabla.ok() || dm.BorraTempMovtos()) {
        advierte(DataMain::MensajeTablaOcupada);
        return Reunion::Ocupado;
    }
    // Declared after tabla, so it is undone first: the loader's progress stops before the table is
    // let go.
    const ProgresoCargador cargador(progreso);
    if (progreso)
        progreso(QStringLiteral("Preparando Información..."));
    const db::Database local = dm.dbLocal();
    try {
        // Errors of an earlier run would otherwise be shown as if they belonged to this one.
        local.exec(QStringLiteral("DELETE FROM tTempDivNotFound"), {}, kErrores);
    } catch (const db::DbError &e) {
        qWarning() << "No se pudo vaciar tTempDivNotFound:" << e.what();
        cierra(progreso);
        advierte(DataMain::MensajeTablaOcupada);
        return Reunion::Ocupado;
    }
    // 3. The quarter's operations of every counted currency.
    const QList<Divisa> divisas = Divisas(dm);
    const int carga = CargaTrimestre(dm, divisas, periodo, progreso);
    if (carga == 2) {
        cierra(progreso);
        advierte(DataMain::MensajeTablaOcupada);
        return Reunion::Ocupado;
    }
    if (carga == 0) {
        if (!borraTrimestre())
            return noBorra();
        cierra(progreso);
        aviso(kSinOperaciones, kRojo);
        return Reunion::SinOperaciones;
    }

    // 4. The totals, currency by currency in catalogue order.
    QList<Total> totales;
    // Maps each key to a position in totales, not to a pointer, because the list can move its
    // elements when it grows. The list itself keeps the order of first appearance, which is the
    // order in which the rows are numbered.
    QHash<QString, qsizetype> posicion;
    QList<Error> errores;
    QSet<QString> clientesConError;
    // The reference is good only until the next call, which may append and move the list. In the
    // loop, general is therefore read for the last time before contraparte is asked for.
    const auto acumula = [&](const QString &llave, const Total &nuevo) -> Total & {
        auto it = posicion.constFind(llave);
        if (it == posicion.cend()) {
            totales.append(nuevo);
            it = posicion.insert(llave, totales.size() - 1);
        }
        return totales[*it];
    };
    for (const Divisa &d : divisas) {
        if (progreso)
            progreso(QStringLiteral("Acumulando operaciones de: ") + d.nombre + QStringLiteral("..."));
        const QString simbolo = d.simbolo.trimmed().toUpper();
        // The symbol is checked when the first operation arrives, so a currency without operations
        // in the quarter never appears among the errors.
        bool simboloRevisado = false, simboloValido = false;
        // The left joins keep operations whose customer or sector is not found; with a valid
        // symbol they still count in the currency's total. Since Tipo is limited to C and V,
        // whatever is not a purchase below is a sale. Ordering by IdRenglon makes the first
        // operation of an institution the one that gives its name.
        dm.dbMain().forEach(
            QStringLiteral(
                "SELECT m.Tipo, m.Cantidad, m.ClaveCliente, c.PersonaMoral, c.Nombre, c.ClaveORegistro, c.Extranjero, "
                "s.PermiteVtasGde, s.ClaveActividad FROM tTempMovtos m LEFT JOIN tCliente c ON c.NumEmp = m.NumEmp "
                "AND c.ClaveCliente = m.ClaveCliente LEFT JOIN tSector s ON s.ClaveSector = c.ClaveSector WHERE "
                "m.NumEmp = ? AND m.NumeroDivisa = ? AND (m.Tipo = 'C' OR m.Tipo = 'V') AND m.Fecha >= ? AND "
                "m.Fecha <= ? AND m.Cancelado = ? ORDER BY m.IdRenglon"),
            {dm.EmpresaActiva, d.numero, periodo.primero, periodo.ultimo, false},
            [&](const QSqlQuery &q) {
                // a. A currency without a symbol of the official catalogue is listed once and left out.
                if (!simboloRevisado) {
                    simboloRevisado = true;
                    simboloValido = !simbolo.isEmpty() &&
                                    local.scalar(QStringLiteral("SELECT COUNT(*) FROM tMonedas WHERE ClaveMoneda = ?"),
                                                 {simbolo}, QStringLiteral("tMonedas"))
                                            .toInt() > 0;
                    if (!simboloValido)
                        errores.append({d.numero, simbolo.left(3),
                                        simbolo.isEmpty()
                                            ? QStringLiteral("La Divisa no Contiene el Símbolo")
                                            : QStringLiteral("El Símbolo asignado a la Divisa no se encuentra en el "
                                                             "Catálogo")});
                }
                if (!simboloValido)
                    return;
                const bool compra = q.value(0).toString() == u"C";
                const double cantidad = q.value(1).toDouble();
                // b. The currency's general totals.
                Total g;
                // Purchases of 100, 250 and 50 and one sale of 80 in USD end as a single G row
                // with compras 3, montoCompra 400, ventas 1 and montoVenta 80.
                g.tipoReg = QStringLiteral("G");
                g.divisa = simbolo;
                Total &general = acumula(QStringLiteral("G|") + simbolo, g);
                (compra ? general.compras : general.ventas) += 1;
                (compra ? general.montoCompra : general.montoVenta) += cantidad;
                if (progreso)
                    progreso(QStringLiteral("Acumulando operaciones de: %1; %2, %3...")
                                 .arg(d.nombre)
                                 .arg(general.compras)
                                 .arg(general.ventas));
                // c. A counterpart institution's own totals.
                const int clase = ClaseInstitucion(dm, db::fromStorage(db::FieldType::Boolean, q.value(3)).toBool(),
                                                   db::fromStorage(db::FieldType::Boolean, q.value(7)).toBool(),
                                                   q.value(8).toString().trimmed());
                if (clase == 0)
                    return;
                const QString cliente = q.value(2).toString();
                const QString nombre = q.value(4).toString();
                const QString clave = q.value(5).toString().trimmed();
                if (clave.isEmpty()) {
                    // One row per customer, whatever its key looks like.
                    if (!clientesConError.contains(cliente)) {
                        clientesConError.insert(cliente);
                        bool esNumero = false;
                        // A key such as "0452" is stored as 452, while "A-17" does not convert and
                        // is stored as -1; the name in the text still tells who it is.
                        const int n = cliente.trimmed().toInt(&esNumero);
                        errores.append({esNumero ? n : -1, QString(),
                                        ((clase == 2 ? QStringLiteral("No tiene asignado Registro: ")
                                                     : QStringLiteral("No tiene asignado Clave: ")) +
                                         nombre)
                                            .left(80)});
                    }
                    return;
                }
                Total c;
                c.tipoReg = QStringLiteral("C");
                c.divisa = simbolo;
                // 1 stands for a customer whose Extranjero is set and 0 for one without it;
                // LlamaOrbanel passes on whether the value is 0.
                c.instFinNac = db::fromStorage(db::FieldType::Boolean, q.value(6)).toBool() ? 1 : 0;
                c.tipoInst = clase == 1 ? 1 : 0;
                c.nombInstFin = nombre.left(100);
                c.claveInstFin = clave;
                c.divInstFin = simbolo;
                // Institution and currency together make the key: operations of one institution in
                // USD and EUR give two rows, and two customers with the same ClaveORegistro share
                // one, under the name met first.
                Total &contraparte = acumula(QStringLiteral("C|") + clave + u'|' + simbolo, c);
                (compra ? contraparte.compras : contraparte.ventas) += 1;
                (compra ? contraparte.compraInst : contraparte.ventaInst) += cantidad;
            },
            kTempMovtos);
    }

    // 5. The totals in one write, each numbered inside it; the errors of this computer apart.
    {
        // borraTrimestre runs on the same db, so its DELETE belongs to this transaction and is
        // undone if an insert fails.
        db::Transaction tx(db);
        const bool borrado = borraTrimestre();
        if (borrado) {
            const db::NumberDraw numeros = numerosTotales();
            for (const Total &t : std::as_const(totales))
                insertaTotal(db, numeros, dm.EmpresaActiva, trimestre, anio, t);
            tx.commit();
        } else {
            // Rolled back before the notice, so that the transaction does not stay open while
            // someone reads it.
            tx.rollback();
            return noBorra();
        }
    }
    if (!errores.isEmpty()) {
        db::Transaction tx(local);
        for (const Error &e : std::as_const(errores))
            local.exec(QStringLiteral(
                           "INSERT INTO tTempDivNotFound (NumeroDivisa, ClaveMoneda, Observaciones) VALUES (?, ?, ?)"),
                       {e.numero, e.clave, e.observaciones}, kErrores);
        tx.commit();
    }
    cierra(progreso);
    // 6. What could not be counted, or that nothing was.
    if (!errores.isEmpty()) {
        if (muestraErrores)
            muestraErrores(TextoErrores());
    } else if (totales.isEmpty()) {
        // Reached when operations were loaded but the query above kept none of them, so there was
        // no currency or customer to list either.
        aviso(kSinOperaciones, kRojo);
    }
    return Reunion::Hecho;
}

// The calls go in this order: F01 with the report's own data, F02 for each currency, F03 for each
// institution and currency, and F04 to write the file. With no rows stored just F01 and F04 are
// called, which is how the file in zeros is asked for. codigo and texto serve the caller's notice
// when the result is false.
bool LlamaOrbanel(TdmMain &dm, Orbanel &orbanel, const Generacion &g, int &codigo, QString &texto)
{
    const QString sector = Sector(g.claveSector);
    orbanel.F01PonDatosReporte(g.anio, g.trimestre, g.empresa.ClaveOrgSuperv.left(255), sector,
                               g.empresa.RegistroCC.left(255), g.empresa.CodigoPostal.left(255));
    const db::Database db = dm.dbMain();
    // Every branch's rows of one currency add up to one call.
    db.forEach(
        QStringLiteral("SELECT Divisa, SUM(NumOpsCompra), SUM(MonAcCompra), SUM(NumOpsVenta), "
                       "SUM(MonAcVenta) FROM tTempMonTot WHERE Trimestre = ? AND Year = ? AND TipoReg = 'G' "
                       "GROUP BY Divisa ORDER BY Divisa"),
        {g.trimestre, g.anio},
        [&](const QSqlQuery &q) {
            orbanel.F02AgregaDivisa(q.value(0).toString().left(3), q.value(1).toInt(), q.value(2).toDouble(),
                                    q.value(3).toInt(), q.value(4).toDouble());
        },
        kTabla);
    // One call per institution and currency; the first row of each gives its flag, kind and name.
    struct Grupo
    {
        QString clave, divisa, nombre;
        int instFinNac = 0, tipoInst = 0;
        double compra = 0, venta = 0;
    };
    // Empty until the first row arrives, so that the first change of group sends nothing, and
    // neither does a quarter without C rows.
    std::optional<Grupo> grupo;
    const auto envia = [&] {
        if (!grupo)
            return;
        // The key goes out in one of two arguments: whole in the second when tipoInst is 1,
        // otherwise in the fourth, cut to five characters. The one not used is sent empty.
        const bool clase1 = grupo->tipoInst == 1;
        orbanel.F03AgregaContraparte(grupo->instFinNac == 0, clase1 ? grupo->clave : QString(), sector,
                                     clase1 ? QString() : grupo->clave.left(5), grupo->nombre.left(200),
                                     grupo->divisa.left(3), grupo->compra, grupo->venta);
    };
    db.forEach(
        QStringLiteral("SELECT ClaveInstFin, DivInstFin, InstFinNac, TipoInst, NombInstFin, MonCompInstFin, "
                       "MonVentInstFin FROM tTempMonTot WHERE Trimestre = ? AND Year = ? AND TipoReg = 'C' "
                       "ORDER BY ClaveInstFin, DivInstFin, Numero"),
        {g.trimestre, g.anio},
        [&](const QSqlQuery &q) {
            // The query brings the rows of a group together, so a change of key or currency closes
            // the one before. With purchases A/USD 100, A/USD 50 and B/USD 30, the third row sends
            // A with 150 and opens B, and the call after the loop sends B with 30.
            const QString clave = q.value(0).toString(), divisa = q.value(1).toString();
            if (!grupo || grupo->clave != clave || grupo->divisa != divisa) {
                envia();
                grupo = Grupo{clave, divisa, q.value(4).toString(), q.value(2).toInt(), q.value(3).toInt()};
            }
            grupo->compra += q.value(5).toDouble();
            grupo->venta += q.value(6).toDouble();
        },
        kTabla);
    // No further row announces the end of the last group, so it is sent here.
    envia();
    codigo = 0;
    texto.clear();
    return orbanel.F04GeneraXML(2, QDir(g.carpeta).filePath(g.nombre), codigo, texto);
}

// Up to two questions are asked. A blank quarter is confirmed first; then the file is confirmed if
// there are rows to write or a file to replace. With neither, the first answer is enough, and a
// quarter with rows gets just the second question.
ResultadoXML GeneraXML(TdmMain &dm, Orbanel &orbanel, const Generacion &g, bool *focoPeriodo,
                       const std::function<void(const QString &)> &abreCarpeta)
{
    if (focoPeriodo)
        *focoPeriodo = false;
    const bool hay = HayFilas(dm, g.trimestre, g.anio);
    if (!hay && !pregunta(kAlerta,
                          QStringLiteral("La Información del Período: ") + g.nombrePeriodo + QStringLiteral(" de ") +
                              QString::number(g.anio) +
                              QStringLiteral(".\restá en blanco.\r\r¿ Desea generar el Archivo XML en ceros ?\r\r"
                                             "(Nota: O no la ha generado, o no tuvo operaciones.)"),
                          QStringLiteral("¿ Desea continuar ?"), false))
        return ResultadoXML::Cancelado;
    const bool existe = QFileInfo::exists(QDir(g.carpeta).filePath(g.nombre));
    QString texto;
    if (hay)
        texto = QStringLiteral("\rSe va a generar el Archivo XML: ") + g.nombre +
                QStringLiteral("\rcon los Montos "
                               "Totales.");
    if (existe)
        texto += (hay ? QStringLiteral("\r\r") : QString()) +
                 QStringLiteral("El archivo ya había sido generado anteriormente\ry será reemplazado.\r\r¿ Esta "
                                "seguro de querer sustituirlo ?");
    // A file in zeros that is not there yet is written without asking again.
    if ((hay || existe) && !pregunta(kAlerta, texto, QStringLiteral("¿ Desea continuar ?"), !existe)) {
        if (focoPeriodo)
            *focoPeriodo = true;
        return ResultadoXML::Cancelado;
    }
    int codigo = 0;
    QString error;
    if (!LlamaOrbanel(dm, orbanel, g, codigo, error)) {
        aviso(QStringLiteral("Se presentó el Error (") + QString::number(codigo) + QStringLiteral(")\r") + error +
                  QStringLiteral("\r\rNo se generó el Archivo XML.\r\rConsulte con Soporte Técnico."),
              kRojo);
        return ResultadoXML::Fallido;
    }
    CarpetaExportacion::OfreceAbrir(QStringLiteral("El Archivo XML:\r\r") + g.nombre +
                                        QStringLiteral("\r\rse generó correctamente.\r\r"
                                                       "Ubicación: ") +
                                        g.carpeta +
                                        QStringLiteral("\r\r¿ Desea abrir la carpeta donde se grabó el Archivo ?"),
                                    g.carpeta, abreCarpeta);
    return ResultadoXML::Generado;
}

const QStringList &EncabezadoPaso()
{
    // The order is the pass file's layout. The SELECT in ContenidoPaso and the field numbers in
    // IntegraPaso follow it, and the loop there reads a fixed 16 fields, so a new column has to be
    // added in all three places.
    static const QStringList e{QStringLiteral("Num. Suc."),
                               QStringLiteral("Trimestre"),
                               QStringLiteral("Año"),
                               QStringLiteral("Tipo Registro (G/C)"),
                               QStringLiteral("Divisa"),
                               QStringLiteral("Num. Ops. Compra"),
                               QStringLiteral("Monto Compra"),
                               QStringLiteral("Num. Ops. Venta"),
                               QStringLiteral("Monto Venta"),
                               QStringLiteral("Institución Nacional (0/1)"),
                               QStringLiteral("Tipo Institución (0/1)"),
                               QStringLiteral("Nombre Institución"),
                               QStringLiteral("Clave o Registro Inst."),
                               QStringLiteral("Divisa Inst."),
                               QStringLiteral("Monto Compra Inst."),
                               QStringLiteral("Monto Venta Inst.")};
    return e;
}

// Gives the whole file as bytes, header first and each line ended by CR LF. The query does not
// filter by branch, so rows merged before are written too. An encoding error is not caught here;
// GeneraPaso turns it into its own notice.
QByteArray ContenidoPaso(TdmMain &dm, int trimestre, int anio, const std::function<void(const QString &)> &progreso)
{
    TCsv csv;
    for (const QString &h : EncabezadoPaso())
        csv.AgregaCampo(codec1252::codifica(h));
    QByteArray r = csv.DameLinea() + "\r\n";
    const auto num = [](const QVariant &v) { return QString::number(v.toLongLong()); };
    dm.dbMain().forEach(
        QStringLiteral("SELECT NumEmp, Trimestre, Year, TipoReg, Divisa, NumOpsCompra, MonAcCompra, NumOpsVenta, "
                       "MonAcVenta, InstFinNac, TipoInst, NombInstFin, ClaveInstFin, DivInstFin, MonCompInstFin, "
                       "MonVentInstFin FROM tTempMonTot WHERE Trimestre = ? AND Year = ? ORDER BY Numero"),
        {trimestre, anio},
        [&](const QSqlQuery &q) {
            const QString tipo = q.value(3).toString();
            if (progreso)
                progreso(QStringLiteral("Agregando el Registro: ") +
                         (tipo == u"G" ? QStringLiteral("General") : QStringLiteral("Contraparte")) +
                         QStringLiteral(", Divisa: ") + (tipo == u"G" ? q.value(4) : q.value(13)).toString() +
                         QStringLiteral("..."));
            QString nombre;
            dm.QuitaCaracteresEspeciales(q.value(11).toString(), true, true, true, nombre);
            const QStringList campos{num(q.value(0)),
                                     num(q.value(1)),
                                     num(q.value(2)),
                                     tipo,
                                     q.value(4).toString(),
                                     num(q.value(5)),
                                     apoyoexportacion::NumeroGeneral(q.value(6).toDouble()),
                                     num(q.value(7)),
                                     apoyoexportacion::NumeroGeneral(q.value(8).toDouble()),
                                     num(q.value(9)),
                                     num(q.value(10)),
                                     nombre,
                                     q.value(12).toString(),
                                     q.value(13).toString(),
                                     apoyoexportacion::NumeroGeneral(q.value(14).toDouble()),
                                     apoyoexportacion::NumeroGeneral(q.value(15).toDouble())};
            csv.Limpia();
            for (const QString &c : campos)
                csv.AgregaCampo(codec1252::codifica(c));
            r += csv.DameLinea() + "\r\n";
        },
        kTabla);
    return r;
}

ResultadoPaso GeneraPaso(TdmMain &dm, const Generacion &g, const QString &nombrePaso,
                         const std::function<void(const QString &)> &progreso,
                         const std::function<void(const QString &)> &abreCarpeta)
{
    if (!HayFilas(dm, g.trimestre, g.anio)) {
        aviso(QStringLiteral("No se ha generado la Información del Período:\r\r") + g.nombrePeriodo +
              QStringLiteral(" de ") + QString::number(g.anio) +
              QStringLiteral(".\r\rNo es posible crear el Archivo.\r\r(Nota: Si no tuvo operaciones no es necesario "
                             "crear el Archivo Temporal.)"));
        return ResultadoPaso::SinFilas;
    }
    const QString ruta = QDir(g.carpeta).filePath(nombrePaso);
    const bool existe = QFileInfo::exists(ruta);
    QString texto = QStringLiteral("\rSe va a generar el Archivo Temporal: ") + nombrePaso +
                    QStringLiteral("\rcon los Montos Totales");
    if (existe)
        texto += QStringLiteral("\r\rEl archivo ya había sido generado anteriormente\ry será reemplazado.\r\r¿ Esta "
                                "seguro de querer sustituirlo ?");
    if (!pregunta(kAlerta, texto, QStringLiteral("¿ Desea continuar ?"), !existe))
        return ResultadoPaso::Cancelado;
    if (progreso)
        progreso(QStringLiteral("Generando el Archivo: ") + nombrePaso + QStringLiteral("..."));
    QByteArray contenido;
    try {
        contenido = ContenidoPaso(dm, g.trimestre, g.anio, progreso);
    } catch (const Codec1252Error &e) {
        qWarning() << "Texto del archivo temporal:" << e.what();
        // The header is part of every good result, so an empty array can only mean this failure
        // and leads to the NoCreado branch below.
        contenido.clear();
    }
    // Written beside the target and put in its place only whole.
    QDir().mkpath(g.carpeta);
    QSaveFile archivo(ruta);
    // The tests run from left to right and stop at the first failure. commit() puts the new file
    // in place of the old one; if it is not reached, QSaveFile discards what it wrote and a
    // previous pass file stays as it was.
    if (contenido.isEmpty() || !archivo.open(QIODevice::WriteOnly) || archivo.write(contenido) != contenido.size() ||
        !archivo.commit()) {
        cierra(progreso);
        aviso(QStringLiteral("No fue posible crear el Archivo: \r") + nombrePaso + u'.');
        return ResultadoPaso::NoCreado;
    }
    cierra(progreso);
    CarpetaExportacion::OfreceAbrir(QStringLiteral("El Archivo Temporal se grabó correctamente.\r\rUbicación: ") +
                                        g.carpeta +
                                        QStringLiteral("\r\r¿ Desea abrir la carpeta donde se grabó el Archivo ?"),
                                    g.carpeta, abreCarpeta);
    return ResultadoPaso::Generado;
}

// Returns how many rows were added, and 0 after a refusal or a database error. elegido is the
// branch's file and propio the path that this office's own pass file has or would have.
int IntegraPaso(TdmMain &dm, int trimestre, int anio, const QString &elegido, const QString &propio)
{
    if (elegido.isEmpty()) {
        advierte(QStringLiteral("No seleccionó algún Archivo de Sucursal."));
        return 0;
    }
    // Canonical paths: another spelling of the office's own file ("..", a link) is still that file.
    const QString canonico = QFileInfo(elegido).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist. The first test keeps a missing
    // elegido from matching a missing propio; it goes on to the not-found notice below.
    if (!canonico.isEmpty() && canonico == QFileInfo(propio).canonicalFilePath()) {
        advierte(QStringLiteral("El Archivo de la Sucursal no puede ser el mismo\rque el Archivo generado localmente "
                                "(Suc: ") +
                 QString::number(dm.EmpresaActiva) + u')');
        return 0;
    }
    QFile archivo(elegido);
    if (canonico.isEmpty() || !archivo.open(QIODevice::ReadOnly)) {
        advierte(QStringLiteral("No se encontró el Archivo de la Sucursal:\r") + elegido);
        return 0;
    }
    LectorLineasCsv lector(archivo);
    QByteArray linea;
    // The first line is the header and is consumed here, so the loop below starts at the data. A
    // lone 0 counts as an empty file.
    if (!lector.Siguiente(linea) || linea.isEmpty() || linea == "0") {
        advierte(QStringLiteral("El Archivo de la Sucursal no contiene registros."));
        return 0;
    }
    TCsv csv(linea);
    // Just the number of columns is checked, not their titles, and extra columns are accepted.
    if (csv.DameNumCampos() < EncabezadoPaso().size()) {
        advierte(QStringLiteral("El archivo no contiene los campos requeridos.\r\rRecuerde que la información de "
                                "algunos es opcional\rpero el Encabezado debe estar completo."));
        return 0;
    }
    QList<Total> filas;
    // Runs parallel to filas, since Total has no branch: entry i of one belongs to entry i of the
    // other.
    QList<int> sucursales;
    while (lector.Siguiente(linea)) {
        csv.PonLinea(linea);
        QByteArray f[16];
        for (int i = 0; i < 16; ++i)
            csv.DameCampo(i, f[i]);
        const auto campo = [&](int i, int ancho) { return codec1252::decodifica(f[i]).left(ancho); };
        const int sucursal = entero(f[0], true);
        // entero gives 0 for what it cannot read, so a row with an unreadable branch number is
        // passed over. So is a row of another period: with quarter 2 of 2024 chosen, a row for
        // branch 7, quarter 1 of 2024 is left out without notice.
        if (sucursal <= 0 || entero(f[1], true) != trimestre || entero(f[2], true) != anio)
            continue;
        Total t;
        t.tipoReg = campo(3, 1);
        t.divisa = campo(4, 3);
        t.compras = entero(f[5]);
        t.montoCompra = real(f[6]);
        t.ventas = entero(f[7]);
        t.montoVenta = real(f[8]);
        t.instFinNac = entero(f[9], true);
        t.tipoInst = entero(f[10], true);
        t.nombInstFin = campo(11, 100);
        t.claveInstFin = campo(12, 15);
        t.divInstFin = campo(13, 3);
        t.compraInst = real(f[14]);
        t.ventaInst = real(f[15]);
        filas.append(t);
        sucursales.append(sucursal);
    }
    // The branch's rows go in whole or not at all.
    try {
        const db::Database db = dm.dbMain();
        db::Transaction tx(db);
        const db::NumberDraw numeros = numerosTotales();
        for (qsizetype i = 0; i < filas.size(); ++i)
            insertaTotal(db, numeros, sucursales[i], trimestre, anio, filas[i]);
        tx.commit();
    } catch (const db::DbError &e) {
        dm.MuestraErrorBD(e, kTabla);
        return 0;
    }
    DialogService::actual().mensaje(QStringLiteral("Se agregaron ") + QString::number(filas.size()) +
                                        QStringLiteral(" Registro(s)."),
                                    TipoMensaje::Informacion);
    return static_cast<int>(filas.size());
}

// Works from the operations and not from tTempMonTot, so it needs no earlier Reune and shows the
// active office alone, without rows merged from other branches.
bool Imprime(TdmMain &dm, const ArchivosUIF::Periodo &periodo, const QString &archivoPdf,
             const std::function<void(const QString &)> &progreso)
{
    // Must last to the end of the function: the query handed to ListadosUIF::Imprime reads
    // tTempMovtos.
    const TablaTrabajo tabla(dm);
    if (!tabla.ok()) {
        advierte(DataMain::MensajeTablaOcupada);
        return false;
    }
    int carga = 0;
    {
        const ProgresoCargador cargador(progreso);
        if (progreso)
            progreso(QStringLiteral("Preparando Información..."));
        carga = CargaTrimestre(dm, Divisas(dm), periodo, progreso);
        cierra(progreso);
    }
    if (carga == 2) {
        advierte(DataMain::MensajeTablaOcupada);
        return false;
    }
    if (carga == 0) {
        advierte(QStringLiteral("No se encontraron Operaciones en el Período."));
        return false;
    }
    // The formulas of the old template, as the list printer takes them.
    using EvidenciaListas::Formula;
    const QString dia = QStringLiteral("dd/MM/yyyy");
    ListadosUIF::Trabajo t;
    t.plantilla = QStringLiteral("MonTots.Rpt");
    t.tituloVentana = QStringLiteral("Totales del Trimestre");
    t.formulas << Formula(QStringLiteral("Empresa"), dm.NombreEmpresaActiva)
               << Formula(QStringLiteral("Titulo"), QStringLiteral("Trimestre del ") + periodo.primero.toString(dia) +
                                                        QStringLiteral(" al ") + periodo.ultimo.toString(dia))
               << Formula(QStringLiteral("NombMN"), dm.DivisaMN)
               << Formula(QStringLiteral("EmpleadoImpr"), dm.NombreEmpActual);
    // The CASE sums split one currency's operations into purchases and sales in a single row.
    // Purchases of 100 at 17.00 and 50 at 17.20 give NumCompras 2, MontoCompra 150 and
    // ImporteCompra 1700 + 860 = 2560. Unlike Reune, it does not ask for a symbol in the
    // catalogue, so a currency left out there is still printed.
    t.consulta = QStringLiteral(
        "SELECT m.NumeroDivisa, d.Divisa, d.Simbolo, SUM(CASE WHEN m.Tipo = 'C' THEN 1 ELSE 0 END) AS NumCompras, "
        "SUM(CASE WHEN m.Tipo = 'C' THEN m.Cantidad ELSE 0 END) AS MontoCompra, SUM(CASE WHEN m.Tipo = 'C' THEN "
        "m.Cantidad * m.Cotizacion ELSE 0 END) AS ImporteCompra, SUM(CASE WHEN m.Tipo = 'V' THEN 1 ELSE 0 END) AS "
        "NumVentas, SUM(CASE WHEN m.Tipo = 'V' THEN m.Cantidad ELSE 0 END) AS MontoVenta, SUM(CASE WHEN m.Tipo = "
        "'V' THEN m.Cantidad * m.Cotizacion ELSE 0 END) AS ImporteVenta FROM tTempMovtos m JOIN tDivisas d ON "
        "d.NumeroDivisa = m.NumeroDivisa WHERE m.NumEmp = ? AND (m.Tipo = 'C' OR m.Tipo = 'V') AND m.Cancelado = ? "
        "AND m.Fecha >= ? AND m.Fecha <= ? GROUP BY m.NumeroDivisa, d.Divisa, d.Simbolo ORDER BY m.NumeroDivisa");
    // In the order of the question marks: Cancelado comes second here, while in the query of Reune
    // it is last.
    t.parametros = {dm.EmpresaActiva, db::toStorageUntyped(false), periodo.primero.toString(Qt::ISODate),
                    periodo.ultimo.toString(Qt::ISODate)};
    return ListadosUIF::Imprime(dm, t, archivoPdf);
}

} // namespace MontosTotales
