/*
 * Drives the TfrmEmpresa window through its widgets and handlers, then checks the rows, ini keys,
 * dialogs and dm state that result. EmpresaTest redirects two dm callbacks into its own fields, so
 * a test can see what the window asked of the menus and the marquee. Its helper registra opens a
 * new entry, fills it and saves it in one call. EmpresaConDatosTest adds a stored, active company
 * with dependent rows for the tests that edit or delete. A question has to be given its answer
 * before the call that raises it, and an entry left open by a refused save is cancelled before its
 * window goes away.
 */
#include "catalogo_fixture.h"

#include "common/inifile.h"
#include "shell/empresa.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Googletest builds a new fixture object for each test, so menus and marquesina start empty every
// time. The callbacks set in SetUp capture this object and write straight into those two fields.
class EmpresaTest : public cattest::CatalogoTest
{
protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base SetUp only returns from that function, so the state
        // is checked afterwards, before dm is touched.
        CatalogoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Calls are appended rather than overwritten, so a test can check the last state or the
        // exact sequence. The marquee below keeps just its latest text.
        dm->enlaces.habilitaMenus = [this](bool h) { menus << h; };
        dm->enlaces.muestraEmpresa = [this](const QString &t) { marquesina = t; };
    }
    // The raw QVariant is returned so that a test can tell NULL from an empty value with isNull(),
    // as is done for UltCierre.
    QVariant valor(const QString &sql, const QVariantList &params = {}) { return dm->dbMain().scalar(sql, params); }
    // A new company typed in the window; the weekday boxes as given ("1" marked).
    bool registra(TfrmEmpresa &w, const QString &numero, const QString &dias = QStringLiteral("1000000"),
                  const QDate &inicio = QDate(2024, 3, 5))
    {
        // The new entry has to be open before the fields are filled, since the values belong to
        // that row.
        w.btNuevaClick();
        // setText replaces the number a new entry already proposes. Typing with keyClicks goes in
        // at the cursor and could leave both numbers in the field.
        w.edNumEmp->setText(numero);
        QTest::keyClicks(w.edEmpresa, QStringLiteral("Cambios del Norte SA de CV"));
        // Typed in lower case on purpose: the stored RFC is expected in capitals.
        QTest::keyClicks(w.edRFC, QStringLiteral("cno010101abc"));
        w.edFecIniOps->setText(inicio.toString(QStringLiteral("dd/MM/yyyy")));
        // Position 0 is Sunday and position 6 is Saturday, so "1000000" makes only Sunday a rest
        // day. The mask must have seven characters, because each box reads its own position.
        for (int i = 0; i < 7; ++i)
            w.chDia[i]->setChecked(dias[i] == QLatin1Char('1'));
        // False means the save was refused; the entry is then still open and the caller has to
        // cancel it.
        return w.Graba(false);
    }
    QString ajuste(const QString &archivo, const QString &clave)
    {
        // The file is opened anew on each call, so the value read is the one stored by then. The
        // "?" default keeps a missing key apart from a key stored empty.
        TIniFile ini(archivo);
        return ini.ReadString(QStringLiteral("Control"), clave, QStringLiteral("?"));
    }
    QList<bool> menus;
    QString marquesina;
};

