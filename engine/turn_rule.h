// The turn rule: the direction code of every edge from its number alone, without the turn table,
// for a picture made without a window, which may have more edges than the table holds. The edges
// come in blocks, each with its first corner and its box, so that the codes are made as they are
// drawn and a drawing may pass over the blocks that miss its part of the surface.
#pragma once

#include "app/program_state.h"
#include "engine/dragon_fit.h"

#include <cstdint>

// A block holds 2^10 edges, or all of them in a smaller dragon: its box is some 32 by 20 edges,
// and the smaller the blocks, the fewer edges a drawing in bands of rows passes over twice.
constexpr std::int32_t rule_block_order = 10;
constexpr std::int32_t rule_block_length = std::int32_t{1} << rule_block_order;
constexpr std::int32_t largest_rule_block_count =
    std::int32_t{1} << (largest_picture_fold_count - rule_block_order);

// One block of edges, in edges from the dragon's first corner, x to the right and y downwards.
struct RuleBlock {
    std::int32_t first_x, first_y; // the corner where its first edge starts
    std::int32_t min_x, max_x;     // the extremes of its corners, both ends of each edge
    std::int32_t min_y, max_y;
};

// Prepares the blocks of the dragon of fold_count folds (up to largest_picture_fold_count) in the
// turn mode, from the turn mode's first code, as build_fold_sequence would build it. Until the
// next call the functions below only read what it made, from any thread.
void prepare_turn_rule();

// The number of edges, 2^fold_count.
std::int32_t rule_edge_count();
// The number of blocks, and the edges in each of them.
std::int32_t rule_block_count();
std::int32_t edges_per_rule_block();

const RuleBlock& rule_block(std::int32_t block);

// Writes the codes of the block's edges, edges_per_rule_block() of them, in drawing order.
void rule_block_codes(std::int32_t block, std::uint8_t* codes);

// The box of the whole polyline, as polyline_box gives it for the table.
PolylineBox rule_polyline_box();
