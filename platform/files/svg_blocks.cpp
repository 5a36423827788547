// The SVG writer's blocks and the pool's threads that make their texts. A block is handed over as
// a job of the pool and handed back when its job has been waited for, so that its edges go with
// it one way and its text, or the shortage of memory that stopped it, the other. A block whose
// job is under way belongs to the pool; every other block, the calling thread's.
#include "platform/files/svg_blocks.h"

#include "platform/files/svg_paths.h"
#include "platform/files/svg_text.h"

#include <QIODevice>

#include <algorithm>

namespace platform::svg {

namespace {

// How many edges a block gathers. It also bounds a path's length, so that no attribute grows past
// what an XML parser takes without being told to (libxml2's limit is 10 MB); with the 768
// colours of the gradient a block's paths hold some 85 pieces each.
constexpr std::size_t edges_per_block = std::size_t{1} << 16;
// The threads that make the texts, beside the calling thread that fills and writes the blocks.
// Each keeps some 6 MB for its blocks.
constexpr int largest_maker_count = 8;
// Blocks under way for each thread that makes texts: one being made while the next waits.
constexpr int blocks_per_thread = 2;

} // namespace

// One block of the picture: its edges, where the edge after it starts (if one follows), its text
// once it is made, and the job that makes it.
struct SvgBlocks::Block {
    std::vector<PictureEdge> edges = std::vector<PictureEdge>(edges_per_block);
    std::size_t count = 0;
    std::optional<Point> next_start;
    std::vector<char> text;
    std::optional<PoolJob> making; // last, so that it ends first
};

// Makes the text of blocks: what one thread keeps from block to block.
class SvgBlocks::BlockMaker {
public:
    BlockMaker(std::int32_t width, std::int32_t height)
        : pieces_(width, height, edges_per_block), paths_(edges_per_block) {}

    // A block of one colour needs no cutting: its edges are written whole, as one polyline.
    // Throws std::bad_alloc.
    void make(Block& block) {
        const std::span<const PictureEdge> edges(block.edges.data(), block.count);
        const bool one_colour = std::all_of(edges.begin(), edges.end(), [&](const auto& edge) {
            return edge.colour == edges.front().colour;
        });
        const std::span<const Piece> pieces =
            one_colour ? pieces_.whole(edges) : pieces_.own_pixels(edges, block.next_start);
        SvgText text(block.text);
        paths_.write(pieces, text);
    }

private:
    PieceCutter pieces_;
    PathWriter paths_;
};

// Asked for every edge, so inline (see MetPixels).
inline SvgBlocks::Block& SvgBlocks::filling() {
    return blocks_[blocks_handed_over_ % blocks_.size()];
}

SvgBlocks::SvgBlocks(QIODevice& device, std::int32_t width, std::int32_t height)
    : SvgBlocks(device, width, height, std::min(core_count(), largest_maker_count)) {}

// A thread for each maker, and the calling thread, which makes a text itself only when it comes
// to write a block that no thread has begun.
SvgBlocks::SvgBlocks(QIODevice& device, std::int32_t width, std::int32_t height, int makers)
    : device_(device), width_(width), height_(height), pool_(makers + 1),
      makers_(static_cast<std::size_t>(makers + 1)),
      blocks_(static_cast<std::size_t>(makers * blocks_per_thread)) {}

SvgBlocks::~SvgBlocks() = default;

void SvgBlocks::add(std::span<const PictureEdge> edges) {
    for (const PictureEdge& edge : edges) {
        // A full block goes once the edge after it is known: whether that one starts where the
        // block's last edge ends decides whether the last edge keeps its end.
        if (filling().count == edges_per_block)
            hand_over(from_of(edge));
        Block& block = filling();
        block.edges[block.count++] = edge;
    }
}

void SvgBlocks::finish() {
    if (filling().count > 0)
        hand_over(std::nullopt);
    write_made_blocks(blocks_handed_over_);
}

// Hands the block being filled to the pool, and makes the next one ready for filling once its
// text, if any, is in the file.
void SvgBlocks::hand_over(std::optional<Point> next_start) {
    Block& block = filling();
    block.next_start = next_start;
    block.making.emplace(pool_, 1,
                         [this, &block](std::size_t, int thread) { make(block, thread); });
    ++blocks_handed_over_;
    // The block that comes next round is free once it is written.
    if (blocks_handed_over_ >= blocks_.size())
        write_made_blocks(blocks_handed_over_ - blocks_.size() + 1);
    filling().count = 0;
}

// A block's job: its text, made by the maker of the thread that runs it, which that thread makes
// the first time.
void SvgBlocks::make(Block& block, int thread) {
    std::unique_ptr<BlockMaker>& maker = makers_[static_cast<std::size_t>(thread)];
    if (!maker)
        maker = std::make_unique<BlockMaker>(width_, height_);
    maker->make(block);
}

// Writes the blocks' texts in their order until the given number of blocks is written, waiting
// for each to be made.
void SvgBlocks::write_made_blocks(std::size_t until) {
    while (blocks_written_ < until) {
        Block& block = blocks_[blocks_written_ % blocks_.size()];
        block.making->wait();
        block.making.reset();
        device_.write(block.text.data(), static_cast<qint64>(block.text.size()));
        ++blocks_written_;
    }
}

} // namespace platform::svg
