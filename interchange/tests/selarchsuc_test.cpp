// The branch file picker in its four modes, as the quarterly reports and the preferences ask.

#include "interchange/selarchsuc.h"
#include "interchange/tests/sucursal_fixture.h"
#include "platform/rutas.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QTimer>

namespace {

// Gives the picker a folder with a subfolder to climb out of and three files. Their names differ
// in case, so that each mask used below has to match exactly one of them without regard to case.
class SelArchSucTest : public intertest::SucursalTest
{
protected:
    void SetUp() override
    {
        SucursalTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        textos = carpeta.archivo(QStringLiteral("ArchTexto"));
        QDir().mkpath(textos + QStringLiteral("/Sub"));
        for (const char *n : {"paso_mt_2024.CSV", "Paso_CED_2024.csv", "otro.txt"}) {
            QFile f(textos + u'/' + QString::fromLatin1(n));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // The file list, once the model has read the folder.
    static int listados(TfrmSelArchSuc &w)
    {
        (void)QTest::qWaitFor([&] { return w.lvArchivos->model()->rowCount(w.lvArchivos->rootIndex()) > 0; }, 3000);
        // QFileSystemModel reads a folder in the background, so the rows are counted again after
        // the wait. A folder where nothing matches gives 0 after three seconds, not a failure.
        return w.lvArchivos->model()->rowCount(w.lvArchivos->rootIndex());
    }
    QString textos;
};

TEST_F(SelArchSucTest, EachModeGivesItsResult)
{
    // Mode 0 on a folder that was deleted: the data folder, written to the setting.
    dm->Pref.ArchSucOrigFile = rutas::aGuardada(carpeta.archivo(QStringLiteral("Borrada")));
    {
        TfrmSelArchSuc w;
        w.Prepara(QStringLiteral("Sucursal12.txt"), 0, QStringLiteral("Sucursal12.txt"));
        EXPECT_EQ(w.carpeta(), QDir::cleanPath(dm->RutaBaseDatos));
        EXPECT_EQ(dm->Pref.ArchSucOrigFile, rutas::aGuardada(QDir::cleanPath(dm->RutaBaseDatos)));
        // In this mode the file name is given by the caller and only the folder is chosen, so the
        // result is that folder plus the name.
        EXPECT_FALSE(w.lvArchivos->isEnabled());
        EXPECT_EQ(w.lbNombre->text(), QStringLiteral("Sucursal12.txt"));
        EXPECT_TRUE(w.btAceptarClick());
        EXPECT_EQ(w.resultado(), QDir::cleanPath(dm->RutaBaseDatos) + QStringLiteral("/Sucursal12.txt"));
    }
    // Mode 1 without a file selected: the text, and the window stays.
    {
        TfrmSelArchSuc w;
        w.Prepara(rutas::aGuardada(textos + QStringLiteral("/otro.txt")), 1, QStringLiteral("*.txt"));
        // The saved setting names a file, and the window opens on the folder that holds it.
        EXPECT_EQ(w.carpeta(), textos);
        EXPECT_FALSE(w.btAceptarClick());
        EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("Debe seleccionar el Archivo."));
        // Still 0, where an accepted dialog would give QDialog::Accepted, which is 1.
        EXPECT_EQ(w.result(), 0);
        EXPECT_EQ(listados(w), 1);
        ASSERT_TRUE(w.SeleccionaArchivo(QStringLiteral("OTRO.TXT")));
        EXPECT_TRUE(w.btAceptarClick());
        // The file was asked for in capitals, but the result carries the name as it stands on
        // disk.
        EXPECT_EQ(w.resultado(), textos + QStringLiteral("/otro.txt"));
    }
    // Mode 2: nothing selected gives nothing; the mask matches whatever the case.
    {
        TfrmSelArchSuc w;
        w.Prepara(textos, 2, QStringLiteral("Paso_MT_*.csv"));
        // Unlike mode 1, accepting without a selection succeeds here, and the empty result tells
        // the caller that no file was chosen.
        EXPECT_TRUE(w.btAceptarClick());
        EXPECT_EQ(w.resultado(), QString());
        EXPECT_EQ(listados(w), 1);
        EXPECT_TRUE(w.SeleccionaArchivo(QStringLiteral("paso_mt_2024.CSV")));
        // This file is in the folder, but the mask hides it, so it cannot be selected.
        EXPECT_FALSE(w.SeleccionaArchivo(QStringLiteral("Paso_CED_2024.csv")));
        EXPECT_TRUE(w.btAceptarClick());
        EXPECT_EQ(w.resultado(), textos + QStringLiteral("/paso_mt_2024.CSV"));
    }
    // Any other mode: the folder; "Subir un Nivel" goes up, and at the root stays.
    {
        TfrmSelArchSuc w;
        w.Prepara(textos + QStringLiteral("/Sub"), 3, {});
        w.btSubirClick();
        EXPECT_EQ(w.carpeta(), textos);
        EXPECT_TRUE(w.btAceptarClick());
        EXPECT_EQ(w.resultado(), textos);
        // The same window is prepared a second time, which must replace the earlier folder
        // completely.
        w.Prepara(QStringLiteral("/"), 3, {});
        w.btSubirClick();
        EXPECT_EQ(w.carpeta(), QStringLiteral("/"));
    }
}

TEST_F(SelArchSucTest, TheQuarterlyReportsPickThroughTheWindow)
{
    TfrmSelArchSuc::Proveedor proveedor;
    // The provider is a local object, so it has to be uninstalled before the test ends or a
    // dangling pointer would stay behind.
    SelArchSuc::instala(&proveedor);
    bool visto = false;
    QTimer vigia;
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (QWidget *v : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<TfrmSelArchSuc *>(v); w && w->isVisible() && !visto) {
                // Marked before the list is awaited: that wait processes events, so the timer can
                // fire again inside it and would otherwise start a second selection.
                visto = true;
                EXPECT_EQ(w->windowTitle(), QStringLiteral("Seleccionar Archivo ASCII de Sucursal"));
                // Waits for the rows to load, since a file cannot be selected before the model has
                // read it.
                listados(*w);
                EXPECT_TRUE(w->SeleccionaArchivo(QStringLiteral("Paso_CED_2024.csv")));
                w->btAceptarClick();
            }
    });
    vigia.start();
    QString ruta;
    EXPECT_TRUE(SelArchSuc::PideArchivo(rutas::aGuardada(textos), 2, QStringLiteral("Paso_CED_*.csv"), ruta));
    SelArchSuc::instala(nullptr);
    EXPECT_TRUE(visto);
    EXPECT_EQ(ruta, textos + QStringLiteral("/Paso_CED_2024.csv"));
}

} // namespace
