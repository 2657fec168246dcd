// The sale stock's windows driven headless: the pass of a ticket and its cancellation, a
// remate from a new document to its apply (its price typed in the line's cell, its date from
// the calendar, its person changed), and a consignor's payment with its date dialog.

#include "pawn/artsremate.h"
#include "pawn/pagoarts.h"
#include "pawn/paseremate.h"
#include "pawn/remempe.h"
#include "pawn/selcltar.h"
#include "pawn/tests/existencia_fixture.h"
#include "pawn/vtaarts.h"

#include "common/codec1252.h"
#include "core/db/datasetmodel.h"
#include "pawn/ventaarts.h"
#include "shell/capfecha.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

using existenciatest::kConsignatario;

// Fixture for the window tests: it lets work dated today be recorded and puts articles in stock,
// either free or already sold.
class VentanasExistenciaTest : public existenciatest::ExistenciaTest
{
protected:
    void SetUp() override
    {
        ExistenciaTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here before dm is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The windows date their work today.
        dm->FechaUltCierre = QDate::currentDate().addDays(-60);
        // Tests start with level 0; the one about changing the person checks that a login replaces
        // it.
        dm->NivelEmpActual = 0;
    }
    // The price is the cost plus 100, so a remate at the article's own price leaves a margin of
    // 100. With vendido set both flags go on, the state of an article sold and awaiting its
    // payment.
    void articulo(const QString &codigo, double costo, bool vendido)
    {
        ExistenciaTest::articulo(
            codigo, costo,
            {{"Precio", costo + 100}, {"FechaReg", QDate::currentDate()}, {"PendVta", vendido}, {"Vendido", vendido}});
    }
};

// Passes a pledge ticket to the sale stock from the window and then undoes it, comparing the
// stored status with what the list shows.
TEST_F(VentanasExistenciaTest, PasaUnEmpenoYCancelaElPase)
{
    const int n = boletaParaRemate();
    TfrmRemEmpe ventana;
    ASSERT_EQ(ventana.modeloEmpenos()->rowCount(), 1);
    EXPECT_EQ(ventana.NumeroActual(), n);
    EXPECT_EQ(ventana.modeloPartidas()->rowCount(), 2);
    // The answer is set up before the click, because the question is asked and answered while
    // click() is still running.
    dialogos.esperaConfirma(true, QStringLiteral("Se realizará el Pase a Remate del Empeño No.: %1").arg(n));
    ventana.btRemate->click();
    // The status goes from 5 to 6 with the pass and back to 5 with its cancellation.
    EXPECT_EQ(PaseRemate::Lee(*dm, n)->status, 6);
    EXPECT_TRUE(dialogos.mensajes().contains(QStringLiteral("El Empeño se Pasó a Remate correctamente.")))
        << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(ventana.modeloEmpenos()->index(0, 6).data().toString(), QStringLiteral("Rematado"));

    dialogos.esperaConfirma(true, QStringLiteral("¿Está seguro de querer CANCELAR"));
    ventana.btCancelar->click();
    EXPECT_EQ(PaseRemate::Lee(*dm, n)->status, 5);
    // Cancelling the pass takes the articles out of the stock again, so tRemates ends empty.
    EXPECT_EQ(cuenta(QStringLiteral("tRemates")), 0);
    dialogos.verifica();
}

