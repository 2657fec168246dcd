/*
 * Sets up a business day in the test database and answers the cash windows' dialogs from a script.
 * SetUp runs the base fixture first, then writes the dates, an administrator and one concept, and
 * keeps the `dm` fields in step with the rows. The callbacks made by preguntas() read their
 * answers from the fixture's members when a dialog is asked, so a test can still change an answer
 * after its window is open.
 */
#include "efectivo_fixture.h"

#include "core/db/fieldtype.h"

namespace efectivotest {

void EfectivoTest::SetUp()
{
    CajaTest::SetUp();
    // A skip or fatal failure in the base SetUp only ends that function, so without this check the
    // inserts below would run on a half-built fixture.
    if (IsSkipped() || HasFatalFailure())
        return;
    fechas(kInicio, kCierre);
    persona(QStringLiteral("ADMIN"), QStringLiteral("ADMINISTRADOR"), 0);
    dm->ClaveEmpActual = QStringLiteral("ADMIN");
    dm->NombreEmpActual = QStringLiteral("ADMINISTRADOR");
    dm->NivelEmpActual = 0;
    dm->NombreComputadora = QStringLiteral("CAJA1");
    inserta(
        QStringLiteral("tConcep"),
        {{"ClaveConcepto", kConceptoCaja}, {"Concepto", QStringLiteral("APORTACIÓN DE CAPITAL")}, {"Directo", false}});
}

void EfectivoTest::fechas(const QDate &inicio, const QDate &ultCierre)
{
    // An invalid `ultCierre` is stored as null. Row and `dm` fields change together, so code
    // reading either one sees the same dates.
    dm->dbMain().exec(
        QStringLiteral("UPDATE tEmpresa SET FecIniOps = ?, UltCierre = ? WHERE NumEmp = 1"),
        {db::toStorageUntyped(inicio), ultCierre.isValid() ? db::toStorageUntyped(ultCierre) : QVariant()});
    dm->FechaIniOps = inicio;
    dm->FechaUltCierre = ultCierre;
}

void EfectivoTest::persona(const QString &clave, const QString &nombre, int nivel)
{
    // Removing the key first lets a test redefine a person, such as ADMIN with another level.
    dm->dbMain().exec(QStringLiteral("DELETE FROM tEmps WHERE ClaveEmp = ?"), {clave});
    inserta(QStringLiteral("tEmps"), {{"ClaveEmp", clave}, {"Nombre", nombre}, {"Nivel", nivel}});
}

void EfectivoTest::compra(int folio, int divisa, double cantidad, double cotizacion, const QDate &fecha,
                          const QTime &hora)
{
    registra({{"Folio", folio},
              {"Tipo", "C"},
              {"NumeroDivisa", divisa},
              {"Cantidad", cantidad},
              {"Cotizacion", cotizacion},
              {"ImporteCaptura", cantidad * cotizacion},
              {"Fecha", fecha},
              {"Hora", hora}});
}

bool EfectivoTest::elige(QComboBox *combo, const QVariant &valor)
{
    const int i = combo->findData(valor);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    return true;
}

Peticiones::Preguntas EfectivoTest::preguntas()
{
    Peticiones::Preguntas p;
    // The callbacks hold `this`, so a window that carries them must not outlive the fixture.
    p.autoriza = [this](const QString &motivo, bool pideMotivo, int &nivel, QString &motivoCanc) {
        preguntado << QStringLiteral("autoriza:") + motivo;
        EXPECT_TRUE(autorizacion.has_value()) << "authorization not expected";
        if (!autorizacion || !autorizacion->dada)
            return false;
        nivel = autorizacion->nivel;
        if (pideMotivo)
            motivoCanc = autorizacion->motivo;
        return true;
    };
    p.capturaTexto = [this](const QString &, const QString &, const QString &, QString &texto) {
        preguntado << QStringLiteral("motivo");
        if (!motivoTecleado)
            return false;
        texto = *motivoTecleado;
        return true;
    };
    p.desglose = [this](double &total, int, double, bool, const QString &, const QString &) {
        preguntado << QStringLiteral("desglose");
        total = totalDesglose;
    };
    p.acceso = [](QString &, int &, QString &) { return false; };
    p.calendario = [](const QDate &) { return std::optional<QDate>(); };
    return p;
}

} // namespace efectivotest