// Saving the first company writes more than its own row: the general public customer 10000000 with
// two images, the tSistema row and two ini keys. 5 March 2024 is a Tuesday, so with only Sunday
// marked the start date is kept as typed.
TEST_F(EmpresaTest, LaPrimeraEmpresaQuedaActivaConSuPublicoEnGeneralYSistema)
{
    // Emptied first, so the tSistema row checked below can only come from this save.
    dm->dbMain().exec(QStringLiteral("DELETE FROM tSistema"));
    TfrmEmpresa w;
    w.show();
    ASSERT_TRUE(registra(w, QStringLiteral("7"))) << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT Empresa FROM tEmpresa WHERE NumEmp = 7")).toString(),
              QStringLiteral("Cambios del Norte SA de CV"));
    EXPECT_EQ(valor(QStringLiteral("SELECT RFC FROM tEmpresa WHERE NumEmp = 7")).toString(),
              QStringLiteral("CNO010101ABC"));
    EXPECT_EQ(valor(QStringLiteral("SELECT ClaveOrgSuperv FROM tEmpresa WHERE NumEmp = 7")).toString(),
              QStringLiteral("001002"));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT Nombre FROM tCliente WHERE NumEmp = 7 AND ClaveCliente = '10000000'")).toString(),
        QStringLiteral("PUBLICO EN GENERAL"));
    // Two image rows exist for this customer, so the order by Posicion decides which one scalar()
    // returns. The expected name starts with a single backslash.
    EXPECT_EQ(valor(QStringLiteral("SELECT Imagen FROM tImagenes WHERE NumEmp = 7 AND ClaveCliente = '10000000' "
                                   "ORDER BY Posicion"))
                  .toString(),
              QStringLiteral("\\Foto_Cred.bmp"));
    EXPECT_EQ(cuenta(QStringLiteral("tImagenes"), QStringLiteral("NumEmp = 7")), 2);
    EXPECT_EQ(valor(QStringLiteral("SELECT Nombre FROM tSistema")).toString(), dm->TituloAplicacion);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT NumVersion FROM tSistema")).toDouble(), 29.9);
    EXPECT_EQ(valor(QStringLiteral("SELECT Pais FROM tSistema")).toString(), QStringLiteral("MEX"));
    // Active at once: in memory, in Tavrin.INI, with the seal check starting at its start date.
    EXPECT_EQ(dm->EmpresaActiva, 7);
    EXPECT_EQ(ajuste(ini(), QStringLiteral("EmpresaActiva")), QStringLiteral("7"));
    // Day comes before month in this key: 5 March is written 05/03/2024.
    EXPECT_EQ(ajuste(pravedb(), QStringLiteral("CkSeFe")), QStringLiteral("05/03/2024"));
    EXPECT_EQ(dm->FechaIniOps, QDate(2024, 3, 5));
    // No commercial name was typed, so the marquee falls back to the legal name.
    // PredeterminarActivaLaEmpresaMostrada covers the case where one exists.
    EXPECT_EQ(marquesina, QStringLiteral("Cambios del Norte SA de CV"));
    EXPECT_FALSE(w.isVisible());
}

// Runs the number limits and weekday masks through the same save. 0 and 30001 lie just outside the
// range, while 1 and 30000 are accepted. Seven rest days are refused outright; none at all raises
// the Sunday question, whose answer decides whether the save goes on.
TEST_F(EmpresaTest, NumeroYDiasDeUnaEmpresaNueva)
{
    struct Caso
    {
        const char *numero;
        const char *dias;
        bool dom; // the answer to the Sunday question
        bool graba;
        // Null means the save must show no message at all. That includes answering no to the
        // Sunday question, which stops the save silently.
        const char *mensaje;
        // The mask expected in DiasSemNo, or null when nothing may be stored; it is set in exactly
        // the cases where graba is true.
        const char *guardado;
    };
    const Caso casos[] = {
        {"0", "1000000", false, false, "El Número de la Empresa debe ser\rentre 1 y 30000.", nullptr},
        {"30001", "1000000", false, false, "El Número de la Empresa debe ser\rentre 1 y 30000.", nullptr},
        {"30000", "1111111", false, false,
         "Usted ha marcado todos los días,\rde la semana como no laborables.\r\rEsto no es posible.", nullptr},
        {"30000", "0000000", false, false, nullptr, nullptr},
        {"30000", "0000000", true, true, nullptr, "0000000"},
        {"1", "0000001", false, true, nullptr, "0000001"},
    };
    for (const Caso &c : casos) {
        // Adds the number and mask to any failure message, since all the cases share the same
        // assertions.
        SCOPED_TRACE(std::string(c.numero) + " " + c.dias);
        // Only one company can be registered, so a row left by an accepted case would make the
        // next entry impossible.
        dm->dbMain().exec(QStringLiteral("DELETE FROM tEmpresa"));
        // An accepted case also activates its company, so the number in memory is reset along with
        // the table.
        dm->EmpresaActiva = 0;
        TfrmEmpresa w;
        w.show();
        // The message list keeps growing across the loop. Its length is noted here so that only
        // this case's messages are compared.
        const int antes = static_cast<int>(dialogos.mensajes().size());
        // Only a mask without rest days raises the question. The answer has to be in place before
        // registra, because the question comes up during the save.
        if (QString::fromLatin1(c.dias) == QStringLiteral("0000000"))
            dialogos.esperaConfirma(c.dom, QStringLiteral("se Trabaja en Dómingo"));
        // 2024-03-06 is a Wednesday: no move of the start date.
        EXPECT_EQ(registra(w, QString::fromLatin1(c.numero), QString::fromLatin1(c.dias), QDate(2024, 3, 6)), c.graba);
        dialogos.verifica();
        const QStringList mensajes = dialogos.mensajes().mid(antes);
        if (c.mensaje)
            EXPECT_EQ(mensajes.value(0), QString::fromUtf8(c.mensaje));
        else
            EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(u'|').toStdString();
        if (c.guardado) {
            // The table was emptied for this case, so the query needs no company filter.
            EXPECT_EQ(valor(QStringLiteral("SELECT DiasSemNo FROM tEmpresa")).toString(),
                      QString::fromLatin1(c.guardado));
        } else {
            EXPECT_TRUE(w.editando()); // the entry stays open
            EXPECT_EQ(cuenta(QStringLiteral("tEmpresa")), 0);
            EXPECT_EQ(cuenta(QStringLiteral("tCliente")), 0);
            // Ends the entry the refused save left open, before w is destroyed at the end of this
            // pass.
            w.tabla().cancel();
        }
    }
}

