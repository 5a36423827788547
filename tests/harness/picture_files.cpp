// Plain BMP reading and writing, and PNG reading over zlib's inflate.
#include "tests/harness/picture_files.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace harness {

namespace {

// Assembles a little-endian value, lowest byte first, as BMP stores its numbers. The top byte is
// widened to unsigned before its shift, because as a plain int a byte of 0x80 or more would run
// into the sign bit. Callers that need a signed field cast the result.
std::uint32_t read_u32(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::uint16_t read_u16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Appends the value lowest byte first, the reverse of read_u32: 54 goes out as 36 00 00 00 in hex.
void put_u32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void put_u16(std::vector<unsigned char>& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

// PNG stores its numbers highest byte first, so the order is the opposite of read_u32; here it is
// the first byte that has to be widened before its shift.
std::uint32_t read_big_u32(const unsigned char* bytes) {
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) |
           bytes[3];
}

constexpr unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Reads the whole file into memory; 'error' is set only when the file cannot be opened. An empty
// file gives an empty vector, so callers check the size before they index.
std::optional<std::vector<unsigned char>> read_file(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    // Stream buffer iterators hand over the raw bytes; a formatted read would skip those that look
    // like white space.
    return std::vector<unsigned char>{std::istreambuf_iterator<char>(file), {}};
}

// The predictor of PNG's filter type 4, from the bytes left, above and above left.
unsigned char paeth(int left, int above, int above_left) {
    // The sum stays in int, since it may leave the range of a byte. With left 10, above 20 and
    // above left 12 the estimate is 18, the distances are 8, 2 and 6, and above is returned.
    const int estimate = left + above - above_left;
    const int to_left = std::abs(estimate - left);
    const int to_above = std::abs(estimate - above);
    const int to_above_left = std::abs(estimate - above_left);
    // Ties go to left first, then above, then above left. PNG fixes this order, and another one
    // would decode some rows wrongly.
    if (to_left <= to_above && to_left <= to_above_left)
        return static_cast<unsigned char>(left);
    return static_cast<unsigned char>(to_above <= to_above_left ? above : above_left);
}

// Undoes the filter of one row in place; 'above' is the previous row, already unfiltered, or
// null for the first. False for a filter type that PNG does not have.
bool unfilter_row(int type, unsigned char* row, const unsigned char* above, std::size_t length,
                  std::size_t pixel_bytes) {
    for (std::size_t i = 0; i < length; ++i) {
        // The bytes to the left were restored by earlier turns of this loop, so it must run
        // forwards. Left means the same channel of the previous pixel, hence the step of
        // pixel_bytes; outside the picture a neighbour counts as 0.
        const int left = i >= pixel_bytes ? row[i - pixel_bytes] : 0;
        const int up = above != nullptr ? above[i] : 0;
        const int up_left = above != nullptr && i >= pixel_bytes ? above[i - pixel_bytes] : 0;
        int predicted = 0;
        switch (type) {
        case 0:
            break;
        case 1:
            predicted = left;
            break;
        case 2:
            predicted = up;
            break;
        case 3:
            // The average is taken of the full int sum: 255 and 254 give 254. Adding them as bytes
            // first would wrap and give another result.
            predicted = (left + up) / 2;
            break;
        case 4:
            predicted = paeth(left, up, up_left);
            break;
        default:
            return false;
        }
        // The addition is modulo 256, as the filter's subtraction was: 200 with a prediction of
        // 100 becomes 44.
        row[i] = static_cast<unsigned char>(row[i] + predicted);
    }
    return true;
}

// Bytes of one BMP row of 24-bit pixels, rounded up to a multiple of 4: width 2 needs 6 bytes and
// takes 8, width 4 takes exactly 12.
std::size_t row_stride(int width) {
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

// The size is compared first so that memcmp stays inside the data. A true result also gives
// walk_chunks what it relies on: at least the 8 bytes that it skips.
bool is_png(const std::vector<unsigned char>& bytes) {
    return bytes.size() >= sizeof png_signature &&
           std::memcmp(bytes.data(), png_signature, sizeof png_signature) == 0;
}

// Calls take(name, data, length) for every chunk of a PNG file's bytes, IEND last, each checksum
// checked; false, with why in 'error', for a file cut short or a wrong checksum.
template <typename Take>
bool walk_chunks(const std::vector<unsigned char>& bytes, const std::string& path,
                 std::string& error, Take&& take) {
    for (std::size_t at = sizeof png_signature;;) {
        // A chunk takes 12 bytes beside its data: length, name and checksum, 4 each. Both checks
        // subtract from the size, so a huge stated length cannot overflow a sum, and 'at' never
        // passes the end because it moves only after both have held.
        if (bytes.size() - at < 12) {
            error = path + " is cut short: " + std::to_string(bytes.size()) + " bytes, no IEND";
            return false;
        }
        const std::uint32_t length = read_big_u32(&bytes[at]);
        if (bytes.size() - at - 12 < length) {
            error = path + " is cut short: " + std::to_string(bytes.size()) + " bytes";
            return false;
        }
        const unsigned char* type = &bytes[at + 4];
        const unsigned char* data = type + 4;
        // The checksum covers the name and the data but not the length field, hence a start at
        // 'type' and 4 bytes more than the data.
        const auto checksum =
            static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), type, length + 4));
        if (checksum != read_big_u32(data + length)) {
            error = path + " has a chunk whose checksum is wrong";
            return false;
        }
        const std::string name(reinterpret_cast<const char*>(type), 4);
        // Chunks are handed over as they are met, so 'take' may have collected data before a later
        // chunk fails; its results count only if the walk returns true. Bytes after IEND are not
        // looked at.
        take(name, data, length);
        if (name == "IEND")
            return true;
        at += 12 + length;
    }
}

} // namespace

