// The PEP web service through a stand-in of libSelvaro.so: which matches are stored, the
// verdict read from them, and the notice of every way the library chain can fail.

#include "compliance/screening/qeqlibreria.h"
#include "cribado_fixture.h"

#include "core/db/database.h"

#include <QFile>

namespace {

class QeQTest : public crtest::CribadoTest
{
protected:
    void SetUp() override
    {
        CribadoTest::SetUp();
        if (!IsSkipped())
            instalaSelvaro();
    }
    // Searches as user ANA with the surname PEREZ fixed, so the first name alone chooses which
    // answer a test gets. The matches land in tTempQeQ under ClaveEmp ANA, where filas() reads
    // them.
    int verdicto(const QString &nombre, QString &motivo)
    {
        return QeQLibreria::BuscaPersonaQeQ(*dm, nombre, "PEREZ", "", "", false, "ANA", motivo);
    }
    QStringList filas(const QString &usuario, const QString &campo)
    {
        // The column name goes into the SQL text because a bound parameter can carry only a value,
        // and the user is bound. Ordering by IdTempQeQ lets the tests compare whole lists.
        QStringList valores;
        db::Database::get(db::names::Main)
            .forEach(QStringLiteral("SELECT %1 FROM tTempQeQ WHERE ClaveEmp = ? ORDER BY IdTempQeQ").arg(campo),
                     {usuario}, [&](const QSqlQuery &q) { valores << q.value(0).toString(); });
        return valores;
    }
};

TEST_F(QeQTest, SoloSeGuardanLasCoincidenciasDePesoCompletoDelUsuario)
{
    // A row of another user, placed before the first search, shows that a search replaces the rows
    // of its own user only.
    db::Database::get(db::names::Main)
        .exec("INSERT INTO tTempQeQ (ClaveEmp, ClaveQeQ, Peso1) VALUES ('LUIS', 'L1', '100')");
    QString motivo;
    EXPECT_EQ(verdicto("TRES", motivo), QeQLibreria::CoincidenciaPEP);
    EXPECT_EQ(motivo, "PPE SENADOR SENADO (INFO Quién es Quién)");
    EXPECT_EQ(filas("ANA", "ClaveQeQ"), (QStringList{"Q1", "Q3"}));
    EXPECT_EQ(filas("ANA", "RFC"), (QStringList{"PEPA600201ABC", "PEPA600201ABC"})) << "the checked RFC is kept";
    EXPECT_EQ(filas("ANA", "IMSS").value(0), "IMSS1");
    EXPECT_EQ(filas("ANA", "ISSSTE").value(0), "ISSSTE1");
    EXPECT_EQ(filas("LUIS", "ClaveQeQ"), QStringList{"L1"}) << "another user's rows stay";

    // A later search replaces them; a value longer than its column is cut.
    EXPECT_EQ(verdicto("LARGO", motivo), QeQLibreria::CoincidenciaPEP);
    // The column holds 80 characters, so the longer value is stored shortened and the search still
    // succeeds.
    EXPECT_EQ(filas("ANA", "Puesto").value(0).size(), 80);
    EXPECT_EQ(filas("ANA", "ClaveQeQ"), QStringList{"Q7"});

    // Counts above 127 are read as they are.
    EXPECT_EQ(verdicto("MUCHOS", motivo), QeQLibreria::CoincidenciaPEP);
    // A count of 130 held in a signed byte would read as -126 and no row would be stored.
    EXPECT_EQ(filas("ANA", "ClaveQeQ").size(), 130);
    EXPECT_TRUE(dialogos.mensajes().isEmpty());
    EXPECT_EQ(llamadasSelvaro().first(), "F00 produccion");
}

TEST_F(QeQTest, ElVeredictoSaleDeLaPrimeraCoincidencia)
{
    // Each name goes through both entries: the direct search gives the kind of match, while
    // busca() gives 8 for either kind and 0 for none. DEBIL and NADIE end alike.
    struct Caso
    {
        const char *nombre;
        int resultado;
        QString motivo;
        int codigoCribado;
    } casos[] = {
        {"VENCIDODOS", QeQLibreria::CoincidenciaPEP, "VENC DIPUTADO CONGRESO (INFO Quién es Quién)", 8},
        {"VENCIDOCINCO", QeQLibreria::OtraCoincidencia, "VENC, (INFO Quién es Quién)", 8},
        {"DEBIL", QeQLibreria::SinCoincidencia, "", 0},
        {"NADIE", QeQLibreria::SinCoincidencia, "", 0},
    };
    for (const Caso &c : casos) {
        QString motivo;
        EXPECT_EQ(verdicto(c.nombre, motivo), c.resultado) << c.nombre;
        EXPECT_EQ(motivo, c.motivo) << c.nombre;
        EXPECT_EQ(busca({c.nombre, "PEREZ"}, motivo), c.codigoCribado) << c.nombre;
        EXPECT_EQ(motivo, c.codigoCribado ? c.motivo : QString()) << c.nombre;
    }
    EXPECT_TRUE(dialogos.mensajes().isEmpty());
    // The web service's reason of a customer save begins after its list word.
    dialogos.esperaConfirma(true, "se encuentra en Listas de PEPS.\rPor el Motivo o Programa:  DIPUTADO CONGRESO");
    // The question is answered yes, and the call then returns 0 although the name has a match.
    bool inusual = false;
    EXPECT_EQ(dm->ValidaUsuarioEnListas("VENCIDODOS", "PEREZ", "", "X", "", "", false, 0, inusual), 0);
}

TEST_F(QeQTest, CadaFallaDeLaBibliotecaTerminaEnUnAvisoYNoEnNoEncontrado)
{
    const QString aviso = "Aviso de Control Interno\r\rNo fué posible consultar la información de Quién es Quién\r";
    QString motivo;
    EXPECT_EQ(verdicto("FALLA", motivo), QeQLibreria::SinConsultar);
    // value(0) yields an empty text when no notice was given, so a missing notice fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(dialogos.mensajes().value(0), aviso + "Error: Error del servicio\rTiempo de espera agotado");
    // The negative code keeps a failed query apart from both a match (8) and a clean search (0).
    EXPECT_EQ(busca({"FALLA", "PEREZ"}, motivo), -8) << "after its notice";
    EXPECT_EQ(motivo, "No se pudo consultar el servicio de PEPs.");

    dm->Pref.UsrQeQ = "NOCONECTA";
    EXPECT_EQ(verdicto("TRES", motivo), QeQLibreria::SinConsultar);
    EXPECT_EQ(dialogos.mensajes().constLast(), aviso + "Error: Sin conexión\rEl servicio no respondió.");

    // A missing password is told before anything reaches the service.
    QFile::remove(carpeta.filePath("selvaro.log"));
    dm->Pref.UsrQeQ = "CASA";
    dm->Pref.PassQeQ.clear();
    EXPECT_EQ(verdicto("TRES", motivo), QeQLibreria::SinConsultar);
    EXPECT_EQ(dialogos.mensajes().constLast(),
              aviso + "Error: No se ha llenado la Contraseña de la lista Quién es Quién\rDeberá llenar esta "
                      "información en la ventana de Parámetros y Limites para PLD / FT en la opción Listas");
    EXPECT_TRUE(llamadasSelvaro().isEmpty()) << llamadasSelvaro().join(u'|').toStdString();

    // The password is still empty from the step above, yet the missing library is the error told.
    // The library file is therefore looked for before the connection values are checked.
    QFile::remove(dm->RutaAplicacion + "libSelvaro.so");
    EXPECT_EQ(verdicto("TRES", motivo), QeQLibreria::SinConsultar);
    EXPECT_EQ(dialogos.mensajes().constLast(),
              aviso + "Error: Error al cargar la Librería\rEl archivo libSelvaro.so no existe asegúrese de tenerlo "
                      "en el directorio raíz.");
}

TEST_F(QeQTest, LosMensajesDeDepuracionNombranCadaPasoSinLaContrasena)
{
    // With DebQeQ at 1 each step gives a message. The whole list is compared, so adding, dropping
    // or reordering a step in the search changes this test too.
    dm->Pref.DebQeQ = 1;
    QString motivo;
    EXPECT_EQ(verdicto("DEBIL", motivo), QeQLibreria::SinCoincidencia);
    EXPECT_EQ(dialogos.mensajes(),
              (QStringList{"Buscando Libreria", "Cargando Libreia", "Cargando Funciones", "Validando Valores Conexion",
                           "Probando Conexion", "Llenando Valores a Buscar", "Obteniendo Lista de Resultados"}));
    EXPECT_FALSE(dialogos.textos().join(u'|').contains("secreto"));
}

} // namespace
