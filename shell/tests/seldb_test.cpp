/*
 * Exercises the switch of a running program from one database folder to another through the
 * TfrmSelDB dialog. SetUp brings dm up on the company Casa Vieja and puts a recorder in place of
 * the schema upgrade; creaCarpeta builds a target folder, ventana opens the dialog with its
 * outside calls stubbed, and cambiaA picks a folder and accepts. The tests then compare dm, the
 * settings and the recorded calls with what a finished, refused or failed switch must leave. The
 * stubs read the fixture's fields when they are called, so a test may change those fields after
 * opening the window.
 */
#include "catalogo_fixture.h"

#include "common/inifile.h"
#include "core/schema/esquema.h"
#include "platform/aliasstore.h"
#include "platform/rutas.h"
#include "shell/seldb.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <optional>

namespace {

// The first test shows how strict the match is: the line is also accepted without "; ", but not
// with blanks in front of it.
const QString kReferencia = QStringLiteral("; Base de Datos del Tavrin");
const QString kControl = QStringLiteral("Control");
// The order matters: the successful switch test pairs these keys by index with a list of
// subfolders, the main folder being first.
const QStringList kClavesIni = {QStringLiteral("DataBasePath"), QStringLiteral("DataBaseListaPSR"),
                                QStringLiteral("DataBaseListaPEPs"), QStringLiteral("DataBaseListaSAT"),
                                QStringLiteral("DBListaCPs")};
const QStringList kAliases = {QStringLiteral("TavrinDb"), QStringLiteral("ListaPSRDb"), QStringLiteral("ListaPEPs"),
                              QStringLiteral("ListaSAT"), QStringLiteral("ListaCPsDb")};

// What the stubbed login hands back. The person's name is not kept here because the stub builds it
// from clave.
struct Acceso
{
    QString clave;
    int nivel;
};

// GoogleTest builds a new fixture object for each test, so flags such as fallaActualizacion start
// from their defaults every time. Within one test they persist, and a loop over cases has to reset
// them itself.
class SelDBTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        // A skip or a fatal failure inside the base SetUp only returns from that function, so it
        // has to be checked here before dm is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // empresa() reads this row back by NumEmp = 1, which makes the company name the mark of
        // which database is open: Casa Vieja for the old one, Casa Nueva by default for the
        // folders made here.
        inserta(QStringLiteral("tEmpresa"), {{"NumEmp", 1}, {"Empresa", "Casa Vieja"}, {"DiasSemNo", "1000000"}});
        // As the main window leaves the program once it started.
        dm->AbreTablasIniciales();
        dm->EmpresaActiva = 1;
        ASSERT_TRUE(dm->ActivaEmpresa(false));
        // Tests compare the whole list, so anything recorded while starting up must be gone.
        registros.clear();
        // Takes the place of the schema upgrade. It notes what dm holds at the moment of the call,
        // which lets a test prove the order: the shared settings and the open database must both
        // be the new folder's by then. The returned flag asks for a restart.
        dm->enlaces.actualizaEsquema = [this](TdmMain &d) {
            actualizaciones << QStringList{d.RutaPravedb, d.ClaveBaseDatos, empresa()};
            // Thrown after the snapshot is recorded. The error kind and the table name given here
            // come back in the message that the failed switch shows.
            if (fallaActualizacion)
                throw db::DbError(db::DbErrorKind::Other, QStringLiteral("falla de prueba"),
                                  QStringLiteral("tDivisas"));
            return reiniciar;
        };
    }

    // A database folder with its reference file (first line as given, then a Control section)
    // and, unless told otherwise, a main database whose company is `empresa`.
    QString creaCarpeta(const QString &nombre, const QString &primeraLinea = kReferencia, bool conBase = true,
                        const QString &nombreEmpresa = QStringLiteral("Casa Nueva"))
    {
        // The name is appended as it is, so any separator has to come from programa().
        const QString ruta = programa() + nombre;
        QDir().mkpath(ruta);
        QFile f(ruta + QStringLiteral("/Pravedb.zel"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The values carry the folder's name, so a test can tell whose settings were read: "Otra"
        // gives the legend "Leyenda de Otra" and the password "clave-Otra".
        f.write((primeraLinea + QStringLiteral("\r\n[Control]\r\nLeyenda=Leyenda de ") + nombre +
                 QStringLiteral("\r\nDataBasePass=clave-") + nombre + QStringLiteral("\r\n"))
                    .toLatin1());
        f.close();
        if (conBase) {
            // A connection of its own leaves the one dm works with alone. The inner block ends the
            // life of bd before the connection is closed, and the name is then free for the next
            // folder.
            const QString conexion = QStringLiteral("seldb.nueva");
            {
                const db::Database bd =
                    db::Database::open(conexion, db::ConnectionSpec::sqlite(ruta + QStringLiteral("/Tavrin.db"), true));
                esquema::creaTablas(bd, db::names::Main);
                // With an empty name the tables are made but tEmpresa stays without rows, which
                // gives books that have no company yet.
                if (!nombreEmpresa.isEmpty())
                    bd.exec(QStringLiteral("INSERT INTO tEmpresa (NumEmp, Empresa, DiasSemNo) VALUES (1, ?, ?)"),
                            {nombreEmpresa, QStringLiteral("1000000")});
                // diasNo is read now, so it must be filled before the folder is made and cleared
                // before making one without holidays.
                for (const auto &[fecha, conservar] : diasNo)
                    bd.exec(QStringLiteral("INSERT INTO tDiasNo (Fecha, Descrpcion, Conservar) VALUES (?, ?, ?)"),
                            {fecha.toString(Qt::ISODate), QStringLiteral("Día ") + fecha.toString(Qt::ISODate),
                             conservar ? 1 : 0});
            }
            db::Database::close(conexion);
        }
        return ruta;
    }

    // Opens the dialog with each outside call answered by the fixture, so no file picker or login
    // window waits for a person. The links capture this, so the window must not outlive the test.
    std::unique_ptr<TfrmSelDB> ventana()
    {
        auto w = std::make_unique<TfrmSelDB>();
        w->enlaces.eligeArchivo = [this](const QString &) { return archivoElegido; };
        // The call is noted before the answer is chosen, so a cancelled login still leaves
        // "acceso" in llamadas. A login as CAJ1 yields the name "Persona CAJ1".
        w->enlaces.pideAcceso = [this](QString &clave, int &nivel, QString &nombre) {
            llamadas << QStringLiteral("acceso");
            if (!acceso)
                return false;
            clave = acceso->clave;
            nivel = acceso->nivel;
            nombre = QStringLiteral("Persona ") + clave;
            return true;
        };
        // The key is read from dm at call time, so "usuario CAJ1" also proves that dm already held
        // the new person when the display was refreshed.
        w->enlaces.muestraUsuario = [this] { llamadas << QStringLiteral("usuario ") + dm->ClaveEmpActual; };
        w->enlaces.cierraPrincipal = [this] { llamadas << QStringLiteral("cierra"); };
        w->enlaces.progreso = [this](const QString &t) { llamadas << QStringLiteral("progreso ") + t; };
        w->enlaces.hoy = [this] { return hoy; };
        w->show();
        return w;
    }
    // Calls the handler directly; the stubbed picker returns this path during that call.
    void elige(TfrmSelDB &w, const QString &archivo)
    {
        archivoElegido = archivo;
        w.btSeleccionarClick();
    }
    // Picks the folder's reference file and accepts.
    void cambiaA(TfrmSelDB &w, const QString &carpeta)
    {
        elige(w, carpeta + QStringLiteral("/Pravedb.zel"));
        w.btAceptarClick();
        QCoreApplication::processEvents(); // what the window left for after it
    }
    QString empresa() const
    {
        return dm->dbMain().scalar(QStringLiteral("SELECT Empresa FROM tEmpresa WHERE NumEmp = 1")).toString();
    }
    // The "?" default keeps a missing key apart from one that is present but empty.
    QString leeIni(const QString &clave) const
    {
        return TIniFile(ini()).ReadString(kControl, clave, QStringLiteral("?"));
    }
    // Everything the switch writes to the settings, to compare before and after.
    QStringList ajustes() const
    {
        QStringList r;
        for (const QString &k : kClavesIni)
            r << leeIni(k);
        for (const QString &a : kAliases)
            r << AliasStore(ini()).lee(a);
        return r;
    }
    // Dates are stored as ISO text, whose alphabetical order is also the date order, so comparing
    // strings selects exactly the days from January 1 to December 31.
    qint64 cuentaDiasNo(int anio) const
    {
        return dm->dbMain()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM tDiasNo WHERE Fecha >= ? AND Fecha <= ?"),
                    {QDate(anio, 1, 1).toString(Qt::ISODate), QDate(anio, 12, 31).toString(Qt::ISODate)})
            .toLongLong();
    }

    QString archivoElegido;
    // Emptying it makes the stubbed login answer as cancelled.
    std::optional<Acceso> acceso = Acceso{QStringLiteral("ADMIN"), 0};
    QStringList llamadas;
    QList<QStringList> actualizaciones; // shared settings file, password and company seen by the upgrade
    // Returned by the upgrade stub; when true, the dialog must close the program instead of asking
    // for a login.
    bool reiniciar = false;
    bool fallaActualizacion = false;
    // A fixed October date keeps the year-end holiday step out of the tests that do not ask for
    // it, whatever day they run.
    QDate hoy = QDate(2026, 10, 14);
    QList<std::pair<QDate, bool>> diasNo; // the holidays of the folders made next
};