std::optional<Picture> read_bmp(const std::string& path, std::string& error) {
    const std::optional<std::vector<unsigned char>> content = read_file(path, error);
    if (!content)
        return std::nullopt;
    const std::vector<unsigned char>& bytes = *content;
    // 54 bytes are the 14 of the file header and the 40 of the basic picture header, so the fixed
    // offsets read below are all inside the data.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        error = path + " is not a BMP file";
        return std::nullopt;
    }
    const std::uint32_t pixel_offset = read_u32(&bytes[10]);
    const std::uint32_t header_size = read_u32(&bytes[14]);
    // Width and height are signed in BMP: a negative height means that the rows are stored top
    // first.
    const auto width = static_cast<std::int32_t>(read_u32(&bytes[18]));
    const auto height = static_cast<std::int32_t>(read_u32(&bytes[22]));
    const std::uint16_t bits = read_u16(&bytes[28]);
    const std::uint32_t compression = read_u32(&bytes[30]);
    if (header_size < 40 || width <= 0 || height == 0) {
        error = path + " has a BMP header this tool does not know";
        return std::nullopt;
    }
    if (bits != 24 || compression != 0) {
        error = path + " is not an uncompressed 24-bit BMP (" + std::to_string(bits) +
                " bits per pixel, compression " + std::to_string(compression) + ")";
        return std::nullopt;
    }
    const int rows = height < 0 ? -height : height;
    const std::size_t stride = row_stride(width);
    // Every row must be there with its padding, the last one too: a 2 by 2 picture with its pixels
    // at offset 54 needs 54 + 2 * 8 = 70 bytes.
    if (bytes.size() < pixel_offset + stride * static_cast<std::size_t>(rows)) {
        error = path + " is cut short: " + std::to_string(bytes.size()) + " bytes";
        return std::nullopt;
    }
    Picture picture(width, rows, 0);
    for (int row = 0; row < rows; ++row) {
        // With a positive height the bottom row comes first: of 3 rows, stored row 0 is y = 2.
        const int y = height < 0 ? row : rows - 1 - row;
        // The start is worked out afresh for each row, which skips the padding. Each pixel is
        // stored blue, green, red, so the indexes are reversed for make_colour.
        const unsigned char* source = &bytes[pixel_offset + stride * static_cast<std::size_t>(row)];
        for (int x = 0; x < width; ++x, source += 3)
            picture.at(x, y) = make_colour(source[2], source[1], source[0]);
    }
    return picture;
}
std::optional<Picture> read_png(const std::string& path, std::string& error) {
    const std::optional<std::vector<unsigned char>> content = read_file(path, error);
    if (!content)
        return std::nullopt;
    const std::vector<unsigned char>& bytes = *content;
    if (!is_png(bytes)) {
        error = path + " is not a PNG file";
        return std::nullopt;
    }
    // The chunks: IHDR first, the IDATs that hold the compressed rows, IEND last.
    std::uint32_t width = 0, height = 0;
    int colour_type = -1;
    std::string header_problem;
    std::vector<unsigned char> compressed;
    const bool walked = walk_chunks(
        bytes, path, error,
        [&](const std::string& name, const unsigned char* data, std::uint32_t length) {
            if (name == "IHDR" && length == 13) {
                width = read_big_u32(data);
                height = read_big_u32(data + 4);
                colour_type = data[9];
                // The lambda cannot stop the walk, so the problem is kept until it ends; a
                // cut-short file or a wrong checksum is therefore reported before an unsupported
                // format.
                if (data[8] != 8 || (colour_type != 2 && colour_type != 6) || data[12] != 0)
                    header_problem =
                        path + " is not an 8-bit RGB or RGBA PNG without interlacing (depth " +
                        std::to_string(data[8]) + ", colour type " + std::to_string(data[9]) +
                        ", interlace " + std::to_string(data[12]) + ")";
            } else if (name == "IDAT") {
                // The IDAT chunks are pieces of a single zlib stream, split anywhere, so they are
                // joined in file order before unpacking.
                compressed.insert(compressed.end(), data, data + length);
            }
        });
    if (!walked)
        return std::nullopt;
    if (!header_problem.empty()) {
        error = header_problem;
        return std::nullopt;
    }
    // The colour type is still -1 if no IHDR of 13 bytes came. The limit of 65536 a side also lets
    // both sizes fit the int that Picture is given.
    if (colour_type < 0 || width == 0 || height == 0 || width > 1u << 16 || height > 1u << 16) {
        error = path + " has no PNG header this tool can use";
        return std::nullopt;
    }
    const std::size_t pixel_bytes = colour_type == 6 ? 4 : 3;
    const std::size_t row_length = pixel_bytes * width;
    // Each row is preceded by one byte with its filter type: 2 RGB pixels take 7 bytes.
    std::vector<unsigned char> rows((row_length + 1) * height);
    // Goes in as the room available and comes out as the bytes written. Too much data fails in
    // uncompress; too little is caught only by comparing the two sizes.
    uLongf unpacked = static_cast<uLongf>(rows.size());
    if (uncompress(rows.data(), &unpacked, compressed.data(),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
        unpacked != rows.size()) {
        error = path + " holds compressed rows that do not unpack to " + std::to_string(height) +
                " rows of " + std::to_string(width) + " pixels";
        return std::nullopt;
    }
    Picture picture(static_cast<int>(width), static_cast<int>(height), 0);
    const unsigned char* above = nullptr;
    for (std::uint32_t y = 0; y < height; ++y) {
        unsigned char* row = &rows[y * (row_length + 1)];
        if (!unfilter_row(row[0], row + 1, above, row_length, pixel_bytes)) {
            error = path + " has a row with filter type " + std::to_string(row[0]);
            return std::nullopt;
        }
        // Copies the three colours; the step of pixel_bytes passes over the alpha byte of an RGBA
        // picture, which is dropped.
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* pixel = row + 1 + x * pixel_bytes;
            picture.at(static_cast<int>(x), static_cast<int>(y)) =
                make_colour(pixel[0], pixel[1], pixel[2]);
        }
        // Points into 'rows', where this row is now unfiltered; the next row's prediction needs
        // these restored bytes, so rows are handled strictly from the top.
        above = row + 1;
    }
    return picture;
}
// Takes a BMP's two density fields as they are stored, zeros included, without checking the rest
// of its header. For a PNG the whole file is walked, so a damaged one gives an error even if its
// pHYs chunk was read.
std::optional<PixelDensity> read_pixel_density(const std::string& path, std::string& error) {
    const std::optional<std::vector<unsigned char>> content = read_file(path, error);
    if (!content)
        return std::nullopt;
    const std::vector<unsigned char>& bytes = *content;
    if (!is_png(bytes)) {
        if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
            error = path + " is neither a BMP nor a PNG file";
            return std::nullopt;
        }
        return PixelDensity{static_cast<std::int32_t>(read_u32(&bytes[38])),
                            static_cast<std::int32_t>(read_u32(&bytes[42]))};
    }
    std::optional<PixelDensity> density;
    const bool walked =
        walk_chunks(bytes, path, error,
                    [&](const std::string& name, const unsigned char* data, std::uint32_t length) {
                        // The unit 1 is the metre; 0 would give the pixels' shape alone.
                        if (name == "pHYs" && length == 9 && data[8] == 1)
                            density = PixelDensity{read_big_u32(data), read_big_u32(data + 4)};
                    });
    // A failed walk has already put its own reason in 'error', which must not be replaced.
    if (walked && !density)
        error = path + " states no size of its pixels in metres (no pHYs chunk of unit 1)";
    return walked ? density : std::nullopt;
}

