// The receipt of an operation as the registers and the reprint of a range call it: which form,
// which copies and pauses, what the template is given, and what happens when a copy fails.
// The template runs are recorded instead of printed, and the pauses run on a clock of the test.

#include "caja_fixture.h"

#include "common/inifile.h"
#include "platform/procesos.h"
#include "till/recibos.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace {

using cajatest::CajaTest;

const QString kFallaImpresion = QStringLiteral("Se presentó un problema al imprimir,\rverifique que la impresora "
                                               "sea la\rcorrecta (matriz de punto).");
const QString kReimprimir = QStringLiteral("\r\rDeberá re-imprimir la operación.");

class ImprimeReciboTest : public CajaTest
{
protected:
    void SetUp() override
    {
        CajaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        impresora.reloj = [this] { return relojMs; };
        // Each step of a pause lets a second go by; the steps of one pause count as one wait.
        impresora.alEsperar = [this] {
            relojMs += 1000;
            if (pasos.isEmpty() || pasos.last() != u"espera")
                pasos << QStringLiteral("espera");
        };
        impresora.ejecutaPlantilla = [this](const ImpresoraRecibos::Corrida &c, QString &error) {
            corridas << c;
            pasos << QStringLiteral("imprime");
            relojMs += 2000; // printing takes a while too
            if (corridas.size() == fallaEnCopia) {
                error = QStringLiteral("la impresora no responde");
                return false;
            }
            return true;
        };
        DataMain::instalaImpresionRecibos(&impresora);
        formulario(1, QStringLiteral("COMPR"), QStringLiteral("100"), 1);
        formulario(2, QStringLiteral("OTROS"), QStringLiteral("101"), 1);
        dm->Pref.PausaShowRpt = 0;
    }

    QVariant valor(const ImpresoraRecibos::Corrida &c, const QString &nombre) const
    {
        for (const auto &[n, v] : c.valores)
            if (n == nombre)
                return v;
        return QVariant(QStringLiteral("<sin valor>"));
    }

    ImpresoraRecibos impresora;
    qint64 relojMs = 0;
    QList<ImpresoraRecibos::Corrida> corridas;
    QStringList pasos;
    int fallaEnCopia = 0;
};

TEST_F(ImprimeReciboTest, UnaCompraUsaElFormularioUnoYLasDemasElDos)
{
    int folio = 1;
    for (const char *tipo : {"C", "V", "E", "I"})
        registra({{"Folio", folio++}, {"Tipo", tipo}});
    struct Caso
    {
        const char *tipo;
        int folio;
        const char *plantilla;
    };
    for (const Caso &c : {Caso{"C", 1, "COMPR100.RPT"}, Caso{"V", 2, "OTROS101.RPT"}, Caso{"E", 3, "OTROS101.RPT"},
                          Caso{"I", 4, "OTROS101.RPT"}}) {
        corridas.clear();
        EXPECT_EQ(dm->ImprimeRecibo(c.folio, QString::fromLatin1(c.tipo), {}, false, true, true), 1) << c.tipo;
        ASSERT_EQ(corridas.size(), 1) << c.tipo;
        EXPECT_EQ(corridas[0].plantilla, QString::fromLatin1(c.plantilla));
        EXPECT_EQ(corridas[0].datos.Folio, c.folio);
    }

    // Without a form of its kind: the half-letter receipt, one copy, the default printer.
    dm->dbLocal().exec(QStringLiteral("DELETE FROM tRecibos WHERE Numero = 2"));
    formulario(1, QStringLiteral("COMPR"), QStringLiteral("100"), 3);
    corridas.clear();
    EXPECT_EQ(dm->ImprimeRecibo(2, QStringLiteral("V"), {}, false, true, true), 1);
    ASSERT_EQ(corridas.size(), 1);
    EXPECT_EQ(corridas[0].plantilla, QStringLiteral("RECIB100.RPT"));
    EXPECT_EQ(corridas[0].impresora, QString());
    EXPECT_TRUE(dialogos.textos().isEmpty()) << dialogos.textos().join(u'|').toStdString();
}

