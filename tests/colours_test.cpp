// Colours: packed from their components cut to eight bits, the setters that hand back the old
// colour, each colour drawn as its three components whatever its top byte, and the clear that
// fills the whole surface with the background.
#include "platform/window_services.h"
#include "tests/harness/drawing.h"
#include "tests/harness/surface.h"
#include "tests/harness/test_frame.h"
#include "tests/harness/texts.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <ios>

namespace {

using namespace harness;

using Colours = SurfaceTest;

// GoogleTest takes ownership of the environment, so nothing here may delete it. Registering it
// while the globals are initialised puts it in place before any test runs.
const auto* const environment = testing::AddGlobalTestEnvironment(new TestFrameEnvironment);

TEST_F(Colours, PackComponentsCutToEightBits) {
    struct Case {
        std::int32_t red, green, blue;
        colour_value packed;
    };
    // Each component keeps its low eight bits, then red goes to the lowest byte, green to the
    // second and blue to the third. Green 257 is cut to 1 and packs as 1 * 256 = 256; red -1 keeps
    // 255, and 512 and 256 keep 0.
    const Case cases[] = {
        {0, 0, 0, 0},   {1, 2, 3, 0x030201}, {255, 255, 255, 0xffffff},
        {256, 0, 0, 0}, {257, 0, 0, 1},      {0, 257, 0, 256},
        {0, 0, 512, 0}, {-1, 0, 0, 255},     {127, 127, 127, 0x7f7f7f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rgb(c.red, c.green, c.blue), c.packed)
            << c.red << " " << c.green << " " << c.blue;
}

TEST_F(Colours, SettersReturnTheOldColourAndDrawInTheNewOne) {
    give_surface(4, 2);
    run_on_program_thread([] {
        // The colours in force before the test are unknown, so the first call of each setter only
        // keeps what it returns, and the third call puts that back.
        const colour_value pen_before = set_pen_colour(rgb(1, 2, 3));
        EXPECT_EQ(set_pen_colour(rgb(10, 20, 30)), rgb(1, 2, 3));
        EXPECT_EQ(set_pen_colour(pen_before), rgb(10, 20, 30));
        const colour_value background_before = set_background_colour(rgb(4, 5, 6));
        EXPECT_EQ(set_background_colour(rgb(7, 8, 9)), rgb(4, 5, 6));
        EXPECT_EQ(set_background_colour(background_before), rgb(7, 8, 9));

        set_background_colour(rgb(127, 127, 127));
        EXPECT_TRUE(clear_window(0));
        set_pen_colour(rgb(0, 255, 0));
        // A line paints its end point too. The first runs over x 0 to 3 in green, and the second
        // starts from the pen's place at (3, 0) and paints that pixel over.
        move_pen_to(0, 0);
        line_to(3, 0);
        set_pen_colour(rgb(230, 140, 140));
        line_to(3, 1);
    });
    const QImage image = surface_copy();
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(image.pixel(x, 0), x < 3 ? qRgb(0, 255, 0) : qRgb(230, 140, 140)) << x;
    // No line touches these three pixels, so they still hold the colour of the clear.
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(image.pixel(x, 1), qRgb(127, 127, 127)) << x;
    EXPECT_EQ(image.pixel(3, 1), qRgb(230, 140, 140));
}

TEST_F(Colours, DrawsEachColourAsItsThreeComponents) {
    struct Case {
        colour_value colour;
        QRgb drawn;
    };
    // The top byte of a colour is unused, whatever it holds.
    const Case cases[] = {
        {rgb(1, 2, 3), qRgb(1, 2, 3)},
        {rgb(255, 0, 128), qRgb(255, 0, 128)},
        {static_cast<colour_value>(0x7f030201), qRgb(1, 2, 3)},
        {static_cast<colour_value>(0xff000000), qRgb(0, 0, 0)},
    };
    // Two pixels are enough: the line of no length paints only (0, 0) in the pen colour, and (1,
    // 0) keeps what the clear put there.
    give_surface(2, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        run_on_program_thread([&] {
            set_background_colour(c.colour);
            EXPECT_TRUE(clear_window(0));
            set_pen_colour(c.colour);
            move_pen_to(0, 0);
            line_to(0, 0);
        });
        const QImage image = surface_copy();
        EXPECT_EQ(image.pixel(0, 0), c.drawn) << "pen";
        EXPECT_EQ(image.pixel(1, 0), c.drawn) << "background";
    }
    run_on_program_thread([] { set_background_colour(rgb(0, 0, 0)); });
}

TEST_F(Colours, ClearFillsTheWholeSurfaceWithTheBackground) {
    // The diagonal joins opposite corners of the surface, so a clear that left out an edge or a
    // part of the middle would leave line pixels behind.
    start_drawing(33, 17);
    run_on_program_thread([] {
        move_pen_to(0, 0);
        line_to(32, 16);
        set_background_colour(rgb(255, 255, 255));
        EXPECT_TRUE(clear_window(0));
    });
    const QImage image = surface_copy();
    for (int y = 0; y < image.height(); ++y) {
        // The assertion ends the test at the first wrong pixel instead of reporting up to 33 * 17
        // = 561 of them.
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << ", " << y;
    }
    run_on_program_thread([] { set_background_colour(rgb(0, 0, 0)); });
}

} // namespace
