// The frame: a main window with the program's menu bar, a status bar and an MDI area holding the
// drawing window, a scroll area over the surface that the mouse and the keys pan. Also the message
// box and the About text.
#include "platform/frame/frame.h"

#include "platform/dialog_services.h"
#include "platform/frame/frame_style.h"
#include "platform/frame/menus.h"
#include "platform/frame/own_frame.h"
#include "platform/qt_text.h"
#include "platform/surface/full_screen_view.h"
#include "platform/surface/surface_view.h"
#include "platform/test_access.h"
#include "platform/threads.h"
#include "platform/window_services.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QWheelEvent>

#include <cassert>
#include <optional>

namespace {

constexpr int about_text_capacity = 512;

class FrameWindow : public QMainWindow {
protected:
    // Closing the frame ends the program at once, even while the program thread draws.
    void closeEvent(QCloseEvent*) override { platform::exit_process(); }
};

// The drawing window stays for the life of the program: it cannot be closed, and offers no
// close, only maximised, restored or minimised. Minimised from its maximised state, it is
// restored maximised, as it went: the state it had before is its normal one.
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
    }

    bool maximised_before_minimised_ = false;
};

// The drawing window's view of the surface. Dragging with the left button moves the surface under
// the pointer; the wheel scrolls up and down, and with Shift held left and right; the arrow keys
// and Page Up and Page Down scroll as the scroll area has them. No click reaches the picture.
class DrawingScrollArea final : public QScrollArea {
protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            QScrollArea::mousePressEvent(event);
            return;
        }
        drag_start_ = event->globalPosition().toPoint();
        scroll_at_start_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        dragging_ = true;
        viewport()->setCursor(Qt::ClosedHandCursor);
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!dragging_) {
            QScrollArea::mouseMoveEvent(event);
            return;
        }
        const QPoint moved = event->globalPosition().toPoint() - drag_start_;
        horizontalScrollBar()->setValue(scroll_at_start_.x() - moved.x());
        verticalScrollBar()->setValue(scroll_at_start_.y() - moved.y());
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!dragging_ || event->button() != Qt::LeftButton) {
            QScrollArea::mouseReleaseEvent(event);
            return;
        }
        dragging_ = false;
        viewport()->unsetCursor();
        event->accept();
    }

    // Shift turns the wheel's turn into one of the horizontal bar's, by the same steps.
    void wheelEvent(QWheelEvent* event) override {
        const bool shifted = event->modifiers().testFlag(Qt::ShiftModifier);
        if (!shifted || event->angleDelta().y() == 0) {
            QScrollArea::wheelEvent(event);
            return;
        }
        QWheelEvent across(event->position(), event->globalPosition(),
                           QPoint(0, event->pixelDelta().y()), QPoint(0, event->angleDelta().y()),
                           event->buttons(), event->modifiers() & ~Qt::ShiftModifier,
                           event->phase(), event->inverted(), event->source(),
                           event->pointingDevice());
        QCoreApplication::sendEvent(horizontalScrollBar(), &across);
        event->setAccepted(across.isAccepted());
    }

private:
    bool dragging_ = false;
    QPoint drag_start_;
    QPoint scroll_at_start_;
};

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

// All of this belongs to the window thread.
struct FrameState {
    FrameWindow* frame = nullptr;
    QMdiArea* area = nullptr;
    DrawingSubWindow* drawing_window = nullptr;
    QScrollArea* scroll_area = nullptr;
    std::int32_t drawing_unit = 0;
    // Asked for before there was a window to apply it to.
    std::optional<WindowState> frame_state;
    std::optional<WindowState> drawing_state;
    bool status_bar_shown = true;
    QString about;
};

FrameState state;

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

// Maximised, the window fills what holds it: the state's position and size are accepted and unused.
void apply_state(QWidget& window, const WindowState& window_state) {
    if (window_state.kind == window_state_maximised) {
        window.showMaximized();
        return;
    }
    if (window_state.width > 0 && window_state.height > 0)
        window.setGeometry(window_state.x, window_state.y, window_state.width, window_state.height);
    window.showNormal();
}

// A title of blanks (or of nothing but zero characters) leaves the title as it is.
bool is_blank(text_view text) {
    for (char16_t c : text) {
        if (c != u' ' && c != u'\0')
            return false;
    }
    return true;
}

