// Which pixels each edge of a block keeps. A block walked backwards finds which edge meets each
// pixel last within the block; that edge keeps the pixel, and the earlier ones leave it out. This
// is exact for edges along the axes that meet only at their ends, as a dragon's do.
#include "platform/files/svg_pieces.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace platform::svg {

namespace {

// Eight times the largest surface's pixels, 256 MiB: a rectangle larger than that is taken as
// memory that runs short, rather than asked of the allocator.
constexpr std::uint64_t largest_rectangle_bits = std::uint64_t{1} << 31;

int sign(std::int64_t value) {
    return (value > 0) - (value < 0);
}

bool wholly_off(Point from, Point to, std::int32_t width, std::int32_t height) {
    return std::max(from.x, to.x) < 0 || std::max(from.y, to.y) < 0 ||
           std::min(from.x, to.x) >= width || std::min(from.y, to.y) >= height;
}

} // namespace

void MetPixels::cover(Point corner, std::int64_t width, std::int64_t height) {
    corner_ = corner;
    width_ = width;
    height_ = height;
    const std::uint64_t bits = static_cast<std::uint64_t>(width) * height;
    if (bits > largest_rectangle_bits)
        throw std::bad_alloc();
    const std::uint64_t words = (bits + 63) / 64;
    if (bits_.size() < words)
        bits_.resize(words);
}

PieceCutter::PieceCutter(std::int32_t width, std::int32_t height, std::size_t largest_block)
    : width_(width), height_(height), keeps_(largest_block), pieces_(largest_block) {}

std::span<const Piece> PieceCutter::whole(std::span<const PictureEdge> edges) {
    assert(edges.size() <= pieces_.size() && "a block is no larger than the cutter was made for");
    std::size_t count = 0;
    for (const PictureEdge& edge : edges) {
        Piece& piece = pieces_[count];
        piece = {from_of(edge), to_of(edge), edge.colour};
        count += !wholly_off(piece.from, piece.to, width_, height_);
    }
    return {pieces_.data(), count};
}

// Backwards, the first edge to meet a pixel is the last one drawn there, which keeps it: an edge
// meets a pixel with its start, and with its end where the next edge does not start there. Then
// forwards, each edge cut to what it keeps, a pixel in from an end that it does not keep (an edge
// of no length is its one pixel), without branches where they would go either way: for edges a
// pixel long, half of them keep nothing.
std::span<const Piece> PieceCutter::own_pixels(std::span<const PictureEdge> edges,
                                               std::optional<Point> next_start) {
    assert(edges.size() <= pieces_.size() && "a block is no larger than the cutter was made for");
    cover_ends(edges);
    for (std::size_t i = edges.size(); i-- > 0;) {
        const Point from = from_of(edges[i]), to = to_of(edges[i]);
        const bool continues =
            i + 1 < edges.size() ? from_of(edges[i + 1]) == to : next_start && *next_start == to;
        const bool keeps_to = !continues && met_.meet(to);
        const bool keeps_from = met_.meet(from);
        keeps_[i] = static_cast<std::uint8_t>(keeps_from | keeps_to << 1);
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const PictureEdge& edge = edges[i];
        const Point from = from_of(edge), to = to_of(edge);
        met_.forget(from);
        met_.forget(to);
        const bool keeps_from = keeps_[i] & 1, keeps_to = keeps_[i] >> 1;
        const int step_x = sign(std::int64_t{to.x} - from.x);
        const int step_y = sign(std::int64_t{to.y} - from.y);
        assert((step_x == 0 || step_y == 0) && "the edges of a picture lie along the axes");
        Piece& piece = pieces_[count];
        piece.from = {from.x + (keeps_from ? 0 : step_x), from.y + (keeps_from ? 0 : step_y)};
        piece.to = {to.x - (keeps_to ? 0 : step_x), to.y - (keeps_to ? 0 : step_y)};
        piece.colour = edge.colour;
        const std::int64_t last_pixel = (std::int64_t{piece.to.x} - piece.from.x) * step_x +
                                        (std::int64_t{piece.to.y} - piece.from.y) * step_y;
        const bool kept = last_pixel >= 0 && (!(from == to) || keeps_from || keeps_to) &&
                          !wholly_off(piece.from, piece.to, width_, height_);
        count += kept;
    }
    return {pieces_.data(), count};
}

// The part of the picture that the edges' ends touch.
void PieceCutter::cover_ends(std::span<const PictureEdge> edges) {
    std::int32_t left = width_, top = height_, right = -1, bottom = -1;
    for (const PictureEdge& edge : edges) {
        left = std::min({left, edge.from_x, edge.to_x});
        top = std::min({top, edge.from_y, edge.to_y});
        right = std::max({right, edge.from_x, edge.to_x});
        bottom = std::max({bottom, edge.from_y, edge.to_y});
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_ - 1);
    bottom = std::min(bottom, height_ - 1);
    met_.cover({left, top}, std::max(right - left + 1, 0), std::max(bottom - top + 1, 0));
}

} // namespace platform::svg
