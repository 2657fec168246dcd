/*
 * Writes the CSV of customers who may pose a risk or be politically exposed. The Linea functions
 * each give one finished line in Windows-1252, all through the same helper, and the small
 * functions beside them hold the wording and the rule of who is written. Exporta joins them: it
 * reads the active company's customers page by page, screens each one, writes those that SeEscribe
 * accepts and returns how many there were. The values the screening needs but the line does not
 * show travel beside the customer's data in Fila.
 */
#include "customers/usrriesgo.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "core/datamain.h"
#include "core/db/database.h"
#include "core/db/fieldtype.h"
#include "core/db/primerafila.h"
#include "core/serviciospld.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSqlQuery>
#include <QStringList>
#include <vector>

namespace UsrRiesgo {

namespace {

// A character that 1252 cannot hold becomes "?": the officer's file is still written whole.
QByteArray en1252(const QString &texto)
{
    // The whole text is tried first, and the slower walk is taken only when something in it does
    // not fit. That walk goes by UTF-16 unit, so a character outside the basic plane is tried as
    // two halves.
    if (auto bytes = codec1252::intentaCodificar(texto))
        return *bytes;
    QByteArray out;
    for (const QChar c : texto) {
        const auto b = codec1252::intentaCodificar(QString(c));
        out += b ? *b : QByteArray("?");
    }
    return out;
}

// Each field is encoded before TCsv gets it, so quoting works on the bytes that are written. The
// line end is added here, which is why the callers pass bare fields.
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

// A missing date becomes an empty field, so the columns after it keep their place.
QString fecha(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace

// The title stands in the third column, after two empty ones, and the line is filled up to 2 + 1 +
// 28 = 31 fields.
QByteArray LineaTitulo()
{
    return linea(
        vacios(2) +
        QStringList{QStringLiteral("Base de Datos de Usuarios que pudieran Representar Riesgo o son Políticamente "
                                   "Expuestos")} +
        vacios(28));
}

// Both forms have 32 fields, so the header follows on the same line number in either case. Only
// the check of all customers carries a text; a period leaves the line blank.
QByteArray LineaAlcance(bool periodo)
{
    if (periodo)
        return linea(vacios(32));
    return linea(vacios(2) + QStringList{QStringLiteral("(Verificación de todos los Usuarios)")} + vacios(29));
}

QByteArray LineaEncabezado()
{
    // The order of these 34 titles is the order in which LineaCliente adds its values; a column
    // added or moved here has to be added or moved there too.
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
    // Both branches add five fields, which keeps the later columns aligned: a company leaves the
    // three name columns empty and uses the fourth, a person fills the first three and leaves the
    // fourth empty. The surnames of a company are dropped even when they are set.
    QStringList f;
    if (c.personaMoral)
        f << vacios(3) << c.nombre << QStringLiteral("P.M.");
    else
        f << c.apellidoPaterno << c.apellidoMaterno << c.nombre << QString() << QStringLiteral("P.F.");
    // One reason serves two columns: it goes under the exposed-person title when pep is true and
    // under the other-reason title when not, so at most one of the two is filled. The birth
    // country is left empty for a company. The score is printed with up to 15 significant digits
    // and no padding, so 87.5 stays 87.5 and 90 has no decimals.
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

// The key is compared as text, character by character: "200" is above "100" at its first
// character, while "100" itself, its prefix "1" and an empty key are not above it. A key that is
// not above "100" still gets the customer written when the screening or the matrix flags them.
bool SeEscribe(const QString &claveRiesgo, bool riesgoso, bool matrizAlta)
{
    return QString::compare(claveRiesgo, QStringLiteral("100")) > 0 || riesgoso || matrizAlta;
}

QString Sucursal(int numEmp, const QString &nomComercial)
{
    // Company 1 is the head office whatever its trade name. For the others an empty name falls
    // back to the number, so 2 with no name gives "SUCURSAL 2".
    if (numEmp == 1)
        return QStringLiteral("MATRIZ");
    return nomComercial.isEmpty() ? QStringLiteral("SUCURSAL ") + QString::number(numEmp) : nomComercial;
}

QString NombreArchivo(const QDate &hoy)
{
    return QStringLiteral("Usrs_Riesgo_al_") + hoy.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".csv");
}

QString MensajeFinal(int escritos)
{
    // Three wordings, because none, one and several need different grammar; 3 gives "Se
    // encontraron 3 Usuarios". The line breaks are single \r characters.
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

// ---- the walk of the customers ----

namespace UsrRiesgo {

namespace {

// One row of the query: datos is what LineaCliente prints, while the flags and keys beside it
// serve only the screening and the choice of whether to write.
struct Fila
{
    DatosCliente datos;
    bool actividadRiesgo = false, paisRiesgo = false;
    QString claveActividad, claveRiesgo, claveCiudad, claveEstado;
};

QDate fechaDe(const QVariant &v)
{
    return db::fromStorage(db::FieldType::Date, v).toDate();
}

bool booleano(const QVariant &v)
{
    return db::fromStorage(db::FieldType::Boolean, v).toBool();
}

// One page of customers after `despues`, with every looked-up value.
std::vector<Fila> pagina(const db::Database &db, int empresa, const QString &despues, int limite)
{
    std::vector<Fila> r;
    // Pages go by key and not by offset: each one takes the next keys above `despues` in key
    // order, so rows added or removed between two pages do not shift the later ones. The LEFT
    // JOINs keep a customer whose sector, country or city is not found. tPaises is joined three
    // times: for the nationality, for the birth country, and for the address, which is reached
    // through city and state and stays empty when the city is unknown.
    db.forEach(
        QStringLiteral(
            "SELECT c.ClaveCliente, c.PersonaMoral, c.ApellidoPaterno, c.ApellidoMaterno, c.Nombre, "
            "s.PermiteVtasGde, n.Pais, pn.Pais, pn.AltoRiesgo, c.FecUltAct, r.NivelRiesgo, s.Sector, "
            "s.ClaveActividad, s.AltoRiesgo, c.Domicilio, c.Colonia, c.CP, ci.Ciudad, e.Estado, pe.Pais, c.FecNac, "
            "c.RFC, c.CURP, c.Tel, c.Ident, t.TipoId, c.FechaAlta, c.ApPatAdmon, c.ApMatAdmon, c.NombAdmon, "
            "c.ClaveRiesgo, c.ClaveCiudad, ci.ClaveEstado FROM tCliente c "
            "LEFT JOIN tSector s ON s.ClaveSector = c.ClaveSector "
            "LEFT JOIN tPaises n ON n.ClavePais = c.ClaveNacion "
            "LEFT JOIN tPaises pn ON pn.ClavePais = c.ClavePais "
            "LEFT JOIN tNivRiesgo r ON r.ClaveNivel = c.ClaveRiesgo "
            "LEFT JOIN tCiudad ci ON ci.ClaveCiudad = c.ClaveCiudad "
            "LEFT JOIN tEstados e ON e.ClaveEstado = ci.ClaveEstado "
            "LEFT JOIN tPaises pe ON pe.ClavePais = e.ClavePais "
            "LEFT JOIN tTiposId t ON t.ClaveId = c.ClaveId "
            "WHERE c.NumEmp = ? AND c.ClaveCliente <> ? AND c.ClaveCliente > ? ORDER BY c.ClaveCliente LIMIT ?"),
        {empresa, QStringLiteral("10000000"), despues, limite},
        [&](const QSqlQuery &q) {
            // Values are read by position, 0 to 32, so a column put in or taken out of the SELECT
            // moves the numbers of those after it.
            Fila f;
            DatosCliente &d = f.datos;
            d.claveCliente = q.value(0).toString();
            d.personaMoral = booleano(q.value(1));
            d.apellidoPaterno = q.value(2).toString();
            d.apellidoMaterno = q.value(3).toString();
            d.nombre = q.value(4).toString();
            d.permiteVtasGde = booleano(q.value(5));
            d.nacionalidad = q.value(6).toString();
            d.paisNacimiento = q.value(7).toString();
            // The risk flag belongs to the country joined on ClavePais, the same that gives
            // paisNacimiento, and not to the nationality.
            f.paisRiesgo = booleano(q.value(8));
            d.fecUltAct = fechaDe(q.value(9));
            d.nivelRiesgo = q.value(10).toString();
            d.actividad = q.value(11).toString();
            f.claveActividad = q.value(12).toString();
            f.actividadRiesgo = booleano(q.value(13));
            d.domicilio = q.value(14).toString();
            d.colonia = q.value(15).toString();
            d.cp = q.value(16).toString();
            d.ciudad = q.value(17).toString();
            d.estado = q.value(18).toString();
            d.pais = q.value(19).toString();
            d.fecNac = fechaDe(q.value(20));
            d.rfc = q.value(21).toString();
            d.curp = q.value(22).toString();
            d.tel = q.value(23).toString();
            d.ident = q.value(24).toString();
            d.tipoId = q.value(25).toString();
            d.fechaAlta = fechaDe(q.value(26));
            d.apPatAdmon = q.value(27).toString();
            d.apMatAdmon = q.value(28).toString();
            d.nombAdmon = q.value(29).toString();
            f.claveRiesgo = q.value(30).toString();
            f.claveCiudad = q.value(31).toString();
            f.claveEstado = q.value(32).toString();
            r.push_back(std::move(f));
        },
        QStringLiteral("tCliente"));
    return r;
}

QString nombreCompleto(const DatosCliente &d)
{
    return TdmMain::UneNombreCompleto(d.nombre, d.apellidoPaterno, d.apellidoMaterno);
}

} // namespace

int Exporta(TdmMain &dm, QIODevice &destino, const Alcance &alcance, const QDate &hoy,
            const std::function<void(const QString &)> &avance)
{
    const db::Database db = dm.dbMain();
    // Stays empty when the company has no row or its trade name is only blanks, and Sucursal then
    // falls back to the number. The text is the same for each line, so it is worked out once
    // before the walk.
    QString comercial;
    if (const auto e = db::primeraFila(db, QStringLiteral("SELECT NomComercial FROM tEmpresa WHERE NumEmp = ?"),
                                       {dm.EmpresaActiva}, QStringLiteral("tEmpresa")))
        comercial = e->at(0).toString().trimmed();
    const QString sucursal = Sucursal(dm.EmpresaActiva, comercial);

    // The three fixed lines are written before any customer is read, so the file has them even
    // when nobody is found.
    destino.write(LineaTitulo());
    destino.write(LineaAlcance(alcance.periodo));
    destino.write(LineaEncabezado());
    int escritos = 0;
    // A null would make the comparison with the key unknown for each row; the first page would be
    // empty and the walk would end there.
    QString ultima = QStringLiteral(""); // bound as an empty text, not as null
    // Pages, so that the screening's own statements never cut a result still being read.
    for (;;) {
        std::vector<Fila> filas = pagina(db, dm.EmpresaActiva, ultima, 500);
        // The walk ends on an empty page and not on a short one: 1200 customers take pages of 500,
        // 500 and 200, then one more that finds nothing.
        if (filas.empty())
            break;
        // Moved on before the rows are screened, so customers skipped with continue below are
        // passed as well and the same page is not read twice.
        ultima = filas.back().datos.claveCliente;
        for (Fila &f : filas) {
            DatosCliente &d = f.datos;
            const QString nombre = nombreCompleto(d);
            // Called for each customer looked at, not only for those written, so the progress
            // keeps moving through long stretches without a finding. An empty function is allowed.
            if (avance)
                avance(nombre);
            // With a period, customers without operations in it are left out before the costlier
            // screening, and those who remain are marked active. Without a period the mark is not
            // set, and the line shows the default, "N".
            if (alcance.periodo) {
                if (!dm.TieneOperacionesCliente(d.claveCliente, nombre, alcance.inicial, alcance.final))
                    continue;
                d.activoEnPeriodo = true;
            }
            // Fresh for each customer, so that a reason or mark from the one before cannot carry
            // over.
            QString motivo;
            bool pep = false;
            const bool riesgoso = dm.EvaluaRiesgoCliente(d.nombre, d.apellidoPaterno, d.apellidoMaterno, QString(),
                                                         QString(), f.actividadRiesgo, f.claveActividad, f.paisRiesgo,
                                                         d.personaMoral, false, motivo, pep);
            d.motivo = motivo;
            d.pep = pep;
            // Customers with permiteVtasGde skip the matrix, so matrizAlta keeps its default and
            // only the other two conditions can get them written. For the rest, this call is the
            // one place that receives puntaje and tipoOperaciones, which the page query does not
            // fill.
            if (!d.permiteVtasGde)
                d.matrizAlta = ServiciosPLD::actual().EvaluaMatrizRiesgo(
                    dm, d.claveCliente, f.claveCiudad, f.claveEstado, hoy, d.puntaje, d.tipoOperaciones);
            // Decided only after both evaluations, since either result can be enough.
            if (!SeEscribe(f.claveRiesgo, riesgoso, d.matrizAlta))
                continue;
            d.sucursal = sucursal;
            destino.write(LineaCliente(d));
            ++escritos;
        }
    }
    // The notice comes after the header, in the place of the customers. It is not counted, so the
    // function still returns 0.
    if (escritos == 0)
        destino.write(LineaSinHallazgos());
    return escritos;
}

} // namespace UsrRiesgo
