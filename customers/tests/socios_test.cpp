// The partners and corporate-structure windows over a company customer, driven as an operator
// would: screening of every person entered or renamed, the blocked person reported, the
// person -> detail -> relation chain written whole or not at all, the delete check.

#include "customers/estructuracorp.h"
#include "customers/socios.h"
#include "relacionesfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace reltest;
namespace R = RelacionesPersona;

namespace {

// Typed as an operator types: what goes in lower case comes out in capitals.
void escribe(QLineEdit *edit, const QString &texto)
{
    // keyClicks() types at the cursor, so the old text has to go first or the new one would be
    // added to it.
    edit->clear();
    QTest::keyClicks(edit, texto);
}

// Works on one company customer, 10000004, added after the base set-up. The helpers press the same
// buttons as an operator, and the tests then look at the window, the rows written and what the
// screening was asked.
class Socios : public Relaciones
{
protected:
    void SetUp() override
    {
        Relaciones::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        cliente("10000004", "ACME S.A. DE C.V.", "", "", true);
    }

    void abreSocios()
    {
        // Has to run before nuevoSocio(), which uses m_socios without a check. A second call
        // destroys the earlier window.
        m_socios = std::make_unique<TfrmSocios>();
        m_socios->Abre("", "10000004", 0, "ACME S.A. DE C.V.");
    }
    void abreEstructura()
    {
        m_estructura = std::make_unique<TfrmEstructuraCorp>();
        m_estructura->Abre("", "10000004", 0, "ACME S.A. DE C.V.");
    }

    void nuevoSocio(const QString &nombre, const QString &paterno, const QString &materno, const QString &capital,
                    const QString &porcentaje, bool moral = false)
    {
        // The fields stay disabled until Nueva is pressed. The company mark comes before the
        // typing because setting it empties the surnames.
        m_socios->btNueva->click();
        if (moral)
            m_socios->chkPM->click();
        escribe(m_socios->edNombre, nombre);
        escribe(m_socios->edApPater, paterno);
        escribe(m_socios->edApMater, materno);
        escribe(m_socios->edCapital, capital);
        escribe(m_socios->edPorcentaje, porcentaje);
        m_socios->btActualiza->click();
    }
    void nuevoEmpleado(const QString &nombre, const QString &paterno, const QString &materno, const QString &cargo)
    {
        m_estructura->btNueva->click();
        escribe(m_estructura->edNombre, nombre);
        escribe(m_estructura->edApPater, paterno);
        escribe(m_estructura->edApMater, materno);
        escribe(m_estructura->edCargo, cargo);
        m_estructura->btActualiza->click();
    }

    // The list as shown, one text per row with its cells joined by "|".
    static QStringList lista(QTableView *grid, int columnas)
    {
        QStringList out;
        for (int f = 0; f < grid->model()->rowCount(); ++f) {
            QStringList celdas;
            for (int c = 0; c < columnas; ++c)
                celdas << grid->model()->index(f, c).data().toString();
            out << celdas.join(u'|');
        }
        return out;
    }

    // Every person, partner and relation row, as "person|detail|relation" names, for counting leftovers.
    qint64 filasDe(const QString &tabla) { return cuenta("SELECT COUNT(*) FROM " + tabla); }

    std::unique_ptr<TfrmSocios> m_socios;
    std::unique_ptr<TfrmEstructuraCorp> m_estructura;
};

} // namespace

