// What the drawing window shows of a saved picture at a zoom, checked on a screenshot of it, for
// dragon_picture_check: below one to one the picture scaled by area, above it in squares of whole
// screen pixels. Over the tests' own model alone (area_mean.h, expected_picture.h).
#pragma once

#include "tests/harness/expected_picture.h"

#include <string>

namespace harness {

struct ViewVerdict {
    bool holds = false;
    std::string said; // one line, for the run's log
};

// The shot begins at the top left corner of the shown picture, which the window's background
// follows to the right or below: the picture, whole, scaled by area to the size it takes, its
// aspect kept as the tighter side gives it. The window's background is the colour of the shot's
// bottom right pixel.
ViewVerdict check_scaled_view(const Picture& shot, const Picture& picture);

// Every pixel of the picture a square of side by side pixels of the shot, the square of the
// picture's pixel `pixel` covering the shot's pixel `at`; the shot's pixels beyond the picture
// are not looked at.
ViewVerdict check_squares_view(const Picture& shot, const Picture& picture, int side, Point pixel,
                               Point at);

} // namespace harness
