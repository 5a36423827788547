// An SVG for a plotter read on our own: the frame's attributes, the paths' colours and data, and
// the check of every vertex against the line's edges.
#include "tests/harness/plotter_lines.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace harness {

LineEdges edges_of(const Dragon& dragon) {
    struct Walk {
        Dragon dragon;
        std::int64_t k = 0; // the edges handed out so far
        int code = 0;
        Point at{};
    };
    auto walk = std::make_shared<Walk>(Walk{dragon, 0, first_code(dragon), start_point(dragon)});
    return [walk](LineEdge& edge) {
        Walk& w = *walk;
        if (w.k == edge_count(w.dragon))
            return false;
        if (w.k > 0)
            w.code = turned(w.code, turn_after_edge(w.k, w.dragon.alternating_turns));
        ++w.k;
        const Point to = walk_edge(w.at, w.code, w.dragon.edge_length, 0, 0, [](int, int) {});
        edge = {w.at, to, edge_colour(w.dragon, w.k)};
        w.at = to;
        return true;
    };
}

namespace {

// The value of the attribute in the tag, or nothing.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
    const std::string key = std::string(" ").append(name).append("=\"");
    const std::size_t start = tag.find(key);
    if (start == std::string_view::npos)
        return std::nullopt;
    const std::size_t value = start + key.size();
    const std::size_t end = tag.find('"', value);
    if (end == std::string_view::npos)
        return std::nullopt;
    return tag.substr(value, end - value);
}

// The tag that starts at the position, up to its '>'.
std::string_view tag_at(std::string_view text, std::size_t position) {
    const std::size_t end = text.find('>', position);
    return text.substr(position,
                       end == std::string_view::npos ? std::string_view::npos : end - position + 1);
}

std::optional<double> number_in(std::string_view text) {
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// A colour written as #rrggbb; false for any other text.
bool read_colour(std::string_view text, rgb_colour& colour) {
    if (text.size() != 7 || text[0] != '#')
        return false;
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, colour, 16);
    return error == std::errc() && end == text.data() + 7;
}

struct Vertex {
    double x = 0, y = 0;
    bool moved = false; // reached by a move, M or m, rather than by a line
};

// A path's data, read one vertex at a time: moves and lines, absolute and relative (M m L l H h
// V v), a command's letter left out where it repeats.
class PathData {
public:
    explicit PathData(std::string_view data) : data_(data) {}

    // The next vertex; false at the end of the data, or at a mistake, which problem() says.
    bool next(Vertex& vertex) {
        skip_separators();
        if (at_ == data_.size())
            return false;
        if (std::string_view("MmLlHhVv").find(data_[at_]) != std::string_view::npos) {
            command_ = data_[at_++];
        } else if (std::isalpha(static_cast<unsigned char>(data_[at_]))) {
            return fail(std::string("the command ") + data_[at_] + ", which no line needs");
        } else if (command_ == 0) {
            return fail("a number before the first command");
        }
        return step(vertex);
    }

    const std::string& problem() const { return problem_; }

private:
    bool step(Vertex& vertex) {
        const char command = command_;
        const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
        const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        // A line across keeps the y, a line down the x: nothing to add, or the same.
        double x = relative ? 0 : at_x_, y = relative ? 0 : at_y_;
        if ((kind != 'V' && !read_number(x)) || (kind != 'H' && !read_number(y)))
            return fail(std::string("too few numbers after ") + command);
        at_x_ = relative ? at_x_ + x : x;
        at_y_ = relative ? at_y_ + y : y;
        vertex = {at_x_, at_y_, kind == 'M'};
        // The numbers that follow a move without a letter of their own are lines.
        if (kind == 'M')
            command_ = relative ? 'l' : 'L';
        return true;
    }

    bool read_number(double& number) {
        skip_separators();
        std::size_t end = at_;
        while (end < data_.size() &&
               (std::isdigit(static_cast<unsigned char>(data_[end])) || data_[end] == '.' ||
                ((data_[end] == '-' || data_[end] == '+') && end == at_)))
            ++end;
        const std::optional<double> read = number_in(data_.substr(at_, end - at_));
        if (!read)
            return false;
        number = *read;
        at_ = end;
        return true;
    }

    void skip_separators() {
        while (at_ < data_.size() &&
               (data_[at_] == ' ' || data_[at_] == ',' || data_[at_] == '\n' ||
                data_[at_] == '\t' || data_[at_] == '\r'))
            ++at_;
    }

    bool fail(std::string problem) {
        problem_ = std::move(problem);
        return false;
    }

    std::string_view data_;
    std::size_t at_ = 0;
    char command_ = 0;
    double at_x_ = 0, at_y_ = 0;
    std::string problem_;
};

// The centre of a corner's pixel, where the line passes.
bool at_centre(const Vertex& vertex, const Point& corner) {
    return vertex.x == static_cast<double>(corner.x) + 0.5 &&
           vertex.y == static_cast<double>(corner.y) + 0.5;
}

std::string point_text(const Vertex& vertex) {
    return std::string("(") + std::to_string(vertex.x) + ", " + std::to_string(vertex.y) + ")";
}

