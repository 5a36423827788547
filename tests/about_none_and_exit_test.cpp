// The About box and the text it shows, the command that does nothing, and Exit, which ends the
// process at once with status 0, also while the program thread draws.
#include "platform/surface/full_screen_view.h"
#include "platform/window_services.h"
#include "tests/harness/drawing.h"
#include "tests/harness/files.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/picture_commands.h"
#include "tests/harness/surface.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <string>
#include <thread>

namespace {

using namespace harness;

using StandardCommandsTest = ProgramFrameTest;

// Each case goes in through set_about_text and is read back from the box that command_about opens.
// A carriage return in the given text must come out as a line feed, so the first case splits into
// three lines; the second shows that trailing blanks are dropped.
TEST_F(StandardCommandsTest, AboutBoxShowsTheAboutTextLineByLine) {
    struct AboutCase {
        text_view about;
        QStringList lines;
    };
    const AboutCase cases[] = {
        {u"Дракон Ксорта версия 2.1\rСкладывание полоски бумаги\r(c) авторы",
         {QStringLiteral("Дракон Ксорта версия 2.1"), QStringLiteral("Складывание полоски бумаги"),
          QStringLiteral("(c) авторы")}},
        {u"Одна строка   ", {QStringLiteral("Одна строка")}},
    };
    for (const AboutCase& about_case : cases) {
        ASSERT_TRUE(set_about_text(about_case.about));
        const Boxes boxes = boxes_shown_by([] { command_about(0); });
        // Stops the test here when there is no box, since the checks below index the first one.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].class_name, QStringLiteral("QMessageBox"));
        EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
        EXPECT_EQ(boxes[0].title, QStringLiteral("О программе"));
        EXPECT_EQ(boxes[0].text.split(QLatin1Char('\n')), about_case.lines);
    }
}

// Hidden top-level widgets are left out, so the list changes only when a window appears or goes
// away.
QWidgetList visible_windows() {
    QWidgetList visible;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            visible.append(window);
    }
    return visible;
}

TEST_F(StandardCommandsTest, NoneCommandDoesNothing) {
    give_surface(641, 481);
    // With a pattern on the surface, a command that cleared it or drew on it would show up when
    // the copies are compared.
    draw_test_pattern(641, 481);
    const QImage before = surface_copy();
    const QWidgetList windows_before = visible_windows();
    EXPECT_EQ(boxes_shown_by([] { command_none(0); }), Boxes{});
    EXPECT_EQ(visible_windows(), windows_before);
    EXPECT_EQ(platform::full_screen_view(), nullptr);
    EXPECT_EQ(surface_copy(), before);
}

// ---------------------------------------------------------------------------------------------
// Exit: the process ends at once with status 0, also while the program thread draws.

using StandardCommandsDeathTest = StandardCommandsTest;

TEST_F(StandardCommandsDeathTest, ExitEndsTheProcessAtOnceWithStatusZero) {
    // The threadsafe style runs the test anew in a fresh child process rather than only forking
    // this one, which may already have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(command_exit(0), testing::ExitedWithCode(0), "");
    // The drawing thread never returns, so it is detached rather than joined. Its references to
    // this block's locals hold because the process ends before the block does.
    EXPECT_EXIT(
        {
            give_surface(641, 481);
            std::atomic<bool> drawing{false};
            std::thread program([&] {
                // i runs from 0 to 479 and starts again, so the lines go from (0, 0)-(640, 480) to
                // (0, 479)-(640, 1), all within the 641 by 481 surface.
                for (int i = 0;; i = (i + 1) % 480) {
                    move_pen_to(0, i);
                    line_to(640, 480 - i);
                    // Raised after a whole line, so the exit comes once drawing is under way, when
                    // this thread may still have the surface taken.
                    drawing.store(true, std::memory_order_release);
                }
            });
            program.detach();
            while (!drawing.load(std::memory_order_acquire))
                std::this_thread::yield();
            command_exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
