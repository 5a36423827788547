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
#include <cerrno>
#include <new>

namespace platform {

namespace {

// Qt writes an RGB32 image as a 24-bit uncompressed BMP.
constexpr std::array<PictureFormat, 3> formats{{
    {"Bitmap Files(*.bmp)", "bmp", PictureKind::bmp},
    {"PNG Files(*.png)", "png", PictureKind::png},
    {"SVG Files(*.svg)", "svg", PictureKind::svg},
}};

const QString encoding_failed = QStringLiteral("Рисунок не удалось закодировать.");
const QString no_picture = QStringLiteral("Рисунка ещё нет.");

// An encoder's result as replace_file takes it: the reason, and memory that ran short thrown,
// which replace_file tells with the system's error.
QString content_reason(const FileWriteResult& result) {
    if (result.error_number == ENOMEM)
        throw std::bad_alloc();
    return result.reason;
}

// Both go straight into the file, so that the largest surface is not held twice.
QString encode(const QImage& picture, const PictureFormat& format, QIODevice& device) {
    assert(format.kind != PictureKind::svg && "an SVG is written from the picture's description");
    if (format.kind == PictureKind::png)
        return content_reason(write_png(picture, device));
    return QImageWriter(&device, "BMP").write(picture) ? QString() : encoding_failed;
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

QStringList picture_suffixes() {
    QStringList suffixes;
    for (const PictureFormat& format : formats)
        suffixes.append(QLatin1Char('.') + QString::fromLatin1(format.suffix));
    return suffixes;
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

namespace {

// The command line's words for the reasons of our own.
QString note_on(const QString& reason) {
    if (reason == no_picture)
        return QStringLiteral("there is no picture yet");
    if (reason == encoding_failed)
        return QStringLiteral("the picture could not be encoded");
    return {};
}

// The content into the file at the path, following a link only to a file whose name ends in the
// format's suffix.
template <typename Path>
PictureFileResult write_content_at(const Path& path, const PictureFormat& format,
                                   const ContentWriter& write_content) {
    ReplacementRules rules;
    const QByteArray ending = '.' + QByteArray(format.suffix);
    rules.linked_name_ending = ending.constData();
    const FileWriteResult result = replace_file(path, write_content, rules);
    return {result.written(), result.error_number, result.reason,
            result.note.isEmpty() ? note_on(result.reason) : result.note};
}

template <typename Path>
PictureFileResult write_picture_at(const QImage& picture, const Path& path,
                                   const PictureFormat& format) {
    if (picture.isNull())
        return {false, 0, no_picture, note_on(no_picture)};
    return write_content_at(path, format,
                            [&](QIODevice& device) { return encode(picture, format, device); });
}

template <typename Path>
PictureFileResult write_described_picture_at(const Path& path) {
    return write_content_at(path, svg_format(),
                            [](QIODevice& device) { return content_reason(write_svg(device)); });
}

} // namespace

PictureFileResult write_picture_file(const QImage& picture, const QByteArray& path,
                                     const PictureFormat& format) {
    return write_picture_at(picture, path, format);
}

PictureFileResult write_picture_file(const QImage& picture, const QString& path,
                                     const PictureFormat& format) {
    return write_picture_at(picture, path, format);
}

PictureFileResult write_described_picture_file(const QByteArray& path) {
    return write_described_picture_at(path);
}

PictureFileResult write_described_picture_file(const QString& path) {
    return write_described_picture_at(path);
}

} // namespace platform
