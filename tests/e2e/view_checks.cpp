// The checks of the zoomed views: where the scaled picture ends in the shot, and the means and
// squares against the picture.
#include "tests/e2e/view_checks.h"

#include "tests/harness/area_mean.h"

#include <cstdint>
#include <optional>

namespace harness {

namespace {

std::string size_text(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// How many pixels of the background follow each other from the start of a column or a row.
int background_run(const Picture& shot, int from_x, int from_y, int step_x, int step_y,
                   rgb_colour background) {
    int run = 0;
    for (int x = from_x, y = from_y;
         x < shot.width && y < shot.height && shot.at(x, y) == background; x += step_x, y += step_y)
        ++run;
    return run;
}

struct Extent {
    int width;
    int height;
};

// The shown picture ends where a column (or, for a picture as wide as the window, a row) of the
// background begins that runs for at least half the shot: inside the picture no column runs so,
// and the background's own run is the window's other side.
std::optional<Extent> shown_extent(const Picture& shot) {
    const rgb_colour background = shot.at(shot.width - 1, shot.height - 1);
    for (int x = 0; x < shot.width; ++x) {
        const int run = background_run(shot, x, 0, 0, 1, background);
        if (run >= shot.height / 2)
            return Extent{x, run};
    }
    for (int y = 0; y < shot.height; ++y) {
        const int run = background_run(shot, 0, y, 1, 0, background);
        if (run >= shot.width / 2)
            return Extent{run, y};
    }
    return std::nullopt;
}

// The aspect as the zoom that fits keeps it: the other side is the tighter one's share of it,
// rounded down.
bool keeps_the_aspect(Extent shown, const Picture& picture) {
    const std::int64_t across = std::int64_t{picture.width} * shown.height / picture.height;
    const std::int64_t down = std::int64_t{picture.height} * shown.width / picture.width;
    return across == shown.width || down == shown.height;
}

} // namespace

ViewVerdict check_scaled_view(const Picture& shot, const Picture& picture) {
    const std::optional<Extent> shown = shown_extent(shot);
    if (!shown || shown->width == 0 || shown->height == 0)
        return {false, "FAIL: no end of the picture in the view"};
    const std::string size = size_text(shown->width, shown->height);
    if (!keeps_the_aspect(*shown, picture))
        return {false, "FAIL: the view shows the " + size_text(picture.width, picture.height) +
                           " picture at " + size + ", out of its aspect"};
    const auto source_at = [&](std::int32_t x, std::int32_t y) {
        return 0xff000000u | picture.at(x, y);
    };
    std::int64_t differing = 0;
    std::string first;
    for (int y = 0; y < shown->height; ++y) {
        for (int x = 0; x < shown->width; ++x) {
            const rgb_colour mean = area_mean_pixel(source_at, picture.width, picture.height,
                                                    shown->width, shown->height, x, y) &
                                    0xffffffu;
            if (shot.at(x, y) != mean && differing++ == 0)
                first = " (the first at " + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    if (differing != 0)
        return {false, "FAIL: the view shows the picture at " + size + ", and " +
                           std::to_string(differing) + " of its pixels are not the means" + first};
    return {true, "OK: the view shows the whole " + size_text(picture.width, picture.height) +
                      " picture at " + size + ", each pixel the mean of those it covers"};
}

ViewVerdict check_squares_view(const Picture& shot, const Picture& picture, int side, Point pixel,
                               Point at) {
    std::int64_t fewest = -1;
    for (int phase_y = 0; phase_y < side; ++phase_y) {
        for (int phase_x = 0; phase_x < side; ++phase_x) {
            // The shot's pixel where the square of picture pixel 0, 0 would begin.
            const std::int64_t origin_x = at.x - phase_x - pixel.x * side;
            const std::int64_t origin_y = at.y - phase_y - pixel.y * side;
            std::int64_t differing = 0;
            for (int y = 0; y < shot.height; ++y) {
                for (int x = 0; x < shot.width; ++x) {
                    const std::int64_t from_x = x - origin_x;
                    const std::int64_t from_y = y - origin_y;
                    if (from_x < 0 || from_y < 0 || from_x >= std::int64_t{picture.width} * side ||
                        from_y >= std::int64_t{picture.height} * side)
                        continue;
                    differing += shot.at(x, y) != picture.at(static_cast<int>(from_x / side),
                                                             static_cast<int>(from_y / side));
                }
            }
            if (fewest < 0 || differing < fewest)
                fewest = differing;
        }
    }
    if (fewest != 0)
        return {false, "FAIL: the view is not the picture in squares of " + std::to_string(side) +
                           " with its pixel " + std::to_string(pixel.x) + ", " +
                           std::to_string(pixel.y) + " under " + std::to_string(at.x) + ", " +
                           std::to_string(at.y) + ": at best " + std::to_string(fewest) +
                           " pixels differ"};
    return {true, "OK: all " + size_text(shot.width, shot.height) +
                      " pixels of the view show the picture in squares of " + std::to_string(side) +
                      ", its pixel " + std::to_string(pixel.x) + ", " + std::to_string(pixel.y) +
                      " under the pointer"};
}

} // namespace harness
