#include "common/importeletra.h"
#include "common/valmeno3.h"

#include <cmath>

#include <gtest/gtest.h>

#include <ostream>

// Readable failures: texts print as text, not as arrays of code units.
inline void PrintTo(const QString &texto, std::ostream *os)
{
    *os << '"' << texto.toStdString() << '"';
}

using ImporteLetra::ImporteEnLetra;

namespace {

struct Caso
{
    const char *importe;
    const char *letra;
};

// Blanks are part of the printed line: every piece exactly as the invoice shows it.
const Caso kCasos[] = {
    {"0", "CERO PESOS (00/100) M.N."},
    {"1", "UN PESO (00/100) M.N."},
    {"1.5", "UN PESO (50/100) M.N."},
    {"1.99", "UN PESO (99/100) M.N."},
    {"2.00", "DOS PESOS (00/100) M.N."},
    {"21", " VEINTIUN PESOS (00/100) M.N."},
    {"100", " CIEN  PESOS (00/100) M.N."},
    {"116", "CIENTO  DIECISEIS PESOS (00/100) M.N."},
    {"120", "CIENTO  VEINTE  PESOS (00/100) M.N."},
    {"1000", " MIL  PESOS (00/100) M.N."},
    {"1001", " MIL UN PESOS (00/100) M.N."},
    {"1234.50", " MIL DOSCIENTOS  TREINTA Y CUATRO PESOS (50/100) M.N."},
    {"1000000", " UN MILLON  PESOS (00/100) M.N."},
    {"2500000.75", "DOS MILLONES QUINIENTOS  MIL  PESOS (75/100) M.N."},
    {"999999999.99", "NOVECIENTOS  NOVENTA Y NUEVE MILLONES NOVECIENTOS  NOVENTA Y NUEVE MIL NOVECIENTOS  NOVENTA Y "
                     "NUEVE PESOS (99/100) M.N."},
    // To the nearest hundredth, on the digits: the words follow the rounded amount.
    {"1.999", "DOS PESOS (00/100) M.N."},
    {"1.005", "UN PESO (01/100) M.N."},
    {".5", "CERO PESOS (50/100) M.N."},
    // A billion or more: composed with the same words instead of reading past the tables.
    {"1000000000", " MIL  MILLONES  PESOS (00/100) M.N."},
    {"2001000000.10", "DOS MIL UN MILLONES  PESOS (10/100) M.N."},
    {"999999999999", "NOVECIENTOS  NOVENTA Y NUEVE MIL NOVECIENTOS  NOVENTA Y NUEVE MILLONES NOVECIENTOS  NOVENTA Y "
                     "NUEVE MIL NOVECIENTOS  NOVENTA Y NUEVE PESOS (00/100) M.N."},
};

TEST(ImporteLetra, TablaDeImportes)
{
    for (const Caso &caso : kCasos)
        EXPECT_EQ(ImporteEnLetra(QString::fromLatin1(caso.importe)), QString::fromLatin1(caso.letra)) << caso.importe;
}

TEST(ImporteLetra, TextosQueNoSonImportesDanError)
{
    for (const char *texto : {"", ".", "1.", "-1", "-0.5", "abc", "12a", "1,5", "1000000000000", "1e13"})
        EXPECT_EQ(ImporteEnLetra(QString::fromLatin1(texto)), QStringLiteral("ERROR")) << texto;
}

} // namespace

namespace {

TEST(Valmeno3, ImportesConMonedaYSimbolo)
{
    using Valmeno3::TLibCantALetraWithSimbol;
    using Valmeno3::TLibCantidadALetras;
    EXPECT_EQ(TLibCantALetraWithSimbol(1750.5, "Pesos", "M.N.", true, true),
              QStringLiteral("MIL SETECIENTOS CINCUENTA PESOS 50/100 M.N."));
    EXPECT_EQ(TLibCantALetraWithSimbol(1750.5, "Pesos", "M.N.", true, false),
              QStringLiteral("MIL SETECIENTOS CINCUENTA PESOS 50/100"));
    EXPECT_EQ(TLibCantALetraWithSimbol(100, "Dólares", "USD", false, true), QStringLiteral("CIEN DÓLARES USD"));
    // Cents on the decimal digits, halves up; the words follow the rounded amount.
    EXPECT_EQ(TLibCantidadALetras(1.005, {}, true, false), QStringLiteral("UN 01/100"));
    EXPECT_EQ(TLibCantidadALetras(1.999, "Pesos", true, true), QStringLiteral("DOS PESOS 00/100"));
    EXPECT_EQ(TLibCantidadALetras(2500000, "Pesos", true, false), QStringLiteral("DOS MILLONES QUINIENTOS MIL 00/100"));
    // Names of more than 32 characters are cut, as the old library's areas did.
    EXPECT_EQ(TLibCantidadALetras(1, QString(40, u'x'), false, true), QStringLiteral("UN ") + QString(32, u'X'));
    for (double malo : {-0.01, 1e12, std::nan("")})
        EXPECT_FALSE(TLibCantALetraWithSimbol(malo, "Pesos", "M.N.", true, true)) << malo;
}

} // namespace
