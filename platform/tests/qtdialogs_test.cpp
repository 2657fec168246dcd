/*
 * Drives modal dialogs from inside their own blocking calls. A test first arms alAparecer with a
 * lambda and then calls a method of dialogos_; while that call waits, the timer finds the dialog
 * and the lambda inspects it and clicks or types, which lets the call return a value to check. The
 * arming has to come first, because nothing after the call runs until the dialog is gone. The
 * fixture replaces the program title, which is shared static state, and restores it afterwards.
 */
#include "platform/qtdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `accion` on the modal dialog as soon as it is shown; a dialog still open after that is
// closed with a failure, so a broken test cannot hang.
void alAparecer(std::function<void(QWidget *)> accion)
{
    // Allocated on the heap because alAparecer returns before the dialog exists. It frees itself
    // at the first dialog found, so one call serves one dialog.
    auto *reloj = new QTimer;
    reloj->setInterval(10);
    QObject::connect(reloj, &QTimer::timeout, [reloj, accion] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        // Stopped before the action, since events processed while the action runs could otherwise
        // fire it a second time.
        reloj->stop();
        reloj->deleteLater();
        // Becomes null if the dialog is destroyed, so the check two seconds later does not touch a
        // dead object.
        QPointer<QWidget> dialogo(w);
        accion(w);
        QTimer::singleShot(2000, [dialogo] {
            if (dialogo && dialogo->isVisible()) {
                ADD_FAILURE() << "El diálogo siguió abierto";
                dialogo->close();
            }
        });
    });
    reloj->start();
}

// Compares the whole text, mnemonic included: "&Sí" is not found as "Sí". A missing button is
// recorded as a failure and gives null, which callers test before clicking.
QPushButton *boton(QWidget *w, const QString &texto)
{
    for (QPushButton *b : w->findChildren<QPushButton *>()) {
        if (b->text() == texto)
            return b;
    }
    ADD_FAILURE() << "No hay botón " << texto.toStdString();
    return nullptr;
}

class QtDialogsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        antes_ = DialogService::tituloPrograma();
        DialogService::setTituloPrograma(QStringLiteral("Tavrin Prueba"));
    }
    void TearDown() override { DialogService::setTituloPrograma(antes_); }
    QtDialogs dialogos_;
    QString antes_;
};

TEST_F(QtDialogsTest, MensajeConTituloDelProgramaYSaltosDeLinea)
{
    QString titulo, texto;
    QMessageBox::Icon icono = QMessageBox::NoIcon;
    alAparecer([&](QWidget *w) {
        auto *caja = qobject_cast<QMessageBox *>(w);
        ASSERT_TRUE(caja);
        titulo = caja->windowTitle();
        texto = caja->text();
        icono = caja->icon();
        if (QPushButton *b = boton(w, QStringLiteral("Aceptar")))
            b->click();
    });
    // A lone \r and a \r\n pair each become one \n, so the three words end up on three lines with
    // no blank one between.
    dialogos_.mensaje(QStringLiteral("Primera\rSegunda\r\nTercera"), TipoMensaje::Advertencia);
    EXPECT_EQ(titulo, QStringLiteral("Tavrin Prueba"));
    EXPECT_EQ(texto, QStringLiteral("Primera\nSegunda\nTercera"));
    EXPECT_EQ(icono, QMessageBox::Warning);
}

TEST_F(QtDialogsTest, ConfirmaYPregunta)
{
    alAparecer([](QWidget *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Tavrin Prueba"));
        if (QPushButton *b = boton(w, QStringLiteral("&Sí")))
            b->click();
    });
    EXPECT_TRUE(dialogos_.confirma(QStringLiteral("¿Desea continuar?")));

    // Escape has to count as a refusal.
    alAparecer([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_FALSE(dialogos_.confirma(QStringLiteral("¿Desea continuar?")));

    alAparecer([](QWidget *w) {
        if (QPushButton *b = boton(w, QStringLiteral("Reimprimir")))
            b->click();
    });
    // The answer is the zero-based position in the list: "Reimprimir" is the second, so 1.
    EXPECT_EQ(dialogos_.pregunta(QStringLiteral("¿Qué hago?"),
                                 {QStringLiteral("Imprimir"), QStringLiteral("Reimprimir"), QStringLiteral("Salir")}),
              1);
}

TEST_F(QtDialogsTest, PideTextoOcultoYCancelado)
{
    QLineEdit::EchoMode modo = QLineEdit::Normal;
    alAparecer([&](QWidget *w) {
        auto *dialogo = qobject_cast<QInputDialog *>(w);
        ASSERT_TRUE(dialogo);
        EXPECT_EQ(dialogo->windowTitle(), QStringLiteral("Acceso"));
        EXPECT_EQ(dialogo->labelText(), QStringLiteral("Contraseña:"));
        modo = dialogo->textEchoMode();
        auto *edicion = dialogo->findChild<QLineEdit *>();
        ASSERT_TRUE(edicion);
        // The box starts with "x"; selecting it makes the typed text replace it instead of joining
        // it.
        edicion->selectAll();
        QTest::keyClicks(edicion, QStringLiteral("s3cr3t"));
        if (QPushButton *b = boton(w, QStringLiteral("Aceptar")))
            b->click();
    });
    EXPECT_EQ(dialogos_.pideTexto(QStringLiteral("Acceso"), QStringLiteral("Contraseña:"), QStringLiteral("x"), true),
              QStringLiteral("s3cr3t"));
    EXPECT_EQ(modo, QLineEdit::Password);

    alAparecer([](QWidget *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Tavrin Prueba"));
        if (QPushButton *b = boton(w, QStringLiteral("Cancelar")))
            b->click();
    });
    // An empty title falls back to the program's. Cancelling gives nullopt, which differs from an
    // accepted empty text.
    EXPECT_EQ(dialogos_.pideTexto(QString(), QStringLiteral("Folio:")), std::nullopt);
}

TEST_F(QtDialogsTest, GuardaArchivoProponeElNombreYAgregaLaExtension)
{
    QTemporaryDir carpeta;
    alAparecer([](QWidget *w) {
        auto *dialogo = qobject_cast<QFileDialog *>(w);
        ASSERT_TRUE(dialogo);
        EXPECT_EQ(dialogo->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialogo->defaultSuffix(), QStringLiteral("txt"));
        dialogo->selectFile(QStringLiteral("Poliza"));
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialogo, "accept");
    });
    // Only the bare name "Poliza" was chosen: the folder comes from the proposed path and ".txt"
    // from the default suffix.
    EXPECT_EQ(dialogos_.guardaArchivo(QStringLiteral("Guardar como"), QStringLiteral("Texto (*.txt)|*.txt"),
                                      carpeta.filePath(QStringLiteral("PolDia.txt")), QStringLiteral(".txt")),
              carpeta.filePath(QStringLiteral("Poliza.txt")));
}

} // namespace
