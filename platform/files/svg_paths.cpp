// A block's pieces as paths by colour. Within a block no pixel is painted twice in two colours
// (svg_pieces.h), so the order of the colours does not matter there; one path for each colour
// makes a gradient's block 768 paths of some 85 pieces each rather than a path for every edge.
#include "platform/files/svg_paths.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace platform::svg {

// Twice as many slots as a block can have colours, so that probes stay short.
ColourGroups::ColourGroups(std::size_t largest_block)
    : slot_count_(std::bit_ceil(static_cast<std::uint32_t>(2 * largest_block))),
      slot_shift_(32 - std::countr_zero(slot_count_)), slots_(slot_count_) {
    colours_.reserve(largest_block);
}

PathWriter::PathWriter(std::size_t largest_block)
    : sorted_(largest_block), groups_of_pieces_(largest_block), starts_(largest_block + 1),
      next_(largest_block), groups_(largest_block) {}

void PathWriter::write(std::span<const Piece> pieces, SvgText& text) {
    assert(pieces.size() <= sorted_.size() && "a block is no larger than the writer was made for");
    groups_.clear();
    for (std::size_t i = 0; i < pieces.size(); ++i)
        groups_of_pieces_[i] = groups_.group_of(pieces[i].colour);
    const std::int32_t colours = groups_.size();
    std::fill(starts_.begin(), starts_.begin() + colours + 1, 0);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        ++starts_[groups_of_pieces_[i] + 1];
    for (std::int32_t group = 0; group < colours; ++group)
        starts_[group + 1] += starts_[group];
    std::copy(starts_.begin(), starts_.begin() + colours, next_.begin());
    // Copied rather than indexed: the pieces of one colour lie far apart in the block, and
    // reading them through an index would miss the cache at nearly every one.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        sorted_[next_[groups_of_pieces_[i]]++] = pieces[i];
    for (std::int32_t group = 0; group < colours; ++group)
        write_path(text, groups_.colour(group), starts_[group], starts_[group + 1]);
}

// One colour's pieces as one path: a polyline where each piece starts at the end of the one
// before, as the edges of one colour do. A pixel on its own is a stroke a quarter of a pixel long
// from its centre: square caps make it the pixel, where a stroke of no length would have no
// direction for its caps, and renderers draw nothing or join it to the next. The path's current
// point is kept in quarters of a pixel for that.
void PathWriter::write_path(SvgText& text, colour_value colour, std::size_t first,
                            std::size_t end) {
    if (first == end)
        return;
    text << "<path stroke=\"";
    text.colour(colour);
    text << "\" d=\"M";
    const Piece& start = sorted_[first];
    text.centre(start.from.x);
    text << " ";
    text.centre(start.from.y);
    Point at = start.from;
    std::int64_t quarters_past_x = 0; // how far the last dot took the current point
    for (std::size_t i = first; i < end; ++i) {
        const Piece& piece = sorted_[i];
        if (!(piece.from == at) || quarters_past_x != 0) {
            text << "m";
            text.quarters(4 * (std::int64_t{piece.from.x} - at.x) - quarters_past_x);
            text << " " << std::int64_t{piece.from.y} - at.y;
        }
        const bool dot = piece.from == piece.to;
        if (dot)
            text << "h.25";
        else
            text.line_by(std::int64_t{piece.to.x} - piece.from.x,
                         std::int64_t{piece.to.y} - piece.from.y);
        at = piece.to;
        quarters_past_x = dot ? 1 : 0;
    }
    text << "\"/>\n";
}

} // namespace platform::svg
