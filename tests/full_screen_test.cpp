// The full-screen view: the surface stretched over the whole screen, each screen pixel the mean
// of the surface pixels it covers, following a drawing as it grows, and ended by a click or by
// Alt+Enter, which also opens it from the frame.
#include "platform/frame/frame.h"
#include "platform/surface/full_screen_view.h"
#include "platform/test_access.h"
#include "platform/window_services.h"
#include "tests/harness/drawing.h"
#include "tests/harness/files.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/picture_commands.h"
#include "tests/harness/surface.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <functional>
#include <ios>

namespace {

using namespace harness;

using FullScreen = ProgramFrameTest;

// Serves events until the view shows the colour at the point.
bool view_shows(QWidget* view, QPoint point, colour_value colour) {
    return wait_until(
        [&] {
            const QImage shown = shown_on_screen(view);
            return shown.valid(point) && shown.pixel(point) == value_pixel(colour);
        },
        3000);
}

QWidget* open_full_screen() {
    EXPECT_EQ(platform::full_screen_view(), nullptr);
    command_full_screen(0);
    QWidget* view = platform::full_screen_view();
    EXPECT_NE(view, nullptr);
    if (view != nullptr) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
    }
    return view;
}

bool full_screen_closed() {
    return wait_until([] { return platform::full_screen_view() == nullptr; }, 3000);
}

TEST_F(FullScreen, FullScreenStretchesTheSurfaceOverTheScreen) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QWidget* view = open_full_screen();
    ASSERT_NE(view, nullptr);
    const QRect screen = view->screen()->geometry();
    EXPECT_EQ(view->geometry(), screen);
    EXPECT_TRUE(view->isFullScreen());

    // Each quarter of the surface fills the same quarter of the screen, stretched both ways.
    const int w = screen.width();
    const int h = screen.height();
    EXPECT_TRUE(view_shows(view, {w / 4, h / 4 + 10}, top_left_colour));
    EXPECT_TRUE(view_shows(view, {w * 3 / 4, h / 4}, top_right_colour));
    EXPECT_TRUE(view_shows(view, {w / 4 + 10, h * 3 / 4}, bottom_left_colour));
    EXPECT_TRUE(view_shows(view, {w * 3 / 4, h * 3 / 4}, background));
    EXPECT_TRUE(view_shows(view, {w - 1, h / 2}, last_column_colour));
    EXPECT_TRUE(view_shows(view, {w / 2, h - 1}, last_row_colour));

    command_full_screen(0);
    EXPECT_TRUE(full_screen_closed());
}

// Serves events until the view shows the expected picture; names a few pixels that differ if it
// never does.
bool view_shows_picture(QWidget* view, const QImage& expected) {
    if (wait_until([&] { return shown_on_screen(view) == expected; }, 3000))
        return true;
    const QImage shown = shown_on_screen(view);
    if (shown.size() != expected.size()) {
        ADD_FAILURE() << "the view is " << shown.width() << " x " << shown.height();
        return false;
    }
    int mismatches = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != expected.pixel(x, y) && ++mismatches <= 5)
                ADD_FAILURE() << "screen pixel " << x << ", " << y << " is " << std::hex
                              << shown.pixel(x, y) << " instead of " << expected.pixel(x, y);
        }
    }
    ADD_FAILURE() << mismatches << " screen pixels differ";
    return false;
}

// A lattice of 1-pixel lines, every other column and row, as a dragon of edge 2 leaves. Drawn on
// a program thread.
void draw_lattice(int width, int height) {
    run_on_program_thread([=] {
        set_background_colour(background);
        clear_window(0);
        set_pen_colour(bottom_left_colour);
        for (int x = 0; x < width; x += 2) {
            move_pen_to(x, 0);
            line_to(x, height - 1);
        }
        for (int y = 0; y < height; y += 2) {
            move_pen_to(0, y);
            line_to(width - 1, y);
        }
    });
    platform::flush_surface_changes();
}

