// How the tests of the window services draw on the surface and look at it: in the pen colour on
// black, on a program thread of their own, and as the screen shows it.
#pragma once

#include "platform/window_services.h"
#include "tests/expected_dragon.h"
#include "tests/frame_environment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRgb>

#include <cstdint>
#include <functional>
#include <set>
#include <utility>

namespace surface_drawing {

// Gives the drawing window a surface of the size, which must be granted.
void configure(int width, int height);

// Only the program thread draws: each test's drawing calls run on a program thread of their own.
void draw(const std::function<void()>& drawing);

constexpr QRgb black = 0xff000000;
constexpr QRgb pen = pink;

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

// What the window shows at a point of the surface, as the window system has it: the picture that
// the last paints left, which looking at it does not renew.
QRgb shown_at(int x, int y);

// Each test leaves the surface of the environment's size behind.
class SurfaceTest : public testing::Test {
protected:
    void TearDown() override {
        configure(frame_environment::surface_width, frame_environment::surface_height);
    }
};

} // namespace surface_drawing
