// The customer and file selection: the customer the dialog positions on in each mode, the
// proposed reception date, the checks of the date field and of "Aceptar", and what it hands
// back when accepted or cancelled.

#include "pawn/selcltar.h"
#include "shell/tests/catalogo_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class SelCltArTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Sundays off (the company's default marks) and one holiday.
        inserta(QStringLiteral("tEmpresa"), {{"NumEmp", 1}, {"Empresa", "CASA DE CAMBIO DEMO"}});
        inserta(QStringLiteral("tDiasNo"), {{"Fecha", kFeriado}, {"Descrpcion", "Natalicio de Benito Juárez"}});
        dm->EmpresaActiva = 1;
        cliente(1, QStringLiteral("10000000"), QStringLiteral("PG"), QStringLiteral("PUBLICO EN GENERAL"), {}, 0);
        cliente(1, QStringLiteral("00000123"), QStringLiteral("INE77"), QStringLiteral("JUAN"), QStringLiteral("PEREZ"),
                2);
        // The same key in another company is not this company's customer.
        cliente(2, QStringLiteral("00000456"), QStringLiteral("X"), QStringLiteral("ANA"), QStringLiteral("RUIZ"), 1);
        TfrmSelCltAr::buscaUsuario() = [this](QWidget *, const QString &texto) {
            buscados << texto;
            return encontrado;
        };
    }
    void TearDown() override
    {
        TfrmSelCltAr::buscaUsuario() = {};
        CatalogoTest::TearDown();
    }

    void cliente(int numEmp, const QString &clave, const QString &ident, const QString &nombre, const QString &paterno,
                 int numeroDivisa)
    {
        inserta(QStringLiteral("tCliente"), {{"NumEmp", numEmp},
                                             {"ClaveCliente", clave},
                                             {"Ident", ident},
                                             {"Nombre", nombre},
                                             {"ApellidoPaterno", paterno},
                                             {"ApellidoMaterno", "LOPEZ"},
                                             {"NumeroDivisa", numeroDivisa}});
    }
    // The dialog searched for `clave`.
    void busca(TfrmSelCltAr &w, const QString &clave)
    {
        encontrado = clave;
        w.edBusca->setText(QStringLiteral("texto"));
        w.btBuscarClick();
    }
    // A reception on `fecha` with JUAN PEREZ chosen.
    std::unique_ptr<TfrmSelCltAr> recepcion(const QDate &fecha)
    {
        auto w = std::make_unique<TfrmSelCltAr>();
        w->Prepara({}, TfrmSelCltAr::Recepcion, fecha);
        busca(*w, QStringLiteral("00000123"));
        return w;
    }

    const QDate kDomingo{2024, 3, 10};
    const QDate kFeriado{2024, 3, 18};
    QString encontrado;
    QStringList buscados;
};

// Mode 2 positions on the preselected general public and accepts it with its currency; a
// search chooses another customer, and a key of another company is not chosen.
TEST_F(SelCltArTest, SoloClienteMuestraAlPublicoPreseleccionado)
{
    TfrmSelCltAr w;
    w.Prepara(QStringLiteral("10000000"), TfrmSelCltAr::SoloCliente, {});
    EXPECT_EQ(w.windowTitle(), "Selección de Usuario para Comprobante");
    EXPECT_TRUE(w.filaFecha->isHidden());
    EXPECT_TRUE(w.filaArchivo->isHidden());
    EXPECT_EQ(w.lbUsuario->text(), "(PG) PUBLICO EN GENERAL  LOPEZ");
    w.btAceptarClick();
    EXPECT_TRUE(w.Aceptado());
    EXPECT_EQ(w.Clave(), "10000000");
    EXPECT_EQ(w.NumeroDivisa(), 0);
    EXPECT_EQ(w.Fecha(), QDate::currentDate());
    EXPECT_TRUE(dialogos.mensajes().isEmpty()) << dialogos.textos().join(u'|').toStdString();

    TfrmSelCltAr otro;
    otro.Prepara(QStringLiteral("10000000"), TfrmSelCltAr::SoloCliente, kFeriado);
    busca(otro, QStringLiteral("00000456"));
    EXPECT_EQ(otro.lbUsuario->text(), "(PG) PUBLICO EN GENERAL  LOPEZ");
    busca(otro, QStringLiteral("00000123"));
    EXPECT_EQ(otro.lbUsuario->text(), "(INE77) JUAN PEREZ LOPEZ");
    otro.btAceptarClick();
    EXPECT_EQ(otro.Clave(), "00000123");
    EXPECT_EQ(otro.NumeroDivisa(), 2);
    // Mode 2 checks no date: the voucher's day comes back as it was given.
    EXPECT_EQ(otro.Fecha(), kFeriado);
}

