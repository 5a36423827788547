// The renderer: draws the fold sequence on the drawing surface, edge by edge, stoppable.
#pragma once

#include "app/program_state.h"
#include "platform/window_services.h"

#include <cstdint>

// Draws elements 1 to range_last of turn_table, then lowers draw_request and restores the idle
// menu state. A finished drawing is announced in a message box; a stopped one ends silently.
void draw_dragon();

// The picture alone, which draw_dragon and the picture made without a window share: clears the
// surface, sets the single colour or fills the palette, and draws elements 1 to range_last of
// turn_table from the start point of the turn mode, looking at draw_request after every edge.
// Returns whether it reached the last edge; false when the request was lowered on the way.
bool draw_dragon_picture();

// The picture of a dragon of up to largest_picture_fold_count folds made without a window, with
// the codes of the turn rule that prepare_turn_rule has prepared: the same picture as
// draw_dragon_picture draws to its last edge, drawn on every core, which nothing stops.
void draw_rule_picture();

// Notes that picture, its colours and edges, without drawing it: for a picture file that keeps
// the edges alone (see describe_picture).
void note_rule_picture();

struct EdgeStep {
    std::int32_t x, y;
};

// The step of each direction code, 1 left, 2 down, 3 right, 4 up; other codes stay put. By table
// rather than by branches: the headings follow each other unpredictably.
inline constexpr EdgeStep edge_steps[8] = {{0, 0},  {-1, 0}, {0, 1}, {1, 0},
                                           {0, -1}, {0, 0},  {0, 0}, {0, 0}};

// Draws one edge of edge_length pixels from (x, y) in the heading of the code and moves (x, y) to
// its end. Positions are wider than 16 bits, so that far edges are clipped instead of wrapping.
// Inline, like the drawing calls it makes: a drawing runs it millions of times, and the pen
// position stays in registers.
[[gnu::always_inline]] inline void draw_edge(std::int16_t code, std::int32_t& x, std::int32_t& y) {
    move_pen_to(x, y);
    const EdgeStep& step = edge_steps[static_cast<std::uint16_t>(code) & 7u];
    const std::int32_t end_x = x + step.x * edge_length;
    const std::int32_t end_y = y + step.y * edge_length;
    line_to(end_x, end_y);
    x = end_x;
    y = end_y;
}