// Each screen pixel shows the mean of the surface pixels under it, with their parts that it
// covers: on a surface a little over two and one and a half times the screen, one exactly four
// and three times holding a lattice of 1-pixel lines, and one smaller than the screen. A few
// lines drawn while the view is up are shown the same way.
TEST_F(FullScreen, FullScreenShowsTheMeanOfWhatEachScreenPixelCovers) {
    struct SurfaceCase {
        const char* what;
        QSize size;
        void (*draw)(int, int);
    };
    const SurfaceCase cases[] = {
        {"noise", {1601, 1203}, draw_noise},
        {"a lattice", {3200, 2400}, draw_lattice},
        {"the test pattern, enlarged", {641, 481}, draw_test_pattern},
    };
    for (const SurfaceCase& surface_case : cases) {
        SCOPED_TRACE(surface_case.what);
        give_surface(surface_case.size.width(), surface_case.size.height());
        surface_case.draw(surface_case.size.width(), surface_case.size.height());
        QWidget* view = open_full_screen();
        ASSERT_NE(view, nullptr);
        const QSize screen = view->screen()->geometry().size();
        EXPECT_TRUE(view_shows_picture(view, area_mean_scaled(surface_copy(), screen)));

        draw_thin_lines(surface_case.size.width(), surface_case.size.height());
        EXPECT_TRUE(view_shows_picture(view, area_mean_scaled(surface_copy(), screen)));

        command_full_screen(0);
        EXPECT_TRUE(full_screen_closed());
    }
}

TEST_F(FullScreen, FullScreenFollowsADrawingAsItGrows) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QWidget* view = open_full_screen();
    ASSERT_NE(view, nullptr);
    const QRect screen = view->screen()->geometry();
    const QPoint in_new_block(screen.width() * 3 / 4, screen.height() * 3 / 4);
    ASSERT_TRUE(view_shows(view, in_new_block, background));

    // The program thread draws, line by line, while the view is up and the window thread serves
    // its repaint timer. For a fifth of a second it goes over the block again and again without a
    // pause, so that it writes pixels that the view has just copied; then once more in the
    // block's colour.
    run_on_program_thread([] {
        const auto draw_block = [](colour_value colour) {
            set_pen_colour(colour);
            for (int y = 340; y <= 380; ++y) {
                move_pen_to(460, y);
                line_to(500, y);
            }
        };
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        for (int round = 0; std::chrono::steady_clock::now() < end; ++round)
            draw_block(round % 2 == 0 ? top_left_colour : top_right_colour);
        draw_block(new_block_colour);
    });
    EXPECT_TRUE(view_shows(view, in_new_block, new_block_colour));

    command_full_screen(0);
    EXPECT_TRUE(full_screen_closed());
}

TEST_F(FullScreen, FullScreenEndsByAClickOrAltEnter) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    struct Ending {
        const char* what;
        std::function<void(QWidget*)> act;
    };
    const Ending endings[] = {
        {"a click", [](QWidget* view) { QTest::mouseClick(view, Qt::LeftButton); }},
        {"a right click", [](QWidget* view) { QTest::mouseClick(view, Qt::RightButton); }},
        {"Alt+Enter",
         [](QWidget* view) { QTest::keyClick(view, Qt::Key_Return, Qt::AltModifier); }},
        {"Alt+Enter on the keypad",
         [](QWidget* view) {
             QTest::keyClick(view, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
         }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        QWidget* view = open_full_screen();
        ASSERT_NE(view, nullptr);
        // Enter alone and other keys leave it up.
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_A, Qt::AltModifier);
        process_events_for(50);
        ASSERT_EQ(platform::full_screen_view(), view);
        ending.act(view);
        EXPECT_TRUE(full_screen_closed());
    }
}

TEST_F(FullScreen, AltEnterInTheFrameOpensFullScreenAndAgainCloses) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QMainWindow* frame = platform::frame();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        QTest::keyClick(frame, Qt::Key_Return, Qt::AltModifier);
        QWidget* view = platform::full_screen_view();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(view));
        QTest::keyClick(view, Qt::Key_Return, Qt::AltModifier);
        EXPECT_TRUE(full_screen_closed());
    }
}

} // namespace
