// The SVG writer: the description's edges are gathered in blocks, in the order of drawing, and
// several threads make each block's text at once; the texts go into the file in the blocks'
// order. Everything that passes between the calling thread and the threads passes under one
// mutex: a block is handed over by queueing it, and handed back by marking it made, so that its
// edges, its text and whether memory ran short go with it both ways. A block walked backwards finds
// which edge meets each pixel last within the block; that edge keeps the pixel, and the earlier
// ones leave it out. A later block paints over an earlier one where they meet, as the surface does;
// within a block no pixel is painted twice in two colours, and the pieces are written by colour. A
// block of one colour needs none of that: its edges are written whole, as one polyline.
#include "platform/files/svg_writer.h"

#include <QIODevice>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {

// How many edges a block gathers. It also bounds a path's length, so that no attribute grows past
// what an XML parser takes without being told to (libxml2's limit is 10 MB); with the 768
// colours of the gradient a block's paths hold some 85 pieces each.
constexpr std::size_t edges_per_block = std::size_t{1} << 16;
// Each thread keeps some 6 MB for its blocks.
constexpr int largest_thread_count = 8;
// Blocks under way for each thread: one being cut while the next waits.
constexpr int blocks_per_thread = 2;

struct Point {
    std::int32_t x, y;
    bool operator==(const Point&) const = default;
};

Point from_of(const PictureEdge& edge) {
    return {edge.from_x, edge.from_y};
}

Point to_of(const PictureEdge& edge) {
    return {edge.to_x, edge.to_y};
}

int sign(std::int64_t value) {
    return (value > 0) - (value < 0);
}

// Text put at the end of a byte vector. Numbers are put by hand: a dragon's file is tens of
// megabytes of short numbers.
class SvgText {
public:
    explicit SvgText(std::vector<char>& text) : text_(text) { text_.clear(); }
    // Leaves the vector holding exactly the text put.
    ~SvgText() { text_.resize(size_); }
    SvgText(const SvgText&) = delete;
    SvgText& operator=(const SvgText&) = delete;

    SvgText& operator<<(std::string_view part) {
        char* at = room(part.size());
        std::copy(part.begin(), part.end(), at);
        size_ += part.size();
        return *this;
    }

    SvgText& operator<<(std::int64_t number) {
        char* const start = room(longest_number);
        char* at = start;
        if (number < 0)
            *at++ = '-';
        const std::uint64_t size = number < 0 ? 0 - static_cast<std::uint64_t>(number)
                                              : static_cast<std::uint64_t>(number);
        // Most numbers of a dragon's file have one or two digits.
        if (size < 10) {
            *at++ = static_cast<char>('0' + size);
        } else if (size < 100) {
            *at++ = static_cast<char>('0' + size / 10);
            *at++ = static_cast<char>('0' + size % 10);
        } else {
            at = std::to_chars(at, start + longest_number, size).ptr;
        }
        size_ += static_cast<std::size_t>(at - start);
        return *this;
    }

    // The centre of pixel number: number + 0.5.
    void centre(std::int32_t number) {
        if (number >= 0)
            *this << std::int64_t{number} << ".5";
        else if (number == -1)
            *this << "-.5";
        else
            *this << "-" << -(std::int64_t{number} + 1) << ".5";
    }

    // A length in quarters of a pixel: 7 is 1.75.
    void quarters(std::int64_t count) {
        static constexpr std::string_view fractions[] = {"", ".25", ".5", ".75"};
        const std::int64_t size = count < 0 ? -count : count;
        if (count < 0)
            *this << "-";
        if (size >= 4 || size == 0)
            *this << size / 4;
        *this << fractions[size % 4];
    }

    void colour(colour_value colour) {
        static constexpr char hex[] = "0123456789abcdef";
        const std::uint32_t packed = static_cast<std::uint32_t>(colour);
        // A colour value holds red in its low byte, then green, then blue.
        const std::uint32_t bytes[3] = {packed & 0xff, packed >> 8 & 0xff, packed >> 16 & 0xff};
        char text[8] = {'#'};
        for (int i = 0; i < 3; ++i) {
            text[1 + 2 * i] = hex[bytes[i] >> 4];
            text[2 + 2 * i] = hex[bytes[i] & 0xf];
        }
        *this << std::string_view(text, 7);
    }

private:
    static constexpr std::size_t longest_number = 21;

