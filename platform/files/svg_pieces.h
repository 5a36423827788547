// The pieces that a block of edges leaves for the SVG file: which pixels each edge keeps, so that
// no pixel is painted twice in two colours. Inside the SVG writer (svg_writer.h).
#pragma once

#include "platform/window_services.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::svg {

struct Point {
    std::int32_t x, y;
    bool operator==(const Point&) const = default;
};

inline Point from_of(const PictureEdge& edge) {
    return {edge.from_x, edge.from_y};
}

inline Point to_of(const PictureEdge& edge) {
    return {edge.to_x, edge.to_y};
}

// A stretch of pixels of one edge, both ends included, in the edge's colour.
struct Piece {
    Point from, to;
    colour_value colour;
};

// One bit for every pixel of a rectangle of the picture, the one that a block's edges meet:
// met already by an edge of the block, walked backwards. What is asked for every edge is written
// here: the platform is built position-independent (-fPIC, as Qt asks), where a function that is
// not inline may be replaced when the program is loaded, so the compiler inlines only what is
// written inline; out of line, the calls cost the gradient's file a quarter more processor time.
class MetPixels {
public:
    // For the rectangle from the corner, of the size, which lies on a picture; throws
    // std::bad_alloc.
    void cover(Point corner, std::int64_t width, std::int64_t height);
    // Marks the pixel met; true when it was not met before. A pixel outside is nobody's
    // concern: true, and nothing is marked.
    bool meet(Point pixel) {
        std::size_t index = 0;
        if (!index_of(pixel, index))
            return true;
        std::uint64_t& word = bits_[index / 64];
        const std::uint64_t bit = std::uint64_t{1} << (index % 64);
        const bool first = (word & bit) == 0;
        word |= bit;
        return first;
    }

    void forget(Point pixel) {
        std::size_t index = 0;
        if (index_of(pixel, index))
            bits_[index / 64] &= ~(std::uint64_t{1} << (index % 64));
    }

private:
    bool index_of(Point pixel, std::size_t& index) const {
        const std::int64_t x = std::int64_t{pixel.x} - corner_.x;
        const std::int64_t y = std::int64_t{pixel.y} - corner_.y;
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return false;
        index = static_cast<std::size_t>(y * width_ + x);
        return true;
    }

    Point corner_{};
    std::int64_t width_ = 0, height_ = 0;
    std::vector<std::uint64_t> bits_;
};

// Cuts the edges of a block into pieces, in the order of drawing, leaving out the edges that lie
// wholly off the picture. What one thread keeps from block to block.
class PieceCutter {
public:
    // For blocks of at most the given number of edges; throws std::bad_alloc.
    PieceCutter(std::int32_t width, std::int32_t height, std::size_t largest_block);

    // Edges of one colour keep all their pixels: where they meet, the colour is the same.
    std::span<const Piece> whole(std::span<const PictureEdge> edges);

    // Edges of many colours keep only the pixels that stay their own: where a later edge of the
    // block starts or ends on a pixel, the earlier one leaves that pixel out. The block's last
    // edge keeps its end only where the next edge, which starts at next_start, does not start
    // there. Throws std::bad_alloc.
    std::span<const Piece> own_pixels(std::span<const PictureEdge> edges,
                                      std::optional<Point> next_start);

private:
    void cover_ends(std::span<const PictureEdge> edges);

    std::int32_t width_, height_;
    MetPixels met_;
    std::vector<std::uint8_t> keeps_; // for each edge of the block: keeps its start, its end
    std::vector<Piece> pieces_;
};

} // namespace platform::svg
