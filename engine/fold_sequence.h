// The fold sequence generator: the direction codes of the dragon of order fold_count.
#pragma once

#include <cstdint>

// Rewrites elements 1 to 2^fold_count of turn_table; leaves range_first at 2^(fold_count-1) + 1
// and range_last at 2^fold_count. Raises picture_sequence_replaced until the picture is drawn.
void build_fold_sequence();

// The steps of a fold, on elements range_first to range_last of turn_table.
void copy_range_after();
void reverse_range();
void rotate_range(std::int16_t sign);

// Working values of the build in progress.
inline std::int32_t half_length;
inline std::int16_t turn_sign;
