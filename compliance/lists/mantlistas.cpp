/*
 * Searches, edits and prints the hand-kept side of tPersonasRiesgo, the blocked (ListaBlq) and
 * high-risk lists. Screen and report share filtroDe, but each folds the search texts its own way
 * before calling it. Agrega resolves country, then city, then the person in one transaction and
 * journals the row after the commit, while Borra journals first and deletes afterwards. Nothing is
 * kept between calls: each function takes its connection from TdmMain. Deletion, detection records
 * and journal lines are delegated to Listas.
 */
#include "compliance/lists/mantlistas.h"

#include "compliance/lists/listas.h"
#include "core/datamain.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/general.h"
#include "core/schema/esquema.h"

#include <QDate>
#include <QDebug>

namespace MantListas {

namespace {

using db::CaseSensitivity;

const QString kLista = QStringLiteral("tPersonasRiesgo");

// Definitions come from the schema of the list database, so this serves tPersonasRiesgo as well as
// the country and city catalogues.
db::TableDef tabla(const QString &nombre)
{
    return esquema::tabla(db::names::ListaPSR, nombre);
}

// An empty text is written as NULL rather than as an empty string, for the optional columns of a
// new row.
QVariant nuloSiVacio(const QString &texto)
{
    return texto.isEmpty() ? QVariant() : QVariant(texto);
}

// The rows of the side whose fields contain the texts; `nombre` already folded as wanted.
db::Filter filtroDe(bool listaBlq, const QString &nombre, const QString &ciudad, const QString &pais)
{
    // The side is the one condition that is always there; empty texts add none, so blank criteria
    // select the whole side.
    db::Filter f = db::Field(QStringLiteral("ListaBlq")) == listaBlq;
    const auto contiene = [&f](const char *campo, const QString &texto) {
        if (!texto.isEmpty())
            f &= db::Filter::contains(QString::fromLatin1(campo), texto, CaseSensitivity::Insensitive);
    };
    contiene("NombreSDN", nombre);
    contiene("Ciudad", ciudad);
    contiene("Pais", pais);
    return f;
}

// The key of the row of a catalogue whose name equals the text ignoring case; else a new row
// with the last key + 1 (`primera` when the catalogue is empty).
QString dameOAgrega(const db::Database &psr, const QString &catalogo, const QString &campoClave,
                    const QString &campoNombre, const QString &nombre, qint64 primera,
                    const std::function<void(const QString &clave)> &inserta)
{
    const db::Dialect &d = psr.dialect();
    // The column is folded by the dialect and the text by toLower(), so "MEXICO" finds a stored
    // "Mexico". Among several matches the lowest key wins.
    const QVariant hay = psr.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %1 LIMIT 1")
                                        .arg(d.quote(campoClave), d.quote(catalogo), d.foldedSql(d.quote(campoNombre))),
                                    {nombre.toLower()}, catalogo);
    if (hay.isValid() && !hay.isNull())
        return hay.toString();
    db::NumberDraw draw;
    draw.sources = {{tabla(catalogo), campoClave, {}}};
    // The floor applies only to an empty catalogue: with primera 100 it is 99, and the first key
    // drawn is 100. A catalogue that already has rows goes on from its own last key, even one
    // below primera.
    const QVariant alguna = psr.scalar(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(d.quote(catalogo)), {}, catalogo);
    if (!alguna.isValid() || alguna.isNull())
        draw.atLeast = primera - 1;
    return QString::number(db::insertWithNextNumber(psr, draw, [&](qint64 n) { inserta(QString::number(n)); }));
}

bool bitacora(TdmMain &dm, const db::Database &psr, int clave, int operacion)
{
    // The journal reads the row by its key, so the row must be in the table when this runs: after
    // the insert is committed, or before a delete.
    return Listas::GrabaBitacoraFila(dm, psr, db::names::ListaPSR, kLista, QStringLiteral("ClavePersona"), clave,
                                     operacion);
}

// The filter's condition as SQL on a table of the list database, its values bound.
QString condicion(const db::Database &bd, const db::TableDef &def, const db::Filter &f, QVariantList &binds)
{
    // Values are not written into the text: they go to binds in the order of their placeholders,
    // so the condition and binds must be used together.
    return f.toSql(
        bd.dialect(),
        [&](const QString &campo, QString &quoted) -> const db::ColumnDef * {
            quoted = bd.dialect().quote(campo);
            return def.find(campo);
        },
        binds, def.name);
}

} // namespace

