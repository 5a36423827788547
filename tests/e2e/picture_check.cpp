// dragon_picture_check: works out the picture of a dragon and checks a saved BMP or PNG against it.
//
//   dragon_picture_check --preset 1..5 --folds 1..23 --edge 1..25 --turns one-way|alternating
//                        --colour 1..4|multi [--size WxH] [--start X,Y]  ACTION
//   --size and --start give the surface and the first corner instead of the preset's.
//   ACTION: --write-expected FILE    the finished picture as a BMP
//           --check FILE             FILE must be the finished picture, pixel for pixel
//           --check-stopped FILE     FILE must be the picture of a drawing stopped part way
//   FILE is a BMP or a PNG, as its first bytes say.
//           --check-density FILE     FILE, a BMP or a PNG, must state the size of a pixel
//           --check-plotter FILE     FILE must be the SVG for a plotter of the dragon's line
//           --bounds                 the rectangle that the whole curve covers, and the last
//                                    edge that leaves a pixel on the surface
//   --dpi D gives the size of a pixel on paper in pixels an inch, decimals allowed; without it a
//   pixel is 1/3937 of a metre.
//   With --check or --check-stopped, --expected-out FILE and --diff-out FILE keep the expected
//   picture and a picture of the differences for a look afterwards.
//
//   dragon_picture_check --of PICTURE VIEW
//   VIEW: --scaled-view SHOT        SHOT, a screenshot of the drawing window from the top left
//                                   corner of what it shows, is the whole PICTURE scaled by
//                                   area, then the window's background
//         --squares-view SHOT --side K --pixel X,Y --at X,Y
//                                   SHOT shows PICTURE in squares of K by K pixels, the square
//                                   of its pixel --pixel covering the shot's pixel --at
//
// Exit status: 0 when the check holds, 1 when it does not, 2 for a wrong command line.
#include "tests/e2e/view_checks.h"
#include "tests/harness/expected_picture.h"
#include "tests/harness/picture_files.h"
#include "tests/harness/plotter_lines.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

using namespace harness;

namespace {

struct Options {
    Dragon dragon;
    double pixels_per_metre = 3937;
    std::string action;
    std::string file;
    std::string expected_out;
    std::string diff_out;
    // A view's check: the picture it shows, and the squares' side and where one of them lies.
    std::string view_of;
    int side = 1;
    Point pixel{0, 0};
    Point at{0, 0};
};

[[noreturn]] void usage(const std::string& problem) {
    std::fprintf(stderr,
                 "dragon_picture_check: %s\n"
                 "usage: dragon_picture_check --preset 1..5 --folds 1..23 --edge 1..25\n"
                 "       --turns one-way|alternating --colour 1..4|multi [--size WxH]\n"
                 "       [--start X,Y]\n"
                 "       [--dpi D] (--write-expected FILE | --check FILE | --check-stopped FILE\n"
                 "       | --check-density FILE | --check-plotter FILE | --bounds)\n"
                 "       [--expected-out FILE] [--diff-out FILE]\n"
                 "   or: dragon_picture_check --of PICTURE (--scaled-view SHOT |\n"
                 "       --squares-view SHOT --side K --pixel X,Y --at X,Y)\n",
                 problem.c_str());
    std::exit(2);
}

int number_in(const std::string& text, int low, int high, const char* what) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The end pointer catches trailing text such as 12x. Empty text needs its own test, since
    // nothing is converted and the end then also points at a terminator. A number too large for
    // long is clamped and fails the range.
    if (text.empty() || *end != '\0' || value < low || value > high)
        usage(std::string(what) + " must be " + std::to_string(low) + " to " +
              std::to_string(high));
    return static_cast<int>(value);
}

// Two whole numbers joined by the separator, each from low to high.
std::pair<long long, long long> number_pair(const std::string& text, char separator, long long low,
                                            long long high, const char* what) {
    // Splits at the first separator; a second one stays in the right part and is refused there, so
    // 640x480x2 fails on 480x2.
    const std::size_t joint = text.find(separator);
    if (joint == std::string::npos)
        usage(std::string(what) + " must be two numbers joined by '" + separator + "'");
    const auto number = [&](const std::string& part) {
        char* end = nullptr;
        const long long value = std::strtoll(part.c_str(), &end, 10);
        if (part.empty() || *end != '\0' || value < low || value > high)
            usage(std::string(what) + " holds a number out of range: " + part);
        return value;
    };
    // Braces evaluate from left to right, so when both parts are wrong the left one is reported.
    return {number(text.substr(0, joint)), number(text.substr(joint + 1))};
}

Point point_in(const std::string& text, const char* what) {
    const auto [x, y] = number_pair(text, ',', 0, 1 << 16, what);
    return Point{x, y};
}

