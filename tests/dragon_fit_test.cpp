// The fit of the whole dragon on a surface: the longest edge with which its box fits, to the
// pixel, an edge that is given kept, and the box in the middle.
#include "engine/dragon_fit.h"

#include "app/program_state.h"
#include "tests/harness/expected_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace {

using namespace harness;

struct Fitted {
    const char* what;
    Dragon dragon; // its box, from the model, with the first corner at (0, 0)
    std::int32_t edge_length;
};

PolylineBox box_of(const Dragon& dragon) {
    Dragon at_origin = dragon;
    at_origin.start = Point{0, 0};
    const Bounds bounds = curve_bounds(at_origin);
    return {bounds.top_left.x, bounds.bottom_right.x, bounds.top_left.y, bounds.bottom_right.y};
}

const Fitted fitted_dragons[] = {
    {"order 5 one way, edge 7", {.video_choice = 1, .fold_count = 5}, 7},
    {"order 12 alternating, edge 3",
     {.video_choice = 2, .fold_count = 12, .alternating_turns = true},
     3},
    {"order 9, the longest edge", {.video_choice = 4, .fold_count = 9}, largest_edge_length},
    {"order 16 alternating, edge 2",
     {.video_choice = 5, .fold_count = 16, .alternating_turns = true},
     2},
    {"order 11, edge 1", {.video_choice = 3, .fold_count = 11}, 1},
};

// A side of span * L + 1 pixels holds the box with edges of L, from its first pixel to its last;
// one pixel less holds it only with a shorter edge, and with none where L is 1.
TEST(DragonFit, TakesTheLongestEdgeThatFitsToThePixel) {
    for (const Fitted& each : fitted_dragons) {
        SCOPED_TRACE(each.what);
        const PolylineBox box = box_of(each.dragon);
        const std::int64_t length = each.edge_length;
        const auto width = static_cast<std::int32_t>((box.max_x - box.min_x) * length + 1);
        const auto height = static_cast<std::int32_t>((box.max_y - box.min_y) * length + 1);

        const DragonFit exact = fit_dragon(box, width, height, 0);
        EXPECT_EQ(exact.edge_length, each.edge_length);
        EXPECT_TRUE(exact.whole);
        EXPECT_EQ(exact.start_x + box.min_x * length, 0);
        EXPECT_EQ(exact.start_x + box.max_x * length, width - 1);
        EXPECT_EQ(exact.start_y + box.min_y * length, 0);
        EXPECT_EQ(exact.start_y + box.max_y * length, height - 1);

        const std::int32_t shorter = std::max(each.edge_length - 1, smallest_edge_length);
        const bool shorter_fits = each.edge_length > smallest_edge_length;
        for (const auto& [narrower, lower] : {std::pair{1, 0}, std::pair{0, 1}}) {
            SCOPED_TRACE(narrower ? "one pixel narrower" : "one pixel lower");
            const DragonFit less = fit_dragon(box, width - narrower, height - lower, 0);
            EXPECT_EQ(less.edge_length, shorter);
            EXPECT_EQ(less.whole, shorter_fits);
        }
    }
}

TEST(DragonFit, KeepsTheLongestEdgeOnALargerSurfaceAndAnEdgeThatIsGiven) {
    const PolylineBox box = box_of(Dragon{.video_choice = 1, .fold_count = 7});
    EXPECT_EQ(fit_dragon(box, 16384, 16384, 0).edge_length, largest_edge_length);
    const DragonFit given = fit_dragon(box, 16384, 16384, 4);
    EXPECT_EQ(given.edge_length, 4);
    EXPECT_TRUE(given.whole);
    const DragonFit too_long = fit_dragon(box, 16, 16, 25);
    EXPECT_EQ(too_long.edge_length, 25);
    EXPECT_FALSE(too_long.whole);
}

// The room left over is shared, the odd pixel to the right and below, and a box larger than the
// surface is centred the same way, its halving rounded down.
TEST(DragonFit, PutsTheBoxInTheMiddle) {
    const PolylineBox box = box_of(Dragon{.video_choice = 1, .fold_count = 8});
    const struct {
        std::int32_t width, height, edge_length;
    } surfaces[] = {{500, 301, 0}, {16, 17, 25}, {1000, 1000, 3}};
    for (const auto& surface : surfaces) {
        SCOPED_TRACE(std::to_string(surface.width) + " x " + std::to_string(surface.height));
        const DragonFit fit = fit_dragon(box, surface.width, surface.height, surface.edge_length);
        const std::int64_t length = fit.edge_length;
        const std::int64_t left = fit.start_x + box.min_x * length;
        const std::int64_t right = surface.width - 1 - (fit.start_x + box.max_x * length);
        const std::int64_t top = fit.start_y + box.min_y * length;
        const std::int64_t bottom = surface.height - 1 - (fit.start_y + box.max_y * length);
        EXPECT_TRUE(right - left == 0 || right - left == 1) << left << " and " << right;
        EXPECT_TRUE(bottom - top == 0 || bottom - top == 1) << top << " and " << bottom;
    }
}

} // namespace
