// A picture without a window (dragon --render): start-up's preset and defaults, the command
// line's choices in place of the parameters dialog's, then the build and the drawing that "Новый"
// and the idle loop would make, on a surface that no window shows. Also the choices that the
// command line offers, read from the program's own tables.
#include "app/display_presets.h"
#include "app/program_state.h"
#include "app/start_up.h"
#include "engine/colours.h"
#include "engine/fold_sequence.h"
#include "engine/renderer.h"
#include "platform/window_services.h"

#include <array>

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

} // namespace

const PictureChoices picture_choices = {
    surface_choices,
    colour_words,
    {smallest_fold_count, largest_fold_count},
    {smallest_edge_length, largest_edge_length},
    palette_length,
    {opening_video_choice,
     0,
     default_edge_length,
     default_alternating_turns,
     default_colour_choice,
     default_multicolour,
     {}},
};

PictureResult render_picture(const PictureRequest& request) {
    // 1. The display preset and the defaults, as start-up sets them.
    video_choice = request.video_choice;
    apply_display_preset();
    set_state_defaults();

    // 2. The choices, as the parameters dialog confirms them.
    if (request.fold_count != 0)
        fold_count = request.fold_count;
    fold_count_shown = fold_count;
    edge_length = request.edge_length;
    edge_length_shown = edge_length;
    alternating_turns = request.alternating_turns;
    colour_choice = request.colour_choice;
    multicolour = request.multicolour;

    // 3. A surface of the preset's size. Without one there is nothing to draw on: the platform
    // tells why.
    if (!open_windowless_surface(screen_width, screen_height))
        return PictureResult{false, false, 0};

    // 4. The sequence, then the drawing under a raised request, which nothing lowers on the way.
    build_fold_sequence();
    draw_request.store(1, std::memory_order_release);
    draw_dragon_picture();
    draw_request.store(0, std::memory_order_release);

    // 5. The whole surface into the file.
    return PictureResult{true, write_surface_file(request.file_name), range_last};
}
