/*
 * Prints two reports on one customer of the active company, and holds the small decisions around
 * them. Both prints fill named values, give the layout its folders and a row source, run it and
 * then clear the values. Imprime takes its row straight from tCliente by SQL, while
 * ImprimePerfiles composes its rows in memory. An error reading the company name is shown and ends
 * Imprime with false; ImprimePerfiles catches none, so its caller must.
 */
#include "customers/evidenciaclte.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/db/primerafila.h"
#include "customers/boletinclte.h"
#include "customers/grabacliente.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/rowsource.h"

#include <QApplication>
#include <QDate>

namespace EvidenciaClte {

QString Clasificacion(bool aparece, const QString &motivo)
{
    // The reason is used only for a customer who appears; otherwise whatever was passed is
    // ignored.
    return aparece ? QStringLiteral("EL USUARIO SI APARECE, MOTIVO: ") + motivo
                   : QStringLiteral("A la fecha el Usuario no se encuentra en las Listas");
}

bool Imprime(const QString &claveCliente, const QString &clasificacion, const QString &archivoPdf)
{
    TdmMain *dm = dmMain();
    ComponenteReporte rpt(QStringLiteral("rptMain"));
    rpt.setReportName(QStringLiteral("evidencia.Rpt"));
    rpt.setTitulo(QStringLiteral("Impresión de Evidencia"));
    rpt.setArchivoPdf(archivoPdf);
    QString empresa;
    try {
        // A company without a row in tEmpresa leaves the name empty and the print goes on; only a
        // database error stops it.
        if (const auto e =
                db::primeraFila(dm->dbMain(), QStringLiteral("SELECT Empresa FROM tEmpresa WHERE NumEmp = ?"),
                                {dm->EmpresaActiva}, QStringLiteral("tEmpresa")))
            empresa = e->at(0).toString();
    } catch (const db::DbError &e) {
        dm->MuestraErrorBD(e, QStringLiteral("tEmpresa"));
        return false;
    }
    rpt.ponValor(QStringLiteral("Empresa"), empresa);
    rpt.ponValor(QStringLiteral("ClasifRiesgo"), clasificacion);
    rpt.ponValor(QStringLiteral("FechaConsulta"), QDate::currentDate());
    // The setting must read day/month/year, as in 05/03/2024. An empty one gives an invalid date
    // too and takes the beep branch, but the report still runs.
    const QDate listas = QDate::fromString(dm->Pref.FecActLstBloq.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (listas.isValid())
        rpt.ponValor(QStringLiteral("FecUltActLista"), listas.toString(QStringLiteral("dd/MM/yyyy")));
    else
        QApplication::beep();
    CarpetasReporte carpetas;
    carpetas.baseDatos = dm->RutaBaseDatos;
    carpetas.aplicacion = dm->RutaAplicacion;
    SqlRowSource filas(dm->dbMain().qt(),
                       QStringLiteral("SELECT * FROM tCliente WHERE NumEmp = ? AND ClaveCliente = ?"),
                       {dm->EmpresaActiva, claveCliente});
    // The result is held so that the values are cleared whether or not the report ran.
    const bool ok = rpt.ejecuta(filas, carpetas, dm->Pref.PausaShowRpt);
    rpt.limpiaValores();
    return ok;
}

bool NegadoACajero(int nivelEmp, int repsVerCajero)
{
    // Both conditions must hold: level 2 with the setting at 0 is denied, level 2 with 1 is
    // allowed, and so is level 1 with 0.
    return nivelEmp == 2 && repsVerCajero == 0;
}

bool ImprimePerfiles(const QString &claveCliente, const QString &archivoPdf)
{
    TdmMain *dm = dmMain();
    const auto cliente = db::primeraFila(dm->dbMain(),
                                         QStringLiteral("SELECT ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, "
                                                        "RFC, Ident FROM tCliente WHERE NumEmp = ? AND ClaveCliente = ?"),
                                         {dm->EmpresaActiva, claveCliente}, QStringLiteral("tCliente"));
    if (!cliente)
        return false;
    const QList<QStringList> perfiles = TextosRiesgo::Perfiles(dm->EmpresaActiva, claveCliente);
    // One row per profile, the customer's fields on each; the blank report has the customer alone.
    MemoryRowSource filas(QStringList{QStringLiteral("ClaveCliente"), QStringLiteral("NombComp"),
                                      QStringLiteral("RFC"), QStringLiteral("Ident"), QStringLiteral("HayPerfil")} +
                          QStringList{QStringLiteral("MesAno"), QStringLiteral("NumOps"), QStringLiteral("MontoAcEqDll"),
                                      QStringLiteral("PromedioDlls"), QStringLiteral("NivelTrans"),
                                      QStringLiteral("InstMonCom"), QStringLiteral("TipoOpMCTxt")});
    // The positions follow the SELECT above: 0 is the key, 1 to 3 the name and surnames joined
    // into NombComp, 4 the RFC and 5 Ident. Six columns become the four customer values each row
    // begins with, so a change to the SELECT must be matched here.
    const QVariantList datos{cliente->at(0),
                             GrabaCliente::NombYApellidos(cliente->at(1).toString(), cliente->at(2).toString(),
                                                          cliente->at(3).toString()),
                             cliente->at(4), cliente->at(5)};
    for (const QStringList &p : perfiles) {
        // Values are placed by position: 4 of the customer, HayPerfil and the profile's texts. To
        // fill the 12 columns a profile must bring 7 texts, in the order from MesAno to
        // TipoOpMCTxt.
        QVariantList fila = datos;
        fila << true;
        for (const QString &t : p)
            fila << t;
        filas.agregaFila(fila);
    }
    // The blank row keeps the same width: 4 customer values, false for HayPerfil and 7 nulls make
    // 12.
    if (perfiles.isEmpty())
        filas.agregaFila(datos + QVariantList{false, {}, {}, {}, {}, {}, {}, {}});
    ComponenteReporte rpt(QStringLiteral("rptMain"));
    rpt.setReportName(QStringLiteral("PerfilesUsr.Rpt"));
    rpt.setTitulo(QStringLiteral("Perfiles Transaccionales"));
    rpt.setArchivoPdf(archivoPdf);
    rpt.ponValor(QStringLiteral("Empresa"), dm->NombreEmpresaActiva);
    rpt.ponValor(QStringLiteral("EmpleadoImpr"), dm->NombreEmpActual);
    rpt.ponValor(QStringLiteral("Titulo"), QStringLiteral("PERFILES TRANSACCIONALES DEL USUARIO:"));
    rpt.ponValor(QStringLiteral("RepVacio"), perfiles.isEmpty()
                                                 ? QStringLiteral("NO EXISTEN PERFILES REGISTRADOS DEL USUARIO")
                                                 : QString());
    CarpetasReporte carpetas;
    carpetas.baseDatos = dm->RutaBaseDatos;
    carpetas.aplicacion = dm->RutaAplicacion;
    const bool ok = rpt.ejecuta(filas, carpetas, dm->Pref.PausaShowRpt);
    rpt.limpiaValores();
    return ok;
}

} // namespace EvidenciaClte
