// The edges of an SVG file's picture in blocks, whose texts the threads of a pool make at once and
// which go into the file in the order of drawing. Inside the SVG writer (svg_writer.h).
#pragma once

#include "platform/files/svg_pieces.h"
#include "platform/thread_pool.h"
#include "platform/window_services.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QIODevice;

namespace platform::svg {

// Takes the edges on the calling thread and gathers them in blocks. A full block goes to the pool
// as a job of its own, whose one part makes its text; the calling thread writes the texts into
// the device in the blocks' order, waiting for each one to be made, and fills a block again once
// its text is written, so that however long the picture, only a few blocks a thread are under way.
// A later block paints over an earlier one where they meet, as the surface does.
class SvgBlocks {
public:
    // The blocks, and the pool whose threads start with the first one. Throws std::bad_alloc.
    SvgBlocks(QIODevice& device, std::int32_t width, std::int32_t height);
    // Leaves any block still waiting unmade.
    ~SvgBlocks();
    SvgBlocks(const SvgBlocks&) = delete;
    SvgBlocks& operator=(const SvgBlocks&) = delete;

    // Takes the next edges in the order of drawing. Throws std::bad_alloc when memory runs short,
    // here or where a block's text is made; no more text may be written then.
    void add(std::span<const PictureEdge> edges);
    // Hands over the last block and writes what is left. Throws std::bad_alloc.
    void finish();

private:
    struct Block;
    class BlockMaker;

    SvgBlocks(QIODevice& device, std::int32_t width, std::int32_t height, int makers);

    Block& filling();
    void hand_over(std::optional<Point> next_start);
    void make(Block& block, int thread);
    void write_made_blocks(std::size_t until);

    QIODevice& device_;
    const std::int32_t width_, height_;
    // In this order, so that the blocks' jobs end before the makers and the pool go.
    ThreadPool pool_;
    std::vector<std::unique_ptr<BlockMaker>> makers_; // one for each thread of the pool, if used
    std::vector<Block> blocks_;                       // a ring: filled, made and written in turn
    std::size_t blocks_handed_over_ = 0;
    std::size_t blocks_written_ = 0;
};

} // namespace platform::svg
