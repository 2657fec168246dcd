// The customer's pictures offscreen: positions and names of camera and scanner pictures, a
// camera that writes nothing adds no row, the kinds shown, and the images folder's bounds for
// the picker and for stored names.

#include "capturafalsa.h"
#include "customers/imagenes.h"
#include "customers/imagenesclte.h"
#include "subregistrosfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using namespace capturatest;

namespace {

class Imagenes : public subregtest::Subregistros
{
protected:
    QStringList tablasExtra() const override { return {"tImagenes"}; }
    bool &creadas() override { return s_creadas; }
    static inline bool s_creadas = false;

    void SetUp() override
    {
        Subregistros::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db.exec("DELETE FROM tImagenes");
        m_db.exec("DELETE FROM tCliente");
        m_db.exec("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, PersonaMoral, ClaveNacion, ClaveSector, "
                  "ClaveRiesgo) VALUES (1, '10000001', 'JUAN', ?, '100', '2001', '1')",
                  {false});
        QDir(m_carpeta.path()).mkpath("Imagenes/docs");
        QDir(m_carpeta.path()).mkpath("Imagenes_viejas");
        m_dm.RutaImagenes = m_carpeta.filePath("Imagenes");
        Camara::instala(&m_camara);
        Escaner::instala(&m_escaner);
    }
    void TearDown() override
    {
        Camara::instala(nullptr);
        Escaner::instala(nullptr);
        Subregistros::TearDown();
    }
    QList<QVariantList> imagenes()
    {
        QList<QVariantList> out;
        m_db.forEach("SELECT Posicion, Imagen FROM tImagenes ORDER BY Posicion", {}, [&](const QSqlQuery &q) {
            out.append({q.value(0).toInt(), q.value(1).toString()});
        });
        return out;
    }
    void dibujo(const QString &relativo, const char *formato)
    {
        QImage img(6, 6, QImage::Format_RGB32);
        img.fill(Qt::green);
        ASSERT_TRUE(img.save(m_carpeta.filePath("Imagenes/" + relativo), formato));
    }

    CamaraFalsa m_camara;
    EscanerFalso m_escaner;
};

} // namespace

TEST_F(Imagenes, LaCamaraYElEscanerAgreganSoloLoQueEscribieron)
{
    TfrmImags v;
    v.Prepara("10000001", "JUAN");
    // A camera that wrote nothing gives no name, so no row.
    m_camara.falla = true;
    pulsaAlMostrarse("btTomar");
    v.btTomarFotoClick();
    EXPECT_TRUE(imagenes().isEmpty());
    EXPECT_FALSE(v.Cambio());
    m_camara.falla = false;
    pulsaAlMostrarse("btTomar");
    v.btTomarFotoClick();
    EXPECT_EQ(imagenes(), (QList<QVariantList>{{1, "\\100000011.bmp"}}));
    EXPECT_EQ(m_camara.tomadas.value(1), m_carpeta.filePath("Imagenes/100000011.bmp"));
    EXPECT_TRUE(v.Cambio());
    EXPECT_FALSE(v.imImagen->pixmap().isNull()) << "the new picture is shown";
    // "&Cerrar" of the photo window takes nothing.
    pulsaAlMostrarse("btCerrar");
    v.btTomarFotoClick();
    EXPECT_EQ(imagenes().size(), 1);
    // The scanner: a chosen source and an acquisition at the next position; a failure or no source adds nothing.
    v.btEscanerClick();
    EXPECT_EQ(imagenes().value(1), (QVariantList{2, "\\100000012.bmp"}));
    EXPECT_TRUE(QFile::exists(m_carpeta.filePath("Imagenes/100000012.bmp")));
    m_escaner.resultado = -1;
    v.btEscanerClick();
    m_escaner.resultado = 0;
    m_escaner.fuente = 0;
    v.btEscanerClick();
    EXPECT_EQ(imagenes().size(), 2);
    // Deleting the last picture frees its position for the next one.
    m_dialogos.esperaConfirma(true, "con el Usuario:\rJUAN");
    v.btBorrarClick();
    m_dialogos.verifica();
    EXPECT_EQ(ImagenesClte::SiguientePosicion(m_dm, "10000001"), 2);
}

// A key that leads out of the pictures folder (a replayed journal line can bring one): neither
// the camera nor the scanner writes there, and no row is added.
TEST_F(Imagenes, UnaClaveQueSaleDeLaCarpetaNoEscribeFueraDeElla)
{
    TfrmImags v;
    v.Prepara("..\\Imagenes_viejas\\x", "INTRUSO");
    pulsaAlMostrarse("btTomar");
    v.btTomarFotoClick();
    v.btEscanerClick();
    EXPECT_TRUE(m_camara.tomadas.isEmpty());
    EXPECT_TRUE(imagenes().isEmpty());
    EXPECT_TRUE(QDir(m_carpeta.filePath("Imagenes_viejas")).isEmpty());
    const QString raiz = m_carpeta.filePath("Imagenes");
    EXPECT_EQ(ImagenesClte::ArchivoNuevo(raiz, "\\..\\Imagenes_viejas\\x1.bmp"), "");
    EXPECT_EQ(ImagenesClte::ArchivoNuevo(raiz, "\\docs\\..\\..\\x1.bmp"), "");
    EXPECT_EQ(ImagenesClte::ArchivoNuevo(raiz, "\\100000011.bmp"),
              QFileInfo(raiz).canonicalFilePath() + "/100000011.bmp");
}

