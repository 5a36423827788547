// The frame: a main window with the program's menu bar, a status bar and an MDI area that holds
// the drawing window; closing it, or "Выход", ends the program.
#include "platform/frame/frame.h"

#include "platform/frame/frame_style.h"
#include "platform/frame/keyboard_hand_back.h"
#include "platform/frame/menus.h"
#include "platform/frame/modal_alt_enter_guard.h"
#include "platform/surface/full_screen_view.h"
#include "platform/threads.h"
#include "platform/window_services.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>

#include <cassert>
#include <optional>

namespace {

class FrameWindow : public QMainWindow {
protected:
    // Closing the frame ends the program at once, even while the program thread draws.
    void closeEvent(QCloseEvent*) override { platform::exit_process(); }
};

// All of this belongs to the window thread.
struct FrameState {
    FrameWindow* frame = nullptr;
    QMdiArea* area = nullptr;
    // Asked for before there was a window to apply it to.
    std::optional<WindowState> frame_state;
    bool status_bar_shown = true;
};

FrameState state;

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
    install_modal_alt_enter_guard(*state.frame);
    install_keyboard_hand_back(*state.frame);
    build_menu_bar(*state.frame);
    state.frame->statusBar()->setVisible(state.status_bar_shown);
}

void show_frame() {
    assert(on_window_thread() && "the frame lives on the window thread");
    if (state.frame == nullptr)
        return;
    if (state.frame_state)
        apply_window_state(*state.frame, *state.frame_state);
    else
        state.frame->show();
    state.frame_state.reset();
}

QMainWindow* frame() {
    return state.frame;
}

QMdiArea* mdi_area() {
    return state.area;
}

QWidget* modal_owner() {
    if (QWidget* view = full_screen_view())
        return view;
    return state.frame;
}

// Maximised, the window fills what holds it: the state's position and size are accepted and unused.
void apply_window_state(QWidget& window, const WindowState& window_state) {
    if (window_state.kind == window_state_maximised) {
        window.showMaximized();
        return;
    }
    if (window_state.width > 0 && window_state.height > 0)
        window.setGeometry(window_state.x, window_state.y, window_state.width, window_state.height);
    window.showNormal();
}

void set_frame_state(const WindowState& window_state) {
    if (state.frame != nullptr && state.frame->isVisible())
        apply_window_state(*state.frame, window_state);
    else
        state.frame_state = window_state;
}

} // namespace platform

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

// The menu routine of "Выход", which ends the program as closing the frame does: the item's
// state is accepted and unused.
void command_exit(std::int32_t /*item_state*/) {
    platform::exit_process();
}
