// The modal run of a dialog: a button without a callback ends it with its id and reads the
// controls back, one with a callback leaves the end to it, nothing is called back after the exit,
// the run returns only after the closing callback, and a run asked for from another thread calls
// back on the window thread.
#include "platform/dialog_services.h"
#include "tests/harness/dialog_test.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace harness;

using DialogRun = DialogTest;

TEST_F(DialogRun, ButtonWithoutCallbackEndsWithItsIdAndReadsBack) {
    QPointer<QWidget> shown;
    const std::int32_t result = run([&](QWidget* window) {
        shown = window;
        // Values that only the widgets know, as if the user had left them so.
        control<QRadioButton>(window, 22)->setChecked(true);
        control<QScrollBar>(window, 50)->setValue(64);
        QPushButton* go = control<QPushButton>(window, 10);
        ASSERT_NE(go, nullptr);
        QTest::mouseClick(go, Qt::LeftButton);
    });
    EXPECT_EQ(result, 10);
    EXPECT_EQ(dialog.return_value, 10);
    EXPECT_EQ(dialog.window, nullptr);
    EXPECT_EQ(radio_states(dialog, {21, 22, 23}), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(record_of(dialog, 50)->position, 64);
    EXPECT_TRUE(wait_until([&] { return shown.isNull(); })) << "the closed dialog is deleted";
}

TEST_F(DialogRun, ButtonWithCallbackLeavesTheEndToIt) {
    dialog_set_callback(dialog, 11, record_call);
    dialog_set_return(dialog, 5);
    const std::int32_t result = run([&](QWidget* window) {
        QTest::mouseClick(control<QPushButton>(window, 11), Qt::LeftButton);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].id, 11);
        EXPECT_EQ(calls[0].kind, callback_clicked);
        EXPECT_TRUE(window->isVisible()) << "the callback did not close it";
        exit_in_callback = true;
        QTest::mouseClick(control<QPushButton>(window, 11), Qt::LeftButton);
        EXPECT_EQ(dialog.window, nullptr);
        EXPECT_EQ(dialog.control_count, 0) << "released inside the callback";
    });
    EXPECT_EQ(result, 5) << "the return value set by the program";
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(DialogRun, NoCallbackAfterExit) {
    for (int id : {21, 22, 50})
        dialog_set_callback(dialog, id, record_call);
    run([&](QWidget* window) {
        QPointer<QAbstractButton> other = control<QAbstractButton>(window, 22);
        QPointer<QScrollBar> bar = control<QScrollBar>(window, 50);
        exit_in_callback = true;
        QAbstractButton* first = control<QAbstractButton>(window, 21);
        QTest::mouseClick(first, Qt::LeftButton, {}, radio_indicator(first));
        ASSERT_EQ(calls.size(), 1u);
        ASSERT_FALSE(other.isNull()) << "not deleted yet";
        // The widgets still exist until the event loop deletes them; they reach nobody.
        other->click();
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    });
    EXPECT_EQ(calls.size(), 1u);
}

// A callback that ends the dialog and then goes on, as the program's button callbacks do.
bool callback_finished = false;

void exit_then_finish(DialogRecord& dialog, std::int32_t, std::int32_t) {
    callback_finished = false;
    dialog_set_return(dialog, 42);
    dialog_exit(dialog);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    dialog_release(dialog);
    callback_finished = true;
}

TEST_F(DialogRun, RunReturnsOnlyAfterTheClosingCallback) {
    for (bool from_program_thread : {false, true}) {
        ASSERT_TRUE(dialog_init(layout_template_id, dialog));
        dialog_set_callback(dialog, 11, exit_then_finish);
        act_on_next_modal(
            [](QWidget* window) {
                QTest::mouseClick(control<QPushButton>(window, 11), Qt::LeftButton);
            },
            exit_dialog(dialog));
        std::int32_t result = 0;
        bool finished_at_return = false;
        const auto run_modal = [&] {
            result = dialog_run_modal(dialog);
            finished_at_return = callback_finished;
        };
        if (from_program_thread)
            run_on_program_thread(run_modal);
        else
            run_modal();
        EXPECT_EQ(result, 42) << from_program_thread;
        EXPECT_TRUE(finished_at_return) << from_program_thread;
        EXPECT_EQ(dialog.control_count, 0);
    }
}

TEST_F(DialogRun, RunFromAnotherThreadCallsBackOnTheWindowThread) {
    dialog_set_callback(dialog, 21, record_call);
    act_on_next_modal(
        [](QWidget* window) {
            click(window, 21);
            QTest::mouseClick(control<QPushButton>(window, 10), Qt::LeftButton);
        },
        exit_dialog(dialog));
    std::int32_t result = 0;
    std::thread::id runner;
    run_on_program_thread([&] {
        runner = std::this_thread::get_id();
        result = dialog_run_modal(dialog);
    });
    EXPECT_NE(runner, std::this_thread::get_id());
    EXPECT_EQ(result, 10);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].on_window_thread);
    EXPECT_EQ(radio_states(dialog, {21, 22, 23}), (std::vector<int>{1, 0, 0}));
}

} // namespace
