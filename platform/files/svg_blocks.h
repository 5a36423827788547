// The edges of an SVG file's picture in blocks, whose texts several threads make at once and which
// go into the file in the order of drawing. Inside the SVG writer (svg_writer.h).
#pragma once

#include "platform/files/svg_pieces.h"
#include "platform/window_services.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

class QIODevice;

namespace platform::svg {

// Takes the edges on the calling thread and gathers them in blocks. A full block is queued for
// the threads, each of which takes the oldest block waiting and makes its text; the calling
// thread writes the texts into the device in the blocks' order, waiting for each one to be made,
// and fills a block again once its text is written. A later block paints over an earlier one
// where they meet, as the surface does.
class SvgBlocks {
public:
    // Starts the threads, one a core up to eight; when none can be started, the calling thread
    // makes the blocks itself. Throws std::bad_alloc.
    SvgBlocks(QIODevice& device, std::int32_t width, std::int32_t height);
    // Stops the threads, leaving any block still waiting unmade.
    ~SvgBlocks();
    SvgBlocks(const SvgBlocks&) = delete;
    SvgBlocks& operator=(const SvgBlocks&) = delete;

    // Takes the next edges in the order of drawing; false once memory has run short, after
    // which no more text is written.
    bool add(std::span<const PictureEdge> edges);
    // Hands over the last block and writes what is left; false when memory ran short.
    bool finish();

private:
    struct Block;
    class BlockMaker;

    void start_threads(int count);
    Block& filling();
    void hand_over(std::optional<Point> next_start);
    void write_made_blocks(std::size_t until);
    void make_blocks();

    QIODevice& device_;
    const std::int32_t width_, height_;
    std::vector<Block> blocks_; // a ring: filled, made and written in turn
    std::size_t blocks_handed_over_ = 0;
    std::size_t blocks_written_ = 0;
    bool failed_ = false;
    std::unique_ptr<BlockMaker> own_maker_; // when no thread could be started
    std::vector<std::thread> threads_;

    std::mutex mutex_; // for waiting_, the blocks' made and stopping_
    std::condition_variable block_waiting_, block_made_;
    std::deque<Block*> waiting_; // handed over, in order, and not yet taken by a thread
    bool stopping_ = false;
};

} // namespace platform::svg
