// The expected picture of a dragon, from the closed turn rule; plain BMP reading and writing, and
// PNG reading over zlib's inflate.
#include "dragon_picture.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace dragon_picture {

namespace {

// Row n - 1 serves video memory choice n, so the order of the rows matters. After the size and
// default fold count come the first heading one-way and alternating, then the two start points in
// the same order. The 640 x 480 row starts a one-way curve at (350, 350) heading up, and an
// alternating one at (60, 60) heading right.
constexpr std::array<Preset, preset_count> presets{{
    {640, 480, 17, code_up, code_right, {350, 350}, {60, 60}, "Дракон Ксорта - 640 на 480"},
    {1152, 864, 19, code_left, code_right, {360, 175}, {60, 60}, "Дракон Ксорта - 1152 на 864"},
    {1600, 1200, 20, code_left, code_right, {350, 350}, {10, 30}, "Дракон Ксорта - 1600 на 1200"},
    {2260, 1750, 21, code_up, code_right, {750, 350}, {10, 10}, "Дракон Ксорта - 2260 на 1750"},
    {3200, 2400, 22, code_up, code_left, {750, 350}, {10, 10}, "Дракон Ксорта - 3200 на 2400"},
}};

constexpr rgb_colour grey = make_colour(127, 127, 127);
constexpr rgb_colour white = make_colour(255, 255, 255);

// Adds the turn in a ring of the codes 1 to 4. The + 4 keeps the left side of % from going
// negative: a right turn from code 1 gives (0 - 1 + 4) % 4 + 1 = 4, and a left turn from code 4
// wraps to 1.
int turned(int code, int turn) {
    return (code - 1 + turn + 4) % 4 + 1;
}

// Little-endian, as BMP stores its numbers. The top byte is widened to unsigned before its shift
// because a value of 0x80 or more would not fit a 32-bit int after moving up 24 bits; the other
// three bytes fit as they are.
std::uint32_t read_u32(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::uint16_t read_u16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Writes the low byte first, the reverse of read_u32: 54 becomes the bytes 54, 0, 0, 0.
void put_u32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void put_u16(std::vector<unsigned char>& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

// PNG stores its numbers with the high byte first, so this one is for read_png, while read_u32 and
// read_u16 serve read_bmp.
std::uint32_t read_big_u32(const unsigned char* bytes) {
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) |
           bytes[3];
}

constexpr unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Sets 'error' only when the file cannot be opened. An empty file comes back as an empty vector,
// so callers must check the size before they look at a byte. The stream buffer iterators copy the
// bytes unformatted, so that none is skipped as white space.
std::optional<std::vector<unsigned char>> read_file(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    return std::vector<unsigned char>{std::istreambuf_iterator<char>(file), {}};
}

// The predictor of PNG's filter type 4, from the bytes left, above and above left.
unsigned char paeth(int left, int above, int above_left) {
    // Worked in int, since the estimate can fall outside 0 to 255. With left 10, above 20 and
    // above left 15 it is 15, so the distances are 5, 5 and 0 and the byte above left is chosen.
    const int estimate = left + above - above_left;
    const int to_left = std::abs(estimate - left);
    const int to_above = std::abs(estimate - above);
    const int to_above_left = std::abs(estimate - above_left);
    // Ties go to left first, then above. PNG fixes this order, and another one would restore wrong
    // bytes wherever two distances are equal.
    if (to_left <= to_above && to_left <= to_above_left)
        return static_cast<unsigned char>(left);
    return static_cast<unsigned char>(to_above <= to_above_left ? above : above_left);
}

// Undoes the filter of one row in place; 'above' is the previous row, already unfiltered, or
// null for the first. False for a filter type that PNG does not have.
bool unfilter_row(int type, unsigned char* row, const unsigned char* above, std::size_t length,
                  std::size_t pixel_bytes) {
    // The loop must run forwards: row[i - pixel_bytes] has to be restored already when byte i
    // needs it as its left neighbour.
    for (std::size_t i = 0; i < length; ++i) {
        // The neighbour is a whole pixel back, which is the same channel of the pixel to the left.
        // Bytes before the first pixel, like the row above the first row, count as 0.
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
            // The sum is taken in int, so it does not wrap before it is halved: 200 and 100 give
            // 150.
            predicted = (left + up) / 2;
            break;
        case 4:
            predicted = paeth(left, up, up_left);
            break;
        default:
            return false;
        }
        // The cast keeps the sum modulo 256, as the filter needs: 250 + 10 is stored as 4.
        row[i] = static_cast<unsigned char>(row[i] + predicted);
    }
    return true;
}

// The bytes that one 24-bit BMP row takes, rounded up to a multiple of 4. Five pixels need 15
// bytes and take 16; 640 pixels need 1920 and take no padding.
std::size_t row_stride(int width) {
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

} // namespace

// A choice outside 1 to 5 throws std::out_of_range; 0 turns into a huge index after the cast and
// is caught by at() too.
const Preset& preset(int video_choice) {
    return presets.at(static_cast<std::size_t>(video_choice - 1));
}

// Write i = 2^v * m with m odd. Fold v + 1 made the crease between edges i and i + 1; the creases
// of one fold alternate in direction along the strip, so m mod 4 says whether this one bends as
// its fold did (m mod 4 = 1) or the other way. In one-way mode every fold turns left; alternating
// folds turn right on folds 1, 3, 5 ... and left on folds 2, 4, 6 ...
int turn_after_edge(std::int64_t i, bool alternating_turns) {
    int v = 0;
    while (i % 2 == 0) {
        i /= 2;
        ++v;
    }
    const int fold = v + 1;
    const int fold_turn = alternating_turns && fold % 2 == 1 ? -1 : +1;
    return i % 4 == 1 ? fold_turn : -fold_turn;
}

// Entry k - 1 holds the heading of edge k, so callers that count edges from 1 subtract one. From
// code 4 with two one-way folds the turns are +1, +1, -1 and the codes 4, 1, 2, 1. The turns do
// not depend on fold_count, so a smaller dragon is a prefix of a larger one with the same first
// code and mode.
std::vector<std::uint8_t> direction_codes(int first_code, int fold_count, bool alternating_turns) {
    const std::int64_t count = std::int64_t{1} << fold_count;
    std::vector<std::uint8_t> codes(static_cast<std::size_t>(count));
    int code = first_code;
    codes[0] = static_cast<std::uint8_t>(code);
    for (std::int64_t i = 1; i < count; ++i) {
        code = turned(code, turn_after_edge(i, alternating_turns));
        codes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(code);
    }
    return codes;
}

// Red, green and blue each rise in turn over 768 edges, with a black entry between the runs.
rgb_colour gradient_colour(std::int64_t k) {
    // Brings k into 1 to 768, so edge 769 takes the colour of edge 1 again.
    const int entry = static_cast<int>((k - 1) % 768) + 1;
    if (entry <= 255)
        return make_colour(entry, 0, 0);
    // These entries are tested before the ranges that would otherwise take them in. Because 256 is
    // black, the green run starts at 257 with the value 2 and reaches 255 at entry 510.
    if (entry == 256 || entry == 511 || entry == 767)
        return make_colour(0, 0, 0);
    if (entry <= 510)
        return make_colour(0, entry - 255, 0);
    // Entry 768 comes after the black entry 767 and closes the cycle with the faintest blue, the
    // same colour that opens the blue run at 512.
    if (entry == 512 || entry == 768)
        return make_colour(0, 0, 1);
    return make_colour(0, 0, entry - 511);
}

// Choices run from 1 to 4; at() throws for others, as it does in preset().
rgb_colour single_colour(int colour_choice) {
    static constexpr std::array<rgb_colour, 4> colours{
        make_colour(255, 255, 255), make_colour(0, 100, 0), make_colour(230, 140, 140),
        make_colour(0, 0, 120)};
    return colours.at(static_cast<std::size_t>(colour_choice - 1));
}

// The background depends on the colour mode alone. render() and match_prefix() both fill their
// surface with it before the first edge is drawn.
rgb_colour background_colour(const Dragon& dragon) {
    return dragon.multicolour ? white : grey;
}

rgb_colour edge_colour(const Dragon& dragon, std::int64_t k) {
    return dragon.multicolour ? gradient_colour(k) : single_colour(dragon.colour_choice);
}

// A start point given in the dragon wins. Without one, the preset has a separate point for each
// turn mode.
Point start_point(const Dragon& dragon) {
    if (dragon.start)
        return *dragon.start;
    const Preset& row = preset(dragon.video_choice);
    return dragon.alternating_turns ? row.start_alternating : row.start_one_way;
}

// The argument of value_or is worked out even when the dragon has its own width, so video_choice
// must be valid in either case. The same holds for the height.
int surface_width(const Dragon& dragon) {
    return dragon.width.value_or(preset(dragon.video_choice).width);
}

int surface_height(const Dragon& dragon) {
    return dragon.height.value_or(preset(dragon.video_choice).height);
}

// The first heading has no override in Dragon: it comes from the preset even when the size and the
// start point are the dragon's own.
int first_code(const Dragon& dragon) {
    const Preset& row = preset(dragon.video_choice);
    return dragon.alternating_turns ? row.first_code_alternating : row.first_code_one_way;
}

std::int64_t edge_count(const Dragon& dragon) {
    return std::int64_t{1} << dragon.fold_count;
}

Bounds curve_bounds(const Dragon& dragon) {
    Point at = start_point(dragon);
    Bounds bounds{at, at};
    const auto codes =
        direction_codes(first_code(dragon), dragon.fold_count, dragon.alternating_turns);
    for (const std::uint8_t code : codes) {
        // A surface of 0 x 0 makes walk_edge plot nothing, so only the end points are used. The
        // result is therefore not clipped and may have negative coordinates.
        at = walk_edge(at, code, dragon.edge_length, 0, 0, [](int, int) {});
        bounds.top_left = {std::min(bounds.top_left.x, at.x), std::min(bounds.top_left.y, at.y)};
        bounds.bottom_right = {std::max(bounds.bottom_right.x, at.x),
                               std::max(bounds.bottom_right.y, at.y)};
    }
    return bounds;
}

std::int64_t last_edge_on_surface(const Dragon& dragon) {
    const auto codes =
        direction_codes(first_code(dragon), dragon.fold_count, dragon.alternating_turns);
    Point at = start_point(dragon);
    std::int64_t last = 0;
    // Goes through the whole curve, because it may leave the surface and come back later; the
    // first edge outside proves nothing about the rest.
    for (std::int64_t k = 1; k <= edge_count(dragon); ++k) {
        bool on_surface = false;
        // walk_edge calls the lambda only for pixels on the surface, so a single call is enough to
        // show that this edge is visible.
        at = walk_edge(at, codes[static_cast<std::size_t>(k - 1)], dragon.edge_length,
                       surface_width(dragon), surface_height(dragon),
                       [&](int, int) { on_surface = true; });
        if (on_surface)
            last = k;
    }
    return last;
}

Picture render(const Dragon& dragon, std::optional<std::int64_t> edges_drawn) {
    const int width = surface_width(dragon), height = surface_height(dragon);
    Picture picture(width, height, background_colour(dragon));
    const auto codes =
        direction_codes(first_code(dragon), dragon.fold_count, dragon.alternating_turns);
    // A count above the length of the curve is cut to it, and 0 leaves the bare background.
    const std::int64_t last =
        std::min<std::int64_t>(edges_drawn.value_or(edge_count(dragon)), edge_count(dragon));
    Point at = start_point(dragon);
    for (std::int64_t k = 1; k <= last; ++k) {
        const rgb_colour colour = edge_colour(dragon, k);
        // Edges include both their ends, so a corner is painted twice and keeps the colour of the
        // later edge. Drawing in another order would change the corners of a multicoloured
        // picture.
        at = walk_edge(at, codes[static_cast<std::size_t>(k - 1)], dragon.edge_length, width,
                       height, [&](int x, int y) { picture.at(x, y) = colour; });
    }
    return picture;
}

std::optional<Picture> read_bmp(const std::string& path, std::string& error) {
    const std::optional<std::vector<unsigned char>> content = read_file(path, error);
    if (!content)
        return std::nullopt;
    const std::vector<unsigned char>& bytes = *content;
    // 54 bytes are the 14-byte file header and the 40-byte info header. With that many present,
    // the fixed offsets read below are all inside the file.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        error = path + " is not a BMP file";
        return std::nullopt;
    }
    const std::uint32_t pixel_offset = read_u32(&bytes[10]);
    const std::uint32_t header_size = read_u32(&bytes[14]);
    // Width and height are signed in this header: a negative height means that the rows are stored
    // from the top down.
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
    if (bytes.size() < pixel_offset + stride * static_cast<std::size_t>(rows)) {
        error = path + " is cut short: " + std::to_string(bytes.size()) + " bytes";
        return std::nullopt;
    }
    Picture picture(width, rows, 0);
    for (int row = 0; row < rows; ++row) {
        // With a positive height the first stored row is the bottom one: of 480 rows, row 0 goes
        // to y = 479.
        const int y = height < 0 ? row : rows - 1 - row;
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
    if (bytes.size() < sizeof png_signature ||
        std::memcmp(bytes.data(), png_signature, sizeof png_signature) != 0) {
        error = path + " is not a PNG file";
        return std::nullopt;
    }
    // The chunks: IHDR first, the IDATs that hold the compressed rows, IEND last.
    std::uint32_t width = 0, height = 0;
    int colour_type = -1;
    std::vector<unsigned char> compressed;
    bool ended = false;
    for (std::size_t at = sizeof png_signature; !ended;) {
        // A chunk has at least 12 bytes: length, type and checksum, 4 each. The subtraction cannot
        // wrap, as 'at' moves on only past chunks that were found to fit.
        if (bytes.size() - at < 12) {
            error = path + " is cut short: " + std::to_string(bytes.size()) + " bytes, no IEND";
            return std::nullopt;
        }
        const std::uint32_t length = read_big_u32(&bytes[at]);
        // The length is compared with what is left rather than added to 'at', so a huge value in
        // the file cannot overflow the sum.
        if (bytes.size() - at - 12 < length) {
            error = path + " is cut short: " + std::to_string(bytes.size()) + " bytes";
            return std::nullopt;
        }
        const unsigned char* type = &bytes[at + 4];
        const unsigned char* data = type + 4;
        // The checksum covers the type and the data but not the length field, hence length + 4
        // bytes from the type on. The inner call returns zlib's starting value.
        const auto checksum =
            static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), type, length + 4));
        if (checksum != read_big_u32(data + length)) {
            error = path + " has a chunk whose checksum is wrong";
            return std::nullopt;
        }
        const std::string name(reinterpret_cast<const char*>(type), 4);
        if (name == "IHDR" && length == 13) {
            width = read_big_u32(data);
            height = read_big_u32(data + 4);
            colour_type = data[9];
            if (data[8] != 8 || (colour_type != 2 && colour_type != 6) || data[12] != 0) {
                error = path + " is not an 8-bit RGB or RGBA PNG without interlacing (depth " +
                        std::to_string(data[8]) + ", colour type " + std::to_string(data[9]) +
                        ", interlace " + std::to_string(data[12]) + ")";
                return std::nullopt;
            }
        } else if (name == "IDAT") {
            // The IDAT chunks are pieces of one zlib stream and may be split at any byte, so they
            // are joined here and unpacked together after the loop.
            compressed.insert(compressed.end(), data, data + length);
        } else if (name == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    // colour_type is still -1 when no IHDR of 13 bytes was met. The limit of 65536 on each side
    // bounds the buffer and keeps the conversions to int below in range.
    if (colour_type < 0 || width == 0 || height == 0 || width > 1u << 16 || height > 1u << 16) {
        error = path + " has no PNG header this tool can use";
        return std::nullopt;
    }
    const std::size_t pixel_bytes = colour_type == 6 ? 4 : 3;
    const std::size_t row_length = pixel_bytes * width;
    // Each row has its filter type in one byte ahead of the pixels: 640 RGB pixels take 1921
    // bytes.
    std::vector<unsigned char> rows((row_length + 1) * height);
    uLongf unpacked = static_cast<uLongf>(rows.size());
    // uncompress replaces 'unpacked' with the number of bytes it wrote. A stream that holds too
    // few rows can still end with Z_OK, so the count is compared as well; one with too many does
    // not fit the buffer and fails.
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
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* pixel = row + 1 + x * pixel_bytes;
            picture.at(static_cast<int>(x), static_cast<int>(y)) =
                make_colour(pixel[0], pixel[1], pixel[2]);
        }
        // Set only after the row is unfiltered, since the next row is predicted from restored
        // bytes. The pointer skips the filter byte and stays valid because 'rows' is not resized.
        above = row + 1;
    }
    return picture;
}

