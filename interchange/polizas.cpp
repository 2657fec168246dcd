/*
 * Turns a day's movements into charge and credit lines, and those into rows of tPolizas, a printed
 * report or a text file. Construye has the day loaded into tTempMovtos, reads it in a fixed order,
 * lets ArmaLineas add it up and looks up each line's concept and account; Genera does the same and
 * then replaces the saved rows in one transaction. The temporary table is shared state, so a hold
 * on it and on tPolizas is taken before loading. The result's estado tells callers how far it got,
 * and Lineas with EscribeArchivo or ImprimeDiario take it from there.
 */
#include "interchange/polizas.h"

#include "common/codec1252.h"
#include "common/dialogservice.h"
#include "core/datamain.h"
#include "core/db/batchinsert.h"
#include "core/db/fieldtype.h"
#include "core/db/transaction.h"
#include "core/operacionesperiodo.h"
#include "core/redondeo.h"
#include "dayclose/reportesdia.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/formatos.h"
#include "platform/reportes/rowsource.h"

#include <QSaveFile>
#include <QSqlQuery>

namespace Polizas {

namespace {

const QString kTempMovtos = QStringLiteral("tTempMovtos");
const QString kPolizas = QStringLiteral("tPolizas");

QVariant guardado(const QVariant &valor)
{
    return db::toStorageUntyped(valor);
}

bool booleano(const QVariant &valor)
{
    return db::fromStorage(db::FieldType::Boolean, valor).toBool();
}

// The rows in the rule's order; the row number keeps rows of equal keys as they were written.
QList<Movimiento> leeMovimientos(const db::Database &db, int empresa)
{
    // The peso group is whatever group currency 0 belongs to; kGrupoPesos stands in when that
    // currency has none or does not exist.
    QString pesos = db.scalar(QStringLiteral("SELECT ClaveGrupo FROM tDivisas WHERE NumeroDivisa = 0"), {},
                              QStringLiteral("tDivisas"))
                        .toString();
    if (pesos.isEmpty())
        pesos = kGrupoPesos;
    QList<Movimiento> filas;
    // The left joins keep movements whose currency or group is not in its table, with those
    // columns empty. A null Cancelado counts as not cancelled. The descending order leaves
    // currency 0 behind the positive ones, so their groups are added up before the peso rows.
    db.forEach(
        QStringLiteral(
            "SELECT t.NumeroDivisa, t.Tipo, t.Cantidad, t.Cotizacion, t.Concepto, t.ClaveConcepto, t.LugarEnRpt, "
            "t.Sistema, t.AfectaCaja, d.ClaveGrupo, g.ClaveConcepto FROM tTempMovtos t "
            "LEFT JOIN tDivisas d ON d.NumeroDivisa = t.NumeroDivisa LEFT JOIN tGrupos g ON g.ClaveGrupo = "
            "d.ClaveGrupo "
            "WHERE t.NumEmp = ? AND (t.Cancelado IS NULL OR t.Cancelado = ?) "
            "ORDER BY t.NumeroDivisa DESC, COALESCE(t.ClaveConcepto, ''), t.Tipo, t.IdRenglon"),
        {empresa, guardado(false)},
        [&](const QSqlQuery &q) {
            Movimiento m;
            m.numeroDivisa = q.value(0).toInt();
            m.tipo = q.value(1).toString();
            m.cantidad = q.value(2).toDouble();
            m.cotizacion = q.value(3).toDouble();
            m.concepto = q.value(4).toString();
            m.claveConcepto = q.value(5).toString();
            m.lugarEnRpt = q.value(6).toInt();
            m.sistema = booleano(q.value(7));
            m.afectaCaja = booleano(q.value(8));
            m.claveGrupo = q.value(9).toString();
            m.conceptoGrupo = q.value(10).toString();
            m.grupoPesos = m.claveGrupo == pesos;
            filas.append(m);
        },
        kTempMovtos);
    return filas;
}

QHash<QString, Concepto> leeConceptos(const db::Database &db, const QList<Linea> &lineas)
{
    QHash<QString, Concepto> conceptos;
    QVariantList claves;
    // Each key is asked for once: lines with keys A, B, A give two marks, "?,?". The empty entry
    // stays when tConcep has no such row, and completa() then sees a blank account.
    for (const Linea &l : lineas)
        if (!conceptos.contains(l.claveConcepto)) {
            conceptos.insert(l.claveConcepto, {});
            claves << l.claveConcepto;
        }
    if (claves.isEmpty())
        return conceptos;
    QStringList marcas;
    for (qsizetype i = 0; i < claves.size(); ++i)
        marcas << QStringLiteral("?");
    db.forEach(
        QStringLiteral("SELECT ClaveConcepto, Concepto, CuentaContable FROM tConcep WHERE ClaveConcepto IN (%1)")
            .arg(marcas.join(u',')),
        claves,
        [&](const QSqlQuery &q) {
            conceptos.insert(q.value(0).toString(), {q.value(1).toString(), q.value(2).toString()});
        },
        QStringLiteral("tConcep"));
    return conceptos;
}

} // namespace

// Adds consecutive movements up in runs of equal group, concept and type. Foreign groups collect
// across runs until the group changes and give lines under the group's concept; peso rows give
// lines under their own concept; cash is summed over the whole day and written last. Buying 100 at
// 17.50 and selling 40 at 18.00 in one foreign group, both with lugarEnRpt 1 and affecting cash,
// gives group charge 1750, group credit 720, cash credit 1750 and cash charge 720, numbered 1 to
// 4.
QList<Linea> ArmaLineas(const QList<Movimiento> &movimientos)
{
    QList<Linea> lineas;
    // The number is taken from the list's size, so a sum that rounds to zero writes no line and
    // leaves no gap: after two lines, the next one written is 3.
    const auto escribe = [&](const QString &clave, const char *tipo, int divisa, double suma) {
        const double importe = DataMain::Redondea(2, suma);
        if (importe != 0)
            lineas.append({int(lineas.size()) + 1, clave, QString::fromLatin1(tipo), divisa, importe});
    };
    double cargoGrupo = 0, abonoGrupo = 0, cargoConcepto = 0, abonoConcepto = 0, abonoCaja = 0, cargoCaja = 0;
    const Movimiento *inicio = nullptr; // the first row of the run in progress

    // The run begun at `inicio` ends where a run of `grupo` starts.
    const auto terminaCorrida = [&](const QString &grupo, bool dePesos) {
        if (grupo != inicio->claveGrupo && !inicio->grupoPesos) {
            escribe(inicio->conceptoGrupo, "0", inicio->numeroDivisa, cargoGrupo);
            escribe(inicio->conceptoGrupo, "1", inicio->numeroDivisa, abonoGrupo);
            cargoGrupo = abonoGrupo = 0;
        }
        // When the first peso run follows a foreign group, the concept sums are still zero, since
        // foreign rows go to the group sums, and escribe drops them.
        if (dePesos) {
            escribe(inicio->claveConcepto, "0", 0, cargoConcepto);
            escribe(inicio->claveConcepto, "1", 0, abonoConcepto);
        }
        cargoConcepto = abonoConcepto = 0;
    };

    for (const Movimiento &m : movimientos) {
        const bool nueva =
            !inicio || m.claveGrupo != inicio->claveGrupo || m.concepto != inicio->concepto || m.tipo != inicio->tipo;
        if (nueva && inicio)
            terminaCorrida(m.claveGrupo, m.grupoPesos);
        if (nueva)
            inicio = &m;
        // Earlier balances shape the runs but add to no sum.
        if (m.lugarEnRpt != 1)
            continue;
        const double valor = m.cantidad * m.cotizacion;
        const bool pesos = m.numeroDivisa == 0;
        const bool compra = m.tipo == u"C", venta = m.tipo == u"V", entrada = m.tipo == u"I", salida = m.tipo == u"E";
        // The currency decides the side and the group decides the sum. An entry of foreign
        // currency is a charge, but an entry of pesos is a credit; exits are the reverse. Peso
        // rows marked sistema skip this part and can still move cash.
        if (!(pesos && m.sistema)) {
            const bool cargo = compra || (entrada && !pesos) || (salida && pesos);
            const bool abono = venta || (salida && !pesos) || (entrada && pesos);
            const bool deGrupo = !m.grupoPesos;
            if (cargo)
                (deGrupo ? cargoGrupo : cargoConcepto) += valor;
            if (abono)
                (deGrupo ? abonoGrupo : abonoConcepto) += valor;
        }
        // Cash takes the opposite side. Purchases and sales move it, while entries and exits of
        // foreign currency do so only in the group kGrupoConCaja. A peso entry of 500 at rate 1,
        // not marked sistema, credits its concept with 500 and charges cash with 500.
        if (m.afectaCaja) {
            const bool conCaja = m.claveGrupo == kGrupoConCaja;
            if (compra || (salida && pesos) || (entrada && conCaja))
                abonoCaja += valor;
            if (venta || (entrada && pesos) || (salida && conCaja))
                cargoCaja += valor;
        }
    }
    // The end of the rows starts a run of the last group with no concept: the pending peso
    // concept's lines, or the last group's when the day ends on another group.
    if (inicio)
        terminaCorrida(inicio->grupoPesos ? inicio->claveGrupo : QString(), inicio->grupoPesos);
    escribe(kConceptoCaja, "1", 0, abonoCaja);
    escribe(kConceptoCaja, "0", 0, cargoCaja);
    return lineas;
}

// A concept absent from the table gives an empty account too. With no lines the answer is true, so
// a loaded day whose sums all round to zero ends as Hecha.
bool Poliza::completa() const
{
    for (const Linea &l : lineas)
        if (conceptos.value(l.claveConcepto).cuenta.trimmed().isEmpty())
            return false;
    return true;
}

Poliza Construye(TdmMain &dm, const QDate &dia, const Avance &avance)
{
    Poliza p;
    const ReportesDia::Retencion tablas(dm, {kTempMovtos, kPolizas});
    if (!tablas.ok()) {
        if (avance)
            avance({});
        DialogService::actual().mensaje(DataMain::MensajeTablaOcupada, TipoMensaje::Advertencia);
        p.estado = Poliza::Ocupada;
        return p;
    }
    if (avance)
        avance(QStringLiteral("Preparando Información..."));
    const int r = dm.CargaMovimientosPoliza(true, true, dia, true, false);
    // Only 1 goes on; 2 is reported as busy and any other result as a day without operations. Both
    // leave lineas and conceptos empty.
    if (r != 1) {
        p.estado = r == 2 ? Poliza::Ocupada : Poliza::SinOperaciones;
        return p;
    }
    const db::Database db = dm.dbMain();
    p.lineas = ArmaLineas(leeMovimientos(db, dm.EmpresaActiva));
    p.conceptos = leeConceptos(db, p.lineas);
    p.estado = p.completa() ? Poliza::Hecha : Poliza::SinCuenta;
    return p;
}

Poliza Genera(TdmMain &dm, const Clave &clave, bool todaLaEmpresa, const Avance &avance)
{
    // Taken before Construye's own hold, so that this one spans the load, the deletions and the
    // inserts.
    const ReportesDia::Retencion tablas(dm, {kTempMovtos, kPolizas});
    Poliza p = Construye(dm, clave.fecha, avance);
    // SinCuenta goes on: its lines are saved too, and the caller decides what to do about the
    // accounts.
    if (p.estado == Poliza::Ocupada || p.estado == Poliza::SinOperaciones)
        return p;
    if (avance)
        avance(QStringLiteral("Generando la Póliza..."));
    const db::Database db = dm.dbMain();
    // Deleting and inserting share one transaction, so generating a key again replaces its rows
    // rather than doubling them, and an exception before commit leaves none of it committed.
    db::Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM tTempMovtos WHERE Cancelado = ?"), {guardado(true)}, kTempMovtos);
    if (todaLaEmpresa)
        db.exec(QStringLiteral("DELETE FROM tPolizas WHERE NumEmp = ?"), {clave.empresa}, kPolizas);
    else
        db.exec(QStringLiteral("DELETE FROM tPolizas WHERE NumEmp = ? AND NumPoliza = ? AND Fecha = ?"),
                {clave.empresa, clave.numero, guardado(clave.fecha)}, kPolizas);
    db::BatchInsert lineas(db, kPolizas,
                           {QStringLiteral("NumEmp"), QStringLiteral("NumPoliza"), QStringLiteral("Fecha"),
                            QStringLiteral("TipoPoliza"), QStringLiteral("NumeroMovto"), QStringLiteral("NumeroDivisa"),
                            QStringLiteral("ConceptoPoliza"), QStringLiteral("ClaveConcepto"),
                            QStringLiteral("TipoMovto"), QStringLiteral("Cantidad")});
    // Values follow the order of the columns above. The concept is cut to 30 characters for the
    // table, while the text file takes up to 100.
    for (const Linea &l : p.lineas)
        lineas.add({clave.empresa, clave.numero, guardado(clave.fecha), QStringLiteral("D"), l.numeroMovto,
                    l.numeroDivisa, clave.concepto.left(30), l.claveConcepto, l.tipoMovto, l.cantidad});
    lineas.finish();
    tx.commit();
    return p;
}

void Limpia(TdmMain &dm, const Clave &clave)
{
    dm.dbMain().exec(QStringLiteral("DELETE FROM tPolizas WHERE NumEmp = ? AND NumPoliza = ? AND Fecha = ?"),
                     {clave.empresa, clave.numero, guardado(clave.fecha)}, kPolizas);
}

// Fixed-width line: number 12 is padded to nine places with seven blanks, and the concept is cut
// or filled to exactly 100, starting at column 41. With a number of up to nine digits the whole
// line is 148 characters.
QString LineaEncabezado(const QDate &dia, qint64 numero, const QString &concepto)
{
    return QStringLiteral("P  ") + dia.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("    3 ") +
           QString::number(numero).rightJustified(9, u' ') + QStringLiteral(" 1 ") +
           QStringLiteral("0").leftJustified(10, u' ') + u' ' + concepto.left(100).leftJustified(100, u' ') +
           QStringLiteral(" 11 0 0 ");
}

QString LineaMovimiento(TdmMain &dm, const QString &cuenta, const QString &tipoMovto, double importe, Estilo estilo)
{
    QString limpia;
    dm.QuitaCaracteresEspeciales(cuenta, false, true, true, limpia);
    const bool dia = estilo == Estilo::Dia;
    // Style Dia writes 1750 as "1750.00" behind 13 blanks; the other style uses the pattern "0.0"
    // and puts the blanks after. The padding fills but does not cut, so an account over 30
    // characters would push later columns to the right.
    const QString monto = formatos::numero(importe, dia ? QStringLiteral("0.00") : QStringLiteral("0.0"));
    const QString cero = dia ? QStringLiteral("0.00") : QStringLiteral("0.0");
    const auto ancho20 = [dia](const QString &t) {
        return dia ? t.rightJustified(20, u' ') : t.leftJustified(20, u' ');
    };
    return QStringLiteral("M1 ") + limpia.leftJustified(30, u' ') + u' ' + QString(20, u' ') + u' ' + tipoMovto + u' ' +
           ancho20(monto) + u' ' + QStringLiteral("0").leftJustified(10, u' ') + u' ' + ancho20(cero) + u' ' +
           QString(100, u' ') + u' ' + QString(4, u' ') + u' ';
}

QStringList Lineas(TdmMain &dm, const Poliza &p, const QDate &dia, qint64 numero, const QString &concepto,
                   Estilo estilo)
{
    QStringList r{LineaEncabezado(dia, numero, concepto)};
    for (const Linea &l : p.lineas)
        r << LineaMovimiento(dm, p.conceptos.value(l.claveConcepto).cuenta, l.tipoMovto, l.cantidad, estilo);
    return r;
}

QString NombreArchivoDia(const QDate &dia, qint64 numero)
{
    return QStringLiteral("PolDia") + dia.toString(QStringLiteral("yyyyMMdd")) + u'_' + QString::number(numero) +
           QStringLiteral(".txt");
}

QString NombreArchivoRango(const QDate &inicial, const QDate &final)
{
    return QStringLiteral("PolDia_") + inicial.toString(QStringLiteral("dd-MM-yyyy")) + u'_' +
           final.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".txt");
}

