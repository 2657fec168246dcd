// The file checks before an alerting operation, the demand of an initial profile, and whether
// a customer has operated before.
#include "compliance/screening/expediente.h"
#include "cumplimiento_fixture.h"

#include <QFile>

namespace {

using Expediente::Operacion;

const QString kCliente = QStringLiteral("10000001");

// Replaces the windows that the checks would open with hooks that write into abiertas, so a test
// can see which one was asked for, with which key and in what order.
class ExpedienteTest : public cumtest::CumplimientoTest
{
protected:
    void SetUp() override
    {
        CumplimientoTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // ventanas() hands out shared hooks, so a copy is kept. The replacements capture this
        // fixture and must not outlive it.
        antes = Expediente::ventanas();
        Expediente::ventanas().abreCliente = [this](const QString &clave, int nivel) {
            abiertas << QStringLiteral("cliente %1 %2").arg(clave).arg(nivel);
        };
        Expediente::ventanas().abrePerfilInicial = [this](const QString &clave) {
            abiertas << QStringLiteral("perfil ") + clave;
        };
        // The city used by persona(), so that the complete customer also has a valid place of
        // residence.
        ejecuta("INSERT INTO tCiudad (ClaveCiudad, Ciudad, ClaveEstado, ClaveLocalidad) VALUES ('9001', 'CIUDAD', "
                "'101', '09001001')");
    }
    void TearDown() override
    {
        // Restored before the base is taken down, so that no hook is left pointing to a finished
        // test.
        Expediente::ventanas() = antes;
        CumplimientoTest::TearDown();
    }
    // A natural person whose file is complete except what the test takes away.
    void persona(const char *sinColumna = nullptr)
    {
        ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, ClaveNacion, "
                "ClaveSector, ClaveRiesgo, Domicilio, Colonia, CP, ClaveCiudad, FecNac, Ident, Tel, CveEdoNac) VALUES "
                "(1, ?, 'ROSA', 'LUNA', 'SOL', 'MEX', '89', '100', 'REFORMA 1', 'CENTRO', '06000', '9001', "
                "'1980-01-02', 'ID123', '5555', '109')",
                {kCliente});
        // A column name cannot be bound as a value, so it is pasted into the statement; pass only
        // literal column names of tCliente.
        if (sinColumna)
            dm->dbMain().exec(QStringLiteral("UPDATE tCliente SET %1 = NULL").arg(QLatin1String(sinColumna)));
    }
    // 600 lies above limConsInu (500) and well below limRelevant (10000), so the purchase alerts
    // without being relevant by its amount. Fields not set here keep their defaults, and each test
    // changes the ones it is about.
    Operacion alertante() const
    {
        Operacion op;
        op.claveCliente = kCliente;
        op.tipo = QStringLiteral("C");
        op.subTipo = 1;
        op.usd = 600;
        op.limConsInu = 500;
        op.limRelevant = 10000;
        return op;
    }

    Expediente::Ventanas antes;
    QStringList abiertas;
};

// The row has the administrator's name and first surname only. It gives no address or telephone
// either, yet the single message names just the missing surname: one gap is reported at a time.
TEST_F(ExpedienteTest, PersonaMoralSinApellidoMaternoDelAdministrador)
{
    ejecuta("INSERT INTO tCliente (NumEmp, ClaveCliente, Nombre, PersonaMoral, ClaveNacion, ClaveSector, ClaveRiesgo, "
            "NombAdmon, ApPatAdmon) VALUES (1, ?, 'COMERCIAL SA', ?, 'MEX', '89', '100', 'JUAN', 'PEREZ')",
            {kCliente, true});
    EXPECT_FALSE(Expediente::ValidaExpedienteParaAlerta(*dm, alertante()));
    ASSERT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_EQ(dialogos.mensajes()[0],
              u"Notificación\r\rNo puede registrar la Compra\rporque se va a generar una Alerta de Posible Operación "
              "Inusual (Acumulación)\ry COMERCIAL SA\rno tiene registrado el Apellido Materno del Administrador o "
              "Representante Legal.\r\rDeberá actualizar la Información del Usuario para continuar.");
    // The customer's window is opened at level 2 so the gap can be filled in.
    EXPECT_EQ(abiertas, QStringList{"cliente 10000001 2"});
}

