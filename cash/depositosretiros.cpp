/*
 * Stores each movement of a cheque account as two linked rows of tMovtos, and reads, cancels and
 * marks such rows afterwards. Aplica makes its checks first and returns before writing when one
 * refuses; it then stores the complement ahead of the account's row, because that row carries the
 * complement's folio and type. Lee rebuilds an Operacion from a stored row, and Cancela and
 * MarcaImpreso use the type and folio in it to find the rows again.
 */
#include "cash/depositosretiros.h"

#include "cash/costosalida.h"
#include "cash/listaoperaciones.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"

#include <QSqlQuery>

namespace DepositosRetiros {

namespace {

const QString kMovtos = QStringLiteral("tMovtos");

// Only "I" turns into "E"; whatever else comes in gives "I".
QString opuesto(const QString &tipo)
{
    return tipo == u"I" ? QStringLiteral("E") : QStringLiteral("I");
}

// Sets the columns that both rows share; the caller appends the row before and posts it after.
// Type and folio come as arguments because the complement has its own, while the rest is read from
// `op`. The texts are cut to 60 characters here, so callers pass them whole.
void llena(TdmMain &dm, db::Dataset &ds, const Operacion &op, const QString &tipo, int folio)
{
    ds.setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
    ds.setValue(QStringLiteral("Tipo"), tipo);
    ds.setValue(QStringLiteral("Folio"), folio);
    ds.setValue(QStringLiteral("Fecha"), op.fecha);
    ds.setValue(QStringLiteral("Hora"), op.hora);
    ds.setValue(QStringLiteral("ClaveConcepto"), op.claveConcepto);
    ds.setValue(QStringLiteral("Concepto"), op.concepto.left(60));
    ds.setValue(QStringLiteral("Observaciones"), op.observaciones.left(60));
    ds.setValue(QStringLiteral("ClaveCliente"), op.claveCliente);
    ds.setValue(QStringLiteral("ClaveEmp"), dm.ClaveEmpActual);
    ds.setValue(QStringLiteral("Impreso"), false);
    ds.setValue(QStringLiteral("Cancelado"), false);
    ds.setValue(QStringLiteral("EsCompl"), false);
    ds.setValue(QStringLiteral("FormaCompl"), op.forma);
}

// A refused post drops the half-filled row from the dataset before the error goes on, so the
// dataset is not left in the middle of an insert.
void graba(db::Dataset &ds)
{
    try {
        ds.post();
    } catch (...) {
        ds.cancel();
        throw;
    }
}

// A row that is not found is passed over without an error. There is no transaction here: Cancela
// opens the one that holds both calls together.
void marca(TdmMain &dm, const QString &tipo, int folio, const QString &motivo)
{
    const auto ds = ListaOperaciones::Fila(dm, kMovtos, tipo, folio);
    if (ds->eof())
        return;
    ds->edit();
    ds->setValue(QStringLiteral("Cancelado"), true);
    ds->setValue(QStringLiteral("MotCancel"), motivo.left(40));
    ds->post();
}

} // namespace

QString Mensaje(Resultado r)
{
    switch (r) {
    case Resultado::Aplicada:
        return {};
    case Resultado::FaltaDivisaRel:
        return QStringLiteral("Debe seleccionar una Divisa Relacionada.");
    case Resultado::FaltaCuentaCompl:
        return QStringLiteral("Debe seleccionar una Cuenta complementaria.");
    case Resultado::ConceptoResultados:
        return QStringLiteral("No es posible registrar una Operación\rcontra Efectivo o entre Chequeras\rcon un "
                              "Concepto de Resultados.\r\rEl Registro será eliminado.");
    case Resultado::ExistenciasOcupadas:
        return QStringLiteral("Otra Persona no permite obtener las\rExistencias por el momento.\r\r") +
               QStringLiteral("Deberá intentarlo mas tarde.") + QStringLiteral("\r\r") +
               QStringLiteral("El registro será cancelado.");
    case Resultado::SinExistencias:
        return QStringLiteral("No hay suficientes Existencias por el momento.\r\r") +
               QStringLiteral("Deberá intentarlo mas tarde.") + QStringLiteral("\r\r") +
               QStringLiteral("El registro será cancelado.");
    case Resultado::FallaComplemento:
        return QStringLiteral("No fué posible generar la operación complementaria.\r\r") +
               QStringLiteral("Deberá intentarlo mas tarde.") + QStringLiteral("\r\r") +
               QStringLiteral("El registro será cancelado.");
    }
    return {};
}

int DivisaBase(const QString &claveGrupo)
{
    if (claveGrupo == u"1003")
        return 0;
    if (claveGrupo == u"1004")
        return 1;
    return -1;
}

// On a "1003" account only a cash deposit with a related currency other than 0 gets past the first
// test: with divisaRel 2 the answer is 2, with 0 it is nullopt, and a withdrawal is never tested.
// In other groups a withdrawal gives the account's own currency whatever its form.
std::optional<int> DivisaProbada(const Operacion &op)
{
    const bool conRelacionada = op.forma == u"F" && op.tipo == u"I";
    if (op.claveGrupo == u"1003" && !(conRelacionada && op.divisaRel != 0))
        return std::nullopt;
    if (op.tipo == u"E")
        return op.divisa;
    if (op.forma == u"F")
        return op.divisaRel;
    if (op.forma == u"B")
        return op.divisaComplemento;
    return std::nullopt;
}

// The concept's text and the rate are written into `op` along the way, so a refused operation may
// come back with both changed. The folios are set only after the commit.
Resultado Aplica(TdmMain &dm, Operacion &op)
{
    if (op.forma == u"F" && op.tipo == u"I" && op.divisaRel < 0)
        return Resultado::FaltaDivisaRel;
    if (op.forma == u"B" && op.divisaComplemento < 0)
        return Resultado::FaltaCuentaCompl;
    // A concept key that is not in tConcep leaves this false and keeps the text `op` came with.
    bool resultados = false;
    dm.dbMain().forEach(
        QStringLiteral("SELECT Concepto, Resultados FROM tConcep WHERE ClaveConcepto = ?"), {op.claveConcepto},
        [&](const QSqlQuery &q) {
            op.concepto = q.value(0).toString();
            resultados = q.value(1).toLongLong() != 0;
        },
        QStringLiteral("tConcep"));
    if (resultados && op.forma != u"P")
        return Resultado::ConceptoResultados;
    // This must come before the stock test: a "1003" deposit against another currency is tested
    // too, and the rate found there has to replace this 1.
    if (op.claveGrupo == u"1003")
        op.cotizacion = 1;
    if (const auto probada = DivisaProbada(op)) {
        double cotizacion = 0;
        switch (CostoSalida::CotizacionDeSalida(dm, *probada, op.fecha, op.cantidad, cotizacion)) {
        case CostoSalida::Resultado::Ocupada:
            return Resultado::ExistenciasOcupadas;
        case CostoSalida::Resultado::SinExistencias:
            return Resultado::SinExistencias;
        case CostoSalida::Resultado::Calculada:
            op.cotizacion = cotizacion;
            break;
        }
    }

    const bool sundry = op.forma == u"P";
    // Sundry money moves the same way as the account, so its row repeats the type; cash and the
    // other account move the opposite way, a deposit of one being a withdrawal of the other.
    const QString tipoCompl = sundry ? op.tipo : opuesto(op.tipo);
    const int divisaCompl = op.forma == u"F" ? op.divisaRel : op.forma == u"B" ? op.divisaComplemento : 0;
    try {
        db::Transaction t(dm.dbMain());
        const auto complemento = ListaOperaciones::ParaAgregar(dm, kMovtos);
        const int folioCompl = dm.DameFolio(tipoCompl, [&](int n) {
            complemento->append();
            llena(dm, *complemento, op, tipoCompl, n);
            complemento->setValue(QStringLiteral("NumeroDivisa"), divisaCompl);
            // Sundry money is kept as its value in currency 0. 100 at a rate of 18.5 is stored as
            // 1850 at rate 1, while forms "F" and "B" store 100 at 18.5.
            complemento->setValue(QStringLiteral("Cantidad"),
                                  sundry ? DataMain::Redondea(2, op.cantidad * op.cotizacion) : op.cantidad);
            complemento->setValue(QStringLiteral("Cotizacion"), sundry ? 1.0 : op.cotizacion);
            complemento->setValue(QStringLiteral("Sistema"), !sundry);
            complemento->setValue(QStringLiteral("AfectaCaja"), op.forma == u"F" && divisaCompl == 0);
            complemento->setValue(QStringLiteral("NumeroBanco"), -1);
            // The link runs one way: the account's row names its complement, and the complement
            // names nobody. Lee therefore gives folioCompl -1 for a complement, and Cancela called
            // with it marks that row alone.
            complemento->setValue(QStringLiteral("FolioCompl"), QVariant());
            complemento->setValue(QStringLiteral("TipoCompl"), QString());
            graba(*complemento);
        });
        const auto fila = ListaOperaciones::ParaAgregar(dm, kMovtos);
        const int folio = dm.DameFolio(op.tipo, [&](int n) {
            fila->append();
            llena(dm, *fila, op, op.tipo, n);
            fila->setValue(QStringLiteral("NumeroDivisa"), op.divisa);
            fila->setValue(QStringLiteral("Cantidad"), op.cantidad);
            fila->setValue(QStringLiteral("Cotizacion"), op.cotizacion);
            fila->setValue(QStringLiteral("NumeroCheque"), op.numeroCheque.left(35));
            fila->setValue(QStringLiteral("NumeroBanco"), op.numeroBanco);
            fila->setValue(QStringLiteral("Sistema"), false);
            fila->setValue(QStringLiteral("AfectaCaja"), false);
            fila->setValue(QStringLiteral("FolioCompl"), folioCompl);
            fila->setValue(QStringLiteral("TipoCompl"), tipoCompl);
            graba(*fila);
        });
        // A negative folio means that row was not stored. Returning before commit() keeps a
        // complement from being confirmed without its account row.
        if (folioCompl < 0 || folio < 0)
            return Resultado::FallaComplemento;
        t.commit();
        op.folio = folio;
        op.folioCompl = folioCompl;
        op.tipoCompl = tipoCompl;
    } catch (const db::DbError &) {
        return Resultado::FallaComplemento;
    }
    return Resultado::Aplicada;
}

// divisaRel and divisaComplemento are not filled and keep their defaults; the other side's
// currency is in the complement's own row, under folioCompl and tipoCompl.
std::optional<Operacion> Lee(TdmMain &dm, const QString &tipo, int folio)
{
    const auto ds = ListaOperaciones::Fila(dm, kMovtos, tipo, folio);
    if (ds->eof())
        return std::nullopt;
    Operacion op;
    op.tipo = tipo;
    op.folio = folio;
    op.divisa = int(ds->integer(QStringLiteral("NumeroDivisa")));
    op.numeroBanco = int(ds->integer(QStringLiteral("NumeroBanco")));
    op.cantidad = ds->number(QStringLiteral("Cantidad"));
    op.cotizacion = ds->number(QStringLiteral("Cotizacion"));
    op.fecha = ds->date(QStringLiteral("Fecha"));
    op.hora = ds->time(QStringLiteral("Hora"));
    op.claveConcepto = ds->text(QStringLiteral("ClaveConcepto"));
    op.concepto = ds->text(QStringLiteral("Concepto"));
    op.observaciones = ds->text(QStringLiteral("Observaciones"));
    op.numeroCheque = ds->text(QStringLiteral("NumeroCheque"));
    op.claveCliente = ds->text(QStringLiteral("ClaveCliente"));
    op.forma = ds->text(QStringLiteral("FormaCompl"));
    op.folioCompl = ds->isNull(QStringLiteral("FolioCompl")) ? -1 : int(ds->integer(QStringLiteral("FolioCompl")));
    op.tipoCompl = ds->text(QStringLiteral("TipoCompl"));
    op.sistema = ds->boolean(QStringLiteral("Sistema"));
    op.cancelado = ds->boolean(QStringLiteral("Cancelado"));
    op.impreso = ds->boolean(QStringLiteral("Impreso"));
    op.claveGrupo = dm.dbMain()
                        .scalar(QStringLiteral("SELECT ClaveGrupo FROM tDivisas WHERE NumeroDivisa = ?"), {op.divisa},
                                QStringLiteral("tDivisas"))
                        .toString();
    return op;
}

// Both rows are marked before the commit, so an error in the second leaves the first unconfirmed
// too. The error goes on to the caller, unlike in Aplica, which turns it into a result.
void Cancela(TdmMain &dm, const Operacion &op, const QString &motivo)
{
    db::Transaction t(dm.dbMain());
    if (op.folioCompl > 0)
        marca(dm, op.tipoCompl, op.folioCompl, motivo);
    marca(dm, op.tipo, op.folio, motivo);
    t.commit();
}

void MarcaImpreso(TdmMain &dm, const Operacion &op)
{
    const auto ds = ListaOperaciones::Fila(dm, kMovtos, op.tipo, op.folio);
    if (ds->eof())
        return;
    ds->edit();
    ds->setValue(QStringLiteral("Impreso"), true);
    ds->post();
}

} // namespace DepositosRetiros
