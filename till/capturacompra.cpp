/*
 * Holds one currency purchase or sale while it is captured and keeps its datasets in order for the
 * window. The window calls abre first, for the currencies and the dollar's values, then
 * abreMovimientos for the list; nuevo appends a row, the cambia methods recompute it and a post
 * stores it. Much of the work hangs on dataset events set up in the constructor: a post passes
 * only while postPropio has m_postPropio raised. The after-post reset runs at once, except during
 * posteaGrabacion, where it waits for confirmaGrabacion.
 */
#include "till/capturacompra.h"

#include "core/datamain.h"
#include "core/redondeo.h"
#include "core/schema/esquema.h"
#include "core/serviciospld.h"
#include "till/renglonoperacion.h"

#include <QLocale>
#include <QScopeGuard>

namespace {

const QString kNumEmp = QStringLiteral("NumEmp");
const QString kTipo = QStringLiteral("Tipo");
const QString kFolio = QStringLiteral("Folio");
const QString kNumero = QStringLiteral("NumeroDivisa");
const QString kCantidad = QStringLiteral("Cantidad");
const QString kCotizacion = QStringLiteral("Cotizacion");
const QString kImporte = QStringLiteral("ImporteCaptura");

// A flag never written may be NULL, and in SQL NULL equals nothing, not even false, so the null
// test is needed to keep those currencies in the list.
db::Filter sinMarca(const QString &campo)
{
    return db::Filter::eq(campo, false) || db::Filter::isNull(campo);
}

// The English locale is fixed so the texts read the same on any machine: 1234.5 gives "1,234.50".
QString cifra(double valor)
{
    return QLocale(QLocale::English).toString(valor, 'f', 2);
}

QString comillas(const QString &texto)
{
    return QLatin1Char('"') + texto + QLatin1Char('"');
}

} // namespace

// The texts are kept by reference, so they must outlive this object.
CapturaCompra::CapturaCompra(TdmMain &dm, const TextosOperacion &textos) : m_dm(dm), m_textos(textos)
{
    m_movtos = RenglonOperacion::DatasetVentana(dm, textos.cotizacion);
    m_movtos->setIndex(QStringLiteral("CalculaKey"));
    if (textos.esVenta()) {
        // A sale's change is pesos handed back in coins that exist.
        auto calcula = m_movtos->events.calcFields;
        // The assignment replaces the handler the dataset came with, so a copy of it runs first
        // and the change is added on top. When CambioVenta gives no value, Entregado stays null
        // and not zero.
        m_movtos->events.calcFields = [calcula](db::Dataset &d) {
            calcula(d);
            const auto cambio = RenglonOperacion::CambioVenta(d.number(kImporte), d.number(QStringLiteral("Recibido")));
            d.setValue(QStringLiteral("Entregado"), cambio ? QVariant(*cambio) : QVariant());
        };
    }
    m_divisas = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(QStringLiteral("tDivisas")));
    if (textos.esVenta())
        m_divisas->setIndex(QStringLiteral("GrupoKey"));
    // Pesos are what the house pays: they are not bought here.
    m_divisas->setFilter(sinMarca(QStringLiteral("Directo")) && sinMarca(QStringLiteral("Modulo")) &&
                         db::Filter::ne(QStringLiteral("ClaveGrupo"), QStringLiteral("1003")) &&
                         db::Filter::ne(kNumero, 0));
    ponEventos();
}

