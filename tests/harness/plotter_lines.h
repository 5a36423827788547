// An SVG for a plotter read on our own, with no code of the program's and no Qt, and checked
// against the line that it should hold: its size in millimetres and its view box, then every
// path, its colour and its vertices in order, against the edges of a dragon by the closed turn
// rule (or any edges a test tells). The in-process tests and dragon_picture_check use it alike.
#pragma once

#include "tests/harness/expected_picture.h"

#include <cstdint>
#include <functional>
#include <string>

namespace harness {

// One edge of the line, from corner to corner, in pixels of the surface, and its colour.
struct LineEdge {
    Point from, to;
    rgb_colour colour;
};

// The edges in the order of drawing, one a call; false once there are no more.
using LineEdges = std::function<bool(LineEdge& edge)>;

// The edges of the whole dragon, worked out one at a time from the closed turn rule.
LineEdges edges_of(const Dragon& dragon);

// What a plotter's file must be: the surface that its view box shows, the size of a pixel on
// paper, and the line.
struct PlotterLine {
    int width, height;          // the view box, in pixels
    double millimetres_a_pixel; // its width and height are the view box's times this
    LineEdges edges;
};

// A path holds at most this many edges: the line goes on in the next path, from where it ended.
constexpr std::int64_t largest_path_edges = std::int64_t{1} << 21;

struct PlotterVerdict {
    std::string problem; // the first way in which the file differs; empty when it holds the line
    std::int64_t paths = 0;
    std::int64_t moves = 0; // every M or m in the paths' data
    std::int64_t edges = 0;
};

// Reads the text of the file and checks it against the line: the width and height in
// millimetres to a ten-thousandth, the view box, a stroke one pixel wide; then the paths, each of
// one colour, the first starting at the line's first corner and each other one where the one
// before it ended, with one vertex for every edge's end, in order; a run of edges of one colour
// in one path, unless that path is full (largest_path_edges).
PlotterVerdict check_plotter_file(const std::string& text, const PlotterLine& line);

} // namespace harness
