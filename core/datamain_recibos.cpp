// The data module's part of receipt printing: whether a day close took an operation, the
// amount in words, the printer of each job and its port, and the way to the till that prints
// the receipts themselves.

#include "common/dialogservice.h"
#include "common/valmeno3.h"
#include "core/datamain.h"
#include "platform/impresoras.h"

#include <QDebug>

namespace {

// Null until instalaImpresionRecibos stores an object; ImprimeRecibo and ImprimeReciboTexto test
// it before forwarding to it. Nothing here deletes it, so whoever installs the object must keep it
// alive, or install null, for as long as receipts may be printed.
DataMain::ImpresionRecibos *g_impresion = nullptr;

// The printer's name of a text of the Windows printer list: what precedes " en " (or, when
// that is not in it, " on "); `puerto` gets what follows.
QString separaPuerto(const QString &texto, QString *puerto = nullptr)
{
    // Both separators are four characters long, which is why the port starts at i + 4: "Recibos en
    // LPT1:" gives the name "Recibos" and the port "LPT1:".
    qsizetype i = texto.indexOf(QLatin1String(" en "));
    if (i < 0)
        i = texto.indexOf(QLatin1String(" on "));
    // A text without a separator is all name. The port is cleared rather than left as it came,
    // because DamePuertoImpresora takes an empty port as the sign to ask the system.
    if (i < 0) {
        if (puerto)
            puerto->clear();
        return texto;
    }
    if (puerto)
        *puerto = texto.mid(i + 4);
    return texto.left(i);
}

} // namespace

namespace DataMain {

QString TextoFallaImpresion(bool nuevaOperacion)
{
    QString texto = QStringLiteral("Se presentó un problema al imprimir,\rverifique que la impresora sea la\r"
                                   "correcta (matriz de punto).");
    if (nuevaOperacion)
        texto += QStringLiteral("\r\rDeberá re-imprimir la operación.");
    return texto;
}

ImpresionRecibos *impresionRecibos()
{
    return g_impresion;
}

void instalaImpresionRecibos(ImpresionRecibos *impresion)
{
    g_impresion = impresion;
}

} // namespace DataMain

bool TdmMain::EstaProcesada(int folio, const QString &tipo, const QString &aviso)
{
    const bool procesada = dbMain()
                               .scalar(QStringLiteral("SELECT COUNT(*) FROM tProces WHERE Tipo = ? AND Folio = ?"),
                                       {tipo, folio}, QStringLiteral("tProces"))
                               .toLongLong() > 0;
    // An empty aviso makes this a silent query; the result is the same whether or not a message is
    // shown.
    if (procesada && !aviso.isEmpty()) {
        const QString texto = aviso + QStringLiteral("\rporque una parte ya fue procesada.");
        // The hook receives the text without the heading "Aviso de Control Interno", which only
        // the fallback dialog adds.
        if (Presentacion.avisoControl)
            Presentacion.avisoControl(texto);
        else
            DialogService::actual().mensaje(QStringLiteral("Aviso de Control Interno\r") + texto,
                                            TipoMensaje::Advertencia);
    }
    return procesada;
}

QString TdmMain::DameCantidadEnLetra(double importe)
{
    const QString moneda = DescCortaMN.isEmpty() ? DivisaMN : DescCortaMN;
    return Valmeno3::TLibCantALetraWithSimbol(importe, moneda, SimboloMN, true, true).value_or(QString());
}

bool TdmMain::PonImpresoraPredeterminada(const QString &impresora)
{
    // The caller may pass a whole list entry with its port; only the name is looked up and kept.
    // An unknown name leaves ImpresoraActual as it was, so the job goes to the earlier choice or,
    // if there is none, to the default printer.
    const QString nombre = separaPuerto(impresora).trimmed();
    if (!Impresoras::nombres().contains(nombre)) {
        qWarning().noquote() << "La impresora" << impresora << "no está en la lista de impresoras; el trabajo va a"
                             << (ImpresoraActual.isEmpty() ? QStringLiteral("la predeterminada") : ImpresoraActual);
        return false;
    }
    ImpresoraActual = nombre;
    return true;
}

void TdmMain::RestauraImpresoraPredeterminada()
{
    // Empty stands for the system's default printer, as DamePuertoImpresora reads it.
    ImpresoraActual.clear();
}

void TdmMain::DamePuertoImpresora(const QString &impresora, QString &puerto)
{
    QString texto = impresora;
    if (texto.isEmpty())
        texto = ImpresoraActual.isEmpty() ? Impresoras::predeterminada() : ImpresoraActual;
    const QString nombre = separaPuerto(texto, &puerto);
    if (!puerto.isEmpty())
        return;
    // Reached only when the text named no port. If the system cannot tell whether the printer is
    // remote, puerto stays empty, so callers must be ready for that.
    const std::optional<bool> remota = Impresoras::esRemota(nombre);
    if (remota)
        puerto = *remota ? QStringLiteral("NET") : QStringLiteral("CUPS");
}

int TdmMain::ImprimeRecibo(int folio, const QString &tipo, const QString &claveEmp, bool nuevaOperacion,
                           bool tablaActiva, bool mostrarNoEncontrado)
{
    if (!g_impresion) {
        qWarning() << "Sin impresión de recibos instalada: no se imprimió el recibo" << tipo << folio;
        DialogService::actual().mensaje(DataMain::TextoFallaImpresion(nuevaOperacion), TipoMensaje::Advertencia);
        return 3;
    }
    return g_impresion->ImprimeRecibo(*this, folio, tipo, claveEmp, nuevaOperacion, tablaActiva, mostrarNoEncontrado);
}

bool TdmMain::ImprimeReciboTexto(const QString &puerto, const QString &cantLetra, const RCR_DatosMovto &datos)
{
    // Unlike ImprimeRecibo, this shows no dialog: the caller learns of the failure only through
    // the result.
    if (!g_impresion) {
        qWarning() << "Sin impresión de recibos instalada: no se imprimió el recibo" << datos.Tipo << datos.Folio;
        return false;
    }
    return g_impresion->ImprimeReciboTexto(*this, puerto, cantLetra, datos);
}
