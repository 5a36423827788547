// A picture without a window (dragon --render): start-up's preset and defaults, the command
// line's choices in place of the parameters dialog's, then the build and the drawing that "Новый"
// and the idle loop would make, on a surface that no window shows.
#include "app/program_state.h"
#include "app/start_up.h"
#include "engine/fold_sequence.h"
#include "engine/renderer.h"
#include "platform/window_services.h"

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

    // 3. A surface of the preset's size.
    open_windowless_surface(screen_width, screen_height);

    // 4. The sequence, then the drawing under a raised request, which nothing lowers on the way.
    build_fold_sequence();
    draw_request.store(1, std::memory_order_release);
    draw_dragon_picture();
    draw_request.store(0, std::memory_order_release);

    // 5. The whole surface into the file.
    return PictureResult{write_surface_file(request.file_name), range_last};
}