std::optional<Picture> read_picture(const std::string& path, std::string& error) {
    // Starts as zeros, so a missing or very short file cannot match the signature. It then goes to
    // read_bmp, which reports why it cannot be read.
    unsigned char start[sizeof png_signature] = {};
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(start), sizeof start);
    if (std::memcmp(start, png_signature, sizeof png_signature) == 0)
        return read_png(path, error);
    return read_bmp(path, error);
}

bool write_bmp(const std::string& path, const Picture& picture) {
    const std::size_t stride = row_stride(picture.width);
    const std::size_t image_size = stride * static_cast<std::size_t>(picture.height);
    std::vector<unsigned char> out;
    out.reserve(54 + image_size);
    out.push_back('B');
    out.push_back('M');
    // The order of these calls is the file layout. read_bmp finds the pixel offset at byte 10, the
    // header size at 14, the width at 18, the height at 22, the bits at 28 and the compression at
    // 30, so adding or resizing a field would shift those after it.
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
    put_u32(out, 2835);
    put_u32(out, 2835);
    put_u32(out, 0);
    put_u32(out, 0);
    // The height was written as a positive number, so the bottom row has to go first. Each pixel
    // follows as blue, green, red.
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const rgb_colour colour = picture.at(x, y);
            out.push_back(static_cast<unsigned char>(colour));
            out.push_back(static_cast<unsigned char>(colour >> 8));
            out.push_back(static_cast<unsigned char>(colour >> 16));
        }
        // Pads the row with zeros to the stride: one byte for a width of 5, none for 640.
        out.resize(out.size() + stride - static_cast<std::size_t>(picture.width) * 3, 0);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

