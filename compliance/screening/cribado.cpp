/*
 * Screens a person or company against several lists and turns the findings into one code and one
 * reason. Zero means no match, a positive code names the kind of match, and a negative one a list
 * that could not be consulted. BuscaEnListas and BuscaNombreEnListas ask the lists in a fixed
 * order and let Resultado keep the outcome; most lists held in databases go through busca, which
 * runs the statement written by sentencia. ValidaUsuarioEnListas and BuscaEnListaBloqueados turn a
 * code into a notice and a decision, and EvaluaRiesgoClienteConCodigo into a yes or no on risk.
 */
#include "compliance/screening/cribado.h"

#include "common/codec1252.h"
#include "compliance/screening/avisos.h"
#include "compliance/screening/qeqlibreria.h"
#include "core/datamain.h"
#include "core/general.h"
#include "core/schema/esquema.h"
#include "shell/mensaje.h"

#include <QLoggingCategory>
#include <QSqlQuery>
#include <algorithm>

Q_LOGGING_CATEGORY(lcCribado, "tavrin.compliance.cribado")

namespace {

// Negative codes of the lists.
constexpr int kErrPSR = -2, kErrLibreriaAusente = -3, kErrLibreria = -4, kErrPEPs = -5, kErrBoletin = -6, kErrSAT = -7,
              kErrQeQ = -8;

QString errorLista(int codigo)
{
    QString texto;
    TdmMain::DameErrorLista(codigo, texto);
    return texto;
}

void registraFalla(const QString &lista, const std::exception &e)
{
    // A DbError carries its own message(), which is preferred; other exceptions give what().
    const auto *bd = dynamic_cast<const db::DbError *>(&e);
    qCWarning(lcCribado).noquote() << "No se pudo buscar en" << lista << ":" << (bd ? bd->message() : e.what());
}

// The first hit ends the screening; a list that could not be read is remembered and the
// next one is asked.
class Resultado
{
public:
    // True when the screening ends with `codigo`.
    bool anota(int codigo)
    {
        if (codigo > 0) {
            m_codigo = codigo;
            return true;
        }
        // Only the first failure is kept: -2 followed by -5 leaves -2.
        if (codigo < 0 && m_falla == 0)
            m_falla = codigo;
        return false;
    }
    int final(QString &motivo) const
    {
        // A hit outweighs a failure: with -2 from one list and 9 from a later one the answer is 9,
        // and `motivo` stays as that list wrote it. Only without a hit does the failure's text
        // replace `motivo`, so an unread list is not taken for "no match".
        if (m_codigo > 0)
            return m_codigo;
        if (m_falla < 0) {
            motivo = errorLista(m_falla);
            return m_falla;
        }
        return 0;
    }

private:
    int m_codigo = 0;
    int m_falla = 0;
};

// The progress window while a screening runs, closed on every way out.
class Progreso
{
public:
    Progreso(bool muestra, const QString &texto) : m_muestra(muestra)
    {
        if (m_muestra)
            frmMensaje()->MuestraMensaje(texto);
    }
    ~Progreso()
    {
        // Closed only when this object opened it; otherwise it could take away a message put up
        // elsewhere.
        if (m_muestra)
            frmMensaje()->close();
    }
    Progreso(const Progreso &) = delete;
    Progreso &operator=(const Progreso &) = delete;

private:
    bool m_muestra;
};

QString limpia(const QString &texto)
{
    // LimpiaNombre changes its argument, so it works on a copy.
    QString t = texto;
    TdmMain::LimpiaNombre(t);
    return t;
}

std::unique_ptr<db::Dataset> primera(const db::Database &bd, const QString &conexion, const QString &tabla,
                                     const db::Filter &filtro)
{
    auto ds = std::make_unique<db::Dataset>(bd, esquema::tabla(conexion, tabla));
    ds->setFilter(filtro);
    // The caller only asks eof(), that is, whether a row exists, so one row is enough.
    ds->setFetchSize(1);
    ds->open();
    return ds;
}

// One way a row of a list may match a person: every column named equal to its value, a
// folded one ignoring case (compared as the list's folded index holds it).
struct Igualdad
{
    QString columna;
    bool plegada = false;
    QVariant valor;
};

struct Via
{
    // Must not be 0, which marks the row that reports an empty list. When several ways find
    // something, the callers take the lowest code.
    int codigo;
    // All of these must hold at once, while the ways themselves are alternatives.
    std::vector<Igualdad> igualdades;
};

// The rows of a list that each way picks, with the way's code, in the order of the list's key
// (at most `limite` a way, none when 0), and whether the list holds a row at all (a downloaded
// list without one has never been loaded; asked only when `verificaCarga`): all in one
// statement, so a person on none of the lists costs each database one round trip.
struct Hallazgo
{
    // Stays true when the check was not asked for, so it says something only after a call with
    // `verificaCarga`.
    bool cargada = true;
    // Each pair is the way's code and the requested columns, in the order they were requested.
    std::vector<std::pair<int, QVariantList>> filas;
};

// The statement of a look-up's shape, written once per engine: the text does not depend on
// the values, and writing it (the table's definition, the quoting, the joins) would cost more
// than the statement itself on a local database.
QString sentencia(const db::Database &bd, const QString &conexion, const QString &tabla, const QStringList &columnas,
                  const std::vector<Via> &vias, int limite, bool verificaCarga)
{
    const db::Dialect &d = bd.dialect();
    // The key must hold whatever changes the text: engine, table, columns, limit, load check, and
    // each way with its columns. For the bulletin by name and RFC it ends in
    // "|tBoletin|Motivo,NoBanco,NoDocto|1-|1~Nombre|2=RFC", where ~ is a folded column and = a
    // plain one. A new option that alters the SQL has to be added here, or an older text would be
    // reused for it.
    QString forma = QString::number(quintptr(&d)) + u'|' + tabla + u'|' + columnas.join(u',') + u'|' +
                    QString::number(limite) + (verificaCarga ? u'+' : u'-');
    for (const Via &v : vias) {
        forma += u'|' + QString::number(v.codigo);
        for (const Igualdad &i : v.igualdades)
            forma += (i.plegada ? u'~' : u'=') + i.columna;
    }
    // One cache per thread needs no lock. It grows with the number of shapes, not with the number
    // of searches.
    thread_local QHash<QString, QString> escritas;
    auto it = escritas.constFind(forma);
    if (it != escritas.cend())
        return *it;

    const db::TableDef &def = esquema::tabla(conexion, tabla);
    const QString t = d.quote(def.name);
    QStringList cols, nulos, orden, partes;
    for (const QString &c : columnas) {
        cols << d.quote(c);
        nulos << QStringLiteral("NULL");
    }
    // Ordering by the whole primary key makes the row that LIMIT keeps a definite one.
    for (const QString &k : def.primaryKey)
        orden << d.orderTerm(d.quote(k), false, false);
    for (const Via &v : vias) {
        QStringList condiciones;
        for (const Igualdad &i : v.igualdades)
            condiciones << (i.plegada ? d.foldedSql(d.quote(i.columna)) : d.quote(i.columna)) + QStringLiteral(" = ?");
        // Each way sits in its own subquery so that its ORDER BY and LIMIT apply to that way alone
        // and not to the whole UNION ALL. Way 1 with limit 1 becomes SELECT * FROM (SELECT 1 AS
        // Via, ... LIMIT 1) v1; the literal code tells busca which way found the row.
        partes << QStringLiteral("SELECT * FROM (SELECT %1 AS Via, %2 FROM %3 WHERE %4 ORDER BY %5%6) v%1")
                      .arg(QString::number(v.codigo), cols.join(QStringLiteral(", ")), t,
                           condiciones.join(QStringLiteral(" AND ")), orden.join(QStringLiteral(", ")),
                           limite > 0 ? QStringLiteral(" LIMIT %1").arg(limite) : QString());
    }
    // Gives one row, code 0 and a NULL for each column, only when the table is empty. The NULLs
    // keep the number of columns equal in every part of the UNION ALL.
    if (verificaCarga)
        partes << QStringLiteral("SELECT 0, %1 WHERE NOT EXISTS (SELECT 1 FROM %2)")
                      .arg(nulos.join(QStringLiteral(", ")), t);
    return *escritas.insert(forma, partes.join(QStringLiteral(" UNION ALL ")));
}

Hallazgo busca(const db::Database &bd, const QString &conexion, const QString &tabla, const QStringList &columnas,
               const std::vector<Via> &vias, int limite, bool verificaCarga)
{
    Hallazgo h;
    // With nothing to look for and no check wanted there would be no statement to run, so it
    // answers without asking the database.
    if (vias.empty() && !verificaCarga)
        return h;
    QVariantList valores;
    // The values must follow the question marks, so these loops walk ways and equalities in the
    // same order as sentencia. A folded value is lowered to match the folded column: PEREZ LOPEZ
    // is sent as perez lopez.
    for (const Via &v : vias)
        for (const Igualdad &i : v.igualdades)
            valores << (i.plegada ? QVariant(i.valor.toString().toLower()) : i.valor);
    const int n = int(columnas.size());
    bd.forEach(
        sentencia(bd, conexion, tabla, columnas, vias, limite, verificaCarga), valores,
        [&](const QSqlQuery &q) {
            const int via = q.value(0).toInt();
            // This row carries only NULLs, so it sets the flag and is not stored as a match.
            if (via == 0) {
                h.cargada = false;
                return;
            }
            QVariantList fila;
            fila.reserve(n);
            // Column 0 is the way's code, so the first requested column, read at 1, becomes
            // fila.at(0).
            for (int i = 1; i <= n; ++i)
                fila << q.value(i);
            h.filas.emplace_back(via, std::move(fila));
        },
        tabla);
    return h;
}

} // namespace

