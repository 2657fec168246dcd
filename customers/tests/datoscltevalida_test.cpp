// The shared validation rules of the know-your-customer windows, rule by rule with records
// that pass and that fail and the exact words they refuse with, and the list check before a
// related person is deleted with a screening of the test's own.

#include "common/testing/scripteddialogs.h"
#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "customers/cribadonombres.h"
#include "customers/datoscltevalida.h"
#include "shell/confirma.h"
#include "shell/mensaje.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace V = DatosClteValida;

namespace {

// A data module whose postal-code catalogue knows one code, 45010.
class Reglas : public ::testing::Test
{
protected:
    // The rules receive no data module as a parameter, so the global pointer has to be set before
    // one runs. The postal-code catalogue is a new SQLite file in the temporary folder, opened
    // under the ListaCPs name.
    void SetUp() override
    {
        m_dm.TituloAplicacion = QStringLiteral("Tavrin");
        m_dm.EmpresaActiva = 1;
        m_dm.RutaBitacora = m_carpeta.path();
        setDmMain(&m_dm);
        const db::Database cps = db::Database::open(
            db::names::ListaCPs, db::ConnectionSpec::sqlite(m_carpeta.filePath(QStringLiteral("ListaCPs.db")), true));
        esquema::creaTablas(cps, db::names::ListaCPs);
        cps.exec(QStringLiteral("INSERT INTO tEstados (ClaveEstado, Estado) VALUES ('14', 'JALISCO')"));
        cps.exec(QStringLiteral("INSERT INTO tMunicipios (ClaveEstado, ClaveMunicipio, Municipio, ClaveUIF) "
                                "VALUES ('14', '120', 'Zapopan', '14120')"));
        cps.exec(QStringLiteral("INSERT INTO tCodigosPostales (CodigoPostal, Asentamiento, Ciudad, ClaveEstado, "
                                "ClaveMunicipio) VALUES ('45010', 'Ciudad Granja', 'Zapopan', '14', '120')"));
    }
    void TearDown() override
    {
        // The global pointer is cleared while m_dm still exists, and the connections are closed
        // before the temporary folder that holds their file is removed. The date that one test
        // fixes is kept outside the fixture and would reach the next test, so it is put back to an
        // invalid QDate.
        setDmMain(nullptr);
        db::Database::closeAll();
        V::PonHoy(QDate());
    }