// Drives the whole path by its buttons: new document, article, price, apply, and the refusal of a
// further document.
TEST_F(VentanasExistenciaTest, UnRemateDesdeElDocumentoNuevoHastaAplicarlo)
{
    articulo(QStringLiteral("A1"), 500, false);
    TfrmVtaArts ventana;
    ventana.btNuevo->click();
    ASSERT_GT(ventana.FolioActual(), 0);
    EXPECT_EQ(ventana.pnStatus->text(), QStringLiteral("PENDIENTE"));
    ventana.edArticulo->setText(QStringLiteral("A1"));
    ventana.btSelArticulo->click();
    ASSERT_EQ(ventana.modeloLineas()->rowCount(), 1);
    // The line is made current before the price is typed in the field beside the grid and stored.
    ventana.grdLineas->selectRow(0);
    ventana.edPrecio->setText(QStringLiteral("700"));
    ventana.btGrabaArticulo->click();
    EXPECT_EQ(ventana.lbTotImporte->text(), QStringLiteral("$700.00"));
    ventana.btActualiza->click();
    EXPECT_TRUE(dialogos.mensajes().contains(QStringLiteral("El Remate se generó correctamente.")))
        << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(ventana.pnStatus->text(), QStringLiteral("APLICADO"));
    // At 700 over a cost of 500 there is a margin, so a commission joins the income and the exit.
    // At cost there would be two movements.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 3);
    // The last document is not printed: no new one.
    ventana.btNuevo->click();
    EXPECT_TRUE(dialogos.mensajes().last().startsWith(u"No es posible agregar un Remate o Remisión nuevo"));
}

// A remate's line with article `codigo` of cost 500, on a new document of `ventana`.
void documentoConLinea(TfrmVtaArts &ventana, const QString &codigo)
{
    ventana.btNuevo->click();
    ventana.edArticulo->setText(codigo);
    ventana.btSelArticulo->click();
    // ASSERT returns from this helper only, so the calling test goes on after a failure here.
    ASSERT_EQ(ventana.modeloLineas()->rowCount(), 1);
}

// Reads the price stored on the line, not the one shown. It gives -1 when the article is on no
// line, a value no price in these tests can be mistaken for.
double precioGuardado(TdmMain &dm, const QString &codigo)
{
    double precio = -1;
    dm.dbMain().forEach(QStringLiteral("SELECT Precio FROM tPartsVtaArts WHERE Codigo = ?"), {codigo},
                        [&](const QSqlQuery &q) { precio = q.value(0).toDouble(); });
    return precio;
}