// Covers the choice alone, without accepting. A refused file must leave the previous choice in
// place, and even an accepted one must not move dm to another database.
TEST_F(SelDBTest, ElArchivoDeReferenciaSeReconocePorSuPrimeraLinea)
{
    struct Caso
    {
        const char *primeraLinea; // nullptr: the file does not exist
        const char *mensaje;      // nullptr: accepted
    };
    // The two refusals differ in their last word: a file with the wrong first line ends in
    // "carpeta", a file that does not exist ends in "directorio".
    const Caso casos[] = {
        {"; Base de Datos del Tavrin", nullptr},
        {"Base de Datos del Tavrin", nullptr},
        {"  ; Base de Datos del Tavrin", "El archivo de referencia no es válido,\rseleccione otra carpeta."},
        {"[Control]", "El archivo de referencia no es válido,\rseleccione otra carpeta."},
        {nullptr, "El archivo de referencia no es válido,\rseleccione otro directorio."},
    };
    auto w = ventana();
    // Made without a database, since picking a folder is expected to look only at its reference
    // file.
    const QString valida = creaCarpeta(QStringLiteral("Valida"), kReferencia, false);
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.primeraLinea ? c.primeraLinea : "sin archivo");
        // Starts each case from a known choice. Without it, the third case would find R2, accepted
        // by the second, as the previous choice instead of Valida.
        elige(*w, valida + QStringLiteral("/Pravedb.zel"));
        // The counter moves here and is used again below, giving R1 to R5. R5 is not created,
        // which is the missing file case.
        const QString carpeta = programa() + QStringLiteral("R%1").arg(++n);
        if (c.primeraLinea)
            creaCarpeta(QStringLiteral("R%1").arg(n), QString::fromUtf8(c.primeraLinea), false);
        const QString archivo = carpeta + QStringLiteral("/Pravedb.zel");
        // The recorder accumulates messages over the whole test, so only those after this count
        // belong to the case.
        const auto antes = dialogos.mensajes().size();
        elige(*w, archivo);
        const QStringList mensajes = dialogos.mensajes().mid(antes);
        if (c.mensaje) {
            EXPECT_EQ(mensajes, QStringList{QString::fromUtf8(c.mensaje)});
            EXPECT_EQ(w->CarpetaElegida, valida); // the previous choice stays
        } else {
            EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(u'|').toStdString();
            EXPECT_EQ(w->CarpetaElegida, carpeta);
            EXPECT_EQ(w->txBDNueva->text(), carpeta);
        }
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(dm->RutaBaseDatos, datos());
}

