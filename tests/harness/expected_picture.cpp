// The expected picture of a dragon, from the closed turn rule, and the checks of a picture against
// it.
#include "tests/harness/expected_picture.h"

#include <array>

namespace harness {

namespace {

// Works out the colour that each pixel should have from a Dragon's choices, and holds an actual
// picture against it. turn_after_edge gives the turn at an edge without knowing the earlier ones;
// direction_codes adds these turns up into a table of headings, and walk_edge turns each heading
// into pixels. The functions that follow the curve share this path and differ in what they do with
// the pixels and end points. Edges are numbered from 1 but the table from 0, hence codes[k - 1].
// Edges must be walked in order, since each starts where the last ended and paints over it.
constexpr std::array<Preset, preset_count> presets{{
    {640, 480, 17, code_up, code_right, {350, 350}, {60, 60}, "Дракон Ксорта - 640 на 480"},
    {1152, 864, 19, code_left, code_right, {360, 175}, {60, 60}, "Дракон Ксорта - 1152 на 864"},
    {1600, 1200, 20, code_left, code_right, {350, 350}, {10, 30}, "Дракон Ксорта - 1600 на 1200"},
    {2260, 1750, 21, code_up, code_right, {750, 350}, {10, 10}, "Дракон Ксорта - 2260 на 1750"},
    {3200, 2400, 22, code_up, code_left, {750, 350}, {10, 10}, "Дракон Ксорта - 3200 на 2400"},
}};

constexpr rgb_colour grey = make_colour(127, 127, 127);
constexpr rgb_colour white = make_colour(255, 255, 255);

} // namespace

const Preset& preset(int video_choice) {
    // A choice outside 1 to 5 throws std::out_of_range: 0 becomes -1, which the cast turns into a
    // huge index.
    return presets.at(static_cast<std::size_t>(video_choice - 1));
}

// In one-way mode every fold turns left; alternating folds turn right on folds 1, 3, 5 ... and
// left on folds 2, 4, 6 ...
int fold_turn(int fold, bool alternating_turns) {
    return alternating_turns && fold % 2 == 1 ? -1 : +1;
}

int turned(int code, int turn) {
    // The + 4 keeps the remainder from going negative: code 1 turned right is (0 - 1 + 4) % 4 + 1
    // = 4, and code 4 turned left is (3 + 1 + 4) % 4 + 1 = 1.
    return (code - 1 + turn + 4) % 4 + 1;
}

// Write i = 2^v * m with m odd. Fold v + 1 made the crease between edges i and i + 1; the creases
// of one fold alternate in direction along the strip, so m mod 4 says whether this one bends as
// its fold did (m mod 4 = 1) or the other way.
int turn_after_edge(std::int64_t i, bool alternating_turns) {
    // For i = 12 the loop ends with i = 3 and v = 2, so fold 3 made the crease. With alternating
    // turns that fold turns right (-1), and 3 % 4 = 3 reverses it to +1. An i of 0 would stay even
    // and never leave the loop.
    int v = 0;
    while (i % 2 == 0) {
        i /= 2;
        ++v;
    }
    const int turn = fold_turn(v + 1, alternating_turns);
    return i % 4 == 1 ? turn : -turn;
}

std::vector<std::uint8_t> direction_codes(int first_code, int fold_count, bool alternating_turns) {
    // Two one-way folds from code 4 give four edges: the turns +1, +1, -1 make the codes 4, 1, 2,
    // 1. With no folds the table holds the first code alone.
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

std::int64_t first_break_of_the_turn_rule(std::span<const std::uint8_t> codes, int first_code,
                                          bool alternating_turns) {
    int code = first_code;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i > 0)
            code = turned(code, turn_after_edge(static_cast<std::int64_t>(i), alternating_turns));
        // The running code follows the rule, not the table, and is compared before the next turn.
        // The result counts from 1 so that 0 is free to mean that no code breaks the rule, as for
        // an empty span.
        if (codes[i] != code)
            return static_cast<std::int64_t>(i) + 1;
    }
    return 0;
}

// Red, green and blue each rise in turn over 768 edges, with a black entry between the runs.
rgb_colour gradient_colour(std::int64_t k) {
    // The runs are not quite alike: red rises over entries 1 to 255, green over 257 to 510
    // starting from 2, and blue from 512 to 766, while entry 768 is faint blue again. Edge 300
    // gets (0, 45, 0), and edge 769 is back at entry 1.
    const int entry = static_cast<int>((k - 1) % 768) + 1;
    if (entry <= 255)
        return make_colour(entry, 0, 0);
    if (entry == 256 || entry == 511 || entry == 767)
        return make_colour(0, 0, 0);
    if (entry <= 510)
        return make_colour(0, entry - 255, 0);
    if (entry == 512 || entry == 768)
        return make_colour(0, 0, 1);
    return make_colour(0, 0, entry - 511);
}