// Checks that a price typed in the grid goes through the same rule as one typed in the field, and
// that the cell opens for typing only on a pending remate.
TEST_F(VentanasExistenciaTest, ElPrecioEscritoEnLaCeldaPasaPorLaReglaDelPrecio)
{
    articulo(QStringLiteral("A1"), 500, false);
    TfrmVtaArts ventana;
    ventana.show();
    documentoConLinea(ventana, QStringLiteral("A1"));
    const QModelIndex celda = ventana.grdLineas->model()->index(0, 4);
    ASSERT_TRUE(ventana.grdLineas->model()->flags(celda) & Qt::ItemIsEditable);
    EXPECT_EQ(ventana.grdLineas->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Precio"));
    // Types a text in the price cell as a person would: opens its editor, fills it and presses
    // Return. A failed ASSERT leaves the lambda only, not the test.
    const auto teclea = [&](const QString &texto) {
        // The index is asked for again on every call, because an index kept from before may no
        // longer be valid once a stored price has refreshed the lines.
        const QModelIndex indice = ventana.grdLineas->model()->index(0, 4);
        ventana.grdLineas->setCurrentIndex(indice);
        ventana.grdLineas->edit(indice);
        auto *editor = qobject_cast<QLineEdit *>(ventana.grdLineas->indexWidget(indice));
        ASSERT_NE(editor, nullptr);
        editor->setText(texto);
        // Return is what makes the editor give up its text; setText alone would leave the cell
        // unchanged.
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor hands its text in on the next turn of the events, the price goes on the one after.
        for (int vuelta = 0; vuelta < 3; ++vuelta)
            QCoreApplication::processEvents();
    };
    teclea(QStringLiteral("700"));
    EXPECT_EQ(precioGuardado(*dm, QStringLiteral("A1")), 700);
    EXPECT_EQ(ventana.lbTotImporte->text(), QStringLiteral("$700.00"));
    // The edit value is compared as well as the stored one, to show that the grid was refreshed
    // after the write.
    EXPECT_EQ(ventana.grdLineas->model()->index(0, 4).data(Qt::EditRole).toDouble(), 700);
    // Below the cost: refused, the stored price stays.
    teclea(QStringLiteral("400"));
    // 400 is below the cost of 500, so the rule refuses it; the line and the total must both
    // remain at 700.
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("El Precio debe ser mayor o igual al Costo"));
    EXPECT_EQ(precioGuardado(*dm, QStringLiteral("A1")), 700);
    EXPECT_EQ(ventana.lbTotImporte->text(), QStringLiteral("$700.00"));
    // Not a number: nothing is written.
    teclea(QStringLiteral("7x"));
    EXPECT_EQ(precioGuardado(*dm, QStringLiteral("A1")), 700);

    // A remission's prices are information only; an applied remate's are fixed.
    ventana.rbRemision->click();
    // Changing the type closes the price cell and renames its column at once, without reopening
    // the window.
    EXPECT_FALSE(ventana.grdLineas->model()->flags(ventana.grdLineas->model()->index(0, 4)) & Qt::ItemIsEditable);
    EXPECT_EQ(ventana.grdLineas->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Info. Precio"));
    // The document goes back to a remate so that the last check is about the apply closing the
    // cell, not the type.
    ventana.rbRemate->click();
    ventana.btActualiza->click();
    ASSERT_EQ(ventana.pnStatus->text(), QStringLiteral("APLICADO"));
    EXPECT_FALSE(ventana.grdLineas->model()->flags(ventana.grdLineas->model()->index(0, 4)) & Qt::ItemIsEditable);
}

// Checks that the date chosen in the calendar is stored in the document and carried to the
// movements of its apply.
TEST_F(VentanasExistenciaTest, LaFechaDelCalendarioEsLaDelDocumentoYDeSusMovimientos)
{
    articulo(QStringLiteral("A1"), 500, false);
    // A working day after the last close, other than today.
    QDate elegida = QDate::currentDate().addDays(-3), anterior, siguiente;
    QString descripcion;
    while (dm->ChecaDiaNoLaboral(nullptr, anterior, elegida, siguiente, descripcion))
        elegida = elegida.addDays(-1);
    TfrmVtaArts ventana;
    documentoConLinea(ventana, QStringLiteral("A1"));
    const int folio = ventana.FolioActual();
    QList<QDate> propuestas;
    std::optional<QDate> respuesta;
    // Replaces the window's calendar, so no dialog opens, and records the date each call proposes.
    ventana.preguntas.calendario = [&](const QDate &inicial) {
        propuestas << inicial;
        return respuesta;
    };
    // Closed without a choice: nothing changes.
    ventana.btFecha->click();
    EXPECT_EQ(VentaArts::Lee(*dm, folio)->fecha, QDate::currentDate());
    respuesta = elegida;
    ventana.btFecha->click();
    // Both calls propose today: the first one changed nothing, so the second still starts from the
    // document's original date.
    EXPECT_EQ(propuestas, (QList<QDate>{QDate::currentDate(), QDate::currentDate()}));
    EXPECT_EQ(VentaArts::Lee(*dm, folio)->fecha, elegida);
    EXPECT_EQ(ventana.edFecha->text(), elegida.toString(QStringLiteral("dd/MM/yyyy")));
    ventana.btActualiza->click();
    ASSERT_EQ(ventana.pnStatus->text(), QStringLiteral("APLICADO")) << dialogos.textos().join(u'|').toStdString();
    // The cost, the stock's exit and the margin of the price the article came with.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("Fecha = ?"), {elegida}), 3);
}

// Changes the person at work through the window and checks that documents and movements carry the
// new one, and that a change is refused while a cell is open.
TEST_F(VentanasExistenciaTest, LaPersonaQueEntraEsLaQueQuedaRegistrada)
{
    articulo(QStringLiteral("A1"), 500, false);
    dm->NombreComputadora = QStringLiteral("CAJA1");
    TfrmVtaArts ventana;
    ventana.show();
    bool entra = true;
    // Replaces the login dialog: it fills in the person and answers with entra, so the test
    // decides whether the login succeeds.
    ventana.preguntas.acceso = [&](QString &clave, int &nivel, QString &nombre) {
        clave = QStringLiteral("MARIA"), nivel = 2, nombre = QStringLiteral("MARIA LOPEZ");
        return entra;
    };
    ventana.btCambUsuario->click();
    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("MARIA"));
    EXPECT_EQ(dm->NivelEmpActual, 2);
    documentoConLinea(ventana, QStringLiteral("A1"));
    const int folio = ventana.FolioActual();
    // The document takes the person at work when it is created, so the change has to come before
    // the new document.
    EXPECT_EQ(VentaArts::Lee(*dm, folio)->claveEmp, QStringLiteral("MARIA"));
    // A cashier still prices and applies a remate.
    EXPECT_TRUE(ventana.btActualiza->isEnabled());

    // Refused while a price is being typed in its cell.
    const QModelIndex celda = ventana.grdLineas->model()->index(0, 4);
    ventana.grdLineas->setCurrentIndex(celda);
    ventana.grdLineas->edit(celda);
    // The refusal below depends on an editor really being open in the cell, so that is made sure
    // of first.
    ASSERT_NE(ventana.grdLineas->indexWidget(celda), nullptr);
    entra = false;
    ventana.btCambUsuario->click();
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("Debe grabar la Operación actual para poder cambiar de Persona."));
    // Escape drops the text and closes the editor; the check after it proves the cell is closed,
    // so the next click reaches the login.
    QTest::keyClick(ventana.grdLineas->indexWidget(celda), Qt::Key_Escape);
    ASSERT_EQ(ventana.grdLineas->indexWidget(celda), nullptr);

    // A failed login keeps the person before.
    ventana.btCambUsuario->click();
    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("MARIA"));
    ventana.btActualiza->click();
    ASSERT_EQ(ventana.pnStatus->text(), QStringLiteral("APLICADO")) << dialogos.textos().join(u'|').toStdString();
    // The movements are written under the person who remained after the failed login: income, exit
    // and commission.
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos"), QStringLiteral("ClaveEmp = 'MARIA'")), 3);
}

