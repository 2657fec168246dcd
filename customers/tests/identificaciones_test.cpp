// The identifications window: a document unique among the company's customers, its expiry, and
// the rows that cannot be deleted.

#include "centralprueba.h"
#include "common/testing/testsupport.h"
#include "customers/datoscltevalida.h"
#include "customers/identificaciones.h"
#include "platform/clavesinstalacion.h"
#include "subregistrosfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QTableView>
#include <QTcpServer>

using namespace subregtest;

namespace {

// The starting point is one customer without documents, 10000001, and another, 10000002, who
// already holds X123 of type 101. Tests open the window on the first with abre(), capture with
// nueva() and read back the stored rows with documentos(), while messages and mail are picked up
// from the base fixture's fakes. IdentificacionesCentral builds on this and adds a central
// database, so that a save has to pass both the local check and the central one.
class Identificaciones : public Subregistros
{
protected:
    void SetUp() override
    {
        Subregistros::SetUp();
        // No surnames are given, so the helper's own apply and the full name is JUAN PEREZ LOPEZ,
        // as the messages expect.
        cliente("10000001", "JUAN");
        cliente("10000002", "ANA", "RUIZ", "DIAZ");
        m_db.exec("INSERT INTO tTiposId (ClaveId, TipoId) VALUES ('101', 'CREDENCIAL PARA VOTAR'), "
                  "('102', 'PASAPORTE')");
        m_db.exec("INSERT INTO tIdentificaciones (NumEmp, ClaveCliente, Ident, ClaveId, Principal, Eliminado) "
                  "VALUES (1, '10000002', 'X123', '101', 1, 0)");
    }
    void TearDown() override
    {
        // The date set by PonHoy is static and would reach later tests, so a null date takes it
        // back even for tests that never set one.
        DatosClteValida::PonHoy(QDate());
        Subregistros::TearDown();
    }

    void abre()
    {
        // Built here and not with the fixture, so that the window opens on whatever rows the test
        // has prepared. A second call replaces the earlier window.
        m_ventana = std::make_unique<TfrmIdentificaciones>();
        m_ventana->Prepara("", "10000001", 0, "JUAN PEREZ LOPEZ");
    }
    void nueva(const QString &ident, const QString &tipo, const QString &fecha = {})
    {
        m_ventana->btNueva->click();
        m_ventana->edIdent->setText(ident);
        // A failed ASSERT leaves only this helper, not the test that called it, and then nothing
        // is saved.
        ASSERT_TRUE(m_ventana->EligeTipo(tipo));
        m_ventana->edFecha->setText(fecha);
        m_ventana->btActualiza->click();
    }
    QList<QVariantList> documentos()
    {
        // Ordered by the row's id, so the list follows the order of capture.
        return filas("SELECT Ident, ClaveId, FecVencId FROM tIdentificaciones WHERE ClaveCliente = '10000001' "
                     "ORDER BY IdIdentificacion");
    }

    std::unique_ptr<TfrmIdentificaciones> m_ventana;
};

} // namespace