TEST_F(SelDBTest, ElCambioLlevaTodoAlaNuevaCarpetaYPideOtroAcceso)
{
    const QString otra = creaCarpeta(QStringLiteral("Otra"));
    // Differs from the ADMIN that was logged in before, so the checks below can tell a new login
    // from a leftover one.
    acceso = Acceso{QStringLiteral("CAJ1"), 0};
    auto w = ventana();
    cambiaA(*w, otra);

    EXPECT_TRUE(dialogos.mensajes().isEmpty()) << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(dm->RutaBaseDatos, otra);
    EXPECT_EQ(empresa(), QStringLiteral("Casa Nueva"));
    // The new folder's shared settings were read before its database was upgraded.
    ASSERT_EQ(actualizaciones.size(), 1);
    EXPECT_EQ(actualizaciones[0], (QStringList{otra + QStringLiteral("/Pravedb.zel"), QStringLiteral("clave-Otra"),
                                               QStringLiteral("Casa Nueva")}));
    EXPECT_EQ(dm->RutaPravedb, otra + QStringLiteral("/Pravedb.zel"));
    EXPECT_EQ(dm->Pref.Leyenda, QStringLiteral("Leyenda de Otra"));
    // Aliases and settings follow the folder.
    const QStringList subcarpetas = {QString(), QStringLiteral("/ListaPSRDb"), QStringLiteral("/ListaPEPs"),
                                     QStringLiteral("/ListaSAT"), QStringLiteral("/ListaCPsDb")};
    // Key and subfolder are matched by position: index 0 is DataBasePath with the folder itself,
    // index 1 is DataBaseListaPSR with /ListaPSRDb. The settings hold the path in the form that
    // aGuardada gives, not the raw one.
    for (qsizetype i = 0; i < kClavesIni.size(); ++i)
        EXPECT_EQ(leeIni(kClavesIni[i]), rutas::aGuardada(otra + subcarpetas[i])) << kClavesIni[i].toStdString();
    EXPECT_EQ(AliasStore(ini()).destino(QStringLiteral("TavrinDb")).ruta, otra + QStringLiteral("/Tavrin.db"));
    EXPECT_EQ(AliasStore(ini()).destino(QStringLiteral("ListaPSRDb")).ruta,
              otra + QStringLiteral("/ListaPSRDb/ListaPSR.db"));
    // The new folder had no list database: it is made, empty, so its screening answers that it could not check.
    EXPECT_TRUE(dm->ListaPSRDisponible);
    EXPECT_TRUE(QFileInfo::exists(otra + QStringLiteral("/ListaPSRDb/ListaPSR.db")));
    // Working folders: made where the program needs them, the monthly ones not.
    EXPECT_EQ(dm->RutaImagenes, otra + QStringLiteral("/Imagenes"));
    for (const char *c : {"Bitacora", "ArchTexto", "Archivos CFDI", "Archivos CFDI/Cancelados"})
        EXPECT_TRUE(QFileInfo(otra + QLatin1Char('/') + QLatin1String(c)).isDir()) << c;
    EXPECT_FALSE(QFileInfo::exists(otra + QStringLiteral("/DbMensuales")));
    // The computer left the old database, logged in again and registered in the new one.
    EXPECT_EQ(registros, (QStringList{QStringLiteral("1,0"), QStringLiteral("0,1"), QStringLiteral("1,1")}));
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Cambio en Prefer")});
    EXPECT_EQ(llamadas, (QStringList{QStringLiteral("acceso"), QStringLiteral("usuario CAJ1")}));
    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("CAJ1"));
    EXPECT_EQ(dm->NombreEmpActual, QStringLiteral("Persona CAJ1"));
    EXPECT_EQ(dm->EmpresaActiva, 1);
    // The assertion stops the test before a null table is dereferenced. The table must be open
    // again once the switch is over.
    ASSERT_TRUE(dm->tDivisas);
    EXPECT_TRUE(dm->tDivisas->isOpen());
}

