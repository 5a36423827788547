// Pictures as the writers of picture files are told them (describe_picture): told by hand, edge by
// edge, with the pixels that the surface's own raster leaves for the same edges; or drawn with the
// real generator and renderer on the real surface, which the program then describes.
#pragma once

#include "platform/window_services.h"

#include <QImage>

#include <cstdint>
#include <span>
#include <vector>

namespace harness {

// A picture told by hand.
struct HandDrawn {
    int width, height;
    colour_value background;
    std::vector<PictureEdge> edges;
};

// The picture that tell_hand_drawn tells.
extern const HandDrawn* told;

// A description (platform::PictureDescription) of the picture that told points to, in batches of
// a few edges, and of none, which a sink must take as they come.
bool tell_hand_drawn(PictureSink& sink);

// The pixels that the surface's own line raster leaves for the edges, in their order.
QImage drawn_by_raster(const HandDrawn& picture);

// A dragon's polyline by the closed turn rule, with each edge's colour from the given rule.
std::vector<PictureEdge> dragon_edges(int order, bool alternating, std::uint8_t first_code,
                                      std::int32_t x, std::int32_t y, std::int32_t length,
                                      colour_value (*colour)(std::int64_t k));

// Rules for the colour of edge k: one green, the program's gradient as the model has it, and
// every edge a colour of its own.
colour_value green(std::int64_t k);
colour_value gradient(std::int64_t k);
colour_value every_edge_its_own(std::int64_t k);

// A dragon that the real program draws.
struct Drawing {
    const char* what;
    int width, height;
    int order;
    bool alternating;
    std::int32_t start_x, start_y;
    std::int32_t edge_length;
    std::int32_t colour; // 1 to 4, or 0 for the gradient
    bool stopped;        // the request lowered before the first edge: one edge is drawn
};

// The drawings whose descriptions each writer of picture files is tested on: both turn modes,
// single colours and the gradient, long edges, dragons partly and far off the surface, and a
// drawing stopped after its first edge.
extern const std::span<const Drawing> program_drawings;

// Draws the dragon with the real generator and renderer on the real surface, on a program
// thread as the idle loop runs the renderer (run_renderer). Window thread, with the frame open.
void draw_on_surface(const Drawing& drawing);

} // namespace harness
