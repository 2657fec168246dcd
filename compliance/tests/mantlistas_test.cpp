// The hand maintenance of the blocked-persons list database: the two list windows and the
// addition dialog; the search by bound "contains" criteria, the house's rows added (with their
// country, city and journal) and deleted, the downloaded rows kept, the customer of an added
// name detected once, and the print by the criteria; on a started data module of either backend.

#include "common/inifile.h"
#include "compliance/agregapsr.h"
#include "compliance/criterioslista.h"
#include "compliance/listausrbloq.h"
#include "compliance/lists/descargalistas.h"
#include "compliance/lists/evidencialistas.h"
#include "compliance/lists/mantlistas.h"
#include "listasdm_fixture.h"
#include "platform/reportes/reportlayout.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

using lstest::ImpresionGrabada;
using lstest::textoPdf;

// These tests work the two list windows and the MantListas functions on a real data module, then
// read the outcome back by SQL from the list and main databases, from the journal file and from
// the texts that `dialogos` recorded. Rows are seeded directly in the tables, and a window gets
// its addition through `enlaces.agregaNombre`, which fills in a dialog without showing it. Print
// jobs land in `impresion` while a test runs; the print test also makes real PDFs and reads their
// text. The last test needs no data module and only parses report layouts.
class MantListasTest : public lstest::ListasDataMainTest
{
protected:
    void SetUp() override
    {
        ListasDataMainTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here before `dm` is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->Pref.ChkUsrActListas = 1;
        // The journal lines looked for in the tests begin with this key.
        dm->ClaveEmpActual = QStringLiteral("ADMIN");
        // The installed printer is a member of the fixture, so it lives exactly as long as the
        // test; TearDown has to take it out again.
        EvidenciaListas::instala(&impresion);
    }
    void TearDown() override
    {
        // Uninstalled before the base is torn down, so that no pointer to `impresion` outlives the
        // fixture.
        EvidenciaListas::instala(nullptr);
        ListasDataMainTest::TearDown();
    }