// ---- names ----------------------------------------------------------------------------

QString CribadoListas::NombreCompleto(const QString &nombre, const QString &paterno, const QString &materno)
{
    // The parts are cleaned one by one and then the joined text again, since a missing surname
    // leaves two blanks in a row. The screenings test this result for empty to decide whether
    // there is a name to search.
    return limpia(limpia(nombre) + u' ' + limpia(paterno) + u' ' + limpia(materno));
}

QString CribadoListas::PrefijoRol(int rol)
{
    switch (rol) {
    case 1:
        return QStringLiteral("El Usuario que acude en Representación: ");
    case 2:
        return QStringLiteral("El Socio: ");
    case 3:
        return QStringLiteral("El Propietario Real: ");
    case 4:
        return QStringLiteral("El Empleado: ");
    case 5:
        return QStringLiteral("El Administrador o Rep. Legal: ");
    // Role 0 and unknown roles read as the plain user.
    default:
        return QStringLiteral("El Usuario: ");
    }
}

// ---- the screenings -------------------------------------------------------------------

int CribadoListas::BuscaEnListas(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                                 const QString &rfc, bool personaMoral, const QString &identificacion, int numeroBanco,
                                 const QString &noDocto, bool muestraProgreso, QString &motivo)
{
    // Emptied first because the lists write it only on a hit; an answer of 0 therefore leaves it
    // empty.
    motivo.clear();
    const QString completo = NombreCompleto(nombre, paterno, materno);
    const Progreso progreso(muestraProgreso, QStringLiteral("Buscando en Listas..."));
    Resultado r;
    if (!completo.isEmpty()) {
        const QString n = limpia(nombre), p = limpia(paterno), m = limpia(materno);
        // The order decides the code: the first hit ends the screening, so someone on this list
        // and on the local PEP list gets this list's code and the later ones are not asked.
        if (r.anota(BuscaEnListaPSR(dm, completo, motivo)))
            return r.final(motivo);
        // This method cleans the parts itself through NombreCompleto, so it gets them as they
        // came. With the setting off, the list is skipped and counts neither as a hit nor as a
        // failure.
        if (dm.Pref.UseKorvelDB == 1 && r.anota(BuscaEnLibreriaPEP(dm, nombre, paterno, materno, motivo)))
            return r.final(motivo);
        if (dm.Pref.UseQeQDB == 1 && r.anota(BuscaEnListaQeQ(dm, n, p, m, rfc, personaMoral, motivo)))
            return r.final(motivo);
        if (r.anota(BuscaEnListaPEPs(dm, completo, motivo)))
            return r.final(motivo);
        if (dm.Pref.UseSATdb == 1 && r.anota(BuscaEnListaSAT(dm, n, p, m, rfc, motivo)))
            return r.final(motivo);
    }
    // Outside the name test because the bulletin can also match by RFC, identification or bank
    // document. If it finds nothing, a failure noted earlier still becomes the answer.
    r.anota(BuscaEnBoletin(dm, completo, rfc, identificacion, numeroBanco, noDocto, motivo));
    return r.final(motivo);
}

