#include "till/renglonoperacion.h"

#include "core/redondeo.h"

#include <QStringList>

namespace RenglonOperacion {

double Importe(double cantidad, double cotizacion)
{
    return DataMain::Redondea(2, cantidad * cotizacion);
}

std::optional<double> Entregado(double cantidad, double recibido)
{
    if (cantidad > 0 && recibido > 0)
        return DataMain::Redondea(2, recibido - cantidad);
    return std::nullopt;
}

QString ShowCveEmp(const QString &claveEmp, int nivelUsuario)
{
    return nivelUsuario == 2 ? QString() : claveEmp;
}

QString MonTxt(qint64 numeroDivisa, const QString &moneda)
{
    if (numeroDivisa == 0)
        return QStringLiteral("1");
    if (numeroDivisa == 1)
        return QStringLiteral("2");
    // The symbols are matched as written: "dlls" is not one of them and gives "DLL" below.
    const QString &m = moneda;
    static const QStringList dolares{QStringLiteral("USD"), QStringLiteral("DLL"), QStringLiteral("DLLS"),
                                     QStringLiteral("DOL"), QString()};
    if (dolares.contains(m))
        return QStringLiteral("2");
    if (m == QLatin1String("M.N.") || m == QLatin1String("MXN"))
        return QStringLiteral("1");
    return m.left(3).toUpper();
}

QString IdentYNomb(const QString &ident, const QString &claveCliente, const QString &nomComp)
{
    return ClaveYDesc(ident.isEmpty() ? claveCliente : ident, nomComp);
}

QString NomComp(const QString &nombre, const QString &paterno, const QString &materno)
{
    QString r = nombre;
    for (const QString &apellido : {paterno, materno})
        if (!apellido.isEmpty())
            r += QLatin1Char(' ') + apellido;
    return r;
}

QString ClaveYDesc(const QString &clave, const QString &descripcion)
{
    return QStringLiteral("(") + clave + QStringLiteral(") ") + descripcion;
}

bool Comision::cambiaPorcentaje(double porcentaje, double importeCaptura, const std::function<void()> &muestra)
{
    if (m_enCurso)
        return false;
    m_enCurso = true;
    m_porc = porcentaje;
    m_cant = porcentaje > 0 && importeCaptura > 0 ? DataMain::Redondea(2, porcentaje * 0.01 * importeCaptura) : 0;
    if (muestra)
        muestra();
    m_enCurso = false;
    return true;
}

bool Comision::cambiaCantidad(double cantidad, double importeCaptura, const std::function<void()> &muestra)
{
    if (m_enCurso)
        return false;
    m_enCurso = true;
    m_cant = cantidad;
    m_porc = cantidad > 0 && importeCaptura > 0 ? cantidad / importeCaptura * 100 : 0;
    if (muestra)
        muestra();
    m_enCurso = false;
    return true;
}

} // namespace RenglonOperacion
