// Our own BMP encoder, for pictures of the surface: the rows turned into the file's 24-bit rows on
// every core, a stretch of rows at a time, and written in the order of the file. Inside the
// platform; the program never includes this header.
#pragma once

#include "platform/files/error_texts.h"

class QImage;
class QIODevice;

namespace platform {

// Writes the picture, which is not null, as an uncompressed 24-bit BMP into the device, byte for
// byte as Qt's own BMP writer does: a 54-byte header with the picture's dots per metre, then the
// rows from the bottom up, each in blue, green and red and padded to four bytes. Returns an empty
// result once every byte is handed to the device; the reason, when the device refuses a write.
FileWriteResult write_bmp(const QImage& picture, QIODevice& device);

} // namespace platform
