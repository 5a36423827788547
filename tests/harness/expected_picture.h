// The picture that the program should draw for a given dragon, worked out on its own terms: the
// turns come from the closed rule of the paper-folding sequence, not from folding a table, and the
// pixels from plain horizontal and vertical runs. Nothing here shares code with the program, and
// nothing here needs Qt: the in-process tests read it through surface.h, the end-to-end runs
// through dragon_picture_check.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace harness {

// A colour as 0xRRGGBB.
using rgb_colour = std::uint32_t;

constexpr rgb_colour make_colour(int red, int green, int blue) {
    return (static_cast<rgb_colour>(red & 0xFF) << 16) |
           (static_cast<rgb_colour>(green & 0xFF) << 8) | static_cast<rgb_colour>(blue & 0xFF);
}

struct Point {
    std::int64_t x;
    std::int64_t y;
};

// One row of the display presets that the video memory answer selects.
struct Preset {
    int width;
    int height;
    int default_fold_count;
    int first_code_one_way;
    int first_code_alternating;
    Point start_one_way;
    Point start_alternating;
    const char* title;
};

constexpr int preset_count = 5;

// The preset for a video memory choice of 1 to 5.
const Preset& preset(int video_choice);

// What the user chose for one drawing. A picture made without a window may also have a surface
// of its own size and a first corner of its own instead of the preset's.
struct Dragon {
    int video_choice = 3;
    int fold_count = 10;
    int edge_length = 1;
    bool alternating_turns = false;
    int colour_choice = 2; // 1 to 4, the single colour
    bool multicolour = false;
    std::optional<int> width = std::nullopt;
    std::optional<int> height = std::nullopt;
    std::optional<Point> start = std::nullopt;
};

// The surface of the dragon: its own size, or the preset's.
int surface_width(const Dragon& dragon);
int surface_height(const Dragon& dragon);

// Direction codes: 1 left, 2 down, 3 right, 4 up, y growing downwards.
constexpr int code_left = 1;
constexpr int code_down = 2;
constexpr int code_right = 3;
constexpr int code_up = 4;

// The turn of fold j (from 1): +1 turns left (code + 1), -1 right.
int fold_turn(int fold, bool alternating_turns);

// A direction code after a quarter turn left (+1) or right (-1).
int turned(int code, int turn);

// The turn between edge i and edge i + 1 (i from 1).
int turn_after_edge(std::int64_t i, bool alternating_turns);

// The direction codes of all 2^fold_count edges, from the closed turn rule.
std::vector<std::uint8_t> direction_codes(int first_code, int fold_count, bool alternating_turns);

// The number (from 1) of the first of the codes that breaks the turn rule from the first code; 0
// when none does.
std::int64_t first_break_of_the_turn_rule(std::span<const std::uint8_t> codes, int first_code,
                                          bool alternating_turns);

// The colour of edge k (from 1) in a multicoloured drawing.
rgb_colour gradient_colour(std::int64_t k);

rgb_colour single_colour(int colour_choice);
rgb_colour background_colour(const Dragon& dragon);
rgb_colour edge_colour(const Dragon& dragon, std::int64_t k);

Point start_point(const Dragon& dragon);
int first_code(const Dragon& dragon);
std::int64_t edge_count(const Dragon& dragon);

struct Bounds {
    Point top_left;
    Point bottom_right;
};

// The smallest rectangle, in surface pixels, that holds every corner of the whole curve.
Bounds curve_bounds(const Dragon& dragon);

// The number of the last edge that has a pixel on the surface, 0 if none has. A drawing stopped
// after this edge looks finished.
std::int64_t last_edge_on_surface(const Dragon& dragon);

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<rgb_colour> pixels; // row by row from the top

    Picture() = default;
    Picture(int width, int height, rgb_colour fill)
        : width(width), height(height),
          pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

    rgb_colour at(int x, int y) const { return pixels[index(x, y)]; }
    rgb_colour& at(int x, int y) { return pixels[index(x, y)]; }
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x);
    }
};

// Calls plot(x, y) for every pixel of the edge from 'from' in the heading of the code that lies
// on a width x height surface, both ends included, and returns the edge's end point.
template <typename Plot>
Point walk_edge(Point from, int code, int edge_length, int width, int height, Plot&& plot);

// The surface after the first edges_drawn edges (all of them when it is left out).
Picture expected_picture(const Dragon& dragon,
                         std::optional<std::int64_t> edges_drawn = std::nullopt);

struct Difference {
    std::int64_t differing_pixels = 0;
    int first_x = -1;
    int first_y = -1;
    Bounds bounds{};
    std::string size_mismatch; // set when the two pictures differ in size
};

Difference compare(const Picture& expected, const Picture& actual);

// A picture that marks where two pictures of the same size differ: the expected picture dimmed,
// and the differing pixels in bright magenta.
Picture difference_picture(const Picture& expected, const Picture& actual);

// Which prefixes of the drawing give exactly this picture: edges_drawn from first_match to
// last_match all do (edges that fall outside the surface change nothing). Without a match,
// closest says after how many edges the fewest pixels differ, and by how many.
struct PrefixMatch {
    bool matches = false;
    std::int64_t first_match = 0;
    std::int64_t last_match = 0;
    std::int64_t closest = 0;
    std::int64_t closest_difference = 0;
};

PrefixMatch match_prefix(const Dragon& dragon, const Picture& actual);

// ---------------------------------------------------------------------------------------------

template <typename Plot>
Point walk_edge(Point from, int code, int edge_length, int width, int height, Plot&& plot) {
    static constexpr std::int64_t step_x[] = {0, -1, 0, 1, 0};
    static constexpr std::int64_t step_y[] = {0, 0, 1, 0, -1};
    const Point to{from.x + step_x[code] * edge_length, from.y + step_y[code] * edge_length};
    if (from.x == to.x) {
        if (from.x >= 0 && from.x < width) {
            const std::int64_t low = std::max<std::int64_t>(std::min(from.y, to.y), 0);
            const std::int64_t high = std::min<std::int64_t>(std::max(from.y, to.y), height - 1);
            for (std::int64_t y = low; y <= high; ++y)
                plot(static_cast<int>(from.x), static_cast<int>(y));
        }
    } else if (from.y >= 0 && from.y < height) {
        const std::int64_t low = std::max<std::int64_t>(std::min(from.x, to.x), 0);
        const std::int64_t high = std::min<std::int64_t>(std::max(from.x, to.x), width - 1);
        for (std::int64_t x = low; x <= high; ++x)
            plot(static_cast<int>(x), static_cast<int>(from.y));
    }
    return to;
}

} // namespace harness
