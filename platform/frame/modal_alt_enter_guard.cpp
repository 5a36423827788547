// Alt+Enter kept from everything while a modal window is open: an event filter over the whole
// application.
#include "platform/frame/modal_alt_enter_guard.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// While a modal window is open, Alt+Enter does nothing at all. It is the frame's full-screen key,
// which must not act behind the window, and the window's buttons would take it for Enter.
class ModalAltEnterGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool alt_enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                               key->modifiers().testFlag(Qt::AltModifier);
        if (!alt_enter || QApplication::activeModalWidget() == nullptr)
            return false;
        // An accepted override keeps every shortcut from the key; the press itself goes nowhere.
        event->accept();
        return true;
    }
};

} // namespace

namespace platform {

void install_modal_alt_enter_guard(QObject& owner) {
    qApp->installEventFilter(new ModalAltEnterGuard(&owner));
}

} // namespace platform
