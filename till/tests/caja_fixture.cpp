/*
 * Prepares the state the till's tests start from and takes it down again. SetUp lets the base
 * fixture start the data module, then adds two cities and company 1, makes that company and
 * cashier CAJ1 current, and points the first printer port at an empty file. Operation rows are a
 * map of defaults overlaid with the test's own fields, so a test names just what matters to it.
 * TearDown removes the installed hooks before the base fixture closes down.
 */
#include "caja_fixture.h"

#include "common/inifile.h"
#include "core/recibos.h"
#include "platform/procesos.h"

#include <QFile>

namespace cajatest {

QVariantMap operacion(const QVariantMap &campos)
{
    QVariantMap m{{"NumEmp", 1},
                  {"Folio", 1},
                  {"NumeroDivisa", 1},
                  {"Tipo", "C"},
                  {"Fecha", QDate(2024, 3, 5)},
                  {"Hora", QTime(10, 30)},
                  {"Cantidad", 100.0},
                  {"Cotizacion", 17.5},
                  {"ImporteCaptura", 1750.0},
                  {"Recibido", 0.0},
                  {"ClaveEmp", "CAJ1"},
                  {"ClaveCliente", "10000000"},
                  {"Impreso", true}};
    // An insert on an existing key replaces its value, so a field given by the test wins over the
    // default; a key the defaults lack becomes one more column of the row.
    for (auto i = campos.begin(); i != campos.end(); ++i)
        m.insert(i.key(), i.value());
    return m;
}

void CajaTest::SetUp()
{
    CatalogoTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone; without this
    // test the lines below would run on a data module that may not have started.
    if (IsSkipped() || HasFatalFailure())
        return;
    inserta(QStringLiteral("tCiudad"), {{"ClaveCiudad", "0001"}, {"Ciudad", "GUADALAJARA"}, {"ClaveEstado", "114"}});
    inserta(QStringLiteral("tCiudad"), {{"ClaveCiudad", "0002"}, {"Ciudad", "ZAPOPAN"}, {"ClaveEstado", "114"}});
    inserta(QStringLiteral("tEmpresa"), {{"NumEmp", 1},
                                         {"Empresa", "CASA DE CAMBIO DEMO"},
                                         {"Direccion1", "AV. JUAREZ"},
                                         {"NumExt", "123"},
                                         {"Direccion2", QStringLiteral("Col. Américas")},
                                         {"ClaveCiudad", "0001"},
                                         {"CodigoPostal", "44100"},
                                         {"RFC", "CCD010101AB1"},
                                         {"Tel", "3312345678"},
                                         {"RegistroCC", "12345"},
                                         {"FechaRegistro", QDate(2020, 1, 15)}});
    dm->EmpresaActiva = 1;
    dm->ClaveEmpActual = QStringLiteral("CAJ1");
    dm->LeeDivisaMN();
    // Opening for writing creates the file empty, so puerto() starts with nothing received.
    QFile vacio(archivoPuerto());
    ASSERT_TRUE(vacio.open(QIODevice::WriteOnly));
    TIniFile(dm->RutaIni).WriteString(QStringLiteral("Puertos"), QStringLiteral("LPT1"), archivoPuerto());
}

void CajaTest::TearDown()
{
    DataMain::instalaImpresionRecibos(nullptr);
    Procesos::setCarpetaPrograma({});
    CatalogoTest::TearDown();
}

void CajaTest::registra(const QVariantMap &campos, const QString &tabla)
{
    inserta(tabla, operacion(campos));
}

void CajaTest::cliente(const QString &clave, const QString &nombre, const QString &paterno, const QString &materno,
                       bool personaMoral)
{
    inserta(QStringLiteral("tCliente"), {{"NumEmp", 1},
                                         {"ClaveCliente", clave},
                                         {"Nombre", nombre},
                                         {"ApellidoPaterno", paterno},
                                         {"ApellidoMaterno", materno},
                                         {"PersonaMoral", personaMoral},
                                         {"ClaveNacion", "100"},
                                         {"ClaveSector", "1"},
                                         {"ClaveRiesgo", "100"}});
}

void CajaTest::formulario(int numero, const QString &nomCorto, const QString &medida, int veces,
                          const QString &impresora)
{
    // An empty printer name is stored as NULL, not as an empty text. This is an UPDATE: a form
    // number with no row stays without one.
    dm->dbLocal().exec(
        QStringLiteral("UPDATE tRecibos SET NomCorto = ?, Medida = ?, Veces = ?, Impresora = ? WHERE Numero = ?"),
        {nomCorto, medida, veces, impresora.isEmpty() ? QVariant() : QVariant(impresora), numero});
}

QByteArray CajaTest::puerto() const
{
    QFile f(archivoPuerto());
    // A file that cannot be opened reads as empty too.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace cajatest
