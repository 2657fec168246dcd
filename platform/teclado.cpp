#include "platform/teclado.h"

#include <QApplication>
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
    // selection the edit had. Every other way in selects it all. The edit's own handler leaves
    // a selection made before it alone.
    static void seleccionaAlEntrar(QObject *obj, Qt::FocusReason razon)
    {
        if (razon == Qt::MouseFocusReason || razon == Qt::ActiveWindowFocusReason || razon == Qt::PopupFocusReason)
            return;
        if (auto *edit = qobject_cast<QLineEdit *>(obj))
            edit->selectAll();
    }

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