// 3 March 2024 is a Sunday and Sunday is marked as a rest day, so the stored start becomes Monday
// 4 March and a single notice says so. A second window then refuses to open another entry.
TEST_F(EmpresaTest, UnInicioEnDomingoPasaAlLunesYSoloHayUnaEmpresa)
{
    TfrmEmpresa w;
    w.show();
    ASSERT_TRUE(registra(w, QStringLiteral("1"), QStringLiteral("1000000"), QDate(2024, 3, 3)));
    EXPECT_EQ(valor(QStringLiteral("SELECT FecIniOps FROM tEmpresa")).toDate(), QDate(2024, 3, 4));
    // filter() keeps the messages that contain this text. Together with the ending checked below
    // it fixes both ends of the notice and leaves the middle untested.
    const QStringList aviso =
        dialogos.mensajes().filter(QStringLiteral("La fecha seleccionada es un día no laborable,\r\r"));
    ASSERT_EQ(aviso.size(), 1) << dialogos.textos().join(u'|').toStdString();
    EXPECT_TRUE(aviso[0].endsWith(QStringLiteral("\r\rSe ha cambiado al siguiente día habil.")))
        << aviso[0].toStdString();
    // The refusal rests on the stored row, so it must also hold in a window that did not register
    // the company itself.
    TfrmEmpresa otra;
    otra.show();
    otra.btNuevaClick();
    EXPECT_FALSE(otra.editando());
    EXPECT_EQ(dialogos.mensajes().constLast(), QStringLiteral("Solo es posible registrar una Empresa."));
}