bool EscribeArchivo(const QString &ruta, const QStringList &lineas, QString &error)
{
    QByteArray bytes;
    // All lines are encoded before the file is opened, so one that cannot be encoded stops the
    // work with the target untouched.
    for (const QString &l : lineas) {
        const std::optional<QByteArray> linea = codec1252::intentaCodificar(l, &error);
        if (!linea)
            return false;
        bytes += *linea + "\r\n";
    }
    // QSaveFile writes aside and replaces the target only on commit, so a short write or a failed
    // commit leaves an earlier file as it was.
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(bytes) != bytes.size() || !archivo.commit()) {
        error = archivo.errorString();
        return false;
    }
    return true;
}

// A day off is replaced by the day proposed in siguiente, and the loop goes on from there. From
// day 1 to 7, with 3 and 4 off and 5 proposed, the list is 1, 2, 5, 6, 7. The proposed day has to
// lie after d, or the loop would not advance; past final it ends the list.
QList<QDate> DiasLaborables(TdmMain &dm, const QDate &inicial, const QDate &final)
{
    QList<QDate> dias;
    for (QDate d = inicial; d.isValid() && d <= final; d = d.addDays(1)) {
        QDate anterior, siguiente;
        QString motivo;
        if (dm.ChecaDiaNoLaboral(nullptr, anterior, d, siguiente, motivo))
            d = siguiente;
        if (!d.isValid() || d > final)
            break;
        dias << d;
    }
    return dias;
}

