// The turn rule's blocks as the picture's edges.
#include "engine/picture_blocks.h"

#include "app/program_state.h"
#include "engine/renderer.h"
#include "engine/turn_rule.h"

namespace {

// Holds no state of its own: it scales the turn rule's blocks by the picture's start point and
// edge length at each call, so prepare_turn_rule and the noting of the picture must come first.
class RulePictureBlocks final : public EdgeBlocks {
public:
    std::int32_t count() const override { return rule_block_count(); }

    std::int32_t most_edges() const override { return edges_per_rule_block(); }

    // With a start of 100 and edges of 3 pixels, a min_x of -2 becomes 94. RuleBlock pairs its
    // extremes by axis; here both minimums precede both maximums.
    PixelBox box(std::int32_t block) const override {
        const RuleBlock& each = rule_block(block);
        const std::int32_t length = picture_edge_length;
        return {picture_start_x + each.min_x * length, picture_start_y + each.min_y * length,
                picture_start_x + each.max_x * length, picture_start_y + each.max_y * length};
    }

    // The room must hold edges_per_rule_block() edges; a dragon smaller than one full block fills
    // only the front of codes.
    std::int32_t edges(std::int32_t block, PictureEdge* room) const override {
        std::uint8_t codes[rule_block_length];
        rule_block_codes(block, codes);
        const RuleBlock& each = rule_block(block);
        std::int32_t x = picture_start_x + each.first_x * picture_edge_length;
        std::int32_t y = picture_start_y + each.first_y * picture_edge_length;
        const std::int32_t length = edges_per_rule_block();
        // Edge numbers start at 1: with 1024 edges a block, block 2 begins at edge 2049, which
        // keeps the colours continuous across blocks.
        make_picture_edges(codes, length, block * length + 1, x, y, room);
        return length;
    }
};

const RulePictureBlocks rule_blocks;

} // namespace

void make_picture_edges(const std::uint8_t* codes, std::int32_t count, std::int32_t first_edge,
                        std::int32_t& x, std::int32_t& y, PictureEdge* edges) {
    // Edge palette_length takes the last entry, the next one entry 1 again.
    std::int32_t entry = (first_edge - 1) % palette_length + 1;
    for (std::int32_t k = 0; k < count; ++k) {
        const EdgeStep& step = edge_steps[codes[k] & 7u];
        const std::int32_t end_x = x + step.x * picture_edge_length;
        const std::int32_t end_y = y + step.y * picture_edge_length;
        const colour_value colour = picture_multicolour ? palette[entry] : picture_pen_colour;
        entry = entry == palette_length ? 1 : entry + 1;
        edges[k] = PictureEdge{x, y, end_x, end_y, colour};
        x = end_x;
        y = end_y;
    }
}

const EdgeBlocks& rule_picture_blocks() {
    return rule_blocks;
}
