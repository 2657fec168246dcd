/*
 * Prints the receipt of a sale document and shows or exports the list of its articles. Both read
 * the same query, kLineas, with one row per line of the document and the header repeated on each;
 * the receipt copies the rows into a Comprobante, while the list streams them to a report
 * component. Rechazo and MarcaImpreso are separate steps for the caller, before and after
 * printing: neither printing function checks whether the document is applied or cancelled, and
 * neither marks it.
 */
#include "pawn/impresionventas.h"

#include "pawn/apoyoexistencia.h"
#include "pawn/ventaarts.h"

#include "core/datamain.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/rowsource.h"
#include "till/recibos.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ImpresionVentas {

namespace {

// The document's lines with its header and each article's name, in line order.
const QString kLineas = QStringLiteral(
    "SELECT v.NumEmp, v.Folio, v.Fecha, v.ClaveCliente, v.Importe, v.TotCosto, v.TipoOperacion, v.Cancelado, "
    "v.ClaveEmp, l.Partida, l.Codigo, l.Precio, l.Costo, l.IntNoCob, r.Descripcion, r.PesoValor, p.Producto "
    "FROM tVtasArts v JOIN tPartsVtaArts l ON l.NumEmp = v.NumEmp AND l.Folio = v.Folio LEFT JOIN tRemates r ON "
    "r.NumEmp = l.NumEmp AND r.Codigo = l.Codigo LEFT JOIN tProds p ON p.ClaveProd = r.ClaveProd WHERE v.NumEmp = "
    "? AND v.Folio = ? ORDER BY l.NumEmp, l.Folio, l.Partida");

} // namespace

QString Rechazo(TdmMain &dm, int folio, bool relacion)
{
    // The first test that fails decides the text: a document that is both not applied and
    // cancelled is reported as not applied.
    const auto d = VentaArts::Lee(dm, folio);
    if (!d)
        return relacion ? QStringLiteral("Debe seleccionar un Remate o Remisión para poder Imprimir la Relación.")
                        : QStringLiteral("Debe seleccionar un Remate o Remisión para poder Imprimir el Recibo.");
    const QString que = relacion ? QStringLiteral("la Relación") : QStringLiteral("el Recibo");
    if (!d->aplicado)
        return QStringLiteral("No es posible imprimir ") + que +
               QStringLiteral(" de un Remate\ro Remisión que no ha sido aplicado.");
    if (d->cancelado)
        return QStringLiteral("No es posible imprimir ") + que + QStringLiteral(" de un Remate\ro Remisión cancelado.");
    return {};
}

void MarcaImpreso(TdmMain &dm, int folio)
{
    // Touches the header row only, and of the active company; a folio that does not exist there
    // updates nothing and raises no error here.
    dm.dbMain().exec(QStringLiteral("UPDATE tVtasArts SET Impreso = ? WHERE NumEmp = ? AND Folio = ?"),
                     {true, dm.EmpresaActiva, folio}, QStringLiteral("tVtasArts"));
}

bool ImprimeRecibo(TdmMain &dm, int folio)
{
    // Answers false here, while ImpresionEmpeno::Imprime answers true under the same setting: a
    // caller that marks the document only on true leaves it unmarked.
    if (dm.Pref.EmpenosArranque == 1) {
        QApplication::beep();
        return false;
    }
    const auto d = VentaArts::Lee(dm, folio);
    if (!d)
        return false;
    ImpresoraRecibos::Comprobante c;
    c.numero = 13;
    c.porOmision = QStringLiteral("RVTAS102.RPT");
    c.titulo = QStringLiteral("Comprobante");
    c.valores = {{QStringLiteral("txtRFC"), dm.Pref.NombRFC},
                 {QStringLiteral("Empresa"), dm.NombreEmpresaActiva},
                 {QStringLiteral("Usuario"), ApoyoExistencia::nombreCliente(dm, d->claveCliente, true)},
                 {QStringLiteral("TipoOper"), d->esRemate() ? QStringLiteral("REMATE") : QStringLiteral("REMISION")}};
    // Each value is keyed by the query's own column name, so renaming or aliasing a column in
    // kLineas changes the field name the template receives.
    dm.dbMain().forEach(
        kLineas, {dm.EmpresaActiva, folio},
        [&](const QSqlQuery &q) {
            QVariantMap fila;
            const QSqlRecord registro = q.record();
            for (int i = 0; i < registro.count(); ++i)
                fila.insert(registro.fieldName(i), q.value(i));
            // Has to follow the loop: it replaces the Fecha column just copied with the date that
            // VentaArts::Lee returned.
            fila.insert(QStringLiteral("Fecha"), d->fecha);
            c.filas.append(fila);
        },
        QStringLiteral("tPartsVtaArts"));
    return ImpresoraRecibos::enUso().ImprimeComprobante(dm, c);
}

bool ImprimeRelacion(TdmMain &dm, int folio, const QString &archivoPdf)
{
    // EmpenosArranque is not consulted on this path, so the list still runs while receipts are
    // held back.
    ComponenteReporte rpt(*ComponenteReporte::configuracion(QStringLiteral("rptMain")));
    rpt.setReportName(QStringLiteral("VtaArtsUnits.rpt"));
    rpt.setTitulo(QStringLiteral("Relación de Artículos en Remate o Remisión"));
    rpt.ponValor(QStringLiteral("Empresa"), dm.NombreEmpresaActiva);
    rpt.ponValor(QStringLiteral("Titulo"), QStringLiteral("RELACION DE ARTICULOS EN REMATE O REMISION"));
    rpt.ponValor(QStringLiteral("EmpleadoImpr"), dm.NombreEmpActual);
    rpt.setArchivoPdf(archivoPdf);
    CarpetasReporte carpetas;
    carpetas.baseDatos = dm.RutaBaseDatos;
    carpetas.aplicacion = dm.RutaAplicacion;
    SqlRowSource filas(dm.dbMain().qt(), kLineas, {dm.EmpresaActiva, folio});
    const bool hecho = rpt.ejecuta(filas, carpetas, dm.Pref.PausaShowRpt);
    rpt.limpiaValores();
    return hecho;
}

} // namespace ImpresionVentas
