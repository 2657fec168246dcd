// The reception of a consignor's articles file: the header, the numbers and codes a line may
// carry, the groups and generic articles it adds, and the movements and account entry of the
// cost actually received.

#include "pawn/recepcionarts.h"
#include "pawn/tests/existencia_fixture.h"

#include "common/codec1252.h"

#include <QLocale>
#include <QSqlQuery>

namespace {

using namespace RecepcionArts;

using existenciatest::kHoy;

// Composes articles files in memory, gives them to Recibe and compares its message and totals with
// what was left in the tables. This header has the seventeen columns in the order that linea fills
// them; archivo puts it in front of the lines and recibe hands over the bytes with a fixed client,
// date and time. movimientos, entradas and incEnEdoCta then read the movements, the client's
// account and its flag. A reception can succeed while skipping lines, so the tests look at the
// counts in the message as well as at escrito.
const QByteArray kEncabezado = "No. Empresa,Código,No. Emp. Orig.,No. Empeño,No. Partida,Clave. Prod.,Clave. Grupo,"
                               "Fecha Reg.,Artículo,Descripción,Peso/Valor,Peso Total,Costo,Precio,Descuento,"
                               "No. Emp. Recep.,Intereses No Cobrados";

// A line of the file; the texts are written in Windows-1252.
QByteArray linea(const QString &codigo, const QString &costo, const QString &precio = QStringLiteral("10"),
                 const QString &articulo = QStringLiteral("ANILLO"), const QString &grupo = {},
                 const QString &descripcion = {}, const QString &partida = QStringLiteral("1"))
{
    // One value per column of kEncabezado, in the same order. The product key is always 9 and the
    // group is empty by default, so the keys found later in the stock show what the reception
    // chose.
    const QStringList campos = {QStringLiteral("2"),
                                codigo,
                                QStringLiteral("2"),
                                QStringLiteral("55"),
                                partida,
                                QStringLiteral("9"),
                                grupo,
                                QStringLiteral("01/12/2026"),
                                articulo,
                                descripcion,
                                QStringLiteral("1.5"),
                                QStringLiteral("3"),
                                costo,
                                precio,
                                QString(),
                                QString(),
                                QStringLiteral("0")};
    // The values are joined without quotes, so a text with a comma would push the later columns
    // out of place.
    return codec1252::codifica(campos.join(u','));
}

// The header is UTF-8 in the source and is encoded here; the lines come already encoded from linea
// and are added as they are. Every line, the last one included, ends in CR LF, and an empty array
// gives a blank line.
QByteArray archivo(const QList<QByteArray> &lineas, const QByteArray &encabezado = kEncabezado)
{
    QByteArray r = codec1252::codifica(QString::fromUtf8(encabezado)) + "\r\n";
    for (const QByteArray &l : lineas)
        r += l + "\r\n";
    return r;
}

class RecepcionArtsTest : public existenciatest::ExistenciaTest
{
protected:
    // The client 00000007 given here is the one whose movements, account entries and flag the
    // tests look up.
    Resultado recibe(const QByteArray &contenido)
    {
        return Recibe(*dm, contenido, {QStringLiteral("00000007"), 3, kHoy, QTime(11, 0)});
    }
    // Reads the whole table without a filter, so an unexpected movement also breaks the
    // comparison. The "I" movement is listed first.
    QStringList movimientos()
    {
        QStringList m;
        dm->dbMain().forEach(QStringLiteral("SELECT Tipo, NumeroDivisa, ClaveConcepto, Cantidad, Observaciones, "
                                            "TipoCompl, EsCompl, ClaveCliente FROM tMovtos ORDER BY Tipo DESC"),
                             {}, [&](const QSqlQuery &q) {
                                 m << QStringLiteral("%1 %2 %3 %4 %5 %6%7 %8")
                                          .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                               QString::number(q.value(3).toDouble(), 'f', 2), q.value(4).toString(),
                                               q.value(5).toString(),
                                               q.value(6).toLongLong() ? QStringLiteral(" compl") : QString(),
                                               q.value(7).toString());
                             });
        return m;
    }
    QStringList entradas()
    {
        QStringList e;
        dm->dbMain().forEach(QStringLiteral("SELECT Tipo, Cantidad, Concepto, FolMovto, Sistema, Aplicado FROM "
                                            "tIngEgrCltes ORDER BY Folio"),
                             {}, [&](const QSqlQuery &q) {
                                 // Sistema and Aplicado are written together, so "11" at the end
                                 // of a line means that both are 1.
                                 e << QStringLiteral("%1 %2 %3 %4 %5%6")
                                          .arg(q.value(0).toString(), QString::number(q.value(1).toDouble(), 'f', 2),
                                               q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
                                               q.value(5).toString());
                             });
        return e;
    }
    // Tells whether the client is marked to appear in the account statement.
    bool incEnEdoCta()
    {
        return dm->dbMain()
                   .scalar(QStringLiteral("SELECT IncEnEdoCta FROM tCliente WHERE ClaveCliente = '00000007'"))
                   .toLongLong() != 0;
    }
};

