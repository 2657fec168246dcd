#include "customers/usrriesgo.h"

#include "common/codec1252.h"
#include "common/csv.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace UsrRiesgo {

namespace {

// A character that 1252 cannot hold becomes "?": the officer's file is still written whole.
QByteArray en1252(const QString &texto)
{
    if (auto bytes = codec1252::intentaCodificar(texto))
        return *bytes;
    QByteArray out;
    for (const QChar c : texto) {
        const auto b = codec1252::intentaCodificar(QString(c));
        out += b ? *b : QByteArray("?");
    }
    return out;
}

QByteArray linea(const QStringList &campos)
{
    TCsv csv;
    for (const QString &c : campos)
        csv.AgregaCampo(en1252(c));
    return csv.DameLinea() + "\r\n";
}

QStringList vacios(int n)
{
    return QStringList(n, QString());
}

QString fecha(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace

QByteArray LineaTitulo()
{
    return linea(
        vacios(2) +
        QStringList{QStringLiteral("Base de Datos de Usuarios que pudieran Representar Riesgo o son Políticamente "
                                   "Expuestos")} +
        vacios(28));
}

QByteArray LineaAlcance(bool periodo)
{
    if (periodo)
        return linea(vacios(32));
    return linea(vacios(2) + QStringList{QStringLiteral("(Verificación de todos los Usuarios)")} + vacios(29));
}

QByteArray LineaEncabezado()
{
    return linea({QStringLiteral("Apellido Paterno"),
                  QStringLiteral("Apellido Materno"),
                  QStringLiteral("Nombre(s)"),
                  QStringLiteral("Razón SOcial"),
                  QStringLiteral("Tipo Persona (P.F/P.M)"),
                  QStringLiteral("Es Proveedor (Sí/No)"),
                  QStringLiteral("Id Usuario"),
                  QStringLiteral("Nacionalidad"),
                  QStringLiteral("País de Nacimiento"),
                  QStringLiteral("Fecha de última Actualización"),
                  QStringLiteral("Clasificación de Riesgo Asignada"),
                  QStringLiteral("Se considera PEPs"),
                  QStringLiteral("Otro Motivo que puede ser de Riesgo"),
                  QStringLiteral("Puntuación Alta en Matriz de Riesgo"),
                  QStringLiteral("Actividad Económica"),
                  QStringLiteral("Tipo de Operaciones"),
                  QStringLiteral("Domicilio"),
                  QStringLiteral("Colonia"),
                  QStringLiteral("Código Postal"),
                  QStringLiteral("Ciudad"),
                  QStringLiteral("Estado"),
                  QStringLiteral("País"),
                  QStringLiteral("Fecha de Nacimiento o Constitución"),
                  QStringLiteral("R.F.C."),
                  QStringLiteral("C.U.R.P."),
                  QStringLiteral("Teléfono"),
                  QStringLiteral("Identificación"),
                  QStringLiteral("Tipo de Identificación"),
                  QStringLiteral("Fecha de Alta"),
                  QStringLiteral("Sucursal"),
                  QStringLiteral("Estatus en Período (A/N)"),
                  QStringLiteral("Apellido Paterno Administrador"),
                  QStringLiteral("Apellido Materno Administrador"),
                  QStringLiteral("Nombre(s) Administrador")});
}

QByteArray LineaCliente(const DatosCliente &c)
{
    QStringList f;
    if (c.personaMoral)
        f << vacios(3) << c.nombre << QStringLiteral("P.M.");
    else
        f << c.apellidoPaterno << c.apellidoMaterno << c.nombre << QString() << QStringLiteral("P.F.");
    f << (c.permiteVtasGde ? QStringLiteral("Sí") : QStringLiteral("No")) << c.claveCliente << c.nacionalidad
      << (c.personaMoral ? QString() : c.paisNacimiento) << fecha(c.fecUltAct) << c.nivelRiesgo
      << (c.pep ? c.motivo : QString()) << (c.pep ? QString() : c.motivo)
      << (c.matrizAlta ? QStringLiteral("Tiene una Puntuación de ") + QString::number(c.puntaje, 'g', 15) +
                             QStringLiteral(" de acuerdo a Matriz de Riesgo")
                       : QString())
      << c.actividad << c.tipoOperaciones << c.domicilio << c.colonia << c.cp << c.ciudad << c.estado << c.pais
      << fecha(c.fecNac) << c.rfc << c.curp << c.tel << c.ident << c.tipoId << fecha(c.fechaAlta) << c.sucursal
      << (c.activoEnPeriodo ? QStringLiteral("A") : QStringLiteral("N")) << c.apPatAdmon << c.apMatAdmon << c.nombAdmon;
    return linea(f);
}

QByteArray LineaSinHallazgos()
{
    return linea({QStringLiteral("No se encontraron Usuarios que pudieran representar Riesgo o PEPS")});
}

bool SeEscribe(const QString &claveRiesgo, bool riesgoso, bool matrizAlta)
{
    return QString::compare(claveRiesgo, QStringLiteral("100")) > 0 || riesgoso || matrizAlta;
}

QString Sucursal(int numEmp, const QString &nomComercial)
{
    if (numEmp == 1)
        return QStringLiteral("MATRIZ");
    return nomComercial.isEmpty() ? QStringLiteral("SUCURSAL ") + QString::number(numEmp) : nomComercial;
}

QString NombreArchivo(const QDate &hoy)
{
    return QStringLiteral("Usrs_Riesgo_al_") + hoy.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".csv");
}

QString CarpetaPredeterminada(const QString &documentos, const QString &rutaBaseDatos)
{
    if (!documentos.isEmpty() && QFileInfo(documentos).isDir())
        return QDir::cleanPath(documentos);
    return QDir::cleanPath(rutaBaseDatos + QStringLiteral("/ArchTexto"));
}

namespace {
// The canonical form of a folder; a folder that does not exist keeps its cleaned absolute form.
QString canonica(const QString &carpeta)
{
    const QFileInfo fi(carpeta);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
}
} // namespace

QString RechazoCarpeta(const QString &carpeta, const QString &rutaAplicacion, const QString &rutaBitacora)
{
    const QString elegida = canonica(carpeta);
    if (QString::compare(elegida, canonica(rutaAplicacion), Qt::CaseInsensitive) == 0)
        return QStringLiteral("No es posible utilizar la carpeta del Tavrin,\rIntentelo en otro directorio.");
    if (QString::compare(elegida, canonica(rutaBitacora), Qt::CaseInsensitive) == 0)
        return QStringLiteral("No es posible utilizar la carpeta Bitacora,\rIntentelo en otro directorio.");
    return {};
}

QString MensajeFinal(int escritos)
{
    const QString base = QStringLiteral("El archivo se generó correctamente.");
    if (escritos == 0)
        return base + QStringLiteral("\r\rNo se encontraron Usuarios\rque pudieran representar Riesgo o PEPS.\r\rEl "
                                     "Archivo se creó en blanco.");
    if (escritos == 1)
        return base + QStringLiteral("\rSe encontró un Usuario\rque pudiera representar Riesgo o PEPS.");
    return base + QStringLiteral("\rSe encontraron ") + QString::number(escritos) +
           QStringLiteral(" Usuarios\rque pudieran representar Riesgo o PEPS.");
}

} // namespace UsrRiesgo
