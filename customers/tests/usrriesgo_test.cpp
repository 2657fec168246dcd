// The lines of the risky and politically exposed customers' file, byte for byte.

#include "common/csv.h"
#include "customers/usrriesgo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Counts the fields of a finished line by parsing it back with TCsv, so a comma inside quotes does
// not add to the count. The line end is taken off first, because TCsv is handed the fields alone.
int campos(const QByteArray &linea)
{
    // A failed EXPECT does not leave the function, so the count below is still made; the line must
    // therefore hold at least the two bytes that chopped(2) removes.
    EXPECT_TRUE(linea.endsWith("\r\n"));
    return TCsv(linea.chopped(2)).DameNumCampos();
}

TEST(UsrRiesgo, LineasFijasConSusCampos)
{
    // The widths differ from line to line and are pinned as they are: 2 + 1 + 28 = 31 for the
    // title, 2 + 1 + 29 = 32 for the scope, 34 for the header.
    EXPECT_EQ(campos(UsrRiesgo::LineaTitulo()), 31);
    EXPECT_EQ(campos(UsrRiesgo::LineaAlcance(true)), 32);
    EXPECT_EQ(campos(UsrRiesgo::LineaAlcance(false)), 32);
    EXPECT_EQ(campos(UsrRiesgo::LineaEncabezado()), 34);
    EXPECT_EQ(campos(UsrRiesgo::LineaSinHallazgos()), 1);
    EXPECT_TRUE(UsrRiesgo::LineaTitulo().startsWith("\"\",\"\",\"Base de Datos de Usuarios que pudieran Representar "
                                                    "Riesgo o son Pol\xedticamente Expuestos\",\"\","));
    EXPECT_TRUE(
        UsrRiesgo::LineaAlcance(false).startsWith("\"\",\"\",\"(Verificaci\xf3n de todos los Usuarios)\",\"\","));
    // The replace turns 31 marks into 31 empty quoted fields with their commas; the last field has
    // no comma, which makes 32.
    EXPECT_EQ(UsrRiesgo::LineaAlcance(true), QByteArray(31, 'x').replace("x", "\"\",") + "\"\"\r\n");
    EXPECT_TRUE(
        UsrRiesgo::LineaEncabezado().startsWith("\"Apellido Paterno\",\"Apellido Materno\",\"Nombre(s)\",\"Raz\xf3n "
                                                "SOcial\",\"Tipo Persona (P.F/P.M)\",\"Es Proveedor (S\xed/No)\""));
    EXPECT_EQ(UsrRiesgo::LineaSinHallazgos(),
              QByteArray("\"No se encontraron Usuarios que pudieran representar Riesgo o PEPS\"\r\n"));
}

