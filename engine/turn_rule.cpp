// The turn rule in blocks.
//
// Number the edges from 0 and write n's Gray code, g = n xor (n >> 1). The corner before edge n
// is a crease of fold j when bit j - 1 is the lowest set bit of n, and that is the one bit in
// which the Gray codes of n - 1 and n differ. The creases of one fold bend the strip one way and
// back in turn along it, as that bit goes on and off: so edge n heads as the first edge turned by
// the sign of fold j for every set bit j - 1 of g. In one-way mode that is as many quarter turns
// left as g has set bits; in alternating mode, the set bits of the even folds less those of the
// odd ones.
//
// A block of 2^b edges starts at a multiple of 2^b. Within it the bits of g below b - 1 follow
// the edge's place in the block, bit b - 1 that place and whether the block's number is odd, and
// the bits above it the block alone. So every block is one of two shapes, turned as a whole by
// the heading of its first edge: its codes are a table of the shape's turns added to that
// heading, and its corners and box follow from the shape's own, worked out once.
#include "engine/turn_rule.h"

#include "engine/renderer.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace {

struct Turned {
    std::int32_t end_x, end_y; // where the last edge ends, from the first corner
    std::int32_t min_x, max_x, min_y, max_y;
};

// The dragon being prepared, and its blocks.
std::int32_t first_code = 1;
bool alternating = false;
std::int32_t block_order = 0;
std::int32_t block_count = 0;
// The turns of each shape's edges from its first edge, 0 to 3 quarter turns left.
std::uint8_t shape_turns[2][rule_block_length];
// The corners of each shape turned by 0 to 3 quarter turns left.
Turned turned_shapes[2][4];
RuleBlock blocks[largest_rule_block_count];

constexpr std::uint32_t odd_folds = 0x55555555u; // bit j - 1 for the folds j = 1, 3, 5 ...

// The quarter turns left from the first edge's heading to edge n's, modulo 4.
std::uint32_t turns_to(std::uint32_t n) {
    const std::uint32_t gray = n ^ (n >> 1);
    if (!alternating)
        return static_cast<std::uint32_t>(std::popcount(gray)) & 3u;
    return static_cast<std::uint32_t>(std::popcount(gray & ~odd_folds) -
                                      std::popcount(gray & odd_folds)) &
           3u;
}

// The code of a heading that lies the turns from code 1.
std::uint8_t code_of(std::uint32_t turns) {
    return static_cast<std::uint8_t>((turns & 3u) + 1);
}

Turned walk_shape(int shape, std::uint32_t turns) {
    Turned walked{0, 0, 0, 0, 0, 0};
    const std::int32_t length = edges_per_rule_block();
    for (std::int32_t j = 0; j < length; ++j) {
        const EdgeStep& step = edge_steps[code_of(turns + shape_turns[shape][j])];
        walked.end_x += step.x;
        walked.end_y += step.y;
        walked.min_x = std::min(walked.min_x, walked.end_x);
        walked.max_x = std::max(walked.max_x, walked.end_x);
        walked.min_y = std::min(walked.min_y, walked.end_y);
        walked.max_y = std::max(walked.max_y, walked.end_y);
    }
    return walked;
}

// The heading of the block's first edge, as quarter turns left from code 1.
std::uint32_t block_turns(std::int32_t block) {
    return static_cast<std::uint32_t>(first_code - 1) +
           turns_to(static_cast<std::uint32_t>(block) << block_order);
}

} // namespace

void prepare_turn_rule() {
    assert(fold_count >= smallest_fold_count && fold_count <= largest_picture_fold_count &&
           "the rule's blocks hold up to the largest picture");
    first_code = alternating_turns ? first_dir_alternating : first_dir_one_way;
    alternating = alternating_turns != 0;
    block_order = std::min(fold_count, rule_block_order);
    block_count = std::int32_t{1} << (fold_count - block_order);
    // 1. The two shapes' turns, from the first edge of blocks 0 and 1.
    const std::int32_t length = edges_per_rule_block();
    for (int shape = 0; shape < 2; ++shape) {
        const std::uint32_t first = static_cast<std::uint32_t>(shape * length);
        for (std::int32_t j = 0; j < length; ++j)
            shape_turns[shape][j] = static_cast<std::uint8_t>(
                (turns_to(first + static_cast<std::uint32_t>(j)) - turns_to(first)) & 3u);
    }
    // 2. Their corners, turned each way.
    for (int shape = 0; shape < 2; ++shape)
        for (std::uint32_t turns = 0; turns < 4; ++turns)
            turned_shapes[shape][turns] = walk_shape(shape, turns);
    // 3. The blocks, one after another.
    std::int32_t x = 0, y = 0;
    for (std::int32_t block = 0; block < block_count; ++block) {
        const Turned& shape = turned_shapes[block & 1][block_turns(block) & 3u];
        blocks[block] = {x, y, x + shape.min_x, x + shape.max_x, y + shape.min_y, y + shape.max_y};
        x += shape.end_x;
        y += shape.end_y;
    }
}

std::int32_t rule_edge_count() {
    return block_count << block_order;
}

std::int32_t rule_block_count() {
    return block_count;
}

std::int32_t edges_per_rule_block() {
    return std::int32_t{1} << block_order;
}

const RuleBlock& rule_block(std::int32_t block) {
    return blocks[block];
}

void rule_block_codes(std::int32_t block, std::uint8_t* codes) {
    const std::uint32_t turns = block_turns(block);
    const std::uint8_t* shape = shape_turns[block & 1];
    const std::int32_t length = edges_per_rule_block();
    for (std::int32_t j = 0; j < length; ++j)
        codes[j] = code_of(turns + shape[j]);
}

PolylineBox rule_polyline_box() {
    PolylineBox box{0, 0, 0, 0};
    for (std::int32_t block = 0; block < block_count; ++block) {
        const RuleBlock& each = blocks[block];
        box.min_x = std::min<std::int64_t>(box.min_x, each.min_x);
        box.max_x = std::max<std::int64_t>(box.max_x, each.max_x);
        box.min_y = std::min<std::int64_t>(box.min_y, each.min_y);
        box.max_y = std::max<std::int64_t>(box.max_y, each.max_y);
    }
    return box;
}