    // Room for the size more bytes, where they go; throws std::bad_alloc.
    char* room(std::size_t size) {
        if (size_ + size > text_.size())
            text_.resize(std::max(2 * text_.size(), size_ + size + (std::size_t{1} << 16)));
        return text_.data() + size_;
    }

    std::vector<char>& text_;
    std::size_t size_ = 0;
};

// The line from the current point to the point, which the path has reached already.
void line_by(SvgText& text, Point from, Point to) {
    if (from.y == to.y)
        text << "h" << std::int64_t{to.x} - from.x;
    else if (from.x == to.x)
        text << "v" << std::int64_t{to.y} - from.y;
    else
        text << "l" << std::int64_t{to.x} - from.x << " " << std::int64_t{to.y} - from.y;
}

bool wholly_off(Point from, Point to, std::int32_t width, std::int32_t height) {
    return std::max(from.x, to.x) < 0 || std::max(from.y, to.y) < 0 ||
           std::min(from.x, to.x) >= width || std::min(from.y, to.y) >= height;
}

// One block of the description: its edges, where the edge after it starts (if one follows), and
// its text once it is made.
struct Block {
    std::vector<PictureEdge> edges;
    std::size_t count = 0;
    std::optional<Point> next_start;
    std::vector<char> text;
    bool failed = false; // memory ran short while its text was made
    bool made = false;   // changed under the gatherer's mutex
};

