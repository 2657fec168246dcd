#include "compliance/lists/relevan.h"

#include "compliance/lists/cliente.h"
#include "core/datamain.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

namespace Relevan {

namespace {
constexpr int kAnchoTexto = 255;
}

int InsertaRelevan(TdmMain &dm, const TRCT_Relevan &r)
{
    const db::Database bd = dm.dbMain();
    const QString tabla = QStringLiteral("tRelevan");
    db::Transaction t(bd, db::Transaction::Nesting::Join);
    db::NumberDraw draw;
    draw.sources = {{esquema::tabla(db::names::Main, tabla), QStringLiteral("NoRelevan"), {}}};
    const qint64 n = db::insertWithNextNumber(bd, draw, [&](qint64 numero) {
        bd.exec(QStringLiteral("INSERT INTO tRelevan (NoRelevan, NumEmp, Tipo, Folio, Fecha, Hora, NumeroDivisa, "
                               "Cantidad, ClaveEmp, ClaveCliente, Observaciones, Motivo, TipoRelev, SubTipoRelev, "
                               "Sistema, Reportada, TipoOperacion, FechaDetec, EliminXAnt, Es24Horas) VALUES (?, ?, ?, "
                               "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {numero,
                 r.NumEmp,
                 r.Tipo,
                 numero,
                 r.Fecha,
                 r.Hora,
                 r.NumeroDivisa,
                 r.Cantidad,
                 r.ClaveEmp,
                 r.ClaveCliente,
                 r.Observaciones.left(kAnchoTexto),
                 r.Motivo.left(kAnchoTexto),
                 r.TipoRelev,
                 r.SubTipoRelev,
                 r.Sistema,
                 r.Reportada,
                 r.TipoOperacion,
                 r.FechaDetec,
                 r.EliminXAnt,
                 r.Es24Horas},
                tabla);
    });
    t.commit();
    return int(n);
}

int RegistraAlertaLista(TdmMain &dm, const QString &claveCliente, int idPersona, const QString &motivo, int codigoLista)
{
    QString cliente = claveCliente;
    QString texto = motivo;
    const bool relacionado = cliente.isEmpty();
    if (relacionado)
        Cliente::DameTextoRelacionado(idPersona, cliente, texto);
    // Only the tax authority's list writes its hits as alerts.
    const QString lista = codigoLista == 12 ? QStringLiteral("SAT") : QString::number(codigoLista);
    TRCT_Relevan r;
    r.NumEmp = dm.EmpresaActiva;
    r.Tipo = QStringLiteral("N");
    r.Fecha = QDate::currentDate();
    r.Hora = QTime::currentTime();
    r.ClaveEmp = dm.ClaveEmpActual;
    r.ClaveCliente = cliente;
    QString observaciones = relacionado ? QStringLiteral("BUSQUEDA DE PERSONA RELACIONADA EN LISTA $$$")
                                        : QStringLiteral("BUSQUEDA DE USUARIO EN LISTA $$$");
    QString razon = relacionado ? QStringLiteral("PERSONA RELACIONADA SE ENCUENTRA EN LISTA $$$ ACTUALIZADA : ") + texto
                                : QStringLiteral("USUARIO SE ENCUENTRA EN LISTA $$$ ACTUALIZADA");
    r.Observaciones = observaciones.replace(QStringLiteral("$$$"), lista);
    r.Motivo = razon.replace(QStringLiteral("$$$"), lista);
    r.TipoRelev = QStringLiteral("I");
    r.TipoOperacion = dm.Pref.TipoOpInuUsr;
    r.FechaDetec = r.Fecha;
    return InsertaRelevan(dm, r);
}

} // namespace Relevan
