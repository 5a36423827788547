// Picture files: the formats, the one rule that picks a file's format, and the writing.
#include "platform/files/picture_file.h"

#include "platform/files/file_replacement.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <array>

namespace platform {

namespace {

// Qt writes an RGB32 image as a 24-bit uncompressed BMP, and as an 8-bit RGB PNG.
constexpr std::array<PictureFormat, 2> formats{{
    {"Bitmap Files(*.bmp)", "bmp", "BMP"},
    {"PNG Files(*.png)", "png", "PNG"},
}};

const QString encoding_failed = QStringLiteral("Рисунок не удалось закодировать.");
const QString no_picture = QStringLiteral("Рисунка ещё нет.");

// A BMP goes straight into the file, so that the largest surface is not held twice. A PNG, a
// small fraction of the surface, is encoded in memory first: libpng prints a line of its own on
// the standard error when a write fails under it.
QString encode(const QImage& picture, const PictureFormat& format, QIODevice& device) {
    if (&format != &png_format())
        return QImageWriter(&device, format.encoder).write(picture) ? QString() : encoding_failed;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, format.encoder).write(picture))
        return encoding_failed;
    device.write(encoded);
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

namespace {

// The command line's words for the reasons of our own.
QString note_on(const QString& reason) {
    if (reason == no_picture)
        return QStringLiteral("there is no picture yet");
    if (reason == encoding_failed)
        return QStringLiteral("the picture could not be encoded");
    return {};
}

template <typename Path>
PictureFileResult write_picture_at(const QImage& picture, const Path& path,
                                   const PictureFormat& format) {
    if (picture.isNull())
        return {false, 0, no_picture, note_on(no_picture)};
    ReplacementRules rules;
    const QByteArray ending = '.' + QByteArray(format.suffix);
    rules.linked_name_ending = ending.constData();
    const FileWriteResult result = replace_file(
        path, [&](QIODevice& device) { return encode(picture, format, device); }, rules);
    return {result.written(), result.error_number, result.reason,
            result.note.isEmpty() ? note_on(result.reason) : result.note};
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

} // namespace platform
