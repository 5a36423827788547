// The fold sequence generator: worked sequences, the turn rule of every order, the step operations
// and the use of turn_table's halves.
#include "engine/fold_sequence.h"

#include "app/program_state.h"
#include "tests/harness/build_parameters.h"
#include "tests/harness/expected_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace harness;

constexpr std::uint8_t untouched = 0xAA; // no direction code, so any write over it shows

std::int32_t sequence_length(std::int32_t order) {
    return std::int32_t{1} << order;
}

// The codes that a build of the order leaves in turn_table, from its element 1.
std::span<const std::uint8_t> codes_built(std::int32_t order) {
    return {turn_table + 1, static_cast<std::size_t>(sequence_length(order))};
}

void build(std::int32_t order, bool alternating, std::uint8_t first_code) {
    set_build_parameters(order, alternating, first_code);
    build_fold_sequence();
}

// Elements first to last of turn_table as "c c c".
std::string elements_as_text(std::int32_t first, std::int32_t last) {
    std::string text;
    for (std::int32_t i = first; i <= last; ++i) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(turn_table[i]);
    }
    return text;
}

class FoldSequence : public testing::Test {
protected:
    void SetUp() override { std::memset(turn_table, untouched, sizeof turn_table); }
};

struct WorkedSequence {
    std::int32_t order;
    bool alternating;
    std::uint8_t first_code;
    const char* codes;
};

TEST_F(FoldSequence, BuildsTheWorkedSequences) {
    const WorkedSequence cases[] = {
        {1, false, 1, "1 2"},
        {2, false, 1, "1 2 3 2"},
        {3, false, 1, "1 2 3 2 3 4 3 2"},
        {4, false, 1, "1 2 3 2 3 4 3 2 3 4 1 4 3 4 3 2"},
        {1, true, 1, "1 4"},
        {2, true, 1, "1 4 1 2"},
        {3, true, 1, "1 4 1 2 1 4 3 4"},
        {4, true, 1, "1 4 1 2 1 4 3 4 1 4 1 2 3 2 1 2"},
        {1, false, 4, "4 1"},
        {2, false, 3, "3 4 1 4"},
        {2, true, 2, "2 1 2 3"},
        {2, false, 2, "2 3 4 3"},
        {3, true, 4, "4 3 4 1 4 3 2 3"},
    };
    for (const WorkedSequence& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "order " << c.order << (c.alternating ? " alternating" : " one way")
                     << ", first code " << int{c.first_code});
        build(c.order, c.alternating, c.first_code);
        EXPECT_EQ(elements_as_text(1, range_last), c.codes);
        EXPECT_EQ(range_first, sequence_length(c.order - 1) + 1);
        EXPECT_EQ(range_last, sequence_length(c.order));
    }
}