// Chooses the reader by content, not by the file's name. A missing or very short file leaves zeros
// in 'start', matches no signature and goes to read_bmp, which reports the error.
std::optional<Picture> read_picture(const std::string& path, std::string& error) {
    unsigned char start[sizeof png_signature] = {};
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(start), sizeof start);
    if (std::memcmp(start, png_signature, sizeof png_signature) == 0)
        return read_png(path, error);
    return read_bmp(path, error);
}
// Builds the file in memory in the one layout that read_bmp accepts: a 54-byte header, then
// uncompressed 24-bit rows. The order of the put calls is the layout, so a field added or moved
// shifts all that follow it.
bool write_bmp(const std::string& path, const Picture& picture) {
    const std::size_t stride = row_stride(picture.width);
    const std::size_t image_size = stride * static_cast<std::size_t>(picture.height);
    std::vector<unsigned char> out;
    out.reserve(54 + image_size);
    out.push_back('B');
    out.push_back('M');
    put_u32(out, static_cast<std::uint32_t>(54 + image_size));
    put_u32(out, 0);
    put_u32(out, 54);
    put_u32(out, 40);
    put_u32(out, static_cast<std::uint32_t>(picture.width));
    put_u32(out, static_cast<std::uint32_t>(picture.height));
    put_u16(out, 1);
    put_u16(out, 24);
    put_u32(out, 0);
    put_u32(out, static_cast<std::uint32_t>(image_size));
    // These two fields land at offsets 38 and 42, where read_pixel_density looks for them.
    put_u32(out, 2835);
    put_u32(out, 2835);
    put_u32(out, 0);
    put_u32(out, 0);
    // The height was written as positive, so the rows must go out from the bottom up.
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const rgb_colour colour = picture.at(x, y);
            // Blue is the low byte of the colour and goes first: 0x112233 is written as 33 22 11.
            out.push_back(static_cast<unsigned char>(colour));
            out.push_back(static_cast<unsigned char>(colour >> 8));
            out.push_back(static_cast<unsigned char>(colour >> 16));
        }
        // Pads the row with zeros to the stride: 2 bytes for a width of 2, none for a width of 4.
        out.resize(out.size() + stride - static_cast<std::size_t>(picture.width) * 3, 0);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

} // namespace harness
