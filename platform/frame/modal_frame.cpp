// The frame of a modal window: a title bar and a border at most, asked of the window manager or
// drawn by the window itself, and no way to hide it while its owner waits.
#include "platform/frame/modal_frame.h"

#include <QEvent>
#include <QWidget>

namespace platform {

namespace {

// Undoes a minimise as soon as the window manager has made it: the window is shown again, and a
// window manager that minimised its owner with it (openbox minimises the whole family of windows)
// brings the owner back as it maps the window again.
class MinimiseUndo final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::WindowStateChange)
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isMinimized())
            return false;
        // Once the window manager's change has been taken in, not in the middle of it.
        QMetaObject::invokeMethod(
            window,
            [window] {
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                window->activateWindow();
            },
            Qt::QueuedConnection);
        return false;
    }
};

} // namespace

Qt::WindowFlags modal_window_flags(bool title_bar) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (title_bar)
        flags |= Qt::WindowTitleHint;
    return flags;
}

void keep_modal_window_in_reach(QWidget& window, OwnFrameParts parts) {
    window.installEventFilter(new MinimiseUndo(&window));
    give_own_frame(window, parts);
}

} // namespace platform