// Uses three windows for the outcomes of the button: a stored company is activated, a row being
// edited is refused, and an empty table has nothing to activate.
TEST_F(EmpresaTest, PredeterminarActivaLaEmpresaMostrada)
{
    inserta(QStringLiteral("tEmpresa"), {{"NumEmp", 3},
                                         {"Empresa", "Divisas Sur"},
                                         {"NomComercial", "El Sur"},
                                         {"FecIniOps", QDate(2024, 1, 2)},
                                         {"DiasSemNo", "1000000"}});
    // Cleared so that the 3 expected below can only come from the button.
    dm->EmpresaActiva = 0;
    TfrmEmpresa w;
    w.show();
    w.IrAFila(0);
    w.btPredeterminarClick();
    EXPECT_EQ(dm->EmpresaActiva, 3);
    EXPECT_EQ(ajuste(ini(), QStringLiteral("EmpresaActiva")), QStringLiteral("3"));
    // The commercial name "El Sur" wins over the legal name "Divisas Sur" when both exist.
    EXPECT_EQ(marquesina, QStringLiteral("El Sur"));
    EXPECT_FALSE(w.isVisible());
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_TRUE(menus.constLast());

    TfrmEmpresa editando;
    editando.show();
    // Typing in a field is enough to put the row into edit, which is what makes the button refuse.
    QTest::keyClicks(editando.edTel, QStringLiteral("5555"));
    editando.btPredeterminarClick();
    EXPECT_EQ(dialogos.mensajes().constLast(),
              QStringLiteral("No se puede Establecer una Empresa mientras se está modificando."));
    editando.tabla().cancel();

    // The table is emptied before the third window is created, so that window never has a row to
    // show.
    dm->dbMain().exec(QStringLiteral("DELETE FROM tEmpresa"));
    TfrmEmpresa vacia;
    vacia.show();
    vacia.btPredeterminarClick();
    EXPECT_EQ(dialogos.mensajes().constLast(), QStringLiteral("No existen Empresas para predeterminar."));
    // Earlier windows also called the menu callback. Clearing the list lets the last check demand
    // exactly one call, the one made by closing.
    menus.clear();
    // Closing with no company to work with warns the user and switches the menus off.
    vacia.close();
    EXPECT_EQ(dialogos.mensajes().constLast(), QStringLiteral("Debe indicar una Empresa Predeterminada."));
    EXPECT_EQ(menus, QList<bool>{false});
}

// Adds company 2 with a closing date, a customer, operations and a quotation, and makes it active.
// One operation of company 5 serves as a control, showing which deletions are limited to a company
// and which are not.
class EmpresaConDatosTest : public EmpresaTest
{
protected:
    void SetUp() override
    {
        EmpresaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        inserta(QStringLiteral("tEmpresa"), {{"NumEmp", 2},
                                             {"Empresa", "Divisas Sur"},
                                             {"FecIniOps", QDate(2024, 1, 2)},
                                             {"UltCierre", QDate(2024, 3, 1)},
                                             {"DiasSemNo", "1000000"}});
        inserta(QStringLiteral("tCliente"),
                {{"NumEmp", 2}, {"ClaveCliente", "10000001"}, {"Nombre", "Ana"}, {"MesUltCierre", 2}});
        inserta(QStringLiteral("tProces"), {{"NumEmp", 2}, {"Folio", 33}, {"Tipo", "C"}});
        inserta(QStringLiteral("tMovtos"), {{"NumEmp", 2}, {"Folio", 34}, {"Tipo", "V"}});
        inserta(QStringLiteral("tProces"), {{"NumEmp", 5}, {"Folio", 1}, {"Tipo", "C"}});
        inserta(QStringLiteral("tCotizOficial"),
                {{"NumeroDivisa", 1}, {"Fecha", QDate(2024, 3, 1)}, {"CotizOfic", 17.1}});
        // ActivaEmpresa takes no company number, so the active one is set in dm first.
        dm->EmpresaActiva = 2;
        ASSERT_TRUE(dm->ActivaEmpresa(false));
        // Taken as a baseline because the catalogue's size depends on the base fixture; the
        // deletion test only needs it unchanged.
        divisas = cuenta(QStringLiteral("tDivisas"));
    }
    // Stays 0 if activation fails, which does no harm: googletest skips the test body after a
    // fatal failure in SetUp.
    qint64 divisas = 0;
};

