// SVG files of the dragon's centre line for a pen plotter or a laser cutter, written from the
// edges that the program describes: the line itself in the order of drawing, where the exact SVG
// (svg_writer.h) gives the surface's pixels. Inside the platform; the program never includes this
// header.
#pragma once

#include "platform/files/error_texts.h"
#include "platform/files/svg_writer.h"

class QIODevice;

namespace platform {

// Writes the picture that the description tells as an SVG 1.1 file for a plotter: the line
// through the centres of the edges' pixels, in the order of drawing, as one <path> for each run
// of edges of one colour, every run starting where the one before it ended; so a single colour
// is one path with one move (past 2^21 edges, a path for every 2^21 of them, each going on where
// the last one ended), and the gradient, whose colour changes at every edge, a path an edge.
// Nothing is cut: not where a later edge covers an earlier one, nor at the picture's borders. There
// is no background, which is the paper's. Width and height are in millimetres at the density, the
// view box in pixels, and the stroke one pixel wide with square caps: rendered at that density on
// the background, the file gives the surface's pixels.
//
// The description is asked once. When it cannot tell the picture, returns why and writes
// nothing. On a shortage of memory returns the reason with ENOMEM; the device may then hold part
// of a file.
FileWriteResult write_plotter_svg(QIODevice& device, double pixels_per_metre,
                                  PictureDescription describe = describe_picture);

} // namespace platform