// The same file without a telephone passes while identification is mandatory. Once the operation
// is relevant instead, it is stopped, and the gap named is the official activity key, not the
// telephone.
TEST_F(ExpedienteTest, ConIdentificacionObligatoriaElTelefonoNoDetiene)
{
    persona("Tel");
    Operacion op = alertante();
    op.identObligatoria = true;
    EXPECT_TRUE(Expediente::ValidaExpedienteParaAlerta(*dm, op));
    EXPECT_TRUE(dialogos.mensajes().isEmpty());
    // Switched off so that relevance alone is the ground for the second check.
    op.identObligatoria = false;
    op.relevante = true;
    EXPECT_FALSE(Expediente::ValidaExpedienteParaAlerta(*dm, op));
    ASSERT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_TRUE(dialogos.mensajes()[0].contains(
        u"generar una Operación Relevante\ry ROSA LUNA SOL\rno tiene asignada la Clave Oficial de su Actividad"));
}

TEST_F(ExpedienteTest, PerfilInicialDelSistemaSeExigeDesdeLimConsInu)
{
    // The file is complete, so only the missing profile can stop the operation.
    persona();
    dm->Pref.PedirPerfilIni = 1;
    Operacion op = alertante();
    op.identObligatoria = true;
    op.tipoPerfilIni = 3;
    // Exactly the limit: 500 is already stopped and 499 is not, so the comparison includes the
    // limit itself.
    op.usd = 500;
    EXPECT_FALSE(Expediente::ValidaExpedienteParaAlerta(*dm, op));
    // With nothing else missing, the profile window is opened instead of the customer's.
    EXPECT_EQ(abiertas, QStringList{"perfil 10000001"});
    ASSERT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_EQ(dialogos.mensajes()[0],
              u"Notificación\r\rNo puede registrar la Compra\rporque se va a generar una Operación con Identif. "
              "Obligatoria\ry requiere recabar el Perfil Inicial\rdel Usuario: ROSA LUNA SOL\r\rDeberá actualizar su "
              "Información para continuar.");
    // Below the limit, or with the profile captured, it goes on.
    op.usd = 499;
    EXPECT_TRUE(Expediente::ValidaExpedienteParaAlerta(*dm, op));
    op.usd = 500;
    // Type 1 counts as a captured profile, while 3 is the one still demanded.
    op.tipoPerfilIni = 1;
    EXPECT_TRUE(Expediente::ValidaExpedienteParaAlerta(*dm, op));
    // A failed check asks for the profile too.
    ejecuta("UPDATE tCliente SET Ident = NULL");
    // Back to the demanding type with the amount still at 500. With Ident now empty both reasons
    // apply, and the profile request is added to the end of the message about the file.
    op.tipoPerfilIni = 3;
    EXPECT_FALSE(Expediente::ValidaExpedienteParaAlerta(*dm, op));
    EXPECT_TRUE(dialogos.mensajes().last().endsWith(
        u"Deberá actualizar la Información del Usuario para continuar.\r\rAdicionalmente deberá recabar el Perfil "
        "Inicial."));
}

