// A block's pieces as SVG paths, one for each colour. Inside the SVG writer (svg_writer.h).
#pragma once

#include "platform/files/svg_pieces.h"
#include "platform/files/svg_text.h"

#include <cstdint>
#include <span>
#include <vector>

namespace platform::svg {

// The colours of one block, each with its group: the number of its first piece's colour among
// the block's colours. A new block begins a new generation rather than clearing every slot.
class ColourGroups {
public:
    // For blocks of at most the given number of colours.
    explicit ColourGroups(std::size_t largest_block);

    void clear() {
        ++generation_;
        colours_.clear();
    }

    // Asked for every piece, so written here, to be inlined (see MetPixels).
    std::int32_t group_of(colour_value colour) {
        // Fibonacci hashing, by the product's top bits: the low bits of a ramp's colours are
        // all alike (green ones are multiples of 256).
        std::uint32_t index = static_cast<std::uint32_t>(colour) * 2654435761u >> slot_shift_;
        while (slots_[index].generation == generation_ && slots_[index].colour != colour)
            index = (index + 1) & (slot_count_ - 1);
        if (slots_[index].generation != generation_) {
            slots_[index] = {colour, static_cast<std::int32_t>(colours_.size()), generation_};
            colours_.push_back(colour);
        }
        return slots_[index].group;
    }

    colour_value colour(std::int32_t group) const { return colours_[group]; }
    std::int32_t size() const { return static_cast<std::int32_t>(colours_.size()); }

private:
    struct Slot {
        colour_value colour = 0;
        std::int32_t group = 0;
        std::uint32_t generation = 0;
    };
    std::uint32_t slot_count_; // a power of two
    int slot_shift_;           // leaves the hash's top bits, which number a slot
    std::vector<Slot> slots_;
    std::uint32_t generation_ = 1;
    std::vector<colour_value> colours_;
};

// Writes pieces as paths, grouped by colour in the order of each colour's first piece, and in
// the block's order within each colour. What one thread keeps from block to block.
class PathWriter {
public:
    // For blocks of at most the given number of pieces; throws std::bad_alloc.
    explicit PathWriter(std::size_t largest_block);

    // Throws std::bad_alloc.
    void write(std::span<const Piece> pieces, SvgText& text);

private:
    void write_path(SvgText& text, colour_value colour, std::size_t first, std::size_t end);

    std::vector<Piece> sorted_; // the pieces by colour
    std::vector<std::int32_t> groups_of_pieces_;
    std::vector<std::size_t> starts_, next_; // where each colour's pieces begin
    ColourGroups groups_;
};

} // namespace platform::svg
