// The hand-over between "Новый", "Остановить" and the renderer, stressed: a thousand random
// sequences of "Построить", "Остановить" and "Новый" at random moments, on the whole program.
// Every request gives at most one drawing, a request left alone gives exactly one, and nothing
// deadlocks. Under the thread sanitizer it also shows that the build and the renderer never touch
// the sequence at the same time.
#include "app/program_state.h"
#include "dialogs/dialog_templates.h"
#include "tests/harness/dialogs.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/user.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

using namespace harness;

enum class Move {
    let_it_finish, // "Построить", then wait for the box
    stop_at_once,  // "Остановить" right after "Построить"
    stop_later,    // "Остановить" after a random delay
    stop_and_new_again, // "Остановить", then "Новый" at once, while the renderer may still run
};

int sequence_count() {
    const char* count = std::getenv("DRAGON_STRESS_SEQUENCES");
    return count != nullptr ? std::atoi(count) : 1000;
}

// Whether the window thread is in no loop of a command's own: a choice made before was taken, or
// was dropped for a box in its way, and is no longer under way.
bool at_the_outermost_loop() {
    return on_window([] { return QThread::currentThread()->loopLevel() == 0; });
}

// Chooses "Новый" as a user would and waits for the parameters dialog: it closes the completion
// boxes that come first, counting them, and chooses again when the menu was not reachable. Not
// while "Новый" still waits for the renderer in a loop of its own: a second choice taken there
// would run the command inside the first.
QWidget* open_parameters_dialog(int& boxes) {
    QWidget* dialog = nullptr;
    QElapsedTimer timer;
    timer.start();
    for (int look = 0; timer.elapsed() < 20000; ++look) {
        QWidget* modal = wait_for_modal(0);
        if (QWidget* box = completion_box()) {
            close_message_box(box);
            ++boxes;
        } else if (modal != nullptr &&
                   on_window([&] { return has_control(modal, build_button); })) {
            dialog = modal;
            break;
        } else if (modal == nullptr && look % 20 == 0 && at_the_outermost_loop()) {
            choose(dragon_menu, new_item);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return dialog;
}

// Closes every completion box that shows up within the time, and counts them.
int close_boxes_for(int milliseconds) {
    int seen = 0;
    QElapsedTimer timer;
    timer.start();
    do {
        if (QWidget* box = completion_box()) {
            close_message_box(box);
            ++seen;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (timer.elapsed() < milliseconds);
    return seen;
}

// Closes the completion boxes that come until the program is idle: the request down, the renderer
// back in the idle loop, no modal window and no command under way. Returns how many it closed, or
// -1 if the program did not come back to idle.
int close_boxes_until_idle() {
    int seen = 0;
    QElapsedTimer timer;
    timer.start();
    while (!on_window([] {
        return draw_request.load() == 0 && renderer_busy.load() == 0 &&
               QApplication::activeModalWidget() == nullptr &&
               QThread::currentThread()->loopLevel() == 0;
    })) {
        if (timer.elapsed() > 20000)
            return -1;
        seen += close_boxes_for(1);
    }
    return seen;
}

class HandOver : public testing::Test {
protected:
    static void SetUpTestSuite() { start_program(size_512_kb_button); } // the smallest surface
};

TEST_F(HandOver, RandomSequencesGiveOneDrawingPerRequestAndNeverDeadlock) {
    as_user([] {
        std::mt19937 random(20261222);
        std::uniform_int_distribution<int> move_of(0, 9), folds_of(1, 16), edge_of(1, 2);
        std::uniform_int_distribution<int> delay_of(0, 350);
        int boxes = 0, requests_left_alone = 0;
        // After "Остановить" and "Новый" at once, the renderer may have finished just before the
        // stop, and its box may still be on the way: it can show up in the next sequence.
        bool late_box_possible = false;

        const int sequences = sequence_count();
        for (int sequence = 0; sequence < sequences; ++sequence) {
            const int roll = move_of(random);
            const Move move = roll < 2   ? Move::let_it_finish
                              : roll < 5 ? Move::stop_at_once
                              : roll < 7 ? Move::stop_later
                                         : Move::stop_and_new_again;
            const int folds = folds_of(random), edge = edge_of(random);
            SCOPED_TRACE(testing::Message() << "sequence " << sequence << ", move "
                                            << static_cast<int>(move) << ", " << folds << " folds");
            on_window([=] {
                fold_count_shown = folds;
                edge_length_shown = edge;
            });
            QWidget* dialog = open_parameters_dialog(boxes);
            ASSERT_NE(dialog, nullptr) << "the parameters dialog did not open (deadlock?)";
            if (move == Move::stop_at_once)
                build_and_stop_at_once(dialog);
            else
                click(dialog, build_button);

            switch (move) {
            case Move::let_it_finish: {
                ++requests_left_alone;
                int seen = 0;
                QElapsedTimer timer;
                timer.start();
                while ((seen == 0 || draw_request.load() != 0) && timer.elapsed() < 20000)
                    seen += close_boxes_for(1);
                ASSERT_GT(seen, 0) << "a request left alone was never announced";
                // Once idle with the request down, the renderer cannot draw it again.
                const int after = close_boxes_until_idle();
                ASSERT_GE(after, 0) << "the program did not come back to idle";
                seen += after;
                EXPECT_LE(seen, late_box_possible ? 2 : 1)
                    << "one request, " << seen << " drawings";
                boxes += seen;
                break;
            }
            case Move::stop_at_once:
                break;
            case Move::stop_later:
                std::this_thread::sleep_for(std::chrono::milliseconds(delay_of(random)));
                choose(dragon_menu, stop_item);
                break;
            case Move::stop_and_new_again:
                std::this_thread::sleep_for(std::chrono::milliseconds(delay_of(random) / 10));
                choose(dragon_menu, stop_item);
                late_box_possible = true;
                continue; // the next sequence's "Новый" follows at once
            }

            // Back to idle, closing what a drawing that ended before its stop announced.
            const int closed = close_boxes_until_idle();
            ASSERT_GE(closed, 0) << "the program did not come back to idle";
            boxes += closed;
            ASSERT_TRUE(item_enabled(dragon_menu, new_item));
            ASSERT_FALSE(item_enabled(dragon_menu, stop_item));
            late_box_possible = false;
        }
        EXPECT_GE(boxes, requests_left_alone);
        EXPECT_LE(boxes, sequences);
    });
}

} // namespace
