/*
 * Turns a person's data into a PEP verdict by way of a table. BuscaPersonaQeQ asks the service
 * through ConsultaQeQ, which runs a TQeQ, reshapes its items and stores the full-weight ones in
 * tTempQeQ; EvaluaResultado then reads the first stored row back and builds the reason. The rows
 * are keyed by ClaveEmp, so a new search under the same key replaces the previous rows when they
 * are written. Failures on the way are logged, shown to the user and turned into negative codes.
 */
#include "compliance/screening/qeqlibreria.h"

#include "compliance/screening/avisos.h"
#include "core/datamain.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcQeQLibreria, "tavrin.compliance.qeqlibreria")

namespace QeQLibreria {

namespace {

const QString kTabla = QStringLiteral("tTempQeQ");
const QString kClaveEmp = QStringLiteral("ClaveEmp");

// The kept positions and their columns.
const std::pair<int, const char *> kColumnas[] = {{PosQeQ::ClaveQeQ, "ClaveQeQ"},
                                                  {PosQeQ::Peso1, "Peso1"},
                                                  {PosQeQ::Peso2, "Peso2"},
                                                  {PosQeQ::Nombre, "Nombre"},
                                                  {PosQeQ::Paterno, "Paterno"},
                                                  {PosQeQ::Materno, "Materno"},
                                                  {PosQeQ::CURP, "CURP"},
                                                  {PosQeQ::RFC, "RFC"},
                                                  {PosQeQ::FecNac, "FecNac"},
                                                  {PosQeQ::Lista, "Lista"},
                                                  {PosQeQ::Estatus, "Estatus"},
                                                  {PosQeQ::IdDisp, "IdDisp"},
                                                  {PosQeQ::IMSS, "IMSS"},
                                                  {PosQeQ::ISSSTE, "ISSSTE"},
                                                  {PosQeQ::Puesto, "Puesto"},
                                                  {PosQeQ::Dependencia, "Dependencia"},
                                                  {PosQeQ::Relacionado, "Relacionado"},
                                                  {PosQeQ::CURPOk, "CURPOk"},
                                                  {PosQeQ::Sexo, "Sexo"}};

const db::TableDef &definicion()
{
    return esquema::tabla(db::names::Main, kTabla);
}

void muestraFalla(const RCR_Retorno &retorno)
{
    avisos::Muestra(QStringLiteral("Aviso de Control Interno"),
                    QStringLiteral("No fué posible consultar la información de Quién es Quién\rError: ") +
                        retorno.TituloError + u'\r' + retorno.TextoError,
                    avisos::Esquema::BlancoSobreRojo);
}

// A web-service status such as "2 años": the whole years, 0 when it is not a number.
int anios(QString estatus)
{
    estatus.remove(QStringLiteral("años"));
    estatus.remove(QStringLiteral("AÑOS"));
    bool ok = false;
    const int n = estatus.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

void LeeParametrosQeQ(TdmMain &dm, TParamUsrWSQeQ &cuenta)
{
    // Only the value 1 selects production; any other value is the test service.
    cuenta.Produccion = dm.Pref.SvrQeQ == 1;
    cuenta.Usuario = dm.Pref.UsrQeQ;
    cuenta.Contrasena = dm.Pref.PassQeQ;
    // The fallback applies to the test service alone. In production an empty user or password
    // stays empty and ValidaParametros stops the search before connecting.
    if (!cuenta.Produccion) {
        if (cuenta.Usuario.isEmpty())
            cuenta.Usuario = dm.LeeClaveProtegida(QStringLiteral("UsrQeQPrueba"));
        if (cuenta.Contrasena.isEmpty())
            cuenta.Contrasena = dm.LeeClaveProtegida(QStringLiteral("PassQeQPrueba"));
    }
    cuenta.Debug = dm.Pref.DebQeQ == 1;
}

RCR_PersQeQ CopiaPersona(const QStringList &ranuras)
{
    RCR_PersQeQ p;
    // Slots beyond the end of a short list read as empty texts.
    const auto ranura = [&ranuras](int i) { return i < ranuras.size() ? ranuras[i] : QString(); };
    // Library slots count from 1 and the kept positions from 0: slot 1 (key) goes to position 0
    // and slot 14 (post) to position 13.
    for (int i = 1; i <= 14; ++i)
        p[size_t(i - 1)] = ranura(i);
    // Slot 20, the checked RFC, replaces the RFC the loop copied from slot 8, so this line has to
    // come after the loop. The next three slots also move down by one, as 27 to position 26.
    // Positions not assigned here, IdDisp and Relacionado among them, stay empty.
    p[PosQeQ::RFC] = ranura(20);
    p[PosQeQ::ISSSTE] = ranura(21);
    p[PosQeQ::IMSS] = ranura(22);
    p[PosQeQ::CURPOk] = ranura(27);
    return p;
}

void GrabaPersona(db::Dataset &tabla, const RCR_PersQeQ &persona, const QString &claveEmp)
{
    tabla.append();
    const auto pon = [&tabla](const QString &campo, const QString &valor) {
        // A column with a size takes at most that many characters: a text of 55 in a column of 40
        // keeps its first 40. A size of 0 means no cut.
        const int tamano = tabla.fieldDef(campo).size;
        tabla.setValue(campo, tamano > 0 ? valor.left(tamano) : valor);
    };
    pon(kClaveEmp, claveEmp);
    for (const auto &[posicion, columna] : kColumnas)
        pon(QString::fromLatin1(columna), persona[size_t(posicion)]);
    tabla.post();
}

void BorraResultados(TdmMain &dm, const QString &claveEmp)
{
    const db::Database bd = dm.dbMain();
    // Table and column names cannot be bound as parameters, so the dialect quotes them; the key
    // value goes in as a parameter.
    bd.exec(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(bd.dialect().quote(kTabla), bd.dialect().quote(kClaveEmp)),
        {claveEmp}, kTabla);
}

void GrabaResultados(TdmMain &dm, const QString &claveEmp, const std::vector<QStringList> &resultados)
{
    const db::Database bd = dm.dbMain();
    // Covers the delete and the inserts together. An exception leaves before the commit, so a
    // half-written set of matches is not committed.
    db::Transaction t(bd);
    BorraResultados(dm, claveEmp);
    db::Dataset tabla(bd, definicion());
    tabla.setIndex(QStringLiteral("ClaveEmpKey"));
    tabla.setFilter(db::Filter::eq(kClaveEmp, claveEmp));
    // The dataset is only for appending: the user's rows were just deleted, so there is next to
    // nothing to fetch.
    tabla.setFetchSize(1);
    tabla.open();
    for (const QStringList &item : resultados) {
        const RCR_PersQeQ persona = CopiaPersona(item);
        // The comparison is on text, so "99" and also "100.0" are left out. A search with matches
        // can therefore store no row at all.
        if (persona[PosQeQ::Peso1] == u"100")
            GrabaPersona(tabla, persona, claveEmp);
    }
    t.commit();
}

std::unique_ptr<db::Dataset> AbreResultados(TdmMain &dm, const QString &claveEmp)
{
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), definicion());
    AbreResultadosEnConsulta(*ds, claveEmp);
    return ds;
}

void AbreResultadosEnConsulta(db::Dataset &consulta, const QString &claveEmp)
{
    // The caller's dataset may still be open on an earlier search, so it is closed before its
    // index and filter are set.
    consulta.close();
    consulta.setIndex(QStringLiteral("ClaveEmpKey"));
    consulta.setFilter(db::Filter::eq(kClaveEmp, claveEmp));
    consulta.open();
}

int ConsultaQeQ(TdmMain &dm, const QString &claveEmp, const TClteTavrin &persona)
{
    TQeQ qeq(dm.RutaAplicacion);
    LeeParametrosQeQ(dm, qeq.Cuenta);
    qeq.Persona = persona;
    if (!qeq.Ejecuta()) {
        qCWarning(lcQeQLibreria).noquote()
            << "Consulta a Quién es Quién fallida:" << qeq.Retorno.TituloError << "|" << qeq.Retorno.TextoError;
        muestraFalla(qeq.Retorno);
        return -1;
    }
    // The table is not touched on this path, so callers must go by the 0 and not by the stored
    // rows, which may belong to an earlier search.
    if (qeq.NumCoincidencias == 0)
        return 0;
    try {
        // Runs while qeq still exists, but Resultados holds copies and does not depend on the
        // loaded library.
        GrabaResultados(dm, claveEmp, qeq.Resultados);
    } catch (const db::DbError &e) {
        qCWarning(lcQeQLibreria).noquote() << "No se guardaron las coincidencias:" << e.message();
        dm.MuestraErrorBD(e, kTabla);
        return -1;
    }
    return 1;
}

int EvaluaResultado(TdmMain &dm, const QString &claveEmp, QString &motivo)
{
    QString lista, puesto, dependencia, estatus;
    try {
        const auto filas = AbreResultados(dm, claveEmp);
        // Reached as well when the service found matches but none had the full weight. motivo is
        // left as the caller passed it, as it is when the read fails.
        if (filas->eof())
            return SinCoincidencia;
        lista = filas->text(QStringLiteral("Lista")).trimmed();
        puesto = filas->text(QStringLiteral("Puesto")).trimmed();
        dependencia = filas->text(QStringLiteral("Dependencia")).trimmed();
        estatus = filas->text(QStringLiteral("Estatus"));
    } catch (const db::DbError &e) {
        qCWarning(lcQeQLibreria).noquote() << "No se leyeron las coincidencias:" << e.message();
        dm.MuestraErrorBD(e, kTabla);
        return SinConsultar;
    }
    // An expired post (VENC) counts as PEP up to and including three years: "3 años" does, "4
    // años" does not. The list codes are compared exactly, capitals included.
    const bool esPEP =
        lista == u"PPE" || lista == u"FUNC" || lista == u"PEPINT" || (lista == u"VENC" && anios(estatus) <= 3);
    if (!esPEP) {
        motivo = lista + QStringLiteral(", (INFO Quién es Quién)");
        return OtraCoincidencia;
    }
    motivo = lista;
    // Empty parts are skipped together with their space: list PPE with a post and no agency gives
    // the list, the post and the closing note.
    if (!puesto.isEmpty())
        motivo += u' ' + puesto;
    if (!dependencia.isEmpty())
        motivo += u' ' + dependencia;
    motivo += QStringLiteral(" (INFO Quién es Quién)");
    return CoincidenciaPEP;
}

int BuscaPersonaQeQ(TdmMain &dm, const QString &nombre, const QString &paterno, const QString &materno,
                    const QString &rfc, bool esEmpresa, const QString &claveEmp, QString &motivo)
{
    TClteTavrin persona;
    persona.Nombre = nombre;
    persona.Paterno = paterno;
    persona.Materno = materno;
    persona.RFC = rfc;
    persona.EsEmpresa = esEmpresa;
    // The codes of ConsultaQeQ differ from the ones returned here: its 0 means no match, while
    // OtraCoincidencia is also 0. They must be translated, not passed on.
    switch (ConsultaQeQ(dm, claveEmp, persona)) {
    case 1:
        return EvaluaResultado(dm, claveEmp, motivo);
    case 0:
        return SinCoincidencia;
    default:
        return SinConsultar;
    }
}

} // namespace QeQLibreria