// The options of a view's check, which names no dragon.
Options parse_view(Options options, std::map<std::string, std::string> values) {
    if (!values.count("--of"))
        usage("--of is missing");
    options.view_of = values["--of"];
    values.erase("--of");
    if (options.action == "--squares-view") {
        for (const char* required : {"--side", "--pixel", "--at"})
            if (!values.count(required))
                usage(std::string(required) + " is missing");
        options.side = number_in(values["--side"], 1, 64, "--side");
        options.pixel = point_in(values["--pixel"], "--pixel");
        options.at = point_in(values["--at"], "--at");
        values.erase("--side");
        values.erase("--pixel");
        values.erase("--at");
    }
    if (!values.empty())
        usage("unknown option " + values.begin()->first);
    return options;
}

Options parse(int argc, char** argv) {
    std::map<std::string, std::string> values;
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--bounds") {
            options.action = name;
            continue;
        }
        if (i + 1 >= argc)
            usage(name + " needs a value");
        values[name] = argv[++i];
    }
    for (const char* action : {"--write-expected", "--check", "--check-stopped", "--check-density",
                               "--check-plotter", "--scaled-view", "--squares-view"}) {
        if (values.count(action)) {
            if (!options.action.empty())
                usage("give one action only");
            options.action = action;
            options.file = values[action];
            values.erase(action);
        }
    }
    if (options.action.empty())
        usage("no action given");
    if (options.action == "--scaled-view" || options.action == "--squares-view")
        return parse_view(options, values);
    for (const char* required : {"--preset", "--folds", "--edge", "--turns", "--colour"})
        if (!values.count(required))
            usage(std::string(required) + " is missing");
    Dragon& dragon = options.dragon;
    dragon.video_choice = number_in(values["--preset"], 1, preset_count, "--preset");
    dragon.fold_count = number_in(values["--folds"], 1, 23, "--folds");
    dragon.edge_length = number_in(values["--edge"], 1, 25, "--edge");
    const std::string turns = values["--turns"];
    if (turns != "one-way" && turns != "alternating")
        usage("--turns must be one-way or alternating");
    dragon.alternating_turns = turns == "alternating";
    dragon.multicolour = values["--colour"] == "multi";
    if (!dragon.multicolour)
        dragon.colour_choice = number_in(values["--colour"], 1, 4, "--colour");
    if (values.count("--size")) {
        const auto [width, height] = number_pair(values["--size"], 'x', 1, 1 << 16, "--size");
        dragon.width = static_cast<int>(width);
        dragon.height = static_cast<int>(height);
    }
    if (values.count("--start")) {
        const auto [x, y] = number_pair(values["--start"], ',', -(1LL << 40), 1LL << 40, "--start");
        dragon.start = Point{x, y};
    }
    if (values.count("--dpi")) {
        char* end = nullptr;
        const double dpi = std::strtod(values["--dpi"].c_str(), &end);
        if (*end != '\0' || !(dpi > 0))
            usage("--dpi must be a positive number");
        options.pixels_per_metre = dpi / 0.0254;
    }
    values.erase("--dpi");
    values.erase("--size");
    values.erase("--start");
    options.expected_out = values["--expected-out"];
    options.diff_out = values["--diff-out"];
    values.erase("--preset");
    values.erase("--folds");
    values.erase("--edge");
    values.erase("--turns");
    values.erase("--colour");
    values.erase("--expected-out");
    values.erase("--diff-out");
    if (!values.empty())
        usage("unknown option " + values.begin()->first);
    return options;
}

// Colours hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x7F7F7F is printed as
// (127, 127, 127).
std::string colour_text(rgb_colour colour) {
    char text[32];
    std::snprintf(text, sizeof text, "(%u, %u, %u)", colour >> 16, (colour >> 8) & 0xFF,
                  colour & 0xFF);
    return text;
}

void keep_artefacts(const Options& options, const Picture& expected, const Picture& actual) {
    if (!options.expected_out.empty())
        write_bmp(options.expected_out, expected);
    // Differences are taken pixel against pixel and need equal sizes; the expected picture is
    // written even when they differ.
    if (!options.diff_out.empty() && expected.width == actual.width &&
        expected.height == actual.height)
        write_bmp(options.diff_out, difference_picture(expected, actual));
}

int check_finished(const Options& options, const Picture& actual) {
    const Picture expected = expected_picture(options.dragon);
    keep_artefacts(options, expected, actual);
    const Difference difference = compare(expected, actual);
    if (!difference.size_mismatch.empty()) {
        std::printf("FAIL: the picture is %s\n", difference.size_mismatch.c_str());
        return 1;
    }
    if (difference.differing_pixels != 0) {
        const Bounds& b = difference.bounds;
        std::printf("FAIL: %lld pixels differ, within (%lld, %lld) to (%lld, %lld); the first at "
                    "(%d, %d) is %s where %s was expected\n",
                    static_cast<long long>(difference.differing_pixels),
                    static_cast<long long>(b.top_left.x), static_cast<long long>(b.top_left.y),
                    static_cast<long long>(b.bottom_right.x),
                    static_cast<long long>(b.bottom_right.y), difference.first_x,
                    difference.first_y,
                    colour_text(actual.at(difference.first_x, difference.first_y)).c_str(),
                    colour_text(expected.at(difference.first_x, difference.first_y)).c_str());
        return 1;
    }
    std::printf("OK: all %d x %d pixels are those of the finished dragon of %lld edges\n",
                expected.width, expected.height,
                static_cast<long long>(edge_count(options.dragon)));
    return 0;
}

