// "Рисовать медленно" on the whole program, driven as a user drives it: off at start; on, a
// drawing takes about ten seconds and an edge at most half a second, it grows while the user
// looks, "Остановить" ends it at once, and the stopped picture is saved as BMP, PNG and SVG,
// printed and shown full screen as any stopped picture is; turned off, the rest of a drawing goes
// at full speed.
#include "app/program_state.h"
#include "dialogs/dialog_templates.h"
#include "platform/surface/drawing_pace.h"
#include "platform/surface/full_screen_view.h"
#include "platform/surface/surface_lock.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/picture_commands.h"
#include "tests/harness/surface.h"
#include "tests/harness/svg_rendering.h"
#include "tests/harness/user.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <chrono>

namespace {

using namespace harness;
using namespace std::chrono_literals;

// The dragons here: the preset of "2 Mb" one way, from 350, 350.
Dragon dragon(int folds, int edge, int colour_choice) {
    return Dragon{.video_choice = 3,
                  .fold_count = folds,
                  .edge_length = edge,
                  .colour_choice = colour_choice};
}

// The item checked or unchecked as the user wants it. The user's thread.
void draw_slowly(bool slowly) {
    if (view_item_checked(slow_drawing_item) != slowly)
        choose_view_item(slow_drawing_item);
    ASSERT_TRUE(wait_until([=] { return view_item_checked(slow_drawing_item) == slowly; }));
}

// Waits until the drawing has drawn its first edge, from 350, 350 in the colour.
void wait_for_the_first_edge(rgb_colour colour) {
    ASSERT_TRUE(wait_until([=] { return surface_pixel(349, 350) == model_pixel(colour); }))
        << "the drawing did not start";
}

class SlowDrawing : public testing::Test {
protected:
    static void SetUpTestSuite() { start_program(0); } // "Дальше": 1600 x 1200
    void TearDown() override {
        as_user([] {
            draw_slowly(false);
            ASSERT_TRUE(wait_until_idle());
        });
    }
};

// The pace is a reader of the surface only while the item is checked: with it off, line_to keeps
// its fast path, as before.
TEST_F(SlowDrawing, IsOffAtStartAndPacesOnlyWhileItIsOn) {
    as_user([] {
        EXPECT_FALSE(view_item_checked(slow_drawing_item));
        draw_slowly(true);
        EXPECT_GE(platform::readers_waiting.load(), platform::pace_as_reader);
        draw_slowly(false);
        EXPECT_LT(platform::readers_waiting.load(), platform::pace_as_reader);
    });
}

// An even share of ten seconds for each edge, and never more than half a second.
TEST(DrawingPace, GivesEachEdgeAShareOfTenSecondsAndAtMostHalfASecond) {
    struct Due {
        std::int64_t line, edges;
        std::chrono::nanoseconds after;
    };
    const Due dues[] = {
        {1, 2, 500ms},
        {3, 4, 1500ms},
        {19, 20, 9500ms},
        {20, 21, std::chrono::nanoseconds(10'000'000'000LL * 20 / 21)},
        {1, 1 << 20, std::chrono::nanoseconds(10'000'000'000LL >> 20)},
        {(1 << 23) - 1, 1 << 23,
         std::chrono::nanoseconds(10'000'000'000LL * ((1 << 23) - 1) >> 23)},
    };
    for (const Due& due : dues)
        EXPECT_EQ(platform::line_due_after(due.line, due.edges), due.after)
            << "line " << due.line << " of " << due.edges;
}

// A dragon of few folds is not slower than half a second an edge: four edges take a second and a
// half from the first, not ten seconds.
TEST_F(SlowDrawing, ADragonOfFewEdgesTakesHalfASecondForEach) {
    as_user([] {
        draw_slowly(true);
        // From before the build, so that the drawing cannot have begun before the time did.
        QElapsedTimer since_build;
        since_build.start();
        ASSERT_TRUE(build_dragon({2, 25, pink_button, one_way_button}));
        QWidget* box = wait_for_modal();
        ASSERT_NE(box, nullptr) << "the drawing did not end";
        ASSERT_EQ(box, completion_box());
        EXPECT_GE(since_build.elapsed(), 1500);
        EXPECT_LT(since_build.elapsed(), 6000);
        EXPECT_TRUE(surface_copy() == as_image(expected_picture(dragon(2, 25, 3))));
        close_message_box(box);
    });
}

// The picture grows while the user looks, well after a drawing at full speed would have ended; a
// stop between two edges that are half a second apart ends it at once, with the edge that the
// renderer was about to draw, and no box.
TEST_F(SlowDrawing, ADrawingGrowsWhileTheUserLooksAndAStopEndsItAtOnce) {
    as_user([] {
        draw_slowly(true);
        ASSERT_TRUE(build_dragon({20, 1, blue_button, one_way_button}));
        wait_for_the_first_edge(single_colour(4));
        const auto drawn = [] {
            const QImage surface = surface_copy();
            long long pixels = 0;
            for (int y = 0; y < surface.height(); ++y) {
                for (int x = 0; x < surface.width(); ++x)
                    pixels += surface.pixel(x, y) == model_pixel(single_colour(4));
            }
            return pixels;
        };
        const long long at_first = drawn();
        EXPECT_FALSE(wait_until([] { return completion_box() != nullptr; }, 1000))
            << "a drawing of 2^20 edges ended within a second";
        EXPECT_GT(drawn(), at_first) << "the picture did not grow";
        choose(dragon_menu, stop_item);
        ASSERT_TRUE(wait_until_idle());

        // Four edges half a second apart: the stop comes while the renderer waits for the second.
        ASSERT_TRUE(build_dragon({2, 25, pink_button, one_way_button}));
        wait_for_the_first_edge(single_colour(3));
        QElapsedTimer since_stop;
        since_stop.start();
        choose(dragon_menu, stop_item);
        ASSERT_TRUE(wait_until_idle());
        EXPECT_LT(since_stop.elapsed(), 300) << "the stop waited for the pace";
        const std::int32_t edges = on_window([] { return picture_edge_count; });
        EXPECT_GE(edges, 2);
        EXPECT_LT(edges, 4);
        EXPECT_TRUE(surface_copy() == as_image(expected_picture(dragon(2, 25, 3), edges)));
    });
}

// The edges of the SVG file's paths: a dragon's edges all turn, so each is one h or v of its own.
int edges_in_svg(const QByteArray& svg) {
    int edges = 0;
    const QRegularExpression path(QStringLiteral(R"path( d="([^"]*)")path"));
    for (const QRegularExpressionMatch& match : path.globalMatch(QString::fromUtf8(svg))) {
        const QString commands = match.captured(1);
        edges += static_cast<int>(commands.count(u'h') + commands.count(u'v'));
    }
    return edges;
}

// A slow drawing stopped part way keeps its picture: the BMP and the PNG are the surface, the SVG
// holds the edges drawn and no more, the print goes to its file, and the full-screen view shows
// the surface scaled by area.
TEST_F(SlowDrawing, AStoppedSlowDrawingIsSavedPrintedAndShownFullScreen) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    as_user([&] {
        draw_slowly(true);
        ASSERT_TRUE(build_dragon({18, 1, green_button, one_way_button}));
        wait_for_the_first_edge(single_colour(2));
        EXPECT_FALSE(wait_until([] { return completion_box() != nullptr; }, 500));
        choose(dragon_menu, stop_item);
        ASSERT_TRUE(wait_until_idle());
        const std::int32_t edges = on_window([] { return picture_edge_count; });
        EXPECT_GT(edges, 1);
        EXPECT_LT(edges, 1 << 18);
        const QImage surface = surface_copy();
        EXPECT_TRUE(surface == as_image(expected_picture(dragon(18, 1, 2), edges)));

        for (const char* name : {"stopped.bmp", "stopped.png", "stopped.svg"}) {
            SCOPED_TRACE(name);
            const SaveDialogRun run = on_window([&] {
                return run_save_command(folder.path(), QString::fromLatin1(name), QMessageBox::Yes);
            });
            EXPECT_TRUE(run.boxes_after.empty());
            QFile file(folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            if (QString::fromLatin1(name).endsWith(QStringLiteral(".svg"))) {
                EXPECT_EQ(edges_in_svg(content), edges);
                const RenderedSvg rendered = render_svg(content);
                ASSERT_EQ(rendered.problem, "");
                EXPECT_EQ(picture_difference(rendered.pixels, surface), "");
            } else {
                const QImage saved =
                    QImage::fromData(content).convertToFormat(QImage::Format_RGB32);
                EXPECT_EQ(picture_difference(saved, surface), "");
            }
        }

        const QString pdf = folder.filePath(QStringLiteral("stopped.pdf"));
        const PrintDialogRun printed = on_window([&] { return run_print_command(pdf); });
        EXPECT_TRUE(printed.boxes_after.empty());
        EXPECT_GT(QFile(pdf).size(), 0);

        choose(dragon_menu, full_screen_item);
        ASSERT_TRUE(wait_until([] { return platform::full_screen_view() != nullptr; }));
        const QImage expected = area_mean_scaled(
            surface, on_window([] { return platform::full_screen_view()->screen()->size(); }));
        const auto shown = [] {
            QWidget* view = platform::full_screen_view();
            return view->screen()
                ->grabWindow(view->winId())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        wait_until([&] { return shown() == expected; }, 3000);
        EXPECT_EQ(on_window([&] { return picture_difference(shown(), expected); }), "");
        choose(dragon_menu, full_screen_item);
        ASSERT_TRUE(wait_until([] { return platform::full_screen_view() == nullptr; }));
    });
}

// Turned off while a slow drawing goes on, the rest of it is drawn at full speed.
TEST_F(SlowDrawing, TurnedOffDuringADrawingTheRestGoesAtFullSpeed) {
    as_user([] {
        draw_slowly(true);
        ASSERT_TRUE(build_dragon({20, 1, blue_button, one_way_button}));
        wait_for_the_first_edge(single_colour(4));
        draw_slowly(false);
        // At the pace, the drawing would still need nearly ten seconds.
        QWidget* box = wait_for_modal(5000);
        ASSERT_NE(box, nullptr) << "the rest of the drawing went on at the pace";
        ASSERT_EQ(box, completion_box());
        EXPECT_TRUE(surface_copy() == as_image(expected_picture(dragon(20, 1, 4))));
        close_message_box(box);
    });
}

} // namespace
