// The SVG for a plotter: the file's frame in millimetres, and the edges as runs of one colour,
// each a path that starts where the one before it ended. One pass over the edges as they are
// told: a step is a few bytes of text.
#include "platform/files/plotter_svg.h"

#include "platform/files/svg_text.h"

#include <QIODevice>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

namespace platform {

namespace {

using svg::SvgText;

// A length in millimetres to a ten-thousandth, without zeros at its end: "812.8016mm".
void put_millimetres(SvgText& text, double millimetres) {
    char digits[32];
    char* end =
        std::to_chars(digits, digits + sizeof digits, millimetres, std::chars_format::fixed, 4).ptr;
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.')
        --end;
    text << std::string_view(digits, static_cast<std::size_t>(end - digits)) << "mm";
}

// The file up to the first path: the size in millimetres, the view box in pixels, and the group
// that gives every path its stroke.
void write_start(SvgText& text, std::int32_t width, std::int32_t height, double pixels_per_metre) {
    const double millimetres_a_pixel = 1000 / pixels_per_metre;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    put_millimetres(text, width * millimetres_a_pixel);
    text << "\" height=\"";
    put_millimetres(text, height * millimetres_a_pixel);
    text << "\" viewBox=\"0 0 " << std::int64_t{width} << " " << std::int64_t{height} << "\">\n"
         << "<g fill=\"none\" stroke-width=\"1\" stroke-linecap=\"square\">\n";
}

constexpr std::string_view path_end = "\"/>\n";
constexpr std::string_view file_end = "</g>\n</svg>\n";

// A line of a path holds this many steps, so that the file opens in a text editor.
constexpr std::uint32_t steps_a_line = 32;

// A path holds at most this many steps, some 8 MB of text, and the line goes on in the next path
// from where it ended: libxml2, which rsvg-convert and many other readers parse SVG with, refuses
// an attribute of more than 10 MB. A single colour is one path up to 21 folds.
constexpr std::uint32_t largest_path_steps = std::uint32_t{1} << 21;

// Takes the description: each batch of edges as text, straight into the device.
class PlotterSink : public PictureSink {
public:
    PlotterSink(QIODevice& device, double pixels_per_metre)
        : device_(device), pixels_per_metre_(pixels_per_metre) {}

    // The background is the paper's.
    void begin(std::int32_t width, std::int32_t height, colour_value) override {
        write_text([&](SvgText& text) { write_start(text, width, height, pixels_per_metre_); });
    }

    void edges(std::span<const PictureEdge> edges) override {
        write_text([&](SvgText& text) {
            for (const PictureEdge& edge : edges)
                add(text, edge);
        });
    }

    // Ends the last path and the file; false when memory ran short on the way.
    bool finish() {
        write_text([&](SvgText& text) {
            if (path_open_)
                text << path_end;
            text << file_end;
        });
        return !failed_;
    }

private:
    // Puts the text that the writer makes, then hands it to the device. After a shortage of
    // memory nothing more is made: the description goes on, and cannot be told.
    template <typename Writer>
    void write_text(const Writer& writer) {
        if (failed_)
            return;
        try {
            {
                SvgText text(text_);
                writer(text);
            }
            device_.write(text_.data(), static_cast<qint64>(text_.size()));
        } catch (const std::bad_alloc&) {
            failed_ = true;
        }
    }

    // The edge as the next step of the path of its colour; an edge of another colour starts a
    // path of its own, as does one past a full path, and an edge that does not start where the
    // last one ended (which no dragon has) is reached by a move.
    void add(SvgText& text, const PictureEdge& edge) {
        if (!path_open_ || edge.colour != colour_ || steps_in_path_ == largest_path_steps) {
            start_path(text, edge);
        } else {
            if (edge.from_x != at_x_ || edge.from_y != at_y_)
                text << "m" << std::int64_t{edge.from_x} - at_x_ << " "
                     << std::int64_t{edge.from_y} - at_y_;
            if (steps_in_path_ % steps_a_line == 0)
                text << "\n";
        }
        ++steps_in_path_;
        text.line_by(std::int64_t{edge.to_x} - edge.from_x, std::int64_t{edge.to_y} - edge.from_y);
        at_x_ = edge.to_x;
        at_y_ = edge.to_y;
    }

    void start_path(SvgText& text, const PictureEdge& edge) {
        if (path_open_)
            text << path_end;
        text << "<path stroke=\"";
        text.colour(edge.colour);
        text << "\" d=\"M";
        text.centre(edge.from_x);
        text << " ";
        text.centre(edge.from_y);
        path_open_ = true;
        colour_ = edge.colour;
        steps_in_path_ = 0;
    }

    QIODevice& device_;
    const double pixels_per_metre_;
    std::vector<char> text_;
    bool failed_ = false;
    bool path_open_ = false;
    colour_value colour_ = 0;
    std::int32_t at_x_ = 0, at_y_ = 0; // where the open path has got to
    std::uint32_t steps_in_path_ = 0;
};

} // namespace

FileWriteResult write_plotter_svg(QIODevice& device, double pixels_per_metre,
                                  PictureDescription describe) {
    PlotterSink sink(device, pixels_per_metre);
    if (!describe(sink))
        return {0, untold_edges_reason, {}};
    if (!sink.finish())
        return system_refusal(ENOMEM);
    return {};
}

} // namespace platform