TEST_F(Socios, UnSocioSeGrabaConSuPersonaSuDetalleYSuRelacion)
{
    abreSocios();
    EXPECT_FALSE(m_socios->btEditar->isEnabled());
    EXPECT_FALSE(m_socios->btBorrar->isEnabled());
    EXPECT_FALSE(m_socios->edNombre->isEnabled());

    // The lower case comes out in capitals, and the comma in 1,500.50 is accepted as a thousands
    // separator; the list further down shows 1500.5.
    nuevoSocio("juan", "perez", "lopez", "1,500.50", "12.5");
    EXPECT_TRUE(m_dialogos.mensajes().isEmpty()) << m_dialogos.mensajes().join('\n').toStdString();
    // One question for the save, with the parts of the name, the full name, the kind of person
    // and, at the end, 2, the IdRelTipo of a partner. The corporate structure asks with 4.
    EXPECT_EQ(m_listas.preguntasValida, QStringList{"JUAN|PEREZ|LOPEZ|JUAN PEREZ LOPEZ|||fisica|2"});
    EXPECT_TRUE(m_inusuales.empty());
    EXPECT_TRUE(m_socios->Cambio());
    const TRCR_Socio &s = m_socios->Registro();
    EXPECT_EQ(valor("SELECT Nombre || '/' || ApellidoPaterno || '/' || ApellidoMaterno FROM tPersonas WHERE "
                    "IdPersona = ?",
                    {s.Relacion.Relacionado.IdPersona})
                  .toString(),
              "JUAN/PEREZ/LOPEZ");
    // The ids in the window's record have to lead to the rows written: the partner row to the
    // person, and the relation row to the customer, the person and the partner row at once.
    EXPECT_EQ(valor("SELECT IdPersona FROM tSocios WHERE IdSocio = ?", {s.Relacion.IdIdRelacion}).toInt(),
              s.Relacion.Relacionado.IdPersona);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tRelCltesPers WHERE IdRelCltePer = ? AND ClaveCliente = '10000004' AND "
                     "IdPersonaRel = ? AND IdIdRelacion = ? AND IdRelTipo = 2",
                     {s.Relacion.IdRelCltePer, s.Relacion.Relacionado.IdPersona, s.Relacion.IdIdRelacion}),
              1);
    // A company partner: the surnames and the CURP hidden and emptied, the label renamed.
    m_socios->btNueva->click();
    // Filled before the mark is set, so that the empty texts below show that the click cleared
    // them and not that they started empty.
    m_socios->edApPater->setText("X");
    m_socios->edCURP->setText("CURP");
    m_socios->chkPM->click();
    EXPECT_EQ(m_socios->lbNombre->text(), "Razon Social:");
    EXPECT_TRUE(m_socios->edApPater->isHidden());
    EXPECT_TRUE(m_socios->edCURP->isHidden());
    EXPECT_EQ(m_socios->edApPater->text(), "");
    EXPECT_EQ(m_socios->edCURP->text(), "");
    EXPECT_TRUE(m_socios->HayCambiosSinGrabar());
    m_socios->edNombre->setText("GRUPO ALFA S.A.");
    // Not a number, so the save stops at the capital. The window stays in new mode, and correcting
    // this one field and pressing the button again is enough.
    m_socios->edCapital->setText("x");
    m_socios->edPorcentaje->setText("40");
    m_socios->btActualiza->click();
    EXPECT_EQ(m_dialogos.mensajes(), QStringList{"No puede asignar este valor a Capital"});
    EXPECT_TRUE(m_socios->HayCambiosSinGrabar()) << "a failed check keeps the unsaved input";
    EXPECT_TRUE(m_socios->EnNuevo());
    m_socios->edCapital->setText("250000");
    m_socios->btActualiza->click();
    // The list: persons before companies, a capital and a share shown with their signs.
    EXPECT_EQ(lista(m_socios->grid, 3),
              (QStringList{"PEREZ LOPEZ JUAN|$ 1500.5|12.5 %", "GRUPO ALFA S.A.|$ 250000|40 %"}));

    // Edit mode: the company mark cannot change, the focus goes to the capital.
    m_socios->SeleccionaFila(1);
    m_socios->btEditar->click();
    EXPECT_FALSE(m_socios->chkPM->isEnabled());
    EXPECT_TRUE(m_socios->edNombre->isEnabled());
    EXPECT_EQ(m_socios->Registro().Relacion.Relacionado.Nombre.str(), "GRUPO ALFA S.A.");
    m_socios->edPorcentaje->setText("45");
    m_socios->btActualiza->click();
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM tSocios WHERE Porcentaje = 45"), 1);
    EXPECT_EQ(filasDe("tPersonas"), 2);
    // An unchanged name is not asked of the blocked-persons list.
    EXPECT_TRUE(m_listas.preguntasBloqueados.isEmpty());
}