    // Members are destroyed in reverse order, so the folder, declared first, goes last, after
    // whatever still uses it; m_servicio is built on m_dialogos and therefore has to come after
    // it.
    QTemporaryDir m_carpeta;
    TdmMain m_dm;
    ScriptedDialogs m_dialogos;
    ScopedDialogService m_servicio{m_dialogos};
};

// Builds a partner that passes the rules for name, surnames, capital and percentage, so a case
// changes just what it tests and a refusal can be put down to that.
TRCR_Socio socio(const QString &nombre, bool moral = false, const QString &paterno = "PEREZ",
                 const QString &materno = "LOPEZ")
{
    TRCR_Socio s;
    s.Relacion.Relacionado.Nombre = nombre;
    s.Relacion.Relacionado.PersonaMoral = moral;
    s.Relacion.Relacionado.ApellidoPaterno = paterno;
    s.Relacion.Relacionado.ApellidoMaterno = materno;
    s.Capital = 1000;
    s.Porcentaje = 10;
    return s;
}

// Takes the moral mark although the window is for natural persons, so a case can show that the
// mark does not excuse a company name.
TRCR_EstructuraCorp oficial(const QString &nombre, bool moral = false, const QString &paterno = "PEREZ",
                            const QString &materno = "LOPEZ", const QString &cargo = "DIRECTOR")
{
    TRCR_EstructuraCorp e;
    e.Relacion.Relacionado.Nombre = nombre;
    e.Relacion.Relacionado.PersonaMoral = moral;
    e.Relacion.Relacionado.ApellidoPaterno = paterno;
    e.Relacion.Relacionado.ApellidoMaterno = materno;
    e.Cargo = cargo;
    return e;
}

// The default code 45010 is the one the catalogue holds. The extranjero mark changes what is
// accepted: suburb "XXXX" is refused at home and passes abroad, and "SW1A 1AA" passes abroad
// although the catalogue does not have it.
TRCR_Domicilio domicilio(const QString &colonia, bool extranjero, const QString &cp = "45010")
{
    TRCR_Domicilio d;
    d.Domicilio = "AV. PATRIA";
    d.NumExt = "100";
    d.CP = cp;
    d.Colonia = colonia;
    d.Ciudad = "ZAPOPAN";
    d.Extranjero = extranjero;
    return d;
}

// A financial activity such as 9503005 is refused whether the activity is required or optional,
// while a blank one is refused only when it is required.
TRCR_Actividad actividad(const QString &claveActividad, const QString &sector = "COMERCIO")
{
    TRCR_Actividad a;
    a.ClaveActividad = claveActividad;
    a.Sector = sector;
    return a;
}

// Both keys come from the caller, so a case can make a customer its own owner (10000004 on both
// sides) or leave the owner blank; the two are refused with different texts. With control3 false,
// no form of control is set here.
TRCR_PropReal propietario(const QString &cliente, const QString &duenio, bool control3 = true)
{
    TRCR_PropReal p;
    p.Relacion.Cliente.ClaveCliente = cliente;
    p.Relacion.Relacionado.ClaveCliente = duenio;
    p.Control3 = control3;
    return p;
}

struct Caso
{
    // A case is kept as two steps because the rules take no record: pon puts it in the module's
    // shared state, and regla then judges what was put there last.
    const char *nombre;
    std::function<void()> pon;
    std::function<bool(QString &)> regla;
    QString mensaje; // empty: the record passes
};

const QString ApPaternoSocio =
    "Debe escribir el Apellido Paterno.\r\rSi se trata de una Empresa deberá\rmarcar la opción \"Persona Moral\""
    "\rpara poder dejar en blanco los Apellidos.";
const QString ApMaternoSocio =
    "Debe escribir el Apellido Materno.\r\rSi se trata de una Empresa deberá\rmarcar la opción \"Persona Moral\""
    "\rpara poder dejar en blanco los Apellidos.";
const QString ActividadFinanciera =
    "Una Persona Física no puede ser registrada\rcomo Casa de Cambio, Banco, Centro Cambiario\rTransmisor de "
    "Dinero, Institución Financiera Extranjera o SOFOM\r\rVerifique la Actividad del Usuario.";

TEST_F(Reglas, CadaReglaConRegistrosQuePasanYQueFallan)
{
    // These helpers copy the record into a function to be run later. Loading it while the list is
    // being built would leave just the last record of each kind for the whole run.
    const auto conSocio = [](TRCR_Socio s) { return [s] { V::PonSocio(s); }; };
    const auto conOficial = [](TRCR_EstructuraCorp e) { return [e] { V::PonEstructuraCorp(e); }; };
    const auto conDomicilio = [](TRCR_Domicilio d) { return [d] { V::PonDomicilio(d); }; };
    const auto conActividad = [](TRCR_Actividad a) { return [a] { V::PonActividad(a); }; };
    const auto conPropReal = [](TRCR_PropReal p) { return [p] { V::PonPropReal(p); }; };
    const auto conTelefono = [](const QString &tel) {
        return [tel] {
            TRCR_Telefono t;
            t.Tel = tel;
            V::PonTelefono(t);
        };
    };
    const auto conIdent = [](const QString &ident, const QString &tipo) {
        return [ident, tipo] {
            TRCR_Identificacion i;
            i.Ident = ident;
            i.TipoId = tipo;
            V::PonIdentificacion(i);
        };
    };
    const auto requerida = [](QString &m) { return V::ValidaActividad(m, true); };
    const auto opcional = [](QString &m) { return V::ValidaActividad(m, false); };
    // Carries two faults at once, a capital of 0 and a percentage of -1, and serves two cases:
    // each rule has to name its own field.
    TRCR_Socio sinCapital = socio("JUAN");
    sinCapital.Capital = 0;
    sinCapital.Porcentaje = -1;

    // Company names are looked for without regard to case. "acme s.a de c.v." has no full stop
    // after the a, so the "S.A." check lets it by and the next one catches it. The company mark
    // lets a partner's company name and missing first surname through, but not an empty name.
    const QList<Caso> casos{
        // partners: "S.A." is asked first, so a S.A. DE C.V. name never gets the second text
        {"socio S.A. DE C.V. sin marca", conSocio(socio("ACME S.A. DE C.V.", false, "", "")), V::ValidaNombreSocio,
         "El nombre contiene S.A. debera\rmarcarlo como Empresa"},
        {"socio S.A. DE C.V. marcado", conSocio(socio("ACME S.A. DE C.V.", true, "", "")), V::ValidaNombreSocio, ""},
        {"socio s.a de c.v. en minúsculas", conSocio(socio("acme s.a de c.v.")), V::ValidaNombreSocio,
         "El nombre contiene S.A DE C.V.\rdebera marcarlo como Empresa"},
        {"socio S. DE R.L.", conSocio(socio("TACOS S. DE R.L.")), V::ValidaNombreSocio,
         "El nombre contiene S. DE R.L.\rdebera marcarlo como Empresa"},
        {"socio sin nombre aunque sea empresa", conSocio(socio("", true)), V::ValidaNombreSocio,
         "Debe escribir un nombre"},
        {"socio persona", conSocio(socio("JUAN")), V::ValidaNombreSocio, ""},
        {"socio sin paterno", conSocio(socio("JUAN", false, "")), V::ValidaApPaternoSocio, ApPaternoSocio},
        {"socio empresa sin paterno", conSocio(socio("ACME", true, "")), V::ValidaApPaternoSocio, ""},
        {"socio sin materno", conSocio(socio("JUAN", false, "PEREZ", "")), V::ValidaApMaternoSocio, ApMaternoSocio},
        {"socio con capital", conSocio(socio("JUAN")), V::ValidaCapital, ""},
        {"socio sin capital", conSocio(sinCapital), V::ValidaCapital, "No puede asignar este valor a Capital"},
        {"socio con porcentaje", conSocio(socio("JUAN")), V::ValidaPorcentaje, ""},
        {"socio porcentaje negativo", conSocio(sinCapital), V::ValidaPorcentaje,
         "No puede asignar este valor a Porcentaje"},
        // corporate structure: natural persons only, whatever the mark says
        {"oficial S.A. DE C.V. marcado", conOficial(oficial("ACME S.A. DE C.V.", true)), V::ValidaNombrePersonaFisica,
         "El nombre contiene S.A. solo puede\rgrabar Personas Fisicas en esta Ventana"},
        {"oficial S. DE R.L.", conOficial(oficial("TACOS s. de r.l.")), V::ValidaNombrePersonaFisica,
         "El nombre contiene S. DE R.L. solo puede\rgrabar Personas Fisicas en esta Ventana"},
        {"oficial sin nombre", conOficial(oficial("")), V::ValidaNombrePersonaFisica, "Debe escribir un nombre"},
        {"oficial persona", conOficial(oficial("ANA")), V::ValidaNombrePersonaFisica, ""},
        {"oficial sin paterno", conOficial(oficial("ANA", false, "")), V::ValidaApPaterno,
         "Debe escribir el Apellido Paterno."},
        {"oficial sin materno", conOficial(oficial("ANA", false, "RUIZ", "")), V::ValidaApMaterno,
         "Debe escribir el Apellido Materno."},
        {"oficial con materno", conOficial(oficial("ANA")), V::ValidaApMaterno, ""},
        {"oficial sin cargo", conOficial(oficial("ANA", false, "RUIZ", "DIAZ", "")), V::ValidaCargo,
         "Debe asignar un cargo a la persona seleccionada"},
        {"oficial con cargo", conOficial(oficial("ANA")), V::ValidaCargo, ""},
        // telephone
        {"teléfono en blanco", conTelefono(""), V::ValidaTelefono, "El Telefono no puede ser guardado en\rblanco. "},
        {"teléfono", conTelefono("3312345678"), V::ValidaTelefono, ""},
        // address
        {"sin calle", conDomicilio([] {
             // The builder has no parameter for the street, so a lambda called on the spot empties
             // it in a good address and hands the record over as one expression.
             auto d = domicilio("CENTRO", false);
             d.Domicilio = "";
             return d;
         }()),
         V::ValidaCalle, "Debe escribir la Calle o Avenida."},
        {"sin número", conDomicilio([] {
             auto d = domicilio("CENTRO", false);
             d.NumExt = "";
             return d;
         }()),
         V::ValidaNumExt, "Debe escribir el Número Exterior (o SN)."},
        {"sin ciudad", conDomicilio([] {
             auto d = domicilio("CENTRO", false);
             d.Ciudad = "";
             return d;
         }()),
         V::ValidaCiudad, "Debe indicar la Ciudad del domicilio."},
        {"con calle", conDomicilio(domicilio("CENTRO", false)), V::ValidaCalle, ""},
        {"colonia XXXX nacional", conDomicilio(domicilio("XXXX", false)), V::ValidaColonia,
         "Debe escribir la Colonia o Asentamiento correcto.\r\rEn el caso de Domicilios Nacionales es obligatorio."},
        {"colonia XXXX extranjera", conDomicilio(domicilio("XXXX", true)), V::ValidaColonia, ""},
        {"colonia xxxx nacional", conDomicilio(domicilio("xxxx", false)), V::ValidaColonia, ""},
        {"colonia XX nacional", conDomicilio(domicilio("XX", false)), V::ValidaColonia,
         "Debe escribir la Colonia o Asentamiento."},
        {"colonia punto nacional", conDomicilio(domicilio(".", false)), V::ValidaColonia,
         "Debe escribir la Colonia o Asentamiento."},
        {"colonia vacía extranjera", conDomicilio(domicilio("", true)), V::ValidaColonia,
         "Debe escribir la Colonia o Asentamiento.\r\rEn el caso de Domicilios Extranjeros, si el mismo no cuenta "
         "con Colonia puede escribir \"xxxx\" (4 x)"},
        {"colonia", conDomicilio(domicilio("CIUDAD GRANJA", false)), V::ValidaColonia, ""},
        {"código postal vacío nacional", conDomicilio(domicilio("CENTRO", false, "")), V::ValidaCodigoPostal,
         "Debe escribir el Código Postal correcto.\r\rEn el caso de los Domicilios Nacionales, el mismo debe existir "
         "en el Catálogo de SEPOMEX"},
        {"código postal vacío extranjero", conDomicilio(domicilio("CENTRO", true, "")), V::ValidaCodigoPostal,
         "Debe escribir el Código Postal correcto.\r\rEn el caso de los Domicilios Extranjeros, el tamaño de mismo "
         "puede ser de 4 a 12 caracteres y puede contener números y letras."},
        {"código postal del catálogo", conDomicilio(domicilio("CENTRO", false, "45010")), V::ValidaCodigoPostal, ""},
        {"código postal fuera del catálogo", conDomicilio(domicilio("CENTRO", false, "45011")), V::ValidaCodigoPostal,
         "El Código Postal: 45011 no se encuentra en el Catálogo de SEPOMEX."},
        {"código postal extranjero", conDomicilio(domicilio("CENTRO", true, "SW1A 1AA")), V::ValidaCodigoPostal, ""},
        // activity
        {"actividad financiera requerida", conActividad(actividad("9503005")), requerida, ActividadFinanciera},
        {"actividad financiera opcional", conActividad(actividad("9503005")), opcional, ActividadFinanciera},
        {"actividad banco", conActividad(actividad("8100000")), opcional, ActividadFinanciera},
        {"sin actividad requerida", conActividad(actividad("", "")), requerida, "Debe indicar la Actividad Económica."},
        {"sin actividad opcional", conActividad(actividad("", "")), opcional, ""},
        {"actividad", conActividad(actividad("4611011")), requerida, ""},
        // identification
        {"sin número de identificación", conIdent("", "Credencial para Votar"), V::ValidaNumIdentificacion,
         "Debe escribir el No. de Identificación."},
        {"sin tipo de identificación", conIdent("ABC123", ""), V::ValidaTipoIdentificacion,
         "Debe escribir el Tipo de Identificación."},
        {"identificación", conIdent("ABC123", "Credencial para Votar"), V::ValidaTipoIdentificacion, ""},
        // beneficial owner
        {"propietario él mismo", conPropReal(propietario("10000004", "10000004")), V::ValidaPropietarioReal,
         "No es posible relacionar una persona con su propio perfil"},
        {"propietario sin elegir", conPropReal(propietario("10000004", "")), V::ValidaPropietarioReal,
         "Debe seleccionar un perfil"},
        {"propietario", conPropReal(propietario("10000004", "10000007")), V::ValidaPropietarioReal, ""},
        {"sin forma de control", conPropReal(propietario("10000004", "10000007", false)), V::ValidaFormaControl,
         "Debe seleccionar por lo menos una forma de detentar el \rcontrol al Popietario Real seleccionado"},
        {"con forma de control", conPropReal(propietario("10000004", "10000007")), V::ValidaFormaControl, ""},
    };
    for (const Caso &c : casos) {
        c.pon();
        // The text is filled beforehand so that a rule which refuses without writing a reason is
        // caught: "sin tocar" matches none of the expected messages.
        QString mensaje = QStringLiteral("sin tocar");
        const bool pasa = c.regla(mensaje);
        EXPECT_EQ(pasa, c.mensaje.isEmpty()) << c.nombre;
        if (!pasa) {
            EXPECT_EQ(mensaje, c.mensaje) << c.nombre;
        }
    }
    EXPECT_TRUE(m_dialogos.registros().isEmpty()) << "the text rules show nothing themselves";
}

// 45010 is a good code, so the refusal comes from the closed catalogue. The rule still has to
// refuse, but without claiming that the code is missing.
TEST_F(Reglas, UnCatalogoIlegibleNoEsUnCodigoQueFalta)
{
    db::Database::close(db::names::ListaCPs);
    V::PonDomicilio(domicilio("CENTRO", false, "45010"));
    QString mensaje;
    EXPECT_FALSE(V::ValidaCodigoPostal(mensaje));
    // An empty text together with a refusal means the reason was already shown, here in the one
    // dialog checked next. A caller must go by the returned value and not take empty text for a
    // pass.
    EXPECT_TRUE(mensaje.isEmpty());
    ASSERT_EQ(m_dialogos.mensajes().size(), 1);
    EXPECT_FALSE(m_dialogos.mensajes().front().contains("SEPOMEX"));
}

TEST_F(Reglas, FechasEscritasYVigencia)
{
    // The form is strict: two digits for day and month, four for the year, day first and nothing
    // after it, so "05/03/2024" is 5 March. 29 February passes because 2024 is a leap year; 31
    // February does not exist. An invalid QDate marks a text to be refused.
    const QList<std::pair<QString, QDate>> fechas{
        {"05/03/2024", QDate(2024, 3, 5)},
        {"29/02/2024", QDate(2024, 2, 29)},
        {"31/02/2024", QDate()},
        {"1/2/24", QDate()},
        {"01/02/24", QDate()},
        {"05/03/2024 ", QDate()},
        {"", QDate()},
        {"  /  /    ", QDate()},
    };
    int rechazos = 0;
    for (const auto &[texto, esperada] : fechas) {
        // Starts from a date found in none of the cases, so an accepted text has to have written
        // its own.
        QDate leida(1999, 1, 1);
        EXPECT_EQ(V::ValidaFecha(texto, leida), esperada.isValid()) << texto.toStdString();
        if (esperada.isValid()) {
            EXPECT_EQ(leida, esperada);
        } else {
            ++rechazos;
        }
    }
    // Two of the eight texts are good, so six messages are expected. Comparing the whole list also
    // shows that an accepted text gives no message and a refused one gives just one.
    EXPECT_EQ(m_dialogos.mensajes(), QStringList(rechazos, "Debe escribir una Fecha correcta."));

    m_dialogos.verifica();
    // Today is fixed, so the result does not depend on the clock. With today at 5 March 2024, a
    // document that expires that same day is still valid and one that expired on the 4th is
    // refused.
    V::PonHoy(QDate(2024, 3, 5));
    EXPECT_TRUE(V::ValidaVigencia(QDate(2024, 3, 5)));
    EXPECT_TRUE(V::ValidaVigencia(QDate(2030, 1, 1)));
    EXPECT_FALSE(V::ValidaVigencia(QDate(2024, 3, 4)));
    EXPECT_EQ(m_dialogos.mensajes().last(),
              "La Identificación se encuentra vencida.\r\rSolicite una Identificación Vigente");
}

// A screening that answers what the test says and keeps what it was asked.
class CribadoDePrueba : public CribadoNombres
{
public:
    // The sign of the code decides the outcome: 0 means not found, a positive one names a list, as
    // 10 does, and a negative one is a failed search, as -2 is for a missing list file.
    int codigo = 0;
    QString motivo;
    QStringList preguntas;

