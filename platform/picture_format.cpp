// The picture formats and the one rule that picks a file's format.
#include "platform/picture_format.h"

#include <QFileInfo>

#include <array>

namespace platform {

namespace {

// Qt writes an RGB32 image as a 24-bit uncompressed BMP, and as an 8-bit RGB PNG.
constexpr std::array<PictureFormat, 2> formats{{
    {"Bitmap Files(*.bmp)", "bmp", "BMP"},
    {"PNG Files(*.png)", "png", "PNG"},
}};

} // namespace

std::span<const PictureFormat> picture_formats() {
    return formats;
}

const PictureFormat& bmp_format() {
    return formats[0];
}

const PictureFormat& png_format() {
    return formats[1];
}

const PictureFormat& picture_format_of_filter(const QString& filter) {
    for (const PictureFormat& format : formats) {
        if (filter == QLatin1String(format.filter))
            return format;
    }
    return formats[0];
}

const PictureFormat& picture_format_for(const QString& path, const PictureFormat& chosen) {
    const QString suffix = QFileInfo(path).suffix();
    for (const PictureFormat& format : formats) {
        if (suffix.compare(QLatin1String(format.suffix), Qt::CaseInsensitive) == 0)
            return format;
    }
    return chosen;
}

} // namespace platform