int CribadoListas::BuscaNombreEnListas(TdmMain &dm, const QString &nombre, const QString &paterno,
                                       const QString &materno, const QString &rfc, QString &motivo)
{
    // Asks less than BuscaEnListas: no QeQ search, no progress window, and the bulletin by name
    // only.
    motivo.clear();
    const QString completo = NombreCompleto(nombre, paterno, materno);
    const QString n = limpia(nombre), p = limpia(paterno), m = limpia(materno);
    Resultado r;
    // An empty name is on no list (an entry without a name is not a match); the tax-authority
    // list still looks for the RFC.
    if (!completo.isEmpty()) {
        if (r.anota(BuscaNombreEnListaPSR(dm, completo, motivo)))
            return r.final(motivo);
        if (dm.Pref.UseKorvelDB == 1 && r.anota(BuscaNombreEnLibreriaPEP(dm, n, p, m, motivo)))
            return r.final(motivo);
        if (r.anota(BuscaNombreEnListaPEPs(dm, completo, motivo)))
            return r.final(motivo);
    }
    if (dm.Pref.UseSATdb == 1 && r.anota(BuscaNombreEnListaSAT(dm, n, p, m, rfc, motivo)))
        return r.final(motivo);
    // When the name is empty too, BuscaEnBoletin has no way left to search and answers 0.
    r.anota(BuscaEnBoletin(dm, completo, {}, {}, 0, {}, motivo));
    return r.final(motivo);
}

int CribadoListas::BuscaEnListaPSR(TdmMain &dm, const QString &nombre, QString &motivo)
{
    QString n = nombre;
    // PEREZ XXXX JUAN is searched as PEREZ JUAN. BuscaNombreEnListas goes straight to
    // BuscaNombreEnListaPSR, without this step.
    n.remove(QStringLiteral(" XXXX"));
    return BuscaNombreEnListaPSR(dm, general::QuitaAcentosNombre(n), motivo);
}

