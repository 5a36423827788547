// Start-up: the display presets and the idle loop. The About text that start-up gives the
// platform is declared among the program's hooks in platform/window_services.h.
#pragma once

#include "app/program_state.h"
#include "platform/fixed_text.h"

#include <cstdint>

struct DisplayPreset {
    std::int32_t width, height;
    std::int32_t fold_count;
    std::int16_t first_dir_one_way, first_dir_alternating;
    std::int32_t start_x_one_way, start_y_one_way;
    std::int32_t start_x_alternating, start_y_alternating;
    text_view title;
};

constexpr int display_preset_count = 5;
extern const DisplayPreset display_presets[display_preset_count + 1]; // 1-based by video_choice

// Start-up once the video memory is known: applies the preset of video_choice, opens and prepares
// the drawing window and sets the state defaults. program_main asks the question first and runs
// the idle loop after.
void prepare_program_state();

// The parts of start-up that a picture made without a window shares. The first copies the row of
// video_choice into the preset's state (surface size, start points, first directions, fold count,
// title); the second sets the build parameters to their defaults and lowers draw_request.
void apply_display_preset();
void set_state_defaults();

void run_idle_loop();

// Whether the renderer has let go of the sequence and the picture: the idle loop is between two
// looks at draw_request, and no drawing runs.
bool renderer_is_idle();
