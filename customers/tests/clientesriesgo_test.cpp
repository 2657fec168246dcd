// The customer file's risk side offscreen: the black list from "Boletinar al Usuario..." (its
// guards, the name compared without case, the window closed after the addition) and the
// initial profile opened from the tab.

#include "clientesfixture.h"
#include "core/serviciospld.h"
#include "customers/clientes.h"
#include "shell/tests/catalogo_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace clientestest;

namespace {

// The risk matrix as the test says.
class MatrizDePrueba : public ServiciosPLD
{
public:
    // Canned answer the method returns; the tests switch it to false to get the "not high risk"
    // display.
    bool alto = true;
    // Copied into the caller's score, so the label's "87.5" can be traced back to this number.
    double puntaje = 87.5;
    QStringList preguntas;
    // Keeps the customer, city and state of each question as one string, such as
    // "10000001|0001|109", so a test can compare the whole question at once. The date goes
    // unrecorded, and the last text argument is left as the caller passed it.
    bool EvaluaMatrizRiesgo(TdmMain &, const QString &clave, const QString &ciudad, const QString &estado,
                            const QDate &, double &p, QString &) override
    {
        preguntas << clave + u'|' + ciudad + u'|' + estado;
        p = puntaje;
        return alto;
    }
};

// The screening of the risk tab: the names listed appear, with what it was asked kept.
class ListasDelTab : public CribadoFalso
{
public:
    // One entry for each screening, in call order; a test reads the first with value(0).
    QStringList preguntas;
    // Joins nine arguments in the order received, with the flags as 0 or 1 and empty texts kept as
    // empty slots. The unnamed flag is left out of the record, and the last reference is not
    // touched.
    bool EvaluaRiesgoCliente(TdmMain &, const QString &nombre, const QString &paterno, const QString &materno,
                             const QString &rfc, const QString &ident, bool sector, const QString &actividad, bool pais,
                             bool moral, bool, QString &motivo, bool &) override
    {
        preguntas << QStringList{nombre,
                                 paterno,
                                 materno,
                                 rfc,
                                 ident,
                                 QString::number(sector),
                                 actividad,
                                 QString::number(pais),
                                 QString::number(moral)}
                         .join(u'|');
        // The reason is filled in even when the answer is false, so a window that looked at the
        // text instead of the returned value would wrongly report JUAN as listed.
        motivo = QStringLiteral("LISTA OFAC");
        return nombre == QStringLiteral("ANA");
    }
};

class ClientesRiesgo : public GrabaClienteTest
{
protected:
    QStringList tablasExtra() const override
    {
        // Adds the tables these tests need to the base fixture's own list, which has to stay in
        // front for the rest of the file to work.
        return GrabaClienteTest::tablasExtra() +
               QStringList{"tDivisas", "tBoletin", "tPerfilCltes", "tDetenCont", "tSocios", "tEstrucCorp"};
    }
    // Hands the base class a flag of this fixture's own, because its set of tables is longer than
    // the base's and must not be taken as already made.
    bool &creadas() override { return s_propias; }
    static inline bool s_propias = false;

    // Opens the customer file on one key and runs the pending events, so the window is settled
    // before a test touches it. The caller owns the window; the tests wrap each use in a block so
    // that it is destroyed before the next one opens.
    std::unique_ptr<TfrmClientes> abre(const QString &clave)
    {
        auto v = std::make_unique<TfrmClientes>();
        v->Prepara(clave, false, true, 0);
        v->show();
        QCoreApplication::processEvents();
        return v;
    }
};

} // namespace

