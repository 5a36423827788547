// The program's main routine: the video memory question, the display preset, the drawing window,
// the state defaults and the idle loop that hands build requests to the renderer.
#include "app/start_up.h"

#include "app/program_state.h"
#include "dialogs/video_memory_dialog.h"
#include "engine/colours.h"
#include "engine/renderer.h"
#include "platform/window_services.h"

namespace {

constexpr std::int32_t idle_look_interval_ms = 300;
constexpr std::int32_t drawing_font_size = 0x0008000C; // 8 pixels wide, 12 high
constexpr std::int32_t derived = -1;                   // the platform's choice

// The drawing window's title: the program's name and the size of its surface.
constexpr text_view title_before_size = u"Дракон Ксорта - ";

} // namespace

const text_view about_text = u"Дракон Ксорта версия 2.1\r"
                             u"Кривая дракона из сложенной бумажной полоски.\r"
                             u"До 8388608 ребер, 23 сгиба.\r"
                             u"Написано на C++ с Qt 6.";

void program_main() {
    // 1. The middle size is checked when the question opens.
    video_choice = opening_video_choice;
    // 2. The user's answer lands in video_choice.
    run_video_memory_dialog();
    // 3. The preset, the drawing window and the defaults.
    prepare_program_state();
    // 4. Wait for build requests, for ever.
    run_idle_loop();
}

void prepare_program_state() {
    // 1. The display preset of the answer.
    apply_display_preset();

    // 2. The drawing window, maximised in the frame, over a surface of the preset's size; the
    // About text and the fonts.
    open_graphics_window(drawing_unit, u"user", window_title);
    set_window_state(drawing_unit, WindowState{window_state_maximised, 0, 0, 0, 0});
    configure_window(WindowConfiguration{static_cast<std::int16_t>(screen_width),
                                         static_cast<std::int16_t>(screen_height),
                                         derived,
                                         derived,
                                         derived,
                                         drawing_font_size,
                                         {}});
    set_about_text(about_text);
    init_fonts();

    // 3. The defaults of the build parameters.
    set_state_defaults();

    // 4. An empty mid-grey surface, which is also the picture until the first drawing.
    set_pen_colour(rgb(0, 255, 0));
    set_background_colour(colour_of(single_colour_background));
    clear_window(0);
}

void apply_display_preset() {
    const DisplayPreset& preset = display_presets[video_choice];
    screen_width = preset.width;
    screen_height = preset.height;
    start_x_one_way = preset.start_x_one_way;
    start_y_one_way = preset.start_y_one_way;
    start_x_alternating = preset.start_x_alternating;
    start_y_alternating = preset.start_y_alternating;
    fold_count = preset.fold_count;
    first_dir_one_way = preset.first_dir_one_way;
    first_dir_alternating = preset.first_dir_alternating;
    window_title.assign({title_before_size,
                         without_trailing_blanks(surface_size_text<window_title_length>(preset))});
}

void set_state_defaults() {
    fold_count_shown = fold_count;
    edge_length = default_edge_length;
    colour_choice = default_colour_choice;
    multicolour = default_multicolour;
    edge_length_shown = default_edge_length;
    alternating_turns = default_alternating_turns;
    draw_request.store(0, std::memory_order_release);
}

// Sequentially consistent, like the idle loop's side: the idle loop raises renderer_busy and then
// looks at draw_request, "Остановить" lowers draw_request and a build then looks at
// renderer_busy. With weaker orders both could see the other's old value, and a renderer started
// on an old request would read the table that the new build writes.
bool renderer_is_idle() {
    return renderer_busy.load(std::memory_order_seq_cst) == 0;
}

void run_idle_loop() {
    for (;;) {
        // renderer_busy goes up before the look and down after the drawing, so a new build can
        // wait for the renderer to let go of the sequence (see start_new_dragon).
        renderer_busy.store(1, std::memory_order_seq_cst);
        if (draw_request.load(std::memory_order_seq_cst) != 0)
            draw_dragon();
        renderer_busy.store(0, std::memory_order_seq_cst);
        sleep_ms(idle_look_interval_ms);
    }
}
