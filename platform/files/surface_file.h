// The surface of a picture made without a window into its file (dragon --render). Inside the
// platform; the program never includes this header.
#pragma once

#include "platform/files/error_texts.h"
#include "platform/files/picture_file.h"

#include <QByteArray>

namespace platform {

// What the command line chooses of a picture's file beside its format: the size of a pixel on
// paper, which a BMP and a PNG state and an SVG for a plotter is measured by, and whether an SVG
// holds the line for a plotter instead of the surface's exact pixels.
struct PictureFileStyle {
    double pixels_per_metre;
    bool plotter = false;
};

// Writes the picture into the file at the path, the command line's bytes, as write_picture_file
// writes it: for a raster format the surface's own pixels, not a copy, under the lock for the
// whole write, so that the largest surface is not held twice; for SVG the edges that the program
// describes, which need no surface, exact or for a plotter.
FileWriteResult write_surface_picture(const QByteArray& path, const PictureFormat& format,
                                      const PictureFileStyle& style);

} // namespace platform