// ---- the lists ------------------------------------------------------------------------

int CribadoListas::BuscaNombreEnListaPSR(TdmMain &dm, const QString &nombre, QString &motivo)
{
    // An unavailable list answers as a failure; a 0 would read as "not on the list".
    if (!dm.ListaPSRDisponible)
        return kErrPSR;
    try {
        // Limit 0 brings every row with this name, because the choice below weighs them against
        // one another.
        const Hallazgo h = busca(dm.dbListaPSR(), db::names::ListaPSR, QStringLiteral("tPersonasRiesgo"),
                                 {QStringLiteral("ListaBlq"), QStringLiteral("Sistema"), QStringLiteral("TipoSDN"),
                                  QStringLiteral("PrgSancionado")},
                                 {{1, {{QStringLiteral("NombreSDN"), true, nombre}}}}, 0, true);
        // Of the rows of that name the blocked side decides first, and on each side the
        // house's own rows before the downloaded ones; the key settles the rest.
        struct Fila
        {
            bool listaBlq = false, sistema = false;
            QString tipo, programa;
        };
        std::optional<Fila> elegida;
        // Say the key order gives an unblocked row, a blocked downloaded one and a blocked one of
        // the house: each replaces the one before, and the third stays. Between equals the earlier
        // row is kept.
        for (const auto &hallada : h.filas) {
            const QVariantList &v = hallada.second;
            const Fila f{v.at(0).toInt() != 0, v.at(1).toInt() != 0, v.at(2).toString(), v.at(3).toString()};
            if (!elegida || (f.listaBlq && !elegida->listaBlq) ||
                (f.listaBlq == elegida->listaBlq && !f.sistema && elegida->sistema))
                elegida = f;
        }
        // Finding no match in a list without a single row proves nothing, so that is a failure and
        // not a 0.
        if (!elegida)
            return h.cargada ? 0 : kErrPSR;
        // With a programme, type PPE gives 9 even on a blocked row; otherwise a blocked row gives
        // 10 and the others 6.
        if (!elegida->programa.isEmpty()) {
            motivo = elegida->programa;
            return elegida->tipo == u"PPE" ? 9 : elegida->listaBlq ? 10 : 6;
        }
        motivo = QStringLiteral("No especificado ");
        // Only this line gives 11: the row is blocked, downloaded and has no programme. A blocked
        // row of the house gives 10.
        return elegida->listaBlq ? (elegida->sistema ? 11 : 10) : 6;
    } catch (const db::DbError &e) {
        registraFalla(QStringLiteral("tPersonasRiesgo"), e);
        return kErrPSR;
    }
}

int CribadoListas::buscaPEPEnLibreria(TdmMain &dm, const QString &nombreCompleto, QString &motivo)
{
    // The library is called through this pointer, so a null one must be caught before the call; it
    // has a code of its own, apart from a failed search.
    if (!dm.F01BuscaPEP)
        return kErrLibreriaAusente;
    // Declared outside the try so that its bytes are still alive during the library call.
    QByteArray nombre;
    try {
        nombre = DataMain::StringToPAnsiChar(nombreCompleto);
    } catch (const std::exception &e) {
        // A name the library's code page cannot hold cannot be asked.
        registraFalla(QStringLiteral("la biblioteca de PEPs"), e);
        return kErrLibreria;
    }
    // The library receives the addresses of all four, but only `puesto` is read. If it is left
    // null, the reason is just the suffix added below.
    const char *puesto = nullptr, *observaciones = nullptr, *ciudad = nullptr, *pais = nullptr;
    const int respuesta = dm.F01BuscaPEP(nombre.constData(), &puesto, &observaciones, &ciudad, &pais);
    // An answer of 1 is a match and 0 is none; every other value is treated as a failed search.
    if (respuesta == 1) {
        motivo = (puesto ? codec1252::decodifica(QByteArray(puesto)) : QString()) + QStringLiteral(" (INFO KorvelDB)");
        return 7;
    }
    if (respuesta == 0)
        return 0;
    qCWarning(lcCribado).noquote() << "La biblioteca de PEPs no pudo buscar; respuesta" << respuesta;
    // This failure is shown on the spot as well as returned, so the user sees it even when a later
    // list ends the screening with a hit.
    avisos::Muestra(QStringLiteral("Aviso de Control Interno"),
                    QStringLiteral("No se pudo conectar a la lista PEPS,\rrevise su internet y reinicie el Sistema "
                                   "Tavrin,\rsi el problema persiste marque a Soporte Tecnico de KorvelDB"),
                    avisos::Esquema::BlancoSobreRojo);
    return kErrLibreria;
}

int CribadoListas::BuscaEnLibreriaPEP(TdmMain &dm, const QString &nombre, const QString &paterno,
                                      const QString &materno, QString &motivo)
{
    return buscaPEPEnLibreria(dm, NombreCompleto(nombre, paterno, materno), motivo);
}

