// The line raster: 1-pixel lines on a plain block of pixels, clipped to it, with the area they
// changed. It knows no lock and no Qt; whoever calls it has the pixels to itself. The common line
// of a drawing is drawn here, inline in the drawing calls; any other line is drawn out of line,
// in line_raster.cpp.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

namespace platform {

// A block of pixels, 0xffRRGGBB each, with a pen and the area drawn on since it was last taken.
struct Raster {
    std::uint32_t* pixels = nullptr; // the first row, or null for an empty raster
    std::ptrdiff_t stride = 0;       // pixels from one row to the next
    std::int32_t width = 0;
    std::int32_t height = 0;

    std::int32_t pen_x = 0;
    std::int32_t pen_y = 0;
    std::int32_t pen_colour = 0; // packed red + 256 green + 65536 blue
    std::uint32_t pen_pixel = 0xff000000;

    // The pixels written since the changed area was last taken, inclusive; empty when left >
    // right. It never leaves the raster, so that a line inside it needs no clipping.
    std::int32_t changed_left = INT32_MAX;
    std::int32_t changed_top = INT32_MAX;
    std::int32_t changed_right = -1;
    std::int32_t changed_bottom = -1;
};

struct Area {
    std::int32_t left, top, right, bottom; // inclusive; empty when left > right
    bool empty() const { return left > right || top > bottom; }
};

// A packed colour holds red, green and blue from the low byte up; a pixel holds them from the
// high byte down, opaque. Reversing the bytes and dropping the lowest, which was the colour's
// unused top byte, does it in one step.
inline std::uint32_t pixel_of(std::int32_t colour) {
    return 0xff000000u | __builtin_bswap32(static_cast<std::uint32_t>(colour)) >> 8;
}

// Sets the pen colour; returns the one before.
inline std::int32_t exchange_pen_colour(Raster& raster, std::int32_t colour) {
    const std::int32_t old = raster.pen_colour;
    raster.pen_colour = colour;
    raster.pen_pixel = pixel_of(colour);
    return old;
}

// Out of line, in line_raster.cpp.

// Any line from (from_x, from_y) to (x, y), both ends included, cut to the raster.
void draw_clipped_line(Raster& raster, std::int32_t from_x, std::int32_t from_y, std::int32_t x,
                       std::int32_t y);

// Every pixel to the one given; all of the raster has changed.
void fill_raster(Raster& raster, std::uint32_t pixel);

// All of the raster has changed, as after a fill of its rows one part at a time.
void mark_whole_raster_changed(Raster& raster);

// Rows top to bottom of the raster, both included, as a raster of their own with their own pen
// and changed area: its row 0 is the row top. Lines on it are cut to those rows.
inline Raster raster_rows(const Raster& raster, std::int32_t top, std::int32_t bottom) {
    Raster rows;
    rows.pixels = raster.pixels + top * raster.stride;
    rows.stride = raster.stride;
    rows.width = raster.width;
    rows.height = bottom - top + 1;
    return rows;
}

// The area changed since the last call, which starts a new one.
Area take_changed_area(Raster& raster);

// The inline part: the lines that a drawing draws most.

struct Ordered {
    std::int32_t low;
    std::int32_t high;
};

// Two coordinates, lower first. Conditional moves rather than a branch: which way an edge runs
// is anyone's guess.
inline Ordered ordered(std::int32_t a, std::int32_t b) {
    const bool swapped = b < a;
    return {swapped ? b : a, swapped ? a : b};
}

// A line along an axis from line[a * step] to line[b * step], both on the raster: its two ends
// by their own addresses, then the pixels between them, if any. A drawing's edges are mostly a
// pixel long, and their ends are all there is to write.
[[gnu::always_inline]] inline void fill_between(std::uint32_t* line, std::int32_t a, std::int32_t b,
                                                std::ptrdiff_t step, std::uint32_t pixel) {
    line[a * step] = pixel;
    line[b * step] = pixel;
    if (static_cast<std::uint32_t>(b - a + 1) > 2u) { // more than one pixel apart
        const auto [low, high] = ordered(a, b);
        for (std::ptrdiff_t i = low + 1; i < high; ++i)
            line[i * step] = pixel;
    }
}

inline bool changed_column(const Raster& raster, std::int32_t x) {
    return x >= raster.changed_left && x <= raster.changed_right;
}

inline bool changed_row(const Raster& raster, std::int32_t y) {
    return y >= raster.changed_top && y <= raster.changed_bottom;
}

inline bool off_the_raster(const Raster& raster, std::int32_t left, std::int32_t top,
                           std::int32_t right, std::int32_t bottom) {
    return right < 0 || bottom < 0 || left >= raster.width || top >= raster.height;
}

// A line from the pen to (x, y), where the pen ends. The changed area lies on the raster and soon
// covers the part of it that a drawing moves about in, so nearly every line is along an axis with
// both ends inside what has already changed, and then so is all of it: it needs neither clipping
// nor a larger changed area, nor even its ends put in order. The next most common line lies wholly
// off the raster and draws nothing. Any other line goes out of line. A drawing's edges turn from
// one axis to the other in turn, which the processor soon learns, and the other tests nearly
// always go the same way.
[[gnu::always_inline]] inline void draw_line_from_pen(Raster& raster, std::int32_t x,
                                                      std::int32_t y) {
    const std::int32_t from_x = raster.pen_x;
    const std::int32_t from_y = raster.pen_y;
    raster.pen_x = x;
    raster.pen_y = y;
    if (from_y == y) {
        if (changed_row(raster, y) && changed_column(raster, from_x) && changed_column(raster, x))
            [[likely]]
            return fill_between(raster.pixels + y * raster.stride, from_x, x, 1, raster.pen_pixel);
        const auto [left, right] = ordered(from_x, x);
        if (off_the_raster(raster, left, y, right, y))
            return;
    } else if (from_x == x) {
        if (changed_column(raster, x) && changed_row(raster, from_y) && changed_row(raster, y))
            [[likely]]
            return fill_between(raster.pixels + x, from_y, y, raster.stride, raster.pen_pixel);
        const auto [top, bottom] = ordered(from_y, y);
        if (off_the_raster(raster, x, top, x, bottom))
            return;
    }
    draw_clipped_line(raster, from_x, from_y, x, y);
}

} // namespace platform
