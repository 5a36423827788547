// The display presets: for each answer to the video memory question, the drawing surface, the
// default number of folds and where a dragon starts on it. The one table of them: the video
// memory dialog, the drawing window's title and the command line read their sizes from here.
#pragma once

#include "platform/fixed_text.h"

#include <cstdint>

struct DisplayPreset {
    text_view memory; // the size button of the video memory question that gives the preset
    std::int32_t width, height;
    std::int32_t fold_count;
    std::int16_t first_dir_one_way, first_dir_alternating;
    std::int32_t start_x_one_way, start_y_one_way;
    std::int32_t start_x_alternating, start_y_alternating;
};

constexpr int display_preset_count = 5;

// clang-format off
inline constexpr DisplayPreset display_presets[display_preset_count + 1] = { // 1-based by video_choice
    {},
    // answer, width, height, folds, first codes (one way, alternating), start points
    {u"512 Kb", 640,  480,  17, 4, 3, 350, 350, 60, 60},
    {u"1 Mb",   1152, 864,  19, 1, 3, 360, 175, 60, 60},
    {u"2 Mb",   1600, 1200, 20, 1, 3, 350, 350, 10, 30},
    {u"4 Mb",   2260, 1750, 21, 4, 3, 750, 350, 10, 10},
    {u"8 Mb",   3200, 2400, 22, 4, 1, 750, 350, 10, 10},
};
// clang-format on

// The answer that the video memory question opens on, and that start-up takes before it asks.
constexpr std::int32_t opening_video_choice = 3;

// The preset's surface as the program names it: its width, "на" and its height.
template <int Length>
constexpr FixedText<Length> surface_size_text(const DisplayPreset& preset) {
    FixedText<Length> text;
    text.assign({without_leading_blanks(right_aligned<10>(preset.width)), u" на ",
                 without_leading_blanks(right_aligned<10>(preset.height))});
    return text;
}