// Walks the guards in turn: the general public customer, unsaved changes, a cancelled reason, a
// real addition and a repeated name. The last case depends on the row the fourth one left in
// tBoletin.
TEST_F(ClientesRiesgo, BoletinarAgregaUnaVezYCierraLaFicha)
{
    m_dm.ClaveEmpActual = "3";
    cliente("10000000", "PUBLICO", "EN", "GENERAL");
    cliente("10000001", "JUAN", "D'ANGELO", "LOPEZ");
    // Same name as 10000001 but in lower case, to be taken as a duplicate later. The apostrophe
    // also checks that the name reaches the SQL intact.
    cliente("10000002", "juan", "d'angelo", "lopez");
    {
        auto v = abre("10000000");
        // The button stays enabled for this customer; the refusal comes as a message after the
        // click.
        EXPECT_TRUE(v->btBoletinar->isEnabled());
        v->btBoletinar->click();
        // Reads the latest message. With no messages at all the index is -1 and value() gives an
        // empty string, so the check fails instead of crashing.
        EXPECT_EQ(m_dialogos.mensajes().value(m_dialogos.mensajes().size() - 1),
                  "No es posible agregar al Usuario:\rPUBLICO EN GENERAL");
    }
    {
        auto v = abre("10000001");
        // Unsaved changes come first.
        v->edTel->setFocus();
        // Typing one digit is enough to leave the file with unsaved changes, which stops the
        // addition before any reason is asked.
        QTest::keyClicks(v->edTel, "1");
        v->btBoletinar->click();
        EXPECT_EQ(m_dialogos.mensajes().value(m_dialogos.mensajes().size() - 1),
                  "Debe grabar los datos antes de agregar\ral Usuario a la Lista de Boletinados.");
    }
    {
        auto v = abre("10000001");
        // The reply is queued before the click because the prompt opens and is answered while
        // click() is still running. Here nullopt stands for a cancelled prompt.
        m_dialogos.esperaTexto(std::nullopt, "Indique el Motivo por el que se agrega: ");
        v->btBoletinar->click();
        m_dialogos.verifica();
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tBoletin").toInt(), 0) << "a cancelled reason adds nothing";
        // The same window is used again: a cancelled reason must leave the file open and ready for
        // a second try.
        m_dialogos.esperaTexto(QString("FRAUDE"), "a la Lista de Personas Bloqueadas.");
        v->btBoletinar->click();
        m_dialogos.verifica();
        EXPECT_EQ(m_dialogos.mensajes().value(m_dialogos.mensajes().size() - 1),
                  "El Usuario: JUAN D'ANGELO LOPEZ\rfue agregado a la Base de Datos\rde Personas Boletinadas.");
        // Once the name is added the file closes by itself; the object still exists here because v
        // owns it.
        EXPECT_FALSE(v->isVisible());
        // The stored name is the three parts joined by single spaces, and the first entry of an
        // empty table gets number 1.
        EXPECT_EQ(filas("SELECT NoBoletin, Nombre, Motivo FROM tBoletin").value(0),
                  (QVariantList{1, "JUAN D'ANGELO LOPEZ", "FRAUDE"}));
    }
    {
        auto v = abre("10000002");
        // No reason is queued this time: the repeated name has to be found before the prompt. The
        // message shows the name as this customer has it, in lower case, and the count stays at 1.
        v->btBoletinar->click();
        EXPECT_EQ(m_dialogos.mensajes().value(m_dialogos.mensajes().size() - 1),
                  "El Usuario: juan d'angelo lopez\rya se encuentra en la Base de "
                  "Datos\rde Personas Boletinadas.");
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tBoletin").toInt(), 1);
    }
}