// All three texts lose their accents here, on both sides. ArmaImpresion does its own folding and
// calls filtroDe directly.
db::Filter Filtro(bool listaBlq, const Criterios &c)
{
    const auto pliega = [](const QString &t) { return general::QuitaAcentosNombre(t); };
    return filtroDe(listaBlq, pliega(c.nombre), pliega(c.ciudad), pliega(c.pais));
}

std::unique_ptr<db::Dataset> AbreLista(TdmMain &dm, bool listaBlq, const Criterios &criterios)
{
    // The caller owns the open dataset. The filter is set before open() so that only the chosen
    // rows are read.
    auto ds = std::make_unique<db::Dataset>(dm.dbListaPSR(), tabla(kLista));
    ds->setFilter(Filtro(listaBlq, criterios));
    ds->open();
    return ds;
}

QString TextoTipo(Tipo tipo)
{
    // Only Empresa and Beneficiario have a text of their own; the other three values leave the
    // switch and are stored as "Individuo".
    switch (tipo) {
    case Tipo::Empresa:
        return QStringLiteral("Empresa");
    case Tipo::Beneficiario:
        return QStringLiteral("Beneficiario");
    case Tipo::Ninguno:
    case Tipo::Individuo:
    case Tipo::NoDefinido:
        break;
    }
    return QStringLiteral("Individuo");
}

int BuscaDuplicado(TdmMain &dm, const QString &nombre)
{
    // Looks only among hand-added blocked rows (Sistema 0). Agrega stores names in capitals, so
    // the name is expected in capitals too. MIN yields a row even without a match, holding NULL,
    // which becomes -1.
    const QVariant v = dm.dbListaPSR().scalar(QStringLiteral("SELECT MIN(ClavePersona) FROM tPersonasRiesgo WHERE "
                                                             "NombreSDN = ? AND ListaBlq = 1 AND Sistema = 0"),
                                              {nombre}, kLista);
    return v.isNull() ? -1 : v.toInt();
}

