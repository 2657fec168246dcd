/*
 * Passes each request for a branch file to the one picker installed for the process, and supplies
 * a picker built on the dialog service. An empty path means cancelled throughout, so no separate
 * error travels back.
 */
#include "compliance/reports/selarchsuc.h"

#include "common/dialogservice.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace SelArchSuc {

namespace {
Proveedor *g_proveedor = nullptr;
const QString kTitulo = QStringLiteral("Archivo de la Sucursal");
} // namespace

void instala(Proveedor *proveedor)
{
    g_proveedor = proveedor;
}

Proveedor *actual()
{
    return g_proveedor;
}

bool PideArchivo(const QString &archivo, int modo, const QString &mascara, QString &ruta)
{
    ruta.clear();
    // With no picker installed the caller sees a plain cancel; only the logged warning tells the
    // two apart.
    if (!g_proveedor) {
        qWarning().noquote() << "[selección de archivo de sucursal sin selector instalado]" << mascara;
        return false;
    }
    ruta = g_proveedor->PideArchivo(archivo, modo, mascara);
    return !ruta.isEmpty();
}

QString PorDialogo::PideArchivo(const QString &archivo, int modo, const QString &mascara)
{
    // The filter is label and pattern split by a bar, so a mask "*.csv" becomes "*.csv|*.csv".
    const QString filtro = mascara.isEmpty() ? QStringLiteral("Todos (*.*)|*.*") : mascara + u'|' + mascara;
    DialogService &d = DialogService::actual();
    switch (modo) {
    case Carpeta: {
        const QString elegido = d.eligeArchivo(kTitulo, filtro, FCarpetaInicial);
        if (elegido.isEmpty())
            return {};
        const QString carpeta = QFileInfo(elegido).absolutePath();
        // Remembered only after a choice, so the next dialog opens there and a cancel keeps the
        // earlier folder.
        FCarpetaInicial = carpeta;
        return QDir(carpeta).filePath(archivo);
    }
    case ArchivoDeRuta:
        return d.eligeArchivo(kTitulo, filtro, QFileInfo(archivo).absolutePath());
    case ArchivoEnCarpeta: {
        const QString inicio = QFileInfo(archivo).isDir() ? archivo : FCarpetaInicial;
        return d.eligeArchivo(kTitulo, filtro, inicio);
    }
    // Any other mode yields the folder of the chosen file.
    default: {
        const QString elegido = d.eligeArchivo(kTitulo, filtro, FCarpetaInicial);
        return elegido.isEmpty() ? QString() : QFileInfo(elegido).absolutePath();
    }
    }
}

} // namespace SelArchSuc
