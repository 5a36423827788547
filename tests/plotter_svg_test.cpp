// The SVG for a plotter, read on our own: its paths hold the line of the edges told, in their
// order and colours, with its size in millimetres; rendered by an independent renderer at its
// density on the background, it gives the pixels that the same edges leave on a surface. Pictures
// told edge by edge by hand, and the real program's description of what it drew.
#include "app/program_state.h"
#include "engine/fold_sequence.h"
#include "platform/files/plotter_svg.h"
#include "platform/surface/surface_view.h"
#include "platform/window_services.h"
#include "tests/harness/described_pictures.h"
#include "tests/harness/plotter_lines.h"
#include "tests/harness/surface.h"
#include "tests/harness/svg_rendering.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace harness;

// The renderer draws on the drawing window's surface, which the frame holds.
using PlotterSvg = ProgramFrameTest;

constexpr double millimetres_a_pixel = 1000.0 / platform::surface_pixels_per_metre;

QByteArray plotter_file(platform::PictureDescription describe,
                        double pixels_per_metre = platform::surface_pixels_per_metre) {
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    const platform::FileWriteResult result =
        platform::write_plotter_svg(buffer, pixels_per_metre, describe);
    EXPECT_TRUE(result.written()) << result.reason.toStdString();
    return svg;
}

rgb_colour model_colour(colour_value colour) {
    return make_colour(colour & 0xff, colour >> 8 & 0xff, colour >> 16 & 0xff);
}

// The edges told, one at a time, as the check reads a line.
LineEdges edges_told(const std::vector<PictureEdge>& edges) {
    auto next = std::make_shared<std::size_t>(0);
    return [&edges, next](LineEdge& edge) {
        if (*next == edges.size())
            return false;
        const PictureEdge& told_edge = edges[(*next)++];
        edge = {{told_edge.from_x, told_edge.from_y},
                {told_edge.to_x, told_edge.to_y},
                model_colour(told_edge.colour)};
        return true;
    };
}

// The file rendered at its view box's size, one pixel a pixel, on the background.
QImage rendered_on(const QByteArray& svg, int width, int height, colour_value background) {
    const QRgb pixel = value_pixel(background);
    const RenderedSvg rendered = render_svg(svg, {width, height, QColor(pixel).name().toLatin1()});
    EXPECT_EQ(rendered.problem, "");
    return rendered.pixels;
}

// A loop of the colours in turn: green, green, pink, pink, pink, green.
std::vector<PictureEdge> runs_of_colours() {
    const colour_value green_value = rgb(0, 100, 0), pink_value = rgb(230, 140, 140);
    return {{5, 5, 20, 5, green_value},  {20, 5, 20, 20, green_value}, {20, 20, 10, 20, pink_value},
            {10, 20, 10, 2, pink_value}, {10, 2, 25, 2, pink_value},   {25, 2, 25, 5, green_value}};
}

} // namespace

