// Ids of the program's dialog templates, their controls and the bitmap they show, named once for
// the templates, the dialogs and the tests.
#pragma once

#include <cstdint>

constexpr std::int32_t parameters_template_id = 101;
constexpr std::int32_t info_template_id = 108;
constexpr std::int32_t video_memory_template_id = 123;
constexpr std::int32_t parameters_bitmap_id = 125;

// A control that the program never addresses.
constexpr std::int32_t unaddressed_control = -1;

// Template 101, the build parameters.
constexpr std::int32_t build_button = 1002;
constexpr std::int32_t cancel_button = 1026;
constexpr std::int32_t edge_count_label = 1001;
constexpr std::int32_t fold_count_caption = 1004;
constexpr std::int32_t edge_length_caption = 1006;
constexpr std::int32_t fold_count_label = 1016;
constexpr std::int32_t edge_length_label = 1015;
constexpr std::int32_t fold_count_bar = 1025;
constexpr std::int32_t edge_length_bar = 1023;
constexpr std::int32_t one_way_button = 1012;
constexpr std::int32_t alternating_button = 1013;
constexpr std::int32_t turns_group = 1024;
constexpr std::int32_t colour_group = 1044;
constexpr std::int32_t bars_frame = 1068;
constexpr std::int32_t white_button = 1116;
constexpr std::int32_t green_button = 1117;
constexpr std::int32_t pink_button = 1118;
constexpr std::int32_t blue_button = 1122;
constexpr std::int32_t multicolour_button = 1128;

// Template 108, the info dialog.
constexpr std::int32_t info_close_button = 1039;
constexpr std::int32_t construction_label = 1041;
constexpr std::int32_t program_label = 1040;

// Template 123, the video memory question.
constexpr std::int32_t next_button = 1088;
constexpr std::int32_t memory_group_box = 1086;
constexpr std::int32_t resolution_text = 1113;
constexpr std::int32_t size_512_kb_button = 1107;
constexpr std::int32_t size_1_mb_button = 1108;
constexpr std::int32_t size_2_mb_button = 1109;
constexpr std::int32_t size_4_mb_button = 1110;
constexpr std::int32_t size_8_mb_button = 1111;