QString CuentaCaja(TdmMain &dm)
{
    return dm.dbMain()
        .scalar(QStringLiteral("SELECT CuentaContable FROM tConcep WHERE ClaveConcepto = ?"), {kConceptoCaja},
                QStringLiteral("tConcep"))
        .toString();
}

bool Ejecuta(TdmMain &dm, const QString &archivo, const QString &titulo, const QList<QPair<QString, QVariant>> &valores,
             RowSource &filas, bool impresora, const QString &archivoPdf)
{
    // Works on a copy, so sending one report to the printer does not change the registered
    // configuration, which has to exist before this runs.
    ComponenteReporte::Configuracion config = *ComponenteReporte::configuracion(QStringLiteral("rptMain"));
    if (impresora)
        config.salida = ComponenteReporte::Salida::Impresora;
    ComponenteReporte rpt(config);
    rpt.setReportName(archivo);
    rpt.setTitulo(titulo);
    for (const auto &[nombre, valor] : valores)
        rpt.ponValor(nombre, valor);
    if (impresora)
        rpt.setImpresora(dm.ImpresoraActual);
    rpt.setArchivoPdf(archivoPdf);
    CarpetasReporte carpetas;
    carpetas.baseDatos = dm.RutaBaseDatos;
    carpetas.aplicacion = dm.RutaAplicacion;
    const bool hecho = rpt.ejecuta(filas, carpetas, dm.Pref.PausaShowRpt);
    rpt.limpiaValores();
    return hecho;
}