// When the sizes differ, only size_mismatch is filled in and differing_pixels stays 0. A caller
// must look at size_mismatch before it takes a count of 0 to mean equal pictures.
Difference compare(const Picture& expected, const Picture& actual) {
    Difference difference;
    if (expected.width != actual.width || expected.height != actual.height) {
        difference.size_mismatch =
            std::to_string(actual.width) + " x " + std::to_string(actual.height) + " instead of " +
            std::to_string(expected.width) + " x " + std::to_string(expected.height);
        return difference;
    }
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (expected.at(x, y) == actual.at(x, y))
                continue;
            // The count is tested before it goes up, so this branch runs for the first difference
            // alone. It seeds the bounds with that pixel; growing them from their default of (0,
            // 0) would wrongly take in the top left corner.
            if (difference.differing_pixels++ == 0) {
                difference.first_x = x;
                difference.first_y = y;
                difference.bounds = {{x, y}, {x, y}};
            }
            Bounds& b = difference.bounds;
            b.top_left = {std::min<std::int64_t>(b.top_left.x, x),
                          std::min<std::int64_t>(b.top_left.y, y)};
            b.bottom_right = {std::max<std::int64_t>(b.bottom_right.x, x),
                              std::max<std::int64_t>(b.bottom_right.y, y)};
        }
    }
    return difference;
}

