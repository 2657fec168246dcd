// Every window behind a command of the main window, as a person on a 1280x720 screen meets it:
// centred over the main window and inside it, its content shown, its grids eight rows tall under
// headings shown whole, its caption whole.

#include "app/enlacesapp.h"
#include "common/inifile.h"
#include "core/db/fieldtype.h"
#include "core/tests/catalogocp.h"
#include "customers/selectorescatalogo.h"
#include "platform/procesos.h"
#include "shell/comandos.h"
#include "shell/geometria.h"
#include "shell_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QTimer>

using namespace shelltest;

namespace {

class VentanasTest : public VentanaMainTest
{
protected:
    void SetUp() override
    {
        VentanaMainTest::SetUp();
        if (IsSkipped())
            return;
        creaEmpresa();
        ponEmpleado(QStringLiteral("ADMIN"), QStringLiteral("CLAVE"), 0, QStringLiteral("ADMINISTRADOR"));
        ponEmpleado(QStringLiteral("JEFE"), QStringLiteral("JEFE"), 0, QStringLiteral("JEFE DE LA CASA"));
        tecleaAcceso(QStringLiteral("JEFE"), QStringLiteral("jefe"));
        // The document and cheque reports open only with a document-type currency.
        dm->dbMain().exec(
            QStringLiteral("INSERT INTO tDivisas (NumeroDivisa, Divisa, ClaveGrupo, ClaveInterna, Pagare, "
                           "Activa) VALUES (17, 'CHEQUES EN DOLARES', '1000', '17', ?, ?)"),
            {db::toStorageUntyped(true), db::toStorageUntyped(true)});
        // The customers' current accounts open only with a customer besides the general public.
        dm->dbMain().exec(QStringLiteral("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, "
                                         "ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (1, '00000101', 'ANA', "
                                         "'RUIZ', '100', '1', '100')"));
        // The offline services window opens only with a service company.
        dm->dbMain().exec(QStringLiteral("INSERT INTO tBancos (NumeroBanco, Banco, EsServicios) VALUES (7, 'LUZ', ?)"),
                          {db::toStorageUntyped(true)});
        // The quarter's total amounts open only with the house's registration and postal code.
        dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET RegistroCC = '1234', CodigoPostal = '44100'"));
        // The day's rates window stays open while the dollar has no official rate.
        dm->dbMain().exec(QStringLiteral("UPDATE tDivisas SET TipCambOfic = 17.25 WHERE NumeroDivisa = 1"));
        // The cash-purchases report opens only with the house's registration and a branch postal
        // code that the postal-code catalogue holds.
        dm->dbMain().exec(QStringLiteral("UPDATE tEmpresa SET RegistroCC = '1234', CodPostSuc = '06700'"));
        dmtest::creaCatalogoCP(datos(), QStringLiteral("06700"), QStringLiteral("09"),
                               QStringLiteral("CIUDAD DE MEXICO"), QStringLiteral("015"), QStringLiteral("CUAUHTEMOC"));
        // The CFDI window opens only with the certificate's settings, the company's fiscal address and
        // the generator beside the program.
        TIniFile zel(pravedb());
        zel.WriteString(QStringLiteral("Control"), QStringLiteral("ArchivoCertifDig"), QStringLiteral("emisor.cer"));
        zel.WriteString(QStringLiteral("Control"), QStringLiteral("KeyCertifDig"), QStringLiteral("emisor.key"));
        dm->GrabaClaveProtegida(QStringLiteral("PassCert"), QStringLiteral("llave"));
        dm->LeePreferencias();
        dm->dbMain().exec(QStringLiteral("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado) VALUES ('0001', "
                                         "'GUADALAJARA', '114')"));
        dm->dbMain().exec(
            QStringLiteral("UPDATE tEmpresa SET RFC = 'CCD010101AB1', Direccion1 = 'AV. JUAREZ', NumExt = "
                           "'1', Direccion2 = 'CENTRO', ClaveCiudad = '0001', CodigoPostal = '44100', "
                           "RegistroCC = '12345', FechaRegistro = '2020-01-15' WHERE NumEmp = 1"));
        Procesos::setCarpetaPrograma(programa());
        for (const char *archivo : {"CFDITavrin", "libQuelvar.so"}) {
            QFile f(programa() + QString::fromLatin1(archivo));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        muestraPrincipal();
    }
    // The main window with every window registered, on the 1280x720 screen.
    void muestraPrincipal()
    {
        creaVentana();
        enlacesapp::RegistraVentanas(*ventana, *dm);
        ventana->move(0, 0);
        ventana->show();
        ASSERT_TRUE(esperaHasta([this] { return ventana->TeclasInstaladas() || !ventana->isVisible(); }));
        ASSERT_TRUE(ventana->TeclasInstaladas()) << dialogos.textos().join(u'|').toStdString();
        // The frame, not only the inside, is the screen's 1280x720.
        ventana->resize(QSize(1280, 720) - (ventana->frameGeometry().size() - ventana->geometry().size()));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        Procesos::setCarpetaPrograma({});
        VentanaMainTest::TearDown();
    }
    // On the main window's 1280x720, centred, its content and caption whole, its grids eight rows
    // tall under headings shown whole.
    static void revisa(const QRect &principal, QWidget &w)
    {
        const QRect marco = w.frameGeometry();
        const QSize pide = w.minimumSizeHint();
        EXPECT_TRUE(principal.contains(marco))
            << w.metaObject()->className() << " at " << marco.x() << "," << marco.y() << " " << marco.width() << "x"
            << marco.height() << ", asks at least " << pide.width() << "x" << pide.height();
        EXPECT_FALSE(w.isMaximized());
        // Centred, unless it had to move to stay inside.
        EXPECT_LE((marco.center() - principal.center()).manhattanLength(), 4);
        // Its content asks no more than it got.
        EXPECT_GE(w.width(), w.minimumSizeHint().width());
        EXPECT_GE(w.height(), w.minimumSizeHint().height());
        EXPECT_GE(w.width(), geometria::anchoTitulo(&w)) << w.windowTitle().toStdString();
        for (QTableView *grid : w.findChildren<QTableView *>()) {
            if (!grid->isVisible())
                continue;
            EXPECT_GE(grid->viewport()->height(), geometria::FilasGrid * grid->verticalHeader()->defaultSectionSize())
                << grid->objectName().toStdString();
            const QHeaderView *cabeza = grid->horizontalHeader();
            for (int i = 0; i < cabeza->count(); ++i)
                EXPECT_GE(cabeza->sectionSize(i), cabeza->sectionSizeHint(i))
                    << grid->model()->headerData(i, Qt::Horizontal).toString().toStdString();
        }
    }
    // The window the command opened, once it is on screen (then closed); null when none came.
    QWidget *abre(const QString &comando, const std::function<void(QWidget &)> &revisa)
    {
        return abre([&] { ventana->EjecutaComando(comando); }, revisa);
    }
    QWidget *abre(const std::function<void()> &lanza, const std::function<void(QWidget &)> &revisa)
    {
        QWidget *vista = nullptr;
        QTimer vigia;
        vigia.setInterval(10);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w == ventana.get() || qobject_cast<QMenu *>(w) || !w->isVisible() || w->isMinimized())
                    continue;
                vigia.stop();
                vista = w;
                revisa(*w);
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
                else
                    w->close();
                return;
            }
        });
        vigia.start();
        lanza();
        esperaHasta([&] { return vista != nullptr; });
        return vista;
    }
};

