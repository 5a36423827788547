// The SVG writer's blocks and the threads that make their texts. Everything that passes between
// the calling thread and the threads passes under one mutex: a block is handed over by queueing
// it, and handed back by marking it made, so that its edges, its text and whether memory ran
// short go with it both ways. A block in the queue or being made belongs to the threads; every
// other block, the calling thread's.
#include "platform/files/svg_blocks.h"

#include "platform/files/svg_paths.h"
#include "platform/files/svg_text.h"

#include <QIODevice>

#include <algorithm>
#include <new>
#include <system_error>

namespace platform::svg {

namespace {

// How many edges a block gathers. It also bounds a path's length, so that no attribute grows past
// what an XML parser takes without being told to (libxml2's limit is 10 MB); with the 768
// colours of the gradient a block's paths hold some 85 pieces each.
constexpr std::size_t edges_per_block = std::size_t{1} << 16;
// Each thread keeps some 6 MB for its blocks.
constexpr int largest_thread_count = 8;
// Blocks under way for each thread: one being made while the next waits.
constexpr int blocks_per_thread = 2;

} // namespace

// One block of the picture: its edges, where the edge after it starts (if one follows), and its
// text once it is made.
struct SvgBlocks::Block {
    std::vector<PictureEdge> edges = std::vector<PictureEdge>(edges_per_block);
    std::size_t count = 0;
    std::optional<Point> next_start;
    std::vector<char> text;
    bool failed = false; // memory ran short while its text was made
    bool made = false;   // changed under the mutex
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
    : device_(device), width_(width), height_(height) {
    const int threads =
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, largest_thread_count);
    blocks_.resize(static_cast<std::size_t>(threads * blocks_per_thread));
    start_threads(threads);
}

SvgBlocks::~SvgBlocks() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    block_waiting_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

bool SvgBlocks::add(std::span<const PictureEdge> edges) {
    if (failed_)
        return false;
    for (const PictureEdge& edge : edges) {
        // A full block goes once the edge after it is known: whether that one starts where the
        // block's last edge ends decides whether the last edge keeps its end.
        if (filling().count == edges_per_block) {
            hand_over(from_of(edge));
            if (failed_)
                return false;
        }
        Block& block = filling();
        block.edges[block.count++] = edge;
    }
    return true;
}

bool SvgBlocks::finish() {
    if (failed_)
        return false;
    if (filling().count > 0)
        hand_over(std::nullopt);
    write_made_blocks(blocks_handed_over_);
    return !failed_;
}

// Nothing after the first thread may throw: a constructor that throws leaves no destructor to
// join it.
void SvgBlocks::start_threads(int count) {
    threads_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        try {
            threads_.emplace_back([this] { make_blocks(); });
        } catch (const std::system_error&) {
            break; // the blocks fall to the threads there are, or to this one
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    if (threads_.empty())
        own_maker_ = std::make_unique<BlockMaker>(width_, height_);
}

// Hands the block being filled to the threads, and makes the next one ready for filling once its
// text, if any, is in the file.
void SvgBlocks::hand_over(std::optional<Point> next_start) {
    Block& block = filling();
    block.next_start = next_start;
    if (own_maker_) {
        try {
            own_maker_->make(block);
        } catch (const std::bad_alloc&) {
            block.failed = true;
        }
        block.made = true;
    } else {
        {
            const std::lock_guard lock(mutex_);
            waiting_.push_back(&block);
        }
        block_waiting_.notify_one();
    }
    ++blocks_handed_over_;
    // The block that comes next round is free once it is written.
    if (blocks_handed_over_ >= blocks_.size())
        write_made_blocks(blocks_handed_over_ - blocks_.size() + 1);
    filling().count = 0;
}

// Writes the blocks' texts in their order until the given number of blocks is written, waiting
// for each to be made.
void SvgBlocks::write_made_blocks(std::size_t until) {
    while (blocks_written_ < until) {
        Block& block = blocks_[blocks_written_ % blocks_.size()];
        {
            std::unique_lock lock(mutex_);
            block_made_.wait(lock, [&] { return block.made; });
            block.made = false;
        }
        if (block.failed)
            failed_ = true;
        if (!failed_)
            device_.write(block.text.data(), static_cast<qint64>(block.text.size()));
        block.failed = false;
        ++blocks_written_;
    }
}

// A thread's work: makes the waiting blocks' texts, the oldest first, until it is stopped.
void SvgBlocks::make_blocks() {
    std::unique_ptr<BlockMaker> maker;
    std::unique_lock lock(mutex_);
    for (;;) {
        block_waiting_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
        if (stopping_)
            return;
        Block& block = *waiting_.front();
        waiting_.pop_front();
        lock.unlock();
        try {
            if (!maker)
                maker = std::make_unique<BlockMaker>(width_, height_);
            maker->make(block);
        } catch (const std::bad_alloc&) {
            block.failed = true;
        }
        lock.lock();
        block.made = true;
        block_made_.notify_one();
    }
}

} // namespace platform::svg