// Pays a consignor for two sold articles and checks that they are marked as paid and leave both
// lists.
TEST_F(VentanasExistenciaTest, PagaLosArticulosSeleccionadosDelConsignatario)
{
    // Sold articles are used because free ones would not be waiting for payment.
    articulo(QStringLiteral("R1"), 100, true);
    articulo(QStringLiteral("R2"), 250.50, true);
    TfrmPagoArts ventana;
    ASSERT_EQ(ventana.Usuario(), kConsignatario);
    EXPECT_EQ(ventana.modeloPendientes()->rowCount(), 2);
    ventana.btAgregarTodos->click();
    EXPECT_EQ(ventana.modeloSeleccion()->rowCount(), 2);
    // The total is made of the costs, 100 and 250.50. The prices are 100 higher each and would
    // give 550.50.
    EXPECT_EQ(ventana.lbTotal->text(), QStringLiteral("$350.50"));
    // Queued before the click because the date dialog blocks it: the timer fires inside the
    // dialog's own event loop, finds it as the active modal window and accepts its date.
    QTimer::singleShot(0, [] {
        if (auto *fecha = qobject_cast<TfrmCapFecha *>(QApplication::activeModalWidget()))
            fecha->btAceptar->click();
    });
    dialogos.esperaConfirma(true, QStringLiteral("Se generará el Pago por: $350.50\ral Usuario: ROSA"));
    ventana.btPagar->click();
    EXPECT_TRUE(dialogos.mensajes().contains(QStringLiteral("Se generó correctamente el Pago a: ROSA")))
        << dialogos.textos().join(u'|').toStdString();
    // Both articles carry the paid flag now, the flag that keeps a sale document holding them from
    // being cancelled.
    EXPECT_EQ(cuenta(QStringLiteral("tRemates"), QStringLiteral("Pagado = 1")), 2);
    EXPECT_EQ(ventana.modeloPendientes()->rowCount(), 0);
    EXPECT_EQ(ventana.modeloSeleccion()->rowCount(), 0);
}

