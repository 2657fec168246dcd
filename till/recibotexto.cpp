/*
 * Composes a text receipt as a list of lines from the input alone, without touching a table or the
 * printer. Lineas wraps the input in a Recibo, whose compone runs the sections in print order:
 * company, operation, amounts, breakdown, closing. Each section appends to one shared list, so the
 * call order is the order on paper. Widths come from one of two fixed tables, picked by the narrow
 * setting, and the small formatters above the class pad, cut and format the values the same way in
 * each section. Ajustes::de translates the stored preferences into the settings that the sections
 * test.
 */
#include "till/recibotexto.h"

#include "core/datamain_preferencias.h"
#include "core/fechastexto.h"
#include "core/redondeo.h"
#include "platform/reportes/formatos.h"

#include <QLocale>
#include <cmath>

namespace ReciboTexto {

namespace {

// An operation under this customer key prints like one with no key: the name goes without the
// "P.R." prefix and no declaration is added.
const QString kPublicoEnGeneral = QStringLiteral("10000000");

// The widths of one mode, in characters.
struct Medidas
{
    // Text beyond the sum of the widths is not printed. The company's name gets 149 characters in
    // both modes (4 x 35 + 9, or 5 x 27 + 14), spread over more lines in the narrow one.
    QList<int> empresa; // pieces of the company's name
    QList<int> leyenda; // pieces of the legend
    int w;              // the amount column and the separators
    QList<int> enLetra; // pieces of the amount in words
    // The columns of a breakdown row must add up to w together with the " x " and " = " between
    // them: 4 + 3 + 6 + 3 + 12 = 28, and 4 + 3 + 4 + 3 + 10 = 24 when narrow. The two labels are
    // padded so that label plus totalLinea gives the same sum; change one width and the others
    // have to follow.
    int denominacion, piezas, totalLinea;
    QString etiquetaCent, etiquetaTotal;
};

const Medidas &medidas(bool angosto)
{
    static const Medidas normal{{35, 35, 35, 35, 9},
                                {28, 28, 28},
                                28,
                                {35, 35, 35, 35},
                                4,
                                6,
                                12,
                                QStringLiteral("Cent          = "),
                                QStringLiteral("Total:        = ")};
    static const Medidas estrecho{
        {27, 27, 27, 27, 27, 14},        {24, 24, 24}, 24, {28, 28, 28, 28}, 4, 4, 10, QStringLiteral("Cent        = "),
        QStringLiteral("Total:      = ")};
    return angosto ? estrecho : normal;
}

// The text cut in consecutive pieces of those widths: the first always, the others only when
// they hold something.
QStringList piezas(const QString &texto, const QList<int> &anchos)
{
    QStringList r;
    qsizetype desde = 0;
    for (int ancho : anchos) {
        // Cuts fall at fixed positions, not between words. With widths 28, 28, 28, a text of 40
        // characters gives pieces of 28 and 12, and the empty third is skipped. An empty text
        // still gives one empty piece, so it takes up a line on the receipt.
        const QString pieza = texto.mid(desde, ancho);
        desde += ancho;
        if (r.isEmpty() || !pieza.isEmpty())
            r << pieza;
    }
    return r;
}

// Label and value filling the width; nothing between them when together they fill it or more.
QString alinea(const QString &etiqueta, const QString &valor, int ancho)
{
    // "Total:" and "$1,234.50" at width 28 leave 28 - 6 - 9 = 13 spaces. The difference can go
    // negative, hence the clamp: nothing is cut, and the line simply runs past the width.
    const qsizetype espacios = ancho - etiqueta.size() - valor.size();
    return etiqueta + QString(std::max<qsizetype>(0, espacios), u' ') + valor;
}

QString aLaDerecha(const QString &valor, int ancho)
{
    // A value too long for its column is kept whole and pushes the rest of the row to the right,
    // so no digit of an amount is lost.
    return valor.size() >= ancho ? valor : QString(ancho - valor.size(), u' ') + valor;
}

// The program's own number formats, whatever the machine's locale: "%.2n", "%.0n", "%m".
QString n2(double v)
{
    return formatos::numero(v, QStringLiteral("#,##0.00"));
}
QString n0(double v)
{
    return formatos::numero(v, QStringLiteral("#,##0"));
}
QString m(double v)
{
    return formatos::numero(v, QStringLiteral("$#,##0.00;-$#,##0.00"));
}

// Four decimals, six when the rate has digits beyond the fourth. The test is on the rate's
// decimal digits, so 17.1234 (whose binary value times 10000 is a hair below 171234) keeps four.
QString cotizacion(double v)
{
    // 17.1234 becomes 17123400, which ends in 00, so four decimals are enough; 0.052345 becomes
    // 52345, which ends in 45, so six are printed.
    const qint64 millonesimas = std::llround(v * 1e6);
    const bool seis = millonesimas % 100 != 0;
    return formatos::numero(v, seis ? QStringLiteral("#,##0.000000") : QStringLiteral("#,##0.0000"));
}

QString nombreCompleto(const QString &nombre, const QString &paterno, const QString &materno)
{
    QString r = nombre;
    if (!paterno.isEmpty())
        r += u' ' + paterno;
    if (!materno.isEmpty())
        r += u' ' + materno;
    return r;
}

bool esPublico(const QString &clave)
{
    return clave.isEmpty() || clave == kPublicoEnGeneral;
}

// Keeps references into the input, which must outlive the object; Lineas uses it as a temporary
// within one expression. The list is never cleared, so compone is meant to run once per object.
class Recibo
{
public:
    explicit Recibo(const Entrada &e) : e(e), d(e.datos), a(e.ajustes), md(medidas(e.ajustes.angosto)) {}

