// The turn rule's blocks: the codes of every order that the table holds as the generator builds
// them, the larger orders' codes and boxes as the tests' model works them out from the turns, and
// each block's corners as its codes walk them.
#include "engine/turn_rule.h"

#include "app/program_state.h"
#include "engine/fold_sequence.h"
#include "tests/harness/build_parameters.h"
#include "tests/harness/expected_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace harness;

// Every code of the rule's blocks, in order.
std::vector<std::uint8_t> rule_codes() {
    std::vector<std::uint8_t> codes(static_cast<std::size_t>(rule_edge_count()));
    for (std::int32_t block = 0; block < rule_block_count(); ++block)
        rule_block_codes(block,
                         codes.data() + std::size_t{1} * static_cast<std::size_t>(block) *
                                            static_cast<std::size_t>(edges_per_rule_block()));
    return codes;
}

// The number (from 1) of the first code that differs, or 0.
std::int64_t first_difference(const std::vector<std::uint8_t>& actual,
                              const std::vector<std::uint8_t>& expected) {
    if (actual.size() != expected.size())
        return -1;
    const auto differs = std::mismatch(actual.begin(), actual.end(), expected.begin());
    return differs.first == actual.end() ? 0 : differs.first - actual.begin() + 1;
}

std::string name_of(std::int32_t order, bool alternating, int first_code) {
    return "order " + std::to_string(order) + (alternating ? ", alternating" : ", one way") +
           ", first code " + std::to_string(first_code);
}

TEST(TurnRule, GivesTheCodesThatTheGeneratorBuildsForEveryOrderOfTheTable) {
    for (std::int32_t order = smallest_fold_count; order <= largest_fold_count; ++order) {
        for (const bool alternating : {false, true}) {
            for (std::int16_t first_code = 1; first_code <= 4; ++first_code) {
                // Every first code for the small orders and a few around the block's length;
                // one each way for the rest, the table's largest among them.
                if (first_code != 4 - order % 4 && order > 12)
                    continue;
                SCOPED_TRACE(name_of(order, alternating, first_code));
                set_build_parameters(order, alternating, first_code);
                build_fold_sequence();
                prepare_turn_rule();
                ASSERT_EQ(rule_edge_count(), range_last);
                const std::vector<std::uint8_t> built(turn_table + 1, turn_table + 1 + range_last);
                EXPECT_EQ(first_difference(rule_codes(), built), 0);
            }
        }
    }
}

// Above the table's orders, the model's codes from the turns between the edges; those take a
// while, so one order each way.
TEST(TurnRule, GivesTheModelsCodesAboveTheTable) {
    const struct {
        std::int32_t order;
        bool alternating;
        std::int16_t first_code;
    } cases[] = {{25, true, 1}, {largest_picture_fold_count, false, 4}};
    for (const auto& dragon : cases) {
        SCOPED_TRACE(name_of(dragon.order, dragon.alternating, dragon.first_code));
        set_build_parameters(dragon.order, dragon.alternating, dragon.first_code);
        prepare_turn_rule();
        EXPECT_EQ(first_difference(rule_codes(), direction_codes(dragon.first_code, dragon.order,
                                                                 dragon.alternating)),
                  0);
    }
}

// Each block's first corner is where the codes before it lead, and its box holds the corners of
// its edges and no more; the whole box is the model's.
TEST(TurnRule, TellsEachBlocksCornersAsItsCodesWalkThem) {
    for (const std::int32_t order : {3, rule_block_order, 19, 24}) {
        for (const bool alternating : {false, true}) {
            const Dragon dragon{.video_choice = 5,
                                .fold_count = order,
                                .alternating_turns = alternating,
                                .start = Point{0, 0}};
            SCOPED_TRACE(name_of(order, alternating, first_code(dragon)));
            set_build_parameters(order, alternating, static_cast<std::int16_t>(first_code(dragon)));
            prepare_turn_rule();
            const std::vector<std::uint8_t> codes = rule_codes();
            Point at{0, 0};
            std::size_t k = 0;
            for (std::int32_t block = 0; block < rule_block_count(); ++block) {
                const RuleBlock& told = rule_block(block);
                ASSERT_EQ(told.first_x, at.x) << "block " << block;
                ASSERT_EQ(told.first_y, at.y) << "block " << block;
                RuleBlock walked{told.first_x, told.first_y, told.first_x,
                                 told.first_x, told.first_y, told.first_y};
                for (std::int32_t j = 0; j < edges_per_rule_block(); ++j, ++k) {
                    at = walk_edge(at, codes[k], 1, 0, 0, [](int, int) {});
                    walked.min_x = std::min<std::int32_t>(walked.min_x, at.x);
                    walked.max_x = std::max<std::int32_t>(walked.max_x, at.x);
                    walked.min_y = std::min<std::int32_t>(walked.min_y, at.y);
                    walked.max_y = std::max<std::int32_t>(walked.max_y, at.y);
                }
                ASSERT_EQ(std::tie(told.min_x, told.max_x, told.min_y, told.max_y),
                          std::tie(walked.min_x, walked.max_x, walked.min_y, walked.max_y))
                    << "block " << block;
            }
            const Bounds model = curve_bounds(dragon);
            const PolylineBox box = rule_polyline_box();
            EXPECT_EQ(std::tie(box.min_x, box.max_x, box.min_y, box.max_y),
                      std::tie(model.top_left.x, model.bottom_right.x, model.top_left.y,
                               model.bottom_right.y));
        }
    }
}

// A picture's first corner may lie a billion pixels off: what keeps its pen within 32 bits is that
// every dragon's corners lie within 2^(N / 2 + 1) edges of its first one.
TEST(TurnRule, KeepsEveryDragonWithinItsReach) {
    for (std::int32_t order = smallest_fold_count; order <= largest_picture_fold_count; ++order) {
        for (const bool alternating : {false, true}) {
            SCOPED_TRACE(name_of(order, alternating, 1));
            set_build_parameters(order, alternating, 1);
            prepare_turn_rule();
            const PolylineBox box = rule_polyline_box();
            const std::int64_t reach = std::int64_t{1} << (order / 2 + 1);
            EXPECT_LE(std::max({-box.min_x, box.max_x, -box.min_y, box.max_y}), reach);
        }
    }
}

} // namespace
