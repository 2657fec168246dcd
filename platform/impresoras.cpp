#include "platform/impresoras.h"

#include <QGuiApplication>
#include <QPrinterInfo>

namespace Impresoras {

namespace {

Fuente &fuente()
{
    static Fuente f;
    return f;
}

// The print support needs the GUI application; a library run without one sees no printers.
bool hayImpresion()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

void ponFuente(Fuente f)
{
    fuente() = std::move(f);
}

QStringList nombres()
{
    if (fuente().nombres)
        return fuente().nombres();
    return hayImpresion() ? QPrinterInfo::availablePrinterNames() : QStringList();
}

QString predeterminada()
{
    if (fuente().predeterminada)
        return fuente().predeterminada();
    return hayImpresion() ? QPrinterInfo::defaultPrinterName() : QString();
}

std::optional<bool> esRemota(const QString &nombre)
{
    if (fuente().remota)
        return fuente().remota(nombre);
    if (!hayImpresion())
        return std::nullopt;
    const QPrinterInfo info = QPrinterInfo::printerInfo(nombre);
    if (info.isNull())
        return std::nullopt;
    return info.isRemote();
}

} // namespace Impresoras