TEST_F(ImprimeReciboTest, LaPlantillaRecibeLosValoresConNombreComoSon)
{
    registra({{"Folio", 9}, {"Hora", QTime(16, 5, 42)}, {"ImporteCaptura", 1750.5}});
    // A formula built as text would have broken on the apostrophe.
    dm->Pref.Leyenda = QStringLiteral("Gracias por su visita, ¡vuelva pronto! 'Casa Demo'");
    dm->Pref.NombRFC = QStringLiteral("RFC");
    dm->Pref.IncluirCajeroCV = 1;
    dm->Pref.SwDesglose = 1;
    ASSERT_EQ(dm->ImprimeRecibo(9, QStringLiteral("C"), {}, false, true, true), 1);
    ASSERT_EQ(corridas.size(), 1);
    const ImpresoraRecibos::Corrida &c = corridas[0];
    EXPECT_EQ(c.titulo, QStringLiteral("Recibo"));
    EXPECT_EQ(valor(c, "CantLetra"), QStringLiteral("MIL SETECIENTOS CINCUENTA PESOS 50/100 M.N."));
    EXPECT_EQ(valor(c, "Leyenda"), dm->Pref.Leyenda);
    EXPECT_EQ(valor(c, "txtRFC"), QStringLiteral("RFC"));
    EXPECT_EQ(valor(c, "IncCajero"), 1);
    EXPECT_EQ(valor(c, "ShowDesglose"), 1);
    EXPECT_EQ(valor(c, "HoraImp"), QStringLiteral("16:05"));

    dm->Pref.ShowHora = 0;
    corridas.clear();
    ASSERT_EQ(dm->ImprimeRecibo(9, QStringLiteral("C"), {}, false, true, true), 1);
    EXPECT_EQ(valor(corridas.value(0), "HoraImp"), QString());
}

TEST_F(ImprimeReciboTest, SinLaOperacionNoImprimeNada)
{
    registra({{"Folio", 3}, {"ClaveEmp", "CAJ2"}});
    const QString noEncontrado =
        QStringLiteral("No se encontró el Folio: 8,\rno es posible continuar con la Impresión.");
    EXPECT_EQ(dm->ImprimeRecibo(8, QStringLiteral("C"), {}, false, true, true), 0);
    EXPECT_EQ(dialogos.mensajes(), QStringList{noEncontrado});
    EXPECT_EQ(dm->ImprimeRecibo(8, QStringLiteral("C"), {}, false, true, false), 0);
    // The reprint of a cashier's folios: another cashier's operation is not his.
    EXPECT_EQ(dm->ImprimeRecibo(3, QStringLiteral("C"), QStringLiteral("CAJ1"), false, true, false), 0);
    // Nor is an operation of another company.
    dm->EmpresaActiva = 2;
    EXPECT_EQ(dm->ImprimeRecibo(3, QStringLiteral("C"), {}, false, true, false), 0);
    EXPECT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_TRUE(corridas.isEmpty());
}

// Copies of a new operation: the pause before the template, then each copy followed by the
// pause between copies (also the last one); pauses of 100 seconds or more end like any other.
TEST_F(ImprimeReciboTest, CadaCopiaEsperaLaPausaEntreCopias)
{
    registra({{"Folio", 5}});
    formulario(1, QStringLiteral("COMPR"), QStringLiteral("100"), 3);
    dm->Pref.PausaPrn = 150;
    dm->Pref.PausaShowRpt = 5;
    ASSERT_EQ(dm->ImprimeRecibo(5, QStringLiteral("C"), {}, true, true, true), 1);
    EXPECT_EQ(pasos, QStringList({"espera", "imprime", "espera", "imprime", "espera", "imprime", "espera"}));
    EXPECT_EQ(corridas.size(), 3);
    // Each pause lasts until more than PausaPrn seconds passed since its copy began.
    EXPECT_GT(relojMs, 5000 + 3 * 150000);
    EXPECT_LT(relojMs, 6000 + 3 * 151000 + 1);

    // A reprint has no pause before the template; one copy, no pause at all.
    pasos.clear();
    formulario(1, QStringLiteral("COMPR"), QStringLiteral("100"), 1);
    ASSERT_EQ(dm->ImprimeRecibo(5, QStringLiteral("C"), {}, false, true, true), 1);
    EXPECT_EQ(pasos, QStringList{"imprime"});
}

