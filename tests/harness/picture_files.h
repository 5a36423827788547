// Picture files read and written on our own, with no code of the program's and no Qt: plain BMP
// reading and writing, and PNG reading over zlib's inflate, with the size of a pixel that either
// states, for the checks of the files that the program saves.
#pragma once

#include "tests/harness/expected_picture.h"

#include <optional>
#include <ostream>
#include <string>

namespace harness {

// Reads an uncompressed 24-bit BMP file; on failure returns nothing and says why in 'error'.
std::optional<Picture> read_bmp(const std::string& path, std::string& error);
bool write_bmp(const std::string& path, const Picture& picture);

// Reads a PNG file of 8 bits per channel, RGB or RGBA (the alpha ignored), not interlaced, every
// chunk's checksum and the closing chunk checked; on failure returns nothing and says why.
std::optional<Picture> read_png(const std::string& path, std::string& error);

// Reads a BMP or a PNG file, as its first bytes say.
std::optional<Picture> read_picture(const std::string& path, std::string& error);

// The size of a pixel on paper, in pixels a metre across and down.
struct PixelDensity {
    std::int64_t across, down;
    bool operator==(const PixelDensity&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const PixelDensity& density) {
        return out << density.across << " by " << density.down << " pixels a metre";
    }
};

// The size of a pixel that a BMP file (its header) or a PNG file (its pHYs chunk) states, as its
// first bytes say; nothing, with why in 'error', for a PNG that states none in metres.
std::optional<PixelDensity> read_pixel_density(const std::string& path, std::string& error);

} // namespace harness