// Calls BorraOperaciones twice on one window: first with the date prompt declined, which must
// change nothing, then with a Sunday, which must move to Monday.
TEST_F(EmpresaConDatosTest, BorrarOperacionesConservaClientesYEmpresaConNuevaFecha)
{
    TfrmEmpresa w;
    w.show();
    // Refused without a date; nothing goes.
    dialogos.esperaConfirma(true, QStringLiteral("¿ Esta seguro de querer borrar todas las operaciones\rde la "
                                                 "Empresa: Divisas Sur ?"));
    // Replaces the date prompt. False stands for a declined prompt, so the date argument is left
    // alone.
    w.pideFechaInicio = [](QDate &) { return false; };
    w.BorraOperaciones();
    dialogos.verifica();
    EXPECT_EQ(dialogos.mensajes().constLast(),
              QStringLiteral("Debe indicar una Nueva Fecha de Inicio de Operaciones."));
    EXPECT_TRUE(w.btBorraOps->isEnabled());
    // Both operations are still there, that of company 2 and that of company 5.
    EXPECT_EQ(cuenta(QStringLiteral("tProces")), 2);

    // 2024-06-09 is a Sunday: the new start is the Monday.
    dialogos.esperaConfirma(true, QStringLiteral("todas las operaciones"));
    // The chosen date travels back through the reference, and true confirms it.
    w.pideFechaInicio = [](QDate &f) {
        f = QDate(2024, 6, 9);
        return true;
    };
    w.BorraOperaciones();
    dialogos.verifica();
    EXPECT_EQ(dialogos.mensajes().constLast(),
              QStringLiteral("El proceso se efectuó correctamente.\rLa nueva Fecha de Inicio de Operaciones es: "
                             "10/06/2024"));
    EXPECT_EQ(cuenta(QStringLiteral("tProces"), QStringLiteral("NumEmp = 2")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tMovtos")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tProces"), QStringLiteral("NumEmp = 5")), 1); // another company's
    // The seeded quotation carries no company number, so it goes with the operations. The tDivisas
    // catalogue has to survive.
    EXPECT_EQ(cuenta(QStringLiteral("tCotizOficial")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("tDivisas")), divisas);
    // The customer stays but the closing month seeded as 2 returns to 0, because the closings it
    // referred to are gone.
    EXPECT_EQ(valor(QStringLiteral("SELECT MesUltCierre FROM tCliente WHERE ClaveCliente = '10000001'")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT IncEnEdoCta FROM tCliente WHERE ClaveCliente = '10000001'")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT FecIniOps FROM tEmpresa WHERE NumEmp = 2")).toDate(), QDate(2024, 6, 10));
    // The seeded closing of 1 March 2024 must disappear from the row and from dm's memory alike,
    // or the two would disagree about the restarted company.
    EXPECT_TRUE(valor(QStringLiteral("SELECT UltCierre FROM tEmpresa WHERE NumEmp = 2")).isNull());
    EXPECT_EQ(dm->FechaTrabajo, QDate(2024, 6, 10));
    EXPECT_FALSE(dm->FechaUltCierre.isValid());
    EXPECT_EQ(ajuste(pravedb(), QStringLiteral("CkSeFe")), QStringLiteral("10/06/2024"));
    EXPECT_EQ(ajuste(pravedb(), QStringLiteral("NumPoliza")), QStringLiteral("1"));
    EXPECT_EQ(dm->UltFolioProces[0], -1);
    EXPECT_FALSE(w.isVisible());
}

// Tries the deletion three times: with the question declined, with an edit pending, and with the
// question accepted. Only the last may remove anything.
TEST_F(EmpresaConDatosTest, BorrarLaEmpresaSoloTrasSuPreguntaYConTodaSuInformacion)
{
    TfrmEmpresa w;
    w.show();
    // The whole question is kept in one variable because both answers are given to the same text.
    // Elsewhere a fragment is enough to match.
    const QString pregunta =
        QStringLiteral("¿ Esta seguro de querer borrar la Empresa: \r\rDivisas Sur\r\ry toda su información ?");
    dialogos.esperaConfirma(false, pregunta);
    w.btBorrarClick();
    dialogos.verifica();
    EXPECT_EQ(cuenta(QStringLiteral("tEmpresa")), 1);
    EXPECT_EQ(cuenta(QStringLiteral("tProces")), 2);

    // Not while the row is being changed.
    QTest::keyClicks(w.edTel, QStringLiteral("5555"));
    // No answer is set up here: the pending edit has to stop the deletion by itself.
    w.btBorrarClick();
    EXPECT_EQ(cuenta(QStringLiteral("tEmpresa")), 1);
    // The edit must end first, or the next attempt would be stopped in the same way.
    w.tabla().cancel();

    dialogos.esperaConfirma(true, pregunta);
    w.btBorrarClick();
    dialogos.verifica();
    // The counts have no company filter, so the operation of company 5 must be gone too.
    // BorraOperaciones, by contrast, leaves that row in place.
    for (const char *t : {"tEmpresa", "tProces", "tMovtos", "tCliente", "tCotizOficial"})
        EXPECT_EQ(cuenta(QString::fromLatin1(t)), 0) << t;
    EXPECT_EQ(dm->EmpresaActiva, 0);
    // With no active company the marquee shows this fixed word instead of a name.
    EXPECT_EQ(marquesina, QStringLiteral("Empresa"));
    // An empty result means the key is present but blank; a missing key would read "?".
    EXPECT_EQ(ajuste(pravedb(), QStringLiteral("CkSeFe")), QString());
    // Deleting the company leaves no lines in the log, whereas an ordinary change to its row adds
    // one.
    EXPECT_TRUE(bitacora().isEmpty()) << bitacora().join(u'|').toStdString();
}