int CribadoListas::BuscaNombreEnLibreriaPEP(TdmMain &dm, const QString &nombre, const QString &paterno,
                                            const QString &materno, QString &motivo)
{
    // Joins the parts without the cleaning that BuscaEnLibreriaPEP gives them; BuscaNombreEnListas
    // passes them already cleaned.
    return buscaPEPEnLibreria(dm, TdmMain::UneNombreCompleto(nombre, paterno, materno), motivo);
}

int CribadoListas::BuscaEnListaQeQ(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                                   const QString &rfc, bool personaMoral, QString &motivo)
{
    // BuscaEnListas tests the same setting; here it covers a direct call, which gets 0 and not a
    // failure.
    if (dm.Pref.UseQeQDB != 1)
        return 0;
    QString texto;
    const int r =
        QeQLibreria::BuscaPersonaQeQ(dm, nombre, paterno, materno, rfc, personaMoral, dm.ClaveEmpActual, texto);
    // "Not asked" and "not found" are kept apart: the first becomes -8 and the second 0. Any other
    // answer is a hit, with the text as its reason.
    if (r == QeQLibreria::SinConsultar)
        return kErrQeQ;
    if (r == QeQLibreria::SinCoincidencia)
        return 0;
    motivo = texto;
    return 8;
}

int CribadoListas::buscaEnListaPEPs(TdmMain &dm, const QString &nombreCompleto, const QString &sinCargo,
                                    QString &motivo)
{
    try {
        // One row is enough, as any row with this name gives 9; the first by the key supplies the
        // reason.
        const Hallazgo h =
            busca(dm.dbListaPEPs(), db::names::ListaPEPs, QStringLiteral("tPEPsLocal"), {QStringLiteral("Cargo")},
                  {{1, {{QStringLiteral("NombrePEPs"), true, nombreCompleto}}}}, 1, true);
        if (h.filas.empty())
            return h.cargada ? 0 : kErrPEPs;
        const QString cargo = h.filas.front().second.at(0).toString();
        // A row without a post is still a hit and takes the caller's general wording, the only
        // point where the two public searches differ in their reason.
        motivo = cargo.isEmpty() ? sinCargo : cargo;
        return 9;
    } catch (const db::DbError &e) {
        registraFalla(QStringLiteral("tPEPsLocal"), e);
        return kErrPEPs;
    }
}

int CribadoListas::BuscaEnListaPEPs(TdmMain &dm, const QString &nombreCompleto, QString &motivo)
{
    QString n = nombreCompleto;
    // The same removal as in BuscaEnListaPSR; BuscaNombreEnListaPEPs searches the name as given.
    n.remove(QStringLiteral(" XXXX"));
    return buscaEnListaPEPs(dm, n, QStringLiteral("Persona Politicamente Expuesto "), motivo);
}

int CribadoListas::BuscaNombreEnListaPEPs(TdmMain &dm, const QString &nombreCompleto, QString &motivo)
{
    return buscaEnListaPEPs(dm, nombreCompleto, QStringLiteral("Persona Politicamente Expuesta "), motivo);
}

int CribadoListas::buscaEnListaSAT(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                                   const QString &rfc, bool completa, QString &motivo)
{
    // The authority writes surnames first, in capitals, without accents or punctuation.
    QString n = general::QuitaAcentos((paterno + u' ' + materno + u' ' + nombre).toUpper());
    // Trimming and closing up blanks come after this step, since an empty surname or removed
    // punctuation can leave spare ones. Juan, Pérez and no second surname are searched as PEREZ
    // JUAN.
    general::QuitaPuntuacion(n);
    n = n.trimmed();
    general::QuitaEspaciosDobles(n);
    // The name, else the RFC (an empty one finds nothing), never a deleted taxpayer.
    std::vector<Via> vias;
    // Each way needs this condition of its own, because the ways are independent alternatives and
    // nothing else filters their rows.
    const Igualdad vigente{QStringLiteral("Eliminado"), false, false};
    if (!n.isEmpty())
        vias.push_back({1, {vigente, {QStringLiteral("Contribuyente"), true, n}}});
    // With neither a name nor an RFC there is no way to search, and only the load check is sent.
    if (!rfc.isEmpty())
        vias.push_back({2, {vigente, {QStringLiteral("RFC"), true, rfc}}});
    const QString tabla = QStringLiteral("tContribuyentes");
    Hallazgo h;
    try {
        h = busca(dm.dbListaSAT(), db::names::ListaSAT, tabla,
                  {QStringLiteral("Estatus"), QStringLiteral("Observaciones")}, vias, 1, true);
    } catch (const db::DbError &e) {
        // Unlike the other lists, a tax-authority list that cannot be read shows its error box.
        qCWarning(lcCribado).noquote() << "No se pudo leer" << tabla << ":" << e.message();
        dm.GrabaError(e.message(), tabla);
        dm.MuestraErrorBD(e, tabla);
        return kErrSAT;
    }
    if (h.filas.empty())
        return h.cargada ? 0 : kErrSAT;
    // Both ways may have found a row and a UNION ALL promises no order, so the lowest code is
    // picked: the name's row goes before the RFC's. The test above makes sure there is a row,
    // which min_element needs before its result is read.
    const QVariantList &fila = std::min_element(h.filas.cbegin(), h.filas.cend(), [](const auto &x, const auto &y) {
                                   return x.first < y.first;
                               })->second;
    const QString estatus = fila.at(0).toString();
    const QString observaciones = fila.at(1).toString();
    // `completa` changes only the wording of the reason, never the code.
    if (observaciones.isEmpty())
        motivo = QStringLiteral("Contribuyente en lista SAT ") + estatus;
    else if (completa)
        motivo = QStringLiteral("En el Oficio: ") + observaciones + QStringLiteral(" Estatus: ") + estatus;
    else
        motivo = observaciones + u' ' + estatus;
    // Either spelling of the definitive status gives 12; every other status, an empty one
    // included, gives 13.
    return estatus == u"DEFINITIVO" || estatus == u"DEFINITIVOS" ? 12 : 13;
}

