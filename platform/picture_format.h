// The formats that a picture of the surface is written in, and which of them a file gets. Inside
// the platform; the program never includes this header.
#pragma once

#include <QString>

#include <span>

namespace platform {

// One format: the save dialog's filter for it, the suffix that names it (and that the dialog adds
// to a name without one), and the name of Qt's encoder.
struct PictureFormat {
    const char* filter;
    const char* suffix;
    const char* encoder;
};

// Every format, in the save dialog's order. The first, an uncompressed 24-bit BMP, is the default;
// the second, PNG, is as exact and far smaller.
std::span<const PictureFormat> picture_formats();

const PictureFormat& bmp_format();
const PictureFormat& png_format();

// The format whose filter is the text; the default for any other text.
const PictureFormat& picture_format_of_filter(const QString& filter);

// The format of a picture written to the path: the one whose suffix ends the file name (".bmp" or
// ".png", in any case), otherwise the chosen one. Every writer of pictures asks here, so that a
// name means one format wherever it is typed.
const PictureFormat& picture_format_for(const QString& path,
                                        const PictureFormat& chosen = bmp_format());

} // namespace platform
