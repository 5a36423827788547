// The SVG writer: the file's frame, with the picture's size, its background and the stroke that
// every path shares, around the edges' blocks (svg_blocks.h), which hold the paths.
#include "platform/files/svg_writer.h"

#include "platform/files/svg_blocks.h"
#include "platform/files/svg_text.h"

#include <QIODevice>

#include <cassert>
#include <cerrno>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

namespace {

using svg::SvgText;

// The file up to the first path: the picture's size in pixels as its width, height and view box,
// the background as one rectangle, and the group that gives every path its stroke.
void write_start(SvgText& text, std::int32_t width, std::int32_t height, colour_value background) {
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
         << std::int64_t{width} << "\" height=\"" << std::int64_t{height} << "\" viewBox=\"0 0 "
         << std::int64_t{width} << " " << std::int64_t{height}
         << "\" shape-rendering=\"crispEdges\">\n"
         << "<rect width=\"" << std::int64_t{width} << "\" height=\"" << std::int64_t{height}
         << "\" fill=\"";
    text.colour(background);
    text << "\"/>\n<g fill=\"none\" stroke-width=\"1\" stroke-linecap=\"square\">\n";
}

constexpr std::string_view file_end = "</g>\n</svg>\n";

// Takes the description: the frame into the device, and the edges to the blocks.
class SvgSink : public PictureSink {
public:
    explicit SvgSink(QIODevice& device) : device_(device) {}

    void begin(std::int32_t width, std::int32_t height, colour_value background) override {
        std::vector<char> start;
        try {
            blocks_.emplace(device_, width, height);
            SvgText text(start);
            write_start(text, width, height, background);
        } catch (const std::bad_alloc&) {
            failed_ = true;
            return;
        }
        device_.write(start.data(), static_cast<qint64>(start.size()));
    }

    // The description goes on after a shortage of memory, which it cannot be told of; the rest
    // of its edges are not looked at, and the blocks give their memory back at once.
    void edges(std::span<const PictureEdge> edges) override {
        assert((failed_ || blocks_) && "a description begins with the picture");
        if (failed_)
            return;
        try {
            blocks_->add(edges);
        } catch (const std::bad_alloc&) {
            failed_ = true;
            blocks_.reset();
        }
    }

    // Writes what is left and ends the file; false when memory ran short on the way.
    bool finish() {
        assert((failed_ || blocks_) && "a description begins with the picture");
        if (failed_)
            return false;
        try {
            blocks_->finish();
        } catch (const std::bad_alloc&) {
            return false;
        }
        device_.write(file_end.data(), static_cast<qint64>(file_end.size()));
        return true;
    }

private:
    QIODevice& device_;
    std::optional<svg::SvgBlocks> blocks_;
    bool failed_ = false;
};

} // namespace

const QString untold_edges_reason =
    QStringLiteral("Новый Дракон остановлен до первой линии, а линий прежнего рисунка программа "
                   "уже не помнит. Прежний рисунок можно сохранить в BMP или PNG.");

FileWriteResult write_svg(QIODevice& device, PictureDescription describe) {
    try {
        SvgSink sink(device);
        if (!describe(sink))
            return {0, untold_edges_reason, {}};
        if (!sink.finish())
            return system_refusal(ENOMEM);
    } catch (const std::bad_alloc&) {
        return system_refusal(ENOMEM);
    }
    return {};
}

} // namespace platform