// Edits the active company and expects the marquee to follow the new commercial name without a
// fresh activation. Its number and rest days are locked while it is shown.
TEST_F(EmpresaConDatosTest, UnCambioDeLaEmpresaActivaSeReleeYVaALaBitacora)
{
    TfrmEmpresa w;
    w.show();
    EXPECT_TRUE(w.edNumEmp->isReadOnly());
    EXPECT_FALSE(w.gbDiasSemNo->isEnabled());
    // The seeded row has neither a commercial name nor an RFC, so the typed text becomes the whole
    // value of each field.
    QTest::keyClicks(w.edNomComercial, QStringLiteral("Sur Centro"));
    QTest::keyClicks(w.edRFC, QStringLiteral("dsu"));
    ASSERT_TRUE(w.Graba(false)) << dialogos.textos().join(u'|').toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT RFC FROM tEmpresa WHERE NumEmp = 2")).toString(), QStringLiteral("DSU"));
    EXPECT_EQ(marquesina, QStringLiteral("Sur Centro"));
    EXPECT_EQ(dm->EmpresaActiva, 2);
    // The general public customer comes with a new company only; saving a change must not add it.
    EXPECT_EQ(cuenta(QStringLiteral("tCliente"), QStringLiteral("ClaveCliente = '10000000'")), 0);
    const QStringList lineas = bitacora();
    // Two columns changed but the log gets one line, as both belong to a single save of the row.
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_TRUE(lineas[0].contains(QStringLiteral("\"tEmpresa\""))) << lineas[0].toStdString();
}

} // namespace