// The cases stop the switch at different points, from the level check to the upgrade. Each must
// show one message, keep the window open and leave dm, settings and user as they were. All share
// one dm, so a case that did not restore it would also spoil the next.
TEST_F(SelDBTest, UnCambioRechazadoOFallidoDejaLaCajaEnSuBase)
{
    struct Caso
    {
        const char *nombre;
        // Called inside the loop after the defaults are reset, so it can also set the level or the
        // failure flag for its own case.
        std::function<QString()> prepara; // the folder to switch to
        // Null marks the case whose reference file is deleted after it was picked; the expected
        // text is then sinReferencia.
        const char *mensaje;
        // Empty when the switch is refused before the old database is left. Cases that fail later
        // record "1,0" and "0,1", the first two entries of a successful switch, without the final
        // "1,1".
        QStringList registros;
    };
    const QString sinReferencia = QStringLiteral("El archivo de referencia no es válido,\rseleccione otra carpeta.");
    const Caso casos[] = {
        {"nivel Responsable",
         [&] {
             dm->NivelEmpActual = 1;
             return creaCarpeta(QStringLiteral("Nivel"));
         },
         "Solo una Persona con Acceso Total\rpuede cambiar la Base de Datos.",
         {}},
        {"la referencia desapareció", [&] { return creaCarpeta(QStringLiteral("SinRef")); }, nullptr, {}},
        {"sin base de datos",
         [&] { return creaCarpeta(QStringLiteral("SinBase"), kReferencia, false); },
         "No se encuentra Base de Datos.\r\rVerifique que esté funcionando la Red\ro que no haya sido borrada.",
         {}},
        {"base vacía",
         [&] {
             const QString c = creaCarpeta(QStringLiteral("Vacia"), kReferencia, false);
             // Opening for writing creates a file of zero bytes, and f closes it on return. SQLite
             // takes such a file as a database without tables, so unlike the case above the file
             // exists and the failure comes only after the old database was left.
             QFile f(c + QStringLiteral("/Tavrin.db"));
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             return c;
         },
         "No se encuentra Base de Datos.\r\rVerifique que esté funcionando la Red\ro que no haya sido borrada.",
         {QStringLiteral("1,0"), QStringLiteral("0,1")}},
        {"falla la actualización",
         [&] {
             fallaActualizacion = true;
             return creaCarpeta(QStringLiteral("Falla"));
         },
         "Se presentó el error: other\ren la Tabla: tDivisas.\r\rNo podrá trabajar con el Tavrin\rni grabar "
         "información.",
         {QStringLiteral("1,0"), QStringLiteral("0,1")}},
    };
    // Taken once, before the first case, so a setting changed by any case shows up even if later
    // ones leave it alone.
    const QStringList ajustesAntes = ajustes();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Must come before prepara, which may set these again for its case.
        dm->NivelEmpActual = 0;
        fallaActualizacion = false;
        registros.clear();
        llamadas.clear();
        const QString carpeta = c.prepara();
        auto w = ventana();
        elige(*w, carpeta + QStringLiteral("/Pravedb.zel"));
        // Deleted between the pick and the acceptance, to show that accepting checks the file
        // again instead of relying on the earlier answer.
        if (!c.mensaje)
            QFile::remove(carpeta + QStringLiteral("/Pravedb.zel"));
        const auto antes = dialogos.mensajes().size();
        w->btAceptarClick();
        EXPECT_EQ(dialogos.mensajes().mid(antes),
                  QStringList{c.mensaje ? QString::fromUtf8(c.mensaje) : sinReferencia});
        EXPECT_TRUE(w->isVisible());
        // Neither a login nor the closing of the program may be asked for when the switch did not
        // happen.
        EXPECT_TRUE(llamadas.isEmpty()) << llamadas.join(u'|').toStdString();
        EXPECT_EQ(registros, c.registros);
        EXPECT_EQ(dm->RutaBaseDatos, datos());
        EXPECT_EQ(dm->RutaPravedb, pravedb());
        EXPECT_EQ(dm->RutaBitacora, datos() + QStringLiteral("/Bitacora"));
        EXPECT_EQ(ajustes(), ajustesAntes);
        EXPECT_EQ(empresa(), QStringLiteral("Casa Vieja"));
        EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("ADMIN"));
        EXPECT_FALSE(dm->InicioFallido);
        ASSERT_TRUE(dm->tDivisas);
        EXPECT_TRUE(dm->tDivisas->isOpen());
    }
}

