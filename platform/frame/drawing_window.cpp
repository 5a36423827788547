// The drawing window: the MDI child in the frame that shows the surface through its panning scroll
// area for the life of the program, with the calls that open it, size its surface, title it, make
// it the drawing target and set its state or the frame's.
#include "platform/dialog_services.h"
#include "platform/frame/drawing_reading.h"
#include "platform/frame/drawing_scroll_area.h"
#include "platform/frame/frame.h"
#include "platform/frame/frame_style.h"
#include "platform/qt_text.h"
#include "platform/surface/surface_view.h"
#include "platform/test_access.h"
#include "platform/threads.h"
#include "platform/window_services.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QIcon>
#include <QImageReader>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace {

// The drawing window stays for the life of the program: it cannot be closed, and offers no
// close, only maximised, restored or minimised. Minimised from its maximised state, it is
// restored maximised, as it went: the state it had before is its normal one. Restored from
// maximised, it takes the size that shows the whole surface, or as much of it as the frame has
// room for: the window opens maximised and has no normal size of its own to go back to.
class DrawingSubWindow : public QMdiSubWindow {
public:
    DrawingSubWindow() {
        platform::offer_no_close(*this);
        connect(this, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates old_state, Qt::WindowStates new_state) {
                    follow_state(old_state, new_state);
                });
    }

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

private:
    void follow_state(Qt::WindowStates old_state, Qt::WindowStates new_state) {
        const Qt::WindowStates sizes = Qt::WindowMinimized | Qt::WindowMaximized;
        if ((new_state & Qt::WindowMinimized) && !(old_state & Qt::WindowMinimized))
            maximised_before_minimised_ = (old_state & Qt::WindowMaximized) != 0;
        // Restored from minimised to normal; maximised once the window is done with the restore.
        if ((old_state & Qt::WindowMinimized) && !(new_state & sizes) &&
            maximised_before_minimised_) {
            maximised_before_minimised_ = false;
            QMetaObject::invokeMethod(this, &QWidget::showMaximized, Qt::QueuedConnection);
        }
        // Restored from maximised; sized once the window is done with the restore.
        if ((old_state & Qt::WindowMaximized) && !(new_state & sizes))
            QMetaObject::invokeMethod(
                this, [this] { show_the_surface(); }, Qt::QueuedConnection);
    }

    // The window's size for the surface in its scroll area, with its own frame and the area's
    // around it, as far as the frame's MDI area has room: where the room cuts the surface across,
    // its scroll bar comes below, and beside it where the room cuts it down. The window moves
    // left and up only as far as that size needs.
    void show_the_surface() {
        auto* view = qobject_cast<QScrollArea*>(widget());
        if (view == nullptr || view->widget() == nullptr || mdiArea() == nullptr ||
            windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
            return;
        const int view_frame = 2 * view->frameWidth();
        QSize wanted =
            view->widget()->size() + QSize(view_frame, view_frame) + (size() - view->size());
        // The MDI area without scroll bars of its own, which a window inside it needs none of.
        const QRect room(QPoint(0, 0), mdiArea()->contentsRect().size());
        if (wanted.width() > room.width())
            wanted.rheight() += view->horizontalScrollBar()->sizeHint().height();
        if (wanted.height() > room.height())
            wanted.rwidth() += view->verticalScrollBar()->sizeHint().width();
        const QSize shown = wanted.boundedTo(room.size());
        const QPoint at(std::max(room.left(), std::min(x(), room.right() + 1 - shown.width())),
                        std::max(room.top(), std::min(y(), room.bottom() + 1 - shown.height())));
        setGeometry(QRect(at, shown));
    }

    bool maximised_before_minimised_ = false;
};

// All of this belongs to the window thread.
struct DrawingWindowState {
    DrawingSubWindow* drawing_window = nullptr;
    QScrollArea* scroll_area = nullptr;
    std::int32_t drawing_unit = 0;
    // Asked for before there was a window to apply it to.
    std::optional<WindowState> drawing_state;
};

