// The surface of the drawing window: black and exactly as large as configured, scrolled when
// larger than its window, kept when a size is refused, and repainted by the timer, which tells its
// listeners of every area drawn on since the last repaint.
#include "platform/surface/surface_view.h"
#include "platform/test_access.h"
#include "platform/window_services.h"
#include "tests/harness/drawing.h"
#include "tests/harness/surface.h"
#include "tests/harness/test_frame.h"
#include "tests/harness/texts.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using namespace harness;

// Checks the drawing surface's own pixels, through surface_copy(), and what its window shows,
// through shown_at(). Drawing calls run on the program thread; what they touched reaches the
// widget and the listeners of SurfaceNotifier::changed later, either at the timer's next repaint,
// which a test waits for with wait_until, or when it calls flush_surface_changes(). Tests that
// listen collect the reported areas in a vector and join them, since one drawing may be told in
// several parts. The environment is registered during static initialisation, before any test runs,
// and googletest owns and deletes it.
const auto* const environment = testing::AddGlobalTestEnvironment(new TestFrameEnvironment);

TEST_F(SurfaceTest, IsBlackAndExactlyAsLargeAsConfigured) {
    const QSize sizes[] = {{641, 479}, {1, 1}, {640, 480}, {3200, 2400}};
    for (QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        give_surface(size.width(), size.height());
        const QImage image = surface_copy();
        ASSERT_EQ(image.size(), size);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            ASSERT_EQ(std::count(row, row + image.width(), black), image.width()) << "row " << y;
        }
        // Equal only while the device pixel ratio is 1: at 1.5, a surface 641 wide would give a
        // widget of 428 units.
        EXPECT_EQ(platform::surface_widget()->size(), size);
    }
}

TEST_F(SurfaceTest, ScrollsWhenLargerThanItsWindow) {
    auto* scroll = qobject_cast<QScrollArea*>(platform::drawing_window_widget());
    ASSERT_NE(scroll, nullptr);
    // Both bars must be in the wanted state at once; one shown and one hidden keeps the wait going
    // until it fails.
    const auto bars_shown = [scroll](bool shown) {
        return wait_until([scroll, shown] {
            return scroll->horizontalScrollBar()->isVisible() == shown &&
                   scroll->verticalScrollBar()->isVisible() == shown;
        });
    };
    give_surface(3200, 2400);
    EXPECT_TRUE(bars_shown(true));
    // Measured after the bars have appeared, because they take room from the viewport: with 800
    // pixels of it left, the maximum would be 2400.
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 3200 - scroll->viewport()->width());
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 2400 - scroll->viewport()->height());
    give_surface(100, 80);
    EXPECT_TRUE(bars_shown(false));
}

TEST_F(SurfaceTest, KeepsTheSurfaceItHasWhenASizeIsRefused) {
    start_drawing(30, 20);
    // All values fit 16 bits, so the casts below keep them. One bad side is enough, as in 640 by
    // 0, and 32767 by 32767 is refused though both sides are positive.
    const QSize refused[] = {{-1, 480}, {640, 0}, {0, 0}, {32767, 32767}, {-32768, -32768}};
    for (QSize size : refused) {
        WindowConfiguration configuration{static_cast<std::int16_t>(size.width()),
                                          static_cast<std::int16_t>(size.height()),
                                          -1,
                                          -1,
                                          -1,
                                          0x8000C,
                                          {}};
        EXPECT_FALSE(configure_window(configuration)) << size.width() << " x " << size.height();
        EXPECT_EQ(surface_copy().size(), QSize(30, 20));
    }
    // Drawing goes on, on what there is.
    run_on_program_thread([] {
        move_pen_to(0, 0);
        line_to(29, 0);
    });
    // Both ends of a line are drawn, so 0 to 29 fills the 30 pixels of the top row.
    EXPECT_EQ(pen_pixels(surface_copy()).size(), 30u);
}