// Mode 0 empties a preselected key and never takes the general public, even when the search
// hands it back; without a customer "Aceptar" asks for one, and a search then chooses one.
TEST_F(SelCltArTest, RecepcionNuncaTomaAlPublico)
{
    TfrmSelCltAr w;
    w.Prepara(QStringLiteral("00000123"), TfrmSelCltAr::Recepcion, QDate(2024, 3, 6));
    EXPECT_EQ(w.windowTitle(), "Selección de Usuario y Archivo");
    EXPECT_FALSE(w.filaFecha->isHidden());
    EXPECT_EQ(w.lbUsuario->text(), "");
    // Enter searches only with text in the box.
    encontrado = QStringLiteral("10000000");
    QTest::keyClick(w.edBusca, Qt::Key_Return);
    EXPECT_TRUE(buscados.isEmpty());
    w.edBusca->setText(QStringLiteral("PUBLICO"));
    QTest::keyClick(w.edBusca, Qt::Key_Return);
    EXPECT_EQ(buscados, QStringList{"PUBLICO"});
    EXPECT_EQ(w.lbUsuario->text(), "");
    w.btAceptarClick();
    EXPECT_EQ(dialogos.mensajes(), QStringList{"Debe seleccionar un Usuario."});
    EXPECT_FALSE(w.Aceptado());
    busca(w, QStringLiteral("00000123"));
    EXPECT_EQ(w.lbUsuario->text(), "(INE77) JUAN PEREZ LOPEZ");
}

// A preselected key that does not exist leaves the dialog without a customer.
TEST_F(SelCltArTest, ClaveInexistenteDejaSinCliente)
{
    TfrmSelCltAr w;
    w.Prepara(QStringLiteral("99999999"), TfrmSelCltAr::SoloCliente, {});
    EXPECT_EQ(w.Clave(), "");
    EXPECT_EQ(w.lbUsuario->text(), "");
    w.btAceptarClick();
    EXPECT_EQ(dialogos.mensajes(), QStringList{"Debe seleccionar un Usuario."});
    EXPECT_FALSE(w.Aceptado());
}

// The reception's proposed date: the given one, or the next working day after a Sunday or a
// holiday.
TEST_F(SelCltArTest, RecepcionProponeElSiguienteDiaLaboral)
{
    const struct
    {
        QDate propuesta;
        QString campo;
    } casos[] = {{QDate(2024, 3, 6), "06/03/2024"}, {kDomingo, "11/03/2024"}, {kFeriado, "19/03/2024"}};
    for (const auto &c : casos) {
        TfrmSelCltAr w;
        w.Prepara({}, TfrmSelCltAr::Recepcion, c.propuesta);
        EXPECT_EQ(w.edFecha->text(), c.campo) << c.propuesta.toString().toStdString();
    }
    EXPECT_TRUE(dialogos.mensajes().isEmpty());
}

// Leaving the date field: an empty or impossible date is refused; a non-working day is told
// and replaced by the next working day.
TEST_F(SelCltArTest, SalidaDelCampoFecha)
{
    const struct
    {
        QString escrito;
        bool acepta;
        QString mensaje;
        QString queda;
    } casos[] = {
        {"", false, "Debe escribir una Fecha.", "//"},
        {"31/02/2024", false, "Debe escribir una Fecha correcta.", "31/02/2024"},
        {"10/03/2024", true,
         "La fecha seleccionada es un día no laborable,\r\rDomingo\r\rLa fecha sugerida es el siguiente día "
         "disponible.",
         "11/03/2024"},
        {"18/03/2024", true,
         "La fecha seleccionada es un día no laborable,\r\rNatalicio de Benito Juárez\r\rLa fecha sugerida es el "
         "siguiente día disponible.",
         "19/03/2024"},
        {"07/03/2024", true, "", "07/03/2024"},
    };
    TfrmSelCltAr w;
    w.Prepara({}, TfrmSelCltAr::Recepcion, QDate(2024, 3, 6));
    for (const auto &c : casos) {
        const qsizetype antes = dialogos.mensajes().size();
        w.edFecha->setText(c.escrito);
        EXPECT_EQ(w.edFechaExit(), c.acepta) << c.escrito.toStdString();
        const QStringList nuevos = dialogos.mensajes().mid(antes);
        EXPECT_EQ(nuevos, c.mensaje.isEmpty() ? QStringList() : QStringList{c.mensaje}) << c.escrito.toStdString();
        EXPECT_EQ(w.edFecha->text(), c.queda);
    }
}