    int BuscaNombreEnListas(const QString &nombre, const QString &apPaterno, const QString &apMaterno,
                            const QString &rfc, bool personaMoral, QString &motivoOut) override
    {
        // Joins the arguments in the order received, so one comparison shows that name, surnames,
        // RFC and kind of person reached the screening unswapped.
        preguntas << QStringList{nombre, apPaterno, apMaterno, rfc, personaMoral ? "moral" : "fisica"}.join('|');
        motivoOut = motivo;
        return codigo;
    }
    // Failure texts come from this method and list names from the next one. Each answers "Lista
    // desconocida" to other codes, so a code sent to the wrong one shows up in the message.
    QString DameErrorLista(int c) override
    {
        return c == -2 ? QStringLiteral("El archivo de la Lista PSR no existe.") : QStringLiteral("Lista desconocida");
    }
    QString DameNombreLista(int c) override
    {
        return c == 10 ? QStringLiteral("Lista de Personas Bloqueadas") : QStringLiteral("Lista desconocida");
    }
};

// Uses the confirmation window's own function to compose the text, so the expected messages follow
// its layout and the test states just the words that belong to the rule.
QString alerta(const QString &texto)
{
    return TfrmConfirma::TextoCompleto(QStringLiteral("Alerta Crítica"), texto, QString());
}

TEST_F(Reglas, BorrarUnaPersonaPasaPorLasListas)
{
    CribadoDePrueba cribado;
    CribadoNombres::instala(&cribado);
    struct Quita
    {
        // cribado is a local object while the installed pointer outlives the test, so a destructor
        // removes it, even when the test ends early. Being declared after cribado, quita is
        // destroyed first.
        ~Quita() { CribadoNombres::instala(nullptr); }
    } quita;

    cribado.codigo = 0;
    EXPECT_TRUE(V::ValidaBorrarPersona("JUAN", "PEREZ", "LOPEZ", "PELJ800101AB1", false));
    EXPECT_EQ(cribado.preguntas, QStringList{"JUAN|PEREZ|LOPEZ|PELJ800101AB1|fisica"});
    EXPECT_TRUE(m_dialogos.mensajes().isEmpty());
    // The notice window must not stay on screen once the search is over; it is checked again after
    // the three refusals.
    EXPECT_FALSE(frmMensaje()->isVisible());

    cribado.codigo = 10;
    // The blanks around the reason are trimmed in the message. A reason of blanks alone, as in the
    // third refusal, drops the whole "Por el Motivo" part.
    cribado.motivo = "  SDN OFAC  ";
    EXPECT_FALSE(V::ValidaBorrarPersona("JUAN", "PEREZ", "LOPEZ", "", false));
    cribado.codigo = -2;
    // With -2 the failure text takes the place of the reason, so the one still held from the
    // previous case must not appear. The empty surnames leave one space after ACME, which the
    // expected text keeps.
    EXPECT_FALSE(V::ValidaBorrarPersona("ACME", "", "", "ACM010101AAA", true));
    cribado.codigo = 10;
    cribado.motivo = "   ";
    EXPECT_FALSE(V::ValidaBorrarPersona("ANA", "", "RUIZ", "", false));
    EXPECT_EQ(m_dialogos.mensajes(),
              (QStringList{alerta("El Usuario/Proveedor: \rJUAN PEREZ LOPEZ\rse encuentra en la Lista de Personas "
                                  "Bloqueadas.\r\rPor el Motivo: SDN OFAC\r\rNo es posible borrarlo."),
                           alerta("El Usuario/Proveedor: \rACME \rno se puede eliminar.\r\rPor el Motivo: El archivo "
                                  "de la Lista PSR no existe."),
                           alerta("El Usuario/Proveedor: \rANA RUIZ\rse encuentra en la Lista de Personas "
                                  "Bloqueadas.\r\rNo es posible borrarlo.")}));
    EXPECT_FALSE(frmMensaje()->isVisible());

    // Before the compliance subsystem answers, nothing is deleted unscreened.
    CribadoNombres::instala(nullptr);
    EXPECT_FALSE(V::ValidaBorrarPersona("JUAN", "PEREZ", "LOPEZ", "", false));
    EXPECT_TRUE(m_dialogos.mensajes().last().contains("no se puede eliminar."));
}

} // namespace