TEST_F(SurfaceTest, RepaintsTheWindowAndTellsOfTheChangedArea) {
    start_drawing(200, 150);
    // Waiting for the new surface to show keeps its own repaint from being counted among the
    // changes collected below.
    ASSERT_TRUE(wait_until([] { return shown_at(40, 30) == black; }, 2000))
        << "the new surface did not show";
    std::vector<QRect> changes;
    const QMetaObject::Connection listening =
        QObject::connect(&platform::surface_notifier(), &platform::SurfaceNotifier::changed,
                         [&](const QRect& area) { changes.push_back(area); });
    run_on_program_thread([] {
        move_pen_to(20, 30);
        line_to(60, 30);
        line_to(60, 70);
    });
    // The timer repaints within a few rounds; no drawing call touched the widget. A round may fall
    // between the two lines, so the areas are joined until the last line's end is among them.
    QRect changed;
    const auto joined = [&] {
        changed = QRect();
        for (const QRect& area : changes)
            changed |= area;
        return changed.contains(60, 70);
    };
    ASSERT_TRUE(wait_until(joined, 2000));
    // Both corners belong to the rectangle, 41 by 41 pixels, so an area reported even one pixel
    // too large fails.
    EXPECT_EQ(changed, QRect(QPoint(20, 30), QPoint(60, 70)));
    EXPECT_TRUE(wait_until([] { return shown_at(40, 30) == pen && shown_at(60, 50) == pen; }, 2000))
        << "the lines did not reach the screen";
    // Inside the changed rectangle but on neither line, so repainting it must leave it black.
    EXPECT_EQ(shown_at(40, 50), black);
    QObject::disconnect(listening);
}

TEST_F(SurfaceTest, TellsOfEveryLineDrawnSinceTheLastRepaint) {
    start_drawing(200, 150);
    // Reports what start_drawing left pending before anyone listens, so the first round holds its
    // own line only.
    platform::flush_surface_changes();
    std::vector<QRect> changes;
    const QMetaObject::Connection listening =
        QObject::connect(&platform::surface_notifier(), &platform::SurfaceNotifier::changed,
                         [&](const QRect& area) { changes.push_back(area); });
    struct Round {
        const char* name;
        std::vector<std::array<int, 4>> lines;
        // The area drawn on, cut to the surface: from -10 to 10 only columns 0 to 10 count, and
        // row 150 is just past the last, 149. Redrawing pixels that already have the pen's colour
        // still counts.
        QRect expected;
    };
    // Each round follows a repaint of the one before, so what was changed then is clean again.
    const Round rounds[] = {
        {"one line", {{20, 30, 60, 30}}, QRect(QPoint(20, 30), QPoint(60, 30))},
        {"inside the line before", {{30, 30, 40, 30}}, QRect(QPoint(30, 30), QPoint(40, 30))},
        {"two lines far apart",
         {{5, 5, 5, 9}, {190, 140, 195, 140}},
         QRect(QPoint(5, 5), QPoint(195, 140))},
        {"across the left edge", {{-10, 100, 10, 100}}, QRect(QPoint(0, 100), QPoint(10, 100))},
        {"wholly off the surface", {{-10, -5, -10, 50}, {0, 150, 199, 150}}, QRect()},
        {"slanted", {{0, 0, 9, 3}}, QRect(QPoint(0, 0), QPoint(9, 3))},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        changes.clear();
        run_on_program_thread([&] {
            for (const auto& [x0, y0, x1, y1] : round.lines) {
                move_pen_to(x0, y0);
                line_to(x1, y1);
            }
        });
        platform::flush_surface_changes();
        QRect changed;
        for (const QRect& area : changes)
            changed |= area;
        // Joining starts from a null rectangle, so a round off the surface passes when nothing is
        // reported.
        EXPECT_EQ(changed, round.expected);
    }
    // The slot writes into this test's own vector, so it must be cut off before the vector is
    // destroyed.
    QObject::disconnect(listening);
}

} // namespace