    QStringList compone()
    {
        empresa();
        operacion();
        importes();
        desglose();
        cierre();
        return l;
    }

private:
    void linea(const QString &texto = {}) { l << texto; }
    void separador() { linea(QString(md.w, u'_')); }
    void leyenda()
    {
        // The check matters because piezas returns one piece even for an empty text, which would
        // print a blank line.
        if (!a.leyenda.isEmpty())
            l << piezas(a.leyenda, md.leyenda);
    }

    void empresa()
    {
        l << piezas(d.Empresa, md.empresa);

        QString direccion = d.Direccion1;
        // The separator goes in only when something already stands before it, so a missing street
        // leaves no leading comma. "Juarez", "12", no interior number and "Centro" give "Juarez
        // 12, Centro".
        const auto agrega = [&direccion](const QString &separa, const QString &parte) {
            if (parte.isEmpty())
                return;
            if (!direccion.isEmpty())
                direccion += separa;
            direccion += parte;
        };
        agrega(QStringLiteral(" "), d.NumExt);
        agrega(QStringLiteral(" "), d.NumInt);
        agrega(QStringLiteral(", "), d.Direccion2);
        if (!direccion.isEmpty())
            linea(direccion);

        QString ciudad;
        // Without a city a fixed one is printed, and state and country are ignored. The country
        // also needs a state before it, while the postal code is added in either case.
        if (d.Ciudad.isEmpty()) {
            ciudad = QStringLiteral("Guadalajara, Jalisco, Mexico");
        } else {
            ciudad = d.Ciudad;
            if (!d.Estado.isEmpty()) {
                ciudad += QStringLiteral(", ") + d.Estado;
                if (!d.Pais.isEmpty())
                    ciudad += QStringLiteral(", ") + d.Pais;
            }
        }
        if (!d.CPEmp.isEmpty())
            ciudad += QStringLiteral(". C.P. ") + d.CPEmp;
        linea(ciudad);

        QString fiscal;
        if (!d.RFC.isEmpty())
            fiscal = a.nombRFC + QStringLiteral(": ") + d.RFC;
        if (!d.Tel.isEmpty())
            fiscal += (fiscal.isEmpty() ? QString() : QStringLiteral(". ")) + QStringLiteral("Tel.: ") + d.Tel;
        if (!fiscal.isEmpty())
            linea(fiscal);

        if (!d.RegistroCC.isEmpty()) {
            QString registro = QStringLiteral("Reg.: ") + d.RegistroCC;
            if (d.FecRegistro.isValid())
                registro += QStringLiteral(", ") + DataMain::FechaCorta(d.FecRegistro);
            linea(registro);
        }

        if (a.letDespRFC == 1)
            leyenda();

        // The place of issue prints only when the branch has a first address line. Its country and
        // postal code are both tied to the state, unlike the company's postal code above, which
        // stands alone.
        if (!d.DomSuc1.isEmpty()) {
            linea();
            linea(QStringLiteral("Lugar de Expedición:"));
            QString sucursal = d.DomSuc1;
            if (!d.NExtSuc.isEmpty())
                sucursal += u' ' + d.NExtSuc;
            if (!d.NIntSuc.isEmpty())
                sucursal += u' ' + d.NIntSuc;
            if (!d.DomSuc2.isEmpty())
                sucursal += QStringLiteral(", ") + d.DomSuc2;
            linea(sucursal);
            if (!d.CdSuc.isEmpty()) {
                QString ciudadSuc = d.CdSuc;
                if (!d.EsSuc.isEmpty()) {
                    ciudadSuc += QStringLiteral(", ") + d.EsSuc;
                    if (!d.PaSuc.isEmpty())
                        ciudadSuc += QStringLiteral(", ") + d.PaSuc;
                    if (!d.CodPostSuc.isEmpty())
                        ciudadSuc += QStringLiteral(". C.P. ") + d.CodPostSuc;
                }
                linea(ciudadSuc);
            }
        }
        linea();
    }

