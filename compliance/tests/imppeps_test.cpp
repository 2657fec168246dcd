// The house's own PEP list: the file's lines adding, updating and removing persons found by
// the name as the screening looks it up, the birth date kept when a line's is not one, the
// summary and the date of the update, the refused files and the refusal to a person of level
// Solo Consulta; on a started data module of either backend.

#include "common/inifile.h"
#include "compliance/criterioslista.h"
#include "compliance/imppeps.h"
#include "compliance/lists/importapeps.h"
#include "listasdm_fixture.h"

#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray kEncabezado = "Accion,Nombre,Paterno,Materno,Cargo,Ciudad,Pais,FecNac,RFC";

class ImpPEPsTest : public lstest::ArchivosListaTest
{
protected:
    // A file of the lines given after the heading, in Windows-1252.
    QString archivo(const QStringList &lineas, const QByteArray &encabezado = kEncabezado)
    {
        return escribe(QStringLiteral("peps"), encabezado, lineas);
    }
    ResumenListas::Conteo lee(const QStringList &lineas)
    {
        return leido(ImportaPEPs::LeeArchivo(*dm, archivo(lineas)));
    }
    QStringList filas() const
    {
        QStringList r;
        dm->dbListaPEPs().forEach(
            QStringLiteral("SELECT ClavePersona, NombrePEPs, Cargo, FecNac, RFC FROM tPEPsLocal ORDER BY ClavePersona"),
            {}, [&](const QSqlQuery &q) {
                r << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), q.value(4).toString());
            });
        return r;
    }
    QString fecha() const
    {
        return TIniFile(pravedb()).ReadString(QStringLiteral("Control"), QStringLiteral("FecActPEPsZut"), {});
    }
};

TEST_F(ImpPEPsTest, LinesAddUpdateRemoveAndKeepTheBirthDate)
{
    // Two lines of one name: added, then updated; the second line's date is not one.
    ResumenListas::Conteo c = lee({QStringLiteral("ALTA,José,Müller,,diputado,Puebla,México,05/03/1970,MUJJ700305"),
                                   QStringLiteral(",josé,müller,,senador,Puebla,México,31/02/1970,MUJJ700305AB1")});
    EXPECT_EQ(c.agregados, 1);
    EXPECT_EQ(c.actualizados, 1);
    EXPECT_EQ(filas(), QStringList{"1|JOSE MÜLLER|SENADOR|1970-03-05|MUJJ700305AB1"});
    EXPECT_EQ(ResumenListas::TextoImportacion(c),
              QStringLiteral("El Proceso terminó correctamente.\r\r1 registro fué agregado.\r\rSe actualizó 1 "
                             "registro."));
    EXPECT_EQ(fecha(), hoy());

    // The screening finds the person under the name as it folds it (Ü kept).
    QString motivo;
    EXPECT_EQ(
        cribado.BuscaEnListaPEPs(
            *dm, CribadoListas::NombreCompleto(QStringLiteral("José"), QStringLiteral("Müller"), QString()), motivo),
        9);
    EXPECT_EQ(motivo, QStringLiteral("SENADOR"));

    // Removed and added again: a new number. An unknown action and a removal of nobody change nothing.
    c = lee({QStringLiteral("BAJA,JOSE,MÜLLER,,,,,,"), QStringLiteral("alta,JOSE,MÜLLER,,ALCALDE,,,,"),
             QStringLiteral("CAMBIO,ANA,RUIZ,,,,,,"), QStringLiteral("BAJA,ANA,RUIZ,,,,,,"),
             QStringLiteral("ALTA,,RUIZ,,,,,,")});
    EXPECT_EQ(c.borrados, 1);
    EXPECT_EQ(c.agregados, 1);
    EXPECT_EQ(c.actualizados, 0);
    EXPECT_EQ(filas(), QStringList{"2|JOSE MÜLLER|ALCALDE||"});
    EXPECT_EQ(ResumenListas::TextoImportacion(c),
              QStringLiteral("El Proceso terminó correctamente.\r\r1 registro fué agregado.\r\rSe dió de baja 1 "
                             "registro."));
    QFile bitacora(dm->ArchivoBitacora(QDate::currentDate()));
    ASSERT_TRUE(bitacora.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bitacora.readAll().contains("tPEPsLocal")) << "the removal is journalled";

    // New persons written many to a statement: a later line of one of them finds it written.
    c = lee({QStringLiteral("ALTA,ANA,RUIZ,,ALCALDE,,,,"), QStringLiteral("ALTA,EVA,SOTO,,REGIDORA,,,,"),
             QStringLiteral("ALTA,EVA,SOTO,,SINDICA,,,01/01/1980,"), QStringLiteral("BAJA,ANA,RUIZ,,,,,,")});
    EXPECT_EQ(c.agregados, 2);
    EXPECT_EQ(c.actualizados, 1);
    EXPECT_EQ(c.borrados, 1);
    EXPECT_EQ(filas(), (QStringList{"2|JOSE MÜLLER|ALCALDE||", "4|EVA SOTO|SINDICA|1980-01-01|"}));

    // Listed persons changed many to a statement: a second change of one lands after the first,
    // a removal after its change, and a line without a date keeps the stored one.
    c = lee({QStringLiteral("ALTA,EVA,SOTO,,TESORERA,,,02/02/1982,"), QStringLiteral("ALTA,EVA,SOTO,,CONTRALORA,,,,"),
             QStringLiteral("ALTA,JOSE,MÜLLER,,SINDICO,,,,"), QStringLiteral("BAJA,JOSE,MÜLLER,,,,,,")});
    EXPECT_EQ(c.actualizados, 3);
    EXPECT_EQ(c.borrados, 1);
    EXPECT_EQ(filas(), QStringList{"4|EVA SOTO|CONTRALORA|1982-02-02|"});
    c = lee({QStringLiteral("ALTA,JOSE,MÜLLER,,ALCALDE,,,,")});
    EXPECT_EQ(c.agregados, 1);

    // A value wider than its column is counted as the old post counted it and written nowhere.
    c = lee({QStringLiteral("ALTA,LUIS,GOMEZ,,,,,,RFC-DEMASIADO-LARGO")});
    EXPECT_EQ(c.agregados, 1);
    EXPECT_EQ(filas().size(), 2);
}