// Accepting without a choice warns and keeps the window open. Accepting the folder already in use
// closes it as accepted, but with no upgrade, login or registration.
TEST_F(SelDBTest, SinEleccionAvisaYLaMismaCarpetaSoloCierra)
{
    auto w = ventana();
    w->btAceptarClick();
    EXPECT_EQ(dialogos.mensajes(), QStringList{QStringLiteral("No seleccionó una nueva Base de Datos.")});
    EXPECT_TRUE(w->isVisible());

    // The fresh data folder's shared settings file is its reference file.
    cambiaA(*w, datos());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(llamadas.isEmpty()) << llamadas.join(u'|').toStdString();
    EXPECT_TRUE(registros.isEmpty());
    EXPECT_TRUE(actualizaciones.isEmpty());
    EXPECT_EQ(dm->ClaveEmpActual, QStringLiteral("ADMIN"));

    // Shown from the menu: modal, with the caller's links, and cancelled without a change.
    QStringList pasos;
    // Queued beforehand because Muestra blocks until the dialog closes; the timer fires inside the
    // dialog's own event loop and cancels it there.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<TfrmSelDB *>(QApplication::activeModalWidget());
        pasos << (d ? d->txBDActual->text() : QStringLiteral("sin ventana"));
        if (d)
            d->btCancelar->click();
    });
    TfrmSelDB::Muestra(nullptr, [&](TfrmSelDB &) { pasos << QStringLiteral("prepara"); });
    // The order shows that the caller's links are set before the window is up and running.
    EXPECT_EQ(pasos, (QStringList{QStringLiteral("prepara"), datos()}));
    EXPECT_EQ(dm->RutaBaseDatos, datos());
}

