// Picture files: the formats that a picture of the surface is written in, which of them a file
// gets, and the writing itself, never half done. For the save command and for the picture made
// without a window. Inside the platform; the program never includes this header.
#pragma once

#include "platform/files/error_texts.h"

#include <QByteArray>
#include <QString>

#include <span>

class QImage;

namespace platform {

// The raster formats hold the surface's pixels; an SVG holds the edges drawn on it, as the
// program describes them (describe_picture), and needs no pixels.
enum class PictureKind { bmp, png, svg };

// One format: the save dialog's filter for it, the suffix that names it (and that the dialog adds
// to a name without one), and what kind of file it is.
struct PictureFormat {
    const char* filter;
    const char* suffix;
    PictureKind kind;
};

// Every format, in the save dialog's order. The first, an uncompressed 24-bit BMP, is the default;
// the second, an 8-bit RGB PNG from our own encoder (png_encoder.h), is as exact and far
// smaller; the third, SVG (svg_writer.h), gives the same pixels when rendered at scale 1.
std::span<const PictureFormat> picture_formats();

const PictureFormat& bmp_format();
const PictureFormat& png_format();
const PictureFormat& svg_format();

// The format whose filter is the text; the default for any other text.
const PictureFormat& picture_format_of_filter(const QString& filter);

// The suffixes of every format, with their dots (".bmp"), in the save dialog's order.
QStringList picture_suffixes();

// The format that the file name's suffix names (".bmp", ".png" or ".svg", in any case); null for
// any other name.
const PictureFormat* picture_format_named_by(const QString& path);

// The format of a picture written to the path: the one that its name names, otherwise the chosen
// one. Every writer of pictures asks here, so that a name means one format wherever it is typed.
const PictureFormat& picture_format_for(const QString& path,
                                        const PictureFormat& chosen = bmp_format());

// Writes the picture into the file in the raster format. It goes into a new file beside the
// target first, which replaces the target only once it is whole (see replace_file), so that a
// failure leaves an existing file as it was and nothing beside it. A link is followed only to a
// file whose name ends in the format's suffix. The path is the system's bytes, or a name as Qt
// shows it.
FileWriteResult write_picture_file(const QImage& picture, const QByteArray& path,
                                   const PictureFormat& format);
FileWriteResult write_picture_file(const QImage& picture, const QString& path,
                                   const PictureFormat& format);

// Writes the picture that the program describes into the file as SVG, in the same way.
FileWriteResult write_described_picture_file(const QByteArray& path);
FileWriteResult write_described_picture_file(const QString& path);

// Writes the line of the picture that the program describes into the file as an SVG for a
// plotter (plotter_svg.h), measured at the density, in the same way.
FileWriteResult write_plotter_picture_file(const QByteArray& path, double pixels_per_metre);

} // namespace platform
