// The renderer: draws the fold sequence on the drawing surface, edge by edge, stoppable.
#pragma once

#include <cstdint>

// Draws elements 1 to range_last of turn_table, then lowers draw_request and restores the idle
// menu state. A finished drawing is announced in a message box; a stopped one ends silently.
void draw_dragon();

// Draws one edge of edge_length pixels from (x, y) in the heading of the code and moves (x, y) to
// its end. Positions are wider than 16 bits, so that far edges are clipped instead of wrapping.
void draw_edge(std::int16_t code, std::int32_t& x, std::int32_t& y);