TEST_F(Identificaciones, UnDocumentoEsDeUnSoloClienteDeLaEmpresa)
{
    abre();
    nueva("X123", "101");
    // Comparing the whole list also proves that no other message appeared.
    EXPECT_EQ(m_dialogos.mensajes(),
              QStringList{"La IDENTIFICACION: \rCREDENCIAL PARA VOTAR: X123\rya se encuentra registrada"});
    EXPECT_TRUE(documentos().isEmpty());
    EXPECT_TRUE(m_ventana->EnNuevo()) << "the mode stays for the operator to mend the number";

    // The same number with another type is another document; a blank date is none.
    m_ventana->btActualiza->click();
    // The number X123 is still in its edit, so only the type changes. The pair X123 and 102 is
    // free, although X123 and 101 is taken.
    ASSERT_TRUE(m_ventana->EligeTipo("102"));
    m_ventana->btActualiza->click();
    const QList<QVariantList> d = documentos();
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d[0][0].toString(), "X123");
    EXPECT_EQ(d[0][1].toString(), "102");
    EXPECT_TRUE(d[0][2].isNull());
    EXPECT_EQ(m_ventana->grid->model()->index(0, 2).data().toString(), "");
    // Saving also copies the number to the customer's own row, so the two tables have to agree.
    EXPECT_EQ(valor("SELECT Ident FROM tCliente WHERE ClaveCliente = '10000001'").toString(), "X123");
    // The save reports itself by mail, and the fifth line of the body names the type and number.
    EXPECT_EQ(m_correo.enviados.last().cuerpo[4], "Identificación Nuevo: PASAPORTE X123");

    // The only one cannot be deleted.
    m_ventana->btBorrar->click();
    EXPECT_TRUE(m_dialogos.mensajes().last().startsWith(
        "La IDENTIFICACION: \rPASAPORTE: X123\rno puede ser eliminada por que debe existir una"));
    EXPECT_EQ(documentos().size(), 1);
}