void CapturaCompra::ponEventos()
{
    db::Dataset::Events &e = m_movtos->events;
    e.beforePost = [this](db::Dataset &d) {
        // Throwing here is what stops a post the window did not ask for; postAjeno relies on this
        // exception to know it must cancel.
        if (!m_postPropio)
            throw TdmMain::Abortado();
        d.setValue(QStringLiteral("ClaveConcepto"), RenglonOperacion::LeeRelacionados(m_dm, d).claveConcepto);
        // An amount already worked out or typed is kept; only a zero one is derived from quantity
        // and rate.
        if (d.number(kImporte) == 0)
            d.setValue(kImporte, RenglonOperacion::Importe(d.number(kCantidad), d.number(kCotizacion)));
        // The seal is computed from the values as they stand at this moment, so folio, customer,
        // quantity, rate, date and time must be final before it.
        d.setValue(QStringLiteral("FolCen"),
                   m_dm.CalculaSello(int(d.integer(kFolio)), d.text(QStringLiteral("ClaveCliente")),
                                     d.number(kCantidad), d.number(kCotizacion), d.date(QStringLiteral("Fecha")),
                                     d.time(QStringLiteral("Hora"))));
    };
    e.afterPost = [this](db::Dataset &) {
        // During the save the transaction can still fail, and the flags would then be lost for a
        // row that goes back to capture.
        if (m_enGrabacion)
            return;
        reinicia();
        if (alPostear)
            alPostear();
    };
    // The window is told last, after the flags and the list match are cleared, so what it redraws
    // no longer belongs to the discarded operation.
    e.afterCancel = [this](db::Dataset &) {
        reinicia();
        if (alOlvidar)
            alOlvidar();
        FEnLista = FSatSinPreAlerta = false;
        FCodLista = 0;
        FDescLista.clear();
        FImprTeclado = false;
        FPersonaCentral = -1;
        if (alCancelar)
            alCancelar();
    };
    // A till never deletes an operation: a cancelled one keeps its folio.
    e.beforeDelete = [](db::Dataset &) { throw TdmMain::Abortado(); };

    m_relevan = std::make_unique<db::Dataset>(m_dm.dbMain(), esquema::tabla(QStringLiteral("tRelevan")));
    db::Dataset::Events &r = m_relevan->events;
    r.newRecord = [](db::Dataset &d) {
        d.setValue(QStringLiteral("Sistema"), true);
        d.setValue(QStringLiteral("Reportada"), false);
        d.setValue(QStringLiteral("EliminXAnt"), false);
    };
    // The number of a new alert row is the table's own (the highest plus one, as the alert-row
    // writer gives it); the row is only journaled and, when unusual, mailed.
    r.afterPost = [this](db::Dataset &d) {
        m_dm.GrabaBitacora(d, 0, m_dm.ClaveEmpActual);
        if (d.text(QStringLiteral("TipoRelev")) == u"I") {
            const QString clave = d.text(QStringLiteral("ClaveCliente"));
            const QString nombre = m_dm.dbMain()
                                       .scalar(QStringLiteral("SELECT Nombre FROM tCliente WHERE NumEmp = ? AND "
                                                              "ClaveCliente = ?"),
                                               {m_dm.EmpresaActiva, clave}, QStringLiteral("tCliente"))
                                       .toString();
            ServiciosPLD::actual().EnviaAvisoAlerta(m_dm, QStringLiteral("Tavrin - Deteccion Operacion."),
                                                    int(d.integer(QStringLiteral("NoRelevan"))), clave, nombre);
        }
    };
    // Journaled before the delete, while the row's values can still be read.
    r.beforeDelete = [this](db::Dataset &d) { m_dm.GrabaBitacora(d, 1, m_dm.ClaveEmpActual); };

    m_desglose = std::make_unique<db::Dataset>(m_dm.dbMain(), esquema::tabla(QStringLiteral("tDesglose")));
    db::Dataset::Events &g = m_desglose->events;
    // Marks the row as new until its post or cancel. An edited row therefore keeps its number, and
    // a post that failed and is tried again still gets one.
    g.newRecord = [this](db::Dataset &) { m_desgloseNuevo = true; };
    g.beforePost = [this](db::Dataset &d) {
        if (!m_desgloseNuevo)
            return;
        // Numbers run per company and type: with 41 as the highest the new row gets 42, and with
        // no rows COALESCE gives 0, so the first is 1.
        const qint64 mayor = m_dm.dbMain()
                                 .scalar(QStringLiteral("SELECT COALESCE(MAX(NumDesg), 0) FROM tDesglose WHERE NumEmp "
                                                        "= ? AND Tipo = ?"),
                                         {d.integer(kNumEmp), d.text(kTipo)}, QStringLiteral("tDesglose"))
                                 .toLongLong();
        d.setValue(QStringLiteral("NumDesg"), mayor + 1);
    };
    g.afterPost = [this](db::Dataset &d) {
        m_desgloseNuevo = false;
        m_dm.GrabaBitacora(d, 0, m_dm.ClaveEmpActual);
    };
    g.afterCancel = [this](db::Dataset &) { m_desgloseNuevo = false; };
}