// Receives a consignor's file through the dialog that asks for the person and the file, then
// checks the stock, the movements, the account entry and the search.
TEST_F(VentanasExistenciaTest, RecibeElArchivoDelConsignatarioElegidoEnSuDialogo)
{
    const QString archivo = carpeta.archivo(QStringLiteral("articulos.csv"));
    // Written in code page 1252, with an accented header and an Ñ in a description, so the reading
    // has to decode it. The third line repeats the code R2.
    codec1252::escribeArchivoBytes(
        archivo, codec1252::codifica(QStringLiteral(
                     "No. Empresa,Código,No. Emp. Orig.,No. Empeño,No. Partida,Clave. Prod.,Clave. Grupo,Fecha "
                     "Reg.,Artículo,Descripción,Peso/Valor,Peso Total,Costo,Precio,Descuento,No. Emp. Recep.,"
                     "Intereses No Cobrados\r\n"
                     "2,R1,2,5,1,9,,,ANILLO,PIÑA,1,1,100,150,,,0\r\n"
                     "2,R2,2,5,2,9,,,ANILLO,,1,1,200,250,,,0\r\n"
                     "2,R2,2,5,3,9,,,ANILLO,,1,1,200,250,,,0\r\n")));
    // Replaces the customer search with a fixed answer. The hook is reached through the class and
    // not through one dialog, so it outlives this test unless it is cleared.
    TfrmSelCltAr::buscaUsuario() = [](QWidget *, const QString &) { return kConsignatario; };
    TfrmArtsRemate ventana;
    // Queued before the click, since the dialog is modal and this code has to run while it is
    // open. Its steps follow the dialog's order: person, file, accept.
    QTimer::singleShot(0, [this, archivo] {
        auto *dialogo = qobject_cast<TfrmSelCltAr *>(QApplication::activeModalWidget());
        ASSERT_NE(dialogo, nullptr);
        dialogo->edBusca->setText(QStringLiteral("ROSA"));
        dialogo->btBuscarClick();
        // The file must be waiting before btArchivoClick asks for it.
        dialogos.esperaArchivo(archivo);
        dialogo->btArchivoClick();
        dialogo->btAceptar->click();
    });
    ventana.btRecepcion->click();
    // Clears the hook so that later tests get the normal search.
    TfrmSelCltAr::buscaUsuario() = {};
    EXPECT_TRUE(dialogos.mensajes().contains(QStringLiteral("Archivo procesado correctamente.\rSe agregaron: 2 "
                                                            "Artículos.\r1 Artículo no fué agregado por estar "
                                                            "Duplicado.")))
        << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(ventana.modelo()->rowCount(), 2);
    // 300 is the cost of R1 and R2, 100 and 200. Had the repeated line been counted, it would be
    // 500.
    EXPECT_EQ(
        cuenta(QStringLiteral("tMovtos"), QStringLiteral("Cantidad = 300 AND ClaveCliente = ?"), {kConsignatario}), 2);
    EXPECT_EQ(
        cuenta(QStringLiteral("tIngEgrCltes"),
               QStringLiteral("Tipo = 'I' AND Cantidad = 300 AND Concepto = 'Recepción de Artículos por Pagar.'")),
        1);
    // The search ignores case and also finds part of a description: "r2" finds R2 and "piñ" finds
    // PIÑA, the Ñ included.
    EXPECT_TRUE(ventana.Busca(QStringLiteral("r2")));
    EXPECT_TRUE(ventana.Busca(QStringLiteral("piñ")));
    EXPECT_FALSE(ventana.Busca(QStringLiteral("ZZZ")));
}

} // namespace
