// The paid-orders export: the three layouts byte for byte, the list of one company's payments
// of one day, and the window through its command with its folder, day and refusals.

#include "ordenes_fixture.h"

#include "cash/campofecha.h"
#include "core/datamain.h"
#include "orders/exportaordenes.h"
#include "orders/exportords.h"
#include "platform/rutas.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

namespace {

using namespace ordenestest;
using efectivotest::kOperacion;
using ExportaOrdenes::Formato;

// Builds each order as a copy of the one before it and changes only what a layout has to tell
// apart. The third keeps the second's identification and type text and differs in claveId, so the
// digit in front of the identification in the Order Express lines (1, 2 and 3 for 101, 104 and
// 100) must come from claveId and not from tipoId.
QList<ExportaOrdenes::Orden> tresOrdenes()
{
    ExportaOrdenes::Orden a;
    a.codigo = QStringLiteral("A-1");
    a.fecha = QDate(2024, 3, 4);
    a.cantidad = 19.99;
    a.divisa = QStringLiteral("USD");
    a.fecPago = kOperacion;
    a.horaPago = QTime(9, 5, 7);
    a.idSecuencia = QStringLiteral("S1");
    a.idOrdenPago = QStringLiteral("OP1");
    a.beneficiario = QStringLiteral("JOSÉ MUÑOZ");
    // Twenty-three characters, and the type text below has twenty-one, so both pass Ria's limit of
    // twenty: the identification loses its last three digits and the type its final r. The Tavrin
    // and Order Express lines carry the identification whole.
    a.ident = QStringLiteral("IFE-0123456789012345678");
    a.claveId = QStringLiteral("101");
    a.tipoId = QStringLiteral("Credencial para Votar");
    ExportaOrdenes::Orden b = a;
    b.codigo = QStringLiteral("A-2");
    // An amount whose shortest form has one decimal shows the difference between layouts: 8.2 in
    // Tavrin, 8.20 in Ria and 820 cents in Order Express.
    b.cantidad = 8.20;
    b.claveId = QStringLiteral("104");
    b.ident = QStringLiteral("P123");
    b.tipoId = QStringLiteral("Pasaporte");
    ExportaOrdenes::Orden c = b;
    c.codigo = QStringLiteral("A-3");
    c.cantidad = 1250.5;
    c.claveId = QStringLiteral("100");
    return {a, b, c};
}

TEST(ExportaOrdenesTest, TheThreeLayoutsByteForByte)
{
    const ExportaOrdenes::Compania cia{QStringLiteral("ENVIOS RAPIDOS"), QStringLiteral("AG-77")};
    // One day after the payments, so the two dates cannot be confused: only the Order Express
    // trailer carries 20240306, while the order lines keep the payment's 20240305.
    const QDate hoy(2024, 3, 6);
    // The literal is split after \xed and \xf3 because a hexadecimal escape takes every
    // hexadecimal digit that follows it; joined, the a or the d of the next piece would become
    // part of the byte.
    const QByteArray tavrin =
        "\"Compa\xf1\xed"
        "a\",\"C\xf3"
        "digo o No.\",\"Fecha Recib.\",\"Cantidad\",\"Divisa\",\"Fecha Pago\",\"Hora "
        "Pago\",\"Beneficiario\",\"Ident.\",\"Tipo Id.\"\r\n"
        "\"ENVIOS RAPIDOS\",\"A-1\",\"04/03/2024\",\"19.99\",\"USD\",\"05/03/2024\",\"09:05:07\",\"JOS\xc9 MU\xd1OZ\","
        "\"IFE-0123456789012345678\",\"Credencial para Votar\"\r\n"
        "\"ENVIOS RAPIDOS\",\"A-2\",\"04/03/2024\",\"8.2\",\"USD\",\"05/03/2024\",\"09:05:07\",\"JOS\xc9 MU\xd1OZ\","
        "\"P123\",\"Pasaporte\"\r\n"
        "\"ENVIOS RAPIDOS\",\"A-3\",\"04/03/2024\",\"1250.5\",\"USD\",\"05/03/2024\",\"09:05:07\",\"JOS\xc9 MU\xd1OZ\","
        "\"P123\",\"Pasaporte\"\r\n";
    EXPECT_EQ(ExportaOrdenes::Contenido(Formato::Tavrin, cia, tresOrdenes(), hoy), tavrin);
    // Seven fields, the identification and its type cut to 20 characters.
    const QByteArray ria = "AG-77|S1|20240305|090507|19.99|IFE-0123456789012345|Credencial para Vota\r\n"
                           "AG-77|S1|20240305|090507|8.20|P123|Pasaporte\r\n"
                           "AG-77|S1|20240305|090507|1250.50|P123|Pasaporte\r\n";
    EXPECT_EQ(ExportaOrdenes::Contenido(Formato::Ria, cia, tresOrdenes(), hoy), ria);
    // Every amount to the cent: 19.99 is 1999 and 8.20 is 820, and the trailer adds them.
    const QByteArray oe = "D600000104000000000001999OP1            202403050905071IFE-0123456789012345678\r\n"
                          "D600000204000000000000820OP1            202403050905072P123\r\n"
                          "D600000304000000000125050OP1            202403050905073P123\r\n"
                          "T0000300000000012786920240306\r\n";
    EXPECT_EQ(ExportaOrdenes::Contenido(Formato::OrderExpress, cia, tresOrdenes(), hoy), oe);

    const QDate dia(2024, 3, 5);
    EXPECT_EQ(ExportaOrdenes::NombrePredeterminado(Formato::Tavrin, dia), u"ExpOrds20240305.csv");
    // Month and day come first here, then the two-digit year and a closing 1: 0305, 24, 1. Order
    // Express puts the year first after its 60, giving 240305.
    EXPECT_EQ(ExportaOrdenes::NombrePredeterminado(Formato::Ria, dia), u"P0305241.txt");
    EXPECT_EQ(ExportaOrdenes::NombrePredeterminado(Formato::OrderExpress, dia), u"60240305.MOV");
    // 0.29 * 100 is 28.999999999999996 in a double, so cutting the decimals would lose a cent; the
    // conversion has to round.
    EXPECT_EQ(ExportaOrdenes::Centesimos(0.29), 29);
}

class ExportOrdsTest : public OrdenesTest
{
protected:
    void SetUp() override
    {
        OrdenesTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it is
        // asked for here before anything uses dm.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The paid order the others start from. Each variant is a copy with one value changed, so
        // B-3, B-4 and B-6 each miss the list for a single reason.
        const QVariantMap pagada{{"Pagado", true},
                                 {"FecPago", kOperacion},
                                 {"HoraPago", QTime(10, 15)},
                                 {"IdOrdenPago", "OP-9"},
                                 {"IdSecuencia", "SEQ"}};
        // Stored before B-1 on purpose of the check below, which expects the codes sorted: a list
        // in order of insertion would give B-2 first.
        orden(QStringLiteral("B-2"), pagada);
        orden(QStringLiteral("B-1"), pagada);
        QVariantMap cancelada = pagada;
        cancelada.insert(QStringLiteral("Cancelado"), true);
        orden(QStringLiteral("B-3"), cancelada);
        QVariantMap otroDia = pagada;
        otroDia.insert(QStringLiteral("FecPago"), kOperacion.addDays(1));
        orden(QStringLiteral("B-4"), otroDia);
        orden(QStringLiteral("B-5"));
        QVariantMap otraCasa = pagada;
        otraCasa.insert(QStringLiteral("NumEmp"), 2);
        orden(QStringLiteral("B-6"), otraCasa);
        // With no folder remembered, the window has to work out its default one, which the test
        // below checks first.
        dm->Pref.TargetOrds.clear();
    }
    void enVentana(const std::function<void(TfrmExportOrds &)> &prueba)
    {
        conComando(
            QStringLiteral("mnuExportOrds"), [](QWidget *duenio) -> QWidget * { return new TfrmExportOrds(duenio); },
            [&](QWidget *w) {
                auto *e = qobject_cast<TfrmExportOrds *>(w);
                if (!e)
                    return false;
                e->preguntas = preguntas();
                e->documentos = carpeta.archivo(QStringLiteral("Documentos"));
                // A fixed day makes the date in the file's trailer predictable. The date field is
                // set as well, since it chooses which payments are listed and gives the default
                // name its day.
                e->hoy = [] { return kOperacion; };
                CampoFecha::Pon(e->edFecha, kOperacion);
                prueba(*e);
                return true;
            });
    }
};

TEST_F(ExportOrdsTest, TheListHoldsTheDaysPaymentsOfTheCompanyAndTheFileIsWrittenInItsFolder)
{
    // The list is asked for directly before the window is opened, so a wrong selection of orders
    // shows apart from a fault in the grid or the file.
    const QStringList codigos = [&] {
        QStringList c;
        for (const auto &o : ExportaOrdenes::Lista(*dm, 5, kOperacion))
            c << o.codigo;
        return c;
    }();
    EXPECT_EQ(codigos, (QStringList{QStringLiteral("B-1"), QStringLiteral("B-2")}))
        << "neither a cancelled payment, another day, an unpaid order nor another house company";

    const QString otra = carpeta.archivo(QStringLiteral("envios"));
    QDir().mkpath(otra);
    enVentana([&](TfrmExportOrds &w) {
        EXPECT_EQ(w.windowTitle(), u"Exportación de Información de Ordenes Pagadas");
        EXPECT_FALSE(w.btExportarClick());
        EXPECT_EQ(dialogos.mensajes().last(), u"Debe seleccionar una Compañía.");

        // The company is found by the number kept as the item's data, so neither its name nor its
        // place in the box matters.
        w.cbCompany->setCurrentIndex(w.cbCompany->findData(5));
        w.rbOrderExpress->setChecked(true);
        ASSERT_NE(w.grid->model(), nullptr);
        EXPECT_EQ(w.grid->model()->rowCount(), 2);
        // With no folder set, the old default's stand-in is taken and kept.
        EXPECT_EQ(QFileInfo(w.destino()).fileName(), u"60240305.MOV");
        EXPECT_EQ(QDir::cleanPath(QFileInfo(w.destino()).absolutePath()),
                  QDir::cleanPath(dm->RutaBaseDatos + QStringLiteral("/ArchTexto")));
        EXPECT_FALSE(dm->Pref.TargetOrds.isEmpty());

        // The program's folder, even reached through "..", is refused.
        dialogos.esperaArchivo(dm->RutaAplicacion + QStringLiteral("/sub/../orden.MOV"));
        w.btCarpetaClick();
        EXPECT_EQ(dialogos.mensajes().last(),
                  u"No es posible utilizar la carpeta del Tavrin,\rIntentelo en otro directorio.");
        dialogos.esperaArchivo(otra + QStringLiteral("/mio.MOV"));
        w.btCarpetaClick();
        EXPECT_EQ(w.destino(), otra + QStringLiteral("/mio.MOV"));

        // The answer is queued before the click because the question is put and answered inside
        // it. Declining makes the click return false, the same result as a refusal.
        dialogos.esperaConfirma(false, QStringLiteral("Se exportará la información de Ordenes Pagadas al archivo: "));
        EXPECT_FALSE(w.btExportarClick());
        dialogos.esperaConfirma(true, QStringLiteral("mio.MOV\r\r¿Desea realizar la Operación?"));
        EXPECT_TRUE(w.btExportarClick());
        EXPECT_EQ(dialogos.mensajes().last(), u"El Archivo se generó correctamente.");

        // Another day keeps the folder and takes that day's name; its list is empty.
        w.preguntas.calendario = [](const QDate &) { return std::optional<QDate>(QDate(2024, 3, 7)); };
        w.btFechaClick();
        EXPECT_EQ(w.destino(), otra + QStringLiteral("/60240307.MOV"));
        // The destination is already 60240307.MOV when this export is refused, so mio.MOV, read
        // after the window, still holds the first one.
        EXPECT_FALSE(w.btExportarClick());
        EXPECT_EQ(dialogos.mensajes().last(),
                  u"La lista no contiene Ordenes Pagadas,\rutilice otro criterio de selección.");
    });
    dialogos.verifica();
    QFile f(otra + QStringLiteral("/mio.MOV"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // B-1 and B-2 at 1500.00 each are 150000 cents apiece and 300000 in the trailer. Both lines
    // end their time with a 3, which shows that this digit is not the line's number.
    EXPECT_EQ(f.readAll(), QByteArray("D600000104000000000150000OP-9           202403051015003IFE-4455\r\n"
                                      "D600000204000000000150000OP-9           202403051015003IFE-4455\r\n"
                                      "T0000200000000030000020240305\r\n"));
    EXPECT_EQ(rutas::aLocal(dm->Pref.TargetOrds), otra);
}

} // namespace
