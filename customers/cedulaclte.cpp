/*
 * Prints one customer's record card from the database. Imprime first reads whether the customer is
 * a company, picks the report layout from that, hands the report its named values (company name,
 * legends, photo) and then runs it over a one-row query; DameLeyendas supplies the two legend
 * texts. Both take the settings from the shared data module, which must exist before either is
 * called.
 */
#include "customers/cedulaclte.h"

#include "core/datamain.h"
#include "core/db/primerafila.h"
#include "customers/fotoscliente.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/rowsource.h"
#include "shell/buscacts.h"

namespace CedulaClte {

Leyendas DameLeyendas(bool personaMoral)
{
    const TdmMain *dm = dmMain();
    if (personaMoral || dm->Pref.AddDeclaraCV == 0)
        return {};
    // A text of 300 characters gives parts of 254 and 46. One of 600 gives 254 and 254, and its
    // last 92 characters are not printed.
    return {dm->Pref.TxtDeclara.left(254), dm->Pref.TxtDeclara.mid(254, 254)};
}

bool Imprime(const QString &claveCliente, const QString &archivoPdf)
{
    TdmMain *dm = dmMain();
    bool moral = false;
    try {
        const auto fila = db::primeraFila(dm->dbMain(),
                                          QStringLiteral("SELECT PersonaMoral FROM tCliente WHERE NumEmp = ? AND "
                                                         "ClaveCliente = ?"),
                                          {dm->EmpresaActiva, claveCliente}, QStringLiteral("tCliente"));
        // A key with no customer returns false with no message here; a database error is shown
        // before returning.
        if (!fila)
            return false;
        moral = fila->at(0).toBool();
    } catch (const db::DbError &e) {
        dm->MuestraErrorBD(e, QStringLiteral("tCliente"));
        return false;
    }
    ComponenteReporte rpt(QStringLiteral("rptMain"));
    rpt.setReportName(moral ? QStringLiteral("FichaEmpr.Rpt") : QStringLiteral("FichaClte.Rpt"));
    rpt.setTitulo(QStringLiteral("Impresión de Cédula"));
    rpt.setArchivoPdf(archivoPdf);
    QString empresa;
    try {
        if (const auto e =
                db::primeraFila(dm->dbMain(), QStringLiteral("SELECT Empresa FROM tEmpresa WHERE NumEmp = ?"),
                                {dm->EmpresaActiva}, QStringLiteral("tEmpresa")))
            empresa = e->at(0).toString();
    } catch (const db::DbError &e) {
        // A failed read of the company's name is logged, not shown, and the card still prints with
        // that name blank.
        dm->GrabaError(e.message(), QStringLiteral("tEmpresa"));
    }
    const Leyendas leyendas = DameLeyendas(moral);
    rpt.ponValor(QStringLiteral("Empresa"), empresa);
    rpt.ponValor(QStringLiteral("RFCNomb"), dm->Pref.NombRFC);
    rpt.ponValor(QStringLiteral("Version"), TfrmBuscActs::VersionInstalada());
    rpt.ponValor(QStringLiteral("Leyenda"), leyendas.Leyenda);
    rpt.ponValor(QStringLiteral("LeyendaAdic"), leyendas.LeyendaAdic);
    // The photo only when the customer has one of its own.
    rpt.ponValor(QStringLiteral("Foto"), FotosCliente::Lee(FotosCliente::Imagenes(claveCliente).value(0)).toImage());
    CarpetasReporte carpetas;
    carpetas.baseDatos = dm->RutaBaseDatos;
    carpetas.aplicacion = dm->RutaAplicacion;
    // The LEFT JOINs keep the customer's row when a catalogue key has no match. The state is
    // reached through the city and the country through the state, so a customer without a city
    // prints all three blank.
    SqlRowSource filas(dm->dbMain().qt(),
                       QStringLiteral("SELECT c.*, ci.Ciudad, e.Estado, p.Pais, t.TipoId, s.Sector FROM tCliente c "
                                      "LEFT JOIN tCiudad ci ON ci.ClaveCiudad = c.ClaveCiudad LEFT JOIN tEstados e ON "
                                      "e.ClaveEstado = ci.ClaveEstado LEFT JOIN tPaises p ON p.ClavePais = "
                                      "e.ClavePais LEFT JOIN tTiposId t ON t.ClaveId = c.ClaveId LEFT JOIN tSector s "
                                      "ON s.ClaveSector = c.ClaveSector WHERE c.NumEmp = ? AND c.ClaveCliente = ?"),
                       {dm->EmpresaActiva, claveCliente});
    const bool ok = rpt.ejecuta(filas, carpetas, dm->Pref.PausaShowRpt);
    rpt.limpiaValores();
    return ok;
}

} // namespace CedulaClte
