// The line raster's out-of-line part: lines that need clipping, slanted lines, filling, and the
// changed area.
#include "platform/surface/line_raster.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

// Grows the changed area to hold the rectangle, which lies on the raster.
void mark_changed(Raster& raster, std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom) {
    // An empty area has its left and top at INT32_MAX and its right and bottom at -1, so the first
    // rectangle replaces it exactly. The rectangle must already be cut to the raster:
    // draw_line_from_pen writes without clipping wherever this area reaches.
    raster.changed_left = std::min(raster.changed_left, left);
    raster.changed_top = std::min(raster.changed_top, top);
    raster.changed_right = std::max(raster.changed_right, right);
    raster.changed_bottom = std::max(raster.changed_bottom, bottom);
}

// A line along an axis, cut to the raster. An empty raster clips every line away before it
// touches a pixel.
void draw_clipped_axis_line(Raster& raster, std::int32_t from_x, std::int32_t from_y,
                            std::int32_t x, std::int32_t y) {
    const auto [low_x, high_x] = ordered(from_x, x);
    const auto [low_y, high_y] = ordered(from_y, y);
    const std::int32_t left = std::max(low_x, 0);
    const std::int32_t right = std::min(high_x, raster.width - 1);
    const std::int32_t top = std::max(low_y, 0);
    const std::int32_t bottom = std::min(high_y, raster.height - 1);
    if (left > right || top > bottom)
        return;
    if (top == bottom)
        fill_between(raster.pixels + top * raster.stride, left, right, 1, raster.pen_pixel);
    else
        fill_between(raster.pixels + left, top, bottom, raster.stride, raster.pen_pixel);
    mark_changed(raster, left, top, right, bottom);
}

using wide = __int128;

wide floor_divide(wide numerator, wide denominator) {
    wide quotient = numerator / denominator;
    // Integer division cuts towards zero, so a quotient that is negative and not whole is one too
    // high: -7 / 2 gives -3, and the step down makes it -4.
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0)))
        --quotient;
    return quotient;
}

wide ceil_divide(wide numerator, wide denominator) {
    return -floor_divide(-numerator, denominator);
}

// The steps i (0 to last) at which start + direction * i lies in [0, limit).
void clip_steps(std::int64_t start, int direction, std::int64_t limit, std::int64_t& first,
                std::int64_t& last) {
    // Both cases only narrow the range given, and may leave first above last, which the caller
    // tests. With a limit of 10, a start of -3 going up is on the raster from step 3 to 12, and so
    // is a start of 12 going down.
    if (direction > 0) {
        first = std::max(first, -start);
        last = std::min(last, limit - 1 - start);
    } else {
        first = std::max(first, start - (limit - 1));
        last = std::min(last, start);
    }
}