// Back to the state between operations; -1 means the strictness level has not been worked out. The
// list match (FEnLista and its companions) is left alone here: nuevo and a cancelled insert clear
// it.
void CapturaCompra::reinicia()
{
    FNuevaOper = false;
    FNuevoDesgCant = FNuevoDesgImp = false;
    FDesgCantTomado = FDesgImpTomado = false;
    m_enRegla = false;
    FNivelExig = -1;
}

void CapturaCompra::postPropio()
{
    m_postPropio = true;
    // The guard lowers the flag even when the post throws; left up, it would let the next foreign
    // post through.
    const auto libera = qScopeGuard([this] { m_postPropio = false; });
    m_movtos->post();
}

void CapturaCompra::posteaGrabacion()
{
    m_enGrabacion = true;
    const auto libera = qScopeGuard([this] { m_enGrabacion = false; });
    postPropio();
}

// Does what the after-post event skipped, so it belongs after the commit and not before.
void CapturaCompra::confirmaGrabacion()
{
    reinicia();
    if (alPostear)
        alPostear();
}

void CapturaCompra::restauraGrabacion(const QVariantMap &valores)
{
    // Browse means the post itself went through and a later step of the transaction failed, so a
    // fresh insert is needed. Otherwise the row is still in capture and only its values are put
    // back.
    if (m_movtos->state() == db::Dataset::State::Browse) {
        // The row the failed post left in the list was never committed.
        m_movtos->refresh();
        m_movtos->insert();
    }
    for (auto it = valores.begin(); it != valores.end(); ++it)
        m_movtos->setValue(it.key(), it.value());
}

void CapturaCompra::postAjeno()
{
    if (m_movtos->state() == db::Dataset::State::Browse || !m_movtos->isOpen())
        return;
    // m_postPropio is down here, so beforePost throws Abortado and the captured row is cancelled.
    // Other exceptions go on to the caller.
    try {
        m_movtos->post();
    } catch (const TdmMain::Abortado &) {
        m_movtos->cancel();
    }
}

CapturaCompra::~CapturaCompra() = default;

CapturaCompra::Apertura CapturaCompra::abre()
{
    FNuevaOper = false;
    FNivelExig = -1;
    if (m_divisas->isOpen())
        m_divisas->close();
    m_divisas->open();
    if (m_divisas->isEmpty())
        return Apertura::SinDivisas;
    // A sale accepts the buying rate when there is no official one; a purchase does not, and ends
    // in SinOficial.
    leeDolar(m_textos.esVenta());
    if (m_dolar.oficial == 0)
        return Apertura::SinOficial;
    // leeDolar moved the cursor to the dollar, so it is put back at the start.
    m_divisas->first();
    return Apertura::Lista;
}

void CapturaCompra::cierra()
{
    m_divisas->close();
    if (m_movtos->isOpen()) {
        if (insertando())
            m_movtos->cancel();
        m_movtos->close();
    }
}