// A voucher waits PausaShowRpt before its first copy only when asked (a document just saved),
// then paces its copies like a receipt; a single copy is followed by PausaPrn when asked.
TEST_F(ImprimeReciboTest, UnComprobanteEsperaAntesDeLaPrimeraCopiaSoloSiSePide)
{
    formulario(9, QStringLiteral("BOLET"), QStringLiteral("100"), 2);
    dm->Pref.PausaPrn = 3;
    dm->Pref.PausaShowRpt = 5;
    ImpresoraRecibos::Comprobante c;
    c.numero = 9;
    c.titulo = QStringLiteral("Boleta");
    for (const bool conPausa : {true, false}) {
        pasos.clear();
        corridas.clear();
        relojMs = 0;
        c.pausaInicial = conPausa;
        ASSERT_TRUE(impresora.ImprimeComprobante(*dm, c));
        const QStringList copias{"imprime", "espera", "imprime", "espera"};
        EXPECT_EQ(pasos, conPausa ? QStringList{"espera"} + copias : copias) << conPausa;
        ASSERT_EQ(corridas.size(), 2);
        EXPECT_EQ(corridas[0].plantilla, QStringLiteral("BOLET100.RPT"));
        // More than PausaShowRpt seconds before the first copy, then more than PausaPrn after each.
        const qint64 minimo = (conPausa ? 5000 : 0) + 2 * 3000;
        EXPECT_GT(relojMs, minimo) << conPausa;
        EXPECT_LE(relojMs, minimo + (conPausa ? 3 : 2) * 1000) << conPausa;
    }
    // A single copy waits after it only when the voucher asks for it.
    formulario(9, QStringLiteral("BOLET"), QStringLiteral("100"), 1);
    c.pausaInicial = false;
    for (const bool trasUna : {false, true}) {
        pasos.clear();
        c.pausaTrasUnaCopia = trasUna;
        ASSERT_TRUE(impresora.ImprimeComprobante(*dm, c));
        EXPECT_EQ(pasos, trasUna ? QStringList({"imprime", "espera"}) : QStringList{"imprime"}) << trasUna;
    }
}

TEST_F(ImprimeReciboTest, UnaCopiaFallidaDetieneLasDemas)
{
    registra({{"Folio", 6}});
    formulario(1, QStringLiteral("COMPR"), QStringLiteral("100"), 3);
    struct Caso
    {
        bool nueva;
        QString mensaje;
    };
    for (const Caso &c : {Caso{true, kFallaImpresion + kReimprimir}, Caso{false, kFallaImpresion}}) {
        corridas.clear();
        fallaEnCopia = 2;
        const int antes = dialogos.mensajes().size();
        EXPECT_EQ(dm->ImprimeRecibo(6, QStringLiteral("C"), {}, c.nueva, true, true), 3);
        EXPECT_EQ(corridas.size(), 2);
        ASSERT_EQ(dialogos.mensajes().size(), antes + 1);
        EXPECT_EQ(dialogos.mensajes().last(), c.mensaje);
    }
}

