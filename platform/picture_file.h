// Picture files: the whole surface, or any picture, written in the format that the file's name
// asks for, never half-written. For the save command and the picture made without a window. The
// program never includes this header.
#pragma once

#include <QFileDevice>
#include <QString>

class QImage;

namespace platform {

// The format for a file name: "BMP" for a name ending in .bmp, "PNG" for .png, in any case; null
// for any other name.
const char* picture_format_for(const QString& path);

struct PictureFileResult {
    bool written = false;
    // The file's own error when it has one, for a caller that words the reason itself.
    QFileDevice::FileError error = QFileDevice::NoError;
    // Why the file was not written: the system's words where it has them, else our own.
    QString reason;
};

// Writes the picture into the file in the format of its name; an RGB32 picture goes into a BMP
// as 24 bits per pixel, uncompressed. It is written to a temporary file beside the target first,
// which replaces the target only once it is whole, so that a failure leaves an existing file as
// it was and leaves nothing behind.
PictureFileResult write_picture_file(const QImage& picture, const QString& path);

} // namespace platform
