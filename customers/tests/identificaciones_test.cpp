// The identifications window: a document unique among the company's customers, its expiry, and
// the rows that cannot be deleted.

#include "customers/datoscltevalida.h"
#include "customers/identificaciones.h"
#include "subregistrosfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace subregtest;

namespace {

class Identificaciones : public Subregistros
{
protected:
    void SetUp() override
    {
        Subregistros::SetUp();
        cliente("10000001", "JUAN");
        cliente("10000002", "ANA", "RUIZ", "DIAZ");
        m_db.exec("INSERT INTO tTiposId (ClaveId, TipoId) VALUES ('101', 'CREDENCIAL PARA VOTAR'), "
                  "('102', 'PASAPORTE')");
        m_db.exec("INSERT INTO tIdentificaciones (NumEmp, ClaveCliente, Ident, ClaveId, Principal, Eliminado) "
                  "VALUES (1, '10000002', 'X123', '101', 1, 0)");
    }
    void TearDown() override
    {
        DatosClteValida::PonHoy(QDate());
        Subregistros::TearDown();
    }

    void abre()
    {
        m_ventana = std::make_unique<TfrmIdentificaciones>();
        m_ventana->Prepara("", "10000001", 0, "JUAN PEREZ LOPEZ");
    }
    void nueva(const QString &ident, const QString &tipo, const QString &fecha = {})
    {
        m_ventana->btNueva->click();
        m_ventana->edIdent->setText(ident);
        ASSERT_TRUE(m_ventana->EligeTipo(tipo));
        m_ventana->edFecha->setText(fecha);
        m_ventana->btActualiza->click();
    }
    QList<QVariantList> documentos()
    {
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
    EXPECT_EQ(m_dialogos.mensajes(),
              QStringList{"La IDENTIFICACION: \rCREDENCIAL PARA VOTAR: X123\rya se encuentra registrada"});
    EXPECT_TRUE(documentos().isEmpty());
    EXPECT_TRUE(m_ventana->EnNuevo()) << "the mode stays for the operator to mend the number";

    // The same number with another type is another document; a blank date is none.
    m_ventana->btActualiza->click();
    ASSERT_TRUE(m_ventana->EligeTipo("102"));
    m_ventana->btActualiza->click();
    const QList<QVariantList> d = documentos();
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d[0][0].toString(), "X123");
    EXPECT_EQ(d[0][1].toString(), "102");
    EXPECT_TRUE(d[0][2].isNull());
    EXPECT_EQ(m_ventana->grid->model()->index(0, 2).data().toString(), "");
    EXPECT_EQ(valor("SELECT Ident FROM tCliente WHERE ClaveCliente = '10000001'").toString(), "X123");
    EXPECT_EQ(m_correo.enviados.last().cuerpo[4], "Identificación Nuevo: PASAPORTE X123");

    // The only one cannot be deleted.
    m_ventana->btBorrar->click();
    EXPECT_TRUE(m_dialogos.mensajes().last().startsWith(
        "La IDENTIFICACION: \rPASAPORTE: X123\rno puede ser eliminada por que debe existir una"));
    EXPECT_EQ(documentos().size(), 1);
}

TEST_F(Identificaciones, LaVigenciaSeRevisaAlDejarLaFecha)
{
    DatosClteValida::PonHoy(QDate(2024, 3, 5));
    abre();
    m_ventana->show();
    m_ventana->btNueva->click();
    struct Caso
    {
        const char *fecha;
        QString aviso;
    };
    const Caso casos[] = {
        {"05/03/2024", {}},
        {"04/03/2024", "La Identificación se encuentra vencida.\r\rSolicite una Identificación Vigente"},
        {"31/02/2024", "Debe escribir una Fecha correcta."},
        {"", {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.fecha);
        const auto antes = m_dialogos.mensajes().size();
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
    EXPECT_EQ(m_ventana->Registro().FecVencId, QDate(2024, 3, 5));
    EXPECT_EQ(m_ventana->grid->model()->index(0, 2).data().toString(), "05/03/2024");
}
