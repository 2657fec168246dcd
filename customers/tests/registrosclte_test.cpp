// The records cut a text to its width when it is copied in, so what they hold always fits
// the column it is written to.

#include "customers/registrosclte.h"

#include <gtest/gtest.h>

TEST(Registros, UnTextoLargoSeCortaASuAncho)
{
    TRCR_Domicilio d;
    d.Ciudad = QString(60, u'C');
    d.Colonia = QString(60, u'K');
    d.ClaveCiudad = QStringLiteral("000123");
    EXPECT_EQ(d.Ciudad.str(), QString(50, u'C'));
    EXPECT_EQ(d.Colonia.str(), QString(60, u'K'));
    EXPECT_EQ(d.ClaveCiudad.str(), "0001");

    TRCR_Persona p;
    p.Nombre = QString(120, u'N');
    p.ApellidoPaterno = QStringLiteral("GARCÍA");
    EXPECT_EQ(p.Nombre.str().size(), 100);
    EXPECT_EQ(p.ApellidoPaterno.str(), QStringLiteral("GARCÍA"));

    // A copy of the record keeps the cut value, and a new value is cut again.
    TRCR_Domicilio copia = d;
    copia.Ciudad = copia.Ciudad.str() + QStringLiteral("MAS");
    EXPECT_EQ(copia.Ciudad.str(), QString(50, u'C'));
}
