// What the tests draw on the surface, and the pen's pixels read back.
#include "tests/harness/drawing.h"

#include "app/program_state.h"
#include "platform/test_access.h"
#include "tests/harness/surface.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace harness {

// Draws known figures with the program's own pen calls and reads the pixels back. The pen's colour
// and position carry over from call to call, so a figure sets its colour and moves the pen before
// it draws a line. fill_block makes its pen calls directly and belongs inside work already handed
// to run_on_program_thread; the other drawing functions hand over their own. The patterns flush
// the surface changes only after that work.
void start_drawing(int width, int height) {
    give_surface(width, height);
    run_on_program_thread([] { set_pen_colour(rgb(230, 140, 140)); });
}

Pixels pen_pixels(const QImage& image) {
    Pixels found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Both constants are opaque, as pixel() is for an image without alpha. A third colour
            // fails the test, but the scan goes on.
            if (image.pixel(x, y) == pen)
                found.insert({x, y});
            else
                EXPECT_EQ(image.pixel(x, y), black) << "at " << x << ", " << y;
        }
    }
    return found;
}

Pixels draw_line(int width, int height, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                 std::int32_t y1, bool cleared) {
    start_drawing(width, height);
    run_on_program_thread([&] {
        if (cleared) {
            set_background_colour(rgb(0, 0, 0));
            clear_window(0);
        }
        move_pen_to(x0, y0);
        line_to(x1, y1);
    });
    return pen_pixels(surface_copy());
}

void run_renderer(const std::function<void()>& work) {
    renderer_busy.store(1, std::memory_order_seq_cst);
    run_on_program_thread(work);
    renderer_busy.store(0, std::memory_order_seq_cst);
}

void fill_block(int left, int top, int right, int bottom, colour_value colour) {
    set_pen_colour(colour);
    for (int y = top; y <= bottom; ++y) {
        move_pen_to(left, y);
        line_to(right, y);
    }
}

void draw_test_pattern(int width, int height) {
    run_on_program_thread([=] {
        set_background_colour(background);
        clear_window(0);
        fill_block(0, 0, width / 2 - 1, height / 2 - 1, top_left_colour);
        fill_block(width / 2, 0, width - 1, height / 2 - 1, top_right_colour);
        fill_block(0, height / 2, width / 2 - 1, height - 1, bottom_left_colour);
        // The order decides who owns shared pixels: at 640 x 480 the last row repaints the corner
        // (639, 479), and the diagonal, drawn last, takes (0, 0) and ends on the last row at (479,
        // 479).
        set_pen_colour(last_column_colour);
        move_pen_to(width - 1, 0);
        line_to(width - 1, height - 1);
        set_pen_colour(last_row_colour);
        move_pen_to(0, height - 1);
        line_to(width - 1, height - 1);
        set_pen_colour(diagonal_colour);
        move_pen_to(0, 0);
        line_to(height - 1, height - 1);
    });
    platform::flush_surface_changes();
}

void draw_noise(int width, int height) {
    run_on_program_thread([=] {
        std::uint32_t state = 12345;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; x += 4) {
                // The unsigned product wraps modulo 2^32, and the fixed seed repeats the same
                // noise in each run. The shift leaves 24 bits, one byte for each colour channel.
                state = state * 1664525u + 1013904223u;
                set_pen_colour(static_cast<colour_value>(state >> 8));
                move_pen_to(x, y);
                line_to(std::min(x + 3, width - 1), y);
            }
        }
    });
    platform::flush_surface_changes();
}

void draw_thin_lines(int width, int height) {
    // At 640 x 480 the lines are row 159 from column 3 to 319 and column 639 from row 1 to 239,
    // and the single pixel is (213, 478).
    const int right = width - 1;
    const int bottom = height - 1;
    run_on_program_thread([=] {
        set_pen_colour(new_block_colour);
        move_pen_to(3, bottom / 3);
        line_to(right / 2, bottom / 3);
        set_pen_colour(last_column_colour);
        move_pen_to(right, 1);
        line_to(right, bottom / 2);
        set_pen_colour(diagonal_colour);
        move_pen_to(right / 3, bottom - 1);
        line_to(right / 3, bottom - 1);
    });
    platform::flush_surface_changes();
}

} // namespace harness
