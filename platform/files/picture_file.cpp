// Picture files: the formats, the one rule that picks a file's format, and the writing.
#include "platform/files/picture_file.h"

#include "platform/files/file_replacement.h"
#include "platform/files/plotter_svg.h"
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

// The 0 stands where a system error number would be: neither of these refusals comes from a system
// call.
constexpr OwnRefusal encoding_failed{0, u"Рисунок не удалось закодировать.",
                                     "the picture could not be encoded"};
constexpr OwnRefusal no_picture{0, u"Рисунка ещё нет.", "there is no picture yet"};

// Both go straight into the file, so that the largest surface is not held twice.
FileWriteResult encode(const QImage& picture, const PictureFormat& format, QIODevice& device) {
    assert(format.kind != PictureKind::svg && "an SVG is written from the picture's description");
    if (format.kind == PictureKind::png)
        return write_png(picture, device);
    // Any failure that the image writer reports becomes this one refusal; its own error text is
    // not passed on.
    return QImageWriter(&device, "BMP").write(picture) ? FileWriteResult{}
                                                       : own_refusal(encoding_failed);
}

} // namespace

// The span and the references below point into the constant table, so they stay valid for the
// whole run and can be kept.
std::span<const PictureFormat> picture_formats() {
    return formats;
}

// This and the next two functions pick by position, so reordering the table means changing their
// indexes as well.
const PictureFormat& bmp_format() {
    return formats[0];
}

const PictureFormat& png_format() {
    return formats[1];
}

const PictureFormat& svg_format() {
    return formats[2];
}

// The filter has to match exactly, case included.
const PictureFormat& picture_format_of_filter(const QString& filter) {
    for (const PictureFormat& format : formats) {
        if (filter == QLatin1String(format.filter))
            return format;
    }
    return formats[0];
}

QStringList picture_suffixes() {
    QStringList suffixes;
    for (const PictureFormat& format : formats)
        suffixes.append(QLatin1Char('.') + QString::fromLatin1(format.suffix));
    return suffixes;
}

// Only what follows the last dot counts: "a.bmp.PNG" gives "PNG", which matches png. A name
// without a dot has an empty suffix and matches no format.
const PictureFormat* picture_format_named_by(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    for (const PictureFormat& format : formats) {
        if (suffix.compare(QLatin1String(format.suffix), Qt::CaseInsensitive) == 0)
            return &format;
    }
    return nullptr;
}

// The name wins over the choice: "a.svg" with BMP chosen gives SVG, while "a.txt" gives BMP. The
// result may be the very object passed as chosen, so that object must outlive the use of the
// result.
const PictureFormat& picture_format_for(const QString& path, const PictureFormat& chosen) {
    const PictureFormat* named = picture_format_named_by(path);
    return named != nullptr ? *named : chosen;
}

namespace {

// The content into the file at the path, following a link only to a file whose name ends in the
// format's suffix.
template <typename Path>
FileWriteResult write_content_at(const Path& path, const PictureFormat& format,
                                 const ContentWriter& write_content) {
    ReplacementRules rules;
    // A named variable, not a temporary, because constData points into it and the characters must
    // still be there while replace_file runs. For BMP it holds ".bmp".
    const QByteArray ending = '.' + QByteArray(format.suffix);
    rules.linked_name_ending = ending.constData();
    return replace_file(path, write_content, rules);
}

template <typename Path>
FileWriteResult write_picture_at(const QImage& picture, const Path& path,
                                 const PictureFormat& format) {
    // Refused before replace_file is called, so an empty picture never touches the file at the
    // path.
    if (picture.isNull())
        return own_refusal(no_picture);
    // The writer holds references to this call's arguments, so it is good only until the call
    // returns.
    return write_content_at(path, format,
                            [&](QIODevice& device) { return encode(picture, format, device); });
}

template <typename Path>
FileWriteResult write_described_picture_at(const Path& path) {
    // No image is passed: write_svg gets just the device, and the edges come from the program's
    // description. Hence there is no check for a null picture here.
    return write_content_at(path, svg_format(),
                            [](QIODevice& device) { return write_svg(device); });
}

} // namespace

FileWriteResult write_picture_file(const QImage& picture, const QByteArray& path,
                                   const PictureFormat& format) {
    // The format must be a raster one, since encode asserts that it is not SVG. The path's suffix
    // is not consulted: a caller that wants the name to decide asks picture_format_for first.
    return write_picture_at(picture, path, format);
}

FileWriteResult write_picture_file(const QImage& picture, const QString& path,
                                   const PictureFormat& format) {
    return write_picture_at(picture, path, format);
}

FileWriteResult write_described_picture_file(const QByteArray& path) {
    return write_described_picture_at(path);
}

FileWriteResult write_described_picture_file(const QString& path) {
    return write_described_picture_at(path);
}

FileWriteResult write_plotter_picture_file(const QByteArray& path, double pixels_per_metre) {
    // The format is SVG whatever the path's suffix says; it serves here only for the ending that a
    // link's target must have. The density goes unchanged to write_plotter_svg, which derives the
    // millimetres from it: at 4000 pixels per metre, a pixel is 0.25 mm.
    return write_content_at(path, svg_format(), [&](QIODevice& device) {
        return write_plotter_svg(device, pixels_per_metre);
    });
}

} // namespace platform