// Starts from zeros, so with no dollar among the filtered currencies the rate and the limits all
// read 0. With TipCambOfic 0 and CotizCompra 17.50 the rate is 17.50 when the fallback is allowed
// and 0 when not. Moves the cursor of m_divisas.
void CapturaCompra::leeDolar(bool cotizCompraSinOficial)
{
    m_dolar = ValoresDolar{};
    if (!m_divisas->locate(kNumero, 1))
        return;
    const double oficial = m_divisas->number(QStringLiteral("TipCambOfic"));
    m_dolar.oficial = oficial > 0 ? oficial : (cotizCompraSinOficial ? m_divisas->number(QStringLiteral("CotizCompra")) : 0);
    m_dolar.limMinimo = m_divisas->number(QStringLiteral("LimMinimo"));
    m_dolar.limConsInu = m_divisas->number(QStringLiteral("LimConsInu"));
    m_dolar.limRelevant = m_divisas->number(QStringLiteral("LimRelevant"));
    m_dolar.limMaximo = m_divisas->number(QStringLiteral("LimMaximo"));
    m_dolar.limAleCpyIdent = m_divisas->number(QStringLiteral("LimAleCpyIdent"));
}

bool CapturaCompra::actualizaDivisas()
{
    // New limits in the middle of a capture would change the rules for an operation already under
    // way.
    if (m_movtos->isOpen() && m_movtos->state() != db::Dataset::State::Browse)
        return false;
    if (m_divisas->isOpen())
        m_divisas->close();
    m_divisas->open();
    leeDolar(true);
    m_divisas->first();
    return true;
}

QDate CapturaCompra::primerDiaAbierto() const
{
    return m_dm.FechaUltCierre.isValid() ? m_dm.FechaUltCierre.addDays(1) : m_dm.FechaIniOps;
}

// The filter depends on the active company, the last close and the current employee, so a change
// in one of them needs abreMovimientos again. With no valid first day, no date condition is set.
db::Filter CapturaCompra::filtroLista() const
{
    db::Filter f = db::Filter::eq(kNumEmp, m_dm.EmpresaActiva) && db::Filter::eq(kTipo, m_textos.tipo);
    const QDate desde = primerDiaAbierto();
    if (desde.isValid())
        f &= db::Filter::ge(QStringLiteral("Fecha"), desde);
    if (m_dm.NivelEmpActual == 2)
        f &= db::Filter::eq(QStringLiteral("ClaveEmp"), m_dm.ClaveEmpActual);
    return f;
}

void CapturaCompra::abreMovimientos()
{
    if (m_movtos->isOpen())
        m_movtos->close();
    m_movtos->setFilter(filtroLista());
    m_movtos->open();
    m_movtos->last();
}

// Only an insert counts as a capture; a saved row being edited, as when a payment is linked to it,
// does not.
bool CapturaCompra::insertando() const
{
    return m_movtos->isOpen() && m_movtos->state() == db::Dataset::State::Insert;
}

QDate CapturaCompra::diaLaborable(const QDate &fecha, QString *descripcion)
{
    QDate anterior, siguiente;
    QString texto;
    const bool noLaboral = m_dm.ChecaDiaNoLaboral(nullptr, anterior, fecha, siguiente, texto);
    if (descripcion)
        *descripcion = texto;
    // A non-working day with no valid next day is returned as it came, so the caller gets the date
    // it passed in.
    return noLaboral && siguiente.isValid() ? siguiente : fecha;
}

double CapturaCompra::cotizacionPreestablecida(qint64 numero)
{
    // A column name cannot be bound as a parameter, so it is put into the statement from the
    // texts; the currency number is bound.
    return m_dm.dbMain()
        .scalar(QStringLiteral("SELECT %1 FROM tDivisas WHERE NumeroDivisa = ?").arg(m_textos.cotizacion), {numero},
                QStringLiteral("tDivisas"))
        .toDouble();
}