TEST_F(FoldSequence, EachBuildStartsAfreshWhateverTheBuildBeforeLeft) {
    // An odd number of alternating folds ends on the other turn, and each build ends with a
    // longer half than the next one starts with.
    struct Build {
        std::int32_t order;
        bool alternating;
    };
    for (const Build& next : {Build{5, true}, Build{6, true}, Build{3, false}, Build{7, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "order " << next.order << (next.alternating ? " alternating" : " one way"));
        build(next.order, next.alternating, 1);
        EXPECT_EQ(range_last, sequence_length(next.order));
        EXPECT_EQ(first_break_of_the_turn_rule(codes_built(next.order), 1, next.alternating), 0);
    }
}

// Order 23 is the largest: its last reversal uses the scratch area up to the table's last element.
// The address sanitizer build catches any write past the end of turn_table.
TEST_F(FoldSequence, Order23FillsTheLowerHalfAndLeavesEachFoldsReversalInTheScratchArea) {
    for (const bool alternating : {false, true}) {
        SCOPED_TRACE(alternating ? "alternating" : "one way");
        std::memset(turn_table, untouched, sizeof turn_table);
        build(largest_fold_count, alternating, 2);
        EXPECT_EQ(range_first, (1 << 22) + 1);
        EXPECT_EQ(range_last, 8'388'608);
        EXPECT_EQ(turn_table[0], untouched);
        const auto outside_codes =
            std::find_if(turn_table + 1, turn_table + 8'388'608 + 1,
                         [](std::uint8_t code) { return code < 1 || code > 4; });
        EXPECT_EQ(outside_codes - turn_table, 8'388'609) << "element holds no direction code";

        // Scratch element 1 is never used. Fold j leaves in scratch elements 2^(j-1) + 1 to 2^j
        // its new half before the turn, so turning them back gives the same codes.
        EXPECT_EQ(turn_table[scratch_offset + 1], untouched);
        std::int32_t first_mismatch = 0;
        for (std::int32_t i = 2; i <= scratch_offset && first_mismatch == 0; ++i) {
            const std::int32_t fold = std::bit_width(static_cast<std::uint32_t>(i - 1));
            if (turn_table[scratch_offset + i] !=
                turned(turn_table[i], -fold_turn(fold, alternating)))
                first_mismatch = i;
        }
        EXPECT_EQ(first_mismatch, 0) << "scratch element " << first_mismatch;
    }
}

TEST_F(FoldSequence, ASmallerBuildLeavesTheRestOfTheLargerOneInPlace) {
    build(20, false, 1);
    const std::vector<std::uint8_t> beyond(turn_table + 131'073, turn_table + 1'048'576 + 1);
    build(17, true, 3);
    EXPECT_EQ(range_last, 131'072);
    EXPECT_EQ(range_first, 65'537);
    EXPECT_TRUE(std::equal(beyond.begin(), beyond.end(), turn_table + 131'073));
    EXPECT_EQ(turn_table[1'048'577], untouched);
    EXPECT_EQ(elements_as_text(1, 4), "3 2 3 4");
}

// Every order, both turn modes and all four first codes, against the closed turn rule.
class FoldSequenceRule : public FoldSequence,
                         public testing::WithParamInterface<std::tuple<bool, std::uint8_t>> {};

TEST_P(FoldSequenceRule, EveryOrderFollowsTheTurnRuleAndExtendsTheOrderBefore) {
    const auto [alternating, first_code] = GetParam();
    std::vector<std::uint8_t> previous;
    for (std::int32_t order = 1; order <= largest_fold_count; ++order) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        build(order, alternating, first_code);
        const std::int32_t length = sequence_length(order);
        ASSERT_EQ(range_last, length);
        ASSERT_EQ(range_first, length / 2 + 1);

        // Each code is the one before it turned a quarter turn by the rule, so neighbours differ by
        // exactly one cyclic step.
        const std::int64_t first_break =
            first_break_of_the_turn_rule(codes_built(order), first_code, alternating);
        ASSERT_EQ(first_break, 0) << "element " << first_break << " breaks the turn rule";

        ASSERT_TRUE(std::equal(previous.begin(), previous.end(), turn_table + 1))
            << "the first half differs from the sequence of order " << order - 1;
        previous.assign(turn_table + 1, turn_table + length + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(BothModesAllFirstCodes, FoldSequenceRule,
                         testing::Combine(testing::Bool(),
                                          testing::Values(std::uint8_t{1}, std::uint8_t{2},
                                                          std::uint8_t{3}, std::uint8_t{4})),
                         [](const testing::TestParamInfo<FoldSequenceRule::ParamType>& info) {
                             return std::string(std::get<0>(info.param) ? "alternating"
                                                                        : "one_way") +
                                    "_first_code_" + std::to_string(std::get<1>(info.param));
                         });

// The step operations on their own. The stretch lengths cross the block and word lengths of the
// passes, with the tails that follow them.
class FoldSteps : public FoldSequence, public testing::WithParamInterface<std::int32_t> {
protected:
    static constexpr std::int32_t first = 1'001;
    std::int32_t last() const { return first + GetParam() - 1; }

    // Fills the stretch and its surroundings with direction codes that do not repeat in a short
    // cycle, so a misplaced element shows.
    void fill_codes() {
        for (std::int32_t i = first - 8; i <= last() + GetParam() + 8; ++i)
            turn_table[i] = static_cast<std::uint8_t>((i * 7 + i / 5) % 4 + 1);
        range_first = first;
        range_last = last();
    }
    std::vector<std::uint8_t> elements(std::int32_t from, std::int32_t to) const {
        return {turn_table + from, turn_table + to + 1};
    }
};

TEST_P(FoldSteps, CopyRangeAfterRepeatsTheStretchRightBehindIt) {
    fill_codes();
    const std::vector<std::uint8_t> before = elements(first - 8, last() + GetParam() + 8);
    copy_range_after();
    const std::vector<std::uint8_t> after = elements(first - 8, last() + GetParam() + 8);
    const std::size_t length = static_cast<std::size_t>(GetParam());
    for (std::size_t k = 0; k < after.size(); ++k) {
        const bool copied = k >= 8 + length && k < 8 + 2 * length;
        EXPECT_EQ(after[k], copied ? before[k - length] : before[k]) << "offset " << k;
    }
    EXPECT_EQ(range_first, first);
    EXPECT_EQ(range_last, last());
}

TEST_P(FoldSteps, ReverseRangeReversesInPlaceThroughTheScratchArea) {
    fill_codes();
    const std::vector<std::uint8_t> before = elements(first - 8, last() + 8);
    reverse_range();
    std::vector<std::uint8_t> expected = before;
    std::reverse(expected.begin() + 8, expected.end() - 8);
    EXPECT_EQ(elements(first - 8, last() + 8), expected);
    std::vector<std::uint8_t> expected_scratch(expected.begin() + 8, expected.end() - 8);
    EXPECT_EQ(elements(scratch_offset + first, scratch_offset + last()), expected_scratch);
    EXPECT_EQ(turn_table[scratch_offset + first - 1], untouched);
    EXPECT_EQ(turn_table[scratch_offset + last() + 1], untouched);
}

TEST_P(FoldSteps, RotateRangeTurnsEveryCodeAndWrapsAround) {
    for (const int sign : {1, -1}) {
        SCOPED_TRACE(testing::Message() << "sign " << sign);
        fill_codes();
        const std::vector<std::uint8_t> before = elements(first - 8, last() + 8);
        rotate_range(static_cast<std::int16_t>(sign));
        const std::vector<std::uint8_t> after = elements(first - 8, last() + 8);
        for (std::size_t k = 0; k < after.size(); ++k) {
            const bool inside = k >= 8 && k < after.size() - 8;
            EXPECT_EQ(after[k], inside ? turned(before[k], sign) : before[k]) << "offset " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(StretchLengths, FoldSteps,
                         testing::Values(1, 2, 7, 8, 9, 63, 64, 65, 197, 4'096));

TEST_F(FoldSequence, AnEmptyStretchChangesNothing) {
    for (std::int32_t i = 1; i <= 64; ++i)
        turn_table[i] = static_cast<std::uint8_t>(i % 4 + 1);
    const std::vector<std::uint8_t> table_before(turn_table, turn_table + turn_table_length + 1);
    for (const std::int32_t last : {9, 10}) {
        SCOPED_TRACE(testing::Message() << "stretch 11 to " << last);
        range_first = 11;
        range_last = last;
        copy_range_after();
        reverse_range();
        rotate_range(1);
        rotate_range(-1);
        EXPECT_TRUE(std::equal(table_before.begin(), table_before.end(), turn_table));
    }
}

TEST_F(FoldSequence, RotateRangeWrapsBothTurns) {
    struct Case {
        std::int16_t sign;
        const char* codes;
    };
    // A sign of 0 never comes from a build, but counts as a left turn.
    for (const Case& c : {Case{1, "2 3 4 1"}, Case{-1, "4 1 2 3"}, Case{0, "2 3 4 1"}}) {
        SCOPED_TRACE(testing::Message() << "sign " << c.sign);
        for (std::uint8_t code = 1; code <= 4; ++code)
            turn_table[10 + code] = code;
        range_first = 11;
        range_last = 14;
        rotate_range(c.sign);
        EXPECT_EQ(elements_as_text(11, 14), c.codes);
        EXPECT_EQ(turn_table[10], untouched);
        EXPECT_EQ(turn_table[15], untouched);
    }
}

} // namespace