rgb_colour single_colour(int colour_choice) {
    static constexpr std::array<rgb_colour, 4> colours{
        make_colour(255, 255, 255), make_colour(0, 100, 0), make_colour(230, 140, 140),
        make_colour(0, 0, 120)};
    return colours.at(static_cast<std::size_t>(colour_choice - 1));
}

rgb_colour background_colour(const Dragon& dragon) {
    return dragon.multicolour ? white : grey;
}

rgb_colour edge_colour(const Dragon& dragon, std::int64_t k) {
    return dragon.multicolour ? gradient_colour(k) : single_colour(dragon.colour_choice);
}

Point start_point(const Dragon& dragon) {
    if (dragon.start)
        return *dragon.start;
    const Preset& row = preset(dragon.video_choice);
    return dragon.alternating_turns ? row.start_alternating : row.start_one_way;
}

int surface_width(const Dragon& dragon) {
    // value_or works out its argument even when the dragon has a width of its own, so the video
    // choice must be valid in either case.
    return dragon.width.value_or(preset(dragon.video_choice).width);
}

int surface_height(const Dragon& dragon) {
    return dragon.height.value_or(preset(dragon.video_choice).height);
}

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
        // A surface of 0 x 0 leaves walk_edge nothing to plot, so it only returns the next corner.
        // Corners beyond the real surface therefore count too.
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
    for (std::int64_t k = 1; k <= edge_count(dragon); ++k) {
        bool on_surface = false;
        at = walk_edge(at, codes[static_cast<std::size_t>(k - 1)], dragon.edge_length,
                       surface_width(dragon), surface_height(dragon),
                       [&](int, int) { on_surface = true; });
        // The curve can leave the surface and come back, so the walk goes on to the last edge and
        // keeps the latest one seen.
        if (on_surface)
            last = k;
    }
    return last;
}

Picture expected_picture(const Dragon& dragon, std::optional<std::int64_t> edges_drawn) {
    const int width = surface_width(dragon), height = surface_height(dragon);
    Picture picture(width, height, background_colour(dragon));
    const auto codes =
        direction_codes(first_code(dragon), dragon.fold_count, dragon.alternating_turns);
    // A count beyond the curve is cut to its length, which keeps codes[k - 1] inside the table; 0
    // leaves the bare background.
    const std::int64_t last =
        std::min<std::int64_t>(edges_drawn.value_or(edge_count(dragon)), edge_count(dragon));
    Point at = start_point(dragon);
    for (std::int64_t k = 1; k <= last; ++k) {
        const rgb_colour colour = edge_colour(dragon, k);
        at = walk_edge(at, codes[static_cast<std::size_t>(k - 1)], dragon.edge_length, width,
                       height, [&](int x, int y) { picture.at(x, y) = colour; });
    }
    return picture;
}

Difference compare(const Picture& expected, const Picture& actual) {
    Difference difference;
    // Here differing_pixels stays 0, so a caller must look at size_mismatch before taking 0 for
    // equality.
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
            // The first differing pixel seeds the bounds, because the zeros they start with would
            // hold the top left corner at (0, 0). Differences at (5, 2) and (3, 4) give first 5, 2
            // and bounds from (3, 2) to (5, 4).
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
        // Squeezes a channel from 0..255 into 192..255, so an equal pixel comes out pale and
        // cannot be mistaken for the magenta, whose green is 0.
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
    if (actual.width != drawn.width || actual.height != drawn.height)
        return result;
    std::int64_t differing = 0;
    for (std::size_t i = 0; i < drawn.pixels.size(); ++i)
        differing += drawn.pixels[i] != actual.pixels[i];
    result.closest_difference = differing;
    bool in_first_run = false;
    // Called once for each prefix, after differing is up to date. Only the first unbroken run of
    // matches is recorded: counts of 5, 0, 0, 3, 0 for k = 0 to 4 give first_match 1 and
    // last_match 2. Among equal counts the shortest prefix stays the closest.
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
    // The prefix of no edges counts as well, so a picture of bare background matches from 0.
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
                           // Adds 1 when a right pixel becomes wrong, takes 1 away when a wrong
                           // one becomes right, and leaves the count alone when it is wrong before
                           // and after. This keeps differing equal to a full comparison without
                           // scanning the picture again for each edge.
                           differing += (colour != actual.pixels[i]) - (old != actual.pixels[i]);
                           drawn.pixels[i] = colour;
                       });
        note(k);
    }
    return result;
}

} // namespace harness
