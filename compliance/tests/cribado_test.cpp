// The screening of a person: which list and which code each kind of entry gives, how names
// are tidied and compared, what happens when a list cannot be read, and the notices of a
// customer save.

#include "cribado_fixture.h"

#include "core/db/database.h"

#include <QFile>

namespace {

using crtest::CribadoTest;
using crtest::Persona;

// The PEP-list library: one name on it; "Falla Servidor" cannot be checked.
int libreriaPEP(const char *nombre, const char **puesto, const char **observaciones, const char **ciudad,
                const char **pais)
{
    *observaciones = *ciudad = *pais = "";
    // QByteArray compares the text; == between two char pointers would compare addresses. The
    // pointers handed back are to string literals, so they stay valid after the return and must
    // not be freed.
    if (QByteArray(nombre) == "Falla Servidor") {
        *puesto = "Sin conexion";
        return -1;
    }
    // The match is exact, so the screening has to pass the name without its accent but with its
    // case kept: "Juan" and "Pérez" must arrive as "Juan Perez".
    const bool hallado = QByteArray(nombre) == "Juan Perez";
    *puesto = hallado ? "DIPUTADO" : "";
    return hallado ? 1 : 0;
}

// One search and its expected result. The text in que only names the case in a failure message,
// and motivo counts only when codigo is not 0.
struct Caso
{
    const char *que;
    Persona persona;
    int codigo;
    QString motivo;
};

// All rows are loaded once and every case is searched against all of them, so a new row must not
// share a name, RFC, identification or document with another case.
TEST_F(CribadoTest, CadaListaDaSuCodigoYSuMotivo)
{
    persona("JOHN SMITH", "SDGT", true, false);
    // The SDN row goes in before the blocked one and gets the lower key, so the expected 10 shows
    // that the blocked side is preferred and not simply the first row stored.
    persona("MARIA LOPEZ", "SDGT", true, false);
    persona("MARIA LOPEZ", "FRAUDE", false, true);
    // The type decides here: JOHN SMITH has the same two flags and gives 6, while PPE gives 9.
    persona("PEDRO PARAMO", "GOBIERNO", true, false, "PPE");
    persona("ALI BABA", "", true, true);
    persona("CARLOS CASA", "", false, true);
    persona("Jose ONeil", "SDN", true, false);
    persona("PEÑA", "SDN", true, false);
    pep("ANA PEREZ", "");
    pep("LUIS REY", "GOBERNADOR");
    // This list holds surnames first, unlike the others: "Raúl", "Gómez", "Díaz" must be looked up
    // as GOMEZ DIAZ RAUL here, but "John", "Smith" as JOHN SMITH in the blocked-persons list.
    contribuyente("GOMEZ DIAZ RAUL", "GODR800101AB1", "DEFINITIVO", "X");
    contribuyente("LARA SOTO EVA", "LASE800101AB2", "Definitivo", "");
    contribuyente("BORRADO BORRADO JUAN", "BOBJ800101AB3", "DEFINITIVO", "Y", true);
    // With no RFC given, a plain comparison of empty with empty would hit this row; the case
    // "Nadie Nadie" expects 0.
    contribuyente("SIN RFC SIN RFC ELENA", "", "PRESUNTO", "Z");
    // The bank and document of the row, not of the person, turn a name hit into 4: the search for
    // Jorge Cheque gives neither. With bank 0, as in the next row, the same kind of hit gives 1.
    boletin("JORGE CHEQUE", {}, {}, 3, "A1", "CHEQUE ROBADO");
    boletin("JORGE SINBANCO", {}, {}, 0, "A1", {});
    boletin("OTRO", "XAXX010101000", {}, 0, {}, "RFC FALSO");
    boletin("IDENT", {}, "INE123", 0, {}, "IDENT FALSA");
    boletin("DOCUMENTO", {}, {}, 7, "CH-9", "DOCTO");
    dm->Pref.UseKorvelDB = 1;
    dm->F01BuscaPEP = libreriaPEP;

    // Each Persona is given as name, two surnames, RFC, identification, bank and document; what is
    // left out stays empty or 0.
    const Caso casos[] = {
        {"SDN", {"John", "Smith"}, 6, "SDGT"},
        {"blocked rows come first", {"Maria", "Lopez"}, 10, "FRAUDE"},
        {"PPE with a program", {"Pedro", "Páramo"}, 9, "GOBIERNO"},
        {"UN row without program", {"Ali", "Baba"}, 11, "No especificado "},
        {"house blocked row without program", {"Carlos", "Casa"}, 10, "No especificado "},
        {"accents, apostrophes and case", {"josé", "o'neil"}, 6, "SDN"},
        {"ñ matches only ñ, in any case", {"peña"}, 6, "SDN"},
        {"n is not ñ", {"PENA"}, 0, {}},
        {"placeholder surname", {"John", "XXXX", "Smith"}, 6, "SDGT"},
        {"PEP library", {"Juan", "Pérez"}, 7, "DIPUTADO (INFO KorvelDB)"},
        {"own PEP without post", {"ana", "perez"}, 9, "Persona Politicamente Expuesto "},
        {"own PEP with post", {"Luis", "Rey"}, 9, "GOBERNADOR"},
        {"SAT definitive", {"Raúl", "Gómez", "Díaz"}, 12, "En el Oficio: X Estatus: DEFINITIVO"},
        {"SAT other case is not definitive", {"Eva", "Lara", "Soto"}, 13, "Contribuyente en lista SAT Definitivo"},
        {"SAT by RFC", {"Otro", "Nombre", {}, "godr800101ab1"}, 12, "En el Oficio: X Estatus: DEFINITIVO"},
        {"SAT deleted", {"Juan", "Borrado", "Borrado", "BOBJ800101AB3"}, 0, {}},
        {"SAT empty RFC matches no empty RFC", {"Nadie", "Nadie"}, 0, {}},
        {"black list name with bank and document", {"Jorge", "Cheque"}, 4, "CHEQUE ROBADO"},
        {"black list name with bank 0", {"Jorge", "Sinbanco"}, 1, "No especificado"},
        {"black list RFC alone", {{}, {}, {}, "XAXX010101000"}, 2, "RFC FALSO"},
        {"empty name plus RFC", {"XXXX", {}, {}, "XAXX010101000"}, 2, "RFC FALSO"},
        {"identification", {"Alguien", {}, {}, {}, "INE123"}, 3, "IDENT FALSA"},
        {"bank and document", {{}, {}, {}, {}, {}, 7, "CH-9"}, 5, "DOCTO"},
        {"nobody", {"Nadie", "Ninguno"}, 0, {}},
    };
    for (const Caso &c : casos) {
        // The leftover text shows that a search which finds nothing clears motivo instead of
        // leaving the last reason in it.
        QString motivo = QStringLiteral("previo");
        EXPECT_EQ(busca(c.persona, motivo), c.codigo) << c.que;
        EXPECT_EQ(motivo, c.codigo ? c.motivo : QString()) << c.que;
    }
    // The name-only screening asks neither the RFC, nor the identification, nor documents
    // of the black list, and gives the tax authority's notice in its own form.
    QString motivo;
    // The same RFC gives 2 in the full search above.
    EXPECT_EQ(buscaNombre({{}, {}, {}, "XAXX010101000"}, motivo), 0);
    EXPECT_EQ(buscaNombre({"Raúl", "Gómez", "Díaz"}, motivo), 12);
    EXPECT_EQ(motivo, "X DEFINITIVO");
    EXPECT_EQ(buscaNombre({"ana", "perez"}, motivo), 9);
    // The wording differs from the full search by its last letter, Expuesta against Expuesto, so
    // the two texts cannot be merged without changing a result.
    EXPECT_EQ(motivo, "Persona Politicamente Expuesta ");
    EXPECT_EQ(buscaNombre({"Jorge", "Cheque"}, motivo), 4);
}

// The steps build on each other: sources fail one after another, and the later ones stay closed or
// dropped to the end, so their order matters.
TEST_F(CribadoTest, SinPoderLeerUnaListaNuncaDiceNoEncontrado)
{
    boletin("ROSA NEGRA", {}, {}, 0, {}, "FRAUDE");
    // The blocked-persons list database did not open: both screenings say so, and a hit in
    // a later list still wins.
    dm->ListaPSRDisponible = false;
    QString motivo;
    EXPECT_EQ(busca({"Nadie"}, motivo), -2);
    EXPECT_EQ(motivo, "El archivo de la Lista PSR no existe.");
    EXPECT_EQ(buscaNombre({"Nadie"}, motivo), -2);
    EXPECT_EQ(busca({"Rosa", "Negra"}, motivo), 1);
    EXPECT_EQ(buscaNombre({"Rosa", "Negra"}, motivo), 1);
    // Asked on its own, the list reports the same -2 that the whole screening passes on.
    EXPECT_EQ(dm->BuscaEnListaPSR(QStringLiteral("NADIE"), motivo), -2);
    dm->ListaPSRDisponible = true;

    // The PEP library could not search: its notice, then -4; missing while asked for, -3.
    dm->Pref.UseKorvelDB = 1;
    dm->F01BuscaPEP = libreriaPEP;
    EXPECT_EQ(busca({"Falla", "Servidor"}, motivo), -4);
    // One message in all, so the searches above that ended in -2 raised no dialog.
    ASSERT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_TRUE(dialogos.mensajes()[0].contains("No se pudo conectar a la lista PEPS,"));
    dm->F01BuscaPEP = nullptr;
    EXPECT_EQ(busca({"Nadie"}, motivo), -3);
    EXPECT_EQ(buscaNombre({"Nadie"}, motivo), -3);
    dm->Pref.UseKorvelDB = 0;

    // The tax-authority list (after its error box), the own PEP list and the black list; the
    // first that failed gives the code, and the lists after it are still asked.
    db::Database::close(db::names::ListaSAT);
    // Counted from here because earlier steps have already left messages; two searches must add
    // exactly two.
    const int errores = dialogos.mensajes().size();
    EXPECT_EQ(busca({"Nadie"}, motivo), -7);
    EXPECT_EQ(motivo, "No se pudo cargar la lista SAT.");
    EXPECT_EQ(buscaNombre({"Nadie"}, motivo), -7);
    EXPECT_EQ(dialogos.mensajes().size(), errores + 2) << "each time its error box";
    db::Database::close(db::names::ListaPEPs);
    // The tax-authority list is still closed, yet the code moves from -7 to -5: the own PEP list
    // is asked before it, and the first failure is kept.
    EXPECT_EQ(busca({"Nadie"}, motivo), -5);
    EXPECT_EQ(motivo, "No se pudo cargar la lista PEPs.");
    EXPECT_EQ(busca({"Rosa", "Negra"}, motivo), 1) << "the black list is still asked";
    db::Database::get(db::names::Main).dropTable(QStringLiteral("tBoletin"));
    EXPECT_EQ(busca({"Nadie"}, motivo), -5);
    QString boletin;
    // The whole screening keeps answering -5 here, so the black list's own failure code can only
    // be seen by asking that list directly.
    EXPECT_EQ(cribado.BuscaEnBoletin(*dm, "NADIE", {}, {}, 0, {}, boletin), -6);

    // Without the screening installed nothing is checked.
    dm->PonServicioListas(nullptr);
    // The blocked-persons list is marked available again by now, so this -2 comes from the missing
    // service.
    EXPECT_EQ(busca({"Nadie"}, motivo), -2);
}

TEST_F(CribadoTest, UnaListaQueNuncaSeCargoNoSeDaPorRevisada)
{
    // A new installation before the first update of a list: its table is there, without rows.
    const struct
    {
        QString conexion, tabla;
        int codigo;
        std::function<void()> recarga;
    } vacias[] = {{db::names::ListaPSR, "tPersonasRiesgo", -2,
                   [this] { persona(crtest::kFilaDeListaCargada, "SDNT", true, false); }},
                  {db::names::ListaPEPs, "tPEPsLocal", -5, [this] { pep(crtest::kFilaDeListaCargada, "CARGO"); }},
                  {db::names::ListaSAT, "tContribuyentes", -7, [this] {
                       contribuyente(crtest::kFilaDeListaCargada, crtest::kRfcDeListaCargada, "DEFINITIVO", {});
                   }}};
    for (const auto &v : vacias) {
        SCOPED_TRACE(v.tabla.toStdString());
        // Only the rows go; the table stays readable, so the negative code comes from its being
        // empty and not from a failed query.
        db::Database::get(v.conexion).exec("DELETE FROM " + v.tabla);
        QString motivo;
        EXPECT_EQ(busca({"Nadie"}, motivo), v.codigo);
        EXPECT_EQ(buscaNombre({"Nadie"}, motivo), v.codigo);
        // The expected text is taken from DameErrorLista for the same code, so rewording a notice
        // there does not break this test.
        EXPECT_EQ(motivo, [&] {
            QString t;
            TdmMain::DameErrorLista(v.codigo, t);
            return t;
        }());
        // Refilled before the next round, or this list's failure would hide the next one's: an
        // empty blocked-persons list would keep giving -2 where -5 is expected.
        v.recarga();
        EXPECT_EQ(busca({"Nadie"}, motivo), 0);
    }
    // The person's own hit still wins over a list that could not be checked.
    boletin("ROSA NEGRA");
    QString motivo;
    EXPECT_EQ(busca({"Rosa", "Negra"}, motivo), 1);
}

TEST_F(CribadoTest, UnNombreSeLimpiaComoLasListasLoGuardan)
{
    // Runs of spaces, apostrophes and the XXXX filler go, and accented vowels lose their accent,
    // while ñ, ü and the case of the letters stay.
    const std::pair<QString, QString> casos[] = {
        {"  José  XXXX O'Neil ", "Jose ONeil"},
        {"ÁNGEL Ñuñez Güemes", "ANGEL Ñuñez Güemes"},
        {"çà è ì ò ù", "ca e i o u"},
        {"XXXXXXXX", ""},
    };
    for (const auto &[entrada, esperado] : casos) {
        // LimpiaNombre changes its argument in place, so it works on a copy of the constant entry.
        QString t = entrada;
        TdmMain::LimpiaNombre(t);
        EXPECT_EQ(t, esperado) << entrada.toStdString();
    }
    // NombreCompleto tidies the parts as it joins them. The next call shows that an empty middle
    // part leaves a single space and not two.
    EXPECT_EQ(CribadoListas::NombreCompleto("XXXX", " Pérez ", ""), "Perez");
    EXPECT_EQ(TdmMain::UneNombreCompleto("Ana", "", "Ruiz"), "Ana Ruiz");
}

// ValidaUsuarioEnListas gives 0 when the save may go on and 1 when it must stop. For a blocked
// person PermBloqs decides: 1 lets the save through and asks for the unusual operation through
// inusual, 0 refuses it.
TEST_F(CribadoTest, AlGrabarUnUsuarioBloqueadoSeAvisaSegunLaPolitica)
{
    persona("JUAN NADIE", "NARCOTRAFICO", false, true);
    bool inusual = false;
    dm->Pref.PermBloqs = 1;
    EXPECT_EQ(dm->ValidaUsuarioEnListas("Juan", "Nadie", "", "JUAN NADIE", "", "", false, 0, inusual), 0);
    EXPECT_TRUE(inusual);
    ASSERT_EQ(dialogos.registros().size(), 1);
    // The whole text is compared, including each \r that breaks a line, so any change of wording
    // or spacing in the notice shows up here.
    EXPECT_EQ(dialogos.mensajes()[0],
              "Alerta Crítica\r\r\rEl Usuario: JUAN NADIE\rse encuentra en la Lista de Personas Bloqueadas.\rPor el "
              "Motivo o Programa: NARCOTRAFICO\r\r\rSe agregará una Operación Inusual de 24 Horas\rcon la Leyenda "
              "\"Lista de Personas Bloqueadas\".\r\rDeberá informar por escrito al Usuario/Proveedor\rque aparece en "
              "dicha lista\ry no podrá realizar Operaciones.");

    dm->Pref.PermBloqs = 0;
    EXPECT_EQ(dm->ValidaUsuarioEnListas("Juan", "Nadie", "", "JUAN NADIE", "", "", false, 5, inusual), 1);
    // The first call left inusual true, so this also shows that a refused save sets it back.
    EXPECT_FALSE(inusual);
    ASSERT_EQ(dialogos.registros().size(), 2);
    EXPECT_TRUE(dialogos.mensajes()[1].endsWith("Por Política de la Empresa\rno podrá registrar al Usuario."));
    // The number before inusual picks the wording for the person's role: 0 gave "El Usuario"
    // above, 5 gives this one.
    EXPECT_TRUE(dialogos.mensajes()[1].contains("\rEl Administrador o Rep. Legal: JUAN NADIE\r"));
}

TEST_F(CribadoTest, AlGrabarConOtraCoincidenciaSePregunta)
{
    boletin("OTRO", "XAXX010101000", {}, 0, {}, "RFC FALSO");
    // Starts true so that the check for false below proves the call writes it.
    bool inusual = true;
    // The answer must be scripted before the call that raises the question. The text is only a
    // part of the expected dialog; false declines, which makes the call return 1.
    dialogos.esperaConfirma(false, "Aparece el R.F.C.\rDeberá seguir los procedimientos establecidos");
    EXPECT_EQ(dm->ValidaUsuarioEnListas("Ana", "Ruiz", "", "ANA RUIZ", "XAXX010101000", "", false, 0, inusual), 1);
    EXPECT_FALSE(inusual);
    // The label of the tax number in the notice follows this preference, so "R.F.C." becomes "NIT"
    // in the next dialog.
    dm->Pref.NombRFC = QStringLiteral("NIT");
    dialogos.esperaConfirma(true, "se encuentra en la Lista de Boletinados.\rPor el Motivo o Programa: RFC "
                                  "FALSO\rAparece el NIT");
    EXPECT_EQ(dm->ValidaUsuarioEnListas("Ana", "Ruiz", "", "ANA RUIZ", "XAXX010101000", "", false, 0, inusual), 0);

    // A list that could not be read is told, and the user decides.
    dm->ListaPSRDisponible = false;
    dialogos.esperaConfirma(false, "El Usuario: ANA RUIZ\rno pudo ser verificado en la Lista de Personas Bloqueadas, "
                                   "SDN/OFAC y ONU.\rLa lista no existe o aún no ha sido cargada.\r\rDeberá seguir");
    // The RFC is left empty on purpose: with XAXX010101000 the black list would give a hit, which
    // wins over the list that could not be read.
    EXPECT_EQ(dm->ValidaUsuarioEnListas("Ana", "Ruiz", "", "ANA RUIZ", "", "", false, 0, inusual), 1);
    dialogos.verifica();
    EXPECT_TRUE(dialogos.registros().last().texto.endsWith("¿ Desea Grabar al Usuario ?"));
}

TEST_F(CribadoTest, UnRelacionadoEnListaDeBloqueadosNoCambiaDeNombre)
{
    persona("ALI BABA", "", true, true);
    persona("JOHN SMITH", "SDGT", true, false);
    EXPECT_EQ(dm->BuscaEnListaBloqueados("John Smith", false, 2), 0) << "an SDN entry is not blocked";
    // A result of 1 forbids the change of name. The notice shows the name as typed, with its
    // accent, although the row that matched is ALI BABA.
    EXPECT_EQ(dm->BuscaEnListaBloqueados("Alí Baba", true, 2), 1);
    ASSERT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_EQ(dialogos.mensajes()[0], "Alerta Crítica\r\r\rEl Socio: Alí Baba\rse encuentra en la Lista ONU. \r\rPor "
                                      "el Motivo o Programa: No especificado .\r\rNo es posible cambiar su Razón "
                                      "Social.");
    dm->ListaPSRDisponible = false;
    // A list that cannot be read forbids the change just as a hit does. With false and 0 the
    // notice speaks of "El Usuario" and its "Nombre o Apellidos"; with true and 2 above, of "El
    // Socio" and its "Razón Social".
    EXPECT_EQ(dm->BuscaEnListaBloqueados("Nadie", false, 0), 1);
    EXPECT_EQ(dialogos.mensajes()[1], "Alerta Crítica\r\rEl Usuario: Nadie\rno pudo ser verificado en la Lista de "
                                      "Personas Bloqueadas, SDN/OFAC y ONU.\rLa lista no existe o aún no ha sido "
                                      "cargada.\r\rNo es posible cambiar su Nombre o Apellidos.");
}

TEST_F(CribadoTest, ElRiesgoDeUnClienteSaleDeLasListasOSuActividadYPais)
{
    pep("LUIS REY", "GOBERNADOR");
    struct CasoRiesgo
    {
        // The cases fix the order of the reasons: a list hit comes with its own text, activity
        // goes before country when both are set, and an empty name gives no risk whatever the
        // flags say.
        const char *nombre;
        bool actividad;
        const char *clave;
        bool pais;
        bool riesgo, esPEP;
        QString motivo;
    } casos[] = {
        {"Luis Rey", false, "", false, true, true, "GOBERNADOR"},
        {"Nadie", true, "9400003", false, true, true,
         "Según su Actividad podría considerarse como Políticamente Expuesto"},
        {"Nadie", true, "1111111", true, true, false, "Pertenece a una Actividad de Riesgo"},
        {"Nadie", false, "", true, true, false, "Pertenece a un País de Riesgo"},
        {"Nadie", false, "", false, false, false, ""},
        {"", true, "9400003", true, false, false, ""},
    };
    for (const CasoRiesgo &c : casos) {
        QString motivo;
        // Starts true so that the cases expecting false show that the call resets it.
        bool esPEP = true;
        EXPECT_EQ(dm->EvaluaRiesgoCliente(c.nombre, "", "", "", "", c.actividad, c.clave, c.pais, false, false, motivo,
                                          esPEP),
                  c.riesgo)
            << c.nombre << c.clave;
        EXPECT_EQ(esPEP, c.esPEP) << c.nombre << c.clave;
        EXPECT_EQ(motivo, c.motivo) << c.nombre << c.clave;
    }
    dm->ListaPSRDisponible = false;
    QString motivo;
    bool esPEP = false;
    // Being unable to check counts as a risk, even with no activity or country flag set.
    EXPECT_TRUE(dm->EvaluaRiesgoCliente("Nadie", "", "", "", "", false, "", false, false, false, motivo, esPEP));
    EXPECT_EQ(motivo, "El archivo de la Lista PSR no existe.");
}

TEST_F(CribadoTest, LasAlertasPreviasDeUnClienteSeBuscanPorSuClave)
{
    const db::Database bd = db::Database::get(db::names::Main);
    bd.exec("INSERT INTO tRelevan (NumEmp, ClaveCliente, Tipo) VALUES (1, '10000005', 'I')");
    // The active company is 1 and this row belongs to 2, yet 15 is expected: alerts in this table
    // count across companies.
    bd.exec("INSERT INTO tUsrDetecBloq (NumEmp, ClaveCliente, FecDetec) VALUES (2, '10000007', '2024-03-05')");
    // The key ending in % would match both rows if it were used as a pattern; 0 shows that it is
    // taken literally.
    const std::pair<QString, int> casos[] = {{"10000005", 14}, {"10000007", 15}, {"1000000%", 0}, {"10000009", 0}};
    for (const auto &[clave, codigo] : casos) {
        QString motivo;
        EXPECT_EQ(dm->BuscaAlertasPrevias(clave, motivo), codigo) << clave.toStdString();
        EXPECT_EQ(motivo, codigo ? "Se presentó por lo menos una Alerta para el Usuario/Proveedor" : "");
    }
    bd.dropTable("tUsrDetecBloq");
    QString motivo;
    // The key is in neither table, so no hit ends the search before the dropped one is read. The
    // tax-authority list also uses -7, but the text here is a different one.
    EXPECT_EQ(dm->BuscaAlertasPrevias("10000009", motivo), -7);
    EXPECT_EQ(motivo, "Ha ocurrido un error inesperado al revisar el registro de Alertas.");
}

} // namespace
