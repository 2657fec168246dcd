#include "compliance/lists/importasat.h"

#include "common/csv.h"
#include "compliance/lists/lectoreslistas.h"
#include "core/datamain.h"
#include "core/db/transaction.h"
#include "core/general.h"
#include "core/schema/esquema.h"

#include <QApplication>
#include <QDate>
#include <QDebug>

namespace ImportaSAT {

namespace {

const QString kTabla = QStringLiteral("tContribuyentes");
const QString kSinRFC = QStringLiteral("XXXXXXXXXXXX");

// The first value of the record that does not fit its column, empty when all do.
QString noCabe(const db::TableDef &def, const Listas::TRCR_Constribuyente &c)
{
    const std::pair<const char *, const QString *> campos[] = {{"Contribuyente", &c.Contribuyente},
                                                               {"RFC", &c.RFC},
                                                               {"Estatus", &c.Estatus},
                                                               {"Observaciones", &c.Observaciones}};
    for (const auto &[campo, valor] : campos) {
        const db::ColumnDef *col = def.find(QString::fromLatin1(campo));
        if (col && col->size > 0 && valor->size() > col->size)
            return QString::fromLatin1(campo);
    }
    return {};
}

} // namespace

QString Normaliza(const QString &campo)
{
    QString t = general::QuitaAcentos(campo.toUpper());
    general::QuitaPuntuacion(t);
    t = t.trimmed();
    general::QuitaEspaciosDobles(t);
    return t;
}

Clase ClaseDeEstatus(const QString &estatus)
{
    static const QStringList presuntos{QStringLiteral("PRESUNTOS"), QStringLiteral("DEFINITIVOS"),
                                       QStringLiteral("PRESUNTO"), QStringLiteral("DEFINITIVO")};
    static const QStringList desvirtuados{
        QStringLiteral("DESVIRTUADOS"),         QStringLiteral("DESVIRTUADO"),
        QStringLiteral("SENTENCIA FAVORABLE"),  QStringLiteral("SENTENCIA FAVORABLES"),
        QStringLiteral("SENTENCIAS FAVORABLE"), QStringLiteral("SENTENCIAS FAVORABLES")};
    if (presuntos.contains(estatus))
        return Clase::Presunto;
    if (desvirtuados.contains(estatus))
        return Clase::Desvirtuado;
    return Clase::Otro;
}

std::optional<ResumenListas::Conteo> LeeArchivo(TdmMain &dm, const QString &ruta, const Listas::Avance &avance)
{
    const QList<QByteArray> filas = LectoresListas::Lineas(ruta);
    if (!LectoresListas::EncabezadoCompleto(filas, 18))
        return std::nullopt;
    avance.ponEstado(QStringLiteral("Registrando Contribuyentes..."));
    const db::Database bd = dm.dbListaSAT();
    const db::TableDef def = esquema::tabla(db::names::ListaSAT, kTabla);
    ResumenListas::Conteo c;
    db::Transaction t(bd);
    TCsv csv;
    for (qsizetype i = 1; i < filas.size(); ++i) {
        csv.PonLinea(filas.at(i));
        const auto f = [&](int k) { return Normaliza(LectoresListas::Texto(csv, k)); };
        bool esNumero = false;
        const int numero = f(0).toInt(&esNumero);
        if (!esNumero || numero <= 0)
            continue;
        Listas::TRCR_Constribuyente linea;
        linea.Linea = int(i);
        linea.RFC = f(1);
        if (linea.RFC == kSinRFC)
            continue;
        linea.Contribuyente = f(2);
        linea.Estatus = f(3);
        linea.Observaciones = f(4);
        linea.Sistema = false;
        const Clase clase = ClaseDeEstatus(linea.Estatus);
        if (clase == Clase::Otro)
            continue;
        avance.ponNombre(linea.Contribuyente);
        if (const QString campo = noCabe(def, linea); !campo.isEmpty()) {
            qWarning().noquote() << "Contribuyente de la línea" << i + 1 << "sin grabar, el campo" << campo
                                 << "no cabe en su columna";
            if (qobject_cast<QApplication *>(QCoreApplication::instance()))
                QApplication::beep();
            continue;
        }
        QString estatus, nombre;
        linea.ClavePersona = Listas::BuscaContribuyente(bd, linea, estatus, nombre);
        const bool existe = linea.ClavePersona > 0;
        if (clase == Clase::Desvirtuado) {
            if (!existe)
                continue;
            avance.ponEstado(QStringLiteral("Borrando Contribuyente..."));
            Listas::GrabaBitacoraFila(dm, bd, db::names::ListaSAT, kTabla, QStringLiteral("ClavePersona"),
                                      linea.ClavePersona, 1);
            linea.Eliminado = true;
            if (Listas::ActualizaContribuyente(bd, linea))
                ++c.borrados;
        } else if (!existe) {
            avance.ponEstado(QStringLiteral("Agregando Contribuyente..."));
            if (Listas::AgregaContribuyente(bd, linea) > 0)
                ++c.agregados;
        } else if (estatus != linea.Estatus || nombre != linea.Contribuyente) {
            avance.ponEstado(QStringLiteral("Actualizando datos de Contribuyente existente..."));
            linea.Eliminado = false;
            if (Listas::ActualizaContribuyente(bd, linea))
                ++c.actualizados;
        }
    }
    t.commit();
    return c;
}

EvidenciaListas::Trabajo ArmaEvidencia(TdmMain &dm)
{
    EvidenciaListas::Trabajo t;
    t.plantilla = QStringLiteral("ListaSAT.rpt");
    t.componente = QStringLiteral("rptListaSat");
    t.conexion = db::names::ListaSAT;
    t.fecha = QDate::currentDate();
    t.formulas = EvidenciaListas::FormulasEncabezado(dm);
    t.seleccion = QStringLiteral("{tContribuyentes.FecUltAct} = Date( CurrentDateTime  ) AND "
                                 "{tContribuyentes.Eliminado} = FALSE");
    t.consulta = QStringLiteral("SELECT ClavePersona, Contribuyente, RFC, Estatus, Observaciones, FecUltAct FROM "
                                "tContribuyentes WHERE FecUltAct = ? AND Eliminado = 0 ORDER BY Contribuyente, "
                                "ClavePersona");
    // Read outside the data layer: the date as its stored text.
    t.parametros = {t.fecha.toString(Qt::ISODate)};
    return t;
}

} // namespace ImportaSAT