// Covers both ways in which a completed switch ends the program: a cancelled login, and an upgrade
// that asks for a restart.
TEST_F(SelDBTest, SinNuevoAccesoOConReinicioElProgramaSeCierra)
{
    // No login on the new books: the program must end.
    acceso.reset();
    const QString otra = creaCarpeta(QStringLiteral("Otra"));
    auto w = ventana();
    cambiaA(*w, otra);
    EXPECT_EQ(dialogos.mensajes(),
              QStringList{QStringLiteral("El programa tendrá que cerrarse para\rvolver a entrar como otra Persona.")});
    EXPECT_EQ(llamadas, (QStringList{QStringLiteral("acceso"), QStringLiteral("cierra")}));
    // A cancelled login leaves nobody logged in, with level -1, but the switch itself is not
    // undone: dm stays on the new folder.
    EXPECT_TRUE(dm->ClaveEmpActual.isEmpty());
    EXPECT_EQ(dm->NivelEmpActual, -1);
    EXPECT_EQ(dm->RutaBaseDatos, otra);
    EXPECT_EQ(w->result(), QDialog::Accepted);

    // An upgrade that changed the structure: restart on the new folder, no login now.
    llamadas.clear();
    // The cancelled login left the level at -1, and only level 0 may change the database.
    dm->NivelEmpActual = 0;
    reiniciar = true;
    const QString tercera = creaCarpeta(QStringLiteral("Tercera"));
    auto w2 = ventana();
    cambiaA(*w2, tercera);
    EXPECT_TRUE(dm->ReiniciarAlSalir);
    // The stubbed login would still answer as cancelled, but "acceso" is not in the list: with a
    // restart pending it is not even asked for.
    EXPECT_EQ(llamadas, QStringList{QStringLiteral("cierra")});
    EXPECT_EQ(leeIni(QStringLiteral("DataBasePath")), rutas::aGuardada(tercera));
    EXPECT_EQ(w2->result(), QDialog::Accepted);
}

