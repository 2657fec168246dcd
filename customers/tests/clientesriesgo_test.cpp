// The customer file's risk side offscreen: the black list from "Boletinar al Usuario..." (its
// guards, the name compared without case, the window closed after the addition) and the
// initial profile opened from the tab.

#include "clientesfixture.h"
#include "customers/clientes.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace clientestest;

namespace {

class ClientesRiesgo : public GrabaClienteTest
{
protected:
    QStringList tablasExtra() const override
    {
        return GrabaClienteTest::tablasExtra() +
               QStringList{"tDivisas", "tBoletin", "tPerfilCltes", "tDetenCont", "tSocios", "tEstrucCorp"};
    }
    bool &creadas() override { return s_propias; }
    static inline bool s_propias = false;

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

TEST_F(ClientesRiesgo, BoletinarAgregaUnaVezYCierraLaFicha)
{
    m_dm.ClaveEmpActual = "3";
    cliente("10000000", "PUBLICO", "EN", "GENERAL");
    cliente("10000001", "JUAN", "D'ANGELO", "LOPEZ");
    cliente("10000002", "juan", "d'angelo", "lopez");
    {
        auto v = abre("10000000");
        EXPECT_TRUE(v->btBoletinar->isEnabled());
        v->btBoletinar->click();
        EXPECT_EQ(m_dialogos.mensajes().value(m_dialogos.mensajes().size() - 1),
                  "No es posible agregar al Usuario:\rPUBLICO EN GENERAL");
    }
    {
        auto v = abre("10000001");
        // Unsaved changes come first.
        v->edTel->setFocus();
        QTest::keyClicks(v->edTel, "1");
        v->btBoletinar->click();
        EXPECT_EQ(m_dialogos.mensajes().value(m_dialogos.mensajes().size() - 1),
                  "Debe grabar los datos antes de agregar\ral Usuario a la Lista de Boletinados.");
    }
    {
        auto v = abre("10000001");
        m_dialogos.esperaTexto(std::nullopt, "Indique el Motivo por el que se agrega: ");
        v->btBoletinar->click();
        m_dialogos.verifica();
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tBoletin").toInt(), 0) << "a cancelled reason adds nothing";
        m_dialogos.esperaTexto(QString("FRAUDE"), "a la Lista de Personas Bloqueadas.");
        v->btBoletinar->click();
        m_dialogos.verifica();
        EXPECT_EQ(m_dialogos.mensajes().value(m_dialogos.mensajes().size() - 1),
                  "El Usuario: JUAN D'ANGELO LOPEZ\rfue agregado a la Base de Datos\rde Personas Boletinadas.");
        EXPECT_FALSE(v->isVisible());
        EXPECT_EQ(filas("SELECT NoBoletin, Nombre, Motivo FROM tBoletin").value(0),
                  (QVariantList{1, "JUAN D'ANGELO LOPEZ", "FRAUDE"}));
    }
    {
        auto v = abre("10000002");
        v->btBoletinar->click();
        EXPECT_EQ(m_dialogos.mensajes().value(m_dialogos.mensajes().size() - 1),
                  "El Usuario: juan d'angelo lopez\rya se encuentra en la Base de "
                  "Datos\rde Personas Boletinadas.");
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tBoletin").toInt(), 1);
    }
}