QString up_to_terminator(text_view text) {
    const std::size_t end = text.find(u'\0');
    return platform::shown_text(end == text_view::npos ? text : text.substr(0, end));
}

} // namespace

namespace platform {

void create_frame() {
    assert(on_window_thread() && "the frame lives on the window thread");
    if (state.frame != nullptr)
        return;
    platform::use_frame_style();
    state.frame = new FrameWindow;
    state.frame->setWindowTitle(QStringLiteral(u"Дракон Ксорта"));
    state.frame->resize(1024, 768);
    state.area = new QMdiArea;
    state.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    state.area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    state.frame->setCentralWidget(state.area);
    qApp->installEventFilter(new ModalAltEnterGuard(state.frame));
    build_menu_bar(*state.frame);
    state.frame->statusBar()->setVisible(state.status_bar_shown);
}

void show_frame() {
    assert(on_window_thread() && "the frame lives on the window thread");
    if (state.frame == nullptr)
        return;
    if (state.frame_state)
        apply_state(*state.frame, *state.frame_state);
    else
        state.frame->show();
    state.frame_state.reset();
}

QMainWindow* frame() {
    return state.frame;
}

QWidget* modal_owner() {
    if (QWidget* view = full_screen_view())
        return view;
    return state.frame;
}

// For tests (platform/test_access.h).
QWidget* drawing_window_widget() {
    return state.scroll_area;
}

QString about_text() {
    return state.about;
}

} // namespace platform

bool set_window_state(std::int32_t window, const WindowState& window_state) {
    bool applied = false;
    platform::call_on_window_thread([&] {
        if (window == frame_window) {
            if (state.frame != nullptr && state.frame->isVisible())
                apply_state(*state.frame, window_state);
            else
                state.frame_state = window_state;
            applied = true;
        } else if (state.drawing_window != nullptr && window == state.drawing_unit) {
            apply_state(*state.drawing_window, window_state);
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
        if (state.frame == nullptr)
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
        state.scroll_area = new DrawingScrollArea;
        state.scroll_area->setBackgroundRole(QPalette::Dark);
        state.scroll_area->setWidgetResizable(false);
        state.scroll_area->setWidget(platform::create_surface_widget());
        state.drawing_window = new DrawingSubWindow;
        state.drawing_window->setWidget(state.scroll_area);
        state.drawing_window->setWindowTitle(shown_title);
        state.drawing_window->setWindowIcon(child_icon());
        state.drawing_window->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint |
                                             Qt::WindowSystemMenuHint |
                                             Qt::WindowMinMaxButtonsHint);
        state.area->addSubWindow(state.drawing_window);
        if (state.drawing_state)
            apply_state(*state.drawing_window, *state.drawing_state);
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

bool set_about_text(text_view text) {
    QString about = up_to_terminator(text.substr(0, about_text_capacity));
    platform::call_on_window_thread([&] { state.about = about; });
    return true;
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
        state.area->setActiveSubWindow(state.drawing_window);
        activated = true;
    });
    return activated;
}

// Returns 1, the OK button, once the user has closed the box. The kind is accepted and unused:
// every box has the one OK button and no icon.
std::int32_t message_box(text_view text, text_view caption, std::int32_t /*kind*/) {
    const QString shown = up_to_terminator(text);
    const QString shown_caption = up_to_terminator(caption);
    platform::call_on_window_thread([&] {
        QMessageBox box(platform::modal_owner());
        box.setIcon(QMessageBox::NoIcon);
        box.setTextFormat(Qt::PlainText);
        box.setText(shown);
        box.setWindowTitle(shown_caption);
        box.setStandardButtons(QMessageBox::Ok);
        // No icon anywhere: some styles would decorate the button.
        box.button(QMessageBox::Ok)->setIcon(QIcon());
        box.setWindowModality(Qt::ApplicationModal);
        platform::give_own_frame(box);
        box.exec();
    });
    return 1;
}

bool click_standard_command(std::int32_t command) {
    if (command != standard_command_status_bar)
        return false;
    platform::call_on_window_thread([] {
        state.status_bar_shown = !state.status_bar_shown;
        if (state.frame != nullptr)
            state.frame->statusBar()->setVisible(state.status_bar_shown);
    });
    return true;
}
