/*
 * Composes the messages of the list updates from the counts, the command and the user's level, and
 * chooses which evidence to reprint. Texto and TextoTodo open with the outcome, add the counts
 * through cuentas and, when customers were found, a closing block through encontrados. TextoSAT
 * puts that same block after TextoImportacion, which words the counts in its own way. Lines are
 * parted by a carriage return alone, and nothing is kept between calls.
 */
#include "compliance/lists/resumenlistas.h"

#include <QStringList>

namespace ResumenListas {

namespace {

const QString kCorrecto = QStringLiteral("El Proceso terminó correctamente.");
// TextoTodo drops the first letter to continue a sentence with "Y s", so this text must go on
// starting with "S". The final break puts the list's name on its own line.
const QString kErrorDescarga = QStringLiteral("Se presentó un error al descargar la\r");

// Joins the parts with breaks between them and none at the end, so callers add their own spacing.
// The literals hold accented letters, hence the explicit UTF-8 conversion.
QString lineas(std::initializer_list<const char *> partes)
{
    QStringList l;
    for (const char *p : partes)
        l << QString::fromUtf8(p);
    return l.join(u'\r');
}

QString lineaEncontrados(Comando comando)
{
    return comando == Comando::OFAC || comando == Comando::PropiaSDN
               ? QStringLiteral("IMPORTANTE: Se encontraron Usuarios en la Lista SDN/OFAC.")
               : QStringLiteral("IMPORTANTE: Se encontraron Usuarios en la Lista de Personas Bloqueadas.");
}

// Wording for level 0, the level for which AbreDetecciones opens the detection window that these
// lines announce. The two must stay in step.
QString lineasNivel0(Comando comando)
{
    if (comando == Comando::OFAC || comando == Comando::PropiaSDN)
        return lineas({"Al cerrar este proceso se mostrará la ventana",
                       "para agregarlos como Alerta de Posible Operación Inusual",
                       "y/o reportarlos como Operación Inusual,", "según sea el caso, ",
                       "y realizar los Dictámenes correspondientes."});
    return lineas({"Al cerrar este proceso se mostrará la ventana",
                   "para agregarlos y reportarlos como Operación Inusual,",
                   "y realizar los Dictámenes correspondientes."});
}

QString lineasOficial(Comando comando)
{
    // PropiaBloq leaves the switch for the general wording at the end. Without a default label, a
    // compiler that checks enumerations can point out a command added later and not handled here.
    switch (comando) {
    case Comando::OFAC:
    case Comando::PropiaSDN:
        return lineas({"El Oficial de Cumplimiento deberá realizar", "los Dictámenes correspondientes,",
                       "y en su caso, los reportes de Operaciones Inusuales."});
    case Comando::ONU:
        return lineas({"El Oficial de Cumplimiento deberá realizar", "los procedimientos correspondientes para",
                       "reportar las Operaciones Inusuales."});
    case Comando::PropiaBloq:
        break;
    }
    return lineas(
        {"El Oficial de Cumplimiento deberá realizar", "los Reportes correspondientes de Operaciones Inusuales."});
}

// The added, updated and removed lines.
QString cuentas(const Conteo &c, bool archivoPropio)
{
    QString t;
    // Zero added still gets a line, while zero updated or removed gets none. Counts of 3 added, 1
    // updated and 0 removed give "3 registros fueron agregados." and "1 registro fué actualizado."
    // on two lines. The advice to update from SDN/OFAC appears only when a house file added
    // nothing.
    if (c.agregados == 0) {
        t = QStringLiteral("No se agregó ningún registro nuevo.");
        if (archivoPropio)
            t += QStringLiteral("\rSe recomienda actualizar también desde la lista SDN/OFAC");
    } else if (c.agregados == 1) {
        t = QStringLiteral("1 registro fué agregado.");
    } else {
        t = QStringLiteral("%1 registros fueron agregados.").arg(c.agregados);
    }
    if (c.actualizados == 1)
        t += QStringLiteral("\r1 registro fué actualizado.");
    else if (c.actualizados > 1)
        t += QStringLiteral("\r%1 registros fueron actualizados.").arg(c.actualizados);
    if (c.borrados == 1)
        t += QStringLiteral("\rSe dió de baja 1 registro.");
    else if (c.borrados > 1)
        t += QStringLiteral("\rSe dieron de baja %1 registros.").arg(c.borrados);
    return t;
}

QString encontrados(const QString &linea, int nivel, const QString &nivel0, const QString &otros)
{
    // Both layouts leave an empty line before `linea`. Level 0 gets another one before its text;
    // for other levels `otros` follows on the very next line, so a caller wanting a gap there must
    // begin `otros` with a break, as TextoSAT does.
    return QStringLiteral("\r\r") + linea + u'\r' + (nivel == 0 ? u'\r' + nivel0 : otros);
}

} // namespace

QString Texto(Comando comando, const Conteo &c, int nivel)
{
    // The house files are the commands for which cuentas may add its advice.
    const bool propio = comando == Comando::PropiaSDN || comando == Comando::PropiaBloq;
    QString t = kCorrecto + QStringLiteral("\r\r") + cuentas(c, propio);
    if (c.encontrados > 0)
        t += encontrados(lineaEncontrados(comando), nivel, lineasNivel0(comando), lineasOficial(comando));
    return t;
}

QString TextoTodo(bool okOFAC, bool okONU, const Conteo &c, int nivel)
{
    QString t;
    // When both downloads fail the second error continues the first: "... Lista SDN/OFAC." is
    // followed by "Y se presentó un error al descargar la" and "Lista ONU.". When only the UN one
    // fails, its sentence stands alone with its capital.
    if (okOFAC && okONU) {
        t = kCorrecto;
    } else {
        if (!okOFAC)
            t = kErrorDescarga + QStringLiteral("Lista SDN/OFAC.");
        if (!okONU)
            t += okOFAC ? kErrorDescarga + QStringLiteral("Lista ONU.")
                        : QStringLiteral("\rY s") + kErrorDescarga.mid(1) + QStringLiteral("Lista ONU.");
    }
    // The counts follow even after a failed download, since the other list may still have changed.
    // No house file takes part, hence false.
    t += QStringLiteral("\r\r") + cuentas(c, false);
    // `encontrados` is one sum for both lists, so the heading names neither, and level 0 gets the
    // wider SDN/OFAC wording, which covers alerts as well as reports.
    if (c.encontrados > 0)
        t += encontrados(
            QStringLiteral("IMPORTANTE: Se encontraron Usuarios en las Listas."), nivel, lineasNivel0(Comando::OFAC),
            lineas({"El Oficial de Cumplimiento deberá realizar", "los Dictámenes y/o Reportes correspondientes",
                    "de Posibles Operaciones Inusuales."}));
    return t;
}

QString TextoImportacion(const Conteo &c)
{
    // Unlike cuentas, updates and removals each come after an empty line, and there is no advice
    // when nothing was added.
    QString t = kCorrecto + QStringLiteral("\r\r");
    if (c.agregados == 0)
        t += QStringLiteral("No se agregó ningún registro.");
    else if (c.agregados == 1)
        t += QStringLiteral("1 registro fué agregado.");
    else
        t += QStringLiteral("%1 registros fueron agregados.").arg(c.agregados);
    if (c.actualizados == 1)
        t += QStringLiteral("\r\rSe actualizó 1 registro.");
    else if (c.actualizados > 1)
        t += QStringLiteral("\r\rSe actualizaron %1 registros.").arg(c.actualizados);
    if (c.borrados == 1)
        t += QStringLiteral("\r\rSe dió de baja 1 registro.");
    else if (c.borrados > 1)
        t += QStringLiteral("\r\rSe dieron de baja %1 registros.").arg(c.borrados);
    return t;
}

QString TextoSAT(const Conteo &c, int nivel)
{
    // The counts are worded as for any imported file; the closing block is added only when
    // customers were found.
    QString t = TextoImportacion(c);
    if (c.encontrados > 0)
        t += encontrados(QStringLiteral("IMPORTANTE: Se encontraron Usuarios en las Listas."), nivel,
                         QStringLiteral("Al cerrar este proceso se mostrará la ventana de Operaciones Inusuales "
                                        "para realizar los Dictámenes correspondientes y/o reportarlos "
                                        "como Operación Inusual, según sea el caso."),
                         QStringLiteral("\rEl Oficial de Cumplimiento deberá realizar los Dictámenes "
                                        "correspondientes, y en su caso, los reportes de Operaciones Inusuales."));
    return t;
}

QString TextoSinConexion()
{
    return QStringLiteral("No fué posible realizar la conexíón con el Servidor\r\rInténtelo más tarde o llame a "
                          "Soporte\rTécnico para más opciones.");
}

QString TextoArchivoONU()
{
    return QStringLiteral("El archivo de la Lista ONU está incompleto o no tiene el formato del "
                          "publicador.\r\rLa lista no se actualizó y se conserva como estaba.");
}

QString TextoReduccion(const QString &lista, int antes, int despues, bool pregunta)
{
    // The sentence names the remaining rows first, so the arguments go in as list, `despues`,
    // `antes`: "ONU", 1000 and 700 read "dejaría 700 de sus 1000 registros". The fifth is not
    // checked here; the caller must have found the reduction that large before asking for this
    // text.
    const QString texto = QStringLiteral("La actualización de la Lista %1 dejaría %2 de sus %3 registros:\r"
                                         "quitaría más de la quinta parte de la lista.\r\r")
                              .arg(lista)
                              .arg(despues)
                              .arg(antes);
    return texto + (pregunta ? QStringLiteral("¿Desea aplicarla de todos modos?")
                             : QStringLiteral("No se aplicó: la lista se conserva como estaba."));
}

std::optional<Reimpresion> EligeReimpresion(int modo, const Listas::ActualizadosHoy &hoy)
{
    using EvidenciaListas::Tipo;
    // Mode 0 is the blocked side and any other value the SDN/OFAC side. Only one evidence is
    // returned, and the official list goes before the house file: with onu 2 and propiaBloqueados
    // 5 the result is ONU with 2.
    if (modo == 0) {
        if (hoy.onu > 0)
            return Reimpresion{Tipo::ONU, hoy.onu};
        if (hoy.propiaBloqueados > 0)
            return Reimpresion{Tipo::PropiaBloq, hoy.propiaBloqueados};
        return std::nullopt;
    }
    if (hoy.ofac > 0)
        return Reimpresion{Tipo::OFAC, hoy.ofac};
    if (hoy.propiaSDN > 0)
        return Reimpresion{Tipo::PropiaSDN, hoy.propiaSDN};
    // Changes on the other side do not count: in this mode a day with only UN changes also ends
    // here.
    return std::nullopt;
}

} // namespace ResumenListas
