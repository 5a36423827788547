// A picture without a window (dragon --render): start-up's preset and defaults, the command
// line's choices in place of the parameters dialog's (a surface of any size, a first corner
// anywhere, or the whole dragon fitted, and more folds than the window's), then the picture that
// "Новый" and the idle loop would draw, on a surface that no window shows; the platform writes
// the file. Its codes come from the turn rule rather than the turn table, which holds no more
// than 23 folds, and it is drawn on every core. Also the choices that the command line offers,
// read from the program's own tables.
#include "app/display_presets.h"
#include "app/program_state.h"
#include "app/start_up.h"
#include "engine/colours.h"
#include "engine/dragon_fit.h"
#include "engine/renderer.h"
#include "engine/turn_rule.h"
#include "platform/window_services.h"

#include <array>
#include <climits>
#include <cstdint>

namespace {

constexpr std::array<SurfaceChoice, display_preset_count> surface_choices = [] {
    std::array<SurfaceChoice, display_preset_count> choices{};
    for (int choice = 1; choice <= display_preset_count; ++choice) {
        const DisplayPreset& preset = display_presets[choice];
        choices[choice - 1] = {preset.memory, preset.width, preset.height, preset.fold_count};
    }
    return choices;
}();

constexpr std::array<text_view, gradient_scheme> colour_words = [] {
    std::array<text_view, gradient_scheme> words{};
    for (int scheme = 1; scheme <= gradient_scheme; ++scheme)
        words[scheme - 1] = colour_schemes[scheme].word;
    return words;
}();

// A surface of a chosen size, from 16 pixels a side to 16384, whose 2^28 pixels take 1 GiB.
constexpr ValueRange surface_sides = {16, 16384};

// A chosen first corner may lie far off the surface, but near enough that no pen position of the
// largest dragon with the longest edges leaves 32 bits. The corners of the dragon of N folds lie
// within 2^(N / 2 + 1) edges of its first corner either way (its box is 16,383 by 13,650 edges
// for 27 folds).
constexpr std::int32_t farthest_start = 1'000'000'000;
constexpr std::int64_t farthest_corner = std::int64_t{1} << (largest_picture_fold_count / 2 + 1);
static_assert(farthest_start + farthest_corner * largest_edge_length < INT32_MAX,
              "a pen position leaves 32 bits");

// The first corner of the turn mode's dragon.
void place_first_corner(std::int32_t x, std::int32_t y) {
    (alternating_turns ? start_x_alternating : start_x_one_way) = x;
    (alternating_turns ? start_y_alternating : start_y_one_way) = y;
}

} // namespace

const PictureChoices picture_choices = {
    surface_choices,
    colour_words,
    {smallest_fold_count, largest_picture_fold_count},
    {smallest_fold_count, largest_fold_count},
    {smallest_edge_length, largest_edge_length},
    surface_sides,
    {-farthest_start, farthest_start},
    palette_length,
    {.video_choice = opening_video_choice,
     .fold_count = 0, // the preset's own
     .edge_length = default_edge_length,
     .edge_given = 0,
     .alternating_turns = default_alternating_turns,
     .colour_choice = default_colour_choice,
     .multicolour = default_multicolour,
     .width = 0, // the preset's surface
     .height = 0,
     .start_given = 0, // the preset's start point
     .start_x = 0,
     .start_y = 0,
     .fit = 0,
     .edges_only = 0},
};

PictureResult render_picture(const PictureRequest& request) {
    // 1. The display preset and the defaults, as start-up sets them.
    video_choice = request.video_choice;
    apply_display_preset();
    set_state_defaults();

    // 2. The choices, as the parameters dialog confirms them, and the surface's size.
    if (request.fold_count != 0)
        fold_count = request.fold_count;
    fold_count_shown = fold_count;
    edge_length = request.edge_length;
    edge_length_shown = edge_length;
    alternating_turns = request.alternating_turns;
    colour_choice = request.colour_choice;
    multicolour = request.multicolour;
    if (request.width != 0) {
        screen_width = request.width;
        screen_height = request.height;
    }

    // 3. The sequence's blocks, and where its dragon stands: at the preset's start point, at the
    // chosen one, or fitted in the middle of the surface, as it is on a surface of a chosen size
    // unless a first corner is chosen.
    prepare_turn_rule();
    bool whole = true;
    if (request.fit || (request.width != 0 && !request.start_given)) {
        const DragonFit fit = fit_dragon(rule_polyline_box(), screen_width, screen_height,
                                         request.edge_given ? edge_length : 0);
        edge_length = fit.edge_length;
        edge_length_shown = edge_length;
        place_first_corner(fit.start_x, fit.start_y);
        whole = fit.whole;
    } else if (request.start_given) {
        place_first_corner(request.start_x, request.start_y);
    }
    PictureResult result{screen_width, screen_height, rule_edge_count(), edge_length, whole};

    // 4. A file of the edges alone has them told as the renderer would draw them: no surface.
    if (request.edges_only) {
        note_rule_picture();
        return result;
    }

    // 5. A surface of that size. Without one there is nothing to draw on.
    if (!open_windowless_surface(screen_width, screen_height)) {
        result.edge_count = 0;
        return result;
    }

    // 6. The drawing, on every core.
    draw_rule_picture();
    return result;
}