// Any other line: at step i along the major axis (0 to major) the minor axis has moved
// floor((2 i minor + major) / (2 major)) pixels, rounded as the classic integer line rounds.
// Only the steps that land on the raster are walked, so far ends cost nothing.
void draw_slanted_line(Raster& raster, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                       std::int32_t y1) {
    // Two 32-bit coordinates can lie almost 2^32 apart, so the differences need 64 bits. Neither
    // is 0 here, as draw_clipped_line sends axis lines elsewhere; so minor is at least 1 and can
    // be a divisor below.
    const std::int64_t dx = std::int64_t{x1} - x0;
    const std::int64_t dy = std::int64_t{y1} - y0;
    const bool x_major = std::abs(dx) >= std::abs(dy);
    const std::int64_t major = x_major ? std::abs(dx) : std::abs(dy);
    const std::int64_t minor = x_major ? std::abs(dy) : std::abs(dx);
    const int major_step = (x_major ? dx : dy) > 0 ? 1 : -1;
    const int minor_step = (x_major ? dy : dx) > 0 ? 1 : -1;
    const std::int64_t major_start = x_major ? x0 : y0;
    const std::int64_t minor_start = x_major ? y0 : x0;
    const std::int64_t major_limit = x_major ? raster.width : raster.height;
    const std::int64_t minor_limit = x_major ? raster.height : raster.width;

    std::int64_t first = 0;
    std::int64_t last = major;
    clip_steps(major_start, major_step, major_limit, first, last);
    // The minor offsets that land on the raster, then the steps that give them.
    std::int64_t lowest = 0;
    std::int64_t highest = minor;
    clip_steps(minor_start, minor_step, minor_limit, lowest, highest);
    if (first > last || lowest > highest)
        return;
    // With far ends, twice major times a minor offset can pass 2^64, hence the 128-bit type.
    const wide twice_major = wide{2} * major;
    const wide twice_minor = wide{2} * minor;
    // Solves the rounding formula for the step: from first on the offset is at least lowest, and
    // up to last it is at most highest. With major 10, minor 4 and only offset 1 on the raster,
    // first is ceil(10 / 8) = 2 and last is floor(29 / 8) = 3; steps 1 and 4 would give offsets 0
    // and 2.
    first = std::max<std::int64_t>(
        first, static_cast<std::int64_t>(ceil_divide(twice_major * lowest - major, twice_minor)));
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(floor_divide(
                                            twice_major * (highest + 1) - major - 1, twice_minor)));
    if (first > last)
        return;

    // Starts with the offset and remainder that a walk from step 0 would have reached, so a cut
    // line has the same pixels as the whole one. The bands of draw_edge_blocks rely on this where
    // a slanted edge crosses from one to the next.
    const wide numerator = twice_minor * first + major;
    std::int64_t offset = static_cast<std::int64_t>(numerator / twice_major);
    std::int64_t remainder = static_cast<std::int64_t>(numerator % twice_major);
    const std::int64_t remainder_step = 2 * minor;
    const std::int64_t remainder_limit = 2 * major;
    const std::ptrdiff_t major_stride = x_major ? 1 : raster.stride;
    const std::ptrdiff_t minor_stride = x_major ? raster.stride : 1;
    const std::int64_t first_major = major_start + major_step * first;
    const std::int64_t first_minor = minor_start + minor_step * offset;
    std::uint32_t* pixel = raster.pixels + first_major * major_stride + first_minor * minor_stride;
    for (std::int64_t step = first; step <= last; ++step) {
        *pixel = raster.pen_pixel;
        pixel += major_step * major_stride;
        remainder += remainder_step;
        // The remainder is below 2 major and grows by 2 minor, which is no more than that, so one
        // subtraction a step is enough.
        if (remainder >= remainder_limit) {
            remainder -= remainder_limit;
            ++offset;
            pixel += minor_step * minor_stride;
        }
    }
    const std::int64_t last_major = major_start + major_step * last;
    // Computed anew, because the loop has already moved offset on for the step after last, which
    // may lie off the raster.
    const std::int64_t last_offset =
        static_cast<std::int64_t>((twice_minor * last + major) / twice_major);
    const std::int64_t last_minor = minor_start + minor_step * last_offset;
    const std::int64_t xa = x_major ? first_major : first_minor;
    const std::int64_t ya = x_major ? first_minor : first_major;
    const std::int64_t xb = x_major ? last_major : last_minor;
    const std::int64_t yb = x_major ? last_minor : last_major;
    mark_changed(raster, static_cast<std::int32_t>(std::min(xa, xb)),
                 static_cast<std::int32_t>(std::min(ya, yb)),
                 static_cast<std::int32_t>(std::max(xa, xb)),
                 static_cast<std::int32_t>(std::max(ya, yb)));
}

} // namespace

void draw_clipped_line(Raster& raster, std::int32_t from_x, std::int32_t from_y, std::int32_t x,
                       std::int32_t y) {
    // The direction matters for slanted lines, as a half rounds away from the start: (0, 0) to (2,
    // 1) passes through (1, 1), but (2, 1) to (0, 0) through (1, 0).
    if (from_x == x || from_y == y)
        draw_clipped_axis_line(raster, from_x, from_y, x, y);
    else
        draw_slanted_line(raster, from_x, from_y, x, y);
}

void fill_raster(Raster& raster, std::uint32_t pixel) {
    if (raster.pixels == nullptr)
        return;
    for (std::int32_t y = 0; y < raster.height; ++y) {
        std::uint32_t* row = raster.pixels + y * raster.stride;
        std::fill(row, row + raster.width, pixel);
    }
    mark_changed(raster, 0, 0, raster.width - 1, raster.height - 1);
}

void mark_whole_raster_changed(Raster& raster) {
    if (raster.pixels != nullptr)
        mark_changed(raster, 0, 0, raster.width - 1, raster.height - 1);
}

Area take_changed_area(Raster& raster) {
    const Area changed{raster.changed_left, raster.changed_top, raster.changed_right,
                       raster.changed_bottom};
    // Back to the empty state, in which no column or row counts as changed: the next line that
    // meets the raster goes through draw_clipped_line, which starts the area again.
    raster.changed_left = INT32_MAX;
    raster.changed_top = INT32_MAX;
    raster.changed_right = -1;
    raster.changed_bottom = -1;
    return changed;
}

} // namespace platform
