// The zoom of the drawing window: how many pixels of the screen show how many of the surface,
// the steps that a user goes through, and the zoom that shows the whole surface. No Qt here.
#pragma once

#include <cstdint>

namespace platform {

// So many pixels of the screen for so many of the surface, along each axis, in lowest terms.
// Below one to one a screen pixel is the mean of the surface pixels it covers, and any fraction
// will do; above it each surface pixel is a square of whole screen pixels, so the surface's part
// is always 1.
struct Zoom {
    std::int32_t screen = 1;
    std::int32_t surface = 1;

    bool operator==(const Zoom&) const = default;
    bool magnifies() const { return screen > surface; }
    bool reduces() const { return screen < surface; }
};

constexpr Zoom one_to_one{1, 1};

// The next step up or down from the zoom, which need not be a step itself (a fitted zoom); past
// the largest step and the smallest the zoom stays as it is.
Zoom larger_zoom(Zoom zoom);
Zoom smaller_zoom(Zoom zoom);

// The largest zoom at which a surface of the size fits a room of the size, both in the screen's
// pixels: a surface larger than the room by the exact fraction of its tighter side, a smaller one
// by the most whole pixels a surface pixel that fit, up to the largest step.
Zoom zoom_to_fit(std::int32_t width, std::int32_t height, std::int32_t room_width,
                 std::int32_t room_height);

// A length of the surface in the screen's pixels at the zoom, rounded down; at least one pixel of
// a length that has any.
std::int32_t shown_length(Zoom zoom, std::int32_t surface_length);

} // namespace platform