TEST_F(ImpPEPsTest, WindowRefusesFilesAndSoloConsulta)
{
    TfrmImpPEPs w;
    w.show();
    // A heading alone changes nothing but writes the date.
    dialogos.esperaArchivo(archivo({}), QStringLiteral("Archivo a Importar"));
    w.btImportarClick();
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("El Proceso terminó correctamente.\r\rNo se agregó ningún registro."));
    EXPECT_EQ(fecha(), hoy());
    EXPECT_EQ(dialogos.registros().first().texto, QStringLiteral("Delimitado por Comas (*.csv)|*.csv|Todos (*.*)|*.*"));

    // A heading of 8 fields and an empty file are refused, no date written.
    TIniFile(pravedb()).WriteString(QStringLiteral("Control"), QStringLiteral("FecActPEPsZut"), QStringLiteral("x"));
    dialogos.esperaArchivo(archivo({QStringLiteral("ALTA,ANA,RUIZ,,,,,,")}, "A,B,C,D,E,F,G,H"));
    w.btImportarClick();
    EXPECT_TRUE(dialogos.mensajes().last().startsWith(QStringLiteral("El archivo no contiene los campos requeridos.")));
    const QString vacio = temporal.filePath(QStringLiteral("vacio.csv"));
    QFile(vacio).open(QIODevice::WriteOnly);
    dialogos.esperaArchivo(vacio);
    w.btImportarClick();
    EXPECT_EQ(dialogos.mensajes().last(), QStringLiteral("El archivo no contiene registros."));
    EXPECT_EQ(fecha(), QStringLiteral("x"));
    EXPECT_TRUE(filas().isEmpty());

    // A cancelled dialog only moves the focus.
    dialogos.esperaArchivo(QString());
    w.btImportarClick();

    dm->NivelEmpActual = 3;
    w.btImportarClick();
    EXPECT_EQ(dialogos.mensajes().last(),
              QStringLiteral("La opción de Actualización por menú no está disponible\rpara Personas con Nivel Solo "
                             "Consulta."));

    // The search by the country after "Todos los Países" enables its box again.
    dm->NivelEmpActual = 0;
    dialogos.esperaArchivo(
        archivo({QStringLiteral("ALTA,ANA,RUIZ,,,LEON,MEXICO,,"), QStringLiteral("ALTA,LUIS,GOMEZ,,,,ESPAÑA,,")}));
    w.btImportarClick();
    const CriteriosLista::Criterio &pais = w.criterios()->at(2);
    pais.contiene->click();
    EXPECT_TRUE(pais.caja->isEnabled());
    pais.caja->setText(QStringLiteral("españa"));
    w.btMostrar->click();
    w.modelo()->settle();
    EXPECT_EQ(w.modelo()->rowCount(), 1);
    pais.todos->click();
    w.modelo()->settle();
    EXPECT_EQ(w.modelo()->rowCount(), 2);
}

} // namespace