TEST_F(Imagenes, SeMuestranLosTresTiposYNadaFueraDeLaCarpeta)
{
    dibujo("docs/ine.jpg", "JPEG");
    dibujo("firma.BMP", "BMP");
    QFile pdf(m_carpeta.filePath("Imagenes/contrato.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4");
    pdf.close();
    QImage fuera(4, 4, QImage::Format_RGB32);
    fuera.fill(Qt::black);
    ASSERT_TRUE(fuera.save(m_carpeta.filePath("Imagenes_viejas/secreto.bmp"), "BMP"));
    const QString raiz = m_carpeta.filePath("Imagenes");
    EXPECT_FALSE(ImagenesClte::Carga(ImagenesClte::Archivo(raiz, "\\docs\\ine.jpg")).isNull()) << "lower case .jpg";
    EXPECT_TRUE(ImagenesClte::Carga(ImagenesClte::Archivo(raiz, "\\contrato.pdf")).isNull());
    EXPECT_EQ(ImagenesClte::Archivo(raiz, "\\..\\Imagenes_viejas\\secreto.bmp"), "");
    EXPECT_EQ(ImagenesClte::Archivo(raiz, "\\no_existe.bmp"), "");
    EXPECT_EQ(ImagenesClte::Guardada(raiz, raiz + "/docs/ine.jpg"), "\\docs\\ine.jpg");
    EXPECT_EQ(ImagenesClte::Guardada(raiz, m_carpeta.filePath("Imagenes_viejas/secreto.bmp")), "");

    // The window: a stored name outside the folder shows nothing, with the message.
    m_db.exec("INSERT INTO tImagenes (NumEmp, ClaveCliente, Posicion, Imagen) VALUES (1, '10000001', 1, "
              "'\\..\\Imagenes_viejas\\secreto.bmp'), (1, '10000001', 2, '\\docs\\ine.jpg')");
    TfrmImags v;
    v.Prepara("10000001", "JUAN");
    EXPECT_TRUE(v.imImagen->pixmap().isNull());
    EXPECT_EQ(m_dialogos.mensajes().value(0), "No es posible mostrar la Imagen,\ro no se encuentra.");
    v.grid->setCurrentIndex(v.grid->model()->index(1, 0));
    EXPECT_FALSE(v.imImagen->pixmap().isNull());
    // "&Seleccionar..." adds the chosen name after the last position.
    v.eligeImagen = [](const QString &filtro) {
        EXPECT_EQ(filtro, "Mapas de bits de Windows (*.bmp)|*.bmp|Formato GIF (*.gif)|*.gif|Formato JPEG "
                          "(*.jpg)|*.jpg");
        return QStringLiteral("\\firma.BMP");
    };
    v.btSeleccionarClick();
    EXPECT_EQ(imagenes().value(2), (QVariantList{3, "\\firma.BMP"}));
    v.show();
    QApplication::processEvents();
    v.grab().save(QDir::temp().filePath("imags.png"));
}

TEST_F(Imagenes, ElSelectorSoloAceptaLaCarpetaDeImagenesYLasDeDentro)
{
    dibujo("docs/ine.jpg", "JPEG");
    TfrmSelImg v("Formato JPEG (*.jpg)|*.jpg");
    ASSERT_TRUE(v.Prepara());
    EXPECT_TRUE(v.CambiaCarpeta(m_carpeta.filePath("Imagenes/docs")));
    EXPECT_FALSE(v.CambiaCarpeta(m_carpeta.filePath("Imagenes_viejas")));
    EXPECT_TRUE(m_dialogos.mensajes().value(0).startsWith("El sistema ha sido diseñado para seleccionar\rImagenes"));
    EXPECT_EQ(v.Carpeta(), QDir::cleanPath(m_carpeta.filePath("Imagenes")));
    EXPECT_FALSE(v.CambiaCarpeta(m_carpeta.path()));
    v.PrevisualizaArchivo(m_carpeta.filePath("Imagenes/docs/ine.jpg"));
    EXPECT_FALSE(v.imPrevia->pixmap().isNull());
    v.resize(700, 400);
    v.grab().save(QDir::temp().filePath("selimg.png"));
    v.AgregaArchivo(m_carpeta.filePath("Imagenes/docs/ine.jpg"));
    EXPECT_EQ(v.Resultado(), "\\docs\\ine.jpg");
    // Without the folder the picker says so.
    m_dm.RutaImagenes = m_carpeta.filePath("NoHay");
    TfrmSelImg sin("Formato JPEG (*.jpg)|*.jpg");
    EXPECT_FALSE(sin.Prepara());
    EXPECT_TRUE(m_dialogos.mensajes().last().startsWith("No se encuentra la carpeta de Imagenes"));
}