    void operacion()
    {
        if (d.Cancelado) {
            linea(QStringLiteral("***************************"));
            linea(QStringLiteral("     C A N C E L A D O     "));
            linea(QStringLiteral("***************************"));
            linea();
        }
        linea(QStringLiteral("Folio: ") + QString::number(d.Folio));
        QString fecha = QStringLiteral("Fecha: ") + DataMain::FechaCorta(d.Fecha);
        if (a.showHora)
            fecha += QStringLiteral("   Hora: ") + d.Hora.toString(QStringLiteral("HH:mm"));
        linea(fecha);

        if (esPublico(d.ClaveCliente)) {
            linea(d.Nombre.isEmpty() ? QStringLiteral("PUBLICO EN GENERAL") : d.Nombre);
        } else {
            const QString cliente = nombreCompleto(d.Nombre, d.ApellidoPaterno, d.ApellidoMaterno);
            // Null when there is no related customer. In that case, or when its name is empty or
            // equal to the customer's, a single "P.R." line is printed instead of two.
            const Relacionado *r = e.relacionado ? &*e.relacionado : nullptr;
            if (r && !r->nomComp.isEmpty() && r->nomComp != cliente) {
                // The legal person goes first, the natural person who acts for it below.
                linea(QStringLiteral("P.R. ") + (r->personaMoral ? r->nomComp : cliente));
                linea(QStringLiteral("     ") + (r->personaMoral ? cliente : r->nomComp));
            } else {
                linea(QStringLiteral("P.R. ") + cliente);
            }
        }
        linea();

        linea(d.TipoDesc + u' ' + (d.Bancos ? d.DivDescCorta : d.Divisa));
    }

    void importes()
    {
        // Any type other than "C" is laid out as a sale, with the amount received and the change
        // in pesos.
        const bool compra = d.Tipo == u"C";
        separador();
        linea(alinea(d.TipoDesc + u':', n2(d.Cantidad), md.w));
        linea(alinea(QStringLiteral("Tipo de Cambio:"), cotizacion(d.Cotizacion), md.w));
        linea(alinea(QStringLiteral("Total:"), m(d.ImporteCaptura), md.w));
        separador();

        if (d.Recibido > 0) {
            if (compra)
                linea(alinea(d.Simbolo.isEmpty() ? QStringLiteral("Divisa Recibida:")
                                                 : d.Simbolo + QStringLiteral(" Recibido:"),
                             n2(d.Recibido), md.w));
            else
                linea(alinea(QStringLiteral("M.N. Recibido:"), m(d.Recibido), md.w));
        }
        // Change is in what the customer handed over: currency on a purchase, pesos on a sale. On
        // a purchase, 200 received for a quantity of 150 prints 50.00. A missing quantity or
        // amount leaves it at 0, so the whole sum received is not shown as change; zero or
        // negative change prints nothing.
        double cambio = 0;
        if (compra && d.Cantidad > 0 && d.Recibido > 0)
            cambio = DataMain::Redondea(2, d.Recibido - d.Cantidad);
        else if (!compra && d.ImporteCaptura > 0 && d.Recibido > 0)
            cambio = DataMain::RedondeaImporte(true, false, d.Recibido - d.ImporteCaptura);
        if (cambio > 0) {
            if (compra)
                linea(alinea(d.Simbolo.isEmpty() ? QStringLiteral("Cambio Divisa:")
                                                 : QStringLiteral("Cambio ") + d.Simbolo + u':',
                             n2(cambio), md.w));
            else
                linea(alinea(QStringLiteral("Cambio M.N.:"), m(cambio), md.w));
            linea();
        }

        l << piezas(e.cantLetra, md.enLetra);
        linea();
    }

