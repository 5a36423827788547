// The surface lock, which a drawing thread shares with the window thread's readers: readers get
// whole rows while a thread keeps drawing, repaints never wait for a thread that keeps the surface
// without running, a thread that ends releases it, read locks nest, the window thread never draws,
// and a copy that a reader keeps stays as it was.
#include "platform/surface/surface_lock.h"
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
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace harness;

using SurfaceLock = SurfaceTest;

const auto* const environment = testing::AddGlobalTestEnvironment(new TestFrameEnvironment);

TEST_F(SurfaceLock, ReadersGetTheSurfaceWhileAThreadKeepsDrawing) {
    start_drawing(300, 200);
    std::atomic<bool> stop{false};
    std::atomic<long> lines{0};
    // Each pass over the rows takes the other colour, so that a row caught half drawn shows two.
    std::thread drawer([&] {
        for (int pass = 0; !stop.load(std::memory_order_relaxed); ++pass) {
            set_pen_colour(pass % 2 == 0 ? rgb(230, 140, 140) : rgb(0, 0, 120));
            for (int y = 0; y < 200; ++y) {
                move_pen_to(0, y);
                line_to(299, y);
                lines.fetch_add(1, std::memory_order_relaxed);
            }
        }
    });
    // Every read sees whole rows only: the drawer never writes while a reader has the surface.
    // Between two reads the drawer draws at least a line, so that the reads meet it all over.
    int reads = 0;
    int torn_rows = 0;
    const long lines_at_start = lines.load();
    while (reads < 1000 || lines.load() < lines_at_start + 2000) {
        long lines_at_read = 0;
        {
            const platform::SurfaceReadLock lock;
            lines_at_read = lines.load();
            const QImage image = platform::copy_surface(lock);
            for (int y = 0; y < image.height(); ++y) {
                const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                if (std::count(row, row + image.width(), row[0]) != image.width())
                    ++torn_rows;
            }
        }
        ++reads;
        while (lines.load() == lines_at_read)
            std::this_thread::yield();
    }
    stop = true;
    drawer.join();
    EXPECT_EQ(torn_rows, 0) << "rows half drawn in " << reads << " reads";
}

TEST_F(SurfaceLock, RepaintsDoNotWaitForAThreadThatKeepsTheSurfaceWithoutRunning) {
    start_drawing(200, 150);
    platform::flush_surface_changes();
    ASSERT_TRUE(wait_until([] { return shown_at(40, 80) == black; }, 2000))
        << "the new surface did not show";
    // A line whose repaint is due when the drawer takes the surface.
    run_on_program_thread([] {
        move_pen_to(20, 80);
        line_to(60, 80);
    });
    platform::flush_surface_changes();

    // The drawer draws a line and then has the surface without drawing again, as a thread does
    // that the system keeps off its CPU, until the window thread has gone on for a while.
    std::mutex mutex;
    std::condition_variable turn;
    bool drawn = false;
    bool window_went_on = false;
    bool drawer_gave_up = false;
    std::thread drawer([&] {
        move_pen_to(20, 30);
        line_to(60, 30);
        std::unique_lock lock(mutex);
        drawn = true;
        turn.notify_all();
        drawer_gave_up =
            !turn.wait_for(lock, std::chrono::seconds(10), [&] { return window_went_on; });
    });
    {
        std::unique_lock lock(mutex);
        turn.wait(lock, [&] { return drawn; });
    }
    platform::surface_widget()->repaint();
    process_events_for(100); // several rounds of the repaint timer
    {
        std::lock_guard lock(mutex);
        window_went_on = true;
        turn.notify_all();
    }
    drawer.join(); // and releases the surface on its way out
    EXPECT_FALSE(drawer_gave_up) << "the window thread waited for the drawer";

    // Both lines show within a few rounds once the drawer has released the surface, the first one
    // too, although its changes had been taken before the drawer took the surface.
    EXPECT_TRUE(
        wait_until([] { return shown_at(40, 30) == pen && shown_at(40, 80) == pen; }, 2000));
    EXPECT_EQ(shown_at(40, 50), black);
}

TEST_F(SurfaceLock, AThreadThatEndsWithTheSurfaceTakenReleasesIt) {
    start_drawing(20, 20);
    std::thread drawer([] {
        move_pen_to(0, 0);
        line_to(19, 0);
    });
    drawer.join();
    // Would wait forever if the thread had taken the lock with it.
    EXPECT_EQ(pen_pixels(surface_copy()).size(), 20u);
}

TEST_F(SurfaceLock, ReadLocksNestAndADrawingThreadThatReadsReleasesItsHoldFirst) {
    start_drawing(20, 20);
    run_on_program_thread([] {
        move_pen_to(0, 5);
        line_to(19, 5);
        // Reading in the middle of a drawing would wait for the surface this thread has taken.
        EXPECT_EQ(surface_pixel(10, 5), pen);
        line_to(19, 19);
    });
    {
        const platform::SurfaceReadLock lock;
        // A nested lock, patient or not, has the surface at once, and closing it keeps the outer.
        {
            const platform::SurfaceReadLock nested(std::chrono::microseconds(0));
            ASSERT_TRUE(nested.taken());
            EXPECT_EQ(platform::copy_surface(nested, QRect(10, 5, 1, 1)).pixel(0, 0), pen);
        }
        EXPECT_EQ(platform::surface_size(lock), QSize(20, 20));
    }
    // The outermost lock released the surface: a drawing thread takes it again.
    run_on_program_thread([] {
        move_pen_to(0, 0);
        line_to(0, 19);
    });
    EXPECT_EQ(pen_pixels(surface_copy()).size(), 20u + 14u + 19u);
}

TEST(SurfaceLockDeathTest, TheWindowThreadDrawingIsAProgrammingError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(line_to(0, 0), "only the program thread draws");
    EXPECT_DEATH(clear_window(0), "only the program thread draws");
}

TEST_F(SurfaceLock, ACopyKeptByAReaderDoesNotChangeWithLaterDrawing) {
    start_drawing(10, 10);
    const QImage kept = surface_copy();
    run_on_program_thread([] {
        move_pen_to(0, 0);
        line_to(9, 9);
    });
    EXPECT_EQ(kept.pixel(5, 5), black);
    EXPECT_EQ(surface_copy().pixel(5, 5), pen);
}

} // namespace