TEST_F(Socios, UnSocioBloqueadoSeGrabaEnAltaYSeReportaPorSusApellidos)
{
    abreSocios();
    // reporta lets the person through but has the screening call for a report; rechaza, used
    // further down, stops the save.
    m_listas.reporta = true;
    nuevoSocio("ALI", "BABA", "CUARENTA", "100", "1");
    EXPECT_EQ(filasDe("tRelCltesPers"), 1) << "reported persons are saved";
    ASSERT_EQ(m_inusuales.size(), 1u);
    const Inusual &i = m_inusuales[0];
    EXPECT_EQ(i.clave, "10000004");
    EXPECT_TRUE(i.automatico);
    EXPECT_TRUE(i.perRel);
    EXPECT_EQ(i.clase, R::ClaseBloqueado);
    EXPECT_EQ(i.observaciones, "BUSQUEDA DE PERSONA RELACIONADA EN LISTA DE PERSONAS BLOQUEADAS EN ALTA");
    EXPECT_EQ(i.motivo, "USUARIO SE ENCUENTRA RELACIONADO CON UNA PERSONA EN LISTA DE PERSONAS BLOQUEADAS E INTENTA "
                        "OPERAR SOCIO: BABA CUARENTA ALI.");

    // Edited, the same person is reported "EN EDICION".
    m_socios->btEditar->click();
    // The saved partner is still the current row, so no selection is needed. The name does not
    // change, yet a second report appears: the screening runs on edits too.
    m_socios->edCapital->setText("200");
    m_socios->btActualiza->click();
    ASSERT_EQ(m_inusuales.size(), 2u);
    EXPECT_EQ(m_inusuales[1].observaciones,
              "BUSQUEDA DE PERSONA RELACIONADA EN LISTA DE PERSONAS BLOQUEADAS EN EDICION");

    // Refused by the screening: nothing written, the input kept.
    m_listas.reporta = false;
    m_listas.rechaza = 1;
    nuevoSocio("OTRO", "BLOQUEADO", "MAS", "1", "1");
    EXPECT_EQ(filasDe("tPersonas"), 1);
    EXPECT_TRUE(m_socios->EnNuevo());
    EXPECT_TRUE(m_socios->HayCambiosSinGrabar());
    EXPECT_EQ(m_inusuales.size(), 2u);
}

TEST_F(Socios, ElRenombreDeUnEmpleadoListadoSeRechazaYElNombreQueda)
{
    abreEstructura();
    nuevoEmpleado("maria", "ruiz", "diaz", "directora");
    EXPECT_EQ(m_listas.preguntasValida, QStringList{"MARIA|RUIZ|DIAZ|MARIA RUIZ DIAZ|||fisica|4"});
    ASSERT_EQ(filasDe("tEstrucCorp"), 1);
    EXPECT_EQ(lista(m_estructura->grid, 2), QStringList{"RUIZ DIAZ MARIA|DIRECTORA"});

    // The list holds the stored name. The window asks about that old name, not about MARIANA, so a
    // listed person cannot lose the name that matches the list.
    m_listas.bloqueados << "MARIA RUIZ DIAZ";
    m_estructura->btEditar->click();
    EXPECT_EQ(m_estructura->edNombre->text(), "MARIA");
    m_estructura->edNombre->setText("MARIANA");
    m_estructura->btActualiza->click();
    EXPECT_EQ(m_listas.preguntasBloqueados, QStringList{"MARIA RUIZ DIAZ|0|4"});
    EXPECT_EQ(valor("SELECT Nombre FROM tPersonas").toString(), "MARIA");
    // A refused rename puts the stored name back and ends the edit, unlike a failed check on a new
    // partner, which keeps the input.
    EXPECT_EQ(m_estructura->edNombre->text(), "MARIA");
    EXPECT_FALSE(m_estructura->EnEdicion());
    EXPECT_FALSE(m_estructura->HayCambiosSinGrabar());
    EXPECT_EQ(m_listas.preguntasValida.size(), 1) << "a refused rename is not screened";

    // A post changed under the same name passes; one not on the list may be renamed.
    m_estructura->btEditar->click();
    // The name is still on the list at this point; the save passes because the name does not
    // change.
    m_estructura->edCargo->setText("PRESIDENTA");
    m_estructura->btActualiza->click();
    EXPECT_EQ(valor("SELECT Cargo FROM tEstrucCorp").toString(), "PRESIDENTA");
    m_listas.bloqueados.clear();
    m_estructura->btEditar->click();
    m_estructura->edNombre->setText("MARIANA");
    m_estructura->btActualiza->click();
    EXPECT_EQ(valor("SELECT Nombre FROM tPersonas").toString(), "MARIANA");
    EXPECT_EQ(valor("SELECT Observaciones FROM tPersonas").toString(), "");

    // The corporate structure takes natural persons only.
    nuevoEmpleado("CONSULTORES S.A.", "X", "Y", "ASESOR");
    EXPECT_EQ(m_dialogos.mensajes().last(),
              "El nombre contiene S.A. solo puede\rgrabar Personas Fisicas en esta Ventana");
}

