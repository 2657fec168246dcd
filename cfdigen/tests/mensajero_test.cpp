// The messenger's blinking of a label for a missing entry, seen at each of its pauses, and the
// question window's buttons and answers.

#include "cfdigen/mensajero.h"
#include "cfdigen/ventanamsj.h"
#include "common/testing/scripteddialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Records the label's colour at each pause instead of waiting.
class UtileriasPrueba : public TUtilerias
{
public:
    // Returns at once, so the tests don't wait for real time. The colour is taken during the
    // pause, when the user would see it.
    void HazPausa(unsigned int nMilisegundos) override
    {
        pausas << nMilisegundos;
        if (etiqueta)
            colores << etiqueta->palette().color(QPalette::WindowText);
    }

    // May stay null, and then only the lengths of the pauses are recorded.
    QLabel *etiqueta = nullptr;
    QList<unsigned int> pausas;
    QList<QColor> colores;
};

TEST(Mensajero, ParpadeoEmpiezaYTerminaEnElColorPropio)
{
    // Shared with the messenger, so the test can still read the record after the calls.
    auto utilerias = std::make_shared<UtileriasPrueba>();
    TMensajero mensajero(utilerias);
    QWidget ventana;
    auto *etiqueta = new QLabel(QStringLiteral("RFC"), &ventana);
    auto *campo = new QLineEdit(&ventana);
    QPalette paleta = etiqueta->palette();
    // A colour other than red, so that the label's return to its own colour can be told from the
    // alert.
    paleta.setColor(QPalette::WindowText, Qt::darkBlue);
    etiqueta->setPalette(paleta);
    ventana.show();
    utilerias->etiqueta = etiqueta;

    mensajero.CampoObligatorio(etiqueta, campo);
    // The wait runs the event loop for up to two seconds, so steps of the blinking that come after
    // the call returns are counted too.
    QTRY_COMPARE_WITH_TIMEOUT(utilerias->colores.size(), 9, 2000);

    EXPECT_EQ(utilerias->pausas, QList<unsigned int>(9, 300));
    // Even steps show the own colour and odd steps red: 0 blue, 1 red, up to 8 blue. That makes
    // four flashes, with the own colour first and last.
    for (int paso = 0; paso < 9; ++paso)
        EXPECT_EQ(utilerias->colores[paso], paso % 2 == 0 ? QColor(Qt::darkBlue) : QColor(Qt::red)) << paso;
    EXPECT_EQ(etiqueta->palette().color(QPalette::WindowText), QColor(Qt::darkBlue));
}

TEST(Mensajero, EtiquetaDeEstadoYColorDeAlerta)
{
    auto utilerias = std::make_shared<UtileriasPrueba>();
    TMensajero mensajero(utilerias);
    // Starts with a text and hidden, so that clearing and showing it are both seen as work of
    // setTxLabel.
    QLabel estado(QStringLiteral("anterior"));
    estado.hide();
    mensajero.setTxLabel(&estado);
    EXPECT_TRUE(estado.text().isEmpty());
    EXPECT_FALSE(estado.isHidden());
    EXPECT_EQ(estado.palette().color(QPalette::WindowText), QColor(Qt::red));
    // The change must reach the label already set, without another setTxLabel.
    mensajero.setBDefColorAlerta(false);
    EXPECT_EQ(estado.palette().color(QPalette::WindowText), QColor(Qt::gray));

    mensajero.MsjTxEspera(QStringLiteral("Grabando el Resultado"), true);
    mensajero.MsjTxEspera(QStringLiteral("Grabando el Resultado"), false);
    EXPECT_EQ(estado.text(), "Grabando el Resultado");
    // The flag chooses the pause: 1000 for true, 400 for false.
    EXPECT_EQ(utilerias->pausas, QList<unsigned int>({1000, 400}));
}

// Answers a question with a fixed button and keeps the box's title and buttons.
class PreguntaPrueba : public ScriptedDialogs
{
public:
    int pregunta(const QString &texto, const QStringList &botones) override
    {
        // The title is noted while the question is open, because it is put back afterwards.
        vistas << DialogService::tituloPrograma() + u'|' + texto + u'|' + botones.join(u',');
        return boton;
    }
    int boton = -1;
    QStringList vistas;
};

TEST(VentanaMsj, BotonesYRespuestas)
{
    struct Caso
    {
        unsigned tipo;
        int boton;
        int respuesta;
        const char *botones;
    };
    // With -1 no button was chosen, which must count as the last one: Cancelar for type 3, and No
    // for type 1, which has no Cancelar.
    const Caso casos[] = {
        {3, 0, TfrmVentanaMsj::kSi, "Sí,No,Cancelar"},
        {3, 1, TfrmVentanaMsj::kNo, "Sí,No,Cancelar"},
        {3, 2, TfrmVentanaMsj::kCancelar, "Sí,No,Cancelar"},
        {3, -1, TfrmVentanaMsj::kCancelar, "Sí,No,Cancelar"},
        {1, 0, TfrmVentanaMsj::kSi, "Sí,No"},
        {1, -1, TfrmVentanaMsj::kNo, "Sí,No"},
    };
    DialogService::setTituloPrograma(QStringLiteral("CFDITavrin"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::to_string(c.tipo) + " " + std::to_string(c.boton));
        PreguntaPrueba dialogos;
        ScopedDialogService servicio(dialogos);
        dialogos.boton = c.boton;
        EXPECT_EQ(TfrmVentanaMsj().Muestra(c.tipo, QStringLiteral("Título"), QStringLiteral("¿Continuar?"), nullptr),
                  c.respuesta);
        EXPECT_EQ(dialogos.vistas, QStringList{QStringLiteral("Título|¿Continuar?|") + QString::fromUtf8(c.botones)});
        // The title belongs to the whole program, so the question's own title must not outlast it.
        EXPECT_EQ(DialogService::tituloPrograma(), "CFDITavrin");
    }
}

} // namespace
