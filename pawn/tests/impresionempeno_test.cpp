// The pawn ticket and the payment receipt through their layouts: rendered to PDF and read
// back (number, customer, amounts, the loan in words), the named values each gets, the pause
// before a document just saved, and the authorization a reprint asks for.

#include "boletas_fixture.h"

#include "pawn/impresionempeno.h"

#include "core/db/money.h"

namespace {

using ImpresionEmpeno::Boleta;
using ImpresionEmpeno::Recibo;

QVariant valor(const ImpresoraRecibos::Comprobante &c, const char *nombre)
{
    for (const auto &[n, v] : c.valores)
        if (n == QLatin1String(nombre))
            return v;
    return QStringLiteral("<sin valor>");
}

class ImpresionEmpenoTest : public boletastest::BoletasTest
{
protected:
    void SetUp() override
    {
        BoletasTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        numero = emite(1050);
        DataMain::instalaImpresionRecibos(&impresora);
    }
    void TearDown() override
    {
        DataMain::instalaImpresionRecibos(nullptr);
        BoletasTest::TearDown();
    }

    ImpresoraRecibos impresora;
    int numero = 0;
};

TEST_F(ImpresionEmpenoTest, LaBoletaYElReciboSeImprimenConSusDatos)
{
    copiaFormato(QStringLiteral("BOLET100.RPT"));
    copiaFormato(QStringLiteral("RPEMP102.RPT"));
    impresora.archivoPdf = carpeta.archivo(QStringLiteral("boleta.pdf"));
    ASSERT_TRUE(ImpresionEmpeno::ImprimeBoleta(*dm, numero, false)) << dialogos.textos().join(u'|').toStdString();
    contiene(textoPdf(impresora.archivoPdf).simplified(),
             {QStringLiteral("BOLETA DE EMPEÑO"), QStringLiteral("No. 1"), QStringLiteral("JOSÉ PEÑA NÚÑEZ"),
              QStringLiteral("ANILLO DE MOÑO"), QStringLiteral("CON PIEDRA"), QStringLiteral("$1,050.00"),
              QStringLiteral("MIL CINCUENTA 00/100"), hoy.addDays(-20).toString("dd/MM/yyyy")});

    // 20 days at 0.5 % a day on 1,050.00: 105.00 of interest, and 45.00 on the capital.
    const int pago = paga(numero, 150);
    ASSERT_GT(pago, 0);
    impresora.archivoPdf = carpeta.archivo(QStringLiteral("recibo.pdf"));
    ASSERT_TRUE(ImpresionEmpeno::ImprimeRecibo(*dm, pago, false, true));
    contiene(textoPdf(impresora.archivoPdf).simplified(),
             {QStringLiteral("PAGO DE EMPEÑO"), QStringLiteral("Empeño No. 1"), QStringLiteral("JOSÉ PEÑA NÚÑEZ"),
              QStringLiteral("$150.00"), QStringLiteral("105.00"), QStringLiteral("45.00"), QStringLiteral("$1,005.00"),
              QStringLiteral("CIENTO CINCUENTA 00/100"), QStringLiteral("12:30")});
}

TEST_F(ImpresionEmpenoTest, CadaDocumentoRecibeSusValoresYSuFormulario)
{
    dm->Pref.PlazoDM = 30;
    dm->Pref.DiasLiq = 3;
    dm->Pref.DescEmpe = 10;
    struct Caso
    {
        int tipo;
        QString vigencia;
        int descuento;
    };
    // The first month's promotion while it runs on the ticket's date; any other kind, a date
    // before the ticket or no date at all give none.
    const QString ayer = hoy.addDays(-1).toString(QStringLiteral("dd/MM/yyyy"));
    for (const Caso &c : {Caso{-1, ayer, 10}, Caso{-1, hoy.addDays(-21).toString("dd/MM/yyyy"), 0},
                          Caso{-1, QStringLiteral("31/02/2020"), 0}, Caso{2, ayer, 0}}) {
        dm->Pref.TipoBonifPromo = c.tipo;
        dm->Pref.FecVigProm = c.vigencia;
        const auto boleta = Boleta(*dm, numero, true);
        EXPECT_EQ(valor(boleta, "DescBonif").toInt(), c.descuento) << c.tipo << " " << c.vigencia.toStdString();
        EXPECT_EQ(boleta.numero, 9);
        EXPECT_EQ(boleta.porOmision, QStringLiteral("BOLET100.RPT"));
        EXPECT_TRUE(boleta.pausaInicial);
        EXPECT_EQ(valor(boleta, "ParamDiasMinPzo").toInt(), 30);
        EXPECT_EQ(valor(boleta, "DiasLiquida").toInt(), 3);
        EXPECT_EQ(valor(boleta, "Empresa").toString(), QString());
    }

    // Without a tax name the receipt takes the old pair, not the rate set.
    dm->Pref.IVA = 16;
    for (const QString &nombre : {QStringLiteral("IVA"), QString()}) {
        dm->Pref.NombIVA = nombre;
        const auto recibo = Recibo(*dm, 1, true, false);
        EXPECT_EQ(recibo.numero, 10);
        EXPECT_EQ(recibo.porOmision, QStringLiteral("RPEMP102.RPT"));
        EXPECT_EQ(valor(recibo, "NombIVA").toString(), nombre.isEmpty() ? QStringLiteral("I.V.A.") : nombre);
        EXPECT_EQ(valor(recibo, "ValIva").toDouble(), nombre.isEmpty() ? 15.0 : 16.0);
        EXPECT_TRUE(valor(recibo, "TieneMasPagos").toBool());
    }
}

TEST_F(ImpresionEmpenoTest, ConEmpenosArranqueNoSeImprimeNada)
{
    QStringList plantillas;
    impresora.ejecutaPlantilla = [&](const ImpresoraRecibos::Corrida &c, QString &) {
        plantillas << c.plantilla;
        return true;
    };
    dm->Pref.EmpenosArranque = 1;
    EXPECT_TRUE(ImpresionEmpeno::ImprimeBoleta(*dm, numero, true));
    EXPECT_TRUE(plantillas.isEmpty());
    dm->Pref.EmpenosArranque = 0;
    EXPECT_TRUE(ImpresionEmpeno::ImprimeBoleta(*dm, numero, false));
    EXPECT_EQ(plantillas, QStringList{"BOLET100.RPT"});
}

// A reprint by a cashier under AutorReImp 1 needs a supervisor; a responsible person, or the
// setting at 0, prints without asking.
TEST_F(ImpresionEmpenoTest, LaReimpresionDeUnCajeroPideUnAutorizador)
{
    const QString negativa = QStringLiteral("Solo las Personas con Nivel Responsable o Acceso Total\restán "
                                            "autorizadas a Re-Imprimir Empeños.");
    struct Caso
    {
        int autorReImp, nivel, autorizador; // -1: nobody authorized
        bool pregunta, imprime;
    };
    for (const Caso &c : {Caso{1, 2, 1, true, true}, Caso{1, 3, -1, true, false}, Caso{1, 2, 2, true, false},
                          Caso{1, 1, -1, false, true}, Caso{0, 2, -1, false, true}}) {
        dm->Pref.AutorReImp = c.autorReImp;
        dm->NivelEmpActual = c.nivel;
        Peticiones::Preguntas p;
        QStringList motivos;
        p.autoriza = [&](const QString &motivo, bool, int &nivel, QString &) {
            motivos << motivo;
            nivel = c.autorizador;
            return c.autorizador >= 0;
        };
        const int antes = dialogos.mensajes().size();
        EXPECT_EQ(ImpresionEmpeno::AutorizaReimpresion(*dm, p, QStringLiteral("Re-imprimir Empeño."), negativa),
                  c.imprime)
            << c.nivel << " " << c.autorizador;
        EXPECT_EQ(motivos, c.pregunta ? QStringList{"Re-imprimir Empeño."} : QStringList());
        EXPECT_EQ(dialogos.mensajes().mid(antes), c.imprime ? QStringList() : QStringList{negativa});
    }
}

} // namespace