// Sends the same code twice in one file and then the same articles in a second file.
TEST_F(RecepcionArtsTest, ElCostoRecibidoVaALosMovimientosYALaCuenta)
{
    const Resultado r = recibe(
        archivo({linea(QStringLiteral("A1"), QStringLiteral("100")), linea(QStringLiteral("A2"), QStringLiteral("200")),
                 linea(QStringLiteral("A2"), QStringLiteral("200"))}));
    ASSERT_TRUE(r.escrito) << r.mensaje.toStdString();
    // The message counts added and skipped articles apart, and changes between singular and
    // plural.
    EXPECT_EQ(r.mensaje, QStringLiteral("Archivo procesado correctamente.\rSe agregaron: 2 Artículos.\r1 Artículo no "
                                        "fué agregado por estar Duplicado."));
    // 100 + 200 = 300: the repeated A2 adds nothing to the amount. The two movements are linked by
    // type, with the "I" one marked as the complement.
    EXPECT_EQ(movimientos(), QStringList({QStringLiteral("I 8 10010 300.00 Recepción de Artículos E compl 00000007"),
                                          QStringLiteral("E 3 10009 300.00 Artículos por Pagar I 00000007")}));
    // The account gets one entry for the whole file, not one per article. Its movement folio is
    // -1.
    EXPECT_EQ(entradas(), QStringList({QStringLiteral("I 300.00 Recepción de Artículos por Pagar. -1 11")}));
    EXPECT_TRUE(incEnEdoCta());
    // The stock has product 1000 although the line says 9, and group 100 although the line gives
    // none: the product is not taken from the file's key.
    EXPECT_EQ(cuenta(QStringLiteral("tRemates"),
                     QStringLiteral("ClaveCliente = '00000007' AND FechaReg = ? AND ClaveProd = '1000' AND "
                                    "ClaveGrupo = '100' AND NEmpOrig = 2 AND PendVta = 0 AND Pagado = 0"),
                     {kHoy}),
              2);

    // The same file again: every line is already in the stock.
    const Resultado otra = recibe(archivo(
        {linea(QStringLiteral("A1"), QStringLiteral("100")), linea(QStringLiteral("A2"), QStringLiteral("200"))}));
    EXPECT_EQ(otra.mensaje, QStringLiteral("Archivo procesado correctamente.\r2 Artículos no fueron agregados por "
                                           "estar Duplicados."));
    // Still the two movements and the one entry of the first file, since nothing new came in.
    EXPECT_EQ(movimientos().size(), 2);
    EXPECT_EQ(entradas().size(), 1);
}

TEST_F(RecepcionArtsTest, UnEncabezadoIncompletoNoSeRecibe)
{
    // Cuts the header at its last comma, which drops only "Intereses No Cobrados". The line itself
    // remains complete, so the refusal comes from the header alone.
    const QByteArray corto = kEncabezado.left(kEncabezado.lastIndexOf(','));
    const Resultado r = recibe(archivo({linea(QStringLiteral("A1"), QStringLiteral("100"))}, corto));
    EXPECT_FALSE(r.escrito);
    EXPECT_EQ(r.mensaje,
              QStringLiteral("El archivo no contiene los campos necesarios:\r\"No. Empresa\",\"Código\",\"No. Emp. "
                             "Orig.\",\"No. Empeño\",\r\"No. Partida\",\"Clave. Prod.\",\"Clave. Grupo\",\"Fecha "
                             "Reg.\",\r\"Artículo\",\"Descripción\",\"Peso/Valor\",\"Peso Total\",\"Costo\",\r"
                             "\"Precio\",\"Descuento\",\"No. Emp. Recep.\",\"Intereses No Cobrados\"\r\rEl "
                             "Encabezado debe estar completo."));
    EXPECT_EQ(cuenta(QStringLiteral("tRemates")), 0);
    // Extra fields are ignored.
    EXPECT_TRUE(recibe(archivo({linea(QStringLiteral("A1"), QStringLiteral("100"))}, kEncabezado + ",Otro")).escrito);
}