int Agrega(TdmMain &dm, const NuevaPersona &p)
{
    const db::Database psr = dm.dbListaPSR();
    // A new country, a new city and the person belong to one transaction, so a failure in a later
    // step does not leave a catalogue row behind on its own.
    db::Transaction t(psr);
    const QString clavePais = dameOAgrega(psr, QStringLiteral("tPaises"), QStringLiteral("ClavePais"),
                                          QStringLiteral("Pais"), p.pais, 100, [&](const QString &clave) {
                                              psr.exec(QStringLiteral("INSERT INTO tPaises (ClavePais, Pais, "
                                                                      "AltoRiesgo) VALUES (?, ?, 0)"),
                                                       {clave, p.pais}, QStringLiteral("tPaises"));
                                          });
    QString claveCiudad;
    // The city comes after the country because a new tCiudades row stores clavePais. Without a
    // city the key stays empty and is saved as NULL.
    if (!p.ciudad.isEmpty())
        claveCiudad = dameOAgrega(psr, QStringLiteral("tCiudades"), QStringLiteral("ClaveCiudad"),
                                  QStringLiteral("Ciudad"), p.ciudad, 100000, [&](const QString &clave) {
                                      psr.exec(QStringLiteral("INSERT INTO tCiudades (ClaveCiudad, Ciudad, "
                                                              "ClavePais, AltoRiesgo) VALUES (?, ?, ?, 0)"),
                                               {clave, p.ciudad, clavePais}, QStringLiteral("tCiudades"));
                                  });
    db::Dataset ds(psr, tabla(kLista));
    // No row is meant to have key -1, so the dataset opens empty and serves only to append,
    // without loading the list.
    ds.setFilter(db::Field(QStringLiteral("ClavePersona")) == -1);
    ds.open();
    ds.append();
    ds.setValue(QStringLiteral("NumeroSuLista"), QVariant(0));
    ds.setValue(QStringLiteral("NombreSDN"), p.nombre.toUpper());
    // On the blocked side the chosen type is ignored and the row is stored as "Individuo".
    ds.setValue(QStringLiteral("TipoSDN"), p.listaBlq ? TextoTipo(Tipo::Ninguno) : TextoTipo(p.tipo));
    ds.setValue(QStringLiteral("PrgSancionado"), p.motivo);
    ds.setValue(QStringLiteral("Titulo"), nuloSiVacio(p.titulo));
    ds.setValue(QStringLiteral("ClaveCiudad"), nuloSiVacio(claveCiudad));
    // The detection in Listas works on the rows changed today, so this date is what brings the new
    // person into it.
    ds.setValue(QStringLiteral("FecUltAct"), QDate::currentDate());
    ds.setValue(QStringLiteral("Ciudad"), nuloSiVacio(p.ciudad));
    ds.setValue(QStringLiteral("Pais"), nuloSiVacio(p.pais));
    // Marks the row as added by hand: emptying the downloaded rows before an update deletes those
    // with Sistema set and leaves this one.
    ds.setValue(QStringLiteral("Sistema"), false);
    ds.setValue(QStringLiteral("ListaBlq"), p.listaBlq);
    // The key is drawn while posting, so it is known only from here on.
    const int clave = int(db::postWithNextNumber(ds, QStringLiteral("ClavePersona")));
    t.commit();
    // The journal follows the row once it stands.
    bitacora(dm, psr, clave, 0);
    return clave;
}

bool EsDelSistema(TdmMain &dm, int clave)
{
    // A key without a row also gives false, since an empty result converts to false.
    return dm.dbListaPSR()
        .scalar(QStringLiteral("SELECT Sistema FROM tPersonasRiesgo WHERE ClavePersona = ?"), {clave}, kLista)
        .toBool();
}

bool Borra(TdmMain &dm, int clave)
{
    const db::Database psr = dm.dbListaPSR();
    // Journalled before the delete because the line is built from the row itself. A failed journal
    // line is only logged, and the deletion goes ahead.
    if (!bitacora(dm, psr, clave, 1))
        qWarning() << "No se escribió en la bitácora el borrado de la persona" << clave;
    return Listas::BorraPersona(psr, clave);
}

QString BuscaClienteConNombre(TdmMain &dm, const QString &nombre)
{
    const db::Database bd = dm.dbMain();
    // NULL parts count as empty, and the second surname brings its own blank only when present:
    // "A", "B" and no second surname give "A B", without a trailing blank that would defeat the
    // equality below.
    const QString unido = QStringLiteral("COALESCE(Nombre, '') || ' ' || COALESCE(ApellidoPaterno, '') || CASE WHEN "
                                         "COALESCE(ApellidoMaterno, '') = '' THEN '' ELSE ' ' || ApellidoMaterno END");
    return bd
        .scalar(QStringLiteral("SELECT ClaveCliente FROM tCliente WHERE %1(%2) = ? ORDER BY NumEmp, ClaveCliente "
                               "LIMIT 1")
                    .arg(bd.dialect().lowerFunction(), unido),
                {nombre.toUpper().toLower()}, QStringLiteral("tCliente"))
        .toString();
}