TEST_F(Socios, UnSocioListadoNoSeBorraYUnEmpleadoSiempreSeBorra)
{
    abreSocios();
    nuevoSocio("JUAN", "PEREZ", "LOPEZ", "100", "10");
    // m_cribado is consulted by the delete check, apart from m_listas, which answers when a person
    // is saved. The refusal comes after the operator has already said yes.
    m_cribado.listados << "JUAN";
    m_dialogos.esperaConfirma(true, "Esta apunto de borrar un Socio\r¿Desea continuar?");
    m_socios->btBorrar->click();
    EXPECT_TRUE(m_dialogos.mensajes().last().contains("No es posible borrarlo."));
    EXPECT_EQ(filasDe("tPersonas"), 1);
    EXPECT_EQ(filasDe("tSocios"), 1);
    EXPECT_EQ(filasDe("tRelCltesPers"), 1);

    m_cribado.listados.clear();
    m_dialogos.esperaConfirma(true, "Esta apunto de borrar un Socio");
    m_socios->btBorrar->click();
    // Counts cannot be negative, so a sum of 0 means that the three tables are empty: the person
    // goes along with the detail and the relation.
    EXPECT_EQ(filasDe("tPersonas") + filasDe("tSocios") + filasDe("tRelCltesPers"), 0);
    EXPECT_FALSE(m_socios->btBorrar->isEnabled());

    abreEstructura();
    nuevoEmpleado("ANA", "GOMEZ", "SOTO", "GERENTE");
    // ANA is listed in the same way as JUAN was, but this window deletes her: after a no the row
    // stays, after a yes the whole chain goes.
    m_cribado.listados << "ANA";
    m_dialogos.esperaConfirma(false, "Esta apunto de borrar un Empleado");
    m_estructura->btBorrar->click();
    EXPECT_EQ(filasDe("tEstrucCorp"), 1);
    m_dialogos.esperaConfirma(true, "Esta apunto de borrar un Empleado\r¿Desea continuar?");
    m_estructura->btBorrar->click();
    EXPECT_EQ(filasDe("tPersonas") + filasDe("tEstrucCorp") + filasDe("tRelCltesPers"), 0);
    m_dialogos.verifica();
}

TEST_F(Socios, LaCadenaEsUnaUnidadYEnlazaSusPropiasFilasMientrasOtraCajaInserta)
{
    // A relation that cannot be written takes the person and the partner row back with it.
    bloqueaEscritura("tRelCltesPers");
    // The blocked table is the last link of the chain, so the person and partner rows come before
    // the failure and have to be undone. IdRelCltePer stays 0, so the caller does not hold the key
    // of a row that was not kept.
    TRCR_Socio fallido;
    fallido.Relacion.Cliente.ClaveCliente = "10000004";
    fallido.Relacion.Relacionado.Nombre = "SIN RELACION";
    fallido.Capital = 1;
    EXPECT_FALSE(R::GrabaSocio(fallido, true));
    EXPECT_EQ(filasDe("tPersonas") + filasDe("tSocios"), 0);
    EXPECT_EQ(fallido.Relacion.IdRelCltePer, 0);
    desbloquea("tRelCltesPers");
    m_bloqueadas.clear();
    m_dialogos.mensajes();

    // A second program, expected beside the test's own binary, inserts persons into the same
    // database, so that ids are handed out to two writers at once.
    const QString programa = QCoreApplication::applicationDirPath() + "/customers_otra_caja";
    QProcess otra;
    otra.start(programa, QStringList{"400"} + dbtest::specArguments(m_db.spec()));
    // The loop starts after the other program has said it is ready; otherwise many rows could be
    // written before it inserts its first.
    ASSERT_TRUE(otra.waitForReadyRead(30000)) << otra.readAllStandardError().toStdString();
    ASSERT_EQ(otra.readLine().trimmed(), "listo");
    QList<TRCR_Socio> socios;
    QList<TRCR_EstructuraCorp> empleados;
    // Each pass writes one partner and one employee. If the other program ends after 10 passes,
    // the loop still goes on to 20; if it ends after 50, the loop stops there; if it keeps
    // running, the limit is 300.
    while (socios.size() < 20 || (otra.state() == QProcess::Running && socios.size() < 300)) {
        TRCR_Socio s;
        s.Relacion.Cliente.ClaveCliente = "10000004";
        // Each name carries its number, so a row linked to the wrong person shows up as a
        // different name.
        s.Relacion.Relacionado.Nombre = QStringLiteral("SOCIO %1").arg(socios.size());
        s.Capital = socios.size() + 1;
        ASSERT_TRUE(R::GrabaSocio(s, true));
        socios << s;
        TRCR_EstructuraCorp e;
        e.Relacion.Cliente.ClaveCliente = "10000004";
        e.Relacion.Relacionado.Nombre = QStringLiteral("EMPLEADO %1").arg(empleados.size());
        e.Cargo = "VOCAL";
        ASSERT_TRUE(R::GrabaEstructuraCorp(e, true));
        empleados << e;
        // Does not wait. No event loop runs here, so this call is what lets QProcess notice that
        // the program has ended; without it state() could stay at Running and the loop would go on
        // to 300.
        otra.waitForFinished(0);
    }
    if (otra.state() != QProcess::NotRunning) {
        ASSERT_TRUE(otra.waitForFinished(120000));
    }
    ASSERT_EQ(otra.exitCode(), 0) << otra.readAllStandardError().toStdString();
    // Shows that the other program did write persons; without them the links below would have been
    // made with no competitor.
    ASSERT_GT(cuenta("SELECT COUNT(*) FROM tPersonas WHERE Nombre = 'DE LA OTRA CAJA'"), 0);

    // Follows the ids kept in each saved record. Had an id been taken as the newest in the table,
    // it could belong to the other program, and the name would read DE LA OTRA CAJA.
    const auto enlaza = [&](const TRCR_Relaciones &r, const QString &tablaDetalle, const QString &idDetalle) {
        EXPECT_EQ(valor("SELECT Nombre FROM tPersonas WHERE IdPersona = ?", {r.Relacionado.IdPersona}).toString(),
                  r.Relacionado.Nombre.str());
        EXPECT_EQ(
            valor("SELECT IdPersona FROM " + tablaDetalle + " WHERE " + idDetalle + " = ?", {r.IdIdRelacion}).toInt(),
            r.Relacionado.IdPersona);
        EXPECT_EQ(valor("SELECT IdPersonaRel || '/' || IdIdRelacion || '/' || IdRelTipo FROM tRelCltesPers WHERE "
                        "IdRelCltePer = ?",
                        {r.IdRelCltePer})
                      .toString(),
                  QStringLiteral("%1/%2/%3").arg(r.Relacionado.IdPersona).arg(r.IdIdRelacion).arg(r.IdRelTipo));
    };
    for (const TRCR_Socio &s : std::as_const(socios))
        enlaza(s.Relacion, "tSocios", "IdSocio");
    for (const TRCR_EstructuraCorp &e : std::as_const(empleados))
        enlaza(e.Relacion, "tEstrucCorp", "idEstrucCorp");
}

