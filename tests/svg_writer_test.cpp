// SVG files, rendered by an independent renderer (rsvg-convert, at scale 1) and compared with the
// pixels that the same edges leave on a surface: pictures told edge by edge by hand, for the
// cases that matter to the writer, and the real program's description of what it drew on the
// real surface, finished or stopped.
#include "app/program_state.h"
#include "engine/fold_sequence.h"
#include "platform/files/svg_writer.h"
#include "platform/window_services.h"
#include "tests/harness/described_pictures.h"
#include "tests/harness/surface.h"
#include "tests/harness/svg_rendering.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace harness;

// The renderer draws on the drawing window's surface, which the frame holds.
using SvgWriter = ProgramFrameTest;

struct Rendered {
    QByteArray svg;
    QImage pixels;
    std::string problem;
};

// Writes the SVG of the description and has rsvg-convert render it at scale 1.
Rendered write_and_render(platform::PictureDescription describe) {
    Rendered rendered;
    QBuffer buffer(&rendered.svg);
    buffer.open(QIODevice::WriteOnly);
    const platform::FileWriteResult result = platform::write_svg(buffer, describe);
    if (!result.written()) {
        rendered.problem = "not written: " + result.reason.toStdString();
        return rendered;
    }
    RenderedSvg pixels = render_svg(rendered.svg);
    rendered.pixels = pixels.pixels;
    rendered.problem = pixels.problem;
    return rendered;
}

} // namespace