TEST(UsrRiesgo, LineaDePersonaYDeEmpresa)
{
    // A natural person: the quotes inside the name come out doubled, the column of the company
    // name stays empty, and the score 87.5 is printed without padding zeros. Branch 1 gives
    // "MATRIZ" although its name is CENTRO. Fields left unset here, such as curp, come out as
    // empty quoted fields.
    UsrRiesgo::DatosCliente p;
    p.apellidoPaterno = "PEREZ";
    p.apellidoMaterno = "LOPEZ";
    p.nombre = "JUAN \"JOHNNY\"";
    p.claveCliente = "10000123";
    p.nacionalidad = p.paisNacimiento = p.pais = "MEXICO";
    p.fecUltAct = QDate(2024, 3, 1);
    p.nivelRiesgo = "ALTO";
    p.matrizAlta = true;
    p.puntaje = 87.5;
    p.actividad = "COMERCIANTE";
    p.tipoOperaciones = "Compra y Venta";
    p.domicilio = "CALLE 1";
    p.colonia = "CENTRO";
    p.cp = "06000";
    p.ciudad = "CUAUHTEMOC";
    p.estado = "CIUDAD DE MEXICO";
    p.fecNac = QDate(1980, 1, 1);
    p.rfc = "PELJ800101AB1";
    p.tel = "5555";
    p.ident = "55512";
    p.tipoId = "INE";
    p.fechaAlta = QDate(2020, 5, 6);
    p.sucursal = UsrRiesgo::Sucursal(1, "CENTRO");
    p.activoEnPeriodo = true;
    EXPECT_EQ(UsrRiesgo::LineaCliente(p),
              QByteArray("\"PEREZ\",\"LOPEZ\",\"JUAN \"\"JOHNNY\"\"\",\"\",\"P.F.\",\"No\",\"10000123\",\"MEXICO\","
                         "\"MEXICO\",\"01/03/2024\",\"ALTO\",\"\",\"\",\"Tiene una Puntuaci\xf3n de 87.5 de acuerdo a "
                         "Matriz de Riesgo\",\"COMERCIANTE\",\"Compra y Venta\",\"CALLE 1\",\"CENTRO\",\"06000\","
                         "\"CUAUHTEMOC\",\"CIUDAD DE MEXICO\",\"MEXICO\",\"01/01/1980\",\"PELJ800101AB1\",\"\","
                         "\"5555\",\"55512\",\"INE\",\"06/05/2020\",\"MATRIZ\",\"A\",\"\",\"\",\"\"\r\n"));

    // A company: the surname "NO" and the birth country are set on purpose and must not appear in
    // the line. As pep is true, the reason lands in the twelfth column and leaves the thirteenth
    // empty. The untouched dates print as empty text and the untouched activoEnPeriodo as "N".
    UsrRiesgo::DatosCliente m;
    m.personaMoral = true;
    m.apellidoPaterno = "NO";
    m.nombre = "CAMBIOS S.A.";
    m.permiteVtasGde = true;
    m.claveCliente = "10000126";
    m.nacionalidad = "MEXICO";
    m.paisNacimiento = "MEXICO";
    m.pep = true;
    m.motivo = "Según su Actividad podría considerarse como Políticamente Expuesto";
    m.sucursal = UsrRiesgo::Sucursal(2, "");
    m.apPatAdmon = "RUIZ";
    m.apMatAdmon = "VEGA";
    m.nombAdmon = "ANA";
    const QByteArray lm = UsrRiesgo::LineaCliente(m);
    EXPECT_EQ(campos(lm), 34);
    // The literal is split after \xed because the "a" that follows is a hexadecimal digit and
    // would be read as part of the escape.
    EXPECT_EQ(lm,
              QByteArray("\"\",\"\",\"\",\"CAMBIOS S.A.\",\"P.M.\",\"S\xed\",\"10000126\",\"MEXICO\",\"\",\"\",\"\","
                         "\"Seg\xfan su Actividad podr\xed"
                         "a considerarse como Pol\xedticamente Expuesto\",\"\",\"\","
                         "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"SUCURSAL 2\","
                         "\"N\",\"RUIZ\",\"VEGA\",\"ANA\"\r\n"));
    EXPECT_EQ(UsrRiesgo::Sucursal(3, "CASA NORTE"), "CASA NORTE");
}

TEST(UsrRiesgo, QuienSeEscribeYLosMensajes)
{
    // Each flag is enough alone to have a customer written, and so is a key above "100". The key
    // "1" is there because the comparison goes by text: as a shorter prefix of "100" it sorts
    // below it, just as the empty key does.
    struct Caso
    {
        const char *clave;
        bool riesgoso, matriz, escribe;
    } casos[] = {{"200", false, false, true}, {"100", false, false, false}, {"100", true, false, true},
                 {"100", false, true, true},  {"1", false, false, false},   {"", false, false, false}};
    // The key is streamed into the failure message so that the failing row can be told from the
    // others.
    for (const Caso &c : casos)
        EXPECT_EQ(UsrRiesgo::SeEscribe(c.clave, c.riesgoso, c.matriz), c.escribe) << c.clave;
    // Day and month have two digits each: 7 March 2026 gives 07032026.
    EXPECT_EQ(UsrRiesgo::NombreArchivo(QDate(2026, 3, 7)), "Usrs_Riesgo_al_07032026.csv");
    EXPECT_EQ(UsrRiesgo::MensajeFinal(0), "El archivo se generó correctamente.\r\rNo se encontraron Usuarios\rque "
                                          "pudieran representar Riesgo o PEPS.\r\rEl Archivo se creó en blanco.");
    EXPECT_EQ(UsrRiesgo::MensajeFinal(1),
              "El archivo se generó correctamente.\rSe encontró un Usuario\rque pudiera representar Riesgo o PEPS.");
    EXPECT_EQ(UsrRiesgo::MensajeFinal(3), "El archivo se generó correctamente.\rSe encontraron 3 Usuarios\rque "
                                          "pudieran representar Riesgo o PEPS.");
}

} // namespace
