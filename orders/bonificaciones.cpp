/*
 * Books a bonus, an exchange gain or a commission of a transfer company as operation rows plus one
 * movement in the company's account, and cancels them together. PonClase sets the type, concept
 * and currency rules of a movement, and ClaseDe later reads the class back from its concept. The
 * caller asks RechazoAplicar before Aplica and RechazoCancelar before Cancela, since neither
 * writer repeats those tests. Both writers do their work in one transaction and call
 * EdoCompany::Anota only after the commit.
 */
#include "orders/bonificaciones.h"

#include "cash/fechaoperacion.h"
#include "cash/listaoperaciones.h"
#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/dberror.h"
#include "core/db/transaction.h"
#include "core/redondeo.h"
#include "orders/renglonesmovtos.h"

#include <QDebug>
#include <QSqlQuery>

namespace Bonificaciones {

namespace {

const QString kMovtos = QStringLiteral("tMovtos");
// The account row of the money-transfer companies among the currencies.
constexpr int kDivisaCompanias = 3;

// What differs between the rows of one movement; the date, company and amount they share reach
// escribe as its other arguments.
struct Renglon
{
    QString tipo;
    int divisa = 0;
    QString claveConcepto;
    bool afectaCaja = false; // also the row's Sistema
    QString observaciones;
    QString forma; // empty: no link
};

QString nombreCompania(TdmMain &dm, int numero)
{
    return dm.dbMain()
        .scalar(QStringLiteral("SELECT Banco FROM tBancos WHERE NumeroBanco = ?"), {numero}, QStringLiteral("tBancos"))
        .toString();
}

// Writes one operation row with the next folio of its type; -1 when no folio was drawn.
int escribe(TdmMain &dm, const EdoCompany::Movimiento &m, const Renglon &r, const QString &concepto, double importe,
            const QTime &hora)
{
    const auto ds = ListaOperaciones::ParaAgregar(dm, kMovtos);
    // The row is written inside the callback that receives the folio. A folio of 0 or less throws
    // before the row is begun; a failed post drops the appended row and passes the exception on,
    // so Aplica does not reach its commit.
    return dm.DameFolio(r.tipo, [&](int folio) {
        if (folio <= 0)
            throw db::DbError(db::DbErrorKind::Other, QStringLiteral("Folio no válido"), kMovtos);
        ds->append();
        ds->setValue(QStringLiteral("NumEmp"), dm.EmpresaActiva);
        ds->setValue(QStringLiteral("Tipo"), r.tipo);
        ds->setValue(QStringLiteral("Folio"), folio);
        ds->setValue(QStringLiteral("NumeroDivisa"), r.divisa);
        ds->setValue(QStringLiteral("Concepto"), concepto.left(60));
        ds->setValue(QStringLiteral("ClaveConcepto"), r.claveConcepto);
        ds->setValue(QStringLiteral("Fecha"), m.fecha);
        ds->setValue(QStringLiteral("Hora"), hora);
        ds->setValue(QStringLiteral("Cantidad"), importe);
        // The amount has already been converted by Importe, so the rate is 1 here; the movement's
        // own rate would count twice.
        ds->setValue(QStringLiteral("Cotizacion"), 1.0);
        ds->setValue(QStringLiteral("ClaveEmp"), dm.ClaveEmpActual);
        ds->setValue(QStringLiteral("Cancelado"), false);
        ds->setValue(QStringLiteral("Impreso"), false);
        ds->setValue(QStringLiteral("NumeroBanco"), m.numeroCompany);
        ds->setValue(QStringLiteral("AfectaCaja"), r.afectaCaja);
        ds->setValue(QStringLiteral("Sistema"), r.afectaCaja);
        ds->setValue(QStringLiteral("Observaciones"), r.observaciones.left(60));
        ds->setValue(QStringLiteral("FormaCompl"), r.forma);
        try {
            ds->post();
        } catch (...) {
            ds->cancel();
            throw;
        }
    });
}

QString opuesto(const QString &tipo)
{
    return tipo == u"I" ? QStringLiteral("E") : QStringLiteral("I");
}

} // namespace

Clase ClaseDe(const QString &claveConcepto)
{
    if (claveConcepto == EdoCompany::ConceptoEnvios)
        return Clase::Bonificacion;
    if (claveConcepto == EdoCompany::ConceptoDifCambio)
        return Clase::DiferenciaCambiaria;
    // A key that is neither of the two above counts as a commission, so Aplica and Cancela then
    // work with a single row.
    return Clase::Comision;
}

void PonClase(EdoCompany::Movimiento &m, Clase c)
{
    switch (c) {
    case Clase::Bonificacion:
        m.tipo = QStringLiteral("I");
        m.claveConcepto = EdoCompany::ConceptoEnvios;
        m.afectaEdoCta = true;
        // Leaves before the reset at the end, so a bonus keeps the currency and rate it had.
        return;
    case Clase::DiferenciaCambiaria:
        m.tipo = QStringLiteral("E");
        m.claveConcepto = EdoCompany::ConceptoDifCambio;
        m.afectaEdoCta = true;
        break;
    case Clase::Comision:
        m.tipo = QStringLiteral("I");
        m.claveConcepto = EdoCompany::ConceptoComision;
        m.afectaEdoCta = false;
        break;
    }
    // Only a bonus may be in another currency.
    m.numeroDivisa = 0;
    m.cotizacion = 1;
}

EdoCompany::Movimiento Nuevo(TdmMain &dm)
{
    EdoCompany::Movimiento m;
    PonClase(m, Clase::Bonificacion);
    m.fecha = QDate::currentDate();
    m.claveEmp = dm.ClaveEmpActual;
    return m;
}

double Importe(const EdoCompany::Movimiento &m)
{
    // A bonus of 10.50 at a rate of 18 gives 189.00. Aplica works this out once and writes the
    // same figure in each row.
    return DataMain::Redondea(2, m.cantidad * m.cotizacion);
}

QString Concepto(TdmMain &dm, const QString &claveConcepto)
{
    // The table's text wins; a missing row or a null falls to the fixed texts at the end. A failed
    // query is logged and answered with a general text, so it does not stop Aplica by itself.
    try {
        const QVariant texto =
            dm.dbMain().scalar(QStringLiteral("SELECT Concepto FROM tConcep WHERE ClaveConcepto = ?"), {claveConcepto},
                               QStringLiteral("tConcep"));
        if (!texto.isNull())
            return texto.toString();
    } catch (const db::DbError &e) {
        qWarning().noquote() << e.message();
        return QStringLiteral("Bonificación o Comisión Envío de Dinero");
    }
    if (claveConcepto == EdoCompany::ConceptoDifCambio)
        return QStringLiteral("*Utilidad por Dif. Cambiaria Envío Dinero");
    if (claveConcepto == EdoCompany::ConceptoComision)
        return QStringLiteral("*Comisión Envío de Dinero");
    return QStringLiteral("Envíos de Dinero");
}

// Gives the first refusal found and the field it concerns; the empty result at the end means the
// movement may be applied.
Rechazo RechazoAplicar(TdmMain &dm, const EdoCompany::Movimiento &m)
{
    using C = Rechazo::Campo;
    if (m.cancelado)
        return {QStringLiteral("No es posible Aplicar una Operación Cancelada."), C::Ninguno};
    if (m.cantidad == 0)
        return {QStringLiteral("Debe dar la Cantidad."), C::Cantidad};
    if (m.numeroCompany <= 0)
        return {QStringLiteral("Debe indicar la Compañía."), C::Compania};
    const FechaOperacion::Fechas f = FechaOperacion::DameFechas(dm);
    if (f.inicio.isValid() && m.fecha < f.inicio)
        return {QStringLiteral("No es posible registrar información con Fecha\ranterior al Día de Inicio de "
                               "Operaciones (") +
                    f.inicio.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(")."),
                C::Fecha};
    QDate anterior, siguiente;
    QString descripcion;
    if (dm.ChecaDiaNoLaboral(nullptr, anterior, m.fecha, siguiente, descripcion))
        return {QStringLiteral("No es posible registrar información\ren un día no laborable,\r") + descripcion +
                    QStringLiteral("."),
                C::Fecha};
    // The closing day itself is refused: closed on the 10th, a movement of the 10th fails and one
    // of the 11th passes this test. The start day above is allowed. Without a valid limit date
    // either test is skipped.
    if (f.ultCierre.isValid() && m.fecha <= f.ultCierre)
        return {QStringLiteral("No es posible registrar Información en un día ya cerrado."), C::Fecha};
    return {};
}

bool Aplica(TdmMain &dm, EdoCompany::Movimiento &m, const QTime &hora)
{
    const Clase clase = ClaseDe(m.claveConcepto);
    const double importe = Importe(m);
    try {
        const QString concepto = Concepto(dm, m.claveConcepto);
        const QString compania = nombreCompania(dm, m.numeroCompany);
        const QString prefijo = clase == Clase::Bonificacion          ? QStringLiteral("Bonificación de ")
                                : clase == Clase::DiferenciaCambiaria ? QStringLiteral("Util. Dif. Camb. de ")
                                                                      : QStringLiteral("Compañía: ");
        const bool conCompl = clase != Clase::Comision;
        // For an exchange gain of 100, this row is an "E" of 100 under the transfers' concept,
        // `contra` an "I" of 100 on the companies' account row and `resultado` an "I" of 100 under
        // the gain's own concept. The first and the last both touch cash and balance out. A bonus
        // has only the first two, as "I" and "E"; a commission has this row alone.
        Renglon primero{m.tipo,
                        0,
                        clase == Clase::Comision ? EdoCompany::ConceptoComision : EdoCompany::ConceptoEnvios,
                        true,
                        prefijo + compania,
                        conCompl ? QStringLiteral("F") : QString()};
        db::Transaction t(dm.dbMain());
        const int folio = escribe(dm, m, primero, concepto, importe, hora);
        int folioCompl = -1, folDif = -1;
        if (conCompl) {
            const Renglon contra{opuesto(m.tipo), kDivisaCompanias, EdoCompany::ConceptoEnvios,
                                 false,           m.observaciones,  QStringLiteral("F")};
            folioCompl = escribe(dm, m, contra, concepto, importe, hora);
            // The link is made in both directions; Cancela follows the one kept in the first row.
            RenglonesMovtos::Enlaza(dm, primero.tipo, folio, contra.tipo, folioCompl, false);
            RenglonesMovtos::Enlaza(dm, contra.tipo, folioCompl, primero.tipo, folio, true);
        }
        if (clase == Clase::DiferenciaCambiaria) {
            const Renglon resultado{QStringLiteral("I"), 0,        EdoCompany::ConceptoDifCambio, true,
                                    prefijo + compania,  QString()};
            folDif = escribe(dm, m, resultado, concepto, importe, hora);
        }
        // A missing folio leaves before the commit and before `m` is changed.
        if (folio <= 0 || (conCompl && folioCompl <= 0) || (clase == Clase::DiferenciaCambiaria && folDif <= 0))
            return false;
        m.folio = folio;
        // The -1 tells Cancela that there is no result row to mark.
        m.folDif = clase == Clase::DiferenciaCambiaria ? folDif : -1;
        m.tipoDif = QStringLiteral("I");
        m.sistema = false;
        // Stays inside the transaction, so the account movement and its operation rows are
        // committed together.
        EdoCompany::Agrega(dm, m);
        t.commit();
    } catch (const db::DbError &e) {
        qWarning().noquote() << "No se aplicó el movimiento de la compañía" << m.numeroCompany << ":" << e.message();
        return false;
    }
    // Outside the try on purpose of order: the movement is already written, so an exception here
    // is not turned into false.
    EdoCompany::Anota(dm, m.numero);
    return true;
}

QString FallaAplicar()
{
    return QStringLiteral("No fué posible generar la operación correspondiente.\r\rEs probable que la Base de Datos "
                          "se encuentre ocupada.\r\rPor favor intentelo mas tarde.");
}

QString RechazoCancelar(TdmMain &dm, const EdoCompany::Movimiento &m)
{
    if (m.cancelado)
        return QStringLiteral("La Operación ya esta Cancelada.");
    if (m.sistema)
        return QStringLiteral("No es posible Cancelar una Operación\rgenerada por el Sistema.");
    const FechaOperacion::Fechas f = FechaOperacion::DameFechas(dm);
    // The closing day itself is refused here as well; the start date and non-working days are not
    // asked about.
    if (f.ultCierre.isValid() && m.fecha <= f.ultCierre)
        return QStringLiteral("No es posible Cancelar una Operación\rde un día Cerrado.");
    return {};
}

// Catches nothing, so a database error reaches the caller, where Aplica would give false.
void Cancela(TdmMain &dm, const EdoCompany::Movimiento &m)
{
    const Clase clase = ClaseDe(m.claveConcepto);
    db::Transaction t(dm.dbMain());
    const auto primero = ListaOperaciones::Fila(dm, kMovtos, m.tipo, m.folio);
    // Without the first row its counterpart cannot be found, but the result row and the account
    // movement are still cancelled.
    if (!primero->eof()) {
        const int folioCompl =
            primero->isNull(QStringLiteral("FolioCompl")) ? -1 : int(primero->integer(QStringLiteral("FolioCompl")));
        const QString tipoCompl = primero->text(QStringLiteral("TipoCompl"));
        RenglonesMovtos::MarcaCancelado(dm, m.tipo, m.folio);
        if (clase != Clase::Comision && folioCompl > 0)
            RenglonesMovtos::MarcaCancelado(dm, tipoCompl, folioCompl);
    }
    // Aplica does not link the result row to the other two, so it is reached by the folio the
    // movement itself keeps.
    if (clase == Clase::DiferenciaCambiaria && m.folDif.value_or(-1) > 0)
        RenglonesMovtos::MarcaCancelado(dm, m.tipoDif, *m.folDif);
    EdoCompany::Cancela(dm, m.numero);
    t.commit();
    EdoCompany::Anota(dm, m.numero);
}

} // namespace Bonificaciones