std::string corner_text(const Point& corner) {
    return std::string("(") + std::to_string(corner.x) + ".5, " + std::to_string(corner.y) + ".5)";
}

// The width, height, view box and stroke of the file; the first difference, or an empty text.
std::string frame_difference(std::string_view text, const PlotterLine& line) {
    const std::size_t start = text.find("<svg ");
    if (start == std::string_view::npos)
        return "no <svg> element";
    const std::string_view svg = tag_at(text, start);
    const std::pair<const char*, int> sides[] = {{"width", line.width}, {"height", line.height}};
    for (const auto& [name, pixels] : sides) {
        const std::optional<std::string_view> value = attribute(svg, name);
        const double expected = pixels * line.millimetres_a_pixel;
        if (!value || !value->ends_with("mm"))
            return std::string("the ") + name + " is not in millimetres";
        const std::optional<double> millimetres = number_in(value->substr(0, value->size() - 2));
        if (!millimetres || std::abs(*millimetres - expected) > 0.00006)
            return std::string("the ") + name + " is " + std::string(*value) + ", not " +
                   std::to_string(expected) + "mm";
    }
    const std::string view_box =
        "0 0 " + std::to_string(line.width) + " " + std::to_string(line.height);
    if (attribute(svg, "viewBox") != std::optional<std::string_view>(view_box))
        return "the view box is not " + view_box;
    if (text.find(" stroke-width=\"1\"") == std::string_view::npos)
        return "no stroke one pixel wide";
    return {};
}

// Walks the paths of the file against the line's edges.
class PathCheck {
public:
    PathCheck(const PlotterLine& line, PlotterVerdict& verdict) : line_(line), verdict_(verdict) {
        more_ = line_.edges(edge_);
    }

    // One path: its colour, its start and its vertices; false at the first difference.
    bool path(std::string_view tag) {
        const std::string name = "path " + std::to_string(++verdict_.paths);
        const std::optional<std::string_view> stroke = attribute(tag, "stroke");
        rgb_colour colour = 0;
        const std::optional<std::string_view> data = attribute(tag, "d");
        if (!stroke || !read_colour(*stroke, colour) || !data)
            return fail(name + " has no stroke colour or no data");
        if (verdict_.paths > 1 && colour == last_colour_ && edges_in_path_ < largest_path_edges)
            return fail(name + " goes on in the colour of the one before it, which is not full");
        edges_in_path_ = 0;
        last_colour_ = colour;
        PathData vertices(*data);
        Vertex vertex;
        bool first = true;
        while (vertices.next(vertex)) {
            if (first && !vertex.moved)
                return fail(name + " does not start with a move");
            if (!(vertex.moved ? move(name, vertex) : line_to(name, vertex, colour)))
                return false;
            first = false;
        }
        if (!vertices.problem().empty())
            return fail(name + ": " + vertices.problem());
        return !first || fail(name + " is empty");
    }

    // After the last path: every edge must have been drawn.
    bool finish() {
        return !more_ || fail("the file ends after " + std::to_string(verdict_.edges) + " edges");
    }

private:
    bool move(const std::string& name, const Vertex& vertex) {
        ++verdict_.moves;
        if (!more_ || !at_centre(vertex, edge_.from))
            return fail(name + " moves to " + point_text(vertex) + " where edge " +
                        std::to_string(verdict_.edges + 1) + " starts at " +
                        (more_ ? corner_text(edge_.from) : "no edge"));
        current_ = vertex;
        return true;
    }

    bool line_to(const std::string& name, const Vertex& vertex, rgb_colour colour) {
        const std::string edge = "edge " + std::to_string(verdict_.edges + 1);
        if (!more_)
            return fail(name + " goes on past the last edge");
        if (!at_centre(current_, edge_.from))
            return fail(name + " draws " + edge + " from " + point_text(current_) +
                        " where it starts at " + corner_text(edge_.from));
        if (!at_centre(vertex, edge_.to))
            return fail(name + " reaches " + point_text(vertex) + " where " + edge + " ends at " +
                        corner_text(edge_.to));
        if (colour != edge_.colour)
            return fail(name + " has " + edge + " in another colour");
        if (++edges_in_path_ > largest_path_edges)
            return fail(name + " holds more than " + std::to_string(largest_path_edges) + " edges");
        ++verdict_.edges;
        current_ = vertex;
        more_ = line_.edges(edge_);
        return true;
    }

    bool fail(std::string problem) {
        verdict_.problem = std::move(problem);
        return false;
    }

    const PlotterLine& line_;
    PlotterVerdict& verdict_;
    LineEdge edge_{};
    bool more_ = false;
    Vertex current_; // where the path has got to
    rgb_colour last_colour_ = 0;
    std::int64_t edges_in_path_ = 0;
};

} // namespace

PlotterVerdict check_plotter_file(const std::string& text, const PlotterLine& line) {
    PlotterVerdict verdict;
    verdict.problem = frame_difference(text, line);
    if (!verdict.problem.empty())
        return verdict;
    PathCheck check(line, verdict);
    for (std::size_t at = text.find("<path "); at != std::string::npos;
         at = text.find("<path ", at + 1)) {
        if (!check.path(tag_at(text, at)))
            return verdict;
    }
    check.finish();
    return verdict;
}

} // namespace harness