// One bit for every pixel of a rectangle of the picture, the one that a block's edges meet:
// met already by an edge of the block, walked backwards.
class MetPixels {
public:
    // For the rectangle from the corner, of the size, which lies on a picture; throws
    // std::bad_alloc.
    void cover(Point corner, std::int64_t width, std::int64_t height) {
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
    // Eight times the largest surface's pixels, 256 MiB: a rectangle larger than that is taken
    // as memory that runs short, rather than asked of the allocator.
    static constexpr std::uint64_t largest_rectangle_bits = std::uint64_t{1} << 31;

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

// A stretch of pixels of one edge, both ends included, in the edge's colour.
struct Piece {
    Point from, to;
    colour_value colour;
};

// The colours of one block, each with its group: the number of its first piece's colour among
// the block's colours. A new block begins a new generation rather than clearing every slot.
class ColourGroups {
public:
    ColourGroups() : slots_(slot_count) { colours_.reserve(edges_per_block); }

    void clear() {
        ++generation_;
        colours_.clear();
    }

    std::int32_t group_of(colour_value colour) {
        // Fibonacci hashing, by the product's top bits: the low bits of a ramp's colours are
        // all alike (green ones are multiples of 256).
        std::uint32_t index = static_cast<std::uint32_t>(colour) * 2654435761u >> slot_shift;
        while (slots_[index].generation == generation_ && slots_[index].colour != colour)
            index = (index + 1) % slot_count;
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
    // Twice as many slots as a block can have colours, so that probes stay short.
    static constexpr std::uint32_t slot_count = 2 * edges_per_block;
    static constexpr int slot_shift = 32 - std::countr_zero(slot_count);
    std::vector<Slot> slots_;
    std::uint32_t generation_ = 1;
    std::vector<colour_value> colours_;
};

// Makes the text of blocks: what one thread keeps from block to block.
class BlockMaker {
public:
    BlockMaker(std::int32_t width, std::int32_t height)
        : width_(width), height_(height), keeps_(edges_per_block), pieces_(edges_per_block),
          sorted_(edges_per_block), groups_of_pieces_(edges_per_block),
          starts_(edges_per_block + 1), next_(edges_per_block) {}

    // Throws std::bad_alloc.
    void make(Block& block) {
        const std::span<const PictureEdge> edges(block.edges.data(), block.count);
        const bool one_colour = std::all_of(edges.begin(), edges.end(), [&](const auto& edge) {
            return edge.colour == edges.front().colour;
        });
        piece_count_ = 0;
        if (one_colour)
            take_whole(edges);
        else
            take_own_pixels(edges, block.next_start);
        SvgText text(block.text);
        write_by_colour(text);
    }

private:
    // Edges of one colour keep all their pixels: where they meet, the colour is the same.
    void take_whole(std::span<const PictureEdge> edges) {
        for (const PictureEdge& edge : edges) {
            Piece& piece = pieces_[piece_count_];
            piece = {from_of(edge), to_of(edge), edge.colour};
            piece_count_ += !wholly_off(piece.from, piece.to, width_, height_);
        }
    }

    // The part of the picture that the edges' ends touch.
    void cover_ends(std::span<const PictureEdge> edges) {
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

    // Backwards, the first edge to meet a pixel is the last one drawn there, which keeps it: an
    // edge meets a pixel with its start, and with its end where the next edge does not start
    // there. Then forwards, each edge cut to what it keeps, a pixel in from an end that it does
    // not keep (an edge of no length is its one pixel), without branches where they would go
    // either way: for edges a pixel long, half of them keep nothing.
    void take_own_pixels(std::span<const PictureEdge> edges, std::optional<Point> next_start) {
        cover_ends(edges);
        for (std::size_t i = edges.size(); i-- > 0;) {
            const Point from = from_of(edges[i]), to = to_of(edges[i]);
            const bool continues = i + 1 < edges.size() ? from_of(edges[i + 1]) == to
                                                        : next_start && *next_start == to;
            const bool keeps_to = !continues && met_.meet(to);
            const bool keeps_from = met_.meet(from);
            keeps_[i] = static_cast<std::uint8_t>(keeps_from | keeps_to << 1);
        }
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const PictureEdge& edge = edges[i];
            const Point from = from_of(edge), to = to_of(edge);
            met_.forget(from);
            met_.forget(to);
            const bool keeps_from = keeps_[i] & 1, keeps_to = keeps_[i] >> 1;
            const int step_x = sign(std::int64_t{to.x} - from.x);
            const int step_y = sign(std::int64_t{to.y} - from.y);
            assert((step_x == 0 || step_y == 0) && "the edges of a picture lie along the axes");
            Piece& piece = pieces_[piece_count_];
            piece.from = {from.x + (keeps_from ? 0 : step_x), from.y + (keeps_from ? 0 : step_y)};
            piece.to = {to.x - (keeps_to ? 0 : step_x), to.y - (keeps_to ? 0 : step_y)};
            piece.colour = edge.colour;
            const std::int64_t last_pixel = (std::int64_t{piece.to.x} - piece.from.x) * step_x +
                                            (std::int64_t{piece.to.y} - piece.from.y) * step_y;
            const bool kept = last_pixel >= 0 && (!(from == to) || keeps_from || keeps_to) &&
                              !wholly_off(piece.from, piece.to, width_, height_);
            piece_count_ += kept;
        }
    }

    // The pieces by colour, in the block's order within each colour.
    void write_by_colour(SvgText& text) {
        const std::span<const Piece> pieces(pieces_.data(), piece_count_);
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
    // before, as the edges of one colour do. A pixel on its own is a stroke a quarter of a pixel
    // long from its centre: square caps make it the pixel, where a stroke of no length would
    // have no direction for its caps, and renderers draw nothing or join it to the next. The
    // path's current point is kept in quarters of a pixel for that.
    void write_path(SvgText& text, colour_value colour, std::size_t first, std::size_t end) {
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
                line_by(text, piece.from, piece.to);
            at = piece.to;
            quarters_past_x = dot ? 1 : 0;
        }
        text << "\"/>\n";
    }

    std::int32_t width_, height_;
    MetPixels met_;
    std::vector<std::uint8_t> keeps_; // for each edge of the block: keeps its start, its end
    std::vector<Piece> pieces_;       // the block's pieces in the order of drawing
    std::size_t piece_count_ = 0;
    std::vector<Piece> sorted_; // and by colour
    std::vector<std::int32_t> groups_of_pieces_;
    std::vector<std::size_t> starts_, next_; // where each colour's pieces begin
    ColourGroups groups_;
};

// Takes the description: gathers its edges in blocks, has threads make the blocks' texts, and
// writes the texts into the device in the blocks' order, all but the making on the calling
// thread.
class PictureGatherer : public PictureSink {
public:
    explicit PictureGatherer(QIODevice& device) : device_(device) {}

    ~PictureGatherer() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        block_waiting_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    void begin(std::int32_t width, std::int32_t height, colour_value background) override {
        width_ = width;
        height_ = height;
        std::vector<char> header;
        try {
            const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1,
                                           largest_thread_count);
            blocks_.resize(static_cast<std::size_t>(threads * blocks_per_thread));
            for (Block& block : blocks_)
                block.edges.resize(edges_per_block);
            start_threads(threads);
            SvgText text(header);
            text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
                 << std::int64_t{width} << "\" height=\"" << std::int64_t{height}
                 << "\" viewBox=\"0 0 " << std::int64_t{width} << " " << std::int64_t{height}
                 << "\" shape-rendering=\"crispEdges\">\n"
                 << "<rect width=\"" << std::int64_t{width} << "\" height=\""
                 << std::int64_t{height} << "\" fill=\"";
            text.colour(background);
            text << "\"/>\n<g fill=\"none\" stroke-width=\"1\" stroke-linecap=\"square\">\n";
        } catch (const std::bad_alloc&) {
            failed_ = true;
            return;
        }
        device_.write(header.data(), static_cast<qint64>(header.size()));
    }

    void edges(std::span<const PictureEdge> edges) override {
        for (const PictureEdge& edge : edges) {
            if (failed_)
                return;
            // A full block goes once the edge after it is known: whether that one starts where
            // the block's last edge ends decides whether the last edge keeps its end.
            Block& block = filling();
            if (block.count == edges_per_block) {
                hand_over(from_of(edge));
                if (failed_)
                    return;
            }
            Block& next = filling();
            next.edges[next.count++] = edge;
        }
    }

    // Writes what is left and ends the file; false when memory ran short on the way.
    bool finish() {
        if (failed_)
            return false;
        if (filling().count > 0)
            hand_over(std::nullopt);
        write_made_blocks(blocks_handed_over_);
        if (failed_)
            return false;
        static constexpr std::string_view end = "</g>\n</svg>\n";
        device_.write(end.data(), static_cast<qint64>(end.size()));
        return true;
    }

private:
    void start_threads(int count) {
        for (int i = 0; i < count; ++i) {
            try {
                threads_.emplace_back([this] { make_blocks(); });
            } catch (const std::system_error&) {
                break; // the blocks fall to the threads there are, or to this one
            }
        }
        if (threads_.empty())
            own_maker_ = std::make_unique<BlockMaker>(width_, height_);
    }

    Block& filling() { return blocks_[blocks_handed_over_ % blocks_.size()]; }

    // Hands the block being filled to the threads, and makes the next one ready for filling
    // once its text, if any, is in the file.
    void hand_over(std::optional<Point> next_start) {
        Block& block = filling();
        block.next_start = next_start;
        if (own_maker_) {
            make_here(block);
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

    void make_here(Block& block) {
        try {
            own_maker_->make(block);
        } catch (const std::bad_alloc&) {
            block.failed = true;
        }
        block.made = true;
    }

    // Writes the blocks' texts in their order until the given number of blocks is written,
    // waiting for each to be made.
    void write_made_blocks(std::size_t until) {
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

    // A thread's work: makes the waiting blocks' texts, the oldest first, until it is stopped,
    // which leaves any block still waiting unmade.
    void make_blocks() {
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

    QIODevice& device_;
    std::int32_t width_ = 0, height_ = 0;
    bool failed_ = false;
    std::vector<Block> blocks_; // a ring: filled, made and written in turn
    std::size_t blocks_handed_over_ = 0;
    std::size_t blocks_written_ = 0;
    std::unique_ptr<BlockMaker> own_maker_; // when no thread could be started
    std::vector<std::thread> threads_;
    std::mutex mutex_; // for waiting_, the blocks' made and stopping_
    std::condition_variable block_waiting_, block_made_;
    std::deque<Block*> waiting_; // handed over, in order, and not yet taken by a thread
    bool stopping_ = false;
};

FileWriteResult out_of_memory() {
    return {ENOMEM, error_text(ENOMEM), {}};
}

} // namespace

FileWriteResult write_svg(QIODevice& device, PictureDescription describe) {
    try {
        PictureGatherer gatherer(device);
        describe(gatherer);
        if (!gatherer.finish())
            return out_of_memory();
    } catch (const std::bad_alloc&) {
        return out_of_memory();
    }
    return {};
}

} // namespace platform