TEST_F(PlotterSvg, HoldsTheLineOfTheEdgesInTheirOrderAndGivesTheirPixels) {
    const colour_value grey_value = rgb(127, 127, 127), white_value = rgb(255, 255, 255);
    const colour_value blue_value = rgb(0, 0, 120);
    struct Case {
        const char* what;
        HandDrawn picture;
        std::int64_t paths, moves;
        bool rendered; // small enough for the renderer to take
    };
    const std::vector<Case> cases = {
        {"nothing drawn", {40, 30, grey_value, {}}, 0, 0, true},
        {"one colour: a loop that crosses itself and meets its own corners",
         {40,
          30,
          grey_value,
          {{5, 5, 20, 5, blue_value},
           {20, 5, 20, 20, blue_value},
           {20, 20, 10, 20, blue_value},
           {10, 20, 10, 2, blue_value},
           {10, 2, 25, 2, blue_value},
           {25, 2, 25, 5, blue_value},
           {25, 5, 20, 5, blue_value}}},
         1,
         1,
         true},
        {"one colour: edges wholly off, partly off, and far beyond 16 bits, none cut",
         {50,
          40,
          grey_value,
          {{-10, 5, -1, 5, blue_value},
           {-1, 5, -1, 50, blue_value},
           {-1, 50, 10, 50, blue_value},
           {10, 50, 10, 35, blue_value},
           {10, 35, 60, 35, blue_value},
           {60, 35, 60, -3, blue_value},
           {49, -3, 49, 0, blue_value},
           {49, 0, 100000, 0, blue_value},
           {100000, 0, 100000, 39, blue_value},
           {100000, 39, -70000, 39, blue_value}}},
         1,
         2, // the gap from (60, -3) to (49, -3) is a move
         true},
        {"runs of colours, each a path from where the one before it ended",
         {30, 30, white_value, runs_of_colours()},
         3,
         3,
         true},
        {"the gradient, edge 2, alternating: a path an edge",
         {120, 100, white_value, dragon_edges(11, true, 3, 10, 10, 2, gradient)},
         2048,
         2048,
         true},
        {"every edge its own colour",
         {150, 150, white_value, dragon_edges(13, false, 4, 75, 75, 1, every_edge_its_own)},
         8192,
         8192,
         true},
        {"one colour, edge 1: the line goes on in a second path once the first is full",
         {2400, 2400, grey_value, dragon_edges(22, false, 4, 1400, 1000, 1, green)},
         2,
         2,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        told = &c.picture;
        const QByteArray svg = plotter_file(tell_hand_drawn);
        const PlotterVerdict verdict = check_plotter_file(
            svg.toStdString(),
            {c.picture.width, c.picture.height, millimetres_a_pixel, edges_told(c.picture.edges)});
        EXPECT_EQ(verdict.problem, "");
        EXPECT_EQ(verdict.edges, static_cast<std::int64_t>(c.picture.edges.size()));
        EXPECT_EQ(verdict.paths, c.paths);
        EXPECT_EQ(verdict.moves, c.moves);
        // The background is the paper's.
        EXPECT_FALSE(svg.contains("<rect"));
        if (c.rendered) {
            EXPECT_EQ(picture_difference(
                          rendered_on(svg, c.picture.width, c.picture.height, c.picture.background),
                          drawn_by_raster(c.picture)),
                      "");
        }
    }
}

TEST_F(PlotterSvg, GivesItsSizeInMillimetresAtTheDensityAndItsViewBoxInPixels) {
    const HandDrawn picture{640, 480, rgb(127, 127, 127), runs_of_colours()};
    told = &picture;
    struct Density {
        double pixels_per_metre;
        const char* size; // as the file gives it
    };
    const Density densities[] = {
        {platform::surface_pixels_per_metre, "width=\"162.5603mm\" height=\"121.9202mm\""},
        {300 / 0.0254, "width=\"54.1867mm\" height=\"40.64mm\""},
        {1000, "width=\"640mm\" height=\"480mm\""},
    };
    for (const Density& density : densities) {
        SCOPED_TRACE(density.size);
        const QByteArray svg = plotter_file(tell_hand_drawn, density.pixels_per_metre);
        EXPECT_TRUE(svg.contains(density.size)) << svg.left(300).toStdString();
        EXPECT_TRUE(svg.contains("viewBox=\"0 0 640 480\""));
        EXPECT_EQ(check_plotter_file(svg.toStdString(), {640, 480, 1000 / density.pixels_per_metre,
                                                         edges_told(picture.edges)})
                      .problem,
                  "");
    }
}

TEST_F(PlotterSvg, TheProgramsDescriptionIsTheDragonsLineByTheClosedRule) {
    for (const Drawing& drawing : program_drawings) {
        SCOPED_TRACE(drawing.what);
        draw_on_surface(drawing);
        // The model's dragon: preset 1 turns first up one way and right alternating, as the
        // drawing does; a drawing stopped after its first edge is the dragon of no folds.
        const Dragon dragon{.video_choice = 1,
                            .fold_count = drawing.stopped ? 0 : drawing.order,
                            .edge_length = drawing.edge_length,
                            .alternating_turns = drawing.alternating,
                            .colour_choice = drawing.colour == 0 ? 2 : drawing.colour,
                            .multicolour = drawing.colour == 0,
                            .width = drawing.width,
                            .height = drawing.height,
                            .start = Point{drawing.start_x, drawing.start_y}};
        const QByteArray svg = plotter_file(describe_picture);
        const PlotterVerdict verdict =
            check_plotter_file(svg.toStdString(), {drawing.width, drawing.height,
                                                   millimetres_a_pixel, edges_of(dragon)});
        EXPECT_EQ(verdict.problem, "");
        EXPECT_EQ(verdict.edges, edge_count(dragon));
        // A single colour is one path, with one move.
        if (drawing.colour != 0) {
            EXPECT_EQ(verdict.paths, 1);
            EXPECT_EQ(verdict.moves, 1);
        }
        const colour_value background =
            drawing.colour == 0 ? rgb(255, 255, 255) : rgb(127, 127, 127);
        EXPECT_EQ(picture_difference(rendered_on(svg, drawing.width, drawing.height, background),
                                     surface_copy()),
                  "");
    }
}

// As the exact SVG: the last drawing's sequence built anew for a drawing stopped before its first
// edge leaves nothing to tell, and no file is begun.
TEST_F(PlotterSvg, AReplacedSequenceUnderTheLastDrawingIsRefused) {
    draw_on_surface({"one way, green, order 12", 640, 480, 12, false, 350, 350, 1, 2, false});
    fold_count = 13;
    build_fold_sequence();
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    const platform::FileWriteResult refused =
        platform::write_plotter_svg(buffer, platform::surface_pixels_per_metre);
    EXPECT_FALSE(refused.written());
    EXPECT_EQ(refused.reason, platform::untold_edges_reason);
    EXPECT_EQ(refused.error_number, 0);
    EXPECT_TRUE(svg.isEmpty());
}
