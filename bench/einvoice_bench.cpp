// Cost of sealing invoices: 1,000 vouchers built, validated and sealed in one run with the
// certificate read, the pair proved and the key decrypted once, against the bare cost of
// one RSA-2048 signature measured alongside; and the one-off cost of decrypting the key.

#include "einvoice/cadenaoriginal33.h"
#include "einvoice/openssl33.h"
#include "einvoice/quelvarlect33.h"
#include "einvoice/validadorcfdi33.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <ctime>

namespace {

QString Ruta(const char *relativa)
{
    return QDir(QStringLiteral(TAVRIN_TESTDATA "/sat")).filePath(QString::fromLatin1(relativa));
}

// Read once, as the generator reads it once from the settings.
const QString &Clave()
{
    static const QString clave = [] {
        QFile archivo(Ruta("csd/EKU9003173C9.password.txt"));
        return archivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(archivo.readAll()).trimmed() : QString();
    }();
    return clave;
}

// A typical voucher of the till: a currency purchase (exempt), its commission (IVA) and
// the foreign-currency complement.
bool FacturaSellada(int folio)
{
    // The caller's values, made once: making a local date-time reads the time zone again.
    static const QDateTime fecha(QDate(2024, 3, 5), QTime(18, 3, 22)), fechaRegistro(QDate(2010, 1, 2), QTime()),
        fechaOperaciones(QDate(2024, 3, 5), QTime());
    TQuelvarlect f;
    TDatosIni datos;
    datos.sRutaCer = Ruta("csd/EKU9003173C9.cer");
    datos.sRutaKey = Ruta("csd/EKU9003173C9.key");
    datos.sClavePriv = Clave();
    f.setDatosIni(datos);
    f.PonDatosComprobante("A", folio, fecha, fpEfectivo, "MXN", 1, tcIngreso, mpUnaSolaExhibicion, "06000");
    f.PonEmisor("EKU9003173C9", "ESCUELA KEMPER URGATE SA DE CV", {}, "123", fechaRegistro, fechaOperaciones, false);
    f.AgregaRegimenEmisor("601");
    f.PonReceptor("XAXX010101000", "PUBLICO EN GENERAL", {}, usPorDefinir, false);
    f.AgregaConcepto(cveCambioDivisas, "USD", 1500, cuUnidadDeServicio, "Servicio", "Compra de dólares americanos",
                     17.4567, 1, impIVA, tfExento, 0);
    f.AgregaConcepto(cveServFactura, "COM", 1, cuUnidadDeServicio, "Servicio", "Comisión", 25, 1, impIVA, tfTasa, 0.16);
    f.PonComplDivisas(dtoCompra);
    QString error, msj;
    return TValidadorCFDI().XmlValido(f.Xml(), feVer33, error, msj) && f.Sella(error, msj);
}

// Thread CPU time in microseconds: the machine may be busy with other work, which would
// weigh on whichever of the two measures it happened to fall.
double Microsegundos()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Each iteration builds, validates and seals one voucher and makes one bare signature of a
// cadena of the same size with the same key, so that both measures share the machine's
// state. The time shown is the voucher's; "firma" is the bare signature and "veces_firma"
// how many bare signatures one voucher costs.
void BM_FacturaSelladaFrenteAFirma(benchmark::State &estado)
{
    FacturaSellada(0); // the one decryption of the run happens here, outside the timing
    const int antes = TOpenSSL::DesencriptadosRealizados();
    TOpenSSL openssl;
    const TLlaveAbierta llave = openssl.AbrirLlavePrivada(Ruta("csd/EKU9003173C9.key"), Clave());
    const QByteArray cadena(420, 'x');
    double sello = 0, firma = 0;
    int folio = 1;
    for (auto _ : estado) {
        const double t0 = Microsegundos();
        benchmark::DoNotOptimize(TOpenSSL::Firma(llave.get(), cadena, tdSHA2));
        const double t1 = Microsegundos();
        const bool ok = FacturaSellada(folio++);
        const double t2 = Microsegundos();
        if (!ok) {
            estado.SkipWithError("no se pudo sellar la factura");
            break;
        }
        firma += t1 - t0;
        sello += t2 - t1;
        estado.SetIterationTime((t2 - t1) / 1e6);
    }
    const double n = double(estado.iterations());
    estado.counters["firma_us"] = firma / n;
    estado.counters["veces_firma"] = firma > 0 ? sello / firma : 0;
    estado.counters["desencriptados"] = TOpenSSL::DesencriptadosRealizados() - antes;
}
BENCHMARK(BM_FacturaSelladaFrenteAFirma)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DesencriptadoDeLaLlave(benchmark::State &estado)
{
    TOpenSSL openssl;
    for (auto _ : estado) {
        TOpenSSL::VaciaCacheLlaves();
        benchmark::DoNotOptimize(openssl.AbrirLlavePrivada(Ruta("csd/EKU9003173C9.key"), Clave()));
    }
}
BENCHMARK(BM_DesencriptadoDeLaLlave)->Iterations(100)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