TEST_F(ClientesRiesgo, LosPerfilesYLaMatrizSiguenAlUsuarioMostrado)
{
    MatrizDePrueba matriz;
    // Installs a pointer to a local object for the whole process, so it has to be withdrawn at the
    // end of the test, before matriz goes away.
    ServiciosPLD::instala(&matriz);
    cliente("10000000", "PUBLICO", "EN", "GENERAL");
    cliente("10000001", "JUAN");
    m_db.exec("UPDATE tCliente SET ClaveCiudad = '0001'");
    // Two profiles chosen for their edges. The initial one has a tie, InstMon02 and InstMon05 both
    // at 3, and the grid is expected to show "02", the lower number. The monthly one is all zeros,
    // so its instrument column must come out empty.
    m_db.exec("INSERT INTO tPerfilCltes (NumEmp, ClaveCliente, Fecha, EsInicial, NumOps, MontoAcEqDll, PromedioDlls, "
              "NivelTrans, InstMon01, InstMon02, InstMon03, InstMon04, InstMon05, InstMon06, InstMon07, TipoMComun) "
              "VALUES (1, '10000001', ?, ?, 3, 1234.5, 300, 2, 0, 3, 0, 0, 3, 0, 0, 'B'), "
              "(1, '10000001', ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'C')",
              {QDate(2023, 12, 31), true, QDate(2024, 3, 31), false});
    // Reads the grid through its model as displayed text, one string for each row, so number
    // formats, month names and the words for B and C are compared too.
    const auto filasDe = [](TfrmClientes &v) {
        QStringList out;
        QAbstractItemModel *m = v.grPerfiles->model();
        for (int f = 0; f < m->rowCount(); ++f) {
            QStringList c;
            for (int k = 0; k < m->columnCount(); ++k)
                c << m->index(f, k).data().toString();
            out << c.join(u'|');
        }
        return out;
    };
    {
        auto v = abre("10000001");
        EXPECT_EQ(filasDe(*v),
                  (QStringList{"Perfil Inicial|3|1,234.50|300.00|2|02|Ambas", "Mar-2024|0|0.00|0.00|0||Compra"}));
        const QDate hoy = QDate::currentDate();
        // The score is dated at the last day of the previous month: the first of this month less
        // one day. On 15/03/2024 that is 01/03/2024 minus one, 29/02/2024.
        EXPECT_EQ(v->lbPuntaje->text(),
                  "87.5, Al " + QDate(hoy.year(), hoy.month(), 1).addDays(-1).toString("dd/MM/yyyy"));
        // isHidden() looks at the label's own state, so the check holds even if the tab page
        // around it is not the one on show; isVisible() would not.
        EXPECT_FALSE(v->lbMatriz->isHidden());
        EXPECT_EQ(v->lbMatriz->text(), "Podría ser de Alto Riesgo de Acuerdo a Matriz");
        EXPECT_EQ(matriz.preguntas.value(0), "10000001|0001|109");
        // The initial profile opens from the tab, and the grid is read again after it.
        m_db.exec("DELETE FROM tPerfilCltes WHERE EsInicial = ?", {false});
        // Scheduled before the click because click() does not return while the modal window is
        // open. The timer fires inside that window's event loop and closes it; without it the test
        // would hang.
        QTimer::singleShot(0, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        v->btPerfilInicial->click();
        // The monthly row was deleted behind the window's back, so its absence here proves the
        // grid was really read again.
        EXPECT_EQ(filasDe(*v), QStringList{"Perfil Inicial|3|1,234.50|300.00|2|02|Ambas"});
        v->grab().save(QDir::temp().filePath("clientesriesgo.png"));
    }
    matriz.alto = false;
    {
        // A customer with no profiles and a matrix that answers no: empty grid, hidden warning,
        // and the initial profile refused with a message instead of a window.
        auto v = abre("10000000");
        EXPECT_EQ(filasDe(*v), QStringList{});
        EXPECT_TRUE(v->lbMatriz->isHidden());
        v->btPerfilInicial->click();
        EXPECT_EQ(m_dialogos.mensajes().value(m_dialogos.mensajes().size() - 1),
                  "No es posible registrar Perfil Transaccional\ral Usuario: PUBLICO EN GENERAL");
    }
    ServiciosPLD::instala(nullptr);
}

TEST_F(ClientesRiesgo, AlEntrarALaPestanaSeConsultanLasListas)
{
    ListasDelTab listas;
    m_dm.PonServicioListas(&listas);
    cliente("10000001", "JUAN");
    cliente("10000002", "ANA");
    // Marks the customers' sector as high risk, which is the 1 in the question checked at the end
    // of the test.
    m_db.exec("UPDATE tSector SET AltoRiesgo = ? WHERE ClaveSector = '2001'", {true});
    // The first two cases differ just in the setting, which adds PEPS to the wording; the third
    // shows the reason given by the screening.
    for (const auto &[clave, qeq, esperado] :
         {std::tuple{"10000001", 0, "No aparece en las listas de Personas Bloqueadas, SDN/OFAC, etc."},
          std::tuple{"10000001", 1, "No aparece en las listas de Personas Bloqueadas, SDN/OFAC, PEPS, etc."},
          std::tuple{"10000002", 0, "Aparece en las listas: LISTA OFAC"}}) {
        SCOPED_TRACE(clave);
        m_dm.Pref.UseQeQDB = qeq;
        auto v = abre(clave);
        // Until the tab is selected the label holds its starting text; selecting it is what runs
        // the screening.
        EXPECT_EQ(v->lbListas->text(), "No se encontró");
        v->pgDatos->setCurrentWidget(v->tsPerfil);
        EXPECT_EQ(v->lbListas->text(), esperado);
    }
    // Slots in order: three name parts, empty tax id, empty identification, sector 1, empty
    // activity, country 0 and legal person 0.
    EXPECT_EQ(listas.preguntas.value(0), "JUAN|PEREZ|LOPEZ|||1||0|0");
    // Puts the fixture's own screening back, since listas is destroyed when the test ends.
    m_dm.PonServicioListas(&m_cribado);
}

TEST_F(ClientesRiesgo, LaEvidenciaNombraAlUsuarioComoSeEscribio)
{
    cliente("10000000", "PUBLICO", "EN", "GENERAL");
    cliente("10000001", "D'ANGELO S.A.", "", "", true);
    m_dm.RutaBaseDatos = m_carpeta.path();
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/evidencia.Rpt"), m_carpeta.filePath("evidencia.Rpt")));
    // Prints one customer's evidence to a PDF and returns its text. The old file is removed first,
    // so a refused print yields an empty string instead of the previous run's text.
    const auto imprime = [&](const QString &clave) {
        const QString pdf = m_carpeta.filePath(clave + ".pdf");
        QFile::remove(pdf);
        auto v = abre(clave);
        v->FArchivoPdf = pdf;
        v->btImprEvidencia->click();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString texto = imprime("10000001");
    EXPECT_TRUE(texto.contains("D'ANGELO S.A.")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("A la fecha el Usuario no se encuentra en las Listas"));
    EXPECT_TRUE(texto.contains("CAMBIOS"));
    EXPECT_TRUE(texto.contains("28/01/2011"));
    EXPECT_TRUE(texto.contains(QDate::currentDate().toString("dd/MM/yyyy")));
    // A list date that is not a date only drops that value.
    m_dm.Pref.FecActLstBloq = "31/02/2011";
    const QString sinFecha = imprime("10000001");
    EXPECT_TRUE(sinFecha.contains("D'ANGELO S.A.")) << m_dialogos.textos().join("\n").toStdString();
    EXPECT_FALSE(sinFecha.contains("2011"));
    // The general public customer gets no PDF, and this message carries just the first name,
    // unlike the full name in the other refusals.
    EXPECT_EQ(imprime("10000000"), "");
    EXPECT_EQ(m_dialogos.mensajes().value(m_dialogos.mensajes().size() - 1),
              "No es posible imprimir la Evidencia\rdel Usuario: PUBLICO");
}

namespace {

// The unusual-operation capture: records who it was asked for and answers as told.
class InusualDePrueba : public ServiciosPLD
{
public:
    // What the capture reports back: true means a row was added, and the customer file closes on
    // it.
    bool agrega = true;
    QStringList pedidos;
    // Records the request as one string, so "10000001|0|||0|0" reads as not automatic, no remarks,
    // no reason, class 0 and not related.
    bool AgregaUsuario(TdmMain &, const QString &clave, bool automatico, const QString &obs, const QString &motivo,
                       int clase, bool relacionado) override
    {
        pedidos << QStringList{clave, QString::number(automatico), obs, motivo, QString::number(clase),
                               QString::number(relacionado)}
                       .join(u'|');
        return agrega;
    }
};

using cattest::CatalogoTest;

} // namespace

// Goes through the combinations of level and setting first, with no profiles stored, and then adds
// one to see the filled report.
TEST_F(ClientesRiesgo, LosPerfilesSeImprimenSalvoAUnCajeroYElBlancoSePregunta)
{
    cliente("10000001", "D'ANGELO", "O'HARA", "");
    m_dm.RutaBaseDatos = m_carpeta.path();
    m_dm.NombreEmpresaActiva = "CAMBIOS DEL NORTE";
    m_dm.NombreEmpActual = "MARIA CAJERA";
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_SOURCE_DIR "/reportes/PerfilesUsr.Rpt"),
                            m_carpeta.filePath("PerfilesUsr.Rpt")));
    const QString pdf = m_carpeta.filePath("perfiles.pdf");
    // Returns the printed text, or an empty string when no file was made, which is how a refusal
    // and a declined question both show.
    const auto imprime = [&] {
        QFile::remove(pdf);
        auto v = abre("10000001");
        v->FArchivoPdf = pdf;
        v->btImprPerfiles->click();
        return QFile::exists(pdf) ? CatalogoTest::textoPdf(pdf) : QString();
    };
    // A cashier, the setting off: refused; a supervisor or the setting on: printed.
    m_dm.NivelEmpActual = 2;
    m_dm.Pref.RepsVerCajero = 0;
    EXPECT_EQ(imprime(), "");
    EXPECT_EQ(m_dialogos.mensajes().value(m_dialogos.mensajes().size() - 1),
              "Esta opción no está disponible\rpara Personas con Nivel Cajero.");
    m_dm.Pref.RepsVerCajero = 1;
    // Reaching the blank report question already proves the cashier was let through; answering no
    // must leave no file.
    m_dialogos.esperaConfirma(false, "¿Desea mostrar el Reporte en blanco?");
    EXPECT_EQ(imprime(), "");
    m_dialogos.verifica();
    m_dm.NivelEmpActual = 1;
    m_dm.Pref.RepsVerCajero = 0;
    m_dialogos.esperaConfirma(true, "No existen Perfiles Transaccionales\rdel Usuario seleccionado.");
    const QString blanco = imprime();
    m_dialogos.verifica();
    EXPECT_TRUE(blanco.contains("NO EXISTEN PERFILES REGISTRADOS DEL USUARIO")) << blanco.toStdString();
    EXPECT_TRUE(blanco.contains("D'ANGELO O'HARA"));
    m_db.exec("INSERT INTO tPerfilCltes (NumEmp, ClaveCliente, Fecha, EsInicial, NumOps, MontoAcEqDll, PromedioDlls, "
              "NivelTrans, InstMon01, InstMon02, InstMon03, InstMon04, InstMon05, InstMon06, InstMon07, TipoMComun) "
              "VALUES (1, '10000001', ?, ?, 4, 5000, 1250, 3, 0, 0, 4, 0, 0, 0, 0, 'V')",
              {QDate(2024, 3, 31), false});
    // With a profile stored no question is queued, and the report must print straight away without
    // the blank notice.
    const QString lleno = imprime();
    EXPECT_TRUE(lleno.contains("PERFILES TRANSACCIONALES DEL USUARIO:")) << lleno.toStdString();
    EXPECT_TRUE(lleno.contains("CAMBIOS DEL NORTE"));
    EXPECT_TRUE(lleno.contains("MARIA CAJERA"));
    EXPECT_TRUE(lleno.contains("Mar-2024"));
    EXPECT_TRUE(lleno.contains("5,000.00"));
    EXPECT_FALSE(lleno.contains("NO EXISTEN PERFILES"));
}

