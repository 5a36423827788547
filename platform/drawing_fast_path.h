// The drawing calls that a drawing makes for every edge, inline in their callers: set_pen_colour,
// move_pen_to and line_to. Their common path (a line along an axis, drawn by a thread that keeps
// the surface) is a few tests and stores without a call, and the pen position stays in registers
// from one call to the next. Everything else goes round by the surface's slow paths, out of line
// in surface.cpp. Included at the end of window_services.h, whose colour_value it uses; no Qt type
// appears here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform::drawing {

// What the drawing calls keep of the surface. Read and written only under the surface lock.
struct Surface {
    std::uint32_t* pixels = nullptr; // the first row, or null for an empty surface
    std::ptrdiff_t stride = 0;       // pixels from one row to the next
    std::int32_t width = 0;
    std::int32_t height = 0;

    std::int32_t pen_x = 0;
    std::int32_t pen_y = 0;
    colour_value pen_colour = 0;
    std::uint32_t pen_pixel = 0xff000000;

    // The pixels written since the repaint last looked, inclusive; empty when left > right. It
    // never leaves the surface.
    std::int32_t dirty_left = INT32_MAX;
    std::int32_t dirty_top = INT32_MAX;
    std::int32_t dirty_right = -1;
    std::int32_t dirty_bottom = -1;
};
extern Surface surface;

// Whether this thread has the surface locked: between its calls (a drawing thread keeps it), for
// one call (the window thread, which may wait for other threads in many ways, a join or a modal
// loop, and must never do so while it keeps the surface), or not at all.
//
// Qt has us build position-independent code, whose default thread-local access is a call. The
// platform is a static library linked into executables only, so the linker knows where in each
// thread's block this lies: the test is one instruction and keeps no register for the address. A
// shared library built from it would fail to link rather than go wrong.
enum class Hold : unsigned char { none, between_calls, for_one_call };
[[gnu::tls_model("local-exec")]] extern thread_local constinit Hold hold;

// How many readers wait for or hold the surface. A drawing thread that keeps the surface lets go
// of it after its next line when this is not zero.
extern std::atomic<int> readers_waiting;

// Out of line. The slow paths take the surface first, and draw any line.
colour_value set_pen_colour_slowly(colour_value colour);
void move_pen_slowly(std::int32_t x, std::int32_t y);
void draw_line_slowly(std::int32_t x, std::int32_t y);
// With the surface in hand: any line, clipped, and the dirty area grown to hold it.
void draw_clipped_line(std::int32_t from_x, std::int32_t from_y, std::int32_t x, std::int32_t y);
// Lets go of the surface after a line when a reader waits for it.
void let_readers_in();

// Whether this thread keeps the surface between its calls, and so may draw straight away.
inline bool surface_kept() {
    return hold == Hold::between_calls;
}

// A colour packs red, green and blue from the low byte up; a pixel holds them from the high byte
// down, opaque. Reversing the bytes and dropping the lowest, which was the colour's unused top
// byte, does it in one step.
inline std::uint32_t pixel_of(colour_value colour) {
    return 0xff000000u | __builtin_bswap32(static_cast<std::uint32_t>(colour)) >> 8;
}

inline colour_value exchange_pen_colour(colour_value colour) {
    const colour_value old = surface.pen_colour;
    surface.pen_colour = colour;
    surface.pen_pixel = pixel_of(colour);
    return old;
}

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

// A line along an axis from line[a * step] to line[b * step], both on the surface: its two ends
// by their own addresses, then the pixels between them, if any. A drawing's edges are mostly a
// pixel long, and their ends are all there is to write.
[[gnu::always_inline]] inline void fill_between(std::uint32_t* line, std::int32_t a, std::int32_t b,
                                                std::ptrdiff_t step) {
    const std::uint32_t pen = surface.pen_pixel;
    line[a * step] = pen;
    line[b * step] = pen;
    if (static_cast<std::uint32_t>(b - a + 1) > 2u) { // more than one pixel apart
        const auto [low, high] = ordered(a, b);
        for (std::ptrdiff_t i = low + 1; i < high; ++i)
            line[i * step] = pen;
    }
}

inline bool dirty_column(std::int32_t x) {
    return x >= surface.dirty_left && x <= surface.dirty_right;
}

inline bool dirty_row(std::int32_t y) {
    return y >= surface.dirty_top && y <= surface.dirty_bottom;
}

inline bool off_the_surface(std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom) {
    return right < 0 || bottom < 0 || left >= surface.width || top >= surface.height;
}

// A line from the pen, which ends at (x, y). The dirty area lies on the surface and soon covers
// the part of it that a drawing moves about in, so nearly every line is along an axis with both
// ends inside what is already dirty, and then so is all of it: it needs neither clipping nor a
// larger dirty area, nor even its ends put in order. The next most common line lies wholly off
// the surface and draws nothing. Any other line goes out of line. A drawing's edges turn from one
// axis to the other in turn, which the processor soon learns, and the other tests nearly always go
// the same way.
[[gnu::always_inline]] inline void draw_line(std::int32_t x, std::int32_t y) {
    const std::int32_t from_x = surface.pen_x;
    const std::int32_t from_y = surface.pen_y;
    surface.pen_x = x;
    surface.pen_y = y;
    if (from_y == y) {
        if (dirty_row(y) && dirty_column(from_x) && dirty_column(x)) [[likely]]
            return fill_between(surface.pixels + y * surface.stride, from_x, x, 1);
        const auto [left, right] = ordered(from_x, x);
        if (off_the_surface(left, y, right, y))
            return;
    } else if (from_x == x) {
        if (dirty_column(x) && dirty_row(from_y) && dirty_row(y)) [[likely]]
            return fill_between(surface.pixels + x, from_y, y, surface.stride);
        const auto [top, bottom] = ordered(from_y, y);
        if (off_the_surface(x, top, x, bottom))
            return;
    }
    draw_clipped_line(from_x, from_y, x, y);
}

} // namespace platform::drawing

// set_pen_colour and move_pen_to only write what the thread keeps; line_to also lets waiting
// readers in after its line, so that a reader never waits for more than one line.
[[gnu::always_inline]] inline colour_value set_pen_colour(colour_value colour) {
    using namespace platform::drawing;
    if (!surface_kept()) [[unlikely]]
        return set_pen_colour_slowly(colour);
    return exchange_pen_colour(colour);
}

[[gnu::always_inline]] inline void move_pen_to(std::int32_t x, std::int32_t y) {
    using namespace platform::drawing;
    if (!surface_kept()) [[unlikely]]
        return move_pen_slowly(x, y);
    surface.pen_x = x;
    surface.pen_y = y;
}

[[gnu::always_inline]] inline void line_to(std::int32_t x, std::int32_t y) {
    using namespace platform::drawing;
    if (!surface_kept()) [[unlikely]]
        return draw_line_slowly(x, y);
    draw_line(x, y);
    if (readers_waiting.load(std::memory_order_relaxed) != 0) [[unlikely]]
        let_readers_in();
}
