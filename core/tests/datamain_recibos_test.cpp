/*
 * Checks the data module's answers around receipts: whether an operation was already processed,
 * which port and printer a job gets, an amount in words, and what happens when a receipt cannot be
 * printed. A made-up printer source is laid over the database that DatosMain prepares, so results
 * do not depend on the printers of the machine. Operations go in through inserta, and messages
 * come out in the scripted dialogs or through the avisoControl hook. The source is set through a
 * static call and outlives a test, so TearDown has to clear it.
 */
#include "core/recibos.h"
#include "datamaintest.h"
#include "platform/impresoras.h"

using namespace dmtest;

namespace {

class Recibos : public DatosMain
{
protected:
    void SetUp() override
    {
        DatosMain::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp, so it has to
        // be asked about here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Two queues of the printing system: one of this machine, one of another.
        Impresoras::ponFuente({[] {
                                   return QStringList{"Caja", "Oficina"};
                               },
                               [] { return QStringLiteral("Caja"); },
                               [](const QString &n) -> std::optional<bool> {
                                   // True is a queue of another machine, whose port reads NET;
                                   // false is one of this machine, read as CUPS. No value means
                                   // the printer is unknown, and its port comes out empty.
                                   if (n == u"Caja" || n == u"Oficina")
                                       return n == u"Oficina";
                                   return std::nullopt;
                               }});
    }
    void TearDown() override
    {
        Impresoras::ponFuente({});
        DatosMain::TearDown();
    }
};

TEST_F(Recibos, ProcesadaEnCualquierEmpresaYAvisoSoloConTexto)
{
    Mov m;
    m.folio = 5;
    m.numEmp = 2; // folios are per type across companies
    // Being in tProces is what makes folio 5 processed; folio 6 goes only into tMovtos.
    inserta(m, QStringLiteral("tProces"), QDate(2024, 3, 5));
    m.folio = 6;
    m.numEmp = 1;
    inserta(m);

    // A text is passed, yet no dialog may appear, because the operation is not processed. The next
    // line repeats this for a folio that is processed under the other type.
    EXPECT_FALSE(m_dm->EstaProcesada(6, QStringLiteral("C"), QStringLiteral("No es posible cancelar la Compra")));
    EXPECT_FALSE(m_dm->EstaProcesada(5, QStringLiteral("V"), QStringLiteral("No es posible cancelar la Venta")));
    EXPECT_TRUE(m_dm->EstaProcesada(5, QStringLiteral("C"), QString()));
    EXPECT_TRUE(m_dialogos.textos().isEmpty());

    EXPECT_TRUE(m_dm->EstaProcesada(5, QStringLiteral("C"), QStringLiteral("No es posible cancelar la Compra")));
    EXPECT_EQ(m_dialogos.mensajes(), QStringList{"Aviso de Control Interno\rNo es posible cancelar la Compra\rporque "
                                                 "una parte ya fue procesada."});
    QStringList avisos;
    // Once this hook is set it receives the notice in place of the dialog, and without the "Aviso
    // de Control Interno" heading.
    m_dm->Presentacion.avisoControl = [&avisos](const QString &t) { avisos << t; };
    EXPECT_TRUE(m_dm->EstaProcesada(5, QStringLiteral("C"), QStringLiteral("No es posible re-imprimir")));
    EXPECT_EQ(avisos, QStringList{"No es posible re-imprimir\rporque una parte ya fue procesada."});
}

TEST_F(Recibos, PuertoDeUnaImpresora)
{
    struct Caso
    {
        const char *impresora;
        const char *actual; // the printer of the next job
        const char *puerto;
    };
    // A port written in the name wins: what follows " en " or " on " is taken as it is. Only a
    // name with neither is looked up among the queues, and an empty one stands for the job's
    // printer, then the system's.
    const Caso casos[] = {
        {"Epson en LPT1:", "", "LPT1:"},
        {"HP LaserJet on USB001", "", "USB001"},
        {"Piso on Norte en LPT2:", "", "LPT2:"}, // " en " is looked for first
        {"Caja", "", "CUPS"},
        {"Oficina", "", "NET"},
        {"Desconocida", "", ""},
        {"", "", "CUPS"},       // the system's default printer, a queue of this machine
        {"", "Oficina", "NET"}, // the job's printer
    };
    for (const Caso &c : casos) {
        m_dm->ImpresoraActual = QString::fromLatin1(c.actual);
        // Filled beforehand so that "Desconocida" proves the routine clears the port rather than
        // leaving the old text.
        QString puerto = QStringLiteral("sin tocar");
        m_dm->DamePuertoImpresora(QString::fromLatin1(c.impresora), puerto);
        EXPECT_EQ(puerto, QString::fromLatin1(c.puerto)) << c.impresora << " / " << c.actual;
    }
}

TEST_F(Recibos, LaImpresoraDeLosTrabajosNoCambiaLaDelSistema)
{
    // The " en NET" ending is cut off before the name is looked up and kept.
    EXPECT_TRUE(m_dm->PonImpresoraPredeterminada(QStringLiteral("Oficina en NET")));
    EXPECT_EQ(m_dm->ImpresoraActual, QStringLiteral("Oficina"));
    // A printer the system does not have leaves the job's printer as it was.
    EXPECT_FALSE(m_dm->PonImpresoraPredeterminada(QStringLiteral("Ticket en LPT1:")));
    EXPECT_EQ(m_dm->ImpresoraActual, QStringLiteral("Oficina"));
    // Restoring leaves the name empty, which stands for the system's default printer.
    m_dm->RestauraImpresoraPredeterminada();
    EXPECT_EQ(m_dm->ImpresoraActual, QString());
    EXPECT_EQ(Impresoras::predeterminada(), QStringLiteral("Caja"));
}

TEST_F(Recibos, CantidadEnLetraConLaMonedaNacional)
{
    m_dm->DivisaMN = QStringLiteral("Moneda Nacional");
    m_dm->DescCortaMN = QStringLiteral("Pesos");
    m_dm->SimboloMN = QStringLiteral("M.N.");
    EXPECT_EQ(m_dm->DameCantidadEnLetra(1750.5), QStringLiteral("MIL SETECIENTOS CINCUENTA PESOS 50/100 M.N."));
    // Without the short name the currency's full name takes its place, in capitals too.
    m_dm->DescCortaMN.clear();
    EXPECT_EQ(m_dm->DameCantidadEnLetra(21), QStringLiteral("VEINTIUN MONEDA NACIONAL 00/100 M.N."));
    EXPECT_EQ(m_dm->DameCantidadEnLetra(-1), QString());
}

TEST_F(Recibos, SinLaImpresionDeLaCajaNoSeDaPorImpreso)
{
    // The default Mov is folio 1 of type C, the operation asked for in the next line.
    inserta(Mov{});
    EXPECT_EQ(m_dm->ImprimeRecibo(1, QStringLiteral("C"), {}, true, true, true), 3);
    EXPECT_EQ(m_dialogos.mensajes(), QStringList{DataMain::TextoFallaImpresion(true)});
    EXPECT_TRUE(DataMain::TextoFallaImpresion(true).endsWith(QStringLiteral("\r\rDeberá re-imprimir la operación.")));
}

} // namespace
