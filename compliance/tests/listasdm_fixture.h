#pragma once
// The list windows' tests: a started data module (main database of the backend under test)
// with the active company 1, a level-0 user, the screening installed and the three list
// databases each on a store of its own, every table made anew.

#include "compliance/lists/evidencialistas.h"
#include "compliance/lists/resumenlistas.h"
#include "compliance/screening/cribado.h"
#include "core/schema/esquema.h"
#include "core/tests/datamain_fixture.h"
#include "core/tests/dbtest.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

namespace lstest {

class ListasDataMainTest : public dmtest::DataMainArrancadoTest
{
protected:
    void SetUp() override
    {
        DataMainArrancadoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->EmpresaActiva = 1;
        dm->NivelEmpActual = 0;
        dm->PonServicioListas(&cribado);
        for (const auto &[conexion, nombre] :
             {std::pair{db::names::ListaPSR, "listapsr"}, std::pair{db::names::ListaPEPs, "listapeps"},
              std::pair{db::names::ListaSAT, "listasat"}}) {
            db::Database bd = db::Database::open(conexion, dbtest::separateSpec(QString::fromLatin1(nombre)));
            for (const db::TableDef &t : esquema::tablas(conexion)) {
                bd.dropTable(t.name);
                bd.createTable(t);
            }
        }
        dm->ListaPSRDisponible = true;
    }

    CribadoListas cribado;
};

// The list files a test writes, each a new one in a folder of the test's own; signed in as ADMIN.
class ArchivosListaTest : public ListasDataMainTest
{
protected:
    void SetUp() override
    {
        ListasDataMainTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->ClaveEmpActual = QStringLiteral("ADMIN");
    }
    // The file `prefijo`N.csv: the heading and the lines, each ended CR LF, in Latin-1.
    QString escribe(const QString &prefijo, const QByteArray &encabezado, const QStringList &lineas)
    {
        const QString ruta = temporal.filePath(QStringLiteral("%1%2.csv").arg(prefijo).arg(++archivos));
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encabezado + "\r\n");
        for (const QString &l : lineas)
            f.write(l.toLatin1() + "\r\n");
        return ruta;
    }
    // The count of a reading that must have been done.
    static ResumenListas::Conteo leido(const std::optional<ResumenListas::Conteo> &c)
    {
        EXPECT_TRUE(c.has_value());
        return c.value_or(ResumenListas::Conteo{});
    }
    static QString hoy() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }

    QTemporaryDir temporal;
    int archivos = 0;
};

// The evidence jobs sent to print, kept instead of printed.
class ImpresionGrabada : public EvidenciaListas::Impresion
{
public:
    bool imprime(TdmMain &, const EvidenciaListas::Trabajo &t) override
    {
        trabajos << t;
        return true;
    }
    QList<EvidenciaListas::Trabajo> trabajos;
};

// The text of a PDF, blanks collapsed; empty when pdftotext cannot read it.
inline QString textoPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

} // namespace lstest
