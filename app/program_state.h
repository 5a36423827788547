// The program state: the global variables that the program's routines share. All are zero when
// the program is loaded.
#pragma once

#include "platform/fixed_text.h"
#include "platform/window_services.h"

#include <atomic>
#include <cstdint>

// The drawing window is unit 10 of the window services.
constexpr std::int32_t drawing_unit = 10;

constexpr int window_title_length = 28;

// The ranges of the build parameters. Both begin at 1, where the dialog services begin every
// scroll bar: the parameters dialog sets only their ends.
constexpr std::int32_t smallest_fold_count = 1;
constexpr std::int32_t largest_fold_count = 23;
constexpr std::int32_t smallest_edge_length = 1;
constexpr std::int32_t largest_edge_length = 25;
// A picture made without a window needs no turn table (engine/turn_rule.h) and may have more
// folds: 27, whose 134,217,728 edges of 1 pixel just fit on 16384 x 16384.
constexpr std::int32_t largest_picture_fold_count = 27;

// Twice the edges of the largest dragon: the upper half is the reversal's scratch area.
constexpr std::int32_t turn_table_length = std::int32_t{2} << largest_fold_count;
constexpr std::int32_t scratch_offset = turn_table_length / 2;
constexpr std::int32_t palette_length = 768;

// The display preset, copied at start-up from the row that video_choice selects.
inline std::int32_t video_choice;
inline std::int32_t screen_width;
inline std::int32_t screen_height;
inline std::int32_t start_x_one_way;
inline std::int32_t start_y_one_way;
inline std::int32_t start_x_alternating;
inline std::int32_t start_y_alternating;
inline std::int16_t first_dir_one_way;
inline std::int16_t first_dir_alternating;
inline FixedText<window_title_length> window_title;

// Build parameters: the confirmed values that the next build uses, and the shown copies that the
// parameters dialog edits. Written on the window thread only while no drawing runs.
inline std::int32_t fold_count;
inline std::int32_t fold_count_shown;
inline std::int32_t edge_length;
inline std::int32_t edge_length_shown;
inline std::int32_t colour_choice;
inline std::int32_t multicolour;
inline std::int32_t alternating_turns;

// The fold sequence: one direction code per edge, 1-based (element 0 is never used). Written by a
// build on the window thread, read by the renderer while draw_request is raised.
// Defined in engine/fold_sequence.cpp, not inline: GCC's address sanitizer puts no red zone
// around inline variables, and a write past the table's end must not pass unnoticed.
extern std::uint8_t turn_table[turn_table_length + 1];
inline std::int32_t range_first;
inline std::int32_t range_last;

// The gradient of a multicoloured drawing, 1-based. The renderer's own.
inline colour_value palette[palette_length + 1];

// What the surface shows: start-up's grey, or the last drawing as the renderer drew it. The build
// parameters may change after a drawing (a dialog closed with "Отмена" keeps the colour and turns
// that it was given), so the renderer keeps its own copy, written before its first edge; the
// number of edges it drew follows once it stops; its background follows from its colours, as
// start-up's grey does from none. Read by describe_picture, which waits for the renderer to let go
// first.
inline colour_value picture_pen_colour;
inline std::int32_t picture_multicolour;
inline std::int32_t picture_start_x;
inline std::int32_t picture_start_y;
inline std::int32_t picture_edge_length;
inline std::int32_t picture_edge_count;
// Raised for a picture made without a window, whose codes come from the turn rule (its blocks
// stay as prepare_turn_rule made them) rather than from turn_table.
inline std::int32_t picture_from_turn_rule;
// Raised by every build of the sequence and lowered once the renderer notes its picture: a build
// that "Остановить" cuts short before the renderer takes it up leaves the last drawing on the
// surface with its sequence gone, and then the edges on the surface cannot be told.
inline std::int32_t picture_sequence_replaced;

// The one flag both threads touch while a drawing runs: raised with release order after a build,
// read with acquire order on every look.
inline std::atomic<std::int32_t> draw_request;

// Raised by the idle loop around every look that may start the renderer, so that a new build can
// wait until the renderer has let go of the sequence.
inline std::atomic<std::int32_t> renderer_busy;
