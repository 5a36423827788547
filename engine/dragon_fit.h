// The whole dragon on a surface: the edge length and first corner that put the box of its
// polyline in the middle of the surface.
#pragma once

#include <cstdint>

// The extremes of the polyline's corners, in edges from its first corner, x to the right and y
// downwards.
struct PolylineBox {
    std::int64_t min_x, max_x;
    std::int64_t min_y, max_y;
};

struct DragonFit {
    std::int32_t edge_length;
    std::int32_t start_x, start_y; // the first corner
    bool whole;                    // the whole polyline lies on the surface
};

// The placement of the dragon of the box on a width x height surface. The edge length is the
// given one, or (given as 0) the largest from 1 to largest_edge_length with which the polyline
// fits, (max_x - min_x) * L <= width - 1 and (max_y - min_y) * L <= height - 1, or 1 where none
// fits. The first corner puts the box in the middle: start_x = floor((width - 1 - (max_x -
// min_x) * L) / 2) - min_x * L, and the same for y, the halving rounded down below zero too. A
// box larger than the surface is centred the same way and cut at the borders.
DragonFit fit_dragon(const PolylineBox& box, std::int32_t width, std::int32_t height,
                     std::int32_t given_edge_length);
