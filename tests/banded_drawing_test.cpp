// The picture made without a window, drawn in bands on every core from the turn rule's blocks:
// pixel for pixel the picture that the renderer draws on one core from the turn table, and the
// same edges told for a picture file, for every preset, both turn modes, the gradient and a
// single colour, the shortest and the longest edge, and first corners off the surface.
#include "app/program_state.h"
#include "app/start_up.h"
#include "engine/fold_sequence.h"
#include "engine/renderer.h"
#include "engine/turn_rule.h"
#include "platform/window_services.h"
#include "tests/harness/drawing.h"
#include "tests/harness/surface.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace harness;

struct Banded {
    int preset;
    bool alternating;
    bool multicolour;
    std::int32_t edge_length;
    std::optional<Point> start; // the preset's start point when left out
    bool told_too;              // the edges told for a file compared as well
};

std::string name_of(const Banded& banded) {
    std::string name = "preset " + std::to_string(banded.preset) +
                       (banded.alternating ? ", alternating" : ", one way") +
                       (banded.multicolour ? ", gradient" : ", one colour") + ", edge " +
                       std::to_string(banded.edge_length);
    if (banded.start)
        name += ", from (" + std::to_string(banded.start->x) + ", " +
                std::to_string(banded.start->y) + ")";
    return name;
}

// The preset's surface, fold count and first codes, with the choices of the drawing.
void choose(const Banded& banded) {
    video_choice = banded.preset;
    apply_display_preset();
    set_state_defaults();
    give_surface(screen_width, screen_height);
    alternating_turns = banded.alternating ? 1 : 0;
    multicolour = banded.multicolour ? 1 : 0;
    colour_choice = banded.preset % 4 + 1;
    edge_length = banded.edge_length;
    if (banded.start) {
        (banded.alternating ? start_x_alternating : start_x_one_way) =
            static_cast<std::int32_t>(banded.start->x);
        (banded.alternating ? start_y_alternating : start_y_one_way) =
            static_cast<std::int32_t>(banded.start->y);
    }
}

// Every edge that describe_picture tells, as (from, to, colour).
class RecordedEdges final : public PictureSink {
public:
    using Edge = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, colour_value>;
    std::vector<Edge> recorded;
    std::vector<std::size_t> batches;

    void begin(std::int32_t, std::int32_t, colour_value) override {}
    void edges(std::span<const PictureEdge> told) override {
        batches.push_back(told.size());
        for (const PictureEdge& edge : told)
            recorded.emplace_back(edge.from_x, edge.from_y, edge.to_x, edge.to_y, edge.colour);
    }
};

RecordedEdges told_edges() {
    RecordedEdges recorded;
    EXPECT_TRUE(describe_picture(recorded));
    return recorded;
}

// The renderer's picture on one core, from the table that the generator builds, each drawing run
// as the idle loop runs it, so that the drawing window leaves the renderer's notes alone meanwhile.
void draw_on_one_core() {
    build_fold_sequence();
    draw_request.store(1, std::memory_order_release);
    run_renderer([] { draw_dragon_picture(); });
    draw_request.store(0, std::memory_order_release);
}

void draw_in_bands() {
    prepare_turn_rule();
    run_renderer(draw_rule_picture);
}

std::vector<Banded> drawings() {
    std::vector<Banded> all;
    for (int preset = 1; preset <= preset_count; ++preset) {
        for (const bool alternating : {false, true}) {
            for (const bool multicolour : {false, true}) {
                all.push_back({preset, alternating, multicolour, 1, std::nullopt, preset <= 2});
                // The longest edges from a corner off the surface, left of it and below, so
                // that the dragon comes onto it from outside.
                all.push_back({preset, alternating, multicolour, largest_edge_length,
                               Point{-3000, preset_count * 1000 + 2000}, false});
            }
        }
    }
    all.push_back({1, false, true, 1, Point{-40, 300}, true});
    all.push_back({2, true, false, 25, Point{70000, -40000}, true});
    return all;
}

class BandedDrawing : public ProgramFrameTest {};

TEST_F(BandedDrawing, DrawsThePixelsThatOneCoreDraws) {
    for (const Banded& banded : drawings()) {
        SCOPED_TRACE(name_of(banded));
        choose(banded);
        draw_on_one_core();
        const QImage one_core = surface_copy();
        const std::optional<RecordedEdges> table_edges =
            banded.told_too ? std::optional(told_edges()) : std::nullopt;
        draw_in_bands();
        EXPECT_EQ(picture_difference(surface_copy(), one_core), "");
        EXPECT_EQ(picture_edge_count, range_last);
        if (table_edges) {
            const RecordedEdges rule_edges = told_edges();
            EXPECT_EQ(rule_edges.batches, table_edges->batches);
            EXPECT_TRUE(rule_edges.recorded == table_edges->recorded);
        }
    }
}

} // namespace
