// What the tests draw on the surface, on a program thread of their own as the program draws: lines
// in the pen colour on black, for the tests of the window services; the renderer's drawings; and a
// test pattern and noise, for the tests of what saves, prints and shows the surface.
#pragma once

#include "platform/window_services.h"

#include <QImage>
#include <QRgb>

#include <cstdint>
#include <functional>
#include <set>
#include <utility>

namespace harness {

// ---------------------------------------------------------------------------------------------
// Lines in the pen colour on black.

constexpr QRgb black = qRgb(0, 0, 0);
constexpr QRgb pen = qRgb(230, 140, 140); // pink

// A black surface of the size, and the pen set to pink.
void start_drawing(int width, int height);

using Pixels = std::set<std::pair<int, int>>;

// The pixels of the image in the pen colour; every other pixel must be black.
Pixels pen_pixels(const QImage& image);

// The pixels of one line drawn on a new surface of the size. With cleared, the surface is first
// cleared to black, as a drawing begins: all of it has then changed since the last repaint, as
// most of the surface has while a drawing goes on.
Pixels draw_line(int width, int height, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                 std::int32_t y1, bool cleared = false);

// ---------------------------------------------------------------------------------------------
// The renderer, as the idle loop runs it.

// Runs the renderer's work (draw_dragon, or its picture alone) on a program thread as the idle
// loop runs it: with renderer_busy raised until it returns, so that the window thread, which looks
// at the picture's description a few times a second, leaves the renderer's notes alone meanwhile.
// Window thread.
void run_renderer(const std::function<void()>& work);

// ---------------------------------------------------------------------------------------------
// The test pattern and noise.

constexpr colour_value background = 10 + 256 * 20 + 65536 * 30;
constexpr colour_value top_left_colour = 220 + 256 * 30 + 65536 * 40;
constexpr colour_value top_right_colour = 30 + 256 * 200 + 65536 * 60;
constexpr colour_value bottom_left_colour = 240 + 256 * 240 + 65536 * 250;
constexpr colour_value last_column_colour = 255 + 256 * 128;
constexpr colour_value last_row_colour = 256 * 128 + 65536 * 255;
constexpr colour_value diagonal_colour = 128 + 65536 * 255;
constexpr colour_value new_block_colour = 250 + 256 * 250;

// Fills the block, both corners included, with lines in the colour. On the program thread.
void fill_block(int left, int top, int right, int bottom, colour_value colour);

// Three coloured quarters on the background, and lines along the last column, the last row and
// a diagonal, so that a mirrored, shifted or reordered copy shows. Drawn on a program thread.
void draw_test_pattern(int width, int height);

// Short lines in ever-changing colours, which no compression makes small. Drawn on a program
// thread.
void draw_noise(int width, int height);

// A line across, one down and a single pixel, each 1 pixel thin and in a colour of its own, the
// line down in the last column: what a view must show of a drawing that goes on under it. Drawn
// on a program thread, then repainted at once.
void draw_thin_lines(int width, int height);

} // namespace harness