TEST_F(Socios, LaVentanaSeAbreEnElSocioDadoYDevuelveElUltimoMostrado)
{
    abreSocios();
    // The empty maternal surname is refused and the input stays, so filling in that one field and
    // saving again adds ANA without pressing Nueva.
    nuevoSocio("ANA", "ALBA", "", "1", "1");
    EXPECT_EQ(m_dialogos.mensajes().last(),
              "Debe escribir el Apellido Materno.\r\rSi se trata de una Empresa deberá\rmarcar la opción \"Persona "
              "Moral\"\rpara poder dejar en blanco los Apellidos.");
    m_socios->edApMater->setText("BRAVO");
    m_socios->btActualiza->click();
    nuevoSocio("BETO", "CRUZ", "DIAZ", "2", "2");
    const int idAna = int(valor("SELECT s.IdSocio FROM tSocios s JOIN tPersonas p ON p.IdPersona = s.IdPersona "
                                "WHERE p.Nombre = 'ANA'")
                              .toInt());
    m_socios.reset();

    int id = idAna;
    QString mostrado;
    // Queued before the call because MuestraSocios() blocks in its own modal loop; the timer fires
    // inside that loop, where the window can be reached. The captured variables are still alive,
    // as the call has not returned.
    QTimer::singleShot(0, [&] {
        auto *ventana = qobject_cast<TfrmSocios *>(QApplication::activeModalWidget());
        ASSERT_NE(ventana, nullptr);
        mostrado = ventana->edNombre->text();
        ventana->grab().save(QDir::temp().filePath("socios.png"));
        // Surnames set the order, ALBA before CRUZ, so row 1 is BETO. Closing the window then ends
        // the modal loop and lets the test go on.
        ventana->SeleccionaFila(1);
        ventana->close();
    });
    // id goes in as the partner to open at and comes back as the last one shown. The result is
    // false here, where nothing was saved.
    EXPECT_FALSE(TfrmSocios::MuestraSocios(id, "10000004", "ACME S.A. DE C.V."));
    EXPECT_EQ(mostrado, "ANA");
    EXPECT_NE(id, idAna);
    EXPECT_EQ(
        valor("SELECT p.Nombre FROM tSocios s JOIN tPersonas p ON p.IdPersona = s.IdPersona WHERE s.IdSocio = ?", {id})
            .toString(),
        "BETO");
}
