// The renderer: draws the fold sequence on the surface, one edge per direction code, and looks at
// draw_request after every edge so that a stop takes effect between two edges.
#include "engine/renderer.h"

#include "app/menu_bar.h"
#include "app/program_state.h"
#include "engine/colours.h"
#include "platform/window_services.h"

namespace {

// Three rising ramps, red, green and blue. The passes overlap and run past 255 on purpose: rgb
// cuts each component to 8 bits, which puts black between the ramps.
void fill_palette() {
    for (std::int32_t k = 1; k <= 256; ++k)
        palette[k] = rgb(k, 0, 0);
    for (std::int32_t k = 257; k <= 512; ++k)
        palette[k] = rgb(0, k - 255, 0);
    for (std::int32_t k = 512; k <= 768; ++k)
        palette[k] = rgb(0, 0, k - 511);
}

void prepare_colours() {
    if (multicolour) {
        set_background_colour(colour_of(gradient_background));
        clear_window(0);
        fill_palette();
        return;
    }
    set_background_colour(colour_of(single_colour_background));
    clear_window(0);
    set_pen_colour(colour_of(colour_schemes[colour_choice].pen));
}

// Draws edges 1 to range_last from (x, y); false when draw_request was lowered after an edge.
// Nothing that the loop reads changes while it runs, but for draw_request.
bool draw_edges(std::int32_t x, std::int32_t y) {
    const std::int32_t last = range_last;
    if (multicolour) {
        // Edge k takes palette entry ((k - 1) mod palette_length) + 1, counted along.
        std::int32_t entry = 1;
        for (std::int32_t k = 1; k <= last; ++k) {
            set_pen_colour(palette[entry]);
            entry = entry == palette_length ? 1 : entry + 1;
            draw_edge(turn_table[k], x, y);
            if (draw_request.load(std::memory_order_acquire) == 0)
                return false;
        }
        return true;
    }
    for (std::int32_t k = 1; k <= last; ++k) {
        draw_edge(turn_table[k], x, y);
        if (draw_request.load(std::memory_order_acquire) == 0)
            return false;
    }
    return true;
}

} // namespace

bool draw_dragon_picture() {
    // 1. The background, and the single colour or the palette.
    prepare_colours();
    // 2. The start point of the turn mode, as 16-bit coordinates.
    const std::int16_t start_x =
        static_cast<std::int16_t>(alternating_turns ? start_x_alternating : start_x_one_way);
    const std::int16_t start_y =
        static_cast<std::int16_t>(alternating_turns ? start_y_alternating : start_y_one_way);
    // 3. The edges, stoppable after each one.
    return draw_edges(start_x, start_y);
}

void draw_dragon() {
    // 1. The picture: surface, colours and edges.
    const bool finished = draw_dragon_picture();
    // 2. Only a drawing that reached its last edge is announced.
    if (finished)
        message_box(u"Новый Дракон построен", u"KSORTA", message_box_ok);
    // 3. Idle again: the request lowered, then the menus.
    draw_request.store(0, std::memory_order_release);
    set_idle_menu_state();
}