int CribadoListas::BuscaEnListaSAT(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                                   const QString &rfc, QString &motivo)
{
    return buscaEnListaSAT(dm, nombre, paterno, materno, rfc, true, motivo);
}

int CribadoListas::BuscaNombreEnListaSAT(TdmMain &dm, const QString &nombre, const QString &paterno,
                                         const QString &materno, const QString &rfc, QString &motivo)
{
    return buscaEnListaSAT(dm, nombre, paterno, materno, rfc, false, motivo);
}

int CribadoListas::BuscaEnBoletin(TdmMain &dm, const QString &nombreCompleto, const QString &rfc,
                                  const QString &identificacion, int numeroBanco, const QString &noDocto,
                                  QString &motivo)
{
    try {
        // Each way a row may match gives its first row by the key, all in one statement; the
        // first way that found one decides.
        std::vector<Via> vias;
        // Ways 1, 2, 3 and 5 are searched. Code 4 is not a way: it is derived at the end from a
        // match by name.
        if (!nombreCompleto.isEmpty())
            vias.push_back({1, {{QStringLiteral("Nombre"), true, nombreCompleto}}});
        // The RFC and the identification are compared without folding, unlike the name.
        if (!rfc.isEmpty())
            vias.push_back({2, {{QStringLiteral("RFC"), false, rfc}}});
        if (!identificacion.isEmpty())
            vias.push_back({3, {{QStringLiteral("Ident"), false, identificacion}}});
        // A document number is searched only together with its bank, so both must be present.
        if (numeroBanco != 0 && !noDocto.isEmpty())
            vias.push_back(
                {5, {{QStringLiteral("NoBanco"), false, numeroBanco}, {QStringLiteral("NoDocto"), false, noDocto}}});
        if (vias.empty())
            return 0;
        // The load check is off: a bulletin without rows is a valid one and gives 0, not a
        // failure.
        const Hallazgo h =
            busca(dm.dbMain(), db::names::Main, QStringLiteral("tBoletin"),
                  {QStringLiteral("Motivo"), QStringLiteral("NoBanco"), QStringLiteral("NoDocto")}, vias, 1, false);
        int primeraVia = 0;
        QString motivoVia;
        bool conDocumento = false;
        // Keeps the lowest way whatever order the rows come in: with rows for 3 and then 1, the
        // reason and the document test come from 1.
        for (const auto &[via, fila] : h.filas) {
            if (primeraVia != 0 && primeraVia < via)
                continue;
            primeraVia = via;
            motivoVia = fila.at(0).toString();
            conDocumento = fila.at(1).toLongLong() > 0 && !fila.at(2).toString().isEmpty();
        }
        if (primeraVia == 0)
            return 0;
        motivo = motivoVia.isEmpty() ? QStringLiteral("No especificado") : motivoVia;
        // A name that a bank's document also carries is that document's case.
        return primeraVia == 1 && conDocumento ? 4 : primeraVia;
    } catch (const db::DbError &e) {
        registraFalla(QStringLiteral("tBoletin"), e);
        return kErrBoletin;
    }
}

// ---- what a save or a change does with a hit -----------------------------------------