// "Aceptar" of a reception refuses a date before the start of operations, on a non-working day
// or on a closed day, then asks for the file; with a good date and a file it hands back the
// customer, its currency, the date and the file.
TEST_F(SelCltArTest, RecepcionRechazaFechasYPideArchivo)
{
    dm->FechaIniOps = QDate(2024, 3, 1);
    dm->FechaUltCierre = QDate(2024, 3, 5);
    const struct
    {
        QString escrito;
        QString mensaje;
    } casos[] = {
        {"29/02/2024", "No es posible registrar información con Fecha\ranterior al Día de Inicio de Operaciones "
                       "(01/03/2024)."},
        {"10/03/2024", "La fecha capturada es un día no laborable,\r\rDomingo"},
        {"18/03/2024", "La fecha capturada es un día no laborable,\r\rNatalicio de Benito Juárez"},
        {"04/03/2024", "No es posible registrar Información en un día ya cerrado."},
        {"05/03/2024", "No es posible registrar Información en un día ya cerrado."},
        {"06/03/2024", "Debe seleccionar un Archivo de Importación."},
    };
    auto w = recepcion(QDate(2024, 3, 6));
    for (const auto &c : casos) {
        w->edFecha->setText(c.escrito);
        w->btAceptarClick();
        ASSERT_FALSE(dialogos.mensajes().isEmpty()) << c.escrito.toStdString();
        EXPECT_EQ(dialogos.mensajes().last(), c.mensaje) << c.escrito.toStdString();
        EXPECT_FALSE(w->Aceptado());
    }

    const QString archivo = carpeta.archivo(QStringLiteral("articulos.csv"));
    dialogos.esperaArchivo(archivo, QStringLiteral("Seleccionar Archivo a Importar"));
    w->btArchivoClick();
    EXPECT_EQ(dialogos.registros().last().texto, "Separado por Comas|*.csv");
    EXPECT_EQ(w->pnArchivo->text(), archivo);
    w->btAceptarClick();
    EXPECT_TRUE(w->Aceptado());
    EXPECT_EQ(w->Clave(), "00000123");
    EXPECT_EQ(w->NumeroDivisa(), 2);
    EXPECT_EQ(w->Fecha(), QDate(2024, 3, 6));
    EXPECT_EQ(w->Archivo(), archivo);
}

// Shown modally: accepted, the results come back; cancelled (also by Escape), an empty key and
// file and currency 7. Either way the dialog frees itself.
TEST_F(SelCltArTest, SeleccionaUsuarioAceptadoOCancelado)
{
    for (const bool acepta : {true, false}) {
        QPointer<TfrmSelCltAr> w = new TfrmSelCltAr;
        QTimer::singleShot(0, w, [w, acepta] {
            if (acepta)
                w->btAceptar->click();
            else
                QTest::keyClick(w, Qt::Key_Escape);
        });
        QString clave = QStringLiteral("00000123"), archivo = QStringLiteral("x");
        int numeroDivisa = -1;
        QDate fecha;
        EXPECT_EQ(w->SeleccionaUsuario(clave, archivo, TfrmSelCltAr::SoloCliente, numeroDivisa, fecha), acepta);
        EXPECT_EQ(clave, acepta ? "00000123" : "");
        EXPECT_EQ(archivo, "");
        EXPECT_EQ(numeroDivisa, acepta ? 2 : 7);
        EXPECT_EQ(fecha, QDate::currentDate());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
    }
}

} // namespace