TEST_F(Identificaciones, LaVigenciaSeRevisaAlDejarLaFecha)
{
    // Today is fixed before the window opens, so that the expiry limits below do not depend on the
    // day of the run.
    DatosClteValida::PonHoy(QDate(2024, 3, 5));
    abre();
    m_ventana->show();
    m_ventana->btNueva->click();
    struct Caso
    {
        const char *fecha;
        // Empty when the date must pass without a message.
        QString aviso;
    };
    // A document is still valid on its last day: with today at 05/03/2024 that date passes and
    // 04/03/2024 is expired. A blank date is accepted, as the expiry is optional.
    const Caso casos[] = {
        {"05/03/2024", {}},
        {"04/03/2024", "La Identificación se encuentra vencida.\r\rSolicite una Identificación Vigente"},
        {"31/02/2024", "Debe escribir una Fecha correcta."},
        {"", {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.fecha);
        const auto antes = m_dialogos.mensajes().size();
        // The focus is moved away first, so finding it on the date afterwards shows that the
        // refusal brought it back.
        m_ventana->edDescripcion->setFocus();
        m_ventana->edFecha->setText(QString::fromLatin1(c.fecha));
        m_ventana->edFechaExit();
        if (c.aviso.isEmpty()) {
            EXPECT_EQ(m_dialogos.mensajes().size(), antes);
        } else {
            EXPECT_EQ(m_dialogos.mensajes().last(), c.aviso);
            EXPECT_EQ(m_ventana->focusWidget(), m_ventana->edFecha);
        }
    }
    // Saved with a date that reads: kept as the date.
    m_ventana->edIdent->setText("P999");
    m_ventana->EligeTipo("102");
    m_ventana->edFecha->setText("05/03/2024");
    m_ventana->btActualiza->click();
    // The record holds a real date, while the grid shows it as dd/MM/yyyy.
    EXPECT_EQ(m_ventana->Registro().FecVencId, QDate(2024, 3, 5));
    EXPECT_EQ(m_ventana->grid->model()->index(0, 2).data().toString(), "05/03/2024");
}

namespace {

// The identifications with the central customers database on the test PostgreSQL server.
class IdentificacionesCentral : public Identificaciones
{
protected:
    void SetUp() override
    {
        Identificaciones::SetUp();
        // Neither the server connection nor the rows below make sense if the local setup was
        // skipped or failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        TAVRIN_PG_TEST_CONNECTION(pg);
        m_central.prepara(m_dm, pg, QStringLiteral("tv_subreg"));
        // A fatal failure inside prepara returns only from prepara, so it is checked again.
        if (HasFatalFailure())
            return;
        cliente("10000003", "OTRA SA", "", "", true);
        // The same tax key is registered centrally under another customer later on, which makes
        // this company clash by key.
        m_db.exec("UPDATE tCliente SET RFC = 'CSA010101AAA' WHERE ClaveCliente = '10000003'");
    }
    void TearDown() override
    {
        // The local side is taken down before the central one, the reverse of SetUp.
        Identificaciones::TearDown();
        m_central.limpia();
    }

    // One line per central customer, its three name fields joined by spaces and ordered by key for
    // a stable comparison.
    QStringList nombresCentrales()
    {
        QStringList r;
        for (const QStringList &f : m_central.filas("SELECT Nombre, ApPaterno, ApMaterno FROM tClientes ORDER BY "
                                                    "ClaveUnica"))
            r << f.join(u' ');
        return r;
    }
    void caido() { m_central.caido(); }

    CentralPrueba m_central;
};

} // namespace

TEST_F(IdentificacionesCentral, LaPrimeraIdentificacionSeRegistraConLosNombresDelCliente)
{
    abre();
    nueva("X777", "101");
    EXPECT_EQ(nombresCentrales(), QStringList{"JUAN PEREZ LOPEZ"});
    EXPECT_EQ(documentos().size(), 1);
    EXPECT_TRUE(m_ventana->Cambio());

    // Another customer with the same document, or a company with another's tax key: the central
    // holder is shown, without surnames for a company, and nothing is written.
    QString n, p, m;
    // Puts a company in the central database that has no local row, so only the central check can
    // find its tax key.
    ASSERT_GT(m_dm.RegistraClienteCentral("99999999", "CAMBIOS SA", "", "", "", "100", "CSA010101AAA", true, true, 0, n,
                                          p, m),
              0);
    struct Caso
    {
        const char *clave, *nombre;
        bool moral;
        const char *titular;
    };
    // With its local row gone, X777 no longer clashes within the company, and the refusal must
    // come from the central database, which still has it.
    m_db.exec("DELETE FROM tIdentificaciones WHERE ClaveCliente = '10000001'");
    // ANA clashes by the document and is shown JUAN as holder. OTRA SA brings the same document
    // but also a registered tax key, and it is the key's holder, CAMBIOS SA, that is shown.
    for (const Caso &c : {Caso{"10000002", "ANA RUIZ DIAZ", false, "\rJUAN PEREZ LOPEZ \r"},
                          Caso{"10000003", "OTRA SA", true, "\rCAMBIOS SA \r"}}) {
        SCOPED_TRACE(c.clave);
        m_ventana = std::make_unique<TfrmIdentificaciones>();
        // Clears any document the customer had, so the count of zero at the end of the case proves
        // that the refused one was not written.
        m_db.exec("DELETE FROM tIdentificaciones WHERE ClaveCliente = ?", {c.clave});
        m_ventana->Prepara("", c.clave, 0, c.nombre);
        nueva("X777", "101");
        const QString aviso = m_dialogos.mensajes().last();
        EXPECT_TRUE(aviso.contains("ya se encuentra registrada en la Base de Datos Central")) << aviso.toStdString();
        EXPECT_TRUE(aviso.contains(c.titular)) << aviso.toStdString();
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tIdentificaciones WHERE ClaveCliente = ?", {c.clave}).toInt(), 0);
        EXPECT_FALSE(m_ventana->Cambio());
    }
}

TEST_F(IdentificacionesCentral, ConElServidorCaidoNoSeEscribeNada)
{
    // The server is already down when the window opens, so the save is what meets the failure.
    caido();
    abre();
    nueva("X778", "101");
    EXPECT_TRUE(m_dialogos.mensajes().last().contains(
        "No es posible registrar al Usuario:\rJUAN PEREZ LOPEZ\ren la Base de Datos Central."));
    // The local row depends on the central registration, so a failure there leaves both sides
    // without the document.
    EXPECT_TRUE(documentos().isEmpty());
    EXPECT_FALSE(m_ventana->Cambio());
}
