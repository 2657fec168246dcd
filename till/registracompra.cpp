/*
 * Takes a captured currency purchase or sale through the compliance rules and, if it passes, saves
 * it. registra first calls aplicaReglas, which fills a DatosGrabacion from the capture's current
 * row and returns a result only when the operation must stop. Rules run in a fixed order, and one
 * that fires may ask the cashier, check the customer's file and demand an authorization before the
 * next is tried. Their alert texts are held in local variables and become rows of the record only
 * after the last rule has passed. Then registra completes the row with the amount received and the
 * breakdown, and hands it with callbacks to GrabaOperacion::Graba.
 */
#include "till/registracompra.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "shell/confirma.h"
#include "till/capturacompra.h"
#include "till/renglonoperacion.h"

#include <QLocale>

namespace {

const QString kPublico = QStringLiteral("10000000");
using Foco = ValidaCompra::Foco;
using Fin = ValidaCompra::Fin;

// Builds the pair the window acts on: how the attempt ended and which control gets the focus.
ValidaCompra::Resultado termina(Fin fin, Foco foco)
{
    ValidaCompra::Resultado r;
    r.fin = fin;
    r.foco = foco;
    return r;
}

enum class EstiloAviso { Alerta, AlertaLista, AlertaCritica, AvisoRelevante, Recordatorio };

constexpr int kBlanco = 16777215, kMarino = 8388608, kRojo = 255, kVerde = 32768, kTeal = 8421376;

struct Estilo
{
    const char *titulo;
    int fondo, texto, titular;
};

Estilo estilo(EstiloAviso e)
{
    switch (e) {
    case EstiloAviso::AlertaLista:
        return {"Alerta", kBlanco, kMarino, kRojo};
    case EstiloAviso::AlertaCritica:
        return {"Alerta Crítica", kRojo, kBlanco, kRojo};
    case EstiloAviso::AvisoRelevante:
        return {"Aviso", kBlanco, kVerde, kTeal};
    case EstiloAviso::Recordatorio:
        return {"Recordatorio", kBlanco, kMarino, kRojo};
    case EstiloAviso::Alerta:
        // Alerta leaves the switch and shares the return below with any value outside the list, so
        // the function has a result for every input.
        break;
    }
    return {"Alerta", kBlanco, kRojo, kRojo};
}

void muestra(EstiloAviso e, const QString &texto)
{
    const Estilo s = estilo(e);
    // A plain notice: it carries no question and its answer is ignored, so stopping the operation
    // is up to the caller.
    frmConfirma()->MuestraAviso(QString::fromUtf8(s.titulo), texto, {}, true, false, s.fondo, s.texto, s.titular);
}

bool pregunta(EstiloAviso e, const QString &texto)
{
    const Estilo s = estilo(e);
    // Returns the cashier's answer. Each caller here treats false as the end of the attempt.
    return frmConfirma()->MuestraAviso(QString::fromUtf8(s.titulo), texto,
                                       QStringLiteral("¿Desea imprimir la Operación?"), false, true, s.fondo, s.texto,
                                       s.titular);
}

QString cifra(double valor)
{
    // The English locale is fixed so that the machine's settings don't change the notices: 1234.5
    // reads "1,234.50".
    return QLocale(QLocale::English).toString(valor, 'f', 2);
}

QString entero(double valor)
{
    // Rounds to a whole number without separators: 7999.6 gives "8000". Used for the limits and
    // percentages quoted in alert texts.
    return QString::number(valor, 'f', 0);
}

QString NombreMes(int mes)
{
    static const char *const meses[] = {"ENERO", "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
                                        "JULIO", "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    // The month must be 1 to 12, because it indexes the table directly; an invalid QDate has month
    // 0.
    return QString::fromLatin1(meses[mes - 1]);
}

} // namespace

bool AutorizacionRelevante(bool pedirAutoriz, bool proveedor, bool personaMoral, double usd)
{
    // Called once the operation has reached the relevant limit, so natural persons need the
    // authorization at any such amount. Legal persons need it from 8000 on: 7,999 passes without
    // it, 8,000 does not. Suppliers are exempt, and the setting turns the whole demand off.
    return pedirAutoriz && !proveedor && (!personaMoral || usd >= 8000);
}

// Words a list hit for the alert row: a label chosen by the list code, then the description in
// upper case. A negative code stands for a list that could not be read, and then the text names
// that list instead of claiming a hit.
QString TextoLista(int codigo, const QString &g)
{
    if (codigo < 0) {
        QString lista;
        TdmMain::DameListaNoVerificada(codigo, lista);
        return QStringLiteral("OPERACION CON USUARIO NO VERIFICADO EN ") + lista.toUpper();
    }
    if (g.isEmpty())
        return QStringLiteral("OPERACION CON USUARIO POSIBLE RIESGO");
    QString etiqueta, parte = g;
    const auto hastaMarca = [&](const QString &marca) {
        // Drops the marker, all that follows it and the two characters before it: a marker at
        // index 20 keeps the first 18 characters. The clamp covers a marker at the very start, and
        // text without a marker stays whole.
        const int p = parte.indexOf(marca);
        if (p >= 0)
            parte = parte.left(std::max(0, p - 2));
    };
    switch (codigo) {
    case 7:
        etiqueta = QStringLiteral("OPERACION CON USUARIO PEPS");
        hastaMarca(QStringLiteral("(INFO KorvelDb)"));
        break;
    case 8: {
        etiqueta = QStringLiteral("OPERACION CON USUARIO PEPS");
        const int pos = TdmMain::DamePosTextoPEP(g);
        // The position counts from 1, hence the subtraction; below 1 nothing was found and the
        // whole description is kept.
        parte = pos < 1 ? g : g.mid(pos - 1);
        hastaMarca(QStringLiteral("(INFO QeQ)"));
        break;
    }
    case 9:
        etiqueta = QStringLiteral("OPERACION CON USUARIO PEPS");
        break;
    case 10:
        etiqueta = QStringLiteral("OPERACION CON NOMBRE EN LISTA PERSONAS BLOQUEADAS");
        break;
    case 6:
        etiqueta = QStringLiteral("OPERACION CON NOMBRE EN LISTA SDN OFAC");
        parte = g + QStringLiteral(" POSIBLE HOMONIMO");
        break;
    case 12:
        etiqueta = QStringLiteral("OPERACION CON NOMBRE EN LISTA SAT");
        break;
    default:
        etiqueta = QStringLiteral("OPERACION CON USUARIO BOLETINADO");
        break;
    }
    // Trailing blanks are removed here, before the emptiness test, so a description cut down to
    // nothing leaves the label alone without a dangling space.
    int fin = int(parte.size());
    while (fin > 0 && parte.at(fin - 1).isSpace())
        --fin;
    parte = parte.left(fin).toUpper();
    return parte.isEmpty() ? etiqueta : etiqueta + u' ' + parte;
}

RegistraCompra::RegistraCompra(TdmMain &dm, CapturaCompra &captura, const PreguntasCaja &preguntas)
    : m_dm(dm), m_captura(captura), m_preguntas(preguntas)
{
}

// Returns nothing when the operation may be saved, or the result with which the attempt ends. The
// order counts: a refusal leaves the later rules unasked, and datos.alertas is filled only at the
// end, so a stopped attempt leaves no alert rows in it.
std::optional<ValidaCompra::Resultado> RegistraCompra::aplicaReglas(DatosGrabacion &datos)
{
    db::Dataset &m = m_captura.movtos();
    const ValoresDolar &dolar = m_captura.dolar();
    const Preferencias &pref = m_dm.Pref;
    const TextosOperacion &t = m_captura.textos();
    datos.claveCliente = m.text(QStringLiteral("ClaveCliente"));
    datos.nombre = m.text(QStringLiteral("NomComp"));
    datos.producto = m.boolean(QStringLiteral("EsProducto"));
    datos.publicoGeneral = datos.claveCliente.isEmpty() || datos.claveCliente == kPublico;
    datos.fecha = m.date(QStringLiteral("Fecha"));
    datos.cotizOficial = dolar.oficial;
    // The operation's equivalent in dollars; the thresholds below are compared with it or with
    // sums that include it.
    const double x = m_captura.dameLimiteIdentificacion().equivalente;
    datos.usd = x;
    datos.limConsInu = dolar.limConsInu;
    datos.limRelevant = dolar.limRelevant;
    datos.personaCentral = m_captura.FPersonaCentral;
    datos.nombreDivisa = m.text(QStringLiteral("Divisa"));
    // Products and operations of the general public skip the rules and carry no alerts. The fields
    // above are set before this exit because the save needs them in these cases too.
    if (datos.producto || datos.publicoGeneral)
        return std::nullopt;
    const RenglonOperacion::Relacionados rel = RenglonOperacion::LeeRelacionados(m_dm, m);
    datos.claveActividad = rel.claveActividad;
    const QString &n = datos.nombre;
    const QString &clave = datos.claveCliente;
    // A supplier is exempt from the accumulated limits, the profile, the historical average, the
    // risk matrix and the activity rule. Lists, risk level, relevant amount and risky places still
    // apply to it.
    const bool proveedor = rel.permiteCompsGde;
    const QString quien = proveedor ? QStringLiteral("El Proveedor: ") : QStringLiteral("El Usuario: ");
    const QString realizo = t.realizo + (proveedor ? QStringLiteral(" PROVEEDOR") : QStringLiteral(" USUARIO"));
    const qint64 numero = m.integer(QStringLiteral("NumeroDivisa"));
    // True for currency number 1 and for currencies related to it. It decides whether a notice
    // speaks of an amount or of its equivalent.
    const bool enDolares = numero == 1 || m.integer(QStringLiteral("DivisaRel")) == 1;
    const bool documento = m.boolean(QStringLiteral("Pagare"));
    const bool moral = m.boolean(QStringLiteral("PersonaMoral"));
    const int persona = m_captura.FPersonaCentral;
    // For a supplier both stay at 0, and that is what switches off the initial profile rule in
    // 12b.
    int estado = 0;
    double montoPerfil = 0;
    if (!proveedor)
        ServiciosPLD::actual().DamePerfilInicial(m_dm, clave, estado, montoPerfil);
    ServiciosPLD &pld = ServiciosPLD::actual();
    // Checks the customer's file for one kind of alert, with the amounts and limits of this
    // operation already bound. Every rule that calls it ends as rejected when it returns false.
    const auto expediente = [&](int subTipo, int relevante) {
        return pld.ValidaExpedienteParaAlerta(m_dm, clave, t.tipo, 1, relevante, 1, estado, !proveedor, subTipo, x,
                                              dolar.limConsInu, dolar.limRelevant, persona);
    };
    // Two ways to stop: a rejection, when the file, the authorization or the daily maximum fails,
    // and "nothing done", when the cashier answers no or the person is blocked.
    const auto rechazo = [](Foco foco) { return std::optional(termina(Fin::Rechazada, foco)); };
    const auto nada = [](Foco foco) { return std::optional(termina(Fin::Nada, foco)); };
    const QString acepta =
        QStringLiteral("\r\rSi Acepta la ") + t.nombre + QStringLiteral(" deberá Integrar el Expediente");
    const QString requiere = QStringLiteral("\r\r(Esta Operación requiere Autorización)");
    const QString inusual = QStringLiteral("Se Requiere Autorización expresa\rpor parte del Oficial de Cumplimiento "
                                           "para\rAceptar una Posible Operación Inusual.");
    // Shared by the two lambdas below: autoriza stores the latest answer here and autorizada reads
    // it, so autorizada must come right after a successful autoriza.
    Autorizacion autorizacion;
    // An authorization at level 0, else the control notice.
    const auto autoriza = [&](const QString &motivo, const QString &negada) {
        autorizacion = m_preguntas.autoriza(motivo, false);
        // Being authorized is not enough: the person must have level 0. Any other level gets the
        // same notice as a refusal.
        if (autorizacion.dada && autorizacion.nivel == 0)
            return true;
        AvisosCaja::Control(negada);
        return false;
    };
    // Puts the authorizer on the operation, by key when there is no name. It replaces what
    // Observaciones held, and a later call replaces an earlier one. Only a politically exposed
    // person on a list and a relevant operation lead here; the other rules ask for authorization
    // without signing the row.
    const auto autorizada = [&] {
        const QString nombre = autorizacion.nombre.isEmpty() ? autorizacion.clave : autorizacion.nombre;
        m.setValue(QStringLiteral("Observaciones"), QStringLiteral("Autorizada por: ") + nombre);
        datos.autorizada = true;
        datos.autorizo = nombre;
    };

    // Step 9: the list hit of the customer pick.
    QString textoLista;
    // These stay false when the hit needs no authorization, and then no list row is written.
    bool conLista = false, es24 = false;
    if (m_captura.FEnLista) {
        const int k = m_captura.FCodLista;
        const QString &g = m_captura.FDescLista;
        QString texto = quien + n + u'\r';
        EstiloAviso estilo = EstiloAviso::AlertaLista;
        bool pep = false, satSinPreAlerta = false;
        // The three codes for politically exposed persons, provided there is a description. For
        // code 8 the reason starts at a position inside the text; when it is not found, the notice
        // speaks of lists in general and the person is no longer handled as exposed, so the
        // authorization is not signed on the row.
        if (!g.isEmpty() && (k == 7 || k == 8 || k == 9)) {
            pep = true;
            QString lista, descripcion = g;
            if (k == 8) {
                const int pos = TdmMain::DamePosTextoPEP(g);
                if (pos < 1) {
                    lista = QStringLiteral("Listas.");
                    pep = false;
                } else {
                    descripcion = g.mid(pos - 1);
                    lista = QStringLiteral("Listas de PEPS.");
                }
            }
            texto += QStringLiteral("se encuentra en ") + lista + QStringLiteral("\rPor el Motivo o Programa: ") +
                     descripcion + u'\r';
        } else if (k < 0) {
            // A list that could not be read says so; the person is on no list for it.
            texto += TdmMain::DameAvisoListaNoVerificada(k) + QStringLiteral("\r\r");
        } else if (!g.isEmpty()) {
            switch (k) {
            case 10:
                texto += QStringLiteral("se encuentra en la Lista de Personas Bloqueadas.\r\r");
                estilo = EstiloAviso::AlertaCritica;
                break;
            case 6:
                texto += QStringLiteral("se encuentra en la Lista SDN/OFAC.\r\r(Posible Operación para Reporte 24 "
                                        "Horas)\r\r");
                estilo = EstiloAviso::AlertaCritica;
                break;
            case 12:
                texto += QStringLiteral("se encuentra en la Lista SAT\r\rPosible Operación Inusual\r\r");
                estilo = EstiloAviso::AlertaCritica;
                break;
            case 13:
                texto += QStringLiteral("se encuentra en la Lista SAT\r\r");
                // With the setting at 0, a hit of this code asks the cashier and no more: no file
                // check, no authorization and no alert row.
                satSinPreAlerta = pref.SATPreInu == 0;
                break;
            default:
                texto += QStringLiteral("se encuentra Boletinado.\r\r");
                break;
            }
            texto += QStringLiteral("Descripción o Motivo: ") + g + u'\r';
        } else {
            texto += QStringLiteral("se encuentra en Listas de Riesgo, SDN/OFAC, PEPS, etc.\r\r(Posible Operación para "
                                    "Reporte 24 Horas)\r");
            // A hit without a description cannot be classified by its code, so it is announced
            // with the critical style.
            estilo = EstiloAviso::AlertaCritica;
        }
        // The one list hit that cannot be authorized while the setting is 0. The attempt is
        // recorded for the customer first, then the capture is cancelled and the focus goes to a
        // new operation. With any other setting, code 10 goes through the question and the
        // authorization below like the rest.
        if (k == 10 && pref.PermOpsBloqs == 0) {
            texto += QStringLiteral("\rSe agregará una Operación Inusual de 24 Horas\rcon la Leyenda \"Lista de "
                                    "Personas Bloqueadas\".\r\rDeberá informar por escrito al Usuario\rque aparece "
                                    "en dicha lista.\r\rPor Disposición Oficial no podrá registrar la ") +
                     t.nombre + u'.';
            muestra(estilo, texto);
            pld.AgregaUsuario(m_dm, clave, true,
                              QStringLiteral("BUSQUEDA DE USUARIO EN LISTAS EN OPERACION DE ") + t.nombre.toUpper(),
                              QStringLiteral("USUARIO SE ENCUENTRA EN LISTA DE PERSONAS BLOQUEADAS E INTENTA OPERAR"),
                              2, false);
            m_captura.cancela();
            return nada(Foco::Nuevo);
        }
        // The capture can also request the short path on its own account. Agreeing to the question
        // is then sufficient to go on to the next rule.
        if (satSinPreAlerta || m_captura.FSatSinPreAlerta) {
            if (!pregunta(estilo, texto))
                return nada(Foco::Imprime);
        } else {
            texto += QStringLiteral("\rSi Acepta la ") + t.nombre +
                     QStringLiteral(" deberá Integrar el Expediente\r\r(Esta Operación requiere Autorización)");
            if (!pregunta(estilo, texto))
                return nada(Foco::Imprime);
            // The order is question, file, authorization, so nobody is called to authorize an
            // operation the cashier has dropped or whose file fails.
            if (!expediente(3, 0))
                return rechazo(Foco::Imprime);
            if (!autoriza(estilo == EstiloAviso::AlertaCritica
                              ? QStringLiteral("Alerta de Posible Operación Inusual Crítica.")
                              : QStringLiteral("Alerta de Posible Operación Inusual por Listas."),
                          QStringLiteral("Se Requiere Autorización expresa por parte del\rOficial de Cumplimiento "
                                         "para\rAceptar una Posible Operación Inusual.")))
                return rechazo(Foco::Imprime);
            if (pep)
                autorizada();
            conLista = true;
            // Codes 10 and 6 mark the alert row for the 24-hour report. The other codes write an
            // ordinary one.
            es24 = k == 10 || k == 6;
            textoLista = TextoLista(k, g);
        }
    }

    // Step 10: the risk level.
    QString textoRiesgo;
    const QString claveRiesgo = m.text(QStringLiteral("ClaveRiesgo"));
    // Anything but "100" counts as a raised risk level, an empty key included.
    if (claveRiesgo != u"100") {
        if (!pregunta(EstiloAviso::Alerta, quien + n +
                                               QStringLiteral("\rEsta considerado directamente como Nivel de ") +
                                               rel.nivelRiesgo + acepta + requiere))
            return nada(Foco::Imprime);
        if (!expediente(6, 0))
            return rechazo(Foco::Imprime);
        if (!autoriza(QStringLiteral("Alerta de Posible Operación Inusual por Nivel de Riesgo."), inusual))
            return rechazo(Foco::Imprime);
        // Provisional: if the risk matrix in 12d also fires, its text takes the place of this one.
        textoRiesgo = realizo + QStringLiteral(" CON NIVEL DE ") + rel.nivelRiesgo.toUpper();
    }

    // Step 11: the day's and the period's accumulation.
    const QDate d = datos.fecha;
    const double r = dolar.oficial;
    // The period starts on the first of the month when OpsInuMes is 1. Otherwise it goes back
    // DiasOpsInu days, so 30 days from 31 March give 1 March. With 1 day or less it is the
    // operation's day alone.
    QDate inicio = d;
    if (pref.OpsInuMes == 1)
        inicio = QDate(d.year(), d.month(), 1);
    else if (pref.DiasOpsInu > 1)
        inicio = d.addDays(-pref.DiasOpsInu);
    // For a supplier these totals stay at zero, so the sums below reduce to this operation.
    double pesosDia = 0, pesosPeriodo = 0, usdDia = 0, usdPeriodo = 0;
    bool todoEnUSD = true, varias = false;
    int numOps = 0;
    QString folios, primeraFecha, monedas;
    if (!proveedor) {
        int compras = 0, ventas = 0;
        TdmMain::ConteoInstrumentos instrumentos{};
        m_dm.AcumulaOperacionesCliente(clave, pesosDia, d, inicio, r, dolar.limConsInu, pesosPeriodo, folios,
                                       primeraFecha, monedas, todoEnUSD, usdDia, usdPeriodo, numOps, compras, ventas,
                                       instrumentos);
        if (pref.UseSQL == 1 && persona >= 1) {
            double pd = 0, pp = 0, ud = 0, up = 0;
            bool todo = true;
            int ops = 0;
            if (m_dm.DameAcumuladosCentral(persona, true, d, inicio, r, dolar.limConsInu, pd, pp, todo, ud, up, ops) ==
                0) {
                pesosDia += pd;
                pesosPeriodo += pp;
                usdDia += ud;
                usdPeriodo += up;
                numOps += ops;
                todoEnUSD = todoEnUSD && todo;
                varias = true;
            }
        }
    }
    // When all was in dollars the dollar sum is used as it is; otherwise pesos are divided by the
    // official rate, so 170,000 pesos at 17 are 10,000. A rate of zero gives 0 rather than a
    // division by zero.
    const double du = todoEnUSD ? usdDia : (r > 0 ? pesosDia / r : 0);
    const double pu = todoEnUSD ? usdPeriodo : (r > 0 ? pesosPeriodo / r : 0);
    // Past operations of the period plus this one. The accumulation and profile rules compare this
    // figure, whereas usdPrevios keeps the part before the operation.
    const double total = pu + x;
    datos.opsPrevias = numOps;
    datos.pesosPrevios = pesosPeriodo;
    datos.usdPrevios = pu;

    // 11a: the daily maximum.
    if (!proveedor && dolar.limMaximo > 0 && dolar.limMaximo < du + x) {
        // Reached only above the limit: with a maximum of 10,000 and 7,000 already done today,
        // 3,000 more passes and 3,001 is refused. There is no authorization for this rule, which
        // is why the focus goes to the quantity.
        const QString sucursales = varias ? QStringLiteral(" en varias Sucursales") : QString();
        QString texto;
        // Three wordings: this operation exceeds the limit by itself, the day's sum does so in
        // equivalent dollars, or the day's sum does so in actual dollars.
        if (dolar.limMaximo < x)
            texto = enDolares ? QStringLiteral("La Operación del Usuario:\r") + n + QStringLiteral("\r\res de: ") +
                                    cifra(x) + QStringLiteral("\r\r")
                              : QStringLiteral("El Equivalente de la Operación del Usuario:\r") + n +
                                    QStringLiteral("\rde: ") + cifra(m.number(QStringLiteral("Cantidad"))) + u' ' +
                                    datos.nombreDivisa + QStringLiteral("\r\res de ") + cifra(x) +
                                    QStringLiteral(" Dólares\r\r");
        else if (!todoEnUSD || !enDolares)
            texto = QStringLiteral("El Equivalente del Acumulado de C/V en el Día") + sucursales +
                    QStringLiteral(" del Usuario:\r") + n + QStringLiteral("\r\res de ") + cifra(du + x) +
                    QStringLiteral(" Dólares\r\r");
        else
            texto = QStringLiteral("El Acumulado de C/V en el Día") + sucursales + QStringLiteral(" del Usuario:\r") +
                    n + QStringLiteral("\r\res de: ") + cifra(du + x) + QStringLiteral("\r\r");
        muestra(EstiloAviso::Alerta, texto + QStringLiteral("Esto sobrepasa el Límite Máximo de ") +
                                         cifra(dolar.limMaximo) +
                                         QStringLiteral("\rDólares por Usuario, por Día.\r\rNo puede registrar la ") +
                                         t.nombre + QStringLiteral("\ra menos que capture una Cantidad menor."));
        return rechazo(Foco::Cantidad);
    }

    // 11b: the reminder of the identification's copy.
    if (dolar.limAleCpyIdent > 0 && x >= dolar.limAleCpyIdent && x < dolar.limRelevant) {
        // Only a reminder, for amounts from the copy limit up to just below the relevant one; the
        // operation goes on. A relevant limit of 0 leaves that range empty. For a legal person the
        // copy is that of whoever attends, named when the row has the name.
        const QString relacionado = m.text(QStringLiteral("ClRelNomCom"));
        const QString quienAcude =
            moral ? (relacionado.isEmpty() ? QStringLiteral("Persona que acude en Representación.") : relacionado) : n;
        muestra(EstiloAviso::Recordatorio,
                QStringLiteral("Recuerde que debe asegurarse de tener\runa copia de la Identificación de:\r\r") +
                    quienAcude + QStringLiteral("\r\r") +
                    (enDolares ? QStringLiteral("ya que el monto de la ") + t.nombre
                               : QStringLiteral("ya que el equivalente de la ") + t.nombre) +
                    QStringLiteral(" se encuentra en el rango de\r\r") + cifra(dolar.limAleCpyIdent) +
                    QStringLiteral(" a ") + cifra(dolar.limRelevant - 1) + QStringLiteral(" Dólares"));
    }

    // 11c: the relevant operation.
    QString textoRelevante;
    if (dolar.limRelevant > 0 && dolar.limRelevant <= x) {
        // Class 2 covers suppliers, and documents when the settings don't report them: the file is
        // still checked and the notice shown, but no relevant alert is written. Class 1 leads to
        // the alert row.
        const int clase = (proveedor || (documento && pref.ReportarDocto != 1)) ? 2 : 1;
        // The file comes before the notice, so an operation that fails here is not announced as
        // about to be generated.
        if (!expediente(clase, 1))
            return rechazo(Foco::Imprime);
        const bool pideAutorizacion = AutorizacionRelevante(pref.PedirAutoriz == 1, proveedor, moral, x);
        QString texto = clase == 1 ? QStringLiteral("Se va a generar una Operación Relevante\r")
                                   : QStringLiteral("Se va a registrar una Operación igual o superior a ") +
                                         cifra(dolar.limRelevant) + QStringLiteral(" Dólares o su equivalente\r");
        texto += (proveedor ? QStringLiteral("del Proveedor: ") : QStringLiteral("del Usuario: ")) + n +
                 QStringLiteral("\r\rRecuerde Integrar el Expediente requerido de acuerdo\ra la Política de "
                                "Identificación y Conocimiento\rde Usuarios de la Empresa.");
        if (pideAutorizacion)
            texto += QStringLiteral("\r\rEsta Operación requiere Autorización Expresa\rpor parte de alguna Persona con "
                                    "Nivel Acceso Total.");
        muestra(EstiloAviso::AvisoRelevante, texto);
        if (pideAutorizacion) {
            const QString motivo =
                moral ? QStringLiteral("Operaciones iguales o superiores a 8,000.00\rpara Personas Morales.")
                      : QStringLiteral("Operaciones iguales o superiores a ") + cifra(dolar.limRelevant) +
                            QStringLiteral("\rpara Personas Físicas.");
            if (!autoriza(motivo, QStringLiteral("Se Requiere Autorización expresa por parte de\runa Persona con Nivel "
                                                 "de Acceso Total para \r") +
                                      motivo))
                return rechazo(Foco::Imprime);
            // Replaces the name that a list authorization may have left on the row.
            autorizada();
        }
        // The same condition as class 1 above, written out; the two must change together, or the
        // notice would promise a row that is not written.
        if (!proveedor && (!documento || pref.ReportarDocto == 1)) {
            // Reaching the limit exactly already counts as relevant and only changes the verb. The
            // equivalent is quoted when the currency is not number 1.
            if (x == dolar.limRelevant)
                textoRelevante = t.excede + QStringLiteral(" IGUALA EL LIMITE DE ") + entero(dolar.limRelevant) +
                                 QStringLiteral(" DOLARES PARA REPORTAR OPERACIONES RELEVANTES");
            else
                textoRelevante = t.excede + QStringLiteral(" EXCEDE EL LIMITE DE ") + entero(dolar.limRelevant) +
                                 QStringLiteral(" DOLARES PARA REPORTAR OPERACIONES RELEVANTES") +
                                 (numero != 1 ? QStringLiteral(" (Equivalente: ") + entero(x) + u')' : QString());
        }
    }

    // Step 12: the unusual-operation rules.
    const QString periodo = pref.OpsInuMes == 1
                                ? NombreMes(d.month()) + QStringLiteral(" DE ") + QString::number(d.year())
                                : QString::number(pref.DiasOpsInu) + QStringLiteral(" DIAS");
    // A rule that fired: the question, the file and the authorization.
    const auto regla = [&](const QString &texto, int subTipo, const QString &motivo, bool conPunto = false,
                           EstiloAviso estilo = EstiloAviso::Alerta) -> std::optional<ValidaCompra::Resultado> {
        // When the cashier says no, the focus depends on the rule: those about the customer's past
        // amounts (1, 7 and 2) go back to the customer search, the others to the print button.
        if (!pregunta(estilo, texto + acepta + (conPunto ? QStringLiteral(".") : QString()) + requiere))
            return nada(subTipo == 1 || subTipo == 7 || subTipo == 2 ? Foco::BuscaCliente : Foco::Imprime);
        if (!expediente(subTipo, 0))
            return rechazo(Foco::Imprime);
        if (!autoriza(motivo, inusual))
            return rechazo(Foco::Imprime);
        // Nothing returned means that the rule was accepted; the caller then keeps its alert text.
        return std::nullopt;
    };
    // Each stays empty unless its rule fired and was accepted, and an empty text writes no row.
    QString textoAcumulacion, textoPerfil, textoPromedio;
    // 12a: the accumulation.
    if (!proveedor && dolar.limRelevant > 0 && pu > 0 && dolar.limRelevant <= total &&
        (pref.UtiLiIdInu == 0 || x >= dolar.limConsInu)) {
        // The rule needs earlier operations in the period: with a limit of 1,000, 700 before and
        // 400 now make 1,100 and fire, while a first operation of 1,100 is left to the relevant
        // rule. With UtiLiIdInu other than 0, this operation must also reach the consultation
        // limit by itself.
        const bool dolares = todoEnUSD && enDolares;
        QString obs = (dolares ? QStringLiteral("SUMA AL MENOS ") : QStringLiteral("SUMA AL MENOS EQUIV A ")) +
                      entero(dolar.limRelevant) + QStringLiteral(" DOLARES EN ") + periodo;
        QString texto =
            QStringLiteral("El Usuario: ") + n + QStringLiteral("\r\r") +
            (dolares ? QStringLiteral("SUMA AL MENOS ") : QStringLiteral("SUMA AL MENOS EL EQUIVALENTE A ")) +
            entero(dolar.limRelevant) + QStringLiteral(" DOLARES EN \r") + periodo;
        if (pref.UtiLiIdInu == 1)
            texto += QStringLiteral(" EN OPS. DE ") + entero(dolar.limConsInu) + QStringLiteral(" DOLARES O MAS");
        texto += QStringLiteral("\r(Total Acumulado: ") + entero(total) + u')';
        if (varias)
            texto += QStringLiteral("\r(En Varias Sucursales).");
        if (auto fin = regla(texto, 1, QStringLiteral("Alerta de Posible Operación Inusual por Acumulación.")))
            return fin;
        // The dates and currencies go only into the alert text, after the cashier has accepted.
        // The current currency is added when the earlier ones don't include it, because this
        // operation is part of the sum.
        if (!folios.isEmpty()) {
            obs += QStringLiteral(". OPS DEL ") + primeraFecha + QStringLiteral(" AL ") +
                   d.toString(QStringLiteral("yyyyMMdd"));
            if (!monedas.isEmpty()) {
                const QString mon = m.text(QStringLiteral("MonTxt"));
                if (!monedas.contains(mon))
                    monedas += u' ' + mon;
                obs += u' ' + monedas;
            }
        }
        textoAcumulacion = obs;
    }
    // 12b: the initial profile's maximum.
    if (estado != 0 && montoPerfil > 0) {
        // The declared maximum plus its tolerance: 5,000 with 20 percent gives 6,000. The period's
        // total is compared with it, but a small operation, below the consultation limit, does not
        // fire even when the total is over.
        const double w = montoPerfil + montoPerfil * pref.PorcPIni / 100;
        if (total >= w && x >= dolar.limConsInu) {
            const bool iguala = total == w;
            if (auto fin = regla(
                    QStringLiteral("El Acumulado de las Operaciones en ") + periodo + u'\r' +
                        (iguala ? QStringLiteral("Iguala al ") : QStringLiteral("es Mayor al ")) +
                        entero(pref.PorcPIni) + QStringLiteral("% más del Monto Máximo de ") + cifra(montoPerfil) +
                        QStringLiteral("\restablecido en el Perfil Inicial de: \r") + n +
                        QStringLiteral("\r\rPudiera ser de Riesgo Alto."),
                    7, QStringLiteral("Alerta de Posible Operación Inusual por Variación en Monto Máximo."), true))
                return fin;
            textoPerfil = QStringLiteral("EL ACUMULADO DE LAS OPERACIONES EN ") + periodo +
                          (iguala ? QStringLiteral(" IGUALA AL ") : QStringLiteral(" ES MAYOR AL ")) +
                          entero(pref.PorcPIni) + QStringLiteral(" PORCIENTO MAS DEL MONTO MAXIMO DE ") +
                          entero(montoPerfil) + QStringLiteral(" EN PERFIL INICIAL");
        }
    }
    // 12c: the historical average.
    if (!proveedor && x >= dolar.limConsInu && !(pref.NivelUnPorc != 0 && pref.PorcPromClte < 1)) {
        // Skipped for small operations, and when the single percentage is in use but is below 1.
        double promedio = 0, porcNivel = 0;
        bool todas = false;
        const int nivel = pld.DamePerfilTransaccional(m_dm, clave, rel.claveActividad, d, promedio, porcNivel, todas);
        double w = 0, porc = 0;
        bool monitorea = false;
        // With a single percentage, an average of 2,000 and 50 percent give a threshold of 3,000,
        // and an operation of exactly 3,000 fires. Without an average the threshold stays 0, which
        // disables the rule.
        if (pref.NivelUnPorc == 1) {
            porc = pref.PorcPromClte;
            if (promedio > 0)
                w = promedio + promedio * porc / 100;
        } else if (nivel > 0) {
            porc = porcNivel;
            monitorea = todas;
            // A level that watches all operations takes the operation's own amount as threshold,
            // so the comparison below holds for any positive amount. Other levels apply their own
            // percentage to the average.
            w = todas ? x : promedio + promedio * porc / 100;
        }
        if (w > 0 && w <= x) {
            QString obs, texto;
            // The watched level gets its own text, since there is no percentage exceeded to quote.
            if (monitorea) {
                obs = QStringLiteral("USUARIO CON NIVEL TRANSACCIONAL ") + QString::number(nivel) +
                      QStringLiteral(" EL SISTEMA MONITOREA TODAS LAS OPERACIONES");
                texto = QStringLiteral("El Usuario: ") + n +
                        QStringLiteral("\rse encuentra en el Nivel Transaccional ") + QString::number(nivel) +
                        QStringLiteral("\rEl sistema monitorea todas las Operaciones");
            } else {
                const bool igual = w == x;
                obs = (igual ? QStringLiteral("EL MONTO DE LA OPERACION ES IGUAL A UN ")
                             : QStringLiteral("EL MONTO DE LA OPERACION ES MAYOR A UN ")) +
                      entero(porc) + QStringLiteral(" PORCIENTO MAS DEL PROMEDIO HISTORICO DE ") + entero(promedio) +
                      (igual ? QString() : QStringLiteral(" EN PERFIL TRANSACCIONAL"));
                texto = (igual ? QStringLiteral("El Monto de la Operación es igual a un ")
                               : QStringLiteral("El Monto de la Operación es Mayor a un ")) +
                        entero(porc) + QStringLiteral("%\rmás del Promedio Histórico de ") + cifra(promedio) +
                        QStringLiteral("\ren el Perfil Transaccional de: \r") + n;
                // The level is mentioned only when its percentage was the one applied, not the
                // single one from the settings.
                if (pref.NivelUnPorc == 0 && nivel > 0) {
                    obs += QStringLiteral(" EL USUARIO TIENE NIVEL TRANSACCIONAL ") + QString::number(nivel);
                    texto +=
                        QStringLiteral("\rEl Usuario se encuentra en el Nivel Transaccional ") + QString::number(nivel);
                }
            }
            if (auto fin = regla(texto + QStringLiteral("\r\rPudiera ser de Riesgo Alto."), 2,
                                 QStringLiteral("Alerta de Posible Operación Inusual por Variación en Promedio.")))
                return fin;
            textoPromedio = obs;
        }
    }
    // 12d: the risk matrix; its text replaces the risk level's.
    if (!proveedor) {
        double puntaje = 0;
        QString tipos;
        if (pld.EvaluaMatrizRiesgo(m_dm, clave, m.text(QStringLiteral("ClaveCiudad")), rel.claveEstado, d, puntaje,
                                   tipos)) {
            // Up to 15 significant digits without trailing zeros: 7.50 reads "7.5".
            const QString score = QString::number(puntaje, 'g', 15);
            if (auto fin =
                    regla(QStringLiteral("El Usuario: ") + n + QStringLiteral("\rTiene una Puntuación de ") + score +
                              QStringLiteral("\rde acuerdo a su Perfil y a la Matriz de Riesgo,\rpudiera ser de "
                                             "Riesgo Alto."),
                          6, QStringLiteral("Alerta de Posible Operación Inusual por Matriz de Riesgo.")))
                return fin;
            // Overwriting keeps a single row of subtype 6, even though the cashier may have
            // answered both the risk level and the matrix questions.
            textoRiesgo = t.realizo + QStringLiteral(" USUARIO CON UNA PUNTUACION DE ") + score +
                          QStringLiteral(" Y PUDIERA SER DE RIESGO ALTO DE ACUERDO A SU PERFIL Y MATRIZ");
        }
    }
    // 12e to 12h: the customer's place and activity.
    struct Lugar
    {
        bool marcado;
        QString mensaje, nombre, obs, motivo;
        int subTipo;
    };
    // City, state and country are asked in this order. The flag selects the entry, and the subtype
    // goes both to the file check and to the alert row.
    const Lugar lugares[] = {
        {rel.ciudadAltoRiesgo, QStringLiteral("procede de una Ciudad considerada de Alto Riesgo: "), rel.ciudad,
         QStringLiteral(" DE UNA CIUDAD CONSIDERADA DE ALTO RIESGO ("),
         QStringLiteral("Alerta de Posible Operación Inusual por Ciudad de Riesgo."), 9},
        {rel.estadoAltoRiesgo, QStringLiteral("procede de un Estado considerado de Alto Riesgo: "), rel.estado,
         QStringLiteral(" DE UN ESTADO CONSIDERADO DE ALTO RIESGO ("),
         QStringLiteral("Alerta de Posible Operación Inusual por Estado de Riesgo."), 10},
        {rel.paisRiesgo, QStringLiteral("procede de un País considerado de Alto Riesgo: "), rel.pais,
         QStringLiteral(" DE UN PAIS DE ALTO RIESGO O NO COOPERANTE ("),
         QStringLiteral("Alerta de Posible Operación Inusual por País de Riesgo."), 4},
    };
    // Collected apart because these rows go after all the others, although their rules are the
    // last to be asked only by position in the code.
    std::vector<AlertaDeOperacion> lugaresAlerta;
    for (const Lugar &l : lugares) {
        if (!l.marcado)
            continue;
        // Each flagged place has its own question, file check and authorization: a customer with
        // all three flags goes through three rounds.
        if (auto fin = regla(quien + n + u'\r' + l.mensaje + l.nombre, l.subTipo, l.motivo))
            return fin;
        lugaresAlerta.push_back(
            AlertaDeOperacion::fila(QStringLiteral("I"), l.subTipo, false, realizo + l.obs + l.nombre + u')'));
    }
    if (!proveedor && rel.activAltoRiesgo) {
        // This activity key changes the wording to that of a politically exposed person; the
        // subtype remains 5 and the procedure is the same.
        const bool pepActividad = rel.claveActividad == u"9400003";
        if (auto fin = regla(QStringLiteral("El Usuario: ") + n + u'\r' +
                                 (pepActividad ? QStringLiteral("Podría considerarse como Políticamente Expuesto.")
                                               : QStringLiteral("tiene una Actividad considerada de Alto Riesgo.")) +
                                 QStringLiteral("\r(") + rel.sector + u')',
                             5, QStringLiteral("Alerta de Posible Operación Inusual por Actividad de Riesgo."), false,
                             EstiloAviso::AlertaLista))
            return fin;
        lugaresAlerta.push_back(
            AlertaDeOperacion::fila(QStringLiteral("I"), 5, false,
                                    t.realizo +
                                        (pepActividad ? QStringLiteral(" USUARIO POLITICAMENTE EXPUESTO (")
                                                      : QStringLiteral(" USUARIO CON ACTIVIDAD DE ALTO RIESGO (")) +
                                        rel.sector + u')'));
    }

    // The rows in the order they are written.
    const auto fila = AlertaDeOperacion::fila;
    // The relevant row is the only one of type "R", and it goes first. The rest are of type "I",
    // in an order that differs from that of the questions: the list row comes after accumulation,
    // profile and average.
    if (!textoRelevante.isEmpty())
        datos.alertas.push_back(fila(QStringLiteral("R"), 1, false, textoRelevante));
    if (!textoAcumulacion.isEmpty()) {
        // Built separately because this row also carries the period's total and the folios that
        // formed it.
        AlertaDeOperacion a = fila(QStringLiteral("I"), 1, false, textoAcumulacion);
        a.acumulacion = true;
        a.totalPeriodo = total;
        a.opsRelInu = folios;
        datos.alertas.push_back(a);
    }
    if (!textoPerfil.isEmpty())
        datos.alertas.push_back(fila(QStringLiteral("I"), 7, false, textoPerfil));
    if (!textoPromedio.isEmpty())
        datos.alertas.push_back(fila(QStringLiteral("I"), 2, false, textoPromedio));
    if (conLista && clave != kPublico)
        datos.alertas.push_back(fila(QStringLiteral("I"), 3, es24, textoLista));
    if (!textoRiesgo.isEmpty())
        datos.alertas.push_back(fila(QStringLiteral("I"), 6, false, textoRiesgo));
    datos.alertas.insert(datos.alertas.end(), lugaresAlerta.begin(), lugaresAlerta.end());
    return std::nullopt;
}

// Runs the whole registration. Stopping in the rules or failing to save leaves the window with a
// focus to return to, and only a completed save ends as printed.
ValidaCompra::Resultado RegistraCompra::registra()
{
    DatosGrabacion datos;
    // Must come first: it fills the record that the steps below read, such as the product flag and
    // the currency name, and a stop here returns before the amount is asked or anything is saved.
    if (auto fin = aplicaReglas(datos))
        return *fin;
    // Step 13: the amount received, when the window does not take it itself: the currency's
    // quantity on a purchase, the pesos on a sale.
    db::Dataset &m = m_captura.movtos();
    const Preferencias &pref = m_dm.Pref;
    const TextosOperacion &t = m_captura.textos();
    const bool documento = m.boolean(QStringLiteral("Pagare"));
    // Asked only when the settings call for the separate window and the amount was not typed in
    // the capture. Documents and products are left out.
    if (!documento && !datos.producto && !m_captura.FImprTeclado && pref.ShowRecepCambCV == 0 &&
        pref.ShowVentanaCambio == 1) {
        double recibido = 0;
        // Both questions are optional callbacks; without one, the amount stays at 0.
        if (!t.esVenta() && m_preguntas.recibido)
            recibido = m_preguntas.recibido(m.number(QStringLiteral("Cantidad")), datos.nombreDivisa);
        else if (t.esVenta() && m_preguntas.recibidoImporte)
            recibido = m_preguntas.recibidoImporte(m.number(QStringLiteral("ImporteCaptura")), m_dm.DivisaMN);
        // Zero means no amount was given, and the row keeps the value it already had.
        if (recibido != 0)
            m.setValue(QStringLiteral("Recibido"), recibido);
    }
    if (!documento && !datos.producto) {
        // What the house received and what it handed over, counted piece by piece.
        QString textoPesos, textoDivisa;
        // The breakdown is read only if one was taken in this capture. Otherwise both texts are
        // empty and the assignments below clear the two fields.
        if (m_captura.FDesgCantTomado || m_captura.FDesgImpTomado) {
            double totalDivisa = 0, totalPesos = 0;
            m_dm.DameDesglose(totalDivisa, totalPesos, false, textoPesos, textoDivisa);
        }
        // On a sale the house receives pesos and hands over currency, on a purchase the reverse,
        // so the texts swap places. Each is cut to 255 characters.
        m.setValue(QStringLiteral("DesgloseRecibe"), (t.esVenta() ? textoPesos : textoDivisa).left(255));
        m.setValue(QStringLiteral("DesgloseEntrega"), (t.esVenta() ? textoDivisa : textoPesos).left(255));
    }
    CapturaCompra &c = m_captura;
    // Gives the save the row and the capture's own ways to post, confirm and restore it. The
    // callbacks hold a reference to the capture, so they must not be kept beyond its life.
    GrabaOperacion::Renglon renglon{c.movtos(), [&c] { c.posteaGrabacion(); }, [&c] { c.confirmaGrabacion(); },
                                    [&c](const QVariantMap &v) { c.restauraGrabacion(v); }};
    // Optional hook that receives the same row and callbacks. It runs before the save, so what it
    // changes in the row is there when Graba takes it.
    if (documentosVendidos)
        documentosVendidos(renglon);
    const GrabaOperacion::Resultado r = GrabaOperacion::Graba(m_dm, t, renglon, datos);
    // Any ending other than a completed save counts as a rejection, with the focus on the print
    // button so that the cashier can try again.
    if (r.fin != GrabaOperacion::Fin::Grabada)
        return termina(Fin::Rechazada, Foco::Imprime);
    return termina(Fin::Impresa, Foco::Ninguno);
}
