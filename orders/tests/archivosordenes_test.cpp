// The readers of the transfer companies' order files, on synthetic files written in
// Windows-1252: what each takes from where, the refusals of a delimited file's first line, the
// rows left out for their amount, the blocks a report cuts short, and the split of full names.

#include "orders/archivosordenes.h"

#include "common/codec1252.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

using namespace ArchivosOrdenes;

// Day and month are both below 13, so a reader that swapped them would give 3 May instead of 5
// March, and the date checks would catch it.
const QDate kHoy(2024, 3, 5);

// Joins the lines with CR LF and closes the last one too, then encodes the whole in Windows-1252.
// Accented letters thus reach the readers as single bytes, and a reader that took them for UTF-8
// would fail the name checks.
QByteArray archivo(const QStringList &lineas)
{
    return codec1252::codifica(lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// A "|" line of `n` fields with the ones given that fit.
QString delimitada(int n, const QMap<int, QString> &campos)
{
    // The list starts with n empty strings, so a field that is not given is present but empty.
    QStringList f(n);
    // Keys past the end are skipped so that one map can serve lines of several lengths: with n =
    // 28 the last index is 27, and the text for field 28 is dropped.
    for (auto i = campos.cbegin(); i != campos.cend(); ++i)
        if (i.key() < n)
            f[i.key()] = i.value();
    return f.join(u'|');
}

// A fixed line of 475 characters with the texts given at their positions (from 1).
QString fija(const QMap<int, QString> &campos)
{
    // The line keeps its 475 characters only while each text ends inside it, because replacing
    // past the end would lengthen it.
    QString l(475, u' ');
    l[0] = u'D';
    // Positions count from 1 and QString from 0, so position 393 is written at index 392. Each
    // text overwrites as many blanks as it has characters, which leaves the later positions where
    // they were.
    for (auto i = campos.cbegin(); i != campos.cend(); ++i)
        l.replace(i.key() - 1, i.value().size(), i.value());
    return l;
}

TEST(ArchivosOrdenesTest, RiaEnviaTakesItsFieldsAndRefusesAShortFirstLine)
{
    // The lower case input shows that the reader turns names and currency into capitals. "Un Solo
    // Apellido" in field 21 and "None" in field 22 are fillers: the checks below want an empty
    // second surname and an empty telephone for them.
    const QMap<int, QString> campos{{0, "AG-77"},  {1, "SEQ1"},
                                    {2, "OP1"},    {4, "05/03/2024 10:15:00"},
                                    {5, "usd"},    {6, "1250.50"},
                                    {7, "RIA-1"},  {10, "pedro"},
                                    {11, "solís"}, {12, "ñ"},
                                    {15, "TEPIC"}, {19, "josé"},
                                    {20, "muñoz"}, {21, "Un Solo Apellido"},
                                    {22, "None"},  {24, "GUADALAJARA"},
                                    {28, "NOTA"}};
    // The second line has a zero amount, an unreadable date and one field fewer. It must be
    // counted in omitidos without refusing the file, since only the first line decides a refusal.
    QMap<int, QString> cero = campos;
    cero[6] = QStringLiteral("0");
    cero[4] = QStringLiteral("no es fecha");
    // The day passed in is 2 March, not kHoy, so the 5 March expected below can only come from
    // field 4 of the line.
    const Lectura l = LeeRiaEnvia(archivo({delimitada(29, campos), delimitada(28, cero)}), kHoy.addDays(-3));
    EXPECT_TRUE(l.rechazo.isEmpty());
    EXPECT_EQ(l.agencia, u"AG-77");
    ASSERT_EQ(l.renglones.size(), 1);
    EXPECT_EQ(l.omitidos, 1);
    const Renglon &r = l.renglones[0];
    EXPECT_EQ(r.idSecuencia, u"SEQ1");
    EXPECT_EQ(r.idOrdenPago, u"OP1");
    EXPECT_EQ(r.fecha, kHoy);
    EXPECT_EQ(r.divisa, u"USD");
    EXPECT_DOUBLE_EQ(r.cantidad, 1250.5);
    EXPECT_EQ(r.codigo, u"RIA-1");
    // The sender is built from fields 10, 11 and 12 joined by blanks, while the beneficiary's name
    // and surnames stay apart.
    EXPECT_EQ(r.remitente, u"PEDRO SOLÍS Ñ");
    EXPECT_EQ(r.cdOrigen, u"TEPIC");
    EXPECT_EQ(r.nombre, u"JOSÉ");
    EXPECT_EQ(r.apellidoPaterno, u"MUÑOZ");
    EXPECT_TRUE(r.apellidoMaterno.isEmpty());
    EXPECT_TRUE(r.tel.isEmpty());
    EXPECT_EQ(r.cdDestino, u"GUADALAJARA");
    EXPECT_EQ(r.observaciones, u"NOTA");

    // The two cases mark the limit on the first line: 27 fields are too few, while 28 pass the
    // count and go on to the next check, which fails because field 0 is empty.
    const struct
    {
        QString linea;
        const char *rechazo;
    } malas[] = {
        {delimitada(27, campos), "El archivo no contiene los campos necesarios.\rPor favor verifiquelo con su "
                                 "Proveedor."},
        {delimitada(28, {{1, "X"}}), "El archivo no contiene el Identificador\rde la Agencia.\rPor favor verifiquelo "
                                     "con su Proveedor."},
    };
    // A good line follows the bad one in both files, so the empty row list shows that a refusal
    // stops the whole file and not just its first line.
    for (const auto &m : malas) {
        const Lectura r = LeeRiaEnvia(archivo({m.linea, delimitada(29, campos)}), kHoy);
        EXPECT_EQ(r.rechazo, QString::fromUtf8(m.rechazo));
        EXPECT_TRUE(r.renglones.isEmpty());
    }
    EXPECT_EQ(TextoAgenciaDesconocida(QStringLiteral("ZZ")),
              u"No se encontró ninguna Agencia con el\rIdentificador: ZZ.\rPor favor Agréguela o Actualícela\ren el "
              u"catálogo de Compañías.");
}

TEST(ArchivosOrdenesTest, IntermexAsciiReadsMonthDayYearAndItsCurrencyCode)
{
    // Field 5 is month, day and two-digit year: "031525" becomes 15 March 2025. Field 10 holds
    // both surnames, split at the first blank, so "pérez de la o" gives PÉREZ and DE LA O.
    const QMap<int, QString> campos{{0, "IMX"},  {1, "IM-1"},   {2, "S-9"},   {3, "300.25"},
                                    {4, "01"},   {5, "031525"}, {9, "maría"}, {10, "pérez de la o"},
                                    {12, "OBS"}, {13, "luis"},  {14, "soto"}, {17, "MORELIA"}};
    // The second line changes just the currency code, the date and the surnames: "02" gives
    // dollars where "01" gives MN, and a lone surname leaves the second one empty.
    QMap<int, QString> dolares = campos;
    dolares[4] = QStringLiteral("02");
    dolares[5] = QStringLiteral("133025");
    dolares[10] = QStringLiteral("GARCIA");
    const Lectura l = LeeIntermexAscii(archivo({delimitada(22, campos), delimitada(22, dolares)}), kHoy);
    ASSERT_EQ(l.renglones.size(), 2);
    EXPECT_EQ(l.agencia, u"IMX");
    const Renglon &r = l.renglones[0];
    EXPECT_EQ(r.codigo, u"IM-1");
    EXPECT_EQ(r.idSecuencia, u"S-9");
    EXPECT_DOUBLE_EQ(r.cantidad, 300.25);
    EXPECT_EQ(r.divisa, u"MN");
    EXPECT_EQ(r.fecha, QDate(2025, 3, 15));
    EXPECT_EQ(r.nombre, u"MARÍA");
    EXPECT_EQ(r.apellidoPaterno, u"PÉREZ");
    EXPECT_EQ(r.apellidoMaterno, u"DE LA O");
    EXPECT_EQ(r.remitente, u"LUIS SOTO");
    EXPECT_EQ(r.cdOrigen, u"MORELIA");
    EXPECT_EQ(l.renglones[1].divisa, u"USD");
    EXPECT_EQ(l.renglones[1].fecha, kHoy) << "month 13 is no date";
    EXPECT_EQ(l.renglones[1].apellidoPaterno, u"GARCIA");
    EXPECT_TRUE(l.renglones[1].apellidoMaterno.isEmpty());
    // With 21 fields the file is refused and with 22 it was read above, so 22 is the minimum for
    // this format.
    EXPECT_FALSE(LeeIntermexAscii(archivo({delimitada(21, campos)}), kHoy).rechazo.isEmpty());
}

TEST(ArchivosOrdenesTest, OrderExpressTakesPositionsInCentsUpToTheFirstLineThatIsNoOrder)
{
    // The amount is 15 digits in cents with no decimal point, so "000000000000150" must be read as
    // 1.50. A reader that forgot to divide by 100 would give 150.
    const QMap<int, QString> campos{{12, "1"},      {13, "JOSÉ"},         {33, "MUÑOZ"},
                                    {53, "PEÑA"},   {153, "TEPIC"},       {213, "PEDRO"},
                                    {253, "SOLIS"}, {353, "LOS ANGELES"}, {393, "000000000000150"},
                                    {446, "OP-77"}, {461, "OE-1"}};
    // A zero amount leaves the line out but does not end the reading, unlike the "T" line that
    // follows it in the file.
    QMap<int, QString> cero = campos;
    cero[393] = QStringLiteral("000000000000000");
    cero[12] = QStringLiteral("2");
    // The good line after the trailer is there to be ignored: if the reader went on, there would
    // be two rows. The trailer itself must not be counted as omitted either, hence the single
    // omission.
    const Lectura l = LeeOrderExpress(
        archivo({fija(campos), fija(cero), QStringLiteral("T0000200000000000015020240305"), fija(campos)}), kHoy);
    ASSERT_EQ(l.renglones.size(), 1) << "the trailer ends the file";
    EXPECT_EQ(l.omitidos, 1);
    const Renglon &r = l.renglones[0];
    // None of the texts placed on the line names a company or a currency, so the reader has to
    // supply both.
    EXPECT_EQ(r.company, u"ORDER EXPRESS");
    EXPECT_EQ(r.fecha, kHoy);
    EXPECT_EQ(r.divisa, u"USD");
    EXPECT_DOUBLE_EQ(r.cantidad, 1.50);
    EXPECT_EQ(r.nombre, u"JOSÉ");
    EXPECT_EQ(r.apellidoPaterno, u"MUÑOZ");
    EXPECT_EQ(r.apellidoMaterno, u"PEÑA");
    EXPECT_EQ(r.cdDestino, u"TEPIC");
    EXPECT_EQ(r.remitente, u"PEDRO SOLIS");
    EXPECT_EQ(r.cdOrigen, u"LOS ANGELES");
    EXPECT_EQ(r.idOrdenPago, u"OP-77");
    EXPECT_EQ(r.codigo, u"OE-1");
    // One and several have separate sentences, since the verb and the noun change as well as the
    // number.
    EXPECT_EQ(TextoOmitidos(1), u"1 registro no fué incluido\rporque la Cantidad viene en 0.");
    EXPECT_EQ(TextoOmitidos(2), u"2 registros no fueron incluidos\rporque la Cantidad viene en 0.");
}

TEST(ArchivosOrdenesTest, IntermexReceiptsGiveEachBlockItsAmountCurrencyAndTelephone)
{
    // The heading "Consecutivos del día" resembles the line that begins a block but must give no
    // row. The first key has a blank and a tab inside it, and the text after "Agencia:" must not
    // be taken as part of it.
    const QStringList recibos{
        QStringLiteral("Consecutivos del día"),
        QStringLiteral("Consecutivo: 0001"),
        QStringLiteral("Clave de envío:  AB 12\t34   Agencia: CENTRO"),
        QStringLiteral("Monto:  $ 1,250.00 DLL"),
        QStringLiteral("Beneficiario:  JUAN CARLOS PÉREZ LÓPEZ"),
        QStringLiteral("Envía:  PEDRO SOLIS"),
        QString(),
        QStringLiteral("Pagar en efectivo"),
        QStringLiteral("Teléfono: (33) 1234-5678"),
        QStringLiteral("Consecutivo: 0002"),
        QStringLiteral("Clave de envío:  CD-9 Agencia: NORTE"),
        QStringLiteral("Monto:  $ 500.00 (QUINIENTOS PESOS)"),
        QStringLiteral("Beneficiario:  ANA RUIZ"),
        QStringLiteral("Envía:  LUIS"),
        QStringLiteral("x"),
        QStringLiteral("y"),
        QStringLiteral("Teléfono: 000"),
        QStringLiteral("Consecutivo: 0003"),
        QStringLiteral("Clave de envío:  EF Agencia: SUR"),
        QStringLiteral("Monto:  $ 10.00 MN"),
    };
    // The third block has a key and an amount but ends before its beneficiary, so it gives no row
    // even though its amount is not zero.
    const Lectura l = LeeIntermexRecibo(archivo(recibos), kHoy);
    ASSERT_EQ(l.renglones.size(), 2) << "the last block is cut short";
    const Renglon &a = l.renglones[0];
    EXPECT_EQ(a.company, u"INTERMEX");
    EXPECT_EQ(a.codigo, u"AB1234");
    // The thousands comma is dropped before conversion, so "1,250.00" gives 1250 and not 1, and
    // DLL is taken as dollars.
    EXPECT_DOUBLE_EQ(a.cantidad, 1250.0);
    EXPECT_EQ(a.divisa, u"USD");
    EXPECT_EQ(a.nombre, u"JUAN CARLOS");
    EXPECT_EQ(a.apellidoPaterno, u"PÉREZ");
    EXPECT_EQ(a.apellidoMaterno, u"LÓPEZ");
    EXPECT_EQ(a.remitente, u"PEDRO SOLIS");
    // Just the digits are kept: "(33) 1234-5678" becomes 3312345678.
    EXPECT_EQ(a.tel, u"3312345678");
    const Renglon &b = l.renglones[1];
    EXPECT_EQ(b.codigo, u"CD-9");
    // The number ends before the bracketed words, and PESOS inside them gives the currency.
    EXPECT_DOUBLE_EQ(b.cantidad, 500.0);
    EXPECT_EQ(b.divisa, u"MN");
    EXPECT_TRUE(b.tel.isEmpty()) << "all zeros is no telephone";

    // A single block without the heading or the empty line must still give its row. Its amount
    // line says MXN, a third way of writing the currency besides DLL and the amount in words.
    const Lectura mn = LeeIntermexRecibo(archivo({recibos[1], recibos[2], QStringLiteral("Monto:  $ 75.50 MXN"),
                                                  recibos[4], recibos[5], recibos[7], recibos[8]}),
                                         kHoy);
    ASSERT_EQ(mn.renglones.size(), 1);
    EXPECT_EQ(mn.renglones[0].divisa, u"MN");
    EXPECT_DOUBLE_EQ(mn.renglones[0].cantidad, 75.5);
}

// Covers how a free-text report is cut into orders, and above all that the amount and currency of
// one order do not pass to the next.
TEST(ArchivosOrdenesTest, AUSMoneyExpressReportGivesEachOrderItsOwnAmount)
{
    // The second order has two amounts: 100.00 under "Cantidad" and, because its payment type is
    // PESOS, 1,750.00 three lines below that type. The first order also has an extra agent line
    // between sender and beneficiary, which must not upset the search for the latter.
    const QStringList reporte{
        QStringLiteral("   US MONEY EXPRESS CO"),
        QStringLiteral("Daily Report"),
        QStringLiteral("  DINERO ENVIADO"),
        QStringLiteral("Remitente"),
        QStringLiteral("PEDRO SOLIS"),
        QStringLiteral("   REMITTED BY AGENT 4"),
        QStringLiteral("BENEFICIARIO"),
        QStringLiteral("PÉREZ LÓPEZ JUAN CARLOS"),
        QStringLiteral("Cantidad"),
        QStringLiteral("1,000.00"),
        QStringLiteral("Obs:   PAGAR EN VENTANILLA"),
        QStringLiteral("-"),
        QStringLiteral("Codigo:    USM-1"),
        QStringLiteral("DINERO ENVIADO"),
        QStringLiteral("Remitente"),
        QStringLiteral("ANA RUIZ"),
        QStringLiteral("BENEFICIARIO"),
        QStringLiteral("RUIZ ANA"),
        QStringLiteral("Cantidad"),
        QStringLiteral("100.00"),
        QStringLiteral("Tipo de pago: PESOS"),
        QStringLiteral("-"),
        QStringLiteral("-"),
        QStringLiteral("1,750.00"),
        QStringLiteral("Obs:   EN PESOS"),
        QStringLiteral("-"),
        QStringLiteral("Codigo:    USM-2"),
        QStringLiteral("DINERO ENVIADO"),
        QStringLiteral("Remitente"),
        QStringLiteral("LUIS SOTO"),
        QStringLiteral("BENEFICIARIO"),
        QStringLiteral("GOMEZ ROSA"),
        QStringLiteral("Cantidad"),
        QStringLiteral("250.00"),
        QStringLiteral("Obs:   TRES"),
        QStringLiteral("-"),
        QStringLiteral("Codigo:    USM-3"),
    };
    const Lectura l = LeeUSMoneyExpress(archivo(reporte), kHoy);
    ASSERT_EQ(l.renglones.size(), 3);
    // USM-2 must take 1750 in MN instead of its 100.00, and USM-3 must return to dollars and its
    // own 250, which a currency left over from the order before would spoil. Beneficiaries come
    // surnames first, so "RUIZ ANA" gives ANA as the name.
    const struct
    {
        const char *codigo, *divisa, *nombre, *paterno, *materno, *observaciones;
        double cantidad;
    } esperadas[] = {{"USM-1", "USD", "JUAN CARLOS", "PÉREZ", "LÓPEZ", "PAGAR EN VENTANILLA", 1000},
                     {"USM-2", "MN", "ANA", "RUIZ", "", "EN PESOS", 1750},
                     {"USM-3", "USD", "ROSA", "GOMEZ", "", "TRES", 250}};
    for (int i = 0; i < 3; ++i) {
        const Renglon &r = l.renglones[i];
        const auto &e = esperadas[i];
        // The title line is indented in the report, so the company must come out trimmed, and it
        // applies to all three orders.
        EXPECT_EQ(r.company, u"US MONEY EXPRESS CO");
        EXPECT_EQ(r.codigo, QString::fromUtf8(e.codigo));
        EXPECT_EQ(r.divisa, QString::fromUtf8(e.divisa));
        EXPECT_DOUBLE_EQ(r.cantidad, e.cantidad) << e.codigo;
        EXPECT_EQ(r.nombre, QString::fromUtf8(e.nombre));
        EXPECT_EQ(r.apellidoPaterno, QString::fromUtf8(e.paterno));
        EXPECT_EQ(r.apellidoMaterno, QString::fromUtf8(e.materno));
        EXPECT_EQ(r.observaciones, QString::fromUtf8(e.observaciones));
    }
    EXPECT_EQ(l.renglones[0].remitente, u"PEDRO SOLIS");
}

TEST(ArchivosOrdenesTest, FullNamesSplitNamesFirstOrSurnamesFirst)
{
    // With names first, the last two of three to five words are the surnames and the rest is the
    // name. Two words give a name and one surname, and six are not split at all but go whole into
    // the name. With surnames first, the same shares are taken from the front. In "ANA  RUIZ" the
    // empty word counts as the first surname, which pushes RUIZ into the second.
    const struct
    {
        const char *completo;
        bool nombresPrimero;
        const char *nombre, *paterno, *materno;
    } casos[] = {
        {"ANA MARIA RUIZ DIAZ", true, "ANA MARIA", "RUIZ", "DIAZ"},
        {"ANA MARIA JOSE RUIZ DIAZ", true, "ANA MARIA JOSE", "RUIZ", "DIAZ"},
        {"ANA RUIZ DIAZ", true, "ANA", "RUIZ", "DIAZ"},
        {"ANA RUIZ", true, "ANA", "RUIZ", ""},
        {"ANA", true, "ANA", "", ""},
        {"A B C D E F", true, "A B C D E F", "", ""},
        {"ANA  RUIZ", true, "ANA", "", "RUIZ"}, // two blanks make an empty word
        {"RUIZ DIAZ ANA MARIA", false, "ANA MARIA", "RUIZ", "DIAZ"},
        {"RUIZ DIAZ ANA MARIA JOSE", false, "ANA MARIA JOSE", "RUIZ", "DIAZ"},
        {"RUIZ ANA", false, "ANA", "RUIZ", ""},
        {"A B C D E F", false, "A B C D E F", "", ""},
    };
    // The full name is added to each failure message, since the cases share the same three checks.
    for (const auto &c : casos) {
        const Nombre n = SeparaNombre(QString::fromUtf8(c.completo), c.nombresPrimero);
        EXPECT_EQ(n.nombre, QString::fromUtf8(c.nombre)) << c.completo;
        EXPECT_EQ(n.paterno, QString::fromUtf8(c.paterno)) << c.completo;
        EXPECT_EQ(n.materno, QString::fromUtf8(c.materno)) << c.completo;
    }
}

} // namespace
