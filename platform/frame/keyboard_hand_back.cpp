// The keyboard handed back on Wayland: a window that closes first takes its picture off the
// screen, and only then gives up its place among the compositor's windows.
//
// Qt ends a window's place among the compositor's windows (its xdg_toplevel) while its surface
// still shows, and weston's desktop shell then fades the window out and keeps the keyboard on it
// until the fade is over, about a second: a key pressed meanwhile goes nowhere, and F10 or
// Alt+Enter right after "О программе" is lost. A surface that has shown nothing since its
// window's place ended is gone at once, and the compositor gives the keyboard to the window
// beneath as the surface goes. So the surface is cleared first, as Wayland clients hide a window.
#include "platform/frame/keyboard_hand_back.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

namespace platform {

namespace {

class KeyboardHandBack final : public QObject {
public:
    using QObject::QObject;

protected:
    // Each window of the program's own, once it shows; menus and tooltips are the compositor's
    // popups, which hand the keyboard back as they go.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        QWindow* window = widget->windowHandle();
        if (!widget->isWindow() || window == nullptr || window->type() == Qt::Popup ||
            window->type() == Qt::ToolTip)
            return false;
        connect(window, &QWindow::visibleChanged, this, &KeyboardHandBack::visibility_changed,
                Qt::UniqueConnection);
        return false;
    }

private:
    // Qt tells of a window that is being hidden before it hides it.
    void visibility_changed(bool visible) {
        if (visible)
            return;
        auto* window = qobject_cast<QWindow*>(sender());
        auto* surface =
            window == nullptr
                ? nullptr
                : static_cast<wl_surface*>(
                      QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface",
                                                                                          window));
        if (surface == nullptr)
            return;
        wl_surface_attach(surface, nullptr, 0, 0);
        wl_surface_commit(surface);
    }
};

} // namespace

void install_keyboard_hand_back(QObject& owner) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    qApp->installEventFilter(new KeyboardHandBack(&owner));
}

} // namespace platform
