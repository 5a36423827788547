// The whole program in the test process, driven as a user drives it.
#include "tests/harness/user.h"

#include "app/program_state.h"
#include "dialogs/dialog_templates.h"
#include "platform/frame/frame.h"
#include "platform/process/runtime.h"
#include "platform/surface/surface_view.h"
#include "platform/test_access.h"
#include "tests/harness/dialogs.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/surface.h"
#include "tests/harness/test_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace harness {

void as_user(const std::function<void()>& script) {
    run_on_program_thread(script);
}

namespace {

// Ends the process at the first failed check, once the result printer has shown it.
class EndAtTheFirstFailure : public testing::EmptyTestEventListener {
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (!result.failed())
            return;
        std::fprintf(stderr, "The driven program is left as the failure found it: the tests end "
                             "here.\n");
        std::fflush(nullptr);
        std::_Exit(1);
    }
};

} // namespace

void start_program(int size_button_id) {
    static bool started = false;
    if (started)
        return;
    started = true;
    testing::UnitTest::GetInstance()->listeners().Append(new EndAtTheFirstFailure);
    open_program_frame();
    platform::start_program_thread(program_main);
    as_user([size_button_id] {
        QWidget* question = wait_for_modal();
        ASSERT_NE(question, nullptr) << "the video memory question did not appear";
        if (size_button_id != 0)
            click(question, size_button_id);
        click(question, next_button);
        ASSERT_TRUE(wait_until([] { return surface_pixel(0, 0) == qRgb(127, 127, 127); }))
            << "the grey surface did not appear";
    });
}

namespace {

// Triggers the action as a click does, from the event loop.
void click_item(QAction* action) {
    // The command runs from the event loop, as after a click, not inside this call: from a
    // timer, as a click comes from the window system. A zero timeout would post the command
    // as an event instead, and a command that runs a loop of its own ("Новый" waiting for the
    // renderer) from inside the delivery of posted events could never be given the events
    // posted just before it: the user's next looks at the window would wait for ever.
    QTimer::singleShot(1, action, [action] {
        if (action->isEnabled() && QApplication::activeModalWidget() == nullptr)
            action->trigger();
    });
}

QAction* view_item(int item) {
    const QList<QAction*> items = platform::view_menu()->actions();
    return item >= 1 && item <= items.size() ? items[item - 1] : nullptr;
}

} // namespace

void choose(int menu, int item) {
    on_window([=] {
        QAction* action = menu_item(menu, item);
        ASSERT_NE(action, nullptr);
        click_item(action);
    });
}

void press_in_frame(QKeyCombination key) {
    auto handled = std::make_shared<std::atomic<bool>>(false);
    on_window([=] {
        QMainWindow* frame = platform::frame();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        QTimer::singleShot(1, frame, [frame, key, handled] {
            QTest::keyClick(frame->windowHandle(), key.key(), key.keyboardModifiers());
            handled->store(true);
        });
    });
    ASSERT_TRUE(wait_until([&] {
        return handled->load() || QApplication::activeModalWidget() != nullptr ||
               QThread::currentThread()->loopLevel() > 0;
    })) << "the key was never handled";
}

void choose_view_item(int item) {
    on_window([=] {
        QAction* action = view_item(item);
        ASSERT_NE(action, nullptr);
        click_item(action);
    });
}

bool view_item_checked(int item) {
    return on_window([=] { return view_item(item)->isChecked(); });
}

void build_and_stop_at_once(QWidget* dialog) {
    on_window([=] {
        // The watch looks on every round of the window thread's events. Back at the outermost
        // level the command is over: the request it raised is stopped, and the watch ends there
        // in any case. A drawing that ended before the window thread came back, announced by a box
        // shown from a loop of its own, leaves nothing to stop: a watch that went on waiting for a
        // raised request would stop some later build instead.
        auto* watch = new QTimer;
        QObject::connect(watch, &QTimer::timeout, watch, [watch] {
            if (QThread::currentThread()->loopLevel() != 0)
                return;
            if (draw_request.load() == 1)
                menu_item(dragon_menu, stop_item)->trigger();
            watch->stop();
            watch->deleteLater();
        });
        watch->start(0);
    });
    click(dialog, build_button);
}

bool item_enabled(int menu, int item) {
    return on_window([=] { return menu_item(menu, item)->isEnabled(); });
}

QWidget* open_parameters_dialog(int folds, int edge) {
    on_window([=] {
        fold_count_shown = folds;
        edge_length_shown = edge;
    });
    choose(dragon_menu, new_item);
    QWidget* dialog = wait_for_modal();
    EXPECT_NE(dialog, nullptr) << "the parameters dialog did not open";
    return dialog;
}

bool build_dragon(const DragonChoices& choices) {
    QWidget* dialog = open_parameters_dialog(choices.folds, choices.edge);
    if (dialog == nullptr)
        return false;
    click(dialog, choices.colour_button);
    click(dialog, choices.turn_button);
    click(dialog, build_button);
    return true;
}

bool modal_open() {
    return on_window([] { return QApplication::activeModalWidget() != nullptr; });
}

QWidget* completion_box() {
    return on_window([] {
        return static_cast<QWidget*>(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
    });
}

void close_message_box(QWidget* box) {
    on_window([=] { QTest::keyClick(box, Qt::Key_Return); });
}

bool commands_done() {
    return wait_until([] {
        return QApplication::activeModalWidget() == nullptr &&
               QThread::currentThread()->loopLevel() == 0;
    });
}

std::unique_ptr<platform::SurfaceReadLock> hold_surface_once_drawn(QPoint pixel, QRgb colour) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        auto lock = std::make_unique<platform::SurfaceReadLock>();
        if (platform::copy_surface(*lock, QRect(pixel, QSize(1, 1))).pixel(0, 0) == colour)
            return lock;
        if (waited.hasExpired(20000)) {
            ADD_FAILURE() << "the drawing did not get to " << pixel.x() << ", " << pixel.y();
            return nullptr;
        }
    }
}

bool wait_until_idle(int timeout_milliseconds) {
    // One look on the window thread, so that all of it describes the same moment. A command that
    // waits, as "Новый" may for the renderer, runs events in a loop of its own: the loop level
    // tells that it is still under way.
    return wait_until(
        [] {
            return draw_request.load(std::memory_order_acquire) == 0 &&
                   renderer_busy.load(std::memory_order_acquire) == 0 &&
                   QApplication::activeModalWidget() == nullptr &&
                   QThread::currentThread()->loopLevel() == 0;
        },
        timeout_milliseconds);
}

} // namespace harness
