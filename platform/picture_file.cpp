// Picture files: the format by the name's extension, and a write through a temporary file.
#include "platform/picture_file.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <optional>

namespace platform {

namespace {

PictureFileResult failure(QFileDevice::FileError error, const QString& reason) {
    return PictureFileResult{false, error, reason};
}

// The file's error in the system's words. A write that the system cuts short (a full disk, a
// file size limit) sets no system error, and sometimes no error of the file either: the file
// then has only Qt's "Unknown error", which a fresh file has too.
PictureFileResult file_failure(const QSaveFile& file) {
    const QFileDevice::FileError error =
        file.error() != QFileDevice::NoError ? file.error() : QFileDevice::WriteError;
    const QString reason = file.errorString();
    if (reason == QFile().errorString())
        return failure(error, QStringLiteral("the file could not be written whole: the disk is "
                                             "full, or the file is larger than the system "
                                             "allows"));
    return failure(error, reason);
}

// Encodes the picture into the open file; what goes wrong is told as the result, nothing when
// all went in. A BMP goes straight in, and as it cannot fail but for the file, a failure is the
// file's. A PNG, a small fraction of the surface, is encoded in memory first: libpng prints a
// line of its own on the standard error when a write fails under it.
std::optional<PictureFileResult> encode(const QImage& picture, const char* format,
                                        QSaveFile& file) {
    if (qstrcmp(format, "PNG") != 0) {
        if (!QImageWriter(&file, format).write(picture))
            return file_failure(file);
        return std::nullopt;
    }
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, format).write(picture))
        return failure(QFileDevice::NoError, QStringLiteral("the picture could not be encoded"));
    if (file.write(encoded) != encoded.size())
        return file_failure(file);
    return std::nullopt;
}

} // namespace

const char* picture_format_for(const QString& path) {
    if (path.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive))
        return "BMP";
    if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return "PNG";
    return nullptr;
}

PictureFileResult write_picture_file(const QImage& picture, const QString& path) {
    const char* format = picture_format_for(path);
    if (format == nullptr)
        return failure(QFileDevice::NoError,
                       QStringLiteral("the file name must end in .bmp or .png"));
    if (picture.isNull())
        return failure(QFileDevice::NoError, QStringLiteral("there is no picture yet"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file_failure(file);
    if (const std::optional<PictureFileResult> failed = encode(picture, format, file)) {
        file.cancelWriting();
        return *failed;
    }
    if (!file.commit())
        return file_failure(file);
    return PictureFileResult{true, QFileDevice::NoError, {}};
}

} // namespace platform