// The reprint of a range of folios prints the rows it copied into the work table, processed
// ones too: the record comes from the table it was read from, with its own values.
TEST_F(ImprimeReciboTest, UnaFilaDeLaTablaDeTrabajoSeImprimeConSusValores)
{
    registra(
        {{"IdRenglon", 1}, {"Folio", 7}, {"Cantidad", 55.0}, {"ClaveEmp", "CAJ2"}, {"FechaProceso", QDate(2024, 3, 5)}},
        QStringLiteral("tTempMovtos"));
    registra({{"IdRenglon", 2}, {"Folio", 7}, {"Cantidad", 66.0}, {"ClaveEmp", "CAJ2"}}, QStringLiteral("tTempMovtos"));
    ASSERT_EQ(dm->ImprimeRecibo(7, QStringLiteral("C"), QStringLiteral("CAJ2"), false, false, false), 1);
    ASSERT_EQ(corridas.size(), 1);
    EXPECT_EQ(corridas[0].datos.Cantidad, 55.0);
    EXPECT_EQ(corridas[0].datos.Empresa, QStringLiteral("CASA DE CAMBIO DEMO"));
    EXPECT_EQ(corridas[0].datos.Ciudad, QStringLiteral("GUADALAJARA"));
    EXPECT_EQ(corridas[0].datos.Divisa, QStringLiteral("Dólar Americano"));
    // Not in tMovtos, so the live table knows nothing of it.
    EXPECT_EQ(dm->ImprimeRecibo(7, QStringLiteral("C"), {}, false, true, false), 0);
}

// The same through the real template: the page shows the work table's row, not an empty receipt.
TEST_F(ImprimeReciboTest, LaPlantillaImprimeLaFilaQueSeLeyo)
{
    copiaFormato(QStringLiteral("RECIB100.RPT"));
    cliente(QStringLiteral("00000123"), QStringLiteral("JUAN"), QStringLiteral("PEREZ"), QStringLiteral("LOPEZ"));
    registra({{"IdRenglon", 1},
              {"Folio", 4321},
              {"Cantidad", 55.0},
              {"ImporteCaptura", 962.5},
              {"ClaveCliente", "00000123"},
              {"FechaProceso", QDate(2024, 3, 5)}},
             QStringLiteral("tTempMovtos"));
    formulario(1, QStringLiteral("RECIB"), QStringLiteral("100"), 1);
    ImpresoraRecibos real;
    real.archivoPdf = carpeta.archivo(QStringLiteral("recibo.pdf"));
    DataMain::instalaImpresionRecibos(&real);
    ASSERT_EQ(dm->ImprimeRecibo(4321, QStringLiteral("C"), {}, false, false, false), 1)
        << dialogos.textos().join(u'|').toStdString();
    const QString texto = textoPdf(real.archivoPdf);
    for (const char *parte : {"4321", "JUAN PEREZ LOPEZ", "55.00", "$962.50", "NOVECIENTOS SESENTA Y DOS PESOS 50/100",
                              "GUADALAJARA, JALISCO, MEXICO"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(parte))) << parte << "\n" << texto.toStdString();
}

// A text receipt that cannot reach its port, or fails on the way, is a printing problem the
// cashier is told about: the till goes on, the operation stays saved.
TEST_F(ImprimeReciboTest, UnaFallaDelPuertoEsUnProblemaDeImpresion)
{
    cliente(QStringLiteral("00000500"), QStringLiteral("ZOË Ω"));
    registra({{"Folio", 10}});
    registra({{"Folio", 11}, {"ClaveCliente", "00000500"}});
    struct Caso
    {
        const char *impresora;
        int folio;
        const char *porque;
    };
    const Caso casos[] = {
        {"Ticket en LPT2:", 10, "a port without a device"},
        {"Ticket en LPT1:", 11, "a name Windows-1252 cannot hold"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.porque);
        formulario(1, QStringLiteral("TICKT"), QStringLiteral("102"), 2, QString::fromLatin1(c.impresora));
        const int antes = dialogos.mensajes().size();
        EXPECT_EQ(dm->ImprimeRecibo(c.folio, QStringLiteral("C"), {}, true, true, true), 3);
        ASSERT_EQ(dialogos.mensajes().size(), antes + 1);
        EXPECT_EQ(dialogos.mensajes().last(), kFallaImpresion + kReimprimir);
        EXPECT_TRUE(puerto().isEmpty());
    }
    // A device that does not take the bytes fails at the end of the copy.
    TIniFile(dm->RutaIni).WriteString(QStringLiteral("Puertos"), QStringLiteral("LPT3"), carpeta.path());
    formulario(1, QStringLiteral("TICKT"), QStringLiteral("102"), 2, QStringLiteral("Ticket en LPT3:"));
    EXPECT_EQ(dm->ImprimeRecibo(10, QStringLiteral("C"), {}, false, true, true), 3);
    EXPECT_EQ(dialogos.mensajes().last(), kFallaImpresion);
    EXPECT_TRUE(corridas.isEmpty());
}