int CribadoListas::BuscaEnListaBloqueados(TdmMain &dm, const QString &nombre, bool esRazonSocial, int rol)
{
    // Answers 1 when the change of name must be refused and 0 when it may go on.
    QString motivo;
    int codigo;
    {
        // The inner block closes the progress window before the notice opens.
        const Progreso progreso(true,
                                QStringLiteral("Buscando en Lista de Bloqueados a ") + nombre + QStringLiteral("..."));
        codigo = BuscaEnListaPSR(dm, nombre, motivo);
    }
    // Goes on for a blocked person (10 or 11) and for a list that could not be read. Other
    // matches, such as 6 or 9, do not stop a change of name.
    if (codigo != 10 && codigo != 11 && codigo >= 0)
        return 0;
    QString texto = rol >= 1 && rol <= 5 ? u'\r' + PrefijoRol(rol) : PrefijoRol(rol);
    texto += nombre + u'\r';
    if (codigo < 0) {
        // Here the notice says the list was not verified; the change is refused all the same,
        // because nobody knows yet whether the name is blocked.
        texto += TdmMain::DameAvisoListaNoVerificada(codigo) + QStringLiteral("\r\r");
    } else {
        texto += QStringLiteral("se encuentra en la ") +
                 (codigo == 11 ? QStringLiteral("Lista ONU") : QStringLiteral("Lista de Personas Bloqueadas")) +
                 QStringLiteral(". \r\rPor el Motivo o Programa: ") + motivo + QStringLiteral(".\r\r");
    }
    texto += esRazonSocial ? QStringLiteral("No es posible cambiar su Razón Social.")
                           : QStringLiteral("No es posible cambiar su Nombre o Apellidos.");
    avisos::Muestra(QStringLiteral("Alerta Crítica"), texto, avisos::Esquema::BlancoSobreRojo);
    return 1;
}

// Answers 0 when the person may be saved and 1 when not. `agregaInusual24` is set only on the path
// of a blocked person whom the settings allow to be saved.
int CribadoListas::ValidaUsuarioEnListas(TdmMain &dm, const QString &nombre, const QString &paterno,
                                         const QString &materno, const QString &nombreAviso, const QString &rfc,
                                         const QString &identificacion, bool personaMoral, int rol,
                                         bool &agregaInusual24)
{
    agregaInusual24 = false;
    QString motivo;
    // No bank or document is passed, so code 5 cannot come back here.
    const int codigo =
        BuscaEnListas(dm, nombre, paterno, materno, rfc, personaMoral, identificacion, 0, {}, true, motivo);
    if (codigo == 0)
        return 0;

    QString titulo = QStringLiteral("Alerta");
    // Only 6 and 10 change this to white on red; failures and the other matches keep it.
    avisos::Esquema esquema = avisos::Esquema::MarinoSobreBlanco;
    QString texto = u'\r' + PrefijoRol(rol) + nombreAviso + u'\r';
    if (codigo < 0) {
        // The lists could not all be read: the person is saved only when the user says so.
        texto += TdmMain::DameAvisoListaNoVerificada(codigo) + u'\r';
        // On a failure this holds the list's error text, which must not appear below as the reason
        // for a match.
        motivo.clear();
    } else if (codigo == 6 || codigo == 10) {
        titulo = QStringLiteral("Alerta Crítica");
        esquema = avisos::Esquema::BlancoSobreRojo;
        texto += codigo == 6 ? QStringLiteral("se encuentra en la Lista SDN/OFAC.")
                             : QStringLiteral("se encuentra en la Lista de Personas Bloqueadas.");
    } else if (codigo == 8) {
        // The position counts from 1, so mid(pos - 1) starts exactly there: a 5 keeps the text
        // from index 4 on and drops what comes before.
        const int pos = TdmMain::DamePosTextoPEP(motivo);
        texto += QStringLiteral("se encuentra en ");
        if (pos > 0) {
            texto += QStringLiteral("Listas de PEPS.");
            motivo = motivo.mid(pos - 1);
        } else {
            texto += QStringLiteral("Listas.");
        }
    } else if (codigo == 7 || codigo == 9) {
        QString lista;
        TdmMain::DameNombreLista(codigo, lista);
        texto += QStringLiteral("se encuentra en la ") + lista + u'.';
    } else if (codigo == 11) {
        texto += QStringLiteral("se encuentra en la Lista ONU. ");
    } else if (codigo == 12 || codigo == 13) {
        texto += QStringLiteral("se encuentra en la Lista SAT.");
    } else {
        // What is left are the bulletin's codes, 1 to 4; the detail below says what matched,
        // except for a plain match by name.
        texto += QStringLiteral("se encuentra en la Lista de Boletinados.");
    }
    if (codigo > 0)
        texto += u'\r';
    if (!motivo.isEmpty())
        texto += QStringLiteral("Por el Motivo o Programa: ") + motivo + u'\r';

    QString detalle;
    if (codigo == 2)
        detalle =
            QStringLiteral("Aparece el ") + (dm.Pref.NombRFC.isEmpty() ? QStringLiteral("R.F.C.") : dm.Pref.NombRFC);
    else if (codigo == 3)
        detalle = QStringLiteral("Aparece la Identificación.");
    else if (codigo == 4)
        detalle = QStringLiteral("Aparece en uno o mas Documentos.");
    texto += detalle;

    // Every code but 10 leaves the decision to the user, including 6 and the lists that could not
    // be read.
    if (codigo != 10) {
        texto += QStringLiteral("\rDeberá seguir los procedimientos establecidos\ren su Empresa para estos casos.\rSi "
                                "registra al Usuario y realiza alguna Operación,\resta será agregada a la lista\rde "
                                "Posibles Operaciones Inusuales.");
        return avisos::Pregunta(titulo, texto, QStringLiteral("¿ Desea Grabar al Usuario ?"), esquema) ? 0 : 1;
    }
    // A blocked person is saved only with this setting at 1. Nothing is recorded here: the flag
    // leaves the 24-hour operation announced in the notice to the caller.
    if (dm.Pref.PermBloqs == 1) {
        texto += QStringLiteral("\r\rSe agregará una Operación Inusual de 24 Horas\rcon la Leyenda \"Lista de Personas "
                                "Bloqueadas\".\r\rDeberá informar por escrito al Usuario/Proveedor\rque aparece en "
                                "dicha lista\ry no podrá realizar Operaciones.");
        avisos::Muestra(titulo, texto, esquema);
        agregaInusual24 = true;
        return 0;
    }
    texto += QStringLiteral("\rPor Política de la Empresa\rno podrá registrar al Usuario.");
    avisos::Muestra(titulo, texto, esquema);
    return 1;
}