TEST_F(ClientesRiesgo, AgregarComoInusualPasaPorLaInterfazDeCumplimiento)
{
    InusualDePrueba pld;
    ServiciosPLD::instala(&pld);
    cliente("10000000", "PUBLICO", "EN", "GENERAL");
    cliente("10000001", "JUAN");
    {
        auto v = abre("10000000");
        v->btInusual->click();
        EXPECT_EQ(m_dialogos.mensajes().value(m_dialogos.mensajes().size() - 1),
                  "No es posible agregar al Usuario:\rPUBLICO EN GENERAL");
    }
    {
        auto v = abre("10000001");
        v->edTel->setFocus();
        QTest::keyClicks(v->edTel, "1");
        v->btInusual->click();
        EXPECT_EQ(m_dialogos.mensajes().value(m_dialogos.mensajes().size() - 1),
                  "Debe grabar los datos antes de agregar\ral Usuario como Operación Inusual.");
    }
    // Both guards have to act before the interface is called, so nothing may have been recorded up
    // to here.
    EXPECT_TRUE(pld.pedidos.isEmpty());
    // The refusal runs first and a new window is opened for each answer, so the closed file of one
    // pass cannot affect the other.
    for (const bool agrega : {false, true}) {
        pld.agrega = agrega;
        auto v = abre("10000001");
        ASSERT_TRUE(v->btInusual->isEnabled());
        v->btInusual->click();
        EXPECT_EQ(v->isVisible(), !agrega) << "the file closes only after a row was added";
    }
    EXPECT_EQ(pld.pedidos, (QStringList{"10000001|0|||0|0", "10000001|0|||0|0"}));
    ServiciosPLD::instala(nullptr);
}

