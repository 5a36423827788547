// Picture files: the whole surface, or any picture, written in the format that the file's name
// asks for, never half-written. For the save command and the picture made without a window. The
// program never includes this header.
#pragma once

#include <QString>

class QImage;

namespace platform {

// The format for a file name: "BMP" for a name ending in .bmp, "PNG" for .png, in any case; null
// for any other name.
const char* picture_format_for(const QString& path);

// Writes the picture into the file in the format of its name; an RGB32 picture goes into a BMP
// as 24 bits per pixel, uncompressed. It is written to a temporary file beside the target first,
// which replaces the target only once it is whole, so that a failure leaves an existing file as
// it was and leaves nothing behind. Returns an empty text when the file was written, otherwise
// the reason, in the system's words where it has them.
QString write_picture_file(const QImage& picture, const QString& path);

} // namespace platform
