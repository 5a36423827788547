// Lines on the surface: both ends drawn, clipped to the surface whatever their ends, one pixel per
// step near the true line, the same pixels as the part of a longer line on a larger surface, and
// the pen left at each line's end.
#include "platform/window_services.h"
#include "tests/harness/drawing.h"
#include "tests/harness/surface.h"
#include "tests/harness/test_frame.h"
#include "tests/harness/texts.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

using namespace harness;

using Lines = SurfaceTest;

// The initialiser runs before main, so the environment is registered before any test starts.
// GoogleTest takes ownership of the object; the pointer must not be deleted here.
const auto* const environment = testing::AddGlobalTestEnvironment(new TestFrameEnvironment);

// The ends are 32-bit so that the table can hold the extreme coordinates. The expected pixels
// carry no drawing order, which is why a line and its reverse share one expectation.
struct LineCase {
    const char* name;
    std::int32_t x0, y0, x1, y1;
    Pixels expected; // on a 10 x 8 surface
};

// Both ends are included, and from must not exceed to: a reversed range gives no pixels. Leftward
// lines therefore still pass the smaller x first.
Pixels row(int y, int from, int to) {
    Pixels pixels;
    for (int x = from; x <= to; ++x)
        pixels.insert({x, y});
    return pixels;
}

// Takes x first and then the range of y, the mirror of row, with the same inclusive, ascending
// range.
Pixels column(int x, int from, int to) {
    Pixels pixels;
    for (int y = from; y <= to; ++y)
        pixels.insert({x, y});
    return pixels;
}

