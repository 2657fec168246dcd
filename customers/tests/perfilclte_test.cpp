// The initial profile window: the checks in their order, the row it writes (kind, instrument,
// level asked of the compliance as an exchange house or not), an existing profile updated in
// place, and a system-made profile kept until the captured one replaces it.

#include "core/serviciospld.h"
#include "customers/perfilclte.h"
#include "subregistrosfixture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace subregtest;

namespace {

// The compliance's level: 16 for an exchange house, 7 otherwise; the questions kept.
class NivelDePrueba : public ServiciosPLD
{
public:
    // One entry per call, as house flag and amount, so "1|20" is an exchange house asked about 20.
    QStringList preguntas;
    short DameNivelTransaccional(TdmMain &, bool casa, double importe) override
    {
        preguntas << QStringLiteral("%1|%2").arg(int(casa)).arg(importe);
        // Two distinct levels, so the number stored in the profile tells which way the question
        // was asked.
        return casa ? 16 : 7;
    }
};

// Sets up one customer in a commerce sector, a fixed start of operations and a compliance fake
// that records each question. Tests open TfrmPerfilClte through abre(), fill it with llena() or by
// hand, queue the answers to its confirmations and press save. perfiles() then turns the whole
// table into text, so a single comparison covers the values written, the number of rows and
// whether an old profile was replaced.
class PerfilClte : public Subregistros
{
protected:
    QStringList tablasExtra() const override { return {"tPerfilCltes"}; }
    bool &creadas() override { return s_propias; }
    // Its own static flag, kept across the fixture objects that googletest builds for each test.
    static inline bool s_propias = false;

    void SetUp() override
    {
        Subregistros::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The service is installed globally as a pointer to a member of this object, so TearDown
        // has to remove it before the fixture dies.
        ServiciosPLD::instala(&m_pld);
        // The initial profile is dated on the last day of the month before this one, hence the
        // 2024-02-29 in the expected rows.
        m_dm.FechaIniOps = QDate(2024, 3, 15);
        m_db.exec("INSERT INTO tSector (ClaveSector, Sector, ClaveActividad) VALUES ('9001', 'CASA DE CAMBIO', "
                  "'9503005'), ('9002', 'COMERCIO', '4611011')");
        cliente("10000001", "JUAN");
        // Commerce is the default here, so the level is 7 unless a test moves the customer to
        // sector 9001.
        m_db.exec("UPDATE tCliente SET ClaveSector = '9002'");
    }
    void TearDown() override
    {
        ServiciosPLD::instala(nullptr);
        Subregistros::TearDown();
    }

    std::unique_ptr<TfrmPerfilClte> abre(bool captura = false)
    {
        auto v = std::make_unique<TfrmPerfilClte>();
        // A failed open is reported but the window is still returned, so the test goes on.
        EXPECT_TRUE(v->Abre("10000001", captura));
        return v;
    }
    // A complete capture: both kinds, cash, the activity as origin and a typed destination.
    void llena(TfrmPerfilClte &v, const QString &ops, const QString &prom, const QString &max)
    {
        v.rbAmbas->setChecked(true);
        v.edNumOps->setText(ops);
        v.edPromedio->setText(prom);
        v.edMaximo->setText(max);
        // The buttons count from zero and the columns from one: rbInst[0] is stored in InstMon01.
        v.rbInst[0]->setChecked(true);
        v.rbOrigenActiv->setChecked(true);
        v.rbOtroDestino->setChecked(true);
        v.edOtroDestino->setText("PAGO A PROVEEDORES");
    }
    // One line per profile with the columns in the order of the SELECT, parted by bars, and an
    // empty string when the table has no rows.
    QString perfiles()
    {
        QStringList out;
        for (const QVariantList &f :
             filas("SELECT Fecha, TipoMComun, NumComps, NumVents, NumOps, MontoAcEqDll, PromedioDlls, NivelTrans, "
                   "InstMon01, InstMon02, EsInicial, Sistema, OrigenActiv, OrigenRecs, DestinoActiv, DestinoRecs "
                   "FROM tPerfilCltes ORDER BY Fecha")) {
            QStringList c;
            c << f[0].toDate().toString(Qt::ISODate);
            // The date at index 0 is already written in ISO form. Booleans become 0 or 1, since
            // their plain text would be "true" or "false", and nulls come out empty.
            for (int i = 1; i < f.size(); ++i)
                c << (f[i].typeId() == QMetaType::Bool ? QString::number(int(f[i].toBool())) : f[i].toString());
            out << c.join(u'|');
        }
        return out.join(u'\n');
    }
    // A profile marked as made by the system, older than the captured ones and with InstMon02 as
    // its only used instrument, which the form should pick out.
    void sistema()
    {
        m_db.exec("INSERT INTO tPerfilCltes (NumEmp, ClaveCliente, Fecha, TipoMComun, NumOps, MontoAcEqDll, "
                  "PromedioDlls, NivelTrans, NumComps, NumVents, InstMon01, InstMon02, EsInicial, Sistema, "
                  "OrigenActiv, DestinoActiv) "
                  "VALUES (1, '10000001', ?, 'C', 3, 900, 300, 2, 1, 0, 0, 3, ?, ?, ?, ?)",
                  {QDate(2023, 12, 31), true, true, true, true});
    }

