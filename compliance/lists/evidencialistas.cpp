/*
 * Builds print jobs for the list databases and runs them through whichever printer is installed.
 * Arma fills a Trabajo with heading formulas, a parameterised query and a selection text, and
 * ImprimeTrabajo hands it to the installed Impresion or to the report engine. ImpresionReportes
 * then splits each formula line back into name and value, picks the database and feeds the rows to
 * the component. Formula and valorDeFormula are inverses, so a change to the quoting in one must
 * be made in the other.
 */
#include "compliance/lists/evidencialistas.h"

#include "compliance/lists/descargalistas.h"
#include "core/datamain.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/rowsource.h"

namespace EvidenciaListas {

namespace {

// Shared by every print in the process and not owned: whoever installs a printer must keep it
// alive until instala replaces it or sets nullptr.
Impresion *g_impresion = nullptr;

// The named value of a formula line "Name = 'value'" or "Name = number".
std::pair<QString, QString> valorDeFormula(const QString &formula)
{
    // The split is at the first " = ", so a value that itself contains " = " stays whole. "Empresa
    // = 'D''Or'" gives Empresa and D'Or; "TotAgrYAdd = 12" has no quotes and gives 12 as it
    // stands.
    const qsizetype igual = formula.indexOf(QStringLiteral(" = "));
    QString valor = formula.mid(igual + 3);
    if (valor.size() >= 2 && valor.startsWith(u'\'') && valor.endsWith(u'\'')) {
        valor = valor.mid(1, valor.size() - 2);
        valor.replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    return {formula.left(igual), valor};
}

// Per kind, in the order of Tipo: the title and the rows it selects.
struct Clase
{
    const char *titulo;
    bool sistema, listaBlq;
};
// Indexed by int(tipo), so a new Tipo needs its row at the same position here.
const Clase clases[] = {
    {"Evidencia de Actualización de Lista SDN/OFAC", true, false},
    {"Evidencia de Actualización de Lista ONU", true, true},
    {"Evidencia de Actualización de Lista SDN/OFAC", false, false},
    {"Evidencia de Actualización de Lista de Personas Bloqueadas", false, true},
};

QString verdad(bool b)
{
    return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

} // namespace

// Any connection name other than the SAT one reads from the blocked-persons database. The job's
// selection text is not used here; the rows come from the query and its bound values alone.
bool ImpresionReportes::imprime(TdmMain &dm, const Trabajo &t)
{
    ComponenteReporte rpt(t.componente);
    rpt.setReportName(t.plantilla);
    rpt.setTitulo(t.titulo);
    rpt.setArchivoPdf(archivoPdf);
    for (const QString &f : t.formulas) {
        const auto [nombre, valor] = valorDeFormula(f);
        rpt.ponValor(nombre, valor);
    }
    CarpetasReporte carpetas;
    carpetas.baseDatos = dm.RutaBaseDatos;
    carpetas.listaPSR = DescargaListas::CarpetaListaPSR(dm);
    carpetas.listaSAT = DescargaListas::CarpetaLista(dm, QStringLiteral("DataBaseListaSAT"));
    carpetas.aplicacion = dm.RutaAplicacion;
    const db::Database bd = t.conexion == db::names::ListaSAT ? dm.dbListaSAT() : dm.dbListaPSR();
    SqlRowSource filas(bd.qt(), t.consulta, t.parametros);
    const bool ok = rpt.ejecuta(filas, carpetas, dm.Pref.PausaShowRpt);
    rpt.limpiaValores();
    return ok;
}

Trabajo Arma(TdmMain &dm, Tipo tipo, int numero)
{
    Trabajo t;
    // The day is taken once, so the printed date, the bound parameter and the selection text agree
    // even if midnight passes meanwhile.
    t.fecha = QDate::currentDate();
    t.numero = numero;
    const Clase &c = clases[int(tipo)];
    const QString titulo = QString::fromUtf8(c.titulo);
    t.sistema = c.sistema;
    t.listaBlq = c.listaBlq;
    t.formulas = FormulasEncabezado(dm);
    t.formulas << Formula(QStringLiteral("Titulo"), titulo)
               << Formula(QStringLiteral("Titulo2"),
                          QStringLiteral("Fecha de Actualización: ") + t.fecha.toString(QStringLiteral("dd/MM/yyyy")))
               << QStringLiteral("TotAgrYAdd = %1").arg(numero);
    // The three placeholders are bound by position from t.parametros: date, Sistema, ListaBlq.
    t.consulta = QStringLiteral("SELECT ClavePersona, NumeroSuLista, NombreSDN, TipoSDN, PrgSancionado, Titulo, "
                                "Ciudad, Pais, FecUltAct FROM tPersonasRiesgo WHERE FecUltAct = ? AND Sistema = ? "
                                "AND ListaBlq = ? ORDER BY NombreSDN, ClavePersona");
    // Read outside the data layer: the Booleans go as the 0 or 1 stored, the date as its text.
    t.parametros = {t.fecha.toString(Qt::ISODate), int(t.sistema), int(t.listaBlq)};
    // For the ONU kind on 5 March 2024 this reads FecUltAct = Date( 2024, 3, 5), with Sistema and
    // ListaBlq both TRUE.
    t.seleccion = QStringLiteral("{tpersonasriesgo.FecUltAct} = Date( %1, %2, %3)")
                      .arg(t.fecha.year())
                      .arg(t.fecha.month())
                      .arg(t.fecha.day()) +
                  QStringLiteral(" AND {tpersonasriesgo.Sistema} = ") + verdad(t.sistema) +
                  QStringLiteral(" AND {tpersonasriesgo.ListaBlq} = ") + verdad(t.listaBlq);
    return t;
}

QString Formula(const QString &nombre, const QString &valor)
{
    QString v = valor;
    v.replace(QStringLiteral("'"), QStringLiteral("''"));
    return nombre + QStringLiteral(" = '") + v + u'\'';
}

QStringList FormulasEncabezado(TdmMain &dm)
{
    QString linea1, linea2, linea3;
    dm.DameEncabezadoSucursal(linea1, linea2, linea3);
    return {Formula(QStringLiteral("Empresa"), dm.NombreEmpresaActiva), Formula(QStringLiteral("SucNumYNom"), linea1),
            Formula(QStringLiteral("DomEmpr"), linea2), Formula(QStringLiteral("RFCNomb"), linea3)};
}

void instala(Impresion *impresion)
{
    g_impresion = impresion;
}

bool ImprimeTrabajo(TdmMain &dm, const Trabajo &trabajo)
{
    // Built on first use and kept for later prints; its archivoPdf stays empty, so this fallback
    // goes to the preview.
    static ImpresionReportes vista;
    Impresion *impresion = g_impresion ? g_impresion : &vista;
    return impresion->imprime(dm, trabajo);
}

bool Imprime(TdmMain &dm, Tipo tipo, int numero)
{
    return ImprimeTrabajo(dm, Arma(dm, tipo, numero));
}

} // namespace EvidenciaListas