TEST_F(SvgWriter, RendersToThePixelsOfTheSameEdgesOnTheSurface) {
    const colour_value grey_value = rgb(127, 127, 127), white_value = rgb(255, 255, 255);
    struct Case {
        const char* what;
        HandDrawn picture;
    };
    std::vector<Case> cases = {
        {"nothing drawn", {40, 30, grey_value, {}}},
        {"one colour: a loop that crosses itself and meets its own corners",
         {40,
          30,
          grey_value,
          {{5, 5, 20, 5, rgb(0, 100, 0)},
           {20, 5, 20, 20, rgb(0, 100, 0)},
           {20, 20, 10, 20, rgb(0, 100, 0)},
           {10, 20, 10, 2, rgb(0, 100, 0)},
           {10, 2, 25, 2, rgb(0, 100, 0)},
           {25, 2, 25, 5, rgb(0, 100, 0)},
           {25, 5, 20, 5, rgb(0, 100, 0)}}}},
        {"one colour: edges wholly off, partly off, and far beyond 16 bits",
         {50,
          40,
          grey_value,
          {{-10, 5, -1, 5, rgb(230, 140, 140)},
           {-1, 5, -1, 50, rgb(230, 140, 140)},
           {-1, 50, 10, 50, rgb(230, 140, 140)},
           {10, 50, 10, 35, rgb(230, 140, 140)},
           {10, 35, 60, 35, rgb(230, 140, 140)},
           {60, 35, 60, -3, rgb(230, 140, 140)},
           {60, -3, 49, -3, rgb(230, 140, 140)},
           {49, -3, 49, 0, rgb(230, 140, 140)},
           {49, 0, 100000, 0, rgb(230, 140, 140)},
           {100000, 0, 100000, 39, rgb(230, 140, 140)},
           {100000, 39, -70000, 39, rgb(230, 140, 140)}}}},
        {"one colour, edge length 1, more edges than one path holds",
         {400, 300, grey_value, dragon_edges(17, false, 4, 250, 150, 1, green)}},
        {"gradient: a loop whose later edges cover the corners of earlier ones",
         {30,
          30,
          white_value,
          {{5, 5, 15, 5, rgb(255, 0, 0)},
           {15, 5, 15, 15, rgb(0, 255, 0)},
           {15, 15, 5, 15, rgb(0, 0, 255)},
           {5, 15, 5, 5, rgb(255, 255, 0)},
           {5, 5, 5, 2, rgb(0, 255, 255)},
           {5, 2, 15, 2, rgb(255, 0, 255)},
           {15, 2, 15, 5, rgb(1, 2, 3)},
           {15, 5, 20, 5, rgb(255, 0, 0)}}}},
        {"gradient, edge length 1: every pixel a corner met twice",
         {200, 150, white_value, dragon_edges(12, false, 4, 100, 90, 1, gradient)}},
        {"gradient, edge length 2, alternating, partly off the picture",
         {120, 100, white_value, dragon_edges(11, true, 3, 10, 10, 2, gradient)}},
        {"gradient, edge length 5, far off to the left and above",
         {160, 120, white_value, dragon_edges(10, false, 1, 40, 20, 5, gradient)}},
        {"every edge its own colour",
         {150, 150, white_value, dragon_edges(13, false, 4, 75, 75, 1, every_edge_its_own)}},
        {"gradient, more pieces than a block holds",
         {700, 500, white_value, dragon_edges(19, true, 3, 200, 400, 1, gradient)}},
        {"gradient, more blocks than are under way at once",
         {2100, 1750, white_value, dragon_edges(21, false, 4, 702, 361, 1, gradient)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        told = &c.picture;
        const Rendered rendered = write_and_render(tell_hand_drawn);
        ASSERT_EQ(rendered.problem, "");
        EXPECT_EQ(picture_difference(rendered.pixels, drawn_by_raster(c.picture)), "");
        EXPECT_TRUE(rendered.svg.startsWith("<?xml"));
        EXPECT_TRUE(rendered.svg.contains("viewBox=\"0 0 " + QByteArray::number(c.picture.width) +
                                          " " + QByteArray::number(c.picture.height) + "\""));
    }
}

TEST_F(SvgWriter, LeavesOutTheEdgesWhollyOffThePictureAndKeepsTheOthersWhole) {
    const HandDrawn picture{20,
                            20,
                            rgb(127, 127, 127),
                            {{-30, 10, -5, 10, rgb(0, 0, 120)},   // wholly off, to the left
                             {-5, 10, -5, 40, rgb(0, 0, 120)},    // wholly off
                             {-5, 40, 5, 40, rgb(0, 0, 120)},     // wholly off, below
                             {5, 40, 5, 12, rgb(0, 0, 120)},      // partly on
                             {5, 12, 5000, 12, rgb(0, 0, 120)}}}; // partly on, far to the right
    told = &picture;
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(platform::write_svg(buffer, tell_hand_drawn).written());
    EXPECT_FALSE(svg.contains("-29.5"));
    EXPECT_FALSE(svg.contains("-4.5"));
    EXPECT_TRUE(svg.contains("M5.5 40.5v-28h4995"));
    EXPECT_EQ(svg.count("<path"), 1);
}

TEST_F(SvgWriter, SaysWhenMemoryRunsShort) {
    // Two colours meeting across a picture as large as the coordinates go: where they meet
    // cannot be worked out in any memory there is.
    const std::int32_t far = INT32_MAX - 1;
    const HandDrawn picture{INT32_MAX,
                            INT32_MAX,
                            rgb(255, 255, 255),
                            {{0, 0, far, 0, rgb(255, 0, 0)}, {far, 0, far, far, rgb(0, 0, 255)}}};
    told = &picture;
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    const platform::FileWriteResult result = platform::write_svg(buffer, tell_hand_drawn);
    EXPECT_FALSE(result.written());
    EXPECT_EQ(result.error_number, ENOMEM);
}

// ---------------------------------------------------------------------------------------------
// The program's own description of what it drew.

TEST_F(SvgWriter, TheProgramsDescriptionRendersToWhatItDrewOnTheSurface) {
    for (const Drawing& drawing : program_drawings) {
        SCOPED_TRACE(drawing.what);
        draw_on_surface(drawing);
        EXPECT_EQ(picture_edge_count, drawing.stopped ? 1 : 1 << drawing.order);
        // What a closed parameters dialog may leave changed does not change the picture.
        multicolour = 1 - multicolour;
        colour_choice = colour_choice % 4 + 1;
        alternating_turns = 1 - alternating_turns;
        const Rendered rendered = write_and_render(describe_picture);
        ASSERT_EQ(rendered.problem, "");
        EXPECT_EQ(picture_difference(rendered.pixels, surface_copy()), "");
    }
}

// "Построить" builds the sequence before the renderer takes up the request; "Остановить" in
// between leaves the last drawing on the surface with its sequence replaced. Its edges cannot be
// told then, and no file is begun, until the renderer draws again.
TEST_F(SvgWriter, AReplacedSequenceUnderTheLastDrawingIsRefusedUntilTheNextDrawing) {
    const Drawing drawing{"one way, green, order 12", 640, 480, 12, false, 350, 350, 1, 2, false};
    draw_on_surface(drawing);
    fold_count = 13;
    build_fold_sequence();

    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    const platform::FileWriteResult refused = platform::write_svg(buffer, describe_picture);
    EXPECT_FALSE(refused.written());
    EXPECT_TRUE(refused.reason.contains(QStringLiteral("BMP или PNG")))
        << refused.reason.toStdString();
    EXPECT_EQ(refused.error_number, 0);
    EXPECT_TRUE(svg.isEmpty());

    draw_on_surface(drawing);
    const Rendered rendered = write_and_render(describe_picture);
    ASSERT_EQ(rendered.problem, "");
    EXPECT_EQ(picture_difference(rendered.pixels, surface_copy()), "");
}
