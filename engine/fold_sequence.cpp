// The fold sequence generator: the direction codes of the dragon of order fold_count.
//
// Fold a strip of paper in half N times and open every fold to a right angle: the strip becomes a
// polyline of 2^N edges, the dragon of order N. We build it the way the paper is folded, starting
// from a single edge. Each fold doubles the strip: the part built so far stays as it is, and the
// part folded over it comes back in reverse order, walked from the far end, with every edge turned
// a quarter turn about the new fold. Walking the copy backwards mirrors each of its corners, left
// for right, and the quarter turn makes the corner at the fold itself. In one-way mode every fold
// turns the new half left (+1); in alternating mode the folds take turns, right first.
//
// A fold of a sequence of n codes works on elements n + 1 to 2n of turn_table in three steps:
// copy elements 1 to n there, reverse them through the scratch area in the upper half of the
// table, and turn every code by the fold's sign.
#include "engine/fold_sequence.h"

#include "app/program_state.h"

#include <cassert>
#include <cstdint>
#include <cstring>

std::uint8_t turn_table[turn_table_length + 1];

void build_fold_sequence() {
    picture_sequence_replaced = 1;
    turn_table[1] =
        static_cast<std::uint8_t>(alternating_turns ? first_dir_alternating : first_dir_one_way);
    turn_sign = 1;
    half_length = 1;
    for (std::int32_t fold = 1; fold <= fold_count; ++fold) {
        const std::int32_t n = half_length;
        range_first = 1;
        range_last = n;
        copy_range_after();
        range_first = n + 1;
        range_last = 2 * n;
        if (alternating_turns)
            turn_sign = static_cast<std::int16_t>(-turn_sign);
        reverse_range();
        rotate_range(turn_sign);
        half_length = 2 * n;
    }
}

void copy_range_after() {
    const std::int32_t first = range_first;
    const std::int32_t last = range_last;
    if (last < first)
        return;
    const std::int32_t length = last - first + 1;
    assert(first >= 1 && last + length <= turn_table_length && "the copy must fit in turn_table");
    // The copy lands directly after its source, so the two never overlap and copying in one block
    // is the same as copying element by element in ascending order.
    std::memcpy(turn_table + last + 1, turn_table + first, static_cast<std::size_t>(length));
}

// The passes below run over blocks of a fixed length, which the compiler turns into vector code,
// and finish element by element.
constexpr std::int32_t block_length = 64;

// reversed[k] := codes[-k] for k = 0 to length - 1; the two stretches must not overlap. Eight
// codes at a time are one word read from the far end with its bytes swapped.
static void copy_reversed(std::uint8_t* __restrict reversed, const std::uint8_t* __restrict codes,
                          std::int32_t length) {
    std::int32_t k = 0;
    for (; k + 8 <= length; k += 8) {
        std::uint64_t word;
        std::memcpy(&word, codes - k - 7, sizeof word);
        word = __builtin_bswap64(word);
        std::memcpy(reversed + k, &word, sizeof word);
    }
    for (; k < length; ++k)
        reversed[k] = codes[-k];
}

static std::uint8_t turned_left(std::uint8_t code) {
    return code == 4 ? 1 : static_cast<std::uint8_t>(code + 1);
}

static std::uint8_t turned_right(std::uint8_t code) {
    return code == 1 ? 4 : static_cast<std::uint8_t>(code - 1);
}

template <std::uint8_t (*turned)(std::uint8_t)>
static void turn_codes(std::uint8_t* codes, std::int32_t length) {
    std::int32_t k = 0;
    for (; k + block_length <= length; k += block_length)
        for (std::int32_t j = 0; j < block_length; ++j)
            codes[k + j] = turned(codes[k + j]);
    for (; k < length; ++k)
        codes[k] = turned(codes[k]);
}

void reverse_range() {
    const std::int32_t first = range_first;
    const std::int32_t last = range_last;
    if (last < first)
        return;
    assert(first >= 1 && last <= scratch_offset && "the stretch must have scratch room");
    // With last <= scratch_offset, the stretch and its scratch copy never overlap.
    std::uint8_t* const scratch = turn_table + scratch_offset + first;
    const std::int32_t length = last - first + 1;
    copy_reversed(scratch, turn_table + last, length);
    std::memcpy(turn_table + first, scratch, static_cast<std::size_t>(length));
}

void rotate_range(std::int16_t sign) {
    const std::int32_t first = range_first;
    const std::int32_t last = range_last;
    if (last < first)
        return;
    assert(first >= 1 && last <= turn_table_length && "the stretch must lie in turn_table");
    const std::int32_t length = last - first + 1;
    if (sign >= 0)
        turn_codes<turned_left>(turn_table + first, length);
    else
        turn_codes<turned_right>(turn_table + first, length);
}