TEST_F(ExpedienteTest, ClienteAusentePasaYUnoIlegibleDetiene)
{
    // No customer was inserted in this test, so the key finds no row and there is no file to
    // check.
    EXPECT_TRUE(Expediente::ValidaExpedienteParaAlerta(*dm, alertante()));
    Operacion publico = alertante();
    publico.claveCliente = QStringLiteral("10000000");
    EXPECT_TRUE(Expediente::ValidaExpedienteParaAlerta(*dm, publico));
    // Dropping the table makes the read itself fail, which must not be mistaken for an absent
    // customer: the operation stops, the error names the table and no window is opened.
    dm->dbMain().dropTable(QStringLiteral("tCliente"));
    EXPECT_FALSE(Expediente::ValidaExpedienteParaAlerta(*dm, alertante()));
    ASSERT_EQ(dialogos.mensajes().size(), 1);
    EXPECT_TRUE(dialogos.mensajes()[0].contains(u"tCliente")) << dialogos.mensajes()[0].toStdString();
    EXPECT_TRUE(abiertas.isEmpty());
}

TEST_F(ExpedienteTest, ExigirPerfilInicialSegunOperacionesPrevias)
{
    persona();
    Operacion op = alertante();
    // PedirPerfilIni 0, CreaPerfilIni 1: the first-time customer goes on, the returning one is stopped.
    EXPECT_TRUE(Expediente::ExigePerfilInicial(*dm, op));
    // This one earlier sale turns the customer into a returning one; op itself is unchanged
    // between the two calls.
    operacion(kCliente, QStringLiteral("V"), 1, QDate(2024, 3, 5), 100);
    EXPECT_FALSE(Expediente::ExigePerfilInicial(*dm, op));
    EXPECT_EQ(dialogos.mensajes().value(0),
              u"Notificación\r\rNo puede registrar la Compra\rporque se requiere recabar el Perfil Inicial\rdel "
              "Usuario: ROSA LUNA SOL\r\rDeberá actualizar su Información para continuar.");
    EXPECT_EQ(abiertas, QStringList{"perfil 10000001"});
    op.tipoPerfilIni = 1;
    EXPECT_TRUE(Expediente::ExigePerfilInicial(*dm, op));
    // Without a captured profile again, but not a customer: the earlier sale no longer matters and
    // the demand is dropped.
    op.tipoPerfilIni = 0;
    op.esCliente = false;
    EXPECT_TRUE(Expediente::ExigePerfilInicial(*dm, op));
}

TEST_F(ExpedienteTest, OperacionesPreviasLocalesProcesadasYCentral)
{
    EXPECT_FALSE(Expediente::ClienteTieneOperaciones(*dm, kCliente, 0));
    // The last argument marks it as cancelled, and a cancelled operation does not count as having
    // operated.
    operacion(kCliente, QStringLiteral("C"), 1, QDate(2024, 3, 5), 100, true);
    EXPECT_FALSE(Expediente::ClienteTieneOperaciones(*dm, kCliente, 0));
    // A processed operation counts too, even under company 2 while company 1 is the active one.
    ejecuta("INSERT INTO tProces (NumEmp, Folio, NumeroDivisa, Tipo, Fecha, Hora, Cantidad, Cotizacion, FechaProceso, "
            "ClaveCliente) VALUES (2, 7, 1, 'V', '2024-01-05', '10:00:00', 50, 17, '2024-01-05', ?)",
            {kCliente});
    EXPECT_TRUE(Expediente::ClienteTieneOperaciones(*dm, kCliente, 0));

    // A central server that cannot answer is taken as "has operated", and logged.
    dm->Pref.UseSQL = 1;
    // With central number 0 there is nobody to ask for, so the answer stays false even with UseSQL
    // on. With 55 the central database is consulted, and its failure gives true.
    EXPECT_FALSE(Expediente::ClienteTieneOperaciones(*dm, QStringLiteral("10000002"), 0));
    EXPECT_TRUE(Expediente::ClienteTieneOperaciones(*dm, QStringLiteral("10000002"), 55));
    // The log's name depends on the real date, so it is asked for with the machine's current day.
    QFile errores(dm->ArchivoErrores(QDate::currentDate()));
    ASSERT_TRUE(errores.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(errores.readAll()).contains(QStringLiteral("10000002 (55)")));
}

} // namespace