TEST_F(VentanasTest, EveryWindowFitsOverTheMainWindowWithItsGridsAndCaptionWhole)
{
    const QRect principal = ventana->frameGeometry();
    ASSERT_EQ(principal.size(), QSize(1280, 720));
    // The version check asks a server first; it is a small box of its own.
    QStringList comandos = ventana->ComandosConVentana();
    comandos.removeAll(QStringLiteral("mnuBuscActs"));
    ASSERT_GE(comandos.size(), 10);
    for (const QString &comando : comandos) {
        SCOPED_TRACE(comando.toStdString());
        QWidget *vista = abre(comando, [&](QWidget &w) { revisa(principal, w); });
        EXPECT_NE(vista, nullptr) << "no window came";
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != ventana.get() && w->isVisible() && !qobject_cast<QMenu *>(w))
                w->close();
    }
}

// The catalogues a window's buttons open (the customer file's "Ciudad...", "Actividad..." and
// "Tipo Id..."), held to the same measure as a command's window.
TEST_F(VentanasTest, CataloguesOpenedFromAWindowFitOverItWithTheirHeadingsWhole)
{
    const QRect principal = ventana->frameGeometry();
    const std::pair<const char *, const SelectoresCatalogo::Selector *> catalogos[] = {
        {"Ciudades", &SelectoresCatalogo::Ciudades},
        {"Sectores", &SelectoresCatalogo::Sectores},
        {"TiposId", &SelectoresCatalogo::TiposId}};
    for (const auto &[nombre, selector] : catalogos) {
        SCOPED_TRACE(nombre);
        ASSERT_TRUE(bool(*selector));
        QWidget *vista = abre([&] { (*selector)(ventana.get()); }, [&](QWidget &w) { revisa(principal, w); });
        EXPECT_NE(vista, nullptr) << "no window came";
    }
}