// Numbers in the file use a point for decimals. The reception runs under a locale that uses a
// comma, to show that the reading does not depend on it.
TEST_F(RecepcionArtsTest, LineasConErrorYNumerosConPuntoSeaCualSeaLaConfiguracion)
{
    // A QLocale built without arguments takes the current default, which is kept here to be put
    // back.
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // One line per way in which a number can be wrong or unusual. An empty price counts as 0 and
    // is not an error, but trailing letters, a currency sign or decimals in the item number reject
    // the line.
    const Resultado r = recibe(archivo({
        linea(QStringLiteral("B1"), QStringLiteral("12.50"), QStringLiteral("12.5x")), // error
        linea(QStringLiteral("B2"), QStringLiteral("12.50"), QString()),               // Precio 0
        linea(QStringLiteral("B3"), QStringLiteral("$5")),                             // error
        linea(QStringLiteral("B4"), QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("ANILLO"), QString(),
              QString(), QStringLiteral("2.5")),           // whole number error
        linea(QStringLiteral("B5"), QStringLiteral("-3")), // added, not in the total
        QByteArray(),                                      // empty code
    }));
    // Put back before the first assertion, because a failed ASSERT leaves the test at once and the
    // German locale would stay for the tests that follow.
    QLocale::setDefault(antes);
    ASSERT_TRUE(r.escrito);
    // B2 and B5 are added, and B1, B3 and B4 are the three with errors. The blank line, which has
    // no code, is the one counted as duplicate.
    EXPECT_EQ(r.mensaje, QStringLiteral("Archivo procesado correctamente.\rSe agregaron: 2 Artículos.\r1 Artículo no "
                                        "fué agregado por estar Duplicado.\r3 Artículos no fueron agregados por tener "
                                        "una valor con error."))
        << r.mensaje.toStdString();
    // 12.50 of B2 and -3 of B5 give 9.50: a negative cost lowers the total. The rejected lines add
    // nothing, even where their cost could be read.
    EXPECT_DOUBLE_EQ(r.recibido, 9.5);
    EXPECT_DOUBLE_EQ(dm->dbMain().scalar(QStringLiteral("SELECT Precio FROM tRemates WHERE Codigo = 'B2'")).toDouble(),
                     0);
    EXPECT_DOUBLE_EQ(dm->dbMain().scalar(QStringLiteral("SELECT Costo FROM tRemates WHERE Codigo = 'B2'")).toDouble(),
                     12.5);
    // The account entry carries the same 9.50 as the result.
    EXPECT_EQ(entradas(), QStringList({QStringLiteral("I 9.50 Recepción de Artículos por Pagar. -1 11")}));
}

// A cost of 0 and an empty one are both accepted. With a total of 0 there are no movements and no
// entry, and the client's flag stays off.
TEST_F(RecepcionArtsTest, CostosEnCeroNoMuevenNadaPeroLosArticulosEntran)
{
    const Resultado r =
        recibe(archivo({linea(QStringLiteral("C1"), QStringLiteral("0")), linea(QStringLiteral("C2"), QString())}));
    EXPECT_EQ(r.agregados, 2);
    EXPECT_TRUE(movimientos().isEmpty());
    EXPECT_TRUE(entradas().isEmpty());
    EXPECT_FALSE(incEnEdoCta());
}

TEST_F(RecepcionArtsTest, GruposYArticulosNuevosYTextosEnWindows1252)
{
    // D1 brings a new group, D2 a new article, D3 the same article in capitals and D4 no article
    // name. The ñ goes through Windows-1252 in both the description and the names.
    const Resultado r = recibe(archivo({
        linea(QStringLiteral("D1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("ANILLO"),
              QStringLiteral("300"), QStringLiteral("PIÑA DE ORO")),
        linea(QStringLiteral("D2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("Caña")),
        linea(QStringLiteral("D3"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("CAÑA"),
              QStringLiteral("300")),
        linea(QStringLiteral("D4"), QStringLiteral("1"), QStringLiteral("1"), QString()),
    }));
    ASSERT_EQ(r.agregados, 4) << r.mensaje.toStdString();
    QStringList filas;
    dm->dbMain().forEach(QStringLiteral("SELECT Codigo, ClaveProd, ClaveGrupo, Descripcion FROM tRemates ORDER BY "
                                        "Codigo"),
                         {}, [&](const QSqlQuery &q) {
                             filas << QStringLiteral("%1 %2 %3 %4")
                                          .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                               q.value(3).toString());
                         });
    // "Caña" gets the new key 1001 and "CAÑA" finds it again, so the search ignores case for the ñ
    // as well. The line without a name takes 1000, the same key as ANILLO, and the lines without a
    // group take 100.
    EXPECT_EQ(filas, QStringList({QStringLiteral("D1 1000 300 PIÑA DE ORO"), QStringLiteral("D2 1001 100 "),
                                  QStringLiteral("D3 1001 300 "), QStringLiteral("D4 1000 100 ")}));
    // The file gives only the key of a group, so the new one is created with a fixed name.
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT Grupo FROM tGrpProd WHERE ClaveGrupo = '300'")).toString(),
              QStringLiteral("Indefinido"));
    // The article keeps the spelling of the line that created it; the later one in capitals does
    // not change it.
    EXPECT_EQ(dm->dbMain().scalar(QStringLiteral("SELECT Producto FROM tProds WHERE ClaveProd = '1001'")).toString(),
              QStringLiteral("Caña"));
}

} // namespace