    // Nationality, sector and risk are fixed, as the tests turn on the name alone. The company is
    // 1, the active one, unless the caller gives another.
    void cliente(const QString &clave, const QString &nombre, const QString &paterno, const QString &materno,
                 int empresa = 1)
    {
        dm->dbMain().exec(QStringLiteral("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, "
                                         "ApellidoMaterno, ClaveNacion, ClaveSector, ClaveRiesgo) VALUES (?, ?, ?, ?, "
                                         "?, 'MEX', '1', '1')"),
                          {empresa, clave, nombre, paterno, materno});
    }
    // Puts a row straight into the list, past the windows and their checks, and returns its key.
    // `sistema` tells a downloaded row from one of the house; `listaBlq` picks the blocked side or
    // the SDN side.
    int persona(const QString &nombre, bool sistema, bool listaBlq, const QString &ciudad = {})
    {
        const db::Database psr = dm->dbListaPSR();
        // MAX over an empty table is NULL, which COALESCE turns into 0, so the first person gets
        // key 1 and the next one 2.
        const int clave =
            psr.scalar(QStringLiteral("SELECT COALESCE(MAX(ClavePersona), 0) + 1 FROM tPersonasRiesgo")).toInt();
        // A city not given is stored as NULL, not as an empty text.
        psr.exec(QStringLiteral("INSERT INTO tPersonasRiesgo (ClavePersona, NumeroSuLista, NombreSDN, TipoSDN, "
                                "PrgSancionado, Ciudad, Sistema, ListaBlq) VALUES (?, 0, ?, 'individual', 'SDGT', ?, "
                                "?, ?)"),
                 {clave, nombre, ciudad.isEmpty() ? QVariant() : QVariant(ciudad), sistema, listaBlq});
        return clave;
    }
    // Reads the first value of the query as a number, so it serves for MAX as well as for COUNT.
    int cuenta(const db::Database &bd, const char *sql, const QVariantList &valores = {}) const
    {
        return bd.scalar(QString::fromUtf8(sql), valores).toInt();
    }
    // Runs the same search as the windows, without a window. The names are sorted here so that the
    // order a backend returns does not matter; the sort goes by character code, so expected lists
    // must have "50%" before "500" and "PENA" before "PEÑA".
    QStringList nombres(bool listaBlq, const MantListas::Criterios &c) const
    {
        auto ds = MantListas::AbreLista(*dm, listaBlq, c);
        QStringList r;
        for (ds->first(); !ds->eof(); ds->next())
            r << ds->text(QStringLiteral("NombreSDN"));
        r.sort();
        return r;
    }
    // Today's journal, read as Latin-1. It is empty when there is no file to open, so a search in
    // it fails as an ordinary expectation.
    QString bitacora() const
    {
        QFile f(dm->ArchivoBitacora(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // The dialog's answer as a person fills it in and presses "Agregar".
    std::function<int(int)> agrega(const QString &nombre, const QString &motivo, const QString &pais,
                                   const QString &ciudad = {}, QRadioButton *TfrmAgregaPSR::*tipo = nullptr)
    {
        // Captures by value, because the window calls this function after `agrega` has returned
        // and its parameters are gone.
        return [=](int modo) {
            TfrmAgregaPSR d;
            d.PonModo(modo);
            d.edNombre->setText(nombre);
            d.edMotivo->setText(motivo);
            d.edPais->setText(pais);
            d.edCiudad->setText(ciudad);
            // A null `tipo` leaves the dialog on the kind it opens with.
            if (tipo)
                (d.*tipo)->setChecked(true);
            // The handler is called directly, with no modal loop to block the test. The key is
            // read before the dialog goes out of scope; it is 0 when the dialog refused the data.
            d.btAgregarClick();
            return d.clave();
        };
    }
    // Guards the empty list, on which last() may not be called.
    QString ultimo() const { return dialogos.textos().isEmpty() ? QString() : dialogos.textos().last(); }

    ImpresionGrabada impresion;
};

TEST_F(MantListasTest, ClosedListDatabaseRefusesBothWindows)
{
    dm->ListaPSRDisponible = false;
    for (const bool bloqueados : {false, true}) {
        // Both windows are held as TfrmListaPSR, from which the blocked-persons window derives, so
        // the same steps run on each.
        std::unique_ptr<TfrmListaPSR> w =
            bloqueados ? std::make_unique<TfrmListaUsrBloq>() : std::make_unique<TfrmListaPSR>();
        w->show();
        // Lets events queued while showing run before visibility is checked.
        QApplication::processEvents();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(ultimo(), QStringLiteral("No fué posible abrir la Base de Datos\r") +
                                (bloqueados ? QStringLiteral("con la Lista de Personas Bloqueadas.")
                                            : QStringLiteral("con la Lista SDN/OFAC.")) +
                                QStringLiteral("\r\rDeberá llamar a Soporte Técnico."));
    }
}

// The name is typed in lower case and the customer is stored in mixed case with no second surname,
// so the detection depends on folding both. The first half follows one addition through every
// place it leaves a trace; the second repeats it and expects nothing new except the notice.
TEST_F(MantListasTest, AddedNameOfACustomerIsDetectedOnceAndAgainIsADuplicate)
{
    cliente(QStringLiteral("10000001"), QStringLiteral("Juan"), QStringLiteral("Perez"), QString());
    TfrmListaUsrBloq w;
    w.enlaces.agregaNombre = agrega(QStringLiteral("juan perez"), QStringLiteral("fraude"), QStringLiteral("México"),
                                    QStringLiteral("Puebla"));
    w.show();
    w.btAgregarClick();

    const db::Database psr = dm->dbListaPSR();
    // The detection is in the main database, not in the list's, and its motive is the typed
    // "fraude" in capitals.
    EXPECT_EQ(cuenta(dm->dbMain(), "SELECT COUNT(*) FROM tUsrDetecBloq WHERE NumEmp = 1 AND ClaveCliente = "
                                   "'10000001' AND ListaBlq = 1 AND Motivo = 'FRAUDE' AND AgregadoInus = 0"),
              1);
    EXPECT_TRUE(w.resultado());
    EXPECT_FALSE(w.isVisible()) << "the notice closes the window";
    EXPECT_TRUE(ultimo().startsWith(QStringLiteral("Alerta Crítica\r\rIMPORTANTE: La Persona: JUAN PEREZ\r\res un "
                                                   "Usuario dentro de la Base de Datos.")))
        << qPrintable(ultimo());
    // The house's row with the first keys of an empty country and city catalogue.
    EXPECT_EQ(cuenta(psr,
                     "SELECT COUNT(*) FROM tPersonasRiesgo WHERE ClavePersona = 1 AND NombreSDN = 'JUAN PEREZ' "
                     "AND TipoSDN = 'Individuo' AND ClaveCiudad = '100000' AND NumeroSuLista = 0 AND Sistema = 0 "
                     "AND ListaBlq = 1 AND FecUltAct = ?",
                     {QDate::currentDate()}),
              1);
    // The country was typed with an accent and is looked up here without it.
    EXPECT_EQ(cuenta(psr, "SELECT COUNT(*) FROM tPaises WHERE ClavePais = '100' AND Pais = 'Mexico'"), 1);
    EXPECT_EQ(cuenta(psr, "SELECT COUNT(*) FROM tCiudades WHERE ClaveCiudad = '100000' AND ClavePais = '100'"), 1);
    EXPECT_TRUE(bitacora().contains(QStringLiteral("\"ADMIN\",\"0\",\"tPersonasRiesgo\""))) << qPrintable(bitacora());

    // The same name again: the duplicate's number, no second row, detection or notice.
    const int avisos = int(dialogos.textos().size());
    TfrmListaUsrBloq otra;
    otra.enlaces.agregaNombre = agrega(QStringLiteral("JUAN PEREZ"), QStringLiteral("OTRO"), QStringLiteral("mexico"));
    otra.show();
    otra.btAgregarClick();
    // Exactly one dialog more than before: the duplicate notice. A second detection would have
    // added its alert as well.
    ASSERT_EQ(dialogos.textos().size(), avisos + 1);
    EXPECT_EQ(ultimo(), QStringLiteral("La Persona o Empresa: \rJUAN PEREZ\rYa se encuentra en la Lista,\rsu Número "
                                       "Interno es: 1"));
    EXPECT_EQ(cuenta(psr, "SELECT COUNT(*) FROM tPersonasRiesgo"), 1);
    EXPECT_EQ(cuenta(psr, "SELECT COUNT(*) FROM tPaises"), 1) << "the country found ignoring case";
    EXPECT_EQ(cuenta(dm->dbMain(), "SELECT COUNT(*) FROM tUsrDetecBloq"), 1);
    // A duplicate leaves the result unset, whereas the first window, which detected a customer,
    // reported true.
    EXPECT_FALSE(otra.resultado());
}

// The listed name must equal the whole joined name of the customer: "JUAN PEREZ" does not find
// Juan Perez Lopez. Case is folded for accented letters and Ñ too, as "María Peña" shows.
TEST_F(MantListasTest, CustomerLookUpJoinsTheNameAsStored)
{
    struct Caso
    {
        const char *nombre, *paterno, *materno, *listado;
        bool encontrado;
    };
    const Caso casos[] = {
        {"Juan", "Perez", "Lopez", "JUAN PEREZ LOPEZ", true},
        {"Juan", "Perez", "", "JUAN PEREZ", true},
        // Surnames left empty leave a blank after the name: a listed "JUAN" is not that customer.
        {"Juan", "", "", "JUAN", false},
        {"María", "Peña", "", "MARÍA PEÑA", true},
        {"Juan", "Perez", "Lopez", "JUAN PEREZ", false},
    };
    int n = 0;
    for (const Caso &c : casos) {
        // A "2" and the counter padded to seven digits: 20000001 for the first case, 20000002 for
        // the second.
        const QString clave = QStringLiteral("2%1").arg(++n, 7, 10, QLatin1Char('0'));
        // Each case must see its own customer only; one left from an earlier case could answer for
        // it.
        dm->dbMain().exec(QStringLiteral("DELETE FROM tCliente"));
        // The customer belongs to company 2 while company 1 is active, so the matches also prove
        // that the look-up is not limited to the active company.
        cliente(clave, QString::fromUtf8(c.nombre), QString::fromUtf8(c.paterno), QString::fromUtf8(c.materno), 2);
        EXPECT_EQ(MantListas::BuscaClienteConNombre(*dm, QString::fromUtf8(c.listado)),
                  c.encontrado ? clave : QString())
            << c.listado;
    }
}

TEST_F(MantListasTest, SearchesContainTheBoxTextsBoundAndFolded)
{
    // The rows come in near pairs, so that a loose match shows up as an extra name: Ñ against N, a
    // literal % against a digit, and one PEÑA on the SDN side that no blocked search may return.
    persona(QStringLiteral("PEÑA LOPEZ JUAN"), false, true, QStringLiteral("TIJUANA"));
    persona(QStringLiteral("PENA RUIZ ANA"), false, true);
    persona(QStringLiteral("GRUPO 50% SA"), true, true);
    persona(QStringLiteral("GRUPO 500 SA"), true, true);
    persona(QStringLiteral("O'BRIEN PEÑA"), true, false);
    struct Caso
    {
        bool listaBlq;
        MantListas::Criterios criterios;
        QStringList esperados;
    };
    // The box texts are plain text, not patterns: as a wildcard, the "_" of "grupo 50_" would
    // match both GRUPO rows, yet it finds none. Criteria add up, so PEÑA with a city containing
    // "méxico" finds nothing, since that row's city is TIJUANA. The text with DROP TABLE is bound
    // like the others, and the case after it still reads the table.
    const QList<Caso> casos{
        {true, {QStringLiteral("peña"), {}, {}}, {QStringLiteral("PEÑA LOPEZ JUAN")}},
        {true, {QStringLiteral("50%"), {}, {}}, {QStringLiteral("GRUPO 50% SA")}},
        {true, {QStringLiteral("grupo 50_"), {}, {}}, {}},
        {true, {{}, QStringLiteral("tij"), {}}, {QStringLiteral("PEÑA LOPEZ JUAN")}},
        {true, {QStringLiteral("PEÑA"), QStringLiteral("méxico"), {}}, {}},
        {true,
         {},
         {QStringLiteral("GRUPO 50% SA"), QStringLiteral("GRUPO 500 SA"), QStringLiteral("PENA RUIZ ANA"),
          QStringLiteral("PEÑA LOPEZ JUAN")}},
        {false, {QStringLiteral("'; DROP TABLE tPersonasRiesgo; --"), {}, {}}, {}},
        {false, {QStringLiteral("peña"), {}, {}}, {QStringLiteral("O'BRIEN PEÑA")}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(nombres(c.listaBlq, c.criterios), c.esperados) << qPrintable(c.criterios.nombre);

    // In the window: a "Que contenga" choice enables its box; an empty box lists the whole side.
    TfrmListaUsrBloq w;
    w.show();
    const CriteriosLista::Criterio &nombre = w.criterios()->at(0);
    EXPECT_FALSE(nombre.caja->isEnabled());
    // click() instead of setChecked(), so that whatever the window ties to a person's click runs
    // too.
    nombre.contiene->click();
    EXPECT_TRUE(nombre.caja->isEnabled());
    w.Busca();
    w.modelo()->settle();
    // Four of the five rows; the fifth belongs to the SDN side.
    EXPECT_EQ(w.modelo()->rowCount(), 4);
    nombre.caja->setText(QStringLiteral("peña"));
    w.btMostrar->click();
    w.modelo()->settle();
    EXPECT_EQ(w.modelo()->rowCount(), 1);
    // The labels follow the current row, here the only one left; its origin comes from `Sistema`
    // being false.
    EXPECT_EQ(w.lbNombre->text(), QStringLiteral("PEÑA LOPEZ JUAN"));
    EXPECT_EQ(w.pnOrigen->text(), QStringLiteral("Agregado Localmente"));
    // "peña" is still in the box, yet all four rows return without `btMostrar`: the choice alone
    // repeats the search and the text no longer counts.
    nombre.todos->click();
    w.modelo()->settle();
    EXPECT_EQ(w.modelo()->rowCount(), 4);
    EXPECT_FALSE(nombre.caja->isEnabled());
}

TEST_F(MantListasTest, DownloadedRowsStayAndHouseRowsAreDeletedIntoTheJournal)
{
    const int onu = persona(QStringLiteral("AL QAIDA"), true, true);
    const int propia = persona(QStringLiteral("JUAN PEREZ"), false, true);
    TfrmListaUsrBloq w;
    w.show();
    // Makes the row with that key the current one, which is the row the delete button acts on. The
    // ASSERT leaves only the lambda, not the test.
    const auto ve = [&](int clave) {
        const int renglon = w.modelo()->rowForKey({clave});
        ASSERT_GE(renglon, 0);
        w.dbgLista->setCurrentIndex(w.modelo()->index(renglon, 0));
    };
    ve(onu);
    EXPECT_EQ(w.pnOrigen->text(), QStringLiteral("Agregado desde Internet"));
    w.btBorrarClick();
    // Refused outright: no confirmation was prepared, because a downloaded row is never put to the
    // question.
    EXPECT_EQ(ultimo(), QStringLiteral("No es posible Borrar a la Persona o Empresa:\r\rAL QAIDA\r\rPorqué es un "
                                       "Registro Interno del Sistema"));

    ve(propia);
    // The answer is no, so both rows must still be there; the same click is then repeated with a
    // yes.
    dialogos.esperaConfirma(false, QStringLiteral("JUAN PEREZ?"));
    w.btBorrarClick();
    EXPECT_EQ(cuenta(dm->dbListaPSR(), "SELECT COUNT(*) FROM tPersonasRiesgo"), 2);
    dialogos.esperaConfirma(true, QStringLiteral("¿Está seguro de querer Borrar a la Persona o Empresa:\rJUAN PEREZ?"));
    w.btBorrarClick();
    EXPECT_EQ(cuenta(dm->dbListaPSR(), "SELECT COUNT(*) FROM tPersonasRiesgo WHERE ClavePersona = ?", {propia}), 0);
    EXPECT_EQ(cuenta(dm->dbListaPSR(), "SELECT COUNT(*) FROM tPersonasRiesgo"), 1);
    // The second field is "1" for a deletion, where the line of an addition carries "0".
    EXPECT_TRUE(bitacora().contains(QStringLiteral("\"ADMIN\",\"1\",\"tPersonasRiesgo\""))) << qPrintable(bitacora());
    EXPECT_TRUE(bitacora().contains(QStringLiteral("JUAN PEREZ")));
}

TEST_F(MantListasTest, SdnSideTakesTheKindAndCountsOnlyBlockedHouseRowsAsDuplicates)
{
    struct Caso
    {
        QRadioButton *TfrmAgregaPSR::*boton;
        const char *tipo;
    };
    // Pointers to members name the button before any dialog exists; each pass applies its own to a
    // new dialog. "No definido" and no choice at all both give "Individuo".
    const Caso casos[] = {{&TfrmAgregaPSR::rbEmpresa, "Empresa"},
                          {&TfrmAgregaPSR::rbBeneficiario, "Beneficiario"},
                          {&TfrmAgregaPSR::rbNoDefinido, "Individuo"},
                          {nullptr, "Individuo"}};
    TfrmListaPSR w;
    w.show();
    for (const Caso &c : casos) {
        w.enlaces.agregaNombre =
            agrega(QStringLiteral("ACME"), QStringLiteral("SDNT"), QStringLiteral("USA"), {}, c.boton);
        w.btAgregarClick();
        // The label already shows the new row, so the window has moved to it after adding.
        EXPECT_EQ(w.lbTipo->text(), QString::fromLatin1(c.tipo));
    }
    // The same name four times on the SDN side is four rows; none is a detection.
    EXPECT_EQ(cuenta(dm->dbListaPSR(), "SELECT COUNT(*) FROM tPersonasRiesgo WHERE ListaBlq = 0 AND Sistema = 0"), 4);
    // Keys 1 to 4, with no gap or reuse.
    EXPECT_EQ(cuenta(dm->dbListaPSR(), "SELECT MAX(ClavePersona) FROM tPersonasRiesgo"), 4);
    EXPECT_EQ(cuenta(dm->dbListaPSR(), "SELECT COUNT(*) FROM tCiudades"), 0) << "no city, no city key";

    // The checks, each with its box.
    TfrmAgregaPSR d;
    d.PonModo(1);
    // Each press gets one box further than the last: nothing filled, then the name, then the
    // motive with a country of blanks only, which counts as empty.
    d.btAgregarClick();
    d.edNombre->setText(QStringLiteral("X"));
    d.btAgregarClick();
    d.edMotivo->setText(QStringLiteral("Y"));
    d.edPais->setText(QStringLiteral("  "));
    d.btAgregarClick();
    EXPECT_EQ(dialogos.mensajes().mid(dialogos.mensajes().size() - 3),
              (QStringList{QStringLiteral("Debe escribir el Nombre de la Persona o la Empresa."),
                           QStringLiteral("Debe escribir el Motivo o Prg que Sanciona."),
                           QStringLiteral("Debe escribir los Datos del País.")}));
    // A refused dialog has stored nothing, and so has no key to give.
    EXPECT_EQ(d.clave(), 0);
}

TEST_F(MantListasTest, PrintTakesTheCriteriaOfTheSide)
{
    persona(QStringLiteral("PEÑA LOPEZ JUAN"), false, true, QStringLiteral("TIJUANA"));
    persona(QStringLiteral("PEÑA OHARA"), false, false);
    TfrmListaUsrBloq w;
    w.show();
    // Printed first with no criteria chosen, then with a name and a city, so the two recorded jobs
    // can be compared.
    w.btImprimeClick();
    const CriteriosLista::Criterio &nombre = w.criterios()->at(0);
    nombre.contiene->click();
    nombre.caja->setText(QStringLiteral("peña"));
    w.criterios()->at(1).contiene->click();
    w.criterios()->at(1).caja->setText(QStringLiteral("tij"));
    w.btImprimeClick();
    // Fatal, since the jobs are indexed just below.
    ASSERT_EQ(impresion.trabajos.size(), 2);
    const EvidenciaListas::Trabajo &todos = impresion.trabajos[0];
    EXPECT_EQ(todos.plantilla, QStringLiteral("ListaUsrBlq.Rpt"));
    EXPECT_EQ(todos.titulo, QStringLiteral("Lista de Personas Bloqueadas"));
    // value() gives an empty text if there are fewer formulas, so a short list fails the
    // comparison without an invalid access.
    EXPECT_EQ(todos.formulas.value(4), QStringLiteral("Titulo2 = ''"));
    EXPECT_TRUE(todos.seleccion.isEmpty());
    const EvidenciaListas::Trabajo &t = impresion.trabajos[1];
    EXPECT_EQ(t.formulas.value(4), QStringLiteral("Titulo2 = 'Nombre con el Texto: PEÑA, Ciudad con el Texto: TIJ'"));
    // The program capitalises the text and the report capitalises the column, so both sides of
    // `in` are folded alike; the criteria are joined by `and`.
    EXPECT_EQ(t.seleccion, QStringLiteral("'PEÑA' in ( UpperCase( {tPersonasRiesgo.NombreSDN} ) ) and 'TIJ' in ( "
                                          "UpperCase( {tPersonasRiesgo.Ciudad} ) )"));

    // A quote of the blocked side's text is doubled; the SDN side folds the name as its search does.
    EXPECT_EQ(MantListas::ArmaImpresion(*dm, true, {QStringLiteral("o'h"), {}, {}}).seleccion,
              QStringLiteral("'O''H' in ( UpperCase( {tPersonasRiesgo.NombreSDN} ) )"));
    EvidenciaListas::Trabajo sdn = MantListas::ArmaImpresion(*dm, false, {QStringLiteral("peña o"), {}, {}});
    EXPECT_EQ(sdn.plantilla, QStringLiteral("ListaPSR.Rpt"));
    EXPECT_EQ(sdn.seleccion, QStringLiteral("'PEÑA O' in ( UpperCase( {tPersonasRiesgo.NombreSDN} ) )"));
    const QString carpeta = DescargaListas::CarpetaListaPSR(*dm);
    QDir().mkpath(carpeta);
    for (const char *plantilla : {"ListaPSR.Rpt", "ListaUsrBlq.Rpt"}) {
        const QString destino = QDir(carpeta).filePath(QString::fromLatin1(plantilla));
        // QFile::copy does not overwrite, so a layout already there would make the copy fail.
        QFile::remove(destino);
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/") + QString::fromLatin1(plantilla), destino));
    }
    dm->Pref.PausaShowRpt = 0;
    // Called directly to make real PDFs; the recording printer stays installed for the windows.
    EvidenciaListas::ImpresionReportes reportes;
    // Both names contain PEÑA. "PEÑA O" fits only OHARA, and the city "TIJ" only the blocked row,
    // so each report must show one and leave out the other.
    for (const auto &[trabajo, nombreEsperado, ajeno] :
         {std::tuple{sdn, "PEÑA OHARA", "PEÑA LOPEZ JUAN"}, std::tuple{t, "PEÑA LOPEZ JUAN", "PEÑA OHARA"}}) {
        reportes.archivoPdf = QDir(carpeta).filePath(trabajo.plantilla + QStringLiteral(".pdf"));
        ASSERT_TRUE(reportes.imprime(*dm, trabajo)) << qPrintable(ultimo());
        const QString texto = textoPdf(reportes.archivoPdf);
        // An unreadable PDF gives an empty text, which fails here; the absence checked next could
        // not reveal that by itself.
        EXPECT_TRUE(texto.contains(QString::fromUtf8(nombreEsperado))) << qPrintable(texto);
        EXPECT_FALSE(texto.contains(QString::fromUtf8(ajeno))) << qPrintable(texto);
    }
}

// A plain TEST, as reading a layout needs only the source folder. The reader's own error text is
// added to the failure.
TEST(ListasLayouts, TheProgramsLayoutsRead)
{
    for (const char *plantilla : {"ListaPSR.Rpt", "ListaUsrBlq.Rpt", "ListaSAT.rpt"}) {
        QString error;
        EXPECT_TRUE(reportes::ReportLayout::lee(
            QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/") + QString::fromLatin1(plantilla), &error))
            << plantilla << ": " << error.toStdString();
    }
}

} // namespace