bool RegistraDeteccion(TdmMain &dm, const QString &claveCliente, const QString &motivo)
{
    // The running count starts at 0, so a positive result means a row was added; false covers a
    // customer the company already has a detection for. The key must not be empty, as that would
    // make Listas look for a related person's customer, and here -1 is passed for that person.
    return Listas::RegistraDeteccion(dm, 0, claveCliente, -1, true, motivo) > 0;
}

QString AvisoDeteccion(const QString &nombre)
{
    return QStringLiteral("IMPORTANTE: La Persona: ") + nombre +
           QStringLiteral("\r\res un Usuario dentro de la Base de Datos.\r\rSe mostrará la ventana para que el "
                          "O.C.\rlo agregue como Operación Inusual\ry posteriormente proceda a enviar el Reporte "
                          "correspondiente.");
}

EvidenciaListas::Trabajo ArmaImpresion(TdmMain &dm, bool listaBlq, const Criterios &c)
{
    // The search is prepared in two forms that must stay in step: a selection formula for the
    // report template, and an SQL query with bound values.
    EvidenciaListas::Trabajo t;
    t.plantilla = listaBlq ? QStringLiteral("ListaUsrBlq.Rpt") : QStringLiteral("ListaPSR.Rpt");
    t.titulo =
        listaBlq ? QStringLiteral("Lista de Personas Bloqueadas") : QStringLiteral("Lista de Personas Alto Riesgo");
    t.listaBlq = listaBlq;
    t.fecha = QDate::currentDate();
    // The printed selection reads the texts in capitals; the SDN/OFAC side folds the name's accents too.
    const QString nombre = listaBlq ? c.nombre.toUpper() : general::QuitaAcentosNombre(c.nombre).toUpper();
    const QString ciudad = c.ciudad.toUpper(), pais = c.pais.toUpper();
    QStringList condiciones, descripcion;
    const auto agrega = [&](const QString &texto, const char *campo, const char *etiqueta) {
        if (texto.isEmpty())
            return;
        // The text goes inside a quoted literal of the formula, so apostrophes are doubled: O'X
        // becomes 'O''X'. The description shown in the heading keeps the text as typed in.
        QString citado = texto;
        citado.replace(QStringLiteral("'"), QStringLiteral("''"));
        condiciones
            << QStringLiteral("'%1' in ( UpperCase( {tPersonasRiesgo.%2} ) )").arg(citado, QString::fromLatin1(campo));
        descripcion << QString::fromUtf8(etiqueta) + texto;
    };
    agrega(nombre, "NombreSDN", "Nombre con el Texto: ");
    agrega(ciudad, "Ciudad", "Ciudad con el Texto: ");
    agrega(pais, "Pais", "País con el Texto: ");
    // Without criteria this is empty; the side is not part of it and travels in listaBlq, while
    // the SQL below always filters by it.
    t.seleccion = condiciones.join(QStringLiteral(" and "));
    t.formulas = EvidenciaListas::FormulasEncabezado(dm);
    t.formulas << EvidenciaListas::Formula(QStringLiteral("Titulo2"), descripcion.join(QStringLiteral(", ")));

    const db::Database psr = dm.dbListaPSR();
    const db::TableDef def = tabla(kLista);
    QVariantList binds;
    // filtroDe is used instead of Filtro because the texts are already folded for printing, and
    // both forms must search for the same ones.
    const QString donde = condicion(psr, def, filtroDe(listaBlq, nombre, ciudad, pais), binds);
    // ClavePersona breaks ties between equal names, so the printed order is the same each time.
    t.consulta = QStringLiteral("SELECT ClavePersona, NumeroSuLista, NombreSDN, TipoSDN, PrgSancionado, Titulo, "
                                "Ciudad, Pais, FecUltAct FROM tPersonasRiesgo WHERE ") +
                 donde + QStringLiteral(" ORDER BY NombreSDN, ClavePersona");
    t.parametros = binds;
    return t;
}

} // namespace MantListas
