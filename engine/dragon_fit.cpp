// The dragon fitted on a surface: the largest edge length that its box allows and the first corner
// that centres it.
#include "engine/dragon_fit.h"

#include "app/program_state.h"

namespace {

// Halving rounded down, below zero too: -3 gives -2, where C++'s division gives -1.
std::int64_t half_rounded_down(std::int64_t value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

bool fits(std::int64_t span, std::int64_t length, std::int32_t side) {
    return span * length <= std::int64_t{side} - 1;
}

std::int32_t centred_start(std::int64_t min, std::int64_t max, std::int64_t length,
                           std::int32_t side) {
    return static_cast<std::int32_t>(
        half_rounded_down(std::int64_t{side} - 1 - (max - min) * length) - min * length);
}

} // namespace

DragonFit fit_dragon(const PolylineBox& box, std::int32_t width, std::int32_t height,
                     std::int32_t given_edge_length) {
    const std::int64_t span_x = box.max_x - box.min_x, span_y = box.max_y - box.min_y;
    // 1. The edge length: the given one, or the largest that fits, or 1.
    std::int32_t length = given_edge_length;
    if (length == 0) {
        length = smallest_edge_length;
        for (std::int32_t candidate = largest_edge_length; candidate > smallest_edge_length;
             --candidate) {
            if (fits(span_x, candidate, width) && fits(span_y, candidate, height)) {
                length = candidate;
                break;
            }
        }
    }
    // 2. The first corner, with the box in the middle.
    return DragonFit{length, centred_start(box.min_x, box.max_x, length, width),
                     centred_start(box.min_y, box.max_y, length, height),
                     fits(span_x, length, width) && fits(span_y, length, height)};
}