Picture difference_picture(const Picture& expected, const Picture& actual) {
    Picture marked = expected;
    for (std::size_t i = 0; i < marked.pixels.size(); ++i) {
        const rgb_colour colour = expected.pixels[i];
        if (colour != actual.pixels[i]) {
            marked.pixels[i] = make_colour(255, 0, 255);
            continue;
        }
        // Maps a channel from 0 to 255 onto 192 to 255, so 127 becomes 192 + 31 = 223. No dimmed
        // channel falls below 192, which keeps the magenta marks, with their green of 0, distinct
        // from any dimmed pixel.
        const auto dim = [&](int shift) { return 192 + (((colour >> shift) & 0xFF) >> 2); };
        marked.pixels[i] = make_colour(dim(16), dim(8), dim(0));
    }
    return marked;
}

// Draws edge after edge onto a picture of the background and keeps count of the pixels in which
// it differs from the actual one, so that every prefix is checked at the cost of its own pixels.
PrefixMatch match_prefix(const Dragon& dragon, const Picture& actual) {
    const Preset& row = preset(dragon.video_choice);
    Picture drawn(row.width, row.height, background_colour(dragon));
    PrefixMatch result;
    // With different sizes the result keeps its defaults: no match and a closest_difference of 0.
    // For equal sizes, no match goes with a closest_difference above 0.
    if (actual.width != drawn.width || actual.height != drawn.height)
        return result;
    std::int64_t differing = 0;
    for (std::size_t i = 0; i < drawn.pixels.size(); ++i)
        differing += drawn.pixels[i] != actual.pixels[i];
    result.closest_difference = differing;
    bool in_first_run = false;
    // Called once for each prefix length, in rising order. The strict comparison keeps the
    // shortest prefix among equally close ones. Once a match is followed by a difference, the
    // first run is over and later matches no longer move last_match.
    const auto note = [&](std::int64_t k) {
        if (differing < result.closest_difference) {
            result.closest = k;
            result.closest_difference = differing;
        }
        if (differing == 0 && !result.matches) {
            result.matches = in_first_run = true;
            result.first_match = result.last_match = k;
        } else if (differing == 0 && in_first_run) {
            result.last_match = k;
        } else if (differing != 0) {
            in_first_run = false;
        }
    };
    // The bare background counts as a prefix of 0 edges, so it has to be noted before the first
    // edge is drawn.
    note(0);
    const auto codes =
        direction_codes(first_code(dragon), dragon.fold_count, dragon.alternating_turns);
    Point at = start_point(dragon);
    for (std::int64_t k = 1; k <= edge_count(dragon); ++k) {
        const rgb_colour colour = edge_colour(dragon, k);
        at = walk_edge(at, codes[static_cast<std::size_t>(k - 1)], dragon.edge_length, row.width,
                       row.height, [&](int x, int y) {
                           const std::size_t i = drawn.index(x, y);
                           const rgb_colour old = drawn.pixels[i];
                           if (old == colour)
                               return;
                           // Changes the count by this pixel alone: +1 if it was right and is now
                           // wrong, -1 if it was wrong and is now right, 0 if it was wrong and
                           // stays so. The old colour must be read before it is overwritten.
                           differing += (colour != actual.pixels[i]) - (old != actual.pixels[i]);
                           drawn.pixels[i] = colour;
                       });
        note(k);
    }
    return result;
}

} // namespace dragon_picture
