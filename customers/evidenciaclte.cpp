#include "customers/evidenciaclte.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/db/primerafila.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/rowsource.h"

#include <QApplication>
#include <QDate>

namespace EvidenciaClte {

QString Clasificacion(bool aparece, const QString &motivo)
{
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
    const bool ok = rpt.ejecuta(filas, carpetas, dm->Pref.PausaShowRpt);
    rpt.limpiaValores();
    return ok;
}

} // namespace EvidenciaClte