TEST_F(Lines, DrawsLinesWithBothEndsAndClipsThem) {
    // Clipped cases list just the part on the surface: x from -5 to 3 leaves 0 to 3. The far lines
    // span 4294967295 steps, a difference that overflows 32-bit signed arithmetic. On the last
    // line x + y is -15 throughout, so no pixel has both coordinates at zero or above.
    const LineCase cases[] = {
        {"one point", 4, 4, 4, 4, {{4, 4}}},
        {"right", 2, 3, 6, 3, row(3, 2, 6)},
        {"left", 6, 3, 2, 3, row(3, 2, 6)},
        {"down", 5, 1, 5, 6, column(5, 1, 6)},
        {"up", 5, 6, 5, 1, column(5, 1, 6)},
        {"a pixel right", 3, 4, 4, 4, row(4, 3, 4)},
        {"a pixel left", 4, 4, 3, 4, row(4, 3, 4)},
        {"a pixel down", 2, 5, 2, 6, column(2, 5, 6)},
        {"a pixel up", 2, 6, 2, 5, column(2, 5, 6)},
        {"two pixels left", 5, 2, 3, 2, row(2, 3, 5)},
        {"two pixels up", 7, 4, 7, 2, column(7, 2, 4)},
        {"diagonal", 1, 1, 5, 5, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"anti-diagonal", 5, 1, 1, 5, {{5, 1}, {4, 2}, {3, 3}, {2, 4}, {1, 5}}},
        {"across the left edge", -5, 2, 3, 2, row(2, 0, 3)},
        {"across the right edge", 7, 2, 40, 2, row(2, 7, 9)},
        {"across the top edge", 1, -9, 1, 2, column(1, 0, 2)},
        {"across the bottom edge", 8, 5, 8, 100, column(8, 5, 7)},
        {"through the whole row", -100, 7, 100, 7, row(7, 0, 9)},
        {"just outside left", -1, 0, -1, 7, {}},
        {"just outside right", 10, 0, 10, 7, {}},
        {"just outside top", 0, -1, 9, -1, {}},
        {"just outside bottom", 0, 8, 9, 8, {}},
        {"far row", INT32_MIN, 3, INT32_MAX, 3, row(3, 0, 9)},
        {"far column", 6, INT32_MAX, 6, INT32_MIN, column(6, 0, 7)},
        {"far diagonal",
         INT32_MIN,
         INT32_MIN,
         INT32_MAX,
         INT32_MAX,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
        // In 16 bits these ends would wrap to x = 2 and 6; they lie far off the surface.
        {"beyond 16 bits", 65536 + 2, 3, 65536 + 6, 3, {}},
        {"diagonal passing the corner outside", -20, 5, 5, -20, {}},
    };
    // The expectation is the same in both passes, so clearing must not alter which pixels a line
    // covers.
    for (const bool cleared : {false, true}) {
        for (const LineCase& line : cases) {
            SCOPED_TRACE(std::string(line.name) + (cleared ? ", on a cleared surface" : ""));
            EXPECT_EQ(draw_line(10, 8, line.x0, line.y0, line.x1, line.y1, cleared), line.expected);
        }
    }
}

TEST_F(Lines, DrawsShallowAndSteepLinesOnePixelPerStepNearTheTrueLine) {
    // A shallow line, its reverse, a steep one and a nearly flat one. All ends lie within 20 x 14,
    // because a clipped line would fail the pixel count below.
    const int ends[][4] = {{0, 0, 19, 7}, {19, 7, 0, 0}, {2, 13, 9, 0}, {0, 6, 19, 4}};
    for (const auto& end : ends) {
        SCOPED_TRACE(testing::Message()
                     << end[0] << "," << end[1] << " to " << end[2] << "," << end[3]);
        const Pixels pixels = draw_line(20, 14, end[0], end[1], end[2], end[3]);
        const int dx = end[2] - end[0];
        const int dy = end[3] - end[1];
        // The major axis is the one with the larger difference, x on a tie. The division below
        // relies on that difference being nonzero, so a one-point line cannot be added to the
        // table.
        const bool x_major = std::abs(dx) >= std::abs(dy);
        // From 0,0 to 19,7 this is 19 + 1 = 20 pixels, the one added being the starting end.
        EXPECT_EQ(static_cast<int>(pixels.size()), std::max(std::abs(dx), std::abs(dy)) + 1);
        EXPECT_TRUE(pixels.count({end[0], end[1]}));
        EXPECT_TRUE(pixels.count({end[2], end[3]}));
        std::set<int> steps;
        for (auto [x, y] : pixels) {
            steps.insert(x_major ? x : y);
            // Each pixel lies within half a pixel of the true line, along the minor axis.
            const double t = x_major ? double(x - end[0]) / dx : double(y - end[1]) / dy;
            // For the first line at x = 10, minor is 10 / 19 * 7, about 3.68: y = 4 passes and y =
            // 3 does not.
            const double minor = x_major ? end[1] + t * dy : end[0] + t * dx;
            EXPECT_LE(std::abs((x_major ? y : x) - minor), 0.5 + 1e-9) << x << ", " << y;
        }
        // Two pixels at the same step would merge in the set and leave it smaller than pixels.
        EXPECT_EQ(steps.size(), pixels.size()) << "one pixel per step of the major axis";
    }
}

TEST_F(Lines, ClipsSlantedLinesToExactlyTheirPixelsOnALargerSurface) {
    // The same line drawn whole on a larger surface, shifted, and cut to the small one.
    constexpr int margin = 300;
    // With the margin added, coordinates run from 100 to 550 on a 700 x 700 surface, so the
    // reference line is never clipped. New ends must stay between -300 and 399 to keep that true.
    const int lines[][4] = {
        {-50, -20, 150, 130}, {150, 130, -50, -20}, {-7, 90, 40, -60},  {120, 10, -90, 60},
        {30, -100, 70, 250},  {-200, 5, 250, 70},   {99, 99, -100, -1}, {5, 250, 80, -150},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(testing::Message()
                     << line[0] << "," << line[1] << " to " << line[2] << "," << line[3]);
        const Pixels whole = draw_line(100 + 2 * margin, 100 + 2 * margin, line[0] + margin,
                                       line[1] + margin, line[2] + margin, line[3] + margin);
        Pixels expected;
        for (auto [x, y] : whole) {
            // The small surface corresponds to 300 through 399 on each axis; subtracting the
            // margin maps 300 back to 0.
            if (x >= margin && x < margin + 100 && y >= margin && y < margin + 100)
                expected.insert({x - margin, y - margin});
        }
        // Restarting a slanted line from a rounded clipping point could shift its later pixels,
        // which this exact comparison would catch.
        EXPECT_EQ(draw_line(100, 100, line[0], line[1], line[2], line[3]), expected);
    }
}

TEST_F(Lines, MovesThePenToTheEndOfEachLine) {
    start_drawing(10, 10);
    run_on_program_thread([] {
        move_pen_to(1, 1);
        line_to(4, 1);
        line_to(4, 3);
        move_pen_to(8, 8);
        line_to(8, 9);
    });
    // The second line has to start at 4,1, where the first ended, to give a straight column. The
    // corner belongs to both pieces and counts once. Nothing is expected between 4,3 and 8,8,
    // since moving the pen draws nothing.
    Pixels expected = row(1, 1, 4);
    expected.merge(column(4, 1, 3));
    expected.merge(column(8, 8, 9));
    EXPECT_EQ(pen_pixels(surface_copy()), expected);
}

} // namespace