DrawingWindowState state;

QIcon child_icon() {
    QIcon icon;
    for (const BinaryResource& resource : program_resources.icons) {
        if (without_trailing_blanks(resource.name) != u"CHILDICON")
            continue;
        QByteArray bytes(reinterpret_cast<const char*>(resource.bytes.data()),
                         static_cast<qsizetype>(resource.bytes.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "ico");
        for (int index = 0; index < reader.imageCount(); ++index) {
            reader.jumpToImage(index);
            const QImage image = reader.read();
            if (!image.isNull())
                icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

// A title of blanks (or of nothing but zero characters) leaves the title as it is.
bool is_blank(text_view text) {
    for (char16_t c : text) {
        if (c != u' ' && c != u'\0')
            return false;
    }
    return true;
}

} // namespace

namespace platform {

// For tests (platform/test_access.h).
QWidget* drawing_window_widget() {
    return state.scroll_area;
}

} // namespace platform

bool set_window_state(std::int32_t window, const WindowState& window_state) {
    bool applied = false;
    platform::call_on_window_thread([&] {
        if (window == frame_window) {
            platform::set_frame_state(window_state);
            applied = true;
        } else if (state.drawing_window != nullptr && window == state.drawing_unit) {
            platform::apply_window_state(*state.drawing_window, window_state);
            applied = true;
        } else if (state.drawing_window == nullptr) {
            state.drawing_state = window_state;
            applied = true;
        }
    });
    return applied;
}

// The file name ("user") is accepted and unused: the window shows the surface, not a file.
bool open_graphics_window(std::int32_t unit, text_view /*file_name*/, text_view title) {
    const QString shown_title = platform::shown_text(title);
    bool opened = false;
    platform::call_on_window_thread([&] {
        if (platform::frame() == nullptr)
            return;
        if (state.drawing_window != nullptr) {
            // One drawing window: opening it again only gives it its new title.
            if (unit != state.drawing_unit)
                return;
            state.drawing_window->setWindowTitle(shown_title);
            opened = true;
            return;
        }
        state.drawing_unit = unit;
        state.scroll_area = platform::create_drawing_scroll_area();
        state.scroll_area->setBackgroundRole(QPalette::Dark);
        state.scroll_area->setWidgetResizable(false);
        state.scroll_area->setWidget(platform::create_surface_widget());
        platform::keep_picture_described(*state.scroll_area);
        state.drawing_window = new DrawingSubWindow;
        state.drawing_window->setWidget(state.scroll_area);
        state.drawing_window->setWindowTitle(shown_title);
        state.drawing_window->setWindowIcon(child_icon());
        state.drawing_window->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint |
                                             Qt::WindowSystemMenuHint |
                                             Qt::WindowMinMaxButtonsHint);
        platform::mdi_area()->addSubWindow(state.drawing_window);
        if (state.drawing_state)
            platform::apply_window_state(*state.drawing_window, *state.drawing_state);
        else
            state.drawing_window->show();
        state.drawing_state.reset();
        opened = true;
    });
    return opened;
}

// The text columns, rows and colours and the font size are accepted and unused: the window shows no
// text, and its surface has the colours of its pixels.
bool configure_window(const WindowConfiguration& configuration) {
    bool configured = false;
    platform::call_on_window_thread([&] {
        if (state.drawing_window == nullptr)
            return;
        configured =
            platform::resize_surface(configuration.width_pixels, configuration.height_pixels);
        if (!is_blank(configuration.title))
            state.drawing_window->setWindowTitle(platform::shown_text(configuration.title));
    });
    return configured;
}

// Accepted, and without effect: each dialog brings its font in its template.
bool init_fonts() {
    return true;
}

bool activate_window(std::int32_t unit) {
    bool activated = false;
    platform::call_on_window_thread([&] {
        if (state.drawing_window == nullptr || unit != state.drawing_unit)
            return;
        platform::mdi_area()->setActiveSubWindow(state.drawing_window);
        activated = true;
    });
    return activated;
}
