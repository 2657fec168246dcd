#include "platform/teclado.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace teclado {

namespace {

class Habitos : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            seleccionaAlEntrar(obj, static_cast<QFocusEvent *>(event)->reason());
        else if (event->type() == QEvent::KeyPress)
            return enterEnBoton(obj, static_cast<QKeyEvent *>(event));
        return false;
    }

private:
    // A click places the cursor where it lands; returning to a window or from a menu keeps the
    // selection the edit had. Every other way in selects it all, the window's first focus
    // too. The edit's own handler leaves a selection made before it alone.
    static void seleccionaAlEntrar(QObject *obj, Qt::FocusReason razon)
    {
        if (razon == Qt::MouseFocusReason || razon == Qt::PopupFocusReason || !obj->isWidgetType())
            return;
        if (razon == Qt::ActiveWindowFocusReason) {
            QWidget *ventana = static_cast<QWidget *>(obj)->window();
            const bool vuelve = ventana->property(kYaEntrada).toBool();
            ventana->setProperty(kYaEntrada, true);
            if (vuelve)
                return;
        }
        auto *edit = qobject_cast<QLineEdit *>(obj);
        // An editable combo hands its focus to its edit without this filter seeing it.
        if (auto *combo = qobject_cast<QComboBox *>(obj))
            edit = combo->lineEdit();
        if (edit)
            edit->selectAll();
    }

    static constexpr const char *kYaEntrada = "tavrinVentanaYaEntrada";

    // A key the focused widget ignores travels to its parent; seen there, the button and every
    // handler of its own let it pass.
    static bool enterEnBoton(QObject *obj, const QKeyEvent *tecla)
    {
        if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
            return false;
        if ((tecla->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *boton = qobject_cast<QPushButton *>(QApplication::focusWidget());
        if (!boton || !obj->isWidgetType() || boton->parentWidget() != obj)
            return false;
        if (!boton->isEnabled() || !boton->isVisible())
            return false;
        boton->click();
        return true;
    }
};

} // namespace

void instala(QCoreApplication *app)
{
    if (!app || app->findChild<QObject *>(QStringLiteral("habitosDeTeclado"), Qt::FindDirectChildrenOnly))
        return;
    auto *habitos = new Habitos(app);
    habitos->setObjectName(QStringLiteral("habitosDeTeclado"));
    app->installEventFilter(habitos);
}

} // namespace teclado