namespace {

TEST_F(EmpresaConDatosTest, CiudadesConservaLoEscritoYSinCatalogoLoDice)
{
    // Added before the window is created, so the combo boxes can already offer it.
    inserta(QStringLiteral("tCiudad"), {{"ClaveCiudad", "0001"}, {"Ciudad", "TIJUANA"}});
    TfrmEmpresa w;
    w.show();
    // A saved company: the change typed before "Ciudades..." is the one stored at the close.
    QTest::keyClicks(w.edDireccion1, QStringLiteral("Revolucion 100"));
    // abreCiudades has not been set yet, so the button can only report that the catalogue is
    // unavailable. The typed address must survive even that.
    w.btCiudades->click();
    EXPECT_EQ(dialogos.mensajes().constLast(), QStringLiteral("El Catálogo de Ciudades todavía no está disponible."));
    EXPECT_EQ(w.edDireccion1->text(), QStringLiteral("Revolucion 100"));
    ASSERT_TRUE(w.editando());

    // With the catalogue, a city added there is offered, and what was typed and chosen stays.
    w.cbCiudSuc->setCurrentIndex(w.cbCiudSuc->findData(QStringLiteral("0001")));
    QTest::keyClicks(w.edMunicSuc, QStringLiteral("Tijuana"));
    // Plays the part of the catalogue window: the city is added while it would be open, so the
    // combo boxes have to reload afterwards to offer it.
    w.abreCiudades = [this] { inserta(QStringLiteral("tCiudad"), {{"ClaveCiudad", "0002"}, {"Ciudad", "ENSENADA"}}); };
    w.btCiudadesSuc->click();
    // findData returns -1 for a missing key. The button used belongs to the branch address, yet
    // the other combo box is checked, because both lists must be reloaded.
    EXPECT_GE(w.cbCiudad->findData(QStringLiteral("0002")), 0);
    // Compared by key, not by index: the reload adds a city and may shift positions, so the choice
    // has to be restored by its key.
    EXPECT_EQ(w.cbCiudSuc->currentData().toString(), QStringLiteral("0001"));
    EXPECT_EQ(w.edMunicSuc->text(), QStringLiteral("Tijuana"));
    EXPECT_EQ(w.edDireccion1->text(), QStringLiteral("Revolucion 100"));
    dialogos.esperaConfirma(true, QStringLiteral("Hizo cambios"));
    // Closing with a pending edit asks whether to keep the changes. The yes given above makes the
    // close store them.
    w.close();
    dialogos.verifica();
    EXPECT_EQ(valor(QStringLiteral("SELECT Direccion1 FROM tEmpresa WHERE NumEmp = 2")).toString(),
              QStringLiteral("Revolucion 100"));
    EXPECT_EQ(valor(QStringLiteral("SELECT CveCiudSuc FROM tEmpresa WHERE NumEmp = 2")).toString(),
              QStringLiteral("0001"));
    EXPECT_EQ(valor(QStringLiteral("SELECT MunicSuc FROM tEmpresa WHERE NumEmp = 2")).toString(),
              QStringLiteral("Tijuana"));
}

// The same guarantee for a company that has no row yet: neither the typed name nor the proposed
// number 1 may be lost.
TEST_F(EmpresaTest, UnaEmpresaNuevaConservaLoEscritoTrasCiudades)
{
    TfrmEmpresa w;
    w.show();
    w.btNuevaClick();
    QTest::keyClicks(w.edEmpresa, QStringLiteral("Cambios del Norte SA de CV"));
    w.btCiudades->click();
    EXPECT_TRUE(w.editando());
    EXPECT_EQ(w.edEmpresa->text(), QStringLiteral("Cambios del Norte SA de CV"));
    EXPECT_EQ(w.edNumEmp->text(), QStringLiteral("1"));
    w.tabla().cancel();
}

// A name made only of blanks counts as missing. This is checked for a stored company, whose old
// name must remain, and for a new one, which must leave no rows.
TEST_F(EmpresaConDatosTest, SinRazonSocialSeNombraElCampo)
{
    const QString aviso = QStringLiteral("Debe escribir la Razón Social de la Empresa.");
    TfrmEmpresa w;
    w.show();
    // clear() changes the text from code and emits no textEdited; the key presses that follow do,
    // as a user's typing would.
    w.edEmpresa->clear();
    QTest::keyClicks(w.edEmpresa, QStringLiteral("  "));
    EXPECT_FALSE(w.Graba(false));
    EXPECT_EQ(dialogos.mensajes().constLast(), aviso);
    EXPECT_TRUE(w.editando());
    EXPECT_EQ(valor(QStringLiteral("SELECT Empresa FROM tEmpresa WHERE NumEmp = 2")).toString(),
              QStringLiteral("Divisas Sur"));
    w.tabla().cancel();

    // With a company still stored, the second half could not open a new entry.
    dm->dbMain().exec(QStringLiteral("DELETE FROM tEmpresa"));
    dm->EmpresaActiva = 0;
    TfrmEmpresa nueva;
    nueva.show();
    nueva.btNuevaClick();
    EXPECT_FALSE(nueva.Graba(false));
    EXPECT_EQ(dialogos.mensajes().constLast(), aviso);
    EXPECT_EQ(cuenta(QStringLiteral("tEmpresa")), 0);
    // The refusal has to come before the general public customer is written, or that customer
    // would be left without a company.
    EXPECT_EQ(cuenta(QStringLiteral("tCliente"), QStringLiteral("ClaveCliente = '10000000'")), 0);
    nueva.tabla().cancel();
}

} // namespace