// Every window destroyed while it is shown, as when the program quits over it or its owner
// goes: its members die before its widgets, which still ask their models on the way out, and
// nothing freed may be read then (the sanitizer build tells when it is).
TEST_F(VentanasTest, EveryWindowDestroyedWhileShown)
{
    QStringList comandos = ventana->ComandosConVentana();
    comandos.removeAll(QStringLiteral("mnuBuscActs"));
    // A window shown by a method of its own is still in use by that method when its run ends:
    // destroyed inside the run it could not be, whatever its members.
    comandos.removeIf([&](const QString &c) { return ventana->VentanaConMuestraPropia(c); });
    ASSERT_GE(comandos.size(), 10);
    for (const QString &comando : comandos) {
        SCOPED_TRACE(comando.toStdString());
        QPointer<QWidget> vista;
        bool vino = false;
        QTimer vigia;
        vigia.setInterval(10);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                // The wait window some commands show before theirs is not the one to destroy.
                if (w != ventana.get() && !qobject_cast<QMenu *>(w) && w->objectName() != u"frmMensaje" &&
                    w->isVisible() && !w->isMinimized()) {
                    vigia.stop();
                    vino = true;
                    vista = w;
                    QCoreApplication::processEvents();
                    delete w;
                    return;
                }
            }
        });
        vigia.start();
        ventana->EjecutaComando(comando);
        esperaHasta([&] { return !vigia.isActive(); });
        vigia.stop();
        EXPECT_TRUE(vino) << "no window came";
        EXPECT_TRUE(vista.isNull());
    }
}

// Each part of the program a house switches on, alone: exactly its items are shown, and every
// shown item that has a window opens it.
TEST_F(VentanasTest, EachModuleAloneShowsExactlyItsItemsAndTheyOpenTheirWindows)
{
    const std::pair<const char *, bool Modulos::*> modulos[] = {
        {"Ordenes", &Modulos::Ordenes},       {"Servicios", &Modulos::Servicios},
        {"Empenos", &Modulos::Empenos},       {"Cheques", &Modulos::Cheques},
        {"FacturaOps", &Modulos::FacturaOps}, {"CierreClientes", &Modulos::CierreClientes},
    };
    // The part an item belongs to: its own, or that of the menu it sits in.
    const auto moduloDe = [](const comandos::Comando *c) -> bool Modulos::* {
        for (; c; c = c->menu.isEmpty() ? nullptr : comandos::busca(c->menu))
            if (c->modulo)
                return c->modulo;
        return nullptr;
    };
    const QStringList conVentana = ventana->ComandosConVentana();
    QStringList sinVentana;
    for (const auto &[clave, modulo] : modulos) {
        SCOPED_TRACE(clave);
        TIniFile archivo(ini());
        for (const auto &[otra, _] : modulos)
            archivo.WriteInteger(QStringLiteral("Modulos"), QLatin1String(otra), otra == clave ? 1 : 0);
        ventana.reset();
        arranca();
        tecleaAcceso(QStringLiteral("JEFE"), QStringLiteral("jefe"));
        muestraPrincipal();
        ASSERT_TRUE(ventana->TeclasInstaladas());

        int propios = 0;
        for (const comandos::Comando &c : comandos::tabla()) {
            if (!c.modulo)
                continue;
            const bool visto = c.clase == comandos::Clase::Menu ? ventana->menu(c.nombre)->menuAction()->isVisible()
                                                                : ventana->accion(c.nombre)->isVisible();
            EXPECT_EQ(visto, c.modulo == modulo) << c.nombre.toStdString();
            propios += c.modulo == modulo ? 1 : 0;
        }
        EXPECT_GT(propios, 0);
        int abiertas = 0;
        for (const comandos::Comando &c : comandos::tabla()) {
            if (c.clase != comandos::Clase::Item || c.invisible || moduloDe(&c) != modulo)
                continue;
            if (!conVentana.contains(c.nombre)) {
                sinVentana << c.nombre;
                continue;
            }
            SCOPED_TRACE(c.nombre.toStdString());
            ASSERT_TRUE(ventana->accion(c.nombre)->isEnabled());
            EXPECT_NE(abre(c.nombre, [](QWidget &) {}), nullptr) << "no window came";
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != ventana.get() && w->isVisible() && !qobject_cast<QMenu *>(w))
                    w->close();
            ++abiertas;
        }
        EXPECT_GT(abiertas, 0);
    }
    RecordProperty("sinVentana", sinVentana.join(u',').toStdString());
}

} // namespace
