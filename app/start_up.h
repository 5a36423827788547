// Start-up: the display preset, the drawing window, the state defaults and the idle loop. The
// About text that start-up gives the platform is declared among the program's hooks in
// platform/window_services.h.
#pragma once

#include "app/display_presets.h"
#include "app/program_state.h"

#include <cstdint>

// The build parameters' defaults: start-up sets them, and a picture made without a window takes
// them for every choice that its command line leaves out.
constexpr std::int32_t default_edge_length = 1;
constexpr std::int32_t default_colour_choice = 2; // green
constexpr std::int32_t default_multicolour = 0;
constexpr std::int32_t default_alternating_turns = 0; // all folds turn one way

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
