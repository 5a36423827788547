// The renderer: draws the fold sequence on the surface, one edge per direction code, and looks at
// draw_request after every edge so that a stop takes effect between two edges.
#include "engine/renderer.h"

#include "app/menu_bar.h"
#include "app/program_state.h"
#include "app/start_up.h"
#include "engine/colours.h"
#include "platform/window_services.h"

namespace {

// How many edges describe_picture hands over at a time.
constexpr std::int32_t picture_edge_batch = 4096;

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

// The background of the picture on the surface: white under the gradient, else grey.
colour_value picture_background() {
    return colour_of(picture_multicolour ? gradient_background : single_colour_background);
}

// The colours and the start point of a drawing, noted as the picture's before its first edge.
void choose_picture() {
    picture_multicolour = multicolour;
    if (multicolour)
        fill_palette();
    else
        picture_pen_colour = colour_of(colour_schemes[colour_choice].pen);
    // The start point of the turn mode. It is as wide as the pen, which lets a picture made
    // without a window start its dragon far off; the presets' start points all lie within 16
    // bits, where the window takes them.
    picture_start_x = alternating_turns ? start_x_alternating : start_x_one_way;
    picture_start_y = alternating_turns ? start_y_alternating : start_y_one_way;
    picture_edge_length = edge_length;
    picture_edge_count = 0;
    picture_sequence_replaced = 0;
}

// Draws edges 1 to range_last from (x, y); false when draw_request was lowered after an edge.
// Nothing that the loop reads changes while it runs, but for draw_request. The number of edges
// drawn is noted once, on the way out.
bool draw_edges(std::int32_t x, std::int32_t y) {
    const std::int32_t last = range_last;
    if (multicolour) {
        // Edge k takes palette entry ((k - 1) mod palette_length) + 1, counted along.
        std::int32_t entry = 1;
        for (std::int32_t k = 1; k <= last; ++k) {
            set_pen_colour(palette[entry]);
            entry = entry == palette_length ? 1 : entry + 1;
            draw_edge(turn_table[k], x, y);
            if (draw_request.load(std::memory_order_acquire) == 0) {
                picture_edge_count = k;
                return false;
            }
        }
        picture_edge_count = last;
        return true;
    }
    for (std::int32_t k = 1; k <= last; ++k) {
        draw_edge(turn_table[k], x, y);
        if (draw_request.load(std::memory_order_acquire) == 0) {
            picture_edge_count = k;
            return false;
        }
    }
    picture_edge_count = last;
    return true;
}

} // namespace

bool draw_dragon_picture() {
    // 1. The background, the single colour or the palette, and the start point.
    choose_picture();
    // 2. The surface cleared to the background, and the pen in the single colour.
    set_background_colour(picture_background());
    clear_window(0);
    if (!picture_multicolour)
        set_pen_colour(picture_pen_colour);
    // 3. The edges, stoppable after each one.
    return draw_edges(picture_start_x, picture_start_y);
}

void note_whole_dragon_picture() {
    choose_picture();
    picture_edge_count = range_last;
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

bool describe_picture(PictureSink& sink) {
    // 1. A drawing just stopped finishes its edge and notes how many it drew; a build stopped
    // before its first edge has left the last drawing without its sequence.
    run_events_until(renderer_is_idle);
    if (picture_sequence_replaced)
        return false;
    // 2. The surface and its background.
    sink.begin(screen_width, screen_height, picture_background());
    // 3. The edges as the renderer drew them, in its colours, a batch at a time.
    static PictureEdge batch[picture_edge_batch];
    std::int32_t in_batch = 0;
    std::int32_t x = picture_start_x;
    std::int32_t y = picture_start_y;
    std::int32_t entry = 1;
    for (std::int32_t k = 1; k <= picture_edge_count; ++k) {
        const EdgeStep& step = edge_steps[turn_table[k] & 7u];
        const std::int32_t end_x = x + step.x * picture_edge_length;
        const std::int32_t end_y = y + step.y * picture_edge_length;
        const colour_value colour = picture_multicolour ? palette[entry] : picture_pen_colour;
        entry = entry == palette_length ? 1 : entry + 1;
        batch[in_batch++] = PictureEdge{x, y, end_x, end_y, colour};
        if (in_batch == picture_edge_batch) {
            sink.edges({batch, batch + in_batch});
            in_batch = 0;
        }
        x = end_x;
        y = end_y;
    }
    if (in_batch > 0)
        sink.edges({batch, batch + in_batch});
    return true;
}

std::int32_t edges_of_drawing_under_way() {
    // The sequence is the renderer's to read while the request is raised.
    return draw_request.load(std::memory_order_acquire) != 0 ? range_last : 0;
}
