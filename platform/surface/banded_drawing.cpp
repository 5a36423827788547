// A picture's edges drawn on every core (draw_edge_blocks): the surface cut into bands of rows,
// each band a raster of its own that one part of the pool's job draws on. Every part walks all the
// blocks in order and draws those that reach into its band, cut to it by the raster's clipping,
// so that a band's pixels are written in the order of the edges, as on one core, and no two
// threads ever write one pixel.
#include "platform/surface/line_raster.h"
#include "platform/surface/surface_lock.h"
#include "platform/thread_pool.h"
#include "platform/window_services.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Several bands a thread, so that the threads that finish early take the bands left over: the
// edges crowd in some rows of the surface and are sparse in others. A band of fewer rows would
// draw the blocks across its borders too often.
constexpr int bands_per_thread = 2;
constexpr std::int32_t fewest_band_rows = 64;

struct Band {
    std::int32_t top, bottom; // rows of the surface, both included
};

Band band_of(std::size_t band, std::size_t bands, std::int32_t height) {
    const Share rows = share_of(band, bands, height);
    return {static_cast<std::int32_t>(rows.first), static_cast<std::int32_t>(rows.end - 1)};
}

bool reaches_into(const PixelBox& box, const Band& band, std::int32_t width) {
    return box.bottom >= band.top && box.top <= band.bottom && box.right >= 0 && box.left < width;
}

void draw_band(const EdgeBlocks& blocks, const Raster& surface, const Band& band) {
    Raster raster = raster_rows(surface, band.top, band.bottom);
    std::vector<PictureEdge> room(static_cast<std::size_t>(blocks.most_edges()));
    const std::int32_t count = blocks.count();
    for (std::int32_t block = 0; block < count; ++block) {
        if (!reaches_into(blocks.box(block), band, surface.width))
            continue;
        const std::int32_t edges = blocks.edges(block, room.data());
        for (std::int32_t k = 0; k < edges; ++k) {
            const PictureEdge& edge = room[static_cast<std::size_t>(k)];
            exchange_pen_colour(raster, edge.colour);
            raster.pen_x = edge.from_x;
            raster.pen_y = edge.from_y - band.top;
            draw_line_from_pen(raster, edge.to_x, edge.to_y - band.top);
        }
    }
}

} // namespace

} // namespace platform

void draw_edge_blocks(const EdgeBlocks& blocks) {
    platform::take_surface_unless_taken();
    const platform::Raster& surface = platform::drawing_surface;
    if (surface.pixels == nullptr)
        return;
    const int threads = platform::core_count();
    const std::size_t bands = static_cast<std::size_t>(std::clamp(
        surface.height / platform::fewest_band_rows, 1, threads * platform::bands_per_thread));
    platform::run_parts(threads, bands, [&](std::size_t band, int) {
        platform::draw_band(blocks, surface, platform::band_of(band, bands, surface.height));
    });
}