bool CribadoListas::EvaluaRiesgoCliente(TdmMain &dm, const QString &nombre, const QString &paterno,
                                        const QString &materno, const QString &rfc, const QString &identificacion,
                                        bool actividadRiesgo, const QString &claveActividad, bool paisRiesgo,
                                        bool personaMoral, bool muestraProgreso, QString &motivo, bool &esPEP)
{
    // For callers that do not need the code; it is received here and dropped.
    int codigo = 0;
    return EvaluaRiesgoClienteConCodigo(dm, nombre, paterno, materno, rfc, identificacion, actividadRiesgo,
                                        claveActividad, paisRiesgo, personaMoral, muestraProgreso, motivo, esPEP,
                                        codigo);
}

bool CribadoListas::EvaluaRiesgoClienteConCodigo(TdmMain &dm, const QString &nombre, const QString &paterno,
                                                 const QString &materno, const QString &rfc,
                                                 const QString &identificacion, bool actividadRiesgo,
                                                 const QString &claveActividad, bool paisRiesgo, bool personaMoral,
                                                 bool muestraProgreso, QString &motivo, bool &esPEP, int &codigo)
{
    motivo.clear();
    esPEP = false;
    codigo =
        BuscaEnListas(dm, nombre, paterno, materno, rfc, personaMoral, identificacion, 0, {}, muestraProgreso, motivo);
    // Activity and country are looked at only when the lists gave 0; a match or a failed list is
    // reported first and hides them.
    if (codigo == 0) {
        if (nombre.isEmpty())
            return false;
        // The activity goes before the country, so with both at risk the reason names the
        // activity. Of the activities, only the one compared below also sets `esPEP`.
        if (actividadRiesgo) {
            if (claveActividad == u"9400003") {
                motivo = QStringLiteral("Según su Actividad podría considerarse como Políticamente Expuesto");
                esPEP = true;
            } else {
                motivo = QStringLiteral("Pertenece a una Actividad de Riesgo");
            }
            return true;
        }
        if (paisRiesgo) {
            motivo = QStringLiteral("Pertenece a un País de Riesgo");
            return true;
        }
        return false;
    }
    // The codes of the PEP library, the QeQ search and the local PEP list; 9 also comes from a row
    // of type PPE in tPersonasRiesgo.
    if (codigo == 7 || codigo == 8 || codigo == 9)
        esPEP = true;
    // A failed list ends here too: the answer is true, `motivo` holds the error text and `esPEP`
    // is false. A caller that must tell a match from a failure has to read the sign of `codigo`.
    return true;
}

int CribadoListas::BuscaAlertasPrevias(TdmMain &dm, const QString &claveCliente, QString &motivo)
{
    // The order matters: a customer with rows in both tables gets 14.
    const std::pair<QString, int> tablas[] = {{QStringLiteral("tRelevan"), 14}, {QStringLiteral("tUsrDetecBloq"), 15}};
    for (const auto &[tabla, codigo] : tablas) {
        try {
            // eof() right after opening means the customer has no row in this table.
            if (!primera(dm.dbMain(), db::names::Main, tabla,
                         db::Filter::eq(QStringLiteral("ClaveCliente"), claveCliente))
                     ->eof()) {
                motivo = QStringLiteral("Se presentó por lo menos una Alerta para el Usuario/Proveedor");
                return codigo;
            }
        } catch (const db::DbError &e) {
            // An error ends the search at once, without trying the other table, whereas the list
            // screenings go on to the next list.
            registraFalla(tabla, e);
            motivo = QStringLiteral("Ha ocurrido un error inesperado al revisar el registro de Alertas.");
            return -7;
        }
    }
    return 0;
}