bool CapturaCompra::cotizacionBloqueada(double cotizacion) const
{
    // A rate of 0 leaves the edit open at every level, since the cashier then has to type one.
    return cotizacion > 0 && m_dm.NivelEmpActual == 2 && m_dm.Pref.PermCambCj == 0;
}

bool CapturaCompra::nuevo(const QDate &hoy)
{
    if (insertando())
        return false;
    FNuevaOper = true;
    FNuevoDesgCant = FNuevoDesgImp = true;
    FDesgCantTomado = FDesgImpTomado = false;
    FEnLista = FSatSinPreAlerta = false;
    FCodLista = 0;
    FDescLista.clear();
    FPersonaCentral = -1;
    FImprTeclado = false;
    FNivelExig = -1;
    if (alOlvidar)
        alOlvidar();
    // Rate and date are read before the append, so a database error here leaves the list in browse
    // and not in a half-filled insert.
    const double cotizacion = cotizacionPreestablecida(1);
    const QDate fecha = diaLaborable(hoy);
    m_movtos->append();
    RenglonOperacion::ValoresNuevaCompra(*m_movtos, m_dm, cotizacion, fecha);
    // Type and concept go after the common purchase values, so that a sale ends up with its own.
    m_movtos->setValue(kTipo, m_textos.tipo);
    m_movtos->setValue(QStringLiteral("Concepto"), m_textos.concepto);
    return true;
}

void CapturaCompra::cancela()
{
    if (!insertando())
        return;
    m_movtos->cancel();
    FNuevaOper = false;
}

// The quantity is kept and the amount follows the new rate.
void CapturaCompra::eligeDivisa(qint64 numero)
{
    if (!insertando())
        return;
    m_movtos->setValue(kNumero, numero);
    cambiaCotizacion(cotizacionPreestablecida(numero));
    FNuevoDesgCant = true;
}

void CapturaCompra::aplicaImporte()
{
    m_movtos->setValue(kImporte,
                       DataMain::RedondeaMoneda(m_movtos->number(kCantidad) * m_movtos->number(kCotizacion)).toDouble());
}

void CapturaCompra::cambiaCantidad(double cantidad)
{
    // While one rule writes its fields m_enRegla is up, and a rule called in turn returns at once.
    // Without it the amount set here could recompute the quantity it came from.
    if (!insertando() || m_enRegla)
        return;
    m_enRegla = true;
    const auto libera = qScopeGuard([this] { m_enRegla = false; });
    m_movtos->setValue(kCantidad, cantidad);
    aplicaImporte();
}

void CapturaCompra::cambiaCotizacion(double cotizacion)
{
    if (!insertando() || m_enRegla)
        return;
    m_enRegla = true;
    const auto libera = qScopeGuard([this] { m_enRegla = false; });
    m_movtos->setValue(kCotizacion, cotizacion);
    aplicaImporte();
}

// The typed amount stays and the quantity is derived: 1000 at 17.50 gives 57.14, although 57.14 at
// that rate is 999.95. A rate of 0 gives quantity 0 instead of a division by zero.
void CapturaCompra::cambiaImporte(double importe)
{
    if (!insertando() || m_enRegla)
        return;
    m_enRegla = true;
    const auto libera = qScopeGuard([this] { m_enRegla = false; });
    m_movtos->setValue(kImporte, importe);
    const double cotizacion = m_movtos->number(kCotizacion);
    m_movtos->setValue(kCantidad, cotizacion != 0 ? DataMain::Redondea(2, importe / cotizacion) : 0.0);
}

bool CapturaCompra::irAFolio(int folio)
{
    if (!m_movtos->isOpen() || m_movtos->state() != db::Dataset::State::Browse)
        return false;
    return m_movtos->locate({kNumEmp, kTipo, kFolio}, {m_dm.EmpresaActiva, m_textos.tipo, folio});
}

