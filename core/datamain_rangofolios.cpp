// The operations of a range of folios, gathered whole for the reprint of their receipts.

#include "common/dialogservice.h"
#include "core/copiaoperaciones_p.h"
#include "core/datamain.h"
#include "core/datamain_p.h"
#include "core/operacionesperiodo.h"

using namespace datamain_p;

namespace {

const QString kTempMovtos = QStringLiteral("tTempMovtos");

// The progress window stays up from the emptied table until the routine returns, however it
// returns.
class Progreso
{
public:
    explicit Progreso(TdmMain &dm) : m_dm(dm) { escribe(QStringLiteral("Preparando Información...")); }
    ~Progreso() { cierra(); }
    Progreso(const Progreso &) = delete;
    Progreso &operator=(const Progreso &) = delete;
    void escribe(const QString &linea)
    {
        m_abierto = true;
        if (m_dm.Presentacion.progreso)
            m_dm.Presentacion.progreso(linea);
    }
    void cierra()
    {
        if (std::exchange(m_abierto, false) && m_dm.Presentacion.cierraProgreso)
            m_dm.Presentacion.cierraProgreso();
    }

private:
    TdmMain &m_dm;
    bool m_abierto = false;
};

} // namespace

int TdmMain::CargaRangoFolios(int ultimoFolio, int primerFolio, const QString &tipo)
{
    const db::Database db = dbMain();
    const UsoTemporal uso(*this, kTempMovtos);
    if (!tomaYVaciaTemporal(uso, db, kTempMovtos, true))
        return 2;
    Progreso progreso(*this);

    // Any date, company or state: a receipt is reprinted as it was, cancelled ones too.
    const Sql q(db);
    Condiciones c;
    c.agrega(q("Tipo") + QStringLiteral(" = ?"), {tipo});
    c.agrega(QStringLiteral("%1 >= ? AND %1 <= ?").arg(q("Folio")), {primerFolio, ultimoFolio});

    Copia copia(db, db, kTempMovtos, EmpresaActiva);
    copia.columnas = DataMain::ColumnasCopiaEstandar();
    // Each under its own company, so that a part of another company's folio stays apart from the
    // active company's operation of that folio.
    copia.empresaDeLaFila = true;
    const int iFolio = int(copia.columnas.indexOf(QStringLiteral("Folio")));
    copia.alLeer = [&progreso, iFolio](const QVariantList &r) {
        progreso.escribe(QStringLiteral("Verificando el Folio: ") + r.value(iFolio).toString() + QStringLiteral("..."));
    };
    const bool abiertas = copia.corre(QStringLiteral("tMovtos"), c, false);
    const bool procesadas = copia.corre(QStringLiteral("tProces"), c, true);
    progreso.cierra();
    if (!abiertas && !procesadas) {
        DialogService::actual().mensaje(QStringLiteral("No existen operaciones en el rango de Folios"),
                                        TipoMensaje::Advertencia);
        return 0;
    }
    return 1;
}
