// The sale stock's windows driven headless: the pass of a ticket and its cancellation, a
// remate from a new document to its apply, and a consignor's payment with its date dialog.

#include "pawn/artsremate.h"
#include "pawn/pagoarts.h"
#include "pawn/paseremate.h"
#include "pawn/remempe.h"
#include "pawn/selcltar.h"
#include "pawn/tests/existencia_fixture.h"
#include "pawn/vtaarts.h"

#include "common/codec1252.h"
#include "core/db/datasetmodel.h"
#include "shell/capfecha.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

using existenciatest::kConsignatario;

class VentanasExistenciaTest : public existenciatest::ExistenciaTest
{
protected:
    void SetUp() override
    {
        ExistenciaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The windows date their work today.
        dm->FechaUltCierre = QDate::currentDate().addDays(-60);
        dm->NivelEmpActual = 0;
    }
    void articulo(const QString &codigo, double costo, bool vendido)
    {
        ExistenciaTest::articulo(
            codigo, costo,
            {{"Precio", costo + 100}, {"FechaReg", QDate::currentDate()}, {"PendVta", vendido}, {"Vendido", vendido}});
    }
};

TEST_F(VentanasExistenciaTest, PasaUnEmpenoYCancelaElPase)
{
    const int n = boletaParaRemate();
    TfrmRemEmpe ventana;
    ASSERT_EQ(ventana.modeloEmpenos()->rowCount(), 1);
    EXPECT_EQ(ventana.NumeroActual(), n);
    EXPECT_EQ(ventana.modeloPartidas()->rowCount(), 2);
    dialogos.esperaConfirma(true, QStringLiteral("Se realizará el Pase a Remate del Empeño No.: %1").arg(n));
    ventana.btRemate->click();
    EXPECT_EQ(PaseRemate::Lee(*dm, n)->status, 6);
    EXPECT_TRUE(dialogos.mensajes().contains(QStringLiteral("El Empeño se Pasó a Remate correctamente.")))
        << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(ventana.modeloEmpenos()->index(0, 6).data().toString(), QStringLiteral("Rematado"));

    dialogos.esperaConfirma(true, QStringLiteral("¿Está seguro de querer CANCELAR"));
    ventana.btCancelar->click();
    EXPECT_EQ(PaseRemate::Lee(*dm, n)->status, 5);
    EXPECT_EQ(cuenta(QStringLiteral("tRemates")), 0);
    dialogos.verifica();
}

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
    ventana.grdLineas->selectRow(0);
    ventana.edPrecio->setText(QStringLiteral("700"));
    ventana.btGrabaArticulo->click();
    EXPECT_EQ(ventana.lbTotImporte->text(), QStringLiteral("$700.00"));
    ventana.btActualiza->click();
    EXPECT_TRUE(dialogos.mensajes().contains(QStringLiteral("El Remate se generó correctamente.")))
        << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(ventana.pnStatus->text(), QStringLiteral("APLICADO"));
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 3);
    // The last document is not printed: no new one.
    ventana.btNuevo->click();
    EXPECT_TRUE(dialogos.mensajes().last().startsWith(u"No es posible agregar un Remate o Remisión nuevo"));
}

TEST_F(VentanasExistenciaTest, PagaLosArticulosSeleccionadosDelConsignatario)
{
    articulo(QStringLiteral("R1"), 100, true);
    articulo(QStringLiteral("R2"), 250.50, true);
    TfrmPagoArts ventana;
    ASSERT_EQ(ventana.Usuario(), kConsignatario);
    EXPECT_EQ(ventana.modeloPendientes()->rowCount(), 2);
    ventana.btAgregarTodos->click();
    EXPECT_EQ(ventana.modeloSeleccion()->rowCount(), 2);
    EXPECT_EQ(ventana.lbTotal->text(), QStringLiteral("$350.50"));
    QTimer::singleShot(0, [] {
        if (auto *fecha = qobject_cast<TfrmCapFecha *>(QApplication::activeModalWidget()))
            fecha->btAceptar->click();
    });
    dialogos.esperaConfirma(true, QStringLiteral("Se generará el Pago por: $350.50\ral Usuario: ROSA"));
    ventana.btPagar->click();
    EXPECT_TRUE(dialogos.mensajes().contains(QStringLiteral("Se generó correctamente el Pago a: ROSA")))
        << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(cuenta(QStringLiteral("tRemates"), QStringLiteral("Pagado = 1")), 2);
    EXPECT_EQ(ventana.modeloPendientes()->rowCount(), 0);
    EXPECT_EQ(ventana.modeloSeleccion()->rowCount(), 0);
}

TEST_F(VentanasExistenciaTest, RecibeElArchivoDelConsignatarioElegidoEnSuDialogo)
{
    const QString archivo = carpeta.archivo(QStringLiteral("articulos.csv"));
    codec1252::escribeArchivoBytes(
        archivo, codec1252::codifica(QStringLiteral(
                     "No. Empresa,Código,No. Emp. Orig.,No. Empeño,No. Partida,Clave. Prod.,Clave. Grupo,Fecha "
                     "Reg.,Artículo,Descripción,Peso/Valor,Peso Total,Costo,Precio,Descuento,No. Emp. Recep.,"
                     "Intereses No Cobrados\r\n"
                     "2,R1,2,5,1,9,,,ANILLO,PIÑA,1,1,100,150,,,0\r\n"
                     "2,R2,2,5,2,9,,,ANILLO,,1,1,200,250,,,0\r\n"
                     "2,R2,2,5,3,9,,,ANILLO,,1,1,200,250,,,0\r\n")));
    TfrmSelCltAr::buscaUsuario() = [](QWidget *, const QString &) { return kConsignatario; };
    TfrmArtsRemate ventana;
    QTimer::singleShot(0, [this, archivo] {
        auto *dialogo = qobject_cast<TfrmSelCltAr *>(QApplication::activeModalWidget());
        ASSERT_NE(dialogo, nullptr);
        dialogo->edBusca->setText(QStringLiteral("ROSA"));
        dialogo->btBuscarClick();
        dialogos.esperaArchivo(archivo);
        dialogo->btArchivoClick();
        dialogo->btAceptar->click();
    });
    ventana.btRecepcion->click();
    TfrmSelCltAr::buscaUsuario() = {};
    EXPECT_TRUE(dialogos.mensajes().contains(QStringLiteral("Archivo procesado correctamente.\rSe agregaron: 2 "
                                                            "Artículos.\r1 Artículo no fué agregado por estar "
                                                            "Duplicado.")))
        << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(ventana.modelo()->rowCount(), 2);
    EXPECT_EQ(
        cuenta(QStringLiteral("tMovtos"), QStringLiteral("Cantidad = 300 AND ClaveCliente = ?"), {kConsignatario}), 2);
    EXPECT_EQ(
        cuenta(QStringLiteral("tIngEgrCltes"),
               QStringLiteral("Tipo = 'I' AND Cantidad = 300 AND Concepto = 'Recepción de Artículos por Pagar.'")),
        1);
    EXPECT_TRUE(ventana.Busca(QStringLiteral("r2")));
    EXPECT_TRUE(ventana.Busca(QStringLiteral("piñ")));
    EXPECT_FALSE(ventana.Busca(QStringLiteral("ZZZ")));
}

} // namespace
