// Picture files: the formats, the one rule that picks a file's format, and the writing.
#include "platform/files/picture_file.h"

#include "platform/files/file_replacement.h"
#include "platform/files/png_encoder.h"
#include "platform/files/svg_writer.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <array>
#include <cassert>

namespace platform {

namespace {

// Qt writes an RGB32 image as a 24-bit uncompressed BMP.
constexpr std::array<PictureFormat, 3> formats{{
    {"Bitmap Files(*.bmp)", "bmp", PictureKind::bmp},
    {"PNG Files(*.png)", "png", PictureKind::png},
    {"SVG Files(*.svg)", "svg", PictureKind::svg},
}};

const QString encoding_failed = QStringLiteral("Рисунок не удалось закодировать.");

// Both go straight into the file, so that the largest surface is not held twice.
FileWriteResult encode(const QImage& picture, const PictureFormat& format, QIODevice& device) {
    assert(format.kind != PictureKind::svg && "an SVG is written from the picture's description");
    if (format.kind == PictureKind::png)
        return write_png(picture, device);
    if (!QImageWriter(&device, "BMP").write(picture))
        return {0, encoding_failed};
    return {};
}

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

const PictureFormat& svg_format() {
    return formats[2];
}

const PictureFormat& picture_format_of_filter(const QString& filter) {
    for (const PictureFormat& format : formats) {
        if (filter == QLatin1String(format.filter))
            return format;
    }
    return formats[0];
}

const PictureFormat* picture_format_named_by(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    for (const PictureFormat& format : formats) {
        if (suffix.compare(QLatin1String(format.suffix), Qt::CaseInsensitive) == 0)
            return &format;
    }
    return nullptr;
}

const PictureFormat& picture_format_for(const QString& path, const PictureFormat& chosen) {
    const PictureFormat* named = picture_format_named_by(path);
    return named != nullptr ? *named : chosen;
}

PictureFileResult write_picture_file(const QImage& picture, const QString& path,
                                     const PictureFormat& format) {
    if (picture.isNull())
        return {false, 0, QStringLiteral("Рисунка ещё нет.")};
    const FileWriteResult result =
        replace_file(path, [&](QIODevice& device) { return encode(picture, format, device); });
    return {result.written(), result.error_number, result.reason};
}

PictureFileResult write_described_picture_file(const QString& path) {
    const FileWriteResult result =
        replace_file(path, [](QIODevice& device) { return write_svg(device); });
    return {result.written(), result.error_number, result.reason};
}

} // namespace platform