// Switches in December to books with holidays, then leaves and returns, to show that next year's
// days are generated once and not duplicated.
TEST_F(SelDBTest, EnDiciembreSeGeneranUnaVezLosDiasNoLaborablesDelSiguienteAnio)
{
    const int anio = QDate::currentDate().year();
    hoy = QDate(anio, 12, 10);
    // Two of the three days are marked to be kept. January 1 and May 1 must reappear in the next
    // year and March 18 must not, hence the count of 2 below.
    diasNo = {{QDate(anio, 1, 1), true}, {QDate(anio, 3, 18), false}, {QDate(anio, 5, 1), true}};
    const QString otra = creaCarpeta(QStringLiteral("Otra"), kReferencia, true, QString());
    diasNo.clear();
    const QString tercera = creaCarpeta(QStringLiteral("Tercera"));

    auto w = ventana();
    cambiaA(*w, otra);
    EXPECT_EQ(cuentaDiasNo(anio + 1), 2);
    EXPECT_EQ(dm->dbMain()
                  .scalar(QStringLiteral("SELECT Descrpcion FROM tDiasNo WHERE Fecha = ? AND Conservar = 1"),
                          {QDate(anio + 1, 5, 1).toString(Qt::ISODate)})
                  .toString(),
              QStringLiteral("Día ") + QDate(anio, 5, 1).toString(Qt::ISODate));
    EXPECT_TRUE(llamadas.contains(QStringLiteral("progreso Generando Días No Laborables...")));
    // The empty text takes the progress notice away. Being the last call, it also places the
    // generation of days after the login.
    EXPECT_EQ(llamadas.constLast(), QStringLiteral("progreso "));
    // The company is activated without its warning, though the new books have none.
    EXPECT_EQ(dialogos.mensajes(),
              QStringList{QStringLiteral("Recuerde capturar los Días Festivos\rque cambian cada Año.")});
    // These books were made without a company row, so none can be active.
    EXPECT_EQ(dm->EmpresaActiva, 0);

    // Next year's days are there now: going back to those books adds nothing.
    dm->EmpresaActiva = 1;
    // The temporary window lives until the end of the full statement, so it is still there while
    // cambiaA runs the pending events.
    cambiaA(*ventana(), tercera);
    cambiaA(*ventana(), otra);
    EXPECT_EQ(cuentaDiasNo(anio + 1), 2);
    const QStringList mensajes = dialogos.mensajes();
    // Messages from all three switches are counted, so neither Tercera, which has no holidays to
    // copy, nor the return to Otra may repeat the reminder.
    EXPECT_EQ(mensajes.filter(QStringLiteral("Recuerde capturar")).size(), 1);
    EXPECT_TRUE(mensajes.constLast().startsWith(QStringLiteral("Debe registrar la información de la Empresa")))
        << mensajes.constLast().toStdString();
}

} // namespace
