// Picture files: the format by the name's extension, and a write through a temporary file.
#include "platform/picture_file.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

namespace platform {

namespace {

PictureFileResult failure(QFileDevice::FileError error, const QString& reason) {
    return PictureFileResult{false, error, reason};
}

// The file's error in the system's words. A write that the system cuts short (a full disk, a
// file size limit) sets no system error, and the file then has only Qt's "Unknown error", which
// a fresh file has too.
PictureFileResult file_failure(const QSaveFile& file) {
    const QString reason = file.errorString();
    if (reason == QFile().errorString())
        return failure(file.error(), QStringLiteral("the file could not be written whole: the "
                                                    "disk is full, or the file is larger than "
                                                    "the system allows"));
    return failure(file.error(), reason);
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
    QImageWriter writer(&file, format);
    if (!writer.write(picture)) {
        const PictureFileResult result =
            file.error() != QFileDevice::NoError
                ? file_failure(file)
                : failure(QFileDevice::NoError, QStringLiteral("the picture could not be encoded"));
        file.cancelWriting();
        return result;
    }
    if (!file.commit())
        return file_failure(file);
    return PictureFileResult{true, QFileDevice::NoError, {}};
}

} // namespace platform
