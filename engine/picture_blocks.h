// The picture of a dragon whose codes come from the turn rule, block by block: each block's edges
// from the picture's start point in its colours, as the renderer would draw them, and the box of
// their pixels. What the platform draws on every core for a picture made without a window, and
// what describe_picture tells of it.
#pragma once

#include "platform/window_services.h"

#include <cstdint>

// The edges of the codes as the renderer draws them from the corner (x, y) with
// picture_edge_length, the first of them edge first_edge (from 1) of the drawing, in the
// picture's colours; (x, y) moves on to the last edge's end.
void make_picture_edges(const std::uint8_t* codes, std::int32_t count, std::int32_t first_edge,
                        std::int32_t& x, std::int32_t& y, PictureEdge* edges);

// The blocks of the turn rule that prepare_turn_rule made, as edges of the picture that
// choose_picture noted.
const EdgeBlocks& rule_picture_blocks();
