// The frame, its drawing window and the surface, as the tests open and read them; the pictures of
// the tests' model (expected_picture.h) as Qt's images; and two pictures compared.
#pragma once

#include "platform/window_services.h"
#include "tests/harness/expected_picture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRgb>

#include <string>

class QApplication;
class QWidget;

namespace harness {

// The program's menus (appended once per process, as menu_setup_hook does at start-up) and the
// frame, shown. Window thread.
void open_program_frame();

// The frame (created and shown if there is none yet) with the drawing window of unit 10 open,
// maximised, over a black surface of the size, as start-up leaves it. Window thread.
void open_drawing_window(int width, int height);

// Gives the drawing window a surface of the size, which must be granted.
void give_surface(int width, int height);

// A copy of the whole surface, taken under the surface lock on this thread, whichever it is.
QImage surface_copy();

// The colour of one pixel of the surface now; from any thread.
QRgb surface_pixel(int x, int y);

// What the window shows at a point of the surface, as the window system has it: the picture that
// the last paints left, which looking at it does not renew. Window thread.
QRgb shown_at(int x, int y);

// What the window system shows of a window now, in the screen's own pixels, as far as the
// platform reads it back: all of it, but on the offscreen platform at a scale other than 1 only
// the part at its top left that is as large in pixels as the window is in its own units.
QImage shown_on_screen(QWidget* window);

// What the drawing window shows of the surface now, as the window system has it: the pixels of
// its scroll area's viewport, in the screen's own pixels. Window thread.
QImage shown_in_drawing_window();

// The picture at the size, each pixel the mean of the picture's pixels that it covers, worked out
// by the tests' own rule (area_mean.h): what a view below one to one, or full screen, shows.
QImage area_mean_scaled(const QImage& picture, QSize size);

// The picture with each pixel a square of side by side pixels: what a view above one to one shows.
QImage in_squares(const QImage& picture, int side);

// The model's pictures and colours as Qt's images hold them.
QImage as_image(const Picture& picture);
QRgb model_pixel(rgb_colour colour);

// A colour value of the program's (red in its low byte, as rgb() packs it) as its pixels show it.
QRgb value_pixel(colour_value colour);

// How two pictures differ, for a readable failure: empty when they do not.
std::string picture_difference(const QImage& actual, const QImage& expected);

// The frame with the program's menus and its drawing window over a 640 x 480 surface, opened once
// for each test program.
class ProgramFrameTest : public testing::Test {
protected:
    static void SetUpTestSuite();
};

// What a benchmark's main() does before it measures: the environment, the application object,
// the program's menus, and the frame with its drawing window over a surface of the size.
QApplication& start_frame_with_surface(int& argc, char** argv, int width, int height);

} // namespace harness