// The cash drawer opens after each copy of a text receipt of a new operation, never on a
// reprint; a setting that is not one of the two utilities is never started.
TEST_F(ImprimeReciboTest, ElCajonSeAbreConCadaCopiaDeUnaOperacionNueva)
{
    // A stand-in of the drawer program that notes each start.
    const QString inicios = carpeta.archivo(QStringLiteral("inicios.txt"));
    const QString programas = carpeta.archivo(QStringLiteral("programas"));
    ASSERT_TRUE(QDir().mkpath(programas));
    for (const char *nombre : {"Dravemo", "sh"}) {
        QFile script(programas + QLatin1Char('/') + QString::fromLatin1(nombre));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho " + QByteArray(nombre) + " >> '" + inicios.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    Procesos::setCarpetaPrograma(programas);
    const auto lineas = [&inicios] {
        QFile f(inicios);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                           : QStringList();
    };
    const auto esperaInicios = [&](int n) {
        for (int i = 0; i < 100 && lineas().size() < n; ++i)
            QThread::msleep(50);
        return lineas();
    };

    registra({{"Folio", 12}});
    formulario(1, QStringLiteral("TICKT"), QStringLiteral("102"), 2, QStringLiteral("Ticket en LPT1:"));
    dm->Pref.OpenBoxPrg = QStringLiteral("Dravemo");
    dm->Pref.PausaPrn = 1;
    ASSERT_EQ(dm->ImprimeRecibo(12, QStringLiteral("C"), {}, true, true, true), 1);
    EXPECT_EQ(esperaInicios(2), QStringList({"Dravemo", "Dravemo"}));
    // Two copies, each followed by more than PausaPrn seconds.
    EXPECT_GT(relojMs, 2 * 1000);
    EXPECT_TRUE(puerto().endsWith(".\r\n"));

    ASSERT_EQ(dm->ImprimeRecibo(12, QStringLiteral("C"), {}, false, true, true), 1);
    dm->Pref.OpenBoxPrg = QStringLiteral("sh -c x");
    ASSERT_EQ(dm->ImprimeRecibo(12, QStringLiteral("C"), {}, true, true, true), 1);
    QThread::msleep(300);
    EXPECT_EQ(lineas(), QStringList({"Dravemo", "Dravemo"}));
    EXPECT_TRUE(dialogos.mensajes().isEmpty());

    for (const char *valido : {"Dravemo", "dravemo.exe", ".\\Dravemo.exe", "Palvera"})
        EXPECT_FALSE(ImpresoraRecibos::ProgramaCajon(QString::fromLatin1(valido)).isEmpty()) << valido;
    for (const char *otro : {"sh -c x", "Dravemo LPT1", "../Dravemo", "C:\\Windows\\cmd.exe", "DravemoX", ""})
        EXPECT_TRUE(ImpresoraRecibos::ProgramaCajon(QString::fromLatin1(otro)).isEmpty()) << otro;
}

} // namespace