    NivelDePrueba m_pld;
};

} // namespace

TEST_F(PerfilClte, LasReglasDeLosMontosYElNivelQueSeGraba)
{
    struct Caso
    {
        const char *nombre;
        QString ops, prom, max;
        bool pregunta; // more than two a day
        QString rechazo;
        QString nivel; // empty when nothing is written
    };
    // The cases sit on the limits: 60 operations a month is two a day and passes, while 61 asks.
    // With 10 operations of 100 the maximum may be 1000 but not 999. A single operation gets level
    // 0 and not the fake's 7.
    const QList<Caso> casos{
        {"una operación: nivel 0 sin preguntar", "1", "100", "50000", false, {}, "0"},
        {"60 no pregunta", "60", "10", "600", false, {}, "7"},
        {"61 pregunta", "61", "10", "610", true, {}, "7"},
        {"999 para 10 x 100",
         "10",
         "100",
         "999",
         false,
         "El Monto Máximo a operar por mes\rdebe ser igual o mayor que el Número de Operaciones multiplicado\rpor el "
         "Monto Promedio.",
         {}},
        {"1000 para 10 x 100", "10", "100", "1000", false, {}, "7"},
        {"operaciones con letras",
         "1O",
         "100",
         "1000",
         false,
         "El Número de Operaciones a realizar por mes\rdebe ser numérico.",
         {}},
        {"cero operaciones",
         "0",
         "100",
         "1000",
         false,
         "El Número de Operaciones a realizar por mes\rno puede ser negativo.",
         {}},
        {"promedio negativo", "2", "-5", "1000", false, "Monto Promedio por mes\rno puede ser negativo.", {}},
        {"máximo en blanco", "2", "5", "", false, "El Monto Máximo a operar por mes\rdebe ser numérico.", {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Emptied for each case, as a profile left by the one before would be updated in place
        // with a different notice.
        m_db.exec("DELETE FROM tPerfilCltes");
        auto v = abre();
        llena(*v, c.ops, c.prom, c.max);
        // Answers are queued before the click because the dialogs open during it. The notice comes
        // ahead of the checks, so the refused cases expect it too.
        m_dialogos.esperaConfirma(true, "Se grabará el Perfil Inicial del Usuario: \r\rJUAN PEREZ LOPEZ");
        if (c.pregunta)
            m_dialogos.esperaConfirma(true, "más de dos veces diarias");
        // Only messages after this mark belong to the case, and an accepted one must add none.
        const qsizetype antes = m_dialogos.mensajes().size();
        v->btGrabarClick();
        m_dialogos.verifica();
        EXPECT_EQ(m_dialogos.mensajes().mid(antes).join('\n'), c.rechazo);
        if (c.nivel.isEmpty()) {
            EXPECT_EQ(perfiles(), "");
            continue;
        }
        // The fixed parts come from llena: both kinds, the first instrument, the activity as
        // origin and a typed destination. For 61 operations the middle reads 61|610|10|7, with the
        // maximum before the average.
        EXPECT_EQ(perfiles(),
                  QStringLiteral("2024-02-29|B|1|1|%1|%2|%3|%4|1|0|1|0|1||0|PAGO A PROVEEDORES")
                      .arg(c.ops, QString::number(c.max.toDouble()), QString::number(c.prom.toDouble()), c.nivel));
    }
    // 61 with a No to the question writes nothing.
    m_db.exec("DELETE FROM tPerfilCltes");
    auto v = abre();
    llena(*v, "61", "10", "610");
    // The answers are used in order: yes to the notice, then no to the question about operations
    // per day.
    m_dialogos.esperaConfirma(true).esperaConfirma(false, "más de dos veces diarias");
    v->btGrabarClick();
    m_dialogos.verifica();
    EXPECT_EQ(perfiles(), "");
    // An exchange house is asked as one.
    m_db.exec("UPDATE tCliente SET ClaveSector = '9001'");
    // Earlier cases left their questions here. The window was opened before the sector changed, so
    // the level asked for below shows that the sector is read after opening.
    m_pld.preguntas.clear();
    llena(*v, "2", "10", "20");
    m_dialogos.esperaConfirma(true);
    v->btGrabarClick();
    EXPECT_EQ(m_pld.preguntas, QStringList{"1|20"});
    EXPECT_TRUE(perfiles().contains("|16|"));
}

TEST_F(PerfilClte, LasEleccionesQueFaltanSeRechazanEnOrden)
{
    auto v = abre();
    // Each attempt accepts the notice and then meets the first choice still missing. Since every
    // step fills just that one, the messages come in the order of the checks.
    const auto intenta = [&](const QString &esperado) {
        m_dialogos.esperaConfirma(true);
        v->btGrabarClick();
        m_dialogos.verifica();
        EXPECT_EQ(m_dialogos.mensajes().value(m_dialogos.mensajes().size() - 1), esperado);
    };
    intenta("Debe seleccionar el Tipo de Operación más común.");
    v->rbVenta->setChecked(true);
    v->edNumOps->setText("2");
    v->edPromedio->setText("10");
    v->edMaximo->setText("20");
    intenta("Debe seleccionar Instrumento Monetario.");
    // Button 4 stands for InstMon05, a column that perfiles() does not list and that is read apart
    // at the end.
    v->rbInst[4]->setChecked(true);
    intenta("Debe Indicar el Origen de los Recursos.");
    v->rbOtroOrigen->setChecked(true);
    intenta("Debe describir el \"Otro\" Origen de los Recursos.");
    v->edOtroOrigen->setText("HERENCIA");
    intenta("Debe Indicar el Destino de los Recursos.");
    v->rbDestinoActiv->setChecked(true);
    // A No to the notice writes nothing and asks nothing more.
    m_dialogos.esperaConfirma(false, "Aviso de Cambios");
    // With the form now complete, the No alone is what prevents the write.
    v->btGrabarClick();
    m_dialogos.verifica();
    EXPECT_EQ(perfiles(), "");
    m_dialogos.esperaConfirma(true);
    v->btGrabarClick();
    // A sale only gives V with 0 purchases and 1 sale, where both kinds give B with 1 and 1. The
    // typed origin fills OrigenRecs and leaves OrigenActiv at 0.
    EXPECT_EQ(perfiles(), "2024-02-29|V|0|1|2|20|10|7|0|0|1|0|0|HERENCIA|1|");
    EXPECT_EQ(valor("SELECT InstMon05 FROM tPerfilCltes").toInt(), 1);
}

// Opens the window afresh in each block, so that what a form shows can only come from the stored
// profile and the capture flag.
TEST_F(PerfilClte, ElPerfilDelSistemaSeConservaHastaQueSeGrabeElCapturado)
{
    sistema();
    const QString delSistema = "2023-12-31|C|1|0|3|900|300|2|0|3|1|1|1||1|";
    // Opened without the capture flag, the system's profile shows (the instrument with most
    // operations checked) and is updated in place, its date kept.
    {
        auto v = abre();
        EXPECT_TRUE(v->rbCompra->isChecked());
        EXPECT_EQ(v->edNumOps->text(), "3");
        // InstMon02 holds 3 operations and InstMon01 none, so the second button is the one
        // checked.
        EXPECT_TRUE(v->rbInst[1]->isChecked());
        EXPECT_TRUE(v->rbOrigenActiv->isChecked());
        EXPECT_EQ(v->lbCliente->text(), "JUAN PEREZ LOPEZ");
    }
    // With the capture flag the form is empty; closing keeps the system's profile.
    {
        auto v = abre(true);
        EXPECT_FALSE(v->rbCompra->isChecked());
        EXPECT_EQ(v->edNumOps->text(), "");
        v->btCerrar->click();
        // Opening for capture must not delete the old profile yet, or closing without saving would
        // lose it.
        EXPECT_EQ(perfiles(), delSistema);
    }
    // Saving the captured one replaces it in one write.
    {
        auto v = abre(true);
        llena(*v, "4", "100", "400");
        m_dialogos.esperaConfirma(true, "Se grabará el Perfil Inicial");
        v->btGrabarClick();
        m_dialogos.verifica();
        // The text holds a single row, so the system's one is gone. The new row has the initial
        // date, Sistema at 0 and the level asked for again, 7 in place of 2.
        EXPECT_EQ(perfiles(), "2024-02-29|B|1|1|4|400|100|7|1|0|1|0|1||0|PAGO A PROVEEDORES");
    }
    // A captured profile opened again is updated where it is.
    {
        // The capture flag empties the form only over a system profile; a captured one is loaded
        // with its values.
        auto v = abre(true);
        EXPECT_TRUE(v->rbAmbas->isChecked());
        EXPECT_TRUE(v->rbOtroDestino->isChecked());
        EXPECT_EQ(v->edOtroDestino->text(), "PAGO A PROVEEDORES");
        // One operation brings the stored level down from 7 to 0, and the maximum of 400 still
        // covers 1 x 100.
        v->edNumOps->setText("1");
        // Choosing the activity drops the typed destination, so DestinoRecs ends up empty in the
        // row below.
        v->rbDestinoActiv->setChecked(true);
        // The notice has another text when a captured profile already exists.
        m_dialogos.esperaConfirma(true, "Ya tiene un Perfil Inicial.");
        v->btGrabarClick();
        m_dialogos.verifica();
        EXPECT_EQ(perfiles(), "2024-02-29|B|1|1|1|400|100|0|1|0|1|0|1||1|");
        v->show();
        v->grab().save(QDir::temp().filePath("perfilclte.png"));
    }
    // A customer that is not there: nothing opens.
    TfrmPerfilClte otra;
    EXPECT_FALSE(otra.Abre("10000099", false));
}

TEST(PerfilInicialReglas, InstrumentoComunYFechaInicial)
{
    // The result counts from one and a tie goes to the first: positions 2 and 5 both have 3, so it
    // is 2. With no operations at all it is 0, meaning no instrument.
    EXPECT_EQ(PerfilInicial::InstrumentoComun({0, 3, 0, 0, 3, 0, 0}), 2);
    EXPECT_EQ(PerfilInicial::InstrumentoComun({0, 0, 0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(PerfilInicial::InstrumentoComun({1, 0, 0, 0, 0, 0, 2}), 7);
    // January steps back into December of the year before.
    EXPECT_EQ(PerfilInicial::FechaInicial(QDate(2024, 1, 10)), QDate(2023, 12, 31));
}
