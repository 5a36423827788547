// The zoom's steps, from a sixteenth to sixteen times, and the zoom that fits a room.
#include "platform/surface/surface_zoom.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace platform {

namespace {

// About a third or a half more from one step to the next; above one to one only whole pixels.
constexpr Zoom steps[] = {{1, 16}, {1, 12}, {1, 8}, {1, 6}, {1, 4}, {1, 3}, {1, 2},  {2, 3},
                          {1, 1},  {2, 1},  {3, 1}, {4, 1}, {6, 1}, {8, 1}, {12, 1}, {16, 1}};

constexpr Zoom largest_step = steps[std::size(steps) - 1];

// Whether a is less than b, without rounding.
bool less(Zoom a, Zoom b) {
    return std::int64_t{a.screen} * b.surface < std::int64_t{b.screen} * a.surface;
}

Zoom in_lowest_terms(std::int64_t screen, std::int64_t surface) {
    const std::int64_t common = std::gcd(screen, surface);
    return Zoom{static_cast<std::int32_t>(screen / common),
                static_cast<std::int32_t>(surface / common)};
}

} // namespace

Zoom larger_zoom(Zoom zoom) {
    const Zoom* next = std::upper_bound(std::begin(steps), std::end(steps), zoom, less);
    return next == std::end(steps) ? zoom : *next;
}

Zoom smaller_zoom(Zoom zoom) {
    const Zoom* next = std::lower_bound(std::begin(steps), std::end(steps), zoom, less);
    return next == std::begin(steps) ? zoom : *(next - 1);
}

Zoom zoom_to_fit(std::int32_t width, std::int32_t height, std::int32_t room_width,
                 std::int32_t room_height) {
    room_width = std::max(room_width, 1);
    room_height = std::max(room_height, 1);
    // The side that the room holds the fewest times sets the zoom.
    const bool across = std::int64_t{room_width} * height <= std::int64_t{room_height} * width;
    const std::int32_t room = across ? room_width : room_height;
    const std::int32_t side = across ? width : height;
    if (room < side)
        return in_lowest_terms(room, side);
    return Zoom{std::min(room / side, largest_step.screen), 1};
}

std::int32_t shown_length(Zoom zoom, std::int32_t surface_length) {
    if (surface_length <= 0)
        return 0;
    const std::int64_t shown = std::int64_t{surface_length} * zoom.screen / zoom.surface;
    return static_cast<std::int32_t>(std::max<std::int64_t>(shown, 1));
}

} // namespace platform
