/*
 * Carries an unusual-operation alert from the customer lookup to the stored row and the printed
 * notice. A row starts in NuevaFila, is adjusted by AplicaOpcion once the user's choice is known,
 * and is handed to the alert writer by Graba, which merges the two values kept outside the
 * writer's structure. The notice takes a separate path: ArmaAviso gathers its texts and its bound
 * query, and Imprime passes them to the installed printer or to the report engine. The only state
 * kept between calls is that printer, so the order of calls matters just for the row.
 */
#include "compliance/registroinusual.h"

#include "compliance/lists/evidencialistas.h"
#include "core/correo.h"
#include "core/datamain.h"
#include "core/db/database.h"
#include "core/db/dberror.h"
#include "core/db/transaction.h"
#include "platform/reportes/componentereporte.h"
#include "platform/reportes/rowsource.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInusual, "tavrin.compliance.inusual")

namespace RegistroInusual {

namespace {

// Not owned and never deleted here. While it is null, Imprime uses its own engine.
Impresion *g_impresion = nullptr;

// Blank parts are skipped, so a missing surname leaves no double space: "ANA" with "" and "RUIZ"
// gives "ANA RUIZ". The base is taken as it comes, without trimming.
QString unidos(const QString &base, std::initializer_list<QString> partes)
{
    QString t = base;
    for (const QString &p : partes)
        if (!p.trimmed().isEmpty())
            t += u' ' + p;
    return t;
}

// Turns the notice's formulas, written as report expressions, into the plain texts that the report
// component takes.
class ImpresionReportes : public Impresion
{
public:
    bool imprime(TdmMain &dm, const Aviso &a) override
    {
        ComponenteReporte rpt(a.componente);
        rpt.setReportName(a.plantilla);
        rpt.setTitulo(a.titulo);
        rpt.setCopias(a.copias);
        for (const QString &f : a.formulas) {
            // The split is at the first " = ", so a value may hold that sequence itself. Each
            // formula must have the separator, since both the name and the value are cut from its
            // position.
            const qsizetype igual = f.indexOf(QStringLiteral(" = "));
            QString valor = f.mid(igual + 3);
            // A quoted text loses its outer quotes and has its doubled ones halved: 'O''Neil'
            // becomes O'Neil. A date is taken from between the brackets: Date(2024,3,5) has 14
            // characters, so the 8 from position 5 are "2024,3,5", shown as 05/03/2024. Anything
            // else passes unchanged.
            if (valor.startsWith(u'\'') && valor.endsWith(u'\'') && valor.size() >= 2)
                valor = valor.mid(1, valor.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            else if (valor.startsWith(QLatin1String("Date(")))
                valor = QDate::fromString(valor.mid(5, valor.size() - 6), QStringLiteral("yyyy,M,d"))
                            .toString(QStringLiteral("dd/MM/yyyy"));
            rpt.ponValor(f.left(igual), valor);
        }
        CarpetasReporte carpetas;
        carpetas.baseDatos = dm.RutaBaseDatos;
        carpetas.aplicacion = dm.RutaAplicacion;
        SqlRowSource filas(dm.dbMain().qt(), a.consulta, a.parametros);
        const bool ok = rpt.ejecuta(filas, carpetas, dm.Pref.PausaShowRpt);
        // The component is left as it was found: no values, one copy.
        rpt.limpiaValores();
        rpt.setCopias(1);
        return ok;
    }
};

} // namespace

// The catalogues are left-joined, so a customer with no identification type or city is still
// found, with those texts empty. The company is part of the search: the same key under another
// company does not match.
std::optional<Cliente> BuscaCliente(TdmMain &dm, const QString &clave)
{
    db::Statement s(dm.dbMain(),
                    QStringLiteral("SELECT c.ClaveCliente, c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, "
                                   "c.PersonaMoral, c.FecNac, c.RFC, c.Ident, t.TipoId, c.Domicilio, c.NumInt, "
                                   "c.NumExt, c.Colonia, ci.Ciudad, e.Estado, p.Pais, c.ClaveCiudad "
                                   "FROM tCliente c LEFT JOIN tTiposId t ON t.ClaveId = c.ClaveId "
                                   "LEFT JOIN tCiudad ci ON ci.ClaveCiudad = c.ClaveCiudad "
                                   "LEFT JOIN tEstados e ON e.ClaveEstado = ci.ClaveEstado "
                                   "LEFT JOIN tPaises p ON p.ClavePais = e.ClavePais "
                                   "WHERE c.NumEmp = ? AND c.ClaveCliente = ?"),
                    QStringLiteral("tCliente"));
    s.exec({dm.EmpresaActiva, clave});
    if (!s.next())
        return std::nullopt;
    const auto t = [&s](int i) { return s.value(i).toString(); };
    Cliente c;
    c.clave = t(0);
    c.nombreCompleto = unidos(t(1), {t(2), t(3)});
    c.personaMoral = s.value(4).toInt() != 0;
    // Just the first ten characters, the ISO day, are parsed, so a time stored after it does no
    // harm. A null or unreadable value leaves an invalid date.
    c.fecNac = QDate::fromString(t(5).left(10), Qt::ISODate);
    c.rfc = t(6);
    c.ident = unidos(t(7), {t(8)});
    c.direccion = unidos(t(9), {t(10), t(11)});
    c.colonia = t(12);
    if (!t(16).isEmpty())
        c.ciudad = t(13).trimmed() + QStringLiteral(", ") + t(14).trimmed() + QStringLiteral(", ") + t(15).trimmed();
    // The customer's pictures in order: the photo, then the signature.
    db::Statement imagenes(dm.dbMain(),
                           QStringLiteral("SELECT Imagen FROM tImagenes WHERE NumEmp = ? AND ClaveCliente = ? "
                                          "ORDER BY Posicion"),
                           QStringLiteral("tImagenes"));
    imagenes.exec({dm.EmpresaActiva, clave});
    // The pictures are told apart only by their order, so a customer with a single row has it
    // taken as the photo and the signature stays empty.
    if (imagenes.next()) {
        c.foto = imagenes.value(0).toString();
        if (imagenes.next())
            c.firma = imagenes.value(0).toString();
    }
    return c;
}

QString RutaImagen(const TdmMain &dm, const QString &archivo, bool foto)
{
    const QString carpeta = QDir::cleanPath(dm.RutaImagenes);
    const QString defecto =
        QDir(carpeta).filePath(foto ? QStringLiteral("Foto_Cred.bmp") : QStringLiteral("Firma_Gen.bmp"));
    if (archivo.isEmpty())
        return defecto;
    // A stored name never leads out of the images folder: one that would gets the default.
    QString relativo = QString(archivo).replace(u'\\', u'/');
    // QDir::filePath returns an absolute name as it is, ignoring the folder. Without its leading
    // slashes, "\fotos\a.bmp" is read as "fotos/a.bmp" inside the images folder.
    while (relativo.startsWith(u'/'))
        relativo.remove(0, 1);
    const QString ruta = QDir::cleanPath(QDir(carpeta).filePath(relativo));
    // cleanPath has already resolved any "..", so the prefix test sees the real destination. The
    // slash added to the folder matters: without it "C:/img2/a.bmp" would pass as being inside
    // "C:/img".
    return ruta.startsWith(carpeta + u'/') ? ruta : defecto;
}

// One moment supplies the operation's date and time and the detection date, so they cannot
// disagree around midnight. The fields reportar and fecDict keep their defaults until AplicaOpcion
// sets them.
Fila NuevaFila(const TdmMain &dm, const QString &claveCliente, const QDateTime &momento)
{
    Fila f;
    Relevan::TRCT_Relevan &r = f.relevan;
    r.NumEmp = dm.EmpresaActiva;
    r.Tipo = QStringLiteral("N");
    r.Fecha = momento.date();
    r.Hora = momento.time();
    r.ClaveEmp = dm.ClaveEmpActual;
    r.ClaveCliente = claveCliente;
    r.TipoRelev = QStringLiteral("I");
    r.Reportada = true;
    r.TipoOperacion = dm.Pref.TipoOpInuUsr;
    r.FechaDetec = momento.date();
    return f;
}

void AplicaOpcion(Fila &f, Opcion opcion, const QDate &hoy)
{
    Relevan::TRCT_Relevan &r = f.relevan;
    // The words are added only when the observations lack them, so applying the same option twice
    // does not repeat them.
    const auto agrega = [&r](const QString &palabras) {
        if (!r.Observaciones.contains(palabras))
            r.Observaciones += u' ' + palabras;
    };
    switch (opcion) {
    case Opcion::Horas24:
    case Opcion::PersBloq:
        agrega(opcion == Opcion::Horas24 ? QStringLiteral("REPORTE 24 HORAS")
                                         : QStringLiteral("LISTA DE PERSONAS BLOQUEADAS"));
        r.Es24Horas = true;
        f.reportar = true;
        f.fecDict = hoy;
        break;
    case Opcion::Normal:
        r.Es24Horas = false;
        f.reportar = true;
        f.fecDict = hoy;
        break;
    case Opcion::PosibleInusual:
        // Replaces whatever the observations held, unlike the options above that append to them.
        // The rest is the same as for no option, hence the fallthrough.
        r.Observaciones = kDescripcionPosible;
        [[fallthrough]];
    case Opcion::Ninguna:
        r.Es24Horas = false;
        f.reportar = false;
        r.Reportada = false;
        break;
    }
}

int Graba(TdmMain &dm, const Fila &f)
{
    // Works on a copy, so the caller's row stays as it was. The values of Fila overwrite any
    // Reportar and FecDict already in the structure.
    Relevan::TRCT_Relevan r = f.relevan;
    r.Reportar = f.reportar;
    r.FecDict = f.fecDict;
    return Relevan::InsertaRelevan(dm, r);
}

Aviso ArmaAviso(TdmMain &dm, const QString &claveCliente, const QDate &fechaDetec)
{
    Aviso a;
    const QString empresa = dm.dbMain()
                                .scalar(QStringLiteral("SELECT Empresa FROM tEmpresa WHERE NumEmp = ?"),
                                        {dm.EmpresaActiva}, QStringLiteral("tEmpresa"))
                                .toString();
    a.formulas = {EvidenciaListas::Formula(QStringLiteral("Empresa"), empresa),
                  QStringLiteral("FechaDetec = Date(%1,%2,%3)")
                      .arg(fechaDetec.year())
                      .arg(fechaDetec.month())
                      .arg(fechaDetec.day())};
    // The key sits inside a quoted literal, so its quotes are doubled: A'B is written A''B.
    // ImpresionReportes does not read this text; it takes its row from consulta and parametros.
    a.seleccion = QStringLiteral("{tCliente.NumEmp} = %1 AND {tCliente.ClaveCliente} = '%2'")
                      .arg(dm.EmpresaActiva)
                      .arg(QString(claveCliente).replace(u'\'', QStringLiteral("''")));
    a.consulta = QStringLiteral("SELECT ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, RFC, Ident FROM "
                                "tCliente WHERE NumEmp = ? AND ClaveCliente = ?");
    a.parametros = {dm.EmpresaActiva, claveCliente};
    return a;
}

// The object stays the caller's and must live until it is replaced or removed with nullptr.
void instalaImpresion(Impresion *impresion)
{
    g_impresion = impresion;
}

bool Imprime(TdmMain &dm, const Aviso &aviso)
{
    static ImpresionReportes motor;
    return (g_impresion ? g_impresion : &motor)->imprime(dm, aviso);
}

} // namespace RegistroInusual
