// The black list as the customer file adds to it (the number drawn in the write, the name
// compared without case, the journal line after the post) and the texts of the risk tab.

#include "common/codec1252.h"
#include "customers/boletinclte.h"
#include "subregistrosfixture.h"

#include <QFile>

using namespace subregtest;

namespace {

// Adds tBoletin to the tables the base fixture prepares. The created flag is this class's own
// static, handed out by reference so that the base can set it, and it keeps its value from one
// test object to the next.
class Boletin : public Subregistros
{
protected:
    QStringList tablasExtra() const override { return {"tBoletin"}; }
    bool &creadas() override { return s_propias; }
    static inline bool s_propias = false;
};

} // namespace

TEST_F(Boletin, ElPrimeroEsUnoYElNombreSeComparaSinMayusculas)
{
    m_dm.ClaveEmpActual = "7";
    EXPECT_FALSE(BoletinClte::YaBoletinado("D'ANGELO PEREZ JUAN"));
    EXPECT_EQ(BoletinClte::Agrega(m_dm, "D'ANGELO PEREZ JUAN", "DAPJ800101AB1", "ID-1", "FRAUDE", "7"), 1);
    EXPECT_TRUE(BoletinClte::YaBoletinado("d'angelo perez juan"));
    // One letter more is another name, so the comparison takes the whole name and not a prefix.
    EXPECT_FALSE(BoletinClte::YaBoletinado("D'ANGELO PEREZ JUANA"));
    // With numbers 1 and 9 in the table the next must be 10, the highest plus one; counting the
    // two rows would give 3.
    m_db.exec("INSERT INTO tBoletin (NoBoletin, Nombre) VALUES (9, 'OTRO')");
    EXPECT_EQ(BoletinClte::Agrega(m_dm, "ANA", "", "", "CHEQUES SIN FONDOS", "7"), 10);
    EXPECT_EQ(filas("SELECT NoBoletin, Nombre, RFC, Ident, Motivo FROM tBoletin WHERE NoBoletin = 1").value(0),
              (QVariantList{1, "D'ANGELO PEREZ JUAN", "DAPJ800101AB1", "ID-1", "FRAUDE"}));

    QFile diario(m_dm.ArchivoBitacora(QDate::currentDate()));
    ASSERT_TRUE(diario.open(QIODevice::ReadOnly));
    const QList<QByteArray> lineas = diario.readAll().split('\n');
    // The journal ends its lines with CR LF. Splitting at the line feed leaves the CR at the end
    // of lineas[0] and at least one more piece after it.
    ASSERT_GE(lineas.size(), 2);
    // The posted row as the other sites read it, dated today, by the user given.
    EXPECT_EQ(lineas[0], "\"" + QDate::currentDate().toString("dd/MM/yyyy").toLatin1() +
                             "\",\"7\",\"0\",\"tBoletin\",\"PrimaryKey\",\"1\",\"NoBoletin\",\"1\",\"Index "
                             "End\",\"NoBoletin\",\"1\",\"Nombre\",\"D'ANGELO PEREZ JUAN\",\"RFC\",\"DAPJ800101AB1\","
                             "\"Ident\",\"ID-1\",\"NoDocto\",\"\",\"NoBanco\",\"\",\"Motivo\",\"FRAUDE\"\r");
}

TEST(TextosRiesgo, MesInstrumentoTipoYPuntaje)
{
    // The result is the one-based position in two digits. Positions 2 and 5 both hold 3 and the
    // earlier one answers, hence "02"; a list of zeros gives no text.
    EXPECT_EQ(TextosRiesgo::InstMonCom({0, 3, 0, 0, 3, 0, 0}), "02");
    EXPECT_EQ(TextosRiesgo::InstMonCom({0, 0, 0, 0, 0, 0, 0}), "");
    EXPECT_EQ(TextosRiesgo::InstMonCom({0, 0, 0, 0, 0, 0, 1}), "07");
    EXPECT_EQ(TextosRiesgo::MesAno(false, QDate(2024, 3, 31)), "Mar-2024");
    EXPECT_EQ(TextosRiesgo::MesAno(false, QDate(2023, 12, 31)), "Dic-2023");
    EXPECT_EQ(TextosRiesgo::MesAno(true, QDate(2024, 3, 31)), "Perfil Inicial");
    EXPECT_EQ(TextosRiesgo::TipoOpMCTxt("B"), "Ambas");
    EXPECT_EQ(TextosRiesgo::TipoOpMCTxt("C"), "Compra");
    EXPECT_EQ(TextosRiesgo::TipoOpMCTxt("V"), "Venta");
    EXPECT_EQ(TextosRiesgo::TipoOpMCTxt(""), "");
    // The score is dated on the last day of the month before the date given: 15 January 2024 goes
    // back over the year to 31/12/2023, and 1 March 2024 to the leap day.
    EXPECT_EQ(TextosRiesgo::TextoPuntaje(12.5, QDate(2024, 1, 15)), "12.5, Al 31/12/2023");
    EXPECT_EQ(TextosRiesgo::TextoPuntaje(0, QDate(2024, 3, 1)), "0, Al 29/02/2024");
}