    void desglose()
    {
        if (!a.swDesglose || e.desglose.empty())
            return;
        linea(d.Tipo == u"C" ? QStringLiteral("Desglose de M.N. Entregada")
                             : QStringLiteral("Desglose de Divisa Entregada"));
        separador();
        // Added up in ten-thousandths, so a long list of coins carries no binary drift.
        qint64 total = 0, centavos = 0;
        for (const Pieza &p : e.desglose) {
            // Three coins of 0.05 give 1500 ten-thousandths, that is 0.15.
            const qint64 renglon = std::llround(p.importe * p.cantidad * 10000.0);
            total += renglon;
            // Pieces worth less than 1 get no row of their own but are summed into the "Cent"
            // line: 3 x 0.50 and 2 x 0.20 print as 1.90. They are already in the grand total by
            // this point.
            if (p.importe < 1) {
                centavos += renglon;
                continue;
            }
            linea(aLaDerecha(QString::number(p.importe, 'f', QLocale::FloatingPointShortest), md.denominacion) +
                  QStringLiteral(" x ") + aLaDerecha(n0(p.cantidad), md.piezas) + QStringLiteral(" = ") +
                  aLaDerecha(n2(renglon / 10000.0), md.totalLinea));
        }
        const QString cent = n2(centavos / 10000.0);
        // The test is on the formatted text, so a sum that rounds to 0.00 is left out as well.
        if (!cent.isEmpty() && cent != u"0.00")
            linea(md.etiquetaCent + aLaDerecha(cent, md.totalLinea));
        if (total > 0) {
            separador();
            linea(md.etiquetaTotal + aLaDerecha(n2(total / 10000.0), md.totalLinea));
        }
        linea();
    }

    bool declara() const
    {
        // The setting is a bit mask: 2 and 3 print the declaration, 1 does not. Only natural
        // persons declare, and when ClteRel is set but that customer was not found, nothing is
        // printed.
        if (esPublico(d.ClaveCliente) || (a.addDeclaraCV & 2) == 0 || a.txtDeclara.isEmpty())
            return false;
        // The person that counts: the one the customer acts for, when there is one.
        if (!d.ClteRel.isEmpty())
            return e.relacionado && !e.relacionado->personaMoral;
        return !d.PersonaMoral;
    }

    void cierre()
    {
        if (!d.Observaciones.isEmpty()) {
            linea(d.Observaciones);
            linea();
        }
        if (declara()) {
            // Cut every 32 characters in both modes; this width does not come from the Medidas
            // tables.
            for (qsizetype i = 0; i < a.txtDeclara.size(); i += 32)
                linea(a.txtDeclara.mid(i, 32));
            linea();
        }
        if (a.letDespRFC == 0)
            leyenda();
        if (a.incluirCajero) {
            linea();
            linea(QStringLiteral("Cajero: ") + d.ClaveEmp);
        }
        for (int i = 0; i < a.brincarLineas; ++i)
            linea();
        // Follows the blank lines, so the receipt does not end in an empty line. A count of zero
        // or less adds none of them.
        linea(QStringLiteral("."));
    }

    const Entrada &e;
    const RCR_DatosMovto &d;
    const Ajustes &a;
    const Medidas &md;
    QStringList l;
};

} // namespace

Ajustes Ajustes::de(const Preferencias &p)
{
    Ajustes a;
    // Any value but 0 selects the narrow mode, whereas the on/off settings below are on only when
    // exactly 1.
    a.angosto = p.ImprDirAngosto != 0;
    a.nombRFC = p.NombRFC;
    a.leyenda = p.Leyenda;
    a.letDespRFC = p.LetDespRFC;
    a.showHora = p.ShowHora == 1;
    a.swDesglose = p.SwDesglose == 1;
    a.addDeclaraCV = p.AddDeclaraCV;
    a.txtDeclara = p.TxtDeclara;
    a.incluirCajero = p.IncluirCajeroCV == 1;
    a.brincarLineas = p.BrincarLineas;
    return a;
}

QStringList Lineas(const Entrada &entrada)
{
    return Recibo(entrada).compone();
}

} // namespace ReciboTexto