bool ImprimeDiario(TdmMain &dm, const Poliza &p, const QDate &dia, qint64 numero, const QString &ctaCaja,
                   bool impresora, const QString &archivoPdf)
{
    MemoryRowSource filas({QStringLiteral("NumeroMovto"), QStringLiteral("ClaveConcepto"), QStringLiteral("Concepto"),
                           QStringLiteral("CuentaContable"), QStringLiteral("NumeroDivisa"), QStringLiteral("Cargo"),
                           QStringLiteral("Abono")});
    // Each line fills one of the two amount columns and puts 0.0 in the other: type "0" with 1750
    // gives Cargo 1750 and Abono 0.
    for (const Linea &l : p.lineas) {
        const Concepto c = p.conceptos.value(l.claveConcepto);
        const bool cargo = l.tipoMovto == u"0";
        filas.agregaFila(QVariantList{l.numeroMovto, l.claveConcepto, c.nombre, c.cuenta, l.numeroDivisa,
                                      cargo ? QVariant(l.cantidad) : QVariant(0.0),
                                      cargo ? QVariant(0.0) : QVariant(l.cantidad)});
    }
    return Ejecuta(dm, QStringLiteral("PolDia.Rpt"), QStringLiteral("Póliza de Diario"),
                   {{QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                    {QStringLiteral("DiaOperaciones"), dia.toString(QStringLiteral("dd/MM/yyyy"))},
                    {QStringLiteral("CtaContCaja"), ctaCaja},
                    {QStringLiteral("NoPoliza"), numero}},
                   filas, impresora, archivoPdf);
}

} // namespace Polizas
