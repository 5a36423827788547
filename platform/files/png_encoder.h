// Our own PNG encoder over zlib, for pictures of the surface: the rows are cut into bands that
// several threads filter and compress at once, and the bands are joined into one zlib stream, as
// parallel compressors do. Inside the platform; the program never includes this header.
#pragma once

#include "platform/files/error_texts.h"

class QImage;
class QIODevice;

namespace platform {

// How the rows are filtered before compression: as they are, as the difference to the row
// above, or each band in whichever of the two compresses its first rows smaller.
enum class PngRowFilter { none, up, smaller_of_none_and_up };

// The defaults are what png_encoder_bench found for the order-23 dragon on 3200 x 2400: a
// gradient on white is smallest unfiltered, one colour on grey as differences to the row above,
// so each band takes whichever suits it; level 6 makes both files about as small as Qt's
// (libpng's) or smaller, where level 5 leaves the one-colour file a fifth larger, and on every
// core either level takes some 20 ms.
struct PngEncoding {
    int level = 6; // zlib's, 1 to 9
    PngRowFilter row_filter = PngRowFilter::smaller_of_none_and_up;
    int threads = 0; // 0: one a core, up to 16
};

// Writes the picture, which is not null, as an 8-bit RGB PNG, not interlaced, into the device,
// with the picture's pixels a metre as its physical size (pHYs).
// Returns an empty result once every byte is handed to the device; when memory runs short on
// the way (for the buffers or zlib's state), the reason with ENOMEM, and the device may hold
// part of a file. A thread that cannot be started leaves its share to the others.
FileWriteResult write_png(const QImage& picture, QIODevice& device,
                          const PngEncoding& encoding = {});

} // namespace platform