int check_stopped(const Options& options, const Picture& actual) {
    const PrefixMatch match = match_prefix(options.dragon, actual);
    const std::int64_t total = edge_count(options.dragon);
    if (!match.matches) {
        const Picture closest = expected_picture(options.dragon, match.closest);
        keep_artefacts(options, closest, actual);
        if (actual.width != closest.width || actual.height != closest.height) {
            std::printf("FAIL: the picture is %d x %d instead of %d x %d\n", actual.width,
                        actual.height, closest.width, closest.height);
            return 1;
        }
        std::printf("FAIL: no prefix of the drawing gives this picture; the closest, after %lld "
                    "of %lld edges, differs in %lld pixels\n",
                    static_cast<long long>(match.closest), static_cast<long long>(total),
                    static_cast<long long>(match.closest_difference));
        return 1;
    }
    keep_artefacts(options, expected_picture(options.dragon, match.first_match), actual);
    const long long first = match.first_match;
    const long long last = match.last_match;
    if (first == 0) {
        std::printf("FAIL: the picture is the bare cleared surface; nothing was drawn\n");
        return 1;
    }
    if (last == total) {
        std::printf(
            "FAIL: the picture is that of the first %lld to %lld edges, the finished dragon "
            "among them, not that of a stopped one\n",
            first, static_cast<long long>(total));
        return 1;
    }
    std::printf("OK: the picture is that of the first %lld%s%s of %lld edges: stopped part way\n",
                first, last != first ? " to " : "",
                last != first ? std::to_string(last).c_str() : "", static_cast<long long>(total));
    return 0;
}

int check_view(const Options& options) {
    std::string error;
    const std::optional<Picture> shot = read_picture(options.file, error);
    const std::optional<Picture> picture =
        shot ? read_picture(options.view_of, error) : std::nullopt;
    if (!shot || !picture) {
        std::printf("FAIL: %s\n", error.c_str());
        return 1;
    }
    const ViewVerdict verdict =
        options.action == "--scaled-view"
            ? check_scaled_view(*shot, *picture)
            : check_squares_view(*shot, *picture, options.side, options.pixel, options.at);
    std::printf("%s\n", verdict.said.c_str());
    return verdict.holds ? 0 : 1;
}

int check_density(const Options& options) {
    std::string error;
    const std::optional<PixelDensity> stated = read_pixel_density(options.file, error);
    if (!stated) {
        std::printf("FAIL: %s\n", error.c_str());
        return 1;
    }
    const std::int64_t expected = std::llround(options.pixels_per_metre);
    if (stated->across != expected || stated->down != expected) {
        std::printf("FAIL: the file states %lld by %lld pixels a metre, not %lld\n",
                    static_cast<long long>(stated->across), static_cast<long long>(stated->down),
                    static_cast<long long>(expected));
        return 1;
    }
    std::printf("OK: the file states %lld pixels a metre across and down\n",
                static_cast<long long>(expected));
    return 0;
}

int check_plotter(const Options& options) {
    std::ifstream file(options.file, std::ios::binary);
    if (!file) {
        std::printf("FAIL: cannot open %s\n", options.file.c_str());
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    const Dragon& dragon = options.dragon;
    const PlotterVerdict verdict =
        check_plotter_file(text, {surface_width(dragon), surface_height(dragon),
                                  1000 / options.pixels_per_metre, edges_of(dragon)});
    if (!verdict.problem.empty()) {
        std::printf("FAIL: %s\n", verdict.problem.c_str());
        return 1;
    }
    std::printf("OK: the line of all %lld edges in %lld paths with %lld moves\n",
                static_cast<long long>(verdict.edges), static_cast<long long>(verdict.paths),
                static_cast<long long>(verdict.moves));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (options.action == "--bounds") {
        const Bounds b = curve_bounds(options.dragon);
        std::printf("corners from (%lld, %lld) to (%lld, %lld); the last edge on the surface is "
                    "edge %lld of %lld\n",
                    static_cast<long long>(b.top_left.x), static_cast<long long>(b.top_left.y),
                    static_cast<long long>(b.bottom_right.x),
                    static_cast<long long>(b.bottom_right.y),
                    static_cast<long long>(last_edge_on_surface(options.dragon)),
                    static_cast<long long>(edge_count(options.dragon)));
        return 0;
    }
    if (!options.view_of.empty())
        return check_view(options);
    if (options.action == "--write-expected")
        return write_bmp(options.file, expected_picture(options.dragon)) ? 0 : 1;
    if (options.action == "--check-density")
        return check_density(options);
    if (options.action == "--check-plotter")
        return check_plotter(options);
    std::string error;
    const std::optional<Picture> actual = read_picture(options.file, error);
    if (!actual) {
        std::printf("FAIL: %s\n", error.c_str());
        return 1;
    }
    return options.action == "--check" ? check_finished(options, *actual)
                                       : check_stopped(options, *actual);
}