TEST_F(ClientesRiesgo, LaPestanaMuestraAltaActividadYNivel)
{
    cliente("10000001", "JUAN");
    // Days and months are different and below 13, so a swapped order would show: 3 February 2020
    // must read 03/02/2020.
    m_db.exec("UPDATE tCliente SET ClaveSector = '2001', ClaveRiesgo = '102', FechaAlta = ?, FecUltAct = ?",
              {QDate(2020, 2, 3), QDate(2024, 5, 6)});
    m_db.exec("UPDATE tSector SET AltoRiesgo = ? WHERE ClaveSector = '2001'", {true});
    m_db.exec("UPDATE tNivRiesgo SET Comentarios = 'VIGILAR' WHERE ClaveNivel = '102'");
    auto v = abre("10000001");
    EXPECT_EQ(v->lbUsuarioPerfil->text(), "JUAN PEREZ LOPEZ");
    EXPECT_EQ(v->lbFechaAlta->text(), "03/02/2020");
    EXPECT_EQ(v->lbFecUltAct->text(), "06/05/2024");
    EXPECT_TRUE(v->lbSectorPerfil->text().contains("COMERCIO"));
    EXPECT_EQ(v->lbSectorRiesgo->text(), "Actividad Considerada de Alto Riesgo");
    EXPECT_EQ(v->lbComentRiesgo->text(), "VIGILAR");
    // The labels above were checked before this tab was selected: they are filled on opening,
    // while the list screening waits for the tab.
    v->pgDatos->setCurrentWidget(v->tsPerfil);
    v->grab().save(QDir::temp().filePath("clientesperfil.png"));
}
