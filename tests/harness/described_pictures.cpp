// Pictures told by hand, and drawn by the real program, for the writers of picture files.
#include "tests/harness/described_pictures.h"

#include "app/program_state.h"
#include "engine/fold_sequence.h"
#include "engine/renderer.h"
#include "platform/surface/line_raster.h"
#include "tests/harness/drawing.h"
#include "tests/harness/expected_picture.h"
#include "tests/harness/surface.h"

#include <algorithm>
#include <span>

namespace harness {

// Supplies pictures for testing the writers of picture files, in two ways. A hand-told picture is
// a list of edges, which dragon_edges and the colour rules can make; tell_hand_drawn feeds it to a
// sink and drawn_by_raster gives pixels to compare with. draw_on_surface instead sets the
// program's global parameters and runs its generator and renderer. This pointer owns nothing: it
// must point to a living picture whenever tell_hand_drawn runs.
const HandDrawn* told = nullptr;

bool tell_hand_drawn(PictureSink& sink) {
    sink.begin(told->width, told->height, told->background);
    const std::span<const PictureEdge> edges = told->edges;
    // Sixteen edges go out in batches of 7, 7 and 2, each followed by an empty batch; a picture
    // without edges gets begin alone.
    for (std::size_t first = 0; first < edges.size(); first += 7) {
        sink.edges(edges.subspan(first, std::min<std::size_t>(7, edges.size() - first)));
        sink.edges({});
    }
    return true;
}

QImage drawn_by_raster(const HandDrawn& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    image.fill(value_pixel(picture.background));
    // The raster writes straight into the image's memory. Its row length counts 32-bit pixels and
    // bytesPerLine counts bytes, hence the division by 4.
    platform::Raster raster{reinterpret_cast<std::uint32_t*>(image.bits()),
                            image.bytesPerLine() / 4, picture.width, picture.height};
    for (const PictureEdge& edge : picture.edges) {
        platform::exchange_pen_colour(raster, edge.colour);
        // The pen is placed anew for each edge, so the edges need not join up.
        raster.pen_x = edge.from_x;
        raster.pen_y = edge.from_y;
        platform::draw_line_from_pen(raster, edge.to_x, edge.to_y);
    }
    return image;
}

std::vector<PictureEdge> dragon_edges(int order, bool alternating, std::uint8_t first_code,
                                      std::int32_t x, std::int32_t y, std::int32_t length,
                                      colour_value (*colour)(std::int64_t k)) {
    // Indexed by direction code: 1 is left, 2 down, 3 right and 4 up, with y growing downwards.
    // Entry 0 only fills the place before code 1.
    static constexpr int step_x[] = {0, -1, 0, 1, 0}, step_y[] = {0, 0, 1, 0, -1};
    std::vector<PictureEdge> edges;
    std::int64_t k = 0;
    for (const std::uint8_t code : direction_codes(first_code, order, alternating)) {
        const std::int32_t to_x = x + step_x[code] * length, to_y = y + step_y[code] * length;
        // The count is raised before the colour rule is asked, so the first edge is number 1. From
        // (10, 10) with length 5, codes 3 and 2 give an edge to (15, 10) and one from there to
        // (15, 15).
        edges.push_back({x, y, to_x, to_y, colour(++k)});
        x = to_x;
        y = to_y;
    }
    return edges;
}

colour_value green(std::int64_t) {
    return rgb(0, 100, 0);
}

colour_value gradient(std::int64_t k) {
    const rgb_colour colour = gradient_colour(k);
    return rgb(static_cast<std::int32_t>(colour >> 16), static_cast<std::int32_t>(colour >> 8),
               static_cast<std::int32_t>(colour));
}

colour_value every_edge_its_own(std::int64_t k) {
    // The low byte of k goes to red, the next to green and the third to blue: edge 1 differs from
    // edge 2 in red, and edge 256 is the first to reach green.
    return rgb(static_cast<std::int32_t>(k), static_cast<std::int32_t>(k >> 8),
               static_cast<std::int32_t>(k >> 16));
}

namespace {

const Drawing drawings[] = {
    {"one way, green, order 14", 640, 480, 14, false, 350, 350, 1, 2, false},
    {"alternating, white, edge 3", 640, 480, 12, true, 60, 60, 3, 1, false},
    {"gradient, order 15, partly off", 400, 300, 15, false, 200, 100, 1, 0, false},
    {"gradient, alternating, edge 2", 500, 400, 12, true, 30, 30, 2, 0, false},
    {"pink, edge 25, far beyond the surface", 300, 200, 9, false, 150, 100, 25, 3, false},
    {"a drawing stopped after its first edge", 640, 480, 10, false, 300, 300, 20, 4, true},
};

} // namespace

const std::span<const Drawing> program_drawings = drawings;

void draw_on_surface(const Drawing& drawing) {
    give_surface(drawing.width, drawing.height);
    screen_width = drawing.width;
    screen_height = drawing.height;
    fold_count = drawing.order;
    alternating_turns = drawing.alternating ? 1 : 0;
    first_dir_one_way = 4;
    first_dir_alternating = 3;
    (drawing.alternating ? start_x_alternating : start_x_one_way) = drawing.start_x;
    (drawing.alternating ? start_y_alternating : start_y_one_way) = drawing.start_y;
    edge_length = drawing.edge_length;
    // Colour 0 in a Drawing asks for the gradient: multicolour is then 1 and colour_choice 2. Any
    // other colour is passed on as it is, with multicolour 0.
    multicolour = drawing.colour == 0 ? 1 : 0;
    colour_choice = drawing.colour == 0 ? 2 : drawing.colour;
    // The generator works from the global parameters, so they have to be set before this call.
    build_fold_sequence();
    // A stopped drawing meets a request that is already 0 when the renderer starts.
    draw_request.store(drawing.stopped ? 0 : 1, std::memory_order_release);
    run_renderer([] { draw_dragon_picture(); });
    draw_request.store(0, std::memory_order_release);
}

} // namespace harness
