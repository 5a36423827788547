// Ids of the program's dialog templates and bitmaps.
#pragma once

#include <cstdint>

constexpr std::int32_t parameters_template_id = 101;
constexpr std::int32_t info_template_id = 108;
constexpr std::int32_t video_memory_template_id = 123;
constexpr std::int32_t parameters_bitmap_id = 125;