LimiteIdentificacion CapturaCompra::dameLimiteIdentificacion() const
{
    const db::Dataset &m = *m_movtos;
    const double q = m.number(kCantidad);
    const qint64 numero = m.integer(kNumero);
    const bool dolares = numero == 1 || m.integer(QStringLiteral("DivisaRel")) == 1;
    const bool documento = m.boolean(QStringLiteral("Pagare"));
    const double u = m_dolar.limMinimo, v = m.number(QStringLiteral("LimMinimo")), r = m_dolar.oficial;
    const double cotizacion = m.number(kCotizacion);
    const QString n = m.text(QStringLiteral("Divisa"));
    LimiteIdentificacion l;
    // Dollars and currencies tied to the dollar count as they are; others go through the official
    // rate: 1000 units at 18.00 with 17.50 official are 18,000 / 17.50 = 1028.57 dollars.
    l.equivalente = dolares ? q : (r > 0 ? m.number(kImporte) / r : 0);
    const QString limite = comillas(QStringLiteral("Límite para Exigir Identificación"));
    const QString capturada = QStringLiteral("La Cantidad capturada de ") + n + QLatin1Char('\r');
    bool delDolar = true;
    if (numero == 1) {
        l.limite = u;
        l.explicacion = capturada + QStringLiteral("es igual o superior al ") + limite + QStringLiteral(" de: ") +
                        cifra(l.limite);
    } else if (documento && dolares) {
        // The currency's own limit wins only when it is set and lower than the dollar's.
        l.limite = v > 0 && v < u ? v : u;
        delDolar = l.limite == u;
        l.explicacion = capturada + QStringLiteral("es igual o superior al ") + limite + QStringLiteral(" de: ") +
                        cifra(l.limite) + (delDolar ? QString() : QStringLiteral("\restablecido para la Divisa."));
    } else if (documento && v > 0 && r > 0 && cotizacion * v / r < u) {
        // The currency's limit is in its own units and is turned into dollars to compare: 500 at
        // 18.00 with 17.50 official is 514.29, which replaces a dollar limit of 1000.
        l.limite = cotizacion * v / r;
        delDolar = false;
        l.explicacion = capturada + QStringLiteral("es mayor o igual al ") + limite + QStringLiteral(" de: ") +
                        cifra(v) + QStringLiteral("\restablecido para la Divisa.");
    } else {
        l.limite = u;
        l.explicacion = QStringLiteral("El Equivalente de ") + cifra(q) + QLatin1Char(' ') + n +
                        QStringLiteral("\res de ") + cifra(l.equivalente) + QStringLiteral(" Dólares") +
                        QStringLiteral("\ry es igual o superior al ") + limite + QStringLiteral(" de: ") +
                        cifra(l.limite);
    }
    // A dollar limit of a cent or less is met by practically any amount, so the text says that
    // everyone is identified and drops the figures.
    if (delDolar && u <= 0.01)
        l.explicacion = QStringLiteral("El sistema automatizado está configurado para\r") +
                        comillas(QStringLiteral("Exigir la Identificación en todas las Operaciones")) +
                        QStringLiteral(", \rsin importar el Monto de la misma");
    return l;
}

// The higher level is tested first: with limits 1000 and 7500, an equivalent of 8000 gives 2 and
// one of 3000 gives 1. Under both limits the -1 stays and is returned, and the next call works it
// out again.
int CapturaCompra::nivelExigencia()
{
    if (FNivelExig != -1)
        return FNivelExig;
    if (m_movtos->boolean(QStringLiteral("EsProducto"))) {
        FNivelExig = 0;
        return FNivelExig;
    }
    const LimiteIdentificacion l = dameLimiteIdentificacion();
    const double relevante = m_dolar.limRelevant;
    if (!(l.limite > 0) && !(relevante > 0))
        FNivelExig = 0;
    else if (relevante > 0 && relevante <= l.equivalente)
        FNivelExig = 2;
    else if (l.limite > 0 && l.limite <= l.equivalente)
        FNivelExig = 1;
    return FNivelExig;
}
