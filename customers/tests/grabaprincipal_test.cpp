// The customer window's save of the principal rows, with no window shown: inside the
// customer's transaction, updating the principal row or inserting it.

#include "core/db/transaction.h"
#include "customers/principales.h"
#include "subregistrosfixture.h"

using namespace subregtest;
using ReglasSubregistro::TRCR_ClientePrincipales;

namespace {

// One row of the table drives the same test for each kind of principal record: pon puts a value in
// the customer's structure and graba is the function that saves it.
struct Tipo
{
    const char *tabla;
    const char *columna; // the column that tells the record
    std::function<void(TRCR_ClientePrincipales &, const QString &)> pon;
    std::function<ReglasSubregistro::ResultadoPrincipal(const TRCR_ClientePrincipales &)> graba;
};

// Address and identification also set a second key. It stays fixed, so only the column under test
// changes between saves.
const Tipo Tipos[] = {
    {"tTelefonos", "Tel", [](TRCR_ClientePrincipales &c, const QString &v) { c.Telefono.Tel = v; },
     Principales::GrabaTelefono},
    {"tDomicilios", "Domicilio",
     [](TRCR_ClientePrincipales &c, const QString &v) {
         c.Domicilio.Domicilio = v;
         c.Domicilio.ClaveCiudad = "0001";
     },
     Principales::GrabaDomicilio},
    {"tActividades", "ClaveSector", [](TRCR_ClientePrincipales &c, const QString &v) { c.Actividad.ClaveSector = v; },
     Principales::GrabaActividad},
    {"tIdentificaciones", "Ident",
     [](TRCR_ClientePrincipales &c, const QString &v) {
         c.Identificacion.Ident = v;
         c.Identificacion.ClaveId = "101";
     },
     Principales::GrabaIdentificacion},
};

class GrabaPrincipal : public Subregistros
{
protected:
    // Table and column names cannot be bound as SQL parameters, so they are placed in the text.
    // Values are converted to string and bool so that rows compare equal whatever type the driver
    // returns.
    QList<QVariantList> filasDe(const Tipo &t)
    {
        QList<QVariantList> out;
        for (const QVariantList &f : filas(QStringLiteral("SELECT %1, Principal FROM %2 ORDER BY 1")
                                               .arg(QLatin1String(t.columna), QLatin1String(t.tabla))))
            out << QVariantList{f[0].toString(), f[1].toBool()};
        return out;
    }
};

} // namespace

TEST_F(GrabaPrincipal, EnLaTransaccionDelClienteActualizaOInserta)
{
    for (const Tipo &t : Tipos) {
        SCOPED_TRACE(t.tabla);
        TRCR_ClientePrincipales c;
        c.ClaveCliente = "10000001";
        t.pon(c, "2001");
        {
            // The transaction is never committed, so leaving the block undoes it. A save that
            // committed on its own would leave its row behind.
            db::Transaction tx(m_db);
            EXPECT_TRUE(t.graba(c).correcto);
            EXPECT_EQ(filasDe(t).size(), 1);
        }
        EXPECT_TRUE(filasDe(t).isEmpty()) << "rolled back with the customer";

        EXPECT_TRUE(t.graba(c).correcto);
        // A second value for the same customer has to replace the first: one row with 3001, not
        // two.
        t.pon(c, "3001");
        EXPECT_TRUE(t.graba(c).correcto);
        EXPECT_EQ(filasDe(t), (QList<QVariantList>{{"3001", true}})) << "the principal row is updated";

        // Without a customer key the save answers with its message and leaves the existing row
        // alone.
        c.ClaveCliente.clear();
        EXPECT_EQ(t.graba(c).mensajes, QStringList{ReglasSubregistro::SinClaveCliente()});
        EXPECT_EQ(filasDe(t).size(), 1);
    }
    // Refusals come back in the result; showing them is left to the caller.
    EXPECT_TRUE(m_dialogos.registros().isEmpty());
}
